// The stand-ins of editor/hooks.h.
#include "editor/hooks.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/scenefilecommands.h"
#include "editor/macroanswers.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/tool_sculpt.h"
#include "gui/panel.h"
#include "platform/shell/events.h"
#include "modelling/clouds.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "modelling/replicate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/colorref.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

std::mutex standInMutex;
std::vector<std::string> standIns;
// Per-frame stand-ins would grow the log without end in a long run: it keeps the first lines.
constexpr size_t STAND_IN_LOG_LINES = 100000;
std::set<std::string> told;

}  // namespace

void StandIn(const char* name, const std::string& args) {
    std::lock_guard<std::mutex> lock(standInMutex);
    if (standIns.size() < STAND_IN_LOG_LINES)
        standIns.push_back(args.empty() ? std::string(name) : std::string(name) + " " + args);
    if (told.insert(name).second) std::fprintf(stderr, "kestomar: %s is not built yet\n", name);
}

std::vector<std::string> StandInLog() {
    std::lock_guard<std::mutex> lock(standInMutex);
    return standIns;
}

void ClearStandInLog() {
    std::lock_guard<std::mutex> lock(standInMutex);
    standIns.clear();
}

// ---------------------------------------------------------------- messages and dialogs

void GenerationDialog() {
    PGEdit = PGActif;
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("GeneratedC", a.text);
    RETURNOFTHEREVENANT = 1;  // OK and Cancel both end the wait
    if (a.kind == DialogAnswer::Cancel) return;
    int* numbers[6] = {&PGEdit.num, &PGEdit.dx, &PGEdit.dy, &PGEdit.dz, &PGEdit.p, &PGEdit.dq};
    for (size_t k = 0; k < 6; k++) a.Int(k, numbers[k]);
    int st[2] = {PGEdit.style == 0, PGEdit.style == 1}, ap[3] = {0, 0, 0}, ask = PGEdit.ask;
    a.Int(6, &st[0]);
    a.Int(7, &st[1]);
    for (size_t k = 0; k < 3; k++) a.Int(8 + k, &ap[k]);
    a.Int(11, &ask);
    if (a.values.size() > 6) PGEdit.style = st[1] ? 1 : st[0] ? 0 : PGEdit.style;
    for (int k = 0; k < 3; k++)
        if (a.values.size() > (size_t)(8 + k) && ap[k]) {
            PGEdit.application = k;
            break;
        }
    PGEdit.ask = ask ? 1 : 0;
    PGActif = PGEdit;
}

void SculptDialog() {
    std::string answer;
    const bool answered = TakeMacroAnswer(&answer);
    StandIn("SculptValidateC", answer);
    InitSculpt(answered && answer == "forget" ? Scene.CurrentWorldObject : -1);
    RETURNOFTHEREVENANT = 1;
}

void CloudsDialog() {
    static CloudsSettings settings;
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("CloudsC", a.text);
    if (a.kind == DialogAnswer::Cancel) {
        RETURNOFTHEREVENANT = 2;
        return;
    }
    RETURNOFTHEREVENANT = 1;
    if (a.kind == DialogAnswer::Ok) return;  // no field generated: no object
    int* fields[7] = {&settings.width, &settings.height, &settings.min, &settings.max,
                      &settings.seed, &settings.repeat, &settings.frame};
    for (size_t k = 0; k < 7; k++) a.Int(k, fields[k]);
    unsigned char* field = CloudsField(settings);
    if (obj_generated) ReleaseObject(obj_generated);
    obj_generated = CloudsMesh(settings, field);
    std::free(field);
    char line[160];
    std::snprintf(line, sizeof line, "CLOUDS DIM %d %d %d %d PARAMS %d %d %d", settings.width, settings.height,
                  settings.min, settings.max, settings.seed, settings.repeat, settings.frame);
    ADDSCRIPT(line);
}

void TessBumpDialog() {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("TessBumpC", a.text);
    if (a.kind == DialogAnswer::Cancel) {
        BumpIter = -1;
        return;
    }
    a.Int(0, &BumpIter);
    a.Int(1, &BumpScale);
    a.Int(2, &BumpBorders);
}

void ValueDialog() {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("LenghtC", a.text);
    choice_value = 0.0f;
    if (a.kind == DialogAnswer::Values && !a.values.empty()) choice_value = std::strtof(a.values[0].c_str(), nullptr);
    RETURNOFTHEREVENANT = 1;
}

void TessRoundValueDialog() {
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("TessRoundC", a.text);
    pv_var = a.kind == DialogAnswer::Cancel ? 0 : 1;
    if (a.kind == DialogAnswer::Values) a.Int(0, &pv_var_scale);
    TessRoundDialog = 0;
}

void GridDialog() { StandIn("GridC"); }
void ShapedDialog() { StandIn("ShapedC"); }

// ---------------------------------------------------------------- commands and options
void CommandNotBuilt(int id) { StandIn("RunCommand", std::to_string(id)); }


// ---------------------------------------------------------------- panels

// ---------------------------------------------------------------- view drawing

void AddSegment() { StandIn("AddSegment"); }
void AddPetOnFace() { StandIn("AddPetOnFace"); }
void DrawSillyReplicate() { StandIn("DrawSillyReplicate"); }
void DrawImpostor() { StandIn("DrawImpostor"); }
void DrawImpostorQuad() { StandIn("DrawImpostorQuad"); }

// ---------------------------------------------------------------- input, keys, layout
void ActDuplcate() { StandIn("ActDuplcate"); }

// ---------------------------------------------------------------- tools
void JustCloseEdgesSelect(CObject3D*) { StandIn("JustCloseEdgesSelect"); }
void JustOnlyCloseEdgesSelect(CObject3D*) { StandIn("JustOnlyCloseEdgesSelect"); }
void MapCoordSelect(CObject3D*, int up, int variant)
{
    StandIn("MapCoordSelect", std::to_string(up) + " " + std::to_string(variant));
    POK_ERRORMESSAGE("Not implemented: MapCoordSelect.");
}
void BordersDetect(CObject3D*, int side, int flag)
{
    StandIn("BordersDetect", std::to_string(side) + " " + std::to_string(flag));
    POK_ERRORMESSAGE("Not implemented: BordersDetect.");
}

// ---------------------------------------------------------------- bone-tree edits
