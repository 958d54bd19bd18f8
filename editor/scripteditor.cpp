// One frame of the script editor pane: the drawing of the scene script's text with its gutter,
// colours, caret, selection, brace-block guides, section bands, error markers, scroll bars and
// find field, and the frame's keyboard and mouse input taken from the input snapshot (TabKeys,
// KeyDown, timelapse, the mouse), each consumed by clearing it. Main thread, inside the frame.
#include "editor/scripteditor.h"
#include "editor/panekeys.h"
#include "editor/scriptpane.h"

#include "animation/keyframes.h"
#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/filesbar.h"
#include "editor/globals.h"
#include "editor/onglet.h"
#include "editor/othertabs.h"
#include "editor/panels.h"
#include "editor/scripttexts.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "gui/panel.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "script/runtime_error.h"
#include "scriptlib/secondaryscenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace panekeys;

// The x of each drawn character of the frame's rows, kept for the mouse: rows past KEPT_ROWS or
// characters past KEPT_CELLS are not hit.
constexpr int KEPT_ROWS = 256, KEPT_CELLS = 384;
// What the text pass drew on one row of the pane. Error rows and help rows are both kept with line
// -1, so that a click on them finds no text. x has one slot more than KEPT_CELLS because x[count]
// holds the x after the line's last character, even when count is at its maximum.
struct Row {
    int line;  // -1 for an error row
    int count;
    float end;
    float x[KEPT_CELLS + 1];
};
// Filled by the text pass of Edit::draw and read by mouseInText later in the same frame. Entries
// from nrows on are leftovers of earlier frames and must not be read.
Row rows[KEPT_ROWS];
int nrows = 0;

// Band colours of nested sections, indexed by depth - 1: yellow for depth 1, through orange and
// red, to dark red for depth 8.
const float depthColours[8][3] = {{1, 0.8f, 0}, {1, 0.6f, 0}, {1, 0.4f, 0}, {1, 0.2f, 0},
                                  {0.8f, 0, 0}, {0.6f, 0, 0}, {0.4f, 0, 0}, {0.2f, 0, 0}};

// The search is bounded by n because a line inside the script text ends in no zero byte. A word
// longer than n leaves the loop unentered and gives false. With n equal to the word's length just
// offset 0 is tried, which the "#name " test uses as a prefix test.
bool contains(const char* text, int n, const char* what) {
    const int m = (int)std::strlen(what);
    for (int i = 0; i + m <= n; i++)
        if (std::memcmp(text + i, what, m) == 0) return true;
    return false;
}

// Folds the letters a to z and leaves other bytes as they are, so that find ignores case for plain
// letters while accented ones must match exactly.
unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? (unsigned char)(c - 32) : c; }

}  // namespace

// The font's height at the current display scale and zoom. The rows of Edit::draw are half as high
// (its lh has a further factor of 0.5), so the two values can't be exchanged.
float TextEditorLineHeight() {
    return (float)TextEditor.font.height * Render.DisplayScale * TextEditor.scale;
}

// Draws the pane with the renderer's own texture and lightmap containers, then gives the renderer
// back those of the current scene tab. The flushes around the switch send what is queued while the
// containers it was queued with are still set.
void DrawScriptEditor(float fade) {
    C3DAPIBASE& R = Render;
    // Nothing to draw on, nothing to take (the frame's tests without a window).
    if (!R.DeviceObjectsCreated) {
        MAINSEL = 0;
        return;
    }
    const int width = FORCE_DRAW_RIGHT_WINDOW ? RENDERX - (int)saveSIZE_RIGHT_WINDOW : RENDERX;
    // TOGGLE_SHOWTEXTURES works as a factor: at 0 the pane keeps the whole height, at 1 it gives
    // up the height of the texture strip.
    const int height = RENDERY - TOGGLE_SHOWTEXTURES * SIZE_TRENDER_Y;
    R.Flush();
    R.SetTextureContainer(R.OwnTextures);
    R.SetLightmapContainer(R.OwnLightmaps);
    R.LightmapList = &R.OwnLightmapList;
    // Shifts what the pane draws below the file bar. Edit::draw reads the value back as yoff: rows
    // are placed from y 0, and the mouse has yoff subtracted before it is compared with them. It
    // returns to 0 after the pane, or later drawing would be shifted too.
    R.QuadOffset[1] = R.LineOffset[1] = (float)(SIZE_FILEBAR_H_TMP + SIZE_FILEBAR_H_BASE);
    MAINSEL = TextEditor.draw(width, height, LEVELEDIT_TIME_DT, fade) ? 1 : 0;
    R.QuadOffset[1] = R.LineOffset[1] = 0;
    R.Flush();
    // The tab number is checked before it indexes the array. Without a tab, or for a container the
    // tab leaves null, the renderer's own one stays set.
    SceneOnglet* t = NUM_SCN_ONGLETS >= 0 && NUM_SCN_ONGLETS < SCENE_TABS ? SCN_ONGLETS[NUM_SCN_ONGLETS] : nullptr;
    if (t) {
        if (t->Textures) R.SetTextureContainer(t->Textures);
        if (t->Lightmaps) R.SetLightmapContainer(t->Lightmaps);
        if (t->LightmapList) R.LightmapList = t->LightmapList;
    }
}

