// The face tagging commands and keywords: their rules, refusals, recorded lines and replays, the
// reflectors and the added-object attributes, on cubes, spheres, mapped grids and the closed
// meshes of the libcgal-demo archive.
#include "editor/tests/meshcommandtests.h"

#include "core/random.h"
#include "editor/mappingshared.h"
#include "editor/tagkeywords.h"
#include "modelling/seams.h"
#include "mesh/tests/cgalmeshes.h"
#include "scene/texturefill.h"
#include "scene/textureslots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct TagCommands : MeshCommandTest {
    // The textures these commands make or rebuild stay in their slots: no render device, so the GL
    // state of the process's other tests is left alone.
    struct NoDevice {
        C3DAPIBASE* device = Scene.RenderDevice;
        NoDevice() { Scene.RenderDevice = nullptr; }
        ~NoDevice() { Scene.RenderDevice = device; }
    } noDevice;
    static std::vector<int> tags(const CObject3D* o)
    {
        std::vector<int> t;
        for (int f = 0; f < o->nFaces; f++) t.push_back(o->Faces[f].tag2);
        return t;
    }
    static int tagged(const CObject3D* o)
    {
        int n = 0;
        for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag2 != 0;
        return n;
    }
    static bool line(const std::string& l) { return RunLine(l); }
    // The slots a test fills (itself or through a command) are emptied whole: later tests of the
    // process take slots over without freeing what they held.
    // (A test that starts again midway through SetUp keeps the first record.)
    std::vector<bool> filled;
    static bool holds(int s) { return Scene.Textures[s].used || Scene.Textures[s].pixels || Scene.Textures[s].png; }
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        if (filled.empty())
            for (int s = 0; s < SCENE_TEXTURES; s++) filled.push_back(holds(s));
    }
    void TearDown() override
    {
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (!filled[s] && holds(s)) {
                Scene.FreeTexture(s);
                std::free(Scene.Textures[s].pixels);  // kept by the release when the scene retains them
                Scene.Textures[s].pixels = nullptr;
            }
        MeshCommandTest::TearDown();
    }
    // A grid of n faces (n even: n / 2 squares in a row), current in the world list.
    static CObject3D* faces(int n)
    {
        CObject3D* g = MappedGrid(n / 2, 1, 0);
        Scene.CurrentWorldObject = World(g);
        return g;
    }
};

// "Set Tag Y Negative": the faces wholly at or below y = 0; with Shift the highest corner of the
// tagged faces is the level (none tagged: -100,000, nothing more tagged); tags are never
// cleared, so a repeat changes nothing.
TEST_F(TagCommands, BelowY)
{
    CObject3D* o = Ball(1, 8);
    Scene.CurrentWorldObject = World(o);
    run(15654);
    EXPECT_EQ(logged("COOYNEG"), 1);
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    int expected = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& c = o->Faces[f];
        const bool below = c.p0->Stok.y <= 0 && c.p1->Stok.y <= 0 && c.p2->Stok.y <= 0;
        EXPECT_EQ(c.tag2 != 0, below) << f;
        expected += below;
    }
    EXPECT_GT(expected, 0);
    const std::vector<int> first = tags(o);
    run(15654);
    EXPECT_EQ(tags(o), first);
    // Shift with nothing tagged: no new tag.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    run(15654, {329});
    EXPECT_EQ(tagged(o), 0);
    // Shift with the face of the highest corner tagged: every face.
    int top = 0;
    float y = -1e9f;
    for (int f = 0; f < o->nFaces; f++)
        for (const CVertex* v : {o->Faces[f].p0, o->Faces[f].p1, o->Faces[f].p2})
            if (v->Stok.y > y) y = v->Stok.y, top = f;
    o->Faces[top].tag2 = 1;
    run(15654, {329});
    EXPECT_EQ(tagged(o), o->nFaces);
    // In multi-selection the rule is refused.
    TOGGLE_SELECTION = 1;
    run(15654);
    EXPECT_STREQ(str_Attention, "Cannot select multiple objects.");
}

