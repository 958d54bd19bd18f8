// The parameter dialogs answered as a macro run answers them, or kept open and pressed as a user
// would: the static and dynamic light dialogs and the scattering dialogs.
#include "platform/dialogs/dialogs.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/illumination.h"
#include "editor/macroanswers.h"
#include "editor/mirrorfaces.h"
#include "editor/options.h"
#include "editor/texturelist.h"
#include "gui/panel.h"
#include "image/png.h"
#include "io/exportfile.h"
#include "io/textureload.h"
#include "media/movie.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/bumprelief.h"
#include "modelling/creation.h"
#include "modelling/fracture.h"
#include "platform/shell/events.h"
#include "platform/shell/userfolder.h"
#include "render/3d_api_base.h"
#include "scene/banks.h"
#include "scene/scaling.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The macro lines, undo records and messages (POK_INFO) of each test.
std::vector<std::string> lines, undos, infos;

struct ParamDialogs : testing::Test {
    void (*savedLine)(const char*) = nullptr;
    void (*savedUndo)(int, int) = nullptr;
    void (*savedInfo)(const char*) = nullptr;
    void SetUp() override {
        static bool hooked = false;
        if (!hooked) DialogHooks();
        hooked = true;
        MacroRunning = true;
        ClearMacroAnswers();
        lines.clear();
        undos.clear();
        infos.clear();
        savedInfo = POK_INFO;
        POK_INFO = [](const char* t) { infos.emplace_back(t); };
        savedLine = ADDSCRIPT_LINE;
        savedUndo = backup_undo;
        ADDSCRIPT_LINE = [](const char* l) { lines.emplace_back(l); };
        backup_undo = [](int code, int param) { undos.push_back(std::to_string(code) + " " + std::to_string(param)); };
        MainFrame = 1;
    }
    void TearDown() override {
        ADDSCRIPT_LINE = savedLine;
        backup_undo = savedUndo;
        POK_INFO = savedInfo;
        MacroRunning = false;
        DialogsKeepOpen = false;
        ClearMacroAnswers();
        for (DialogController* c : std::vector<DialogController*>(OpenDialogs())) c->Close();
    }
    // Shown and kept open, pressed by the test as a user would.
    static void keepOpen() {
        MacroRunning = false;
        DialogsKeepOpen = true;
    }
};

TEST_F(ParamDialogs, LightDialogWritesTheLightOnOk) {
    CLightAPI& L = Render.Lights[1];
    Render.SetLightPoint(1, vmake(1, 2, 3), 1, 0.5f, 0.25f, 0.4f, 12.34f);
    L.Shadow = 0;
    Scene.SoftPenumbra[1] = 0.042f;
    Scene.LightShadowOptions[1] = 1;
    // Cancel writes nothing.
    QueueMacroAnswer("cancel");
    LightParamC(1);
    EXPECT_EQ(L.Color[1], 0.5f);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(MainFrame, 1);  // the frame given back
    // Opened: the summary, the box on for a light that casts no shadow, its level of detail.
    keepOpen();
    LightParamC(1);
    DialogController* c = FindController("applight");
    ASSERT_TRUE(c && c->shown);
    EXPECT_EQ(MainFrame, 0);
    EXPECT_EQ(c->Text("nfo"), "Light n°1\n Att:0.400 Range:12.340 FOff:0.042");
    EXPECT_EQ(c->Outlet("donot")->value, 1);
    EXPECT_EQ(c->Outlet("medium")->value, 1);
    EXPECT_EQ(c->Outlet("high")->value + c->Outlet("low")->value, 0);
    // OK without a change keeps every value exactly; the box toggled once casts shadows.
    c->Act("checkDoNotCast");
    EXPECT_EQ(c->Outlet("donot")->value, 0);
    c->Act("checkLow");
    EXPECT_EQ(c->Outlet("medium")->value, 0);
    c->Act("doOk");
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(MainFrame, 1);
    EXPECT_EQ(L.Shadow, 1);
    EXPECT_EQ(L.Range, 12.34f);
    EXPECT_EQ(L.Color[2], 0.25f);
    EXPECT_EQ(Scene.LightShadowOptions[1], 2);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ADDLIGHT 1 POSITION 1.000 2.000 3.000 COLOR 1.000 0.500 0.250 AR 0.400 12.340"}));
    // A macro's values: colour, attenuation, range, falloff, the box, the level of detail.
    MacroRunning = true;
    DialogsKeepOpen = false;
    lines.clear();
    QueueMacroAnswer("0 0 1 0.3 20 0.5 on 0");
    LightParamC(1);
    EXPECT_EQ(L.Color[0], 0.0f);
    EXPECT_EQ(L.Color[2], 1.0f);
    EXPECT_EQ(L.Diffuse.b, 1.0f);
    EXPECT_NEAR(L.Attenuation, 0.3f, 1e-6f);
    EXPECT_EQ(L.Range, 20.0f);
    EXPECT_EQ(Scene.SoftPenumbra[1], 0.5f);
    EXPECT_EQ(L.Shadow, 0);
    EXPECT_EQ(Scene.LightShadowOptions[1], 0);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ADDLIGHT 1 POSITION 1.000 2.000 3.000 COLOR 0.000 0.000 1.000 AR 0.300 20.000"}));
    // Out-of-range values stop at the sliders' ends.
    QueueMacroAnswer("2 -1 0.5 0.9 80 1");
    LightParamC(1);
    EXPECT_EQ(L.Color[0], 1.0f);
    EXPECT_EQ(L.Color[1], 0.0f);
    EXPECT_EQ(L.Attenuation, 0.8f);
    EXPECT_EQ(L.Range, 50.0f);
}

