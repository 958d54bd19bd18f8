// Length-driven subdivision: one pass that splits the faces with long edges into four (all
// edges long) or three (some edge short) at the midpoints of their long edges.
#include "mesh/object3d.h"
#include "mesh/quickedges.h"
#include "mesh/refine.h"

#include <vector>

using namespace refine;

namespace {

// Nb and Squared cut a face into four as soon as one edge is long; the others cut it into three
// when some edge is short, and Selected leaves faces without tag t whole.
enum class Variant { Plain, Map2, Selected, Nb, Squared };

// The three edge lengths v0-v1, v1-v2, v2-v0.
void lengths(const CObject3D* o, const CFace& f, float L[3])
{
    const CVector& P0 = o->Vertices[f.v0].Stok;
    const CVector& P1 = o->Vertices[f.v1].Stok;
    const CVector& P2 = o->Vertices[f.v2].Stok;
    L[0] = vsub(P1, P0).Norme();
    L[1] = vsub(P2, P1).Norme();
    L[2] = vsub(P0, P2).Norme();
}

// Squared lengths, to be compared with x * x and not with x.
void lengths2(const CObject3D* o, const CFace& f, float L[3])
{
    const CVector& P0 = o->Vertices[f.v0].Stok;
    const CVector& P1 = o->Vertices[f.v1].Stok;
    const CVector& P2 = o->Vertices[f.v2].Stok;
    L[0] = vdist2(P1, P0);
    L[1] = vdist2(P2, P1);
    L[2] = vdist2(P0, P2);
}

// The first loop marks each face and registers the edges to cut, the edge table then sizes the
// result and supplies the midpoint vertices, and the last loop emits the faces from the stored
// marks. The source object is written to as well: its faces receive the decision in tag or tag2.
CObject3D* tesselateLength(CObject3D* src, float x, Variant var, int t, int nLimit)
{
    CObject3D* r = newResult(src);
    const int nv = src->nVertices, nf = src->nFaces;
    // Above the limit the result is a plain copy with cleared tags, and the source faces are not
    // marked. A mesh of exactly nLimit faces is still subdivided.
    if (var == Variant::Nb && nf > nLimit) {
        allocate(r, nv, nf);
        if (nv > 0) std::memcpy(static_cast<void*>(r->Vertices), src->Vertices, sizeof(CVertex) * (size_t)nv);
        if (nf > 0) std::memcpy(static_cast<void*>(r->Faces), src->Faces, sizeof(CFace) * (size_t)nf);
        r->SetFaces();
        for (int i = 0; i < nf; i++) {
            r->Faces[i].tag = 0;
            r->Faces[i].tag2 = 0;
        }
        carrySettings(r, src);
        return r;
    }

    QuickEdges qe = {};
    qe.Init(nv);
    // 0 keeps the face whole, 1 makes three faces, 2 makes four. For mark 1, unsplit holds the
    // number of the edge that is kept.
    std::vector<int> mark((size_t)(nf > 0 ? nf : 1), 0);
    std::vector<int> unsplit((size_t)(nf > 0 ? nf : 1), -1);
    const float xx = x * x;
    int k1 = 0, k2 = 0;
    for (int i = 0; i < nf; i++) {
        CFace& f = src->Faces[i];
        const int v[3] = {f.v0, f.v1, f.v2};
        float L[3];
        int m = 0;
        if (var == Variant::Squared) {
            lengths2(src, f, L);
            f.tag = 0;
            if (L[0] > xx || L[1] > xx || L[2] > xx) {
                f.tag = 1;
                m = 2;
            }
        } else if (var != Variant::Selected || f.tag == t) {
            lengths(src, f, L);
            bool any = L[0] > x || L[1] > x || L[2] > x;
            // A corner that is not a number gives lengths neither long nor short: the face
            // stays whole (a split needs a short edge to keep).
            if (L[0] != L[0] || L[1] != L[1] || L[2] != L[2]) any = false;
            if (!any) m = 0;
            else if (var == Variant::Nb || (L[0] >= x && L[1] >= x && L[2] >= x)) m = 2;
            else m = 1;
        }
        if (m == 2) {
            qe.Register(v[0], v[1]);
            qe.Register(v[1], v[2]);
            qe.Register(v[2], v[0]);
            k2++;
        } else if (m == 1) {
            // Each short edge registers the other two; the last short edge stays whole.
            static const int order[3][4] = {{1, 2, 2, 0}, {0, 1, 2, 0}, {1, 2, 0, 1}};
            for (int e = 0; e < 3; e++)
                if (L[e] < x) {
                    qe.Register(v[order[e][0]], v[order[e][1]]);
                    qe.Register(v[order[e][2]], v[order[e][3]]);
                    // Mark 1 implies at least one edge below x, so this is set before the emitting
                    // loop uses it as an index. With x = 2 and lengths 1, 1, 3 it goes from 0 to
                    // 1, and the face is cut on edges 0 and 2.
                    unsplit[(size_t)i] = e;
                }
            k1++;
        }
        mark[(size_t)i] = m;
        if (var != Variant::Squared) f.tag2 = (short)m;
    }
    qe.BuildArrays();
    const int nNew = nv + qe.nEdges;
    // A cut into three adds two faces and a cut into four adds three: 10 faces with k1 = 2 and k2
    // = 3 become 23.
    allocate(r, nNew, nf + 2 * k1 + 3 * k2);
    if (nv > 0) std::memcpy(static_cast<void*>(r->Vertices), src->Vertices, sizeof(CVertex) * (size_t)nv);

    const bool keys = src->nKeys > 0 && (var == Variant::Plain || var == Variant::Map2 || var == Variant::Selected);
    if (keys) {
        allocateKeys(r, src, nNew, nv);
        // A midpoint takes the six key floats of its EdgeA end unchanged, so in the keys it
        // follows that end and is not interpolated. Key slots that are null in the source are
        // passed over.
        for (int k = 0; k < r->nKeys; k++)
            if (src->Keys[k])
                for (int e = 0; e < qe.nEdges; e++)
                    std::memcpy(keyRecord(r, k, nv + e), keyRecord(src, k, qe.EdgeA[e]), sizeof(float) * 6);
    }

    for (int e = 0; e < qe.nEdges; e++) {
        const CVertex& A = src->Vertices[qe.EdgeA[e]];
        const CVertex& B = src->Vertices[qe.EdgeB[e]];
        CVertex& m = r->Vertices[nv + e];
        m.Stok = vscale(vadd(A.Stok, B.Stok), 0.5f);
        m.Norm = vscale(vadd(A.Norm, B.Norm), 0.5f);
        m.Map = v2((A.Map.x + B.Map.x) * 0.5f, (A.Map.y + B.Map.y) * 0.5f);
        m.tag = A.tag;
        // Map2 occupies the same bytes as Bones, so a midpoint gets either an averaged Map2 or a
        // pair of bones; writing both would destroy the first.
        if (var == Variant::Map2) {
            m.Map2 = v2((A.Map2.x + B.Map2.x) * 0.5f, (A.Map2.y + B.Map2.y) * 0.5f);
        } else {
            m.Bones[0] = A.Bones[0];
            m.Bones[1] = B.Bones[0];
            m.Bones[2] = 0;
            m.Bones[3] = 0;
            m.Weights[0] = 0.8f;
            m.Weights[1] = 0.2f;
            m.Weights[2] = 0.0f;
            m.Weights[3] = 0.0f;
        }
    }

    auto mid = [](const CVector2& a, const CVector2& b) { return v2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); };
    int n = 0;
    for (int i = 0; i < nf; i++) {
        const CFace& f = src->Faces[i];
        const int v[3] = {f.v0, f.v1, f.v2};
        const CVector2 mp[3] = {f.mp0, f.mp1, f.mp2};
        auto emit = [&](int a, int b, int c, const CVector2& ma, const CVector2& mb, const CVector2& mc) {
            CFace& d = r->Faces[n++];
            if (var == Variant::Squared) {
                d.Norm = f.Norm;
                d.tag = f.tag;
                d.nT = f.nT;
                d.nT2 = f.nT2;
                d.flag = f.flag;
            } else {
                // The whole face is copied first and its corners and mapping are replaced
                // afterwards.
                d = f;
            }
            d.Init(a, b, c);
            d.mp0 = ma;
            d.mp1 = mb;
            d.mp2 = mc;
        };
        int m = mark[(size_t)i];
        if (m == 0) {
            emit(v[0], v[1], v[2], mp[0], mp[1], mp[2]);
        } else if (m == 2) {
            // Three corner triangles and the middle one c, a, b, all in the winding of the face.
            int a = nv + qe.Lookup(v[0], v[1]), b = nv + qe.Lookup(v[1], v[2]), c = nv + qe.Lookup(v[2], v[0]);
            CVector2 m01 = mid(mp[0], mp[1]), m12 = mid(mp[1], mp[2]), m20 = mid(mp[2], mp[0]);
            emit(v[0], a, c, mp[0], m01, m20);
            emit(c, a, b, m20, m01, m12);
            emit(v[1], b, a, mp[1], m12, m01);
            emit(v[2], c, b, mp[2], m20, m12);
        } else {
            // Edge P-Q is the one kept, M halves Q-R and N halves R-P. For e = 1, P is v1, Q is v2
            // and R is v0, so M lies on v2-v0 and N on v0-v1. Looking up the kept edge instead
            // could find no midpoint.
            int e = unsplit[(size_t)i];
            int P = e, Q = (e + 1) % 3, R = (e + 2) % 3;
            int M = nv + qe.Lookup(v[Q], v[R]), N = nv + qe.Lookup(v[R], v[P]);
            CVector2 mQR = mid(mp[Q], mp[R]), mRP = mid(mp[R], mp[P]);
            emit(v[Q], M, v[P], mp[Q], mQR, mp[P]);
            emit(v[P], M, N, mp[P], mQR, mRP);
            emit(N, M, v[R], mRP, mQR, mp[R]);
        }
    }
    r->SetFaces();
    for (int i = 0; i < r->nFaces; i++) {
        // tag2 was copied from the marked source faces and is cleared for all variants; this loop
        // leaves tag alone for Plain, Map2 and Selected.
        r->Faces[i].tag2 = 0;
        if (var == Variant::Nb || var == Variant::Squared) r->Faces[i].tag = 0;
    }
    carrySettings(r, src);
    qe.Free();
    return r;
}

}  // namespace

