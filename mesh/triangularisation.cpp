// Ear-cutting triangulation of planar outlines, with holes bridged into the outer outline.
#include "mesh/triangularisation.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/vecops.h"

std::atomic<float> SMALLF_TRIANGULARISATION{1e-5f};
std::atomic<float> SMALLF_TRIANGULARISATION2{0.001f};
std::atomic<float> SMALLF_TRIANGULARISATION3{0.001f};
std::atomic<int> SENS{1};
std::atomic<int> OPTIMIZE_FORDEGEN{0};
std::atomic<int> count_number_of_triangularisation{0};

namespace {

inline float vlen(const CVector& a) { return a.Norme(); }
inline CVector vunit(const CVector& a)
{
    float l2 = vdot(a, a);
    if (l2 <= 0.0f) return a;
    return vscale(a, 1.0f / std::sqrt(l2));
}

inline const CVector& P(CVertex* V, int i) { return V[i].Stok; }

void setTolerances()
{
    SMALLF_TRIANGULARISATION = SMALLF;
    SMALLF_TRIANGULARISATION2 = SMALLF2;
    SMALLF_TRIANGULARISATION3 = SMALLF2;
}

inline CElement<int>* nextOf(CFigure* F, CElement<int>* e) { return e->next ? e->next : F->List.first; }
inline CElement<int>* prevOf(CFigure* F, CElement<int>* e) { return e->prev ? e->prev : F->List.last; }

// True when no vertex of F but i1 and i2 lies more than tol above the plane Pn . x = d: the
// edge i1-i2 is then on the hull of the figure.
bool onHull(CVertex* V, CFigure* F, const CVector& Pn, float d, int i1, int i2, float tol)
{
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        int k = e->data;
        if (k != i1 && k != i2 && vdot(Pn, P(V, k)) - d > tol) return false;
    }
    return true;
}

// The attributes every face of one call receives.
struct FaceAttr {
    int nT, nT2, nL, nLV;
    bool writeNLV;
    unsigned char flag;
    int tag;
};

void writeFace(CShortFace* outF, int* nf, const int* map, int a, int b, int c, const FaceAttr& at)
{
    CShortFace& f = outF[*nf];
    f.v0 = map ? map[a] : a;
    f.v1 = map ? map[b] : b;
    f.v2 = map ? map[c] : c;
    f.nT = (short)at.nT;
    f.nT2 = (short)at.nT2;
    f.nL = at.nL;
    if (at.writeNLV) f.nLV = at.nLV;
    f.tag = (short)at.tag;
    f.flag = at.flag;
    (*nf)++;
}

void copyVertex(CVertex& d, const CVertex& s)
{
    d.Stok = s.Stok;
    d.Calc = s.Calc;
    d.Norm = s.Norm;
    d.Map = s.Map;
    std::memcpy(&d.Diffuse, &s.Diffuse, sizeof d.Diffuse);
    std::memcpy(&d.Index, &s.Index, sizeof d.Index);
    d.tag2 = s.tag2;
}

// Squared distance below eps2^2: the "near" of the hole joining.
inline bool nearPts(const CVector& a, const CVector& b, float eps2)
{
    CVector d = vsub(a, b);
    return vdot(d, d) < eps2 * eps2;
}

// The index map and the position reads index by vertex number: a negative one is refused.
bool badIndex(const char* where)
{
    std::fprintf(stderr, "%s: negative vertex index in an outline; nothing triangulated\n", where);
    return false;
}

bool hasNegativeIndex(CFigure* F)
{
    for (CElement<int>* e = F->List.first; e; e = e->next)
        if (e->data < 0) return true;
    return false;
}

enum class EarRule { Plain, Tag };

