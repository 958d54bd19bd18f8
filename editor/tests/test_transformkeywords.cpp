// The stepped and direct transform keywords and the object management keywords with the
// single-word commands, run through script_command on scenes built in memory.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/objectkeywords.h"
#include "editor/scriptcommand.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/booleans.h"
#include "modelling/shaping.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

const auto run = RunLine;

struct ObjectKeywordsTest : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        TOGGLE_SELECTPATHS = TOGGLE_SELECTSHAPE = 0;
        SELECTSHAPE = -1;
        TOGGLE_AMPOULES = TOGGLE_GREEN = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
        Scene.VertexSelection = Scene.FaceSelectionMode = 0;
        ClearStandInLog();
    }
    static void select(std::initializer_list<int> objects)
    {
        TOGGLE_SELECTION = 1;
        for (int i : objects) WorldObjectSelected[i] = 1;
    }
    static CObject3D* w(int i) { return Scene.WorldObjects[i]; }
};

void expectNear(CVector a, CVector b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(ObjectKeywordsTest, StepsMoveTheCurrentObjectTowardsTheOtherSide)
{
    struct Case {
        const char* line;
        CVector moved;
    } cases[] = {
        {"TPOSX SPACE", vmake(-1, 0, 0)}, {"TNEGX", vmake(0.05f, 0, 0)}, {"TPOSY ++", vmake(0, -1, 0)},
        {"TNEGZ SPACE CTRL", vmake(0, 0, 1)}, {"TPOSZ", vmake(0, 0, -0.05f)},
    };
    World(Box(vmake(0, 0, 0)));
    for (const Case& c : cases) {
        w(0)->Coo = vmake(0, 0, 0);
        EXPECT_TRUE(run(c.line)) << c.line;
        expectNear(w(0)->Coo, c.moved, c.line);
    }
    // Multi-selection: every selected object by the same step, the current index kept.
    World(Box(vmake(5, 0, 0)));
    World(Box(vmake(9, 0, 0)));
    for (int i = 0; i < 3; i++) w(i)->Coo = vmake(4.0f * (float)i, 0, 0);
    select({0, 2});
    Scene.CurrentWorldObject = 1;
    EXPECT_TRUE(run("TNEGY SPACE"));
    expectNear(w(0)->Coo, vmake(0, 1, 0), "first");
    expectNear(w(1)->Coo, vmake(4, 0, 0), "unselected");
    expectNear(w(2)->Coo, vmake(8, 1, 0), "third");
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
}

TEST_F(ObjectKeywordsTest, RotationStepsAndTurns)
{
    World(Box(vmake(0, 0, 0)));
    struct Case {
        const char* line;
        CVector rot;
    } cases[] = {
        {"RPOSY", vmake(0, -1, 0)}, {"RPOSY ++", vmake(0, -10, 0)}, {"RNEGX SPACE", vmake(10, 0, 0)},
        {"ROT X 30", vmake(30, 0, 0)}, {"ROT Z -45", vmake(0, 0, -45)}, {"ROT X", vmake(0, 0, 0)},
        {"ROT Y 12.9", vmake(0, 12, 0)},
    };
    for (const Case& c : cases) {
        w(0)->Rot = vmake(0, 0, 0);
        EXPECT_TRUE(run(c.line)) << c.line;
        expectNear(w(0)->Rot, c.rot, c.line);
    }
    // Another axis is a line the interpreter does not take: it turns nothing.
    w(0)->Rot = vmake(0, 0, 0);
    EXPECT_FALSE(run("ROT W 30"));
    expectNear(w(0)->Rot, vmake(0, 0, 0), "ROT W 30");

    // Multi-selection: the selection turned about its common centre by -1 degree about y, as the
    // step command turns it (each object's own rotation turning with it).
    World(Box(vmake(4, 0, 0)));
    w(0)->Rot = vmake(0, 0, 0);
    select({0, 1});
    // Both positions turn about the same centre: the line between them turns by the step.
    const CVector before = vsub(w(1)->Coo, w(0)->Coo);
    EXPECT_TRUE(run("RPOSY"));
    expectNear(w(1)->Rot, vmake(0, -1, 0), "turned");
    const CVector after = vsub(w(1)->Coo, w(0)->Coo);
    const float turned = std::atan2(after.z, after.x) - std::atan2(before.z, before.x);
    EXPECT_NEAR(std::fabs(turned) * 57.29578f, 1.0f, 1e-3f);

    // Vertex mode: the selected vertices about their centroid by +1 degree about y.
    TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 0;
    Scene.VertexSelection = 1;
    CObject3D* o = w(0);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    o->Vertices[0].tag2 = o->Vertices[1].tag2 = 1;
    const CVector a = o->Vertices[0].Stok, b = o->Vertices[1].Stok;
    const CVector c = vscale(vadd(a, b), 0.5f);
    EXPECT_TRUE(run("RPOSY"));
    const CVector r = vsub(o->Vertices[0].Stok, c), r0 = vsub(a, c);
    EXPECT_NEAR(std::sqrt(vdot(r, r)), std::sqrt(vdot(r0, r0)), 1e-4f);
    EXPECT_NEAR(r.y, r0.y, 1e-5f);
    const float angle = (std::atan2(r0.x, r0.z) - std::atan2(r.x, r.z)) * 57.29578f;
    if (vdot(r0, r0) > 1e-6f) {
        EXPECT_NEAR(std::fabs(angle), 1.0f, 1e-3f);
    }
}

TEST_F(ObjectKeywordsTest, ScaleStepsFlipsAndPlacements)
{
    World(Box(vmake(0, 0, 0)));
    World(Box(vmake(0, 0, 4)));
    // "SPOSZ RETURN" in multi-selection: the objects leave their common centre in z, their
    // meshes unchanged.
    select({0, 1});
    const CVector v0 = w(0)->Vertices[0].Stok;
    EXPECT_TRUE(run("SPOSZ RETURN"));
    EXPECT_LT(w(0)->Coo.z, 0.0f);
    EXPECT_GT(w(1)->Coo.z, 4.0f);
    EXPECT_NEAR(w(0)->Coo.z + w(1)->Coo.z, 4.0f, 1e-4f);
    expectNear(w(0)->Vertices[0].Stok, v0, "mesh kept");
    // "MOVETO" and "EULERS" do nothing while multi-selection is on.
    EXPECT_TRUE(run("MOVETO 7 8 9"));
    EXPECT_NE(w(0)->Coo.x, 7.0f);

    TOGGLE_SELECTION = 0;
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    Scene.CurrentWorldObject = 0;
    EXPECT_TRUE(run("MOVETO 7 8 9"));
    expectNear(w(0)->Coo, vmake(7, 8, 9), "moveto");
    // Not a number keeps what stood before, as a missing word does.
    EXPECT_TRUE(run("MOVETO nan 1 inf"));
    expectNear(w(0)->Coo, vmake(0, 1, 0), "moveto nan");
    EXPECT_TRUE(run("EULERS 10 20"));
    expectNear(w(0)->Rot, vmake(10, 20, 0), "eulers");

    struct Flip {
        const char* line;
        CVector factor;
    } flips[] = {{"FLIP XYZ ORIGIN", vmake(-1, 1, 1)}, {"FLIP Yes ORIGIN", vmake(1, -1, 1)},
                 {"FLIP Z ORIGIN", vmake(1, 1, -1)},   {"FLIP", vmake(1, 1, 1)},
                 {"FLIP W", vmake(1, 1, 1)},
                 // About the face of the box: a box of one point stays where it is.
                 {"FLIP X", vmake(1, 1, 1)}};
    for (const Flip& f : flips) {
        CObject3D* o = w(0);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vmake(1, 2, 3);
        EXPECT_TRUE(run(f.line)) << f.line;
        expectNear(o->Vertices[0].Stok, vmake(f.factor.x, 2 * f.factor.y, 3 * f.factor.z), f.line);
    }
    for (int v = 0; v < w(0)->nVertices; v++) w(0)->Vertices[v].Stok = vmake(1, 2, 3);
    // A scale without MUL, without a factor or with one that is not a number is a line the
    // interpreter does not take: it scales nothing.
    for (const char* line : {"SCALE MUL", "SCALE MUL nan", "SCALE ADD 2", "SCALE 2 2 2"}) {
        EXPECT_FALSE(run(line)) << line;
        expectNear(w(0)->Vertices[0].Stok, vmake(1, 2, 3), line);
    }
    EXPECT_TRUE(run("SCALE MUL 2.0"));
    expectNear(w(0)->Vertices[0].Stok, vmake(2, 4, 6), "scale");
}

TEST_F(ObjectKeywordsTest, AlignmentsAndCentres)
{
    World(Box(vmake(0, 0, 0)));
    World(Box(vmake(5, 3, 0)));
    // The previous object equal to the current one: only the changed flags.
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
    w(0)->Modified = 0;
    const CVector v0 = w(0)->Vertices[0].Stok;
    EXPECT_TRUE(run("ALIGNX"));
    EXPECT_EQ(w(0)->Modified, 1);
    expectNear(w(0)->Vertices[0].Stok, v0, "same object");
    // The previous object's world minimum (or maximum) in x laid on the current one's.
    Scene.PreviousWorldObject = 1;
    auto extreme = [](CObject3D* o, bool maxima) {
        float e = maxima ? -1e9f : 1e9f;
        for (int v = 0; v < o->nVertices; v++)
            e = maxima ? std::fmax(e, o->Vertices[v].Stok.x + o->Coo.x) : std::fmin(e, o->Vertices[v].Stok.x + o->Coo.x);
        return e;
    };
    for (const char* line : {"ALIGNX", "ALIGNMX"}) {
        const bool maxima = line[5] == 'M';
        EXPECT_TRUE(run(line));
        EXPECT_NEAR(extreme(w(1), maxima), extreme(w(0), maxima), 1e-4f) << line;
    }
    // BOUNDCENTERSIMILI: nothing selected, nothing changes; two selected share their box centre.
    TOGGLE_SELECTION = 1;
    const CVector p1 = w(1)->Coo;
    EXPECT_TRUE(run("BOUNDCENTERSIMILI"));
    expectNear(w(1)->Coo, p1, "nothing selected");
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    w(1)->Calculate();
    const CVector corner = w(1)->Vertices[0].Calc;
    EXPECT_TRUE(run("BOUNDCENTERSIMILI"));
    expectNear(w(0)->Coo, w(1)->Coo, "shared origin");
    expectNear(vadd(w(1)->Vertices[0].Stok, w(1)->Coo), corner, "same look");
}

TEST_F(ObjectKeywordsTest, SingleWordCommandsAndObjectManagement)
{
    // A word that is neither a keyword nor a one-word entry, and "CENTERED": false.
    World(Box(vmake(0, 0, 0)));
    for (const char* line : {"NOSUCHWORD", "CENTERED", "BOOLEAN MUL", ""}) EXPECT_FALSE(run(line)) << line;

    EXPECT_TRUE(run("DUPLICATE"));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    expectNear(w(1)->Coo, vmake(0, 1, 0), "duplicate");
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    EXPECT_TRUE(run("DUPLICATE STAY"));
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    expectNear(w(2)->Coo, w(1)->Coo, "stay");

    // MERGE with the current object equal to the previous one: nothing.
    Scene.PreviousWorldObject = Scene.CurrentWorldObject = 2;
    EXPECT_TRUE(run("MERGE"));
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    Scene.PreviousWorldObject = 0;
    EXPECT_TRUE(run("MERGE"));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_STREQ(Scene.WorldObjects[1]->Name, "MERGED");
    EXPECT_EQ(Scene.WorldObjects[1]->nFaces, 24);

    // GHOST twice restores the switch; FULLBOOL flips its own.
    const int ghost = GHOST_MANIA, full = FULLBOOL_MANIA;
    EXPECT_TRUE(run("GHOST"));
    EXPECT_EQ(GHOST_MANIA, 1 - ghost);
    EXPECT_TRUE(run("GHOST"));
    EXPECT_EQ(GHOST_MANIA, ghost);
    EXPECT_TRUE(run("FULLBOOL"));
    EXPECT_EQ(FULLBOOL_MANIA, 1 - full);
    FULLBOOL_MANIA = full;

    // ATTR: the current object's kind; without a number it stays.
    Scene.CurrentWorldObject = 0;
    EXPECT_TRUE(run("ATTR 1"));
    EXPECT_EQ(w(0)->Status, 1);
    EXPECT_TRUE(run("ATTR"));
    EXPECT_EQ(w(0)->Status, 1);

    // BROKEN on an object of kind 0: false, nothing broken.
    w(0)->Status = 0;
    EXPECT_FALSE(run("BROKEN 1"));
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_FALSE(run("BROKE 0 1"));
    EXPECT_EQ(TOGGLE_SELECTION, 0);

    // XCHG: the current and previous objects swap their places.
    Scene.PreviousWorldObject = 1;
    CObject3D* a = w(0);
    CObject3D* b = w(1);
    EXPECT_TRUE(run("XCHG"));
    EXPECT_EQ(w(0), b);
    EXPECT_EQ(w(1), a);
}

TEST_F(ObjectKeywordsTest, Deletions)
{
    // Three selected of five: the two others stay, in their order.
    for (int i = 0; i < 5; i++) World(Box(vmake((float)i, 0, 0), 0, ("b" + std::to_string(i)).c_str()));
    select({0, 2, 3});
    EXPECT_TRUE(run("DELETE"));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_STREQ(w(0)->Name, "b1");
    EXPECT_STREQ(w(1)->Name, "b4");
    EXPECT_LT(Scene.CurrentWorldObject, 2);
    EXPECT_LT(Scene.PreviousWorldObject, 2);

    // The only added object: none left, added mode off.
    TOGGLE_SELECTION = 0;
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    Added(Box(vmake(0, 0, 0)));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    EXPECT_TRUE(run("DELETE"));
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
}

TEST_F(ObjectKeywordsTest, MergeAddedPlacesEachSourceAndEndsTheSelection)
{
    // Two added cubes, one turned and moved: one "MERGED" added object of their 24 faces whose
    // vertices lie where the sources' did in the world.
    Added(Box(vmake(0, 0, 0)));
    Added(Box(vmake(10, 0, 0)));
    Scene.AddedObjects[1]->Rot = vmake(0, 45, 0);
    TOGGLE_ADDED = 1;
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < 2; i++) {
        CObject3D* o = Scene.AddedObjects[i];
        o->Calculate();
        for (int v = 0; v < o->nVertices; v++) {
            const CVector p = o->Vertices[v].Calc;
            lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
    }
    select({0, 1});
    EXPECT_TRUE(run("MERGEADDED"));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    CObject3D* m = Scene.AddedObjects[0];
    EXPECT_STREQ(m->Name, "MERGED");
    EXPECT_EQ(m->nFaces, 24);
    EXPECT_EQ(m->Status, 2);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(WorldObjectSelected[0], 0);
    m->Calculate();
    CVector mlo = vmake(1e9f, 1e9f, 1e9f), mhi = vmake(-1e9f, -1e9f, -1e9f);
    for (int v = 0; v < m->nVertices; v++) {
        const CVector p = m->Vertices[v].Calc;
        mlo.Init(std::fmin(mlo.x, p.x), std::fmin(mlo.y, p.y), std::fmin(mlo.z, p.z));
        mhi.Init(std::fmax(mhi.x, p.x), std::fmax(mhi.y, p.y), std::fmax(mhi.z, p.z));
    }
    expectNear(mlo, lo, "low corner");
    expectNear(mhi, hi, "high corner");
}

}  // namespace
