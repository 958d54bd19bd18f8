/*
 * Exercises the passes that remove doubled, folded or repeated faces, and the one that brings
 * texture coordinates into the 0 to 1 range. Tiny hand-written meshes pin down single cases, the
 * shared fixture solids show that a closed surface loses nothing, and random faces are checked
 * against a slow pairwise reference. Some passes edit the object in place, while
 * EraseBuggyFacesObject returns a second object, so input and result are released separately.
 */
#include "modelling/artefacts.h"

#include "modelling/tests/modelfixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using mfix::release;

// Builds an object from points and index triples. The arrays are zeroed first, so tags, mapping
// and keys the tests don't set start at 0. The caller releases the result.
CObject3D* mesh(const std::vector<CVector>& p, const std::vector<std::vector<int>>& f)
{
    CObject3D* o = new CObject3D;
    o->Init((int)p.size(), (int)f.size());
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * p.size());
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * f.size());
    for (size_t i = 0; i < p.size(); i++) o->Vertices[i].Stok = p[i];
    for (size_t j = 0; j < f.size(); j++) o->Faces[j].Init(f[j][0], f[j][1], f[j][2]);
    o->SetFaces();
    o->CalculateNormals(-1);
    return mfix::placed(o);
}

// The pairwise comparison the edge table stands for: a later face goes when it repeats an earlier
// face's rotation or shares one of its directed edges.
std::vector<int> pairwiseKeep(const CObject3D* o)
{
    std::vector<int> keep((size_t)o->nFaces, 1);
    // A face already dropped still counts as an earlier face, so it can knock out later ones.
    // Testing keep[i] here would give a different answer.
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& a = o->Faces[i];
        const int p[3] = {a.v0, a.v1, a.v2};
        for (int j = i + 1; j < o->nFaces; j++) {
            const CFace& b = o->Faces[j];
            const int q[3] = {b.v0, b.v1, b.v2};
            for (int r = 0; r < 3; r++)
                if (q[0] == p[r] && q[1] == p[(r + 1) % 3] && q[2] == p[(r + 2) % 3]) keep[(size_t)j] = 0;
            // Only edges running the same way match. {0,1,2} has 0-1, 1-2, 2-0; {2,1,3} has 2-1,
            // 1-3, 3-2, so both stay, while {1,2,3} repeats 1-2 and goes.
            for (int x = 0; x < 3; x++)
                for (int y = 0; y < 3; y++)
                    if (q[x] == p[y] && q[(x + 1) % 3] == p[(y + 1) % 3]) keep[(size_t)j] = 0;
        }
    }
    return keep;
}

}  // namespace

TEST(Artefacts, DoubleEdges)
{
    // A lone triangle would lose every face: unchanged. A strip of four: the ends go, then the
    // second pass would empty it, so two stay. A closed cube keeps everything, flag set.
    CObject3D* t = mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    DeleteDoubleEdgesVoid(t);
    EXPECT_EQ(t->nFaces, 1);
    release(t);
    CObject3D* s = mesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}},
                        {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}});
    DeleteDoubleEdgesVoid(s);
    EXPECT_EQ(s->nFaces, 2);
    // Repeats until a pass removes nothing, which shows that two faces is a stable result and not
    // just a stage.
    int before;
    do {
        before = s->nFaces;
        DeleteDoubleEdgesVoid(s);
    } while (s->nFaces != before);
    EXPECT_EQ(s->nFaces, 2);
    mfix::valid(s);
    release(s);
    for (const mfix::Solid& so : mfix::solids()) {
        CObject3D* c = so.make();
        const int nf = c->nFaces;
        // Cleared so that the check below sees the flag set by the pass itself, even though no
        // face goes.
        c->Modified = 0;
        DeleteDoubleEdgesVoid(c);
        EXPECT_EQ(c->nFaces, nf) << so.name;
        EXPECT_EQ(c->Modified, 1);
        DeleteDegenNormals(c);
        EXPECT_EQ(c->nFaces, nf) << so.name;
        mfix::closed(c);
        release(c);
    }
}

