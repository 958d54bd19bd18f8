/*
 * Cuts texture slots into quarters, saves them as numbered PNG files, and keys the alpha of one
 * quarter on its centre colour. The export walks the scene's slots and hands each corner to the
 * block writer, which copies the rows into a buffer of its own before saving. The keying works
 * directly on the slot's pixels, comparing coarse brightness-free colours, and does not re-upload
 * the texture.
 */
#include "editor/texturequarters.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "image/image.h"
#include "image/png.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quarters {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Dividing by the luminance cancels brightness, and the shift leaves coarse steps of 32: (200,
// 100, 50) has luminance 125 and gives (12, 6, 3), as does (100, 50, 25). Sums under 10 return
// zeros, since the luminance would be a zero divisor.
Rgb chroma(Rgb c) {
    const int s = 3 * c.r + 6 * c.g + c.b;
    if (s < 10) return {};
    const int lum = s / 10;
    return {(c.r * 255 / lum) >> 5, (c.g * 255 / lum) >> 5, (c.b * 255 / lum) >> 5};
}

}  // namespace quarters

bool blocpngjae(unsigned char* pixels, int x, int y, int width, int height, int number) {
    char path[1024];
    const int n = std::snprintf(path, sizeof path, "%s/img%d.png", current_path, number);
    // snprintf returns the length it needed, so a value reaching the buffer size means a truncated
    // path.
    if (n < 0 || (size_t)n >= sizeof path) {
        if (POK_INFO) POK_INFO("The folder's path is too long for the texture quarters.");
        return false;
    }
    const int w = width / 2, h = height / 2;
    std::vector<unsigned char> block((size_t)w * h * 4);
    for (int i = 0; i < h; i++)
        std::memcpy(block.data() + (size_t)i * w * 4, pixels + ((size_t)(y + i) * width + x) * 4, (size_t)w * 4);
    IMAGE_DATAS im = {block.data(), w, h, 1, 0};
    SAVE_PNG(path, &im, 2);
    return true;
}

int ExportTextureQuarters() {
    int number = 0;
    for (int s = 1; s < SCENE_TEXTURES; s++) {
        InfoTexture& t = Scene.Textures[s];
        if (!t.used || !t.pixels || t.width <= 0 || t.height <= 0) continue;
        const int hw = t.width / 2, hh = t.height / 2;
        const int corners[4][2] = {{0, 0}, {hw, 0}, {0, hh}, {hw, hh}};
        // On failure, number + q counts just the files finished before this one.
        for (int q = 0; q < 4; q++)
            if (!blocpngjae(t.pixels, corners[q][0], corners[q][1], t.width, t.height, number + q)) return number + q;
        number += 4;
    }
    return number;
}

void BlocTexturesRemapAlpha(int slot, int bx, int by) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[slot];
    if (!t.used || !t.pixels) return;
    const int W = t.width, H = t.height, hw = W / 2, hh = H / 2;
    // Keeps the whole quarter inside the image, because the writes below are not checked again.
    if (W <= 1 || H <= 1 || bx < 0 || by < 0 || bx + hw > W || by + hh > H) return;
    unsigned char* px = t.pixels;
    auto at = [&](int x, int y) { return px + ((size_t)y * W + x) * 4; };
    // The reference: the 9 x 9 average about the quarter's centre (pixels outside the image add
    // nothing).
    quarters::Rgb sum;
    const int cx = bx + W / 4, cy = by + H / 4;
    for (int dy = -4; dy <= 4; dy++)
        for (int dx = -4; dx <= 4; dx++) {
            const int x = cx + dx, y = cy + dy;
            if (x < 0 || x >= W || y < 0 || y >= H) continue;
            const unsigned char* p = at(x, y);
            sum.r += p[0];
            sum.g += p[1];
            sum.b += p[2];
        }
    const quarters::Rgb reference = quarters::chroma({sum.r / 81, sum.g / 81, sum.b / 81});
    // For a 256 x 256 texture both are 42, so the radius is about 59.4; a matching pixel 30 from
    // the centre gets alpha 126.
    const int a = (int)(hh * 0.33), b = (int)(hw * 0.33);
    const float r = std::sqrt((float)(a * a + b * b));
    // The averages are of the pixels before this pass: alpha alone changes, so colours read as they were.
    for (int j = 0; j < hw; j++)
        for (int k = 0; k < hh; k++) {
            int alpha = 0;
            if (r > 0) {
                const float t2 = std::hypot((float)(j - W / 4), (float)(k - H / 4)) / r;
                quarters::Rgb local;
                for (int dy = -4; dy <= 4; dy++)
                    for (int dx = -4; dx <= 4; dx++) {
                        // Samples stay within this quarter, so neighbouring quarters don't tint
                        // its edges. The fixed divisor 81 then only darkens the average, which
                        // chroma largely cancels.
                        if (!(j + dx > 0 && j + dx < hw && k + dy > 0 && k + dy < hh)) continue;
                        const unsigned char* p = at(bx + j + dx, by + k + dy);
                        local.r += p[0];
                        local.g += p[1];
                        local.b += p[2];
                    }
                const quarters::Rgb c = quarters::chroma({local.r / 81, local.g / 81, local.b / 81});
                if (std::abs(c.r - reference.r) + std::abs(c.g - reference.g) + std::abs(c.b - reference.b) < 7)
                    alpha = (int)((1 - std::min(t2, 1.0f)) * 255);
            }
            at(bx + j, by + k)[3] = (unsigned char)alpha;
        }
}
