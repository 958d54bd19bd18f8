#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "cmake/test_paths.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"
#include "mesh/tests/shapecheck.h"

namespace {

// Flat meshes in z = 0, wound clockwise seen from +z (face normals along +z).
CObject3D* squareWithCentre()
{
    return fixtures::make({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {1, 1, 0}},
                          {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
}

CObject3D* rectangleWithMidpoint()
{
    return fixtures::make({{0, 0, 0}, {0, 1, 0}, {2, 1, 0}, {4, 1, 0}, {4, 0, 0}}, {{0, 1, 2}, {0, 2, 4}, {2, 3, 4}});
}

CObject3D* prepared(CObject3D* o)
{
    o->CalculateNormals(-1);
    return o;
}

enum Which { Plain, Simple, Tag, Preserve };

CObject3D* run(CObject3D* o, Which w)
{
    switch (w) {
    case Plain: return o->OptimizeMeshBoolean();
    case Simple: return o->OptimizeMeshBoolean_simple();
    case Tag:
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        return o->OptimizeMeshBooleanTag(1, false);
    case Preserve:
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        return o->OptimizeMeshBooleanPreserveTag2();
    }
    return nullptr;
}

}  // namespace

TEST(Retriangulate, FlatSquareAroundCentreBecomesTwoTriangles)
{
    for (Which w : {Plain, Simple, Tag, Preserve}) {
        CObject3D* o = prepared(squareWithCentre());
        CObject3D* r = run(o, w);
        ASSERT_NE(r, nullptr) << w;
        shapecheck::checkValid(r);
        EXPECT_EQ(r->nFaces, 2) << w;
        EXPECT_EQ(r->nVertices, 4) << w;
        EXPECT_NEAR(shapecheck::area(r), 4.0f, 1e-5) << w;
        for (int j = 0; j < r->nFaces; j++) EXPECT_GT(shapecheck::normalOf(r, r->Faces[j]).z, 0.0f) << w;
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

TEST(Retriangulate, MidpointOfASideKeptByPlainRemovedByTag)
{
    struct Case {
        Which w;
        int faces;
    } cases[] = {{Simple, 3}, {Tag, 2}};
    for (const Case& c : cases) {
        CObject3D* o = prepared(rectangleWithMidpoint());
        CObject3D* r = run(o, c.w);
        ASSERT_NE(r, nullptr);
        shapecheck::checkValid(r, false);
        EXPECT_EQ(r->nFaces, c.faces) << c.w;
        EXPECT_NEAR(shapecheck::area(r), 4.0f, 1e-5);
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

// The rectangle's long side through a point h above it: the side turns there by about h, too
// little for the outline's simplification, which drops the point when it lies on the side (h 0).
// The side is the mesh's open border: beyond it lies another object (a boolean's other half)
// whose faces keep the point, so a point off the side by more than a hundred-thousandth of the
// size stays (a third triangle, the area 2 h more).
TEST(Retriangulate, AnOpenBorderKeepsAPointWhereItTurnsALittle)
{
    struct Case {
        float h;
        int faces;
    } cases[] = {{0.0f, 2}, {0.002f, 3}, {-0.002f, 3}};
    for (const Case& c : cases)
        for (Which w : {Tag, Preserve}) {
            SCOPED_TRACE(::testing::Message() << "h " << c.h << ", variant " << w);
            CObject3D* o = prepared(
                fixtures::make({{0, 0, 0}, {0, 1, 0}, {2, 1 + c.h, 0}, {4, 1, 0}, {4, 0, 0}}, {{0, 1, 2}, {0, 2, 4}, {2, 3, 4}}));
            CObject3D* r = run(o, w);
            ASSERT_NE(r, nullptr);
            shapecheck::checkValid(r, false);
            EXPECT_EQ(r->nFaces, c.faces);
            EXPECT_NEAR(shapecheck::area(r), c.faces == 3 ? 4.0 + 2 * c.h : 4.0, 1e-5);
            fixtures::destroy(r);
            fixtures::destroy(o);
        }
}

TEST(Retriangulate, CubeKeepsTwelveTrianglesWithRegionVertices)
{
    for (Which w : {Plain, Simple, Tag, Preserve}) {
        CObject3D* o = prepared(fixtures::cube());
        CObject3D* r = run(o, w);
        ASSERT_NE(r, nullptr) << w;
        shapecheck::checkValid(r);
        shapecheck::checkClosed(r);
        EXPECT_EQ(r->nFaces, 12) << w;
        EXPECT_EQ(r->nVertices, 24) << w;
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

TEST(Retriangulate, IsolatedTriangleUnchanged)
{
    CObject3D* o = prepared(fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}}));
    o->Vertices[1].SetDiffuse(0.5f, 0.25f, 1, 1);
    o->Vertices[2].Map.Init(0.75f, 0.5f);
    o->Faces[0].nT = 6;
    CObject3D* r = o->OptimizeMeshBoolean_simple();
    ASSERT_EQ(r->nFaces, 1);
    ASSERT_EQ(r->nVertices, 3);
    EXPECT_EQ(r->Vertices[1].Diffuse.g, 0.25f);
    EXPECT_EQ(r->Vertices[2].Map.x, 0.75f);
    EXPECT_EQ(r->Faces[0].nT, 6);
    EXPECT_EQ(r->Vertices[r->Faces[0].v1].Stok.y, 1.0f);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Retriangulate, TagVariantCountsAndColours)
{
    CObject3D* o = prepared(squareWithCentre());
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].SetDiffuse(1, 1, 1, 1);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    CObject3D* none = o->OptimizeMeshBooleanTag(0, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->nVertices, 0);
    EXPECT_EQ(none->nFaces, 0);
    CObject3D* off = o->OptimizeMeshBooleanTag(1, true);
    ASSERT_NE(off, nullptr);
    for (int i = 0; i < off->nVertices; i++) EXPECT_EQ(off->Vertices[i].Diffuse.r, 0.0f);
    fixtures::destroy(none);
    fixtures::destroy(off);
    fixtures::destroy(o);
}

TEST(Retriangulate, SeedFaceAttributesAndCarriedValues)
{
    CObject3D* o = prepared(squareWithCentre());
    o->Faces[0].nT = 3;
    o->Faces[2].nT = 9;
    o->Group = 17;
    o->Env = 1;
    CObject3D* r = o->OptimizeMeshBoolean();
    for (int j = 0; j < r->nFaces; j++) EXPECT_EQ(r->Faces[j].nT, 3);
    EXPECT_EQ(r->Group, 17);
    EXPECT_EQ(r->Env, 1);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Retriangulate, FailedTriangulationIsNotPassedOffAsSuccess)
{
    // A convex pentagon fanned from its third corner, its face normals given against the
    // winding: the outline runs the wrong way round the normal and its triangulation fails.
    CObject3D* o = fixtures::make({{0, 0, 0}, {-1, 2, 0}, {1, 3, 0}, {3, 2, 0}, {2, 0, 0}},
                                  {{2, 3, 4}, {2, 4, 0}, {2, 0, 1}});
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].Norm.Init(0, 0, -1);
    std::set<std::tuple<float, float, float, float, float, float>> before;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        before.insert({o->Vertices[f.v0].Stok.x, o->Vertices[f.v0].Stok.y, o->Vertices[f.v1].Stok.x,
                       o->Vertices[f.v1].Stok.y, o->Vertices[f.v2].Stok.x, o->Vertices[f.v2].Stok.y});
    }
    CObject3D* r = o->OptimizeMeshBoolean_simple();
    ASSERT_NE(r, nullptr);
    shapecheck::checkValid(r);
    ASSERT_EQ(r->nFaces, 3);
    for (int j = 0; j < r->nFaces; j++) {
        const CFace& f = r->Faces[j];
        EXPECT_EQ(before.count({r->Vertices[f.v0].Stok.x, r->Vertices[f.v0].Stok.y, r->Vertices[f.v1].Stok.x,
                                r->Vertices[f.v1].Stok.y, r->Vertices[f.v2].Stok.x, r->Vertices[f.v2].Stok.y}),
                  1u)
            << "face " << j << " is not one of the region's own faces";
    }
    fixtures::destroy(r);
    // The tag variants keep the region's own faces too.
    for (Which w : {Tag, Preserve}) {
        r = run(o, w);
        ASSERT_NE(r, nullptr) << w;
        ASSERT_EQ(r->nFaces, 3) << w;
        for (int j = 0; j < r->nFaces; j++) {
            const CFace& f = r->Faces[j];
            EXPECT_EQ(before.count({r->Vertices[f.v0].Stok.x, r->Vertices[f.v0].Stok.y, r->Vertices[f.v1].Stok.x,
                                    r->Vertices[f.v1].Stok.y, r->Vertices[f.v2].Stok.x, r->Vertices[f.v2].Stok.y}),
                      1u)
                << w << ": face " << j << " is not one of the region's own faces";
        }
        fixtures::destroy(r);
    }
    fixtures::destroy(o);
}

namespace {

// A unit cube whose sides are fans of four triangles around their centres (8 + 6 points, 24
// faces), wound outwards.
CObject3D* fannedCube()
{
    CObject3D* o = new CObject3D;
    o->Init(14, 24);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 14);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 24);
    for (int i = 0; i < 8; i++) o->Vertices[i].Stok.Init((float)(i & 1), (float)((i >> 1) & 1), (float)((i >> 2) & 1));
    int f = 0;
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side < 2; side++) {
            const int c = 8 + 2 * axis + side;
            float p[3] = {0.5f, 0.5f, 0.5f};
            p[axis] = (float)side;
            o->Vertices[c].Stok.Init(p[0], p[1], p[2]);
            // The side's corners in order around it.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            int ring[4];
            const int steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; k++) ring[k] = (side << axis) | (steps[k][0] << u) | (steps[k][1] << v);
            for (int k = 0; k < 4; k++) {
                int a = ring[k], b = ring[(k + 1) % 4];
                const CVector& A = o->Vertices[a].Stok;
                const CVector& B = o->Vertices[b].Stok;
                const CVector& C = o->Vertices[c].Stok;
                // The normal (v2 - v0) x (v1 - v0) points away from the cube's centre.
                const CVector n = vcross(vsub(B, C), vsub(A, C));
                const CVector out = vsub(C, vmake(0.5f, 0.5f, 0.5f));
                if (vdot(n, out) > 0) o->Faces[f++].Init(c, a, b);
                else o->Faces[f++].Init(c, b, a);
            }
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

}  // namespace

