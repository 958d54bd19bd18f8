// Moving the texture mapping between the vertices (Map) and the face corners (mp0..mp2).
#include "mesh/object3d.h"
#include "mesh/refine.h"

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
    // The work area starts with the source vertices and grows by doubling as copies are made,
    // instead of a fixed 16 slots per vertex: no corner can run past its end, and a large mesh
    // with few seams does not reserve sixteen times its vertices.
    std::vector<CVertex> slots((size_t)nVertices);
    if (!slots.empty()) std::memset(static_cast<void*>(slots.data()), 0, sizeof(CVertex) * slots.size());
    int count = nVertices;
    std::vector<int> origin((size_t)nVertices);  // source vertex of every slot
    for (int i = 0; i < nVertices; i++) {
        CVertex& s = slots[(size_t)i];
        s.Stok = Vertices[i].Stok;
        s.Map2 = Vertices[i].Map2;  // the eight bytes of Bones
        for (int k = 0; k < 4; k++) s.Weights[k] = Vertices[i].Weights[k];
        s.tag2 = Vertices[i].tag2;
        s.tag = 0;
        origin[(size_t)i] = i;
    }
    const float tol = SMALLF * SMALLF;
    std::vector<CFace> faces((size_t)nFaces);
    if (!faces.empty()) std::memset(static_cast<void*>(faces.data()), 0, sizeof(CFace) * faces.size());
    for (int j = 0; j < nFaces; j++) {
        const CFace& f = Faces[j];
        int v[3] = {f.v0, f.v1, f.v2};
        const CVector2 m[3] = {f.mp0, f.mp1, f.mp2};
        for (int c = 0; c < 3; c++) {
            CVertex* s = &slots[(size_t)v[c]];
            if (s->tag > 0 && vdist2(s->Map, m[c]) > tol) {
                if ((size_t)count >= slots.size()) {
                    slots.resize(slots.size() * 2 + 16);
                    s = &slots[(size_t)v[c]];
                }
                CVertex& n = slots[(size_t)count];
                std::memset(static_cast<void*>(&n), 0, sizeof n);
                n.Stok = s->Stok;
                n.Map2 = s->Map2;
                for (int k = 0; k < 4; k++) n.Weights[k] = s->Weights[k];
                n.tag2 = s->tag2;
                n.tag = 0;
                origin.push_back(origin[(size_t)v[c]]);
                v[c] = count++;
                s = &n;
            }
            s->Map = m[c];
            s->tag++;
        }
        CFace& d = faces[(size_t)j];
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
    // The exact-size arrays replace this object's; everything else of the object stays.
    if (Vertices && nVertices > 0) delete[] Vertices;
    if (Faces && nFaces > 0) delete[] Faces;
    int nf = nFaces;
    allocate(this, count, nf);
    if (count > 0) std::memcpy(static_cast<void*>(Vertices), slots.data(), sizeof(CVertex) * (size_t)count);
    if (nf > 0) std::memcpy(static_cast<void*>(Faces), faces.data(), sizeof(CFace) * (size_t)nf);
    // Morph keys follow the split: every copy takes its source vertex's records, so each key
    // keeps one record per vertex.
    RemapKeys(this, origin.data());
    SetFaces();
    CalculateNormals(-1);
    return 1;
}
