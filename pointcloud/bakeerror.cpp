/*
 * Draws random points over the target's surface, pairs each with the nearest point of the
 * reference and averages how far the two textures' colours differ there. The sampling loop stores
 * each point with its face, a single batch query finds the partners, and the last loop colours
 * both sides. colourAt turns a position back into barycentric weights, those into a mapping pair,
 * and texel reads the pixel. Both meshes take their pictures from the global Scene.
 */
#include "pointcloud/bakeerror.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/meshdistance.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The texel under a mapping pair of the face's slot (repeating), as three bytes; black without one.
void texel(const CFace& f, float u, float v, int rgb[3])
{
    // Black is set first, so each early return below leaves a defined colour.
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (f.nT < 0 || f.nT >= SCENE_TEXTURES) return;
    const InfoTexture& t = Scene.Textures[f.nT];
    if (!t.pixels || t.width < 1 || t.height < 1 || !std::isfinite(u) || !std::isfinite(v)) return;
    auto wrap = [](float a, int n) {
        // The mapping repeats: with n = 4, a = 1.25 gives column 5 and wraps to 1, while a = -0.25
        // gives -1, which fmod leaves negative, so n is added and it becomes 3.
        double k = std::fmod(std::floor((double)a * n), (double)n);
        if (k < 0) k += n;
        return std::min((int)k, n - 1);
    };
    const unsigned char* p = t.pixels + ((size_t)wrap(v, t.height) * t.width + wrap(u, t.width)) * 4;
    for (int c = 0; c < 3; c++) rgb[c] = p[c];
}

// Barycentric weights of p in the face (local positions), clamped onto it.
void weights(const CObject3D* o, const CFace& f, const CVector& p, float w[3])
{
    const CVector& a = o->Vertices[f.v0].Stok;
    const CVector e0 = vsub(o->Vertices[f.v1].Stok, a), e1 = vsub(o->Vertices[f.v2].Stok, a), d = vsub(p, a);
    const float d00 = vdot(e0, e0), d01 = vdot(e0, e1), d11 = vdot(e1, e1), d20 = vdot(d, e0), d21 = vdot(d, e1);
    const float den = d00 * d11 - d01 * d01;
    // A face without area has den = 0 and puts its whole weight on v0.
    float b = den != 0 ? (d11 * d20 - d01 * d21) / den : 0, c = den != 0 ? (d00 * d21 - d01 * d20) / den : 0;
    // b is clamped first and c gets what remains, so the weights stay in 0 to 1 and sum to 1: b =
    // 1.2, c = 0.3 becomes 0, 1, 0.
    b = std::min(std::max(b, 0.0f), 1.0f);
    c = std::min(std::max(c, 0.0f), 1.0f - b);
    w[0] = 1 - b - c;
    w[1] = b;
    w[2] = c;
}

void colourAt(const CObject3D* o, int face, const CVector& p, int rgb[3])
{
    const CFace& f = o->Faces[face];
    float w[3];
    weights(o, f, p, w);
    const CVector2& m0 = o->Vertices[f.v0].Map;
    const CVector2& m1 = o->Vertices[f.v1].Map;
    const CVector2& m2 = o->Vertices[f.v2].Map;
    texel(f, w[0] * m0.x + w[1] * m1.x + w[2] * m2.x, w[0] * m0.y + w[1] * m1.y + w[2] * m2.y, rgb);
}

}  // namespace

double BakeColourError(const CObject3D* target, const CObject3D* reference, int samples, uint32_t seed)
{
    if (!target || !reference || target->nFaces < 1 || reference->nFaces < 1 || samples < 1) return -1;
    std::vector<double> area((size_t)target->nFaces);
    double total = 0;
    for (int j = 0; j < target->nFaces; j++) {
        const CFace& f = target->Faces[j];
        const CVector& a = target->Vertices[f.v0].Stok;
        const CVector n = vcross(vsub(target->Vertices[f.v1].Stok, a), vsub(target->Vertices[f.v2].Stok, a));
        total += 0.5 * n.Norme();
        // Running totals, not single areas: they never decrease, as the binary search below
        // requires.
        area[(size_t)j] = total;
    }
    if (!(total > 0)) return -1;
    // A generator of fixed outputs (mt19937), read as 24-bit fractions, so a seed gives the same
    // points everywhere.
    std::mt19937 random(seed);
    auto unit = [&]() { return (double)(random() >> 8) / 16777216.0; };
    std::vector<int> faces((size_t)samples);
    std::vector<float> points((size_t)samples * 3);
    for (int i = 0; i < samples; i++) {
        const double pick = unit() * total;
        // The first total strictly above pick wins, so a face without area is not chosen: areas 2,
        // 0, 1 give totals 2, 2, 3, and pick = 2 lands on face 2.
        const int j = std::min((int)(std::upper_bound(area.begin(), area.end(), pick) - area.begin()), target->nFaces - 1);
        // The square root spreads the points evenly over the triangle; without it they would crowd
        // at corner a. Draws of 0.25 and 0.5 give weights 0.5, 0.25, 0.25.
        double r1 = std::sqrt(unit()), r2 = unit();
        const CFace& f = target->Faces[j];
        const CVector& a = target->Vertices[f.v0].Stok;
        const CVector& b = target->Vertices[f.v1].Stok;
        const CVector& c = target->Vertices[f.v2].Stok;
        const float wa = (float)(1 - r1), wb = (float)(r1 * (1 - r2)), wc = (float)(r1 * r2);
        const CVector p = vadd(vadd(vscale(a, wa), vscale(b, wb)), vscale(c, wc));
        faces[(size_t)i] = j;
        points[3 * (size_t)i] = p.x;
        points[3 * (size_t)i + 1] = p.y;
        points[3 * (size_t)i + 2] = p.z;
    }
    const std::vector<MeshNearest> near = PointsToMeshNearest(points, reference);
    double sum = 0;
    for (int i = 0; i < samples; i++) {
        const CVector p = vmake(points[3 * (size_t)i], points[3 * (size_t)i + 1], points[3 * (size_t)i + 2]);
        int baked[3], wanted[3] = {0, 0, 0};
        colourAt(target, faces[(size_t)i], p, baked);
        if (near[(size_t)i].face >= 0) colourAt(reference, near[(size_t)i].face, near[(size_t)i].point, wanted);
        for (int c = 0; c < 3; c++) sum += std::abs(baked[c] - wanted[c]);
    }
    return sum / (3.0 * samples);
}
