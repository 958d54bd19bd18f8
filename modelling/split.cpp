#include "modelling/split.h"

#include "collision/bspvolumic.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"
#include "modelling/caps.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"
#include "modelling/welding.h"
#include "scene/tagnl.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

int SplitObjectDown = 0;
int SplitObjectMethod = 1;

namespace {

// A copy of o in its unit box; c and s the box centre and size (flat axes of size 1).
CObject3D* unitBoxCopy(CObject3D* o, CVector& c, CVector& s)
{
    CObject3D* w = o->Duplicate2();
    OBJScale(w);
    c = w->BoxCenter;
    s = vsub(w->BoxMax, w->BoxMin);
    if (!(s.x > 0)) s.x = 1;
    if (!(s.y > 0)) s.y = 1;
    if (!(s.z > 0)) s.z = 1;
    return w;
}

// Clears the face tags and returns the highest group number (0 at least).
int highestGroup(CObject3D* o)
{
    int g = 0;
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        if (o->Faces[j].nL > g) g = o->Faces[j].nL;
    }
    return g;
}

// The cutting triangle of circumradius x, its normal along n, through point t of the unit box.
CObject3D* cuttingTriangle(float x, const CVector& n, const CVector& t, bool sameMatrixForNormals)
{
    CObject3D* tri = new CObject3D;
    tri->EquiTriangle(x);
    CVector origin;
    origin.Init(0, 0, 0);
    CMatrix R;
    R.Id();
    R.Orientation_y(origin, n);
    CMatrix M = R;
    M.Translation(t.x, t.y, t.z);
    if (sameMatrixForNormals)
        tri->Apply(M, M);
    else
        tri->Apply(M, R);
    return tri;
}

void clearMarks(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
}

// Brings a cleaned part from the unit box back to world units; centred on its mean when centre
// is set, else left at the origin.
void backToWorld(CObject3D* P, const CVector& c, const CVector& s, bool centre)
{
    P->Calculate();
    CVector sum;
    sum.Init(0, 0, 0);
    for (int i = 0; i < P->nVertices; i++) {
        CVertex& v = P->Vertices[i];
        v.Stok.Init(s.x * v.Calc.x + c.x, s.y * v.Calc.y + c.y, s.z * v.Calc.z + c.z);
        v.tag = 0;
        vaccum(sum, v.Stok);
    }
    P->Rot.Init(0, 0, 0);
    if (!centre || P->nVertices == 0) {
        P->Coo.Init(0, 0, 0);
        return;
    }
    const CVector m = vscale(sum, 1.0f / (float)P->nVertices);
    for (int i = 0; i < P->nVertices; i++) P->Vertices[i].Stok = vsub(P->Vertices[i].Stok, m);
    P->Coo = m;
}

// The shared second half of SplitObject and SplitObjectPN: caps, cleans and places both parts.
// Each part is closed by a cap over its own open section (a face lying in the plane belongs to one
// part only, so the two sections may differ there).
void closeParts(CObject3D* o, CObject3D* A, CObject3D* B, int nl, bool withCP, const CVector& c, const CVector& s,
                CObject3D** out1, CObject3D** out2)
{
    *out1 = *out2 = nullptr;
    CObject3D* caps[2] = {A && B ? AddCloseObjectSelectedVertex(A, nl) : nullptr, A && B ? AddCloseObjectSelectedVertex(B, nl) : nullptr};
    if (!caps[0] || !caps[1]) {
        for (CObject3D* x : {A, B, caps[0], caps[1]})
            if (x) ReleaseObject(x);
        *out1 = o->Duplicate2();
        return;
    }
    CObject3D* parts[2] = {A, B};
    for (int k = 0; k < 2; k++) {
        CObject3D* P = parts[k];
        P->Add(caps[k]);
        clearMarks(P);
        CObject3D* r = withCP ? OptimizeCP(P) : Optimize(P);
        if (r && r->nFaces > 0) {
            backToWorld(r, c, s, true);
            r->Env = o->Env;
            (k == 0 ? *out1 : *out2) = r;
        } else if (r) {
            ReleaseObject(r);
        }
        ReleaseObject(P);
        ReleaseObject(caps[k]);
    }
}

