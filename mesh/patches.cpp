// Curved-patch refinement: four-way splits whose midpoints are pushed along the interpolated
// normal by how much the edge bends away from the surface at its lower end.
#include "mesh/patches.h"

#include "mesh/object3d.h"
#include "mesh/quickedges.h"
#include "mesh/refine.h"

#include <cmath>
#include <cstdint>
#include <unordered_set>

using namespace refine;

int EDGEN(CObject3D& obj, int a, int b)
{
    for (int i = 0; i < obj.nFaces; i++) {
        const CFace& f = obj.Faces[i];
        if ((f.v0 == b && f.v1 == a) || (f.v1 == b && f.v2 == a) || (f.v2 == b && f.v0 == a)) return i;
    }
    return -1;
}

CObject3D* CObject3D::RTPatchSelected2Basic(int tag, float x)
{
    float R2 = 0.0f;
    for (int i = 0; i < nVertices; i++) {
        const CVector& p = Vertices[i].Stok;
        float d = p.x * p.x + p.y * p.y + p.z * p.z;
        if (d > R2) R2 = d;
    }
    float R = std::sqrt(R2);
    CObject3D* r = newResult(this);
    QuickEdges qe = {};
    qe.Init(nVertices);
    auto selected = [tag](const CFace& f) { return tag == -1 || f.tag == tag; };
    int t = 0, u = 0;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        if (!selected(f)) {
            u++;
            continue;
        }
        t++;
        qe.RegisterFace(f.v0, f.v1, f.v2);
    }
    qe.BuildArrays();
    // The directed edges of every face, so that the EDGEN test costs one look-up per edge.
    std::unordered_set<uint64_t> directed;
    directed.reserve((size_t)nFaces * 3);
    auto key = [](int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; };
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        directed.insert(key(f.v0, f.v1));
        directed.insert(key(f.v1, f.v2));
        directed.insert(key(f.v2, f.v0));
    }
    allocate(r, nVertices + qe.nEdges, 4 * t + u);
    if (nVertices > 0) std::memcpy(static_cast<void*>(r->Vertices), Vertices, sizeof(CVertex) * (size_t)nVertices);
    for (int k = 0; k < qe.nEdges; k++) {
        const int ia = qe.EdgeA[k], ib = qe.EdgeB[k];
        const CVertex& a = Vertices[ia];
        const CVertex& b = Vertices[ib];
        CVertex& m = r->Vertices[nVertices + k];
        m.Stok = vscale(vadd(b.Stok, a.Stok), 0.5f);
        m.Norm = vscale(vadd(b.Norm, a.Norm), 0.5f);
        m.Norm.Normalise();
        m.Map = mid2(a.Map, b.Map);
        m.Bones[0] = a.Bones[0];
        m.Bones[1] = b.Bones[0];
        m.Bones[2] = m.Bones[3] = 0;
        m.Weights[0] = 0.8f;
        m.Weights[1] = 0.2f;
        m.Weights[2] = m.Weights[3] = 0.0f;
        // An object standing wholly at its origin (R = 0) has no scale for the push.
        if (R > 0.0f && directed.count(key(ib, ia))) {
            CVector d = vsub(b.Stok, a.Stok);
            float L = d.Norme();
            d.Normalise();
            float f = ((L * x) * vdot(d, a.Norm)) / R;
            m.Stok = vadd(m.Stok, vscale(m.Norm, f));
        }
    }
    int n = 0;
    for (int j = 0; j < nFaces; j++) {
        const CFace& f = Faces[j];
        auto carry = [&f](CFace& d) {
            d.Norm = f.Norm;
            d.tag = f.tag;
            d.tag2 = f.tag2;
            d.nT = f.nT;
            d.nT2 = f.nT2;
            d.nL = f.nL;
            d.flag = f.flag;
        };
        if (selected(f)) {
            CFace* out = &r->Faces[n];
            int m01 = nVertices + qe.Lookup(f.v0, f.v1), m12 = nVertices + qe.Lookup(f.v1, f.v2),
                m20 = nVertices + qe.Lookup(f.v2, f.v0);
            fourWay(out, f, m01, m12, m20);
            for (int k = 0; k < 4; k++) carry(out[k]);
            n += 4;
        } else {
            CFace& d = r->Faces[n++];
            d.Init(f.v0, f.v1, f.v2);
            carry(d);
            d.mp0 = f.mp0;
            d.mp1 = f.mp1;
            d.mp2 = f.mp2;
        }
    }
    r->SetFaces();
    for (int i = 0; i < r->nFaces; i++) {
        r->Faces[i].tag = 0;
        r->Faces[i].tag2 = 0;
    }
    qe.Free();
    carrySettings(r, this);
    return r;
}

CObject3D* CObject3D::RTPatchSelected2(int tag, float x)
{
    SetFaces();
    SetMappingFacesFromVertices();
    // The weld hands the key names over to its copy; they stay with this object. A faceless
    // object has no welded copy: its own vertices are split (there is nothing to split).
    char* names = KeyNames;
    CObject3D* W = ConvertLinearFull(SMALLF, 100.0f);
    if (!W) W = Duplicate2();
    if (names && W->KeyNames == names) {
        KeyNames = names;
        W->KeyNames = nullptr;
    }
    CObject3D* T = W->RTPatchSelected2Basic(tag, x);
    W->Free();
    delete W;
    T->SetMappingVerticesFromFaces();
    return T;
}

CObject3D* CObject3D::RTPatch2(float x) { return RTPatchSelected2(-1, x); }
CObject3D CObject3D::RTPatch(float x) { return ObjectByValue(RTPatchSelected2(-1, x)); }
CObject3D CObject3D::RTPatchSelected(int tag, float x) { return ObjectByValue(RTPatchSelected2(tag, x)); }
