// Texture-driven tessellation: pieces over transparent texels culled (the alpha threshold, the
// wrap of negative coordinates, the refusals), the mapping squeezed into the opaque columns, the
// per-face mapping tessellation and the split of per-corner mapping onto vertices.
#include "modelfixtures.h"

#include "modelling/alphatess.h"
#include "scene/zor.h"

#include <cstdlib>
#include <functional>
#include <vector>

using namespace mfix;

namespace {

constexpr int SLOT = 7;

// The scene's slot SLOT holding a 64 x 64 texture whose alpha comes from alpha(x, y); cleared
// again when it goes.
struct Texture {
    explicit Texture(const std::function<int(int, int)>& alpha)
    {
        Scene.Clean();
        InfoTexture& t = Scene.Textures[SLOT];
        t.width = t.height = 64;
        t.pixels = static_cast<unsigned char*>(std::malloc(64 * 64 * 4));
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                unsigned char* p = t.pixels + (y * 64 + x) * 4;
                p[0] = p[1] = p[2] = 200;
                p[3] = (unsigned char)alpha(x, y);
            }
        t.used = 1;
    }
    ~Texture() { Scene.Clean(); }
};

// The unit quad in z = 0 as two selected faces mapped u = x, v = y on SLOT, and one unselected
// face beside it (x from 2 to 3).
CObject3D* quad()
{
    CObject3D* o = new CObject3D;
    o->Init(7, 3);
    const float p[7][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {3, 0}, {2, 1}};
    for (int v = 0; v < 7; v++) {
        o->Vertices[v].Stok = vmake(p[v][0], p[v][1], 0);
        o->Vertices[v].Map.Init(p[v][0], p[v][1]);
        o->Vertices[v].tag2 = 0;
    }
    o->Faces[0].Init(0, 2, 1);
    o->Faces[1].Init(0, 3, 2);
    o->Faces[2].Init(4, 6, 5);
    for (int f = 0; f < 3; f++) {
        o->Faces[f].nT = SLOT;
        o->Faces[f].tag2 = f < 2 ? 1 : 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

double area(const CObject3D* o, const std::function<bool(const CVector&)>& keep)
{
    double a = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const CVector &A = o->Vertices[F.v0].Stok, &B = o->Vertices[F.v1].Stok, &C = o->Vertices[F.v2].Stok;
        const CVector c = vscale(vadd(vadd(A, B), C), 1.0f / 3);
        if (keep(c)) a += 0.5 * std::sqrt((double)vdot(vcross(vsub(B, A), vsub(C, A)), vcross(vsub(B, A), vsub(C, A))));
    }
    return a;
}

}  // namespace

// Left half transparent: the kept pieces are those touching u >= 0.5 at a corner or the centre
// (eighths of the quad: nothing left of x = 3/8), the right half whole, the unselected face kept.
TEST(AlphaTess, HalfTransparentQuad)
{
    Texture tex([](int x, int) { return x < 32 ? 0 : 255; });
    CObject3D* o = quad();
    CObject3D* r = AlphaTess(o);
    ASSERT_NE(r, nullptr);
    shapecheck::checkValid(r);
    const auto inQuad = [](const CVector& c) { return c.x < 1.5f; };
    EXPECT_NEAR(area(r, [](const CVector& c) { return c.x > 2; }), 0.5, 1e-5);
    EXPECT_NEAR(area(r, [&](const CVector& c) { return inQuad(c) && c.x > 0.5f; }), 0.5, 0.07);
    EXPECT_LT(area(r, [&](const CVector& c) { return inQuad(c); }), 0.5 + 0.125 + 1e-4);
    for (int f = 0; f < r->nFaces; f++)
        for (int v : {r->Faces[f].v0, r->Faces[f].v1, r->Faces[f].v2}) EXPECT_GE(r->Vertices[v].Stok.x, 0.375f - 1e-5f);
    EXPECT_EQ(r->Coo.x, o->Coo.x);
    for (int f = 0; f < r->nFaces; f++) EXPECT_EQ(r->Faces[f].tag2, 0);
    for (int f = 0; f < 3; f++) EXPECT_EQ(o->Faces[f].tag, f < 2 ? 1 : 0) << "the source's tags take the selection";
    release(r);
    release(o);
}

// Uniform alpha 15 removes every piece (the tessellated object comes back with its marks), 16
// keeps them all; with every face selected nothing is removed either.
TEST(AlphaTess, AlphaThresholdAndWholeSelection)
{
    struct Case {
        int alpha;
        bool all;
        int marked1, marked2;  // faces of tag 1 and 2 when the tessellated object comes back; -1: rebuilt
    };
    const Case cases[] = {{15, false, 128, 0}, {16, false, -1, -1}, {16, true, 0, 192}, {15, true, 192, 0}};
    for (const Case& c : cases) {
        Texture tex([&](int, int) { return c.alpha; });
        CObject3D* o = quad();
        if (c.all) o->Faces[2].tag2 = 1;
        CObject3D* r = AlphaTess(o);
        ASSERT_NE(r, nullptr) << c.alpha;
        shapecheck::checkValid(r);
        if (c.marked1 < 0) {
            EXPECT_NEAR(area(r, [](const CVector&) { return true; }), 1.5, 1e-4) << c.alpha;
        } else {
            int n1 = 0, n2 = 0;
            for (int f = 0; f < r->nFaces; f++) {
                n1 += r->Faces[f].tag == 1;
                n2 += r->Faces[f].tag == 2;
            }
            EXPECT_EQ(n1, c.marked1) << c.alpha << " " << c.all;
            EXPECT_EQ(n2, c.marked2) << c.alpha << " " << c.all;
        }
        release(r);
        release(o);
    }
}

