#include "modelling/groups.h"

#include "core/framestate.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using fixtures::destroy;
using fixtures::make;

// Two unit cubes, one at the origin corner and one moved by (5, 1, 2).
CObject3D* twoCubes()
{
    CObject3D* o = fixtures::cube();
    CObject3D* b = fixtures::cube();
    for (int i = 0; i < 8; i++) b->Vertices[i].Stok = vadd(b->Vertices[i].Stok, vmake(5, 1, 2));
    o->Add(b);
    destroy(b);
    o->CalculateNormals(-1);
    return o;
}

CVector centre(CObject3D* o, int first, int n)
{
    CVector c = vmake(0, 0, 0);
    for (int i = first; i < first + n; i++) vaccum(c, o->Vertices[i].Stok);
    return vscale(c, 1.0f / n);
}

float extentX(CObject3D* o, int first, int n)
{
    float lo = 1e9f, hi = -1e9f;
    for (int i = first; i < first + n; i++) {
        lo = std::fmin(lo, o->Vertices[i].Stok.x);
        hi = std::fmax(hi, o->Vertices[i].Stok.x);
    }
    return hi - lo;
}

bool finite(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    return true;
}

}  // namespace

TEST(GroupTransforms, ScaleEachGroupAboutItsCentre)
{
    for (int type : {0, 3}) {
        CObject3D* o = twoCubes();
        CVector a = centre(o, 0, 8), b = centre(o, 8, 8);
        ScaleInsideObject(o, 2, type, false);
        ASSERT_EQ(o->nVertices, 16);
        shapecheck::checkValid(o);
        shapecheck::checkClosed(o);
        EXPECT_NEAR(extentX(o, 0, 8), 2.0f, 1e-4f) << type;
        EXPECT_NEAR(extentX(o, 8, 8), 2.0f, 1e-4f) << type;
        EXPECT_NEAR(vdist2(centre(o, 0, 8), a), 0, 1e-6f);
        EXPECT_NEAR(vdist2(centre(o, 8, 8), b), 0, 1e-6f);
        EXPECT_EQ(o->Faces[3].tag, 0);
        destroy(o);
    }
    // Random factors: entry 0 takes 41, the single group 18467.
    CObject3D* o = fixtures::cube();
    initrandom();
    ScaleInsideObject(o, 2, 0, true);
    EXPECT_EQ(pos_RAND, 3);
    EXPECT_NEAR(extentX(o, 0, 8), (1 + 467 * 0.001f) * 2 * 0.5f, 1e-5f);
    destroy(o);
}

TEST(GroupTransforms, TopBandAndVertical)
{
    // A blade whose tip has v = 0.97, the other corners 0.1: it scales about the tip.
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {0.5f, -3, 0}}, {{0, 2, 1}});
    o->Vertices[0].Map.Init(0, 0.1f);
    o->Vertices[1].Map.Init(1, 0.1f);
    o->Vertices[2].Map.Init(0.5f, 0.97f);
    ScaleInsideObject(o, 0.5f, 1, false);
    EXPECT_EQ(o->Vertices[2].Stok.y, -3.0f);
    EXPECT_NEAR(o->Vertices[0].Stok.y, -1.5f, 1e-6f);
    destroy(o);
    // Second tile: a corner at v 1.95 is marked, 1.9 is not (average 1.5).
    o = make({{0, 0, 0}, {1, 0, 0}, {0.5f, -3, 0}}, {{0, 2, 1}});
    const float v[3] = {0.65f, 1.9f, 1.95f};
    for (int i = 0; i < 3; i++) o->Vertices[i].Map.Init(0, v[i]);
    ScaleInsideObject(o, 0.5f, 1, false);
    EXPECT_EQ(o->Vertices[2].Stok.y, -3.0f);  // the only marked corner stays
    EXPECT_NE(o->Vertices[1].Stok.x, 1.0f);
    destroy(o);
    // Vertical scale, up 0: the lowest points (largest y) of each group stay.
    o = twoCubes();
    ScaleInsideObjectVertical(o, 3, 0, false);
    EXPECT_EQ(o->Vertices[2].Stok.y, 1.0f);
    EXPECT_EQ(o->Vertices[10].Stok.y, 2.0f);
    EXPECT_NEAR(extentX(o, 8, 8), 3.0f, 1e-5f);
    destroy(o);
}

