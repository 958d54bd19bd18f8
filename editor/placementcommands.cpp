// The executor's cases that place objects relative to each other or to the origin, bake an
// object's placement or the scene's offset into the vertices, turn objects to the view or back to
// their oriented box, flatten a vertex selection onto its box, merge the selected world objects
// into one, move the current world object to the end of the added list, and mark objects as
// exterior.
#include "editor/commands.h"

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/dialogbridges.h"
#include "editor/listconversion.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/undo.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/creation.h"
#include "modelling/groups.h"
#include "modelling/orientedboxes.h"
#include "scene/deletion.h"
#include "scene/placement.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace placementcmds {

using namespace meshedit;

constexpr int MERGE_VERTICES = 150000, MERGE_FACES = 50000;
const char* const LIMITS = "You can not apply this without overpassing face and vertex limitation.";

// 16004 to 16006: the selected objects' common bounds centred on the origin, or their lowest or
// highest point put at height 0.
void groupPlacement(int id, int)
{
    if (!TOGGLE_SELECTION) return nothing();
    if (id == 16004) {
        BoundCenterGroupObjects();
        tooltip("BOUND CENTER SIMILI");
    } else if (id == 16005) {
        GroundGroupObjects();
        tooltip("GROUND SIMILI");
    } else {
        UpperGroupObjects();
        tooltip("UPPER SIMILI");
    }
}

// 16624: the current object's y rotation turned to the horizontal view direction (a quarter turn
// more with Shift).
void turnToView(int, int)
{
    CObject3D* o = current();
    if (!o) return;
    CVector d = vsub(Target, Camera);
    d.y = 0;
    // A vertical view has no horizontal direction to turn to.
    if (vdot(d, d) <= 0) return;
    d.Normalise();
    float a = std::atan2(d.z, d.x) * 57.29578f;
    if (held(KEY_LEFT_SHIFT)) a += 90;
    o->Rot.y = a;
    o->Modified = 1;
    tooltip("VERTICAL ORIENTATIOn TO VIEW");
}

CMatrix placementInverse(const CObject3D* o)
{
    const CMatrix M = PlacementMatrix(o);
    CMatrix I;
    I.Inverse4x4(M);
    return I;
}

// The local positions and normals of o from its calculated ones through M (the inverse of a
// placement).
void localFromCalculated(CObject3D* o, const CMatrix& M)
{
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Stok = vmulPoint(o->Vertices[v].Calc, M);
        o->Vertices[v].Norm = vmulDir(o->Vertices[v].NormCalc, M);
    }
}

// 16623: the current object takes the previous one's frame while staying where it is seen.
void samePlacement(int, int)
{
    int n = 0;
    CObject3D** l = list(n);
    const int a = Scene.CurrentWorldObject, b = Scene.PreviousWorldObject;
    if (a < 0 || a >= n || b < 0 || b >= n || !l[a] || !l[b]) return;
    CObject3D* A = l[a];
    CObject3D* B = l[b];
    const CMatrix M = placementInverse(B);
    A->Calculate();
    localFromCalculated(A, M);
    A->Coo = B->Coo;
    A->Rot = B->Rot;
    A->Modified = 1;
    tooltip("SAME COORDINATES AS PREVIOUS");
}

// 16721: the current object's placement baked into its vertices, at the origin unturned.
void placeToOrigin(int, int)
{
    CObject3D* o = current();
    if (!o) return;
    o->Calculate();
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Stok = o->Vertices[v].Calc;
        o->Vertices[v].Norm = o->Vertices[v].NormCalc;
    }
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].Norm = o->Faces[f].NormCalc;
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->Modified = 1;
}

// 16606: the scene moved by minus the placement offset, every object keeping its position and
// rotation values; the offset back to zero.
void fixOffset(int, int)
{
    ZOR& z = Scene;
    if (z.NbWorldObjects <= 0 && z.NbAddedObjects <= 0) return nothing();
    auto shift = [](CObject3D** objects, int count) {
        for (int i = 0; i < count && i < SCENE_OBJECTS; i++) {
            CObject3D* o = objects[i];
            if (!o) continue;
            o->Calculate();
            o->Modified = 1;
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Calc = vsub(o->Vertices[v].Calc, Decalage);
            const CMatrix M = placementInverse(o);
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vmulPoint(o->Vertices[v].Calc, M);
        }
    };
    shift(z.WorldObjects, z.NbWorldObjects);
    shift(z.AddedObjects, z.NbAddedObjects);
    Decalage = vmake(0, 0, 0);
}

// 15721: the linked added objects put down on the ground.
void toGround(int, int)
{
    ResetToGround();
    tooltip("SET TO GROUND");
}

// 15583: the position and rotation dialog of the current object.
void coordinatesDialog(int, int)
{
    if ((Scene.NbWorldObjects <= 0 && Scene.NbAddedObjects <= 0) || TOGGLE_SELECTION) return nothing();
    if (ObjCooRotC) ObjCooRotC();
}

