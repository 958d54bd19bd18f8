// Terrain generator: flat images, altitude bands, a crack-free mesh over hills, the stamps and
// the doubling of height images.
#include "mesh/object3d.h"
#include "procedural/landscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

// Builds grey RGBA height images in memory, runs the terrain generator on them and checks the
// returned mesh, its colour map and the two pixel operations. Heights owns the bytes while the
// generator only points at them, so the image has to outlive every call made on the generator. The
// mesh tests either call generate for the whole run or call mesh directly with a copy of the
// pixels, and free each object through destroy. Hilly terrain goes through expectCrackFree, which
// judges the surface by its directed edges.
struct Heights {
    std::vector<unsigned char> pixels;
    // Delegates to the per-pixel constructor first, which sizes the buffer and sets alpha to 255;
    // the loop then writes only the three colour bytes.
    Heights(int w, int h, int value) : Heights(w, h, [](int, int) { return 0; })
    {
        for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = (unsigned char)value;
    }
    // Takes a plain function pointer, so a lambda passed here cannot capture. Its result is
    // narrowed to a byte and should stay within 0 to 255.
    Heights(int w, int h, int (*at)(int, int)) : pixels((size_t)4 * w * h)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                unsigned char* p = &pixels[4 * ((size_t)y * w + x)];
                p[0] = p[1] = p[2] = (unsigned char)at(x, y);
                p[3] = 255;
            }
    }
};

// Borrows the pixels of h without copying them, which is why h comes by reference and must stay
// alive as long as the generator is used.
landscape_generator generatorOf(Heights& h, int w, int hh)
{
    landscape_generator g;
    g.image.data = h.pixels.data();
    g.image.X = w;
    g.image.Y = hh;
    return g;
}

void destroy(CObject3D* o)
{
    o->Free();
    delete o;
}

GTEST_TEST(Landscape, FlatImages)
{
    std::srand(5);
    const struct {
        int w, h, value, faces;
    } cases[] = {
        {64, 48, 50, 4},   // one leaf, a fan of four faces around its centre
        {127, 127, 90, 4},
        {128, 128, 0, 4},  // a leaf of 128 pixels or more is meshed too, not left as a hole
        {300, 256, 40, 4},
        {1, 1, 20, 2},   // the centre is a corner: two faces have area
    };
    for (const auto& c : cases) {
        Heights h(c.w, c.h, c.value);
        landscape_generator g = generatorOf(h, c.w, c.h);
        CObject3D* o = g.generate(1, 2, 3, 0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->nFaces, c.faces) << c.w;
        EXPECT_EQ(o->Status, 2);
        if (c.faces) {
            // For one pixel the centre falls on a corner, so four vertices remain instead of five.
            EXPECT_EQ(o->nVertices, c.w > 1 ? 5 : 4) << c.w;
            // Centred, half a unit a pixel: the corners at +-w/4.
            float minx = 1e9f, maxx = -1e9f;
            for (int i = 0; i < o->nVertices; i++) {
                minx = std::fmin(minx, o->Vertices[i].Stok.x);
                maxx = std::fmax(maxx, o->Vertices[i].Stok.x);
            }
            EXPECT_FLOAT_EQ(maxx - minx, c.w * 0.5f);
            // The integer division puts the odd pixel on the positive side: a width of 127 runs
            // from -31.5 to 32, a width of 1 from 0 to 0.5.
            EXPECT_FLOAT_EQ(minx, -(float)(c.w / 2) * 0.5f);
        }
        destroy(o);
    }
    landscape_generator none;
    EXPECT_EQ(none.generate(0, 1, 2, 0), nullptr);
}

GTEST_TEST(Landscape, AltitudeBands)
{
    const struct {
        int value, texture;
        // Height is minus a quarter of the grey value, so 29 gives -7.25. The values sit on both
        // sides of the texture changes at 30 and 80.
        float y;
    } cases[] = {{0, 7, 0.0f}, {29, 7, -7.25f}, {30, 8, -7.5f}, {79, 8, -19.75f}, {80, 9, -20.0f}, {255, 9, -63.75f}};
    for (const auto& c : cases) {
        Heights h(16, 16, c.value);
        std::vector<unsigned char> eroded = h.pixels;
        landscape_generator g = generatorOf(h, 16, 16);
        CObject3D* o = g.mesh(eroded.data(), 7, 8, 9, 0);
        ASSERT_EQ(o->nFaces, 4);
        for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].nT, c.texture) << c.value;
        for (int i = 0; i < o->nVertices; i++) {
            EXPECT_FLOAT_EQ(o->Vertices[i].Stok.y, c.y);
            EXPECT_FLOAT_EQ(o->Vertices[i].coef, (float)c.value);
            EXPECT_LE(o->Vertices[i].Map.x, 12.0f);
        }
        destroy(o);
    }
}

