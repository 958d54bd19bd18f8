// The right-hand panel column on the headless context: its panels and items, the lookup by title,
// the panel mode, clicks on active and dimmed items through the frame's column pass, the zoom and
// the scroll bounds, Tab and Shift-Tab, the scroll keys, the texture strip's scroll, posing
// replicates; the two help panels, "Animation Script Options" and "Options Viewer".
#include "editor/panels.h"

// The script reader names a member TEST, which is gtest's macro in a batch of tests.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#include "script/program.h"
#include "script/variable.h"
#pragma pop_macro("TEST")

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/filesbar.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/quickedit.h"
#include "editor/scriptcompile.h"
#include "editor/scriptrun.h"
#include "editor/scripttexts.h"
#include "editor/shadercheck.h"
#include "render/vertexbuffer.h"
#include "editor/texturestrip.h"
#include "editor/vertexbuffers.h"
#include "editor/viewframe.h"
#include "editor/tests/column.h"
#include "editor/tests/overlay.h"
#include "editor/tests/tabfixture.h"
#include "scriptlib/script_input.h"
#include "gui/edit.h"
#include "gui/textpanel.h"
#include "mesh/object3d.h"
#include "modelling/spray.h"
#include "platform/shell/events.h"
#include "scene/secondary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> panelMessages;
std::vector<std::vector<int>> toolbar;

struct Column : Overlay {
    void (*keptInfo)(const char*) = POK_INFO;
    void (*keptSend)(int, int, int, int) = SendMessage;
    void SetUp() override {
        Overlay::SetUp();
        static bool built = false;
        if (!built) {
            InitRenderUserOptions(0);
            InitPanelFont();
            built = true;
        }
        // The column as the start builds it, whatever an earlier test changed or freed.
        column::Fresh();
        POK_INFO = [](const char* t) { panelMessages.push_back(t); };
        SendMessage = [](int a, int b, int id, int state) { toolbar.push_back({a, b, id, state}); };
        panelMessages.clear();
        toolbar.clear();
        for (CElement<WPanel>* e = Panels.first; e; e = e->next) {
            e->data.expanded = false;
            e->data.anim = -666.0f;
            e->data.click_delay = 0;
        }
        std::memset(TabKeys, 0, sizeof(int) * 512);
        ANIM = 0;
        edscript = 0;
        SCENEMODULE = nullptr;
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_POZADDED = 0;
        TOGGLE_SHOWRIGHTWINDOW = 1;
        TOGGLE_SHOWTEXTURES = 0;
        FORCE_DRAW_RIGHT_WINDOW = 0;
        MANAGE_PANELS = 1;
        WHEEL_VALUE = WHEEL = 0;
        FONT_SCALING = 1.0f;
        pos_right_window = 20.0f;
        vel_right_window = 0.0f;
        LEVELEDIT_TIME_DT = 1.0f;
        SIZE_FILEBAR_H_TMP = 0;
        Scene.CurrentWorldObject = -1;
        Scene.PreviousWorldObject = -1;
        Scene.EditorState3 = 0;
        Scene.FaceSelectionMode = Scene.VertexSelection = Scene.FaceCreationMode = 0;
        RESIZERMENU();
    }
    void TearDown() override {
        POK_INFO = keptInfo;
        SendMessage = keptSend;
        Bouton[0] = Bouton[1] = 0;
        Overlay::TearDown();
    }
    // The column drawn (and managed) once.
    void column() {
        frame([] {
            RENDERX = std::max(W - (int)SIZE_RIGHT_WINDOW, 1);
            RENDERY = H;
            RenderRightMenus();
        });
    }
    // The left button pressed at (x, y) for one column pass, then released for another.
    void click(int x, int y) {
        xMouse = x;
        yMouse = y;
        Bouton[0] = 1;
        column();
        Bouton[0] = 0;
        column();
        for (CElement<WPanel>* e = Panels.first; e; e = e->next) e->data.click_delay = 0;
    }
    // A panel's title bar clicked open (its animation run to rest).
    void open(WPanel* p) {
        click(W - 40, (int)(p->y + 30.0f) + 5);
        p->anim = -666.0f;
        ASSERT_TRUE(p->expanded) << p->title;
    }
    // The window y of item i of an open panel (its middle).
    float rowY(WPanel* p, int i) {
        static float offsets[PANEL_ITEMS], heights[PANEL_ITEMS];
        p->layout(0.994f * SIZE_RIGHT_WINDOW, true, offsets, heights);
        return p->rowTop(p->y + 30.0f, offsets[i]) + heights[i] / 2.0f;
    }
    WItem* item(const char* title, int code) {
        WPanel* p = GetPanelByName(title);
        for (int i = 0; p && i < p->item_count; i++)
            if (p->items[i].code == code) return &p->items[i];
        return nullptr;
    }
};

