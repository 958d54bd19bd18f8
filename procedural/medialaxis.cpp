#include "procedural/medialaxis.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/zerotable.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "procedural/metaapprox.h"
#include "scene/placement.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

ZeroedArray<MedialSegment[MEDIAL_SEGMENTS]> SegmentsMedialAxis;
int nSegmentsMedialAxis = 0;

namespace {

// Set when a run met one of its limits (segments, fan size, added objects); told once at its end.
const char* limitMet = nullptr;

const int* neighbours(const CFace& f) { return &f.f01; }

void appendSegment(const CVector& a, const CVector& b)
{
    if (nSegmentsMedialAxis >= MEDIAL_SEGMENTS) {
        limitMet = "The medial axis holds 65536 segments: the further ones were not kept.";
        return;
    }
    MedialSegment& s = SegmentsMedialAxis[nSegmentsMedialAxis++];
    s.start = a;
    s.end = b;
    s.length = 0.0f;
}

float segmentLength(const MedialSegment& s) { return std::sqrt(vdist2(s.start, s.end)); }

CVector midpoint(const MedialSegment& s) { return vscale(vadd(s.start, s.end), 0.5f); }

// The welded copy the steps rewire: turned inside out for s >= 1, rotated into place, with its
// principal axis (the second of the Jacobi axes) into axis. Null for an object without faces.
CObject3D* workingCopy(CObject3D* object, int s, CVector& axis)
{
    CObject3D* w = ConvertLinear(object, SMALLF, 1000, 1);
    if (!w) return nullptr;
    if (s >= 1) w->InverseOrientation();
    CMatrix M;
    M.Id();
    M.RotationDegre(object->Rot.x, object->Rot.y, object->Rot.z);
    for (int i = 0; i < w->nVertices; i++) {
        w->Vertices[i].Stok = vmulPoint(w->Vertices[i].Stok, M);
        w->Vertices[i].Norm = vmulDir(w->Vertices[i].Norm, M);
    }
    for (int j = 0; j < w->nFaces; j++) FaceNormalePrecalc(&w->Faces[j], w);
    w->Rot.Init(0, 0, 0);
    w->Coo = object->Coo;
    w->SetF012Cull(0);
    CVector a, c;
    CalcJacobiAxes(w, a, axis, c);
    return w;
}

bool storeMarker(CObject3D* o, const char* name)
{
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        limitMet = "The scene cannot hold more than 8192 added objects: the further markers were not added.";
        ReleaseObject(o);
        return false;
    }
    std::strcpy(o->Name, name);
    o->SceneGroup = Scene.SceneId;
    resetobjecttags(o);
    o->Status = 2;
    Scene.AddedObjects[Scene.NbAddedObjects++] = o;
    return true;
}

// A pyramid of base b x b and height h along start -> end at the segment's middle plus offset.
void pointer(const MedialSegment& s, float b, float h, const CVector& offset)
{
    CObject3D* p = new CObject3D;
    p->Pyramid(b, b, h);
    CMatrix M;
    M.Id();
    M.Orientation_z(vmake(0, 0, 0), vsub(s.end, s.start));
    float ax, ay, az;
    M.EulersDegrees(&ax, &ay, &az);
    p->Rot.Init(ax, ay, az);
    p->Coo = vadd(midpoint(s), offset);
    storeMarker(p, "POINTER");
}

float axisOf(const CVector& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }
float least(float a, float b, float c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
float most(float a, float b, float c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

// The share of a run done: of its first faces tried, or of the segment list filled.
void progress(const CObject3D* w, int face)
{
    const float byFaces = w->nFaces > 0 ? (float)face / (float)w->nFaces : 0.0f;
    SetValueProgressBar(std::fmax(byFaces, (float)nSegmentsMedialAxis / (float)MEDIAL_SEGMENTS));
}

void reportLimit()
{
    if (limitMet) POK_INFO(limitMet);
    limitMet = nullptr;
}

}  // namespace

namespace {

// Some vertex other than face f's own lies more than SMALLF2 in front of its plane.
bool secant(const CObject3D* object, int f)
{
    const CFace& face = object->Faces[f];
    const CVector n = face.Norm, p0 = object->Vertices[face.v0].Stok;
    for (int i = 0; i < object->nVertices; i++)
        if (i != face.v0 && i != face.v1 && i != face.v2 && vdot(n, vsub(object->Vertices[i].Stok, p0)) > SMALLF2)
            return true;
    return false;
}

}  // namespace

bool FaceSecante(CObject3D* object, int f)
{
    const CFace& face = object->Faces[f];
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].tag = 0;
    object->Vertices[face.v0].tag = object->Vertices[face.v1].tag = object->Vertices[face.v2].tag = 1;
    return secant(object, f);
}

bool IntersectNewFace(CObject3D* object, CVector& p, CVector& q, int a, int b, int c)
{
    const CVector D = vsub(q, p);
    const float L = std::sqrt(vdot(D, D));
    if (!(L > 0.0f)) return false;
    const CVector d = vscale(D, 1.0f / L);
    const CVector &Va = object->Vertices[a].Stok, &Vb = object->Vertices[b].Stok, &Vc = object->Vertices[c].Stok;
    const CVector e1 = vsub(Vb, Va), e2 = vsub(Vc, Va);
    const CVector s = vcross(d, e2);
    const float det = vdot(e1, s);
    if (std::fabs(det) < SMALLF) return false;
    const CVector t0 = vsub(p, Va);
    const float u = vdot(t0, s) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const CVector r = vcross(t0, e1);
    const float v = vdot(d, r) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = vdot(e2, r) / det;
    return t > SMALLF2 && t < L - SMALLF2;
}

