// The in-window keyboard shortcuts over frames of held keys: keys read every frame against keys
// consumed per press, the clamps, the Command keys with the command line and the script editor,
// stepping through objects, the mapping editor's rectangle and fit, the mapping-coordinate edits.
#include "editor/shortcuts.h"
#include "editor/undo.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/faceselection.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macrolog.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "modelling/spray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int UP = 256, DOWN = 257, LEFT = 258, RIGHT = 259, PAGE_UP = 300, PAGE_DOWN = 301, COMMAND = 338;

int logged(const std::string& line) {
    const auto log = StandInLog();
    return (int)std::count(log.begin(), log.end(), line);
}

struct Shortcuts : testing::Test {
    void SetUp() override {
        std::memset(TabKeys, 0, sizeof(int) * 512);
        TABCOMMAND = edscript = SCULPT_MANIA = MAPPEREDIT_MANIA = SPRAY_MANIA = 0;
        GEOMETRY_BLENDING = GEOMETRY_TAPING = 0;
        Scene.FaceSelectionMode = Scene.VertexSelection = 0;
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = TOGGLE_POZADDED = ANIM = 0;
        SELECTED_PIVOT = -1;
        Decalage = vmake(0, 0, 0);
        Bouton[0] = Bouton[1] = 0;
        command_act = -1;
        SPRAY_WIDTH = 16;
        SPRAY_OPACITY = 1.0f;
        UNDO_SPRAY_MANIA = 0;
        KEYFRAMER_KEYNUM = 0;
        MAPPEREDIT_XY1[0] = MAPPEREDIT_XY1[1] = 0;
        MAPPEREDIT_XY2[0] = MAPPEREDIT_XY2[1] = 1;
        MODE_EDIT_ROTATION = MODE_EDIT_SCALING = MODE_EDIT_TRANSLATION = 0;
        ClearStandInLog();
    }
    void TearDown() override {
        SetUp();
        memoryscene::Clear();
    }
    // One frame with these keys down (the platform sets them again: a press or an auto-repeat).
    static void frame(std::initializer_list<int> down) {
        for (int k : down) TabKeys[k] = 1;
        InteractKeyboard();
    }
};

TEST_F(Shortcuts, HeldKeysActEveryFrameConsumedKeysOncePerPress) {
    // B and Up held for ten frames: the width drops by ten, Up stays down, the offset keeps still.
    TabKeys['b'] = TabKeys[UP] = 1;
    for (int i = 0; i < 10; i++) InteractKeyboard();
    EXPECT_EQ(SPRAY_WIDTH, 6);
    EXPECT_EQ(TabKeys[UP], 1);
    EXPECT_EQ(Decalage.z, 0.0f);
    std::memset(TabKeys, 0, sizeof(int) * 512);
    // H and Right held for ten frames, pressed once: one step; pressed (or repeated) each frame: ten.
    TabKeys['H'] = TabKeys[RIGHT] = 1;
    for (int i = 0; i < 10; i++) InteractKeyboard();
    EXPECT_EQ(KEYFRAMER_KEYNUM, 1);
    EXPECT_EQ(TabKeys[RIGHT], 0);
    for (int i = 0; i < 10; i++) frame({RIGHT});
    EXPECT_EQ(KEYFRAMER_KEYNUM, 11);
    frame({127});  // Backspace: back to slot 0
    EXPECT_EQ(KEYFRAMER_KEYNUM, 0);
}

