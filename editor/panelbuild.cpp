// The column's panels and their items, built once at start.
#include "editor/panels.h"

#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/objectdrawing.h"
#include "editor/quickedit.h"
#include "editor/editmodes.h"
#include "editor/scriptcompile.h"
#include "editor/vertexbuffers.h"
#include "gui/edit.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>

namespace {

// Gives the built-in panels one common set-up. The title given here is also the key by which
// PanelRow and GetPanelByName find the panel later, so renaming one means changing those lookups
// too.
WPanel* panel(const char* title) {
    WPanel* p = newPanel();
    p->init(title, 1, 0, &Render, &font, &fontzg);
    return p;
}

// The three images stay set on the panel and go to the rows added afterwards, so they must be set
// before add and replaced or cleared before a row that should have none.
void images(WPanel* p, const char* a, const char* b, const char* c) {
    p->img(0, a);
    p->img(1, b);
    p->img(2, c);
}

void buildInformations() {
    WPanel* p = panel("Informations");
    // The panel keeps pointing at a label's text instead of copying it. The PANEL1_ buffers can
    // therefore be rewritten later and the rows show the new text without being rebuilt. This
    // local array may go out of scope, since the pointers it holds lead to globals and literals.
    const struct {
        const char* label;
        int kind;
    } rows[] = {
        {PANEL1_nbwo, PROP_TEXT},   {PANEL1_nbtex, PROP_TEXT},     {"", PROP_SEPARATOR},
        {PANEL1_selected, PROP_TEXT}, {PANEL1_posbound, PROP_TEXT}, {PANEL1_nbfacesselected, PROP_TEXT},
        {PANEL1_obj, PROP_TEXT},    {PANEL1_twice, PROP_TEXT},     {"", PROP_SEPARATOR},
        {"Total World Objects:", PROP_TEXT}, {PANEL1_wo, PROP_TEXT}, {PANEL1_wof, PROP_TEXT},
        {"Total Added Objects:", PROP_TEXT}, {PANEL1_woadd, PROP_TEXT}, {PANEL1_woaddf, PROP_TEXT},
        {"", PROP_SEPARATOR},       {PANEL1_txt1, PROP_TEXT},      {PANEL1_txt2, PROP_TEXT},
        {"", PROP_SEPARATOR},       {PANEL1_txt3, PROP_TEXT},      {PANEL1_txt31, PROP_TEXT},
        {PANEL1_txtSC, PROP_TEXT},  {"", PROP_SEPARATOR},          {PANEL1_txt55, PROP_TEXT},
        {PANEL1_macro, PROP_TEXT},  {"", PROP_SEPARATOR},          {PANEL1_txt617, PROP_TEXT},
        {PANEL1_txt5, PROP_TEXT},   {PANEL1_txt5b, PROP_TEXT},     {PANEL1_txt4, PROP_TEXT},
        {PANEL1_txt5ss, PROP_TEXT},
    };
    for (const auto& r : rows) p->add(r.label, r.kind);
}

void scriptOptions() {
    WPanel* p = panel("Animation Script Options");
    p->add("Script Choice", PROP_CSTEXT, PANEL_SECTION);
    images(p, "one.png", "two.png", nullptr);
    // Semicolons split a label into its parts, and image a goes with the first part, b with the
    // second.
    p->add("Main Script;Second Script", PROP_2BUTTONS_CHECK, 7u);
    images(p, "three.png", "four.png", nullptr);
    p->add("Third Script;Fourth Script", PROP_2BUTTONS_CHECK, 7u);
    // Clears the images so that the rows below do not inherit "three.png" and "four.png".
    images(p, nullptr, nullptr, nullptr);
    p->add("Name & Informations", PROP_CSTEXT, PANEL_VOID);
    p->add(NAME_OF_THE_SCRIPT, PROP_CTEXT, PANEL_VOID);
    p->add(SCRIPT_INFOS_MISC, PROP_CTEXT, PANEL_VOID);
    p->add("", PROP_SEPARATOR, PANEL_VOID);
    p->add("Get Global Variables Names", PROP_BUTTON, PANEL_VOID);
}

void optionsViewer() {
    WPanel* p = panel("Options Viewer");
    constexpr uint32_t ALL = PANEL_VOID;
    // The number after the mask is the row's code, given explicitly here so that rows can be moved
    // without changing what a press reports. The switches' start values, such as ENABLEALPHATEST,
    // are read once when this function runs; a later change of the variable does not reach the row
    // through this table. RawRetention is reduced to 0 or 1 to fit a two-way switch.
    const PanelRowSpec rows[] = {
        {PROP_CSTEXT, "General Options", {}, PANEL_SECTION, 512, 0, 0, 0},
        {PROP_BUTTON, "Reset", {"center.png"}, ALL, 7, 0, 0, 0},
        {PROP_CTEXT, PANEL2_infodecalage, {}, ALL, 6, 0, 0, 0},
        {PROP_SEPARATOR, "", {}, ALL, 515, 0, 0, 0},
        {PROP_CTEXT, PANEL2_infoacidulae, {}, ALL, 516, 0, 0, 0},
        {PROP_BUTTON, "Toggle Aciduale Textures", {}, ALL, 10, 0, 0, 0},
        {PROP_CTEXT, "", {}, ALL, 518, 0, 0, 0},
        {PROP_CSTEXT, "Visibility", {}, ALL, 519, 0, 0, 0},
        {PROP_3BUTTONS_CHECK, "World;Additionnals;Impostors", {"cube_i.png", "cube.png", "cube.png"}, ALL, 121, 0, 0, 0},
        {PROP_3BUTTONS_CHECK, "Point Clouds;Splats;Virtuals", {"xyz.png", "detach.png", "cube.png"}, ALL, 122, 0, 0, 0},
        {PROP_CTEXT, "", {}, ALL, 522, 0, 0, 0},
        {PROP_BUTTON, "Reactivate renderer", {}, ALL, 12, 0, 0, 0},
        {PROP_CTEXT, "", {}, ALL, 524, 0, 0, 0},
        {PROP_CSTEXT, "TRS Mode fitting", {}, ALL, 525, 0, 0, 0},
        {PROP_SWITCH, "Normal Bound;Ground Bound", {"center.png", "apply.png"}, ALL, 125, quickedit_bounding_ground, 0, 0},
        {PROP_CTEXT, "", {}, ALL, 527, 0, 0, 0},
        {PROP_CSTEXT, "Textures and Alpha Test", {}, ALL, 528, 0, 0, 0},
        {PROP_SWITCH, "Height map in Alpha;with Alpha Test", {"tex.png", "tex.png"}, ALL, 120, ENABLEALPHATEST, 0, 0},
        {PROP_CTEXT, "Bump from:", {}, ALL, 530, 0, 0, 0},
        {PROP_SWITCH, "Heightmaps;Texture +1", {"bump.png", "tex.png"}, ALL, 15, Scene.bumpSource, 0, 0},
        {PROP_SWITCH, "Free Texture Raw Data at Loading;Keep Texture Raw Data", {}, ALL, 16, Scene.RawRetention == 1 ? 1 : 0, 0, 0},
        {PROP_CTEXT, "", {}, ALL, 533, 0, 0, 0},
        {PROP_CSTEXT, "Delay Frame Update", {}, ALL, 534, 0, 0, 0},
        {PROP_SLIDER, "ms", {}, ALL, 18, 0, 0, 32},
        {PROP_CTEXT, "", {}, ALL, 536, 0, 0, 0},
        {PROP_CSTEXT, "Miscelaneous", {}, ALL, 537, 0, 0, 0},
        {PROP_BUTTON, "Cleaning", {}, PANEL_WORLD + PANEL_ADDED, 25, 0, 0, 0},
        {PROP_SWITCH, "Informations Off;Informations On", {"xyz.png", "xyz.png"}, ALL, 30, TOGGLE_INFOS_USER_FRIENDLY, 0, 0},
        {PROP_SEPARATOR, "", {}, ALL, 540, 0, 0, 0},
        {PROP_CTEXT, "Point Clouds", {}, ALL, 541, 0, 0, 0},
        {PROP_SLIDER, "R:", {}, ALL, 100, 100, 0, 1000},
        {PROP_SEPARATOR, "", {}, ALL, 543, 0, 0, 0},
        {PROP_CSTEXT, "Secondary Scenes", {}, ALL, 544, 0, 0, 0},
        {PROP_BUTTON, "Clear Secondary Scene Cache", {}, ALL, 13, 0, 0, 0},
        {PROP_SWITCH, "Develop classes;Hide Classes", {}, ALL, 31, 0, 0, 0},
        {PROP_SEPARATOR, "", {}, ALL, 547, 0, 0, 0},
        {PROP_PLAINTEXT, str_secondary_scene, {}, ALL, 36, 0, 0, 0},
    };
    AddPanelRows(p, rows, sizeof rows / sizeof rows[0]);
}

void shortcuts() {
    WPanel* p = panel("Keyboard shortcuts");
    p->add("", PROP_TEXT, PANEL_SECTION);
    // PANEL3_infos must hold at least 25 texts. The blank rows before and after are spacing.
    for (int i = 0; i < 25; i++) p->add(PANEL3_infos[i], PROP_TEXT);
    p->add("", PROP_TEXT);
}

}  // namespace