void cut(CObject3D* copy, CObject3D* tri, float tolerance, float c, CObject3D** A, CObject3D** B)
{
    CBSPVolumic bsp;
    bsp.FullCut = false;
    bsp.Tolerance = tolerance;
    bsp.Boolean2Parts(copy, tri, 1, 1.0f, c, A, B);
    bsp.Tolerance = 1.0f;
    bsp.Free();
}

// The plane of the cutting triangle, n.p = d with n its face normal: the solid of the triangle
// (what a cut by it keeps as its first part) lies where n.p - d <= 0. False for a triangle
// without area.
bool planeOf(CObject3D* tri, CVector& n, float& d)
{
    if (tri->nFaces < 1 || tri->nVertices < 3) return false;
    const CFace& f = tri->Faces[0];
    const CVector &a = tri->Vertices[f.v0].Stok, &b = tri->Vertices[f.v1].Stok, &c = tri->Vertices[f.v2].Stok;
    n = vcross(vsub(c, a), vsub(b, a));
    const float l = std::sqrt(vdot(n, n));
    if (!(l > 0)) return false;
    n = vscale(n, 1.0f / l);
    d = vdot(n, a);
    return true;
}

// One corner of a clipped piece: a vertex of the pool and the face's own mapping there.
struct Corner {
    int v;
    CVector2 mp;
};