// One side whose triangulation fails (its normals given against its winding) keeps its four
// faces; the five others are each re-triangulated into two, and the cube stays closed.
TEST(Retriangulate, ARefusedRegionKeepsItsFacesAndTheOthersAreMerged)
{
    for (Which w : {Tag, Preserve}) {
        CObject3D* o = fannedCube();
        for (int j = 0; j < 4; j++) o->Faces[j].Norm = vscale(o->Faces[j].Norm, -1.0f);
        CObject3D* r = run(o, w);
        ASSERT_NE(r, nullptr) << w;
        shapecheck::checkValid(r);
        shapecheck::checkClosed(r);
        EXPECT_EQ(r->nFaces, 4 + 5 * 2) << w;
        EXPECT_NEAR(shapecheck::volume(r), 1.0, 1e-6) << w;
        // The kept side still has its centre point.
        int centres = 0;
        for (int i = 0; i < r->nVertices; i++)
            if (vdist2(r->Vertices[i].Stok, o->Vertices[8].Stok) == 0.0f) centres++;
        EXPECT_GT(centres, 0) << w;
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

// A face without a usable normal (its corners on one line within the normal's tolerance) joins
// the coplanar region beside it only when it lies in the region's plane: a sliver reaching out of
// the plane would carry its far corner into the region's outline.
TEST(Retriangulate, SliverWithoutNormalJoinsOnlyInThePlane)
{
    struct Case {
        const char* what;
        float lift;  // height of the sliver's far corner above the plane
        bool joins;
    } cases[] = {{"in the plane", 0.0f, true}, {"reaching out of the plane", 4e-4f, false}};
    for (const Case& c : cases) {
        // A square of two faces in z = 0 (normals +z) and a sliver along its side x = 1.
        CObject3D* o = fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0.5f, c.lift}},
                                      {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}});
        o->CalculateNormals(-1);
        ASSERT_LT(o->Faces[2].Norm.Norme2(), 0.01f) << c.what;
        o->SetF012();
        o->SetWF012();
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 = 0;
        o->TagObjetCoplanarFacesTag(0, 0, 1, 0);
        EXPECT_EQ(o->Faces[1].tag2, 1) << c.what;
        EXPECT_EQ(o->Faces[2].tag2, c.joins ? 1 : 0) << c.what;
        fixtures::destroy(o);
    }
}

