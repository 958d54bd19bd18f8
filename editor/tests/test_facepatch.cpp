// The face patch tool through the view's tool previews: one click turns the face under the
// pointer of a closed box into nine faces (four vertices and eight faces more, still closed; on a
// real mesh, whose faces are smaller than the corner distance, the pyramid on the face alone), the
// corners drawn at the seeded distances, the apex off the face by 0.3 of an eighth of the radius
// (against the normal for "Pigne", along it for "Bosse", the other way on a world object of
// non-zero kind), the new vertices the selection, one undo record, and the tool off.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/picking.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/toolframe.h"
#include "editor/viewphases.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace facepatch_test {


using toolframe::records;

struct FacePatch : toolframe::ClickTest {
    FacePatch() : ClickTest(vmake(0, 0, -12)) {}
    void SetUp() override {
        ClickTest::SetUp();
        if (HasFatalFailure()) return;
        ADD_REP_SEGMENT = 0;
        TOGGLE_POZADDED = 0;
    }
    void TearDown() override {
        ADD_PET_ON_FACE = 0;
        ClickTest::TearDown();
    }
    // Open edges by position (every edge of a closed mesh meets another face's).
    static int OpenEdges(CObject3D* o) {
        o->SetF012Near();
        int n = 0;
        for (int j = 0; j < o->nFaces; j++) n += (o->Faces[j].f01 < 0) + (o->Faces[j].f12 < 0) + (o->Faces[j].f20 < 0);
        return n;
    }
};

TEST_F(FacePatch, OneClickOnePyramid) {
    const struct {
        int mode, kind;
        float side;  // the apex along the face's outward normal (+1), against it (-1), on it (0)
    } cases[] = {{1, 0, -1}, {2, 0, 1}, {1, 1, 1}, {3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.kind);
        records.clear();
        CObject3D* o = memoryscene::Box(vmake(0, 0, 0), c.kind);
        o->CalculateNormals(-1);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = (short)(j + 1);
        memoryscene::World(o);
        Scene.CurrentWorldObject = 0;
        const int nv = o->nVertices, nf = o->nFaces;
        ADD_PET_ON_FACE = c.mode;
        std::srand(7);
        int r[3];
        for (int& x : r) x = std::rand() % 17;
        std::srand(7);
        const CVector P = vmake(0.2f, 0.1f, -1);
        const CVector clicked = ClickAt(P);
        ASSERT_EQ(o->nVertices, nv + 4);
        ASSERT_EQ(o->nFaces, nf + 8);
        EXPECT_EQ(ADD_PET_ON_FACE, 0);
        EXPECT_EQ(toolframe::Codes(), std::vector<int>{-666});
        EXPECT_EQ(OpenEdges(o), 0);
        for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].tag2, i >= nv ? 1 : 0) << i;
        const float Rr = o->CalculateRadius();
        // The face picked: the near one (z = -1), or the far one (z = 1) on an object of
        // non-zero kind, which is seen from inside.
        const float faceZ = c.kind ? 1.0f : -1.0f;
        EXPECT_NEAR(clicked.z, faceZ, 1e-5f);
        // The corners at the seeded distances from the click, on the face's plane.
        for (int k = 0; k < 3; k++) {
            const CVector& q = o->Vertices[nv + 1 + k].Stok;
            EXPECT_NEAR(vsub(q, clicked).Norme(), (100 + r[k]) * 0.00125f * Rr, 1e-4f) << k;
            EXPECT_NEAR(q.z, faceZ, 1e-5f);
        }
        // The apex off the face along its outward normal (side +1) or against it.
        const CVector& a = o->Vertices[nv].Stok;
        EXPECT_NEAR(a.z, faceZ + faceZ * c.side * 0.125f * Rr * 0.3f, 1e-4f);
        // The nine new faces keep the clicked face's texture.
        const short t = o->Faces[nf + 7].nT;
        EXPECT_GT(t, 0);
        for (int j = nf - 1; j < nf + 8; j++) EXPECT_EQ(o->Faces[j].nT, t) << j;
        // The tool is off: another click changes nothing.
        ClickAt(P);
        EXPECT_EQ(o->nFaces, nf + 8);
        memoryscene::Clear();
    }
}

