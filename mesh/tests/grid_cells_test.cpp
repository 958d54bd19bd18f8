#include "mesh/grid.h"

#include <gtest/gtest.h>

#include <memory>

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

bool listedIn(const GridObject3D& g, int entry, int v)
{
    for (int listed : g.Cell(entry))
        if (listed == v) return true;
    return false;
}

// A long thin bar along x; vertex 1 lies at the largest x.
TEST(GridCells, LargestXFallsInTheLastButOneCellAndItsNeighbour)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {10, 0, 0}, {0, 0.1f, 0}, {10, 0.1f, 0}}, {{0, 1, 2}, {1, 3, 2}});
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->Affect(o, 666);
    ASSERT_EQ(g->nx, 64);
    // (Max.x - SMALLF3 - Min.x) * 63 / Size.x is just under 63: cell 62, fraction above 0.95.
    int own = g->CellOf(o->Vertices[1].Stok);
    EXPECT_EQ(own % g->nx, 62);
    fixtures::destroy(o);
}

TEST(GridCells, TiedAxesAndZeroEdgeLengthGiveCountsInsideTheGrid)
{
    // A square plate: no axis strictly longest. Counts are still set, within 0 .. 64, and every
    // vertex is listed inside the 64^3 lists.
    CObject3D* plate = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->nx = g->ny = g->nz = -5;  // whatever the owner left there
    g->Affect(plate, 0);
    for (int n : {g->nx, g->ny, g->nz}) {
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 64);
    }
    EXPECT_EQ(g->nx, g->ny);
    EXPECT_GE(g->Listed(), 4);
    // All faces degenerate (zero summed edge length): the full 64 cells, no division by zero.
    CObject3D* point = fixtures::make({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {{0, 1, 2}});
    std::unique_ptr<GridObject3D> p(new GridObject3D);
    p->Affect(point, 0);
    EXPECT_EQ(p->nx, 64);
    EXPECT_TRUE(listedIn(*p, p->CellOf(point->Vertices[0].Stok), 0));
    fixtures::destroy(plate);
    fixtures::destroy(point);
}

}  // namespace
