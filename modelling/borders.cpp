// Border selection, the loop walk and the band between two border loops (modelling/borders.h).
#include "modelling/borders.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool coincide(const CVector& a, const CVector& b) { return vdist2(a, b) < SMALLF; }

bool near3(const CVector& a, const CVector& b) { return std::sqrt(vdist2(a, b)) < SMALLF3; }

// Steps 2 to 4 of the border filter, on the neighbour tables already built.
void keepBorder(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        const int n[3] = {f.f01, f.f12, f.f20};
        for (int k = 0; k < 3; k++) {
            CVertex& a = o->Vertices[c[k]];
            CVertex& b = o->Vertices[c[(k + 1) % 3]];
            if (n[k] < 0 && a.tag2 != 0 && b.tag2 != 0) a.tag = b.tag = 1;
        }
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.tag2 = v.tag2 != 0 && v.tag == 1 ? 1 : 0;
    }
}

// One level of the loop walk: the point it started from, the face it has reached and the points
// it still has to walk to from that face.
struct WalkFrame {
    CVector p;
    int face;
    int next, count;
    CVector points[12];
};

// Marks 2 the vertices of value 1 near p; false when none changed (the walk ends there).
bool markNear(CObject3D* o, const CVector& p)
{
    bool changed = false;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (v.tag2 == 1 && near3(v.Stok, p)) {
            v.tag2 = 2;
            changed = true;
        }
    }
    return changed;
}

// The points the walk goes on to from face f, in the order of its rules.
void facePoints(CObject3D* o, int f, WalkFrame& w)
{
    const CFace& F = o->Faces[f];
    const CVector& p0 = o->Vertices[F.v0].Stok;
    const CVector& p1 = o->Vertices[F.v1].Stok;
    const CVector& p2 = o->Vertices[F.v2].Stok;
    const bool d0 = near3(p0, w.p), d1 = near3(p1, w.p), d2 = near3(p2, w.p);
    const bool o01 = F.f01 < 0, o12 = F.f12 < 0, o20 = F.f20 < 0;
    int n = 0;
    auto add = [&](const CVector& q) { w.points[n++] = q; };
    if (d0 && o01) add(p1);
    if (d1) {
        if (o01) add(p0);
        if (o12) add(p2);
    }
    if (d2) {
        if (o12) add(p1);
        if (o20) add(p0);
    }
    if (d0) {
        if (o20) add(p2);
        if (d1) {
            add(p0);
            add(p1);
        }
    }
    if (d1 && d2) {
        add(p1);
        add(p2);
    }
    if (d2 && d0) {
        add(p2);
        add(p0);
    }
    w.next = 0;
    w.count = n;
}

bool lower(const std::vector<std::pair<float, int>>& l, size_t i, size_t j) { return l[j].first < l[i].first; }

}  // namespace

void UnselectNonEdges(CObject3D* object)
{
    if (!object || object->nVertices <= 0 || object->nFaces <= 0) return;
    object->SetF012();
    keepBorder(object);
}

void UnselectNonEdgesNear(CObject3D* object)
{
    if (!object || object->nVertices <= 0 || object->nFaces <= 0) return;
    object->SetF012Near();
    keepBorder(object);
}

void recursTag2(CObject3D* object, CVector& p)
{
    if (!object || !markNear(object, p)) return;
    std::vector<WalkFrame> stack(1);
    stack[0].p = p;
    stack[0].face = -1;
    stack[0].next = stack[0].count = 0;
    while (!stack.empty()) {
        WalkFrame& w = stack.back();
        if (w.next < w.count) {
            const CVector q = w.points[w.next++];
            if (!markNear(object, q)) continue;
            WalkFrame child;
            child.p = q;
            child.face = -1;
            child.next = child.count = 0;
            stack.push_back(child);
            continue;
        }
        if (++w.face >= object->nFaces) {
            stack.pop_back();
            continue;
        }
        facePoints(object, w.face, w);
    }
}

