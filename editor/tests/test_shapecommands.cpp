// The mesh editing, shape, vertex, merging and face-copy families run as the frame runs them
// (RunCommand(666, id, 0)) on small scenes built in memory: a cube, a tessellated sphere, a strip,
// a morph-keyed strip, a box with a hole; their quoted cases, refusals and the lists' room.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/vector.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/meshcommandtests.h"
#include "mesh/tests/cgalmeshes.h"
#include "editor/tests/savedhooks.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/bumprelief.h"
#include "modelling/shaping.h"
#include "modelling/welding.h"
#include "procedural/genvegetal.h"
#include "scene/deletion.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace shapetests {

using namespace memoryscene;
using namespace meshcommandtests;

const std::string NO_VERTICES = "You can not apply such operation without select vertices.";

// A strip of `faces` triangles along x in the plane z = 0.
CObject3D* Strip(int faces)
{
    const int columns = faces / 2 + 1;
    CObject3D* o = new CObject3D;
    o->Init(2 * columns, faces);
    for (int c = 0; c < columns; c++)
        for (int r = 0; r < 2; r++) {
            CVertex& v = o->Vertices[2 * c + r];
            std::memset(&v, 0, sizeof v);
            v.Stok = vmake((float)c, (float)r, 0);
            v.Map.x = (float)c / (float)columns;
            v.Map.y = (float)r;
        }
    for (int f = 0; f < faces; f++) {
        std::memset(&o->Faces[f], 0, sizeof(CFace));
        const int c = f / 2;
        if (f % 2 == 0) o->Faces[f].Init(2 * c, 2 * c + 2, 2 * c + 1);
        else o->Faces[f].Init(2 * c + 1, 2 * c + 2, 2 * c + 3);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "strip");
    return o;
}

using ShapeCommands = meshcommandtests::MeshCommandTest;

// ------------------------------------------------------------------ mesh editing and ribbons
TEST_F(ShapeCommands, LengthDialogRadialTaggingAndMergeGroup)
{
    World(Ball(1, 10));
    Scene.CurrentWorldObject = 0;
    CObject3D* before = world(0);
    QueueMacroAnswer("0");
    run(46010);
    EXPECT_EQ(ScriptEdit_Log.count, 0);  // a length of 0 records nothing
    EXPECT_EQ(world(0), before);
    QueueMacroAnswer("0.3");
    run(46010);
    EXPECT_EQ(logged("TESSELATELENGTH 0.300"), 1);
    EXPECT_GT(world(0)->nFaces, before->nFaces >= 0 ? 0 : 0);
    EXPECT_TRUE(SoundObject(world(0)));

    // A sphere about its origin: every face faces out (kind 0); a world object of positive kind
    // tags the inward ones, which it has none of.
    for (int kind : {0, 2}) {
        Clear();
        World(Ball(1, 10));
        world(0)->Status = kind;
        Scene.CurrentWorldObject = 0;
        run(57276);
        int tagged = 0;
        for (int f = 0; f < world(0)->nFaces; f++) tagged += world(0)->Faces[f].tag2;
        if (kind == 0) EXPECT_GT(tagged, world(0)->nFaces * 3 / 4);
        else EXPECT_EQ(tagged, 0);
        EXPECT_EQ(Scene.FaceSelectionMode, 1);
    }

    // Merge Group: face selection required, an invalid index refused, morph keys leave it.
    Clear();
    CObject3D* k = Strip(10);
    k->AddAsKey(k);
    World(k);
    Scene.CurrentWorldObject = 5;
    Scene.FaceSelectionMode = 1;
    run(16357);
    EXPECT_EQ(str_Attention, NOTHING);
    Scene.CurrentWorldObject = 0;
    tooltipmsgstr[0] = 0;
    run(16357);
    EXPECT_EQ(world(0), k);
    EXPECT_STREQ(tooltipmsgstr, "");
}

