// The Silly Replicate tool through the view's tool previews on a floor grid seen from above: its
// keys (scale steps and clamps, quarter turns, the reset, the L shift), the 0.1 snap, the posed
// copies (Group Single on and off with their undo records, the scale against the normal, the
// impostor box, a stale link), the normal smoothed across an edge, the cut with its
// optimisation message and the XZ warp, the fold, the patch modes.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/bankbrowser.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/panels.h"
#include "editor/picking.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/toolframe.h"
#include "editor/tool_sillyreplicate.h"
#include "editor/viewphases.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"
#include "modelling/patchouli.h"
#include "modelling/replicate.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A named namespace: the tests are compiled in unity batches.
namespace sillyreplicate_test {


using toolframe::records;
using toolframe::shown;

struct Silly : toolframe::ClickTest {
    CObject3D** const slots[4] = {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4};
    CObject3D* keptSlots[4] = {};
    Silly() : ClickTest(vmake(0, -24, -18)) {}
    void SetUp() override {
        ClickTest::SetUp();
        if (HasFatalFailure()) return;
        // The state other tests of the process may leave: no other placing tool, the slots this
        // test's own.
        ADD_REP_SEGMENT = ADD_PET_ON_FACE = 0;
        MODECUT = PATCH_TEXTURE_AND_HEIGHT = SPOUZE_FORMS = POZADDED_XZWARP = POZADDED_SINGLE = 0;
        Scene.FaceSelectionMode = Scene.VertexSelection = 0;
        for (int k = 0; k < 4; k++) {
            keptSlots[k] = *slots[k];
            *slots[k] = nullptr;
        }
        TOGGLE_POZADDED = 1;
        POZADDED_SELECTMODE = 1;
        POZADDED_SINGLE_START = -666;
        Scene.DaylightPosition = vmake(0, 1, 0);
        CObject3D* cube = new CObject3D;
        cube->Cube(1, 1, 1);
        cube->CalculateNormals(-1);
        PushReplicate(cube);
    }
    void TearDown() override {
        TOGGLE_POZADDED = POZADDED_SELECTMODE = POZADDED_SINGLE = 0;
        MODECUT = PATCH_TEXTURE_AND_HEIGHT = SPOUZE_FORMS = POZADDED_XZWARP = 0;
        POZADDED_SINGLE_START = -666;
        RADIUS_IMPOSTORS_PATCHSILLY = 1.0f;
        ANGLE_IMPOSTORS_PATCH = ANGLE_IMPOSTORS_PATCH2 = 0;
        DECALAGE_IMPOSTORS_PATCHSILLY_X = DECALAGE_IMPOSTORS_PATCHSILLY_Z = 0;
        LOCK_POINTER_PATCHSILLY = COUNT_RADIUS_IMPOSTORS_PATCHSILLY = 0;
        TAGERR = -1;
        Frame();  // Spouze Form off: the kept copy is released
        for (int k = 0; k < 4; k++) {
            memoryscene::FreeObject(*slots[k]);
            *slots[k] = keptSlots[k];
        }
        ClickTest::TearDown();
    }
    static void MouseAt(CVector p) { toolframe::MouseAt(p); }
    // An n x m floor of unit squares about the origin in y = 0 (n along x), facing up (-y), world
    // object 0, current.
    static CObject3D* Floor(int n, int m = -1) {
        if (m < 0) m = n;
        CObject3D* o = fixtures::squares(n, m);
        for (int i = 0; i < o->nVertices; i++) {
            CVector& p = o->Vertices[i].Stok;
            p = vmake(p.x - 0.5f * n, 0, p.y - 0.5f * m);
        }
        o->CalculateNormals(-1);
        if (o->Faces[0].Norm.y > 0) {
            CObject3D* up = o->Inverse2();
            memoryscene::FreeObject(o);
            o = up;
            o->CalculateNormals(-1);
        }
        o->Coo = o->Rot = vmake(0, 0, 0);
        std::strcpy(o->Name, "FLOOR");
        memoryscene::World(o);
        Scene.CurrentWorldObject = 0;
        return o;
    }
    // The world positions of o's vertices: the nearest to the floor (largest y) and the farthest.
    static std::pair<float, float> Heights(CObject3D* o) {
        o->Calculate();
        float lo = -1e9f, hi = 1e9f;
        for (int i = 0; i < o->nVertices; i++) {
            lo = std::max(lo, o->Vertices[i].Calc.y);
            hi = std::min(hi, o->Vertices[i].Calc.y);
        }
        return {lo, hi};
    }
};

TEST_F(Silly, KeysStepsTurnsAndShift) {
    Floor(8);
    MouseAt(vmake(0.3f, 0, 0.3f));
    // Page Up: 0.01 a frame for six frames, then 0.05; released and pressed again, 0.01.
    TabKeys[300] = 1;
    const float steps[] = {0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.05f, 0.05f};
    float expected = 1.0f;
    for (float s : steps) {
        Frame();
        expected += s;
        EXPECT_NEAR(RADIUS_IMPOSTORS_PATCHSILLY, expected, 1e-4f);
    }
    TabKeys[300] = 0;
    Frame();
    TabKeys[300] = 1;
    Frame();
    EXPECT_NEAR(RADIUS_IMPOSTORS_PATCHSILLY, expected + 0.01f, 1e-4f);
    for (int i = 0; i < 1000; i++) Frame();
    EXPECT_FLOAT_EQ(RADIUS_IMPOSTORS_PATCHSILLY, 32.0f);
    TabKeys[300] = 0;
    TabKeys[301] = 1;
    for (int i = 0; i < 1000; i++) Frame();
    EXPECT_FLOAT_EQ(RADIUS_IMPOSTORS_PATCHSILLY, 0.2f);
    TabKeys[301] = 0;
    RADIUS_IMPOSTORS_PATCHSILLY = NAN;
    Frame();
    EXPECT_FLOAT_EQ(RADIUS_IMPOSTORS_PATCHSILLY, 0.2f);
    // Y: a quarter turn, reduced and truncated to a multiple of 90; one press turns once.
    const struct {
        float from, to;
    } turns[] = {{350, 0}, {100, 180}, {0, 90}, {270, 360}};
    for (const auto& c : turns) {
        ANGLE_IMPOSTORS_PATCH = c.from;
        TabKeys['y'] = 1;
        Frame();
        EXPECT_EQ(TabKeys['y'], 0);
        Frame();
        EXPECT_FLOAT_EQ(ANGLE_IMPOSTORS_PATCH, c.to) << c.from;
    }
    // The arrows turn by 5 degrees a frame; with L they shift by 0.05 radius instead.
    ANGLE_IMPOSTORS_PATCH = ANGLE_IMPOSTORS_PATCH2 = 0;
    TabKeys[259] = TabKeys[257] = 1;  // right and down
    Frame();
    Frame();
    TabKeys[259] = TabKeys[257] = 0;
    EXPECT_FLOAT_EQ(ANGLE_IMPOSTORS_PATCH, 10);
    EXPECT_FLOAT_EQ(ANGLE_IMPOSTORS_PATCH2, 10);
    TabKeys['L'] = 1;
    Frame();  // the lock is taken at this picked frame
    EXPECT_EQ(LOCK_POINTER_PATCHSILLY, 1);
    TabKeys[258] = 1;  // left
    Frame();
    TabKeys[258] = 0;
    const float step = 0.05f * ReplicateAdded->Radius;
    EXPECT_GT(step, 0);
    EXPECT_FLOAT_EQ(DECALAGE_IMPOSTORS_PATCHSILLY_X, -step);
    EXPECT_FLOAT_EQ(ANGLE_IMPOSTORS_PATCH, 10);
    // Space: scale and angles back, the shift kept; L let go: the shift goes on the next pick.
    RADIUS_IMPOSTORS_PATCHSILLY = 3;
    TabKeys[32] = 1;
    Frame();
    EXPECT_EQ(TabKeys[32], 0);
    EXPECT_FLOAT_EQ(RADIUS_IMPOSTORS_PATCHSILLY, 1);
    EXPECT_FLOAT_EQ(ANGLE_IMPOSTORS_PATCH, 0);
    EXPECT_FLOAT_EQ(ANGLE_IMPOSTORS_PATCH2, 0);
    EXPECT_FLOAT_EQ(DECALAGE_IMPOSTORS_PATCHSILLY_X, -step);
    TabKeys['L'] = 0;
    Frame();
    EXPECT_EQ(LOCK_POINTER_PATCHSILLY, 0);
    EXPECT_EQ(DECALAGE_IMPOSTORS_PATCHSILLY_X, 0);
    // Key 2 swaps the first two slots (taken); an empty slot 3 does nothing.
    CObject3D* first = ReplicateAdded;
    CObject3D* second = new CObject3D;
    second->Cube(1, 2, 1);
    PushReplicate(second);
    TabKeys['2'] = TabKeys['3'] = 1;
    Frame();
    EXPECT_EQ(ReplicateAdded, first);
    EXPECT_EQ(ReplicateAdded2, second);
    EXPECT_EQ(TabKeys['2'], 0);
}

TEST_F(Silly, SnapAndGroupSingleWithUndo) {
    CObject3D* floor = Floor(8);
    // The picked point's x and z snap towards zero to tenths.
    for (float x : {1.27f, -1.27f}) {
        MouseAt(vmake(x, 0, 0.55f));
        Frame();
        EXPECT_NEAR(Pointer.x, x > 0 ? 1.2f : -1.2f, 1e-6f) << x;
        EXPECT_NEAR(Pointer.z, 0.5f, 1e-6f);
    }
    EXPECT_TRUE(records.empty());  // no click, nothing posed
    // Group Single: three clicks, one "SINGLE" of three cubes standing on the floor.
    POZADDED_SINGLE = 1;
    const CVector at[3] = {vmake(-2, 0, -1), vmake(0.5f, 0, 1), vmake(2.5f, 0, -2)};
    for (const CVector& p : at) ClickAt(p);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    CObject3D* s = Scene.AddedObjects[0];
    EXPECT_STREQ(s->Name, "SINGLE");
    EXPECT_EQ(s->nFaces, 36);
    EXPECT_EQ(POZADDED_SINGLE_START, 0);
    EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{-555, 0}, {-666666, 0}, {-666666, 0}}));
    const auto h = Heights(s);
    EXPECT_NEAR(h.first, 0, 0.01f);  // every cube's bottom on the floor
    EXPECT_NEAR(h.second, -1, 0.01f);
    // Each cube's middle under its click (the cubes, 8 vertices each, in click order).
    for (int k = 0; k < 3; k++) {
        CVector c = vmake(0, 0, 0);
        for (int i = 0; i < 8; i++) c = vadd(c, s->Vertices[8 * k + i].Calc);
        c = vscale(c, 1.0f / 8);
        EXPECT_NEAR(c.x, at[k].x, 0.11f) << k;
        EXPECT_NEAR(c.z, at[k].z, 0.11f) << k;
        EXPECT_NEAR(c.y, -0.5f, 0.01f) << k;
    }
    EXPECT_EQ(FLAG_NEWOBJECT, 999);
    EXPECT_EQ(floor->nFaces, 128);  // the target is not touched
    // Group Single off: each click a new "SINGLE", which becomes the collecting one.
    POZADDED_SINGLE = 0;
    records.clear();
    ClickAt(vmake(1, 0, 1));
    ClickAt(vmake(-1, 0, 1));
    ASSERT_EQ(Scene.NbAddedObjects, 3);
    EXPECT_STREQ(Scene.AddedObjects[2]->Name, "SINGLE");
    EXPECT_EQ(Scene.AddedObjects[2]->nFaces, 12);
    EXPECT_EQ(POZADDED_SINGLE_START, 2);
    EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{-555, 0}, {-555, 0}}));
    // A collecting index naming no object: a new one.
    POZADDED_SINGLE = 1;
    POZADDED_SINGLE_START = 40;
    ClickAt(vmake(1, 0, -1));
    EXPECT_EQ(Scene.NbAddedObjects, 4);
    EXPECT_EQ(POZADDED_SINGLE_START, 3);
    // A click off the floor poses nothing.
    xMouse = 2;
    yMouse = 2;
    Bouton[0] = 1;
    Frame();
    EXPECT_EQ(Scene.NbAddedObjects, 4);
    Bouton[0] = 0;
    // A gesture another handler started with this press is no click.
    MouseAt(vmake(0, 0, 0));
    Bouton[0] = 1;
    POS_XDEPYDEP = 3;
    Frame();
    EXPECT_EQ(Scene.NbAddedObjects, 4);
    Bouton[0] = 0;
    Frame();
    EXPECT_EQ(POS_XDEPYDEP, 0);
}

