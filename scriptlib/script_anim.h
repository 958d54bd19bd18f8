// The built-in table of scene scripts and its class table, as `Program::Prepare` takes them.
#pragma once

#include "script/translation.h"

// Row 0 (an int row with an empty name that no identifier equals), the variable section, an end
// row, the procedure section, an end row. So far both sections are empty: the engine's variables
// and procedures join them as the built-ins are written.
extern TranslationVars Translate[];

// The class table of scene scripts: no item before its end marker.
extern TranslationClass ClassPlayRender[];
