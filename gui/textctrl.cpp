/*
 * Runs the editable text fields and the on-screen keyboard. For a field, EditCursor splits the
 * text into lines, draws the selection, the glyphs and the cursor, and then, for the active field,
 * applies the mouse and the keys to the same buffer, so a change shows at the next call. The line
 * table is shared by all fields and describes the text only as it was at the last splitLines, so
 * it has to be filled again after an edit. Keys and clicks are cleared once used, which keeps
 * later code from acting on them again. DrawKeyboard publishes the keyboard's top and draws its
 * keys.
 */
#include "gui/textctrl.h"

#include "core/framestate.h"
#include "gui/toolkit.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// These are the characters that can be typed. Pasting does not go through this set, so accented
// letters can enter from the clipboard.
const char TEXT_KEYS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:;,.!? $*%^|&+-/\\()[]{}_=$<>#\"'";
const char FILE_KEYS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789. _+-/\\()!?";

float lineHeightOf(const Fonte& font, float scale) { return (float)font.height * scale; }

// The engine code of either Command key (Ctrl on Linux, platform/shell/keyboard.h).
constexpr int KEY_COMMAND = 337;

// strchr also finds the closing zero of the set, so without the first test a code of 0 would count
// as allowed.
bool in(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }

// Start and end of each line of the field being drawn.
struct Line {
    // end is the index of the line break or of the closing zero, so it is not part of the line,
    // and an empty line has start equal to end.
    int start, end;
};
Line lines[TEXTCTRL_MAX_LINES];

// Splits the text into at most TEXTCTRL_MAX_LINES lines; answers the count. Lines past the table
// are not drawn (a script may set a longer text than typing allows).
int splitLines(const char* text) {
    // "ab\n\nc" gives {0,2}, {3,3} and {4,5}. An empty text still gives one line, {0,0}, so the
    // count is at least 1 and lines[0] can be read.
    int n = 0, start = 0;
    for (int i = 0;; i++) {
        if (text[i] == '\n' || text[i] == 0) {
            if (n < TEXTCTRL_MAX_LINES) lines[n++] = {start, i};
            if (text[i] == 0) break;
            start = i + 1;
        }
    }
    return n;
}

int lineOf(int n, int cursor) {
    for (int k = 0; k < n; k++)
        if (cursor <= lines[k].end) return k;
    return n - 1;
}

// Unlike splitLines this has no upper limit, so a text already longer than the table is seen as
// full.
int countLines(const char* text) {
    int n = 1;
    for (const char* p = text; *p; p++) n += *p == '\n';
    return n;
}

}  // namespace

bool iskeyallowed(char c) { return in(TEXT_KEYS, c); }
// Only the low byte is looked at: 321, which is 256 + 65, answers like 'A'. A caller with key
// codes has to check the range first, as EditCursor does.
bool KeyAllowed(int code) { return iskeyallowed((char)(code & 0xFF)); }
bool isfilekeyallowed(char c) { return in(FILE_KEYS, c); }

bwTextCtrl::bwTextCtrl(DialogItem* parentOf, int idOf, const char* caption, bwPoint at, bwSize size)
    : bwControl(DIALOG_EDIT, parentOf, idOf, "", at, size) {
    // The base was given an empty text because the caption has to pass through SetValue first;
    // SetText then receives the filtered copy.
    SetValue(caption);
    SetText(edited);
    dirty = true;
}

// The value of the last argument is not used: its presence picks the constructor for a field of
// several lines.
bwTextCtrl::bwTextCtrl(DialogItem* parentOf, int idOf, const char* caption, bwPoint at, bwSize size, int)
    : bwTextCtrl(parentOf, idOf, caption, at, size) {
    multiLine = 1;
}

// A null value empties the field. Carriage returns are dropped and do not count towards the limit,
// so "a\r\nb" is stored as "a\nb". Up to TEXTCTRL_MAX characters are kept, plus the closing zero.
// An anchor of -1 means that nothing is selected.
void bwTextCtrl::SetValue(const char* value) {
    int n = 0;
    for (const char* p = value; p && *p && n < TEXTCTRL_MAX; p++)
        if (*p != '\r') edited[n++] = *p;
    edited[n] = 0;
    cursor = n;
    anchor = -1;
    firstLine = 0;
    scrollX = 0;
}

