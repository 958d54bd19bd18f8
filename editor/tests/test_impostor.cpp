// The impostor patch brushes through the view's tool previews on an 8 x 8 sheet facing the camera:
// the radius keys and clamps, the turn (half the step for the patch brush), the texture (the
// strip's selected entry, else 1022), the patch brush's copy of the faces near the click lifted
// off and mapped about it, the quad brush's square stacking on the surface, "Group Single" and a
// world object of non-zero kind.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/picking.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/toolframe.h"
#include "editor/viewphases.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace impostor_test {

constexpr float DEG = 3.14159265f / 180.0f;

using toolframe::records;

struct Impostor : toolframe::ClickTest {
    int selected = 0, textures = 0;
    Impostor() : ClickTest(vmake(0, 0, 12)) {}
    void SetUp() override {
        ClickTest::SetUp();
        if (HasFatalFailure()) return;
        selected = SELECTED_TEXTURE;
        textures = NBRE_TEXTURES_TRENDER;
        SELECTED_TEXTURE = -1;
        ADD_REP_SEGMENT = ADD_PET_ON_FACE = 0;
        TOGGLE_ADDED = 0;
        TOGGLE_POZADDED = 1;
        POZADDED_SELECTMODE = 2;
        POZADDED_SINGLE = 0;
        POZADDED_SINGLE_START = -666;
        RADIUS_IMPOSTORS_PATCH = 1.0f;
        ANGLE_IMPOSTORS_PATCH = 0;
    }
    void TearDown() override {
        TOGGLE_POZADDED = POZADDED_SELECTMODE = POZADDED_SINGLE = 0;
        POZADDED_SINGLE_START = -666;
        RADIUS_IMPOSTORS_PATCH = 1.0f;
        ANGLE_IMPOSTORS_PATCH = 0;
        SELECTED_TEXTURE = selected;
        NBRE_TEXTURES_TRENDER = textures;
        ClickTest::TearDown();
    }
    // An 8 x 8 sheet of unit squares about the origin in z = 0, facing the camera (+z), world
    // object 0 of the given kind, current.
    static CObject3D* Sheet(int kind = 0) {
        CObject3D* o = memoryscene::MappedGrid(8, 8, 3);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vsub(o->Vertices[i].Stok, vmake(4, 4, 0));
        if (kind) {
            CObject3D* in = o->Inverse2();
            memoryscene::FreeObject(o);
            o = in;
        }
        o->CalculateNormals(-1);
        o->Status = kind;
        o->Status5 = 1;
        o->Calculate();
        memoryscene::World(o);
        Scene.CurrentWorldObject = 0;
        return o;
    }
};

TEST_F(Impostor, RadiusAndTurnKeys)
{
    Sheet();
    toolframe::MouseAt(vmake(0.5f, 0.5f, 0));  // over the view
    for (int mode : {2, 3}) {
        POZADDED_SELECTMODE = mode;
        RADIUS_IMPOSTORS_PATCH = 1.0f;
        TabKeys[300] = 1;
        for (int k = 0; k < 100; k++) Frame();
        TabKeys[300] = 0;
        EXPECT_NEAR(RADIUS_IMPOSTORS_PATCH, 2.0f, 1e-4f) << mode;
        RADIUS_IMPOSTORS_PATCH = 31.995f;
        TabKeys[300] = 1;
        Frame();
        Frame();
        TabKeys[300] = 0;
        EXPECT_EQ(RADIUS_IMPOSTORS_PATCH, 32.0f);
        RADIUS_IMPOSTORS_PATCH = 0.205f;
        TabKeys[301] = 1;
        Frame();
        TabKeys[301] = 0;
        EXPECT_EQ(RADIUS_IMPOSTORS_PATCH, 0.2f);
        ANGLE_IMPOSTORS_PATCH = 0;
        TabKeys[259] = 1;
        Frame();
        Frame();
        TabKeys[259] = 0;
        TabKeys[258] = 1;
        Frame();
        TabKeys[258] = 0;
        EXPECT_EQ(ANGLE_IMPOSTORS_PATCH, 5.0f) << mode;
    }
}

