// One frame of the shader editor: drawing with the render device's immediate quads and the
// script editor's font, and the frame's keyboard and mouse input taken from the input snapshot
// (TabKeys, KeyDown, timelapse, the mouse), each consumed by clearing it.
#include "editor/shadereditor.h"
#include "editor/panekeys.h"
#include "editor/shaderpane.h"

#include "core/framestate.h"
#include "editor/scripttexts.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "gui/panel.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace panekeys;

struct Colour {
    float r, g, b;
};

// The tint of the scroll-bar thumbs and the completion box, chosen by params_icons_family: 1 and 2
// have their own colours, and every other value falls through to orange.
Colour accent() {
    if (params_icons_family == 1) return {0.4f, 0.8f, 0};
    if (params_icons_family == 2) return {0.8f, 0.4f, 0.8f};
    return {1, 0.4f, 0};
}

// Strict on all four sides, so a mouse exactly on the border between the text and a bar belongs to
// neither.
bool inside(float x1, float y1, float x2, float y2) {
    const float x = (float)xMouse, y = (float)yMouse;
    return x1 < x && x < x2 && y1 < y && y < y2;
}

}  // namespace

// The order of the steps matters. Zoom, Shift marks and navigation run before the drawing, so the
// text shows their effect at once. The text step records where every cell landed (cellx,
// cellcount, rowend) and the mouse step reads those records. Editing keys come after the drawing,
// so what they change appears in the next frame. The result tells whether the pane took input; an
// editable pane answers true in each frame without Shift.
bool EditShd::draw(float x1, float y1, float x2, float y2, float dt, float alpha) {
    // Nothing is measured without the editors' font (the pane gives it at opening).
    if (!font || font->Empty()) return false;
    C3DAPIBASE& R = Render;
    Fonte& F = *font;
    bool took = false;

    // 1. Metrics.
    const float s = R.DisplayScale * scale, t = 0.5f * s;
    // The floor of 1 here and on cw keeps the divisions below (nbvisible, v, the tab stops) away
    // from zero, whatever the font or scale gives.
    const float lh = std::max(1.0f, (float)F.height * t);
    const float u = 20.0f * s;
    // Text stands on a fixed grid of cells this wide, whatever each glyph measures, which is why
    // the hit test and the column arithmetic can work in multiples of cw.
    const float cw = std::max(1.0f, 0.375f * s * F.LenString("W"));
    numwidth = fixed ? 0 : (int)(t * F.LenString("9999i"));
    const Colour A = accent();
    const float H = (float)R.GetHeight();
    // Measured from the window's height and not from the zoom, so the shader list keeps its size
    // while the text is scaled.
    const float w16 = 0.00035f * H * F.LenString("AAAAAAAAAAAAAAAA");
    const float offy = R.QuadOffset[1];
    const float mx = (float)xMouse, my = (float)yMouse;

    // 2. Zoom.
    if (inside(x1, y1, x2, y2) && !fixed && WHEEL_VALUE != 0 && TabKeys[K_CONTROL]) {
        // One step per frame: 1.9 becomes 1.995, and the next step's 2.09 is held at 2. The
        // metrics above were taken with the old scale, so the new size shows from the next frame.
        // Clearing both wheel values stops step 13 from scrolling on the same turn.
        scale *= WHEEL_VALUE > 0 ? 1.05f : 0.95f;
        scale = std::clamp(scale, 1.0f, 2.0f);
        WHEEL = WHEEL_VALUE = 0;
    }

    // 3. Font, function keys never type, the view.
    F.SetAlpha(alpha);
    // Only the typed event is dropped. The key's TabKeys entry stays, which is how F7 still works
    // in step 18.
    if (KeyDown && LastKeyDown >= K_F1 && LastKeyDown <= K_F12) KeyDown = 0;
    R.Flush();
    // Whole rows that fit above the horizontal bar: a pane 600 high with u 20, offy 0 and lh 20
    // shows 29.
    nbvisible = std::max(0, (int)((y2 - y1 - u - offy) / lh));
    R.SetViewport((int)x1, (int)y1, (int)x2, (int)y2);

    // 4. Key repeat: the frame's countdown once, by the editor that takes keys (the read-only
    // answer below the shader, drawn in the same frame, counted it a second time: a held key
    // fired again after 8 frames, and then one more line break for every frame it stayed down).
    if (!fixed && countRepeats()) took = true;

    // 5. Caret blink.
    blink += 3.0f * dt;
    while (blink > 50) blink -= 50;
    if (postext < 0) postext = 0;

    // 6. Background and gutter.
    R.SetParams(1, 0);
    // Step 22 puts parameters 6 and 1 back. A return added between here and there would leave both
    // changed for whatever is drawn next.
    R.SetParams(6, 1);
    quad(x1, y1, x2 - x1, y2 - y1, 0, 0, 0, alpha * (fixed ? 0.56f : 0.7f));
    // The read-only pane has its line table rebuilt every frame; the editable one calls formatText
    // only after a caret move or a change.
    if (fixed)
        formatText();
    else
        quad(x1, y1, (float)numwidth, y2 - y1, 1, 1, 1, alpha * 0.3f);

    // 7. Scroll bars.
    const float g = (float)numwidth;
    const int v = (int)((x2 - u - x1) / cw);
    const float span = x2 - u - (x1 + g);
    // scrollx is in pixels and maxwidth in characters, hence the factor cw. With maxwidth 200, cw
    // 10, scrollx 500 and v 80, full is 2000 and the thumb runs from 0.25 to 0.65 of the span.
    const float full = std::max(1.0f, (float)maxwidth * cw);
    const float f0 = std::min(1.0f, (float)scrollx / full);
    const float f1 = std::min(1.0f, ((float)scrollx + (float)v * cw) / full);
    const float track = y2 - u - y1;
    // With 200 lines, posline 50, nbvisible 30 and a track of 600, the thumb starts 150 down and
    // is 90 high. An empty text would divide by zero, so its thumb fills the track.
    const float thumbTop = nblines > 0 ? y1 + track * (float)posline / (float)nblines : y1;
    const float thumbH = nblines > 0 ? std::min(track, track * (float)nbvisible / (float)nblines) : track;
    if (nblines >= nbvisible) {
        quad(x2 - u, y1, u, track, 1, 1, 1, alpha * 0.3f);
        quad(x2 - u, thumbTop, u, thumbH, A.r, A.g, A.b, 0.6f);
    }
    quad(x1 + g, y2 - u, x2 - (x1 + g), u, 1, 1, 1, alpha * 0.3f);
    quad(x1 + g + f0 * span, y2 - u, (f1 - f0) * span, u, A.r, A.g, A.b, alpha * 0.6f);

    // 8. Scroll-bar mouse.
    if (!Bouton[0]) {
        // A dragoff of -1 means that no bar is held. dragbar names the held one, 1 horizontal and
        // 2 vertical.
        dragoff = -1;
        dragbar = 0;
    }
    if (scrollx < 0) scrollx = 0;
    if (Bouton[0] && inside(x1, y1, x2, y2)) {
        const bool dragging = dragoff >= 0;
        const float wide = 40.0f * s;
        // Once a bar is held its zone doubles from 20 to 40 units of s, so the mouse may drift off
        // it a little, and dragbar keeps the other bar from taking over where the zones come
        // close. Outside the wider zone the view stops following, but the grab lasts until the
        // button is released.
        const bool hzone = dragging ? (dragbar == 1 && inside(x1, y2 - wide, x2 - u, y2)) : inside(x1, y2 - u, x2 - u, y2);
        const bool vzone = dragging ? (dragbar == 2 && inside(x2 - wide, y1, x2, y2 - u)) : inside(x2 - u, y1, x2, y2 - u);
        if (hzone) {
            if (!dragging) {
                const float tx = x1 + g + f0 * span;
                // Grabbed on the thumb, the distance from its start is kept so that it doesn't
                // jump. Pressed elsewhere on the bar the offset is 0, and the thumb's start comes
                // to the mouse.
                dragoff = mx > tx && mx < tx + (f1 - f0) * span ? (int)(mx - tx) : 0;
                dragbar = 1;
            }
            const float d = x2 - u - x1 - g;
            // The inverse of f0: 200 pixels along a span of 800, with cw 10 and maxwidth 200,
            // gives scrollx 500, which draws the thumb at 0.25 again.
            if (d > 0) scrollx = (int)((mx - g - (float)dragoff - x1) / d * cw * (float)maxwidth);
            scrollx = std::clamp(scrollx, 0, std::max(0, (int)(cw * (float)(maxwidth - v))));
            took = true;
        } else if (vzone) {
            if (!dragging) {
                dragoff = my > thumbTop && my < thumbTop + thumbH ? (int)(my - thumbTop) : 0;
                dragbar = 2;
            }
            const float d = y2 - u - y1 - offy;
            if (d > 0) posline = (int)((my - y1 - offy - (float)dragoff) * (float)nblines / d);
            // For a text shorter than the pane the upper bound is 0, so dragging there leaves the
            // view at the top.
            posline = std::clamp(posline, 0, std::max(0, nblines - nbvisible));
            took = true;
        }
    }

    // 9. The view follows typing.
    if (KeyDownPass && line < posline) {
        posline = line;
        KeyDownPass = 0;
    }

    // 10. Shift selection.
    bool shift = TabKeys[K_SHIFT] != 0;
    // Shift with a typed character, such as a capital, is typing and not selecting. The marks are
    // dropped and Shift counts as released for the block below, or the selection would grow with
    // each capital.
    if (shift && KeyDown &&
        !(TabKeys[K_DELETE] || TabKeys[K_COMMAND] || TabKeys[K_BACKSPACE] || TabKeys[K_TAB] || moveKeyDown())) {
        selline1 = selcol1 = selline2 = selcol2 = -1;
        shift = false;
    }
    if (!fixed) {
        if (shift) {
            if (selection() && !shiftsel) {
                // A selection made without Shift stays as it is.
            } else {
                // On the first frame of Shift both marks are set at the caret, and on later frames
                // the second one follows it. This has to run before the navigation step: a Shift
                // and an arrow arriving together must anchor at the caret's place before the move.
                // The second mark therefore catches up with a move one frame later.
                if (shiftsel) {
                    selline2 = line;
                    selcol2 = col;
                } else {
                    selline1 = selline2 = line;
                    selcol1 = selcol2 = col;
                    shiftsel = 1;
                }
                took = true;
            }
        } else {
            shiftsel = 0;
            // Moving without Shift drops the selection, including one made with the mouse.
            if (moveKeyDown()) selline1 = selcol1 = selline2 = selcol2 = -1;
            took = true;
        }
    }

    // 11. Escape.
    if (TabKeys[K_ESCAPE]) {
        KeyDown = 0;
        took = true;
        // Escape is used up only when it closes the find field. Otherwise its TabKeys entry stays
        // set for the code that runs after this pane.
        if (fieldactive) {
            fieldactive = 0;
            TabKeys[K_ESCAPE] = 0;
            timelapse[K_ESCAPE] = 0;
        }
    }

    // 12. Navigation.
    const bool command = TabKeys[K_COMMAND] != 0;
    const int fieldlen = (int)std::strlen(field);
    if (fixed) {
        // The read-only pane moves nothing for these keys; it only keeps them from being read as
        // typed characters.
        if (TabKeys[K_HOME] || TabKeys[K_END] || TabKeys[K_LEFT] || TabKeys[K_RIGHT] ||
            (!fieldactive && (TabKeys[K_UP] || TabKeys[K_DOWN] || TabKeys[K_PAGEUP] || TabKeys[K_PAGEDOWN])))
            KeyDown = 0;
    } else if (nblines >= 1) {
        auto handled = [&] {
            KeyDown = 0;
            took = true;
        };
        // A line number of nblines is legal: it is the caret's place after the last line, and its
        // end is the end of the text.
        auto lineEnd = [&](int n) { return n >= nblines ? len : linestart[n] + linelen[n]; };
        // Moves to the same column of the line above, or to its end when that is shorter: from
        // column 12 onto a line of 5 characters the caret lands at 5. From the place after the
        // last line it goes to the last line. col itself isn't touched; formatText derives line
        // and col from postext afterwards.
        auto upStep = [&] {
            if (line < 1) return;
            const int n = std::min(line, nblines) - 1;
            postext = linestart[n] + std::min(col, linelen[n]);
            line = n;
        };
        // One step down: from the last line it reaches the sentinel (the text's last byte).
        auto downStep = [&] {
            if (line >= nblines) return;
            const int n = line + 1;
            postext = linestart[n] + std::min(col, linelen[n]);
            line = n;
        };
        if (TabKeys[K_HOME]) {
            TabKeys[K_HOME] = 0;
            if (fieldactive)
                fieldpos = 0;
            else if (command)
                postext = posline = 0;
            else {
                // Home also scrolls back to the left edge, since the start of the line may lie
                // outside the view.
                postext = line < nblines ? linestart[line] : len;
                scrollx = 0;
            }
            formatText();
            handled();
        }
        if (TabKeys[K_END]) {
            TabKeys[K_END] = 0;
            if (fieldactive)
                fieldpos = fieldlen;
            else if (command) {
                posline = std::max(0, nblines - nbvisible);
                postext = lineEnd(nblines - 1);
            } else {
                postext = lineEnd(line);
            }
            formatText();
            handled();
        }
        for (int k : {K_LEFT, K_RIGHT, K_UP, K_DOWN}) {
            if (!TabKeys[k]) continue;
            // Command with an arrow is swallowed and moves nothing. The test uses the value read
            // before the loop, so clearing Command for the first arrow doesn't let a second one in
            // the same frame move the caret.
            if (command) {
                TabKeys[k] = 0;
                TabKeys[K_COMMAND] = 0;
                handled();
                continue;
            }
            arrowRepeat(k);
            if (k == K_LEFT) {
                if (fieldactive)
                    fieldpos = std::max(0, fieldpos - 1);
                else if (postext > 0)
                    postext--;
            } else if (k == K_RIGHT) {
                if (fieldactive)
                    fieldpos = std::min(fieldlen, fieldpos + 1);
                else if (postext < len)
                    postext++;
            } else if (!fieldactive && k == K_UP) {
                upStep();
                posline = std::min(posline, line);
            } else if (!fieldactive && k == K_DOWN) {
                downStep();
            }
            formatText();
            handled();
        }
        if (TabKeys[K_PAGEUP]) {
            slowRepeat(K_PAGEUP);
            // A page is 16 rows, whatever the pane's height. col stays as it was until formatText
            // runs after the loop, so short lines on the way don't pull the caret to the left;
            // only the line it ends on can. While the find field is open the key is used up
            // without effect.
            if (!fieldactive)
                for (int i = 0; i < 16; i++) {
                    upStep();
                    posline = std::min(posline, line);
                }
            formatText();
            handled();
        }
        if (TabKeys[K_PAGEDOWN]) {
            slowRepeat(K_PAGEDOWN);
            if (!fieldactive) {
                // The caret moves; the view stays, only capped.
                for (int i = 0; i < 16 && line < nblines; i++) {
                    downStep();
                    posline = std::min(posline, std::max(0, nblines - nbvisible));
                }
                // formatText can move posline, so the value is kept across the call.
                const int keep = posline;
                formatText();
                posline = keep;
            } else {
                formatText();
            }
            handled();
        }
        if (postext > len) {
            postext = len;
            formatText();
        }
    }

    // 13. The wheel over the text (left of the shader list).
    if (WHEEL_VALUE != 0 && inside(x1, y1, x2 - 0.028f * H - 2 * w16, y2)) {
        // One row per frame, however far the wheel turned. A turn over the shader list isn't taken
        // here and is left for step 21.
        posline += WHEEL_VALUE < 0 ? -1 : 1;
        WHEEL_VALUE = WHEEL = 0;
    }
    // The cap comes first and the floor second: 10 lines in a pane of 30 give -20, which the next
    // line turns into 0.
    posline = std::min(posline, nblines - nbvisible);
    if (posline < 0) posline = 0;

    // 14. The caret glyph.
    const char caret = insert ? '|' : (char)127;

    // 15. Line numbers.
    if (!fixed) {
        // Numbers start at 0, as line and errline do, so a row's number can be compared with them
        // directly.
        for (int i = 0; i < nbvisible && posline + i < nblines; i++) {
            char num[16];
            std::snprintf(num, sizeof num, "%d", posline + i);
            const float w = F.LenStringW(num) * t;
            F.AffStringW2(x1 - 2 + (float)numwidth - w, y1 + lh * (float)i, num, t, 0, 1, 0);
        }
    }

    // 16. Text.
    R.Flush();
    const float left = x1 + (fixed ? 0 : g);
    R.SetViewport((int)left, (int)y1, (int)(x2 - u), (int)(y2 - u));
    const bool selected = selection() != 0;
    const int selFirst = selected ? std::min(selline1, selline2) : -1;
    const int selLast = selected ? std::max(selline1, selline2) : -1;
    // The text starts 8 pixels in from the gutter and slides left by scrollx. Tab stops are
    // counted from this x, so scrolling doesn't change their spacing.
    const float x0 = left + 8 - (float)scrollx;
    float compX = 0, compY = 0;
    int compStart = -1, compClass = 0;
    bool compOpen = false;
    const int rows = std::min(nbvisible + 1, SHD_HIT_ROWS);
    // -1 marks a row as not drawn. The mouse step stops at such a row instead of using the
    // positions of an earlier frame.
    for (int i = 0; i < rows; i++) cellcount[i] = -1;
    for (int i = 0; i < nbvisible && i < SHD_HIT_ROWS; i++) {
        const int n = posline + i;
        const float y = y1 + lh * (float)i;
        // The row after the last line is drawn only while the caret stands on it, as after a final
        // line break.
        if (n > nblines || (n == nblines && line != nblines)) break;
        if (!fixed && (n & 1)) quad(x1, y, x2 - x1, lh, 1, 1, 1, alpha * 0.02f);
        if (n == errline) {
            quad(x0, y, x2 - x0, lh, 0.5f, 0, 0, alpha * 0.5f);
            float ex = x2 - 5 * cw - u;
            for (char c : {'E', 'R', 'R', 'O', 'R'}) {
                F.AffCaractere1(ex, y, c, t, 0.7f, 0, 0);
                ex += cw;
            }
        }
        getLine(n);
        const int L = (int)std::strlen(line_str);
        float* cells = cellx[i];
        // An empty line has no characters for the loop below to draw, so its caret is placed here,
        // and a bar a third of a cell wide shows that the line is inside the selection.
        if (L == 0) {
            cellcount[i] = 0;
            cells[0] = x0;
            rowend[i] = std::max(x0 + cw, x1 + 35 * cw);
            if (n == line && blink < 25 && !fixed) F.AffCaractere1(x0, y, caret, t, 1, 1, 1);
            if (selected && n >= selFirst && n <= selLast) quad(x0, y, cw / 3, lh, 1, 0, 1, alpha * 0.5f);
            continue;
        }
        // The quote and comment state starts afresh on each row, so nothing is carried over a line
        // break. '#' turns the rest of the row into a comment even between quotes, while '//' does
        // so only outside them. Reading line_str[k + 1] is fine at the last character, where it
        // meets the terminator.
        bool sq = false, dq = false, dollar = false, comment = false;
        float x = x0;
        const int base = n < nblines ? linestart[n] : len;
        for (int k = 0; k < L; k++) {
            const char c = line_str[k];
            if (c == '\'') sq = !sq;
            if (c == '"') dq = !dq;
            if (c == '$') dollar = !dollar;
            if (c == '#') comment = true;
            if (c == '/' && line_str[k + 1] == '/' && !sq && !dq) comment = true;
            // cls is a row of shdcolors. A comment wins over '$', '$' over quotes, and only plain
            // code is asked of defshd.
            const int cls = fixed ? 3 : comment ? 9 : dollar ? 5 : (sq || dq) ? 2 : defshd(line_str, k);
            if (k < SHD_HIT_CELLS) cells[k] = x;
            // selstart and selend are offsets into the whole text, with the end excluded, hence
            // base + k and not the column.
            if (selected && base + k >= selstart && base + k < selend) {
                quad(x, y, cw, lh, 1, 0, 1, alpha * 0.5f);
                took = true;
            }
            if (c != '\t' && c != '\n' && c != '\r' && c != ' ') {
                const float shiftx = (cw - (float)F.Glyph(c).width) * s / 4;
                F.AffCaractere1(x + shiftx, y, c, t, shdcolors[cls][0], shdcolors[cls][1], shdcolors[cls][2]);
            }
            if (!fixed && n == line && k == col && blink < 25) F.AffCaractere1(x, y, caret, t, 1, 1, 1);
            // A tab goes to the next multiple of three cells. With cw 10, a tab at 40 gives
            // floor(40.5 / 30) = 1 and ends at 60, and one at 30 also ends at 60. The added 0.5
            // covers rounding: at 29.9999 the tab would otherwise end at 30 and have no width.
            if (c == '\t')
                x = x0 + (3.0f * std::floor((x - x0 + 0.5f) / (3 * cw)) + 3) * cw;
            else if (c != '\n' && c != '\r')
                x += cw;
        }
        cellcount[i] = std::min(L, SHD_HIT_CELLS);
        // The entry after the last cell holds the row's end, so each row of cellx needs
        // SHD_HIT_CELLS + 1 places. On a longer line the last recorded cell stretches over all the
        // remaining characters.
        cells[cellcount[i]] = x;
        rowend[i] = std::max(x, x1 + 35 * cw);
        // The loop ends before column L, so a caret behind the last character is drawn here.
        if (!fixed && n == line && col >= L && blink < 25) F.AffCaractere1(x, y, caret, t, 1, 1, 1);
        // 17. Completion at the end of the caret line.
        if (!fixed && n == line && col >= L && !comment) {
            // Completion is offered only with the caret at the end of its line and outside a
            // comment. For a line of two spaces and "flo", L is 5 and the word has 3 letters, so
            // the box is aligned with cell 2.
            const char* w = wordstr2(line_str, L - 1);
            if (w[0] && ReturnVars(w)) {
                compOpen = true;
                compStart = L - (int)std::strlen(w);
                compX = compStart < SHD_HIT_CELLS ? cells[compStart] : x;
                compY = y;
                compClass = defshd(line_str, L - 1);
            }
        }
    }
    if (compOpen) {
        // Every row that continues the typed word, in table order.
        const std::string typed = line_str + compStart;
        const int most = std::max(1, nbvisible);
        std::string entries[64];
        int c = 0;
        float widest = 0;
        // The table is read from row 1 to the first row with a negative cls, and the list stops at
        // 64 entries or at the number of visible rows.
        for (int r = 1; defvars[r].cls >= 0 && c < std::min(64, most); r++) {
            if (!str_match_start(typed.c_str(), defvars[r].word)) continue;
            char e[300];
            if (defvars[r].hint)
                std::snprintf(e, sizeof e, "%s(%s)", defvars[r].word, defvars[r].hint);
            else
                std::snprintf(e, sizeof e, "%s", defvars[r].word);
            entries[c++] = e;
            widest = std::max(widest, F.LenStrings(e, t));
        }
        const float bx = compX - 0.7f * cw + 1, by = compY + 1;
        const float bw = 2 * (widest * 1.5f + 1.4f * cw) - 2;
        // The upper half of the box is solid and the lower half a gradient: 6 entries at lh 20
        // give 60 of each, less 2 at the bottom. The gradient fades out completely when the list
        // runs below the last visible row.
        const float half = (float)c * lh * 0.5f;
        const bool pastEnd = compY + (float)c * lh > y1 + lh * (float)nbvisible;
        quad(bx, by, bw, half, A.r * 0.3f, A.g * 0.3f, A.b * 0.3f, 0.87f);
        R.SetTexture(1023);
        R.QuadGradient(bx, by + half, bw, std::max(0.0f, half - 2), 0, 0, 1, 1, A.r * 0.3f, A.g * 0.3f, A.b * 0.3f,
                       0.87f, A.r * 0.3f, A.g * 0.3f, A.b * 0.3f, pastEnd ? 0.0f : 0.5f, 0);
        R.Line(bx, by, bx + bw, by, 0.8f, 0.8f, 0.8f);
        R.Line(bx, by, bx, by + 2 * half, 0.8f, 0.8f, 0.8f, 0.3f);
        R.Line(bx + bw, by, bx + bw, by + 2 * half, 0.8f, 0.8f, 0.8f, 0.3f);
        for (int e = 0; e < c; e++) {
            // Entry 0 lies on the caret's own row at the word's x; the others are set in by 0.7 of
            // a cell.
            float x = e == 0 ? compX : compX + 0.7f * cw;
            const float y = compY + lh * (float)e;
            const std::string& text = entries[e];
            for (size_t k = 0; k < text.size(); k++) {
                const char ch = text[k];
                if (ch == ' ') {
                    x += 0.5f * cw;
                    continue;
                }
                const bool typedPart = e == 0 && k < typed.size();
                const float* col3 = typedPart ? shdcolors[compClass] : nullptr;
                F.AffCaractere1(x, y, ch, t, col3 ? col3[0] : 0.15f, col3 ? col3[1] : 0.35f, col3 ? col3[2] : 0.35f);
                x += cw;
            }
        }
    }
    R.Flush();
    R.SetViewport((int)x1, (int)y1, (int)x2, (int)y2);

    // 18. Editing keys.
    if (!fixed) {
        auto handled = [&](int k) {
            TabKeys[k] = 0;
            KeyDown = 0;
            took = true;
        };
        if (TabKeys[K_INSERT]) {
            insert = !insert;
            handled(K_INSERT);
        }
        if (TabKeys[K_TAB]) {
            handled(K_TAB);
            // Taken before the edit, so that one snapshot covers the whole block when several
            // lines are indented.
            backupundo();
            if (fieldactive || !selection())
                InsertCar('\t', 1);
            else
                indentBlock(TabKeys[K_SHIFT] != 0);
        }
        if (TabKeys[K_F7]) {
            handled(K_F7);
            if (func) func();
        }
        if (TabKeys[K_COMMAND]) {
            if (letterDown('F')) {
                releaseLetter('F');
                if (fieldactive) {
                    fieldactive = 0;
                } else {
                    fieldactive = 1;
                    // line_str still holds the last row drawn in step 16, so the caret's line is
                    // loaded again. The field starts with the word before the caret, else the one
                    // at it, else empty.
                    getLine(line);
                    const char* w = col > 0 ? wordstr2(line_str, col - 1) : "";
                    if (!w[0] && col < (int)std::strlen(line_str)) w = wordstr2(line_str, col);
                    std::snprintf(field, sizeof field, "%s", w);
                    fieldpos = (int)std::strlen(field);
                }
                took = true;
            } else if (commandLetter(*this, [&] { selectAll(); })) {
                took = true;
            }
            // Cleared for every key pressed with Command, so an unknown shortcut doesn't type its
            // letter.
            KeyDown = 0;
        } else {
            if (lineKeys(*this) & KEY_HANDLED) took = true;
            // A KeyDown still set here was claimed by no earlier step, so it is text.
            if (KeyDown) {
                KeyDown = 0;
                took = true;
                const int code = LastKeyDown;
                if (code > 0 && code < 256 && code != K_BACKSPACE) {
                    // A snapshot before each space makes undo go word by word. Typing "int x" with
                    // no snapshot yet takes one before the i and one before the space.
                    if (code == ' ' || undopos.empty()) backupundo();
                    InsertCar(code, insert ? 1 : 0);
                }
            }
        }
    }

    // 19. The mouse in the text.
    if (!fixed && !TabKeys[K_SHIFT] && inside(x1, y1, x2, y2)) {
        int hitLine = -1, hitCol = 0;
        for (int i = 0; i < nbvisible && i < SHD_HIT_ROWS; i++) {
            if (!(y1 + (float)i * lh < my && my < y1 + (float)(i + 1) * lh)) continue;
            const int n = posline + i;
            if (n >= nblines || cellcount[i] < 0) break;
            const int L = cellcount[i];
            if (L > 0 && !(mx < rowend[i] + 16 * cw + 50)) break;
            hitLine = n;
            hitCol = L;
            // Each test reaches one cw past its cell, so neighbours overlap, and searching from
            // the right gives the later cell precedence. With cells at 100, 110 and 120, the row's
            // end at 130 and cw 10, a mouse at 115 gives column 1, and 135 gives 2. At 145 no cell
            // matches and hitCol stays at 3, the end of the row.
            for (int k = L - 1; k >= 0; k--)
                if (cellx[i][k] < mx && mx < cellx[i][k + 1] + cw) {
                    hitCol = k;
                    break;
                }
            if (L == 0) hitCol = 0;
            break;
        }
        if (hitLine >= 0) took = true;
        const bool apply = hitLine >= 0 && ((dragoff < 0 && mx < x2 - u) || (dragoff >= 0 && mx < x2 - 40 * s));
        if (apply && Bouton[0]) {
            // The press sets both marks and each later frame with the button down moves the
            // second, so the drag's start stays fixed in either direction.
            if (!mousesel) {
                mousesel = 1;
                selline1 = selline2 = hitLine;
                selcol1 = selcol2 = hitCol;
            } else {
                selline2 = hitLine;
                selcol2 = hitCol;
            }
        }
        if (!Bouton[0] && (mousesel || apply)) {
            mousesel = 0;
            // Equal marks at release mean a click: the caret goes there and the marks are cleared.
            // After a real drag they stay. The clamps are needed because step 18 may have
            // shortened the text since the rows were drawn.
            if (selline1 == selline2 && selcol1 == selcol2 && selcol1 >= 0 && selline1 >= 0) {
                line = std::min(selline1, std::max(0, nblines - 1));
                col = std::min(selcol1, linelen[line]);
                postext = linestart[line] + col;
                selline1 = selcol1 = selline2 = selcol2 = -1;
                took = true;
            }
        }
    }

    // 20. The find field.
    if (fieldactive && !fixed) {
        const float bx = x1 + g + 0.4f * (x2 - g);
        const float bw = 0.6f * (x2 - g) - u;
        quad(bx, y1, bw, u * s, 0, 0, 0.5f, alpha);
        float x = bx;
        const int fl = (int)std::strlen(field);
        // Runs one past the last character, so that a caret at the end of the field is drawn too.
        for (int k = 0; k <= fl; k++) {
            if (k == fieldpos && blink < 25) F.AffCaractere1(x, y1, '|', t, 0, 1, 1);
            if (k == fl) break;
            const char c = field[k];
            const float adv = c == ' ' ? 0.5f * cw : cw;
            if (x + adv - bx > 0.6f * (x2 - g)) break;
            if (c != ' ') F.AffCaractere1(x, y1, c, t, 0, 1, 1);
            x += adv;
        }
        const int n = fl;
        if (n >= 1 && n <= len) {
            // Offsets up to len - n are tried, so an occurrence that ends the text is found too.
            auto at = [&](int m) { return std::memcmp(text + m, field, n) == 0; };
            int found = -1;
            // The search runs in every frame while the field is open. A match leaves postext
            // behind it, so starting n earlier finds the same one again and the view stays put: a
            // match of 3 at 40 leaves 43, and the next search starts at 40. If nothing follows,
            // the second loop wraps round to the start of the text.
            for (int m = std::max(0, postext - n); m <= len - n; m++)
                if (at(m)) {
                    found = m;
                    break;
                }
            if (found < 0)
                for (int m = 0; m < std::min(postext + n, len - n + 1); m++)
                    if (at(m)) {
                        found = m;
                        break;
                    }
            if (found >= 0) {
                postext = found;
                // The first formatText gives the line and column of the match for the view and the
                // marks; the second, below, leaves the caret behind it.
                formatText();
                posline = line;
                selline1 = selline2 = line;
                selcol1 = col;
                selcol2 = col + n;
                postext = found + n;
                formatText();
            }
        }
        took = true;
    }

    // 21. The shader list.
    if (!fixed && nbshaders >= 1) {
        const float rowh = std::max(1.0f, (float)F.height * 0.00035f * H);
        const float ks = 0.00035f * H;
        // Kept because the list is drawn with its own offsets and spacing. They must be back
        // before anything else draws, and so before GetShaderFile as well as at the end of the
        // step.
        const float keepOffset = R.QuadOffset[1], keepLine = R.LineOffset[1], keepBlank = F.blank;
        R.Flush();
        R.SetViewport(0, 0, (int)x2, (int)y2);
        R.QuadOffset[1] = R.LineOffset[1] = rowh;
        F.SetEspace(10);
        const float sep = x2 - 2.24f * w16;
        for (int i = 0; i < 16; i++) {
            const float y = 0.1f * y2 + (float)i * 0.05f * y2;
            R.Line(sep, y, sep, y + 0.025f * y2, 1, 1, 1);
        }
        const float right = x2 - 0.028f * H;
        char title[64];
        std::snprintf(title, sizeof title, "%d Shaders  Inside:", nbshaders);
        const float tw = F.LenStrings(title, ks);
        F.AffString2(right - tw, 0, title, ks, 1, 1, 0);
        if (WHEEL_VALUE != 0 && mx > right - tw && mx < x2) {
            const int step = TabKeys[K_SHIFT] ? 5 : 1;
            shaderscroll += WHEEL_VALUE > 0 ? step : -step;
            // The rows that fit below the heading: y2 900 and rowh 20 give 42, so with 60 shaders
            // the list scrolls by 18 at most.
            const int r = (int)(y2 / rowh) - 3;
            shaderscroll = std::clamp(shaderscroll, 0, std::max(0, nbshaders - r));
        }
        R.Flush();
        R.SetViewport(0, 0, (int)x2, (int)(y2 - rowh));
        if (shaderscroll > 0) F.AffString2(right - F.LenStrings("...", ks), rowh, "...", ks, 0.9f, 0.8f, 0.5f);
        for (int e = shaderscroll; e < nbshaders; e++) {
            const float y = (float)(2 + e - shaderscroll) * rowh;
            if (y > y2) break;
            const char* name = shaders[e].name;
            const float nw = F.LenStrings(name, ks);
            // Quads and text are shifted down by rowh here, so the mouse is moved up by the same
            // amount before it is compared with y.
            const bool over = mx > sep && mx < x2 - 30 * s && my - rowh >= y && my - rowh < y + rowh;
            F.AffString2(right - nw, y, name, ks, over ? 1.0f : 0.7f, over ? 1.0f : 0.7f, over ? 1.0f : 0.7f);
            if (!over) continue;
            char label[512];
            ShaderOwnerLabel(shaders[e].owner, e, label, sizeof label);
            const float lx = x2 - 0.035f * H - nw - 0.000294f * H * F.LenString(label);
            F.AffString2(lx, y, label, 0.00028f * H, 0.7f, 0.56f, 0.2333f);
            if (Bouton[0]) {
                // The press is used up, so that code reading the button later doesn't act on it as
                // well.
                Bouton[0] = 0;
                KeyDown = 0;
                char chosen[256];
                // name points into the shader list, which opening another file may change, so
                // GetShaderFile gets a copy and the loop ends right after it.
                std::snprintf(chosen, sizeof chosen, "%s", name);
                R.Flush();
                R.QuadOffset[1] = keepOffset;
                R.LineOffset[1] = keepLine;
                F.SetEspace(keepBlank);
                GetShaderFile(chosen);
                took = true;
                break;
            }
        }
        R.Flush();
        R.QuadOffset[1] = keepOffset;
        R.LineOffset[1] = keepLine;
        F.SetEspace(keepBlank);
        R.SetViewport((int)x1, (int)y1, (int)x2, (int)y2);
    }

    // 22. End.
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    R.Flush();
    return took;
}

