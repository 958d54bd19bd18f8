// Moving the texture mapping between the vertices (Map) and the face corners (mp0..mp2).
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

int CObject3D::SetMappingVerticesFromFaces()
{
    // The split on light records first: per vertex slot its latest mapping, its use count and the
    // vertex it copies. The first nVertices slots are the vertices; a corner whose mapping is
    // farther than the tolerance from its vertex's latest one gets a slot of its own (earlier
    // copies are not searched). The list grows as the copies are made.
    struct Slot {
        CVector2 map;
        int uses;
        int origin;
    };
    std::vector<Slot> slots((size_t)nVertices);
    for (int i = 0; i < nVertices; i++) slots[(size_t)i] = {CVector2{0, 0}, 0, i};
    const float tol = SMALLF * SMALLF;
    const int nf = nFaces > 0 ? nFaces : 0;
    for (int j = 0; j < nf; j++) {
        // The face record is rebuilt in place: cleared, then the fields the split keeps.
        const CFace f = Faces[j];
        int v[3] = {f.v0, f.v1, f.v2};
        const CVector2 m[3] = {f.mp0, f.mp1, f.mp2};
        for (int c = 0; c < 3; c++) {
            Slot* s = &slots[(size_t)v[c]];
            if (s->uses > 0 && vdist2(s->map, m[c]) > tol) {
                const int origin = s->origin;
                v[c] = (int)slots.size();
                slots.push_back({CVector2{0, 0}, 0, origin});
                s = &slots.back();
            }
            s->map = m[c];
            s->uses++;
        }
        CFace& d = Faces[j];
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
    if (nf == 0) Faces = nullptr;
    nFaces = nf;
    // The vertices of exactly the slots, every byte zero but what a slot takes from its source:
    // position, bones and weights, second mark; then its mapping and use count.
    const int count = (int)slots.size();
    CVertex* vertices = count > 0 ? new CVertex[(size_t)count] : nullptr;
    if (count > 0) std::memset(static_cast<void*>(vertices), 0, sizeof(CVertex) * (size_t)count);
    std::vector<int> origin((size_t)count);
    for (int i = 0; i < count; i++) {
        const Slot& s = slots[(size_t)i];
        const CVertex& src = Vertices[s.origin];
        CVertex& n = vertices[i];
        n.Stok = src.Stok;
        n.Map2 = src.Map2;  // the eight bytes of Bones
        for (int k = 0; k < 4; k++) n.Weights[k] = src.Weights[k];
        n.tag2 = src.tag2;
        n.tag = s.uses;
        n.Map = s.map;
        origin[(size_t)i] = s.origin;
    }
    if (Vertices && nVertices > 0) delete[] Vertices;
    Vertices = vertices;
    nVertices = count;
    // Morph keys follow the split: every copy takes its source vertex's records, so each key
    // keeps one record per vertex.
    RemapKeys(this, origin.data());
    SetFaces();
    CalculateNormals(-1);
    return 1;
}
