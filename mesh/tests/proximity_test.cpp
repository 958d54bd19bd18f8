/*
 * Checks three queries of CObject3D: whether two placed cubes count as linked, whether two edges
 * share a line, and which integer codes vertex positions get. For the first, placed fills Calc and
 * BoxMinMax by hand before Linked runs. The other tests pass points directly or fill Stok.
 */
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include "mesh/tests/mesh_fixtures.h"

#include <cmath>

namespace {

void placed(CObject3D& o, float dx)
{
    o.Cube(1, 1, 1);
    // The box starts inside out so that the first vertex replaces both ends of an axis. The order
    // is min, max for x, then y, then z.
    float b[6] = {1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
    for (int i = 0; i < o.nVertices; i++) {
        CVertex& v = o.Vertices[i];
        v.Calc = v.Stok;
        v.Calc.x += dx;
        const float c[3] = {v.Calc.x, v.Calc.y, v.Calc.z};
        for (int k = 0; k < 3; k++) {
            b[2 * k] = std::fmin(b[2 * k], c[k]);
            b[2 * k + 1] = std::fmax(b[2 * k + 1], c[k]);
        }
    }
    for (int k = 0; k < 6; k++) o.Rare->BoxMinMax[k] = b[k];
}

using fixtures::V;

}  // namespace

TEST(Proximity, LinkedCubes)
{
    const struct {
        float dx;
        bool linked;
    } cases[] = {{1.05f, true}, {1.2f, false}, {5.0f, false}, {0.0f, true}};
    for (auto& c : cases) {
        CObject3D a, b;
        placed(a, 0);
        placed(b, c.dx);
        EXPECT_EQ(a.Linked(&b), c.linked) << c.dx;
        a.Free();
        b.Free();
    }
}

TEST(Proximity, EdgesOnOneLine)
{
    CObject3D o;
    // Edges may lie apart along the line, as 0..1 and 3..4 do. A sideways offset of 0.05 passes
    // and 0.2 fails, and a zero-length edge fails even on the line.
    EXPECT_TRUE(o.EdgeConfondue(V(0, 0, 0), V(1, 0, 0), V(3, 0, 0), V(4, 0, 0)));
    EXPECT_TRUE(o.EdgeConfondue(V(0, 0, 0), V(1, 0, 0), V(0, 0.05f, 0), V(1, 0.05f, 0)));
    EXPECT_FALSE(o.EdgeConfondue(V(0, 0, 0), V(1, 0, 0), V(0, 0.2f, 0), V(1, 0.2f, 0)));
    EXPECT_FALSE(o.EdgeConfondue(V(0, 0, 0), V(1, 0, 0), V(0, 0, 0), V(0, 1, 0)));
    EXPECT_FALSE(o.EdgeConfondue(V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(2, 0, 0)));
}

TEST(Proximity, PositionCodes)
{
    CObject3D o;
    o.Init(3, 0);
    o.Vertices[0].Stok.Init(0, 0, 0);
    o.Vertices[1].Stok.Init(0.49f, 0, 0);
    o.Vertices[2].Stok.Init(0, 2, 0);
    // At scale 128, x = 0.49 gives 62.72, and the second code is 62 above the first: the fraction
    // is dropped.
    EXPECT_NEAR(o.SetTagTopo(), 128.0f, 1e-3);
    EXPECT_EQ(o.Vertices[0].tag2, 67240192);
    EXPECT_EQ(o.Vertices[1].tag2, 67240254);
    o.Free();

    CObject3D z;
    z.Init(1, 0);
    z.Vertices[0].Stok.Init(0, 0, 0);
    z.SetTagTopo();
    EXPECT_EQ(z.Vertices[0].tag2, 67240192);
    z.Free();
    CObject3D e;
    EXPECT_TRUE(std::isinf(e.SetTagTopo()));
}
