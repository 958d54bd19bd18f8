/*
 * Edits texture slots together with their height maps, and keeps face texture numbers in step when
 * slots move or merge. Copy and paste go through two clipboard records that hold their own pixel
 * copies, so the source slot can change afterwards. Reordering and removal of duplicates change
 * slots first, then walk the world and added objects to renumber their faces. Pixel buffers are
 * malloc memory with one owner, so a moved buffer is cleared at its old place. ReMakeVertices
 * works on a mesh alone and builds a new object.
 */
#include "textures/slotops.h"

#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// The clipboard pair stays null until the first CopyTexture; after that, used tells whether a
// record holds an image.
InfoTexture* temp_texture = nullptr;
InfoTexture* temp_bump = nullptr;

namespace {

// Channels per pixel of a slot table: 4 for colour, 1 for height maps.
void Raccord(InfoTexture& t, int channels) {
    const int w = t.width, h = t.height;
    if (!t.pixels || w < 1 || h < 1) return;
    // The blended share of the texture grows with its width. At 1000 columns the divisor is 5, so
    // a 1000 by 500 texture gets bands of 200 columns and 100 rows.
    const float f = 1.0f / (6.0f - 0.001f * (float)w);
    int bh = (int)((float)h * f), bw = (int)((float)w * f);
    // A one-row band would divide its weight by zero: such a band blends nothing.
    if (bh < 2) bh = 0;
    if (bw < 2) bw = 0;
    const size_t n = (size_t)w * h * channels;
    unsigned char* src = t.pixels;
    unsigned char* dst = (unsigned char*)std::malloc(n);
    if (!dst) return;  // no memory: the slot stays as it was
    std::memcpy(dst, src, n);
    // Weight 0 is the default, so outside the bands the source index 0 is read but has no effect.
    std::vector<int> rowW(h, 0), rowSrc(h, 0), colW(w, 0), colSrc(w, 0);
    for (int r = 0; r < bh; r++) {
        // The weight falls from 255 at the edge to 0 at the band's last row: a band of 5 gives
        // 255, 191, 127, 63, 0. Row r is blended with its mirror row, so row 0 becomes a copy of
        // row h - 1.
        rowW[r] = (bh - 1 - r) * 255 / (bh - 1);
        rowSrc[r] = h - 1 - r;
    }
    for (int c = 0; c < bw; c++) {
        colW[c] = (bw - 1 - c) * 255 / (bw - 1);
        colSrc[c] = w - 1 - c;
    }
    auto at = [&](const unsigned char* p, int x, int y, int k) { return (int)p[((size_t)y * w + x) * channels + k]; };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < channels; k++) {
                const int a = at(src, x, y, k);
                const int r = at(src, x, rowSrc[y], k);
                // The difference is signed, and the result stays between the two texels, so it
                // fits a byte. Results go to dst only, so every read still sees unblended texels.
                const int v = a + (r - a) * rowW[y] / 255;
                const int c = at(src, colSrc[x], y, k);
                dst[((size_t)y * w + x) * channels + k] = (unsigned char)(v + (c - v) * colW[x] / 255);
            }
    // The column blend once more over the first pass, so that the first and last columns meet.
    std::memcpy(src, dst, n);
    // The first pass read the mirror column before its own row blend. This pass reads it after, so
    // with a column band, column 0 ends equal to the row-blended column w - 1.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < channels; k++) {
                const int a = at(src, x, y, k);
                const int c = at(src, colSrc[x], y, k);
                dst[((size_t)y * w + x) * channels + k] = (unsigned char)(a + (c - a) * colW[x] / 255);
            }
    // The slot takes over dst, so its old buffer is freed here and earlier copies of the pointer
    // are dead.
    std::free(src);
    t.pixels = dst;
}

// Null for no source, zero size or no memory; callers test the result to decide whether the record
// counts as used.
unsigned char* CopyPixels(const unsigned char* p, size_t n) {
    if (!p || n == 0) return nullptr;
    unsigned char* d = (unsigned char*)std::malloc(n);
    if (d) std::memcpy(d, p, n);
    return d;
}