// One frame in a fixed order: moving keys and scrolling, then the plan of the rows, the gutter,
// the text, and last the editing keys and the mouse. Caret moves therefore show at once, while
// typed text shows in the next frame. The mouse comes after the drawing because it needs the x
// positions the text pass stores. True means that the pane took input; without a font nothing
// happens.
bool Edit::draw(int width, int height, float dt, float fade) {
    if (font.Empty()) return false;
    C3DAPIBASE& R = Render;
    Fonte& F = font;
    bool took = false;
    menuContextStart();
    scriptpane::Frame f;
    // Read once for the whole frame. When F3 opens the graph near the end, this frame still
    // finishes as a text frame and the graph starts with the next one.
    f.graph = links != nullptr;
    // 1. The call graph takes the frame: nothing is typed into the text.
    if (f.graph) KeyDown = 0;
    // 2. The script part of the help list.
    if (helprebuild) {
        // F7 and F8 raise this flag just before they compile, so the list is rebuilt at the start
        // of the next frame, from the text that was compiled.
        helprebuild = 0;
        scriptpane::rebuildHelp(*this);
    }

    // 3. Control + digit: the script slots.
    if (TabKeys[K_CONTROL] && !TabKeys[K_ROPTION])
        for (int d = 0; d < 4; d++)
            if (TabKeys['1' + d]) {
                // The callback may be unset. The digit is consumed either way, together with
                // KeyDown, or it would also be typed into the script.
                if (ChangePanelScriptOptions) ChangePanelScriptOptions(d);
                TabKeys['1' + d] = 0;
                timelapse['1' + d] = 0;
                KeyDown = 0;
            }

    // 4. The frame's quantities.
    const float s = R.DisplayScale * scale;
    const float ts = 0.5f * s;
    // The floor of 1 keeps the divisions by lh, for the visible rows and for the row under the
    // mouse, away from zero at tiny scales.
    const float lh = std::max(1.0f, 0.5f * s * (float)F.height);
    F.SetEspace(12 * s);
    const float W1 = std::max(1.0f, F.LenString("W"));
    const float c1 = 0.75f * W1;
    // The width of one text cell in whole pixels, so that columns line up from row to row. With c1
    // = 21 and s = 1.5 the product is 15.75 and the cell is 15. Scroll values are counted in c1
    // instead, the unscaled column width.
    const float cw = std::max(1.0f, std::trunc(c1 * 0.5f * s));
    // The thickness of both scroll bars, from an integer division: a height of 1080 gives 18. wp
    // and hp are the right and bottom edges left for the text.
    const float t = (float)(height / 60);
    const float wp = (float)width - t, hp = (float)height - t;
    const float yoff = R.QuadOffset[1];
    const float mx = (float)xMouse, my = (float)yMouse;
    R.SetViewport(0, 0, width, height);
    numwidth = (int)(F.LenString("9999i") * 0.5f * s);
    // Control and the wheel zoom in steps of 5 percent between 1 and 2. s and lh are already
    // computed, so the new scale counts from the next frame. The wheel is cleared here, or the
    // same step would also scroll the text further down.
    if (mx > 0 && mx < (float)width && my > 0 && my < (float)height && WHEEL_VALUE != 0 && TabKeys[K_CONTROL]) {
        scale *= WHEEL_VALUE > 0 ? 1.05f : 0.95f;
        scale = std::clamp(scale, 1.0f, 2.0f);
        WHEEL = WHEEL_VALUE = 0;
    }
    // Whole rows that fit below the file bar, the partial one dropped: (1000 - 40) / 16 gives 60.
    // Both the row plan and the scroll limits rest on it.
    nbvisible = std::max(0, (int)(((float)height - yoff) / lh));
    f.width = width;
    f.height = height;
    f.s = s;
    f.ts = ts;
    f.lh = lh;
    f.W1 = W1;
    f.c1 = c1;
    f.cw = cw;
    f.t = t;
    f.wp = wp;
    f.hp = hp;
    f.yoff = yoff;
    f.mx = mx;
    f.my = my;
    // 3. The keys of the open section menu.
    scriptpane::sectionMenuKeys(*this, f);

    // 5. Mouse button and double click; key repeat.
    if (clicktimer > 0) clicktimer--;
    else if (clicktimer < 0) clicktimer++;
    // Taken before the block changes pressin, so that f.pressed below is true in the frame of the
    // press alone and not while the button stays down.
    const int wasPressed = pressin;
    // The double click and the press in the pane (the call graph tracks its own presses).
    if (!f.graph) {
        if (Bouton[0] == 1) {
            // clicktimer holds the double click's state. A press sets it to 15 and the release
            // turns it into -15, which counts up to 0 over the next frames. A press that comes
            // while it is still negative is the second click.
            if (!pressin && my > yoff) pressin = 1;
            dblclick = 0;
            if (clicktimer == 0) clicktimer = 15;
            else if (clicktimer < 0) {
                clicktimer = 0;
                dblclick = 1;
                // The second press is consumed, so mouseInText doesn't start a new selection from
                // it further down and the word selected by the double click stays.
                Bouton[0] = 0;
            }
        } else if (Bouton[0] == 0) {
            pressin = 0;
            dblclick = 0;
            if (clicktimer > 0) clicktimer = -15;
        } else {
            dblclick = 0;
        }
    }
    f.pressed = !wasPressed && pressin;
    if (countRepeats()) took = true;

    // 6. Clocks.
    blink += 4 * dt;
    while (blink > 50) blink -= 50;
    pulse += dt;
    while (pulse > 50) pulse -= 50;
    // 0.125664 is a 50th of a full turn, so the sine meets itself where pulse wraps at 50 and the
    // error rows pulse without a jump. The result runs from 0 to 1.
    const float pulsing = 0.5f + 0.5f * std::sin(0.125664f * pulse);
    if (postext < 0) postext = 0;
    // The function holding the caret, for this frame's header.
    localize();

    // 7. Background and gutter.
    R.SetParams(6, 1);
    R.SetParams(1, 0);
    quad(0, 0, (float)width, (float)height - yoff, 0, 0, 0, 0.7f * fade);
    quad(0, 0, (float)numwidth, (float)height - yoff, 1, 1, 1, 0.3f * fade);

    // 10. Scroll bars.
    const float nw = (float)numwidth;
    const int C = (int)(wp / c1);
    // The inverse of the widest line's width. It is 0 for an empty text, which shrinks the
    // horizontal thumb to nothing instead of dividing by zero. With 200 columns of text and 100 in
    // view, the thumb covers half the track.
    const float Fh = maxwidth > 0 ? 1.0f / ((float)maxwidth * c1) : 0.0f;
    const float B = wp - nw;
    const float hx1 = std::max(nw, B * (float)scrollh * Fh + nw);
    const float hx2 = std::min(wp, B * Fh * ((float)C * c1 + (float)scrollh) + nw);
    const float Hh = hp - yoff;
    // The thumb starts at the view's share of the text and is as long as the visible share. With
    // 400 lines, 50 visible, posline 100 and a track of 800 pixels, it starts at 200 and is 100
    // long. A text shorter than the view gets the full track.
    const float vy0 = nblines > 0 ? (float)posline * Hh / (float)nblines : 0;
    const float vh = nblines > 0 ? std::min(Hh, Hh * (float)nbvisible / (float)nblines) : Hh;
    float tr = 1, tg = 0.4f, tb = 0;
    if (params_icons_family == 2) tr = 0.8f, tg = 0.4f, tb = 0.8f;
    else if (params_icons_family == 1) tr = 0.4f, tg = 0.8f, tb = 0;
    int errorsInView = 0;
    for (const ErrorMark& e : errors)
        if (e.line >= posline && e.line < posline + nbvisible) errorsInView++;
    // The rows: the lines from the view's first, and the error rows in view or (without markers)
    // the help rows of the last frame.
    if (nblines - posline + (errors.empty() ? extrarows : errorsInView) >= nbvisible) {
        quad(wp, 0, t, (float)height - yoff, 1, 1, 1, 0.3f * fade);
        quad(wp, vy0, t, vh, tr, tg, tb, 0.6f * fade);
    }
    quad(nw, hp - yoff, wp - nw, t, 1, 1, 1, 0.3f * fade);
    quad(hx1, hp - yoff, std::max(0.0f, hx2 - hx1), t, tr, tg, tb, 0.6f * fade);
    if (Bouton[0] == 1 && !f.graph) {
        // A negative dragoffset means that no drag is under way. A press on the thumb stores how
        // far into it the pointer is, so that the thumb doesn't jump. A press beside it stores 0,
        // which brings the thumb's start to the pointer.
        if (dragoffset < 0) {
            if (mx > 0 && mx < wp && my > hp && my < (float)height) {
                dragoffset = mx > hx1 && mx < hx2 ? (int)(mx - hx1) : 0;
                dragbar = 1;
            } else if (mx > wp && mx < (float)width && my > 0 && my < hp) {
                dragoffset = my > vy0 && my < vy0 + vh ? (int)(my - vy0) : 0;
                dragbar = 2;
            }
        }
        // A running drag accepts the pointer within 40 pixels of the pane's edge rather than on
        // the thin bar alone, so that a slightly straying hand doesn't stop it.
        if (dragoffset >= 0 && dragbar == 1 && mx > 0 && mx < wp && my > (float)height - 40 && my < (float)height) {
            // The thumb's placement solved for scrollh. With a text 4000 wide and a track of 800,
            // a thumb start at 400 gives 2000. The clamp below stops where the last column reaches
            // the right edge.
            scrollh = (int)((float)maxwidth * c1 * (mx - (float)dragoffset - nw) / std::max(1.0f, wp - nw));
            scrollh = std::clamp(scrollh, 0, std::max(0, (int)((float)(maxwidth - C) * c1)));
            took = true;
        } else if (dragoffset >= 0 && dragbar == 2 && mx > (float)width - 40 && mx < (float)width && my > 0 &&
                   my < hp) {
            posline = (int)((float)nblines * (my - yoff - (float)dragoffset) / std::max(1.0f, hp - yoff));
            posline = std::clamp(posline, 0, std::max(0, nblines - nbvisible));
            took = true;
        }
    } else {
        dragoffset = -1;
        dragbar = 0;
    }

    // 11. The caret in view, then the keys that move it.
    if ((float)col * c1 > (float)width) scrollh = (int)(-0.3f * (float)width + (float)(col - C) * c1);
    // The view jumps up to the caret just while KeyDownPass is set, and the jump uses it up.
    // Otherwise a view scrolled away from the caret is left where it is.
    if (KeyDownPass && line < posline) {
        posline = line;
        KeyDownPass = 0;
    }
    const bool shift = TabKeys[K_SHIFT] != 0;
    const bool command = TabKeys[K_COMMAND] != 0;
    // Command + Down: the next error below the view.
    if (command && TabKeys[K_DOWN] && !errors.empty()) {
        int target = -1;
        // Takes the first marker in list order that lies below the view's first line, not the
        // nearest one by distance.
        for (const ErrorMark& e : errors)
            if (e.line > posline) {
                target = e.line;
                break;
            }
        // With no marker further down, the target is the line of the runtime error, whose number
        // counts from 1. The maximum keeps the view from moving up: without a runtime error (0, so
        // -1 here) it stays where it is.
        if (target < 0) target = std::max(posline, (int)SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS - 1);
        line = posline = target;
        col = 0;
        KeyDown = 0;
        // Consumed before navigate runs, which would otherwise move the caret one more line down
        // in the same frame.
        TabKeys[K_DOWN] = 0;
        timelapse[K_DOWN] = 0;
        TabKeys[K_COMMAND] = 0;
        took = true;
    }
    // Shift selection.
    if (shift && KeyDown && !(TabKeys[K_TAB] || TabKeys[K_COMMAND] || TabKeys[K_DELETE] || TabKeys[K_BACKSPACE] ||
                              moveKeyDown())) {
        // Shift with a character key is typing, not selecting, so the marks are dropped. Tab,
        // Command, Delete, Backspace and the moving keys are excepted because they act on a
        // selection or extend it.
        selline1 = selcol1 = selline2 = selcol2 = -1;
        menuContext = 0;
    } else if (shift) {
        // The first frame with Shift anchors the selection at the caret, and the following ones
        // let its end follow the caret. This runs before navigate, so the end is one frame behind:
        // Shift and Right at column 5 anchors at 5, moves to 6, and the next frame sets the end to
        // 6.
        if (!selection() && !selanchor) {
            selline1 = line;
            selcol1 = col;
            selanchor = 1;
        } else if (selanchor) {
            selline2 = line;
            selcol2 = col;
        }
    } else {
        // Letting go of Shift ends the anchoring but keeps the selection, so that it can still be
        // copied or indented. A plain moving key then drops it.
        selanchor = 0;
        if (!command && !dblclick && moveKeyDown()) {
            selline1 = selcol1 = selline2 = selcol2 = -1;
            menuContext = 0;
        }
    }
    if (TabKeys[K_ESCAPE] && !f.graph) {
        TabKeys[K_ESCAPE] = 0;
        // Escape closes the section menu and, if the find field is open, the field. Without the
        // field it hides the help rows until helpoff is cleared again, by typing, a line break or
        // a paste. In the call graph the key is left for the end of the frame, which closes the
        // graph.
        sectionmenu = 0;
        localize();
        KeyDown = 0;
        if (fieldactive) fieldactive = 0;
        else helpoff = 1;
        took = true;
    }
    // Emptied before navigate, so that a moving key pressed with Option and Command moves nothing
    // here.
    if (TabKeys[K_OPTION] && TabKeys[K_COMMAND]) {
        for (int k : {K_HOME, K_END, K_PAGEUP, K_PAGEDOWN, K_UP, K_DOWN, K_LEFT, K_RIGHT}) TabKeys[k] = timelapse[k] = 0;
    }
    navigate(command, took);
    // The wheel scrolls the text, or steps through the help rows under the mouse (their span is
    // the last frame's).
    if (!f.graph && !sectionmenu && !fieldactive && WHEEL_VALUE != 0 && mx < (float)width && my < (float)height) {
        localize();
        const bool overHelp = helptop < helpbottom && my >= (float)helptop && my <= (float)helpbottom;
        bool scroll = true;
        // When the help rows reach the pane's bottom, a positive step brings in later entries and
        // a negative one goes back, down to the first. When they end inside the pane, steps just
        // go back. With the first entry showing and the list's end in view, the wheel scrolls the
        // text again.
        if (overHelp && (float)helpbottom > (float)height - lh) {
            if (WHEEL_VALUE > 0) helpfirst++;
            else if (helpfirst > 0) helpfirst--;
            scroll = false;
        } else if (overHelp && helpfirst > 0) {
            if (WHEEL_VALUE < 0) helpfirst--;
            scroll = false;
        }
        // One line per frame in the wheel's direction, whatever the size of its value.
        if (scroll) posline += WHEEL_VALUE < 0 ? -1 : 1;
        WHEEL_VALUE = WHEEL = 0;
        took = true;
    }
    // For a text shorter than the view this difference is negative (10 lines in 40 rows give -30),
    // so the test against 0 has to come after it.
    posline = std::min(posline, nblines - nbvisible);
    if (posline < 0) posline = 0;
    // The caret left of the view scrolls back to one column before it. For column 0 that is
    // negative, which the next line turns into 0.
    if ((float)col * c1 < (float)scrollh) scrollh = (int)((float)(col - 1) * c1);
    if (scrollh < 0) scrollh = 0;
    const char caretGlyph = insert ? '|' : (char)127;
    F.SetAlpha(fade);

    // 13. Clicks on the corner button and the open section menu.
    if (scriptpane::sectionMenuClicks(*this, f)) took = true;

    // 14. Stripes.
    for (int i = 0; i <= nbvisible; i++)
        if (((posline + i) & 1) == 0) quad(nw, (float)i * lh, wp - nw, lh, 0, 0, 0, 0.05f * fade);
    // Reset in each text frame. The section scan below writes the name again if it finds one, so a
    // "#name " line that was deleted doesn't leave its name behind.
    std::snprintf(NAME_OF_THE_SCRIPT, sizeof NAME_OF_THE_SCRIPT, "...");
    R.Flush();

    // 15. Brace-block guides.
    for (int b = 0; b < nbblocks; b++) {
        const EditBlock k = blockAt(b);
        // Skips the blocks whose lines don't overlap the view at all. One that starts above and
        // ends below it still gets its guide.
        if (!(posline <= k.last && k.first <= posline + nbvisible)) continue;
        const float x = nw + ((float)k.col + 0.88f) * cw;
        const float y1 = ((float)(k.first + 1 - posline) - 0.2f) * lh, y2 = ((float)(k.last + 1 - posline) - 0.2f) * lh;
        const bool near = std::fabs(mx - x) <= 0.1f * s * c1 && my - yoff > y1 && my - yoff < y2;
        R.Line(x, y1, x, y2, 0.6f, 1, 1, near ? 0.32f : 0.17f);
        if (near && Bouton[0] && !f.graph) {
            posline = my - yoff <= y1 + (y2 - y1) / 5 ? k.first - 2 : k.last + 2 - nbvisible;
            posline = std::clamp(posline, 0, std::max(0, nblines - nbvisible));
            // Consumed, or mouseInText would take the same press as the start of a selection.
            Bouton[0] = 0;
            took = true;
        }
    }
    R.Flush();

    // 17. The gutter pass: the frame's rows (lines and error rows), their numbers and marks.
    for (ErrorMark& e : errors) e.matched = false;
    // Markers of the lines just above the view are placed there (not drawn).
    for (int L = std::max(0, posline - 2); L < posline; L++) placeMarkers(L, nullptr);
    // One row of the pane, of one of three kinds: a text line (error null, help -1), an error row
    // (error set, line -1) or a help row (help 0 or more, line -1). error points into errors, so
    // that list must not change between the plan and the end of the text pass.
    struct Planned {
        int line;
        const ErrorMark* error;
        int help = -1;  // a help row: its entry
        bool info = false;
    };
    // The help rows under the caret line, and the word they follow.
    std::string word, whole;
    bool wordAtEnd = false;
    const bool wordOk = !f.graph && scriptpane::caretWord(*this, word, whole, wordAtEnd);
    // Static for the storage alone: the vector is emptied in each frame and keeps its capacity, as
    // plan does below.
    static std::vector<scriptpane::HelpRow> helps;
    helps.clear();
    if (wordOk && helpon && !helpoff) scriptpane::helpRows(*this, word, nbvisible, helps);
    static std::vector<Planned> plan;
    plan.clear();
    const int runtime = (int)SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS - 1;
    // Lines, error rows and help rows share the same nbvisible rows. With 40 rows, 2 errors and 5
    // help rows, 33 lines are planned. Both later passes take the row's y from its index in this
    // plan, which keeps gutter and text level.
    for (int L = posline; L < nblines && (int)plan.size() < nbvisible; L++) {
        // A marker of line 0 stands above it.
        if (L == 0)
            for (ErrorMark& e : errors)
                if (e.line == 0 && !e.matched && (int)plan.size() < nbvisible) {
                    e.matched = true;
                    plan.push_back({-1, &e});
                }
        if ((int)plan.size() >= nbvisible) break;
        plan.push_back({L, nullptr});
        placeMarkers(L, [&](const ErrorMark& e) {
            if ((int)plan.size() < nbvisible) plan.push_back({-1, &e});
        });
        if (L == line)
            for (const scriptpane::HelpRow& h : helps)
                if ((int)plan.size() < nbvisible) plan.push_back({-1, nullptr, h.entry, h.info});
    }
    // Screen coordinates, yoff included, because the next frame's wheel test compares them with
    // the mouse as it comes. Without help rows both stay 0, and that test fails.
    helptop = helpbottom = 0;
    int helpRowCount = 0;
    for (size_t r = 0; r < plan.size(); r++)
        if (plan[r].help >= 0) {
            if (helpRowCount++ == 0) helptop = (int)((float)r * lh + yoff);
            helpbottom = (int)((float)(r + 1) * lh + yoff);
        }
    // 16. Section bands on the rows of their lines, and the script's name.
    {
        // The row of each line, by its distance from the view's first, or -1 for a line that got
        // none. It is needed because error and help rows push the lines down: an error below the
        // first line makes the entries 0, 2, 3 and so on.
        static std::vector<int> rowOf;
        rowOf.assign((size_t)std::max(0, nbvisible + 1), -1);
        for (size_t r = 0; r < plan.size(); r++)
            if (!plan[r].error && plan[r].help < 0 && plan[r].line - posline < (int)rowOf.size()) rowOf[(size_t)(plan[r].line - posline)] = (int)r;
        int depth = 0;
        const int end = std::min(nblines, posline + nbvisible + 1);
        for (int L = 0; L < end; L++) {
            const char* p = text + lineStart(L);
            const int n = lineLen(L);
            const bool section = contains(p, n, "#section");
            if (section) depth++;
            // Looking at six bytes at most makes this a test of the line's start, and n above 6
            // leaves at least one byte for the name.
            if (n > 6 && contains(p, std::min(n, 6), "#name ")) {
                const int m = std::min(n - 6, (int)sizeof NAME_OF_THE_SCRIPT - 1);
                std::memcpy(NAME_OF_THE_SCRIPT, p + 6, m);
                NAME_OF_THE_SCRIPT[m] = 0;
            }
            const int r = L >= posline ? rowOf[(size_t)(L - posline)] : -1;
            if (depth > 0 && r >= 0) {
                // Sections nested deeper than 8 take the colour of depth 8.
                const float* c = depthColours[std::min(depth, 8) - 1];
                quad(nw, (float)r * lh, wp - nw, lh, c[0], c[1], c[2], (section ? 2.0f : 1.0f) * 0.15f * fade);
            }
            // Lowered after the band is drawn, so that the "#end" line still carries its section's
            // colour. An "#end" without an open section changes nothing.
            if (depth > 0 && contains(p, n, "#end")) depth--;
        }
    }
    int errorRows = 0;
    for (size_t r = 0; r < plan.size(); r++) {
        const float y = (float)r * lh;
        if (plan[r].help >= 0) continue;
        if (plan[r].error) {
            quad(0, y, nw, lh, 1, 0, 0, pulsing);
            F.AffStringW2(2, y, "ERROR", ts, 1, 0, 0);
            errorRows++;
            continue;
        }
        char num[16];
        // The gutter counts lines from 0, as line and posline do, while the stored runtime error
        // line counts from 1 and was lowered by one for runtime.
        std::snprintf(num, sizeof num, "%d", plan[r].line);
        F.AffStringW2(nw - 2 - F.LenStringW(num) * ts, y, num, ts, 0, 1, 0);
        if (plan[r].line == runtime) quad(nw, y, wp - nw, lh, 1, 0, 0, pulsing);
    }
    // Read by the next frame's test for the vertical scroll bar, which comes before the rows are
    // planned.
    extrarows = errors.empty() ? helpRowCount : errorRows;
    R.Flush();

    // 18. The text pass.
    R.SetViewport(numwidth, 0, (int)wp, height - 25);
    const bool selected = selection() != 0;
    // The text starts 8 pixels after the gutter, less the scrolled distance. Characters scrolled
    // off to the left get an x inside the gutter, where the viewport that begins at numwidth cuts
    // them off.
    const float x0 = nw + 8 - (float)scrollh;
    nrows = 0;
    // Carries an open block comment into the first visible line, since the lines above the view
    // are not gone through here.
    bool blockComment = posline > 0 && lineComment(posline - 1);
    const float bandEnd = nblines < nbvisible ? (float)width - 2 : wp - 2;
    // A click on a help row is just remembered. Completing the word at once would change the text
    // while its rows are still being drawn.
    int completeEntry = -1;
    float hintX = -1, hintY = 0;
    for (size_t r = 0; r < plan.size(); r++) {
        const float y = (float)r * lh;
        if (plan[r].help >= 0) {
            // A help row: the entry's prototype, or its description, right-aligned.
            const HelpEntry& h = help[(size_t)plan[r].help];
            const bool over = my - yoff > y && my - yoff < y + lh && mx > 0 && mx < (float)width;
            const float alpha = over ? 0.5f : 0.3f;
            static const float KINDS[3][3] = {{0, 1, 1}, {1, 0.5f, 1}, {0, 0.7f, 0}};
            const float* kc = plan[r].info ? nullptr : KINDS[std::clamp(h.kind, 0, 2)];
            const float br = kc ? kc[0] : 1, bg = kc ? kc[1] : 0.85f, bb = kc ? kc[2] : 0.1f;
            const float right = nblines < nbvisible ? (float)width : wp;
            // Over the gutter too: the rows drawn so far keep the text's clip.
            R.Flush();
            R.SetViewport(0, 0, width, height);
            quad(0, y, right - 2, lh, br, bg, bb, alpha);
            const std::string& shown = plan[r].info ? h.info : h.text;
            // Right alignment needs the whole width before the first glyph. The advances here have
            // to match those of the drawing loop below, or the text would miss the edge.
            float w = 0;
            for (char c : shown) w += c == ' ' ? 0.1875f * s * W1 : (float)F.Glyph(c).width * ts / F.divisor;
            float x = right - w - t;
            for (char c : shown) {
                if (c == ' ') {
                    x += 0.1875f * s * W1;
                    continue;
                }
                x += F.AffCaractere1(x, y, c, ts, kc ? 0.1f : 1, kc ? 1 : 0.85f, kc ? 1 : 0.1f);
            }
            R.Flush();
            R.SetViewport(numwidth, 0, (int)wp, height - 25);
            if (over && f.pressed && !plan[r].info && !f.graph) {
                helpfirst = 0;
                // The entry that is already the word under the caret has nothing to complete, so
                // the click isn't consumed for it.
                if (h.name != word) {
                    Bouton[0] = 0;
                    completeEntry = plan[r].help;
                }
            }
            // Rows without text get an entry too, because mouseInText finds a row by dividing the
            // mouse's y by lh. Leaving one out would shift the clicks on all rows below it.
            if (nrows < KEPT_ROWS) {
                rows[nrows].line = -1;
                rows[nrows].count = 0;
                rows[nrows++].end = 0;
            }
            continue;
        }
        if (plan[r].error) {
            const ErrorMark& e = *plan[r].error;
            quad(nw, y, (e.line == 0 && r == 0 && posline == 0 ? (float)width : bandEnd) - nw, lh, 1, 0, 0, 0.3f);
            float x = nw + t;
            for (char c : e.text) {
                if (c == '\n' || c == '\r') continue;
                if (c == ' ') {
                    x += 0.375f * W1;
                    continue;
                }
                x += F.AffCaractere1(x, y, c, ts, 1, 0.1f, 0.1f);
            }
            if (nrows < KEPT_ROWS) {
                rows[nrows].line = -1;
                rows[nrows].count = 0;
                rows[nrows++].end = 0;
            }
            continue;
        }
        const int L = plan[r].line;
        // The line is copied into line_str, whose closing zero lets the loop below look one
        // character ahead even at the last one.
        getLine(L);
        const int n = (int)std::strlen(line_str);
        Row* kept = nrows < KEPT_ROWS ? &rows[nrows++] : nullptr;
        if (kept) {
            kept->line = L;
            // Longer lines are drawn in full, but a click beyond the kept cells lands on column
            // KEPT_CELLS.
            kept->count = std::min(n, KEPT_CELLS);
        }
        const int base = lineStart(L);
        // Strings, quoted characters, dollar parts and "#class" lines end with their line, so
        // their flags start afresh here. A block comment is the one state that passes from row to
        // row.
        bool str = false, chr = false, dollar = false, klass = false;
        bool comment = blockComment || lineComment(L);
        bool block = blockComment;
        // The column just after the 8 characters of "#section", or -1. From there on the line, the
        // section's title, is drawn in white.
        const int sectionAt = [&] {
            const char* p = std::strstr(line_str, "#section");
            return p ? (int)(p - line_str) + 8 : -1;
        }();
        const bool off = lineOff(L) != 0;
        float x = x0;
        for (int k = 0; k < n; k++) {
            const unsigned char c = (unsigned char)line_str[k];
            const unsigned char next = (unsigned char)line_str[k + 1];
            bool endsComment = false;
            if (!str && !chr) {
                // Comment starts count outside strings and quoted characters alone, so "//" inside
                // a string stays a string. "#class" is tested before the plain '#', which would
                // otherwise colour the line as a comment.
                if (!comment && c == '/' && next == '/') comment = true;
                else if (!comment && c == '/' && next == '*') comment = block = true;
                else if (!comment && c == '#' && std::strncmp(line_str + k, "#class", 6) == 0) klass = true;
                else if (!comment && !klass && c == '#') comment = true;
            }
            if (comment && !str && c == '*' && next == '/') endsComment = true;
            if (!comment && !klass) {
                if (c == '"' && !chr && !(k > 0 && line_str[k - 1] == '\\')) str = !str;
                else if (c == '\'' && !str) chr = !chr;
                else if (c == '$' && !str && !chr) dollar = !dollar;
            }
            int cls;
            if (klass) cls = 12;
            else if (comment) cls = 6;
            else if (dollar) cls = 12;
            else if (str || chr) {
                // Both characters of \n and \t take the escape colour: the backslash looks ahead
                // to its letter, and the letter looks back to its backslash.
                const bool escape = (c == '\\' && (next == 'n' || next == 't')) ||
                                    (k > 0 && line_str[k - 1] == '\\' && (c == 'n' || c == 't'));
                cls = escape ? 13 : 9;
            } else {
                cls = def(line_str, k);
                // Entries from nbhelpbuiltin on are looked up by whole word. helpword keeps the
                // last name found, so the remaining letters of the same word match it without
                // going through the list again.
                if (std::isalnum(c) && nbhelpbuiltin < (int)help.size()) {
                    int a = k, b = k;
                    while (a > 0 && std::isalnum((unsigned char)line_str[a - 1])) a--;
                    while (std::isalnum((unsigned char)line_str[b + 1])) b++;
                    std::string w(line_str + a, (size_t)(b - a + 1));
                    if (w == helpword) cls = 14;
                    else
                        for (size_t h = (size_t)nbhelpbuiltin; h < help.size(); h++)
                            if (help[h].name == w) {
                                cls = 14;
                                std::snprintf(helpword, sizeof helpword, "%s", w.c_str());
                                break;
                            }
                }
            }
            float r = syntaxcolors[cls][0], g = syntaxcolors[cls][1], b = syntaxcolors[cls][2];
            if (sectionAt >= 0 && k >= sectionAt) r = g = b = 1;
            bool slanted = cls == 6 || cls == 9 || cls == 10 || cls == 12;
            const bool dim = off && !comment;
            if (dim) {
                g *= 0.909f;
                slanted = true;
                // Lowered for this one character and put back after it, so that the rows and marks
                // that follow are drawn at the frame's own fade.
                F.SetAlpha(0.6f * fade);
            }
            if (kept && k < KEPT_CELLS) kept->x[k] = x;
            // The selection runs from selstart up to but not including selend, in offsets of the
            // whole text, hence base + k.
            if (selected && base + k >= selstart && base + k < selend) quad(x, y, cw, lh, 1, 0, 1, 0.5f);
            // blink runs from 0 to 50, so the caret shows for half of each cycle. It is drawn
            // before its character, which comes out on top.
            if (L == line && k == col && blink < 25) F.AffCaractere1(x, y, caretGlyph, ts, 1, 1, 1);
            // A tab goes on to the next multiple of 3 cells and takes at least one: from cell 7 it
            // advances 2 to reach 9, from cell 6 it advances 3.
            if (c == '\t') {
                const int cell = (int)(x / cw);
                x += (float)(3 - cell % 3) * cw;
            } else if (c == ' ') {
                x += cw;
            } else if (c != '\n' && c != '\r') {
                char shown = (char)c;
                // Accented bytes are stored with one code and drawn with another, paired by
                // position in accentin and accentout. A byte in neither pair is drawn as it is.
                // editKeys applies the reverse to typed characters.
                if (c >= 128) {
                    const unsigned char* hit = std::find(accentin, accentin + ACCENT_COUNT, c);
                    if (hit != accentin + ACCENT_COUNT) shown = (char)accentout[hit - accentin];
                }
                // Centres the glyph in its cell: half of the free width, times the text scale of
                // 0.5 * s. With c1 = 20, a glyph 12 wide and s = 2, it moves 4 pixels to the
                // right.
                const float gx = x + (c1 - (float)F.Glyph((char)c).width) * 0.25f * s;
                if (slanted)
                    F.AffCaractere1i(gx, y, shown, ts, r, g, b);
                else
                    F.AffCaractere1(gx, y, shown, ts, r, g, b);
                x += cw;
            }
            if (dim) {
                F.SetAlpha(fade);
                comment = false;
            }
            if (endsComment && k + 1 < n) {
                // "*/" itself is comment; what follows it is not.
                if (kept && k + 1 < KEPT_CELLS) kept->x[k + 1] = x;
                const unsigned char e2 = (unsigned char)line_str[k + 1];
                if (selected && base + k + 1 >= selstart && base + k + 1 < selend) quad(x, y, cw, lh, 1, 0, 1, 0.5f);
                F.AffCaractere1i(x + (c1 - (float)F.Glyph((char)e2).width) * 0.25f * s, y, (char)e2, ts,
                                 syntaxcolors[6][0], syntaxcolors[6][1], syntaxcolors[6][2]);
                x += cw;
                k++;
                comment = block = false;
            } else if (endsComment) {
                block = false;
            }
        }
        blockComment = block && comment;
        if (kept) {
            kept->x[kept->count] = x;
            // Short lines count as at least 26.25 W wide, so that a click well to the right of
            // their text still reaches them.
            kept->end = std::max(x + c1, 26.25f * W1);
        }
        // An empty line has no character to mark, so a narrow bar shows that it belongs to the
        // selection.
        if (n == 0 && selected && base >= selstart && base < selend) quad(x0, y, 0.25f * W1, lh, 1, 0, 1, 0.5f);
        // The loop draws the caret in front of a character, so one at or past the line's end has
        // to be drawn here.
        if (L == line && col >= n && blink < 25) F.AffCaractere1(x, y, caretGlyph, ts, 1, 1, 1);
        if (L == line && wordOk && wordAtEnd) {
            hintX = x;
            hintY = y;
        }
    }
    // The completion hint after the caret line's last word.
    if (hintX >= 0) scriptpane::completionHint(*this, f, whole, hintX, hintY);
    R.Flush();

    // 20. The find field.
    if (fieldactive) {
        const float Bf = (float)width - nw;
        const float fw = F.LenStrings("FIND>", ts);
        const float bx = nw + 0.4f * Bf;
        R.SetViewport(0, 0, width, height);
        quad(bx, 0, 0.6f * Bf - t, 25 * s, 0, 0.4f, 0.5f, 0.5f);
        quad(bx - t * s - fw, 0, t * s + fw, 25 * s, 0.1f, 0.5f, 0.6f, 1);
        F.AffString2(3 - 12 * s - fw + bx, -2, "FIND>", ts, 0.2f, 0.84f, 1);
        float x = 5 * s + bx;
        const int fl = (int)std::strlen(field);
        // Runs one step past the last character so that a caret at the end of the field is drawn
        // too.
        for (int k = 0; k <= fl; k++) {
            if (k == fieldpos && blink < 25) F.AffCaractere1(x, -1, '|', ts, 0, 1, 1);
            if (k == fl) break;
            const float adv = field[k] == ' ' ? 0.375f * W1 : cw;
            if (x + adv > Bf) break;
            if (field[k] != ' ') F.AffCaractere1(x, -1, field[k], ts, 0, 1, 1);
            x += adv;
        }
        // The rest of the script function the field's text begins.
        const char* name = fl >= 2 ? CompletionFunc(field) : nullptr;
        // The length test keeps name + fl inside the name and leaves out a name that is already
        // typed in full.
        if (name && (int)std::strlen(name) > fl) {
            const char* params = CompletionFuncParams(field);
            const std::string rest = std::string(name + fl) + (params ? params : "");
            F.SetAlpha(0.4f);
            for (char c : rest) {
                if (c == ' ') {
                    x += 0.375f * W1;
                    continue;
                }
                x += F.AffCaractere1(x, -1, c, ts, 0, 1, 1);
            }
            F.SetAlpha(fade);
        }
        // Runs in each frame while the field is open, so the search follows the typing without a
        // key to start it.
        find(ts, s);
        took = true;
    }

    // 19. Editing keys, function keys, shortcuts; the completion chosen on a help row; the mouse
    // in the text; the section menu and the current function's header.
    R.SetViewport(0, 0, width, height);
    if (!f.graph) {
        // The rows stored for the mouse describe the text as it was before these keys. mouseInText
        // therefore checks its line against nblines and its column against the line's length
        // before it places the caret.
        editKeys(shift, command, took);
        if (completeEntry >= 0) {
            scriptpane::completeWord(*this, word, completeEntry);
            took = true;
        }
        mouseInText(mx, my - yoff, lh, wp, cw, c1, W1, took);
    }
    scriptpane::sectionMenuDraw(*this, f, fade);
    scriptpane::functionHeader(*this, f);

    // 20. F3 opens the call graph of the function holding the caret.
    if (!f.graph && TabKeys[K_F3]) {
        // Cleared so that the next frame, which already belongs to the graph, doesn't take the
        // same press as the order to close it.
        TabKeys[K_F3] = 0;
        openGraph();
        took = true;
    }

    // 21. End of the frame. The call graph: closed by F3 or Escape, left for its chosen function by
    // Return, else drawn over the pane.
    if (f.graph) {
        took = true;
        if (TabKeys[K_F3] || TabKeys[K_ESCAPE]) {
            TabKeys[K_F3] = TabKeys[K_ESCAPE] = 0;
            killLinks(links);
            // A non-null links is what marks the graph as open, so it has to be emptied as soon as
            // the links are freed.
            links = nullptr;
            KeyDown = 0;
        } else if (TabKeys[K_RETURN]) {
            TabKeys[K_RETURN] = timelapse[K_RETURN] = 0;
            leaveGraph();
        } else {
            R.SetViewport(0, 0, width, height);
            R.SetParams(6, 1);
            R.SetParams(1, 0);
            DrawRoot((float)width, (float)height - 1.5f * t);
        }
    }
    F.SetAlpha(1);
    // The flash loses 0.1 per frame whatever the frame's length, so one that starts at 1 lasts
    // about ten frames.
    if (!f.graph && flash > 0.01f) {
        R.SetParams(4, 1);
        R.SetParams(4, 5);
        R.SetParams(1, 0);
        R.SetParams(6, 18);
        quad(0, 0, (float)width, (float)height, 0.3f, 0.3f, 0.3f, flash);
        flash -= 0.1f;
    } else {
        flash = 0;
    }
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    R.Flush();
    // The position left by leaveGraph is put back in a text frame that ends with the caret at
    // offset 0. It is used once: -1 marks that none is waiting.
    if (!f.graph && postext == 0 && pendingpos[0] >= 0) {
        postext = pendingpos[0];
        posline = pendingpos[1];
        line = graphline;
        col = graphcol;
        pendingpos[0] = -1;
    }
    localize();
    // A double click lives for this one frame. Everything that reacts to it has run by now.
    dblclick = 0;
    menuContextEnd();
    // Above the pane the mouse belongs to the file bar, so nothing is reported as taken unless a
    // press begun in the pane is still held.
    if (!pressin && my < yoff) return false;
    return took;
}

