// Links of world objects, link walks, locating points, the partition pass and light lists, the
// PVS and shadowing grid with their files, light choice and the scene's sort, without a window.
#include <gtest/gtest.h>

#include "collision/bsplight.h"
#include "mesh/tests/cgalmeshes.h"
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/worldboxes.h"
#include "scene/linkdistance.h"
#include "scene/zor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <vector>

using namespace levels;

namespace {

// A scene on the global render object's light table (no window needed), emptied at the end.
struct Scene0 : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    void SetUp() override {
        z->RenderDevice = &Render;
        Render.NumberOfLights = 0;
    }
    void TearDown() override {
        Render.NumberOfLights = 0;
        z->RenderDevice = nullptr;
        z->Clean();
    }
    void Light(int n, CVector p, float range = 12.0f) {
        Render.SetLightPoint(n, p, 1, 1, 1, 1, range);
        if (Render.NumberOfLights < n + 1) Render.NumberOfLights = n + 1;
    }
    CObject3D* W(int i) { return z->WorldObjects[i]; }
    CObject3D* A(int i) { return z->AddedObjects[i]; }
    std::vector<int> Links(int i) {
        const ZoneLinks& l = z->ZoneNeighbours[i];
        return std::vector<int>(l.Neighbours, l.Neighbours + l.NbNeighbours);
    }
    // Links given directly: each pair in both lists, in the order given.
    void Link(int a, int b) { z->AddLink(a, b); }
    // Objects without faces placed by box only (for walks that read boxes and positions).
    int Box(float x0, float x1, float y0, float y1, float z0, float z1, int kind) {
        CObject3D* o = new CObject3D;
        o->Status = kind;
        float b[6] = {x0, x1, y0, y1, z0, z1};
        memcpy(o->Rare->BoxMinMax, b, sizeof b);
        o->Coo = vmake(0.5f * (x0 + x1), 0.5f * (y0 + y1), 0.5f * (z0 + z1));
        return AddWorld(*z, o);
    }
};

// A slab lo..hi of kind 2 whose top face has a gap over x0..x1 (full depth); gap empty: whole.
CObject3D* Slab(CVector lo, CVector hi, float x0 = 0, float x1 = 0) {
    std::vector<Tri> t;
    auto top = [&](float a, float b) {
        if (b - a > 1e-6f) Quad(t, vmake(a, lo.y, lo.z), vmake(b, lo.y, lo.z), vmake(b, lo.y, hi.z), vmake(a, lo.y, hi.z), vmake(0, -1, 0));
    };
    if (x1 > x0) {
        top(lo.x, x0);
        top(x1, hi.x);
    } else {
        top(lo.x, hi.x);
    }
    Quad(t, vmake(lo.x, hi.y, lo.z), vmake(hi.x, hi.y, lo.z), vmake(hi.x, hi.y, hi.z), vmake(lo.x, hi.y, hi.z), vmake(0, 1, 0));
    return Mesh(t, vscale(vadd(lo, hi), 0.5f), 2);
}

TEST_F(Scene0, LinksOfTouchingObjects) {
    // Two rooms sharing the plane x = 10 (their corners coincide), a solid far away, an isolated room.
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(10, 10, 10)));
    AddWorld(*z, Room(vmake(10, 0, 0), vmake(20, 10, 10)));
    AddWorld(*z, Solid(vmake(100, 0, 0), vmake(101, 1, 1)));
    AddWorld(*z, Room(vmake(200, 0, 0), vmake(210, 10, 10)));
    Prepare(*z);
    EXPECT_EQ(Links(0), std::vector<int>{1});
    EXPECT_EQ(Links(1), std::vector<int>{0});
    EXPECT_TRUE(Links(2).empty());                // an isolated solid lists nothing
    EXPECT_EQ(Links(3), (std::vector<int>{3, 3}));  // an isolated room lists itself twice
}

// A room 16 x 10 x 16 whose floor is cells x cells quads (2 cells^2 + 2 faces with its ceiling).
CObject3D* Tile(int cells) {
    std::vector<Tri> t;
    for (int i = 0; i < cells; i++)
        for (int j = 0; j < cells; j++) {
            const float a0 = 16.0f * i / cells, a1 = 16.0f * (i + 1) / cells, b0 = 16.0f * j / cells, b1 = 16.0f * (j + 1) / cells;
            Quad(t, vmake(a0, 10, b0), vmake(a1, 10, b0), vmake(a1, 10, b1), vmake(a0, 10, b1), vmake(0, -1, 0));
        }
    Quad(t, vmake(0, 0, 0), vmake(16, 0, 0), vmake(16, 0, 16), vmake(0, 0, 16), vmake(0, 1, 0));
    return Mesh(t, vmake(8, 5, 8), 0);
}

TEST_F(Scene0, LargeObjectsLinkOnlyByTheBoxCentreRule) {
    struct Case {
        int cells;    // 15: 452 faces, 16: 514
        bool inside;  // the solid stands inside the room (on a floor vertex), else outside its corner
        bool linked;
    } cases[] = {
        {15, false, true},  // touching is enough
        {16, false, false}, // 512 faces or more: touching is not
        {16, true, true},   // but a centre inside the box is
        {15, true, true},
    };
    for (const Case& c : cases) {
        ZOR& s = *z;
        AddWorld(s, Tile(c.cells));
        AddWorld(s, c.inside ? Solid(vmake(4, 8, 0), vmake(6, 10, 2)) : Solid(vmake(16, 8, 0), vmake(18, 10, 2)));
        Prepare(s);
        const bool linked = s.ZoneNeighbours[0].NbNeighbours == 1 && s.ZoneNeighbours[0].Neighbours[0] == 1;
        EXPECT_EQ(linked, c.linked) << c.cells << " " << c.inside;
        s.Clean();
    }
}

TEST_F(Scene0, BoxCentreRuleForObjectsApart) {
    // A big room (512 faces or not) holding a solid whose corners touch nothing: linked by the
    // centre rule; an exterior object and an interior one never link that way.
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(50, 50, 50)));
    AddWorld(*z, Solid(vmake(20, 20, 20), vmake(22, 22, 22)));
    AddWorld(*z, Solid(vmake(30, 30, 30), vmake(32, 32, 32), 2));
    Prepare(*z);
    EXPECT_EQ(Links(0), (std::vector<int>{1, 2}));
    EXPECT_EQ(Links(1), std::vector<int>{0});
    // Alone, it joins every object but solids holding its centre: the room, and itself twice.
    EXPECT_EQ(Links(2), (std::vector<int>{0, 2, 2}));
}

TEST_F(Scene0, LinkListsStopAtSixtyFour) {
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(100, 10, 100)));
    for (int i = 0; i < 70; i++) {
        const float x = 1.0f + (i % 10) * 9.0f, zz = 1.0f + (i / 10) * 9.0f;
        AddWorld(*z, Solid(vmake(x, 2, zz), vmake(x + 2, 4, zz + 2)));
    }
    Prepare(*z);
    EXPECT_EQ(z->ZoneNeighbours[0].NbNeighbours, 64);
    for (int i = 1; i <= 70; i++) EXPECT_EQ(Links(i), std::vector<int>{0}) << i;
    // The walks and the partition read the full lists without going past them.
    Light(0, vmake(50, 5, 50));
    z->Boxes(-1);
    EXPECT_EQ(W(0)->LightSlots[0], 0);
}

