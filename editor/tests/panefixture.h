// What the text panes' tests share: the clipboard as another program reads it, an empty input
// snapshot, and the window kept as a PNG for looking at.
#pragma once

#include "core/framestate.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/headless/gltest.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/events.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace panefixture {

// The clipboard's text after the turn's hand-over.
inline std::string clipboardText() {
    UpdateClipBoard();
    char* s = GetClipBoard();
    std::string r = s ? s : "";
    std::free(s);
    return r;
}

// No key, button or wheel; the mouse outside the window.
inline void clearInput() {
    std::memset(TabKeys, 0, sizeof TabKeys);
    std::memset(timelapse, 0, sizeof timelapse);
    KeyDown = KeyDownPass = 0;
    LastKeyDown = -1;
    Bouton[0] = Bouton[1] = 0;
    WHEEL = WHEEL_VALUE = 0;
    xMouse = yMouse = -100;
}

// The w x h window as NAME in the folder named by KESTOMAR_SHOTS, when set.
inline void saveShot(const char* name, int w, int h) {
    const char* dir = std::getenv("KESTOMAR_SHOTS");
    if (!dir) return;
    std::vector<unsigned char> p = gltest_read_rgba(0, 0, w, h), flipped(p.size());
    for (int y = 0; y < h; y++) std::memcpy(&flipped[(size_t)y * w * 4], &p[(size_t)(h - 1 - y) * w * 4], (size_t)w * 4);
    IMAGE_DATAS image = {flipped.data(), w, h, 0, 0};
    QUICKSAVE_PNG((std::string(dir) + "/" + name).c_str(), &image, 1);
}

}  // namespace panefixture
