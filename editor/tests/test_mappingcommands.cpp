// The mapping commands and the mapping keywords: scopes, refusals, recorded lines and the
// mappings they leave, on cubes, spheres and a mapped grid run as the frame runs them.
#include "editor/tests/meshcommandtests.h"

#include "core/random.h"

#include "editor/scriptcommand.h"
#include "modelling/seams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct MappingCommands : MeshCommandTest {
    // The textures these commands make or rebuild stay in their slots: no render device, so the GL
    // state of the process's other tests is left alone.
    struct NoDevice {
        C3DAPIBASE* device = Scene.RenderDevice;
        NoDevice() { Scene.RenderDevice = nullptr; }
        ~NoDevice() { Scene.RenderDevice = device; }
    } noDevice;
    static std::vector<float> mapping(const CObject3D* o)
    {
        std::vector<float> m;
        for (int v = 0; v < o->nVertices; v++) m.push_back(o->Vertices[v].Map.x), m.push_back(o->Vertices[v].Map.y);
        return m;
    }
    static void tagFaces(CObject3D* o, int first, int last)
    {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f >= first && f <= last ? 1 : 0;
    }
    static bool line(const std::string& l) { return RunLine(l); }
};

// The MAPPER rows refuse an empty list without recording, and otherwise record their line once,
// also when the current index names no object; the projections record theirs whatever they did.
TEST_F(MappingCommands, LinesAndRefusals)
{
    struct Case {
        int id;
        const char* line;
        bool empty;  // the list empty (else one cube, no current object)
        int logged;
        bool refused;
    };
    const Case cases[] = {
        {15551, "MAPPER SCALE4", true, 0, true},           {15510, "MAPPER ROTATELEFT90", true, 0, true},
        {15551, "MAPPER SCALE4", false, 1, false},         {15510, "MAPPER ROTATELEFT90", false, 1, false},
        {15644, "MAPPER PLANAR RADIAL", true, 1, false},   {15644, "MAPPER PLANAR RADIAL", false, 1, false},
        {16442, "MAPPING BOUND", true, 1, false},          {40216, "MAPPER SPHERICAL", false, 1, false},
        {57214, "MAPPING BOUND ORTHO", true, 1, false},
    };
    // In multi-selection with nothing selected, the projection's line is recorded all the same.
    World(Box(vmake(0, 0, 0)));
    TOGGLE_SELECTION = 1;
    run(40216);
    EXPECT_EQ(logged("MAPPER SPHERICAL"), 1);
    TOGGLE_SELECTION = 0;
    for (const Case& c : cases) {
        SetUp();
        if (!c.empty) World(Box(vmake(0, 0, 0)));
        run(c.id);
        EXPECT_EQ(logged(c.line), c.logged) << c.id << (c.empty ? " empty" : " no current");
        EXPECT_EQ(str_Attention == NOTHING, c.refused) << c.id;
    }
}

// In multi-selection the rows map every selected object and never the current one alone.
TEST_F(MappingCommands, SelectionScope)
{
    for (int id : {15551, 15567, 15692, 40217, 15501}) {
        SetUp();
        const int a = World(Box(vmake(0, 0, 0))), b = World(Box(vmake(5, 0, 0))), c = World(Box(vmake(-5, 0, 0)));
        const std::vector<float> before = mapping(world(c));
        Scene.CurrentWorldObject = c;
        TOGGLE_SELECTION = 1;
        WorldObjectSelected[a] = WorldObjectSelected[b] = 1;
        const std::vector<float> beforeA = mapping(world(a)), beforeB = mapping(world(b));
        run(id);
        EXPECT_NE(mapping(world(a)), beforeA) << id;
        EXPECT_NE(mapping(world(b)), beforeB) << id;
        EXPECT_EQ(mapping(world(c)), before) << id << ": the current object is not selected";
        // One line for the two objects ("MAPPER SCALE4" and the others).
        EXPECT_EQ(ScriptEdit_Log.count, 1) << id;
    }
}

// 15684: v halved on the mapped vertices, then half a tile up on those; the keyword the same.
TEST_F(MappingCommands, HalfUp)
{
    for (bool keyword : {false, true}) {
        SetUp();
        CObject3D* g = MappedGrid(4, 4, 0);
        const int i = World(g);
        Scene.CurrentWorldObject = i;
        tagFaces(g, 0, 7);  // the first row of squares: vertices 0-9
        const int inside = 6, outside = 20;
        g->Vertices[inside].Map.y = 0.8f;
        g->Vertices[outside].Map.y = 0.8f;
        if (keyword) {
            EXPECT_TRUE(line("MAPPER SCALEYDIV2ANDHALF"));
        } else {
            run(15684);
            EXPECT_EQ(logged("MAPPER SCALEYDIV2ANDHALF"), 1);
        }
        g = world(i);
        EXPECT_NEAR(g->Vertices[inside].Map.y, 0.9f, 1e-6f) << keyword;
        EXPECT_FLOAT_EQ(g->Vertices[outside].Map.y, 0.8f) << keyword;
    }
}

