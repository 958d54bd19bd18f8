#include "mesh/grid.h"

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// A 4 x 4 x 4 grid over [0, 3]^3 (cell coordinate = truncated position) whose cell k lists k,
// and then the pairs (cell, index) of `more`.
std::unique_ptr<GridObject3D> numbered(const std::vector<std::pair<int, int>>& more = {})
{
    std::unique_ptr<GridObject3D> g(new GridObject3D);
    g->nx = g->ny = g->nz = 4;
    g->Min = V(0, 0, 0);
    g->Max = V(3, 3, 3);
    g->Size = V(3, 3, 3);
    std::vector<std::pair<int, int>> listing;
    for (int k = 0; k < 64; k++) listing.push_back({k, k});
    listing.insert(listing.end(), more.begin(), more.end());
    g->SetCells(listing);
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
    g = numbered({{1, 21}});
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

// A vertex on a cell boundary, where the division of the listing and a multiplication by the
// reciprocal of the size round to different cells: a box with that vertex as its corner finds it.
TEST(GridLookup, BoxCornerOnACellBoundary)
{
    std::mt19937 rng(1120);
    std::uniform_real_distribution<float> u(0.1f, 50.0f), lo(-20.0f, 20.0f);
    int found = 0;
    for (int k = 0; k < 20000 && found < 20; k++) {
        float mn = lo(rng), size = u(rng);
        int n = 64, cell = 1 + k % 62;
        float c = mn + (float)cell * size / (float)(n - 1);
        float division = (c - mn) * (float)(n - 1) / size, reciprocal = (c - mn) * (float)(n - 1) * (1.0f / size);
        if ((int)division == (int)reciprocal) continue;
        found++;
        std::unique_ptr<GridObject3D> g(new GridObject3D);
        g->nx = g->ny = g->nz = n;
        g->Min = V(mn, mn, mn);
        g->Size = V(size, size, size);
        g->Max = V(mn + size, mn + size, mn + size);
        CVector p = V(c, c, c);
        g->SetCells({{g->CellOf(p), 7}});
        std::vector<int> out(16);
        CVector high = V(mn + size, mn + size, mn + size);
        EXPECT_EQ(g->GetList(out.data(), p, high, 16), 1) << k;  // p as the low corner
        EXPECT_EQ(g->GetList(out.data(), g->Min, p, 16), 1) << k;  // p as the high corner
    }
    EXPECT_GT(found, 0);
}

// Boxes between two vertices of random point meshes, and boxes round single vertices: the box
// lookup finds every vertex inside the box, as a scan of all vertices does, corners included.
TEST(GridLookup, BoxLookupFindsWhatAScanFinds)
{
    std::mt19937 rng(112);
    for (int m = 0; m < 6; m++) {
        std::uniform_real_distribution<float> u(-3.0f + m, 2.0f + 2 * m);
        const int nv = 600;
        CObject3D* o = new CObject3D;
        o->Init(nv, nv / 3);
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * nv);
        std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (nv / 3));
        for (int i = 0; i < nv; i++) o->Vertices[i].Stok = V(u(rng), u(rng) * 0.7f, u(rng) * 1.3f);
        for (int j = 0; j < nv / 3; j++) o->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
        o->SetFaces();
        std::unique_ptr<GridObject3D> g(new GridObject3D);
        g->Affect(o, m % 2 ? 666 : 1);
        std::vector<int> out(64 * nv);
        std::uniform_int_distribution<int> pick(0, nv - 1);
        for (int k = 0; k < 200; k++) {
            CVector a = o->Vertices[pick(rng)].Stok, b = o->Vertices[pick(rng)].Stok;
            if (k % 3 == 0) b = a;  // a box of one point: its own vertex
            CVector lo = V(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
            CVector hi = V(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
            int n = g->GetList(out.data(), lo, hi, (int)out.size());
            std::vector<int> got(out.begin(), out.begin() + n);
            std::sort(got.begin(), got.end());
            for (int i = 0; i < nv; i++) {
                const CVector& p = o->Vertices[i].Stok;
                if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y || p.z < lo.z || p.z > hi.z) continue;
                EXPECT_TRUE(std::binary_search(got.begin(), got.end(), i)) << "mesh " << m << " box " << k << " vertex " << i;
            }
        }
        fixtures::destroy(o);
    }
}
