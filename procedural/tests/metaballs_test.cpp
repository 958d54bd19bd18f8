#include "cmake/test_paths.h"
#include "procedural/metaballs.h"
#include "procedural/tests/isocheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

static const double PI = 3.14159265358979;

static CMetaballs* newMetaballs(float level, float cell)
{
    CMetaballs* m = new CMetaballs;
    m->VertexBuffer = 0;
    m->SetEquipotentielle(level, 1.0f);
    m->cell = cell;
    return m;
}

GTEST_TEST(Metaballs, LoneBallIsTheSphereOfRadiusRootROverLevel)
{
    const float r = 0.5f, e = 0.5f, radius = std::sqrt(r / e);
    // The sphere lies inside the marked block; false position converges slowly on this field,
    // so the search is given 16 steps.
    CMetaballs* m = newMetaballs(e, 0.45f);
    m->iterations = 16;
    ASSERT_TRUE(m->AddMetaball(CVector{0.3f, -0.2f, 0.1f}, r));
    EXPECT_GT(m->Calculate(), 0);
    CObject3D& o = m->Object;
    ASSERT_GT(o.nFaces, 100);
    EXPECT_EQ(isocheck::closedOriented(o), "");
    for (int i = 0; i < o.nVertices; i++) {
        const CVector& p = o.Vertices[i].Stok;
        CVector w = {p.x + o.Coo.x - 0.3f, p.y + o.Coo.y + 0.2f, p.z + o.Coo.z - 0.1f};
        ASSERT_NEAR(w.Norme(), radius, 0.01 * radius);
        // The vertex normal points out of the ball.
        ASSERT_GT(w.dot(o.Vertices[i].Norm), 0.0f);
    }
    const double v = isocheck::signedVolume(o), exact = 4.0 / 3.0 * PI * radius * radius * radius;
    EXPECT_NEAR(v, exact, 0.08 * exact);  // the faces are chords of a coarse grid
    EXPECT_STREQ(o.Name, "Metaballs");
    m->Free();
    delete m;
}

GTEST_TEST(Metaballs, SameInputSameBytes)
{
    CObject3D* out[2];
    CMetaballs* m[2];
    for (int k = 0; k < 2; k++) {
        m[k] = newMetaballs(0.7f, 0.3f);
        m[k]->AddMetaball(CVector{0, 0, 0}, 1.0f);
        m[k]->AddMetaball(CVector{1.1f, 0.2f, 0}, 0.8f);
        m[k]->AddMetaballTube(CVector{0, 0, 0}, CVector{0, 2, 0}, 0.5f, 0.3f);
        m[k]->Calculate();
        out[k] = &m[k]->Object;
    }
    ASSERT_EQ(out[0]->nVertices, out[1]->nVertices);
    ASSERT_EQ(out[0]->nFaces, out[1]->nFaces);
    for (int i = 0; i < out[0]->nVertices; i++)
        ASSERT_EQ(0, std::memcmp(&out[0]->Vertices[i].Stok, &out[1]->Vertices[i].Stok, sizeof(CVector)));
    for (int i = 0; i < out[0]->nFaces; i++) {
        ASSERT_EQ(out[0]->Faces[i].v0, out[1]->Faces[i].v0);
        ASSERT_EQ(out[0]->Faces[i].v2, out[1]->Faces[i].v2);
    }
    for (CMetaballs* x : m) {
        x->Free();
        delete x;
    }
}

// A subtracting ball bites into an adding one: closed, smaller than the whole ball.
GTEST_TEST(Metaballs, SubtractedBallBites)
{
    double whole = 0;
    for (int bite = 0; bite < 2; bite++) {
        CMetaballs* m = newMetaballs(0.25f, 0.8f);
        m->AddMetaball(CVector{0, 0, 0}, 1.0f);
        if (bite) m->SubMetaball(CVector{1.5f, 0.1f, 0}, 0.3f);
        m->Calculate();
        EXPECT_EQ(isocheck::closedOriented(m->Object), "");
        const double v = isocheck::signedVolume(m->Object);
        EXPECT_GT(v, 0.0);
        if (bite) {
            EXPECT_LT(v, 0.95 * whole);
        } else {
            whole = v;
        }
        m->Free();
        delete m;
    }
}

