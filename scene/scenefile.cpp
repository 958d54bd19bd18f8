// The scene file: header, writer and the all-or-nothing loader of its blocks, from the comment
// to the texture and bump-map slots, the embedded files and the tagged blocks at the end; the
// stages after the last block are postload.cpp's, the texture stages scenetextures.cpp's.
//
// The loader reads its input into memory once, parses every block into a staging record with
// each length checked against the bytes left (before anything is allocated for it), and only
// then resets the scene and moves the staged values in.
#include "scene/scenefile.h"

#include "animation/bones/animclass.h"
#include "animation/bones/treefile.h"
#include "core/parallel.h"
#include "image/image.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/stream/datacontainer.h"
#include "scene/stream/lzcompress.h"
#include "scene/stream/myfile.h"
#include "scene/loadstate.h"
#include "scene/objectpasses.h"
#include "scene/textureloader.h"
#include "scene/textureslots.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

size_t (*SCENE_FILE_WRITE)(const void*, size_t, size_t, FILE*) = fwrite;
long long SCENE_TRACK_MEMORY_LIMIT = 2LL << 30;
int SCENE_LOAD_WORKERS = 0;
long long SCENE_LOAD_GRAIN = 256 << 10;

namespace {

constexpr int HEADER_TEXT = 256;
constexpr int COMMENT_SIZE = 4096;
constexpr int SMOOTHING_SIZE = 8192;
constexpr int OLD_TAGS = 2048;
constexpr int MAX_FRAMES = 8192;  // N from 0 to 8191
constexpr int TRACK_BYTES_PER_FRAME = 2 * 12 + 4 + 2 * 12 + 16 + 4;  // the seven tracks of a slot

int32_t Word(const char* h, int k) {
    int32_t v;
    memcpy(&v, h + 260 + 4 * k, 4);
    return v;
}
void SetWord(char* h, int k, int32_t v) { memcpy(h + 260 + 4 * k, &v, 4); }
int16_t Short(const char* h, int offset) {
    int16_t v;
    memcpy(&v, h + offset, 2);
    return v;
}
void SetShort(char* h, int offset, int16_t v) { memcpy(h + offset, &v, 2); }
unsigned char Flag(const char* h, int k) { return (unsigned char)h[324 + k]; }
void SetFlag(char* h, int k, int v) { h[324 + k] = (char)v; }

// ------------------------------------------------------------------------------- writing

void Put(FILE* f, const void* p, size_t n) {
    if (n) fwrite(p, 1, n, f);
}
void PutInt(FILE* f, int32_t v) { Put(f, &v, 4); }
void PutShort(FILE* f, int16_t v) { Put(f, &v, 2); }
void PutByte(FILE* f, unsigned char v) { Put(f, &v, 1); }
void PutFloat(FILE* f, float v) { Put(f, &v, 4); }
void PutVector(FILE* f, const CVector& v) {
    PutFloat(f, v.x);
    PutFloat(f, v.y);
    PutFloat(f, v.z);
}
void PutColour(FILE* f, float r, float g, float b, float a) {
    PutFloat(f, r);
    PutFloat(f, g);
    PutFloat(f, b);
    PutFloat(f, a);
}
// A script: its length with the terminating zero (0 for none or an empty one), then its bytes.
void PutScript(FILE* f, const char* s) {
    if (!s || !s[0]) {
        PutInt(f, 0);
        return;
    }
    const int32_t n = (int32_t)strlen(s) + 1;
    PutInt(f, n);
    Put(f, s, n);
}

bool ScriptSet(const char* s) { return s && s[0]; }

void PutLinks(FILE* f, const ZOR& z) {
    PutInt(f, z.NbLinks);
    for (int i = 0; i < z.NbLinks; i++) {
        const LinkRecord& l = z.Links[i];
        const int n = l.NbChildren < 0 ? 0 : (l.NbChildren > LINK_CHILDREN ? LINK_CHILDREN : l.NbChildren);
        PutShort(f, l.Parent);
        PutShort(f, n > 0 ? l.Children[0] : 0);
        PutShort(f, (int16_t)n);
        PutShort(f, (int16_t)l.WorldLink);
        // 2n slots: the n children, then n slots readers ignore, written as zeros.
        for (int c = 0; c < 2 * n; c++) PutShort(f, c < n ? l.Children[c] : 0);
        for (int c = 0; c < n; c++) PutVector(f, l.Offsets[c]);
    }
}

// The keyframes record as the packed form stores it (with 8192 tags).
void StoreKeyframes(CDataContainer& c, const anim_class& a, int W, int A) {
    const int N = a.nbFrames;
    c.storeInt(a.active);
    c.storeInt(a.key);
    c.storeInt(a.prevKey);
    c.storeInt(N);
    c.storeInt(a.speed);
    c.store(a.frameTags, ANIM_SLOTS);
    c.storeInt(W);
    c.storeInt(A);
    c.storeVector(a.startCamera);
    c.storeVector(a.startTarget);
    c.storeVector(a.startDecal);
    c.storeFloat(a.startZoom);
    for (int k = 0; k <= N; k++) {
        c.storeVector(a.cameraKeys[k]);
        c.storeVector(a.targetKeys[k]);
        c.storeVector(a.decalKeys[k]);
        c.storeFloat(a.zoomKeys[k]);
    }
    for (int i = 0; i < W; i++) {
        c.storeVector(a.startPosition[i]);
        c.storeVector(a.startRotation[i]);
        for (int k = 0; k <= N; k++) {
            c.storeVector(a.positionKeys[i][k]);
            c.storeVector(a.rotationKeys[i][k]);
            c.storeFloat(a.poseKeys[i][k]);
        }
    }
    for (int j = 0; j < A; j++) {
        c.storeVector(a.startPositionAdded[j]);
        c.storeVector(a.startRotationAdded[j]);
        for (int k = 0; k <= N; k++) {
            c.storeVector(a.positionAddedKeys[j][k]);
            c.storeVector(a.rotationAddedKeys[j][k]);
            const CQuaternion& q = a.quaternionAddedKeys[j][k];
            c.storeFloat(q.w);
            c.storeFloat(q.x);
            c.storeFloat(q.y);
            c.storeFloat(q.z);
            c.storeFloat(a.morphKeys[j][k]);
        }
    }
}

// ------------------------------------------------------------------------------- world records
//
// The record fields of a world object live in CObject3D slots the scene owns:
//   worldOption SceneValues[0], worldValue SceneValues[1], tagged SceneValues[2],
//   properties SceneValues[3], extra SceneValues[4], smoothingGroups SceneValues[5],
//   worldFloats Params, worldInts LoaderValues[0..5], worldValues LoaderValues[6..11] (float bits),
//   kind Status. Faces: attribute ref, attribute2 Flag, lightmap nL, lightmap2 nLV.
// A compact record's box (xmin, xmax, ymin, ymax, zmin, zmax) is kept beside the object with
// SceneValues[6] = 1, so that a resave quantizes against the same box and stores the same words.
// It is not the object's BoxMinMax: a loaded scene's world boxes replace that.

constexpr float QUANT_FACTOR = 1.5259e-05f;
constexpr int KEPT_BOX = 6;

// Kept boxes by object. An entry is read only while its object says it has one (a new object
// at the address of a freed one does not), so a stale entry is never used.
std::mutex KeptBoxesLock;
std::unordered_map<const CObject3D*, std::array<float, 6>> KeptBoxes;

bool KeptBox(const CObject3D& o, float* box) {
    if (o.SceneValues[KEPT_BOX] != 1) return false;
    std::lock_guard<std::mutex> hold(KeptBoxesLock);
    auto it = KeptBoxes.find(&o);
    if (it == KeptBoxes.end()) return false;
    memcpy(box, it->second.data(), 6 * sizeof(float));
    return true;
}

void KeepBox(CObject3D& o, const float* box) {
    std::array<float, 6> b;
    memcpy(b.data(), box, sizeof(float) * 6);
    std::lock_guard<std::mutex> hold(KeptBoxesLock);
    KeptBoxes[&o] = b;
    o.SceneValues[KEPT_BOX] = 1;
}

float WorldValueOf(const CObject3D& o, int i) {
    float v;
    memcpy(&v, o.LoaderValues.data() + 6 + i, 4);
    return v;
}
void SetWorldValue(CObject3D& o, int i, float v) { memcpy(&o.LoaderValues[6 + i], &v, 4); }

// The header fields that select a world record's layout.
struct RecordForm {
    int encoding;   // flag byte 8: 0 plain, 1 to 4 compact
    bool packed;    // frames (else the raw form)
    bool perObject; // one frame per object (word 0 above 2)
    bool properties, extra, pairs, tagged;
};

RecordForm FormOf(const char* h) {
    RecordForm f;
    f.encoding = Flag(h, 8);
    f.packed = f.encoding != 0 || Word(h, 15) != 0;
    f.perObject = Word(h, 0) > 2;
    f.properties = Short(h, 292) >= 2;
    f.extra = Short(h, 294) != 0;
    f.pairs = h[315] != 0;
    f.tagged = Word(h, 0) >= 2;
    return f;
}

unsigned short Quantize(float c, float mn, float mx);
float Unquantize(unsigned short q, float mn, float mx);

// The maximum a compact record stores for coordinates from lo to hi: the least one from which the
// reader's top word 65535 gives back hi or more. The reader's factor makes that word a little
// less than 1, so a box of the coordinates' own extremes gave back a smaller box, and every
// resave of an object whose kept box was gone (a rebuilt precalculated copy, a morph key) shrank
// it by a quantum. From this maximum the coordinates read back give the same maximum again.
float ReachingMax(float lo, float hi) {
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return hi;
    float m = (float)((double)lo + ((double)hi - (double)lo) / (65535.0 * (double)QUANT_FACTOR));
    if (!(m >= hi)) m = hi;
    for (int k = 0; k < 64 && Unquantize(65535, lo, m) < hi; k++) m = std::nextafter(m, INFINITY);
    for (int k = 0; k < 64; k++) {
        const float down = std::nextafter(m, -INFINITY);
        if (down < hi || Unquantize(65535, lo, down) < hi) break;
        m = down;
    }
    return m;
}

// The box of n positions (at(i) the i-th), widened as ReachingMax says; the writer's starting
// corners when n is 0.
template <class At>
void StoredBox(int n, At at, CVector& mn, CVector& mx) {
    mn = vmake(10000000.0f, 10000000.0f, 10000000.0f);
    mx = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < n; i++) {
        const CVector p = at(i);
        mn = vmake(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx = vmake(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    }
    if (n > 0) mx = vmake(ReachingMax(mn.x, mx.x), ReachingMax(mn.y, mx.y), ReachingMax(mn.z, mx.z));
}

// The box a compact record stores: the kept one when it still holds every vertex, else the
// vertices' own (an object without vertices stores the writer's starting corners).
void RecordBox(const CObject3D& o, CVector& mn, CVector& mx) {
    float kept[6];
    if (KeptBox(o, kept)) {
        mn = vmake(kept[0], kept[2], kept[4]);
        mx = vmake(kept[1], kept[3], kept[5]);
        bool holds = true;
        for (int i = 0; i < o.nVertices && holds; i++) {
            const CVector& p = o.Vertices[i].Stok;
            holds = p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
        }
        if (holds) return;
    }
    StoredBox(o.nVertices, [&o](int i) { return o.Vertices[i].Stok; }, mn, mx);
}

// Rounded against the reader's own factor, so that reading and writing again gives the same word.
unsigned short Quantize(float c, float mn, float mx) {
    if (!(mx > mn)) return 0;
    const double q = std::round((double)(c - mn) / ((double)(mx - mn) * QUANT_FACTOR));
    return (unsigned short)(q < 0 ? 0 : (q > 65535 ? 65535 : q));
}
float Unquantize(unsigned short q, float mn, float mx) { return mn + (mx - mn) * ((float)q * QUANT_FACTOR); }

void StoreQuantized(CDataContainer& c, const CObject3D& o, const CVector& mn, const CVector& mx, int i) {
    const CVector& p = o.Vertices[i].Stok;
    c.storeWord(Quantize(p.x, mn.x, mx.x));
    c.storeWord(Quantize(p.y, mn.y, mx.y));
    c.storeWord(Quantize(p.z, mn.z, mx.z));
}

void StoreCount(CDataContainer& c, int n, bool wide) {
    if (wide) c.storeInt(n);
    else c.storeWord(n);
}

void StorePairs(CDataContainer& c, const CObject3D& o) {
    for (int i = 0; i < 6; i++) {
        c.storeInt(o.LoaderValues[i]);
        c.storeFloat(WorldValueOf(o, i));
    }
}

// The vertices: positions (quantized in a box stored first in compact records), texture
// coordinates and, for precalculated copies, lightmap coordinates.
void StoreVertices(CDataContainer& c, const CObject3D& o, bool compact, bool lightmapCoordinates) {
    CVector mn = vmake(0, 0, 0), mx = vmake(0, 0, 0);
    if (compact) {
        RecordBox(o, mn, mx);
        c.storeVector(mn);
        c.storeVector(mx);
    }
    for (int i = 0; i < o.nVertices; i++) {
        if (compact) StoreQuantized(c, o, mn, mx, i);
        else c.storeVector(o.Vertices[i].Stok);
        c.storeMap(o.Vertices[i].Map);
        if (lightmapCoordinates) c.storeMap(o.Vertices[i].Map2);
    }
}

void StoreWorldRecord(CDataContainer& c, const CObject3D& o, const RecordForm& f) {
    const int props = o.SceneValues[3] + (o.SceneValues[5] ? 1024 : 0);
    if (!f.packed) {
        c.store(o.Name, 128);
        c.storeInt(o.nVertices);
        c.storeInt(o.nFaces);
        c.storeVector(o.Coo);
        c.storeVector(o.Rot);
        c.storeInt(o.SceneValues[0]);
        for (float v : o.Rare->Params) c.storeFloat(v);
        for (int k = 0; k < 8; k++) c.storeInt(0);
        c.storeInt(o.SceneValues[1]);
        c.storeInt(o.Status);
        if (f.tagged) c.storeInt(o.SceneValues[2]);
        for (int i = 0; i < o.nVertices; i++) {
            c.storeVector(o.Vertices[i].Stok);
            c.storeMap(o.Vertices[i].Map);
        }
        for (int i = 0; i < o.nFaces; i++) {
            const CFace& F = o.Faces[i];
            c.storeInt(F.v0);
            c.storeInt(F.v1);
            c.storeInt(F.v2);
            c.storeWord(F.nT);
            c.storeWord(F.nT2);
            c.storeChar((char)F.ref);
            c.storeChar((char)F.Flag);
            c.storeWord(0);
            c.storeInt(F.tag);
        }
        return;
    }
    const bool compact = f.encoding != 0, wide = f.encoding == 4;
    if (compact) c.store(o.Name, 64);
    else c.store(o.Name, 128);
    StoreCount(c, o.nVertices, !compact || wide);
    StoreCount(c, o.nFaces, !compact || wide);
    if (f.properties) c.storeInt(props);
    if (f.extra) c.storeInt(o.SceneValues[4]);
    c.storeVector(o.Coo);
    c.storeVector(o.Rot);
    if (compact) c.storeChar((char)o.SceneValues[0]);
    else c.storeInt(o.SceneValues[0]);
    for (float v : o.Rare->Params) c.storeFloat(v);
    if (f.pairs) StorePairs(c, o);
    StoreCount(c, o.SceneValues[1], !compact);
    StoreCount(c, o.Status, !compact);
    if (f.tagged) StoreCount(c, o.SceneValues[2], !compact);
    StoreVertices(c, o, compact, false);
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& F = o.Faces[i];
        StoreCount(c, F.v0, !compact || wide);
        StoreCount(c, F.v1, !compact || wide);
        StoreCount(c, F.v2, !compact || wide);
        if (compact) c.storeWord(F.nT);
        else c.storeInt((int)F.nT);
        c.storeChar((char)F.ref);
        c.storeChar((char)F.Flag);
        if (compact) c.storeWord(F.tag);
        else {
            c.storeWord(0);
            c.storeInt(F.tag);
        }
    }
}

int PackedFaceValue(const CFace& F) {
    return ((int)F.nT + F.tag * 2048 + (int)F.ref * 16384 + (int)F.Flag * 65536) & 0xFFFFFF;
}

void StorePrecalcRecord(CDataContainer& c, const CObject3D& o, const RecordForm& f) {
    const bool compact = f.encoding != 0, wide = f.encoding == 4;
    StoreCount(c, o.nVertices, !compact || wide);
    StoreCount(c, o.nFaces, !compact || wide);
    c.storeVector(o.Coo);
    c.storeVector(o.Rot);
    StoreVertices(c, o, compact, true);
    if (compact) {
        // Column by column: like values side by side pack better.
        for (int i = 0; i < o.nFaces; i++) {
            StoreCount(c, o.Faces[i].v0, wide);
            StoreCount(c, o.Faces[i].v1, wide);
            StoreCount(c, o.Faces[i].v2, wide);
        }
        for (int i = 0; i < o.nFaces; i++) c.storeInt24(PackedFaceValue(o.Faces[i]));
        for (int i = 0; i < o.nFaces; i++) c.storeInt24(o.Faces[i].nL);
        for (int i = 0; i < o.nFaces; i++) c.storeInt24(o.Faces[i].nLV);
        return;
    }
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& F = o.Faces[i];
        c.storeInt(F.v0);
        c.storeInt(F.v1);
        c.storeInt(F.v2);
        if (f.packed) c.storeInt((int)F.nT);
        else {
            c.storeWord(F.nT);
            c.storeWord(F.nT2);
        }
        c.storeInt(F.nL);
        c.storeInt(F.nLV);
        c.storeChar((char)F.ref);
        c.storeChar((char)F.Flag);
        c.storeWord(0);
        c.storeInt(F.tag);
    }
}

// ------------------------------------------------------------------------------- added records
//
// Added objects use the world mapping above, and: tagShadow Status2, attribute text KeyNames,
// hasTexture2 SecondTexture, morph keys nKeys/Keys, pose slots the scene's AddedTransforms.

struct AddedForm {
    int encoding;
    bool packed, perObject, properties, attributes, tagShadow;
    int texture2;  // flag byte 17
};

AddedForm AddedFormOf(const char* h) {
    AddedForm f;
    f.encoding = Flag(h, 8);
    f.packed = f.encoding != 0 || Word(h, 15) != 0;
    f.perObject = Word(h, 1) >= 2;
    f.properties = Short(h, 292) >= 2;
    f.attributes = Flag(h, 3) != 0;
    f.tagShadow = Flag(h, 25) != 0;
    f.texture2 = Flag(h, 17);
    return f;
}

