// The panels' rows and handlers pressed as a click presses them (PressPanelItem): "Create
// Objects", "Events/Animations/Attribs", "Metaballs Generation" and the two bone panels' refresh.
#include "editor/panels.h"

// The script reader names a member TEST, which is gtest's macro in a batch of tests.
#pragma push_macro("TEST")
#undef TEST
#include "script/translation.h"
#include "script/variable.h"
#pragma pop_macro("TEST")

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/random.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/stackfill.h"
#include "editor/picking.h"
#include "editor/vertexselection.h"
#include "editor/viewframe.h"
#include "cmake/test_paths.h"
#include "scriptlib/script_gencommands.h"
#include "animation/keyframes.h"
#include "platform/shell/clipboard.h"
#include "editor/commands.h"
#include "editor/toolwindows.h"
#include "editor/shortcuts.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "modelling/brushing.h"
#include "modelling/spray.h"
#include "core/messages.h"
#include "modelling/replicate.h"
#include "mesh/object3d.h"
#include "procedural/metaballs.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<int>> sent;

struct PanelPress : ::testing::Test {
    void (*keptSend)(int, int, int, int) = SendMessage;
    void (*keptLine)(const char*) = ADDSCRIPT_LINE;
    void SetUp() override {
        // Another fixture of the same program may have built the column already.
        if (!GetPanelByName("Informations")) InitUserOptions();
        SendMessage = [](int a, int b, int id, int state) { sent.push_back({a, b, id, state}); };
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        sent.clear();
        memoryscene::Clear();
        ScriptEditClear();
        COMMAND_CREATE_FUNCTION = command_act = -1;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
        ANIM = 0;
        Bouton[0] = Bouton[1] = 0;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.VertexSelection = 0;
        Scene.NbLinks = 0;
        str_Attention[0] = 0;
        DEFER.store(0);
    }
    void TearDown() override {
        memoryscene::Clear();
        SendMessage = keptSend;
        ADDSCRIPT_LINE = keptLine;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
    }
    static WPanel* panel(const char* t) { return GetPanelByName(t); }
};

// Every button of "Create Objects" posts its command (or a bank load's action code) for the next
// frame and releases the button; the section heads and the dimmed rows do nothing.
TEST_F(PanelPress, CreateObjectsPostsEveryButton) {
    WPanel* p = panel("Create Objects");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->item_count, 21);
    EXPECT_EQ(p->items[0].code, 512);
    EXPECT_EQ(p->items[6].code, 518);
    EXPECT_EQ(p->items[20].code, 20);
    EXPECT_STREQ(p->items[4].icon2, "turningstairs.png");
    const int cube = memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = cube;
    const struct {
        unsigned code;
        int id, act;
    } posts[] = {
        {257, 40069, -1},  {258, 40070, -1},  {259, 40071, -1},  {513, 626, -1},    {514, 40170, -1},
        {515, 40212, -1},  {769, 40074, -1},  {770, 342, -1},    {771, 592, -1},    {1025, 40072, -1},
        {1026, 40073, -1}, {1027, 593, -1},   {1281, 40203, -1}, {1282, 16616, -1}, {1793, 40100, -1},
        {1794, 40101, -1}, {2049, 40102, -1}, {2050, 40103, -1}, {2561, 254, -1},   {2562, 258, -1},
        {2817, 259, -1},   {2818, 260, -1},   {3329, -1, 0},     {3330, -1, 1},     {3585, -1, 2},
        {3586, -1, 3},     {4096, 40110, -1}, {4352, 261, -1},   {5121, 16571, -1}, {5122, 16572, -1},
    };
    for (const auto& c : posts) {
        COMMAND_CREATE_FUNCTION = command_act = -1;
        Bouton[0] = 1;
        command_create(c.code);
        EXPECT_EQ(COMMAND_CREATE_FUNCTION, c.id) << c.code;
        EXPECT_EQ(command_act, c.act) << c.code;
        EXPECT_EQ(Bouton[0], 0) << c.code;
        // The same through a press of the row (world object selected: every row but "Convert
        // to World" is active).
        COMMAND_CREATE_FUNCTION = command_act = -1;
        EXPECT_TRUE(PressPanelItem("Create Objects", c.code));
        EXPECT_EQ(COMMAND_CREATE_FUNCTION, c.id) << c.code;
        EXPECT_EQ(command_act, c.act) << c.code;
    }
    // "Convert to World" wants an added object: dimmed here; in added mode it posts 277.
    COMMAND_CREATE_FUNCTION = -1;
    PressPanelItem("Create Objects", 4608);
    EXPECT_EQ(COMMAND_CREATE_FUNCTION, -1);
    memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    PressPanelItem("Create Objects", 4608);
    EXPECT_EQ(COMMAND_CREATE_FUNCTION, 277);
    // A section head's code and an unknown code leave the button held.
    Bouton[0] = 1;
    COMMAND_CREATE_FUNCTION = -1;
    command_create(512 * 256);
    command_create(999);
    EXPECT_EQ(Bouton[0], 1);
    EXPECT_EQ(COMMAND_CREATE_FUNCTION, -1);
}

// Kinds, collision shapes and environment mapping of "Events/Animations/Attribs".
TEST_F(PanelPress, AttribsMirrorAndSetTheSelectedObject) {
    auto part = [](int code, int p) {
        WItem* it = PanelRow("Events/Animations/Attribs", code);
        return p == 1 ? it->aux1 : p == 2 ? it->aux2 : it->aux3;
    };
    for (int i = 0; i < 3; i++) memoryscene::Added(memoryscene::Box(vmake((float)i, 0, 0)));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    // The refresh by kind: 0 to 2 on row 12, 4 and 5 on row 13; kind 3 leaves both as they were.
    const struct {
        int kind;
        int row12[3], row13[2];
    } kinds[] = {{1, {0, -10, 0}, {0, 0}}, {3, {0, -10, 0}, {0, 0}}, {4, {0, 0, 0}, {-10, 0}},
                 {3, {0, 0, 0}, {-10, 0}}, {2, {0, 0, -10}, {0, 0}}};
    for (const auto& k : kinds) {
        Scene.AddedObjects[0]->Status = k.kind;
        ManagePanelAttribs();
        for (int p = 0; p < 3; p++) EXPECT_EQ(part(12, p + 1), k.row12[p]) << k.kind;
        for (int p = 0; p < 2; p++) EXPECT_EQ(part(13, p + 1), k.row13[p]) << k.kind;
    }
    // "Glass" on three selected objects: all of kind 4, no macro line.
    TOGGLE_SELECTION = 1;
    for (int i = 0; i < 3; i++) WorldObjectSelected[i] = 1;
    EXPECT_TRUE(PressPanelItem("Events/Animations/Attribs", 3329));
    for (int i = 0; i < 3; i++) EXPECT_EQ(Scene.AddedObjects[i]->Status, 4);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    // One selected: one "ATTR 4" line.
    TOGGLE_SELECTION = 0;
    Scene.AddedObjects[1]->Status = 0;
    Scene.CurrentWorldObject = 1;
    Bouton[0] = 1;
    command_ev_att_etc(3329);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(Scene.AddedObjects[1]->Status, 4);
    ASSERT_EQ(ScriptEdit_Log.count, 1);
    EXPECT_STREQ(ScriptEdit_Log.lines[0], "ATTR 4");
    // A world kind in added mode changes nothing but takes the click.
    Bouton[0] = 1;
    command_ev_att_etc(2562);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(Scene.AddedObjects[1]->Status, 4);
    // "Full Mesh": shape 6, and the refresh shows the third part; a sphere (4) leaves the row.
    command_ev_att_etc(3587);
    EXPECT_EQ(Scene.AddedCollisionShape[1], 6);
    Scene.AddedCollisionShape[1] = 4;
    ManagePanelAttribs();
    EXPECT_EQ(part(14, 3), -10);
    EXPECT_EQ(part(14, 1), 0);
    // "Toggle Env Mapping" twice: back to the first value, two "ENV" lines.
    const int env = Scene.AddedObjects[1]->Env;
    command_ev_att_etc(3840);
    command_ev_att_etc(3840);
    EXPECT_EQ(Scene.AddedObjects[1]->Env, env);
    ASSERT_EQ(ScriptEdit_Log.count, 3);
    EXPECT_STREQ(ScriptEdit_Log.lines[1], env ? "ENV 0" : "ENV 1");
    EXPECT_STREQ(ScriptEdit_Log.lines[2], env ? "ENV 1" : "ENV 0");
    // The stored positions and links run their commands at once.
    command_ev_att_etc(514);
    command_ev_att_etc(2050);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<int>{0, 666, 40187, 0}));
    EXPECT_EQ(sent[1], (std::vector<int>{0, 666, 282, 0}));
    // Nothing selected: every click is ignored, the button kept.
    Scene.CurrentWorldObject = -1;
    Bouton[0] = 1;
    command_ev_att_etc(514);
    EXPECT_EQ(Bouton[0], 1);
    EXPECT_EQ(sent.size(), 2u);
    // A world object: the refresh shows its kind on row 10 also with more added than world objects.
    TOGGLE_ADDED = 0;
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0), 2));
    Scene.CurrentWorldObject = 0;
    ManagePanelAttribs();
    EXPECT_EQ(part(10, 3), -10);
}

