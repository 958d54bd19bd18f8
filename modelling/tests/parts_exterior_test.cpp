// Splitting into elements, coplanar flood fills, blocks per texture, exterior face selection.
#include "modelfixtures.h"

#include "mesh/vecops.h"
#include "modelling/exterior.h"
#include "modelling/parts.h"

#include <random>

using namespace mfix;

namespace {

// Moves o's vertices by d (local positions), keeping it placed at the origin.
CObject3D* shifted(CObject3D* o, CVector d)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, d);
    return placed(o);
}

}  // namespace

TEST(Parts, ElementsOfSeparateSolids)
{
    std::mt19937 rng(3);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int rounds = 6;
#else
    const int rounds = 25;
#endif
    for (int r = 0; r < rounds; r++) {
        const int k = 1 + (int)(rng() % 5);
        CObject3D* all = nullptr;
        double vol = 0;
        for (int e = 0; e < k; e++) {
            CObject3D* s = e % 3 == 0 ? cube(0.5f + 0.1f * (rng() % 5)) : e % 3 == 1 ? sphere(0.8f, 8) : torus(1, 0.3f, 8);
            shifted(s, vmake(4.0f * e, 0.1f * (rng() % 7), 0));
            vol += volume(s);
            if (!all) {
                all = s;
            } else {
                all->Add(s);
                release(s);
            }
        }
        std::vector<CObject3D*> parts = SplitIntoElements(all);
        ASSERT_EQ((int)parts.size(), k);
        double sum = 0;
        for (CObject3D* p : parts) {
            EXPECT_STREQ(p->Name, "ELEMENTS");
            valid(p);
            closed(p);
            sum += volume(p);
            release(p);
        }
        EXPECT_NEAR(sum, vol, 1e-3 * std::fabs(vol));
        release(all);
    }
}

TEST(Parts, CoplanarFillAndTextureBlocks)
{
    // A large flat grid: the fill covers every face without exhausting the call stack.
    CObject3D* g = new CObject3D;
    g->FlatGrid(10, 10, 200);
    g->SetF012();
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].tag = 0;
    TagyCoplanarFaces(g, 0, 0, 4);
    int tagged = 0;
    for (int j = 0; j < g->nFaces; j++) tagged += g->Faces[j].tag == 4;
    EXPECT_EQ(tagged, g->nFaces);
    release(g);

    // A cube: the fill stays on one side's two triangles.
    CObject3D* c = cube();
    c->SetF012();
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].tag = 0;
    TagyCoplanarFaces(c, 0, 0, 1);
    tagged = 0;
    for (int j = 0; j < c->nFaces; j++) tagged += c->Faces[j].tag == 1;
    EXPECT_EQ(tagged, 2);

    int pairs[6] = {3, 30, 7, 70, 3, 31};
    EXPECT_EQ(getnRT(3, pairs, 3), 0);
    EXPECT_EQ(getnRT(7, pairs, 3), 1);
    EXPECT_EQ(getnRT(30, pairs, 3), -1);

    // Textures 5, 2 and one beyond the 4,096-entry range: blocks in increasing order, morph keys
    // following their vertices.
    const short tex[3] = {5, 2, 9000};
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].nT = tex[j % 3];
    c->nKeys = 1;
    c->Keys[0] = new float[(size_t)c->nVertices * 6];
    for (int i = 0; i < c->nVertices; i++)
        for (int m = 0; m < 6; m++) c->Keys[0][6 * i + m] = m < 3 ? (&c->Vertices[i].Stok.x)[m] * 2 : 0;
    const double vol = volume(c);
    RemodelizeTex(c);
    EXPECT_EQ(c->nFaces, 12);
    int last = -1;
    for (int j = 0; j < c->nFaces; j++) {
        EXPECT_GE(c->Faces[j].nT, last);
        last = c->Faces[j].nT;
    }
    EXPECT_EQ(c->Faces[0].nT, 2);
    for (int i = 0; i < c->nVertices; i++)
        EXPECT_EQ(c->Keys[0][6 * i], c->Vertices[i].Stok.x * 2) << "vertex " << i;
    valid(c);
    closed(c);
    EXPECT_NEAR(volume(c), vol, 1e-5);
    release(c);
}

