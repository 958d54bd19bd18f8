// Cutting and booleans of the older solid tree: the faces of one mesh are copied into the lent
// arrays (FaceMaps, Vertices), cut by the planes of the other mesh's tree, and the pieces kept or
// dropped by the leaf their centroid falls in.
#include "collision/bspold.h"

#include "collision/tribox.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A straddling face renamed in its own cyclic order: q alone on its side, then r and s.
struct Straddle {
    int q, r, s;
    float t1, t2;  // crossing parameters along q->r and q->s
};

Straddle nameCorners(const float d[3], int K, float e)
{
    Straddle c;
    c.q = 0;
    for (int i = 0; i < 3; i++)
        if ((K == 1) == (d[i] > e)) {
            c.q = i;
            break;
        }
    c.r = (c.q + 1) % 3;
    c.s = (c.q + 2) % 3;
    // Crossings from the corners' own plane values, clamped to the edge (a threshold off the
    // plane can leave both ends of an edge on one side of the plane itself).
    float a = d[c.q];
    c.t1 = std::min(1.0f, std::max(0.0f, a / (a - d[c.r])));
    c.t2 = std::min(1.0f, std::max(0.0f, a / (a - d[c.s])));
    return c;
}

inline float planeDist(float a, float b, float c, float dd, const CVector& p) { return a * p.x + b * p.y + c * p.z + dd; }

}  // namespace

// The new vertex at t from q toward o, or the index of a corner when snap says so; -1 when the
// vertex array is full. withMap: mapping interpolated and the source of the farther corner.
static int cutPoint(CBSPVolumicOld* t, int iq, int io, float tt, float snap, bool withMap)
{
    if (snap > 0.0f) {
        if (tt < snap) return iq;
        if (tt > 1.0f - snap) return io;
    }
    if (t->NbVertices >= t->MaxVertices) {
        t->Overflow = true;
        return -1;
    }
    const CCutVertex& q = t->Vertices[iq];
    const CCutVertex& o = t->Vertices[io];
    CCutVertex& v = t->Vertices[t->NbVertices];
    const float u = 1.0f - tt;
    v.Stok = vmake(q.Stok.x * u + o.Stok.x * tt, q.Stok.y * u + o.Stok.y * tt, q.Stok.z * u + o.Stok.z * tt);
    v.Calc = vmake(q.Calc.x * u + o.Calc.x * tt, q.Calc.y * u + o.Calc.y * tt, q.Calc.z * u + o.Calc.z * tt);
    if (withMap) {
        v.Map.Init(q.Map.x * u + o.Map.x * tt, q.Map.y * u + o.Map.y * tt);
        v.source = tt > 0.5f ? q.source : o.source;
    } else {
        v.Map.Init(0.0f, 0.0f);
        v.source = q.source;
    }
    v.done = 0;
    v.dist = 0.0f;
    return t->NbVertices++;
}

static inline void setCorner(CBSPVolumicOld* t, CShortFaceMap* f, int k, int index)
{
    (&f->v0)[k] = index;
    f->vp[k] = t->Vertices + index;
}

// Cuts face j of faces (count records in use, capacity cap) into (q, P1, P2) in place and
// appends (P2, P1, r), (P2, r, s) with its carried fields. False, with nothing changed, when
// either array is full (Overflow set).
static bool splitFace(CBSPVolumicOld* t, CShortFaceMap* faces, int& count, int cap, int j, const Straddle& c,
                      float snap, bool withMap)
{
    if (count + 2 > cap) {
        t->Overflow = true;
        return false;
    }
    CShortFaceMap& f = faces[j];
    const int idx[3] = {f.v0, f.v1, f.v2};
    const int iq = idx[c.q], ir = idx[c.r], is = idx[c.s];
    const int n0 = t->NbVertices;
    int p1 = cutPoint(t, iq, ir, c.t1, snap, withMap);
    int p2 = p1 < 0 ? -1 : cutPoint(t, iq, is, c.t2, snap, withMap);
    if (p1 < 0 || p2 < 0) {
        t->NbVertices = n0;
        return false;
    }
    CShortFaceMap base = f;
    setCorner(t, &f, 0, iq);
    setCorner(t, &f, 1, p1);
    setCorner(t, &f, 2, p2);
    CShortFaceMap& a = faces[count];
    a = base;
    setCorner(t, &a, 0, p2);
    setCorner(t, &a, 1, p1);
    setCorner(t, &a, 2, ir);
    CShortFaceMap& b = faces[count + 1];
    b = base;
    setCorner(t, &b, 0, p2);
    setCorner(t, &b, 1, ir);
    setCorner(t, &b, 2, is);
    count += 2;
    return true;
}

