// The scripts' fonts: 16 fonts of their own and the current choice, which the console and the
// text built-ins draw with. The built-ins that make, choose and free them are not built yet: the
// fonts stay empty and FONT -1, the engine's default font Rfont (gui/fonte.h).
#pragma once

#include "gui/fonte.h"

constexpr int SCRIPT_FONTS = 16;
extern Fonte fonts[SCRIPT_FONTS];
// The current font: 0 to 15 a script font, a negative number Rfont. -1 at start.
extern int FONT;

// The font the scripts draw with now: fonts[FONT] when FONT is 0 to 15, else Rfont.
Fonte& ScriptFont();
