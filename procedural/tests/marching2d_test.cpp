#include "procedural/marching2d.h"

#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/tests/shapecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// An RGBA mask drawn by ImageMagick.
std::vector<char> mask(const std::string& draw, int w, int h, const char* name)
{
    const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:black -fill white " + draw +
                            " PNG32:" + name + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    IMAGE_DATAS im{};
    READ_PNG(name, &im, 0);
    std::vector<char> px;
    if (!im.data) return px;
    EXPECT_EQ(im.X, w);
    EXPECT_EQ(im.Y, h);
    EXPECT_EQ(im.Grey, 0);
    px.assign((char*)im.data, (char*)im.data + (size_t)w * h * 4);
    free(im.data);
    return px;
}

double area2(const CObject3D& o, const CFace& f)
{
    return shapecheck::normalOf(const_cast<CObject3D*>(&o), f).Norme();
}

double area(const CObject3D& o)
{
    return shapecheck::area(&o);
}

std::vector<bool> used(const CObject3D& o)
{
    std::vector<bool> u((size_t)o.nVertices, false);
    for (int i = 0; i < o.nFaces; i++) u[(size_t)o.Faces[i].v0] = u[(size_t)o.Faces[i].v1] = u[(size_t)o.Faces[i].v2] = true;
    return u;
}

void release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

GTEST_TEST(Marching2D, EmptyFullAndRefused)
{
    std::vector<char> black((size_t)32 * 32 * 4, 0), white((size_t)32 * 32 * 4, (char)255);
    EXPECT_EQ(Marching2D(black.data(), 32, 32, 4, 0, 0), nullptr);
    EXPECT_EQ(Marching2DCCC(black.data(), 32, 32, 4), nullptr);
    CObject3D* o = Marching2D(white.data(), 32, 32, 4, 3, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nFaces, 2 * 7 * 7);
    EXPECT_EQ(o->Faces[0].nT, 3);
    EXPECT_EQ(o->Status, 2);
    for (int i = 0; i < o->nFaces; i++) ASSERT_GT(o->Faces[i].Norm.y, 0.99f);
    release(o);
    o = Marching2DCCC(white.data(), 32, 32, 4);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nFaces, 2 * 7 * 7);
    // The sprite mesh is centred: its mapping runs from -0.5.
    float umin = 1;
    for (int i = 0; i < o->nVertices; i++) umin = std::fmin(umin, o->Vertices[i].Map.x);
    EXPECT_NEAR(umin, -0.5f, 1e-6f);
    release(o);
    for (int grid : {0, -1, 33})
        EXPECT_EQ(Marching2D(white.data(), 32, 32, grid, 0, 0), nullptr) << grid;
    EXPECT_EQ(Marching2D(nullptr, 32, 32, 4, 0, 0), nullptr);
    EXPECT_EQ(Marching2D(white.data(), 0, 32, 4, 0, 0), nullptr);
}

GTEST_TEST(Marching2D, StepEdgeCrossesOnThePixelBoundary)
{
    // White from column 10 on: the walks along the rows stop on column 10; the diagonal walk stops
    // on the first black pixel it meets (column 9).
    std::vector<char> px((size_t)32 * 32 * 4, 0);
    for (int y = 0; y < 32; y++)
        for (int x = 10; x < 32; x++) px[((size_t)y * 32 + x) * 4] = (char)255;
    CObject3D* o = Marching2D(px.data(), 32, 32, 8, 0, 0);
    ASSERT_NE(o, nullptr);
    float xmin = 1e9f;
    const std::vector<bool> u = used(*o);
    for (int i = 0; i < o->nVertices; i++)
        if (u[(size_t)i]) xmin = std::fmin(xmin, o->Vertices[i].Map.x);
    EXPECT_NEAR(xmin, 9.0f / 32.0f, 1e-6f);
    int onTen = 0;
    for (int i = 0; i < o->nVertices; i++) onTen += o->Vertices[i].Map.x == 10.0f / 32.0f;
    EXPECT_GE(onTen, 6);
    // The covered area: about x = 10 to the last grid column (24) over the grid rows (0 to 24).
    const double exact = (24.0 - 10.0) / 32 * 8 * 24.0 / 32 * 8;
    EXPECT_NEAR(area(*o), exact, 0.05 * exact);
    release(o);
}

GTEST_TEST(Marching2D, DiscFromImageMagick)
{
    std::vector<char> px = mask("-draw \"circle 64,64 64,24\"", 128, 128, "disc.png");
    ASSERT_FALSE(px.empty());
    for (int grid : {4, 8}) {
        CObject3D* o = Marching2D(px.data(), 128, 128, grid, 0, 0);
        ASSERT_NE(o, nullptr);
        // A disc of radius 40 pixels: pi 40^2 of 128^2, on 8 x 8 units.
        const double exact = 3.14159265 * 40 * 40 / (128.0 * 128.0) * 64;
        EXPECT_NEAR(area(*o), exact, 0.05 * exact) << grid;
        // Faces point up, but for those a walk ending on a grid corner made flat.
        for (int i = 0; i < o->nFaces; i++)
            if (area2(*o, o->Faces[i]) > 1e-9) {
                ASSERT_GT(o->Faces[i].Norm.y, 0.99f) << grid;
            }
        for (int i = 0; i < o->nVertices; i++) ASSERT_EQ(o->Vertices[i].Stok.y, 0.0f);
        release(o);
        o = Marching2DCCC(px.data(), 128, 128, grid);
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(area(*o), exact, 0.05 * exact) << grid;
        release(o);
    }
}

GTEST_TEST(Marching2D, Reliefs)
{
    // 17 grid columns and rows: one of them through the middle.
    std::vector<char> white((size_t)68 * 68 * 4, (char)255);
    // Cone: 0.75 at the centre, -0.75 at r >= 1 (the corners); vault across x: -0.75 at both x
    // borders, 0.75 in the middle (the mesh is then centred, which shifts y as a whole).
    CObject3D* o = Marching2D(white.data(), 68, 68, 4, 0, 1);
    ASSERT_NE(o, nullptr);
    float ymax = -9, ymin = 9;
    for (int i = 0; i < o->nVertices; i++) {
        ymax = std::fmax(ymax, o->Vertices[i].Stok.y);
        ymin = std::fmin(ymin, o->Vertices[i].Stok.y);
    }
    EXPECT_NEAR(ymax - ymin, 1.5f, 1e-5f);
    release(o);
    o = Marching2D(white.data(), 68, 68, 4, 0, 5);
    ASSERT_NE(o, nullptr);
    ymin = 9;
    for (int i = 0; i < o->nVertices; i++) ymin = std::fmin(ymin, o->Vertices[i].Stok.y);
    for (int i = 0; i < o->nVertices; i++) {
        const float u = o->Vertices[i].Map.x;  // 0 to 64/68 across the grid
        if (u == 0.0f) {
            ASSERT_NEAR(o->Vertices[i].Stok.y, ymin, 1e-5f);
        }
        if (std::fabs(u - 32.0f / 68) < 1e-6f) {
            ASSERT_NEAR(o->Vertices[i].Stok.y, ymin + 1.5f, 1e-5f);
        }
    }
    release(o);
    // Flat: every y the same.
    o = Marching2D(white.data(), 68, 68, 4, 0, 0);
    ASSERT_NE(o, nullptr);
    for (int i = 0; i < o->nVertices; i++) ASSERT_EQ(o->Vertices[i].Stok.y, o->Vertices[0].Stok.y);
    release(o);
}

}  // namespace