TEST_F(ShapeCommands, RibbonsLandInTheAddedListAndTestItsRoom)
{
    World(Ball(1, 10));
    Scene.CurrentWorldObject = 0;
    run(15866);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_EQ(added(0)->Status, 2);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_TRUE(SoundObject(added(0)));

    // The thinnest ribbon in multi-selection: the message, and the ribbon of the current object.
    TOGGLE_SELECTION = 1;
    run(15865);
    EXPECT_EQ(str_Attention, NOTHING);
    EXPECT_EQ(Scene.NbAddedObjects, 2);
    run(15867);  // the others stop there
    EXPECT_EQ(Scene.NbAddedObjects, 2);
    TOGGLE_SELECTION = 0;

    // An invalid index, or a full added list, refuses before anything changes.
    Scene.CurrentWorldObject = 7;
    run(15867);
    EXPECT_EQ(str_Attention, NOTHING);
    Scene.CurrentWorldObject = 0;
    const int n = Scene.NbAddedObjects;
    Scene.NbAddedObjects = SCENE_OBJECTS;
    run(15866);
    Scene.NbAddedObjects = n;
    EXPECT_EQ(str_Attention, NOTHING);
    EXPECT_EQ(Scene.AddedObjects[n], nullptr);

    // "Create Shape" on an object that gives no outline point leaves the outline.
    SHAPING.Free();
    SHAPING.Add(vmake(1, 2, 3));
    World(new CObject3D);
    world(1)->Init(0, 0);
    Scene.CurrentWorldObject = 1;
    run(15868);
    EXPECT_EQ(SHAPING.count, 1);
}

// A plant's part meshes become world objects of kind 2 where the plant stood, turned over and
// textured as the plant drew them; the plant goes. Two undos give the plant back and take the
// parts away.
void GrowNothing(CVegetal* v, CVegetalParams* p, float, int, int) { v->Params = p; }

TEST_F(ShapeCommands, LeavesOfAPlantBecomeWorldObjects)
{
    SavedPlantHooks savedPlants;
    VegetalHooks();
    VEGETAL_GEN = GrowNothing;
    World(Ball(1, 6));
    auto plant = [] {
        const int n = Scene.NbVegetals;
        Scene.VegetalRecords[n] = (unsigned char*)std::calloc(1, VEGETAL_RECORD_BYTES);
        CVegetalParams* params = VegetalParams(Scene.VegetalRecords[n]);
        params->levels = 2;
        CVegetal* v = new CVegetal;
        v->Init();
        v->Params = params;
        v->position = vmake(4, 1, -2);
        v->Levels[0] = Box(vmake(9, 9, 9));  // its own placement is not the plant's
        v->Levels[1] = new CObject3D;         // a level without faces gives nothing
        v->Levels[1]->Init(0, 0);
        v->Levels[2] = Ball(0.5f, 4);
        v->Levels[2]->Faces[0].tag2 = 1;
        v->Levels[2]->Faces[0].nT2 = 3;
        v->Textures[0] = 5, v->Textures[2] = 7;
        Scene.Vegetals[n][0] = v;
        Scene.Vegetals[n][1] = nullptr;
        Scene.NbVegetals = n + 1;
        return v;
    };
    CVegetal* v = plant();
    const CFace trunk = v->Levels[0]->Faces[0];
    const int trunkFaces = v->Levels[0]->nFaces, leafFaces = v->Levels[2]->nFaces;

    // Refusals first: no plant at the index, or no room for the parts.
    Scene.CurrentWorldObject = 1;
    run(327);
    EXPECT_EQ(str_Attention, NOTHING);
    Scene.CurrentWorldObject = 0;
    Scene.NbWorldObjects = SCENE_OBJECTS - 1;
    run(327);
    Scene.NbWorldObjects = 1;
    EXPECT_EQ(str_Attention, NOTHING);
    EXPECT_EQ(Scene.NbVegetals, 1);
    EXPECT_EQ(Scene.WorldObjects[1], nullptr);

    FreeUndo();
    InitUndo();
    run(327);
    EXPECT_EQ(Scene.NbVegetals, 0);
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    const struct {
        int faces, texture;
    } parts[] = {{trunkFaces, 5}, {leafFaces, 7}};
    for (int k = 0; k < 2; k++) {
        const CObject3D* o = world(1 + k);
        EXPECT_EQ(o->nFaces, parts[k].faces) << k;
        EXPECT_EQ(o->Status, 2) << k;
        EXPECT_EQ(o->Coo.x, 4.0f) << k;
        EXPECT_EQ(o->Coo.y, 1.0f) << k;
        EXPECT_EQ(o->Coo.z, -2.0f) << k;
        EXPECT_EQ(o->Rot.y, 0.0f) << k;
        EXPECT_TRUE(SoundObject(o)) << k;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& face = o->Faces[f];
            ASSERT_EQ(face.nT, parts[k].texture) << k << " " << f;
            ASSERT_EQ(face.nT2, 0);
            ASSERT_EQ(face.tag2, 0);
            ASSERT_EQ(face.Flag, 0);
        }
    }
    // Turned over: the first face's corners run the other way.
    const CFace& first = world(1)->Faces[0];
    EXPECT_TRUE(first.v0 != trunk.v0 || first.v1 != trunk.v1 || first.v2 != trunk.v2);
    EXPECT_EQ(std::min({first.v0, first.v1, first.v2}), std::min({trunk.v0, trunk.v1, trunk.v2}));

    execute_undo();
    EXPECT_EQ(Scene.NbVegetals, 1);
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    execute_undo();
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(Scene.NbVegetals, 1);
    Scene.CurrentWorldObject = 0;
    DeleteVegetal();
    EXPECT_EQ(Scene.NbVegetals, 0);
}