// "Set Tag NX Positive": +x faces, -x ones in a world object of a non-zero kind; Shift asks more
// than 0.5. The line the command records tags the same faces when replayed.
TEST_F(TagCommands, NormalX)
{
    struct Case {
        int kind;
        bool shiftHeld;
    };
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{0, true}}) {
        SetUp();
        CObject3D* o = Ball(1, 10);
        o->Status = c.kind;
        Scene.CurrentWorldObject = World(o);
        run(15676, c.shiftHeld ? std::initializer_list<int>{329} : std::initializer_list<int>{});
        const float s = c.kind ? -1.0f : 1.0f, t = c.shiftHeld ? 0.5f : 0.0f;
        for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag2 != 0, s * o->Faces[f].Norm.x > t) << f;
        EXPECT_EQ(logged("NORMXPOS"), 1);
        if (!c.shiftHeld) {
            const std::vector<int> byCommand = tags(o);
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
            EXPECT_TRUE(line("NORMXPOS"));
            EXPECT_EQ(tags(o), byCommand) << c.kind;
        }
    }
}

// "Invert Tags": 0, 1 and 2 become 1, 0 and 1.
TEST_F(TagCommands, InvertTags)
{
    CObject3D* o = faces(4);
    o->Faces[0].tag2 = 0, o->Faces[1].tag2 = 1, o->Faces[2].tag2 = 2, o->Faces[3].tag2 = 1;
    run(57212);
    EXPECT_EQ(tags(o), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    TOGGLE_SELECTION = 1;
    run(57212);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(tags(o), (std::vector<int>{1, 0, 1, 0}));
}

// "Set Tag 1/10": floor(n / 10) faces (2 of 26, none of 8: every tag cleared), the seed in the
// line; its replay tags the same faces; 20,000 faces repeat the pattern of the first 10,000 and
// record no line.
TEST_F(TagCommands, RandomTenth)
{
    struct Case {
        int faces, tagged;
    };
    for (const Case& c : {Case{26, 2}, Case{10, 1}, Case{8, 0}}) {
        SetUp();
        CObject3D* o = faces(c.faces);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
        run(57221);
        EXPECT_EQ(tagged(o), c.tagged) << c.faces;
        ASSERT_EQ(ScriptEdit_Log.count, 1);
        const std::string recorded = ScriptEdit_Log.lines[0];
        ASSERT_EQ(recorded.rfind("SETTAG110 ", 0), 0u) << recorded;
        const std::vector<int> byCommand = tags(o);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
        pos_RAND = 12345;
        EXPECT_TRUE(line(recorded));
        EXPECT_EQ(tags(o), byCommand) << recorded;
    }
    SetUp();
    CObject3D* g = MappedGrid(20000 / 2, 1, 0);
    Scene.CurrentWorldObject = World(g);
    run(57221);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    int same = 0, count = 0;
    for (int f = 0; f < 10000; f++) {
        same += g->Faces[f].tag2 == g->Faces[f + 10000].tag2;
        count += g->Faces[f].tag2 != 0;
    }
    EXPECT_EQ(same, 10000);
    EXPECT_EQ(count, 1000);
}

// SETTAG15 and SETTAG110 from their seeds: the same faces twice; floor(n / 5) of 12 is 2, of 4
// none; a tenth of 8 none (the tags cleared); a seed past the table names the position it is
// congruent to; an empty scene is refused.
TEST_F(TagCommands, RandomKeywords)
{
    CObject3D* o = faces(12);
    EXPECT_TRUE(line("SETTAG15 7"));
    const std::vector<int> first = tags(o);
    EXPECT_EQ(tagged(o), 2);
    EXPECT_TRUE(line("SETTAG15 7"));
    EXPECT_EQ(tags(o), first);
    EXPECT_TRUE(line("SETTAG15 65543"));
    EXPECT_EQ(tags(o), first);
    SetUp();
    o = faces(4);
    EXPECT_TRUE(line("SETTAG15 7"));
    EXPECT_EQ(tagged(o), 0);
    SetUp();
    o = faces(8);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
    EXPECT_TRUE(line("SETTAG110 3"));
    EXPECT_EQ(tagged(o), 0);
    SetUp();
    EXPECT_TRUE(line("SETTAG110 3"));
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

// "Set Tag Alpha" and SETTAGALPHA: an opaque texture untags every face; a half-transparent one
// tags every face without keys, none with Shift (more than 97 percent asked).
TEST_F(TagCommands, Alpha)
{
    unsigned char px[16 * 16 * 4];
    for (int p = 0; p < 256; p++) {
        px[4 * p] = px[4 * p + 1] = px[4 * p + 2] = 200;
        px[4 * p + 3] = 255;
    }
    Scene.InitTexture(5, px, 16, 16);
    CObject3D* o = MappedGrid(4, 4, 5);
    Scene.CurrentWorldObject = World(o);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
    run(57211);
    EXPECT_EQ(tagged(o), 0);
    EXPECT_EQ(logged("SETTAGALPHA"), 1);
    for (int p = 0; p < 256; p++) px[4 * p + 3] = (p / 16) % 2 ? 0 : 255;
    Scene.InitTexture(5, px, 16, 16);
    run(57211);
    EXPECT_EQ(tagged(o), o->nFaces);
    run(57211, {329});
    EXPECT_EQ(tagged(o), 0);
    EXPECT_TRUE(line("SETTAGALPHA"));
    EXPECT_EQ(tagged(o), o->nFaces);
}

// The refusals: "Set Tag Volum Exterior" on one object, the colour selections outside face
// selection or in multi-selection.
TEST_F(TagCommands, Refusals)
{
    CObject3D* o = faces(8);
    Scene.PreviousWorldObject = Scene.CurrentWorldObject;
    run(16233);
    EXPECT_STREQ(str_Attention, "This apply to two objects.");
    EXPECT_EQ(tagged(o), 0);
    for (int id : {16026, 16028, 16029, 16031}) {
        for (bool faceMode : {false, true}) {
            Scene.FaceSelectionMode = faceMode;
            TOGGLE_SELECTION = faceMode;
            run(id);
            EXPECT_EQ(std::string(str_Attention), NOTHING) << id;
            EXPECT_EQ(tagged(o), 0) << id;
        }
    }
}

// The volume tags of faces and vertices ("Set Tag Volum Exterior", "Interior") compute the world
// positions of both objects and clear the volume's working face tags, those of vertices use the
// vertices' group fields; undone, both objects have the tags, groups and world positions they
// had, even ones the placement no longer gives.
TEST_F(TagCommands, VolumeTagsUndoneGiveBothObjectsBack)
{
    struct State {
        std::vector<float> values;
        explicit State(const CObject3D* o)
        {
            for (int v = 0; v < o->nVertices; v++) {
                const CVertex& x = o->Vertices[v];
                values.insert(values.end(), {x.Calc.x, x.Calc.y, x.Calc.z, x.NormCalc.x, x.NormCalc.y, x.NormCalc.z,
                                             (float)x.tag, (float)x.tag2, (float)x.group});
            }
            for (int f = 0; f < o->nFaces; f++) {
                const CFace& F = o->Faces[f];
                values.insert(values.end(), {F.NormCalc.x, F.NormCalc.y, F.NormCalc.z, (float)F.tag, (float)F.tag2});
            }
        }
        bool operator==(const State& s) const { return values == s.values; }
    };
    for (int id : {16233, 16232, 16231, 16230}) {
        Clear();
        FreeUndo();
        InitUndo();
        CObject3D* g = faces(8);
        g->Coo = vmake(-0.75f, -0.5f, 0);
        CObject3D* volume = Box(vmake(0, 0, 0), 0, "volume");
        volume->CalculateNormals(-1);
        Scene.PreviousWorldObject = World(volume);
        // World positions left stale by an earlier move, working tags left by an earlier command.
        for (CObject3D* o : {g, volume}) {
            o->Calculate();
            o->Coo = vadd(o->Coo, vmake(0.25f, 0, 0));
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 3;
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].group = 5;
        }
        const State grid(g), box(volume);
        run(id);
        ASSERT_FALSE(State(volume) == box) << id;
        int vertices = 0;
        for (int v = 0; v < g->nVertices; v++) vertices += g->Vertices[v].tag2 != 0;
        EXPECT_GT(id >= 16232 ? tagged(g) : vertices, 0) << id;
        execute_undo();
        EXPECT_TRUE(State(g) == grid) << id;
        EXPECT_TRUE(State(volume) == box) << id;
    }
}

// "Reset Normals" leaves the changed mark as it was; "Invert X Normals" sets it.
TEST_F(TagCommands, CloudNormals)
{
    CObject3D* o = Ball(1, 6);
    Scene.CurrentWorldObject = World(o);
    o->Modified = 0;
    run(16548);
    EXPECT_EQ(o->Modified, 0);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Norm.Norme(), 0.0f);
    o->Vertices[0].Norm.Init(0.5f, 1, 0);
    run(16580);
    EXPECT_EQ(o->Modified, 1);
    EXPECT_FLOAT_EQ(o->Vertices[0].Norm.x, -0.5f);
}

