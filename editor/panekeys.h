// What the two text panes (the script editor and the shader editor) share of the frame's input
// snapshot: the key codes they read, the repeat of a handled key through timelapse (15 frames
// after the press, then every 5 for the arrows, every frame for the others), the countdown that
// fires a held key again, and their plain quads. Main thread, inside the frame.
#pragma once

#include "core/framestate.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"

#include <cstring>

namespace panekeys {

enum Key {
    K_TAB = 9, K_RETURN = 13, K_ESCAPE = 27, K_BACKSPACE = 127, K_UP = 256, K_DOWN = 257, K_LEFT = 258,
    K_RIGHT = 259, K_F1 = 260, K_F3 = 262, K_F7 = 266, K_F8 = 267, K_F9 = 268, K_F12 = 271, K_INSERT = 295, K_DELETE = 296,
    K_HOME = 297, K_END = 299, K_PAGEUP = 300, K_PAGEDOWN = 301, K_SHIFT = 329, K_CONTROL = 332, K_OPTION = 335,
    K_ROPTION = 336, K_COMMAND = 338,
};

// A letter's key, either case.
inline bool letterDown(char upper) { return TabKeys[(int)upper] || TabKeys[upper - 'A' + 'a']; }
inline void releaseLetter(char upper) {
    TabKeys[(int)upper] = 0;
    TabKeys[upper - 'A' + 'a'] = 0;
}
// A handled arrow: again 15 frames after the press, then every 5.
inline void arrowRepeat(int k) {
    timelapse[k] = timelapse[k] == 0 ? -15 : -5;
    TabKeys[k] = 0;
}
// A handled Page Up, Page Down, Return, Backspace or Delete: again 15 frames after the press,
// then every frame while the entry stays at -1.
inline void slowRepeat(int k) {
    if (timelapse[k] != 0) return;
    timelapse[k] = -15;
    TabKeys[k] = 0;
}
inline bool moveKeyDown() {
    return TabKeys[K_UP] || TabKeys[K_DOWN] || TabKeys[K_LEFT] || TabKeys[K_RIGHT] || TabKeys[K_PAGEUP] ||
           TabKeys[K_PAGEDOWN];
}
// The frame's countdown: an entry at -1 fires its key again (true when one did).
inline bool countRepeats() {
    bool fired = false;
    for (int k = 0; k < 512; k++) {
        if (timelapse[k] == -1) {
            TabKeys[k] = 1;
            fired = true;
        } else if (timelapse[k] < -1) {
            timelapse[k]++;
        }
    }
    return fired;
}
// Return, Backspace and Delete of a text pane (the script editor's Edit or the shader editor's
// EditShd), each with its repeat: in the find field Return moves the caret past the field's
// length (the frame's search then finds the next match or wraps), elsewhere it breaks the line;
// Backspace and Delete remove a byte, the text's after an undo snapshot, and drop the selection.
// Returns LINE_BROKEN | BYTE_REMOVED for what was done; a handled key clears KeyDown.
enum { LINE_BROKEN = 1, BYTE_REMOVED = 2, KEY_HANDLED = 4 };
template <class E>
int lineKeys(E& e) {
    int done = 0;
    auto take = [&](int k) {
        slowRepeat(k);
        TabKeys[k] = 0;
        KeyDown = 0;
        done |= KEY_HANDLED;
    };
    if (TabKeys[K_RETURN]) {
        take(K_RETURN);
        if (e.fieldactive) {
            e.postext += (int)std::strlen(e.field);
        } else {
            e.backupundo();
            e.InsertCar('\n', 1);
            done |= LINE_BROKEN;
        }
    }
    if (TabKeys[K_BACKSPACE]) {
        take(K_BACKSPACE);
        if (!e.fieldactive) e.backupundo();
        e.DeleteCar(1);
        e.selline1 = e.selcol1 = e.selline2 = e.selcol2 = -1;
        done |= BYTE_REMOVED;
    }
    if (TabKeys[K_DELETE]) {
        take(K_DELETE);
        if (e.fieldactive) {
            if (e.fieldpos < (int)std::strlen(e.field)) e.DeleteCar(0);
        } else if (e.postext < e.len) {
            e.backupundo();
            e.DeleteCar(0);
        }
        e.selline1 = e.selcol1 = e.selline2 = e.selcol2 = -1;
        done |= BYTE_REMOVED;
    }
    return done;
}

// Command + C, X, V, Z or A of a text pane (either case): copy, cut, paste, undo, and the
// pane's own select-all. Returns the letter handled (its keys released), 0 when none.
template <class E, class SelectAll>
char commandLetter(E& e, SelectAll selectAll) {
    for (char k : {'C', 'X', 'V', 'Z', 'A'}) {
        if (!letterDown(k)) continue;
        releaseLetter(k);
        if (k == 'C') e.Copy();
        else if (k == 'X') e.Cut();
        else if (k == 'V') e.Paste();
        else if (k == 'Z') {
            e.undo();
            e.formatText();
        } else {
            selectAll();
        }
        return k;
    }
    return 0;
}

// A quad of plain colour (texture 1023).
inline void quad(float x, float y, float w, float h, float r, float g, float b, float a) {
    Render.SetTexture(1023);
    Render.Quad(x, y, w, h, 0, 0, 1, 1, r, g, b, a);
}

}  // namespace panekeys
