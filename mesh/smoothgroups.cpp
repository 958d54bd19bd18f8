// Smoothing-group separation: the faces tagged 0 and those tagged 1 stop sharing vertices, so the
// normals no longer smooth across the border between the two groups.
#include "mesh/object3d.h"

#include <cstring>

void CObject3D::SmoothingGroupFaces()
{
    CObject3D *part[2] = {DuplicateSelected2(0), DuplicateSelected2(1)};
    int status = Status;
    int nv = 0, nf = 0;
    for (CObject3D *p : part)
        if (p) {
            nv += p->nVertices;
            nf += p->nFaces;
        }

    // The arrays are released; the parts are appended in order, group 0 first.
    delete[] Vertices;
    delete[] Faces;
    Vertices = nullptr;
    Faces = nullptr;
    nVertices = 0;
    nFaces = 0;
    float *oldKeys[1024];
    int keys = nKeys < 1024 ? nKeys : 1024;
    for (int k = 0; k < keys; k++) oldKeys[k] = Keys[k];

    if (nv > 0 && Init(nv, nf)) {
        int vAt = 0, fAt = 0;
        for (int g = 0; g < 2; g++) {
            CObject3D *p = part[g];
            if (!p) continue;
            for (int i = 0; i < p->nVertices; i++) {
                CVertex &d = Vertices[vAt + i];
                const CVertex &s = p->Vertices[i];
                // Only these fields come through; the others start from zero, not garbage.
                std::memset(static_cast<void *>(&d), 0, sizeof d);
                d.Stok = s.Stok;
                d.Map = s.Map;
                for (int c = 0; c < 4; c++) {
                    d.Index[c] = s.Index[c];
                    d.Weights[c] = s.Weights[c];
                }
            }
            for (int i = 0; i < p->nFaces; i++) {
                CFace &d = Faces[fAt + i];
                const CFace &s = p->Faces[i];
                std::memset(static_cast<void *>(&d), 0, sizeof d);
                d.v0 = s.v0 + vAt;
                d.v1 = s.v1 + vAt;
                d.v2 = s.v2 + vAt;
                d.Norm = s.Norm;
                d.nT = s.nT;
                d.nT2 = s.nT2;
                d.ref = s.ref;
                d.nL = s.nL;
                d.nLV = s.nLV;
                d.mp0 = s.mp0;
                d.mp1 = s.mp1;
                d.mp2 = s.mp2;
                d.Flag2 = s.Flag2;
                d.tag = 0;
                d.tag2 = (short)g;
                d.f01 = d.f12 = d.f20 = -1;
            }
            vAt += p->nVertices;
            fAt += p->nFaces;
        }
        SetFaces();
    }

    // The morph keys follow the vertices: the extractions carry each kept vertex's key record.
    for (int k = 0; k < keys; k++) {
        delete[] oldKeys[k];
        Keys[k] = nullptr;
        if (nVertices <= 0) continue;
        float *blk = new float[6 * (size_t)nVertices];
        int vAt = 0;
        for (CObject3D *p : part) {
            if (!p) continue;
            if (k < p->nKeys && p->Keys[k]) std::memcpy(blk + 6 * (size_t)vAt, p->Keys[k], sizeof(float) * 6 * (size_t)p->nVertices);
            vAt += p->nVertices;
        }
        Keys[k] = blk;
    }
    if (nVertices <= 0) nKeys = 0;

    CalculateNormals(-1);
    Status = status;
    Modified = 1;
    for (CObject3D *p : part)
        if (p) {
            p->Free();
            delete p;
        }
}