// The mapping and position rows of the keywords: one corner past half the range tags a face,
// the position rows tag as the commands do, DISPATCHMAP of an absent texture keeps the object,
// MAPCOORD SPHERE of another axis word does nothing.
TEST_F(TagCommands, MappingKeywords)
{
    CObject3D* o = faces(2);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.x = 0.5f + 0.1f * (float)(v % 3);
    EXPECT_TRUE(line("MAPXINF05"));
    EXPECT_EQ(tagged(o), 0);
    o->Faces[1].p2->Map.x = 0.49f;
    EXPECT_TRUE(line("MAPXINF05"));
    EXPECT_EQ(o->Faces[1].tag2, 1);
    EXPECT_TRUE(line("CLEAR TAG FACES"));
    EXPECT_EQ(tagged(o), 0);

    // The position keywords as the commands that record them.
    for (int id : {15650, 15651, 15652, 15653, 15655}) {
        SetUp();
        CObject3D* b = Ball(1, 8);
        Scene.CurrentWorldObject = World(b);
        run(id);
        ASSERT_EQ(ScriptEdit_Log.count, 1);
        const std::string l = ScriptEdit_Log.lines[0];
        const std::vector<int> byCommand = tags(b);
        for (int f = 0; f < b->nFaces; f++) b->Faces[f].tag2 = 0;
        EXPECT_TRUE(line(l));
        EXPECT_EQ(tags(b), byCommand) << l;
    }

    SetUp();
    o = faces(8);
    EXPECT_TRUE(line("DISPATCHMAP 3"));
    EXPECT_EQ(world(0), o);
    EXPECT_TRUE(line("MAPCOORD SPHERE W"));
    EXPECT_EQ(world(0), o);
    // IMPOSTOR TEXTURE in multi-selection does nothing.
    TOGGLE_SELECTION = 1;
    EXPECT_TRUE(line("IMPOSTOR TEXTURE 2"));
    EXPECT_EQ(Scene.NbAddedObjects, 0);
}

