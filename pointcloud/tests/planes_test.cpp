#include "pointcloud/cloudselect.h"
#include "pointcloud/planes.h"

#include "cloud_fixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Pt {
    float x, y, z, nx, ny, nz;
};

CObject3D* cloudOf(const std::vector<Pt>& pts)
{
    CObject3D* o = new CObject3D;
    o->Init((int)pts.size(), 0);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * pts.size());
    for (size_t i = 0; i < pts.size(); i++) {
        o->Vertices[i].Stok.Init(pts[i].x, pts[i].y, pts[i].z);
        o->Vertices[i].Norm.Init(pts[i].nx, pts[i].ny, pts[i].nz);
    }
    return o;
}

void destroy(CObject3D* o)
{
    o->Free();
    delete o;
}

// A plane of a generated room: points p = origin + s u + t v (s, t in [0, 1]) with the inward
// normal n; its distance is measured along n from the origin.
struct Wall {
    float o[3], u[3], v[3], n[3];
};

}  // namespace

TEST(PlaneOps, LeastSquaresAndFlattening)
{
    // A flat patch in z = 0 fits a = b = 0 (normal (0, 0, -1)).
    std::vector<CVector> flat;
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) {
            CVector p;
            p.Init((float)i, (float)j, 0.0f);
            flat.push_back(p);
        }
    float a, b, c;
    ASSERT_TRUE(PlaneFitLeastSquares(flat.data(), 25, a, b, c));
    EXPECT_NEAR(a, 0, 1e-5f);
    EXPECT_NEAR(b, 0, 1e-5f);
    EXPECT_NEAR(c, 0, 1e-5f);
    // Singular: two points, collinear points, a plane holding the z direction.
    EXPECT_FALSE(PlaneFitLeastSquares(flat.data(), 2, a, b, c));
    std::vector<CVector> line, wall;
    for (int i = 0; i < 6; i++) {
        CVector p;
        p.Init((float)i, 2.0f * (float)i + 1.0f, 0.5f * (float)i);
        line.push_back(p);
        p.Init(3.0f, (float)(i % 3), (float)(i / 3));
        wall.push_back(p);
    }
    EXPECT_FALSE(PlaneFitLeastSquares(line.data(), 6, a, b, c));
    EXPECT_FALSE(PlaneFitLeastSquares(wall.data(), 6, a, b, c));

    // Flattening twice leaves a point at 4 % of its distance.
    std::vector<Pt> pts;
    for (int i = 0; i < 10; i++) pts.push_back({(float)i, 0.0f, 0.0f, 0, 1, 0});
    pts[3].y = 1.0f;
    pts[4].y = -1.0f;
    CObject3D* o = cloudOf(pts);
    for (int i = 0; i < 10; i++) o->Vertices[i].tag2 = 1;
    CVector up;
    up.Init(0, 1, 0);
    AutoAveragePlane(o, up);
    AutoAveragePlane(o, up);
    EXPECT_NEAR(o->Vertices[3].Stok.y, 0.04f, 1e-6f);
    EXPECT_NEAR(o->Vertices[4].Stok.y, -0.04f, 1e-6f);
    EXPECT_EQ(o->Vertices[3].Stok.x, 3.0f);
    // A normal that is not a number changes nothing.
    CVector bad;
    bad.Init(NAN, 0, 0);
    AutoAveragePlane(o, bad);
    EXPECT_NEAR(o->Vertices[3].Stok.y, 0.04f, 1e-6f);
    // Least-squares flattening of collinear vertices (a singular fit) changes nothing either.
    AutoAveragePlane(o);
    EXPECT_NEAR(o->Vertices[3].Stok.y, 0.04f, 1e-6f);
    destroy(o);

    // DisableNonAveragePlane with 0 deselects the vertices strictly below the plane in z.
    std::vector<Pt> patch;
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++) patch.push_back({(float)i, (float)j, (i + j) % 3 == 0 ? -0.1f : 0.05f, 0, 0, 1});
    CObject3D* q = cloudOf(patch);
    for (int i = 0; i < q->nVertices; i++) q->Vertices[i].tag2 = 1;
    DisableNonAveragePlane(q, 0.0f);
    for (int i = 0; i < q->nVertices; i++) EXPECT_EQ(q->Vertices[i].tag2, patch[i].z < 0 ? 0 : 1) << i;
    // Least-squares flattening pulls every selected vertex toward the plane.
    for (int i = 0; i < q->nVertices; i++) q->Vertices[i].tag2 = 1;
    AutoAveragePlane(q);
    for (int i = 0; i < q->nVertices; i++) EXPECT_LT(std::fabs(q->Vertices[i].Stok.z), 0.1f * 0.21f + 1e-3f);
    destroy(q);
}

