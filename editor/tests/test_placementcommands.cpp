// The mirrors, axis scales and random turns, the pivot and placement commands, the seeded face
// sorts and orientations of one object: their scopes, refusals and results against the
// operations they call, run as the frame runs them.
#include "editor/tests/meshcommandtests.h"

#include "animation/bones/tree.h"
#include "core/matrix.h"
#include "editor/dialogbridges.h"
#include "modelling/faceorder.h"
#include "modelling/genparams.h"
#include "modelling/transforms.h"
#include "pointcloud/orientation.h"
#include "mesh/tests/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct PlacementCommands : MeshCommandTest {
    void (*savedScale)() = ScaleC;
    void TearDown() override
    {
        ScaleC = savedScale;
        Decalage = vmake(0, 0, 0);
        MeshCommandTest::TearDown();
    }
    static std::vector<CVector> local(const CObject3D* o)
    {
        std::vector<CVector> p;
        for (int v = 0; v < o->nVertices; v++) p.push_back(o->Vertices[v].Stok);
        return p;
    }
    static std::vector<CVector> seen(CObject3D* o) { return Seen(o); }
    static float farthest(const std::vector<CVector>& a, const std::vector<CVector>& b) { return Farthest(a, b); }
    static void answer(float value)
    {
        static float v;
        v = value;
        ScaleC = [] {
            choice_value = v;
            RETURNOFTHEREVENANT = 1;
        };
    }
    static void selectAll(int n)
    {
        TOGGLE_SELECTION = 1;
        for (int i = 0; i < n; i++) WorldObjectSelected[i] = 1;
    }
};

// ------------------------------------------------------------------ face sorts and orientations
// In multi-selection every row of the face sorting, unseen-face and orientation family is
// refused, the object unchanged.
TEST_F(PlacementCommands, OneObjectFamilyRefusesTheSelection)
{
    SetUp();
    Scene.CurrentWorldObject = World(Ball(1, 8));
    selectAll(1);
    for (int id : {16071, 16245, 16246, 16247, 16241, 16363, 16505, 16506, 16759, 16760, 16761}) {
        const int faces = world(0)->nFaces;
        run(id);
        EXPECT_EQ(std::string(str_Attention), NOTHING) << id;
        EXPECT_EQ(world(0)->nFaces, faces) << id;
    }
}

// The seeded sort without a selected face only shows the message, the level of detail unsorted;
// with one, the object and its level of detail (from its face nearest to the selection) sorted.
TEST_F(PlacementCommands, SeededSorts)
{
    for (int id : {16245, 16246, 16247}) {
        SetUp();
        TOGGLE_ADDED = 1;
        CObject3D* o = Ball(1, 10);
        Owned lod(Ball(1, 6));
        o->Lod = lod.o;
        Scene.CurrentWorldObject = Added(o);
        std::vector<int> order;
        for (int f = 0; f < lod->nFaces; f++) order.push_back(lod->Faces[f].v0 * 100000 + lod->Faces[f].v1);
        auto faceOrder = [&] {
            std::vector<int> now;
            for (int f = 0; f < lod->nFaces; f++) now.push_back(lod->Faces[f].v0 * 100000 + lod->Faces[f].v1);
            return now;
        };
        run(id);
        EXPECT_EQ(std::string(str_Attention), "You must select Faces before...") << id;
        EXPECT_EQ(faceOrder(), order) << id;
        o->Faces[o->nFaces - 1].tag2 = 1;
        // The same sort on a copy of the test's own.
        Owned copy(o->Duplicate2());
        for (int f = 0; f < copy->nFaces; f++) copy->Faces[f].tag2 = o->Faces[f].tag2;
        (id == 16245 ? SortByDepth : id == 16246 ? SortByDepthAlea : SortByCloseClose)(copy.o);
        run(id);
        EXPECT_EQ(std::string(str_Attention), "") << id;
        EXPECT_EQ(std::string(tooltipmsgstr), id == 16245 ? "SORTING FACES" : id == 16246 ? "SORTING FACES ALEA" : "SORTING FACES RECURS");
        EXPECT_NE(faceOrder(), order) << id;
        int tagged = 0;
        for (int f = 0; f < lod->nFaces; f++) tagged += lod->Faces[f].tag2 != 0;
        EXPECT_GE(tagged, 1) << id;
        for (int f = 0; f < o->nFaces; f++) ASSERT_EQ(o->Faces[f].v0, copy->Faces[f].v0) << id << " face " << f;
        o->Lod = nullptr;
    }
}

