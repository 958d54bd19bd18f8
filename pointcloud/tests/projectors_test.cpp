// Ray casting onto projector objects: face hits, picture colours, the blend of hits and the
// triangle walk.
#include "pointcloud/projectors.h"

#include "bake_fixtures.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/splats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picture of one colour per quarter: (u < 0.5, v < 0.5) red, (u >= 0.5) green, else blue.
RgbaPicture Quarters(int side)
{
    RgbaPicture p;
    p.width = p.height = side;
    p.rgba.resize((size_t)side * side * 4);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            unsigned char* t = &p.rgba[((size_t)y * side + x) * 4];
            const bool right = x >= side / 2, low = y < side / 2;
            t[0] = !right && low ? 200 : 0;
            t[1] = right ? 200 : 0;
            t[2] = !right && !low ? 200 : 0;
            t[3] = 255;
        }
    return p;
}

// A projector: its eye at (0, 0, eye), a picture square of half side `half` at z = 2 facing it,
// mapped from (0, 0) to (1, 1), in slot `slot`.
ObjectPtr Projector(int slot, float eye, float half)
{
    ObjectPtr o(new CObject3D());
    o->Init(5, 2);
    o->Vertices[0].Stok.Init(0, 0, eye);
    const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
        o->Vertices[1 + k].Stok.Init(half * c[k][0], half * c[k][1], 2);
        o->Vertices[1 + k].Map.Init(c[k][0] > 0 ? 1.0f : 0.0f, c[k][1] > 0 ? 1.0f : 0.0f);
    }
    o->Faces[0].Init(1, 2, 3);
    o->Faces[1].Init(1, 3, 4);
    for (int f = 0; f < 2; f++) o->Faces[f].nT = (short)slot;
    o->SetFaces();
    o->Calculate();
    for (int f = 0; f < 2; f++) o->Faces[f].NormCalc.Init(0, 0, 1);
    return o;
}

class Projectors : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = Scene.AddedObjects;
        Scene.AddedObjects = added;
        Scene.NbAddedObjects = 0;
        IntersectVolumQuadsXYMRays = 1;
    }
    void TearDown() override
    {
        Scene.AddedObjects = saved;
        Scene.NbAddedObjects = 0;
        ReleaseSlots();
        FreePrecalcVoxel();
    }
    void Add(CObject3D* o) { added[Scene.NbAddedObjects++] = o; }
    CObject3D** saved = nullptr;
    CObject3D* added[4] = {};
};

}  // namespace

TEST_F(Projectors, FaceHitsAndPictureColours)
{
    const int slot = PictureSlot(Quarters(64));
    ObjectPtr p = Projector(slot, 5, 4);
    CVector a{0, 0, 5}, b{-1, -1, 0}, hit, n;
    float t;
    ASSERT_TRUE(ObjIntersectFace(p.get(), a, b, &p->Faces[0], t, hit, n));
    EXPECT_NEAR(hit.z, 2, 1e-5f);
    EXPECT_NEAR(t, 0.6f, 1e-5f);
    EXPECT_EQ(n.z, 1);
    CVector along{10, 0, 2}, from{-10, 0, 2};  // in the picture's plane: edge-on, never a hit
    EXPECT_FALSE(ObjIntersectFace(p.get(), from, along, &p->Faces[0], t, hit, n));
    // Colours at points of the picture, and the mapping there.
    struct Case {
        float x, y;
        int colour;
    } cases[] = {{-2, -2, 200 << 16}, {2, -2, 200 << 8}, {-2, 2, 200}};
    for (const Case& c : cases) {
        const int face = c.x > c.y ? 0 : 1;
        float u, v;
        EXPECT_EQ(FaceColorieXYMRays(p.get(), face, CVector{c.x, c.y, 2}, u, v), c.colour) << c.x << " " << c.y;
        EXPECT_NEAR(u, (c.x + 4) / 8, 1e-5f);
    }
    // u = -0.25 on 64 texels: column int(64 x -0.25 + 63) = 47, in the green half.
    p->Vertices[1].Map.Init(-0.25f, 0.1f);
    p->Vertices[2].Map.Init(-0.25f, 0.1f);
    p->Vertices[3].Map.Init(-0.25f, 0.1f);
    float u, v;
    EXPECT_EQ(FaceColorieXYMRays(p.get(), 0, CVector{0, -1, 2}, u, v), 200 << 8);
    // A slot without a picture: -1, and white from the other form.
    p->Faces[0].nT = 200;
    EXPECT_EQ(FaceColorieXYMRays(p.get(), 0, CVector{0, -1, 2}, u, v), -1);
    EXPECT_EQ(FaceColorieXYM(p.get(), 0, CVector{0, -1, 2}, u, v), 0xFFFFFF);
    p->Faces[0].nT = -3;
    EXPECT_EQ(FaceColorieXYM(p.get(), 0, CVector{0, -1, 2}, u, v), 0xFFFFFF);
}

