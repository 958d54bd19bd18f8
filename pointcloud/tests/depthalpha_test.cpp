// The depth alpha of camera pictures: values behind the picture, the pyramid test, the face
// mapping through the barycentric matrix.
#include "pointcloud/depthalpha.h"

#include "io/camera.h"
#include "mesh/vecops.h"
#include "remesh_fixtures.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A marker laid out with its view pyramid on the inner side of its corner planes: eye (0, 0, 0.5),
// picture 0.1 below it, 0.2 a side, corners A (0, 0), B (1, 0), C (1, 1), D (0, 1) mapped in
// quadrant order, a 128 x 128 picture of opaque grey in a free slot.
CObject3D* InwardMarker(int& slot)
{
    slot = Scene.GetIndexTextureNotUsed();
    InfoTexture& t = Scene.Textures[slot];
    t.width = t.height = 128;
    t.pixels = (unsigned char*)std::malloc(128 * 128 * 4);
    std::memset(t.pixels, 200, 128 * 128 * 4);
    t.used = 1;
    CObject3D* m = new CObject3D();
    m->Init(5, 2);
    const CVector eye = vmake(0, 0, 0.5f);
    CVector c[4] = {vmake(-0.1f, -0.1f, 0.4f), vmake(0.1f, -0.1f, 0.4f), vmake(0.1f, 0.1f, 0.4f), vmake(-0.1f, 0.1f, 0.4f)};
    // The planes (E, A, B), ... must face the pyramid's inside.
    CVector e = eye;
    float a, b, cc, d;
    PlaneFromTri(e, c[0], c[1], a, b, cc, d);
    if (a * 0 + b * 0 + cc * 0.3f + d < 0) std::swap(c[1], c[3]);
    const float uv[4][2] = {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}};
    m->Vertices[0] = CVertex{};
    m->Vertices[0].Stok = eye;
    m->Vertices[0].Map.Init(0.5f, 0.5f);
    for (int k = 0; k < 4; k++) {
        m->Vertices[k + 1] = CVertex{};
        m->Vertices[k + 1].Stok = c[k];
        m->Vertices[k + 1].Map.Init(uv[k][0] < 0.5f ? 0 : 1, uv[k][1] < 0.5f ? 0 : 1);
    }
    // c[1] and c[3] may have been exchanged: the mapping follows the positions.
    m->Faces[0].Init(1, 2, 3);
    m->Faces[1].Init(1, 3, 4);
    m->Faces[0].nT = m->Faces[1].nT = (short)slot;
    m->SetFaces();
    m->CalculateNormals(-1);
    m->Coo.Init(0, 0, 0);
    m->Rot.Init(0, 0, 0);
    return m;
}

// The cloud as world object 0 and the markers added after the scene's own, for the test's time.
struct SceneOf {
    int worlds = Scene.NbWorldObjects, addeds = Scene.NbAddedObjects;
    CObject3D* world0 = Scene.WorldObjects[0];
    explicit SceneOf(CObject3D* cloud, std::vector<CObject3D*> added)
    {
        Scene.WorldObjects[0] = cloud;
        Scene.NbWorldObjects = std::max(1, worlds);
        for (CObject3D* a : added) Scene.AddedObjects[Scene.NbAddedObjects++] = a;
    }
    ~SceneOf()
    {
        for (int k = addeds; k < Scene.NbAddedObjects; k++) {
            CObject3D* o = Scene.AddedObjects[k];
            const int s = o->Faces[0].nT;
            std::free(Scene.Textures[s].pixels);
            Scene.Textures[s].pixels = nullptr;
            Scene.Textures[s].used = 0;
            o->Free();
            delete o;
            Scene.AddedObjects[k] = nullptr;
        }
        Scene.NbAddedObjects = addeds;
        Scene.WorldObjects[0] = world0;
        Scene.NbWorldObjects = worlds;
    }
};

