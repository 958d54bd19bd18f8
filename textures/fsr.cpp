/*
 * Enlarges RGBA images on the CPU in two passes: an edge-following resample to the new size, then
 * a sharpening at that size. One FSR object serves both; its pixels, width and height must
 * describe the current pass's input, and FsrEasuCon or FsrRcasCon must run before the matching
 * filter. Height maps take the same path, expanded to four equal channels. Results come from
 * malloc and belong to the caller.
 */
#include "textures/fsr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float BYTE = 0.003921569f;     // 1 / 255
constexpr float RCAS_LIMIT = 0.1875f;    // 0.25 - 1 / 16
constexpr float SHARPNESS_STOPS = 0.1f;  // stored as exp2(-0.1) = 0.9330330

// The C++ remainder takes the sign of v, so a negative one is lifted by n: -1 in a width of 8
// gives 7. Reads beyond an edge therefore continue on the opposite side, as in a tiled texture.
inline int Wrap(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
}

struct Texel {
    float c[4];
    // Runs from 0 to 2, not 0 to 1. SetF divides differences of it by each other, so the scale
    // cancels in the edge length but not in the direction sums.
    float luma() const { return 0.5f * c[0] + c[1] + 0.5f * c[2]; }
};

inline Texel Load(const FSR& f, int x, int y) {
    const unsigned char* p = f.pixels + ((size_t)Wrap(y, f.height) * f.width + Wrap(x, f.width)) * 4;
    return Texel{{p[0] * BYTE, p[1] * BYTE, p[2] * BYTE, p[3] * BYTE}};
}

inline float Sat(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Direction and length accumulation of one bilinear corner: a above, b left, c centre, d right,
// e below the corner texel, weighted by the corner's bilinear weight w.
void SetF(float& dirX, float& dirY, float& len, float w, float a, float b, float c, float d, float e) {
    const float dc = d - c, cb = c - b;
    const float mx = std::max(std::fabs(dc), std::fabs(cb));
    const float gx = d - b;
    dirX += gx * w;
    // A flat run (no gradient on either side) gives no length, as the published reciprocal
    // approximation does.
    float lx = mx > 0.0f ? Sat(std::fabs(gx) / mx) : 0.0f;
    len += lx * lx * w;
    const float ec = e - c, ca = c - a;
    const float my = std::max(std::fabs(ec), std::fabs(ca));
    const float gy = e - a;
    dirY += gy * w;
    float ly = my > 0.0f ? Sat(std::fabs(gy) / my) : 0.0f;
    len += ly * ly * w;
}

// Adds one texel to the weighted sum. The offset is turned into the edge's frame, where x runs
// across the edge and y along it, then scaled by the two lengths.
void Tap(float acc[4], float& aw, float ox, float oy, float dirX, float dirY, float lenX, float lenY, float lob,
         float clp, const Texel& t) {
    float vx = ox * dirX + oy * dirY;
    float vy = ox * -dirY + oy * dirX;
    vx *= lenX;
    vy *= lenY;
    // At clp = 1 / lob the factor wA is exactly 0, so the cap gives farther texels no weight;
    // without it the squared polynomial would rise again.
    float d2 = std::min(vx * vx + vy * vy, clp);
    float wB = 0.4f * d2 - 1.0f;
    float wA = lob * d2 - 1.0f;
    wB *= wB;
    wA *= wA;
    // The weight is 1 at distance 0 and 0 at d2 = 1, then slightly negative up to the cap. With
    // lob = 0.5, d2 = 1.5 gives -0.3125 x 0.0625, about -0.02.
    wB = 1.5625f * wB - 0.5625f;
    const float w = wB * wA;
    for (int k = 0; k < 4; k++) acc[k] += t.c[k] * w;
    aw += w;
}

}  // namespace