// The links as a walk over every pair of objects makes them, contact measured between every
// pair of vertices (on the boxes the link computation left): what that computation must find.
std::vector<std::vector<int>> PlainLinks(ZOR& z) {
    const int N = z.NbWorldObjects;
    std::vector<std::vector<int>> L((size_t)N);
    auto add = [&L](int a, int b) {
        if (L[a].size() < 64) L[a].push_back(b);
        if (L[b].size() < 64) L[b].push_back(a);
    };
    auto contact = [](CObject3D* a, CObject3D* b) {
        const float* A = a->Rare->BoxMinMax;
        const float* B = b->Rare->BoxMinMax;
        auto within = [](float v, float lo, float hi) { return lo - 0.1f < v && v < hi + 0.1f; };
        if (!(within(B[0], A[0], A[1]) || within(B[2], A[2], A[3]) || within(B[4], A[4], A[5]) ||
              within(A[0], B[0], B[1]) || within(A[2], B[2], B[3]) || within(A[4], B[4], B[5])))
            return false;
        for (int i = 0; i < a->nVertices; i++)
            for (int j = 0; j < b->nVertices; j++)
                if (vsub(a->Vertices[i].Calc, b->Vertices[j].Calc).Norme() < 0.1f) return true;
        return false;
    };
    for (int i = 0; i < N; i++)
        for (int j = i + 1; j < N; j++) {
            CObject3D *a = z.WorldObjects[i], *b = z.WorldObjects[j];
            if (!a || !b) continue;
            if (a->nFaces <= 511 && b->nFaces <= 511 && contact(a, b)) {
                if (z.LinkOk(i, j)) add(i, j);
            } else if ((WorldKind(a) == 2) == (WorldKind(b) == 2) && InsideBox(BoxCentre(b->Rare->BoxMinMax), a->Rare->BoxMinMax, 0.0f)) {
                add(i, j);
            }
        }
    for (int i = 0; i < N; i++) {
        CObject3D* a = z.WorldObjects[i];
        if (!a || !L[i].empty()) continue;
        const CVector c = BoxCentre(a->Rare->BoxMinMax);
        for (int j = 0; j < N; j++)
            if (z.WorldObjects[j] && WorldKind(z.WorldObjects[j]) != 1 && InsideBox(c, z.WorldObjects[j]->Rare->BoxMinMax, 0.0f)) add(j, i);
    }
    return L;
}

// A libcgal-demo mesh scaled to about `size` across, placed at `at` as a world object of `kind`.
CObject3D* CgalPlaced(const char* name, float size, CVector at, float turn, int kind) {
    CObject3D* o = cgalmesh::Load(name);
    if (!o) return nullptr;
    float r = 0;
    for (int i = 0; i < o->nVertices; i++) r = std::max(r, std::sqrt(o->Vertices[i].Stok.Norme2()));
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, 0.5f * size / r);
    o->CalculateNormals(-1);
    o->Coo = at;
    o->Rot.Init(0, turn, 0);
    o->Status = kind;
    return o;
}

TEST_F(Scene0, LinksFromBoxesMatchEveryPairWalked) {
    // Each scene mixes contacts at and around the vertex margin, boxes holding others' centres,
    // objects of 512 faces or more, every kind, and objects whose box holds nothing.
    struct Scene {
        const char* name;
        std::function<void(ZOR&, std::mt19937&)> build;
        int minLinks;  // links the scene must make at least (the comparison is not vacuous)
    };
    const Scene scenes[] = {
        {"gaps around the margin",
         [](ZOR& s, std::mt19937&) {
             float x = 0;
             for (float gap : {0.0f, 0.05f, 0.0999f, 0.1f, 0.1001f, 0.2f, 0.25f, 0.3f, 0.0f, 1.0f}) {
                 AddWorld(s, Solid(vmake(x, 0, 0), vmake(x + 2, 2, 2)));
                 x += 2 + gap;
             }
             for (float dy : {0.0f, 0.09f, 0.11f}) AddWorld(s, Room(vmake(0, 2 + dy, 0), vmake(x, 12, 2)));
         },
         8},
        {"seeded boxes, some snapped together",
         [](ZOR& s, std::mt19937& g) {
             std::uniform_real_distribution<float> at(0, 40), size(0.5f, 6), snap(0, 1);
             std::vector<CVector> his;
             for (int i = 0; i < 180; i++) {
                 CVector lo = vmake(at(g), at(g), at(g));
                 if (!his.empty() && snap(g) < 0.3f) lo.x = his[g() % his.size()].x + (snap(g) < 0.5f ? 0.0f : 0.08f);
                 const CVector hi = vadd(lo, vmake(size(g), size(g), size(g)));
                 his.push_back(hi);
                 const int kind = (int)(g() % 3);
                 AddWorld(s, kind == 0 ? Room(lo, hi) : Solid(lo, hi, kind));
             }
         },
         60},
        {"large tiles, crowds past 64, empty and broken objects",
         [](ZOR& s, std::mt19937& g) {
             AddWorld(s, Tile(16));
             AddWorld(s, Room(vmake(-5, -5, -5), vmake(60, 20, 60)));
             std::uniform_real_distribution<float> at(0, 14);
             for (int i = 0; i < 80; i++) {
                 const float x = at(g), zz = at(g);
                 AddWorld(s, Solid(vmake(x, 8, zz), vmake(x + 2, 10, zz + 2), 1 + (int)(g() % 2)));
             }
             CObject3D* empty = new CObject3D;
             empty->Coo.Init(0, 0, 0);
             AddWorld(s, empty);
             CObject3D* lost = Solid(vmake(1, 1, 1), vmake(2, 2, 2), 2);
             lost->Coo.x = std::nanf("");
             AddWorld(s, lost);
             s.WorldObjects[s.NbWorldObjects++] = nullptr;
             AddWorld(s, Ground(-10, 70, -10, 70, 10, 4));
         },
         150},
        {"libcgal-demo meshes side by side and through each other",
         [](ZOR& s, std::mt19937& g) {
             const char* names[] = {"P", "cross", "geosphere", "icosahedron", "joint", "hedra", "ellipsoid", "cactus", "anchor", "elephant"};
             std::uniform_real_distribution<float> size(2, 6), turn(0, 360), shift(0, 1);
             for (int i = 0; i < 40; i++) {
                 const char* name = names[g() % (sizeof names / sizeof *names)];
                 const CVector at = vmake(4.0f * (i % 8), 3.0f * ((i / 8) % 2), 4.0f * (i / 16));
                 const float d = size(g), t = turn(g);
                 const int kind = (int)(g() % 3);
                 if (CObject3D* o = CgalPlaced(name, d, at, t, kind)) AddWorld(s, o);
                 // A twin close enough for its vertices to touch, or only its box.
                 if (shift(g) < 0.4f)
                     if (CObject3D* o = CgalPlaced(name, d, vadd(at, vmake(shift(g) < 0.5f ? 0.05f : 0.4f, 0, 0)), t, kind)) AddWorld(s, o);
             }
             AddWorld(s, Room(vmake(-4, -4, -4), vmake(34, 8, 14)));
         },
         40},
    };
    for (const Scene& c : scenes) {
        std::mt19937 g(1234);
        c.build(*z, g);
        for (int i = 0; i < z->NbWorldObjects; i++)
            if (W(i)) W(i)->Calculate();
        z->CalcLinks();
        const std::vector<std::vector<int>> plain = PlainLinks(*z);
        int links = 0;
        for (int i = 0; i < z->NbWorldObjects; i++) {
            EXPECT_EQ(Links(i), plain[i]) << c.name << ", object " << i;
            links += (int)plain[i].size();
        }
        EXPECT_GE(links, c.minLinks) << c.name;
        z->Clean();
    }
}