// "MAPPING UNWARP" without a number unwarps at 0.5.
TEST_F(TagCommands, UnwarpDefault)
{
    CObject3D* a = Ball(1, 8);
    Owned b(Ball(1, 8));
    Scene.CurrentWorldObject = World(a);
    EXPECT_TRUE(line("MAPPING UNWARP"));
    MappingCoordsSeams(b.o, 0.5f, true);
    ASSERT_EQ(a->nVertices, b->nVertices);
    for (int v = 0; v < a->nVertices; v++) EXPECT_EQ(a->Vertices[v].Map.x, b->Vertices[v].Map.x);
}

// SETTAGNORMALRADIUS on a fine sphere: every face of an added object or of a world object of
// kind 0, none of a world object of kind 2.
TEST_F(TagCommands, NormalRadius)
{
    struct Case {
        bool added;
        int kind;
        bool all;
    };
    for (const Case& c : {Case{true, 0, true}, Case{false, 0, true}, Case{false, 2, false}}) {
        SetUp();
        CObject3D* o = Ball(1, 24);
        o->Status = c.kind;
        TOGGLE_ADDED = c.added;
        Scene.CurrentWorldObject = c.added ? Added(o) : World(o);
        EXPECT_TRUE(line("SETTAGNORMALRADIUS"));
        EXPECT_EQ(tagged(o), c.all ? o->nFaces : 0) << c.added << c.kind;
    }
}

