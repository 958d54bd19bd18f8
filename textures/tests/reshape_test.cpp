// Faces cut along the texture's colour classes, texture truncation with the mapping that follows
// it, mirrored selections and carried selections.
#include "textures/reshape.h"

#include "fixtures.h"
#include "mesh/tests/cgalmeshes.h"
#include "modelling/vertexcolours.h"

namespace {

class Reshape : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int i = 0; i < Scene.NbWorldObjects; i++) ObjectDeleter()(Scene.WorldObjects[i]), Scene.WorldObjects[i] = nullptr;
        Scene.NbWorldObjects = 0;
        EmptySlots();
    }
};

// One triangle whose corners map to texels 0, 1 and 2 of a 3 x 1 texture in slot 0.
ObjectPtr Triangle()
{
    ObjectPtr o(new CObject3D());
    o->Init(3, 1);
    for (int k = 0; k < 3; k++) {
        o->Vertices[k].Stok.Init((float)(k == 1), (float)(k == 2), 0);
        o->Vertices[k].Norm.Init(0, 0, 1);
        o->Vertices[k].Map.Init((k + 0.5f) / 3.0f, 0.5f);
        o->Vertices[k].tag2 = 0;
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].nT = 0;
    o->SetFaces();
    return o;
}

TEST_F(Reshape, ColourClassesOfTexels)
{
    const struct {
        unsigned r, g, b;
        int cls;
    } cases[] = {{255, 255, 255, 0}, {10, 5, 5, 7}, {200, 20, 20, 1}, {20, 200, 20, 2}, {20, 20, 200, 3},
                 {200, 200, 20, 4}, {200, 20, 200, 5}, {20, 200, 200, 6}, {128, 128, 128, 0}};
    ObjectPtr o = Triangle();
    for (const auto& k : cases) {
        SetSlot(0, Plain(3, 1, k.r, k.g, k.b));
        CouleurX(&o->Vertices[0], 0);
        EXPECT_EQ(o->Vertices[0].group, k.cls) << k.r << " " << k.g << " " << k.b;
        EXPECT_NEAR(o->Vertices[0].Diffuse.r, k.r / 255.0f, 1e-3f);
    }
}

TEST_F(Reshape, FacesSplitByTheirCornersClasses)
{
    const struct {
        unsigned c[3][3];
        int faces;
    } cases[] = {{{{200, 20, 20}, {200, 20, 20}, {200, 20, 20}}, 1},
                 {{{200, 20, 20}, {200, 20, 20}, {20, 20, 200}}, 3},
                 {{{200, 20, 20}, {20, 200, 20}, {200, 20, 20}}, 3},
                 {{{20, 200, 20}, {200, 20, 20}, {200, 20, 20}}, 3},
                 {{{200, 20, 20}, {20, 200, 20}, {20, 20, 200}}, 6}};
    for (const auto& k : cases) {
        Picture p = Plain(3, 1, 0, 0, 0);
        for (int t = 0; t < 3; t++)
            for (int c = 0; c < 3; c++) p.rgba[4 * t + c] = (unsigned char)k.c[t][c];
        SetSlot(0, p);
        ObjectPtr o = Triangle();
        ObjectPtr shaped(ShapeTheTexture(o.get(), 0));
        ASSERT_TRUE(shaped);
        EXPECT_EQ(shaped->nFaces, k.faces);
        EXPECT_EQ(shaped->nVertices, 3 + 3 + 1);  // corners, edge points, face point
        EXPECT_EQ(o->nFaces, 1);                  // the object itself is not changed
        // The pieces cover the triangle: their areas add up to its area.
        EXPECT_NEAR(shapecheck::area(shaped.get()), 0.5f, 1e-5f);
    }
    // Level 2 first cuts every triangle into sixteen; one class keeps them.
    SetSlot(0, Plain(3, 1, 200, 20, 20));
    ObjectPtr o = Triangle();
    ObjectPtr fine(ShapeTheTexture(o.get(), 2));
    EXPECT_EQ(fine->nFaces, 16);
    EXPECT_EQ(ShapeTheTexture(o.get(), 3), nullptr);
}