namespace {

// The box of the new face a, b, c grown well past the rounding of the crossing test: a face whose
// box misses it has no edge through the face.
void newFaceBox(const CObject3D* object, int a, int b, int c, float lo[3], float hi[3])
{
    const CVector& A = object->Vertices[a].Stok;
    const CVector& B = object->Vertices[b].Stok;
    const CVector& C = object->Vertices[c].Stok;
    for (int k = 0; k < 3; k++) {
        const float x = axisOf(A, k), y = axisOf(B, k), z = axisOf(C, k);
        lo[k] = least(x, y, z);
        hi[k] = most(x, y, z);
    }
    float size = 0.0f, reach = 0.0f;
    for (int k = 0; k < 3; k++) {
        size = std::fmax(size, hi[k] - lo[k]);
        reach = std::fmax(reach, std::fmax(std::fabs(lo[k]), std::fabs(hi[k])));
    }
    const float margin = 1e-3f * size + 1e-5f * reach + 1e-30f;
    for (int k = 0; k < 3; k++) {
        lo[k] -= margin;
        hi[k] += margin;
    }
}

// An edge of face j, which shares no vertex with a, b, c and whose box meets lo-hi, crosses that
// triangle.
bool edgeThrough(CObject3D* object, int j, int a, int b, int c, const float lo[3], const float hi[3])
{
    const CFace& f = object->Faces[j];
    const int v[3] = {f.v0, f.v1, f.v2};
    for (int x : v)
        if (x == a || x == b || x == c) return false;
    for (int k = 0; k < 3; k++) {
        const float x = axisOf(object->Vertices[v[0]].Stok, k), y = axisOf(object->Vertices[v[1]].Stok, k),
                    z = axisOf(object->Vertices[v[2]].Stok, k);
        if (most(x, y, z) < lo[k] || least(x, y, z) > hi[k]) return false;
    }
    for (int k = 0; k < 3; k++)
        if (IntersectNewFace(object, object->Vertices[v[k]].Stok, object->Vertices[v[(k + 1) % 3]].Stok, a, b, c)) return true;
    return false;
}

}  // namespace

bool FaceInterstionnante(CObject3D* object, int a, int b, int c)
{
    float lo[3], hi[3];
    newFaceBox(object, a, b, c, lo, hi);
    for (int j = 0; j < object->nFaces; j++)
        if (edgeThrough(object, j, a, b, c, lo, hi)) return true;
    return false;
}

void SetF012(CObject3D* object, int A, int B)
{
    // The candidates in the order the per-vertex lists receive them.
    std::vector<int> cand = {A, B};
    for (int x : {A, B})
        for (int k = 0; k < 3; k++)
            if (neighbours(object->Faces[x])[k] != -1) cand.push_back(neighbours(object->Faces[x])[k]);
    auto has = [&](int f, int v) {
        const CFace& g = object->Faces[f];
        return g.v0 == v || g.v1 == v || g.v2 == v;
    };
    int result[2][3];
    for (int side = 0; side < 2; side++) {
        const int self = side == 0 ? A : B;
        const CFace& f = object->Faces[self];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            result[side][k] = -1;
            for (int g : cand)
                if (g != self && g >= 0 && g < object->nFaces && has(g, v[k]) && has(g, v[(k + 1) % 3])) {
                    result[side][k] = g;
                    break;
                }
        }
    }
    for (int side = 0; side < 2; side++) {
        CFace& f = object->Faces[side == 0 ? A : B];
        f.f01 = result[side][0];
        f.f12 = result[side][1];
        f.f20 = result[side][2];
    }
}

namespace {

// The edge that B runs the other way round from A, the one a flip between them turns: s2 to s1
// along A, oA and oB the vertices of A and B across it; out1 and out2 A's neighbours over its two
// other edges. False when the faces share no such edge.
bool flipEdge(const CFace& fa, const CFace& fb, int& s1, int& oA, int& s2, int& oB, int& out1, int& out2)
{
    const int va[3] = {fa.v0, fa.v1, fa.v2}, vb[3] = {fb.v0, fb.v1, fb.v2};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (vb[j] == va[i] && vb[(j + 1) % 3] == va[(i + 2) % 3]) {
                s1 = va[i];
                oA = va[(i + 1) % 3];
                s2 = va[(i + 2) % 3];
                oB = vb[(j + 2) % 3];
                out1 = neighbours(fa)[i];
                out2 = neighbours(fa)[(i + 1) % 3];
                return true;
            }
    return false;
}

// A flip's segment, between the vertices across the turned edge: pointing along the axis while
// left Shift is held, else from oA to oB.
void appendFlipSegment(const CObject3D* mesh, int oA, int oB, const CVector& axis)
{
    const CVector &pa = mesh->Vertices[oA].Stok, &pb = mesh->Vertices[oB].Stok;
    if (TabKeys[329] && vdot(vsub(pb, pa), axis) >= 0.0f) appendSegment(pb, pa);
    else appendSegment(pa, pb);
}

}  // namespace

bool IterationObjectMedialAxis(CObject3D* mesh, int A, int B, int& out1, int& out2, bool apply, CVector& axis)
{
    CFace& fa = mesh->Faces[A];
    CFace& fb = mesh->Faces[B];
    if (!(std::fabs(vdot(fa.Norm, fb.Norm)) > 0.3f) || !FaceSecante(mesh, A)) return false;
    int s1, oA, s2, oB;
    if (!flipEdge(fa, fb, s1, oA, s2, oB, out1, out2)) return false;
    if (FaceInterstionnante(mesh, s2, oA, oB) || FaceInterstionnante(mesh, s1, oB, oA)) return false;
    if (!apply) return true;
    appendFlipSegment(mesh, oA, oB, axis);
    fb.Init(s2, oA, oB);
    fa.Init(s1, oB, oA);
    SetF012(mesh, A, B);
    mesh->SetFaces();
    FaceNormalePrecalc(&mesh->Faces[A], mesh);
    FaceNormalePrecalc(&mesh->Faces[B], mesh);
    return true;
}

