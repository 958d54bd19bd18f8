// The object clipboard: the payload, its packing and text, and the checked paste.
#include "editor/clipboard.h"

#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/onglet.h"
#include "image/image.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "platform/shell/clipboard.h"
#include "scene/stream/datacontainer.h"
#include "scene/stream/lzcompress.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

const char* const signCP = "VAZUVIRADOVE";
const char COPYPASTE[17] = "0123456789ABCDEF";
CVector POZWORLD = {0, 0, 0};
int selectedwo = -1;

namespace {

constexpr int SIGNATURE = 12;
constexpr int NAME_BYTES = 64;
constexpr int MAX_SIDE = 8192;
constexpr int MAX_KEYS = 1024;
const char* const NO_OBJECTS = "The clipboard holds no objects to paste.";

CObject3D* objectAt(bool added, int i)
{
    const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= n || i >= SCENE_OBJECTS) return nullptr;
    return added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
}

CTree* treeOf(int i)
{
    CTree* t = Scene.WorldTrees && i >= 0 && i < SCENE_OBJECTS ? Scene.WorldTrees[i] : nullptr;
    return t && t->Root ? t : nullptr;
}

bool inSlots(int n) { return n >= 0 && n < SCENE_TEXTURES; }

// The tree's bytes as CTree::Store writes them, in a scratch of the tree's own stored size.
std::vector<char> storedTree(CTree* tree)
{
    int nodes = 0;
    tree->GetNbEntries(tree->Root, &nodes);
    std::vector<char> bytes((size_t)TreeStoredSize(nodes));
    const int written = tree->Store(bytes.data());
    bytes.resize(written > 0 ? (size_t)written : 0);
    return bytes;
}

void storeTexture(CDataContainer& c, int slot)
{
    const InfoTexture& t = Scene.Textures[slot];
    c.storeInt(1);
    if (!t.used || !t.pixels || t.width < 1 || t.height < 1) {
        // A face names a slot the scene does not fill: a white placeholder goes in its place.
        c.storeInt(32);
        c.storeInt(32);
        c.storeChar(1);
        c.storeChar(100);
        const std::vector<char> white(32 * 32 * 4, (char)0xFF);
        c.store(white.data(), (int)white.size());
        c.storeInt(0);
        return;
    }
    c.storeInt(t.width);
    c.storeInt(t.height);
    c.storeChar((char)t.alpha);
    c.storeChar((char)t.opacity);
    c.store(t.pixels, t.width * t.height * 4);
    const InfoTexture& b = Scene.Bumps[slot];
    if (b.used && b.pixels && b.width > 0 && b.height > 0) {
        c.storeInt(1);
        c.storeInt(b.width);
        c.storeInt(b.height);
        c.store(b.pixels, b.width * b.height);
    } else {
        c.storeInt(0);
    }
}

// Whether the object's faces carry second texture numbers worth numbering.
bool secondNumbers(bool added, CObject3D* o, int index) { return added ? o->Env != 0 : treeOf(index) != nullptr; }

std::string encode(const PackedBlock& b)
{
    std::string text;
    text.reserve(SIGNATURE + 2 * ((size_t)b.packed + 8) + 4);
    text.append(signCP, SIGNATURE);
    auto hex = [&text](unsigned char v) {
        text.push_back(COPYPASTE[v >> 4]);
        text.push_back(COPYPASTE[v & 15]);
    };
    for (int32_t v : {b.packed, b.raw})
        for (int k = 0; k < 4; k++) hex((unsigned char)((uint32_t)v >> (8 * k)));
    for (int32_t i = 0; i < b.packed; i++) hex((unsigned char)b.data[i]);
    text.append("END");
    return text;
}

}  // namespace

