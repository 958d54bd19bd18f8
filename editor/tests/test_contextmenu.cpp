// The fixed messages, the toolbar's setters and the context-menu choice.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/contextmenu.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/toolbarstate.h"
#include "gui/edit.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "modelling/spray.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Cubes in the edited scene's lists, released at the end.
struct MemoryScene {
    CObject3D* AddWorldCube() { return Scene.WorldObjects[memoryscene::World(memoryscene::Box(vmake(0, 0, 0)))]; }
    CObject3D* AddAddedCube() { return Scene.AddedObjects[memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)))]; }
    ~MemoryScene() { memoryscene::Clear(); }
};

std::string shown(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

TEST(EditorMessages, FixedTexts) {
    SetMessagesThread();
    void (*const savedInfo)(const char*) = POK_INFO;
    POK_INFO = POK_INFO_Editor;  // as the editor's start-up sets it
    const struct {
        void (*f)();
        const char* text;
    } cases[] = {
        {POK_SAVED, "An picture file (.png) has been saved with your choice."},
        {POK_NOTHING, "There is nothing to do with your selection."},
        {POK_NOTHINGBANK, "You must set up BANK objects first."},
        {POK_USAGE, "The option choosen will be active at next run of the application."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.f), std::string("message: ") + c.text + "\n");
        EXPECT_STREQ(str_Attention, c.text);
    }
    SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 1;
    EXPECT_EQ(shown(POK_SCRIPT), "message: Animation Script has been compiled in **Debug** mode.\n");
    SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 0;
    EXPECT_EQ(shown(POK_SCRIPT), "message: Animation Script has been compiled.\n");
    // The error report shows what str_Attention holds: here the last message again.
    shown(POK_NOTHING);
    EXPECT_EQ(shown(POK_ERRORINSCRIPT), "message: There is nothing to do with your selection.\n");
    // Deferred: kept for the next frame, cut to the buffer.
    DEFER = 0;
    EXPECT_EQ(shown([] { DEFER_INFOS(std::string(2000, 'd').c_str()); }), "");
    EXPECT_EQ(DEFER.load(), 1);
    EXPECT_EQ(std::string(str_Attention), std::string(ATTENTION_SIZE - 1, 'd'));
    DEFER = 0;
    POK_INFO = savedInfo;
}

// The button records as the toolbar shows them: command, kind and initial state by position.
TEST(EditorToolbar, TableAndSetters) {
    const int commands[TOOLBAR_BUTTONS] = {
        40045, 40051, 40047, 40048, 40049, 40050, 40062, 40063, 40064, 40065, 40066, 40067, 40075, 40076, 40077,
        40078, 40079, 40080, 40234, 40236, 40239, 40240, 40241, 40242, 40094, 40095, 40233, 40096, 40202, 40222,
        45000, 45001, 40154, 57175, 40115, 40164, 40204, 40304, 40305, 40179, 40230, 40232, 57275, 15563, 15566};
    for (int k = 0; k < TOOLBAR_BUTTONS; k++) {
        EXPECT_EQ(buttons[k].index, k);
        EXPECT_EQ(buttons[k].command, commands[k]) << k;
        EXPECT_EQ(buttons[k].kind, k < 18 ? 1 : 2) << k;
        EXPECT_EQ(buttons[k].last, -1) << k;
    }
    EXPECT_EQ(buttons[24].state, 3);
    EXPECT_EQ(buttons[25].state, 3);

    // TBset: an unknown id and an unchanged state leave UPDATE_TOOLBAR at 0.
    const int saved = buttons[39].state;
    buttons[39].state = 1;
    UPDATE_TOOLBAR = 0;
    TBset(12345, false);
    EXPECT_EQ(UPDATE_TOOLBAR, 0);
    TBset(40179, true);
    EXPECT_EQ(UPDATE_TOOLBAR, 0);
    EXPECT_EQ(buttons[39].state, 1);
    TBset(40179, false);
    EXPECT_EQ(UPDATE_TOOLBAR, 1);
    EXPECT_EQ(buttons[39].state, 0);
    buttons[39].state = 2;
    UPDATE_TOOLBAR = 0;
    TBset(40179, true);  // the checked bit is kept
    EXPECT_EQ(buttons[39].state, 3);
    EXPECT_EQ(UPDATE_TOOLBAR, 1);
    buttons[39].state = saved;
    UPDATE_TOOLBAR = 0;

    toggle_bank_select = 1;
    ToolbarBank();
    EXPECT_EQ(buttons[44].state, 3);
    toggle_bank_select = 0;
    ToolbarBank();
    EXPECT_EQ(buttons[44].state, 1);
}