// One call is one pass and does not guarantee edges below x: an edge of 10 with x = 2 leaves
// halves of 5, so a caller that needs the limit has to repeat it.
CObject3D* CObject3D::TesselateLength2(float x) { return tesselateLength(this, x, Variant::Plain, 0, 0); }
CObject3D* CObject3D::TesselateLength2Map2(float x) { return tesselateLength(this, x, Variant::Map2, 0, 0); }
CObject3D* CObject3D::TesselateLengthSelected2(int t, float x)
{
    return tesselateLength(this, x, Variant::Selected, t, 0);
}
CObject3D* CObject3D::TesselateLengthNb2(float x, int n) { return tesselateLength(this, x, Variant::Nb, 0, n); }
CObject3D* CObject3D::TesselateLength42(float x) { return tesselateLength(this, x, Variant::Squared, 0, 0); }

CObject3D CObject3D::TesselateLength(float x) { return ObjectByValue(TesselateLength2(x)); }
CObject3D CObject3D::TesselateLengthSelected(int t, float x) { return ObjectByValue(TesselateLengthSelected2(t, x)); }
CObject3D CObject3D::TesselateLengthNb(float x, int n) { return ObjectByValue(TesselateLengthNb2(x, n)); }
CObject3D CObject3D::TesselateLength4(float x) { return ObjectByValue(TesselateLength42(x)); }
