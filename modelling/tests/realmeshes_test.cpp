// The modelling tools on real meshes: every closed mesh of libcgal-demo's data (scans, CAD parts,
// solids with inner voids), checked by properties: the result is closed, holds the volume it
// should, and has no NaN. The meshes are dealt into groups, one test each; a failure names the
// mesh.
#include "../../mesh/tests/cgalmeshes.h"

#include "cmake/test_paths.h"
#include "collision/bspvolumic.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"
#include "modelling/fracture.h"
#include "modelling/holes.h"
#include "modelling/parts.h"
#include "modelling/welding.h"
#include "modelling/split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Under the sanitizers the sweep takes every third mesh of up to 1,500 faces (gears, CAD parts,
// small scans).
const std::vector<std::vector<std::string>> GROUPS = KESTOMAR_SANITIZED ? cgalmesh::ClosedGroups(1500, 1, 3) : cgalmesh::ClosedGroups(1 << 30, 8);
const std::vector<std::vector<std::string>> SOLIDS = KESTOMAR_SANITIZED ? cgalmesh::ClosedGroups(1500, 1, 3, true) : cgalmesh::ClosedGroups(1 << 30, 8, 1, true);

class RealMeshes : public testing::TestWithParam<int> {
protected:
    // Runs check on every mesh of the group (of the solids: meshes whose faces do not cross), each
    // loaded afresh, with its volume.
    void Each(const std::function<void(CObject3D*, double)>& check, bool solids = false)
    {
        for (const std::string& name : (solids ? SOLIDS : GROUPS)[(size_t)GetParam()]) {
            SCOPED_TRACE(name);
            CObject3D* o = cgalmesh::Load(name);
            ASSERT_NE(o, nullptr);
            const double volume = cgalmesh::Volume(o);
            ASSERT_GT(volume, 0);
            check(o, volume);
            ReleaseObject(o);
        }
    }
};

// Closed by position, finite, with the given volume within a part in 10^3.
void expectSolid(CObject3D* r, double volume, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->nFaces, 0);
    EXPECT_FALSE(cgalmesh::HasNaN(r));
    EXPECT_EQ(CountOpenEdges(r), 0);
    EXPECT_NEAR(cgalmesh::Volume(r), volume, 1e-3 * volume);
}

}  // namespace

// Degen keeps every valid face: creases sharper than a right angle (gears, CAD parts), small
// objects (a 0.1 cube with inner voids) and grid-meshed sides (no T-junction where a side's
// re-triangulation meets the next side).
TEST_P(RealMeshes, DegenKeepsTheSolid)
{
    Each([](CObject3D* o, double volume) {
        CObject3D* r = Degen(o);
        expectSolid(r, volume, "Degen");
        if (r) ReleaseObject(r);
    });
}

