/*
 * Checks face operations, image smoothing and a circle helper against results worked out by hand
 * or by a plain second scan written in the test. The mesh tests build a small object, mark its
 * selection in the faces' tag2 and run one operation. Some operations return a new mesh, which is
 * compared with the untouched source before both are destroyed; others write tags and mapping into
 * the object itself, so a later call sees what an earlier one left. Random shapes come from fixed
 * seeds and repeat.
 */
#include "modelling/mapping.h"

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using fixtures::destroy;
using fixtures::make;

// A strip of n faces along x (2 x (n/2 + 1) vertices).
CObject3D* strip(int n)
{
    CObject3D* o = new CObject3D;
    // An odd n leaves the last vertex unused: n = 5 gives 4 columns and 8 vertices, while face 4
    // ends at vertex 6.
    int cols = (n + 1) / 2 + 1;
    o->Init(2 * cols, n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 2 * cols);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * n);
    for (int i = 0; i < cols; i++) {
        o->Vertices[2 * i].Stok.Init((float)i, 0, 0);
        o->Vertices[2 * i + 1].Stok.Init((float)i, 1, 0);
    }
    for (int f = 0; f < n; f++) {
        int i = f / 2;
        if (f % 2 == 0) o->Faces[f].Init(2 * i, 2 * i + 1, 2 * i + 2);
        else o->Faces[f].Init(2 * i + 1, 2 * i + 3, 2 * i + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

}  // namespace

TEST(FaceOps, DoubleSelectedFaces)
{
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    o->nKeys = 1;
    o->Keys[0] = new float[8 * 6];
    // Each value is its own index, so a copied record names its source: the one for vertex 5
    // starts with 30, and 30 / 6 = 5.
    for (int i = 0; i < 48; i++) o->Keys[0][i] = (float)i;
    o->Faces[4].tag2 = 1;
    CObject3D* d = DoubleSelectedFaces(o);
    ASSERT_EQ(d->nVertices, 11);
    ASSERT_EQ(d->nFaces, 13);
    shapecheck::checkValid(d);
    EXPECT_EQ(d->Faces[12].tag2, 1);
    EXPECT_EQ(d->Faces[4].tag2, 0);
    CVector n0 = shapecheck::normalOf(d, d->Faces[4]), n1 = shapecheck::normalOf(d, d->Faces[12]);
    EXPECT_NEAR(vdot(n0, n1), -vdot(n0, n0), 1e-6f);  // facing the other way
    for (int i = 8; i < 11; i++) {
        EXPECT_EQ(d->Vertices[i].tag2, 1);
        int src = (int)d->Keys[0][i * 6] / 6;  // the source's key records
        EXPECT_EQ(vdist2(d->Vertices[i].Stok, o->Vertices[src].Stok), 0.0f);
    }
    destroy(d);
    destroy(o);
}

TEST(FaceOps, NegativeMesh)
{
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> s(0.2f, 5.0f);
    for (int n = 0; n < 20; n++) {
        CObject3D* o = new CObject3D;
        o->Sphere(s(rng), 6);
        // Stretching x by 1, 1.3 or 1.6 spreads the distances; on a true sphere R - dmin, the
        // divisor below, would be almost 0.
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.x *= 1 + 0.3f * (i % 3);
        CObject3D* r = NegativeMesh(o);
        float R = o->CalculateRadius(), dmin = R;
        for (int i = 0; i < o->nVertices; i++) dmin = std::fmin(dmin, o->Vertices[i].Stok.Norme());
        shapecheck::checkValid(r);
        shapecheck::checkClosed(r);
        for (int i = 0; i < o->nVertices; i++) {
            float d = o->Vertices[i].Stok.Norme(), e = r->Vertices[i].Stok.Norme();
            // The order of distances is turned round: with R = 2 and dmin = 1, a vertex at 2 goes
            // to 1 and one at 1 goes to 2.
            EXPECT_NEAR(e, (R - d) / (R - dmin) + dmin, 1e-3f);
        }
        destroy(r);
        destroy(o);
    }
    // Every vertex at one distance, and a vertex at the origin: finite, nothing moves.
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    CObject3D* r = NegativeMesh(o);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(r->Vertices[i].Stok.x));
    EXPECT_EQ(r->Vertices[0].Stok.x, 0.0f);
    destroy(r);
    destroy(o);
    // A sphere, whose vertices lie at one distance but for rounding, keeps its radius.
    for (int n : {6, 12, 40}) {
        CObject3D* ball = new CObject3D;
        ball->Sphere(1.0f, n);
        CObject3D* turned = NegativeMesh(ball);
        // Here R - dmin is only rounding error, and dividing by it would scatter the radii between
        // about 1 and 2.
        for (int i = 0; i < turned->nVertices; i++) EXPECT_NEAR(turned->Vertices[i].Stok.Norme(), 1.0f, 1e-4f) << n << " " << i;
        destroy(turned);
        destroy(ball);
    }
}

