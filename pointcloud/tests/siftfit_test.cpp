#include "pointcloud/siftfit.h"

#include "cloud_fixtures.h"
#include "image_fixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Texture slots of the tests: 0 a picture, 1 the same picture with only its top-left quarter
// kept (the rest flat grey); other slots hold nothing.
RgbaPicture g_pictures[2];

bool lookup(int slot, PointCloudTexture* t)
{
    if (slot < 0 || slot > 1 || g_pictures[slot].rgba.empty()) return false;
    t->pixels = g_pictures[slot].rgba.data();
    t->width = g_pictures[slot].width;
    t->height = g_pictures[slot].height;
    return true;
}

class SiftFit : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A smaller picture under the sanitizers: each fit runs the detector twice.
        g_pictures[0] = MagickPicture(FIXTURE_SCALE > 1 ? "wizard: -resize 192x192!" : "wizard: -resize 256x256!");
        g_pictures[1] = g_pictures[0];
        RgbaPicture& q = g_pictures[1];
        for (int r = 0; r < q.height; r++)
            for (int c = 0; c < q.width; c++)
                if (r >= q.height / 2 - 20 || c >= q.width / 2 - 20) std::memset(&q.rgba[4 * ((size_t)r * q.width + c)], 128, 3);
    }
    void SetUp() override { POINTCLOUD_TEXTURE_LOOKUP = lookup; }
    void TearDown() override { POINTCLOUD_TEXTURE_LOOKUP = nullptr; }
};

// A bumpy textured sheet of n x n vertices, 4 x 4 units, mapping (u, v) = (x, y) / 4, texture
// slot `slot`.
CObject3D* sheet(int slot, int n = 30)
{
    CObject3D* o = new CObject3D;
    o->Init(n * n, 2 * (n - 1) * (n - 1));
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * n * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * o->nFaces);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const float u = (float)j / (float)(n - 1), v = (float)i / (float)(n - 1);
            CVertex& vx = o->Vertices[i * n + j];
            vx.Stok.Init(4 * u, 4 * v, 0.4f * std::sin(3 * u) * std::cos(2 * v) + 0.3f * u * v);
            vx.Map.Init(u, v);
        }
    int f = 0;
    for (int i = 0; i + 1 < n; i++)
        for (int j = 0; j + 1 < n; j++) {
            const int a = i * n + j;
            o->Faces[f].Init(a, a + 1, a + n + 1);
            o->Faces[f++].nT = (short)slot;
            o->Faces[f].Init(a, a + n + 1, a + n);
            o->Faces[f++].nT = (short)slot;
        }
    o->SetFaces();
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    return o;
}

void destroy(CObject3D* o)
{
    o->Free();
    delete o;
}

