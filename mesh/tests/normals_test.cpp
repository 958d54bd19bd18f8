#include "mesh/normals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "mesh/facenormals.h"
#include "mesh/grid.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"

namespace {

void expectVec(const CVector& v, float x, float y, float z, float eps = 1e-6f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

bool sameVec(const CVector& a, const CVector& b, float eps = 1e-5f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// A flat n x n grid of separate triangles (no shared vertex) in the plane z = 0.
CObject3D* soupGrid(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(6 * n * n, 2 * n * n);
    int v = 0, f = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            float x = (float)i, y = (float)j;
            float q[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            int c[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; k++) {
                o->Vertices[v + k].Stok.Init(q[c[k]][0], q[c[k]][1], 0);
                o->Vertices[v + k].Map.Init(0, 0);
            }
            for (int t = 0; t < 2; t++) {
                o->Faces[f].Init(v + 3 * t, v + 3 * t + 1, v + 3 * t + 2);
                o->Faces[f].tag = 0;
                f++;
            }
            v += 6;
        }
    o->SetFaces();
    return o;
}

TEST(Normals, SingleTriangleFacesMinusZ)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    o->CalculateNormals(-1);
    expectVec(o->Faces[0].Norm, 0, 0, -1);
    for (int i = 0; i < 3; i++) expectVec(o->Vertices[i].Norm, 0, 0, -1);
    fixtures::destroy(o);
}

TEST(Normals, RobustFaceNormalCases)
{
    struct Case {
        float p[3][3];
        CVector expected;
    } cases[] = {
        // two coincident corners: no corner qualifies
        {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {0, 0, 0}},
        // v0 and v2 fail (an edge of 8e-6), v1 still gives the unit normal
        {{{0, 0, 0}, {0.001f, 0, 0}, {0, 8e-6f, 0}}, {0, 0, -1}},
        // a plain triangle in the plane x = 0
        {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        CObject3D* o = fixtures::make({{c.p[0][0], c.p[0][1], c.p[0][2]},
                                       {c.p[1][0], c.p[1][1], c.p[1][2]},
                                       {c.p[2][0], c.p[2][1], c.p[2][2]}},
                                      {{0, 1, 2}});
        FaceNormalePrecalc(&o->Faces[0], o);
        expectVec(o->Faces[0].Norm, c.expected.x, c.expected.y, c.expected.z);
        // the corners received exactly the face normal
        expectVec(o->Vertices[1].Norm, c.expected.x, c.expected.y, c.expected.z);
        fixtures::destroy(o);
    }
}

// The whole-object pass gives every face and vertex the normal the one-face routine gives, bit for
// bit, on a real mesh whose faces are mixed with collapsed, needle and near-flat ones (the pass
// works on faces four at a time and hands the ones its first corner cannot decide on).
TEST(Normals, ObjectPassGivesTheOneFaceRoutinesNormals)
{
    CObject3D* o = cgalmesh::Load("elephant");
    ASSERT_NE(o, nullptr);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        if (i % 7 == 1) p = o->Vertices[i - 1].Stok;  // collapsed edges
        if (i % 11 == 2) p.Init(p.x + 4e-6f, p.y, p.z);  // edges near the shortest length kept
        if (i % 13 == 3) p.Init(0.5f * (o->Vertices[i - 1].Stok.x + o->Vertices[i - 2].Stok.x),
                                0.5f * (o->Vertices[i - 1].Stok.y + o->Vertices[i - 2].Stok.y),
                                0.5f * (o->Vertices[i - 1].Stok.z + o->Vertices[i - 2].Stok.z));
    }
    CObject3D* r = o->Duplicate2();
    for (int i = 0; i < r->nVertices; i++) r->Vertices[i].Norm.Init(0, 0, 0);
    for (int f = 0; f < r->nFaces; f++) FaceNormalePrecalc(&r->Faces[f], r);
    o->CalculateNormals(-1);
    int undecided = 0;
    for (int f = 0; f < o->nFaces; f++) {
        ASSERT_EQ(std::memcmp(&o->Faces[f].Norm, &r->Faces[f].Norm, sizeof(CVector)), 0) << "face " << f;
        undecided += r->Faces[f].Norm.x == 0 && r->Faces[f].Norm.y == 0 && r->Faces[f].Norm.z == 0;
    }
    EXPECT_GT(undecided, 0);
    for (int i = 0; i < o->nVertices; i++) {
        CVector n = r->Vertices[i].Norm;  // the sum, scaled by 1 / length as the pass scales it
        const float l = n.Norme();
        if (l > 0) n.Init(n.x * (1.0f / l), n.y * (1.0f / l), n.z * (1.0f / l));
        ASSERT_EQ(std::memcmp(&o->Vertices[i].Norm, &n, sizeof(CVector)), 0) << "vertex " << i;
    }
    fixtures::destroy(r);
    fixtures::destroy(o);
}

// The normals of compact position and triangle arrays, and the object pass's from a compact copy
// of the positions, are the object pass's, bit for bit, on every mesh of the archive, and on one
// with collapsed and needle faces mixed in.
TEST(Normals, TriangleArraysGiveTheObjectPassNormals)
{
    const std::vector<std::string> names = cgalmesh::AllNames();
    ASSERT_GT(names.size(), 100u);
    for (size_t m = 0; m <= names.size(); m++) {
        const std::string name = m < names.size() ? names[m] : "elephant";
        SCOPED_TRACE(name);
        if (cgalmesh::SANITIZED && cgalmesh::MoreFacesThan(name, 20000)) continue;
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        if (cgalmesh::SANITIZED && o->nFaces > 20000) {
            cgalmesh::Release(o);
            continue;
        }
        if (m == names.size())
            for (int i = 2; i < o->nVertices; i++) {
                if (i % 7 == 1) o->Vertices[i].Stok = o->Vertices[i - 1].Stok;
                if (i % 13 == 3) o->Vertices[i].Stok = o->Vertices[i - 2].Stok;
            }
        std::vector<CVector> positions;
        std::vector<TriangleCorners> triangles;
        for (int i = 0; i < o->nVertices; i++) positions.push_back(o->Vertices[i].Stok);
        for (int f = 0; f < o->nFaces; f++) triangles.push_back({o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2});
        std::vector<CVector> faceNormals(triangles.size()), vertexNormals(positions.size());
        TriangleNormals(triangles.data(), o->nFaces, positions.data(), o->nVertices, faceNormals.data(),
                        vertexNormals.data());
        o->CalculateNormals(-1);
        for (int f = 0; f < o->nFaces; f++)
            ASSERT_EQ(std::memcmp(&o->Faces[f].Norm, &faceNormals[(size_t)f], sizeof(CVector)), 0) << "face " << f;
        for (int i = 0; i < o->nVertices; i++)
            ASSERT_EQ(std::memcmp(&o->Vertices[i].Norm, &vertexNormals[(size_t)i], sizeof(CVector)), 0) << "vertex " << i;
        // The object pass again from the compact copy of the positions, over records holding
        // other normals: every one is written, none added to.
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].Norm.Init(7, -7, 7);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Norm.Init(-7, 7, 7);
        CalculateNormalsAt(o, positions.data());
        for (int f = 0; f < o->nFaces; f++)
            ASSERT_EQ(std::memcmp(&o->Faces[f].Norm, &faceNormals[(size_t)f], sizeof(CVector)), 0) << "face " << f << " at";
        for (int i = 0; i < o->nVertices; i++)
            ASSERT_EQ(std::memcmp(&o->Vertices[i].Norm, &vertexNormals[(size_t)i], sizeof(CVector)), 0) << "vertex " << i << " at";
        cgalmesh::Release(o);
    }
}

namespace {

struct Soup {
    const char* name;
    std::vector<CVector> positions;
    std::vector<TriangleCorners> triangles;
};

// A torus around y of rings x segments vertices (y = 0 exactly on its outer and inner equator),
// two triangles a quad; with bent, every other vertex of a ring moved along its ring.
Soup torus(int rings, int segments, bool bent)
{
    Soup t{bent ? "bent torus" : "torus", {}, {}};
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++) {
            const double u = 6.283185307179586 * (r + (bent && s % 2 ? 0.3 : 0.0)) / rings;
            const double v = 6.283185307179586 * s / segments, w = 10 + 3 * std::cos(v);
            t.positions.push_back(vmake((float)(w * std::cos(u)), (float)(3 * std::sin(v)), (float)(w * std::sin(u))));
        }
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++) {
            const int a = r * segments + s, b = ((r + 1) % rings) * segments + s;
            const int c = r * segments + (s + 1) % segments, d = ((r + 1) % rings) * segments + (s + 1) % segments;
            t.triangles.push_back({a, b, c});
            t.triangles.push_back({c, b, d});
        }
    return t;
}

