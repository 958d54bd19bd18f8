// Symmetry depth field: vertices pushed along an axis by a field grown from the silhouette.
#include "pointcloud/symmetrydepth.h"

#include "remesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A sphere of radius 1 flattened to 0.2 along z: a shape to thicken along z.
ObjectPtr Lens()
{
    ObjectPtr o(new CObject3D());
    o->Sphere(1.0f, 16);
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Stok.z *= 0.2f;
        o->Vertices[v].tag2 = 0;
    }
    return o;
}

// 0.333 x the diagonal across the axis, as the displacement scales by it.
float Across(const CObject3D* o)
{
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
    }
    return 0.333f * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]));
}

}  // namespace

TEST(SymmetryDepth, EveryFreeVertexMovesAtLeastItsRimStep)
{
    ObjectPtr o = Lens();
    std::vector<float> before;
    for (int v = 0; v < o->nVertices; v++) before.push_back(o->Vertices[v].Stok.z);
    const float L = Across(o.get());
    o->Modified = 0;
    SymetryDepthField(o.get(), 2);
    EXPECT_EQ(o->Modified, 1);
    const float least = 288 * L * 0.0378f / 512, most = (288 + 8 * 287) * L * 0.0378f / 512;
    int deep = 0;
    for (int v = 0; v < o->nVertices; v++) {
        const float moved = before[(size_t)v] - o->Vertices[v].Stok.z;  // c is negative: towards -z
        EXPECT_GE(moved, least * 0.999f) << v;
        EXPECT_LE(moved, most * 1.001f) << v;
        deep += moved > 4 * least;
        EXPECT_EQ(o->Vertices[v].tag, 0);
    }
    EXPECT_GT(deep, 0);  // the middle of the shape moves furthest
}

TEST(SymmetryDepth, HeldRimAndOtherClasses)
{
    ObjectPtr o = Lens();
    const int held = 2 + 5, odd = 2 + 8 * 16 + 3;  // a vertex of the first ring, one further on
    o->Vertices[held].tag2 = 1;
    o->Vertices[odd].tag2 = 5;
    std::vector<CVector> before;
    for (int v = 0; v < o->nVertices; v++) before.push_back(o->Vertices[v].Stok);
    const float L = Across(o.get());
    SymetryDepthField(o.get(), 2);
    EXPECT_EQ(o->Vertices[held].Stok.z, before[held].z);
    EXPECT_EQ(o->Vertices[held].tag, 1);
    EXPECT_EQ(o->Vertices[odd].Stok.z, before[odd].z);
    EXPECT_EQ(o->Vertices[odd].tag, 5);
    int rim = 0;
    for (int v = 0; v < o->nVertices; v++) {
        if (o->Vertices[v].tag != 2) continue;
        rim++;
        const float moved = before[(size_t)v].z - o->Vertices[v].Stok.z;
        EXPECT_GE(moved, 288 * L * 0.0225f / 512 * 0.999f);
        EXPECT_LE(moved, (288 + 8 * 287) * L * 0.0225f / 512 * 1.001f);
        EXPECT_EQ(o->Vertices[v].Stok.x, before[(size_t)v].x);  // only along the axis
    }
    EXPECT_GE(rim, 3);
}

TEST(SymmetryDepth, FlatBoxesAreLeftAlone)
{
    ObjectPtr o = Lens();
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.z = 0;
    o->Modified = 0;
    SymetryDepthField(o.get(), 2);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Stok.z, 0);
    EXPECT_EQ(o->Modified, 0);
}

TEST(SymmetryDepth, WeigthSDFValues)
{
    std::vector<float> empty(16 * 16, 0.0f), full(16 * 16, 1.0f);
    struct Case {
        std::vector<float>* field;
        int n;
        float d, value;
    } cases[] = {
        {&empty, 5, 2, (5 + 8) * 0.333f / 2 * 0.09f},  // every direction meets an empty cell at once
        {&full, 5, 2, 5 * 0.333f / 2 * 0.09f},         // none does
        {&empty, 1, 1, 1 * 0.333f * 0.09f},            // n of 1: no step is taken
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(weigthSDF(c.field->data(), 8, 8, 0, 16, c.n, c.d), c.value) << c.n;
    // From a corner the directions leaving the field find nothing there.
    std::vector<float> f = full;
    f[(size_t)0 * 16 + 3] = 0;  // three steps along +x from (0, 0)
    EXPECT_FLOAT_EQ(weigthSDF(f.data(), 0, 0, 0, 16, 10, 1), (10 + 3) * 0.333f * 0.09f);
}