GTEST_TEST(Metaballs, CapsuleAndCone)
{
    for (float rb : {0.04f, 0.02f}) {
        CMetaballs* m = newMetaballs(0.25f, 0.2f);
        m->iterations = 16;
        m->AddMetaballTube(CVector{0, 0, 0}, CVector{0, 0, 1.0f}, 0.04f, rb);
        m->Calculate();
        CObject3D& o = m->Object;
        ASSERT_GT(o.nFaces, 0);
        EXPECT_EQ(isocheck::closedOriented(o), "") << rb;
        EXPECT_GT(isocheck::signedVolume(o), 0.0) << rb;
        // On the grid plane z = 0.4 the tube's radius is sqrt(r / level), r its radius there.
        const float rm = std::sqrt((0.04f + (rb - 0.04f) * 0.4f) / 0.25f);
        float far = 0.0f;
        int onPlane = 0;
        for (int i = 0; i < o.nVertices; i++) {
            CVector p = {o.Vertices[i].Stok.x + o.Coo.x, o.Vertices[i].Stok.y + o.Coo.y, o.Vertices[i].Stok.z + o.Coo.z};
            if (std::fabs(p.z - 0.4f) < 1e-4f) {
                far = std::fmax(far, std::fabs(std::sqrt(p.x * p.x + p.y * p.y) - rm));
                onPlane++;
            }
        }
        EXPECT_GT(onPlane, 8) << rb;
        EXPECT_LT(far, 0.01f) << rb;
        m->Free();
        delete m;
    }
}

GTEST_TEST(Metaballs, RefusedAndEmptyCases)
{
    CMetaballs* m = newMetaballs(0.5f, 0.5f);
    EXPECT_EQ(m->Calculate(), -1);  // no primitive
    EXPECT_EQ(m->Object.nFaces, 0);
    for (int i = 0; i < CMetaballs::MAX_PRIMITIVES; i++) ASSERT_TRUE(m->AddMetaball(CVector{0, 0, 0}, 0.001f));
    EXPECT_FALSE(m->AddMetaball(CVector{0, 0, 0}, 1.0f));
    EXPECT_FALSE(m->SubMetaball(CVector{0, 0, 0}, 1.0f));
    EXPECT_EQ(m->nBalls, CMetaballs::MAX_PRIMITIVES);
    m->nBalls = 0;
    EXPECT_FALSE(m->AddMetaball(CVector{NAN, 0, 0}, 1.0f));
    EXPECT_FALSE(m->AddMetaballTube(CVector{0, 0, 0}, CVector{0, 0, 1}, INFINITY, 1.0f));
    ASSERT_TRUE(m->AddMetaball(CVector{0, 0, 0}, 1.0f));
    for (float level : {0.0f, -1.0f}) {
        m->SetEquipotentielle(level, 1.0f);
        m->cell = 0.5f;
        EXPECT_EQ(m->Calculate(), 0);
        EXPECT_EQ(m->Object.nFaces, 0);
    }
    m->SetEquipotentielle(0.5f, 1.0f);
    for (float cell : {0.0f, -0.5f}) {
        m->cell = cell;
        EXPECT_EQ(m->Calculate(), 0);
        EXPECT_EQ(m->Object.nVertices, 0);
    }
    // A grid too large to sample is refused, not allocated.
    m->cell = 1e-4f;
    EXPECT_EQ(m->Calculate(), 0);
    EXPECT_EQ(m->Object.nFaces, 0);
    delete m;  // built never: frees cleanly
    // Sides of 2e9 cells, whose sample count passed 64 bits and came back small: refused as well
    // (the count once went on to a vector of more than its largest size).
    for (float cell : {1.0f, 1e-30f}) {
        CMetaballs* big = newMetaballs(1.0f, cell);
        ASSERT_TRUE(big->AddMetaball(CVector{0, 0, 0}, 1e30f));
        EXPECT_EQ(big->Calculate(), 0) << cell;
        EXPECT_EQ(big->Object.nFaces, 0);
        delete big;
    }
}