// Every face cut by every distinct plane from number depth on, one plane after the other.
static int cutByPlanes(CBSPVolumicOld* t, int depth, CShortFaceMap* faces, int count, float tolerance, bool withMap)
{
    const float e = SMALLF * tolerance;
    for (int k = depth; k < t->Plans.count; k++) {
        const CPlane& pl = *t->Plans.Get(k);
        for (int i = 0; i < t->NbVertices; i++) t->Vertices[i].dist = planeDist(pl.a, pl.b, pl.c, pl.d, t->Vertices[i].Calc);
        const int n = count;  // pieces appended at this plane are not cut by it again
        for (int j = 0; j < n; j++) {
            CShortFaceMap& f = faces[j];
            float d[3] = {f.vp[0]->dist, f.vp[1]->dist, f.vp[2]->dist};
            int K = (d[0] > e) + (d[1] > e) + (d[2] > e);
            if (K != 1 && K != 2) continue;
            Straddle c = nameCorners(d, K, e);
            if (withMap) {
                splitFace(t, faces, count, t->MaxFaceMaps, j, c, SMALLF, true);
            } else {
                const float S3 = SMALLF3;
                if ((c.t1 < S3 && c.t2 < S3) || (c.t1 > 1.0f - S3 && c.t2 > 1.0f - S3)) continue;
                splitFace(t, faces, count, t->MaxFaceMaps, j, c, SMALLF2, false);
            }
        }
    }
    return count;
}

int CBSPVolumicOld::CutFacesMap(int depth, CShortFaceMap* faces, int count, float tolerance)
{
    return cutByPlanes(this, depth, faces, count, tolerance, true);
}

int CBSPVolumicOld::CutFaces(int depth, CShortFaceMap* faces, int count, float tolerance)
{
    return cutByPlanes(this, depth, faces, count, tolerance, false);
}

// InOut and InOutNoMap, walked with an explicit stack in the recursive order (a node, then its
// front subtree, then its back subtree). Each job carries the faces waiting at its node (those
// whose code is 2 depth + side) in index order, so a node costs the faces that reach it rather
// than a scan of every face and vertex of the cut.
static void sortDown(CBSPVolumicOld* t, int side0, int depth0, CBSPNode* node0, float tolerance, bool withMap)
{
    struct Job {
        int side, depth;
        CBSPNode* node;
        std::vector<int> faces;
    };
    std::vector<Job> jobs;
    jobs.push_back({side0, depth0, node0, {}});
    const int code0 = depth0 * 2 + side0;
    for (int i = 0; i < t->NbFaces; i++)
        if (t->FaceMaps[i].state == code0) jobs.back().faces.push_back(i);
    const float e = SMALLF * tolerance;
    while (!jobs.empty()) {
        Job job = std::move(jobs.back());
        jobs.pop_back();
        CBSPNode* n = job.node;
        if (!n) continue;
        if (n->kind != 1) {
            const short leaf = n->kind == 3 ? -1 : -2;
            for (int i : job.faces) t->FaceMaps[i].state = leaf;
            continue;
        }
        const short front = (short)(job.depth * 2 + 3), back = (short)(job.depth * 2 + 2);
        // Distances are measured once per node: the marks of this node's vertices start clear.
        for (int i : job.faces)
            for (int k = 0; k < 3; k++) t->FaceMaps[i].vp[k]->done = 0;
        std::vector<int> toFront, toBack, piecesFront, piecesBack;
        for (int i : job.faces) {
            CShortFaceMap& f = t->FaceMaps[i];
            float d[3];
            for (int k = 0; k < 3; k++) {
                CCutVertex* v = f.vp[k];
                if (withMap) {
                    if (!v->done) {
                        v->dist = planeDist(n->a, n->b, n->c, n->d, v->Calc);
                        v->done = 1;
                    }
                    d[k] = v->dist;
                } else {
                    d[k] = planeDist(n->a, n->b, n->c, n->d, v->Calc);
                }
            }
            const int K = (d[0] > e) + (d[1] > e) + (d[2] > e);
            if (K == 3 || K == 0) {
                f.state = K == 3 ? front : back;
                (K == 3 ? toFront : toBack).push_back(i);
                continue;
            }
            Straddle c = nameCorners(d, K, e);
            const short lone = K == 1 ? front : back, other = K == 1 ? back : front;
            const float S = withMap ? SMALLF : SMALLF3;
            bool toOther, toLone;
            if (withMap) {
                toOther = (c.t1 < S && c.t2 < S) || (c.t1 < S && c.t2 > 1.0f - S) || (c.t1 > 1.0f - S && c.t2 < S);
            } else {
                toOther = c.t1 < S && c.t2 < S;
            }
            toLone = !toOther && c.t1 > 1.0f - S && c.t2 > 1.0f - S;
            if (!toOther && !toLone) {
                int count = t->NbFaces;
                if (splitFace(t, t->FaceMaps, count, t->MaxFaceMaps, i, c, withMap ? SMALLF : 0.0f, withMap)) {
                    t->NbFaces = count;
                    f.state = lone;
                    f.Cut = 1;
                    (lone == front ? toFront : toBack).push_back(i);
                    for (int p = count - 2; p < count; p++) {
                        t->FaceMaps[p].state = other;
                        t->FaceMaps[p].Cut = 1;
                        (other == front ? piecesFront : piecesBack).push_back(p);
                    }
                    continue;
                }
                // No room for the pieces: the face stays whole on the side of its centroid.
                float m = (d[0] + d[1] + d[2]) * 0.33333334f;
                toLone = (m > e) == (K == 1);
                toOther = !toLone;
            }
            f.state = toOther ? other : lone;
            (f.state == front ? toFront : toBack).push_back(i);
        }
        toFront.insert(toFront.end(), piecesFront.begin(), piecesFront.end());
        toBack.insert(toBack.end(), piecesBack.begin(), piecesBack.end());
        if (!toBack.empty()) jobs.push_back({0, job.depth + 1, n->back, std::move(toBack)});
        if (!toFront.empty()) jobs.push_back({1, job.depth + 1, n->front, std::move(toFront)});
    }
}

