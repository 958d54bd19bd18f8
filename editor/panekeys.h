// What the two text panes (the script editor and the shader editor) share of the frame's input
// snapshot: the key codes they read, the repeat of a handled key through timelapse (15 frames
// after the press, then every 5 for the arrows, every frame for the others), the countdown that
// fires a held key again, and their plain quads. Main thread, inside the frame.
#pragma once

#include "core/framestate.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"

namespace panekeys {

enum Key {
    K_TAB = 9, K_RETURN = 13, K_ESCAPE = 27, K_BACKSPACE = 127, K_UP = 256, K_DOWN = 257, K_LEFT = 258,
    K_RIGHT = 259, K_F1 = 260, K_F7 = 266, K_F8 = 267, K_F9 = 268, K_F12 = 271, K_INSERT = 295, K_DELETE = 296,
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
// A quad of plain colour (texture 1023).
inline void quad(float x, float y, float w, float h, float r, float g, float b, float a) {
    Render.SetTexture(1023);
    Render.Quad(x, y, w, h, 0, 0, 1, 1, r, g, b, a);
}

}  // namespace panekeys