TEST(Retriangulate, HolesMeetingAtOneVertex)
{
    // A 4 x 4 grid of unit cells without cells (1, 1) and (2, 2), which touch at (2, 2): the
    // region's boundary passes that vertex twice and the tag variants choose by the branch rule;
    // no triangle joins the vertex to itself (a face of no area).
    CObject3D* o = new CObject3D();
    o->Init(25, 28);
    std::memset(o->Vertices, 0, sizeof(CVertex) * 25);
    std::memset(o->Faces, 0, sizeof(CFace) * 28);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) o->Vertices[i * 5 + j].Stok.Init((float)i, (float)j, 0);
    int f = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if ((i == 1 && j == 1) || (i == 2 && j == 2)) continue;
            int a = i * 5 + j, b = i * 5 + j + 1, c = (i + 1) * 5 + j + 1, d = (i + 1) * 5 + j;
            o->Faces[f++].Init(a, b, c);
            o->Faces[f++].Init(a, c, d);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    for (Which w : {Simple, Tag, Preserve}) {
        CObject3D* r = run(o, w);
        ASSERT_NE(r, nullptr) << w;
        shapecheck::checkValid(r);
        EXPECT_NEAR(shapecheck::area(r), 14.0f, 1e-4) << w;
        for (int j = 0; j < r->nFaces; j++) EXPECT_GE(shapecheck::normalOf(r, r->Faces[j]).z, 0.0f) << w;
        fixtures::destroy(r);
    }
    fixtures::destroy(o);
}