CVector2 lerp2(const CVector2& a, const CVector2& b, float t)
{
    CVector2 r;
    r.Init(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
    return r;
}

// The part made of the pieces (three corners and the face each comes from), its vertices the
// pool's that they use.
CObject3D* partOf(CObject3D* src, const std::vector<CVertex>& pool, const std::vector<Corner>& corners,
                  const std::vector<int>& from)
{
    std::vector<int> at(pool.size(), -1);
    int nv = 0;
    for (const Corner& c : corners)
        if (at[(size_t)c.v] < 0) at[(size_t)c.v] = nv++;
    const int nf = (int)from.size();
    CObject3D* r = new CObject3D;
    r->Init(nv, nf);
    for (size_t i = 0; i < pool.size(); i++)
        if (at[i] >= 0) r->Vertices[at[i]] = pool[i];
    for (int j = 0; j < nf; j++) {
        CFace& f = r->Faces[j];
        f = src->Faces[from[(size_t)j]];
        const Corner* c = &corners[(size_t)3 * j];
        f.Init(at[(size_t)c[0].v], at[(size_t)c[1].v], at[(size_t)c[2].v]);
        f.mp0 = c[0].mp;
        f.mp1 = c[1].mp;
        f.mp2 = c[2].mp;
        f.tag = 0;
        f.tag2 = 0;
    }
    CarryRebuildSettings(r, src, CARRY_GROUP);
    r->SetFaces();
    r->CalculateNormals(-1);
    return r;
}

// The two parts of o (a copy in its unit box) on either side of the plane n.p = d: A where
// n.p - d <= 0, B where it is >= 0. Every face is clipped by the plane, and the crossing on an
// edge is computed once for both faces along it (from its lower vertex to its higher), so the
// parts and their sections meet exactly. Corners within twice the weld tolerance of the plane
// count as on it, so that no crossing falls within the weld's reach of a corner. The section's
// points (crossings and corners on the plane) get selection value 1, every other vertex 0. A face
// lying in the plane goes to the part its outside faces away from. False, with nothing made, when
// no face lies on one of the sides.
bool clipByPlane(CObject3D* o, CVector n, float d, CObject3D** A, CObject3D** B)
{
    *A = *B = nullptr;
    const int nv = o->nVertices;
    const double ln = std::sqrt((double)n.x * n.x + (double)n.y * n.y + (double)n.z * n.z);
    if (!(ln > 0) || nv <= 0 || o->nFaces <= 0) return false;
    const double nx = n.x / ln, ny = n.y / ln, nz = n.z / ln, dd = d / ln;
    const double snap = 2.0 * SMALLF;
    std::vector<double> side((size_t)nv);
    std::vector<CVertex> pool(o->Vertices, o->Vertices + nv);
    for (int i = 0; i < nv; i++) {
        const CVector& p = pool[(size_t)i].Stok;
        double v = nx * p.x + ny * p.y + nz * p.z - dd;
        if (std::fabs(v) <= snap) v = 0;
        side[(size_t)i] = v;
        pool[(size_t)i].tag2 = v == 0 ? 1 : 0;
    }
    // The outside of the faces: the object's own winding, told by the sign of its volume.
    double volume = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        volume += (double)a.x * ((double)b.y * c.z - (double)b.z * c.y) - (double)a.y * ((double)b.x * c.z - (double)b.z * c.x) +
                  (double)a.z * ((double)b.x * c.y - (double)b.y * c.x);
    }
    const double outward = volume <= 0 ? 1.0 : -1.0;  // the volume sum runs against the face normals
    std::unordered_map<uint64_t, int> crossings;
    auto crossing = [&](int a, int b) {
        const int lo = a < b ? a : b, hi = a < b ? b : a;
        const uint64_t key = (uint64_t)(uint32_t)lo << 32 | (uint32_t)hi;
        auto it = crossings.find(key);
        if (it != crossings.end()) return it->second;
        const double t = side[(size_t)lo] / (side[(size_t)lo] - side[(size_t)hi]);
        const float tf = (float)t;
        const CVertex &L = pool[(size_t)lo], &H = pool[(size_t)hi];
        CVertex x = t < 0.5 ? L : H;
        x.Stok.Init((float)(L.Stok.x + t * ((double)H.Stok.x - L.Stok.x)), (float)(L.Stok.y + t * ((double)H.Stok.y - L.Stok.y)),
                    (float)(L.Stok.z + t * ((double)H.Stok.z - L.Stok.z)));
        x.Calc = x.Stok;
        x.Norm = vadd(L.Norm, vscale(vsub(H.Norm, L.Norm), tf));
        x.Norm.Normalise();
        x.Map = lerp2(L.Map, H.Map, tf);
        for (int k = 0; k < 4; k++) x.Diffuse[k] = L.Diffuse[k] + tf * (H.Diffuse[k] - L.Diffuse[k]);
        x.tag = 0;
        x.tag2 = 1;
        pool.push_back(x);
        side.push_back(0);
        crossings.emplace(key, (int)pool.size() - 1);
        return (int)pool.size() - 1;
    };
    std::vector<Corner> corners[2];
    std::vector<int> from[2];
    auto emit = [&](int part, const std::vector<Corner>& poly, int j) {
        for (size_t k = 1; k + 1 < poly.size(); k++) {
            corners[part].insert(corners[part].end(), {poly[0], poly[k], poly[k + 1]});
            from[part].push_back(j);
        }
    };
    std::vector<Corner> poly[2];
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        const CVector2 mp[3] = {f.mp0, f.mp1, f.mp2};
        const double s3[3] = {side[(size_t)c[0]], side[(size_t)c[1]], side[(size_t)c[2]]};
        const bool neg = s3[0] < 0 || s3[1] < 0 || s3[2] < 0, pos = s3[0] > 0 || s3[1] > 0 || s3[2] > 0;
        poly[0].clear();
        poly[1].clear();
        if (!neg && !pos) {
            // In the plane: with the part its outside faces away from.
            const CVector &a = pool[(size_t)c[0]].Stok, &b = pool[(size_t)c[1]].Stok, &e = pool[(size_t)c[2]].Stok;
            const CVector fn = vcross(vsub(e, a), vsub(b, a));
            const double out = outward * ((double)fn.x * nx + (double)fn.y * ny + (double)fn.z * nz);
            for (int k = 0; k < 3; k++) poly[out >= 0 ? 0 : 1].push_back({c[k], mp[k]});
        } else if (!pos || !neg) {
            for (int k = 0; k < 3; k++) poly[pos ? 1 : 0].push_back({c[k], mp[k]});
        } else {
            for (int k = 0; k < 3; k++) {
                const int k1 = (k + 1) % 3;
                if (s3[k] <= 0) poly[0].push_back({c[k], mp[k]});
                if (s3[k] >= 0) poly[1].push_back({c[k], mp[k]});
                if ((s3[k] < 0 && s3[k1] > 0) || (s3[k] > 0 && s3[k1] < 0)) {
                    const Corner x{crossing(c[k], c[k1]), lerp2(mp[k], mp[k1], (float)(s3[k] / (s3[k] - s3[k1])))};
                    poly[0].push_back(x);
                    poly[1].push_back(x);
                }
            }
        }
        emit(0, poly[0], j);
        emit(1, poly[1], j);
    }
    if (from[0].empty() || from[1].empty()) return false;
    *A = partOf(o, pool, corners[0], from[0]);
    *B = partOf(o, pool, corners[1], from[1]);
    return true;
}

}  // namespace