TEST(GroupTransforms, AlterationAndGrowth)
{
    std::mt19937 rng(3);
    for (int mapcoord : {0, 1}) {
        CObject3D* o = twoCubes();
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0.1f * i, 0.5f + 0.03f * i);
        AlterInsideObject(o, 0.3f, mapcoord);
        shapecheck::checkValid(o, false);
        shapecheck::checkClosed(o);
        EXPECT_TRUE(finite(o));
        destroy(o);
    }
    // Flat groups (no extent along z): no division by zero.
    CObject3D* f = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {3, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    AlterInsideObject(f, 1, 0);
    EXPECT_TRUE(finite(f));
    destroy(f);
    // Growth keeping the groups: the selected cube moves with the growth, keeps its size.
    CObject3D* o = twoCubes();
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j >= 12 ? 1 : 0;
    CVector b = centre(o, 8, 8);
    ScaleKeepingInsideObjectsBasic(o, 0, 0, 0, 0);
    EXPECT_NEAR(vdist2(centre(o, 8, 8), b), 0, 1e-8f);
    ScaleKeepingInsideObjectsBasic(o, 6, 0, 0, 0);  // largest |x| is 6: x doubles
    EXPECT_NEAR(centre(o, 8, 8).x, 2 * b.x, 1e-4f);
    EXPECT_NEAR(extentX(o, 8, 8), 1.0f, 1e-5f);
    EXPECT_EQ(o->Faces[20].tag2, 1);  // the selection stays
    EXPECT_EQ(o->Faces[2].tag2, 0);
    destroy(o);
}

TEST(GroupTransforms, SceneCurrentObjectAndSelection)
{
    CObject3D* o = twoCubes();
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    BasicScaleInsideObjects(2, 0);
    EXPECT_NEAR(extentX(o, 0, 8), 2.0f, 1e-5f);
    // Selection mode: the object as a whole, about its average.
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = 1;
    CVector before = o->Coo;
    BasicScaleInsideObjects(0.5f, 0);
    EXPECT_NEAR(extentX(o, 0, 8), 1.0f, 1e-5f);
    EXPECT_NE(o->Coo.x, before.x);
    TOGGLE_SELECTION = 0;
    WorldObjectSelected[0] = 0;
    Scene.CurrentWorldObject = 3;  // outside the array: nothing
    BasicScaleInsideObjects(2, 0);
    EXPECT_NEAR(extentX(o, 0, 8), 1.0f, 1e-5f);
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.CurrentWorldObject = -1;
    destroy(o);
}

TEST(GroupTransforms, RandomTurnsOfGroups)
{
    // Mode 0: one draw per group, each cube turns about the vertical through its own centre.
    CObject3D* o = twoCubes();
    CVector a = centre(o, 0, 8), b = centre(o, 8, 8);
    initrandom();
    RotateInsideObject(o, 90, 0);
    EXPECT_EQ(pos_RAND, 2);
    shapecheck::checkValid(o);
    shapecheck::checkClosed(o);
    EXPECT_TRUE(finite(o));
    CVector c = vmake(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++) vaccum(c, o->Vertices[i].Stok);
    c = vscale(c, 1.0f / o->nVertices);
    CVector both = vscale(vadd(a, b), 0.5f);
    EXPECT_NEAR(vdist2(c, both), 0, 1e-6f);
    destroy(o);
    // Mode 1 makes no draw; vertical normals leave their vertex where it is.
    o = make({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    o->CalculateNormals(-1);
    initrandom();
    RotateInsideObject(o, 90, 1);
    EXPECT_EQ(pos_RAND, 0);
    EXPECT_TRUE(finite(o));
    EXPECT_EQ(o->Vertices[1].Stok.x, 1.0f);
    destroy(o);
}
