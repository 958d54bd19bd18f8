/*
 * Checks the tools that work on separate pieces of a mesh (oriented boxes, mappings, random moves
 * along the normals, the turn to horizontal) and the cylindrical bend. The tests build small
 * meshes with the helpers below, run one tool and compare the result with values known from the
 * construction, such as sizes, distances to a pivot or a circle's radius. Groups are numbered from
 * 1, so the counts the tools return are one more than the number of pieces. The random table
 * position is global: a test that needs repeatable moves calls initrandom just before each run.
 * The meshes and boxes made here belong to the test, which frees them.
 */
#include "cmake/test_paths.h"
#include "modelling/bend.h"
#include "modelling/groups.h"

#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// The tests divide this count further: by 4 it gives 50 runs or 5 under a sanitizer, by 10 it
// gives 20 or 2, and by 20 it gives 10 or 1. Keep it at 10 or more, or the loops over CASES / 10
// run zero times and check nothing.
static const int CASES = KESTOMAR_SANITIZED ? 20 : 200;

namespace {

using fixtures::destroy;
using fixtures::make;

// C++ does not fix the order in which the three arguments are drawn, so the same seed can give
// other angles with another compiler. Tests may rely on getting some rotation, not on a particular
// one.
CMatrix randomRotation(std::mt19937& rng)
{
    std::uniform_real_distribution<float> a(-180.0f, 180.0f);
    CMatrix M;
    M.Id();
    M.RotationDegre(a(rng), a(rng), a(rng));
    return M;
}

// A box of sizes a, b, c turned by R and moved to t, appended to o (faces tagged nothing).
void addBox(CObject3D* o, float a, float b, float c, const CMatrix& R, CVector t)
{
    CObject3D* box = new CObject3D;
    box->Cube(a, b, c);
    // The box is turned about its own origin first and moved afterwards; the other order would
    // swing t round the origin too.
    for (int i = 0; i < box->nVertices; i++) box->Vertices[i].Stok = vadd(vmulDir(box->Vertices[i].Stok, R), t);
    box->CalculateNormals(-1);
    // An empty object has no arrays to append to, so the first box is copied in whole. The copied
    // faces also hold vertex pointers, so SetFaces has to set them for o's own array before box is
    // destroyed.
    if (o->nVertices == 0) {
        o->Init(box->nVertices, box->nFaces);
        std::memcpy(static_cast<void*>(o->Vertices), box->Vertices, sizeof(CVertex) * box->nVertices);
        std::memcpy(static_cast<void*>(o->Faces), box->Faces, sizeof(CFace) * box->nFaces);
        o->SetFaces();
    } else {
        o->Add(box);
    }
    destroy(box);
}

// Every face with its own three vertices (corners split by face), positions kept.
CObject3D* unshared(CObject3D* s)
{
    CObject3D* o = new CObject3D;
    o->Init(s->nFaces * 3, s->nFaces);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * s->nFaces * 3);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * s->nFaces);
    for (int i = 0; i < s->nFaces; i++) {
        int v[3] = {s->Faces[i].v0, s->Faces[i].v1, s->Faces[i].v2};
        // Vertex 3 * i + k is always corner k of face i, with the source's mapping and normal
        // copied along. RandomizeKeepsSplitCornersTogether goes back from a vertex to its face by
        // this numbering: vertex 7 is corner 1 of face 2.
        for (int k = 0; k < 3; k++) o->Vertices[3 * i + k] = s->Vertices[v[k]];
        o->Faces[i].Init(3 * i, 3 * i + 1, 3 * i + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// A flat rectangle w x h in the plane z = 0, n x m quads.
CObject3D* sheet(float w, float h, int n, int m)
{
    CObject3D* o = new CObject3D;
    // Rows run along x with n + 1 vertices each. For n = 2, m = 3 that makes 12 vertices and 12
    // triangles, and vertex 3 sits directly above vertex 0.
    o->Init((n + 1) * (m + 1), 2 * n * m);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * o->nFaces);
    for (int j = 0; j <= m; j++)
        for (int i = 0; i <= n; i++) o->Vertices[j * (n + 1) + i].Stok.Init(w * i / n, h * j / m, 0);
    int f = 0;
    for (int j = 0; j < m; j++)
        for (int i = 0; i < n; i++) {
            int a = j * (n + 1) + i;
            // The two triangles share the diagonal from a + 1 to a + n + 1 and go round the same
            // way, so the normals of a flat sheet agree.
            o->Faces[f++].Init(a, a + n + 1, a + 1);
            o->Faces[f++].Init(a + 1, a + n + 1, a + n + 2);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

bool finite(CObject3D* o)
{
    // Position, mapping and normal are all looked at, because a division by a zero extent may
    // spoil the mapping or the normal while the position stays good.
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        const float x[8] = {v.Stok.x, v.Stok.y, v.Stok.z, v.Map.x, v.Map.y, v.Norm.x, v.Norm.y, v.Norm.z};
        for (float f : x)
            if (!std::isfinite(f)) return false;
    }
    return true;
}

// The first three arguments are the diagonal; d, e and f are the entries 01, 02 and 12. Each of
// these is written on both sides, which keeps the matrix symmetric as JacobiResolve needs.
CMatrix sym(float a, float b, float c, float d, float e, float f)
{
    CMatrix A;
    A.Id();
    A.m[0][0] = a;
    A.m[1][1] = b;
    A.m[2][2] = c;
    A.m[0][1] = A.m[1][0] = d;
    A.m[0][2] = A.m[2][0] = e;
    A.m[1][2] = A.m[2][1] = f;
    return A;
}

}  // namespace

TEST(RandomTable, StartsWithTheFixedValues)
{
    initrandom();
    EXPECT_EQ(staticrandom(), 41);
    EXPECT_EQ(staticrandom(), 18467);
    EXPECT_EQ(staticrandom(), 6334);
    // From the last position, 65535, one draw brings the position back to 0 instead of running
    // past the table.
    pos_RAND = 65535;
    staticrandom();
    EXPECT_EQ(pos_RAND, 0);
    // The position outlives the test, so it is put back to the start.
    initrandom();
}

TEST(Jacobi, FixedCases)
{
    // Diagonal: no turn, the world axes in order.
    CMatrix V = JacobiResolve(sym(3, 1, 2, 0, 0, 0));
    CMatrix V2 = JacobiResolve(sym(1, 1, 2, 0.5f, 0, 0));  // equal diagonal: never turns
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            EXPECT_FLOAT_EQ(V.m[i][j], i == j ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(V2.m[i][j], i == j ? 1.0f : 0.0f);
        }
}

TEST(Jacobi, DiagonalisesRandomSymmetricMatrices)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (int n = 0; n < CASES; n++) {
        // The diagonal entries fall in 3 to 7, -7 to -3 and -2 to 2, so no two are equal. Equal
        // ones are the case in which the solver makes no turn, as the fixed cases show, and the
        // result would then not be diagonal.
        CMatrix A = sym(d(rng) + 5, d(rng) - 5, d(rng), d(rng), d(rng), d(rng));
        // Pivot ties on every off-diagonal entry in some cases.
        if (n % 4 == 0) A.m[0][1] = A.m[1][0] = A.m[0][2] = A.m[2][0] = A.m[1][2] = A.m[2][1] = 0.7f;
        CMatrix V = JacobiResolve(A);
        // The rows of V are the axes found, so V * A * V^T expresses A in those axes and only its
        // diagonal may remain.
        CMatrix D = V * A * V.Transpose();
        // The rounding error grows with the entries: for a diagonal of 5 and -5 the scale is 11
        // and the tolerance 0.011.
        float scale = 1.0f + std::fabs(A.m[0][0]) + std::fabs(A.m[1][1]);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                float dot = vdot(V.row(i), V.row(j));
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-4f);
                if (i != j) {
                    EXPECT_NEAR(D.m[i][j], 0.0f, 1e-3f * scale) << n;
                }
            }
    }
}

