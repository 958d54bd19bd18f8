// The patch colour worker of the texture regeneration (pointcloud/colorref.h): one patch painted
// from the reference as its own orthographic view sees it.
#include "pointcloud/colorref.h"

#include "pointcloud/cancel.h"

#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/bakeraster.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/projectors.h"
#include "render/softrenderer.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// The patch screen mapping: view-space point to texel coordinates, depth in 0..1 over the view box.
struct Screen {
    CVector lo, hi;
    int W, H;
    CVector at(const CVector& q, float shift) const
    {
        auto part = [](float v, float a, float b) { return b > a ? (v - a) / (b - a) : 0.0f; };
        return vmake(part(q.x, lo.x, hi.x) * (float)W, part(q.y, lo.y, hi.y) * (float)H, part(q.z, lo.z, hi.z) + shift);
    }
    // Whether a triangle with these texel corners can touch the surface (the span filler reaches
    // at most half a texel beyond a corner).
    bool touches(const CVector& a, const CVector& b, const CVector& c) const
    {
        const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        return x1 > -2.0f && x0 < (float)W + 2.0f && y1 > -2.0f && y0 < (float)H + 2.0f;
    }
};


// Draws the listed faces of the compact reference copy, positions already in view space.
void drawReference(CSoftwareRenderer& r, const CObject3D* ref, const std::vector<int>& faces,
                   const std::vector<CVector>& view, const Screen& s, float shift, bool raw, bool blend)
{
    for (int f : faces) {
        const CFace& F = ref->Faces[f];
        const InfoTexture* t = BakeTextureSlot(F.nT);
        if (!t) continue;
        CVector p[3];
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            const CVector& q = view[(size_t)v[k]];
            p[k] = raw ? vmake(s.at(q, 0).x, s.at(q, 0).y, q.z + 1.0f) : s.at(q, shift);
        }
        if (!s.touches(p[0], p[1], p[2])) continue;
        r.texture = t->pixels;
        r.texture_width = t->width;
        r.texture_height = t->height;
        DrawBakeTriangle(r, p[0], p[1], p[2], ref->Vertices[F.v0].Map, ref->Vertices[F.v1].Map, ref->Vertices[F.v2].Map,
                         blend ? BAKE_BLEND : BAKE_RGB);
    }
}

}  // namespace

