// The answers of the dialog pointers while no dialog layer has set them (editor/dialogbridges.h).
#include "editor/dialogbridges.h"

#include "core/files.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/scenefilecommands.h"

#include <cstdio>
#include <string>

std::string ToolTipShown;
int finish_loadsave = 0;
char filename_load[1024] = "", filename_save[1024] = "";

namespace {

void infos(const char* text) {
    if (MacroShown)
        MacroShown("message", text ? text : "");
    else
        std::fprintf(stderr, "message: %s\n", text ? text : "");
}
void tooltip(const char* text) {
    ToolTipShown = text ? text : "";
    if (MacroShown) MacroShown("tooltip", ToolTipShown.c_str());
}
void killTooltip() { ToolTipShown.clear(); }

// A file browser: the answer's path chosen, else cancelled.
void browser(const char* name, char* chosen, bool save) {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn(name, a.text);
    finish_loadsave = -1;
    if (a.kind != DialogAnswer::Values) return;
    std::string path = a.text;
    const char mark = path[0] == '+' || path[0] == '!' ? path[0] : 0;
    if (mark) path.erase(0, 1);
    if (path.empty() || path.size() >= sizeof filename_load) return;
    if (save && mark == '!' && fexist(path.c_str())) return;
    std::snprintf(chosen, sizeof filename_load, "%s", path.c_str());
    finish_loadsave = 1;
}

void loadScene() {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("LoadC", a.text);
    if (a.kind != DialogAnswer::Values || a.text.size() >= sizeof command_str) return;
    command_act = 41;
    std::snprintf(command_str, sizeof command_str, "%s", a.text.c_str());
}
void saveScene() {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("SaveC", a.text);
    if (a.kind == DialogAnswer::Values) DoSaveZOR(a.text.c_str());
}
void newScene() {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("NewC", a.text);
    if (a.kind == DialogAnswer::Ok) doNewZOR();
}
// A dialog that changes nothing here: its answer taken and logged.
void unanswered(const char* name) {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn(name, a.text);
}
void factor() {
    std::string answer;
    TakeMacroAnswer(&answer);
    StandIn("FactorParamC", answer);
}

}  // namespace

