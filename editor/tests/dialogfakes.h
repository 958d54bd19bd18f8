// Test doubles of the waiting dialogs that the dialog layer (platform/dialogs) shows, for the
// editor's own tests, which run without it: each takes the macro's queued answer as the dialog's
// OK or Cancel would give it to the waiting command.
#pragma once

#include "editor/commands.h"
#include "editor/macroanswers.h"
#include "editor/meshediting.h"
#include "modelling/genparams.h"

#include <cstdlib>

namespace dialogfakes {

// The value dialog: a number is its OK (choice_value, RETURNOFTHEREVENANT 1), else a Cancel.
inline void Length() {
    const DialogAnswer a = TakeDialogAnswer();
    const bool ok = a.kind == DialogAnswer::Values && !a.values.empty();
    choice_value = ok ? std::strtof(a.values[0].c_str(), nullptr) : -1.0f;
    RETURNOFTHEREVENANT = ok ? 1 : 2;
}
// The round tessellation: the strength (1000 neutral) as values, "ok" the neutral one.
inline void TessRound() {
    const DialogAnswer a = TakeDialogAnswer();
    pv_var = a.kind == DialogAnswer::Cancel ? 0 : 1;
    pv_var_scale = 1000;
    if (a.kind == DialogAnswer::Values) a.Int(0, &pv_var_scale);
    TessRoundDialog = 0;
}
// The relief tessellation: levels, depth and borders.
inline void TessBump() {
    const DialogAnswer a = TakeDialogAnswer();
    TessBumpDialog = 0;
    if (a.kind == DialogAnswer::Cancel) {
        BumpIter = -1;
        return;
    }
    a.Int(0, &BumpIter);
    a.Int(1, &BumpScale);
    a.Int(2, &BumpBorders);
}

}  // namespace dialogfakes
