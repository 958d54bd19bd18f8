#include <gtest/gtest.h>

#include "animation/bones/marker.h"
#include "animation/bones/tests/meshes.h"

#include <array>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

void ClearWork(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.tag = 0;
        f.tag2 = 0;
        f.Tag3 = 0;
        f.Flag2 = 1;
        f.coef = 0;
        f.visited = 0;
    }
}

// Faces reachable from start through neighbours b of a with step(a, b): the reference of the floods.
std::vector<char> Reach(CObject3D* o, int start, const std::function<bool(int, int)>& step)
{
    std::vector<char> seen((size_t)o->nFaces, 0);
    std::vector<int> todo{start};
    seen[(size_t)start] = 1;
    while (!todo.empty()) {
        int a = todo.back();
        todo.pop_back();
        const int nb[3] = {o->Faces[a].f01, o->Faces[a].f12, o->Faces[a].f20};
        for (int b : nb)
            if (b >= 0 && !seen[(size_t)b] && step(a, b)) {
                seen[(size_t)b] = 1;
                todo.push_back(b);
            }
    }
    return seen;
}

CObject3D* MakeMarker(int segments)
{
    CObject3D* k = new CObject3D;
    k->Sphere(1.0f, segments);
    k->Rotation(90, 0, 0);
    k->SetFaces();
    k->SetF012();
    ClearWork(k);
    return k;
}

}  // namespace

TEST(Marker, TagFloods)
{
    CObject3D* a = MakeSphere(1, vmake(0, 0, 0), 8);
    CObject3D* b = MakeSphere(1, vmake(5, 0, 0), 8);
    int na = a->nFaces;
    a->Add(b);
    FreeObject(b);
    a->SetF012();
    ClearWork(a);
    TagCloseToClose(a, 3, 7);
    for (int i = 0; i < a->nFaces; i++) EXPECT_EQ(a->Faces[i].tag, i < na ? 7 : 0) << i;
    TagCloseToClose(a, 3, 9);  // a tagged start changes nothing
    EXPECT_EQ(a->Faces[0].tag, 7);
    // The Tag3 form stops at faces whose Tag3 is 0: only a band of faces is reached.
    for (int i = 0; i < a->nFaces; i++) a->Faces[i].tag = 0;
    for (int i = 0; i < a->nFaces; i++) a->Faces[i].Tag3 = i < 20 ? 1 : 0;
    TagCloseToCloseFaces2(a, 0, 1);
    for (int i = 20; i < a->nFaces; i++) EXPECT_EQ(a->Faces[i].tag, 0);
    EXPECT_EQ(a->Faces[0].tag, 1);
    FreeObject(a);
}

TEST(Marker, BoxesAndSmallMeasures)
{
    CVector a0 = vmake(0, 0, 0), a1 = vmake(1, 1, 1), b0 = vmake(1, 0, 0), b1 = vmake(2, 1, 1);
    EXPECT_TRUE(MarkerBoxBox(a0, a1, b0, b1));  // touching counts
    b0.x = 1.001f;
    EXPECT_FALSE(MarkerBoxBox(a0, a1, b0, b1));
    CVector n = vmake(0, 1, 0), c = vmake(0, 0, 0);
    struct Case {
        CVector p;
        float d;
    } cases[] = {{vmake(3, 0.5f, 4), 5}, {vmake(3, 1.0f, 4), 0}, {vmake(3, -0.99f, 0), 3}};
    for (auto& k : cases) EXPECT_NEAR(DistancePlan(k.p, c, n), k.d, 1e-5f);
    CVector n2 = vmake(0, 2, 0);  // slab |n.(p - c)| < |n|^2 = 4
    CVector p2 = vmake(3, 1.5f, 4);
    EXPECT_NEAR(DistancePlan(p2, c, n2), 5, 1e-5f);
    CObject3D* t = MakeTube(1, 0, 1, 4, 2);
    t->Vertices[0].Stok = vmake(0, 0, 0);
    t->Vertices[1].Stok = vmake(2, 0, 0);
    t->Vertices[4].Stok = vmake(0, 3, 0);
    EXPECT_NEAR(SArea(&t->Faces[0]), 3, 1e-5f);
    CVector mn, mx;
    MarkerBoxObj(&t->Faces[0], &mn, &mx);
    EXPECT_EQ(mx.x, 2);
    EXPECT_EQ(mx.y, 3);
    FreeObject(t);
}

