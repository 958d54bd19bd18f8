/*
 * Checks the bounds, radii, centring, scaling and vertex splitting of CObject3D against numbers
 * that can be worked out by hand. Most tests reshape the unit cube fixture into a box with chosen
 * corners, call the methods under test and destroy the object at the end. Tests that ask whether a
 * point is inside call Bounds() first, and set the position or rotation only after it. The last
 * test also shares two file-level counters with its stop callback and must reset them before each
 * counted run.
 */
#include "mesh/bounds.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/tests/mesh_fixtures.h"

namespace {

using fixtures::V;

// A cube from (x0, y0, z0) to (x1, y1, z1).
CObject3D* box(float x0, float y0, float z0, float x1, float y1, float z1) {
    CObject3D* o = fixtures::cube();
    // Relies on the fixture's coordinates being 0 or nonzero: zero picks the lower corner,
    // anything else the upper one.
    for (int i = 0; i < 8; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.Init(p.x ? x1 : x0, p.y ? y1 : y0, p.z ? z1 : z0);
    }
    return o;
}

}  // namespace

TEST(Bounds, ObjectWithoutVertices) {
    CObject3D o;
    o.Bounds();
    EXPECT_EQ(o.Rare->BoundsMin.x, 10000000.0f);
    EXPECT_EQ(o.Rare->BoundsMax.z, -10000000.0f);
    EXPECT_TRUE(o.InsideBounds(V(0, 0, 0)));
    EXPECT_EQ(o.BoundingCenter().x, 0.0f);
    // The box starts inverted, from 10000000 down to -10000000, and no vertex corrects it, so the
    // extent is -10000000 - 10000000 = -20000000.
    EXPECT_EQ(o.Bounding(0), -20000000.0f);
    // Cleared first to show that Centered() marks the object as modified even when there is
    // nothing to move.
    o.Modified = 0;
    CVector c = o.Centered();
    EXPECT_EQ(o.Modified, 1);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(o.BoundingCentered().y, 0.0f);
    EXPECT_EQ(o.CenteredVertical(true).z, 0.0f);
    EXPECT_EQ(o.Yup(), 1000000.0f);
    EXPECT_EQ(o.Ydown(), -1000000.0f);
    EXPECT_EQ(o.CalculateRadius(), 0.0f);
    EXPECT_EQ(o.CalculatePlanarRadius(), 0.0f);
    EXPECT_EQ(o.CenterCalc().x, 0.0f);
}

TEST(Bounds, ObjectWithoutFaces) {
    CObject3D o;
    EXPECT_EQ(o.CalculateAverageFaceLength(), 0.0f);
    // The square root of 10000000. Without faces the shortest length is large, while the average
    // and the largest are 0.
    EXPECT_NEAR(o.CalculateShortestFaceLength(), 3162.2776f, 1e-3f);
    EXPECT_EQ(o.CalculateLargestFaceLength(), 0.0f);
    EXPECT_EQ(o.CalculateMinimalRadius(), 16777216.0f);
}

TEST(Bounds, BoundingAxes) {
    CObject3D* o = box(-1, 0, 2, 3, 5, 3);
    EXPECT_EQ(o->Bounding(0), 4.0f);
    EXPECT_EQ(o->Bounding(1), 5.0f);
    EXPECT_EQ(o->Bounding(2), 1.0f);
    // An axis outside 0 to 2 gives -1.
    EXPECT_EQ(o->Bounding(3), -1.0f);
    EXPECT_EQ(o->Bounding(-1), -1.0f);
    EXPECT_EQ(o->CalculateVolum(), 20.0f);
    fixtures::destroy(o);
}

TEST(Bounds, PointTestsIncludeTheFaces) {
    CObject3D* o = box(-1, -1, -1, 1, 1, 1);
    o->Bounds();
    // Bounds() ran before the move, so the stored box is local and the position counts at test
    // time: x now spans 9 to 11. With a radius, 12 - 1 = 11 still touches the box, while 12.5 -
    // 0.4 = 12.1 does not.
    o->Coo.Init(10, 0, 0);
    struct Case {
        CVector p;
        float r;
        bool inside;
    } cases[] = {
        {V(10, 0, 0), 0, true},    {V(11, 0, 0), 0, true},      {V(11.01f, 0, 0), 0, false},
        {V(0, 0, 0), 0, false},    {V(12, 0, 0), 1, true},      {V(12.5f, 0, 0), 0.4f, false},
        {V(10, 1, 1), 0, true},
    };
    for (const Case& c : cases) {
        bool got = c.r > 0 ? o->InsideBounds(c.p, c.r) : o->InsideBounds(c.p);
        EXPECT_EQ(got, c.inside) << c.p.x << " " << c.p.y << " " << c.p.z << " r " << c.r;
    }
    fixtures::destroy(o);
}

