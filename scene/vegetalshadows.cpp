// Plant coverage maps: the world box of a plant and the map of its foliage rendered on the
// processor, seen from above (leaves only) or from the sun (the whole plant).
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/softrenderer.h"
#include "render/vertexbuffer.h"
#include "scene/projectionmeshes.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Side in texels of a plant's square coverage map. The size test is strict: at quality 0 a plant
// of size 3.0 gets 32 and one of 3.1 gets 64. Any quality outside -1 to 1 gives 64 whatever the
// size.
int VegetalShadowMapSize(int quality, float size) {
    const bool large = size > 3.0f;
    switch (quality) {
    case -1: return large ? 32 : 16;
    case 0: return large ? 64 : 32;
    case 1: return large ? 128 : 64;
    default: return 64;
    }
}

// Byte 36 is word 9 of the plant record, the trunk length. A missing record gives 0, which selects
// the small map.
float VegetalPlantSize(const ZOR& z, int p) {
    float v = 0;
    if (p >= 0 && p < SCENE_OBJECTS && z.VegetalRecords[p]) std::memcpy(&v, z.VegetalRecords[p] + 36, 4);
    return v;
}

namespace {

// The box of the plant's levels scaled by `scale` around its position (1e7 / -1e7 when empty).
void PlantBox(const CVegetal* v, float scale, CVector& lo, CVector& hi) {
    lo = vmake(1e7f, 1e7f, 1e7f);
    hi = vmake(-1e7f, -1e7f, -1e7f);
    for (int l = 0; l <= v->lastLevel(); l++) {
        const CObject3D* o = v->Levels[l];
        if (!o) continue;
        for (int i = 0; i < o->nVertices; i++) {
            // Scaling comes before the move, so the box grows about the plant's origin: at scale
            // 1.5 a vertex at x = 2 of a plant standing at x = 10 counts as 13.
            const CVector p = vadd(vscale(o->Vertices[i].Stok, scale), v->position);
            lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
}

}  // namespace

// Measures anew on each call; it is the caller that tests box_done to do the work once. The scale
// of 1.5 leaves a margin around the meshes.
int ZOR::BoxVegetal(CVegetal* v) {
    if (!v) return 0;
    CVector lo, hi;
    PlantBox(v, 1.5f, lo, hi);
    v->box_min = lo;
    v->box_max = hi;
    v->box_centre = vscale(vadd(lo, hi), 0.5f);
    v->box_done = 1;
    return 1;
}

namespace {

// (x - lo) / (hi - lo), 0 for an extent of no length.
float Unit(float x, float lo, float hi) { return hi > lo ? (x - lo) / (hi - lo) : 0.0f; }

// Widens the box it is given, so the caller must start it inverted and can gather several meshes
// in one box. With world set it reads Calc, which must have been computed first.
void Bounds(const CObject3D* o, bool world, CVector& lo, CVector& hi) {
    for (int i = 0; i < o->nVertices; i++) {
        const CVector p = world ? o->Vertices[i].Calc : o->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
}

}  // namespace

// Returns a W x H block that the caller releases with free, or null for a bad index or size. The
// foliage is rasterised into an off-screen surface, each axis stretched so that the bounds fill
// the map, and the low byte of each texel is kept.
unsigned char* ZOR::PrecalcShadowMapVegetal(int k, int W, int H, const unsigned char* alpha, int tw, int th) {
    if (k < 0 || k >= NbVegetals || W < 1 || H < 1 || W > 1024 || H > 1024) return nullptr;
    CVegetal* v = Vegetals[k][0];
    unsigned char* map = (unsigned char*)std::calloc((size_t)W * H, 1);
    const int last = v ? v->lastLevel() : -1;
    // Without a leaf mesh the map stays all zero, meaning no coverage, rather than null.
    if (last < 0 || !v->Levels[last]) return map;
    CSoftwareRenderer r;
    r.SetScreen(W, H);
    r.AddSurface();
    r.SetRenderTarget(0);
    r.Clear(0, 100.0f);
    r.SetParams(1, 2);
    // Both modes share this loop and differ only in place, which turns a vertex into screen
    // position and depth.
    auto draw = [&r](CObject3D* o, auto&& place) {
        for (int f = 0; f < o->nFaces; f++) {
            CFace& face = o->Faces[f];
            CVector p[3];
            CVector2 uv[3];
            for (int c = 0; c < 3; c++) {
                p[c] = place(*face.vp[c]);
                uv[c] = face.vp[c]->Map;
            }
            // The rasteriser culls triangles turning the other way on screen: a coverage map
            // takes every leaf, whichever side faces the light.
            const float s = (float)(((int)p[1].x - (int)p[0].x) * ((int)p[2].y - (int)p[0].y)) -
                            (float)(((int)p[1].y - (int)p[0].y) * ((int)p[2].x - (int)p[0].x));
            // Swapping two corners reverses the turn, and their texture coordinates must swap with
            // them. Corners (0,0), (0,10), (10,0) give s = -100 and are sent as first, third,
            // second.
            if (s < 0)
                r.PrimitiveFlatMapping(p[0], p[2], p[1], uv[0], uv[2], uv[1], -1);
            else
                r.PrimitiveFlatMapping(p[0], p[1], p[2], uv[0], uv[1], uv[2], -1);
        }
    };
    // Seen from above: local x runs along the columns, z down the rows, and height becomes a depth
    // between 1 and 2.
    if (VegetalShadowMode == 0) {
        CObject3D* leaves = v->Levels[last];
        CVector lo = vmake(1e30f, 1e30f, 1e30f), hi = vmake(-1e30f, -1e30f, -1e30f);
        Bounds(leaves, false, lo, hi);
        r.texture = alpha;
        r.texture_width = tw;
        r.texture_height = th;
        draw(leaves, [&](const CVertex& x) {
            return vmake(Unit(x.Stok.x, lo.x, hi.x) * W, Unit(x.Stok.z, lo.z, hi.z) * H, Unit(x.Stok.y, lo.y, hi.y) + 1);
        });
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) map[(size_t)y * W + x] = (unsigned char)(r.GetValue(x, y) & 255);
    } else {
        CMatrix view;
        view.Id();
        // The view looks from the origin along the daylight direction; the plant's position is not
        // needed, since the map is fitted to the bounds anyway.
        view.View(vmake(0, 0, 0), DaylightPosition, 0.0f);
        CVector lo = vmake(1e30f, 1e30f, 1e30f), hi = vmake(-1e30f, -1e30f, -1e30f);
        for (int l = 0; l <= last; l++) {
            CObject3D* o = v->Levels[l];
            if (!o) continue;
            // Calc serves as scratch space on the plant's own meshes. All levels must be
            // transformed before drawing starts, because placement needs the bounds of the whole
            // plant.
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
                    // With W = 64 and the foot at three quarters of the width, dx is 48 - 32 = 16,
                    // and the drawing below moves everything 16 columns left.
                    dx = Unit(p.x, lo.x, hi.x) * W - (float)(W / 2);
                }
            }
        // Branch levels are drawn with this fully opaque texture, so they cover their whole
        // outline.
        static const unsigned char solid[16 * 16] = {
#define S16 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255
            S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16, S16
#undef S16
        };
        const int leafTexture = v->Textures[last];
        for (int l = 0; l <= last; l++) {
            CObject3D* o = v->Levels[l];
            if (!o) continue;
            // Levels are told apart by slot number: any level that shares the last level's texture
            // is drawn through the leaf alpha.
            const bool foliage = v->Textures[l] == leafTexture;
            r.texture = foliage ? alpha : solid;
            r.texture_width = foliage ? tw : 16;
            r.texture_height = foliage ? th : 16;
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

// A new box object, owned by the caller, 5% larger than the plant about its origin. The cube is
// given only its extents, so Coo carries it to the middle of the box.
CObject3D* ZOR::CubeVegetal(CVegetal* v) {
    if (!v) return nullptr;
    CVector lo, hi;
    PlantBox(v, 1.05f, lo, hi);
    CObject3D* o = new CObject3D;
    o->Cube(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
    o->Coo = vscale(vadd(lo, hi), 0.5f);
    o->Rot.Init(0, 0, 0);
    return o;
}

// Takes the fourth byte of each RGBA pixel: a 2 x 1 image yields bytes 3 and 7. The caller frees
// the block; on null the two outputs are left untouched.
unsigned char* shadowmapalphatexture(int* w_out, int* h_out, const char* rgba, int w, int h) {
    if (!rgba || w < 1 || h < 1) return nullptr;
    unsigned char* a = (unsigned char*)std::malloc((size_t)w * h);
    for (size_t i = 0; i < (size_t)w * h; i++) a[i] = (unsigned char)rgba[4 * i + 3];
    if (w_out) *w_out = w;
    if (h_out) *h_out = h;
    return a;
}

// Makes a texture whose alpha is the coverage and whose colour is the same everywhere. It reads
// the map and its size from the scene's tables, so both must be stored first.
void ZOR::UploadVegetalShadowMap(int k) {
    if (!RenderDevice || k < 0 || k >= SCENE_OBJECTS) return;
    const unsigned char* map = VegetalShadowMapData[k];
    const int t = VegetalShadowMapSizes[k];
    if (!map || t < 1) return;
    std::vector<unsigned char> image((size_t)t * t * 4, 0);
    unsigned char rgb[3];
    for (int c = 0; c < 3; c++) {
        // Without bump mapping the shadow takes the ambient colour: 0.3 becomes 76, and 1.5 is
        // capped at 255.
        const int v = BumpMapping ? 255 : (int)(Ambient[c] * 255.0f);
        rgb[c] = (unsigned char)(v > 255 ? 255 : v < 0 ? 0 : v);
    }
    for (size_t i = 0; i < (size_t)t * t; i++) {
        image[4 * i] = rgb[0];
        image[4 * i + 1] = rgb[1];
        image[4 * i + 2] = rgb[2];
        image[4 * i + 3] = map[i];
    }
    RenderDevice->CreateTexture(VegetalShadowTexture + k, t, t, image.data(), t, t, 1);
}

namespace {

// Plants handled: the table's capacity bounds a count read from a file.
int PlantCount(const ZOR* z) { return std::max(0, std::min(z->NbVegetals, SCENE_OBJECTS)); }

// The leaf test also proves that the plant has parameters, so MakeMap can index Textures by
// lastLevel without meeting -1.
bool Casts(const ZOR* z, int k) {
    const CVegetal* v = z->Vegetals[k][0];
    return v && v->hasLeaves();
}

// Plant k's map, stored in the scene's tables, and its texture.
void MakeMap(ZOR* z, int k) {
    const CVegetal* v = z->Vegetals[k][0];
    const int S = VegetalShadowMapSize(z->VegetalShadowQuality, VegetalPlantSize(*z, k));
    // The leaf level's texture supplies the cut-out alpha. Its pixels must be in memory, which is
    // why the maps are made between SwapRawPixelsIn and SwapRawPixelsOut.
    const int slot = v->Textures[v->lastLevel()];
    unsigned char* alpha = nullptr;
    int w = 0, h = 0;
    if (slot >= 0 && slot < SCENE_TEXTURES && z->Textures[slot].pixels)
        alpha = shadowmapalphatexture(&w, &h, (const char*)z->Textures[slot].pixels, z->Textures[slot].width,
                                      z->Textures[slot].height);
    free(z->VegetalShadowMapData[k]);
    z->VegetalShadowMapData[k] = z->PrecalcShadowMapVegetal(k, S, S, alpha, w, h);
    std::free(alpha);
    // Size 0 goes with a null map, and the readers of the tables refuse either one.
    z->VegetalShadowMapSizes[k] = (int16_t)(z->VegetalShadowMapData[k] ? S : 0);
    z->UploadVegetalShadowMap(k);
}

}  // namespace

// Works in two passes: first a coverage map and texture for each casting plant, then, for each
// receiving world object, one buffer holding the projections of all those plants. The second pass
// binds the textures uploaded by the first, so the order matters.
void ZOR::ShadowMapsVegetalsInit() {
    StandardTolerances tolerances(this);
    const int n = PlantCount(this);
    if (n == 0 || !RenderDevice) return;
    for (int k = 0; k < n; k++)
        if (Vegetals[k][0] && !Vegetals[k][0]->box_done) BoxVegetal(Vegetals[k][0]);
    SwapRawPixelsIn(this);
    RebuildFakeBumpTextures(this);
    for (int k = 0; k < n; k++)
        if (Casts(this, k)) MakeMap(this, k);
    SwapRawPixelsOut(this);
    C3DAPIBASE* R = RenderDevice;
    C3DAPI* api = ProjectionDevice(this);
    CGenerator g(30000, 30000);
    const bool whole = VegetalShadowMode != 0;
    const int W = std::max(0, std::min(NbWorldObjects, SCENE_OBJECTS));
    for (int i = 0; i < W; i++) {
        CObject3D* o = WorldObjects[i];
        // Only world objects of status 2 receive plant shadows, and the one named UNDERWATER is
        // left out.
        if (!o || o->Status != 2 || std::strcmp(o->Name, "UNDERWATER") == 0) continue;
        ReleaseSceneBuffer(VegetalShadowMaps[i]);
        CVertexBuffer* vb = NewProjectionBuffer(0x2100c7);
        VegetalShadowMaps[i] = vb;
        // Mirrors and water receive no plant shadow: only the faces without a reflection mark. The
        // copy keeps the object's winding: the device projects onto the faces turned to the light.
        CObject3D* all = o->Duplicate2();
        // The tags are written on a temporary copy, so the scene object's own face tags stay as
        // they were.
        for (int f = 0; f < all->nFaces; f++) all->Faces[f].tag = all->Faces[f].ref ? 1 : 0;
        CObject3D* plain = all->DuplicateSelected2(0);
        all->Free();
        delete all;
        {
            ProjectionReceiver target(g, o, plain, 9, this, vb);
            bool first = true;
            for (int k = 0; k < n && target.Mesh; k++) {
                if (!Casts(this, k)) continue;
                const CVegetal* v = Vegetals[k][0];
                CVector P;
                float a, b;
                int flags;
                if (whole) {
                    // The whole-plant map is aimed at the plant's position. A plant 6 high on a 3
                    // x 4 base gives a = 3 and b = 0.4 * 5 = 2.
                    P = v->position;
                    a = 0.5f * (v->plant_max.y - v->plant_min.y);
                    const float dx = v->plant_max.x - v->plant_min.x, dz = v->plant_max.z - v->plant_min.z;
                    b = 0.4f * std::sqrt(dx * dx + dz * dz);
                    // The lowest flag bit is set only for the first casting plant of each
                    // receiver. It follows first and not k == 0, because plant 0 may cast nothing.
                    flags = first ? 7 : 6;
                } else {
                    P = vadd(v->position, vmake(0, (v->leaf_min.y + v->leaf_max.y) / 2, 0));
                    // Half extents of 3 spread the leaf map over 6 x 6 units whatever the plant's
                    // size.
                    a = b = 3.0f;
                    flags = first ? 3 : 2;
                }
                first = false;
                R->SetParams(4, 5);
                R->SetParams(6, 1);
                R->SetTexture(VegetalShadowTexture + k);
                const int L = R->NumberOfLights;
                // The light stands 100 daylight vectors back from P, on the sun's side, and uses
                // the index just after the device's current lights.
                ProjectionLight(this, L, vsub(P, vscale(DaylightPosition, 100.0f)));
                api->LightProjectTextureMesh(L, P, a, b, &target.Collision, 1, flags);
            }
        }
        // Counted after target's scope has closed. An object that no shadow reached keeps no
        // buffer, so DrawDecal passes over it.
        if (vb->nIndicesActif == 0) ReleaseSceneBuffer(VegetalShadowMaps[i]);
    }
    R->ProjectionBuffer = &R->WorkBuffers[2];  // the device's own projection buffer
}

// Call it while NbVegetals still holds the count the maps were made with: plants beyond it are not
// visited, and at 0 nothing is released, decal buffers included.
void ZOR::ShadowMapsVegetalsKill() {
    const int n = PlantCount(this);
    if (n == 0) return;
    for (int k = 0; k < n; k++) {
        if (!VegetalShadowMapData[k]) continue;
        std::free(VegetalShadowMapData[k]);
        VegetalShadowMapData[k] = nullptr;
        VegetalShadowMapSizes[k] = 0;
        if (RenderDevice) RenderDevice->FreeTexture(VegetalShadowTexture + k);
    }
    // Goes over the whole table, not just NbWorldObjects, so buffers are released even if the
    // object count has dropped since they were made.
    for (int i = 0; i < SCENE_OBJECTS; i++) ReleaseSceneBuffer(VegetalShadowMaps[i]);
}
