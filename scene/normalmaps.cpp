// The render textures made from a bump slot's height map: the bump texture (normal map), the lit
// copy of the colour texture, the relief and horizon textures, and the cheaper four-quadrant
// forms (fake lit copies, rectangle refreshes).
#include "scene/imagekernels.h"
#include "scene/zor.h"

#include "render/3d_api_base.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// L, the unit light direction of the lit copies: (-d.x, -d.z, 1 + d.y) from the daylight.
CVector LightOf(const CVector& d) {
    // A daylight of (0, 0, 0) gives (0, 0, 1), light straight onto the surface; (1, 0, 0) gives
    // about (-0.71, 0, 0.71).
    CVector L;
    L.Init(-d.x, -d.z, 1.0f + d.y);
    L.Normalise();
    return L;
}

// Nearest normal-map texel (column table, row offsets) for every texel of a W x H colour image.
void SampleTables(int w, int h, int W, int H, std::vector<int>& tab1, std::vector<int>& tab2) {
    tab1.resize((size_t)W);
    tab2.resize((size_t)H);
    for (int x = 0; x < W; x++) {
        // The product is taken in 64 bits so that large images cannot overflow it. With w = 256
        // and W = 512, column 511 reads 511 * 255 / 512 = 254. W and H must be above 0.
        int c = (int)((int64_t)x * (w - 1) / W);
        tab1[x] = c < 0 ? 0 : (c > w - 1 ? w - 1 : c);
    }
    for (int y = 0; y < H; y++) {
        int r = (int)((int64_t)y * (h - 1) / H);
        r = r < 0 ? 0 : (r > h - 1 ? h - 1 : r);
        // Rows are stored already multiplied by the width, so a texel's index is simply tab2[y] +
        // tab1[x].
        tab2[y] = w * r;
    }
}

// The horizon channels of a smoothed height map S (w x h) into N: channel t looks along +x, +y,
// -x, -y for up to `steps` texels, wrapping or clamped, and keeps 255 x the smallest
// D / sqrt(D^2 + e^2) over the samples rising above the centre (channel 3: falling below it).
void Horizon(const unsigned char* S, int w, int h, unsigned char* N, int steps, bool wrap) {
    static const int DX[4] = {1, 0, -1, 0}, DY[4] = {0, 1, 0, -1};
    static const float SIGMA[4] = {1, 1, 1, -1};
    for (int t = 0; t < 4; t++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // The result starts at 1, so a texel with nothing rising above it within reach is
                // stored as 255; lower values mean a steeper obstacle.
                float h0 = S[(size_t)y * w + x];
                float best = 1.0f;
                for (int i = 1; i <= steps; i++) {
                    int sx = x + i * DX[t], sy = y + i * DY[t];
                    if (wrap) {
                        // The remainder of a negative number is negative in C++, hence the second
                        // step: with w = 8, -1 gives -1, then 7.
                        sx = ((sx % w) + w) % w;
                        sy = ((sy % h) + h) % h;
                    } else {
                        sx = sx < 0 ? 0 : (sx > w - 1 ? w - 1 : sx);
                        sy = sy < 0 ? 0 : (sy > h - 1 ? h - 1 : sy);
                    }
                    float e = SIGMA[t] * ((float)S[(size_t)sy * w + sx] - h0) / 255.0f;
                    if (e > 0) {
                        // Distance and height are both in units of 1/255, so one texel weighs as
                        // much as one height level: a rise of 4 levels at 3 texels gives 3 / 5 =
                        // 0.6, a byte of about 153. As e is above 0, the root is never zero.
                        float D = (float)i / 255.0f;
                        float v = D / sqrtf(D * D + e * e);
                        if (v < best) best = v;
                    }
                }
                N[4 * ((size_t)y * w + x) + t] = (unsigned char)(int)(255.0f * best);
            }
}

