#include "collision/bsplight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "mesh/vecops.h"
#include "scene/stream/datacontainer.h"

namespace {

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// Appends a plane record with one big triangle lying in it.
void addPlane(CList<CTriangles>& l, CVector n, CVector p, CTriangle t, int flag = 0)
{
    CTriangles* q = l.InsertLast();
    q->N = n;
    q->P = p;
    q->flag = flag;
    q->Triangles.Add(t);
}

CTriangle tri(CVector a, CVector b, CVector c)
{
    CTriangle t;
    t.p0 = a;
    t.p1 = b;
    t.p2 = c;
    return t;
}

int countNodes(const CBSPLightNode* n)
{
    if (!n) return 0;
    return 1 + countNodes(n->left) + countNodes(n->right);
}

bool sameTree(const CBSPLightNode* a, const CBSPLightNode* b)
{
    if (!a || !b) return a == b;
    if (a->kind != b->kind || a->flag != b->flag) return false;
    if (a->kind == -1 && (a->a != b->a || a->b != b->b || a->c != b->c || a->d != b->d)) return false;
    return sameTree(a->left, b->left) && sameTree(a->right, b->right);
}

// Two planes: x = 0 (normal +x, front x >= 0 is shadow side) and y = 0 whose fragment lies
// wholly at x > 0, so it is inserted in the front subtree only.
void twoPlanes(CList<CTriangles>& l)
{
    addPlane(l, V(2, 0, 0), V(0, 0, 0), tri(V(0, -5, -5), V(0, 5, -5), V(0, 0, 5)));
    addPlane(l, V(0, 1, 0), V(0, 0, 0), tri(V(1, 0, -5), V(5, 0, -5), V(3, 0, 5)), 1);
}

TEST(BSPLight, SinglePlaneGivesShadowFrontAndLitBack)
{
    CList<CTriangles> l;
    addPlane(l, V(0, 0, 3), V(0, 0, 1), tri(V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)));
    CBSPLight bsp;
    bsp.Add(&l, V(0, 0, 10));
    ASSERT_EQ(bsp.Trees.count, 1);
    CBSPLightNode* r = bsp.Trees.first->data;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, -1);
    EXPECT_FLOAT_EQ(r->c, 1.0f);
    EXPECT_FLOAT_EQ(r->d, -1.0f);
    EXPECT_EQ(r->left->kind, 0);
    EXPECT_EQ(r->right->kind, 1);
    EXPECT_FALSE(bsp.Lighted(V(0, 0, 2)));
    EXPECT_FALSE(bsp.Lighted(V(0, 0, 1)));            // on the plane: front
    EXPECT_FALSE(bsp.Lighted(V(0, 0, 1 - 0.5e-5f)));  // within SMALLF behind it: still front
    EXPECT_TRUE(bsp.Lighted(V(0, 0, 0)));
}

TEST(BSPLight, EmptyListAddsANullRoot)
{
    CList<CTriangles> l;
    CBSPLight bsp;
    bsp.Add(&l, V(0, 0, 0));
    ASSERT_EQ(bsp.Trees.count, 1);
    EXPECT_EQ(bsp.Trees.first->data, nullptr);
    EXPECT_TRUE(bsp.Lighted(V(1, 2, 3)));
    CBSPLight none;
    EXPECT_TRUE(none.Lighted(V(1, 2, 3)));
    EXPECT_FALSE(bsp.RootLight(nullptr, V(0, 0, 0)));
    EXPECT_TRUE(bsp.RootShadow(nullptr, V(0, 0, 0)));
    EXPECT_FALSE(bsp.RootExtShadowVolume(nullptr, V(0, 0, 0)));
}

