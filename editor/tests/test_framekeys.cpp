// The frame's own key blocks over small scenes: select all and its view filters, bank objects,
// object cycling and replay, the command line's fade, the shadow-method key at its bottom, the
// selection-mode switches, faces by mapping coordinates, copy and paste, the panels' keys, and the
// shader save's checks and buffer.
#include "editor/framekeys.h"
#include "editor/tool_duplicate.h"
#include "editor/tool_uvselect.h"
#include "platform/shell/clipboard.h"

#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/objectlist.h"
#include "editor/prog.h"
#include "editor/tests/memoryscene.h"
#include "editor/toolbarstate.h"
#include "editor/vertexbuffers.h"
#include "modelling/genparams.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "scene/banks.h"
#include "scene/tests/bonechain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TAB = 9, F7 = 266, F8 = 267, F9 = 268, SHIFT = 329, RIGHT_SHIFT = 330, CONTROL = 332, RIGHT_OPTION = 336,
              COMMAND = 338;

int serviced(const std::string& line) {
    const auto log = EditorServiceLog();
    return (int)std::count(log.begin(), log.end(), line);
}

// The vertices of a box without its faces: a point cloud.
CObject3D* cloud() {
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0), 0, "cloud");
    delete[] o->Faces;
    o->Faces = nullptr;
    o->nFaces = 0;
    return o;
}

struct FrameKeys : testing::Test {
    void (*keptInfo)(const char*) = POK_INFO;
    void SetUp() override {
        std::memset(TabKeys, 0, sizeof(int) * 512);
        std::memset(WorldObjectSelected, 0, sizeof(int) * 8192);
        TABCOMMAND = edscript = edshaders = 0;
        MAPPEREDIT_MANIA = SPRAY_MANIA = SCULPT_MANIA = BRUSH_MANIA = GEOMETRY_BLENDING = GEOMETRY_TAPING = 0;
        Scene.FaceSelectionMode = Scene.VertexSelection = Scene.FaceCreationMode = Scene.RenderMode = 0;
        Scene.CurrentWorldObject = 0;
        Scene.PreviousWorldObject = -1;
        TOGGLE_ADDED = TOGGLE_SELECTION = ANIM = 0;
        TOGGLE_SELECTSHAPE = TOGGLE_SELECTPATHS = BIDULE_SELECTED = 0;
        DRAW_UPDATEFRAME_WORLDOBJECTS = DRAW_UPDATEFRAME_POINTCLOUDS = DRAW_UPDATEFRAME_ADDITIONNALS =
            DRAW_UPDATEFRAME_SPLATS = 1;
        SELECT_FACES_MAPPING_COO = 0;
        EDIT_COPYPASTE = 0;
        LEVELEDIT_TIME_DT = 1.0f;
        SendMessage = EditorSendMessage;
        POK_INFO = POK_INFO_Editor;  // messages land in str_Attention
        str_Attention[0] = tooltipmsgstr2[0] = 0;
        ClearStandInLog();
        ClearEditorServiceLog();
    }
    void TearDown() override {
        // Select-all recomputes the draw flags of the slots it saw: back to shown for later tests.
        for (int i = 0; i < 8; i++) Scene.WorldVisible[i] = Scene.AddedVisible[i] = 1;
        memoryscene::Clear();
        for (CObject3D*& b : Bank_Object) {
            memoryscene::FreeObject(b);
            b = nullptr;
        }
        SetUp();
        SetEnablingStateToolBar();
        POK_INFO = keptInfo;
    }
    static void keys(std::initializer_list<int> down) {
        for (int k : down) TabKeys[k] = 1;
    }
};

