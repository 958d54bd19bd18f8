#include <gtest/gtest.h>

#include "mesh/edgeneighbours.h"
#include "mesh/floodfill.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Expect {
    int face, f01, f12, f20;
};

void expectLinks(CObject3D* o, std::initializer_list<Expect> rows)
{
    for (const Expect& e : rows) {
        EXPECT_EQ(o->Faces[e.face].f01, e.f01) << "face " << e.face;
        EXPECT_EQ(o->Faces[e.face].f12, e.f12) << "face " << e.face;
        EXPECT_EQ(o->Faces[e.face].f20, e.f20) << "face " << e.face;
    }
}

TEST(Neighbours, TwoTrianglesBothDirections)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
    o->SetF012();
    EXPECT_EQ(o->NeighboursValid, 1);
    expectLinks(o, {{0, -1, 1, -1}, {1, 0, -1, -1}});
    EXPECT_EQ(o->Face_12(0), 1);
    EXPECT_EQ(o->Face_01(1), 0);
    EXPECT_EQ(o->Face_01(0), -1);
    fixtures::destroy(o);

    // same direction along 1-2: linked by SetF012, not by the oriented search
    CObject3D* s = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 2, 3}});
    s->SetF012();
    expectLinks(s, {{0, -1, 1, -1}, {1, 0, -1, -1}});
    EXPECT_EQ(s->Face_12(0), -1);
    s->SetF012Inv();
    expectLinks(s, {{0, -1, 1, -1}, {1, 0, -1, -1}});
    fixtures::destroy(s);
}

TEST(Neighbours, ClosedMeshesAreFullyLinked)
{
    for (bool flip : {false, true}) {
        CObject3D* o = flip ? fixtures::cube(true) : fixtures::tetrahedron();
        o->SetF012();
        for (int i = 0; i < o->nFaces; i++) {
            const CFace& f = o->Faces[i];
            int n[3] = {f.f01, f.f12, f.f20};
            for (int k = 0; k < 3; k++) {
                ASSERT_GE(n[k], 0) << "face " << i;
                const CFace& g = o->Faces[n[k]];
                EXPECT_TRUE(g.f01 == i || g.f12 == i || g.f20 == i);
            }
        }
        // the turned-over face of the cube has no oriented neighbour
        if (flip) EXPECT_EQ(o->Face_01(0), -1);
        else EXPECT_GE(o->Face_01(0), 0);
        fixtures::destroy(o);
    }
}

// The table of every face's oriented neighbours answers as the one-edge searches do: the lowest
// face running back along the edge, none for a face turned over or an edge of three faces' order.
TEST(Neighbours, TableOfOrientedNeighboursMatchesTheSearches)
{
    std::vector<CObject3D*> meshes = {fixtures::cube(true), fixtures::tetrahedron(),
                                      fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, -1, 0}},
                                                     {{0, 1, 2}, {2, 1, 3}, {1, 0, 4}, {0, 1, 4}})};
    for (const char* name : {"sphere", "pinion_small"})
        if (CObject3D* o = cgalmesh::Load(name)) meshes.push_back(o);
    ASSERT_GE(meshes.size(), 4u);
    for (CObject3D* o : meshes) {
        const std::vector<int> t = EdgeNeighboursByIndex(o);
        ASSERT_EQ(t.size(), (size_t)o->nFaces * 3);
        for (int i = 0; i < o->nFaces; i++) {
            EXPECT_EQ(t[3 * i], o->Face_01(i)) << i;
            EXPECT_EQ(t[3 * i + 1], o->Face_12(i)) << i;
            EXPECT_EQ(t[3 * i + 2], o->Face_20(i)) << i;
        }
    }
    CObject3D empty;
    EXPECT_TRUE(EdgeNeighboursByIndex(&empty).empty());
    for (size_t k = 0; k < meshes.size(); k++) {
        if (k < 3) fixtures::destroy(meshes[k]);
        else cgalmesh::Release(meshes[k]);
    }
}