// Remembers the caret and the slot for the way back, formats the texts of all slots and secondary
// scenes, and then asks for the links of the function holding the caret.
void Edit::openGraph() {
    funcscroll = 0;
    graphline = line;
    graphcol = col;
    // A number below 1000 is a script slot. leaveGraph takes 1000 and above as a scene's number
    // plus 1000.
    graphslot = GetNumPanelScriptOptions();
    nbshaders = 0;
    for (int k = 0; k < EDIT_SLOTS; k++) formatScript(k);
    for (int n = 0; n < EDIT_SECONDARY; n++) formatScriptSecondary(n);
    localize();
    char name[sizeof curfunc];
    std::snprintf(name, sizeof name, "%s", curfunc);
    // curfunc holds the function's header, of which the links need the name alone: "foo(int a)"
    // becomes "foo". The cut is made in a copy, so curfunc stays whole.
    if (char* open = std::strchr(name, '(')) *open = 0;
    GetFunctionsLinks(name);
    sectionmenu = 0;
}

// The slot or the scene tab is changed first, because nblines and lineStart must answer for the
// text the target lies in. A negative graphslot changes neither.
void Edit::leaveGraph() {
    killLinks(links);
    links = nullptr;
    if (graphslot >= 0 && graphslot < 1000) {
        if (ChangePanelScriptOptions) ChangePanelScriptOptions(graphslot);
    } else if (graphslot >= 1000) {
        const int tab = OpenedSceneInEditor(graphslot - 1000);
        if (tab >= 0) ChangeOngletSceneEditor(tab);
    }
    // Has to come before line and col are set, since it derives both from postext and would
    // overwrite them.
    caretMoved();
    col = graphcol;
    line = std::clamp(graphline, 0, std::max(0, nblines - 1));
    posline = std::max(0, graphline - 2);
    postext = nblines > 0 ? lineStart(line) : 0;
    pendingpos[0] = postext;
    pendingpos[1] = posline;
}

