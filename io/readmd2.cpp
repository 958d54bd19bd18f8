// MD2 and MD3 models and their frames (io/readmd2.h).
#include "io/readmd2.h"

#include "image/dispatch.h"
#include "io/bytereader.h"
#include "io/readers.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A table of count records of size bytes at offset lies inside the file.
bool Inside(int64_t offset, int64_t count, int64_t size, size_t file) {
    // The parameters are 64-bit, so header values that would wrap in 32 bits still compare
    // correctly. A table may end exactly at the end of the file: 100 records of 12 bytes at offset
    // 68 need at least 1,268 bytes.
    return offset >= 0 && count >= 0 && offset + count * size <= (int64_t)file;
}

std::string FrameName(const unsigned char* p) {
    // A name that fills all 16 bytes has no zero of its own, so the 17th byte closes it.
    char name[17];
    std::memcpy(name, p, 16);
    name[16] = 0;
    return name;
}

// The object's vertices, faces, keys and key names from the frames' keys (positions filled),
// mapping per vertex, and the faces' corners and mapping pairs.
struct Built {
    // Must be final before the first AddKey, which sizes its array from it.
    int vertices = 0;
    std::vector<std::array<float, 2>> mapping;  // per vertex
    std::vector<std::array<int, 3>> faces;
    std::vector<std::array<std::array<float, 2>, 3>> facePairs;
    std::vector<std::string> names;
    // Per frame, the key the object takes: per vertex a position and a normal (filled later).
    std::vector<std::unique_ptr<float[]>> keys;

    float* AddKey() {
        // The parentheses zero the array, so the three normal floats of each vertex start at 0.
        // The returned pointer stays valid as keys grows, since only the owning pointers move.
        keys.emplace_back(new float[(size_t)vertices * 6]());
        return keys.back().get();
    }
};

// Needs at least one key and one mapping pair per vertex. Ownership of the key arrays passes from
// b to the object, while a failed Init gives null and leaves them with b.
CObject3D* Make(Built& b) {
    CObject3D* o = new CObject3D;
    if (!o->Init(b.vertices, (int)b.faces.size())) {
        delete o;
        return nullptr;
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        // The object starts in the pose of the first frame.
        const float* p = &b.keys[0][(size_t)i * 6];
        v.Stok.Init(p[0], p[1], p[2]);
        v.Map.Init(b.mapping[(size_t)i][0], b.mapping[(size_t)i][1]);
        v.Diffuse.Init(1, 1, 1, 1);
    }
    for (int f = 0; f < o->nFaces; f++) {
        CFace& d = o->Faces[f];
        std::memset(static_cast<void*>(&d), 0, sizeof d);
        d.Init(b.faces[(size_t)f][0], b.faces[(size_t)f][1], b.faces[(size_t)f][2]);
        d.mp0.Init(b.facePairs[(size_t)f][0][0], b.facePairs[(size_t)f][0][1]);
        d.mp1.Init(b.facePairs[(size_t)f][1][0], b.facePairs[(size_t)f][1][1]);
        d.mp2.Init(b.facePairs[(size_t)f][2][0], b.facePairs[(size_t)f][2][1]);
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->SetFaces();
    // The key-name block holds every name with its zero (at least the 4,096 bytes of the format's
    // own block, more when the names need it: they never overflow).
    size_t length = 0;
    for (const std::string& n : b.names) length += n.size() + 1;
    o->KeyNames = (char*)std::calloc(std::max<size_t>(length, 4096), 1);
    size_t at = 0;
    for (const std::string& n : b.names) {
        std::memcpy(o->KeyNames + at, n.c_str(), n.size() + 1);
        at += n.size() + 1;
    }
    // Each frame's normals come from its own positions: the keys hold the positions, and the
    // object's normal pass computes every key's normals with the vertices' own.
    const int frames = (int)b.keys.size();
    // The loaders refuse more than MD2_FRAMES frames, which keeps k within the object's key slots.
    for (int k = 0; k < frames; k++) o->Keys[k] = b.keys[(size_t)k].release();
    o->nKeys = frames;
    o->Rare->KeySelected = 0;
    o->CalculateNormals(-1);
    return o;
}

}  // namespace