namespace {

// The collapse run's view of its working copy, which keeps every step local: the faces around each
// vertex, the faces by their boxes in grids whose cells double from level to level (a face sits in
// the level whose cells are at least its size, in at most eight cells), and the faces that the run
// tried in vain since nothing near them changed. The steps rewrite the face array exactly as the
// whole-mesh steps do (the face moved into a hole, the fan appended, the normals and neighbour
// links rebuilt) but touch only the faces and edges that changed.
struct Box {
    float lo[3], hi[3];
};

bool meets(const Box& a, const Box& b)
{
    for (int k = 0; k < 3; k++)
        if (a.hi[k] < b.lo[k] || a.lo[k] > b.hi[k]) return false;
    return true;
}

Box faceBox(const CObject3D* m, int face)
{
    const CFace& f = m->Faces[face];
    const CVector& A = m->Vertices[f.v0].Stok;
    const CVector& B = m->Vertices[f.v1].Stok;
    const CVector& C = m->Vertices[f.v2].Stok;
    Box b;
    for (int k = 0; k < 3; k++) {
        const float x = axisOf(A, k), y = axisOf(B, k), z = axisOf(C, k);
        b.lo[k] = least(x, y, z);
        b.hi[k] = most(x, y, z);
    }
    return b;
}

// The mean size of the faces' boxes: the base cell of their grids.
float meanFaceSize(const CObject3D* m)
{
    double size = 0;
    for (int f = 0; f < m->nFaces; f++) {
        const Box b = faceBox(m, f);
        size += std::fmax(b.hi[0] - b.lo[0], std::fmax(b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]));
    }
    return m->nFaces > 0 ? (float)(size / m->nFaces) : 1.0f;
}

// Boxes by id in grids whose cells double from level to level: a box sits in the level whose cells
// are at least its size, in at most eight cells. A query visits the ids of the cells its box
// meets, or a whole level's ids when they are fewer than its cells there.
class BoxGrid {
public:
    void reset(float base, int ids)
    {
        cell0 = base > 0 ? base : 1.0f;
        cells.clear();
        levelOf.assign((size_t)ids, -1);
        memberAt.assign((size_t)ids, -1);
        members.assign(LEVELS, {});
        seen.assign((size_t)ids, 0);
        stamp = 0;
    }
    void insert(int id, const Box& b)
    {
        const int l = levelFor(b);
        int lo[3], hi[3];
        range(b, l, lo, hi);
        for (int x = lo[0]; x <= hi[0]; x++)
            for (int y = lo[1]; y <= hi[1]; y++)
                for (int z = lo[2]; z <= hi[2]; z++) cells[key(l, x, y, z)].push_back(id);
        levelOf[(size_t)id] = l;
        memberAt[(size_t)id] = (int)members[(size_t)l].size();
        members[(size_t)l].push_back(id);
    }
    // b: the box the id was inserted with.
    void erase(int id, const Box& b)
    {
        const int l = levelOf[(size_t)id];
        if (l < 0) return;
        int lo[3], hi[3];
        range(b, l, lo, hi);
        for (int x = lo[0]; x <= hi[0]; x++)
            for (int y = lo[1]; y <= hi[1]; y++)
                for (int z = lo[2]; z <= hi[2]; z++) {
                    auto it = cells.find(key(l, x, y, z));
                    if (it == cells.end()) continue;
                    std::vector<int>& c = it->second;
                    auto at = std::find(c.begin(), c.end(), id);
                    if (at != c.end()) {
                        *at = c.back();
                        c.pop_back();
                    }
                    if (c.empty()) cells.erase(it);
                }
        std::vector<int>& list = members[(size_t)l];
        const int at = memberAt[(size_t)id];
        list[(size_t)at] = list.back();
        memberAt[(size_t)list[(size_t)at]] = at;
        list.pop_back();
        levelOf[(size_t)id] = memberAt[(size_t)id] = -1;
    }
    bool has(int id) const { return levelOf[(size_t)id] >= 0; }
    // visit(id) answers true to end the query. Each id is offered once.
    template <class Visit> void query(const Box& q, Visit visit)
    {
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0u);
            stamp = 1;
        }
        auto offer = [&](int id) {
            if (seen[(size_t)id] == stamp) return false;
            seen[(size_t)id] = stamp;
            return visit(id);
        };
        for (int l = 0; l < LEVELS; l++) {
            const std::vector<int>& list = members[(size_t)l];
            if (list.empty()) continue;
            int a[3], b[3];
            range(q, l, a, b);
            const double count = (double)(b[0] - a[0] + 1) * (b[1] - a[1] + 1) * (b[2] - a[2] + 1);
            if (count > (double)list.size()) {
                for (size_t i = 0; i < list.size(); i++)
                    if (offer(list[i])) return;
                continue;
            }
            for (int x = a[0]; x <= b[0]; x++)
                for (int y = a[1]; y <= b[1]; y++)
                    for (int z = a[2]; z <= b[2]; z++) {
                        auto it = cells.find(key(l, x, y, z));
                        if (it == cells.end()) continue;
                        for (int id : it->second)
                            if (offer(id)) return;
                    }
        }
    }

private:
    static constexpr int LEVELS = 24;
    float cell0 = 1.0f;
    std::unordered_map<uint64_t, std::vector<int>> cells;
    std::vector<int> levelOf, memberAt;
    std::vector<std::vector<int>> members;
    std::vector<unsigned> seen;
    unsigned stamp = 0;

    int levelFor(const Box& b) const
    {
        const float e = std::fmax(b.hi[0] - b.lo[0], std::fmax(b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]));
        int l = 0;
        for (float s = cell0; l + 1 < LEVELS && s < e; s *= 2) l++;
        return l;
    }
    static uint64_t key(int level, int x, int y, int z)
    {
        // Five bits of level, nineteen of each cell coordinate (held within +-2^18 by range).
        const int64_t bias = 1 << 18;
        return (uint64_t)level << 57 | (uint64_t)((x + bias) & 0x7FFFF) << 38 | (uint64_t)((y + bias) & 0x7FFFF) << 19 |
               (uint64_t)((z + bias) & 0x7FFFF);
    }
    void range(const Box& b, int l, int lo[3], int hi[3]) const
    {
        const float size = std::ldexp(cell0, l), limit = (float)(1 << 18) - 1;
        for (int k = 0; k < 3; k++) {
            lo[k] = (int)std::fmax(-limit, std::fmin(limit, std::floor(b.lo[k] / size)));
            hi[k] = (int)std::fmax(-limit, std::fmin(limit, std::floor(b.hi[k] / size)));
        }
    }
};

