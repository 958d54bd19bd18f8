// The tool dialogs over the scene (import, breaking, warp, fur, morph generation, impostors, the
// scene's data files) and the direct tools beside them: the texture quarters as images, the
// duplicates of a texture, the data-file list and the copy of the scene's files to its release.
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/interactions.h"
#include "editor/meshediting.h"
#include "editor/scenereport.h"
#include "editor/texturecommon.h"
#include "editor/texturequarters.h"
#include "animation/keyframes.h"
#include "modelling/fracture.h"
#include "mesh/object3d.h"
#include "scene/insidefiles.h"
#include "scene/zor.h"
#include "scriptlib/script_images.h"

#include <cstdio>

namespace tooldialogs {

using meshedit::message;
using meshedit::nothing;
using meshedit::tooltip;

const char* const PLAIN_ONLY = "Broke function applies only to a PLAIN/EXTERIOR world Object.";
const char* const DUAL_ONLY = "Broke patch function applies only to a dual selected world Object.";

void open(void (*dialog)())
{
    if (dialog) dialog();
}

bool anyObject() { return Scene.NbWorldObjects > 0 || Scene.NbAddedObjects > 0; }

// World object i when the index names one, else null.
CObject3D* worldAt(int i) { return i >= 0 && i < Scene.NbWorldObjects ? Scene.WorldObjects[i] : nullptr; }

// 40121 (and the dialog codes 650, 663) "Import", 16325 "Import Multiple".
void import(int id, int)
{
    if (Scene.RenderMode != 0) return message("You can not import meshes in this render mode.");
    // Into an empty scene: what comes in is framed once the browser has closed.
    FitSceneAfterImport = !anyObject();
    open(id == 16325 ? ImporterObjsC : ImporterC);
}

// 57024 "Create Broken Objects": the current world object, or the selected ones, broken.
void broken(int, int)
{
    SimiliVoronoiPatch = SimiliVoronoiPatchBroke = -1;
    if (TOGGLE_ADDED) return message("Broke function applies only to a PLAIN/EXTERIOR world object.");
    if (TOGGLE_SELECTION) {
        tooltip("BREAKING OBJECTS");
        return open(BrokenC);
    }
    const CObject3D* o = worldAt(Scene.CurrentWorldObject);
    if (!o) return nothing();  // an index outside the world list is never read
    if (o->Status == 0) return message(PLAIN_ONLY);
    tooltip("BREAKING OBJECT");
    open(BrokenC);
}

// 57217 "Create Broken Object Patch": the previous world object broken along the current one.
void brokenPatch(int, int)
{
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    SimiliVoronoiPatch = c;
    SimiliVoronoiPatchBroke = p;
    if (TOGGLE_ADDED) return message("Broke function applies only to a PLAIN/EXTERIOR world object.");
    if (TOGGLE_SELECTION) return message(DUAL_ONLY);
    const CObject3D* previous = worldAt(p);
    if (!previous || !worldAt(c)) {
        SimiliVoronoiPatch = SimiliVoronoiPatchBroke = -1;
        return nothing();
    }
    if (previous->Status == 0) return message(PLAIN_ONLY);
    if (p == c) return message(DUAL_ONLY);
    tooltip("BREAKING OBJECT");
    open(BrokenC);
}

// 57132 "Warp Object With Shaper", 57133 "Generate Oriented Fur": on the current world object.
void worldDialog(int id, int)
{
    if (TOGGLE_ADDED || !worldAt(Scene.CurrentWorldObject)) return nothing();
    open(id == 57132 ? WarpC : PlumeC);
}

// 15001 "Generate Morph Wind" (added objects, following the wind), 57170 "Create Hazard For
// Impostors Morph" (random poses).
void morphGenerator(int id, int)
{
    const bool wind = id == 15001;
    if (wind && !TOGGLE_ADDED) return message("Can not apply to World Object only Additionnals.");
    if (!anyObject()) return nothing();
    REGARDSTOWINDMORPH = wind ? 1 : 0;
    open(GenerateHazardMorphC);
}

// 57150 "Create Added Impostors": the grass dialog over the current world object.
void addedImpostors(int, int)
{
    CG_BANK = -1;
    if (!worldAt(Scene.CurrentWorldObject)) return nothing();
    open(MeshImpC);
}

// 15860 "Extract Image Impostors": the quarters of every texture in use as img0.png, img1.png, ...
void extractImages(int, int) { ExportTextureQuarters(); }

// 15889 "Delete Duplicates": the next frame's texture upkeep merges the copies of the texture chosen
// in the strip.
void deleteDuplicates(int, int)
{
    if (Scene.RenderMode != 0) return message("Optimizations of textures can not be run in Render mode");
    const int slot = texturecommon::GallerySlot();  // also left in TEXTURE_NT
    if (slot >= 0) OP_TEXTURES = slot;
}

void dataFiles(int, int) { open(InsideZORC); }
void clearDataFiles(int, int) { ClearInsideFiles(); }
void loadDataFilesFromScript(int, int) { LoadInsideFilesAllFromScript(Text_script_anim); }

// 16493 "Copy All Files to Release".
void copyToRelease(int, int)
{
    message("Do not forget to play the script before Release.");
    // Without a scene file the report goes beside the release folder, in the current folder.
    char report[sizeof current_path + 32];
    const int n = std::snprintf(report, sizeof report, "%s/includes_infos.txt", current_path);
    if (n < 0 || (size_t)n >= sizeof report) return message("The folder's path is too long for the release.");
    if (!LogSceneIncludes(report, 1) && !LastIncludeReport.failures.empty())
        message(LastIncludeReport.failures[0].c_str());
}

const CommandRow ROWS[] = {
    {40121, import, true},          {650, import, true},           {663, import, true},
    {16325, import, true},          {57024, broken, true},         {57217, brokenPatch, true},
    {57132, worldDialog, true},     {57133, worldDialog, true},    {15001, morphGenerator, true},
    {57170, morphGenerator, true},  {57150, addedImpostors, true}, {15860, extractImages, true},
    {15889, deleteDuplicates, true}, {57202, dataFiles, true},     {16014, clearDataFiles, true},
    {16015, loadDataFilesFromScript, true}, {16493, copyToRelease, true},
};

}  // namespace tooldialogs

const CommandRow* ToolDialogCommands(int& count) { return meshedit::rows(tooldialogs::ROWS, count); }