TEST_F(Silly, ScaleAgainstTheNormalAndImpostorBoxes) {
    Floor(8);
    // Scale 2, maxY 0.5: the top touches the floor, the placement one unit out (up is -y).
    RADIUS_IMPOSTORS_PATCHSILLY = 2;
    ClickAt(vmake(0, 0, 0));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    CObject3D* a = Scene.AddedObjects[0];
    EXPECT_NEAR(a->Coo.y, -1.0f, 1e-4f);
    EXPECT_NEAR(Heights(a).first, 0, 1e-4f);
    EXPECT_NEAR(Heights(a).second, -2, 1e-4f);
    // A replicate linked to an added object: a 0.5 box of texture 1023 naming it, only maxY out.
    std::strcpy(a->Name, "ROCK");
    ReplicateAdded->ImpostorIndex = 0;
    ClickAt(vmake(1, 0, 1));
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    CObject3D* box = Scene.AddedObjects[1];
    ASSERT_NE(box->KeyNames, nullptr);
    EXPECT_STREQ(box->KeyNames, "IMPOSTORNAME \"ROCK\"");
    EXPECT_EQ(box->nFaces, 12);
    for (int k = 0; k < box->nFaces; k++) EXPECT_EQ(box->Faces[k].nT, 1023);
    // maxY of the linked object (the scaled copy, 1): the box stands one unit out, unscaled.
    EXPECT_NEAR(box->Coo.y, -1.0f, 1e-4f);
    EXPECT_NE(std::string(box->Name), "SINGLE");
    // A link to an object deleted since: the replicate counts as unlinked.
    ReplicateAdded->ImpostorIndex = 7;
    RADIUS_IMPOSTORS_PATCHSILLY = 1;
    ClickAt(vmake(-1, 0, 1));
    ASSERT_EQ(Scene.NbAddedObjects, 3);
    EXPECT_STREQ(Scene.AddedObjects[2]->Name, "SINGLE");
    EXPECT_NEAR(Scene.AddedObjects[2]->Coo.y, -0.5f, 1e-4f);
}

