// Vertex rings: the level circle of a 16-segment tube of square quads, the upright line, the
// union over vertices lying on the picked one, rings too short to count, and open edges.
#include "modelfixtures.h"

#include "modelling/ringselect.h"

#include <cmath>
#include <vector>

using namespace mfix;

namespace {

// An open tube of `seg` square quads round (radius 1, quads as tall as wide) and `rows` rows,
// centred on x = cx; vertex r * seg + s is at row r, column s.
CObject3D* tube(int seg, int rows, float cx = 0)
{
    const float side = 2 * std::sin(3.14159265f / (float)seg);
    CObject3D* o = new CObject3D;
    o->Init(seg * (rows + 1), 2 * seg * rows);
    for (int r = 0; r <= rows; r++)
        for (int s = 0; s < seg; s++) {
            const float a = 6.2831853f * (float)s / (float)seg;
            o->Vertices[r * seg + s].Stok = vmake(cx + std::cos(a), side * (float)r, std::sin(a));
            o->Vertices[r * seg + s].tag2 = 0;
        }
    int f = 0;
    for (int r = 0; r < rows; r++)
        for (int s = 0; s < seg; s++) {
            const int a = r * seg + s, b = r * seg + (s + 1) % seg, c = a + seg, d = b + seg;
            o->Faces[f++].Init(a, d, b);
            o->Faces[f++].Init(a, c, d);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

std::vector<int> selection(const CObject3D* o)
{
    std::vector<int> s;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) s.push_back(v);
    return s;
}

}  // namespace

TEST(RingSelect, LevelCircleOfATube)
{
    CObject3D* o = tube(16, 4);
    SelectVerticesRing(o, 2 * 16 + 5);
    std::vector<int> want;
    for (int s = 0; s < 16; s++) want.push_back(2 * 16 + s);
    EXPECT_EQ(selection(o), want);
    EXPECT_EQ(maxring, 17);  // the start twice, at both ends of the path
    release(o);
}

// Two tubes side by side touching along one vertical line: the picked vertex of the first lies
// on a vertex of the second, and both circles are selected.
TEST(RingSelect, UnionOverCoincidentVertices)
{
    CObject3D* a = tube(16, 3);
    CObject3D* b = tube(16, 3, 2);
    CObject3D* o = new CObject3D;
    o->Init(a->nVertices + b->nVertices, a->nFaces + b->nFaces);
    for (int v = 0; v < a->nVertices; v++) o->Vertices[v] = a->Vertices[v];
    for (int v = 0; v < b->nVertices; v++) o->Vertices[a->nVertices + v] = b->Vertices[v];
    for (int f = 0; f < a->nFaces; f++) o->Faces[f] = a->Faces[f];
    for (int f = 0; f < b->nFaces; f++) {
        const CFace& F = b->Faces[f];
        o->Faces[a->nFaces + f].Init(F.v0 + a->nVertices, F.v1 + a->nVertices, F.v2 + a->nVertices);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    placed(o);
    // Vertex (1, y, 0) of the first tube (column 0) is vertex (2 - 1, y, 0) of the second
    // (column 8).
    SelectVerticesRing(o, 16 * 1 + 0);
    const std::vector<int> got = selection(o);
    EXPECT_EQ(got.size(), 32u);
    for (int v : got) {
        const int local = v < a->nVertices ? v : v - a->nVertices;
        EXPECT_EQ(local / 16, 1) << v;
    }
    release(a);
    release(b);
    release(o);
}

TEST(RingSelect, UprightAndShortRings)
{
    // A tube's upright walk cannot close (it is open at both ends): nothing is selected.
    CObject3D* o = tube(16, 4);
    SelectVerticesRingY(o, 2 * 16 + 5);
    EXPECT_TRUE(selection(o).empty());
    release(o);
    // A single triangle: the only closed path steps back to the start (two vertices).
    CObject3D* t = new CObject3D;
    t->Init(3, 1);
    t->Vertices[0].Stok = vmake(0, 0, 0);
    t->Vertices[1].Stok = vmake(1, 0, 0);
    t->Vertices[2].Stok = vmake(0, 1, 0);
    for (int v = 0; v < 3; v++) t->Vertices[v].tag2 = 0;
    t->Faces[0].Init(0, 2, 1);
    t->SetFaces();
    t->CalculateNormals(-1);
    placed(t);
    SelectVerticesRing(t, 0);
    EXPECT_TRUE(selection(t).empty());
    release(t);
}

TEST(RingSelect, OpenEdges)
{
    CObject3D* c = cube();
    for (int v = 0; v < c->nVertices; v++) c->Vertices[v].tag2 = 1;
    SelectVerticesCut(c);
    EXPECT_TRUE(selection(c).empty());
    release(c);
    CObject3D* g = new CObject3D;
    g->FlatGrid(4, 4, 4);  // 5 x 5 vertices
    placed(g);
    SelectVerticesCut(g);
    int border = 0;
    for (int v = 0; v < g->nVertices; v++) {
        const CVector& p = g->Vertices[v].Stok;
        const bool edge = std::fabs(std::fabs(p.x) - 2) < 1e-4f || std::fabs(std::fabs(p.z) - 2) < 1e-4f;
        EXPECT_EQ(g->Vertices[v].tag2 != 0, edge) << v;
        border += edge;
    }
    EXPECT_EQ(border, 16);
    release(g);
}