float absf(float x) { return std::fabs(x); }

void SplitObject(CObject3D* o, int face, float sign, float rx, float ry, float rz, CObject3D** out1, CObject3D** out2)
{
    CVector c, s;
    CObject3D* copy = unitBoxCopy(o, c, s);
    CMatrix R;
    R.Id();
    R.RotationDegre(rx, ry, rz);
    const int g = highestGroup(copy);
    CVector n;
    n.Init(0, 0, 0);
    if (face >= 0 && face < copy->nFaces) {
        const CFace& f = copy->Faces[face];
        n = vscale(vadd(vadd(copy->Vertices[f.v0].Stok, copy->Vertices[f.v1].Stok), copy->Vertices[f.v2].Stok), 0.33333334f);
    }
    n = vdirection(vscale(vmulPoint(vdirection(n), R), -sign));
    CVector origin;
    origin.Init(0, 0, 0);
    CObject3D* tri = cuttingTriangle(1.732f, n, origin, true);
    if (SplitObjectDown)
        for (int i = 0; i < copy->nVertices; i++) copy->Vertices[i].Stok.y += 0.2f;
    *out1 = *out2 = nullptr;
    CVector pn;
    float pd;
    if (!planeOf(tri, pn, pd) || copy->nVertices == 0 || copy->nFaces == 0) {
        ReleaseObject(copy);
        ReleaseObject(tri);
        return;
    }
    ReleaseObject(tri);
    CObject3D *A = nullptr, *B = nullptr;
    clipByPlane(copy, pn, pd, &A, &B);
    ReleaseObject(copy);
    closeParts(o, A, B, g + 1, true, c, s, out1, out2);
}

void SplitObjectPN(CObject3D* o, CVector p, CVector d, float sign, CObject3D** out1, CObject3D** out2)
{
    CVector c, s;
    CObject3D* copy = unitBoxCopy(o, c, s);
    const int g = highestGroup(copy);
    const CVector n = vdirection(vscale(d, sign));
    const CVector t = vmake((p.x - c.x) / s.x, (p.y - c.y) / s.y, (p.z - c.z) / s.z);
    CObject3D* tri = cuttingTriangle(1.732f, n, vscale(n, vdot(t, n)), false);
    CVector pn;
    float pd;
    CObject3D *A = nullptr, *B = nullptr;
    if (planeOf(tri, pn, pd)) clipByPlane(copy, pn, pd, &A, &B);
    ReleaseObject(tri);
    ReleaseObject(copy);
    closeParts(o, A, B, g, false, c, s, out1, out2);
}

void SplitObjectPlane(CObject3D* o, float a, float b, float c, float d, CObject3D** out1, CObject3D** out2)
{
    *out1 = *out2 = nullptr;
    const double n2 = (double)a * a + (double)b * b + (double)c * c;
    if (!(n2 > 0) || !std::isfinite(n2)) return;
    CObject3D* w = o->Duplicate2();
    w->Coo.Init(0, 0, 0);
    w->Rot.Init(0, 0, 0);
    CVector mn, mx;
    StokBox(w, mn, mx);
    if (w->nFaces > 0) {
        // The point of the plane nearest the box centre, and the normal carried into the unit box
        // (axis by axis times the box size; a flat axis keeps size 1).
        const CVector centre = vscale(vadd(mn, mx), 0.5f);
        const float t = (float)(((double)a * centre.x + (double)b * centre.y + (double)c * centre.z + d) / n2);
        auto size = [](float lo, float hi) { return hi - lo > 0 ? hi - lo : 1.0f; };
        const CVector p = vmake(centre.x - t * a, centre.y - t * b, centre.z - t * c);
        const CVector n = vmake(a * size(mn.x, mx.x), b * size(mn.y, mx.y), c * size(mn.z, mx.z));
        // The first part lies behind the cutting plane's normal: where the plane value is 0 or less.
        SplitObjectPN(w, p, n, 1.0f, out1, out2);
    } else {
        *out1 = w->Duplicate2();
    }
    ReleaseObject(w);
}