// Balls, tubes and the surface parameters of "Metaballs Generation".
TEST_F(PanelPress, MetaballsFitEquiScaleAndTubes) {
    WPanel* p = panel("Metaballs Generation");
    ASSERT_EQ(p->item_count, 14);
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    const int n = memoryscene::World(o);
    Scene.CurrentWorldObject = n;
    // Fit along x over two selected vertices d apart.
    const struct {
        float d;
        int div;
    } fits[] = {{3.0f, 25}, {6.0f, 50}, {0.5f, 1}, {0.2f, 1}};
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    for (const auto& f : fits) {
        o->Vertices[0].Stok = vmake(0, 0, 0);
        o->Vertices[1].Stok = vmake(f.d, 0, 0);
        o->Vertices[0].tag = o->Vertices[1].tag = 1;
        CALC_METABALLS = 0;
        Bouton[0] = 1;
        command_metaballs(2305);
        EXPECT_EQ(METABALLS_PERCENT, f.div) << f.d;
        EXPECT_EQ(PanelRow("Metaballs Generation", 6)->value, f.div);
        EXPECT_EQ(CALC_METABALLS, 1);
        EXPECT_EQ(Bouton[0], 0);
    }
    // Without selected vertices: the message.
    o->Vertices[0].tag = o->Vertices[1].tag = 0;
    Bouton[0] = 1;
    command_metaballs(2306);
    EXPECT_STREQ(str_Attention, "You can not apply such operation without select vertices.");
    // Equi with no selected vertex stops with the same message, whatever the metaball mesh.
    str_Attention[0] = 0;
    Scene.VertexSelection = 1;
    METABALLS.Object.nFaces = 1;
    Bouton[0] = 1;
    command_metaballs(2560);
    METABALLS.Object.nFaces = 0;
    EXPECT_STREQ(str_Attention, "You can not apply such operation without select vertices.");
    // Equi with the selected vertex on an adding ball's centre and half a unit from the metaball
    // mesh: 70 / 0.5 = 140, set as it is, past the slider's maximum of 50.
    {
        CObject3D* ball = memoryscene::Box(vmake(0, 0, 0), 666);
        memoryscene::World(ball);
        o->Vertices[0].Stok = vmake(0, 0, 0);
        o->Vertices[0].tag = 1;
        ASSERT_TRUE(METABALLS.Object.Init(1, 1));
        METABALLS.Object.Vertices[0].Stok = vmake(0.5f, 0, 0);
        Scene.CurrentWorldObject = n;
        Bouton[0] = 1;
        command_metaballs(2560);
        METABALLS.Object.Free();
        METABALLS.Object.nFaces = METABALLS.Object.nVertices = 0;
        EXPECT_EQ(METABALLS_POTENTIEL, 140);
        EXPECT_EQ(PanelRow("Metaballs Generation", 7)->value, 140);
        EXPECT_EQ(PanelRow("Metaballs Generation", 7)->aux2, 50);
        o->Vertices[0].tag = 0;
        ball->Status = 0;  // no longer a ball for the rows below
    }
    // "Scale All /2" halves the adding balls only.
    CObject3D* add = memoryscene::Box(vmake(0, 0, 0), 666);
    CObject3D* dig = memoryscene::Box(vmake(0, 0, 0), 667);
    const int a = memoryscene::World(add), b = memoryscene::World(dig);
    const float x0 = add->Vertices[0].Stok.x, y0 = dig->Vertices[0].Stok.x;
    Bouton[0] = 1;
    command_metaballs(3075);
    EXPECT_FLOAT_EQ(add->Vertices[0].Stok.x, 0.5f * x0);
    EXPECT_FLOAT_EQ(dig->Vertices[0].Stok.x, y0);
    // Tubes: add one each way, then "Tube del" takes both.
    Scene.CurrentWorldObject = a;
    Scene.PreviousWorldObject = b;
    Bouton[0] = 1;
    command_metaballs(513);
    Scene.CurrentWorldObject = b;
    Scene.PreviousWorldObject = a;
    Bouton[0] = 1;
    command_metaballs(514);
    EXPECT_EQ(Scene.NbLinks, 2);
    // A third ball linked to a keeps its tube (the deletion must not spin on a's record).
    Scene.setlink(a, n, CVector{0, 0, 0}, 1.0f);
    Bouton[0] = 1;
    command_metaballs(515);
    EXPECT_EQ(Scene.NbLinks, 1);
    EXPECT_EQ(Scene.Links[0].Children[0], n);
    // The same ball twice, or added mode: nothing.
    Scene.PreviousWorldObject = b;
    Bouton[0] = 1;
    command_metaballs(513);
    EXPECT_EQ(Scene.NbLinks, 1);
    // The sliders into the globals on the refresh, a value past the slider's range kept as set,
    // from the values a new scene starts with (an earlier run of this test left its own).
    METABALLS_ITER = 4;
    METABALLS_POTENTIEL = 7;
    PanelRow("Metaballs Generation", 11)->value = 7;
    PanelRow("Metaballs Generation", 11)->changed = 1;
    CALC_METABALLS = 0;
    ManagePanelMetaballs();
    EXPECT_EQ(METABALLS_ITER, 7);
    EXPECT_EQ(CALC_METABALLS, 1);
    PanelRow("Metaballs Generation", 7)->value = 80;
    PanelRow("Metaballs Generation", 7)->changed = 1;
    ManagePanelMetaballs();
    EXPECT_EQ(METABALLS_POTENTIEL, 80);
    // A value set elsewhere (a new scene) is shown, not undone.
    METABALLS_PERCENT = 25;
    ManagePanelMetaballs();
    EXPECT_EQ(PanelRow("Metaballs Generation", 6)->value, 25);
    EXPECT_EQ(METABALLS_PERCENT, 25);
    // A press while the button is up does nothing.
    Bouton[0] = 0;
    command_act = -1;
    command_metaballs(1024);
    EXPECT_EQ(command_act, -1);
    Bouton[0] = 1;
    command_metaballs(1024);
    EXPECT_EQ(command_act, 5);
}

// The bone panels' refresh: the shared key, the son slider, the temporary node's index, the link
// action, the walk dialog's knee and a children list that does not fit.
TEST_F(PanelPress, BonesRefresh) {
    EXPECT_EQ(panel("Bones Edit")->item_count, 145);
    EXPECT_EQ(panel("Bones and Props")->item_count, 81);
    EXPECT_EQ(PanelRow("Bones Edit", 333)->kind, PROP_SLIDER);
    EXPECT_EQ(PanelRow("Bones Edit", 520)->mask, PANEL_SECTION);
    EXPECT_EQ(PanelRow("Bones Edit", 9)->mask, PANEL_NOTBONES);
    EXPECT_EQ(PanelRow("Bones and Props", 104)->aux1, -180);
    // Key 12 in "Bones and Props" shows in "Bones Edit".
    WItem* key = PanelRow("Bones and Props", 32);
    key->value = 12;
    key->changed = 1;
    ManagePanel4();
    EXPECT_EQ(KEYFRAMER_KEYNUM, 12);
    EXPECT_EQ(PanelRow("Bones Edit", 32)->value, 12);
    EXPECT_STREQ(PANEL4_info5, "Key number: 12");
    KEYFRAMER_KEYNUM = 0;
    // A tree 0 -> {1, 2, 3}, 3 -> 9 ("L_knee").
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    const int n = memoryscene::World(o);
    Scene.CurrentWorldObject = n;
    CTree* t = new CTree;
    t->MakeEmpty();
    CNode* root = new CNode(nullptr, 0);
    t->Root = root;
    CNode* sons[3];
    for (int k = 0; k < 3; k++) root->Add(sons[k] = new CNode(root, k + 1));
    CNode* knee = new CNode(sons[2], 9);
    sons[2]->Add(knee);
    std::strcpy(knee->Name, "L_knee");
    t->Palette = new CMatrix[10];
    t->Reference = new CMatrix[10];
    for (int k = 0; k < 10; k++) t->Palette[k].Id(), t->Reference[k].Id();
    Scene.WorldTrees[n] = t;
    SELECTED_PIVOT = 0;
    WItem* son = PanelRow("Bones Edit", 333);
    ManagePanel4();
    EXPECT_EQ(son->aux2, 2);
    EXPECT_STREQ(PANEL4_info4, "Childs: 3 List: 1 2 3");
    EXPECT_STREQ(PANEL4_info3, "Mode : Tree Nodes");
    son->value = 1;
    son->changed = 1;
    ManagePanel4();
    EXPECT_EQ(SELECTED_PIVOT, 2);
    EXPECT_EQ(son->value, 0);
    // A pivot naming no node goes back to -1.
    SELECTED_PIVOT = 5;
    ManagePanel4();
    EXPECT_EQ(SELECTED_PIVOT, -1);
    EXPECT_STREQ(PANEL4_info7, "...");
    // The knee by its name, whatever was stored for the object.
    aTree_knee_L[n] = 4;
    UpdateTreeNamesAndNums();
    EXPECT_EQ(Tree_knee_L, 9);
    Tree_elbow_R = 6;
    StoreTreeNamesAndNums();
    EXPECT_EQ(aTree_elbow_R[n], 6);
    // A hundred children of large ids: the list ends with "..." inside its 512 bytes.
    for (int k = 0; k < 100; k++) knee->Add(new CNode(knee, 100000 + k));
    SELECTED_PIVOT = 9;
    ManagePanel4();
    EXPECT_LT(std::strlen(PANEL4_info4), 512u);
    EXPECT_EQ(std::string(PANEL4_info4).substr(std::strlen(PANEL4_info4) - 3), "...");
    // The tree's release walks its ids: sons of ids past its palette are released here.
    for (int k = 0; k < knee->NbSons; k++) delete knee->Sons[k];
    knee->NbSons = 0;
    memoryscene::FreeTree(Scene.WorldTrees[n]);
    // The link action.
    const struct {
        int create, del, optimize;
        const char* text;
    } acts[] = {{0, 0, 0, "Act: <none>"}, {1, 0, 0, "Act: Create Link"}, {1, 1, 0, "Act: Delete Link"},
                {1, 1, 1, "Act: Optimize Link"}};
    for (const auto& a : acts) {
        TAG_ACTIVE_CREATELINK = a.create;
        TAG_ACTIVE_DELETELINK = a.del;
        TAG_ACTIVE_OPTIMIZE = a.optimize;
        ManagePanel4();
        EXPECT_STREQ(PANEL4_info, a.text);
    }
    TAG_ACTIVE_CREATELINK = TAG_ACTIVE_DELETELINK = TAG_ACTIVE_OPTIMIZE = 0;
    // Temporary node 7 of 5 goes back to 0.
    for (int k = 0; k < 5; k++) Scene.Nodes[n][k] = new CNode(nullptr, k);
    Scene.NbNodes[n] = 5;
    SELECTED_TEMP_NODE = 7;
    ManagePanel4();
    EXPECT_EQ(SELECTED_TEMP_NODE, 0);
    EXPECT_STREQ(PANEL4_info2, "Select: 0 [id:0]/ Nodes: 5");
    EXPECT_STREQ(PANEL4_info3, "Mode : Temporary Nodes");
    for (int k = 0; k < 5; k++) {
        delete Scene.Nodes[n][k];
        Scene.Nodes[n][k] = nullptr;
    }
    Scene.NbNodes[n] = 0;
    SELECTED_TEMP_NODE = -1;
}

}  // namespace