TEST_F(Column, PanelsAndTheirItems) {
    const char* titles[] = {"Informations", "Animation Script Options", "Options Viewer", "Create Objects", "Modes",
                            "Object Functions", "Mapper/Painting", "Bones Edit", "Bones and Props",
                            "Events/Animations/Attribs", "Metaballs Generation", "Render Parameters / Animations",
                            "Keyboard shortcuts", "Contextual Informations"};
    int k = 0;
    for (CElement<WPanel>* e = Panels.first; e && k < 14; e = e->next, k++) EXPECT_STREQ(e->data.title, titles[k]);
    EXPECT_EQ(k, 14);
    EXPECT_EQ(GetPanelByName("Informations")->item_count, 31);
    EXPECT_EQ(GetPanelByName("Animation Script Options")->item_count, 8);
    EXPECT_EQ(GetPanelByName("Options Viewer")->item_count, 37);
    EXPECT_EQ(GetPanelByName("Keyboard shortcuts")->item_count, 27);
    EXPECT_EQ(GetPanelByName("Keyboard shortcuts")->items[0].mask, PANEL_SECTION);
    EXPECT_EQ(GetPanelByName("Contextual Informations")->items[0].kind, PROP_PLAINTEXT);
    EXPECT_EQ(GetPanelByName("Contextual Informations")->items[0].label, sbook);
    // Codes of the Options Viewer's rows; the passive rows carry their id plus 512.
    const struct {
        int id, code;
    } codes[] = {{0, 512}, {1, 7}, {2, 6}, {3, 515}, {8, 121}, {9, 122}, {14, 125}, {17, 120}, {19, 15}, {20, 16},
                 {23, 18}, {26, 25}, {27, 30}, {30, 100}, {33, 13}, {34, 31}, {36, 36}};
    WPanel* viewer = GetPanelByName("Options Viewer");
    for (const auto& c : codes) EXPECT_EQ(viewer->items[c.id].code, c.code) << c.id;
    EXPECT_EQ(viewer->items[23].aux2, 32);
    EXPECT_EQ(viewer->items[30].value, 100);
    EXPECT_STREQ(viewer->items[8].icon1, "cube_i.png");
    EXPECT_EQ(viewer->items[11].icon1, nullptr);
    WPanel* script = GetPanelByName("Animation Script Options");
    for (int i = 0; i < 8; i++) EXPECT_EQ(script->items[i].code % 512, i);
    EXPECT_STREQ(script->items[1].icon2, "two.png");
    EXPECT_EQ(script->items[3].icon1, nullptr);
    EXPECT_STREQ(str_comment_kestomar, "...");
    EXPECT_GT(Rfont2.height, 0);
}

TEST_F(Column, LookupByTitle) {
    EXPECT_EQ(GetPanelByName("No such panel"), nullptr);
    EXPECT_EQ(GetPanelByName(nullptr), nullptr);
    // A script panel is skipped, also when it shares a built-in panel's title.
    static WPanel* scripted = nullptr;
    if (!scripted) {
        scripted = newPanel();
        scripted->init("Scripted", 1, 0, &Render, &font, &fontzg);
        scripted->excluded = 1;
        WPanel* twin = newPanel();
        twin->init("Informations", 1, 0, &Render, &font, &fontzg);
        twin->excluded = 1;
    }
    EXPECT_EQ(GetPanelByName("Scripted"), nullptr);
    EXPECT_EQ(GetPanelByName("Informations"), &Panels.first->data);
    // The rows of lower layers by item id.
    // (the "ms" slider of "Delay Frame Update", the 24th row, bears id 18)
    SetPanelItemEditor("Options Viewer", 18, 9, 40);
    EXPECT_EQ(GetPanelItemEditor("Options Viewer", 18), 9);
    EXPECT_EQ(GetPanelByName("Options Viewer")->items[23].aux2, 40);
    SetPanelItemEditor("Options Viewer", 18, 0, 32);
    SetPanelItemEditor("No such panel", 1, 5, -1);
    SetPanelItemEditor("Options Viewer", 999, 5, -1);
    EXPECT_EQ(GetPanelItemEditor("No such panel", 1), 0);
    EXPECT_EQ(GetPanelItemEditor("Options Viewer", 999), 0);
}

