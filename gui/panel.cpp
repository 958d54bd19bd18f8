/*
 * Builds, measures, hit-tests and draws folding panels, each a title bar over rows of text,
 * buttons, switches and sliders. The add calls fill the row table; on each pass manage turns mouse
 * input into row states and a result code, and draw shows those states and steps the folding held
 * in anim. Both take row positions from layout and button extents from buttonSpans, after scales
 * has set the margins for the current text scale. Icon textures are shared by name among the
 * panels through one list and one running texture number, so clearing them concerns every panel.
 */
#include "gui/panel.h"

#include "core/framestate.h"
#include "gui/builtinimages.h"
#include "gui/textpanel.h"
#include "image/png.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// scales() rewrites these from the text scale on each pass: CAC40 is where a slider's track
// begins, CAC60 is what the panel's width loses to give the track's length.
float CAC40 = 40.0f, CAC60 = 60.0f, CAC70 = 70.0f;
int COLOR_PANELS_R = 100, COLOR_PANELS_G = 100, COLOR_PANELS_B = 100;
float SZ_ESPACE = 4.0f;
int params_icons_family = 0;
int TAG_RELOAD_ICONS = 0;
int start_texture = ICON_TEXTURES_START;
float DECAL_PANEL_X = 0.0f, DECAL_PANEL_Y = 0.0f;
Fonte* font_panelsX = nullptr;

namespace {

// The icon textures made so far, shared by the panels (a missing image with -1).
struct IconTexture {
    std::string name;
    int texture;
};
std::vector<IconTexture> iconTextures;

// PanelKindName indexes this by kind, so the order must follow the values of the kinds from 0 to
// PROP_PLAINTEXT.
const char* const KIND_NAMES[] = {"PROP_TEXT",         "PROP_BUTTON",         "PROP_SEPARATOR",
                                  "PROP_3BUTTONS",     "PROP_2BUTTONS",       "PROP_CTEXT",
                                  "PROP_CSTEXT",       "PROP_BUTTON_CHECK",   "PROP_3BUTTONS_CHECK",
                                  "PROP_2BUTTONS_CHECK", "PROP_SLIDER",       "PROP_SWITCH",
                                  "PROP_PLAINTEXT"};

bool noClick(int kind) { return kind == PROP_TEXT || kind == PROP_SEPARATOR || kind == PROP_CTEXT || kind == PROP_CSTEXT; }
bool plainKind(int kind) { return kind == PROP_BUTTON || kind == PROP_3BUTTONS || kind == PROP_2BUTTONS; }
bool checkKind(int kind) {
    return kind == PROP_BUTTON_CHECK || kind == PROP_3BUTTONS_CHECK || kind == PROP_2BUTTONS_CHECK;
}
int parts(int kind) {
    if (kind == PROP_3BUTTONS || kind == PROP_3BUTTONS_CHECK) return 3;
    if (kind == PROP_2BUTTONS || kind == PROP_2BUTTONS_CHECK) return 2;
    return 1;
}
// The state word of part k (0 to 2) of a button row.
int32_t* state(WItem& item, int k) {
    // A button's state word is 0 at rest, 1 under the pointer and negative when pressed or
    // checked. A single button keeps it in value, rows of two or three in aux1 to aux3, so those
    // fields are not free for other use there.
    if (parts(item.kind) == 1) return &item.value;
    return k == 0 ? &item.aux1 : k == 1 ? &item.aux2 : &item.aux3;
}
const char* icon(const WItem& item, int k) { return k == 0 ? item.icon1 : k == 1 ? item.icon2 : item.icon3; }

// Part k of a ';'-separated label, into out (at most room - 1 bytes).
void part(const char* label, int k, char* out, int room) {
    // From "Yes;No" part 1 is "No" and part 2 is empty: the second search finds no ';' and leaves
    // p null, which the code below turns into an empty string. A null label gives an empty string
    // too.
    const char* p = label ? label : "";
    for (int i = 0; i < k && p; i++) {
        p = std::strchr(p, ';');
        if (p) p++;
    }
    int n = 0;
    if (p)
        while (p[n] && p[n] != ';' && n < room - 1) n++;
    if (p) std::memcpy(out, p, (size_t)n);
    out[n] = 0;
}

float channel(int c, float divisor) { return (float)c / divisor; }

struct Colour {
    float r, g, b;
};
Colour panelColour(float divisor) {
    return {channel(COLOR_PANELS_R, divisor), channel(COLOR_PANELS_G, divisor), channel(COLOR_PANELS_B, divisor)};
}
// Moves each channel towards white by share, then divides: 100 with a share of 0.5 and a divisor
// of 255 gives 177.5 / 255 = 0.70. A divisor above 255 darkens the result.
Colour lighter(float share, float divisor) {
    auto f = [&](int c) { return ((float)c + share * (255.0f - (float)c)) / divisor; };
    return {f(COLOR_PANELS_R), f(COLOR_PANELS_G), f(COLOR_PANELS_B)};
}
Colour accent() {
    static const Colour a[3] = {{1.0f, 0.4f, 0.0f}, {0.4f, 0.8f, 0.0f}, {0.8f, 0.4f, 0.8f}};
    return a[std::clamp(params_icons_family, 0, 2)];
}

}  // namespace

const char* PanelKindName(int kind) { return kind >= 0 && kind <= PROP_PLAINTEXT ? KIND_NAMES[kind] : "?"; }

// ---------------------------------------------------------------------------------------------
// Rows.

