#include "modelling/cutgrid.h"

#include "modelling/tests/modelfixtures.h"

#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using mfix::release;

CObject3D* mesh(const std::vector<CVector>& p, const std::vector<std::vector<int>>& f)
{
    CObject3D* o = new CObject3D;
    o->Init((int)p.size(), (int)f.size());
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * p.size());
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * f.size());
    for (size_t i = 0; i < p.size(); i++) {
        o->Vertices[i].Stok = p[i];
        o->Vertices[i].Map.Init(p[i].x, p[i].z);
    }
    for (size_t j = 0; j < f.size(); j++) {
        o->Faces[j].Init(f[j][0], f[j][1], f[j][2]);
        o->Faces[j].nT = (short)(10 + j);
    }
    o->SetFaces();
    return mfix::placed(o);
}

void clearAdded()
{
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        release(Scene.AddedObjects[i]);
        Scene.AddedObjects[i] = nullptr;
    }
    Scene.NbAddedObjects = 0;
}

}  // namespace

TEST(CutGrid, CutPlaneCases)
{
    // One triangle against planes x = k: all above, all kept, one corner on the plane.
    CObject3D* t = mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {5, 0, 5}}, {{0, 1, 2}});
    EXPECT_EQ(CutPlane(t, 1, 0, 0, 1), nullptr);  // x + 1 > 0 everywhere
    CObject3D* all = CutPlane(t, 1, 0, 0, -2);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->nVertices, 3);  // the unused vertex is left out
    EXPECT_EQ(all->nFaces, 1);
    EXPECT_EQ(all->Faces[0].nT, 10);
    release(all);
    CObject3D* on = CutPlane(t, 1, 0, 0, -1);  // corner 1 exactly on x = 1: kept whole
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->nFaces, 1);
    release(on);
    EXPECT_EQ(CutPlane(t, 1, 0, 1, 0), nullptr);  // two above, one on the plane: dropped
    // One above, two on the plane: two triangles of no area.
    CObject3D* flat = CutPlane(t, 1, 0, 0, 0);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->nFaces, 2);
    EXPECT_NEAR(mfix::area(flat), 0.0, 1e-7);
    release(flat);
    // A clipped corner: mapping interpolated with the position's parameter.
    CObject3D* half = CutPlane(t, 1, 0, 0, -0.25f);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->nFaces, 2);
    for (int i = 0; i < half->nVertices; i++) {
        EXPECT_LE(half->Vertices[i].Stok.x, 0.25f + 1e-6f);
        EXPECT_FLOAT_EQ(half->Vertices[i].Map.x, half->Vertices[i].Stok.x);
        EXPECT_FLOAT_EQ(half->Vertices[i].Map.y, half->Vertices[i].Stok.z);
    }
    EXPECT_NEAR(mfix::area(half), 0.5 - 0.5 * 0.75 * 0.75, 1e-6);
    release(half);
    release(t);
    // A cube cut through its centre: the kept half and the other side add up to its area.
    CObject3D* c = mfix::cube();
    CObject3D *a = nullptr, *b = nullptr;
    CVector p, n;
    p.Init(0, 0, 0);
    n.Init(1, 0, 0);
    SplitObjectCUT(c, p, n, 1.0f, &a, &b);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(mfix::area(a) + mfix::area(b), 6.0, 1e-5);
    for (int i = 0; i < a->nVertices; i++) EXPECT_LE(a->Vertices[i].Stok.x, 1e-6f);
    EXPECT_GT(mfix::openEdges(a), 0);  // the section stays open
    release(a);
    release(b);
    release(c);
}

TEST(CutGrid, NineCellsAndTheRing)
{
    // A flat 3 x 3 plate: nine pieces in the thirds, keeping their size.
    CObject3D* plate = new CObject3D;
    plate->Cube(3, 1, 3);
    mfix::placed(plate);
    plate->Status = 0;
    clearAdded();
    Cutting3x3VerticalPlanes(plate, 0, 0, 3, 3, 0);
    ASSERT_EQ(Scene.NbAddedObjects, 9);
    for (int k = 0; k < 9; k++) {
        CObject3D* q = Scene.AddedObjects[k];
        CVector mn, mx;
        mn.Init(1e7f, 1e7f, 1e7f);
        mx.Init(-1e7f, -1e7f, -1e7f);
        for (int i = 0; i < q->nVertices; i++) {
            const CVector& v = q->Vertices[i].Stok;
            mn.Init(std::fmin(mn.x, v.x), std::fmin(mn.y, v.y), std::fmin(mn.z, v.z));
            mx.Init(std::fmax(mx.x, v.x), std::fmax(mx.y, v.y), std::fmax(mx.z, v.z));
        }
        // Order 1a, 2a, 3a, 1b, ...: columns along x, rows along z.
        EXPECT_NEAR(mn.x, -1.5f + (k % 3), 1e-5) << k;
        EXPECT_NEAR(mn.z, -1.5f + (k / 3), 1e-5) << k;
        EXPECT_NEAR(mx.x - mn.x, 1.0, 1e-5) << k;
        EXPECT_EQ(q->Status, 2);
        EXPECT_EQ(q->Status2, 2);
    }
    clearAdded();
    release(plate);
    // A wide ring: nothing in the centre cell, eight pieces.
    CObject3D* ring = mfix::torus(1, 0.1f, 24);
    Cutting3x3VerticalPlanes(ring, 0, 0, 2.2f, 2.2f, 0);
    EXPECT_EQ(Scene.NbAddedObjects, 8);
    clearAdded();
    // A flat footprint (no extent along z): no division by zero.
    CObject3D* flat = mesh({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}}, {{0, 1, 2}});
    Cutting3x3VerticalPlanes(flat, 0, 0, 3, 3, 0);
    for (int k = 0; k < Scene.NbAddedObjects; k++)
        for (int i = 0; i < Scene.AddedObjects[k]->nVertices; i++) EXPECT_TRUE(std::isfinite(Scene.AddedObjects[k]->Vertices[i].Stok.z));
    clearAdded();
    release(flat);
    release(ring);
}