// Writes the same upright normal (128, 128, 255) for each texel and puts the height in alpha, so
// the relief lies in the alpha channel alone.
void Relief(const unsigned char* S, size_t n, unsigned char* N) {
    for (size_t i = 0; i < n; i++) {
        N[4 * i] = 128;
        N[4 * i + 1] = 128;
        N[4 * i + 2] = 255;
        N[4 * i + 3] = S[i];
    }
}

// Takes the square root once for each of the 256 levels instead of per texel. It lifts low heights
// most: 0 gives 0, 64 about 25 and 255 gives 50.
void HeightTable(float T[256]) {
    for (int v = 0; v < 256; v++) T[v] = 50.0f * sqrtf((float)v / 255.0f);
}

// Four-quadrant normals of the whole w x h map; alpha the height above 32 (or 0 when zeroAlpha).
unsigned char* QuadrantMap(const unsigned char* heights, int w, int h, bool zeroAlpha) {
    // The buffer passes to the caller, who frees it. Null heights give a map of zeros; a failed
    // allocation gives null.
    unsigned char* F = static_cast<unsigned char*>(calloc((size_t)w * h, 4));
    if (!F || !heights) return F;
    float T[256];
    HeightTable(T);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* o = F + 4 * ((size_t)y * w + x);
            FourQuadrantNormal(heights, w, h, x, y, T, o);
            int hh = heights[(size_t)y * w + x];
            // A height of 40 gives alpha 8; 32 and below give 0.
            o[3] = zeroAlpha ? 0 : (unsigned char)(hh > 32 ? hh - 32 : 0);
        }
    return F;
}

}  // namespace

// The buffer belongs to the caller. Null heights or an empty size give null.
unsigned char* ZOR::CreateRawNormalMap(const unsigned char* heights, int w, int h) {
    if (!heights || w <= 0 || h <= 0) return nullptr;
    return getnormalmapfromheightfield(heights, w, h);
}

