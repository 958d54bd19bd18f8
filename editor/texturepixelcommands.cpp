// The executor's cases that edit the pixels of the texture chosen in the texture strip, or of its
// bump map, in place: colour shifts and desaturation, alpha growth, keys and outlines, flips and
// the quarter turn, tone curves, contrast, delighting, blur and posterise, bump scaling and the
// glow bump map, the texture clipboard. Each keeps the slot's backup (the texture-undo command
// gives it back), works under the mask of the current object's selected faces in face-selection
// mode, re-uploads the slot and shows its tooltip; none records a macro line.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/texturecommon.h"
#include "modelling/current.h"
#include "modelling/mapping.h"
#include "platform/shell/mouse.h"
#include "scene/zor.h"
#include "textures/islands.h"
#include "textures/optimize.h"
#include "textures/separation.h"
#include "textures/slotops.h"
#include "textures/slotreload.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace texturepixels {

using namespace texturecommon;

inline unsigned char clampByte(float v) { return (unsigned char)(v < 0.0f ? 0 : v > 255.0f ? 255 : (int)v); }
inline unsigned char clampInt(int v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }
inline int gray(const unsigned char* p) { return (int)(0.3f * p[0] + 0.6f * p[1] + 0.1f * p[2]); }
inline int luma10(const unsigned char* p) { return (3 * p[0] + 6 * p[1] + p[2]) / 10; }

// ------------------------------------------------------------------ the per-texel rules
using Rule = void (*)(unsigned char* p);

void saturateLess(unsigned char* p)
{
    const int g = gray(p);
    for (int c = 0; c < 3; c++) p[c] = clampByte(p[c] * 0.6f + g * 0.4f);
}
template <int C>
void saturateOne(unsigned char* p)
{
    p[C] = clampByte(p[C] + 0.1f * gray(p));
}
void saturateMore(unsigned char* p)
{
    const int g = gray(p);
    for (int c = 0; c < 3; c++) p[c] = clampByte(p[c] + 0.5f * (float)(p[c] - g));
}
void darker(unsigned char* p)
{
    for (int c = 0; c < 3; c++) p[c] = clampByte(p[c] * 0.7f);
}
void darkerSoft(unsigned char* p)
{
    for (int c = 0; c < 3; c++) p[c] = clampByte(p[c] * 0.92f);
}
void lighterSoft(unsigned char* p)
{
    for (int c = 0; c < 3; c++) p[c] = clampByte(255.0f * std::pow(p[c] / 255.0f, 0.7692308f));
}
void lighter(unsigned char* p)
{
    for (int c = 0; c < 3; c++) p[c] = clampByte(255.0f * powf(p[c] * 0.00392156886f, 0.625f));
}
void alphaZero(unsigned char* p) { p[3] = 0; }
void alpha34(unsigned char* p) { p[3] = clampByte(p[3] * 0.75f); }
void noAlpha(unsigned char* p) { p[3] = 255; }
void rgbZeroForAlpha(unsigned char* p)
{
    if (p[3] == 0) p[0] = p[1] = p[2] = 0;
}
void polynomial(unsigned char* p)
{
    for (int c = 0; c < 3; c++) p[c] = clampInt(poly(0.184f, -0.882f, 0.858f, 0.0f, p[c]));
}
void organic(unsigned char* p)
{
    for (int c = 0; c < 3; c++) p[c] = clampInt(poly(-1.42f, -0.031f, 1.451f, 0.0f, p[c]));
}
void intensityAlpha(unsigned char* p) { p[3] = (unsigned char)luma10(p); }
void blackAlpha(unsigned char* p) { p[3] = p[0] + p[1] + p[2] > 19 ? 255 : 0; }
void whiteAlpha(unsigned char* p) { p[3] = p[0] + p[1] + p[2] < 745 ? 255 : 0; }