// Frees pixels only, which is the one buffer FillClipboard puts in a record.
void ClearRecord(InfoTexture& t) {
    std::free(t.pixels);
    t = InfoTexture();
    t.opacity = 0;
    t.fullSize = 0;
}

void FillClipboard(InfoTexture& clip, const InfoTexture& slot, int channels) {
    if (!slot.used || !slot.pixels || slot.width < 1 || slot.height < 1) return;
    clip.pixels = CopyPixels(slot.pixels, (size_t)slot.width * slot.height * channels);
    if (!clip.pixels) return;
    // used is set only after the copy succeeded, so a failed copy leaves the record empty.
    clip.used = 1;
    clip.width = slot.width;
    clip.height = slot.height;
}

// The compressed forms describe the old pixels and have to go whenever the pixels are replaced.
void DropCompressed(InfoTexture& t) {
    std::free(t.jp2);
    std::free(t.png);
    t.jp2 = t.png = nullptr;
    t.jp2Size = t.pngSize = 0;
}

// Only the value 1 counts as occupied, the same test as in ReorderingTextures.
int FirstFreeSlot() {
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Scene.Textures[s].used != 1) return s;
    return -1;
}

// Sets the slot and kind bookkeeping of a pasted slot from a clipboard record.
void PasteRecord(InfoTexture& t, const InfoTexture& clip, int channels) {
    // The old pointer is overwritten, not freed; PasteTexture releases the buffers of a slot
    // chosen by number beforehand. An empty clipboard record leaves the slot unused with size 0,
    // so pasting an image without a height map also clears the slot's height map.
    t.pixels = CopyPixels(clip.pixels, (size_t)clip.width * clip.height * channels);
    t.used = t.pixels ? clip.used : 0;
    t.opacity = 100;
    t.glowMode = 0;
    t.glowValue = 0;
    t.width = t.pixels ? clip.width : 0;
    t.height = t.pixels ? clip.height : 0;
    DropCompressed(t);
    t.kind = t.kindValue = 0;
}

// Renumbers through the table (face numbers outside the slots stay).
inline void Renumber(short& nt, const int* table) {
    // A face on an unused slot receives that slot's entry, -1.
    if (nt >= 0 && nt < SCENE_TEXTURES) nt = (short)table[nt];
}

}  // namespace

void RaccordTexture(int n) {
    if (n < 0 || n >= SCENE_TEXTURES || !Scene.Textures[n].used) return;
    Raccord(Scene.Textures[n], 4);
    // The height map is blended by its own size, so its bands can differ from the colour ones.
    if (Scene.Bumps[n].used) Raccord(Scene.Bumps[n], 1);
}

void CopyTexture(int n) {
    if (!temp_texture) {
        temp_texture = new InfoTexture();
        temp_bump = new InfoTexture();
    }
    // The clipboard is emptied before the number is checked, so an invalid number or an unused
    // slot leaves it empty.
    ClearRecord(*temp_texture);
    ClearRecord(*temp_bump);
    if (n < 0 || n >= SCENE_TEXTURES) return;
    FillClipboard(*temp_texture, Scene.Textures[n], 4);
    FillClipboard(*temp_bump, Scene.Bumps[n], 1);
}

int PasteTexture(int n) {
    if (!temp_texture || !temp_texture->used || n >= SCENE_TEXTURES) return -1;
    if (n < 0) {
        n = FirstFreeSlot();
        if (n < 0) return -1;  // every slot is used
    } else {
        InfoTexture* both[2] = {&Scene.Textures[n], &Scene.Bumps[n]};
        for (InfoTexture* t : both) {
            DropCompressed(*t);
            std::free(t->pixels);
            t->pixels = nullptr;
            t->used = 0;
        }
    }
    PasteRecord(Scene.Textures[n], *temp_texture, 4);
    PasteRecord(Scene.Bumps[n], *temp_bump, 1);
    return n;
}