// The patch brush: the faces within 2 R of the click copied, lifted 0.01 towards the camera, the
// hit point at the mapping's middle, red fading to transparent at 2 R; one undo record, the texture
// 1022 without a selection; the mapping turns by half the angle.
TEST_F(Impostor, PatchBrushCopiesTheFacesAround)
{
    for (float angle : {0.0f, 40.0f}) {
        SCOPED_TRACE(angle);
        memoryscene::Clear();
        records.clear();
        CObject3D* o = Sheet();
        const int nv = o->nVertices, nf = o->nFaces;
        const CVector P = vmake(0.3f, 0.4f, 0);
        int near = 0;
        for (int j = 0; j < nf; j++) {
            const CFace& f = o->Faces[j];
            near += vsub(o->Vertices[f.v0].Stok, P).Norme() <= 2 || vsub(o->Vertices[f.v1].Stok, P).Norme() <= 2 ||
                    vsub(o->Vertices[f.v2].Stok, P).Norme() <= 2;
        }
        ANGLE_IMPOSTORS_PATCH = angle;
        const CVector hit = ClickAt(P);
        EXPECT_LT(vsub(hit, P).Norme(), 0.05f);
        ASSERT_EQ(o->nFaces, nf + near);
        EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{40222, 0}}));
        for (int j = nf; j < o->nFaces; j++) {
            EXPECT_EQ(o->Faces[j].nT, 1022);
            EXPECT_GT(vdot(o->Faces[j].Norm, o->Faces[0].Norm), 0.99f) << "wound as the sheet";
        }
        const float A = angle * DEG / 2;
        for (int i = nv; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            EXPECT_NEAR(v.Stok.z, 0.01f, 1e-5f);
            // The mapping: the offset from the hit point over 4 R, turned by half the angle.
            const float a = hit.x - v.Stok.x, b = hit.y - v.Stok.y;  // d . e0, d . e1 up to the frame's turn
            const float r = std::sqrt(a * a + b * b);
            const float du = v.Map.x - 0.5f, dv = v.Map.y - 0.5f;
            EXPECT_NEAR(std::sqrt(du * du + dv * dv), r / 4, 1e-3f);
            EXPECT_NEAR(v.Diffuse.a, 1 - std::min(r / 2, 1.0f), 1e-3f);
            EXPECT_EQ(v.Diffuse.r, 1.0f);
            EXPECT_EQ(v.Diffuse.g, 0.0f);
        }
        // The turn of the mapping against the plain one: half the angle.
        if (angle > 0) {
            int far = -1;
            for (int i = nv; i < o->nVertices; i++)
                if (vsub(o->Vertices[i].Stok, hit).Norme() > 1) far = i;
            ASSERT_GE(far, 0);
            const CVector& p = o->Vertices[far].Stok;
            CVector N, e0, e1;
            N = vmake(0, 0, -1);  // -s times the world normal (+z)
            e0.Base(N, 0);
            e1.Base(N, 1);
            const CVector d = vsub(hit, p);
            const float a = vdot(d, e0), b = vdot(d, e1);
            EXPECT_NEAR(o->Vertices[far].Map.x, 0.5f + std::cos(A) * a / 4 + std::sin(A) * b / 4, 1e-4f);
            EXPECT_NEAR(o->Vertices[far].Map.y, 0.5f + std::cos(A) * b / 4 - std::sin(A) * a / 4, 1e-4f);
        }
    }
}

// The quad brush: a square of side 2 R turned by the angle, of the selected entry's texture, 0.01
// off the surface; a second click at the same place lands on the sheet again, not on the first
// square; a click another function claimed does nothing.
TEST_F(Impostor, QuadBrushStacksOnTheSurface)
{
    POZADDED_SELECTMODE = 3;
    CObject3D* o = Sheet();
    CORRESPONDACE_TEXTURE[2] = 17;
    NBRE_TEXTURES_TRENDER = 3;
    SELECTED_TEXTURE = 2;
    ANGLE_IMPOSTORS_PATCH = 30;
    RADIUS_IMPOSTORS_PATCH = 0.5f;
    const int nv = o->nVertices, nf = o->nFaces;
    const CVector hit = ClickAt(vmake(-1.2f, 0.7f, 0));
    ASSERT_EQ(o->nFaces, nf + 2);
    ASSERT_EQ(o->nVertices, nv + 4);
    EXPECT_EQ(o->Faces[nf].nT, 17);
    EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{40222, 0}}));
    for (int i = nv; i < nv + 4; i++) {
        const CVector d = vsub(o->Vertices[i].Stok, hit);
        EXPECT_NEAR(d.z, 0.01f, 1e-5f);
        EXPECT_NEAR(std::hypot(d.x, d.y), 0.5f * std::sqrt(2.0f), 1e-4f);  // the corners at R sqrt 2
    }
    // The sides turned by a multiple of the angle from the frame's: corners at 45 degrees from
    // sides that make 30 with the frame (the frame's e0 along x for a normal along z).
    CVector e0;
    e0.Base(vmake(0, 0, -1), 0);
    const float frame = std::atan2(e0.y, e0.x) / DEG;
    float best = 1e9f;
    for (int i = nv; i < nv + 4; i++) {
        const CVector d = vsub(o->Vertices[i].Stok, hit);
        const float a = std::atan2(d.y, d.x) / DEG - frame - 45;
        best = std::min({best, std::fabs(std::remainder(a - 30, 90.0f)), std::fabs(std::remainder(a + 30, 90.0f))});
    }
    EXPECT_LT(best, 0.05f);
    // Stacked: the second square at the same height, on the sheet.
    ClickAt(vmake(-1.2f, 0.7f, 0));
    ASSERT_EQ(o->nFaces, nf + 4);
    for (int i = nv + 4; i < nv + 8; i++) EXPECT_NEAR(o->Vertices[i].Stok.z, 0.01f, 1e-5f);
    // A press another function claimed for its gesture.
    POS_XDEPYDEP = 3;
    toolframe::MouseAt(vmake(1, 1, 0));
    Bouton[0] = 1;
    Frame();
    EXPECT_EQ(o->nFaces, nf + 4);
    Bouton[0] = 0;
    Frame();
    EXPECT_EQ(POS_XDEPYDEP, 0);
}