// Finds the markers that belong to line L and hands them to place. The matched flag gives a marker
// to one line per frame, so it must be cleared before the first call. An empty place claims a
// marker without showing it, which keeps one that belongs just above the view from appearing at an
// equal line inside it.
void Edit::placeMarkers(int L, const std::function<void(const ErrorMark&)>& place) {
    if (errors.empty() || L < 0 || L >= nblines) return;
    const std::string here(text + lineStart(L), (size_t)lineLen(L));
    for (ErrorMark& e : errors) {
        if (e.matched) continue;
        const bool hit = e.exact ? e.line == L : std::abs(e.line - L) <= 1 && e.linetext == here;
        if (!hit) continue;
        e.matched = true;
        if (place) place(e);
    }
}

// Moves postext, and caretMoved derives line and col from it at the end. While the find field is
// open, the keys move fieldpos or do nothing, and the text's caret stays put.
void Edit::navigate(bool command, bool& took) {
    auto handled = [&] {
        KeyDown = 0;
        took = true;
    };
    const int fl = (int)std::strlen(field);
    // line is kept up to date here because Page Up repeats the step 16 times. col isn't touched
    // meanwhile, so a long jump keeps its column across short lines.
    auto upStep = [&] {
        if (line <= 0) return;
        line--;
        postext = lineStart(line) + std::min(col, lineLen(line));
        if (line < posline) posline = line;
    };
    auto downStep = [&] {
        // line may equal nblines, a place after the last line. That is why the code around tests
        // line < nblines before it calls lineStart.
        if (line >= nblines) return;
        line++;
        postext = line < nblines ? lineStart(line) + std::min(col, lineLen(line)) : std::max(0, len - 1);
        if (line >= posline + nbvisible) posline = line + 1 - nbvisible;
    };
    auto lineEnd = [&](int n) { return n < nblines ? lineStart(n) + lineLen(n) : len; };
    bool moved = false;
    if (TabKeys[K_HOME]) {
        TabKeys[K_HOME] = 0;
        if (fieldactive) fieldpos = 0;
        else if (command) postext = posline = 0;
        else {
            postext = line < nblines ? lineStart(line) : len;
            scrollh = 0;
        }
        handled();
        moved = true;
    }
    if (TabKeys[K_END]) {
        TabKeys[K_END] = 0;
        if (fieldactive) fieldpos = fl;
        else if (command) {
            posline = std::max(0, nblines - nbvisible);
            postext = lineEnd(nblines - 1);
        } else {
            postext = lineEnd(line);
        }
        handled();
        moved = true;
    }
    for (int k : {K_LEFT, K_RIGHT, K_UP, K_DOWN}) {
        if (!TabKeys[k]) continue;
        // With Command the key acts once per press. Without it, arrowRepeat decides when a held
        // key acts again.
        if (command) TabKeys[k] = 0;
        else arrowRepeat(k);
        if (fieldactive) {
            if (k == K_LEFT) fieldpos = std::max(0, fieldpos - 1);
            if (k == K_RIGHT) fieldpos = std::min(fl, fieldpos + 1);
        } else if (k == K_LEFT) {
            if (command) postext = line < nblines ? lineStart(line) : len;
            else if (postext > 0) postext--;
        } else if (k == K_RIGHT) {
            if (command) postext = lineEnd(line);
            else if (postext < len) postext++;
        } else if (k == K_UP) {
            upStep();
        } else {
            downStep();
        }
        handled();
        moved = true;
    }
    if (TabKeys[K_PAGEUP]) {
        if (command) {
            TabKeys[K_PAGEUP] = 0;
            // With Command, the page keys recall positions kept by savePosition instead of moving
            // by 16 lines.
            if (!fieldactive) loadPosition(1);
        } else {
            slowRepeat(K_PAGEUP);
            if (!fieldactive)
                for (int i = 0; i < 16; i++) upStep();
        }
        handled();
        moved = true;
    }
    if (TabKeys[K_PAGEDOWN]) {
        if (command) {
            TabKeys[K_PAGEDOWN] = 0;
            if (!fieldactive) loadPosition(0);
        } else {
            slowRepeat(K_PAGEDOWN);
            if (!fieldactive) {
                for (int i = 0; i < 16; i++) downStep();
                posline = std::min(posline, std::max(0, nblines - nbvisible));
            }
        }
        handled();
        moved = true;
    }
    if (moved) {
        postext = std::min(postext, len);
        if (!fieldactive) caretMoved();
    }
}