void CBSPVolumicOld::InOut(int side, int depth, CBSPNode* node, float tolerance)
{
    sortDown(this, side, depth, node, tolerance, true);
}

void CBSPVolumicOld::InOutNoMap(int side, int depth, CBSPNode* node, float tolerance)
{
    sortDown(this, side, depth, node, tolerance, false);
}

// ----------------------------------------------------------------------------- booleans

static void release(CObject3D*& o)
{
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}

// Tags the faces of both copies by the pairing: a face of B that meets a face of A gets 0, the
// others -1; a face of A gets 0 when it met any face of B. Face boxes reject far pairs first: a
// crossing that the face test accepts lies in the other face and on an edge of this one up to
// SMALLF2 of the edge beyond its ends, so each box is grown by that much of its size (and by
// the rounding of the coordinates) and rejects only pairs the face test rejects too.
static void pairFaces(CObject3D* A, CObject3D* B, bool exact)
{
    std::vector<CVector> bmin(B->nFaces), bmax(B->nFaces);
    auto box = [](const CFace& f, CVector& mn, CVector& mx) {
        mn = mx = f.vp[0]->Calc;
        for (int k = 1; k < 3; k++) {
            const CVector& p = f.vp[k]->Calc;
            if (p.x < mn.x) mn.x = p.x;
            if (p.y < mn.y) mn.y = p.y;
            if (p.z < mn.z) mn.z = p.z;
            if (p.x > mx.x) mx.x = p.x;
            if (p.y > mx.y) mx.y = p.y;
            if (p.z > mx.z) mx.z = p.z;
        }
        float side = std::max(mx.x - mn.x, std::max(mx.y - mn.y, mx.z - mn.z));
        float big = std::max(std::max(std::fabs(mn.x), std::fabs(mx.x)),
                             std::max(std::max(std::fabs(mn.y), std::fabs(mx.y)), std::max(std::fabs(mn.z), std::fabs(mx.z))));
        float g = 2.0f * SMALLF2 * side + 1e-6f * big;
        mn = vmake(mn.x - g, mn.y - g, mn.z - g);
        mx = vmake(mx.x + g, mx.y + g, mx.z + g);
    };
    for (int j = 0; j < B->nFaces; j++) {
        B->Faces[j].tag = -1;
        box(B->Faces[j], bmin[j], bmax[j]);
    }
    for (int i = 0; i < A->nFaces; i++) {
        CFace* fa = &A->Faces[i];
        CVector amin, amax;
        box(*fa, amin, amax);
        bool paired = false;
        for (int j = 0; j < B->nFaces; j++) {
            CFace* fb = &B->Faces[j];
            bool hit;
            if (exact) {
                hit = _BoxBox(amin, amax, bmin[j], bmax[j]) && (CalcFacesCollision(fa, fb) || CalcFacesCollision(fb, fa));
            } else {
                hit = CalcFacesCollisionTag(fa, fb, 2.0f);
            }
            if (hit) {
                fb->tag = 0;
                paired = true;
            }
        }
        fa->tag = paired ? 0 : -1;
    }
}