namespace {

// A box of w x h x d whose lowest y is 0.
CObject3D* slab(float w, float h, float d) {
    CObject3D* o = new CObject3D;
    o->Cube(w, h, d);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.y += h / 2;
    return o;
}

struct ModesPanel : PanelPress {
    CObject3D* keptReplicates[4] = {ReplicateAdded, ReplicateAdded2, ReplicateAdded3, ReplicateAdded4};
    std::vector<std::string> infos;
    void (*keptInfo)(const char*) = POK_INFO;
    void SetUp() override {
        PanelPress::SetUp();
        ReplicateAdded = ReplicateAdded2 = ReplicateAdded3 = ReplicateAdded4 = nullptr;
        static std::vector<std::string>* sink;
        sink = &infos;
        POK_INFO = [](const char* t) { sink->push_back(t); };
        std::memset(TabKeys, 0, sizeof(int) * 512);
    }
    void TearDown() override {
        for (CObject3D* o : {ReplicateAdded, ReplicateAdded2, ReplicateAdded3, ReplicateAdded4}) memoryscene::FreeObject(o);
        ReplicateAdded = keptReplicates[0];
        ReplicateAdded2 = keptReplicates[1];
        ReplicateAdded3 = keptReplicates[2];
        ReplicateAdded4 = keptReplicates[3];
        POK_INFO = keptInfo;
        TabKeys[329] = 0;
        PanelPress::TearDown();
    }
    static WItem* row(int code) { return PanelRow("Modes", code); }
};

TEST_F(ModesPanel, FlatnessPetsFallbackAndReplicateEdits) {
    // The flatness rule: 1.8 high on 2 x 2 passes, 1.81 fails with the message.
    const struct {
        float h;
        int ok;
    } flat[] = {{1.8f, 1}, {1.81f, 0}, {0.5f, 1}};
    for (const auto& f : flat) {
        CObject3D* o = slab(2, f.h, 2);
        infos.clear();
        EXPECT_EQ(CheckSilly(o), f.ok) << f.h;
        EXPECT_EQ(infos.size(), f.ok ? 0u : 1u);
        memoryscene::FreeObject(o);
    }
    // No replicate object: "Replicates" or "Silly Impostors" falls back to "Sponge Texture".
    WItem* modes4 = row(4);
    WItem* modes6 = row(6);
    for (int p : {1, 3}) {
        modes4->aux1 = modes4->aux2 = modes4->aux3 = 0;
        modes6->aux1 = p == 1 ? -10 : 0;
        modes6->aux3 = p == 3 ? -10 : 0;
        MODE1 = MODE2 = MODE3 = MODE4 = MODE5 = MODE6 = 0;
        ManagePanelPatch();
        EXPECT_EQ(POZADDED_SELECTMODE, 2) << p;
        EXPECT_EQ(MODE1, 1);
        EXPECT_EQ(MODE2 + MODE3 + MODE4 + MODE5 + MODE6, 0);
        EXPECT_EQ(modes4->aux1, -10);
        EXPECT_EQ(modes6->aux1 + modes6->aux3, 0);
    }
    // With a replicate, "Silly Impostors" stays: mode 1.
    ReplicateAdded = slab(2, 1, 2);
    modes6->aux3 = -10;
    ManagePanelPatch();
    EXPECT_EQ(POZADDED_SELECTMODE, 1);
    EXPECT_EQ(MODE3, 1);
    EXPECT_EQ(modes4->aux1, 0);
    // A posing mode set from outside (a macro's switch) is adopted, not undone.
    POZADDED_SELECTMODE = 5;
    ManagePanelPatch();
    EXPECT_EQ(POZADDED_SELECTMODE, 5);
    EXPECT_EQ(MODE6, 1);
    EXPECT_EQ(modes4->aux3, -10);
    POZADDED_SINGLE = 1;
    ManagePanelPatch();
    EXPECT_EQ(POZADDED_SINGLE, 1);
    EXPECT_EQ(row(8)->aux2, -10);
    POZADDED_SINGLE = 0;
    ManagePanelPatch();
    modes4->aux3 = 0;
    modes6->aux3 = -10;
    ManagePanelPatch();
    // "Bosse" while "Pigne" is on: 1 then 2, "Pigne" released.
    WItem* pets = row(12);
    ADD_PET_ON_FACE = 0;
    pets->aux1 = -10;
    ManagePanelPatch();
    EXPECT_EQ(ADD_PET_ON_FACE, 1);
    pets->aux2 = -10;
    ManagePanelPatch();
    EXPECT_EQ(ADD_PET_ON_FACE, 2);
    EXPECT_EQ(pets->aux1, 0);
    pets->aux2 = 0;
    ManagePanelPatch();
    EXPECT_EQ(ADD_PET_ON_FACE, 0);
    // Patching without "Silly Impostors" is refused at once.
    modes6->aux3 = 0;
    modes6->aux1 = -10;
    row(9)->aux2 = -10;
    ManagePanelPatch();
    EXPECT_EQ(row(9)->aux2, 0);
    EXPECT_EQ(PATCH_TEXTURE_AND_HEIGHT, 0);
    // "Scale 3/4" pushes a version; with Shift held, none.
    CObject3D* first = ReplicateAdded;
    Bouton[0] = 1;
    command_modes(4097);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(ReplicateAdded2, first);
    CVector mn, mx;
    StokBox(ReplicateAdded, mn, mx);
    EXPECT_FLOAT_EQ(mx.y, 0.75f);
    TabKeys[329] = 1;
    CObject3D* second = ReplicateAdded;
    command_modes(4097);
    TabKeys[329] = 0;
    EXPECT_NE(ReplicateAdded, second);
    EXPECT_EQ(ReplicateAdded2, first);
    EXPECT_EQ(ReplicateAdded3, nullptr);
    StokBox(ReplicateAdded, mn, mx);
    EXPECT_FLOAT_EQ(mx.y, 0.5625f);
    // "Negate" twice gives the first heights back (lowest y 0).
    std::vector<float> heights;
    for (int i = 0; i < ReplicateAdded->nVertices; i++) heights.push_back(ReplicateAdded->Vertices[i].Stok.y);
    TabKeys[329] = 1;
    command_modes(4099);
    EXPECT_NE(ReplicateAdded->Vertices[0].Stok.y, heights[0]);
    command_modes(4099);
    TabKeys[329] = 0;
    for (int i = 0; i < ReplicateAdded->nVertices; i++) EXPECT_FLOAT_EQ(ReplicateAdded->Vertices[i].Stok.y, heights[(size_t)i]);
    // "+90 /Y" then "-90 /Y" brings the points back; "Flip /X" negates x and turns the faces.
    TabKeys[329] = 1;
    const CVector p0 = ReplicateAdded->Vertices[0].Stok;
    command_modes(4610);
    command_modes(4866);
    EXPECT_NEAR(ReplicateAdded->Vertices[0].Stok.x, p0.x, 1e-5f);
    EXPECT_NEAR(ReplicateAdded->Vertices[0].Stok.z, p0.z, 1e-5f);
    const int v1 = ReplicateAdded->Faces[0].v1;
    command_modes(5377);
    EXPECT_NEAR(ReplicateAdded->Vertices[0].Stok.x, -p0.x, 1e-5f);
    EXPECT_NE(ReplicateAdded->Faces[0].v1, v1);
    TabKeys[329] = 0;
    // A code not in the table leaves the button held.
    Bouton[0] = 1;
    command_modes(1234);
    EXPECT_EQ(Bouton[0], 1);
    // The filters into row 1.
    FILTER_VOID = 1;
    FILTER_FULL = 0;
    FILTER_CULLING = 1;
    ManagePanelModes();
    EXPECT_EQ(row(1)->aux1, -10);
    EXPECT_EQ(row(1)->aux2, 0);
    EXPECT_EQ(row(1)->aux3, -10);
    FILTER_FULL = FILTER_VOID = 1;
    FILTER_CULLING = 0;
    ManagePanelModes();
}

// The connected region of untagged faces around a face, bounded by tagged faces.
TEST_F(ModesPanel, CloseToCloseRegion) {
    CObject3D* o = memoryscene::MappedGrid(4, 1, 0);  // 8 triangles in a row of 4 squares
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    // A wall: every face of the third square tagged 5.
    o->SetF012();
    int wall = 0;
    for (int i = 0; i < o->nFaces; i++) {
        const float cx = (o->Vertices[o->Faces[i].v0].Stok.x + o->Vertices[o->Faces[i].v1].Stok.x +
                          o->Vertices[o->Faces[i].v2].Stok.x) / 3.0f;
        if (cx > 2.0f && cx < 3.0f) {
            o->Faces[i].tag = 5;
            wall++;
        }
    }
    ASSERT_EQ(wall, 2);
    TagCloseToCloseFacesTAG(o, 0, 7);
    int tagged = 0, walls = 0, free = 0;
    for (int i = 0; i < o->nFaces; i++) {
        tagged += o->Faces[i].tag == 7;
        walls += o->Faces[i].tag == 5;
        free += o->Faces[i].tag == 0;
    }
    EXPECT_EQ(tagged, 4);  // the first two squares
    EXPECT_EQ(walls, 2);
    EXPECT_EQ(free, 2);  // the last square, beyond the wall
    memoryscene::FreeObject(o);
}

}  // namespace