// Corners at u = -0.25 read the texel at 0.75 of the width: with column 48 opaque every piece
// stays, with column 40 every piece is marked transparent; an unknown texture number is opaque.
TEST(AlphaTess, SampledTexels)
{
    struct Case {
        int column;
        int slot;
        bool rebuilt;
    };
    for (const Case& c : {Case{48, SLOT, true}, Case{40, SLOT, false}, Case{40, 900, true}}) {
        Texture tex([&](int x, int) { return x == c.column ? 255 : 0; });
        CObject3D* o = quad();
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.Init(-0.25f, 0.5f);
        for (int f = 0; f < 2; f++) o->Faces[f].nT = (short)c.slot;
        CObject3D* r = AlphaTess2(o);
        ASSERT_NE(r, nullptr);
        int transparent = 0;
        for (int f = 0; f < r->nFaces; f++) transparent += r->Faces[f].tag == 1;
        if (c.rebuilt) {
            EXPECT_NEAR(area(r, [](const CVector& p) { return p.x < 1.5f; }), 1.0, 1e-4) << c.column;
            EXPECT_EQ(transparent, 0);
        } else {
            EXPECT_EQ(transparent, 512) << c.column;
        }
        release(r);
        release(o);
    }
}

TEST(AlphaTess, Refusals)
{
    Texture tex([](int, int) { return 255; });
    CObject3D* o = quad();
    for (int f = 0; f < 3; f++) o->Faces[f].tag2 = 0;
    EXPECT_EQ(AlphaTess(o), nullptr) << "nothing selected";
    release(o);
    // Every face selected and opaque: the tessellated object itself would pass 50,000 faces.
    CObject3D* s = sphere(1, 24);
    ASSERT_GT(s->nFaces * 64, ALPHATESS_MAX_FACES);
    for (int f = 0; f < s->nFaces; f++) s->Faces[f].tag2 = 1;
    EXPECT_EQ(AlphaTess(s), nullptr);
    // Too many selected faces to tessellate at all.
    CObject3D* big = sphere(1, 96);
    ASSERT_GT((long long)big->nFaces * 256, 64LL * ALPHATESS_MAX_FACES);
    for (int f = 0; f < big->nFaces; f++) big->Faces[f].tag2 = 1;
    EXPECT_EQ(AlphaTess2(big), nullptr);
    release(big);
    release(s);
}

// Opaque columns 10 to 20 of 64: u 0 -> 8.5 / 64, 1 -> 21.5 / 64; v keeps its range (all rows).
TEST(AlphaTess, AdaptToClampColumns)
{
    Texture tex([](int x, int) { return x >= 10 && x <= 20 ? 255 : 0; });
    CObject3D* o = quad();
    o->Faces[2].nT = 300;  // a slot without pixels: its vertices keep their mapping
    AdaptToClamp(o);
    EXPECT_NEAR(o->Vertices[0].Map.x, 8.5f / 64, 1e-6f);
    EXPECT_NEAR(o->Vertices[1].Map.x, 21.5f / 64, 1e-6f);
    EXPECT_NEAR(o->Vertices[2].Map.y, 1.0f, 1e-6f);
    EXPECT_NEAR(o->Vertices[0].Map.y, 0.0f, 1e-6f);
    EXPECT_EQ(o->Vertices[0].tag, SLOT);
    EXPECT_EQ(o->Vertices[5].Map.x, 3.0f);
    EXPECT_EQ(o->Vertices[5].tag, 300);
    release(o);
}

TEST(AlphaTess, ConvertMptoUVSplitsDisagreeingCorners)
{
    for (float gap : {0.0f, 0.1f}) {
        CObject3D* o = quad();
        for (int f = 0; f < 3; f++) {
            o->Faces[f].mp0.Init(0, 0);
            o->Faces[f].mp1.Init(1, 0);
            o->Faces[f].mp2.Init(1, 1);
            o->Faces[f].tag2 = 1;
        }
        // Faces 0 and 1 share vertices 0 (corner 0 of both) and 2 (mapped alike in both).
        o->Faces[1].mp0.Init(gap, 0);
        o->Faces[1].mp1.Init(0, 1);
        o->Faces[1].mp2.Init(1, 0);
        CObject3D* r = ConvertMptoUV(o);
        EXPECT_EQ(r->nVertices, gap == 0 ? 7 : 8) << gap;
        EXPECT_EQ(r->nFaces, 3);
        EXPECT_NEAR(r->Vertices[r->Faces[1].v0].Map.x, gap, 1e-6f);
        for (int f = 0; f < 3; f++) EXPECT_EQ(r->Faces[f].tag2, 0);
        EXPECT_EQ(o->nVertices, 7) << "the source stays";
        release(r);
        release(o);
    }
}

TEST(AlphaTess, MappingTessellation)
{
    CObject3D* o = cube(5);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.Init(o->Vertices[v].Stok.x + 3.7f, o->Vertices[v].Stok.y - 2.2f);
    CObject3D* r = mappingcoo_tesselate(o);
    ASSERT_NE(r, nullptr);
    shapecheck::checkValid(r);
    EXPECT_EQ(r->nVertices, 3 * r->nFaces);
    EXPECT_GT(r->nFaces, o->nFaces);
    EXPECT_NEAR(area(r, [](const CVector&) { return true; }), 150.0, 1e-2);
    release(r);
    release(o);
    CObject3D* big = sphere(100, 24);
    EXPECT_EQ(mappingcoo_tesselate(big), nullptr);
    release(big);
}
