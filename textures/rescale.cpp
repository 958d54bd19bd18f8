/*
 * Resamples images on the CPU and puts the results into the scene's texture and bump slots.
 * RescaleImage and its one-byte twin share the Shrink filter and swap the buffer inside an
 * IMAGE_DATAS, so slot functions lend their pixels to a temporary one and must copy pointer and
 * sizes back. Single-slot operations change only the slot's memory, while the table-wide ones hand
 * the result to LoadTextureIM or CreateBumpMap. Slots own their pixels as malloc memory, and a
 * resized picture replaces the old one only once it exists.
 */
#include "textures/rescale.h"

#include "image/image.h"
#include "core/framestate.h"
#include "core/str.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "textures/fsr.h"
#include "textures/upscale.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Shrinks w x h pixels of `channels` bytes to nw x nh; the source column of output column j is
// column(j). Null without memory.
template <class Column>
unsigned char* Shrink(const unsigned char* src, int w, int h, int nw, int nh, int channels, Column column) {
    // Both callers cap nw and nh at the source size and reject limits below 1, so the buffer is
    // never empty and the filter only shrinks.
    unsigned char* out = (unsigned char*)std::malloc((size_t)nw * nh * channels);
    if (!out) return nullptr;
    // The first and last output rows land on the first and last source rows: 10 rows to 4 read
    // rows 9 * i / 3, that is 0, 3, 6 and 9. The unsigned product holds for sides up to 65536.
    for (int i = 0; i < nh; i++) {
        // A one-pixel target has no step: it reads the first row.
        const int sy = nh > 1 ? (int)((unsigned)(h - 1) * (unsigned)i / (unsigned)(nh - 1)) : 0;
        // The neighbour is clamped, so the last row is averaged with itself instead of reading
        // past the buffer; sx1 does the same for columns.
        const int sy1 = sy + 1 < h ? sy + 1 : sy;
        for (int j = 0; j < nw; j++) {
            const int sx = column(j);
            const int sx1 = sx + 1 < w ? sx + 1 : sx;
            const unsigned char* p00 = src + ((size_t)sy * w + sx) * channels;
            const unsigned char* p10 = src + ((size_t)sy * w + sx1) * channels;
            const unsigned char* p01 = src + ((size_t)sy1 * w + sx) * channels;
            const unsigned char* p11 = src + ((size_t)sy1 * w + sx1) * channels;
            unsigned char* q = out + ((size_t)i * nw + j) * channels;
            // The shift drops the remainder: 10, 11, 11 and 11 add up to 43 and give 10.
            for (int k = 0; k < channels; k++) q[k] = (unsigned char)((p00[k] + p10[k] + p01[k] + p11[k]) >> 2);
        }
    }
    return out;
}

// Tested before any size arithmetic, so w - 1 and h - 1 are never negative in the rescalers.
bool Usable(const IMAGE_DATAS* im) { return im && im->data && im->X > 0 && im->Y > 0; }

}  // namespace

// Each side has its own cap: 4096 x 512 with a limit of 1024 x 1024 becomes 1024 x 512.
bool RescaleImage(int maxWidth, int maxHeight, IMAGE_DATAS* image) {
    if (!Usable(image) || maxWidth < 1 || maxHeight < 1) return false;
    const int w = image->X, h = image->Y;
    if (w <= maxWidth && h <= maxHeight) return false;
    const int nw = maxWidth < w ? maxWidth : w, nh = maxHeight < h ? maxHeight : h;
    // Source columns from a running single-precision sum, as the filter always read them.
    std::vector<int> cols(nw);
    // Width 5 to 3 gives a step of 2 and columns 0, 2 and 4. An inexact step gathers rounding
    // error in the sum, so a column can differ from the integer formula of the grayscale form.
    const float step = nw > 1 ? (float)(w - 1) / (float)(nw - 1) : 0.0f;
    float sum = 0.0f;
    for (int j = 0; j < nw; j++) {
        int sx = (int)sum;
        // Rounding could carry the sum past the last column, hence the clamp.
        cols[j] = sx < w ? sx : w - 1;
        sum += step;
    }
    unsigned char* out = Shrink(image->data, w, h, nw, nh, 4, [&](int j) { return cols[j]; });
    if (!out) return false;
    // The old pixels are Shrink's source, so they are freed only after it has succeeded. The image
    // must own a malloc buffer.
    std::free(image->data);
    image->data = out;
    image->X = nw;
    image->Y = nh;
    return true;
}

