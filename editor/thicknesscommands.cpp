// The executor's cases of thickness, smoothing groups, face subdivision, the vertex layout, the
// alteration inside groups and the exchange of two objects' places.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "animation/bones/animclass.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "modelling/genparams.h"
#include "modelling/groups.h"
#include "modelling/subdivision.h"
#include "modelling/thickness.h"
#include "procedural/ribbon.h"
#include "scene/zor.h"
#include "textures/slotops.h"

#include <algorithm>
#include <vector>

namespace thicknesscmds {

using namespace meshedit;

bool shift() { return held(meshedit::KEY_LEFT_SHIFT); }

// 15884 to 15887: the message in multi-selection, then the current object thickened all the same.
void thickness(int id, int)
{
    if (TOGGLE_SELECTION) nothing();
    CObject3D* o = current();
    if (!o) return;
    RibbonCommand(id);
    if (CObject3D* r = current()) r->Modified = 1;
}

// 16255 to 16263: thickness of a scan along an axis, completed or not, in place.
void scanThickness(int id, int)
{
    if (TOGGLE_SELECTION) return nothing();
    CObject3D* o = current();
    if (!o) return;
    static const char* const TIPS[] = {"THICKNESS /X", "THICKNESS /Y", "THICKNESS /Z"};
    static const char* const COMPLETE[] = {"COMPLETE THICKNESS /X", "COMPLETE THICKNESS /Y", "COMPLETE THICKNESS /Z"};
    if (id >= 16261) {
        const int axis = id - 16261;
        CompleteThicknessDlg(o, axis);
        tooltip(COMPLETE[axis]);
    } else {
        // 16258 to 16260 are the same commands without their menu actions.
        const int axis = (id - 16255) % 3;
        MakeThicknessScan(o, axis, shift() ? 1 : 0);
        tooltip(TIPS[axis]);
    }
    o->Modified = 1;
}

// 57204: the tagged faces no longer share vertices with the others.
void smoothingGroup(int, int)
{
    if (TOGGLE_SELECTION) return;
    CObject3D* o = current();
    if (!o) return;
    if (o->nKeys > 0) return message("Cannot apply to morph object.");
    if (marksFromSelection(o) == 0) return message("You must select a group of Faces.");
    o->SmoothingGroupFaces();
    o->Modified = 1;
    tooltip("SMOOTHING GROUP");
}

// 57009: the tagged faces cut in four.
void tesselateFaces(int, int)
{
    if (TOGGLE_SELECTION) return;
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    busy();
    if (o->nFaces == 0 || marksFromSelection(o) == 0) return message(NO_FACES);
    CObject3D* n = o->TesselateSelected2(1);
    if (!n) return;
    clearFaceMarks(n);
    replace(i, n, KEEP_PLACEMENT | KEEP_NAME);
    tooltip("TESSELATE FACES");
}

// Whether the tags reset that the plain line "NURBS" does first would change what the
// subdivision of o reads (its tagged faces, alone subdivided, and its face flags).
bool tagsRead(const CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag || o->Faces[f].tag2 || o->Faces[f].Flag >= 3) return true;
    return false;
}

// 57011, 57013 (on the command worker): the subdivision smoothing, of the tagged faces where some
// are. A cancel leaves the object being subdivided as it was; over a selection those already
// replaced stay so, and the line the frame recorded names them alone. The plain line resets the
// tags first: a run that read tags names the objects done over a selection ("NURBS I...", which
// resets none) and is "NURBS TAGGED" on the current object.
void subdivision(int id, int)
{
    busy();
    CObject3D* (*level)(CObject3D*) = id == 57011 ? nurbs : nurbslow;
    const char* head = id == 57011 ? "NURBS" : "NURBSLOW";
    // The line the frame recorded with the command's record (none when the log had no room).
    const int at = nb_Undo > 0 && Undo[0].type == id ? Undo[0].log_count : -1;
    InitProgressBar("NURBS");
    if (TOGGLE_SELECTION) {
        int n = 0;
        CObject3D** l = list(n);
        std::vector<int> done;
        bool tagged = false;
        try {
            // The progress after each object is the worker's cancel point: a cancel there stops
            // before the next object.
            for (int i = 0; i < n; i++) {
                CommandCancelled();
                if (!WorldObjectSelected[i] || !l[i]) continue;
                const bool read = tagsRead(l[i]);
                if (replace(i, level(l[i]), KEEP_NOTHING)) {
                    done.push_back(i);
                    tagged = tagged || read;
                }
                SetValueProgressBar((float)(i + 1) / (float)n);
            }
            CommandCancelled();  // one that stopped the last subdivision
        } catch (...) {
            ScriptEditNameObjectsDone(at, head, done);
            throw;
        }
        if (tagged) ScriptEditNameObjectsDone(at, head, done);
    } else {
        int i = -1;
        CObject3D* o = current(i);
        if (o) {
            const bool read = tagsRead(o);
            CObject3D* r = level(o);
            CommandCancelled();
            if (r) {
                clearFaceMarks(r);
                if (replace(i, r, KEEP_PLACEMENT) && read)
                    ScriptEditTurnLast(at, head, id == 57011 ? "NURBS TAGGED" : "NURBSLOW TAGGED");
            }
        }
    }
    EndProgressBar();
    tooltip("NURBS");
}