TEST(PlaneOps, IndexesOfAwkwardClouds)
{
    SKIP_HEAVY_UNDER_TSAN();
    // A flat 10 x 10 patch: the cell counts follow its ratios and hit the cap, not 33 million.
    std::vector<Pt> flat;
    for (int i = 0; i <= 200; i++)
        for (int j = 0; j <= 200; j++) flat.push_back({i * 0.05f - 5, j * 0.05f - 5, 0, 0, 0, 1});
    flat.push_back({NAN, 0, 0, 0, 0, 1});
    CObject3D* o = cloudOf(flat);
    float radius;
    CList<int>* cells = nullptr;
    long long nx, ny, nz;
    CVector mn, mx;
    OpenCloudSelectPlane(o, radius, cells, nx, ny, nz, mn, mx);
    EXPECT_LE(nx * ny * nz, CLOUDSELECT_MAX_CELLS);
    EXPECT_GT(nx, nz);
    long long listed = 0;
    for (long long c = 0; c < nx * ny * nz; c++) listed += cells[c].count;
    EXPECT_EQ(listed, (long long)flat.size() - 1);  // the NaN vertex is left out
    // Growth without a selection changes nothing.
    AutoCloudSelectPlane(o, cells, mn, mx, 0, nx, ny, nz, 0.9f);
    for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].tag2, 0);
    // One selected vertex grows over the whole patch.
    o->Vertices[100].tag2 = 1;
    PlayCloudSelectPlane(o, radius, cells, nx, ny, nz, mn, mx);
    int selected = 0;
    for (int i = 0; i < o->nVertices; i++) selected += o->Vertices[i].tag2 ? 1 : 0;
    EXPECT_EQ(selected, (int)flat.size() - 1);
    CloseCloudSelectPlane(o, radius, cells, nx, ny, nz, mn, mx);
    destroy(o);

    // A cloud at the origin: no division by zero, one cell, and the detection leaves it alone.
    std::vector<Pt> dot(60, Pt{0, 0, 0, 0, 1, 0});
    CObject3D* d = cloudOf(dot);
    OpenCloudSelectPlane(d, radius, cells, nx, ny, nz, mn, mx);
    EXPECT_EQ(nx * ny * nz, 1);
    EXPECT_EQ(cells[0].count, 60);
    CloseCloudSelectPlane(d, radius, cells, nx, ny, nz, mn, mx);
    for (int i = 0; i < 60; i++) d->Vertices[i].tag = 7;
    AutoSelectionPlaning(d);
    for (int i = 0; i < 60; i++) EXPECT_EQ(d->Vertices[i].tag, 7);
    destroy(d);
}

