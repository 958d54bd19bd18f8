// The right-hand panel column: the list of option panels built once at start (InitUserOptions),
// the panel mode of each frame (which items are active), the per-frame drawing, scrolling, zoom
// and hit-testing of the column (RenderRightMenus), the routing of a click to the handler of the
// clicked panel by its title (ManageRightMenusAction), the column's scroll keys, the texture
// strip's scroll and the switch to posing replicates. The panels' refreshes run in their order in
// ManagePanels. Main thread, inside the frame.
#pragma once

#include "core/list.h"
#include "core/vector.h"
#include "gui/panel.h"

#include <cstdint>
#include <string>
#include <vector>

// The bits of the panel mode; an item is active when its mask shares a bit with the mode.
enum : uint32_t {
    PANEL_OBJNULL = 1,
    PANEL_WORLD = 2,
    PANEL_ADDED = 4,
    PANEL_NKEYS = 8,
    PANEL_OBJ = 16,
    PANEL_SELPREV = 32,
    PANEL_MAPPEREDIT = 64,
    PANEL_SPRAY = 128,
    PANEL_BONES = 256,
    PANEL_NODING = 512,
    PANEL_NOTBONES = 1024,
    PANEL_SPRAYBUMP = 2048,
    PANEL_LIGHTS = 4096,
    PANEL_SELECTFACES = 8192,
    PANEL_SELECTVERTEX = 16384,
    PANEL_NOANIM = 0x8000,
    PANEL_ALWAYS = 0x10000,
    PANEL_POZADDED = 0x20000,
    PANEL_SECTION = 0x40000,  // never set: the mask of a section head for the Tab key
};
constexpr uint32_t PANEL_VOID = 0xffffffffu;

// The panels in creation order; never removed.
extern CList<WPanel> Panels;
WPanel* newPanel();
// The last built-in panel (script panels skipped) whose title is `title`; null when none.
WPanel* GetPanelByName(const char* title);

// The editor's answers to the panel-row hooks of core/editorhooks.h (SetPanelItem, GetPanelItem).
void SetPanelItemEditor(const char* title, int item, int value, int max);
int GetPanelItemEditor(const char* title, int item);

// The column's state.
extern WPanel* command_panel;        // the panel clicked in this frame, null none
extern int res_command_panel;        // its click code, -1 none
extern int MANAGE_PANELS;            // 1: clicks are routed; otherwise the column only draws
extern float vel_right_window, acc_right_window;
extern int SCROLL_RIGHT_WINDOW, anc_ymouse;
extern float yy_arrays[1026];
extern float TRENDER_VELX;
// The top of the panels' coordinates: below the scene tab bar.
extern int UP_Y_LIMIT_VIEWPORT;
// The replicate-patch modes of the "Modes" panel (posing replicates is refused while either is set).
extern int MODE1, MODE4;
// The panel mode of the last drawing.
extern uint32_t PANEL_MODE;

// Builds the column (the 14 built-in panels and, between the twelfth and the thirteenth, the
// panel scripts' panels).
void InitUserOptions();
// The panel mode of the editor's present state.
uint32_t ComputePanelMode();
// Draws and manages the column (once per frame, screen viewport set).
void RenderRightMenus();
// The click of the frame to the clicked panel's handler; then camera and focus.
void ManageRightMenusAction();
// The column's scroll keys (left Command held, pointer over the column).
void ShortCutRightMenus();
// The texture strip's wheel and arrow scrolling.
void ActForTexturesWindow();
// The first strip position whose slot list entry is value, -1 none.
int getTex(int value);
// Posing of replicates on and off (a world object must be selected).
void ActivatePozAdded();
// The refreshes of the panels in their order (ManagePanelAnim ... ManagePanelAttribs).
void ManagePanels();

