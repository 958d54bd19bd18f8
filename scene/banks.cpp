// Object bank files.
#include "scene/banks.h"

#include "core/log.h"
#include "image/image.h"
#include "mesh/object3d.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Packs a mesh into a byte buffer for its numbered bank file and rebuilds a mesh from such a file.
// SaveBank takes its object from Bank_Object, while LoadBank leaves that array alone and hands its
// result to the caller, who fills the slot. Loading runs in two stages: the whole file is read and
// checked against its own counts, then an object is allocated and filled. Normals are not stored,
// so they are computed again at the end.
CObject3D* Bank_Object[4] = {nullptr, nullptr, nullptr, nullptr};
int BANK_OBJ_NUMBER = 0;
anim_class anim_container_by_default_bank;

namespace {

void BankPath(int n, char* out, size_t room) { snprintf(out, room, "%s/bank%d.tmp", ExecutablePath, n); }

// Counts a bank file may give: a mesh of up to 2^24 vertices and faces, 1,024 morph keys.
const int64_t MAX_ELEMENTS = 1 << 24;

}  // namespace

void SaveBank(int n) {
    if (n < 0 || n > 3 || !Bank_Object[n]) return;
    CObject3D* o = Bank_Object[n];
    char path[1100];
    BankPath(n, path, sizeof path);
    // The whole file is built first.
    const int nk = o->nKeys > 0 ? o->nKeys : 0;
    const int L = anim_stringlen(o);
    std::vector<char> out;
    auto put = [&out](const void* p, size_t size) {
        const char* c = (const char*)p;
        out.insert(out.end(), c, c + size);
    };
    auto put32 = [&put](int32_t v) { put(&v, 4); };
    put32(o->nVertices);
    put32(o->nFaces);
    put32(nk);
    put32(o->Status);
    put32(o->Status2);
    put32(o->Env ? 1 : 0);
    put32(o->Status3);
    put32(L);
    if (L > 0) put(o->KeyNames, (size_t)L);
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        float f[5] = {x.Stok.x, x.Stok.y, x.Stok.z, x.Map.x, x.Map.y};
        put(f, sizeof f);
    }
    // Each key holds six floats per vertex in memory but only the first three are written. A null
    // key is written as zeros, so the file still has the size its counts promise.
    for (int k = 0; k < nk; k++)
        for (int v = 0; v < o->nVertices; v++) {
            const float* r = o->Keys[k] ? o->Keys[k] + 6 * v : nullptr;
            float f[3] = {r ? r[0] : 0, r ? r[1] : 0, r ? r[2] : 0};
            put(f, sizeof f);
        }
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& x = o->Faces[f];
        // The narrower fields are widened so that each face takes exactly 32 bytes.
        int32_t r[8] = {x.v0, x.v1, x.v2, x.nT, x.nT2, x.ref, x.tag, x.tag2};
        put(r, sizeof r);
    }
    // Through a temporary file and a rename: a write that fails (a full disk) keeps the old bank.
    IMAGE_WriteBytesAtomic(path, "object bank", out.data(), out.size());
}

CObject3D* LoadBank(int n) {
    if (n < 0 || n > 3) return nullptr;
    char path[1100];
    BankPath(n, path, sizeof path);
    FILE* file = fopen(path, "rb");
    if (!file) return nullptr;
    std::vector<char> data;
    char buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, file)) > 0) data.insert(data.end(), buf, buf + got);
    // The read loop ends alike at the end of the file and on a read error; a cut read is caught by
    // the size comparison below.
    fclose(file);
    const size_t size = data.size();
    size_t pos = 0;
    auto get = [&](void* dst, size_t bytes) {
        // Comparing with what remains, not adding to pos, cannot wrap, since pos never passes
        // size.
        if (bytes > size - pos) return false;
        memcpy(dst, data.data() + pos, bytes);
        pos += bytes;
        return true;
    };
    int32_t head[8];
    if (!get(head, 12)) return nullptr;
    const int32_t nv = head[0], nf = head[1], nk = head[2];
    // These bounds also keep the 64-bit products below from overflowing.
    if (nv < 1 || nf < 0 || nk < 0 || nv > MAX_ELEMENTS || nf > MAX_ELEMENTS || nk > 1024) return nullptr;
    if (!get(head + 3, 20)) return nullptr;
    const int32_t L = head[7];
    if (L < 0) return nullptr;
    // Every count against the bytes the file holds, before anything is allocated.
    const uint64_t need = 32ull + (uint64_t)L + 20ull * nv + 12ull * nk * nv + 32ull * nf;
    // One triangle without keys or text needs 32 + 20 * 3 + 32 = 124 bytes; a longer file is
    // refused as well as a shorter one.
    if (need != size) return nullptr;
    const char* text = data.data() + pos;
    if (nk > 0 && L > 0) {
        // A morphed object's block holds its nk names: nk - 1 NULs inside L bytes.
        int nuls = 0;
        for (int32_t k = 0; k < L; k++) nuls += text[k] == 0;
        if (nuls != nk - 1) return nullptr;
    }
    pos += (size_t)L;
    // For that triangle vertices is 32, and keys and faces are both 92.
    const size_t vertices = pos, keys = vertices + 20ull * nv, faces = keys + 12ull * nk * nv;
    for (int32_t f = 0; f < nf; f++) {
        int32_t idx[3];
        // Copied, not cast: a text of L bytes can leave the records unaligned.
        memcpy(idx, data.data() + faces + 32ull * f, 12);
        for (int32_t v : idx)
            if (v < 0 || v >= nv) return nullptr;
    }
    // Nothing is allocated with new before this point, so the refusals above have nothing to free.
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    o->Status = head[3];
    o->Status2 = head[4];
    o->Env = head[5] == 1 ? 1 : 0;
    o->Status3 = head[6];
    if (L > 0) {
        o->KeyNames = (char*)malloc((size_t)L + 1);
        memcpy(o->KeyNames, text, (size_t)L);
        // Ends a plain text, or the last name of a morphed object, whose NUL is not in the file.
        o->KeyNames[L] = 0;
    }
    for (int32_t v = 0; v < nv; v++) {
        float r[5];
        memcpy(r, data.data() + vertices + 20ull * v, 20);
        o->Vertices[v].Stok.Init(r[0], r[1], r[2]);
        o->Vertices[v].Map.x = r[3];
        o->Vertices[v].Map.y = r[4];
    }
    o->nKeys = nk;
    for (int32_t k = 0; k < nk; k++) {
        // The parentheses zero the array; the last three floats of each vertex are not in the file
        // and stay 0.
        o->Keys[k] = new float[6 * (size_t)nv]();
        for (int32_t v = 0; v < nv; v++)
            memcpy(o->Keys[k] + 6 * v, data.data() + keys + 12ull * ((size_t)k * nv + v), 12);
    }
    for (int32_t f = 0; f < nf; f++) {
        int32_t r[8];
        memcpy(r, data.data() + faces + 32ull * f, 32);
        CFace& x = o->Faces[f];
        x.v0 = r[0];
        x.v1 = r[1];
        x.v2 = r[2];
        x.nT = (short)r[3];
        x.nT2 = (short)r[4];
        x.ref = (unsigned char)r[5];
        x.tag = r[6];
        x.tag2 = (short)r[7];
    }
    o->SetFaces();
    // Needs the positions and face indices filled in above.
    o->CalculateNormals(-1);
    return o;
}
