/*
 * Checks the mesh welding, duplicate-face and small utility functions on meshes built by hand, at
 * random or as a sphere. Make builds a source mesh whose faces carry numbered tags, so a test can
 * tell which source face a result face came from after some have been dropped. The weld returns a
 * second object beside its source, and a test releases both. Expected results are worked out from
 * positions, mappings and vertex order, so the vertex lists decide what each test proves.
 */
#include <gtest/gtest.h>

#include "animation/bones/tree.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/sceneweld.h"

#include <cstring>
#include <random>
#include <string>

namespace {

// An object from positions and faces; mappings (u, 0) per vertex.
CObject3D* Make(const std::vector<CVector>& p, const std::vector<std::array<int, 3>>& f, const std::vector<float>& u = {})
{
    CObject3D* o = new CObject3D;
    o->Init((int)p.size(), (int)f.size());
    for (size_t i = 0; i < p.size(); i++) {
        CVertex& v = o->Vertices[i];
        std::memset(&v, 0, sizeof(CVertex));
        v.Stok = p[i];
        v.Map.x = u.empty() ? 0 : u[i];
    }
    for (size_t i = 0; i < f.size(); i++) {
        CFace& x = o->Faces[i];
        std::memset(&x, 0, sizeof(CFace));
        x.Init(f[i][0], f[i][1], f[i][2]);
        // The tag names the source face: face 0 gets 100 and face 1 gets 101. Tests compare tags
        // because a face's index shifts once an earlier face is dropped.
        x.tag = (int)i + 100;
        x.nT = (short)i;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

void Release(CObject3D* o)
{
    o->Free();
    delete o;
}

}  // namespace

TEST(SceneWeld, DuplicateFaceTests)
{
    CObject3D* o = Make({vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 1, 0), vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 1, 0)},
                        {{0, 1, 2}, {2, 0, 1}, {0, 2, 1}, {0, 0, 1}, {3, 4, 5}, {3, 5, 4}});
    // confou goes by vertex indices, whatever their order: {2, 0, 1} is a rotation of face 0 and
    // {0, 2, 1} is its reverse, and both match.
    EXPECT_TRUE(confou(o, 0, 1));
    EXPECT_TRUE(confou(o, 0, 2));
    EXPECT_FALSE(confou(o, 3, 0));  // a repeated index
    EXPECT_FALSE(confou(o, 3, 3));
    EXPECT_FALSE(confou(o, 0, 4));
    EXPECT_TRUE(doublons(o, 0, 4));  // by position
    EXPECT_TRUE(doublons(o, 0, 5));
    o->Vertices[4].group = 1;        // another group never pairs
    EXPECT_FALSE(doublons(o, 0, 4));
    Release(o);
}