// ------------------------------------------------------------------ "Informations" (panelinfo.cpp)
// The panel's lines (512 bytes each), which its refresh (ManagePanel1) rewrites.
extern char PANEL1_nbwo[512], PANEL1_nbtex[512], PANEL1_selected[512], PANEL1_posbound[512],
    PANEL1_nbfacesselected[512], PANEL1_obj[512], PANEL1_twice[512], PANEL1_wo[512], PANEL1_wof[512],
    PANEL1_woadd[512], PANEL1_woaddf[512], PANEL1_txt1[512], PANEL1_txt2[512], PANEL1_txt3[512],
    PANEL1_txt31[512], PANEL1_txtSC[512], PANEL1_txt55[512], PANEL1_macro[512], PANEL1_txt617[512],
    PANEL1_txt5[512], PANEL1_txt5b[512], PANEL1_txt4[512], PANEL1_txt5ss[512];
// Written by the bones panels' refresh and shown once in the state line.
extern char PANEL1_nodetree[512];
// The calls (0 to 4: the full refresh at the fifth) and the full refreshes (the contextual text
// at the eighth); the smoothed frame rate; the processor count (read once, -1 before).
extern int compteur_panel1, count_sbook;
extern float FPS_;
extern int nCPU;
// The virtual ground under the pointer (its height and node) and the display's refresh rate.
extern float y_virtual_ground;
extern CVector node_virtual_ground;
extern float MONITOR_REFESHRATE_HZ;
void ManagePanel1();
// Count texts: rule A ("%d" below 1000, "%3.1f K" up to 999,999, "%3.2f M" above) into
// s1countstr to s3countstr, rule B ("%d" up to 9999, "%3.3f K" above) into s4countstr.
extern char s1countstr[256], s2countstr[256], s3countstr[256], s4countstr[256];
void s1convert(int n);
void s2convert(int n);
void s3convert(int n);
void s4convert(int n);
// Memory texts into str_size_wh: a x b x 4 bytes as "%3.1f o", "Ko", "Mo" or "Go"; x bytes as
// "%3.1f", "%3.0fK", "%3.0fM" or "%3.0fG" without blanks.
extern char str_size_wh[128];
const char* strsize(int a, int b);
const char* strsize(double x);
// The three memory forms: "LABEL: %3.2fGo" above 107374182 bytes, "%3.2fMo" above 104857, else
// "%3.2fKo" (LABEL "RAM", "VRAM" or "VBs").
void MemoryText(char* out, int room, const char* label, double bytes);

// ---------------------------------------------------------------- "Keyboard shortcuts" and
// "Contextual Informations" (panelinfo.cpp)
extern char PANEL3_infos[25][512];
extern const char* const informations[14][25];
constexpr int SBOOK_TEXT = 4096;
extern char sbook[4352];
// The row of the shortcuts table for the present modes (0 to 13; never 1).
int ShortcutsRow();
void ManagePanel3();
// The contextual text rebuilt into sbook (ManagePanel1 does so on every 40th call).
void BuildContextualText();

// ---------------------------------------------------------------- "Animation Script Options"
// (panelscript.cpp)
void ManagePanelScriptOptions();
void ChangePanelScriptOptionsEditor(int k);
void QuickChangePanelScriptOptionsEditor(int k);
int GetNumPanelScriptOptions();
void command_animscript(unsigned code);
// The declarations of the shown program's globals put on the clipboard ("int %s;"...); false
// when the shown script is not compiled.
constexpr int DECLARATIONS_TEXT = 16384;
bool GlobalDeclarations(char* out, int room);

// ---------------------------------------------------------------- "Options Viewer" (paneloptions.cpp)
extern char PANEL2_infodecalage[512], PANEL2_infoacidulae[512];
constexpr int SECONDARY_SCENE_TEXT = 65536;
extern char str_secondary_scene[SECONDARY_SCENE_TEXT];
extern int count_panel2;
extern char temp_trunc_str56[1024], strcomp_str[1024];
void ManagePanel2();
void command_panel2(unsigned code);
void reset_updateframe_draw();
char* TRUNK56(const char* path, int extra);
class Fonction;
char* Comp(Fonction* f);
char* FullComp(Fonction* f);
// Room: the buffer's size; a prototype that would not fit ends the list (the count so far).
int FunctionsSecondaryScene(int n, char* buffer, int room);
// The secondary-scene text rebuilt now (ManagePanel2 does so on every 65th call).
void BuildSecondarySceneText();