// The collapse run's view of its working copy, which keeps every step local: the faces around each
// vertex, the faces by their boxes, and the faces that the run tried in vain since nothing near
// them changed. The steps rewrite the face array exactly as the whole-mesh steps do (the last face
// moved into each hole, the new fan appended, edge links and normals rebuilt) but touch only the
// faces and edges that changed.
class CollapseIndex {
public:
    explicit CollapseIndex(CObject3D* mesh);
    // The loop of ObjectMedialAxis2: the first face from 0 whose collapse succeeds, again from 0.
    // False when the editor's cancel ended it.
    bool run();
    bool iterations(int depth, int face);
    bool step(int faceA, int faceB, int& out);
    bool cone(int vertex, int& out);

private:
    CObject3D* m;
    std::vector<std::vector<int>> around;  // faces using each vertex, one entry a face
    BoxGrid faces;
    // The run's faces known to fail, with the region their try read: their answer cannot change
    // until a face around their vertices or a face within that region changes.
    BoxGrid failedRegions;
    std::vector<Box> region;
    bool remembering = false;
    // The edges of the faces whose normals the last step made after linking them.
    std::vector<std::pair<int, int>> refreshed;

    Box boxOf(int face) const;
    bool crossed(int a, int b, int c);
    void eraseAround(int face);
    void relinkPairs(const std::vector<std::pair<int, int>>& pairs);
    void forget(int face);
    void forget(const std::vector<int>& faces, const std::vector<Box>& boxes);
    void remember(int face);
};

CollapseIndex::CollapseIndex(CObject3D* mesh) : m(mesh)
{
    around.assign((size_t)std::max(0, m->nVertices), {});
    for (int f = 0; f < m->nFaces; f++) {
        const CFace& g = m->Faces[f];
        for (int k = 0; k < 3; k++) {
            std::vector<int>& l = around[(size_t)(&g.v0)[k]];
            if (l.empty() || l.back() != f) l.push_back(f);
        }
    }
    const float cell = meanFaceSize(m);
    faces.reset(cell, m->nFaces);
    failedRegions.reset(cell, m->nFaces);
    region.assign((size_t)m->nFaces, Box{});
    for (int f = 0; f < m->nFaces; f++) faces.insert(f, boxOf(f));
}

Box CollapseIndex::boxOf(int face) const { return faceBox(m, face); }

// FaceInterstionnante over the faces whose boxes meet the new face's.
bool CollapseIndex::crossed(int a, int b, int c)
{
    Box q;
    newFaceBox(m, a, b, c, q.lo, q.hi);
    bool hit = false;
    faces.query(q, [&](int j) { return hit = edgeThrough(m, j, a, b, c, q.lo, q.hi); });
    return hit;
}

void CollapseIndex::eraseAround(int face)
{
    const CFace& g = m->Faces[face];
    for (int k = 0; k < 3; k++) {
        std::vector<int>& l = around[(size_t)(&g.v0)[k]];
        auto it = std::find(l.begin(), l.end(), face);
        if (it != l.end()) {
            *it = l.back();
            l.pop_back();
        }
    }
}

// The neighbour links of the edges between the given vertex pairs, as CObject3D::SetF012Cull(0)
// sets them: the faces on the edge in increasing index, each open slot taking the candidate (the
// other faces on the edge, at most eight) whose normal is nearest its own, and that candidate's
// opposite slot taking it back.
void CollapseIndex::relinkPairs(const std::vector<std::pair<int, int>>& pairs)
{
    std::vector<int> E;
    for (const auto& pq : pairs) {
        const int p = pq.first, q = pq.second;
        const std::vector<int>& shorter = around[(size_t)p].size() < around[(size_t)q].size() ? around[(size_t)p] : around[(size_t)q];
        E.clear();
        for (int g : shorter) {
            const CFace& f = m->Faces[g];
            const bool hasP = f.v0 == p || f.v1 == p || f.v2 == p, hasQ = f.v0 == q || f.v1 == q || f.v2 == q;
            if (hasP && hasQ) E.push_back(g);
        }
        std::sort(E.begin(), E.end());
        auto onEdge = [&](const CFace& f, int k, int& a, int& b) {
            a = (&f.v0)[k];
            b = (&f.v0)[(k + 1) % 3];
            return (a == p && b == q) || (a == q && b == p);
        };
        auto corners = [](const CFace& f, int v) { return (f.v0 == v) + (f.v1 == v) + (f.v2 == v); };
        for (int g : E)
            for (int k = 0; k < 3; k++) {
                int a, b;
                if (onEdge(m->Faces[g], k, a, b)) (&m->Faces[g].f01)[k] = -1;
            }
        for (int j : E)
            for (int k = 0; k < 3; k++) {
                CFace& fj = m->Faces[j];
                int a, b;
                if (!onEdge(fj, k, a, b) || (&fj.f01)[k] != -1) continue;
                int best = -1;
                float bestDot = 0.0f;
                int nc = 0;
                for (int g : E) {
                    if (g == j) continue;
                    const int times = corners(m->Faces[g], a) * corners(m->Faces[g], b);
                    for (int t = 0; t < times && nc < 8; t++, nc++) {
                        const float d = vdot(m->Faces[g].Norm, fj.Norm);
                        if (!(d > 0.0f)) continue;
                        if (best < 0 || d > bestDot) {
                            best = g;
                            bestDot = d;
                        }
                    }
                    if (nc >= 8) break;
                }
                if (best < 0) continue;
                (&fj.f01)[k] = best;
                CFace& t = m->Faces[best];
                for (int n = 0; n < 3; n++)
                    if ((&t.v0)[n] == b && (&t.v0)[(n + 1) % 3] == a) (&t.f01)[n] = j;
            }
    }
}