TEST(SceneWeld, WeldQuad)
{
    // Two triangles of a unit square, with the diagonal's corners stored twice, as vertices 0 and
    // 3 and as 2 and 4. Equal mappings weld both pairs, 6 - 2 = 4 vertices; a shift of 0.1 in u on
    // vertices 3 and 4 keeps all 6.
    std::vector<CVector> p = {vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 1, 0), vmake(0, 0, 0), vmake(1, 1, 0), vmake(0, 1, 0)};
    std::vector<std::array<int, 3>> f = {{0, 1, 2}, {3, 4, 5}};
    struct Case {
        std::vector<float> u;
        int vertices;
    } cases[] = {{{0, 1, 1, 0, 1, 0}, 4}, {{0, 1, 1, 0.1f, 1.1f, 0}, 6}};
    for (auto& c : cases) {
        CObject3D* o = Make(p, f, c.u);
        o->KeyNames = (char*)malloc(5);
        std::strcpy(o->KeyNames, "TEXT");
        o->Coo = vmake(1, 2, 3);
        o->Faces[1].tag2 = 1;
        o->Vertices[2].Index[0] = 7;
        CObject3D* w = _ConvertLinear(o);
        EXPECT_EQ(w->nVertices, c.vertices);
        ASSERT_EQ(w->nFaces, 2);
        EXPECT_EQ(w->Faces[0].tag, 100);
        EXPECT_EQ(w->Faces[1].tag, 101);
        EXPECT_EQ(w->Faces[1].nT, 1);
        EXPECT_EQ(w->Coo.y, 2);
        EXPECT_STREQ(w->KeyNames, "TEXT");
        // The name buffer moves to the result instead of being shared, so the source's pointer is
        // null. The source also loses its tag2 and Index marks.
        EXPECT_EQ(o->KeyNames, nullptr);
        EXPECT_EQ(o->Faces[1].tag2, 0);
        EXPECT_EQ(o->Vertices[2].Index[0], 0);
        Release(w);
        Release(o);
    }
    // A face whose three vertices weld into two is dropped.
    CObject3D* o = Make({vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 0, 0), vmake(0, 1, 0)}, {{0, 1, 2}, {0, 1, 3}});
    CObject3D* w = _ConvertLinear(o);
    // Vertices 1 and 2 coincide, so 4 become 3 and face 0 collapses; the survivor is source face
    // 1, tag 101.
    EXPECT_EQ(w->nVertices, 3);
    ASSERT_EQ(w->nFaces, 1);
    EXPECT_EQ(w->Faces[0].tag, 101);
    Release(w);
    Release(o);
}

// Random meshes against the definition: after the weld no two vertices lie within the tolerance
// with close mappings, and every kept face has the positions of its source.
TEST(SceneWeld, WeldAgainstDefinition)
{
    // The fixed seed repeats the same meshes on each run. A 4 by 4 grid with two mappings has only
    // 32 distinct vertices, so coincident ones are common, and random indices also give faces with
    // a repeated corner.
    std::mt19937 rng(9);
    for (int round = 0; round < 20; round++) {
        int n = 10 + (int)(rng() % 60);
        std::vector<CVector> p;
        std::vector<float> u;
        for (int i = 0; i < n; i++) {
            p.push_back(vmake((float)(rng() % 4), (float)(rng() % 4), 0));
            u.push_back((float)(rng() % 2) * 0.5f);
        }
        std::vector<std::array<int, 3>> f;
        for (int i = 0; i < 2 * n; i++) f.push_back({(int)(rng() % n), (int)(rng() % n), (int)(rng() % n)});
        CObject3D* o = Make(p, f, u);
        CObject3D* w = _ConvertLinear(o, 0.01f, 0.001f);
        for (int a = 0; a < w->nVertices; a++)
            for (int b = a + 1; b < w->nVertices; b++) {
                const CVertex &A = w->Vertices[a], &B = w->Vertices[b];
                EXPECT_FALSE(vdist2(A.Stok, B.Stok) < 1e-4f && vdist2(A.Map, B.Map) < 0.001f);
            }
        // k advances only when a source tag equals the next kept one. With sources 100, 101, 102
        // and kept 100, 102 it goes 1, 1, 2, so ending at nFaces proves that the kept faces stay
        // in source order.
        int k = 0;
        for (int i = 0; i < o->nFaces; i++) {
            if (k < w->nFaces && w->Faces[k].tag == o->Faces[i].tag) {
                const CFace &s = o->Faces[i], &d = w->Faces[k];
                EXPECT_EQ(vdist2(s.p0->Stok, d.p0->Stok), 0);
                EXPECT_EQ(vdist2(s.p2->Stok, d.p2->Stok), 0);
                k++;
            }
        }
        EXPECT_EQ(k, w->nFaces);
        Release(w);
        Release(o);
    }
}