// FACES TEXTURE GROUND: the second texture number in multi-selection, the texture number of the
// current object alone; the added-object attributes on their flag words and markers.
TEST_F(TagCommands, GroundAndAttributes)
{
    World(Ball(1, 8));
    World(Ball(1, 8));
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    Scene.CurrentWorldObject = 0;
    EXPECT_TRUE(line("FACES TEXTURE GROUND 6"));
    int ground = 0;
    for (int f = 0; f < world(1)->nFaces; f++) {
        const bool down = world(1)->Faces[f].Norm.y < -0.5f;
        ground += down;
        EXPECT_EQ(world(1)->Faces[f].nT2, down ? 6 : 0);
        EXPECT_EQ(world(1)->Faces[f].nT, 0);
    }
    EXPECT_GT(ground, 0);
    TOGGLE_SELECTION = 0;
    EXPECT_TRUE(line("FACES TEXTURE GROUND 7"));
    for (int f = 0; f < world(0)->nFaces; f++) EXPECT_EQ(world(0)->Faces[f].nT, world(0)->Faces[f].Norm.y < -0.5f ? 7 : 0);

    SetUp();
    Added(Box(vmake(0, 0, 0), 0, "a"));
    Added(Box(vmake(3, 0, 0), 0, "TAG"));
    added(0)->Status2 = 0x15;
    added(1)->Status2 = 0x0B;
    Scene.CurrentWorldObject = 0;
    EXPECT_TRUE(line("SETGLASS"));  // world list: nothing
    EXPECT_EQ(added(0)->Status, 0);
    TOGGLE_ADDED = 1;
    EXPECT_TRUE(line("SETDONOTCASTSHADOW"));
    EXPECT_EQ(added(0)->Status2, 0x09);
    Scene.CurrentWorldObject = 1;
    EXPECT_TRUE(line("SETCASTSHADOW"));
    EXPECT_EQ(added(1)->Status2, 0x03);
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    EXPECT_TRUE(line("SETGLASS"));
    EXPECT_EQ(added(0)->Status, 4);
    EXPECT_EQ(added(1)->Status, 0) << "the marker is left alone";
    EXPECT_TRUE(line("SETENVMAPPING"));
    EXPECT_EQ(added(0)->Env, 1);
    EXPECT_EQ(added(1)->Env, 0);
}

// The reflectors: the water plane on every world object with every face reflecting; the mirror
// from the tagged faces, none without a tagged face, no seventh plane, nothing for a slot
// outside the table.
TEST_F(TagCommands, Reflectors)
{
    unsigned char px[4 * 4 * 4] = {};
    Scene.InitTexture(2, px, 4, 4);
    World(MappedGrid(2, 2, 2));
    World(Ball(1, 6));
    Scene.CurrentWorldObject = 0;
    EXPECT_TRUE(line("FACES SETWATERREFLECT 2 60"));
    EXPECT_EQ(Scene.Textures[2].opacity, 60);
    for (int i : {0, 1}) {
        EXPECT_EQ(world(i)->Rare->nPlanes, 1) << i;
        EXPECT_EQ(std::memcmp(&world(i)->Rare->Planes[0], &world(0)->Rare->Planes[0], sizeof(CPlane)), 0);
        for (int f = 0; f < world(i)->nFaces; f++) EXPECT_EQ(world(i)->Faces[f].ref, 1);
    }
    SetUp();
    Scene.InitTexture(2, px, 4, 4);
    CObject3D* o = MappedGrid(2, 2, 2);
    Scene.CurrentWorldObject = World(o);
    EXPECT_TRUE(line("FACES SETREFLECT 2 50"));
    EXPECT_EQ(o->Rare->nPlanes, 0) << "no tagged face: no plane";
    o->Faces[3].tag2 = 1;
    for (int k = 0; k < 7; k++) EXPECT_TRUE(line("FACES SETREFLECT 2 50"));
    EXPECT_EQ(o->Rare->nPlanes, 6);
    EXPECT_EQ(o->Faces[3].ref, 1);
    EXPECT_EQ(o->Faces[2].ref, 0);
    EXPECT_TRUE(line("FACES SETREFLECT 448 50"));
    EXPECT_TRUE(line("FACES SETREFLECT -1 50"));
    EXPECT_EQ(o->Rare->nPlanes, 6);
}