// Halfway between two equal balls the field has no gradient: Gradiant gives no direction
// (Calculate then takes the faces' normal); elsewhere a unit vector toward decreasing field.
GTEST_TEST(Metaballs, GradiantDirection)
{
    CMetaballs* m = newMetaballs(0.5f, 0.25f);
    m->AddMetaball(CVector{-1, 0, 0}, 0.25f);
    m->AddMetaball(CVector{1, 0, 0}, 0.25f);
    CVector mid = {0, 0, 0}, side = {0, 0.5f, 0}, out = {2, 0, 0};
    CVector g = m->Gradiant(mid);
    EXPECT_EQ(g.Norme(), 0.0f);
    g = m->Gradiant(side);
    EXPECT_NEAR(g.y, 1.0f, 1e-4f);
    g = m->Gradiant(out);
    EXPECT_NEAR(g.x, 1.0f, 1e-4f);
    // The tubes' gradient by differences points the same way.
    m->AddMetaballTube(CVector{0, 5, 0}, CVector{0, 6, 0}, 0.01f, 0.01f);
    g = m->Gradiant(out);
    EXPECT_NEAR(g.x, 1.0f, 1e-2f);
    delete m;
}

GTEST_TEST(Metaballs, VertexBufferModeFillsTheBuffer)
{
    CMetaballs* m = newMetaballs(0.5f, 0.5f);
    m->VertexBuffer = 1;
    m->AddMetaball(CVector{0, 0, 0}, 0.6f);
    m->Calculate();
    EXPECT_EQ(m->iterations, 1);
    EXPECT_EQ(m->VB.nVerticesActif, m->Object.nVertices);
    EXPECT_EQ(m->VB.nIndicesActif, 3 * m->Object.nFaces);
    EXPECT_EQ(m->VB.Type, 0x88du);
    EXPECT_EQ(isocheck::closedOriented(m->Object), "");
    m->Free();
    delete m;
}

// Seeded random sets of 1 to 50 balls and tubes, adding and subtracting, at random levels and
// cells: every mesh closed, oriented, finite.
GTEST_TEST(Metaballs, RandomSetsAreClosedAndOriented)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int nonEmpty = 0;
    const int trials = KESTOMAR_SANITIZED ? 8 : 30;
    for (int trial = 0; trial < trials; trial++) {
        CMetaballs* m = newMetaballs(0.2f + u(rng) * 1.5f, 0.2f + u(rng) * 0.3f);
        const int count = 1 + (int)(u(rng) * 49.0f);
        for (int i = 0; i < count; i++) {
            CVector a = {u(rng) * 6 - 3, u(rng) * 6 - 3, u(rng) * 6 - 3};
            const float r = 0.1f + u(rng) * 0.8f;
            const bool sub = u(rng) < 0.25f;
            if (u(rng) < 0.3f) {
                CVector b = {a.x + u(rng) - 0.5f, a.y + u(rng) - 0.5f, a.z + u(rng) - 0.5f};
                sub ? m->SubMetaballTube(a, b, r, r * (0.5f + u(rng))) : m->AddMetaballTube(a, b, r, r * (0.5f + u(rng)));
            } else {
                sub ? m->SubMetaball(a, r) : m->AddMetaball(a, r);
            }
        }
        m->Calculate();
        if (m->Object.nFaces > 0) nonEmpty++;
        ASSERT_EQ(isocheck::closedOriented(m->Object), "") << "trial " << trial;
        m->Free();
        delete m;
    }
    EXPECT_GT(nonEmpty, trials * 2 / 3);
}