TEST_F(Shortcuts, ValuesStayWithinTheirBounds) {
    const struct {
        const char* name;
        int letter, arrow;
        int width, keynum;
        float opacity;
        int widthAfter, keynumAfter;
        float opacityAfter;
    } cases[] = {
        {"narrowest brush", 'b', UP, 1, 0, 1.0f, 1, 0, 1.0f},
        {"widest brush", 'B', DOWN, 64, 0, 1.0f, 64, 0, 1.0f},
        {"transparent brush", 'b', LEFT, 16, 0, 0.0f, 16, 0, 0.0f},
        {"opaque brush", 'b', RIGHT, 16, 0, 1.0f, 16, 0, 1.0f},
        {"almost opaque", 'b', RIGHT, 16, 0, 0.995f, 16, 0, 1.0f},
        {"first key slot", 'h', LEFT, 16, 0, 1.0f, 16, 0, 1.0f},
        {"last key slot", 'H', RIGHT, 16, 1023, 1.0f, 16, 1023, 1.0f},
    };
    for (const auto& c : cases) {
        SetUp();
        SPRAY_WIDTH = c.width;
        KEYFRAMER_KEYNUM = c.keynum;
        SPRAY_OPACITY = c.opacity;
        frame({c.letter, c.arrow});
        EXPECT_EQ(SPRAY_WIDTH, c.widthAfter) << c.name;
        EXPECT_EQ(KEYFRAMER_KEYNUM, c.keynumAfter) << c.name;
        EXPECT_FLOAT_EQ(SPRAY_OPACITY, c.opacityAfter) << c.name;
    }
}

