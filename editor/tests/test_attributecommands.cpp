// The attribute, stored-position, tag, daylight, further-scale, recentring, setting and landscape
// commands, and the attribute and display keywords of the macro language: their scopes, refusals
// and the cases where objects are left alone.
#include "editor/tests/meshcommandtests.h"

#include "editor/dialogbridges.h"
#include "editor/viewhelpers.h"
#include "editor/picking.h"
#include "render/3d_api_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct AttributeCommands : MeshCommandTest {
    // The smooth bytes as the scene had them (1 each), given back at the end.
    std::vector<unsigned char> smoothing;
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        if (smoothing.empty()) smoothing.assign(Scene.WorldSmoothing, Scene.WorldSmoothing + SCENE_OBJECTS);
    }
    void TearDown() override
    {
        for (int i = 0; i < SCENE_OBJECTS; i++)
            for (AddedTransform*& t : Scene.AddedTransforms[i]) {
                delete t;
                t = nullptr;
            }
        std::copy(smoothing.begin(), smoothing.end(), Scene.WorldSmoothing);
        MeshCommandTest::TearDown();
    }
    // The first face's winding, which InverseOrientation swaps.
    static std::vector<int> winding(const CObject3D* o) { return {o->Faces[0].v0, o->Faces[0].v1, o->Faces[0].v2}; }
    static std::string text(const CObject3D* o) { return o->KeyNames ? o->KeyNames : "(null)"; }
    static void line(const std::string& l) { EXPECT_TRUE(RunLine(l)) << l; }
};

// "Set Interior Plain" on a selection of added objects holding a splat cloud changes the others
// and reports the splats once; the current splat cloud alone has a message of its own. The bit of
// value 8 survives, the other bits go.
TEST_F(AttributeCommands, InteriorOfAddedObjectsAndSplats)
{
    TOGGLE_ADDED = TOGGLE_SELECTION = 1;
    for (int i = 0; i < 4; i++) Added(Box(vmake((float)i, 0, 0)));
    added(0)->Status2 = 8 | 2 | 4;
    added(1)->Status = 88;
    added(2)->Status = 90;
    added(1)->Status2 = added(2)->Status2 = 2;
    for (int i = 0; i < 4; i++) WorldObjectSelected[i] = 1;
    static int shown;
    shown = 0;
    void (*saved)(const char*) = DialogInfos;
    DialogInfos = [](const char*) { shown++; };
    run(558);
    DialogInfos = saved;
    EXPECT_EQ(shown, 1) << "the splats are reported once";
    EXPECT_EQ(std::string(str_Attention), "There are splats, can not be modified.");
    EXPECT_EQ(added(0)->Status2, 9);
    EXPECT_EQ(added(3)->Status2, 1);
    EXPECT_EQ(added(1)->Status2, 2);
    EXPECT_EQ(added(2)->Status2, 2);
    run(557);
    EXPECT_EQ(added(0)->Status2, 8);
    EXPECT_EQ(added(3)->Status2, 0);
    EXPECT_EQ(std::string(tooltipmsgstr), "SET EMPTY");
    TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 1;
    run(558);
    EXPECT_EQ(std::string(str_Attention), "This is splats, can not be modified.");
    EXPECT_EQ(added(1)->Status2, 2);
}

// "Set Interior Empty" on a world object of kind 0 changes nothing; kinds 1 and 2 are turned
// inside out and become 0. "Set Interior Plain" turns kind 0 inside out, and kind 2 becomes 1
// with its faces as they were.
TEST_F(AttributeCommands, InteriorOfWorldObjects)
{
    struct Case {
        int id, kind, after;
        bool reversed;
    };
    const Case cases[] = {{557, 0, 0, false}, {557, 1, 0, true}, {557, 2, 0, true},
                          {558, 0, 1, true},  {558, 2, 1, false}, {558, 1, 1, false}};
    for (const Case& c : cases) {
        SetUp();
        World(Box(vmake(0, 0, 0), c.kind));
        Scene.CurrentWorldObject = 0;
        const std::vector<int> before = winding(world(0));
        run(c.id);
        EXPECT_EQ(world(0)->Status, c.after) << c.id << " kind " << c.kind;
        EXPECT_EQ(winding(world(0)) != before, c.reversed) << c.id << " kind " << c.kind;
        // Undo gives the kind and the faces back.
        run(40086);
        EXPECT_EQ(world(0)->Status, c.kind) << c.id << " kind " << c.kind;
        EXPECT_EQ(winding(world(0)), before) << c.id << " kind " << c.kind;
    }
}