// Runs the keys that change the text or compile it. A key handled early clears KeyDown, which the
// character branch tests, so that one press doesn't both act and type.
void Edit::editKeys(bool shift, bool command, bool& took) {
    auto clear = [&](int k) {
        TabKeys[k] = 0;
        KeyDown = 0;
        took = true;
    };
    if (TabKeys[K_INSERT]) {
        insert = !insert;
        clear(K_INSERT);
    }
    if (TabKeys[K_TAB]) {
        clear(K_TAB);
        // The undo copy has to be taken before the text changes.
        backupundo();
        if (fieldactive || !selection()) InsertCar('\t', 1);
        else indentBlock(shift);
    }
    const int lines = lineKeys(*this);
    if (lines & KEY_HANDLED) took = true;
    // A new line brings back the help rows that Escape had hidden.
    if (lines & LINE_BROKEN) helpoff = 0;
    if (lines & BYTE_REMOVED) menuContext = 0;
    if (command) {
        if (letterDown('F')) {
            releaseLetter('F');
            // Kept before the search moves the caret, so that the page keys with Command can
            // return to it.
            savePosition();
            if (fieldactive) {
                fieldactive = 0;
            } else {
                fieldactive = 1;
                getLine(line);
                int a = std::min(col, (int)std::strlen(line_str)), b = a;
                auto ident = [](char c) { return std::isalnum((unsigned char)c) || c == '_'; };
                while (a > 0 && ident(line_str[a - 1])) a--;
                while (ident(line_str[b])) b++;
                // An identifier of two characters or more around the caret fills the field.
                // Otherwise the field keeps its previous text.
                if (b - a > 1) {
                    std::snprintf(field, sizeof field, "%.*s", b - a, line_str + a);
                    std::snprintf(s_keyword, sizeof s_keyword, "%.1023s", field);
                    fieldpos = b - a;
                }
            }
            took = true;
        } else if (const char k = commandLetter(*this, [&] {
                       selline1 = selcol1 = 0;
                       selline2 = std::max(0, nblines - 1);
                       selcol2 = nblines > 0 ? lineLen(selline2) : 0;
                   })) {
            if (k == 'V') helpoff = 0;
            took = true;
        }
        // Cleared for an unknown shortcut as well, or its letter would be typed into the script.
        KeyDown = 0;
    } else if (KeyDown) {
        KeyDown = 0;
        took = true;
        int c = LastKeyDown;
        if (c >= 128 && c < 256) {
            const unsigned char* hit = std::find(accentout, accentout + ACCENT_COUNT, (unsigned char)c);
            if (hit != accentout + ACCENT_COUNT) c = accentin[hit - accentout];
        }
        if (c > 0 && c < 256) {
            // An undo copy at each space, and before the first character when the slot is empty,
            // makes undo go back about a word at a time. Typing in the find field takes no copy.
            if (!fieldactive && (c == ' ' || undos[undoslot].empty())) backupundo();
            // Typed over (the byte at the caret replaced, the caret staying; at the text's end
            // inserted), or inserted.
            InsertCar(c, insert ? 1 : fieldactive || postext < len ? 0 : 1);
            helpoff = 0;
            helpfirst = 0;
        }
    }
    // Function keys.
    if (ANIM && (TabKeys[K_F7] || TabKeys[K_F8])) {
        // Both keys are cleared whether or not a function is found, so the full compiles below
        // don't run while the animation plays.
        TabKeys[K_F7] = TabKeys[K_F8] = 0;
        ClearDebugBeforeCompile();
        int found = -1;
        for (int i = 0; i < nbfn; i++)
            if (fnsource[i] == -1 && fnLine(i) <= line && line <= fnLast(i)) found = i;
        if (found >= 0) {
            std::string code;
            for (int l = fnLine(found) + 1; l <= fnLast(found); l++) {
                if (l < nblines) code.append(text + lineStart(l), (size_t)lineLen(l));
                code += '\n';
            }
            // Kept in a member, so that the pointer given to hotfunc stays valid after this block.
            // hotline records where this text begins in the script.
            hotcode = code;
            hotline = fnLine(found) + 1;
            if (hotfunc) hotfunc(fnname[found], hotcode.c_str());
        }
        took = true;
    }
    if (TabKeys[K_F7]) {
        TabKeys[K_F7] = 0;
        helprebuild = 1;
        // Both switches are set before func is called, so that the compile it starts sees them. F7
        // turns the debug one off and F8 turns it on.
        SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 0;
        SCRIPT_PROG_USE_BYTECODE = 1;
        ClearDebugBeforeCompile();
        if (func) func();
        took = true;
    }
    if (TabKeys[K_F8]) {
        TabKeys[K_F8] = 0;
        helprebuild = 1;
        if (ANIM) {
            POK_INFO("You can not compile the script while playing animation.");
        } else {
            // Looks at the old mode, so it has to come before the assignment: secondary scenes are
            // cleared when the script was not yet run as bytecode.
            if (SCRIPT_PROG_USE_BYTECODE == 0) ClearSecondaryScenes();
            SCRIPT_PROG_USE_BYTECODE = 1;
            SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 1;
            ClearDebugBeforeCompile();
            if (func) func();
        }
        took = true;
    }
    if (TabKeys[K_F9]) {
        TabKeys[K_F9] = 0;
        clearErrors();
        helpon = !helpon;
        took = true;
    }
}