bool simpleCore(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF, int* nv,
                int* nf, const FaceAttr& at, EarRule rule)
{
    int n = F->List.count;
    if (n < 3) return true;
    setTolerances();
    const float tol = SMALLF_TRIANGULARISATION;
    const float eps2 = SMALLF_TRIANGULARISATION2;

    int maxIdx = 0;
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        if (e->data > maxIdx) maxIdx = e->data;
        if (e->data < 0) return badIndex("TriangularisationSimple");
    }
    std::vector<int> map(maxIdx + 1, -1);
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        if (map[e->data] != -1) continue;
        copyVertex(outV[*nv], V[e->data]);
        map[e->data] = (*nv)++;
    }
    const int* m = map.data();

    if (n == 3) {
        CElement<int>* e = F->List.first;
        writeFace(outF, nf, m, e->data, e->next->data, e->next->next->data, at);
        return true;
    }
    if (n == 4) {
        CElement<int>* e = F->List.first;
        int a = e->data, b = e->next->data, c = e->next->next->data, d = e->next->next->next->data;
        if (!TRIANGULARISATION_PointsInsideTriangle(V, F, N, a, b, c) &&
            !TRIANGULARISATION_PointsInsideTriangle(V, F, N, a, c, d)) {
            writeFace(outF, nf, m, a, b, c, at);
            writeFace(outF, nf, m, a, c, d, at);
        } else {
            writeFace(outF, nf, m, a, b, d, at);
            writeFace(outF, nf, m, b, c, d, at);
        }
        return true;
    }

    SENS = 1;
    CElement<int>* cur = F->List.first;
    bool hull = true;
    int iter = 0;
    int run = n;
    for (;;) {
        n = F->List.count;
        int i1 = cur->data;
        CElement<int>* nx = nextOf(F, cur);
        int i2 = nx->data;
        CVector Pn = vunit(vcross(N, vsub(P(V, i2), P(V, i1))));
        float d = vdot(Pn, P(V, i1));
        bool hullEdge = hull && onHull(V, F, Pn, d, i1, i2, tol);
        if (hullEdge) {
            cur = nx;
            run--;
        } else {
            CElement<int>* pv = prevOf(F, cur);
            int i0 = pv->data;
            bool ok = !(vdot(Pn, P(V, i0)) - d > 0.0f) &&
                      !TRIANGULARISATION_NouveauSegmentIntersectionnant(V, F, N, i0, i2, false) &&
                      !TRIANGULARISATION_PointsInsideTriangle(V, F, N, i0, i1, i2);
            bool accept = ok;
            if (rule == EarRule::Tag) {
                int s = V[i1].tag + V[i2].tag;
                if (s == 0) accept = ok && V[i0].tag == 1;
                else if (s == 2) accept = ok && V[i0].tag == 0;
                else accept = false;
            }
            if (accept) {
                writeFace(outF, nf, m, i0, i1, i2, at);
                F->List.DelEl(cur);
                cur = pv;
                iter = 0;
                hull = true;
                n = F->List.count;
                run = n;
            } else {
                cur = nx;
                hull = false;
                run = n;
            }
        }
        if (run < 2) break;
        iter++;
        if (iter >= 2 * F->List.count) break;
    }

    // Final fan over what the ear loop left.
    n = F->List.count;
    if (n < 3) return true;
    std::vector<int> A;
    A.reserve(n);
    for (CElement<int>* e = F->List.first; e; e = e->next) A.push_back(e->data);
    int s = 0;
    if (OPTIMIZE_FORDEGEN != 0) {
        // The apex list is a heap copy, so outlines of any length are searched.
        const float sm = SMALLF;
        bool found = false;
        for (int cand = 0; cand <= n - 2 && !found; cand++) {
            bool good = true;
            for (int i = 1; i <= n - 2 && good; i++) {
                CVector p = P(V, A[cand]);
                CVector q = P(V, A[(cand + i) % n]);
                CVector r = P(V, A[(cand + i + 1) % n]);
                CVector pq = vsub(p, q), rp = vsub(r, p), qr = vsub(q, r);
                if (vdot(pq, pq) < sm || vdot(rp, rp) < sm || vdot(qr, qr) < sm) {
                    good = false;
                    break;
                }
                CVector u = vunit(pq), w = vunit(rp), v = vunit(qr);
                if (std::fabs(vdot(u, w)) > 0.999f || std::fabs(vdot(u, v)) > 0.999f ||
                    std::fabs(vdot(v, w)) > 0.999f)
                    good = false;
            }
            if (good) {
                s = cand;
                found = true;
            }
        }
    }
    bool inverted = false;
    for (int i = 1; i <= n - 2; i++) {
        int a = A[s], b = A[(s + i) % n], c = A[(s + i + 1) % n];
        writeFace(outF, nf, m, a, b, c, at);
        CVector C = vcross(vsub(P(V, c), P(V, a)), vsub(P(V, b), P(V, a)));
        if (vdot(C, C) > eps2 * eps2 && vdot(C, N) < 0.0f) inverted = true;
    }
    return !inverted;
}

}  // namespace