// Every inner edge is met once in each direction, every other edge lies on the image border, no
// face uses a missing vertex and all faces turn the same way: no crack, no overlap.
void expectCrackFree(CObject3D* o, int w, int h)
{
    std::map<std::pair<int, int>, int> edges;
    int up = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            ASSERT_GE(v[k], 0);
            ASSERT_LT(v[k], o->nVertices);
            edges[{v[k], v[(k + 1) % 3]}]++;
        }
        const CVector &a = o->Vertices[F.v0].Stok, &b = o->Vertices[F.v1].Stok, &c = o->Vertices[F.v2].Stok;
        // Twice the signed area of the face seen in the xz plane: zero means it has collapsed
        // there, and the sign tells which way it turns.
        const float turn = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
        ASSERT_NE(turn, 0.0f) << f;
        up += turn > 0 ? 1 : -1;
    }
    // The sum reaches the face count only if all signs agree; a single face turned over lowers it
    // by two.
    EXPECT_EQ(std::abs(up), o->nFaces);
    // Exact comparison works because the borders are multiples of half a unit, which floats hold
    // exactly.
    const auto onBorder = [&](const CVector& p) {
        return p.x == -(float)(w / 2) * 0.5f || p.x == (float)(w - w / 2) * 0.5f || p.z == -(float)(h / 2) * 0.5f ||
               p.z == (float)(h - h / 2) * 0.5f;
    };
    int border = 0;
    for (const auto& e : edges) {
        ASSERT_EQ(e.second, 1);
        if (edges.count({e.first.second, e.first.first})) continue;
        const CVector &a = o->Vertices[e.first.first].Stok, &b = o->Vertices[e.first.second].Stok;
        // Both ends on the border are not enough, since an edge could cut across a corner; sharing
        // x or z keeps it along one side.
        EXPECT_TRUE(onBorder(a) && onBorder(b) && (a.x == b.x || a.z == b.z)) << a.x << " " << a.z << " " << b.x << " " << b.z;
        border++;
    }
    EXPECT_GT(border, 0);
}

GTEST_TEST(Landscape, HillsMeshWithoutCracks)
{
    // Sizes that halve evenly, and sizes whose leaves come one pixel across or empty.
    for (auto [w, hh] : {std::pair{64, 64}, {96, 96}, {100, 100}, {50, 50}, {40, 100}}) {
        // Heights run from 20 to 220, which fits a byte and crosses both altitude bands.
        Heights h(w, hh, [](int x, int y) { return 120 + (int)(100 * std::sin(x / 7.0) * std::cos(y / 5.0)); });
        std::vector<unsigned char> eroded = h.pixels;
        landscape_generator g = generatorOf(h, w, hh);
        std::srand(3);
        CObject3D* o = g.mesh(eroded.data(), 0, 1, 2, 0);
        EXPECT_GT(g.nQuads, 20);
        EXPECT_GT(o->nFaces, 2 * g.nQuads);
        expectCrackFree(o, w, hh);
        destroy(o);
        // Through the whole generator, eroded and with the colour map.
        Heights h2(w, hh, [](int x, int y) { return 120 + (int)(100 * std::sin(x / 7.0) * std::cos(y / 5.0)); });
        landscape_generator g2 = generatorOf(h2, w, hh);
        o = g2.generate(4, 5, 6, 1);
        expectCrackFree(o, w, hh);
        for (int f = 0; f < o->nFaces; f++) ASSERT_TRUE(o->Faces[f].nT >= 4 && o->Faces[f].nT <= 6);
        ASSERT_NE(g2.colourmap.data, nullptr);
        EXPECT_EQ(g2.colourmap.X, 8 * w);
        EXPECT_EQ(g2.colourmap.Y, 8 * hh);
        // The map has 8w by 8h pixels of four bytes; starting at 3 visits each alpha byte.
        for (size_t i = 3; i < (size_t)64 * w * hh * 4; i += 4) ASSERT_EQ(g2.colourmap.data[i], 255);
        // The caller owns the colour map, which is released with free, separately from the mesh.
        std::free(g2.colourmap.data);
        destroy(o);
    }
}

GTEST_TEST(Landscape, RainNearTheBorderAndDoubling)
{
    Heights h(4, 4, [](int x, int) { return 5 + 20 * x; });
    landscape_generator g = generatorOf(h, 4, 4);
    unsigned char stampPixels[9] = {200, 200, 200, 200, 200, 200, 200, 200, 200};
    IMAGE_DATAS stamp{stampPixels, 3, 3, 0, 1};
    g.do_rain(h.pixels.data(), 0, 0, 10, &stamp);  // digs 10 where it reaches: (0..1, 0..1)
    // Indexed by row, then column. The 3 by 3 stamp centred on the corner pixel keeps only its
    // part inside the image; 25 drops to 15, while 5 stops at 0 instead of wrapping round.
    const int expected[4][4] = {{0, 15, 45, 65}, {0, 15, 45, 65}, {5, 25, 45, 65}, {5, 25, 45, 65}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(h.pixels[4 * (y * 4 + x)], expected[y][x]) << x << " " << y;
            EXPECT_EQ(h.pixels[4 * (y * 4 + x) + 2], expected[y][x]);
        }
    Heights small(2, 2, [](int x, int y) { return 10 + 10 * x + 20 * y; });
    unsigned char* d = doublecheese(small.pixels.data(), 2, 2);
    // Pixels in between are averages: 15 lies between 10 and 20, and 25 is the mean of all four.
    // The last column and row have no further neighbour and repeat the source pixel.
    const int doubled[4][4] = {{10, 15, 20, 20}, {20, 25, 30, 20}, {30, 35, 40, 40}, {30, 30, 40, 40}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(d[4 * (y * 4 + x)], doubled[y][x]) << x << " " << y;
    // The doubled image is a new array that belongs to the caller.
    delete[] d;
}

}  // namespace