// GetTextureScene: opacity 50 gives a picture without alpha the alpha 127; the glow picture of
// mode 2 turns 128 into 64.
TEST_F(TagCommands, TextureScene)
{
    unsigned char px[2 * 2 * 4];
    for (int p = 0; p < 4; p++) px[4 * p] = 128, px[4 * p + 1] = 255, px[4 * p + 2] = 0, px[4 * p + 3] = 255;
    Scene.InitTexture(6, px, 2, 2);
    // The stored copy of a picture without transparency: a PNG of three channels.
    InfoTexture& t = Scene.Textures[6];
    std::free(t.png);
    t.png = EncodeSlotPNG(px, 2, 2, false, 0, &t.pngSize);
    GetTextureScene(&Scene, 6, 50, 2, 0, 0, 0);
    ASSERT_NE(Scene.Textures[6].pixels, nullptr);
    EXPECT_EQ(Scene.Textures[6].pixels[3], 127);
    EXPECT_EQ(Scene.Textures[6].opacity, 50);
    EXPECT_EQ(Scene.Textures[6].glowMode, 2);
    const std::vector<unsigned char> glow = GlowPicture(px, 2, 2, 2, 0, 0, 0);
    EXPECT_EQ(glow[0], 64);
    EXPECT_EQ(glow[1], 255);
    EXPECT_EQ(glow[3], 255);
    const std::vector<unsigned char> gains = GlowPicture(px, 2, 2, 3, 1, 15, 2);
    EXPECT_EQ(gains[0], 128);
    EXPECT_EQ(gains[1], 255);
}

// The tagging rules on the closed meshes of the archive: the random tenth tags exactly a tenth,
// the rules keep every face and vertex sound and leave no tag beyond 1.
TEST_F(TagCommands, RealMeshes)
{
    const int limit = cgalmesh::SANITIZED ? 1500 : 5000;
    int checked = 0;
    for (const auto& group : cgalmesh::ClosedGroups(limit, 1, cgalmesh::SANITIZED ? 6 : 3))
        for (const std::string& name : group) {
            SCOPED_TRACE(name);
            SetUp();
            CObject3D* o = cgalmesh::Load(name);
            ASSERT_NE(o, nullptr);
            Scene.CurrentWorldObject = World(o);
            const int n = o->nFaces;
            EXPECT_TRUE(line("SETTAG110 99"));
            EXPECT_EQ(tagged(world(0)), n / 10);
            for (int id : {15654, 15676, 15680, 57212, 15718}) {
                run(id);
                for (int f = 0; f < world(0)->nFaces; f++) ASSERT_LE(world(0)->Faces[f].tag2, 1) << id;
            }
            EXPECT_TRUE(line("SETTAGNORMALRADIUS"));
            for (const char* l : {"MAPPER PLANAR", "MAPPER SPHERICAL", "MAPPER CYLINDRICAL", "MAPPER BOUND"}) {
                EXPECT_TRUE(line(l));
                for (int v = 0; v < world(0)->nVertices; v++)
                    ASSERT_TRUE(std::isfinite(world(0)->Vertices[v].Map.x) && std::isfinite(world(0)->Vertices[v].Map.y)) << l;
            }
            EXPECT_TRUE(SoundObject(world(0)));
            EXPECT_FALSE(cgalmesh::HasNaN(world(0)));
            checked++;
        }
    EXPECT_GE(checked, cgalmesh::SANITIZED ? 4 : 8);
}

}  // namespace
