#include "editor/texturecommon.h"

#include "editor/globals.h"
#include "modelling/bumprelief.h"
#include "modelling/current.h"
#include "scene/zor.h"
#include "textures/islands.h"
#include "textures/optimize.h"

#include <algorithm>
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
// same operations in the same order: the horizontal interpolation of a tap depends only on its
// source row and column, so each is made once (a table of bytes a row and column) rather than
// for each of the (2r + 1)^2 taps of every texel.
struct BlurTables {
    int w, h, r;
    std::vector<unsigned char> inner;    // per column k + r: the column interpolates
    std::vector<int> ix, cx, cxTrunc;    // per column: its left source, its clamp, its truncation
    std::vector<float> tx;
    std::vector<unsigned char> rowInner;  // per row m + r
    std::vector<int> iy, cy;
    std::vector<float> ty;
    std::vector<unsigned char> hv;        // per source row and column: 4 bytes
    BlurTables(const unsigned char* px, int W, int H, int R) : w(W), h(H), r(R)
    {
        const float sx = (float)(W - 2) / (float)W, sy = (float)(H - 2) / (float)H;
        const int cols = W + 2 * R, rows = H + 2 * R;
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
        hv.resize((size_t)H * cols * 4);
    }
    // The interpolated bytes of source rows y0 to y1 - 1.
    void fill(const unsigned char* px, int y0, int y1)
    {
        const int W = w, cols = W + 2 * r;
        for (int y = y0; y < y1; y++)
            for (int n = 0; n < cols; n++) {
                unsigned char* o = &hv[((size_t)y * cols + n) * 4];
                for (int c = 0; c < 4; c++) {
                    if (inner[n]) {
                        const int p0 = px[((size_t)y * W + ix[n]) * 4 + c], p1 = px[((size_t)y * W + ix[n] + 1) * 4 + c];
                        o[c] = (unsigned char)(int)((float)p0 + (float)(p1 - p0) * tx[n]);
                    } else {
                        o[c] = px[((size_t)y * W + cx[n]) * 4 + c];
                    }
                }
            }
    }
    // One texel's blurred channels (the first `channels`) into out.
    void texel(const unsigned char* px, int x, int y, int channels, int* out) const
    {
        const int cols = w + 2 * r;
        int sum[4] = {0, 0, 0, 0};
        float total = 0.0f;
        for (int i = -r; i <= r; i++) {
            const int m = y + i + r;
            const int ai = i < 0 ? -i : i;
            if (rowInner[m]) {
                const unsigned char* A = &hv[(size_t)iy[m] * cols * 4];
                const unsigned char* B = A + (size_t)cols * 4;
                const float t = ty[m];
                for (int j = -r; j <= r; j++) {
                    const int n = x + j + r;
                    const int wgt = ai + (j < 0 ? -j : j) < 3 ? 4 : 1;
                    const unsigned char* a = A + 4 * n;
                    if (inner[n]) {
                        const unsigned char* b = B + 4 * n;
                        for (int c = 0; c < channels; c++)
                            sum[c] = (int)((float)sum[c] + (float)wgt * ((float)a[c] + (float)(b[c] - a[c]) * t));
                    } else {
                        for (int c = 0; c < channels; c++) sum[c] += wgt * a[c];
                    }
                    total += (float)wgt;
                }
            } else {
                const unsigned char* row = px + (size_t)cy[m] * w * 4;
                for (int j = -r; j <= r; j++) {
                    const int n = x + j + r;
                    const int wgt = ai + (j < 0 ? -j : j) < 3 ? 4 : 1;
                    for (int c = 0; c < channels; c++) sum[c] += wgt * row[(size_t)cxTrunc[n] * 4 + c];
                    total += (float)wgt;
                }
            }
        }
        for (int c = 0; c < channels; c++) out[c] = (int)((float)sum[c] * (1.0f / total));
    }
};

bool BlurTexels(unsigned char* px, int w, int h, const std::vector<unsigned char>& mask, int r, bool rgbOnly)
{
    if (mask.size() != (size_t)w * h || w < 1 || h < 1) return true;
    if (r < 0) r = 0;
    std::vector<unsigned char> out;
    std::unique_ptr<BlurTables> tables;
    try {
        out.assign(px, px + mask.size() * 4);
        tables.reset(new BlurTables(px, w, h, r));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int channels = rgbOnly ? 3 : 4;
    // Small images on the caller's thread; large ones on up to 16 workers, each on its own rows:
    // first the tables' rows, then (once all are made) the texels.
    const int workers = (long long)w * h < 65536 ? 1 : std::clamp((int)std::thread::hardware_concurrency(), 1, 16);
    const int rows = (h + workers - 1) / workers;
    auto split = [&](auto&& work) {
        std::vector<std::thread> threads;
        for (int k = 1; k < workers; k++) {
            const int y0 = k * rows, y1 = std::min(h, y0 + rows);
            if (y0 < y1) threads.emplace_back(work, y0, y1);
        }
        work(0, std::min(h, rows));
        for (std::thread& t : threads) t.join();
    };
    split([&](int y0, int y1) { tables->fill(px, y0, y1); });
    auto band = [&](int y0, int y1) {
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < w; x++) {
                const size_t p = (size_t)y * w + x;
                if (!mask[p]) continue;
                int c[4];
                tables->texel(px, x, y, channels, c);
                // The posterise's blur keeps each texel's own alpha.
                if (rgbOnly) c[3] = px[4 * p + 3];
                for (int k = 0; k < 4; k++) out[4 * p + k] = (unsigned char)std::clamp(c[k], 0, 255);
            }
    };
    split(band);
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