// 57287: one vertex per face corner, in vertex selection.
void dispatchVertices(int, int)
{
    if (TOGGLE_SELECTION || !Scene.VertexSelection) return;
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    CObject3D* r = ReMakeVertices(o);
    if (!r) return;
    ADDSCRIPT("DISPATCHVERTICES");
    replace(i, r, KEEP_NOTHING);  // the copy carries the object's fields, as the keyword's does
}

// 16821, 16822: the groups inside the current object altered by a chosen scale.
void alterInside(int id, int)
{
    if (TOGGLE_SELECTION) return message("Only applies to a single object.");
    if (!current()) return;
    const float v = askValue("Choose Scale !", ScaleC);
    if (!(v > 0)) return;
    busy();
    BasicAlterInsideObjects(v, id == 16822 ? 1 : 0);
    if (CObject3D* o = current()) o->Modified = 1;
    tooltip("ALTERATION INSIDE");
}

// 57278: the current and the previous object change places in their list, with the records of
// the list's tables that follow an object.
void exchange(int, int)
{
    if (TOGGLE_SELECTION) return message("Can not be applied to selection.");
    ZOR& z = Scene;
    z.ResetWorldObjectsAndTexturesSuperRendu();
    int n = 0;
    CObject3D** l = list(n);
    const int a = z.CurrentWorldObject, b = z.PreviousWorldObject;
    if (a < 0 || a >= n || b < 0 || b >= n) return;
    std::swap(l[a], l[b]);
    if (TOGGLE_ADDED) {
        std::swap(z.AddedVisible[a], z.AddedVisible[b]);
        std::swap(z.AddedShadowsToggle[a], z.AddedShadowsToggle[b]);
        std::swap(z.AddedAnimated[a], z.AddedAnimated[b]);
        std::swap(z.AddedCollisionShape[a], z.AddedCollisionShape[b]);
        std::swap(z.AddedAnimationState[a], z.AddedAnimationState[b]);
        if (z.AddedTransforms)
            for (int k = 0; k < 4; k++) std::swap(z.AddedTransforms[a][k], z.AddedTransforms[b][k]);
    } else {
        std::swap(z.WorldVisible[a], z.WorldVisible[b]);
        std::swap(z.WorldShadowsToggle[a], z.WorldShadowsToggle[b]);
        std::swap(z.WorldAnimated[a], z.WorldAnimated[b]);
        std::swap(z.WorldSmoothing[a], z.WorldSmoothing[b]);
        if (z.WorldTrees) std::swap(z.WorldTrees[a], z.WorldTrees[b]);
    }
    // The keyframe tracks follow their objects: the base placement and every key (the whole
    // tracks, the last key too, so that no frame poses one object with the other's keys).
    if (anim_class* anim = z.AnimContainer)
        if (anim->active && anim->frame > 0) {
            if (TOGGLE_ADDED) {
                std::swap(anim->startPositionAdded[a], anim->startPositionAdded[b]);
                std::swap(anim->startRotationAdded[a], anim->startRotationAdded[b]);
                std::swap(anim->positionAddedKeys[a], anim->positionAddedKeys[b]);
                std::swap(anim->rotationAddedKeys[a], anim->rotationAddedKeys[b]);
                std::swap(anim->quaternionAddedKeys[a], anim->quaternionAddedKeys[b]);
            } else {
                std::swap(anim->startPosition[a], anim->startPosition[b]);
                std::swap(anim->startRotation[a], anim->startRotation[b]);
                std::swap(anim->positionKeys[a], anim->positionKeys[b]);
                std::swap(anim->rotationKeys[a], anim->rotationKeys[b]);
            }
        }
    for (int i = 0; i < n; i++)
        if (l[i]) l[i]->Modified = 1;
    ADDSCRIPT("XCHG");
}

const CommandRow ROWS[] = {
    {15884, thickness, false},      {15885, thickness, false},      {15886, thickness, false},
    {15887, thickness, false},      {16255, scanThickness, true},   {16256, scanThickness, true},
    {16257, scanThickness, true},   {16258, scanThickness, true},   {16259, scanThickness, true},
    {16260, scanThickness, true},   {16261, scanThickness, true},   {16262, scanThickness, true},
    {16263, scanThickness, true},   {57204, smoothingGroup, true},  {57009, tesselateFaces, true},
    {57011, subdivision, true},     {57013, subdivision, true},     {57287, dispatchVertices, true},
    {16821, alterInside, true},     {16822, alterInside, true},     {57278, exchange, true},
};

}  // namespace thicknesscmds

const CommandRow* ThicknessCommands(int& count) { return meshedit::rows(thicknesscmds::ROWS, count); }