TEST_F(Scene0, GroundContinuityBetweenExteriorTiles) {
    struct Case {
        float gap0, gap1;  // a gap in the top of the first tile (x), none when equal
        bool secondTile;   // the gap is in the second tile instead
        bool linked;
    } cases[] = {
        {0, 0, false, true},
        {11.5f, 12.5f, false, false},  // under the probe at x = 12
        {23.2f, 23.8f, true, true},    // only in the last sixteenth: no probe there
    };
    for (const Case& c : cases) {
        ZOR& s = *z;
        AddWorld(s, c.secondTile ? Slab(vmake(0, 0, 0), vmake(16, 2, 4)) : Slab(vmake(0, 0, 0), vmake(16, 2, 4), c.gap0, c.gap1));
        AddWorld(s, c.secondTile ? Slab(vmake(16, 0, 0), vmake(32, 1, 4), c.gap0, c.gap1) : Slab(vmake(16, 0, 0), vmake(32, 1, 4)));
        Prepare(s);
        EXPECT_EQ(s.ZoneNeighbours[0].NbNeighbours == 1, c.linked) << c.gap0;
        s.Clean();
    }
}

TEST_F(Scene0, LinkDistanceIsTheLastPathFound) {
    // a(0) -> b(1) -> t(2) is two links; a -> c(3) -> d(4) -> e(5) -> t is four and comes later.
    for (int i = 0; i < 8; i++) Box(0, 1, 0, 1, 0, 1, 0);
    Link(0, 1);
    Link(1, 2);
    Link(0, 3);
    Link(3, 4);
    Link(4, 5);
    Link(5, 2);
    EXPECT_EQ(z->DistanceLinkWO(-1, 0, 2, 0), 4);
    EXPECT_EQ(z->DistanceLinkWO(-1, 0, 0, 0), 0);
    EXPECT_EQ(z->DistanceLinkWO(-1, 0, 6, 0), -1);  // not linked
    // Six links away is beyond the search.
    for (int i = 0; i < 8; i++) z->ZoneNeighbours[i].NbNeighbours = 0;
    for (int i = 0; i < 7; i++) Link(i, i + 1);
    EXPECT_EQ(z->DistanceLinkWO(-1, 0, 5, 0), 5);
    EXPECT_EQ(z->DistanceLinkWO(-1, 0, 6, 0), -1);
}

namespace {
// The link distance as its definition reads: every path walked.
int WalkedDistance(const ZOR& z, int from, int a, int b, int depth) {
    if (depth > 5) return -1;
    if (a == b) return depth;
    if (a < 0 || a >= z.NbWorldObjects) return -1;
    int result = -1;
    for (int k = 0; k < z.ZoneNeighbours[a].NbNeighbours; k++) {
        const int c = z.ZoneNeighbours[a].Neighbours[k];
        if (c == from) continue;
        const int r = WalkedDistance(z, a, c, b, depth + 1);
        if (r != -1) result = r;
    }
    return result;
}
}  // namespace

// The kept steps give what walking every path gives, on graphs of every density, with lists that
// name an object twice, lists that miss the way back (a full list drops links) and objects past
// the count.
TEST_F(Scene0, LinkDistanceStepsAgreeWithEveryPath) {
    for (int i = 0; i < 12; i++) Box(0, 1, 0, 1, 0, 1, 0);
    uint32_t seed = 7;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int graph = 0; graph < 60; graph++) {
        for (int i = 0; i < 12; i++) z->ZoneNeighbours[i].NbNeighbours = 0;
        const int lists = 1 + (int)(next() % 40);
        for (int k = 0; k < lists; k++) {
            const int a = (int)(next() % 12), b = (int)(next() % 14);  // 12, 13: past the count
            ZoneLinks& L = z->ZoneNeighbours[a];
            if (L.NbNeighbours < 64) L.Neighbours[L.NbNeighbours++] = (int16_t)b;
            if (b < 12 && next() % 4 != 0 && z->ZoneNeighbours[b].NbNeighbours < 64)
                z->ZoneNeighbours[b].Neighbours[z->ZoneNeighbours[b].NbNeighbours++] = (int16_t)a;
        }
        LinkDistances d(*z);
        for (int b = -1; b < 13; b++) {
            d.Target(b);
            for (int a = 0; a < 12; a++) {
                SCOPED_TRACE(testing::Message() << "graph " << graph << " from " << a << " to " << b);
                ASSERT_EQ(d.Distance(-1, a, 0), WalkedDistance(*z, -1, a, b, 0));
                ASSERT_EQ(z->DistanceLinkWO(-1, a, b, 0), WalkedDistance(*z, -1, a, b, 0));
            }
        }
    }
}

TEST_F(Scene0, VisibilityWalkAndOverlappingObjects) {
    const int e0 = Box(0, 10, 0, 10, 0, 10, 2), e1 = Box(5, 15, 0, 10, 0, 10, 2);  // exterior, overlapping
    const int i0 = Box(0, 10, 20, 30, 0, 10, 0), i1 = Box(5, 15, 20, 30, 0, 10, 0);  // interior, overlapping
    const int far = Box(50, 60, 0, 10, 0, 10, 0);
    Link(i0, far);
    struct Case {
        int start, maxdepth;
        std::vector<int> marked;
    } cases[] = {
        {e0, 0, {e0, e1}}, {e1, 0, {e0, e1}}, {i0, 0, {i0}}, {i1, 0, {i1}}, {i0, 1, {i0, far}},
    };
    for (const Case& c : cases) {
        z->Recurs_CheckVisibility(-1, c.start, 0, c.maxdepth);
        std::vector<int> marked;
        for (int i = 0; i < z->NbWorldObjects; i++)
            if (W(i)->VisitMark) marked.push_back(i);
        EXPECT_EQ(marked, c.marked) << c.start << " " << c.maxdepth;
    }
}

