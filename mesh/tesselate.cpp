// Midpoint subdivision: faces split in four at their edge midpoints (all faces, tagged faces, or
// only the edges between tagged vertices).
#include "mesh/edgesplit.h"
#include "mesh/object3d.h"
#include "mesh/quickedges.h"
#include "mesh/refine.h"

using namespace refine;

namespace {

// The mode decides what a midpoint vertex gets beyond position and mapping: Full also interpolates
// Calc and NormCalc, Selected and Split average Stok2, and Split alone takes bones from both ends.
enum class Mode { All, Full, Selected, Split };

CVector unitSum(const CVector& a, const CVector& b)
{
    CVector n = vadd(b, a);
    n.Normalise();
    return n;
}

// Midpoint vertex of edge a-b (a the lower index), by the rules of each operation.
void fillMidpoint(CVertex& m, const CVertex& a, const CVertex& b, Mode mode)
{
    m.Stok = vscale(vadd(b.Stok, a.Stok), 0.5f);
    m.Map = mid2(a.Map, b.Map);
    if (mode == Mode::Selected || mode == Mode::Split) m.Stok2 = vscale(vadd(b.Stok2, a.Stok2), 0.5f);
    if (mode == Mode::Full) {
        m.Calc = vscale(vadd(b.Calc, a.Calc), 0.5f);
        m.NormCalc = unitSum(a.NormCalc, b.NormCalc);
    }
    if (mode == Mode::Split) {
        // Left unnormalised, unlike the other modes: two unit normals 60 degrees apart average to
        // a length of about 0.87.
        m.Norm = vscale(vadd(b.Norm, a.Norm), 0.5f);
        // The first bone of the lower-index end gets 0.8 and that of the other end 0.2, so the
        // weights sum to 1. The return below skips the tag2 rule.
        m.Weights[0] = 0.8f;
        m.Weights[1] = 0.2f;
        m.Weights[2] = 0.0f;
        m.Weights[3] = 0.0f;
        m.Bones[0] = a.Bones[0];
        m.Bones[1] = b.Bones[0];
        m.Bones[2] = 0;
        m.Bones[3] = 0;
        return;
    }
    m.Norm = unitSum(a.Norm, b.Norm);
    // Weights and bones both come from a, so each weight stays with the bone it belongs to.
    for (int k = 0; k < 4; k++) m.Weights[k] = a.Weights[k];
    m.Map2 = a.Map2;  // the eight bytes of Bones, copied whole
    if (mode == Mode::Selected) m.tag2 = 1;
    else m.tag2 = (a.tag2 != 0 && b.tag2 != 0) ? 1 : 0;
}

// The face fields TesselateSelected2 carries.
void carrySelected(CFace& d, const CFace& s)
{
    d.Norm = s.Norm;
    d.tag = s.tag;
    d.tag2 = s.tag2;
    d.visited = s.visited;
    d.nT = s.nT;
    d.nT2 = s.nT2;
    d.nL = s.nL;
    d.flag = s.flag;
}

// All edges are registered first, so an edge shared by two faces has one entry. Entry k becomes
// vertex nv + k, and both faces find the same midpoint through Lookup, which keeps a closed mesh
// closed.
CObject3D* tesselateAll(CObject3D* src, Mode mode)
{
    CObject3D* r = newResult(src);
    QuickEdges qe = {};
    qe.Init(src->nVertices);
    for (int i = 0; i < src->nFaces; i++) {
        const CFace& f = src->Faces[i];
        qe.RegisterFace(f.v0, f.v1, f.v2);
    }
    qe.BuildArrays();
    int nv = src->nVertices;
    // Old vertices keep their indices and the midpoints follow them. A tetrahedron with 4
    // vertices, 6 edges and 4 faces becomes 10 vertices and 16 faces.
    allocate(r, nv + qe.nEdges, 4 * src->nFaces);
    if (nv > 0) std::memcpy(static_cast<void*>(r->Vertices), src->Vertices, sizeof(CVertex) * (size_t)nv);
    for (int k = 0; k < qe.nEdges; k++)
        fillMidpoint(r->Vertices[nv + k], src->Vertices[qe.EdgeA[k]], src->Vertices[qe.EdgeB[k]], mode);
    for (int j = 0; j < src->nFaces; j++) {
        const CFace& f = src->Faces[j];
        CFace* out = &r->Faces[4 * j];
        // The whole face is copied before fourWay sets the new corners; the other order would put
        // the old corners back.
        for (int k = 0; k < 4; k++) out[k] = f;
        fourWay(out, f, nv + qe.Lookup(f.v0, f.v1), nv + qe.Lookup(f.v1, f.v2), nv + qe.Lookup(f.v2, f.v0));
    }
    r->SetFaces();
    for (int i = 0; i < r->nFaces; i++) {
        r->Faces[i].tag = 0;
        r->Faces[i].tag2 = 0;
    }
    qe.Free();
    carrySettings(r, src);
    return r;
}

}  // namespace

