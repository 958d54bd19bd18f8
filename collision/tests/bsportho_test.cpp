#include "collision/bsportho.h"

#include "mesh/vecops.h"
#include "solidcheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <array>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// A mesh of separate triangles given by their corners.
CObject3D* triangles(const std::vector<std::array<CVector, 3>>& tris)
{
    CObject3D* o = new CObject3D;
    o->Init(3 * (int)tris.size(), (int)tris.size());
    // Records start as zero bytes: the grouping compares texture, lightmap and tag fields.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3 * tris.size());
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * tris.size());
    for (size_t i = 0; i < tris.size(); i++) {
        for (int k = 0; k < 3; k++) o->Vertices[3 * i + k].Stok = tris[i][k];
        o->Faces[i].Init(3 * (int)i, 3 * (int)i + 1, 3 * (int)i + 2);
        o->Faces[i].tag = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// n unit squares (two faces each, faces 2k and 2k + 1) in the plane z = 0 at x = 2k.
CObject3D* row(int n)
{
    std::vector<std::array<CVector, 3>> t;
    for (int k = 0; k < n; k++) {
        float x = 2.0f * k;
        t.push_back({V(x, 0, 0), V(x + 1, 1, 0), V(x + 1, 0, 0)});
        t.push_back({V(x, 0, 0), V(x, 1, 0), V(x + 1, 1, 0)});
    }
    return triangles(t);
}

std::vector<int> items(const CList<int>* l)
{
    std::vector<int> v;
    for (const CElement<int>* e = l ? l->first : nullptr; e; e = e->next) v.push_back(e->data);
    return v;
}

int leaves(const CBSPOrthoNode* n)
{
    if (!n) return 0;
    if (n->kind != 1) return 1;
    return leaves(n->left) + leaves(n->right);
}

bool splitsOn(const CBSPOrthoNode* n, int axis)
{
    if (!n || n->kind != 1) return false;
    float c[3] = {n->normal.x, n->normal.y, n->normal.z};
    return c[axis] == 1.0f || splitsOn(n->left, axis) || splitsOn(n->right, axis);
}

CMatrix identity()
{
    CMatrix m;
    m.Id();
    return m;
}

}  // namespace

TEST(BspOrtho, LeavesWithoutSplits)
{
    struct Case {
        int depth;
        int squares;
        float scale;
    } cases[] = {{0, 4, 1.0f}, {5, 1, 1.0f}, {6, 3, 0.1f}};  // depth 0, a single square, a small set
    for (const Case& c : cases) {
        CObject3D* o = row(c.squares);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, c.scale);
        CBSPOrtho t;
        if (c.squares == 1) {
            // A single face: one leaf holding it.
            CList<int> one;
            one.Add(0);
            t.root = t.BuildNode(c.depth, &one, o, 0);
        } else {
            t.Build(c.depth, o);
        }
        ASSERT_NE(t.root, nullptr);
        EXPECT_EQ(t.root->kind, 2);
        EXPECT_EQ((int)items(t.root->faces).size(), c.squares == 1 ? 1 : o->nFaces);
        dropMesh(o);
    }
}

TEST(BspOrtho, StraddlingSetMovesToTheNextAxis)
{
    // Two long faces crossing the mean on x, apart on y.
    CObject3D* o = triangles({{V(-5, 0, 0), V(5, 0.1f, 0), V(5, 0, 0)}, {V(-5, 3, 0), V(5, 3.1f, 0), V(5, 3, 0)}});
    CBSPOrtho t;
    t.Build(4, o);
    ASSERT_NE(t.root, nullptr);
    ASSERT_EQ(t.root->kind, 1);
    EXPECT_EQ(t.root->normal.y, 1.0f);
    EXPECT_EQ(items(t.root->left->faces), std::vector<int>{1});
    EXPECT_EQ(items(t.root->right->faces), std::vector<int>{0});
    dropMesh(o);
}