TEST_F(Scene0, RegionWalkDepths) {
    // big(0) - s1 - s2 - s3 - big(4): small objects (floor area below 18) cost no depth between them.
    const int b0 = Box(0, 10, 0, 5, 0, 10, 0);
    const int s1 = Box(10, 12, 0, 5, 0, 2, 0), s2 = Box(12, 14, 0, 5, 0, 2, 0), s3 = Box(14, 16, 0, 5, 0, 2, 0);
    const int b4 = Box(16, 26, 0, 5, 0, 10, 0);
    const int inner = Box(100, 101, 50, 51, 100, 101, 0);  // position over b4's floor? moved below
    W(inner)->Coo = vmake(20, 100, 5);  // inside b4's x and z range, far below: reached without a link
    Link(b0, s1);
    Link(s1, s2);
    Link(s2, s3);
    Link(s3, b4);
    struct Case {
        int maxdepth;
        std::vector<int> seen;  // SeenMark of b0, s1, s2, s3, b4, inner
    } cases[] = {
        {0, {1, 0, 0, 0, 0, 0}},
        {1, {1, 2, 2, 2, 0, 0}},
        {2, {1, 2, 2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < z->NbWorldObjects; i++) W(i)->SeenMark = 0;
        z->Recurs_pPVS(-1, b0, 0, c.maxdepth);
        std::vector<int> seen;
        for (int i : {b0, s1, s2, s3, b4, inner}) seen.push_back(W(i)->SeenMark);
        EXPECT_EQ(seen, c.seen) << c.maxdepth;
    }
}

TEST_F(Scene0, LocatingPoints) {
    // Two overlapping rooms (the second reaches lower), terrain, a morphing room.
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(10, 10, 10)));
    AddWorld(*z, Room(vmake(5, 0, 0), vmake(15, 12, 10)));
    AddWorld(*z, Solid(vmake(100, 0, 0), vmake(120, 2, 20), 2));
    AddWorld(*z, Room(vmake(200, 0, 0), vmake(210, 10, 10)));
    Prepare(*z);
    z->Boxes(-1);
    struct Case {
        CVector p;
        int plain, careful;
    } cases[] = {
        {vmake(7, 5, 5), 0, 1},      // both rooms: lower index, lowest bottom
        {vmake(2, 5, 5), 0, 0},
        {vmake(2, 10.4f, 5), 0, 0},  // below the bottom but within 5% of the height
        {vmake(2, 30, 5), 0, -1},    // far below a room: rule 3 of the plain form
        {vmake(110, -3, 10), 2, 2},  // 3 above the terrain's top: beyond 2.5, but over it (last resort)
        {vmake(110, -2, 10), 2, 2},
        {vmake(125, 1, 10), 2, 2},   // 5 beside the terrain: the careful form's last resort
        {vmake(127, 1, 10), 2, -1},  // 7 beside
        {vmake(205, 5, 5), 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(z->WO_w(c.p), c.plain) << c.p.x << " " << c.p.y;
        EXPECT_EQ(z->WO_w_added(c.p), c.careful) << c.p.x << " " << c.p.y;
    }
    W(3)->nKeys = 1;
    EXPECT_EQ(z->WO_w_added(vmake(205, 5, 5)), -1);
    EXPECT_EQ(z->WO_w(vmake(205, 5, 5)), 3);
    W(3)->nKeys = 0;
}

TEST_F(Scene0, LightListsOfThePartition) {
    // Two linked rooms and a terrain; lights in the first room, one on the face of its box.
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(10, 10, 10), {{0, 1, 2, 8, 2, 8}}));
    AddWorld(*z, Room(vmake(10, 0, 0), vmake(20, 10, 10), {{0, -1, 2, 8, 2, 8}}));
    AddWorld(*z, Ground(-50, 50, 20, 60, 10));
    Light(0, vmake(5, 5, 5));
    Light(1, vmake(15, 5, 5));
    Prepare(*z);
    z->Boxes(-1);
    EXPECT_EQ(std::vector<int>(W(0)->LightSlots.data(), W(0)->LightSlots.data() + 6), (std::vector<int>{0, 1, -1, -1, -1, -1}));
    EXPECT_EQ(std::vector<int>(W(1)->LightSlots.data(), W(1)->LightSlots.data() + 6), (std::vector<int>{1, 0, -1, -1, -1, -1}));
    EXPECT_EQ(W(2)->LightSlots[0], -666);  // exterior: the day light first
    for (int k = 6; k < 32; k++) EXPECT_EQ(W(0)->LightSlots[k], -1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(W(i)->RefObject, 0);  // no bone tree: no container

    // With no light at all only exterior objects get the day light.
    Render.NumberOfLights = 0;
    z->Boxes(-1);
    EXPECT_EQ(W(0)->LightSlots[0], -1);
    EXPECT_EQ(W(2)->LightSlots[0], -666);
    EXPECT_EQ(W(2)->LightSlots[1], -1);
}

TEST_F(Scene0, FifteenGatheredSixKept) {
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(40, 10, 40)));
    for (int i = 0; i < 3; i++) AddAdded(*z, Solid(vmake(10.0f * i, 1, 1), vmake(10.0f * i + 1, 2, 2), 0));
    // Twenty lights: light 19 is the nearest to every added object, yet only lights 0 to 14 are gathered.
    for (int l = 0; l < 19; l++) Light(l, vmake(30, 5, 5.0f + l));
    Light(19, vmake(10, 1.5f, 1.5f));
    Prepare(*z);
    z->Boxes(-1);
    EXPECT_EQ(z->NbLightCandidates[0], 15);
    for (int i = 0; i < 3; i++) {
        const int* own = A(i)->LightSlots.data() + 16;
        for (int k = 0; k < 6; k++) {
            EXPECT_GE(own[k], 0);
            EXPECT_LE(own[k], 14);
        }
        for (int k = 6; k < 16; k++) EXPECT_EQ(own[k], -1);
        EXPECT_EQ(A(i)->RefObject, 0);  // placed in the room
        EXPECT_EQ(std::vector<int>(A(i)->LightSlots.data(), A(i)->LightSlots.data() + 3), std::vector<int>(W(0)->LightSlots.data(), W(0)->LightSlots.data() + 3));
    }
    // The room keeps the first six of its fifteen, all one link away (key 0): in table order.
    EXPECT_EQ(std::vector<int>(W(0)->LightSlots.data(), W(0)->LightSlots.data() + 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(Scene0, AddedObjectsCopiesAndKeys) {
    AddAdded(*z, Solid(vmake(0, 0, 0), vmake(2, 2, 2), 0));
    AddAdded(*z, Solid(vmake(0, 0, 0), vmake(2, 2, 2), 0));
    A(1)->ImpostorIndex = 0;       // a copy of object 0...
    A(1)->Coo = vmake(10, 0, 0);   // ...placed 10 units along x from its source's centre (1, 1, 1)
    A(0)->Status2 = 2;             // exterior: with no world object, the day light comes first
    Light(0, vmake(40000, 0, 0));  // farther than a 16-bit key holds
    z->Boxes(-1);
    EXPECT_FLOAT_EQ(A(1)->Rare->BoxMinMax[0], A(0)->Rare->BoxMinMax[0] + 9.0f);
    EXPECT_FLOAT_EQ(A(1)->Rare->BoxMinMax[1], A(0)->Rare->BoxMinMax[1] + 9.0f);
    EXPECT_FLOAT_EQ(A(1)->Rare->BoxMinMax[2], A(0)->Rare->BoxMinMax[2] - 1.0f);
    EXPECT_EQ(z->LightCandidateKeys[0][0], 32767);  // saturated, not wrapped
    EXPECT_EQ(A(0)->LightSlots[16], -666);
    EXPECT_EQ(A(0)->LightSlots[17], 0);
    EXPECT_EQ(A(1)->Status2, 2);  // a copy takes its source's flags

    // Redoing the added half from a new object changes only that object's box.
    AddAdded(*z, Solid(vmake(50, 0, 0), vmake(52, 2, 2), 0));
    const float before = A(0)->Rare->BoxMinMax[0];
    A(0)->Coo = vmake(500, 0, 0);  // would move its box if it were redone
    z->BoxesAdded(2);
    EXPECT_FLOAT_EQ(A(0)->Rare->BoxMinMax[0], before);
    EXPECT_FLOAT_EQ(A(2)->Rare->BoxMinMax[0], 50.0f);
    EXPECT_EQ(A(2)->LightSlots[16], -666);  // no world object: the day light first
}

TEST_F(Scene0, GridAndPVSFiles) {
    // A world 30 x 8 x 30 units: a 10 x 2 x 10 grid, saved as 236 bytes; three objects: 13 bytes.
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(15, 8, 30), {{0, 1, 1, 7, 5, 25}}));
    AddWorld(*z, Room(vmake(15, 0, 0), vmake(30, 8, 30), {{0, -1, 1, 7, 5, 25}}));
    AddWorld(*z, Solid(vmake(20, 5, 5), vmake(22, 7, 7)));
    Light(0, vmake(5, 4, 5));
    Prepare(*z);
    z->Boxes(-1);
    z->CalculeBSPLight(0);
    z->CreatePVS(3, 100);
    ASSERT_NE(z->PVS, nullptr);
    ASSERT_NE(z->ShadowGrid, nullptr);
    EXPECT_EQ(z->ShadowGridSize[0], 10);
    EXPECT_EQ(z->ShadowGridSize[1], 2);
    EXPECT_EQ(z->ShadowGridSize[2], 10);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(z->PVS[i * 3 + j], z->PVS[j * 3 + i]);  // symmetric
    EXPECT_EQ(z->PVS[0 * 3 + 1], 1);  // the two rooms see each other through the opening

    z->SavePVS("levels.maps/castle.zor");  // the folder's dot is not the extension
    std::ifstream pvs("levels.maps/castle.pvs", std::ios::binary | std::ios::ate);
    std::ifstream shd("levels.maps/castle.shd", std::ios::binary | std::ios::ate);
    EXPECT_FALSE(pvs.is_open()) << "no such folder: nothing is written";
    z->SavePVS("castle.zor");
    pvs.open("castle.pvs", std::ios::binary | std::ios::ate);
    shd.open("castle.shd", std::ios::binary | std::ios::ate);
    EXPECT_EQ((int)pvs.tellg(), 13);
    EXPECT_EQ((int)shd.tellg(), 236);

    // Loaded again, the grid answers look-ups exactly as the built one.
    std::vector<unsigned char> pvsBefore(z->PVS, z->PVS + 9), gridBefore(z->ShadowGrid, z->ShadowGrid + 200);
    std::vector<int> answers;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-5, 35);
    std::vector<CVector> points;
    for (int k = 0; k < 200; k++) points.push_back(vmake(u(rng), u(rng) * 0.3f, u(rng)));
    for (const CVector& p : points) answers.push_back(z->ArrayBoxesLightedLight(p, 0) * 2 + z->ArrayBoxesLighted(p));
    z->FreePVS();
    EXPECT_EQ(z->ShadowGridSize[0], -1);
    z->FreePVS();  // twice changes nothing
    EXPECT_EQ(z->ShadowGrid, nullptr);
    ASSERT_TRUE(z->LoadPVS("castle.zor"));
    EXPECT_EQ(std::vector<unsigned char>(z->PVS, z->PVS + 9), pvsBefore);
    EXPECT_EQ(std::vector<unsigned char>(z->ShadowGrid, z->ShadowGrid + 200), gridBefore);
    for (size_t k = 0; k < points.size(); k++)
        EXPECT_EQ(z->ArrayBoxesLightedLight(points[k], 0) * 2 + z->ArrayBoxesLighted(points[k]), answers[k]);
}

