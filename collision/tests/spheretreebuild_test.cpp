#include "collision/bspvolumic.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// A prism over the outline (x, y) from z = -1 to z = 1: the side quads, a cap fanned from the
// outline's first point and, with `centreFan`, the other cap fanned from an extra centre vertex.
CObject3D* prism(const std::vector<CVector>& outline, bool centreFan)
{
    const int n = (int)outline.size();
    const int nv = 2 * n + (centreFan ? 1 : 0);
    const int nf = 2 * n + (n - 2) + (centreFan ? n : n - 2);
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    for (int i = 0; i < n; i++) {
        o->Vertices[i].Stok = V(outline[i].x, outline[i].y, -1);
        o->Vertices[n + i].Stok = V(outline[i].x, outline[i].y, 1);
    }
    CVector c = V(0, 0, 1);
    for (const CVector& p : outline) c = V(c.x + p.x / n, c.y + p.y / n, 1);
    if (centreFan) o->Vertices[2 * n].Stok = c;
    int f = 0;
    for (int i = 0; i < n; i++) {
        int j = (i + 1) % n;
        o->Faces[f++].Init(i, n + j, j);
        o->Faces[f++].Init(i, n + i, n + j);
    }
    for (int i = 1; i < n - 1; i++) o->Faces[f++].Init(0, i, i + 1);
    if (centreFan)
        for (int i = 0; i < n; i++) o->Faces[f++].Init(2 * n, n + (i + 1) % n, n + i);
    else
        for (int i = 1; i < n - 1; i++) o->Faces[f++].Init(n, n + i + 1, n + i);
    for (int i = 0; i < nv; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].Map.Init(0, 0);
    }
    for (int i = 0; i < nf; i++) {
        o->Faces[i].tag = 0;
        o->Faces[i].nT = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// Checks every kept sphere (the nodes that have no child): its centre and the six probes at 0.8 of
// its radius are inside, as `inside` (in the object's centred frame) says.
void checkLeaves(const CSphereTree* t, const std::function<bool(const CVector&)>& inside, int* leaves)
{
    *leaves = 0;
    for (int i = 0; i < t->nNodes; i++) {
        const CSphereTreeNode& n = t->nodes[i];
        if (n.child[0] != -1 || n.child[1] != -1 || n.child[2] != -1) continue;
        if (n.level == 0 || !(n.radius > 0.0f)) continue;
        (*leaves)++;
        const CVector& c = n.pos;
        const float p = 0.8f * n.radius * 0.999f;
        for (const CVector& q : {c, V(c.x + p, c.y, c.z), V(c.x - p, c.y, c.z), V(c.x, c.y + p, c.z),
                                 V(c.x, c.y - p, c.z), V(c.x, c.y, c.z + p), V(c.x, c.y, c.z - p)})
            EXPECT_TRUE(inside(q)) << q.x << " " << q.y << " " << q.z;
    }
}

TEST(SphereTreeBuild, CubeSpheresInsideAndObjectUnchanged)
{
    CObject3D* o = new CObject3D;
    o->Cube2(2, 2, 2);
    std::strcpy(o->Name, "cube");
    o->Coo = V(3, 4, 5);
    std::vector<CVector> before;
    for (int i = 0; i < o->nVertices; i++) before.push_back(o->Vertices[i].Stok);
    CSphereTree* t = o->CalculateSphereTree();
    int leaves;
    checkLeaves(t, [](const CVector& p) { return std::fabs(p.x) < 1 && std::fabs(p.y) < 1 && std::fabs(p.z) < 1; },
                &leaves);
    EXPECT_GT(leaves, 8);
    EXPECT_LE(t->nNodes, 2 * leaves - 1);
    EXPECT_GT(t->nNodes, 0);
    EXPECT_EQ(t->nodes[t->nNodes - 1].level, t->nLevels);  // the root, last
    // No two kept centres closer than 4 R / 70.
    const float rmin = std::sqrt(3.0f) / 70.0f;
    for (int i = 0; i < t->nNodes; i++)
        for (int j = 0; j < i; j++)
            if (t->nodes[i].child[0] == -1 && t->nodes[j].child[0] == -1 && t->nodes[i].level != 0 && t->nodes[j].level != 0) {
                const CVector& a = t->nodes[i].pos;
                const CVector& b = t->nodes[j].pos;
                float d2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
                EXPECT_GE(d2, 16 * rmin * rmin * 0.999f);
            }
    EXPECT_STREQ(o->Name, "cube");
    EXPECT_EQ(o->Coo.x, 3.0f);
    for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(std::memcmp(&before[i], &o->Vertices[i].Stok, 12), 0);
    t->Free();
    delete t;
    o->Free();
    delete o;
}

// An L-shaped prism: no sphere in its notch, whichever pair of vertices straddles it.
TEST(SphereTreeBuild, NotchAndVertexCounts)
{
    CObject3D* L = prism({V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(1, 1, 0), V(1, 2, 0), V(0, 2, 0)}, false);
    CBSPVolumic solid;
    CObject3D* probe = L->Duplicate2();
    const CVector shift = probe->Centered();  // the tree's frame: centred on the vertex average
    solid.Build(probe, 1.0f, 1.0f);
    CVector inner = V(0.5f - shift.x, 0.5f - shift.y, 0), notch = V(1.5f - shift.x, 1.5f - shift.y, 0);
    ASSERT_TRUE(solid.Inside(inner));
    ASSERT_FALSE(solid.Inside(notch));
    CSphereTree* t = L->CalculateSphereTree();
    int leaves;
    checkLeaves(t,
                [&](const CVector& p) {
                    const float x = p.x + shift.x, y = p.y + shift.y;
                    return x > 0 && y > 0 && x < 2 && y < 2 && !(x > 1 && y > 1) && std::fabs(p.z) < 1;
                },
                &leaves);
    EXPECT_GT(leaves, 0);
    t->Free();
    delete t;
    L->Free();
    delete L;
    probe->Free();
    delete probe;

    // Prisms over 50 sides: 100 welded vertices (sampled after tessellation) and 101 (sampled
    // directly); both give spheres inside the solid.
    std::vector<CVector> round;
    for (int i = 0; i < 50; i++) round.push_back(V(std::cos(i * 6.2831853f / 50), std::sin(i * 6.2831853f / 50), 0));
    for (bool fan : {false, true}) {
        CObject3D* p = prism(round, fan);
        EXPECT_EQ(p->nVertices, fan ? 101 : 100);
        CSphereTree* s = p->CalculateSphereTree();
        checkLeaves(s, [](const CVector& q) { return q.x * q.x + q.y * q.y < 1.0f && std::fabs(q.z) < 1.0f; }, &leaves);
        EXPECT_GT(leaves, 0) << fan;
        s->Free();
        delete s;
        p->Free();
        delete p;
    }
}

// A welded copy far over 650 vertices is reduced before sampling: still spheres inside, in time.
TEST(SphereTreeBuild, LargeMesh)
{
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, 28);
    CObject3D* welded = o->Regroupe2(SMALLF2);
    EXPECT_GT(welded->nVertices, 650);
    welded->Free();
    delete welded;
    CSphereTree* t = o->CalculateSphereTree();
    int leaves;
    checkLeaves(t, [](const CVector& q) { return q.Norme2() < 1.0f; }, &leaves);
    EXPECT_GT(leaves, 0);
    t->Free();
    delete t;
    o->Free();
    delete o;
}

}  // namespace