// Faces of no area: a corner repeated or three in a line (relative to the face's size).
int ZeroArea(const CObject3D* o) {
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        const CVector x = vsub(b, a), y = vsub(c, a), z = vsub(c, b);
        const CVector cr = vcross(x, y);
        const float e = vdot(x, x) + vdot(y, y) + vdot(z, z);
        n += f.v0 == f.v1 || f.v1 == f.v2 || f.v2 == f.v0 || !(vdot(cr, cr) > 1e-12f * e * e);
    }
    return n;
}

// Open edges by vertex index.
int OpenByIndex(CObject3D* o) {
    o->SetF012();
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) n += (o->Faces[j].f01 < 0) + (o->Faces[j].f12 < 0) + (o->Faces[j].f20 < 0);
    return n;
}

// A click next to a face corner: that corner of the patch is the face corner itself, its two
// strip faces (of no area) are left out, the box stays closed by position and by index.
TEST_F(FacePatch, CornerNearTheClick) {
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    o->CalculateNormals(-1);
    memoryscene::World(o);
    Scene.CurrentWorldObject = 0;
    const int nv = o->nVertices, nf = o->nFaces;
    ADD_PET_ON_FACE = 2;
    ClickAt(vmake(0.97f, 0.97f, -1));
    ASSERT_EQ(o->nVertices, nv + 3);
    EXPECT_EQ(o->nFaces, nf + 6);
    EXPECT_EQ(ZeroArea(o), 0);
    EXPECT_EQ(OpenEdges(o), 0);
    EXPECT_EQ(OpenByIndex(o), 0);
    int selected = 0, onCorner = 0;
    for (int i = 0; i < o->nVertices; i++) {
        selected += o->Vertices[i].tag2 != 0;
        const CVector& q = o->Vertices[i].Stok;
        onCorner += o->Vertices[i].tag2 && std::fabs(q.x - 1) < 1e-5f && std::fabs(q.y - 1) < 1e-5f;
    }
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(onCorner, 1);
}

// On a real mesh every face is smaller than the corner distance: every click made six strip faces
// of no area. The patch is the pyramid on the face, the mesh closed by position and by index.
TEST_F(FacePatch, RealMeshGetsNoFaceOfNoArea) {
    CObject3D* o = cgalmesh::Load("elephant");
    ASSERT_NE(o, nullptr);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, 4);
    o->Coo = o->Rot = vmake(0, 0, 0);
    o->CalculateNormals(-1);
    o->Calculate();
    // The face nearest the camera (at z = -12), facing it.
    int near = -1;
    float nearest = 1e30f;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const float z = (o->Vertices[f.v0].Calc.z + o->Vertices[f.v1].Calc.z + o->Vertices[f.v2].Calc.z) / 3;
        if (f.Norm.z < 0 && z < nearest) nearest = z, near = j;
    }
    ASSERT_GE(near, 0);
    const CFace& f = o->Faces[near];
    const CVector centre =
        vscale(vadd(vadd(o->Vertices[f.v0].Calc, o->Vertices[f.v1].Calc), o->Vertices[f.v2].Calc), 1.0f / 3);
    memoryscene::World(o);
    Scene.CurrentWorldObject = 0;
    ASSERT_EQ(ZeroArea(o), 0);
    const int nv = o->nVertices, nf = o->nFaces;
    ADD_PET_ON_FACE = 2;
    ClickAt(centre);
    EXPECT_EQ(o->nVertices, nv + 1);
    EXPECT_EQ(o->nFaces, nf + 2);
    EXPECT_EQ(ZeroArea(o), 0);
    EXPECT_EQ(OpenEdges(o), 0);
    EXPECT_EQ(OpenByIndex(o), 0);
}

}  // namespace facepatch_test