// Holding Shift on a projection of the current object gives its selected faces vertices of their
// own first; 40220 only in face-selection mode (outside it, the cylinder is centred instead).
TEST_F(MappingCommands, ShiftDissociates)
{
    struct Case {
        int id;
        bool faceMode, grows;
    };
    for (const Case& c : {Case{40217, false, true}, Case{40220, true, true}, Case{40220, false, false},
                          Case{40216, false, false}, Case{15551, false, true}}) {
        SetUp();
        CObject3D* g = MappedGrid(4, 4, 0);
        Scene.CurrentWorldObject = World(g);
        tagFaces(g, 0, 7);
        Scene.FaceSelectionMode = c.faceMode;
        const int before = g->nVertices;
        run(c.id, {329});
        EXPECT_EQ(world(0)->nVertices > before, c.grows) << c.id << " face mode " << c.faceMode;
    }
}

// 40221 in multi-selection maps two cubes apart in one box: between them their u values cover
// the box once, each its own part.
TEST_F(MappingCommands, CommonBox)
{
    for (bool keyword : {false, true}) {
        SetUp();
        const int a = World(Box(vmake(0, 0, 0))), b = World(Box(vmake(6, 0, 0)));
        TOGGLE_SELECTION = 1;
        WorldObjectSelected[a] = WorldObjectSelected[b] = 1;
        Scene.CurrentWorldObject = a;
        if (keyword) EXPECT_TRUE(line("MAPPER BOUND"));
        else run(40221);
        float loA = 9, hiA = -9, loB = 9, hiB = -9;
        for (int v = 0; v < world(a)->nVertices; v++) loA = std::fmin(loA, world(a)->Vertices[v].Map.x), hiA = std::fmax(hiA, world(a)->Vertices[v].Map.x);
        for (int v = 0; v < world(b)->nVertices; v++) loB = std::fmin(loB, world(b)->Vertices[v].Map.x), hiB = std::fmax(hiB, world(b)->Vertices[v].Map.x);
        EXPECT_NEAR(loA, 0.0f, 1e-4f) << keyword;
        EXPECT_NEAR(hiB, 1.0f, 1e-4f) << keyword;
        EXPECT_LT(hiA, loB) << keyword << ": the cubes share the box, apart";
        if (!keyword) {
            EXPECT_EQ(logged("MAPPER BOUND"), 1);
            EXPECT_EQ(logged("MAPPING BOUND"), 0);
        }
    }
}

// 16467 re-maps every face without face selection, only the selected faces with it.
TEST_F(MappingCommands, DispatchScope)
{
    // The fixed random table from its start, as a new program reads it (a tagging keyword of an
    // earlier test left another position, and the dispatch then moved no selected corner).
    pos_RAND = 0;
    for (bool faceMode : {false, true}) {
        SetUp();
        // Eight cubes in one object: eight groups of faces, mapped apart.
        CObject3D* g = Box(vmake(0, 0, 0));
        for (int k = 1; k < 8; k++) {
            Owned cube(Box(vmake(0, 0, 0)));
            g->Add(cube.o);
        }
        g->PlanarMappingBound();
        Scene.CurrentWorldObject = World(g);
        tagFaces(g, 0, 23);
        const int perCube = g->nVertices / 8;
        Scene.FaceSelectionMode = faceMode;
        run(16467);
        const CObject3D* r = world(0);
        ASSERT_TRUE(SoundObject(r));
        EXPECT_EQ(r->nFaces, 96);
        int moved = 0;
        for (int v = 0; v < r->nVertices; v++) moved += r->Vertices[v].Map.x > 1.0f || r->Vertices[v].Map.y > 1.0f;
        EXPECT_GT(moved, 0) << faceMode;
        // With face selection only the two selected cubes' corners may move.
        if (faceMode) {
            EXPECT_LE(moved, 2 * perCube);
        }
    }
}

// 16095 without a texture chosen leaves every added object as it was.
TEST_F(MappingCommands, DispatchTextureNeedsTexture)
{
    CObject3D* g = MappedGrid(4, 4, 2);
    Added(g);
    SELECTED_TEXTURE = -1;
    run(16095);
    EXPECT_EQ(Scene.AddedObjects[0], g);
}