TEST_F(Shortcuts, CommandKeysAndTheEditorsThatHoldThem) {
    const struct {
        const char* name;
        int commandLine, editor;
        std::vector<int> keys;
        int posted;
        int undone;
    } cases[] = {
        {"Command-1", 0, 0, {COMMAND, '1'}, 11, 0},
        {"Command-9", 0, 0, {COMMAND, '9'}, 19, 0},
        {"Command-0", 0, 0, {COMMAND, '0'}, 20, 0},
        {"Command-1 with the command line", 1, 0, {COMMAND, '1'}, -1, 0},
        {"Command-1 with the script editor", 0, 1, {COMMAND, '1'}, -1, 0},
        {"Command-Z", 0, 0, {COMMAND, 'z'}, -1, 1},
        {"Command-Z with the command line", 1, 0, {COMMAND, 'Z'}, -1, 1},
        {"Command-Z with the script editor", 0, 1, {COMMAND, 'z'}, -1, 0},
        {"right Command", 0, 0, {339, '1'}, -1, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        TABCOMMAND = c.commandLine;
        edscript = c.editor;
        for (int k : c.keys) TabKeys[k] = 1;
        // One record to undo (of a command with nothing to put back).
        FreeUndo();
        InitUndo();
        InsertUndo();
        Undo[0].type = 40021;
        Undo[0].index = Scene.CurrentWorldObject;
        InteractKeyboard();
        EXPECT_EQ(command_act, c.posted) << c.name;
        EXPECT_EQ(nb_Undo, 1 - c.undone) << c.name;
        if (c.undone) {
            EXPECT_EQ(TabKeys['z'] + TabKeys['Z'], 0) << c.name;
        }
    }
    FreeUndo();
    InitUndo();
    // The script editor stops the brush and the offset keys as well.
    SetUp();
    edscript = 1;
    frame({'b', UP, PAGE_UP});
    EXPECT_EQ(SPRAY_WIDTH, 16);
    EXPECT_EQ(Decalage.y, 0.0f);
}

TEST_F(Shortcuts, OnlyUpperCaseHAndKStopTheOffsetKeys) {
    const struct {
        int letter;
        float y;
    } cases[] = {{0, -0.1f}, {'h', -0.1f}, {'H', 0}, {'K', 0}, {'k', -0.1f}, {'x', 0}, {'X', 0}, {'y', 0}, {'Z', 0}};
    for (const auto& c : cases) {
        SetUp();
        if (c.letter) TabKeys[c.letter] = 1;
        frame({PAGE_UP});
        EXPECT_FLOAT_EQ(Decalage.y, c.y) << (char)c.letter;
    }
    // A selected pivot, a playing animation or replicate placing leave the offset alone.
    for (int* blocker : {&SELECTED_PIVOT, &ANIM, &TOGGLE_POZADDED}) {
        SetUp();
        *blocker = blocker == &SELECTED_PIVOT ? 0 : 1;
        frame({RIGHT});
        EXPECT_EQ(Decalage.x, 0.0f);
        *blocker = blocker == &SELECTED_PIVOT ? -1 : 0;
    }
}

TEST_F(Shortcuts, CommandArrowsStepThroughTheObjects) {
    for (int i = 0; i < 3; i++) memoryscene::World(memoryscene::Box(vmake((float)i, 0, 0)));
    const struct {
        int from, arrow, to;
    } cases[] = {{0, DOWN, 1}, {1, RIGHT, 2}, {2, DOWN, 2}, {2, UP, 1}, {1, LEFT, 0}, {0, UP, 0}};
    for (const auto& c : cases) {
        Scene.CurrentWorldObject = c.from;
        Scene.PreviousWorldObject = -1;
        frame({COMMAND, c.arrow});
        EXPECT_EQ(Scene.CurrentWorldObject, c.to) << c.from << " " << c.arrow;
        EXPECT_EQ(Scene.PreviousWorldObject, c.to == c.from ? -1 : c.from);
        EXPECT_EQ(TabKeys[c.arrow], 0);
    }
    // Not while bending.
    GEOMETRY_BLENDING = 1;
    frame({COMMAND, DOWN});
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    GEOMETRY_BLENDING = 0;
}

TEST_F(Shortcuts, HeldSprayUndoRepeatsEveryFifteenFrames) {
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    // A texture history of five records on slot 302 (the pixels as the records hold them).
    InfoTexture& t = Scene.Textures[302];
    t.used = 1;
    t.width = t.height = 8;
    t.pixels = static_cast<unsigned char*>(std::calloc(8 * 8, 4));
    undo_spray_mgr& h = undo_manager[302][0];
    h.Init(302, t.pixels, 8, 8, 4);
    for (int k = 0; k < 5; k++) h.saveinstant(k, k, 2, 2, t.pixels, 8, 8, 4);
    SPRAY_MANIA = 1;
    for (int i = 0; i < 31; i++) frame({COMMAND, 'z'});
    EXPECT_EQ(h.records.count, 2);  // undone at frames 1, 16 and 31
    EXPECT_EQ(logged("execute_undo"), 0);
    TabKeys['z'] = 0;
    frame({COMMAND});
    EXPECT_EQ(UNDO_SPRAY_MANIA, 0);
    // Presses with Command let go in between: one undo each.
    frame({COMMAND, 'z'});
    std::fill(TabKeys, TabKeys + 512, 0);
    frame({});
    frame({COMMAND, 'z'});
    EXPECT_EQ(h.records.count, 0);
    h.Free();
    std::free(t.pixels);
    t = InfoTexture();
    Scene.TextureUpdate[302] = 0;
}

TEST_F(Shortcuts, MappingEditorRectangleAndFit) {
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    memoryscene::World(o);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    MAPPEREDIT_MANIA = 1;
    // Fewer than two tagged vertices: unchanged.
    o->Vertices[0].tag = 1;
    o->Vertices[0].Map = {0.2f, 0.3f};
    frame({' '});
    EXPECT_EQ(MAPPEREDIT_XY2[0], 1.0f);
    o->Vertices[1].tag = 1;
    o->Vertices[1].Map = {0.6f, 0.5f};
    frame({' '});
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY1[0], 0.2f);
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY1[1], 0.3f);
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY2[0], 0.6f);
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY2[1], 0.5f);
    EXPECT_STREQ(tooltipmsgstr, "MAPPER FIT");
    TabKeys[' '] = 0;  // released
    // z with Right moves both corners by 5 % of the width; with Page Up it grows and is squared.
    frame({'z', RIGHT});
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY1[0], 0.22f);
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY2[0], 0.62f);
    frame({'z', PAGE_UP});
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY1[0], 0.2f);
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY1[1], 0.29f);
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY2[0], 0.64f);
    EXPECT_FLOAT_EQ(MAPPEREDIT_XY2[1] - MAPPEREDIT_XY1[1], 0.44f);
    // Return: back to the whole mapping.
    TabKeys['z'] = 0;
    frame({13});
    EXPECT_EQ(MAPPEREDIT_XY1[0], 0.0f);
    EXPECT_EQ(MAPPEREDIT_XY2[1], 1.0f);
}