// Writes bytes to a file.
void Write(const char* path, const std::vector<unsigned char>& bytes) {
    FILE* f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<unsigned char> Int(int32_t v) {
    std::vector<unsigned char> b(4);
    memcpy(b.data(), &v, 4);
    return b;
}

std::vector<unsigned char> Float(float v) {
    std::vector<unsigned char> b(4);
    memcpy(b.data(), &v, 4);
    return b;
}

std::vector<unsigned char> Cat(std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Scene0, LoadingRefusesBadFiles) {
    for (int i = 0; i < 2; i++) Box(0, 1, 0, 1, 0, 1, 0);
    const std::vector<unsigned char> goodPVS = Cat({Int(2), {1, 1, 1, 1}});
    const std::vector<unsigned char> header = Cat({Int(2), Int(1), Int(2), Float(0), Float(0), Float(0), Float(6), Float(4), Float(6)});
    const std::vector<unsigned char> goodSHD = Cat({header, {1, 3, 5, 7}});
    struct Case {
        const char* what;
        std::vector<unsigned char> pvs, shd;  // empty: no file
        bool result, matrix, grid;
    } cases[] = {
        {"both good", goodPVS, goodSHD, true, true, true},
        {"no grid file", goodPVS, {}, true, true, false},
        {"no matrix file", {}, goodSHD, false, false, true},
        {"short matrix", Cat({Int(2), {1, 1, 1}}), goodSHD, false, false, true},
        {"three bytes", {2, 0, 0}, goodSHD, false, false, true},
        {"other object count", Cat({Int(3), std::vector<unsigned char>(9, 1)}), goodSHD, false, false, true},
        {"huge count", Cat({Int(9000), std::vector<unsigned char>(16, 1)}), goodSHD, false, false, true},
        {"negative count", Int(-1), goodSHD, false, false, true},
        {"short grid", goodPVS, Cat({header, {1, 3, 5}}), false, true, false},
        {"grid header only", goodPVS, std::vector<unsigned char>(header.begin(), header.begin() + 30), false, true, false},
        {"zero cells", goodPVS, Cat({Int(0), Int(1), Int(2), Float(0), Float(0), Float(0), Float(6), Float(4), Float(6)}), false, true, false},
        {"huge cells", goodPVS, Cat({Int(100000), Int(100000), Int(100000), Float(0), Float(0), Float(0), Float(6), Float(4), Float(6), {1}}), false, true, false},
        {"empty bounds", goodPVS, Cat({Int(2), Int(1), Int(2), Float(0), Float(0), Float(0), Float(0), Float(4), Float(6), {1, 3, 5, 7}}), false, true, false},
    };
    for (const Case& c : cases) {
        std::remove("t.pvs");
        std::remove("t.shd");
        if (!c.pvs.empty()) Write("t.pvs", c.pvs);
        if (!c.shd.empty()) Write("t.shd", c.shd);
        // Tables of an earlier load never survive a failed one.
        z->PVS = static_cast<unsigned char*>(calloc(4, 1));
        z->PVSSize = 2;
        EXPECT_EQ(z->LoadPVS("t.zor"), c.result) << c.what;
        EXPECT_EQ(z->PVS != nullptr, c.matrix) << c.what;
        EXPECT_EQ(z->ShadowGrid != nullptr, c.grid) << c.what;
        if (c.grid) {
            EXPECT_FLOAT_EQ(z->ShadowGridScale[0], 2.0f / 6.0f) << c.what;
        } else {
            EXPECT_EQ(z->ShadowGridSize[0], -1) << c.what;
        }
        z->FreePVS();
    }
    // Names longer than the load buffer are refused before any file is touched.
    Write("t.pvs", goodPVS);
    EXPECT_FALSE(z->LoadPVS(std::string(1100, 'a').c_str()));
    EXPECT_EQ(z->PVS, nullptr);
}

TEST(PVSNames, ExtensionAndSeparators) {
    struct Case {
        const char* name;
        const char* written;
    } cases[] = {
        {"castle.zor", "castle.pvs"},
        {"dir.d/castle.zor", "dir.d/castle.pvs"},
        {"dir.d/castle", "dir.d/castle.pvs"},  // the search stops at the folder separator
        {".hidden", ".hidden.pvs"},
        {"dir.d/.hidden", "dir.d/.hidden.pvs"},
        {"a.b.zor", "a.b.pvs"},
    };
    mkdir("dir.d", 0755);
    ZOR z;
    for (const Case& c : cases) {
        z.PVS = static_cast<unsigned char*>(calloc(1, 1));
        z.PVSSize = 0;
        std::remove(c.written);
        z.SavePVS(c.name);
        std::ifstream f(c.written, std::ios::binary | std::ios::ate);
        EXPECT_TRUE(f.is_open()) << c.name;
        EXPECT_EQ((int)f.tellg(), 4) << c.name;  // no world objects: the count alone
        z.FreePVS();
    }
    z.PVS = static_cast<unsigned char*>(calloc(1, 1));
    z.SavePVS(std::string(2050, 'b').c_str());  // too long for the save buffer: nothing written
    std::ifstream f(std::string(2050, 'b') + ".pvs");
    EXPECT_FALSE(f.is_open());
    z.FreePVS();
}

TEST_F(Scene0, ThinWorldHasNoGrid) {
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(2, 8, 30)));  // 2 units wide: no cell on x
    Prepare(*z);
    z->CreatePVS(3, 100);
    EXPECT_NE(z->PVS, nullptr);
    EXPECT_EQ(z->ShadowGrid, nullptr);
    EXPECT_EQ(z->ShadowGridSize[0], -1);
    z->SavePVS("thin.zor");
    std::ifstream shd("thin.shd");
    EXPECT_FALSE(shd.is_open());
}

