// Groups of faces by agreeing normals and their mean normal.
#include "modelling/normalgroups.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A strip of three triangles along x: the first two in the plane z = 0, the third folded up by
// `angle` degrees about the edge x = 1 (the last two share that edge).
CObject3D* Strip(float angle)
{
    CObject3D* o = new CObject3D();
    o->Init(5, 3);
    const float a = angle * 3.14159265f / 180;
    const float pts[5][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1 + std::cos(a), 0.5f, std::sin(a)}};
    for (int i = 0; i < 5; i++) {
        o->Vertices[i] = CVertex{};
        o->Vertices[i].Stok.Init(pts[i][0], pts[i][1], pts[i][2]);
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(2, 1, 3);
    o->Faces[2].Init(2, 3, 4);
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetF012();
    for (int j = 0; j < 3; j++) o->Faces[j].tag = 0;
    return o;
}

void Dispose(CObject3D* o)
{
    o->Free();
    delete o;
}

int fillCalls = 0, fillStopAt = 0;
bool fillStop() { return ++fillCalls == fillStopAt; }

// The cone fill asking a stop tags what the plain one tags when the stop never answers true, and
// gives false at any of its asks: a curved grid of 180,000 faces, one fill over most of it.
TEST(NormalGroups, ConeFillAskingAStop)
{
    const int side = 301;
    CObject3D* o = new CObject3D();
    o->Init(side * side, 2 * (side - 1) * (side - 1));
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++) {
            o->Vertices[i * side + j] = CVertex{};
            o->Vertices[i * side + j].Stok.Init((float)i, (float)j, 0.002f * (float)(i * i));
        }
    int f = 0;
    for (int i = 0; i + 1 < side; i++)
        for (int j = 0; j + 1 < side; j++) {
            o->Faces[f++].Init(i * side + j, (i + 1) * side + j, (i + 1) * side + j + 1);
            o->Faces[f++].Init(i * side + j, (i + 1) * side + j + 1, i * side + j + 1);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetF012();
    std::vector<int> plain;
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = 0;
    TagCloseToCloseFacesNCone(o, 0, 3, 0.9f, 0.8f);
    for (int k = 0; k < o->nFaces; k++) plain.push_back(o->Faces[k].tag);
    EXPECT_GT(std::count(plain.begin(), plain.end(), 3), 65536);
    EXPECT_LT(std::count(plain.begin(), plain.end(), 3), o->nFaces);
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = 0;
    fillCalls = 0;
    fillStopAt = -1;
    ASSERT_TRUE(TagCloseToCloseFacesNCone(o, 0, 3, 0.9f, 0.8f, fillStop));
    const int asks = fillCalls;
    EXPECT_GE(asks, 2);
    for (int k = 0; k < o->nFaces; k++) ASSERT_EQ(o->Faces[k].tag, plain[(size_t)k]) << k;
    for (int at = 1; at <= asks; at++) {
        for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = 0;
        fillCalls = 0;
        fillStopAt = at;
        EXPECT_FALSE(TagCloseToCloseFacesNCone(o, 0, 3, 0.9f, 0.8f, fillStop)) << at;
    }
    o->Free();
    delete o;
}

}  // namespace

TEST(NormalGroups, FillStopsWhereNormalsTurn)
{
    struct Case {
        float angle;
        float minDot;
        int tagged;  // faces tagged from face 0
    } cases[] = {
        {5, 0.985f, 3},   // cos 5 deg = 0.9962: joined
        {30, 0.985f, 2},  // folded: stops
        {30, std::cos(30 * 3.14159265f / 180), 2},  // at exactly the threshold: not joined
    };
    for (const Case& c : cases) {
        CObject3D* o = Strip(c.angle);
        // The threshold case compares the two faces' own normals.
        const float d = vdot(o->Faces[1].Norm, o->Faces[2].Norm);
        TagCloseToCloseFacesN(o, 0, 7, c.angle == 30 && c.minDot < 0.9f ? d : c.minDot);
        int n = 0;
        for (int j = 0; j < 3; j++) n += o->Faces[j].tag == 7;
        EXPECT_EQ(n, c.tagged) << c.angle << " " << c.minDot;
        Dispose(o);
    }
    CObject3D* o = Strip(5);
    o->Faces[0].tag = -1;
    TagCloseToCloseFacesN(o, 0, 7, 0.985f);
    EXPECT_EQ(o->Faces[1].tag, 0) << "a start face already tagged tags nothing";
    Dispose(o);
}

TEST(NormalGroups, MeanNormalOfATag)
{
    CObject3D* o = Strip(90);
    o->Faces[0].tag = o->Faces[1].tag = 1;
    o->Faces[2].tag = 2;
    const CVector n1 = NormalPlane(o, 1), n2 = NormalPlane(o, 2), none = NormalPlane(o, 3);
    EXPECT_NEAR(std::fabs(n1.z), 1.0f, 1e-5);
    EXPECT_NEAR(std::fabs(n2.x), 1.0f, 1e-5);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    Dispose(o);
}

TEST(NormalGroups, ConeFillStopsWhereTheStartFaceTurnsAway)
{
    // A fan of faces about the z axis, each turned 6 degrees from the one before: every neighbour
    // agrees with the face it is reached from, but the start face's own normal bounds the cone.
    const int n = 20;
    CObject3D* o = new CObject3D();
    o->Init(n + 2, n);
    o->Vertices[0] = CVertex{};
    o->Vertices[0].Stok.Init(0, 0, 1);
    for (int k = 0; k <= n; k++) {
        const float a = k * 6 * 3.14159265f / 180;
        o->Vertices[1 + k] = CVertex{};
        o->Vertices[1 + k].Stok.Init(std::cos(a), std::sin(a), 0);
    }
    for (int k = 0; k < n; k++) o->Faces[k].Init(0, 1 + k, 2 + k);
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetF012();
    const float cones[] = {-2, 0.9f, 0.5f};  // -2: the plain fill
    for (float cone : cones) {
        for (int j = 0; j < n; j++) o->Faces[j].tag = 0;
        if (cone < -1)
            TagCloseToCloseFacesN(o, 0, 3, 0.985f);
        else
            TagCloseToCloseFacesNCone(o, 0, 3, 0.985f, cone);
        int tagged = 0, beyond = 0;
        for (int j = 0; j < n; j++) {
            tagged += o->Faces[j].tag == 3;
            if (o->Faces[j].tag == 3 && !(vdot(o->Faces[j].Norm, o->Faces[0].Norm) > (cone < -1 ? -2 : cone))) beyond++;
        }
        if (cone < -1) {
            EXPECT_EQ(tagged, n);
        } else {
            EXPECT_LT(tagged, n);
        }
        EXPECT_GT(tagged, 1);
        EXPECT_EQ(beyond, 0) << cone;
    }
    Dispose(o);
}
