/*
 * Checks on small meshes what the texture setters store in each face, and how a weight ramp in one
 * vertex slot later mixes two matrices. The second test writes its ramps first, then sets slot 0
 * by hand before blending.
 */
#include "mesh/object3d.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

TEST(TextureNumbers, SettersAndPlainState)
{
    CObject3D o;
    o.Cube(1, 1, 1);
    o.SetTexture(70000);
    o.SetTexture2(3);
    for (int i = 0; i < o.nFaces; i++) {
        // The number keeps its low 16 bits: 70000 - 65536 = 4464.
        EXPECT_EQ(o.Faces[i].nT, 4464);
        EXPECT_EQ(o.Faces[i].nT2, 3);
        o.Faces[i].nL = 5;
        o.Faces[i].tag2 = 1;
    }
    o.SetRefTexture();
    for (int i = 0; i < o.nFaces; i++) {
        EXPECT_EQ(o.Faces[i].nT, 0);
        EXPECT_EQ(o.Faces[i].nL, 0);
        EXPECT_EQ(o.Faces[i].tag2, 0);
    }
    o.Free();
}

TEST(TextureNumbers, BlendRampsAndMix)
{
    CObject3D* o = fixtures::make({{0, -1, 0}, {0, 1, 0}, {0, 3, 0}, {2, 0, 0}}, {{0, 1, 2}});
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) o->Vertices[i].Weights[k] = 9;
    o->SetBlend(0, 'Y');
    EXPECT_EQ(o->Vertices[0].Weights[0], 0.0f);
    // y runs from -1 to 3, so y = 1 gives (1 + 1) / 4 = 0.5.
    EXPECT_EQ(o->Vertices[1].Weights[0], 0.5f);
    EXPECT_EQ(o->Vertices[2].Weights[0], 1.0f);
    o->SetBlend(1, 'R');
    EXPECT_EQ(o->Vertices[2].Weights[1], 1.0f);
    EXPECT_EQ(o->Vertices[2].Weights[2], 9.0f);
    // A lower-case letter writes nothing, although x does have an extent here (0 to 2).
    o->SetBlend(2, 'x');
    EXPECT_EQ(o->Vertices[0].Weights[2], 9.0f);
    o->SetBlend(3, 'Z');  // no extent along z: 0, not a division by zero
    EXPECT_EQ(o->Vertices[1].Weights[3], 0.0f);

    CMatrix I, T;
    I.Id();
    T.Id();
    T.Translation(0, 10, 0);
    o->Vertices[0].Weights[0] = 1;
    o->Vertices[1].Weights[0] = 0;
    o->Vertices[2].Weights[0] = 0.25f;
    o->ApplyBlending(0, I, T);
    EXPECT_EQ(o->Vertices[0].Stok.y, -1.0f);
    EXPECT_EQ(o->Vertices[1].Stok.y, 11.0f);
    // Weight w takes w of the first matrix and 1 - w of the second: 0.25 * 3 + 0.75 * 13 = 10.5.
    EXPECT_EQ(o->Vertices[2].Stok.y, 10.5f);
    o->Free();
    delete o;
}
