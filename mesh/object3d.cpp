#include "mesh/object3d.h"

#include "mesh/arrayprint.h"
#include "mesh/largearrays.h"
#include "mesh/rebuildsettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int SIZE_LIGHTMAPS = 16;

void (*OBJECT3D_FREE_VB)(CVertexBuffer* vb) = nullptr;

// A buffer exists only once the render layer made one and set the release: a buffer without it
// is a broken object that no failure value can report.
static void releaseVB(CVertexBuffer* vb) {
    if (!vb) return;
    if (!OBJECT3D_FREE_VB) {
        std::fprintf(stderr, "CObject3D::Free: vertex buffer without a release function\n");
        std::abort();
    }
    OBJECT3D_FREE_VB(vb);
}

void SetLightMapSize(int n) { SIZE_LIGHTMAPS = n; }

CObjectRareFields::CObjectRareFields() {
    MatrixObj2.Id();
    MatrixObj3.Id();
    MatrixObj4.Id();
}

CObject3D::CObject3D() {
    // Name and the "not set" fields start as zero bytes rather than garbage, so a record written
    // from a fresh object is reproducible (the tables made on use read as their start values).
    std::memset(Name, 0, sizeof Name);
    Coo.Init(0, 0, 0);
    Rot.Init(0, 0, 0);
    MatrixObj.Id();
    Volume = 0.0f;
    BoxMin.Init(0, 0, 0);
    BoxMax.Init(0, 0, 0);
    BoxCenter.Init(0, 0, 0);
    Status4 = 0;
    Status5 = 0;
}

// An array of n records: a kept one (holding its last records) when there is one of about the
// size, else a new one. A kept array is taken for a cleared one too: the fresh pages of a new one
// are each made as zeros by the system at their first touch, then cleared again, which cost more
// than clearing the kept array's (Quick Nurbs over the archive's meshes spent a sixth of its
// processor time there).
template <class T>
static T* new_records(int n) {
    if (void* p = TakeLargeArray(sizeof(T) * (size_t)n)) return static_cast<T*>(p);
    T* a = new T[n];
    AdviseLargeArray(a, sizeof(T) * (size_t)n);
    return a;
}

// Allocation shared by Init, Init2, InitUncleared, read and Duplicate2: arrays whose records are
// zero bytes (the vertex group, the face ref, visited and nT among them), none cleared when
// `clear` is false (kept arrays then hold earlier records). A maker sets only the
// fields it uses, and the object record stores others (a vertex's colour, weights and coef, a
// face's lightmap numbers): left as the allocator gave them, a written file held whatever the
// process had there before, and differed from run to run.
static bool allocate_arrays(CObject3D* o, int nv, int nf, bool clear = true) {
    o->Vertices = nullptr;
    o->Faces = nullptr;
    o->nVertices = 0;
    o->nFaces = 0;
    if (nv < 1 || nf < 0) return false;
    o->Vertices = new_records<CVertex>(nv);
    if (clear) std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    if (nf >= 1) {
        o->Faces = new_records<CFace>(nf);
        if (clear) std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    }
    o->nVertices = nv;
    o->nFaces = nf;
    return true;
}

int CObject3D::Init(int nv, int nf) {
    if (!allocate_arrays(this, nv, nf)) return 0;
    Status = 0;
    return 1;
}

int CObject3D::InitUncleared(int nv, int nf) {
    if (!allocate_arrays(this, nv, nf, false)) return 0;
    Status = 0;
    return 1;
}

int CObject3D::Init2(int nv, int nf, int) {
    return allocate_arrays(this, nv, nf) ? 1 : 0;
}