// The keywords of the mapping commands' lines: the rotations' signs, the bound's default type,
// the texture numbers' targets, the reflection slots, the repeatable randomising and the automatic
// mapper's refusal in the added list.
TEST_F(MappingCommands, Keywords)
{
    auto grid = [] {
        CObject3D* g = MappedGrid(2, 2, 0);
        Scene.CurrentWorldObject = World(g);
        return g;
    };
    // The 45-degree turns are the commands' "Rotate Half Local Mapping Left" and "Right", and
    // turn opposite ways.
    std::vector<float> turned[2];
    for (int k : {0, 1}) {
        SetUp();
        grid();
        EXPECT_TRUE(line(k ? "MAPPER ROTATELOCALRIGHT45" : "MAPPER ROTATELOCALLEFT45"));
        turned[k] = mapping(world(0));
        SetUp();
        grid();
        run(k ? 15568 : 15567);
        EXPECT_EQ(mapping(world(0)), turned[k]) << k;
    }
    EXPECT_NE(turned[0], turned[1]);

    // "MAPPING BOUND" without a number maps as "Bound /XZ Mapping" (type 0).
    SetUp();
    grid();
    EXPECT_TRUE(line("MAPPING BOUND"));
    const std::vector<float> bound = mapping(world(0));
    SetUp();
    grid();
    run(15500);
    EXPECT_EQ(mapping(world(0)), bound);

    // "MAPPER CLOSE RADIAL" is its own mapping, not "MAPPER CLOSE".
    SetUp();
    grid();
    EXPECT_TRUE(line("MAPPER CLOSE RADIAL"));
    const std::vector<float> radial = mapping(world(0));
    SetUp();
    grid();
    EXPECT_TRUE(line("MAPPER CLOSE"));
    EXPECT_NE(mapping(world(0)), radial);

    // "TEXTURE 3" in multi-selection with nothing selected changes nothing; with the current
    // object alone it numbers its faces.
    SetUp();
    grid();
    TOGGLE_SELECTION = 1;
    EXPECT_TRUE(line("TEXTURE 3"));
    EXPECT_EQ(world(0)->Faces[0].nT, 0);
    TOGGLE_SELECTION = 0;
    EXPECT_TRUE(line("TEXTURE 3"));
    EXPECT_TRUE(line("TEXTUREENV 5"));
    for (int f = 0; f < world(0)->nFaces; f++) {
        EXPECT_EQ(world(0)->Faces[f].nT, 3);
        EXPECT_EQ(world(0)->Faces[f].nT2, 5);
    }

    // "REFLECT 2 4": slot 2 takes 4 and 0.01; a slot outside the six, or the added list, nothing.
    SetUp();
    grid();
    EXPECT_TRUE(line("REFLECT 2 4"));
    EXPECT_EQ(world(0)->Rare->PlaneBlurCount[2], 4);
    EXPECT_FLOAT_EQ(world(0)->Rare->PlaneBlurStep[2], 0.01f);
    EXPECT_EQ(world(0)->Rare->PlaneBlurCount[1], 0);
    EXPECT_TRUE(line("REFLECT 7 9"));
    EXPECT_TRUE(line("REFLECT -1 9"));
    for (int s = 0; s < 6; s++) EXPECT_NE(world(0)->Rare->PlaneBlurCount[s], 9);
    EXPECT_TRUE(line("REFLECTALL 3 0.5"));
    for (int s = 0; s < 6; s++) {
        EXPECT_EQ(world(0)->Rare->PlaneBlurCount[s], 3);
        EXPECT_FLOAT_EQ(world(0)->Rare->PlaneBlurStep[s], 0.5f);
    }
    Scene.CurrentWorldObject = Added(Box(vmake(0, 0, 0)));
    TOGGLE_ADDED = 1;
    EXPECT_TRUE(line("REFLECT 1 8"));
    EXPECT_EQ(Scene.AddedObjects[0]->Rare->PlaneBlurCount[1], 0);
    TOGGLE_ADDED = 0;

    // "RANDOMIZE" on two copies of one sphere moves both alike.
    SetUp();
    World(Ball(1, 12));
    World(Ball(1, 12));
    for (int i : {0, 1}) {
        Scene.CurrentWorldObject = i;
        EXPECT_TRUE(line("RANDOMIZE"));
    }
    ASSERT_EQ(world(0)->nVertices, world(1)->nVertices);
    bool moved = false;
    for (int v = 0; v < world(0)->nVertices; v++) {
        EXPECT_EQ(world(0)->Vertices[v].Stok.x, world(1)->Vertices[v].Stok.x);
        moved = moved || std::fabs(world(0)->Vertices[v].Stok.Norme() - 1.0f) > 1e-4f;
    }
    EXPECT_TRUE(moved);

    // "TEXTURE UNGROUP" wraps the mapping into the unit square at 32 texels a repeat of the first
    // face's texture (as RewarpGroupTexture(o, 32)); "TEXTURE GROUP" packs the groups' tiles into a
    // new texture.
    SetUp();
    {
        std::vector<bool> wasUsed(SCENE_TEXTURES);
        for (int t = 0; t < SCENE_TEXTURES; t++) wasUsed[(size_t)t] = Scene.Textures[t].used == 1;
        unsigned char px[64 * 64 * 4] = {};
        Scene.InitTexture(1, px, 64, 64);
        CObject3D* m = MappedGrid(2, 2, 1);
        for (int v = 0; v < m->nVertices; v++) m->Vertices[v].Map.x *= 3.0f;
        Scene.CurrentWorldObject = World(m);
        Owned expected(m->Duplicate2());
        RewarpGroupTexture(expected.o, 32);
        EXPECT_TRUE(line("TEXTURE UNGROUP"));
        for (int v = 0; v < m->nVertices; v++) EXPECT_FLOAT_EQ(world(0)->Vertices[v].Map.x, expected->Vertices[v].Map.x) << v;
        int used = 0;
        for (int t = 0; t < SCENE_TEXTURES; t++) used += Scene.Textures[t].used == 1;
        EXPECT_TRUE(line("TEXTURE GROUP"));
        int after = 0;
        for (int t = 0; t < SCENE_TEXTURES; t++) after += Scene.Textures[t].used == 1;
        EXPECT_EQ(after, used + 1);
        // The slots these lines filled emptied for the other tests.
        for (int t = 0; t < SCENE_TEXTURES; t++)
            if (Scene.Textures[t].used == 1 && !wasUsed[(size_t)t]) {
                Scene.WaitThreads();
                Scene.FreeBackupTexture(t);
                Scene.EraseTexture(t);
                std::free(Scene.Textures[t].pixels);
                Scene.Textures[t].pixels = nullptr;
            }
    }

    // "MAPPER THIS" with multi-selection on in the added list changes nothing.
    SetUp();
    Added(Box(vmake(0, 0, 0)));
    TOGGLE_ADDED = TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = 1;
    const std::vector<float> was = mapping(added(0));
    EXPECT_TRUE(line("MAPPER THIS"));
    EXPECT_EQ(mapping(added(0)), was);
}