TEST(Neighbours, ThreeFacesOnOneEdge)
{
    // Edge 0-1 shared by three faces: face 2 is folded back onto face 0.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 1, 0.01f}},
                                  {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}});
    o->SetF012();
    EXPECT_EQ(o->Faces[0].f01, 1);
    EXPECT_EQ(o->Faces[1].f01, 0);
    EXPECT_EQ(o->Faces[2].f01, 0);

    o->CalculateNormals(-1);
    o->SetF012Cull(0);
    EXPECT_EQ(o->Faces[0].f01, 1);
    EXPECT_EQ(o->Faces[1].f01, 0);
    EXPECT_EQ(o->Faces[2].f01, -1);
    fixtures::destroy(o);
}

TEST(Neighbours, SeamByPosition)
{
    CObject3D* o = fixtures::seam();  // (0, 1, 2) and (3, 4, 5), diagonal 2-0 = 3..5
    o->SetF012();
    expectLinks(o, {{0, -1, -1, -1}, {1, -1, -1, -1}});
    EXPECT_EQ(o->FaceClose_20(0), 1);
    EXPECT_EQ(o->FaceClose_20(1), 0);
    EXPECT_EQ(o->FaceClose_01(0), -1);
    EXPECT_EQ(o->Face_20QZ(0, 0, o->nFaces), 1);

    o->Faces[0].tag = 9;
    o->Faces[1].nL = 42;
    o->SetF012Near();
    expectLinks(o, {{0, -1, -1, 1}, {1, -1, -1, 0}});
    EXPECT_EQ(o->Faces[0].tag, 0);
    EXPECT_EQ(o->Faces[1].nL, 1);
    EXPECT_EQ(o->Modified, 1);

    // equal mapping along the seam: linked; mapping off by more than 0.001: open
    for (float off : {0.0f, 0.01f}) {
        for (int i = 0; i < 6; i++) o->Vertices[i].Map.Init(o->Vertices[i].Stok.x, o->Vertices[i].Stok.y);
        o->Vertices[3].Map.x += off;
        o->SetF012MapNear();
        EXPECT_EQ(o->Faces[0].f20, off == 0.0f ? 1 : -1);
        o->SetF012NearInv();
        EXPECT_EQ(o->Faces[0].f20, 1);
    }
    fixtures::destroy(o);
}

// The neighbours through a welded copy come out the same whether they are read from the mesh's
// own indices (where the weld would merge nothing and no edge has two faces across it) or from the
// copy: the real meshes (with their seams, holes and three-face edges), the seam that the weld
// closes and the edge of three faces.
TEST(Neighbours, NearLinksFromOwnIndicesMatchTheWeldedCopy)
{
    std::vector<CObject3D*> meshes;
    for (const char* name : {"elephant", "sphere", "plane", "head", "fandisk", "bunny00", "cactus", "bones", "pinion_small"})
        if (CObject3D* o = cgalmesh::Load(name)) meshes.push_back(o);
    ASSERT_EQ(meshes.size(), 9u);
    const size_t real = meshes.size();
    meshes.push_back(fixtures::seam());
    meshes.push_back(fixtures::make({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 1, 0.01f}},
                                    {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}}));
    using Link = void (CObject3D::*)();
    const Link links[] = {&CObject3D::SetF012Near, &CObject3D::SetF012MapNear, &CObject3D::SetF012NearInv};
    for (CObject3D* o : meshes) {
        // Mappings from the positions, so that the mapping tolerance of SetF012MapNear takes part.
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.Init(o->Vertices[v].Stok.x, o->Vertices[v].Stok.z);
        for (Link link : links) {
            std::vector<int> own, welded;
            for (int by : {1, 0}) {
                NEAR_BY_INDEX = by;
                (o->*link)();
                std::vector<int>& out = by ? own : welded;
                out.resize(3 * (size_t)o->nFaces);  // sized once, as links()
                for (int i = 0; i < o->nFaces; i++) {
                    out[3 * (size_t)i] = o->Faces[i].f01;
                    out[3 * (size_t)i + 1] = o->Faces[i].f12;
                    out[3 * (size_t)i + 2] = o->Faces[i].f20;
                }
            }
            NEAR_BY_INDEX = 1;
            EXPECT_EQ(own, welded) << o->nVertices << " vertices, " << o->nFaces << " faces";
        }
    }
    for (size_t k = 0; k < meshes.size(); k++) {
        if (k < real) cgalmesh::Release(meshes[k]);
        else fixtures::destroy(meshes[k]);
    }
}

