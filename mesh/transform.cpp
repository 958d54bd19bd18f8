// Transform passes, baking, winding, appending of meshes and triangles, and morph keys.
#include "mesh/object3d.h"
#include "core/parallel.h"
#include "mesh/placementmatrix.h"
#include "mesh/refine.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

const int MAX_KEYS = 1024;
// Vertices or faces of one part of a shared placement pass: a few milliseconds' worth.
const size_t CALCULATE_GRAIN = 65536;

// A vertex array with only `group` cleared, as every allocation leaves it.
// Empty arrays are null: Free releases only arrays with a count.
CVertex *newVertices(int n)
{
    if (n <= 0) return nullptr;
    CVertex *v = new CVertex[n];
    for (int i = 0; i < n; i++) v[i].group = 0;
    return v;
}

void copyVertices(CVertex *dst, const CVertex *src, int n)
{
    if (n > 0) std::memcpy(static_cast<void *>(dst), src, sizeof(CVertex) * (size_t)n);
}

CFace *newFaces(int n) { return n > 0 ? new CFace[n] : nullptr; }

void copyFaces(CFace *dst, const CFace *src, int n)
{
    if (n > 0) std::memcpy(static_cast<void *>(dst), src, sizeof(CFace) * (size_t)n);
}

void replaceArrays(CObject3D *o, CVertex *v, int nv, CFace *f, int nf)
{
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = v;
    o->nVertices = nv;
    o->Faces = f;
    o->nFaces = nf;
    o->SetFaces();
}

// Position and normal of vertex i of obj as key k would hold them: its own key k when it has
// one, else its local data.
void keyRecordOf(CObject3D *obj, int i, int k, float *rec)
{
    if (k < obj->nKeys && k < MAX_KEYS && obj->Keys[k]) {
        std::memcpy(rec, obj->Keys[k] + 6 * (size_t)i, sizeof(float) * 6);
        return;
    }
    const CVertex &v = obj->Vertices[i];
    rec[0] = v.Stok.x;
    rec[1] = v.Stok.y;
    rec[2] = v.Stok.z;
    rec[3] = v.Norm.x;
    rec[4] = v.Norm.y;
    rec[5] = v.Norm.z;
}

// Rebuilds every key block of o for a new vertex list. Entry j of the new list comes from
// `own[j]` (an old vertex index of o) when it is 0 or more, else from vertex `other[j]` of obj.
// The keys follow the appended vertices rather than being read past their end.
void rebuildKeys(CObject3D *o, int n, const std::vector<int> &own, CObject3D *obj, const std::vector<int> &other)
{
    for (int k = 0; k < o->nKeys && k < MAX_KEYS; k++) {
        float *old = o->Keys[k];
        float *blk = new float[6 * (size_t)(n > 0 ? n : 1)];
        for (int j = 0; j < n; j++) {
            float *rec = blk + 6 * (size_t)j;
            if (own[j] >= 0) {
                if (old) std::memcpy(rec, old + 6 * (size_t)own[j], sizeof(float) * 6);
                else keyRecordOf(o, own[j], MAX_KEYS, rec);
            } else {
                keyRecordOf(obj, other[j], k, rec);
            }
        }
        delete[] old;
        o->Keys[k] = blk;
    }
}

// Appends obj after this object's vertices, its faces before (first) or after this object's.
void appendObject(CObject3D *o, CObject3D *obj, bool first)
{
    int nv = o->nVertices + obj->nVertices;
    int nf = o->nFaces + obj->nFaces;
    CVertex *v = newVertices(nv);
    copyVertices(v, o->Vertices, o->nVertices);
    copyVertices(v + o->nVertices, obj->Vertices, obj->nVertices);
    CFace *f = newFaces(nf);
    int ownAt = first ? obj->nFaces : 0;
    int objAt = first ? 0 : o->nFaces;
    copyFaces(f + ownAt, o->Faces, o->nFaces);
    copyFaces(f + objAt, obj->Faces, obj->nFaces);
    for (int i = 0; i < obj->nFaces; i++) {
        f[objAt + i].v0 += o->nVertices;
        f[objAt + i].v1 += o->nVertices;
        f[objAt + i].v2 += o->nVertices;
    }
    if (o->nKeys > 0) {
        std::vector<int> own((size_t)nv, -1), other((size_t)nv, -1);
        for (int i = 0; i < o->nVertices; i++) own[i] = i;
        for (int i = 0; i < obj->nVertices; i++) other[o->nVertices + i] = i;
        rebuildKeys(o, nv, own, obj, other);
    }
    replaceArrays(o, v, nv, f, nf);
    o->CalculateNormals(-1);
    o->Modified = 1;
}