int PasteTextureAlpha(int n) {
    if (!temp_texture || !temp_texture->used || n < 0 || n >= SCENE_TEXTURES) return -1;
    InfoTexture& t = Scene.Textures[n];
    if (!t.pixels || t.width < 1 || t.height < 1) return -1;
    DropCompressed(t);
    t.used = 1;
    const int cw = temp_texture->width, ch = temp_texture->height;
    const unsigned char* c = temp_texture->pixels;
    for (int i = 0; i < t.height; i++) {
        // The clipboard image is stretched over the slot by nearest lower texel. With 256
        // clipboard rows and 512 slot rows, row 511 reads row 254, so the index stays below ch.
        // The 64-bit product cannot overflow for int sizes.
        const long long sy = (long long)(ch - 1) * i / t.height;
        for (int j = 0; j < t.width; j++) {
            const long long sx = (long long)(cw - 1) * j / t.width;
            const unsigned char* p = c + ((size_t)sy * cw + (size_t)sx) * 4;
            // The colour is reduced to a weighted grey: 200, 100, 50 gives 1250 / 10 = 125. White
            // gives exactly 255, so the value fits the alpha byte.
            t.pixels[((size_t)i * t.width + j) * 4 + 3] = (unsigned char)((3 * p[0] + 6 * p[1] + p[2]) / 10);
        }
    }
    t.opacity = 100;
    t.glowMode = 0;
    t.glowValue = 0;
    t.kind = t.kindValue = 0;
    return n;
}

void ReorderingTextures() {
    int table[4096];
    int next = 0;
    // Used slots are numbered without gaps: with 0, 2 and 5 in use, these map to 0, 1 and 2, and
    // the other slots to -1. Entries past the slots map to themselves.
    for (int i = 0; i < 4096; i++)
        table[i] = i < SCENE_TEXTURES ? (Scene.Textures[i].used == 1 ? next++ : -1) : i;
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        const int m = table[i];
        if (m < 0) continue;
        Scene.FreeRenderSideTexture(i);
        // A slot's new number is never above its old one, so going upwards the target is either
        // unused or already moved away.
        if (m >= i) continue;
        // The records are copied with their pointers, so for a moment two slots hold the same
        // buffers; the clearing below leaves slot m as the only owner.
        Scene.Textures[m] = Scene.Textures[i];
        Scene.Bumps[m] = Scene.Bumps[i];
        Scene.FullSizeTexturePixels[m] = Scene.FullSizeTexturePixels[i];
        Scene.FullSizeBumpPixels[m] = Scene.FullSizeBumpPixels[i];
        Scene.FullSizeTexturePixels[i] = Scene.FullSizeBumpPixels[i] = nullptr;
        InfoTexture* both[2] = {&Scene.Textures[i], &Scene.Bumps[i]};
        for (InfoTexture* t : both) {
            // The pointers now belong to slot m.
            t->used = 0;
            t->width = t->height = 0;
            t->pixels = t->pixels512 = t->glowPixels = t->normalMap = nullptr;
            t->png = t->jp2 = nullptr;
            t->pngSize = t->jp2Size = 0;
        }
    }
    Scene.ReloadTextures();
    for (int k = 0; k < Scene.NbWorldObjects; k++) {
        CObject3D* o = Scene.WorldObjects[k];
        if (!o) continue;
        o->Modified = 1;
        for (int f = 0; f < o->nFaces; f++) Renumber(o->Faces[f].nT, table);
    }
    for (int k = 0; k < Scene.NbAddedObjects; k++) {
        CObject3D* o = Scene.AddedObjects[k];
        if (!o) continue;
        o->Modified = 1;
        // Added objects are renumbered in their Lod mesh as well, and in nT2 besides nT.
        CObject3D* meshes[2] = {o, o->Lod};
        for (CObject3D* m : meshes) {
            if (!m) continue;
            for (int f = 0; f < m->nFaces; f++) {
                Renumber(m->Faces[f].nT, table);
                Renumber(m->Faces[f].nT2, table);
            }
        }
    }
}