TEST(Neighbours, OutwardSearchPrefersTheNearestLowerFace)
{
    // Faces 3 and 8 both run back along edge 0 of face 5.
    std::initializer_list<std::initializer_list<float>> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {9, 9, 9}};
    CObject3D* o = fixtures::make(pts, {{4, 4, 4}, {4, 4, 4}, {4, 4, 4}, {1, 0, 3}, {4, 4, 4},
                                        {0, 1, 2}, {4, 4, 4}, {4, 4, 4}, {1, 0, 3}, {4, 4, 4}});
    EXPECT_EQ(o->Face_01QZ(5, 0, o->nFaces), 3);
    EXPECT_EQ(o->Face_01QZ(5, 4, o->nFaces), 8);
    EXPECT_EQ(o->Face_01(5), 3);
    fixtures::destroy(o);
}

TEST(Neighbours, WeightedTableAndEmptyMesh)
{
    CObject3D* o = fixtures::tetrahedron();
    o->CalculateNormals(-1);
    o->SetWF012();
    EXPECT_NEAR(o->Faces[0].coef, 1.0f, 1e-6f);
    fixtures::destroy(o);

    CObject3D* e = fixtures::make({{0, 0, 0}}, {});
    e->SetF012();
    e->SetF012Near();
    EXPECT_EQ(e->NeighboursValid, 0);
    fixtures::destroy(e);
}

TEST(Neighbours, CornersOutsideTheVertexArrayAreSkipped)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 0}});
    o->Faces[1].v2 = 77;  // a broken index must not reach outside the lists
    o->SetF012();
    EXPECT_EQ(o->Faces[0].f12, 1);
    EXPECT_EQ(o->Faces[1].f12, -1);
    fixtures::destroy(o);
}

// Over 256 vertices the weld reorders its copy; the links must still land on the source faces.
TEST(Neighbours, NearLinksOfALargeSoup)
{
    const int n = 12;
    CObject3D* o = new CObject3D;
    o->Init(6 * n * n, 2 * n * n);
    int v = 0, f = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            float q[4][2] = {{(float)i, (float)j}, {i + 1.0f, (float)j}, {i + 1.0f, j + 1.0f}, {(float)i, j + 1.0f}};
            int c[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; k++) {
                o->Vertices[v + k].Stok.Init(q[c[k]][0], q[c[k]][1], 0);
                o->Vertices[v + k].Map.Init(0, 0);
            }
            o->Faces[f++].Init(v, v + 1, v + 2);
            o->Faces[f++].Init(v + 3, v + 4, v + 5);
            v += 6;
        }
    o->SetFaces();
    o->SetF012Near();
    int open = 0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& a = o->Faces[i];
        const int nb[3] = {a.f01, a.f12, a.f20};
        const int from[3] = {a.v0, a.v1, a.v2}, to[3] = {a.v1, a.v2, a.v0};
        for (int k = 0; k < 3; k++) {
            if (nb[k] < 0) {
                open++;
                continue;
            }
            // the neighbour runs along the same edge, by position
            const CFace& b = o->Faces[nb[k]];
            const int bf[3] = {b.v0, b.v1, b.v2}, bt[3] = {b.v1, b.v2, b.v0};
            bool found = false;
            for (int m = 0; m < 3; m++)
                found = found || (ABClose(o->Vertices[bf[m]].Stok, o->Vertices[to[k]].Stok) &&
                                  ABClose(o->Vertices[bt[m]].Stok, o->Vertices[from[k]].Stok));
            EXPECT_TRUE(found) << "face " << i << " edge " << k;
        }
    }
    EXPECT_EQ(open, 4 * n);
    fixtures::destroy(o);
}

}  // namespace

namespace {

int stopCalls = 0, stopAt = 0;
bool countingStop() { return ++stopCalls == stopAt; }

std::vector<int> links(const CObject3D* o)
{
    // Sized once: grown a face at a time, its copies were a tenth of an archive test under the
    // thread checker.
    std::vector<int> out(5 * (size_t)std::max(o->nFaces, 0));
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        int* at = &out[5 * (size_t)i];
        at[0] = f.f01;
        at[1] = f.f12;
        at[2] = f.f20;
        at[3] = f.tag;
        at[4] = f.nL;
    }
    return out;
}

}  // namespace

