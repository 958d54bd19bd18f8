#include "scriptlib/script_console.h"

#include <cstring>
#include <string>

#include "core/framestate.h"
#include "core/zerotable.h"
#include "render/3d_api_base.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_fonts.h"
#include "scriptlib/script_text.h"
#include "softrender/raytrace.h"

using namespace scripttext;

ConsoleState CONSOLE;
ZeroedArray<unsigned char[CONSOLE_CELLS]> console_chars;
ZeroedArray<uint32_t[CONSOLE_CELLS]> console_colors;
ZeroedArray<uint32_t[CONSOLE_CELLS]> console_backs;

namespace {

ConsoleState& C = CONSOLE;

int rows() { return CONSOLE_CELLS / C.w; }
// The view's offset as printing uses it (0 when scroll-back is off).
int viewOffset() { return C.offset < 0 ? 0 : C.offset; }

// The cell of column x, array row r; -1 outside the grid.
int64_t cell(int64_t x, int64_t r) {
    if (x < 0 || x >= C.w || r < 0 || r >= rows()) return -1;
    return x + r * C.w;
}

uint32_t byte(float v) {
    const int b = (int)(v * 255.0f);
    return (uint32_t)(b < 0 ? 0 : b > 255 ? 255 : b);
}
uint32_t packedColor() { return byte(C.color[0]) + 256 * byte(C.color[1]) + 65536 * byte(C.color[2]); }
uint32_t packedBack() {
    return byte(C.back[0]) + 256 * byte(C.back[1]) + 65536 * byte(C.back[2]) + 16777216u * byte(C.back[3]);
}

void clearCell(int64_t i) {
    console_chars[i] = 0;
    console_colors[i] = packedColor();
    console_backs[i] = packedBack();
}

void moveCell(int64_t to, int64_t from) {
    console_chars[to] = console_chars[from];
    console_colors[to] = console_colors[from];
    console_backs[to] = console_backs[from];
}

// Array rows first to last - 1 move up one row over the whole width; the last one is cleared.
void shiftUp(int first, int last) {
    if (last - first < 1) return;
    const size_t n = (size_t)(last - first - 1) * (size_t)C.w;
    const size_t at = (size_t)first * (size_t)C.w;
    memmove(console_chars + at, console_chars + at + C.w, n);
    memmove(console_colors + at, console_colors + at + C.w, n * 4);
    memmove(console_backs + at, console_backs + at + C.w, n * 4);
    for (int x = 0; x < C.w; x++) clearCell(cell(x, last - 1));
}

// The scroll printing makes when it passes the last row.
void scrollConsole() {
    if (C.offset >= 0) {
        if (C.offset + C.h < rows()) C.offset++;
        else shiftUp(0, rows());  // the view is at the grid's end: the grid moves under it
    } else {
        shiftUp(0, C.h);
    }
}

void printChar(unsigned char c) {
    if (C.x >= 0 && C.y >= 0 && C.x < C.w && C.y < C.h) {
        const int64_t i = cell(C.x, (int64_t)C.y + viewOffset());
        if (i >= 0) {
            console_chars[i] = c;
            console_colors[i] = packedColor();
            console_backs[i] = packedBack();
        }
    }
    C.x++;
    if (C.x >= C.w) {
        C.x = 0;
        C.y++;
        if (C.y >= C.h) {
            scrollConsole();
            C.y = C.h - 1;
        }
    }
}

// The window cut to the console.
void window(int* x1, int* y1, int* x2, int* y2) {
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    *x1 = clamp(C.x1, C.w);
    *x2 = clamp(C.x2, C.w);
    *y1 = clamp(C.y1, C.h);
    *y2 = clamp(C.y2, C.h);
}

void windowUp() {
    int x1, y1, x2, y2;
    window(&x1, &y1, &x2, &y2);
    if (x1 >= x2 || y1 >= y2) return;
    for (int r = y1; r + 1 < y2; r++)
        for (int x = x1; x < x2; x++) moveCell(cell(x, r), cell(x, r + 1));
    for (int x = x1; x < x2; x++) clearCell(cell(x, y2 - 1));
}

void windowDown() {
    int x1, y1, x2, y2;
    window(&x1, &y1, &x2, &y2);
    if (x1 >= x2 || y1 >= y2) return;
    for (int r = y2 - 1; r > y1; r--)
        for (int x = x1; x < x2; x++) moveCell(cell(x, r), cell(x, r - 1));
    for (int x = x1; x < x2; x++) clearCell(cell(x, y1));
}

void windowSide(bool left) {
    int x1, y1, x2, y2;
    window(&x1, &y1, &x2, &y2);
    if (x1 >= x2 || y1 >= y2) return;
    for (int r = y1; r < y2; r++) {
        const int64_t row = (int64_t)r + viewOffset();
        if (cell(0, row) < 0) continue;
        if (left) {
            for (int x = x1; x + 1 < x2; x++) moveCell(cell(x, row), cell(x + 1, row));
            clearCell(cell(x2 - 1, row));
        } else {
            for (int x = x2 - 1; x > x1; x--) moveCell(cell(x, row), cell(x - 1, row));
            clearCell(cell(x1, row));
        }
    }
}

void clampCursor() {
    if (C.x < 0) C.x = 0;
    if (C.y < 0) C.y = 0;
    if (C.x >= C.w) C.x = C.w - 1;
    if (C.y >= C.h) C.y = C.h - 1;
}

}  // namespace

