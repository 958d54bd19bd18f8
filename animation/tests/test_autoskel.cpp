// Automatic skeletons over random capsules, bent tubes and spiked balls: the node list is a tree
// numbered in creation order, the nodes lie inside the mesh, and every vertex ends bound to one
// node with weight 1.
#include <gtest/gtest.h>

#include "animation/autoskel.h"
#include "animation/bones/tests/meshes.h"
#include "animation/bones/tree.h"
#include "animation/bones/voxelbind.h"
#include "cmake/test_paths.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

namespace {

CVector unit3(CVector v)
{
    v.Normalise();
    return v;
}

// A closed capsule along y from 0 to h, radius r: a tube with a dome of rings at each end.
CObject3D* MakeCapsule(float r, float h, int n, int rows)
{
    const int cap = 4;
    const int total = rows + 2 * cap;
    CObject3D* o = MakeRingMesh(total, n, [=](int row, int i) {
        float a = 6.2831853f * (float)i / (float)n;
        float y, rr;
        if (row < cap) {
            float t = 1.5707963f * (float)(cap - row) / (float)cap;
            y = -r * std::sin(t);
            rr = r * std::cos(t);
        } else if (row >= cap + rows) {
            float t = 1.5707963f * (float)(row - cap - rows + 1) / (float)cap;
            y = h + r * std::sin(t);
            rr = r * std::cos(t);
        } else {
            y = h * (float)(row - cap) / (float)(rows - 1);
            rr = r;
        }
        return vmake(rr * std::cos(a), y, rr * std::sin(a));
    });
    return o;
}

// A ball of radius 1 with k spikes along random directions (one mesh piece).
CObject3D* MakeStar(std::mt19937& rng, int k, std::vector<CVector>& dirs)
{
    std::normal_distribution<float> N(0, 1);
    dirs.clear();
    for (int i = 0; i < k; i++) dirs.push_back(unit3(vmake(N(rng), N(rng), N(rng))));
    CObject3D* o = new CObject3D;
    o->Sphere(1, 24);
    for (int i = 0; i < o->nVertices; i++) {
        CVector p = o->Vertices[i].Stok;
        CVector u = unit3(p);
        float grow = 0;
        for (const CVector& d : dirs) grow = std::max(grow, std::pow(std::max(0.0f, vdot(u, d)), 40.0f));
        o->Vertices[i].Stok = vscale(u, 1 + 2.5f * grow);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

struct AutoSkeleton : ::testing::Test {
    ZOR& z = Scene;
    void TearDown() override { z.Clean(); }
    CObject3D* Put(CObject3D* o)
    {
        z.NbWorldObjects = 1;
        z.WorldObjects[0] = o;
        for (int i = 0; i < o->nFaces; i++) {
            o->Faces[i].tag = o->Faces[i].tag2 = 0;
            o->Faces[i].coef = 0;
        }
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        return o;
    }
    void SelectWhere(CObject3D* o, const std::function<bool(CVector)>& pick)
    {
        for (int i = 0; i < o->nFaces; i++) {
            const CFace& f = o->Faces[i];
            CVector c = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f);
            o->Faces[i].tag2 = pick(c) ? 1 : 0;
        }
    }
    // The node list is a tree: ids are positions, the root first without a father, every other
    // node under an earlier node that lists it; every node is reached from the root. Every
    // vertex is bound to one node with weight 1 and the selection is gone.
    void CheckSkeleton(CObject3D* o)
    {
        int N = z.NbNodes[0];
        ASSERT_GE(N, 1);
        ASSERT_LE(N, RNT_NODES);
        CNode* const* list = z.Nodes[0];
        EXPECT_EQ(list[0]->Father, nullptr);
        std::set<CNode*> seen;
        for (int i = 0; i < N; i++) {
            ASSERT_NE(list[i], nullptr);
            EXPECT_EQ(list[i]->Id, i);
            if (i > 0) {
                CNode* f = list[i]->Father;
                ASSERT_NE(f, nullptr);
                EXPECT_LT(f->Id, i);
                EXPECT_GE(f->IndexNode(list[i]), 0) << "node " << i << " not among its father's children";
            }
            for (int s = 0; s < list[i]->NbSons; s++) EXPECT_EQ(list[i]->Sons[s]->Father, list[i]);
        }
        std::vector<CNode*> todo{list[0]};
        while (!todo.empty()) {
            CNode* n = todo.back();
            todo.pop_back();
            if (!seen.insert(n).second) continue;
            for (int s = 0; s < n->NbSons; s++) todo.push_back(n->Sons[s]);
        }
        EXPECT_EQ((int)seen.size(), N);
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            ASSERT_LT(v.Index[0], N) << "vertex " << i;
            EXPECT_EQ(v.Index[1] + v.Index[2] + v.Index[3], 0);
            EXPECT_EQ(v.Weights[0], 1.0f);
            EXPECT_EQ(v.Weights[1] + v.Weights[2] + v.Weights[3], 0.0f);
        }
        for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].tag2, 0);
    }
};

}  // namespace

