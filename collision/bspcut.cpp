// Cutting the faces of one mesh by the solid tree of another: the light copies of object 1 in
// CutVertices and ShortFaces, the two cutting strategies (down the tree, InOut, or by every
// distinct plane, CutFacesMap), their older forms without mapping, and the records turned back
// into vertices.
#include "collision/bspvolumic.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <cstring>
#include <vector>

void CBSPVolumic::EmptyLists()
{
    ShortFaces.Free();
    CutVertices.Free();
    nCutFaces = 0;
    nCutVertices = 0;
}

void CBSPVolumic::FillLists(CObject3D* obj1)
{
    EmptyLists();
    std::vector<CCutVertex*> records(obj1->nVertices > 0 ? obj1->nVertices : 0);
    for (int i = 0; i < obj1->nVertices; i++) {
        CCutVertex* v = CutVertices.InsertLast();
        const CVertex& s = obj1->Vertices[i];
        v->Stok = s.Stok;
        v->Calc = s.Calc;
        v->Map = s.Map;
        v->done = 0;
        v->dist = 0.0f;
        v->source = i;
        records[i] = v;
    }
    int n = 0;
    for (int i = 0; i < obj1->nFaces; i++) {
        const CFace& f = obj1->Faces[i];
        if (f.tag != 0) continue;
        CShortFaceMap* s = ShortFaces.InsertLast();
        s->v0 = f.v0;
        s->v1 = f.v1;
        s->v2 = f.v2;
        s->vp[0] = records[f.v0];
        s->vp[1] = records[f.v1];
        s->vp[2] = records[f.v2];
        s->nT = f.nT;
        s->nT2 = f.nT2;
        s->nL = f.nL;
        s->flag = f.flag;
        s->state = 0;
        n++;
    }
    nCutVertices = obj1->nVertices;
    nCutFaces = n;
}

void CBSPVolumic::RecordsToVertices(CObject3D* result, CObject3D* obj1)
{
    int k = 0;
    for (CElement<CCutVertex>* e = CutVertices.first; e && k < result->nVertices; e = e->next, k++) {
        CVertex& v = result->Vertices[k];
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        v.Stok = e->data.Stok;
        v.Calc = e->data.Calc;
        v.Map = e->data.Map;
        int s = e->data.source;
        if (s >= 0 && s < obj1->nVertices) {
            std::memcpy(v.Weights, obj1->Vertices[s].Weights, sizeof v.Weights);
            std::memcpy(v.Bones, obj1->Vertices[s].Bones, sizeof v.Bones);
        }
    }
}

static inline float planeDist(const CBSPNode* n, const CVector& p) { return n->a * p.x + n->b * p.y + n->c * p.z + n->d; }
static inline float planeDist(const CPlane& n, const CVector& p) { return n.a * p.x + n.b * p.y + n.c * p.z + n.d; }

namespace {

// Corner naming of a straddling face: L alone on its side, then P and Q in cyclic order.
struct Corners {
    int L, P, Q;
    float s, r;
};

Corners nameCorners(const float d[3], int v, float T)
{
    Corners c;
    c.L = 0;
    for (int i = 0; i < 3; i++)
        if ((v == 1) == (d[i] > T)) {
            c.L = i;
            break;
        }
    c.P = (c.L + 1) % 3;
    c.Q = (c.L + 2) % 3;
    // Crossings from the corners' own plane values, clamped to the edge: with a threshold
    // behind the plane both ends of an edge can lie on one side of the plane itself.
    float dL = d[c.L];
    c.s = std::min(1.0f, std::max(0.0f, dL / (dL - d[c.P])));
    c.r = std::min(1.0f, std::max(0.0f, dL / (dL - d[c.Q])));
    return c;
}

}  // namespace