TEST(PVSSamples, AlongTheMiddleLines) {
    struct Case {
        float width;  // of the box on x (y and z 4)
        int direction;
        std::vector<float> x;  // the samples' x, centre 0
    } cases[] = {
        {2, 0, {-0.5f}},  // one sample each way, 0.5 from the centre
        {2, 1, {0.5f}},
        {40, 0, {15.6f, 11.7f, 7.8f, 3.9f, 0.0f, -3.9f, -7.8f, -11.7f, -15.6f, -19.5f}},
        {40, 1, {-15.6f, -11.7f, -7.8f, -3.9f, 0.0f, 3.9f, 7.8f, 11.7f, 15.6f, 19.5f}},
        {40, 2, {0.0f}},  // the y direction runs along x's middle
        {40, 6, {0.0f}},
    };
    std::vector<CVector> samples;
    for (const Case& c : cases) {
        const float box[6] = {-c.width / 2, c.width / 2, -2, 2, -2, 2};
        PVSSamples(box, c.direction, samples);
        ASSERT_EQ(samples.size(), c.x.size()) << c.width << " " << c.direction;
        for (size_t k = 0; k < samples.size(); k++) {
            EXPECT_NEAR(samples[k].x, c.x[k], 1e-4f) << c.width << " " << c.direction << " " << k;
            EXPECT_EQ(samples[k].z, 0.0f);
        }
    }
}

TEST_F(Scene0, ExteriorObjectsAreNoPVSSource) {
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(10, 10, 10), {{0, 1, 1, 9, 1, 9}}));
    AddWorld(*z, Solid(vmake(10.05f, 0, 0), vmake(30, 10, 10), 2));  // exterior block beyond the opening
    AddWorld(*z, Solid(vmake(100, 0, 0), vmake(110, 10, 10), 2));    // exterior, seen by nothing
    Prepare(*z);
    z->CreatePVS(3, 100);
    EXPECT_EQ(z->PVS[0 * 3 + 1], 1);
    EXPECT_EQ(z->PVS[2 * 3 + 2], 0);  // not a source, and no source saw it
    EXPECT_EQ(z->PVS[1 * 3 + 2], 0);
}

TEST(QuickSort, DescendingWithNaN) {
    ZOR z;
    struct Case {
        std::vector<float> keys, sorted;
        int first, last;
    } cases[] = {
        {{1, 3, 2}, {3, 2, 1}, 0, 2},
        {{1, NAN, -2, 5}, {5, 1, 0, -2}, 0, 3},
        {{1, 3, 2}, {1, 3, 2}, 2, 2},  // first >= last: unchanged
        {{1, 3, 2}, {1, 3, 2}, 2, 1},
        {{4, 1, 3, 2}, {4, 3, 2, 1}, 1, 3},
    };
    for (const Case& c : cases) {
        std::vector<sort_value> v;
        for (size_t i = 0; i < c.keys.size(); i++) v.push_back({c.keys[i], (int)i});
        z.QuickSort(v.data(), c.first, c.last);
        for (size_t i = 0; i < v.size(); i++) EXPECT_EQ(v[i].key, c.sorted[i]) << i;
    }
    // Random arrays, sorted ones and equal keys: descending, and the same records.
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20; trial++) {
        const int n = 1 + (int)(rng() % 3000);
        std::vector<sort_value> v(n);
        for (int i = 0; i < n; i++) v[i] = {trial % 3 == 0 ? (float)i : (trial % 3 == 1 ? 5.0f : (float)(rng() % 100)), i};
        z.QuickSort(v.data(), 0, n - 1);
        std::vector<int> seen(n, 0);
        for (int i = 0; i < n; i++) {
            if (i > 0) {
                EXPECT_GE(v[i - 1].key, v[i].key);
            }
            seen[v[i].index]++;
        }
        for (int s : seen) EXPECT_EQ(s, 1);
    }
}