TEST(FaceOps, RingsAndCloseVertices)
{
    CObject3D* o = strip(5);
    o->Faces[0].tag2 = 1;
    DepthLinearMappingY(o);
    EXPECT_NEAR(o->Faces[4].p2->Map.y, 5.0f / 6, 1e-6f);
    // Rings are counted across shared edges, with the selected face as ring 1. Counted across
    // shared vertices, face 4 would already be in ring 3.
    EXPECT_EQ(o->Faces[4].tag, 5);
    EXPECT_EQ(o->Faces[0].tag2, 0);
    // Nothing selected: every v is 0.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.y = 0.7f;
    DepthLinearMappingY(o);
    for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].Map.y, 0.0f);
    destroy(o);
    // Close vertices: the faces next to the selected one are marked; none without a selection.
    o = strip(40);
    VerticesCloseToFaces(o, 2);
    for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].tag2, 0);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j == 20 ? 1 : 0;
    VerticesCloseToFaces(o, 2);
    int marked = 0;
    for (int i = 0; i < o->nVertices; i++) {
        if (!o->Vertices[i].tag2) continue;
        marked++;
        // By the limit used in CloseVerticesMatchTheWindowScan, about 0.86 here, faces 19 and 21
        // qualify at squared distances 0.56 and 0.22, and face 22 at 1 does not. Their vertices
        // span x = 9 to 11.
        EXPECT_LT(std::fabs(o->Vertices[i].Stok.x - 10.5f), 3.0f);
    }
    EXPECT_GT(marked, 2);
    destroy(o);
}

TEST(FaceOps, BumpSmoothingAndCircles)
{
    // Corner pixel: weights 8, 2, 2, 1 -> divisor 13.
    std::vector<char> img(9, 0);
    img[0] = (char)130;
    BumpMapSmooth(img.data(), 3, 3);
    EXPECT_EQ((unsigned char)img[0], 130 * 8 / 13);
    // The centre must read the original 130, which gives 6; reading the corner already smoothed to
    // 80 would give 4.
    EXPECT_EQ((unsigned char)img[4], 130 * 1 / 20);
    std::vector<char> flat(64, (char)200);
    BumpMapBigSmooth(flat.data(), 8, 8);
    for (char c : flat) EXPECT_EQ((unsigned char)c, 200);
    float x, y;
    CercleCercle(0, 0, 0, 0, 1, 1, &x, &y, 1, 1, 1, 1);
    EXPECT_EQ(x, 0.0f);
    CercleCercle(0, 0, 4, 3, 2, 2, &x, &y, 1, 0, 0, 1);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST(FaceOps, CloseVerticesMatchTheWindowScan)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> d(-3, 3);
    for (int n = 0; n < 10; n++) {
        CObject3D* o = new CObject3D;
        o->Sphere(5, 10 + n);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.x += 0.1f * d(rng);
        // Since 7 and 11 share no factor, one face in each run of 11 is selected, at a place that
        // shifts with n.
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = (j * 7 + n) % 11 == 0 ? 1 : 0;
        o->ReorderYFaces();
        int w = o->ReorderYFaces();  // nothing moves now: the window the tool will use
        VerticesCloseToFaces(o, 2);
        // The scan of the window, face by face.
        double S = 0;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            for (int v : {f.v0, f.v1, f.v2}) S += std::sqrt(vdist2(f.Center, o->Vertices[v].Stok));
        }
        float m = (float)(S / (3.0 * o->nFaces)), limit = m * m * 2;
        std::vector<int> mark(o->nVertices, 0);
        int F = o->nFaces;
        for (int i = 0; i < F; i++) {
            const CFace& f = o->Faces[i];
            // A selected face marks nothing itself; its vertices are marked only through an
            // unselected face close by.
            if (f.tag2) continue;
            for (int j = std::max(0, i - 2 * w); j < std::min(F, i + 2 * w); j++)
                if (o->Faces[j].tag2 && vdist2(o->Faces[j].Center, f.Center) < limit) {
                    mark[f.v0] = mark[f.v1] = mark[f.v2] = 1;
                    break;
                }
        }
        int marked = 0;
        for (int i = 0; i < o->nVertices; i++) {
            EXPECT_EQ(o->Vertices[i].tag2, mark[i]) << n << " " << i;
            marked += mark[i];
        }
        // Without this, two empty results would also agree.
        EXPECT_GT(marked, 0);
        destroy(o);
    }
}