// A mapping command and its undo give back the scene's mapping (the record covers the commands
// the snapshot table named only for their geometry).
TEST_F(MappingCommands, UndoGivesBackTheMapping)
{
    for (int id : {15551, 15684, 15692, 40217, 16442, 16467, 16044, 15620}) {
        SetUp();
        World(Ball(1, 10));
        Scene.CurrentWorldObject = 0;
        const std::vector<float> before = mapping(world(0));
        const int vertices = world(0)->nVertices;
        run(id);
        run(40086);
        ASSERT_EQ(world(0)->nVertices, vertices) << id;
        EXPECT_EQ(mapping(world(0)), before) << id;
    }
}

}  // namespace

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

// 16429 selects the vertices at the top of the mapping (v above 0.95, with Shift above 0.75),
// 16430 those at its bottom; the vertex selection mode goes on.
TEST_F(MeshCommandTest, MappingEndsSelectVertices)
{
    const struct {
        int id;
        bool shift;
        int selected;  // of the 11 x 11 vertices of a 10 x 10 grid mapped v = row / 10
    } cases[] = {{16429, false, 11}, {16429, true, 33}, {16430, false, 11}, {16430, true, 33}};
    for (const auto& c : cases) {
        SetUp();
        CObject3D* g = MappedGrid(10, 10, 0);
        Scene.CurrentWorldObject = World(g);
        if (c.shift) run(c.id, {329});
        else run(c.id);
        int n = 0;
        for (int i = 0; i < g->nVertices; i++) {
            const bool chosen = g->Vertices[i].tag2 != 0;
            n += chosen;
            const float v = g->Vertices[i].Map.y;
            if (chosen) {
                EXPECT_TRUE(c.id == 16429 ? v > 0.75f : v < 0.25f) << c.id << " " << v;
            }
        }
        EXPECT_EQ(n, c.selected) << c.id << (c.shift ? " shift" : "");
        EXPECT_EQ(Scene.VertexSelection, 1);
        EXPECT_STREQ(tooltipmsgstr, "MAP COORD VERTICES");
    }
}

}  // namespace
