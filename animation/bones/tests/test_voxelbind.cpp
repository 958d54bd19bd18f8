#include <gtest/gtest.h>

#include "animation/bones/marker.h"
#include "animation/bones/tests/meshes.h"
#include "animation/bones/voxelbind.h"
#include "cmake/test_paths.h"

#include <random>

namespace {

void ResetFaces(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.tag = 0;
        f.tag2 = 0;
        f.coef = 0;
        f.visited = 0;
    }
    for (int i = 0; i < o->nVertices; i++)
        for (int k = 0; k < 4; k++) o->Vertices[i].Index[k] = 0;
}

// The caller's entry state: tag 1 on faces whose three vertices are bound.
void TagBound(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        bool bound = f.p0->Index[0] != BONE_UNBOUND && f.p1->Index[0] != BONE_UNBOUND && f.p2->Index[0] != BONE_UNBOUND;
        o->Faces[i].tag = bound ? 1 : 0;
    }
}

// Joins b into a (b is freed).
void Join(CObject3D* a, CObject3D* b)
{
    a->Add(b);
    FreeObject(b);
}

}  // namespace

TEST(VoxelBind, CleanValues)
{
    struct Case {
        int b0, b1, b2, N, value;
    } cases[] = {
        {3, 3, 5, 8, 3}, {3, 5, 5, 8, 5}, {5, 3, 5, 8, 5}, {1, 2, 3, 8, 1}, {4, 4, 4, 8, -1},
        {6666, 4, 6666, 8, 4}, {6666, 6666, 6666, 8, 0}, {1, 2, 6666, 8, 2}, {9, 9, 9, 8, 0},
    };
    for (auto& c : cases) EXPECT_EQ(BoneCleanValue(c.b0, c.b1, c.b2, c.N), c.value) << c.b0 << c.b1 << c.b2;
}

TEST(VoxelBind, MajorityVote)
{
    struct Case {
        std::vector<int> refs;
        int N, result;
    } cases[] = {
        {{2, 2, 5, 5, 7}, 8, 2}, {{7, 7, 5}, 8, 7}, {{3, 9, 9}, 8, 3}, {{200, 300, 130}, 1000, 65535},
        {{6666, 65535}, 8, 65535}, {{}, 8, 65535}, {{127, 127, 0}, 1000, 127},
    };
    for (auto& c : cases) EXPECT_EQ(BoneVote(c.refs, c.N), c.result);
}

// Nothing unbound: only the face centres, areas, selection flags and tags change.
TEST(VoxelBind, NothingToBind)
{
    CObject3D* t = MakeTube(1, 0, 5, 10, 6);
    t->SetF012();
    ResetFaces(t);
    for (int i = 0; i < t->nVertices; i++) t->Vertices[i].Index[0] = (unsigned short)(i % 3);
    nRNT_Nodes = 3;
    TagBound(t);
    AffectCloseVoxel(t);
    for (int i = 0; i < t->nVertices; i++) EXPECT_EQ(t->Vertices[i].Index[0], i % 3);
    for (int i = 0; i < t->nFaces; i++) {
        EXPECT_EQ(t->Faces[i].tag, 1);
        EXPECT_EQ(t->Faces[i].tag2, 0);
        EXPECT_GT(t->Faces[i].coef, 0);
    }
    EXPECT_TRUE(closiecorres.empty());
    FreeObject(t);
}