TEST(Bounds, RotatedPlacementTestsTheWiderBox) {
    CObject3D* o = box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    o->Bounds();
    // Turned 45 degrees about y, the half side 0.5 reaches 0.5 * sqrt(2) = 0.707 along x and stays
    // 0.5 along y. So 0.6 is inside on x but outside on y, and 0.75 is outside on x.
    o->Rot.Init(0, 45, 0);
    EXPECT_TRUE(o->InsideBounds(V(0.6f, 0, 0)));
    EXPECT_FALSE(o->InsideBounds(V(0, 0.6f, 0)));
    EXPECT_FALSE(o->InsideBounds(V(0.75f, 0, 0)));
    fixtures::destroy(o);
}

TEST(Bounds, SegmentTests) {
    CObject3D* o = box(-1, -1, -1, 1, 1, 1);
    o->Bounds();
    // Ends beyond opposite x faces, far above in y: found by the opposite-faces rule.
    EXPECT_TRUE(o->InsideBounds(V(-5, 10, 0), V(5, 10, 0), V(0, 10, 0)));
    EXPECT_TRUE(o->InsideBounds(V(5, 10, 0), V(-5, 10, 0), V(0, 10, 0)));
    // All three points on a face of the box: not strictly inside.
    EXPECT_FALSE(o->InsideBounds(V(1, 0, 0), V(1, 0.5f, 0), V(1, 0.2f, 0)));
    // One of the three points inside is enough, here the last.
    EXPECT_TRUE(o->InsideBounds(V(9, 9, 9), V(8, 8, 8), V(0, 0, 0)));
    // Oblique crossing with no point inside is not detected.
    EXPECT_FALSE(o->InsideBounds(V(-2, 0, 0), V(0, 2, 0), V(-1.5f, 0.5f, 0)));
    CMatrix M;
    M.Id();
    M.Translation(100, 0, 0);
    EXPECT_TRUE(o->InsideBounds(V(100, 0, 0), V(100, 0, 0), V(100, 0, 0), M));
    fixtures::destroy(o);
}

TEST(Bounds, CenteringMovesVerticesAndKeys) {
    CObject3D* o = box(-1, -2, -1, 1, 3, 1);
    o->nKeys = 1;
    // A key holds six floats per vertex, position then normal. All six get the vertex's y, so a
    // shift of the position shows against the untouched normal.
    o->Keys[0] = new float[8 * 6];
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 6; k++) o->Keys[0][6 * i + k] = o->Vertices[i].Stok.y;
    CVector off = o->CenteredVertical(true);
    // The returned offset is what was subtracted. With true it is the smallest y, so -2..3 becomes
    // 0..5; with false it is the largest, giving -5..0. Yup() reads the smallest y and Ydown() the
    // largest.
    EXPECT_EQ(off.y, -2.0f);
    EXPECT_EQ(o->Yup(), 0.0f);
    EXPECT_EQ(o->Ydown(), 5.0f);
    EXPECT_EQ(o->Keys[0][1], o->Vertices[0].Stok.y);  // key position moved
    EXPECT_EQ(o->Keys[0][4], -2.0f);                  // key normal left alone
    fixtures::destroy(o);

    o = box(-1, -2, -1, 1, 3, 1);
    off = o->CenteredVertical(false);
    EXPECT_EQ(off.y, 3.0f);
    EXPECT_EQ(o->Yup(), -5.0f);
    EXPECT_EQ(o->Ydown(), 0.0f);
    fixtures::destroy(o);

    o = box(4, -1, -1, 6, 1, 1);
    o->Coo.Init(100, 0, 0);
    o->BoundingCenteredCoo();
    // The old position is replaced, not added to: the centre of 4..6 is 5, not 105.
    EXPECT_EQ(o->Coo.x, 5.0f);
    EXPECT_EQ(o->Bounding(0), 2.0f);
    EXPECT_EQ(o->BoundingCenter().x, 0.0f);
    fixtures::destroy(o);

    o = box(2, 2, 2, 4, 4, 4);
    off = o->Centered();
    EXPECT_EQ(off.x, 3.0f);
    EXPECT_EQ(o->Vertices[0].Stok.x, -1.0f);
    off = o->BoundingCentered();
    EXPECT_EQ(off.x, 0.0f);
    fixtures::destroy(o);
}