// A plane split closes both parts over the section, voids included (cheese), and the parts hold
// the source's volume between them: through the centre of the faces' box, and by the plane
// (1, 0.3, 0.2, 0) through the origin when it meets the mesh. (SplitObjectPlane places the cut
// relative to the box of all the points, which may lie away from the faces.)
TEST_P(RealMeshes, SplitPartsAreClosed)
{
    Each([](CObject3D* o, double volume) {
        // The box of the faces' corners (a mesh may list points no face uses).
        CVector mn, mx;
        mn.Init(1e30f, 1e30f, 1e30f);
        mx.Init(-1e30f, -1e30f, -1e30f);
        for (int j = 0; j < 3 * o->nFaces; j++) {
            const CFace& f = o->Faces[j / 3];
            const CVector& p = o->Vertices[j % 3 == 0 ? f.v0 : (j % 3 == 1 ? f.v1 : f.v2)].Stok;
            mn.Init(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
            mx.Init(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
        }
        const float cx = (mn.x + mx.x) / 2, cy = (mn.y + mx.y) / 2, cz = (mn.z + mx.z) / 2;
        const float planes[2][4] = {{1, 0.3f, 0.2f, -(cx + 0.3f * cy + 0.2f * cz)}, {1, 0.3f, 0.2f, 0}};
        for (const float* k : planes) {
            SCOPED_TRACE(k[3]);
            CObject3D *a = nullptr, *b = nullptr;
            SplitObjectPlane(o, k[0], k[1], k[2], k[3], &a, &b);
            ASSERT_NE(a, nullptr);
            if (!b) {
                // Missed: only the plane through the origin may miss.
                EXPECT_NE(k, planes[0]);
                ReleaseObject(a);
                continue;
            }
            const double va = cgalmesh::Volume(a), vb = cgalmesh::Volume(b);
            expectSolid(a, va, "part A");
            expectSolid(b, vb, "part B");
            EXPECT_GT(va, 0);
            EXPECT_GT(vb, 0);
            EXPECT_NEAR(va + vb, volume, 1e-3 * volume);
            ReleaseObject(a);
            ReleaseObject(b);
        }
    });
}

// A fracture in four pieces: every piece closed, the pieces' volumes adding up to the source's.
TEST_P(RealMeshes, FracturePiecesAreClosed)
{
    Each([](CObject3D* o, double volume) {
        BrokenNBTH = 2;
        std::vector<CObject3D*> pieces;
        ASSERT_TRUE(BrokenPieces(o, 1, 0, pieces));
        EXPECT_GE(pieces.size(), 2u);
        double sum = 0;
        for (CObject3D* p : pieces) {
            const double v = cgalmesh::Volume(p);
            expectSolid(p, v, "piece");
            EXPECT_GT(v, 0);
            sum += v;
            ReleaseObject(p);
        }
        EXPECT_NEAR(sum, volume, 1e-3 * volume);
    });
}

// Booleans of each solid with a copy of itself moved by a seventh of its size, skewed: every
// result closed (its seams welded, the slivers between seam points that the two sides computed a
// little apart closed), and the volumes consistent: union + intersection = both, difference =
// source - intersection. No face of some area is folded over: each turns the way of the face it
// came from (turned in the difference's second operand), which the result's copy of the source
// face's lightmap number tells. (Meshes whose faces cross each other bound no solid: left out.)
TEST_P(RealMeshes, BooleansWithAMovedCopyAreClosed)
{
    Each([](CObject3D* o, double volume) {
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].nL = j;
        CVector mn, mx;
        mn.Init(1e30f, 1e30f, 1e30f);
        mx.Init(-1e30f, -1e30f, -1e30f);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            mn.Init(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
            mx.Init(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
        }
        CObject3D* b = o->Duplicate2();
        b->Coo.Init((mx.x - mn.x) / 7, (mx.y - mn.y) / 11, (mx.z - mn.z) / 9);
        for (int j = 0; j < b->nFaces; j++) b->Faces[j].nL = o->nFaces + j;
        const double size = std::max(mx.x - mn.x, std::max(mx.y - mn.y, mx.z - mn.z));
        double v[3] = {0, 0, 0};
        for (int kind : {MESH_UNION, MESH_SUBTRACT, MESH_INTERSECT}) {
            SCOPED_TRACE(kind);
            CObject3D* r = MeshBoolean(o, b, kind);
            if (!r) continue;  // an empty intersection
            v[kind == MESH_UNION ? 0 : (kind == MESH_SUBTRACT ? 1 : 2)] = cgalmesh::Volume(r);
            EXPECT_EQ(cgalmesh::OpenEdgesByIndex(r), 0);
            EXPECT_FALSE(cgalmesh::HasNaN(r));
            int folded = 0;
            for (int j = 0; j < r->nFaces; j++) {
                const CFace& f = r->Faces[j];
                const CVector n = shapecheck::normalOf(r, f);
                if (std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) < 1e-8 * size * size) continue;
                const bool second = f.nL >= o->nFaces;
                const CVector s = shapecheck::normalOf(o, o->Faces[second ? f.nL - o->nFaces : f.nL]);
                folded += ((double)n.x * s.x + (double)n.y * s.y + (double)n.z * s.z > 0) == (second && kind == MESH_SUBTRACT);
            }
            EXPECT_EQ(folded, 0);
            ReleaseObject(r);
        }
        EXPECT_NEAR(v[0] + v[2], 2 * volume, 2e-3 * volume);
        EXPECT_NEAR(v[1], volume - v[2], 1e-3 * volume);
        ReleaseObject(b);
    }, true);
}

namespace {

// The element split of m against the general path it replaced: the weld, the numbering of the
// groups, then one face extraction per group number (each a scan of the whole mesh), its vertices
// split by the corner mappings and its normals redone. Every element must come out with the same
// vertices, faces, mappings, normals and morph keys, bit for bit, and in the same order.
// The weld of the split and the numbering of its groups by the near neighbours (a second weld of
// the open edges' corners, SetF012Near); null when the weld leaves no face.
CObject3D* numberedBySecondWeld(CObject3D* m, int* groups)
{
    CObject3D* d = m->Duplicate2();
    d->SetMappingFacesFromVertices();
    CObject3D* w = ConvertLinear(d, SMALLF, 100, 1);
    ReleaseObject(d);
    if (!w) return nullptr;
    for (int j = 0; j < w->nFaces; j++) w->Faces[j].tag = w->Faces[j].tag2 = 0;
    *groups = w->TagSelectingFacesCloseNear() - 1;
    return w;
}

void expectOneExtractionPerGroup(CObject3D* m, int atLeast)
{
    std::vector<CObject3D*> parts = SplitIntoElements(m);
    int groups = 0;
    CObject3D* w = numberedBySecondWeld(m, &groups);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(groups, atLeast);
    ASSERT_EQ((int)parts.size(), groups);
    auto same = [](const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; };
    for (int t = 1; t <= groups; t++) {
        SCOPED_TRACE(testing::Message() << "element " << t);
        CObject3D* e = w->DuplicateSelected2(t);
        ASSERT_NE(e, nullptr);
        e->SetMappingVerticesFromFaces();
        e->CalculateNormals(-1);
        const CObject3D* p = parts[(size_t)t - 1];
        ASSERT_EQ(p->nVertices, e->nVertices);
        ASSERT_EQ(p->nFaces, e->nFaces);
        for (int i = 0; i < e->nVertices; i++) {
            const CVertex &a = p->Vertices[i], &b = e->Vertices[i];
            ASSERT_TRUE(same(&a.Stok, &b.Stok, sizeof a.Stok) && same(&a.Norm, &b.Norm, sizeof a.Norm) &&
                        same(&a.Map, &b.Map, sizeof a.Map) && same(&a.Diffuse, &b.Diffuse, sizeof a.Diffuse))
                << "vertex " << i;
        }
        for (int j = 0; j < e->nFaces; j++) {
            const CFace &a = p->Faces[j], &b = e->Faces[j];
            ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.v2 == b.v2 && a.nT == b.nT && same(&a.Norm, &b.Norm, sizeof a.Norm) &&
                        same(&a.mp0, &b.mp0, sizeof a.mp0) && same(&a.mp1, &b.mp1, sizeof a.mp1) && same(&a.mp2, &b.mp2, sizeof a.mp2))
                << "face " << j;
        }
        ASSERT_EQ(p->nKeys, e->nKeys);
        for (int k = 0; k < e->nKeys; k++)
            ASSERT_TRUE(same(p->Keys[k], e->Keys[k], sizeof(float) * 6 * (size_t)e->nVertices)) << "key " << k;
        ReleaseObject(e);
    }
    for (CObject3D* p : parts) ReleaseObject(p);
    ReleaseObject(w);
}

}  // namespace

