// Ring selection, level moves and close-vertex merging: the cases of the operations, and the ring
// step through the position hash against the scan of every face on random meshes with seams.
#include "modelfixtures.h"

#include "modelling/rings.h"

#include <cmath>
#include <random>

using namespace mfix;

namespace {

// An n x n grid of quads in the plane y = 0 (open), cells of size 1, split into triangles.
CObject3D* grid(int n)
{
    CObject3D* g = new CObject3D;
    g->FlatGrid((float)n, (float)n, n);
    placed(g);
    g->SetF012();
    return g;
}

// The ring step of every face, scanned in face order: the definition the hash must reproduce.
template <class F>
void scanOthers(CObject3D* o, int v, F visit)
{
    const CVector p = o->Vertices[v].Stok;
    auto co = [&](int u) { return vdist2(p, o->Vertices[u].Stok) < SMALLF; };
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int m1 = -1, m2 = -1;
        if (co(f.v0)) m1 = f.v1, m2 = f.v2;
        if (co(f.v1)) m1 = f.v0, m2 = f.v2;
        if (co(f.v2)) m1 = f.v0, m2 = f.v1;
        if (m1 >= 0) visit(m1, m2);
    }
}

std::vector<int> tags(CObject3D* o)
{
    std::vector<int> t;
    for (int i = 0; i < o->nVertices; i++) t.push_back(o->Vertices[i].tag);
    return t;
}

// A random heightfield grid whose quads each have their own corner copies on some rows (seams
// met by position only).
CObject3D* seamedField(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<float> h(-0.3f, 0.3f);
    std::vector<float> height((size_t)(n + 1) * (n + 1));
    for (float& y : height) y = h(rng);
    CObject3D* o = new CObject3D;
    o->Init(4 * n * n, 2 * n * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(4 * n * n));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)(2 * n * n));
    int v = 0, f = 0;
    std::vector<int> shared((size_t)(n + 1) * (n + 1), -1);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            int c[4];
            const int ij[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
            for (int k = 0; k < 4; k++) {
                const size_t key = (size_t)ij[k][0] * (n + 1) + ij[k][1];
                const bool own = (i % 3) == 1;  // every third row of quads has its own copies
                if (!own && shared[key] >= 0) {
                    c[k] = shared[key];
                    continue;
                }
                o->Vertices[v].Stok = vmake((float)ij[k][1], height[key], (float)ij[k][0]);
                if (!own) shared[key] = v;
                c[k] = v++;
            }
            o->Faces[f++].Init(c[0], c[1], c[2]);
            o->Faces[f++].Init(c[0], c[2], c[3]);
        }
    o->nVertices = v;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetF012();
    return placed(o);
}

}  // namespace

TEST(Rings, Magnet)
{
    CVector v = vmake(1.3f, -1.3f, 0.2f);
    magnet(v, 0.5f);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, -1.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    for (float bad : {0.0f, NAN, INFINITY}) {
        CVector w = vmake(1.3f, 2, 3);
        magnet(w, bad);
        EXPECT_EQ(w.x, 1.3f) << bad;
    }
}

TEST(Rings, ClosedMeshHasNoBorder)
{
    CObject3D* o = sphere(1, 8);
    o->SetF012();
    SelectEdges(o);
    for (int t : tags(o)) EXPECT_EQ(t, 0);
    const CVector before = o->Vertices[5].Stok;
    EXPECT_EQ(MoveLevel(o, 1, 1.0f, 0), 0);
    EXPECT_EQ(o->Vertices[5].Stok.y, before.y);
    release(o);
}

TEST(Rings, GrowOneRingPerCallCarryingTheBorderVertex)
{
    CObject3D* g = grid(8);
    SelectEdges(g);
    int marked = 0;
    for (int i = 0; i < g->nVertices; i++)
        if (g->Vertices[i].tag) {
            EXPECT_EQ(g->Vertices[i].tag, i + 1);
            marked++;
        }
    EXPECT_EQ(marked, 32);
    // Ring k holds the vertices k cells in from the border (the grid is 9 x 9 points).
    const int expected[] = {32 + 24, 32 + 24 + 16, 32 + 24 + 16 + 8, 81};
    for (int k : expected) {
        SelectClose(g);
        int n = 0;
        for (int i = 0; i < g->nVertices; i++) {
            const int t = g->Vertices[i].tag;
            if (!t) continue;
            n++;
            // The tag names a border vertex.
            const CVector& b = g->Vertices[t - 1].Stok;
            EXPECT_TRUE(std::fabs(std::fabs(b.x) - 4) < 1e-5f || std::fabs(std::fabs(b.z) - 4) < 1e-5f);
        }
        EXPECT_EQ(n, k);
    }
    release(g);
}

