// The panels' rows and handlers pressed as a click presses them (PressPanelItem): "Create
// Objects", "Events/Animations/Attribs", "Metaballs Generation" and the two bone panels' refresh.
#include "editor/panels.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "procedural/metaballs.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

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
    // The sliders into the globals on the refresh, a value past the slider's range kept as set.
    PanelRow("Metaballs Generation", 11)->value = 7;
    CALC_METABALLS = 0;
    ManagePanelMetaballs();
    EXPECT_EQ(METABALLS_ITER, 7);
    EXPECT_EQ(CALC_METABALLS, 1);
    PanelRow("Metaballs Generation", 7)->value = 80;
    ManagePanelMetaballs();
    EXPECT_EQ(METABALLS_POTENTIEL, 80);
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
