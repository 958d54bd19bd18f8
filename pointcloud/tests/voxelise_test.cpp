// Solid voxel volumes by ray casting: spans, the lone-crossing slab, the reduction of crossings
// facing the same way, the index clamps, the vote, the merge and the smoothing.
#include "pointcloud/voxelise.h"

#include "cloud_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"
#include "modelling/facedistances.h"
#include "remesh_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The cube [-1, 1]^3, faces outward (or inward), ready for the sweeps.
ObjectPtr Cube(bool inward)
{
    ObjectPtr o(new CObject3D());
    o->Cube(2, 2, 2);
    const bool outward = shapecheck::volume(o.get()) > 0;
    if (outward == inward)
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(o->Faces[j].v0, o->Faces[j].v2, o->Faces[j].v1);
    o->SetFaces();
    o->CalculateNormals(-1);
    PrecalcDistFaces(o.get());
    PrepareRaySource(o.get());
    return o;
}

// An object of quads (two faces each) given by four corners, ready for the sweeps.
ObjectPtr Quads(const std::vector<std::array<CVector, 4>>& quads)
{
    ObjectPtr o(new CObject3D());
    const int n = (int)quads.size();
    o->Init(4 * n, 2 * n);
    for (int q = 0; q < n; q++) {
        for (int k = 0; k < 4; k++) o->Vertices[4 * q + k].Stok = quads[(size_t)q][(size_t)k];
        o->Faces[2 * q].Init(4 * q, 4 * q + 2, 4 * q + 1);
        o->Faces[2 * q + 1].Init(4 * q, 4 * q + 3, 4 * q + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    PrecalcDistFaces(o.get());
    PrepareRaySource(o.get());
    return o;
}

struct Sweeps {
    int n;
    std::vector<unsigned char> z, x, y;
    bool outward;
};

Sweeps Sweep(CObject3D* o, int n, CVector min, CVector max)
{
    Sweeps s{n, std::vector<unsigned char>((size_t)n * n * n, 0), std::vector<unsigned char>((size_t)n * n * n, 0),
             std::vector<unsigned char>((size_t)n * n * n, 0), false};
    const CVector sp = vscale(vsub(max, min), 1.0f / (float)(n - 1));
    s.outward = CalculateMergedVoxel(o, n, s.z.data(), s.x.data(), s.y.data(), min, max, sp.x, sp.y, sp.z);
    return s;
}

unsigned char At(const std::vector<unsigned char>& v, int n, int x, int y, int z)
{
    return v[(size_t)x + (size_t)n * ((size_t)y + (size_t)n * (size_t)z)];
}

}  // namespace

TEST(Voxelise, ClosedCubeFillsTheSameVoxelsWhicheverWayItsFacesTurn)
{
    // Box -2 .. 2, 8 voxels: rays 4/7 apart (indices 2 to 5 pass through the cube), voxels 0.5
    // long along the rays (the cube's [-1, 1] is [2, 6)).
    const CVector min = vmake(-2, -2, -2), max = vmake(2, 2, 2);
    const int n = 8;
    Sweeps out = Sweep(Cube(false).get(), n, min, max);
    Sweeps in = Sweep(Cube(true).get(), n, min, max);
    EXPECT_TRUE(out.outward);
    EXPECT_FALSE(in.outward);
    EXPECT_EQ(out.z, in.z);
    EXPECT_EQ(out.x, in.x);
    EXPECT_EQ(out.y, in.y);
    auto across = [](int i) { return i >= 2 && i <= 5; };
    auto along = [](int i) { return i >= 2 && i < 6; };
    int wrong = 0;
    for (int z = 0; z < n; z++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                wrong += At(out.z, n, x, y, z) != (across(x) && across(y) && along(z) ? 255 : 0);
                wrong += At(out.x, n, x, y, z) != (along(x) && across(y) && across(z) ? 255 : 0);
                wrong += At(out.y, n, x, y, z) != (across(x) && along(y) && across(z) ? 255 : 0);
            }
    EXPECT_EQ(wrong, 0);
}

// A square of side 1 at x, y in [-0.5, 0.5] and height h, its normal up (+z) or down.
ObjectPtr Square(float h, bool up)
{
    std::array<CVector, 4> q = {vmake(-0.5f, -0.5f, h), vmake(0.5f, -0.5f, h), vmake(0.5f, 0.5f, h), vmake(-0.5f, 0.5f, h)};
    ObjectPtr o = Quads({q});
    if ((o->Faces[0].Norm.z > 0) == up) return o;
    std::swap(q[1], q[3]);
    return Quads({q});
}

TEST(Voxelise, LoneCrossingsBecomeSlabsBehindTheFace)
{
    // Box -5 .. 5, 16 voxels (0.625 long along a ray; rays 10/15 apart, ray 7 at -0.333, ray 8
    // at 0.333: the ray (7, 8) misses the squares' diagonal, where both triangles would be met and
    // reduced to one crossing, too late for a slab). The slab runs from the square against its
    // normal over its triangles' perimeter, 2 + sqrt 2.
    struct Case {
        const char* what;
        float h;
        bool up;
        int from, to;  // voxels marked along the ray (7, 8)
    } cases[] = {
        {"facing down: the slab rises to 0.41", -3.0f, false, 3, 8},
        {"facing up: the slab would end at -5.41, below the box: clamped to 0", -2.0f, true, 0, 4},
    };
    const int n = 16;
    for (const Case& c : cases) {
        ObjectPtr o = Square(c.h, c.up);
        Sweeps s = Sweep(o.get(), n, vmake(-5, -5, -5), vmake(5, 5, 5));
        for (int z = 0; z < n; z++) EXPECT_EQ(At(s.z, n, 7, 8, z), z >= c.from && z < c.to ? 255 : 0) << c.what << ", z " << z;
        // The x and y rays run in the square's plane and never cross it.
        for (unsigned char v : s.x) ASSERT_EQ(v, 0);
    }
}

TEST(Voxelise, CrossingsOnTheBoxTopAndOnSharedEdges)
{
    // The cube's top face on the box's top: its index n becomes n - 1, so the span stops below
    // the last voxel. Rays along the faces' shared diagonal (x = y) meet both triangles of the top
    // and of the bottom: the two entries and the two exits each reduce to one.
    const int n = 9;
    ObjectPtr cube = Cube(false);
    Sweeps s = Sweep(cube.get(), n, vmake(-1, -1, -3), vmake(1, 1, 1));
    // Voxels 0.444 long: the bottom z = -1 in voxel trunc(2 * 9 / 4) = 4.
    for (int i = 0; i < n; i++)
        for (int z = 0; z < n; z++) {
            // The corner rays (i = 0, 8) meet the top and bottom at their corners, which count.
            const bool inside = z >= 4 && z < n - 1;
            EXPECT_EQ(At(s.z, n, i, i, z), inside ? 255 : 0) << "diagonal ray " << i << ", z " << z;
        }
}

TEST(Voxelise, CrossingsPastTheRayLimitAreDropped)
{
    SKIP_HEAVY_UNDER_TSAN();
    // Thin slabs low in the box (pairs of squares facing down then up, one crossing each on the
    // ray (7, 8)), then one thick slab from z = 2 to 4, its squares last in face order. With 4096
    // thin pairs the ray has 8192 crossings before the thick slab's: those are dropped, and its
    // voxels [trunc(7 * 1.6), trunc(9 * 1.6)) = [11, 14) stay empty.
    struct Case {
        int thinPairs;
        bool thickMarked;
    } cases[] = {{100, true}, {4096, false}};
    const int n = 16;
    for (const Case& c : cases) {
        std::vector<std::array<CVector, 4>> quads;
        auto square = [&](float h, bool up) {
            std::array<CVector, 4> q = {vmake(-0.5f, -0.5f, h), vmake(0.5f, -0.5f, h), vmake(0.5f, 0.5f, h), vmake(-0.5f, 0.5f, h)};
            if (!up) std::swap(q[1], q[3]);
            quads.push_back(q);
        };
        for (int k = 0; k < c.thinPairs; k++) {
            const float h = -4.0f + (float)k / 4096.0f;
            square(h, false);
            square(h + 1e-4f, true);
        }
        square(2, false);
        square(4, true);
        ObjectPtr o = Quads(quads);
        // Which way the builder's winding faces: the thick slab's entry must face down.
        if (o->Faces[o->nFaces - 4].Norm.z > 0)
            for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(o->Faces[j].v0, o->Faces[j].v2, o->Faces[j].v1);
        o->SetFaces();
        o->CalculateNormals(-1);
        PrepareRaySource(o.get());
        Sweeps s = Sweep(o.get(), n, vmake(-5, -5, -5), vmake(5, 5, 5));
        for (int z = 11; z < 14; z++) EXPECT_EQ(At(s.z, n, 7, 8, z), c.thickMarked ? 255 : 0) << c.thinPairs << " z " << z;
        EXPECT_EQ(At(s.z, n, 7, 8, 14), 0);
    }
}

TEST(Voxelise, VoteAndSmoothing)
{
    // Every sweep marks the last voxel of the row, so all three vote: two of three decide.
    struct Vote {
        unsigned char z, x, y, vote;
    } votes[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};
    for (const Vote& v : votes) {
        unsigned char z[2] = {v.z, 255};
        const unsigned char x[2] = {v.x, 255}, y[2] = {v.y, 255};
        VoteVolumes(z, x, y, 2);
        EXPECT_EQ(z[0], v.vote) << (int)v.z << " " << (int)v.x << " " << (int)v.y;
    }
    // A flat surface: the sweep across it marks a slab, the others nothing or an edge-on strip
    // (below an eighth of the slab): the slab stays, the strip alone is outside.
    std::vector<unsigned char> z(64, 0), x(64, 0), y(64, 0);
    for (int k = 0; k < 40; k++) z[(size_t)k] = 255;
    for (int k = 36; k < 40; k++) x[(size_t)k] = 255;
    y[50] = 255;
    VoteVolumes(z.data(), x.data(), y.data(), z.size());
    for (int k = 0; k < 64; k++) EXPECT_EQ(z[(size_t)k], k < 40 ? 255 : 0) << k;
    // Two sweeps of like weight: both must agree.
    std::fill(z.begin(), z.end(), 0);
    std::fill(x.begin(), x.end(), 0);
    std::fill(y.begin(), y.end(), 0);
    for (int k = 0; k < 30; k++) z[(size_t)k] = 255;
    for (int k = 10; k < 40; k++) y[(size_t)k] = 255;
    VoteVolumes(z.data(), x.data(), y.data(), z.size());
    for (int k = 0; k < 64; k++) EXPECT_EQ(z[(size_t)k], k >= 10 && k < 30 ? 255 : 0) << k;

    // Smoothing: the kernel's sum, a lone solid voxel (trunc(255 * 5 / sum) = 101 at its place),
    // its face neighbour (0.5 * 255 / sum = 10), and the last layer, read only when asked.
    EXPECT_NEAR(SmoothKernelSum(), 12.5865f, 1e-3f);
    const int m = 8;
    std::vector<unsigned char> in((size_t)m * m * m, 0), out(in.size(), 7);
    auto at = [m](int a, int b, int c) { return (size_t)(a + m * (b + m * c)); };
    in[at(3, 3, 3)] = 255;
    in[at(3, 3, m - 1)] = 255;
    SmoothVolume(in.data(), out.data(), m);
    EXPECT_EQ(out[at(3, 3, 3)], 101);
    EXPECT_EQ(out[at(4, 3, 3)], 10);
    EXPECT_EQ(out[at(6, 6, 6)], 0) << "no solid voxel within 2";
    EXPECT_EQ(out[at(3, 3, m - 2)], 0) << "the last layer is outside the window";
    EXPECT_EQ(out[at(3, 3, m - 1)], 0);
    SmoothVolume(in.data(), out.data(), m, true);
    EXPECT_EQ(out[at(3, 3, m - 1)], 101);
    EXPECT_EQ(out[at(3, 3, m - 2)], 10);
}