TEST(Exterior, NestedCubesPlaneAndEmpty)
{
    CObject3D* outer = cube(4);
    CObject3D* inner = cube(1);
    outer->Add(inner);
    release(inner);
    placed(outer);
    SelectExterior(outer);
    for (int j = 0; j < outer->nFaces; j++) EXPECT_EQ(outer->Faces[j].tag2, j < 12 ? 1 : 0) << "face " << j;
    release(outer);

    CObject3D* g = new CObject3D;
    g->FlatGrid(4, 4, 6);
    placed(g);
    SelectExterior(g);
    for (int j = 0; j < g->nFaces; j++) EXPECT_EQ(g->Faces[j].tag2, 1);
    release(g);

    CObject3D* e = new CObject3D;
    SelectExterior(e);
    EXPECT_EQ(e->nFaces, 0);
    release(e);
}

TEST(Exterior, ShellsKeepTheirOuterSurface)
{
    // A solid with a hidden copy inside: the kept faces are the outer solid's, closed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int rounds = 2;
#else
    const int rounds = 6;
#endif
    for (int r = 0; r < rounds; r++) {
        CObject3D* o = r % 2 ? sphere(3, 8 + r) : cube(3 + r);
        const int n = o->nFaces;
        CObject3D* in = sphere(0.5f, 6);
        o->Add(in);
        release(in);
        placed(o);
        SelectExterior(o);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 ? 1 : 0;
        CObject3D* shell = o->DuplicateSelected2(1);
        ASSERT_TRUE(shell);
        EXPECT_EQ(shell->nFaces, n);
        valid(shell);
        closed(shell);
        release(shell);
        release(o);
    }
}

TEST(Parts, QuadrantPieces)
{
    auto wall = [](float x, float z) {
        CObject3D* q = new CObject3D;
        q->Quad(vmake(x, 0, z - 0.5f), vmake(x, 0, z + 0.5f), vmake(x, -1, z + 0.5f), vmake(x, -1, z - 0.5f));
        for (int i = 0; i < q->nVertices; i++) q->Vertices[i].Stok = q->Vertices[i].Calc;
        return placed(q);
    };
    CObject3D* all = wall(-2, -2);
    for (CVector p : {vmake(2, 0, -2), vmake(-2, 0, 2), vmake(2, 0, 2)}) {
        CObject3D* w = wall(p.x, p.z);
        all->Add(w);
        release(w);
    }
    placed(all);
    all->Coo.Init(3, 0, 0);
    std::vector<CObject3D*> parts = QuadrantsOf(all);
    ASSERT_EQ(parts.size(), 4u);
    const float xs[4] = {-2, 2, -2, 2}, zs[4] = {-2, -2, 2, 2};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(parts[(size_t)k]->nFaces, 2);
        valid(parts[(size_t)k]);
        EXPECT_NEAR(parts[(size_t)k]->Vertices[0].Stok.x, xs[k], 1e-5f) << k;
        EXPECT_NEAR(std::fabs(parts[(size_t)k]->Vertices[0].Stok.z - zs[k]), 0.5f, 1e-5f) << k;
        EXPECT_NEAR(parts[(size_t)k]->Coo.x, 3, 1e-5f);
        release(parts[(size_t)k]);
    }
    release(all);

    // One coplanar region over every quadrant goes wholly to the first.
    CObject3D* g = new CObject3D;
    g->FlatGrid(4, 4, 6);
    placed(g);
    parts = QuadrantsOf(g);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->nFaces, g->nFaces);
    release(parts[0]);
    release(g);

    // A closed solid: every piece closed or not, together they hold every face.
    CObject3D* s = sphere(1, 12);
    parts = QuadrantsOf(s);
    int faces = 0;
    for (CObject3D* p : parts) {
        valid(p);
        faces += p->nFaces;
        release(p);
    }
    EXPECT_EQ(faces, s->nFaces);
    release(s);
}