struct RuleRow {
    int id;
    Rule rule;
    const char* tooltip;
};
const RuleRow RULES[] = {
    {15864, saturateLess, "SATURATE"},       {16217, saturateOne<0>, "SATURATE"},
    {16218, saturateOne<1>, "SATURATE"},     {16219, saturateOne<2>, "SATURATE"},
    {16573, saturateMore, "SATURATE"},       {15761, darker, "DARKER"},
    {15779, darkerSoft, "DARKER SOFT"},      {15778, lighterSoft, "LIGHTER SOFT"},
    {15760, lighter, "LIGHTER"},             {16702, alphaZero, "ALPHA ZERO"},
    {16364, alpha34, "3 QUARTS ALPHA"},      {15755, noAlpha, "NO ALPHA"},
    {16614, rgbZeroForAlpha, "RGB ZERO ALPHA"}, {16574, polynomial, "POLYNOMIAL"},
    {16575, organic, "ORGANIC"},             {16040, intensityAlpha, "ALPHA INTENSITY"},
    {15752, blackAlpha, "ALPHA BLACK"},      {15751, whiteAlpha, "ALPHA WHITE"},
};

// ------------------------------------------------------------------ the frame
// The slot of a texture command whose texture is in use (exactly 1), or -1.
int textureSlot()
{
    const int s = GallerySlot();
    return s >= 0 && Scene.Textures[s].used == 1 ? s : -1;
}

// Runs `work` on slot s's texture under the mask: backup, mask, work, re-upload (the bump map too
// when `withBump`), tooltip. `work` returns false when it changed nothing worth an upload.
template <class F>
void underMask(int s, const char* tip, bool withBump, F work)
{
    Scene.SaveBackupTexture(s);
    InfoTexture& t = Scene.Textures[s];
    std::vector<unsigned char> mask = TextureMask(s, false);
    if (!work(t, mask)) return;
    if (withBump) ReloadTexture22(s);
    else ReloadTexture11(s);
    Tooltip(tip);
}

void ruleCommand(int id, int)
{
    const RuleRow* row = nullptr;
    for (const RuleRow& r : RULES)
        if (r.id == id) row = &r;
    const int s = textureSlot();
    if (!row || s < 0) return;
    underMask(s, row->tooltip, false, [row](InfoTexture& t, const std::vector<unsigned char>& mask) {
        for (size_t p = 0; p < mask.size(); p++)
            if (mask[p]) row->rule(t.pixels + 4 * p);
        return true;
    });
}

// Colour shifts (25100 to 25115): the channels move by 8 x c, three times as far with Shift.
void colourShift(int id, int)
{
    static const signed char C[16][3] = {{1, 0, 0},   {0, 1, 0},   {0, 0, 1},   {1, 1, 0},  {0, 1, 1},  {1, 0, 1},
                                         {0, -1, -1}, {0, -1, -1}, {0, -1, -1}, {0, -1, -1}, {-1, 0, 0}, {0, -1, 0},
                                         {0, 0, -1},  {-1, -1, 0}, {0, -1, -1}, {0, -1, -1}};
    const int s = textureSlot();
    if (s < 0) return;
    const signed char* c = C[id - 25100];
    const float k = TabKeys[329] ? 3.0f : 1.0f;
    underMask(s, "COLORS", false, [c, k](InfoTexture& t, const std::vector<unsigned char>& mask) {
        for (size_t p = 0; p < mask.size(); p++)
            if (mask[p])
                for (int ch = 0; ch < 3; ch++)
                    t.pixels[4 * p + ch] = clampByte((float)t.pixels[4 * p + ch] + 8.0f * k * (float)c[ch]);
        return true;
    });
}