TEST(BSPLight, PlaneIsInsertedOnlyWhereItsFragmentsLie)
{
    CList<CTriangles> l;
    twoPlanes(l);
    CBSPLight bsp;
    CBSPLightNode* r = bsp.Build(&l, V(0, 0, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->left->kind, -1);   // y = 0 plane in front of x = 0
    EXPECT_EQ(r->left->flag, 1);
    EXPECT_EQ(r->right->kind, 1);   // nothing behind: lit leaf
    EXPECT_EQ(countNodes(r), 5);
    EXPECT_TRUE(bsp.RootLight(r, V(-1, 1, 0)));
    EXPECT_TRUE(bsp.RootLight(r, V(1, -1, 0)));
    EXPECT_TRUE(bsp.RootShadow(r, V(1, 1, 0)));
    // Straddling fragment: inserted on both sides.
    CList<CTriangles> l2;
    addPlane(l2, V(1, 0, 0), V(0, 0, 0), tri(V(0, -5, -5), V(0, 5, -5), V(0, 0, 5)));
    addPlane(l2, V(0, 1, 0), V(0, 0, 0), tri(V(-3, 0, -5), V(5, 0, -5), V(3, 0, 5)));
    CBSPLight bsp2;
    CBSPLightNode* r2 = bsp2.Build(&l2, V(0, 0, 0));
    EXPECT_EQ(r2->left->kind, -1);
    EXPECT_EQ(r2->right->kind, -1);
}

struct SplitCase {
    const char* name;
    CTriangle t;
    int front, back;
};

TEST(BSPLight, TriangleSplitter)
{
    // Plane z = 0, front z >= -1e-5.
    const SplitCase cases[] = {
        {"in plane", tri(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), 1, 0},
        {"just behind", tri(V(0, 0, -0.5e-5f), V(1, 0, -0.5e-5f), V(0, 1, -0.5e-5f)), 1, 0},
        {"behind", tri(V(0, 0, -1), V(1, 0, -1), V(0, 1, -1)), 0, 1},
        {"crossing", tri(V(0, 0, -1), V(1, 0, 1), V(0, 1, 1)), 2, 1},
        {"plane through a corner", tri(V(0, 0, 0), V(1, 0, 1), V(1, 0, -1)), 2, 1},
        {"cut through two corners", tri(V(0, 0, 0), V(1, 0, 0), V(0, 1, -1)), 0, 1},
    };
    for (const SplitCase& c : cases) {
        CList<CTriangle> f, b;
        CTriangle t = c.t;
        DecoupeTRIANGLE3(-1.0f, nullptr, nullptr, &t, 0, 0, 1, 0, &f, &b);
        EXPECT_EQ(f.count, c.front) << c.name;
        EXPECT_EQ(b.count, c.back) << c.name;
    }
    // A corner within the tolerance of the plane lies on it: the cut through its edge is the
    // corner itself, whose flat piece the builder drops, rather than a sliver thinner than the
    // tolerance.
    for (float z : {0.0f, 3e-6f, -3e-6f}) {
        CTriangle t = tri(V(0, 0, z), V(1, 0, 1), V(1, 0, -1));
        CList<CTriangle> f, b;
        DecoupeTRIANGLE3(-1.0f, nullptr, nullptr, &t, 0, 0, 1, 0, &f, &b);
        EXPECT_EQ(f.count, 2) << z;
        EXPECT_EQ(b.count, 1) << z;
        DropFlatPieces(&f);
        DropFlatPieces(&b);
        EXPECT_EQ(f.count, 1) << z;
        EXPECT_EQ(b.count, 1) << z;
    }
    // A cut hugging the corners keeps the triangle whole, placed by its centre.
    CTriangle t = tri(V(0, 0, 0), V(1, 0, 0), V(0, 1, -3e-5f));
    CList<CTriangle> f, b;
    DecoupeTRIANGLE3(-1.0f, nullptr, nullptr, &t, 0, 0, 1, 0, &f, &b);
    EXPECT_EQ(f.count + b.count, 1);
}

TEST(BSPLight, TestSurfaceAndCentreSide)
{
    CTriangles A, B;
    A.N = V(0, 0, 1);
    A.P = V(0, 0, 0);
    B.N = V(0, 0, 1);
    EXPECT_EQ(TestSurface(&A, &B), 2);
    B.Triangles.Add(tri(V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)));
    EXPECT_EQ(TestSurface(&A, &B), 1);
    B.Triangles.Add(tri(V(0, 0, -1), V(1, 0, 1), V(0, 1, 1)));
    EXPECT_EQ(TestSurface(&A, &B), 3);
    B.flag = 1;
    EXPECT_EQ(TestSurface(&A, &B), 2);
    CTriangle t = tri(V(0, 0, -1e-5f), V(1, 0, -1e-5f), V(0, 1, -1e-5f));
    EXPECT_FALSE(CotePlusTriangle(&t, 0, 0, 1, 0));
}