// Several archive meshes side by side in one object, one of them twice (same shape, different
// place) and two overlapping without sharing an edge.
TEST(RealMeshElements, SplitMatchesOneExtractionPerGroup)
{
    const char* names[] = {"anchor", "blob-closed", "cactus", "anchor", "3torus", "P", "beam"};
    const float dx[] = {0, 3, 6, 9, 12, 12.2f, 15};
    CObject3D* all = nullptr;
    for (int m = 0; m < 7; m++) {
        CObject3D* o = cgalmesh::Load(names[m]);
        ASSERT_NE(o, nullptr) << names[m];
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.x += dx[m];
        o->Calculate();
        if (!all) {
            all = o;
        } else {
            all->Add(o);
            cgalmesh::Release(o);
        }
    }
    expectOneExtractionPerGroup(all, 7);
    cgalmesh::Release(all);
}

namespace {

// A soup of o's faces: three vertices of its own per face, each corner mapped by its face (so
// that the pieces split their vertices along every face), half the faces selected if asked.
CObject3D* soupOf(const CObject3D* o, bool halfSelected)
{
    CObject3D* s = new CObject3D;
    s->Init(3 * o->nFaces, o->nFaces);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            CVertex& v = s->Vertices[3 * j + k];
            v = o->Vertices[c[k]];
            v.Map.x = (float)(j % 7) * 0.125f + (float)k * 0.01f;
            v.Map.y = (float)(j % 5) * 0.25f;
        }
        CFace& g = s->Faces[j];
        g = f;
        g.Init(3 * j, 3 * j + 1, 3 * j + 2);
        g.tag2 = halfSelected ? (short)(j % 2) : 0;
    }
    s->SetFaces();
    return s;
}

}  // namespace

