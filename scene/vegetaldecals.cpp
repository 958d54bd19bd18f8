// The plant shadows projected onto the exterior world objects, drawn as decals over the lit
// scene, and the point queries that ask whether a plant shades a point from the sun.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/effect.h"
#include "render/vertexbuffer.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws the decal of world object i when this frame's walk reached it.
void DrawDecal(ZOR* z, int i) {
    // A world object has a buffer here only if ShadowMapsVegetalsInit projected some plant shadow
    // onto it.
    CVertexBuffer* vb = z->VegetalShadowMaps[i];
    const CObject3D* o = z->WorldObjects[i];
    if (!vb || !o || !o->VisitMark) return;
    C3DAPIBASE* R = z->RenderDevice;
    CVertexBuffer* effect = z->EffectSlots[effect_SHADOWVEGETALS];
    if (z->VegetalShadowEffectOn == 1 && effect) {
        // The context is set before the effect it serves, and both are cleared after the draw so
        // that the next decal or pass does not inherit them.
        R->SetEffectContext(z->VegetalShadowContext);
        R->SetEffect(effect);
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setMatrixWorld("WORLD");
        R->SetVertexBuffer(vb);
        R->DrawVertexBuffer();
        R->SetEffect(nullptr);
        R->SetEffectContext(nullptr);
    } else {
        R->SetVertexBuffer(vb);
        R->DrawVertexBuffer();
    }
}

// Sets the shared render state once, then lets order choose the sequence in which DrawDecal is
// called. The shifted world matrix is still loaded on return, so later drawing must load its own.
template <class Order>
void DrawDecals(ZOR* z, Order order) {
    C3DAPIBASE* R = z->RenderDevice;
    if (z->NbVegetals <= 0 || !R) return;
    // A little towards the sun, out of the surfaces the decals lie on.
    CMatrix M;
    M.Id();
    M.Translation(vscale(z->DaylightPosition, -0.05f));
    R->LoadWorldMatrix(M);
    R->SetParams(1, 1);
    R->SetParams(1, 17);
    R->SetParams(4, 5);
    R->SetParams(6, 0);
    R->SetParams(21, 264);
    R->SetParams(21, 128);
    // The groups of texture slot i draw with its fake bump map, 2944 + i.
    if (z->BumpMapping) R->SetTextureTranslate(2944);
    R->SetParams(11, 8);
    const int W = std::max(0, std::min(z->NbWorldObjects, SCENE_OBJECTS));
    order(W, [z](int i) { DrawDecal(z, i); });
    // Parameter 11 and the texture offset go back to 0 here; a leftover offset would make later
    // draws pick other texture slots.
    R->SetParams(11, 0);
    R->SetParams(21, 265);
    R->SetTextureTranslate(0);
}

// The leaf box of a plant: its leaf level's local bounds moved by its position; corners and
// faces in the order of the queries.
struct LeafBox {
    CVector c[8];
    // Corners 0 to 3 lie on the high z side and 4 to 7 on the low one. Faces indexes them by these
    // positions, so the order cannot change alone.
    explicit LeafBox(const CVegetal* v) {
        const CVector lo = vadd(v->leaf_min, v->position), hi = vadd(v->leaf_max, v->position);
        c[0] = vmake(lo.x, hi.y, hi.z);
        c[1] = vmake(hi.x, hi.y, hi.z);
        c[2] = vmake(hi.x, lo.y, hi.z);
        c[3] = vmake(lo.x, lo.y, hi.z);
        c[4] = vmake(lo.x, hi.y, lo.z);
        c[5] = vmake(hi.x, hi.y, lo.z);
        c[6] = vmake(hi.x, lo.y, lo.z);
        c[7] = vmake(lo.x, lo.y, lo.z);
    }
};

// Each face lists its corners in the turning direction that makes IntersectQuad's edge products
// positive inside for the outward normal in the same row of Normals. Reversing a row or its normal
// would reject hits on that face.
const int Faces[6][4] = {{0, 1, 2, 3}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 0, 4, 5}, {2, 1, 5, 6}, {4, 7, 6, 5}};
const float Normals[6][3] = {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};

// Only the detailed variant is consulted, and a plant without leaf pairs never shades a point.
const CVegetal* CastingPlant(const ZOR* z, int k) {
    if (k < 0 || k >= std::min(z->NbVegetals, SCENE_OBJECTS)) return nullptr;
    const CVegetal* v = z->Vegetals[k][0];
    return v && v->hasLeaves() ? v : nullptr;
}

}  // namespace