// Axis-aligned faces (components exactly 0, of either sign), positions of -0, degenerate faces
// (a corner twice, three in a line, edges below the length limit) and a vertex no face uses.
Soup awkward()
{
    Soup t{"awkward", {}, {}};
    const float z = -0.0f;
    const float p[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {z, z, 1},  {1, 1, z}, {2, 0, 0},  {z, 2, z},
                          {1e-9f, 0, 0}, {0, 1e-9f, 0}, {3, 3, 3}, {1, 2, 3}, {2, 4, 6}, {5, z, 5}, {5, 1, z}};
    for (const auto& q : p) t.positions.push_back(vmake(q[0], q[1], q[2]));
    const int f[][3] = {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}, {0, 2, 3}, {1, 4, 2}, {0, 1, 5}, {0, 6, 2},
                        {0, 7, 8}, {0, 0, 1}, {9, 10, 11}, {0, 10, 11}, {0, 12, 13}, {12, 13, 3}, {4, 13, 12}};
    for (const auto& c : f) t.triangles.push_back({c[0], c[1], c[2]});
    return t;
}

// Triangles whose first corner does not decide the normal, in every lane of a run of eight: a
// needle with its sharp corner at v0, v1 or v2, a flat one whose two sharp corners are v0 and
// v1 (only v2 decides), one whose first edge is below the length limit, and a line (none
// decides), between plain ones, turned and scaled at random.
Soup slivers()
{
    Soup t{"slivers", {}, {}};
    const float h = 0.0034907f;  // tan(0.2 degrees): below the angle limit at a sharp corner
    const float shapes[][3][3] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},           // plain
        {{0, 0, 0}, {1, 0, 0}, {1, 1e-3f, 0}},       // sharp at v0
        {{1, 1e-3f, 0}, {0, 0, 0}, {1, 0, 0}},       // sharp at v1
        {{1, 0, 0}, {1, 1e-3f, 0}, {0, 0, 0}},       // sharp at v2
        {{-1, 0, 0}, {1, 0, 0}, {0, h, 0}},          // sharp at v0 and v1: v2 decides
        {{0, 0, 0}, {2e-6f, 0, 0}, {0, 1, 0}},       // a first edge too short
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},           // a line
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f), scale(0.25f, 40.0f);
    for (int f = 0; f < 7 * 8 * 3; f++) {
        const int shape = f % 11 < 7 ? f % 11 : 0;  // each shape in every lane in turn
        const float a = angle(random), b = angle(random), k = scale(random);
        for (const auto& q : shapes[shape]) {
            const float x = q[0] * std::cos(a) - q[1] * std::sin(a), y = q[0] * std::sin(a) + q[1] * std::cos(a);
            t.positions.push_back(vmake(k * x, k * (y * std::cos(b) - q[2] * std::sin(b)) + (float)f,
                                        k * (y * std::sin(b) + q[2] * std::cos(b))));
        }
        const int v = (int)t.positions.size() - 3;
        t.triangles.push_back({v, v + 1, v + 2});
    }
    return t;
}

