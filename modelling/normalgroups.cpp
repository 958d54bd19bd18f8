#include "modelling/normalgroups.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <vector>

namespace {

void fill(CObject3D* object, int face, int value, float minDot, const CVector* cone, float coneDot)
{
    if (face < 0 || face >= object->nFaces || object->Faces[face].tag != 0) return;
    // An explicit stack: the set tagged does not depend on the visiting order, and a large flat
    // region would otherwise nest one call per face.
    std::vector<int> stack{face};
    object->Faces[face].tag = value;
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        const CFace& F = object->Faces[f];
        for (int n : {F.f01, F.f12, F.f20}) {
            if (n < 0 || n >= object->nFaces || object->Faces[n].tag != 0) continue;
            if (!(vdot(object->Faces[n].Norm, F.Norm) > minDot)) continue;
            if (cone && !(vdot(object->Faces[n].Norm, *cone) > coneDot)) continue;
            object->Faces[n].tag = value;
            stack.push_back(n);
        }
    }
}

}  // namespace

void TagCloseToCloseFacesN(CObject3D* object, int face, int value, float minDot) { fill(object, face, value, minDot, nullptr, 0); }

void TagCloseToCloseFacesNCone(CObject3D* object, int face, int value, float minDot, float coneDot)
{
    if (face < 0 || face >= object->nFaces) return;
    const CVector start = object->Faces[face].Norm;
    fill(object, face, value, minDot, &start, coneDot);
}

CVector NormalPlane(CObject3D* object, int value)
{
    CVector sum = vmake(0, 0, 0);
    for (int j = 0; j < object->nFaces; j++)
        if (object->Faces[j].tag == value) vaccum(sum, object->Faces[j].Norm);
    sum.Normalise();
    return sum;
}