uint32_t PackedColour(const CRGBA& c) {
    auto byte = [](float v) { return (uint32_t)(unsigned char)(int)(v * 255.0f); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

// The box of one morph key's positions.
void KeyBox(const CObject3D& o, int k, CVector& mn, CVector& mx) {
    const float* key = o.Keys[k];
    StoredBox(o.nVertices, [key](int i) { return vmake(key[6 * i], key[6 * i + 1], key[6 * i + 2]); }, mn, mx);
}

void StoreAddedRecord(CDataContainer& c, const CObject3D& o, AddedTransform* const* poses, const AddedForm& f) {
    const bool compact = f.encoding != 0, wide = !compact || f.encoding == 4;
    c.store(o.Name, compact ? 64 : 128);
    if (f.tagShadow) c.storeInt(o.Status2);
    StoreCount(c, o.nVertices, wide);
    StoreCount(c, o.nFaces, wide);
    if (f.packed && f.properties) c.storeInt(o.SceneValues[3]);
    c.storeVector(o.Coo);
    c.storeVector(o.Rot);
    StoreCount(c, o.Status, !compact);
    StoreCount(c, o.nKeys, !compact);
    const bool second = f.packed && f.texture2 && o.Rare->SecondTexture;
    if (f.packed && f.texture2) c.storeChar(o.Rare->SecondTexture ? 1 : 0);
    if (f.attributes) {
        c.storeString(o.KeyNames ? o.KeyNames : "");
        for (int k = 0; k < 4; k++)
            if (poses[k]) {
                c.storeInt(k);
                c.storeVector(poses[k]->Position);
                c.storeVector(poses[k]->Rotation);
                c.storeVector(poses[k]->Scale);
            }
        c.storeInt(-1);
    }
    if (o.nKeys > 0) {
        for (int i = 0; i < o.nVertices; i++) c.storeMap(o.Vertices[i].Map);
        for (int k = 0; k < o.nKeys; k++) {
            CVector mn, mx;
            if (compact) {
                KeyBox(o, k, mn, mx);
                c.storeVector(mn);
                c.storeVector(mx);
            }
            for (int i = 0; i < o.nVertices; i++) {
                const float* p = o.Keys[k] + 6 * i;
                if (compact) {
                    c.storeWord(Quantize(p[0], mn.x, mx.x));
                    c.storeWord(Quantize(p[1], mn.y, mx.y));
                    c.storeWord(Quantize(p[2], mn.z, mx.z));
                } else {
                    c.storeVector(p[0], p[1], p[2]);
                }
            }
        }
    } else {
        StoreVertices(c, o, compact, false);
        if (f.perObject || !f.packed) {
            if (o.Status == 88)
                for (int i = 0; i < o.nVertices; i++) {
                    c.storeVector(o.Vertices[i].Norm);
                    c.storeUInt(PackedColour(o.Vertices[i].Diffuse));
                }
            else if (o.Status == 99)
                for (int i = 0; i < o.nVertices; i++) c.storeUInt(PackedColour(o.Vertices[i].Diffuse));
        }
    }
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& F = o.Faces[i];
        StoreCount(c, F.v0, wide);
        StoreCount(c, F.v1, wide);
        StoreCount(c, F.v2, wide);
        if (!f.packed) {
            c.storeWord(F.nT);
            c.storeWord(F.nT2);
            continue;
        }
        StoreCount(c, F.nT, !compact);
        if (second) StoreCount(c, F.nT2, !compact);
        if (f.texture2 == 2) c.storeChar((char)F.ref);
    }
}

// A pose entry of record `index`: slot 0 to 3 with its transform.
struct PoseIn {
    int index, slot;
    AddedTransform value;
};

// Objects read but not yet taken by the scene: freed with the staging record.
struct ObjectList {
    std::vector<CObject3D*> items;
    bool normalsMade = false;  // the workers made their vertex pointers and normals
    ObjectList() = default;
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ~ObjectList() {
        for (CObject3D*& o : items) DeleteSceneMesh(o);
    }
};

void PutFrame(FILE* out, CDataContainer& c, int options) {
    if (options & SCENE_SAVE_BEST_PACKING) c.compress();
    else c.compressFast();
    const int packed = c.getLZLength();
    // Packing fails only for want of memory: the save fails as a whole, leaving the old file.
    if (packed < 0) throw std::bad_alloc();
    PutInt(out, packed);
    PutInt(out, c.getLength());
    Put(out, c.getLZData(), packed);
}

void PutAddedBlock(FILE* out, const char* h, int options, const ZOR& z) {
    const AddedForm f = AddedFormOf(h);
    const int n = z.NbAddedObjects;
    if (!f.packed) {
        PutInt(out, n);
        for (int i = 0; i < n; i++) {
            CDataContainer c;
            StoreAddedRecord(c, *z.AddedObjects[i], z.AddedTransforms[i], f);
            Put(out, c.getData(), c.getLength());
        }
        return;
    }
    CDataContainer c;
    if (options & SCENE_SAVE_RAW_RECORDS) c.setRaw();
    if (!f.perObject) {
        StoreCount(c, n, f.encoding == 0);
        for (int i = 0; i < n; i++) StoreAddedRecord(c, *z.AddedObjects[i], z.AddedTransforms[i], f);
        PutFrame(out, c, options);
        return;
    }
    PutInt(out, n);
    for (int i = 0; i < n; i++) {
        c.clean();
        StoreAddedRecord(c, *z.AddedObjects[i], z.AddedTransforms[i], f);
        PutFrame(out, c, options);
    }
}

// A world block (precalculated copies or world objects) in the arrangement the header selects.
void PutWorldBlock(FILE* out, const char* h, int options, int n, const std::function<const CObject3D&(int)>& at,
                   bool precalc) {
    const RecordForm f = FormOf(h);
    auto record = [&](CDataContainer& c, int i) {
        if (precalc) StorePrecalcRecord(c, at(i), f);
        else StoreWorldRecord(c, at(i), f);
    };
    auto fresh = [&](CDataContainer& c) {
        if (options & SCENE_SAVE_RAW_RECORDS) c.setRaw();
    };
    if (!f.packed) {
        PutInt(out, n);
        for (int i = 0; i < n; i++) {
            CDataContainer c;
            record(c, i);
            Put(out, c.getData(), c.getLength());
        }
    } else if (f.perObject) {
        PutInt(out, n);
        for (int i = 0; i < n; i++) {
            CDataContainer c;
            fresh(c);
            record(c, i);
            PutFrame(out, c, options);
        }
    } else {
        CDataContainer c;
        fresh(c);
        StoreCount(c, n, f.encoding == 0);
        for (int i = 0; i < n; i++) record(c, i);
        PutFrame(out, c, options);
    }
}

// ------------------------------------------------------------------------------- plants out

// Version 3: per plant its record, with the second top level as a float, and the near form's
// texture and bump numbers, position and only-leaves switch.
void PutPlants(FILE* out, int options, const ZOR& z) {
    CDataContainer c;
    if (options & SCENE_SAVE_RAW_RECORDS) c.setRaw();
    c.storeInt(z.NbVegetals);
    for (int p = 0; p < z.NbVegetals; p++) {
        int32_t fields[18] = {};
        if (z.VegetalRecords[p]) memcpy(fields, z.VegetalRecords[p], sizeof fields);
        for (int k = 0; k < 10; k++) c.storeInt(fields[k]);  // field 1 and the float bits of 2 to 10
        c.storeFloat((float)fields[10]);
        for (int k = 11; k < 18; k++) c.storeInt(fields[k]);
        const CVegetal* v = z.Vegetals[p][0];
        for (int k = 0; k < 5; k++) c.storeInt(v ? v->RecordTextures[k] : 0);
        for (int k = 0; k < 5; k++) c.storeInt(v ? v->RecordBumps[k] : 0);
        c.storeVector(v ? v->position : vmake(0, 0, 0));
        c.storeInt(v ? v->LastLevelOnly : 0);
    }
    PutFrame(out, c, options);
}

// ------------------------------------------------------------------------------- lightmaps out

// The scene's lightmaps live in its render device (a secondary scene draws with another's).
bool DeviceLightmaps(const ZOR& z) {
    const C3DAPIBASE* api = z.RenderDevice;
    return api && !z.IsSecondaryScene && api->LightmapList && api->LightmapList->count > 0;
}

// Version 3 (packed with the type the packing word gives, which the reader takes from the same
// word) or version 5 (plain): per lightmap its scale code and its pixels as RGB, zeros for a
// lightmap whose pixels were not kept.
void PutLightmaps(FILE* out, const char* h, CList<CLightmap>& list) {
    const int v = Word(h, 11), side = SIZE_LIGHTMAPS;
    PutInt(out, side);
    PutInt(out, list.count);
    std::vector<char> rgb;
    for (CElement<CLightmap>* e = list.first; e; e = e->next) {
        const CLightmap& l = e->data;
        const int code = l.Width, edge = side * code / 4;
        rgb.assign((size_t)edge * edge * 3, 0);
        if (l.Backup)
            for (int k = 0; k < edge * edge; k++) memcpy(&rgb[3 * (size_t)k], l.Backup + 4 * (size_t)k, 3);
        PutInt(out, code);
        if (v == 5) {
            Put(out, rgb.data(), rgb.size());
            continue;
        }
        Inflate* packed = Word(h, 15) == 2 ? InflateSub3(rgb.data(), (unsigned)rgb.size())
                                           : InflateNormal(rgb.data(), (unsigned)rgb.size());
        PutInt(out, packed->packedLength);
        Put(out, packed->data, (size_t)packed->packedLength);
        free(packed->data);
        free(packed);
    }
}

// ------------------------------------------------------------------------------- skeletons out

// A raw index and one frame per entry (world block version above 2), else one frame holding
// every entry and the ending -1.
void PutObjectEntries(FILE* out, const char* h, int options, int n, const std::function<bool(int)>& has,
                      const std::function<void(CDataContainer&, int)>& entry) {
    auto fresh = [&](CDataContainer& c) {
        if (options & SCENE_SAVE_RAW_RECORDS) c.setRaw();
    };
    if (Word(h, 0) > 2) {
        for (int i = 0; i < n; i++) {
            if (!has(i)) continue;
            PutInt(out, i);
            CDataContainer c;
            fresh(c);
            entry(c, i);
            PutFrame(out, c, options);
        }
        PutInt(out, -1);
        return;
    }
    CDataContainer c;
    fresh(c);
    for (int i = 0; i < n; i++)
        if (has(i)) {
            c.storeInt(i);
            entry(c, i);
        }
    c.storeInt(-1);
    PutFrame(out, c, options);
}

// Bone trees, node lists, morph keys, secondary objects and bone weights, in file order. A tree
// the file cannot hold (over 1536 nodes or 128 children on a node) is left out, and said so.
void PutSkeletonsAndKeys(FILE* out, const char* h, int options, ZOR& z, const char* path) {
    const int W = z.NbWorldObjects;
    auto treeOf = [&z](int i) {
        CTree* saved = z.SavedWorldTrees[i];
        return saved && saved != z.WorldTrees[i] ? saved : z.WorldTrees[i];
    };
    if (Word(h, 9)) {
        for (int i = 0; i < W; i++) {
            CTree* t = treeOf(i);
            if (!t) continue;
            if (!t->Root || !t->ValidZor()) {
                fprintf(stderr, "scene: '%s': the bone tree of world object %d is not saved: %s\n", path, i,
                        t->Root ? "over 1536 nodes or 128 children on a node" : "it has no nodes");
                continue;
            }
            PutInt(out, i);
            PutInt(out, z.WorldObjects[i]->SceneValues[7]);
            PutInt(out, z.WorldObjects[i]->SceneValues[8]);
            t->Save(out);
        }
        PutInt(out, -1);
    }
    if (Word(h, 12)) {
        for (int i = 0; i < W; i++) {
            const int n = std::min((int)z.NbNodes[i], 1024);
            if (n <= 0) continue;
            PutInt(out, i);
            const int next = i + 1 < W ? (uint16_t)z.NbNodes[i + 1] : 0;
            PutInt(out, (int32_t)((uint32_t)(uint16_t)n | (uint32_t)next << 16));
            for (int j = 0; j < n; j++) {
                const CNode* node = z.Nodes[i][j];
                // Children outside the list cannot be named by id.
                std::vector<int32_t> children;
                for (int c = 0; node && c < std::min(node->NbSons, NODE_SONS); c++)
                    if (node->Sons[c] && node->Sons[c]->Id >= 0 && node->Sons[c]->Id < n)
                        children.push_back(node->Sons[c]->Id);
                PutVector(out, node ? node->Pivot : vmake(0, 0, 0));
                PutInt(out, (int32_t)children.size());
                for (int32_t c : children) PutInt(out, c);
            }
        }
        PutInt(out, -1);
    }
    if (Flag(h, 20))
        PutObjectEntries(out, h, options, W, [&z](int i) { return z.WorldObjects[i]->nKeys > 0; },
                         [&z](CDataContainer& c, int i) {
                             const CObject3D& o = *z.WorldObjects[i];
                             c.storeInt(o.nVertices);
                             c.storeInt(o.nKeys);
                             for (int k = 0; k < o.nKeys; k++)
                                 for (int v = 0; v < o.nVertices; v++) c.store(o.Keys[k] + 6 * v, 12);
                         });
    if (h[314]) {
        for (int i = 0; i < z.NbAddedObjects; i++) {
            const CObject3D* sub = z.AddedObjects[i]->SubObject;
            if (!sub) continue;
            PutInt(out, i);
            CDataContainer c;
            if (options & SCENE_SAVE_RAW_RECORDS) c.setRaw();
            const bool second = z.AddedObjects[i]->Rare->SecondTexture != 0;
            c.storeInt(sub->nVertices);
            c.storeInt(sub->nFaces);
            c.storeChar(second ? 1 : 0);
            for (int v = 0; v < sub->nVertices; v++) {
                c.storeVector(sub->Vertices[v].Stok);
                c.storeMap(sub->Vertices[v].Map);
            }
            for (int k = 0; k < sub->nFaces; k++) {
                const CFace& F = sub->Faces[k];
                c.storeInt(F.v0);
                c.storeInt(F.v1);
                c.storeInt(F.v2);
                c.storeInt(F.nT);
                if (second) c.storeInt(F.nT2);
                c.storeChar((char)F.ref);
            }
            PutFrame(out, c, options);
        }
        PutInt(out, -1);
    }
    if (Short(h, 312))
        PutObjectEntries(out, h, options, W, [&](int i) { return z.NbNodes[i] > 0 || z.WorldTrees[i]; },
                         [&](CDataContainer& c, int i) {
                             const CObject3D& o = *z.WorldObjects[i];
                             // The one frame writes an object using a duplicated tree as bound to bone 0.
                             const bool unbound = Word(h, 0) <= 2 && z.NbNodes[i] <= 0 && z.SavedWorldTrees[i] &&
                                                  z.SavedWorldTrees[i] != z.WorldTrees[i];
                             c.storeInt(o.nVertices);
                             for (int v = 0; v < o.nVertices; v++) {
                                 for (int k = 0; k < 4; k++) c.storeInt(unbound ? 0 : o.Vertices[v].Index[k]);
                                 for (int k = 0; k < 4; k++)
                                     c.storeFloat(unbound ? (k == 0 ? 1.0f : 0.0f) : o.Vertices[v].Weights[k]);
                             }
                         });
}

// ------------------------------------------------------------------------------- reading

struct LightIn {
    CVector position;
    float colour[3];
    float attenuation, range;
    int32_t casting;
    float falloff;
    int32_t detail;
};

// Skeleton and morph blocks, staged per world object index of the file.
struct TreeIn {
    int index;
    bool extras;  // treeFactor and treeTexture were stored
    int32_t factor, texture;
    CTree* tree;
};
struct NodeListIn {
    int index;
    std::vector<CVector> pivots;
    std::vector<std::vector<int32_t>> children;
};
struct MorphKeysIn {
    int index, keys;
    std::vector<float> positions;  // keys x vertices x 3
};
struct WeightsIn {
    int index;
    std::vector<uint16_t> bones;   // 4 per vertex
    std::vector<float> weights;    // 4 per vertex
};

// One plant entry: its record (fields 1 to 18 as the scene keeps them), its five texture and five
// bump numbers, position and only-leaves switch.
struct PlantIn {
    unsigned char record[VEGETAL_RECORD_BYTES];
    int32_t textures[5], bumps[5];
    CVector position;
    int32_t onlyLeaves;
};

// One lightmap of the lightmaps block: its scale code and its e x e pixels (RGB, or RGBA in
// versions 1, 2 and version 3's RGBA form), and whether they go to the device.
struct LightmapIn {
    int code;
    bool rgba, patch;
    std::vector<unsigned char> pixels;
};

// One record of the texture or bump-map block. form: 0 RGBA pixels (raw texture), 1 PNG copy
// (texture) or packed heights (bump), 2 JPEG 2000 copy, 3 plain heights, -1 a small JPEG 2000
// bump record that clears its slot.
struct SlotIn {
    int index = 0;
    int32_t kind = 0, stored = 0;
    uint8_t opacity = 100, glowMode = 0;
    uint16_t glowValue = 0;
    int32_t width = 0, height = 0;
    int form = 0;
    std::vector<unsigned char> bytes;
};

// One embedded file: its name as stored (a file-name part) and its bytes.
struct FileIn {
    std::string name;
    char* data = nullptr;  // malloc'ed, handed to the scene's record as it is
    size_t size = 0;
    FileIn() = default;
    FileIn(FileIn&& o) noexcept : name(std::move(o.name)), data(o.data), size(o.size) { o.data = nullptr; }
    FileIn(const FileIn&) = delete;
    FileIn& operator=(const FileIn&) = delete;
    FileIn& operator=(FileIn&&) = delete;
    ~FileIn() { free(data); }
};

// The point-cloud values of one world object of the file: normal x, y, z and colour r, g, b, a
// per vertex.
struct PointsIn {
    int index;
    std::vector<float> values;
};

// What a load read, before the scene takes it.
struct Staged {
    char header[SCENE_FILE_HEADER];
    bool comment = false;
    char commentText[COMMENT_SIZE];
    bool thumbnail = false;
    std::vector<char> thumbnailBytes;
    int scriptForm = 0;
    bool scriptRead[4] = {};            // the script's text is in scripts[k] (else: empty)
    std::string scripts[4];
    bool parameters = false;
    int32_t parameterValues[16] = {};
    int smoothingForm = 0;
    std::vector<unsigned char> smoothing;
    int linksForm = 0;
    std::vector<LinkRecord> links;
    int keyframesForm = 0;
    std::unique_ptr<anim_class> anim;   // its tracks are released unless the scene takes them
    int view = 0;
    int32_t viewInts[5] = {};           // selected, previous, superRendu, ampoules, editMode
    unsigned char markers[4] = {};
    int32_t angle1 = 0, angle2 = 0, animPanel = 0, addedMode = 0, currentGroup = 0;
    float distance = 0;
    int32_t groupSelected[4] = {}, groupFlags[4] = {}, metaballs[2] = {};
    unsigned char groupAdded[4] = {};
    int environment = 0;
    float ambient[4] = {}, interior[4] = {}, daylight[4] = {}, extra[4] = {};
    CVector daylightVector{0, 0, 0}, multi{0, 0, 0};
    int lightsVersion = 0;
    std::vector<LightIn> lights;
    ObjectList precalc, world, added;
    std::vector<PoseIn> poses;
    std::vector<unsigned char> grouped;  // per added object decoded by a worker
    bool jobs = false;                   // the scene's workers decode objects until FinishObjects
    int plantsVersion = 0;
    std::vector<PlantIn> plants;
    int lightmapsVersion = 0, lightmapSide = 0;
    bool lightmapRecords = true;         // a version 5 block of 8 or fewer makes none
    bool lightmapMarks = false;          // FinishObjects marks the lightmaps the faces use
    std::vector<LightmapIn> lightmaps;
    int propertiesSize = 0;              // bytes of the added-object property table read
    unsigned char properties[SCENE_OBJECTS] = {};
    std::vector<TreeIn> trees;
    std::vector<NodeListIn> nodeLists;
    std::vector<MorphKeysIn> morphKeys;
    std::vector<WeightsIn> weights;
    ObjectList secondaries;              // index of each in secondaryOwners
    std::vector<int> secondaryOwners;
    std::vector<SlotIn> textures, bumps;
    bool bumpCopies = false;             // a bump record brought a packed or JPEG 2000 copy
    bool stopped = false;                // load option 0x8000: nothing read past the bump maps
    bool pendingText = false;
    std::string pendingTextBytes;
    int filesForm = 0;
    std::vector<FileIn> files;
    bool colours = false;
    uint32_t averageColours[SCENE_TEXTURES] = {};
    int pointTag = 0;                    // 1994 or 1997 when the point-cloud block was read
    int32_t pointSize = 0;
    std::vector<PointsIn> points;

    ~Staged() {
        if (anim) ANIM_ReleaseTracks(anim.get());
        for (TreeIn& t : trees) DeleteSceneTree(t.tree);
    }
};

// A bounded reading of the input with the first failure kept.
class Parser {
public:
    CDataReader& r;
    const char* path;
    std::string error;
    ZOR* scene = nullptr;                        // its job table decodes packed records
    int worldBase = 0, addedBase = 0;            // objects an import appends after
    unsigned options = 0;                        // the load's options
    explicit Parser(CDataReader& reader, const char* p) : r(reader), path(p) {}

    bool ok() const { return error.empty(); }
    int left() const { return r.size - r.cursor; }
    bool damaged(int at, const char* block) {
        if (ok()) {
            char text[1400];
            snprintf(text, sizeof text, "Error file %s damaged at byte %d (%s).", path, at, block);
            error = text;
        }
        return false;
    }
    bool unsupported(const char* block) {
        if (ok()) {
            char text[1400];
            snprintf(text, sizeof text, "Error file %s not supported (%s are not read by this version).", path, block);
            error = text;
        }
        return false;
    }
    // n more bytes are there, else the block is damaged where it ends.
    bool need(long long n, const char* block) {
        if (n < 0 || n > left()) return damaged(r.size, block);
        return true;
    }
};

bool ReadComment(Parser& p, Staged& s) {
    if (!Flag(s.header, 12)) return true;
    if (!p.need(COMMENT_SIZE, "comment")) return false;
    p.r.readData(s.commentText, COMMENT_SIZE);
    s.commentText[COMMENT_SIZE - 1] = 0;
    s.comment = true;
    return true;
}

bool ReadThumbnail(Parser& p, Staged& s) {
    if (!Flag(s.header, 15)) return true;
    if (!p.need(4, "thumbnail")) return false;
    const int at = p.r.cursor;
    const int32_t n = p.r.readInt();
    if (n < 0 || n > p.left()) return p.damaged(at, "thumbnail");
    s.thumbnailBytes.resize(n);
    p.r.readData(s.thumbnailBytes.data(), n);
    s.thumbnail = true;
    return true;
}

// A script of form 4 or 5: its length and text.
bool ReadScript(Parser& p, Staged& s, int k) {
    if (!p.need(4, "scripts")) return false;
    const int at = p.r.cursor;
    const int32_t n = p.r.readInt();
    if (n < 0 || n > p.left()) return p.damaged(at, "scripts");
    std::string text(n, '\0');
    p.r.readData(&text[0], n);
    text.resize(strnlen(text.c_str(), text.size()));
    s.scripts[k] = text;
    s.scriptRead[k] = n > 0;
    return true;
}

bool ReadScripts(Parser& p, Staged& s) {
    const int form = Flag(s.header, 14);
    if (form < 1 || form > 5) return true;
    s.scriptForm = form;
    if (form <= 3) {
        const int size = form == 1 ? 8192 : 131072;
        if (!p.need(size, "scripts")) return false;
        std::string text(size, '\0');
        p.r.readData(&text[0], size);
        text.resize(strnlen(text.c_str(), text.size()));
        s.scripts[0] = text;
        s.scriptRead[0] = true;
    } else if (!ReadScript(p, s, 0)) {
        return false;
    }
    if (form >= 3) {
        if (!p.need(64, "scripts")) return false;
        for (int32_t& v : s.parameterValues) v = p.r.readInt();
        s.parameters = true;
    }
    if (form == 5)
        for (int k = 1; k < 4; k++)
            if (!ReadScript(p, s, k)) return false;
    return true;
}

bool ReadSmoothing(Parser& p, Staged& s) {
    s.smoothingForm = Flag(s.header, 24);
    s.smoothing.assign(SMOOTHING_SIZE, 0);
    const int size = s.smoothingForm == 2 ? SMOOTHING_SIZE : (s.smoothingForm == 1 ? 2048 : 0);
    if (!p.need(size, "smoothing flags")) return false;
    p.r.readData(s.smoothing.data(), size);
    return true;
}

bool ReadLinks(Parser& p, Staged& s) {
    const int form = Flag(s.header, 27);
    if (form != 1 && form != 2) return true;
    s.linksForm = form;
    if (!p.need(4, "links")) return false;
    const int at = p.r.cursor;
    const int32_t count = p.r.readInt();
    if (count < 0 || count > SCENE_LINKS) return p.damaged(at, "links");
    s.links.resize(count);
    for (LinkRecord& l : s.links) {
        memset(&l, 0, sizeof l);
        const int recordAt = p.r.cursor;
        if (!p.need(8, "links")) return false;
        l.Parent = (int16_t)p.r.readWord();
        p.r.readWord();  // the first child again, read with the slots below
        int32_t n;
        if (form == 2) {
            n = (int16_t)p.r.readWord();
            l.WorldLink = (int16_t)p.r.readWord();
        } else {
            n = p.r.readInt();
        }
        if (n < 0 || n > LINK_CHILDREN) return p.damaged(recordAt, "links");
        l.NbChildren = (int16_t)n;
        if (!p.need((long long)n * (form == 2 ? 16 : 4), "links")) return false;
        for (int c = 0; c < 2 * n; c++) {
            const int16_t slot = (int16_t)p.r.readWord();
            if (c < n) l.Children[c] = slot;
        }
        if (form == 2)
            for (int c = 0; c < n; c++) l.Offsets[c] = p.r.readVector();
    }
    return true;
}

// The keyframes record after its "ANM" tag, from reader r (the file, or the unpacked frame of
// forms 7 and 8); `at` is the file offset failures name.
bool ReadKeyRecord(Parser& p, CDataReader& r, int form, int tagCount, anim_class& a, int at) {
    auto need = [&](long long n) { return (n >= 0 && n <= r.size - r.cursor) || p.damaged(at, "keyframes"); };
    const bool raw = form <= 6;
    if (!need(20 + tagCount + (raw ? 4 : 0) + 8)) return false;
    a.active = r.readInt();
    a.key = r.readInt();
    a.prevKey = r.readInt();
    const int32_t N = r.readInt();
    a.speed = r.readInt();
    memset(a.frameTags, 0, sizeof a.frameTags);
    r.readData(a.frameTags, tagCount);
    if (raw) r.readInt();  // "XXX"
    const int32_t W = r.readInt(), A = r.readInt();
    if (N < 0 || N >= MAX_FRAMES || W < 0 || W > ANIM_SLOTS || A < 0 || A > ANIM_SLOTS)
        return p.damaged(at, "keyframes");
    const long long F = (long long)N + 1;
    const long long camera = form >= 2 ? 40 + 40 * F : 0;
    const long long keyBytes = form >= 4 ? 4 : 0;
    const long long addedBytes = 24 + (form >= 3 ? 16 : 0) + (form >= 5 ? 4 : 0);
    const long long body = camera + W * (24 + (24 + keyBytes) * F) + A * (24 + addedBytes * F) + (raw ? 4 : 0);
    if (!need(body)) return false;
    if (F * ANIM_SLOTS * TRACK_BYTES_PER_FRAME > SCENE_TRACK_MEMORY_LIMIT) {
        char text[1400];
        snprintf(text, sizeof text, "Error file %s damaged at byte %d (keyframes: %d frames need more than %lld MB).",
                 p.path, at, (int)F, SCENE_TRACK_MEMORY_LIMIT >> 20);
        if (p.ok()) p.error = text;
        return false;
    }
    a.nbFrames = N;
    a.frame = N;
    ANIM_AllocateTracks(&a, (int)F);
    if (form >= 2) {
        a.startCamera = r.readVector();
        a.startTarget = r.readVector();
        a.startDecal = r.readVector();
        a.startZoom = r.readFloat();
        for (int k = 0; k < F; k++) {
            a.cameraKeys[k] = r.readVector();
            a.targetKeys[k] = r.readVector();
            a.decalKeys[k] = r.readVector();
            a.zoomKeys[k] = r.readFloat();
        }
    }
    for (int i = 0; i < W; i++) {
        a.startPosition[i] = r.readVector();
        a.startRotation[i] = r.readVector();
        for (int k = 0; k < F; k++) {
            a.positionKeys[i][k] = r.readVector();
            a.rotationKeys[i][k] = r.readVector();
            if (form == 4 || form == 5) a.poseKeys[i][k] = (float)r.readInt();
            else if (form >= 6) a.poseKeys[i][k] = r.readFloat();
        }
    }
    for (int j = 0; j < A; j++) {
        a.startPositionAdded[j] = r.readVector();
        a.startRotationAdded[j] = r.readVector();
        for (int k = 0; k < F; k++) {
            a.positionAddedKeys[j][k] = r.readVector();
            a.rotationAddedKeys[j][k] = r.readVector();
            CQuaternion& q = a.quaternionAddedKeys[j][k];
            if (form >= 3) {
                q.w = r.readFloat();
                q.x = r.readFloat();
                q.y = r.readFloat();
                q.z = r.readFloat();
            } else {
                q.Id();
            }
            if (form == 5) a.morphKeys[j][k] = (float)r.readInt();
            else if (form >= 6) a.morphKeys[j][k] = r.readFloat();
        }
    }
    // The slots the file does not give keep the zeroed tracks the allocation made (their pages
    // stay untouched).
    if (raw) r.readInt();  // "END"
    return true;
}

bool ReadKeyframes(Parser& p, Staged& s) {
    const int form = Flag(s.header, 13);
    if (form < 1 || form > 8) return true;
    s.keyframesForm = form;
    const int at = p.r.cursor;
    if (!p.need(4, "keyframes")) return false;
    p.r.readInt();  // "ANM"
    s.anim.reset(new anim_class());
    s.anim->speed = 10;
    if (form <= 6) return ReadKeyRecord(p, p.r, form, OLD_TAGS, *s.anim, at);
    CDataReader frame;
    if (Flag(s.header, 26)) frame.setRaw();
    const int used = frame.getLZ(p.r.data + p.r.cursor, p.left());
    if (used < 0) return p.damaged(p.r.cursor, "keyframes");
    const int frameAt = p.r.cursor;
    p.r.cursor += used;
    if (!ReadKeyRecord(p, frame, form, form == 8 ? ANIM_SLOTS : OLD_TAGS, *s.anim, frameAt)) return false;
    return true;
}

bool ReadView(Parser& p, Staged& s) {
    const int v = (uint16_t)Short(s.header, 292);
    s.view = v;
    if (v == 0) return true;
    const long long size = 5 * 4 + 4 * 5 + 4 + 16 + 4 + (v >= 2 ? 20 : 0) + (v >= 3 ? 8 : 0);
    if (!p.need(size, "view")) return false;
    for (int32_t& x : s.viewInts) x = p.r.readInt();
    s.markers[0] = p.r.readChar();
    s.angle1 = p.r.readInt();
    s.markers[1] = p.r.readChar();
    s.angle2 = p.r.readInt();
    s.markers[2] = p.r.readChar();
    s.distance = p.r.readFloat();
    s.markers[3] = p.r.readChar();
    s.animPanel = p.r.readInt();
    s.addedMode = p.r.readInt();
    for (int32_t& x : s.groupSelected) x = p.r.readInt();
    for (unsigned char& x : s.groupAdded) x = p.r.readChar();
    if (v >= 2) {
        for (int32_t& x : s.groupFlags) x = p.r.readInt();
        s.currentGroup = p.r.readInt();
    }
    if (v >= 3)
        for (int32_t& x : s.metaballs) x = p.r.readInt();
    return true;
}

bool ReadEnvironment(Parser& p, Staged& s) {
    const int e = Flag(s.header, 6);
    s.environment = e;
    if (e == 0) return true;
    if (!p.need(4 * (e == 1 ? 15 : (e == 3 ? 22 : 19)), "environment")) return false;
    for (float& x : s.ambient) x = p.r.readFloat();
    if (e != 1)
        for (float& x : s.interior) x = p.r.readFloat();
    for (float& x : s.daylight) x = p.r.readFloat();
    for (float& x : s.extra) x = p.r.readFloat();
    s.daylightVector = p.r.readVector();
    if (e == 3) s.multi = p.r.readVector();
    return true;
}

bool ReadLights(Parser& p, Staged& s) {
    int version = Word(s.header, 2);
    if (version == 0) return true;
    if (version < 0 || version > 5) version = 3;
    s.lightsVersion = version;
    if (!p.need(4, "lights")) return false;
    const int at = p.r.cursor;
    const int32_t n = p.r.readInt();
    if (n < 0 || n > NUMBER_OF_LIGHTS) return p.damaged(at, "lights");
    const int record = version <= 2 ? 32 : (version == 3 ? 36 : 44);
    if (!p.need((long long)n * record, "lights")) return false;
    s.lights.resize(n);
    for (LightIn& l : s.lights) {
        l.position = p.r.readVector();
        for (float& c : l.colour) c = p.r.readFloat();
        l.attenuation = p.r.readFloat();
        l.range = p.r.readFloat();
        if (version == 1) l.range = 12.0f;
        l.casting = version >= 3 ? p.r.readInt() : 1;
        l.falloff = version >= 4 ? p.r.readFloat() : 0.042f;
        l.detail = version >= 4 ? p.r.readInt() : 1;
    }
    return true;
}

// ------------------------------------------------------------------------------- world records in

int ReadCount(CDataReader& r, bool wide) { return wide ? r.readInt() : (int)r.readWord(); }

// Bytes a record needs at least for its vertices and faces.
long long RecordBody(const RecordForm& f, bool precalc, long long nv, long long nf) {
    const int e = f.encoding;
    if (precalc) {
        if (e == 0) return 28 * nv + 32 * nf;
        const int face = e == 1 ? 19 : (e == 2 ? 20 : (e == 3 ? 15 : 21));
        return (e == 1 ? 18 : 22) * nv + face * nf;
    }
    if (e == 0) return 20 * nv + 24 * nf;
    return 14 * nv + (e == 4 ? 18 : 12) * nf;
}

// The object's arrays for nv vertices and nf faces, cleared: a record holds only some fields of
// each vertex and face, and the others (colours, bone indices, corner mappings, lightmap
// numbers...) start at 0 rather than at whatever the heap held, which a save would write out.
void InitCleared(CObject3D& o, int nv, int nf) {
    if (!o.Init(nv, nf)) return;
    std::memset(static_cast<void*>(o.Vertices), 0, sizeof(CVertex) * (size_t)o.nVertices);
    if (o.Faces) std::memset(static_cast<void*>(o.Faces), 0, sizeof(CFace) * (size_t)o.nFaces);
}

// The counts fit the bytes left; the object is allocated for them.
bool StartRecord(CDataReader& r, const RecordForm& f, bool precalc, int nv, int nf, CObject3D& o) {
    if (r.overrun || nv < 0 || nf < 0 || (nv == 0 && nf > 0)) return false;
    if (RecordBody(f, precalc, nv, nf) > r.size - r.cursor) return false;
    if (nv > 0) InitCleared(o, nv, nf);
    return true;
}

bool FacesFit(const CObject3D& o) {
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& F = o.Faces[i];
        if ((unsigned)F.v0 >= (unsigned)o.nVertices || (unsigned)F.v1 >= (unsigned)o.nVertices ||
            (unsigned)F.v2 >= (unsigned)o.nVertices)
            return false;
    }
    return true;
}

