// Hole closing and border junction.
#include "modelling/holes.h"

#include "core/messages.h"
#include "mesh/edges.h"
#include "mesh/figure.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/triangularisation.h"
#include "mesh/vecops.h"
#include "modelling/caps.h"
#include "modelling/edgetable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

struct Outline {
    CFigure* figure;
    CVector c, n;
    float r;
    bool used;
};

// The lists _EdgeListD::AddEdgeNT builds edge by edge: an edge whose reverse is listed takes
// the first such entry out of the open list (order kept) into the closed one; any other edge is
// appended open. Built through a hashed index of the open entries instead of a scan of the list
// per edge; written into `edges` (sized for every edge added) by finish().
class EdgeAdder {
public:
    void add(int a, int b, int nt)
    {
        auto it = open.find(key(b, a));
        if (it != open.end() && it->second.head < it->second.at.size()) {
            const int p = it->second.at[it->second.head++];
            list[(size_t)p].mark = 1;  // closed
            closed.push_back(p);
            return;
        }
        open[key(a, b)].at.push_back((int)list.size());
        list.push_back({a, b, 0, nt});
    }

    void finish(_EdgeListD& edges) const
    {
        int n = 0;
        for (const _EDGED& r : list)
            if (r.mark == 0) edges.List[n++] = r;
        edges.nList = n;
        for (size_t k = 0; k < closed.size(); k++) {
            edges.ListD[k] = list[(size_t)closed[k]];
            edges.ListD[k].mark = 0;
        }
        edges.nListD = (int)closed.size();
    }

private:
    struct Entries {
        std::vector<int> at;  // positions in `list`, increasing; those before head are closed
        size_t head = 0;
    };
    static uint64_t key(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }

    std::vector<_EDGED> list;
    std::vector<int> closed;
    std::unordered_map<uint64_t, Entries> open;
};

// Open edges of o (neighbours by position) longer than minLength, optionally only between
// selected vertices; the faces that carry one get tag 1 when tagFaces.
void openEdges(CObject3D* o, _EdgeListD& edges, bool squared, bool selectedOnly, bool tagFaces, int* texture,
               CVector* sum, int* ends)
{
    edges.Init(3 * (o->nFaces > 0 ? o->nFaces : 1));
    EdgeAdder adder;
    o->SetF012Near();
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.tag = 0;
        const int v[3] = {f.v0, f.v1, f.v2};
        const int nb[3] = {f.f01, f.f12, f.f20};
        for (int k = 0; k < 3; k++) {
            const int a = v[k], b = v[(k + 1) % 3];
            const float d2 = vdist2(o->Vertices[a].Stok, o->Vertices[b].Stok);
            if (!(squared ? d2 > SMALLF : std::sqrt(d2) > SMALLF) || nb[k] >= 0) continue;
            if (selectedOnly && (!o->Vertices[a].tag2 || !o->Vertices[b].tag2)) continue;
            adder.add(a, b, f.nT);
            if (texture) *texture = f.nT;
            if (tagFaces) f.tag = 1;
            if (sum) {
                vaccum(*sum, o->Vertices[a].Stok);
                vaccum(*sum, o->Vertices[b].Stok);
                *ends += 2;
            }
        }
    }
    adder.finish(edges);
}

void freeFigure(CFigure* f)
{
    f->Free();
    delete f;
}

CVector figureCentre(CObject3D* o, CFigure* f)
{
    CVector c = vmake(0, 0, 0);
    for (CElement<int>* e = f->List.first; e; e = e->next) vaccum(c, o->Vertices[e->data].Stok);
    return vscale(c, 1.0f / (float)f->List.count);
}

}  // namespace