// A new cut record at parameter s from L toward P; withMap also interpolates Map and takes the
// source of the end farther from the new point.
static CCutVertex* newCutVertex(CBSPVolumic* t, const CCutVertex* L, const CCutVertex* P, float s, bool withMap)
{
    CCutVertex* v = t->CutVertices.InsertLast();
    float u = 1.0f - s;
    v->Stok = vmake(P->Stok.x * s + L->Stok.x * u, P->Stok.y * s + L->Stok.y * u, P->Stok.z * s + L->Stok.z * u);
    v->Calc = vmake(P->Calc.x * s + L->Calc.x * u, P->Calc.y * s + L->Calc.y * u, P->Calc.z * s + L->Calc.z * u);
    if (withMap) {
        v->Map.Init(P->Map.x * s + L->Map.x * u, P->Map.y * s + L->Map.y * u);
        v->source = s > 0.5f ? L->source : P->source;
    } else {
        v->Map.Init(0.0f, 0.0f);
        v->source = L->source;
    }
    v->done = 0;
    v->dist = 0.0f;
    t->nCutVertices++;
    return v;
}

// Index of a record: its position in CutVertices, kept alongside as the faces carry both.
static inline void setCorner(CShortFaceMap* f, int k, int index, CCutVertex* rec)
{
    (&f->v0)[k] = index;
    f->vp[k] = rec;
}

// Replaces face f by (L, A, B) and appends (B, A, P) and (B, P, Q) with f's carried fields.
static void splitFace(CBSPVolumic* t, CShortFaceMap* f, const Corners& c, int iA, CCutVertex* A, int iB,
                      CCutVertex* B, CShortFaceMap** n1, CShortFaceMap** n2)
{
    int idx[3] = {f->v0, f->v1, f->v2};
    CCutVertex* rec[3] = {f->vp[0], f->vp[1], f->vp[2]};
    int iL = idx[c.L], iP = idx[c.P], iQ = idx[c.Q];
    CCutVertex *L = rec[c.L], *P = rec[c.P], *Q = rec[c.Q];
    CShortFaceMap base = *f;
    setCorner(f, 0, iL, L);
    setCorner(f, 1, iA, A);
    setCorner(f, 2, iB, B);
    CShortFaceMap* a = t->ShortFaces.InsertLast();
    *a = base;
    setCorner(a, 0, iB, B);
    setCorner(a, 1, iA, A);
    setCorner(a, 2, iP, P);
    CShortFaceMap* b = t->ShortFaces.InsertLast();
    *b = base;
    setCorner(b, 0, iB, B);
    setCorner(b, 1, iP, P);
    setCorner(b, 2, iQ, Q);
    *n1 = a;
    *n2 = b;
    t->nCutFaces += 2;
}