void ReadQuantized(CDataReader& r, CVertex& v, const CVector& mn, const CVector& mx) {
    const unsigned short x = r.readWord(), y = r.readWord(), z = r.readWord();
    v.Stok = vmake(Unquantize(x, mn.x, mx.x), Unquantize(y, mn.y, mx.y), Unquantize(z, mn.z, mx.z));
}

void KeepBox(CObject3D& o, const CVector& mn, const CVector& mx) {
    const float b[6] = {mn.x, mx.x, mn.y, mx.y, mn.z, mx.z};
    KeepBox(o, b);
}

bool ReadWorldRecord(CDataReader& r, const RecordForm& f, CObject3D& o) {
    memset(o.Name, 0, sizeof o.Name);
    const bool compact = f.encoding != 0, wide = !compact || f.encoding == 4;
    if (!f.packed) {
        if (r.size - r.cursor < 128 + 8 + 24 + 4 + 96 + 32 + 8 + (f.tagged ? 4 : 0)) return false;
        r.readData(o.Name, 128);
        o.Name[127] = 0;
        const int nv = r.readInt(), nf = r.readInt();
        o.Coo = r.readVector();
        o.Rot = r.readVector();
        o.SceneValues[0] = r.readInt();
        for (float& v : o.Rare->Params) v = r.readFloat();
        for (int k = 0; k < 8; k++) r.readInt();
        o.SceneValues[1] = r.readInt();
        const int kind = r.readInt();
        if (f.tagged) o.SceneValues[2] = r.readInt();
        if (!StartRecord(r, f, false, nv, nf, o)) return false;
        o.Status = kind;  // Init clears it
        for (int i = 0; i < o.nVertices; i++) {
            o.Vertices[i].Stok = r.readVector();
            o.Vertices[i].Map = r.readMap();
        }
        for (int i = 0; i < o.nFaces; i++) {
            CFace& F = o.Faces[i];
            F.v0 = r.readInt();
            F.v1 = r.readInt();
            F.v2 = r.readInt();
            F.nT = (short)r.readWord();
            F.nT2 = (short)r.readWord();
            F.ref = r.readChar();
            F.Flag = r.readChar();
            r.readWord();
            F.tag = r.readInt();
            F.tag2 = 0;
        }
        return !r.overrun && FacesFit(o);
    }
    r.readData(o.Name, compact ? 64 : 128);
    o.Name[127] = 0;
    const int nv = ReadCount(r, wide), nf = ReadCount(r, wide);
    if (f.properties) {
        const int v = r.readInt();
        o.SceneValues[5] = (v & 0x400) ? 1 : 0;
        o.SceneValues[3] = (v & 0x400) ? v - 1024 : v;
    }
    if (f.extra) o.SceneValues[4] = r.readInt();
    o.Coo = r.readVector();
    o.Rot = r.readVector();
    o.SceneValues[0] = compact ? r.readChar() : r.readInt();
    for (float& v : o.Rare->Params) v = r.readFloat();
    if (f.pairs)
        for (int i = 0; i < 6; i++) {
            o.LoaderValues[i] = r.readInt();
            SetWorldValue(o, i, r.readFloat());
        }
    o.SceneValues[1] = ReadCount(r, !compact);
    const int kind = ReadCount(r, !compact);
    if (f.tagged) o.SceneValues[2] = ReadCount(r, !compact);
    CVector mn = vmake(0, 0, 0), mx = vmake(0, 0, 0);
    if (compact) {
        mn = r.readVector();
        mx = r.readVector();
    }
    if (!StartRecord(r, f, false, nv, nf, o)) return false;
    o.Status = kind;  // Init clears it
    if (compact) KeepBox(o, mn, mx);
    for (int i = 0; i < o.nVertices; i++) {
        if (compact) ReadQuantized(r, o.Vertices[i], mn, mx);
        else o.Vertices[i].Stok = r.readVector();
        o.Vertices[i].Map = r.readMap();
    }
    for (int i = 0; i < o.nFaces; i++) {
        CFace& F = o.Faces[i];
        F.v0 = ReadCount(r, wide);
        F.v1 = ReadCount(r, wide);
        F.v2 = ReadCount(r, wide);
        F.nT = compact ? (short)r.readWord() : (short)r.readInt();
        F.ref = r.readChar();
        F.Flag = r.readChar();
        if (compact) {
            F.tag = r.readWord();
        } else {
            r.readWord();
            F.tag = r.readInt();
        }
        F.tag2 = 0;
    }
    return !r.overrun && FacesFit(o);
}

bool ReadPrecalcRecord(CDataReader& r, const RecordForm& f, CObject3D& o) {
    const int e = f.encoding;
    const bool compact = e != 0, wide = !compact || e == 4;
    const int nv = ReadCount(r, wide), nf = ReadCount(r, wide);
    o.Coo = r.readVector();
    o.Rot = r.readVector();
    CVector mn = vmake(0, 0, 0), mx = vmake(0, 0, 0);
    if (compact) {
        mn = r.readVector();
        mx = r.readVector();
    }
    if (!StartRecord(r, f, true, nv, nf, o)) return false;
    if (compact) KeepBox(o, mn, mx);
    for (int i = 0; i < o.nVertices; i++) {
        CVertex& v = o.Vertices[i];
        if (compact) ReadQuantized(r, v, mn, mx);
        else v.Stok = r.readVector();
        v.Map = r.readMap();
        if (e == 1) {
            const float u = r.readWord() / 65535.0f;
            v.Map2.x = u;
            v.Map2.y = r.readWord() / 65535.0f;
        } else {
            v.Map2 = r.readMap();
        }
    }
    if (e >= 3) {
        for (int i = 0; i < o.nFaces; i++) {
            CFace& F = o.Faces[i];
            F.v0 = ReadCount(r, wide);
            F.v1 = ReadCount(r, wide);
            F.v2 = ReadCount(r, wide);
        }
        for (int i = 0; i < o.nFaces; i++) {
            CFace& F = o.Faces[i];
            const int v = r.readInt24();
            F.nT = (short)(v & 2047);
            F.tag = (v >> 11) & 7;
            F.ref = (unsigned char)((v >> 14) & 3);
            F.Flag = (unsigned char)((v >> 16) & 15);
        }
        for (int i = 0; i < o.nFaces; i++) o.Faces[i].nL = r.readInt24();
        for (int i = 0; i < o.nFaces; i++) o.Faces[i].nLV = r.readInt24();
    } else {
        for (int i = 0; i < o.nFaces; i++) {
            CFace& F = o.Faces[i];
            F.v0 = ReadCount(r, wide);
            F.v1 = ReadCount(r, wide);
            F.v2 = ReadCount(r, wide);
            if (compact) {
                F.nT = (short)r.readWord();
            } else if (f.packed) {
                F.nT = (short)r.readInt();
            } else {
                F.nT = (short)r.readWord();
                F.nT2 = (short)r.readWord();
            }
            F.nL = r.readInt();
            F.nLV = r.readInt();
            F.ref = r.readChar();
            F.Flag = r.readChar();
            if (e == 1) F.tag = r.readChar();
            else if (e == 2) F.tag = r.readWord();
            else {
                r.readWord();
                F.tag = r.readInt();
            }
        }
    }
    for (int i = 0; i < o.nFaces; i++) o.Faces[i].tag2 = 0;
    return !r.overrun && FacesFit(o);
}

// A block of object records in one of the arrangements the loading thread reads itself: raw
// records after an int32 count, or one frame holding the count (a word in compact encodings)
// and every record, which must fill it exactly (one frame per record goes to the workers:
// StartObjectJobs). More than 8192 objects damage the block.
bool ReadObjectBlock(Parser& p, const char* h, const char* what, bool packed, bool wideCount,
                     const std::function<bool(CDataReader&)>& record) {
    const int at = p.r.cursor;
    if (!packed) {
        if (!p.need(4, what)) return false;
        const int n = p.r.readInt();
        if (n < 0 || n > SCENE_OBJECTS) return p.damaged(at, what);
        for (int i = 0; i < n; i++) {
            const int recordAt = p.r.cursor;
            if (!record(p.r)) return p.damaged(recordAt, what);
        }
        return true;
    }
    CDataReader r;
    if (Flag(h, 26)) r.setRaw();
    const int used = r.getLZ(p.r.data + p.r.cursor, p.left());
    if (used < 0) return p.damaged(at, what);
    p.r.cursor += used;
    const int n = ReadCount(r, wideCount);
    if (r.overrun || n < 0 || n > SCENE_OBJECTS) return p.damaged(at, what);
    for (int i = 0; i < n; i++)
        if (!record(r)) return p.damaged(at, what);
    return r.cursor == r.size || p.damaged(at, what);
}

// ------------------------------------------------------------------------------- added records in

CRGBA ColourOf(uint32_t v) {
    CRGBA c;
    c.Init((v & 255) * 0.003921569f, (v >> 8 & 255) * 0.003921569f, (v >> 16 & 255) * 0.003921569f,
           (v >> 24 & 255) * 0.003921569f);
    return c;
}

// The attribute text, bounded: the raw form's 4096-byte buffer, 2047 characters in frames.
bool ReadText(CDataReader& r, bool raw, char*& out) {
    const int limit = raw ? 4095 : 2047;
    const int left = r.size - r.cursor;
    const char* start = r.data + r.cursor;
    const void* end = memchr(start, 0, (size_t)std::min(left, limit + 1));
    if (!end) return false;  // unterminated or too long
    const int n = (int)((const char*)end - start);
    r.cursor += n + 1;
    free(out);
    out = nullptr;
    if (raw && n == 0) return true;  // the raw form's empty text is no text
    out = (char*)malloc((size_t)n + 1);
    memcpy(out, start, (size_t)n + 1);
    return true;
}

bool ReadAddedRecord(CDataReader& r, const AddedForm& f, int index, CObject3D& o, std::vector<PoseIn>& poses) {
    const bool compact = f.encoding != 0, wide = !compact || f.encoding == 4;
    memset(o.Name, 0, sizeof o.Name);
    o.Radius = -1.0f;
    o.SceneValues[2] = 0;
    r.readData(o.Name, compact ? 64 : 128);
    o.Name[127] = 0;
    o.Status2 = f.tagShadow ? r.readInt() : 2;
    const int nv = ReadCount(r, wide), nf = ReadCount(r, wide);
    if (f.packed && f.properties) o.SceneValues[3] = r.readInt();
    o.Coo = r.readVector();
    o.Rot = r.readVector();
    const int kind = ReadCount(r, !compact);
    const int keys = ReadCount(r, !compact);
    o.Rare->SecondTexture = f.packed && f.texture2 ? (r.readChar() ? 1 : 0) : 0;
    if (r.overrun || keys < 0 || keys > 1024 || nv < 0 || nf < 0 || (nv == 0 && nf > 0)) return false;
    if (f.attributes) {
        if (!ReadText(r, !f.packed, o.KeyNames)) return false;
        for (int n = 0;; n++) {
            const int slot = r.readInt();
            if (slot == -1) break;
            if (r.overrun || slot < 0 || slot > 3 || n >= 4) return false;
            PoseIn p{index, slot, {}};
            p.value.Position = r.readVector();
            p.value.Rotation = r.readVector();
            p.value.Scale = r.readVector();
            poses.push_back(p);
        }
    }
    // At least the maps and one position per vertex, and the indices of every face.
    const long long perVertex = keys ? 8 + (long long)keys * (compact ? 6 : 12) : (compact ? 14 : 20);
    const long long least = nv * perVertex + (long long)nf * (wide ? 12 : 6);
    if (r.overrun || least > r.size - r.cursor) return false;
    if (nv > 0) InitCleared(o, nv, nf);
    o.Status = kind;  // Init clears it
    if (keys > 0) {
        for (int i = 0; i < nv; i++) o.Vertices[i].Map = r.readMap();
        for (int k = 0; k < keys; k++) {
            if (r.size - r.cursor < (long long)nv * (compact ? 6 : 12)) return false;
            o.Keys[k] = new float[(size_t)nv * 6]();
            o.nKeys = k + 1;
            CVector mn = vmake(0, 0, 0), mx = vmake(0, 0, 0);
            if (compact) {
                mn = r.readVector();
                mx = r.readVector();
            }
            for (int i = 0; i < nv; i++) {
                float* p = o.Keys[k] + 6 * i;
                if (compact) {
                    const unsigned short x = r.readWord(), y = r.readWord(), z = r.readWord();
                    p[0] = Unquantize(x, mn.x, mx.x);
                    p[1] = Unquantize(y, mn.y, mx.y);
                    p[2] = Unquantize(z, mn.z, mx.z);
                } else {
                    const CVector v = r.readVector();
                    p[0] = v.x;
                    p[1] = v.y;
                    p[2] = v.z;
                }
            }
        }
        for (int i = 0; i < nv; i++) o.Vertices[i].Stok = vmake(o.Keys[0][6 * i], o.Keys[0][6 * i + 1], o.Keys[0][6 * i + 2]);
        // The attribute text sits where an object keeps its key names, one per key: empty names
        // follow it, so that whatever measures the names (an object record's writer) stays in it.
        if (o.KeyNames && keys > 1) {
            const size_t n = strlen(o.KeyNames);
            char* names = (char*)realloc(o.KeyNames, n + (size_t)keys);
            if (!names) return false;
            memset(names + n + 1, 0, (size_t)keys - 1);
            o.KeyNames = names;
        }
    } else {
        CVector mn = vmake(0, 0, 0), mx = vmake(0, 0, 0);
        if (compact) {
            mn = r.readVector();
            mx = r.readVector();
            KeepBox(o, mn, mx);
        }
        for (int i = 0; i < nv; i++) {
            if (compact) ReadQuantized(r, o.Vertices[i], mn, mx);
            else o.Vertices[i].Stok = r.readVector();
            o.Vertices[i].Map = r.readMap();
        }
        if (f.perObject || !f.packed) {
            if (o.Status == 88)
                for (int i = 0; i < nv; i++) {
                    o.Vertices[i].Norm = r.readVector();
                    o.Vertices[i].Diffuse = ColourOf(r.readUInt());
                }
            else if (o.Status == 99)
                for (int i = 0; i < nv; i++) o.Vertices[i].Diffuse = ColourOf(r.readUInt());
        }
    }
    const bool second = f.packed && f.texture2 && o.Rare->SecondTexture;
    for (int i = 0; i < o.nFaces; i++) {
        CFace& F = o.Faces[i];
        F.v0 = ReadCount(r, wide);
        F.v1 = ReadCount(r, wide);
        F.v2 = ReadCount(r, wide);
        F.tag = 0;
        F.tag2 = 0;
        F.ref = 0;
        if (!f.packed) {
            F.nT = (short)r.readWord();
            F.nT2 = (short)r.readWord();
            continue;
        }
        F.nT = (short)ReadCount(r, !compact);
        F.nT2 = second ? (short)ReadCount(r, !compact) : 0;
        if (f.texture2 == 2) F.ref = r.readChar();
    }
    return !r.overrun && FacesFit(o);
}


// Vertex pointers and normals of a decoded added object. Bit 0x10 of its shadow tag smooths
// faces of one texture together (their tags carry the texture meanwhile).
unsigned char AddedNormals(CObject3D& o) {
    if (!o.Vertices) return 0;
    o.SetFaces();
    unsigned char grouped = 0;
    if (o.Status2 & 0x10) {
        for (int i = 0; i < o.nFaces; i++) o.Faces[i].tag = o.Faces[i].nT;
        o.CalculateNormalsSmoothingGroups2();
        for (int i = 0; i < o.nFaces; i++) o.Faces[i].tag = 0;
        grouped = 1;
    } else {
        o.CalculateNormals(-1);
    }
    TestAndNormalize(&o);
    return grouped;
}

// Vertex pointers and normals of a world record (and its radius) and of a precalculated copy:
// made by the worker that decoded the record, or when the scene takes the arrangements that
// the loading thread reads.
void WorldNormals(CObject3D& w, int encoding) {
    if (!w.Vertices) return;
    w.SetFaces();
    if (encoding != 0 && w.SceneValues[5] == 1) w.CalculateNormalsSmoothingGroups2();
    else w.CalculateNormals(-1);
    w.Radius = w.CalculateRadius();
}

void PrecalcNormals(CObject3D& o) {
    if (!o.Vertices) return;
    o.SetFaces();
    o.CalculateNormals(-1);
}