// Spatial key of AddOnSelected: int(256 + e p.x) + int(256 + e p.y) * 512 + int(256 + e p.z) * 262144.
// Positions far outside this object's radius give terms outside 0..512; 64-bit arithmetic and a
// clamped conversion keep them from overflowing, and they then match nothing of this object.
int64_t spatialKey(const CVector &p, float e)
{
    float t[3] = {256.0f + e * p.x, 256.0f + e * p.y, 256.0f + e * p.z};
    int64_t q[3];
    for (int c = 0; c < 3; c++) {
        if (!(t[c] == t[c])) return INT64_MIN;  // a position that is not a number matches nothing
        q[c] = t[c] > 1.0e12f ? (int64_t)1e12 : t[c] < -1.0e12f ? (int64_t)-1e12 : (int64_t)t[c];
    }
    return q[0] + q[1] * 512 + q[2] * 262144;
}

void addKey(CObject3D *o, CObject3D *obj, bool world)
{
    if (!obj) return;
    if (obj->nVertices < o->nVertices) {
        std::fprintf(stderr, "AddAsKey: the key object has %d vertices, %d needed\n", obj->nVertices, o->nVertices);
        return;
    }
    int need = o->nKeys == 0 ? 2 : o->nKeys + 1;
    if (need > MAX_KEYS) {
        std::fprintf(stderr, "AddAsKey: no room for another morph key (%d at most)\n", MAX_KEYS);
        return;
    }
    size_t n = (size_t)o->nVertices;
    auto block = [&](CObject3D *src, bool fromWorld) {
        float *b = new float[6 * (n > 0 ? n : 1)];
        for (size_t j = 0; j < n; j++) {
            const CVertex &v = src->Vertices[j];
            const CVector &p = fromWorld ? v.Calc : v.Stok;
            const CVector &q = fromWorld ? v.NormCalc : v.Norm;
            refine::writeKeyRecord(b + 6 * j, p, q);
        }
        return b;
    };
    if (o->nKeys == 0) {
        delete[] o->Keys[0];
        delete[] o->Keys[1];
        o->Keys[0] = block(o, false);
        o->Keys[1] = block(obj, world);
        o->nKeys = 2;
    } else {
        delete[] o->Keys[o->nKeys];
        o->Keys[o->nKeys] = block(obj, world);
        o->nKeys++;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Modified = 1;
}

} // namespace

CMatrix *CObject3D::Calculate(CMatrix *M, CMatrix *R)
{
    // The editor's frame places every drawn object again: over a million faces, a pass the
    // processors share (each vertex and face is written by one part alone).
    ParallelFor((size_t)std::max(nVertices, 0), CALCULATE_GRAIN,
                [&](size_t b, size_t e) { CalculateVertices(*M, *R, (int)b, (int)e); });
    ParallelFor((size_t)std::max(nFaces, 0), CALCULATE_GRAIN, [&](size_t b, size_t e) { CalculateFaces(*R, (int)b, (int)e); });
    return R;
}

void CObject3D::CalculateVertices(const CMatrix &M, const CMatrix &R, int first, int end)
{
    for (int i = std::max(first, 0); i < std::min(end, nVertices); i++) {
        CVertex &v = Vertices[i];
        v.Calc = vmulPoint(v.Stok, M);
        v.NormCalc = vmulDir(v.Norm, R);
    }
}

void CObject3D::CalculateFaces(const CMatrix &R, int first, int end)
{
    for (int i = std::max(first, 0); i < std::min(end, nFaces); i++) Faces[i].NormCalc = vmulDir(Faces[i].Norm, R);
}

CMatrix PlacementMatrix(const CVector& coo, const CVector& rot)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(rot.x, rot.y, rot.z);
    M.Translation(coo.x, coo.y, coo.z);
    return M;
}

CMatrix PlacementMatrix(const CObject3D* o) { return PlacementMatrix(o->Coo, o->Rot); }

void CObject3D::Calculate()
{
    CMatrix M = PlacementMatrix(this);
    Calculate(&M, &M);
}

void CObject3D::Apply(CMatrix &M, CMatrix &R)
{
    for (int i = 0; i < nVertices; i++) {
        CVertex &v = Vertices[i];
        v.Stok = vmulPoint(v.Stok, M);
        v.Norm = vmulDir(v.Norm, R);
    }
    for (int k = 0; k < nKeys && k < MAX_KEYS; k++) {
        float *b = Keys[k];
        if (!b) continue;
        for (int i = 0; i < nVertices; i++) {
            float *r = b + 6 * (size_t)i;
            CVector p = vmulPoint(vmake(r[0], r[1], r[2]), M);
            CVector q = vmulDir(vmake(r[3], r[4], r[5]), R);
            refine::writeKeyRecord(r, p, q);
        }
    }
    for (int i = 0; i < nFaces; i++) Faces[i].Norm = vmulDir(Faces[i].Norm, R);
    Modified = 1;
}

