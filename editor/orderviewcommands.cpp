// The small commands over the object lists and the view: the current object moved to the head or
// the end of its list, the daylight direction restored, the export dialogs, the solid and
// wireframe views, the view distance fitted to the scene, the display requests of the frame, the
// tool dialogs without a family of their own, the probe images, the transparency and colour marks,
// the smoothed normals and the grid layout of the selected world objects.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/mirrorfaces.h"
#include "editor/renderscene.h"
#include "editor/tagkeywords.h"
#include "editor/interactions.h"
#include "editor/tool_snapshot.h"
#include "editor/undo.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "scene/banks.h"
#include "procedural/probe.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <unistd.h>

#include <cmath>
#include <vector>

namespace orderview {

using meshedit::nothing;
using meshedit::tooltip;

bool anyObject() { return Scene.NbWorldObjects > 0 || Scene.NbAddedObjects > 0; }

// ------------------------------------------------------------------ list order
// 382, 383 (world list) and 385, 386 (added list): the current object to index 0 or to the last.
void moveInList(int id, int)
{
    ZOR& z = Scene;
    const bool added = id == 385 || id == 386;
    if (TOGGLE_SELECTION || (TOGGLE_ADDED != 0) != added) return nothing();
    const int count = added ? z.NbAddedObjects : z.NbWorldObjects;
    const int c = z.CurrentWorldObject;
    const bool first = id == 382 || id == 385;
    if (c < 0 || c >= count) return;
    if (first ? c <= 0 : c >= count - 1) return;
    const int to = first ? 0 : count - 1;
    if (added)
        MoveAddedTo(c, to);
    else
        MoveWorldTo(c, to);
    tooltip(added ? "CHANGE ADDED OBJECT INDEX" : "CHANGE WORLD OBJECT INDEX");
}

// 320 "Restore Vector": the saved daylight direction back, recorded.
void restoreDaylightVector(int, int)
{
    Scene.DaylightPosition = DAYLIGHTVECTORBACKUP;
    ADDSCRIPT("DAYLIGHTVECTOR", Scene.DaylightPosition);
}

// ------------------------------------------------------------------ exports
struct ExportRow {
    int id, format;
    void (**dialog)();
};
const ExportRow EXPORTS[] = {
    {236, 1, &Export0C},     {238, 2, &Export1C},     {532, 9, &Export2C},     {15565, 26, &Export2C},
    {15858, 29, &Export2C},  {16409, 33, &Export2C},  {16498, 34, &Export2C},  {57008, 25, &Export2C},
    {15770, 28, &Export2C},  {16408, 32, &Export2C},
};

void exportDialog(int id, int)
{
    if (!anyObject()) return nothing();
    for (const ExportRow& r : EXPORTS)
        if (r.id == id) {
            export_file_format = r.format;
            if (*r.dialog) (*r.dialog)();
            return;
        }
}

// ------------------------------------------------------------------ views and display requests
// 603 "Solid", 604 "Wireframe": every object's buffers made again in the new style.
void viewStyle(int id, int)
{
    TAG_VIEW_WIREFRAME = id == 604 ? 1 : 0;
    Touch();
}

// 615: the view distance that takes in every object's box (FitSceneView).
void fitScene(int, int)
{
    if (!anyObject()) return;
    FitSceneView();
}

void request(int id, int)
{
    switch (id) {
    case 16034:
    case 16080:
        TAG_SNAPSHOT_OBJECT = id == 16034 ? 3 : 33;
        SnapshotUndoRecord = UndoSerial();
        break;
    case 16738: TAG_PROBE_POSE = 1; break;
    case 16710: EDIT_COPYPASTE = 1; break;
    case 16711: EDIT_COPYPASTE = 2; break;
    case 490:
        TOGGLE_ARTIST_MESH = 1;
        Bouton[0] = 0;
        break;
    default: break;
    }
}

// 15566: the bank selection switch and its toolbar button.
void bankSelect(int, int)
{
    toggle_bank_select = toggle_bank_select ? 0 : 1;
    if (SendMessage) SendMessage(1, 12, 15566, toggle_bank_select ? 3 : 1);
}

// ------------------------------------------------------------------ tool dialogs
void open(void (*dialog)())
{
    if (dialog) dialog();
}

// 15400 "Cutting /XZ Vertical Planes".
void cutting(int, int)
{
    if (TOGGLE_ADDED || TOGGLE_SELECTION) return nothing();
    open(Cutting3X3C);
}
void walkPoses(int, int) { open(WalkPosesC); }
void procedural(int, int) { open(ProceduralC); }

// 629 "Flatten": the current object flattened onto the previous one.
void flatten(int, int)
{
    if (TOGGLE_ADDED || TOGGLE_SELECTION || Scene.CurrentWorldObject == Scene.PreviousWorldObject) return;
    open(FlattenC);
}

// 15664: the morph generator with wind and sway, for added objects.
void windSway(int, int)
{
    if (!TOGGLE_ADDED) return meshedit::message("Can not apply to World Object only Additionnals.");
    if (!anyObject()) return nothing();
    REGARDSTOWINDMORPH = 2;
    open(GenerateHazardMorphC);
}

// 16346: the fractal dialog from the current object.
void fractalBanks(int, int)
{
    BANK_OBJ_NUMBER = -1;
    if (Scene.CurrentWorldObject < 0) return nothing();
    initrandom();
    open(FractalC);
}

// 15727 (sky box) and 16076 (panorama): a picture from the image browser; a cancel ends it.
void probeImage(int id, int)
{
    LOADIMGLINK = 1;
    open(LoadIMGC2);
    while (LOADIMGLINK == 1) {
        // No pump, or the program quits: a cancel.
        if (!ReadEventsBridge || !ReadEventsBridge()) return;
        usleep(1000);
    }
    if (LOADIMGLINK >= 0) return;
    ProbeCommand(id, command_str);
}

// ------------------------------------------------------------------ marks and normals
// 230 "Set Transparency": the selected faces of the current object transparent.
void setTransparency(int, int)
{
    if (CObject3D* o = meshedit::current()) SetSelectedFacesTransparent(o);
}

// 235: every object of the active list opaque and white.
void resetMarks(int, int)
{
    int count = 0;
    CObject3D** list = meshedit::list(count);
    if (count <= 0) return nothing();
    for (int i = 0; i < count; i++) {
        CObject3D* o = list[i];
        if (!o) continue;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].ref = 0;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Diffuse.Init(1, 1, 1, 1);
    }
    Touch();
}

