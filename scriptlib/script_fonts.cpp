#include "scriptlib/script_fonts.h"

Fonte fonts[SCRIPT_FONTS];
int FONT = -1;

Fonte& ScriptFont() { return FONT >= 0 && FONT < SCRIPT_FONTS ? fonts[FONT] : Rfont; }