void bwGraphicalInterface::EditCursor(float x, float y, bwTextCtrl* f, int showCursor, float scale, bool active) {
    const float lh = lineHeight(scale);
    // A field 100 high with lines of 18 shows 5 of them. A field lower than one line still shows
    // one, and a line height of 0 is kept out of the division.
    const int shown = lh > 0 ? std::max((int)((float)f->h / lh), 1) : 1;
    float areaW = (float)f->w;
    if (f->multiLine) {
        Render.SetTexture(dialogSkin);
        Quad(x + (float)f->w - 16, y, 16, (float)f->h, 0, 0, 1, 1, 0, 1, 1, 0.4f);
        areaW -= 16;
    }
    int len = (int)std::strlen(f->edited);
    // The text may have become shorter since the last call, so the cursor and the first line are
    // brought back into range before they index anything.
    f->cursor = std::clamp(f->cursor, 0, len);
    int n = splitLines(f->edited);
    f->firstLine = std::clamp(f->firstLine, 0, std::max(n - 1, 0));

    // The drawing, the cursor, the selection and the mouse all measure with this one function; a
    // different width in one of them would put the cursor beside the glyphs.
    auto advance = [&](char c) {
        return c == ' ' ? font1.blank * scale : ((float)font1.Glyph(c).width / font1.divisor + font1.spacing) * scale;
    };
    auto widthTo = [&](int from, int to) {
        float w = 0;
        for (int i = from; i < to; i++) w += advance(f->edited[i]);
        return w;
    };
    const int cl = lineOf(n, f->cursor);
    const float cursorX = widthTo(lines[cl].start, f->cursor);
    // All lines move left together once the cursor passes areaW - 16. With an area of 200 and a
    // cursor at 250 the shift is 66, which puts the cursor at 184.
    const float shift = std::max(cursorX - (areaW - 16), 0.0f);

    // Quads still waiting belong to the old viewport and have to be drawn before it changes; the
    // flush before the viewport is set back does the same for the field.
    Render.Flush();
    Render.SetParams(9, 20);
    Render.SetViewport((int)x, (int)y, (int)(x + (float)f->w - 20), (int)(y + (float)f->h));
    if (f->anchor > len) f->anchor = -1;
    if (f->anchor >= 0 && f->anchor != f->cursor) {
        const int lo = std::min(f->anchor, f->cursor), hi = std::max(f->anchor, f->cursor);
        Render.SetTexture(1023);
        for (int k = f->firstLine; k < n && k < f->firstLine + shown; k++) {
            // Cuts the selection to this line. For lines {0,4} and {5,9} a selection from 2 to 7
            // gives 2 to 4 and 5 to 7. The line break is not included, so an empty line gets no
            // band.
            const int from = std::max(lo, lines[k].start), to = std::min(hi, lines[k].end);
            if (from >= to) continue;
            const float py = y + (float)(k - f->firstLine) * lh;
            Render.Quad(x - shift + widthTo(lines[k].start, from), py, widthTo(from, to), lh, 0, 0, 1, 1, 0.2f, 0.4f,
                        0.9f, 0.8f);
        }
        Render.Flush();
    }
    for (int k = f->firstLine; k < n && k < f->firstLine + shown; k++) {
        float px = x - shift;
        const float py = y + (float)(k - f->firstLine) * lh;
        for (int i = lines[k].start; i < lines[k].end; i++) {
            if (f->edited[i] != ' ') font1.AffCaractere1(px, py, f->edited[i], scale, 1, 1, 1);
            px += advance(f->edited[i]);
        }
    }
    if (showCursor && active && cl >= f->firstLine && cl < f->firstLine + shown) {
        const float py = y + (float)(cl - f->firstLine) * lh;
        Render.SetTexture(1023);
        Render.SetParams(6, 0);
        if (len == 0)
            Render.Quad(x, py, 1, 0.9f * lh, 0, 0, 1, 1, 0.15f, 0.15f, 0.15f, 1);
        else
            Render.Quad(x - shift + cursorX, py + 0.2f * lh, 1, 0.7f * lh, 0, 0, 1, 1, 1, 1, 1, 1);
        Render.Flush();
        Render.SetParams(6, 1);
    }
    // Keeps the cursor's distance from the left edge of the field after the shift, not the shift
    // itself.
    f->scrollX = cursorX - shift;
    Render.Flush();
    Render.SetViewport(0, (int)((float)menuBarRows * lineHeight(dialogTextScale)), screenWidth, screenHeight);

    if (!active) return;
    if (!idle && Bouton[0] == 1 && zone((int)x, (int)y, (int)(x + areaW), (int)(y + (float)f->h)) && lh > 0) {
        // A click below the last line counts as a click on it.
        const int k = std::min(f->firstLine + (int)(((float)yMouse - y) / lh), n - 1);
        // The cursor goes to the nearer side of a glyph. With glyphs 10 wide from 0 and the mouse
        // at 14, the middle of the first, 5, is passed but that of the second, 15, is not, so the
        // cursor lands between them.
        int c = lines[k].start;
        float px = x - shift;
        while (c < lines[k].end && px + advance(f->edited[c]) / 2 < (float)xMouse) px += advance(f->edited[c++]);
        f->cursor = c;
        f->anchor = -1;
        SetVoidAction();
    }
    if (f->multiLine && !idle && Bouton[0] == 1 &&
        zone((int)(x + areaW), (int)y, (int)(x + (float)f->w), (int)(y + (float)f->h))) {
        const int positions = std::max(n - shown, 0);
        const float part = (float)f->h / (float)(positions + 2);
        f->firstLine = std::clamp((int)(((float)yMouse - y) / part), 0, positions);
        SetVoidAction();
    }
    if (f->multiLine && n > shown) {
        Render.SetTexture(1023);
        const float part = (float)f->h / (float)(n - shown + 2);
        Quad(x + areaW, y + part * (float)f->firstLine, 16, part * 2, 0, 0, 1, 1, 0, 0, 0, 0.6f);
    }

    // Keys, each cleared once used.
    int cur = f->cursor;
    // A character that does not fit, or a break beyond the last allowed line, is dropped silently.
    // The move takes the closing zero along. len keeps the length from before the insertion, so it
    // is measured again further down.
    auto insert = [&](char c) {
        len = (int)std::strlen(f->edited);
        if (len >= TEXTCTRL_MAX) return;
        if (c == '\n' && countLines(f->edited) >= TEXTCTRL_MAX_LINES) return;
        std::memmove(f->edited + cur + 1, f->edited + cur, (size_t)(len - cur + 1));
        f->edited[cur++] = c;
    };
    // The selected text (Command+A) removed, the cursor where it began: false when none was.
    auto eraseSelection = [&]() {
        const int end = (int)std::strlen(f->edited);
        if (f->anchor < 0 || f->anchor == cur || f->anchor > end) {
            f->anchor = -1;
            return false;
        }
        // With "abcdef", the anchor at 1 and the cursor at 4, the three bytes "ef" and the zero
        // move to 1, leaving "aef". It works the same whichever end the cursor is on.
        const int lo = std::min(f->anchor, cur), hi = std::max(f->anchor, cur);
        std::memmove(f->edited + lo, f->edited + hi, (size_t)(end - hi + 1));
        cur = lo;
        f->anchor = -1;
        return true;
    };
    auto copySelection = [&]() {
        if (f->anchor < 0 || f->anchor == cur) return;
        const int lo = std::min(f->anchor, cur), hi = std::max(f->anchor, cur);
        SetClipBoard(std::string(f->edited + lo, (size_t)(hi - lo)).c_str());
    };
    auto keepShown = [&]() {
        n = splitLines(f->edited);
        const int line = lineOf(n, cur);
        if (line < f->firstLine) f->firstLine = line;
        if (line >= f->firstLine + shown) f->firstLine = line - shown + 1;
    };
    // Command with A, C, X or V: select all, copy, cut, paste (the clipboard's text as typed,
    // its control characters left out, line breaks only in a text of several lines).
    if (TabKeys[KEY_COMMAND]) {
        if (TabKeys['a']) {
            TabKeys['a'] = 0;
            f->anchor = 0;
            cur = (int)std::strlen(f->edited);
        }
        if (TabKeys['c']) {
            TabKeys['c'] = 0;
            copySelection();
        }
        if (TabKeys['x']) {
            TabKeys['x'] = 0;
            // The copy has to come first, since erasing also drops the anchor.
            copySelection();
            eraseSelection();
        }
        if (TabKeys['v']) {
            TabKeys['v'] = 0;
            // Erasing first makes the paste replace the selection and leaves its room to the new
            // text.
            eraseSelection();
            if (char* clip = GetClipBoard()) {
                // Bytes from 128 up pass thanks to the unsigned comparison, so a UTF-8 letter goes
                // in byte by byte. The clipboard text belongs to this code once returned, hence
                // the free after the loop.
                for (const char* p = clip; *p; p++)
                    if ((unsigned char)*p >= 32 && *p != 127) insert(*p);
                    else if (*p == '\n' && f->multiLine) insert('\n');
                std::free(clip);
            }
            keepShown();
        }
    }
    if (f->multiLine && TabKeys[13]) {
        TabKeys[13] = 0;
        eraseSelection();
        insert('\n');
        keepShown();
    }
    if (f->multiLine && (TabKeys[256] || TabKeys[257])) {
        const bool up = TabKeys[256] != 0;
        TabKeys[256] = TabKeys[257] = 0;
        f->anchor = -1;
        const int line = lineOf(n, cur);
        // The column is counted in characters, not pixels. From column 8 a line of 3 characters
        // puts the cursor at its end. Up on the first line goes to the start of the text, down on
        // the last one to its end.
        const int column = cur - lines[line].start;
        if (up && line == 0)
            cur = 0;
        else if (!up && line == n - 1)
            cur = (int)std::strlen(f->edited);
        else {
            const Line& to = lines[line + (up ? -1 : 1)];
            cur = to.start + std::min(column, to.end - to.start);
        }
        keepShown();
    }
    len = (int)std::strlen(f->edited);
    if (TabKeys[258]) {
        TabKeys[258] = 0;
        f->anchor = -1;
        cur = std::max(cur - 1, 0);
    }
    if (TabKeys[259]) {
        TabKeys[259] = 0;
        f->anchor = -1;
        cur = std::min(cur + 1, len);
    }
    if (TabKeys[127]) {
        TabKeys[127] = 0;
        // A selection is removed as a whole; only when there was none does the character before
        // the cursor go.
        if (!eraseSelection() && cur > 0) {
            std::memmove(f->edited + cur - 1, f->edited + cur, (size_t)(len - cur + 1));
            cur--;
        }
    }
    len = (int)std::strlen(f->edited);
    if (TabKeys[296]) {
        TabKeys[296] = 0;
        // The len - cur bytes moved are the rest of the text and its closing zero: in "abc" at 1,
        // "c" and the zero, leaving "ac".
        if (!eraseSelection() && cur < len) std::memmove(f->edited + cur, f->edited + cur + 1, (size_t)(len - cur));
    }
    // The edits above may have moved the line ends that the next two keys look up.
    n = splitLines(f->edited);
    if (TabKeys[299]) {
        TabKeys[299] = 0;
        f->anchor = -1;
        cur = f->multiLine ? lines[lineOf(n, cur)].end : (int)std::strlen(f->edited);
    }
    const bool home = TabKeys[297] != 0;
    if (home) {
        TabKeys[297] = 0;
        f->anchor = -1;
        cur = f->multiLine ? lines[lineOf(n, cur)].start : 0;
    }
    // Only characters type: the codes from 256 (End 299, Insert 295...) would wrap to one.
    if (!home && KeyDown && LastKeyDown > 0 && LastKeyDown < 256 && iskeyallowed((char)LastKeyDown)) {
        // The press is cleared in both places it is recorded, so it types once. Erasing before
        // inserting makes a typed character replace the selection.
        KeyDown = 0;
        if (LastKeyDown >= 0 && LastKeyDown < 512) TabKeys[LastKeyDown] = 0;
        eraseSelection();
        insert((char)LastKeyDown);
    }
    f->cursor = cur;
}

