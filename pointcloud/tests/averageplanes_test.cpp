// Average planes: strengths 0, 0.5 and 1, the selection rule, the least-squares plane and its
// singular case; the pasted figure of a selected relief.
#include "pointcloud/averageplanes.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Cloud {
    CObject3D* o;
    explicit Cloud(int n) : o(new CObject3D)
    {
        o->Init(n, 0);
        for (int i = 0; i < n; i++) o->Vertices[i].tag2 = 0;
    }
    ~Cloud()
    {
        o->Free();
        delete o;
    }
};

// n x n points over [0, 1] in x and z at height h(x, z), normals up.
Cloud* patch(int n, float (*h)(float, float))
{
    Cloud* c = new Cloud(n * n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const float x = (float)i / (n - 1), z = (float)j / (n - 1);
            c->o->Vertices[i * n + j].Stok.Init(x, h(x, z), z);
            c->o->Vertices[i * n + j].Norm.Init(0, 1, 0);
        }
    return c;
}

float noise(float x, float z) { return 0.05f * std::sin(17 * x) * std::cos(11 * z); }

}  // namespace

TEST(AveragePlanes, StrengthsAndSelection)
{
    struct Case {
        float t;
        float kept;  // the share of each distance to the plane that stays
    } cases[] = {{1, 1}, {0.5f, 0.5f}, {0, 0}};
    for (const Case& k : cases) {
        std::unique_ptr<Cloud> c(patch(9, noise));
        double mean = 0;
        for (int i = 0; i < 81; i++) mean += c->o->Vertices[i].Stok.y;
        mean /= 81;
        std::vector<float> y;
        for (int i = 0; i < 81; i++) y.push_back(c->o->Vertices[i].Stok.y);
        AveragePlane(c->o, k.t);
        for (int i = 0; i < 81; i++)
            EXPECT_NEAR(c->o->Vertices[i].Stok.y, (float)mean + k.kept * (y[i] - (float)mean), 1e-6f) << k.t << " " << i;
    }
    // With a selection only the selected vertices move.
    std::unique_ptr<Cloud> c(patch(9, noise));
    for (int i = 0; i < 81; i += 2) c->o->Vertices[i].tag2 = 1;
    std::vector<CVector> before;
    for (int i = 0; i < 81; i++) before.push_back(c->o->Vertices[i].Stok);
    AveragePlane(c->o, 0);
    for (int i = 1; i < 81; i += 2) EXPECT_EQ(c->o->Vertices[i].Stok.y, before[i].y) << i;
    for (int i = 2; i < 81; i += 2) EXPECT_NEAR(c->o->Vertices[i].Stok.y, c->o->Vertices[0].Stok.y, 1e-7f) << i;
}

TEST(AveragePlanes, LeastSquaresPlane)
{
    // A tilted plane z = 0.3 x - 0.2 y + 1 with noise: flattened, every point lies on one plane.
    Cloud c(60);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 60; i++) {
        const float x = u(rng), y = u(rng);
        c.o->Vertices[i].Stok.Init(x, y, 0.3f * x - 0.2f * y + 1 + 0.02f * u(rng));
    }
    AveragePlaneNoNormals(c.o, 0);
    // The plane through three of them holds all the others.
    const CVector &a = c.o->Vertices[0].Stok, &b = c.o->Vertices[1].Stok, &d = c.o->Vertices[2].Stok;
    CVector n;
    n.cross(CVector{b.x - a.x, b.y - a.y, b.z - a.z}, CVector{d.x - a.x, d.y - a.y, d.z - a.z});
    n.Normalise();
    for (int i = 3; i < 60; i++) {
        const CVector& p = c.o->Vertices[i].Stok;
        EXPECT_NEAR((p.x - a.x) * n.x + (p.y - a.y) * n.y + (p.z - a.z) * n.z, 0.0f, 1e-4f) << i;
    }
    // Points whose (x, y) lie on a line: a singular fit moves nothing.
    Cloud line(5);
    for (int i = 0; i < 5; i++) line.o->Vertices[i].Stok.Init((float)i, 2.0f * i, (float)(i * i));
    AveragePlaneNoNormals(line.o, 0);
    for (int i = 0; i < 5; i++) EXPECT_EQ(line.o->Vertices[i].Stok.z, (float)(i * i));
}

// A selected relief: the figure's vertices end within the relief's heights, some off the flat
// plane; without a selection there is no figure and nothing changes.
TEST(AveragePlanes, PastedFigure)
{
    std::unique_ptr<Cloud> c(patch(30, [](float x, float z) { return 0.1f * x * z; }));
    EXPECT_EQ(PCPastaFigure(c->o, 6), nullptr);
    for (int i = 0; i < c->o->nVertices; i++) c->o->Vertices[i].tag2 = 1;
    CObject3D* f = PCPastaFigure(c->o, 6);
    ASSERT_NE(f, nullptr);
    ASSERT_GT(f->nFaces, 0);
    int off = 0;
    const float flat = f->Vertices[0].Stok.y;
    for (int i = 0; i < f->nVertices; i++) {
        const float y = f->Vertices[i].Stok.y;
        EXPECT_GE(y, -0.01f) << i;
        EXPECT_LE(y, 0.11f) << i;
        off += std::fabs(y - flat) > 1e-3f;
    }
    EXPECT_GT(off, 0);
    EXPECT_EQ(f->Modified, 1);
    f->Free();
    delete f;
}
