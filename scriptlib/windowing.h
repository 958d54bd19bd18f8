// What the script library keeps of the dialogs a running script builds with the GUI toolkit: the
// table of its dialogs (slot numbers are the script's handles), the dialog a script closed while
// a module plays (freed once its window is closed), and the handlers bound to the dialogs' items,
// which ProcessMessageFromDialog runs when a dialog shown in its own window is used. The
// windowing built-ins that fill them (newDialog, setEvent...) and the frame's windowing pass
// belong to the script library's windowing family, which also frees them at a run's end.
//
// Main thread.
#pragma once

#include "gui/dialog.h"

class Fonction;

constexpr int WINDOWING_SLOTS = 512;
constexpr int WINDOWING_EVENTS = 512;

extern bwDialog* windowing_dialogs[WINDOWING_SLOTS];  // null: a free slot
extern bwDialog* killDialogVar;                       // null: none pending

// One handler: the dialog slot it belongs to, the item id that fires it, the script function.
struct WindowingEvent {
    int owner = 0;
    int id = 0;
    Fonction* handler = nullptr;
};
extern WindowingEvent events[WINDOWING_EVENTS];
extern int nevents;

// Appends a handler; false, nothing stored, when the table is full.
bool AddWindowingEvent(int owner, int id, Fonction* handler);
// Runs every handler of that dialog slot and item id, in table order, with EVENT_ID set to the id
// (the script's MESSAGE_ID, scriptlib/script_vars.h) before each; the table's count is read again after every call (a handler may change it).
// Returns the number of events in the table.
int ProcessMessageFromDialog(int dlg, int id);