bool TRIANGULARISATION_NouveauSegmentIntersectionnant(CVertex* V, CFigure* F, CVector N, int a,
                                                      int b, bool inclusive)
{
    const float tol = SMALLF_TRIANGULARISATION;
    const float eps2 = SMALLF_TRIANGULARISATION2;
    const float lo = eps2, hi = 1.0f - eps2;
    CVector A = P(V, a), B = P(V, b);
    CVector AB = vsub(B, A);
    CVector Pn = vunit(vcross(N, AB));
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        int k0 = e->data;
        int k1 = (e->next ? e->next : F->List.first)->data;
        if (k0 == a || k0 == b || k1 == a || k1 == b) continue;
        CVector V0 = P(V, k0), V1 = P(V, k1);
        CVector E = vsub(V1, V0);
        if (vlen(E) <= eps2) continue;
        CVector Q = vunit(vcross(N, E));
        if (!inclusive) {
            float s0 = vdot(Pn, vsub(V0, B)), s1 = vdot(Pn, vsub(V1, B));
            if (!(s0 * s1 < 0.0f)) continue;
            float t = s0 / (s0 - s1);
            if (t < lo || t > hi) continue;
            float qa = vdot(Q, vsub(A, V1)), qb = vdot(Q, vsub(B, V1));
            if (!(qb * qa < 0.0f)) continue;
            float u = qa / (vdot(Q, A) - vdot(Q, B));
            if (u < lo || u > hi) continue;
            return true;
        }
        float c = std::fabs(vdot(vunit(E), vunit(AB)));
        if (c >= hi) {
            CVector D = vunit(AB);
            float t = (vdot(D, B) - vdot(D, V0)) / (vdot(D, V1) - vdot(D, V0));
            if (vlen(vsub(B, vadd(V0, vscale(E, t)))) < eps2) return true;
            continue;
        }
        float t = (vdot(Pn, B) - vdot(Pn, V0)) / (vdot(Pn, V1) - vdot(Pn, V0));
        float u = (vdot(Q, A) - vdot(Q, V1)) / (vdot(Q, A) - vdot(Q, B));
        if (t >= -tol && t <= 1.0f + tol && u >= -tol && u <= 1.0f + tol) return true;
    }
    return false;
}

bool TRIANGULARISATION_PointsInsideTriangle(CVertex* V, CFigure* F, CVector N, int a, int b,
                                            int c)
{
    const float eps2 = SMALLF_TRIANGULARISATION2;
    if (a == b || b == c || a == c) return false;
    CVector A = P(V, a), B = P(V, b), C = P(V, c);
    if (vlen(vsub(B, A)) <= eps2 || vlen(vsub(C, B)) <= eps2 || vlen(vsub(A, C)) <= eps2) return false;
    CVector e1 = vunit(vcross(N, vsub(B, A)));
    CVector e2 = vunit(vcross(N, vsub(C, B)));
    CVector e3 = vunit(vcross(N, vsub(A, C)));
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        int k = e->data;
        if (k == a || k == b || k == c) continue;
        CVector p = P(V, k);
        if (vlen(vsub(p, A)) <= eps2 || vlen(vsub(p, B)) <= eps2 || vlen(vsub(p, C)) <= eps2) continue;
        if (vdot(e1, vsub(p, A)) <= 0.0f && vdot(e2, vsub(p, B)) <= 0.0f && vdot(e3, vsub(p, C)) <= 0.0f)
            return true;
    }
    return false;
}

bool TRIANGULARISATION_PlanSecant2(CVertex* V, CFigure* F, CVector N, int a, int b)
{
    const float tol = SMALLF_TRIANGULARISATION;
    CVector Pn = vunit(vcross(N, vsub(P(V, b), P(V, a))));
    float d = vdot(Pn, P(V, b));
    int above = 0, below = 0;
    for (CElement<int>* e = F->List.first; e; e = e->next) {
        int k = e->data;
        if (k == a || k == b) continue;
        float s = vdot(Pn, P(V, k)) - d;
        if (s > tol) above++;
        else if (s < -tol) below++;
    }
    return above != 0 && below != 0;
}

bool TRIANGULARISATION_PlanSecant(CVertex* V, CFigure* F, float a, float b, float c, float d,
                                  int e, int f)
{
    for (CElement<int>* n = F->List.first; n; n = n->next) {
        int k = n->data;
        if (k == e || k == f) continue;
        const CVector& p = P(V, k);
        if (a * p.x + b * p.y + c * p.z + d > 1e-5f) return true;
    }
    return false;
}