TEST_F(Column, PanelMode) {
    ZOR& z = Scene;
    const int keptWorld = z.NbWorldObjects, keptAdded = z.NbAddedObjects;
    CObject3D* keptObjects[2] = {z.WorldObjects[0], z.WorldObjects[1]};
    CObject3D* keptAddedObject = z.AddedObjects[0];
    int16_t keptNodes = z.NbNodes[0];
    CObject3D a, b;
    z.WorldObjects[0] = &a;
    z.WorldObjects[1] = &b;
    z.AddedObjects[0] = &a;
    z.NbWorldObjects = 2;
    z.NbAddedObjects = 1;
    const uint32_t base = PANEL_NOANIM | PANEL_ALWAYS;
    const struct {
        int added, current, previous, nodes, viewState, anim, editor, module;
        uint32_t mode;
    } cases[] = {
        {0, -1, -1, 0, 0, 0, 0, 0, PANEL_OBJNULL | base},
        {0, 0, -1, 0, 0, 0, 0, 0, PANEL_WORLD | PANEL_OBJ | PANEL_NOTBONES | base},
        {0, 0, 1, 0, 0, 0, 0, 0, PANEL_WORLD | PANEL_OBJ | PANEL_SELPREV | PANEL_NOTBONES | base},
        {0, 0, 0, 0, 0, 0, 0, 0, PANEL_WORLD | PANEL_OBJ | PANEL_NOTBONES | base},
        {0, 0, -1, 3, 0, 0, 0, 0, PANEL_WORLD | PANEL_OBJ | PANEL_NOTBONES | PANEL_NODING | base},
        {0, 0, -1, 0, 1, 0, 0, 0, PANEL_OBJNULL | base},
        {1, 0, -1, 0, 0, 0, 0, 0, PANEL_ADDED | PANEL_OBJ | base},
        {1, 1, -1, 0, 0, 0, 0, 0, PANEL_OBJNULL | base},
        {0, 0, -1, 0, 0, 1, 0, 0, PANEL_ALWAYS},
        {0, 0, -1, 0, 0, 1, 1, 0, PANEL_WORLD | PANEL_OBJ | PANEL_NOTBONES | PANEL_ALWAYS},
        {0, 0, -1, 0, 0, 0, 1, 1, PANEL_ALWAYS},
    };
    SecondaryScene module;
    for (const auto& c : cases) {
        TOGGLE_ADDED = c.added;
        z.CurrentWorldObject = c.current;
        z.PreviousWorldObject = c.previous;
        z.NbNodes[0] = (int16_t)c.nodes;
        z.EditorState3 = c.viewState;
        ANIM = c.anim;
        edscript = c.editor;
        SCENEMODULE = c.module ? &module : nullptr;
        EXPECT_EQ(ComputePanelMode(), c.mode) << c.added << " " << c.current << " " << c.previous << " " << c.anim;
    }
    SCENEMODULE = nullptr;
    ANIM = edscript = TOGGLE_ADDED = 0;
    z.CurrentWorldObject = 0;
    TOGGLE_POZADDED = 1;
    z.FaceSelectionMode = 1;
    SPRAY_MANIA = 1;
    TAG_BUMP_TEXTURE = 1;
    EXPECT_EQ(ComputePanelMode(), PANEL_WORLD | PANEL_OBJ | PANEL_NOTBONES | base | PANEL_POZADDED |
                                      PANEL_SELECTFACES | PANEL_SPRAY | PANEL_SPRAYBUMP);
    TOGGLE_POZADDED = z.FaceSelectionMode = SPRAY_MANIA = TAG_BUMP_TEXTURE = 0;
    z.WorldObjects[0] = keptObjects[0];
    z.WorldObjects[1] = keptObjects[1];
    z.AddedObjects[0] = keptAddedObject;
    z.NbNodes[0] = keptNodes;
    z.NbWorldObjects = keptWorld;
    z.NbAddedObjects = keptAdded;
    z.CurrentWorldObject = -1;
}

TEST_F(Column, ClicksOnActiveAndDimmedItems) {
    xMouse = 10;
    yMouse = 10;
    column();
    WPanel* script = GetPanelByName("Animation Script Options");
    open(script);
    column();
    // A module playing: the slot parts (mask 7) are dimmed and take no click.
    SecondaryScene module;
    SCENEMODULE = &module;
    WItem* slots = item("Animation Script Options", 1);
    slots->aux1 = slots->aux2 = 0;
    const int x = W - (int)(0.994f * SIZE_RIGHT_WINDOW) + (int)(0.75f * 0.994f * SIZE_RIGHT_WINDOW);
    click(x, (int)rowY(script, 1));
    EXPECT_EQ(slots->aux2, 0);
    // Playing nothing, the same click latches "Second Script" (the refresh then loads slot 1).
    SCENEMODULE = nullptr;
    click(x, (int)rowY(script, 1));
    EXPECT_EQ(slots->aux2, -10);
    ManagePanelScriptOptions();
    EXPECT_EQ(SCRIPT_CHECK, 1);
    EXPECT_EQ(slots->aux1, 0);
    EXPECT_EQ(slots->aux2, -10);
    ChangePanelScriptOptionsEditor(0);
    EXPECT_EQ(SCRIPT_CHECK, 0);
    EXPECT_EQ(slots->aux1, -10);
    EXPECT_EQ(slots->aux2, 0);
    // The click code reaches the Options Viewer's handler: "Reset" clears the view offset.
    WPanel* viewer = GetPanelByName("Options Viewer");
    script->expanded = false;
    column();
    open(viewer);
    column();
    Decalage.Init(1, 2, 3);
    click(W - (int)(0.5f * 0.994f * SIZE_RIGHT_WINDOW) - 4, (int)rowY(viewer, 1));
    EXPECT_FLOAT_EQ(Decalage.x, 0.0f);
    EXPECT_FLOAT_EQ(Decalage.z, 0.0f);
    // "Cleaning" (world or added objects) is dimmed with nothing selected: no repair is said.
    Bouton[0] = 0;
    viewer->expanded = false;
    column();
}

