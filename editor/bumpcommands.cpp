// The executor's cases of the relief menu on the texture strip's chosen slot: byte filters and
// noise on its bump map, the same on its texture's alpha, the big smoothing, the seamless tiling,
// the clipboard's paste, bump maps generated from the colours or the alpha. Each keeps the slot's
// backup first (the texture undo gives it back), works under the mask of the current object's
// selected faces in face-selection mode and shows its tooltip; none records a macro line.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/random.h"
#include "editor/globals.h"
#include "editor/texturecommon.h"
#include "modelling/mapping.h"
#include "scene/zor.h"
#include "textures/slotops.h"
#include "textures/slotreload.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace bumpcommands {

using namespace texturecommon;

inline unsigned char clampInt(int v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }

// A random integer from 0 to n - 1 from the fixed table (the same slot gives the same noise after
// the table's position is reset).
int draw(int n) { return n > 0 ? staticrandom() % n : 0; }

struct ByteRow {
    int id;
    bool alpha;  // the texture's alpha rather than the bump map
    int (*rule)(int v);
    const char* tooltip;
};
const ByteRow BYTE_ROWS[] = {
    {16221, false, [](int v) { return v >> 1; }, "BUMP /2"},
    {16437, false, [](int v) { return v / 3; }, "BUMP /3"},
    {16220, false, [](int v) { return std::min(255, 2 * v); }, "BUMP X2"},
    {16226, false, [](int v) { return 255 - v; }, "BUMP INVERT"},
    {16680, false, [](int) { return 0; }, "BUMP ZERO"},
    {16818, false, [](int v) { return (int)((float)(v * v) * (1.0f / 255.0f)); }, "BUMP POW 2"},
    {16819, false, [](int v) { return (int)(255.0f * std::sqrt((float)v / 255.0f)); }, "BUMP POW 0.5"},
    {16223, false, [](int v) { return std::max(0, v - draw(TabKeys[329] ? 27 : 7)); }, "BUMP NOISE"},
    {16676, true, [](int v) { return v >> 1; }, "BUMP /2"},
    {16675, true, [](int v) { return std::min(255, (int)((float)v * 0.6666667f)); }, "BUMP /1.5"},
    {16674, true, [](int v) { return std::min(255, 2 * v); }, "BUMP X2"},
    {16679, true, [](int) { return 0; }, "BUMP ZERO"},
};

bool textureUsed(int s) { return Scene.Textures[s].used == 1 && Scene.Textures[s].pixels; }
bool bumpUsed(int s) { return Scene.Bumps[s].used == 1 && Scene.Bumps[s].pixels; }

void byteFilter(int id, int)
{
    const ByteRow* row = nullptr;
    for (const ByteRow& r : BYTE_ROWS)
        if (r.id == id) row = &r;
    const int s = GallerySlot();
    if (!row || s < 0 || (row->alpha ? !textureUsed(s) : !bumpUsed(s))) return;
    Scene.SaveBackupTexture(s);
    const std::vector<unsigned char> mask = TextureMask(s, !row->alpha);
    unsigned char* px = row->alpha ? Scene.Textures[s].pixels : Scene.Bumps[s].pixels;
    const int stride = row->alpha ? 4 : 1, at = row->alpha ? 3 : 0;
    for (size_t p = 0; p < mask.size(); p++)
        if (mask[p]) px[p * stride + at] = clampInt(row->rule(px[p * stride + at]));
    if (row->alpha) ReloadTexture11(s);
    else ReloadTexture22(s);
    Tooltip(row->tooltip);
}

// Range-scaled noise (16475): deeper where the masked heights stand higher above their minimum.
void rangeNoise(int, int)
{
    const int s = GallerySlot();
    if (s < 0 || !bumpUsed(s)) return;
    Scene.SaveBackupTexture(s);
    InfoTexture& b = Scene.Bumps[s];
    const std::vector<unsigned char> mask = TextureMask(s, true);
    int lo = 255, hi = 0;
    for (size_t p = 0; p < mask.size(); p++)
        if (mask[p]) lo = std::min(lo, (int)b.pixels[p]), hi = std::max(hi, (int)b.pixels[p]);
    const int range = hi - lo;
    std::vector<unsigned char> out(b.pixels, b.pixels + mask.size());
    for (size_t p = 0; p < mask.size(); p++) {
        if (!mask[p]) continue;
        const int v = b.pixels[p];
        const int k = range > 0 ? (v - lo) * 16 / range + 1 : 1;
        out[p] = clampInt(v - draw(k));
    }
    std::copy(out.begin(), out.end(), b.pixels);
    ReloadTexture22(s);
    Tooltip("BUMP NOISE");
}