static bool anyTagZero(const CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].tag == 0) return true;
    return false;
}

// The lent arrays of a boolean, sized as the cut of two meshes of these counts needs. Counts are
// measured in 64 bits; sizes an int index cannot reach are refused.
static bool allocateArrays(CBSPVolumicOld* t, const CObject3D* A, const CObject3D* B)
{
    const int64_t F1 = A->nFaces, V1 = A->nVertices, F2 = B->nFaces, V2 = B->nVertices;
    const int64_t AA = (F1 > 32 ? F1 : 32) * (F2 > 32 ? F2 : 32);
    const int64_t nv = 16 * AA + 96 * V1 + 64 * V2;
    const int64_t nf = 48 * (F1 + F2 + AA);
    if (nv > INT_MAX || nf > INT_MAX) {
        std::fprintf(stderr, "Boolean: meshes too large to cut (%lld and %lld faces)\n", (long long)F1, (long long)F2);
        return false;
    }
    // malloc leaves untouched pages unmapped: the sizes are worst cases that a cut rarely nears.
    t->Vertices = (CCutVertex*)std::malloc(sizeof(CCutVertex) * (size_t)nv);
    t->FaceMaps = (CShortFaceMap*)std::malloc(sizeof(CShortFaceMap) * (size_t)nf);
    if (!t->Vertices || !t->FaceMaps) {
        std::fprintf(stderr, "Boolean: out of memory for the cut arrays\n");
        std::free(t->Vertices);
        std::free(t->FaceMaps);
        t->Vertices = nullptr;
        t->FaceMaps = nullptr;
        return false;
    }
    t->MaxVertices = (int)nv;
    t->MaxFaceMaps = (int)nf;
    t->Overflow = false;
    return true;
}

static void releaseArrays(CBSPVolumicOld* t)
{
    std::free(t->Vertices);
    std::free(t->FaceMaps);
    t->Vertices = nullptr;
    t->FaceMaps = nullptr;
    t->MaxVertices = t->MaxFaceMaps = 0;
    t->NbVertices = t->NbFaces = 0;
}

// Vertices of A and its faces of tag 0 into the lent arrays.
static void fillArrays(CBSPVolumicOld* t, const CObject3D* A)
{
    for (int i = 0; i < A->nVertices; i++) {
        CCutVertex& v = t->Vertices[i];
        const CVertex& s = A->Vertices[i];
        v.Stok = s.Stok;
        v.Calc = s.Calc;
        v.Map = s.Map;
        v.done = 0;
        v.dist = 0.0f;
        v.source = i;
    }
    t->NbVertices = A->nVertices;
    int n = 0;
    for (int i = 0; i < A->nFaces; i++) {
        const CFace& f = A->Faces[i];
        if (f.tag != 0) continue;
        CShortFaceMap& m = t->FaceMaps[n++];
        m.v0 = f.v0;
        m.v1 = f.v1;
        m.v2 = f.v2;
        for (int k = 0; k < 3; k++) m.vp[k] = t->Vertices + (&m.v0)[k];
        m.nT = f.nT;
        m.nT2 = f.nT2;
        m.nL = f.nL;
        m.state = 0;
        m.Cut = 0;
        m.flag = f.flag;
    }
    t->NbFaces = n;
}

// Cuts the faces of the arrays by the tree: every distinct plane or down the tree.
static void runCut(CBSPVolumicOld* t, float tolerance)
{
    if (t->AllPlanes) {
        t->ListePlans(t->root);
        t->NbFaces = t->CutFacesMap(0, t->FaceMaps, t->NbFaces, tolerance);
        t->Plans.Free();
    } else {
        t->InOut(0, 0, t->root, tolerance);
    }
}