int script_init_console(Variable* a) {
    auto side = [](int v) { return v > CONSOLE_MAX_SIDE ? CONSOLE_MAX_SIDE : v < 1 ? 1 : v; };
    C.w = side(a[0].intValue);
    C.h = side(a[1].intValue);
    memset(console_chars, 0, console_chars.size_bytes());
    memset(console_colors, 0, console_colors.size_bytes());
    memset(console_backs, 0, console_backs.size_bytes());
    C.x = C.y = 0;
    for (int i = 0; i < 4; i++) C.color[i] = 1, C.back[i] = 0;
    C.x1 = C.y1 = 0;
    C.x2 = C.w;
    C.y2 = C.h;
    C.offset = -1;
    return 0;
}

int script_clear_console(Variable*) {
    const uint32_t f = packedColor(), b = packedBack();
    for (int i = 0; i < CONSOLE_CELLS; i++) console_colors[i] = f, console_backs[i] = b;
    memset(console_chars, 0, console_chars.size_bytes());
    C.x = C.y = 0;
    if (C.offset >= 0) C.offset = 0;
    return 0;
}

int script_color_console(Variable* a) {
    for (int i = 0; i < 3; i++) C.color[i] = a[i].intValue / 255.0f;
    return 0;
}

int script_bgcolor_console(Variable* a) {
    for (int i = 0; i < 3; i++) C.back[i] = a[i].intValue / 255.0f;
    return 0;
}

int script_alpha_console(Variable* a) {
    C.back[3] = a[0].intValue / 255.0f;
    return 0;
}

int script_locate_console(Variable* a) {
    C.x = a[0].intValue;
    C.y = a[1].intValue;
    return 0;
}

int script_location_x_console(Variable*) { return C.x; }
int script_location_y_console(Variable*) { return C.y; }
int script_coord_x_console(Variable*) { return (int)((float)C.x * ((float)RENDERX / (float)C.w)); }
int script_coord_y_console(Variable*) { return (int)((float)C.y * ((float)RENDERY / (float)C.h)); }

int script_print_console(Variable* a) {
    const std::string s = Str(a[0]);
    for (unsigned char c : s) printChar(c);
    return 0;
}

int script_print_console_char(Variable* a) {
    printChar((unsigned char)(a[0].intValue & 255));
    return 0;
}

int script_getcolor_console(Variable*) {
    const int64_t i = C.x >= 0 && C.y >= 0 && C.x < C.w && C.y < C.h ? cell(C.x, C.y) : -1;
    if (i < 0) return 0;
    const uint32_t f = console_colors[i], b = console_backs[i];
    for (int k = 0; k < 3; k++) C.color[k] = ((f >> (8 * k)) & 255) / 255.0f;
    for (int k = 0; k < 4; k++) C.back[k] = ((b >> (8 * k)) & 255) / 255.0f;
    return 0;
}