TEST(GroupBoxes, OrientedBoxesOfTurnedBoxes)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> s(0.5f, 4.0f), t(-20.0f, 20.0f);
    for (int n = 0; n < CASES / 4; n++) {
        CObject3D* o = new CObject3D;
        const int G = 3;
        float size[G][3];
        CVector at[G];
        for (int g = 0; g < G; g++) {
            size[g][0] = s(rng);
            // Each side is at least 1 longer than the one before, so no two sides are equal and
            // size[g][2] is the longest, as the width check below assumes.
            size[g][1] = size[g][0] + 0.5f + s(rng);
            size[g][2] = size[g][1] + 0.5f + s(rng);
            // With shifts of up to 20 either way on a spacing of 50, neighbouring centres stay at
            // least 10 apart in x.
            at[g] = vmake(t(rng) + 50 * g, t(rng), t(rng));
            addBox(o, size[g][0], size[g][1], size[g][2], randomRotation(rng), at[g]);
        }
        int k = o->TagSelectingFacesClose();
        ASSERT_EQ(k, G + 1);
        // The array is indexed by group number and slot 0 stands for no group, hence k entries for
        // G = k - 1 boxes. It is freed with delete[], the single boxes from POBFromBase with
        // delete.
        CPOB* all = POBsFromBase(o, k);
        for (int g = 1; g < k; g++) {
            CPOB* one = POBFromBase(o, g);
            EXPECT_EQ(one->type, 2);
            EXPECT_EQ(all[g].type, 2);
            // The box holds every vertex of its group and touches each of its six sides.
            for (int a = 0; a < 3; a++) {
                CVector ax = a == 0 ? one->axis1 : a == 1 ? one->axis2 : one->axis3;
                float lo = 1e9f, hi = -1e9f;
                for (int i = 0; i < o->nVertices; i++)
                    if (o->Vertices[i].tag == g) {
                        // Projecting the group's vertices on the axis, measured from the centre,
                        // gives the true extent to hold against lower and upper. This works
                        // whatever order or sign the axes come in.
                        float d = vdot(vsub(o->Vertices[i].Stok, one->centre), ax);
                        lo = std::fmin(lo, d);
                        hi = std::fmax(hi, d);
                    }
                EXPECT_NEAR(hi, one->upper[a], 1e-3f);
                EXPECT_NEAR(lo, one->lower[a], 1e-3f);
                EXPECT_FLOAT_EQ(one->lower[a], -one->upper[a]);
                EXPECT_NEAR(one->upper[a], all[g].upper[a], 1e-3f);
                // The axes come from the corners and need not follow the box's edges. In any
                // direction a box is no wider than its diagonal, at most sqrt(3) = 1.73 times the
                // longest side, so 1.8 holds for every orientation.
                EXPECT_LE(one->upper[a] * 2, size[g - 1][2] * 1.8f);
            }
            EXPECT_NEAR(vdist2(one->centre, all[g].centre), 0.0f, 1e-4f);
            EXPECT_NEAR(vdot(one->axis1, one->axis2), 0.0f, 1e-4f);
            EXPECT_NEAR(vdot(one->axis2, one->axis3), 0.0f, 1e-4f);
            EXPECT_EQ(one->child0, nullptr);
            delete one;
        }
        EXPECT_EQ(all[0].child1, nullptr);
        delete[] all;
        destroy(o);
    }
}