// The elephant of the libcgal-demo meshes; empty, with a test failure, when it does not load.
Soup elephant()
{
    Soup e{"elephant", {}, {}};
    CObject3D* o = cgalmesh::Load("elephant");
    EXPECT_NE(o, nullptr);
    if (!o) return e;
    for (int i = 0; i < o->nVertices; i++) e.positions.push_back(o->Vertices[i].Stok);
    for (int f = 0; f < o->nFaces; f++) e.triangles.push_back({o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2});
    cgalmesh::Release(o);
    return e;
}

} // namespace

// The normals made from those of the turned positions are, bit for bit, the ones computed from
// the positions themselves, for every sign matrix: on tori (vertex sums on the equators that
// cancel to 0), axis-aligned and degenerate faces, and a scanned mesh.
TEST(Normals, MirroredNormalsAreTheDirectOnes)
{
    std::vector<Soup> soups = {torus(12, 16, false), torus(50, 100, false), torus(12, 16, true), awkward(), slivers()};
    Soup e = elephant();
    ASSERT_FALSE(e.triangles.empty());
    soups.push_back(e);
    const float signs[][3] = {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, -1, -1}, {1, 1, 1}};
    int cancelled = 0, zeroFaces = 0;
    for (const Soup& t : soups) {
        SCOPED_TRACE(t.name);
        const int nv = (int)t.positions.size(), nf = (int)t.triangles.size();
        std::vector<CVector> fn((size_t)nf), vn((size_t)nv);
        TriangleNormals(t.triangles.data(), nf, t.positions.data(), nv, fn.data(), vn.data());
        for (const CVector& n : fn) zeroFaces += n.x == 0 || n.y == 0 || n.z == 0;
        for (const CVector& n : vn) cancelled += (n.x == 0 || n.y == 0 || n.z == 0) && (n.x != 0 || n.y != 0 || n.z != 0);
        for (const auto& sign : signs) {
            SCOPED_TRACE(testing::Message() << sign[0] << " " << sign[1] << " " << sign[2]);
            CMatrix M;
            M.Id();
            for (int k = 0; k < 3; k++) M.m[k][k] = sign[k];
            std::vector<CVector> turned;
            for (const CVector& q : t.positions) turned.push_back(vmulPoint(q, M));
            std::vector<CVector> mf((size_t)nf), mv((size_t)nv);
            TriangleNormals(t.triangles.data(), nf, turned.data(), nv, mf.data(), mv.data());
            ASSERT_TRUE(MirrorTriangleNormals(t.triangles.data(), nf, t.positions.data(), nv, sign, mf.data(), mv.data()));
            for (int f = 0; f < nf; f++)
                ASSERT_EQ(std::memcmp(&mf[(size_t)f], &fn[(size_t)f], sizeof(CVector)), 0)
                    << "face " << f << ": " << mf[(size_t)f].x << " " << mf[(size_t)f].y << " " << mf[(size_t)f].z;
            for (int i = 0; i < nv; i++)
                ASSERT_EQ(std::memcmp(&mv[(size_t)i], &vn[(size_t)i], sizeof(CVector)), 0)
                    << "vertex " << i << ": " << mv[(size_t)i].x << " " << mv[(size_t)i].y << " " << mv[(size_t)i].z;
        }
    }
    // The cases the mirror has to mend are there: sums that cancel to 0 and faces with a 0.
    EXPECT_GT(cancelled, 0);
    EXPECT_GT(zeroFaces, 0);
}