// Builds the textures of a slot from one buffer N: the bump texture first, then the lit copy that
// reads its normals, and last the relief and horizon textures, which overwrite it. That order must
// stay.
void ZOR::CreateBumpMap(int slot, const unsigned char* heights, int w, int h) {
    if (!BumpMapping || slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& bump = Bumps[slot];
    unsigned char* N = nullptr;
    // A map already waiting in the slot is used instead of the heights, and w and h must be its
    // size. Clearing the pointer moves ownership here, so the free at the end happens once and the
    // next call starts from the heights.
    if (bump.normalMap) {
        N = bump.normalMap;
        bump.normalMap = nullptr;
    } else if (heights && w >= 1 && h >= 1) {
        N = getnormalmapfromheightfield(heights, w, h);
    }
    C3DAPIBASE* R = RenderDevice;
    if (R) {
        // The old texture goes even when there is no new map, which leaves the slot without a bump
        // texture.
        if (R->IsActiveTexture(TEXTURE_BUMP + slot)) R->FreeTexture(TEXTURE_BUMP + slot);
        if (N) R->CreateTexture(TEXTURE_BUMP + slot, w, h, N, w, h, 1);

        const InfoTexture& colour = Textures[slot];
        // The lit copy is made only for scenes with vegetals, and it needs the colour pixels still
        // in memory.
        if (LitCopies && N && NbVegetals >= 1 && colour.pixels && colour.width >= 1 && colour.height >= 1) {
            int W = colour.width, H = colour.height;
            CVector L = LightOf(DaylightPosition);
            std::vector<int> tab1, tab2;
            SampleTables(w, h, W, H, tab1, tab2);
            unsigned char* lit = static_cast<unsigned char*>(malloc((size_t)W * H * 4));
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    const unsigned char* nm = N + 4 * ((size_t)tab2[y] + tab1[x]);
                    CVector n;
                    // Turns the bytes back into a vector with x and y reversed: 128 gives 0, 1
                    // gives 1 and 255 gives -1. For z, 255 gives 1.
                    n.Init((128.0f - nm[0]) / 127.0f, (128.0f - nm[1]) / 127.0f, (nm[2] - 128.0f) / 127.0f);
                    n.Normalise();
                    // The light is raised by a tenth, held between 0 and 1, then doubled: a
                    // product of 0.5 gives k = 1.1, so such a texel is slightly brighter than its
                    // source, and one turned away is black.
                    float d = 1.1f * L.dot(n);
                    float k = 2.0f * fminf(1.0f, fmaxf(0.0f, d));
                    const unsigned char* p = colour.pixels + 4 * ((size_t)y * W + x);
                    unsigned char* o = lit + 4 * ((size_t)y * W + x);
                    for (int c = 0; c < 3; c++) {
                        // The colour is capped at 1 before the ambient factor is applied. That
                        // factor may exceed 1, so the byte is capped again below.
                        float v = fminf(1.0f, (p[c] / 255.0f) * k) * Ambient[c];
                        int b = (int)(255.0f * v);
                        o[c] = (unsigned char)(b > 255 ? 255 : b);
                    }
                    o[3] = p[3];
                }
            if (R->IsActiveTexture(TEXTURE_LIT + slot)) R->FreeTexture(TEXTURE_LIT + slot);
            R->CreateTexture(TEXTURE_LIT + slot, W, H, lit, W, H, 1);
            free(lit);
        }

        // Without displacement, relief and horizon textures left from an earlier call are
        // released.
        if (!Displacement) {
            if (R->IsActiveTexture(TEXTURE_RELIEF + slot)) R->FreeTexture(TEXTURE_RELIEF + slot);
            if (R->IsActiveTexture(TEXTURE_HORIZON + slot)) R->FreeTexture(TEXTURE_HORIZON + slot);
        } else if (N && heights && w >= 1 && h >= 1) {
            size_t n = (size_t)w * h;
            // Smoothing works in place and the caller's heights are const, so it runs on a copy.
            unsigned char* S = static_cast<unsigned char*>(malloc(n));
            memcpy(S, heights, n);
            for (int i = 0; i < 4; i++) Smooth(S, w, h);
            Relief(S, n, N);
            if (R->IsActiveTexture(TEXTURE_RELIEF + slot)) R->FreeTexture(TEXTURE_RELIEF + slot);
            R->CreateTexture(TEXTURE_RELIEF + slot, w, h, N, w, h, 1);
            // Horizon fills all four channels of each texel, so nothing of the relief stays in N.
            Horizon(S, w, h, N, 7, true);
            if (R->IsActiveTexture(TEXTURE_HORIZON + slot)) R->FreeTexture(TEXTURE_HORIZON + slot);
            R->CreateTexture(TEXTURE_HORIZON + slot, w, h, N, w, h, 1);
            free(S);
        }
    }
    // Reached without a device too: a map taken from the slot is used up either way.
    free(N);
}

