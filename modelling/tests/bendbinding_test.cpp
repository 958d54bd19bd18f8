// The hinge binding's cases: one triangle, side planes, the falloff weight, an L-shaped region,
// a border too long for the table, the earlier per-face form and the small plane tests.
#include "modelfixtures.h"

#include "mesh/vecops.h"
#include "modelling/bendbinding.h"
#include "modelling/replicate.h"

#include <cstring>
#include <vector>

namespace {

// A copy of loose vertices at the world positions given.
CObject3D* points(const std::vector<CVector>& p)
{
    CObject3D* o = new CObject3D;
    o->Init((int)p.size(), 0);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * p.size());
    for (size_t i = 0; i < p.size(); i++) o->Vertices[i].Calc = o->Vertices[i].Stok = p[i];
    return o;
}

// The entries a vertex follows besides the identity.
std::vector<int> hinges(const CVertex& v)
{
    std::vector<int> h;
    for (int m = 1; m < v.tag; m++) h.push_back(v.Index[m]);
    return h;
}

void weightsSumToOne(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        float sum = 0;
        for (float w : o->Vertices[i].Weights) sum += w;
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << i;
    }
}

// The region's face j of tag: the triangle (0,0,0), (0,0,4), (4,0,0) at y = 0, facing up (-y).
CObject3D* triangleRegion()
{
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace));
    o->Vertices[0].Stok = vmake(0, 0, 0);
    o->Vertices[1].Stok = vmake(0, 0, 4);
    o->Vertices[2].Stok = vmake(4, 0, 0);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].tag = 1;
    o->SetFaces();
    o->CalculateNormals(-1);
    mfix::placed(o);
    EXPECT_LT(o->Faces[0].NormCalc.y, 0.0f);
    return o;
}

}  // namespace

// One triangle: three hinges. Beyond the edge x = 0 one hinge; exactly on the side plane none;
// at EFCBOSF beyond an edge half and half; beyond the corner (0, 0, 0) the nearest and the second
// (their distances within 1.5 of each other).
TEST(HingeBinding, OneTriangleSidePlanesAndWeights)
{
    CObject3D* region = triangleRegion();
    EFCBOSF = 0.5f;
    CObject3D* copy = points({vmake(1, -0.2f, 1), vmake(-0.3f, -0.2f, 2), vmake(0, -0.2f, 2), vmake(-0.5f, -0.2f, 2),
                              vmake(-0.2f, -0.2f, -0.25f)});
    EXPECT_EQ(EdgesForCutByObjSelectedFaces(copy, region), 3);
    const CVertex* v = copy->Vertices;
    EXPECT_TRUE(hinges(v[0]).empty());                   // inside
    ASSERT_EQ(hinges(v[1]).size(), 1u);                  // beyond x = 0
    EXPECT_NEAR(v[1].Weights[1], 0.6f / 1.6f, 1e-5f);    // 0.3 / 0.5 before the division
    EXPECT_TRUE(hinges(v[2]).empty());                   // on the side plane: value 0
    EXPECT_NEAR(v[3].Weights[0], 0.5f, 1e-6f);           // at EFCBOSF: weight 1, then halves
    EXPECT_NEAR(v[3].Weights[1], 0.5f, 1e-6f);
    EXPECT_EQ(hinges(v[4]).size(), 2u);                  // beyond the corner: two edges
    EXPECT_NE(hinges(v[4])[0], hinges(v[4])[1]);
    weightsSumToOne(copy);
    // The region's vertices are its group 1.
    for (int i = 0; i < region->nVertices; i++) EXPECT_EQ(region->Vertices[i].group, 1);
    mfix::release(copy);
    mfix::release(region);
}

// An L-shaped region (three unit squares): a vertex near the inner corner, beyond both inner
// edges, takes only the nearest, since both side planes cut through the region; a vertex near an
// outer corner takes both.
TEST(HingeBinding, LShapeInnerCorner)
{
    // Squares [0,2]x[0,2], [2,4]x[0,2], [0,2]x[2,4] of 2 (so that the region spans more than the
    // margin of 1 of the straddle test).
    CObject3D* region = mfix::heightGrid(2, 2, 2.0f, [](int, int) { return 0.0f; }, 0, 0, 1);
    for (int j = 0; j < region->nFaces; j++)
        if (j / 2 == 3) region->Faces[j].tag = 0;  // the square [2,4] x [2,4] is left out
    EFCBOSF = 1.0f;
    CObject3D* copy = points({vmake(2.3f, -0.1f, 2.2f), vmake(4.3f, -0.1f, -0.2f)});
    EXPECT_EQ(EdgesForCutByObjSelectedFacesTag(copy, region, 1), 8);
    EXPECT_EQ(hinges(copy->Vertices[0]).size(), 1u);
    EXPECT_EQ(hinges(copy->Vertices[1]).size(), 2u);
    weightsSumToOne(copy);
    mfix::release(copy);
    mfix::release(region);
}

