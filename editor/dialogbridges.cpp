// The answers of the dialog pointers while no dialog layer has set them (editor/dialogbridges.h).
#include "editor/dialogbridges.h"
#include "editor/unsaved.h"

#include "core/files.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/meshediting.h"
#include "editor/scenefilecommands.h"
#include "io/textureload.h"
#include "editor/undo.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <string>

std::string ToolTipShown;
// Outcome of a file browser: 1 when a path was written to filename_load or filename_save, -1 when
// it was cancelled.
int finish_loadsave = 0;
char filename_load[1024] = "", filename_save[1024] = "";

namespace {

// Goes to the MacroShown listener when one is set, otherwise to stderr; a null text is treated as
// an empty one.
void infos(const char* text) {
    if (MacroShown)
        MacroShown("message", text ? text : "");
    else
        std::fprintf(stderr, "message: %s\n", text ? text : "");
}
void tooltip(const char* text) {
    // Kept even when no listener is set, so ToolTipShown holds the last tooltip until killTooltip
    // clears it.
    ToolTipShown = text ? text : "";
    if (MacroShown) MacroShown("tooltip", ToolTipShown.c_str());
}
void killTooltip() { ToolTipShown.clear(); }

// A file browser: the answer's path chosen, else cancelled.
void browser(const char* name, char* chosen, bool save) {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn(name, a.text);
    // Cancelled is the starting result, so each early return below already reports it; only a path
    // that passes all the tests changes it to 1.
    finish_loadsave = -1;
    if (a.kind != DialogAnswer::Values) return;
    std::string path = a.text;
    // A leading + or ! is an instruction and not part of the path, so it is cut off. On an empty
    // string path[0] is the terminating zero, which gives no mark.
    const char mark = path[0] == '+' || path[0] == '!' ? path[0] : 0;
    if (mark) path.erase(0, 1);
    if (path.empty() || path.size() >= sizeof filename_load) return;
    // With !, a save does not replace an existing file: "!a.dat" is cancelled if a.dat exists,
    // while "+a.dat" and "a.dat" are accepted. Loads ignore the difference.
    if (save && mark == '!' && fexist(path.c_str())) return;
    // chosen is a plain pointer, so its own sizeof would not give the buffer's length.
    // filename_load and filename_save have the same size, which makes this limit right for both.
    std::snprintf(chosen, sizeof filename_load, "%s", path.c_str());
    finish_loadsave = 1;
}

// Loads nothing itself: it posts action 41 with the path in command_str. A path that would not fit
// is refused rather than cut, as a shortened path would name another file.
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
    // Both outcomes are passed on: a path starts the save, and any other answer reports through
    // UnsavedSaveEnded that no save took place.
    if (a.kind == DialogAnswer::Values)
        DoSaveZOR(a.text.c_str());
    else
        UnsavedSaveEnded(false);
}
void newScene() {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("NewC", a.text);
    // Needs a plain Ok; an answer carrying values does not start a new scene.
    if (a.kind == DialogAnswer::Ok) doNewZOR();
}
// The picture of a waiting caller: a path answers it, anything else cancels.
void imageFor(const char* name) {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn(name, a.text);
    // Reset first, so a cancelled or unusable answer leaves 0. It becomes -1 only once command_str
    // holds the path, so a caller that sees -1 can read the path at once.
    LOADIMGLINK = 0;
    if (a.kind != DialogAnswer::Values || a.text.empty() || a.text.size() >= sizeof command_str) return;
    std::snprintf(command_str, sizeof command_str, "%s", a.text.c_str());
    LOADIMGLINK = -1;
}
// An export browser: a path posts the export (the frame's action 47), anything else cancels.
void exportTo(const char* name) {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn(name, a.text);
    // An empty path is refused here as well as one too long, and in both cases command_act keeps
    // its value and no export is posted.
    if (a.kind != DialogAnswer::Values || a.text.empty() || a.text.size() >= sizeof command_str) return;
    command_act = 47;
    std::snprintf(command_str, sizeof command_str, "%s", a.text.c_str());
}
// A dialog that changes nothing here: its answer taken and logged.
void unanswered(const char* name) {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn(name, a.text);
}
// The row of a one-window bridge, found by its pointer: each bridge is an instance of shown or
// shownWith, so a row needs no function of its own.
const OneWindowDialog& rowOf(const void* bridge) {
    for (const OneWindowDialog& d : OneWindowDialogs())
        if ((const void*)d.open == bridge || (const void*)d.openWith == bridge) return d;
    std::fprintf(stderr, "kestomar: a one-window bridge without its row\n");
    // The function returns a reference and has no row to refer to, so a bridge missing from
    // OneWindowDialogs ends the program here.
    std::abort();
}
// P is the address of the bridge's own pointer variable, so each bridge gets a separate function
// that knows its row while still fitting a plain void (*)(). The 0 fills the argument that these
// dialogs do not have.
template <void (**P)()>
void shown() {
    OpenOneWindowDialog(rowOf((const void*)P), 0);
}
// The same for bridges that take a number, which is handed on to the dialog.
template <void (**P)(int)>
void shownWith(int n) {
    OpenOneWindowDialog(rowOf((const void*)P), n);
}
// Stands in for the window: takes the answer, logs it and cancels, whatever kind of answer it was.
// For a bridge with a number the log starts with it, so argument 2 and text "x" give "2 x";
// without text it is just "2".
void cancelledDialog(const OneWindowDialog& d, int argument) {
    const DialogAnswer a = TakeDialogAnswer();
    std::string args = d.openWith ? std::to_string(argument) : std::string();
    if (!a.text.empty()) args += (args.empty() ? "" : " ") + a.text;
    StandIn(d.bridge, args);
    // Runs last and only for rows that have one; it sets the state that the dialog's caller finds
    // after a cancel.
    if (d.cancelled) d.cancelled();
}
// Shared by the ScaleC and LenghtC rows, which both hand their result back in choice_value.
void valueCancelled() {
    choice_value = -1.0f;
    RETURNOFTHEREVENANT = 2;
}
// Clears the dialog's open flag along with its value, so that it does not still count as open
// after the cancel.
void tessRoundCancelled() {
    pv_var = 0;
    TessRoundDialog = 0;
}
void tessBumpCancelled() {
    BumpIter = -1;
    TessBumpDialog = 0;
}

}  // namespace