// The range of alpha values of a slot's picture.
void AlphaRange(int slot, int& lo, int& hi)
{
    const InfoTexture& t = Scene.Textures[slot];
    lo = 255, hi = 0;
    for (int k = 0; k < t.width * t.height; k++) {
        lo = std::min(lo, (int)t.pixels[4 * (size_t)k + 3]);
        hi = std::max(hi, (int)t.pixels[4 * (size_t)k + 3]);
    }
}

}  // namespace

TEST(DepthAlpha, ValuesBehindThePicture)
{
    // The picture lies 0.1 from the eye; a far point outside the view makes the cloud's radius 4,
    // so points count up to 2 from the eye. A point's alpha: 127 + (255 + (0.1 - z) 255 / 1.9) / 2.
    struct Case {
        const char* what;
        CVector point;
        int lo, hi;  // the smallest and largest alpha of the picture afterwards
    } cases[] = {
        {"no point in range", vmake(0, 0, 2.0f), 255, 255},
        {"just behind the picture", vmake(0.01f, 0.01f, 0.38f), 253, 255},
        {"near half the radius", vmake(0.5f, 0.5f, -1.48f), 127, 255},
        {"outside the view pyramid", vmake(1.5f, 0, 0), 255, 255},
    };
    for (const Case& c : cases) {
        ObjectPtr cloud(new CObject3D());
        cloud->Init(2, 0);
        cloud->Vertices[0] = CVertex{};
        cloud->Vertices[0].Stok = c.point;
        cloud->Vertices[1] = CVertex{};
        cloud->Vertices[1].Stok = vmake(4, 0, 0);
        cloud->Coo.Init(0, 0, 0);
        cloud->Rot.Init(0, 0, 0);
        int slot;
        SceneOf scene(cloud.get(), {InwardMarker(slot)});
        Create5QuadsAlphaZBuffers(0);
        int lo, hi;
        AlphaRange(slot, lo, hi);
        EXPECT_LE(std::abs(lo - c.lo), 3) << c.what << ": " << lo;
        EXPECT_EQ(hi, c.hi) << c.what;
        // The colours are kept.
        EXPECT_EQ(Scene.Textures[slot].pixels[0], 200);
    }
}

TEST(DepthAlpha, MarkersOfTheCameraImportTagNothing)
{
    // The camera import's pyramids face their planes outward: no vertex is inside, the alpha
    // stays 255; objects of four or six vertices are no markers.
    ObjectPtr cloud(new CObject3D());
    cloud->Init(2, 0);
    cloud->Vertices[0] = CVertex{};
    cloud->Vertices[0].Stok = vmake(0, 0, -5);
    cloud->Vertices[1] = CVertex{};
    cloud->Vertices[1].Stok = vmake(20, 0, 0);
    cloud->Coo.Init(0, 0, 0);
    cloud->Rot.Init(0, 0, 0);
    int slot;
    CObject3D* inward = InwardMarker(slot);
    const int s2 = Scene.GetIndexTextureNotUsed();
    Scene.Textures[s2].width = Scene.Textures[s2].height = 128;
    Scene.Textures[s2].pixels = (unsigned char*)std::calloc(128 * 128, 4);
    Scene.Textures[s2].used = 1;
    CMatrix M;
    M.Id();
    M.Translation(0, 0, -1);
    CObject3D* five = FiveObj(0.5f, 0.5f, 1, M, s2);
    SceneOf scene(cloud.get(), {five});
    (void)inward;
    Create5QuadsAlphaZBuffers(0);
    EXPECT_EQ(cloud->Vertices[0].tag, 0);
    int lo, hi;
    AlphaRange(s2, lo, hi);
    EXPECT_EQ(lo, 255);
    inward->Free();
    delete inward;
    std::free(Scene.Textures[slot].pixels);
    Scene.Textures[slot].pixels = nullptr;
    Scene.Textures[slot].used = 0;
}