// Desaturation of one colour family (16763 to 16768): a texel whose channel stands alone above
// the other two where the colour has it, or alone below them where it has not, turns grey.
void desaturate(int id, int)
{
    static const unsigned char C[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    const int s = textureSlot();
    if (s < 0) return;
    const unsigned char* c = C[id - 16763];
    underMask(s, "DESATURATE COLORS", false, [c](InfoTexture& t, const std::vector<unsigned char>& mask) {
        for (size_t p = 0; p < mask.size(); p++) {
            if (!mask[p]) continue;
            unsigned char* q = t.pixels + 4 * p;
            bool grey = false;
            for (int ch = 0; ch < 3 && !grey; ch++) {
                const int a = q[(ch + 1) % 3], b = q[(ch + 2) % 3];
                grey = (q[ch] > a && q[ch] > b && c[ch]) || (q[ch] < a && q[ch] < b && !c[ch]);
            }
            if (grey) q[0] = q[1] = q[2] = (unsigned char)luma10(q);
        }
        return true;
    });
}

// Contrast about the masked texels' mean (16225 more, 16224 less); an empty mask changes nothing
// and uploads nothing.
void contrast(int id, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    const float k = id == 16225 ? 1.2f : 0.8f;
    underMask(s, "CONTRAST", false, [k](InfoTexture& t, const std::vector<unsigned char>& mask) {
        return ContrastTexels(t.pixels, mask, k);
    });
}

// Delighting (16781): the dark masked texels take the bright ones' mean colour scaled by their
// luminance.
void delight(int, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    underMask(s, "DELIGHT", false, [](InfoTexture& t, const std::vector<unsigned char>& mask) {
        long long sum[3] = {0, 0, 0}, n = 0;
        auto L = [&t](size_t p) {
            const unsigned char* q = t.pixels + 4 * p;
            return 3 * q[0] + 6 * q[1] + q[2];
        };
        for (size_t p = 0; p < mask.size(); p++)
            if (mask[p] && L(p) >= 760) {
                for (int c = 0; c < 3; c++) sum[c] += t.pixels[4 * p + c];
                n++;
            }
        const int m[3] = {n ? (int)(sum[0] / n) : 0, n ? (int)(sum[1] / n) : 0, n ? (int)(sum[2] / n) : 0};
        for (size_t p = 0; p < mask.size(); p++) {
            const int l = L(p);
            if (!mask[p] || l > 749) continue;
            for (int c = 0; c < 3; c++) t.pixels[4 * p + c] = clampInt((l / 10) * m[c] / 75);
        }
        return true;
    });
}

// Blur (16565 radius 2, 16566 radius 4) and posterise (16636 to 16639): each masked texel blurred
// from the texture as it was; the posterised colours are kept under the mask only.
void blurPosterise(int id, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    const bool smooth = id == 16565 || id == 16566;
    const int radius = id == 16566 ? 4 : 2;
    int levels = 1;
    if (id == 16636) levels = TabKeys[329] ? 4 : 5;
    if (id == 16637) levels = TabKeys[329] ? 8 : 12;
    if (id == 16639) levels = 2;
    const char* tip = smooth ? (id == 16565 ? "SMOOTH" : "SMOOTH 2X") : id == 16638 ? "CARTOONIZE SINGLE" : "CARTOONIZE";
    underMask(s, tip, false, [=](InfoTexture& t, const std::vector<unsigned char>& mask) {
        if (mask.empty()) return true;
        // No memory: the texture is kept.
        if (!BlurTexels(t.pixels, t.width, t.height, mask, radius, !smooth)) return false;
        if (smooth) return true;
        ChangeCursor(1);
        return PosteriseTexels(t.pixels, t.width, t.height, mask, levels);
    });
}

// The alpha outline (16792) and the colour outline (16592): a nearly transparent inner texel
// takes the alpha (or the whole colour) of its last opaque neighbour of right, left, below,
// above, read from before the pass.
void outline(int id, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    const bool colour = id == 16592;
    underMask(s, colour ? "OUTLINE" : "ALPHA OUTLINE", false, [colour](InfoTexture& t, const std::vector<unsigned char>& mask) {
        const int w = t.width, h = t.height;
        if (mask.empty()) return true;
        std::vector<unsigned char> out(t.pixels, t.pixels + mask.size() * 4);
        const unsigned char* in = t.pixels;
        for (int y = 1; y <= h - 2; y++)
            for (int x = 1; x <= w - 2; x++) {
                const size_t p = (size_t)y * w + x;
                if (!mask[p] || in[4 * p + 3] > 15) continue;
                for (const size_t q : {p + 1, p - 1, p + (size_t)w, p - (size_t)w}) {
                    if (in[4 * q + 3] < 181) continue;
                    if (colour) std::memcpy(&out[4 * p], in + 4 * q, 4);
                    else out[4 * p + 3] = in[4 * q + 3];
                }
            }
        std::memcpy(t.pixels, out.data(), out.size());
        return true;
    });
}

// Alpha growth (16019 once, 16063 four times), in place row by row, edges wrapping: the alpha of
// a texel from its own (weight 3) and its eight neighbours', mapping 64..255 onto 0..255.
void extendAlpha(int id, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    const int passes = id == 16063 ? 4 : 1;
    Scene.SaveBackupTexture(s);
    InfoTexture& t = Scene.Textures[s];
    const int w = t.width, h = t.height;
    for (int k = 0; k < passes && w > 0 && h > 0; k++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int sum = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        const int xx = (x + dx + w) % w, yy = (y + dy + h) % h;
                        sum += (dx == 0 && dy == 0 ? 3 : 1) * t.pixels[4 * ((size_t)yy * w + xx) + 3];
                    }
                unsigned char& a = t.pixels[4 * ((size_t)y * w + x) + 3];
                a = sum < 704 ? 0 : clampInt((255 * (sum / 11) - 16320) / 191);
            }
    ReloadTexture11(s);
    Tooltip(id == 16063 ? "EXTEND ALPHA MORE" : "EXTEND ALPHA");
}