int script_win_console(Variable* a) {
    C.x1 = a[0].intValue < 0 ? 0 : a[0].intValue;
    C.y1 = a[1].intValue < 0 ? 0 : a[1].intValue;
    C.x2 = a[2].intValue < 0 ? C.w : a[2].intValue;
    C.y2 = a[3].intValue < 0 ? C.h : a[3].intValue;
    return 0;
}

int script_edit(Variable* a) {
    if (a[0].intValue == 0) C.offset = -1;
    else if (C.offset < 0) C.offset = 0;
    return 0;
}

int script_scroll_console(Variable*) {
    if (C.offset >= 0) {
        if (C.offset < rows() - 1) C.offset++;
    } else {
        windowUp();
    }
    return 0;
}

int script_scroll_console2(Variable*) {
    if (C.offset >= 0) {
        if (C.offset > 0) C.offset--;
    } else {
        windowDown();
    }
    return 0;
}

int script_scroll_consolex(Variable*) {
    windowSide(true);
    return 0;
}

int script_scroll_consolex2(Variable*) {
    windowSide(false);
    return 0;
}

int script_fullscrollup_console(Variable*) {
    C.offset = C.offset + 1 > rows() - 1 ? rows() - 1 : C.offset + 1;
    return 0;
}

int script_fullscrolldown_console(Variable*) {
    C.offset = C.offset - 1 < 0 ? 0 : C.offset - 1;
    return 0;
}

int script_gettext_console(Variable* a, Program*) {
    clampCursor();
    int r = 0;
    Variable* v = NamedString(a[0], "gettext", &r);
    if (!v) return r;
    const int64_t at = cell(C.x, C.y);
    int64_t n = a[1].intValue < 0 ? 0 : a[1].intValue;
    if (at < 0) n = 0;
    else if (n > CONSOLE_CELLS - at) n = CONSOLE_CELLS - at;
    Put(*v, at < 0 ? "" : (const char*)console_chars.get() + at, (size_t)n);
    return 1;
}

int script_gettextspace_console(Variable* a, Program*) {
    clampCursor();
    int r = 0;
    Variable* v = NamedString(a[0], "gettextspace", &r);
    if (!v) return r;
    int64_t at = cell(C.x, C.y), e = at;
    while (e >= 0 && e < CONSOLE_CELLS && !Blank(console_chars[e])) e++;
    Put(*v, at < 0 ? "" : (const char*)console_chars.get() + at, (size_t)(at < 0 ? 0 : e - at));
    return 1;
}

int script_getspaceleft_console(Variable*) {
    clampCursor();
    C.x = WordLeft(console_chars + (size_t)C.y * (size_t)C.w, C.w, C.x);
    return C.x;
}

int script_getspaceright_console(Variable*) {
    clampCursor();
    C.x = WordRight(console_chars + (size_t)C.y * (size_t)C.w, C.w, C.x);
    return C.x;
}

int script_charfeed_console(Variable* a) {
    const int x = a[0].intValue, y = a[1].intValue;
    if (x < 0 || y < 0 || x >= C.w || y >= C.h) return 0;
    return console_chars[cell(x, y)];
}

int script_linefeed_console(Variable* a, Program*) {
    const int ln = a[0].intValue;
    if (ln < 0 || ln >= C.h) return 0;
    std::string row((size_t)C.w, '\0');
    const int64_t at = cell(0, (int64_t)ln + viewOffset());
    if (at >= 0) memcpy(&row[0], console_chars + at, (size_t)C.w);
    int r = 0;
    Variable* v = NamedString(a[1], "linefeed", &r);
    if (!v) return r;
    int i = 0, e = C.w;
    while (i < C.w && Blank((unsigned char)row[(size_t)i])) i++;
    while (e >= 1 && Blank((unsigned char)row[(size_t)e - 1])) e--;
    if (i >= C.w || e <= i) return 0;
    Put(*v, row.data() + i, (size_t)(e - i));
    return 1;
}

