// Principal axes by Jacobi rotations, and the selection of close vertices with opposed normals.
#include "pointcloud/opposednormals.h"
#include "pointcloud/principalaxes.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"

#include "cloud_fixtures.h"

#include <eigen3/Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

void destroy(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

CMatrix symmetric(float a00, float a11, float a22, float a01, float a02, float a12)
{
    CMatrix A;
    A.Id();
    A.m[0][0] = a00;
    A.m[1][1] = a11;
    A.m[2][2] = a22;
    A.m[0][1] = A.m[1][0] = a01;
    A.m[0][2] = A.m[2][0] = a02;
    A.m[1][2] = A.m[2][1] = a12;
    return A;
}

// R A R' in the 3 x 3 block.
void conjugate(const CMatrix& R, const CMatrix& A, float D[3][3])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            double s = 0;
            for (int k = 0; k < 3; k++)
                for (int l = 0; l < 3; l++) s += (double)R.m[i][k] * A.m[k][l] * R.m[j][l];
            D[i][j] = (float)s;
        }
}

// JacobiNew pivots on the largest off-diagonal element as the principal axes need.
TEST(PrincipalAxes, JacobiExampleAndRandomMatrices)
{
    // One rotation of -pi/8: the diagonal 2.2071 and 0.7929.
    const CMatrix A = symmetric(2, 1, 0, 0.5f, 0, 0);
    const CMatrix R = JacobiNew(A);
    float D[3][3];
    conjugate(R, A, D);
    EXPECT_NEAR(std::max(D[0][0], D[1][1]), 2.2071f, 1e-4f);
    EXPECT_NEAR(std::min(D[0][0], D[1][1]), 0.7929f, 1e-4f);
    EXPECT_NEAR(std::fabs(R.m[0][0]), std::cos(3.14159265f / 8), 1e-4f);
    // A diagonal input: the identity.
    const CMatrix I = JacobiNew(symmetric(3, 2, 1, 0, 0, 0));
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(I.m[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int c = 0; c < 200; c++) {
        const CMatrix S = symmetric(u(rng), u(rng), u(rng), u(rng), u(rng), u(rng));
        const CMatrix Q = JacobiNew(S);
        conjugate(Q, S, D);
        Eigen::Matrix3d E;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) E(i, j) = S.m[i][j];
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(E);
        std::vector<double> mine = {D[0][0], D[1][1], D[2][2]};
        std::sort(mine.begin(), mine.end());
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(mine[(size_t)i], solver.eigenvalues()[i], 1e-4) << c;
            for (int j = 0; j < 3; j++) {
                if (i == j) continue;
                EXPECT_NEAR(D[i][j], 0.0f, 1e-4f) << c;
            }
        }
    }
}

TEST(PrincipalAxes, JacobiRefFollowsAnOrientedStrip)
{
    // A long thin strip along (1, 1) in the view plane (view = identity).
    CObject3D* o = new CObject3D();
    const int n = 20;
    o->Init(2 * (n + 1), 2 * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int i = 0; i <= n; i++) {
        const float t = -1.0f + 2.0f * i / n;
        o->Vertices[2 * i].Stok.Init(t, t, 0);
        o->Vertices[2 * i + 1].Stok.Init(t + 0.05f, t - 0.05f, 0);
    }
    for (int i = 0; i < n; i++) {
        o->Faces[2 * i].Init(2 * i, 2 * i + 1, 2 * i + 2);
        o->Faces[2 * i + 1].Init(2 * i + 1, 2 * i + 3, 2 * i + 2);
    }
    o->SetFaces();
    CMatrix view;
    view.Id();
    CVector mn = vmake(-0.5f, -0.5f, -0.5f), mx = vmake(0.5f, 0.5f, 0.5f);
    const CMatrix R = JacobiRef(o, view, mn, mx);
    // The principal direction comes out along the diagonal of the view plane.
    const CVector a = vmulDir(vmake(1, 0, 0), R.Inverse4x4());
    EXPECT_NEAR(std::fabs(a.x), 0.7071f, 0.02f);
    EXPECT_NEAR(std::fabs(a.y), 0.7071f, 0.02f);
    for (int f = 0; f < o->nFaces; f++) EXPECT_TRUE(o->Faces[f].tag == 0 || o->Faces[f].tag == 1);
    // Nothing near: the identity.
    CVector far0 = vmake(50, 50, 50), far1 = vmake(51, 51, 51);
    const CMatrix J = JacobiRef(o, view, far0, far1);
    EXPECT_EQ(J.m[0][0], 1.0f);
    EXPECT_EQ(J.m[0][1], 0.0f);
    destroy(o);
}

