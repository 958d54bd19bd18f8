// Centroid subdivision: a face split in three around its own centroid vertex; no edge is split,
// so no vertex is shared between split faces and no T-junction appears.
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <vector>

using namespace refine;

namespace {

enum class Variant { All, Selected, Length };

// A first pass decides which faces split and counts them in k, k sizes the result, and a second
// pass emits the faces. The decisions are stored in split rather than worked out twice, so the
// second pass fills exactly the arrays that were sized.
CObject3D* tesselate3(CObject3D* src, Variant var, int t, float x)
{
    CObject3D* r = newResult(src);
    const int nv = src->nVertices, nf = src->nFaces;
    std::vector<char> split((size_t)(nf > 0 ? nf : 1), 0);
    const float xx = x * x;
    int k = 0;
    for (int i = 0; i < nf; i++) {
        CFace& f = src->Faces[i];
        bool s = false;
        if (var == Variant::All) s = true;
        else if (var == Variant::Selected) s = f.tag == t;
        else {
            // The Length variant records its decision in the source object: the face tags there
            // are overwritten with 0 or 1 and stay so after the call.
            f.tag = 0;
            const CVector& P0 = src->Vertices[f.v0].Stok;
            const CVector& P1 = src->Vertices[f.v1].Stok;
            const CVector& P2 = src->Vertices[f.v2].Stok;
            // Squared lengths avoid the roots. With x = 2 the limit is 4: one longer edge is
            // enough to split the face, and an edge of exactly 2 does not count.
            if (vdist2(P1, P0) > xx || vdist2(P2, P1) > xx || vdist2(P0, P2) > xx) {
                f.tag = 1;
                s = true;
            }
        }
        split[(size_t)i] = s ? 1 : 0;
        if (s) k++;
    }
    // A split face adds one vertex and turns into three. A mesh of 12 faces with 5 split gets 5
    // more vertices and 22 faces.
    allocate(r, nv + k, nf + 2 * k);
    if (nv > 0) std::memcpy(static_cast<void*>(r->Vertices), src->Vertices, sizeof(CVertex) * (size_t)nv);
    const float third = 0.33333334f;
    int j = 0, n = 0;
    for (int i = 0; i < nf; i++) {
        const CFace& f = src->Faces[i];
        auto carry = [&](CFace& d) {
            d.Norm = f.Norm;
            d.tag = f.tag;
            d.nT = f.nT;
            d.nT2 = f.nT2;
            d.flag = f.flag;
            if (var == Variant::All) {
                d.nL = f.nL;
                d.nLV = f.nLV;
                d.visited = f.visited;
            }
        };
        if (!split[(size_t)i]) {
            CFace& d = r->Faces[n++];
            d.Init(f.v0, f.v1, f.v2);
            carry(d);
            if (var == Variant::Selected) {
                d.mp0.x = f.mp0.x;
            } else {
                d.mp0 = f.mp0;
                d.mp1 = f.mp1;
                d.mp2 = f.mp2;
            }
            continue;
        }
        const CVertex& A = src->Vertices[f.v0];
        const CVertex& B = src->Vertices[f.v1];
        const CVertex& C = src->Vertices[f.v2];
        int c = nv + j++;
        CVertex& m = r->Vertices[c];
        m.Stok = vscale(vadd(vadd(A.Stok, B.Stok), C.Stok), third);
        // Not normalised, so the result is shorter than unit length where the corner normals
        // diverge.
        m.Norm = vscale(vadd(vadd(A.Norm, B.Norm), C.Norm), third);
        m.Map = v2((A.Map.x + B.Map.x + C.Map.x) * third, (A.Map.y + B.Map.y + C.Map.y) * third);
        // The centroid follows the first bone of corner v0 alone, at full weight, so the weights
        // still sum to 1.
        m.Bones[0] = A.Bones[0];
        m.Bones[1] = m.Bones[2] = m.Bones[3] = 0;
        m.Weights[0] = 1.0f;
        m.Weights[1] = m.Weights[2] = m.Weights[3] = 0.0f;
        // Averaged from the mapping of the face, which may differ from the Map of its vertices.
        CVector2 mc = v2((f.mp0.x + f.mp1.x + f.mp2.x) * third, (f.mp0.y + f.mp1.y + f.mp2.y) * third);
        const int v[3] = {f.v0, f.v1, f.v2};
        const CVector2 mp[3] = {f.mp0, f.mp1, f.mp2};
        for (int e = 0; e < 3; e++) {
            CFace& d = r->Faces[n++];
            // One triangle per edge, in the winding of the face: e = 2 gives v2, v0, centroid.
            d.Init(v[e], v[(e + 1) % 3], c);
            carry(d);
            if (var == Variant::Selected) {
                d.mp0.x = -1.0f;
            } else {
                d.mp0 = mp[e];
                d.mp1 = mp[(e + 1) % 3];
                d.mp2 = mc;
            }
        }
    }
    r->SetFaces();
    for (int i = 0; i < r->nFaces; i++) {
        r->Faces[i].tag = 0;
        r->Faces[i].tag2 = 0;
    }
    carrySettings(r, src);
    return r;
}

}  // namespace

CObject3D* CObject3D::Tesselate3() { return tesselate3(this, Variant::All, 0, 0.0f); }
CObject3D* CObject3D::TesselateSelected3(int t) { return tesselate3(this, Variant::Selected, t, 0.0f); }
CObject3D* CObject3D::TesselateLength32(float x) { return tesselate3(this, Variant::Length, 0, x); }
CObject3D CObject3D::TesselateLength3(float x) { return ObjectByValue(TesselateLength32(x)); }