// ---------------------------------------------------------------- the panels' rows
// One row of a panel as the builder adds it: code -1 keeps the code base the position gives; a
// slider's value and range are value, a1 and a2; the start states of multi-part kinds a1 to a3.
struct PanelRowSpec {
    int kind;
    const char* label;
    const char* img[3];
    uint32_t mask;
    int code = -1;
    int value = 0, a1 = 0, a2 = 0, a3 = 0;
};
void AddPanelRows(WPanel* p, const PanelRowSpec* rows, int n);

// ---------------------------------------------------------------- "Create Objects" and
// "Events/Animations/Attribs" (panelcreate.cpp)
void BuildCreateObjectsPanel(WPanel* p);
// Posts the pressed button's command for the next frame (COMMAND_CREATE_FUNCTION, or command_act
// 0 to 3 for the bank loads).
void command_create(unsigned code);
void BuildEventsAttribsPanel(WPanel* p);
// The latching rows from the selected object's kind and collision shape.
void ManagePanelAttribs();
void command_ev_att_etc(unsigned code);

// ---------------------------------------------------------------- "Metaballs Generation"
// (panelmetaballs.cpp)
void BuildMetaballsPanel(WPanel* p);
// The sliders "Iter", "Div" and "Val" into their globals when the user moved them (CALC_METABALLS
// raised on a change); otherwise they show the globals.
void ManagePanelMetaballs();
void command_metaballs(unsigned code);

// ---------------------------------------------------------------- "Bones Edit" and "Bones and
// Props" (panelbones.cpp; their handlers are editor/bones.h's)
void BuildBonesPanels(WPanel* edit, WPanel* props);
// The metaball sliders, then the two bone panels' key, son and miniplay sliders and their texts.
void ManagePanel4();
// The walk dialog's elbow and knee node ids, and the same remembered per world object.
extern int Tree_elbow_L, Tree_elbow_R, Tree_knee_L, Tree_knee_R;
extern int aTree_elbow_L[8192], aTree_elbow_R[8192], aTree_knee_L[8192], aTree_knee_R[8192];
void StoreTreeNamesAndNums();
// The remembered ids of the selected world object, then nodes named "L_elbow", "R_elbow",
// "L_knee" and "R_knee" (a later id wins); all 0 without a bone tree.
void UpdateTreeNamesAndNums();

// ---------------------------------------------------------------- "Modes" (panelmodes.cpp)
// The six posing modes (one on at a time: MODE1 sponge texture, MODE4 flat texture, MODE6 inflate,
// MODE2 replicates, MODE5 no added warp, MODE3 silly impostors), the patching (0 none, 1 height
// and texture, 2 height, 3 texture), the spouze form and the XZ warp; the "NT" slider last seen.
extern int MODE2, MODE3, MODE5, MODE6;
extern int PATCH_TEXTURE_AND_HEIGHT, SPOUZE_FORMS, POZADDED_XZWARP;
extern int old_act_texture_selection;
void BuildModesPanel(WPanel* p);
// The modes from the rows, each frame: exclusive parts, the fallback to "Sponge Texture" when
// nothing (or a replicate mode without a replicate object) is chosen.
void ManagePanelPatch();
// Row 1's parts from the filters FILTER_VOID, FILTER_FULL and FILTER_CULLING.
void ManagePanelModes();
void command_modes(unsigned code);
class CObject3D;
// The object's height is at most 0.9 times its x and its z extents.
bool FlatEnough(CObject3D* o);
// FlatEnough, else the message and 0.
int CheckSilly(CObject3D* o);
// Face `face` tagged, and the connected region of untagged faces around it.
void TagCloseToCloseFacesTAG(CObject3D* o, int face, int tag);

// ---------------------------------------------------------------- "Object Functions" (panelobjects.cpp)
void BuildObjectFunctionsPanel(WPanel* p);
// Posts or runs the mesh commands; grows the face selection, linearises the added objects,
// scatters alpha-textured mapping, moves centres onto selected vertices (the three scene-wide
// passes take a whole-array undo snapshot, 99999, first).
void command_objectfunctions(unsigned code);
// Face tags: 1 everywhere but faces whose texture shows alpha (true when one was cleared); the
// converse; 0 on both faces of every back-to-back pair (true when a pair was found).
bool SetObjectAlpha(CObject3D* o);
bool SetObjectWithAlpha(CObject3D* o);
bool SetObjectDouble(CObject3D* o);

