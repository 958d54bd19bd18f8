#include "procedural/medialaxis.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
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
#include <cstring>
#include <vector>

MedialSegment SegmentsMedialAxis[MEDIAL_SEGMENTS];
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

void reportLimit()
{
    if (limitMet) POK_INFO(limitMet);
    limitMet = nullptr;
}

}  // namespace

bool FaceSecante(CObject3D* object, int f)
{
    const CFace& face = object->Faces[f];
    const CVector n = face.Norm, p0 = object->Vertices[face.v0].Stok;
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].tag = 0;
    object->Vertices[face.v0].tag = object->Vertices[face.v1].tag = object->Vertices[face.v2].tag = 1;
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].tag == 0 && vdot(n, vsub(object->Vertices[i].Stok, p0)) > SMALLF2) return true;
    return false;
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

bool FaceInterstionnante(CObject3D* object, int a, int b, int c)
{
    // A face whose box misses the new face's box (grown well past the rounding of the crossing
    // test) has no edge through it: most faces are passed over by six comparisons.
    const CVector& A = object->Vertices[a].Stok;
    const CVector& B = object->Vertices[b].Stok;
    const CVector& C = object->Vertices[c].Stok;
    float lo[3], hi[3];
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
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& f = object->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        bool shares = false;
        for (int x : v) shares = shares || x == a || x == b || x == c;
        if (shares) continue;
        bool apart = false;
        for (int k = 0; k < 3 && !apart; k++) {
            const float x = axisOf(object->Vertices[v[0]].Stok, k), y = axisOf(object->Vertices[v[1]].Stok, k),
                        z = axisOf(object->Vertices[v[2]].Stok, k);
            apart = most(x, y, z) < lo[k] || least(x, y, z) > hi[k];
        }
        if (apart) continue;
        for (int k = 0; k < 3; k++)
            if (IntersectNewFace(object, object->Vertices[v[k]].Stok, object->Vertices[v[(k + 1) % 3]].Stok, a, b, c)) return true;
    }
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

bool IterationObjectMedialAxis(CObject3D* mesh, int A, int B, int& out1, int& out2, bool apply, CVector& axis)
{
    CFace& fa = mesh->Faces[A];
    CFace& fb = mesh->Faces[B];
    if (!(std::fabs(vdot(fa.Norm, fb.Norm)) > 0.3f) || !FaceSecante(mesh, A)) return false;
    const int va[3] = {fa.v0, fa.v1, fa.v2}, vb[3] = {fb.v0, fb.v1, fb.v2};
    int s1 = -1, oA = -1, s2 = -1, oB = -1, r = -1;
    for (int i = 0; i < 3 && r < 0; i++)
        for (int j = 0; j < 3; j++)
            if (vb[j] == va[i] && vb[(j + 1) % 3] == va[(i + 2) % 3]) {
                r = i;
                s1 = va[i];
                oA = va[(i + 1) % 3];
                s2 = va[(i + 2) % 3];
                oB = vb[(j + 2) % 3];
                break;
            }
    if (r < 0) return false;
    out1 = neighbours(fa)[r];
    out2 = neighbours(fa)[(r + 1) % 3];
    if (FaceInterstionnante(mesh, s2, oA, oB) || FaceInterstionnante(mesh, s1, oB, oA)) return false;
    if (!apply) return true;
    const CVector &pa = mesh->Vertices[oA].Stok, &pb = mesh->Vertices[oB].Stok;
    if (TabKeys[329] && vdot(vsub(pb, pa), axis) >= 0.0f) appendSegment(pb, pa);
    else appendSegment(pa, pb);
    fb.Init(s2, oA, oB);
    fa.Init(s1, oB, oA);
    SetF012(mesh, A, B);
    mesh->SetFaces();
    FaceNormalePrecalc(&mesh->Faces[A], mesh);
    FaceNormalePrecalc(&mesh->Faces[B], mesh);
    return true;
}

bool Iterations(int depth, CObject3D* mesh, int f, CVector& axis)
{
    if (f < 0 || depth >= mesh->nFaces) return false;
    for (int k = 0; k < 3; k++) {
        const int A = neighbours(mesh->Faces[f])[k];
        if (A <= 0) return false;
        int out1, out2;
        if (IterationObjectMedialAxis(mesh, A, f, out1, out2, true, axis)) {
            Iterations(depth + 1, mesh, out1, axis);
            Iterations(depth + 1, mesh, out2, axis);
            return true;
        }
    }
    return false;
}