TEST_F(Column, ZoomAndScrollBounds) {
    xMouse = W - 50;
    yMouse = 100;
    TabKeys[332] = 1;
    for (int i = 0; i < 40; i++) {
        WHEEL_VALUE = 1;
        column();
        EXPECT_LE(FONT_SCALING, 2.0f);
        EXPECT_FLOAT_EQ(pos_right_window, 20.0f);  // the zoom does not scroll
    }
    EXPECT_FLOAT_EQ(FONT_SCALING, 2.0f);
    for (int i = 0; i < 40; i++) {
        WHEEL_VALUE = -1;
        column();
        EXPECT_GE(FONT_SCALING, 1.0f);
    }
    EXPECT_FLOAT_EQ(FONT_SCALING, 1.0f);
    TabKeys[332] = 0;
    // Wheel and right-button drag upward: never above 20.
    for (int i = 0; i < 30; i++) {
        WHEEL_VALUE = -3;
        column();
        EXPECT_LE(pos_right_window, 20.0f);
    }
    WHEEL_VALUE = 0;
    Bouton[1] = 1;
    for (int i = 0; i < 10; i++) {
        yMouse = 100 + 30 * i;
        column();
        EXPECT_LE(pos_right_window, 20.0f);
    }
    Bouton[1] = 0;
    // Downward the column scrolls past its end without bound.
    for (int i = 0; i < 30; i++) {
        WHEEL_VALUE = 3;
        column();
    }
    EXPECT_LT(pos_right_window, -100.0f);
    pos_right_window = 20.0f;
    vel_right_window = 0.0f;
    WHEEL_VALUE = 0;
}

TEST_F(Column, TabShiftTabAndScrollKeys) {
    xMouse = W - 50;
    yMouse = 60;
    column();
    // No open panel: Tab finds no section head; Shift-Tab over a closed panel changes nothing.
    TabKeys[9] = 1;
    column();
    EXPECT_EQ(TabKeys[9], 0);
    EXPECT_FLOAT_EQ(pos_right_window, 20.0f);
    TabKeys[9] = 1;
    TabKeys[329] = 1;
    column();
    EXPECT_FLOAT_EQ(pos_right_window, 20.0f);
    TabKeys[329] = 0;
    // With "Options Viewer" open, Tab brings its section head to the top edge.
    WPanel* viewer = GetPanelByName("Options Viewer");
    open(viewer);
    column();
    xMouse = W - 50;
    yMouse = 60;
    TabKeys[9] = 1;
    column();
    EXPECT_LT(pos_right_window, 20.0f);
    // Shift-Tab over one of its rows brings the panel's top to the column's top edge.
    pos_right_window = 20.0f;
    column();
    const float top = viewer->y;
    ASSERT_GT(top, 30.0f);
    yMouse = (int)rowY(viewer, 12);
    TabKeys[9] = TabKeys[329] = 1;
    column();
    TabKeys[329] = 0;
    EXPECT_EQ(TabKeys[9], 0);
    EXPECT_FLOAT_EQ(pos_right_window, 20.0f - top);
    column();
    EXPECT_NEAR(viewer->y, 0.0f, 0.5f);
    // The scroll keys (left Command): Up with the first panel at the top does nothing; Page Up
    // back to the start; Page Down to the end.
    pos_right_window = 20.0f;
    TabKeys[338] = 1;
    TabKeys[256] = 1;
    ShortCutRightMenus();
    EXPECT_FLOAT_EQ(pos_right_window, 20.0f);
    TabKeys[256] = 0;
    TabKeys[301] = 1;
    ShortCutRightMenus();
    EXPECT_LT(pos_right_window, -200.0f);
    TabKeys[301] = 0;
    TabKeys[300] = 1;
    ShortCutRightMenus();
    EXPECT_FLOAT_EQ(pos_right_window, -20.0f);
    TabKeys[300] = TabKeys[338] = 0;
    viewer->expanded = false;
    pos_right_window = 20.0f;
}

TEST_F(Column, TextureStripScrollStaysAtOrBelowZero) {
    TOGGLE_SHOWTEXTURES = 1;
    RENDERX = 300;
    xMouse = 100;
    yMouse = H - 20;
    TRENDER_POSX = -50.0f;
    TRENDER_VELX = 0.0f;
    for (int i = 0; i < 20; i++) {
        WHEEL_VALUE = -2;
        ActForTexturesWindow();
        EXPECT_LE(TRENDER_POSX, 0.0f);
    }
    TabKeys[258] = 1;
    ActForTexturesWindow();
    EXPECT_EQ(TabKeys[258], 0);
    EXPECT_LE(TRENDER_POSX, 0.0f);
    TabKeys[259] = 1;
    ActForTexturesWindow();
    EXPECT_FLOAT_EQ(TRENDER_POSX, -100.0f);
    WHEEL_VALUE = 0;
    TRENDER_POSX = 0.0f;
    TOGGLE_SHOWTEXTURES = 0;
    // getTex: the first strip position of a slot list value.
    NBRE_TEXTURES_TRENDER = 3;
    CORRESPONDACE_TEXTURE[0] = 4;
    CORRESPONDACE_TEXTURE[1] = 7;
    CORRESPONDACE_TEXTURE[2] = 7;
    EXPECT_EQ(getTex(7), 1);
    EXPECT_EQ(getTex(5), -1);
    NBRE_TEXTURES_TRENDER = 0;
}