TEST(BspOrtho, HorizontalBuilds)
{
    // A column of squares along y: the 2D face build never splits on y.
    std::vector<std::array<CVector, 3>> tris;
    for (int k = 0; k < 6; k++) tris.push_back({V(0, 2.0f * k, 0), V(0.3f, 2.0f * k + 1, 0), V(0.3f, 2.0f * k, 0)});
    CObject3D* o = triangles(tris);
    BUILD_ORHOBSP_2D = 1;
    CBSPOrtho t;
    t.Build(8, o);
    EXPECT_FALSE(splitsOn(t.root, 1));
    EXPECT_EQ(t.root->kind, 2);
    t.Free();
    BUILD_ORHOBSP_2D = 0;
    t.Build(8, o);
    EXPECT_TRUE(splitsOn(t.root, 1));
    t.Free();
    dropMesh(o);

    // The figure build splits its root across y and never again on y.
    std::vector<std::array<CVector, 3>> g;
    for (int k = 0; k < 8; k++)
        g.push_back({V(3.0f * (k % 4), 2.0f * (k / 4), 3.0f * (k % 2)), V(3.0f * (k % 4) + 1, 2.0f * (k / 4), 3.0f * (k % 2)),
                     V(3.0f * (k % 4), 2.0f * (k / 4), 3.0f * (k % 2) + 1)});
    o = triangles(g);
    BUILD_ORHOBSP_2D = 1;
    t.BuildWithFigures(6, o);
    BUILD_ORHOBSP_2D = 0;
    ASSERT_NE(t.root, nullptr);
    ASSERT_EQ(t.root->kind, 1);
    EXPECT_EQ(t.root->normal.y, 1.0f);
    EXPECT_FALSE(splitsOn(t.root->left, 1));
    EXPECT_FALSE(splitsOn(t.root->right, 1));
    dropMesh(o);
}

TEST(BspOrtho, FigureBuildTagsGroupsAndOutlines)
{
    CObject3D* box = makeBox(2, 2, 2, 0, 0, 0);
    for (int i = 0; i < box->nFaces; i++) box->Faces[i].tag = i == 3 ? -1 : 7;
    CBSPOrtho t;
    t.BuildWithFigures(4, box);
    ASSERT_NE(t.Groups, nullptr);
    // The two faces of a side share a plane; face 3 differs by its saved tag.
    EXPECT_EQ(t.Groups->count, 7);
    for (int i = 0; i < box->nFaces; i++) EXPECT_EQ(box->Faces[i].tag, i == 3 ? 65535 : 7);
    int withSquare = 0;
    for (CElement<CFaceGROUP>* g = t.Groups->first; g; g = g->next) {
        ASSERT_EQ(g->data.figures->count, 1);
        withSquare += g->data.figures->first->data.List.count == 4;
        CList<EdgeG> edges;
        t.EdgesGroup(&g->data, &edges, box->Vertices);
        t.EdgesGroup(&g->data, &edges, box->Vertices);  // the same outline again: every edge shared
        for (CElement<EdgeG>* e = edges.first; e; e = e->next) EXPECT_EQ(e->data.state, 2);
    }
    EXPECT_EQ(withSquare, 5);  // the five sides whose two faces share their tag
    CList<CFaceGROUP*>* all = t.GetGroupList();
    EXPECT_EQ(all->count, 7);
    t.Free();

    for (int i = 0; i < box->nFaces; i++) box->Faces[i].tag = 0;
    t.BuildWithFigures2(0, box);
    EXPECT_EQ(t.root, nullptr);
    EXPECT_EQ(t.Groups->count, 0);
    EXPECT_EQ(t.GetGroupList()->count, 0);
    for (int i = 0; i < box->nFaces; i++) EXPECT_EQ(box->Faces[i].tag, 0);
    dropMesh(box);
}

TEST(BspOrtho, SphereQueries)
{
    CObject3D* o = row(8);  // x from 0 to 15, mean 7.5
    CBSPOrtho t;
    t.Build(6, o);
    ASSERT_EQ(t.root->kind, 1);
    ASSERT_EQ(t.root->normal.x, 1.0f);
    CMatrix id = identity();

    // Wholly on the positive side: only faces of the left subtree (x > mean).
    CVector c = V(13.5f, 0.5f, 0);
    std::vector<int> r = items(t.GetFaceList(c, 0.4f, id));
    ASSERT_FALSE(r.empty());
    for (int f : r) EXPECT_GE(f, 8);

    // On the split plane with radius 0: both sides are walked.
    CVector m = V(-t.root->d, 0.5f, 0);
    r = items(t.GetFaceList(m, 0.0f, id));
    bool low = false, high = false;
    for (int f : r) (f < 8 ? low : high) = true;
    EXPECT_TRUE(low && high);
    EXPECT_EQ(std::set<int>(r.begin(), r.end()).size(), r.size());

    // A large sphere reaches every leaf; each face once.
    CVector all = V(7.5f, 0.5f, 0);
    r = items(t.GetFaceList(all, 100.0f, id));
    EXPECT_EQ((int)r.size(), o->nFaces);

    // Through the mesh's matrix: the same query with the mesh moved by (100, 0, 0).
    CMatrix moved = identity();
    moved.Translation(100, 0, 0);
    CVector cw = V(113.5f, 0.5f, 0);
    EXPECT_EQ(items(t.GetFaceList(cw, 0.4f, moved)), items(t.GetFaceList(c, 0.4f, id)));

    // Slots keep their own results; a bad slot gives none.
    CList<int>* s1 = t.GetFaceList(c, 0.4f, id, 1);
    CList<int>* s2 = t.GetFaceList(all, 100.0f, id, 2);
    EXPECT_EQ(items(s1), items(t.GetFaceList(c, 0.4f, id)));
    EXPECT_EQ((int)items(s2).size(), o->nFaces);
    CList<int>* s1b = t.GetFaceList(all, 100.0f, id, 1);
    EXPECT_EQ((int)items(s1b).size(), o->nFaces);
    EXPECT_EQ(t.GetFaceList(c, 0.4f, id, 64), nullptr);
    EXPECT_EQ(t.GetFaceList(c, 0.4f, id, -1), nullptr);

    // The slot vectors give the lists' faces in their order, a smaller query after a larger one
    // included, and keep their results apart from the lists and from each other.
    const std::vector<int>* v1 = t.GetSlotFaces(all, 100.0f, id, 1);
    EXPECT_EQ(*v1, items(t.GetFaceList(all, 100.0f, id, 1)));
    EXPECT_EQ(*t.GetSlotFaces(cw, 0.4f, moved, 1), items(t.GetFaceList(c, 0.4f, id, 3)));
    EXPECT_EQ(*t.GetSlotFaces(m, 0.0f, id, 2), items(t.GetFaceList(m, 0.0f, id)));
    EXPECT_EQ(*v1, items(t.GetFaceList(c, 0.4f, id)));
    EXPECT_EQ(t.GetSlotFaces(c, 0.4f, id, 64), nullptr);
    EXPECT_EQ(t.GetSlotFaces(c, 0.4f, id, -1), nullptr);
    dropMesh(o);
}

