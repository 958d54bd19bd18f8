// The height map of an object seen from below: brightest where a bulging grid is lowest, the
// same whatever the winding, uncovered pixels 0, flat objects.
#include "editor/tests/memoryscene.h"
#include "editor/tool_bumpmap.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace bumpmap_test {

// An n x n grid over x and z in [0, n], its height y = -k (1 - r^2) about the middle (the world's
// up is -y: a bump upward), or flat for k 0.
CObject3D* Bulge(int n, float k) {
    CObject3D* o = memoryscene::MappedGrid(n, n, 0);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        const float x = v.Stok.x, z = v.Stok.y;
        const float r2 = ((x - n / 2.0f) * (x - n / 2.0f) + (z - n / 2.0f) * (z - n / 2.0f)) / (n * n / 4.0f);
        v.Stok = vmake(x, -k * std::max(0.0f, 1 - r2), z);
    }
    return o;
}

std::vector<unsigned char> Map(CObject3D* o, int w, int h) {
    unsigned char* m = CreateBumpMapFromObject(o, w, h);
    EXPECT_NE(m, nullptr);
    std::vector<unsigned char> v(m, m + (size_t)w * h);
    std::free(m);
    return v;
}

TEST(BumpFromObject, BrightestWhereTheGridIsLowestWhateverTheWinding) {
    CObject3D* o = Bulge(16, 2);
    const std::vector<unsigned char> m = Map(o, 64, 64);
    // The top of the bump (smallest y) is the lowest surface: 255 at the middle, about 0 at the
    // corners (the flat part lies at the top of the box).
    EXPECT_GE(m[32 * 64 + 32], 250);
    EXPECT_LE(m[2 * 64 + 2], 5);
    EXPECT_GT(m[32 * 64 + 32], m[32 * 64 + 16]);
    EXPECT_GT(m[32 * 64 + 16], m[32 * 64 + 4]);
    for (int i = 0; i < o->nFaces; i++) std::swap(o->Faces[i].v1, o->Faces[i].v2);
    o->SetFaces();
    EXPECT_EQ(Map(o, 64, 64), m);
    memoryscene::FreeObject(o);
}

TEST(BumpFromObject, UncoveredPixelsAndFlatObjects) {
    // Half the grid's faces gone: the pixels they covered get 0, not a wrapped low byte.
    CObject3D* o = Bulge(8, 1);
    const std::vector<unsigned char> whole = Map(o, 32, 32);
    o->nFaces = o->nFaces / 2;
    const std::vector<unsigned char> half = Map(o, 32, 32);
    int zero = 0;
    for (size_t k = 0; k < half.size(); k++) zero += half[k] == 0 && whole[k] != 0;
    EXPECT_GT(zero, 300);
    o->nFaces *= 2;
    // No extent in y: every covered pixel at the bottom.
    CObject3D* flat = Bulge(8, 0);
    const std::vector<unsigned char> f = Map(flat, 32, 32);
    EXPECT_EQ(f[16 * 32 + 16], 255);
    // No extent in z: a flat map, and no crash.
    for (int i = 0; i < flat->nVertices; i++) flat->Vertices[i].Stok.z = 1;
    const std::vector<unsigned char> line = Map(flat, 32, 32);
    for (unsigned char b : line) ASSERT_EQ(b, 0);
    EXPECT_EQ(CreateBumpMapFromObject(flat, 0, 10), nullptr);
    EXPECT_EQ(CreateBumpMapFromObject(nullptr, 10, 10), nullptr);
    memoryscene::FreeObject(o);
    memoryscene::FreeObject(flat);
}

}  // namespace bumpmap_test