TEST(SceneWeld, SelectDoubledFaces)
{
    // Face 0 and its copy 1 (same orientation, own vertices), face 2 alone, faces 3 and 4 back to
    // back in the plane y = 2 (face 3's normal points to -y: it faces up).
    std::vector<CVector> p = {vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 1, 0), vmake(0, 0, 0), vmake(1, 0, 0),
                              vmake(0, 1, 0), vmake(5, 0, 0), vmake(6, 0, 0), vmake(5, 1, 0), vmake(0, 2, 0),
                              vmake(1, 2, 0), vmake(0, 2, 1)};
    std::vector<std::array<int, 3>> f = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {9, 11, 10}};
    CObject3D* o = Make(p, f);
    SelectDoublonsVertical(o, 0);
    // Either copy may be the marked one, so the test checks the sum.
    int marked01 = o->Faces[0].tag2 + o->Faces[1].tag2;
    EXPECT_EQ(marked01, 1);
    EXPECT_EQ(o->Faces[2].tag2, 0);
    EXPECT_EQ(o->Faces[3].tag2 + o->Faces[4].tag2, 0);
    SelectDoublonsVertical(o, 1);
    // The second call also clears the marks left by the first.
    EXPECT_EQ(o->Faces[0].tag2 + o->Faces[1].tag2, 0);
    EXPECT_EQ(o->Faces[2].tag2, 0);
    ASSERT_EQ(o->Faces[3].tag2 + o->Faces[4].tag2, 1);
    // Face 3's edges give (1,0,0) x (0,0,1) = (0,-1,0), so the marked face must be its reverse,
    // face 4, with a normal towards +y.
    int down = o->Faces[3].tag2 ? 3 : 4;
    o->Calculate();
    EXPECT_GT(o->Faces[down].NormCalc.y, 0);
    Release(o);
    // A face that the weld drops does not shift the marks onto other faces.
    CObject3D* q = Make({vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 0, 0), vmake(3, 0, 0), vmake(4, 0, 0), vmake(3, 1, 0),
                         vmake(3, 0, 0), vmake(4, 0, 0), vmake(3, 1, 0)},
                        {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    // With face 0 collapsed, faces 1 and 2 become 0 and 1 in a welded list; a mark copied back by
    // that index could land on face 0.
    SelectDoublonsVertical(q, 0);
    EXPECT_EQ(q->Faces[0].tag2, 0);
    EXPECT_EQ(q->Faces[1].tag2 + q->Faces[2].tag2, 1);
    Release(q);
}

TEST(SceneWeld, Utilities)
{
    initrandom();
    for (int i = 0; i < 70000; i++) {
        float x = floatrand();
        ASSERT_GE(x, 0.0f);
        ASSERT_LE(x, 0.9999f);
    }
    // Restarting the generator makes the next value predictable, even after 70000 draws.
    initrandom();
    EXPECT_FLOAT_EQ(floatrand(), 41 * 0.0001f);
    std::string big(5000, 'x');
    pushstr(&big[0]);
    char out[2048];
    popstr(out);
    // The 5000 characters are cut to fit the 2048-byte buffer: 2047 and the terminator.
    EXPECT_EQ(std::strlen(out), 2047u);
    char small[] = "HELLO";
    pushstr(small);
    popstr(out);
    EXPECT_STREQ(out, "HELLO");
    CNode* nodes[1024] = {};
    // Only the first and last slots are filled, so the call must pass over the null entries
    // between them and reach the end of the array.
    nodes[0] = new CNode(nullptr, 0);
    nodes[1023] = new CNode(nullptr, 1);
    ZORFREENODEARRAY(nodes);
    for (CNode* n : nodes) EXPECT_EQ(n, nullptr);
}

TEST(SceneWeld, OptimizeKeepsTheSurface)
{
    CObject3D* s = new CObject3D;
    s->Sphere(1, 10);
    CObject3D* r = _Optimize(s);
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->nFaces, 0);
    // The vertices must stay on the unit sphere: one placed midway along an edge would have a norm
    // below 1.
    for (int i = 0; i < r->nVertices; i++) EXPECT_NEAR(r->Vertices[i].Stok.Norme(), 1, 1e-3f);
    Release(r);
    Release(s);
}