TEST_F(ShapeCommands, FigureSizeWithShiftAndControl)
{
    auto figure = [](std::initializer_list<int> keys) {
        SHAPING.Free();
        for (int i = 0; i < 4; i++) SHAPING.Add(vmake((float)i, 0, (float)(i % 2)));
        ResetShapping();
        const int before = Scene.NbAddedObjects;
        run(15874, keys);
        EXPECT_EQ(Scene.NbAddedObjects, before + 1);
        CObject3D* o = Scene.AddedObjects[Scene.NbAddedObjects - 1];
        float extent = 0;
        for (int v = 0; v < o->nVertices; v++) extent = std::max(extent, std::fabs(o->Vertices[v].Stok.y));
        return extent;
    };
    const float plain = figure({}), shift = figure({329}), both = figure({329, 332});
    EXPECT_NEAR(both, plain, 1e-4f);  // 0.25 x 2 = 0.5
    EXPECT_LT(shift, plain);
}

// ------------------------------------------------------------------ morphs, bevels, points
TEST_F(ShapeCommands, MorphExpansionCopiesInARow)
{
    for (bool asAdded : {false, true}) {
        SCOPED_TRACE(asAdded);
        Clear();
        modes();
        World(Box(vmake(9, 9, 9)));
        CObject3D* o = Strip(10);
        o->Coo = vmake(1, 2, 3);
        for (int k = 0; k < 3; k++) {
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.z = (float)k;
            o->AddAsKey(o);
        }
        const float r = o->CalculateRadius();
        const int keys = o->nKeys;  // the first addition keeps the base shape as key 0
        ASSERT_EQ(keys, 4);
        if (asAdded) {
            Added(o);
            TOGGLE_ADDED = 1;
        } else {
            World(o);
        }
        Scene.CurrentWorldObject = asAdded ? 0 : 1;
        run(15331);
        ASSERT_EQ(Scene.NbWorldObjects, 1 + keys);
        EXPECT_EQ(TOGGLE_ADDED, 0);
        for (int k = 0; k < keys; k++) {
            CObject3D* c = world(1 + k);
            EXPECT_EQ(std::string(c->Name), "MORPH " + std::to_string(k));
            EXPECT_NEAR(c->Coo.z, 3 + (float)k * 1.2f * r, 1e-4f);
            EXPECT_EQ(c->nKeys, 0);
            EXPECT_EQ(c->Status, 2);
        }
        EXPECT_STREQ(world(Scene.CurrentWorldObject)->Name, "MORPH 0");
        EXPECT_EQ(Scene.NbAddedObjects, 0);
    }
    // Without morph keys: refused.
    Scene.CurrentWorldObject = 0;
    run(15331);
    EXPECT_EQ(str_Attention, NOTHING);
}