TEST_F(AutoSkeleton, CapsulesFromTheirBase)
{
    std::mt19937 rng(21);
    const int rounds = KESTOMAR_SANITIZED ? 3 : 6;
    const int modes[] = {1, 2, 3, 4, 32};
    for (int round = 0; round < rounds; round++) {
        std::uniform_real_distribution<float> U(0, 1);
        float r = 0.5f + U(rng), h = r * (4 + 8 * U(rng));
        int mode = modes[round % 5];
        CObject3D* o = Put(MakeCapsule(r, h, 12 + (int)(rng() % 8), 10 + (int)(rng() % 20)));
        SelectWhere(o, [&](CVector c) { return c.y < -0.6f * r; });
        NodalFromSelectedFaces(0, &z, mode);
        SCOPED_TRACE(testing::Message() << "round " << round << " mode " << mode << " r " << r << " h " << h);
        CheckSkeleton(o);
        int N = z.NbNodes[0];
        for (int i = 0; i < N; i++) {
            CVector p = z.Nodes[0][i]->Pivot;
            if (mode > 15 && (i == 1 || i == 2)) continue;  // the two ends are put on the axis
            EXPECT_LE(std::hypot(p.x, p.z), r * 1.01f) << "node " << i;
            EXPECT_GE(p.y, -r * 1.01f);
            EXPECT_LE(p.y, h + r * 1.01f);
        }
        if (mode >= 2) {
            EXPECT_GE(N, 3) << "nodes up the capsule";
        }
        z.Clean();
    }
}

// A depth limit above 15: the root has exactly the two children 1 and 2 at 1.68 R on either side
// of the base centre along the longest axis.
TEST_F(AutoSkeleton, TwoEndedStart)
{
    CObject3D* o = Put(MakeCapsule(1, 12, 12, 25));
    // The base: a band around the middle of the capsule.
    SelectWhere(o, [](CVector c) { return std::fabs(c.y - 6) < 0.3f; });
    CVector C = vmake(0, 0, 0);
    int nb = 0;
    for (int i = 0; i < o->nFaces; i++)
        if (o->Faces[i].tag2) {
            const CFace& f = o->Faces[i];
            vaccum(C, vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f));
            nb++;
        }
    C = vscale(C, 1.0f / nb);
    float R = 0;
    for (int i = 0; i < o->nFaces; i++)
        if (o->Faces[i].tag2)
            for (int k = 0; k < 3; k++) R = std::max(R, vsub(o->Faces[i].vp[k]->Stok, C).Norme());
    NodalFromSelectedFaces(0, &z, 32);
    CheckSkeleton(o);
    CNode* root = z.Nodes[0][0];
    ASSERT_EQ(root->NbSons, 2);
    EXPECT_EQ(root->Sons[0]->Id, 1);
    EXPECT_EQ(root->Sons[1]->Id, 2);
    for (int i = 1; i <= 2; i++) {
        CVector p = z.Nodes[0][i]->Pivot;
        EXPECT_NEAR(std::fabs(p.y - C.y), 1.68f * R, 1e-3f * R);
        EXPECT_NEAR(std::hypot(p.x - C.x, p.z - C.z), 0, 1e-3f * R);
    }
    EXPECT_NE(z.Nodes[0][1]->Pivot.y > C.y, z.Nodes[0][2]->Pivot.y > C.y);
}

