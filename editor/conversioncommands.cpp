// The executor's cases of the conversions between the world and added lists: "To First Added"
// (378) and "Convert to World" (277), single or on the selection.
#include "editor/commands.h"

#include "core/framestate.h"
#include "editor/listconversion.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/undo.h"
#include "scene/zor.h"

namespace {

const char* NOTHING = "There is nothing to do with your selection.";

// Sends nothing while SendMessage is null; otherwise the last argument is 3 for pressed and 1 for
// released.
void pressAdded(bool pressed)
{
    if (SendMessage) SendMessage(1, 12, 40164, pressed ? 3 : 1);
}

// The scene reset runs before the mode is looked at, so it happens even when nothing is converted.
// A single object is logged only if the conversion returns more than zero.
void toFirstAdded(int, int)
{
    Scene.ResetWorldObjectsAndTexturesSuperRendu();
    if (!TOGGLE_GREEN && !TOGGLE_SELECTION && !TOGGLE_ADDED) {
        const int i = Scene.CurrentWorldObject;
        // The range tests come first, so the list is not read with a bad index; an empty slot is
        // refused with the same message.
        if (i < 0 || i >= Scene.NbWorldObjects || !Scene.WorldObjects[i]) {
            POK_ERRORMESSAGE(NOTHING);
        } else if (ConvertToAddedFirst(false) > 0) {
            ScriptEditAppend("CONVERT TO ADDED FIRST");
            pressAdded(true);
            TooltipMessageEditor("CONVERT TO ADDED FIRST");
        }
    } else if (TOGGLE_SELECTION && !TOGGLE_ADDED) {
        ScriptEditAppend("CONVERT TO ADDED FIRST");
        BIDULE_SELECTED = 0;
        ConvertToAddedFirst(true);
        TooltipMessageEditor("CONVERT TO ADDED SELECTION FIRST");
    }

}

void toWorld(int, int)
{
    Scene.ResetWorldObjectsAndTexturesSuperRendu();
    if (!TOGGLE_GREEN && !TOGGLE_SELECTION && TOGGLE_ADDED == 1) {
        const int i = Scene.CurrentWorldObject;
        if (i < 0 || i >= Scene.NbAddedObjects || !Scene.AddedObjects[i]) {
            POK_ERRORMESSAGE(NOTHING);
        } else if (ConvertToWorld(false) > 0) {
            ScriptEditAppend("CONVERT TO WORLD");
            TooltipMessageEditor("CONVERT TO WORLD");
        }
    } else if (TOGGLE_SELECTION == 1 && !TOGGLE_GREEN && TOGGLE_ADDED == 1) {
        BIDULE_SELECTED = 0;
        ScriptEditAppend("CONVERT TO WORLD");
        ConvertToWorld(true);
        TooltipMessageEditor("CONVERT TO WORLD SELECTION");
    }
    // Read after the conversion, so the button follows TOGGLE_ADDED as it stands then, including
    // when the command was refused or did nothing.
    pressAdded(TOGGLE_ADDED != 0);

}

// Each row ties a command number to its handler; the handlers ignore their two int arguments.
const CommandRow ROWS[] = {
    {378, toFirstAdded, true},
    {277, toWorld, true},
};

}  // namespace

const CommandRow* ListConversionCommands(int& count)
{
    // Taken from the array itself, so adding a row needs no other change.
    count = (int)(sizeof ROWS / sizeof ROWS[0]);
    return ROWS;
}