CObject3D* MD2_LoadExcluding(const char* path, float scale, const int* excluded) {
    std::vector<unsigned char> file;
    // 68 bytes are the whole header: identifier, version and fifteen 4-byte numbers.
    if (!readFileBytes(path, file) || file.size() < 68) return nullptr;
    ByteReader r(file.data(), file.size());
    char ident[4];
    r.take(ident, 4);
    const int version = (int)r.u32();
    int h[15];
    for (int& v : h) v = (int)r.u32();
    const int skinWidth = h[0], skinHeight = h[1], frameSize = h[2], nVertices = h[4], nST = h[5], nTris = h[6],
              nFrames = h[8], ofsST = h[10], ofsTris = h[11], ofsFrames = h[12];
    if (std::memcmp(ident, "IDP2", 4) != 0 || version != 8) return nullptr;
    // A frame holds 24 bytes of scale and translation, a 16-byte name and 4 bytes per vertex, so
    // 100 vertices need at least 440. The vertex count is tested first, which keeps the product
    // small. A larger frameSize is accepted and serves as the stride between frames.
    if (nVertices < 1 || nVertices > MD2_ENTRIES || nST < 1 || nST > MD2_ENTRIES || nTris < 1 ||
        nTris > MD2_ENTRIES || nFrames < 1 || nFrames > MD2_FRAMES || frameSize < 40 + 4 * nVertices)
        return nullptr;
    if (!Inside(ofsST, nST, 4, file.size()) || !Inside(ofsTris, nTris, 12, file.size()) ||
        !Inside(ofsFrames, nFrames, frameSize, file.size()))
        return nullptr;
    // Skin sizes of 0 would divide by zero: the coordinates are then taken as they stand.
    const float sw = skinWidth > 0 ? (float)skinWidth : 1.0f, sh = skinHeight > 0 ? (float)skinHeight : 1.0f;
    std::vector<std::array<float, 2>> st((size_t)nST);
    r.at = (size_t)ofsST;
    for (auto& t : st) {
        // The cast through int16_t keeps the sign, so 0xFFFF reads as -1. Dividing by the skin
        // size turns pixels into fractions: 128 on a skin 256 wide gives 0.5.
        t[0] = (float)(int16_t)r.u16() / sw;
        t[1] = (float)(int16_t)r.u16() / sh;
    }
    std::vector<bool> drop((size_t)nTris, false);
    // Numbers outside the triangle list are ignored and repeated ones do no harm; a null list
    // drops nothing.
    for (const int* e = excluded; e && *e != -1; e++)
        if (*e >= 0 && *e < nTris) drop[(size_t)*e] = true;
    // One mapping per vertex: a corner whose vertex already has another texture number gets a
    // vertex of its own (earlier copies are not searched).
    struct Entry {
        int vertex, texture;
    };
    // The first nVertices entries stand for the file's own vertices in order, and split copies
    // follow them. Texture -1 marks a vertex no kept corner has used yet.
    std::vector<Entry> entries((size_t)nVertices);
    for (int i = 0; i < nVertices; i++) entries[(size_t)i] = {i, -1};
    Built b;
    r.at = (size_t)ofsTris;
    for (int f = 0; f < nTris; f++) {
        int v[3], t[3];
        for (int& x : v) x = r.u16();
        for (int& x : t) x = r.u16();
        // This comes before the drop test, so a bad index fails the file even in an excluded
        // triangle.
        for (int k = 0; k < 3; k++)
            if (v[k] >= nVertices || t[k] >= nST) return nullptr;
        // Skipped before the entries are touched: an excluded triangle neither claims a mapping
        // nor causes a split.
        if (drop[(size_t)f]) continue;
        std::array<int, 3> face;
        std::array<std::array<float, 2>, 3> pairs;
        for (int k = 0; k < 3; k++) {
            Entry& e = entries[(size_t)v[k]];
            int at = v[k];
            // With 4 vertices, a first corner of vertex 2 with texture 7 keeps entry 2. A later
            // corner with texture 9 gets entry 4, and another with texture 9 gets entry 5, because
            // entry 2 still holds 7.
            if (e.texture < 0 || e.texture == t[k]) {
                e.texture = t[k];
            } else {
                if ((int)entries.size() >= MD2_ENTRIES) return nullptr;
                // This may move the entries, so e must not be used after it.
                entries.push_back({e.vertex, t[k]});
                at = (int)entries.size() - 1;
            }
            face[(size_t)k] = at;
            pairs[(size_t)k] = st[(size_t)t[k]];
        }
        b.faces.push_back(face);
        b.facePairs.push_back(pairs);
    }
    if (b.faces.empty()) return nullptr;
    b.vertices = (int)entries.size();
    // Vertices that no kept triangle uses stay in the object, mapped to (0, 0), so the face
    // indices need no renumbering.
    for (const Entry& e : entries) b.mapping.push_back(e.texture >= 0 ? st[(size_t)e.texture] : std::array<float, 2>{0, 0});
    for (int k = 0; k < nFrames; k++) {
        r.at = (size_t)ofsFrames + (size_t)k * (size_t)frameSize;
        float s[3], t[3];
        for (float& x : s) x = r.f32();
        for (float& x : t) x = r.f32();
        // The six floats have moved r.at to the name, 24 bytes into the frame; the packed vertices
        // begin 16 bytes later.
        b.names.push_back(FrameName(file.data() + r.at));
        const unsigned char* raw = file.data() + r.at + 16;
        float* out = b.AddKey();
        for (int i = 0; i < b.vertices; i++) {
            // A split copy reads the bytes of its source vertex, so both sides of a seam move
            // together in every frame.
            const unsigned char* p = raw + 4 * entries[(size_t)i].vertex;
            // Each byte is unpacked with the frame's own scale and translation: 100 with scale 0.5
            // and translation -20 gives 30. The axes turn from (x, y, z) to (x, -z, y), a
            // rotation, so the faces keep their winding. The fourth byte is not read, as Make has
            // the normals computed.
            out[i * 6] = ((float)p[0] * s[0] + t[0]) * scale;
            out[i * 6 + 1] = -((float)p[2] * s[2] + t[2]) * scale;
            out[i * 6 + 2] = ((float)p[1] * s[1] + t[1]) * scale;
        }
    }
    return Make(b);
}