// InOut and its older form, walked with an explicit stack. Each job carries the faces whose
// state names its node, in list order (the faces it had, then those appended while cutting),
// which is the subset the recursive form finds by scanning the list; depth-first order is kept,
// so faces and vertices are created in the same order.
static void inOutWalk(CBSPVolumic* t, int side0, int depth0, CBSPNode* start, float x, bool withMap)
{
    struct Job {
        CBSPNode* node;
        int side, depth;
        std::vector<CShortFaceMap*> faces;
    };
    std::vector<Job> jobs;
    {
        Job j{start, side0, depth0, {}};
        int state = 2 * depth0 + side0;
        int k = 0;
        for (CElement<CShortFaceMap>* e = t->ShortFaces.first; e && k < t->nCutFaces; e = e->next, k++)
            if (e->data.state == state) j.faces.push_back(&e->data);
        jobs.push_back(std::move(j));
    }
    int stamp = 0;
    const float T = SMALLF * x;
    while (!jobs.empty()) {
        Job job = std::move(jobs.back());
        jobs.pop_back();
        CBSPNode* node = job.node;
        if (!node) continue;
        if (node->kind != 1) {
            short st = node->kind == 3 ? -1 : -2;
            for (CShortFaceMap* f : job.faces) f->state = st;
            continue;
        }
        stamp++;
        const int depth = job.depth;
        const short frontState = (short)(2 * depth + 3), backState = (short)(2 * depth + 2);
        std::vector<CShortFaceMap*> frontOld, backOld, frontNew, backNew;
        for (CShortFaceMap* f : job.faces) {
            float d[3];
            int v = 0;
            for (int k = 0; k < 3; k++) {
                CCutVertex* r = f->vp[k];
                if (!withMap || r->done != stamp) {
                    r->dist = planeDist(node, r->Calc);
                    r->done = stamp;
                }
                d[k] = r->dist;
                if (d[k] > T) v++;
            }
            if (v == 3 || v == 0) {
                f->state = v == 3 ? frontState : backState;
                (v == 3 ? frontOld : backOld).push_back(f);
                continue;
            }
            Corners c = nameCorners(d, v, T);
            bool lFront = v == 1;
            float s = c.s, r = c.r;
            bool wholePQ, wholeL;
            if (withMap) {
                const float u = SMALLF;
                wholePQ = (s < u && r < u) || (s < u && 1.0f - r < u) || (1.0f - s < u && r < u);
                wholeL = !wholePQ && (1.0f - s < u && 1.0f - r < u);
            } else {
                const float u = SMALLF3;
                wholePQ = s < u && r < u;
                wholeL = !wholePQ && (s > 1.0f - u && r > 1.0f - u);
            }
            if (wholePQ || wholeL) {
                bool toFront = wholeL ? lFront : !lFront;
                f->state = toFront ? frontState : backState;
                (toFront ? frontOld : backOld).push_back(f);
                continue;
            }
            int idx[3] = {f->v0, f->v1, f->v2};
            CCutVertex* rec[3] = {f->vp[0], f->vp[1], f->vp[2]};
            int iA, iB;
            CCutVertex *A, *B;
            const float u = SMALLF;
            if (withMap && s < u) {
                iA = idx[c.L];
                A = rec[c.L];
            } else if (withMap && s > 1.0f - u) {
                iA = idx[c.P];
                A = rec[c.P];
            } else {
                iA = t->nCutVertices;
                A = newCutVertex(t, rec[c.L], rec[c.P], s, withMap);
            }
            if (withMap && r < u) {
                iB = idx[c.L];
                B = rec[c.L];
            } else if (withMap && r > 1.0f - u) {
                iB = idx[c.Q];
                B = rec[c.Q];
            } else {
                iB = t->nCutVertices;
                B = newCutVertex(t, rec[c.L], rec[c.Q], r, withMap);
            }
            // The new records are measured against this node when a later face reads them.
            CShortFaceMap *n1, *n2;
            splitFace(t, f, c, iA, A, iB, B, &n1, &n2);
            short lState = lFront ? frontState : backState, oState = lFront ? backState : frontState;
            f->state = lState;
            n1->state = oState;
            n2->state = oState;
            (lFront ? frontOld : backOld).push_back(f);
            (lFront ? backNew : frontNew).push_back(n1);
            (lFront ? backNew : frontNew).push_back(n2);
        }
        frontOld.insert(frontOld.end(), frontNew.begin(), frontNew.end());
        backOld.insert(backOld.end(), backNew.begin(), backNew.end());
        if (!backOld.empty()) jobs.push_back(Job{node->back, 0, depth + 1, std::move(backOld)});
        if (!frontOld.empty()) jobs.push_back(Job{node->front, 1, depth + 1, std::move(frontOld)});
    }
}

void CBSPVolumic::InOut(int side, int depth, CBSPNode* node, float x)
{
    for (CElement<CCutVertex>* e = CutVertices.first; e; e = e->next) e->data.done = 0;
    inOutWalk(this, side, depth, node, x, true);
}

void CBSPVolumic::InOutNoMap(int side, int depth, CBSPNode* node, float x)
{
    inOutWalk(this, side, depth, node, x, false);
}