// A bound body with loose pieces inside near its wall and beside it: every vertex ends with a
// valid node and the pieces take the node drawn near their place. (A piece deep inside a hollow
// body, more than four cells from every drawn face, keeps 65535 for the caller's clean-up.)
TEST(VoxelBind, LoosePiecesTakeNearbyNodes)
{
    std::mt19937 rng(11);
    const int rounds = KESTOMAR_SANITIZED ? 2 : 5;
    for (int round = 0; round < rounds; round++) {
        std::uniform_real_distribution<float> U(-1, 1);
        // A tube along y bound to four nodes by height.
        float r = 1 + 0.5f * U(rng);
        CObject3D* body = MakeTube(r, 0, 8, 16, 17);
        int nb = body->nVertices;
        for (int i = 0; i < nb; i++) body->Vertices[i].Index[0] = (unsigned short)std::min(3, (int)(body->Vertices[i].Stok.y / 2));
        // Small spheres inside the tube and one a little beside it.
        int pieces = 1 + (int)(rng() % 4);
        std::vector<CVector> centres;
        for (int p = 0; p < pieces; p++) {
            float a = 3.14159f * U(rng);
            CVector c = vmake(0.8f * r * std::cos(a), 1 + 6 * (0.5f + 0.5f * U(rng)), 0.8f * r * std::sin(a));
            centres.push_back(c);
            Join(body, MakeSphere(0.1f * r, c, 6));
        }
        Join(body, MakeSphere(0.3f, vmake(r + 0.35f, 4, 0), 6));
        body->SetF012();
        for (int i = 0; i < body->nFaces; i++) body->Faces[i].tag = body->Faces[i].tag2 = 0;
        for (int i = nb; i < body->nVertices; i++) {
            for (int k = 0; k < 4; k++) body->Vertices[i].Index[k] = 0;
            body->Vertices[i].Index[0] = BONE_UNBOUND;
        }
        nRNT_Nodes = 4;
        TagBound(body);
        AffectCloseVoxel(body);
        for (int i = 0; i < body->nVertices; i++) ASSERT_LT(body->Vertices[i].Index[0], 4) << round << " " << i;
        // A piece inside takes a node whose height band is near its own height.
        int v = nb;
        for (int p = 0; p < pieces; p++) {
            int node = body->Vertices[v].Index[0];
            int expect = std::min(3, (int)(centres[p].y / 2));
            EXPECT_LE(std::abs(node - expect), 1) << round << " piece " << p;
            v += 6 * 5 + 2;
        }
        FreeObject(body);
    }
}

// A flat object (zero extent in y) is gridded with one cell on that axis.
TEST(VoxelBind, FlatObject)
{
    CObject3D* a = MakeRingMesh(5, 4, [](int r, int i) { return vmake((float)i, 0, (float)r); });
    // Flatten the closing column onto the plane as well.
    a->SetF012();
    ResetFaces(a);
    for (int i = 0; i < a->nVertices; i++) a->Vertices[i].Index[0] = a->Vertices[i].Stok.z < 2 ? 1 : BONE_UNBOUND;
    nRNT_Nodes = 2;
    TagBound(a);
    AffectCloseVoxel(a);
    for (int i = 0; i < a->nVertices; i++) EXPECT_LT(a->Vertices[i].Index[0], 2);
    FreeObject(a);
}

TEST(VoxelBind, IslandFloodFillsAroundVertices)
{
    CObject3D* t = MakeTube(1, 0, 5, 10, 6);
    t->SetF012();
    ResetFaces(t);
    closiecorres.assign((size_t)t->nVertices, {});
    for (int i = 0; i < t->nFaces; i++) {
        closiecorres[(size_t)t->Faces[i].v0].push_back(i);
        closiecorres[(size_t)t->Faces[i].v1].push_back(i);
        closiecorres[(size_t)t->Faces[i].v2].push_back(i);
    }
    FillIt(t, 25, 4);
    for (int i = 0; i < t->nFaces; i++) {
        const CFace& f = t->Faces[i];
        bool near = false;
        for (int F : closiecorres[25]) {
            const CFace& g = t->Faces[F];
            for (int a : {f.v0, f.v1, f.v2})
                for (int b : {g.v0, g.v1, g.v2}) near |= a == b;
        }
        EXPECT_EQ(f.tag, near ? 4 : 0) << i;
    }
    for (int i = 0; i < t->nFaces; i++) t->Faces[i].tag = 0;
    TagClosieToClosie(t, 0, 2);
    for (int i = 0; i < t->nFaces; i++) EXPECT_EQ(t->Faces[i].tag, 2);
    closiecorres.clear();
    FreeObject(t);
}