bool IterationObjectMedialAxis2cone(CObject3D* mesh, int v, int, int, int& out, bool, CVector&)
{
    struct Edge {
        int a, b;
        bool taken;
    };
    std::vector<Edge> edges;
    for (int j = 0; j < mesh->nFaces; j++) mesh->Faces[j].tag = 0;
    for (int j = 0; j < mesh->nFaces; j++) {
        CFace& f = mesh->Faces[j];
        if (f.v0 != v && f.v1 != v && f.v2 != v) continue;
        if ((int)edges.size() >= MEDIAL_FAN) {
            limitMet = "A vertex is shared by more than 4096 faces: its fan was not collapsed.";
            for (int i = 0; i < mesh->nFaces; i++) mesh->Faces[i].tag = 0;
            return false;
        }
        f.tag = 1;
        if (f.v0 == v) edges.push_back({f.v1, f.v2, false});
        else if (f.v1 == v) edges.push_back({f.v2, f.v0, false});
        else edges.push_back({f.v0, f.v1, false});
    }
    if (edges.empty()) return false;
    std::vector<int> ring = {edges[0].a, edges[0].b};
    edges[0].taken = true;
    for (bool grown = true; grown;) {
        grown = false;
        for (Edge& e : edges)
            if (!e.taken && e.a == ring.back()) {
                e.taken = true;
                ring.push_back(e.b);
                grown = true;
                break;
            }
    }
    if (ring.back() != ring.front()) return false;
    ring.pop_back();
    const int n = (int)ring.size();
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (ring[i] == ring[j]) return false;
    if (n < 3) return false;
    for (int k = 0; k + 1 < n - 1; k++)
        if (FaceInterstionnante(mesh, v, ring[k], ring[k + 1])) return false;
    for (int i = 0; i < mesh->nFaces;) {
        if (mesh->Faces[i].tag != 1) {
            i++;
            continue;
        }
        const CFace& last = mesh->Faces[mesh->nFaces - 1];
        mesh->Faces[i].Init(last.v0, last.v1, last.v2);
        mesh->Faces[i].tag = last.tag;
        mesh->nFaces--;
    }
    out = mesh->nFaces;
    CVector mean = vmake(0, 0, 0);
    for (int r : ring) mean = vadd(mean, mesh->Vertices[r].Stok);
    appendSegment(mesh->Vertices[v].Stok, vscale(mean, 1.0f / (float)n));
    // n faces went, n - 2 come back: the array keeps its room.
    for (int k = 1; k <= n - 2; k++) {
        CFace& f = mesh->Faces[mesh->nFaces++];
        f.Init(ring[0], ring[k], ring[k + 1]);
        f.tag = 0;
    }
    mesh->SetFaces();
    mesh->SetF012Cull(0);
    for (int j = 0; j < mesh->nFaces; j++) FaceNormalePrecalc(&mesh->Faces[j], mesh);
    return true;
}

bool IterationObjectMedialAxis2(CObject3D* mesh, int A, int B, int& out, bool apply, CVector& axis)
{
    const CFace& fa = mesh->Faces[A];
    if (!(vdot(fa.Norm, mesh->Faces[B].Norm) > 0.0f) || !FaceSecante(mesh, A)) return false;
    int a, b;
    if (fa.f01 == B) a = fa.v0, b = fa.v1;
    else if (fa.f12 == B) a = fa.v1, b = fa.v2;
    else if (fa.f20 == B) a = fa.v2, b = fa.v0;
    else return false;
    return IterationObjectMedialAxis2cone(mesh, a, 0, 0, out, apply, axis) ||
           IterationObjectMedialAxis2cone(mesh, b, 0, 0, out, apply, axis);
}

bool Iterations2(int depth, CObject3D* mesh, int f, CVector& axis)
{
    if (f < 0 || depth >= mesh->nFaces || f >= mesh->nFaces) return false;
    for (int k = 0; k < 3; k++) {
        const int A = neighbours(mesh->Faces[f])[k];
        if (A < 1) return false;
        int out;
        if (!IterationObjectMedialAxis2(mesh, A, f, out, true, axis)) continue;
        if (Iterations2(depth + 1, mesh, out, axis)) return true;
        for (int b = out + 1; b < mesh->nFaces; b++)
            if (Iterations2(depth + 1, mesh, b, axis)) break;
        return true;
    }
    return false;
}

void ObjectMedialAxis(CObject3D* object, int s)
{
    CVector axis;
    CObject3D* w = workingCopy(object, s, axis);
    nSegmentsMedialAxis = 0;
    limitMet = nullptr;
    if (!w) return;
    for (int i = 0; i < w->nFaces; i++) Iterations(0, w, i, axis);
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
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (S[j].length > S[i].length) std::swap(S[i], S[j]);
    for (int i = 0; i + 1 < n; i++)
        for (int j = i + 1; j < n;) {
            const float Li = S[i].length, Lj = S[j].length;
            const bool similar = 0.5f * Lj > 0.35f * Li && 0.5f * Lj < 0.55f * Li;
            if (similar && std::sqrt(vdist2(midpoint(S[i]), midpoint(S[j]))) < (Li + Lj) / 2) {
                S[i].start = vscale(vadd(S[i].start, S[j].start), 0.5f);
                S[i].end = vscale(vadd(S[i].end, S[j].end), 0.5f);
                for (int k = j; k + 1 < n; k++) S[k] = S[k + 1];
                n--;
                S[i].length = segmentLength(S[i]);
            } else {
                j++;
            }
        }
}

void ObjectMedialAxis2(CObject3D* object, int s, bool merge)
{
    CVector axis;
    CObject3D* w = workingCopy(object, s, axis);
    nSegmentsMedialAxis = 0;
    limitMet = nullptr;
    if (!w) return;
    for (int i = 0; i < w->nFaces;) i = Iterations2(0, w, i, axis) ? 0 : i + 1;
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