// "Group Single": the first click makes the added object "SINGLE" at the sheet's placement, the
// next appends to it; the sheet is untouched.
TEST_F(Impostor, GroupSingleCollects)
{
    POZADDED_SELECTMODE = 3;
    POZADDED_SINGLE = 1;
    CObject3D* o = Sheet();
    const int nf = o->nFaces;
    ClickAt(vmake(1, 1, 0));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    CObject3D* s = Scene.AddedObjects[0];
    EXPECT_STREQ(s->Name, "SINGLE");
    EXPECT_EQ(s->nFaces, 2);
    EXPECT_LT(vsub(s->Coo, o->Coo).Norme(), 1e-6f);
    ClickAt(vmake(-0.8f, 0.6f, 0));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_EQ(Scene.AddedObjects[0]->nFaces, 4);
    EXPECT_EQ(o->nFaces, nf);
    EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{40222, 0}, {-555, 0}, {40222, 0}, {-666666, 0}}));
    // Both squares where they were clicked, 0.01 off the sheet.
    CObject3D* g = Scene.AddedObjects[0];
    g->Calculate();
    for (int i = 0; i < g->nVertices; i++) EXPECT_NEAR(g->Vertices[i].Calc.z, 0.01f, 1e-5f);
}

// Shift cuts the square to the connected part under the click; Control also carries the rest over
// onto the separate part beside it (two 4 x 8 sheets side by side, not joined, their origin behind
// them so that the carrying direction crosses their plane).
TEST_F(Impostor, FitAndWrapOverSeparateParts)
{
    POZADDED_SELECTMODE = 3;
    RADIUS_IMPOSTORS_PATCH = 0.5f;
    const struct {
        int key;
        bool whole;  // the whole square laid (else the part over the clicked sheet)
    } cases[] = {{0, true}, {329, false}, {332, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        memoryscene::Clear();
        records.clear();
        CObject3D* a = memoryscene::MappedGrid(4, 8, 3);
        CObject3D* b = memoryscene::MappedGrid(4, 8, 3);
        for (int i = 0; i < a->nVertices; i++) a->Vertices[i].Stok = vadd(a->Vertices[i].Stok, vmake(-4, -4, 5));
        for (int i = 0; i < b->nVertices; i++) b->Vertices[i].Stok = vadd(b->Vertices[i].Stok, vmake(0, -4, 5));
        a->Add(b);
        memoryscene::FreeObject(b);
        a->CalculateNormals(-1);
        a->Coo = vmake(0, 0, -5);
        a->Status5 = 1;
        memoryscene::World(a);
        Scene.CurrentWorldObject = 0;
        const int nf = a->nFaces;
        TabKeys[c.key] = 1;
        const CVector hit = ClickAt(vmake(-0.2f, 0.3f, 0));
        TabKeys[c.key] = 0;
        const float over = 0.5f - hit.x;  // the square's width over the clicked (left) sheet
        ASSERT_GT(a->nFaces, nf);
        a->Calculate();
        float area = 0, left = 0;
        for (int j = nf; j < a->nFaces; j++) {
            const CFace& f = a->Faces[j];
            const CVector &p = a->Vertices[f.v0].Calc, &q = a->Vertices[f.v1].Calc, &r = a->Vertices[f.v2].Calc;
            const float s = 0.5f * vcross(vsub(q, p), vsub(r, p)).Norme();
            area += s;
            if ((p.x + q.x + r.x) / 3 < 0) left += s;
            for (const CVector* v : {&p, &q, &r}) EXPECT_NEAR(v->z, 0.01f, 1e-3f);
        }
        EXPECT_NEAR(area, c.whole ? 1.0f : over, 1e-3f);
        // Cut at the seam: the pieces' centres on one side of it, the left ones covering its part.
        if (c.key) {
            EXPECT_NEAR(left, over, 1e-3f);
        }
    }
}

// A world object of kind 1 (its faces wound the other way: its outside is the side its normals
// leave): the normal and the patch winding are reversed, so both brushes' patches are wound as the
// object's faces and float on its outside, towards the camera.
TEST_F(Impostor, KindOneFacesOutward)
{
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        memoryscene::Clear();
        POZADDED_SELECTMODE = mode;
        CObject3D* o = Sheet(1);
        const int nf = o->nFaces, nv = o->nVertices;
        ClickAt(vmake(0.5f, 0.5f, 0));
        ASSERT_GT(o->nFaces, nf);
        const CVector n = o->Faces[0].Norm;
        for (int j = nf; j < o->nFaces; j++) EXPECT_GT(vdot(o->Faces[j].Norm, n), 0.99f) << j;
        EXPECT_LT(n.z, 0.0f);
        for (int i = nv; i < o->nVertices; i++) EXPECT_NEAR(o->Vertices[i].Stok.z, 0.01f, 1e-5f);
    }
}

}  // namespace impostor_test
