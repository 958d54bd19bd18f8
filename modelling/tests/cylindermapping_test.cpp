/*
 * Checks the cylinder mapping on spheres stretched along one axis, where the right answer is
 * known: v must run along the long axis and u must stay within 0 to 1. One test maps with
 * OrientedNorms and compares v with the height of each vertex; the other maps with OrientedCyli
 * and compares the averages at the two ends. Both work on the untransformed Stok positions and
 * read the result from Map.
 */
#include "modelling/mapping.h"

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fixtures::destroy;

// A closed sphere stretched along one axis.
CObject3D* longBall(int axis, float len, int n)
{
    CObject3D* o = new CObject3D;
    o->Sphere(1, n);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        if (axis == 0) p.x *= len;
        else if (axis == 1) p.y *= len;
        else p.z *= len;
    }
    // The stretching leaves the sphere's normals out of date, so they are computed again before
    // any mapping uses them.
    o->CalculateNormals(-1);
    return o;
}

}  // namespace

TEST(CylinderMapping, NormalsAroundTheLongestAxis)
{
    for (int axis = 0; axis < 3; axis++)
        for (int n = 5; n < 12; n += 3) {
            CObject3D* o = longBall(axis, 3.0f, n);
            float hmin = 1e9f, hmax = -1e9f;
            auto height = [&](int i) {
                const CVector& q = o->Vertices[i].Stok;
                return axis == 0 ? q.x : axis == 1 ? q.y : q.z;
            };
            for (int i = 0; i < o->nVertices; i++) {
                hmin = std::fmin(hmin, height(i));
                hmax = std::fmax(hmax, height(i));
            }
            OrientedNorms(o);
            shapecheck::checkValid(o);
            shapecheck::checkClosed(o);
            // The starting values lie outside 0 to 1 on the wrong side, so the first vertex
            // replaces them all.
            float u0 = 9, u1 = -9, v0 = 9, v1 = -9;
            for (int i = 0; i < o->nVertices; i++) {
                const CVector2& m = o->Vertices[i].Map;
                ASSERT_TRUE(std::isfinite(m.x) && std::isfinite(m.y));
                u0 = std::fmin(u0, m.x);
                u1 = std::fmax(u1, m.x);
                v0 = std::fmin(v0, m.y);
                v1 = std::fmax(v1, m.y);
                // v follows the height along the long axis.
                EXPECT_NEAR(m.y, (height(i) - hmin) / (hmax - hmin), 1e-4f) << axis;
            }
            EXPECT_NEAR(u0, 0, 1e-6f);
            EXPECT_NEAR(u1, 1, 1e-6f);
            EXPECT_NEAR(v0, 0, 1e-6f);
            EXPECT_NEAR(v1, 1, 1e-6f);
            destroy(o);
        }
    // A point-like object: no extent, no division by zero.
    CObject3D* p = fixtures::make({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{0, 1, 2}});
    // With every extent zero, a height ratio would be 0 / 0, which gives a NaN that isfinite
    // catches.
    OrientedNorms(p);
    EXPECT_TRUE(std::isfinite(p->Vertices[0].Map.x));
    destroy(p);
}

TEST(CylinderMapping, BoxesStackAlongTheTube)
{
    for (int depth : {0, 1}) {
        CObject3D* o = longBall(0, 6.0f, 12);
        OrientedCyli(o, depth, false);
        // The ball reaches from -6 to 6 in x, so the limits at -4 and 4 take the outer third of
        // each half.
        float lowEnd = 0, highEnd = 0;
        int nl = 0, nh = 0;
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            ASSERT_TRUE(std::isfinite(v.Map.x) && std::isfinite(v.Map.y));
            EXPECT_GE(v.Map.x, 0.0f);
            EXPECT_LE(v.Map.x, 1.0f);
            if (v.Stok.x < -4) lowEnd += v.Map.y, nl++;
            if (v.Stok.x > 4) highEnd += v.Map.y, nh++;
        }
        ASSERT_GT(nl, 0);
        ASSERT_GT(nh, 0);
        // The two ends lie in different halves of v.
        EXPECT_GT(std::fabs(lowEnd / nl - highEnd / nh), 0.4f) << depth;
        destroy(o);
    }
    // keepU: only v changes.
    CObject3D* o = longBall(1, 4.0f, 8);
    // A different u for each vertex, so that any rewritten one shows up in the exact comparison
    // below.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.x = 0.01f * i;
    OrientedCyli(o, 0, true);
    for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].Map.x, 0.01f * i);
    destroy(o);
    // Negative input wraps upwards: -0.5 + 2 = 1.5, where std::fmod would give -0.5.
    EXPECT_EQ(modulo(-0.5f, 2), 1.5f);
    EXPECT_EQ(modulo(5, 2), 1.0f);
}
