// The primitive, placement and conversion keywords, run through script_command on scenes built in
// memory: a primitive command's object against the object its recorded line builds.
#include "core/framestate.h"
#include "editor/macrolog.h"
#include "editor/scriptcommand.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "procedural/genvegetal.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "scene/banks.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

// The text is copied into its own buffer because script_command is handed a plain char pointer,
// while the test lines are literals or const strings. The result is whatever script_command
// answers.
bool run(const std::string& line)
{
    std::vector<char> text(line.begin(), line.end());
    // A vector of characters has no terminator of its own, so the closing zero is added by hand.
    text.push_back(0);
    return script_command(text.data(), &Scene);
}

// The scene, the toggles and the parameter sets are globals shared by every test, so they are
// reset both before and after each one. reset() leaves Bank_Object alone: a bank object placed by
// a test outlives a reset in mid-test and goes only in TearDown.
struct Placement : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override
    {
        reset();
        // Setting each slot to null leaves the next test an empty bank instead of pointers to
        // freed objects.
        for (CObject3D*& b : Bank_Object) FreeObject(b), b = nullptr;
    }
    void reset()
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
        InitPG(&PGActif);
        InitPG(&PGEdit);
        LOCAL_CREATE_OBJECT = vmake(0, 0, 0);
    }
};