int CloseObjectSelectedVertex(CObject3D* o, float s, bool keepFlat)
{
    int selected = 0;
    CVector Cs = vmake(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) {
            selected++;
            vaccum(Cs, o->Vertices[i].Stok);
        }
    if (selected < 3) return 1;
    Cs = vscale(Cs, 1.0f / (float)selected);

    _EdgeListD edges;
    int texture = 0, ends = 0;
    CVector sum = vmake(0, 0, 0);
    openEdges(o, edges, true, true, true, &texture, &sum, &ends);
    if (edges.nList == 0) {
        edges.Free();
        return 1;
    }

    // The flattening plane: the thinnest axis of the box of the border faces (the last on ties),
    // turned away from the border's mean.
    CPOBGenerator gen;
    CPOB* box = gen.POBFrom2Topo(o, 1);
    const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
    int thin = 0;
    for (int k = 1; k < 3; k++)
        if (box->upper[k] - box->lower[k] <= box->upper[thin] - box->lower[thin]) thin = k;
    CVector Np = axes[thin];
    delete box;
    const CVector Ce = vscale(sum, 1.0f / (float)ends);
    if (vdot(Np, vsub(Ce, Cs)) > 0) Np = vscale(Np, -1);
    Np = vscale(Np, s);
    Np.Normalise();
    const float planeD = vdot(Np, Cs);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (!v.tag2) continue;
        v.Calc = v.Stok;
        v.Stok = vsub(v.Stok, vscale(Np, vdot(Np, v.Stok) - planeD));
    }
    auto restore = [&] {
        if (keepFlat) return;
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag2) o->Vertices[i].Stok = o->Vertices[i].Calc;
    };

    std::vector<Outline> outlines;
    for (CFigure* f; (f = GetFigureFromSelected(o, edges)) != nullptr;) {
        if (f->List.count < 2) {
            freeFigure(f);
            continue;
        }
        Outline r{f, figureCentre(o, f), {}, 0, false};
        const CVector &p0 = o->Vertices[f->List.first->data].Stok, &p1 = o->Vertices[f->List.first->next->data].Stok;
        r.n = vcross(vsub(p0, r.c), vsub(p1, r.c));
        r.n.Normalise();
        for (CElement<int>* e = f->List.first; e; e = e->next)
            r.r = std::fmax(r.r, std::sqrt(vdist2(o->Vertices[e->data].Stok, r.c)));
        outlines.push_back(r);
    }
    edges.Free();
    for (size_t i = 0; i < outlines.size(); i++)
        for (size_t j = i + 1; j < outlines.size(); j++)
            if (outlines[i].r < outlines[j].r) std::swap(outlines[i], outlines[j]);

    const size_t outVn = (size_t)o->nVertices * 16, outFn = (size_t)o->nFaces * 16;
    std::vector<CVertex> outV(outVn);
    std::vector<CShortFace> outF(outFn);
    if (outVn) std::memset(static_cast<void*>(outV.data()), 0, outVn * sizeof(CVertex));
    if (outFn) std::memset(static_cast<void*>(outF.data()), 0, outFn * sizeof(CShortFace));
    int nv = 0, nf = 0, result = 1;
    for (size_t i = 0; i < outlines.size(); i++) {
        Outline& oi = outlines[i];
        if (oi.used) continue;
        oi.used = true;
        std::vector<size_t> holes;
        int points = oi.figure->List.count;
        for (size_t j = 0; j < outlines.size(); j++) {
            Outline& oj = outlines[j];
            if (oj.used) continue;
            if (std::sqrt(vdist2(oj.c, oi.c)) + oj.r < oi.r && vdot(oi.n, oj.n) < 0) {
                oj.used = true;
                holes.push_back(j);
                points += oj.figure->List.count + 2;
            }
        }
        // Each outline point gives at most one output vertex and one triangle (plus the bridges
        // of the holes): an outline that could pass the buffers' end is left open.
        if ((size_t)(nv + 2 * points + 3) > outVn || (size_t)(nf + 2 * points + 3) > outFn) {
            std::fprintf(stderr, "CloseObjectSelectedVertex: an outline of %d points is too long for the buffers\n", points);
            continue;
        }
        OPTIMIZE_FORDEGEN = 0;
        const CVector N = vscale(oi.n, -1);
        bool ok;
        if (holes.empty()) {
            ok = TriangularisationSimple(o->Vertices, oi.figure, N, outV.data(), outF.data(), &nv, &nf, texture, 0, 0,
                                         (unsigned char)0, 1);
        } else {
            CList<CFigure> list;
            list.InsertLast()->Copy(oi.figure);
            for (size_t h : holes) list.InsertLast()->Copy(outlines[h].figure);
            ok = Triangularisation2(o->Vertices, &list, N, outV.data(), outF.data(), &nv, &nf, texture, 0, 0, 0, 0, 1);
            list.Free();
        }
        if (ok) result = 0;
    }
    for (Outline& r : outlines) freeFigure(r.figure);

    if (nv == 0) {
        POK_INFO("Can not found a closed edges.");
        restore();
        return 1;
    }
    CObject3D* cap = new CObject3D;
    cap->Init(nv, nf);
    for (int i = 0; i < nv; i++) {
        CVertex& v = cap->Vertices[i];
        v = outV[(size_t)i];
        if (!keepFlat) v.Stok = v.Calc;
        v.tag = 0;
        v.tag2 = 1;
    }
    for (int j = 0; j < nf; j++) {
        const CShortFace& sf = outF[(size_t)j];
        CFace& f = cap->Faces[j];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(sf.v0, sf.v2, sf.v1);
        f.tag2 = 1;
        f.nT = (short)texture;
    }
    cap->SetFaces();
    cap->CalculateNormals(-1);
    restore();
    o->Add(cap);
    cap->Free();  // a plain mesh: no physics trees to free
    delete cap;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Modified = 1;
    return result;
}