// "All Exterior" (303) and its line ALLEXTERIOR make every world object of kinds 0, 1 and 2
// exterior, selected or not and in either mode, reversing the faces of kind 0 only; undo gives the
// kinds and faces back.
TEST_F(AttributeCommands, AllExterior)
{
    for (bool keyword : {false, true})
        for (int added : {0, 1}) {
            SetUp();
            for (int kind : {0, 1, 2}) World(Box(vmake((float)kind, 0, 0), kind));
            Added(Box(vmake(5, 0, 0), 0));
            TOGGLE_ADDED = added;
            std::vector<std::vector<int>> before;
            for (int i = 0; i < 3; i++) before.push_back(winding(world(i)));
            if (keyword) line("ALLEXTERIOR");
            else run(303);
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(world(i)->Status, 2) << keyword << added << i;
                EXPECT_EQ(winding(world(i)) != before[(size_t)i], i == 0) << keyword << added << i;
            }
            EXPECT_EQ(Scene.AddedObjects[0]->Status, 0);
            if (keyword) continue;
            EXPECT_EQ(logged("ALLEXTERIOR"), 1);
            run(40086);
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(world(i)->Status, i) << added << i;
                EXPECT_EQ(winding(world(i)), before[(size_t)i]) << added << i;
            }
        }
}