namespace {

// The direct 7 x 7 weighted mean, tap by tap over the taps inside the map.
std::vector<unsigned char> referenceSmooth(const std::vector<unsigned char>& in, int w, int h) {
    static const int K[7][7] = {{0, 1, 1, 2, 1, 1, 0}, {1, 2, 3, 5, 3, 2, 1}, {1, 3, 5, 6, 5, 3, 1},
                                {2, 5, 6, 8, 6, 5, 2}, {1, 3, 5, 6, 5, 3, 1}, {1, 2, 3, 5, 3, 2, 1},
                                {0, 1, 1, 2, 1, 1, 0}};
    std::vector<unsigned char> out(in.size());
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++) {
            int s = 0, n = 0;
            for (int a = -3; a <= 3; a++)
                for (int b = -3; b <= 3; b++)
                    if (i + a >= 0 && i + a < h && j + b >= 0 && j + b < w) {
                        s += K[a + 3][b + 3] * in[(size_t)(i + a) * w + (j + b)];
                        n += K[a + 3][b + 3];
                    }
            out[(size_t)i * w + j] = (unsigned char)(s / n);
        }
    return out;
}

TEST(BigSmooth, EqualsTheDirectMeanOnRandomMapsAndPictures) {
    std::vector<std::vector<unsigned char>> maps;
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {2, 3}, {7, 7}, {13, 5}, {64, 48}};
    unsigned seed = 12345;
    for (auto [w, h] : sizes) {
        std::vector<unsigned char> m((size_t)w * h);
        for (auto& b : m) b = (unsigned char)((seed = seed * 1103515245u + 12345u) >> 16);
        maps.push_back(m);
    }
    // Pictures other programs wrote: their red channel as a height map.
    for (const char* path : {"/usr/share/assimp/models/IQM/Body.jpg",
                             "/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg"}) {
        IMAGE_DATAS image = {};
        if (!READ_IMAGE(path, &image, 0)) continue;
        const int step = image.Grey ? 1 : 4;
        std::vector<unsigned char> m((size_t)image.X * image.Y);
        for (size_t k = 0; k < m.size(); k++) m[k] = image.data[k * step];
        sizes.push_back({image.X, image.Y});
        maps.push_back(m);
        free(image.data);
    }
    ASSERT_EQ(maps.size(), sizes.size());
    for (size_t k = 0; k < maps.size(); k++) {
        const auto [w, h] = sizes[k];
        std::vector<unsigned char> m = maps[k];
        CalculeBigSmooth(m.data(), w, h);
        EXPECT_EQ(m, referenceSmooth(maps[k], w, h)) << w << "x" << h;
    }
    // A uniform map stays as it is.
    std::vector<unsigned char> flat(40 * 30, 77);
    CalculeBigSmooth(flat.data(), 40, 30);
    EXPECT_EQ(flat, std::vector<unsigned char>(40 * 30, 77));
}

TEST_F(PanelPress, MapperSettingsClampsRadiosAndMirror) {
    ASSERT_EQ(panel("Mapper/Painting")->item_count, 65);
    EXPECT_EQ(PanelRow("Mapper/Painting", 46)->kind, PROP_2BUTTONS);
    SPRAY_MANIA = 1;
    // Spray steps: held past four seconds they grow, and they stay in their ranges.
    const struct {
        unsigned code;
        int width;
        float opacity, held, width2;
        float opacity2;
    } steps[] = {{257, 62, 1.0f, 6.0f, 64, 1.0f}, {258, 2, 1.0f, 6.0f, 1, 1.0f}, {514, 16, 0.003f, 1.0f, 16, 0.0f},
                 {513, 16, 0.999f, 1.0f, 16, 1.0f}, {257, 10, 1.0f, 1.0f, 11, 1.0f}};
    for (const auto& s : steps) {
        SPRAY_WIDTH = s.width;
        SPRAY_OPACITY = s.opacity;
        SPRAY_acc = s.held;
        Bouton[0] = 1;
        command_mapper_painting(s.code);
        EXPECT_EQ(SPRAY_WIDTH, s.width2) << s.code;
        EXPECT_FLOAT_EQ(SPRAY_OPACITY, s.opacity2) << s.code;
        EXPECT_EQ(Bouton[0], 1);  // held steps repeat
    }
    SPRAY_MANIA = 0;
    SPRAY_acc = -1;
    // Brush force at its bounds.
    FORCE_BRUSH = 0.2f;
    command_mapper_painting(11777);
    EXPECT_FLOAT_EQ(FORCE_BRUSH, 0.2f);
    FORCE_BRUSH = -0.2f;
    command_mapper_painting(11778);
    EXPECT_FLOAT_EQ(FORCE_BRUSH, -0.2f);
    FORCE_BRUSH = 0.02f;
    // "Symetry /Y" twice: 2 then 0, all parts released.
    WItem* sym = PanelRow("Mapper/Painting", 33);
    BRUSH_SYMETRY = 0;
    EXPECT_TRUE(PressPanelItem("Mapper/Painting", 8450));
    EXPECT_EQ(BRUSH_SYMETRY, 0);  // dimmed: no object selected
    const int n = memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = n;
    EXPECT_TRUE(PressPanelItem("Mapper/Painting", 8450));
    EXPECT_EQ(BRUSH_SYMETRY, 2);
    EXPECT_EQ(sym->aux2, -10);
    EXPECT_TRUE(PressPanelItem("Mapper/Painting", 8450));
    EXPECT_EQ(BRUSH_SYMETRY, 0);
    EXPECT_EQ(sym->aux1 + sym->aux2 + sym->aux3, 0);
    // Twist while Slide is on: only Twist stays, in the globals and the rows.
    BRUSH_WITH_SLIDE = BRUSH_WITH_TWIST = BRUSH_WITH_THICK = 0;
    PressPanelItem("Mapper/Painting", 35 * 256);
    EXPECT_EQ(BRUSH_WITH_SLIDE, 1);
    EXPECT_EQ(PanelRow("Mapper/Painting", 35)->value, -10);
    PressPanelItem("Mapper/Painting", 42 * 256);
    EXPECT_EQ(BRUSH_WITH_SLIDE, 0);
    EXPECT_EQ(BRUSH_WITH_TWIST, 1);
    EXPECT_EQ(PanelRow("Mapper/Painting", 35)->value, 0);
    EXPECT_EQ(PanelRow("Mapper/Painting", 42)->value, -10);
    PressPanelItem("Mapper/Painting", 42 * 256);
    EXPECT_EQ(BRUSH_WITH_TWIST, 0);
    // Alpha select twice: -1 -> 0 -> -1, the selection modes off each time; ResetAlphaSelect
    // releases the row.
    SELECTION_ALPHA_QUADSELECT = -1;
    Scene.VertexSelection = 1;
    PressPanelItem("Mapper/Painting", 15360);
    EXPECT_EQ(SELECTION_ALPHA_QUADSELECT, 0);
    EXPECT_EQ(Scene.VertexSelection, 0);
    EXPECT_EQ(PanelRow("Mapper/Painting", 60)->value, -10);
    ResetAlphaSelect();
    EXPECT_EQ(PanelRow("Mapper/Painting", 60)->value, 0);
    EXPECT_EQ(SELECTION_ALPHA_QUADSELECT, -1);
    // The mapping commands run at once; the fade lengths follow their sliders.
    sent.clear();
    PanelRow("Mapper/Painting", 40)->value = 321;
    command_mapper_painting(6914);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2], 15555);
    EXPECT_EQ(SLIDE_DEGRADE_BRUSH_COUNT, 321);
    // "Save Coo" and "Read Coo" press S and R for the mapper editor.
    MAPPEREDIT_MANIA = 1;
    std::memset(TabKeys, 0, sizeof(int) * 512);
    command_mapper_painting(2049);
    command_mapper_painting(2050);
    EXPECT_EQ(TabKeys[83], 1);
    EXPECT_EQ(TabKeys[82], 1);
    MAPPEREDIT_MANIA = 0;
    std::memset(TabKeys, 0, sizeof(int) * 512);
    // Mirroring along x a box straddling x = 0: its positive half and the mirror of that half.
    CObject3D* o = Scene.WorldObjects[n];
    const int faces = o->nFaces;
    command_mapper_painting(12800);
    o = Scene.WorldObjects[n];
    EXPECT_GT(o->nFaces, 0);
    EXPECT_LE(o->nFaces, 2 * faces);
    CVector mn, mx;
    StokBox(o, mn, mx);
    EXPECT_FLOAT_EQ(mn.x, -mx.x);
    // All vertices at or below x = 0: no face on the positive side, the object unchanged.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.x = -std::fabs(o->Vertices[i].Stok.x);
    CObject3D* before = o;
    const int kept = o->nFaces;
    command_mapper_painting(12800);
    EXPECT_EQ(Scene.WorldObjects[n], before);
    EXPECT_EQ(Scene.WorldObjects[n]->nFaces, kept);
    // A selected index past the table: nothing (no read outside it).
    Scene.CurrentWorldObject = Scene.NbWorldObjects + 5;
    command_mapper_painting(13056);
    EXPECT_EQ(Scene.WorldObjects[n], before);
}