CVector vec(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

float dist(const CVector& a, const CVector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

TEST_F(SiftFit, PointsFromMappingCoordinates)
{
    CObject3D* o = sheet(0, 5);
    o->Coo.Init(10, 0, 0);
    o->Calculate();
    CVector p, n;
    // Inside a face: the barycentric point of the world positions.
    ASSERT_TRUE(PointFromTexture(o, 0.3f, 0.1f, p));
    EXPECT_NEAR(p.x, 10 + 1.2f, 1e-4f);
    EXPECT_NEAR(p.y, 0.4f, 1e-4f);
    ASSERT_TRUE(PointNormFromTexture(o, 0.3f, 0.1f, p, n));
    EXPECT_NEAR(p.x, 11.2f, 1e-4f);
    // Outside every face, and on an object without faces.
    EXPECT_FALSE(PointFromTexture(o, 1.5f, 1.5f, p));
    CObject3D empty;
    EXPECT_FALSE(PointFromTexture(&empty, 0.5f, 0.5f, p));
    // A face whose mapping has no area gives no point.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0.5f, 0.5f);
    EXPECT_FALSE(PointFromTexture(o, 0.5f, 0.5f, p));
    destroy(o);
}

// A copy shifted by d comes back within 1 % of d, then stays.
TEST_F(SiftFit, TranslationBringsACopyBack)
{
    SKIP_HEAVY_UNDER_TSAN();
    ASSERT_GT(g_pictures[0].width, 0);
    CObject3D *fixed = sheet(0), *moving = sheet(0);
    const CVector d = vec(0.6f, -0.35f, 0.25f);
    moving->Coo = d;
    FitSift(moving, fixed);
    const float len = dist(d, vec(0, 0, 0));
    EXPECT_LT(dist(moving->Coo, fixed->Coo), 0.01f * len);
    const CVector once = moving->Coo;
    FitSift(moving, fixed);
    EXPECT_LT(dist(moving->Coo, once), 0.001f * len);

    // The checked offset, and its refusal when the keypoints cover a quarter of the texture.
    moving->Coo = d;
    CVector offset;
    ASSERT_TRUE(FitSift(moving, fixed, offset));
    EXPECT_LT(dist(offset, vec(-d.x, -d.y, -d.z)), 0.01f * len);
    EXPECT_EQ(moving->Coo.x, d.x);  // nothing moved
    CObject3D *qf = sheet(1), *qm = sheet(1);
    qm->Coo = d;
    EXPECT_FALSE(FitSift(qm, qf, offset));
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.z, 0.0f);
    // Without a texture there are no keypoints and nothing moves.
    CObject3D *nf = sheet(7), *nm = sheet(7);
    nm->Coo = d;
    FitSift(nm, nf);
    EXPECT_EQ(nm->Coo.x, d.x);
    POINTCLOUD_TEXTURE_LOOKUP = nullptr;
    FitSift(moving, fixed);
    EXPECT_EQ(moving->Coo.x, d.x);
    for (CObject3D* o : {fixed, moving, qf, qm, nf, nm}) destroy(o);
}

// A copy turned by 10 degrees (and shifted) comes back within 1 degree.
TEST_F(SiftFit, RigidFitRecoversATurn)
{
    SKIP_HEAVY_UNDER_TSAN();
    CObject3D *fixed = sheet(0), *moving = sheet(0);
    fixed->Rot.Init(5, 0, 0);
    fixed->Coo.Init(1, 2, 3);
    moving->Rot.Init(5 + 10, 3, -2);
    moving->Coo.Init(1.2f, 1.8f, 3.3f);
    FitSiftTF(moving, fixed);
    CMatrix a, b;
    a.Id();
    a.RotationDegre(fixed->Rot);
    b.Id();
    b.RotationDegre(moving->Rot);
    Matrix A(3, 3), B(3, 3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            A(i, j) = a.m[i][j];
            B(i, j) = b.m[i][j];
        }
    EXPECT_LT(RotationDistanceDegrees(A, B), 1.0f);
    // The surfaces coincide again.
    fixed->Calculate();
    moving->Calculate();
    float worst = 0;
    for (int i = 0; i < fixed->nVertices; i++) worst = std::max(worst, dist(fixed->Vertices[i].Calc, moving->Vertices[i].Calc));
    EXPECT_LT(worst, 0.05f);
    destroy(fixed);
    destroy(moving);
}

TEST_F(SiftFit, ListsOfObjects)
{
    SKIP_HEAVY_UNDER_TSAN();
    // FitSiftSel: an object overlapping nothing stays; one overlapping one other moves half way.
    CObject3D* objs[3] = {sheet(0), sheet(0), sheet(0)};
    objs[1]->Coo.Init(0.3f, 0.2f, 0);
    objs[2]->Coo.Init(50, 0, 0);
    FitSiftSel(objs, 3, 2);
    EXPECT_EQ(objs[2]->Coo.x, 50.0f);
    FitSiftSel(objs, 3, 1);
    EXPECT_NEAR(objs[1]->Coo.x, 0.15f, 0.01f);
    EXPECT_NEAR(objs[1]->Coo.y, 0.1f, 0.01f);

    // The chain: B onto A, then C onto the moved B; other modes do nothing.
    objs[1]->Coo.Init(0.3f, 0.2f, 0);
    objs[2]->Coo.Init(-0.2f, 0.4f, 0.1f);
    const int selected[3] = {1, 1, 1};
    EXPECT_EQ(ApplyFitPointCloudMisc(objs, 3, selected, 5, 0), 1);
    EXPECT_EQ(objs[1]->Coo.x, 0.3f);
    EXPECT_EQ(ApplyFitPointCloudMisc(objs, 3, selected, 1, 0), 1);
    for (int i = 1; i < 3; i++) EXPECT_LT(dist(objs[i]->Coo, vec(0, 0, 0)), 0.01f) << i;
    // FitSiftSelection over every selected object.
    objs[1]->Coo.Init(0.2f, 0, 0);
    const int one[3] = {0, 1, 0};
    FitSiftSelection(objs, 3, one);
    EXPECT_LT(objs[1]->Coo.x, 0.2f);
    for (CObject3D* o : objs) destroy(o);
}

#include "pointcloud/hooks.h"
#include "scene/zor.h"

namespace {

// End to end through the program's hooks: two textured scans whose picture sits in a texture slot
// of the (headless) scene come back from a known shift by the chain of texture fits.
TEST_F(SiftFit, ScansTexturedFromTheSceneSlots)
{
    SKIP_HEAVY_UNDER_TSAN();
    const int slot = 7;
    const RgbaPicture& p = g_pictures[0];
    ASSERT_GT(p.width, 0);
    InfoTexture& t = Scene.Textures[slot];
    ASSERT_EQ(t.pixels, nullptr);
    t.pixels = (unsigned char*)std::malloc(p.rgba.size());
    std::memcpy(t.pixels, p.rgba.data(), p.rgba.size());
    t.width = p.width;
    t.height = p.height;
    PointCloudHooks();
    CObject3D* objs[2] = {sheet(slot), sheet(slot)};
    const CVector d = vec(0.5f, 0.3f, -0.2f);
    objs[1]->Coo = d;
    const int selected[2] = {1, 1};
    EXPECT_EQ(ApplyFitPointCloudMisc(objs, 2, selected, 1, 0), 1);
    EXPECT_LT(dist(objs[1]->Coo, vec(0, 0, 0)), 0.01f * dist(d, vec(0, 0, 0)));
    for (CObject3D* o : objs) destroy(o);
    std::free(t.pixels);
    t.pixels = nullptr;
    t.width = t.height = 0;
}

}  // namespace