TEST(Bounds, RadiiAndLengths) {
    CObject3D* o = box(-1, -2, -2, 1, 2, 2);
    EXPECT_FLOAT_EQ(o->CalculateRadius(), 3.0f);
    // Half sizes are 1, 2 and 2, so the full radius is sqrt(1 + 4 + 4) = 3 and the planar one
    // sqrt(1 + 4).
    EXPECT_FLOAT_EQ(o->CalculatePlanarRadius(), std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(o->CalculateOptimalRadius(), 3.0f);
    EXPECT_EQ(o->BoxMin.y, -2.0f);
    EXPECT_EQ(o->BoxCenter.x, 0.0f);
    EXPECT_FLOAT_EQ(o->CalculateShortestFaceLength(), 2.0f);
    // The diagonal of a 4 by 4 side.
    EXPECT_FLOAT_EQ(o->CalculateLargestFaceLength(), std::sqrt(32.0f));
    o->CalculateNormals(-1);
    EXPECT_FLOAT_EQ(o->CalculateMinimalRadius(), 1.0f);
    o->CalculateFaceCenter();
    const CFace& f = o->Faces[0];
    EXPECT_FLOAT_EQ(f.Center.x, (f.p0->Stok.x + f.p1->Stok.x + f.p2->Stok.x) * 0.33333334f);
    fixtures::destroy(o);
}

TEST(Bounds, NormalizeProjectsOnTheSphere) {
    CObject3D* o = box(-1, -1, -1, 1, 1, 1);
    o->Vertices[0].Stok.Init(-0.5f, -0.5f, -0.5f);
    o->Status = 2;
    CObject3D* n = o->Normalize2();
    EXPECT_NE(n->Vertices, o->Vertices);
    // The sphere passes through the farthest vertices, at sqrt(3), so the corner pulled in to -0.5
    // returns to -1.
    EXPECT_FLOAT_EQ(n->Vertices[0].Stok.x, -1.0f);
    EXPECT_EQ(n->Faces[4].p2, &n->Vertices[n->Faces[4].v2]);
    EXPECT_EQ(n->Status, 2);
    fixtures::destroy(n);
    fixtures::destroy(o);
}

TEST(Bounds, ExtendGivesEveryFaceItsOwnVertices) {
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    o->Extend();
    // Two triangles sharing two corners go from 4 vertices to 2 * 3 = 6, and face j takes vertices
    // 3j to 3j + 2. The face pointers must follow into the new array.
    EXPECT_EQ(o->nVertices, 6);
    EXPECT_EQ(o->nFaces, 2);
    EXPECT_EQ(o->Faces[1].v0, 3);
    EXPECT_EQ(o->Vertices[5].Stok.y, 1.0f);
    EXPECT_EQ(o->Vertices[5].Stok.x, 0.0f);
    EXPECT_EQ(o->Faces[1].p2, &o->Vertices[5]);
    fixtures::destroy(o);
}

TEST(Bounds, ScalingAndRotation) {
    CObject3D* o = box(-1, -1, -1, 1, 1, 1);
    o->Scaling(2);
    EXPECT_EQ(o->Vertices[7].Stok.x, 2.0f);
    o->Scaling(1, 0.5f, 3);
    EXPECT_EQ(o->Vertices[7].Stok.y, 1.0f);
    EXPECT_EQ(o->Vertices[7].Stok.z, 6.0f);
    o->Rotation(0, 0, 90);
    EXPECT_NEAR(std::fabs(o->Vertices[7].Stok.x), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(o->Vertices[7].Stok.y), 2.0f, 1e-5f);
    fixtures::destroy(o);
}

TEST(Bounds, ExtendCarriesTheMorphKeys) {
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    o->nKeys = 1;
    o->Keys[0] = new float[4 * 6];
    // Each float holds its own index, so a copied value tells its source: old vertex 3 starts at 3
    // * 6 = 18.
    for (int i = 0; i < 24; i++) o->Keys[0][i] = (float)i;
    o->Extend();
    ASSERT_EQ(o->nVertices, 6);
    EXPECT_EQ(o->Keys[0][6 * 5], 18.0f);  // new vertex 5 copies old vertex 3
    EXPECT_EQ(o->Keys[0][6 * 3 + 1], 1.0f);  // new vertex 3 copies old vertex 0
    fixtures::destroy(o);
}

namespace {
// With radiusStopAt at -1 the callback never answers true, because the count only rises from 0.
int radiusAsked = 0, radiusStopAt = -1;
bool countedRadiusStop() { return ++radiusAsked == radiusStopAt; }
}  // namespace

TEST(Bounds, RadiusAskingItsStop) {
    // Points out to a farthest one at 7 in the last of several pieces: the plain radius with a
    // stop that never answers true, -1 when it answers true at any of its askings.
    const int n = 150000;
    CObject3D* o = new CObject3D;
    o->Init(n, 0);
    for (int i = 0; i < n; i++) o->Vertices[i].Stok.Init(std::sin((float)i), std::cos((float)i), 0.001f * (float)(i % 5));
    // The other points lie about 1 from the origin, so a run that missed the last vertices would
    // not return 7.
    o->Vertices[n - 10].Stok.Init(0, 7, 0);
    const float plain = o->CalculateRadius();
    EXPECT_FLOAT_EQ(plain, 7.0f);
    radiusAsked = 0;
    radiusStopAt = -1;
    EXPECT_EQ(CalculateRadius(o, countedRadiusStop), plain);
    EXPECT_EQ(CalculateRadius(o, nullptr), plain);
    // The count of the full run, which bounds the loop below so that every asking is tried as the
    // stopping one.
    const int calls = radiusAsked;
    EXPECT_GE(calls, 3);
    for (radiusStopAt = 1; radiusStopAt <= calls; radiusStopAt++) {
        radiusAsked = 0;
        EXPECT_EQ(CalculateRadius(o, countedRadiusStop), -1.0f) << radiusStopAt;
    }
    CObject3D empty;
    // The loop leaves radiusStopAt one above the count, so a single further asking would answer
    // true; an empty object must still give 0.
    EXPECT_EQ(CalculateRadius(&empty, countedRadiusStop), 0.0f);
    fixtures::destroy(o);
}
