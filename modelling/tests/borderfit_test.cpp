// The border fit of grid meshes: the low sides take the high sides' profiles, the corners one
// height; the halfway tie, a jagged rim with and without snapping, an empty object.
#include "modelfixtures.h"

#include "modelling/borderfit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace borderfit_test {

using mfix::heightGrid;

// Vertex (i, j) of an n x n height grid.
int at(int n, int i, int j) { return i * (n + 1) + j; }

float bump(int i, int j) { return i == 8 || j == 8 ? 0.3f * std::sin(1.7f * (float)(i + j)) : 0.0f; }

TEST(BorderFit, LowSidesTakeTheHighProfilesAndCornersOneHeight)
{
    const int n = 8;
    for (int mode : {1, 0}) {
        CObject3D* o = heightGrid(n, n, 1.0f, bump);
        const float corners = (bump(0, 0) + bump(n, 0) + bump(0, n) + bump(n, n)) / 4;
        BordersDetect(o, 1.0f, mode);
        for (int j = 1; j < n; j++) {
            const CVector& low = o->Vertices[at(n, 0, j)].Stok;
            EXPECT_FLOAT_EQ(low.y, bump(n, j)) << mode << " low x " << j;
            EXPECT_FLOAT_EQ(low.z, (float)j);
            EXPECT_FLOAT_EQ(low.x, 0.0f);
            EXPECT_FLOAT_EQ(o->Vertices[at(n, j, 0)].Stok.y, bump(j, n)) << mode << " low z " << j;
            EXPECT_FLOAT_EQ(o->Vertices[at(n, n, j)].Stok.y, bump(n, j)) << "the high side stays";
            EXPECT_EQ(o->Vertices[at(n, 0, j)].tag2, 1);  // the side vertices stay selected
        }
        for (int c : {at(n, 0, 0), at(n, n, 0), at(n, 0, n), at(n, n, n)})
            EXPECT_NEAR(o->Vertices[c].Stok.y, corners, 1e-6f) << mode;
        EXPECT_EQ(o->Vertices[at(n, 4, 4)].Stok.y, 0.0f);  // the inside is not touched
        EXPECT_EQ(o->Vertices[at(n, 4, 4)].tag2, 0);
        EXPECT_EQ(o->Modified, 1);
        mfix::release(o);
    }
}

// A low-x vertex halfway in z between two high-x vertices takes the later of them.
TEST(BorderFit, HalfwayTakesTheLater)
{
    const int n = 8;
    CObject3D* o = heightGrid(n, n, 1.0f, bump);
    o->Vertices[at(n, 0, 3)].Stok.z = 3.5f;
    BordersDetectLow(o, 1.0f, 1);
    EXPECT_FLOAT_EQ(o->Vertices[at(n, 0, 3)].Stok.z, 4.0f);
    EXPECT_FLOAT_EQ(o->Vertices[at(n, 0, 3)].Stok.y, bump(n, 4));
    mfix::release(o);
}

// A rim vertex inside the box (a jagged low-x side) is left alone by mode 1; mode 0 snaps it onto
// the side first, and it takes the profile.
TEST(BorderFit, JaggedRimSnappedOnlyByModeZero)
{
    const int n = 8;
    for (int mode : {1, 0}) {
        CObject3D* o = heightGrid(n, n, 1.0f, bump);
        CVector& v = o->Vertices[at(n, 0, 5)].Stok;
        v.x = 0.3f;
        v.y = 0.05f;
        BordersDetect(o, 1.0f, mode);
        const CVector& p = o->Vertices[at(n, 0, 5)].Stok;
        if (mode == 1) {
            EXPECT_FLOAT_EQ(p.x, 0.3f);
            EXPECT_FLOAT_EQ(p.y, 0.05f);
        } else {
            EXPECT_FLOAT_EQ(p.x, 0.0f);
            EXPECT_FLOAT_EQ(p.y, bump(n, 5));
        }
        mfix::release(o);
    }
}

TEST(BorderFit, EmptyObject)
{
    CObject3D o;
    BordersDetect(&o, -1.0f, 0);
    EXPECT_EQ(o.nVertices, 0);
    EXPECT_EQ(o.Modified, 1);
}

}  // namespace borderfit_test