// Job kinds besides the added records (0 plain, 1 compact) and the secondary records (22).
constexpr int JOB_WORLD = 30, JOB_PRECALC = 31;

const char* JobBlock(int kind) {
    switch (kind) {
    case JOB_WORLD: return "world objects";
    case JOB_PRECALC: return "precalculated world";
    case 22: return "secondary objects";
    default: return "added objects";
    }
}

}  // namespace

// One packed frame handed to the workers, and what they made of it.
struct LZJob {
    int recordNumber = 0, kind = 0;
    const char* frame = nullptr;
    int length = 0;
    CObject3D* object = nullptr;
    std::vector<PoseIn> poses;
    bool ok = false;
    bool noMemory = false;      // the decoding ran out of memory
    unsigned char grouped = 0;  // normals smoothed across faces of one texture
};

// The jobs between two waits. Workers (at most the budget, one more for every SCENE_LOAD_GRAIN
// raw bytes of published frames: a thread costs more than a small object) take the published
// jobs in turn while the starting thread goes on, and stay until the wait, which takes what is
// left. The records stay until the loader takes them, so results are applied in record order
// whichever worker ran first. No locks: a job is published (release) after its record is
// complete, and its busy mark cleared (release) after its object.
struct LZPool {
    std::vector<std::unique_ptr<LZJob>> records;  // every job since the loader last took them
    LZJob* queue[SCENE_LZ_JOBS] = {};              // by slot, read by the workers
    std::atomic<int> published{0}, next{0};
    std::atomic<bool> closing{false};              // the wait: workers end once nothing is left
    std::mutex lock;                               // with `more`: a worker without a job sleeps
    std::condition_variable more;                  // until one is published or the pool closes
    long long publishedBytes = 0;                  // raw bytes of the published frames (starting thread)
    HelperGroup workers;                           // kept helpers, each in Work until the wait
    int started = 0;                               // workers started since the last wait
};

namespace {

bool ReadSecondaryRecord(CDataReader& r, CObject3D& o);

int LZBudget() {
    if (SCENE_LOAD_WORKERS < 0) return 0;
    return SCENE_LOAD_WORKERS > 0 ? SCENE_LOAD_WORKERS : AllowedProcessors() + 1;
}

// A worker's whole job: unpack, decode, then the vertex pointers and normals. Running out of
// memory fails the job (the load reports it), never the worker.
void RunJob(ZOR& z, LZJob& job) {
    const char* h = z.LZHeader ? z.LZHeader : z.FileHeader;
    CObject3D& o = *job.object;
    try {
        CDataReader r;
        if (Flag(h, 26)) r.setRaw();
        bool ok = r.getLZ(job.frame, job.length) == job.length;
        if (ok) {
            switch (job.kind) {
            case 22: ok = ReadSecondaryRecord(r, o); break;
            case JOB_WORLD: ok = ReadWorldRecord(r, FormOf(h), o); break;
            case JOB_PRECALC: ok = ReadPrecalcRecord(r, FormOf(h), o); break;
            default: ok = ReadAddedRecord(r, AddedFormOf(h), job.recordNumber, o, job.poses);
            }
        }
        job.ok = ok && r.cursor == r.size;
        if (!job.ok) return;
        if (job.kind == JOB_WORLD) WorldNormals(o, Flag(h, 8));
        else if (job.kind == JOB_PRECALC) PrecalcNormals(o);
        else job.grouped = AddedNormals(o);
    } catch (const std::bad_alloc&) {
        job.ok = false;
        job.noMemory = true;
    }
}

// Takes published jobs until none is left: a worker (`stay`) then sleeps until more are published
// or the wait closes the pool; the wait itself takes the jobs no worker took.
void Work(ZOR& z, bool stay) {
    LZPool& pool = *z.LZJobs;
    for (;;) {
        int j = pool.next.load(std::memory_order_relaxed);
        if (j < pool.published.load(std::memory_order_acquire)) {
            if (!pool.next.compare_exchange_weak(j, j + 1, std::memory_order_acq_rel)) continue;
            RunJob(z, *pool.queue[j]);
            z.LZBusy[j].store(0, std::memory_order_release);
            continue;
        }
        if (!stay) return;
        std::unique_lock<std::mutex> g(pool.lock);
        if (pool.closing.load(std::memory_order_acquire)) return;
        pool.more.wait(g, [&] {
            return pool.closing.load(std::memory_order_acquire) ||
                   pool.next.load(std::memory_order_relaxed) < pool.published.load(std::memory_order_acquire);
        });
    }
}

// The records of the jobs since the last take, in the order they were started (after a wait).
std::vector<std::unique_ptr<LZJob>> TakeLZJobs(ZOR& z) {
    std::vector<std::unique_ptr<LZJob>> out;
    if (z.LZJobs) out.swap(z.LZJobs->records);
    return out;
}

}  // namespace

int ZOR::InitLZ() {
    for (int i = 0; i < SCENE_LZ_JOBS; i++) LZBusy[i].store(0, std::memory_order_relaxed);
    LZJobCount = 0;
    LZThreads = LZBudget();
    if (LZJobs) {
        LZJobs->published.store(0, std::memory_order_relaxed);
        LZJobs->next.store(0, std::memory_order_relaxed);
        LZJobs->publishedBytes = 0;
    }
    return LZThreads;
}

int ZOR::LZGetAdded(int recordNumber, CObject3D* object, int kind, const char* frame, int frameLength) {
    if (!LZJobs) LZJobs = new LZPool;
    if (LZJobCount >= SCENE_LZ_JOBS) WaitLZ();
    LZPool& pool = *LZJobs;
    pool.records.emplace_back(new LZJob);
    LZJob& job = *pool.records.back();
    job.recordNumber = recordNumber;
    job.kind = kind;
    job.frame = frame;
    job.length = frameLength;
    job.object = object;
    const int slot = LZJobCount++;
    LZBusy[slot].store(1, std::memory_order_relaxed);
    pool.queue[slot] = &job;
    pool.published.store(LZJobCount, std::memory_order_release);
    {
        // A worker tests for a job under the lock before it sleeps: taking it here orders the
        // publication before that test or the wake-up after it.
        std::lock_guard<std::mutex> g(pool.lock);
    }
    pool.more.notify_one();
    int32_t raw = 0;
    if (frameLength >= 8) memcpy(&raw, frame + 4, 4);
    pool.publishedBytes += std::max(raw, 0);
    const long long grain = std::max(SCENE_LOAD_GRAIN, 1LL);
    if (pool.started >= LZThreads || pool.publishedBytes < grain * (long long)(pool.started + 1)) return 0;
    if (!pool.workers.Start([this] { Work(*this, true); })) return -1;
    pool.started++;
    return 0;
}

bool ZOR::isLZ() {
    for (int i = 0; i < LZJobCount; i++)
        if (LZBusy[i].load(std::memory_order_acquire)) return true;
    return false;
}

int ZOR::WaitLZ() {
    if (LZJobs) {
        {
            std::lock_guard<std::mutex> g(LZJobs->lock);
            LZJobs->closing.store(true, std::memory_order_release);
        }
        LZJobs->more.notify_all();
        Work(*this, false);
        LZJobs->workers.Wait();
        LZJobs->started = 0;
        LZJobs->closing.store(false, std::memory_order_relaxed);
    }
    return InitLZ();
}

void ZOR::FreeLZ() {
    WaitLZ();
    delete LZJobs;
    LZJobs = nullptr;
}