CObject3D* CObject3D::Tesselate2() { return tesselateAll(this, Mode::All); }

CObject3D* CObject3D::Tesselate2full() { return tesselateAll(this, Mode::Full); }

CObject3D* CObject3D::TesselateSelected2(int tag)
{
    CObject3D* r = newResult(this);
    QuickEdges qe = {};
    qe.Init(nVertices);
    // t counts tagged faces, which give four each. u counts the output of the others: one per face
    // here, plus one per cut edge in the loop after BuildArrays. Two triangles sharing an edge,
    // one of them tagged, give t = 1 and u = 2, so 6 faces.
    int t = 0, u = 0;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        if (f.tag != tag) {
            u++;
            continue;
        }
        t++;
        qe.RegisterFace(f.v0, f.v1, f.v2);
    }
    qe.BuildArrays();
    // A face beside the tagged ones is cut at the midpoints of the edges it shares with them: an
    // edge running past a midpoint its neighbour has opened a closed mesh there.
    auto splitOf = [&qe](const CFace& f, int mid[3]) {
        const int v[3] = {f.v0, f.v1, f.v2};
        int s = 0;
        // Lookup is negative for an edge that no tagged face registered, so s counts the cut edges
        // and mid[k] keeps either the midpoint number or the miss.
        for (int k = 0; k < 3; k++) s += (mid[k] = qe.Lookup(v[k], v[(k + 1) % 3])) >= 0;
        return s;
    };
    // This count needs a loop of its own: a tagged face later in the array can still register an
    // edge of an earlier face.
    for (int i = 0; i < nFaces; i++) {
        int mid[3];
        if (Faces[i].tag != tag) u += splitOf(Faces[i], mid);
    }
    allocate(r, nVertices + qe.nEdges, 4 * t + u);
    if (nVertices > 0) std::memcpy(static_cast<void*>(r->Vertices), Vertices, sizeof(CVertex) * (size_t)nVertices);
    for (int k = 0; k < qe.nEdges; k++)
        fillMidpoint(r->Vertices[nVertices + k], Vertices[qe.EdgeA[k]], Vertices[qe.EdgeB[k]], Mode::Selected);
    int n = 0;
    for (int j = 0; j < nFaces; j++) {
        const CFace& f = Faces[j];
        int mid[3];
        // For a tagged face splitOf does not run and mid stays unset; the branch below does its
        // own lookups and continues before anything reads mid. An untagged face with all three
        // edges cut goes there too, its 1 + 3 faces already counted in u.
        const int s = f.tag == tag ? 3 : splitOf(f, mid);
        if (s == 3) {
            CFace* out = &r->Faces[n];
            fourWay(out, f, nVertices + qe.Lookup(f.v0, f.v1), nVertices + qe.Lookup(f.v1, f.v2),
                    nVertices + qe.Lookup(f.v2, f.v0));
            for (int k = 0; k < 4; k++) carrySelected(out[k], f);
            n += 4;
            continue;
        }
        // Corner c (0..2) or the midpoint of edge k (3 + k): vertex index and corner mapping.
        const int v[3] = {f.v0, f.v1, f.v2};
        const CVector2 mp[3] = {f.mp0, f.mp1, f.mp2};
        auto vert = [&](int c) { return c < 3 ? v[c] : nVertices + mid[c - 3]; };
        // The mapping midpoint comes from the face's own corners, not from the shared vertex, so
        // faces that map a common edge differently keep their own mapping.
        auto map = [&](int c) { return c < 3 ? mp[c] : mid2(mp[c - 3], mp[(c - 3 + 1) % 3]); };
        auto emit = [&](int a, int b, int c) {
            CFace& d = r->Faces[n++];
            d.Init(vert(a), vert(b), vert(c));
            carrySelected(d, f);
            d.mp0 = map(a);
            d.mp1 = map(b);
            d.mp2 = map(c);
        };
        if (s == 0) {
            emit(0, 1, 2);
        } else if (s == 1) {
            const int k = mid[0] >= 0 ? 0 : (mid[1] >= 0 ? 1 : 2);
            // Both halves keep the winding of the face. For k = 0 they are v0, midpoint, v2 and
            // v1, v2, midpoint.
            emit(k, 3 + k, (k + 2) % 3);
            emit((k + 1) % 3, (k + 2) % 3, 3 + k);
        } else {
            // S is shared by the two split edges: the corner not at the end of the unsplit one.
            const int un = mid[0] < 0 ? 0 : (mid[1] < 0 ? 1 : 2);
            // With un = 0 the edge v0-v1 stays whole: S = 2, P = 0, Q = 1, and the cut edges are
            // number S (v2-v0) and number Q (v1-v2). One triangle is cut off at S, and the
            // remaining quad is divided from the midpoint of edge Q to P.
            const int S = (un + 2) % 3, P = (S + 1) % 3, Q = (S + 2) % 3;
            emit(S, 3 + S, 3 + Q);
            emit(3 + Q, 3 + S, P);
            emit(3 + Q, P, Q);
        }
    }
    r->SetFaces();
    qe.Free();
    carrySettings(r, this);
    return r;
}

