// The commands that open the editor's dialogs over the scene: the settings, the scene tables
// ("General View"), the texture list ("Texture Modifier"), the text entry's modes and the vertex
// poke.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/background.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/options.h"
#include "editor/vertexbuffers.h"
#include "platform/shell/events.h"
#include "scene/zor.h"

#include <cstdio>
#include <unistd.h>

int seltex_world = 1;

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

// The texture searches: refused without any object; the selection button follows in both cases.
void textureSearchCommand(int id, int) {
    if (Scene.NbWorldObjects == 0 && Scene.NbAddedObjects == 0) {
        POK_NOTHING();
    } else {
        seltex_world = id == 46016 ? 1 : 0;
        if (seltex_world)
            SelectTextureC();
        else
            addSelectTextureC();
    }
    SET_TOGGLE_SELECTION();
}
// The names of the selected objects: world objects outside the added-object mode, added objects
// in it.
void setNamesCommand(int id, int) {
    const bool added = id == 644;
    if ((added ? Scene.NbAddedObjects : Scene.NbWorldObjects) == 0 || (TOGGLE_ADDED != 0) != added)
        return POK_NOTHING();
    std::snprintf(SELECTBYNAME_search_name, sizeof SELECTBYNAME_search_name, "%s", "GLAK");
    if (added)
        addSetNamesC();
    else
        SetNamesC();
}
void textureSortCommand(int, int) { TextureSortC(); }
void textureTransparencyCommand(int, int) { TextureREFC(); }
void textureTagCommand(int, int) { TextureTagC(); }
void attributeLineCommand(int, int) {
    if (Scene.NbAddedObjects == 0 || !TOGGLE_ADDED) return POK_NOTHING();
    addAddScriptC();
}
void baseNameCommand(int, int) { SetBaseNameC(); }
// The current object's new index: 384 for world objects, 387 for added ones; nothing with a
// multiple selection or in the other mode.
void changeIndexCommand(int id, int) {
    if (TOGGLE_SELECTION || (TOGGLE_ADDED != 0) != (id == 387)) return;
    ChangeIndexC();
}
void pivotNameCommand(int, int) {
    if (Scene.NbWorldObjects == 0 || TOGGLE_ADDED) return;
    SetPivotNameC();
}
void pokeCommand(int, int) { PokeVerticeC(); }

const CommandRow dialogRows[] = {
    {296, settingsCommand, true},
    {523, generalViewCommand, true},
    {40083, textureModifierCommand, true},
    {46016, textureSearchCommand, true},
    {46018, textureSearchCommand, true},
    {301, setNamesCommand, true},
    {644, setNamesCommand, true},
    {46100, textureSortCommand, true},
    {46012, textureTransparencyCommand, true},
    {46015, textureTagCommand, true},
    {15004, attributeLineCommand, true},
    {15011, baseNameCommand, true},
    {384, changeIndexCommand, true},
    {387, changeIndexCommand, true},
    {15686, pivotNameCommand, true},
    {284, pokeCommand, true},
};

}  // namespace

const CommandRow* DialogCommands(int& count)
{
    count = (int)(sizeof dialogRows / sizeof dialogRows[0]);
    return dialogRows;
}
