// The editor's panel column in the state a test needs, whatever an earlier test of the process
// left: none, or built afresh as the start builds it. Where the column exists its rows are the
// user's values and the commands read them (a bone command's key range, the viewer's frame delay);
// without it they read the frame's own variables, which the tests set.
#pragma once

#include "editor/panels.h"

namespace column {

// No column: its panels and the script panels in it freed, as the editor's shutdown frees them.
inline void None() {
    FreeGenericPanels();
    Panels.Free();
    command_panel = nullptr;
}

// The column as a start builds it, every row at its first value.
inline void Fresh() {
    None();
    InitUserOptions();
}

}  // namespace column