TEST(BSPLight, DuplicateSharesAndFreeKeepsTheOwnersTrees)
{
    CList<CTriangles> l;
    twoPlanes(l);
    CBSPLight owner;
    owner.Add(&l, V(0, 0, 0));
    CBSPLight worker;
    worker.Duplicate(nullptr);
    EXPECT_EQ(worker.Trees.count, 0);
    EXPECT_FALSE(worker.Shared);
    worker.Duplicate(&owner);
    EXPECT_TRUE(worker.Shared);
    ASSERT_EQ(worker.Trees.count, 1);
    EXPECT_EQ(worker.Trees.first->data, owner.Trees.first->data);
    EXPECT_FALSE(worker.Lighted(V(1, 1, 0)));
    worker.Free();
    EXPECT_FALSE(worker.Shared);
    EXPECT_EQ(worker.Trees.count, 0);
    EXPECT_FALSE(owner.Lighted(V(1, 1, 0)));  // still usable (ASan would see a use after free)
    EXPECT_TRUE(owner.Lighted(V(-1, 1, 0)));
}

TEST(BSPLight, SegmentAndExtendedQueries)
{
    CList<CTriangles> l;
    addPlane(l, V(0, 0, 1), V(0, 0, 0), tri(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)));
    CBSPLight bsp;
    CBSPLightNode* r = bsp.Build(&l, V(0, 0, 0));
    // One end on the plane, the other in front: front only (shadow).
    EXPECT_TRUE(__RootShadow(r, V(0, 0, 0), V(0, 0, 1)));
    // Both behind: lit.
    EXPECT_FALSE(__RootShadow(r, V(0, 0, -1), V(0, 0, -2)));
    // One end on the plane, the other behind: product 0, not both in front: back (lit).
    EXPECT_FALSE(__RootShadow(r, V(0, 0, 0), V(0, 0, -1)));
    // Crossing: touches the shadow side.
    EXPECT_TRUE(__RootShadow(r, V(0, 0, -1), V(0, 0, 1)));
    // Ordinary planes explore both sides, so some lit leaf is always found.
    EXPECT_TRUE(bsp.RootExtShadowVolume(r, V(0, 0, 5)));
    r->flag = 1;  // a portal plane follows the point
    EXPECT_FALSE(bsp.RootExtShadowVolume(r, V(0, 0, 5)));
    EXPECT_TRUE(bsp.RootExtShadowVolume(r, V(0, 0, -5)));
    r->flag = 2;
    EXPECT_FALSE(bsp.RootExtShadowVolume(r, V(0, 0, -5)));
    r->flag = 0;
    // Quads: wholly behind the plane is lit; one reaching z >= 0 is not.
    EXPECT_FALSE(bsp.RootShadowedQuad(r, V(0, 0, -1), V(1, 0, -1), V(1, 1, -1), V(0, 1, -1)));
    EXPECT_TRUE(bsp.RootShadowedQuad(r, V(0, 0, -1), V(0, 0, 1), V(1, 0, 1), V(1, 0, -1)));
    // The far edge (u = 1) is never sampled.
    EXPECT_FALSE(bsp.RootShadowedQuad(r, V(0, 0, -1), V(0, 0, 0), V(1, 0, 0), V(1, 0, -1)));
    EXPECT_TRUE(bsp.RootShadowedQuad(nullptr, V(0, 0, -1), V(0, 0, 0), V(1, 0, 0), V(1, 0, -1)));
}

TEST(BSPLight, ObjectInShadowSamplesTheEdges)
{
    CList<CTriangles> l;
    addPlane(l, V(0, 0, 1), V(0, 0, 0), tri(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)));
    CBSPLight bsp;
    CBSPLightNode* r = bsp.Build(&l, V(0, 0, 0));
    CObject3D o;
    o.Init(3, 1);
    o.Vertices[0].Stok = V(0, 0, -1);
    o.Vertices[1].Stok = V(1, 0, -1);
    o.Vertices[2].Stok = V(0, 1, -1);
    o.Faces[0].Init(0, 1, 2);
    o.Coo = V(0, 0, 0);
    o.Rot = V(0, 0, 0);
    o.SetFaces();
    EXPECT_FALSE(bsp.ObjectInShadow(r, &o));  // no edge table: no samples
    o.EdgesD = new EdgeListD();
    o.EdgesD->Init(3);
    o.EdgesD->AddEdge3(0, 1);
    o.EdgesD->AddEdge3(1, 2);
    o.EdgesD->AddEdge3(2, 0);
    EXPECT_FALSE(bsp.ObjectInShadow(r, &o));
    o.Coo = V(0, 0, 1.5f);  // moved through the plane
    EXPECT_TRUE(bsp.ObjectInShadow(r, &o));
    o.Free();
}