TEST(GroupBoxes, TagBoxSingleTriangleAndSharedCorner)
{
    // Two leaves sharing vertex 2 but no edge: two groups, vertex 2 in the later one.
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}}, {{0, 1, 2}, {2, 3, 4}});
    EXPECT_EQ(o->TagSelectingFacesClose(), 3);
    CPOB* b = POBsFromBase(o, 3);
    EXPECT_EQ(o->Vertices[2].tag, 2);
    // A single triangle: centre at its centroid; its normal is an axis of no extent.
    CPOB* raw = POBFromBaseRaw(o, 1);
    EXPECT_NEAR(raw->centre.x, 1.0f / 3, 1e-5f);
    EXPECT_NEAR(raw->centre.y, 1.0f / 3, 1e-5f);
    delete raw;
    // Which axis becomes the flat one is left open, so the smallest of the three half extents is
    // tested.
    float h[3] = {b[1].upper[0], b[1].upper[1], b[1].upper[2]};
    EXPECT_NEAR(*std::min_element(h, h + 3), 0.0f, 1e-6f);
    delete[] b;
    CVector mn, mx;
    // For a group that does not occur, BoxTag returns 0 and leaves the start corners, with the
    // minimum above the maximum. A caller has to test for this before using the box.
    EXPECT_EQ(BoxTag(o, 7, mn, mx), 0);
    EXPECT_EQ(mn.x, 10000000.0f);
    EXPECT_EQ(mx.z, -10000000.0f);
    EXPECT_EQ(BoxTag(o, 2, mn, mx), 3);
    EXPECT_EQ(mx.y, 2.0f);
    // A group number with no face: world axes, the origin, no extent.
    CPOB* e = POBFromBase(o, 9);
    EXPECT_EQ(e->axis1.x, 1.0f);
    EXPECT_EQ(e->centre.x, 0.0f);
    EXPECT_EQ(e->upper[0], 0.0f);
    delete e;
    destroy(o);
}