// A caller is not told whether anything changed. The slot functions copy buffer and sizes back in
// either case, which works because an unchanged image still holds the old ones.
void RescaleImageGrayscale(int maxWidth, int maxHeight, IMAGE_DATAS* image) {
    if (!Usable(image) || maxWidth < 1 || maxHeight < 1) return;
    const int w = image->X, h = image->Y;
    if (w <= maxWidth && h <= maxHeight) return;
    const int nw = maxWidth < w ? maxWidth : w, nh = maxHeight < h ? maxHeight : h;
    unsigned char* out = Shrink(image->data, w, h, nw, nh, 1, [&](int j) {
        return nw > 1 ? (int)((unsigned)(w - 1) * (unsigned)j / (unsigned)(nw - 1)) : 0;
    });
    if (!out) return;
    std::free(image->data);
    image->data = out;
    image->X = nw;
    image->Y = nh;
}

unsigned char* RescaleImageTo(int width, int height, IMAGE_DATAS* image) {
    if (!Usable(image) || width < 1 || height < 1) return nullptr;
    const int w = image->X, h = image->Y;
    unsigned char* out = (unsigned char*)std::malloc((size_t)width * height * 4);
    if (!out) return nullptr;
    const unsigned char* src = image->data;
    for (int i = 0; i < height; i++) {
        // Corners map to corners: 3 rows from 2 give fy 0, 0.5 and 1. The last row has no lower
        // neighbour, so y1 falls back to y0.
        const float fy = height > 1 ? (float)i * (float)(h - 1) / (float)(height - 1) : 0.0f;
        int y0 = (int)fy;
        if (y0 > h - 1) y0 = h - 1;
        const float ty = fy - (float)y0;
        const int y1 = y0 + 1 < h ? y0 + 1 : y0;
        for (int j = 0; j < width; j++) {
            const float fx = width > 1 ? (float)j * (float)(w - 1) / (float)(width - 1) : 0.0f;
            int x0 = (int)fx;
            if (x0 > w - 1) x0 = w - 1;
            const float tx = fx - (float)x0;
            const int x1 = x0 + 1 < w ? x0 + 1 : x0;
            const unsigned char* p00 = src + ((size_t)y0 * w + x0) * 4;
            const unsigned char* p01 = src + ((size_t)y1 * w + x0) * 4;
            const unsigned char* p10 = src + ((size_t)y0 * w + x1) * 4;
            const unsigned char* p11 = src + ((size_t)y1 * w + x1) * 4;
            unsigned char* q = out + ((size_t)i * width + j) * 4;
            for (int k = 0; k < 4; k++) {
                // Both columns are blended vertically and cut to integers before the horizontal
                // blend, so the order of the two blends can change the result. With a = 10, b = 21
                // and tx = 0.5 the value 15.5 is stored as 15.
                const int a = (int)((float)p00[k] + (float)(p01[k] - p00[k]) * ty);
                const int b = (int)((float)p10[k] + (float)(p11[k] - p10[k]) * ty);
                q[k] = (unsigned char)(int)((float)a + (float)(b - a) * tx);
            }
        }
    }
    return out;
}

namespace {

// The size code of the slot commands: W >= 0 a maximum, -1 half, -2 three quarters, -3 five
// sixths; false for another negative code.
bool TargetSize(int code, int codeH, int w, int h, int& nw, int& nh) {
    // Integer arithmetic cuts the result: 10 becomes 5, 7 or 8 for -1, -2 and -3. A side of 1
    // becomes 0, which the rescalers refuse, so the slot then keeps its size.
    switch (code) {
    case -1: nw = w / 2; nh = h / 2; return true;
    case -2: nw = (w * 3) >> 2; nh = (h * 3) >> 2; return true;
    case -3: nw = w * 5 / 6; nh = h * 5 / 6; return true;
    default:
        if (code < 0) return false;
        nw = code;
        nh = codeH;
        return true;
    }
}

}  // namespace

void ChangeResolutionSingleTexture(int slot, int width, int height) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[slot];
    if (!t.used || !t.pixels) return;
    int nw, nh;
    if (!TargetSize(width, height, t.width, t.height, nw, nh)) return;
    // Only an explicit size can ask for enlargement; the negative codes always give less than the
    // present size.
    if (width >= 0 && nw >= t.width && nh >= t.height) return;
    // im borrows the slot's buffer. A successful rescale frees that buffer, so the new pointer
    // must be written back to the slot.
    IMAGE_DATAS im = {t.pixels, t.width, t.height, t.alpha, 0};
    if (!RescaleImage(nw, nh, &im)) return;
    t.pixels = im.data;
    t.width = im.X;
    t.height = im.Y;
}