// ------------------------------------------------------------------ copy
void PutObject(CObject3D* object, CDataContainer* c, int* remap, int flag)
{
    const CObject3D& o = *object;
    c->store(static_cast<const void*>(o.Name), NAME_BYTES);
    c->storeInt(o.nVertices);
    c->storeInt(o.nFaces);
    c->store(o.Coo);
    c->store(o.Rot);
    c->storeInt(o.Status3);
    c->storeInt(o.Status);
    c->storeInt(o.Status2);
    c->storeInt(o.Group);
    c->storeInt(o.Ref);
    for (int i = 0; i < 24; i++) c->storeFloat(o.Rare->Params[i]);
    c->storeInt(o.Rare->nPlanes);
    c->storeInt(o.painting);
    c->storeInt(o.nKeys);
    c->storeChar(o.Env ? 1 : 0);
    c->storeString(o.KeyNames ? o.KeyNames : "");
    for (int i = 0; i < o.nVertices; i++) {
        const CVertex& v = o.Vertices[i];
        c->store(v.Stok);
        c->store(v.Norm);
        c->store(v.Map);
        if (o.nFaces == 0) {
            for (int k = 0; k < 4; k++) c->storeFloat(v.Diffuse[k]);
            continue;
        }
        for (int k = 0; k < 4; k++) c->storeFloat(flag ? v.Diffuse[k] : 0.0f);
        for (int k = 0; k < 4; k++) c->storeChar(flag ? (char)(v.Index[k] & 0xff) : 0);
    }
    const bool second = flag || o.Env;
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& f = o.Faces[i];
        c->storeInt(f.v0);
        c->storeInt(f.v1);
        c->storeInt(f.v2);
        c->storeInt(inSlots(f.nT) ? remap[f.nT] : 0);
        c->storeInt(second && inSlots(f.nT2) ? remap[f.nT2] : 0);
        c->storeChar((char)f.Flag);
        c->storeChar((char)(f.Tag3 & 0xff));
        c->storeInt(f.tag);
    }
    for (int k = 0; k < o.nKeys && k < MAX_KEYS; k++)
        for (int i = 0; i < o.nVertices; i++) {
            const float* key = o.Keys[k];
            c->store(key ? vmake(key[6 * i], key[6 * i + 1], key[6 * i + 2]) : vmake(0, 0, 0));
        }
}

bool compressZLIB(CDataContainer* container, PackedBlock* block)
{
    const int L = container->getLength();
    const char* raw = container->getData();
    uLongf P = compressBound((uLong)L);
    char* out = (char*)std::malloc(P > 0 ? P : 1);
    if (!out) return false;
    if (compress2((Bytef*)out, &P, (const Bytef*)raw, (uLong)L, Z_DEFAULT_COMPRESSION) != Z_OK || P > 0x7fffffffUL) {
        std::free(out);
        return false;
    }
    block->packed = (int32_t)P;
    block->raw = L;
    block->data = out;
    return true;
}

bool ObjectClipboardText(bool added, const int* indices, int count, std::string* text)
{
    std::vector<std::pair<CObject3D*, int>> objects;
    for (int k = 0; k < count; k++)
        if (CObject3D* o = objectAt(added, indices[k])) objects.push_back({o, indices[k]});
    int remap[SCENE_TEXTURES];
    for (int& r : remap) r = -1;
    int N = 0;
    auto number = [&](int slot) {
        if (inSlots(slot) && remap[slot] < 0) remap[slot] = N++;
    };
    for (const auto& [o, index] : objects) {
        for (int f = 0; f < o->nFaces; f++) number(o->Faces[f].nT);
        if (secondNumbers(added, o, index))
            for (int f = 0; f < o->nFaces; f++) number(o->Faces[f].nT2);
    }
    CDataContainer c;
    if (count >= 0) {
        c.storeInt(added ? 1 : 0);
        c.storeInt((int)objects.size());
        for (const auto& [o, index] : objects) {
            CTree* tree = added ? nullptr : treeOf(index);
            if (!added) c.storeInt(tree ? 1 : 0);
            PutObject(o, &c, remap, tree ? 1 : 0);
            if (tree) {
                const std::vector<char> bytes = storedTree(tree);
                c.storeInt((int)bytes.size());
                c.store(bytes.data(), (int)bytes.size());
            }
        }
    }
    c.storeInt(N);
    for (int k = 0; k < N; k++)
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (remap[s] == k) storeTexture(c, s);
    PackedBlock block;
    if (!compressZLIB(&c, &block)) {
        POK_INFO("The copied objects could not be packed: the clipboard is as it was.");
        return false;
    }
    *text = encode(block);
    std::free(block.data);
    return true;
}