TEST_F(ParamDialogs, DynamicLightLines) {
    CObjectLight spot;
    spot.Color.Init(1, 0.85f, 0.3f);
    spot.Range = 16, spot.Attenuation = 0.5f, spot.Texture = 3, spot.Scale = 1, spot.Quality = 1;
    spot.PenumbraIndex = 2, spot.Self = 0, spot.Anchor = 1, spot.Kind = 666;
    CObjectLight point = spot;
    point.Kind = 0, point.Anchor = 0;
    CObjectLight under = spot;
    under.Kind = -1, under.Self = 1, under.Anchor = 3, under.Quality = 0;
    const struct {
        const CObjectLight* light;
        const char* line;
    } cases[] = {
        {&spot, "INIT : SELFSPOTMAP TOP 1.00 0.85 0.30 RANGE 16.00 ATT 0.500 NT 3 RAD 1.000 MEDIUMD PENUMBRA2"},
        {&point, "INIT : SELFLIGHT 1.00 0.85 0.30 RANGE 16.00 ATT 0.500 MEDIUMD PENUMBRA2"},
        {&under, "INIT : SPOTLIGHT BOTTOM 1.00 0.85 0.30 RANGE 16.00 ATT 0.500 HIGHD PENUMBRA2"},
    };
    for (const auto& c : cases) EXPECT_EQ(DynLightLine(*c.light), c.line);

    // The dialog over an added object's second light: the penumbra slider's value plus 0.1, cut.
    CObject3D* o = new CObject3D;
    Scene.AddedObjects[0] = o;
    Scene.NbAddedObjects = 1;
    o->ObjectLights[1] = point;
    struct Pen {
        const char* answer;
        const char* tail;
    } pens[] = {{"1 0.85 0.3 0.4 16 2.95", "PENUMBRA3"}, {"1 0.85 0.3 0.4 16 2.85", "PENUMBRA2"}};
    for (const Pen& p : pens) {
        QueueMacroAnswer(p.answer);
        DynLightParam2C(0);
        EXPECT_EQ(ending_from_light_parameter, 1);
        const std::string line = str_return_from_light_parameter;
        EXPECT_EQ(line.substr(line.size() - 9), p.tail) << line;
    }
    // Kept open: Top twice leaves no position; Spot map, then a texture typed; Cancel returns no line.
    keepOpen();
    DynLightParam2C(0);
    DialogController* c = FindController("appdynlight");
    ASSERT_TRUE(c && c->shown);
    EXPECT_EQ(ending_from_light_parameter, 0);
    EXPECT_EQ(c->Outlet("selfonly")->value, 1);
    c->Act("checkTop");
    EXPECT_EQ(c->Outlet("top")->value, 1);
    c->Act("checkTop");
    EXPECT_EQ(c->Outlet("top")->value, 0);
    c->Act("checkSpotMap");
    c->Act("checkSpot");
    EXPECT_EQ(c->Outlet("spotmap")->value, 0);
    EXPECT_EQ(c->Outlet("spot")->value, 1);
    c->Act("checkSelf");
    c->Act("doOk");
    EXPECT_EQ(std::string(str_return_from_light_parameter),
              "INIT : SPOTLIGHT 1.00 0.85 0.30 RANGE 16.00 ATT 0.500 MEDIUMD PENUMBRA2");
    DynLightParam1C(0);  // light 1 absent: its record's defaults all the same
    c->Act("doForget");
    EXPECT_EQ(ending_from_light_parameter, 1);
    EXPECT_STREQ(str_return_from_light_parameter, "");
    // No such object: nothing opens, the caller does not wait.
    DynLightParam1C(5);
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(ending_from_light_parameter, 1);
    Scene.AddedObjects[0] = nullptr;
    Scene.NbAddedObjects = 0;
    o->Free();
    delete o;
}

TEST_F(ParamDialogs, ScatteringDialogsRunTheGenerator) {
    Scene.Clean();
    CObject3D* ground = new CObject3D;
    ground->Cube(2, 0.1f, 2);
    Scene.WorldObjects[0] = ground;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    Scene.Textures[0].width = Scene.Textures[0].height = 32;
    TOGGLE_ADDED = 0;
    // The grass dialog's defaults; X cannot go off while Z is off.
    CG_BANK = -1;
    QueueMacroAnswer("ok");
    MeshImpC();
    keepOpen();
    MeshImpC();
    DialogController* grass = FindController("imp");
    ASSERT_TRUE(grass && grass->shown);
    grass->Act("checkZ");
    EXPECT_EQ(CG_Z, 0);
    grass->Act("checkX");
    EXPECT_EQ(CG_X, 1);
    EXPECT_EQ(grass->Outlet("chX")->value, 1);
    grass->Act("checkZ");
    grass->Act("checkX");
    EXPECT_EQ(CG_X, 0);
    grass->Act("checkX");
    grass->Act("checkUnder");
    grass->SetText("dens", "many");  // not a number: the density stays
    grass->SetText("force", "7");
    grass->Act("doOk");
    EXPECT_FALSE(grass->shown);
    EXPECT_EQ(lines, (std::vector<std::string>{"IMPOSTORS 0 100 100 100 3 1 1 0",
                                                "IMPOSTORSNOUNDER 0 100 100 100 3 1 1 7"}));
    EXPECT_EQ(undos, (std::vector<std::string>{"57150 0", "57150 0"}));
    EXPECT_GT(Scene.NbAddedObjects, 0);
    // The bank dialogs: the single pass always runs one pass; Cancel runs nothing.
    CObject3D* rock = new CObject3D;
    rock->Cube(0.1f, 0.1f, 0.1f);
    Bank_Object[1] = rock;
    CG_BANK = 1;
    Scene.CurrentWorldObject = 0;  // the grass became the current object
    TOGGLE_ADDED = 0;
    lines.clear();
    MacroRunning = true;
    DialogsKeepOpen = false;
    QueueMacroAnswer("cancel");
    MeshImpC();
    QueueMacroAnswer("50 60 10 4 2");
    MeshImpSC();
    impostors_vertical = 1;
    Scene.CurrentWorldObject = 0;
    QueueMacroAnswer("50 60 10 4 2");
    MeshImpC();
    EXPECT_EQ(lines, (std::vector<std::string>{"IMPOSTORS BANK 1 50 60 10 1 4", "VERTICALIMPOSTORS BANK 1 50 60 10 4 2"}));
    impostors_vertical = 0;
    CG_BANK = -1;
    Bank_Object[1] = nullptr;
    rock->Free();
    delete rock;
    Scene.Textures[0].width = Scene.Textures[0].height = 0;
    Scene.Clean();
}


// A cube named so, every face of texture t.
CObject3D* cube(const char* name, int t) {
    CObject3D* o = new CObject3D;
    o->Cube(0.5f, 0.5f, 0.5f);
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)t;
    return o;
}
std::vector<std::string> names(bool added) {
    std::vector<std::string> out;
    const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    for (int i = 0; i < n; i++) out.push_back((added ? Scene.AddedObjects : Scene.WorldObjects)[i]->Name);
    return out;
}
std::vector<int> selected(int n) { return std::vector<int>(WorldObjectSelected, WorldObjectSelected + n); }
std::vector<std::string> tooltips;