bool CmpTex(int a, int b) {
    if (a < 0 || b < 0 || a >= SCENE_TEXTURES || b >= SCENE_TEXTURES) return false;
    const InfoTexture& ta = Scene.Textures[a];
    const InfoTexture& tb = Scene.Textures[b];
    if (!ta.used || !tb.used || !ta.pixels || !tb.pixels) return false;
    if (ta.width != tb.width || ta.height != tb.height) return false;
    // Equality is exact over all four channels; height maps are not compared.
    return std::memcmp(ta.pixels, tb.pixels, (size_t)ta.width * ta.height * 4) == 0;
}

void DeleteDuplicates(int n) {
    if (n < 0 || n >= SCENE_TEXTURES) return;
    for (int a = 0; a < SCENE_TEXTURES; a++) {
        // Slot n matches itself, so it must be skipped or it would be erased with its copies.
        if (a == n || !CmpTex(n, a)) continue;
        Scene.EraseTexture(a);
        Scene.EraseBump(a);
        // The faces of the erased slot are pointed at n, whose pixels were identical, so they keep
        // their image.
        auto swap = [a, n](short& nt) {
            if (nt == a) nt = (short)n;
        };
        for (int k = 0; k < Scene.NbWorldObjects; k++) {
            CObject3D* o = Scene.WorldObjects[k];
            if (!o) continue;
            o->Modified = 1;
            for (int f = 0; f < o->nFaces; f++) swap(o->Faces[f].nT);
        }
        for (int k = 0; k < Scene.NbAddedObjects; k++) {
            CObject3D* o = Scene.AddedObjects[k];
            if (!o) continue;
            o->Modified = 1;
            for (int f = 0; f < o->nFaces; f++) {
                swap(o->Faces[f].nT);
                swap(o->Faces[f].nT2);
            }
        }
    }
    Scene.ReloadTextures();
}

CObject3D* ReMakeVertices(CObject3D* obj) {
    if (!obj || obj->nVertices < 1) return nullptr;
    const int nv = obj->nVertices, nf = obj->nFaces;
    // An unselected vertex keeps one copy. A selected one starts at 0 and gains one per face
    // corner using it, so a selected vertex without faces disappears.
    std::vector<int> count(nv, 1);
    bool any = false;
    for (int i = 0; i < nv; i++)
        if (obj->Vertices[i].tag2) {
            count[i] = 0;
            any = true;
        }
    if (!any) return nullptr;
    for (int f = 0; f < nf; f++) {
        const CFace& F = obj->Faces[f];
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k : v)
            if (obj->Vertices[k].tag2) count[k]++;
    }
    int total = 0;
    std::vector<int> first(nv);
    for (int i = 0; i < nv; i++) {
        // first holds where each vertex's copies begin: counts 1, 3, 1 give 0, 1, 4 and a total of
        // 5.
        first[i] = total;
        total += count[i];
    }
    CObject3D* res = new CObject3D();
    res->Init(total, nf);
    for (int i = 0; i < nv; i++)
        for (int c = 0; c < count[i]; c++) res->Vertices[first[i] + c] = obj->Vertices[i];
    std::vector<int> given(nv, 0);  // corners of a selected vertex already given their copy
    for (int f = 0; f < nf; f++) {
        res->Faces[f] = obj->Faces[f];
        int* corner[3] = {&res->Faces[f].v0, &res->Faces[f].v1, &res->Faces[f].v2};
        for (int* c : corner) {
            // The face still holds the old index here. With first[1] = 1 and three corners on
            // selected vertex 1, those corners become 1, 2 and 3 in face order, so no two share a
            // copy.
            const int k = *c;
            *c = first[k] + (obj->Vertices[k].tag2 ? given[k]++ : 0);
        }
    }
    // Normals are computed after the corners have their final indices, since the split vertices no
    // longer share faces.
    res->SetFaces();
    res->CalculateNormals(-1);
    CarryRebuildSettings(res, obj, CARRY_STATUS2);
    return res;
}