void UploadClipboard(char* text) { SetClipBoard(text); }

void Copy()
{
    const bool added = TOGGLE_ADDED != 0;
    std::vector<int> indices;
    int count = -1;  // no object: the textures alone
    if (TOGGLE_SELECTION) {
        const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i] && objectAt(added, i)) indices.push_back(i);
        count = (int)indices.size();
    } else if (objectAt(added, Scene.CurrentWorldObject)) {
        indices.push_back(Scene.CurrentWorldObject);
        count = 1;
    }
    std::string text;
    if (ObjectClipboardText(added, indices.data(), count, &text)) UploadClipboard(&text[0]);
}

void CopySelected(int added, int index)
{
    const int count = objectAt(added != 0, index) ? 1 : -1;
    std::string text;
    if (ObjectClipboardText(added != 0, &index, count, &text)) UploadClipboard(&text[0]);
}

// ------------------------------------------------------------------ paste
int getCOPYPASTE(int c)
{
    if (c >= '0' && c <= '9') return c - 48;
    if (c >= 'A' && c <= 'F') return c - 55;
    return -1;
}

namespace {

// The zlib stream of P bytes at z decoded by the own decoder into the L bytes at out: true when
// its header is zlib's, it gives exactly L bytes and they have the Adler-32 it ends with.
bool ownInflate(const char* z, int32_t P, char* out, int32_t L)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(z);
    if (P < 6 || (u[0] & 0x0f) != 8 || (u[0] >> 4) > 7 || (u[1] & 0x20) || (u[0] * 256 + u[1]) % 31 != 0) return false;
    return InflateZlibChecked(z, (uint32_t)P, out, (uint32_t)L);
}

}  // namespace

bool uncompressZLIB(CDataReader* reader, const char* block, int64_t available)
{
    reader->clean();
    if (available < 8) return false;
    int32_t P, L;
    std::memcpy(&P, block, 4);
    std::memcpy(&L, block + 4, 4);
    if (P < 0 || (int64_t)P > available - 8 || L < 0 || (int64_t)L > CLIPBOARD_PAYLOAD_MAX) return false;
    char* out = (char*)std::malloc((size_t)L + 1);
    if (!out) return false;
    // The own decoder first (zlib's uncompress and its checksum were a third of the paste of a
    // large object), taken only when the stream says it is right; zlib decides what it refuses.
    if (!ownInflate(block + 8, P, out, L)) {
        uLongf got = (uLongf)L;
        const int r = uncompress((Bytef*)out, &got, (const Bytef*)block + 8, (uLong)P);
        if (r != Z_OK || got != (uLongf)L) {
            std::free(out);
            return false;
        }
    }
    reader->data = out;
    reader->size = L;
    reader->cursor = 0;
    reader->overrun = 0;
    return true;
}