// A generated noisy room (floor, ceiling, four walls) off the origin, with a denser patch on
// every plane and an oblique ramp: the flattened points of every plane end 5 times closer to it,
// the ramp never seeds or moves, and the seed normals snap to the axes.
TEST(PlaneDetection, NoisyRoom)
{
    SKIP_HEAVY_UNDER_TSAN();
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> u(0, 1);
    std::normal_distribution<float> noise(0, 0.005f), tilt(0, 0.02f);
    const float ox = 12, oy = 0, oz = 8;  // the room's centre
    const Wall walls[6] = {
        {{-2, -1.25f, -2}, {4, 0, 0}, {0, 0, 4}, {0, 1, 0}},     // floor
        {{-2, 1.25f, -2}, {4, 0, 0}, {0, 0, 4}, {0, -1, 0}},     // ceiling
        {{-2, -1.25f, -2}, {0, 2.5f, 0}, {0, 0, 4}, {1, 0, 0}},  // x = -2
        {{2, -1.25f, -2}, {0, 2.5f, 0}, {0, 0, 4}, {-1, 0, 0}},  // x = 2
        {{-2, -1.25f, -2}, {4, 0, 0}, {0, 2.5f, 0}, {0, 0, 1}},  // z = -2
        {{-2, -1.25f, 2}, {4, 0, 0}, {0, 2.5f, 0}, {0, 0, -1}},  // z = 2
    };
    std::vector<Pt> pts;
    std::vector<int> owner;
    for (int w = 0; w < 6; w++) {
        const Wall& W = walls[w];
        const float area = std::sqrt(W.u[0] * W.u[0] + W.u[1] * W.u[1] + W.u[2] * W.u[2]) *
                           std::sqrt(W.v[0] * W.v[0] + W.v[1] * W.v[1] + W.v[2] * W.v[2]);
        const int uniform = (int)(600 * area);
        for (int k = 0; k < uniform + 300; k++) {
            float s = u(rng), t = u(rng);
            if (k >= uniform) {  // the dense patch a scanner close to the plane leaves
                s = 0.3f + 0.03f * u(rng);
                t = 0.6f + 0.03f * u(rng);
            }
            const float e = noise(rng);
            Pt p;
            p.x = ox + W.o[0] + s * W.u[0] + t * W.v[0] + e * W.n[0];
            p.y = oy + W.o[1] + s * W.u[1] + t * W.v[1] + e * W.n[1];
            p.z = oz + W.o[2] + s * W.u[2] + t * W.v[2] + e * W.n[2];
            // Floors and ceilings carry slightly tilted normals (their seeds snap to the axis);
            // a wall's seed keeps its own normal but for y, so walls carry exact ones.
            float n[3] = {W.n[0], W.n[1], W.n[2]};
            if (W.n[1] != 0)
                for (float& c : n) c += tilt(rng);
            float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            p.nx = n[0] / l;
            p.ny = n[1] / l;
            p.nz = n[2] / l;
            pts.push_back(p);
            owner.push_back(w);
        }
    }
    // The ramp: normal (0, 0.5, 0.866), dense enough to seed if it could.
    const size_t rampStart = pts.size();
    for (int k = 0; k < 1500; k++) {
        float s = u(rng), t = u(rng);
        pts.push_back({ox - 1 + s, oy - 1.25f + 0.5f * t, oz - 1 + 0.866f * t * -0.577f, 0, 0.5f, 0.866f});
        owner.push_back(-1);
    }
    CObject3D* o = cloudOf(pts);
    AutoSelectionPlaning(o);

    for (int w = 0; w < 6; w++) {
        const Wall& W = walls[w];
        const float d0 = W.n[0] * (ox + W.o[0]) + W.n[1] * (oy + W.o[1]) + W.n[2] * (oz + W.o[2]);
        double before = 0, after = 0;
        int moved = 0, total = 0;
        for (size_t i = 0; i < rampStart; i++) {
            if (owner[i] != w) continue;
            total++;
            const CVector& p = o->Vertices[i].Stok;
            if (p.x == pts[i].x && p.y == pts[i].y && p.z == pts[i].z) continue;
            moved++;
            before += std::fabs(W.n[0] * pts[i].x + W.n[1] * pts[i].y + W.n[2] * pts[i].z - d0);
            after += std::fabs(W.n[0] * p.x + W.n[1] * p.y + W.n[2] * p.z - d0);
            // Floors and ceilings flatten along y alone; walls never move along y (their seed
            // normals lose their y).
            for (int k = 0; k < 3; k++) {
                if (k == 1 ? W.n[1] == 0 : W.n[1] != 0) {
                    EXPECT_NEAR((&p.x)[k], (&pts[i].x)[k], 2e-6f * std::fabs((&pts[i].x)[k]));
                }
            }
        }
        EXPECT_GT(moved, total / 2) << "plane " << w;
        EXPECT_LT(after, before / 5 * 1.1) << "plane " << w;
    }
    for (size_t i = rampStart; i < pts.size(); i++) {
        EXPECT_EQ(o->Vertices[i].Stok.x, pts[i].x);
        EXPECT_EQ(o->Vertices[i].Stok.y, pts[i].y);
        EXPECT_EQ(o->Vertices[i].group, 1);
    }
    EXPECT_EQ(o->Modified, 1);
    destroy(o);
}

// Seeds snap to the axes: (0, 0.95, 0.31) becomes (0, 1, 0) and (0.9987, 0.05, 0) becomes
// (1, 0, 0), so a dense patch carrying such normals flattens along y, resp. x, alone.
TEST(PlaneDetection, SeedNormalsSnap)
{
    struct Case {
        float n[3];
        int axis;
    } cases[] = {{{0, 0.95f, 0.31f}, 1}, {{0.9987f, 0.05f, 0}, 0}};
    for (const Case& c : cases) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-0.01f, 0.01f);
        std::normal_distribution<float> noise(0, 0.002f);
        std::vector<Pt> pts;
        for (int k = 0; k < 1000; k++) {
            float p[3] = {1 + u(rng), 1 + u(rng), 1 + u(rng)};
            p[c.axis] = 1 + noise(rng);
            pts.push_back({p[0], p[1], p[2], c.n[0], c.n[1], c.n[2]});
        }
        CObject3D* o = cloudOf(pts);
        AutoSelectionPlaning(o);
        int moved = 0;
        for (size_t i = 0; i < pts.size(); i++) {
            const CVector& p = o->Vertices[i].Stok;
            for (int k = 0; k < 3; k++) {
                if (k != c.axis) {
                    EXPECT_NEAR((&p.x)[k], (&pts[i].x)[k], 2e-6f);
                }
            }
            moved += (&p.x)[c.axis] != (&pts[i].x)[c.axis] ? 1 : 0;
        }
        EXPECT_GT(moved, 900) << c.axis;
        destroy(o);
    }
}

