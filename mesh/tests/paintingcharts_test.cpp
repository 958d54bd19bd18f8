#include "mesh/object3d.h"
#include "mesh/paintingcharts.h"
#include "mesh/vecops.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The u and v range of the vertices of faces [f0, f1).
void range(CObject3D* o, int f0, int f1, float r[4])
{
    r[0] = r[2] = 1e9f;
    r[1] = r[3] = -1e9f;
    for (int i = f0; i < f1; i++)
        for (int k = 0; k < 3; k++) {
            const CVector2& m = o->Faces[i].vp[k]->Map;
            r[0] = std::min(r[0], m.x);
            r[1] = std::max(r[1], m.x);
            r[2] = std::min(r[2], m.y);
            r[3] = std::max(r[3], m.y);
        }
}

}  // namespace

TEST(PaintingCharts, GridSearchAndMarks)
{
    unsigned char g[16] = {0};
    EXPECT_EQ(seekTEX(g, 2, 2, 4), 0);
    setTEX(g, 0, 0, 2, 0, 4);
    EXPECT_EQ(g[5], 1);
    EXPECT_EQ(seekTEX(g, 2, 2, 4), 2);
    setTEX(g, 2, 2, 4, 0, 4);  // clipped at the grid's edge
    EXPECT_EQ(g[15], 1);
    setTEX(g, 0, 3, 3, 0, 4);  // size 3 marks nothing
    EXPECT_EQ(g[12], 0);
    EXPECT_EQ(seekTEX(g, 1, 1, 0), -1);
}

TEST(PaintingCharts, OneChartAndTwoSizes)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 2, 1}, {0, 3, 2}});
    o->PlanarMappingBoundPainting(-1, -1);
    float r[4];
    range(o, 0, 2, r);
    EXPECT_NEAR(r[0], 0.0f, 1e-6);
    EXPECT_NEAR(r[1], 0.5f, 1e-6);
    EXPECT_NEAR(r[3], 0.5f, 1e-6);
    EXPECT_EQ(o->painting, 1);
    EXPECT_EQ(o->Faces[0].tag, 0);
    o->Free();
    delete o;

    // Squares of sides 1 and 10 in two planes: sizes 1 and 10, the second medium.
    o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 5, 0}, {10, 5, 0}, {10, 5, 10}, {0, 5, 10}},
                       {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}});
    o->PlanarMappingBoundPainting(-1, -1);
    range(o, 2, 4, r);
    EXPECT_NEAR(r[0], 0.5f, 1e-6);
    EXPECT_NEAR(r[1], 1.0f, 1e-6);
    EXPECT_NEAR(r[2], 0.0f, 1e-6);
    EXPECT_NEAR(r[3], 0.5f, 1e-6);
    o->Free();
    delete o;
}

TEST(PaintingCharts, SmoothFormWithPreview)
{
    CObject3D c;
    c.Cube(1, 1, 1);
    unsigned char* img = c.PlanarMappingBoundPaintingAvg(256, 256);
    ASSERT_NE(img, nullptr);
    // Five or six charts in a 3 x 3 grid: the top-left cell is coloured with channel values that
    // are multiples of 32, the last cell stays white.
    EXPECT_EQ(img[4 * (2048 * 100 + 100) + 3], 255);
    EXPECT_EQ(img[4 * (2048 * 100 + 100)] % 32, 0);
    EXPECT_EQ(img[4 * (2048 * 2040 + 2040)], 255);
    for (int i = 0; i < c.nVertices; i++) {
        EXPECT_GE(c.Vertices[i].Map.x, 0.0f);
        EXPECT_LE(c.Vertices[i].Map.x, 1.0f);
    }
    delete[] img;
    c.Free();
}

// The painting's maps on real meshes, where a curved surface makes a chart of nearly every face,
// against the rule taken one chart at a time: the chart's block at the first free cell of the
// grid scanned from its start (a smaller block when none is free), then every vertex of the
// chart's faces mapped into it. The same maps to the bit, with and without a texture size.
TEST(PaintingCharts, ManyChartsMapAsOneChartAtATime)
{
    for (const char* name : {"elephant", "mushroom", "fandisk-box"})
        for (int size : {-1, 512}) {
            CObject3D* o = cgalmesh::Load(name);
            ASSERT_NE(o, nullptr) << name;
            CObject3D* r = cgalmesh::Load(name);
            o->PlanarMappingBoundPainting(size, size);
            // The reference: the same charts and their frames, then the rule written plainly.
            r->painting = 1;
            r->SetFaces();
            CVector* frames = r->CalculateLightmapCoordinates(1);
            int G = 0;
            for (int i = 0; i < r->nFaces; i++) G = std::max(G, r->Faces[i].tag);
            ASSERT_GT(G, r->nFaces / 3) << name;  // many charts
            std::vector<int> blocks((size_t)G + 1, 1);
            float avg = 0.0f;
            std::vector<float> sides((size_t)G + 1, 0.0f);
            for (int k = 1; k <= G; k++) {
                const CVector* F = frames + (size_t)6 * k;
                sides[(size_t)k] = (vsub(F[1], F[0]).Norme() + vsub(F[2], F[0]).Norme()) / 2;
                avg += sides[(size_t)k];
            }
            avg /= (float)G;
            int T = 0;
            for (int k = 1; k <= G; k++) {
                blocks[(size_t)k] = sides[(size_t)k] > 2 * avg ? 4 : (sides[(size_t)k] > avg ? 2 : 1);
                T += blocks[(size_t)k] * blocks[(size_t)k];
            }
            const int q = (int)std::sqrt((float)T), n = q % 2 == 1 ? q + 1 : q + 2;
            std::vector<unsigned char> grid((size_t)n * n, 0);
            for (int k = 1; k <= G; k++) {
                int z = 0, row = -1, col = -1;
                for (int b = blocks[(size_t)k]; b >= 1 && row < 0; b /= 2)
                    for (int y = 0; y + b <= n && row < 0; y += b)
                        for (int x = 0; x + b <= n; x += b)
                            if (grid[(size_t)y * n + x] == 0) {
                                row = y;
                                col = x;
                                z = b;
                                break;
                            }
                if (row < 0) continue;
                setTEX(grid.data(), col, row, z, 0, n);
                const float e = (float)z / (float)n;
                for (int i = 0; i < r->nFaces; i++)
                    if (r->Faces[i].tag == k)
                        for (CVertex* v : r->Faces[i].vp) {
                            const float u = size > 0 ? (float)col / n + 1.0f / size + v->Map2.x * (e - 2.0f / size)
                                                     : (float)col / n + v->Map2.x * e;
                            const float w = size > 0 ? (float)row / n + 1.0f / size + v->Map2.y * (e - 2.0f / size)
                                                     : (float)row / n + v->Map2.y * e;
                            v->Map.Init(u, w);
                        }
            }
            delete[] frames;
            ASSERT_EQ(o->nVertices, r->nVertices);
            int differ = 0;
            for (int i = 0; i < o->nVertices; i++)
                differ += std::memcmp(&o->Vertices[i].Map, &r->Vertices[i].Map, sizeof(CVector2)) != 0;
            EXPECT_EQ(differ, 0) << name << " size " << size;
            cgalmesh::Release(o);
            cgalmesh::Release(r);
        }
}