void ChangeResolutionSingleBump(int slot, int width, int height) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& b = Scene.Bumps[slot];
    if (!b.used) return;
    // The old compressed copy and prepared normal map would stand for the old heights.
    std::free(b.png);
    std::free(b.jp2);
    b.png = b.jp2 = nullptr;
    b.pngSize = b.jp2Size = 0;
    std::free(b.normalMap);
    b.normalMap = nullptr;
    int nw, nh;
    if (!b.pixels || !TargetSize(width, height, b.width, b.height, nw, nh)) return;
    if (width >= 0 && nw >= b.width && nh >= b.height) return;
    IMAGE_DATAS im = {b.pixels, b.width, b.height, 0, 1};
    // If nothing is resized, im still holds the values it was filled with, and the assignments
    // below put the same ones back.
    RescaleImageGrayscale(nw, nh, &im);
    b.pixels = im.data;
    b.width = im.X;
    b.height = im.Y;
}

namespace {

// Table-wide resizing: newSize gives the target of a slot (false: left alone), bumpsHalved the
// bump maps' rule of the half and quarter forms.
template <class NewSize>
void ResizeTable(const std::vector<char>& slots, int W, int H, NewSize newSize, bool bumpsHalved) {
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        InfoTexture& t = Scene.Textures[s];
        // One side above its limit is enough to process the slot; it is passed over only when both
        // fit.
        if (!slots[s] || !t.used || !t.pixels || (t.width <= W && t.height <= H)) continue;
        int nw = t.width, nh = t.height;
        newSize(t.width, t.height, nw, nh);
        IMAGE_DATAS im = {t.pixels, t.width, t.height, t.alpha, 0};
        t.pixels = nullptr;  // taken out of the slot; the load keeps its own copy
        // The target may exceed the present size on one side, which RescaleImage caps. If it
        // fails, im keeps the old pixels and the slot is loaded again at its old size.
        RescaleImage(nw, nh, &im);
        // glowValue packs three four-bit values: 0x321 is passed on as 1, 2 and 3.
        LoadTextureIM(s, &im, t.opacity, t.glowMode, t.glowValue & 15, (t.glowValue >> 4) & 15, (t.glowValue >> 8) & 15);
        std::free(im.data);
    }
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        InfoTexture& b = Scene.Bumps[s];
        if (!slots[s] || !b.used || !b.pixels || (b.width <= W && b.height <= H)) continue;
        int nw = W, nh = H;
        if (bumpsHalved) {
            nw = b.width > W ? b.width / 2 : b.width;
            nh = b.height > H ? b.height / 2 : b.height;
        }
        IMAGE_DATAS im = {b.pixels, b.width, b.height, 0, 1};
        RescaleImageGrayscale(nw, nh, &im);
        b.pixels = im.data;
        b.width = im.X;
        b.height = im.Y;
        std::free(b.pixels512);
        b.pixels512 = nullptr;
        Scene.CreateBumpMap(s, b.pixels, b.width, b.height);
    }
}

std::vector<char> AllSlots() { return std::vector<char>(SCENE_TEXTURES, 1); }

// A face whose nT lies outside the slot table marks nothing. The used vector must have
// SCENE_TEXTURES entries.
void MarkUsed(const CObject3D* o, std::vector<char>& used) {
    if (!o) return;
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].nT >= 0 && o->Faces[f].nT < SCENE_TEXTURES) used[o->Faces[f].nT] = 1;
}

// Every slot; with the selection toggle on, the slots named by the faces of the selected objects
// of the current table (world or added).
std::vector<char> SelectedSlots() {
    if (!TOGGLE_SELECTION) return AllSlots();
    std::vector<char> used(SCENE_TEXTURES, 0);
    CObject3D** table = TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    // WorldObjectSelected serves both tables, and k stays below 8192 as well as below the count.
    // With a null table or an empty selection nothing is marked, so the caller touches no slot.
    for (int k = 0; table && k < count && k < 8192; k++)
        if (WorldObjectSelected[k]) MarkUsed(table[k], used);
    return used;
}

}  // namespace

void ChangeResolutionTexture(int width, int height) {
    ResizeTable(AllSlots(), width, height, [&](int, int, int& nw, int& nh) { nw = width; nh = height; }, false);
}

