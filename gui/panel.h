// Option panels: the stack of folding panels of the editor's right-hand column. A panel (WPanel)
// is a title bar that folds and unfolds it and a list of rows (WItem): labels, push buttons, rows
// of two or three buttons, check buttons, sliders, two-state switches, separators and wrapped
// text, each with up to three icons. Every frame the column asks each panel to handle the mouse
// (manage, which answers the clicked row's code shifted by 8 plus the clicked part) and to draw
// itself (draw, which returns where the next panel starts).
//
// Coordinates are window pixels, y down. T is FONT_SCALING_TEMP, V = T / FONT_SCALING and H
// HEIGHT_PANEL_TITLEBAR. Panels are built from user files (script panels): a row or icon beyond
// the 1,024 a panel holds is refused.
#pragma once

#include "gui/fonte.h"

#include <cstdint>

class C3DAPIBASE;

enum PanelItemKind {
    PROP_TEXT = 0,
    PROP_BUTTON = 1,
    PROP_SEPARATOR = 2,
    PROP_3BUTTONS = 3,
    PROP_2BUTTONS = 4,
    PROP_CTEXT = 5,
    PROP_CSTEXT = 6,
    PROP_BUTTON_CHECK = 7,
    PROP_3BUTTONS_CHECK = 8,
    PROP_2BUTTONS_CHECK = 9,
    PROP_SLIDER = 10,
    PROP_SWITCH = 11,
    PROP_PLAINTEXT = 12,
};

constexpr int PANEL_ITEMS = 1024;
// The texture numbers of the panels' icons (the column's fonts and textures follow from 2003).
constexpr int ICON_TEXTURES_START = 1900, ICON_TEXTURES_END = 2003;
constexpr int PANEL_ICONS = 1024;
constexpr uint32_t PANEL_ALL = 0xffffffffu;

// Slider geometry of the last layout: 40, 60 and 70 times T.
extern float CAC40, CAC60, CAC70;
// The panel colour (0 to 255 each), the blank width of panel labels at scale 1, the icon set
// (0 to 2: families "Icons1" to "Icons3"), a pending icon reload (draw loads no icon meanwhile),
// the next icon texture number (ICON_TEXTURES_START at start) and the column's screen position.
extern int COLOR_PANELS_R, COLOR_PANELS_G, COLOR_PANELS_B;
extern float SZ_ESPACE;
extern int params_icons_family;
extern int TAG_RELOAD_ICONS;
extern int start_texture;
extern float DECAL_PANEL_X, DECAL_PANEL_Y;
// The second panel font, installed while a panel draws (slider value tips).
extern Fonte* font_panelsX;

// The name of an item kind as the panel log prints it ("PROP_TEXT"...).
const char* PanelKindName(int kind);

class WItem {
public:
    const char* panel_title;  // not owned
    const char* label;        // not owned; the parts of multi-part kinds separated by ';'
    int32_t index;
    int32_t kind;
    int32_t aux1, aux2, aux3;
    int32_t value;
    uint32_t mask;
    const char* icon1;
    const char* icon2;
    const char* icon3;
    int32_t code;             // index, plus 512 for the kinds without a click
    unsigned char changed;    // a click changed the slider's value (cleared by the caller)

    WItem();
    WItem* New();
    int init(const char* label, const char* second_text, int index, int kind);
};

class WPanel {
public:
    int32_t next_index = 0;
    Fonte* font = nullptr;
    Fonte* font_x = nullptr;
    C3DAPIBASE* render = nullptr;
    bool expanded = false;
    const char* title = nullptr;
    int32_t texture_bar = 0;
    int32_t texture_back = 0;
    WItem items[PANEL_ITEMS];
    int32_t item_count = 0;
    int32_t reserved = -1;
    bool is_enabled = true;
    float anim = 0.0f;           // fold or unfold progress 0 to 1; -666 at rest
    int32_t excluded = 0;
    const char* img1 = nullptr;
    const char* img2 = nullptr;
    const char* img3 = nullptr;
    const char* icon_names[PANEL_ICONS];
    int32_t icon_textures[PANEL_ICONS];
    int32_t icon_count = 0;
    int32_t font_tag = 0;
    int32_t click_delay = 0, press_state = 0, double_click = 0;
    float y = 0.0f;
    int32_t origin_x = 0, origin_y = 0;
    float margins[5] = {0, 0, 0, 0, 0};
    WPanel* next = nullptr;
    WPanel* prev = nullptr;

    WPanel();
    void init(const char* title, int bar, int back, C3DAPIBASE* render, Fonte* font, Fonte* font_x);
    void img(int slot, const char* name);
    // Each appends a row (null when the panel is full; the forms without a result then add nothing).
    WItem* add(const char* label, int kind);
    WItem* add(const char* label, int kind, uint32_t mask);
    WItem* add(const char* label, int kind, int value, int a1, int a2, int a3);
    void add(const char* label, int kind, int value, int a1, int a2, int a3, uint32_t mask);
    void add(const char* label, int kind, int value, uint32_t mask);

    float height(float width);
    bool inside(float& y_top, float width, float y);
    bool next_row(float& y_top, uint32_t mask);
    bool zone(float x0, float y0, float x1, float y1) const;
    float LenString(const char* text);
    // Pads the text in place with blanks (end, front, alternately) until LenString reaches 64;
    // `room` is the buffer's size.
    void conform_string(char* text, int room);
    int getTexture(const char* name) const;
    void enable() { is_enabled = true; }
    void disable() { is_enabled = false; }
    bool enabled() const { return is_enabled; }
    int tagFont(int tag) { return font_tag = tag; }
    void log() const;

    void addIcon(const char* name);
    void resetIcons();
    void reloadIcons();

    int manage(float width, float y_top, uint32_t context_mask);
    float draw(float width, float y_top, uint32_t context_mask, float dt);
    float draw(float width, float y_top, float dt) { return draw(width, y_top, PANEL_ALL, dt); }

    // The row layout: offsets from the first row's top and heights; plain-text rows count their
    // wrapped lines when `plain`. Returns the offset after the last row.
    float layout(float width, bool plain, float* offsets, float* heights);
    // The row's top on screen for a panel whose top is y_top.
    float rowTop(float y_top, float offset) const;
    bool hasIcon(const WItem& item) const;
    // The x spans of the buttons of a row (one, two or three) with their labels measured as given.
    int buttonSpans(const WItem& item, float width, bool drawing, float* x0, float* x1, char labels[3][256]);

private:
    WItem* append(const char* label, int kind, int value, int a1, int a2, int a3, uint32_t mask);
    void scales();
    int clickFilter();
    int createIcon(int texture, const char* name);
    void box(float x, float y, float w, float h, float r, float g, float b, float a);
    // Boxes of one flat texture blended in their order over the same place, each cell between
    // their edges drawn once with the colour and opacity they give there together.
    struct Layer {
        float x, y, w, h, r, g, b, a;
    };
    void layers(const Layer* l, int n);
    void button(float x0, float x1, float top, float h, int state, bool active);
};