void CObject3D::Free() {
    settlePacking();
    if (Block) {
        // Slept or packed in memory: the arrays went when the block was made.
        std::free(Block);
        Block = nullptr;
    } else {
        delete[] Cloth;
        Cloth = nullptr;
        delete[] Cloth2;
        Cloth2 = nullptr;
        delete[] WeightRecords;
        WeightRecords = nullptr;
        CObject3D** owned[] = {&Child3, &Child, &Child2, &SubObject, &Reduced, &Subdivided};
        for (CObject3D** c : owned) {
            if (*c) {
                (*c)->Free();
                delete *c;
                *c = nullptr;
            }
        }
        if (Vertices && nVertices > 0 && !KeepLargeArray(Vertices, sizeof(CVertex) * (size_t)nVertices))
            delete[] Vertices;
        if (Faces && nFaces > 0 && !KeepLargeArray(Faces, sizeof(CFace) * (size_t)nFaces)) delete[] Faces;
        nVertices = 0;
        nFaces = 0;
        for (int k = 0; k < nKeys && k < 1024; k++) {
            delete[] Keys[k];
            Keys[k] = nullptr;
        }
        nKeys = 0;
        if (EdgesD) {
            EdgesD->Free();
            delete EdgesD;
            EdgesD = nullptr;
        }
        std::free(KeyNames);
        KeyNames = nullptr;
        Vertices = nullptr;
        Faces = nullptr;
    }
    releaseVB(Buffer);
    Buffer = nullptr;
    releaseVB(Buffer2);
    Buffer2 = nullptr;
    releaseVB(BoneEdges);
    BoneEdges = nullptr;
}

void FreeObjectLater(CObject3D* o) {
    o->settlePacking();
    if (!o->Block) {
        CVertex* v = o->nVertices > 0 ? o->Vertices : nullptr;
        CFace* f = o->nFaces > 0 ? o->Faces : nullptr;
        const size_t vb = v ? sizeof(CVertex) * (size_t)o->nVertices : 0, fb = f ? sizeof(CFace) * (size_t)o->nFaces : 0;
        if (vb + fb >= ((size_t)32 << 20)) {
            if (v) o->Vertices = nullptr;
            if (f) o->Faces = nullptr;
            FreeLargeArraysLater(
                [v, vb, f, fb] {
                    if (v && !KeepLargeArray(v, vb)) delete[] v;
                    if (f && !KeepLargeArray(f, fb)) delete[] f;
                },
                vb + fb);
        }
    }
    o->Free();
}

int anim_stringlen(CObject3D* obj) {
    if (!obj->KeyNames) return 0;
    const char* s = obj->KeyNames;
    if (obj->nKeys <= 0) return (int)std::strlen(s);
    int pos = 0;
    for (int k = 0; k < obj->nKeys; k++) {
        pos += (int)std::strlen(s + pos);
        if (k + 1 < obj->nKeys) pos++;  // the separating NUL
    }
    return pos;
}

int naming(char* dst, const char* src) {
    int n = 0;
    while (n < 128 && src[n]) n++;
    if (n >= 128) {
        std::strcpy(dst, "OBJ");
        return 128;
    }
    std::memcpy(dst, src, n);
    dst[n] = 0;
    return n;
}

bool __nanish(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return (u & 0x7FFFFFFFu) > 0x7F800000u;
}

CObject3D* CObject3D::SetFaces() {
    for (int i = 0; i < nFaces; i++) {
        CFace& f = Faces[i];
        f.p0 = &Vertices[f.v0];
        f.p1 = &Vertices[f.v1];
        f.p2 = &Vertices[f.v2];
    }
    return this;
}

void CObject3D::FillTexture(int n) {
    for (int i = 0; i < nFaces; i++) Faces[i].nT = (short)n;
}

void CopyObjectName(CObject3D* d, const CObject3D* s) {
    // The source buffer may hold no NUL at all: copy through a bounded, terminated view.
    char name[129];
    std::memcpy(name, s->Name, 128);
    name[128] = 0;
    naming(d->Name, name);
}

void CopyCarriedSettings(CObject3D* d, const CObject3D* s) { CarryRebuildSettings(d, s, CARRY_ALL); }

void CopyKeys(CObject3D* d, const CObject3D* s) {
    d->nKeys = s->nKeys;
    for (int k = 0; k < s->nKeys && k < 1024; k++) {
        d->Keys[k] = new float[(size_t)s->nVertices * 6]();
        if (s->Keys[k]) std::memcpy(d->Keys[k], s->Keys[k], sizeof(float) * 6 * (size_t)s->nVertices);
    }
}

void RemapKeys(CObject3D* o, const int* origin) {
    const size_t n = (size_t)(o->nVertices > 0 ? o->nVertices : 0);
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        if (!o->Keys[k]) continue;
        float* key = new float[(n > 0 ? n : 1) * 6];
        for (size_t i = 0; i < n; i++) {
            float* rec = key + i * 6;
            if (origin[i] >= 0) {
                std::memcpy(rec, o->Keys[k] + (size_t)origin[i] * 6, sizeof(float) * 6);
            } else {
                const CVertex& v = o->Vertices[i];
                const float own[6] = {v.Stok.x, v.Stok.y, v.Stok.z, v.Norm.x, v.Norm.y, v.Norm.z};
                std::memcpy(rec, own, sizeof own);
            }
        }
        delete[] o->Keys[k];
        o->Keys[k] = key;
    }
}

