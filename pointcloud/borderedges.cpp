/*
 * Finds the border of a mesh through its neighbour links and trims faces by tag.
 * FlattenEdgesSelect marks border vertices in tag2, KeepFacesTagged swaps in a reduced mesh, and
 * DecalRealSense chains them: cut by mapping, mark the new border, cut again.
 */
#include "pointcloud/borderedges.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <utility>

namespace {

// True when another face has an edge whose ends lie at the positions of a and b.
bool onEdgeOfAnotherFace(CObject3D* o, const CVector& a, const CVector& b, int face)
{
    // vdist2 is a squared distance, hence the squared tolerance.
    const float eps = SMALLF * SMALLF;
    for (int f = 0; f < o->nFaces; f++) {
        if (f == face) continue;
        const CFace& F = o->Faces[f];
        for (int k = 0; k < 3; k++) {
            const CVector& p = F.vp[k]->Stok;
            const CVector& q = F.vp[(k + 1) % 3]->Stok;
            if ((vdist2(p, a) < eps && vdist2(q, b) < eps) || (vdist2(p, b) < eps && vdist2(q, a) < eps)) return true;
        }
    }
    return false;
}

}  // namespace

void KeepFacesTagged(CObject3D* o, int k)
{
    CObject3D* K = o->DuplicateSelected2(k);
    if (!K) return;
    // After the swaps K holds the old arrays, so freeing K releases them.
    std::swap(o->Vertices, K->Vertices);
    std::swap(o->Faces, K->Faces);
    std::swap(o->nVertices, K->nVertices);
    std::swap(o->nFaces, K->nFaces);
    o->SetFaces();
    o->Modified = 1;
    K->Free();
    delete K;
}

void FlattenEdgesSelect(CObject3D* object, int mode, int selectedOnly)
{
    // Must come first: the loop below reads a negative f01, f12 or f20 as an edge without
    // neighbour.
    object->SetF012Near();
    for (int i = 0; i < object->nVertices; i++) {
        object->Vertices[i].tag2 = 0;
        object->Vertices[i].tag = 0;
    }
    if (mode != 0 && mode != 1) return;
    for (int f = 0; f < object->nFaces; f++) {
        const CFace& F = object->Faces[f];
        if (selectedOnly == 1 && F.tag2 == 0) continue;
        const int n[3] = {F.f01, F.f12, F.f20};
        for (int k = 0; k < 3; k++) {
            if (n[k] >= 0) continue;
            CVertex* a = F.vp[k];
            CVertex* b = F.vp[(k + 1) % 3];
            if (mode == 0 && !onEdgeOfAnotherFace(object, a->Stok, b->Stok, f)) continue;
            a->tag2 = b->tag2 = 1;
        }
    }
}

void DecalRealSense(CObject3D* object)
{
    for (int i = 0; i < object->nVertices; i++) {
        CVertex& v = object->Vertices[i];
        // For example (0.5, 0.05) becomes (0.505, -0.06), which is outside because of v.
        v.Map.x = v.Map.x * 0.98f + 0.015f;
        v.Map.y = v.Map.y - 0.11f;
        // A mapping that is not a number is outside too.
        v.tag = (v.Map.x >= 0.0f && v.Map.x <= 1.0f && v.Map.y >= 0.0f && v.Map.y <= 1.0f) ? 1 : 0;
    }
    for (int f = 0; f < object->nFaces; f++) {
        CFace& F = object->Faces[f];
        F.tag = (F.p0->tag == 1 && F.p1->tag == 1 && F.p2->tag == 1) ? 1 : 0;
    }
    KeepFacesTagged(object, 1);
    FlattenEdgesSelect(object, 1, 0);
    for (int f = 0; f < object->nFaces; f++) {
        CFace& F = object->Faces[f];
        // One border corner is enough, so faces touching the border at a single point go too. If
        // every face touches it, none is tagged 0 and the mesh stays whole.
        F.tag = (F.p0->tag2 == 1 || F.p1->tag2 == 1 || F.p2->tag2 == 1) ? 1 : 0;
    }
    KeepFacesTagged(object, 0);
    object->Modified = 1;
}