namespace {

// A frame in the input: where it starts and its bytes.
struct FrameAt {
    int at = 0, length = 0;
    int index = 0;  // the added object a secondary record belongs to
};

// The frame that starts at the reader's cursor, stepped over.
bool FindFrame(Parser& p, FrameAt& frame, const char* what) {
    frame.at = p.r.cursor;
    if (!p.need(8, what)) return false;
    const int32_t packed = p.r.readInt();
    if (packed < 0 || packed > p.left() - 4) return p.damaged(frame.at, what);
    frame.length = packed + 8;
    p.r.cursor = frame.at + frame.length;
    return true;
}

// A block of one frame per record: the loading thread only finds the frames and puts a new
// object per record into `out`; the workers unpack and decode them (as `kind`) while it reads
// the next blocks, until FinishObjects.
bool StartObjectJobs(Parser& p, Staged& s, ObjectList& out, int kind) {
    const char* what = JobBlock(kind);
    const int at = p.r.cursor;
    if (!p.need(4, what)) return false;
    const int n = p.r.readInt();
    if (n < 0 || n > SCENE_OBJECTS) return p.damaged(at, what);
    std::vector<FrameAt> frames(n);
    for (FrameAt& frame : frames)
        if (!FindFrame(p, frame, what)) return false;
    // Every object is in the list before its job starts; none is touched before the wait.
    const size_t first = out.items.size();
    for (int i = 0; i < n; i++) out.items.push_back(new CObject3D());
    s.jobs = true;
    for (int i = 0; i < n; i++)
        p.scene->LZGetAdded(i, out.items[first + i], kind, p.r.data + frames[i].at, frames[i].length);
    return true;
}

bool ReadWorldBlock(Parser& p, Staged& s, bool precalc) {
    const char* h = s.header;
    const RecordForm f = FormOf(h);
    ObjectList& out = precalc ? s.precalc : s.world;
    const int kind = precalc ? JOB_PRECALC : JOB_WORLD;
    if (f.packed && f.perObject) {
        out.normalsMade = true;
        return StartObjectJobs(p, s, out, kind);
    }
    return ReadObjectBlock(p, h, JobBlock(kind), f.packed, f.encoding == 0, [&](CDataReader& r) {
        out.items.push_back(new CObject3D());
        CObject3D& o = *out.items.back();
        return precalc ? ReadPrecalcRecord(r, f, o) : ReadWorldRecord(r, f, o);
    });
}

// The added objects block: its objects into s.added, its pose entries into s.poses, in record
// order (those of per-object frames when their jobs are taken).
bool ReadAddedBlock(Parser& p, Staged& s) {
    const char* h = s.header;
    const AddedForm f = AddedFormOf(h);
    if (f.packed && f.perObject) return StartObjectJobs(p, s, s.added, f.encoding != 0 ? 1 : 0);
    return ReadObjectBlock(p, h, "added objects", f.packed, f.encoding == 0, [&](CDataReader& r) {
        const int index = (int)s.added.items.size();
        s.added.items.push_back(new CObject3D());
        return ReadAddedRecord(r, f, index, *s.added.items.back(), s.poses);
    });
}

std::vector<char> UsedLightmaps(ObjectList& precalc, int n);

// Waits for the object jobs and takes what they made in record order. A damaged record comes
// before anything the loading thread found wrong meanwhile, later in the file. The lightmaps
// a version-5 block keeps follow the precalculated copies' faces, complete from here on.
bool FinishObjects(Parser& p, Staged& s) {
    if (s.jobs) {
        p.scene->WaitLZ();
        s.jobs = false;
        bool failed = false;
        for (const std::unique_ptr<LZJob>& job : TakeLZJobs(*p.scene)) {
            if (!failed && !job->ok) {
                failed = true;
                p.error.clear();
                const char* what = job->noMemory ? "not enough memory for its content" : JobBlock(job->kind);
                p.damaged((int)(job->frame - p.r.data), what);
            }
            if (job->kind != JOB_WORLD && job->kind != JOB_PRECALC) {
                s.poses.insert(s.poses.end(), job->poses.begin(), job->poses.end());
                s.grouped.push_back(job->grouped);
            }
        }
    }
    if (p.ok() && s.lightmapMarks) {
        s.lightmapMarks = false;
        const std::vector<char> used = UsedLightmaps(s.precalc, (int)s.lightmaps.size());
        for (size_t i = 0; i < s.lightmaps.size(); i++) s.lightmaps[i].patch = used[i] != 0;
    }
    return p.ok();
}

// ------------------------------------------------------------------------------- plants

// Entry sizes of plant block versions 1 to 3.
constexpr int PLANT_ENTRY[4] = {0, 92, 96, 128};

// The plants block: one frame holding the count and the entries, which must fill it exactly.
// Plants are built by the plant generator: without it a file holding plants is refused.
bool ReadPlants(Parser& p, Staged& s) {
    const int v = Flag(s.header, 5);
    if (v == 0) return true;
    if (v > 3) return p.unsupported("plants of this version");
    const char* what = "plants";
    const int at = p.r.cursor;
    CDataReader r;
    if (Flag(s.header, 26)) r.setRaw();
    const int used = r.getLZ(p.r.data + p.r.cursor, p.left());
    if (used < 0) return p.damaged(at, what);
    p.r.cursor += used;
    const int n = r.readInt();
    if (r.overrun || n < 0 || n > SCENE_OBJECTS || (long long)n * PLANT_ENTRY[v] != r.size - r.cursor)
        return p.damaged(at, what);
    s.plantsVersion = v;
    if (n > 0 && (!VEGETAL_GEN || !VEGETAL_RELEASE)) {
        char text[1400];
        snprintf(text, sizeof text, "Error file %s not supported (the plant generator is not linked).", p.path);
        if (p.ok()) p.error = text;
        return false;
    }
    s.plants.resize(n);
    for (PlantIn& e : s.plants) {
        int32_t fields[18] = {};
        float* f = reinterpret_cast<float*>(fields);  // the record mixes int32 and float32 fields
        fields[0] = r.readInt();
        for (int k = 1; k < 10; k++) f[k] = r.readFloat();
        if (v == 3) {
            const float second = r.readFloat();
            fields[10] = std::isfinite(second) && std::fabs(second) < 2e9f ? (int32_t)second : 0;
            for (int k = 11; k < 18; k++) f[k] = r.readFloat();
        } else {
            fields[10] = fields[0];  // older blocks: the second top level is the first
        }
        memcpy(e.record, fields, sizeof fields);
        for (int32_t& t : e.textures) t = r.readInt();
        for (int32_t& b : e.bumps) b = r.readInt();
        e.position = r.readVector();
        e.onlyLeaves = v >= 2 ? r.readInt() : 0;
    }
    return true;
}

// ------------------------------------------------------------------------------- lightmaps

// The filter type of a packed lightmap by the packing word (header word 15), -1 for an unknown word.
int LightmapPacking(int word, bool rgb) {
    if (word == 0) return 0;
    if (word == 1) return 2;
    if (word == 2) return rgb ? 4 : 3;
    return -1;
}

// Unpacks `length` bytes at the reader's cursor to `raw` bytes with the filter `type`.
bool UnpackLightmap(Parser& p, int length, int type, int raw, std::vector<unsigned char>& out) {
    Inflate rec{(uint32_t)type, length, (uint32_t)raw, p.r.data + p.r.cursor};
    char* bytes = DeflateDatas(&rec);
    if (!bytes) throw std::bad_alloc();
    p.r.cursor += length;
    out.assign(bytes, bytes + raw);
    free(bytes);
    return true;
}

// Version 5 used-marks: the lightmaps that the first precalculated copies' faces name (with
// their neighbours by the distance of the face's two numbers); the fixed pages 0 to 7 always.
std::vector<char> UsedLightmaps(ObjectList& precalc, int n) {
    std::vector<char> used(n, 0);
    for (int i = 0; i < 8 && i < n; i++) used[i] = 1;
    auto mark = [&](long long k) {
        if (k >= 0 && k < n) used[k] = 1;
    };
    static const std::vector<int> around[7] = {{-1}, {1}, {-1, 1, 2}, {3}, {3, 4}, {1, 3, 5}, {-1, 1, 2, 3, 4, 5, 6}};
    for (CObject3D* o : precalc.items)
        for (int k = 0; o && k < o->nFaces; k++) {
            CFace& F = o->Faces[k];
            const int a = F.nLV;
            if (a <= 0 || a >= n) continue;
            mark(a);
            const long long d = (long long)F.nL - a;
            if (d == -1) mark(a - 1);
            else if (d >= 1 && d <= 6)
                for (int step : around[d]) mark((long long)a + step);
            if (F.nL < 0) F.nL = 0;
        }
    return used;
}

// The lightmaps block: every length, scale code and edge is checked against the buffers the
// device takes (edges up to 128 texels, packed lightmaps up to twice their raw size).
bool ReadLightmaps(Parser& p, Staged& s) {
    const char* h = s.header;
    const int v = Word(h, 11), world = Word(h, 10);
    if ((v != 1 && v != 2 && v != 3 && v != 5) || world == 0) return true;
    const char* what = "lightmaps";
    const int at = p.r.cursor;
    if (!p.need(8, what)) return false;
    const int side = p.r.readInt(), n = p.r.readInt();
    s.lightmapsVersion = v;
    s.lightmapSide = side;
    if (n == 0) return true;
    if (n < 0 || side < 4 || side > TILE_LIGHTMAPS || side % 4) return p.damaged(at, what);
    const bool rgb = v == 5 || (v == 3 && Flag(h, 1) == 1);
    const int type = LightmapPacking(Word(h, 15), rgb);
    if ((v == 2 || v == 3) && type < 0) return p.damaged(at, what);
    const long long full = (long long)side * side;
    long long staged = 0;
    s.lightmaps.reserve((size_t)std::min(n, 65536));
    for (int i = 0; i < n; i++) {
        const int lightmapAt = p.r.cursor;
        LightmapIn l{4, !rgb, true, {}};
        if (v >= 3) {
            if (!p.need(4, what)) return false;
            l.code = p.r.readInt();
            // The device makes lightmaps of 1, 2 and 4 cells only.
            if (l.code != 1 && l.code != 2 && l.code != 4) return p.damaged(lightmapAt, what);
        }
        const int e = side * l.code / 4;
        const int bytes = e * e * (l.rgba ? 4 : 3);
        staged += bytes;
        if (staged > SCENE_TRACK_MEMORY_LIMIT) return p.damaged(lightmapAt, "lightmaps: more pixels than memory allows");
        if (v == 1 || v == 5) {
            if (!p.need(bytes, what)) return false;
            l.pixels.assign(p.r.data + p.r.cursor, p.r.data + p.r.cursor + bytes);
            p.r.cursor += bytes;
        } else {
            if (!p.need(4, what)) return false;
            const int32_t length = p.r.readInt();
            if (length < 0 || length > 8 * full || !p.need(length, what)) return p.damaged(lightmapAt, what);
            if (!UnpackLightmap(p, length, type, (int)(full * (l.rgba ? 4 : 3)), l.pixels)) return false;
            l.pixels.resize(bytes);  // a smaller lightmap uses the first e x e pixels
        }
        s.lightmaps.push_back(std::move(l));
    }
    if (v == 5 && world >= 2) {
        if (n <= 8) {
            s.lightmapRecords = false;
        } else {
            s.lightmapMarks = true;
        }
    }
    return true;
}

// ------------------------------------------------------------------------------- skeletons, morph keys

// The tree body version of a bone trees block version (1 to 10), 0 when unknown.
int TreeBodyVersion(int v) {
    static const int bodies[] = {0, 0, 1001, 1001, 1002, 1003, 1003, 1004, 1005, 1006, 1007};
    return v >= 1 && v <= 10 ? bodies[v] : -1;
}

bool ReadTrees(Parser& p, Staged& s) {
    const int v = Word(s.header, 9);
    if (v == 0) return true;
    const char* what = "bone trees";
    const int body = TreeBodyVersion(v);
    if (body < 0) return p.unsupported("bone trees of this version");
    const int files = (int)s.world.items.size();
    // Versions 1 and 2 name the scene's objects, the later ones the file's own.
    const int limit = std::min(v <= 2 ? p.worldBase + files : files, SCENE_OBJECTS);
    std::vector<char> seen(SCENE_OBJECTS, 0);
    for (;;) {
        const int at = p.r.cursor;
        if (!p.need(4, what)) return false;
        const int32_t index = p.r.readInt();
        if (index == -1) return true;
        if (index < 0 || index >= limit || seen[index]) return p.damaged(at, what);
        seen[index] = 1;
        TreeIn t{index, v >= 6, 0, 0, nullptr};
        if (t.extras) {
            if (!p.need(8, what)) return false;
            t.factor = p.r.readInt();
            t.texture = p.r.readInt();
        }
        t.tree = new CTree;
        s.trees.push_back(t);
        const int64_t used = TreeLoadBytes(s.trees.back().tree, p.r.data + p.r.cursor, p.left(), body);
        if (used < 0) return p.damaged(p.r.cursor, what);
        p.r.cursor += (int)used;
    }
}

// CNode records are large: a node list may not make more of them than the keyframe limit allows.
bool ReadNodeLists(Parser& p, Staged& s) {
    if (Word(s.header, 12) == 0) return true;
    const char* what = "node lists";
    const int files = (int)s.world.items.size();
    std::vector<char> seen(SCENE_OBJECTS, 0);
    long long nodes = 0;
    for (;;) {
        const int at = p.r.cursor;
        if (!p.need(4, what)) return false;
        const int32_t index = p.r.readInt();
        if (index == -1) return true;
        if (index < 0 || index >= files || seen[index] || !p.need(4, what)) return p.damaged(at, what);
        seen[index] = 1;
        const int n = (int16_t)(p.r.readInt() & 0xFFFF);
        if (n > 1024) return p.damaged(at, what);
        nodes += n > 0 ? n : 0;
        if (nodes * (long long)sizeof(CNode) > SCENE_TRACK_MEMORY_LIMIT) return p.damaged(at, "node lists: too many nodes");
        NodeListIn l;
        l.index = index;
        for (int j = 0; j < n; j++) {
            const int nodeAt = p.r.cursor;
            if (!p.need(16, what)) return false;
            l.pivots.push_back(p.r.readVector());
            const int32_t k = p.r.readInt();
            if (k < 0 || !p.need(4LL * k, what)) return p.damaged(nodeAt, what);
            std::vector<int32_t> children(k);
            for (int32_t& c : children) {
                c = p.r.readInt();
                if (c < 0 || c >= n) return p.damaged(nodeAt, what);
            }
            l.children.push_back(std::move(children));
        }
        s.nodeLists.push_back(std::move(l));
    }
}

// Entries of a morph keys or bone weights block: one frame holding every entry up to an index
// of -1 (world block version 2 or less), or per entry a raw index and a frame, then a raw -1.
// An index names one of the file's world objects, once.
bool ReadObjectEntries(Parser& p, const Staged& s, const char* what,
                       const std::function<bool(CDataReader&, int, const CObject3D&)>& entry) {
    const char* h = s.header;
    const int files = (int)s.world.items.size();
    std::vector<char> seen(SCENE_OBJECTS, 0);
    auto frame = [&](CDataReader& r) {
        if (Flag(h, 26)) r.setRaw();
        const int at = p.r.cursor;
        const int used = r.getLZ(p.r.data + p.r.cursor, p.left());
        if (used < 0) return p.damaged(at, what);
        p.r.cursor += used;
        return true;
    };
    auto take = [&](CDataReader& r, int32_t index, int at) {
        if (r.overrun || index < 0 || index >= files || seen[index]) return p.damaged(at, what);
        seen[index] = 1;
        return entry(r, index, *s.world.items[index]) || p.damaged(at, what);
    };
    if (Word(h, 0) > 2) {
        for (;;) {
            const int at = p.r.cursor;
            if (!p.need(4, what)) return false;
            const int32_t index = p.r.readInt();
            if (index == -1) return true;
            CDataReader r;
            if (!frame(r) || !take(r, index, at)) return false;
            if (r.cursor != r.size) return p.damaged(at, what);
        }
    }
    const int at = p.r.cursor;
    CDataReader r;
    if (!frame(r)) return false;
    for (;;) {
        const int32_t index = r.readInt();
        if (index == -1 && !r.overrun) break;
        if (!take(r, index, at)) return false;
    }
    return r.cursor == r.size || p.damaged(at, what);
}

// The stored vertex count must be the object's.
bool ReadMorphKeys(Parser& p, Staged& s) {
    if (Flag(s.header, 20) == 0) return true;
    return ReadObjectEntries(p, s, "morph keys", [&](CDataReader& r, int index, const CObject3D& o) {
        const int32_t nv = r.readInt(), m = r.readInt();
        if (r.overrun || nv != o.nVertices || m < 0 || m > 1024) return false;
        if ((long long)m * nv * 12 > r.size - r.cursor) return false;
        MorphKeysIn k{index, m, std::vector<float>((size_t)m * nv * 3)};
        for (float& v : k.positions) v = r.readFloat();
        s.morphKeys.push_back(std::move(k));
        return true;
    });
}

// One frame keeps the low 8 bits of a bone reference, the per-object frames 16; version 1
// stored four times the reference.
bool ReadWeights(Parser& p, Staged& s) {
    const int v = (uint16_t)Short(s.header, 312);
    if (v == 0) return true;
    if (v > 2) return p.unsupported("bone weights of this version");
    const bool oneFrame = Word(s.header, 0) <= 2;
    return ReadObjectEntries(p, s, "bone weights", [&](CDataReader& r, int index, const CObject3D& o) {
        const int32_t nv = r.readInt();
        if (r.overrun || nv != o.nVertices || (long long)nv * 32 > r.size - r.cursor) return false;
        WeightsIn w{index, std::vector<uint16_t>((size_t)nv * 4), std::vector<float>((size_t)nv * 4)};
        for (int i = 0; i < nv; i++) {
            for (int k = 0; k < 4; k++) {
                uint32_t b = (uint32_t)r.readInt() & (oneFrame ? 0xFF : 0xFFFF);
                if (v == 1) b /= 4;
                w.bones[4 * i + k] = (uint16_t)b;
            }
            for (int k = 0; k < 4; k++) w.weights[4 * i + k] = r.readFloat();
        }
        s.weights.push_back(std::move(w));
        return true;
    });
}

// A secondary record: counts, the second-texture byte, vertices, faces.
bool ReadSecondaryRecord(CDataReader& r, CObject3D& o) {
    const int nv = r.readInt(), nf = r.readInt();
    const bool second = r.readChar() != 0;
    if (r.overrun || nv < 0 || nf < 0 || (nv == 0 && nf > 0)) return false;
    if (20LL * nv + (second ? 21LL : 17LL) * nf != r.size - r.cursor) return false;
    if (nv > 0) InitCleared(o, nv, nf);
    for (int i = 0; i < nv; i++) {
        o.Vertices[i].Stok = r.readVector();
        o.Vertices[i].Map = r.readMap();
    }
    for (int i = 0; i < nf; i++) {
        CFace& F = o.Faces[i];
        F.v0 = r.readInt();
        F.v1 = r.readInt();
        F.v2 = r.readInt();
        F.nT = (short)r.readInt();
        F.nT2 = second ? (short)r.readInt() : 0;
        F.ref = r.readChar();
        F.tag = 0;
        F.tag2 = 0;
    }
    return !r.overrun && FacesFit(o);
}

// Secondary objects of the file's added objects, decoded on the workers; each takes the shadow
// tag of its added object.
bool ReadSecondaries(Parser& p, Staged& s) {
    if (s.header[314] == 0) return true;
    const char* what = "secondary objects";
    const int files = (int)s.added.items.size();
    std::vector<char> seen(SCENE_OBJECTS, 0);
    std::vector<FrameAt> frames;
    for (;;) {
        const int at = p.r.cursor;
        if (!p.need(4, what)) return false;
        const int32_t index = p.r.readInt();
        if (index == -1) break;
        if (index < 0 || index >= files || seen[index]) return p.damaged(at, what);
        seen[index] = 1;
        FrameAt frame;
        frame.index = index;
        if (!FindFrame(p, frame, what)) return false;
        frames.push_back(frame);
    }
    for (const FrameAt& frame : frames) {
        CObject3D* o = new CObject3D();
        s.secondaries.items.push_back(o);
        s.secondaryOwners.push_back(frame.index);
        o->Status2 = s.added.items[frame.index]->Status2;
        p.scene->LZGetAdded(frame.index, o, 22, p.r.data + frame.at, frame.length);
    }
    p.scene->WaitLZ();
    bool ok = true;
    for (const std::unique_ptr<LZJob>& job : TakeLZJobs(*p.scene))
        if (ok && !job->ok) ok = p.damaged((int)(job->frame - p.r.data), what);
    return ok;
}

// The added-object property table: 1024, 2048 or 8192 bytes by its version.
bool ReadProperties(Parser& p, Staged& s) {
    const int v = Flag(s.header, 4);
    if (v == 0) return true;
    if (v > 3) return p.unsupported("added-object properties of this version");
    const int size = v == 1 ? 1024 : (v == 2 ? 2048 : SCENE_OBJECTS);
    if (!p.need(size, "added-object properties")) return false;
    p.r.readData(s.properties, size);
    s.propertiesSize = size;
    return true;
}

// The unread blocks between the environment and the lights, in file order, around the two
// world blocks.
bool ReadWorldAndRefuseOthers(Parser& p, Staged& s) {
    const char* h = s.header;
    if (!ReadPlants(p, s)) return false;
    if (Word(h, 10) != 0 && !ReadWorldBlock(p, s, true)) return false;
    if (!ReadLightmaps(p, s)) return false;
    if (Word(h, 0) != 0 && !ReadWorldBlock(p, s, false)) return false;
    if (Word(h, 1) > 0 && !ReadAddedBlock(p, s)) return false;
    return ReadProperties(p, s);
}

// An int32 length and that many bytes of the block.
bool ReadLengthAndBytes(Parser& p, const char* block, std::vector<unsigned char>* out) {
    if (!p.need(4, block)) return false;
    const int at = p.r.cursor;
    const int32_t n = p.r.readInt();
    if (n < 0 || n > p.left()) return p.damaged(at, block);
    if (out) {
        out->resize((size_t)n);
        p.r.readData(out->data(), n);
    } else {
        p.r.cursor += n;
    }
    return true;
}

// A slot number of the texture or bump block: outside 0 to 447 damages the file.
bool SlotIndex(Parser& p, int at, int32_t index, const char* block) {
    if (index >= 0 && index < SCENE_TEXTURES) return true;
    char what[96];
    snprintf(what, sizeof what, "%s: slot %d outside 0 to 447", block, index);
    return p.damaged(at, what);
}

// Texture block: raw records (RGBA pixels), or records holding a PNG or JPEG 2000 copy.
bool ReadTextureBlock(Parser& p, Staged& s) {
    const char* h = s.header;
    const int v = Word(h, 4);
    if (v <= 0) return true;
    if (v == 3) return p.unsupported("texture blocks of version 3");
    if (v > 3) return p.unsupported("texture blocks of this version");
    const bool raw = Flag(h, 28) == 1, jp2 = Flag(h, 0) == 1;
    const char* block = "textures";
    for (;;) {
        if (!p.need(4, block)) return false;
        const int at = p.r.cursor;
        const int32_t index = p.r.readInt();
        if (index == -1) return true;
        if (!raw && index == -2) continue;  // an empty entry
        if (!SlotIndex(p, at, index, block)) return false;
        SlotIn t;
        t.index = index;
        if (raw) {
            if (!p.need(16, block)) return false;
            t.kind = p.r.readInt();
            t.opacity = p.r.readChar();
            t.glowMode = p.r.readChar();
            t.glowValue = p.r.readWord();
            t.width = p.r.readInt();
            t.height = p.r.readInt();
            if (t.width < 0 || t.height < 0 || (long long)t.width * t.height > p.left() / 4)
                return p.damaged(at, "textures: pixels past the end of the file");
            t.bytes.resize((size_t)t.width * t.height * 4);
            p.r.readData(t.bytes.data(), (int)t.bytes.size());
            t.form = 0;
        } else {
            if (v == 2) {
                if (!p.need(4, block)) return false;
                const uint32_t word = p.r.readUInt();
                t.kind = (int32_t)(word & 0xFFFF);
                t.stored = (int32_t)(word >> 16);
            }
            if (!p.need(4, block)) return false;
            t.opacity = p.r.readChar();
            t.glowMode = p.r.readChar();
            t.glowValue = p.r.readWord();
            if (t.stored > 2) return p.damaged(at, "textures: unknown image form");
            t.form = t.stored ? t.stored : (jp2 ? 2 : 1);
            if (!ReadLengthAndBytes(p, block, &t.bytes)) return false;
        }
        s.textures.push_back(std::move(t));
    }
}

// Bump-map block: raw height fields, or records of plain, packed or JPEG 2000 height fields.
bool ReadBumpBlock(Parser& p, Staged& s) {
    const char* h = s.header;
    const int v = Word(h, 7);
    if (v <= 0) return true;
    if (v > 2) return p.unsupported("bump-map blocks of this version");
    const bool raw = Flag(h, 28) == 1, jp2 = Flag(h, 0) == 1, packing = Word(h, 15) != 0;
    const char* block = "bump maps";
    for (;;) {
        if (!p.need(4, block)) return false;
        const int at = p.r.cursor;
        const int32_t index = p.r.readInt();
        if (index == -1 || (!raw && index < 0)) return true;
        if (!SlotIndex(p, at, index, block)) return false;
        SlotIn b;
        b.index = index;
        if (!p.need(8, block)) return false;
        b.width = p.r.readInt();
        b.height = p.r.readInt();
        if (b.width < 0 || b.height < 0 || (long long)b.width * b.height > MAX_SLOT_PIXELS)
            return p.damaged(at, "bump maps: size outside the slot limit");
        int32_t format = 1;
        if (!raw && v >= 2) {
            if (!p.need(4, block)) return false;
            format = p.r.readInt();
        }
        if (raw || !packing) {
            if ((long long)b.width * b.height > p.left()) return p.damaged(at, "bump maps: heights past the end of the file");
            b.bytes.resize((size_t)b.width * b.height);
            p.r.readData(b.bytes.data(), (int)b.bytes.size());
            b.form = 3;
        } else if (jp2) {
            const bool kept = b.width > 31 || b.height > 31;
            if (!ReadLengthAndBytes(p, block, kept ? &b.bytes : nullptr)) return false;
            b.form = kept ? 2 : -1;
        } else {
            if (format != 1 && format != 2) return p.damaged(at, "bump maps: unknown height-field form");
            if (!ReadLengthAndBytes(p, block, &b.bytes)) return false;
            b.form = format;
        }
        s.bumpCopies = s.bumpCopies || b.form == 1 || b.form == 2;
        s.bumps.push_back(std::move(b));
    }
}

// The older packed text block: raw length, packed length, bytes packed with the byte-delta filter.
bool ReadPendingText(Parser& p, Staged& s) {
    if (Word(s.header, 5) == 0) return true;
    const char* block = "packed texts";
    if (!p.need(8, block)) return false;
    const int at = p.r.cursor;
    const int32_t R = p.r.readInt(), P = p.r.readInt();
    if (R < 0 || R > (1 << 28) || P < 0 || P > p.left()) return p.damaged(at, block);
    Inflate rec = {2, P, (uint32_t)R, p.r.data + p.r.cursor};
    char* text = R > 0 ? DeflateDatas(&rec) : nullptr;
    if (R > 0 && !text) return p.damaged(at, "packed texts: not enough memory for the text");
    s.pendingTextBytes.assign(text ? text : "", text ? (size_t)R : 0);
    s.pendingTextBytes.resize(strnlen(s.pendingTextBytes.c_str(), s.pendingTextBytes.size()));
    free(text);
    p.r.cursor += P;
    s.pendingText = true;
    return true;
}

// One embedded-file record container: the name, its zero, the size and the bytes.
// The pages wholly inside [p, p + n) of a buffer whose bytes there are read for the last time
// are handed back to the system: an embedded file copied out of the loader's input is not held
// twice (a large one took the input's size again, on top of the copy).
void ReleaseInputPages(const char* p, size_t n) {
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t start = ((uintptr_t)p + page - 1) & ~(page - 1), end = ((uintptr_t)p + n) & ~(page - 1);
    if (end > start) madvise((void*)start, end - start, MADV_DONTNEED);
}

// An embedded file's record of n bytes at `bytes`: the name, the size and the data. The data
// is copied out in pieces, each piece's input pages released as it is done, unless `owner`
// holds the record (an unpacked frame), whose buffer then becomes the file's. An import keeps
// nothing of it.
bool ReadFileRecord(Parser& p, int at, const char* bytes, int n, Staged& s, CDataReader* owner = nullptr) {
    // An empty packed record unpacks to no bytes at all.
    const char* zero = bytes && n > 0 ? (const char*)memchr(bytes, 0, (size_t)n) : nullptr;
    if (!zero) return p.damaged(at, "embedded files: name without its end");
    const int nameLength = (int)(zero - bytes);
    if (nameLength >= (int)sizeof(ZORFile::name)) return p.damaged(at, "embedded files: name over 1023 characters");
    const int rest = n - nameLength - 1;
    if (rest < 4) return p.damaged(at, "embedded files: record without its size");
    int32_t size;
    memcpy(&size, zero + 1, 4);
    if (size < 0 || size > rest - 4) return p.damaged(at, "embedded files: size past the record");
    FileIn f;
    f.name.assign(bytes, (size_t)nameLength);
    f.size = (size_t)size;
    if (p.scene && p.scene->ImportMode) {
        s.files.push_back(std::move(f));
        return true;
    }
    const char* from = zero + 5;
    if (owner) {
        memmove(owner->data, from, f.size);
        f.data = (char*)realloc(owner->data, f.size ? f.size : 1);
        if (!f.data) f.data = owner->data;
        owner->data = nullptr;
        owner->size = 0;
    } else {
        f.data = (char*)malloc(f.size ? f.size : 1);
        if (!f.data) throw std::bad_alloc();
        constexpr size_t PIECE = 16 << 20;
        for (size_t done = 0; done < f.size; done += PIECE) {
            const size_t k = std::min(PIECE, f.size - done);
            memcpy(f.data + done, from + done, k);
            ReleaseInputPages(from + done, k);
        }
    }
    s.files.push_back(std::move(f));
    return true;
}

// Embedded files: form 2 records (length and container bytes) or form 1 (one packed frame each),
// ended by -1. An import reads them through and drops them.
bool ReadFiles(Parser& p, Staged& s) {
    const int form = Short(s.header, 356);
    if (form != 1 && form != 2) return true;
    s.filesForm = form;
    const char* block = "embedded files";
    for (;;) {
        if (!p.need(4, block)) return false;
        const int at = p.r.cursor;
        if (p.r.readInt() == -1) return true;
        if (form == 2) {
            if (!p.need(4, block)) return false;
            const int32_t n = p.r.readInt();
            if (n < 0 || n > p.left()) return p.damaged(at, "embedded files: record past the end of the file");
            if (!ReadFileRecord(p, at, p.r.data + p.r.cursor, n, s)) return false;
            p.r.cursor += n;
        } else {
            CDataReader frame;
            const int used = frame.getLZ(p.r.data + p.r.cursor, p.left());
            if (used < 0) return p.damaged(at, "embedded files: packed record does not unpack");
            p.r.cursor += used;
            if (!ReadFileRecord(p, at, frame.data, frame.size, s, &frame)) return false;
        }
    }
}

// The tagged blocks at the end: average colours (1992), then point-cloud vertex values (1997
// with the point size, 1994 without). A file may end before either.
bool ReadTaggedBlocks(Parser& p, Staged& s) {
    if (p.left() < 4) return true;
    int at = p.r.cursor;
    if (p.r.readInt() == 1992) {
        if (!p.need(4 + 4 * SCENE_TEXTURES, "average colours")) return false;
        p.r.readInt();  // the count: always 448
        for (uint32_t& c : s.averageColours) c = p.r.readUInt();
        s.colours = true;
    }
    if (p.left() < 4) return true;
    at = p.r.cursor;
    const int32_t tag = p.r.readInt();
    if (tag != 1994 && tag != 1997) return true;
    s.pointTag = tag;
    const char* block = "point clouds";
    if (tag == 1997) {
        if (!p.need(4, block)) return false;
        s.pointSize = p.r.readInt();
    }
    for (;;) {
        if (!p.need(4, block)) return false;
        at = p.r.cursor;
        const int32_t index = p.r.readInt();
        if (index < 0) return true;
        const CObject3D* o = index < (int)s.world.items.size() ? s.world.items[index] : nullptr;
        if (!o || o->nFaces != 0) return p.damaged(at, "point clouds: index of no world object without faces");
        if (!p.need((long long)o->nVertices * 28, block)) return false;
        PointsIn in;
        in.index = index;
        in.values.resize((size_t)o->nVertices * 7);
        p.r.readData(in.values.data(), o->nVertices * 28);
        s.points.push_back(std::move(in));
    }
}

// The blocks after the lights, in file order, to the end of the file.
bool ReadBlocksAfterLights(Parser& p, Staged& s) {
    // Morph keys and weights check the world objects' vertex counts, secondary objects take
    // their added objects' shadow tags: every object is complete from the wait on.
    if (!ReadTrees(p, s) || !ReadNodeLists(p, s) || !FinishObjects(p, s) || !ReadMorphKeys(p, s) ||
        !ReadSecondaries(p, s) || !ReadWeights(p, s))
        return false;
    if (!ReadTextureBlock(p, s) || !ReadBumpBlock(p, s) || !ReadPendingText(p, s)) return false;
    if (p.options & SCENE_LOAD_STOP_AFTER_BUMPS) {
        s.stopped = true;
        return true;
    }
    return ReadFiles(p, s) && ReadTaggedBlocks(p, s);
}

bool Parse(Parser& p, Staged& s) {
    if (!p.need(SCENE_FILE_HEADER, "header")) return false;
    p.r.readData(s.header, SCENE_FILE_HEADER);
    const bool read = ReadComment(p, s) && ReadThumbnail(p, s) && ReadScripts(p, s) && ReadSmoothing(p, s) &&
                      ReadLinks(p, s) && ReadKeyframes(p, s) && ReadView(p, s) && ReadEnvironment(p, s) &&
                      ReadWorldAndRefuseOthers(p, s) && ReadLights(p, s) && ReadBlocksAfterLights(p, s);
    // A file refused after the object blocks still waits for their jobs (their error first).
    return FinishObjects(p, s) && read;
}

// ------------------------------------------------------------------------------- textures out

// A texture slot's RGBA pixels: its own, else decoded from its JPEG 2000 or PNG copy (a slot
// whose pixels were freed or never decoded); empty when there is nothing to decode.
std::vector<unsigned char> TexturePixels(const InfoTexture& t) {
    const size_t n = t.width > 0 && t.height > 0 ? (size_t)t.width * t.height * 4 : 0;
    if (t.pixels) return std::vector<unsigned char>(t.pixels, t.pixels + n);
    IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
    const int a = t.opacity * 255 / 100;
    if (t.jp2) READ_JPEG2000(t.jp2, (unsigned)t.jp2Size, &im, 6, a);
    else if (t.png) _READ_PNG_FROM_MEM((const char*)t.png, t.pngSize, &im, 6, a);
    std::vector<unsigned char> out(n, 0);
    if (im.data && !im.Grey && im.X == t.width && im.Y == t.height) memcpy(out.data(), im.data, n);
    free(im.data);
    return out;
}

// A bump slot's height field: its own, else unpacked from its packed copy or decoded from its
// JPEG 2000 copy; zeros when neither gives width x height bytes.
std::vector<unsigned char> BumpHeights(const InfoTexture& b) {
    const size_t n = b.width > 0 && b.height > 0 ? (size_t)b.width * b.height : 0;
    if (b.pixels) return std::vector<unsigned char>(b.pixels, b.pixels + n);
    std::vector<unsigned char> out(n, 0);
    if (b.png) {
        Inflate rec = {2, b.pngSize, (uint32_t)n, (char*)b.png};
        char* heights = n ? DeflateDatas(&rec) : nullptr;
        if (heights) memcpy(out.data(), heights, n);
        free(heights);
    } else if (b.jp2) {
        IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
        READ_JPEG2000(b.jp2, (unsigned)b.jp2Size, &im, 1, 255);
        if (im.data && im.Grey && im.X == b.width && im.Y == b.height) memcpy(out.data(), im.data, n);
        free(im.data);
    }
    return out;
}

// A length and a JPEG 2000 stream of the image (an empty record when the encoder gives none).
void PutJpeg2000(FILE* f, IMAGE_DATAS* im, int quality) {
    unsigned char* bytes = nullptr;
    const int n = SAVETOMEM_JPEG2000(im, quality, &bytes);
    PutInt(f, n > 0 ? n : 0);
    if (n > 0) Put(f, bytes, (size_t)n);
    free(bytes);
}

void PutSlotHead(FILE* f, const InfoTexture& t) {
    PutByte(f, t.opacity);
    PutByte(f, t.glowMode);
    PutShort(f, (int16_t)t.glowValue);
}

// The texture block in the form the header chose; `encode` is Save's third argument.
void PutTextureBlock(FILE* f, const char* h, int encode, int options, const ZOR& z) {
    const bool raw = Flag(h, 28) == 1, jp2 = Flag(h, 0) == 1;
    const int v = Word(h, 4);
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        const InfoTexture& t = z.Textures[i];
        if (t.used != 1) continue;
        PutInt(f, i);
        if (raw) {
            PutInt(f, t.kind);
            PutSlotHead(f, t);
            PutInt(f, t.width);
            PutInt(f, t.height);
            const std::vector<unsigned char> px = TexturePixels(t);
            Put(f, px.data(), px.size());
        } else if (jp2) {
            const bool stream = t.jp2 || encode != 0;
            if (v >= 2) PutInt(f, (int32_t)((t.kind & 0xFFFF) | ((stream ? 2u : 1u) << 16)));
            PutSlotHead(f, t);
            if (t.jp2) {
                PutInt(f, t.jp2Size);
                Put(f, t.jp2, (size_t)t.jp2Size);
            } else if (encode) {
                std::vector<unsigned char> px = TexturePixels(t);
                IMAGE_DATAS im = {px.data(), t.width, t.height, t.alpha ? 1 : 0, 0};
                PutJpeg2000(f, &im, options & SCENE_SAVE_BEST_PACKING ? 10 : 50);
            } else {
                PutInt(f, t.pngSize);
                Put(f, t.png, (size_t)t.pngSize);
            }
        } else {
            if (v >= 2) PutInt(f, t.kind & 0xFFFF);
            PutSlotHead(f, t);
            PutInt(f, t.pngSize);
            Put(f, t.png, (size_t)t.pngSize);
        }
    }
    PutInt(f, -1);
}