TEST_F(ShapeCommands, DoubleTessellationBevelsAndPointZero)
{
    World(Strip(10));
    Scene.CurrentWorldObject = 0;
    run(15861);
    EXPECT_EQ(world(0)->nFaces, 160);
    Clear();
    World(Strip(10));
    world(0)->Faces[2].tag2 = world(0)->Faces[5].tag2 = 1;
    run(15861);
    // Each in sixteen, and the faces beside them cut where they meet the cut ones (12 pieces more).
    EXPECT_EQ(world(0)->nFaces, 8 + 2 * 16 + 12);
    EXPECT_TRUE(SoundObject(world(0)));

    // Bevel: 0.4 whatever the size, a fifth of the smallest extent with Shift (a 10 x 5 x 4 box).
    for (bool shift : {false, true}) {
        Clear();
        CObject3D* b = new CObject3D;
        b->Cube(10, 5, 4);
        b->Coo = vmake(1, 1, 1);
        b->Rot = vmake(0, 0, 0);
        std::snprintf(b->Name, sizeof b->Name, "box");
        b->CalculateNormals(-1);
        World(b);
        CObject3D* copy = b->Duplicate2();
        copy->InverseOrientation();
        CObject3D* t = copy->ApplyBevel2(shift ? 0.8f : 0.4f);
        CObject3D* u = ConvertLinear(t);
        CObject3D* expected = Optimize(u);
        for (CObject3D* x : {copy, t, u}) FreeObject(x);
        ScriptEditClear();
        if (shift) run(519, {329});
        else run(519);
        ASSERT_EQ(world(0)->nVertices, expected->nVertices);
        float d = 0;
        for (int v = 0; v < expected->nVertices; v++)
            d = std::max(d, std::sqrt(vdist2(world(0)->Vertices[v].Stok, expected->Vertices[v].Stok)));
        EXPECT_LT(d, 1e-5f) << shift;
        EXPECT_STREQ(world(0)->Name, "box");
        EXPECT_EQ(logged("BEVEL"), 1);
        FreeObject(expected);
    }

    // Point zero: vertex 0 at the camera for an object at the origin, every face the same.
    Clear();
    World(Box(vmake(0, 0, 0)));
    Camera = vmake(3, 4, 5);
    CObject3D* copy = world(0)->Duplicate2();
    run(16593);
    CObject3D* o = world(0);
    ASSERT_EQ(o->nVertices, copy->nVertices + 1);
    EXPECT_NEAR(o->Vertices[0].Stok.x, 3, 1e-5f);
    EXPECT_NEAR(o->Vertices[0].Stok.y, 4, 1e-5f);
    EXPECT_NEAR(o->Vertices[0].Stok.z, 5, 1e-5f);
    for (int f = 0; f < o->nFaces; f++) {
        EXPECT_EQ(vdist2(o->Faces[f].p0->Stok, copy->Faces[f].p0->Stok), 0.0f);
        EXPECT_EQ(o->Faces[f].v1, copy->Faces[f].v1 + 1);
    }
    FreeObject(copy);
    // Interpolating an object with itself is refused.
    Scene.PreviousWorldObject = 0;
    run(16018);
    EXPECT_EQ(str_Attention, std::string("You must select two different objects."));
}