// Soups whose corners carry their faces' mappings (every vertex of a piece split along its
// faces) and two morph keys: the pieces' vertices, mappings, normals and keys bit for bit.
TEST(RealMeshElements, SeamedSoupsWithKeysMatchOneExtractionPerGroup)
{
    for (const char* name : {"quads_to_stitch", "mesh_with_border", "cactus", "blobby_3cc"}) {
        SCOPED_TRACE(name);
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        CObject3D* m = soupOf(o, false);
        m->nKeys = 2;
        for (int k = 0; k < 2; k++) {
            m->Keys[k] = new float[(size_t)m->nVertices * 6]();
            for (int i = 0; i < m->nVertices; i++) {
                const CVector& p = m->Vertices[i].Stok;
                const float r[3] = {p.x * (1 + k), p.y - (float)k, p.z};
                std::memcpy(m->Keys[k] + 6 * (size_t)i, r, sizeof r);
            }
        }
        expectOneExtractionPerGroup(m, 1);
        ReleaseObject(m);
        cgalmesh::Release(o);
    }
}

// The element numbering over the shared vertices of the weld against the one it replaced (a
// second weld of the corners of the faces with open edges, SetF012Near, then the neighbours by
// index), on archive meshes of every kind: open patches, borders and holes, pieces that touch
// without sharing vertices, a triangle through a tetrahedron, shuffled and degenerate faces,
// several components, CAD parts and scans (a third of them under the sanitizers). Each mesh as
// read, as a soup of separate triangles that the weld joins again, and as such a soup with half
// its faces selected (the weld then joins those only and the second weld the others). Each
// element must hold the same faces of the weld, in the same order, as the old numbering's group.
TEST(RealMeshElements, NumberingMatchesTheSecondWeld)
{
    const char* names[] = {"quad", "triangle", "in", "mesh_with_colors", "tet-shuffled", "pyramid",
                           "tetra_intersected_by_triangle", "beam", "cube4-shuffled", "hedra_open", "negative",
                           "triangular_hole", "cube_poly", "prim", "corner_poly", "degtri_sliding", "quads_to_stitch",
                           "cube-ouvert", "open_cube", "fold", "corner_with_hole", "corner", "3torus", "P", "torus_quad",
                           "hole", "cross_quad", "corner_tris_with_hole", "mpi", "patch-23", "double-torus-3-holes",
                           "patch-13", "blob", "patch-20", "nefertiti", "pig", "mesh_with_border", "anchor", "patch-01",
                           "plane", "boeing", "head", "blobby_3cc", "three_peaks", "elephant-with-holes", "bones"};
    int step = 0;
    for (const char* name : names) {
        if (cgalmesh::SANITIZED && step++ % 3 != 0) continue;
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr) << name;
        for (int variant = 0; variant < 3; variant++) {
            SCOPED_TRACE(testing::Message() << name << " variant " << variant);
            CObject3D* m = variant == 0 ? o->Duplicate2() : soupOf(o, variant == 2);
            std::vector<CObject3D*> parts = SplitIntoElements(m);
            int groups = 0;
            CObject3D* w = numberedBySecondWeld(m, &groups);
            ASSERT_NE(w, nullptr);
            ASSERT_EQ((int)parts.size(), groups);
            std::vector<std::vector<int>> faces((size_t)groups);
            for (int j = 0; j < w->nFaces; j++) faces[(size_t)w->Faces[j].tag - 1].push_back(j);
            for (int t = 0; t < groups; t++) {
                std::vector<int> got;
                for (int j = 0; j < parts[(size_t)t]->nFaces; j++) got.push_back(parts[(size_t)t]->Faces[j].nL);
                ASSERT_EQ(got, faces[(size_t)t]) << "element " << t + 1;
            }
            for (CObject3D* p : parts) ReleaseObject(p);
            ReleaseObject(w);
            ReleaseObject(m);
        }
        cgalmesh::Release(o);
    }
}