TEST_F(AutoSkeleton, SpikedBalls)
{
    std::mt19937 rng(4);
    for (int round = 0; round < 6; round++) {
        std::vector<CVector> dirs;
        CObject3D* o = Put(MakeStar(rng, 2 + (int)(rng() % 4), dirs));
        // The base: the whole ball, so that the probe around its centre meets the spikes.
        SelectWhere(o, [](CVector) { return true; });
        int mode = 1 + round % 2;
        NodalForSpike(0, &z, mode);
        SCOPED_TRACE(testing::Message() << "round " << round);
        CheckSkeleton(o);
        int N = z.NbNodes[0];
        EXPECT_GE(N, 2) << "openings found";
        CNode* root = z.Nodes[0][0];
        EXPECT_EQ(root->NbSons, mode == 1 ? N - 1 : root->NbSons);
        for (int i = 1; i < N; i++) EXPECT_LE(z.Nodes[0][i]->Pivot.Norme(), 3.6f);
        z.Clean();
    }
}

// A separate piece away from the base is bound by proximity; without base faces nothing changes.
TEST_F(AutoSkeleton, LoosePiecesAndNoBase)
{
    CObject3D* o = MakeCapsule(1, 6, 12, 13);
    CObject3D* loose = MakeSphere(0.3f, vmake(1.25f, 3, 0), 6);
    o->Add(loose);
    FreeObject(loose);
    Put(o);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Index[0] = 77;
    z.NbNodes[0] = 0;
    NodalFromSelectedFaces(0, &z, 3);  // no base face
    EXPECT_EQ(z.NbNodes[0], 0);
    for (int i = 0; i < o->nVertices; i++) ASSERT_EQ(o->Vertices[i].Index[0], 77);
    SelectWhere(o, [](CVector c) { return c.y < -0.6f; });
    NodalFromSelectedFaces(0, &z, 3);
    CheckSkeleton(o);
    // A second build replaces the first list.
    SelectWhere(o, [](CVector c) { return c.y < -0.6f; });
    NodalFromSelectedFaces(0, &z, 2);
    CheckSkeleton(o);
}

// A rotated, displaced copy merged into a boned object keeps its world placement and is bound.
TEST_F(AutoSkeleton, AddObjectToBones)
{
    CObject3D* o = Put(MakeCapsule(1, 6, 12, 13));
    o->Coo = vmake(10, 0, 0);
    o->Rot = vmake(0, 30, 0);
    SelectWhere(o, [](CVector c) { return c.y < -0.6f; });
    NodalFromSelectedFaces(0, &z, 3);
    int N = z.NbNodes[0];
    CObject3D* a = MakeSphere(0.5f, vmake(0, 0, 0), 8);
    a->Coo = vmake(10.5f, 3, 0.2f);
    a->Rot = vmake(0, 90, 0);
    a->Calculate();
    std::vector<CVector> world;
    for (int i = 0; i < a->nVertices; i++) world.push_back(a->Vertices[i].Calc);
    int before = o->nVertices;
    AddObjectToBones(0, a);
    o = z.WorldObjects[0];
    ASSERT_EQ(o->nVertices, before + (int)world.size());
    EXPECT_EQ(z.NbNodes[0], N);
    o->Calculate();
    for (size_t i = 0; i < world.size(); i++) {
        EXPECT_LT(vsub(o->Vertices[before + i].Calc, world[i]).Norme(), 1e-4f) << i;
    }
    for (int i = 0; i < o->nVertices; i++) ASSERT_LT(o->Vertices[i].Index[0], N);
}
