#include "mesh/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

int listed(const GridObject3D& g)
{
    int n = 0;
    for (int e = 0; e < GridObject3D::Entries; e++) n += g.Cell(e).size();
    EXPECT_EQ(n, g.Listed());
    return n;
}

TEST(Grid, CoarseMeshFoldsIntoTheFirstEntry)
{
    // Mean edge longer than a quarter of the diagonal: no cell on the longest axis.
    CObject3D* o = fixtures::make({{0, 0, 0}, {4, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->Affect(o, 1);
    EXPECT_EQ(g->nx, 0);
    EXPECT_EQ(g->Cell(0).size(), 3);
    EXPECT_EQ(listed(*g), 3);
    fixtures::destroy(o);
}

TEST(Grid, Mode666HasSixtyFourCellsAndVerticesStayInside)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {8, 0, 0}, {0, 2, 0}, {8, 2, 1}}, {{0, 1, 2}, {1, 3, 2}});
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->Affect(o, 666);
    EXPECT_EQ(g->nx, 64);
    EXPECT_EQ(g->ny, 16);
    EXPECT_EQ(g->nz, 8);
    EXPECT_EQ(listed(*g), 4);  // no neighbour listing outside mode 0
    // the vertex at the largest x sits in cell nx - 2
    EXPECT_EQ(g->CellOf(o->Vertices[1].Stok) % g->nx, 62);
    fixtures::destroy(o);
}

TEST(Grid, CubeBoxGetsEqualCountsAndMode0ListsBoundaryNeighbours)
{
    CObject3D* o = fixtures::cube();
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->Affect(o, 0);
    EXPECT_EQ(g->nx, g->ny);
    EXPECT_EQ(g->ny, g->nz);
    EXPECT_GE(listed(*g), 8);
    for (int i = 0; i < o->nVertices; i++) {
        int e = g->CellOf(o->Vertices[i].Stok);
        bool found = false;
        for (int v : g->Cell(e)) found = found || v == i;
        EXPECT_TRUE(found) << i;
    }
    g->FreeCells();
    EXPECT_EQ(listed(*g), 0);
    fixtures::destroy(o);
}

int gridCalls = 0, gridStopAt = 0;
bool gridStop() { return ++gridCalls == gridStopAt; }

// The listing asking a stop lists what the plain one lists, cell by cell in the same order, when
// the stop never answers true; once it does, false with every cell freed.
TEST(Grid, ListingAskingAStop)
{
    const int n = 200000;
    CObject3D* o = new CObject3D;
    o->Init(n, 0);
    for (int i = 0; i < n; i++) o->Vertices[i].Stok.Init((float)(i % 500), (float)(i / 500 % 400), (float)(i % 7));
    for (int mode : {666, 0}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<GridObject3D> plain(new GridObject3D), asked(new GridObject3D);
        plain->Affect(o, mode);
        gridCalls = 0;
        gridStopAt = -1;
        ASSERT_TRUE(asked->Affect(o, mode, gridStop));
        const int asks = gridCalls;
        EXPECT_GE(asks, 4);
        EXPECT_EQ(listed(*asked), listed(*plain));
        for (int c = 0; c < GridObject3D::Entries; c++) {
            const GridObject3D::Span a = plain->Cell(c), b = asked->Cell(c);
            ASSERT_EQ(std::vector<int>(a.begin(), a.end()), std::vector<int>(b.begin(), b.end())) << c;
            ASSERT_TRUE(std::is_sorted(a.begin(), a.end())) << c;  // a cell lists in index order
        }
        plain->FreeCells();
        for (int at = 1; at <= asks; at++) {
            asked->FreeCells();
            gridCalls = 0;
            gridStopAt = at;
            EXPECT_FALSE(asked->Affect(o, mode, gridStop)) << at;
            EXPECT_EQ(listed(*asked), 0) << at;
        }
        asked->FreeCells();
    }
    fixtures::destroy(o);
}

}  // namespace