// A face whose slot holds no picture leaves the mapping alone (so that the last hit face with a
// picture keeps its mapping), and a picture whose plane passes through the origin is read like
// any other.
TEST_F(Projectors, EmptySlotsAndPlanesThroughTheOrigin)
{
    const int slot = PictureSlot(Quarters(64));
    for (float height : {2.0f, 0.0f, -2.0f}) {
        ObjectPtr p = Projector(slot, 5, 4);
        p->Coo.Init(0, 0, height - 2);  // the picture at z = height
        p->Calculate();
        struct Case {
            float x, y;
            int colour;
        } cases[] = {{-2, -2, 200 << 16}, {2, -2, 200 << 8}, {-2, 2, 200}, {-3.5f, 0.5f, 200}};
        for (const Case& c : cases) {
            const int face = c.x > c.y ? 0 : 1;
            float u = -7, v = -7;
            EXPECT_EQ(FaceColorieXYMRays(p.get(), face, CVector{c.x, c.y, height}, u, v), c.colour) << height << " " << c.x;
            EXPECT_NEAR(u, (c.x + 4) / 8, 1e-5f) << height;
            EXPECT_NEAR(v, (c.y + 4) / 8, 1e-5f) << height;
        }
        // The segment from the eye through the picture: the same mapping through QuadColorieXYM.
        CVector eye = p->Vertices[0].Calc, below{-2, -2, height - 2};
        float u = -7, v = -7;
        QuadColorieXYM(p.get(), eye, below, u, v);
        EXPECT_NEAR(u, (-1.2f + 4) / 8, 1e-4f) << height;
    }
    // A second sheet over face 0 on an empty slot, mapped elsewhere: hit after the picture, it
    // changes nothing.
    ObjectPtr p = Projector(slot, 5, 4);
    ObjectPtr q(new CObject3D());
    q->Init(8, 3);
    for (int k = 0; k < 5; k++) q->Vertices[k] = p->Vertices[k];
    for (int k = 0; k < 3; k++) {
        q->Vertices[5 + k].Stok = p->Vertices[1 + k].Stok;
        q->Vertices[5 + k].Map.Init(0.9f, 0.9f);
    }
    q->Faces[0].Init(1, 2, 3);
    q->Faces[1].Init(1, 3, 4);
    q->Faces[2].Init(5, 6, 7);
    q->Faces[0].nT = q->Faces[1].nT = (short)slot;
    q->Faces[2].nT = 1023;
    q->SetFaces();
    q->Calculate();
    for (int nT : {1023, 200, -3}) {
        q->Faces[2].nT = (short)nT;
        float u = 0.3f, v = 0.3f;
        EXPECT_EQ(FaceColorieXYM(q.get(), 2, CVector{1, -1, 2}, u, v), 0xFFFFFF) << nT;
        EXPECT_EQ(u, 0.3f);
        EXPECT_EQ(v, 0.3f);
        CVector eye{0, 0, 5}, through{1.2f, -1.2f, 0};
        QuadColorieXYM(q.get(), eye, through, u, v);
        EXPECT_NEAR(u, (0.72f + 4) / 8, 1e-4f) << nT;  // face 0's mapping, not 0.9
        EXPECT_NEAR(v, (-0.72f + 4) / 8, 1e-4f) << nT;
    }
}