// Spouze Form with W held: the mouse on the edge between the top and the front of a box blends
// the two normals halfway; 42 pixels away from every edge the face's own normal stays.
TEST_F(Silly, NormalSmoothedAcrossAnEdge) {
    memoryscene::Look(vmake(0, -8, -6), vmake(0, 0, 0));
    CObject3D* box = memoryscene::Box(vmake(0, 0, 0));
    box->CalculateNormals(-1);
    memoryscene::World(box);
    Scene.CurrentWorldObject = 0;
    SPOUZE_FORMS = 1;
    TabKeys['w'] = 1;
    // The edge y = -1 (top), z = -1 (the face towards the camera), at x = 0.3.
    const CVector edge = vmake(0.3f, -1, -1);
    auto posedNormal = [&](CVector p, float nudgeY) {
        MouseAt(p);
        yMouse += (int)nudgeY;
        Bouton[0] = 1;
        Frame();
        Bouton[0] = 0;
        CObject3D* o = Scene.AddedObjects[Scene.NbAddedObjects - 1];
        CVector n = vscale(vsub(o->Coo, Pointer), 1.0f / 0.5f);  // maxY 0.5, scale 1
        return n;
    };
    const CVector half = posedNormal(edge, 0);
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(half.x, 0, 0.05f);
    EXPECT_NEAR(std::fabs(half.y), s, 0.05f);
    EXPECT_NEAR(std::fabs(half.z), s, 0.05f);
    EXPECT_NEAR(half.Norme(), 1, 0.02f);
    // The middle of the top face, far from its edges and corners: its own normal.
    const CVector top = posedNormal(vmake(0.3f, -1, 0.2f), 0);
    EXPECT_NEAR(std::fabs(top.y), 1, 1e-3f);
    // W let go: no smoothing even on the edge.
    TabKeys['w'] = 0;
    const CVector plain = posedNormal(vmake(0.3f, -1, -0.98f), 0);
    EXPECT_NEAR(std::fabs(plain.y) + std::fabs(plain.z), 1, 1e-3f);
}