namespace {

// A value of the record's bytes at p, little-endian as the container stores it.
template <class T>
T take(const char*& p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

CVector takeVector(const char*& p)
{
    CVector v;
    v.x = take<float>(p);
    v.y = take<float>(p);
    v.z = take<float>(p);
    return v;
}

}  // namespace

bool SetObject(CObject3D* o, CDataReader* r, int base, int slotLimit)
{
    auto remaining = [r]() { return (int64_t)r->size - r->cursor; };
    if (remaining() < NAME_BYTES + 8) return false;
    std::memset(o->Name, 0, sizeof o->Name);
    r->readData(o->Name, NAME_BYTES);  // the name's first 64 bytes; the zero after them ends it
    const int nv = r->readInt(), nf = r->readInt();
    CVector coo = r->readVector(), rot = r->readVector();
    const int status3 = r->readInt(), status = r->readInt(), status2 = r->readInt();
    const int group = r->readInt(), ref = r->readInt();
    float params[24];
    for (float& p : params) p = r->readFloat();
    const int planes = r->readInt(), painting = r->readInt(), keys = r->readInt();
    const unsigned char env = r->readChar();
    char* text = r->readString();
    const int64_t perVertex = 48 + (nf > 0 ? 4 : 0);
    if (r->overrun || nv < 1 || nf < 0 || keys < 0 || keys > MAX_KEYS ||
        (int64_t)nv * perVertex + (int64_t)nf * 26 + (int64_t)keys * nv * 12 > remaining() || !o->InitUncleared(nv, nf)) {
        std::free(text);
        return false;
    }
    o->Coo = coo;
    o->Rot = rot;
    o->Status3 = status3;
    o->Status = status;
    o->Status2 = status2;
    o->Group = group;
    o->Ref = ref;
    for (int i = 0; i < 24; i++) o->Rare->Params[i] = params[i];
    o->Rare->nPlanes = planes;
    o->painting = painting;
    o->Env = env ? 1 : 0;
    if (text && text[0]) {
        o->KeyNames = text;
    } else {
        std::free(text);
    }
    // The vertex and face records' length was checked above: they are read from the data
    // directly (read value by value, with the arrays cleared twice, the object took half as long
    // again). Each record is cleared where it is written, so that every field the record does not
    // carry starts at zero (a clear of the whole arrays first went over 40 MB of a large object
    // once more); the faces' corners and their mapping are set while the face is at hand
    // (SetFaces and SetMappingFacesFromVertices, without their passes), and the positions are
    // kept compact for the normals (CalculateNormalsAt, which then reads no vertex record).
    const char* at = r->data + r->cursor;
    CVertex* V = o->Vertices;
    std::vector<CVector> positions(keys == 0 && nf > 0 ? (size_t)nv : 0);
    std::vector<CVector2> maps(nf > 0 ? (size_t)nv : 0);  // compact too, for the faces' corners
    // Cleared a block of records at a time, right before they are written (a clear of each
    // record was a string instruction each, a tenth of the paste of a large object).
    constexpr int BLOCK = 64;
    for (int i = 0; i < nv; i++) {
        if (i % BLOCK == 0) std::memset(static_cast<void*>(V + i), 0, sizeof(CVertex) * (size_t)std::min(BLOCK, nv - i));
        CVertex& v = V[i];
        v.Stok = takeVector(at);
        v.Norm = takeVector(at);
        v.Map.x = take<float>(at);
        v.Map.y = take<float>(at);
        for (int k = 0; k < 4; k++) v.Diffuse[k] = take<float>(at);
        for (int k = 0; k < 4; k++) v.Index[k] = nf > 0 ? take<unsigned char>(at) : 0;
        if (!positions.empty()) positions[(size_t)i] = v.Stok;
        if (!maps.empty()) maps[(size_t)i] = v.Map;
    }
    auto slot = [base, slotLimit](int n, short* out) {
        const int64_t s = (int64_t)n + base;
        if (s < 0 || s > slotLimit) return false;
        *out = (short)s;
        return true;
    };
    for (int i = 0; i < nf; i++) {
        CFace& f = o->Faces[i];
        if (i % BLOCK == 0) std::memset(static_cast<void*>(&f), 0, sizeof(CFace) * (size_t)std::min(BLOCK, nf - i));
        f.v0 = take<int32_t>(at);
        f.v1 = take<int32_t>(at);
        f.v2 = take<int32_t>(at);
        const int nT = take<int32_t>(at), nT2 = take<int32_t>(at);
        f.Flag = take<unsigned char>(at);
        f.Tag3 = take<unsigned char>(at);
        f.tag = take<int32_t>(at);
        if (f.v0 < 0 || f.v0 >= nv || f.v1 < 0 || f.v1 >= nv || f.v2 < 0 || f.v2 >= nv || !slot(nT, &f.nT) ||
            !slot(nT2, &f.nT2))
            return false;
        f.p0 = &V[f.v0];
        f.p1 = &V[f.v1];
        f.p2 = &V[f.v2];
        f.mp0 = maps[(size_t)f.v0];
        f.mp1 = maps[(size_t)f.v1];
        f.mp2 = maps[(size_t)f.v2];
    }
    r->cursor = (int)(at - r->data);
    for (int k = 0; k < keys; k++) {
        o->Keys[k] = new float[(size_t)nv * 6]();
        o->nKeys = k + 1;
        for (int i = 0; i < nv; i++) {
            const CVector p = r->readVector();
            o->Keys[k][6 * i] = p.x;
            o->Keys[k][6 * i + 1] = p.y;
            o->Keys[k][6 * i + 2] = p.z;
        }
    }
    if (r->overrun) return false;
    if (nf > 0) CalculateNormalsAt(o, positions.data());  // CalculateNormals(-1), bit for bit
    o->Modified = 1;
    return true;
}

namespace {

// The object appended to the array at the position moved by POZWORLD: selected, or made current.
void pasteInto(CObject3D** table, int& count, CObject3D* object, bool selected)
{
    const int n = count;
    if (selectedwo < 0) selectedwo = n;
    table[n] = object;
    object->Coo = vadd(object->Coo, POZWORLD);
    if (selected)
        WorldObjectSelected[n] = 1;
    else
        Scene.CurrentWorldObject = n;
    count = n + 1;
}

}  // namespace

void PasteWO(CObject3D* object, bool selected) { pasteInto(Scene.WorldObjects, Scene.NbWorldObjects, object, selected); }
void PasteADD(CObject3D* object, bool selected) { pasteInto(Scene.AddedObjects, Scene.NbAddedObjects, object, selected); }

namespace {

struct StagedObject {
    std::unique_ptr<CObject3D> object;
    std::unique_ptr<CTree> tree;
};

// The pixels and heights stay in the payload's data, which lives through the paste (a copy of
// them into the staging was a copy of 8 MB more for two large textures).
struct StagedTexture {
    bool present = false;
    int width = 0, height = 0, alpha = 0, opacity = 100;
    unsigned char* pixels = nullptr;
    bool bump = false;
    int bumpWidth = 0, bumpHeight = 0;
    const unsigned char* heights = nullptr;
};

void releaseStaged(std::vector<StagedObject>& objects)
{
    for (StagedObject& s : objects) {
        if (s.object) s.object->Free();
        if (s.tree) {
            s.tree->Free();
            delete[] s.tree->Palette;
            delete[] s.tree->Reference;
        }
    }
    objects.clear();
}

bool decodeHex(const char* hex, size_t n, std::vector<char>* out)
{
    // getCOPYPASTE's digits by table: asked per character, they took 3 ms of a 41 ms paste.
    static const auto digits = [] {
        std::array<int8_t, 256> t;
        for (int c = 0; c < 256; c++) t[(size_t)c] = (int8_t)getCOPYPASTE(c);
        return t;
    }();
    out->resize(n / 2);
    char* o = out->data();
    int bad = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // 32 digits at a time (by table, a megabyte of bytes took a millisecond): each digit's value
    // from its range ('0'-'9' or 'A'-'F', anything else marked wrong), the pairs joined in their
    // 16-bit lanes, first digit low, into first x 16 + second.
    const __m128i c0 = _mm_set1_epi8('0'), c9 = _mm_set1_epi8('9'), cA = _mm_set1_epi8('A'), cF = _mm_set1_epi8('F');
    const __m128i seven = _mm_set1_epi8(7), low = _mm_set1_epi16(0xFF), ones = _mm_set1_epi8(-1);
    __m128i wrong = _mm_setzero_si128();
    auto values = [&](__m128i c) {
        auto within = [c](__m128i lo, __m128i hi) {
            return _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(c, lo), c), _mm_cmpeq_epi8(_mm_min_epu8(c, hi), c));
        };
        const __m128i letter = within(cA, cF);
        wrong = _mm_or_si128(wrong, _mm_andnot_si128(_mm_or_si128(within(c0, c9), letter), ones));
        return _mm_sub_epi8(_mm_sub_epi8(c, c0), _mm_and_si128(letter, seven));
    };
    auto pairs = [low](__m128i v) { return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low), 4), _mm_srli_epi16(v, 8)); };
    for (; i + 16 <= n / 2; i += 16) {
        const __m128i a = values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hex + 2 * i)));
        const __m128i b = values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hex + 2 * i + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(pairs(a), pairs(b)));
    }
    if (_mm_movemask_epi8(wrong)) bad = -1;
