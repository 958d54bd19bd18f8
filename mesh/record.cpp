// The object record: the serialised form of one CObject3D, opened by the tag 1001.
//
// Layout (little-endian, fixed widths): a 436-byte header, the key-name block, the vertex
// records (64 bytes, or 20 without Full), the face records (84, or 12) and the morph key records
// (24 per vertex and key, or 12). The reading object's own Full decides how the optional parts
// are parsed, so writer and reader must agree.
#include "mesh/object3d.h"

#include "mesh/normals.h"

#include "scene/stream/datacontainer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

static const int RECORD_TAG = 1001;
static const int RECORD_HEADER = 436;

namespace {

// Values written and read as the container stores them: their bytes, little-endian.
char* put(char* p, float v) {
    std::memcpy(p, &v, 4);
    return p + 4;
}
char* put(char* p, int32_t v) {
    std::memcpy(p, &v, 4);
    return p + 4;
}
char* put(char* p, uint16_t v) {
    std::memcpy(p, &v, 2);
    return p + 2;
}
char* put(char* p, const CVector& v) { return put(put(put(p, v.x), v.y), v.z); }
char* put(char* p, const CVector2& v) { return put(put(p, v.x), v.y); }

template <class T>
T take(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}
CVector takeVector(const char*& p) {
    CVector v;
    v.x = take<float>(p);
    v.y = take<float>(p);
    v.z = take<float>(p);
    return v;
}
CVector2 takeMap(const char*& p) {
    CVector2 v;
    v.x = take<float>(p);
    v.y = take<float>(p);
    return v;
}

// Records gathered into 4 KB and handed to the container a block at a time, or written straight
// into its last block when that has room for all `total` bytes (a reserved one).
class RecordBlock {
public:
    RecordBlock(CDataContainer* c, int64_t total) : c(c) {
        if (total > 0 && total < 0x7FFFFFFF) direct = c->room((int)total);
    }
    // Room for n bytes (at most the block's size) after what is gathered.
    char* room(int n) {
        if (direct) {
            char* p = direct;
            direct += n;
            return p;
        }
        if (used + n > (int)sizeof bytes) flush();
        char* p = bytes + used;
        used += n;
        return p;
    }
    void flush() {
        if (used > 0) c->store(static_cast<const void*>(bytes), used);
        used = 0;
    }

private:
    CDataContainer* c;
    char* direct = nullptr;
    char bytes[4096];
    int used = 0;
};

}  // namespace

void CObject3D::store(CDataContainer* c) {
    // Read through a const view: storing makes none of the tables made on first use.
    const CObject3D& self = *this;
    int L = KeyNames ? anim_stringlen(this) : -1;
    c->store(RECORD_TAG);
    c->store(nVertices);
    c->store(nFaces);
    c->store(nKeys);
    c->storeInt(Cloth ? 1 : 0);
    c->storeInt(Cloth2 ? 1 : 0);
    c->store(Coo);
    c->store(Rot);
    c->storeInt(Env ? 1 : 0);
    c->store(static_cast<const void*>(Name), 128);
    c->store(self.Rare->nPlanes);
    for (int i = 0; i < 24; i++) c->store(self.Rare->Params[i]);
    for (int i = 0; i < 32; i++) c->store(self.Attribut[i]);
    c->store(Radius);
    c->store(Status);
    c->store(Status2);
    c->store(Status3);
    c->store(Status4);
    c->store(Status5);
    c->store(L);
    for (int i = 0; i < L; i++) c->storeChar(KeyNames[i]);

    // The vertex and face records go to the container a block at a time: stored field by field,
    // its appends cost more than the copying (a 200,000-face object's record took 16 ms).
    RecordBlock out(c, (int64_t)nVertices * (Full ? 64 : 20) + (int64_t)nFaces * (Full ? 84 : 12));
    for (int i = 0; i < nVertices; i++) {
        const CVertex& v = Vertices[i];
        char* p = out.room(Full ? 64 : 20);
        p = put(p, v.Stok);
        p = put(p, v.Map);
        if (Full) {
            p = put(p, v.Norm);
            p = put(p, v.coef);
            for (int k = 0; k < 4; k++) p = put(p, (uint16_t)v.Index[k]);
            for (int k = 0; k < 4; k++) p = put(p, (float)v.Diffuse[k]);
            p = put(p, (uint16_t)v.tag);
            put(p, (uint16_t)v.tag2);
        }
    }
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        char* p = out.room(Full ? 84 : 12);
        p = put(p, (int32_t)f.v0);
        p = put(p, (int32_t)f.v1);
        p = put(p, (int32_t)f.v2);
        if (Full) {
            p = put(p, f.Norm);
            p = put(p, f.Center);
            p = put(p, f.coef);
            p = put(p, f.mp0);
            p = put(p, f.mp1);
            p = put(p, f.mp2);
            p = put(p, (uint16_t)f.tag);
            p = put(p, (uint16_t)f.tag2);
            p = put(p, (uint16_t)f.nT);
            p = put(p, (uint16_t)f.nT2);
            p = put(p, (int32_t)f.nL);
            p = put(p, (int32_t)f.nLV);
            p = put(p, (uint16_t)f.ref);
            put(p, (uint16_t)f.Flag);
        }
    }
    out.flush();
    CVector zero;
    zero.Init(0, 0, 0);
    for (int k = 0; k < nKeys && k < 1024; k++) {
        const float* key = Keys[k];
        for (int i = 0; i < nVertices; i++) {
            // A key block is always allocated below nKeys; a missing one is written as zeros
            // rather than dereferenced.
            CVector p = zero, n = zero;
            if (key) {
                p.Init(key[6 * i], key[6 * i + 1], key[6 * i + 2]);
                n.Init(key[6 * i + 3], key[6 * i + 4], key[6 * i + 5]);
            }
            c->store(p);
            if (Full) c->store(n);
        }
    }
}