// ---------------------------------------------------------------- "Mapper/Painting" (panelmapper.cpp)
void BuildMapperPanel(WPanel* p);
void command_mapper_painting(unsigned code);
// Each byte the weighted mean of its 7 x 7 neighbourhood inside the map (integer weights adding
// up to 128, divided by those of the taps inside, remainder dropped).
void CalculeBigSmooth(unsigned char* map, int width, int height);
// Its weights, row by row.
inline constexpr int BIG_SMOOTH_WEIGHTS[7][7] = {
    {0, 1, 1, 2, 1, 1, 0}, {1, 2, 3, 5, 3, 2, 1}, {1, 3, 5, 6, 5, 3, 1}, {2, 5, 6, 8, 6, 5, 2},
    {1, 3, 5, 6, 5, 3, 1}, {1, 2, 3, 5, 3, 2, 1}, {0, 1, 1, 2, 1, 1, 0},
};

// ---------------------------------------------------------------- "Render Parameters /
// Animations" (panelanim.cpp)
extern char PANEL_Frames[512], PANEL_KeyNumber[512], PANEL_VitesseAnim[512];
// 1 when "Load Anim" or "Save Anim" was pressed with Control held: only the selected object's keys.
extern int ANIM_SINGLE_OBJECT;
void BuildAnimationsPanel(WPanel* p);
// "Key" and "Prev" up to the frame count, both at 0, and "Nb" at it; returns the frame count.
int ValidateAnim();
// The animation panel's rows by item id (the hook SetAnimationPanelItem of animation/keyframes.h).
void SetAnimationPanelItemEditor(int item, int value, int max);
// Objects that appeared since the last frame into the tracks, the texts, the switches into the
// option globals, the sliders into Anim and the view, play and stop.
void ManagePanelAnim();
void command_render_params(unsigned code);
// An empty click handler of the panel that nothing calls: its clicks go to command_render_params.
void command_panel_render(unsigned code);

// ---------------------------------------------------------------- panels written as scripts
// (panelgeneric.cpp): the files of the data folder's Panels/ whose names contain ".panel"
constexpr int PANEL_SCRIPTS = 16;          // scripts loaded at most
constexpr int PANEL_SCRIPT_TEXT = 16377;   // characters of a file at most (wrapped in 16,384)
constexpr int PANEL_TABLE_ROWS = 131;
class Program;
struct TranslationVars;
struct TranslationClass;
extern Program* PANEL_progs[PANEL_SCRIPTS];
extern WPanel* PANEL_panels[PANEL_SCRIPTS];
extern int nPANELprog;
// The panel the panel built-ins act on (being built, or clicked last); the slot running, -1 none.
extern WPanel* PANEL;
extern int NPANEL;
// The scripts' COMMAND (the clicked row's code base) and PARAM (the part).
extern int VAR_COMMAND, VAR_PARAM;
extern TranslationVars TranslatePanel[PANEL_TABLE_ROWS];
extern TranslationClass Classpanel[1];
// What the loading said (a file skipped and why).
extern std::vector<std::string> PanelScriptLog;
// The panels of bundleurl/data/Panels (InitUserOptions calls it between the twelfth and the
// thirteenth panel).
void InitGenericPanels();
// Every file of the folder whose name contains ".panel", in name order; the number loaded.
int LoadPanels(const char* folder);
// One file: read whole (16,377 characters at most), wrapped in braces, compiled against
// TranslatePanel, its panel appended and its OPEN run. False, said in the log, for a file that
// cannot be read, is too long, does not compile, or comes past the 16th.
bool LoadPanel(const char* folder, const char* name);
// A click on a script panel: LOOP with COMMAND and PARAM, once per selected object in multiple
// selection (each made the current one in turn, the current one restored).
void command_generic_panel(WPanel* panel, unsigned code);
void FreeGenericPanels();