namespace {

// Edge k of a face (0: v0-v1, 1: v1-v2, 2: v2-v0) is split when split(f, k).
template <class Split>
CObject3D* splitEdges(CObject3D* o, Split split)
{
    const int nVertices = o->nVertices, nFaces = o->nFaces;
    CVertex* const Vertices = o->Vertices;
    CFace* const Faces = o->Faces;
    CObject3D* r = newResult(o);
    QuickEdges qe = {};
    qe.Init(nVertices);
    int total = 0;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        const int v[3] = {f.v0, f.v1, f.v2};
        int s = 0;
        for (int k = 0; k < 3; k++)
            if (split(f, k)) {
                qe.Register(v[k], v[(k + 1) % 3]);
                s++;
            }
        // s split edges make 1 + s faces, matching what the second loop emits in each of its four
        // cases.
        total += 1 + s;
    }
    qe.BuildArrays();
    allocate(r, nVertices + qe.nEdges, total);
    if (nVertices > 0) std::memcpy(static_cast<void*>(r->Vertices), Vertices, sizeof(CVertex) * (size_t)nVertices);
    for (int k = 0; k < qe.nEdges; k++)
        fillMidpoint(r->Vertices[nVertices + k], Vertices[qe.EdgeA[k]], Vertices[qe.EdgeB[k]], Mode::Split);
    int n = 0;
    for (int j = 0; j < nFaces; j++) {
        const CFace& f = Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        const CVector2 mp[3] = {f.mp0, f.mp1, f.mp2};
        bool sp[3];
        int s = 0;
        for (int k = 0; k < 3; k++) {
            // The predicate is asked again and must answer as it did in the counting loop: total
            // has sized the face array, and an edge split only now would have no registered
            // midpoint to look up.
            sp[k] = split(f, k);
            if (sp[k]) s++;
        }
        // Corner c (0..2) or the midpoint of edge k (3 + k): vertex index and corner mapping.
        auto vert = [&](int c) { return c < 3 ? v[c] : nVertices + qe.Lookup(v[c - 3], v[(c - 3 + 1) % 3]); };
        auto map = [&](int c) { return c < 3 ? mp[c] : mid2(mp[c - 3], mp[(c - 3 + 1) % 3]); };
        auto emit = [&](int a, int b, int c) {
            CFace& d = r->Faces[n++];
            d = f;
            d.Init(vert(a), vert(b), vert(c));
            d.mp0 = map(a);
            d.mp1 = map(b);
            d.mp2 = map(c);
            // Pieces of a split face get coef -1; a face left whole keeps the value copied from f.
            if (s >= 1) d.coef = -1.0f;
        };
        if (s == 0) {
            emit(0, 1, 2);
        } else if (s == 1) {
            int k = sp[0] ? 0 : (sp[1] ? 1 : 2);
            int A = k, B = (k + 1) % 3, C = (k + 2) % 3;
            emit(A, 3 + k, C);
            emit(B, C, 3 + k);
        } else if (s == 2) {
            // S is shared by the two split edges: the corner not at the end of the unsplit one.
            int un = !sp[0] ? 0 : (!sp[1] ? 1 : 2);
            int S = (un + 2) % 3, P = (S + 1) % 3, Q = (S + 2) % 3;
            int mSP = 3 + S, mQS = 3 + Q;
            emit(S, mSP, mQS);
            emit(mQS, mSP, P);
            emit(mQS, P, Q);
        } else {
            CFace* out = &r->Faces[n];
            for (int k = 0; k < 4; k++) {
                out[k] = f;
                out[k].coef = -1.0f;
            }
            fourWay(out, f, vert(3), vert(4), vert(5));
            n += 4;
        }
    }
    r->SetFaces();
    for (int i = 0; i < r->nFaces; i++) r->Faces[i].tag = 0;
    qe.Free();
    carrySettings(r, o);
    return r;
}

}  // namespace

CObject3D* CObject3D::SplitEdges2()
{
    return splitEdges(this, [](const CFace& f, int k) { return f.vp[k]->tag != 0 && f.vp[(k + 1) % 3]->tag != 0; });
}

CObject3D* SplitEdgesWhere(CObject3D* o, bool (*split)(int a, int b, void* context), void* context)
{
    // The callback gets vertex indices in the order of the face. Two neighbours with consistent
    // winding ask about their common edge as (a, b) and (b, a), so it must answer both alike, or
    // one face is cut at a midpoint the other does not have.
    return splitEdges(o, [&](const CFace& f, int k) {
        const int v[3] = {f.v0, f.v1, f.v2};
        return split(v[k], v[(k + 1) % 3], context);
    });
}

CObject3D CObject3D::Tesselate() { return ObjectByValue(Tesselate2()); }
CObject3D CObject3D::TesselateSelected(int tag) { return ObjectByValue(TesselateSelected2(tag)); }
CObject3D CObject3D::SplitEdges() { return ObjectByValue(SplitEdges2()); }