TEST_F(PanelPress, ObjectFunctionsPostsPairsAndCentres) {
    ASSERT_EQ(panel("Object Functions")->item_count, 29);
    EXPECT_EQ(panel("Object Functions")->items[25].code, 27);
    EXPECT_EQ(panel("Object Functions")->items[28].code, 29);
    const struct {
        unsigned code;
        int act, id;
    } posts[] = {{257, 25, -1}, {771, 24, -1}, {1794, 34, -1}, {2304, 4, -1}, {3328, 21, -1},
                 {3840, -1, 40152}, {4353, -1, 268}, {4354, -1, 40208}};
    for (const auto& p : posts) {
        command_act = -1;
        sent.clear();
        Bouton[0] = 1;
        command_objectfunctions(p.code);
        EXPECT_EQ(command_act, p.act) << p.code;
        EXPECT_EQ(sent.empty() ? -1 : sent[0][2], p.id) << p.code;
        EXPECT_EQ(Bouton[0], 0);
    }
    Bouton[0] = 1;
    command_objectfunctions(999);
    EXPECT_EQ(Bouton[0], 1);
    // Back-to-back pairs: a box whose faces all come doubled keeps every face untagged.
    CObject3D* a = memoryscene::Box(vmake(0, 0, 0));
    CObject3D* back = a->Duplicate2();
    back->InverseOrientation();
    a->Add(back);
    memoryscene::FreeObject(back);
    EXPECT_TRUE(SetObjectDouble(a));
    for (int f = 0; f < a->nFaces; f++) EXPECT_EQ(a->Faces[f].tag, 0) << f;
    CObject3D* single = memoryscene::Box(vmake(0, 0, 0));
    EXPECT_FALSE(SetObjectDouble(single));
    memoryscene::FreeObject(single);
    memoryscene::FreeObject(a);
    // Linearize with no added object still opens and closes the progress bar.
    static std::vector<std::string> bars;
    bars.clear();
    auto keptInit = InitProgressBar;
    auto keptEnd = EndProgressBar;
    auto keptValue = SetValueProgressBar;
    InitProgressBar = [](const char* c) { bars.push_back(c); };
    EndProgressBar = [] { bars.push_back("end"); };
    SetValueProgressBar = [](float) {};
    command_objectfunctions(5376);
    EXPECT_EQ(bars, (std::vector<std::string>{"Linerarize additionnals...", "end"}));
    // An added object that shows another's mesh, a navigation mesh and a morphing object are
    // left as they are.
    CObject3D* plain = memoryscene::Box(vmake(0, 0, 0));
    CObject3D* shown = memoryscene::Box(vmake(0, 0, 0));
    shown->Ref = 0;
    CObject3D* nav = memoryscene::Box(vmake(0, 0, 0), 0, "NAVMESH");
    for (CObject3D* o : {plain, shown, nav}) memoryscene::Added(o);
    plain->Ref = nav->Ref = -1;
    command_objectfunctions(5632);
    EXPECT_NE(Scene.AddedObjects[0], plain);
    EXPECT_EQ(Scene.AddedObjects[1], shown);
    EXPECT_EQ(Scene.AddedObjects[2], nav);
    InitProgressBar = keptInit;
    EndProgressBar = keptEnd;
    SetValueProgressBar = keptValue;
    // Same Vertex Center with one tagged vertex: the object's position is that vertex's world
    // position, its local position 0; another selected object keeps its height, takes X and Z.
    std::vector<std::string> infos;
    TOGGLE_ADDED = 0;
    CObject3D* c = memoryscene::Box(vmake(1, 2, 3));
    CObject3D* d = memoryscene::Box(vmake(-4, 7, 9));
    const int ic = memoryscene::World(c), id = memoryscene::World(d);
    Scene.CurrentWorldObject = ic;
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[ic] = WorldObjectSelected[id] = 1;
    for (int v = 0; v < c->nVertices; v++) c->Vertices[v].tag = v == 0;
    c->Calculate();
    const CVector w0 = c->Vertices[0].Calc;
    const CVector d0 = d->Vertices[0].Stok;
    command_objectfunctions(7424);
    EXPECT_NEAR(c->Coo.x, w0.x, 1e-5f);
    EXPECT_NEAR(c->Coo.y, w0.y, 1e-5f);
    EXPECT_NEAR(c->Coo.z, w0.z, 1e-5f);
    EXPECT_NEAR(c->Vertices[0].Stok.x, 0, 1e-5f);
    EXPECT_NEAR(d->Coo.x, w0.x, 1e-5f);
    // d was placed at (1, 7, 3) before being centred on M: its vertex 0 lies there plus d0.
    EXPECT_NEAR(d->Vertices[0].Stok.y + d->Coo.y, 7 + d0.y, 1e-4f);
    EXPECT_NEAR(d->Vertices[0].Stok.x + d->Coo.x, 1 + d0.x, 1e-4f);
}

// n unit quads 3 apart along x at height y, mapped inside (0.25, 0.25)-(0.75, 0.75), of texture t.
CObject3D* Quads(int n, short t, float y = 0) {
    CObject3D* o = new CObject3D;
    o->Init(4 * n, 2 * n);
    for (int q = 0; q < n; q++) {
        for (int k = 0; k < 4; k++) {
            CVertex& v = o->Vertices[4 * q + k];
            v = CVertex{};
            const float a = (float)(k & 1), b = (float)(k >> 1);
            v.Stok.Init(3.0f * (float)q + a, y + b, 0);
            v.Map.Init(0.25f + 0.5f * a, 0.25f + 0.5f * b);
        }
        for (int f : {2 * q, 2 * q + 1}) {
            std::memset(static_cast<void*>(&o->Faces[f]), 0, sizeof(CFace));
            o->Faces[f].nT = t;
        }
        o->Faces[2 * q].Init(4 * q, 4 * q + 1, 4 * q + 3);
        o->Faces[2 * q + 1].Init(4 * q, 4 * q + 3, 4 * q + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = o->Rot = vmake(0, 0, 0);
    o->Ref = -1;
    std::snprintf(o->Name, sizeof o->Name, "quads");
    return o;
}

// A 4 x 4 texture of one alpha in slot s; emptied again by the destructor.
struct AlphaSlot {
    int s;
    AlphaSlot(int slot, unsigned char alpha) : s(slot) {
        InfoTexture& t = Scene.Textures[s];
        t.pixels = (unsigned char*)std::calloc(4 * 4 * 4, 1);
        for (int k = 0; k < 16; k++) t.pixels[4 * k + 3] = alpha;
        t.width = t.height = 4;
        t.used = 1;
    }
    ~AlphaSlot() {
        std::free(Scene.Textures[s].pixels);
        Scene.Textures[s].pixels = nullptr;
        Scene.Textures[s].used = 0;
    }
};

// The share of the alpha quads (y 0) of o whose mapping moved by 1 in u and in v; every quad of
// the opaque texture (y 10) and every other move counted in `others`.
struct Moved {
    float u = 0, v = 0;
    int others = 0;
};
Moved MovedQuads(const CObject3D* o, int alphaQuads) {
    Moved m;
    int u = 0, v = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& p = o->Vertices[i];
        const float a = p.Stok.x - 3.0f * std::floor(p.Stok.x / 3.0f + 0.01f), b = p.Stok.y - (p.Stok.y >= 5 ? 10 : 0);
        const float du = p.Map.x - (0.25f + 0.5f * a), dv = p.Map.y - (0.25f + 0.5f * b);
        const bool opaque = p.Stok.y >= 5;
        for (float d : {du, dv})
            if (!(std::fabs(d) < 1e-4f) && (opaque || !(std::fabs(d - 1) < 1e-4f))) m.others++;
        if (opaque) continue;
        u += std::fabs(du - 1) < 1e-4f;
        v += std::fabs(dv - 1) < 1e-4f;
    }
    m.u = (float)u / (4.0f * (float)alphaQuads);
    m.v = (float)v / (4.0f * (float)alphaQuads);
    return m;
}

// "Dispatch Alpha Texture MapCoord" and its "1/3": the patches of alpha faces move by 1 in u, and
// apart from that in v, with the chances 499 and 249 in 1000; the faces without alpha stay; an
// object with morph keys, a navigation mesh and one showing another's mesh are left alone, and so
// is a level-of-detail mesh without alpha faces. Linearize leaves those alone too and every world
// object; "(no alpha)" on an object without alpha faces gives what the plain one gives.
TEST_F(PanelPress, ObjectFunctionsDispatchAndLinearizeCases) {
    const AlphaSlot clear(440, 0), opaque(441, 255);
    constexpr int QUADS = 400;
    const struct {
        unsigned code;
        float chance;
    } shares[] = {{6912, 0.499f}, {7168, 0.249f}};
    for (const auto& c : shares) {
        memoryscene::Clear();
        TOGGLE_ADDED = 1;
        CObject3D* scan = Quads(QUADS, 440);
        CObject3D* solid = Quads(4, 441, 10);
        scan->Add(solid);
        memoryscene::FreeObject(solid);
        // The user's face selection, on the opaque quads: not what the dispatch takes.
        for (int f = 0; f < scan->nFaces; f++) scan->Faces[f].tag2 = scan->Faces[f].nT == 441;
        CObject3D* keyed = Quads(4, 440);
        keyed->nKeys = 1;  // counted only: the passes read the count
        CObject3D* nav = Quads(4, 440);
        std::snprintf(nav->Name, sizeof nav->Name, "NAVMESH");
        CObject3D* shown = Quads(4, 440);
        shown->Ref = 0;
        CObject3D* withLod = Quads(4, 440);
        CObject3D* lod = Quads(4, 441, 10);
        withLod->Lod = lod;
        for (CObject3D* o : {scan, keyed, nav, shown, withLod}) memoryscene::Added(o);
        initrandom();
        Bouton[0] = 1;
        command_objectfunctions(c.code);
        EXPECT_EQ(Bouton[0], 0);
        ASSERT_NE(Scene.AddedObjects[0], scan) << c.code;
        const Moved m = MovedQuads(Scene.AddedObjects[0], QUADS);
        EXPECT_EQ(m.others, 0) << c.code;
        EXPECT_NEAR(m.u, c.chance, 0.065f) << c.code;
        EXPECT_NEAR(m.v, c.chance, 0.065f) << c.code;
        EXPECT_EQ(Scene.AddedObjects[1], keyed);
        EXPECT_EQ(Scene.AddedObjects[2], nav);
        EXPECT_EQ(Scene.AddedObjects[3], shown);
        for (CObject3D* o : {keyed, nav, shown}) EXPECT_EQ(MovedQuads(o, 4).u, 0.0f) << c.code;
        EXPECT_EQ(Scene.AddedObjects[4]->Lod, lod) << c.code;
        EXPECT_EQ(MovedQuads(lod, 4).others, 0) << c.code;
        Scene.AddedObjects[4]->Lod = nullptr;  // the object's release leaves its mesh
        memoryscene::FreeObject(lod);
        // Linearize: the keyed, navigation and shown objects stay, and the world objects.
        TOGGLE_ADDED = 0;
        CObject3D* world = Quads(4, 441);
        memoryscene::World(world);
        command_objectfunctions(5376);
        EXPECT_EQ(Scene.WorldObjects[0], world);
        EXPECT_EQ(Scene.AddedObjects[1], keyed);
        EXPECT_EQ(Scene.AddedObjects[2], nav);
        EXPECT_EQ(Scene.AddedObjects[3], shown);
        keyed->nKeys = 0;
    }
    // "(no alpha)" on quads of the opaque texture, against the plain pass on a copy.
    std::vector<std::string> made;
    for (unsigned code : {5376u, 5632u}) {
        memoryscene::Clear();
        CObject3D* o = Quads(6, 441);
        o->Vertices[1].Stok.x += 1e-7f;  // something for the weld to see
        memoryscene::Added(o);
        command_objectfunctions(code);
        const CObject3D* r = Scene.AddedObjects[0];
        std::string d = std::to_string(r->nVertices) + " " + std::to_string(r->nFaces);
        for (int i = 0; i < r->nVertices; i++)
            d += " " + std::to_string(r->Vertices[i].Stok.x) + "," + std::to_string(r->Vertices[i].Map.x);
        made.push_back(d);
    }
    EXPECT_EQ(made[0], made[1]);
}

}  // namespace

