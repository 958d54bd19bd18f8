#include "editor/texturecommon.h"

#include "editor/globals.h"
#include "modelling/bumprelief.h"
#include "modelling/current.h"
#include "scene/zor.h"
#include "pointcloud/textureblur.h"
#include "textures/islands.h"
#include "textures/optimize.h"

#include <algorithm>
#include <cstring>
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

bool BlurTexels(unsigned char* px, int w, int h, const std::vector<unsigned char>& mask, int r, bool rgbOnly)
{
    if (mask.size() != (size_t)w * h || w < 1 || h < 1) return true;
    std::vector<unsigned char> out;
    try {
        out.assign(px, px + mask.size() * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    char* src = (char*)px;
    auto band = [&](int y0, int y1) {
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < w; x++) {
                const size_t p = (size_t)y * w + x;
                if (!mask[p]) continue;
                int c[4];
                if (rgbOnly) FlouRGB(x, y, w, h, w, h, &c[0], &c[1], &c[2], &c[3], src, r);
                else Flou(x, y, w, h, w, h, &c[0], &c[1], &c[2], &c[3], src, r);
                for (int k = 0; k < 4; k++) out[4 * p + k] = (unsigned char)std::clamp(c[k], 0, 255);
            }
    };
    // Small images on the caller's thread; large ones on up to 16 workers.
    const int workers = (long long)w * h < 65536 ? 1 : std::clamp((int)std::thread::hardware_concurrency(), 1, 16);
    std::vector<std::thread> threads;
    const int rows = (h + workers - 1) / workers;
    for (int k = 1; k < workers; k++) {
        const int y0 = k * rows, y1 = std::min(h, y0 + rows);
        if (y0 < y1) threads.emplace_back(band, y0, y1);
    }
    band(0, std::min(h, rows));
    for (std::thread& t : threads) t.join();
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
