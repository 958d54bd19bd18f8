// Difference relief and twist: the relief image of a leaning plane over a mapped square (with
// shifted mapping wrapping to the same image), the nearest-vertex queries, and the twist's ends,
// blend and selection.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "core/log.h"
#include "image/image.h"
#include "image/png.h"
#include "modelling/relief.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace mfix;

namespace {

// The unit square in z = 0 mapped u = x + shift, v = y.
CObject3D* square(float shift)
{
    CObject3D* o = new CObject3D;
    o->Init(4, 2);
    const float p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; v++) {
        o->Vertices[v].Stok = vmake(p[v][0], p[v][1], 0);
        o->Vertices[v].Map.Init(p[v][0] + shift, p[v][1]);
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

// A plane over the square on the side its normal points to, leaning: at distance 0.2 + 0.6 x.
CObject3D* leaning(float side)
{
    CObject3D* o = new CObject3D;
    o->Init(4, 2);
    const float p[4][2] = {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}};
    for (int v = 0; v < 4; v++) o->Vertices[v].Stok = vmake(p[v][0], p[v][1], side * (0.2f + 0.6f * p[v][0]));
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

std::vector<unsigned char> relief(float shift)
{
    CObject3D* B = square(shift);
    B->Calculate();
    const float side = B->Faces[0].NormCalc.z > 0 ? 1.0f : -1.0f;
    CObject3D* A = leaning(side);
    EXPECT_TRUE(SubstractDiff(A, B));
    release(A);
    release(B);
    IMAGE_DATAS im = {};
    READ_PNG((std::string(ExecutablePath) + "/relief.png").c_str(), &im, 0);
    std::vector<unsigned char> grey;
    if (!im.data) return grey;
    EXPECT_EQ(im.X, RELIEF_SIZE);
    EXPECT_EQ(im.Y, RELIEF_SIZE);
    const int bpp = im.Grey ? 1 : 4;
    for (int k = 0; k < im.X * im.Y; k++) grey.push_back(im.data[(size_t)k * (size_t)bpp]);
    std::free(im.data);
    return grey;
}

}  // namespace

TEST(Relief, LeaningPlaneOverASquare)
{
    char keep[sizeof ExecutablePath];
    std::memcpy(keep, ExecutablePath, sizeof keep);
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", KESTOMAR_TEST_SCRATCH);
    const std::vector<unsigned char> g = relief(0);
    ASSERT_EQ(g.size(), (size_t)RELIEF_SIZE * RELIEF_SIZE);
    // Each face is sampled 128 x 128 times, so the columns of its samples are every eighth; in
    // each of them every measured cell holds the distance at that u, which grows with u.
    std::vector<int> top(RELIEF_SIZE, 0);
    for (int y = 0; y < RELIEF_SIZE; y++)
        for (int x = 0; x < RELIEF_SIZE; x++) top[(size_t)x] = std::max<int>(top[(size_t)x], g[(size_t)y * RELIEF_SIZE + (size_t)x]);
    // Distances 0.2 at u = 0 to 0.795 at the last samples, cells never measured counting 0.
    EXPECT_NEAR(top[0], 255 * 0.2 / 0.795, 2);
    EXPECT_GE(top[1016], 253);
    for (int x = 0; x + 8 < RELIEF_SIZE; x += 8) EXPECT_LE(top[(size_t)x], top[(size_t)x + 8]) << x;
    // Mapping one turn further lands in the same cells.
    EXPECT_EQ(relief(1.0f), g);
    std::memcpy(ExecutablePath, keep, sizeof keep);
}

// A bar along y twisted by 90 degrees at the top, 0 at the bottom.
TEST(Relief, Twist)
{
    Scene.Clean();
    CObject3D* o = new CObject3D;
    o->Cube(1, 4, 1);
    placed(o);
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    std::vector<CVector> before;
    for (int v = 0; v < o->nVertices; v++) before.push_back(o->Vertices[v].Stok);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    TwistSel(90, 0, vmake(0, 1, 0));
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(vdist2(o->Vertices[v].Stok, before[(size_t)v]), 0.0f) << "nothing selected";
    Twist(90, 0, vmake(0, 1, 0));
    CMatrix R;
    R.Id();
    R.RotationAngleVecteurDegre(vmake(0, 1, 0), 90);
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = before[(size_t)v];
        const CVector want = p.y > 0 ? vmulDir(p, R) : p;
        EXPECT_LT(vdist2(o->Vertices[v].Stok, want), 1e-10f) << v;
    }
    // One selected vertex: no coordinate range, so it turns half way.
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = before[(size_t)v];
    o->Vertices[0].tag2 = 1;
    TwistSel(90, 0, vmake(0, 1, 0));
    const CVector half = vscale(vadd(before[0], vmulDir(before[0], R)), 0.5f);
    EXPECT_LT(vdist2(o->Vertices[0].Stok, half), 1e-10f);
    EXPECT_EQ(vdist2(o->Vertices[1].Stok, before[1]), 0.0f);
    Scene.Clean();
    // No current object: nothing happens.
    Scene.CurrentWorldObject = 5;
    Twist(10, 0, vmake(0, 1, 0));
}

TEST(Relief, NearestVertices)
{
    CObject3D* o = cube(2);
    o->Calculate();
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    const int n = CalcCloser2(o, vmake(0.9f, 0.9f, 0.9f));
    ASSERT_GE(n, 0);
    EXPECT_LT(vdist2(o->Vertices[n].Calc, vmake(1, 1, 1)), 1e-10f);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 1;
    EXPECT_EQ(CalcCloser2(o, vmake(0, 0, 0)), -1);
    EXPECT_TRUE(CalcCloser(o, vmake(-3, -3, -3)));
    EXPECT_LT(vdist2(o->Rare->HitPoint, vmake(-1, -1, -1)), 1e-10f);
    o->Radius = 5;
    EXPECT_TRUE(CalcIntersection(o, vmake(0, 0, 0), vmake(1, 0, 0)));
    EXPECT_FALSE(CalcIntersection(o, vmake(3, 0, 0), vmake(1, 0, 0)));
    release(o);
}