TEST(BspOrtho, SlottedQueriesFromThreads)
{
    CObject3D* o = row(32);
    CBSPOrtho t;
    t.Build(8, o);
    CMatrix id = identity();
    std::vector<std::vector<int>> expected(8);
    for (int k = 0; k < 8; k++) {
        CVector c = V(8.0f * k, 0.5f, 0);
        expected[k] = items(t.GetFaceList(c, 3.0f, id));
    }
    std::vector<std::thread> th;
    std::vector<int> ok(8, 0);
    for (int k = 0; k < 8; k++)
        th.emplace_back([&, k] {
            int good = 1;
            for (int rep = 0; rep < 200; rep++) {
                CVector c = V(8.0f * k, 0.5f, 0);
                good &= items(t.GetFaceList(c, 3.0f, id, k)) == expected[k];
                good &= *t.GetSlotFaces(c, 3.0f, id, k) == expected[k];
            }
            ok[k] = good;
        });
    for (std::thread& x : th) x.join();
    for (int k = 0; k < 8; k++) EXPECT_EQ(ok[k], 1) << k;
    dropMesh(o);
}

TEST(BspOrtho, FivePointQueries)
{
    CObject3D* o = row(8);
    CBSPOrtho t;
    t.Build(6, o);
    CMatrix id = identity();
    float m = -t.root->d;
    CVector on[5] = {V(m, 0, 0), V(m, 1, 0), V(m, 0, 1), V(m, 1, 1), V(m, 0.5f, 3)};
    std::vector<int> r = items(t.FrustumGetFaceList(on, id));
    ASSERT_FALSE(r.empty());
    for (int f : r) EXPECT_LT(f, 8);  // all on the plane: the negative side only
    CVector wide[5] = {V(0.5f, 0.5f, 0), V(14.5f, 0.5f, 0), V(0.5f, 0.5f, 1), V(14.5f, 0.5f, 1), V(7, 0.5f, 2)};
    r = items(t.FrustumGetFaceList(wide, id));
    EXPECT_EQ((int)r.size(), o->nFaces);
    EXPECT_EQ(std::set<int>(r.begin(), r.end()).size(), r.size());
    t.Free();

    // Groups: one big face straddling x = mean sits in both halves but is listed once.
    std::vector<std::array<CVector, 3>> tris;
    for (int k = 0; k < 6; k++) tris.push_back({V(4.0f * k, 0, 1.0f * k), V(4.0f * k + 1, 0, 1.0f * k), V(4.0f * k, 1, 1.0f * k)});
    tris.push_back({V(-1, 5, 9), V(30, 5, 9), V(-1, 6, 9)});
    CObject3D* g = triangles(tris);
    t.BuildWithFigures(4, g);
    ASSERT_EQ(t.root->kind, 1);
    CVector span[5] = {V(-1, -1, -1), V(40, 7, 10), V(-1, 7, 10), V(40, -1, -1), V(20, 3, 5)};
    CList<CFaceGROUP*>* groups = t.FrustumGetGroupList(span, id);
    std::vector<int> numbers;
    for (CElement<CFaceGROUP*>* e = groups->first; e; e = e->next) numbers.push_back(e->data->number);
    EXPECT_EQ((int)numbers.size(), 7);
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size());
    t.clean();
    dropMesh(g);
    dropMesh(o);
}