// The orientation rows turn the current object (its vertices stay) with their tooltips.
TEST_F(PlacementCommands, Orientations)
{
    Camera = vmake(0, 5, -10);
    Target = vmake(3, 0, 0);
    const struct {
        int id;
        const char* tip;
    } rows[] = {{16241, "APPLY INVERSE ORIENTATION"}, {16505, "APPLY MAPPING ORIENTATION"}, {16506, "APPLY MAPPING ORIENTATION"}};
    for (const auto& r : rows) {
        SetUp();
        CObject3D* o = Ball(1, 8);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.y *= 0.2f;  // a flat disc
        o->Rot = vmake(30, 10, 0);
        Scene.CurrentWorldObject = World(o);
        const std::vector<CVector> before = local(o);
        run(r.id);
        EXPECT_EQ(std::string(tooltipmsgstr), r.tip);
        EXPECT_LT(farthest(local(o), before), 1e-6) << r.id;
        EXPECT_TRUE(std::isfinite(o->Rot.x) && std::isfinite(o->Rot.y) && std::isfinite(o->Rot.z)) << r.id;
        EXPECT_EQ(o->Modified, 1) << r.id;
    }
    // The view row gives the object the view's rotation; without a current object nothing.
    SetUp();
    Scene.CurrentWorldObject = World(Ball(1, 8));
    run(16505);
    Owned probe(Ball(1, 8));
    OrientationView(probe.o, vsub(Target, Camera));
    EXPECT_NEAR(world(0)->Rot.x, probe->Rot.x, 1e-5);
    EXPECT_NEAR(world(0)->Rot.y, probe->Rot.y, 1e-5);
    Scene.CurrentWorldObject = 3;
    tooltipmsgstr[0] = 0;
    run(16363);
    EXPECT_EQ(std::string(str_Attention), "");
    EXPECT_EQ(std::string(tooltipmsgstr), "");
}

// ------------------------------------------------------------------ mirrors, scales and turns
// "Flip Basic /x" mirrors about the local origin even with Shift released, unlike "Flip /x"; in
// vertex selection or multi-selection it is refused.
TEST_F(PlacementCommands, BasicFlip)
{
    for (int k = 0; k < 3; k++) {
        SetUp();
        CObject3D* o = Box(vmake(0, 0, 0));
        for (int v = 0; v < o->nVertices; v++) (&o->Vertices[v].Stok.x)[k] += 3;  // 2 .. 4
        Scene.CurrentWorldObject = World(o);
        std::vector<CVector> want = local(o);
        for (CVector& p : want) (&p.x)[k] = -(&p.x)[k];
        run(16266 + k);
        EXPECT_LT(farthest(local(o), want), 1e-5) << k;
        // The box-face flip of the same axis mirrors about a face of the box instead (-4 .. -2
        // about -4).
        run(246 + k);
        float lo = 1e9f, hi = -1e9f;
        for (int v = 0; v < o->nVertices; v++) {
            lo = std::fmin(lo, (&o->Vertices[v].Stok.x)[k]);
            hi = std::fmax(hi, (&o->Vertices[v].Stok.x)[k]);
        }
        EXPECT_NEAR(lo, -6, 1e-5) << k;
        EXPECT_NEAR(hi, -4, 1e-5) << k;
        Scene.VertexSelection = 1;
        run(16266 + k);
        EXPECT_EQ(std::string(str_Attention), NOTHING);
    }
}