// From here on, each pointer starts with a default that works without a window, so callers need
// not test it; a dialog layer can assign its own function later.
void (*DialogInfos)(const char*) = infos;
void (*ToolTipC)(const char*) = tooltip;
void (*ToolTipC2)(const char*) = tooltip;
void (*KillToolTipC)() = killTooltip;
// The lambdas capture nothing, which is what lets them convert to plain function pointers. The
// loaders all share filename_load and the savers filename_save, so a path must be used before the
// next browser opens.
void (*LoadANIMC)() = [] { browser("LoadANIMC", filename_load, false); };
void (*LoadSHADERSC)() = [] { browser("LoadSHADERSC", filename_load, false); };
void (*SaveANIMC)() = [] { browser("SaveANIMC", filename_save, true); };
void (*LoadTREEC)() = [] { browser("LoadTREEC", filename_load, false); };
void (*SaveTREEC)() = [] { browser("SaveTREEC", filename_save, true); };
void (*LoadTREEDAC)() = [] { browser("LoadTREEDAC", filename_load, false); };
void (*SaveTREEDAC)() = [] { browser("SaveTREEDAC", filename_save, true); };
// Logs its name only: the address passed in is dropped and no answer is taken.
void (*SetLoadURLC)(const char*) = [](const char*) { StandIn("SetLoadURLC"); };
void (*UpdateDirectoryC)() = [] {};
void (*LoadC)() = loadScene;
void (*SaveC)() = saveScene;
void (*NewC)() = newScene;
void (*Export0C)() = [] { exportTo("Export0C"); };
void (*Export1C)() = [] { exportTo("Export1C"); };
void (*Export2C)() = [] { exportTo("Export2C"); };
void (*ImporterC)() = [] { unanswered("ImporterC"); };
void (*ImporterBankC)() = [] { unanswered("ImporterBankC"); };
void (*ImporterVOC)() = [] { unanswered("ImporterVOC"); };
void (*ImporterObjsC)() = [] { unanswered("ImporterObjsC"); };
void (*LoadTEXC)() = [] { unanswered("LoadTEXC"); };
void (*LoadRAWC)() = [] { unanswered("LoadRAWC"); };
int LOADIMGLINK = 0;
void (*LoadIMGC)() = [] { imageFor("LoadIMGC"); };
void (*LoadIMGC2)() = [] { imageFor("LoadIMGC2"); };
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
// The light's number comes first in the log, followed by the answer's text if there is one: light
// 3 gives "3" or "3 text".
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
// Logs both arguments and then any answer text, so added 1 and index 4 with no text give "1 4".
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
// Logged without taking an answer, unlike TEXModifierReloadC above, so it uses up none of the
// queued ones.
void (*TEXModifierReloadInfosC)() = [] { StandIn("TEXModifierReloadInfosC"); };
void (*DumpBump3DC)() = [] { unanswered("DumpBump3DC"); };
int exit_settings = 0;
void (*SettingsC)() = [] {
    unanswered("SettingsC");
    // Set after the answer is taken, and to the same value whatever that answer was.
    exit_settings = -1;
};
void (*GeneralViewC)() = [] { unanswered("GeneralViewC"); };
// The log name is CalculateC although the pointer is CalculateDialogC; whatever matches on the log
// must look for the former.
void (*CalculateDialogC)() = [] { StandIn("CalculateC"); };
void (*SetCalculateBarC)(int, float) = [](int bar, float value) {
    char t[48];
    // Three decimals always, so bar 2 at 0.5 is logged as "2 0.500"; snprintf keeps the text
    // within the buffer.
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
// Has no default function, so it must be tested for null before it is called.
void (*DrawShellWindowsHook)() = nullptr;

// Each pointer below is set to a function built on its own address. The same address must stand in
// a row of OneWindowDialogs, or the first call stops in rowOf.
void (*FactorParamC)() = shown<&FactorParamC>;
void (*QuickSetOfScriptC)() = shown<&QuickSetOfScriptC>;
void (*GenerateHazardMorphC)() = shown<&GenerateHazardMorphC>;
void (*MetaC)() = shown<&MetaC>;
void (*EquationC)() = shown<&EquationC>;
void (*SprayC)() = shown<&SprayC>;
// Takes a number, so it uses shownWith, and its row fills the openWith column instead of open.
void (*SetColorC)(int) = shownWith<&SetColorC>;
void (*DimensionsC)() = shown<&DimensionsC>;
void (*ObjCooRotC)() = shown<&ObjCooRotC>;
void (*ScalingXYZC)() = shown<&ScalingXYZC>;
void (*ScalingMappingC)() = shown<&ScalingMappingC>;
void (*DisplaceC)() = shown<&DisplaceC>;
void (*WarpC)() = shown<&WarpC>;
void (*FractalC)() = shown<&FractalC>;
void (*Cutting3X3C)() = shown<&Cutting3X3C>;
void (*ParamsValueDLC)() = shown<&ParamsValueDLC>;
void (*PopulatedC)() = shown<&PopulatedC>;
void (*PMeshesC)() = shown<&PMeshesC>;
void (*GreenC)() = shown<&GreenC>;
void (*PlumeC)() = shown<&PlumeC>;
void (*ProceduralC)() = shown<&ProceduralC>;
void (*LandC)() = shown<&LandC>;
void (*WalkPosesC)() = shown<&WalkPosesC>;
void (*GenHighlightC)() = shown<&GenHighlightC>;
void (*ScaleC)() = shown<&ScaleC>;
void (*AnimInvertC)() = shown<&AnimInvertC>;
void (*SculptValidateC)() = shown<&SculptValidateC>;
void (*LenghtC)() = shown<&LenghtC>;
void (*TessRoundC)() = shown<&TessRoundC>;
void (*TessBumpC)() = shown<&TessBumpC>;
void (*GridC)() = shown<&GridC>;
void (*ShapedC)() = shown<&ShapedC>;
unsigned char LandDialog = 0, ParamsValueDialog = 0;
int REGARDSTOWINDMORPH = 0;
// The single point through which all one-window bridges pass: assigning another function here
// replaces the cancelling default for all of them at once.
void (*OpenOneWindowDialog)(const OneWindowDialog&, int) = cancelledDialog;

// The table is built on the first call and then kept, so the references handed out by rowOf stay
// valid.
const std::vector<OneWindowDialog>& OneWindowDialogs() {
    // The landscape dialog starts without a height image chosen.
    static auto noRaw = [] {
        std::free(InfosRaw_raw);
        // Set to null after the release so that opening the dialog again does not free the same
        // block twice; freeing null does nothing.
        InfosRaw_raw = nullptr;
    };
    // Each row fills exactly one of the fourth and fifth columns, open or openWith, and rowOf
    // finds it by that address. The last column is what cancelledDialog runs; the one before it is
    // not run by cancelledDialog.
    static const std::vector<OneWindowDialog> rows = {
        {"FactorParamC", "factor", "set", &FactorParamC, nullptr, nullptr, nullptr},
        {"QuickSetOfScriptC", "quickset", nullptr, &QuickSetOfScriptC, nullptr, nullptr, nullptr},
        {"GenerateHazardMorphC", "gen", nullptr, &GenerateHazardMorphC, nullptr, nullptr, nullptr},
        {"MetaC", "meta", nullptr, &MetaC, nullptr, nullptr, nullptr},
        {"EquationC", "equation", nullptr, &EquationC, nullptr, nullptr, nullptr},
        {"SprayC", "spray", nullptr, &SprayC, nullptr, nullptr, nullptr},
        {"SetColorC", "color", "setParam:", nullptr, &SetColorC, nullptr, nullptr},
        {"DimensionsC", "dim", "run", &DimensionsC, nullptr, nullptr, nullptr},
        {"ObjCooRotC", "coorot", "run", &ObjCooRotC, nullptr, nullptr, nullptr},
        {"ScalingXYZC", "scalingxyz", nullptr, &ScalingXYZC, nullptr, nullptr, nullptr},
        {"ScalingMappingC", "scalingmapping", nullptr, &ScalingMappingC, nullptr, nullptr, nullptr},
        {"DisplaceC", "displace", nullptr, &DisplaceC, nullptr, nullptr, nullptr},
        {"WarpC", "warp", nullptr, &WarpC, nullptr, nullptr, nullptr},
        {"FractalC", "fractal", nullptr, &FractalC, nullptr, nullptr, nullptr},
        {"Cutting3X3C", "cut", "set", &Cutting3X3C, nullptr, nullptr, nullptr},
        {"ParamsValueDLC", "falloff", "run", &ParamsValueDLC, nullptr, nullptr, [] { ParamsValueDialog = 0; }},
        {"PopulatedC", "populated", nullptr, &PopulatedC, nullptr, nullptr, nullptr},
        {"PMeshesC", "pmeshes", nullptr, &PMeshesC, nullptr, nullptr, nullptr},
        {"GreenC", "green", nullptr, &GreenC, nullptr, nullptr, nullptr},
        {"PlumeC", "fur", "set", &PlumeC, nullptr, nullptr, nullptr},
        {"ProceduralC", "procs", nullptr, &ProceduralC, nullptr, nullptr, nullptr},
        {"LandC", "land", nullptr, &LandC, nullptr, noRaw, [] { LandDialog = 0; }},
        {"WalkPosesC", "walk", "set", &WalkPosesC, nullptr, nullptr, nullptr},
        {"GenHighlightC", "high", nullptr, &GenHighlightC, nullptr, nullptr, [] { RETURNOFTHEREVENANT = 2; }},
        {"ScaleC", "scale", "set", &ScaleC, nullptr, nullptr, valueCancelled},
        {"AnimInvertC", "anim", nullptr, &AnimInvertC, nullptr, nullptr, nullptr},
        {"SculptValidateC", "sculpt", nullptr, &SculptValidateC, nullptr, nullptr, [] { RETURNOFTHEREVENANT = 1; }},
        {"GeneratedC", "generated", "set", &GeneratedC, nullptr, [] { PGEdit = PGActif; },
         [] { RETURNOFTHEREVENANT = 1; }},
        {"LenghtC", "len", "set", &LenghtC, nullptr, nullptr, valueCancelled},
        {"TessRoundC", "tessround", nullptr, &TessRoundC, nullptr, nullptr, tessRoundCancelled},
        {"TessBumpC", "tessbump", nullptr, &TessBumpC, nullptr, nullptr, tessBumpCancelled},
        {"GridC", "grid", nullptr, &GridC, nullptr, nullptr, CancelDialogUndoRecord},
        {"ShapedC", "shaped", nullptr, &ShapedC, nullptr, nullptr, CancelDialogUndoRecord},
        {"CloudsC", "clouds", nullptr, &CloudsC, nullptr, nullptr, [] { RETURNOFTHEREVENANT = 2; }},
    };
    return rows;
}

void UpdateDataC() {}

// CloudsC and GeneratedC are not defined with the pointers above, so they are assigned at run
// time, and this must be called before either is expected to open its dialog. Their rows are valid
// before that, since they hold only the addresses of the two pointers.
void SetGenerationBridges() {
    CloudsC = shown<&CloudsC>;
    GeneratedC = shown<&GeneratedC>;
}