// A marker larger than a tube's radius crosses its wall in two rings: two groups, one above and
// one below, each claiming its own ring of the tube.
TEST(Marker, ProbeInTubeGivesTwoGroups)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 20; round++) {
        float r = std::uniform_real_distribution<float>(0.5f, 2.0f)(rng);
        float y = r * std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
        CObject3D* tube = MakeTube(r, -10 * r, 10 * r, 16, 41);
        tube->SetF012();
        ClearWork(tube);
        CObject3D* k = MakeMarker(16);
        CVector P = vmake(0, y, 0), D = vmake(0, 1, 0);
        float s = 1.6f * r;
        CVector Q = IntersectMarkerFacesRelax(P, D, s, k, tube);
        EXPECT_NEAR(Q.x, 0, 0.1f * s);
        EXPECT_NEAR(Q.z, 0, 0.1f * s);
        CVector dirs[MARKER_GROUPS], hits[MARKER_GROUPS];
        float ext[MARKER_GROUPS];
        CVector unused;
        int n = GetSelectedGroupNodes(k, tube, dirs, hits, ext, unused, 0);
        ASSERT_EQ(n, 2) << round << " r " << r;
        EXPECT_GT(std::fabs(hits[0].y - hits[1].y), r);
        for (int g = 0; g < 2; g++) {
            EXPECT_NEAR(hits[g].x, 0, 0.1f * r);
            EXPECT_NEAR(hits[g].z, 0, 0.1f * r);
            EXPECT_GT(ext[g], 0);
        }
        for (int i = 0; i < tube->nFaces; i++) {
            const CFace& f = tube->Faces[i];
            if (f.tag == 0) continue;
            float fy = (f.p0->Stok.y + f.p1->Stok.y + f.p2->Stok.y) / 3;
            int g = f.tag - 1;
            EXPECT_LT(std::fabs(fy - hits[g].y), std::fabs(fy - hits[1 - g].y));
        }
        for (int i = 0; i < k->nFaces; i++) EXPECT_EQ(k->Faces[i].Tag3, 0);
        // Far outside the slab of heights: nothing is hit, the centre comes back.
        CVector far = vmake(0, 40, 0);
        CVector R = IntersectMarkerFaces(far, D, s, k, tube);
        EXPECT_EQ(R.y, 40);
        for (int i = 0; i < tube->nFaces; i++) EXPECT_EQ(tube->Faces[i].tag2, 0);
        EXPECT_EQ(GetSelectedGroupNodes(k, tube, dirs, hits, ext, unused, 0), 0);
        // Faces of another piece (piece flag 0) are never hit.
        for (int i = 0; i < tube->nFaces; i++) tube->Faces[i].Flag2 = 0;
        IntersectMarkerFaces(P, D, s, k, tube);
        EXPECT_EQ(GetSelectedGroupNodes(k, tube, dirs, hits, ext, unused, 0), 0);
        FreeObject(k);
        FreeObject(tube);
    }
}

