// Object merging, wrap-around moves and grid snapping.
#include "modelling/merging.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <climits>
#include <cmath>

int DOUBLE_SELECTION = 0;
unsigned char tag_faces_selected[65536];

void AddCalc(CObject3D* target, CObject3D* source)
{
    // M places the target in the world and T holds its rotation alone. Positions go back through
    // the inverse of M, but normals go through the inverse of T, because a direction must not pick
    // up the translation.
    CMatrix M, T;
    M.Id();
    M.RotationDegre(target->Rot);
    M.Translation(target->Coo);
    T.Id();
    T.RotationDegre(target->Rot);
    const CMatrix Mi = M.Inverse4x4(), Ti = T.Inverse4x4();
    source->Calculate();
    for (int i = 0; i < source->nVertices; i++) {
        CVertex& v = source->Vertices[i];
        v.Stok = vmulPoint(v.Calc, Mi);
        v.Norm = vmulDir(v.NormCalc, Ti);
    }
    for (int j = 0; j < source->nFaces; j++) source->Faces[j].Norm = vmulDir(source->Faces[j].NormCalc, Ti);
    target->Add(source);
}

// The centre must still lie strictly inside the boundary, and the jump is the full zone width, so
// the distance to the boundary carries over. With a.x = 0, b.x = 100, radius 5 and p.x = 98, type
// 0 gives -2, which a following type 1 test leaves alone because -2 is not above a.x.
bool XZWarpObject(CObject3D* object, CVector& a, CVector& b, int type)
{
    const float r = object->Radius;
    CVector& p = object->Coo;
    switch (type) {
    case 0:
        if (p.x < b.x && b.x < p.x + r) {
            p.x = p.x - b.x + a.x;
            return true;
        }
        return false;
    case 1:
        if (p.x > a.x && a.x > p.x - r) {
            p.x = p.x - a.x + b.x;
            return true;
        }
        return false;
    case 2:
        if (p.z < b.z && b.z < p.z + r) {
            p.z = p.z - b.z + a.z;
            return true;
        }
        return false;
    case 3:
        if (p.z > a.z && a.z > p.z - r) {
            p.z = p.z - a.z + b.z;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Truncation toward zero into 32 bits; values beyond the range (or NaN) saturate instead of
// being undefined.
static int trunc32(float x)
{
    if (!(x == x)) return 0;
    // As a float this limit rounds up to 2147483648, so the test catches every value too large for
    // the cast.
    if (x >= 2147483647.0f) return INT_MAX;
    if (x <= -2147483648.0f) return INT_MIN;
    return (int)x;
}

CVector Magnet(CVector& point, float step)
{
    // Truncation pulls negative values up towards zero: -7.5 with step 2 becomes -3.75, then -3,
    // then -6.
    const float k = 1.0f / step;
    return vmake((float)trunc32(point.x * k) * step, (float)trunc32(point.y * k) * step, (float)trunc32(point.z * k) * step);
}

void DoubleSelection()
{
    if (DOUBLE_SELECTION == 0) return;
    const int i = Scene.CurrentWorldObject;
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    CObject3D** objects = TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects;
    if (!objects || i < 0 || i >= n || i >= 8192 || !objects[i]) return;
    CObject3D* o = objects[i];
    const int mask = (int)sizeof tag_faces_selected;
    // Byte k of the mask serves vertex k and face k alike, and marks are only ever cleared here,
    // never set.
    if (Scene.VertexSelection)
        for (int k = 0; k < o->nVertices && k < mask; k++)
            if (o->Vertices[k].tag2 && !tag_faces_selected[k]) o->Vertices[k].tag2 = 0;
    if (Scene.FaceSelectionMode)
        for (int k = 0; k < o->nFaces && k < mask; k++)
            if (o->Faces[k].tag2 && !tag_faces_selected[k]) o->Faces[k].tag2 = 0;
}