namespace {

struct AnimPanel : PanelPress {
    static WItem* row(int code) { return PanelRow("Render Parameters / Animations", code); }
    void SetUp() override {
        PanelPress::SetUp();
        ANIM_SetNbFrames(0);
        Anim.nbFrames = 0;
        Anim.key = Anim.prevKey = 0;
        anbwo = anbwoadd = 0;
        FLAG_NEWOBJECT = 0;
        row(15)->value = 0;
        row(26)->value = 0;
        ManagePanelAnim();
    }
    void TearDown() override {
        ANIM = 0;
        row(15)->value = 0;
        ManagePanelAnim();
        ANIM_SetNbFrames(0);
        Anim.nbFrames = 0;
        PanelPress::TearDown();
    }
    static std::string clip() {
        UpdateClipBoard();
        char* s = GetClipBoard();
        std::string r = s ? s : "";
        std::free(s);
        return r;
    }
};

TEST_F(AnimPanel, FramesKeysSpeedAndExports) {
    ASSERT_EQ(panel("Render Parameters / Animations")->item_count, 44);
    // "Nb" 0 -> 100: tracks for 101 frames, "Key" and "Prev" up to 100 at 0.
    row(3)->value = 7;
    row(10)->value = 100;
    row(10)->changed = 1;
    ManagePanelAnim();
    EXPECT_EQ(Anim.nbFrames, 100);
    EXPECT_EQ(row(3)->aux2, 100);
    EXPECT_EQ(row(4)->aux2, 100);
    EXPECT_EQ(row(3)->value, 0);
    EXPECT_EQ(Anim.key, 0);
    ManagePanelAnim();  // the texts come first in a refresh: the next one shows the count
    EXPECT_STREQ(PANEL_Frames, "Number of Frames: 100");
    // An object added while the animation exists: 101 entries at its place, identity
    // quaternions, zero morph, the flag with the counts of the moment.
    CObject3D* o = memoryscene::Box(vmake(1, 2, 3));
    o->Rot = vmake(0, 45, 0);
    const int a = memoryscene::Added(o);
    ManagePanelAnim();
    EXPECT_EQ(FLAG_NEWOBJECT, 1);
    EXPECT_EQ(INDEX_ADDED_FLAG_OBJECT, 0);
    for (int f = 0; f <= 100; f++) {
        EXPECT_FLOAT_EQ(Anim.positionAddedKeys[a][f].y, 2.0f);
        EXPECT_FLOAT_EQ(Anim.rotationAddedKeys[a][f].y, 45.0f);
        EXPECT_FLOAT_EQ(Anim.quaternionAddedKeys[a][f].w, 1.0f);
        EXPECT_FLOAT_EQ(Anim.morphKeys[a][f], 0.0f);
    }
    // "Store Obj" with "Following Keys" at key 98 stores 98, 99 and 100.
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = a;
    row(3)->value = 98;
    row(3)->changed = 1;
    ManagePanelAnim();
    EXPECT_EQ(Anim.key, 98);
    o->Coo = vmake(5, 5, 5);
    row(26)->value = 1;
    Bouton[0] = 1;
    command_render_params(3073);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(FLAG_NEWOBJECT, 0);
    for (int f : {98, 99, 100}) EXPECT_FLOAT_EQ(Anim.positionAddedKeys[a][f].x, 5.0f) << f;
    EXPECT_FLOAT_EQ(Anim.positionAddedKeys[a][97].x, 1.0f);
    // A press while the button is up is ignored.
    Bouton[0] = 0;
    command_render_params(3586);
    EXPECT_FLOAT_EQ(Anim.positionAddedKeys[a][99].x, 5.0f);
    // The camera export of 2 frames: the header and three lines, the last without a comma.
    row(10)->value = 2;
    row(10)->changed = 1;
    ManagePanelAnim();
    ASSERT_EQ(Anim.nbFrames, 2);
    Bouton[0] = 1;
    command_render_params(11011);
    const std::string camera = clip();
    std::vector<std::string> lines;
    for (size_t at = 0, next; at < camera.size(); at = next + 1) {
        next = camera.find('\n', at);
        if (next == std::string::npos) next = camera.size();
        lines.push_back(camera.substr(at, next - at));
    }
    ASSERT_EQ(lines.size(), 4u) << camera;
    EXPECT_EQ(lines[0], "# camera  target  zoom  2+1 frames");
    EXPECT_EQ(lines[1].back(), ',');
    EXPECT_NE(lines[3].back(), ',');
    EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), ','), 6);
    // Values too wide for a 256-byte line: the line ends at a whole value.
    for (int f = 0; f <= 2; f++) Anim.cameraKeys[f] = vmake(1e30f, -1e30f, 1e30f);
    command_render_params(11011);
    const std::string wide = clip();
    for (size_t at = wide.find('\n') + 1, next; at < wide.size(); at = next + 1) {
        next = wide.find('\n', at);
        const std::string l = wide.substr(at, next - at);
        EXPECT_LT(l.size(), 256u);
        EXPECT_NE(l.find("1000000015047466219876688855040.00000"), std::string::npos) << l;
    }
    // The quaternion export of the selected added object.
    command_render_params(11010);
    EXPECT_EQ(clip().rfind("# rotation degrees  quaternion  translation  2+1 frames\n", 0), 0u);
    // The rotation export of the same object: its keys' rotation turned by their quaternion,
    // read from a stack filled with NaN first (a product started from an unset matrix shows).
    FillStackWithNaN();
    command_render_params(11009);
    const std::string rotations = clip();
    const std::string frame = "-0.00000,45.00000,-0.00000,  1.00000,2.00000,3.00000";
    EXPECT_EQ(rotations, "# rotation degrees  translation  2+1 frames\n" + frame + ",\n" + frame + ",\n" + frame + "\n");
    // "Linearize animation" rescales the speed by the whole ratio of the counts; from 0 it keeps it.
    Anim.speed = 40;
    Bouton[0] = 1;
    command_render_params(9728);
    EXPECT_EQ(Anim.speed, 40 * (Anim.nbFrames / 2));
    EXPECT_EQ(row(8)->value, Anim.speed);
    // A frame count set outside the panel (a load, a replay) is shown, not undone.
    ANIM_SetNbFrames(5);
    Anim.nbFrames = 5;
    ManagePanelAnim();
    EXPECT_EQ(Anim.nbFrames, 5);
    EXPECT_EQ(row(10)->value, 5);
    EXPECT_EQ(row(3)->aux2, 5);
    // Control + "Save Anim": only the selected object's keys, through action code 40.
    TabKeys[332] = 1;
    Bouton[0] = 1;
    command_render_params(6914);
    TabKeys[332] = 0;
    EXPECT_EQ(ANIM_SINGLE_OBJECT, 1);
    EXPECT_EQ(command_act, 40);
    Bouton[0] = 1;
    command_render_params(6913);
    EXPECT_EQ(ANIM_SINGLE_OBJECT, 0);
    EXPECT_EQ(command_act, 39);
    // The display switches into their globals; "Don't execute script" plays without the script.
    row(19)->value = 0;
    row(24)->value = 1;
    ManagePanelAnim();
    EXPECT_EQ(TAG_ANIM_EXECUTESCRIPT, 0);
    EXPECT_EQ(TAG_ANIM_CAMERA, 1);
    static int started = 0;
    started = 0;
    auto keptStart = StartScriptAnim;
    StartScriptAnim = [] { started++; };
    row(15)->value = 1;
    ManagePanelAnim();
    EXPECT_EQ(ANIM, 1);
    EXPECT_EQ(started, 0);
    row(15)->value = 0;
    ManagePanelAnim();
    EXPECT_EQ(ANIM, 0);
    row(19)->value = 1;
    row(24)->value = 0;
    StartScriptAnim = keptStart;
    // The rows that lower layers set go through the hook (the editor's start sets it).
    auto keptItem = SetAnimationPanelItem;
    SetAnimationPanelItem = SetAnimationPanelItemEditor;
    SetAnimationPanelItem(8, 77, -1);
    EXPECT_EQ(row(8)->value, 77);
    SetAnimationPanelItem = keptItem;
}

}  // namespace