int CloseOpenBorders(CObject3D* o, int& loops, std::vector<OpenLoop>* left)
{
    // The border: edges no face runs back along, points compared by exact position, each with the
    // normal of its face, so that loops touching at a point are chained apart.
    const DirectedEdgeFaces across(o, positionIds(o));
    std::vector<BorderEdge> border;
    std::vector<CVector> normals;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            const int a = v[k], b = v[(k + 1) % 3];
            if (across.name(a) == across.name(b) || across.across(o, j, k) >= 0) continue;
            border.push_back({a, b, f.nT});
            const CVector &p0 = o->Vertices[f.v0].Stok, &p1 = o->Vertices[f.v1].Stok, &p2 = o->Vertices[f.v2].Stok;
            CVector n = vcross(vsub(p2, p0), vsub(p1, p0));
            if (vdot(n, n) > 0) n.Normalise();
            normals.push_back(n);
        }
    }
    std::vector<BorderLoop> found = border.empty() ? std::vector<BorderLoop>() : ChainBorderLoops(o, border, normals);
    loops = (int)found.size();
    // Zeroed output records, grown before each loop to what its triangulation may write.
    std::vector<CVertex> outV;
    std::vector<CShortFace> outF;
    auto grow = [](auto& records, size_t need) {
        if (records.size() >= need) return;
        const size_t old = records.size(), size = std::max(need, 2 * old);
        records.resize(size);
        std::memset(static_cast<void*>(records.data() + old), 0, (size - old) * sizeof(records[0]));
    };
    int nv = 0, nf = 0, closed = 0;
    std::vector<int> faceLoop;  // the loop each cap face closes
    for (const BorderLoop& loop : found) {
        const std::vector<int>& pts = loop.points;
        const char* why = nullptr;
        // The loop's own normal: it turns counter-clockwise round it.
        CVector c = vmake(0, 0, 0), nb = vmake(0, 0, 0);
        for (int p : pts) vaccum(c, o->Vertices[p].Stok);
        c = vscale(c, 1.0f / (float)pts.size());
        for (size_t k = 0; k < pts.size(); k++)
            vaccum(nb, vcross(vsub(o->Vertices[pts[k]].Stok, c), vsub(o->Vertices[pts[(k + 1) % pts.size()]].Stok, c)));
        if (pts.size() < 3) why = "it has fewer than three corners";
        else if (!loop.simple) why = "it passes a point twice";
        else if (!(vdot(nb, nb) > 0)) why = "it encloses no area";
        if (!why) {
            grow(outV, (size_t)nv + 2 * pts.size() + 3);
            grow(outF, (size_t)nf + 2 * pts.size() + 3);
            CFigure figure;
            for (int p : pts) figure.List.Add(p);
            CVector N = nb;
            N.Normalise();
            OPTIMIZE_FORDEGEN = 0;
            const int nv0 = nv, nf0 = nf;
            if (TriangularisationSimple(o->Vertices, &figure, vscale(N, -1.0f), outV.data(), outF.data(), &nv, &nf,
                                        loop.texture, 0, 0, (unsigned char)0, 1))
                closed++;
            else {
                // Seen across its mean plane the loop crosses itself (a hole winding round a
                // limb): what the triangulation wrote is dropped and the loop is closed by a fan
                // round its centre, each triangle running back along one border edge.
                nv = nv0;
                nf = nf0;
                const int first = nv;
                for (int p : pts) outV[(size_t)nv++] = o->Vertices[p];
                CVertex& centre = outV[(size_t)nv++];
                centre = o->Vertices[pts[0]];
                centre.Stok = c;
                for (size_t k = 0; k < pts.size(); k++) {
                    CShortFace& f = outF[(size_t)nf++];
                    f.v0 = first + (int)((k + 1) % pts.size());
                    f.v1 = first + (int)pts.size();
                    f.v2 = first + (int)k;
                    f.nT = (short)loop.texture;
                }
                closed++;
            }
            figure.Free();
        }
        faceLoop.resize((size_t)nf, (int)(&loop - found.data()));
        if (why && left) left->push_back({pts, why});
    }
    if (nf == 0) return closed;
    CObject3D* cap = CapFromTriangles(outV.data(), nv, outF.data(), nf);
    const int nv0 = o->nVertices, nf0 = o->nFaces;
    o->Add(cap);
    cap->Free();  // a plain mesh: no physics trees to free
    delete cap;
    // The caps take their loop's own corners (the copies the triangulation made stay unused), so
    // that the closed mesh shares its corners and every tool counts the same edges; a fan's
    // centre is a corner of its own.
    for (int j = nf0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        const std::vector<int>& pts = found[(size_t)faceLoop[(size_t)(j - nf0)]].points;
        for (int* v : {&f.v0, &f.v1, &f.v2})
            for (int p : pts)
                if (*v >= nv0 && vdist2(o->Vertices[p].Stok, o->Vertices[*v].Stok) == 0) *v = p;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Modified = 1;
    return closed;
}