// A mesh of every cut vertex (colour and bone indices from the source vertex of A) with room for
// the cut faces and A's faces of tag -1; vertex tag 1 on the vertices the cut made.
static CObject3D* newResult(CBSPVolumicOld* t, const CObject3D* A)
{
    CObject3D* R = new CObject3D;
    R->Init(t->NbVertices, A->nFaces + t->NbFaces);
    for (int i = 0; i < t->NbVertices; i++) {
        CVertex& v = R->Vertices[i];
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        const CCutVertex& c = t->Vertices[i];
        v.Stok = c.Stok;
        v.Calc = c.Calc;
        v.Map = c.Map;
        const CVertex& s = A->Vertices[c.source];
        v.Diffuse = s.Diffuse;
        std::memcpy(v.Index, s.Index, sizeof v.Index);
        v.tag = i >= A->nVertices ? 1 : 0;
    }
    return R;
}

static void setFace(CObject3D* R, int at, int v0, int v1, int v2, short nT, short nT2, int nL, unsigned char flag)
{
    CFace& f = R->Faces[at];
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f.Init(v0, v1, v2);
    f.vp[0] = &R->Vertices[v0];
    f.vp[1] = &R->Vertices[v1];
    f.vp[2] = &R->Vertices[v2];
    f.nT = nT;
    f.nT2 = nT2;
    f.nL = nL;
    f.flag = flag;
    f.tag = 0;
}

// Finishes a result (count faces kept) into a fresh copy with A's object settings.
static CObject3D* finish(CObject3D*& R, int count, const CObject3D* A)
{
    R->nFaces = count;
    R->SetFaces();
    R->CalculateNormals(-1);
    CopyObjectName(R, A);
    CopyCarriedSettings(R, A);
    CObject3D* out = R->Duplicate2();
    release(R);
    return out;
}

// Every face of the arrays, then every face of A of tag -1, classified with the tree: inside
// ones go to `in`, the others to `out` (either may be null to drop them). Returns the counts.
static void classify(CBSPVolumicOld* t, const CObject3D* A, float tolerance, CObject3D* in, int& nIn, CObject3D* out,
                     int& nOut)
{
    nIn = nOut = 0;
    auto place = [&](int v0, int v1, int v2, short nT, short nT2, int nL, unsigned char flag) {
        // Classified in a scratch face so that a dropped face costs no slot.
        CObject3D* any = in ? in : out;
        CFace probe;
        std::memset(static_cast<void*>(&probe), 0, sizeof probe);
        probe.vp[0] = &any->Vertices[v0];
        probe.vp[1] = &any->Vertices[v1];
        probe.vp[2] = &any->Vertices[v2];
        bool inside = t->FaceInside(t->root, &probe, tolerance);
        if (inside && in) setFace(in, nIn++, v0, v1, v2, nT, nT2, nL, flag);
        if (!inside && out) setFace(out, nOut++, v0, v1, v2, nT, nT2, nL, flag);
    };
    for (int i = 0; i < t->NbFaces; i++) {
        const CShortFaceMap& m = t->FaceMaps[i];
        place(m.v0, m.v1, m.v2, m.nT, m.nT2, m.nL, m.flag);
    }
    for (int i = 0; i < A->nFaces; i++) {
        const CFace& f = A->Faces[i];
        if (f.tag != -1) continue;
        place(f.v0, f.v1, f.v2, f.nT, f.nT2, f.nL, f.flag);
    }
}

// The tree of every face of B, for the classification of the pieces.
static void rebuildFull(CBSPVolumicOld* t, CObject3D* B, float scale)
{
    t->Plans.Free();
    t->Free();
    for (int j = 0; j < B->nFaces; j++) B->Faces[j].tag = 0;
    t->Build(B, scale, t->Tolerance);
}

