/*
 * Clips a mapped triangle to the region the rasteriser can interpolate and draws what remains.
 * DrawBakeTriangle passes the corners through three successive cuts, each reading the previous
 * one's output, then hands a fan to draw, which picks the primitive for the fill. The other two
 * functions prepare the renderer and look up a slot's picture.
 */
#include "pointcloud/bakeraster.h"

#include "render/softrenderer.h"
#include "scene/zor.h"

namespace {

struct Corner {
    CVector p;
    CVector2 t;
};

void draw(CSoftwareRenderer& r, const Corner& a, const Corner& b, const Corner& c, BakeFill fill)
{
    CVector pa = a.p, pb = b.p, pc = c.p;
    CVector2 ta = a.t, tb = b.t, tc = c.t;
    if (fill == BAKE_RGB)
        r.PrimitiveFlatMappingRGB(pa, pb, pc, ta, tb, tc, -1);
    else if (fill == BAKE_BLEND)
        r.PrimitiveFlatMappingRGBBlend(pa, pb, pc, ta, tb, tc, -1);
    else
        r.PrimitiveFlatMappingRGBBlendDZ(pa, pb, pc, ta, tb, tc, -1);
}

// Keeps the part of the polygon where side(corner) >= 0, `value` giving that signed distance.
template <class Side>
int cut(const Corner* in, int n, Corner* out, Side side)
{
    int m = 0;
    for (int k = 0; k < n; k++) {
        const Corner& p = in[k];
        const Corner& q = in[(k + 1) % n];
        const float sp = side(p.p), sq = side(q.p);
        if (sp >= 0) out[m++] = p;
        if ((sp >= 0) != (sq >= 0)) {
            // The two sides differ in sign here, so the divisor cannot be zero: sp = 0.15 and sq =
            // -0.05 put the new corner at s = 0.75 of the way to q.
            const float s = sp / (sp - sq);
            Corner x;
            x.p.Init(p.p.x + (q.p.x - p.p.x) * s, p.p.y + (q.p.y - p.p.y) * s, p.p.z + (q.p.z - p.p.z) * s);
            x.t.Init(p.t.x + (q.t.x - p.t.x) * s, p.t.y + (q.t.y - p.t.y) * s);
            out[m++] = x;
        }
    }
    return m;
}

}  // namespace

void DrawBakeTriangle(CSoftwareRenderer& r, const CVector& a, const CVector& b, const CVector& c, const CVector2& ta,
                      const CVector2& tb, const CVector2& tc, BakeFill fill)
{
    const float W = (float)r.width;
    const Corner in[3] = {{a, ta}, {b, tb}, {c, tc}};
    // A triangle wholly inside skips the cuts. The y range is not tested or cut here.
    auto inside = [&](const CVector& p) { return p.z >= BAKE_NEAREST_DEPTH && p.x >= 0 && p.x <= W; };
    if (inside(a) && inside(b) && inside(c)) {
        draw(r, in[0], in[1], in[2], fill);
        return;
    }
    // Each cut adds at most one corner: 3, then 4, 5 and 6.
    Corner p1[4], p2[5], p3[6];
    int n = cut(in, 3, p1, [](const CVector& p) { return p.z - BAKE_NEAREST_DEPTH; });
    n = cut(p1, n, p2, [](const CVector& p) { return p.x; });
    n = cut(p2, n, p3, [W](const CVector& p) { return W - p.x; });
    // Fewer than three corners left means nothing is drawn; six give four triangles.
    for (int k = 2; k < n; k++) draw(r, p3[0], p3[k - 1], p3[k], fill);
}

void SetUpBakeRenderer(CSoftwareRenderer& r, int W, int H)
{
    r.znear = 0.01f;
    r.zfar = BAKE_ZFAR;
    // zfar must be set before the surface is added, since the surface's depth is cleared to it.
    r.SetScreen(W, H);
    r.SetRenderTarget(r.AddSurface());  // made cleared to value 0 and depth zfar
}

const InfoTexture* BakeTextureSlot(int nT)
{
    if (nT < 0 || nT >= SCENE_TEXTURES) return nullptr;
    const InfoTexture& t = Scene.Textures[nT];
    // The pointer leads into Scene's own table, so the caller must not free it.
    return t.pixels && t.width > 0 && t.height > 0 ? &t : nullptr;
}