// The neighbours and normals asking a stop give the plain forms' results when it never answers
// true, and false (the neighbours marked unset) when it answers true at any one of its calls: real
// meshes with their seams and holes (by their own indices), a soup of quads (through the welded
// copy) and a grid of 200,000 faces (several stretches).
TEST(Neighbours, NearNeighboursAndNormalsAskingAStop)
{
    std::vector<CObject3D*> meshes;
    for (const char* name : {"elephant", "head", "cactus"})
        if (CObject3D* o = cgalmesh::Load(name)) meshes.push_back(o);
    ASSERT_EQ(meshes.size(), 3u);
    const size_t real = meshes.size();
    meshes.push_back(fixtures::seam());
    CObject3D* soup = new CObject3D;
    soup->Init(6 * 64, 2 * 64);
    for (int q = 0; q < 64; q++) {
        const float x = (float)(q % 8), y = (float)(q / 8);
        const float c[6][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y}, {x + 1, y + 1}, {x, y + 1}};
        for (int k = 0; k < 6; k++) soup->Vertices[6 * q + k].Stok.Init(c[k][0], c[k][1], 0);
        soup->Faces[2 * q].Init(6 * q, 6 * q + 1, 6 * q + 2);
        soup->Faces[2 * q + 1].Init(6 * q + 3, 6 * q + 4, 6 * q + 5);
    }
    soup->SetFaces();
    meshes.push_back(soup);
    const int side = 317;
    CObject3D* grid = new CObject3D;
    grid->Init(side * side, 2 * (side - 1) * (side - 1));
    int f = 0;
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++) {
            grid->Vertices[i * side + j].Stok.Init((float)i, (float)j, 0.1f * (float)((i * 7 + j * 3) % 5));
            if (i + 1 < side && j + 1 < side) {
                grid->Faces[f++].Init(i * side + j, (i + 1) * side + j, (i + 1) * side + j + 1);
                grid->Faces[f++].Init(i * side + j, (i + 1) * side + j + 1, i * side + j + 1);
            }
        }
    grid->SetFaces();
    meshes.push_back(grid);
    for (CObject3D* o : meshes) {
        SCOPED_TRACE(o->nFaces);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.Init(o->Vertices[v].Stok.x, o->Vertices[v].Stok.z);
        o->SetF012Near();
        const std::vector<int> near = links(o);
        o->SetF012();
        const std::vector<int> byIndex = links(o);
        auto normalsNow = [](CObject3D* m) {
            std::vector<CVector> n;
            for (int v = 0; v < m->nVertices; v++) n.push_back(m->Vertices[v].Norm);
            for (int i = 0; i < m->nFaces; i++) n.push_back(m->Faces[i].Norm);
            return n;
        };
        o->CalculateNormals(-1);
        const std::vector<CVector> normals = normalsNow(o);
        // The normals of the faces of one tag (a third of them), from those of all faces; the
        // neighbours' tags put back.
        std::vector<int> tags;
        for (int i = 0; i < o->nFaces; i++) tags.push_back(o->Faces[i].tag);
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = i % 3 == 0;
        o->CalculateNormals(1);
        const std::vector<CVector> tagNormals = normalsNow(o);
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = tags[(size_t)i];
        o->CalculateNormals(-1);

        struct Form {
            const char* name;
            bool (*run)(CObject3D*);
            const std::vector<CVector>* normals;  // what the normals forms give
        };
        const Form forms[] = {{"near", [](CObject3D* m) { return m->SetF012Near(countingStop); }, nullptr},
                              {"by index", [](CObject3D* m) { return m->SetF012(countingStop); }, nullptr},
                              {"normals", [](CObject3D* m) { return m->CalculateNormals(-1, countingStop); }, &normals},
                              {"normals of a tag",
                               [](CObject3D* m) {
                                   for (int i = 0; i < m->nFaces; i++) m->Faces[i].tag = i % 3 == 0;
                                   m->CalculateNormals(-1);
                                   return m->CalculateNormals(1, countingStop);
                               },
                               &tagNormals}};
        for (const Form& form : forms) {
            SCOPED_TRACE(form.name);
            stopCalls = 0;
            stopAt = -1;
            for (int i = 0; i < o->nFaces; i++) o->Faces[i].f01 = o->Faces[i].f12 = o->Faces[i].f20 = -7;
            ASSERT_TRUE(form.run(o));
            const int calls = stopCalls;
            EXPECT_GE(calls, 1);
            if (form.normals) {
                const std::vector<CVector>& n = *form.normals;
                for (int v = 0; v < o->nVertices; v++) ASSERT_EQ(std::memcmp(&n[(size_t)v], &o->Vertices[v].Norm, sizeof(CVector)), 0) << v;
                for (int i = 0; i < o->nFaces; i++)
                    ASSERT_EQ(std::memcmp(&n[(size_t)(o->nVertices + i)], &o->Faces[i].Norm, sizeof(CVector)), 0) << i;
            } else {
                EXPECT_EQ(links(o), &form == &forms[0] ? near : byIndex);
                EXPECT_EQ(o->NeighboursValid, 1);
            }
            for (int at = 1; at <= calls; at++) {
                stopCalls = 0;
                stopAt = at;
                EXPECT_FALSE(form.run(o)) << at;
                if (!form.normals) {
                    EXPECT_EQ(o->NeighboursValid, 0) << at;
                }
            }
        }
    }
    for (size_t k = 0; k < meshes.size(); k++) {
        if (k < real) cgalmesh::Release(meshes[k]);
        else fixtures::destroy(meshes[k]);
    }
}

