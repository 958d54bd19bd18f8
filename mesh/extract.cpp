// Extraction of face selections, vertex selections and the turned-over copy of a mesh.
#include "mesh/extract.h"

#include "mesh/largearrays.h"
#include "mesh/object3d.h"

#include <cstring>
#include <vector>

namespace {

enum class Kind { Selected, SelectedNot, Texture };

bool face_taken(const CFace& f, Kind kind, int t) {
    switch (kind) {
    case Kind::Selected: return f.tag == t;
    case Kind::SelectedNot: return f.tag != t;
    case Kind::Texture: {
        int nt = f.nT;  // signed 16-bit widened
        return t >= 0 ? nt == t : nt != -t - 1;
    }
    }
    return false;
}

// The face extractions. Null for Selected when nothing is taken, and once `stop` (asked every
// 65,536 records when given) said so, *stopped then set and nothing kept.
CObject3D* extract_faces(CObject3D* s, Kind kind, int t, bool (*stop)() = nullptr, bool* stopped = nullptr) {
    auto asked = [stop, stopped](int i) {
        if (!stop || i % 65536 != 0 || !stop()) return false;
        if (stopped) *stopped = true;
        return true;
    };
    std::vector<int> index((size_t)(s->nVertices > 0 ? s->nVertices : 0));
    for (int i = 0; i < s->nVertices; i++) {
        if (asked(i)) return nullptr;
        s->Vertices[i].tag = 0;
    }
    int F = 0;
    for (int i = 0; i < s->nFaces; i++) {
        if (asked(i)) return nullptr;
        const CFace& f = s->Faces[i];
        if (!face_taken(f, kind, t)) continue;
        s->Vertices[f.v0].tag = 1;
        s->Vertices[f.v1].tag = 1;
        s->Vertices[f.v2].tag = 1;
        F++;
    }
    int V = 0;
    for (int i = 0; i < s->nVertices; i++) index[i] = s->Vertices[i].tag == 1 ? V++ : -1;
    if (kind == Kind::Selected && (V == 0 || F == 0)) return nullptr;

    const bool full = kind != Kind::Texture;
    CObject3D* d = new CObject3D;
    auto dropped = [d] {
        FreeObjectLater(d);  // the partial copy's records behind the return, as Duplicate2's
        delete d;
        return nullptr;
    };
    if (full) CopyObjectName(d, s);
    // Every record is cleared as it is written: the arrays may be kept ones holding old records.
    if (V > 0) d->InitUncleared(V, F);
    if (full) {
        d->nKeys = s->nKeys;
        for (int k = 0; k < s->nKeys && k < 1024; k++) d->Keys[k] = new float[(size_t)V * 6]();
        d->KeyNames = CopyKeyNames(s);
    }
    for (int i = 0; i < s->nVertices; i++) {
        if (asked(i)) return dropped();
        int n = index[i];
        if (n < 0) continue;
        const CVertex& a = s->Vertices[i];
        CVertex& b = d->Vertices[n];
        // The fields not copied are zero (the allocation leaves the records as it found them, and
        // a stored field left so made two extractions of the same faces save different bytes).
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        b.Stok = a.Stok;
        b.Norm = a.Norm;
        b.Map = a.Map;
        if (full) {
            b.Diffuse = a.Diffuse;
            std::memcpy(b.Index, a.Index, sizeof b.Index);
            b.tag2 = a.tag2;
            for (int k = 0; k < s->nKeys && k < 1024; k++)
                if (s->Keys[k]) std::memcpy(&d->Keys[k][6 * n], &s->Keys[k][6 * i], 6 * sizeof(float));
        }
    }
    int j = 0;
    for (int i = 0; i < s->nFaces; i++) {
        if (asked(i)) return dropped();
        const CFace& a = s->Faces[i];
        if (!face_taken(a, kind, t)) continue;
        CFace& b = d->Faces[j++];
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        b.v0 = index[a.v0];
        b.v1 = index[a.v1];
        b.v2 = index[a.v2];
        // The vertex pointers here rather than in a pass of their own after the copy, which no
        // stop would interrupt (and which reads every record once more).
        b.p0 = &d->Vertices[b.v0];
        b.p1 = &d->Vertices[b.v1];
        b.p2 = &d->Vertices[b.v2];
        b.Norm = a.Norm;
        b.tag = a.tag;
        b.nT = a.nT;
        b.nT2 = a.nT2;
        b.ref = a.ref;
        b.nL = a.nL;
        b.nLV = a.nLV;
        b.mp0 = a.mp0;
        b.mp1 = a.mp1;
        b.mp2 = a.mp2;
        if (full) b.tag2 = a.tag2;
    }
    if (full) CopyCarriedSettings(d, s);
    return d;
}

}  // namespace