TEST_F(FrameKeys, CommandASelectsWhatTheViewShows) {
    const struct {
        const char* name;
        int pointClouds;
        int vertexMode, current;
        bool command;
        std::vector<int> selected;  // world objects 0 (box) and 1 (cloud)
        int selection;              // TOGGLE_SELECTION after
        const char* macro;
        bool tagged;                // every vertex of the box tagged
    } cases[] = {
        {"all world objects", 1, 0, 0, true, {1, 1}, 1, "macro ALLWORLD", false},
        {"point clouds hidden", 0, 0, 0, true, {1, 0}, 1, "macro ALLWORLD", false},
        {"vertex mode tags the current object", 1, 1, 0, true, {0, 0}, 0, "macro TAGALL", true},
        {"vertex mode without a current object", 1, 1, 7, true, {0, 0}, 0, nullptr, false},
        {"without Command", 1, 0, 0, false, {0, 0}, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SetUp();
        memoryscene::Clear();
        CObject3D* box = memoryscene::Box(vmake(0, 0, 0));
        memoryscene::World(box);
        memoryscene::World(cloud());
        for (int v = 0; v < box->nVertices; v++) box->Vertices[v].tag = 0;
        DRAW_UPDATEFRAME_POINTCLOUDS = c.pointClouds;
        Scene.VertexSelection = c.vertexMode;
        Scene.CurrentWorldObject = c.current;
        buttons[getIndexTB(40179)].state = 1;
        keys({'a'});
        if (c.command) keys({COMMAND});
        FrameKeyBlock('A');
        EXPECT_EQ(TabKeys['a'], c.command ? 0 : 1) << c.name;
        EXPECT_EQ(WorldObjectSelected[0], c.selected[0]) << c.name;
        EXPECT_EQ(WorldObjectSelected[1], c.selected[1]) << c.name;
        EXPECT_EQ(TOGGLE_SELECTION, c.selection) << c.name;
        EXPECT_EQ(buttons[getIndexTB(40179)].state, c.selection ? 3 : 1) << c.name;
        if (c.macro) {
            EXPECT_EQ(serviced(c.macro), 1) << c.name;
        }
        int tagged = 0;
        for (int v = 0; v < box->nVertices; v++) tagged += box->Vertices[v].tag;
        EXPECT_EQ(tagged == box->nVertices, c.tagged) << c.name;
    }
    // Command-Q in object selection clears every flag.
    std::memset(TabKeys, 0, sizeof(int) * 512);
    keys({COMMAND, 'Q'});
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    FrameKeyBlock('A');
    EXPECT_EQ(WorldObjectSelected[0] + WorldObjectSelected[1], 0);
    EXPECT_EQ(TabKeys['Q'], 0);
}

TEST_F(FrameKeys, BanksStoreAndCreate) {
    CObject3D* current = memoryscene::Box(vmake(5, 6, 7));
    memoryscene::World(current);
    PGEdit.style = 0;
    // Left Shift and 1 store the current object into bank 1, at the origin.
    keys({SHIFT, '1'});
    FrameKeyBlock('J');
    ASSERT_NE(Bank_Object[0], nullptr);
    EXPECT_EQ(Bank_Object[0]->nFaces, current->nFaces);
    EXPECT_EQ(Bank_Object[0]->Coo.x, 0.0f);
    EXPECT_EQ(BANK_OBJ_NUMBER, 0);
    EXPECT_EQ(TabKeys[SHIFT], 0);
    std::memset(TabKeys, 0, sizeof(int) * 512);
    // Right Shift with 2 and 3: the higher digit names the bank; an empty bank creates nothing.
    keys({RIGHT_SHIFT, '2', '3'});
    FrameKeyBlock('J');
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(BANK_OBJ_NUMBER, 2);
    EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.");
    Bank_Object[2] = Bank_Object[0]->Duplicate2();
    FrameKeyBlock('J');
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    EXPECT_EQ(Scene.WorldObjects[1]->Status, 2);
    EXPECT_EQ(Scene.WorldObjects[1]->nFaces, current->nFaces);
    EXPECT_EQ(Scene.ViewDistance, 10.0f);
    EXPECT_EQ(TabKeys[RIGHT_SHIFT], 0);
    // Not while an editor pane is open.
    edscript = 1;
    keys({RIGHT_SHIFT});
    FrameKeyBlock('J');
    EXPECT_EQ(Scene.NbWorldObjects, 2);
}

TEST_F(FrameKeys, TabCyclesThroughTheListAndReplaysAnimations) {
    for (int i = 0; i < 3; i++) memoryscene::World(memoryscene::Box(vmake((float)i, 0, 0)));
    const struct {
        std::vector<int> keys;
        int from, previous, to;
    } cases[] = {
        {{TAB}, 0, -1, 1}, {{TAB}, 2, -1, 0}, {{SHIFT, TAB}, 0, -1, 2}, {{SHIFT, TAB}, 1, -1, 0},
        {{CONTROL, TAB}, 2, 0, 0},
    };
    for (const auto& c : cases) {
        std::memset(TabKeys, 0, sizeof(int) * 512);
        Scene.CurrentWorldObject = c.from;
        Scene.PreviousWorldObject = c.previous;
        for (int k : c.keys) TabKeys[k] = 1;
        FrameKeyBlock('P');
        EXPECT_EQ(Scene.CurrentWorldObject, c.to) << c.from;
        EXPECT_EQ(TabKeys[TAB], 0);
    }
    // Control-Tab twice comes back.
    Scene.CurrentWorldObject = 1;
    Scene.PreviousWorldObject = 2;
    for (int i = 0; i < 2; i++) {
        keys({CONTROL, TAB});
        FrameKeyBlock('P');
    }
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    // Shift-Tab while an animation plays replays it from its first frame instead.
    std::memset(TabKeys, 0, sizeof(int) * 512);
    ANIM = 1;
    ANIM_DT = 5;
    Anim.key = 3;
    const int script = TAG_ANIM_EXECUTESCRIPT;
    TAG_ANIM_EXECUTESCRIPT = 0;  // the playback alone: no script program is linked here
    keys({SHIFT, TAB});
    FrameKeyBlock('B');
    FrameKeyBlock('P');
    TAG_ANIM_EXECUTESCRIPT = script;
    EXPECT_EQ(ANIM, 1);
    EXPECT_EQ(ANIM_DT, 0.0f);
    EXPECT_EQ(Anim.key, 0);
    EXPECT_EQ(TabKeys[TAB] + TabKeys[SHIFT], 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
}

TEST_F(FrameKeys, CommandLineFadesInEightFrames) {
    ALPHACOMMAND = 0;
    keys({F8});
    FrameKeyBlock('F');
    EXPECT_EQ(TABCOMMAND, -1);
    EXPECT_EQ(TabKeys[F8], 0);
    for (int frame = 1; frame <= 8; frame++) {
        if (frame == 4) keys({F8});  // pressed while fading: no effect
        FrameKeyBlock('F');
    }
    EXPECT_FLOAT_EQ(ALPHACOMMAND, 1.0f);
    EXPECT_EQ(TABCOMMAND, -1);
    EXPECT_EQ(TabKeys[F8], 1);
    TabKeys[F8] = 0;
    FrameKeyBlock('F');
    EXPECT_EQ(TABCOMMAND, 1);
    EXPECT_EQ(INCALPHACOMMAND, 0.0f);
    // F8 again closes it by the same fade.
    keys({F8});
    FrameKeyBlock('F');
    for (int frame = 0; frame < 9; frame++) FrameKeyBlock('F');
    EXPECT_EQ(TABCOMMAND, 0);
    EXPECT_EQ(ALPHACOMMAND, 0.0f);
}

double steppedClock() {
    static double t = 0;
    return t += 1.0;
}

TEST_F(FrameKeys, ShadowMethodKeyAtTheBottomOnlyRestartsTheTimer) {
    double (*kept)() = FrameClock;
    FrameClock = steppedClock;
    Scene.shadowMethod = 0;
    const double before = prevdt;
    keys({SHIFT, F7});
    FrameKeyBlock('G');
    EXPECT_EQ(Scene.shadowMethod, 0);
    EXPECT_EQ(TabKeys[F7], 0);
    EXPECT_NE(prevdt, before);
    // While an animation plays F7 stays for the frame's drawing.
    ANIM = 1;
    keys({F7});
    FrameKeyBlock('G');
    EXPECT_EQ(TabKeys[F7], 1);
    FrameClock = kept;
}

TEST_F(FrameKeys, SelectionModeSwitchesCarryTheTags) {
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    memoryscene::World(o);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f == 0;
    // Face mode to vertex mode: the tagged face's vertices.
    Scene.FaceSelectionMode = 1;
    keys({SHIFT, COMMAND, 'v'});
    FrameKeyBlock('K');
    EXPECT_EQ(Scene.VertexSelection, 1);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    int tagged = 0;
    for (int v = 0; v < o->nVertices; v++) tagged += o->Vertices[v].tag;
    EXPECT_EQ(tagged, 3);
    EXPECT_EQ(TabKeys['v'], 0);
    EXPECT_EQ(serviced("tooltip SELECT VERTICES"), 1);
    // And back: every face with a tagged vertex.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    keys({'F'});
    FrameKeyBlock('K');
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    EXPECT_EQ(Scene.VertexSelection, 0);
    int faces = 0;
    for (int f = 0; f < o->nFaces; f++) faces += o->Faces[f].tag != 0;
    EXPECT_GE(faces, 1);
    // R clears every tag of every object.
    keys({'r'});
    FrameKeyBlock('K');
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag, 0);
    // Without Shift nothing switches.
    std::memset(TabKeys, 0, sizeof(int) * 512);
    keys({COMMAND, 'F'});
    FrameKeyBlock('K');
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
}

TEST_F(FrameKeys, FacesByMappingNeedOneTexturedCurrentObject) {
    const struct {
        int objects;
        bool mixed;
        int mode;
        const char* said;
    } cases[] = {
        {0, false, 0, "There is nothing to do with your selection."},
        {1, true, 0, "Multi-textured object can not be edited like this."},
        {1, false, 1, nullptr},
    };
    for (const auto& c : cases) {
        SetUp();
        memoryscene::Clear();
        for (int i = 0; i < c.objects; i++) {
            CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = c.mixed ? (short)f : 3;
            memoryscene::World(o);
        }
        keys({'m'});
        // No picture here: the view's frame runs with drawing off.
        Render.DrawingEnabled = 0;
        SIZE_WINDOW_MAPPING = -1;
        FrameKeyBlock('L');
        Render.DrawingEnabled = 1;
        EXPECT_EQ(SELECT_FACES_MAPPING_COO, c.mode);
        EXPECT_EQ(TabKeys['m'], 0);
        if (c.said) {
            EXPECT_STREQ(str_Attention, c.said);
        }
        // The view's frame ran: its square sized to the view, every face marked by the edges.
        EXPECT_EQ(SIZE_WINDOW_MAPPING == (float)(RENDERX / 2), c.mode == 1);
        if (c.mode == 1) {
            const CObject3D* o = Scene.WorldObjects[0];
            for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].Tag3, 1) << f;
        }
    }
    // M again ends it in face mode with the face button pressed.
    keys({'M'});
    FrameKeyBlock('L');
    EXPECT_EQ(SELECT_FACES_MAPPING_COO, 0);
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    EXPECT_EQ(buttons[getIndexTB(40096)].state & 2, 2);
}