// Where the mirror cannot be shown exact it says so, and the normals are computed directly.
TEST(Normals, MirrorRefusesWhatItCannotMakeExactly)
{
    const TriangleCorners one[1] = {{0, 1, 2}};
    struct Case {
        const char* what;
        float p[3][3];
        float sign[3];
    } cases[] = {
        {"position not finite", {{0, 0, 0}, {1, 0, INFINITY}, {0, 1, 0}}, {1, -1, -1}},
        {"face component below 2^-90", {{0, 0, 0}, {1, 0, 0}, {0, 1, 1e-30f}}, {1, -1, -1}},
        {"sign not +1 or -1", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, -2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CVector P[3] = {vmake(c.p[0][0], c.p[0][1], c.p[0][2]), vmake(c.p[1][0], c.p[1][1], c.p[1][2]),
                              vmake(c.p[2][0], c.p[2][1], c.p[2][2])};
        CVector fn[1], vn[3];
        TriangleNormals(one, 1, P, 3, fn, vn);
        EXPECT_FALSE(MirrorTriangleNormals(one, 1, P, 3, c.sign, fn, vn));
        // The same face among sound ones of a larger mesh, at each place of a run of faces (the
        // faces and positions are looked at several at a time).
        Soup t = torus(4, 4, false);
        const int nv = (int)t.positions.size() + 3;
        for (int k = 0; k < 3; k++) t.positions.push_back(P[k]);
        for (int at = 0; at <= 8; at++) {
            SCOPED_TRACE(at);
            std::vector<TriangleCorners> tri(t.triangles.begin(), t.triangles.begin() + 8);
            tri.insert(tri.begin() + at, TriangleCorners{nv - 3, nv - 2, nv - 1});
            std::vector<CVector> mf(tri.size()), mv((size_t)nv);
            TriangleNormals(tri.data(), (int)tri.size(), t.positions.data(), nv, mf.data(), mv.data());
            EXPECT_FALSE(MirrorTriangleNormals(tri.data(), (int)tri.size(), t.positions.data(), nv, c.sign, mf.data(), mv.data()));
        }
    }
}

TEST(Normals, Status88AndEmptyObjectsAreLeftAlone)
{
    CObject3D* o = fixtures::tetrahedron();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Norm.Init(7, 7, 7);
    o->Status = 88;
    o->CalculateNormals(-1);
    EXPECT_EQ(o->CalculateNormalsSmoothingGroups2(), 0);
    for (int i = 0; i < o->nVertices; i++) expectVec(o->Vertices[i].Norm, 7, 7, 7);
    fixtures::destroy(o);

    CObject3D* e = new CObject3D;
    e->Init(3, 0);
    e->Vertices[0].Norm.Init(5, 5, 5);
    e->CalculateNormals(-1);
    expectVec(e->Vertices[0].Norm, 5, 5, 5);
    fixtures::destroy(e);
}

TEST(Normals, UnusedVertexKeepsZeroNormalInsteadOfNaN)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
    o->CalculateNormals(-1);
    expectVec(o->Vertices[3].Norm, 0, 0, 0, 0);
    o->CalculateNormalsBasic(-1);
    expectVec(o->Vertices[3].Norm, 0, 0, 0, 0);
    fixtures::destroy(o);
}

// Separate vertices per triangle: CalculateNormals(-1) keeps each face's own normal, the
// all-smoothing routines give every vertex at a corner the normal of the shared-vertex cube.
TEST(Normals, SeparateCubeSmoothsAcrossSeams)
{
    CObject3D* shared = fixtures::cube();
    shared->CalculateNormals(-1);
    CObject3D* soup = shared->Triangles();
    ASSERT_EQ(soup->nVertices, 36);
    for (int i = 0; i < soup->nFaces; i++)
        for (int c = 0; c < 3; c++) {
            const CVertex* v = soup->Faces[i].vp[c];
            EXPECT_TRUE(sameVec(v->Norm, soup->Faces[i].Norm));
        }
    // source vertex of each soup vertex: the corner it copies
    std::vector<int> origin(36);
    for (int i = 0; i < shared->nFaces; i++) {
        origin[3 * i] = shared->Faces[i].v0;
        origin[3 * i + 1] = shared->Faces[i].v1;
        origin[3 * i + 2] = shared->Faces[i].v2;
    }
    enum { Basic, BasicMcv, TwoA, Groups2 } modes[] = {Basic, BasicMcv, TwoA, Groups2};
    for (auto mode : modes) {
        for (int i = 0; i < 36; i++) soup->Vertices[i].Norm.Init(9, 9, 9);
        if (mode == BasicMcv) soup->CreateMCV();
        if (mode == TwoA) soup->CalculateNormals2a(-1);
        else if (mode == Groups2) EXPECT_EQ(soup->CalculateNormalsSmoothingGroups2(), 1);
        else soup->CalculateNormalsBasic(-1);
        if (mode == Groups2) {
            EXPECT_EQ(soup->SmoothingGroup, 36);  // under 256 vertices: not reordered
        }
        soup->FreeMCV();
        for (int i = 0; i < 36; i++)
            EXPECT_TRUE(sameVec(soup->Vertices[i].Norm, shared->Vertices[origin[i]].Norm)) << "mode " << mode << " vertex " << i;
    }
    fixtures::destroy(soup);
    fixtures::destroy(shared);
}