void COLORREF_thread(ColorRefJob* job)
{
    const int W = job->texture.width, H = job->texture.height;
    unsigned char* pixels = job->texture.pixels;
    float* depth = job->texture.depth;
    const CVector vmin = job->viewMin, vmax = job->viewMax;
    const CVector d = vsub(vmax, vmin);
    CVector bigMin = vsub(vmin, vscale(d, 2.5f)), bigMax = vadd(vmax, vscale(d, 2.5f));
    const CVector ld = vsub(job->localMax, job->localMin);
    CVector bigLocalMin = vsub(job->localMin, vscale(ld, 0.15f)), bigLocalMax = vadd(job->localMax, vscale(ld, 0.15f));
    CMatrix V = job->view;
    const CMatrix M = job->view * job->alignment;
    const Screen screen{vmin, vmax, W, H};
    const bool cloud = PROJECT_COLOREF_POINTCLOUD != 0;
    const int mode = POINTCLOUD_PROJECT_ADDITIONNALS;
    const bool bump = CalculateBumpMapColorRef != 0 && depth;
    CObject3D* reference = job->reference;
    const CObject3D* refCopy = job->referenceCopy;
    CObject3D* patch = job->patchFaces;  // the patch's faces, vertices shared with the target

    // A point cloud's points in the enlarged boxes, with their packed colours.
    CObject3D* points = nullptr;
    int count = 0;
    // Once the command is cancelled the patch is thrown away: nothing more is drawn.
    if (cloud && reference) points = QuickDup3(reference, V, bigMin, bigMax, bigLocalMin, bigLocalMax, count, CloudCancelled);
    // The reference faces that can reach the patch's rectangle (each face's sphere, centre and
    // radius in its Center and coef, against the rectangle widened by two texels; the view only
    // turns and moves, so radii hold), in face order, and their corners in the patch's view (the
    // copy is shared: they go here).
    std::vector<int> near;
    std::vector<CVector> refView;
    if (!cloud && refCopy && mode == 0) {
        refView.resize((size_t)refCopy->nVertices);
        std::vector<unsigned char> done((size_t)refCopy->nVertices, 0);
        const float sx = 2 * d.x / (float)W, sy = 2 * d.y / (float)H;
        auto reaches = [&](const CVector& c, float r) {
            return !(c.x + r < vmin.x - sx || c.x - r > vmax.x + sx || c.y + r < vmin.y - sy || c.y - r > vmax.y + sy);
        };
        auto take = [&](int f) {
            const CFace& F = refCopy->Faces[f];
            if (F.tag == 0) return;
            if (!reaches(vmulPoint(F.Center, M), F.coef)) return;
            near.push_back(f);
        };
        const ColorRefCells* cells = job->referenceCells;
        // The cells' spheres hold in the view when it only turns and moves.
        bool rigid = cells != nullptr && M.m[3][3] == 1.0f;
        for (int i = 0; i < 3 && rigid; i++) {
            if (M.m[i][3] != 0.0f) rigid = false;
            for (int j = 0; j < 3; j++) {
                const float dot = M.m[i][0] * M.m[j][0] + M.m[i][1] * M.m[j][1] + M.m[i][2] * M.m[j][2];
                if (!(std::fabs(dot - (i == j ? 1.0f : 0.0f)) < 1e-4f)) rigid = false;
            }
        }
        if (rigid) {
            for (size_t c = 0; c + 1 < cells->start.size(); c++) {
                if (cells->start[c] == cells->start[c + 1]) continue;
                const CVector q = vmulPoint(cells->centre[c], M);
                // Widened for the rounding of the two transforms.
                const float r = cells->radius[c] * 1.001f + 1e-4f * (std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z)) + 1e-6f;
                if (!reaches(q, r)) continue;
                for (int k = cells->start[c]; k < cells->start[c + 1]; k++) take(cells->faces[(size_t)k]);
            }
            for (int f : cells->always) take(f);
            std::sort(near.begin(), near.end());
        } else {
            for (int f = 0; f < refCopy->nFaces; f++) take(f);
        }
        for (int f : near) {
            const CFace& F = refCopy->Faces[f];
            for (int v : {F.v0, F.v1, F.v2})
                if (!done[(size_t)v]) {
                    done[(size_t)v] = 1;
                    refView[(size_t)v] = vmulPoint(refCopy->Vertices[v].Stok, M);
                }
        }
    }
    // In projection mode a mesh reference is not drawn (no copy of it is made).
    const bool haveCopy = cloud ? points != nullptr : refCopy != nullptr && mode == 0;

    if (reference && haveCopy && mode != 111 && !CloudCancelled()) {
        CSoftwareRenderer colour, extra, refDepth, ownDepth;
        const bool withExtra = PROJECT_COLOREF_POINTCLOUD_PTRTEX && PROJECT_COLOREF_POINTCLOUD_OBJ && patch;
        const int dot = (int)(PROJECT_COLOREF_POINTCLOUD_SCALE * 12.0f / COLORREF_VIEW_SCALE + 1.0f);
        // A cloud's dots, when they can cover only a small part of the patch and nothing else reads
        // the colour surface, are drawn on the pixels they reach alone (the rest stays empty): a
        // W x H surface to clear was most of such a bake.
        const double reach = (double)count * (2.0 * dot + 1) * (2.0 * dot + 1);
        const bool sparse = cloud && !bump && !withExtra && reach * 8 <= (double)W * H;
        std::unordered_map<uint32_t, SoftPixel> dots;
        if (!sparse) SetUpBakeRenderer(colour, W, H);
        if (bump) {
            SetUpBakeRenderer(refDepth, W, H);
            SetUpBakeRenderer(ownDepth, W, H);
        }
        if (cloud) {
            if (sparse) dots.reserve((size_t)reach);
            for (int k = 0; k < count; k++) {
                if (k % 65536 == 0 && CloudCancelled()) break;
                const CVertex& P = points->Vertices[k];
                CVector q = screen.at(P.Calc, 0);
                if (!(q.z > 0 && q.z < 1)) continue;
                uint32_t packed;
                std::memcpy(&packed, P.Index, sizeof packed);
                if (!sparse) {
                    colour.PrimitiveFlatDot(q, packed, dot);
                    continue;
                }
                FlatDotPixels on;
                if (!on.Set(q, dot, W, H)) continue;
                for (int y = on.y0; y < on.y1; y++)
                    for (int x = on.x0; x < on.x1; x++)
                        if (on.Covers(x, y))
                            FlatDotPixels::Draw(dots.try_emplace((uint32_t)y * (uint32_t)W + (uint32_t)x, SoftPixel{0u, BAKE_ZFAR})
                                                    .first->second,
                                                packed, q.z);
            }
        } else {
            drawReference(colour, refCopy, near, refView, screen, job->flag ? 0.0f : 2.0f, false, true);
        }
        const float shift = cloud || job->flag ? 0.0f : 2.0f;
        if (withExtra) {
            SetUpBakeRenderer(extra, W, H);
            extra.texture = reinterpret_cast<const unsigned char*>(PROJECT_COLOREF_POINTCLOUD_PTRTEX);
            extra.texture_width = extra.texture_height = PROJECT_COLOREF_POINTCLOUD_SIZE;
            const CObject3D* obj = PROJECT_COLOREF_POINTCLOUD_OBJ;
            for (int f = 0; f < patch->nFaces && !(f % 4096 == 0 && CloudCancelled()); f++) {
                const int j = patch->Faces[f].nL;  // the face's index in the target and its copy
                if (j < 0 || j >= obj->nFaces) continue;
                const CFace& F = obj->Faces[j];
                CVector p0 = screen.at(vmulPoint(obj->Vertices[F.v0].Stok, V), shift);
                CVector p1 = screen.at(vmulPoint(obj->Vertices[F.v1].Stok, V), shift);
                CVector p2 = screen.at(vmulPoint(obj->Vertices[F.v2].Stok, V), shift);
                DrawBakeTriangle(extra, p0, p1, p2, F.mp0, F.mp1, F.mp2, BAKE_RGB);
            }
            extra.borders();
        }
        float fallback = 0;
        if (bump) {
            if (!cloud) drawReference(refDepth, refCopy, near, refView, screen, 0, true, false);
            ownDepth.texture = blanc;
            ownDepth.texture_width = ownDepth.texture_height = 8;
            for (int f = 0; patch && f < patch->nFaces && !(f % 4096 == 0 && CloudCancelled()); f++) {
                const CFace& F = patch->Faces[f];
                CVector p[3];
                const CVertex* c[3] = {F.p0, F.p1, F.p2};
                for (int k = 0; k < 3; k++) {
                    const CVector q = vmulPoint(c[k]->Stok, V);
                    p[k] = vmake(screen.at(q, 0).x, screen.at(q, 0).y, q.z + 1.0f);
                }
                const CVector2 zero{0, 0};
                DrawBakeTriangle(ownDepth, p[0], p[1], p[2], zero, zero, zero, BAKE_RGB);
            }
            fallback = ownDepth.GetZaround(W / 2, H / 2) - refDepth.GetZaround(W / 2, H / 2);
        }
        // The surfaces' rows read in place (a surface not made reads 0, as GetValue gives), and each
        // texel stored in one write.
        auto row = [W, H](const CSoftwareRenderer& r, int y) {
            return r.target && r.width == W && r.height == H ? r.target + (size_t)y * W : nullptr;
        };
        // A texel's word from its colour value alone (no extra texture, no depth).
        auto plain = [](unsigned c) {
            const unsigned char texel[4] = {(unsigned char)((c >> 16) & 255), (unsigned char)((c >> 8) & 255),
                                            (unsigned char)(c & 255), (unsigned char)(c >> 24)};
            uint32_t word;
            std::memcpy(&word, texel, 4);
            return word;
        };
        for (const auto& [at, p] : dots) {
            const uint32_t word = plain(p.value);
            if (word != 0) reinterpret_cast<uint32_t*>(pixels)[at] = word;
        }
        for (int y = 0; !sparse && y < H && !(y % 64 == 0 && CloudCancelled()); y++) {
            const SoftPixel* cs = row(colour, y);
            const SoftPixel* es = withExtra ? row(extra, y) : nullptr;
            // The texels as words (the buffer is malloc'd, so word-aligned): one aligned store
            // each, where a four-byte copy to a byte pointer is a range check under the race
            // checker, many times the cost.
            uint32_t* out = reinterpret_cast<uint32_t*>(pixels) + (size_t)y * W;
            for (int x = 0; x < W; x++) {
                const unsigned c = cs ? cs[x].value : 0u;
                const int cr = (c >> 16) & 255, cg = (c >> 8) & 255, cb = c & 255;
                unsigned char texel[4];
                if (withExtra) {
                    const unsigned e = es ? es[x].value : 0u;
                    const bool lit = cr > 9 || cg > 9 || cb > 9;
                    texel[0] = (unsigned char)(lit ? ((int)((e >> 16) & 255) + 2 * cr) / 3 : cr);
                    texel[1] = (unsigned char)(lit ? ((int)((e >> 8) & 255) + 2 * cg) / 3 : cg);
                    texel[2] = (unsigned char)(lit ? ((int)(e & 255) + 2 * cb) / 3 : cb);
                } else {
                    texel[0] = (unsigned char)cr;
                    texel[1] = (unsigned char)cg;
                    texel[2] = (unsigned char)cb;
                    if (bump) {
                        const float a = refDepth.GetZaround(x, y), b = ownDepth.GetZaround(x, y);
                        depth[(size_t)y * W + x] = a > 1000 || b > 1000 ? fallback : b - a;
                    }
                }
                texel[3] = (unsigned char)(c >> 24);
                uint32_t word;
                std::memcpy(&word, texel, 4);
                // The run hands the buffer over cleared (calloc): an empty texel, most of a
                // sparse cloud's patch, leaves its page untouched.
                if (word != 0) out[x] = word;
            }
        }
        colour.Free();
        extra.Free();
        refDepth.Free();
        ownDepth.Free();
    }

    if (mode != 0 && patch) {
        CMatrix world;
        world.Id();
        world.RotationDegre(job->target->Rot);
        world.Translation(job->target->Coo);
        if (!cloud) std::memset(pixels, 0, (size_t)W * H * 4);
        // Without an added object no texel can be coloured: the walk would change nothing.
        for (int f = 0; Scene.NbAddedObjects > 0 && f < patch->nFaces; f++) {
            if (f % 4096 == 0 && CloudCancelled()) break;
            const CFace& F = patch->Faces[f];
            CVector w[3];
            CVector2 t[3];
            const CVertex* c[3] = {F.p0, F.p1, F.p2};
            for (int k = 0; k < 3; k++) {
                w[k] = vmulPoint(c[k]->Stok, world);
                const CVector q = screen.at(vmulPoint(c[k]->Stok, V), 0);
                t[k].Init(q.x, q.y);
            }
            RayTriangle(reinterpret_cast<char*>(pixels), W, H, job->direction, w[0], w[1], w[2], t[0], t[1], t[2]);
        }
    }

    if (points) {
        // Once the command is cancelled the copy goes behind the command's return.
        if (CloudCancelled()) FreeObjectLater(points);
        else points->Free();
        delete points;
    }
    ReleaseQuickDup2(patch);
    job->patchFaces = nullptr;
    job->done.store(1, std::memory_order_release);
}