// The cases where seam slivers stayed open: their ends lay about 1.4e-6 apart, just past the weld,
// and were looked for among the seam faces only. (The armadillo pair takes seconds under the
// sanitizers: release only.)
TEST(RealMeshBooleans, SeamSliversAreClosed)
{
    struct Case {
        const char* a;
        const char* b;
        float dx, dy, dz;
    };
    std::vector<Case> cases = {{"fandisk", "knot1", 0.1f, 0.05f, 0.1f}};
    if (!KESTOMAR_SANITIZED) cases.push_back({"armadillo", "armadillo", 10, 5, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        CObject3D* a = cgalmesh::Load(c.a);
        CObject3D* b = cgalmesh::Load(c.b);
        ASSERT_TRUE(a && b);
        b->Coo.Init(c.dx, c.dy, c.dz);
        for (int kind : {MESH_UNION, MESH_SUBTRACT, MESH_INTERSECT}) {
            SCOPED_TRACE(kind);
            CObject3D* r = MeshBoolean(a, b, kind);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(cgalmesh::OpenEdgesByIndex(r), 0);
            ReleaseObject(r);
        }
        ReleaseObject(a);
        ReleaseObject(b);
    }
}

// Every open border loop of a scan with holes that passes no point twice gets its cap (before:
// 145 loops found, 6 left open, 287 open edges): the scan comes out closed, holding about the
// volume of the same elephant without holes.
TEST(RealMeshHoles, EveryBorderLoopIsClosed)
{
    CObject3D* o = cgalmesh::Load("elephant-with-holes");
    CObject3D* whole = cgalmesh::Load("elephant");
    ASSERT_TRUE(o && whole);
    ASSERT_GT(CountOpenEdges(o), 0);
    int loops = 0;
    std::vector<OpenLoop> left;
    const int closed = CloseOpenBorders(o, loops, &left);
    EXPECT_GT(loops, 100);
    EXPECT_EQ(closed, loops);
    for (const OpenLoop& l : left) ADD_FAILURE() << l.points.size() << " points: " << l.why;
    EXPECT_EQ(CountOpenEdges(o), 0);
    EXPECT_FALSE(cgalmesh::HasNaN(o));
    EXPECT_NEAR(cgalmesh::Volume(o), cgalmesh::Volume(whole), 0.01 * cgalmesh::Volume(whole));
    ReleaseObject(o);
    ReleaseObject(whole);
}

INSTANTIATE_TEST_SUITE_P(Cgal, RealMeshes, testing::Range(0, (int)GROUPS.size()));


// Booleans of the closed meshes whose faces cross each other (a skeleton's bones pushed into each
// other, scans folded through themselves) with a moved copy of themselves: closed, or refused with
// the reason. Before, bones and man came back with 392 and 246 open edges (seam edges of a part
// pushed into another ran twice the same way) and no word.
TEST(RealMeshBooleans, CrossingOperandsGiveClosedResultsOrAreRefused)
{
    struct Case {
        const char* name;
        bool refused;  // no closed result exists
    };
    const Case cases[] = {{"bones", true}, {"bull", false}, {"camel", false},
                          {"cow", false},  {"elk", false},  {"man", true}};
    for (const Case& c : cases) {
        const cgalmesh::Closed* m = nullptr;
        for (const cgalmesh::Closed& k : cgalmesh::ClosedMeshes())
            if (std::string(k.name) == c.name) m = &k;
        ASSERT_TRUE(m && m->crossing) << c.name;
        if (cgalmesh::SANITIZED && m->faces > 6000) continue;
        SCOPED_TRACE(c.name);
        CObject3D* o = cgalmesh::Load(c.name);
        ASSERT_NE(o, nullptr);
        CVector mn, mx;
        StokBox(o, mn, mx);
        CObject3D* b = o->Duplicate2();
        b->Coo.Init((mx.x - mn.x) / 7, (mx.y - mn.y) / 11, (mx.z - mn.z) / 9);
        for (int kind : {MESH_UNION, MESH_SUBTRACT, MESH_INTERSECT}) {
            SCOPED_TRACE(kind);
            std::string why;
            CObject3D* r = MeshBoolean(o, b, kind, &why);
            if (c.refused) {
                EXPECT_EQ(r, nullptr);
                EXPECT_NE(why.find("cross each other (faces "), std::string::npos) << why;
            } else {
                EXPECT_EQ(why, "");
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(cgalmesh::OpenEdgesByIndex(r), 0);
                EXPECT_FALSE(cgalmesh::HasNaN(r));
            }
            if (r) ReleaseObject(r);
        }
        ReleaseObject(b);
        ReleaseObject(o);
    }
}
