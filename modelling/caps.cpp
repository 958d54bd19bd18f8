#include "modelling/caps.h"

#include "core/maths.h"
#include "mesh/edges.h"
#include "mesh/figure.h"
#include "mesh/object3d.h"
#include "mesh/triangularisation.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

CVector unit(CVector v)
{
    const float l = std::sqrt(vdot(v, v));
    if (l > 0) v.Init(v.x / l, v.y / l, v.z / l);
    return v;
}

// The working copy holds no physics trees: its arrays and itself are all there is to free.
void drop(CObject3D* o)
{
    o->Free();
    delete o;
}

struct Outline {
    CFigure* figure;
    CVector c, n;
    float r;
    bool used;
};

}  // namespace

CFigure* GetFigureFromSelected(CObject3D* o, _EdgeListD& e)
{
    int s = -1;
    for (int i = 0; i < e.nList && s < 0; i++)
        if (e.List[i].mark == 0) s = i;
    if (s < 0) return nullptr;
    CFigure* fig = new CFigure;
    fig->List.Add(e.List[s].a);
    e.List[s].mark = 1;
    int cur = s;
    bool closed = false, first = true;
    for (;;) {
        const CVector& P = o->Vertices[e.List[cur].b].Stok;
        int best = -1;
        float bestD = 100000.0f;
        for (int i = 0; i < e.nList; i++) {
            if (e.List[i].mark != 0) continue;
            CVector d = vsub(o->Vertices[e.List[i].a].Stok, P);
            const float dd = vdot(d, d);
            if (dd < bestD) {
                bestD = dd;
                best = i;
            }
        }
        if (first) {
            // The walk may come back to its first edge once it has left it.
            e.List[s].mark = 0;
            first = false;
        }
        if (best == s) {
            closed = true;
            break;
        }
        if (best < 0) break;
        e.List[best].mark = 1;
        fig->List.Add(e.List[best].a);
        cur = best;
    }
    e.List[s].mark = 1;
    fig->Extra = e.List[s].nt;
    if (!closed) {
        fig->Free();
        delete fig;
        return nullptr;
    }
    return fig;
}