void ZOR::DrawShadowMaps() {
    DrawDecals(this, [](int W, auto draw) {
        for (int i = 0; i < W; i++) draw(i);
    });
}

// Same decals as DrawShadowMaps, from the last world object to the first.
void ZOR::DrawShadowMapsDec() {
    DrawDecals(this, [](int W, auto draw) {
        for (int i = W - 1; i >= 0; i--) draw(i);
    });
}

void ZOR::SetDynamicShadowsForVegetals(bool (*fn)(CVertexBuffer*, int, int, int)) {
    // A null function only switches the effect path off; the context is kept and used again by a
    // later call.
    if (!fn) {
        VegetalShadowEffectOn = 0;
        return;
    }
    VegetalShadowEffectOn = 1;
    if (!VegetalShadowContext) VegetalShadowContext = new CContextEffectParameters;
    VegetalShadowContext->reset();
    VegetalShadowContext->setContextFunction(fn);
}

// Tells whether the segment from a to b crosses the quad: it finds the crossing with the quad's
// plane, then checks that point against the four edges.
bool ZOR::IntersectQuad(CVector a, CVector b, CVector p0, CVector p1, CVector p2, CVector p3, CVector n) {
    const float np = vdot(n, p0), da = vdot(n, a) - np, db = vdot(n, b) - np;
    // Ends on the same side, or an end lying on the plane, count as no crossing. This also keeps
    // the divisor below from being zero.
    if (da * db >= 0.0f) return false;
    // With signed distances da = 2 and db = -6, t is 2 / 8 = 0.25, a quarter of the way from a to
    // b.
    const float t = da / (vdot(n, a) - vdot(n, b));
    const CVector i = vadd(a, vscale(vsub(b, a), t));
    const CVector p[5] = {p0, p1, p2, p3, p0};
    for (int e = 0; e < 4; e++)
        if (vdot(vcross(vsub(i, p[e]), vsub(p[e + 1], p[e])), n) < -SMALLF) return false;
    return true;
}

// Coarse test: the segment from a far point towards the sun to p must cross a face of the leaf
// box. The size argument plays no part.
bool ZOR::ShadowedByVegetalsGruge(int k, CVector p, float) {
    const CVegetal* v = CastingPlant(this, k);
    if (!v) return false;
    const LeafBox box(v);
    const CVector l = vsub(p, vscale(DaylightPosition, 1000.0f));
    for (int f = 0; f < 6; f++) {
        const int* q = Faces[f];
        if (IntersectQuad(l, p, box.c[q[0]], box.c[q[1]], box.c[q[2]], box.c[q[3]],
                          vmake(Normals[f][0], Normals[f][1], Normals[f][2])))
            return true;
    }
    return false;
}

bool ZOR::ShadowedByVegetals(int k, CVector p, float size) {
    // The box test runs first because it is cheap and also checks k, which indexes the tables
    // below.
    if (!ShadowedByVegetalsGruge(k, p, size)) return false;
    const CVegetal* v = Vegetals[k][0];
    const unsigned char* map = VegetalShadowMapData[k];
    const int s = VegetalShadowMapSizes[k];
    if (!map || s < 1 || !(size > 0.0f)) return false;
    // The same centre that ShadowMapsVegetalsInit projects the leaves-only map from: the plant's
    // position raised to the middle of its leaves.
    const CVector c = vadd(v->position, vmake(0, (v->leaf_min.y + v->leaf_max.y) / 2, 0));
    const CVector d = vscale(DaylightPosition, 1000.0f);
    const CVector q = vsub(c, d);
    CVector u = d;
    u.Normalise();
    CVector e0, e1;
    e0.Base(u, 0);
    e1.Base(u, 1);
    const float den = vdot(u, q) - vdot(u, p);
    if (den == 0.0f) return false;
    // The map lies in the plane through c across the light's direction; t is where the ray from
    // the light point q to p meets it. Outside 0 to 1, p is not beyond that plane.
    const float t = (vdot(u, q) - vdot(u, c)) / den;
    if (!(t > 0.0f && t < 1.0f)) return false;
    // This is q + t(p - q) - c, shortened because q - c equals -d.
    const CVector r = vsub(vscale(vsub(p, q), t), d);
    // The map covers a square of side 2 * size around c. With size 3 and s 64, an offset of 0
    // falls in column 32 and an offset of 1.5 in column 48.
    const int column = (int)((vdot(e0, r) / (2 * size) + 0.5f) * s);
    const int row = (int)((vdot(e1, r) / (2 * size) + 0.5f) * s);
    if (column < 0 || column >= s || row < 0 || row >= s) return false;
    return map[row * s + column] > 128;
}
