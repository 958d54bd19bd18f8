#include "editor/hoverpick.h"

#include <cmath>

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/editmodes.h"
#include "editor/picking.h"
#include "editor/posing.h"
#include "editor/skinnedview.h"
#include "modelling/replicate.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

SegmentList list_seg;

namespace {

constexpr int MAX_PICKED_FACES = 524288;

struct Best {
    float distance = 50000.0f;
    int result = -1;
};

// The first face of `faces` the ray hits with the facing sign: recorded, and taken when nearer
// than the best so far.
void firstHit(const MouseRay& ray, CObject3D* faces, float sign, bool added, bool steepPointer, int index, Best& best) {
    float any = 1e30f;  // every hit counts as the object's first
    CVector h;
    const int f = FaceSearch(ray, faces, sign, &any, &h, false, NO_SKIP, nullptr, true);
    if (f < 0) return;
    FACE = f;
    list_seg.hits.push_back({h, Camera});
    const float d = vsub(h, ray.C).Norme();
    if (!(d < best.distance)) return;
    const CFace& face = faces->Faces[f];
    FACE_NT = TEXTURE_FACE_POINTER = face.nT;
    if (faces->Rare->SecondTexture) FACE_NT2 = TEXTURE_FACE_POINTER2 = face.nT2;
    STATE_TOGGLE_ADDED = added ? 1 : 0;
    best.distance = d;
    best.result = index;
    const float ny = std::fabs(face.NormCalc.y);
    if (steepPointer ? ny < 0.1f : ny > 0.1f) Pointer = h;
}

}  // namespace

int TempGetObjectMouseCloser() {
    ZOR& z = Scene;
    // 1. Draw flags.
    Tag2SetDownDrawArtefact(&z);  // every object's draw flag, copies off under TAG_DONTDRAWIMP
    // 2-3.
    const MouseRay ray = GetMouseRay();
    FACE = -1;
    list_seg.Free();
    Best best;
    // 4. World objects.
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        const bool skinned = z.WorldTrees && z.WorldTrees[i];
        if (!(ObjTest(ray.C, ray.E, o) || skinned) || o->nFaces >= MAX_PICKED_FACES) continue;
        if (o->Status == 2 ? !FILTER_FULL : !FILTER_VOID) continue;
        if (!LayerShown(z, o, true) || !o->Status5) continue;
        if (!(lineDistance(ray, o->Coo) < (skinned ? 3 * o->Radius : o->Radius))) continue;
        float sign = -1.0f;
        if (skinned) {
            AltDOFrame(i);
        } else {
            o->Calculate();
            sign = o->Status == 0 ? 1.0f : -1.0f;
        }
        firstHit(ray, o, sign, false, o->Status == 0, i, best);
    }
    // 5. Added objects, unless a placing tool is on.
    if (!TOGGLE_POZADDED && !TOGGLE_POZGREEN && !ADD_PET_ON_FACE && !ADD_REP_SEGMENT)
        for (int j = 0; j < z.NbAddedObjects; j++) {
            CObject3D* o = z.AddedObjects[j];
            if (!o || !ObjTest(ray.C, ray.E, o) || o->nFaces >= MAX_PICKED_FACES) continue;
            if (!LayerShown(z, o, false) || !o->Status5) continue;
            const int s = o->AddedReference;
            CObject3D* source = s >= 0 && s < z.NbAddedObjects && s != j ? z.AddedObjects[s] : nullptr;
            CObject3D* faces = source ? source : o;
            if (!(lineDistance(ray, o->Coo) < faces->Radius)) continue;
            if (source) {
                // The source's faces where the copy stands (its normals turned only).
                CMatrix R, M;
                R.Id();
                R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
                M = R;
                M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
                source->Calculate(&M, &R);
            } else {
                o->Calculate();
            }
            firstHit(ray, faces, 1.0f, true, true, j, best);
        }
    return best.result;
}