TEST(Normals, CreateMcvListsCoincidentVerticesAndMcvGetIsZero)
{
    CObject3D* o = fixtures::seam();
    o->CreateMCV();
    const int* mcv = static_cast<const int*>(o->mcv);
    // vertex 0 coincides with vertex 5, vertex 2 with vertex 3
    EXPECT_EQ(mcv[0 * 32 + 0], 0);
    EXPECT_EQ(mcv[0 * 32 + 1], 5);
    EXPECT_EQ(mcv[0 * 32 + 2], -1);
    EXPECT_EQ(mcv[3 * 32 + 0], 2);
    EXPECT_EQ(mcv[3 * 32 + 1], 3);
    EXPECT_EQ(mcv[1 * 32 + 1], -1);
    EXPECT_EQ(o->MCVGet(0, 0), 0);
    EXPECT_EQ(o->MCVGet(3, 7), 0);
    // a full list refuses further numbers instead of running into the next vertex's list
    for (int k = 0; k < 40; k++) o->MCVSet(1, 100 + k);
    EXPECT_EQ(mcv[1 * 32 + 31], -1);
    EXPECT_EQ(mcv[2 * 32 + 0], 2);
    o->FreeMCV();
    EXPECT_EQ(o->mcv, nullptr);
    fixtures::destroy(o);
}

TEST(Normals, TaggedRecomputationLeavesOtherVerticesAlone)
{
    CObject3D* o = fixtures::cube();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Norm.Init(3, 3, 3);
    o->Faces[2].tag = 5;  // z = 1 side: vertices 4, 5, 7
    o->CalculateNormals(5);
    for (int v : {0, 1, 2, 3, 6}) expectVec(o->Vertices[v].Norm, 3, 3, 3);
    for (int v : {4, 5, 7}) EXPECT_NEAR(o->Vertices[v].Norm.Norme(), 1.0f, 1e-6f);
    expectVec(o->Vertices[5].Norm, o->Faces[2].Norm.x, o->Faces[2].Norm.y, o->Faces[2].Norm.z);
    fixtures::destroy(o);
}

TEST(Normals, MorphKeysGetNormalsAndStokStays)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    CObject3D* k = fixtures::make({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}});
    o->AddAsKey(k);
    ASSERT_EQ(o->nKeys, 2);
    o->CalculateNormals(-1);
    expectVec(o->Vertices[1].Stok, 1, 0, 0);
    const float* k0 = o->Keys[0];
    const float* k1 = o->Keys[1];
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(k0[6 * i + 5], -1.0f, 1e-6f);  // (0, 0, -1)
        EXPECT_NEAR(k1[6 * i + 3], -1.0f, 1e-6f);  // (-1, 0, 0)
    }
    // the smoothing-group routine restores the local positions too
    o->CalculateNormalsSmoothingGroups();
    expectVec(o->Vertices[1].Stok, 1, 0, 0);
    expectVec(o->Vertices[1].Norm, 0, 0, -1);
    fixtures::destroy(k);
    fixtures::destroy(o);
}