TEST(EditorToolbar, ResetLeavesEveryModeAndSelectionRedraws) {
    MemoryScene scene;
    CObject3D* a = scene.AddWorldCube();
    CObject3D* b = scene.AddAddedCube();
    TOGGLE_SELECTION = TOGGLE_AMPOULES = TOGGLE_ADDED = BIDULE_SELECTED = 1;
    SPRAY_MANIA = MAPPEREDIT_MANIA = TOGGLE_GREEN = TOGGLE_POZGREEN = 1;
    Scene.FaceSelectionMode = Scene.VertexSelection = 1;
    for (int c : {40232, 40096, 40202, 40179}) SetToolbarButtonState(getIndexTB(c), 3);
    Scene.RenderMode = 1;
    ResetToolBarAndFunctions();
    for (int v : {TOGGLE_SELECTION, TOGGLE_AMPOULES, TOGGLE_ADDED, BIDULE_SELECTED, SPRAY_MANIA, MAPPEREDIT_MANIA,
                  TOGGLE_GREEN, TOGGLE_POZGREEN, Scene.FaceSelectionMode, Scene.VertexSelection})
        EXPECT_EQ(v, 0);
    for (int c : {40232, 40096, 40202, 40179}) EXPECT_EQ(buttons[getIndexTB(c)].state & 2, 0) << c;
    EXPECT_EQ(buttons[getIndexTB(40115)].state & 2, 2);  // the rendered view stays pressed
    Scene.RenderMode = 0;
    ResetToolBarAndFunctions();
    EXPECT_EQ(buttons[getIndexTB(40115)].state & 2, 0);

    a->Modified = b->Modified = 0;
    TOGGLE_SELECTION = 1;
    UpdateSelctionToolbar();
    EXPECT_EQ(buttons[getIndexTB(40179)].state & 2, 2);
    EXPECT_EQ(a->Modified, 1);
    EXPECT_EQ(b->Modified, 1);
    TOGGLE_SELECTION = 0;
    UpdateSelctionToolbar();
    EXPECT_EQ(buttons[getIndexTB(40179)].state & 2, 0);
}

