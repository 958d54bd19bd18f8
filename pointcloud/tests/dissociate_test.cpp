// Dissociated mapping: islands projected onto a projection object, their tiles and atlas, and the
// grid and line helpers beside it.
#include "pointcloud/dissociate.h"

#include "bake_fixtures.h"
#include "modelling/atlastiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Dissociate : public ::testing::Test {
protected:
    void TearDown() override { ReleaseSlots(); }
};

// A square of two coplanar triangles centred on the origin in the x-y plane, of half side `half`,
// its vertex normals those of its faces (0, 0, 1).
ObjectPtr Square(float half)
{
    ObjectPtr o(new CObject3D());
    o->Init(4, 2);
    const float q[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
        o->Vertices[k].Stok.Init(half * q[k][0], half * q[k][1], 0);
        o->Vertices[k].Norm.Init(0, 0, 1);
        o->Vertices[k].Map.Init(0.3f, 0.3f);
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    o->SetFaces();
    o->SetMappingFacesFromVertices();
    for (int f = 0; f < 2; f++) o->Faces[f].Norm.Init(0, 0, 1);
    return o;
}

// The editor's projection object: a flat grid of 2r x 2r in 8 x 8 quads, r the object's radius.
ObjectPtr ProjectionGrid(CObject3D* o)
{
    ObjectPtr g(new CObject3D());
    const float r = o->CalculateRadius();
    g->FlatGrid(2 * r, 2 * r, 8);
    g->CalculateNormals(-1);
    return g;
}

// Whether every corner of o sits on (0.5, 0.5) of its tile.
bool Collapsed(const CObject3D* o)
{
    for (int v = 0; v < o->nVertices; v++) {
        const TexCoo& t = texcoo[0];
        if (std::fabs(o->Vertices[v].Map.x - (t.u + 0.5f * t.su)) > 1e-5f) return false;
        if (std::fabs(o->Vertices[v].Map.y - (t.v + 0.5f * t.sv)) > 1e-5f) return false;
    }
    return true;
}

}  // namespace

TEST_F(Dissociate, SquaresProjectOrCollapse)
{
    struct Case {
        float half, sign;
        int mode;
        bool collapsed;
    } cases[] = {
        {1.0f, 1, 1, false},   // radius sqrt 2: the rays (4 r long) reach the grid 4 units behind
        {0.35f, 1, 1, true},   // radius 0.5: rays of 2 units fall short of it
        {1.0f, -1, 1, true},   // along the normals: away from the grid
    };
    // (A corner no ray reaches keeps its mapping: all corners alike give the island no extent,
    // which puts it on its tile's centre.)
    for (const Case& c : cases) {
        ObjectPtr o = Square(c.half);
        ObjectPtr grid = ProjectionGrid(o.get());
        ASSERT_TRUE(CalculateDissociateMapping(o.get(), grid.get(), c.sign, c.mode));
        const int s = o->Faces[0].nT;
        ASSERT_GE(s, 0);
        ASSERT_LT(s, SCENE_TEXTURES);
        EXPECT_EQ(o->Faces[1].nT, s);
        EXPECT_EQ(o->Modified, 1);
        const InfoTexture& a = Scene.Textures[s];
        ASSERT_NE(a.pixels, nullptr);
        EXPECT_EQ((int)std::lround(texcoo[0].su * a.width), 8);
        EXPECT_EQ((int)std::lround(texcoo[0].sv * a.height), 8);
        EXPECT_EQ(Collapsed(o.get()), c.collapsed) << c.half << " " << c.sign;
        if (!c.collapsed) {
            // The island fills its tile: corners on the tile's sides.
            float lo = 1e9f, hi = -1e9f;
            for (int v = 0; v < o->nVertices; v++) {
                lo = std::min(lo, o->Vertices[v].Map.x);
                hi = std::max(hi, o->Vertices[v].Map.x);
            }
            EXPECT_NEAR(lo, texcoo[0].u, 1e-5f);
            EXPECT_NEAR(hi, texcoo[0].u + texcoo[0].su, 1e-5f);
        }
        ReleaseSlots();
    }
}

TEST_F(Dissociate, ModesOtherThanOneKeepTheProjectionAtTheOrigin)
{
    // A sphere turned towards each island: modes 0 and 2 give the same mapping.
    std::vector<std::vector<float>> maps;
    for (int mode : {0, 2}) {
        ObjectPtr o(new CObject3D());
        o->Cube(2, 2, 2);
        o->CalculateNormals(-1);
        ObjectPtr s(new CObject3D());
        s->OpenSphere3(2 * o->CalculateRadius(), 6);
        s->CalculateNormals(-1);
        ASSERT_TRUE(CalculateDissociateMapping(o.get(), s.get(), 1, mode));
        std::vector<float> m;
        for (int v = 0; v < o->nVertices; v++) m.insert(m.end(), {o->Vertices[v].Map.x, o->Vertices[v].Map.y});
        maps.push_back(m);
        ReleaseSlots();
    }
    EXPECT_EQ(maps[0], maps[1]);
}