// Every key's normals are those the simple pass gives with the key's positions in the vertices,
// bit for bit, also for keys with collapsed faces; the faces keep the last key's normals where a
// tagged pass does not recompute them, and the vertices keep their own positions and normals.
TEST(Normals, KeyNormalsAreTheSimplePassOfEachKeysPositions)
{
    CObject3D* o = cgalmesh::Load("elephant");
    ASSERT_NE(o, nullptr);
    const int nv = o->nVertices, keys = 4;
    for (int k = 0; k < keys; k++) {
        float* key = new float[(size_t)nv * 6]();
        for (int i = 0; i < nv; i++) {
            const CVector& p = o->Vertices[i].Stok;
            // 0: the mesh; 1, 2: bent and stretched; 3: every other vertex on the origin.
            const float bend = 0.3f * (float)k * std::sin(3 * p.y);
            key[6 * i] = k == 3 && i % 2 ? 0.0f : p.x + bend;
            key[6 * i + 1] = k == 3 && i % 2 ? 0.0f : p.y * (1 + 0.1f * (float)k);
            key[6 * i + 2] = k == 3 && i % 2 ? 0.0f : p.z - bend;
        }
        o->Keys[k] = key;
    }
    o->nKeys = keys;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f % 3 == 0 ? 7 : 0;
    std::vector<CVector> stok, norm;
    for (int i = 0; i < nv; i++) {
        o->Vertices[i].Norm.Init(2, 2, 2);
        stok.push_back(o->Vertices[i].Stok);
        norm.push_back(o->Vertices[i].Norm);
    }

    // The reference: each key's positions put into the vertices of a copy, then the simple pass.
    CObject3D* r = o->Duplicate2();
    std::vector<std::vector<float>> expected(keys);
    for (int k = 0; k < keys; k++) {
        for (int i = 0; i < nv; i++) r->Vertices[i].Stok.Init(o->Keys[k][6 * i], o->Keys[k][6 * i + 1], o->Keys[k][6 * i + 2]);
        r->CalculateNormalsSimple(-1);
        for (int i = 0; i < nv; i++)
            for (float c : {r->Vertices[i].Norm.x, r->Vertices[i].Norm.y, r->Vertices[i].Norm.z}) expected[k].push_back(c);
    }

    o->CalculateNormals(7);
    for (int k = 0; k < keys; k++)
        for (int i = 0; i < nv; i++)
            ASSERT_EQ(std::memcmp(&o->Keys[k][6 * i + 3], &expected[k][3 * (size_t)i], 3 * sizeof(float)), 0)
                << "key " << k << " vertex " << i;
    int untagged = 0;
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].tag == 7) continue;
        ASSERT_EQ(std::memcmp(&o->Faces[f].Norm, &r->Faces[f].Norm, sizeof(CVector)), 0) << "face " << f;
        untagged++;
    }
    EXPECT_GT(untagged, 0);
    for (int i = 0; i < nv; i++) {
        ASSERT_EQ(std::memcmp(&o->Vertices[i].Stok, &stok[(size_t)i], sizeof(CVector)), 0) << i;
        EXPECT_EQ(o->Vertices[i].tag2, 1);
        ASSERT_EQ(std::memcmp(&o->Vertices[i].Calc, &stok[(size_t)i], sizeof(CVector)), 0) << i;
        ASSERT_EQ(std::memcmp(&o->Vertices[i].NormCalc, &norm[(size_t)i], sizeof(CVector)), 0) << i;
    }
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Normals, SmoothingGroupsByTag)
{
    // Two triangles folded along the shared edge 1-2: with one tag they smooth together, with
    // two tags the shared vertices take the normal of the last group.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {{0, 1, 2}, {2, 1, 3}});
    o->CalculateNormalsSmoothingGroups();
    CVector together = o->Vertices[1].Norm;
    o->CalculateNormals(-1);
    EXPECT_TRUE(sameVec(together, o->Vertices[1].Norm));
    o->Faces[0].tag = 4;
    o->Faces[1].tag = 2;
    o->CalculateNormalsSmoothingGroups();
    EXPECT_TRUE(sameVec(o->Vertices[1].Norm, o->Faces[1].Norm));
    EXPECT_TRUE(sameVec(o->Vertices[0].Norm, o->Faces[0].Norm));
    fixtures::destroy(o);
}

TEST(Normals, FaceOnlyRoutinesAndInversion)
{
    CObject3D* o = fixtures::tetrahedron();
    o->CalculateNormals(-1);
    std::vector<CVector> before;
    for (int i = 0; i < o->nFaces; i++) before.push_back(o->Faces[i].Norm);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].Norm.Init(0, 0, 0);
    o->CalculateFaceNormals();
    for (int i = 0; i < o->nFaces; i++) EXPECT_TRUE(sameVec(before[i], o->Faces[i].Norm));
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Calc = o->Vertices[i].Stok;
    o->CalculateFaceNormalsCalc();
    for (int i = 0; i < o->nFaces; i++) EXPECT_TRUE(sameVec(before[i], o->Faces[i].NormCalc));
    CVector v0 = o->Vertices[0].Norm;
    o->InvertNormals();
    expectVec(o->Faces[0].Norm, -before[0].x, -before[0].y, -before[0].z);
    expectVec(o->Vertices[0].Norm, -v0.x, -v0.y, -v0.z);
    fixtures::destroy(o);
}

TEST(Normals, QuickNormalsWeightByArea)
{
    // A large triangle in z = 0 and a small one in x = 0 share vertex 0: the area weighting
    // leans the shared normal toward the large face.
    CObject3D* o = fixtures::make({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 3, 4}});
    o->CalculateNormalsQuick();
    CVector n = o->Vertices[0].Norm;
    EXPECT_NEAR(n.Norme(), 1.0f, 1e-6f);
    EXPECT_GT(std::fabs(n.z), 10 * std::fabs(n.x));
    EXPECT_NEAR(o->Faces[0].Norm.Norme(), 100.0f, 1e-3f);  // unnormalised: twice the area
    fixtures::destroy(o);
}

// Beyond 32,767 faces the all-smoothing routine reads the vertex grid; its answers equal those
// of walking the centroid's cell with the grid face routine.
TEST(Normals, GridSmoothingMatchesTheCellWalk)
{
    CObject3D* o = soupGrid(130);
    for (int i = 0; i < o->nVertices; i++) {
        // in the xz plane with a little height: the grid gets no cell along y, which folds
        // its z rows together and lists some vertices twice in one cell
        CVector& p = o->Vertices[i].Stok;
        p.Init(p.x, std::sin(p.x * 0.3f) * std::cos(p.y * 0.2f), p.y);
    }
    CObject3D* ref = o->Duplicate2();
    o->CalculateNormals2a(-1);

    ref->CalculateNormalsBasic(-1);  // position keys into coef, tag2 = 1
    for (int i = 0; i < ref->nVertices; i++) {
        ref->Vertices[i].Norm.Init(0, 0, 0);
        ref->Vertices[i].tag = 0;
    }
    GridObject3D* g = new GridObject3D;
    ref->Grid = g;
    g->Affect(ref, 0);
    for (int i = 0; i < ref->nFaces; i++) FaceNormalePrecalc_allsmoothing_a_grid(&ref->Faces[i], ref);
    g->FreeCells();
    delete g;
    ref->Grid = nullptr;
    int smoothed = 0;
    for (int i = 0; i < ref->nVertices; i++) {
        CVector& n = ref->Vertices[i].Norm;
        float l = n.Norme();
        if (l > 0) {
            float s = 1.0f / l;
            n.x *= s;
            n.y *= s;
            n.z *= s;
        }
        const CVector& m = o->Vertices[i].Norm;
        ASSERT_TRUE(n.x == m.x && n.y == m.y && n.z == m.z) << i;
        smoothed += ref->Vertices[i].tag > 1;
    }
    EXPECT_GT(smoothed, o->nVertices / 2);  // most vertices took normals across seams
    fixtures::destroy(ref);
    fixtures::destroy(o);
}