// 250 "Smooth Normals": normals smoothed across every face of the targets.
void smoothNormals(int, int)
{
    meshedit::busy();
    ADDSCRIPT("SMOOTHNORMALS");
    tooltip("SMOOTH NORMALS");
    meshedit::eachTarget([](int, CObject3D* o) {
        o->CalculateNormals2(-1);
        o->Modified = 1;
    });
    meshedit::idle();
}

// 15640: the selected world objects on a square grid about the origin, 1.5 of the largest planar
// radius apart.
void gridLayout(int, int)
{
    ZOR& z = Scene;
    if (!TOGGLE_SELECTION || z.NbWorldObjects <= 0 || TOGGLE_ADDED) return nothing();
    std::vector<CObject3D*> picked;
    float R = 0;
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (WorldObjectSelected[i] && z.WorldObjects[i]) {
            picked.push_back(z.WorldObjects[i]);
            R = std::fmax(R, z.WorldObjects[i]->CalculatePlanarRadius());
        }
    const int n = (int)picked.size();
    if (n == 0) return nothing();
    const int s = (int)std::sqrt((double)n), h = s / 2;
    const float step = 1.5f * R;
    for (int k = 0; k < n; k++) {
        picked[(size_t)k]->Coo = vmake((float)(k / s - h) * step, 0, (float)(k % s - h) * step);
        picked[(size_t)k]->Modified = 1;
    }
}

const CommandRow ROWS[] = {
    {382, moveInList, false},     {383, moveInList, false},       {385, moveInList, false},
    {386, moveInList, false},     {320, restoreDaylightVector, false},
    {236, exportDialog, false},   {238, exportDialog, false},     {532, exportDialog, false},
    {15565, exportDialog, false}, {15858, exportDialog, false},   {16409, exportDialog, false},
    {16498, exportDialog, false}, {57008, exportDialog, false},   {15770, exportDialog, false},
    {16408, exportDialog, false}, {603, viewStyle, false},        {604, viewStyle, false},
    {615, fitScene, false},       {16034, request, false},        {16080, request, false},
    {16738, request, false},      {16710, request, false},        {16711, request, false},
    {490, request, false},        {15566, bankSelect, false},     {15400, cutting, true},
    {15642, walkPoses, true},     {16410, procedural, true},      {629, flatten, true},
    {15664, windSway, true},      {16346, fractalBanks, true},    {15727, probeImage, true},
    {16076, probeImage, true},    {230, setTransparency, true},   {235, resetMarks, true},
    {250, smoothNormals, true},   {15640, gridLayout, true},
};

}  // namespace orderview

const CommandRow* OrderViewCommands(int& count) { return meshedit::rows(orderview::ROWS, count); }