void CObject3D::Set()
{
    Modified = 1;
    if (floatnanish(Coo.x) || floatnanish(Coo.y) || floatnanish(Coo.z)) return;
    CMatrix R;
    R.Id();
    R.RotationDegre(Rot.x, Rot.y, Rot.z);
    CMatrix M = R;
    M.Translation(Coo.x, Coo.y, Coo.z);
    Apply(M, R);
}

void BakePlacement(CObject3D* o)
{
    o->Set();
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
}

CObject3D *CObject3D::InverseOrientation(int flag)
{
    for (int i = 0; i < nFaces; i++) {
        int t = Faces[i].v1;
        Faces[i].v1 = Faces[i].v2;
        Faces[i].v2 = t;
    }
    SetFaces();
    if (flag) {
        for (int i = 0; i < nFaces; i++) Faces[i].Norm.neg();
        for (int i = 0; i < nVertices; i++) Vertices[i].Norm.neg();
    }
    return this;
}

void CObject3D::InverseOrientation() { InverseOrientation(1); }

void CObject3D::Carrei(int n, int a, int b, int c, int d)
{
    if (n < 0 || n + 1 >= nFaces) {
        std::fprintf(stderr, "Carrei: faces %d and %d do not exist (%d faces)\n", n, n + 1, nFaces);
        return;
    }
    CFace &f = Faces[n];
    f.Init(d, c, b);
    f.mp0.Init(0, 0);
    f.mp1.Init(1, 0);
    f.mp2.Init(1, 1);
    f.tag = 0;
    CFace &g = Faces[n + 1];
    g.Init(d, b, a);
    g.mp0.Init(0, 0);
    g.mp1.Init(1, 1);
    g.mp2.Init(0, 1);
    g.tag = 0;
}

CVector CObject3D::Center()
{
    CVector s = vmake(0, 0, 0);
    for (int i = 0; i < nVertices; i++) vaccum(s, Vertices[i].Stok);
    float n = (float)nVertices;
    return vmake(s.x / n, s.y / n, s.z / n);
}

void CObject3D::OptimizedOcc()
{
    Rare->OccCenter = Center();
    float best = 0.0f;
    for (int i = 0; i < nVertices; i++) {
        float d = vdist2(Vertices[i].Stok, Rare->OccCenter);
        if (d > best) best = d;
    }
    Rare->OccRadius = best > 0.0f ? std::sqrt(best) : 0.0f;
}

void CObject3D::Add(CObject3D *obj)
{
    if (!obj) return;
    appendObject(this, obj, false);
}

void CObject3D::AddFirst(CObject3D *obj)
{
    if (!obj) return;
    appendObject(this, obj, true);
}

void CObject3D::AddSelected(CObject3D *obj, int t)
{
    if (!obj) return;
    CObject3D *sel = obj->DuplicateSelected2(t);
    if (sel) {
        Add(sel);
        sel->Free();
        delete sel;
    }
    Modified = 1;
}

