#include "scriptlib/entries.h"

int script_update_virtual_pad(Variable*) { return 0; }
int script_forget_virtual_pad(Variable*) { return 0; }
int script_active_pad(Variable*) { return 0; }
int script_haskeyboard(Variable*) { return 1; }
int script_is_editor(Variable*) { return 1; }