// Flips (15757 mirror, 15758 rows reversed) and the quarter turn (15759) of the texture and of
// its bump map, each of its own size.
template <int C>
void mirror(unsigned char* px, int w, int h, bool rows)
{
    if (!px) return;
    for (int y = 0; y < (rows ? h / 2 : h); y++)
        for (int x = 0; x < (rows ? w : w / 2); x++) {
            unsigned char* a = px + C * ((size_t)y * w + x);
            unsigned char* b = px + C * (rows ? (size_t)(h - 1 - y) * w + x : (size_t)y * w + (w - 1 - x));
            for (int c = 0; c < C; c++) std::swap(a[c], b[c]);
        }
}

template <int C>
bool quarterTurn(InfoTexture& t)
{
    const int w = t.width, h = t.height;
    if (!t.pixels || w < 1 || h < 1) return true;
    unsigned char* out = (unsigned char*)std::malloc((size_t)w * h * C);
    if (!out) return false;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            std::memcpy(out + C * ((size_t)x * h + (h - 1 - y)), t.pixels + C * ((size_t)y * w + x), C);
    std::free(t.pixels);
    t.pixels = out;
    t.width = h;
    t.height = w;
    return true;
}

void flipTurn(int id, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    Scene.SaveBackupTexture(s);
    InfoTexture& t = Scene.Textures[s];
    InfoTexture& b = Scene.Bumps[s];
    const bool bump = b.used == 1 && b.pixels;
    if (id == 15759) {
        if (!quarterTurn<4>(t)) return;  // no memory: the slot is kept
        if (bump && !quarterTurn<1>(b)) return;
    } else {
        mirror<4>(t.pixels, t.width, t.height, id == 15758);
        if (bump) mirror<1>(b.pixels, b.width, b.height, id == 15758);
    }
    ReloadTexture22(s);
    Tooltip(id == 15757 ? "FLIP HORIZONTAL" : id == 15758 ? "FLIP VERTICAL" : "ROTATE");
}