TEST_F(ParamDialogs, TextEntryModes) {
    Scene.Clean();
    void (*savedTooltip)(const char*) = TooltipMessage;
    TooltipMessage = [](const char* t) { tooltips.emplace_back(t); };
    tooltips.clear();
    const char* world[3] = {"wall", "door", "tower"};
    for (int i = 0; i < 3; i++) Scene.WorldObjects[i] = cube(world[i], i);
    Scene.NbWorldObjects = 3;
    const char* added[4] = {"A", "B", "C", "D"};
    const int textures[4] = {5, 5, 1, 2};
    for (int i = 0; i < 4; i++) Scene.AddedObjects[i] = cube(added[i], textures[i]);
    Scene.NbAddedObjects = 3;  // A, B, C first
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 0;

    // Mode 1 with an empty text selects every world object and records the search.
    QueueMacroAnswer("");
    SelectNamesC();
    EXPECT_EQ(end_str, 1);
    EXPECT_EQ(selected(3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("SELECTBYNAMES", 0), 0u);
    // By a part of the name; by texture (world mode 2, through the entry's number).
    QueueMacroAnswer("o");
    SelectNamesC();
    EXPECT_EQ(selected(3), (std::vector<int>{0, 1, 1}));
    QueueMacroAnswer("2");
    TextEntryC(2);
    EXPECT_EQ(selected(3), (std::vector<int>{0, 0, 1}));
    // Cancel selects nothing, records nothing, and ends the wait.
    lines.clear();
    QueueMacroAnswer("cancel");
    SelectNamesC();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(end_str, 1);

    // Mode 9: A, B, C with A and B of texture 5 become C, B, A; with D, C, D, A, B.
    QueueMacroAnswer("5");
    TextEntryC(9);
    EXPECT_EQ(names(true), (std::vector<std::string>{"C", "B", "A"}));
    // Back in the order A, B, C, then D.
    std::swap(Scene.AddedObjects[0], Scene.AddedObjects[2]);
    Scene.NbAddedObjects = 4;
    QueueMacroAnswer("5");
    TextEntryC(9);
    EXPECT_EQ(names(true), (std::vector<std::string>{"C", "D", "A", "B"}));

    // Mode 16: one object named exactly so is current without a selection; two are selected.
    TOGGLE_SELECTION = 0;
    QueueMacroAnswer("A");
    addSelectNamesStrictC();
    EXPECT_EQ(Scene.CurrentWorldObject, 2);
    EXPECT_EQ(selected(4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    std::snprintf(Scene.AddedObjects[0]->Name, sizeof Scene.AddedObjects[0]->Name, "A");
    QueueMacroAnswer("A");
    addSelectNamesStrictC();
    EXPECT_EQ(selected(4), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    EXPECT_EQ(lines.back(), "SELECTADDEDSTRICT A");

    // Mode 6: two selected objects whose selected impostors stand for them, named "wall".
    TOGGLE_ADDED = 1;
    Scene.AddedObjects[2]->ImpostorIndex = 0;
    Scene.AddedObjects[3]->ImpostorIndex = 1;
    for (int i = 0; i < 4; i++) WorldObjectSelected[i] = 1;
    QueueMacroAnswer("wall");
    TextEntryC(6);
    EXPECT_EQ(names(true), (std::vector<std::string>{"wall0", "wall1", "wall0IMP", "wall1IMP"}));
    EXPECT_STREQ(Scene.AddedObjects[3]->KeyNames, "IMPOSTORNAME \"wall1\"");
    // Modes 7 and 8 by the attribute text; 14 appends to the selected ones.
    Scene.AddedObjects[2]->ImpostorIndex = Scene.AddedObjects[3]->ImpostorIndex = -1;
    QueueMacroAnswer("wall1");
    addSelectByScriptC();
    EXPECT_EQ(selected(4), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(Scene.CurrentWorldObject, 3);
    QueueMacroAnswer("wall1");
    addSelectByScriptLessC();
    EXPECT_EQ(selected(4), (std::vector<int>{0, 0, 1, 0}));  // objects without a text never
    QueueMacroAnswer("SPEED 2");
    TextEntryC(14);
    EXPECT_STREQ(Scene.AddedObjects[2]->KeyNames, "IMPOSTORNAME \"wall0\"\r\nSPEED 2");

    // Mode 18 with the current index changes nothing and shows no tooltip; another moves it.
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 1;
    QueueMacroAnswer("ok");
    TextEntryC(18);
    EXPECT_TRUE(tooltips.empty());
    EXPECT_EQ(names(false), (std::vector<std::string>{"wall", "door", "tower"}));
    QueueMacroAnswer("2");
    TextEntryC(18);
    EXPECT_EQ(tooltips, (std::vector<std::string>{"CHANGE WORLD OBJECT INDEX"}));
    EXPECT_EQ(names(false), (std::vector<std::string>{"wall", "tower", "door"}));

    // Mode 12: 15 typed shows 9; without a selection on an empty world object, the message with
    // the capital "Object".
    Scene.WorldObjects[0]->Status = 0;
    Scene.CurrentWorldObject = 0;
    QueueMacroAnswer("15");
    TextEntryC(12);
    EXPECT_EQ(SimiliVoronoiIterations, 9);
    EXPECT_EQ(FindController("appstr")->Text("str"), "9");
    EXPECT_EQ(infos, (std::vector<std::string>{"Broke function applies only to a PLAIN/EXTERIOR world Object."}));
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    SimiliVoronoiIterations = 3;

    // Mode 17 with the current texture's own number changes nothing; kept open, its Cancel ends
    // the texture list's wait.
    TEXTURE_NT = 1;
    QueueMacroAnswer("ok");
    TextEntryC(17);
    EXPECT_EQ(Scene.WorldObjects[0]->Faces[0].nT, 0);
    keepOpen();
    MainFrame = 1;
    TextEntryC(17);
    EXPECT_EQ(end_str, 0);
    EXPECT_EQ(MainFrame, 1);  // over the texture list: the frame stays as it was
    EXPECT_EQ(FindController("appstr")->Text("str"), "1");
    FindController("appstr")->Act("doForget");
    EXPECT_EQ(end_str, 1);
    MacroRunning = true;
    DialogsKeepOpen = false;
    // Mode 0: every face of the current texture takes the number typed.
    QueueMacroAnswer("7");
    TextEntryC(0);
    EXPECT_EQ(Scene.WorldObjects[2]->Faces[0].nT, 7);  // "door", texture 1, moved to index 2
    EXPECT_EQ(Scene.WorldObjects[1]->Faces[0].nT, 2);

    TooltipMessage = savedTooltip;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    Scene.Clean();
}

TEST_F(ParamDialogs, NavigationMeshesWithoutATexture) {
    Scene.Clean();
    Scene.WorldObjects[0] = cube("ground", 0);
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    TextureEvictNumber = -1;
    QueueMacroAnswer("cancel");
    NavMeshTextureC();
    EXPECT_EQ(TextureEvictNumber, -1);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    QueueMacroAnswer("3");
    NavMeshTextureC();
    EXPECT_EQ(TextureEvictNumber, 3);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_STREQ(Scene.AddedObjects[0]->Name, "NAV0");
    Scene.Clean();
}


std::vector<std::string> frameNames() {
    std::vector<std::string> out;
    for (const PIC& p : AnimMovie) out.emplace_back(p.name);
    return out;
}
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ParamDialogs, MovieDialogWritesItsFrames) {
    const std::string root = (fs::temp_directory_path() / ("movie-" + std::to_string(getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/Movies");
    char savedExe[sizeof ExecutablePath];
    std::memcpy(savedExe, ExecutablePath, sizeof savedExe);
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", root.c_str());

    // The byte order of the names; one name beginning with the other keeps the order of adding;
    // a name listed already (from another folder) is not added again.
    const struct {
        std::vector<const char*> added;
        std::vector<std::string> listed;
    } orders[] = {
        {{"/a/img10.png", "/a/img2.png", "/a/img1.png"}, {"img1.png", "img10.png", "img2.png"}},
        {{"/a/img2.png", "/a/img1.png", "/a/img10.png"}, {"img1.png", "img10.png", "img2.png"}},
        {{"/a/a.png", "/a/a.png.bak"}, {"a.png", "a.png.bak"}},
        {{"/a/a.png.bak", "/a/a.png"}, {"a.png.bak", "a.png"}},
        {{"/a/ab.png", "/a/a.png"}, {"a.png", "ab.png"}},
        {{"/a/x.png", "/b/x.png"}, {"x.png"}},
    };
    for (const auto& o : orders) {
        AnimMovie.clear();
        for (const char* p : o.added) MOVAddFILE(p);
        SortMovieFrames();
        EXPECT_EQ(frameNames(), o.listed) << o.added[0];
    }
    EXPECT_EQ(AnimMovie[0].path, std::string("/a/x.png"));
    EXPECT_EQ(MoviePath("clip"), root + "/Movies/clip.movie");
    EXPECT_EQ(MoviePath("clip.mov"), root + "/Movies/clip.mov");

    // An empty frame list writes the five letters and a zero count.
    AnimMovie.clear();
    QueueMacroAnswer("empty");
    GenerateMovieC();
    EXPECT_EQ(fileBytes(root + "/Movies/empty.movie"), std::string("MOVIE\0\0\0\0", 9));
    EXPECT_EQ(MainFrame, 1);

    // Rows 0 and 2 of three removed leave the frame of row 1.
    const std::string shots = "/usr/share/doc/libirrlicht-dev/html/";
    for (const char* f : {"007shot.jpg", "008shot.jpg", "010shot.jpg"}) MOVAddFILE((shots + f).c_str());
    keepOpen();
    GenerateMovieC();
    auto* c = FindController("appmovie");
    ASSERT_TRUE(c && c->shown);
    auto* table = static_cast<bwListBox*>(c->Outlet("table"));
    ASSERT_EQ(table->rowCount, 3);
    table->selection[0] = table->selection[2] = 1;
    c->Act("doSub");
    EXPECT_EQ(frameNames(), (std::vector<std::string>{"008shot.jpg"}));
    EXPECT_EQ(table->rowCount, 1);
    c->Act("doForget");
    EXPECT_FALSE(c->shown);
    MacroRunning = true;
    DialogsKeepOpen = false;

    // Three photographs of one size: the movie reads back, each frame a JPEG 2000 image of the
    // input's size.
    AnimMovie.clear();
    QueueMacroAnswer("clip " + shots + "010shot.jpg " + shots + "007shot.jpg " + shots + "008shot.jpg");
    GenerateMovieC();
    EXPECT_EQ(frameNames(), (std::vector<std::string>{"007shot.jpg", "008shot.jpg", "010shot.jpg"}));
    const std::string movie = fileBytes(root + "/Movies/clip.movie");
    ASSERT_GT(movie.size(), 9u);
    const auto* data = reinterpret_cast<const unsigned char*>(movie.data());
    EXPECT_EQ(MovieCountFrames(data, (int)movie.size()), 3);
    for (int k = 0; k < 3; k++) {
        IMAGE_DATAS im{nullptr, 0, 0, 0, 0};
        ASSERT_TRUE(DecodeMovieFrame(data, (int)movie.size(), k, &im)) << k;
        EXPECT_EQ(im.X, 323);
        EXPECT_EQ(im.Y, 256);
        std::free(im.data);
    }
    // The first frame's codestream through the reference decoder.
    const int at = MovieFrameOffset(data, (int)movie.size(), 0);
    ASSERT_GT(at, 0);
    int32_t length = 0;
    std::memcpy(&length, data + at, 4);
    std::ofstream(root + "/f0.jp2", std::ios::binary).write(movie.data() + at + 4, length);
    ASSERT_EQ(std::system(("opj_decompress -quiet -i " + root + "/f0.jp2 -o " + root + "/f0.png >/dev/null 2>&1").c_str()), 0);
    FILE* id = popen(("identify -format '%w %h' " + root + "/f0.png").c_str(), "r");
    char size[64] = "";
    ASSERT_TRUE(id && std::fgets(size, sizeof size, id));
    pclose(id);
    EXPECT_STREQ(size, "323 256");

    // Refused: frames of two sizes, an image that does not read, a name naming another folder;
    // a message each, the old movie kept, nothing else written.
    const struct {
        const char* extra;
        const char* name;
        const char* message;
    } refusals[] = {
        {"002shot.jpg", "clip", "Images must be the same size."},
        {nullptr, "clip", "The image broken.png cannot be read."},
        {nullptr, "../clip", "The movie needs a plain file name."},
    };
    std::ofstream(root + "/broken.png") << "not a picture";
    const std::vector<PIC> three = AnimMovie;
    for (const auto& r : refusals) {
        infos.clear();
        AnimMovie = three;
        if (r.extra) MOVAddFILE((shots + r.extra).c_str());
        if (!r.extra && std::string(r.name) == "clip") MOVAddFILE((root + "/broken.png").c_str());
        QueueMacroAnswer(std::string(r.name));
        GenerateMovieC();
        EXPECT_EQ(infos, (std::vector<std::string>{r.message})) << r.message;
        EXPECT_EQ(fileBytes(root + "/Movies/clip.movie"), movie) << r.message;
    }
    EXPECT_FALSE(fs::exists(root + "/clip"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root + "/Movies"), fs::directory_iterator()), 2);

    AnimMovie.clear();
    std::memcpy(ExecutablePath, savedExe, sizeof savedExe);
    fs::remove_all(root);
}

TEST_F(ParamDialogs, CalculationWindowShowsWhatTheComputationPosts) {
    Scene.Clean();
    keepOpen();
    Scene.shadowMethod = 2;
    CalculateC();
    DialogController* c = FindController("calculate");
    ASSERT_TRUE(c && c->shown);
    EXPECT_EQ(MainFrame, 0);
    EXPECT_EQ(c->Outlet("fullshdmap")->value, 1);
    EXPECT_EQ(c->Outlet("shdedges")->value + c->Outlet("shdmap")->value + c->Outlet("softshdmap")->value, 0);
    c->Act("checkSoftShdMap");
    EXPECT_EQ(selectedrendering, 3);
    EXPECT_EQ(c->Outlet("fullshdmap")->value, 0);
    // The bars posted from a worker thread: 0.50, then 0.53 (no change), 0.56, then 0.98 always.
    const struct {
        float value;
        int shown;
    } steps[] = {{0.50f, 50}, {0.53f, 50}, {0.56f, 56}, {0.58f, 56}, {0.98f, 98}};
    for (const auto& s : steps) {
        std::thread worker([&] { SetCalculateBarC(2, s.value); });
        worker.join();
        CalculateApply();
        EXPECT_EQ(CalculateBarShown(2), s.shown) << s.value;
    }
    EXPECT_EQ(CalculateBarShown(1), 0);
    std::thread worker([] { SetResultInfosC("Aborted."); });
    worker.join();
    CalculateApply();
    EXPECT_EQ(c->Text("status"), "Aborted.");
    // The computation's end closes the window at the main thread's next look.
    CloseCalculateC();
    EXPECT_TRUE(c->shown);
    CalculateApply();
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(MainFrame, 1);
    // Cancel while nothing runs closes it; Proceed starts one computation only.
    CalculateC();
    c->Act("doForget");
    EXPECT_FALSE(c->shown);
    CalculateC();
    EXPECT_EQ(CalculateBarShown(2), 0);
    EXPECT_EQ(c->Text("status"), "");
    c->Act("doProceed");
    EXPECT_EQ(CalculateProceeded, 1);
    const std::string first = IlluminationResult;
    EXPECT_FALSE(first.empty());
    IlluminationResult.clear();
    c->Act("doProceed");  // only the technique again
    EXPECT_TRUE(IlluminationResult.empty());
    c->Act("doForget");
    c->Act("doForget");
    EXPECT_FALSE(c->shown);
    Scene.shadowMethod = 0;
    Scene.Clean();
}

TEST_F(ParamDialogs, AttributeDialogsWriteTheObject) {
    Scene.Clean();
    const char* added[3] = {"tree1", "tree1IMP", "rock"};
    for (int i = 0; i < 3; i++) Scene.AddedObjects[i] = cube(added[i], 0);
    Scene.NbAddedObjects = 3;
    Scene.AddedObjects[1]->ImpostorIndex = 0;
    std::free(Scene.AddedObjects[1]->KeyNames);
    Scene.AddedObjects[1]->KeyNames = strdup("IMPOSTORNAME \"tree1\"");
    Scene.AddedObjects[0]->Status = 4;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 1;
    // Status 4 opens with its box on; pressing the first kind leaves it on; OK keeps 4. The
    // rename reaches the impostor: its text names oak, tree1IMP becomes oakIMP.
    keepOpen();
    AttributesC(1, 0);
    DialogController* c = FindController("attradd");
    ASSERT_TRUE(c && c->shown);
    EXPECT_EQ(UpdateStuffs.load(), 1);
    EXPECT_EQ(c->Outlet("swb4")->value, 1);
    c->Act("swbfn1");
    EXPECT_EQ(c->Outlet("swb4")->value, 1);
    c->SetText("name", "oak");
    c->Act("propfn5");  // the sphere
    c->Act("doOk");
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(Scene.AddedObjects[0]->Status, 4);
    EXPECT_STREQ(Scene.AddedObjects[0]->Name, "oak");
    EXPECT_STREQ(Scene.AddedObjects[1]->Name, "oakIMP");
    EXPECT_STREQ(Scene.AddedObjects[1]->KeyNames, "IMPOSTORNAME \"oak\"");
    EXPECT_EQ(Scene.AddedCollisionShape[0], 4);
    EXPECT_EQ(lines, (std::vector<std::string>{"SETSPHERE", "ENVMAPPING 0"}));
    // New lights: the first becomes the whole text, the second its second line; a third: the
    // message only.
    MacroRunning = true;
    DialogsKeepOpen = false;
    lines.clear();
    // A status or shape that is no small number changes nothing (a word made the object empty,
    // 2147483647 overflowed).
    Scene.AddedObjects[2]->Status = 2;
    for (const char* answer : {"status=abc prop=x", "status=2147483647 prop=2147483647", "status=-1 prop=1e3"}) {
        QueueMacroAnswer(answer);
        AttributesC(1, 2);
        EXPECT_EQ(Scene.AddedObjects[2]->Status, 2) << answer;
    }
    lines.clear();
    QueueMacroAnswer("env=on noshadow=on");
    AttributesC(1, 2);
    EXPECT_EQ(Scene.AddedObjects[2]->Env, 1);
    EXPECT_TRUE(Scene.AddedObjects[2]->Status2 & 8);
    keepOpen();
    AttributesC(1, 2);
    QueueMacroAnswer("1 0.85 0.3 0.5 16 2 1 0");
    MacroRunning = true;  // the light dialog answered
    c->Act("bnouv");
    ASSERT_TRUE(Scene.AddedObjects[2]->KeyNames);
    EXPECT_EQ(std::string(Scene.AddedObjects[2]->KeyNames).rfind("INIT : ", 0), 0u) << Scene.AddedObjects[2]->KeyNames;
    QueueMacroAnswer("0 0 1 0.3 8 0 1 0");
    c->Act("bnouv");
    EXPECT_NE(std::string(Scene.AddedObjects[2]->KeyNames).find("\r\nINIT : "), std::string::npos);
    EXPECT_GT(Scene.AddedObjects[2]->ObjectLights[1].Attenuation, 0.0f);
    c->Act("bnouv");
    EXPECT_EQ(infos, (std::vector<std::string>{"Two dynamic lights are already defined."}));
    c->Act("doForget");
    MacroRunning = false;

    // The world-object dialog: plain, no smoothing records SETPLAIN then SMOOTHING 0.
    Scene.WorldObjects[0] = cube("ground", 0);
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    Scene.WorldSmoothing[0] = 1;
    TOGGLE_ADDED = 0;
    lines.clear();
    MacroRunning = true;
    Scene.WorldObjects[0]->Status = 2;
    QueueMacroAnswer("status=abc");
    AttributesC(0, 0);
    EXPECT_EQ(Scene.WorldObjects[0]->Status, 2);  // a word chose status 0
    lines.clear();
    QueueMacroAnswer("status=1 smooth=off name=floor");
    AttributesC(0, 0);
    EXPECT_EQ(Scene.WorldObjects[0]->Status, 1);
    EXPECT_EQ(Scene.WorldSmoothing[0], 0);
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "floor");
    EXPECT_EQ(lines, (std::vector<std::string>{"SETPLAIN", "SMOOTHING 0"}));
    Scene.Clean();
}

TEST_F(ParamDialogs, SceneTablesMakeTheSelection) {
    // The attribute text as a row shows it.
    const struct {
        const char* text;
        const char* row;
    } texts[] = {{nullptr, ""}, {"a\nb", " ( a | b ) "}, {"a\r\nb\r\n", " ( a | b |  ) "}, {"", " (  ) "}};
    for (const auto& c : texts) EXPECT_STREQ(convertss(c.text), c.row) << (c.text ? c.text : "null");

    Scene.Clean();
    for (int i = 0; i < 6; i++) {
        const std::string n = "w" + std::to_string(i);
        Scene.WorldObjects[i] = cube(n.c_str(), 0);
    }
    Scene.NbWorldObjects = 6;
    Scene.AddedObjects[0] = cube("lamp", 0);
    std::free(Scene.AddedObjects[0]->KeyNames);
    Scene.AddedObjects[0]->KeyNames = strdup("a\r\nb");
    Scene.NbAddedObjects = 1;
    Scene.CurrentWorldObject = 1;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    keepOpen();
    RunCommand(666, 523, 0);
    auto* c = FindController("props");
    ASSERT_TRUE(c && c->shown);
    auto* wo = static_cast<bwListBox*>(c->Outlet("tableWO"));
    auto* add = static_cast<bwListBox*>(c->Outlet("tableADD"));
    ASSERT_EQ(wo->rowCount, 6);
    ASSERT_EQ(add->rowCount, 1);
    // The current world object is marked; the added table, of the other kind, has no mark.
    EXPECT_STREQ(wo->rows[0], "[0] w0 (v:8,f:12) ");
    EXPECT_STREQ(wo->rows[1], "[*1] w1 (v:8,f:12) ");
    EXPECT_STREQ(add->rows[0], "[0] lamp (v:8,f:12)  ( a | b ) ");
    // Rows 2 and 5 chosen in the world table: a multiple selection whose current object is 5.
    wo->selection[2] = wo->selection[5] = 1;
    c->DrawOver(0, 0);
    EXPECT_EQ(table_view_WOADD, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 5);
    c->Act("doOk");
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 5);
    EXPECT_EQ(std::vector<int>(WorldObjectSelected, WorldObjectSelected + 6), (std::vector<int>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(table_view_WOADD, -1);
    EXPECT_EQ(init_list_box_strings, -1);
    // Opened again: the selected objects are the marked rows.
    RunCommand(666, 523, 0);
    EXPECT_STREQ(wo->rows[2], "[*2] w2 (v:8,f:12) ");
    EXPECT_STREQ(wo->rows[1], "[1] w1 (v:8,f:12) ");
    // Only row 3: no multiple selection. The added table clicked: the editor turns to added
    // objects, and OK makes the selection of that kind.
    wo->selection[3] = 1;
    c->DrawOver(0, 0);
    c->Act("doOk");
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 3);
    MacroRunning = true;
    DialogsKeepOpen = false;
    QueueMacroAnswer("w:4 a:0");
    RunCommand(666, 523, 0);
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(WorldObjectSelected[0], 1);
    EXPECT_EQ(WorldObjectSelected[3], 1);  // the world objects' entries are not that kind's
    // Cancel changes nothing.
    QueueMacroAnswer("cancel");
    RunCommand(666, 523, 0);
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    std::fill(WorldObjectSelected, WorldObjectSelected + 8, 0);
    Scene.Clean();
}

TEST_F(ParamDialogs, TextureListShowsAndSetsItsSlots) {
    const struct {
        long long bytes;
        const char* text;
    } figures[] = {{262144, "256.00 Ko"}, {1048575, "1024.00 Ko"}, {1048576, "1.00 Mo"}, {4194304, "4.00 Mo"}};
    for (const auto& f : figures) EXPECT_EQ(TextureMemoryFigure(f.bytes), f.text) << f.bytes;

    Scene.Clean();
    InitTextureZero(0, 256);
    InitTextureZero(3, 512);
    InitTextureZero(7, 1024);
    Scene.Textures[3].glowValue = 0x0A5F;
    Scene.Textures[3].glowMode = 3;
    Scene.Textures[3].opacity = 60;
    Scene.WorldObjects[0] = cube("ground", 0);
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    SELECTED_TEXTURE = -1;
    keepOpen();
    TEXModifierC(0);
    auto* c = FindController("texmod");
    ASSERT_TRUE(c && c->shown);
    EXPECT_EQ(texturemodifier, 1);
    EXPECT_EQ(MainFrame, 0);
    auto* table = static_cast<bwListBox*>(c->Outlet("table"));
    ASSERT_EQ(table->rowCount, 3);
    EXPECT_STREQ(table->rows[0], "Texture n°0");
    EXPECT_STREQ(table->rows[1], "Texture n°3");
    EXPECT_STREQ(table->rows[2], "Texture n°7");
    // The second row: slot 3, its glow colour's three fields, opacity and mode on the sliders.
    table->selected = 1;
    c->Act("tableViewSelectionDidChange");
    EXPECT_EQ(TEXTURE_NT, 3);
    const char* names[5] = {"sliderR", "sliderG", "sliderB", "sliderOpacity", "sliderOverGlow"};
    const int steps[5] = {1000, 333, 667, 600, 1000};  // 15, 5, 10 of 15; 60 of 100; 3 of 3
    for (int i = 0; i < 5; i++) EXPECT_EQ(c->Outlet(names[i])->value, steps[i]) << names[i];
    char packed[64];
    std::snprintf(packed, sizeof packed, "PNG size=%5.1f Ko", Scene.Textures[3].pngSize / 1024.0);
    const std::string desc = std::string("Texture n°3\r\nWidth:512\r\nHeight:512\r\nMem:1.00 Mo\r\n") + packed;
    EXPECT_EQ(c->Text("desc"), desc);
    ASSERT_NE(c->Picture(), nullptr);
    EXPECT_EQ(c->Picture()->width, 512);
    // Bump view without a bump map: the preview and text stay.
    c->Act("doShow");
    EXPECT_EQ(c->Text("desc"), desc);
    c->Act("doShow");
    c->Act("doForget");
    EXPECT_EQ(texturemodifier, 0);

    // Answered: the slider values cut to whole numbers (7.9 gives 7, 2.6 gives 2) and stored by Apply.
    MacroRunning = true;
    DialogsKeepOpen = false;
    QueueMacroAnswer("row=0 r=7.9 g=0 b=1 opacity=100 glow=2.6 doApply");
    TEXModifierC(0);
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(TEXTURE_NT, 0);
    EXPECT_EQ(Scene.Textures[0].glowValue, 7 + 256);
    EXPECT_EQ(Scene.Textures[0].glowMode, 2);
    EXPECT_EQ(texturemodifier, 1);  // OK leaves it set
    EXPECT_EQ(Scene.WorldObjects[0]->Faces[0].nT, 0);  // opened to edit: OK gives nothing
    // The strip's tile beyond the rows: nothing selected, the sliders kept.
    SELECTED_TEXTURE = 5;
    keepOpen();
    TEXModifierC(1);
    EXPECT_EQ(TEXTURE_NT, 0);
    EXPECT_EQ(c->Outlet("sliderR")->value, (int)std::lround(7.9f / 15 * 1000));
    // Opened to set: the strip's tile 2 (slot 7) chosen; OK ("Set") gives it to the object.
    c->Act("doForget");
    SELECTED_TEXTURE = 2;
    TAG_ALL = 1, TAG_GROUND = 0, TAG_WHOLE_SCENE = 0;
    TEXModifierC(1);
    EXPECT_EQ(TEXTURE_NT, 7);
    lines.clear();
    c->Act("doOk");
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(Scene.WorldObjects[0]->Faces[0].nT, 7);
    EXPECT_EQ(lines, std::vector<std::string>{"TEXTURE 7"});
    // Erase, then insert, through the list: the rows follow.
    SELECTED_TEXTURE = 1;
    TEXModifierC(0);
    EXPECT_EQ(TEXTURE_NT, 3);
    c->Act("doErase");
    EXPECT_EQ(table->rowCount, 2);
    EXPECT_STREQ(table->rows[1], "Texture n°7");
    // The rename moves slot 7 to slot 9 through the text entry, waited for.
    table->selected = 1;
    c->Act("tableViewSelectionDidChange");
    MacroRunning = true;
    DialogsKeepOpen = false;
    QueueMacroAnswer("9");
    c->Act("doRename");
    EXPECT_EQ(SELECTED_TEXTURE, 0);
    EXPECT_EQ(table->rowCount, 2);
    EXPECT_STREQ(table->rows[1], "Texture n°9");
    EXPECT_EQ(Scene.WorldObjects[0]->Faces[0].nT, 9);
    c->Act("doForget");
    // Reload: the second row's slot read from a picture through the texture browser, the list
    // shown again (the texture folder the browser moves put back after).
    char savedTextures[sizeof current_path_textures];
    std::memcpy(savedTextures, current_path_textures, sizeof savedTextures);
    const std::string picture = (fs::temp_directory_path() / ("reload-" + std::to_string(getpid()) + ".png")).string();
    std::vector<unsigned char> red(256 * 128 * 4, 255);
    IMAGE_DATAS image{red.data(), 256, 128, 1, 0};
    QUICKSAVE_PNG(picture.c_str(), &image, 0);
    SELECTED_TEXTURE = -1;
    QueueMacroAnswer("row=1 doReloadTexture");
    QueueMacroAnswer(picture);
    TEXModifierC(0);
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(TEXTURE_NT, 9);
    EXPECT_EQ(Scene.Textures[9].width, 256);
    EXPECT_EQ(Scene.Textures[9].height, 128);
    EXPECT_FALSE(bumpload);
    std::memcpy(current_path_textures, savedTextures, sizeof savedTextures);
    fs::remove(picture);
    SELECTED_TEXTURE = -1;
    TAG_ALL = 0;
    Scene.Clean();
}

TEST_F(ParamDialogs, SettingsApplyAndKeepTheSwitches) {
    // A scratch user data folder for android.cfg and the options file.
    const std::string root = (fs::temp_directory_path() / ("settings-" + std::to_string(getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    char savedExe[sizeof ExecutablePath], savedParent[sizeof parentdir], savedTextures[sizeof current_path_textures];
    std::memcpy(savedExe, ExecutablePath, sizeof savedExe);
    std::memcpy(savedTextures, current_path_textures, sizeof savedTextures);  // the image browser moves it
    std::memcpy(savedParent, parentdir, sizeof savedParent);
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", root.c_str());
    std::snprintf(parentdir, sizeof parentdir, "%s", root.c_str());
    static int rebuilt = 0;
    rebuilt = 0;
    void (*savedRegenerate)(ZOR*, int, float, CVector) = VEGETAL_REGENERATE;
    VEGETAL_REGENERATE = [](ZOR*, int, float, CVector) { rebuilt++; };
    const int savedIcons = params_icons_family, savedX = TRI_screen_x, savedThreads = THREADSCALC;
    const int savedLightmap = DEF_SIZE_LIGHTMAP_INIT;
    Scene.Clean();
    Scene.NbVegetals = 2;
    Scene.MetaballPlants = 1;
    params_icons_family = 1;
    TRI_screen_x = 320;
    TAG_RELOAD_ICONS = 0;

    // Icon family 1 shows the slider at 2 (its first whole step); the slider at 3 stores 2.
    keepOpen();
    exit_settings = 0;
    SettingsC();
    DialogController* c = FindController("settings");
    ASSERT_TRUE(c && c->shown);
    EXPECT_EQ(MainFrame, 0);
    EXPECT_EQ(c->Outlet("skin")->value, 1);
    EXPECT_EQ(c->Outlet("meta")->value, 1);
    EXPECT_EQ(c->Outlet("rigid")->value, 0);
    EXPECT_EQ(c->Outlet("android")->value, 0);  // off without android.cfg
    // Threaded calculation toggled twice: as before.
    for (int k = 0; k < 2; k++) c->Act("checkMultithread");
    EXPECT_EQ(THREADSCALC, savedThreads);
    EXPECT_EQ(c->Outlet("multithread")->value, savedThreads ? 1 : 0);
    // Meta to rigid, then Cancel: the switch stays, the plants are not rebuilt.
    c->Act("checkRigid");
    EXPECT_EQ(Scene.MetaballPlants, 0);
    EXPECT_EQ(c->Outlet("meta")->value, 0);
    c->Act("doForget");
    EXPECT_EQ(exit_settings, -1);
    EXPECT_EQ(Scene.MetaballPlants, 0);
    EXPECT_EQ(rebuilt, 0);
    EXPECT_EQ(params_icons_family, 1);
    // Opened again (rigid now), meta chosen, the slider at 3, fields typed: OK rebuilds both
    // plants; a field that is no number keeps its value.
    SettingsC();
    c->Act("checkMeta");
    c->Outlet("skin")->value = 2;
    c->Act("change");
    const struct {
        const char* field;
        const char* text;
    } typed[] = {{"trix", "abc"}, {"triy", "480"}, {"lsize", "64"}, {"textures", "/tmp/tex"}};
    for (const auto& f : typed) c->SetText(f.field, f.text);
    c->Act("checkAndroid");
    c->Act("doOk");
    EXPECT_FALSE(c->shown);
    EXPECT_EQ(exit_settings, 1);
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(params_icons_family, 2);
    EXPECT_EQ(TAG_RELOAD_ICONS, 1);
    EXPECT_EQ(TRI_screen_x, 320);
    EXPECT_EQ(TRI_screen_y, 480);
    EXPECT_EQ(DEF_SIZE_LIGHTMAP_INIT, 64);
    EXPECT_EQ(Scene.LightmapSize, 64);
    EXPECT_STREQ(TEXTURES_DIRECTORY, "/tmp/tex");
    EXPECT_TRUE(AndroidKitEnabled());
    // The settings command, answered: the kit switched off, a wallpaper chosen through the image
    // browser, the options file written.
    MacroRunning = true;
    DialogsKeepOpen = false;
    const std::string picture = root + "/wall.png";
    std::vector<unsigned char> grey(8 * 8 * 4, 128);
    IMAGE_DATAS image{grey.data(), 8, 8, 1, 0};
    QUICKSAVE_PNG(picture.c_str(), &image, 0);
    ASSERT_TRUE(fs::exists(picture));
    QueueMacroAnswer("android=off icons=1 wallpaper=" + picture);
    RunCommand(666, 296, 0);
    EXPECT_STREQ(NameOfBackGroundImage, picture.c_str());
    EXPECT_EQ(exit_settings, 1);
    EXPECT_FALSE(AndroidKitEnabled());
    EXPECT_EQ(params_icons_family, 0);
    EXPECT_TRUE(fs::exists(root + "/3d_kestomar.cfg"));
    EXPECT_EQ(rebuilt, 2);
    // A slider answered with no number keeps its place (NaN became the icon family INT_MAX).
    for (const char* answer : {"icons=nan", "icons=-nan"}) {
        QueueMacroAnswer(answer);
        RunCommand(666, 296, 0);
        EXPECT_EQ(params_icons_family, 0) << answer;
    }

    VEGETAL_REGENERATE = savedRegenerate;
    params_icons_family = savedIcons, TRI_screen_x = savedX, THREADSCALC = savedThreads;
    DEF_SIZE_LIGHTMAP_INIT = SIZE_LIGHTMAPS = savedLightmap;
    TEXTURES_DIRECTORY[0] = 0;
    NameOfBackGroundImage[0] = 0;
    TAG_RELOAD_ICONS = 0;
    std::memcpy(ExecutablePath, savedExe, sizeof savedExe);
    std::memcpy(parentdir, savedParent, sizeof savedParent);
    std::memcpy(current_path_textures, savedTextures, sizeof savedTextures);
    Scene.NbVegetals = 0;
    Scene.Clean();
    fs::remove_all(root);
}

TEST_F(ParamDialogs, TextEntryCommandsOpenTheirModes) {
    Scene.Clean();
    void (*savedDialogInfos)(const char*) = DialogInfos;
    DialogInfos = POK_INFO;
    char savedBase[sizeof ObjectBaseName];
    std::memcpy(savedBase, ObjectBaseName, sizeof savedBase);
    const char* const NOTHING_TO_DO = "There is nothing to do with your selection.";
    struct Case {
        const char* what;
        int id;
        std::function<void()> setup;
        const char* answer;  // null: the command opens nothing (the answer stays queued)
        std::function<bool()> done;
        const char* message;  // the refusal infos, or null
    };
    const auto worlds = [] {
        Scene.Clean();
        const char* names[3] = {"wall", "door", "roof"};
        for (int i = 0; i < 3; i++) Scene.WorldObjects[i] = cube(names[i], i);
        Scene.NbWorldObjects = 3;
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    };
    const Case cases[] = {
        {"texture search without objects", 46016, [] { Scene.Clean(); }, nullptr, [] { return true; }, NOTHING_TO_DO},
        {"texture search of world objects", 46016, worlds, "1",
         [] { return seltex_world == 1 && TOGGLE_SELECTION == 1 && WorldObjectSelected[1] == 1 && WorldObjectSelected[0] == 0; },
         nullptr},
        {"names in added mode", 301, [&] { worlds(); TOGGLE_ADDED = 1; }, nullptr, [] { return true; }, NOTHING_TO_DO},
        {"names of the selected world objects", 301,
         [&] {
             worlds();
             TOGGLE_SELECTION = 1;
             WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
             WorldObjectSelected[1] = 0;
         },
         "brick",
         [] {
             return std::strcmp(Scene.WorldObjects[0]->Name, "brick") == 0 &&
                    std::strcmp(Scene.WorldObjects[1]->Name, "door") == 0 &&
                    std::strcmp(SELECTBYNAME_search_name, "GLAK") == 0;
         },
         nullptr},
        {"added names outside added mode", 644, worlds, nullptr, [] { return true; }, NOTHING_TO_DO},
        {"attribute line without added objects", 15004, worlds, nullptr, [] { return true; }, NOTHING_TO_DO},
        {"transparency of a texture", 46012, worlds, "2",
         [] { return Scene.WorldObjects[2]->Faces[0].ref != 0 && Scene.WorldObjects[0]->Faces[0].ref == 0; },
         nullptr},
        {"base name", 15011, worlds, "ROCK", [] { return std::strcmp(ObjectBaseName, "ROCK") == 0; }, nullptr},
        {"world index with a multiple selection", 384, [&] { worlds(); TOGGLE_SELECTION = 1; }, nullptr,
         [] { return true; }, nullptr},
        {"added index in world mode", 387, worlds, nullptr, [] { return true; }, nullptr},
        {"world index", 384, worlds, "2", [] { return std::strcmp(Scene.WorldObjects[2]->Name, "wall") == 0; }, nullptr},
        {"pivot name in added mode", 15686, [&] { worlds(); TOGGLE_ADDED = 1; }, nullptr, [] { return true; }, nullptr},
        {"poke", 284, worlds, "1 3",
         [] { return Scene.WorldObjects[0]->Vertices[1].Index[0] == 12; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        infos.clear();
        ClearMacroAnswers();
        QueueMacroAnswer(c.answer ? c.answer : "unused");
        RunCommand(666, c.id, 0);
        EXPECT_TRUE(c.done());
        // A command that opens nothing leaves its answer queued.
        std::string left;
        EXPECT_EQ(TakeMacroAnswer(&left), c.answer == nullptr);
        EXPECT_EQ(infos, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    std::memcpy(ObjectBaseName, savedBase, sizeof savedBase);
    DialogInfos = savedDialogInfos;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    std::fill(WorldObjectSelected, WorldObjectSelected + 8, 0);
    Scene.Clean();
}

// The flatten and reflection dialogs: their sliders' labels, OK with the units shown (the flatten
// line and its draping agree), values held to the range, a word that is no number, Cancel; each
// ends with its flag, its window closed and the frame given back.
TEST_F(ParamDialogs, FlattenAndReflectionDialogs) {
    auto floor = [] {
        CObject3D* o = new CObject3D;
        o->Init(4, 2);
        const float c[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
        for (int v = 0; v < 4; v++) o->Vertices[v].Stok.Init(c[v][0], 0, c[v][1]);
        o->Faces[0].Init(0, 1, 2);
        o->Faces[1].Init(0, 2, 3);
        o->SetFaces();
        o->Coo = o->Rot = vmake(0, 0, 0);
        o->CalculateNormals(-1);
        return o;
    };
    auto scene = [&] {
        Scene.Clean();
        Scene.WorldObjects[0] = floor();
        CObject3D* p = new CObject3D;
        p->Init(2, 0);
        p->Vertices[0].Stok = vmake(1, -3, 1);  // above the floor (smaller y is higher)
        p->Vertices[1].Stok = vmake(-1, 2, 0);  // below it
        p->Coo = p->Rot = vmake(0, 0, 0);
        Scene.WorldObjects[1] = p;
        Scene.NbWorldObjects = 2;
        Scene.CurrentWorldObject = 1;
        Scene.PreviousWorldObject = 0;
        lines.clear();
        return p;
    };
    DialogController* flatten = FindController("flatten");
    ASSERT_TRUE(flatten);
    EXPECT_EQ(flatten->Text("label"), "Value: 0.500");
    struct Case {
        const char* answer;
        const char* line;  // null: nothing done
        float offset;
        const char* label;
    } const cases[] = {
        {"ok", "FLATTEN 500", 0.5f, "Value: 0.500"},
        {"750.6", "FLATTEN 750", 0.75f, "Value: 0.750"},  // the units the label shows
        {"2000", "FLATTEN 1000", 1.0f, "Value: 1.000"},   // held to the range
        {"high", "FLATTEN 1000", 1.0f, "Value: 1.000"},   // no number: the slider as it was
        {"-3", "FLATTEN 0", 0.0f, "Value: 0.000"},
        {"cancel", nullptr, 0, "Value: 0.000"},
    };
    for (const Case& c : cases) {
        CObject3D* p = scene();
        QueueMacroAnswer(c.answer);
        FlattenC();
        EXPECT_EQ(FlattenDialog, 0) << c.answer;
        EXPECT_EQ(MainFrame, 1) << c.answer;
        EXPECT_TRUE(OpenDialogs().empty()) << c.answer;
        EXPECT_EQ(flatten->Text("label"), c.label) << c.answer;
        if (!c.line) {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(p->Vertices[0].Stok.y, -3.0f);
            continue;
        }
        EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.answer;
        EXPECT_FLOAT_EQ(p->Vertices[0].Stok.y, -c.offset) << c.answer;  // onto the floor, the offset above
        EXPECT_FLOAT_EQ(p->Vertices[1].Stok.y, 0.0f) << c.answer;
    }
    // Kept open, the bridge raises the flag until Cancel.
    keepOpen();
    FlattenC();
    EXPECT_EQ(FlattenDialog, 1);
    EXPECT_TRUE(flatten->shown);
    flatten->Act("doForget");
    EXPECT_EQ(FlattenDialog, 0);
    EXPECT_FALSE(flatten->shown);
    MacroRunning = true;
    DialogsKeepOpen = false;

    // The reflection dialog shows the tagged face's slot's opacity; OK makes the faces a mirror.
    scene();
    Scene.WorldObjects[1]->Free();
    delete Scene.WorldObjects[1];
    Scene.WorldObjects[1] = nullptr;
    Scene.NbWorldObjects = 1;
    CObject3D* f = Scene.WorldObjects[0];
    Scene.CurrentWorldObject = 0;
    std::vector<unsigned char> px(4 * 4 * 4, 200);
    IMAGE_DATAS im{px.data(), 4, 4, 1, 0};
    ASSERT_EQ(LoadTextureIM(6, &im, 40, 0, 0, 0, 0), 0);
    Scene.WaitThreads();
    for (int k = 0; k < f->nFaces; k++) f->Faces[k].nT = 6;
    f->Faces[1].tag2 = 1;
    Scene.Textures[6].opacity = 40;
    DialogController* reflect = FindController("reflect");
    ASSERT_TRUE(reflect);
    QueueMacroAnswer("ok");
    ReflectC();
    EXPECT_EQ(setprops_texture_nt, 6);
    EXPECT_EQ(reflect->Text("label"), "Value: 0.400");
    EXPECT_EQ(lines, std::vector<std::string>{"FACES SETREFLECT 6 40"});
    EXPECT_EQ(f->Rare->nPlanes, 1);
    EXPECT_EQ(endappreflect, 1);
    EXPECT_EQ(MainFrame, 1);
    // Values held to 0..100; Cancel changes nothing.
    lines.clear();
    QueueMacroAnswer("250");
    ReflectC();
    EXPECT_EQ(lines, std::vector<std::string>{"FACES SETREFLECT 6 100"});
    EXPECT_EQ(Scene.Textures[6].opacity, 100);
    lines.clear();
    QueueMacroAnswer("cancel");
    ReflectC();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(endappreflect, 1);
    EXPECT_EQ(f->Rare->nPlanes, 2);
    // Kept open, the command waits while the window is up; OK ends the wait's flag.
    keepOpen();
    ReflectC();
    EXPECT_EQ(endappreflect, 0);
    EXPECT_TRUE(reflect->shown);
    reflect->Act("doOk");
    EXPECT_EQ(endappreflect, 1);
    EXPECT_FALSE(reflect->shown);
    EXPECT_EQ(f->Rare->nPlanes, 3);
    Scene.EraseTexture(6);
    Scene.Clean();
}

}  // namespace
