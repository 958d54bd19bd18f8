// The editor's GUI textures and fonts: the textures under fixed numbers that overlays, widgets
// and texts draw with (MAIN_INIT_SCENE_TEXTURES, once at start and again for every new scene
// tab's texture containers), the panel fonts font, fontz and fontzg (InitFonts, KillFonts) and the
// panel scale (RESIZERMENU).
#pragma once

#include "core/vector.h"
#include "gui/fonte.h"
#include "gui/textpanel.h"

#include <cstdint>

// The clip art compiled in (editor/images, drawn by scripts/draw-builtin-images): whole PNG files.
extern const unsigned char check_data[], camera_data[], ampoule_data[];
extern const int check_size, camera_size, ampoule_size;

// The panel fonts: dark glyphs (from 2013), light glyphs (from 2023) and flat grey glyphs (from
// 2003). Rfont (gui/fonte.h), the editor font, is drawn with the GUI textures (atlas from 1014).
extern Fonte font, fontz, fontzg;
// The panel font (InitPanelFont fills it; empty until then: it draws nothing and is 0 high).
extern Fonte Rfont2;
// Rfont2 from the fonts folder's typeface (textures from 1010 on, blank 4, no extra spacing).
void InitPanelFont();
extern CRGBA LIGHTCOLOR;
// The editor font's generated row, kept for the later calls (null and -1 until the first).
extern unsigned char* font_ptr;
extern int32_t font_w, font_h;

// Creates the GUI textures and Rfont in the render device's current texture container; the font
// file is read on the first call only.
void MAIN_INIT_SCENE_TEXTURES();
// Builds font, fontz and fontzg from one generated row of the fonts folder's typeface.
void InitFonts();
// Deletes the textures of the three panel fonts in the current container.
void KillFonts();
// The panel scale, the right panel column's width and the title bar height from the scales.
void RESIZERMENU();

// The three colourings of InitFonts, in place on RGBA pixels (alpha kept): red and blue swapped
// and inverted (font), red and blue swapped (fontz), one grey level 100 to 154 (fontzg).
void FontColoursDark(unsigned char* rgba, int pixels);
void FontColoursLight(unsigned char* rgba, int pixels);
void FontColoursGrey(unsigned char* rgba, int pixels);