// The menu kinds by mode, zone and current object.
TEST(EditorContextMenu, Choices) {
    MemoryScene scene;
    // No editor pane open and no one-shot world selection pending (a test run before in the
    // process may leave either: the list switch sets the one-shot).
    edscript = edshaders = 0;
    TOGGLE_TEMPNOADDED = 0;
    Render.WindowWidth = 1000;
    Render.WindowHeight = 800;
    RENDERX = 760;
    TOGGLE_SHOWTEXTURES = 1;
    TOGGLE_SHOWRIGHTWINDOW = 1;
    SIZE_RIGHT_WINDOW = 240;
    SIZE_TRENDER_Y = 160;
    auto at = [](int x, int y) {
        xMouse = x;
        yMouse = y;
    };
    auto choose = [] {
        process_context_menu_id();
        return contextmenuvalue;
    };
    at(100, 700);  // the texture strip
    SELECTED_TEXTURE = 2;
    EXPECT_EQ(choose(), 15750);
    SELECTED_TEXTURE = -1;
    EXPECT_EQ(choose(), -1);
    at(900, 100);  // the panel column
    EXPECT_EQ(choose(), -1);
    at(100, 100);  // the view
    TOGGLE_ADDED = 0;
    Scene.CurrentWorldObject = -1;
    EXPECT_EQ(choose(), 311);  // no current object: the short menu
    CObject3D* a = scene.AddWorldCube();
    Scene.CurrentWorldObject = 0;
    Scene.PreviousWorldObject = -1;
    EXPECT_EQ(choose(), 329);
    TOGGLE_SELECTION = 1;
    EXPECT_EQ(choose(), 3999);
    TOGGLE_SELECTION = 0;
    scene.AddWorldCube();
    EXPECT_EQ(choose(), 313);  // every world object alike
    Scene.PreviousWorldObject = 1;
    EXPECT_EQ(choose(), 105);
    a->nKeys = 1;
    EXPECT_EQ(choose(), 330);
    Scene.PreviousWorldObject = 0;
    EXPECT_EQ(choose(), 331);
    a->nKeys = 0;
    TOGGLE_GREEN = 1;
    EXPECT_EQ(choose(), 326);
    TOGGLE_GREEN = 0;
    TOGGLE_AMPOULES = 1;
    EXPECT_EQ(choose(), 551);
    TOGGLE_AMPOULES = 0;
    scene.AddAddedCube();
    TOGGLE_ADDED = 1;
    EXPECT_EQ(choose(), 312);
    Scene.RenderMode = 1;
    EXPECT_EQ(choose(), 547);
    TOGGLE_ADDED = 0;
    EXPECT_EQ(choose(), 178);
    Scene.RenderMode = 0;
    // A right drag opens nothing, and the drag counter starts again.
    ENTER_MOVING_OBJECT = 40;
    EXPECT_EQ(choose(), -1);
    EXPECT_EQ(ENTER_MOVING_OBJECT, 0);
    TOGGLE_TEMPNOADDED = 1;
    EXPECT_EQ(choose(), 311);
    EXPECT_EQ(TOGGLE_TEMPNOADDED, -1);
    TOGGLE_TEMPNOADDED = 0;
    edscript = 1;
    // The script editor's context of the word under the mouse picks among its menus.
    const int keptContext = TextEditor.menuContext;
    const struct {
        int context, menu;
    } contexts[] = {{1, 59000}, {2, 59001}, {0, 59002}, {-1, 59003}, {-2, 59004}, {-555, 59005}, {-666, 59002}};
    for (const auto& c : contexts) {
        TextEditor.menuContext = c.context;
        EXPECT_EQ(choose(), c.menu) << c.context;
    }
    // As the editor finds it: a quoted picture name under the mouse, then the same selected.
    TextEditor.setText("load(\"sky.PNG\");\n");
    TextEditor.menuContextAt(7);
    EXPECT_EQ(choose(), 59001);
    TextEditor.selline1 = 0, TextEditor.selcol1 = 0, TextEditor.selline2 = 0, TextEditor.selcol2 = 4;
    TextEditor.menuContextEnd();
    EXPECT_EQ(choose(), 59004);
    TextEditor.selline1 = TextEditor.selcol1 = TextEditor.selline2 = TextEditor.selcol2 = -1;
    TextEditor.menuContext = keptContext;
    edshaders = 1;
    EXPECT_EQ(choose(), 59006);
    edscript = edshaders = 0;
    // A tool on: nothing.
    SPRAY_MANIA = 1;
    EXPECT_EQ(choose(), -1);
    SPRAY_MANIA = 0;
    // A module's items once after its script gave them; kept until something else is chosen.
    SCENEMODULE = reinterpret_cast<SecondaryScene*>(&scene);  // only compared with null
    nContextMenuTmpItems = 3;
    EXPECT_EQ(choose(), 666666);
    EXPECT_EQ(nContextMenuTmpItems, 0);
    EXPECT_EQ(choose(), 666666);
    contextmenuvalue = 15750;
    EXPECT_EQ(choose(), -1);
    SCENEMODULE = nullptr;
    EXPECT_EQ(LoadMenu(3, 77), 77);
    contextmenuvalue = -1;
}

}  // namespace
