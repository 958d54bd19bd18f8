#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

namespace {

void release(CObject3D* o)
{
    o->Free();
    delete o;
}

CObject3D* square()
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 2, 1}, {0, 3, 2}});
    for (int i = 0; i < 4; i++) o->Vertices[i].Map.Init(o->Vertices[i].Stok.x, o->Vertices[i].Stok.y);
    return o;
}

}  // namespace

TEST(MappingTransfer, AgreeingCornersKeepTheVertices)
{
    CObject3D* o = square();
    const CRGBA colour = {0.25f, 0.5f, 0.75f, 0.5f};
    for (int i = 0; i < 5; i++) o->Vertices[i].Diffuse = colour;
    o->SetMappingFacesFromVertices();
    EXPECT_EQ(o->Faces[0].mp1.x, 1.0f);
    EXPECT_EQ(o->Faces[0].mp1.y, 1.0f);
    o->SetMappingVerticesFromFaces();
    EXPECT_EQ(o->nVertices, 5);
    EXPECT_EQ(o->Vertices[0].tag, 2);
    EXPECT_EQ(o->Vertices[1].tag, 1);
    EXPECT_EQ(o->Vertices[4].tag, 0);  // used by no face: kept with tag 0
    EXPECT_EQ(o->Faces[0].vp[0], &o->Vertices[0]);
    // Each vertex keeps its position, mapping and colour (the four weights' floats).
    EXPECT_EQ(o->Vertices[2].Stok.x, 1.0f);
    EXPECT_EQ(o->Vertices[2].Stok.y, 1.0f);
    EXPECT_EQ(o->Vertices[4].Stok.z, 5.0f);
    EXPECT_EQ(o->Vertices[2].Map.y, 1.0f);
    EXPECT_EQ(o->Vertices[3].Diffuse.a, colour.a);
    EXPECT_GT(o->Vertices[2].Norm.z * o->Vertices[2].Norm.z, 0.99f);
    release(o);
}

TEST(MappingTransfer, SeamSplitsAVertex)
{
    CObject3D* o = square();
    o->SetMappingFacesFromVertices();
    o->Faces[1].mp0.Init(0.5f, 0.5f);                    // vertex 0 differs in the second face
    o->Faces[1].mp2.Init(1.0f + SMALLF / 2, 1.0f);       // vertex 2: within tolerance, the same
    o->nKeys = 1;
    o->Keys[0] = new float[5 * 6];
    for (int i = 0; i < 30; i++) o->Keys[0][i] = (float)i;
    o->SetMappingVerticesFromFaces();
    ASSERT_EQ(o->nVertices, 6);
    EXPECT_EQ(o->Faces[1].v0, 5);
    EXPECT_EQ(o->Vertices[5].Map.x, 0.5f);
    EXPECT_EQ(o->Vertices[5].Stok.x, 0.0f);
    EXPECT_EQ(o->Faces[1].v2, 2);
    EXPECT_EQ(o->Vertices[2].Map.x, 1.0f + SMALLF / 2);  // the later corner's value
    EXPECT_EQ(o->Keys[0][5 * 6], 0.0f);                  // the copy takes its source's key record
    release(o);
}

// Many faces on few vertices, every corner with its own mapping: more copies than the 16 slots
// per vertex of the work area, which grows instead of overflowing.
TEST(MappingTransfer, MoreCopiesThanTheWorkArea)
{
    CObject3D o;
    o.Init(3, 60);
    std::memset(static_cast<void*>(o.Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(o.Faces), 0, sizeof(CFace) * 60);
    o.Vertices[1].Stok.Init(1, 0, 0);
    o.Vertices[2].Stok.Init(0, 1, 0);
    for (int i = 0; i < 60; i++) {
        o.Faces[i].Init(0, 2, 1);
        o.Faces[i].mp0.Init((float)i, 0);
        o.Faces[i].mp1.Init((float)i, 1);
        o.Faces[i].mp2.Init((float)i, 2);
    }
    o.SetFaces();
    o.SetMappingVerticesFromFaces();
    EXPECT_EQ(o.nVertices, 3 + 3 * 59);
    EXPECT_EQ(o.Faces[59].v0, 3 + 3 * 58);
    EXPECT_EQ(o.Vertices[o.Faces[59].v2].Map.y, 2.0f);
    o.Free();
}
