/*
 * Turns a click into an added object of the scene. It settles the picked point and the reasons to
 * refuse first, then takes the undo record, adjusts Pointer, and builds one of three things: a
 * marker cube for an impostor, geometry merged into the collecting object, or a new object. The
 * undo record must come before the scene changes. POZADDED_SINGLE_START carries the collecting
 * object's index from one click to the next.
 */
#include "editor/pose.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/picking.h"
#include "editor/viewaids.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Null stands for an index that no longer names an object, which lets a remembered index be tested
// before use.
CObject3D* poseAddedAt(int i) {
    ZOR& z = Scene;
    if (i < 0 || i >= z.NbAddedObjects || i >= SCENE_OBJECTS || !z.AddedObjects) return nullptr;
    return z.AddedObjects[i];
}

// Measured on the stored local vertices, before turn or position; -10000 when there are none.
float poseLargestY(const CObject3D* o) {
    float y = -10000.0f;
    for (int i = 0; i < o->nVertices; i++) y = std::max(y, o->Vertices[i].Stok.y);
    return y;
}

bool poseShift() { return TabKeys[329] == 1; }

// Does not check for room: PoseAdded refuses a full array before it gets here. The scene's list
// holds the pointer from then on.
void appendAdded(CObject3D* o) {
    ZOR& z = Scene;
    z.AddedObjects[z.NbAddedObjects++] = o;
}

}  // namespace

void PoseAdded() {
    ZOR& z = Scene;
    CObject3D* R = ReplicateAdded;
    if (!R) return;
    const int hit = POZADDED_SELECTMODE ? GetObjectMouseCloserPOZNOADD() : GetObjectMouseCloserPOZ();
    if (hit < 0) return;
    // What the pose will need, checked before anything changes.
    const int g = R->ImpostorIndex;  // the added object whose mesh an impostor uses
    CObject3D* source = R;
    if (g >= 0) {
        source = poseAddedAt(g);
        if (!source) {
            POK_INFO("The replicate's mesh object is no longer in the scene: nothing posed.");
            return;
        }
    }
    // Forgetting a vanished collecting object makes grouped false below, so this click starts a
    // new one.
    if (g < 0 && POZADDED_SINGLE_START >= 0 && !poseAddedAt(POZADDED_SINGLE_START)) POZADDED_SINGLE_START = -666;
    const bool grouped = g < 0 && POZADDED_SINGLE && POZADDED_SINGLE_START >= 0;
    // A grouped pose takes no new slot, so a full scene still accepts it.
    if (!grouped && z.NbAddedObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene holds 8192 added objects: nothing posed.");
        return;
    }
    TooltipMessage("POSE ADDED");
    Bouton[0] = 0;
    SELECTION = 0;
    // One record per click: the collecting object's copy when appending, else the added list.
    if (grouped) backup_undo(-666666, POZADDED_SINGLE_START);
    else backup_undo(-555, 0);
    // Height is left alone. An x of 1.27 becomes 1.2 and -1.27 becomes -1.2.
    Pointer.x = std::trunc(Pointer.x * 10.0f) * 0.1f;
    Pointer.z = std::trunc(Pointer.z * 10.0f) * 0.1f;
    // The probe's length comes from the stored radius, which the preview sets; a replicate posed
    // before any preview would probe nothing.
    if (R->Radius <= 0) R->Radius = R->CalculateRadius();
    if (POZADDED_SELECTMODE == 0)
        PlacingStackAndSnap(Pointer, R->Radius, PlacingFootprintOf(source, ROTATION_POZADDED));
    const CVector turn = vmake(0, (float)ROTATION_POZADDED, 0);
    if (g >= 0) {
        CObject3D* cube = new CObject3D;
        cube->Cube(0.5f, 0.5f, 0.5f);
        for (int f = 0; f < cube->nFaces; f++) cube->Faces[f].nT = 1023;
        ResetWO(cube);
        cube->Coo = Pointer;
        cube->Rot = turn;
        // Measured on the source mesh, not on the cube that stands for it.
        if (poseShift()) cube->Coo.y -= poseLargestY(source);
        std::free(cube->KeyNames);
        cube->KeyNames = strdup(("IMPOSTORNAME \"" + std::string(source->Name) + "\"").c_str());
        appendAdded(cube);
    } else if (grouped) {
        CObject3D* G = poseAddedAt(POZADDED_SINGLE_START);
        CObject3D* copy = R->Duplicate2();
        copy->Coo = Pointer;
        if (poseShift()) copy->Coo.y -= poseLargestY(copy);
        copy->Rot = turn;
        // Takes vertices from the copy's local space to the world, then into G's local space, so
        // G's own placement puts them back at the click. Without turns, with G at x 10 and the
        // copy at x 13, a vertex at 0 is stored as 3.
        const CMatrix T = PlacementMatrix(copy) * PlacementMatrix(G).Inverse4x4();
        for (int i = 0; i < copy->nVertices; i++) copy->Vertices[i].Stok = vmulPoint(copy->Vertices[i].Stok, T);
        G->Add(copy);
        G->Modified = 1;
        ReleaseObject(copy);
    } else {
        // Read before the append, this is the index the new object will get. It is set with
        // grouping off too, so switching grouping on later collects into the latest such object.
        POZADDED_SINGLE_START = z.NbAddedObjects;
        CObject3D* copy = R->Duplicate2();
        std::memset(copy->Name, 0, sizeof copy->Name);
        std::strcpy(copy->Name, "SINGLE");
        ReleaseKeys(copy);
        ResetWO(copy);
        copy->Coo = Pointer;
        copy->Rot = turn;
        if (poseShift()) copy->Coo.y -= poseLargestY(copy);
        appendAdded(copy);
    }
    FLAG_NEWOBJECT = 999;
}