// Adds a tab to the selected lines, or takes one leading tab away. The new text is built aside and
// put in with a single replacement. Outdenting "\t\ta" and "b" gives "\ta" and an unchanged "b".
void Edit::indentBlock(bool outdent) {
    // Called for its effect on selstart and selend, which are read next.
    selection();
    int a = selstart;
    while (a > 0 && text[a - 1] != '\n') a--;
    int end = selend;
    // A selection that ends at a line's start leaves that line out.
    if (end > a && text[end - 1] == '\n') end--;
    std::string out;
    out.reserve((size_t)(end - a) + 64);
    int b = a;
    bool atStart = true;
    for (int i = a; i < end; i++) {
        if (atStart) {
            if (!outdent) out += '\t';
            else if (text[i] == '\t') {
                // Dropping the tab ends the line's start, so a second tab stays.
                atStart = false;
                continue;
            }
        }
        atStart = text[i] == '\n';
        out += text[i];
    }
    b = end;
    // When the replacement is refused, the caret and the formatting stay as they were.
    if (!replaceBytes(a, b, out.data(), (int)out.size())) return;
    postext = a + (int)out.size();
    formatText();
}

// Selects the occurrence at or after the caret and puts the caret behind it. Since the search
// starts n bytes before the caret, the next frame finds the same place again and the view holds
// still: "ab" found at 10 leaves the caret at 12, and the search restarts at 10.
void Edit::find(float ts, float s) {
    const int n = (int)std::strlen(field);
    // An empty field would match everywhere, and one longer than the text would make len - n
    // negative.
    if (n == 0 || n > len) return;
    auto same = [&](int p) {
        for (int i = 0; i < n; i++)
            if (upper((unsigned char)text[p + i]) != upper((unsigned char)field[i])) return false;
        return true;
    };
    // Offsets up to len - n are tried, so an occurrence that ends the text is found too.
    if (std::strcmp(field, findlast) != 0) {
        // Counted when the field changes and not in each frame, since it goes through the whole
        // text. Overlaps count: "aa" occurs twice in "aaa".
        findcount = 0;
        for (int p = 0; p <= len - n; p++) findcount += same(p);
        std::snprintf(findlast, sizeof findlast, "%s", field);
    }
    char count[32];
    std::snprintf(count, sizeof count, "x%d", findcount);
    const float sc = 0.25f * s;
    font.AffString2((float)Render.GetWidth() - 10 * s - font.LenStrings(count, sc), 0, count, sc, 0, 1, 1);
    (void)ts;
    int found = -1;
    bool wrapped = false;
    for (int p = std::max(0, postext - n); p <= len - n; p++)
        if (same(p)) {
            found = p;
            break;
        }
    if (found < 0)
        for (int p = 0; p <= len - n; p++)
            if (same(p)) {
                found = p;
                wrapped = true;
                break;
            }
    if (found < 0) return;
    // The caret goes to the start first, because the selection needs that place's line and col,
    // and then to the end.
    postext = found;
    caretMoved();
    posline = wrapped ? line : std::max(0, line - 2);
    selline1 = selline2 = line;
    selcol1 = col;
    selcol2 = col + n;
    postext = found + n;
    caretMoved();
}