CObject3D* MD2_Load(const char* path, float scale) { return MD2_LoadExcluding(path, scale, nullptr); }

// Reads the first surface only. Its vertices carry one texture pair each, so unlike MD2 no vertex
// is split.
CObject3D* MD3_Load(const char* path, float scale) {
    std::vector<unsigned char> file;
    if (!readFileBytes(path, file) || file.size() < 108) return nullptr;
    ByteReader r(file.data(), file.size());
    char ident[4];
    r.take(ident, 4);
    const int version = (int)r.u32();
    r.skip(64 + 4);
    const int nFrames = (int)r.u32();
    r.u32();  // tags
    const int nSurfaces = (int)r.u32();
    r.u32();  // skins
    const int ofsFrames = (int)r.u32();
    r.u32();  // tags
    const int ofsSurfaces = (int)r.u32();
    if (std::memcmp(ident, "IDP3", 4) != 0 || version != 15 || nFrames < 1 || nFrames > MD2_FRAMES || nSurfaces < 1)
        return nullptr;
    if (!Inside(ofsFrames, nFrames, 56, file.size()) || !Inside(ofsSurfaces, 1, 108, file.size())) return nullptr;
    r.at = (size_t)ofsSurfaces;
    char surface[4];
    r.take(surface, 4);
    r.skip(64 + 4);
    const int surfaceFrames = (int)r.u32();
    r.u32();
    const int nVerts = (int)r.u32(), nTris = (int)r.u32(), ofsTris = (int)r.u32();
    r.u32();
    const int ofsST = (int)r.u32(), ofsXYZ = (int)r.u32();
    // The surface's table offsets count from its own start, so base is added to each; in 64 bits
    // the sum cannot wrap.
    const int64_t base = ofsSurfaces;
    if (std::memcmp(surface, "IDP3", 4) != 0 || surfaceFrames < nFrames || nVerts < 1 || nVerts > MD2_ENTRIES ||
        nTris < 1 || nTris > MD2_ENTRIES)
        return nullptr;
    if (!Inside(base + ofsTris, nTris, 12, file.size()) || !Inside(base + ofsST, nVerts, 8, file.size()) ||
        !Inside(base + ofsXYZ, (int64_t)nFrames * nVerts, 8, file.size()))
        return nullptr;
    Built b;
    b.vertices = nVerts;
    r.at = (size_t)(base + ofsST);
    for (int i = 0; i < nVerts; i++) {
        const float u = r.f32();
        b.mapping.push_back({u, r.f32()});
    }
    r.at = (size_t)(base + ofsTris);
    for (int f = 0; f < nTris; f++) {
        std::array<int, 3> face;
        for (int& v : face) {
            v = (int)r.u32();
            // An index of 2^31 or more turns negative in the cast and is caught by the first test.
            if (v < 0 || v >= nVerts) return nullptr;
        }
        b.faces.push_back(face);
        b.facePairs.push_back({b.mapping[(size_t)face[0]], b.mapping[(size_t)face[1]], b.mapping[(size_t)face[2]]});
    }
    // A frame record is 56 bytes long, and the name fills its last 16.
    for (int k = 0; k < nFrames; k++) b.names.push_back(FrameName(file.data() + ofsFrames + 56 * k + 40));
    // Positions are stored in 64ths of a unit: 640 becomes 10 at scale 1.
    const float f = scale / 64.0f;
    // The table lies inside the file (checked above): read in place, 8 bytes a vertex.
    const unsigned char* xyz = file.data() + base + ofsXYZ;
    for (int k = 0; k < nFrames; k++) {
        float* out = b.AddKey();
        // xyz is not reset between frames: the vertices of frame k + 1 follow directly on those of
        // frame k.
        for (int i = 0; i < nVerts; i++, xyz += 8) {
            int16_t v[3];
            // Copied rather than read through a cast pointer, as the file's offsets do not
            // guarantee alignment. The last two of the 8 bytes are skipped.
            std::memcpy(v, xyz, sizeof v);
            out[i * 6] = (float)v[0] * f;
            out[i * 6 + 1] = -(float)v[2] * f;
            out[i * 6 + 2] = (float)v[1] * f;
        }
    }
    return Make(b);
}