TEST(GroupMapping, EachLeafFillsTheSquareAlongItsLength)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> s(0.2f, 3.0f), t(-10.0f, 10.0f);
    for (int n = 0; n < CASES / 4; n++) {
        // Several flat leaves (rectangles twice as long as wide), turned and spread out.
        CObject3D* o = new CObject3D;
        std::vector<CVector> along;
        for (int g = 0; g < 4; g++) {
            float w = s(rng);
            CObject3D* leaf = sheet(w, 2.5f * w, 2, 3);
            CMatrix R = randomRotation(rng);
            CVector at = vmake(30.0f * g + t(rng), t(rng), t(rng));
            for (int i = 0; i < leaf->nVertices; i++) leaf->Vertices[i].Stok = vadd(vmulDir(leaf->Vertices[i].Stok, R), at);
            leaf->CalculateNormals(-1);
            along.push_back(vmulDir(vmake(0, 1, 0), R));
            // The first leaf takes the place of the empty object and is freed as o at the end; the
            // later ones are appended and freed at once.
            if (o->nVertices == 0) {
                destroy(o);
                o = leaf;
            } else {
                o->Add(leaf);
                destroy(leaf);
            }
        }
        // Four leaves give 5. The call also leaves each vertex tagged with its group, which the
        // loop below reads.
        EXPECT_EQ(MappingInsideGroups(o, 0), 5);
        ASSERT_TRUE(finite(o));
        for (int g = 1; g <= 4; g++) {
            float u0 = 9, u1 = -9, v0 = 9, v1 = -9;
            for (int i = 0; i < o->nVertices; i++)
                if (o->Vertices[i].tag == g) {
                    u0 = std::fmin(u0, o->Vertices[i].Map.x);
                    u1 = std::fmax(u1, o->Vertices[i].Map.x);
                    v0 = std::fmin(v0, o->Vertices[i].Map.y);
                    v1 = std::fmax(v1, o->Vertices[i].Map.y);
                }
            EXPECT_NEAR(u0, 0, 1e-4f);
            EXPECT_NEAR(u1, 1, 1e-4f);
            EXPECT_NEAR(v0, 0, 1e-4f);
            EXPECT_NEAR(v1, 1, 1e-4f);
        }
        // v runs along the long side: the two ends of a long edge differ by 1/3 in v.
        const CVertex& a = o->Vertices[0];
        // A leaf has three vertices per row and three rows of quads, so vertex 3 is one row above
        // vertex 0 and a third of the length away. The absolute value is taken because v may run
        // from either end.
        const CVertex& b = o->Vertices[3];  // one row up the long side of the first leaf
        // (the corner covariance counts shared corners once per face, so the axis leans a little)
        EXPECT_NEAR(std::fabs(a.Map.y - b.Map.y), 1.0f / 3, 0.02f);
        EXPECT_NEAR(a.Map.x - b.Map.x, 0.0f, 0.1f);
        destroy(o);
    }
}