// The bump-map block in the form the header chose. With the packing word 0 the records hold
// plain height fields, the form the reader expects of them.
void PutBumpBlock(FILE* f, const char* h, int options, const ZOR& z) {
    const bool raw = Flag(h, 28) == 1, jp2 = Flag(h, 0) == 1, packing = Word(h, 15) != 0;
    const int v = Word(h, 7);
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        const InfoTexture& b = z.Bumps[i];
        if (raw) {
            if (z.Textures[i].used != 1) continue;
            PutInt(f, i);
            PutInt(f, b.width);
            PutInt(f, b.height);
            const std::vector<unsigned char> heights = BumpHeights(b);
            Put(f, heights.data(), heights.size());
            continue;
        }
        if (b.used != 1) continue;
        if (jp2 && packing) {
            if (!(b.pixels || b.jp2) || (b.width < 32 && b.height < 32)) continue;
            PutInt(f, i);
            PutInt(f, b.width);
            PutInt(f, b.height);
            if (v >= 2) PutInt(f, 2);
            if (b.jp2) {
                PutInt(f, b.jp2Size);
                Put(f, b.jp2, (size_t)b.jp2Size);
            } else {
                IMAGE_DATAS im = {b.pixels, b.width, b.height, 0, 1};
                PutJpeg2000(f, &im, options & SCENE_SAVE_BEST_PACKING ? 10 : 35);
            }
            continue;
        }
        PutInt(f, i);
        PutInt(f, b.width);
        PutInt(f, b.height);
        if (!packing) {
            if (v >= 2) PutInt(f, 1);
            const std::vector<unsigned char> heights = BumpHeights(b);
            Put(f, heights.data(), heights.size());
        } else if (b.jp2 && v >= 2) {
            PutInt(f, 2);
            PutInt(f, b.jp2Size);
            Put(f, b.jp2, (size_t)b.jp2Size);
        } else {
            if (v >= 2) PutInt(f, 1);
            if (b.png) {
                PutInt(f, b.pngSize);
                Put(f, b.png, (size_t)b.pngSize);
            } else {
                const std::vector<unsigned char> heights = BumpHeights(b);
                Inflate* packed = InflateSub((const char*)heights.data(), (unsigned)heights.size());
                PutInt(f, packed->packedLength);
                Put(f, packed->data, (size_t)packed->packedLength);
                free(packed->data);
                free(packed);
            }
        }
    }
    PutInt(f, -1);
}

// The embedded files in form 2: per file the marker 666, the container's length and bytes.
// The container's bytes are written as they are made, not built first: a large file was held
// twice more (the container's blocks and their joined copy).
void PutFiles(FILE* f, const ZOR& z) {
    for (const CElement<ZORFile>* e = z.InsideFiles.first; e; e = e->next) {
        const ZORFile& file = e->data;
        const char* name = TRUNK(file.name);
        const size_t nameBytes = strlen(name) + 1;
        PutInt(f, 666);
        PutInt(f, (int32_t)(nameBytes + 4 + (size_t)file.size));
        Put(f, name, nameBytes);
        PutInt(f, file.size);
        if (file.size > 0) Put(f, file.data, (size_t)file.size);
    }
    PutInt(f, -1);
}

// Average colours (1992) and the point-cloud values of world objects without faces (1997).
void PutTaggedBlocks(FILE* f, const char* h, const ZOR& z) {
    PutInt(f, 1992);
    PutInt(f, SCENE_TEXTURES);
    for (const InfoTexture& t : z.Textures) PutInt(f, (int32_t)t.averageColor);
    PutInt(f, 1997);
    PutInt(f, z.PointCloudSize);
    for (int i = 0; i < z.NbWorldObjects && Word(h, 0) != 0; i++) {
        const CObject3D* o = z.WorldObjects[i];
        if (!o || o->nFaces != 0) continue;
        PutInt(f, i);
        for (int k = 0; k < o->nVertices; k++) {
            const CVertex& v = o->Vertices[k];
            PutVector(f, v.Norm);
            PutColour(f, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b, v.Diffuse.a);
        }
    }
    PutInt(f, -1);
}

// Reads the input whole into r: the memory block, the redirect buffer, or the file.
bool ReadInput(CDataReader& r, const char* path, const char* data, int size, std::string& error) {
    if (size > 0 && data) {
        r.get(data, size);
        return true;
    }
    if (MyFILEBuffer) {
        const long long left = (long long)MyFILEBufferSize - (MyFILEBuffer - MyFILEBufferStart);
        r.get(MyFILEBuffer, left > 0 ? (int)left : 0);
        return true;
    }
    char text[1400];
    snprintf(text, sizeof text, "Error file %s not found.", path ? path : "");
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        error = text;
        return false;
    }
    // Read straight into the reader's buffer, sized by the file: growing a vector and copying it
    // into the reader held up to three times the file at once.
    struct stat st;
    size_t capacity = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? (size_t)st.st_size + 1 : 65536;
    size_t used = 0;
    char* bytes = nullptr;
    bool tooBig = false, failed = false;
    for (;;) {
        if (capacity > 0x80000000ull) capacity = 0x80000000ull;
        char* grown = (char*)realloc(bytes, capacity);
        if (!grown) {
            failed = true;
            break;
        }
        bytes = grown;
        const size_t got = fread(bytes + used, 1, capacity - used, f);
        used += got;
        if (used > 0x7fffffffu) {
            tooBig = true;
            break;
        }
        if (used < capacity) break;  // the end of the file (or an error, told below)
        capacity *= 2;
    }
    failed = failed || ferror(f) != 0;
    fclose(f);
    if (failed || tooBig) {
        free(bytes);
        snprintf(text, sizeof text, "Error file %s damaged at byte %lld (%s).", path, (long long)used,
                 tooBig ? "larger than 2 GB" : "unreadable");
        error = text;
        return false;
    }
    r.clean();
    r.data = bytes;
    r.size = (int)used;
    return true;
}

void Empty(char*& text) {
    if (!text) text = (char*)calloc(16, 1);
    else text[0] = 0;
}

void Replace(char*& text, const std::string& s) {
    char* t = (char*)malloc(s.size() + 1);
    memcpy(t, s.c_str(), s.size() + 1);
    free(text);
    text = t;
}

}  // namespace

uint32_t SlotAverageColour(const InfoTexture& t) {
    if (t.used != 1) return 0xFF707070u;
    if (!t.pixels || t.width < 1 || t.height < 1) return t.averageColor;
    const int W = t.width, H = t.height;
    const int at[5][2] = {{W / 2, H / 2}, {W / 4, H / 2}, {3 * W / 4, H / 2}, {W / 2, H / 4}, {W / 2, 3 * H / 4}};
    unsigned sum[4] = {};
    for (const auto& c : at) {
        const unsigned char* px = t.pixels + 4 * ((size_t)c[1] * W + c[0]);
        for (int k = 0; k < 4; k++) sum[k] += px[k];
    }
    return sum[0] / 5 + (sum[1] / 5) * 256u + (sum[2] / 5) * 65536u + (sum[3] / 5) * 16777216u;
}

int32_t SceneHeaderWord(const char* h, int k) { return Word(h, k); }
unsigned char SceneHeaderFlag(const char* h, int k) { return Flag(h, k); }
int16_t SceneHeaderShort(const char* h, int offset) { return Short(h, offset); }

const char* binaire(unsigned int v) {
    static char tmp_bin[33];
    for (int i = 0; i < 32; i++) tmp_bin[i] = (v >> i) & 1 ? '1' : '0';
    tmp_bin[32] = 0;
    return tmp_bin;
}

void ZOR::SaveHeader(const void* header, FILE* f) {
    const char* h = (const char*)header;
    Put(f, h, 4);
    Put(f, h + 4, HEADER_TEXT);
    for (int k = 0; k < 16; k++) Put(f, h + 260 + 4 * k, 4);
    for (int k = 0; k < 30; k++) Put(f, h + 324 + k, 1);
    Put(f, h + 354, 2);
    Put(f, h + 356, 2);
    Put(f, h + 358, 1);
    Put(f, h + 359, 1);
}

void ZOR::ReadHeader(void* header, MyFILE* f) {
    char* h = (char*)header;
    // Each field on its own: a short stream stores nothing past its end.
    const int sizes[] = {4, HEADER_TEXT};
    int offset = 0;
    for (int n : sizes) {
        char field[HEADER_TEXT];
        if (Myfread(field, 1, n, f) == n) memcpy(h + offset, field, n);
        offset += n;
    }
    for (int k = 0; k < 16; k++, offset += 4) {
        char field[4];
        if (Myfread(field, 1, 4, f) == 4) memcpy(h + offset, field, 4);
    }
    for (int k = 0; k < 30; k++, offset++) {
        char b;
        if (Myfread(&b, 1, 1, f) == 1) h[offset] = b;
    }
    for (int n : {2, 2, 1, 1}) {
        char field[2];
        if (Myfread(field, 1, n, f) == n) memcpy(h + offset, field, n);
        offset += n;
    }
}

void ZOR::FillHeader(bool lighting, int textureForm, bool lightmapForm, int options) {
    char* h = FileHeader;
    memcpy(h, "ZOR", 4);
    memset(h + 4, 0, HEADER_TEXT);
    std::string text = "Kestomar scene\r\nversion 6.2\r\n";
    if (options & SCENE_SAVE_PACK16) text += "PACK!\r\n";
    else if (options & SCENE_SAVE_PACK32) text += "PACK32!\r\n";
    memcpy(h + 4, text.c_str(), text.size());
    const bool bank = options & SCENE_SAVE_TEXTURE_BANK;
    for (int k = 0; k < 16; k++) SetWord(h, k, 0);
    const bool world = !bank && NbWorldObjects > 0;
    const bool older = options & SCENE_SAVE_OLD_OBJECTS;  // one frame per block, not per object
    SetWord(h, 0, world ? (older ? 2 : 3) : 0);
    SetWord(h, 10, world && lighting ? 3 : 0);
    // Lightmaps are the render device's: a scene without them writes none.
    const bool lightmaps = world && lighting && DeviceLightmaps(*this);
    if (lightmaps && !(options & SCENE_SAVE_NO_LIGHTMAPS))
        SetWord(h, 11, (options & (SCENE_SAVE_PACK16 | SCENE_SAVE_PACK32)) || lightmapForm ? 3 : 5);
    SetWord(h, 1, !bank && NbAddedObjects > 0 ? (older ? 1 : 2) : 0);
    SetWord(h, 2, bank ? 0 : 5);
    SetWord(h, 3, bank ? 0 : 1);
    SetShort(h, 292, (int16_t)(3 + (MetaballPlants ? 1 : 0)));
    SetShort(h, 294, 0);
    // Skeletons and morph keys of world objects, secondary objects of added objects.
    bool trees = false, nodes = false, keys = false, secondaries = false;
    for (int i = 0; i < NbWorldObjects && !bank; i++) {
        trees = trees || WorldTrees[i];
        nodes = nodes || NbNodes[i] > 0;
        keys = keys || WorldObjects[i]->nKeys > 0;
    }
    for (int i = 0; i < NbAddedObjects && !bank; i++) secondaries = secondaries || AddedObjects[i]->SubObject;
    SetWord(h, 9, trees ? 10 : 0);
    SetWord(h, 12, nodes ? 1 : 0);
    SetShort(h, 312, trees || nodes ? 2 : 0);
    h[314] = secondaries ? 1 : 0;
    h[315] = 1;
    SetWord(h, 15, options & SCENE_SAVE_PLAIN_WORLD ? 0 : 2);
    for (int k = 0; k < 30; k++)
        if (k < 21 || k > 23) SetFlag(h, k, 0);
    SetFlag(h, 1, 1);
    SetFlag(h, 2, TwoCopies);
    bool texts = false;
    for (int i = 0; i < NbAddedObjects && !bank && !texts; i++) texts = AddedObjects[i]->KeyNames != nullptr;
    SetFlag(h, 3, texts);
    SetFlag(h, 4, bank ? 0 : 3);
    SetFlag(h, 20, keys ? 1 : 0);
    SetFlag(h, 5, !bank && NbVegetals > 0 ? 3 : 0);
    SetFlag(h, 6, 3);
    SetFlag(h, 8, options & SCENE_SAVE_PACK32 ? 4 : (options & SCENE_SAVE_PACK16 ? 3 : 0));
    SetFlag(h, 10, PlantShadowMapMode);
    SetFlag(h, 11, LightmapPrecision);
    SetFlag(h, 12, Comment && Comment[0] ? 1 : 0);
    const bool keyframes = AnimContainer && AnimContainer->active && !(options & SCENE_SAVE_NO_KEYFRAMES);
    SetFlag(h, 13, keyframes ? 8 : 0);
    bool scripts = false;
    for (const char* t : ScriptTexts) scripts = scripts || ScriptSet(t);
    SetFlag(h, 14, scripts ? 5 : 0);
    SetFlag(h, 15, Thumbnail && ThumbnailSize > 0 ? 1 : 0);
    SetFlag(h, 16, AnimationState);
    SetFlag(h, 17, 2);
    SetFlag(h, 24, options & SCENE_SAVE_NO_SMOOTHING ? 0 : 2);
    SetFlag(h, 25, 1);
    SetFlag(h, 26, options & SCENE_SAVE_RAW_RECORDS ? 1 : 0);
    SetFlag(h, 27, 2);
    SetFlag(h, 28, options & SCENE_SAVE_RAW_TEXTURES ? 1 : 0);  // also set below by a texture without copy
    SetFlag(h, 29, Glow);
    SetShort(h, 354, (int16_t)ShadowLevel);
    SetShort(h, 356, InsideFiles.first ? 2 : 0);
    // Texture and bump-map forms: JPEG 2000 when asked or when a texture has no PNG copy, raw
    // under option 0x800 or when a texture has no copy at all.
    bool textures = false, bumps = false, withoutPng = false, withoutCopy = false;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        const InfoTexture& t = Textures[s];
        bumps = bumps || Bumps[s].used == 1;
        if (t.used != 1) continue;
        textures = true;
        withoutPng = withoutPng || !t.png;
        withoutCopy = withoutCopy || (!t.png && !t.jp2);
    }
    const bool slots = !(options & SCENE_SAVE_NO_TEXTURES);
    SetWord(h, 4, slots && textures ? 2 : 0);
    SetWord(h, 7, slots && bumps ? 2 : 0);
    SetFlag(h, 0, (textureForm & 0xFF) || withoutPng ? 1 : 0);
    if (withoutCopy) {
        SetFlag(h, 0, 0);
        SetFlag(h, 28, 1);
    }
    h[358] = (char)RenderSettings;
    h[359] = 0;
}

namespace {

// The stream a scene file is written through: a large buffer in front of the file, whose writes
// go through SCENE_FILE_WRITE (a short write puts the stream in error). The file was first built
// whole in a memory stream and then copied out: the stream's buffer, copied at each growth, and
// the fresh pages of the copy took a third of a large save's time.
struct SceneSink {
    FILE* file;
    bool failed = false;  // a write to the file fell short
    explicit SceneSink(FILE* f) : file(f) {}
    static ssize_t Write(void* cookie, const char* data, size_t n) {
        SceneSink& sink = *static_cast<SceneSink*>(cookie);
        const size_t done = SCENE_FILE_WRITE(data, 1, n, sink.file);
        if (done < n) sink.failed = true;
        return (ssize_t)done;
    }
    FILE* open() {
        FILE* f = fopencookie(this, "w", cookie_io_functions_t{nullptr, Write, nullptr, nullptr});
        if (f) setvbuf(f, nullptr, _IOFBF, 1 << 16);
        return f;
    }
};

}  // namespace

bool ZOR::Save(const char* path, bool lighting, int textureForm, bool lightmapForm, int options) {
    const anim_class* a = AnimContainer;
    if (a && a->active && !(options & SCENE_SAVE_NO_KEYFRAMES) &&
        (a->nbFrames < 0 || a->nbFrames >= MAX_FRAMES || !a->cameraKeys)) {
        fprintf(stderr, "scene: cannot save '%s': the keyframes hold %d frames; nothing written\n", path, a->nbFrames);
        return false;
    }

    // The previous file is kept as the backup copy first.
    if (RepertoireZORTemporaire[0]) {
        FILE* old = fopen(path, "rb");
        if (old) {
            // Copied in pieces, not held whole.
            const std::string backup = std::string(RepertoireZORTemporaire) + "/temporary_backup.zor";
            const bool copied = IMAGE_WriteFileAtomic(backup.c_str(), "scene backup", [old](const char* tmp) {
                FILE* out = fopen(tmp, "wb");
                if (!out) return false;
                std::vector<char> chunk(1 << 20);
                size_t got;
                bool written = true;
                while (written && (got = fread(chunk.data(), 1, chunk.size(), old)) > 0)
                    written = fwrite(chunk.data(), 1, got, out) == got;
                if (ferror(old)) {
                    written = false;
                    errno = EIO;
                }
                return fclose(out) == 0 && written;
            });
            fclose(old);
            if (!copied) {
                fprintf(stderr, "scene: cannot save '%s': its backup copy '%s' could not be written\n", path,
                        backup.c_str());
                return false;
            }
        }
    }

    // Every used texture gets a bump slot (a flat 16 x 16 field), and every slot its average
    // colour: five samples of its pixels; a slot without pixels keeps the colour it has.
    for (int s = 0; s < SCENE_TEXTURES && !(options & SCENE_SAVE_NO_TEXTURES); s++) {
        InfoTexture& b = Bumps[s];
        if (Textures[s].used != 1 || b.used == 1) continue;
        free(b.pixels);
        free(b.png);
        free(b.jp2);
        b.pixels = (unsigned char*)calloc(256, 1);
        b.png = b.jp2 = nullptr;
        b.pngSize = b.jp2Size = 0;
        b.width = b.height = 16;
        b.used = 1;
    }
    for (InfoTexture& t : Textures) t.averageColor = SlotAverageColour(t);
    // The 16-bit compact form cannot hold an object of more than 65,535 vertices or faces (its
    // counts and corner indices are cut, and the file is unreadable): the whole file takes the
    // 32-bit compact form then, and says so.
    if ((options & SCENE_SAVE_PACK16) && !(options & SCENE_SAVE_PACK32) && !(options & SCENE_SAVE_TEXTURE_BANK)) {
        const CObject3D* big = nullptr;
        const char* kind = "";
        auto look = [&](const CObject3D* o, const char* what) {
            if (!big && o && (o->nVertices > 65535 || o->nFaces > 65535)) {
                big = o;
                kind = what;
            }
        };
        for (int i = 0; i < NbWorldObjects; i++) {
            look(WorldObjects[i], "world object");
            if (lighting) look(TwoCopies ? WorldSecondParts[i] : WorldParts[i], "precalculated copy of world object");
        }
        for (int i = 0; i < NbAddedObjects; i++) look(AddedObjects[i], "added object");
        if (big) {
            fprintf(stderr,
                    "scene: '%s': the %s '%.64s' has %d vertices and %d faces, more than the 16-bit compact form "
                    "holds (65,535): saved in the 32-bit compact form\n",
                    path, kind, big->Name, big->nVertices, big->nFaces);
            options = (options & ~SCENE_SAVE_PACK16) | SCENE_SAVE_PACK32;
        }
    }
    FillHeader(lighting, textureForm, lightmapForm, options);
    const char* h = FileHeader;
    auto progress = [this](float v) {
        if (SaveProgress) SaveProgress(v);
    };
    auto write = [&](FILE* f) {
        SaveHeader(h, f);
        if (Flag(h, 12)) {
            char comment[COMMENT_SIZE] = {};
            snprintf(comment, sizeof comment, "%s", Comment);
            Put(f, comment, COMMENT_SIZE);
        }
        if (Flag(h, 15)) {
            PutInt(f, ThumbnailSize);
            Put(f, Thumbnail, ThumbnailSize);
        }
        if (Flag(h, 14)) {
            PutScript(f, ScriptTexts[0]);
            for (int v : ScriptParameters) PutInt(f, v);
            for (int k = 1; k < 4; k++) PutScript(f, ScriptTexts[k]);
        }
        if (Flag(h, 24) == 2) Put(f, WorldSmoothing, SMOOTHING_SIZE);
        PutLinks(f, *this);
        if (Flag(h, 13) == 8) {
            Put(f, "ANM", 4);
            CDataContainer c;
            if (options & SCENE_SAVE_RAW_RECORDS) c.setRaw();
            StoreKeyframes(c, *a, NbWorldObjects, NbAddedObjects);
            PutFrame(f, c, options);
        }
        // View block (version 3 or 4): the markers 0, 0, 0 take the next value, 1 takes the panel choice.
        PutInt(f, CurrentWorldObject);
        PutInt(f, PreviousWorldObject);
        PutInt(f, SuperRenderMode);
        PutInt(f, LightBulbs);
        PutInt(f, EditMode);
        PutByte(f, 0);
        PutInt(f, ViewAngleA);
        PutByte(f, 0);
        PutInt(f, ViewAngleB);
        PutByte(f, 0);
        PutFloat(f, ViewDistance);
        PutByte(f, 1);
        PutInt(f, AnimPanelChoice);
        PutInt(f, ToggleAdded);
        for (int v : EditorPanelInts) PutInt(f, v);
        for (unsigned char v : EditorPanelBytes) PutByte(f, v);
        for (int v : GroupMasks) PutInt(f, v);
        PutInt(f, SceneId);
        PutInt(f, MetaballsPercent);
        PutInt(f, MetaballsPotential);
        progress(0.1f);
        // Environment block, version 3.
        PutColour(f, Ambient.r, Ambient.g, Ambient.b, Ambient.a);
        PutColour(f, AmbientSecond.r, AmbientSecond.g, AmbientSecond.b, AmbientSecond.a);
        PutColour(f, DaylightColor[0], DaylightColor[1], DaylightColor[2], DaylightAlpha);
        PutColour(f, ExtraColour.r, ExtraColour.g, ExtraColour.b, ExtraColour.a);
        PutVector(f, DaylightPosition);
        PutVector(f, VECTOR_MULTI);
        for (float v : {0.2f, 0.3f, 0.4f, 0.5f, 0.6f}) progress(v);
        if (Flag(h, 5)) PutPlants(f, options, *this);
        if (Word(h, 10)) {
            // The second copy when the scene keeps two, else the first; the object itself without one.
            PutWorldBlock(f, h, options, NbWorldObjects, [this, h](int i) -> const CObject3D& {
                const CObject3D* copy = Flag(h, 2) ? WorldSecondParts[i] : WorldParts[i];
                return copy ? *copy : *WorldObjects[i];
            }, true);
        }
        if (Word(h, 11)) PutLightmaps(f, h, *RenderDevice->LightmapList);
        // A prop a script's placed binding holds at the origin is written where it stood when the
        // run started (a field copy sharing its arrays).
        CObject3D recorded;
        if (Word(h, 0)) PutWorldBlock(f, h, options, NbWorldObjects, [this, &recorded](int i) -> const CObject3D& {
            const CObject3D* o = WorldObjects[i];
            if (o->TreePropPlaced != 1 || !SavedWorldTrees[i] || WorldTrees[i] == SavedWorldTrees[i]) return *o;
            recorded = *o;
            recorded.Coo = SavedWorldPositions[i];
            recorded.Rot = SavedWorldRotations[i];
            return recorded;
        }, false);
        if (Word(h, 1)) PutAddedBlock(f, h, options, *this);
        if (Flag(h, 4)) Put(f, AddedCollisionShape, SCENE_OBJECTS);
        if (Word(h, 2)) {
            const int n = NbLights < 0 ? 0 : (NbLights > NUMBER_OF_LIGHTS ? NUMBER_OF_LIGHTS : NbLights);
            PutInt(f, n);
            for (int i = 0; i < n; i++) {
                const CLightAPI& l = RenderDevice && !IsSecondaryScene ? RenderDevice->Lights[i] : LightRecords[i];
                PutVector(f, l.Position);
                for (float c : l.Color) PutFloat(f, c);
                PutFloat(f, l.Attenuation);
                PutFloat(f, l.Range);
                PutInt(f, l.Shadow);
                PutFloat(f, SoftPenumbra[i]);
                PutInt(f, LightShadowOptions[i]);
            }
        }
        PutSkeletonsAndKeys(f, h, options, *this, path);
        progress(0.7f);
        if (Word(h, 4)) PutTextureBlock(f, h, textureForm, options, *this);
        progress(0.85f);
        if (Word(h, 7)) PutBumpBlock(f, h, options, *this);
        if (Short(h, 356) == 2) PutFiles(f, *this);
        PutTaggedBlocks(f, h, *this);
    };
    const bool ok = IMAGE_WriteFileAtomic(path, "scene", [&](const char* tmp) {
        FILE* out = fopen(tmp, "wb");
        if (!out) return false;
        setvbuf(out, nullptr, _IONBF, 0);  // the sink buffers
        SceneSink sink(out);
        FILE* f = sink.open();
        bool written = f != nullptr;
        if (f) {
            try {
                write(f);
            } catch (const std::bad_alloc&) {
                written = false;
                errno = ENOMEM;
            }
            written = fclose(f) == 0 && written && !sink.failed;
        }
        const int err = errno;
        const bool done = fclose(out) == 0;
        if (!written) errno = err ? err : EIO;
        return written && done;
    });
    progress(1.0f);
    return ok;
}

