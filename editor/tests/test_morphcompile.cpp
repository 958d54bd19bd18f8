// Bone trees and the morph compilation, run as the frame runs them (RunCommand(666, id, 0)): the
// tree weights and the tree's deletion on a rigged strip, three cubes compiled into one morphing
// object and expanded again, the refusals that keep the scene and its undo history, the key names'
// block.
#include "animation/bones/tree.h"
#include "editor/morphcompile.h"
#include "editor/tests/meshcommandtests.h"
#include "mesh/tests/mesh_fixtures.h"

#include <cstring>
#include <vector>

namespace {

using namespace meshcommandtests;

struct MorphCompile : MeshCommandTest {
    // Three 2 x 2 x 2 cubes of different sizes along x, all selected, the first current.
    static void threeCubes(bool otherCounts = false)
    {
        for (int k = 0; k < 3; k++) {
            CObject3D* o = memoryscene::Box(vmake(4.0f * k, 1, 0));
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vscale(o->Vertices[v].Stok, 1.0f + 0.5f * k);
            o->CalculateNormals(-1);
            memoryscene::World(o);
            WorldObjectSelected[k] = 1;
        }
        if (otherCounts) {
            CObject3D* ball = Ball(1, 6);
            memoryscene::World(ball);
            WorldObjectSelected[3] = 1;
        }
        Scene.CurrentWorldObject = 0;
        TOGGLE_SELECTION = 1;
    }
    static std::vector<float> keyOf(const CObject3D* o)
    {
        std::vector<float> r;
        for (int v = 0; v < o->nVertices; v++) {
            const CVertex& x = o->Vertices[v];
            for (float f : {x.Stok.x, x.Stok.y, x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z}) r.push_back(f);
        }
        return r;
    }
};

TEST_F(MorphCompile, ThreeCubesBecomeOneObjectWithThreeKeysAndExpandBack)
{
    threeCubes();
    ScriptEditAppend("ADD CUBE 1 1 1");
    std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s", "/tmp/cubes.zor");
    run(40038);  // a scaling first: the history holds a record
    ASSERT_GT(UndoRecordCount(), 0);
    Scene.CurrentWorldObject = 0;
    std::vector<std::vector<float>> cubes;
    for (int k = 0; k < 3; k++) cubes.push_back(keyOf(world(k)));

    run(269);
    EXPECT_STREQ(str_Attention, "");
    EXPECT_STREQ(tooltipmsgstr, "COMPILE TO MORPH");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    const CObject3D* m = world(0);
    ASSERT_EQ(m->nKeys, 3);
    EXPECT_EQ(m->nVertices, 8);
    for (int k = 0; k < 3; k++) {
        const std::vector<float> key(m->Keys[k], m->Keys[k] + 6 * m->nVertices);
        EXPECT_EQ(key, cubes[(size_t)k]) << "key " << k;
    }
    const char* names = m->KeyNames;
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names, "KEY0");
    EXPECT_STREQ(names + 5, "KEY1");
    EXPECT_STREQ(names + 10, "KEY2");
    EXPECT_EQ(m->Rare->MorphState[0], 0);  // compiled from the current object
    EXPECT_EQ(m->Coo.x, 0.0f);
    EXPECT_EQ(m->Coo.y, 0.0f);
    EXPECT_EQ(m->Status, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);  // no object is current
    EXPECT_EQ(Scene.PreviousWorldObject, -1);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(Scene.ViewDistance, 10.0f);
    EXPECT_EQ(UndoRecordCount(), 0);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    EXPECT_STREQ(ZOR_FILENAME, "");

    // "Expand morph" gives the cubes back: their local positions, placements aside.
    Scene.CurrentWorldObject = 0;
    run(15331);
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    for (int k = 0; k < 3; k++) {
        const CObject3D* o = world(k);
        ASSERT_EQ(o->nVertices, 8);
        for (int v = 0; v < 8; v++) {
            EXPECT_EQ(o->Vertices[v].Stok.x, cubes[(size_t)k][6 * v]) << k << " " << v;
            EXPECT_EQ(o->Vertices[v].Stok.y, cubes[(size_t)k][6 * v + 1]) << k << " " << v;
            EXPECT_EQ(o->Vertices[v].Stok.z, cubes[(size_t)k][6 * v + 2]) << k << " " << v;
        }
    }
}