TEST(GroupMapping, DegenerateGroupsGetTheLowEnd)
{
    // A sliver of zero width (all corners on one line) and a point-like triangle.
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {{0, 1, 2}, {3, 4, 5}});
    MappingInsideGroups(o, 0);
    EXPECT_TRUE(finite(o));
    // These three corners coincide, so both extents are zero and there is nothing to divide by.
    // The mapping must be exactly 0, while for the sliver above finite values are enough.
    for (int i = 3; i < 6; i++) {
        EXPECT_EQ(o->Vertices[i].Map.x, 0.0f);
        EXPECT_EQ(o->Vertices[i].Map.y, 0.0f);
    }
    destroy(o);
}

TEST(GroupMapping, ClampAdaptation)
{
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 2, 1}, {0, 3, 2}});
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) o->Vertices[i].Map.Init(uv[i][0], uv[i][1]);
    AdaptToClamp2(o);
    // Both checked values fit 0.0005 + 0.999 * u: the ends 0 and 1 are pulled in by 0.0005 each.
    EXPECT_NEAR(o->Vertices[0].Map.x, 0.0005f, 1e-6f);
    EXPECT_NEAR(o->Vertices[1].Map.x, 0.9995f, 1e-6f);
    destroy(o);
}

TEST(GroupMapping, DispatchShares)
{
    // A share of 999 leaves the mapping in place and -1 shifts the selected part by one unit.
    // DispatchMapCoord shifts u and v together; DispatchMapCoord1 shifts one of them, u when the
    // largest u is 1 and v when it is already 1.2.
    struct Case {
        int share;
        bool one;
        float maxU;
        bool movesU, movesV;
    } cases[] = {{999, false, 1, false, false}, {-1, false, 1, true, true}, {-1, true, 1, true, false},
                 {-1, true, 1.2f, false, true}};
    for (const Case& c : cases) {
        CObject3D* o = new CObject3D;
        std::mt19937 rng(1);
        for (int g = 0; g < 3; g++) addBox(o, 1, 1, 1, randomRotation(rng), vmake(5.0f * g, 0, 0));
        // u alternates between 0 and maxU with the vertex number. As the unselected box has 8
        // vertices, an even number, the same pattern has to reappear behind it if the order is
        // kept.
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(c.maxU * (i % 2), 0.5f);
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = i < 12 ? 0 : 1;  // the first box is not selected
        // The result is a new object beside o, so both are destroyed at the end of the round.
        CObject3D* r = c.one ? DispatchMapCoord1(o, c.share) : DispatchMapCoord(o, c.share);
        ASSERT_EQ(r->nFaces, o->nFaces);
        shapecheck::checkValid(r);
        // The unselected box comes first and keeps its mapping.
        for (int i = 0; i < 8; i++) EXPECT_EQ(r->Vertices[i].Map.y, 0.5f);
        for (int i = 8; i < r->nVertices; i++) {
            EXPECT_EQ(r->Vertices[i].Map.y, c.movesV ? 1.5f : 0.5f);
            EXPECT_EQ(r->Vertices[i].Map.x, c.maxU * ((i - 8) % 2) + (c.movesU ? 1.0f : 0.0f));
        }
        destroy(r);
        destroy(o);
    }
}