void CollapseIndex::forget(int face)
{
    if (face < 0 || face >= (int)region.size() || !failedRegions.has(face)) return;
    failedRegions.erase(face, region[(size_t)face]);
}

// After a change: the faces around the changed edges' vertices, the changed faces and the failed
// faces whose region meets a removed or added face are tried again.
void CollapseIndex::forget(const std::vector<int>& near, const std::vector<Box>& boxes)
{
    if (!remembering) return;
    for (int f : near) forget(f);
    std::vector<int> hit;
    for (const Box& b : boxes) {
        hit.clear();
        failedRegions.query(b, [&](int f) {
            if (meets(region[(size_t)f], b)) hit.push_back(f);
            return false;
        });
        for (int f : hit) forget(f);
    }
}

// A face that failed: its region is the box of the faces around its vertices (every face its
// collapse would remove or make lies inside), grown past the margins of the crossing test.
void CollapseIndex::remember(int face)
{
    Box r = boxOf(face);
    const CFace& f = m->Faces[face];
    for (int k = 0; k < 3; k++)
        for (int g : around[(size_t)(&f.v0)[k]]) {
            const Box b = boxOf(g);
            for (int c = 0; c < 3; c++) {
                r.lo[c] = std::fmin(r.lo[c], b.lo[c]);
                r.hi[c] = std::fmax(r.hi[c], b.hi[c]);
            }
        }
    float size = 0.0f, reach = 0.0f;
    for (int k = 0; k < 3; k++) {
        size = std::fmax(size, r.hi[k] - r.lo[k]);
        reach = std::fmax(reach, std::fmax(std::fabs(r.lo[k]), std::fabs(r.hi[k])));
    }
    const float margin = 2e-3f * size + 2e-5f * reach + 1e-30f;
    for (int k = 0; k < 3; k++) {
        r.lo[k] -= margin;
        r.hi[k] += margin;
    }
    region[(size_t)face] = r;
    failedRegions.insert(face, r);
}

bool CollapseIndex::cone(int v, int& out)
{
    struct Edge {
        int a, b;
        bool taken;
    };
    std::vector<int> fan = around[(size_t)v];
    if (fan.size() > (size_t)MEDIAL_FAN) {
        limitMet = "A vertex is shared by more than 4096 faces: its fan was not collapsed.";
        return false;
    }
    if (fan.empty()) return false;
    std::sort(fan.begin(), fan.end());
    std::vector<Edge> edges;
    for (int j : fan) {
        const CFace& f = m->Faces[j];
        if (f.v0 == v) edges.push_back({f.v1, f.v2, false});
        else if (f.v1 == v) edges.push_back({f.v2, f.v0, false});
        else edges.push_back({f.v0, f.v1, false});
    }
    // The ring: from the first edge, each time the first edge not yet taken that starts where the
    // ring ends (the edges by their start, in the order recorded).
    std::vector<int> order((size_t)edges.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = (int)i;
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return edges[(size_t)x].a < edges[(size_t)y].a; });
    std::vector<size_t> next((size_t)edges.size(), 0);  // per run of one start: the first not taken
    auto from = [&](int vertex) -> int {
        auto it = std::lower_bound(order.begin(), order.end(), vertex,
                                   [&](int e, int key) { return edges[(size_t)e].a < key; });
        if (it == order.end() || edges[(size_t)*it].a != vertex) return -1;
        const size_t runStart = (size_t)(it - order.begin());
        size_t& at = next[runStart];
        for (size_t i = runStart + at; i < order.size() && edges[(size_t)order[i]].a == vertex; i++, at++)
            if (!edges[(size_t)order[i]].taken) return order[i];
        return -1;
    };
    std::vector<int> ring = {edges[0].a, edges[0].b};
    edges[0].taken = true;
    for (int e; (e = from(ring.back())) >= 0;) {
        edges[(size_t)e].taken = true;
        ring.push_back(edges[(size_t)e].b);
    }
    if (ring.back() != ring.front()) return false;
    ring.pop_back();
    const int n = (int)ring.size();
    std::vector<int> distinct = ring;
    std::sort(distinct.begin(), distinct.end());
    if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end()) return false;
    if (n < 3) return false;
    for (int k = 0; k + 1 < n - 1; k++)
        if (crossed(v, ring[k], ring[k + 1])) return false;

    // The fan's faces go, each hole taking the last face (which goes too when it is of the fan).
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> changed;
    std::vector<Box> boxes;
    auto addPairs = [&](const CFace& f) {
        for (int k = 0; k < 3; k++) {
            const int a = (&f.v0)[k], b = (&f.v0)[(k + 1) % 3];
            pairs.push_back({std::min(a, b), std::max(a, b)});
        }
    };
    std::set<int> doomed(fan.begin(), fan.end());
    std::vector<int> moved;
    while (!doomed.empty()) {
        const int i = *doomed.begin();
        const int last = m->nFaces - 1;
        doomed.erase(doomed.begin());
        addPairs(m->Faces[i]);
        boxes.push_back(boxOf(i));
        eraseAround(i);
        faces.erase(i, boxOf(i));
        if (i != last) {
            CFace& hole = m->Faces[i];
            const CFace& from = m->Faces[last];
            // The last face's entries name its new place.
            for (int k = 0; k < 3; k++) {
                std::vector<int>& l = around[(size_t)(&from.v0)[k]];
                auto it = std::find(l.begin(), l.end(), last);
                if (it != l.end()) *it = i;
            }
            faces.erase(last, boxOf(last));
            hole.Init(from.v0, from.v1, from.v2);
            hole.tag = from.tag;
            faces.insert(i, boxOf(i));
            addPairs(hole);
            if (doomed.erase(last)) doomed.insert(i);
            else moved.push_back(i);
        }
        m->nFaces--;
    }
    out = m->nFaces;
    CVector mean = vmake(0, 0, 0);
    for (int r : ring) mean = vadd(mean, m->Vertices[r].Stok);
    appendSegment(m->Vertices[v].Stok, vscale(mean, 1.0f / (float)n));
    // n faces went, n - 2 come back: the array keeps its room.
    for (int k = 1; k <= n - 2; k++) {
        const int j = m->nFaces++;
        CFace& f = m->Faces[j];
        f.Init(ring[0], ring[k], ring[k + 1]);
        f.tag = 0;
        for (int c = 0; c < 3; c++) around[(size_t)(&f.v0)[c]].push_back(j);
        faces.insert(j, boxOf(j));
        addPairs(f);
        changed.push_back(j);
        boxes.push_back(boxOf(j));
    }
    for (int i : moved)
        if (i < m->nFaces) changed.push_back(i);
    for (int i : changed) {
        CFace& f = m->Faces[i];
        f.p0 = &m->Vertices[f.v0];
        f.p1 = &m->Vertices[f.v1];
        f.p2 = &m->Vertices[f.v2];
    }
    // The faces whose normals were made after the last links: their edges are linked again, now
    // with those normals (the links of this step's faces take their normals as they stand).
    pairs.insert(pairs.end(), refreshed.begin(), refreshed.end());
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    relinkPairs(pairs);
    refreshed.clear();
    for (int i : changed) {
        const CFace& f = m->Faces[i];
        for (int k = 0; k < 3; k++) {
            const int a = (&f.v0)[k], b = (&f.v0)[(k + 1) % 3];
            refreshed.push_back({std::min(a, b), std::max(a, b)});
        }
    }
    for (int i : changed) FaceNormalePrecalc(&m->Faces[i], m);
    // What a failed try read: the faces around its vertices and the faces crossing near it.
    std::vector<int> near;
    for (const auto& pq : pairs)
        for (int x : {pq.first, pq.second})
            for (int g : around[(size_t)x]) near.push_back(g);
    for (int i : changed) near.push_back(i);
    forget(near, boxes);
    return true;
}