int FIGURE_Recurence(CFigure* F, CVertex* V, int i)
{
    const float eps2 = SMALLF_TRIANGULARISATION2;
    const CVector& p = P(V, i);
    int rc = 0;
    for (CElement<int>* e = F->List.first; e; e = e->next)
        if (nearPts(P(V, e->data), p, eps2)) rc++;
    if (F->List.first && nearPts(P(V, F->List.first->data), p, eps2)) rc++;
    return rc;
}

bool FIGURE_Recurence(CFigure* F, CVertex* V, int i, int j, int k)
{
    if (FIGURE_Recurence(F, V, i) >= 2) return true;
    CVector a = vunit(vsub(P(V, j), P(V, i))), b = vunit(vsub(P(V, k), P(V, i)));
    return vdot(a, b) > 1.0f - SMALLF_TRIANGULARISATION2;
}

bool TriangularisationSimple(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF,
                             int* nv, int* nf, int nT, int nT2, int nL, unsigned char flag, int tag)
{
    FaceAttr at{nT, nT2, nL, 0, false, flag, tag};
    return simpleCore(V, F, N, outV, outF, nv, nf, at, EarRule::Plain);
}

bool TriangularisationSimple(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF,
                             int* nv, int* nf, int nT, int nT2, int nL, int nLV, unsigned char flag)
{
    FaceAttr at{nT, nT2, nL, nLV, true, flag, 0};
    return simpleCore(V, F, N, outV, outF, nv, nf, at, EarRule::Plain);
}

bool TriangularisationSimple2(CVertex* V, CFigure* F, CVector N, CVertex* outV,
                              CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                              int nLV, unsigned char flag, int tag)
{
    FaceAttr at{nT, nT2, nL, nLV, true, flag, tag};
    return simpleCore(V, F, N, outV, outF, nv, nf, at, EarRule::Plain);
}

bool TriangularisationSimpleTag(CVertex* V, CFigure* F, CVector N, CVertex* outV,
                                CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                                unsigned char flag, int tag)
{
    FaceAttr at{nT, nT2, nL, 0, false, flag, tag};
    return simpleCore(V, F, N, outV, outF, nv, nf, at, EarRule::Tag);
}

CFigure* TriangularisationSimplePreserve(CVertex* V, CFigure* F, CVector N, CShortFace* outF,
                                         int* /*nv*/, int* nf)
{
    int n = F->List.count;
    if (n < 3) return F;
    if (hasNegativeIndex(F)) {
        badIndex("TriangularisationSimplePreserve");
        return F;
    }
    setTolerances();
    const float tol = SMALLF_TRIANGULARISATION;
    SENS = 1;
    CElement<int>* cur = F->List.first;
    bool hull = true;
    int run = n;
    for (int total = 0; total < 500; total++) {
        n = F->List.count;
        if (n < 3) break;
        int i1 = cur->data;
        CElement<int>* nx = nextOf(F, cur);
        int i2 = nx->data;
        CVector Pn = vunit(vcross(N, vsub(P(V, i2), P(V, i1))));
        float d = vdot(Pn, P(V, i1));
        bool hullEdge = hull && onHull(V, F, Pn, d, i1, i2, tol);
        if (hullEdge) {
            cur = nx;
            run--;
        } else {
            CElement<int>* pv = prevOf(F, cur);
            int i0 = pv->data;
            bool ok = !(vdot(Pn, P(V, i0)) - d > 0.0f) &&
                      !TRIANGULARISATION_NouveauSegmentIntersectionnant(V, F, N, i0, i2, false);
            if (ok) {
                // Only the three indices of the face are meaningful here.
                CShortFace& f = outF[*nf];
                f.v0 = i0;
                f.v1 = i1;
                f.v2 = i2;
                (*nf)++;
                F->List.DelEl(cur);
                cur = pv;
                hull = true;
                run = F->List.count;
            } else {
                cur = nx;
                hull = false;
                run = n;
            }
        }
        if (run < 1) break;
    }
    n = F->List.count;
    if (n < 3) return F;
    CElement<int>* a = F->List.first;
    for (CElement<int>* b = a->next; b && b->next; b = b->next) {
        CShortFace& f = outF[*nf];
        f.v0 = a->data;
        f.v1 = b->data;
        f.v2 = b->next->data;
        (*nf)++;
    }
    return F;
}