TEST(GroupMapping, IsolatedSelectsSmallGroups)
{
    CObject3D* o = new CObject3D;
    CMatrix I;
    I.Id();
    addBox(o, 1, 1, 1, I, vmake(0, 0, 0));
    CObject3D* quads = make({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}, {8, 0, 0}, {9, 0, 0}, {9, 1, 0}, {8, 1, 0}},
                            {{0, 2, 1}, {0, 3, 2}, {4, 6, 5}, {4, 7, 6}});
    o->Add(quads);
    destroy(quads);
    // The box has 12 faces and 8 vertices; each quad has 2 faces and 4 vertices and touches
    // nothing else. A limit of 4 therefore picks the quads and leaves the box.
    Isolated(o, 4);
    for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].tag2, i < 12 ? 0 : 1) << i;
    destroy(o);
}

TEST(GroupMapping, RandomizeKeepsSplitCornersTogether)
{
    std::mt19937 rng(5);
    for (int n = 0; n < CASES / 10; n++) {
        CObject3D* c = new CObject3D;
        addBox(c, 1 + n, 2, 3, randomRotation(rng), vmake(n, 0, 0));
        CObject3D* fine = c->Tesselate2();
        CObject3D* o = unshared(fine);
        CObject3D* o2 = o->Duplicate2();
        initrandom();
        Randomize(o, 4.0f);
        // One number is drawn for every vertex, also for a copy that has already moved with an
        // earlier one. Skipping those draws would change the moves of all later vertices.
        EXPECT_EQ(pos_RAND, o->nVertices);
        initrandom();
        Randomize(o2, 4.0f);
        shapecheck::checkValid(o);
        // Each corner exists once per face here, so the surface stays closed only if all copies of
        // a corner received the same move.
        shapecheck::checkClosed(o);
        ASSERT_TRUE(finite(o));
        int moved = 0;
        for (int i = 0; i < o->nVertices; i++) {
            EXPECT_EQ(o->Vertices[i].Stok.x, o2->Vertices[i].Stok.x);
            // vp holds pointers, and subtracting the start of the array turns one back into an
            // index. It leads from split vertex i to the shared vertex it was copied from, which
            // still has the old position.
            if (vdist2(o->Vertices[i].Stok, fine->Vertices[fine->Faces[i / 3].vp[i % 3] - fine->Vertices].Stok) > 0) moved++;
        }
        EXPECT_GT(moved, o->nVertices / 2);
        destroy(o);
        destroy(o2);
        destroy(fine);
        destroy(c);
    }
    // x = 0 draws once per vertex and moves nothing.
    CObject3D* o = fixtures::cube();
    initrandom();
    Randomize(o, 0.0f);
    EXPECT_EQ(pos_RAND, 8);
    EXPECT_EQ(o->Vertices[7].Stok.x, 1.0f);
    destroy(o);
}