TEST_F(Column, PosingReplicates) {
    MODE1 = MODE4 = 0;  // no texture patch mode (an earlier frame test may leave one on)
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    ActivatePozAdded();
    EXPECT_EQ(TOGGLE_POZADDED, 0);
    ASSERT_EQ(panelMessages.size(), 1u);
    EXPECT_EQ(panelMessages[0], "You must select a World Objects in order to *Pose* replicates.");
    TOGGLE_ADDED = 0;
    MODE4 = 1;
    ActivatePozAdded();
    EXPECT_EQ(panelMessages.back(), "Actual settings *Pose* Texture Patches.");
    EXPECT_EQ(TOGGLE_POZADDED, 0);
    MODE4 = 0;
    ActivatePozAdded();
    EXPECT_EQ(TOGGLE_POZADDED, 1);
    ActivatePozAdded();
    EXPECT_EQ(TOGGLE_POZADDED, 0);
    EXPECT_EQ(toolbar, (std::vector<std::vector<int>>{{1, 12, 40305, 3}, {1, 12, 40305, 1}}));
    Scene.CurrentWorldObject = -1;
}

TEST_F(Column, ShortcutRows) {
    ZOR& z = Scene;
    const int keptWorld = z.NbWorldObjects;
    CObject3D* kept = z.WorldObjects[0];
    int16_t keptNodes = z.NbNodes[0];
    CObject3D a;
    z.WorldObjects[0] = &a;
    z.NbWorldObjects = 1;
    const struct {
        int anim, editor, selection, faces, current, nodes, row;
    } cases[] = {
        {1, 1, 0, 0, -1, 0, 13}, {0, 1, 0, 0, -1, 0, 7}, {0, 0, 1, 0, -1, 0, 8}, {0, 0, 0, 1, -1, 0, 6},
        {0, 0, 0, 0, 0, 2, 11},  {0, 0, 0, 0, 0, 0, 0},  {0, 0, 0, 0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        ANIM = c.anim;
        edscript = c.editor;
        TOGGLE_SELECTION = c.selection;
        z.FaceSelectionMode = c.faces;
        z.CurrentWorldObject = c.current;
        z.NbNodes[0] = (int16_t)c.nodes;
        EXPECT_EQ(ShortcutsRow(), c.row) << c.anim << c.editor << c.selection << c.faces << c.current << c.nodes;
    }
    ANIM = 1;
    edscript = 1;
    ManagePanel3();
    EXPECT_STREQ(PANEL3_infos[7], "SHIFT F1/F2: Slide Tabs");
    EXPECT_STREQ(PANEL3_infos[9], "LCTRL-SPACE: Toggle Parameters");
    ANIM = edscript = TOGGLE_SELECTION = z.FaceSelectionMode = 0;
    z.WorldObjects[0] = kept;
    z.NbNodes[0] = keptNodes;
    z.NbWorldObjects = keptWorld;
    z.CurrentWorldObject = -1;
}

TEST_F(Column, ContextualText) {
    ZOR& z = Scene;
    const int keptWorld = z.NbWorldObjects;
    CObject3D* kept = z.WorldObjects[0];
    z.NbWorldObjects = 0;
    BuildContextualText();
    EXPECT_STREQ(sbook, "");  // nothing selected
    CObject3D a;
    std::snprintf(a.Name, sizeof a.Name, "BOX");
    a.Init(3, 2);
    a.Faces[0].nT = 3;
    a.Faces[1].nT = 0;
    a.Coo.Init(1, 2, 3);
    z.WorldObjects[0] = &a;
    z.NbWorldObjects = 1;
    z.CurrentWorldObject = 0;
    BuildContextualText();
    EXPECT_NE(std::strstr(sbook, "Selected World : 0\nName: BOX\n"), nullptr) << sbook;
    EXPECT_NE(std::strstr(sbook, "Coo: 1.000 2.000 3.000\n"), nullptr) << sbook;
    EXPECT_NE(std::strstr(sbook, "Textures: 0  3  \n"), nullptr) << sbook;
    // A face selection longer than 4,096 characters ends with "...".
    CObject3D big;
    std::snprintf(big.Name, sizeof big.Name, "BIG");
    big.Init(3, 4000);
    for (int f = 0; f < big.nFaces; f++) big.Faces[f].tag = 1;
    z.WorldObjects[0] = &big;
    z.FaceSelectionMode = 1;
    BuildContextualText();
    const size_t n = std::strlen(sbook);
    ASSERT_GT(n, 4096u);
    EXPECT_LT(n, sizeof sbook);
    EXPECT_STREQ(sbook + n - 4, "\n...");
    z.FaceSelectionMode = 0;
    a.Free();
    big.Free();
    z.WorldObjects[0] = kept;
    z.NbWorldObjects = keptWorld;
    z.CurrentWorldObject = -1;
}

TEST_F(Column, GlobalDeclarations) {
    Program p;
    // The program owns its globals' names.
    p.NewVarGlobale(strdup("n"), VAR_INT);
    p.NewVarGlobale(strdup("text"), VAR_STRING);
    p.NewVecteur(strdup("v"));
    p.NewVarGlobale(strdup("f"), VAR_FLOAT);
    Program* keptProg = AnimProg;
    const int keptInit = init_anim_prog;
    AnimProg = &p;
    init_anim_prog = 1;
    char text[DECLARATIONS_TEXT];
    ASSERT_TRUE(GlobalDeclarations(text, sizeof text));
    EXPECT_STREQ(text, "int n;\nchar* text;\nstruct v;\nfloat f;\n");
    // Only whole lines that fit.
    ASSERT_TRUE(GlobalDeclarations(text, 20));
    EXPECT_STREQ(text, "int n;\nchar* text;\n");
    Program empty;
    AnimProg = &empty;
    ASSERT_TRUE(GlobalDeclarations(text, sizeof text));
    EXPECT_STREQ(text, "");
    init_anim_prog = 0;
    EXPECT_FALSE(GlobalDeclarations(text, sizeof text));
    AnimProg = keptProg;
    init_anim_prog = keptInit;
}

TEST_F(Column, OptionsViewer) {
    const struct {
        const char* path;
        int extra;
        const char* shown;
    } paths[] = {{"a/b/c.zor", 5, "b/c.zor"}, {"a/b/c.zor", 20, "c.zor"}, {"c.zor", 0, "c.zor"},
                 {"/c.zor", 0, "/c.zor"},     {"x\\y\\z.zor", 0, "y\\z.zor"}};
    for (const auto& c : paths) EXPECT_STREQ(TRUNK56(c.path, c.extra), c.shown) << c.path << " " << c.extra;
    // No secondary scene: three spaces.
    BuildSecondarySceneText();
    EXPECT_STREQ(str_secondary_scene, "   ");
    // The Impostors part latched hides the impostors alone; a load unlatches all six parts.
    WItem* visibility = item("Options Viewer", 121);
    visibility->aux3 = -10;
    command_panel2(121 * 256 + 3);
    EXPECT_EQ(TAG_DONTDRAWIMP, 1);
    EXPECT_EQ(DRAW_UPDATEFRAME_WORLDOBJECTS, 1);
    EXPECT_EQ(DRAW_UPDATEFRAME_ADDITIONNALS, 1);
    item("Options Viewer", 122)->aux1 = -10;
    command_panel2(122 * 256 + 1);
    EXPECT_EQ(DRAW_UPDATEFRAME_POINTCLOUDS, 0);
    reset_updateframe_draw();
    EXPECT_EQ(TAG_DONTDRAWIMP, 0);
    EXPECT_EQ(DRAW_UPDATEFRAME_POINTCLOUDS, 1);
    EXPECT_EQ(visibility->aux3, 0);
    // Switches that need the button: nothing without it; with it the value is taken.
    item("Options Viewer", 125)->value = 0;
    quickedit_bounding_ground = 1;
    command_panel2(32000);
    EXPECT_EQ(quickedit_bounding_ground, 1);
    Bouton[0] = 1;
    command_panel2(32000);
    EXPECT_EQ(quickedit_bounding_ground, 0);
    EXPECT_EQ(Bouton[0], 0);
    item("Options Viewer", 125)->value = 1;
    Bouton[0] = 1;
    command_panel2(32000);
    EXPECT_EQ(quickedit_bounding_ground, 1);
    // The value texts of every frame.
    Decalage.Init(1, 0, -2);
    ManagePanel2();
    EXPECT_STREQ(PANEL2_infodecalage, "Decal: (1.000,0.000,-2.000)");
    Decalage.Init(0, 0, 0);
}

TEST_F(Column, FunctionPrototypes) {
    Fonction f;
    char name[] = "f";
    f.name = name;
    f.resultType = 2;
    f.nbParams = 2;
    char a[] = "a", b[] = "b";
    f.params[0].type = VAR_BLOCK;
    f.params[0].structIndex = 0;
    f.params[0].name = a;
    f.params[1].type = VAR_INT;
    f.params[1].name = b;
    EXPECT_STREQ(Comp(&f), "float f(vector,int)");
    EXPECT_STREQ(FullComp(&f), "float f(vector a,int b)");
    f.nbParams = 0;
    f.resultType = 0;
    EXPECT_STREQ(Comp(&f), "void f()");
    f.name = nullptr;
    f.params[0].name = nullptr;
    f.params[1].name = nullptr;
}

// A tab switch shows the tab's script slot in "Animation Script Options": slot 2, the first word
// of the second row -10 and the others 0.
TEST_F(Column, TabSwitchShowsItsScriptSlot) {
    struct Tabs : TabFixture {
        void TestBody() override {}
    } tabs;
    tabs.SetUp();
    TextEditor.undoslot = 2;
    ASSERT_TRUE(SaveSceneOnglet(0));
    WItem* first = item("Animation Script Options", 1);
    WItem* second = item("Animation Script Options", 2);
    ASSERT_TRUE(first && second);
    first->aux1 = first->aux2 = second->aux1 = second->aux2 = 5;
    TextEditor.undoslot = 0;
    SCRIPT_CHECK = 0;
    ASSERT_TRUE(LoadSceneOnglet(0, 1));
    EXPECT_EQ(SCRIPT_CHECK, 2);
    EXPECT_EQ(first->aux1, 0);
    EXPECT_EQ(first->aux2, 0);
    EXPECT_EQ(second->aux1, -10);
    EXPECT_EQ(second->aux2, 0);
    tabs.TearDown();
    SCRIPT_CHECK = 0;
}

TEST_F(Column, InformationsTexts) {
    // Rules A and B of the count texts; the three memory forms.
    const struct {
        int n;
        const char *a, *b;
    } counts[] = {{999, "999", "999"},     {1000, "1.0 K", "1000"},       {9999, "10.0 K", "9999"},
                  {10000, "10.0 K", "10.000 K"}, {1000000, "1.00 M", "1000.000 K"}};
    for (const auto& c : counts) {
        s1convert(c.n);
        s4convert(c.n);
        EXPECT_STREQ(s1countstr, c.a) << c.n;
        EXPECT_STREQ(s4countstr, c.b) << c.n;
    }
    char t[64];
    const struct {
        double bytes;
        const char* text;
    } memory[] = {{104857, "RAM: 102.40Ko"}, {104858, "RAM: 0.10Mo"}, {107374183, "RAM: 0.10Go"}};
    for (const auto& m : memory) {
        MemoryText(t, sizeof t, "RAM", m.bytes);
        EXPECT_STREQ(t, m.text) << m.bytes;
    }
    EXPECT_STREQ(strsize(1500000.0), "1M");
    EXPECT_STREQ(strsize(512.0), "512.0");
    EXPECT_STREQ(strsize(16, 16), "1.0 Ko");
    // An empty scene: zero counts, "None - No Multiple Selection", the placeholder texts.
    ZOR& z = Scene;
    const int keptWorld = z.NbWorldObjects, keptAdded = z.NbAddedObjects;
    z.NbWorldObjects = z.NbAddedObjects = 0;
    z.CurrentWorldObject = -1;
    compteur_panel1 = 4;
    ManagePanel1();
    EXPECT_EQ(compteur_panel1, 0);
    EXPECT_STREQ(PANEL1_twice, "None - No Multiple Selection");
    EXPECT_STREQ(PANEL1_obj, "Selected object: (nv=0,nf=0)");
    EXPECT_STREQ(PANEL1_posbound, "Coo: ...   Dim: ...");
    EXPECT_STREQ(PANEL1_nbfacesselected, "Selected Faces:0  Vertices:0");
    EXPECT_STREQ(PANEL1_wo, "Vertices: 0 (max:0)");
    EXPECT_STREQ(PANEL1_woadd, "Vertices: 0 (full): 0 (max:0)");
    EXPECT_EQ(std::strncmp(PANEL1_nbwo, "Objects:0  Added:0  Lights:", 27), 0) << PANEL1_nbwo;
    // An angle of 4097 wraps to 0.1 degrees (every call rewrites the camera line).
    const int keptA = z.ViewAngleA;
    z.ViewAngleA = 4097;
    ManagePanel1();
    EXPECT_EQ(std::strncmp(PANEL1_txt4, "Theta=0.1 ", 10), 0) << PANEL1_txt4;
    z.ViewAngleA = keptA;
    // A bone panel's text is shown once, then the object's own state again.
    CObject3D a;
    a.Init(3, 1);
    CObject3D* keptObject = z.WorldObjects[0];
    z.WorldObjects[0] = &a;
    z.NbWorldObjects = 1;
    z.CurrentWorldObject = 0;
    std::snprintf(PANEL1_nodetree, sizeof PANEL1_nodetree, "Node 3");
    compteur_panel1 = 4;
    ManagePanel1();
    EXPECT_STREQ(PANEL1_twice, "Node 3 - No Multiple Selection");
    compteur_panel1 = 4;
    ManagePanel1();
    EXPECT_STREQ(PANEL1_twice, "No Morph/Tree Object - No Multiple Selection");
    // A comment longer than the panel's line is cut to it.
    std::memset(str_comment_kestomar, 'c', sizeof str_comment_kestomar - 1);
    str_comment_kestomar[sizeof str_comment_kestomar - 1] = 0;
    compteur_panel1 = 4;
    ManagePanel1();
    EXPECT_EQ(std::strlen(PANEL1_macro), std::min(sizeof str_comment_kestomar - 1, (size_t)511));
    std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar, "...");
    // While a play runs the line shows the time since its previous reading, and the play's own
    // frame time still runs from the play's last reading.
    double (*keptClock)() = FrameClock;
    static double now = 5.0;
    FrameClock = [] { return now; };
    TimeInitPLAY();
    ANIM = 1;
    ManagePanel1();
    now += 0.25;
    ManagePanel1();
    ANIM = 0;
    EXPECT_NE(std::strstr(PANEL1_txt55, "Spent:  0.2s"), nullptr) << PANEL1_txt55;
    EXPECT_NEAR(TimeGetPLAY(), 250.0f, 1e-3f);
    FrameClock = keptClock;
    z.WorldObjects[0] = keptObject;
    a.Free();
    z.NbWorldObjects = keptWorld;
    z.NbAddedObjects = keptAdded;
    z.CurrentWorldObject = -1;
}