TEST_F(Shortcuts, MappingCoordinatesFollowTheMouse) {
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    memoryscene::World(o);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f == 0;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map = {0.5f, 0.5f};
    const int v = o->Faces[0].v0, untouched = o->Faces[o->nFaces - 1].v0;
    Scene.FaceSelectionMode = 1;
    const struct {
        int key;
        int* mode;
        float u, v;  // from (0.7, 0.5) after 10 pixels right and 5 down
    } cases[] = {{'t', &MODE_EDIT_TRANSLATION, 0.9f, 0.6f},
                 {'S', &MODE_EDIT_SCALING, 0.74f, 0.5f},
                 {'r', &MODE_EDIT_ROTATION, 0.5f + 0.2f * std::cos(0.15707964f), 0.5f - 0.2f * std::sin(0.15707964f)}};
    for (const auto& c : cases) {
        o->Vertices[v].Map = {0.7f, 0.5f};
        xMouse = 100;
        yMouse = 100;
        frame({c.key});
        EXPECT_EQ(*c.mode, 1);
        EXPECT_EQ(TabKeys[c.key], 0);
        xMouse = 110;
        yMouse = 105;
        frame({});
        EXPECT_NEAR(o->Vertices[v].Map.x, c.u, 1e-5f) << (char)c.key;
        EXPECT_NEAR(o->Vertices[v].Map.y, c.v, 1e-5f) << (char)c.key;
        EXPECT_EQ(o->Vertices[untouched].Map.x, 0.5f);
        // A click ends the mode; the translation swallows it.
        Bouton[0] = 1;
        frame({});
        EXPECT_EQ(*c.mode, 0);
        EXPECT_EQ(Bouton[0], c.mode == &MODE_EDIT_TRANSLATION ? 0 : 1);
        Bouton[0] = 0;
    }
}

// Each mapping edit takes an undo record of the object as it was, and records no macro line (its
// snapshot once recorded "FACES DEL", which a replay ran on the tagged faces).
TEST_F(Shortcuts, MappingEditsTakeARecordAndNoMacroLine) {
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    memoryscene::World(o);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f == 0;
    Scene.FaceSelectionMode = 1;
    const auto kept = backup_undo;
    backup_undo = backup_undo_editor;
    FreeUndo();
    InitUndo();
    ScriptEditClear();
    for (int key : {'t', 'S', 'r'}) {
        const int before = nb_Undo;
        frame({key});
        EXPECT_EQ(nb_Undo, before + 1) << (char)key;
        EXPECT_EQ(ScriptEdit_Log.count, 0) << (char)key << " " << (ScriptEdit_Log.count ? ScriptEdit_Log.lines[0] : "");
        Bouton[0] = 1;
        frame({});
        Bouton[0] = 0;
    }
    FreeUndo();
    InitUndo();
    backup_undo = kept;
}

TEST_F(Shortcuts, FaceModeSwitchesFollowTheModifiersOnlyInFaceMode) {
    TOGGLE_SELECTSINGLEFACE = TOGGLE_SELECTELEMENT = TOGGLE_SELECTELEMENT_ADD = 1;
    frame({329});
    EXPECT_EQ(TOGGLE_SELECTSINGLEFACE + TOGGLE_SELECTELEMENT + TOGGLE_SELECTELEMENT_ADD, 0);
    Scene.FaceSelectionMode = 1;
    frame({329});
    EXPECT_EQ(TOGGLE_SELECTSINGLEFACE, 1);
    // E extrudes the selected faces.
    frame({'e'});
    EXPECT_EQ(command_act, 38);
    EXPECT_EQ(TabKeys['e'], 0);
}

}  // namespace
