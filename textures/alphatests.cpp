/*
 * Answers transparency questions about a textured triangle by walking the texels that its mapping
 * covers. The tests get their slot from Scannable, then hand Scan a callback that sees one alpha
 * byte at a time and ends the walk by returning true. Scan wraps the corners through UNMOD, so
 * mapping outside the unit square still lands on the image.
 */
#include "textures/alphatests.h"

#include "scene/zor.h"

#include <algorithm>
#include <cmath>

bool nanish(float x) { return floatnanish(x); }

float UNMOD(float x)
{
    if (nanish(x)) return 0.0f;
    const float t = std::trunc(x);
    // Truncation goes toward zero, so negatives need the extra 1: -1.25 gives -1.25 + 1 + 1 =
    // 0.75.
    return x > 0.0f ? x - t : x + 1.0f - t;
}

CVector2 modUN(CVector2 uv)
{
    CVector2 r;
    r.Init(UNMOD(uv.x), UNMOD(uv.y));
    return r;
}

namespace {

struct Texel {
    long long x, y;
};

// The slot's pixels when it can be scanned (in use, pixels, positive size), else null.
const InfoTexture* Scannable(int n)
{
    if (n < 0 || n >= SCENE_TEXTURES) return nullptr;
    const InfoTexture& t = Scene.Textures[n];
    // Sizes of at least 1 also keep the remainders by w and h in Scan defined.
    if (!t.used || !t.pixels || t.width < 1 || t.height < 1) return nullptr;
    return &t;
}

long long EdgeX(const Texel& a, const Texel& b, long long y)
{
    if (b.y == a.y) return a.x;
    return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}

// Calls alpha(value) for every covered texel until it returns true; returns whether it did.
template <class Visit>
bool Scan(const InfoTexture& t, const CVector2& a, const CVector2& b, const CVector2& c, Visit visit)
{
    const long long w = t.width, h = t.height;
    auto texel = [&](const CVector2& p) {
        return Texel{(long long)(UNMOD(p.x) * (float)w), (long long)(UNMOD(p.y) * (float)h)};
    };
    Texel p[3] = {texel(a), texel(b), texel(c)};
    std::sort(p, p + 3, [](const Texel& l, const Texel& r) { return l.y < r.y; });
    const Texel &top = p[0], &mid = p[1], &bottom = p[2];
    // Corners that all fall in one texel row give no rows, so nothing is visited.
    for (long long y = top.y; y < bottom.y; y++) {
        const long long lx = EdgeX(top, bottom, y);
        // The middle corner may lie on either side of the long edge, hence the min and max.
        const long long sx = y < mid.y ? EdgeX(top, mid, y) : EdgeX(mid, bottom, y);
        const long long s = std::min(lx, sx), e = std::max(lx, sx);
        long long start = (s + 32 * w) % w, end = (e + 32 * w) % w;
        // With w = 64, a span from 40 to 64 wraps to 40 and 0; adding w restores 64.
        if (end < start) end += w;
        start = std::clamp(start, 0LL, w);
        end = std::clamp(end, 0LL, w);
        const unsigned char* row = t.pixels + 4 * (size_t)(((y + 32 * h) % h) * w);
        for (long long x = start; x < end; x++)
            if (visit(row[4 * x + 3])) return true;
    }
    return false;
}

}  // namespace

bool AlphaTest(int n, CVector2& a, CVector2& b, CVector2& c)
{
    const InfoTexture* t = Scannable(n);
    return t && Scan(*t, a, b, c, [](unsigned char alpha) { return alpha < 16; });
}

bool AlphaTest(int n, CVector2& a, CVector2& b, CVector2& c, float ratio)
{
    const InfoTexture* t = Scannable(n);
    if (!t) return false;
    long long covered = 0, clear = 0;
    // Returning false keeps the walk going, so the counts take in the whole triangle.
    Scan(*t, a, b, c, [&](unsigned char alpha) {
        covered++;
        clear += alpha < 16;
        return false;
    });
    // Strict: with 100 covered and ratio 0.25, 25 clear texels fail and 26 pass.
    return covered > 0 && (float)covered * ratio < (float)clear;
}

bool AlphaFullTest(int n, CVector2& a, CVector2& b, CVector2& c)
{
    const InfoTexture* t = Scannable(n);
    return !t || !Scan(*t, a, b, c, [](unsigned char alpha) { return alpha > 16; });
}
