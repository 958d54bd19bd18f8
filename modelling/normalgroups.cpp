/*
 * Collects faces into groups by flooding across shared edges while normals stay close, and
 * averages the normals of a finished group. The public fills differ only in the limits they hand
 * to one common routine, which uses the face tag both as its result and as its record of visited
 * faces, so tags must be zero wherever a fill may go.
 */
#include "modelling/normalgroups.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <vector>

namespace {

bool fill(CObject3D* object, int face, int value, float minDot, const CVector* cone, float coneDot, bool (*stop)() = nullptr)
{
    if (face < 0 || face >= object->nFaces || object->Faces[face].tag != 0) return !(stop && stop());
    // An explicit stack: the set tagged does not depend on the visiting order, and a large flat
    // region would otherwise nest one call per face.
    std::vector<int> stack{face};
    // Tagging on entry to the stack keeps a face from being pushed twice. This needs a non-zero
    // value, since zero means not yet visited.
    object->Faces[face].tag = value;
    for (size_t taken = 0; !stack.empty(); taken++) {
        if (stop && taken % 65536 == 0 && stop()) return false;
        const int f = stack.back();
        stack.pop_back();
        const CFace& F = object->Faces[f];
        for (int n : {F.f01, F.f12, F.f20}) {
            if (n < 0 || n >= object->nFaces || object->Faces[n].tag != 0) continue;
            if (!(vdot(object->Faces[n].Norm, F.Norm) > minDot)) continue;
            // With minDot 0.9, faces turning 20 degrees each (dot 0.94) would pass without end; a
            // coneDot of 0 still admits the one at 80 degrees from the start and refuses the one
            // at 100.
            if (cone && !(vdot(object->Faces[n].Norm, *cone) > coneDot)) continue;
            object->Faces[n].tag = value;
            stack.push_back(n);
        }
    }
    return true;
}

}  // namespace

void TagCloseToCloseFacesN(CObject3D* object, int face, int value, float minDot) { fill(object, face, value, minDot, nullptr, 0); }

void TagCloseToCloseFacesNCone(CObject3D* object, int face, int value, float minDot, float coneDot)
{
    if (face < 0 || face >= object->nFaces) return;
    const CVector start = object->Faces[face].Norm;
    fill(object, face, value, minDot, &start, coneDot);
}

bool TagCloseToCloseFacesNCone(CObject3D* object, int face, int value, float minDot, float coneDot, bool (*stop)())
{
    if (face < 0 || face >= object->nFaces) return !(stop && stop());
    const CVector start = object->Faces[face].Norm;
    return fill(object, face, value, minDot, &start, coneDot, stop);
}

CVector NormalPlane(CObject3D* object, int value)
{
    CVector sum = vmake(0, 0, 0);
    for (int j = 0; j < object->nFaces; j++)
        if (object->Faces[j].tag == value) vaccum(sum, object->Faces[j].Norm);
    sum.Normalise();
    return sum;
}
