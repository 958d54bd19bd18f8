// Partition boxes of the scene's objects.
#include "scene/zor.h"

#include "mesh/object3d.h"

namespace {

// Fills each box as min and max pairs, x at 0 and 1, y at 2 and 3, z at 4 and 5, from either the
// Stok or the Calc vertices. World objects are done only for a negative index; added objects
// follow, first those with their own vertices, then the references. An object without vertices
// keeps the inverted start box, its minima above its maxima.
void boxOf(CObject3D* o, bool world)
{
    float* b = o->BoxMinMax;
    b[0] = b[2] = b[4] = 10000000.0f;
    b[1] = b[3] = b[5] = -10000000.0f;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = world ? o->Vertices[i].Calc : o->Vertices[i].Stok;
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) {
            if (c[k] < b[2 * k]) b[2 * k] = c[k];
            if (c[k] > b[2 * k + 1]) b[2 * k + 1] = c[k];
        }
    }
}

}  // namespace

void ZOR::CalcBox(CObject3D* object) { boxOf(object, false); }

void ZOR::Boxes() { Boxes(-1); }

void ZOR::Boxes(int n)
{
    if (n < 0) {
        for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++) {
            CObject3D* o = WorldObjects[i];
            if (!o) continue;
            o->Radius = o->CalculateRadius();
            o->Calculate();
            boxOf(o, true);
        }
    }
    const int first = n < 0 ? 0 : n;
    for (int i = first; i < NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = AddedObjects[i];
        if (!o || o->AddedReference >= 0) continue;
        o->Radius = o->CalculateRadius();
        o->Calculate();
        boxOf(o, true);
    }
    // References wait for this second loop so that a source with a higher index has its box ready.
    // Entries k / 2 pick the axis: a source at y 10 with a top of 12 gives a reference at y 15 a
    // top of 17.
    for (int i = first; i < NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = AddedObjects[i];
        if (!o || o->AddedReference < 0) continue;
        const int s = o->AddedReference;
        const CObject3D* src = s < NbAddedObjects && s < SCENE_OBJECTS ? AddedObjects[s] : nullptr;
        if (!src) {
            boxOf(o, false);
            continue;
        }
        o->Radius = src->Radius;
        const float d[3] = {o->Coo.x - src->Coo.x, o->Coo.y - src->Coo.y, o->Coo.z - src->Coo.z};
        for (int k = 0; k < 6; k++) o->BoxMinMax[k] = src->BoxMinMax[k] + d[k / 2];
    }
}