// Where two objects differ ("" when they do not): counts, placement, kind, name, every vertex's
// position, normal and mapping, every face's corners, texture, normal and mapping pairs.
std::string difference(const CObject3D* a, const CObject3D* b)
{
    // Comparison is exact, without tolerance: a recorded line passes only if its numbers rebuild
    // the very same floats.
    auto same = [](const CVector& p, const CVector& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    // Counts come first because the loops below index both objects by a's counts. The first
    // difference found is the one reported.
    if (a->nVertices != b->nVertices || a->nFaces != b->nFaces)
        return "counts " + std::to_string(a->nVertices) + "/" + std::to_string(a->nFaces) + " against " +
               std::to_string(b->nVertices) + "/" + std::to_string(b->nFaces);
    if (!same(a->Coo, b->Coo) || !same(a->Rot, b->Rot)) return "placement";
    if (a->Status != b->Status) return "kind " + std::to_string(a->Status) + " against " + std::to_string(b->Status);
    if (std::strcmp(a->Name, b->Name)) return "name";
    for (int v = 0; v < a->nVertices; v++) {
        const CVertex &p = a->Vertices[v], &q = b->Vertices[v];
        if (!same(p.Stok, q.Stok) || !same(p.Norm, q.Norm) || p.Map.x != q.Map.x || p.Map.y != q.Map.y)
            return "vertex " + std::to_string(v);
    }
    for (int f = 0; f < a->nFaces; f++) {
        const CFace &p = a->Faces[f], &q = b->Faces[f];
        if (p.v0 != q.v0 || p.v1 != q.v1 || p.v2 != q.v2 || p.nT != q.nT || !same(p.Norm, q.Norm) ||
            p.mp0.x != q.mp0.x || p.mp1.y != q.mp1.y || p.mp2.x != q.mp2.x || p.tag2 != q.tag2)
            return "face " + std::to_string(f);
    }
    return "";
}

// In each round world object 0 is a box, 1 is what the command makes and 2 is what its recorded
// line makes; 1 and 2 must match. Four settings by sixteen commands give 64 rounds.
TEST_F(Placement, EachPrimitiveLineBuildsItsCommandsObject)
{
    // Entry 0 is a filler, since the loop counts from 1 to 16.
    static const int ids[17] = {0,   40069, 40070, 40071, 40072, 40073, 40074, 40203, 40170,
                                40212, 342, 15110, 593,   626,   592,   16616, 16708};
    struct Setting {
        const char* name;
        ParamGen g;
    };
    const Setting settings[] = {
        {"defaults", {8, 4, 4, 4, 8, 0, 0, 0, 2}},
        {"other sizes", {6, 3, 5, 2, 4, 0, 0, 0, 1}},
        {"bevelled", {8, 4, 4, 4, 8, 1, 0, 0, 2}},
        {"odd count, on top", {5, 2, 3, 6, 4, 0, 1, 0, 2}},
    };
    for (const Setting& s : settings)
        for (int index = 1; index <= 16; index++) {
            // Each round starts from an empty scene, otherwise the fixed indices 1 and 2 would
            // point at objects of an earlier round. It must precede the next line, because reset()
            // initialises both parameter sets again.
            reset();
            PGActif = PGEdit = s.g;
            World(Box(vmake(3, 1, -2)));
            Scene.CurrentWorldObject = 0;
            ASSERT_TRUE(CreateObjectWorldFunction(ids[index], 0));
            ASSERT_EQ(Scene.NbWorldObjects, 2) << s.name << " " << index;
            const char* recorded = script_log(script_getId(ids[index]), "");
            ASSERT_NE(recorded, nullptr);
            // The string takes its own copy before another command runs, so the line does not
            // depend on the buffer script_log returned.
            const std::string line = recorded;
            // The box is made current again so that the replay starts from the same current object
            // as the command did. It is also why the previous index is expected to be 0
            // afterwards.
            Scene.CurrentWorldObject = 0;
            EXPECT_TRUE(run(line)) << line;
            ASSERT_EQ(Scene.NbWorldObjects, 3) << s.name << ": " << line;
            EXPECT_EQ(Scene.CurrentWorldObject, 2);
            EXPECT_EQ(Scene.PreviousWorldObject, 0);
            EXPECT_EQ(TOGGLE_ADDED, 0);
            EXPECT_EQ(difference(Scene.WorldObjects[1], Scene.WorldObjects[2]), "") << s.name << ": " << line;
        }
}

// The cases run on one scene, so the expected counts add up: the box alone is 1, the first three
// lines leave it at 1, the tunnel makes 2 and the cube 3. Reordering them changes the numbers.
TEST_F(Placement, LinesThatMakeNoPrimitive)
{
    World(Box(vmake(0, 0, 0)));
    struct Case {
        const char* line;
        int world;
    };
    const Case cases[] = {
        {"ADD VEGETAL", 1},
        {"ADD NOTHING 1 2 3", 1},
        {"ADD OBJ2", 1},            // bank 1 is empty
        {"ADD TUNNEL 2 4 4 4", 2},  // no flag: the plain tunnel
        {"ADD CUBE", 3},            // the numbers PGActif gives
    };
    for (const Case& c : cases) {
        // Lines that add nothing are answered with true as well, so only the object count tells
        // the cases apart.
        EXPECT_TRUE(run(c.line)) << c.line;
        EXPECT_EQ(Scene.NbWorldObjects, c.world) << c.line;
    }
    // An older tunnel line of four numbers replays to the plain tunnel.
    CObject3D* plain = new CObject3D;
    // This reference tunnel never enters the scene, so the test has to free it itself.
    plain->Tunnel(2, 4, 4, 4);
    EXPECT_EQ(Scene.WorldObjects[1]->nFaces, plain->nFaces);
    FreeObject(plain);
    // A bank object is copied at the placement, kind 0.
    Bank_Object[1] = Box(vmake(7, 7, 7), 2, "banked");
    Scene.CurrentWorldObject = 0;
    // The keyword's number is one above the bank index: OBJ2 reads Bank_Object[1]. The copy must
    // stand at x 0, not at the 7 the bank box was made with.
    EXPECT_TRUE(run("ADD OBJ2"));
    ASSERT_EQ(Scene.NbWorldObjects, 4);
    EXPECT_STREQ(Scene.WorldObjects[3]->Name, "banked");
    EXPECT_EQ(Scene.WorldObjects[3]->Status, 0);
    EXPECT_FLOAT_EQ(Scene.WorldObjects[3]->Coo.x, 0);
}

TEST_F(Placement, SettingsModesAndMarkers)
{
    // SETSEL WORLD clears the selection and both indices even without world objects.
    TOGGLE_ADDED = TOGGLE_SELECTION = 1;
    // The scene is empty here, so entry 4 and index 3 refer to no object; the command must clear
    // them regardless.
    WorldObjectSelected[4] = 1;
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = 3;
    Scene.FaceSelectionMode = 1;
    EXPECT_TRUE(run("SETSEL WORLD"));
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(WorldObjectSelected[4], 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    struct Case {
        const char* line;
        int application, style, added, selection;
    };
    // Each row is the whole state expected after its line, carried over from the rows before. POS3
    // sets application to 2, which holds through the style and selection lines until POS1 returns
    // it to 0; SETSEL NOSELECTION drops selection but leaves added at 1.
    const Case cases[] = {
        {"POS2", 1, 0, 0, 0},          {"POS3", 2, 0, 0, 0},        {"STYLE2", 2, 1, 0, 0},
        {"STYLE1", 2, 0, 0, 0},        {"TOGGLE ADDED", 2, 0, 1, 0}, {"TOGGLE SELECTION", 2, 0, 1, 1},
        {"SETSEL NOSELECTION", 2, 0, 1, 0}, {"SETSEL ADDED", 2, 0, 1, 0}, {"POS1", 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(run(c.line)) << c.line;
        EXPECT_EQ(PGActif.application, c.application) << c.line;
        EXPECT_EQ(PGActif.style, c.style) << c.line;
        EXPECT_EQ(TOGGLE_ADDED, c.added) << c.line;
        EXPECT_EQ(TOGGLE_SELECTION, c.selection) << c.line;
    }
    // Lights as markers: none, so only the counts; a tag marker cube at its place.
    EXPECT_TRUE(run("REPLACE LIGHTS"));
    EXPECT_EQ(Scene.NbLights, 0);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    EXPECT_TRUE(run("CREATETAG 1 2.5 -3"));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    CObject3D* tag = Scene.AddedObjects[0];
    EXPECT_STREQ(tag->Name, "TAG");
    EXPECT_FLOAT_EQ(tag->Coo.y, 2.5f);
    EXPECT_EQ(tag->Faces[0].nT, 1023);
}

TEST_F(Placement, ReplacementAndCentring)
{
    CObject3D* a = Box(vmake(2, 3, 4), 1, "a");
    a->Vertices[0].Stok.x = 5;  // off centre
    World(a);
    Scene.CurrentWorldObject = 0;
    // An empty bank changes nothing; CENTER moves nothing.
    EXPECT_TRUE(run("REPLACE2"));
    // Pointers are compared, so this asks for the same object and not merely an equal one.
    EXPECT_EQ(Scene.WorldObjects[0], a);
    a->Modified = 1;
    EXPECT_TRUE(run("CENTER"));
    EXPECT_FLOAT_EQ(a->Coo.x, 2);
    EXPECT_FLOAT_EQ(a->Vertices[0].Stok.x, 5);
    // BOUNDING CENTER keeps every vertex where it stands in the world.
    a->Rot = vmake(0, 90, 0);
    // Calc is brought up to date after the turn, and again after the command; otherwise the
    // comparison would read stale positions.
    a->Calculate();
    const CVector before = a->Vertices[0].Calc;
    EXPECT_TRUE(run("BOUNDING CENTER"));
    a->Calculate();
    EXPECT_LT(vdist2(a->Vertices[0].Calc, before), 1e-8f);
    // The 90 degree turn has gone into the vertices themselves, which is how they stay in place
    // with a rotation of 0.
    EXPECT_FLOAT_EQ(a->Rot.y, 0);
    // A bank object replaces the current one, turned inside out for a world object of kind 1.
    Bank_Object[1] = Box(vmake(0, 0, 0), 0, "banked");
    EXPECT_TRUE(run("REPLACE2"));
    CObject3D* r = Scene.WorldObjects[0];
    EXPECT_STREQ(r->Name, "banked");
    EXPECT_EQ(r->Status, 1);
    // The bank box was made at height 0, so 3 comes from the replaced object. The stretch along x
    // and the turn about y leave that height unchanged by the centring.
    EXPECT_FLOAT_EQ(r->Coo.y, 3);
}

TEST_F(Placement, PlantsBecomeAddedObjects)
{
    SavedPlantHooks saved;
    VegetalHooks();
    // Two plants of one level each (a cube textured 5 and a cube textured 6).
    auto plant = [](CVector at, int texture) {
        // The new plant takes the slot at the current count, and the count is raised last.
        const int n = Scene.NbVegetals;
        CVegetal* v = new CVegetal;
        v->Init();
        v->position = at;
        v->Levels[0] = Box(vmake(0, 0, 0));
        // The level's own position differs from the plant's, so an added object at x 1 or -3 can
        // only have been placed by the plant's position.
        v->Levels[0]->Coo = vmake(9, 9, 9);
        v->Textures[0] = texture;
        Scene.Vegetals[n][0] = v;
        Scene.Vegetals[n][1] = nullptr;
        Scene.VegetalRecords[n] = (unsigned char*)std::calloc(1, VEGETAL_RECORD_BYTES);
        Scene.NbVegetals = n + 1;
    };
    for (bool asAdded : {false, true}) {
        reset();
        plant(vmake(1, 0, 2), 5);
        plant(vmake(-3, 0, 4), 6);
        // Read before the command runs, because no plants are left afterwards.
        const int faces = Scene.Vegetals[0][0]->Levels[0]->nFaces;
        EXPECT_TRUE(run(asAdded ? "REPLACE VEGETALS AS ADDED" : "REPLACE VEGETALS"));
        EXPECT_EQ(Scene.NbVegetals, 0) << asAdded;
        ASSERT_EQ(Scene.NbAddedObjects, 2) << asAdded;
        for (int k = 0; k < 2; k++) {
            CObject3D* o = Scene.AddedObjects[k];
            EXPECT_STREQ(o->Name, "VEGETAL");
            EXPECT_FLOAT_EQ(o->Coo.x, k == 0 ? 1.0f : -3.0f);
            EXPECT_FLOAT_EQ(o->Coo.z, k == 0 ? 2.0f : 4.0f);
            if (asAdded) {
                EXPECT_EQ(o->nFaces, faces);
                // The textures come from the plants, in their order: 5 for the first, 6 for the
                // second.
                EXPECT_EQ(o->Faces[0].nT, 5 + k);
            } else {
                // Without AS ADDED the object carries the same texture number as the CREATETAG
                // cube, not the plant's 5 or 6.
                EXPECT_EQ(o->Faces[0].nT, 1023);
            }
        }
    }
}

}  // namespace
