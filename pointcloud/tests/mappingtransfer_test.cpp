// Mapping transfer from a reference object placed around an object.
#include "pointcloud/mappingtransfer.h"

#include "bake_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A square of half side `half` of two triangles at height z in the x-y plane, mapped by position
// ((x + half) / (2 half), ...).
ObjectPtr Square(float z, short texture, float half = 1)
{
    ObjectPtr s(new CObject3D());
    s->Init(4, 2);
    const float q[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
        s->Vertices[k].Stok.Init(half * q[k][0], half * q[k][1], z);
        s->Vertices[k].Map.Init((q[k][0] + 1) / 2, (q[k][1] + 1) / 2);
    }
    s->Faces[0].Init(0, 2, 1);
    s->Faces[1].Init(0, 3, 2);
    for (int f = 0; f < 2; f++) s->Faces[f].nT = texture;
    s->SetFaces();
    s->CalculateNormals(-1);
    return s;
}

}  // namespace

TEST(MappingTransfer, CornersTakeTheReferenceMappingUnderThem)
{
    // The reference reaches past the object, so that its corners fall inside reference faces.
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr ref = Square(0, (short)slot, 1.5f);
    ObjectPtr o = Square(0, 5);
    for (int v = 0; v < 4; v++) o->Vertices[v].Map.Init(9, 9);
    o->SetMappingFacesFromVertices();
    EXPECT_TRUE(GenerateTextureFromVerticesColorRefMapCoo(o.get(), ref.get()));
    EXPECT_EQ(o->Modified, 1);
    for (int f = 0; f < o->nFaces; f++) {
        EXPECT_EQ(o->Faces[f].nT, slot);
        for (const CVertex* v : o->Faces[f].vp) {
            EXPECT_NEAR(v->Map.x, (v->Stok.x + 1.5f) / 3, 2.0 / 1024) << v->Stok.x;
            EXPECT_NEAR(v->Map.y, (v->Stok.y + 1.5f) / 3, 2.0 / 1024) << v->Stok.y;
        }
    }
    ReleaseSlots();
}

TEST(MappingTransfer, PatchesNoReferenceFaceReaches)
{
    // The reference lies far to the side: every corner reads (-666, -666), and with nothing drawn
    // yet the faces keep their texture number.
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr ref = Square(0, (short)slot);
    for (int v = 0; v < 4; v++) ref->Vertices[v].Stok.x += 50;
    ObjectPtr o = Square(0, 5);
    EXPECT_TRUE(GenerateTextureFromVerticesColorRefMapCoo(o.get(), ref.get()));
    for (int f = 0; f < o->nFaces; f++) {
        EXPECT_EQ(o->Faces[f].nT, 5);
        for (const CVertex* v : o->Faces[f].vp) {
            EXPECT_EQ(v->Map.x, -666);
            EXPECT_EQ(v->Map.y, -666);
        }
    }
    // An object without faces: nothing but the mark.
    ObjectPtr none(new CObject3D());
    none->Init(2, 0);
    none->Modified = 0;
    EXPECT_TRUE(GenerateTextureFromVerticesColorRefMapCoo(none.get(), ref.get()));
    EXPECT_EQ(none->Modified, 1);
    ReleaseSlots();
}

TEST(MappingTransfer, GrowthJoinsFacesNearTheSeedsNormal)
{
    // Two faces over an edge at a dot product of 0.9: not one patch by the first fill (0.985),
    // but the second joins the first by the growth (0.9 is above 0.8).
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr ref = Square(0, (short)slot);
    ObjectPtr o(new CObject3D());
    o->Init(4, 2);
    const float s = std::sqrt(1 - 0.81f);
    o->Vertices[0].Stok.Init(-1, 0, 0);
    o->Vertices[1].Stok.Init(1, 0, 0);
    o->Vertices[2].Stok.Init(0, 1, 0);
    o->Vertices[3].Stok.Init(0, -0.9f, -s);
    o->Faces[0].Init(0, 2, 1);
    o->Faces[1].Init(1, 3, 0);
    o->SetFaces();
    o->Faces[0].Norm.Init(0, 0, 1);
    o->Faces[1].Norm.Init(0, s, 0.9f);
    EXPECT_TRUE(GenerateTextureFromVerticesColorRefMapCoo(o.get(), ref.get()));
    EXPECT_EQ(o->Faces[0].tag, 1);
    EXPECT_EQ(o->Faces[1].tag, 1);
    ReleaseSlots();
}