CObject3D* CObject3D::DuplicateSelected2(int t) { return extract_faces(this, Kind::Selected, t); }
CObject3D* DuplicateSelected2(CObject3D* o, int t, bool (*stop)(), bool* stopped) {
    return extract_faces(o, Kind::Selected, t, stop, stopped);
}
CObject3D* CObject3D::DuplicateSelectedNot2(int t) {
    return extract_faces(this, Kind::SelectedNot, t);
}
CObject3D* CObject3D::DuplicateSelected_nT2(int n) { return extract_faces(this, Kind::Texture, n); }

CObject3D CObject3D::DuplicateSelected(int t) { return ObjectByValue(DuplicateSelected2(t)); }
CObject3D CObject3D::DuplicateSelectedNot(int t) { return ObjectByValue(DuplicateSelectedNot2(t)); }
CObject3D CObject3D::DuplicateSelected_nT(int n) { return ObjectByValue(DuplicateSelected_nT2(n)); }

CObject3D* CObject3D::DuplicateVerticesSelected(int t) {
    if (nVertices <= 0) return nullptr;
    int V = 0;
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].tag == t) V++;
    if (V == 0) return nullptr;
    CObject3D* d = new CObject3D;
    CopyObjectName(d, this);
    d->Init(V, 0);
    int j = 0;
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].tag == t) d->Vertices[j++] = Vertices[i];
    d->KeyNames = CopyKeyNames(this);
    CopyCarriedSettings(d, this);
    return d;
}

CObject3D* CObject3D::Inverse2() { return Inverse2(nullptr); }

CObject3D* CObject3D::Inverse2(bool (*stop)()) {
    // `stop` asked every this many records.
    constexpr int STRETCH = 1 << 16;
    CObject3D* d = new CObject3D;
    CopyObjectName(d, this);
    // Every record is written below: no clearing pass first.
    d->InitUncleared(nVertices, nFaces);
    auto stopped = [&](int i) {
        if (!stop || i % STRETCH != 0 || !stop()) return false;
        FreeObjectLater(d);  // the partial copy's records behind the return, as Duplicate2's
        delete d;
        return true;
    };
    for (int i = 0; i < d->nVertices; i++) {
        if (stopped(i)) return nullptr;
        CVertex& v = d->Vertices[i];
        v = Vertices[i];
        v.Norm.x = -v.Norm.x;
        v.Norm.y = -v.Norm.y;
        v.Norm.z = -v.Norm.z;
    }
    for (int i = 0; i < d->nFaces; i++) {
        if (stopped(i)) return nullptr;
        const CFace& a = Faces[i];
        CFace& f = d->Faces[i];
        f = a;
        f.v1 = a.v2;
        f.v2 = a.v1;
        f.mp1 = a.mp2;
        f.mp2 = a.mp1;
        f.Norm.x = -a.Norm.x;
        f.Norm.y = -a.Norm.y;
        f.Norm.z = -a.Norm.z;
    }
    if (nKeys > 0 && d->nVertices > 0) CopyKeys(d, this);
    d->KeyNames = CopyKeyNames(this);
    d->SetFaces();
    CopyCarriedSettings(d, this);
    return d;
}

CObject3D CObject3D::Inverse() { return ObjectByValue(Inverse2()); }
