// A toolkit measuring with a 15-pixel DejaVu font without an atlas (texts are laid out, not
// drawn), both text scales 1, on a screen of the given size: the menu, dialog and file-list tests
// place the mouse by its line heights.
#pragma once

#include "gui/font2d.h"
#include "gui/toolkit.h"

#include <memory>

inline std::unique_ptr<bwGraphicalInterface> measuringToolkit(int width, int height) {
    auto gi = std::make_unique<bwGraphicalInterface>();
    CFont2DGenerator g;
    g.init();
    g.setParams(2, 15);
    g.setParams(5, 0);
    if (g.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        unsigned char* row = g.generate();  // before its size is read
        if (row) gi->font1.sMemLoad(row, g.bitmapWidth, g.bitmapHeight, nullptr, 0);
    }
    gi->font1.SetEspace(3);
    gi->font1.SetEspacement(0);
    gi->screenWidth = width;
    gi->screenHeight = height;
    gi->menuTextScale = gi->dialogTextScale = 1.0f;
    return gi;
}
