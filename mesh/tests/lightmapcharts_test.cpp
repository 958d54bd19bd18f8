#include "mesh/lightmapcharts.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

TEST(LightmapCharts, OneTriangleFrameAndCoordinates)
{
    const float r = std::sqrt(0.5f);
    for (int mode : {1, 0}) {
        CObject3D* o = fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
        CVector* F = o->CalculateLightmapCoordinates(mode);
        EXPECT_EQ(o->Faces[0].tag, 1);
        const int K = mode ? 6 : 4;
        EXPECT_NEAR(F[K + 0].x, 1.0f, 1e-6);  // O
        EXPECT_NEAR(F[K + 0].y, 0.0f, 1e-6);
        EXPECT_NEAR(F[K + 1].x, 0.0f, 1e-5);  // O + W U, U = (-r, r, 0), W = sqrt 2
        EXPECT_NEAR(F[K + 1].y, 1.0f, 1e-5);
        EXPECT_NEAR(F[K + 2].x, 0.5f, 1e-5);  // O + H V, V = (-r, -r, 0), H = r
        EXPECT_NEAR(F[K + 2].y, -0.5f, 1e-5);
        EXPECT_NEAR(F[K + 3].z, 1.0f, 1e-6);
        (void)r;
        const float expect1[3][2] = {{0.5f, 1}, {1, 0}, {0, 0}};
        const float expect0[3][2] = {{0.5f, 0.96875f}, {0.96875f, 0.03125f}, {0.03125f, 0.03125f}};
        for (int i = 0; i < 3; i++) {
            const float* e = mode ? expect1[i] : expect0[i];
            EXPECT_NEAR(o->Vertices[i].Map2.x, e[0], 1e-5) << mode << " vertex " << i;
            EXPECT_NEAR(o->Vertices[i].Map2.y, e[1], 1e-5) << mode << " vertex " << i;
        }
        delete[] F;
        o->Free();
        delete o;
    }
}

TEST(LightmapCharts, CubeSquareAndTouchingSquares)
{
    CObject3D c;
    c.Cube(2, 2, 2);
    CVector* F = c.CalculateLightmapCoordinates(1);
    int G = 0;
    for (int i = 0; i < c.nFaces; i++) G = std::max(G, c.Faces[i].tag);
    EXPECT_EQ(G, 6);
    EXPECT_EQ(c.Faces[0].tag, 1);
    EXPECT_EQ(c.Faces[1].tag, 1);
    EXPECT_EQ(c.Faces[2].tag, 2);
    for (int i = 0; i < c.nVertices; i++) {
        EXPECT_GE(c.Vertices[i].Map2.x, -1e-5f);
        EXPECT_LE(c.Vertices[i].Map2.x, 1.0f + 1e-5f);
    }
    delete[] F;
    F = c.CalculateLightmapCoordinatesAvg(1);
    G = 0;
    for (int i = 0; i < c.nFaces; i++) G = std::max(G, c.Faces[i].tag);
    EXPECT_EQ(G, 6);  // a right angle is beyond the smooth bound
    delete[] F;
    c.Free();

    // Two squares meeting only at vertex 2: two charts.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
                                  {{0, 2, 1}, {0, 3, 2}, {2, 5, 4}, {2, 6, 5}});
    F = o->CalculateLightmapCoordinates(1);
    EXPECT_EQ(o->Faces[3].tag, 2);
    delete[] F;
    o->Free();
    delete o;

    CObject3D e;
    F = e.CalculateLightmapCoordinates();
    ASSERT_NE(F, nullptr);
    delete[] F;
}

TEST(LightmapCharts, SmoothSphereIsFewCharts)
{
    CObject3D s;
    s.Sphere(1, 12);
    CVector* F = s.CalculateLightmapCoordinatesAvg(1);
    int G = 0;
    for (int i = 0; i < s.nFaces; i++) G = std::max(G, s.Faces[i].tag);
    EXPECT_LT(G, s.nFaces / 4);
    for (int i = 0; i < s.nVertices; i++) {
        EXPECT_TRUE(std::isfinite(s.Vertices[i].Map2.x));
        EXPECT_TRUE(std::isfinite(s.Vertices[i].Map2.y));
    }
    delete[] F;
    s.Free();
}

