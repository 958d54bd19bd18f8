#include "editor/texturecommon.h"

#include "editor/globals.h"
#include "modelling/bumprelief.h"
#include "modelling/current.h"
#include "scene/zor.h"
#include "textures/islands.h"
#include "textures/optimize.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <cstdio>
#include <cstdlib>

namespace texturecommon {

int GallerySlot()
{
    if (SELECTED_TEXTURE < 0 || SELECTED_TEXTURE >= SCENE_TEXTURES) return -1;
    const int slot = CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    if (slot < 0 || slot >= SCENE_TEXTURES) return -1;
    TEXTURE_NT = slot;
    return slot;
}

std::vector<unsigned char> TextureMask(int s, bool bump)
{
    const InfoTexture& t = bump ? Scene.Bumps[s] : Scene.Textures[s];
    if (!t.pixels || t.width < 1 || t.height < 1) return {};
    const size_t n = (size_t)t.width * t.height;
    CObject3D* o = CurrentObject();
    if (!o || !Scene.FaceSelectionMode) return std::vector<unsigned char>(n, 1);
    unsigned char* m = bump ? MaskSelectedFacesBump(s, o) : MaskSelectedFacesTexture(s, o);
    if (!m) return std::vector<unsigned char>(n, 0);  // no memory: nothing is edited
    std::vector<unsigned char> mask(m, m + n);
    std::free(m);
    return mask;
}

void DropBump(int s)
{
    InfoTexture& b = Scene.Bumps[s];
    if (b.used == 1) Scene.EmptyBumpSlot(s);
    std::free(b.pixels);  // also where the raw-retention mode keeps them
    b.pixels = nullptr;
    b.used = 0;
    b.width = b.height = 0;
}

// The blur of textureblur.h's Flou and FlouRGB for a target of the image's own size, with the
// same operations in the same order, so the same bytes. The horizontal interpolation of a tap
// depends only on its source row and column, and its vertical one only on its row of the
// widened image (rows -r to h + r - 1): each row of vertically interpolated values (floats, four
// a column) is made once and serves the 2r + 1 output rows that read it. A texel then sums its
// (2r + 1)^2 taps from those rows, truncating after each as the texel blur does; that running
// truncation keeps the blur from being separable, so the speed comes from doing it on many
// channels at once (contiguous lanes the compiler vectorises) over rows kept in cache.
struct BlurTables {
    int w, h, r, cols, taps;
    std::vector<unsigned char> inner;    // per column k + r: the column interpolates
    std::vector<int> ix, cx, cxTrunc;    // per column: its left source, its clamp, its truncation
    std::vector<float> tx;
    std::vector<unsigned char> rowInner;  // per row m + r
    std::vector<int> iy, cy;
    std::vector<float> ty;
    std::vector<float> weight;            // per tap (i + r) * taps + j + r
    float scale = 0.0f;                   // 1 / the weights' total
    BlurTables(int W, int H, int R) : w(W), h(H), r(R), cols(W + 2 * R), taps(2 * R + 1)
    {
        const float sx = (float)(W - 2) / (float)W, sy = (float)(H - 2) / (float)H;
        const int rows = H + 2 * R;
        inner.resize(cols), ix.resize(cols), cx.resize(cols), cxTrunc.resize(cols), tx.resize(cols);
        for (int k = -R; k < W + R; k++) {
            const float fx = (float)k * sx;
            const int n = k + R;
            inner[n] = fx >= 0.0f && fx < (float)(W - 1);
            ix[n] = (int)fx;
            tx[n] = fx - (float)ix[n];
            cx[n] = fx < 0.0f ? 0 : W - 1;
            cxTrunc[n] = inner[n] ? (int)fx : cx[n];
        }
        rowInner.resize(rows), iy.resize(rows), cy.resize(rows), ty.resize(rows);
        for (int m = -R; m < H + R; m++) {
            const float fy = (float)m * sy;
            const int n = m + R;
            iy[n] = (int)fy;
            rowInner[n] = iy[n] >= 0 && iy[n] < H - 1;
            ty[n] = fy - (float)iy[n];
            cy[n] = iy[n] < 0 ? 0 : H - 1;
        }
        weight.resize((size_t)taps * taps);
        float total = 0.0f;
        for (int i = -R; i <= R; i++)
            for (int j = -R; j <= R; j++) {
                const float wgt = (i < 0 ? -i : i) + (j < 0 ? -j : j) < 3 ? 4.0f : 1.0f;
                weight[(size_t)(i + R) * taps + j + R] = wgt;
                total += wgt;
            }
        scale = 1.0f / total;
    }
};

// One worker's rows: the horizontally interpolated bytes of the last source rows (a small cache
// by row number) and the ring of the 2r + 1 vertically interpolated rows an output row reads.
struct BlurRows {
    static constexpr int CACHED = 4;
    std::vector<unsigned char> hv;  // CACHED rows of cols x 4 bytes
    int hvRow[CACHED];
    std::vector<float> ring;        // taps rows of cols x 4 floats
    std::vector<int> ringRow;       // the widened row each holds (-1: none)
    BlurRows(const BlurTables& t) : hv((size_t)CACHED * t.cols * 4), ring((size_t)t.taps * t.cols * 4), ringRow(t.taps, -1)
    {
        for (int& k : hvRow) k = -1;
    }
    // Source row y interpolated along x, as bytes (the texel blur's truncation).
    const unsigned char* horizontal(const BlurTables& t, const unsigned char* px, int y)
    {
        unsigned char* const start = &hv[(size_t)(y % CACHED) * t.cols * 4];
        if (hvRow[y % CACHED] == y) return start;
        hvRow[y % CACHED] = y;
        const unsigned char* row = px + (size_t)y * t.w * 4;
        unsigned char* o = start;
        for (int n = 0; n < t.cols; n++, o += 4) {
            if (t.inner[n]) {
                const unsigned char* p0 = row + (size_t)t.ix[n] * 4;
                for (int c = 0; c < 4; c++)
                    o[c] = (unsigned char)(int)((float)p0[c] + (float)(p0[4 + c] - p0[c]) * t.tx[n]);
            } else {
                std::memcpy(o, row + (size_t)t.cx[n] * 4, 4);
            }
        }
        return start;
    }
    // Widened row m (0 to h + 2r - 1) interpolated along y: each channel the value its taps add
    // (times their weight).
    const float* vertical(const BlurTables& t, const unsigned char* px, int m)
    {
        float* o = &ring[(size_t)(m % t.taps) * t.cols * 4];
        if (ringRow[m % t.taps] == m) return o;
        ringRow[m % t.taps] = m;
        if (t.rowInner[m]) {
            // The second row first: the cache's slots of y and y + 1 differ, so both stay.
            const unsigned char* B = horizontal(t, px, t.iy[m] + 1);
            const unsigned char* A = horizontal(t, px, t.iy[m]);
            const float ty = t.ty[m];
            for (int n = 0; n < t.cols; n++) {
                const unsigned char* a = A + 4 * n;
                const unsigned char* b = B + 4 * n;
                float* v = o + 4 * n;
                if (t.inner[n])
                    for (int c = 0; c < 4; c++) v[c] = (float)a[c] + (float)(b[c] - a[c]) * ty;
                else
                    for (int c = 0; c < 4; c++) v[c] = (float)a[c];
            }
        } else {
            const unsigned char* row = px + (size_t)t.cy[m] * t.w * 4;
            for (int n = 0; n < t.cols; n++)
                for (int c = 0; c < 4; c++) o[4 * n + c] = (float)row[(size_t)t.cxTrunc[n] * 4 + c];
        }
        return o;
    }
};

// Eight texels' four channels summed over every tap (LANES values side by side). An integer
// value plus the weight times the float is added and truncated as the texel blur does; the
// products by 1 and 4 are exact, so the lanes give its bytes.
constexpr int BLUR_TEXELS = 8, BLUR_LANES = 4 * BLUR_TEXELS;
template <int LANES>
inline void blurLanes(const BlurTables& t, const float* const* rows, int x, int lanes, int* sum)
{
    for (int l = 0; l < (LANES > 0 ? LANES : lanes); l++) sum[l] = 0;
    const float* wgt = t.weight.data();
    for (int i = 0; i < t.taps; i++) {
        const float* V = rows[i] + (size_t)x * 4;
        for (int j = 0; j < t.taps; j++, wgt++) {
            const float k = *wgt;
            const float* v = V + 4 * j;
            if (LANES > 0) {
                for (int l = 0; l < LANES; l++) sum[l] = (int)((float)sum[l] + k * v[l]);
            } else {
                for (int l = 0; l < lanes; l++) sum[l] = (int)((float)sum[l] + k * v[l]);
            }
        }
    }
}

bool BlurTexels(unsigned char* px, int w, int h, const std::vector<unsigned char>& mask, int r, bool rgbOnly)
{
    if (mask.size() != (size_t)w * h || w < 1 || h < 1) return true;
    if (r < 0) r = 0;
    // Small images on the caller's thread; large ones on up to 16 workers taking bands of rows
    // in turn (each band writes its own rows of the copy: the result does not depend on which
    // worker took it).
    const int workers = (long long)w * h < 65536 ? 1 : std::clamp((int)std::thread::hardware_concurrency(), 1, 16);
    std::vector<unsigned char> out;
    std::unique_ptr<BlurTables> tables;
    std::vector<std::unique_ptr<BlurRows>> rowsOf;
    try {
        out.assign(px, px + mask.size() * 4);
        tables.reset(new BlurTables(w, h, r));
        for (int k = 0; k < workers; k++) rowsOf.emplace_back(new BlurRows(*tables));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const BlurTables& t = *tables;
    constexpr int BAND = 32;
    const int bands = (h + BAND - 1) / BAND;
    std::atomic<int> next{0};
    auto work = [&](int k) {
        BlurRows& rows = *rowsOf[k];
        std::vector<const float*> tapRows(t.taps);
        int sum[BLUR_LANES];
        for (int b; (b = next.fetch_add(1)) < bands;)
            for (int y = b * BAND; y < std::min(h, (b + 1) * BAND); y++) {
                // Tap row i of output row y is widened row y + i.
                for (int i = 0; i < t.taps; i++) tapRows[i] = rows.vertical(t, px, y + i);
                const unsigned char* m = &mask[(size_t)y * w];
                for (int x = 0; x < w; x += BLUR_TEXELS) {
                    const int n = std::min(BLUR_TEXELS, w - x);
                    if (!std::any_of(m + x, m + x + n, [](unsigned char v) { return v != 0; })) continue;
                    if (n == BLUR_TEXELS) blurLanes<BLUR_LANES>(t, tapRows.data(), x, BLUR_LANES, sum);
                    else blurLanes<0>(t, tapRows.data(), x, 4 * n, sum);
                    for (int q = 0; q < n; q++) {
                        if (!m[x + q]) continue;
                        unsigned char* o = &out[4 * ((size_t)y * w + x + q)];
                        for (int c = 0; c < 4; c++)
                            o[c] = (unsigned char)std::clamp((int)((float)sum[4 * q + c] * t.scale), 0, 255);
                        // The posterise's blur keeps each texel's own alpha.
                        if (rgbOnly) o[3] = px[4 * ((size_t)y * w + x + q) + 3];
                    }
                }
            }
    };
    std::vector<std::thread> threads;
    for (int k = 1; k < workers; k++) threads.emplace_back(work, k);
    work(0);
    for (std::thread& th : threads) th.join();
    std::memcpy(px, out.data(), out.size());
    return true;
}

bool ContrastTexels(unsigned char* px, const std::vector<unsigned char>& mask, float k)
{
    long long sum[3] = {0, 0, 0}, n = 0;
    for (size_t p = 0; p < mask.size(); p++)
        if (mask[p]) {
            for (int c = 0; c < 3; c++) sum[c] += px[4 * p + c];
            n++;
        }
    if (n == 0) return false;
    const int m[3] = {(int)(sum[0] / n), (int)(sum[1] / n), (int)(sum[2] / n)};
    // One table a channel: the rule on every value.
    unsigned char table[3][256];
    for (int c = 0; c < 3; c++)
        for (int v = 0; v < 256; v++) table[c][v] = (unsigned char)std::clamp((int)((float)(v - m[c]) * k + (float)m[c]), 0, 255);
    for (size_t p = 0; p < mask.size(); p++)
        if (mask[p])
            for (int c = 0; c < 3; c++) px[4 * p + c] = table[c][px[4 * p + c]];
    return true;
}

bool PosteriseTexels(unsigned char* px, int w, int h, const std::vector<unsigned char>& mask, int levels)
{
    char* poster = MinimalColors((char*)px, w, h, levels);
    if (!poster) return false;
    for (size_t p = 0; p < mask.size(); p++)
        if (mask[p]) std::memcpy(px + 4 * p, poster + 4 * p, 4);
    std::free(poster);
    return true;
}

void Tooltip(const char* text)
{
    std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", text);
    WAIT_TOOLTIP = 50.0f;
}

}  // namespace texturecommon