std::vector<unsigned char> bytesOf(CDataContainer& c)
{
    int n = c.getLength();
    const char* p = c.getData();
    return std::vector<unsigned char>(p, p + n);
}

void readerOf(CDataReader& r, const std::vector<unsigned char>& b)
{
    r.get(reinterpret_cast<const char*>(b.data()), (int)b.size());
}

TEST(BSPLight, SaveLoadRoundTrip)
{
    CList<CTriangles> l;
    twoPlanes(l);
    addPlane(l, V(0, 0, 1), V(0, 0, 2), tri(V(-5, -5, 2), V(5, -5, 2), V(0, 5, 2)));
    CBSPLight bsp;
    bsp.Add(&l, V(0, 0, 0));
    CList<CTriangles> empty;
    bsp.Add(&empty, V(0, 0, 0));  // a null root saves as a count of 0
    CBSPLightNode* r = bsp.Trees.first->data;
    int nodes = countNodes(r);
    int splits = (nodes - 1) / 2, leaves = nodes - splits;

    CDataContainer c;
    ASSERT_EQ(bsp.SaveBsp(&c), BSP_SAVE_OK);
    std::vector<unsigned char> b = bytesOf(c);
    ASSERT_EQ((int)b.size(), 2 + 2 + 22 * splits + 6 * leaves + 2);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], nodes);
    EXPECT_EQ(b[4], 0xFF);  // root is a split node
    EXPECT_EQ(b[6], 1);     // its left child is node 1
    EXPECT_EQ(b[7], 0);

    CDataReader in;
    readerOf(in, b);
    CBSPLight back;
    ASSERT_EQ(back.LoadBsp(&in), BSP_LOAD_OK);
    ASSERT_EQ(back.Trees.count, 1);  // the null root is not loaded back
    EXPECT_TRUE(sameTree(r, back.Trees.first->data));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-4, 4);
    for (int i = 0; i < 200; i++) {
        CVector p = V(u(rng), u(rng), u(rng));
        EXPECT_EQ(bsp.RootLight(r, p), back.RootLight(back.Trees.first->data, p));
    }
}