bool CollapseIndex::step(int A, int B, int& out)
{
    const CFace& fa = m->Faces[A];
    if (!(vdot(fa.Norm, m->Faces[B].Norm) > 0.0f) || !secant(m, A)) return false;
    int a, b;
    if (fa.f01 == B) a = fa.v0, b = fa.v1;
    else if (fa.f12 == B) a = fa.v1, b = fa.v2;
    else if (fa.f20 == B) a = fa.v2, b = fa.v0;
    else return false;
    return cone(a, out) || cone(b, out);
}

// The recursion of Iterations2 on a stack of its own (a run may nest as deep as it collapses):
// after a collapse the first new face is tried one level down, then, while those fail, every
// later face; the first that collapses is the next level. A level that collapsed answers true
// whatever its tries below gave, so the run ends when a level has tried all its faces.
bool CollapseIndex::iterations(int depth, int f)
{
    struct Level {
        int depth, next;  // the next face to try below it
    };
    std::vector<Level> stack;
    for (;;) {
        int out = -1;
        bool collapsed = false;
        if (f >= 0 && depth < m->nFaces && f < m->nFaces)
            for (int k = 0; k < 3 && !collapsed; k++) {
                const int A = neighbours(m->Faces[f])[k];
                if (A < 1) break;
                collapsed = step(A, f, out);
            }
        if (collapsed) {
            stack.push_back({depth, out + 1});
            depth++;
            f = out;
            continue;
        }
        // This try failed: the level above tries its next face; one that has tried them all
        // answers true, and every level above it with it.
        if (stack.empty()) return false;
        Level& up = stack.back();
        if (up.next >= m->nFaces) return true;
        depth = up.depth + 1;
        f = up.next++;
    }
}

// The flip run's view of its working copy: the faces by their boxes, so that the crossing tests of
// a flip read only the faces near its new faces (a face whose box misses a new face's has no edge
// through it, so FaceInterstionnante over the whole array answers the same), and the vertex
// pointers of the two faces a flip rewrites set again alone.
class FlipIndex {
public:
    explicit FlipIndex(CObject3D* mesh) : m(mesh)
    {
        faces.reset(meanFaceSize(m), m->nFaces);
        for (int f = 0; f < m->nFaces; f++) faces.insert(f, faceBox(m, f));
    }
    // IterationObjectMedialAxis with apply.
    bool step(int A, int B, int& out1, int& out2, CVector& axis);
    // Iterations on a stack of its own (a walk nests as deep as it flips: up to the face count):
    // after a flip, the walk from the face across s1-oA whole, then the one from the face across
    // oA-s2, as the recursion takes them. Whether face f flipped; the walk ends early once
    // stop() answers true, which it is asked after every flip.
    template <class Stop> bool walk(int depth, int f, CVector& axis, Stop stop);

private:
    CObject3D* m;
    BoxGrid faces;
    std::vector<std::pair<int, int>> pending;  // (depth, face) the walk has still to try

    bool crossed(int a, int b, int c)
    {
        Box q;
        newFaceBox(m, a, b, c, q.lo, q.hi);
        bool hit = false;
        faces.query(q, [&](int j) { return hit = edgeThrough(m, j, a, b, c, q.lo, q.hi); });
        return hit;
    }
    // One try of Iterations: the first neighbour of f that flips with it, none when a neighbour
    // index of 0 or less comes first.
    bool tryFace(int depth, int f, int& out1, int& out2, CVector& axis)
    {
        if (f < 0 || depth >= m->nFaces) return false;
        for (int k = 0; k < 3; k++) {
            const int A = neighbours(m->Faces[f])[k];
            if (A <= 0) return false;
            if (step(A, f, out1, out2, axis)) return true;
        }
        return false;
    }
};