// ------------------------------------------------------------------ vertices
TEST_F(ShapeCommands, VertexDoublingClosingShortFacesAndCleaning)
{
    Scene.VertexSelection = 1;
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    const int n = world(0)->nVertices;
    for (int v = 0; v < n; v++) world(0)->Vertices[v].tag2 = 1;
    run(15773);
    EXPECT_EQ(world(0)->nVertices, 2 * n);  // every vertex doubled
    EXPECT_TRUE(SoundObject(world(0)));
    for (int v = 0; v < n; v++) EXPECT_EQ(world(0)->Vertices[v].tag2, 0);

    // No face with two selected vertices: the message, nothing changed.
    Clear();
    World(Box(vmake(0, 0, 0)));
    world(0)->Vertices[0].tag2 = 1;
    run(15773);
    EXPECT_EQ(str_Attention, NO_VERTICES);
    EXPECT_EQ(world(0)->nVertices, n);

    // Close Vertices with all or none selected moves nothing and still marks the object.
    for (int all : {0, 1}) {
        for (int v = 0; v < n; v++) world(0)->Vertices[v].tag2 = all;
        world(0)->Modified = 0;
        const CVector p = world(0)->Vertices[3].Stok;
        run(16366);
        EXPECT_EQ(world(0)->Modified, 1);
        EXPECT_EQ(vdist2(world(0)->Vertices[3].Stok, p), 0.0f);
    }

    // Set Tag Under Length: an edge exactly L long is not under it.
    Clear();
    World(Strip(4));  // edges 1, 1 and sqrt(2)
    for (const auto& c : std::vector<std::pair<const char*, int>>{{"1.5", 4}, {"1.4143", 4}, {"1.41", 0}}) {
        QueueMacroAnswer(c.first);
        run(16038);
        int k = 0;
        for (int f = 0; f < world(0)->nFaces; f++) k += world(0)->Faces[f].tag2;
        EXPECT_EQ(k, c.second) << c.first;
    }

    // Unused vertices: all used keeps each one in its order; Split Edges keeps the slot.
    World(Box(vmake(4, 0, 0)));
    Scene.CurrentWorldObject = 1;
    std::vector<CVector> before;
    for (int v = 0; v < world(1)->nVertices; v++) before.push_back(world(1)->Vertices[v].Stok);
    Scene.VertexSelection = 0;
    run(15775);
    ASSERT_EQ((size_t)world(1)->nVertices, before.size());
    for (size_t v = 0; v < before.size(); v++) EXPECT_EQ(vdist2(world(1)->Vertices[v].Stok, before[v]), 0.0f);
    Scene.VertexSelection = 1;
    for (int v = 0; v < 4; v++) world(1)->Vertices[v].tag2 = 1;
    CObject3D* old = world(1);
    run(266);
    EXPECT_NE(world(1), old);
    EXPECT_EQ(world(1)->Coo.x, 4.0f);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_TRUE(SoundObject(world(1)));
}