TEST_F(MorphCompile, RefusalsKeepTheSceneAndTheHistory)
{
    struct Case {
        const char* what;
        int added, multi;
        bool otherCounts;
        const char* message;
    };
    const Case cases[] = {
        {"added-object mode", 1, 1, false, NOTHING.c_str()},
        {"no multi-selection", 0, 0, false, "You must select the object to be compiled."},
        {"another vertex count", 0, 1, true, "Objects must have the same number of vertices and faces."},
    };
    for (const Case& c : cases) {
        SetUp();
        threeCubes(c.otherCounts);
        const int objects = Scene.NbWorldObjects;
        run(40165);
        const int records = UndoRecordCount();
        ASSERT_GT(records, 0) << c.what;
        const int count = Scene.NbWorldObjects;
        for (int k = 0; k < objects; k++) WorldObjectSelected[k] = 1;
        Scene.CurrentWorldObject = 0;
        TOGGLE_SELECTION = c.multi;
        TOGGLE_ADDED = c.added;
        run(269);
        EXPECT_STREQ(str_Attention, c.message) << c.what;
        EXPECT_EQ(Scene.NbWorldObjects, count) << c.what;
        EXPECT_EQ(world(0)->nKeys, 0) << c.what;
        // The frame's record of 269 itself is taken before the case: the history holds it too.
        EXPECT_GE(UndoRecordCount(), records) << c.what;
    }
}

TEST_F(MorphCompile, TheNamesStopAtTheLastWholeName)
{
    // "KEY0".."KEY9" take 5 bytes each, up to "KEY99" 6, then 7: 161 names fill 1,021 bytes.
    const int keys = 300;
    char* block = MorphKeyNames(keys);
    ASSERT_NE(block, nullptr);
    int at = 0, whole = 0;
    for (int k = 0; k < keys && block[at]; k++) {
        char want[16];
        std::snprintf(want, sizeof want, "KEY%d", k);
        EXPECT_STREQ(block + at, want);
        at += (int)std::strlen(block + at) + 1;
        whole++;
    }
    EXPECT_EQ(whole, 162);
    EXPECT_LE(at, MORPH_NAMES_BLOCK);
    // Every key reads a name inside the block: the object's name length walk stays in it.
    CObject3D o;
    o.nKeys = keys;
    o.KeyNames = block;
    EXPECT_LE(anim_stringlen(&o), MORPH_NAMES_BLOCK + keys);
    o.KeyNames = nullptr;
    o.nKeys = 0;
    std::free(block);
}

TEST_F(MorphCompile, TreeWeightsAndDeleteOnARiggedStrip)
{
    // Without a tree both do nothing.
    CObject3D* strip = fixtures::squares(16, 1);
    for (int v = 0; v < strip->nVertices; v++) strip->Vertices[v].Stok = vscale(strip->Vertices[v].Stok, 0.5f);
    strip->Coo = strip->Rot = vmake(0, 0, 0);
    strip->CalculateNormals(-1);
    memoryscene::World(strip);
    Scene.CurrentWorldObject = 0;
    for (int v = 0; v < strip->nVertices; v++) {
        strip->Vertices[v].Index[0] = 77;
        strip->Vertices[v].Weights[0] = 0.25f;
    }
    run(40137);
    run(338);
    EXPECT_EQ(strip->Vertices[0].Index[0], 77);
    EXPECT_EQ(Scene.WorldTrees[0], nullptr);
    // Rigged: every vertex bound to three nodes with the weights 0.6, 0.3 and 0.1.
    run(40148);
    ASSERT_NE(Scene.WorldTrees[0], nullptr);
    strip->Modified = 0;
    run(40137);
    for (int v = 0; v < strip->nVertices; v++) {
        EXPECT_FLOAT_EQ(strip->Vertices[v].Weights[0], 0.6f) << v;
        EXPECT_FLOAT_EQ(strip->Vertices[v].Weights[1], 0.3f) << v;
        EXPECT_FLOAT_EQ(strip->Vertices[v].Weights[2], 0.1f) << v;
        EXPECT_NE(strip->Vertices[v].Index[0], 77) << v;
    }
    EXPECT_EQ(strip->Modified, 1);  // its skinned buffers are made again
    run(338);
    EXPECT_EQ(Scene.WorldTrees[0], nullptr);
}

}  // namespace
