// Moving the texture mapping between the vertices (Map) and the face corners (mp0..mp2).
#include "mesh/mappingtransfer.h"

#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cstring>
#include <vector>

using namespace refine;

CObject3D* CObject3D::SetMappingFacesFromVertices()
{
    for (int i = 0; i < nFaces; i++) {
        CFace& f = Faces[i];
        f.mp0 = f.vp[0]->Map;
        f.mp1 = f.vp[1]->Map;
        f.mp2 = f.vp[2]->Map;
    }
    return this;
}

void SplitCornersByMapping(CFace* F, int nf, int nv, std::vector<MappingSlot>& slots)
{
    nv = nv > 0 ? nv : 0;
    slots.resize((size_t)nv);
    for (int i = 0; i < nv; i++) slots[(size_t)i] = {CVector2{0, 0}, 0, i};
    const float tol = SMALLF * SMALLF;
    for (int j = 0; j < nf; j++) {
        const CFace f = F[j];
        int v[3] = {f.v0, f.v1, f.v2};
        const CVector2 m[3] = {f.mp0, f.mp1, f.mp2};
        for (int c = 0; c < 3; c++) {
            MappingSlot* s = &slots[(size_t)v[c]];
            if (s->uses > 0 && vdist2(s->map, m[c]) > tol) {
                const int origin = s->origin;
                v[c] = (int)slots.size();
                slots.push_back({CVector2{0, 0}, 0, origin});
                s = &slots.back();
            }
            s->map = m[c];
            s->uses++;
        }
        CFace& d = F[j];
        std::memset(static_cast<void*>(&d), 0, sizeof d);
        d.Init(v[0], v[1], v[2]);
        d.mp0 = f.mp0;
        d.mp1 = f.mp1;
        d.mp2 = f.mp2;
        d.f01 = f.f01;
        d.f12 = f.f12;
        d.f20 = f.f20;
        d.flag = f.flag;
        d.nT = f.nT;
        d.nT2 = f.nT2;
        d.nL = f.nL;
        d.tag = f.tag;
        d.tag2 = f.tag2;
        d.tag3 = f.tag3;
        d.visited = f.visited;
        d.coef = f.coef;
    }
}

void SlotVertex(CVertex& n, const CVertex& src, const MappingSlot& s)
{
    std::memset(static_cast<void*>(&n), 0, sizeof n);
    n.Stok = src.Stok;
    n.Map2 = src.Map2;  // the eight bytes of Bones
    for (int k = 0; k < 4; k++) n.Weights[k] = src.Weights[k];
    n.tag2 = src.tag2;
    n.tag = s.uses;
    n.Map = s.map;
}

int CObject3D::SetMappingVerticesFromFaces()
{
    // The split on light records first (SplitCornersByMapping), the faces rebuilt in place; then
    // the vertices of exactly the slots.
    std::vector<MappingSlot> slots;
    const int nf = nFaces > 0 ? nFaces : 0;
    SplitCornersByMapping(Faces, nf, nVertices, slots);
    if (nf == 0) Faces = nullptr;
    nFaces = nf;
    const int count = (int)slots.size();
    std::vector<int> origin((size_t)count);
    if (count > 0 && count == nVertices) {
        // No corner was split: every slot is its own vertex, rewritten in place (a large mesh's
        // array is not made a second time).
        for (int i = 0; i < count; i++) {
            const CVertex src = Vertices[i];
            SlotVertex(Vertices[i], src, slots[(size_t)i]);
            origin[(size_t)i] = i;
        }
    } else {
        CVertex* vertices = count > 0 ? new CVertex[(size_t)count] : nullptr;
        for (int i = 0; i < count; i++) {
            SlotVertex(vertices[i], Vertices[slots[(size_t)i].origin], slots[(size_t)i]);
            origin[(size_t)i] = slots[(size_t)i].origin;
        }
        if (Vertices && nVertices > 0) delete[] Vertices;
        Vertices = vertices;
        nVertices = count;
    }
    // Morph keys follow the split: every copy takes its source vertex's records, so each key
    // keeps one record per vertex.
    RemapKeys(this, origin.data());
    SetFaces();
    CalculateNormals(-1);
    return 1;
}