TEST(CylindricalBend, PlankOnTheCircle)
{
    // The expected radius is a third of the length being bent: 32 / 3 = 10.666667 along x and 1 /
    // 3 across. The angle does not enter, so 90, 180 and 360 degrees share one radius.
    struct Case {
        int dir;
        float angle;
        bool alongX;
        float radius;
    } cases[] = {{1, 90, true, 10.666667f}, {-1, 90, false, 0.33333334f}, {1, 360, true, 10.666667f},
                 {1, 180, true, 10.666667f}};
    for (const Case& c : cases) {
        // Flat plank 32 x 1 in y = 0, vertices on every slice boundary.
        CObject3D* o = sheet(32, 1, 32, 4);
        // The sheet is built in z = 0; moving its y into z lays it flat in y = 0.
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.Init(o->Vertices[i].Stok.x, 0, o->Vertices[i].Stok.y);
        o->CalculateNormals(-1);
        ApplyCylindrical(o, c.angle, c.dir);
        ASSERT_TRUE(finite(o));
        // The plank ran from 0 to 32. Its vertices are now relative to the middle, and the 16
        // taken from them is kept in Coo.
        EXPECT_FLOAT_EQ(o->Coo.x, 16.0f);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            // Bent along its length the plank curves round the z axis, so the radius is measured
            // in x and y; bent across, it curves round the x axis.
            float r = c.alongX ? std::hypot(p.x, p.y) : std::hypot(p.y, p.z);
            // Every vertex lies on a slice boundary (across: z = 0, 0.25, ... of 1).
            EXPECT_NEAR(r, c.radius, 1e-3f) << i;
        }
        destroy(o);
    }
    // A square bends along z for both signs: x stays as it was.
    for (int dir : {1, -1}) {
        CObject3D* o = sheet(4, 4, 4, 4);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.Init(o->Vertices[i].Stok.x, 0, o->Vertices[i].Stok.y);
        ApplyCylindrical(o, 90, dir);
        // A row has five vertices at x = 0 to 4, so after centring column i % 5 lies at -2 to 2.
        for (int i = 0; i < o->nVertices; i++) EXPECT_NEAR(o->Vertices[i].Stok.x, (i % 5) - 2.0f, 1e-5f);
        destroy(o);
    }
}

TEST(CylindricalBend, RandomBoxesStayClosedAndFinite)
{
    std::mt19937 rng(9);
    // Angles beyond 360 degrees either way are included, so the plank may wrap over itself.
    std::uniform_real_distribution<float> s(0.1f, 10.0f), a(-400.0f, 400.0f);
    for (int n = 0; n < CASES / 4; n++) {
        CObject3D* c = new CObject3D;
        CMatrix I;
        I.Id();
        addBox(c, s(rng), s(rng), s(rng), I, vmake(0, 0, 0));
        CObject3D* o = c->Tesselate2();
        ApplyCylindrical(o, a(rng), n % 2 ? 1 : -1);
        shapecheck::checkValid(o, false);
        shapecheck::checkClosed(o);
        ASSERT_TRUE(finite(o));
        destroy(o);
        destroy(c);
    }
    // No length along either axis: nothing divides by zero.
    CObject3D* o = make({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {{0, 1, 2}});
    // All three points have x = z = 0, so whichever direction is chosen has length zero.
    ApplyCylindrical(o, 90, 1);
    EXPECT_TRUE(finite(o));
    destroy(o);
}

TEST(GroupMapping, HorizontalTurnsAboutTheTop)
{
    std::mt19937 rng(13);
    for (int n = 0; n < CASES / 10; n++) {
        CObject3D* o = sheet(1, 3, 2, 6);
        CMatrix R = randomRotation(rng);
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            // The mapping is taken from the flat position and so must be set before the vertex is
            // turned. v then rises by 1/6 per row, and only the top row (1.0, the next being
            // 0.833) exceeds 0.94.
            v.Map.Init(v.Stok.x, v.Stok.y / 3.0f);
            v.Stok = vmulDir(v.Stok, R);
        }
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 1;
        CVector top = vmake(0, 0, 0);
        int nt = 0;
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].Map.y > 0.94f) {
                vaccum(top, o->Vertices[i].Stok);
                nt++;
            }
        top = vscale(top, 1.0f / nt);
        std::vector<float> d(o->nVertices);
        // The squared distance to the middle of the top row is noted before the call. A turn about
        // that point keeps it for each vertex; a turn about another point or a stretch would not
        // in general.
        for (int i = 0; i < o->nVertices; i++) d[i] = vdist2(o->Vertices[i].Stok, top);
        HorizontalInsideGroups(o, 0);
        ASSERT_TRUE(finite(o));
        for (int i = 0; i < o->nVertices; i++) EXPECT_NEAR(vdist2(o->Vertices[i].Stok, top), d[i], 1e-3f);
        destroy(o);
    }
    // No vertex in the top band: the group turns about the object's origin.
    CObject3D* o = sheet(1, 3, 1, 1);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0, 0.5f);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 1;
    HorizontalInsideGroups(o, 0);
    EXPECT_TRUE(finite(o));
    // Vertex 3 starts at (1, 3, 0), at distance sqrt(10) from the origin, and a turn about the
    // origin keeps this.
    EXPECT_NEAR(o->Vertices[3].Stok.Norme(), std::sqrt(10.0f), 1e-4f);
    destroy(o);
}