CObject3D* AddCloseObjectSelectedVertex(CObject3D* part, int nl)
{
    CObject3D* D = part->Duplicate2();
    if (D->nVertices <= 0) {
        drop(D);
        return nullptr;
    }
    int marked = 0;
    for (int i = 0; i < D->nVertices; i++) marked += D->Vertices[i].tag2 != 0;
    if (marked < 3) {
        drop(D);
        return nullptr;
    }
    _EdgeListD edges;
    edges.Init(3 * D->nFaces);
    const size_t outVn = (size_t)D->nVertices * 16, outFn = (size_t)(D->nFaces > 0 ? D->nFaces : 1) * 16;
    std::vector<CVertex> outV(outVn);
    std::memset(static_cast<void*>(outV.data()), 0, outVn * sizeof(CVertex));
    std::vector<CShortFace> outF(outFn);
    std::memset(static_cast<void*>(outF.data()), 0, outFn * sizeof(CShortFace));
    int nv = 0, nf = 0;
    D->SetF012Near();
    for (int i = 0; i < D->nVertices; i++) D->Vertices[i].Calc = D->Vertices[i].Stok;
    for (int j = 0; j < D->nFaces; j++) {
        const CFace& f = D->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        const int nb[3] = {f.f01, f.f12, f.f20};
        for (int k = 0; k < 3; k++) {
            const int a = v[k], b = v[(k + 1) % 3];
            CVector d = vsub(D->Vertices[b].Stok, D->Vertices[a].Stok);
            // Edges longer than SMALLF: a squared length compared with SMALLF itself would drop
            // every section edge shorter than 0.003 and leave fine meshes uncut.
            if (vdot(d, d) > SMALLF * SMALLF && nb[k] < 0 && D->Vertices[a].tag2 != 0 && D->Vertices[b].tag2 != 0)
                edges.AddEdgeNT(a, b, f.nT);
        }
    }
    if (edges.nList == 0) {
        edges.Free();
        drop(D);
        return nullptr;
    }
    std::vector<Outline> outlines;
    for (CFigure* f; (f = GetFigureFromSelected(D, edges)) != nullptr;) outlines.push_back({f, {}, {}, 0, false});
    for (Outline& o : outlines) {
        CFigure* f = o.figure;
        if (f->List.count < 2) continue;
        CVector c;
        c.Init(0, 0, 0);
        for (CElement<int>* e = f->List.first; e; e = e->next) {
            const CVector& p = D->Vertices[e->data].Stok;
            c.Init(c.x + p.x, c.y + p.y, c.z + p.z);
        }
        c.Init(c.x / f->List.count, c.y / f->List.count, c.z / f->List.count);
        const CVector &p0 = D->Vertices[f->List.first->data].Stok, &p1 = D->Vertices[f->List.first->next->data].Stok;
        CVector n = unit(vcross(vsub(p0, c), vsub(p1, c)));
        CFigure hull;
        hull.Copy(f);
        hull.ConvexHull(D->Vertices, n);
        if (hull.List.count >= 2) {
            const CVector &h0 = D->Vertices[hull.List.first->data].Stok, &h1 = D->Vertices[hull.List.first->next->data].Stok;
            n = unit(vcross(vsub(h0, c), vsub(h1, c)));
        }
        hull.Free();
        float r = 0;
        for (CElement<int>* e = f->List.first; e; e = e->next) r = std::fmax(r, std::sqrt(vdot(vsub(D->Vertices[e->data].Stok, c), vsub(D->Vertices[e->data].Stok, c))));
        o.c = c;
        o.n = n;
        o.r = r;
    }
    for (size_t i = 0; i < outlines.size(); i++)
        for (size_t j = i + 1; j < outlines.size(); j++)
            if (outlines[j].r > outlines[i].r) std::swap(outlines[i], outlines[j]);
    for (size_t i = 0; i < outlines.size(); i++) {
        Outline& oi = outlines[i];
        if (oi.used) continue;
        oi.used = true;
        std::vector<size_t> holes;
        for (size_t j = 0; j < outlines.size(); j++) {
            Outline& oj = outlines[j];
            if (oj.used) continue;
            const CVector d = vsub(oj.c, oi.c);
            const float L = std::sqrt(vdot(d, d));
            CVector u = d;
            if (L > 0) u.Init(d.x / L, d.y / L, d.z / L);
            else u.Init(1, 0, 0);  // the same centre: the unit vector of no offset counts as length 1
            if (std::sqrt(vdot(u, u)) * (oj.r + L) < oi.r && vdot(oi.n, oj.n) < 0) {
                oj.used = true;
                holes.push_back(j);
            }
        }
        OPTIMIZE_FORDEGEN = 0;
        CVector N;
        N.Init(-oi.n.x, -oi.n.y, -oi.n.z);
        const int t = oi.figure->Extra;
        // The triangulation writes at most a few records per outline point: the buffers hold 16
        // per vertex and face of the part, so only absurd outlines could overrun them.
        int points = oi.figure->List.count;
        for (size_t h : holes) points += outlines[h].figure->List.count + 2;
        if ((size_t)(nv + 2 * points + 3) > outVn || (size_t)(nf + 2 * points + 3) > outFn) break;
        if (holes.empty()) {
            TriangularisationSimple(D->Vertices, oi.figure, N, outV.data(), outF.data(), &nv, &nf, t, 0, nl, (unsigned char)0, 1);
        } else {
            CList<CFigure> list;
            list.InsertLast()->Copy(oi.figure);
            for (size_t h : holes) list.InsertLast()->Copy(outlines[h].figure);
            Triangularisation2(D->Vertices, &list, N, outV.data(), outF.data(), &nv, &nf, t, 0, nl, 0, 0, 1);
            list.Free();
        }
        nl++;
    }
    for (Outline& o : outlines) {
        o.figure->Free();
        delete o.figure;
    }
    edges.Free();
    drop(D);
    if (nv == 0) return nullptr;
    CObject3D* cap = new CObject3D;
    cap->Init(nv, nf);
    for (int i = 0; i < nv; i++) {
        CVertex& v = cap->Vertices[i];
        v = outV[(size_t)i];
        v.Calc = v.Stok;
        v.Map.Init(0, 0);
        v.tag = 0;
        v.tag2 = 1;
    }
    for (int j = 0; j < nf; j++) {
        const CShortFace& s = outF[(size_t)j];
        CFace& f = cap->Faces[j];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(s.v0, s.v2, s.v1);
        f.nT = s.nT;
        f.nL = s.nL;
        f.tag = 0;
        f.tag2 = 1;
        f.Flag = 0;
    }
    cap->SetFaces();
    cap->CalculateNormals(-1);
    return cap;
}

void ResetTriangularisationCount() { count_number_of_triangularisation = 0; }