void MD2_GetPos(CObject3D* object, int n) {
    if (!object || n < 0 || n >= object->nKeys || !object->Keys[n]) return;
    const float* key = object->Keys[n];
    // Writes only positions and normals; the mapping, colours and face records stay as they are.
    for (int i = 0; i < object->nVertices; i++) {
        const float* r = key + (size_t)i * 6;
        object->Vertices[i].Stok.Init(r[0], r[1], r[2]);
        object->Vertices[i].Norm.Init(r[3], r[4], r[5]);
    }
}

void MD2_GetPos(CObject3D* object, const char* frame) {
    if (!object || !object->KeyNames || !frame) return;
    const int length = anim_stringlen(object);
    // Steps through the names packed one after another, counting keys alongside. The match is
    // exact and the first of equal names wins; without a match the pose stays.
    for (int k = 0, at = 0; k < object->nKeys && at <= length; k++) {
        if (std::strcmp(object->KeyNames + at, frame) == 0) {
            MD2_GetPos(object, k);
            return;
        }
        at += (int)std::strlen(object->KeyNames + at) + 1;
    }
}

const char* MD2_GetPosName(CObject3D* object, int n) {
    // Shared by all calls: a caller that keeps a name must copy it before the next call.
    static char name[512];
    if (n < 0) return name;
    if (!object || n >= object->nKeys || !object->KeyNames) {
        std::snprintf(name, sizeof name, "UNKNOWN");
        return name;
    }
    const char* s = object->KeyNames;
    // Skips n names with their zeros: for "run1", "run2", "jump1" and n = 2 it moves 10 bytes, to
    // "jump1".
    for (int k = 0; k < n; k++) s += std::strlen(s) + 1;
    std::snprintf(name, sizeof name, "%s", s);
    return name;
}