// One call halves a side once and does not bring it down to the limit: with limits of 1024, 4096 x
// 512 becomes 2048 x 512.
void HalfResolutionTexture(int width, int height) {
    ResizeTable(AllSlots(), width, height, [&](int w, int h, int& nw, int& nh) {
        nw = w > width ? w / 2 : w;
        nh = h > height ? h / 2 : h;
    }, true);
}

void QuarterResolutionTexture(int width, int height) {
    ResizeTable(AllSlots(), width, height, [&](int w, int h, int& nw, int& nh) {
        // The product is cut to an integer: 1023 * 0.75 = 767.25 gives 767.
        nw = w > width ? (int)((float)w * 0.75f) : w;
        nh = h > height ? (int)((float)h * 0.75f) : h;
    }, true);
}

void ChangeResolutionTextureSelected(int width, int height) {
    CObject3D** table = TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    // TOGGLE_SELECTION plays no part here. The current object's number indexes whichever table
    // TOGGLE_ADDED picks, so it is checked against that table's count.
    const int k = Scene.CurrentWorldObject;
    if (!table || k < 0 || k >= count || !table[k]) return;
    std::vector<char> used(SCENE_TEXTURES, 0);
    MarkUsed(table[k], used);
    ResizeTable(used, width, height, [&](int, int, int& nw, int& nh) { nw = width; nh = height; }, false);
}

void EraseBumpTextures() {
    const std::vector<char> used = SelectedSlots();
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        InfoTexture& b = Scene.Bumps[s];
        if (!used[s] || !b.used) continue;
        b.used = 0;
        std::free(b.pixels);
        b.pixels = nullptr;
        // A slot's render textures are numbered by adding the slot to four base values. Without a
        // render device only the slot itself is cleared.
        if (Scene.RenderDevice)
            for (int n : {s + TEXTURE_BUMP, s + TEXTURE_LIT, s + TEXTURE_RELIEF, s + TEXTURE_HORIZON})
                if (Scene.RenderDevice->IsActiveTexture(n)) Scene.RenderDevice->FreeTexture(n);
    }
}

namespace {

void Repeat(int slot, bool flip) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[slot];
    // Sides up to 16384 bound the result to 32768 x 32768, which is 4 GiB at four bytes a pixel;
    // the sizes below are therefore computed in size_t.
    if (!t.used || !t.pixels || t.width < 1 || t.height < 1 || t.width > (1 << 14) || t.height > (1 << 14)) return;
    const int w = t.width, h = t.height, W = 2 * w;
    unsigned char* out = (unsigned char*)std::malloc((size_t)W * 2 * h * 4);
    if (!out) return;  // no memory: the slot is kept
    for (int y = 0; y < 2 * h; y++)
        for (int x = 0; x < W; x++) {
            // With w = 4, columns 4 to 7 wrap to 0 to 3, and the flip turns them into 3 to 0, so a
            // row reads 0 1 2 3 3 2 1 0.
            int sx = x % w, sy = y % h;
            if (flip && x >= w) sx = w - 1 - sx;  // mirrored halves meet at the seams
            if (flip && y >= h) sy = h - 1 - sy;
            std::memcpy(out + 4 * ((size_t)y * W + x), t.pixels + 4 * ((size_t)sy * w + sx), 4);
        }
    std::free(t.pixels);
    t.pixels = out;
    t.width = W;
    t.height = 2 * h;
}

}  // namespace

void Repeat2XSingleTexture(int slot) { Repeat(slot, false); }
void Repeat2XSingleTextureFlip(int slot) { Repeat(slot, true); }

bool UpscaleResolutionSingleTexture(int slot, int maxSize) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return false;
    InfoTexture& t = Scene.Textures[slot];
    // maxSize is compared with the size before doubling: at 512, a 512 x 512 texture becomes 1024
    // x 1024 and the next call refuses it.
    if (!t.used || !t.pixels || t.width > maxSize || t.height > maxSize) return false;
    unsigned char* out = TabKeys[329] ? UpscaleTextureX2(t.pixels, t.width, t.height)
                                      : FSRUpscaleRGBA2x(t.pixels, t.width, t.height);
    if (!out) return false;
    std::free(t.pixels);
    t.pixels = out;
    t.width *= 2;
    t.height *= 2;
    return true;
}

bool UpscaleResolutionSingleBump(int slot, int maxSize) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return false;
    InfoTexture& b = Scene.Bumps[slot];
    if (!b.used || !b.pixels || b.width > maxSize || b.height > maxSize) return false;
    unsigned char* out = TabKeys[329] ? UpscaleBumpX2(b.pixels, b.width, b.height)
                                      : FSRUpscaleBUMP2x(b.pixels, b.width, b.height);
    if (!out) return false;
    std::free(b.pixels);
    b.pixels = out;
    b.width *= 2;
    b.height *= 2;
    // The prepared normal map belongs to the heights before doubling, so it must not outlive them.
    std::free(b.normalMap);
    b.normalMap = nullptr;
    return true;
}