// Over 256 vertices the smoothing groups reorder the mesh and search a window of indices; the
// coincident vertices of a seam lie in one slice, inside the window.
TEST(Normals, ReorderedWindowSmoothsLikeTheWholeRange)
{
    CObject3D* o = soupGrid(12);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.z = std::sin(p.x * 0.7f) * std::cos(p.y * 0.5f);
    }
    o->CalculateNormalsSmoothingGroups2();
    EXPECT_LT(o->SmoothingGroup, o->nVertices);
    std::vector<CVector> windowed;
    for (int i = 0; i < o->nVertices; i++) windowed.push_back(o->Vertices[i].Norm);
    o->CalculateNormalsBasic(-1);
    for (int i = 0; i < o->nVertices; i++) EXPECT_TRUE(sameVec(windowed[i], o->Vertices[i].Norm, 1e-6f)) << i;
    fixtures::destroy(o);
}

// Beyond 32,767 faces the all-smoothing routine files the vertices in a grid.
TEST(Normals, LargeMeshUsesTheGrid)
{
    CObject3D* o = soupGrid(130);  // 33,800 faces
    ASSERT_GT(o->nFaces, 32767);
    o->CalculateNormals2a(-1);
    EXPECT_EQ(o->Grid, nullptr);
    for (int i = 0; i < o->nVertices; i += 97) expectVec(o->Vertices[i].Norm, 0, 0, -1);
    fixtures::destroy(o);
}

TEST(Normals, SmoothingGroupFacesSeparatesTags)
{
    // Faces 0 (tag 0) and 1 (tag 1) share the edge 1-2; face 2 (tag 2) is dropped.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {5, 5, 5}, {6, 5, 5}},
                                  {{0, 1, 2}, {2, 1, 3}, {3, 4, 5}});
    o->Faces[1].tag = 1;
    o->Faces[2].tag = 2;
    o->Status = 7;
    o->SmoothingGroupFaces();
    ASSERT_EQ(o->nVertices, 6);  // 3 + 3: vertices 1 and 2 doubled, 4 and 5 gone
    ASSERT_EQ(o->nFaces, 2);
    EXPECT_EQ(o->Status, 7);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(o->Faces[i].tag, 0);
        EXPECT_EQ(o->Faces[i].tag2, i);
        EXPECT_EQ(o->Faces[i].p0, &o->Vertices[o->Faces[i].v0]);
    }
    // the doubled vertices keep the normal of their own group
    EXPECT_TRUE(sameVec(o->Vertices[o->Faces[0].v1].Norm, o->Faces[0].Norm));
    EXPECT_TRUE(sameVec(o->Vertices[o->Faces[1].v1].Norm, o->Faces[1].Norm));
    fixtures::destroy(o);

    CObject3D* one = fixtures::tetrahedron();
    for (int i = 0; i < one->nFaces; i++) one->Faces[i].tag = 1;
    one->SmoothingGroupFaces();
    EXPECT_EQ(one->nVertices, 4);
    EXPECT_EQ(one->nFaces, 4);
    EXPECT_EQ(one->Faces[3].tag2, 1);
    fixtures::destroy(one);
}

}  // namespace