CObject3D* UnselectNonEdgesMergeSingle(CObject3D* object)
{
    if (!object || object->nFaces <= 0 || object->nVertices <= 0) return nullptr;
    const short texture = object->Faces[0].nT;
    object->SetF012Near();
    keepBorder(object);
    int first = -1;
    for (int i = 0; i < object->nVertices && first < 0; i++)
        if (object->Vertices[i].tag2 == 1) first = i;
    if (first < 0) return nullptr;
    CVertex* V = object->Vertices;
    for (int j = 1; j < object->nVertices; j++) {
        if (V[j].tag2 == 0) continue;
        for (int k = 0; k < j; k++)
            if (V[k].tag2 == 0 && coincide(V[k].Stok, V[j].Stok)) V[k].tag2 = 1;
    }
    CVector start = V[first].Stok;
    recursTag2(object, start);
    // The two classes: A (still 1) and B (walked, 2).
    CVector centre[2] = {vmake(0, 0, 0), vmake(0, 0, 0)};
    int count[2] = {0, 0};
    CVector mn = vmake(10000000, 10000000, 10000000), mx = vmake(-10000000, -10000000, -10000000);
    for (int i = 0; i < object->nVertices; i++) {
        const int t = V[i].tag2;
        if (t == 0) continue;
        const int c = t == 2 ? 1 : 0;
        centre[c] = vadd(centre[c], V[i].Stok);
        count[c]++;
        const CVector& s = V[i].Stok;
        mn.Init(std::fmin(mn.x, s.x), std::fmin(mn.y, s.y), std::fmin(mn.z, s.z));
        mx.Init(std::fmax(mx.x, s.x), std::fmax(mx.y, s.y), std::fmax(mx.z, s.z));
    }
    if (count[0] == 0 || count[1] == 0) return nullptr;
    for (int c = 0; c < 2; c++) centre[c] = vscale(centre[c], 1.0f / (float)count[c]);
    const float ex = mx.x - mn.x, ey = mx.y - mn.y, ez = mx.z - mn.z;
    // The two axes kept, in axis order.
    int ua = 1, va = 2;
    if (ez < ex && ez < ey) ua = 0, va = 1;
    else if (ey < ex && ey < ez) ua = 0, va = 2;
    // Each list: (angle, vertex), in vertex order.
    std::vector<std::pair<float, int>> list[2];
    for (int i = 0; i < object->nVertices; i++) {
        const int t = V[i].tag2;
        if (t == 0) continue;
        const int c = t == 2 ? 1 : 0;
        const CVector d = vsub(V[i].Stok, centre[c]);
        const float a[3] = {d.x, d.y, d.z};
        CVector w = vmake(a[ua], a[va], 0);
        w.Normalise();
        list[c].push_back({std::atan2(w.y, w.x) + 3.14159274f, i});
    }
    for (auto& l : list) {
        for (size_t i = 0; i < l.size(); i++)
            for (size_t j = i + 1; j < l.size(); j++)
                if (lower(l, i, j)) std::swap(l[i], l[j]);
        l.push_back({l.back().first + 0.1f, l.front().second});
    }
    const int nA = (int)list[0].size() - 1, nB = (int)list[1].size() - 1;
    CObject3D* R = new CObject3D;
    R->Init(3 * (nA + nB + 2), nA + nB + 2);
    // The fields the band does not set are those of cleared records.
    std::memset(static_cast<void*>(R->Vertices), 0, sizeof(CVertex) * (size_t)R->nVertices);
    std::memset(static_cast<void*>(R->Faces), 0, sizeof(CFace) * (size_t)R->nFaces);
    int nt = 0;
    auto emit = [&](int a, int b, int c) {
        const int corner[3] = {a, b, c};
        for (int k = 0; k < 3; k++) {
            CVertex& d = R->Vertices[3 * nt + k];
            d.Stok = V[corner[k]].Stok;
            d.Map = V[corner[k]].Map;
        }
        CFace& f = R->Faces[nt];
        f.Init(3 * nt, 3 * nt + 1, 3 * nt + 2);  // tags and flag bytes stay cleared
        f.nT = texture;
        nt++;
    };
    const std::vector<std::pair<float, int>>&A = list[0], &B = list[1];
    size_t ia = 0, ib = 0;
    const size_t lastA = A.size() - 1, lastB = B.size() - 1;
    while (ia < lastA || ib < lastB) {
        while (ia < lastA && (ib >= lastB || B[ib + 1].first > A[ia + 1].first)) {
            emit(A[ia].second, B[ib].second, A[ia + 1].second);
            ia++;
        }
        if (ib < lastB) {
            emit(A[ia].second, B[ib].second, B[ib + 1].second);
            ib++;
        }
    }
    R->nVertices = 3 * nt;
    R->nFaces = nt;
    R->SetFaces();
    R->CalculateNormals(-1);
    R->Group = object->Group;
    R->Coo = object->Coo;
    R->Rot = object->Rot;
    R->Status = 0;
    return R;
}