int HAUTEUR_Y_VIRTUAL_KEYBOARD = 0;

// Letters are stored as capitals and lowered when drawn. Codes 163, 181, 224 and those from 232
// are commands, not characters, and the drawing below tells them apart by value.
const unsigned char GI_KEYBOARD_ROWS[4][18] = {
    {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '_', '$', '[', ']', '(', ')', '{', '}'},
    {'A', 'Z', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '+', '-', '"', '\'', '^', '#', 163, 181},
    {'Q', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 'M', '/', '*', '|', '&', '<', '>', 244, 239},
    {224, 'W', 'X', 'C', 'V', 'B', 'N', ' ', '.', ',', ';', ':', '\\', '!', '?', 233, 249, 232},
};

// With draw at 0 only the top is published, and not while a popup is open; otherwise it is
// published and the keys are drawn.
void bwGraphicalInterface::DrawKeyboard(int draw) {
    if (!keyboardEnabled) return;
    const float H = (float)keyboardHeight * keyboardSlide;
    const float top = (float)screenHeight - H;
    if (!draw) {
        if (!popupOpen) HAUTEUR_Y_VIRTUAL_KEYBOARD = (int)top;
        return;
    }
    HAUTEUR_Y_VIRTUAL_KEYBOARD = (int)top;
    // A slide speed of about 0 is what Step leaves once the keyboard has slid out, so there is
    // nothing to draw.
    if (!keyboardVisible || std::fabs(keyboardSlideSpeed) < 0.01f) return;
    // Keys are square, a quarter of the height, and 18 of them make 4.5 heights. With H = 100 on a
    // screen 800 wide, keys are 25 and the rows start at 175.
    const float k = H / 4, x0 = ((float)screenWidth - 4.5f * H) / 2;
    Render.SetParams(6, 1);
    for (int row = 0; row < 4; row++)
        for (int i = 0; i < 18; i++) {
            const unsigned char code = GI_KEYBOARD_ROWS[row][i];
            if (code == 64) continue;
            const float kx = x0 + (float)i * k, ky = top + (float)row * k;
            const bool over = zone((int)kx, (int)ky, (int)(kx + k), (int)(ky + k));
            // The key under the mouse darkens to half brightness when keyFlash is 1 and returns to
            // full as it falls to 0.
            const float b = over ? 1 - 0.5f * keyFlash : 1;
            Render.SetTexture(GI_TEX_KEY);
            Render.Quad(kx, ky, k, k, 0, 0, 1, 1, b, b, b, 0.5f);
            // A key is H / 4 wide, so at H = 384 it measures 96 pixels and its label is drawn at
            // scale 1.
            const float scale = H / 384;
            if (code == 181) {
                font3.AffString_c2(kx + k / 2, ky + (k - lineHeightOf(font3, scale)) / 2, "Tab", scale, 1, 0, 1);
                continue;
            }
            if (code == 163 || code == 224 || code >= 232) {
                // Command keys: a bar with a triangle, pointing by key.
                Render.SetTexture(1023);
                const float c = kx + k / 2, m = ky + k / 2, s = k / 6;
                Render.Quad(c - 2 * s, m - s / 4, 4 * s, s / 2, 0, 0, 1, 1, 0, 0, 0, 1);
                // 224, 239 and 244 point left, the other command keys right.
                const float dir = (code == 224 || code == 239 || code == 244) ? -1.0f : 1.0f;
                Render.QuadRot(c + dir * 2 * s, m, s, s, 45.0f, 0, 0, 1, 1, 0, 0, 0, 1);
                continue;
            }
            char label[2] = {(char)code, 0};
            if (code == '$') label[0] = '=';
            if (!capitals && code >= 'A' && code <= 'Z') label[0] = (char)(code - 'A' + 'a');
            font3.AffString_c2(kx + k / 2, ky + (k - lineHeightOf(font3, scale)) / 2, label, scale, 0, 0, 0);
        }
    Render.SetParams(6, 0);
}