bool SplitObjectPNTest(CObject3D* o, CVector p, CVector d, float sign, CObject3D** out1, CObject3D** out2)
{
    CVector c, s;
    CObject3D* copy = unitBoxCopy(o, c, s);
    const int g = highestGroup(copy);
    const CVector n = vdirection(vscale(d, sign));
    const CVector t = vmake((p.x - c.x) / s.x, (p.y - c.y) / s.y, (p.z - c.z) / s.z);
    CObject3D* tri = cuttingTriangle(3.464f, n, t, false);
    // The cap is cut from the triangle's face: it carries the source's texture and group.
    if (o->nFaces > 0) {
        CFace& tf = tri->Faces[0];
        const CFace& last = o->Faces[o->nFaces - 1];
        tf.nT = last.nT;
        tf.Flag = last.Flag;
        tf.nT2 = 0;
        for (int j = 0; j < o->nFaces; j++)
            if (o->Faces[j].nT2 >= 0 && o->Faces[j].nT2 < 448) tf.nT2 = o->Faces[j].nT2;
        tf.nL = g + 1;
    }
    for (int i = 0; i < tri->nVertices; i++) tri->Vertices[i].Map.Init(0, 0);
    *out1 = *out2 = nullptr;
    CObject3D* cap = nullptr;
    if (copy->nFaces > 0) {
        CBSPVolumic bsp;
        bsp.FullCut = false;
        cap = bsp.Boolean(tri, copy, 1, 1.0f, -SMALLF3, true);
        bsp.Free();
    }
    if (!cap) {
        ReleaseObject(copy);
        ReleaseObject(tri);
        *out1 = o->Duplicate2();
        return true;
    }
    bool result = true;
    for (int i = 0; i < cap->nVertices && result; i++)
        for (int k = 0; k < 3; k++)
            if (vdist2(cap->Vertices[i].Stok, tri->Vertices[k].Stok) < SMALLF * SMALLF * SMALLF * SMALLF) result = false;
    CObject3D *A = nullptr, *B = nullptr;
    cut(copy, tri, 1.0f, -SMALLF3, &A, &B);
    ReleaseObject(copy);
    CObject3D* halves[2] = {A, B};
    for (int k = 0; k < 2; k++) {
        CObject3D* part = halves[k] ? (k == 0 ? AddObjs(cap, halves[k]) : AddObjsI(cap, halves[k])) : cap->Duplicate2();
        CObject3D* rebuilt = OEF_Function(part, 2.0f);
        ReleaseObject(part);
        CObject3D* r = rebuilt ? OptimizeCPX(rebuilt) : nullptr;
        if (rebuilt) ReleaseObject(rebuilt);
        if (r && r->nFaces > 0) {
            backToWorld(r, c, s, false);
            r->Env = o->Env;
            r->Rot = o->Rot;
            std::memcpy(r->Name, o->Name, sizeof r->Name);
            (k == 0 ? *out1 : *out2) = r;
        } else if (r) {
            ReleaseObject(r);
        }
        if (halves[k]) ReleaseObject(halves[k]);
    }
    ReleaseObject(cap);
    ReleaseObject(tri);
    return result;
}

namespace {

CObject3D* joined(CObject3D* a, CObject3D* b, bool invertA)
{
    CObject3D* r = new CObject3D;
    const int nv = a->nVertices + b->nVertices, nf = a->nFaces + b->nFaces;
    r->Init(nv, nf);
    CObject3D* src[2] = {a, b};
    int vbase = 0, fbase = 0;
    for (int k = 0; k < 2; k++) {
        CObject3D* o = src[k];
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = r->Vertices[vbase + i];
            v.Stok = o->Vertices[i].Stok;
            v.Norm = o->Vertices[i].Norm;
            v.Map = o->Vertices[i].Map;
        }
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            CFace& d = r->Faces[fbase + j];
            const bool inv = invertA && k == 0;
            d.Init(f.v0 + vbase, (inv ? f.v2 : f.v1) + vbase, (inv ? f.v1 : f.v2) + vbase);
            d.Norm = inv ? vscale(f.Norm, -1.0f) : f.Norm;
            d.nT = f.nT;
            d.nT2 = f.nT2;
            d.Flag = f.Flag;
            d.nL = f.nL;
            d.tag = f.tag;
        }
        vbase += o->nVertices;
        fbase += o->nFaces;
    }
    r->SetFaces();
    return r;
}

}  // namespace