// my is relative to the pane here, with the file bar already subtracted. A press starts a
// selection, holding the button extends it, and a release without movement places the caret.
void Edit::mouseInText(float mx, float my, float lh, float wp, float cw, float c1, float W1, bool& took) {
    (void)c1;
    if (TabKeys[K_SHIFT] || nrows == 0) {
        if (!Bouton[0]) textpress = 0;
        return;
    }
    // The row under the mouse and the column of the character under it.
    int hitLine = -1, hitCol = 0;
    float widest = 0;
    for (int r = 0; r < nrows; r++) widest = std::max(widest, rows[r].end);
    // The sign is tested first because the conversion rounds toward zero: -5 / 16 would become row
    // 0 and hit the first line.
    const int r = my >= 0 ? (int)(my / lh) : -1;
    if (r >= 0 && r < nrows && rows[r].line >= 0 && mx < widest + 7.5f * W1 && mx <= rows[r].end + 12 * W1) {
        const Row& k = rows[r];
        hitLine = k.line;
        // The end of the line is assumed, and it stands when no cell lies under the mouse, as for
        // a click to the right of the text.
        hitCol = k.count;
        // The cell under the mouse (a column is one cell, cw, wide).
        for (int i = 0; i < k.count; i++)
            if (k.x[i] < mx && mx < k.x[i] + cw) {
                hitCol = i;
                break;
            }
        if (k.count == 0) hitCol = 0;
    }
    const float limit = dragoffset >= 0 ? (float)Render.GetWidth() - 40 : wp;
    // A scroll bar drag that passes over the text doesn't select anything.
    if (hitLine >= 0 && mx < limit && dragoffset < 0) {
        if (Bouton[0] && !textpress) {
            textpress = 1;
            selline1 = selline2 = hitLine;
            selcol1 = selcol2 = hitCol;
            menuContext = 0;
            helpfirst = 0;
            took = true;
        } else if (Bouton[0]) {
            selline2 = hitLine;
            selcol2 = hitCol;
            menuContext = 0;
            took = true;
        }
    }
    if (!Bouton[0] && textpress) {
        textpress = 0;
        // Start and end in the same cell mean a click and not a drag: the caret goes there and the
        // empty selection is dropped. After a real drag the selection stays and the caret doesn't
        // move.
        if (selline1 == selline2 && selcol1 == selcol2 && selline1 >= 0 && selline1 < nblines) {
            line = selline1;
            col = std::min(selcol1, lineLen(line));
            postext = lineStart(line) + col;
            selline1 = selcol1 = selline2 = selcol2 = -1;
            menuContext = 0;
            caretMoved();
        }
        took = true;
    }
    // A double click selects the word at the caret and tells what it names.
    if (dblclick && hitLine >= 0) {
        // Works from line and col, which the release of the first click has already set, and not
        // from the row under the mouse.
        getLine(line);
        int a = -1, b = -1;
        wordstrXpos(line_str, 0, std::min(col + 1, (int)std::strlen(line_str)), a, b);
        if (a >= 0 && b >= 0 && b > a) {
            selline1 = selline2 = line;
            selcol1 = a;
            selcol2 = b;
            std::snprintf(declword, sizeof declword, "%.*s", b - a, line_str + a);
            // What the word names, by the character after it, and the word kept for the
            // context menu's "Open File..." (a file name keeps its folders).
            menuContextAt(lineStart(line) + a);
        }
        took = true;
    }
}