WItem::WItem() : icon1(nullptr), icon2(nullptr), icon3(nullptr), changed(0) { New(); }

WItem* WItem::New() {
    panel_title = label = nullptr;
    index = code = -1;
    kind = aux1 = aux2 = aux3 = value = 0;
    mask = 0;
    return this;
}

int WItem::init(const char* title, const char* second_text, int i, int k) {
    panel_title = title;
    label = second_text;
    index = i;
    kind = k;
    code = i + (noClick(k) ? 512 : 0);
    return k;
}

// ---------------------------------------------------------------------------------------------
// Building.

WPanel::WPanel() {
    for (int i = 0; i < PANEL_ICONS; i++) {
        icon_names[i] = nullptr;
        icon_textures[i] = -1;
    }
}

void WPanel::init(const char* t, int bar, int back, C3DAPIBASE* device, Fonte* f, Fonte* fx) {
    title = t;
    texture_bar = bar + 2010;
    texture_back = back + 2010;
    render = device;
    font = f;
    font_x = fx;
}

// Sets the icon names that the rows added after this will take; they stay in force until changed,
// so a later row without icons needs the slots set back to null. Other slot numbers are ignored.
void WPanel::img(int slot, const char* name) {
    if (slot == 0) img1 = name;
    if (slot == 1) img2 = name;
    if (slot == 2) img3 = name;
}

// Every add ends here. A full panel returns null, which callers of the overloads that return the
// row have to test. The label and the icon names are stored as pointers and must stay valid while
// the row uses them.
WItem* WPanel::append(const char* label, int kind, int value, int a1, int a2, int a3, uint32_t mask) {
    if (item_count >= PANEL_ITEMS) {
        std::fprintf(stderr, "kestomar: the panel \"%s\" holds %d rows: \"%s\" is not added\n", title ? title : "",
                     PANEL_ITEMS, label ? label : "");
        return nullptr;
    }
    WItem& it = items[item_count++];
    it.init(title, label, next_index++, kind);
    it.value = value;
    it.aux1 = a1;
    it.aux2 = a2;
    it.aux3 = a3;
    it.mask = mask;
    it.icon1 = img1;
    it.icon2 = img2;
    it.icon3 = img3;
    return &it;
}

WItem* WPanel::add(const char* label, int kind) { return append(label, kind, 0, 0, 0, 0, PANEL_ALL); }
WItem* WPanel::add(const char* label, int kind, uint32_t mask) { return append(label, kind, 0, 0, 0, 0, mask); }
WItem* WPanel::add(const char* label, int kind, int value, int a1, int a2, int a3) {
    return append(label, kind, value, a1, a2, a3, PANEL_ALL);
}
void WPanel::add(const char* label, int kind, int value, int a1, int a2, int a3, uint32_t mask) {
    append(label, kind, value, a1, a2, a3, mask);
}
void WPanel::add(const char* label, int kind, int value, uint32_t mask) { append(label, kind, value, 0, 0, 0, mask); }

// ---------------------------------------------------------------------------------------------
// Icons.

int WPanel::getTexture(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < icon_count; i++)
        if (icon_names[i] && std::strcmp(icon_names[i], name) == 0) return icon_textures[i];
    return -1;
}

// Makes the texture of one icon under the given number and returns that number, or -1 when the
// image is lacking, gives no pixels or there is no device. The texture group is named only around
// the creation, so that textures made later do not join it, and the decoded pixels are freed here.
int WPanel::createIcon(int texture, const char* name) {
    char family[16];
    std::snprintf(family, sizeof family, "Icons%d", std::clamp(params_icons_family, 0, 2) + 1);
    const unsigned char* bytes = nullptr;
    const int length = file_family_manager(family, name, &bytes);
    // A name the family lacks gets no texture: its row shows no icon.
    if (length <= 0 || !render) return -1;
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_PNG_FROM_MEM((const char*)bytes, length, &image, 0);
    if (!image.data) return -1;
    render->SetParams(7, 16);
    render->SetTextureGroup("ICONS");
    render->CreateTexture(texture, image.X, image.Y, image.data, image.X, image.Y, 1);
    render->SetParams(7, 15);
    render->SetTextureGroup(nullptr);
    std::free(image.data);
    return texture;
}

void WPanel::addIcon(const char* name) {
    if (!name) return;
    // A name met before keeps its entry, with or without a texture, so a missing image is looked
    // for once.
    for (int i = 0; i < icon_count; i++)
        if (icon_names[i] && std::strcmp(icon_names[i], name) == 0) return;
    if (icon_count >= PANEL_ICONS) return;
    // Panels share an icon's texture by its name: the icons' numbers end where the column's own
    // textures begin, and an icon past them gets none rather than overwriting them.
    int texture = -1;
    bool known = false;
    for (const IconTexture& t : iconTextures)
        if (t.name == name) {
            texture = t.texture;
            known = true;
        }
    if (!known) {
        if (start_texture < ICON_TEXTURES_END) texture = createIcon(start_texture, name);
        // A failed creation leaves the number for the next icon, yet the name is listed with -1,
        // so other panels do not try it again.
        if (texture >= 0) start_texture++;
        iconTextures.push_back({name, texture});
    }
    icon_names[icon_count] = name;
    icon_textures[icon_count] = texture;
    icon_count++;
}