// ------------------------------------------------------------------ merging, grid
TEST_F(ShapeCommands, MergeKindsGridAndMergeToSingle)
{
    for (const auto& c : std::vector<std::array<int, 3>>{{0, 2, 0}, {1, 1, 1}, {2, 1, 2}}) {
        Clear();
        modes();
        World(Box(vmake(0, 0, 0), c[0]));
        World(Box(vmake(3, 0, 0), c[1]));
        Scene.CurrentWorldObject = 0;
        Scene.PreviousWorldObject = 1;
        run(40119);
        ASSERT_EQ(Scene.NbWorldObjects, 1);
        EXPECT_EQ(world(0)->Status, c[2]) << c[0] << " + " << c[1];
        EXPECT_STREQ(world(0)->Name, "MERGED");
        EXPECT_EQ(world(0)->nFaces, 24);
        EXPECT_EQ(TOGGLE_SELECTION, 0);
        // In place: centred between the two.
        EXPECT_NEAR(world(0)->Coo.x, 1.5f, 1e-5f);
        float lo = 1e9f, hi = -1e9f;
        for (int v = 0; v < world(0)->nVertices; v++) {
            lo = std::fmin(lo, world(0)->Vertices[v].Stok.x + world(0)->Coo.x);
            hi = std::fmax(hi, world(0)->Vertices[v].Stok.x + world(0)->Coo.x);
        }
        EXPECT_NEAR(lo, -1, 1e-5f);
        EXPECT_NEAR(hi, 4, 1e-5f);
    }
    // The current object equal to the previous one: nothing.
    Scene.PreviousWorldObject = 0;
    run(40119);
    EXPECT_EQ(Scene.NbWorldObjects, 1);

    // Five selected added objects: side 2, half 1.
    Clear();
    modes();
    for (int i = 0; i < 5; i++) Added(Box(vmake((float)i, 7, 7)));
    TOGGLE_ADDED = TOGGLE_SELECTION = 1;
    for (int i = 0; i < 5; i++) WorldObjectSelected[i] = 1;
    const float spacing = 1.5f * added(0)->CalculatePlanarRadius();
    run(15641);
    for (int i = 0; i < 5; i++) {
        const int q = i / 2 - 1, r = i % 2 - 1;
        EXPECT_NEAR(added(i)->Coo.x, (float)q * spacing, 1e-5f) << i;
        EXPECT_NEAR(added(i)->Coo.z, (float)r * spacing, 1e-5f) << i;
        EXPECT_EQ(added(i)->Coo.y, 0.0f);
    }

    // Merge Vertices to Single: all selected is refused; Shift keeps the mapping.
    Clear();
    modes();
    Scene.VertexSelection = 1;
    World(Strip(4));
    Scene.CurrentWorldObject = 0;
    for (int v = 0; v < world(0)->nVertices; v++) world(0)->Vertices[v].tag2 = 1;
    run(40208);
    EXPECT_EQ(str_Attention, NO_VERTICES);
    EXPECT_EQ(world(0)->nVertices, 6);
    for (int shift : {0, 1}) {
        Clear();
        World(Strip(4));
        world(0)->Vertices[4].tag2 = world(0)->Vertices[5].tag2 = 1;
        if (shift) run(40208, {329});
        else run(40208);
        EXPECT_TRUE(SoundObject(world(0)));
        // Vertices 4 and 5 meet at (2, 0.5); welded with the mean mapping, or (Shift) each
        // keeping its own, so the weld leaves them apart.
        std::vector<float> maps;
        for (int v = 0; v < world(0)->nVertices; v++)
            if (vdist2(world(0)->Vertices[v].Stok, vmake(2, 0.5f, 0)) < 1e-10f) maps.push_back(world(0)->Vertices[v].Map.y);
        std::sort(maps.begin(), maps.end());
        if (shift) EXPECT_EQ(maps, std::vector<float>({0.0f, 1.0f}));
        else EXPECT_EQ(maps, std::vector<float>({0.5f}));
    }
}