TEST(BSPLight, SaveFormOfEmptyAndLeafOnlyTrees)
{
    CBSPLight none;
    CDataContainer c;
    ASSERT_EQ(none.SaveBsp(&c), BSP_SAVE_OK);
    EXPECT_EQ(bytesOf(c), (std::vector<unsigned char>{0, 0}));
    CDataReader in;
    readerOf(in, bytesOf(c));
    EXPECT_EQ(none.LoadBsp(&in), BSP_LOAD_OK);
    EXPECT_EQ(none.Trees.count, 0);

    CBSPLight leaf;
    CBSPLightNode* n = new CBSPLightNode();
    n->kind = 1;
    leaf.Trees.Add(n);
    CDataContainer c2;
    ASSERT_EQ(leaf.SaveBsp(&c2), BSP_SAVE_OK);
    EXPECT_EQ(bytesOf(c2), (std::vector<unsigned char>{1, 0, 1, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

struct BadInput {
    const char* name;
    std::vector<unsigned char> bytes;
    BspLoadResult expected;
};

TEST(BSPLight, LoadRejectsMalformedInput)
{
    const float one = 1.0f;
    unsigned char f[4];
    std::memcpy(f, &one, 4);
    auto split = [&](int l, int r) {
        return std::vector<unsigned char>{0xFF, 0, (unsigned char)l, (unsigned char)(l >> 8), (unsigned char)r,
                                          (unsigned char)(r >> 8), f[0], f[1], f[2], f[3], 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0};
    };
    auto leaf = [](int k) { return std::vector<unsigned char>{(unsigned char)k, 0, 0xFF, 0xFF, 0xFF, 0xFF}; };
    auto cat = [](std::initializer_list<std::vector<unsigned char>> parts) {
        std::vector<unsigned char> r;
        for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
        return r;
    };
    auto prefix = [](std::vector<unsigned char> v, size_t n) {
        v.resize(n);
        return v;
    };
    std::vector<unsigned char> head = {1, 0, 3, 0};
    const BadInput cases[] = {
        {"empty input", {}, BSP_LOAD_TRUNCATED},
        {"tree count without trees", {2, 0}, BSP_LOAD_TRUNCATED},
        {"node count over the input", {1, 0, 0xFF, 0xFF}, BSP_LOAD_TRUNCATED},
        {"cut inside a plane", prefix(cat({head, split(1, 2)}), 12), BSP_LOAD_TRUNCATED},
        {"child index past the table", cat({head, split(1, 3), leaf(0), leaf(1)}), BSP_LOAD_MALFORMED},
        {"child pointing back", cat({head, split(1, 2), leaf(0), split(0, 1)}), BSP_LOAD_MALFORMED},
        {"self loop", cat({head, split(0, 2), leaf(0), leaf(1)}), BSP_LOAD_MALFORMED},
        {"node used twice", cat({head, split(1, 1), leaf(0), leaf(1)}), BSP_LOAD_MALFORMED},
        {"unknown kind", cat({head, split(1, 2), leaf(7), leaf(1)}), BSP_LOAD_MALFORMED},
        {"split node with one child", cat({{1, 0, 2, 0}, split(1, 0xFFFF), leaf(0)}), BSP_LOAD_MALFORMED},
    };
    for (const BadInput& c : cases) {
        CDataReader in;
        if (!c.bytes.empty()) readerOf(in, c.bytes);
        CBSPLight bsp;
        EXPECT_EQ(bsp.LoadBsp(&in), c.expected) << c.name;
        EXPECT_EQ(bsp.Trees.count, 0) << c.name;
    }
    // The good form of the same bytes loads.
    CDataReader in;
    readerOf(in, cat({head, split(1, 2), leaf(0), leaf(1)}));
    CBSPLight bsp;
    EXPECT_EQ(bsp.LoadBsp(&in), BSP_LOAD_OK);
    EXPECT_EQ(bsp.Trees.count, 1);
}

TEST(BSPLight, SaveRefusesTreesPast16Bits)
{
    // A chain of 33,000 split nodes (66,001 nodes): too many for 16-bit indices, and deep enough
    // to need the explicit stacks of the walks and of the release.
    CBSPLight bsp;
    CBSPLightNode* root = new CBSPLightNode();
    CBSPLightNode* n = root;
    for (int i = 0; i < 33000; i++) {
        n->kind = -1;
        n->c = 1.0f;
        n->d = (float)i;
        n->left = new CBSPLightNode();
        n->left->kind = 0;
        n->right = new CBSPLightNode();
        n = n->right;
    }
    n->kind = 1;
    bsp.Trees.Add(root);
    CDataContainer c;
    EXPECT_EQ(bsp.SaveBsp(&c), BSP_SAVE_TOO_MANY_NODES);
    EXPECT_EQ(c.getLength(), 0);
    EXPECT_TRUE(bsp.Lighted(vmake(0, 0, -40000)));
    EXPECT_FALSE(bsp.Lighted(vmake(0, 0, -10.5f)));
}

}  // namespace

// The working vertices of a cut: records numbered in order that stay where they were made while
// thousands more are added (faces hold pointers to them), and that come back zeroed after a Free.
TEST(BSPLight, WorkVerticesStayPutAndComeBackZeroed)
{
    CWorkVertices work;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        const int n = round == 0 ? 3000 : 700;
        std::vector<CVertex*> made;
        for (int i = 0; i < n; i++) {
            CVertex* v = work.InsertLast();
            const CVertex* bytes = v;
            const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
            for (size_t k = 0; k < sizeof *v; k++)
                if (b[k] != 0) {
                    ADD_FAILURE() << "record " << i << " not zeroed at byte " << k;
                    break;
                }
            std::memset(static_cast<void*>(v), 0x5a, sizeof *v);
            v->Stok = vmake((float)i, (float)round, 0.0f);
            v->tag = i;
            made.push_back(v);
        }
        ASSERT_EQ(work.count, n);
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(&work[i], made[(size_t)i]);
            EXPECT_EQ(made[(size_t)i]->tag, i);
            EXPECT_EQ(made[(size_t)i]->Stok.x, (float)i);
        }
        work.Free();
        EXPECT_EQ(work.count, 0);
    }
}