namespace {

const std::vector<std::vector<std::string>> GROUPS = KESTOMAR_SANITIZED ? cgalmesh::ClosedGroups(3000, 1, 3) : cgalmesh::ClosedGroups(1 << 30, 4);

class RetriangulateReal : public testing::TestWithParam<int> {};

// Each triangle lies in the plane of a source face at one of its corners, within the regions'
// normal tolerance (about 0.0045 radian) over its longest edge: no region spans two planes.
// Triangles of no area are passed over.
void expectInSourcePlanes(const CObject3D* src, CObject3D* r)
{
    std::unordered_map<uint64_t, std::vector<int>> at;  // source faces by corner position
    auto key = [](const CVector& p) {
        uint32_t b[3];
        const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        std::memcpy(b, c, sizeof b);
        return ((uint64_t)b[0] * 0x9E3779B97F4A7C15ull) ^ ((uint64_t)b[1] * 0xC2B2AE3D27D4EB4Full) ^ b[2];
    };
    for (int j = 0; j < src->nFaces; j++)
        for (int v : {src->Faces[j].v0, src->Faces[j].v1, src->Faces[j].v2}) at[key(src->Vertices[v].Stok)].push_back(j);
    int off = 0;
    for (int j = 0; j < r->nFaces && off < 5; j++) {
        const CFace& f = r->Faces[j];
        const CVector P[3] = {r->Vertices[f.v0].Stok, r->Vertices[f.v1].Stok, r->Vertices[f.v2].Stok};
        const CVector n = vcross(vsub(P[2], P[0]), vsub(P[1], P[0]));
        const float longest = std::sqrt(std::max(vdist2(P[0], P[1]), std::max(vdist2(P[1], P[2]), vdist2(P[2], P[0]))));
        if (!(std::sqrt(vdot(n, n)) > 1e-3f * longest * longest)) continue;
        bool found = false;
        for (const CVector& p : P) {
            auto it = at.find(key(p));
            if (it == at.end()) continue;
            for (int g : it->second) {
                const CFace& G = src->Faces[g];
                const CVector& o = src->Vertices[G.v0].Stok;
                if (!(vdot(G.Norm, G.Norm) > 0.25f)) continue;
                bool in = true;
                for (const CVector& q : P) in = in && std::fabs(vdot(vsub(q, o), G.Norm)) <= 5e-3f * longest;
                found = found || in;
            }
        }
        if (!found) {
            off++;
            ADD_FAILURE() << "triangle " << j << " lies in no source face's plane";
        }
    }
}

}  // namespace

// The re-triangulation on libcgal-demo's closed meshes (scans, CAD parts with large flat sides,
// solids with voids): a result (but for the meshes listed), closed by position, the volume kept within a part in
// 10^3 (each region may move by the check's bound), no NaN, and every triangle in the plane of
// the faces it replaces.
TEST_P(RetriangulateReal, ClosedMeshesStayClosedWithTheirVolume)
{
    for (const std::string& name : GROUPS[(size_t)GetParam()]) {
        SCOPED_TRACE(name);
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        const double volume = cgalmesh::Volume(o);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        CObject3D* r = o->OptimizeMeshBooleanTag(1, false);
        // Slivers without a normal along creases, closing T-junctions, belong to no region: left
        // out, they would open these meshes, which are refused (their callers keep the weld).
        static const std::set<std::string> refused = {"man", "mpi", "mpi_triang", "triceratops"};
        if (refused.count(name)) {
            EXPECT_EQ(r, nullptr);
            fixtures::destroy(r);
            fixtures::destroy(o);
            continue;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_GT(r->nFaces, 0);
        EXPECT_LE(r->nFaces, o->nFaces);
        EXPECT_FALSE(cgalmesh::HasNaN(r));
        EXPECT_EQ(cgalmesh::OpenByPosition(r), 0);
        EXPECT_NEAR(cgalmesh::Volume(r), volume, 1e-3 * volume);
        expectInSourcePlanes(o, r);
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, RetriangulateReal, testing::Range(0, (int)GROUPS.size()));
