#include "scriptlib/windowing.h"

#include "script/fonction.h"
#include "scriptlib/script_vars.h"

bwDialog* windowing_dialogs[WINDOWING_SLOTS] = {};
bwDialog* killDialogVar = nullptr;
WindowingEvent events[WINDOWING_EVENTS];
int nevents = 0;

bool AddWindowingEvent(int owner, int id, Fonction* handler) {
    if (nevents < 0 || nevents >= WINDOWING_EVENTS) return false;
    events[nevents++] = {owner, id, handler};
    return true;
}

int ProcessMessageFromDialog(int dlg, int id) {
    for (int i = 0; i < nevents && i < WINDOWING_EVENTS; i++) {
        if (events[i].owner != dlg || events[i].id != id || !events[i].handler) continue;
        EVENT_ID = id;
        events[i].handler->intExecute(nullptr, nullptr);
    }
    return nevents;
}
