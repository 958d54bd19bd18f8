// The commands that open the editor's dialogs over the scene: the settings, the scene tables
// ("General View"), the texture list ("Texture Modifier").
#include "editor/background.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/options.h"
#include "platform/shell/events.h"
#include "scene/zor.h"

#include <unistd.h>

namespace {

void generalViewCommand(int, int) { GeneralViewC(); }
// The texture list with no strip tile chosen, once the texture workers have finished (the list
// reads their slots).
void textureModifierCommand(int, int) {
    Scene.WaitThreads();
    SELECTED_TEXTURE = -1;
    TEXModifierC(0);
}

// The settings, waited for; the options file saved after them (a Cancel keeps the switches that
// act at once), the wallpaper's scroll reset.
void settingsCommand(int, int) {
    exit_settings = 0;
    SettingsC();
    while (exit_settings == 0 && !ShellQuit.load()) {
        usleep(1000);
        ReadEvents();
    }
    SaveLEVELEDITConfig();
    BACKsx = BACKsy = 0;
}

const CommandRow dialogRows[] = {
    {296, settingsCommand, true},
    {523, generalViewCommand, true},
    {40083, textureModifierCommand, true},
};

}  // namespace

const CommandRow* DialogCommands(int& count)
{
    count = (int)(sizeof dialogRows / sizeof dialogRows[0]);
    return dialogRows;
}