// The scene takes a staged keyframe record (tracks and all; `in` is left empty). An import
// reads into the spare record and drops its tracks, leaving the scene's own as they were.
// Without camera values the kept start values go to every frame.
static void TakeKeyframes(ZOR& z, anim_class& in, bool noCamera, bool import) {
    z.AnimLoaded = 1;
    if (!z.AnimContainer) {
        ANIM_ReleaseTracks(&anim_container_by_default);
        memset(&anim_container_by_default, 0, sizeof(anim_class));
        z.AnimContainer = &anim_container_by_default;
    }
    anim_class* target = import ? &anim_container_by_default_void : z.AnimContainer;
    if (noCamera) {
        in.startCamera = target->startCamera;
        in.startTarget = target->startTarget;
        in.startDecal = target->startDecal;
        in.startZoom = target->startZoom;
        for (int k = 0; k <= in.nbFrames; k++) {
            in.cameraKeys[k] = in.startCamera;
            in.targetKeys[k] = in.startTarget;
            in.decalKeys[k] = in.startDecal;
            in.zoomKeys[k] = in.startZoom;
        }
    }
    ANIM_ReleaseTracks(target);
    const int loop = target->loop;
    *target = in;
    target->loop = loop;
    memset(&in, 0, sizeof(anim_class));
    if (import) ANIM_ReleaseTracks(target);
}

// The precalculated copies become entries 0 to n - 1 of the first table (and duplicates of the
// second when the scene keeps two copies).
static void TakePrecalculatedWorld(ZOR& z, ObjectList& in, int encoding, bool perObject) {
    const bool version1 = Word(z.FileHeader, 10) == 1;
    const int n = (int)in.items.size();
    for (int i = 0; i < n; i++) {
        CObject3D* o = in.items[i];
        in.items[i] = nullptr;
        // Older files counted lightmaps from 5 lower in the interleaved encodings.
        if (version1 && encoding <= 2)
            for (int k = 0; k < o->nFaces; k++) {
                if (o->Faces[k].nL) o->Faces[k].nL += 5;
                if (o->Faces[k].nLV) o->Faces[k].nLV += 5;
            }
        if (!in.normalsMade) PrecalcNormals(*o);
        DeleteSceneMesh(z.WorldParts[i]);
        z.WorldParts[i] = o;
        if (z.TwoCopies) {
            if (encoding == 0 || perObject)
                for (int k = 0; k < o->nVertices; k++) o->Vertices[k].Diffuse.Init(1, 1, 1, 1);
            DeleteSceneMesh(z.WorldSecondParts[i]);
            z.WorldSecondParts[i] = o->Duplicate2();
            // The copy quantizes against the same box when it is saved.
            CObject3D* second = z.WorldSecondParts[i];
            float kept[6];
            second->SceneValues[KEPT_BOX] = 0;
            if (KeptBox(*o, kept)) KeepBox(*second, kept);
        }
    }
    // The world object count comes from the world objects block alone: a file with copies but
    // no such block would otherwise count objects that do not exist.
}

// The added objects replace those of the scene (an import adds them after them, its texture
// numbers moved as the world's are); pose entries go to the slots of their object.
static void TakeAddedObjects(ZOR& z, ObjectList& in, std::vector<PoseIn>& poses,
                             const std::vector<unsigned char>& grouped, const char* h, bool import, int offset) {
    memset(z.TextureStatus, 0, sizeof z.TextureStatus);
    memset(z.BumpStatus, 0, sizeof z.BumpStatus);
    if (Word(h, 1) <= 0) return;
    if (!import) z.NbAddedObjects = 0;
    const int first = z.NbAddedObjects;
    const bool raw = !AddedFormOf(h).packed;
    for (CObject3D*& o : in.items) {
        const int i = z.NbAddedObjects;
        if (!import) DeleteSceneMesh(z.AddedObjects[i]);  // left by a load without reset
        z.AddedObjects[i] = o;
        z.NbAddedObjects++;
        o = nullptr;
        CObject3D& a = *z.AddedObjects[i];
        if (import)
            for (int k = 0; k < a.nFaces; k++) {
                CFace& F = a.Faces[k];
                const bool keep = z.LoadOptions & SCENE_LOAD_KEEP_TEXTURE_NUMBERS;
                if (!z.KeepTextures) {
                    F.nT = (short)(F.nT + offset);
                    if (!raw || !keep) F.nT2 = (short)(F.nT2 + offset);
                } else if (!keep) {
                    F.nT = 0;
                    F.nT2 = 0;
                } else if (raw) {
                    F.nT2 = 0;
                }
            }
        const size_t k = (size_t)(i - first);
        if (k < grouped.size()) z.AddedNormalsGrouped[i] = grouped[k];  // made by a worker
        else if (a.Vertices) {
            a.SetFaces();
            a.CalculateNormals(-1);
        }
        if (!(z.LoadOptions & SCENE_LOAD_STOP_AFTER_BUMPS)) z.StatusIT(&a);
    }
    for (const PoseIn& p : poses) {
        AddedTransform*& slot = z.AddedTransforms[first + p.index][p.slot];
        delete slot;
        slot = new AddedTransform(p.value);
    }
}

// The world objects replace the world (an import adds them after it, with its texture numbers
// moved past the scene's used slots). An import past 8192 objects was refused when parsing.
static void TakeWorldObjects(ZOR& z, ObjectList& in, const char* h, bool import, int offset) {
    if (!import) z.NbWorldObjects = 0;
    const int encoding = Flag(h, 8);
    const bool packed = FormOf(h).packed;
    for (CObject3D*& o : in.items) {
        const int i = z.NbWorldObjects;
        if (!import) DeleteSceneMesh(z.WorldObjects[i]);  // left by a load without reset
        z.WorldObjects[i] = o;
        z.NbWorldObjects++;
        o = nullptr;
        CObject3D& w = *z.WorldObjects[i];
        w.Rare->Underwater = strstr(w.Name, "UNDERWATER") ? 1 : 0;
        // Compact underwater objects light their unlit faces; without a precalculated copy
        // there is nothing to light.
        if (encoding != 0 && Word(h, 10) != 0 && w.Rare->Underwater && !import && z.WorldParts[i])
            for (int k = 0; k < z.WorldParts[i]->nFaces; k++)
                if (z.WorldParts[i]->Faces[k].nL == 0) z.WorldParts[i]->Faces[k].nL = 1;
        if (import)
            for (int k = 0; k < w.nFaces; k++) {
                short& t = w.Faces[k].nT;
                if (!z.KeepTextures) t = (short)(t + offset);
                else if (!(z.LoadOptions & SCENE_LOAD_KEEP_TEXTURE_NUMBERS)) t = 0;
            }
        if (!w.Vertices) continue;
        if (packed) {
            if (!in.normalsMade) WorldNormals(w, encoding);
        } else {
            for (int k = 0; k < w.nFaces; k++) {
                w.Faces[k].tag = 0;
                w.Faces[k].tag2 = 0;
                if (w.Faces[k].ref >= 2) w.Faces[k].ref = 0;
            }
        }
    }
}

static float PlantSize(const unsigned char* record) {
    float size;
    memcpy(&size, record + 36, 4);
    return size;
}

// The plants are appended to the scene's (a load starts from none, an import after its own) and
// built: a plant equal to an earlier one shares its meshes, any other is generated with the seed
// 3 x the generated plants before it. Plants past 8192 are dropped, and said so.
static void TakePlants(ZOR& z, Staged& s, bool import, bool device) {
    if (!s.plantsVersion) return;
    if (!import) z.NbVegetals = 0;
    if (!device) return;
    const int first = z.NbVegetals, n = (int)s.plants.size();
    const int room = SCENE_OBJECTS - first, taken = std::min(n, room);
    if (taken < n)
        fprintf(stderr, "scene: '%s': %d of its %d plants are dropped: the scene holds at most %d plants\n", z.Name,
                n - taken, n, SCENE_OBJECTS);
    for (int i = 0; i < taken; i++) {
        const PlantIn& e = s.plants[i];
        const int k = first + i;
        unsigned char* record = (unsigned char*)malloc(VEGETAL_RECORD_BYTES);
        memcpy(record, e.record, VEGETAL_RECORD_BYTES);
        const float size = PlantSize(record);
        CVegetalParams* params = VegetalParams(record);
        CVegetal* forms[2] = {new CVegetal, new CVegetal};
        for (CVegetal* v : forms) {
            v->Init();
            v->Device = z.RenderDevice;
            v->LastLevelOnly = e.onlyLeaves ? 1 : 0;
            if (z.VideoMode == 1) v->setMode(1);
        }
        int source = -1;
        const int last = s.plantsVersion == 3 ? i : k;
        for (int j = 0; j < last; j++)
            if (z.Vegetals[j][0] && CVegetal::isClone(params, size, z.Vegetals[j][0]->Params, PlantSize(z.VegetalRecords[j])))
                source = j;
        int generated = 0;
        for (int j = 0; j < k; j++) generated += z.Vegetals[j][0] && !z.Vegetals[j][0]->Clone;
        for (int f = 0; f < 2; f++) {
            CVegetal* v = forms[f];
            v->setTex(e.textures[0], e.textures[1], e.textures[2], e.textures[3], e.textures[4]);
            v->setBump(e.bumps[0], e.bumps[1], e.bumps[2], e.bumps[3], e.bumps[4]);
            if (!z.MetaballPlants) v->MetaballTrunk = 0;
            if (source >= 0) v->clone(params, z.Vegetals[source][f]);
            else {
                v->Params = params;
                VEGETAL_GEN(v, params, size, 3 * generated, f);
            }
            v->position = e.position;
        }
        z.VegetalRecords[k] = record;
        z.Vegetals[k][0] = forms[0];
        z.Vegetals[k][1] = forms[1];
        z.NbVegetals = k + 1;
    }
}

// The lightmaps go to the render device in file order, so that the numbers the precalculated
// faces hold name the same lightmaps: the first takes record 0, which the cache set-up makes.
// Without a device (or with one the load may not use) and in an import they are dropped.
static void TakeLightmaps(ZOR& z, Staged& s, bool import, bool device) {
    const int v = s.lightmapsVersion;
    z.LoadedLightmaps = (int)s.lightmaps.size();
    if (!v) return;
    SetLightMapSize(s.lightmapSide);
    if (s.lightmaps.empty()) {
        // No lightmaps: the precalculated world counts as absent.
        SetWord(z.FileHeader, 10, 0);
        SetWord(z.FileHeader, 11, 0);
        return;
    }
    if (v >= 3 || (v == 2 && !import)) z.LightmapSize = s.lightmapSide;
    C3DAPIBASE* api = z.RenderDevice;
    if (import || !device || !api || !api->DeviceObjectsCreated) return;
    if (v >= 3) {
        z.InitLightmapsLoad();
    } else {
        api->ReleaseLightmaps();
        api->BeginLightmapsCache(z.Ambient.r, z.Ambient.g, z.Ambient.b);
    }
    if (!s.lightmapRecords) return;
    std::vector<unsigned char> rgba;
    for (size_t i = 0; i < s.lightmaps.size(); i++) {
        const LightmapIn& l = s.lightmaps[i];
        const int index = i == 0 ? 0 : (v >= 3 ? api->CreateNewLightmap(l.code) : api->CreateNewLightmap());
        if (index < 0) {
            fprintf(stderr, "scene: '%s': the device holds no more lightmaps: %d of %d are dropped\n", z.Name,
                    (int)(s.lightmaps.size() - i), (int)s.lightmaps.size());
            return;
        }
        if (!l.patch) continue;
        if (l.rgba) {
            api->PatchLightmap(index, l.pixels.data());
        } else if (v == 5) {
            api->PatchLightmapRGB(index, l.pixels.data());
        } else {
            // Version 3's triples become the first pixels of a full tile.
            rgba.assign((size_t)TILE_LIGHTMAPS * TILE_LIGHTMAPS * 4, 0);
            for (size_t k = 0; k < l.pixels.size() / 3; k++) memcpy(&rgba[4 * k], &l.pixels[3 * k], 3);
            api->PatchLightmap(index, rgba.data());
        }
    }
}

// The property bytes of the file's added objects: straight to the table, or after the scene's
// own objects in an import.
static void TakeProperties(ZOR& z, const Staged& s, bool import, int addedBase, int fileAdded) {
    if (!s.propertiesSize) return;
    if (!import) {
        memcpy(z.AddedCollisionShape, s.properties, (size_t)s.propertiesSize);
        return;
    }
    const int n = std::min(std::min(fileAdded, s.propertiesSize), SCENE_OBJECTS - addedBase);
    if (n > 0) memcpy(z.AddedCollisionShape + addedBase, s.properties, (size_t)n);
}

// Secondary objects go to their added objects (the file's own, after the scene's in an import).
static void TakeSecondaries(ZOR& z, Staged& s, int addedBase) {
    for (size_t k = 0; k < s.secondaries.items.size(); k++) {
        CObject3D* owner = z.AddedObjects[addedBase + s.secondaryOwners[k]];
        DeleteSceneMesh(owner->SubObject);
        owner->SubObject = s.secondaries.items[k];
        s.secondaries.items[k] = nullptr;
    }
}

// Trees, node lists, morph keys and bone weights of the world objects. Indices are the file's,
// moved past the scene's own objects in an import (trees of versions 1 and 2 name the scene's).
static void TakeSkeletons(ZOR& z, Staged& s, int worldBase) {
    const int treesVersion = Word(s.header, 9);
    for (TreeIn& t : s.trees) {
        const int i = t.index + (treesVersion >= 3 ? worldBase : 0);
        if (t.extras) {
            z.WorldObjects[i]->SceneValues[7] = t.factor;
            z.WorldObjects[i]->SceneValues[8] = t.texture;
        }
        if (z.SavedWorldTrees[i] == z.WorldTrees[i]) z.SavedWorldTrees[i] = nullptr;
        DeleteSceneTree(z.WorldTrees[i]);
        z.WorldTrees[i] = t.tree;
        t.tree = nullptr;
    }
    for (const NodeListIn& l : s.nodeLists) {
        const int i = l.index + worldBase;
        CNode** row = z.Nodes[i];
        for (int k = 0; k < 1024; k++)
            if (row[k]) {
                delete row[k];
                row[k] = nullptr;
            }
        const int n = (int)l.pivots.size();
        for (int j = 0; j < n; j++) {
            row[j] = new CNode(nullptr, j);
            row[j]->Pivot = l.pivots[j];
        }
        for (int j = 0; j < n; j++)
            for (int32_t c : l.children[j]) row[j]->Add(row[c]);
        z.NbNodes[i] = (int16_t)n;
    }
    for (const MorphKeysIn& m : s.morphKeys) {
        CObject3D& o = *z.WorldObjects[m.index + worldBase];
        ReleaseKeys(&o);
        const int nv = o.nVertices;
        if (nv == 0) continue;
        o.SetFaces();
        for (int k = 0; k < m.keys; k++) {
            o.Keys[k] = new float[(size_t)nv * 6]();
            o.nKeys = k + 1;
            const float* p = &m.positions[(size_t)k * nv * 3];
            for (int i = 0; i < nv; i++) memcpy(o.Keys[k] + 6 * i, p + 3 * i, 12);
        }
        // Every key's normals come from its own positions in one normal pass (a pass per key read
        // redid all the keys before it: a 198-key model took 20,000 key passes). The vertices'
        // normals first from the last key, as the object's saved copy of its normals has them,
        // then the object rests on its first key.
        if (m.keys > 0) {
            for (int i = 0; i < nv; i++) memcpy(&o.Vertices[i].Stok, o.Keys[m.keys - 1] + 6 * i, 12);
            o.CalculateNormals(-1);
            for (int i = 0; i < nv; i++) memcpy(&o.Vertices[i].Stok, o.Keys[0] + 6 * i, 12);
            o.CalculateNormals(-1);
        }
    }
    for (const WeightsIn& w : s.weights) {
        CObject3D& o = *z.WorldObjects[w.index + worldBase];
        for (int i = 0; i < o.nVertices; i++)
            for (int k = 0; k < 4; k++) {
                o.Vertices[i].Index[k] = w.bones[4 * i + k];
                o.Vertices[i].Weights[k] = w.weights[4 * i + k];
            }
    }
}

// The records of the texture or bump block into the slots (shifted by the import's offset): the
// slot's previous content is freed, pixels or plain heights become the slot's pixels, PNG,
// packed and JPEG 2000 copies its stored copies.
static void TakeSlots(InfoTexture* slots, std::vector<SlotIn>& in, int offset, bool textures) {
    for (SlotIn& r : in) {
        InfoTexture& t = slots[r.index + offset];
        free(t.pixels);
        free(t.pixels512);
        free(t.png);
        free(t.jp2);
        free(t.glowPixels);
        free(t.normalMap);
        t.pixels = t.pixels512 = t.png = t.jp2 = t.glowPixels = t.normalMap = nullptr;
        t.pngSize = t.jp2Size = 0;
        t.status = 0;
        t.fullSize = 1;
        t.alpha = 0;
        t.width = r.width;
        t.height = r.height;
        t.used = r.form < 0 ? 0 : 1;
        if (textures) {
            t.kind = r.kind;
            t.opacity = r.opacity;
            t.glowMode = r.glowMode;
            t.glowValue = r.glowValue;
            if (r.form != 0) t.averageColor = 0xFF707070u;
        }
        auto copy = [&r](int32_t& size) {
            size = (int32_t)r.bytes.size();
            unsigned char* b = (unsigned char*)malloc(r.bytes.size() + 1);
            if (!r.bytes.empty()) memcpy(b, r.bytes.data(), r.bytes.size());
            b[r.bytes.size()] = 0;
            return b;
        };
        int32_t ignored;
        if (r.form == 0 || r.form == 3) t.pixels = copy(ignored);
        else if (r.form == 1) t.png = copy(t.pngSize);
        else if (r.form == 2) t.jp2 = copy(t.jp2Size);
        else t.width = t.height = 0;
        if (textures && r.form == 0) t.alpha = 1;
    }
}

bool ZOR::Load(const char* path, unsigned int options) { return Load(path, nullptr, 0, options); }
bool ZOR::Load(const char* path) { return Load(path, nullptr, 0, DefaultLoadOptions); }