TEST(Artefacts, DegenNormalsAndKeys)
{
    // A sheet folded flat: the second face goes, the first stays. Morph keys follow the kept
    // vertices.
    CObject3D* f = mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, 0, 0.5f}}, {{0, 1, 2}, {1, 0, 3}});
    f->nKeys = 1;
    // Six floats per vertex, each holding its own index. Dropping vertex 3 must leave 0 to 17 in
    // place; losing another vertex would shift the values.
    f->Keys[0] = new float[4 * 6];
    for (int i = 0; i < 4 * 6; i++) f->Keys[0][i] = (float)i;
    DeleteDegenNormals(f);
    ASSERT_EQ(f->nFaces, 1);
    EXPECT_EQ(f->Faces[0].v0, 0);
    ASSERT_EQ(f->nVertices, 3);
    for (int i = 0; i < 3 * 6; i++) EXPECT_EQ(f->Keys[0][i], (float)i);
    release(f);
    // A face with two coincident corners beside a good one.
    CObject3D* c = mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 1.000001f}},
                        {{0, 1, 2}, {1, 3, 4}});
    DeleteDegenNormals(c);
    EXPECT_EQ(c->nFaces, 1);
    release(c);
    // Two open sheets crossing each other through a shared vertex region along the border.
    CObject3D* x = mesh({{0, 0, 0}, {2, 0, 0}, {1, 0, 2}, {1, -1, 1}, {1, 1, 1}, {1.5f, 0, -1}},
                        {{0, 1, 2}, {3, 4, 5}});
    // The segment from y = -1 to y = 1 pierces face 0 at (1, 0, 1), well inside it: at z = 1 that
    // triangle spans x from 0.5 to 1.5.
    CVector p = x->Vertices[3].Stok, q = x->Vertices[4].Stok;
    EXPECT_TRUE(IntersectMerge(x, p, q, &x->Faces[0]));
    EXPECT_TRUE(StrangeIntersect(x, 0, 1));
    release(x);
}

TEST(Artefacts, ClampMapping)
{
    // Each row is input x, y, then expected x, y. Values wrap instead of sticking at the limits:
    // 1.25 gives 0.25 and -0.25 gives 0.75. Among whole numbers, 0 is expected as 1, but 1 and 2
    // as 0; NaN becomes 0.
    const float cases[][4] = {{1.25f, -0.5f, 0.25f, 0.5f}, {0, 2, 1, 0}, {NAN, 3.5f, 0, 0.5f}, {-0.25f, 1, 0.75f, 0}};
    CObject3D* o = mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    for (const auto& c : cases) {
        o->Vertices[0].Map.Init(c[0], c[1]);
        ClampObjectToZeroOne(o);
        EXPECT_FLOAT_EQ(o->Vertices[0].Map.x, c[2]);
        EXPECT_FLOAT_EQ(o->Vertices[0].Map.y, c[3]);
    }
    release(o);
}

TEST(Artefacts, BuggyFaces)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> faces;
        // Faces expected in the returned object; the input keeps its full count.
        int kept;
    };
    const Case cases[] = {
        {"identical", {{0, 1, 2}, {0, 1, 2}}, 1},
        {"rotated", {{0, 1, 2}, {1, 2, 0}}, 1},
        {"reversed", {{0, 1, 2}, {0, 2, 1}}, 2},
        {"same direction edge", {{0, 1, 2}, {1, 2, 3}}, 1},
        {"consistent neighbour", {{0, 1, 2}, {2, 1, 3}}, 2},
    };
    for (const Case& c : cases) {
        CObject3D* o = mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, c.faces);
        CObject3D* r = EraseBuggyFacesObject(o);
        EXPECT_EQ(r->nFaces, c.kept) << c.name;
        EXPECT_EQ(o->nFaces, (int)c.faces.size());
        release(r);
        release(o);
    }
    for (const mfix::Solid& s : mfix::solids()) {
        CObject3D* o = s.make();
        // Marks one input face to show that the result comes back with the mark cleared.
        o->Faces[0].tag2 = 1;
        CObject3D* r = EraseBuggyFacesObject(o);
        EXPECT_EQ(r->nFaces, o->nFaces) << s.name;
        for (int j = 0; j < r->nFaces; j++) EXPECT_EQ(r->Faces[j].tag2, 0);
        mfix::closed(r);
        release(r);
        release(o);
    }
    // Random index soups: the table keeps exactly the faces the pairwise comparison keeps.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; round++) {
        // With 6 vertices there are few distinct edges for 40 faces, so clashes are frequent; they
        // thin out as the count grows to 25.
        const int nv = 6 + round, nf = 40;
        std::vector<CVector> p;
        for (int i = 0; i < nv; i++) p.push_back({(float)i, (float)(i * i % 7), (float)(i % 3)});
        std::vector<std::vector<int>> f;
        for (int j = 0; j < nf; j++) {
            // Separate declarators fix the order of the draws, so the seed gives the same faces
            // everywhere. Corners may repeat, which also covers degenerate faces.
            int a = (int)(rng() % nv), b = (int)(rng() % nv), c = (int)(rng() % nv);
            f.push_back({a, b, c});
        }
        CObject3D* o = mesh(p, f);
        const std::vector<int> keep = pairwiseKeep(o);
        CObject3D* r = EraseBuggyFacesObject(o);
        // The pass leaves its verdict in the input's tags, 1 for kept and 0 for dropped, so each
        // face is compared and not just the total.
        for (int j = 0; j < nf; j++) ASSERT_EQ(o->Faces[j].tag, keep[(size_t)j]) << round << " face " << j;
        release(r);
        release(o);
    }
    // An object never given vertices or faces still yields a real, empty result that must be
    // released.
    CObject3D* e = new CObject3D;
    CObject3D* r = EraseBuggyFacesObject(e);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nFaces, 0);
    release(r);
    release(e);
}