TEST(DepthAlpha, FaceMappingWraps)
{
    // The face mapping through the barycentric matrix, and its texel: -1.0 wraps to the last
    // column, 0.0 is the first.
    int slot;
    CObject3D* m = InwardMarker(slot);
    m->Calculate();
    InfoTexture& t = Scene.Textures[slot];
    t.pixels[0] = 11;                        // column 0, row 0
    t.pixels[4 * 127] = 22;                  // column 127, row 0
    CMatrix B = FaceBarycentricMatrix(m, 0);
    struct Case {
        float u;
        int red;
    } cases[] = {{0.0f, 11}, {-1.0f, 22}};
    for (const Case& c : cases) {
        for (int i = 1; i <= 4; i++) m->Vertices[i].Map.Init(c.u, 0);
        float u = 5, v = 5;
        CVector p = vscale(vadd(vadd(m->Vertices[1].Calc, m->Vertices[2].Calc), m->Vertices[3].Calc), 1.0f / 3);
        const int colour = FaceColorieXYM_Mat(m, 0, B, p, u, v);
        EXPECT_NEAR(u, c.u, 1e-5f);
        EXPECT_EQ(colour >> 16, c.red) << c.u;
    }
    // The picture moved into a plane through the origin (the matrix of its positions has no
    // inverse): the mapping the same at the same point of the face, wherever the plane lies.
    for (int i = 1; i <= 4; i++) m->Vertices[i].Map.Init(i == 2 || i == 3 ? 1.0f : 0.0f, i >= 3 ? 1.0f : 0.0f);
    for (float z : {0.0f, -0.4f, 0.3f}) {
        m->Coo.Init(0, 0, z);  // the picture at 0.4 + z
        m->Calculate();
        CMatrix P = FaceBarycentricMatrix(m, 0);
        CVector q = vadd(vscale(m->Vertices[1].Calc, 0.5f), vadd(vscale(m->Vertices[2].Calc, 0.3f), vscale(m->Vertices[3].Calc, 0.2f)));
        float u = -7, v = -7;
        FaceColorieXYM_Mat(m, 0, P, q, u, v);
        const CVector2 &a = m->Vertices[1].Map, &b = m->Vertices[2].Map, &c = m->Vertices[3].Map;
        EXPECT_NEAR(u, 0.5f * a.x + 0.3f * b.x + 0.2f * c.x, 1e-5f) << z;
        EXPECT_NEAR(v, 0.5f * a.y + 0.3f * b.y + 0.2f * c.y, 1e-5f) << z;
    }
    // A face without area gives no mapping.
    {
        CObject3D* flat = InwardMarker(slot);
        for (int i = 1; i <= 3; i++) flat->Vertices[i].Stok = vmake(0.1f * (float)i, 0.1f * (float)i, 0);
        flat->Calculate();
        CMatrix P = FaceBarycentricMatrix(flat, 0);
        float u = -7, v = -7;
        CVector q = flat->Vertices[1].Calc;
        EXPECT_EQ(FaceColorieXYM_Mat(flat, 0, P, q, u, v), 0xFFFFFF);
        EXPECT_EQ(u, -7.0f);
        std::free(Scene.Textures[slot].pixels);
        Scene.Textures[slot].pixels = nullptr;
        Scene.Textures[slot].used = 0;
        flat->Free();
        delete flat;
        slot = m->Faces[0].nT;
    }
    // An empty slot: white, the mapping untouched.
    m->Faces[0].nT = 1023;
    float u = 5, v = 5;
    CVector p = m->Vertices[1].Calc;
    EXPECT_EQ(FaceColorieXYM_Mat(m, 0, B, p, u, v), 0xFFFFFF);
    EXPECT_EQ(u, 5.0f);
    m->Free();
    delete m;
    std::free(t.pixels);
    t.pixels = nullptr;
    t.used = 0;
}