void bigSmooth(int, int)
{
    const int s = GallerySlot();
    if (s < 0 || !bumpUsed(s)) return;
    Scene.SaveBackupTexture(s);
    InfoTexture& b = Scene.Bumps[s];
    BumpMapBigSmooth((char*)b.pixels, b.width, b.height);
    ReloadTexture22(s);
    Tooltip("BUMP SMOOTH");
}

void raccord(int, int)
{
    const int s = GallerySlot();
    if (s < 0) return;
    Scene.SaveBackupTexture(s);
    RaccordTexture(s);
    ReloadTexture22(s);
    Tooltip("RACCORDABLE");
}

// The clipboard into the chosen slot, or into the first free slot when none is chosen.
void paste(int, int)
{
    const int s = GallerySlot();
    if (s >= 0) {
        Scene.SaveBackupTexture(s);
        Tooltip("PASTE");
    }
    const int into = PasteTexture(s);
    if (into >= 0) ReloadTexture22(into);
}

// A bump map from the texture's luminance (15756 divisor 10, 16427 divisor 30), or the luminance's
// detail added to the heights there were (16826; a slot without a bump map, or with one of another
// size, starts from the level 128 or from its nearest height).
void generate(int id, int)
{
    const int s = GallerySlot();
    if (s < 0 || !textureUsed(s)) return;
    Scene.SaveBackupTexture(s);
    const InfoTexture& t = Scene.Textures[s];
    const InfoTexture& b = Scene.Bumps[s];
    const int w = t.width, h = t.height;
    std::vector<unsigned char> heights((size_t)w * h, 128);
    const bool detail = id == 16826;
    if (detail && bumpUsed(s))
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                heights[(size_t)y * w + x] =
                    b.pixels[(size_t)((long long)y * b.height / h) * b.width + (size_t)((long long)x * b.width / w)];
    for (size_t p = 0; p < heights.size(); p++) {
        const unsigned char* q = t.pixels + 4 * p;
        const int l = 3 * q[0] + 6 * q[1] + q[2];
        heights[p] = detail ? clampInt(heights[p] + l / 50 - 25) : (unsigned char)(l / (id == 15756 ? 10 : 30));
    }
    DropBump(s);
    Scene.InitBump(s, heights.data(), w, h);
    ReloadTexture22(s);
    // The slot's bump mark: the new map waits for the texture pass's upload.
    Scene.BumpUpdate[s] = 1;
    Tooltip("GENERATE BUMP");
}

// The texture's alpha as its bump map (16627); the texture turns opaque in memory, not uploaded.
void fromAlpha(int, int)
{
    const int s = GallerySlot();
    if (s < 0 || !textureUsed(s)) return;
    Scene.SaveBackupTexture(s);
    InfoTexture& t = Scene.Textures[s];
    std::vector<unsigned char> heights((size_t)t.width * t.height);
    for (size_t p = 0; p < heights.size(); p++) {
        heights[p] = t.pixels[4 * p + 3];
        t.pixels[4 * p + 3] = 255;
    }
    DropBump(s);
    Scene.InitBump(s, heights.data(), t.width, t.height);
    Scene.CreateBumpMap(s, Scene.Bumps[s].pixels, t.width, t.height);
    // The slot's texture mark cleared: the opaque alpha stays in memory, not uploaded.
    Scene.TextureUpdate[s] = 0;
    Tooltip("GENERATE BUMP FROM ALPHA TEXTURE");
}

std::vector<CommandRow> rows()
{
    std::vector<CommandRow> out;
    for (const ByteRow& r : BYTE_ROWS) out.push_back({r.id, byteFilter, true});
    out.push_back({16475, rangeNoise, true});
    out.push_back({16491, bigSmooth, true});
    out.push_back({15788, raccord, true});
    out.push_back({15777, paste, true});
    for (int id : {15756, 16427, 16826}) out.push_back({id, generate, true});
    out.push_back({16627, fromAlpha, true});
    return out;
}

}  // namespace bumpcommands

const CommandRow* BumpCommands(int& count)
{
    static const std::vector<CommandRow> table = bumpcommands::rows();
    count = (int)table.size();
    return table.data();
}