CObject3D* AddObjs(CObject3D* a, CObject3D* b) { return joined(a, b, false); }
CObject3D* AddObjsI(CObject3D* a, CObject3D* b) { return joined(a, b, true); }

CObject3D* OptimizeCPX(CObject3D* o)
{
    CObject3D* cur = o->Duplicate2();
    int prev = cur->nFaces;
    CObject3D* r = nullptr;
    for (;;) {
        for (int j = 0; j < cur->nFaces; j++) cur->Faces[j].tag = cur->Faces[j].tag2 = 0;
        CObject3D* w = ConvertLinear(cur, COEF_MUL_OPTIMIZEFROM_LOCAL * SMALLF, SMALLF2, 1);
        ReleaseObject(cur);
        if (!w) return nullptr;
        for (int j = 0; j < w->nFaces; j++) w->Faces[j].tag = w->Faces[j].tag2 = 0;
        r = w->OptimizeMeshBooleanTag(1, false);
        int count;
        if (!r) {
            r = w->Duplicate2();
            count = r->nFaces;
        } else if (r->nFaces > prev) {
            count = r->nFaces;  // the rejected count ends the loop
            ReleaseObject(r);
            r = w->Duplicate2();
        } else {
            count = r->nFaces;
        }
        ReleaseObject(w);
        if (prev <= count) break;
        prev = count;
        cur = r;
    }
    r->Group = o->Group;
    return r;
}

CObject3D* DEGEN(CObject3D* o)
{
    CObject3D* a = ConvertLinear(o, SMALLF, SMALLF2, 1);
    if (!a) return nullptr;
    CObject3D* b = a->OptimizeMeshBoolean();
    ReleaseObject(a);
    if (!b) return nullptr;
    CleanObj(b);
    DirectedEdgeFaces edges(b, positionIds(b));
    const float lim = 1.0f - SMALLF2;
    for (int j = 0; j < b->nFaces; j++) {
        CFace& f = b->Faces[j];
        const int nv = b->nVertices;
        bool bad = f.v0 == f.v1 || f.v1 == f.v2 || f.v0 == f.v2 || f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= nv ||
                   f.v1 >= nv || f.v2 >= nv;
        if (!bad) {
            const CVector &A = b->Vertices[f.v0].Stok, &B = b->Vertices[f.v1].Stok, &C = b->Vertices[f.v2].Stok;
            CVector e01 = vsub(B, A), e02 = vsub(C, A), e12 = vsub(C, B);
            const float l01 = std::sqrt(vdot(e01, e01)), l02 = std::sqrt(vdot(e02, e02)), l12 = std::sqrt(vdot(e12, e12));
            if (l01 < SMALLF3 && l02 < SMALLF3 && l12 < SMALLF3)
                bad = true;
            else if (l01 <= SMALLF || l02 <= SMALLF || l12 <= SMALLF)
                bad = true;
            else
                bad = vdot(vdirection(e01), vdirection(e02)) > lim && vdot(vdirection(e02), vdirection(e12)) > lim;
            if (!bad) bad = std::sqrt(vdot(f.Norm, f.Norm)) < 0.5f;
            for (int k = 0; k < 3 && !bad; k++) {
                const int n = edges.across(b, j, k);
                if (n >= 0 && vdot(b->Faces[n].Norm, f.Norm) < 0) bad = true;
            }
        }
        f.tag = bad ? 1 : 0;
    }
    CObject3D* c = b->DuplicateSelected2(0);
    if (c) {
        ReleaseObject(b);
        b = ConvertLinear(c, SMALLF, SMALLF2, 1);
        ReleaseObject(c);
        if (!b) return nullptr;
    }
    CObject3D* d = b->OptimizeMeshBoolean();
    ReleaseObject(b);
    if (!d) return nullptr;
    CleanObj(d);
    d->Status = o->Status;
    d->Group = o->Group;
    return d;
}

