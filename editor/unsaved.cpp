#include "editor/unsaved.h"

#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/filesbar.h"
#include "editor/globals.h"
#include "editor/macroanswers.h"
#include "editor/onglet.h"
#include "editor/scenefilecommands.h"
#include "editor/scriptcompile.h"
#include "platform/shell/events.h"

#include <cstdio>
#include <string>

const char* const UNSAVED_QUESTION = "The scene has changes that are not saved.";

namespace {

// The request the open question stands for, and what a load needs to go on.
bool pending = false, savingFirst = false;
UnsavedRequest request = UnsavedRequest::Quit;
std::string loadPath, confirmedPath;
int loadAdd = 0, loadNoTextures = 0;

// A kept tab whose scene is changed (-1 none).
int changedTab()
{
    for (int k = 0; k < NUMBER_OF_FILESBAR && k < SCENE_TABS; k++)
        if (k != NUM_SCN_ONGLETS && SCN_ONGLETS[k] && SCN_ONGLETS[k]->SCENE_MODIFIED) return k;
    return -1;
}

// The request carried out: a quit asks again (about the next changed tab, or ends the run), a
// load is posted for the next frame, taken without a question.
void goOn()
{
    pending = savingFirst = false;
    if (request == UnsavedRequest::Quit) {
        ShellQuit.store(QUIT_ASKS);
        return;
    }
    if (loadPath.size() >= sizeof command_str) return;
    add_objects_to_the_scene = loadAdd;
    dont_load_textures = loadNoTextures;
    std::snprintf(command_str, sizeof command_str, "%s", loadPath.c_str());
    confirmedPath = loadPath;
    command_act = 41;
}

void drop()
{
    pending = savingFirst = false;
    if (request == UnsavedRequest::Load) add_objects_to_the_scene = dont_load_textures = 0;
}

// Without the dialog layer: the macro's answer at once; none refuses the request, saying so.
void answerQueued()
{
    std::string answer;
    if (!TakeMacroAnswer(&answer)) return UnsavedRefused();
    UnsavedAnswered(answer == "save" || answer == "ok" ? 1 : answer == "discard" ? 0 : -1);
}

bool ask(UnsavedRequest r)
{
    pending = true;
    savingFirst = false;
    request = r;
    if (UnsavedChangesC)
        UnsavedChangesC();
    else
        answerQueued();
    return false;
}

}  // namespace

void (*UnsavedChangesC)() = nullptr;

bool ConfirmUnsaved(UnsavedRequest r)
{
    if (pending) return false;
    if (r == UnsavedRequest::Load) {
        if (!SCENE_MODIFIED) return true;
        loadPath = command_str;
        loadAdd = add_objects_to_the_scene;
        loadNoTextures = dont_load_textures;
        return ask(r);
    }
    if (SCENE_MODIFIED) return ask(r);
    const int k = changedTab();
    if (k < 0) return true;
    // The tab in question is shown while it is asked about.
    SwitchSceneTab(k);
    if (NUM_SCN_ONGLETS != k) return true;
    return ask(r);
}

bool QuitNow()
{
    for (;;) {
        const int q = ShellQuit.load();
        if (q == 0) return false;
        if (q == QUIT_AT_ONCE) return true;
        ShellQuit.store(0);
        if (pending) return false;
        if (ConfirmUnsaved(UnsavedRequest::Quit)) {
            ShellQuit.store(QUIT_AT_ONCE);
            return true;
        }
        // Asked: an answer given at once raised the request again; one to come will.
    }
}

void UnsavedAnswered(int answer)
{
    if (!pending || savingFirst) return;
    if (answer < 0) return drop();
    if (answer == 0) {
        // The tab's changes are let go: a quit goes on to the next tab.
        SCENE_MODIFIED = 0;
        return goOn();
    }
    if (ZOR_FILENAME[0]) {
        const std::string name = ZOR_FILENAME;
        if (DoSaveZOR(name.c_str())) return goOn();
        return drop();
    }
    // No file name yet: the save browser chooses one, and its end says how it went.
    savingFirst = true;
    SaveC();
}

void UnsavedSaveEnded(bool saved)
{
    if (!pending || !savingFirst) return;
    if (saved)
        goOn();
    else
        drop();
}

void UnsavedRefused()
{
    if (!pending || savingFirst) return;
    const char* text = request == UnsavedRequest::Quit ? "The scene has changes that are not saved: the quit was refused."
                                                       : "The scene has changes that are not saved: the load was refused.";
    if (MacroShown)
        MacroShown("refused", text);
    else if (POK_INFO)
        POK_INFO(text);
    drop();
}

bool TakeConfirmedLoad(const char* path)
{
    if (confirmedPath.empty() || !path || confirmedPath != path) return false;
    confirmedPath.clear();
    return true;
}