CObject3D* CBSPVolumicOld::Boolean(CObject3D* first, CObject3D* second, int op, float scale, float tolerance, bool exact)
{
    CObject3D* A = first->Duplicate2();
    CObject3D* B = (second->Child ? second->Child : second)->OptimizeMeshBoolean();
    A->CalculateNormals(-1);
    A->Calculate();
    B->CalculateNormals(-1);
    B->Calculate();
    B->SetF012Near();
    pairFaces(A, B, exact);
    if (!exact) {
        if (B->nFaces == 0) {
            release(A);
            release(B);
            return nullptr;
        }
        // Faces of B mostly surrounded by paired faces join them (marks first, then applied).
        std::vector<char> join(B->nFaces, 0);
        for (int j = 0; j < B->nFaces; j++) {
            const CFace& f = B->Faces[j];
            if (f.tag != -1) continue;
            int n = 0;
            for (int nb : {f.f01, f.f12, f.f20})
                if (nb >= 0 && nb < B->nFaces && B->Faces[nb].tag == 0) n++;
            join[j] = n >= 2;
        }
        for (int j = 0; j < B->nFaces; j++)
            if (join[j]) B->Faces[j].tag = 0;
    }
    if (!anyTagZero(B) || !allocateArrays(this, A, B)) {
        release(A);
        release(B);
        return nullptr;
    }
    fillArrays(this, A);
    GroupCoplanar = 1;
    Build(B, scale, Tolerance);
    runCut(this, tolerance);
    CObject3D* result = nullptr;
    if (!Overflow) {
        // Pieces are classified with the tree of every face of B: the tree of the paired faces
        // alone bounds a larger region than B, which would take faces far from B for inside.
        rebuildFull(this, B, scale);
        CObject3D* R = newResult(this, A);
        int nIn, nOut;
        if (op == 1) classify(this, A, tolerance, R, nIn, nullptr, nOut);
        else classify(this, A, tolerance, nullptr, nOut, R, nIn);
        if (nIn > 0) result = finish(R, nIn, A);
        else release(R);
    } else {
        std::fprintf(stderr, "Boolean: the cut needs more pieces than its arrays hold\n");
    }
    Free();
    releaseArrays(this);
    release(A);
    release(B);
    return result;
}

void CBSPVolumicOld::Boolean2Parts(CObject3D* first, CObject3D* second, int op, float scale, float tolerance,
                                   CObject3D** part, CObject3D** rest)
{
    *part = nullptr;
    *rest = nullptr;
    CObject3D* A = first->Duplicate2();
    CObject3D* B = (second->Child ? second->Child : second)->Duplicate2();
    A->CalculateNormals(-1);
    A->Calculate();
    B->CalculateNormals(-1);
    B->Calculate();
    pairFaces(A, B, true);
    if (!anyTagZero(B) || !allocateArrays(this, A, B)) {
        release(A);
        release(B);
        return;
    }
    fillArrays(this, A);
    Build(B, scale, Tolerance);
    if (root) {
        runCut(this, tolerance);
        if (Overflow) {
            std::fprintf(stderr, "Boolean2Parts: the cut needs more pieces than its arrays hold\n");
        } else {
            rebuildFull(this, B, scale);
            CObject3D* In = newResult(this, A);
            CObject3D* Out = newResult(this, A);
            int nIn, nOut;
            classify(this, A, tolerance, In, nIn, Out, nOut);
            CObject3D* P = op == 1 ? In : Out;
            CObject3D* Q = op == 1 ? Out : In;
            int nP = op == 1 ? nIn : nOut, nQ = op == 1 ? nOut : nIn;
            if (nP > 0) {
                *part = finish(P, nP, A);
                *rest = finish(Q, nQ, A);
            } else {
                release(P);
                release(Q);
            }
        }
    }
    Free();
    releaseArrays(this);
    release(A);
    release(B);
}

bool CBSPVolumicOld::tagBoolean(CObject3D* first, CObject3D* second, float scale)
{
    first->Calculate();
    second->Calculate();
    for (int i = 0; i < first->nFaces; i++) first->Faces[i].tag = 0;
    for (int j = 0; j < second->nFaces; j++) second->Faces[j].tag = 0;
    CObject3D* B = second->OptimizeMeshBoolean();
    for (int j = 0; j < B->nFaces; j++) B->Faces[j].tag = 0;
    Build(B, scale, Tolerance);
    release(B);
    for (int i = 0; i < first->nFaces; i++) {
        CFace& f = first->Faces[i];
        bool in = false;
        for (int k = 0; k < 3 && !in; k++) in = Inside(first->Vertices[(&f.v0)[k]].Calc);
        f.tag = in ? 0 : -1;
    }
    Free();
    return true;
}

int CBSPVolumicOld::NumberOfPlanes(CObject3D* first, CObject3D* second, int, float scale, float)
{
    CObject3D* A = first->Duplicate2();
    CObject3D* B = (second->Child ? second->Child : second)->OptimizeMeshBoolean();
    A->CalculateNormals(-1);
    A->Calculate();
    B->CalculateNormals(-1);
    B->Calculate();
    pairFaces(A, B, true);
    int n = 0;
    if (anyTagZero(B)) {
        Build(B, scale, Tolerance);
        ListePlans(root);
        n = Plans.count;
    }
    Free();
    release(A);
    release(B);
    return n;
}