// The first row maps an output pixel to a source position with pixel centres aligned. Doubling
// gives scale 0.5 and offset -0.25, so output pixels 0 and 1 fall at -0.25 and 0.25.
void FSR::FsrEasuCon(int inW, int inH, int outW, int outH) {
    const float iw = (float)inW, ih = (float)inH, ow = (float)outW, oh = (float)outH;
    easuCon0[0] = iw / ow;
    easuCon0[1] = ih / oh;
    easuCon0[2] = 0.5f * iw / ow - 0.5f;
    easuCon0[3] = 0.5f * ih / oh - 0.5f;
    easuCon1[0] = 1.0f / iw;
    easuCon1[1] = 1.0f / ih;
    easuCon1[2] = 1.0f / iw;
    easuCon1[3] = -1.0f / ih;
    easuCon2[0] = -1.0f / iw;
    easuCon2[1] = 2.0f / ih;
    easuCon2[2] = 1.0f / iw;
    easuCon2[3] = 2.0f / ih;
    easuCon3[0] = 0.0f;
    easuCon3[1] = 4.0f / ih;
    easuCon3[2] = easuCon3[3] = 0.0f;
}

// Sharpness counts in halvings: 0 keeps the full lobe and 1 halves it, so larger values sharpen
// less.
void FSR::FsrRcasCon(float sharpness) {
    rcasCon[0] = std::exp2(-sharpness);
    rcasCon[1] = rcasCon[2] = rcasCon[3] = 0.0f;
}

// Takes integer output coordinates and returns channels within 0 to 1. It estimates the edge
// direction from the 12 texels' luma, shapes the kernel to it, then filters and clamps.
std::array<float, 4> FSR::FsrEasuF(CVector2 ip) const {
    float ppx = ip.x * easuCon0[0] + easuCon0[2];
    float ppy = ip.y * easuCon0[1] + easuCon0[3];
    // Positions can be negative, where a cast would round the wrong way: -0.25 must give cell -1
    // with fraction 0.75.
    const float fx = std::floor(ppx), fy = std::floor(ppy);
    ppx -= fx;
    ppy -= fy;
    const int X = (int)fx, Y = (int)fy;
    //    b c
    //  e f g h
    //  i j k l
    //    n o
    const Texel b = Load(*this, X, Y - 1), c = Load(*this, X + 1, Y - 1);
    const Texel e = Load(*this, X - 1, Y), f = Load(*this, X, Y), g = Load(*this, X + 1, Y), h = Load(*this, X + 2, Y);
    const Texel i = Load(*this, X - 1, Y + 1), j = Load(*this, X, Y + 1), k = Load(*this, X + 1, Y + 1),
                l = Load(*this, X + 2, Y + 1);
    const Texel n = Load(*this, X, Y + 2), o = Load(*this, X + 1, Y + 2);
    const float bL = b.luma(), cL = c.luma(), eL = e.luma(), fL = f.luma(), gL = g.luma(), hL = h.luma();
    const float iL = i.luma(), jL = j.luma(), kL = k.luma(), lL = l.luma(), nL = n.luma(), oL = o.luma();
    float dirX = 0.0f, dirY = 0.0f, len = 0.0f;
    // The four bilinear weights add up to 1, so len ends between 0 and 2, one part from each axis.
    SetF(dirX, dirY, len, (1.0f - ppx) * (1.0f - ppy), bL, eL, fL, gL, jL);
    SetF(dirX, dirY, len, ppx * (1.0f - ppy), cL, fL, gL, hL, kL);
    SetF(dirX, dirY, len, (1.0f - ppx) * ppy, fL, iL, jL, kL, nL);
    SetF(dirX, dirY, len, ppx * ppy, gL, jL, kL, lL, oL);
    float dirR = dirX * dirX + dirY * dirY;
    // In flat areas the direction has almost no length; a fixed x direction avoids dividing by
    // nearly zero here and in the stretch below.
    const bool zro = dirR < 1.0f / 32768.0f;
    dirR = zro ? 1.0f : 1.0f / std::sqrt(dirR);
    if (zro) dirX = 1.0f;
    dirX *= dirR;
    dirY *= dirR;
    // Brings len to 0 to 1, then squares it so that weak edges stay close to the round kernel.
    len *= 0.5f;
    len *= len;
    // 1 for a direction along an axis and about 1.414 for a diagonal, where texels lie farther
    // apart.
    const float stretch = (dirX * dirX + dirY * dirY) / std::max(std::fabs(dirX), std::fabs(dirY));
    const float lenX = 1.0f + (stretch - 1.0f) * len;
    // On a full edge this is 0.5, which halves distances along the edge and lets the kernel reach
    // twice as far that way.
    const float lenY = 1.0f - 0.5f * len;
    // Falls from 0.5 on flat areas to 0.21 on full edges, so the cap clp grows from 2 to about
    // 4.76.
    const float lob = 0.5f + ((1.0f / 4.0f - 0.04f) - 0.5f) * len;
    const float clp = 1.0f / lob;
    float acc[4] = {0, 0, 0, 0}, aw = 0.0f;
    Tap(acc, aw, 0.0f - ppx, -1.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, b);
    Tap(acc, aw, 1.0f - ppx, -1.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, c);
    Tap(acc, aw, -1.0f - ppx, 1.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, i);
    Tap(acc, aw, 0.0f - ppx, 1.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, j);
    Tap(acc, aw, 0.0f - ppx, 0.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, f);
    Tap(acc, aw, -1.0f - ppx, 0.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, e);
    Tap(acc, aw, 1.0f - ppx, 1.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, k);
    Tap(acc, aw, 2.0f - ppx, 1.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, l);
    Tap(acc, aw, 2.0f - ppx, 0.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, h);
    Tap(acc, aw, 1.0f - ppx, 0.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, g);
    Tap(acc, aw, 1.0f - ppx, 2.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, o);
    Tap(acc, aw, 0.0f - ppx, 2.0f - ppy, dirX, dirY, lenX, lenY, lob, clp, n);
    std::array<float, 4> out;
    for (int q = 0; q < 4; q++) {
        // Dering: between the extremes of the four nearest texels, per channel.
        const float mn = std::min(std::min(f.c[q], g.c[q]), std::min(j.c[q], k.c[q]));
        const float mx = std::max(std::max(f.c[q], g.c[q]), std::max(j.c[q], k.c[q]));
        const float v = aw != 0.0f ? acc[q] / aw : f.c[q];
        out[q] = Sat(std::min(mx, std::max(mn, v)));
    }
    return out;
}