#endif
    for (; i < n / 2; i++) {
        const int a = digits[(unsigned char)hex[2 * i]], b = digits[(unsigned char)hex[2 * i + 1]];
        bad |= a | b;  // a negative digit sets the sign bit
        o[i] = (char)(16 * a + b);
    }
    return bad >= 0;
}

// The first slot above the highest of slots 1 to 447 in use (1 when none is).
int textureBase()
{
    for (int s = SCENE_TEXTURES - 1; s >= 1; s--)
        if (Scene.Textures[s].used) return s + 1;
    return 1;
}

void dropCompressed(InfoTexture& t)
{
    std::free(t.png);
    std::free(t.jp2);
    t.png = t.jp2 = nullptr;
    t.pngSize = t.jp2Size = 0;
}

}  // namespace

void PasteAction(const char* text)
{
    POZWORLD = ProcessGenerateParameters();
    if (!text || std::strncmp(text, signCP, SIGNATURE) != 0) return;
    const char* hex = text + SIGNATURE;
    const size_t length = std::strlen(hex);
    std::vector<char> bytes;
    CDataReader r;
    if (length < 3 || std::strcmp(hex + length - 3, "END") != 0 || (length - 3) % 2 != 0 ||
        !decodeHex(hex, length - 3, &bytes) || !uncompressZLIB(&r, bytes.data(), (int64_t)bytes.size())) {
        POK_INFO(NO_OBJECTS);
        return;
    }
    bytes = std::vector<char>();
    // Everything is read and checked into staging before the scene changes.
    const int base = textureBase();
    const int kind = r.readInt(), count = r.readInt();
    const bool added = kind != 0;
    std::vector<StagedObject> objects;
    auto refuse = [&objects](const char* message) {
        releaseStaged(objects);
        POK_INFO(message);
    };
    if (r.overrun || (kind != 0 && kind != 1) || count < 0 || count > SCENE_OBJECTS) return refuse(NO_OBJECTS);
    const int room = SCENE_OBJECTS - (added ? Scene.NbAddedObjects : Scene.NbWorldObjects);
    if (count > room) return refuse("The scene has no room for the objects of the clipboard.");
    for (int k = 0; k < count; k++) {
        StagedObject s;
        s.object.reset(new CObject3D);
        const int hasTree = added ? 0 : r.readInt();
        const bool read = SetObject(s.object.get(), &r, base);
        objects.push_back(std::move(s));
        if (!read) return refuse(NO_OBJECTS);
        if (!hasTree) continue;
        const int T = r.readInt();
        if (r.overrun || T <= 0 || (int64_t)T > (int64_t)r.size - r.cursor) return refuse(NO_OBJECTS);
        std::vector<char> stored((size_t)T);
        r.readData(stored.data(), T);
        objects.back().tree.reset(new CTree);
        objects.back().tree->MakeEmpty();
        objects.back().tree->Read(stored.data(), T);
        if (!objects.back().tree->Root) return refuse(NO_OBJECTS);
    }
    const int N = r.readInt();
    if (r.overrun || N < 0) return refuse(NO_OBJECTS);
    if (N > 0 && base + N - 1 > SCENE_TEXTURES - 1)
        return refuse("The scene has no free texture slots for the textures of the clipboard.");
    std::vector<StagedTexture> textures((size_t)N);
    for (int k = 0; k < N; k++) {
        StagedTexture& t = textures[(size_t)k];
        const int present = r.readInt();
        if (r.overrun) return refuse(NO_OBJECTS);
        if (!present) continue;
        t.width = r.readInt();
        t.height = r.readInt();
        // A texture of a size no slot takes ends the textures: it and those after it stay out.
        if (t.width < 8 || t.width > MAX_SIDE || t.height < 8 || t.height > MAX_SIDE) {
            textures.resize((size_t)k);
            break;
        }
        t.alpha = r.readChar();
        t.opacity = r.readChar();
        const int64_t n = (int64_t)t.width * t.height * 4;
        if (r.overrun || n > (int64_t)r.size - r.cursor) return refuse(NO_OBJECTS);
        t.pixels = reinterpret_cast<unsigned char*>(r.data + r.cursor);
        r.cursor += (int)n;
        t.present = true;
        t.bump = r.readInt() != 0;
        if (!t.bump) continue;
        t.bumpWidth = r.readInt();
        t.bumpHeight = r.readInt();
        const int64_t h = (int64_t)t.bumpWidth * t.bumpHeight;
        if (r.overrun || t.bumpWidth < 1 || t.bumpWidth > MAX_SIDE || t.bumpHeight < 1 || t.bumpHeight > MAX_SIDE ||
            h > (int64_t)r.size - r.cursor)
            return refuse(NO_OBJECTS);
        t.heights = reinterpret_cast<const unsigned char*>(r.data + r.cursor);
        r.cursor += (int)h;
    }
    if (r.overrun) return refuse(NO_OBJECTS);

    // The staging holds: the scene takes it.
    ZOR& z = Scene;
    TOGGLE_ADDED = added ? 1 : 0;
    if (count >= 2) {
        for (int& s : WorldObjectSelected) s = 0;
        TOGGLE_SELECTION = 1;
        if (SendMessage) SendMessage(1, 12, 40179, 3);
    }
    for (StagedObject& s : objects) {
        CObject3D* o = s.object.release();
        if (added) {
            PasteADD(o, count >= 2);
            continue;
        }
        const int index = z.NbWorldObjects;
        PasteWO(o, count >= 2);
        if (s.tree && z.WorldTrees) {
            DeleteSceneTree(z.WorldTrees[index]);
            z.WorldTrees[index] = s.tree.release();
        }
    }
    // A paste mostly goes into the scene (or another tab) holding the slots it was copied from:
    // the PNG copies their slots hold are taken instead of being encoded again (two thirds of the
    // paste of a large object with two large textures).
    std::vector<ZOR*> open = {&z};
    for (int k = 0; k < SCENE_TABS; k++)
        if (k != NUM_SCN_ONGLETS && SCN_ONGLETS[k] && !SCN_ONGLETS[k]->noScene) open.push_back(&SCN_ONGLETS[k]->scene);
    for (int k = 0; k < (int)textures.size(); k++) {
        StagedTexture& t = textures[(size_t)k];
        if (!t.present) continue;
        const int slot = base + k;
        dropCompressed(z.Textures[slot]);
        IMAGE_DATAS image = {t.pixels, t.width, t.height, t.alpha ? 1 : 0, 0};
        LoadTextureIMFrom(open.data(), (int)open.size(), slot, &image, t.opacity, 0, 0, 0, 0);
        if (!t.bump) continue;
        InfoTexture& b = z.Bumps[slot];
        const size_t h = (size_t)t.bumpWidth * t.bumpHeight;
        unsigned char* heights = (unsigned char*)std::malloc(h);
        if (!heights) continue;
        std::memcpy(heights, t.heights, h);
        std::free(b.pixels);
        b.pixels = heights;
        b.used = 1;
        b.width = t.bumpWidth;
        b.height = t.bumpHeight;
        dropCompressed(b);
        z.CreateBumpMap(slot, heights, t.bumpWidth, t.bumpHeight);
    }
}

void Paste()
{
    char* text = GetClipBoard();
    PasteAction(text ? text : "");
    std::free(text);
    if (Scene.CurrentWorldObject < 0) Scene.CurrentWorldObject = selectedwo;
}
