// Helpers shared by the refinement, primitive and mapping units of the mesh: allocation of the
// arrays of a rebuilt object, the by-value hand-over, the key records and the face selection of
// the mapping operations. Not a public interface of the mesh type.
#pragma once

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cstdint>
#include <cstring>

namespace refine {

// The angle constants of the round shapes and mappings, as float values.
const float PI = 3.1415927f;
const float TWO_PI = 6.2831855f;
const float HALF_PI = 1.5707964f;
const float THREE_HALF_PI = 4.712389f;
const float INV_PI = 0.31830987f;
const float INV_TWO_PI = 0.15915494f;

// Arrays of exactly nv vertices and nf faces, every byte zero (the fields an operation does not
// write then read as zero, and vertex group, face flag and visited are 0 as allocation gives
// them). A count of zero allocates nothing and leaves the pointer null.
inline void allocate(CObject3D* o, int nv, int nf)
{
    o->Vertices = nullptr;
    o->Faces = nullptr;
    o->nVertices = nv > 0 ? nv : 0;
    o->nFaces = nf > 0 ? nf : 0;
    if (nv > 0) {
        o->Vertices = new CVertex[nv];
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    }
    if (nf > 0) {
        o->Faces = new CFace[nf];
        std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    }
}

// A new result object named after its source.
inline CObject3D* newResult(const CObject3D* src)
{
    CObject3D* r = new CObject3D;
    CopyObjectName(r, src);
    return r;
}

// Optional members of carrySettings; the welders each leave some at their constructor values.
enum { CARRY_SETTINGS_STATUS2 = 1, CARRY_SETTINGS_MARK = 2, CARRY_SETTINGS_REF = 4, CARRY_SETTINGS_ALL = 7 };

// The carried object settings of a refinement: position, rotation, the first 16 attributes,
// the parameters and their count, the kind values Status, Status3 and Status4 always; Status2,
// the mark byte and Ref as `what` says (all of them by default).
inline void carrySettings(CObject3D* d, const CObject3D* s, int what = CARRY_SETTINGS_ALL)
{
    d->Coo = s->Coo;
    d->Rot = s->Rot;
    for (int i = 0; i < 16; i++) d->Attribut[i] = s->Attribut[i];
    std::memcpy(d->Rare->Params, s->Rare->Params, sizeof d->Rare->Params);
    d->Rare->ParamsInt = s->Rare->ParamsInt;
    d->Status = s->Status;
    if (what & CARRY_SETTINGS_STATUS2) d->Status2 = s->Status2;
    d->Status3 = s->Status3;
    d->Status4 = s->Status4;
    if (what & CARRY_SETTINGS_MARK) d->Mark = s->Mark;
    if (what & CARRY_SETTINGS_REF) d->Ref = s->Ref;
}

// Morph key record of vertex i: position (3 floats) then normal (3 floats).
inline float* keyRecord(CObject3D* o, int k, int i) { return o->Keys[k] + (size_t)i * 6; }
inline CVector keyPos(CObject3D* o, int k, int i)
{
    const float* r = keyRecord(o, k, i);
    return vmake(r[0], r[1], r[2]);
}
inline CVector keyNorm(CObject3D* o, int k, int i)
{
    const float* r = keyRecord(o, k, i);
    return vmake(r[3], r[4], r[5]);
}
// Writes one key record: position p then normal n.
inline void writeKeyRecord(float* r, const CVector& p, const CVector& n)
{
    r[0] = p.x;
    r[1] = p.y;
    r[2] = p.z;
    r[3] = n.x;
    r[4] = n.y;
    r[5] = n.z;
}
inline void setKeyRecord(CObject3D* o, int k, int i, const CVector& p, const CVector& n)
{
    writeKeyRecord(keyRecord(o, k, i), p, n);
}
// Keys of a result: nKeys arrays of nv records, the first nSrc copied from the source's keys.
inline void allocateKeys(CObject3D* r, CObject3D* src, int nv, int nSrc)
{
    int n = src->nKeys < 1024 ? src->nKeys : 1024;
    r->nKeys = n;
    for (int k = 0; k < n; k++) {
        r->Keys[k] = new float[(size_t)(nv > 0 ? nv : 1) * 6];
        std::memset(r->Keys[k], 0, sizeof(float) * 6 * (size_t)(nv > 0 ? nv : 1));
        if (src->Keys[k] && nSrc > 0)
            std::memcpy(r->Keys[k], src->Keys[k], sizeof(float) * 6 * (size_t)nSrc);
    }
}

// The float coef used as a 32-bit integer slot.
inline int coefInt(const CVertex& v)
{
    int32_t k;
    std::memcpy(&k, &v.coef, sizeof k);
    return k;
}
inline void setCoefInt(CVertex& v, int32_t k) { std::memcpy(&v.coef, &k, sizeof k); }

inline CVector2 v2(float u, float v)
{
    CVector2 r;
    r.Init(u, v);
    return r;
}
inline CVector2 mid2(const CVector2& a, const CVector2& b)
{
    return v2((b.x + a.x) * 0.5f, (b.y + a.y) * 0.5f);
}

// The four faces of the four-way split into out[0..3]: corner f.v0, the middle face, corners f.v1
// and f.v2, m01, m12 and m20 being the edges' new vertices (vertices and corner mappings only).
inline void fourWay(CFace* out, const CFace& f, int m01, int m12, int m20)
{
    CVector2 a = mid2(f.mp0, f.mp1), b = mid2(f.mp1, f.mp2), c = mid2(f.mp0, f.mp2);
    out[0].Init(f.v0, m01, m20);
    out[0].mp0 = f.mp0;
    out[0].mp1 = a;
    out[0].mp2 = c;
    out[1].Init(m20, m01, m12);
    out[1].mp0 = c;
    out[1].mp1 = a;
    out[1].mp2 = b;
    out[2].Init(f.v1, m12, m01);
    out[2].mp0 = f.mp1;
    out[2].mp1 = b;
    out[2].mp2 = a;
    out[3].Init(f.v2, m20, m12);
    out[3].mp0 = f.mp2;
    out[3].mp1 = c;
    out[3].mp2 = b;
}

// Selection step of the mapping operations: face tag = 1, or tag2 when some face has a
// non-zero tag2. Returns whether a tag2 selection exists.
inline bool selectFaces(CObject3D* o)
{
    bool sel = false;
    for (int i = 0; i < o->nFaces; i++)
        if (o->Faces[i].tag2 != 0) sel = true;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = sel ? o->Faces[i].tag2 : 1;
    return sel;
}
// Vertex marking: vertex tag 1 on the corners (through vp) of the faces whose tag is non-zero.
inline void markSelectedVertices(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        if (f.tag == 0) continue;
        f.vp[0]->tag = 1;
        f.vp[1]->tag = 1;
        f.vp[2]->tag = 1;
    }
}

// The frame of the primitive builders: arrays dropped (not released: builders run on fresh or
// freed objects), exact zeroed arrays, ordinary kind, name "OBJ". Morph keys left from an earlier
// shape hold records for its vertices, not the new ones (the normals would read them past their
// end): they are released with their names.
inline void beginShape(CObject3D* o, int nv, int nf)
{
    ReleaseKeys(o);
    allocate(o, nv, nf);
    o->Status = 0;
    std::strcpy(o->Name, "OBJ");
}
// The full closing sequence: vp, normals, vertex tags and the plain face fields cleared.
inline void closeShape(CObject3D* o)
{
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetRefTexture();
}
// The short ending of the flat shapes: vp and normals only.
inline void closeShapeShort(CObject3D* o)
{
    o->SetFaces();
    o->CalculateNormals(-1);
}
inline void setVertex(CVertex& v, float x, float y, float z) { v.Stok.Init(x, y, z); }
inline void setVertex(CVertex& v, float x, float y, float z, float u, float w)
{
    v.Stok.Init(x, y, z);
    v.Map.Init(u, w);
}

}  // namespace refine