// Turns a table into rows in the table's order. The order matters: a row without a code of its own
// is known by its position, and the command functions compare against numbers built from that
// position.
void AddPanelRows(WPanel* p, const PanelRowSpec* rows, int n) {
    for (int i = 0; i < n; i++) {
        const PanelRowSpec& r = rows[i];
        // Set for each row, nulls included, so a row never shows the images of the one before it.
        images(p, r.img[0], r.img[1], r.img[2]);
        p->add(r.label, r.kind, r.value, r.a1, r.a2, r.a3, r.mask);
        // add has just appended the row, so it is the last item. A negative code leaves the one
        // add gave it.
        if (r.code >= 0) p->items[p->item_count - 1].code = r.code;
    }
    // Rows that a caller adds after the table start without images.
    images(p, nullptr, nullptr, nullptr);
}

void InitUserOptions() {
    std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar, "...");
    // The fonts get their render interface before the first panel is made, because panel() hands
    // font and fontzg to init.
    for (Fonte* f : {&font, &fontz, &fontzg, &Rfont, &Rfont2}) f->SetAPI(&Render);
    buildInformations();
    scriptOptions();
    optionsViewer();
    // 8192 is the length with which panelbones.cpp defines these arrays; the two must change
    // together.
    for (int* t : {aTree_elbow_L, aTree_elbow_R, aTree_knee_L, aTree_knee_R}) std::fill(t, t + 8192, 0);
    BuildCreateObjectsPanel(panel("Create Objects"));
    BuildModesPanel(panel("Modes"));
    BuildObjectFunctionsPanel(panel("Object Functions"));
    BuildMapperPanel(panel("Mapper/Painting"));
    // Made in a statement of its own: C++ leaves the order in which arguments are evaluated open,
    // so two panel() calls inside one call could create the panels in either order.
    WPanel* edit = panel("Bones Edit");
    BuildBonesPanels(edit, panel("Bones and Props"));
    BuildEventsAttribsPanel(panel("Events/Animations/Attribs"));
    BuildMetaballsPanel(panel("Metaballs Generation"));
    BuildAnimationsPanel(panel("Render Parameters / Animations"));
    // The script panels are created here, after the built-in panels above and before the
    // shortcuts. They need the fonts set up at the top of this function.
    InitGenericPanels();
    shortcuts();
    // A single row showing sbook; the text is filled elsewhere and the row just points at it.
    panel("Contextual Informations")->add(sbook, PROP_PLAINTEXT);
}
