// The per-frame programme without a window (MainFrame 0: the frame function is not called): the
// posted commands, the re-entry guard, the function keys, the freehand shape, the movie steps,
// the toolbar bridge; the start-up's default script.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "collision/bspvolumic.h"
#include "scriptlib/script_meshes.h"
#include "editor/panels.h"
#include "editor/prog.h"
#include "mesh/object3d.h"
#include "editor/toolbarstate.h"
#include "scene/zor.h"
#include "animation/keyframes.h"
#include "modelling/genparams.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"

#include "editor/tests/savedhooks.h"
#include "platform/headless/gltest.h"

#include "render/3d_api_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The IDs the executor came to since the fixture's start, in order.
std::vector<int> executed;
int ran(int id) { return (int)std::count(executed.begin(), executed.end(), id); }

struct Frame : testing::Test {
    SavedEditorHooks saved;
    // No window: a device an earlier test of the process made has no context now, and a new
    // scene's textures and effects or F5's quick-ball textures would be made in none (and the
    // device's effects, which the later GL tests use, replaced by unusable ones).
    C3DAPIBASE* device = Scene.RenderDevice;
    const int deviceObjects = Render.DeviceObjectsCreated;
    // F5's stop puts back the near and far planes the editor's start kept, which these tests
    // do not run: kept as it would, and the device's planes put back at the end (a later GL
    // test drew through a projection of equal planes, all NaN).
    float front = FRONT, back = BACK, savedFront = SAVE_FRONT_VALUE, savedBack = SAVE_BACK_VALUE;
    float nearPlane = Render.Near, farPlane = Render.Far;
    ~Frame() override {
        Scene.RenderDevice = device;
        ExecutorCaseStep = nullptr;
        FRONT = front, BACK = back, SAVE_FRONT_VALUE = savedFront, SAVE_BACK_VALUE = savedBack;
        Render.Near = nearPlane, Render.Far = farPlane;
        Render.DeviceObjectsCreated = deviceObjects;
    }
    void SetUp() override {
        SAVE_FRONT_VALUE = FRONT;
        SAVE_BACK_VALUE = BACK;
        Scene.RenderDevice = nullptr;
        Render.DeviceObjectsCreated = 0;
        EditorHooks();
        MainFrame = 0;  // no frame function: these steps need no window
        ANIM = 0;
        recurs = 0;
        do_ID = do_EXEC = command_act = COMMAND_CREATE_FUNCTION = -1;
        std::memset(TabKeys, 0, sizeof(int) * 512);
        Bouton[0] = Bouton[1] = 0;
        ResetInputRecord();
        TOGGLE_ARTIST_MESH = 0;
        shape_artistmesh.Free();
        MAPPEREDIT_MANIA = 0;
        ClearStandInLog();
        ClearEditorServiceLog();
        executed.clear();
        ExecutorCaseStep = [](int id, bool) { executed.push_back(id); };
    }
    void frame() { GAMES_PROGRAMME_PRINCIPAL_PLAY(); }
};

TEST_F(Frame, PostedCommands) {
    do_ID = 30069;
    frame();
    EXPECT_EQ(ran(30069), 1);
    EXPECT_EQ(do_ID, -1);
    // Posted while another command runs: dropped, and still reset.
    recurs = 1;
    do_ID = 7;
    frame();
    EXPECT_EQ(ran(7), 0);
    EXPECT_EQ(do_ID, -1);
    recurs = 0;
    // One million plus a command: run once, the post cleared.
    command_act = 1000005;
    frame();
    frame();
    EXPECT_EQ(ran(5), 1);
    EXPECT_EQ(command_act, -1);
    // An action code runs its command (13: Duplicate, of a world object put here); a creation
    // function likewise, once.
    CObject3D* source = new CObject3D;
    source->Cube(1, 1, 1);
    const int before = Scene.NbWorldObjects;
    Scene.WorldObjects[before] = source;
    Scene.NbWorldObjects = before + 1;
    Scene.CurrentWorldObject = before;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    command_act = 13;
    COMMAND_CREATE_FUNCTION = 30074;
    frame();
    EXPECT_EQ(Scene.NbWorldObjects, before + 2);
    while (Scene.NbWorldObjects > before) {
        const int last = --Scene.NbWorldObjects;
        DeleteSceneMesh(Scene.WorldObjects[last]);
    }
    EXPECT_EQ(ran(30074), 1);
    EXPECT_EQ(COMMAND_CREATE_FUNCTION, -1);
    EXPECT_EQ(command_act, -1);
}