// 16035: the selected vertices put onto the nearer face of the box across its longest axis (the
// farther one with Shift); nothing moves when the longest extent is shared.
void boxFlatten(int, int)
{
    if (Scene.NbWorldObjects <= 0 && Scene.NbAddedObjects <= 0) return nothing();
    if (!Scene.VertexSelection) return message("You must select vertices.");
    CObject3D* o = current();
    if (!o) return;
    o->Calculate();
    CVector lo, hi;
    BoxCalc(o, lo, hi);
    const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
    const float f = held(KEY_LEFT_SHIFT) ? -1.0f : 1.0f;
    int k = -1;
    if (ex > ey && ex > ez) k = 0;
    else if (ey > ex && ey > ez) k = 1;
    else if (ez > ex && ez > ey) k = 2;
    if (k >= 0) {
        double m = 0;
        int n = 0;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag2) {
                m += (&o->Vertices[v].Calc.x)[k];
                n++;
            }
        if (n) {
            const float mean = (float)(m / n), a = (&lo.x)[k], b = (&hi.x)[k];
            const float to = f * std::fabs(mean - b) >= f * std::fabs(mean - a) ? a : b;
            const CMatrix M = placementInverse(o);
            for (int v = 0; v < o->nVertices; v++)
                if (o->Vertices[v].tag2) {
                    (&o->Vertices[v].Calc.x)[k] = to;
                    o->Vertices[v].Stok = vmulPoint(o->Vertices[v].Calc, M);
                }
        }
    }
    o->CalculateNormals(-1);
    o->Modified = 1;
}

// 15842: the current object turned back to the base orientation of its oriented box.
void unorient(int, int)
{
    busy();
    if (TOGGLE_SELECTION) return nothing();
    tooltip("APPLY INVERSE ORIENTATION");
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    CTree* t = !TOGGLE_ADDED && Scene.WorldTrees && i < SCENE_OBJECTS ? Scene.WorldTrees[i] : nullptr;
    if (TOGGLE_ADDED) UnsetFromOrientedBox(o);
    else UnsetFromOrientedBox(o, t);
    o->Modified = 1;
}

// 15837: the groups inside the current object turned at random (by their normals' tilt with
// Shift, else up to a chosen angle).
void turnInside(int, int)
{
    if (held(KEY_LEFT_SHIFT)) {
        busy();
        BasicRotationInsideObjectsRandom(0, 1);
    } else {
        const float c = askValue("Choose Rotation !", ScaleC);
        if (!(c > 0)) return;
        busy();
        BasicRotationInsideObjectsRandom(c, 0);
    }
    if (CObject3D* o = current()) o->Modified = 1;
    tooltip("ROTATION INSIDE");
}

// 322: the view turned along the daylight (angles in 4096ths of a turn).
void cameraToDaylight(int, int)
{
    const CVector d = Scene.DaylightPosition;
    const double b = std::asin(std::fmax(-1.0, std::fmin(1.0, (double)-d.y))) * 651.8986;
    const double a = std::atan(d.x / d.z) * 651.8986;
    // A daylight without a direction leaves the view as it was.
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    Scene.ViewAngleB = (int)b;
    Scene.ViewAngleA = (int)a;
}

// 514: the selected world objects merged into one new world object centred on its box (the
// merge's capacities checked first, so a refusal changes nothing).
void mergeSelected(int, int)
{
    busy();
    if (TOGGLE_ADDED && !TOGGLE_TEMPNOADDED) return;
    TOGGLE_TEMPNOADDED = 0;
    ZOR& z = Scene;
    const int n = z.NbWorldObjects < SCENE_OBJECTS ? z.NbWorldObjects : SCENE_OBJECTS;
    long long nv = 0, nf = 0;
    int chosen = 0;
    for (int i = 0; i < n; i++)
        if (WorldObjectSelected[i] && z.WorldObjects[i]) {
            nv += z.WorldObjects[i]->nVertices;
            nf += z.WorldObjects[i]->nFaces;
            chosen++;
        }
    if (!chosen) return;
    if (nv > MERGE_VERTICES || nf > MERGE_FACES) return message(LIMITS);
    CGenerator gt(MERGE_VERTICES, MERGE_FACES);
    for (int i = 0; i < n; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!WorldObjectSelected[i] || !o) continue;
        o->Calculate();
        if (o->Status != 0) o->InverseOrientation();
        gt.AddCalc(o);
    }
    // The merged objects leave the list from the last, so the lower indices stay valid.
    for (int i = n - 1; i >= 0; i--)
        if (WorldObjectSelected[i] && z.WorldObjects[i]) DeleteWorldbyNum(i);
    TOGGLE_SELECTION = 0;
    BIDULE_SELECTED = 0;
    if (SendMessage) SendMessage(1, 12, 40179, 1);
    SELECT_OBJECT = PREVIOUS_CLICK = SELECTION = ENTERMOVING = 0;
    std::fill(WorldObjectSelected, WorldObjectSelected + SCENE_OBJECTS, 0);
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
    const int count = z.NbWorldObjects;
    if (z.CurrentWorldObject >= count) z.CurrentWorldObject = count - 1;
    if (z.PreviousWorldObject >= count) z.PreviousWorldObject = count - 1;
    CObject3D* m = gt.pResObjet();
    if (!m) return;
    m->SetRefTexture();
    const CVector c = m->BoundingCenter();
    m->BoundingCentered();
    m->Coo = c;
    m->Rot = vmake(0, 0, 0);
    m->Status = 0;
    m->Modified = 1;
    const int previous = z.CurrentWorldObject;
    AppendWorldObject(m);
    z.PreviousWorldObject = previous;
}