// The axes of the indexed reference against JacobiRef over the same sequence of patch views on
// real meshes: patches round random faces seen along their normals (small, large, flat, one
// point), a box that meets nothing, an empty patch's inverted box, a box round the whole mesh,
// the flattening view of a patch whose normals cancel out; the same mesh moved past 10,000 and
// with a vertex that is no number (every face tested). The same matrices and Stok2 after each
// patch, the same marks and view positions at the end, to the bit.
TEST(PrincipalAxes, IndexedReferenceGivesJacobiRefAxes)
{
    auto same = [](const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; };
    const struct {
        const char* mesh;
        float shift;
        bool nan;
    } cases[] = {{"elephant", 0, false}, {"fandisk-box", 0, false}, {"mushroom", 0, false},
                 {"elephant", 12000, false}, {"elephant", 0, true}};
    for (const auto& c : cases) {
        CObject3D* a = cgalmesh::Load(c.mesh);
        CObject3D* b = cgalmesh::Load(c.mesh);
        ASSERT_TRUE(a && b) << c.mesh;
        for (CObject3D* o : {a, b}) {
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.x += c.shift;
            if (c.nan) o->Vertices[o->nVertices / 2].Stok.y = std::nanf("");
            o->SetFaces();
            o->CalculateNormals(-1);
        }
        JacobiRefIndex index(b);
        std::mt19937 random(7);
        const int patches = 40;
        for (int k = 0; k < patches; k++) {
            const int f = (int)(random() % (unsigned)a->nFaces);
            const CFace& F = a->Faces[f];
            CVector N = F.Norm;
            if (!(N.Norme() > 0.5f)) N = vmake(0, 0, 1);
            const CVector C = vscale(vadd(vadd(F.vp[0]->Stok, F.vp[1]->Stok), F.vp[2]->Stok), 1.0f / 3.0f);
            CMatrix view;
            view.View(vadd(C, N), vscale(N, -1.0f), 0);
            if (k == 11) view.View(C, vmake(0, 0, 0), 0);  // a patch whose normals cancel out
            // The view box of the faces' corners within a radius of the centre (or one point).
            const float radius = (k % 4 == 0) ? 0.0f : 0.002f * (float)(1 << (k % 7));
            CVector mn = vmake(10000, 10000, 10000), mx = vmake(-10000, -10000, -10000);
            for (int v = 0; v < a->nVertices; v++)
                if (vdist2(a->Vertices[v].Stok, C) <= radius * radius * 100) {
                    const CVector q = vmulPoint(a->Vertices[v].Stok, view);
                    mn.Init(std::min(mn.x, q.x), std::min(mn.y, q.y), std::min(mn.z, q.z));
                    mx.Init(std::max(mx.x, q.x), std::max(mx.y, q.y), std::max(mx.z, q.z));
                }
            const CVector q = vmulPoint(C, view);
            if (k % 4 == 0) mn = mx = q;                                     // one point
            if (k == 5) mn.z = mx.z;                                          // flat
            if (k == 6) mn = vadd(q, vmake(50, 50, 50)), mx = vadd(q, vmake(51, 51, 51));  // nothing near
            if (k == 7) mn = vmake(10000, 10000, 10000), mx = vmake(-10000, -10000, -10000);  // empty patch
            if (k == 9) mn = vsub(q, vmake(5, 5, 5)), mx = vadd(q, vmake(5, 5, 5));  // the whole mesh
            CVector mn2 = mn, mx2 = mx;
            const CMatrix J = JacobiRef(a, view, mn, mx);
            const CMatrix K = index.Axes(view, mn2, mx2);
            ASSERT_TRUE(same(&J, &K, sizeof J)) << c.mesh << " patch " << k;
            int stok2 = 0;
            for (int v = 0; v < a->nVertices; v++)
                stok2 += !same(&a->Vertices[v].Stok2, &b->Vertices[v].Stok2, sizeof(CVector));
            ASSERT_EQ(stok2, 0) << c.mesh << " patch " << k;
        }
        index.Finish();
        int marks = 0, calc = 0;
        for (int v = 0; v < a->nVertices; v++) {
            marks += a->Vertices[v].tag != b->Vertices[v].tag;
            calc += !same(&a->Vertices[v].Calc, &b->Vertices[v].Calc, sizeof(CVector));
        }
        for (int f = 0; f < a->nFaces; f++) marks += a->Faces[f].tag != b->Faces[f].tag;
        EXPECT_EQ(marks, 0) << c.mesh;
        EXPECT_EQ(calc, 0) << c.mesh;
        cgalmesh::Release(a);
        cgalmesh::Release(b);
    }
}

// Two parallel sheets of rows x m vertices 0.001 apart with opposite normals (at height y0 and
// y0 + 0.001), optionally a rim column of perpendicular normals just past their last row.
CObject3D* sheets(int m, float y0, bool rim, int extra = 0, int rows = 0)
{
    CObject3D* o = new CObject3D();
    if (rows == 0) rows = m;
    const int nv = 2 * rows * m + (rim ? m : 0) + extra;
    o->Init(nv, 0);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    int v = 0;
    const float s = 0.05f;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < m; j++) {
                o->Vertices[v].Stok.Init(1.0f + s * i, y0 + 0.001f * side, 1.0f + s * j);
                o->Vertices[v++].Norm.Init(0, side ? -1.0f : 1.0f, 0);
            }
    if (rim)
        for (int j = 0; j < m; j++) {
            o->Vertices[v].Stok.Init(1.0f + s * (rows - 1) + 0.003f, y0 + 0.0005f, 1.0f + s * j);
            o->Vertices[v++].Norm.Init(1, 0, 0);
        }
    for (int e = 0; e < extra; e++) {
        o->Vertices[v].Stok.Init(-1.0f - e, 3.0f, -1.0f);
        o->Vertices[v++].Norm.Init(0, 0, 1);
    }
    return o;
}