// Sets only the marks, not the caret. An empty text gets both at 0, 0.
void EditShd::selectAll() {
    selline1 = 0;
    selcol1 = 0;
    const int last = std::max(0, nblines - 1);
    selline2 = last;
    selcol2 = nblines > 0 ? linelen[last] : 0;
}

// Puts a tab before each line the selection touches, or takes a leading one away. Lines are edited
// from the last to the first, because linestart isn't updated until formatText runs: a change
// further down leaves the offsets of the lines above valid.
void EditShd::indentBlock(bool outdent) {
    // The marks in order: the earlier point becomes the anchor.
    if (selline1 > selline2 || (selline1 == selline2 && selcol1 > selcol2)) {
        std::swap(selline1, selline2);
        std::swap(selcol1, selcol2);
    }
    // Called for selstart and selend, which must match the marks after the swap; the answer itself
    // isn't needed.
    selection();
    int first = std::min(selline1, nblines - 1);
    // A selection that starts behind a line's last character holds none of that line, so it begins
    // with the next.
    if (selcol1 >= linelen[first] && first < selline2) first++;
    int last = std::min(selline2, nblines - 1);
    if (selcol2 == 0) last = std::min(last, selline2 - 1);
    if (last < first) return;
    int caretAt = selend - (selcol2 == 0 ? 1 : 0);
    if (!outdent) {
        // Refused as a whole when the tabs do not fit.
        if (len + (last - first + 1) > SHD_TEXT_SIZE - 1) return;
        for (int n = last; n >= first; n--) {
            const int at = linestart[n];
            insertBytes(at, "\t", 1);
            // Keeps the caret on the same character. With lines starting at 0 and 10 and the
            // selection ending at 14, the tab at 10 makes it 15 and the one at 0 makes it 16.
            if (at <= caretAt) caretAt++;
        }
        if (selcol2 > 0) selcol2++;
    } else {
        for (int n = last; n >= first; n--) {
            const int at = linestart[n];
            // Lines without a leading tab stay as they are; leading spaces aren't taken for one.
            if (text[at] != '\t') continue;
            removeBytes(at, 1);
            if (at < caretAt) caretAt--;
        }
        selcol2--;
    }
    postext = std::clamp(caretAt, 0, len);
    formatText();
}