// The face normals alone, given a block of faces at a time of any size, are TriangleNormals' bit
// for bit, each with a fourth float 0; the faces they say are made, their normals added to their
// corners in face order and each sum normalised (NormaliseVertexSum), give its vertex normals bit
// for bit.
TEST(Normals, FaceNormalsAloneAreTriangleNormalsOnes)
{
    std::vector<Soup> soups = {torus(12, 16, false), torus(12, 16, true), awkward(), slivers()};
    Soup e = elephant();
    ASSERT_FALSE(e.triangles.empty());
    soups.push_back(e);
    int unmade = 0;
    for (const Soup& t : soups) {
        SCOPED_TRACE(t.name);
        const int nv = (int)t.positions.size(), nf = (int)t.triangles.size();
        std::vector<CVector> fn((size_t)nf), vn((size_t)nv);
        TriangleNormals(t.triangles.data(), nf, t.positions.data(), nv, fn.data(), vn.data());
        // The position TriangleFaceNormals may read past the last, not a number: were it used, it
        // would show in a normal.
        std::vector<CVector> positions = t.positions;
        positions.push_back(vmake(std::nanf(""), std::nanf(""), std::nanf("")));
        for (int block : {1, 3, 4, 12, 16, 17, nf}) {
            SCOPED_TRACE(block);
            struct alignas(16) Four {
                float v[4];
            };
            // Filled with 1s first, so that a fourth float left unwritten shows.
            std::vector<Four> four((size_t)nf, Four{{1, 1, 1, 1}});
            std::vector<unsigned char> made((size_t)nf);
            for (int f = 0; f < nf; f += block) {
                const int n = std::min(block, nf - f);
                TriangleFaceNormals(t.triangles.data() + f, n, positions.data(), four[(size_t)f].v, made.data() + f);
            }
            std::vector<CVector> out((size_t)nf);
            for (int f = 0; f < nf; f++) {
                const float* v = four[(size_t)f].v;
                out[(size_t)f] = vmake(v[0], v[1], v[2]);
                uint32_t fourth;
                std::memcpy(&fourth, &v[3], sizeof fourth);
                ASSERT_EQ(fourth, 0u) << "face " << f;
            }
            std::vector<CVector> sums((size_t)nv, vmake(0, 0, 0));
            for (int f = 0; f < nf; f++) {
                ASSERT_EQ(std::memcmp(&out[(size_t)f], &fn[(size_t)f], sizeof(CVector)), 0) << "face " << f;
                if (!made[(size_t)f]) {
                    unmade++;
                    continue;
                }
                const TriangleCorners& c = t.triangles[(size_t)f];
                for (int v : {c.v0, c.v1, c.v2}) {
                    CVector& s = sums[(size_t)v];
                    s.x += out[(size_t)f].x;
                    s.y += out[(size_t)f].y;
                    s.z += out[(size_t)f].z;
                }
            }
            for (int i = 0; i < nv; i++) {
                CVector& s = sums[(size_t)i];
                NormaliseVertexSum(s);
                ASSERT_EQ(std::memcmp(&s, &vn[(size_t)i], sizeof(CVector)), 0) << "vertex " << i;
            }
        }
    }
    // Degenerate faces are among them, whose normals are not added.
    EXPECT_GT(unmade, 0);
}

// The normals made again around the moved vertices alone are the whole pass's, bit for bit: a
// few rounds of moves on real meshes (a region, scattered vertices, onto a neighbour so that a
// face collapses, a vertex of no face), and the fallbacks (lists of other faces, morph keys).
TEST(Normals, MovedVerticesGiveTheWholePassNormals)
{
    for (const char* name : {"elephant", "fandisk", "mech-holes-shark", "cube"}) {
        SCOPED_TRACE(name);
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        CObject3D* whole = o->Duplicate2();
        o->CalculateNormals(-1);
        VertexFaceLists lists;
        lists.Make(o);
        EXPECT_TRUE(lists.Of(o));
        EXPECT_FALSE(lists.Of(whole));
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int round = 0; round < 6; round++) {
            std::vector<int> moved;
            const int centre = (int)(next() % (uint32_t)o->nVertices);
            for (int i = 0; i < o->nVertices; i++) {
                const bool near = vdist2(o->Vertices[i].Stok, o->Vertices[centre].Stok) < 0.01f;
                if (near || next() % 97 == 0) moved.push_back(i);
            }
            for (int i : moved) {
                CVector& p = o->Vertices[i].Stok;
                if (round == 3 && i != centre) p = o->Vertices[centre].Stok;  // faces collapse onto it
                else p = vadd(p, vmake((float)(next() % 100) * 1e-4f, -(float)(next() % 50) * 1e-4f, 2e-3f));
            }
            CalculateNormalsMoved(o, moved.data(), (int)moved.size(), lists);
            for (int i = 0; i < o->nVertices; i++) whole->Vertices[i].Stok = o->Vertices[i].Stok;
            whole->CalculateNormals(-1);
            for (int f = 0; f < o->nFaces; f++)
                ASSERT_EQ(std::memcmp(&o->Faces[f].Norm, &whole->Faces[f].Norm, sizeof(CVector)), 0) << "round " << round << " face " << f;
            for (int i = 0; i < o->nVertices; i++)
                ASSERT_EQ(std::memcmp(&o->Vertices[i].Norm, &whole->Vertices[i].Norm, sizeof(CVector)), 0) << "round " << round << " vertex " << i;
        }
        // Lists of another object's faces: the whole pass.
        VertexFaceLists other;
        other.Make(whole);
        o->Vertices[0].Stok = vadd(o->Vertices[0].Stok, vmake(0.01f, 0, 0));
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].Norm.Init(7, 7, 7);
        const int none = 0;
        CalculateNormalsMoved(o, &none, 0, other);
        whole->Vertices[0].Stok = o->Vertices[0].Stok;
        whole->CalculateNormals(-1);
        for (int f = 0; f < o->nFaces; f++) ASSERT_EQ(std::memcmp(&o->Faces[f].Norm, &whole->Faces[f].Norm, sizeof(CVector)), 0);
        cgalmesh::Release(o);
        cgalmesh::Release(whole);
    }
}