// Vertical quads turned about one axis all cross every plane through their mean: a split puts
// every group on both sides and is dropped, so a deep build stays small and fast.
TEST(BspOrtho, FigureBuildDropsPlanesThatSeparateNothing)
{
    std::vector<std::array<CVector, 3>> tris;
    const int n = 399;
    for (int k = 0; k < n; k++) {
        float a = 3.14159265f * (float)k / (float)n, c = std::cos(a), s = std::sin(a);
        CVector p0 = V(-c, 0, -s), p1 = V(c, 0, s), p2 = V(c, 1, s), p3 = V(-c, 1, -s);
        tris.push_back({p0, p1, p2});
        tris.push_back({p0, p2, p3});
    }
    CObject3D* o = triangles(tris);
    CBSPOrtho t;
    t.BuildWithFigures(15, o);
    ASSERT_NE(t.root, nullptr);
    EXPECT_LE(leaves(t.root), 8);
    CMatrix id = identity();
    CVector centre = V(0, 0.5f, 0);
    std::vector<int> r = items(t.GetFaceList(centre, 0.1f, id));
    EXPECT_EQ(std::set<int>(r.begin(), r.end()).size(), (size_t)o->nFaces);
    t.Free();
    dropMesh(o);
}

// A pyramid from an apex through a far quad, the apex on a split plane: the walk lists every
// face whose centre lies inside the pyramid, as a scan of all faces finds them.
TEST(BspOrtho, FivePointWalkWithTheApexOnASplitPlane)
{
    std::mt19937 rng(205);
    std::uniform_real_distribution<float> u(0, 16), h(-2, 2);
    std::vector<std::array<CVector, 3>> tris;
    for (int k = 0; k < 300; k++) {
        CVector c = V(u(rng), u(rng) * 0.5f, u(rng));
        tris.push_back({c, V(c.x + 0.4f, c.y + h(rng) * 0.1f, c.z), V(c.x, c.y + 0.3f, c.z + 0.4f)});
    }
    CObject3D* o = triangles(tris);
    CBSPOrtho t;
    t.Build(8, o);
    ASSERT_EQ(t.root->kind, 1);
    CMatrix id = identity();
    int checked = 0;
    for (int k = 0; k < 40; k++) {
        // Walk to a random split node and put the apex on its plane.
        const CBSPOrthoNode* n = t.root;
        for (int d = 0; d < k % 4 && n->left && n->left->kind == 1; d++) n = (k & (4 << d)) ? n->left : n->right;
        if (!n || n->kind != 1) continue;
        CVector apex = V(u(rng), u(rng) * 0.5f, u(rng));
        float s = vdot(n->normal, apex) + n->d;
        apex = vsub(apex, vscale(n->normal, s));  // on the plane
        CVector dir = V(h(rng), h(rng), h(rng));
        CVector base = vadd(apex, vscale(dir, 4));
        CVector e1 = V(3, 0, 0), e2 = V(0, 0, 3);
        CVector pts[5] = {apex, vsub(vsub(base, e1), e2), vsub(vadd(base, e1), e2), vadd(vadd(base, e1), e2),
                          vadd(vsub(base, e1), e2)};
        std::vector<int> got = items(t.FrustumGetFaceList(pts, id));
        std::set<int> listed(got.begin(), got.end());
        // Inside the pyramid: behind its four sides and its base.
        CVector c0 = vscale(vadd(vadd(pts[1], pts[2]), vadd(pts[3], pts[4])), 0.25f);
        CVector centre = vscale(vadd(c0, vscale(apex, 0.25f)), 0.8f);
        auto insidePyramid = [&](const CVector& p) {
            for (int i = 1; i <= 4; i++) {
                CVector a = pts[i], b = pts[i % 4 + 1];
                CVector nrm = vcross(vsub(a, apex), vsub(b, apex));
                float sp = vdot(nrm, vsub(p, apex)), sc = vdot(nrm, vsub(centre, apex));
                if (sp * sc < 0) return false;
            }
            CVector nb = vcross(vsub(pts[2], pts[1]), vsub(pts[3], pts[1]));
            return vdot(nb, vsub(p, pts[1])) * vdot(nb, vsub(apex, pts[1])) >= 0;
        };
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& fc = o->Faces[f];
            CVector c = vscale(vadd(vadd(o->Vertices[fc.v0].Stok, o->Vertices[fc.v1].Stok), o->Vertices[fc.v2].Stok), 1.0f / 3);
            if (!insidePyramid(c)) continue;
            checked++;
            EXPECT_TRUE(listed.count(f)) << "face " << f << " case " << k;
        }
    }
    EXPECT_GT(checked, 20);
    t.Free();
    dropMesh(o);
}