int64_t CObject3D::storedSize() {
    const int64_t L = KeyNames ? anim_stringlen(this) : -1;
    const int64_t keys = nKeys < 1024 ? nKeys : 1024;
    return RECORD_HEADER + (L > 0 ? L : 0) + (int64_t)nVertices * (Full ? 64 : 20) +
           (int64_t)nFaces * (Full ? 84 : 12) + keys * nVertices * (Full ? 24 : 12);
}

namespace {

// What a record allocates while it is read; released unless handed over to the object.
struct RecordParts {
    CVertex* vertices = nullptr;
    CFace* faces = nullptr;
    CVector* cloth = nullptr;
    CVector* cloth2 = nullptr;
    char* keyNames = nullptr;
    float* keys[1024] = {};
    int nKeys = 0;

    void release() {
        delete[] vertices;
        delete[] faces;
        delete[] cloth;
        delete[] cloth2;
        std::free(keyNames);
        for (int k = 0; k < nKeys; k++) delete[] keys[k];
        *this = RecordParts();
    }
};

bool fail_record(CDataReader* r, int start, RecordParts& parts) {
    parts.release();
    r->cursor = start;
    r->overrun = 0;
    return false;
}

}  // namespace

bool CObject3D::read(CDataReader* r) {
    const int start = r->cursor;
    RecordParts parts;
    std::vector<CVector> positions;
    if (r->size - r->cursor < 4) return fail_record(r, start, parts);
    if (r->readInt() != RECORD_TAG) return false;  // only the tag is consumed
    if (r->size - start < RECORD_HEADER) return fail_record(r, start, parts);

    const int nv = r->readInt();
    const int nf = r->readInt();
    const int nk = r->readInt();
    const int hasCloth = r->readInt();
    const int hasCloth2 = r->readInt();
    const CVector coo = r->readVector();
    const CVector rot = r->readVector();
    const int env = r->readInt();
    char name[128];
    r->readData(name, 128);
    const int planes = r->readInt();
    float params[24];
    for (int i = 0; i < 24; i++) params[i] = r->readFloat();
    int attributes[32];
    for (int i = 0; i < 32; i++) attributes[i] = r->readInt();
    const float radius = r->readFloat();
    int status[5];
    for (int i = 0; i < 5; i++) status[i] = r->readInt();
    const int L = r->readInt();

    // Every count is checked against the bytes that are really there before anything is
    // allocated: a damaged count can neither size an allocation nor send a loop past the end.
    if (nv < 0 || nf < 0 || (nv == 0 && nf > 0)) return fail_record(r, start, parts);
    if (nk < 0 || nk > 1024) return fail_record(r, start, parts);
    if (planes < 0 || planes > 6) return fail_record(r, start, parts);
    if (L < -1) return fail_record(r, start, parts);
    const int64_t vsize = Full ? 64 : 20, fsize = Full ? 84 : 12, ksize = Full ? 24 : 12;
    const int64_t need = (int64_t)(L > 0 ? L : 0) + (int64_t)nv * vsize + (int64_t)nf * fsize +
                         (int64_t)nk * nv * ksize;
    if (need > (int64_t)(r->size - r->cursor)) return fail_record(r, start, parts);

    try {
        if (L > 0) {
            parts.keyNames = static_cast<char*>(std::calloc((size_t)L + 1, 1));
            if (!parts.keyNames) throw std::bad_alloc();
            r->readData(parts.keyNames, L);
            // The block holds the nKeys names separated by NULs; one with fewer names would send
            // every later measure of it (anim_stringlen) past its end.
            int separators = 0;
            for (int i = 0; i < L; i++) separators += parts.keyNames[i] == 0;
            if (nk > 1 && separators < nk - 1) return fail_record(r, start, parts);
        }
        if (hasCloth) parts.cloth = new CVector[nv]();
        if (hasCloth2) parts.cloth2 = new CVector[nv]();
        if (nv > 0) {
            parts.vertices = new CVertex[nv];
            if (nf > 0) parts.faces = new CFace[nf];
        }
        // The record's whole length was checked above: the vertex and face records are read
        // from the data directly.
        const char* at = r->data + r->cursor;
        // The positions kept compact as they are read, for the normals (CalculateNormalsAt), which
        // then read no vertex record; an object with keys computes them from the records.
        if (nk == 0 && nf > 0) positions.resize((size_t)nv);
        for (int i = 0; i < nv; i++) {
            CVertex& v = parts.vertices[i];
            v.group = 0;
            v.Stok = takeVector(at);
            if (!positions.empty()) positions[(size_t)i] = v.Stok;
            v.Map = takeMap(at);
            if (Full) {
                v.Norm = takeVector(at);
                v.coef = take<float>(at);
                for (int k = 0; k < 4; k++) v.Index[k] = take<uint16_t>(at);
                for (int k = 0; k < 4; k++) v.Diffuse[k] = take<float>(at);
                v.tag = take<uint16_t>(at);
                v.tag2 = take<uint16_t>(at);
            }
        }
        for (int i = 0; i < nf; i++) {
            CFace& f = parts.faces[i];
            f.ref = 0;
            f.visited = 0;
            f.v0 = take<int32_t>(at);
            f.v1 = take<int32_t>(at);
            f.v2 = take<int32_t>(at);
            // A face that names a vertex the record does not hold would send every later user
            // out of the array.
            if ((unsigned)f.v0 >= (unsigned)nv || (unsigned)f.v1 >= (unsigned)nv ||
                (unsigned)f.v2 >= (unsigned)nv)
                return fail_record(r, start, parts);
            // The corners' pointers while the face is at hand (SetFaces's, without a second pass).
            f.p0 = &parts.vertices[f.v0];
            f.p1 = &parts.vertices[f.v1];
            f.p2 = &parts.vertices[f.v2];
            if (Full) {
                f.Norm = takeVector(at);
                f.Center = takeVector(at);
                f.coef = take<float>(at);
                f.mp0 = takeMap(at);
                f.mp1 = takeMap(at);
                f.mp2 = takeMap(at);
                f.tag = take<uint16_t>(at);
                f.tag2 = (short)take<uint16_t>(at);
                f.nT = (short)take<uint16_t>(at);
                f.nT2 = (short)take<uint16_t>(at);
                f.nL = take<int32_t>(at);
                f.nLV = take<int32_t>(at);
                f.ref = (unsigned char)take<uint16_t>(at);
                f.Flag = (unsigned char)take<uint16_t>(at);
            }
        }
        r->cursor = (int)(at - r->data);
        parts.nKeys = nk;
        for (int k = 0; k < nk; k++) {
            float* key = new float[(size_t)nv * 6];
            parts.keys[k] = key;
            for (int i = 0; i < nv; i++) {
                CVector p = r->readVector();
                key[6 * i] = p.x;
                key[6 * i + 1] = p.y;
                key[6 * i + 2] = p.z;
                CVector n;
                n.Init(0, 0, 0);
                if (Full) n = r->readVector();
                key[6 * i + 3] = n.x;
                key[6 * i + 4] = n.y;
                key[6 * i + 5] = n.z;
            }
        }
    } catch (const std::bad_alloc&) {
        return fail_record(r, start, parts);
    }
    if (r->overrun) return fail_record(r, start, parts);

    // The record is whole: hand everything over. What the object held before is not released
    // (it must be freshly constructed or freed).
    Cloth = parts.cloth;
    Cloth2 = parts.cloth2;
    Vertices = parts.vertices;
    Faces = parts.faces;
    nVertices = parts.vertices ? nv : 0;
    nFaces = parts.vertices ? nf : 0;
    nKeys = nk;
    for (int k = 0; k < nk; k++) Keys[k] = parts.keys[k];
    Coo = coo;
    Rot = rot;
    Env = env ? 1 : 0;
    std::memcpy(Name, name, 128);
    // A stored name always ends within its 128 bytes; one that does not is cut at the last byte
    // so that the name stays a string.
    if (!std::memchr(Name, 0, 128)) Name[127] = 0;
    Rare->nPlanes = planes;
    for (int i = 0; i < 24; i++) Rare->Params[i] = params[i];
    for (int i = 0; i < 32; i++) Attribut[i] = attributes[i];
    Radius = radius;
    Status = status[0];
    Status2 = status[1];
    Status3 = status[2];
    Status4 = status[3];
    Status5 = status[4];
    if (parts.keyNames) KeyNames = parts.keyNames;
    if (positions.size() == (size_t)nVertices && nVertices > 0) CalculateNormalsAt(this, positions.data());
    else CalculateNormals(-1);
    return true;
}