void AddStr2AnimScript(int slot, const char* text) {
    if (!text) return;
    for (int k = 0; k < Scene.NbAddedObjects; k++) {
        CObject3D* o = Scene.AddedObjects[k];
        if (!o || o->nFaces < 1 || o->Faces[0].nT != slot) continue;
        const size_t add = std::strlen(text);
        // Missing and empty text are treated alike: the line becomes the whole text, without a
        // line break before it.
        if (!o->KeyNames || !o->KeyNames[0]) {
            char* t = (char*)std::malloc(add + 1);
            if (!t) continue;
            std::memcpy(t, text, add + 1);
            std::free(o->KeyNames);
            o->KeyNames = t;
        } else if (!std::strstr(o->KeyNames, text)) {
            // This point is reached only when the text occurs nowhere in KeyNames, not even inside
            // a longer line. The buffer takes old text, line break, new text and terminator:
            // lengths 5 and 10 need 18 bytes.
            const size_t old = std::strlen(o->KeyNames);
            char* t = (char*)std::malloc(old + 2 + add + 1);
            if (!t) continue;
            std::memcpy(t, o->KeyNames, old);
            t[old] = '\r';
            t[old + 1] = '\n';
            std::memcpy(t + old + 2, text, add + 1);
            std::free(o->KeyNames);
            o->KeyNames = t;
        }
    }
}

namespace {

// The alpha flag is passed as 1, where ResizeTable passes the slot's own. The slot must be in
// range and hold pixels, which CompileResolutionTexture checks first.
void Reload(int s) {
    InfoTexture& t = Scene.Textures[s];
    IMAGE_DATAS im = {t.pixels, t.width, t.height, 1, 0};
    t.pixels = nullptr;  // the load keeps its own copy
    LoadTextureIM(s, &im, t.opacity, t.glowMode, t.glowValue & 15, (t.glowValue >> 4) & 15, (t.glowValue >> 8) & 15);
    std::free(im.data);
    AddStr2AnimScript(s, "BUMP ALPHA");
}

}  // namespace

void CompileResolutionTexture() {
    const std::vector<char> used = SelectedSlots();
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        InfoTexture& t = Scene.Textures[s];
        if (!used[s] || !t.used || !t.pixels) continue;
        if (TabKeys[330]) {
            const size_t n = (size_t)t.width * t.height;
            // Going from the last pixel down reads each alpha before it is overwritten; going up
            // would repeat the first three alphas through the image. Pixels 0 to 2 keep theirs.
            for (size_t p = n; p-- > 3;) t.pixels[4 * p + 3] = t.pixels[4 * (p - 3) + 3];
            Reload(s);
            continue;
        }
        const InfoTexture& b = Scene.Bumps[s];
        // A map smaller in only one direction still counts: a 1024 x 1024 texture with a 2048 x
        // 512 map becomes 2048 x 512.
        if (!b.used || !b.pixels || (b.width < t.width && b.height < t.height)) continue;
        if (SizeTextureToBumpAsAlpha(s)) Reload(s);
    }
}

bool SizeTextureToBumpAsAlpha(int s) {
    if (s < 0 || s >= SCENE_TEXTURES) return false;
    InfoTexture& t = Scene.Textures[s];
    const InfoTexture& b = Scene.Bumps[s];
    if (!t.used || !t.pixels || !b.used || !b.pixels) return false;
    unsigned char* sized = nullptr;
    if (TabKeys[329]) {
        sized = FSRUpscaleRGBA(t.pixels, t.width, t.height, b.width, b.height);
    } else {
        IMAGE_DATAS im = {t.pixels, t.width, t.height, 1, 0};
        sized = RescaleImageTo(b.width, b.height, &im);
    }
    if (!sized) return false;  // no memory: the slot is kept
    // The heights are written after resampling and replace the texture's former alpha. Pixel p of
    // the map goes to byte 4 * p + 3, so both buffers must have the same width and height.
    for (size_t p = 0; p < (size_t)b.width * b.height; p++) sized[4 * p + 3] = b.pixels[p];
    std::free(t.pixels);
    t.pixels = sized;
    t.width = b.width;
    t.height = b.height;
    return true;
}