// "Symetry /y" on three selected objects mirrors each in its own frame and leaves the current
// index as it was; "Symetry Basic" keeps the position.
TEST_F(PlacementCommands, SymmetryOfThreeSelected)
{
    for (int id : {16665, 16668}) {
        SetUp();
        for (int i = 0; i < 4; i++) {
            CObject3D* o = Box(vmake((float)i * 3, 1, 0));
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.y += (float)v * 0.1f;
            o->Rot = vmake(10.0f * (float)i, 20, 0);
            World(o);
        }
        selectAll(3);
        Scene.CurrentWorldObject = 3;
        std::vector<Owned*> copies;
        for (int i = 0; i < 3; i++) copies.push_back(new Owned(world(i)->Duplicate2()));
        run(id);
        EXPECT_EQ(Scene.CurrentWorldObject, 3);
        // The same mirror on each copy made current alone.
        for (int i = 0; i < 3; i++) {
            CObject3D* keep = Scene.WorldObjects[i];
            Scene.WorldObjects[i] = copies[(size_t)i]->o;
            Scene.CurrentWorldObject = i;
            TOGGLE_SELECTION = 0;
            ScaleSelectedWOaC(1, -1, 1, id == 16665 ? 1 : 0);
            Scene.WorldObjects[i] = keep;
            EXPECT_LT(farthest(local(keep), local(copies[(size_t)i]->o)), 1e-5) << id << " object " << i;
            EXPECT_NEAR(keep->Coo.y, copies[(size_t)i]->o->Coo.y, 1e-5) << id;
            EXPECT_EQ(keep->Modified, 1);
        }
        for (Owned* c : copies) delete c;
    }
}

// "Scale Horizontal /2" in multi-selection leaves the positions; "Scale 9/10" moves them towards
// their mean by 0.9 unless Shift is held.
TEST_F(PlacementCommands, AxisScalesOfTheSelection)
{
    const struct {
        int id;
        CVector f;
        bool positions;
    } rows[] = {{16086, {0.5f, 1, 0.5f}, false}, {16725, {0.9f, 0.9f, 0.9f}, true}, {16065, {1, 0.5f, 1}, false},
                {16000, {1.5f, 1.5f, 1.5f}, true}, {16282, {0.75f, 1, 0.75f}, false}, {16085, {1.5f, 1, 1.5f}, false},
                {16084, {2, 1, 2}, false}};
    for (const auto& r : rows)
        for (bool shift : {false, true}) {
            SetUp();
            for (float x : {-4.0f, 0.0f, 10.0f}) World(Box(vmake(x, 0, 0)));
            selectAll(3);
            const CVector e = Extents(world(0));
            if (shift) run(r.id, {329});
            else run(r.id);
            const CVector g = Extents(world(0));
            EXPECT_NEAR(g.x, e.x * r.f.x, 1e-4) << r.id;
            EXPECT_NEAR(g.y, e.y * r.f.y, 1e-4) << r.id;
            EXPECT_NEAR(g.z, e.z * r.f.z, 1e-4) << r.id;
            const float mean = 2;
            const float want = r.positions && !shift ? mean + (-4 - mean) * r.f.x : -4.0f;
            EXPECT_NEAR(world(0)->Coo.x, want, 1e-4) << r.id << " shift " << shift;
        }
}