// The world charts over every mesh of the libcgal-demo archive (scans, CAD parts, meshes with
// holes): a bounded number of charts, every face's corners on its chart's square with vertices of
// their own chart only, the positions kept, smooth charts laid flat without a folded face, nothing
// that is not a number. The archive is dealt into four tests, every fourth mesh each.
struct ArchiveQuarter : testing::TestWithParam<int> {};

TEST_P(ArchiveQuarter, WorldChartsOfTheArchive)
{
    const std::vector<std::string> names = cgalmesh::AllNames();
    ASSERT_GT(names.size(), 100u);
    int bunny = -1;
    for (size_t m = (size_t)GetParam(); m < names.size(); m += 4) {
        const std::string& name = names[m];
        SCOPED_TRACE(name);
        if (cgalmesh::SANITIZED && cgalmesh::MoreFacesThan(name, 20000)) continue;
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        if (cgalmesh::SANITIZED && o->nFaces > 20000) {
            cgalmesh::Release(o);
            continue;
        }
        std::vector<CVector> corners((size_t)3 * o->nFaces);
        for (int f = 0; f < o->nFaces; f++)
            for (int k = 0; k < 3; k++) corners[(size_t)3 * f + k] = o->Vertices[(&o->Faces[f].v0)[k]].Stok;
        // Faces wound against their neighbours (the archive's shuffled meshes) meet no neighbour
        // along a shared edge: each stays a chart of its own.
        // Sorted, not a map: a node for each edge was a quarter of the test's time unoptimised.
        std::vector<std::array<float, 6>> directed((size_t)3 * o->nFaces);
        for (int f = 0; f < o->nFaces; f++)
            for (int k = 0; k < 3; k++) {
                const CVector &a = o->Vertices[(&o->Faces[f].v0)[k]].Stok, &b = o->Vertices[(&o->Faces[f].v0)[(k + 1) % 3]].Stok;
                directed[(size_t)3 * f + k] = {a.x, a.y, a.z, b.x, b.y, b.z};
            }
        std::sort(directed.begin(), directed.end());
        const auto same = [](const std::array<float, 6>& a, const std::array<float, 6>& b) { return !(a < b) && !(b < a); };
        const bool wound = std::adjacent_find(directed.begin(), directed.end(), same) == directed.end();
        LightmapChartSet set = WorldLightmapCharts(o);
        ASSERT_NE(set.Frames, nullptr);
        const int G = set.Count;

        // A curved scan of 75,000 faces made as many planar charts.
        if (wound) {
            EXPECT_LE(G, 64 + o->nFaces / 8) << o->nFaces << " faces";
        }
        if (name == "bunny00") bunny = G;
        ASSERT_EQ(set.Curved.size(), (size_t)G + 1);
        ASSERT_EQ(set.CornerNormals.size(), (size_t)3 * o->nFaces);
        std::vector<int> chartOf((size_t)o->nVertices, 0);
        int shared = 0, outside = 0, notNumbers = 0, moved = 0, folded = 0, away = 0;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            ASSERT_GE(F.tag, 1);
            ASSERT_LE(F.tag, G);
            const CVector* fr = set.Frames + 6 * (size_t)F.tag;
            for (int k = 0; k < 6; k++) notNumbers += !std::isfinite(fr[k].x) || !std::isfinite(fr[k].y) || !std::isfinite(fr[k].z);
            for (int k = 0; k < 3; k++) {
                const int v = (&F.v0)[k];
                int& c = chartOf[(size_t)v];
                if (c != 0 && c != F.tag) shared++;
                c = F.tag;
                const CVector2& m = o->Vertices[v].Map2;
                notNumbers += !std::isfinite(m.x) || !std::isfinite(m.y);
                const bool out = !(m.x >= -1e-3f && m.x <= 1 + 1e-3f && m.y >= -1e-3f && m.y <= 1 + 1e-3f);
                outside += out;
                moved += vdist2(o->Vertices[v].Stok, corners[(size_t)3 * f + k]) != 0;
                const CVector& n = set.CornerNormals[(size_t)3 * f + k];
                notNumbers += !std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z);
            }
            if (!set.Curved[(size_t)F.tag]) continue;
            // Laid flat along the chart's normal: the face turns towards it and keeps its winding.
            const CVector N = fr[3];
            const CVector area = vcross(vsub(F.p1->Stok, F.p0->Stok), vsub(F.p2->Stok, F.p0->Stok));
            const float along = -vdot(area, N);  // Norm is (v2 - v0) x (v1 - v0)
            if (std::sqrt(vdot(area, area)) < 1e-12f || vdot(F.Norm, F.Norm) < 0.25f) continue;
            away += vdot(F.Norm, N) <= 0;
            const CVector2 &a = F.p0->Map2, &b = F.p1->Map2, &c = F.p2->Map2;
            const float flat = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (along > 1e-3f * std::sqrt(vdot(area, area))) folded += flat > 0;
        }
        // No two faces of a smooth chart cover one point of its square (tested on a grid).
        int overlapping = 0;
        {
            std::vector<std::vector<int>> of((size_t)G + 1);
            for (int f = 0; f < o->nFaces; f++)
                if (set.Curved[(size_t)o->Faces[f].tag]) of[(size_t)o->Faces[f].tag].push_back(f);
            for (const std::vector<int>& faces : of) {
                if (faces.size() < 2) continue;
                const int S = std::max(64, std::min(1024, (int)(2 * std::sqrt((double)faces.size()))));
                std::vector<unsigned char> cover((size_t)S * S, 0);
                bool twice = false;
                for (int f : faces) {
                    if (vdot(o->Faces[f].Norm, o->Faces[f].Norm) < 0.25f) continue;
                    float x[3], y[3];
                    for (int k = 0; k < 3; k++) {
                        x[k] = o->Faces[f].vp[k]->Map2.x * S;
                        y[k] = o->Faces[f].vp[k]->Map2.y * S;
                    }
                    const float area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
                    if (!(std::fabs(area) > 1e-9f)) continue;
                    // The bounds once a face: in the loops' conditions they were a fifth of the time unoptimised.
                    const int j0 = std::max(0, (int)std::min({y[0], y[1], y[2]})), j1 = std::min(S - 1, (int)std::max({y[0], y[1], y[2]}));
                    const int i0 = std::max(0, (int)std::min({x[0], x[1], x[2]})), i1 = std::min(S - 1, (int)std::max({x[0], x[1], x[2]}));
                    for (int j = j0; j <= j1; j++)
                        for (int i = i0; i <= i1; i++) {
                            const float px = i + 0.5f, py = j + 0.5f;
                            const float wa = ((x[1] - px) * (y[2] - py) - (y[1] - py) * (x[2] - px)) / area;
                            const float wb = ((x[2] - px) * (y[0] - py) - (y[2] - py) * (x[0] - px)) / area;
                            if (wa > 1e-2f && wb > 1e-2f && 1 - wa - wb > 1e-2f && cover[(size_t)S * j + i]++) twice = true;
                        }
                }
                overlapping += twice;
            }
        }
        EXPECT_EQ(overlapping, 0);
        EXPECT_EQ(shared, 0);
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(notNumbers, 0);
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(away, 0);
        EXPECT_EQ(folded, 0);
        delete[] set.Frames;
        cgalmesh::Release(o);
    }
    if (bunny >= 0) {
        EXPECT_GT(bunny, 0);
        EXPECT_LT(bunny, 400);
    }
}

INSTANTIATE_TEST_SUITE_P(LightmapCharts, ArchiveQuarter, testing::Range(0, 4));
