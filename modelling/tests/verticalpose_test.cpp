// Vertical pose flattening and the face-distance helpers: sheets close below drop onto the lower
// one, sheets farther below stay, vertices over nothing keep their height; TriZ's modes.
#include "modelfixtures.h"

#include "modelling/facedistances.h"
#include "modelling/verticalpose.h"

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

TEST(FaceDistances, TriZModesAndCentres)
{
    const int N = 16;
    std::vector<float> depth(N * N, 100.0f);
    CVector a = vmake(2, 2, 5), b = vmake(12, 2, 5), c = vmake(2, 12, 5);
    // The area a->b->c in column and row is positive: with sign 1 it faces away.
    EXPECT_TRUE(TriZ(a, b, c, depth.data(), N, 0, 1.0f));
    EXPECT_EQ(depth[3 * N + 3], 100.0f);
    EXPECT_FALSE(TriZ(a, b, c, depth.data(), N, 0, -1.0f));
    EXPECT_EQ(depth[3 * N + 3], 5.0f);
    EXPECT_EQ(depth[14 * N + 14], 100.0f);
    CVector d = vmake(2, 2, 7), e = vmake(12, 2, 7), f = vmake(2, 12, 7);
    EXPECT_TRUE(TriZ(d, e, f, depth.data(), N, -2, 0.0f)) << "behind what is drawn";
    CVector g = vmake(2, 2, 1), h = vmake(12, 2, 1), i = vmake(2, 12, 1);
    EXPECT_FALSE(TriZ(g, h, i, depth.data(), N, -2, 0.0f)) << "in front";
    // Outside the buffer and not finite: nothing written, no crash.
    CVector p = vmake(-40, -40, 0), q = vmake(-30, -40, 0), r = vmake(-40, -30, 0);
    EXPECT_FALSE(TriZ(p, q, r, depth.data(), N, -2, 0.0f));
    CVector n = vmake(NAN, 2, 0);
    EXPECT_FALSE(TriZ(n, b, c, depth.data(), N, 0, 0.0f));
    // A triangle within one pixel still covers it.
    CVector s = vmake(9.1f, 9.2f, 3), t = vmake(9.3f, 9.4f, 3), u = vmake(9.5f, 9.1f, 3);
    EXPECT_FALSE(TriZ(s, t, u, depth.data(), N, 0, 0.0f));
    EXPECT_EQ(depth[9 * N + 9], 3.0f);

    CObject3D* o = sphere(1, 6);
    PrecalcDistFaces(o);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& F = o->Faces[j];
        for (int v : {F.v0, F.v1, F.v2}) EXPECT_LE(std::sqrt(vdist2(o->Vertices[v].Stok, F.Center)), F.coef + 1e-6f);
    }
    release(o);
}
