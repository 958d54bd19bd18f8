// Plant coverage maps: the world box of a plant and the map of its foliage rendered on the
// processor, seen from above (leaves only) or from the sun (the whole plant).
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/softrenderer.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

int VegetalShadowMapSize(int quality, float size) {
    const bool large = size > 3.0f;
    switch (quality) {
    case -1: return large ? 32 : 16;
    case 0: return large ? 64 : 32;
    case 1: return large ? 128 : 64;
    default: return 64;
    }
}

int ZOR::BoxVegetal(CVegetal* v) {
    if (!v) return 0;
    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    for (int l = 0; l <= v->LastLevel && l < VEGETAL_LEVELS; l++) {
        const CObject3D* o = v->Levels[l];
        if (!o) continue;
        for (int i = 0; i < o->nVertices; i++) {
            const CVector p = vadd(vscale(o->Vertices[i].Stok, 1.5f), v->position);
            lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    v->box_min = lo;
    v->box_max = hi;
    v->box_centre = vscale(vadd(lo, hi), 0.5f);
    v->box_done = 1;
    return 1;
}

namespace {

// (x - lo) / (hi - lo), 0 for an extent of no length.
float Unit(float x, float lo, float hi) { return hi > lo ? (x - lo) / (hi - lo) : 0.0f; }

void Bounds(const CObject3D* o, bool world, CVector& lo, CVector& hi) {
    for (int i = 0; i < o->nVertices; i++) {
        const CVector p = world ? o->Vertices[i].Calc : o->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
}

}  // namespace

unsigned char* ZOR::PrecalcShadowMapVegetal(int k, int W, int H, const unsigned char* alpha, int tw, int th) {
    if (k < 0 || k >= NbVegetals || W < 1 || H < 1 || W > 1024 || H > 1024) return nullptr;
    CVegetal* v = Vegetals[k][0];
    unsigned char* map = (unsigned char*)std::calloc((size_t)W * H, 1);
    const int last = v ? std::min(v->LastLevel, VEGETAL_LEVELS - 1) : -1;
    if (last < 0 || !v->Levels[last]) return map;
    CSoftwareRenderer r;
    r.SetScreen(W, H);
    r.AddSurface();
    r.SetRenderTarget(0);
    r.Clear(0, 100.0f);
    r.SetParams(1, 2);
    auto draw = [&r](CObject3D* o, auto&& place) {
        for (int f = 0; f < o->nFaces; f++) {
            CFace& face = o->Faces[f];
            CVector p[3];
            CVector2 uv[3];
            for (int c = 0; c < 3; c++) {
                p[c] = place(*face.vp[c]);
                uv[c] = face.vp[c]->Map;
            }
            r.PrimitiveFlatMapping(p[0], p[1], p[2], uv[0], uv[1], uv[2], -1);
        }
    };
    if (VegetalShadowMode == 0) {
        CObject3D* leaves = v->Levels[last];
        CVector lo = vmake(1e30f, 1e30f, 1e30f), hi = vmake(-1e30f, -1e30f, -1e30f);
        Bounds(leaves, false, lo, hi);
        r.Texture = alpha;
        r.TextureWidth = tw;
        r.TextureHeight = th;
        draw(leaves, [&](const CVertex& x) {
            return vmake(Unit(x.Stok.x, lo.x, hi.x) * W, Unit(x.Stok.z, lo.z, hi.z) * H, Unit(x.Stok.y, lo.y, hi.y) + 1);
        });
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) map[(size_t)y * W + x] = (unsigned char)(r.GetValue(x, y) & 255);
    } else {
        CMatrix view;
        view.Id();
        view.View(vmake(0, 0, 0), DaylightPosition, 0.0f);
        CVector lo = vmake(1e30f, 1e30f, 1e30f), hi = vmake(-1e30f, -1e30f, -1e30f);
        for (int l = 0; l <= last; l++) {
            CObject3D* o = v->Levels[l];
            if (!o) continue;
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Calc = vmulPoint(o->Vertices[i].Stok, view);
            Bounds(o, true, lo, hi);
        }
        // The foot of the trunk (level 0's lowest point on the map) lands in the middle column.
        float dx = 0, best = 0;
        if (CObject3D* trunk = v->Levels[0])
            for (int i = 0; i < trunk->nVertices; i++) {
                const CVector& p = trunk->Vertices[i].Calc;
                const float yy = Unit(p.y, lo.y, hi.y) * H;
                if (yy > best) {
                    best = yy;
                    dx = Unit(p.x, lo.x, hi.x) * W - (float)(W / 2);
                }
            }
        static const unsigned char solid[16 * 16] = {
#define S16 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255
            S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16
#undef S16
        };
        const int leafTexture = v->LevelTextures[last];
        for (int l = 0; l <= last; l++) {
            CObject3D* o = v->Levels[l];
            if (!o) continue;
            const bool foliage = v->LevelTextures[l] == leafTexture;
            r.Texture = foliage ? alpha : solid;
            r.TextureWidth = foliage ? tw : 16;
            r.TextureHeight = foliage ? th : 16;
            draw(o, [&](const CVertex& x) {
                return vmake(Unit(x.Calc.x, lo.x, hi.x) * W - dx, Unit(x.Calc.y, lo.y, hi.y) * H, Unit(x.Calc.z, lo.z, hi.z) + 1);
            });
        }
        // Stored turned: render texel (x, y) at (H - 1 - y) + x H.
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) map[(size_t)(H - 1 - y) + (size_t)x * H] = (unsigned char)(r.GetValue(x, y) & 255);
    }
    r.Free();
    return map;
}