bool IsInFace(CObject3D* object, int face, int vertex)
{
    if (!object || face < 0 || face >= object->nFaces || vertex < 0 || vertex >= object->nVertices) return false;
    const CFace& f = object->Faces[face];
    const CVector& p = object->Vertices[vertex].Stok;
    for (int c : {f.v0, f.v1, f.v2})
        if (coincide(p, object->Vertices[c].Stok)) return true;
    return false;
}

bool NonLinkNonEdgesMergeSingle(CObject3D* object, int a, int b)
{
    if (!object || a < 0 || b < 0 || a >= object->nVertices || b >= object->nVertices) return true;
    const CVector& pa = object->Vertices[a].Stok;
    const CVector& pb = object->Vertices[b].Stok;
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& f = object->Faces[j];
        bool hasA = false, hasB = false;
        for (int c : {f.v0, f.v1, f.v2}) {
            hasA = hasA || coincide(object->Vertices[c].Stok, pa);
            hasB = hasB || coincide(object->Vertices[c].Stok, pb);
        }
        if (hasA && hasB) return false;
    }
    return true;
}

void UnSelect(CObject3D* object, CVector& p)
{
    if (!object) return;
    for (int i = 0; i < object->nVertices; i++) {
        CVertex& v = object->Vertices[i];
        if (v.tag2 != 0 && coincide(v.Calc, p)) v.tag2 = 0;
    }
}

CObject3D* ConvertLinearTag2(CObject3D* object)
{
    if (!object) return nullptr;
    const int n = object->nVertices;
    // The weld merges by position and mapping only, so each group is kept apart by a mapping far
    // from the other groups' for the weld's time; each vertex's scalar carries its index through the
    // weld, so that its own mapping and scalar are put back on the survivors.
    std::vector<CVector2> map((size_t)n);
    std::vector<float> coef((size_t)n);
    for (int i = 0; i < n; i++) {
        CVertex& v = object->Vertices[i];
        v.group = (short)(v.tag2 & 0xffff);
        map[(size_t)i] = v.Map;
        coef[(size_t)i] = v.coef;
        v.Map.x += 100000.0f * (float)v.group;
        v.coef = (float)i;
    }
    CObject3D* r = ConvertLinear(object, SMALLF, 100.0f, 1);
    for (int i = 0; i < n; i++) {
        object->Vertices[i].Map = map[(size_t)i];
        object->Vertices[i].coef = coef[(size_t)i];
    }
    if (!r) return nullptr;
    for (int i = 0; i < r->nVertices; i++) {
        CVertex& v = r->Vertices[i];
        const int k = (int)v.coef;
        if (k >= 0 && k < n) {
            v.Map = map[(size_t)k];
            v.coef = coef[(size_t)k];
        }
        v.tag2 = (int)v.group;
    }
    for (int j = 0; j < r->nFaces && j < object->nFaces; j++) object->Faces[j].tag2 = 0;
    return r;
}