TEST_F(Scene0, ThreeLightsOfAnObject) {
    Light(2, vmake(1, 0, 0));
    Light(4, vmake(3, 0, 0));
    Light(5, vmake(5, 0, 0));
    Light(7, vmake(2, 0, 0));
    AddWorld(*z, Solid(vmake(-1, -1, -1), vmake(1, 1, 1)));
    int* slots = W(0)->LightSlots.data();
    int l0, l1, l2;
    struct Case {
        int a, b, c;
        std::vector<int> visible;  // the visible-light list, nearest the camera first
        std::vector<int> expected;
    } cases[] = {
        {-666, 5, 2, {}, {-666, 2, 5}},
        {5, 4, 2, {}, {2, 4, 5}},
        {4, -1, -1, {4, 7}, {4, 7, -1}},  // the nearer visible light is 4 itself
        {4, 2, -1, {7, 5}, {2, 4, 7}},
        {-1, -1, -1, {}, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        slots[0] = c.a;
        slots[1] = c.b;
        slots[2] = c.c;
        z->VisibleLightCount = 0;
        for (int l : c.visible) {
            const CVector p = Render.Lights[l].Position;
            z->VisibleLights[z->VisibleLightCount] = l;
            z->VisibleLightSpheres[z->VisibleLightCount++] = {p.x, p.y, p.z, 1.2f * 100.0f};
        }
        z->LightSort(nullptr, vmake(0, 0, 0), 0, &l0, &l1, &l2, z.get());
        EXPECT_EQ((std::vector<int>{l0, l1, l2}), c.expected) << c.a << " " << c.b << " " << c.c;
    }
    // A visible light whose sphere does not hold the point is never chosen.
    slots[0] = 4;
    slots[1] = slots[2] = -1;
    z->VisibleLightCount = 1;
    z->VisibleLights[0] = 7;
    z->VisibleLightSpheres[0] = {2, 0, 0, 4.0f};  // squared distance 4 is not below 4
    z->LightSort(nullptr, vmake(0, 0, 0), 0, &l0, &l1, &l2, z.get());
    EXPECT_EQ(l1, -1);
    // Without an object: the day light and the extra light.
    z->LightSort(nullptr, vmake(0, 0, 0), -1, &l0, &l1, &l2, z.get(), 5);
    EXPECT_EQ((std::vector<int>{l0, l1, l2}), (std::vector<int>{-666, 5, -1}));
    z->LightSortExt(nullptr, vmake(0, 0, 0), 0, &l0, &l1, &l2, z.get());
    EXPECT_EQ((std::vector<int>{l0, l1, l2}), (std::vector<int>{4, -1, -1}));
}

TEST_F(Scene0, AddedLightsAndMissingContainers) {
    AddWorld(*z, Solid(vmake(-1, -1, -1), vmake(1, 1, 1)));
    AddAdded(*z, Solid(vmake(0, 0, 0), vmake(1, 1, 1), 0));
    Light(0, vmake(10, 0, 0));
    Light(1, vmake(2, 0, 0));
    int* s = W(0)->LightSlots.data();
    s[0] = 0, s[1] = 1, s[2] = -1;
    A(0)->RefObject = 0;
    EXPECT_EQ(z->GetLightAdded(0, vmake(0, 0, 0)), 1);
    EXPECT_EQ(z->GetLightAddedSnd(0, vmake(0, 0, 0)), 0);
    A(0)->RefObject = -1;  // no container: no light
    EXPECT_EQ(z->GetLightAdded(0, vmake(0, 0, 0)), -1);
    EXPECT_EQ(z->GetLightAddedSnd(0, vmake(0, 0, 0)), -1);
    // No shadow trees: no light, never a crash.
    EXPECT_FALSE(z->TrivialTestAddedLightWO(0, 0));
    EXPECT_FALSE(z->TrivialTestAddedLightWO(0, 300));
    EXPECT_FALSE(z->PrimaryLight(0, 0));
    EXPECT_TRUE(z->PrimaryLight(0, -1));
    EXPECT_FALSE(z->ArrayBoxesLightedLightWO(0, vmake(0, 0, 0), 0));
}

TEST_F(Scene0, SixLightsByLinks) {
    // A chain of rooms 0 - 1 - ... - 6, 10 units apart; lights held by rooms 0, 1, 6.
    for (int i = 0; i < 7; i++) Box(10.0f * i, 10.0f * i + 10, 0, 10, 0, 10, 0);
    for (int i = 0; i < 6; i++) Link(i, i + 1);
    const int holders[3] = {1, 0, 6};
    for (int l = 0; l < 3; l++) {
        Light(l, vmake(10.0f * holders[l] + 5, 5, 5));
        z->LightBSPs[l] = new CBSPLight;
        z->LightBSPs[l]->Holder = holders[l];
    }
    int out[6];
    z->TabLight(0, out);
    // Room 0's own light is found first (depth 0, distance 0), room 1's next; room 6 is too far.
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{1, 0, -1, -1, -1, -1}));
    // Lights out of reach (2.5 x 12 across, 0.7 x 12 up or down) are never found.
    Render.Lights[1].Position = vmake(5, 5 + 8.4f, 5);
    Render.Lights[0].Position = vmake(45, 5, 5);
    z->TabLight(0, out);
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>(6, -1)));
    // The walk keeps its marks to itself: containers stay.
    W(3)->RefObject = 3;
    z->TabLight(0, out);
    EXPECT_EQ(W(3)->RefObject, 3);
}

TEST_F(Scene0, OneWalkPerSceneAtATime) {
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(10, 10, 10)));
    Light(0, vmake(5, 5, 5));
    Prepare(*z);
    W(0)->LightSlots[0] = 77;
    {
        SceneWalk held(z.get(), "the test");
        ASSERT_TRUE(held.Held());
        std::atomic<int> refused{0};
        std::thread other([&] {
            z->Boxes(-1);
            z->CreatePVS(3, 100);
            z->CalculeBSPLight(0);
            SceneWalk mine(z.get(), "the other thread");
            refused = mine.Held() ? 0 : 1;
        });
        other.join();
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(W(0)->LightSlots[0], 77);  // the partition did not run
        EXPECT_EQ(z->PVS, nullptr);
        EXPECT_EQ(z->LightBSPs[0], nullptr);
        // The holding thread's own walks nest.
        z->Boxes(-1);
        EXPECT_EQ(W(0)->LightSlots[0], 0);
    }
    std::thread after([&] { z->CreatePVS(3, 100); });
    after.join();
    EXPECT_NE(z->PVS, nullptr);
}

}  // namespace

namespace {

// A level of rooms of 20 x 10 x 20 units on a grid of cols x rows cells (x, z), with doorways of
// 4 x 7 units in the walls that the `door` rule opens between neighbours: both rooms get the same
// opening in their own wall, `offset` units along it from the wall's low corner.
struct Door {
    int i, j;     // the room on the low side
    bool alongX;  // the neighbour is (i + 1, j), else (i, j + 1)
    float offset;
};

void GridLevel(ZOR& z, int cols, int rows, const std::vector<Door>& doors) {
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < cols; i++) {
            std::vector<Opening> holes;
            for (const Door& d : doors) {
                const int axis = d.alongX ? 0 : 2;
                if (d.i == i && d.j == j) holes.push_back({axis, 1, 1, 8, d.offset, d.offset + 4});
                if ((d.alongX ? d.i + 1 : d.i) == i && (d.alongX ? d.j : d.j + 1) == j)
                    holes.push_back({axis, -1, 1, 8, d.offset, d.offset + 4});
            }
            AddWorld(z, Room(vmake(20.0f * i, 0, 20.0f * j), vmake(20.0f * i + 20, 10, 20.0f * j + 20), holes));
        }
}