// Makes the bump texture alone, by the same rules of ownership as CreateBumpMap. Lit, relief and
// horizon textures of the slot stay as they are.
void ZOR::CreateBumpMapMinima(int slot, const unsigned char* heights, int w, int h) {
    if (!BumpMapping || slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& bump = Bumps[slot];
    unsigned char* N = nullptr;
    if (bump.normalMap) {
        N = bump.normalMap;
        bump.normalMap = nullptr;
    } else if (heights && w >= 1 && h >= 1) {
        N = getnormalmapfromheightfield(heights, w, h);
    }
    if (RenderDevice) {
        if (RenderDevice->IsActiveTexture(TEXTURE_BUMP + slot)) RenderDevice->FreeTexture(TEXTURE_BUMP + slot);
        if (N) RenderDevice->CreateTexture(TEXTURE_BUMP + slot, w, h, N, w, h, 1);
    }
    free(N);
}

// Releases the device textures of the slot; a normal map still waiting in Bumps is not touched.
void ZOR::FreeBumpMap(int slot) {
    C3DAPIBASE* R = RenderDevice;
    if (!R || slot < 0 || slot >= SCENE_TEXTURES) return;
    if (R->IsActiveTexture(TEXTURE_BUMP + slot)) R->FreeTexture(TEXTURE_BUMP + slot);
    if (LitCopies && R->IsActiveTexture(TEXTURE_LIT + slot)) R->FreeTexture(TEXTURE_LIT + slot);
    if (R->IsActiveTexture(TEXTURE_RELIEF + slot)) R->FreeTexture(TEXTURE_RELIEF + slot);
    if (R->IsActiveTexture(TEXTURE_HORIZON + slot)) R->FreeTexture(TEXTURE_HORIZON + slot);
}

// Renews the lit copy from quadrant normals and leaves the slot's bump texture alone. The tests
// come before any allocation, so an early return has nothing to free.
void ZOR::GenerateFakeBumpTexture(int slot, const unsigned char* heights, int w, int h) {
    if (NbVegetals == 0 || !LitCopies || slot < 0 || slot >= SCENE_TEXTURES) return;
    const InfoTexture& colour = Textures[slot];
    int W = colour.width, H = colour.height;
    if (!RenderDevice || !heights || w < 1 || h < 1 || !colour.pixels || W < 1 || H < 1) return;
    unsigned char* F = QuadrantMap(heights, w, h, false);
    if (!F) return;
    CVector L = LightOf(DaylightPosition);
    std::vector<int> tab1, tab2;
    SampleTables(w, h, W, H, tab1, tab2);
    unsigned char* lit = static_cast<unsigned char*>(malloc((size_t)W * H * 4));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* nm = F + 4 * ((size_t)tab2[y] + tab1[x]);
            CVector n;
            n.Init((128.0f - nm[0]) / 127.0f, (128.0f - nm[1]) / 127.0f, (nm[2] - 128.0f) / 127.0f);
            n.Normalise();
            float k = 2.0f * fminf(1.0f, fmaxf(0.0f, 1.1f * L.dot(n)));
            const unsigned char* p = colour.pixels + 4 * ((size_t)y * W + x);
            unsigned char* o = lit + 4 * ((size_t)y * W + x);
            for (int c = 0; c < 3; c++) {
                // Colour and ambient are both capped at 1 before scaling. The factor of 256 turns
                // a full 1 into 256, which the next line brings back to 255.
                float v = fminf(1.0f, fminf(1.0f, (p[c] / 255.0f) * k) * Ambient[c]);
                int b = (int)(256.0f * v);
                o[c] = (unsigned char)(b > 255 ? 255 : b);
            }
            o[3] = 255;
        }
    if (RenderDevice->IsActiveTexture(TEXTURE_LIT + slot)) RenderDevice->FreeTexture(TEXTURE_LIT + slot);
    RenderDevice->CreateTexture(TEXTURE_LIT + slot, W, H, lit, W, H, 1);
    free(lit);
    free(F);
}