void CObject3D::AddOnSelected(CObject3D *obj, int t)
{
    if (!obj) return;
    float R = 0.0f;
    for (int i = 0; i < nVertices; i++) {
        float d = Vertices[i].Stok.Norme();
        if (d > R) R = d;
    }
    float e = R == 0.0f ? 16.0f : 256.0f / R;
    std::vector<int64_t> keys((size_t)nVertices);
    for (int i = 0; i < nVertices; i++) {
        keys[i] = spatialKey(Vertices[i].Stok, e);
        int32_t k32 = (int32_t)keys[i];
        std::memcpy(&Vertices[i].coef, &k32, sizeof k32);
    }
    for (int i = 0; i < nVertices; i++) Vertices[i].tag = 0;
    int F = 0;
    for (int i = 0; i < nFaces; i++) {
        const CFace &f = Faces[i];
        if (f.tag != t) continue;
        Vertices[f.v0].tag = 1;
        Vertices[f.v1].tag = 1;
        Vertices[f.v2].tag = 1;
        F++;
    }
    std::vector<int> renum((size_t)nVertices, -1);
    int V = 0;
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].tag == 1) renum[i] = V++;

    int nv = V + obj->nVertices;
    int nf = F + obj->nFaces;
    CVertex *v = newVertices(nv);
    for (int i = 0; i < nVertices; i++)
        if (renum[i] >= 0) v[renum[i]] = Vertices[i];
    copyVertices(v + V, obj->Vertices, obj->nVertices);

    // Skinning passes from the unselected vertices standing at the same place; the last match in
    // index order wins. Only vertices of equal key can match, so they are looked up by key.
    std::unordered_map<int64_t, std::vector<int>> unselected;
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].tag == 0) unselected[keys[i]].push_back(i);
    for (int j = 0; j < obj->nVertices; j++) {
        CVertex &w = v[V + j];
        auto it = unselected.find(spatialKey(w.Stok, e));
        if (it == unselected.end()) continue;
        for (int i : it->second) {
            if (vdist2(Vertices[i].Stok, w.Stok) >= SMALLF) continue;
            for (int c = 0; c < 4; c++) {
                w.Index[c] = Vertices[i].Index[c];
                w.Weights[c] = Vertices[i].Weights[c];
            }
        }
    }

    CFace *f = newFaces(nf);
    int at = 0;
    for (int i = 0; i < nFaces; i++) {
        if (Faces[i].tag != t) continue;
        f[at] = Faces[i];
        f[at].v0 = renum[Faces[i].v0];
        f[at].v1 = renum[Faces[i].v1];
        f[at].v2 = renum[Faces[i].v2];
        at++;
    }
    copyFaces(f + F, obj->Faces, obj->nFaces);
    for (int i = 0; i < obj->nFaces; i++) {
        f[F + i].v0 += V;
        f[F + i].v1 += V;
        f[F + i].v2 += V;
    }
    if (nKeys > 0) {
        std::vector<int> own((size_t)nv, -1), other((size_t)nv, -1);
        for (int i = 0; i < nVertices; i++)
            if (renum[i] >= 0) own[renum[i]] = i;
        for (int j = 0; j < obj->nVertices; j++) other[V + j] = j;
        rebuildKeys(this, nv, own, obj, other);
    }
    replaceArrays(this, v, nv, f, nf);
    CalculateNormals(-1);
    Modified = 1;
}

void CObject3D::AddTri(int a, int b, int c)
{
    if (a < 0 || b < 0 || c < 0 || a >= nVertices || b >= nVertices || c >= nVertices) {
        std::fprintf(stderr, "AddTri: vertex (%d, %d, %d) out of range (%d vertices)\n", a, b, c, nVertices);
        return;
    }
    CFace *f = new CFace[nFaces + 1];
    copyFaces(f, Faces, nFaces);
    // The new face's other fields belong to the caller; start them from zero rather than garbage.
    std::memset(static_cast<void *>(&f[nFaces]), 0, sizeof(CFace));
    f[nFaces].Init(a, b, c);
    delete[] Faces;
    Faces = f;
    nFaces++;
    SetFaces();
    CalculateNormals(-1);
    Modified = 1;
}

void CObject3D::AddTriV(CVector &A, CVector &B, CVector &C)
{
    int n = nVertices;
    CVertex *v = newVertices(n + 3);
    copyVertices(v, Vertices, n);
    const CVector *P[3] = {&A, &B, &C};
    for (int k = 0; k < 3; k++) {
        std::memset(static_cast<void *>(&v[n + k]), 0, sizeof(CVertex));
        v[n + k].Stok = *P[k];
        v[n + k].Map.Init(0, 0);
    }
    CFace *f = new CFace[nFaces + 1];
    copyFaces(f, Faces, nFaces);
    std::memset(static_cast<void *>(&f[nFaces]), 0, sizeof(CFace));
    f[nFaces].Init(n, n + 1, n + 2);
    if (nKeys > 0) {
        // The three new vertices enter every key at their own position.
        std::vector<int> own((size_t)n + 3, -1), other((size_t)n + 3, -1);
        for (int i = 0; i < n; i++) own[i] = i;
        CObject3D tri;
        tri.Vertices = v + n;
        tri.nVertices = 3;
        for (int k = 0; k < 3; k++) other[n + k] = k;
        rebuildKeys(this, n + 3, own, &tri, other);
        tri.Vertices = nullptr;
        tri.nVertices = 0;
    }
    replaceArrays(this, v, n + 3, f, nFaces + 1);
    CalculateNormals(-1);
    Modified = 1;
}

void CObject3D::AddAsKey(CObject3D *obj) { addKey(this, obj, false); }

void CObject3D::AddCalcAsKey(CObject3D *obj) { addKey(this, obj, true); }