// Layers from a selected bottom ring are the row numbers; the depth-ratio flood from a face
// reaches exactly the faces above it in the same column band, the spike flood those beyond the
// plane.
TEST(Marker, LayersAndFloods)
{
    const int n = 12, rows = 30;
    CObject3D* tube = MakeTube(1, 0, 29, n, rows);
    ClearWork(tube);
    for (int i = 0; i < 2 * n; i++) tube->Faces[i].tag2 = 1;
    TagDepthSelectFaces(tube);
    int M = 0;
    for (int i = 0; i < tube->nFaces; i++) M = std::max(M, tube->Faces[i].tag);
    EXPECT_GE(M, rows - 1);
    for (int i = 0; i < tube->nFaces; i++) {
        EXPECT_GE(tube->Faces[i].tag, 1);
        EXPECT_FLOAT_EQ(tube->Faces[i].coef, (float)tube->Faces[i].tag / (float)(M + 2));
    }
    // Depth ratios rising with the face index: the flood visits what a plain search along
    // strictly rising ratios reaches.
    tube->SetF012();
    for (int i = 0; i < tube->nFaces; i++) tube->Faces[i].coef = (float)i;
    int start = 10 * 2 * n + 3;
    CVector pt;
    recursFacesSeuil(tube, start, 0, tube->Faces[start].coef, pt, 0, 0, 0, 0, 0, 0);
    std::vector<char> ref = Reach(tube, start, [&](int a, int b) { return tube->Faces[b].coef > tube->Faces[a].coef; });
    int visited = 0;
    for (int i = 0; i < tube->nFaces; i++) {
        EXPECT_EQ(tube->Faces[i].visited != 0, ref[i] != 0) << i;
        visited += tube->Faces[i].visited != 0;
        tube->Faces[i].visited = 0;
    }
    EXPECT_GT(visited, 2 * n);
    // Equal ratios everywhere: only the start face.
    for (int i = 0; i < tube->nFaces; i++) tube->Faces[i].coef = 0.5f;
    recursFacesSeuil(tube, start, 0, 0.5f, pt, 0, 0, 0, 0, 0, 0);
    int only = 0;
    for (int i = 0; i < tube->nFaces; i++) only += tube->Faces[i].visited, tube->Faces[i].visited = 0;
    EXPECT_EQ(only, 1);
    // Spike flood beyond the plane y = 20 (n = (0, 1, 0), d = -20, size 1: margin 0.1).
    int s0 = 22 * 2 * n;
    recursFacesSpikeSeuil(tube, s0, 0, 0.5f, pt, 0, 1, 0, -20, 1, 1);
    for (int i = 0; i < tube->nFaces; i++) {
        const CFace& f = tube->Faces[i];
        float top = std::max({f.p0->Stok.y, f.p1->Stok.y, f.p2->Stok.y});
        if (top > 20.1f) EXPECT_TRUE(f.visited) << i;
        else EXPECT_FALSE(f.visited) << i;
        tube->Faces[i].visited = 0;
    }
    // A ratio below the start's stops the spike flood.
    for (int i = 0; i < tube->nFaces; i++) tube->Faces[i].coef = i < s0 ? 0.2f : 0.5f;
    recursFacesSpikeSeuil(tube, s0, 0, 0.5f, pt, 0, 1, 0, 10, 1, 1);
    for (int i = 0; i < s0; i++) EXPECT_FALSE(tube->Faces[i].visited);
    FreeObject(tube);
}

TEST(Marker, SelectionGrowsAlongDepth)
{
    CObject3D* tube = MakeTube(1, 0, 9, 8, 10);
    tube->SetF012();
    ClearWork(tube);
    for (int i = 0; i < tube->nFaces; i++) tube->Faces[i].coef = (float)i;
    int start = 16 * 4 + 1;
    tube->Faces[start].tag2 = 1;
    SelectFacesTagDepth(tube);
    std::vector<char> ref = Reach(tube, start, [&](int a, int b) { return tube->Faces[b].coef > tube->Faces[a].coef; });
    for (int i = 0; i < tube->nFaces; i++) EXPECT_EQ(tube->Faces[i].tag2, ref[i] ? 1 : 0) << i;
    FreeObject(tube);
}