bool ZOR::Load(const char* path, const char* data, int size, unsigned int options) {
    const char* name = path ? path : "";
    CDataReader r;
    std::string error;
    if (!ReadInput(r, name, data, size, error)) {
        loadError = error;
        return false;
    }
    Parser p(r, name);
    p.scene = this;
    p.options = options;
    if (ImportMode) {
        p.worldBase = NbWorldObjects;
        p.addedBase = NbAddedObjects;
    }
    std::unique_ptr<Staged> s(new Staged);
    // The jobs write objects of `s`: they end before it, whatever ends the load.
    struct JobsEnd {
        ZOR& z;
        ~JobsEnd() {
            z.WaitLZ();
            TakeLZJobs(z);
            z.LZHeader = nullptr;
        }
    } jobsEnd{*this};
    InitLZ();
    LZHeader = s->header;
    bool parsed;
    try {
        parsed = Parse(p, *s);
    } catch (const std::bad_alloc&) {
        parsed = false;
        p.damaged(r.cursor, "not enough memory for its content");
    }
    if (parsed && ImportMode && NbWorldObjects + (long long)s->world.items.size() > SCENE_OBJECTS)
        p.damaged(0, "world objects: the import would pass 8192 objects");
    if (parsed && ImportMode && NbAddedObjects + (long long)s->added.items.size() > SCENE_OBJECTS)
        p.damaged(0, "added objects: the import would pass 8192 objects");
    // An import moves texture numbers past the scene's used slots.
    int offset = 0;
    if (ImportMode)
        for (int t = 0; t < SCENE_TEXTURES; t++)
            if (Textures[t].used == 1) offset = t + 1;
    if (parsed && !(options & SCENE_LOAD_DROP_TEXTURES)) {
        int last = -1;
        for (const SlotIn& t : s->textures) last = std::max(last, t.index);
        for (const SlotIn& b : s->bumps) last = std::max(last, b.index);
        if (last >= 0 && offset + last >= SCENE_TEXTURES)
            p.damaged(0, "textures: the import would pass 448 slots");
    }
    if (!p.ok()) {
        loadError = p.error;
        return false;
    }
    loadError.clear();
    if (options & SCENE_LOAD_CHECK_ONLY) return true;
    // A redirected read is used up, as closing the stream ends the redirect.
    if (MyFILEBuffer && !(size > 0 && data)) ClearZORTemporaryFile();
    const char* h = s->header;
    const bool import = ImportMode != 0;

    // Entry: the loader's state, then the scene's resets. Deferred workers of the previous
    // load end first: they write into the slots.
    JoinDeferredWorkers(*this);
    SceneLoadState& state = LoadState(*this);
    state.DeferredActive = 0;
    InitLZ();
    snprintf(Name, sizeof Name, "%s", name);
    LoadOptions = options;
    for (bool busy = true; busy;) {
        busy = false;
        for (int t = 0; t < SCENE_TEXTURES && !busy; t++) busy = CompressionPending[t] != 0;
        if (busy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (options & SCENE_LOAD_SECONDARY) IsSecondaryScene = 1;
    SecondaryScenes.Free();
    RefreshNeeded = import ? 0 : 1;
    if (!import && !(options & SCENE_LOAD_KEEP_LIGHTS))
        for (int i = 0; i < SCENE_LIGHT_OPTIONS; i++) SoftPenumbra[i] = 0.042f;
    SceneBaseMatrix.Id();
    SceneBaseRotation = vmake(0, 0, 0);
    SceneBaseTranslation = vmake(0, 0, 0);
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        AddedVisible[i] = 1;
        WorldVisible[i] = 1;
        AddedAnimated[i] = 1;
    }
    if (!(options & SCENE_LOAD_KEEP_COLOURS)) PresetColour = {0.3f, 0.3f, 0.3f, 1.0f};
    memcpy(FileHeader, h, SCENE_FILE_HEADER);
    StatusOff = 0;
    if (!import) ShadowLevel = ShadowLevelMapPass = ShadowLevelLight = Short(h, 354);
    Glow = Flag(h, 29);
    if (options & SCENE_LOAD_SHADOW_LEVEL2) ShadowLevel = ShadowLevelMapPass = ShadowLevelLight = 2;
    if (!import) {
        AnimationState = Flag(h, 16);
        KeepLights = (options & SCENE_LOAD_KEEP_LIGHTS) ? 1 : 0;
        if (!(options & SCENE_LOAD_NO_RESET)) {
            if (Word(h, 4) <= 0) ResetWorldObjectsAnd(0);
            else if (!KeepTextures) ResetWorldObjectsAnd(1);
        }
        TwoCopies = Flag(h, 2);
        Glow = Flag(h, 29);  // the reset clears it
    }
    if (options & SCENE_LOAD_TWO_COPIES) TwoCopies = 1;
    if (PlantShadowMapMode <= 1) PlantShadowMapMode = Flag(h, 10);

    // Comment, thumbnail, scripts, smoothing flags, links.
    if (!import) {
        // A buffer of the file's size: the one the scene holds was made by whoever set the comment
        // last (the comment dialog keeps the typed text's own length).
        free(Comment);
        Comment = (char*)calloc(COMMENT_SIZE, 1);
        if (Comment && s->comment) memcpy(Comment, s->commentText, COMMENT_SIZE);
    }
    if (s->thumbnail) {
        char* t = (char*)malloc(s->thumbnailBytes.size() ? s->thumbnailBytes.size() : 1);
        if (!s->thumbnailBytes.empty()) memcpy(t, s->thumbnailBytes.data(), s->thumbnailBytes.size());
        free(Thumbnail);
        Thumbnail = t;
        ThumbnailSize = (int)s->thumbnailBytes.size();
    }
    if (!import) {
        // A scene without a scripts block has none: the previous scene's scripts do not stay.
        for (int k = 0; k < 4; k++) {
            if (s->scriptRead[k]) Replace(ScriptTexts[k], s->scripts[k]);
            else Empty(ScriptTexts[k]);
        }
        if (s->parameters) memcpy(ScriptParameters, s->parameterValues, sizeof ScriptParameters);
        else if (!s->scriptForm) memset(ScriptParameters, 0, sizeof ScriptParameters);
        // The smoothing flags and links belong to the scene's own objects; an import appends
        // objects after them and leaves both alone.
        memcpy(WorldSmoothing, s->smoothing.data(), SMOOTHING_SIZE);
        if (s->linksForm) {
            NbLinks = (int)s->links.size();
            for (int i = 0; i < NbLinks; i++) Links[i] = s->links[i];
        }
    }

    // Keyframes: an import drops them (the scene's container stays as it was).
    if (Flag(h, 13) != 0 && !AnimContainer) {
        ANIM_ReleaseTracks(&anim_container_by_default);
        memset(&anim_container_by_default, 0, sizeof(anim_class));
        AnimContainer = &anim_container_by_default;
    }
    if (LoadProgress) LoadProgress("keyframes...", 0.0f);
    if (s->keyframesForm) {
        TakeKeyframes(*this, *s->anim, s->keyframesForm == 1, import);
        if (!import) AnimHeaderKind = s->keyframesForm;
    }

    // View block.
    if (!import) MetaballPlants = s->view == 4 ? 1 : 0;
    if (s->view) {
        if (!import) {
            CurrentWorldObject = s->viewInts[0];
            PreviousWorldObject = s->viewInts[1];
            SuperRenderMode = s->viewInts[2];
            LightBulbs = s->viewInts[3];
            EditMode = s->viewInts[4];
            if (s->markers[0] != 0xFF) ViewAngleA = s->angle1;
            if (s->markers[1] != 0xFF) ViewAngleB = s->angle2;
            if (s->markers[2] != 0xFF) ViewDistance = s->distance;
            if (s->markers[3] == 1) AnimPanelChoice = s->animPanel;
        }
        if (ViewDistance < 1.0f) ViewDistance = 5.0f;
        if (!import) {
            ToggleAdded = s->addedMode;
            memcpy(EditorPanelInts, s->groupSelected, sizeof EditorPanelInts);
            memcpy(EditorPanelBytes, s->groupAdded, sizeof EditorPanelBytes);
            if (s->view >= 2) {
                memcpy(GroupMasks, s->groupFlags, sizeof GroupMasks);
                SceneId = s->currentGroup;
            }
            if (s->view >= 3) {
                MetaballsPercent = s->metaballs[0];
                MetaballsPotential = s->metaballs[1];
            }
            if (s->view < 2) {
                for (int& g : EditorPanelInts) g = CurrentWorldObject;
                if (ToggleAdded >= 0)
                    for (unsigned char& g : EditorPanelBytes) g = (unsigned char)ToggleAdded;
            }
        }
    }

    // Environment block.
    const int e = s->environment;
    if (e && !import) {
        if (!(options & SCENE_LOAD_KEEP_COLOURS)) {
            Ambient = {s->ambient[0], s->ambient[1], s->ambient[2], s->ambient[3]};
            const float* in = e == 1 ? s->ambient : s->interior;
            AmbientSecond = {in[0], in[1], in[2], in[3]};
            for (int c = 0; c < 3; c++) DaylightColor[c] = s->daylight[c];
            DaylightAlpha = s->daylight[3];
        }
        ExtraColour = {s->extra[0], s->extra[1], s->extra[2], s->extra[3]};
        if (!(options & SCENE_LOAD_KEEP_DAYLIGHT)) DaylightPosition = s->daylightVector;
        if (e == 3) VECTOR_MULTI = s->multi;
        else VECTOR_MULTI.y = 10.0f;
    }
    if (!(options & SCENE_LOAD_KEEP_COLOURS) && !import && RenderDevice)
        RenderDevice->SetAmbient(Ambient.r, Ambient.g, Ambient.b);

    if (LoadProgress) LoadProgress("vegetals...", 0.05f);
    TakePlants(*this, *s, import, !(options & SCENE_LOAD_SECONDARY));
    if (LoadProgress) LoadProgress("world precalc...", 0.1f);
    if (!import && !s->precalc.items.empty()) TakePrecalculatedWorld(*this, s->precalc, Flag(h, 8), FormOf(h).perObject);
    if (LoadProgress) LoadProgress("lightmaps...", 0.15f);
    TakeLightmaps(*this, *s, import, !(options & SCENE_LOAD_SECONDARY));
    // A precalculated world counts as loaded unless imported or its lightmaps block held none.
    state.PrecalcLoaded = !import && !s->precalc.items.empty() && Word(FileHeader, 10) != 0;
    if (LoadProgress) LoadProgress("world objects...", 0.2f);
    if (import) SetWord(FileHeader, 10, 0);
    if (Word(h, 0) != 0) TakeWorldObjects(*this, s->world, h, import, offset);
    if (LoadProgress) LoadProgress("objects added...", 0.25f);
    const int fileAdded = (int)s->added.items.size();
    TakeAddedObjects(*this, s->added, s->poses, s->grouped, h, import, offset);
    TakeProperties(*this, *s, import, p.addedBase, fileAdded);
    if (LoadProgress) LoadProgress("misc stuffs...", 0.3f);

    // Lights.
    if (s->lightsVersion && !(options & SCENE_LOAD_KEEP_LIGHTS)) {
        const bool device = RenderDevice && !(options & SCENE_LOAD_SECONDARY);
        int first = import ? NbLights : 0;
        if (first < 0) first = 0;
        const int n = (int)s->lights.size();
        const int room = NUMBER_OF_LIGHTS - first;
        const int taken = n < room ? n : room;
        if (taken < n)
            fprintf(stderr, "scene: '%s': %d of its %d lights are dropped: the scene holds at most %d lights\n", name,
                    n - taken, n, NUMBER_OF_LIGHTS);
        NbLights = first + taken;
        for (int k = 0; k < taken; k++) {
            const LightIn& in = s->lights[k];
            const int i = first + k;
            CLightAPI l = device ? RenderDevice->Lights[i] : LightRecords[i];
            l.Position = in.position;
            for (int c = 0; c < 3; c++) l.Color[c] = in.colour[c];
            l.Attenuation = in.attenuation;
            l.Range = in.range;
            l.Shadow = in.casting;
            SoftPenumbra[i] = in.falloff;
            LightShadowOptions[i] = in.detail;
            if (device) RenderDevice->Lights[i] = l;
            LightRecords[i] = l;
        }
        if (device) {
            for (int i = 0; i < NbLights; i++) {
                const CLightAPI& l = RenderDevice->Lights[i];
                RenderDevice->SetLightPoint(i, l.Position, l.Color[0], l.Color[1], l.Color[2], l.Attenuation, l.Range);
                RenderDevice->DisableLight(i);
                LightRecords[i] = RenderDevice->Lights[i];
            }
            RenderDevice->NumberOfLights = NbLights;
        }
    }
    TakeSkeletons(*this, *s, p.worldBase);
    TakeSecondaries(*this, *s, p.addedBase);
    if (LoadProgress) LoadProgress("textures...", 0.35f);
    const bool slots = !(options & SCENE_LOAD_DROP_TEXTURES);
    if (slots) TakeSlots(Textures, s->textures, offset, true);
    if (LoadProgress) LoadProgress("bump maps...", 0.5f);
    if (slots) {
        TakeSlots(Bumps, s->bumps, offset, false);
        LoadTextureSlots(*this, offset, Flag(h, 28) == 1, s->bumpCopies, options);
    }
    if (LoadProgress) {
        // The caption is announced twice.
        LoadProgress("...", 0.65f);
        LoadProgress("...", 0.65f);
    }
    if (s->pendingText) {
        free(state.PendingText);
        state.PendingText = (char*)malloc(s->pendingTextBytes.size() + 1);
        memcpy(state.PendingText, s->pendingTextBytes.c_str(), s->pendingTextBytes.size() + 1);
    }
    if (s->stopped) {
        state.PrecalcLoaded = true;
        return true;
    }
    if (!import)
        for (FileIn& in : s->files) {
            ZORFile* f = InsideFiles.InsertLast();
            memset(f->name, 0, sizeof f->name);
            memcpy(f->name, in.name.data(), in.name.size());
            f->text[0] = 0;
            f->size = (int)in.size;
            f->data = in.data;  // read once, kept as it was read
            in.data = nullptr;
        }
    // Average colours go to the slots their textures were read into (shifted in an import).
    if (s->colours)
        for (int k = 0; k + offset < SCENE_TEXTURES; k++) Textures[k + offset].averageColor = s->averageColours[k];
    if (s->pointTag == 1997) PointCloudSize = s->pointSize;
    for (const PointsIn& in : s->points) {
        CObject3D* o = WorldObjects[in.index + p.worldBase];
        for (int k = 0; k < o->nVertices; k++) {
            const float* v = &in.values[7 * (size_t)k];
            o->Vertices[k].Norm = vmake(v[0], v[1], v[2]);
            o->Vertices[k].Diffuse.Init(v[3], v[4], v[5], v[6]);
        }
    }
    AfterLoad(*this, options, import);
    return true;
}

// ------------------------------------------------------------------------------- keyframe files

namespace {

// The container's tracks can be written: frames 0 to nbFrames exist.
bool Writable(const anim_class* a, const char* path, const char* what) {
    if (a && a->active && a->cameraKeys && a->nbFrames >= 0 && a->nbFrames < MAX_FRAMES) return true;
    fprintf(stderr, "scene: cannot write the %s '%s': the scene has no keyframes\n", what, path);
    return false;
}

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

void AppendVector(std::string& out, const char* tag, const CVector& v) {
    Append(out, "<%s>%3.5f %3.5f %3.5f</%s>\n", tag, v.x, v.y, v.z, tag);
}

// The text lines of a key file, each cut to its value: the text after the line's first '>' up
// to the next '<' (the rest of the line without one).
bool ReadValues(const char* path, std::vector<std::string>& values, std::string& error) {
    FILE* f = fopen(path, "r");
    if (!f) {
        error = std::string("cannot open '") + path + "'";
        return false;
    }
    char line[512];
    int number = 0;
    while (fgets(line, sizeof line, f)) {
        number++;
        if (!strcmp(line, "END\n") || !strcmp(line, "END")) break;
        const char* open = strchr(line, '>');
        if (!open) {
            error = std::string("line ") + std::to_string(number) + " of '" + path + "' holds no value";
            fclose(f);
            return false;
        }
        const char* close = strchr(open + 1, '<');
        values.emplace_back(open + 1, close ? close : open + 1 + strlen(open + 1));
    }
    fclose(f);
    return true;
}

int IntOf(const std::string& v) {
    int x = 0;
    sscanf(v.c_str(), "%d", &x);
    return x;
}
float FloatOf(const std::string& v) {
    float x = 0;
    sscanf(v.c_str(), "%f", &x);
    return x;
}
CVector VectorOf(const std::string& v) {
    CVector x{0, 0, 0};
    sscanf(v.c_str(), "%f %f %f", &x.x, &x.y, &x.z);
    return x;
}
CQuaternion QuaternionOf(const std::string& v) {
    CQuaternion q;
    q.Id();
    sscanf(v.c_str(), "%f %f %f %f", &q.w, &q.x, &q.y, &q.z);
    return q;
}

}  // namespace

bool ZOR::SaveAnimANM(const char* path) {
    const anim_class* a = AnimContainer;
    if (!Writable(a, path, "keyframe file")) return false;
    char* bytes = nullptr;
    size_t length = 0;
    FILE* f = open_memstream(&bytes, &length);
    if (!f) return false;
    CDataContainer c;
    c.setRaw();
    StoreKeyframes(c, *a, NbWorldObjects, NbAddedObjects);
    // The raw record: the packed form's content with the tags "XXX" after the tags and "END" last.
    const char* record = c.getData();
    const int head = 20 + ANIM_SLOTS;
    Put(f, "ANM", 4);
    Put(f, record, head);
    Put(f, "XXX", 4);
    Put(f, record + head, c.getLength() - head);
    Put(f, "END", 4);
    const bool closed = fclose(f) == 0;
    const bool ok = closed && IMAGE_WriteBytesAtomic(path, "keyframe file", bytes, length);
    free(bytes);
    return ok;
}

bool ZOR::LoadAnimANM(const char* path) {
    CDataReader r;
    std::string error;
    if (!ReadInput(r, path, nullptr, 0, error)) {
        fprintf(stderr, "scene: %s\n", error.c_str());
        return false;
    }
    Parser p(r, path);
    std::unique_ptr<anim_class> staged(new anim_class());
    bool ok;
    try {
        ok = p.need(4, "keyframes") && (r.readInt(), ReadKeyRecord(p, r, 6, ANIM_SLOTS, *staged, 0));
    } catch (const std::bad_alloc&) {
        ok = p.damaged(0, "keyframes: not enough memory");
    }
    if (!ok) {
        ANIM_ReleaseTracks(staged.get());
        fprintf(stderr, "scene: %s\n", p.error.c_str());
        return false;
    }
    if (MyFILEBuffer) ClearZORTemporaryFile();
    TakeKeyframes(*this, *staged, false, ImportMode != 0);
    return true;
}

// One added object's start values and keys 0 to last, as both text key files write them.
static void AppendAddedObjectKeys(std::string& out, const anim_class* a, int j, int last) {
    Append(out, "<ADDEDOBJECT>%d</ADDEDOBJECT>\n", j);
    AppendVector(out, "STARTPOSITION", a->startPositionAdded[j]);
    AppendVector(out, "STARTROTATION", a->startRotationAdded[j]);
    for (int k = 0; k <= last; k++) {
        const CQuaternion& q = a->quaternionAddedKeys[j][k];
        Append(out, "<KEY>%d</KEY>\n", k);
        AppendVector(out, "POSITION", a->positionAddedKeys[j][k]);
        AppendVector(out, "ROTATION", a->rotationAddedKeys[j][k]);
        Append(out, "<QUATERNION>%3.5f %3.5f %3.5f %3.5f</QUATERNION>\n", q.w, q.x, q.y, q.z);
        Append(out, "<MORPHKEY>%3.5f</MORPHKEY>\n", a->morphKeys[j][k]);
    }
}

bool ZOR::SaveAnim(const char* path) {
    if (SingleKeys) return SaveAnimSingle(path);
    const anim_class* a = AnimContainer;
    if (!Writable(a, path, "key file")) return false;
    const int N = a->nbFrames;
    std::string out;
    Append(out, "<KEY>%d</KEY>\n", a->key);
    Append(out, "<FRAME>%d</FRAME>\n", a->prevKey);
    Append(out, "<NBFRAMES>%d</NBFRAMES>\n", N);
    Append(out, "<SPEED>%d</SPEED>\n", a->speed);
    for (int k = 0; k <= N; k++) Append(out, "<TAG>%d</TAG>\n", a->frameTags[k]);
    Append(out, "<NBWORLD>%d</NBWORLD>\n", NbWorldObjects);
    Append(out, "<NBADDED>%d</NBADDED>\n", NbAddedObjects);
    AppendVector(out, "STARTCAMERA", a->startCamera);
    AppendVector(out, "STARTTARGET", a->startTarget);
    AppendVector(out, "STARTDECAL", a->startDecal);
    Append(out, "<STARTZOOM>%3.5f</STARTZOOM>\n", a->startZoom);
    for (int k = 0; k <= N; k++) {
        Append(out, "<KEY>%d</KEY>\n", k);
        AppendVector(out, "CAMERA", a->cameraKeys[k]);
        AppendVector(out, "TARGET", a->targetKeys[k]);
        AppendVector(out, "DECAL", a->decalKeys[k]);
        Append(out, "<ZOOM>%3.5f</ZOOM>\n", a->zoomKeys[k]);
    }
    for (int i = 0; i < NbWorldObjects; i++) {
        Append(out, "<WORLDOBJECT>%d</WORLDOBJECT>\n", i);
        AppendVector(out, "STARTPOSITION", a->startPosition[i]);
        AppendVector(out, "STARTROTATION", a->startRotation[i]);
        for (int k = 0; k <= N; k++) {
            Append(out, "<KEY>%d</KEY>\n", k);
            AppendVector(out, "POSITION", a->positionKeys[i][k]);
            AppendVector(out, "ROTATION", a->rotationKeys[i][k]);
            Append(out, "<MORPHKEY>%3.5f</MORPHKEY>\n", a->poseKeys[i][k]);
        }
    }
    for (int j = 0; j < NbAddedObjects; j++) {
        AppendAddedObjectKeys(out, a, j, N);
    }
    out += "END\n";
    return IMAGE_WriteBytesAtomic(path, "key file", out.data(), out.size());
}

bool ZOR::SaveAnimSingle(const char* path) {
    const anim_class* a = AnimContainer;
    if (!Writable(a, path, "key file")) return false;
    const int j = CurrentWorldObject;
    if (j < 0 || j >= NbAddedObjects) {
        fprintf(stderr, "scene: cannot write the key file '%s': the selected object %d is no added object\n", path, j);
        return false;
    }
    std::string out;
    Append(out, "<KEY>%d</KEY>\n", a->key);
    Append(out, "<NBFRAMES>%d</NBFRAMES>\n", a->nbFrames);
    AppendAddedObjectKeys(out, a, j, a->nbFrames);
    out += "END\n";
    return IMAGE_WriteBytesAtomic(path, "key file", out.data(), out.size());
}

bool ZOR::LoadAnim(const char* path) {
    if (SingleKeys) return LoadAnimSingle(path);
    std::vector<std::string> v;
    std::string error;
    auto refuse = [&](const std::string& why) {
        fprintf(stderr, "scene: the key file '%s' is refused: %s\n", path, why.c_str());
        return false;
    };
    if (!ReadValues(path, v, error)) return refuse(error);
    if (v.size() < 4) return refuse("it ends early");
    const int N = IntOf(v[2]);
    if (N < 0 || N >= MAX_FRAMES) return refuse("its frame count is outside 0 to 8191");
    const long long F = (long long)N + 1;
    size_t at = 4 + F;
    if (v.size() < at + 2) return refuse("it ends early");
    const int W = IntOf(v[at]), A = IntOf(v[at + 1]);
    if (W < 0 || W > ANIM_SLOTS || A < 0 || A > ANIM_SLOTS) return refuse("its object counts are over 8192");
    const long long lines = 4 + F + 2 + 4 + 5 * F + W * (3 + 4 * F) + A * (3 + 5 * F);
    if ((long long)v.size() < lines) return refuse("it ends early");
    if (F * ANIM_SLOTS * TRACK_BYTES_PER_FRAME > SCENE_TRACK_MEMORY_LIMIT) return refuse("its frames need too much memory");
    std::unique_ptr<anim_class> s(new anim_class());
    anim_class& a = *s;
    a.active = 1;
    a.key = IntOf(v[0]);
    a.prevKey = IntOf(v[1]);
    a.nbFrames = a.frame = N;
    a.speed = IntOf(v[3]);
    try {
        ANIM_AllocateTracks(&a, (int)F);
    } catch (const std::bad_alloc&) {
        ANIM_ReleaseTracks(&a);
        return refuse("not enough memory for its frames");
    }
    for (int k = 0; k < F; k++) a.frameTags[k] = (unsigned char)IntOf(v[4 + k]);
    size_t l = at + 2;
    a.startCamera = VectorOf(v[l++]);
    a.startTarget = VectorOf(v[l++]);
    a.startDecal = VectorOf(v[l++]);
    a.startZoom = FloatOf(v[l++]);
    for (int k = 0; k < F; k++) {
        l++;  // <KEY>
        a.cameraKeys[k] = VectorOf(v[l++]);
        a.targetKeys[k] = VectorOf(v[l++]);
        a.decalKeys[k] = VectorOf(v[l++]);
        a.zoomKeys[k] = FloatOf(v[l++]);
    }
    for (int i = 0; i < W; i++) {
        l++;  // <WORLDOBJECT>
        a.startPosition[i] = VectorOf(v[l++]);
        a.startRotation[i] = VectorOf(v[l++]);
        for (int k = 0; k < F; k++) {
            l++;
            a.positionKeys[i][k] = VectorOf(v[l++]);
            a.rotationKeys[i][k] = VectorOf(v[l++]);
            a.poseKeys[i][k] = FloatOf(v[l++]);
        }
    }
    for (int j = 0; j < A; j++) {
        l++;  // <ADDEDOBJECT>
        a.startPositionAdded[j] = VectorOf(v[l++]);
        a.startRotationAdded[j] = VectorOf(v[l++]);
        for (int k = 0; k < F; k++) {
            l++;
            a.positionAddedKeys[j][k] = VectorOf(v[l++]);
            a.rotationAddedKeys[j][k] = VectorOf(v[l++]);
            a.quaternionAddedKeys[j][k] = QuaternionOf(v[l++]);
            a.morphKeys[j][k] = FloatOf(v[l++]);
        }
    }
    TakeKeyframes(*this, a, false, ImportMode != 0);
    return true;
}

bool ZOR::LoadAnimSingle(const char* path) {
    auto refuse = [&](const std::string& why) {
        fprintf(stderr, "scene: the key file '%s' is refused: %s\n", path, why.c_str());
        return false;
    };
    anim_class* a = AnimContainer;
    if (!a || !a->active || !a->cameraKeys) return refuse("the scene has no keyframes to paste into");
    const int j = CurrentWorldObject;
    if (j < 0 || j >= NbAddedObjects || !a->positionAddedKeys[j]) return refuse("the selected object is no added object");
    std::vector<std::string> v;
    std::string error;
    if (!ReadValues(path, v, error)) return refuse(error);
    if (v.size() < 5) return refuse("it ends early");
    const int n = IntOf(v[1]);
    if (n < 0 || n >= MAX_FRAMES) return refuse("its frame count is outside 0 to 8191");
    // Frames key to key + n, those within the animation.
    int frames = 0;
    for (int i = 0; i <= n && a->key + i <= a->nbFrames; i++) frames++;
    if (v.size() < 5 + 5 * (size_t)frames) return refuse("it ends early");
    a->startPositionAdded[j] = VectorOf(v[3]);
    a->startRotationAdded[j] = VectorOf(v[4]);
    size_t l = 5;
    for (int i = 0; i < frames; i++) {
        const int t = a->key + i;
        l++;  // <KEY>
        a->positionAddedKeys[j][t] = VectorOf(v[l++]);
        a->rotationAddedKeys[j][t] = VectorOf(v[l++]);
        a->quaternionAddedKeys[j][t] = QuaternionOf(v[l++]);
        a->morphKeys[j][t] = FloatOf(v[l++]);
    }
    return true;
}