namespace {

// Panels written as scripts: the shipped ones, and files written here that break a limit.
struct ScriptPanels : PanelPress {
    std::string dir;
    void SetUp() override {
        PanelPress::SetUp();
        dir = std::string(kestomar_test_scratch_dir) + "/panels_" + std::to_string(getpid());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        PanelScriptLog.clear();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        PanelPress::TearDown();
    }
    void write(const std::string& name, const std::string& text) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // The last script panel so titled.
    static WPanel* scripted(const char* title) {
        WPanel* found = nullptr;
        for (CElement<WPanel>* e = Panels.first; e; e = e->next)
            if (e->data.excluded == 1 && e->data.title && std::strcmp(e->data.title, title) == 0) found = &e->data;
        return found;
    }
};

const char* const PROBE =
    "int runs;\nint lastc;\nint lastp;\n"
    "void OPEN()\n{\ninit(\"Probe\");\nadd(\"Head\", PROP_CSTEXT, PANEL_VOID);\nadd(\"A;B;C\", PROP_3BUTTONS, PANEL_WORLD);\n"
    "add(\"D;E\", PROP_2BUTTONS, PANEL_WORLD);\nadd(\"F;G;H\", PROP_3BUTTONS, PANEL_WORLD);\n"
    "add(\"Always\", PROP_BUTTON, PANEL_VOID);\nadd(\"Runs\", PROP_SLIDER, PANEL_VOID);\nmodify(5, 0, 0, 100, 0);\nruns=0;\n}\n"
    "void LOOP()\n{\nruns=runs+1;\nmodify(5, runs, COMMAND, PARAM, 77);\n"
    "GenScriptClean();\nGenScriptAdd(\"ADD CUBE\");\nGenScriptDo();\nGenScriptDo();\nok();\n}\n"
    "void CLOSE()\n{\n}\n";

TEST_F(ScriptPanels, LoadingLimitsAndClicks) {
    const int before = nPANELprog;
    // ".panel" anywhere in the name; another name is not read.
    write("probe.panel.txt", PROBE);
    write("notes.txt", PROBE);
    // A file that does not compile, one too long: no panel, said.
    write("broken.panel", "void OPEN()\n{\ninit(\"Broken\")\n");
    write("long.panel", std::string(16400, ' ') + PROBE);
    EXPECT_EQ(LoadPanels(dir.c_str()), 1);
    EXPECT_EQ(nPANELprog, before + 1);
    ASSERT_EQ(PanelScriptLog.size(), 2u);
    EXPECT_NE(PanelScriptLog[0].find("does not compile"), std::string::npos) << PanelScriptLog[0];
    EXPECT_NE(PanelScriptLog[1].find("longer than 16377"), std::string::npos) << PanelScriptLog[1];
    // A file that cannot be opened.
    EXPECT_FALSE(LoadPanel(dir.c_str(), "missing.panel"));
    WPanel* p = scripted("Probe");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPanelByName("Probe"), nullptr);  // script panels are skipped by title lookups
    ASSERT_EQ(p->item_count, 6);
    EXPECT_EQ(p->items[5].aux2, 100);
    // The six-argument add (bound by its entry: a script's call binds the first row of a name):
    // always active, whatever its last argument.
    {
        PANEL = p;
        BuiltinInt add6 = TranslatePanel[54].intEntry;
        ASSERT_NE(add6, nullptr);
        std::string label = "Six";
        Variable v[6];
        v[0].text = &label[0];
        v[1].intValue = PROP_SLIDER;
        v[2].intValue = 3;
        v[3].intValue = 0;
        v[4].intValue = 9;
        v[5].intValue = 123;
        add6(v);
        v[0].text = nullptr;
        ASSERT_EQ(p->item_count, 7);
        EXPECT_EQ(p->items[6].mask, PANEL_VOID);
        EXPECT_EQ(p->items[6].value, 3);
        EXPECT_EQ(p->items[6].aux2, 9);
        EXPECT_EQ(p->items[6].aux3, 123);
    }
    // A click on row 3, part 2: LOOP with COMMAND 3 and PARAM 2; GenScriptDo twice runs the line
    // twice, each after an undo snapshot.
    const int n = memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = n;
    const int objects = Scene.NbWorldObjects;
    EXPECT_TRUE(PressPanelItem("Probe", 3 * 256 + 2));
    WItem* runs = &p->items[5];
    EXPECT_EQ(runs->value, 1);
    EXPECT_EQ(runs->aux1, 3);
    EXPECT_EQ(runs->aux2, 2);
    EXPECT_EQ(runs->aux3, 77);
    EXPECT_EQ(Scene.NbWorldObjects, objects + 2);
    EXPECT_EQ(nscript_panel_commands, 1);
    // Three objects selected: LOOP three times, each with another current object; the current one
    // kept.
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = WorldObjectSelected[2] = 1;
    Scene.CurrentWorldObject = 1;
    EXPECT_TRUE(PressPanelItem("Probe", 256 + 1));
    EXPECT_EQ(runs->value, 4);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    TOGGLE_SELECTION = 0;
    // modify and getValue on a code base that names no row: nothing, and 0.
    PANEL = p;
    Variable args[5];
    args[0].intValue = 99;
    args[1].intValue = 0;
    BuiltinInt entry = nullptr;
    for (int r = 51; r < PANEL_TABLE_ROWS - 1; r++)
        if (TranslatePanel[r].text && std::strcmp(TranslatePanel[r].text, "int getValue(int index,int value)") == 0)
            entry = TranslatePanel[r].intEntry;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(args), 0);
    args[0].intValue = 5;
    args[1].intValue = 3;
    EXPECT_EQ(entry(args), 77);
    args[1].intValue = 9;
    EXPECT_EQ(entry(args), 0);
    // The table: 131 rows, the sections ended at 50 and 130, PI one step below the nearest float.
    EXPECT_EQ(TranslatePanel[50].kind, -1);
    EXPECT_EQ(TranslatePanel[130].kind, -1);
    EXPECT_STREQ(TranslatePanel[1].text, "COMMAND");
    EXPECT_STREQ(TranslatePanel[49].text, "PI");
    EXPECT_EQ(*TranslatePanel[49].floatPtr, std::nextafter(3.14159265f, 0.0f));
    EXPECT_STREQ(TranslatePanel[129].text, "int setRot(float x,float y,float z)");
}

TEST_F(ScriptPanels, TheShippedPanelsLoadAndRun) {
    const std::string shipped = std::string(kestomar_source_dir) + "/data/Panels";
    const int before = nPANELprog;
    EXPECT_EQ(LoadPanels(shipped.c_str()), 2) << (PanelScriptLog.empty() ? "" : PanelScriptLog[0]);
    EXPECT_EQ(nPANELprog, before + 2);
    ASSERT_NE(scripted("Quick Primitives"), nullptr);
    ASSERT_NE(scripted("Object Kinds"), nullptr);
    const int objects = Scene.NbWorldObjects;
    EXPECT_TRUE(PressPanelItem("Quick Primitives", 256 + 1));
    EXPECT_EQ(Scene.NbWorldObjects, objects + 1);
    // Object Kinds on an added object: Glass, then the full mesh shape.
    const int a = memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = a;
    EXPECT_TRUE(PressPanelItem("Object Kinds", 2 * 256));
    EXPECT_EQ(Scene.AddedObjects[a]->Status, 4);
    EXPECT_TRUE(PressPanelItem("Object Kinds", 4 * 256 + 3));
    EXPECT_EQ(Scene.AddedCollisionShape[a], 6);
    TOGGLE_ADDED = 0;
}

}  // namespace