TEST_F(Projectors, HitsBlendByPictureWeight)
{
    const int slot = PictureSlot(Quarters(64));
    ObjectPtr p = Projector(slot, 5, 4);
    CVector point{-1, -1, 0}, down{0, 0, -1};
    int r = 1, g = 2, b = 3;
    EXPECT_FALSE(XYMRay(point, down, r, g, b));  // no projector yet: nothing changes
    EXPECT_EQ(r + g + b, 6);
    Add(p.get());
    // One hit takes that projector's colour exactly, whatever its weight.
    ASSERT_TRUE(XYMRay(point, down, r, g, b));
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g + b, 0);
    // Facing the picture's way, the point sees nothing.
    CVector up{0, 0, 1};
    EXPECT_FALSE(XYMRay(point, up, r, g, b));
    // Two projectors: the nearer (its picture corner's distance) comes first; a hit at the
    // picture's centre weighs in fully, one at its corner by its base alone.
    ObjectPtr q = Projector(slot, 6, 4);
    for (int k = 1; k <= 4; k++) q->Vertices[k].Calc.z = 2.5f;
    q->Vertices[0].Calc.Init(-1, -1, 6);
    Add(q.get());
    ASSERT_TRUE(XYMRay(point, down, r, g, b));
    EXPECT_NEAR(r, 200, 1);  // both red there
    EXPECT_EQ(g + b, 0);
    // Blocked views are skipped: a wall of occupied cells between eye and point.
    ObjectPtr block(new CObject3D());
    block->Cube(12, 12, 12);
    InitPrecalcVoxel(block.release());
    for (int i = 0; i < 64 * 64 * 64; i++) occvoxel[i] = 1;
    for (int i = 0; i < PROJECTOR_OBJECTS; i++) START_VOXEL[i] = 0;
    r = g = b = 7;
    EXPECT_FALSE(XYMRay(point, down, r, g, b));
    IntersectVolumQuadsXYMRays = 0;
    EXPECT_TRUE(XYMRay(point, down, r, g, b));
}

TEST_F(Projectors, RayTriangleColoursTheTexelsItSees)
{
    const int slot = PictureSlot(Quarters(64));
    ObjectPtr p = Projector(slot, 5, 4);
    Add(p.get());
    IntersectVolumQuadsXYMRays = 0;
    // A 16 x 16 buffer; one triangle over its lower left half, world corners on z = 0.
    std::vector<char> px(16 * 16 * 4, 0);
    CVector dir{0, 0, -1}, w0{-2, -2, 0}, w1{2, -2, 0}, w2{-2, 2, 0};
    CVector2 t0{2, 2}, t1{14, 2}, t2{2, 14};
    RayTriangle(px.data(), 16, 16, dir, w0, w1, w2, t0, t1, t2);
    auto at = [&](int x, int y) { return reinterpret_cast<unsigned char*>(&px[((size_t)y * 16 + x) * 4]); };
    EXPECT_EQ(at(3, 3)[0], 200);   // red quarter
    EXPECT_EQ(at(3, 3)[3], 255);
    EXPECT_EQ(at(12, 3)[1], 200);  // green, right of the middle
    EXPECT_EQ(at(3, 12)[2], 200);  // blue, above it
    EXPECT_EQ(at(0, 0)[3], 255);   // four texels beyond the edges are walked too
    // Every walk start was set back to a fifth of the walk.
    IntersectVolumQuadsXYMRays = 1;
    START_VOXEL[3] = 0;
    RayTriangle(px.data(), 16, 16, dir, w0, w1, w2, t0, t1, t2);
    EXPECT_EQ(START_VOXEL[3], (int)(DIMVOXEL * 0.2f));
    // Pset writes inside the buffer only.
    int w = 16, h = 16, r = 1, g = 2, b = 3;
    Pset(px.data(), w, h, 16, 0, r, g, b);
    Pset(px.data(), w, h, -1, 5, r, g, b);
    Pset(px.data(), w, h, 15, 15, r, g, b);
    EXPECT_EQ(at(15, 15)[2], 3);
}