// 281 twice gives two lines separated by carriage return and line feed; 282 adds its own; 472
// puts its line first in every selected added object but the tag cubes. A line that no longer fits
// its buffer (1024 or 2048 bytes) is refused with a message, the text unchanged.
TEST_F(AttributeCommands, AttributeLines)
{
    TOGGLE_ADDED = 1;
    Added(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    run(281);
    run(281);
    EXPECT_EQ(text(added(0)), "INIT : DYNAMIC ATTACHMENT\r\nINIT : DYNAMIC ATTACHMENT");
    run(282);
    EXPECT_EQ(text(added(0)), "INIT : DYNAMIC ATTACHMENT\r\nINIT : DYNAMIC ATTACHMENT\r\nINIT : DYNAMIC ATTACHMENT WIND");

    Added(Box(vmake(1, 0, 0), 0, "TAG"));
    Added(Box(vmake(2, 0, 0)));
    TOGGLE_SELECTION = 1;
    for (int i = 0; i < 3; i++) WorldObjectSelected[i] = 1;
    run(472);
    EXPECT_EQ(std::string(tooltipmsgstr), "SET SCRIPT");
    EXPECT_EQ(text(added(0)).rfind("INIT : SET BLOCKING\r\nINIT : DYNAMIC ATTACHMENT\r\n", 0), 0u);
    EXPECT_EQ(text(added(1)), "(null)");
    EXPECT_EQ(text(added(2)), "INIT : SET BLOCKING\r\n");

    // The texts that no longer fit.
    struct Full {
        int id, room;
    };
    for (const Full& f : {Full{281, 1024}, Full{472, 2048}}) {
        const std::string long_text(f.room - 20, 'x');
        std::free(added(2)->KeyNames);
        added(2)->KeyNames = strdup(long_text.c_str());
        TOGGLE_SELECTION = f.id == 472;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        WorldObjectSelected[2] = WorldObjectSelected[0] = 1;
        Scene.CurrentWorldObject = 2;
        run(f.id);
        EXPECT_EQ(std::string(str_Attention), "The attribute text is full: the line was not added.") << f.id;
        EXPECT_EQ(text(added(2)), long_text) << f.id;
    }
    // Outside the added list 472 is refused.
    TOGGLE_ADDED = 0;
    run(472);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

// The draw limits: object 0 above gives -1, behind 1, with the box's top and bottom; Draw All
// clears both limits. Names by index; the smooth bytes of world objects.
TEST_F(AttributeCommands, DrawLimitsNamesAndSmoothing)
{
    World(Box(vmake(0, 5, 0)));
    World(Box(vmake(0, 0, 0)));
    Added(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    run(569);
    EXPECT_EQ(TAG_DONTDRAW, -1);
    EXPECT_NEAR(TAG_DONTDRAW_Y, world(0)->Rare->BoxMinMax[2], 1e-6);
    EXPECT_EQ(TAG_DONTDRAW_TYP, 0);
    run(570);
    EXPECT_EQ(TAG_DONTDRAW, 1);
    EXPECT_NEAR(TAG_DONTDRAW_Y, world(0)->Rare->BoxMinMax[3], 1e-6);
    EXPECT_LT(world(0)->Rare->BoxMinMax[2], world(0)->Rare->BoxMinMax[3]);
    TAG_DONTDRAWIMP = 1;
    run(571);
    EXPECT_EQ(TAG_DONTDRAW, 0);
    EXPECT_EQ(TAG_DONTDRAWIMP, 0);
    Scene.CurrentWorldObject = 7;
    run(569);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(TAG_DONTDRAW, 0);

    run(233);
    EXPECT_STREQ(world(1)->Name, "WO 1");
    EXPECT_STREQ(added(0)->Name, "WOA 0");

    Scene.CurrentWorldObject = 1;
    Scene.WorldSmoothing[0] = Scene.WorldSmoothing[1] = 0;
    run(665);
    EXPECT_EQ(Scene.WorldSmoothing[1], 1);
    EXPECT_EQ(Scene.WorldSmoothing[0], 0);
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    run(665);
    EXPECT_EQ(Scene.WorldSmoothing[0], 1);
    // Undo gives the smooth bytes back.
    run(40086);
    EXPECT_EQ(Scene.WorldSmoothing[0], 0);
    EXPECT_EQ(Scene.WorldSmoothing[1], 1);
    run(666);
    EXPECT_EQ(Scene.WorldSmoothing[0] + Scene.WorldSmoothing[1], 0);
}

// Stored positions: a record never stored leaves the object in place; storing position 2 twice
// keeps the second placement; world mode does nothing.
TEST_F(AttributeCommands, StoredPositions)
{
    TOGGLE_ADDED = 1;
    Added(Box(vmake(1, 2, 3)));
    Scene.CurrentWorldObject = 0;
    run(40190);
    EXPECT_EQ(added(0)->Coo.x, 1);
    EXPECT_EQ(std::string(tooltipmsgstr), "GET POSITION 2");
    run(40185);
    added(0)->Coo = vmake(4, 5, 6);
    added(0)->Rot = vmake(0, 30, 0);
    run(40185);
    EXPECT_EQ(std::string(tooltipmsgstr), "SET POSITION 2");
    added(0)->Coo = vmake(7, 8, 9);
    added(0)->Rot = vmake(0, 0, 0);
    run(40190);
    EXPECT_EQ(added(0)->Coo.x, 4);
    EXPECT_EQ(added(0)->Rot.y, 30);
    ASSERT_TRUE(Scene.AddedTransforms[0][1]);
    EXPECT_EQ(Scene.AddedTransforms[0][1]->Scale.z, 1);
    EXPECT_FALSE(Scene.AddedTransforms[0][0]);
    // The recorded lines replay the store and the read.
    EXPECT_EQ(logged("SET POS2"), 2);
    EXPECT_EQ(logged("GET POS2"), 2);
    added(0)->Coo = vmake(1, 1, 1);
    line("SET POS3");
    added(0)->Coo = vmake(0, 0, 0);
    line("GET POS3");
    EXPECT_EQ(added(0)->Coo.x, 1);

    TOGGLE_ADDED = 0;
    added(0)->Coo = vmake(0, 0, 0);
    tooltipmsgstr[0] = 0;
    run(40184);
    run(40190);
    EXPECT_FALSE(Scene.AddedTransforms[0][0]);
    EXPECT_EQ(added(0)->Coo.x, 0);
    EXPECT_EQ(std::string(tooltipmsgstr), "");
}

// "Tag" from world mode makes a tag cube the current added object and turns added mode on; its
// line carries the position; undo removes the cube. The daylight follows the view and is saved by
// "Backup Vector"; a camera on its target changes nothing.
TEST_F(AttributeCommands, TagAndDaylight)
{
    World(Box(vmake(0, 0, 0)));
    Added(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    run(40215);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_STREQ(added(1)->Name, "TAG");
    EXPECT_EQ(added(1)->Faces[0].nT, 1023);
    EXPECT_EQ(Scene.ViewDistance, 8.0f);
    char expected[128];
    std::snprintf(expected, sizeof expected, "CREATETAG %.3f %.3f %.3f", added(1)->Coo.x, added(1)->Coo.y, added(1)->Coo.z);
    EXPECT_EQ(logged(expected), 1);

    Camera = vmake(0, 0, 0);
    Target = vmake(0, 3, 4);
    run(40228);
    EXPECT_NEAR(Scene.DaylightPosition.y, 0.6f, 1e-6);
    EXPECT_NEAR(Scene.DaylightPosition.z, 0.8f, 1e-6);
    EXPECT_EQ(logged("DAYLIGHTVECTOR 0.000 0.600 0.800"), 1);
    run(319);
    EXPECT_NEAR(DAYLIGHTVECTORBACKUP.z, 0.8f, 1e-6);
    Target = Camera;
    run(40228);
    EXPECT_NEAR(Scene.DaylightPosition.z, 0.8f, 1e-6);
}

// The fixed scales in multi-selection: "Scale x10" scales each object about its centre and
// spreads the positions by 10 from the selection's centre, with Shift they stay; "Scale Vertical
// x2" never moves the positions.
TEST_F(AttributeCommands, FixedScales)
{
    struct Case {
        int id;
        std::vector<int> keys;
        float size, y, spread;
    };
    const Case cases[] = {{15112, {}, 10, 10, 10}, {15112, {329}, 10, 10, 1}, {16066, {}, 1, 2, 1},
                          {15114, {}, 0.25f, 0.25f, 0.25f}, {16002, {}, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f}};
    for (const Case& c : cases) {
        SetUp();
        World(Box(vmake(1, 0, 0)));
        World(Box(vmake(-1, 0, 0)));
        World(Box(vmake(5, 5, 5)));
        TOGGLE_SELECTION = 1;
        WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
        for (int k : c.keys) TabKeys[k] = 1;
        run(c.id);
        for (int k : c.keys) TabKeys[k] = 0;
        for (int i = 0; i < 2; i++) {
            CObject3D* o = world(i);
            float lo = 1e9f, hi = -1e9f, ylo = 1e9f, yhi = -1e9f;
            for (int v = 0; v < o->nVertices; v++) {
                lo = std::min(lo, o->Vertices[v].Stok.x), hi = std::max(hi, o->Vertices[v].Stok.x);
                ylo = std::min(ylo, o->Vertices[v].Stok.y), yhi = std::max(yhi, o->Vertices[v].Stok.y);
            }
            EXPECT_NEAR(hi - lo, 2 * c.size, 1e-4) << c.id;
            EXPECT_NEAR(yhi - ylo, 2 * c.y, 1e-4) << c.id;
        }
        EXPECT_NEAR(world(0)->Coo.x, c.spread, 1e-5) << c.id;
        EXPECT_NEAR(world(1)->Coo.x, -c.spread, 1e-5) << c.id;
        EXPECT_EQ(world(2)->Coo.x, 5) << c.id << ": an object not selected stays";
        // Undo gives the sizes and places back.
        run(40086);
        EXPECT_NEAR(world(0)->Coo.x, 1, 1e-6) << c.id;
    }
}

// The recentring example; with no object nothing happens.
TEST_F(AttributeCommands, Recentring)
{
    run(57140);
    World(Box(vmake(2, 0, 0)));
    Added(Box(vmake(0, 0, 4)));
    world(0)->Modified = added(0)->Modified = 0;
    run(57140);
    EXPECT_EQ(std::vector<float>({world(0)->Coo.x, world(0)->Coo.y, world(0)->Coo.z}), std::vector<float>({1, 0, -2}));
    EXPECT_EQ(std::vector<float>({added(0)->Coo.x, added(0)->Coo.y, added(0)->Coo.z}), std::vector<float>({-1, 0, 2}));
    EXPECT_TRUE(world(0)->Modified && added(0)->Modified);
}

// "SET PLAIN" leaves the tag cubes alone in both modes, "SET EXTERIOR" changes them in
// multi-selection only; the full normals skip splat sets with one message; world mode is
// refused; the metaball kinds and the scene value reach the targets.
TEST_F(AttributeCommands, AddedSettings)
{
    TOGGLE_ADDED = 1;
    Added(Box(vmake(0, 0, 0), 0, "TAG"));
    Added(Box(vmake(1, 0, 0)));
    Added(Box(vmake(2, 0, 0)));
    added(2)->Status = 88;
    added(2)->Status2 = 2;
    for (int selection : {0, 1}) {
        TOGGLE_SELECTION = selection;
        WorldObjectSelected[0] = WorldObjectSelected[1] = selection;
        Scene.CurrentWorldObject = 0;
        added(0)->Status = 0;
        run(46001);
        EXPECT_EQ(added(0)->Status, 0) << selection;
        run(46002);
        EXPECT_EQ(added(0)->Status, selection ? 2 : 0) << selection;
    }
    EXPECT_EQ(added(1)->Status, 2);

    TOGGLE_SELECTION = 1;
    WorldObjectSelected[2] = 1;
    run(57218);
    EXPECT_EQ(std::string(str_Attention), "Splats, can not be modified.");
    EXPECT_EQ(added(2)->Status2, 2);
    EXPECT_EQ(added(1)->Status2 & 0x10, 0x10);
    EXPECT_EQ(added(0)->Status2 & 0x10, 0);
    run(57219);
    EXPECT_EQ(added(1)->Status2 & 0x10, 0);

    TOGGLE_ADDED = 0;
    run(46001);
    EXPECT_EQ(std::string(str_Attention), NOTHING);

    TOGGLE_ADDED = 1;
    TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 1;
    CALC_METABALLS = 0;
    run(16332);
    EXPECT_EQ(added(1)->Status, 667);
    EXPECT_EQ(CALC_METABALLS, 1);
    const int scene = Scene.SceneId;
    Scene.SceneId = 3;
    run(57018);
    EXPECT_EQ(added(1)->SceneGroup, 3);
    Scene.SceneId = scene;
}

// The landscape: the dialog closed without a height map shows the message and adds nothing; with
// a map and no ground slot chosen the texture goes to the first free slot; with every slot in use
// it is refused.
TEST_F(AttributeCommands, Landscape)
{
    void (*saved)() = LandC;
    run(15615);
    EXPECT_EQ(std::string(str_Attention), "You must selected a height map image to generate a landscape.");
    EXPECT_EQ(Scene.NbWorldObjects, 0);

    LandC = [] {
        InfosRaw_x = InfosRaw_y = 16;
        InfosRaw_raw = (unsigned char*)std::malloc(256);
        for (int k = 0; k < 256; k++) InfosRaw_raw[k] = (unsigned char)(k % 16 * 8 + k / 16 * 4);
        LandDialog = 0;
    };
    const int ground = NT_GROUND;
    NT_GROUND = -1;
    std::vector<int> used;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (!Scene.Textures[s].used) used.push_back(s), Scene.Textures[s].used = 1;
    run(15615);
    EXPECT_EQ(std::string(str_Attention), "There is no free texture slot for the landscape's texture.");
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    EXPECT_FALSE(InfosRaw_raw);
    for (int s : used) Scene.Textures[s].used = 0;

    // Typed texture numbers that name no slot are refused, nothing added.
    const int grass = NT_GRASS, rocks = NT_ROCKS;
    const int refused[][3] = {{448, 0, 0}, {2, 99999, 0}, {2, 0, -7}, {2, 448, 1}};
    for (const auto& t : refused) {
        NT_GROUND = t[0], NT_GRASS = t[1], NT_ROCKS = t[2];
        str_Attention[0] = 0;
        run(15615);
        EXPECT_EQ(std::string(str_Attention), "The landscape's texture numbers must name slots 0 to 447.") << t[0] << " " << t[1] << " " << t[2];
        EXPECT_EQ(Scene.NbWorldObjects, 0);
        EXPECT_FALSE(InfosRaw_raw);
    }
    NT_GRASS = grass, NT_ROCKS = rocks;

    NT_GROUND = 2;
    str_Attention[0] = 0;
    run(15615);
    EXPECT_EQ(std::string(str_Attention), "");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_TRUE(SoundObject(world(0)));
    EXPECT_GT(world(0)->nFaces, 0);
    EXPECT_EQ(world(0)->Status, 0);
    NT_GROUND = ground;
    LandC = saved;
}

// The attribute keywords: the overglow mask of an unknown colour with the switch off; SET PLAIN on
// kinds 2 and 0; SMOOTHING in added mode; SETNAMES outside multi-selection (and cut to a name's
// room); ADDLIGHT's defaults; DRAWAFTER in multi-selection; every one answers true.
TEST_F(AttributeCommands, Keywords)
{
    const int overglow = Scene.Overglow;
    Scene.Overglow = 0;
    int slot = -1;
    for (int s = 0; s < SCENE_TEXTURES && slot < 0; s++)
        if (!Scene.Textures[s].used) slot = s;
    ASSERT_GE(slot, 0);
    Scene.Textures[slot].used = 1;
    line("SETALLOVERGLOW ORANGE");
    EXPECT_EQ(Scene.Textures[slot].glowValue, 0xFFF);
    EXPECT_EQ(Scene.Textures[slot].glowMode, 3);
    line("SETALLOVERGLOW PURPLE");
    EXPECT_EQ(Scene.Textures[slot].glowValue, 0xA08);
    Scene.Textures[slot].used = 0;
    Scene.Textures[slot].glowMode = 0;
    Scene.Textures[slot].glowValue = 0;
    Scene.Overglow = overglow;

    World(Box(vmake(0, 0, 0), 2));
    World(Box(vmake(3, 0, 0), 0));
    for (int i = 0; i < 2; i++) {
        Scene.CurrentWorldObject = i;
        const std::vector<int> before = winding(world(i));
        line("SET PLAIN");
        EXPECT_EQ(world(i)->Status, 1);
        EXPECT_EQ(winding(world(i)) != before, i == 1);
    }
    TOGGLE_ADDED = 1;
    Scene.WorldSmoothing[1] = 0;
    line("SMOOTHING 3");
    EXPECT_EQ(Scene.WorldSmoothing[1], 0);
    TOGGLE_ADDED = 0;
    line("SMOOTHING 3");
    EXPECT_EQ(Scene.WorldSmoothing[1], 3);

    line("SETNAMES DOOR LEFT");
    EXPECT_STREQ(world(0)->Name, " DOOR LEFT");
    EXPECT_STREQ(world(1)->Name, " DOOR LEFT");
    std::string many = "SETNAMES";
    for (int w = 0; w < 40; w++) many += " WORD";
    line(many);
    EXPECT_EQ(std::strlen(world(0)->Name), 127u);

    const int lights = Scene.NbLights, deviceLights = Render.NumberOfLights;
    const CLightAPI light = Render.Lights[2];
    const unsigned char lightSet = Render.LightSet[2];
    const float penumbra = Scene.SoftPenumbra[2];
    line("ADDLIGHT 2 POSITION 1 2 3 COLOR 0.5 0.25 1 AR");
    EXPECT_EQ(Render.Lights[2].Attenuation, 0.4f);
    EXPECT_EQ(Render.Lights[2].Range, 12.0f);
    EXPECT_EQ(Scene.SoftPenumbra[2], 0.042f);
    EXPECT_EQ(Render.Lights[2].Position.y, 2.0f);
    EXPECT_EQ(Render.Lights[2].Color[1], 0.25f);
    line("ADDLIGHT 2 POSITION 1 2 3 COLOR 0.5 0.25 1 AR 0.3 20 FO 0.1");
    EXPECT_EQ(Render.Lights[2].Range, 20.0f);
    EXPECT_NEAR(Scene.SoftPenumbra[2], 0.1f, 1e-7);
    Scene.NbLights = lights;
    Render.NumberOfLights = deviceLights;
    Render.Lights[2] = light;
    Render.LightSet[2] = lightSet;
    Scene.SoftPenumbra[2] = penumbra;

    Scene.CurrentWorldObject = 0;
    TOGGLE_SELECTION = 1;
    line("DRAWAFTER");
    EXPECT_EQ(world(0)->Rare->DrawOrder, 0);
    TOGGLE_SELECTION = 0;
    line("DRAWAFTER");
    EXPECT_EQ(world(0)->Rare->DrawOrder, 1);
    const int angleA = Scene.ViewAngleA, angleB = Scene.ViewAngleB;
    const float distance = Scene.ViewDistance;
    line("CAMERA 90 45 7");
    EXPECT_EQ(Scene.ViewAngleA, 1024);
    EXPECT_EQ(Scene.ViewDistance, 7.0f);
    Scene.ViewAngleA = angleA;
    Scene.ViewAngleB = angleB;
    Scene.ViewDistance = distance;
}

}  // namespace