// ------------------------------------------------------------------ faces, keys, dirt
TEST_F(ShapeCommands, FaceDuplicationKeysRandomisingAndDirt)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    run(15695);
    EXPECT_EQ(str_Attention, std::string("You must select faces before applying such an operations."));
    world(0)->Faces[1].tag2 = world(0)->Faces[4].tag2 = 1;
    run(15695);
    ASSERT_EQ(world(0)->nFaces, 14);
    for (int f = 0; f < 14; f++) EXPECT_EQ(world(0)->Faces[f].tag2, f >= 12 ? 1 : 0) << f;

    // Door keys about the vertical line through the one selected vertex at (3, 7, -2).
    Clear();
    CObject3D* door = Strip(4);
    door->Vertices[0].Stok = vmake(3, 7, -2);
    door->Vertices[0].tag2 = 1;
    World(door);
    run(16830);
    ASSERT_EQ(door->nKeys, 5);  // key 0 the shape it had
    const int angles[4] = {22, 45, 67, 90};
    const CVector p = door->Vertices[3].Stok;
    for (int k = 0; k < 4; k++) {
        const float* key = door->Keys[k + 1];
        const CVector q = vmake(key[18], key[19], key[20]);
        EXPECT_NEAR(q.y, p.y, 1e-5f);
        const float r0 = std::hypot(p.x - 3, p.z + 2), r1 = std::hypot(q.x - 3, q.z + 2);
        EXPECT_NEAR(r1, r0, 1e-4f);
        const float turned = std::acos(std::max(-1.0f, std::min(1.0f, ((p.x - 3) * (q.x - 3) + (p.z + 2) * (q.z + 2)) / (r0 * r1))));
        EXPECT_NEAR(turned * 180.0f / 3.14159265f, (float)angles[k], 0.01f) << k;
    }

    // A morph key from an object of other face count: the message.
    World(Strip(4));
    world(1)->nFaces = 3;
    Scene.CurrentWorldObject = 0;
    Scene.PreviousWorldObject = 1;
    run(16829);
    EXPECT_EQ(str_Attention, std::string("Objects must have same number of Vertices and Faces."));
    world(1)->nFaces = 4;

    // RANDOMIZE twice from the same start gives the same vertices.
    std::vector<std::vector<CVector>> results;
    for (int pass = 0; pass < 2; pass++) {
        Clear();
        World(Ball(1, 8));
        Scene.CurrentWorldObject = 0;
        ScriptEditClear();
        run(15688);
        EXPECT_EQ(logged("RANDOMIZE"), 1);
        std::vector<CVector> v;
        for (int k = 0; k < world(0)->nVertices; k++) v.push_back(world(0)->Vertices[k].Stok);
        results.push_back(v);
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    for (size_t k = 0; k < results[0].size(); k++) EXPECT_EQ(vdist2(results[0][k], results[1][k]), 0.0f);

    // The dirt overlay: SMALLF3 along the normals of a kind-0 object, against those of kind 2 (a
    // flat strip: its vertex normals are its face normal).
    for (int kind : {0, 2}) {
        Clear();
        ScriptEditClear();
        World(Strip(4));
        world(0)->Status = kind;
        world(0)->Faces[0].tag2 = world(0)->Faces[1].tag2 = 1;
        SELECTED_TEXTURE = 0;
        CORRESPONDACE_TEXTURE[0] = 5;
        run(16412);
        ASSERT_EQ(Scene.NbAddedObjects, 1);
        CObject3D* d = added(0);
        EXPECT_STREQ(d->Name, "DIRT");
        ASSERT_NE(d->KeyNames, nullptr);
        EXPECT_STREQ(d->KeyNames, "DRAW AFTER");
        EXPECT_EQ(TEXTURE_NT, 5);
        for (int f = 0; f < d->nFaces; f++) EXPECT_EQ(d->Faces[f].nT, 5);
        for (int f = 0; f < world(0)->nFaces; f++) EXPECT_EQ(world(0)->Faces[f].tag2, 0);
        const CFace& face = world(0)->Faces[0];
        const float plane = vdot(face.Norm, face.p0->Stok);
        const float s = kind == 0 ? 1.0f : -1.0f;
        for (int v = 0; v < d->nVertices; v++) EXPECT_NEAR(vdot(face.Norm, d->Vertices[v].Stok) - plane, s * SMALLF3, 1e-5f);
    }
    // No texture selected; a full added list.
    SELECTED_TEXTURE = -1;
    run(16412);
    EXPECT_EQ(str_Attention, std::string("You must Select a Texture."));
    SELECTED_TEXTURE = 0;
    world(0)->Faces[2].tag2 = 1;
    const int n = Scene.NbAddedObjects;
    Scene.NbAddedObjects = SCENE_OBJECTS;
    run(16412);
    Scene.NbAddedObjects = n;
    EXPECT_EQ(str_Attention, NOTHING);
}