// Neighbours through positions: a mesh whose faces have their own vertices gets the neighbours of
// the same mesh with shared vertices.
TEST(Marker, NeighboursThroughPositions)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 4; round++) {
        int n = 5 + (int)(rng() % 8), rows = 3 + (int)(rng() % 6);
        CObject3D* shared = MakeTube(1, 0, 3, n, rows);
        shared->SetF012();
        CObject3D* soup = new CObject3D;
        soup->Init(3 * shared->nFaces, shared->nFaces);
        for (int i = 0; i < shared->nFaces; i++) {
            const CFace& f = shared->Faces[i];
            const int v[3] = {f.v0, f.v1, f.v2};
            for (int k = 0; k < 3; k++) {
                soup->Vertices[3 * i + k] = shared->Vertices[v[k]];
            }
            soup->Faces[i] = f;
            soup->Faces[i].Init(3 * i, 3 * i + 1, 3 * i + 2);
        }
        soup->SetFaces();
        SetF012Near(soup);
        for (int i = 0; i < soup->nFaces; i++) {
            EXPECT_EQ(soup->Faces[i].tag, 0);
            std::set<int> a{shared->Faces[i].f01, shared->Faces[i].f12, shared->Faces[i].f20};
            std::set<int> b{soup->Faces[i].f01, soup->Faces[i].f12, soup->Faces[i].f20};
            EXPECT_EQ(a, b) << i;
        }
        FreeObject(soup);
        FreeObject(shared);
    }
}

TEST(Marker, ReorderTag10PutsTaggedFacesFirst)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 20; round++) {
        CObject3D* o = MakeTube(1.0f, 0.0f, 2.0f, 6 + round % 5, 3 + round % 4);
        o->nKeys = 1;
        o->Keys[0] = new float[(size_t)o->nVertices * 6];
        for (int i = 0; i < o->nVertices * 6; i++) o->Keys[0][i] = (float)i;
        const int mode = round % 3;  // 0: random tags, 1: all 1, 2: all 0
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = mode == 0 ? (int)(rng() % 2) : mode == 1 ? 1 : 0;
        // Each face as its three corners' positions and key records, in the expected order.
        struct Corner { CVector p; float key[6]; };
        std::vector<std::array<Corner, 3>> want;
        for (int t : {1, 0})
            for (int i = 0; i < o->nFaces; i++) {
                const CFace& f = o->Faces[i];
                if (f.tag != t) continue;
                std::array<Corner, 3> c;
                const int v[3] = {f.v0, f.v1, f.v2};
                for (int k = 0; k < 3; k++) {
                    c[(size_t)k].p = o->Vertices[v[k]].Stok;
                    std::memcpy(c[(size_t)k].key, &o->Keys[0][6 * v[k]], sizeof c[(size_t)k].key);
                }
                want.push_back(c);
            }
        const CVertex* before = o->Vertices;
        const int nf = o->nFaces;
        ReorderTag10(o);
        if (mode != 0) {
            EXPECT_EQ(o->Vertices, before);  // one set empty: left as it was
        } else {
            ASSERT_EQ(o->nFaces, nf);
            ASSERT_EQ(o->nKeys, 1);
            for (int i = 0; i < o->nFaces; i++) {
                const CFace& f = o->Faces[i];
                const int v[3] = {f.v0, f.v1, f.v2};
                for (int k = 0; k < 3; k++) {
                    ASSERT_TRUE(v[k] >= 0 && v[k] < o->nVertices);
                    EXPECT_EQ(vdist2(o->Vertices[v[k]].Stok, want[(size_t)i][(size_t)k].p), 0.0f) << i;
                    EXPECT_EQ(std::memcmp(&o->Keys[0][6 * v[k]], want[(size_t)i][(size_t)k].key, 3 * sizeof(float)), 0) << i;  // key positions (the append recomputes key normals)
                }
                EXPECT_EQ(f.p0, &o->Vertices[f.v0]);
            }
        }
        o->Free();
        delete o;
    }
}