// ------------------------------------------------------------------ bump maps of 27.115
int bumpSlot()
{
    const int s = GallerySlot();
    return s >= 0 && Scene.Bumps[s].used == 1 && Scene.Bumps[s].pixels ? s : -1;
}

void bumpScale(int id, int)
{
    const int s = bumpSlot();
    if (s < 0) return;
    Scene.SaveBackupTexture(s);
    InfoTexture& b = Scene.Bumps[s];
    const std::vector<unsigned char> mask = TextureMask(s, true);
    for (size_t p = 0; p < mask.size(); p++)
        if (mask[p]) b.pixels[p] = id == 16426 ? (unsigned char)(b.pixels[p] >> 2) : clampByte(b.pixels[p] * 0.6666667f);
    ReloadTexture22(s);
    Tooltip(id == 16426 ? "BUMP /4" : "BUMP /1.5");
}

void bumpDelete(int, int)
{
    const int s = bumpSlot();
    if (s < 0) return;
    Scene.SaveBackupTexture(s);
    DropBump(s);
    if (Scene.RenderMode != 0) {
        // The lit views sample a bump map: a flat one stands in, refreshed at the next frame.
        Scene.BumpMapVoid(s);
        Scene.BumpUpdate[s] = 1;
    }
    ReloadTexture22(s);
    Tooltip("DELETE BUMP");
}

void bumpSmooth(int, int)
{
    const int s = bumpSlot();
    if (s < 0) return;
    Scene.SaveBackupTexture(s);
    InfoTexture& b = Scene.Bumps[s];
    BumpMapSmooth((char*)b.pixels, b.width, b.height);
    ReloadTexture22(s);
    Tooltip("BUMP SMOOTH");
}

// The glow bump map (16443): the luminance blurred by a wide cone kernel, stretched about 127.
void glowBump(int, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    Scene.SaveBackupTexture(s);
    InfoTexture& t = Scene.Textures[s];
    const int w = t.width, h = t.height;
    if (!t.pixels || w < 1 || h < 1) return;
    if ((long long)w * h >= 2359297) POK_INFO("This may take a while...");
    DropBump(s);
    const size_t n = (size_t)w * h;
    std::vector<int> l(n);
    for (size_t p = 0; p < n; p++) l[p] = luma10(t.pixels + 4 * p);
    const int R = std::min(64, (int)std::sqrt((double)(w / 6) * (w / 6) + (double)(h / 6) * (h / 6)));
    struct Tap {
        int dx, dy;
        float weight;
    };
    std::vector<Tap> taps;
    for (int dy = -R; dy <= R; dy++)
        for (int dx = -R; dx <= R; dx++) {
            const float d = R > 0 ? std::sqrt((float)(dx * dx + dy * dy)) / (float)R : 0.0f;
            const float wgt = std::pow(1.0f - std::min(1.0f, d), 0.3f);
            if (wgt > 0.0f) taps.push_back({dx, dy, wgt});
        }
    std::vector<float> mean(n);
    float lo = 255.0f, hi = 0.0f;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float sum = 0.0f, weight = 0.0f;
            for (const Tap& k : taps) {
                const int xx = x + k.dx, yy = y + k.dy;
                if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                sum += k.weight * (float)l[(size_t)yy * w + xx];
                weight += k.weight;
            }
            const float m = weight > 0.0f ? sum / weight : 0.0f;
            mean[(size_t)y * w + x] = m;
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
    // The stretch maps the farthest value from 127 onto 0 or 255.
    const float spread = std::max(std::fabs(hi - 127.0f), std::fabs(lo - 127.0f));
    const float k = spread > 0.5f ? 127.0f / spread : 1.0f;
    std::vector<unsigned char> heights(n);
    for (size_t p = 0; p < n; p++) heights[p] = clampByte(127.0f + (mean[p] - 127.0f) * k + 0.5f);
    Scene.InitBump(s, heights.data(), w, h);
    ReloadTexture22(s);
    Tooltip("GENERATE BUMP GLOW");
}