// Returns a lit copy in memory, of the colour texture's size with four bytes per texel, which the
// caller must free. No device is needed, and null means an unusable input or slot.
unsigned char* ZOR::FakeTexture(int slot, const unsigned char* heights, int w, int h) {
    if (slot < 0 || slot >= SCENE_TEXTURES || !heights || w < 1 || h < 1) return nullptr;
    const InfoTexture& colour = Textures[slot];
    int W = colour.width, H = colour.height;
    if (!colour.pixels || W < 1 || H < 1) return nullptr;
    unsigned char* F = QuadrantMap(heights, w, h, true);
    if (!F) return nullptr;
    CVector L = LightOf(DaylightPosition);
    std::vector<int> tab1, tab2;
    SampleTables(w, h, W, H, tab1, tab2);
    unsigned char* lit = static_cast<unsigned char*>(malloc((size_t)W * H * 4));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* nm = F + 4 * ((size_t)tab2[y] + tab1[x]);
            CVector n;
            n.Init((nm[0] - 128.0f) / 127.0f, (nm[1] - 128.0f) / 127.0f, (nm[2] - 128.0f) / 127.0f);
            n.Normalise();
            float k = 2.0f * fminf(1.0f, fmaxf(0.0f, L.dot(n)));
            const unsigned char* p = colour.pixels + 4 * ((size_t)y * W + x);
            unsigned char* o = lit + 4 * ((size_t)y * W + x);
            // No ambient factor here: a light of 0.5 gives k = 1 and leaves the colour unchanged,
            // and full light doubles it up to 255. Alpha comes from the source.
            for (int c = 0; c < 3; c++) o[c] = (unsigned char)(int)(255.0f * fminf(1.0f, (p[c] / 255.0f) * k));
            o[3] = p[3];
        }
    free(F);
    return lit;
}

// Refreshes a rectangle of textures that already exist; it creates none. The heights are those of
// the whole map, with the size held in Bumps, while the buffers built here cover just the
// rectangle.
void ZOR::FastBumpMap(int slot, const unsigned char* heights, int x0, int y0, int rw, int rh) {
    if (slot < 0 || slot >= SCENE_TEXTURES || !heights || !RenderDevice) return;
    int Wb = Bumps[slot].width, Hb = Bumps[slot].height;
    // The rectangle must lie inside the map.
    if (rw < 1 || rh < 1 || x0 < 0 || y0 < 0 || x0 + rw > Wb || y0 + rh > Hb) return;
    float T[256];
    HeightTable(T);
    size_t n = (size_t)rw * rh;
    unsigned char* F = static_cast<unsigned char*>(malloc(n * 4));
    for (int y = y0; y < y0 + rh; y++)
        for (int x = x0; x < x0 + rw; x++) {
            unsigned char* o = F + 4 * ((size_t)(y - y0) * rw + (x - x0));
            // Coordinates and sizes are those of the whole map, so the normals at the rectangle's
            // edge can use heights beyond it.
            FourQuadrantNormal(heights, Wb, Hb, x, y, T, o);
            int hh = heights[(size_t)y * Wb + x];
            o[3] = (unsigned char)(hh > 32 ? hh - 32 : 0);
        }
    C3DAPIBASE* R = RenderDevice;
    if (R->IsActiveTexture(TEXTURE_BUMP + slot)) R->ModifyTextureFromMem4_RGB(TEXTURE_BUMP + slot, x0, y0, rw, rh, F);
    if (Displacement) {
        unsigned char* S = static_cast<unsigned char*>(malloc(n));
        // Packs the rectangle's rows without gaps: with a map 256 wide and a corner at (10, 20),
        // the first row starts at 20 * 256 + 10 = 5130.
        for (int r = 0; r < rh; r++) memcpy(S + (size_t)r * rw, heights + (size_t)(y0 + r) * Wb + x0, (size_t)rw);
        for (int i = 0; i < 8; i++) Smooth(S, rw, rh);
        // F is overwritten from here on, so the bump rectangle has to be sent before this step.
        Relief(S, n, F);
        if (R->IsActiveTexture(TEXTURE_RELIEF + slot))
            R->ModifyTextureFromMem4_RGB(TEXTURE_RELIEF + slot, x0, y0, rw, rh, F);
        // The search is clamped, not wrapped as for a whole map: the opposite edge of a rectangle
        // is not its neighbour. It sees up to 15 texels, but none outside the rectangle.
        Horizon(S, rw, rh, F, 15, false);
        if (R->IsActiveTexture(TEXTURE_HORIZON + slot))
            R->ModifyTextureFromMem4_RGB(TEXTURE_HORIZON + slot, x0, y0, rw, rh, F);
        free(S);
    }
    free(F);
}
