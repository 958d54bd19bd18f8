// Vertical pose flattening and the face-distance helpers: sheets close below drop onto the lower
// one, sheets farther below stay, vertices over nothing keep their height; TriZ's modes.
#include "modelfixtures.h"

#include "modelling/facedistances.h"
#include "modelling/verticalpose.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace mfix;

namespace {

// Two parallel grids 2 x 2 of 8 x 8 cells: the upper at y = 0, the lower (drawn a little wider)
// at y = gap, y growing downwards.
CObject3D* sheets(float gap)
{
    CObject3D* a = new CObject3D;
    a->FlatGrid(2, 2, 8);
    CObject3D* b = new CObject3D;
    b->FlatGrid(2.4f, 2.4f, 8);
    for (int i = 0; i < b->nVertices; i++) b->Vertices[i].Stok.y = gap;
    a->Add(b);
    release(b);
    a->CalculateNormals(-1);
    return placed(a);
}

}  // namespace

TEST(VerticalPose, CloseSheetsFlattenFarOnesStay)
{
    // The radius (farthest vertex) is about 1.7: 0.05 of it below is within the 0.1 reach.
    for (float k : {0.05f, 0.2f}) {
        CObject3D* o = sheets(0);
        const float r = o->CalculateRadius();
        release(o);
        o = sheets(k * r);
        const int upper = 81;
        ASSERT_NEAR(o->CalculateRadius(), r, 0.02f * r);
        FlattenVerticalPose(o);
        EXPECT_EQ(RAYON_MINIMAL_COLLIDE_REMODEL, 0.0f);
        for (int i = 0; i < o->nVertices; i++) {
            const float y = o->Vertices[i].Stok.y;
            if (i < upper)
                EXPECT_NEAR(y, k < 0.1f ? k * r : 0.0f, 1e-4f) << k << " " << i;
            else
                EXPECT_NEAR(y, k * r, 1e-4f) << "the lower sheet stays";
        }
        EXPECT_EQ(o->Modified, 1);
        release(o);
    }
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.1f;
}

TEST(VerticalPose, QueriesMeetingNothing)
{
    CObject3D* o = sheets(0.05f);
    PrecalcDistFaces(o);
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Calc = o->Vertices[i].Stok;
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].NormCalc = o->Faces[j].Norm;
    CVector far = vmake(10, 0, 10);
    EXPECT_EQ(yDown(o, far, 1), -10000.0f);
    CVector on = vmake(0.1f, 0, 0.1f);
    EXPECT_NEAR(yDown(o, on, 1), 0.05f, 1e-5f);
    // A vertex that no face lies under (none uses it) keeps its height.
    CObject3D* lone = new CObject3D;
    lone->Init(o->nVertices + 1, o->nFaces);
    std::memcpy(static_cast<void*>(lone->Vertices), o->Vertices, sizeof(CVertex) * (size_t)o->nVertices);
    std::memcpy(static_cast<void*>(lone->Faces), o->Faces, sizeof(CFace) * (size_t)o->nFaces);
    lone->Vertices[o->nVertices] = o->Vertices[0];
    lone->Vertices[o->nVertices].Stok = vmake(50, 0.7f, 50);
    lone->SetFaces();
    placed(lone);
    FlattenVerticalPose(lone);
    EXPECT_EQ(lone->Vertices[o->nVertices].Stok.y, 0.7f);
    release(lone);
    release(o);
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.1f;
}