float tempo_cursor_console = 0;

namespace {

// The byte a console character of 128 and more is drawn as: the first match in accentin gives
// the byte at its position in accentout (ISO 8859-1); other bytes are drawn as they are.
const unsigned char accentin[18] = {0xC8, 0xCB, 0xC1, 0xD8, 0x1A, 0xCD, 0xDA, 0xD3, 0xD9,
                                    0xCE, 0xB8, 0xD4, 0xC6, 0xD2, 0xC0, 0xC1, 0xE8, 0xE9};
const unsigned char accentout[18] = {0xE9, 0xE8, 0xE7, 0xF9, 0xE2, 0xEA, 0xFB, 0xEE, 0xF4,
                                     0xEB, 0xFC, 0xEF, 0xF6, 0xF1, 0xBF, 0xC0, 0xC8, 0xC9};

// Draws the console into the pixel rectangle (x0, y0) to (x0 + w, y0 + h); the characters come
// from the view's rows when `view` (drawConsole), from the screen's rows otherwise.
int drawConsole(bool show, float x0, float y0, float w, float h, bool view)
{
    C3DAPIBASE* R = TheClass3DAPI;
    if (!R || !R->DeviceObjectsCreated) return 0;
    const float cw = w / (float)C.w, ch = h / (float)C.h;
    Fonte& font = ScriptFont();
    // one scale for every font: the default font's glyph height
    const float scale = Rfont.height > 0 ? 0.83f * ch / (float)Rfont.height : 0.0f;
    R->SetParams(1, 0);
    R->SetParams(6, 1);
    for (int i = 0; i < C.h; i++)
        for (int j = 0; j < C.w; j++) {
            const int64_t at = cell(j, i);
            if (at < 0) continue;
            const uint32_t b = console_backs[at];
            R->SetTexture(1023);
            R->Quad(x0 + (float)j * cw, y0 + (float)i * ch, cw, ch, 0, 0, 1, 1, (float)(b & 255) / 255.0f,
                    (float)((b >> 8) & 255) / 255.0f, (float)((b >> 16) & 255) / 255.0f, (float)(b >> 24) / 255.0f);
        }
    R->Flush();
    const int offset = view ? viewOffset() : 0;
    for (int i = 0; i < C.h && scale > 0; i++)
        for (int j = 0; j < C.w; j++) {
            const int64_t at = cell(j, (int64_t)i + offset);
            if (at < 0) continue;
            unsigned char c = console_chars[at];
            if (Blank(c)) continue;
            if (c >= 128)
                for (int k = 0; k < 18; k++)
                    if (accentin[k] == c) {
                        c = accentout[k];
                        break;
                    }
            const char text[2] = {(char)c, 0};
            const uint32_t f = console_colors[at];
            font.AffString_c2(x0 + ((float)j + 0.5f) * cw, y0 + (float)i * ch, text, scale, (float)(f & 255) / 255.0f,
                              (float)((f >> 8) & 255) / 255.0f, (float)((f >> 16) & 255) / 255.0f);
        }
    tempo_cursor_console += LEVELEDIT_TIME_DT;
    if (tempo_cursor_console > 50) tempo_cursor_console -= 50;
    if (tempo_cursor_console > 25 && show) {
        R->SetTexture(1023);
        R->Quad(x0 + (float)C.x * cw, y0 + (float)C.y * ch, cw, ch, 0, 0, 1, 1, 1, 1, 1, 0.5f);
    }
    R->Flush();
    R->SetParams(1, 1);
    R->SetParams(6, 0);
    return 0;
}

}  // namespace

int script_draw_console(Variable* a) { return drawConsole(a[0].intValue != 0, 0, 0, (float)RENDERX, (float)RENDERY, true); }

int script_draw_console_WH(Variable* a)
{
    const float x1 = (float)a[1].intValue, y1 = (float)a[2].intValue;
    return drawConsole(a[0].intValue != 0, x1, y1, (float)a[3].intValue - x1, (float)a[4].intValue - y1, false);
}