// The script library reaches the column's panels by title (setParam's rows).
TEST_F(Frame, ScriptLibraryFindsThePanelsByTitle) {
    EXPECT_EQ(SCRIPT_GET_PANEL_BY_NAME, &GetPanelByName);
    EXPECT_EQ(SCRIPT_GET_PANEL_BY_NAME("No such panel"), nullptr);
}

TEST_F(Frame, ToolbarRecomputedUnlessLoadOrSave) {
    // The new scene releases and remakes the built-in effects, which the GL tests after this one
    // draw with: in the tests' own context (in none they were made in none).
    ASSERT_TRUE(gltest_window(640, 480));
    // The button of 40305 shows the opposite of its rule (an object exists) before each frame.
    const int index = getIndexTB(40305);
    for (int act : {41, 42, 46, -1}) {
        SetUp();
        command_act = act;
        // The save of an earlier round or run writes the file: it is missing for the load.
        std::remove("missing-file.zor");
        std::snprintf(command_str, sizeof command_str, "missing-file.zor");
        const int rule = Scene.NbWorldObjects > 0 || Scene.NbAddedObjects > 0;
        buttons[index].state = !rule;
        frame();
        // The new scene leaves every edit mode and recomputes the buttons itself.
        EXPECT_EQ(buttons[index].state == rule, act == -1 || act == 42) << act;
    }
    SetEnablingStateToolBar();
}

TEST_F(Frame, FunctionKeys) {
    // F1 with the mapping editor open is consumed and changes nothing.
    MAPPEREDIT_MANIA = 1;
    TOGGLE_SHOWTEXTURES = 0;
    TabKeys[260] = 1;
    frame();
    EXPECT_EQ(TabKeys[260], 0);
    EXPECT_EQ(TOGGLE_SHOWTEXTURES, 0);
    // F5 with the mapping editor open is not consumed and does nothing.
    TabKeys[264] = 1;
    frame();
    EXPECT_EQ(TabKeys[264], 1);
    EXPECT_EQ(ANIM, 0);
    MAPPEREDIT_MANIA = 0;
    TabKeys[264] = 0;
    // F5 leaves the light-bulb mode (and the lights' display) before the animation starts; the
    // second F5 stops it with the mode still off.
    TOGGLE_AMPOULES = 1;
    Scene.LightBulbs = 1;
    for (int anim : {1, 0}) {
        TabKeys[264] = 1;
        frame();
        EXPECT_EQ(TabKeys[264], 0);
        EXPECT_EQ(ANIM, anim);
        EXPECT_EQ(TOGGLE_AMPOULES, 0);
        EXPECT_EQ(Scene.LightBulbs, 0);
    }
    // F2 while playing flips the forced panel column; off, the column's width goes to 0.
    ANIM = 1;
    FORCE_DRAW_RIGHT_WINDOW = 1;
    SIZE_RIGHT_WINDOW = 240.0f;
    int column = TOGGLE_SHOWRIGHTWINDOW;
    TabKeys[261] = 1;
    frame();
    EXPECT_EQ(FORCE_DRAW_RIGHT_WINDOW, 0);
    EXPECT_EQ(SIZE_RIGHT_WINDOW, 0.0f);
    EXPECT_EQ(TOGGLE_SHOWRIGHTWINDOW, column);
    ANIM = 0;
    SIZE_RIGHT_WINDOW = 240.0f;
    // F1 shows the strip; the view leaves room for it and the column.
    WX = 1000;
    TabKeys[260] = 1;
    frame();
    EXPECT_EQ(TOGGLE_SHOWTEXTURES, 1);
    EXPECT_EQ(RENDERY, WY - 160);
    TOGGLE_SHOWTEXTURES = 0;
}