TEST_F(FrameKeys, CopyPasteRequestsAndKeys) {
    const struct {
        int request;
        std::vector<int> keys;
        const char* call;
        const char* tooltip;
    } cases[] = {
        {1, {}, "Copy", "COPY"},
        {0, {COMMAND, 'c'}, "Copy", "COPY"},
        {0, {COMMAND, 'C', SHIFT}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SetUp();
        SetClipBoard("");
        UpdateClipBoard();
        EDIT_COPYPASTE = c.request;
        for (int k : c.keys) TabKeys[k] = 1;
        FrameKeyBlock('H');
        EXPECT_EQ(EDIT_COPYPASTE, 0);
        UpdateClipBoard();
        char* text = GetClipBoard();
        EXPECT_EQ(std::strncmp(text, "VAZUVIRADOVE", 12) == 0, c.call != nullptr);  // the object clipboard's text
        std::free(text);
        if (c.tooltip) {
            EXPECT_STREQ(tooltipmsgstr2, c.tooltip);
        }
        if (c.call && !c.keys.empty()) {
            EXPECT_EQ(TabKeys[COMMAND], 0);
        }
    }
}

TEST_F(FrameKeys, PanelKeysAndTheAlternateMesh) {
    toggle_list = 0;
    keys({'i'});
    FrameKeyBlock('O');
    EXPECT_EQ(toggle_list, 1);
    EXPECT_EQ(scroll_toggle_list, 10);
    keys({'I'});
    FrameKeyBlock('O');
    EXPECT_EQ(scroll_toggle_list, -10);
    const int banks = toggle_bank_select;
    keys({F9});
    FrameKeyBlock('O');
    EXPECT_EQ(toggle_bank_select, !banks);
    EXPECT_EQ(TabKeys[F9], 0);
    toggle_bank_select = banks;
    toggle_list = 0;
    scroll_toggle_list = 0;
    // Right Option on the added list: the current object's alternate mesh for this frame only.
    memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
    TOGGLE_ADDED = 1;
    keys({RIGHT_OPTION});
    FrameKeyBlock('I');
    EXPECT_EQ(lodie, 0);
    TabKeys[RIGHT_OPTION] = 0;
    Scene.AddedObjects[0]->Modified = 0;
    FrameKeyBlock('I');
    EXPECT_EQ(lodie, -1);
    EXPECT_EQ(Scene.AddedObjects[0]->Modified, 1);
}

int checks = 0;
bool failingCheck(ZOR*, int, const char*) {
    checks++;
    return false;
}
bool passingCheck(ZOR*, int slot, const char* text) {
    checks++;
    return slot == 3 && std::strstr(text, "\r\n");
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(FrameKeys, ShaderSaveChecksFitsAndWritesWhole) {
    char dir[] = "/tmp/kestomar-shadersave-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/water.fx";
    {
        std::ofstream(path, std::ios::binary) << "old";
    }
    // The scene uses a shader of that name in slot 3 (a buffer is only looked at for being there).
    CVertexBuffer* kept = Scene.UserShaders[3];
    CVertexBuffer marker;
    Scene.UserShaders[3] = &marker;
    std::snprintf(Scene.UserShaderNames[3], 128, "water.fx");
    const std::string lines(SHADER_SAVE_BUFFER / 2 - 1, '\n'), overflowing(SHADER_SAVE_BUFFER / 2, '\n');
    const struct {
        const char* name;
        std::string text;
        bool (*check)(ZOR*, int, const char*);
        bool saved;
        int checked;
        const char* said;
    } cases[] = {
        {"does not compile", "a\nb", failingCheck, false, 1, "does not compile"},
        {"too long once doubled", overflowing, passingCheck, false, 0, "too long"},
        {"compiles", "a\nb", passingCheck, true, 1, "Saved..."},
        {"just fits", lines, passingCheck, true, 1, "Saved..."},
    };
    for (const auto& c : cases) {
        checks = 0;
        char said[1024] = "";
        EXPECT_EQ(SaveShaderText(c.text.c_str(), path.c_str(), c.check, said, sizeof said), c.saved) << c.name;
        EXPECT_EQ(checks, c.checked) << c.name;
        EXPECT_NE(std::strstr(said, c.said), nullptr) << c.name << ": " << said;
        std::string crlf;
        for (char ch : c.text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        // The failing cases come first: the old text stays until a save succeeds.
        EXPECT_EQ(contents(path), c.saved ? crlf : std::string("old")) << c.name;
    }
    EXPECT_EQ(contents(path).size(), lines.size() * 2);
    EXPECT_EQ(access((path + ".saving").c_str(), F_OK), -1);
    Scene.UserShaders[3] = kept;
    Scene.UserShaderNames[3][0] = 0;
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace

namespace {

// Left Shift, left Command and D: the selected faces, the selected vertices or the objects
// duplicated in place, the copies the selection (or the current object); one press once.
TEST_F(FrameKeys, DuplicationOfFacesVerticesAndObjects) {
    CObject3D* o = memoryscene::Box(vmake(1, 2, 3));
    memoryscene::World(o);
    auto press = [] {
        keys({SHIFT, COMMAND, 'd'});
        FrameKeyBlock('K');
        EXPECT_EQ(TabKeys['d'], 0);
        std::memset(TabKeys, 0, sizeof(int) * 512);
    };
    // Faces: two of twelve give fourteen, the new two selected, the others not.
    Scene.FaceSelectionMode = 1;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f == 3 || f == 7;
    press();
    ASSERT_EQ(o->nFaces, 14);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag2, f >= 12 ? 1 : 0) << f;
    EXPECT_EQ(serviced("tooltip DUPLICATE FACE(S)"), 1);
    EXPECT_EQ(o->Faces[12].p0->Stok.x, o->Faces[3].p0->Stok.x);
    // Every face selected, or none: refused, nothing changed.
    const struct {
        bool all;
        const char* message;
    } refusals[] = {{true, "Too much faces selected."}, {false, "You must select Faces."}};
    for (const auto& r : refusals) {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = r.all ? 1 : 0;
        str_Attention[0] = 0;
        press();
        EXPECT_EQ(o->nFaces, 14);
        EXPECT_STREQ(str_Attention, r.message);
    }
    // Vertices: three selected give three loose selected copies at their places.
    Scene.FaceSelectionMode = 0;
    Scene.VertexSelection = 1;
    const int nv = o->nVertices;
    for (int v = 0; v < nv; v++) o->Vertices[v].tag2 = v == 0 || v == 2 || v == 5;
    press();
    ASSERT_EQ(o->nVertices, nv + 3);
    EXPECT_EQ(o->nFaces, 14);
    const int from[3] = {0, 2, 5};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(o->Vertices[nv + k].tag2, 1);
        EXPECT_EQ(o->Vertices[nv + k].Stok.x, o->Vertices[from[k]].Stok.x);
        EXPECT_EQ(o->Vertices[from[k]].tag2, 0);
    }
    for (int f = 0; f < o->nFaces; f++) {
        EXPECT_LT(o->Faces[f].v0, nv);
        EXPECT_LT(o->Faces[f].v1, nv);
        EXPECT_LT(o->Faces[f].v2, nv);
    }
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    str_Attention[0] = 0;
    press();
    EXPECT_STREQ(str_Attention, "You must select Vertices.");
    // The current world object, skinned: the copy current where it stands, with its own tree, the
    // source the previous object, the orbit at 10.
    Scene.VertexSelection = 0;
    Scene.WorldTrees[0] = BoneChain(3);
    Scene.NbNodes[0] = 3;
    Scene.ViewDistance = 40;
    press();
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    EXPECT_EQ(Scene.ViewDistance, 10.0f);
    EXPECT_EQ(serviced("tooltip DUPLICATE"), 1);
    CObject3D* c = Scene.WorldObjects[1];
    EXPECT_EQ(c->Coo.x, 1.0f);
    EXPECT_EQ(c->nFaces, 14);
    ASSERT_NE(Scene.WorldTrees[1], nullptr);
    EXPECT_NE(Scene.WorldTrees[1], Scene.WorldTrees[0]);
    int nodes = 0;
    Scene.WorldTrees[1]->GetNbEntries(Scene.WorldTrees[1]->Root, &nodes);
    EXPECT_EQ(nodes, 3);
    // Multi-selection: every selected object, the current one unchanged.
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    press();
    EXPECT_EQ(Scene.NbWorldObjects, 4);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    // The mapping editor blocks the keys.
    TOGGLE_SELECTION = 0;
    MAPPEREDIT_MANIA = 1;
    keys({SHIFT, COMMAND, 'd'});
    FrameKeyBlock('K');
    EXPECT_EQ(Scene.NbWorldObjects, 4);
    MAPPEREDIT_MANIA = 0;
    for (int i = 0; i < 4; i++) Scene.NbNodes[i] = 0;
}

TEST_F(FrameKeys, TexturesCounted) {
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)(f % 3 == 0 ? 7 : f % 3 == 1 ? 447 : 500);
    EXPECT_EQ(numberTex(o), 2);  // 500 is past the slots
    EXPECT_EQ(numberTex(nullptr), 0);
    memoryscene::FreeObject(o);
}

}  // namespace
