// Coplanar conflicts between objects.
#include "modelling/coplanar.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>

// Finds pairs of selected objects with faces in nearly the same plane and moves the later object
// of each pair back. The pair test leaves the matched normal in NCCO, which the push reads
// straight afterwards.
float CONST_REPLACEMENT_CONFLICT_COPLANAR = 0.088f;
CVector NCCO = {0, 0, 0};

static bool faceConflicts(const CFace& f, const CVector& n, const CVector& p)
{
    // With unit normals, 0.97 allows about 14 degrees of tilt. Only the first corner's plane
    // distance is compared, within about 0.0293, so faces apart in the same plane also match.
    return vdot(f.NormCalc, n) > 0.97f &&
           std::fabs(vdot(n, f.p0->Calc) - vdot(n, p)) < CONST_REPLACEMENT_CONFLICT_COPLANAR * 0.33333334f;
}

bool CoplanarConflict(CObject3D* o, CVector& point, CVector& normal)
{
    for (int j = 0; j < o->nFaces; j++)
        if (faceConflicts(o->Faces[j], normal, point)) return true;
    return false;
}

bool CoplanarConflictObjects(CObject3D* a, CObject3D* b)
{
    // Objects whose bounding spheres merely touch or lie apart skip the face-by-face search.
    if (vsub(a->Coo, b->Coo).Norme() >= a->Radius + b->Radius) return false;
    for (int i = 0; i < a->nFaces; i++) {
        const CVector n = a->Faces[i].NormCalc, p = a->Faces[i].p0->Calc;
        for (int j = 0; j < b->nFaces; j++)
            if (faceConflicts(b->Faces[j], n, p)) {
                NCCO = n;
                return true;
            }
    }
    return false;
}

static void dissociate(CObject3D** array, int count)
{
    if (count > SCENE_OBJECTS) count = SCENE_OBJECTS;
    for (int i = 0; i < count; i++)
        if (array[i]) {
            array[i]->Calculate();
            array[i]->Radius = array[i]->CalculateRadius();
        }
    for (int pass = 0; pass < 5; pass++)
        for (int i = 0; i < count; i++) {
            if (!WorldObjectSelected[i] || !array[i]) continue;
            for (int j = i + 1; j < count; j++) {
                if (!WorldObjectSelected[j] || !array[j]) continue;
                if (!CoplanarConflictObjects(array[i], array[j])) continue;
                // The push is three times the tolerance: a face 0.02 in front ends 0.068 behind,
                // clear of 0.0293.
                array[j]->Coo = vsub(array[j]->Coo, vscale(NCCO, CONST_REPLACEMENT_CONFLICT_COPLANAR));
                array[j]->Calculate();
            }
        }
}

void DissociateCoplanarsWorld() { dissociate(Scene.WorldObjects, Scene.NbWorldObjects); }
// Added objects are filtered by the same WorldObjectSelected flags, indexed by their own
// positions.
void DissociateCoplanarsAdded() { dissociate(Scene.AddedObjects, Scene.NbAddedObjects); }