TEST_F(Frame, FreehandShape) {
    const struct {
        std::vector<std::pair<int, int>> points;
        int recorded;
        bool built;
    } cases[] = {
        // 2500 pixels squared is rejected, 2501 accepted.
        {{{100, 100}, {150, 100}, {200, 101}}, 2, false},
        {{{100, 100}, {100, 300}, {300, 300}}, 3, false},  // three points: no mesh
        {{{100, 100}, {100, 300}, {300, 300}, {300, 100}}, 4, true},
    };
    // The view's size (no drawing: MainFrame 0) from the tests' own context, whose objects the GL
    // tests after this one keep using (the program's headless window would replace it).
    ASSERT_TRUE(gltest_window(640, 480));
    // The stroke runs the compiled mesh script: a cube a stroke.
    ASSERT_TRUE(CompileMeshScript("Cube(1,1,1);\r\n", nullptr));
    for (const auto& c : cases) {
        SetUp();
        TOGGLE_SHOWTEXTURES = 0;
        TOGGLE_SHOWRIGHTWINDOW = 0;
        TOGGLE_ARTIST_MESH = 1;
        TOGGLE_ADDED = 0;
        for (const auto& p : c.points) {
            Bouton[0] = 1;
            MyUI.mouseX = p.first;
            MyUI.mouseY = p.second;
            frame();
            Bouton[0] = 1;
        }
        EXPECT_EQ(shape_artistmesh.count, c.recorded);
        const int world = Scene.NbWorldObjects;
        Bouton[0] = 0;
        frame();
        EXPECT_EQ(TOGGLE_ARTIST_MESH, 0);
        EXPECT_EQ(Scene.NbWorldObjects, world + (c.built ? 1 : 0));
        EXPECT_EQ(shape_artistmesh.count, 0);
        for (int i = world; i < Scene.NbWorldObjects; i++) ReleaseObject(Scene.WorldObjects[i]);
        Scene.NbWorldObjects = world;
    }
    FreeMeshScripts();
}

TEST_F(Frame, SendMessageBridge) {
    // A toolbar state for a command no button has: nothing changes, the toolbar is refreshed.
    SendMessage(1, 12, 123456, 3);
    const std::vector<std::string> service = EditorServiceLog();
    EXPECT_EQ(std::count(service.begin(), service.end(), std::string("UpdateToolbarC")), 1);
    SendMessage(0, 666, 42, 0);
    EXPECT_EQ(ran(42), 1);
    recurs = 1;
    SendMessage(0, 666, 43, 0);  // refused while a command runs
    EXPECT_EQ(ran(43), 0);
    recurs = 0;
    SendMessage(2, 666, 44, 0);  // another target does nothing
    EXPECT_EQ(ran(44), 0);
}

TEST(Movie, StepsPerAnimationFrame) {
    const struct {
        int speed, k;
    } cases[] = {{10, 5}, {100, 5}, {200, 2}, {250, 2}, {251, 1}, {500, 1}, {501, 1}, {100000, 1}, {0, 5}};
    for (const auto& c : cases) EXPECT_EQ(MovieStepsPerFrame(c.speed), c.k) << c.speed;
}

TEST(Startup, DefaultScript) {
    ResetScriptAnimation();
    const std::string hashes(48, '#');
    std::string expected = "\r\n" + hashes + "\n\r\n";
    for (const char* f : {"void OPEN()", "void LOOP()", "void CLOSE()"})
        expected += std::string(f) + "\r\n{\r\n}\r\n\r\n" + hashes + "\n\r\n";
    EXPECT_EQ(std::string(Text_script_anim), expected);
}

}  // namespace