void ReleaseKeys(CObject3D* o) {
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        delete[] o->Keys[k];
        o->Keys[k] = nullptr;
    }
    o->nKeys = 0;
    std::free(o->KeyNames);
    o->KeyNames = nullptr;
}

char* CopyKeyNames(const CObject3D* s) {
    if (!s->KeyNames) return nullptr;
    int L = anim_stringlen(const_cast<CObject3D*>(s));
    char* k = static_cast<char*>(std::calloc((size_t)L + 1, 1));
    std::memcpy(k, s->KeyNames, (size_t)L);
    return k;
}

namespace {

// Copies n records of `size` bytes in pieces of about 1 MB, asking `stop` before each piece
// (nothing asked without it); false once it answered true. The pieces are small for a machine
// short of memory, where each fresh page of the copy may wait for the system to reclaim one.
// With print, each piece (then of about 64 KB) is hashed from the source just copied.
bool copyRecords(void* to, const void* from, size_t size, size_t n, bool (*stop)(), ArrayPrint* print) {
    const size_t piece = print  ? std::max<size_t>(1, ((size_t)1 << 16) / size)
                         : stop ? std::max<size_t>(1, ((size_t)1 << 20) / size)
                                : std::max<size_t>(n, 1);
    for (size_t i = 0; i < n; i += piece) {
        if (stop && stop()) return false;
        const char* source = static_cast<const char*>(from) + i * size;
        const size_t bytes = std::min(piece, n - i) * size;
        std::memcpy(static_cast<char*>(to) + i * size, source, bytes);
        if (print) print->add(source, bytes);
    }
    return true;
}

}  // namespace

CObject3D* CObject3D::Duplicate2() { return Duplicate2(nullptr, nullptr, nullptr); }

CObject3D* CObject3D::Duplicate2(bool (*stop)()) { return Duplicate2(stop, nullptr, nullptr); }

CObject3D* CObject3D::Duplicate2(bool (*stop)(), uint64_t* vertexDigest, uint64_t* faceDigest, bool links) {
    CObject3D* d = new CObject3D;
    CopyObjectName(d, this);
    ArrayPrint vertexPrint, facePrint;
    const bool printed = vertexDigest && faceDigest;
    if (nVertices > 0 && nFaces >= 0) {
        // The records are copied whole: no clearing pass first.
        allocate_arrays(d, nVertices, nFaces, false);
        d->Status = 0;
        if (!copyRecords(d->Vertices, Vertices, sizeof(CVertex), (size_t)nVertices, stop, printed ? &vertexPrint : nullptr) ||
            !copyRecords(d->Faces, Faces, sizeof(CFace), (size_t)nFaces, stop, printed ? &facePrint : nullptr)) {
            // The partial copy's records go behind the return: handing a few hundred megabytes
            // back to a system short of memory took the worker a quarter of a second.
            FreeObjectLater(d);
            delete d;
            return nullptr;
        }
    }
    if (printed) {
        *vertexDigest = vertexPrint.digest();
        *faceDigest = facePrint.digest();
    }
    if (nKeys > 0) CopyKeys(d, this);
    d->KeyNames = CopyKeyNames(this);
    if (WeightRecords && d->nVertices > 0) {
        d->WeightRecords = new CVertexWeights[(size_t)d->nVertices];
        std::memcpy(static_cast<void*>(d->WeightRecords), WeightRecords, sizeof(CVertexWeights) * (size_t)d->nVertices);
    }
    if (links) d->SetFaces();
    CopyCarriedSettings(d, this);
    return d;
}

CObject3D ObjectByValue(CObject3D* p) {
    if (!p) return CObject3D();
    CObject3D r(*p);
    // r now holds p's arrays; p is only the shell to release.
    p->Vertices = nullptr;
    p->Faces = nullptr;
    p->nVertices = p->nFaces = 0;
    delete p;
    return r;
}

CObject3D CObject3D::Duplicate() { return ObjectByValue(Duplicate2()); }