// "Rotation Selected Objects (Randomly)" with 40 adds between 20 and 40 degrees (40 excluded) to
// each selected object's y rotation; 0 or a negative answer, or no multi-selection, change nothing.
TEST_F(PlacementCommands, RandomTurnAboutY)
{
    for (int i = 0; i < 30; i++) World(Box(vmake((float)i * 3, 0, 0)));
    selectAll(29);
    answer(40);
    run(15838);
    EXPECT_EQ(std::string(tooltipmsgstr), "ROTATION RANDOM");
    for (int i = 0; i < 29; i++) {
        EXPECT_GE(world(i)->Rot.y, 20.0f) << i;
        EXPECT_LT(world(i)->Rot.y, 40.0f) << i;
    }
    EXPECT_EQ(world(29)->Rot.y, 0.0f);
    // Undo gives every rotation back.
    run(40086);
    for (int i = 0; i < 29; i++) EXPECT_EQ(world(i)->Rot.y, 0.0f) << i;
    for (float v : {0.0f, -5.0f}) {
        answer(v);
        run(15838);
        for (int i = 0; i < 29; i++) EXPECT_EQ(world(i)->Rot.y, 0.0f) << i;
    }
    TOGGLE_SELECTION = 0;
    answer(40);
    run(15838);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

// "Split Quarter Scale Selected" in world mode does nothing and shows nothing while world objects
// exist; without added objects, or in multi-selection, the message.
TEST_F(PlacementCommands, SplitByScaleRefusals)
{
    Scene.CurrentWorldObject = World(Ball(1, 6));
    CObject3D* splats = Ball(1, 6);
    splats->Status = 88;
    run(16745);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    Added(splats);
    Scene.CurrentWorldObject = 0;
    for (int id : {16745, 16748, 16749}) {
        run(id);
        EXPECT_EQ(std::string(str_Attention), "") << id;
        EXPECT_EQ(std::string(tooltipmsgstr), "") << id;
        EXPECT_EQ(Scene.NbAddedObjects, 1);
    }
    TOGGLE_ADDED = 1;
    TOGGLE_SELECTION = 1;
    run(16745);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

// ------------------------------------------------------------------ pivots
// "Bound Horizontal" never moves an object vertically, in multi-selection, on one object, with
// selected vertices and with selected faces; it records "BOUNDING CENTER".
TEST_F(PlacementCommands, BoundHorizontalStaysLevel)
{
    for (int branch = 0; branch < 4; branch++) {
        SetUp();
        CObject3D* o = Box(vmake(1, 2, 3));
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vadd(o->Vertices[v].Stok, vmake(5, 7, -2));
        Scene.CurrentWorldObject = World(o);
        if (branch == 0) selectAll(1);
        if (branch == 2) {
            Scene.VertexSelection = 1;
            for (int v = 0; v < o->nVertices; v += 2) o->Vertices[v].tag2 = 1;
        }
        if (branch == 3) {
            Scene.FaceSelectionMode = 1;
            o->Faces[0].tag2 = 1;
        }
        const std::vector<CVector> before = seen(o);
        run(16017);
        EXPECT_EQ(logged("BOUNDING CENTER"), 1) << branch;
        EXPECT_EQ(std::string(tooltipmsgstr), "BOUND CENTER");
        EXPECT_NEAR(o->Coo.y, 2, 1e-5) << branch;
        EXPECT_LT(farthest(seen(o), before), 1e-4) << branch;
        EXPECT_NE(o->Coo.x, 1) << branch;
    }
}

// "Apply to Origin" in multi-selection skips the world objects with a bone tree and bakes the
// others; "Apply Rotation" keeps the position; "Apply to Ground" puts the pivot at the largest y.
TEST_F(PlacementCommands, BakingsAndGround)
{
    CObject3D* a = Box(vmake(1, 2, 3));
    CObject3D* b = Box(vmake(4, 5, 6));
    a->Rot = b->Rot = vmake(0, 90, 0);
    World(a);
    World(b);
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Biped();
    Scene.WorldTrees[0] = t;
    selectAll(2);
    const std::vector<CVector> seenB = seen(b);
    run(16484);
    EXPECT_EQ(std::string(tooltipmsgstr), "APPLY TO ORIGIN");
    EXPECT_NEAR(a->Coo.x, 1, 0);
    EXPECT_NEAR(a->Rot.y, 90, 0);
    EXPECT_NEAR(b->Coo.x, 0, 0);
    EXPECT_NEAR(b->Rot.y, 0, 0);
    EXPECT_LT(farthest(seen(b), seenB), 1e-4);
    FreeTree(Scene.WorldTrees[0]);

    SetUp();
    CObject3D* c = Box(vmake(1, 2, 3));
    c->Rot = vmake(0, 90, 0);
    Scene.CurrentWorldObject = World(c);
    const std::vector<CVector> seenC = seen(c);
    run(16024);
    EXPECT_EQ(logged("APPLY ROTATION"), 1);
    EXPECT_NEAR(c->Coo.x, 1, 0);
    EXPECT_NEAR(c->Rot.y, 0, 0);
    EXPECT_LT(farthest(seen(c), seenC), 1e-4);
    run(15585);
    EXPECT_EQ(logged("GROUND"), 1);
    EXPECT_EQ(std::string(tooltipmsgstr), "APPLY TO GROUND");
    float top = -1e9f;
    for (int v = 0; v < c->nVertices; v++) top = std::fmax(top, c->Vertices[v].Stok.y);
    EXPECT_NEAR(top, 0, 1e-5);
    EXPECT_LT(farthest(seen(c), seenC), 1e-4);
    run(15586);
    float low = 1e9f;
    for (int v = 0; v < c->nVertices; v++) low = std::fmin(low, c->Vertices[v].Stok.y);
    EXPECT_NEAR(low, 0, 1e-5);
    EXPECT_LT(farthest(seen(c), seenC), 1e-4);
}

// "Re-Center" moves the object in the scene; "Re-Center with Position" leaves every vertex where
// it was, also for a rotated object; without a selected vertex both refuse and record nothing.
TEST_F(PlacementCommands, ReCentres)
{
    const std::string NO_VERTICES = "You can not apply such operation without select vertices.";
    for (int id : {15116, 15693}) {
        SetUp();
        CObject3D* o = Box(vmake(1, 2, 3));
        o->Rot = vmake(0, 90, 30);
        Scene.CurrentWorldObject = World(o);
        run(id);
        EXPECT_EQ(std::string(str_Attention), NO_VERTICES);
        Scene.VertexSelection = 1;
        run(id);
        EXPECT_EQ(std::string(str_Attention), NO_VERTICES);
        EXPECT_EQ(ScriptEdit_Log.count, 0);
        CVector m = vmake(0, 0, 0);
        for (int v = 0; v < 3; v++) {
            o->Vertices[v].tag2 = 1;
            vaccum(m, o->Vertices[v].Stok);
        }
        m = vscale(m, 1.0f / 3);
        const std::vector<CVector> before = seen(o), stok = local(o);
        run(id);
        EXPECT_EQ(logged(id == 15116 ? "RECENTERVERTICES" : "RECENTERVERTICESCLOSE"), 1);
        EXPECT_NEAR(o->Vertices[0].Stok.x, stok[0].x - m.x, 1e-5);
        if (id == 15116) {
            EXPECT_NEAR(o->Coo.x, 1, 0);
            EXPECT_GT(farthest(seen(o), before), 0.1);
        } else {
            EXPECT_LT(farthest(seen(o), before), 1e-4);
        }
    }
}

// The morph-key alignment with one key copies key 0 into the vertices; "Reset" without a current
// object shows the message though nothing would change.
TEST_F(PlacementCommands, KeyAlignmentAndReset)
{
    run(293);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    run(46103);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(std::string(tooltipmsgstr), "ALIGN TO GROUND");
    CObject3D* o = Box(vmake(0, 0, 0));
    o->Rot = vmake(4, 5, 6);
    Scene.CurrentWorldObject = World(o);
    o->Keys[0] = new float[6 * (size_t)o->nVertices];
    o->nKeys = 1;
    o->Rare->KeySelected = 0;
    for (int v = 0; v < o->nVertices; v++)
        for (int c = 0; c < 6; c++) o->Keys[0][6 * v + c] = (float)(v + c);
    run(46103);
    EXPECT_EQ(std::string(str_Attention), "");
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Stok.y, (float)(v + 1)) << v;
    run(293);
    EXPECT_EQ(o->Rot.x, 0);
    EXPECT_EQ(o->Rot.z, 0);
}

// ------------------------------------------------------------------ placement
// "Booby Flatten" on a 4 x 1 x 1 box moves the vertices selected near its x max onto the max face,
// with Shift onto the min face; on a cube nothing moves but the normals are recomputed.
TEST_F(PlacementCommands, BoxFlatten)
{
    for (bool shift : {false, true}) {
        SetUp();
        CObject3D* o = Box(vmake(1, 0, 0));
        for (int v = 0; v < o->nVertices; v++) {
            CVector& p = o->Vertices[v].Stok;
            p = vmake(p.x * 2, p.y * 0.5f, p.z * 0.5f);
            if (p.x > 0) p.x = 1.5f;  // the selection near the max face (x 2)
            o->Vertices[v].tag2 = p.x > 0;
        }
        o->Vertices[0].Stok.x = 2;  // the box's max, unselected
        o->Vertices[0].tag2 = 0;
        Scene.CurrentWorldObject = World(o);
        run(16035);
        EXPECT_EQ(std::string(str_Attention), "You must select vertices.");
        Scene.VertexSelection = 1;
        if (shift) run(16035, {329});
        else run(16035);
        for (int v = 1; v < o->nVertices; v++) {
            if (o->Vertices[v].tag2) {
                EXPECT_NEAR(o->Vertices[v].Stok.x, shift ? -2 : 2, 1e-5) << v;
            }
        }
    }
    SetUp();
    CObject3D* cube = Box(vmake(0, 0, 0));
    for (int v = 0; v < cube->nVertices; v++) cube->Vertices[v].tag2 = v < 4;
    for (int v = 0; v < cube->nVertices; v++) cube->Vertices[v].Norm = vmake(0, 0, 0);
    Scene.CurrentWorldObject = World(cube);
    Scene.VertexSelection = 1;
    const std::vector<CVector> before = local(cube);
    run(16035);
    EXPECT_LT(farthest(local(cube), before), 1e-6);
    EXPECT_NEAR(cube->Vertices[0].Norm.Norme(), 1, 1e-4);
}

// "Set Same Coord. as Previous" leaves the object where it is seen while its position and
// rotation become the previous object's; "Relative Place to Origin" bakes the current one.
TEST_F(PlacementCommands, FramesOfPlacement)
{
    CObject3D* a = Box(vmake(1, 2, 3));
    a->Rot = vmake(10, 20, 30);
    CObject3D* b = Box(vmake(5, 0, -1));
    b->Rot = vmake(0, 90, 45);
    World(a);
    World(b);
    Scene.CurrentWorldObject = 0;
    Scene.PreviousWorldObject = 1;
    const std::vector<CVector> before = seen(a);
    run(16623);
    EXPECT_EQ(std::string(tooltipmsgstr), "SAME COORDINATES AS PREVIOUS");
    EXPECT_EQ(a->Coo.x, 5);
    EXPECT_EQ(a->Rot.z, 45);
    EXPECT_LT(farthest(seen(a), before), 1e-4);
    run(16721);
    EXPECT_EQ(a->Coo.x, 0);
    EXPECT_EQ(a->Rot.y, 0);
    EXPECT_LT(farthest(seen(a), before), 1e-4);
    // "View Vertical Orientation" turns about y toward the view, a quarter more with Shift.
    Camera = vmake(0, 3, 0);
    Target = vmake(0, -2, 5);
    run(16624);
    EXPECT_NEAR(a->Rot.y, 90, 1e-4);
    run(16624, {329});
    EXPECT_NEAR(a->Rot.y, 180, 1e-4);
}

// "Fix Decalage" with the offset (1, 0, 0) moves every object's vertices by -1 in world x and
// leaves the offset at zero, positions and rotations kept; without objects, the message.
TEST_F(PlacementCommands, FixOffset)
{
    Decalage = vmake(1, 0, 0);
    run(16606);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    CObject3D* a = Box(vmake(1, 2, 3));
    a->Rot = vmake(0, 90, 0);
    CObject3D* b = Box(vmake(-3, 0, 0));
    World(a);
    Added(b);
    const std::vector<CVector> sa = seen(a), sb = seen(b);
    run(16606);
    EXPECT_EQ(Decalage.x, 0);
    std::vector<CVector> wa = sa, wb = sb;
    for (CVector& p : wa) p.x -= 1;
    for (CVector& p : wb) p.x -= 1;
    EXPECT_LT(farthest(seen(a), wa), 1e-4);
    EXPECT_LT(farthest(seen(b), wb), 1e-4);
    EXPECT_EQ(a->Coo.x, 1);
    EXPECT_EQ(a->Rot.y, 90);
}

// "To Last Added" with one world object selected among three leaves the two others in the world
// list, the moved one selected at the end of the added list, added mode on; alone, the current one.
TEST_F(PlacementCommands, ToLastAdded)
{
    World(Box(vmake(0, 0, 0), 0, "w0"));
    World(Box(vmake(3, 0, 0), 2, "w1"));
    World(Box(vmake(6, 0, 0), 0, "w2"));
    Added(Box(vmake(9, 0, 0), 0, "a0"));
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[1] = 1;
    Scene.CurrentWorldObject = 1;
    run(261);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_STREQ(added(1)->Name, "w1");
    EXPECT_EQ(added(1)->Status, 2);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    EXPECT_EQ(WorldObjectSelected[1], 1);
    EXPECT_EQ(WorldObjectSelected[0], 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(logged("CONVERT TO ADDED"), 1);
    EXPECT_EQ(std::string(tooltipmsgstr), "CONVERT TO ADDED SELECTION");
    run(40086);
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_EQ(Scene.NbAddedObjects, 1);

    SetUp();
    World(Box(vmake(0, 0, 0), 0, "w0"));
    Scene.CurrentWorldObject = 3;
    run(261);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    Scene.CurrentWorldObject = 0;
    run(261);
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_EQ(added(0)->Status, 0);
    EXPECT_EQ(std::string(tooltipmsgstr), "CONVERT TO ADDED");
}

// "Set Exterior" in added mode with a splat object and an ordinary one selected marks the
// ordinary one and shows the splat message; on world objects kind 0 turns inside out to kind 2.
TEST_F(PlacementCommands, SetExterior)
{
    CObject3D* s = Ball(1, 6);
    s->Status = 88;
    s->Status2 = 9;
    CObject3D* o = Ball(1, 6);
    o->Status2 = 9;
    Added(s);
    Added(o);
    TOGGLE_ADDED = 1;
    selectAll(2);
    run(559);
    EXPECT_EQ(std::string(str_Attention), "There are splats, can not be modified.");
    EXPECT_EQ(s->Status2, 9);
    EXPECT_EQ(o->Status2, 10);
    TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 0;
    run(559);
    EXPECT_EQ(std::string(str_Attention), "This is splats, can not be modified.");
    TOGGLE_ADDED = 0;
    CObject3D* w = Box(vmake(0, 0, 0));
    const int v1 = w->Faces[0].v1;
    Scene.CurrentWorldObject = World(w);
    run(559);
    EXPECT_EQ(w->Status, 2);
    EXPECT_EQ(w->Faces[0].v2, v1);
    EXPECT_EQ(std::string(tooltipmsgstr), "SET EXTERIOR");
}

// The merge of the selected world objects: one object centred on its box at the end of the list;
// beyond 50,000 faces the limitation message and nothing changed; undo gives the objects back.
TEST_F(PlacementCommands, MergeSelected)
{
    World(Box(vmake(0, 0, 0)));
    World(Box(vmake(4, 0, 0)));
    World(Box(vmake(8, 0, 0), 2));
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    TOGGLE_SELECTION = 1;
    const int vertices = world(0)->nVertices + world(2)->nVertices;
    run(514);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(world(1)->nVertices, vertices);
    EXPECT_NEAR(world(1)->Coo.x, 4, 1e-5);
    EXPECT_EQ(world(0)->Coo.x, 4);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_TRUE(SoundObject(world(1)));
    run(40086);
    EXPECT_EQ(Scene.NbWorldObjects, 3);

    SetUp();
    World(fixtures::squares(160, 160));  // 51,200 faces
    World(Box(vmake(0, 0, 0)));
    const int cube = world(1)->nVertices;
    selectAll(2);
    run(514);
    EXPECT_EQ(std::string(str_Attention), "You can not apply this without overpassing face and vertex limitation.");
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(world(1)->nVertices, cube);
}

// "Replace Camera Vector": the view angles along the daylight, in 4096ths of a turn.
TEST_F(PlacementCommands, CameraAlongTheDaylight)
{
    const CVector kept = Scene.DaylightPosition;
    const int a = Scene.ViewAngleA, b = Scene.ViewAngleB;
    Scene.DaylightPosition = vmake(0.5f, -0.5f, 0.70710678f);
    run(322);
    EXPECT_EQ(Scene.ViewAngleB, (int)(std::asin(0.5) * 651.8986));
    EXPECT_EQ(Scene.ViewAngleA, (int)(std::atan(0.5 / 0.70710678) * 651.8986));
    Scene.DaylightPosition = kept;
    Scene.ViewAngleA = a;
    Scene.ViewAngleB = b;
}

// The group placements of the selection, refused outside multi-selection.
TEST_F(PlacementCommands, GroupPlacements)
{
    World(Box(vmake(3, 5, 0)));
    World(Box(vmake(7, 9, 0)));
    for (int id : {16004, 16005, 16006}) {
        TOGGLE_SELECTION = 0;
        run(id);
        EXPECT_EQ(std::string(str_Attention), NOTHING) << id;
    }
    selectAll(2);
    const std::vector<CVector> a = seen(world(0)), b = seen(world(1));
    run(16005);
    EXPECT_EQ(std::string(tooltipmsgstr), "GROUND SIMILI");
    // Both objects take the group's ground point (its box centre at the largest y) as their pivot
    // and stay where they are seen.
    for (int i = 0; i < 2; i++) {
        EXPECT_NEAR(world(i)->Coo.x, 5, 1e-5);
        EXPECT_NEAR(world(i)->Coo.y, 10, 1e-5);
    }
    EXPECT_LT(farthest(seen(world(0)), a), 1e-4);
    EXPECT_LT(farthest(seen(world(1)), b), 1e-4);
}

// "Axis - Z" moves the previous world object so that its largest z meets the current one's;
// "Set Coordinates" opens its dialog, refused in multi-selection or on an empty scene.
TEST_F(PlacementCommands, AxisZAndTheCoordinatesDialog)
{
    Scene.CurrentWorldObject = World(Box(vmake(0, 0, 5)));
    World(Box(vmake(3, 1, -2)));
    Scene.PreviousWorldObject = 1;
    run(349);
    auto top = [](CObject3D* o) {
        float z = -1e9f;
        for (const CVector& p : Seen(o)) z = std::max(z, p.z);
        return z;
    };
    EXPECT_NEAR(top(world(1)), top(world(0)), 1e-5);
    EXPECT_EQ(logged("ALIGNMZ"), 1);
    TOGGLE_SELECTION = 1;
    run(15583);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

}  // namespace