TEST(GroupMapping, RandomizeMatchesTheFullScan)
{
    std::mt19937 rng(43);
    std::uniform_real_distribution<float> jitter(-1e-3f, 1e-3f);
    for (int n = 0; n < CASES / 20 + 2; n++) {
        CObject3D* c = new CObject3D;
        c->Sphere(3, 6 + n);
        CObject3D* o = unshared(c);
        // Some copies nudged apart (beyond SMALLF squared), some kept together.
        for (int i = 0; i < o->nVertices; i += 5) o->Vertices[i].Stok.x += jitter(rng) * 20;
        // The reference is copied after the nudges and before the tool runs, so both start from
        // the same positions and normals.
        CObject3D* ref = o->Duplicate2();
        initrandom();
        Randomize(o, 3.0f);
        // The scan of every vertex against every other, as the tool is defined.
        CVector mn, mx;
        StokBox(ref, mn, mx);
        float dx = mx.x - mn.x, dy = mx.y - mn.y, dz = mx.z - mn.z;
        float W = 2.0f * std::fmin(dx, std::fmin(dy, dz)) + std::fmax(dx, std::fmax(dy, dz));
        float R2 = 0;
        for (int i = 0; i < ref->nVertices; i++) R2 = std::fmax(R2, ref->Vertices[i].Stok.Norme2());
        // Coordinates from -R to R are scaled to cells 0 to 512. With R = 3 the factor is 85.3,
        // and x = 1.5 falls into cell 256 + 128 = 384.
        float E = 256.0f / std::sqrt(R2);
        // Closeness is judged on the positions before any move; otherwise a moved vertex could
        // lose its twins or meet strangers.
        std::vector<CVector> was(ref->nVertices);
        std::vector<int> key(ref->nVertices), moved(ref->nVertices, 0);
        for (int i = 0; i < ref->nVertices; i++) {
            const CVector& p = ref->Vertices[i].Stok;
            was[i] = p;
            // The three cell numbers are packed into one key. Equal keys only make two vertices
            // candidates, and the distance decides; close vertices on either side of a cell border
            // do not move together.
            key[i] = ((int)(256 + E * p.z) * 512 + (int)(256 + E * p.y)) * 512 + (int)(256 + E * p.x);
        }
        initrandom();
        // The largest move is 9999 times this. For a box of 6 x 6 x 6, W is 18 and amp 0.00009, so
        // a vertex moves by at most about 0.9.
        float amp = 3.0f * 1.6666667e-6f * W;
        for (int i = 0; i < ref->nVertices; i++) {
            CVector off = vscale(ref->Vertices[i].Norm, (float)(staticrandom() % 10000) * amp);
            for (int j = 0; j < ref->nVertices; j++)
                if (key[j] == key[i] && !moved[j] && vdist2(was[j], was[i]) < SMALLF) {
                    ref->Vertices[j].Stok = vadd(ref->Vertices[j].Stok, off);
                    moved[j] = 1;
                }
        }
        for (int i = 0; i < o->nVertices; i++) {
            // The values must be equal to the last bit, so the offset has to be computed with the
            // same operations in the same order as in the tool.
            EXPECT_EQ(o->Vertices[i].Stok.x, ref->Vertices[i].Stok.x) << i;
            EXPECT_EQ(o->Vertices[i].Stok.z, ref->Vertices[i].Stok.z) << i;
        }
        destroy(ref);
        destroy(o);
        destroy(c);
    }
}