void (*DialogInfos)(const char*) = infos;
void (*ToolTipC)(const char*) = tooltip;
void (*ToolTipC2)(const char*) = tooltip;
void (*KillToolTipC)() = killTooltip;
void (*LoadANIMC)() = [] { browser("LoadANIMC", filename_load, false); };
void (*LoadSHADERSC)() = [] { browser("LoadSHADERSC", filename_load, false); };
void (*SaveANIMC)() = [] { browser("SaveANIMC", filename_save, true); };
void (*LoadTREEC)() = [] { browser("LoadTREEC", filename_load, false); };
void (*SaveTREEC)() = [] { browser("SaveTREEC", filename_save, true); };
void (*LoadTREEDAC)() = [] { browser("LoadTREEDAC", filename_load, false); };
void (*SaveTREEDAC)() = [] { browser("SaveTREEDAC", filename_save, true); };
void (*FactorParamC)() = factor;
void (*SetLoadURLC)(const char*) = [](const char*) { StandIn("SetLoadURLC"); };
void (*UpdateDirectoryC)() = [] {};
void (*LoadC)() = loadScene;
void (*SaveC)() = saveScene;
void (*NewC)() = newScene;
void (*ImporterC)() = [] { unanswered("ImporterC"); };
void (*ImporterBankC)() = [] { unanswered("ImporterBankC"); };
void (*ImporterVOC)() = [] { unanswered("ImporterVOC"); };
void (*ImporterObjsC)() = [] { unanswered("ImporterObjsC"); };
void (*LoadTEXC)() = [] { unanswered("LoadTEXC"); };
void (*LoadRAWC)() = [] { unanswered("LoadRAWC"); };
void (*LoadIMGC)() = [] { unanswered("LoadIMGC"); };
void (*LoadIMGC2)() = [] { unanswered("LoadIMGC2"); };
void (*SaveVideoC)() = [] { unanswered("SaveVideoC"); };
void (*InsideZORC)() = [] { unanswered("InsideZORC"); };
void (*ScriptEditC)(const char*) = [](const char*) { unanswered("ScriptEditC"); };
void (*CommentC)(const char*) = [](const char*) { unanswered("CommentC"); };
void (*DebugTextC)(const char*) = [](const char*) { unanswered("DebugTextC"); };
void (*AboutC)() = [] { unanswered("AboutC"); };
void (*ListMeshesC)() = [] { unanswered("ListMeshesC"); };
int CG_BANK = -1, impostors_vertical = 0;
void (*MeshImpC)() = [] { unanswered("MeshImpC"); };
void (*MeshImpSC)() = [] { unanswered("MeshImpSC"); };
void (*LightParamC)(int) = [](int light) {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("LightParamC", a.text.empty() ? std::to_string(light) : std::to_string(light) + " " + a.text);
};
void (*SelectNamesC)() = [] { unanswered("SelectNamesC"); };
void (*addSelectNamesC)() = [] { unanswered("addSelectNamesC"); };
void (*addSelectByScriptC)() = [] { unanswered("addSelectByScriptC"); };
void (*addSelectByScriptLessC)() = [] { unanswered("addSelectByScriptLessC"); };
void (*addSelectNamesStrictC)() = [] { unanswered("addSelectNamesStrictC"); };
void (*SelectTextureC)() = [] { unanswered("SelectTextureC"); };
void (*addSelectTextureC)() = [] { unanswered("addSelectTextureC"); };
void (*SetNamesC)() = [] { unanswered("SetNamesC"); };
void (*addSetNamesC)() = [] { unanswered("addSetNamesC"); };
void (*TextureSortC)() = [] { unanswered("TextureSortC"); };
void (*TextureREFC)() = [] { unanswered("TextureREFC"); };
void (*TextureTagC)() = [] { unanswered("TextureTagC"); };
void (*BrokenC)() = [] { unanswered("BrokenC"); };
void (*addAddScriptC)() = [] { unanswered("addAddScriptC"); };
void (*SetBaseNameC)() = [] { unanswered("SetBaseNameC"); };
void (*ChangeIndexC)() = [] { unanswered("ChangeIndexC"); };
void (*SetPivotNameC)() = [] { unanswered("SetPivotNameC"); };
void (*PokeVerticeC)() = [] { unanswered("PokeVerticeC"); };
void (*GenerateMovieC)() = [] { unanswered("GenerateMovieC"); };
void (*GenerateAPKC)() = [] { unanswered("GenerateAPKC"); };
void (*AttributesC)(int, int) = [](int added, int index) {
    const DialogAnswer a = TakeDialogAnswer();
    const std::string args = std::to_string(added) + " " + std::to_string(index);
    StandIn("AttributesC", a.text.empty() ? args : args + " " + a.text);
};
void (*TEXModifierC)(int) = [](int apply) {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("TEXModifierC", a.text.empty() ? std::to_string(apply) : std::to_string(apply) + " " + a.text);
};
void (*TEXModifierReloadC)() = [] { unanswered("TEXModifierReloadC"); };
void (*TEXModifierReloadInfosC)() = [] { StandIn("TEXModifierReloadInfosC"); };
void (*DumpBump3DC)() = [] { unanswered("DumpBump3DC"); };
int exit_settings = 0;
void (*SettingsC)() = [] {
    unanswered("SettingsC");
    exit_settings = -1;
};
void (*GeneralViewC)() = [] { unanswered("GeneralViewC"); };
void (*SetCalculateBarC)(int, float) = [](int bar, float value) {
    char t[48];
    std::snprintf(t, sizeof t, "%d %.3f", bar, value);
    StandIn("SetCalculateBarC", t);
};
void (*SetResultInfosC)(const char*) = [](const char* text) { StandIn("SetResultInfosC", text ? text : ""); };
void (*CloseCalculateC)() = [] { StandIn("CloseCalculateC"); };
void (*BaseInitProgressBar)(const char*) = [](const char* caption) {
    StandIn("BaseInitProgressBar", caption ? caption : "");
};
void (*BaseSetValueProgressBar)(float) = [](float value) {
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", value);
    StandIn("BaseSetValueProgressBar", t);
};
void (*BaseEndProgressBar)() = [] { StandIn("BaseEndProgressBar"); };
void (*DrawShellWindowsHook)() = nullptr;