// Works at equal input and output size, so p is a pixel position. The four direct neighbours get
// one common negative weight, the lobe, limited so that colour channels stay within 0 to 1.
std::array<float, 4> FSR::FsrRcasF(CVector2 p) const {
    const int X = (int)p.x, Y = (int)p.y;
    //    b
    //  d e f
    //    h
    const Texel b = Load(*this, X, Y - 1), d = Load(*this, X - 1, Y), e = Load(*this, X, Y), f = Load(*this, X + 1, Y),
                h = Load(*this, X, Y + 1);
    float lobe = -1e30f;
    for (int q = 0; q < 3; q++) {
        const float mn4 = std::min(std::min(b.c[q], d.c[q]), std::min(f.c[q], h.c[q]));
        const float mx4 = std::max(std::max(b.c[q], d.c[q]), std::max(f.c[q], h.c[q]));
        // A black ring or a white one leaves no room on that side: no lobe from it.
        const float hitMin = mx4 > 0.0f ? std::min(mn4, e.c[q]) / (4.0f * mx4) : 0.0f;
        const float den = 4.0f * mn4 - 4.0f;
        const float hitMax = den < 0.0f ? (1.0f - std::max(mx4, e.c[q])) / den : 0.0f;
        // Both bounds are zero or negative, and the one nearer zero wins over all three colours,
        // so a single weight serves the pixel without shifting its hue. Alpha has no say in the
        // lobe but is filtered with it.
        lobe = std::max(lobe, std::max(-hitMin, hitMax));
    }
    // For a flat 0.5 both bounds are -0.25; the limit makes that -0.1875 and the strength about
    // -0.175. The limit also keeps 4 x lobe + 1 at 0.25 or more, so the division below cannot
    // fail.
    lobe = std::max(-RCAS_LIMIT, std::min(lobe, 0.0f)) * rcasCon[0];
    const float rcp = 1.0f / (4.0f * lobe + 1.0f);
    std::array<float, 4> out;
    for (int q = 0; q < 4; q++)
        out[q] = Sat((lobe * (b.c[q] + d.c[q] + h.c[q] + f.c[q]) + e.c[q]) * rcp);
    return out;
}

