// Splitting objects into parts.
#include "modelling/parts.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<CObject3D*> SplitIntoElements(CObject3D* o)
{
    std::vector<CObject3D*> parts;
    CObject3D* d = o->Duplicate2();
    d->SetMappingFacesFromVertices();
    CObject3D* w = ConvertLinear(d, SMALLF, 100, 1);
    ReleaseObject(d);
    if (!w) return parts;
    for (int j = 0; j < w->nFaces; j++) {
        w->Faces[j].tag = 0;
        w->Faces[j].tag2 = 0;
    }
    const int k = w->TagSelectingFacesCloseNear() - 1;
    for (int t = 1; t <= k; t++) {
        CObject3D* e = w->DuplicateSelected2(t);
        if (!e) continue;
        if (e->nFaces == 0) {
            ReleaseObject(e);
            continue;
        }
        e->SetMappingVerticesFromFaces();
        std::snprintf(e->Name, sizeof e->Name, "ELEMENTS");
        e->CalculateNormals(-1);
        e->Full = 1;
        parts.push_back(e);
    }
    ReleaseObject(w);
    return parts;
}

void TagyCoplanarFaces(CObject3D* o, int f, int ref, int t)
{
    if (ref < 0 || ref >= o->nFaces) return;
    const CVector n = o->Faces[ref].Norm;
    // An explicit stack in place of the recursion: large coplanar regions would exhaust the call
    // stack. Neighbours are pushed in reverse so that the 0-1 branch is walked first.
    std::vector<int> stack{f};
    while (!stack.empty()) {
        const int g = stack.back();
        stack.pop_back();
        if (g < 0 || g >= o->nFaces) continue;
        CFace& face = o->Faces[g];
        if (face.tag != 0) continue;
        if (!(face.Norm.dot(n) > 1 - SMALLF2 || face.Norm.Norme2() < 0.01f)) continue;
        face.tag = t;
        stack.push_back(face.f20);
        stack.push_back(face.f12);
        stack.push_back(face.f01);
    }
}

int getnRT(int value, int* pairs, int count)
{
    for (int i = 0; i < count; i++)
        if (pairs[2 * i] == value) return i;
    return -1;
}

void RemodelizeTex(CObject3D* o)
{
    if (!o || o->nFaces <= 0) return;
    // Every texture number a face carries, in increasing order: numbers outside the usual
    // 0..4095 range get their block too instead of being looked up past a table.
    std::vector<int> numbers;
    for (int j = 0; j < o->nFaces; j++) numbers.push_back(o->Faces[j].nT);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    std::vector<CVertex> V;
    std::vector<CFace> F;
    std::vector<int> origin, index((size_t)o->nVertices);
    for (int k : numbers) {
        std::fill(index.begin(), index.end(), -1);
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            if (f.nT != k) continue;
            index[(size_t)f.v0] = index[(size_t)f.v1] = index[(size_t)f.v2] = 0;
        }
        for (int i = 0; i < o->nVertices; i++)
            if (index[(size_t)i] == 0) {
                index[(size_t)i] = (int)V.size();
                V.push_back(o->Vertices[i]);
                origin.push_back(i);
            }
        for (int j = 0; j < o->nFaces; j++) {
            CFace f = o->Faces[j];
            if (f.nT != k) continue;
            f.Init(index[(size_t)f.v0], index[(size_t)f.v1], index[(size_t)f.v2]);
            F.push_back(f);
        }
    }
    CVertex* nv = new CVertex[V.size()];
    CFace* nf = new CFace[F.size()];
    std::memcpy(static_cast<void*>(nv), V.data(), sizeof(CVertex) * V.size());
    std::memcpy(static_cast<void*>(nf), F.data(), sizeof(CFace) * F.size());
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = nv;
    o->Faces = nf;
    o->nVertices = (int)V.size();
    o->nFaces = (int)F.size();
    RemapKeys(o, origin.data());
    o->SetFaces();
    o->Full = 1;
    o->Modified = 1;
}

void RemodelizeTex(int i, int added)
{
    CObject3D** array = added ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= count || i >= SCENE_OBJECTS) return;
    RemodelizeTex(array[i]);
}