bool Triangularisation0(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                        CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                        unsigned char flag, int tag)
{
    count_number_of_triangularisation++;
    setTolerances();
    for (CElement<CFigure>* fe = figures->first; fe; fe = fe->next)
        if (hasNegativeIndex(&fe->data)) {
            figures->Free();
            return badIndex("Triangularisation");
        }
    if (figures->count == 1) {
        bool r = TriangularisationSimple(V, &figures->first->data, N, outV, outF, nv, nf, nT, nT2,
                                         nL, flag, tag);
        figures->Free();
        return r;
    }
    if (figures->count == 0) return true;

    // The outer outline holds the longest single edge; the first wins a tie.
    CElement<CFigure>* outer = nullptr;
    float best = -1.0f;
    for (CElement<CFigure>* fe = figures->first; fe; fe = fe->next) {
        CList<int>& L = fe->data.List;
        for (CElement<int>* e = L.first; e; e = e->next) {
            CElement<int>* nx = e->next ? e->next : L.first;
            CVector d = vsub(P(V, nx->data), P(V, e->data));
            float l2 = vdot(d, d);
            if (l2 > best) {
                best = l2;
                outer = fe;
            }
        }
    }
    if (!outer) outer = figures->first;
    CFigure M;
    M.Copy(&outer->data);
    figures->DelEl(outer);

    const float small3 = SMALLF3;
    int sweeps = 0;
    while (figures->count > 0 && sweeps < figures->count) {
        sweeps++;
        CElement<CFigure>* he = figures->first;
        while (he) {
            CElement<CFigure>* hnext = he->next;
            CFigure* H = &he->data;
            bool tiny = true;
            for (CElement<int>* e = H->List.first; e && tiny; e = e->next) {
                CElement<int>* nx = e->next ? e->next : H->List.first;
                CVector d = vsub(P(V, nx->data), P(V, e->data));
                if (vdot(d, d) > small3 * small3) tiny = false;
            }
            if (tiny) {
                figures->DelEl(he);
                he = hnext;
                continue;
            }
            bool found = false;
            for (int pass = 0; pass < 2 && !found; pass++) {
                bool inclusive = pass == 0;
                float bestLen = 10000000.0f;
                int iw = 0;
                for (CElement<int>* we = M.List.first; we; we = we->next, iw++) {
                    int w = we->data;
                    if (FIGURE_Recurence(H, V, w) > 1 || FIGURE_Recurence(&M, V, w) > 1) continue;
                    if (FIGURE_Recurence(&M, V, w, prevOf(&M, we)->data, nextOf(&M, we)->data)) continue;
                    int ih = 0;
                    for (CElement<int>* hh = H->List.first; hh; hh = hh->next, ih++) {
                        int h = hh->data;
                        CVector dd = vsub(P(V, h), P(V, w));
                        float l2 = vdot(dd, dd);
                        if (!(l2 < bestLen)) continue;
                        if (FIGURE_Recurence(&M, V, h) > 1 || FIGURE_Recurence(H, V, h) > 1) continue;
                        if (FIGURE_Recurence(&M, V, h, prevOf(H, hh)->data, nextOf(H, hh)->data)) continue;
                        bool crosses = false;
                        for (CElement<CFigure>* o = figures->first; o && !crosses; o = o->next)
                            crosses = TRIANGULARISATION_NouveauSegmentIntersectionnant(V, &o->data, N, w, h, inclusive);
                        if (!crosses)
                            crosses = TRIANGULARISATION_NouveauSegmentIntersectionnant(V, &M, N, w, h, inclusive);
                        if (crosses) continue;
                        bestLen = l2;
                        H->BridgeOuter = iw;
                        H->BridgeHole = ih;
                        found = true;
                    }
                }
            }
            if (found) {
                M.Add(H->BridgeOuter, H, H->BridgeHole);
                figures->DelEl(he);
                sweeps = 0;
            }
            he = hnext;
        }
    }
    bool r = TriangularisationSimple(V, &M, N, outV, outF, nv, nf, nT, nT2, nL, flag, tag);
    figures->Free();
    M.Free();
    return r;
}

bool Triangularisation(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                       CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                       unsigned char flag)
{
    return Triangularisation0(V, figures, N, outV, outF, nv, nf, nT, nT2, nL, flag, 0);
}

bool Triangularisation2(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                        CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL, int /*nLV*/,
                        unsigned char flag, int tag)
{
    // The second lightmap value is not written: the record keeps what the caller cleared it to.
    return Triangularisation0(V, figures, N, outV, outF, nv, nf, nT, nT2, nL, flag, tag);
}
