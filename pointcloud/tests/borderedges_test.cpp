// Border edges and the depth-camera mapping correction.
#include "pointcloud/borderedges.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// An n x n grid of unit squares in z = 0 mapped onto [0, 1]^2, optionally with its last column
// of squares on vertices of their own (touching the rest by position only).
CObject3D* grid(int n, bool split = false)
{
    const int nv = (n + 1) * (n + 1) + (split ? 2 * (n + 1) : 0), nf = 2 * n * n;
    CObject3D* o = new CObject3D();
    o->Init(nv, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    auto at = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            CVertex& v = o->Vertices[at(i, j)];
            v.Stok.Init((float)i, (float)j, 0);
            v.Map.Init((float)i / n, (float)j / n);
        }
    int extra = (n + 1) * (n + 1);
    for (int j = 0; split && j <= n; j++)
        for (int i = n - 1; i <= n; i++) o->Vertices[extra++] = o->Vertices[at(i, j)];
    int f = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            int a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            if (split && i == n - 1) {
                const int base = (n + 1) * (n + 1);
                a = base + 2 * j;
                b = a + 1;
                c = base + 2 * (j + 1);
                d = c + 1;
            }
            o->Faces[f++].Init(a, b, c);
            o->Faces[f++].Init(b, d, c);
        }
    o->SetFaces();
    return o;
}

int selected(CObject3D* o)
{
    int s = 0;
    for (int i = 0; i < o->nVertices; i++) s += o->Vertices[i].tag2;
    return s;
}

TEST(BorderEdges, BorderVerticesByPosition)
{
    CObject3D* o = grid(4);
    FlattenEdgesSelect(o, 1, 0);
    EXPECT_EQ(selected(o), 16);  // the ring of a 5 x 5 grid of vertices
    FlattenEdgesSelect(o, 2, 0);
    EXPECT_EQ(selected(o), 0);
    // Faces sharing an edge by position only are neighbours: the seam is no border.
    CObject3D* s = grid(4, true);
    FlattenEdgesSelect(s, 1, 0);
    EXPECT_EQ(selected(s), 16 + 2);  // the ring; the seam's two ends on it have two copies each
    EXPECT_EQ(s->Vertices[2].tag2, 1);  // bottom edge
    EXPECT_EQ(s->Vertices[(4 + 1) * 2 + 2].tag2, 0);  // inside, next to nothing open
    o->Free();
    delete o;
    s->Free();
    delete s;
}

TEST(BorderEdges, DecalRealSenseCases)
{
    // u = 1 becomes 0.995 and stays; a v of 0.1 becomes -0.01 and the faces at that row go; then
    // one ring along the new border goes.
    CObject3D* o = grid(10);
    const int before = o->nFaces;
    DecalRealSense(o);
    EXPECT_LT(o->nFaces, before);
    EXPECT_EQ(o->Modified, 1);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector2& m = o->Vertices[i].Map;
        EXPECT_TRUE(m.x >= 0 && m.x <= 1 && m.y >= 0 && m.y <= 1) << i;
    }
    // The mapping's arithmetic: 1.0 -> 0.995, 1.01 -> 1.0048, 0.1 -> -0.01.
    CObject3D* t = grid(1);
    t->Vertices[0].Map.Init(1.0f, 0.5f);
    t->Vertices[1].Map.Init(1.01f, 0.5f);
    t->Vertices[2].Map.Init(0.5f, 0.1f);
    t->Vertices[3].Map.Init(0.5f, 0.5f);
    DecalRealSense(t);
    // Both faces held a corner outside: nothing is kept, the object is left as it was after the
    // mapping step.
    EXPECT_NEAR(t->Vertices[0].Map.x, 0.995f, 1e-6f);
    EXPECT_NEAR(t->Vertices[1].Map.x, 1.0048f, 1e-6f);
    EXPECT_NEAR(t->Vertices[2].Map.y, -0.01f, 1e-6f);
    EXPECT_EQ(t->Vertices[0].tag2 + t->Vertices[1].tag2 + t->Vertices[2].tag2 + t->Vertices[3].tag2, 4);
    o->Free();
    delete o;
    t->Free();
    delete t;
}

}  // namespace