// The scene's faces in world positions, by object, for an exact ray cast.
struct WorldSoup {
    // Per object, nine floats a triangle: its first corner and its two edges from that corner,
    // worked out once for the many segments. The cast below spells out the products of vdot and
    // vcross in their order (this source is not optimised, and their calls took most of the
    // test's time): the same figures.
    std::vector<std::vector<float>> tris;
    std::vector<CVector> lo, hi;
    explicit WorldSoup(ZOR& z) {
        for (int n = 0; n < z.NbWorldObjects; n++) {
            CObject3D* o = z.WorldObjects[n];
            o->Calculate();
            tris.emplace_back();
            std::vector<float>& t = tris.back();
            CVector a = vmake(1e30f, 1e30f, 1e30f), b = vmake(-1e30f, -1e30f, -1e30f);
            for (int f = 0; f < o->nFaces; f++) {
                const CVector p0 = o->Vertices[o->Faces[f].v0].Calc, p1 = o->Vertices[o->Faces[f].v1].Calc,
                              p2 = o->Vertices[o->Faces[f].v2].Calc;
                for (const CVector& p : {p0, p1, p2}) {
                    a = vmake(std::fmin(a.x, p.x), std::fmin(a.y, p.y), std::fmin(a.z, p.z));
                    b = vmake(std::fmax(b.x, p.x), std::fmax(b.y, p.y), std::fmax(b.z, p.z));
                }
                const CVector e1 = vsub(p1, p0), e2 = vsub(p2, p0);
                t.insert(t.end(), {p0.x, p0.y, p0.z, e1.x, e1.y, e1.z, e2.x, e2.y, e2.z});
            }
            lo.push_back(vsub(a, vmake(0.01f, 0.01f, 0.01f)));
            hi.push_back(vadd(b, vmake(0.01f, 0.01f, 0.01f)));
        }
    }
    // The object whose face the segment p-q meets first (either side), or -1.
    int First(CVector p, CVector q) const {
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        int best = -1;
        float bestT = 1;
        for (size_t n = 0; n < tris.size(); n++) {
            if (!SegmentHitsBox(p, q, lo[n], hi[n])) continue;
            const float* t = tris[n].data();
            const float* const end = t + tris[n].size();
            for (; t < end; t += 9) {
                const float* e1 = t + 3;
                const float* e2 = t + 6;
                const float sx = dy * e2[2] - dz * e2[1], sy = dz * e2[0] - dx * e2[2], sz = dx * e2[1] - dy * e2[0];
                const float det = e1[0] * sx + e1[1] * sy + e1[2] * sz;
                if (std::fabs(det) < 1e-9f) continue;
                const float wx = p.x - t[0], wy = p.y - t[1], wz = p.z - t[2];
                const float u = (wx * sx + wy * sy + wz * sz) / det;
                if (u < 0 || u > 1) continue;
                const float rx = wy * e1[2] - wz * e1[1], ry = wz * e1[0] - wx * e1[2], rz = wx * e1[1] - wy * e1[0];
                const float v = (dx * rx + dy * ry + dz * rz) / det;
                if (v < 0 || u + v > 1) continue;
                const float h = (e2[0] * rx + e2[1] * ry + e2[2] * rz) / det;
                if (h > 1e-5f && h < bestT) {
                    bestT = h;
                    best = (int)n;
                }
            }
        }
        return best;
    }
};

// Rays of 100 units from every sample point of source d (the build's own 156 directions and 16
// random ones each): the objects they meet first that the PVS row of d leaves out, as pairs.
std::vector<std::pair<int, int>> Unseen(ZOR& z, const WorldSoup& soup, int d, std::mt19937& rng) {
    std::vector<std::pair<int, int>> out;
    const int N = z.PVSSize;
    std::vector<CVector> samples, dirs;
    for (int o = 0; o < 12; o++)
        for (int j = 0; j < 13; j++) {
            const double a = o * 30.0 * M_PI / 180.0, e = (j * 15.0 - 90.0) * M_PI / 180.0;
            dirs.push_back(vmake((float)(std::cos(e) * std::cos(a)), (float)std::sin(e), (float)(std::cos(e) * std::sin(a))));
        }
    std::normal_distribution<float> g(0, 1);
    for (int k = 0; k < 16; k++) {
        CVector r = vmake(g(rng), g(rng), g(rng));
        r.Normalise();
        dirs.push_back(r);
    }
    for (int direction = 0; direction < 7; direction++) {
        PVSSamples(z.WorldObjects[d]->Rare->BoxMinMax, direction, samples);
        for (const CVector& S : samples)
            for (const CVector& dir : dirs) {
                const int seen = soup.First(S, vadd(S, vscale(dir, 100)));
                if (seen >= 0 && !z.PVS[(size_t)seen * N + d] &&
                    std::find(out.begin(), out.end(), std::make_pair(d, seen)) == out.end())
                    out.push_back({d, seen});
            }
    }
    return out;
}

}  // namespace

// The visible set is conservative: every object that a ray of the build's length from a source's
// sample points meets first is in the source's row, on a level of 8 x 8 rooms whose doorways line
// up (rays cross the rooms between through their doorways without meeting their faces) and on
// levels of randomly placed doorways; every room a ray passes through is marked, not only the one
// it meets. On a serpentine level (one path through all 64 rooms) every room within reach stays.
TEST_F(Scene0, VisibleSetIsConservative) {
    struct Level {
        const char* name;
        int cols, rows;
        std::vector<Door> doors;
        std::vector<int> sources;  // checked sources (all when empty)
    };
    std::vector<Level> levels;
    {
        Level aligned{"aligned", 8, 8, {}, {}};
        for (int j = 0; j < 8; j++)
            for (int i = 0; i < 8; i++) {
                if (i < 7) aligned.doors.push_back({i, j, true, 8});
                if (j < 7) aligned.doors.push_back({i, j, false, 8});
            }
        for (int k = 0; k < 64; k += 18) aligned.sources.push_back(k);  // on the diagonal
        levels.push_back(aligned);
    }
    std::mt19937 rng(103);
    for (int seed = 0; seed < 3; seed++) {
        Level l{"random", 4, 4, {}, {}};
        std::uniform_real_distribution<float> offset(1, 15), coin(0, 1);
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++) {
                if (i < 3 && coin(rng) < 0.7f) l.doors.push_back({i, j, true, offset(rng)});
                if (j < 3 && coin(rng) < 0.7f) l.doors.push_back({i, j, false, offset(rng)});
            }
        levels.push_back(l);
    }
    for (const Level& l : levels) {
        SCOPED_TRACE(l.name);
        z->Clean();
        z->RenderDevice = &Render;
        GridLevel(*z, l.cols, l.rows, l.doors);
        Prepare(*z);
        z->Boxes(-1);
        z->CreatePVS(3, 100);
        ASSERT_EQ(z->PVSSize, l.cols * l.rows);
        const WorldSoup soup(*z);
        std::vector<int> sources = l.sources;
        if (sources.empty())
            for (int d = 0; d < z->NbWorldObjects; d++) sources.push_back(d);
        for (int d : sources)
            for (const auto& p : Unseen(*z, soup, d, rng)) ADD_FAILURE() << "room " << p.second << " is seen from room " << p.first;
        int visible = 0;
        for (int e = 0; e < z->PVSSize * z->PVSSize; e++) visible += z->PVS[e];
        std::printf("%s level of %d rooms: %d of %d entries visible\n", l.name, z->PVSSize, visible, z->PVSSize * z->PVSSize);
    }

    // The serpentine: rows joined at alternate ends. Every room within 100 units of a source's
    // centre (vertical distances counted three times) and linked within the walk is kept.
    z->Clean();
    z->RenderDevice = &Render;
    std::vector<Door> path;
    for (int j = 0; j < 8; j++) {
        for (int i = 0; i < 7; i++) path.push_back({i, j, true, 8});
        if (j < 7) path.push_back({j % 2 ? 0 : 7, j, false, 8});
    }
    GridLevel(*z, 8, 8, path);
    Prepare(*z);
    z->Boxes(-1);
    z->CreatePVS(3, 100);
    const WorldSoup soup(*z);
    int kept = 0;
    for (int d = 0; d < 64; d += 18)
        for (const auto& p : Unseen(*z, soup, d, rng)) ADD_FAILURE() << "room " << p.second << " is seen from room " << p.first;
    for (int e = 0; e < 64 * 64; e++) kept += z->PVS[e];
    std::printf("serpentine level of 64 rooms: %d of 4096 entries visible (%.0f %% culled)\n", kept, 100.0 * (4096 - kept) / 4096);
}