// Closed scans mapped by a planar projection onto real pictures: the cut mesh is valid and still
// closed by position.
TEST_F(Reshape, RealTexturesKeepAClosedMeshClosed)
{
    // Granite is grey (one class: nothing is cut); the logo's colours cut faces.
    for (const char* picture : {"granite:", "logo: -resize 50%"}) {
        const bool cuts = picture[0] == 'l';
        SetSlot(0, Magick(picture));
        CObject3D* o = cgalmesh::Load("cactus");
        ASSERT_NE(o, nullptr);
        CVector lo, hi;
        lo.Init(1e9f, 1e9f, 1e9f);
        hi.Init(-1e9f, -1e9f, -1e9f);
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            o->Vertices[v].Map.Init((p.x - lo.x) / (hi.x - lo.x), (p.y - lo.y) / (hi.y - lo.y));
        }
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 0;
        for (int level : {0, 2}) {
            ObjectPtr shaped(ShapeTheTexture(o, level));
            ASSERT_TRUE(shaped);
            const int base = o->nFaces * (level ? 16 : 1);
            if (cuts) {
                EXPECT_GT(shaped->nFaces, base) << picture << " " << level;
            } else {
                EXPECT_EQ(shaped->nFaces, base) << picture << " " << level;
            }
            EXPECT_LE(shaped->nFaces, 6 * base);
            shapecheck::checkValid(shaped.get(), false);
            shapecheck::checkClosed(shaped.get());
            EXPECT_NEAR(shapecheck::area(shaped.get()), shapecheck::area(o), 1e-3f * shapecheck::area(o));
        }
        cgalmesh::Release(o);
    }
}

TEST_F(Reshape, TruncationDropsRowsAndMovesTheMapping)
{
    const struct {
        int rows, height;
        float v01, v05;
    } cases[] = {{64, 192, 0.0f, 0.33333f}, {-1, 256, 0.1f, 0.5f}, {256, 256, 0.1f, 0.5f}, {0, 256, 0.1f, 0.5f}};
    for (const auto& k : cases) {
        Picture p = Plain(4, 256, 0, 0, 0);
        for (int y = 0; y < 256; y++) p.rgba[4 * 4 * y] = (unsigned char)y;
        SetSlot(3, p);
        ObjectPtr src = Triangle();
        CObject3D* o = src.release();
        o->Faces[0].nT = 3;
        o->Vertices[0].Map.y = 0.1f;
        o->Vertices[1].Map.y = 0.5f;
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        TruncateTexture(3, k.rows);
        EXPECT_EQ(Scene.Textures[3].height, k.height) << k.rows;
        EXPECT_EQ(Scene.Textures[3].pixels[0], 256 - k.height) << k.rows;  // first row kept
        EXPECT_NEAR(o->Vertices[0].Map.y, k.v01, 1e-4f) << k.rows;
        EXPECT_NEAR(o->Vertices[1].Map.y, k.v05, 1e-4f) << k.rows;
        TearDown();
    }
}

// Vertices on a circle of radius 1 around the y axis, 8 of them, and the centre.
ObjectPtr Ring()
{
    ObjectPtr o(new CObject3D());
    o->Init(9, 8);
    for (int k = 0; k < 8; k++) {
        const float a = k * 3.14159265f / 4.0f;
        o->Vertices[k].Stok.Init(std::cos(a), 0, std::sin(a));
        o->Vertices[k].tag2 = 0;
        o->Faces[k].Init(8, k, (k + 1) % 8);
    }
    o->Vertices[8].Stok.Init(0, 0, 0);
    o->Vertices[8].tag2 = 0;
    o->SetFaces();
    return o;
}

int Selected(CObject3D* o, CVector* where)
{
    int n = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) n++, *where = o->Vertices[v].Stok;
    return n;
}

TEST_F(Reshape, MirroredAndCarriedSelections)
{
    CVector at;
    ObjectPtr o = Ring();
    o->Vertices[1].tag2 = 1;  // (0.71, 0, 0.71)
    SymetricX(o.get());
    ASSERT_EQ(Selected(o.get(), &at), 1);
    EXPECT_NEAR(at.x, -0.7071f, 1e-4f);
    EXPECT_NEAR(at.z, 0.7071f, 1e-4f);
    SymetricZ(o.get());
    ASSERT_EQ(Selected(o.get(), &at), 1);
    EXPECT_NEAR(at.z, -0.7071f, 1e-4f);
    // A symmetric selection and a vertex on the plane end unselected.
    ObjectPtr s = Ring();
    for (int v = 0; v < 9; v++) {
        const CVector& p = s->Vertices[v].Stok;
        s->Vertices[v].tag2 = std::fabs(p.z) > 0.5f || std::fabs(p.x) < 1e-3f;
    }
    SymetricX(s.get());
    EXPECT_EQ(Selected(s.get(), &at), 0);
    // Carried: the target's vertices at the selected source vertices' world positions.
    ObjectPtr a = Ring(), b = Ring();
    b->Coo.Init(1, 0, 0);
    for (int v = 0; v < 9; v++) a->Vertices[v].tag2 = 1;
    CloseTagTagged(a.get(), b.get());  // nothing selected in the source
    EXPECT_EQ(Selected(a.get(), &at), 0);
    b->Vertices[8].tag2 = 1;  // world (1, 0, 0): vertex 0 of a
    CloseTagTagged(a.get(), b.get());
    ASSERT_EQ(Selected(a.get(), &at), 1);
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
}

}  // namespace