// The cut to the picked planar region: the piece inside it; a region of 12 faces is cut as it is,
// one of 13 or more is optimised first, with the message once for the object; XZ Warp repeats a
// piece crossing a side across the floor.
TEST_F(Silly, CutRegionsOptimisationAndWarp) {
    MODECUT = 1;
    auto bounds = [](CObject3D* o, CVector& lo, CVector& hi) {
        o->Calculate();
        lo = vmake(1e9f, 1e9f, 1e9f);
        hi = vscale(lo, -1);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Calc;
            lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    };
    // 3 x 2 squares, 12 triangles: the cube hanging over the +x and +z sides is cut at them.
    Floor(3, 2);
    ClickAt(vmake(1.25f, 0, 0.75f));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_TRUE(shown.empty());
    CVector lo, hi;
    bounds(Scene.AddedObjects[0], lo, hi);
    EXPECT_NEAR(hi.x, 1.5f, 1e-3f);
    EXPECT_NEAR(hi.z, 1.0f, 1e-3f);
    EXPECT_NEAR(lo.x, 0.7f, 1e-3f);
    EXPECT_NEAR(lo.z, 0.2f, 1e-3f);
    EXPECT_NEAR(hi.y - lo.y, 1.0f, 1e-3f);
    // 7 x 1 squares, 14 triangles: optimised, said once for the object.
    memoryscene::Clear();
    Floor(7, 1);
    ClickAt(vmake(0.2f, 0, 0.2f));
    ClickAt(vmake(-0.2f, 0, 0.2f));
    EXPECT_EQ(Scene.NbAddedObjects, 2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The reference object to apply contains more than 6 quads, it's optimized.");
    EXPECT_EQ(TAGERR, 0);
    for (int k = 0; k < 2; k++) {
        bounds(Scene.AddedObjects[k], lo, hi);
        EXPECT_GE(lo.z, -0.5f - 1e-3f) << k;
        EXPECT_LE(hi.z, 0.5f + 1e-3f) << k;
    }
    // XZ Warp: a copy crossing the +x side of an 8 x 8 floor gives a second piece at -x, each
    // within the floor.
    memoryscene::Clear();
    Floor(8);
    POZADDED_XZWARP = 1;
    ClickAt(vmake(3.85f, 0, 0.55f));
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    bounds(Scene.AddedObjects[0], lo, hi);
    EXPECT_NEAR(hi.x, 4, 1e-3f);
    EXPECT_NEAR(lo.x, 3.3f, 1e-3f);
    bounds(Scene.AddedObjects[1], lo, hi);
    EXPECT_NEAR(lo.x, -4, 1e-3f);
    EXPECT_NEAR(hi.x, -3.7f, 1e-3f);
    // Well inside: one piece.
    ClickAt(vmake(0.5f, 0, 0.5f));
    EXPECT_EQ(Scene.NbAddedObjects, 3);
}

// Left Control: a copy lying inside the region is kept whole (its near part), standing on the
// floor; with Shift its highest point sits at the picked point.
TEST_F(Silly, FoldInsideTheRegion) {
    Floor(8);
    TabKeys[332] = 1;
    ClickAt(vmake(0.5f, 0, 0.5f));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    CObject3D* o = Scene.AddedObjects[0];
    EXPECT_STREQ(o->Name, "SINGLE");
    EXPECT_EQ(o->nFaces, 12);
    EXPECT_NEAR(Heights(o).first, 0, 1e-3f);
    EXPECT_NEAR(Heights(o).second, -1, 1e-3f);
    EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{-555, 0}, {-555, 0}}));
    TabKeys[329] = 1;
    ClickAt(vmake(-0.5f, 0, 0.5f));
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_NEAR(Heights(Scene.AddedObjects[1]).first, 0.5f, 1e-3f);  // half of it below the floor
}

// The patch modes press through Patchouli: "Height" without the texture pass (616616), the
// others with it (111999).
TEST_F(Silly, PatchModes) {
    Floor(8);
    const struct {
        int mode, record;
    } cases[] = {{1, 111999}, {2, 616616}, {3, 111999}};
    for (const auto& c : cases) {
        PATCH_TEXTURE_AND_HEIGHT = c.mode;
        records.clear();
        ClickAt(vmake(0.5f, 0, 0.5f));
        ASSERT_NE(__patchouli_obj, nullptr);
        ASSERT_EQ(records.size(), 1u) << c.mode;
        EXPECT_EQ(records[0].first, c.record) << c.mode;
        EXPECT_EQ(Scene.NbAddedObjects, 0);
    }
}

}  // namespace sillyreplicate_test