// CutFacesMap and its older form: every face (and every piece) by every plane of Plans in turn.
static int cutByPlanes(CBSPVolumic* t, int depth, CList<CShortFaceMap>& faces, int n, float x, bool withMap)
{
    const float T = SMALLF * x;
    int k = 0;
    for (CElement<CPlane>* pe = t->Plans.first; pe; pe = pe->next, k++) {
        if (k < depth) continue;
        const CPlane pl = pe->data;
        for (CElement<CCutVertex>* e = t->CutVertices.first; e; e = e->next) e->data.dist = planeDist(pl, e->data.Calc);
        int i = 0;
        int limit = n;
        for (CElement<CShortFaceMap>* e = faces.first; e && i < limit; e = e->next, i++) {
            CShortFaceMap* f = &e->data;
            float d[3] = {f->vp[0]->dist, f->vp[1]->dist, f->vp[2]->dist};
            int v = (d[0] > T) + (d[1] > T) + (d[2] > T);
            if (v == 0 || v == 3) continue;
            Corners c = nameCorners(d, v, T);
            float s = c.s, r = c.r;
            if (!withMap) {
                const float u = SMALLF3;
                if ((s < u && r < u) || (s > 1.0f - u && r > 1.0f - u)) continue;
            }
            const float reuse = withMap ? SMALLF : SMALLF2;
            int idx[3] = {f->v0, f->v1, f->v2};
            CCutVertex* rec[3] = {f->vp[0], f->vp[1], f->vp[2]};
            int iA, iB;
            CCutVertex *A, *B;
            if (s < reuse) {
                iA = idx[c.L];
                A = rec[c.L];
            } else if (s > 1.0f - reuse) {
                iA = idx[c.P];
                A = rec[c.P];
            } else {
                iA = t->nCutVertices;
                A = newCutVertex(t, rec[c.L], rec[c.P], s, withMap);
                A->dist = planeDist(pl, A->Calc);
            }
            if (r < reuse) {
                iB = idx[c.L];
                B = rec[c.L];
            } else if (r > 1.0f - reuse) {
                iB = idx[c.Q];
                B = rec[c.Q];
            } else {
                iB = t->nCutVertices;
                B = newCutVertex(t, rec[c.L], rec[c.Q], r, withMap);
                B->dist = planeDist(pl, B->Calc);
            }
            CShortFaceMap *n1, *n2;
            // The list may be another one than ShortFaces: append there.
            if (&faces == &t->ShortFaces) {
                splitFace(t, f, c, iA, A, iB, B, &n1, &n2);
            } else {
                CShortFaceMap base = *f;
                int iL = idx[c.L], iP = idx[c.P], iQ = idx[c.Q];
                setCorner(f, 0, iL, rec[c.L]);
                setCorner(f, 1, iA, A);
                setCorner(f, 2, iB, B);
                n1 = faces.InsertLast();
                *n1 = base;
                setCorner(n1, 0, iB, B);
                setCorner(n1, 1, iA, A);
                setCorner(n1, 2, iP, rec[c.P]);
                n2 = faces.InsertLast();
                *n2 = base;
                setCorner(n2, 0, iB, B);
                setCorner(n2, 1, iP, rec[c.P]);
                setCorner(n2, 2, iQ, rec[c.Q]);
            }
            n += 2;
        }
    }
    return n;
}

int CBSPVolumic::CutFacesMap(int depth, CList<CShortFaceMap>& faces, int n, float x)
{
    return cutByPlanes(this, depth, faces, n, x, true);
}

int CBSPVolumic::CutFaces(int depth, CList<CShortFaceMap>& faces, int n, float x)
{
    return cutByPlanes(this, depth, faces, n, x, false);
}

bool CBSPVolumic::ShortFaceInside(CBSPNode* node, CShortFaceMap* f)
{
    CVector c = vscale(vadd(vadd(f->vp[0]->Calc, f->vp[1]->Calc), f->vp[2]->Calc), 0.33333334f);
    const CBSPNode* n = node;
    while (n && n->kind == 1) n = planeDist(n, c) > 0.0f ? n->front : n->back;
    return n && n->kind == 3;
}

void _Box(CShortFaceMap* f, CVector* min, CVector* max)
{
    min->Init(10000.0f, 10000.0f, 10000.0f);
    max->Init(-10000.0f, -10000.0f, -10000.0f);
    for (int k = 0; k < 3; k++) {
        const CVector& c = f->vp[k]->Calc;
        if (c.x < min->x) min->x = c.x;
        if (c.y < min->y) min->y = c.y;
        if (c.z < min->z) min->z = c.z;
        if (c.x > max->x) max->x = c.x;
        if (c.y > max->y) max->y = c.y;
        if (c.z > max->z) max->z = c.z;
    }
}