bool FlipIndex::step(int A, int B, int& out1, int& out2, CVector& axis)
{
    CFace& fa = m->Faces[A];
    CFace& fb = m->Faces[B];
    if (!(std::fabs(vdot(fa.Norm, fb.Norm)) > 0.3f) || !secant(m, A)) return false;
    int s1, oA, s2, oB;
    if (!flipEdge(fa, fb, s1, oA, s2, oB, out1, out2)) return false;
    if (crossed(s2, oA, oB) || crossed(s1, oB, oA)) return false;
    appendFlipSegment(m, oA, oB, axis);
    faces.erase(A, faceBox(m, A));
    faces.erase(B, faceBox(m, B));
    fb.Init(s2, oA, oB);
    fa.Init(s1, oB, oA);
    SetF012(m, A, B);
    for (CFace* f : {&fa, &fb}) {
        f->p0 = &m->Vertices[f->v0];
        f->p1 = &m->Vertices[f->v1];
        f->p2 = &m->Vertices[f->v2];
    }
    FaceNormalePrecalc(&fa, m);
    FaceNormalePrecalc(&fb, m);
    faces.insert(A, faceBox(m, A));
    faces.insert(B, faceBox(m, B));
    return true;
}

template <class Stop> bool FlipIndex::walk(int depth, int f, CVector& axis, Stop stop)
{
    int out1, out2;
    if (!tryFace(depth, f, out1, out2, axis)) return false;
    pending.clear();
    pending.push_back({depth + 1, out2});
    pending.push_back({depth + 1, out1});
    while (!pending.empty() && !stop()) {
        const std::pair<int, int> next = pending.back();
        pending.pop_back();
        if (tryFace(next.first, next.second, out1, out2, axis)) {
            pending.push_back({next.first + 1, out2});
            pending.push_back({next.first + 1, out1});
        }
    }
    return true;
}

bool CollapseIndex::run()
{
    remembering = true;
    const int faces = m->nFaces;
    int turns = 0;
    bool cancelled = false;
    for (int i = 0; i < m->nFaces && !cancelled;) {
        if (failedRegions.has(i)) {
            i++;
        } else if (iterations(0, i)) {
            i = 0;
        } else {
            remember(i);
            i++;
        }
        // The share of the faces the collapses took, and the editor's cancel.
        if (++turns % 256 == 0) {
            SetValueProgressBar(faces > 0 ? 1.0f - (float)m->nFaces / (float)faces : 0.0f);
            cancelled = COMMAND_CANCEL.load(std::memory_order_acquire);
        }
    }
    remembering = false;
    return !cancelled;
}

}  // namespace

bool IterationObjectMedialAxis2cone(CObject3D* mesh, int v, int, int, int& out, bool, CVector&)
{
    CollapseIndex index(mesh);
    return index.cone(v, out);
}

bool IterationObjectMedialAxis2(CObject3D* mesh, int A, int B, int& out, bool, CVector&)
{
    CollapseIndex index(mesh);
    return index.step(A, B, out);
}

bool Iterations2(int depth, CObject3D* mesh, int f, CVector&)
{
    CollapseIndex index(mesh);
    return index.iterations(depth, f);
}

bool Iterations(int depth, CObject3D* mesh, int f, CVector& axis)
{
    FlipIndex index(mesh);
    return index.walk(depth, f, axis, [] { return nSegmentsMedialAxis >= MEDIAL_SEGMENTS; });
}

void ObjectMedialAxis(CObject3D* object, int s)
{
    CVector axis;
    CObject3D* w = workingCopy(object, s, axis);
    nSegmentsMedialAxis = 0;
    limitMet = nullptr;
    if (!w) return;
    // Once the segment list is full the flips can change nothing the markers are made from: the
    // run ends there (the working copy goes).
    const auto full = [] { return nSegmentsMedialAxis >= MEDIAL_SEGMENTS; };
    InitProgressBar("Medial axis...");
    bool cancelled = false;
    {
        FlipIndex index(w);
        int flips = 0, root = 0;
        const auto poll = [&] {
            progress(w, root);
            cancelled = cancelled || COMMAND_CANCEL.load(std::memory_order_acquire);
        };
        const auto stop = [&] {
            if (++flips % 256 == 0) poll();
            return cancelled || full();
        };
        for (; root < w->nFaces && !cancelled && !full(); root++) {
            index.walk(0, root, axis, stop);
            if (root % 64 == 0) poll();
        }
    }
    EndProgressBar();
    if (cancelled) {
        // Nothing is added: the scene stays as it was.
        ReleaseObject(w);
        limitMet = nullptr;
        return;
    }
    if (full()) limitMet = "The medial axis holds 65536 segments: the run stopped there.";
    if (nSegmentsMedialAxis > 0) {
        float hmin = 100000.0f, hmax = 0.0f;
        for (int k = 0; k < nSegmentsMedialAxis; k++) {
            const float h = 0.5f * segmentLength(SegmentsMedialAxis[k]);
            hmin = std::fmin(hmin, h);
            hmax = std::fmax(hmax, h);
        }
        for (int k = 0; k < nSegmentsMedialAxis; k++) {
            const MedialSegment& seg = SegmentsMedialAxis[k];
            const float L = segmentLength(seg);
            if (0.5f * L > (hmin + hmax) / 2) pointer(seg, 0.05f * L, 0.5f * L, w->Coo);
        }
    }
    ReleaseObject(w);
    reportLimit();
}

