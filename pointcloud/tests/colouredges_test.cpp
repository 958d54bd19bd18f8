// Colour classes, colour-edge masks and the texture rectangles of face groups.
#include "pointcloud/colouredges.h"
#include "pointcloud/siftfit.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "core/messages.h"
#include "modelling/vertexcolours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> picture;  // 16 x 8 RGBA, texel (x, y) = (x, y, 0, 255)
bool lookup(int slot, PointCloudTexture* t)
{
    if (slot != 3) return false;
    *t = {picture.data(), 16, 8};
    return true;
}

// Two separate squares (face groups 1 and 2) mapped over [u0, u1] x [v0, v1], texture number nT.
CObject3D* squares(float u0, float u1, float v0, float v1, short nT)
{
    CObject3D* o = new CObject3D();
    o->Init(8, 4);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 8);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 4);
    for (int s = 0; s < 2; s++)
        for (int k = 0; k < 4; k++) {
            CVertex& v = o->Vertices[4 * s + k];
            const float x = (float)(k & 1), y = (float)(k >> 1);
            v.Stok.Init(x + 3.0f * s, y, 0);
            v.Map.Init(u0 + (u1 - u0) * x, v0 + (v1 - v0) * y);
        }
    for (int s = 0; s < 2; s++) {
        o->Faces[2 * s].Init(4 * s, 4 * s + 1, 4 * s + 2);
        o->Faces[2 * s + 1].Init(4 * s + 1, 4 * s + 3, 4 * s + 2);
    }
    for (int f = 0; f < 4; f++) {
        o->Faces[f].nT = nT;
        o->Faces[f].tag = f < 2 ? 1 : 2;
    }
    o->SetFaces();
    return o;
}

class ColourEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture.assign(16 * 8 * 4, 0);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 16; x++) {
                unsigned char* p = &picture[(size_t)(y * 16 + x) * 4];
                p[0] = (unsigned char)x;
                p[1] = (unsigned char)y;
                p[3] = 255;
            }
        POINTCLOUD_TEXTURE_LOOKUP = lookup;
    }
    void TearDown() override { POINTCLOUD_TEXTURE_LOOKUP = nullptr; }
};

TEST_F(ColourEdges, ClassesAndMask)
{
    struct Case {
        int r, g, b, cls;
    } cases[] = {{255, 0, 0, 1}, {200, 200, 200, 0}, {10, 10, 10, 7}, {250, 250, 0, 0}, {0, 0, 255, 3}};
    for (const Case& c : cases) EXPECT_EQ(Colori(c.r, c.g, c.b), c.cls) << c.r << " " << c.g << " " << c.b;
    // Red, red, blue: 0, 0xFF, 0 (the last column always 0); a transparent pixel is class 0.
    const unsigned char row[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 100};
    unsigned char* mask = ColourEdgeMask(row, 4, 1);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[1], 0xFF);
    EXPECT_EQ(mask[2], 0xFF);  // blue, then transparent (class 0)
    EXPECT_EQ(mask[3], 0);
    std::free(mask);
}

TEST_F(ColourEdges, RectanglesStayInsideThePicture)
{
    struct Case {
        float u0, u1, v0, v1;
        int w, h, x0, y0;
    } cases[] = {
        {0.25f, 0.75f, 0.0f, 0.5f, 8, 4, 4, 0},
        {-0.5f, 2.0f, 0.5f, 3.0f, 16, 4, 0, 4},  // mapping past the picture on every side
    };
    for (const Case& c : cases) {
        CObject3D* o = squares(c.u0, c.u1, c.v0, c.v1, 3);
        int w = 0, h = 0;
        unsigned char* image = ptrExtract(o, 1, &w, &h);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(image[0], c.x0);  // red holds x, green y
        EXPECT_EQ(image[1], c.y0);
        // Group 1's corners normalised to the rectangle, group 2 untouched by the tags.
        EXPECT_EQ(o->Vertices[3].Map2.x, 1.0f);
        EXPECT_EQ(o->Vertices[4].tag, 0);
        std::free(image);
        o->Free();
        delete o;
    }
    // A texture number without a picture and a negative one: no image.
    for (short nT : {5, -1}) {
        CObject3D* o = squares(0, 1, 0, 1, nT);
        int w, h;
        EXPECT_EQ(ptrExtract(o, 1, &w, &h), nullptr);
        o->Free();
        delete o;
    }
}

TEST_F(ColourEdges, SamplingAndRepositioning)
{
    CObject3D* o = squares(0, 1, 0, 1, 3);
    std::vector<unsigned char> mask(16 * 16, 0xFF);
    int count = -1;
    // (w + h) / 8 = 0: no sampling step, nothing.
    EXPECT_EQ(CalculatePointCloudsColors(o, 1, mask.data(), 3, 4, &count), nullptr);
    EXPECT_EQ(count, 0);
    int w, h;
    std::free(ptrExtract(o, 1, &w, &h));
    CVector* p = CalculatePointCloudsColors(o, 1, mask.data(), 16, 16, &count);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(count, 2 * 5 * 5);  // n = 4: 25 samples per face
    for (int i = 0; i < count; i++) EXPECT_TRUE(p[i].x >= 0 && p[i].x <= 1 && p[i].y >= 0 && p[i].y <= 1) << i;
    delete[] p;
    // The picture's gradients have no colour edge: nothing moves; normals rebuilt.
    RepositionneDAZ(o);
    EXPECT_EQ(o->Vertices[4].Stok.x, 3.0f);
    EXPECT_NE(o->Faces[0].Norm.Norme(), 0.0f);
    EXPECT_EQ(o->Modified, 1);
    o->Free();
    delete o;
}

// A cancel stops the run before it moves a piece: the face tags the grouping wrote, the vertex
// tags and second mappings the rectangles wrote, the positions, all as they were; no normals made.
TEST_F(ColourEdges, ACancelLeavesTheObjectAsItWas)
{
    CObject3D* o = squares(0, 1, 0, 1, 3);
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 5;
        o->Vertices[i].Map2.Init(0.25f, 0.75f);
    }
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 9;
    const std::vector<CVertex> vertices(o->Vertices, o->Vertices + o->nVertices);
    const std::vector<CFace> faces(o->Faces, o->Faces + o->nFaces);
    const int modified = o->Modified;
    o->NeighboursValid = 0;  // as a fresh import leaves it: the grouping links the faces
    COMMAND_CANCEL = true;
    EXPECT_FALSE(RepositionneDAZ(o));
    COMMAND_CANCEL = false;
    EXPECT_EQ(std::memcmp(vertices.data(), o->Vertices, sizeof(CVertex) * vertices.size()), 0);
    EXPECT_EQ(std::memcmp(faces.data(), o->Faces, sizeof(CFace) * faces.size()), 0);
    EXPECT_EQ(o->Modified, modified);
    EXPECT_EQ(o->NeighboursValid, 0);
    EXPECT_TRUE(RepositionneDAZ(o));
    EXPECT_EQ(o->Modified, 1);
    o->Free();
    delete o;
}

}  // namespace