// Over every mesh of the libcgal-demo archive (under the sanitizers, those of at most 100,000
// faces): the neighbours by position and by index and the normals asking a stop that never
// answers true are the plain forms' to the byte, and so are the coplanar regions whose edge table
// is sorted by blocks (several blocks on the larger meshes). The archive in four tests, every
// fourth mesh each.
constexpr int ARCHIVE_PARTS = 4;

class StoppableFormsOverTheArchive : public ::testing::TestWithParam<int> {};

TEST_P(StoppableFormsOverTheArchive, GiveThePlainForms)
{
    const std::vector<std::string> names = cgalmesh::AllNames();
    ASSERT_GT(names.size(), 20u);
    auto never = +[] { return false; };
    for (size_t k = (size_t)GetParam(); k < names.size(); k += ARCHIVE_PARTS) {
        const std::string& name = names[k];
        SCOPED_TRACE(name);
        CObject3D* o = cgalmesh::Load(name);
        if (!o) continue;
        if (cgalmesh::SANITIZED && o->nFaces > 100000) {
            cgalmesh::Release(o);
            continue;
        }
        o->SetF012Near();
        const std::vector<int> near = links(o);
        ASSERT_TRUE(o->SetF012Near(never));
        EXPECT_EQ(links(o), near);
        o->SetF012();
        const std::vector<int> byIndex = links(o);
        ASSERT_TRUE(o->SetF012(never));
        EXPECT_EQ(links(o), byIndex);
        o->CalculateNormals(-1);
        std::vector<CVector> normals(o->Faces ? (size_t)o->nVertices : 0);
        for (int v = 0; v < o->nVertices && o->Faces; v++) normals[(size_t)v] = o->Vertices[v].Norm;
        ASSERT_TRUE(o->CalculateNormals(-1, never));
        for (int v = 0; v < (int)normals.size(); v++) ASSERT_EQ(std::memcmp(&normals[(size_t)v], &o->Vertices[v].Norm, sizeof(CVector)), 0) << v;
        std::vector<std::vector<int>> regions[2];
        for (int form = 0; form < 2; form++) {
            for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
            CoplanarFills fills(o, form ? never : nullptr);
            std::vector<int> region;
            int seed = 0;
            for (int t = 1;; t++) {
                while (seed < o->nFaces && o->Faces[seed].tag != 0) seed++;
                if (seed >= o->nFaces) break;
                fills.Region(seed, t, region);
                regions[form].push_back(region);
            }
        }
        EXPECT_EQ(regions[0], regions[1]);
        cgalmesh::Release(o);
    }
}

INSTANTIATE_TEST_SUITE_P(Neighbours, StoppableFormsOverTheArchive, ::testing::Range(0, ARCHIVE_PARTS));