void MergeSegmentsMedialAxis()
{
    MedialSegment* S = SegmentsMedialAxis;
    int& n = nSegmentsMedialAxis;
    for (int k = 0; k < n; k++) S[k].length = segmentLength(S[k]);
    // The exchange sort (each later segment strictly longer than the one at i swapped into i), on
    // the lengths and places alone; the segments follow once.
    std::vector<float> L((size_t)n);
    std::vector<int> at((size_t)n);
    for (int k = 0; k < n; k++) L[(size_t)k] = S[k].length, at[(size_t)k] = k;
    for (int i = 0; i < n; i++) {
        float c = L[(size_t)i];
        int ci = at[(size_t)i];
        for (int j = i + 1; j < n; j++)
            if (L[(size_t)j] > c) {
                std::swap(c, L[(size_t)j]);
                std::swap(ci, at[(size_t)j]);
            }
        L[(size_t)i] = c;
        at[(size_t)i] = ci;
    }
    std::vector<MedialSegment> sorted((size_t)n);
    for (int k = 0; k < n; k++) sorted[(size_t)k] = S[at[(size_t)k]];
    std::copy(sorted.begin(), sorted.end(), S);
    // A segment absorbed leaves its place empty until the end: the others keep their order.
    std::vector<char> gone((size_t)n, 0);
    for (int i = 0; i < n; i++) {
        if (gone[(size_t)i]) continue;
        for (int j = i + 1; j < n; j++) {
            if (gone[(size_t)j]) continue;
            const float Li = S[i].length, Lj = S[j].length;
            // The later segments are no longer than this one: none of them is long enough either.
            if (!(0.5f * Lj > 0.35f * Li)) break;
            const bool similar = 0.5f * Lj < 0.55f * Li;
            if (similar && std::sqrt(vdist2(midpoint(S[i]), midpoint(S[j]))) < (Li + Lj) / 2) {
                S[i].start = vscale(vadd(S[i].start, S[j].start), 0.5f);
                S[i].end = vscale(vadd(S[i].end, S[j].end), 0.5f);
                gone[(size_t)j] = 1;
                S[i].length = segmentLength(S[i]);
            }
        }
    }
    int kept = 0;
    for (int k = 0; k < n; k++)
        if (!gone[(size_t)k]) S[kept++] = S[k];
    n = kept;
}

void ObjectMedialAxis2(CObject3D* object, int s, bool merge)
{
    CVector axis;
    CObject3D* w = workingCopy(object, s, axis);
    nSegmentsMedialAxis = 0;
    limitMet = nullptr;
    if (!w) return;
    InitProgressBar("Medial axis...");
    const bool ran = CollapseIndex(w).run();
    EndProgressBar();
    if (!ran) {
        // Nothing is added: the scene stays as it was.
        ReleaseObject(w);
        limitMet = nullptr;
        return;
    }
    MedialSegment* S = SegmentsMedialAxis;
    int& n = nSegmentsMedialAxis;
    if (merge) MergeSegmentsMedialAxis();
    if (n > 0) {
        float Lmin = 10000.0f, Lmax = 0.0f;
        for (int k = 0; k < n; k++) {
            const float L = segmentLength(S[k]);
            Lmin = std::fmin(Lmin, L);
            Lmax = std::fmax(Lmax, L);
        }
        const float threshold = TabKeys[329] ? (4 * Lmin + Lmax) / 5 : Lmax / 7;
        for (int k = 0; k < n; k++) {
            const float L = segmentLength(S[k]);
            if (!(L > threshold)) continue;
            pointer(S[k], 0.1f * L, L, w->Coo);
            CObject3D* node = new CObject3D;
            node->Cube(L / 3, L / 3, L / 3);
            for (int i = 0; i < node->nVertices; i++) node->Vertices[i].Map.y = (float)k / (float)n;
            node->Coo = vadd(S[k].end, w->Coo);
            node->Rot.Init(0, 0, 0);
            storeMarker(node, "NODE");
        }
    }
    ReleaseObject(w);
    reportLimit();
}

bool MedialAxisCommand(int id)
{
    if (id != 16640 && id != 16641 && id != 16642) return false;
    const bool added = TOGGLE_ADDED != 0;
    const int i = Scene.CurrentWorldObject;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    CObject3D* o = i >= 0 && i < count && i < SCENE_OBJECTS ? (added ? Scene.AddedObjects[i] : Scene.WorldObjects[i]) : nullptr;
    if (!o) return true;
    const int s = added || o->Status == 0 ? 1 : -1;
    if (id == 16641) ObjectMedialAxis(o, s);
    else ObjectMedialAxis2(o, s, id == 16642);
    return true;
}

void genPOBMeta(CObject3D* object, CPOB* box)
{
    CVector ax[3] = {box->axis1, box->axis2, box->axis3};
    for (CVector& a : ax) a.Normalise();
    const CVector q = vmake(box->upper[0] * 0.25f, box->upper[1] * 0.25f, box->upper[2] * 0.25f);
    if (q.x < SMALLF3 || q.y < SMALLF3 || q.z < SMALLF3) return;
    const float ql = std::sqrt(vdot(q, q));
    const bool elongated = std::fabs(q.x) < 0.25f * ql || std::fabs(q.y) < 0.25f * ql || std::fabs(q.z) < 0.25f * ql;
    CMatrix M;
    M.Id();
    for (int r = 0; r < 3; r++) {
        M.m[r][0] = ax[r].x;
        M.m[r][1] = ax[r].y;
        M.m[r][2] = ax[r].z;
    }
    M.Translation(box->centre);
    M.RotationDegre(object->Rot.x, object->Rot.y, object->Rot.z);
    M.Translation(object->Coo);
    int main = 0;
    for (int i = 1; i < 3; i++)
        if (box->upper[i] >= box->upper[main]) main = i;
    const float S = box->upper[main];
    const bool shift = TabKeys[329] != 0;
    const float D = shift ? 0.7f : elongated ? 2.0f : 1.25f;
    CVector e = vmake(0, 0, 0);
    (&e.x)[main] = D * S / 2;
    const CVector Pp = vmulPoint(e, M), Pm = vmulPoint(vscale(e, -1.0f), M);
    if (shift || elongated) {
        AddMetaballTube(Pp, Pm, 0.4f * S, 0.4f * S);
    } else {
        AddMetaBall(Pp, 0.25f * ql);
        AddMetaBall(Pm, 0.25f * ql);
    }
}

void AddMetaballTube(CVector a, CVector b, float radiusA, float radiusB)
{
    if (Scene.NbWorldObjects + 2 > SCENE_OBJECTS) {
        POK_INFO("The scene cannot hold more than 8192 world objects: the tube was not added.");
        return;
    }
    const int n = Scene.NbWorldObjects;
    AddMetaBall(a, radiusA / 3);
    AddMetaBall(b, radiusB / 3);
    Scene.setlink(n + 1, n, a, 1.0f);
}