TEST_F(Dissociate, TilesAreLightAndRepeatable)
{
    std::vector<unsigned char> first;
    for (int run = 0; run < 2; run++) {
        ObjectPtr o(new CObject3D());
        o->Cube(2, 2, 2);
        o->CalculateNormals(-1);
        ObjectPtr grid = ProjectionGrid(o.get());
        ASSERT_TRUE(CalculateDissociateMapping(o.get(), grid.get(), 1, 1));
        const InfoTexture& a = Scene.Textures[o->Faces[0].nT];
        std::vector<unsigned char> px(a.pixels, a.pixels + (size_t)a.width * a.height * 4);
        int tiles = 0;
        for (int k = 0; k < 6; k++) {
            const int x = (int)std::lround(texcoo[k].u * a.width), y = (int)std::lround(texcoo[k].v * a.height);
            const unsigned char* t = a.pixels + ((size_t)y * a.width + x) * 4;
            for (int c = 0; c < 3; c++) {
                EXPECT_GE(t[c], 100);
                EXPECT_LE(t[c], 254);
            }
            EXPECT_EQ(t[3], 255);
            tiles++;
        }
        EXPECT_EQ(tiles, 6);
        if (run == 0) first = px;
        else EXPECT_TRUE(px == first);  // the same colours on every call
        ReleaseSlots();
    }
}

TEST_F(Dissociate, RefusalsAndObjectsWithoutFaces)
{
    ObjectPtr none(new CObject3D());
    none->Init(3, 0);
    none->Modified = 0;
    ObjectPtr grid = ProjectionGrid(none.get());
    EXPECT_TRUE(CalculateDissociateMapping(none.get(), grid.get(), 1, 1));
    EXPECT_EQ(none->Modified, 0);
    EXPECT_EQ(Scene.GetIndexTextureNotUsed(), 0);  // no slot taken
    // No free slot: nothing changes.
    ObjectPtr sq = Square(1);
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 1;
    EXPECT_FALSE(CalculateDissociateMapping(sq.get(), grid.get(), 1, 1));
    EXPECT_FLOAT_EQ(sq->Vertices[0].Map.x, 0.3f);
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 0;
    // More islands than a 16-bit texture number tells apart: 32,769 separate triangles.
    const int n = DISSOCIATE_ISLANDS + 1;
    ObjectPtr many(new CObject3D());
    many->Init(3 * n, n);
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) many->Vertices[3 * i + k].Stok.Init((float)i + (k == 1), (float)(k == 2), 0);
        many->Faces[i].Init(3 * i, 3 * i + 1, 3 * i + 2);
    }
    many->SetFaces();
    many->CalculateNormals(-1);
    EXPECT_FALSE(CalculateDissociateMapping(many.get(), grid.get(), 1, 1));
    EXPECT_EQ(Scene.GetIndexTextureNotUsed(), 0);
}

TEST(DissociateHelpers, PropagationAndLines)
{
    // Only the centre of a 3 x 3 grid set: its four edge neighbours take its value.
    std::vector<CVector2> cells(9);
    for (CVector2& c : cells) c.Init(-666, -666);
    cells[4].Init(0.25f, 0.75f);
    Propagation(cells.data(), 3, 3);
    for (int k : {1, 3, 5, 7}) EXPECT_FLOAT_EQ(cells[(size_t)k].y, 0.75f) << k;
    for (int k : {0, 2, 6, 8}) EXPECT_FLOAT_EQ(cells[(size_t)k].x, -666) << k;
    std::vector<CVector2> small(4);
    for (CVector2& c : small) c.Init(-666, -666);
    small[0].Init(1, 1);
    Propagation(small.data(), 2, 2);  // under 3 x 3: nothing
    EXPECT_FLOAT_EQ(small[1].x, -666);

    struct Line {
        int x0, y0, x1, y1;
        std::vector<int> drawn;  // texel indices, row-major in a 4 x 2 image
    } lines[] = {
        {0, 0, 3, 1, {0, 1, 2}},
        {0, 0, 0, 2, {0, 4}},
        {2, 1, 2, 1, {}},
        {-5, 0, 9, 0, {0, 1, 2, 3}},  // clipped to the image
    };
    for (const Line& l : lines) {
        std::vector<char> px(4 * 2 * 4, 7);
        drawlinesurf(l.x0, l.y0, l.x1, l.y1, px.data(), 4, 2);
        std::vector<int> got;
        for (int t = 0; t < 8; t++)
            if (px[(size_t)t * 4] == 0 && (unsigned char)px[(size_t)t * 4 + 3] == 255) got.push_back(t);
        EXPECT_EQ(got, l.drawn) << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
    }
}