// The plane selection's growth rules on a 2 x 2 patch (spacing 0.02) at z = 0, with two points
// at z = +-1 making the grid 80 cells a side, so that every patch cell holds several points.
TEST(PlaneSelect, GrowthRules)
{
    std::vector<Pt> pts;
    for (int i = 0; i <= 100; i++)
        for (int j = 0; j <= 100; j++) pts.push_back({i * 0.02f - 1, j * 0.02f - 1, 0, 0, 0, 1});
    pts.push_back({0, 0, 1, 1, 0, 0});
    pts.push_back({0, 0, -1, 1, 0, 0});
    const int patch = 101 * 101;
    CObject3D* o = cloudOf(pts);
    float radius;
    CList<int>* cells = nullptr;
    long long nx, ny, nz;
    CVector mn, mx;
    OpenCloudSelectPlane(o, radius, cells, nx, ny, nz, mn, mx);
    ASSERT_TRUE(cells);
    const long long total = nx * ny * nz;
    std::vector<int> counts((size_t)total);
    std::vector<long long> column(o->nVertices, -1);
    for (long long c = 0; c < total; c++) {
        counts[(size_t)c] = cells[c].count;
        for (CElement<int>* e = cells[c].first; e; e = e->next) column[e->data] = c / (ny * nz);
    }
    auto clear = [&] {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    };
    auto selected = [&] {
        int n = 0;
        for (int i = 0; i < o->nVertices; i++) n += o->Vertices[i].tag2 != 0;
        return n;
    };
    // No seed: nothing.
    PlayCloudSelectPlane(o, radius, cells, nx, ny, nz, mn, mx);
    EXPECT_EQ(selected(), 0);
    // One seed grows over the patch, never onto the two points turned away; a second growth
    // from another seed on the same index gives the same, and the lists are as they were.
    for (int seed : {0, patch - 1}) {
        clear();
        o->Vertices[seed].tag2 = 1;
        PlayCloudSelectPlane(o, radius, cells, nx, ny, nz, mn, mx);
        EXPECT_EQ(selected(), patch) << seed;
    }
    for (long long c = 0; c < total; c++) ASSERT_EQ(cells[c].count, counts[(size_t)c]);

    // A barrier column of cells: in each, half the normals turned away (a tie when the count is
    // even, more against when odd), so no barrier cell joins. Its agreeing vertices are selected
    // all the same, nothing beyond it is, and the seed, turned away itself, stays selected.
    const long long mid = column[patch / 2];
    for (long long c = mid * ny * nz; c < (mid + 1) * ny * nz; c++) {
        const int flip = (cells[c].count + 1) / 2;
        int k = 0;
        for (CElement<int>* e = cells[c].first; e && k < flip; e = e->next, k++) o->Vertices[e->data].Norm.Init(0, 0, -1);
    }
    clear();
    // Three seeds, one tilted 45 degrees: the mean stays within 0.9 of the patch's normal, the
    // tilted seed does not.
    for (int s : {0, 1, 2}) o->Vertices[s].tag2 = 1;
    o->Vertices[1].Norm.Init(0, -0.70710678f, 0.70710678f);
    PlayCloudSelectPlane(o, radius, cells, nx, ny, nz, mn, mx);
    EXPECT_EQ(o->Vertices[1].tag2, 1);
    int barrierAgreeing = 0, beyond = 0, turnedSelected = 0;
    for (int i = 0; i < patch; i++) {
        const CVertex& v = o->Vertices[i];
        if (column[i] > mid) beyond += v.tag2 != 0;
        if (column[i] == mid && v.Norm.z > 0) barrierAgreeing += v.tag2 == 0;
        if (v.Norm.z < 0.5f) turnedSelected += i != 1 && v.tag2 != 0;
    }
    EXPECT_EQ(beyond, 0);
    EXPECT_EQ(barrierAgreeing, 0) << "agreeing vertices of the barrier cells not selected";
    EXPECT_EQ(turnedSelected, 0);
    EXPECT_GT(selected(), patch / 3);

    CloseCloudSelectPlane(o, radius, cells, nx, ny, nz, mn, mx);
    EXPECT_EQ(cells, nullptr);
    destroy(o);
    // The whole command, on a cloud at the origin (one cell): the seed's agreeing cell mates.
    std::vector<Pt> dot = {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, -1, 0}};
    CObject3D* d = cloudOf(dot);
    d->Vertices[0].tag2 = 1;
    CloudSelectPlane(d);
    EXPECT_EQ(d->Vertices[1].tag2, 1);
    EXPECT_EQ(d->Vertices[2].tag2, 0);
    destroy(d);
}