// Frees this panel's textures, empties the shared list and restarts the numbering. Panels that
// share icons have to be reset together: one left out would keep numbers that are then given to
// other images.
void WPanel::resetIcons() {
    for (int i = 0; i < PANEL_ICONS; i++) {
        if (icon_textures[i] != -1 && render) render->FreeTexture(icon_textures[i]);
        icon_names[i] = nullptr;
        icon_textures[i] = -1;
    }
    icon_count = 0;
    // The shared textures are gone with this panel's: the next icons are numbered afresh.
    iconTextures.clear();
    start_texture = ICON_TEXTURES_START;
}

// Remakes each icon under its old number, for the family now in params_icons_family. Keeping the
// number keeps the tables of the other panels that share the texture valid.
void WPanel::reloadIcons() {
    for (int i = 0; i < icon_count; i++) {
        if (icon_textures[i] < 0) continue;
        if (render) render->FreeTexture(icon_textures[i]);
        createIcon(icon_textures[i], icon_names[i]);
    }
}

bool WPanel::hasIcon(const WItem& item) const {
    return getTexture(item.icon1) >= 0 || getTexture(item.icon2) >= 0 || getTexture(item.icon3) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Layout and queries.

void WPanel::scales() {
    const float t = FONT_SCALING_TEMP;
    CAC40 = 40.0f * t;
    CAC60 = 60.0f * t;
    CAC70 = 70.0f * t;
    margins[0] = 4.0f * t;
    margins[1] = 3.0f * t;
    margins[2] = 0.0f;
    margins[3] = 4.0f * t;
    margins[4] = 5.0f * t;
}

// Fills each row's offset and height and returns the sum. With h = 20 and v = 1, a text, an icon
// button and a text get heights 20, 56, 20 and offsets 0, 20, 76, and the sum is 96. Text blocks
// are given their wrapped height only when plain is set.
float WPanel::layout(float width, bool plain, float* offsets, float* heights) {
    const float v = FONT_SCALING_TEMP / FONT_SCALING, h = HEIGHT_PANEL_TITLEBAR;
    float offset = 0.0f;
    for (int i = 0; i < item_count; i++) {
        const WItem& it = items[i];
        float hi = h;
        if (hasIcon(it))
            hi = 36.0f * v + h;
        else if (it.kind == PROP_PLAINTEXT && plain)
            hi = h * (float)DrawPlainTextNbLines(it.label, width - 10.0f);
        offsets[i] = offset;
        heights[i] = hi;
        offset += 5.0f * (v - 1.0f) + hi;
    }
    return offset;
}

float WPanel::rowTop(float y_top, float offset) const { return y_top + 1.3f * HEIGHT_PANEL_TITLEBAR + 2.0f + offset; }

float WPanel::height(float width) {
    const float h = HEIGHT_PANEL_TITLEBAR;
    float total = 2.0f * h;
    if (!expanded) return total;
    for (int i = 0; i < item_count; i++) {
        const WItem& it = items[i];
        if (hasIcon(it))
            total += 36.0f + h;
        else if (it.kind == PROP_PLAINTEXT)
            total += h * (float)DrawPlainTextNbLines(it.label, width - 10.0f);
        else
            total += h;
    }
    return total;
}

// y_top is read and, only on a hit, set to 30. A folded panel has its bottom at y_top, so no y can
// fall in it and the answer is false.
bool WPanel::inside(float& y_top, float width, float y) {
    static float offsets[PANEL_ITEMS], heights[PANEL_ITEMS];
    scales();
    layout(width, true, offsets, heights);
    float bottom = y_top;
    if (expanded)
        for (int i = 0; i < item_count; i++) bottom = std::max(bottom, y_top + offsets[i] + heights[i]);
    if (y_top < y && y < bottom) {
        y_top = 30.0f;
        return true;
    }
    return false;
}

// Scrolls to the next row whose mask equals the given one exactly, so repeated calls step through
// them. With y_top = 30 and matches at offsets 20 and 40, the first call gives y_top = 10; that
// row then stands at 30, no longer past it, and the next call picks 40 and gives -10.
bool WPanel::next_row(float& y_top, uint32_t mask) {
    static float offsets[PANEL_ITEMS], heights[PANEL_ITEMS];
    scales();
    layout(0.0f, false, offsets, heights);
    if (!expanded) return false;
    const float v = FONT_SCALING_TEMP / FONT_SCALING;
    for (int i = 0; i < item_count; i++) {
        const float stored = offsets[i] - (hasIcon(items[i]) ? 36.0f * v : 0.0f);
        if (stored + y_top > 30.0f && items[i].mask == mask) {
            y_top = 30.0f - stored;
            return true;
        }
    }
    return false;
}

bool WPanel::zone(float x0, float y0, float x1, float y1) const {
    const float x = (float)(xMouse - origin_x), y = (float)(yMouse - origin_y);
    return x0 < x && x < x1 && y0 < y && y < y1;
}

float WPanel::LenString(const char* text) {
    return font ? font->LenStrings(text, 1.0f) * 0.45f * FONT_SCALING_TEMP : 0.0f;
}

// Pads a label with blanks in turn at the end and the front, so the text stays centred, until it
// measures 64 pixels: "OK" becomes "OK " and then " OK ". room counts the terminator, so the loop
// stops while there is still a byte for it.
void WPanel::conform_string(char* text, int room) {
    bool front = false;
    int n = (int)std::strlen(text);
    // The room bounds the padding too: a font whose blank is 0 never reaches 64.
    while (LenString(text) < 64.0f && n + 1 < room) {
        if (front) {
            std::memmove(text + 1, text, (size_t)n + 1);
            text[0] = ' ';
        } else {
            text[n] = ' ';
            text[n + 1] = 0;
        }
        n++;
        front = !front;
    }
}

void WPanel::log() const {
    for (int i = 0; i < item_count; i++)
        std::printf("%d:\t%s\t\t%s->%d\n", i, PanelKindName(items[i].kind), items[i].label ? items[i].label : "",
                    items[i].code);
}

// Gives the left and right edges of a row's buttons and their padded labels, and returns how many
// there are. drawing selects the padding and, for a single button, the edges: at width 200, m0 = 4
// and a padded text of 60, drawing gives 68 to 134 and the mouse test 70 to 132. The text widths
// depend on the font's blank at the time of the call.
int WPanel::buttonSpans(const WItem& it, float width, bool drawing, float* x0, float* x1, char labels[3][256]) {
    const float m0 = margins[0], m1 = margins[1], m3 = margins[3];
    const int n = parts(it.kind);
    float w[3];
    for (int k = 0; k < n; k++) {
        char text[200];
        const int which = it.kind == PROP_SWITCH ? (it.value ? 1 : 0) : k;
        part(it.label, which, text, sizeof text);
        std::snprintf(labels[k], 256, drawing ? " %s " : "  %s  ", text);
        const char* name = icon(it, it.kind == PROP_SWITCH ? which : k);
        if (getTexture(name) >= 0 && (drawing || it.kind != PROP_SWITCH)) conform_string(labels[k], 256);
        w[k] = LenString(labels[k]);
    }
    if (n == 1) {
        if (drawing) {
            x0[0] = (width - m0 - w[0]) / 2.0f;
            x1[0] = x0[0] + w[0] + m0 + 2.0f;
        } else {
            x0[0] = (width - w[0]) / 2.0f;
            x1[0] = x0[0] + 2.0f + w[0];
        }
        return 1;
    }
    float b[3];
    if (n == 3) {
        // The width left after texts and margins is shared equally, so a button is its text plus
        // free. With width 300, m0 = 4, m1 = 3, m3 = 4 and texts of 50, 52 and 54, free is 36.7
        // and the boxes are 86.7, 88.7 and 90.7; the texts differ by less than 15 % of the widest
        // box, so all three become 88.7.
        const float free = (width - w[0] - w[1] - w[2] - m0 - 2.0f * (m3 + m1 + 8.0f)) / 3.0f;
        for (int k = 0; k < 3; k++) b[k] = free + w[k];
        const float widest = std::max({b[0], b[1], b[2]});
        if (std::fabs(w[0] - w[1]) < 0.15f * widest && std::fabs(w[0] - w[2]) < 0.15f * widest &&
            std::fabs(w[1] - w[2]) < 0.15f * widest)
            b[0] = b[1] = b[2] = (b[0] + b[1] + b[2]) / 3.0f;
        x0[0] = m1 + 8.0f;
        x1[0] = m1 + 10.0f + b[0];
        x0[1] = m1 + 8.0f + b[0] + m3;
        x1[1] = x0[1] + b[1] + 2.0f;
        x0[2] = m1 + 8.0f + b[0] + b[1] + 2.0f * m3;
        x1[2] = x0[2] + b[2] + 2.0f;
        return 3;
    }
    const float free = (width - w[0] - w[1] - m0 - m3 - 2.0f * (m1 + 8.0f)) / 2.0f;
    b[0] = free + w[0];
    b[1] = free + w[1];
    if (std::fabs(w[0] - w[1]) < 0.2f * std::max(w[0], w[1])) b[0] = b[1] = (b[0] + b[1]) / 2.0f;
    x0[0] = m1 + 8.0f;
    x1[0] = m1 + 10.0f + b[0];
    x0[1] = b[0] + m1 + 8.0f + m3;
    x1[1] = x0[1] + b[1] + 2.0f;
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Mouse.

int WPanel::clickFilter() {
    // To be called once per pass, since it counts its delays in calls. The result is 1 for a
    // click; a button held down gives another after ten calls of silence.
    int click = 0;
    if (click_delay > 0) {
        click_delay--;
    } else if (Bouton[0]) {
        click = 1;
        click_delay = 10;
    }
    // After a double click manage sets -10 here, and clicks are dropped for ten calls so that the
    // same presses do not act twice.
    if (double_click < 0) {
        double_click++;
        click = 0;
    }
    if (press_state > 0) press_state--;
    if (press_state < 0) press_state++;
    // A press sets press_state to -4 and a release while it is negative sets 4, which counts down
    // by one a call. A new press while it is above 0, so within the three calls after the release,
    // makes a double click. A held button renews the -4 when the count reaches 0.
    if (Bouton[0]) {
        if (press_state == 0) {
            press_state = -4;
        } else if (press_state > 0) {
            press_state = 0;
            double_click = 1;
        }
    } else if (press_state < 0) {
        press_state = 4;
    }
    return click;
}

// Applies the mouse to the panel and returns -1, or the clicked row's code * 256 plus the part: 0
// for a single control, 1 to 3 for a button of a row. The third button of code 5 gives 5 * 256 + 3
// = 1283. A click that has acted is cleared, so one press serves one control.
int WPanel::manage(float width, float y_top, uint32_t context_mask) {
    static float offsets[PANEL_ITEMS], heights[PANEL_ITEMS];
    int click = clickFilter();
    scales();
    origin_x = render ? (int)((float)render->GetWidth() - width) : 0;
    origin_y = 0;
    layout(width, false, offsets, heights);
    const float x = (float)(xMouse - origin_x), y = (float)(yMouse - origin_y);
    int result = -1;
    // A click on the title is taken only at rest (anim at -666), so a folding under way is not
    // reversed halfway. Opening runs anim up from 0, closing down from 1, and draw does the
    // stepping.
    if (0.0f < x && x < width && click && y_top < y && y < y_top + 30.0f * FONT_SCALING_TEMP && anim == -666.0f) {
        expanded = !expanded;
        anim = expanded ? 0.0f : 1.0f;
        click = 0;
    }
    if (expanded && item_count > 0) {
        for (int i = 0; i < item_count; i++) {
            WItem& it = items[i];
            if (!(it.mask & context_mask) || noClick(it.kind) || it.kind == PROP_PLAINTEXT) continue;
            const float top = rowTop(y_top, offsets[i]), h = heights[i];
            const bool hit = top < y && y < top + h - 2.0f;
            const int reported = it.code << 8;
            if (it.kind == PROP_SLIDER) {
                it.aux3 = 0;
                const int lo = it.aux1, hi = it.aux2;
                // A slider whose range is empty or reversed (a user panel file) cannot be moved.
                if (hi <= lo) continue;
                const bool onRow = top < y && y < top + h;
                const float span = width - CAC60;
                // k is the knob's distance along the track. With width 260, CAC60 = 60, a range of
                // 0 to 100 and value 25, span is 200 and k is 50.
                const float k = (float)(it.value - lo) * span / (float)(hi - lo);
                // A double click goes to one end: from the top, or one below it, to the bottom,
                // otherwise to the end on the pointer's side of the middle. It is tested before
                // the plain clicks, and click is cleared, so the second press does not also move
                // the knob.
                if (double_click == 1 && CAC40 < x && x < width && onRow) {
                    if (it.value < lo)
                        it.value = hi;
                    else if (it.value >= hi - 1)
                        it.value = lo;
                    else
                        it.value = (int)((float)lo + (float)(hi - lo) * (x - CAC40) / span) > (lo + hi) / 2 ? hi : lo;
                    it.value = std::min(it.value, hi);
                    double_click = -10;
                    it.changed = 1;
                    click = 0;
                    result = reported;
                } else if (CAC40 + k - 5.0f < x && x < CAC40 + k + 11.0f && onRow) {
                    it.aux3 = 1;
                    if (click) {
                        it.changed = 1;
                        if (x > CAC40 + k + 3.0f) it.value++;
                        if (x < CAC40 + k + 3.0f) it.value--;
                        it.value = std::clamp(it.value, lo, hi);
                        click = 0;
                        result = reported;
                    }
                } else if (click && onRow && CAC40 < x && x < width) {
                    it.value = std::clamp((int)((float)lo + (float)(hi - lo) * (x - 3.0f - CAC40) / span), lo, hi);
                    it.changed = 1;
                    click = 0;
                    result = reported;
                }
                continue;
            }
            float x0[3], x1[3];
            char labels[3][256];
            const int n = buttonSpans(it, width, false, x0, x1, labels);
            if (it.kind == PROP_SWITCH) {
                it.aux1 = 0;
                if (hit && x0[0] < x && x < x1[0]) {
                    it.aux1 = 1;
                    if (click) {
                        it.value = it.value ? 0 : 1;
                        click = 0;
                        result = reported;
                    }
                }
                continue;
            }
            for (int p = 0; p < n; p++) {
                int32_t& s = *state(it, p);
                // The last pass's pointer mark is dropped first, then a plain button's pressed
                // mark climbs by one, so -10 fades in ten passes. A check button keeps its -10
                // until a click sets 0.
                if (s >= 0) s = 0;
                if (plainKind(it.kind) && s < 0) s++;
                if (!hit || !(x0[p] < x && x < x1[p])) continue;
                if (s == 0) s = 1;
                if (click) {
                    if (checkKind(it.kind))
                        s = s >= 0 ? -10 : 0;
                    else
                        s = -10;
                    click = 0;
                    result = reported + (n == 1 ? 0 : p + 1);
                }
            }
        }
    }
    if (double_click == 1) double_click = 0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void WPanel::box(float x, float y0, float w, float h, float r, float g, float b, float a) {
    if (w > 0 && h > 0) render->Quad(x, y0, w, h, 0.0f, 0.0f, 1.0f, 1.0f, r, g, b, a);
}

// The same picture as the boxes drawn one over the other (up to the rounding of each pass), for
// the fill of their union once: llvmpipe pays for every covered pixel of every layer.
void WPanel::layers(const Layer* l, int n) {
    constexpr int MAX = 4;
    if (n <= 0 || n > MAX) return;
    float xs[2 * MAX], ys[2 * MAX];
    int nx = 0, ny = 0;
    for (int k = 0; k < n; k++) {
        if (l[k].w <= 0 || l[k].h <= 0) continue;
        xs[nx++] = l[k].x;
        xs[nx++] = l[k].x + l[k].w;
        ys[ny++] = l[k].y;
        ys[ny++] = l[k].y + l[k].h;
    }
    // A handful of edges: sorted in place, repeats dropped.
    auto sortUnique = [](float* v, int n) {
        for (int i = 1; i < n; i++)
            for (int j = i; j > 0 && v[j - 1] > v[j]; j--) std::swap(v[j - 1], v[j]);
        int m = 0;
        for (int i = 0; i < n; i++)
            if (m == 0 || v[i] != v[m - 1]) v[m++] = v[i];
        return m;
    };
    // The edges of the boxes cut their area into a grid; each cell is wholly inside or outside
    // every box, so testing its centre is enough.
    nx = sortUnique(xs, nx);
    ny = sortUnique(ys, ny);
    for (int j = 0; j + 1 < ny; j++)
        for (int i = 0; i + 1 < nx; i++) {
            const float cx = 0.5f * (xs[i] + xs[i + 1]), cy = 0.5f * (ys[j] + ys[j + 1]);
            // Over a destination d the boxes in order give d * t + c.
            float c[3] = {0.0f, 0.0f, 0.0f}, t = 1.0f;
            for (int k = 0; k < n; k++) {
                const Layer& b = l[k];
                if (b.w <= 0 || b.h <= 0 || cx < b.x || cx > b.x + b.w || cy < b.y || cy > b.y + b.h) continue;
                c[0] = c[0] * (1.0f - b.a) + b.r * b.a;
                c[1] = c[1] * (1.0f - b.a) + b.g * b.a;
                c[2] = c[2] * (1.0f - b.a) + b.b * b.a;
                t *= 1.0f - b.a;
            }
            // Two boxes of opacity 0.3 leave t = 0.7 * 0.7 = 0.49, so the cell is drawn with a =
            // 0.51. The colour is divided by a because blending multiplies by it again; a cell no
            // box covers has a = 0 and is skipped before the division.
            const float a = 1.0f - t;
            if (a <= 0.0f) continue;
            render->Quad(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j], 0.0f, 0.0f, 1.0f, 1.0f, c[0] / a, c[1] / a,
                         c[2] / a, a);
        }
}

// Two boxes per layer, each a pixel shorter at both ends of one axis, leave out the corner pixels
// and so round the button; the face lies a pixel inside the outline. An active button is tinted
// red for a negative state and yellow for a positive one; an inactive one is grey whatever its
// state.
void WPanel::button(float x0, float x1, float top, float h, int s, bool active) {
    const float w = x1 - x0, hh = h - 2.0f;
    Colour outline = panelColour(255.0f), face = {1.0f, 1.0f, 1.0f};
    if (!active) face = {0.65f, 0.65f, 0.65f};
    if (s != 0 && active) {
        outline = panelColour(355.0f);
        face = s < 0 ? Colour{1.0f, 0.6f, 0.6f} : Colour{1.0f, 1.0f, 0.6f};
    }
    render->SetTexture(texture_back);
    box(x0 + 1.0f, top, w - 2.0f, hh, outline.r, outline.g, outline.b, 1.0f);
    box(x0, top + 1.0f, w, hh - 2.0f, outline.r, outline.g, outline.b, 1.0f);
    box(x0 + 2.0f, top + 1.0f, w - 4.0f, hh - 2.0f, face.r, face.g, face.b, 1.0f);
    box(x0 + 1.0f, top + 2.0f, w - 2.0f, hh - 4.0f, face.r, face.g, face.b, 1.0f);
}

// Draws the panel and returns the y where the next one begins; without a device or with a width of
// 20 or less it draws no panel and returns y_top. The pointer tests use the origin that manage
// set.
float WPanel::draw(float width, float y_top, uint32_t context_mask, float dt) {
    static float offsets[PANEL_ITEMS], heights[PANEL_ITEMS];
    if (width <= 20.0f || !render) {
        DrawTextPanel();
        return y_top;
    }
    const float t = FONT_SCALING_TEMP, v = t / FONT_SCALING, H = HEIGHT_PANEL_TITLEBAR;
    render->SetQuadDecals(DECAL_PANEL_X, DECAL_PANEL_Y);
    // The rules and the slider bars are screen lines, which take the line offset, not the quads':
    // the column's position is added to it while the panel draws.
    const float keptLine[2] = {render->LineOffset[0], render->LineOffset[1]};
    render->LineOffset[0] = keptLine[0] + DECAL_PANEL_X;
    render->LineOffset[1] = keptLine[1] + DECAL_PANEL_Y;
    if (font) font->SetAPI(render);
    if (font_x) font_x->SetAPI(render);
    font_panels = font;
    font_panelsX = font_x;
    render->SetParams(6, 0);
    render->SetParams(21, 265);
    scales();
    margins[1] = t;
    const float m1 = margins[1], m4 = margins[4];
    // Icons are registered before layout runs, because hasIcon decides a row's height by the
    // textures found.
    if (!TAG_RELOAD_ICONS)
        for (int i = 0; i < item_count; i++) {
            addIcon(items[i].icon1);
            addIcon(items[i].icon2);
            addIcon(items[i].icon3);
        }
    const float total = layout(width, true, offsets, heights);
    if (font) {
        font->SetAlpha(1.0f);
        font->SetEspace(t * SZ_ESPACE);
    }
    if (font_x) font_x->SetAlpha(1.0f);
    if (anim >= 0.0f) {
        // The step shrinks with the number of rows, so a long panel takes longer: ten rows at dt =
        // 1 move by 0.015 a call, about 67 calls. Leaving the range 0 to 1 ends the folding.
        anim += (expanded ? 1.0f : -1.0f) * 0.15f * dt / (float)std::max(item_count, 1);
        if (anim < 0.0f || anim > 1.0f) anim = -666.0f;
    }
    const bool rest = anim == -666.0f;
    const Colour dim = panelColour(306.0f), fill = panelColour(255.0f), half = lighter(0.5f, 255.0f);
    render->SetParams(6, 1);

    // The title bar: a shadow and three boxes that round its corners.
    const float bar = 1.3f * H;
    render->SetTexture(texture_back);
    box(m1 + 3.0f, y_top + 3.0f, (width - 6.0f) - m4, bar + 2.0f, dim.r, dim.g, dim.b, 0.3f);
    const Colour barColour = rest ? Colour{1.0f, 1.0f, 1.0f} : accent();
    render->SetTexture(texture_bar);
    // Folded, the two wider boxes end higher than the first, which rounds the lower corners as
    // well; open, all three end at the same height and meet the body squarely.
    const bool foldedAtRest = !expanded && rest;
    const Colour& c = barColour;
    const Layer bars[3] = {{m1 + 3.0f, y_top, (width - 6.0f) - m4, bar + 2.0f, c.r, c.g, c.b, 1.0f},
                           {m1 + 1.0f, y_top + 2.0f, (width - 2.0f) - m4, foldedAtRest ? bar - 2.0f : bar, c.r, c.g, c.b, 1.0f},
                           {m1, y_top + 4.0f, width - m4, foldedAtRest ? bar - 6.0f : bar - 2.0f, c.r, c.g, c.b, 1.0f}};
    layers(bars, 3);
    DrawString((float)(int)(10.0f * t), (float)(int)(0.2f * H + y_top), title ? title : "", 1, 1, 1, 1);
    // Every return after this point goes through end, which puts back the line offsets and clears
    // the quad decals; a plain return would leave later drawing shifted.
    auto end = [&](float result) {
        DrawTextPanel();
        render->LineOffset[0] = keptLine[0];
        render->LineOffset[1] = keptLine[1];
        render->SetQuadDecals(0.0f, 0.0f);
        render->SetParams(6, 0);
        return result;
    };
    if (foldedAtRest) return end(y_top + 2.0f * H);

    // The body.
    const float b = rest ? total : anim * total;
    render->SetTexture(texture_back);
    const Layer body[3] = {{m1 + 3.0f, y_top + bar + 5.0f, (width - 6.0f) - m4, b + 2.0f, dim.r, dim.g, dim.b, 0.3f},
                           {m1, y_top + bar + 2.0f, width - m4, b + 2.0f, half.r, half.g, half.b, 0.3f},
                           {m1 + 1.0f, y_top + bar + 2.0f, (width - 2.0f) - m4, b + 1.0f, half.r, half.g, half.b, 0.3f}};
    layers(body, 3);

    const Colour light325 = lighter(0.75f, 325.0f), light255 = lighter(0.75f, 255.0f);
    const float x = (float)(xMouse - origin_x), y = (float)(yMouse - origin_y);
    for (int i = 0; i < item_count; i++) {
        WItem& it = items[i];
        const bool icons = hasIcon(it);
        if (!rest) {
            // While folding, a row shows only once the body has passed it: with rows 20 high and
            // anim * total = 50 the sums are 20, 40 and 60, so two rows are drawn and the third
            // ends the loop.
            const float stored = offsets[i] - (icons ? 36.0f * v : 0.0f);
            if (stored + (i == 0 ? H : heights[i - 1]) >= anim * total) break;
        }
        if (font) font->SetEspace(t * SZ_ESPACE);
        font_tag = 0;
        const float top = rowTop(y_top, offsets[i]), h = heights[i];
        const bool active = (it.mask & context_mask) != 0;
        switch (it.kind) {
        case PROP_TEXT:
            DrawString(10.0f, top, it.label ? it.label : "", 1, 1, 1, 1);
            break;
        case PROP_CTEXT:
        case PROP_CSTEXT:
            DrawStringC((float)(int)(width / 2.0f), top - 2.0f, it.label ? it.label : "", 1, 1, 1, 1);
            if (it.kind == PROP_CSTEXT) {
                const float ly = top + h - 2.0f - 3.0f * t;
                render->Line(50.0f, ly, width - 50.0f, ly, fill.r, fill.g, fill.b);
                render->Line(50.0f, ly + 1.0f, width - 50.0f, ly + 1.0f, light255.r, light255.g, light255.b);
            }
            break;
        case PROP_SEPARATOR:
            render->Line(20.0f, top + 8.0f, width - 20.0f, top + 8.0f, fill.r, fill.g, fill.b);
            render->Line(20.0f, top + 9.0f, width - 20.0f, top + 9.0f, light325.r, light325.g, light325.b);
            break;
        case PROP_PLAINTEXT: {
            const int lines = DrawPlainTextGet(it.label, width - 10.0f);
            for (int j = 1; j <= lines && font; j++) {
                float cx = 15.0f;
                const float cy = y_top + 0.3f * H + 2.0f + offsets[i] + (float)j * H;
                bool quoted = false;
                for (const char* p = plaintext_array_str[j - 1]; *p; p++) {
                    // The flag turns before the character is drawn, so an opening quote already
                    // has the darker grey and the closing one is light again; it restarts at each
                    // line.
                    if (*p == '"') quoted = !quoted;
                    const float grey = quoted ? 0.6f : 0.75f;
                    if (*p == ' ')
                        cx += font->blank * 0.5f * t;
                    else
                        cx += font->AffCaractere1(cx, cy, *p, 0.5f * t, grey, grey, grey) + font->spacing;
                }
            }
            FreePlainTextNbLines();
            break;
        }
        case PROP_SLIDER: {
            const int lo = it.aux1, hi = it.aux2;
            const float span = width - CAC60;
            const float k = hi > lo ? (float)(it.value - lo) * span / (float)(hi - lo) : 0.0f;
            const float ry = top + h / 2.0f;
            render->SetTexture(texture_back);
            box(CAC40 - 3.0f, ry - 3.0f, span + 9.0f, 6.0f, 170 / 255.0f, 180 / 255.0f, 200 / 255.0f, 1.0f);
            box(CAC40 - 1.0f, ry - 2.0f, (7.0f + width) - CAC60 - 2.0f, 4.0f, light255.r, light255.g, light255.b, 1.0f);
            box(CAC40, ry - 1.0f, span + 3.0f, 2.0f, 170 / 255.0f, 180 / 255.0f, 200 / 255.0f, 1.0f);
            render->Line(CAC40 + 5.0f, ry, CAC40 + 5.0f + (width + 3.0f) - CAC70, ry, 1.0f, 1.0f, 1.0f);
            const Colour knob = {140 / 255.0f, 150 / 255.0f, 170 / 255.0f};
            box(CAC40 + k - 1.0f, top + 1.0f, 6.0f, h - 2.0f, knob.r, knob.g, knob.b, 1.0f);
            box(CAC40 + k, top + 2.0f, 4.0f, h - 4.0f, knob.r, knob.g, knob.b, 1.0f);
            const bool hover = it.aux3 == 1;
            const Colour mark1 = hover ? Colour{0.6f, 0.6f, 0.0f} : Colour{0.6f, 0.6f, 0.6f};
            const Colour mark2 = hover ? Colour{1.0f, 0.8f, 0.0f} : Colour{1.0f, 1.0f, 1.0f};
            box(CAC40 + k + 1.0f, ry - 2.0f, 3.0f, 3.0f, mark1.r, mark1.g, mark1.b, 1.0f);
            box(CAC40 + k, ry - 3.0f, 3.0f, 3.0f, mark2.r, mark2.g, mark2.b, 1.0f);
            const bool over = top < y && y < top + h && CAC40 < x && x < width - 40.0f + CAC40;
            if (over && font && hi > lo) {
                // The label at once, and the value a click here would give beside the pointer.
                font->AffString2(11.0f, top + 1.0f, it.label ? it.label : "", 0.5f * t, 0.4f, 0.4f, 0.4f);
                int tip;
                // The same formulas as in manage: a change to one side needs the other, or the tip
                // would show a value the click does not give.
                if (CAC40 + k - 5.0f < x && x < CAC40 + k + 11.0f)
                    tip = std::clamp(it.value + (x > CAC40 + k + 3.0f ? 1 : x < CAC40 + k + 3.0f ? -1 : 0), lo, hi);
                else
                    tip = std::clamp((int)((float)lo + (float)(hi - lo) * (x - 3.0f - CAC40) / span), lo, hi);
                char text[32];
                std::snprintf(text, sizeof text, "%d", tip);
                Fonte* second = font_x ? font_x : font;
                const float tw = 0.45f * t * (second->LenString(text) + 6.0f);
                const float th = 0.45f * t * ((float)second->height + 2.0f);
                const float tx = x - 2.0f / 3.0f * th - tw / 2.0f, ty = y - th;
                render->SetTexture(texture_back);
                box(tx, ty, tw + 2.0f, th, 0.0f, 0.0f, 0.0f, 0.2f);
                box(tx - 1.0f, ty - 1.0f, tw + 2.0f, th, 1.0f, 1.0f, 1.0f, 1.0f);
                box(tx, ty, tw, th - 2.0f, 1.0f, 0.8f, 0.0f, 1.0f);
                font->AffString_c2(x - 4.0f / 7.0f * th, y - th - 1.0f, text, 0.45f * t, 0.0f, 0.0f, 0.0f);
            } else {
                DrawString(10.0f, top, it.label ? it.label : "", 1, 1, 1, 1);
            }
            break;
        }
        default: {  // buttons, check buttons, switches
            // The wider blank has to be set before buttonSpans, whose padding blanks are measured
            // with it.
            if (font) font->SetEspace(1.5f * t * SZ_ESPACE);
            float x0[3], x1[3];
            char labels[3][256];
            const int n = buttonSpans(it, width, true, x0, x1, labels);
            for (int p = 0; p < n; p++) {
                int s = *state(it, p);
                if (it.kind == PROP_SWITCH) s = it.aux1 == 1 ? -1 : 0;
                button(x0[p], x1[p], top, h, s, active);
                const int which = it.kind == PROP_SWITCH ? (it.value ? 1 : 0) : p;
                const int texture = getTexture(icon(it, which));
                float ly = top;
                if (texture >= 0) {
                    // At v = 1 the icon fills top + 2 to top + 34 and the label starts under it,
                    // within the 36 + H that layout gave the row.
                    const float side = 32.0f * v;
                    render->SetTexture(texture);
                    box((x0[p] + x1[p]) / 2.0f - side / 2.0f, top + 2.0f, side, side, 1.0f, 1.0f, 1.0f, 1.0f);
                    ly = top + 2.0f + side;
                }
                if (n == 1)
                    DrawString(x0[p], ly, labels[p], 1, 1, 1, 1);
                else
                    DrawStringC((float)(int)((x0[p] + x1[p]) / 2.0f) - 2.0f, ly, labels[p], 1, 1, 1, 1);
            }
            break;
        }
        }
    }
    // The full height counts from the first step of an opening to the last of a closing, so the
    // panels below move once, not with the folding.
    return end(y_top + 2.0f + 2.0f * H + total);
}