// The corners (2,2), (12,2), (2,12) cover rows 2 to 11, row y from column 2 up to 13 - y: 55
// pixels, the last row and each span's last column left out.
TEST(FaceDistances, TriZModesAndCentres)
{
    const int N = 16;
    const float far = 100.0f;
    std::vector<float> depth(N * N, far);
    auto drawn = [&](float z) {
        int k = 0;
        for (float d : depth) k += d == z;
        return k;
    };
    CVector a = vmake(2, 2, 5), b = vmake(12, 2, 5), c = vmake(2, 12, 5);
    // The area a->b->c in column and row is positive: with cull 1 it faces away in every mode.
    for (int mode : {0, -1, 1, 2, 33, -2}) EXPECT_TRUE(TriZ(a, b, c, depth.data(), N, mode, 1.0f)) << mode;
    EXPECT_FALSE(TriZCull(a, b, c, 1.0f));
    EXPECT_TRUE(TriZCull(a, b, c, -1.0f));
    EXPECT_TRUE(TriZCull(a, b, c, 0.0f));
    EXPECT_EQ(drawn(far), N * N);
    EXPECT_TRUE(TriZ(a, b, c, depth.data(), N, 0, -1.0f));
    EXPECT_EQ(drawn(5.0f), 55);
    EXPECT_EQ(depth[11 * N + 2], 5.0f);
    EXPECT_EQ(depth[11 * N + 3], far) << "the span's last column";
    EXPECT_EQ(depth[12 * N + 2], far) << "the last row";
    EXPECT_EQ(depth[2 * N + 11], 5.0f);
    EXPECT_EQ(depth[2 * N + 12], far);
    // Redrawn over itself: equal depths are not hidden, so it shows.
    EXPECT_FALSE(TriZ(a, b, c, depth.data(), N, 1, 0.0f));
    EXPECT_TRUE(TriZ(a, b, c, depth.data(), N, 33, 0.0f));

    struct Case {
        float z;
        int mode;
        bool result;
    } cases[] = {
        {7, 1, true}, {7, 33, false}, {7, -2, true}, {7, 2, false},  // wholly behind what is drawn
        {1, 1, false}, {1, 33, true}, {1, -2, false}, {1, 2, true},  // wholly in front
        {7, 5, true},                                                // no such mode: nothing
    };
    for (const Case& k : cases) {
        CVector d = vmake(2, 2, k.z), e = vmake(12, 2, k.z), f = vmake(2, 12, k.z);
        EXPECT_EQ(TriZ(d, e, f, depth.data(), N, k.mode, 0.0f), k.result) << k.z << " " << k.mode;
    }
    EXPECT_EQ(drawn(5.0f), 55) << "the tests leave the raster alone";
    // Mode -1 keeps the greater depth.
    CVector g = vmake(2, 2, 9), h = vmake(12, 2, 9), i = vmake(2, 12, 9);
    EXPECT_TRUE(TriZ(g, h, i, depth.data(), N, -1, 0.0f));
    EXPECT_EQ(drawn(9.0f), 55);

    // Three corners in one row cover nothing: hidden in mode 1, not visible in mode 33.
    CVector p = vmake(1, 5, 0), q = vmake(9, 5, 0), r = vmake(14, 5, 0);
    EXPECT_TRUE(TriZ(p, q, r, depth.data(), N, 1, 0.0f));
    EXPECT_FALSE(TriZ(p, q, r, depth.data(), N, 33, 0.0f));
    // A NaN corner covers nothing either.
    CVector n = vmake(NAN, 2, 0);
    EXPECT_TRUE(TriZ(n, b, c, depth.data(), N, 0, 0.0f));
    EXPECT_EQ(drawn(9.0f), 55);

    // Off the raster on the left the depth still advances: row 0 runs from column -10 at depth 0
    // to column 10 at depth 20, one per pixel.
    std::fill(depth.begin(), depth.end(), far);
    CVector s = vmake(-10, 0, 0), t = vmake(10, 0, 20), u = vmake(-10, 20, 0);
    EXPECT_TRUE(TriZ(s, t, u, depth.data(), N, 0, 0.0f));
    EXPECT_FLOAT_EQ(depth[0], 10.0f);
    EXPECT_FLOAT_EQ(depth[9], 19.0f);
    EXPECT_EQ(depth[10], far);
    // Corners far beyond any raster (truncation bounded) draw what lies inside.
    CVector v = vmake(-1e30f, -1e30f, 1), w = vmake(1e30f, -1e30f, 1), x = vmake(0, 1e30f, 1);
    EXPECT_TRUE(TriZ(v, w, x, depth.data(), N, 0, 0.0f));
    EXPECT_EQ(depth[8 * N + 8], 1.0f);

    CObject3D* o = sphere(1, 6);
    PrecalcDistFaces(o);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& F = o->Faces[j];
        for (int v : {F.v0, F.v1, F.v2}) EXPECT_LE(std::sqrt(vdist2(o->Vertices[v].Stok, F.Center)), F.coef + 1e-6f);
    }
    release(o);
}

// The two window means: the sample itself at radius 0, wrapping against clipping at a border,
// the weights of the centre and the window's corners.
TEST(FaceDistances, WindowMeans)
{
    // 4 x 3 grid, value = column + 10 row.
    std::vector<float> g(12);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) g[y * 4 + x] = (float)(x + 10 * y);
    struct Case {
        bool wrap;
        int x, y, rx, ry;
        float mean;
    } cases[] = {
        {true, 2, 1, 0, 0, 12.0f},
        {false, 2, 1, 0, 0, 12.0f},
        // Along x only at radius 1: centre weight 8, sides 8 (1 - 1/sqrt 2)^2 each (wrapping: the
        // column left of 0 is 3), clipped: centre 1, the one side inside 1 - 1/sqrt 2.
        {true, 0, 0, 1, 0, 0.0f + (3.0f + 1.0f) * 0.6862915f / (8.0f + 2 * 0.6862915f)},
        {false, 0, 0, 1, 0, 1.0f * 0.29289323f / (1.0f + 0.29289323f)},
        // Radius 1 on both axes: the four corners weigh 0.
        {false, 1, 1, 1, 1, 11.0f},
    };
    for (const Case& c : cases) {
        const float m = c.wrap ? moyennefloat(g.data(), c.x, c.y, c.rx, c.ry, 4, 3)
                               : moyennefloatclip(g.data(), c.x, c.y, c.rx, c.ry, 4, 3);
        EXPECT_NEAR(m, c.mean, 1e-5f) << c.wrap << " " << c.x << "," << c.y << " r " << c.rx << "," << c.ry;
    }
}
