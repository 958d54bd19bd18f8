#include "mesh/grid.h"

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// A 4 x 4 x 4 grid over [0, 3]^3 (cell coordinate = truncated position) whose cell k lists k.
std::unique_ptr<GridObject3D> numbered()
{
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->nx = g->ny = g->nz = 4;
    g->Min = V(0, 0, 0);
    g->Max = V(3, 3, 3);
    g->Size = V(3, 3, 3);
    for (int k = 0; k < 64; k++) g->Cells[k].Add(k);
    return g;
}

std::vector<int> around(GridObject3D& g, CVector p, int capacity = 1000)
{
    std::vector<int> out(std::max(capacity, 1));
    int n = g.GetList(out.data(), p, capacity);
    out.resize(n);
    return out;
}

std::vector<int> over(GridObject3D& g, CVector a, CVector b, int capacity = 1000)
{
    std::vector<int> out(std::max(capacity, 1));
    int n = g.GetList(out.data(), a, b, capacity);
    out.resize(n);
    return out;
}

// A sphere of radius r and n divisions moved off the origin by (x, y, z).
CObject3D* shiftedSphere(float r, int n, float x, float y, float z)
{
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Stok.x += x;
        o->Vertices[i].Stok.y += y;
        o->Vertices[i].Stok.z += z;
    }
    o->Calculate();
    return o;
}

}  // namespace

TEST(GridLookup, CellsAroundAPoint)
{
    auto g = numbered();
    struct Case {
        CVector p;
        int cells;
        int first;  // first entry written: x outer, z inner
    } cases[] = {
        {V(1.5f, 1.5f, 1.5f), 27, 0},      // inner cell (1, 1, 1)
        {V(0.1f, 0.1f, 0.1f), 8, 0},       // corner cell
        {V(-50, -50, -50), 8, 0},          // clamped to the low corner
        {V(2.5f, 0.5f, 1.5f), 18, 1 * 1 + 0 * 4 + 0 * 16},  // x cell 2: x 1..3, y 0..1, z 0..2
    };
    for (const Case& c : cases) {
        std::vector<int> r = around(*g, c.p);
        EXPECT_EQ((int)r.size(), c.cells);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0], c.first);
    }
    // z varies fastest in the output order.
    std::vector<int> r = around(*g, V(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(r, (std::vector<int>{0, 16, 4, 20, 1, 17, 5, 21}));
}

TEST(GridLookup, CellsOverABox)
{
    auto g = numbered();
    EXPECT_EQ(over(*g, V(0, 0, 0), V(3, 3, 3)).size(), 64u);
    EXPECT_EQ(over(*g, V(1.2f, 1.2f, 1.2f), V(1.8f, 1.8f, 1.8f)), std::vector<int>{21});
    EXPECT_TRUE(over(*g, V(0, 2.5f, 0), V(3, 1.5f, 3)).empty());  // low corner above high on y
    // A vertex listed in two visited cells is written twice.
    g->Cells[1].Add(21);
    std::vector<int> r = over(*g, V(1.2f, 0, 0), V(1.8f, 1.8f, 1.8f));
    EXPECT_EQ(std::count(r.begin(), r.end(), 21), 2);
}

TEST(GridLookup, CapacityBoundsTheOutput)
{
    auto g = numbered();
    std::vector<int> out(10, -7);
    CVector p = V(1.5f, 1.5f, 1.5f), a = V(0, 0, 0), b = V(3, 3, 3);
    EXPECT_EQ(g->GetList(out.data(), p, 5), 5);
    EXPECT_EQ(out[5], -7);
    EXPECT_EQ(g->GetList(out.data(), a, b, 7), 7);
    EXPECT_EQ(out[7], -7);
    EXPECT_EQ(g->GetList(out.data(), p, 0), 0);
}

TEST(GridLookup, DegenerateGrids)
{
    // Zero size on an axis: no division by zero, every cell of that axis is 0.
    auto g = numbered();
    g->Size.y = 0;
    EXPECT_EQ(around(*g, V(1.5f, 1.5f, 1.5f)).size(), 18u);
    EXPECT_EQ(over(*g, V(0, 0, 0), V(3, 3, 3)).size(), 16u);

    // A grid that Affect left without cells on an axis still finds its vertices, each once.
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace));
    o->Vertices[0].Stok = V(0, 0, 0);
    o->Vertices[1].Stok = V(4, 0, 0);
    o->Vertices[2].Stok = V(0, 1, 0);
    o->Faces[0].Init(0, 1, 2);
    o->SetFaces();
    std::unique_ptr<GridObject3D> f(new GridObject3D);
    f->Affect(o, 1);
    ASSERT_EQ(f->nx, 0);
    std::vector<int> r = around(*f, V(1, 0, 0));
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, (std::vector<int>{0, 1, 2}));
    r = over(*f, V(-1, -1, -1), V(5, 5, 5));
    EXPECT_EQ(r.size(), 3u);
    fixtures::destroy(o);
}

TEST(GridLookup, EveryVertexIsFoundAroundItself)
{
    CObject3D* s = shiftedSphere(1.0f, 12, 0.3f, -0.2f, 0.1f);
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->Affect(s, 0);
    std::vector<int> out(8 * s->nVertices + 64);
    for (int i = 0; i < s->nVertices; i++) {
        int n = g->GetList(out.data(), s->Vertices[i].Stok, (int)out.size());
        EXPECT_NE(std::find(out.begin(), out.begin() + n, i), out.begin() + n) << i;
    }
    CVector lo = V(-5, -5, -5), hi = V(5, 5, 5);
    int n = g->GetList(out.data(), lo, hi, (int)out.size());
    std::vector<int> all(out.begin(), out.begin() + n);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    EXPECT_EQ((int)all.size(), s->nVertices);
    fixtures::destroy(s);
}
