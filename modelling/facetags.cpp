#include "modelling/facetags.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/groupalter.h"

#include <vector>

void TagCloseToCloseFaces(CObject3D* obj, int start) { TagCloseToCloseFacesA(obj, start, 1); }

bool TAGCLOSE(CObject3D* obj, int face, int byIndex)
{
    if (!obj || face < 0 || face >= obj->nFaces) return false;
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].Tag3 = 0;
    obj->Faces[face].Tag3 = 1;
    if (byIndex)
        obj->SetF012();
    else
        obj->SetF012Near();
    TagCloseToCloseFaces(obj, face);
    return true;
}

void TagCoplanarFaces4(CObject3D* obj, int face, int ref)
{
    if (!obj || face < 0 || face >= obj->nFaces || ref < 0 || ref >= obj->nFaces) return;
    const CVector nref = obj->Faces[ref].Norm;
    auto accepted = [&](int f) {
        const CVector& n = obj->Faces[f].Norm;
        const float d = n.x * nref.x + n.y * nref.y + n.z * nref.z;
        return d > 1.0f - SMALLF2 || n.x * n.x + n.y * n.y + n.z * n.z < 0.01f;
    };
    // The walk of the recursive form: a face's first and second neighbours in full, then its
    // third; pushed in reverse so that they come off the stack in that order.
    std::vector<int> stack{face};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        CFace& F = obj->Faces[f];
        if (F.Tag3 != 0 || !accepted(f)) continue;
        F.Tag3 = 1;
        for (int h : {F.f20, F.f12, F.f01})
            if (h >= 0 && h < obj->nFaces) stack.push_back(h);
    }
}
