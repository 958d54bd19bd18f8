#include "gui/textctrl.h"

#include "core/framestate.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cstring>

namespace {

const char TEXT_KEYS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:;,.!? $*%^|&+-/\\()[]{}_=$<>#\"'";
const char FILE_KEYS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789. _+-/\\()!?";

bool in(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }

// Start and end of each line of the field being drawn.
struct Line {
    int start, end;
};
Line lines[TEXTCTRL_MAX_LINES];

// Splits the text into at most TEXTCTRL_MAX_LINES lines; answers the count. Lines past the table
// are not drawn (a script may set a longer text than typing allows).
int splitLines(const char* text) {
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

int countLines(const char* text) {
    int n = 1;
    for (const char* p = text; *p; p++) n += *p == '\n';
    return n;
}

}  // namespace

bool iskeyallowed(char c) { return in(TEXT_KEYS, c); }
bool KeyAllowed(int code) { return iskeyallowed((char)(code & 0xFF)); }
bool isfilekeyallowed(char c) { return in(FILE_KEYS, c); }

bwTextCtrl::bwTextCtrl(DialogItem* parentOf, int idOf, const char* caption, bwPoint at, bwSize size)
    : bwControl(DIALOG_EDIT, parentOf, idOf, "", at, size) {
    SetValue(caption);
    SetText(edited);
    dirty = true;
}

bwTextCtrl::bwTextCtrl(DialogItem* parentOf, int idOf, const char* caption, bwPoint at, bwSize size, int)
    : bwTextCtrl(parentOf, idOf, caption, at, size) {
    multiLine = 1;
}

void bwTextCtrl::SetValue(const char* value) {
    int n = 0;
    for (const char* p = value; p && *p && n < TEXTCTRL_MAX; p++)
        if (*p != '\r') edited[n++] = *p;
    edited[n] = 0;
    cursor = n;
    firstLine = 0;
    scrollX = 0;
}

void bwGraphicalInterface::EditCursor(float x, float y, bwTextCtrl* f, int showCursor, float scale, bool active) {
    const float lh = lineHeight(scale);
    const int shown = lh > 0 ? std::max((int)((float)f->h / lh), 1) : 1;
    float areaW = (float)f->w;
    if (f->multiLine) {
        Render.SetTexture(dialogSkin);
        Quad(x + (float)f->w - 16, y, 16, (float)f->h, 0, 0, 1, 1, 0, 1, 1, 0.4f);
        areaW -= 16;
    }
    int len = (int)std::strlen(f->edited);
    f->cursor = std::clamp(f->cursor, 0, len);
    int n = splitLines(f->edited);
    f->firstLine = std::clamp(f->firstLine, 0, std::max(n - 1, 0));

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
    const float shift = std::max(cursorX - (areaW - 16), 0.0f);

    Render.Flush();
    Render.SetParams(9, 20);
    Render.SetViewport((int)x, (int)y, (int)(x + (float)f->w - 20), (int)(y + (float)f->h));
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
    f->scrollX = cursorX - shift;
    Render.Flush();
    Render.SetViewport(0, (int)((float)menuBarRows * lineHeight(dialogTextScale)), screenWidth, screenHeight);

    if (!active) return;
    if (!idle && Bouton[0] == 1 && zone((int)x, (int)y, (int)(x + areaW), (int)(y + (float)f->h)) && lh > 0) {
        const int k = std::min(f->firstLine + (int)(((float)yMouse - y) / lh), n - 1);
        int c = lines[k].start;
        float px = x - shift;
        while (c < lines[k].end && px + advance(f->edited[c]) / 2 < (float)xMouse) px += advance(f->edited[c++]);
        f->cursor = c;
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
    auto insert = [&](char c) {
        len = (int)std::strlen(f->edited);
        if (len >= TEXTCTRL_MAX) return;
        if (c == '\n' && countLines(f->edited) >= TEXTCTRL_MAX_LINES) return;
        std::memmove(f->edited + cur + 1, f->edited + cur, (size_t)(len - cur + 1));
        f->edited[cur++] = c;
    };
    auto keepShown = [&]() {
        n = splitLines(f->edited);
        const int line = lineOf(n, cur);
        if (line < f->firstLine) f->firstLine = line;
        if (line >= f->firstLine + shown) f->firstLine = line - shown + 1;
    };
    if (f->multiLine && TabKeys[13]) {
        TabKeys[13] = 0;
        insert('\n');
        keepShown();
    }
    if (f->multiLine && (TabKeys[256] || TabKeys[257])) {
        const bool up = TabKeys[256] != 0;
        TabKeys[256] = TabKeys[257] = 0;
        const int line = lineOf(n, cur);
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
        cur = std::max(cur - 1, 0);
    }
    if (TabKeys[259]) {
        TabKeys[259] = 0;
        cur = std::min(cur + 1, len);
    }
    if (TabKeys[127]) {
        TabKeys[127] = 0;
        if (cur > 0) {
            std::memmove(f->edited + cur - 1, f->edited + cur, (size_t)(len - cur + 1));
            cur--;
        }
    }
    len = (int)std::strlen(f->edited);
    if (TabKeys[296]) {
        TabKeys[296] = 0;
        if (cur < len) std::memmove(f->edited + cur, f->edited + cur + 1, (size_t)(len - cur));
    }
    n = splitLines(f->edited);
    if (TabKeys[299]) {
        TabKeys[299] = 0;
        cur = f->multiLine ? lines[lineOf(n, cur)].end : (int)std::strlen(f->edited);
    }
    const bool home = TabKeys[297] != 0;
    if (home) {
        TabKeys[297] = 0;
        cur = f->multiLine ? lines[lineOf(n, cur)].start : 0;
    }
    if (!home && KeyDown && iskeyallowed((char)LastKeyDown)) {
        KeyDown = 0;
        if (LastKeyDown >= 0 && LastKeyDown < 512) TabKeys[LastKeyDown] = 0;
        insert((char)LastKeyDown);
    }
    f->cursor = cur;
}
