// The processor rasteriser: pixel-centre coverage, barycentric interpolation of depth and mapping.
#include "render/softrenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int LARGEST_SIDE = 16384;

int Wrap(float x, int n) {
    const long long i = (long long)std::floor(x);
    const long long r = i % n;
    return (int)(r < 0 ? r + n : r);
}

}  // namespace

void CSoftwareRenderer::SetScreen(int w, int h) {
    const bool ok = w >= 1 && h >= 1 && w <= LARGEST_SIDE && h <= LARGEST_SIDE;
    width = ok ? w : 0;
    height = ok ? h : 0;
}

int CSoftwareRenderer::AddSurface() {
    if (width < 1 || height < 1) return -1;
    Surface s;
    s.values.assign((size_t)width * height, 0);
    s.depths.assign((size_t)width * height, 0.0f);
    surfaces.push_back(std::move(s));
    return (int)surfaces.size() - 1;
}

void CSoftwareRenderer::SetRenderTarget(int n) { target = n >= 0 && n < (int)surfaces.size() ? n : -1; }

void CSoftwareRenderer::Clear(int value, float depth) {
    if (target < 0) return;
    Surface& s = surfaces[target];
    std::fill(s.values.begin(), s.values.end(), value);
    std::fill(s.depths.begin(), s.depths.end(), depth);
}

void CSoftwareRenderer::SetParams(int group, int value) {
    if (group == 1 && value >= 0 && value <= 2) depthMode = value;
}

int CSoftwareRenderer::GetValue(int x, int y) const {
    if (target < 0 || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return surfaces[target].values[(size_t)y * width + x];
}

void CSoftwareRenderer::Free() {
    surfaces.clear();
    target = -1;
}

void CSoftwareRenderer::PrimitiveFlatMapping(CVector& p0, CVector& p1, CVector& p2, CVector2& uv0, CVector2& uv1,
                                             CVector2& uv2, int value) {
    if (target < 0) return;
    float area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    if (!(std::fabs(area) > 1e-12f)) return;
    // One winding for the edge rule below; the mapping follows its corners.
    CVector* P[3] = {&p0, &p1, &p2};
    CVector2* UV[3] = {&uv0, &uv1, &uv2};
    if (area < 0) {
        std::swap(P[1], P[2]);
        std::swap(UV[1], UV[2]);
        area = -area;
    }
    const CVector &a = *P[0], &b = *P[1], &c = *P[2];
    // A pixel centre on an edge belongs to the triangle owning that edge: of two triangles sharing
    // it, which run along it in opposite directions, exactly one (no seam drawn twice or missed).
    auto owns = [](const CVector& from, const CVector& to) {
        const float dx = to.x - from.x, dy = to.y - from.y;
        return dy < 0 || (dy == 0 && dx > 0);
    };
    const bool own[3] = {owns(b, c), owns(c, a), owns(a, b)};
    const float lo[2] = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y})};
    const float hi[2] = {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})};
    if (!(hi[0] >= 0 && hi[1] >= 0 && lo[0] < width && lo[1] < height)) return;  // also NaN corners
    const int x0 = std::max(0, (int)std::floor(lo[0])), x1 = std::min(width - 1, (int)std::ceil(hi[0]));
    const int y0 = std::max(0, (int)std::floor(lo[1])), y1 = std::min(height - 1, (int)std::ceil(hi[1]));
    Surface& s = surfaces[target];
    const bool textured = Texture && TextureWidth > 0 && TextureHeight > 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float e[3] = {(b.x - px) * (c.y - py) - (c.x - px) * (b.y - py),
                                (c.x - px) * (a.y - py) - (a.x - px) * (c.y - py),
                                (a.x - px) * (b.y - py) - (b.x - px) * (a.y - py)};
            bool inside = true;
            for (int k = 0; k < 3 && inside; k++) inside = e[k] > 0 || (e[k] == 0 && own[k]);
            if (!inside) continue;
            const float w0 = e[0] / area, w1 = e[1] / area, w2 = e[2] / area;
            const float z = w0 * a.z + w1 * b.z + w2 * c.z;
            const size_t at = (size_t)y * width + x;
            if ((depthMode == 0 && !(z < s.depths[at])) || (depthMode == 1 && !(z > s.depths[at]))) continue;
            if (!textured) {
                s.values[at] = value;
                s.depths[at] = z;
                continue;
            }
            const float u = w0 * UV[0]->x + w1 * UV[1]->x + w2 * UV[2]->x, v = w0 * UV[0]->y + w1 * UV[1]->y + w2 * UV[2]->y;
            if (!std::isfinite(u) || !std::isfinite(v) || std::fabs(u * TextureWidth) > 1e9f || std::fabs(v * TextureHeight) > 1e9f)
                continue;
            const int t = Texture[(size_t)Wrap(v * TextureHeight, TextureHeight) * TextureWidth + Wrap(u * TextureWidth, TextureWidth)];
            const float a = t / 255.0f;
            if (!(a > SMALLF2)) continue;
            unsigned int c = (unsigned int)s.values[at], out = 0;
            for (int k = 0; k < 4; k++) {
                const unsigned int byte = (c >> (8 * k)) & 255u;
                out |= (unsigned int)std::min(255, (int)(byte * (1.0f - a) + t)) << (8 * k);
            }
            s.values[at] = (int)out;
            s.depths[at] = z;
        }
}