namespace {

// The piece as the fracture places it: section marks cleared, every face with the second texture
// number s, its origin at the mean of its vertices, placed where that part of the source is (the
// mean turned by the source's rotation, added to its position); the source's rotation, name, kind
// and added kind.
void finishPiece(CObject3D* x, const CObject3D* src, short s)
{
    for (int i = 0; i < x->nVertices; i++) x->Vertices[i].tag = 0;
    for (int j = 0; j < x->nFaces; j++) x->Faces[j].nT2 = s;
    const CVector m = x->Center();
    x->Centered();
    CMatrix R;
    R.Id();
    R.RotationDegre(src->Rot.x, src->Rot.y, src->Rot.z);
    x->Coo = vadd(src->Coo, vmulDir(m, R));
    x->Rot = src->Rot;
    std::memcpy(x->Name, src->Name, sizeof x->Name);
    x->Status = src->Status;
    x->Status2 = src->Status2;
}

// One side of the cut closed by its cap and cleaned by the method's weld; null when nothing is left.
CObject3D* closedSide(CObject3D* part, CObject3D* cap, const CObject3D* src, short s)
{
    CObject3D* x = nullptr;
    if (SplitObjectMethod != 0) {
        part->Add(cap);
        clearMarks(part);
        x = Optimize(part);
    } else {
        // The cap and the side merged, each face tagged with its group, so that the weld keeps
        // the cap's vertices (and its hard edge) apart from the side's while sharing positions.
        CObject3D* t = AddObjs(cap, part);
        t->Group = part->Group;
        for (int j = 0; j < t->nFaces; j++) {
            t->Faces[j].tag = t->Faces[j].nL;
            t->Faces[j].tag2 = 0;
        }
        if (t->nFaces > 0) x = ConvertLinearTag(t, SMALLF, SMALLF2);
        ReleaseObject(t);
    }
    if (x && x->nFaces <= 0) {
        ReleaseObject(x);
        x = nullptr;
    }
    if (x) finishPiece(x, src, s);
    return x;
}

}  // namespace

void CuttingPlane(CObject3D* object, float a, float b, float c, float d, CObject3D** out1, CObject3D** out2)
{
    (void)d;  // the plane passes through the object's origin
    *out1 = *out2 = nullptr;
    const CVector n = vmake(a, b, c);
    const float ln = std::sqrt(vdot(n, n));
    if (!(ln > 0) || !std::isfinite(ln) || object->nFaces <= 0 || object->nVertices <= 0) {
        *out1 = object->Duplicate2();
        return;
    }
    CObject3D* C = object->Duplicate2();
    tagNL(C);
    int G = 0;
    for (int j = 0; j < C->nFaces; j++) {
        C->Faces[j].tag = 0;
        if (C->Faces[j].nL > G) G = C->Faces[j].nL;
    }
    const CFace& last = C->Faces[C->nFaces - 1];
    const int T = last.nT;
    const short S = last.nT2;
    const auto F = last.Flag;
    CObject3D *A = nullptr, *B = nullptr;
    clipByPlane(C, vscale(n, 1.0f / ln), 0.0f, &A, &B);
    ReleaseObject(C);
    // Each side is closed over its own section (a face lying in the plane belongs to one side).
    CObject3D* caps[2] = {A && B ? AddCloseObjectSelectedVertex(A, G + 1) : nullptr,
                          A && B ? AddCloseObjectSelectedVertex(B, G + 1) : nullptr};
    if (!caps[0] || !caps[1]) {
        for (CObject3D* x : {A, B, caps[0], caps[1]})
            if (x) ReleaseObject(x);
        *out1 = object->Duplicate2();
        return;
    }
    CObject3D* sides[2] = {A, B};
    for (int k = 0; k < 2; k++) {
        for (int j = 0; j < caps[k]->nFaces; j++) {
            caps[k]->Faces[j].nT = T;
            caps[k]->Faces[j].Flag = F;
        }
        sides[k]->Group = object->Group;
        (k == 0 ? *out1 : *out2) = closedSide(sides[k], caps[k], object, S);
        ReleaseObject(sides[k]);
        ReleaseObject(caps[k]);
    }
}