// The edge flattenings: a strip in the plane z = 0 (facing -z) with its corner 0 drawn to
// z = -0.5, so that z is its thin axis and the side its box maximum, 0. Each row's call moves the
// rim by its rule and names itself; multi-selection is refused; the undo gives the strip back.
TEST_F(ShapeCommands, FlattenEdgesRows)
{
    struct Row {
        int id;
        bool shift;
        const char* tooltip;
        float corner;  // where the corner goes
    };
    const std::vector<Row> rows = {
        {15843, false, "APPLY FLATTEN", 0.0f},
        {15843, true, "APPLY FLATTEN", 0.0f},
        {16009, false, "APPLY FLATTEN", -0.25f},
        {16009, true, "APPLY FLATTEN", (2 * -0.5f - 0.25f) * 0.3333333f},
        {16485, false, "APPLY FLATTEN HALF", -0.25f},
        {16486, true, "APPLY FLATTEN QUART", -0.375f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        Clear();
        FreeUndo();
        InitUndo();
        CObject3D* o = Strip(8);
        o->Vertices[0].Stok.z = -0.5f;
        o->CalculateNormals(-1);
        World(o);
        Scene.CurrentWorldObject = 0;
        tooltipmsgstr[0] = 0;
        if (r.shift) run(r.id, {329});
        else run(r.id);
        EXPECT_STREQ(tooltipmsgstr, r.tooltip);
        CObject3D* w = world(0);
        float corner = NAN;
        for (int i = 0; i < w->nVertices; i++)
            if (w->Vertices[i].Stok.x == 0 && w->Vertices[i].Stok.y == 0) corner = w->Vertices[i].Stok.z;
        EXPECT_NEAR(corner, r.corner, 1e-5f);
        execute_undo();
        EXPECT_EQ(world(0)->Vertices[0].Stok.z, -0.5f);
    }
    // The oriented flattening names itself; multi-selection refuses every row.
    run(15844);
    EXPECT_STREQ(tooltipmsgstr, "APPLY FLATTEN ORIENTATION");
    TOGGLE_SELECTION = 1;
    for (int id : {15843, 15844, 16009, 16485, 16486}) {
        run(id);
        EXPECT_EQ(str_Attention, NOTHING) << id;
    }
    TOGGLE_SELECTION = 0;
}

// Every command of these families on closed fixtures (a cube current, a sphere previous), in face
// and in vertex selection, leaves every object of both lists sound.
TEST_F(ShapeCommands, EveryCommandLeavesSoundObjects)
{
    const int ids[] = {46010, 57276, 57105, 15685, 16357, 15866, 15867, 15874, 15876, 16010, 16011, 15714,
                       15865, 15868, 15658, 15861, 519,   16593, 16594, 16735, 16018, 15773, 268,   266,
                       16366, 16039, 16038, 15775, 40119, 15717, 40208, 15695, 15000, 15656, 16829, 16830,
                       15688, 16412, 15843, 15844, 16009, 16485, 16486};
    for (int id : ids)
        for (int vertices : {0, 1}) {
            Clear();
            World(Ball(1, 6));
            World(Box(vmake(0, 0, 0)));
            for (int i = 0; i < 2; i++) {
                for (int f : {0, 3, 5}) world(i)->Faces[f].tag2 = 1;
                for (int v : {0, 1, 2}) world(i)->Vertices[v].tag2 = 1;
            }
            Scene.PreviousWorldObject = 0;
            Scene.CurrentWorldObject = 1;
            Scene.VertexSelection = vertices;
            Scene.FaceSelectionMode = !vertices;
            SELECTED_TEXTURE = 0;
            QueueMacroAnswer("0.5");
            run(id);
            ClearMacroAnswers();
            for (bool list : {false, true}) {
                const int n = list ? Scene.NbAddedObjects : Scene.NbWorldObjects;
                for (int i = 0; i < n; i++) {
                    const CObject3D* o = list ? added(i) : world(i);
                    if (!o) continue;
                    EXPECT_TRUE(SoundObject(o)) << id << " vertices " << vertices << " list " << list << " " << i;
                }
            }
        }
}

}  // namespace shapetests

namespace shapetests {

// The bevel of a real CAD part (libcgal-demo's fandisk, 12,946 faces): the weld after it made a
// face of two corners on one vertex.
TEST_F(ShapeCommands, BevelOfACadPartLeavesASoundObject)
{
    Clear();
    CObject3D* o = cgalmesh::Load("fandisk");
    ASSERT_NE(o, nullptr);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->CalculateNormals(-1);
    World(o);
    Scene.CurrentWorldObject = 0;
    run(519);
    EXPECT_TRUE(SoundObject(world(0)));
}

}  // namespace shapetests