// Every item of the panels that posts a command: clicked as the column clicks it, each posts its
// command to the executor (SendMessage 666), a frame action (command_act) or a creation for the
// next frame (COMMAND_CREATE_FUNCTION; "Create Objects" has its own table above), and nothing
// else. An item that is not a button of the part its code names fails the table.
TEST_F(PanelPress, EveryPostingItemPostsItsCommand) {
    enum Post { SEND, ACT };
    // The selection the row is active in: the world objects, an added object, selected faces,
    // selected vertices.
    enum State { WORLD, ADDED, FACES, VERTICES };
    const struct {
        const char* panel;
        unsigned code;
        Post post;
        int value;
        State state;
    } rows[] = {
        {"Modes", 257, SEND, 40094, WORLD}, {"Modes", 258, SEND, 40095, WORLD}, {"Modes", 259, SEND, 40233, WORLD},
        {"Object Functions", 257, ACT, 25, WORLD}, {"Object Functions", 258, ACT, 15, WORLD}, {"Object Functions", 259, ACT, 32, WORLD},
        {"Object Functions", 513, ACT, 26, WORLD}, {"Object Functions", 514, ACT, 27, WORLD}, {"Object Functions", 515, ACT, 28, WORLD},
        {"Object Functions", 769, ACT, 22, WORLD}, {"Object Functions", 770, ACT, 23, WORLD}, {"Object Functions", 771, ACT, 24, WORLD},
        {"Object Functions", 1025, ACT, 13, WORLD}, {"Object Functions", 1026, ACT, 14, WORLD}, {"Object Functions", 1027, ACT, 16, WORLD},
        {"Object Functions", 1281, ACT, 11, WORLD}, {"Object Functions", 1282, ACT, 12, WORLD}, {"Object Functions", 1283, ACT, 17, WORLD},
        {"Object Functions", 1537, ACT, 29, WORLD}, {"Object Functions", 1538, ACT, 30, WORLD}, {"Object Functions", 1539, ACT, 31, WORLD},
        {"Object Functions", 1793, ACT, 33, WORLD}, {"Object Functions", 1794, ACT, 34, WORLD}, {"Object Functions", 2304, ACT, 4, WORLD},
        {"Object Functions", 2817, ACT, 20, WORLD}, {"Object Functions", 2818, ACT, 43, WORLD}, {"Object Functions", 3073, ACT, 18, WORLD},
        {"Object Functions", 3074, ACT, 19, WORLD}, {"Object Functions", 3328, ACT, 21, WORLD}, {"Object Functions", 3840, SEND, 40152, FACES},
        {"Object Functions", 4353, SEND, 268, VERTICES}, {"Object Functions", 4354, SEND, 40208, VERTICES},
        {"Mapper/Painting", 3072, SEND, 40088, WORLD}, {"Mapper/Painting", 3328, SEND, 40157, WORLD},
        {"Mapper/Painting", 3584, SEND, 40216, WORLD}, {"Mapper/Painting", 3840, SEND, 40220, WORLD},
        {"Mapper/Painting", 4096, SEND, 40217, WORLD}, {"Mapper/Painting", 4352, SEND, 40221, WORLD},
        {"Mapper/Painting", 4608, SEND, 249, WORLD}, {"Mapper/Painting", 4864, SEND, 270, WORLD},
        {"Mapper/Painting", 5120, SEND, 276, WORLD}, {"Mapper/Painting", 5376, SEND, 15115, WORLD},
        {"Mapper/Painting", 5889, SEND, 15500, WORLD}, {"Mapper/Painting", 5890, SEND, 15501, WORLD},
        {"Mapper/Painting", 5891, SEND, 15502, WORLD}, {"Mapper/Painting", 6145, SEND, 15510, WORLD},
        {"Mapper/Painting", 6146, SEND, 15511, WORLD}, {"Mapper/Painting", 6401, SEND, 15520, WORLD},
        {"Mapper/Painting", 6402, SEND, 15521, WORLD}, {"Mapper/Painting", 6657, SEND, 15550, WORLD},
        {"Mapper/Painting", 6658, SEND, 15551, WORLD}, {"Mapper/Painting", 6659, SEND, 15552, WORLD},
        {"Mapper/Painting", 6913, SEND, 15553, WORLD}, {"Mapper/Painting", 6914, SEND, 15555, WORLD},
        {"Mapper/Painting", 7169, SEND, 15561, WORLD}, {"Mapper/Painting", 7170, SEND, 15562, WORLD},
        {"Mapper/Painting", 7425, SEND, 15556, WORLD}, {"Mapper/Painting", 7426, SEND, 15557, WORLD},
        {"Mapper/Painting", 7680, SEND, 15620, WORLD},
        {"Events/Animations/Attribs", 257, SEND, 40184, ADDED}, {"Events/Animations/Attribs", 258, SEND, 40185, ADDED},
        {"Events/Animations/Attribs", 513, SEND, 40186, ADDED}, {"Events/Animations/Attribs", 514, SEND, 40187, ADDED},
        {"Events/Animations/Attribs", 1025, SEND, 40189, ADDED}, {"Events/Animations/Attribs", 1026, SEND, 40190, ADDED},
        {"Events/Animations/Attribs", 1281, SEND, 40191, ADDED}, {"Events/Animations/Attribs", 1282, SEND, 40192, ADDED},
        {"Events/Animations/Attribs", 1793, SEND, 243, ADDED}, {"Events/Animations/Attribs", 1794, SEND, 244, ADDED},
        {"Events/Animations/Attribs", 2049, SEND, 281, ADDED}, {"Events/Animations/Attribs", 2050, SEND, 282, ADDED},
        {"Metaballs Generation", 257, SEND, 345, WORLD}, {"Metaballs Generation", 258, SEND, 459, WORLD},
        {"Metaballs Generation", 1024, ACT, 5, WORLD}, {"Metaballs Generation", 2048, ACT, 10, WORLD},
        {"Render Parameters / Animations", 6400, ACT, 45, WORLD}, {"Render Parameters / Animations", 6913, ACT, 39, WORLD},
        {"Render Parameters / Animations", 6914, ACT, 40, WORLD},
    };
    // Two world objects (the first current, the second previous) and an added one.
    const int first = memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    const int second = memoryscene::World(memoryscene::Box(vmake(3, 0, 0)));
    const int added = memoryscene::Added(memoryscene::Box(vmake(0, 3, 0)));
    for (const auto& r : rows) {
        const std::string what = std::string(r.panel) + " " + std::to_string(r.code);
        TOGGLE_ADDED = r.state == ADDED;
        Scene.CurrentWorldObject = r.state == ADDED ? added : first;
        Scene.PreviousWorldObject = r.state == ADDED ? -1 : second;
        Scene.FaceSelectionMode = r.state == FACES;
        Scene.VertexSelection = r.state == VERTICES;
        const WItem* it = PanelRow(r.panel, (int)(r.code >> 8));
        ASSERT_NE(it, nullptr) << what;
        const int part = (int)(r.code & 255);
        const int parts = it->kind == PROP_BUTTON || it->kind == PROP_BUTTON_CHECK       ? 0
                          : it->kind == PROP_2BUTTONS || it->kind == PROP_2BUTTONS_CHECK ? 2
                          : it->kind == PROP_3BUTTONS || it->kind == PROP_3BUTTONS_CHECK ? 3
                                                                                         : -1;
        ASSERT_GE(parts, 0) << what << ": not a button";
        EXPECT_TRUE(parts == 0 ? part == 0 : part >= 1 && part <= parts) << what;
        EXPECT_NE(it->mask & ComputePanelMode(), 0u) << what << ": dimmed";
        sent.clear();
        command_act = COMMAND_CREATE_FUNCTION = -1;
        EXPECT_TRUE(PressPanelItem(r.panel, r.code)) << what;
        std::vector<int> posted;
        for (const auto& s : sent)
            if (s[0] == 0 && s[1] == 666) posted.push_back(s[2]);
        EXPECT_EQ(posted, r.post == SEND ? std::vector<int>{r.value} : std::vector<int>{}) << what;
        EXPECT_EQ(command_act, r.post == ACT ? r.value : -1) << what;
        EXPECT_EQ(COMMAND_CREATE_FUNCTION, -1) << what;
    }
    // And the table is every such item: each part of every button of these panels, pressed in the
    // four states where it is active, posts a row of the table or nothing.
    const char* const panels[] = {"Modes", "Object Functions", "Mapper/Painting", "Events/Animations/Attribs",
                                  "Metaballs Generation", "Render Parameters / Animations"};
    auto listed = [&](const char* title, unsigned code, Post post, int value) {
        for (const auto& r : rows)
            if (std::strcmp(r.panel, title) == 0 && r.code == code && r.post == post && r.value == value) return true;
        return false;
    };
    int pressed = 0;
    for (const char* title : panels) {
        const WPanel* p = panel(title);
        ASSERT_NE(p, nullptr) << title;
        for (int i = 0; i < p->item_count; i++) {
            const WItem& it = p->items[i];
            const int parts = it.kind == PROP_BUTTON || it.kind == PROP_BUTTON_CHECK       ? 1
                              : it.kind == PROP_2BUTTONS || it.kind == PROP_2BUTTONS_CHECK ? 2
                              : it.kind == PROP_3BUTTONS || it.kind == PROP_3BUTTONS_CHECK ? 3
                                                                                           : 0;
            for (int k = 0; k < parts; k++) {
                const unsigned code = ((unsigned)it.code << 8) | (unsigned)(parts == 1 ? 0 : k + 1);
                for (State st : {WORLD, ADDED, FACES, VERTICES}) {
                    TOGGLE_ADDED = st == ADDED;
                    Scene.CurrentWorldObject = st == ADDED ? added : first;
                    Scene.PreviousWorldObject = st == ADDED ? -1 : second;
                    Scene.FaceSelectionMode = st == FACES;
                    Scene.VertexSelection = st == VERTICES;
                    if ((it.mask & ComputePanelMode()) == 0) continue;
                    const std::string what = std::string(title) + " " + std::to_string(code);
                    sent.clear();
                    command_act = COMMAND_CREATE_FUNCTION = -1;
                    PressPanelItem(title, code);
                    pressed++;
                    for (const auto& m : sent) {
                        if (m[0] == 0 && m[1] == 666) {
                            EXPECT_TRUE(listed(title, code, SEND, m[2])) << what << " posts " << m[2];
                        }
                    }
                    if (command_act != -1) {
                        EXPECT_TRUE(listed(title, code, ACT, command_act)) << what << " acts " << command_act;
                    }
                    EXPECT_EQ(COMMAND_CREATE_FUNCTION, -1) << what;
                }
            }
        }
    }
    EXPECT_GT(pressed, (int)(sizeof rows / sizeof rows[0]));
    TOGGLE_ADDED = 0;
    Scene.FaceSelectionMode = Scene.VertexSelection = 0;
    command_act = -1;
}

// The view's three filters from the "Modes" panel's row: the posted command flips its filter,
// shows it in the row and on its toolbar button and says so; twice gives the filter back.
TEST_F(ModesPanel, FilterCommandsFlipTheRowAndTheButton) {
    const struct {
        unsigned code;
        int id;
        int* flag;
        int32_t WItem::*aux;
        const char* tooltip;
    } filters[] = {{257, 40094, &FILTER_VOID, &WItem::aux1, "STATUS DRAWING EMPTY OBJECT"},
                   {258, 40095, &FILTER_FULL, &WItem::aux2, "STATUS DRAWING PLAIN OBJECT"},
                   {259, 40233, &FILTER_CULLING, &WItem::aux3, "STATUS DRAWING CULL FACES"}};
    for (const auto& f : filters) {
        const int kept = *f.flag;
        *f.flag = 1;
        ManagePanelModes();
        EXPECT_NE(row(1)->*f.aux, 0) << f.id;
        for (int flipped : {0, 1}) {
            sent.clear();
            tooltipmsgstr[0] = 0;
            Bouton[0] = 1;
            command_modes(f.code);
            ASSERT_EQ(sent.size(), 1u) << f.id;
            EXPECT_EQ(sent[0], (std::vector<int>{0, 666, f.id, 0}));
            sent.clear();
            ExecuteFunc(666, f.id, 0);
            EXPECT_EQ(*f.flag, flipped) << f.id;
            EXPECT_EQ(row(1)->*f.aux != 0, flipped == 1) << f.id;
            EXPECT_STREQ(tooltipmsgstr, f.tooltip);
            EXPECT_NE(std::find(sent.begin(), sent.end(), std::vector<int>{1, 12, f.id, flipped ? 3 : 1}), sent.end())
                << f.id;
        }
        *f.flag = kept;
        ManagePanelModes();
    }
}
