// Generation parameters of new objects (sizes, bevel style, placement mode) and the creation
// position next to the editor's current object.
#pragma once

#include "core/maths.h"

#include <cstdint>

struct ParamGen {
    int32_t num;          // segment, ring or step count
    int32_t dx, dy, dz;   // sizes
    int32_t p;            // fourth size
    int32_t style;        // 0 plain, 1 bevelled
    int32_t application;  // 0 at the current object, 1 on its largest y, 2 on its smallest y
    int32_t ask;          // non-zero: the generation dialog is shown before each placement
    int32_t dq;           // turn of the turning staircase, units of 45 degrees
};

extern ParamGen PGDefault;  // the defaults
// Fills gen with the defaults (8, 4, 4, 4, 8, 0, 0, 0, 2) and returns 8; the start-up and the
// generation dialog's default button call it.
int InitPG(ParamGen* gen);
extern ParamGen PGActif;    // the accepted parameters
extern ParamGen PGEdit;     // the generation dialog's working copy

// The creation offset, set before each command from the editor's displacement offset.
extern CVector LOCAL_CREATE_OBJECT;
// Hand-over flag of the modal dialogs: 0 while one is open, non-zero once it closed.
extern int RETURNOFTHEREVENANT;
// The generation dialog and the event pump of the dialog waits, set by the editor (the pump
// answers false once the program is asked to quit). Without a dialog the wait ends at once as a
// Cancel.
extern void (*GeneratedC)();
extern bool (*ReadEventsBridge)();
// Waits for the open modal dialog to close (RETURNOFTHEREVENANT non-zero), pumping the events
// about once a millisecond; a quit asked meanwhile, or no pump, ends the wait as a Cancel (2),
// so that closing the window never leaves the program waiting. Returns whether it answered.
bool WaitDialogAnswer();

// Each component truncated toward zero to a tenth (1.37 -> 1.3, -1.37 -> -1.3).
CVector CreationOffset(CVector displacement);
// Shows the generation dialog and waits until it closes (at once without a dialog).
void WaitGenerationDialog();
CVector ProcessGenerateParameters();
CVector ProcessGenerateParametersWorld();
CVector ProcessGenerateParametersAdded();
// The macro language's placement of a new object by the placement mode of PGEdit, without the
// dialog or the creation offset: next to the current world object (SWorld), added object
// (SAdded) or the mode's (S). The anchor's world bounds are rewritten first; without objects in
// the list, or with the current index outside it, the origin.
CVector ProcessGenerateParametersSWorld();
CVector ProcessGenerateParametersSAdded();
CVector ProcessGenerateParametersS();