TEST_F(Column, SceneShaderCheck) {
    // The body of a shader that declares no vertex format compiles behind the headers of the
    // kinds 0 and 1; a slot of kind -1 compiles the text as written.
    const char* body = "[DEFINES]\n\tMATRIX VIEWPROJ;\n[TECHNIQUE]\n[PASS0]\n\t[POSITION]\n"
                       "\t\toPos = iPos *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut.rgb = 1.0;\n\t\tOut.a = 1.0;\n[END]\n";
    ZOR& z = Scene;
    const int slots[3] = {4, 5, 6};
    const int kinds[3] = {0, 1, -1};
    for (int k = 0; k < 3; k++) z.UserShaderKinds[slots[k]] = kinds[k];
    const int before = ShaderChecksCompiled;
    EXPECT_TRUE(CheckErrorShaderEditor(&z, 4, body));
    EXPECT_TRUE(CheckErrorShaderEditor(&z, 5, body));
    const std::string own = std::string("[VERTEXFORMAT]\n\tXYZ DIFFUSE\n") + body;  // kind -1: as written
    EXPECT_TRUE(CheckErrorShaderEditor(&z, 6, own.c_str()));
    EXPECT_EQ(ShaderChecksCompiled, before + 3);
    EXPECT_FALSE(CheckErrorShaderEditor(&z, 4, "[TECHNIQUE]\n[PASS0]\n\t[POSITION]\n\t\toPos = nothing *4;\n[END]\n"));
    EXPECT_FALSE(CheckErrorShaderEditor(&z, 64, body));
    EXPECT_STREQ(ShaderKindHeader(0), "[VERTEXFORMAT]\n\tXYZ NORMAL TEX0\n");
    EXPECT_STREQ(ShaderKindHeader(55), "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n");
    EXPECT_STREQ(ShaderKindHeader(7), "");
    // The slot of a name, and the textures the scene's faces use.
    CVertexBuffer* kept = z.UserShaders[5];
    CVertexBuffer marker;
    z.UserShaders[5] = &marker;
    std::snprintf(z.UserShaderNames[5], 128, "water.fx");
    EXPECT_EQ(WitchShaderName(&z, "water.fx"), 5);
    EXPECT_EQ(WitchShaderName(&z, "fire.fx"), -1);
    z.UserShaders[5] = kept;
    z.UserShaderNames[5][0] = 0;
    const int keptWorld = z.NbWorldObjects, keptAdded = z.NbAddedObjects;
    CObject3D* keptObjects[2] = {z.WorldObjects[0], z.AddedObjects[0]};
    CObject3D w, a;
    w.Init(3, 1);
    a.Init(3, 1);
    w.Faces[0].nT = 3;
    a.Faces[0].nT = 4;
    a.Faces[0].nT2 = 9;
    z.WorldObjects[0] = &w;
    z.AddedObjects[0] = &a;
    z.NbWorldObjects = z.NbAddedObjects = 1;
    EXPECT_TRUE(SceneTextureUsed(3));
    EXPECT_TRUE(SceneTextureUsed(4));
    EXPECT_FALSE(SceneTextureUsed(9));  // the second textures count only with the object's flag
    a.Rare->SecondTexture = 1;
    EXPECT_TRUE(SceneTextureUsed(9));
    z.WorldObjects[0] = keptObjects[0];
    z.AddedObjects[0] = keptObjects[1];
    z.NbWorldObjects = keptWorld;
    z.NbAddedObjects = keptAdded;
    w.Free();
    a.Free();
    edscript = 1;
    EXPECT_TRUE(EditorOpened());
    edscript = 0;
    EXPECT_FALSE(EditorOpened());
}

// The column as the frame draws it, with two panels open: looked at as a shot.
TEST_F(Column, DrawnColumn) {
    xMouse = 10;
    yMouse = 10;
    column();
    open(GetPanelByName("Animation Script Options"));
    open(GetPanelByName("Options Viewer"));
    for (int i = 0; i < 30; i++) column();
    // The column's background covers the right edge; the view left of it stays black.
    const int x = W - (int)SIZE_RIGHT_WINDOW / 2;
    int lit = 0;
    for (int y = 0; y < H; y += 4)
        if (pixels[4 * ((size_t)(H - 1 - y) * W + x)] > 40) lit++;
    EXPECT_GT(lit, H / 8);
    EXPECT_EQ(pixels[4 * ((size_t)(H / 2) * W + 10)], 0);
    GetPanelByName("Animation Script Options")->expanded = false;
    GetPanelByName("Options Viewer")->expanded = false;
}

}  // namespace
