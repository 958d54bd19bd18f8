#include "mesh/grid.h"

#include <gtest/gtest.h>

#include <memory>

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

int listed(const GridObject3D& g)
{
    int n = 0;
    for (const CList<int>& c : g.Cells) n += c.count;
    return n;
}

TEST(Grid, CoarseMeshFoldsIntoTheFirstEntry)
{
    // Mean edge longer than a quarter of the diagonal: no cell on the longest axis.
    CObject3D* o = fixtures::make({{0, 0, 0}, {4, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->Affect(o, 1);
    EXPECT_EQ(g->nx, 0);
    EXPECT_EQ(g->Cells[0].count, 3);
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
        for (CElement<int>* n = g->Cells[e].first; n; n = n->next) found = found || n->data == i;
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
        for (int c = 0; c < GridObject3D::MaxCells * GridObject3D::MaxCells * GridObject3D::MaxCells; c++) {
            const CElement<int>* a = plain->Cells[c].first;
            const CElement<int>* b = asked->Cells[c].first;
            for (; a && b; a = a->next, b = b->next) ASSERT_EQ(a->data, b->data) << c;
            ASSERT_TRUE(!a && !b) << c;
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
