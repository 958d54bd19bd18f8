// Splitting objects into parts.
#include "modelling/parts.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Each group of faces (tags 1..k) of w as its own object, in one pass over the faces: the copy of
// the face extraction by tag (same fields, vertices in index order, morph keys carried), without
// rescanning the whole mesh once per group.
std::vector<CObject3D*> extractGroups(CObject3D* w, int k)
{
    std::vector<CObject3D*> parts;
    std::vector<int> start((size_t)k + 2, 0), faces((size_t)w->nFaces);
    for (int j = 0; j < w->nFaces; j++) {
        const int t = w->Faces[j].tag;
        if (t >= 1 && t <= k) start[(size_t)t + 1]++;
    }
    for (int t = 1; t <= k; t++) start[(size_t)t + 1] += start[(size_t)t];
    std::vector<int> fill(start.begin(), start.end());
    for (int j = 0; j < w->nFaces; j++) {
        const int t = w->Faces[j].tag;
        if (t >= 1 && t <= k) faces[(size_t)fill[(size_t)t]++] = j;
    }
    std::vector<int> index((size_t)w->nVertices, -1), used;
    for (int t = 1; t <= k; t++) {
        const int f0 = start[(size_t)t], f1 = start[(size_t)t + 1];
        if (f1 <= f0) continue;
        used.clear();
        for (int q = f0; q < f1; q++) {
            const CFace& f = w->Faces[faces[(size_t)q]];
            for (int v : {f.v0, f.v1, f.v2})
                if (index[(size_t)v] < 0) {
                    index[(size_t)v] = 0;
                    used.push_back(v);
                }
        }
        std::sort(used.begin(), used.end());
        for (size_t n = 0; n < used.size(); n++) index[(size_t)used[n]] = (int)n;
        const int V = (int)used.size(), F = f1 - f0;
        CObject3D* d = new CObject3D;
        CopyObjectName(d, w);
        d->Init(V, F);
        d->nKeys = w->nKeys;
        for (int m = 0; m < w->nKeys && m < 1024; m++) d->Keys[m] = new float[(size_t)V * 6]();
        d->KeyNames = CopyKeyNames(w);
        for (int n = 0; n < V; n++) {
            const CVertex& a = w->Vertices[used[(size_t)n]];
            CVertex& b = d->Vertices[n];
            b.Stok = a.Stok;
            b.Norm = a.Norm;
            b.Map = a.Map;
            b.Diffuse = a.Diffuse;
            std::memcpy(b.Index, a.Index, sizeof b.Index);
            b.tag2 = a.tag2;
            for (int m = 0; m < w->nKeys && m < 1024; m++)
                if (w->Keys[m]) std::memcpy(&d->Keys[m][6 * n], &w->Keys[m][6 * (size_t)used[(size_t)n]], 6 * sizeof(float));
        }
        for (int q = 0; q < F; q++) {
            const CFace& a = w->Faces[faces[(size_t)(f0 + q)]];
            CFace& b = d->Faces[q];
            b.v0 = index[(size_t)a.v0];
            b.v1 = index[(size_t)a.v1];
            b.v2 = index[(size_t)a.v2];
            b.Norm = a.Norm;
            b.tag = a.tag;
            b.nT = a.nT;
            b.nT2 = a.nT2;
            b.ref = a.ref;
            b.nL = a.nL;
            b.nLV = a.nLV;
            b.mp0 = a.mp0;
            b.mp1 = a.mp1;
            b.mp2 = a.mp2;
            b.tag2 = a.tag2;
        }
        for (int v : used) index[(size_t)v] = -1;
        d->SetFaces();
        CopyCarriedSettings(d, w);
        parts.push_back(d);
    }
    return parts;
}

}  // namespace

std::vector<CObject3D*> SplitIntoElements(CObject3D* o)
{
    CObject3D* d = o->Duplicate2();
    d->SetMappingFacesFromVertices();
    CObject3D* w = ConvertLinear(d, SMALLF, 100, 1);
    ReleaseObject(d);
    if (!w) return {};
    for (int j = 0; j < w->nFaces; j++) {
        w->Faces[j].tag = 0;
        w->Faces[j].tag2 = 0;
    }
    const int k = w->TagSelectingFacesCloseNear() - 1;
    std::vector<CObject3D*> parts = extractGroups(w, k);
    for (CObject3D* e : parts) {
        e->SetMappingVerticesFromFaces();
        std::snprintf(e->Name, sizeof e->Name, "ELEMENTS");
        e->CalculateNormals(-1);
        e->Full = 1;
    }
    ReleaseObject(w);
    return parts;
}

std::vector<CObject3D*> QuadrantsOf(CObject3D* o)
{
    std::vector<CObject3D*> parts;
    CObject3D* d = o->Duplicate2();
    const CVector offset = d->BoundingCentered();
    d->Coo.Init(d->Coo.x + offset.x, d->Coo.y + offset.y, d->Coo.z + offset.z);
    d->Rot.Init(0, 0, 0);
    d->SetF012();
    for (int j = 0; j < d->nFaces; j++) {
        CFace& f = d->Faces[j];
        f.tag = 0;
        const float x = (f.p0->Stok.x + f.p1->Stok.x + f.p2->Stok.x) / 3.0f;
        const float z = (f.p0->Stok.z + f.p1->Stok.z + f.p2->Stok.z) / 3.0f;
        f.tag3 = (short)(x <= 0 ? (z <= 0 ? 1 : 3) : (z <= 0 ? 2 : 4));
    }
    for (int q = 1; q <= 4; q++)
        for (int j = 0; j < d->nFaces; j++)
            if (d->Faces[j].tag3 == q) TagyCoplanarFaces(d, j, j, q);
    for (int t = 1; t <= 4; t++) {
        CObject3D* e = d->DuplicateSelected2(t);
        if (!e) continue;
        if (e->nFaces == 0) {
            ReleaseObject(e);
            continue;
        }
        resetobjecttags(e);
        e->Status = d->Status;
        e->Status2 = d->Status2;
        e->CalculateNormals(-1);
        e->Full = 1;
        parts.push_back(e);
    }
    ReleaseObject(d);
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