// 261: the current world object (or the selected ones) moved to the end of the added list.
void toLastAdded(int, int)
{
    ZOR& z = Scene;
    busy();
    z.ResetWorldObjectsAndTexturesSuperRendu();
    if (!TOGGLE_GREEN && !TOGGLE_SELECTION && !TOGGLE_ADDED) {
        const int i = z.CurrentWorldObject;
        if (i < 0 || i >= z.NbWorldObjects || !z.WorldObjects[i]) {
            nothing();
        } else if (ConvertToAddedLast(false) > 0) {
            ScriptEditAppend("CONVERT TO ADDED");
            const int n = z.CurrentWorldObject;
            CObject3D* o = z.AddedObjects[n];
            // The moved object's animation track holds its place at every key.
            anim_class* a = z.AnimContainer;
            if (a && a->frame > 0 && n >= 0 && n < ANIM_SLOTS && o) {
                a->startPositionAdded[n] = o->Coo;
                a->startRotationAdded[n] = o->Rot;
                for (int f = 0; f <= a->frame; f++) {
                    if (a->positionAddedKeys[n]) a->positionAddedKeys[n][f] = o->Coo;
                    if (a->rotationAddedKeys[n]) a->rotationAddedKeys[n][f] = o->Rot;
                }
            }
            if (SendMessage) SendMessage(1, 12, 40164, 3);
            tooltip("CONVERT TO ADDED");
        }
    } else if (TOGGLE_SELECTION && !TOGGLE_ADDED) {
        ScriptEditAppend("CONVERT TO ADDED");
        BIDULE_SELECTED = 0;
        // The moved object that was current stays current (none when it was not moved).
        const int c = z.CurrentWorldObject, before = z.NbAddedObjects;
        int r = -1, k = 0;
        for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i] && z.WorldObjects[i]) {
                if (i == c) r = before + k;
                k++;
            }
        ConvertToAddedLast(true);
        if (k > 0) z.PreviousWorldObject = before + k - 1;
        z.CurrentWorldObject = r;
        tooltip("CONVERT TO ADDED SELECTION");
    }
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) z.WorldVisible[i] = 1;
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) z.AddedVisible[i] = 1;
    FinishUndoMoves();
}

constexpr int SPLATS = 88;

void exteriorWorld(CObject3D* o)
{
    if (o->Status == 0) {
        o->InverseOrientation();
        o->Modified = 1;
    }
    o->Status = 2;
}

void exteriorAdded(CObject3D* o) { o->Status2 = (o->Status2 & 8) | 2; }

// 559: world objects made exterior (turned inside out from kind 0); added objects given the
// exterior placement kind, splat objects left as they are with a message.
void setExterior(int, int)
{
    if (!TOGGLE_ADDED) {
        if (TOGGLE_SELECTION) {
            tooltip("SET EXTERIOR");
            eachSelected([](int, CObject3D* o) { exteriorWorld(o); });
        } else if (CObject3D* o = current()) {
            tooltip("SET EXTERIOR");
            exteriorWorld(o);
        }
        return;
    }
    if (TOGGLE_SELECTION) {
        tooltip("SET EXTERIOR");
        bool splats = false;
        eachSelected([&](int, CObject3D* o) {
            if (o->Status >= SPLATS) splats = true;
            else exteriorAdded(o);
        });
        if (splats) message("There are splats, can not be modified.");
        return;
    }
    CObject3D* o = current();
    if (!o) return;
    tooltip("SET EXTERIOR");
    if (o->Status >= SPLATS) return message("This is splats, can not be modified.");
    exteriorAdded(o);
}

const CommandRow ROWS[] = {
    {16004, groupPlacement, false}, {16005, groupPlacement, false}, {16006, groupPlacement, false},
    {16624, turnToView, false},     {16623, samePlacement, false},  {16721, placeToOrigin, false},
    {16606, fixOffset, false},      {15721, toGround, false},       {15583, coordinatesDialog, false},
    {16035, boxFlatten, false},     {15842, unorient, false},       {15837, turnInside, false},
    {322, cameraToDaylight, false}, {514, mergeSelected, false},    {261, toLastAdded, true},
    {559, setExterior, false},
};

}  // namespace placementcmds

const CommandRow* PlacementCommands(int& count) { return meshedit::rows(placementcmds::ROWS, count); }