// ------------------------------------------------------------------ the clipboard
void copyTexture(int, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    CopyTexture(s);
    Tooltip("COPY");
}

void pasteAlpha(int, int)
{
    const int s = textureSlot();
    if (s < 0) return;
    Scene.SaveBackupTexture(s);
    if (PasteTextureAlpha(s) < 0) {
        POK_INFO("Nothing to paste.");
        return;
    }
    ReloadTexture11(s);
    Tooltip("PASTE ALPHA");
}

// The texture-undo command (16087): the slot's last backup back, whatever took it.
void textureUndo(int, int)
{
    const int s = GallerySlot();
    if (s < 0) return;
    Scene.LoadBackupTexture(s);
    ReloadTexture22(s);
}

// The chosen texture's faces of the current object split in two halves, each half's islands
// given slots of their own (16772); the slot need not be in use.
void subdivideWithObject(int, int)
{
    const int s = GallerySlot();
    if (s < 0) return;
    CObject3D* o = CurrentObject();
    if (TOGGLE_SELECTION || !o) {
        POK_INFO("There is nothing to do with your selection.");
        return;
    }
    ChangeCursor(1);
    SubdiviseHalfWithObject(o, s);
}

void add(std::vector<CommandRow>& out, std::initializer_list<int> ids, void (*run)(int, int))
{
    for (int id : ids) out.push_back({id, run, true});
}

// The texture pixel commands: colour shifts, desaturation, alpha growth, flips and the turn,
// bump scaling, deletion, smoothing and glow, the clipboard.
std::vector<CommandRow> pixelRows()
{
    std::vector<CommandRow> out;
    for (int id = 25100; id <= 25115; id++) out.push_back({id, colourShift, true});
    // 16763 and the other colour families of the desaturation (the assignment menu's).
    for (int id = 16763; id <= 16768; id++) out.push_back({id, desaturate, true});
    add(out, {16019, 16063}, extendAlpha);
    add(out, {15758, 15759}, flipTurn);
    add(out, {16426, 16436}, bumpScale);
    add(out, {15753}, bumpDelete);
    add(out, {16222}, bumpSmooth);
    add(out, {16443}, glowBump);
    add(out, {15776}, copyTexture);
    add(out, {15849}, pasteAlpha);
    add(out, {16087}, textureUndo);
    return out;
}

// The pixel filters: saturation, darker and lighter, contrast, alpha rules, the polynomial,
// delighting, blur, posterise, the alpha outline, the mirror.
std::vector<CommandRow> filterRows()
{
    std::vector<CommandRow> out;
    add(out, {15864, 16217, 16218, 16219, 15761, 15779, 15778, 16702, 16364, 15755, 16614, 16574}, ruleCommand);
    add(out, {16225, 16224}, contrast);
    add(out, {16781}, delight);
    add(out, {16565, 16566, 16636, 16637, 16638, 16639}, blurPosterise);
    add(out, {16792}, outline);
    add(out, {15757}, flipTurn);
    add(out, {16772}, subdivideWithObject);
    return out;
}

// The alpha keys, tone curves and the colour outline.
std::vector<CommandRow> keyRows()
{
    std::vector<CommandRow> out;
    add(out, {15760, 16040, 15752, 15751, 16573, 16575}, ruleCommand);
    add(out, {16592}, outline);
    return out;
}

}  // namespace texturepixels

const CommandRow* TexturePixelCommands(int& count)
{
    static const std::vector<CommandRow> table = texturepixels::pixelRows();
    count = (int)table.size();
    return table.data();
}

const CommandRow* TextureFilterCommands(int& count)
{
    static const std::vector<CommandRow> table = texturepixels::filterRows();
    count = (int)table.size();
    return table.data();
}

const CommandRow* TextureKeyCommands(int& count)
{
    static const std::vector<CommandRow> table = texturepixels::keyRows();
    count = (int)table.size();
    return table.data();
}