int selected(CObject3D* o)
{
    int c = 0;
    for (int i = 0; i < o->nVertices; i++) c += o->Vertices[i].tag2 != 0;
    return c;
}

TEST(OpposedNormals, SheetsRimAndCells)
{
    struct Case {
        int m;
        float y0;
        bool rim;
        unsigned char full;
        int expected;
    } cases[] = {
        {8, 0.2f, false, 0, 128},  // both sheets
        {8, 0.2f, false, 1, 0},    // no perpendicular neighbour
        {8, 0.2f, true, 1, 16},    // the last column of both sheets, next to the rim
        {8, 0.2f, true, 0, 128},
    };
    for (const Case& c : cases) {
        CObject3D* o = sheets(c.m, c.y0, c.rim);
        SVCCalcFull = c.full;
        SelectVerticesFromRadiusCLoseAndCompletion(o, 0.01f, 0);
        EXPECT_EQ(selected(o), c.expected) << (int)c.full << " " << c.rim;
        destroy(o);
    }
    // Twins on either side of a coarse cell boundary are never compared.
    CObject3D* o = sheets(8, 0.0f, false);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.y -= 0.001f;  // y -0.001 and 0
    o->Vertices[0].Stok.Init(3.0f, 0, 0);  // a far vertex sets the radius so that y = 0 is a cell edge
    SVCCalcFull = 0;
    SelectVerticesFromRadiusCLoseAndCompletion(o, 0.01f, 0);
    EXPECT_EQ(selected(o), 0);
    destroy(o);
    SVCCalcFull = 0;
}

TEST(OpposedNormals, WorkersGiveTheOneThreadResult)
{
    // 8192 vertices run on the calling thread, 8193 on workers; any number of workers gives the
    // same selection.
    // Under the sanitizers the threaded size with two worker counts.
    const std::vector<int> extras = FIXTURE_SCALE > 1 ? std::vector<int>{1} : std::vector<int>{0, 1};
    const int configs = FIXTURE_SCALE > 1 ? 2 : 3;
    for (int extra : extras) {
        std::vector<int> result[3];
        const int workers[3] = {1, 5, 32};
        for (int k = 0; k < configs; k++) {
            // Long and narrow, so that the sort's slices (and the searched windows) stay small.
            CObject3D* o = sheets(8, 0.2f, false, extra, 512);
            ASSERT_EQ(o->nVertices, 8192 + extra);
            SVCCalcFull = 0;
            SelectVerticesFromRadiusCLoseAndCompletion(o, 0.01f, workers[k]);
            for (int i = 0; i < o->nVertices; i++) result[k].push_back(o->Vertices[i].tag2);
            EXPECT_EQ(selected(o), 8192) << extra;
            destroy(o);
        }
        for (int k = 1; k < configs; k++) EXPECT_EQ(result[0], result[k]) << workers[k];
    }
}

}  // namespace

namespace {

// On a random cloud the selection is that of the plain window scan: for every vertex, the vertices of
// its index window (SVCCalcROW after the reordering) of the same coarse cell within the radius.
TEST(OpposedNormals, MatchesTheWindowScan)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> axis(0, 5);
    for (unsigned char full : {0, 1}) {
        CObject3D* o = new CObject3D();
        const int n = 3000;
        o->Init(n, 0);
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * n);
        for (int i = 0; i < n; i++) {
            o->Vertices[i].Stok.Init(u(rng), 0.3f * u(rng), 0.5f * u(rng));
            const int a = axis(rng);
            float d[3] = {0, 0, 0};
            d[a % 3] = a < 3 ? 1.0f : -1.0f;
            o->Vertices[i].Norm.Init(d[0], d[1], d[2]);
        }
        SVCCalcFull = full;
        const float r = 0.06f;
        SelectVerticesFromRadiusCLoseAndCompletion(o, r, 0);
        const int W = SVCCalcROW;
        int selectedCount = 0;
        for (int i = 0; i < n; i++) {
            bool opposed = false, perpendicular = false;
            for (int j = std::max(0, i - W); j < std::min(n, i + W); j++) {
                const CVertex &a = o->Vertices[i], &b = o->Vertices[j];
                if (j == i || a.tag != b.tag || vdist2(a.Stok, b.Stok) >= r * r) continue;
                const float d = a.Norm.dot(b.Norm);
                opposed = opposed || d < -0.9f;
                perpendicular = perpendicular || std::fabs(d) < 0.1f;
            }
            const int expected = opposed && (!full || perpendicular) ? 1 : 0;
            ASSERT_EQ(o->Vertices[i].tag2, expected) << i << " full " << (int)full;
            selectedCount += expected;
        }
        EXPECT_GT(selectedCount, 100);
        destroy(o);
    }
    SVCCalcFull = 0;
}

}  // namespace