unsigned char* FSRUpscaleRGBA(const unsigned char* pixels, int w, int h, int newW, int newH) {
    if (!pixels || w < 1 || h < 1 || newW < 1 || newH < 1) return nullptr;
    const size_t n = (size_t)newW * newH * 4;
    unsigned char* first = (unsigned char*)std::calloc(n, 1);
    unsigned char* second = (unsigned char*)std::malloc(n);
    // Either allocation may have failed alone; free accepts null, so both are released.
    if (!first || !second) {
        std::free(first);
        std::free(second);
        return nullptr;
    }
    FSR fsr;
    fsr.pixels = pixels;
    fsr.width = w;
    fsr.height = h;
    fsr.FsrEasuCon(w, h, newW, newH);
    CVector2 p;
    for (int y = 0; y < newH; y++)
        for (int x = 0; x < newW; x++) {
            p.Init((float)x, (float)y);
            const std::array<float, 4> v = fsr.FsrEasuF(p);
            unsigned char* q = first + ((size_t)y * newW + x) * 4;
            for (int k = 0; k < 4; k++) q[k] = (unsigned char)(int)(255.0f * v[k]);
        }
    // The sharpening reads the bytes of the first pass.
    fsr.pixels = first;
    fsr.width = newW;
    fsr.height = newH;
    fsr.FsrRcasCon(SHARPNESS_STOPS);
    for (int y = 0; y < newH; y++)
        for (int x = 0; x < newW; x++) {
            p.Init((float)x, (float)y);
            const std::array<float, 4> v = fsr.FsrRcasF(p);
            unsigned char* q = second + ((size_t)y * newW + x) * 4;
            for (int k = 0; k < 4; k++) q[k] = (unsigned char)(int)(255.0f * v[k]);
        }
    std::free(first);
    return second;
}

unsigned char* FSRUpscaleRGBA2x(const unsigned char* pixels, int w, int h) {
    // Caps the doubled sides at 32768, which also keeps 2 * w and 2 * h from overflowing int.
    if (w < 1 || h < 1 || w > (1 << 14) || h > (1 << 14)) return nullptr;
    return FSRUpscaleRGBA(pixels, w, h, 2 * w, 2 * h);
}

unsigned char* FSRUpscaleBUMP2x(const unsigned char* pixels, int w, int h) {
    if (!pixels || w < 1 || h < 1 || w > (1 << 14) || h > (1 << 14)) return nullptr;
    const size_t n = (size_t)w * h;
    unsigned char* rgba = (unsigned char*)std::malloc(n * 4);
    if (!rgba) return nullptr;
    // One height fills all four channels, which then go through identical arithmetic, so reading
    // back the first channel loses nothing.
    for (size_t i = 0; i < n; i++) std::memset(rgba + 4 * i, pixels[i], 4);
    unsigned char* big = FSRUpscaleRGBA(rgba, w, h, 2 * w, 2 * h);
    std::free(rgba);
    if (!big) return nullptr;
    // Doubling both sides gives 4 n heights, the same number as the bytes of the small RGBA copy.
    const size_t m = n * 4;
    unsigned char* out = (unsigned char*)std::malloc(m);
    if (out)
        for (size_t i = 0; i < m; i++) out[i] = big[4 * i];
    std::free(big);
    return out;
}