TEST(Rings, LevelsAndMoves)
{
    CObject3D* g = grid(6);
    SelectEdgesOne(g);
    EXPECT_EQ(SelectCloseTag(g, 1), 16);
    EXPECT_EQ(SelectCloseTag(g, 2), 8);
    EXPECT_EQ(SelectCloseTag(g, 3), 1);
    EXPECT_EQ(SelectCloseTag(g, 4), 0);
    SelectInvert(g);
    int ones = 0;
    for (int t : tags(g)) ones += t == 1;
    EXPECT_EQ(ones, 0) << "every vertex was marked, so 1 - t leaves none at 1";
    for (int i = 0; i < g->nVertices; i++) g->Vertices[i].tag = i % 2;
    MoveSelected(g, 1, 0.5f);
    MoveSelected(g, 7, 9.0f);  // no such axis
    for (int i = 0; i < g->nVertices; i++) EXPECT_EQ(g->Vertices[i].Stok.y, i % 2 ? 0.5f : 0.0f);
    release(g);

    // The ring next to the border moves by its distance from its border vertex; mode 1 measures
    // along the axis alone; modes 2 and 3 limit the moves to 0.8 of the largest.
    for (int mode = 0; mode < 4; mode++) {
        CObject3D* h = grid(6);
        for (int i = 0; i < h->nVertices; i++) h->Vertices[i].Stok.y = 0.1f * h->Vertices[i].Stok.x;
        SelectEdges(h);
        EXPECT_EQ(MoveLevel(h, 1, 2.0f, mode), 1);
        float most = 0;
        for (int i = 0; i < h->nVertices; i++) {
            const CVertex& v = h->Vertices[i];
            most = std::max(most, v.coef);
            if (v.tag) {
                EXPECT_EQ(v.coef, 0.0f);
            }
            if (mode & 1) {
                EXPECT_LE(v.coef, 0.1f * 6 + 1e-5f);
            }
            EXPECT_NEAR(v.Stok.y, 0.1f * v.Stok.x + 2.0f * v.coef, 1e-5f);
        }
        EXPECT_GT(most, 0.0f);
        if (mode >= 2) {
            int limited = 0;
            for (int i = 0; i < h->nVertices; i++) limited += h->Vertices[i].coef == most;
            EXPECT_GT(limited, 1);
        }
        release(h);
    }
}

TEST(Rings, HashedRingStepMatchesTheFaceScan)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 6; round++) {
        CObject3D* a = seamedField(rng, 5 + round);
        CObject3D* b = a->Duplicate2();
        placed(b);
        SelectEdges(a);
        SelectEdges(b);
        for (int step = 0; step < 3; step++) {
            // SelectClose by the scan.
            for (int i = 0; i < b->nVertices; i++) b->Vertices[i].tag2 = b->Vertices[i].tag;
            for (int j = 0; j < b->nVertices; j++) {
                const int value = b->Vertices[j].tag2;
                if (value) scanOthers(b, j, [&](int m1, int m2) { b->Vertices[m1].tag = b->Vertices[m2].tag = value; });
            }
            SelectClose(a);
            ASSERT_EQ(tags(a), tags(b)) << round << " " << step;
        }
        // MoveLevel by the scan.
        for (int i = 0; i < b->nVertices; i++) b->Vertices[i].coef = 0;
        for (int i = 0; i < b->nVertices; i++) {
            const int t = b->Vertices[i].tag;
            if (!t) continue;
            scanOthers(b, i, [&](int m1, int m2) {
                for (int m : {m1, m2})
                    if (b->Vertices[m].tag == 0) b->Vertices[m].coef = std::sqrt(vdist2(b->Vertices[m].Stok, b->Vertices[t - 1].Stok));
            });
        }
        MoveLevel(a, 1, 1.0f, 0);
        for (int i = 0; i < a->nVertices; i++) ASSERT_EQ(a->Vertices[i].coef, b->Vertices[i].coef) << i;
        release(a);
        release(b);
    }
}

TEST(Rings, MergeCloseMarksRepeatsAndCollapses)
{
    // Two copies of one triangle: one of them is marked.
    CObject3D* o = new CObject3D;
    o->Init(6, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 6);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const float P[3][3] = {{0.13f, 0.27f, 0.51f}, {1.37f, 0.41f, 0.29f}, {0.33f, 1.61f, 0.87f}};
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok = vmake(P[i % 3][0], P[i % 3][1], P[i % 3][2]);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(3, 4, 5);
    o->SetFaces();
    o->CalculateNormals(-1);
    MergeClose(o);
    EXPECT_EQ(o->Faces[0].tag2 + o->Faces[1].tag2, 1);
    for (int i = 0; i < o->nVertices; i++) EXPECT_TRUE(std::isfinite(o->Vertices[i].Stok.x));
    release(o);

    // A triangle whose two vertices end at one place is marked.
    CObject3D* t = new CObject3D;
    t->Init(3, 1);
    std::memset(static_cast<void*>(t->Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(t->Faces), 0, sizeof(CFace));
    t->Vertices[0].Stok = vmake(0.11f, 0.23f, 0.37f);
    t->Vertices[1].Stok = vmake(0.112f, 0.231f, 0.372f);
    t->Vertices[2].Stok = vmake(1.19f, 0.91f, 0.53f);
    t->Faces[0].Init(0, 1, 2);
    t->SetFaces();
    t->CalculateNormals(-1);
    MergeClose(t);
    EXPECT_EQ(t->Faces[0].tag2, 1);
    release(t);

    // A flat grid: every edge is flat along y, so the grid step is 0 and nothing is snapped;
    // no position becomes invalid.
    CObject3D* g = grid(4);
    MergeClose(g);
    for (int i = 0; i < g->nVertices; i++) {
        const CVector& p = g->Vertices[i].Stok;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_EQ(p.y, 0.0f);
    }
    release(g);

    CObject3D* empty = new CObject3D;
    MergeClose(empty);
    EXPECT_EQ(empty->Modified, 1);
    release(empty);
}