// A region whose border has more than 127 edges binds nothing; the weights of random vertices
// over a large region sum to 1.
TEST(HingeBinding, LongBorderBindsNothingAndWeightsSumToOne)
{
    CObject3D* region = mfix::heightGrid(40, 1, 0.1f, [](int, int) { return 0.0f; }, 0, 0, 1);  // 82 edges
    CObject3D* copy = points({vmake(-1, -0.1f, 0.05f), vmake(2, -0.1f, 0.5f), vmake(5, -0.1f, -0.2f)});
    EFCBOSF = 0.4f;
    EXPECT_EQ(EdgesForCutByObjSelectedFaces(copy, region), 82);
    weightsSumToOne(copy);
    EXPECT_FALSE(hinges(copy->Vertices[0]).empty());
    mfix::release(region);
    region = mfix::heightGrid(70, 1, 0.1f, [](int, int) { return 0.0f; }, 0, 0, 1);  // 142 edges
    EXPECT_EQ(EdgesForCutByObjSelectedFaces(copy, region), 0);
    for (int i = 0; i < copy->nVertices; i++) {
        EXPECT_EQ(copy->Vertices[i].tag, 1);
        EXPECT_EQ(copy->Vertices[i].Weights[0], 1.0f);
    }
    EXPECT_EQ(vdist2(vmulPoint(vmake(1, 2, 3), EFQMs[1]), vmake(1, 2, 3)), 0.0f);
    mfix::release(region);
    mfix::release(copy);
}

// The earlier per-face form: the last face (or quad) binds; a vertex beyond two edges of a
// triangle collects both. The distance to a segment, the plane tests.
TEST(HingeBinding, EarlierFormsAndPlaneTests)
{
    CObject3D* region = mfix::heightGrid(1, 1, 2.0f, [](int, int) { return 0.0f; }, 0, 0, 1);
    EFCBOSF = 1.0f;
    CObject3D* copy = points({vmake(1, -0.1f, 1), vmake(-0.5f, -0.1f, -0.5f), vmake(2.5f, -0.1f, 1)});
    oldEdgesForCutByObjSelectedFaces(copy, region);  // one quad: four hinges
    EXPECT_TRUE(hinges(copy->Vertices[0]).empty());
    EXPECT_EQ(hinges(copy->Vertices[1]).size(), 2u);
    EXPECT_EQ(hinges(copy->Vertices[2]).size(), 1u);
    weightsSumToOne(copy);
    CVector N = vmake(0, -1, 0), a = vmake(0, 0, 0), b = vmake(0, 0, 2), c = vmake(2, 0, 0);
    EdgesFromTri(copy, nullptr, N, a, b, c);
    weightsSumToOne(copy);
    EXPECT_EQ(hinges(copy->Vertices[1]).size(), 2u);

    CVector P = vmake(0, 0, 5), A = vmake(0, 0, 0), B = vmake(0, 0, 2), Q = vmake(1, 0, 1);
    EXPECT_FLOAT_EQ(DistancePtoAB(P, A, B), 3.0f);  // beyond B: to B
    EXPECT_FLOAT_EQ(DistancePtoAB(Q, A, B), 1.0f);
    EXPECT_FLOAT_EQ(DistancePtoAB(Q, A, A), std::sqrt(2.0f));

    CVector u1, u2;
    EXPECT_EQ(NbVerticesObjectFarAway(copy, 1, 0, 0, 0, 7, u1, u2), 2);  // x > 0
    for (int i = 0; i < region->nVertices; i++) region->Vertices[i].group = 0;
    EXPECT_TRUE(testinterieurplan(region, 1, 0, 0, -1));  // no marked vertex
    for (int i = 0; i < region->nVertices; i++) region->Vertices[i].group = 1;
    EXPECT_FALSE(testinterieurplan(region, 1, 0, 0, 0));  // x from 0 to 2 around 1
    EXPECT_TRUE(testinterieurplan(region, 1, 0, 0, 5));   // all above 1
    mfix::release(copy);
    mfix::release(region);
}