bool CalculateFigureClosingEdges(CObject3D* o, CFigure& figure)
{
    figure.Free();
    _EdgeListD edges;
    openEdges(o, edges, false, false, false, nullptr, nullptr, nullptr);
    CFigure* f = edges.nList > 0 ? GetFigureFromSelected(o, edges) : nullptr;
    edges.Free();
    if (!f) return false;
    figure.Copy(f);
    freeFigure(f);
    return true;
}

CObject3D* CalulatejonctionReplace(CObject3D* a, CObject3D* b, CVector N)
{
    CFigure Fa, Fb;
    if (!CalculateFigureClosingEdges(a, Fa) || !CalculateFigureClosingEdges(b, Fb)) {
        Fa.Free();
        Fb.Free();
        return nullptr;
    }
    a->Calculate();
    b->Calculate();
    const int na = Fa.List.count, nb = Fb.List.count;
    std::vector<CVertex> work((size_t)(na + nb));
    std::memset(static_cast<void*>(work.data()), 0, sizeof(CVertex) * work.size());
    CFigure Ga, Gb;
    int k = 0;
    for (CElement<int>* e = Fa.List.first; e; e = e->next, k++) {
        work[(size_t)k].Stok = a->Vertices[e->data].Calc;
        Ga.List.Add(k);
    }
    for (CElement<int>* e = Fb.List.first; e; e = e->next, k++) {
        work[(size_t)k].Stok = b->Vertices[e->data].Calc;
        Gb.List.Add(k);
    }
    Fa.Free();
    Fb.Free();
    CList<CFigure> list;
    list.InsertLast()->InvCopy(&Ga);
    list.InsertLast()->InvCopy(&Gb);
    Ga.Free();
    Gb.Free();
    // Sized from the borders: the band has one triangle per border point and the bridge two more.
    const size_t cap = (size_t)(2 * (na + nb) + 16);
    std::vector<CVertex> outV(cap);
    std::vector<CShortFace> outF(cap);
    std::memset(static_cast<void*>(outV.data()), 0, cap * sizeof(CVertex));
    std::memset(static_cast<void*>(outF.data()), 0, cap * sizeof(CShortFace));
    int nv = 0, nf = 0;
    const bool ok = Triangularisation2(work.data(), &list, vscale(N, -1), outV.data(), outF.data(), &nv, &nf, 0, 0, 0, 0,
                                       0, 0);
    list.Free();
    if (!ok || nv == 0 || nf == 0) return nullptr;
    // Where a border runs straight through several points the triangulation can give a triangle
    // two of whose corners are one point: it has no area, and its other two edges run along each
    // other, so the band is whole without it.
    int kept = 0;
    for (int j = 0; j < nf; j++) {
        const CShortFace& t = outF[(size_t)j];
        if (t.v0 != t.v1 && t.v1 != t.v2 && t.v0 != t.v2) outF[(size_t)kept++] = t;
    }
    if (kept == 0) return nullptr;
    CObject3D* r = new CObject3D;
    r->Init(nv, kept);
    for (int i = 0; i < nv; i++) {
        r->Vertices[i] = outV[(size_t)i];
        r->Vertices[i].tag = 0;
        r->Vertices[i].tag2 = 1;
    }
    for (int j = 0; j < kept; j++) {
        CFace& f = r->Faces[j];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(outF[(size_t)j].v0, outF[(size_t)j].v1, outF[(size_t)j].v2);
        f.tag2 = 1;
        f.nT = b->nFaces > 0 ? b->Faces[0].nT : 0;
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    return r;
}
