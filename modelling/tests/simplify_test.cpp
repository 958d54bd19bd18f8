// Quadric simplification: targets, open borders, seams, the selection front ends, the mapping
// re-weld, dense spheres without spikes, and the closed libcgal-demo meshes staying closed and
// manifold on target, no farther from the source than twice meshoptimizer's simplifier.
#include "../../mesh/tests/cgalmeshes.h"
#include "cmake/test_paths.h"
#include "modelfixtures.h"
#include "surfacedistance.h"

#include "core/editorhooks.h"
#include "core/parallel.h"
#include "core/framestate.h"
#include "modelling/simplify.h"
#include "modelling/subdivision.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <meshoptimizer.h>
#include <random>
#include <sched.h>
#include <set>
#include <tuple>

using namespace mfix;

namespace {

bool finite(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (!std::isfinite(v.Stok.x) || !std::isfinite(v.Stok.y) || !std::isfinite(v.Stok.z) ||
            !std::isfinite(v.Map.x) || !std::isfinite(v.Map.y))
            return false;
    }
    return true;
}

// A closed box of 24 vertices (each side its own, mapped 0..1) split twice: 192 faces with
// texture seams along the box edges.
CObject3D* seamedBox()
{
    CObject3D* b = new CObject3D;
    b->Cube2(2, 2, 2);
    CObject3D* t = b->Tesselate2();
    ReleaseObject(b);
    CObject3D* r = t->Tesselate2();
    ReleaseObject(t);
    r->Coo.Init(0, 0, 0);
    r->Rot.Init(0, 0, 0);
    return r;
}

// Positions holding vertices of different mapping.
int seamPositions(CObject3D* o)
{
    std::map<std::tuple<float, float, float>, std::set<std::pair<float, float>>> m;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        m[{v.Stok.x, v.Stok.y, v.Stok.z}].insert({v.Map.x, v.Map.y});
    }
    int n = 0;
    for (auto& kv : m) n += kv.second.size() > 1;
    return n;
}

// Open border edges (index based, the mesh being welded by position).
std::set<std::pair<int, int>> borderEdges(CObject3D* o)
{
    std::map<std::pair<int, int>, int> count;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int e = 0; e < 3; e++) count[{v[e], v[(e + 1) % 3]}]++;
    }
    std::set<std::pair<int, int>> open;
    for (auto& kv : count)
        if (!count.count({kv.first.second, kv.first.first})) open.insert(kv.first);
    return open;
}

std::set<std::tuple<float, float, float>> borderPoints(CObject3D* o)
{
    std::set<std::tuple<float, float, float>> s;
    for (auto& e : borderEdges(o)) {
        const CVector& p = o->Vertices[e.first].Stok;
        s.insert({p.x, p.y, p.z});
    }
    return s;
}
}  // namespace

TEST(Simplify, ClosedMeshHalvedKeepsItsSeams)
{
    CObject3D* o = seamedBox();
    o->Coo.Init(1, 2, 3);
    o->Rot.Init(0, 45, 0);
    std::strcpy(o->Name, "SEAMED");
    o->Attribut[5] = 42;
    o->Rare->nPlanes = 1;
    o->Rare->Planes[0].a = 1;
    ASSERT_EQ(o->nFaces, 192);
    const int seams = seamPositions(o);
    ASSERT_GT(seams, 0);
    CObject3D* r = ReduceSimplyfier(o, 50);
    ASSERT_TRUE(r);
    EXPECT_LE(r->nFaces, 96);
    EXPECT_GT(r->nFaces, 12);
    valid(r);
    closed(r);
    EXPECT_TRUE(finite(r));
    EXPECT_GT(seamPositions(r), 0) << "texture seams are split again";
    EXPECT_STREQ(r->Name, "SEAMED");
    EXPECT_EQ(r->Coo.z, 3.0f);
    EXPECT_EQ(r->Rot.y, 45.0f);
    EXPECT_EQ(r->Attribut[5], 42);
    EXPECT_EQ(r->Rare->nPlanes, 1);
    EXPECT_EQ(r->Rare->Planes[0].a, 1.0f);
    // The source keeps its mesh; its face corners now hold its vertices' mapping.
    EXPECT_EQ(o->nFaces, 192);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        EXPECT_EQ(f.mp1.x, o->Vertices[f.v1].Map.x);
        EXPECT_EQ(f.mp2.y, o->Vertices[f.v2].Map.y);
    }
    // The volume stays close: the flat sides lose faces, not shape.
    EXPECT_NEAR(volume(r), volume(o), 0.05 * volume(o));
    release(r);
    release(o);
}

TEST(Simplify, PercentHundredKeepsEveryFace)
{
    CObject3D* o = sphere(1.0f, 12);
    CObject3D* w = ConvertLinear(o, SMALLF, 100.0f, 1);
    CObject3D* r = ReduceSimplyfier(o, 100);
    EXPECT_EQ(r->nFaces, w->nFaces);
    closed(r);
    release(r);
    r = ReduceSimplyfier(o, 250);  // above 100: the same
    EXPECT_EQ(r->nFaces, w->nFaces);
    release(r);
    release(w);
    release(o);
}

namespace {

// A flat grid of n x n quads bumped, so the inside has shape to keep.
CObject3D* bumpedGrid(int n)
{
    CObject3D* g = new CObject3D;
    g->FlatGrid(4, 4, n);
    for (int i = 0; i < g->nVertices; i++) {
        CVector& p = g->Vertices[i].Stok;
        p.y = 0.3f * std::sin(p.x * 1.3f) * std::cos(p.z * 0.9f);
    }
    g->CalculateNormals(-1);
    return g;
}

std::atomic<int> simplifyStops{0}, simplifyStopAt{-1};

// Answers true from its simplifyStopAt-th call on, as the worker's cancel stays raised (the welds
// ask it from their threads).
bool countedSimplifyStop()
{
    const int at = simplifyStopAt;
    return ++simplifyStops >= at && at > 0;
}

}  // namespace

TEST(Simplify, ReductionAskingItsStop)
{
    // A bumped open grid (borders locked, or collapsing in the edge variant) and a closed sphere.
    CObject3D* g = bumpedGrid(24);
    CObject3D* s = sphere(1.0f, 16);
    using Plain = CObject3D* (*)(CObject3D*, int);
    using Asking = CObject3D* (*)(CObject3D*, int, bool (*)());
    const struct {
        CObject3D* o;
        Plain plain;
        Asking asking;
        int percent;
    } cases[] = {{g, ReduceSimplyfier, ReduceSimplyfier, 30},
                 {g, ReduceSimplyfierEdges, ReduceSimplyfierEdges, 10},
                 {s, ReduceSimplyfier, ReduceSimplyfier, 20}};
    for (const auto& c : cases) {
        CObject3D* plain = c.plain(c.o, c.percent);
        simplifyStops = 0;
        simplifyStopAt = -1;
        CObject3D* asked = c.asking(c.o, c.percent, countedSimplifyStop);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(asked, nullptr);
        const int calls = simplifyStops;
        // The steps, and the simplifier's passes (several, each asking in its steps).
        EXPECT_GE(calls, 20);
        ASSERT_EQ(asked->nVertices, plain->nVertices);
        ASSERT_EQ(asked->nFaces, plain->nFaces);
        EXPECT_LT(plain->nFaces, c.o->nFaces);
        EXPECT_EQ(std::memcmp(asked->Vertices, plain->Vertices, sizeof(CVertex) * (size_t)plain->nVertices), 0);
        for (int j = 0; j < plain->nFaces; j++) {
            const CFace &a = asked->Faces[j], &b = plain->Faces[j];
            ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.v2 == b.v2 && a.nT == b.nT) << j;
        }
        // Stopped at any of its calls: null, and nothing left behind (the leak check).
        for (int at : mfix::stopCalls(calls)) {
            simplifyStops = 0;
            simplifyStopAt = at;
            EXPECT_EQ(c.asking(c.o, c.percent, countedSimplifyStop), nullptr) << "stopped at call " << at << " of " << calls;
        }
        release(asked);
        release(plain);
    }
    // The simplifier stopped keeps its arrays as they stood and makes nothing.
    Simplifyier t;
    t.stop = [] { return true; };
    t.load(s, 1);
    EXPECT_TRUE(t.stopped);
    EXPECT_EQ(t.get(), nullptr);
    release(s);
    release(g);
}

TEST(Simplify, OpenBordersStayUnlessEdgesMayCollapse)
{
    CObject3D* g = bumpedGrid(16);
    placed(g);
    const auto border = borderPoints(g);
    CObject3D* keep = ReduceSimplyfierAgressive(g, 20);
    EXPECT_LT(keep->nFaces, g->nFaces);
    valid(keep);
    // Faces with an open edge are locked and never chosen: the border moves only where an inner
    // face joins two border vertices (across the corners).
    const auto after = borderPoints(keep);
    for (const auto& p : border)
        if (std::fabs(std::get<0>(p)) < 1.7f || std::fabs(std::get<2>(p)) < 1.7f) {
            EXPECT_TRUE(after.count(p)) << std::get<0>(p) << " " << std::get<2>(p);
        }
    Simplifyier s;
    s.load(g, 1);
    g->SetF012();
    for (int j = 0; j < g->nFaces; j++) {
        const CFace& f = g->Faces[j];
        EXPECT_EQ(s.triangles[(size_t)j].locked, f.f01 < 0 || f.f12 < 0 || f.f20 < 0 ? 1 : 0);
    }
    s.load(g, 0);
    for (const SimplifyierTriangle& t : s.triangles) EXPECT_EQ(t.locked, 0);
    // Far below what the locked border allows, open borders collapsing get further.
    CObject3D* locked = ReduceSimplyfierAgressive(g, 2);
    CObject3D* edges = ReduceSimplyfierEdges(g, 2);
    EXPECT_LT(edges->nFaces, locked->nFaces);
    EXPECT_LT(borderPoints(edges).size(), borderPoints(locked).size()) << "open borders may collapse";
    valid(edges);
    release(edges);
    release(locked);
    release(keep);
    release(g);
}

namespace {

// The calling thread held to the first n processors it may use (all of them when it has fewer).
struct HeldProcessors {
    cpu_set_t allowed;
    bool held = false;
    explicit HeldProcessors(int n)
    {
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < n; c++)
            if (CPU_ISSET(c, &allowed)) {
                CPU_SET(c, &some);
                taken++;
            }
        held = sched_setaffinity(0, sizeof some, &some) == 0;
    }
    ~HeldProcessors()
    {
        if (held) sched_setaffinity(0, sizeof allowed, &allowed);
    }
    HeldProcessors(const HeldProcessors&) = delete;
    HeldProcessors& operator=(const HeldProcessors&) = delete;
};

}  // namespace

// A reduction shares its loops and, by sections of the mesh, its collapses over the processors
// the process may use: the result is the same bytes on one processor, on two and on all, with open
// borders locked or collapsing, with mapping, and on a scan's irregular fans.
TEST(Simplify, SameResultOnOneProcessorAndOnSeveral)
{
    if (AllowedProcessors() < 2) GTEST_SKIP() << "a single processor";
    using Front = CObject3D* (*)(CObject3D*, int);
    // The sanitizer builds take meshes of a few sections (their threads are the point there).
    const bool large = !cgalmesh::SANITIZED;
    CObject3D* grid = bumpedGrid(large ? 317 : 80);
    CObject3D* ball = sphere(1.0f, large ? 317 : 90);
    // Sections from the first pass at the least size that has them.
    CObject3D* small = sphere(1.0f, 30);
    CObject3D* scan = cgalmesh::Load(large ? "bunny00" : "ChineseDragon-10kv");
    ASSERT_TRUE(scan);
    const struct {
        const char* what;
        CObject3D* o;
        Front front;
        int least;  // faces of the source at least
    } cases[] = {
        {"grid, borders locked", grid, ReduceSimplyfier, large ? 70000 : 8192},
        {"grid, borders collapsing", grid, ReduceSimplyfierEdges, large ? 70000 : 8192},
        {"mapped sphere", ball, ReduceSimplyfierAgressive, large ? 70000 : 8192},
        {"small mapped sphere", small, ReduceSimplyfier, 1024},
        {"a scan", scan, ReduceSimplyfier, large ? 70000 : 8192},
    };
    const auto reduced = [](CObject3D* o, Front front, int processors) -> CObject3D* {
        HeldProcessors held(processors);
        EXPECT_TRUE(held.held);
        EXPECT_EQ(AllowedProcessors(), processors);
        CObject3D* copy = o->Duplicate2();
        CObject3D* r = front(copy, 10);
        ReleaseObject(copy);
        return r;
    };
    const int most = AllowedProcessors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.o->nFaces, c.least);
        if (c.least == 1024) {
            ASSERT_LT(c.o->nFaces, 2048);
        }
        CObject3D* one = reduced(c.o, c.front, 1);
        ASSERT_TRUE(one);
        EXPECT_LT(one->nFaces, c.o->nFaces / 5);
        for (const int processors : {2, most}) {
            SCOPED_TRACE(processors);
            CObject3D* several = reduced(c.o, c.front, processors);
            ASSERT_TRUE(several);
            ASSERT_EQ(one->nVertices, several->nVertices);
            ASSERT_EQ(one->nFaces, several->nFaces);
            for (int i = 0; i < one->nVertices; i++) {
                const CVertex &a = one->Vertices[i], &b = several->Vertices[i];
                ASSERT_EQ(std::memcmp(&a.Stok, &b.Stok, sizeof a.Stok), 0) << "vertex " << i;
                ASSERT_EQ(std::memcmp(&a.Map, &b.Map, sizeof a.Map), 0) << "vertex " << i;
            }
            for (int j = 0; j < one->nFaces; j++) {
                const CFace &a = one->Faces[j], &b = several->Faces[j];
                ASSERT_EQ(std::make_tuple(a.v0, a.v1, a.v2), std::make_tuple(b.v0, b.v1, b.v2)) << "face " << j;
                ASSERT_EQ(std::memcmp(&a.mp0, &b.mp0, sizeof a.mp0), 0) << "face " << j;
                ASSERT_EQ(std::memcmp(&a.mp1, &b.mp1, sizeof a.mp1), 0) << "face " << j;
                ASSERT_EQ(std::memcmp(&a.mp2, &b.mp2, sizeof a.mp2), 0) << "face " << j;
            }
            release(several);
        }
        release(one);
    }
    cgalmesh::Release(scan);
    release(small);
    release(ball);
    release(grid);
}

// The weld hands its vertices and faces straight to the simplifier where its one-thread weld by
// groups of equal bits runs; elsewhere the simplifier reads the welded object's records. Both
// give the same reduction, record for record (the face records' vertex addresses aside): a seamed
// box, a sphere whose vertices and faces carry distinct colours, bones, texture numbers and marks,
// and a scan, with open borders locked and collapsing.
TEST(Simplify, WeldHandedOnOrReadFromRecordsReducesAlike)
{
    const int workers = WELD_WORKERS;
    CObject3D* ball = sphere(1.0f, 40);
    for (int i = 0; i < ball->nVertices; i++)
        for (int k = 0; k < 4; k++) {
            ball->Vertices[i].Index[k] = (unsigned short)(3 * i + k);
            ball->Vertices[i].Weights[k] = 0.25f * (float)k + (float)(i % 5);
        }
    for (int j = 0; j < ball->nFaces; j++) {
        ball->Faces[j].nT = (short)(j % 3);
        ball->Faces[j].nT2 = (short)(j % 4 + 5);
        ball->Faces[j].flag = (unsigned char)(j % 2 + 1);
    }
    CObject3D* box = seamedBox();
    CObject3D* scan = cgalmesh::Load("elephant");
    ASSERT_TRUE(scan);
    using Front = CObject3D* (*)(CObject3D*, int);
    for (CObject3D* o : {box, ball, scan})
        for (Front front : {(Front)ReduceSimplyfier, (Front)ReduceSimplyfierEdges}) {
            SCOPED_TRACE(std::to_string(o->nFaces) + (front == (Front)ReduceSimplyfier ? " faces, locked" : " faces, collapsing"));
            CObject3D* r[2];
            for (int k = 0; k < 2; k++) {
                WELD_WORKERS = k == 0 ? 0 : 3;  // the weld on threads writes records
                CObject3D* copy = o->Duplicate2();
                r[k] = front(copy, 25);
                ReleaseObject(copy);
                ASSERT_TRUE(r[k]);
            }
            WELD_WORKERS = workers;
            ASSERT_EQ(r[0]->nVertices, r[1]->nVertices);
            ASSERT_EQ(r[0]->nFaces, r[1]->nFaces);
            EXPECT_LT(r[0]->nFaces, o->nFaces / 2);
            for (int i = 0; i < r[0]->nVertices; i++)
                ASSERT_EQ(std::memcmp(&r[0]->Vertices[i], &r[1]->Vertices[i], sizeof(CVertex)), 0) << "vertex " << i;
            for (int j = 0; j < r[0]->nFaces; j++) {
                CFace a = r[0]->Faces[j], b = r[1]->Faces[j];
                a.p0 = a.p1 = a.p2 = b.p0 = b.p1 = b.p2 = nullptr;
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "face " << j;
            }
            release(r[0]);
            release(r[1]);
        }
    WELD_WORKERS = workers;
    cgalmesh::Release(scan);
    release(box);
    release(ball);
}

TEST(Simplify, BorderPairsCollapseToAnEndOrTheMiddle)
{
    // A fan of two triangles; quadrics from the planes, the shared edge's ends both on the border.
    CObject3D* o = new CObject3D;
    o->Quad(vmake(0, 0, 0), vmake(1, 0, 0.2f), vmake(1, 0.3f, 1), vmake(0, 0, 1));
    Simplifyier s;
    s.load(o, 0);
    s.update_mesh(0);
    for (const SimplifyierVertex& v : s.vertices) EXPECT_EQ(v.border, 1);
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++) {
            if (a == b) continue;
            CVector p;
            s.calculate_error(a, b, p);
            const CVector pa = s.vertices[(size_t)a].p, pb = s.vertices[(size_t)b].p, m = vscale(vadd(pa, pb), 0.5f);
            EXPECT_TRUE(vdist2(p, pa) == 0 || vdist2(p, pb) == 0 || vdist2(p, m) == 0) << a << " " << b;
        }
    // An interior vertex never collapses onto a border one.
    CObject3D* g = new CObject3D;
    g->FlatGrid(2, 2, 2);
    Simplifyier t;
    t.load(g, 0);
    t.update_mesh(0);
    int borders = 0;
    for (const SimplifyierVertex& v : t.vertices) borders += v.border;
    EXPECT_EQ(borders, 8);
    t.simplify_mesh(0, 10.0f);
    bool centre = false;
    for (const SimplifyierTriangle& tri : t.triangles)
        for (int c = 0; c < 3; c++) {
            const CVector& p = t.vertices[(size_t)tri.v[c]].p;
            centre = centre || (std::fabs(p.x) < 1e-6f && std::fabs(p.z) < 1e-6f);
        }
    EXPECT_TRUE(centre) << "the one inner vertex has border neighbours only: it never collapses";
    release(g);
    release(o);
}

TEST(Simplify, ErrorsTwoAndFourAtOnceAreTheSingleOnes)
{
    // A sphere with its vertices shaken (curved, well posed), a flat grid (no best point; open
    // borders) and a cube (creases); every edge and pairs of distant vertices (best points far
    // off the segment), paired with their neighbours in the list: the same error and point to the
    // bit as one at a time.
    CObject3D* shapes[3] = {new CObject3D, new CObject3D, new CObject3D};
    shapes[0]->Sphere(1.0f, 12);
    std::mt19937 shake(7);
    std::uniform_real_distribution<float> by(-0.02f, 0.02f);
    for (int i = 0; i < shapes[0]->nVertices; i++) shapes[0]->Vertices[i].Stok = vadd(shapes[0]->Vertices[i].Stok, vmake(by(shake), by(shake), by(shake)));
    shapes[1]->FlatGrid(2, 2, 6);
    shapes[2]->Cube2(2, 2, 2);
    for (CObject3D* o : shapes) {
        Simplifyier s;
        s.load(o, 0);
        s.update_mesh(0);
        std::vector<SimplifyierCandidate> list;
        for (const SimplifyierTriangle& t : s.triangles)
            for (int c = 0; c < 3; c++) list.push_back(SimplifyierCandidate{t.v[c], t.v[(c + 1) % 3], 0, {}});
        const int n = (int)s.vertices.size();
        for (int a = 0; a < n; a++) list.push_back(SimplifyierCandidate{a, (a * 7 + 3) % n, 0, {}});
        // Two at once, and four at once (wide where the processor has AVX).
        for (const size_t width : {2, 4}) {
            std::vector<SimplifyierCandidate> grouped = list;
            for (size_t k = 0; k + width <= grouped.size(); k += width) {
                if (width == 2) s.pair_errors(grouped[k], grouped[k + 1]);
                else s.four_errors(&grouped[k]);
            }
            for (size_t k = 0; k < grouped.size() / width * width; k++) {
                CVector p;
                const float e = (float)s.calculate_error(list[k].a, list[k].b, p);
                EXPECT_EQ(std::memcmp(&e, &grouped[k].error, sizeof e), 0) << width << ": " << list[k].a << " " << list[k].b;
                EXPECT_EQ(std::memcmp(&p, &grouped[k].p, sizeof p), 0) << width << ": " << list[k].a << " " << list[k].b;
            }
        }
        release(o);
    }
}

TEST(Simplify, DeviationFourFacesAtOnceIsOneAtATime)
{
    // Rings of random faces around two ends (some flat, some with coincident corners, the gone
    // ones last), and limits at the exact squared distance of a face (the first, and those either
    // side of the first four, which both ends test at once), a float step either side, less than a
    // float step below and random: the same answer as vclosest face by face.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> at(-1.0f, 1.0f);
    std::uniform_int_distribution<int> faces(0, 9), kind(0, 5);
    const auto point = [&] { return vmake(at(random), at(random), at(random)); };
    int nears = 0, fars = 0;
    for (int round = 0; round < 4000; round++) {
        const CVector end0 = point(), end1 = point(), p = vscale(vadd(end0, end1), 0.5f);
        std::vector<SimplifyierRingFace> rings[2];
        for (std::vector<SimplifyierRingFace>& ring : rings) {
            const int n = faces(random), gone = std::min(n, faces(random) % 3);
            for (int k = 0; k < n; k++) {
                SimplifyierRingFace f;
                f.tid = k;
                f.corner = 0;
                f.id1 = f.id2 = 0;
                f.p1 = point();
                f.p2 = point();
                const int shape = kind(random);
                if (shape == 0) f.p2 = f.p1;                                         // a line to p
                if (shape == 1) f.p2 = vadd(p, vscale(vsub(f.p1, p), 0.5f));         // flat: on p's line
                if (shape == 2) f.p1 = p;                                            // a corner on p
                f.gone = k >= n - gone;
                ring.push_back(f);
            }
        }
        const auto reference = [&](double enough) {
            const CVector ends[2] = {end0, end1};
            for (int e = 0; e < 2; e++) {
                bool near = vdist2(ends[e], p) <= enough;
                for (const std::vector<SimplifyierRingFace>& ring : rings)
                    for (const SimplifyierRingFace& f : ring)
                        near = near || (!f.gone && vdist2(ends[e], vclosest(ends[e], p, f.p1, f.p2)) <= enough);
                if (!near) return true;
            }
            return false;
        };
        std::vector<double> limits = {std::fabs(at(random)) * 0.3, 0.0};
        for (int e = 0; e < 2; e++)
            for (const std::vector<SimplifyierRingFace>& ring : rings)
                for (const size_t k : {0, 3, 4}) {
                    if (k >= ring.size() || ring[k].gone) continue;
                    const CVector end = e ? end1 : end0;
                    const float d = vdist2(end, vclosest(end, p, ring[k].p1, ring[k].p2));
                    limits.insert(limits.end(), {(double)d, (double)std::nextafter(d, 0.0f), (double)std::nextafter(d, 1.0f),
                                                 d * (1 - 1e-12)});  // below d by less than a float step
                }
        for (const double enough : limits) {
            const bool expected = reference(enough);
            (expected ? fars : nears)++;
            ASSERT_EQ(Simplifyier::deviates(end0, end1, p, enough, rings[0], rings[1]), expected) << round << " " << enough;
        }
    }
    EXPECT_GT(nears, 1000);
    EXPECT_GT(fars, 1000);
}

// The fold rule of one face, one operation at a time: whether moving its corner at `from` to p
// flattens it into a line it did not nearly make already, or turns it by more than about 84 degrees.
bool foldsOneFace(const CVector& p, const CVector& from, const CVector& p1, const CVector& p2)
{
    const CVector d1 = vsub(p1, p), d2 = vsub(p2, p);
    const double l1 = vdot(d1, d1), l2 = vdot(d2, d2), c = vdot(d1, d2);
    if (c * c > 0.99998 * l1 * l2) {
        const CVector e1 = vsub(p1, from), e2 = vsub(p2, from);
        const double m1 = vdot(e1, e1), m2 = vdot(e2, e2), m = vdot(e1, e2);
        if (c * c * m1 * m2 > m * m * l1 * l2) return true;
    }
    const CVector n = vcross(d1, d2), was = vcross(vsub(p1, from), vsub(p2, from));
    const double along = vdot(n, was);
    return !(along > 0 && along * along >= 0.01 * (double)vdot(n, n) * (double)vdot(was, was));
}

TEST(Simplify, FoldOfBothEndsAtOnceIsOneFaceAtATime)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> at(-1.0f, 1.0f);
    std::uniform_int_distribution<int> faces(0, 9), kind(0, 17);
    const auto point = [&] { return vmake(at(random), at(random), at(random)); };
    const auto face = [](const CVector& p1, const CVector& p2, bool gone) {
        SimplifyierRingFace f;
        f.tid = 0;
        f.corner = 0;
        f.id1 = f.id2 = 0;
        f.p1 = p1;
        f.p2 = p2;
        f.gone = gone;
        return f;
    };
    const auto reference = [](const CVector& p, const CVector (&ends)[2], const std::vector<SimplifyierRingFace> (&rings)[2]) {
        for (int e = 0; e < 2; e++)
            for (const SimplifyierRingFace& f : rings[e])
                if (!f.gone && foldsOneFace(p, ends[e], f.p1, f.p2)) return true;
        return false;
    };
    // Random rings of 0 to 9 faces around ends near each other (some lines, flat on p's line,
    // with a corner on p; the gone ones last, which may fold).
    int folds = 0, keeps = 0;
    for (int round = 0; round < 4000; round++) {
        const CVector end0 = point(), ends[2] = {end0, vadd(end0, vscale(point(), 0.05f))};
        const CVector p = vadd(ends[0], vscale(vsub(ends[1], ends[0]), 0.5f * (at(random) + 1.0f)));
        std::vector<SimplifyierRingFace> rings[2];
        for (int e = 0; e < 2; e++) {
            const int n = faces(random), gone = std::min(n, faces(random) % 3);
            for (int k = 0; k < n; k++) {
                CVector p1 = vadd(ends[e], vscale(point(), 3.0f)), p2 = vadd(ends[e], vscale(point(), 3.0f));
                const int shape = kind(random);
                if (shape == 0) p2 = p1;
                if (shape == 1) p2 = vadd(p, vscale(vsub(p1, p), -0.5f));
                if (shape == 2) p1 = p;
                rings[e].push_back(face(p1, p2, k >= n - gone));
            }
        }
        const bool expected = reference(p, ends, rings);
        (expected ? folds : keeps)++;
        ASSERT_EQ(Simplifyier::flipped(p, ends[0], ends[1], rings[0], rings[1]), expected) << round;
    }
    EXPECT_GT(folds, 500);
    EXPECT_GT(keeps, 500);

    // A face on the edge of each rule (turned by about 84 degrees; nearly a line), at the last
    // float that keeps it, the first that folds it and one step further, in each place of either
    // ring: among faces that fold not (the first four of each end are tested at once).
    struct Family {
        const char* rule;
        float lo, hi;  // the parameter's range, across the rule's edge
        // The end, the point it goes to and the face, at parameter t.
        void (*make)(float t, CVector& end, CVector& p, CVector& p1, CVector& p2);
    };
    const Family families[] = {
        {"turned", 0.1f, 100.0f,
         [](float t, CVector& end, CVector& p, CVector& p1, CVector& p2) {
             end = vmake(0.3f, -0.2f, 0.1f);
             p = vadd(end, vmake(0.25f, 0.25f, t));
             p1 = vadd(end, vmake(1, 0, 0));
             p2 = vadd(end, vmake(0, 1, 0));
         }},
        {"line", 1e-4f, 0.1f,
         [](float t, CVector& end, CVector& p, CVector& p1, CVector& p2) {
             p = vmake(0.3f, -0.2f, 0.1f);
             end = vadd(p, vmake(0, -0.5f, 0));
             p1 = vadd(p, vmake(1, 0, 0));
             p2 = vadd(p, vmake(-1, t, 0));
         }},
    };
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, 4);
        return b;
    };
    const auto ofBits = [](uint32_t b) {
        float x;
        std::memcpy(&x, &b, 4);
        return x;
    };
    for (const Family& family : families) {
        const auto answer = [&](float t) {
            CVector end, p, p1, p2;
            family.make(t, end, p, p1, p2);
            return foldsOneFace(p, end, p1, p2);
        };
        const bool first = answer(family.lo);
        ASSERT_NE(first, answer(family.hi)) << family.rule;
        uint32_t lo = bits(family.lo), hi = bits(family.hi);  // positive floats order as their bits
        while (hi - lo > 1) {
            const uint32_t mid = lo + (hi - lo) / 2;
            (answer(ofBits(mid)) == first ? lo : hi) = mid;
        }
        for (const uint32_t t : {lo, hi, hi + 1}) {
            CVector end, p, p1, p2;
            family.make(ofBits(t), end, p, p1, p2);
            const bool expected = answer(ofBits(t));
            for (int e = 0; e < 2; e++)
                for (const size_t place : {0, 3, 4, 5}) {
                    CVector ends[2];
                    ends[e] = end;
                    ends[1 - e] = vadd(p, vmake(0.2f, 0.1f, -0.3f));
                    std::vector<SimplifyierRingFace> rings[2];
                    for (int side = 0; side < 2; side++)
                        for (size_t k = 0; k < (side == e ? 6 : 3); k++) {
                            if (side == e && k == place) {
                                rings[side].push_back(face(p1, p2, false));
                                continue;
                            }
                            // A face that folds not: found at random.
                            CVector q1, q2;
                            do {
                                q1 = vadd(ends[side], point());
                                q2 = vadd(ends[side], point());
                            } while (foldsOneFace(p, ends[side], q1, q2));
                            rings[side].push_back(face(q1, q2, false));
                        }
                    rings[e].push_back(face(p, p, true));  // gone: never tested
                    ASSERT_EQ(reference(p, ends, rings), expected) << family.rule;
                    EXPECT_EQ(Simplifyier::flipped(p, ends[0], ends[1], rings[0], rings[1]), expected)
                        << family.rule << " t " << ofBits(t) << " end " << e << " place " << place;
                }
        }
    }
}

TEST(Simplify, MappingOfBothRingsAtOnceIsOneFaceAtATime)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> at(-1.0f, 1.0f);
    std::uniform_int_distribution<int> faces(0, 9), corner(0, 2), kind(0, 11);
    const auto point = [&] { return vmake(at(random), at(random), at(random)); };
    // Random rings of 0 to 9 faces (the gone ones last) with random corners at the end, mappings
    // and shapes: some of one mapping, some of no area (a corner twice, or on a line).
    int moved = 0, kept = 0;
    for (int round = 0; round < 3000; round++) {
        const CVector ends[2] = {point(), point()};
        const CVector p = vadd(ends[0], vscale(vsub(ends[1], ends[0]), 0.5f * (at(random) + 1.0f)));
        Simplifyier z;
        std::vector<SimplifyierRingFace> rings[2];
        for (int e = 0; e < 2; e++) {
            const int n = faces(random), gone = std::min(n, faces(random) % 3);
            for (int k = 0; k < n; k++) {
                SimplifyierRingFace f;
                f.tid = (int)z.corners.size();
                f.corner = corner(random);
                f.id1 = f.id2 = 0;
                f.p1 = vadd(ends[e], point());
                f.p2 = vadd(ends[e], point());
                f.gone = k >= n - gone;
                SimplifyierCorners c{};
                for (CVector2& uv : c.uvs) uv.Init(at(random), at(random));
                const int shape = kind(random);
                if (shape == 0) c.uvs[1] = c.uvs[2] = c.uvs[0];
                if (shape == 1) f.p2 = f.p1;
                if (shape == 2) f.p2 = vadd(ends[e], vscale(vsub(f.p1, ends[e]), 2.0f));
                z.corners.push_back(c);
                rings[e].push_back(f);
            }
        }
        const std::vector<SimplifyierCorners> before = z.corners;
        std::vector<SimplifyierCorners> expected = z.corners;
        for (int e = 0; e < 2; e++)
            for (const SimplifyierRingFace& f : rings[e]) {
                SimplifyierCorners& t = expected[(size_t)f.tid];
                if (f.gone || (t.uvs[0].x == t.uvs[1].x && t.uvs[0].x == t.uvs[2].x && t.uvs[0].y == t.uvs[1].y &&
                               t.uvs[0].y == t.uvs[2].y))
                    continue;
                CVector c[3];
                c[f.corner] = ends[e];
                c[(f.corner + 1) % 3] = f.p1;
                c[(f.corner + 2) % 3] = f.p2;
                const CVector w = barycentric(p, c[0], c[1], c[2]);
                const float x = w.x * t.uvs[0].x + w.y * t.uvs[1].x + w.z * t.uvs[2].x;
                const float y = w.x * t.uvs[0].y + w.y * t.uvs[1].y + w.z * t.uvs[2].y;
                if (std::isfinite(x) && std::isfinite(y)) t.uvs[f.corner].Init(x, y);
            }
        z.update_uvs(ends[0], ends[1], p, rings[0], rings[1]);
        for (size_t j = 0; j < expected.size(); j++) {
            ASSERT_EQ(std::memcmp(expected[j].uvs, z.corners[j].uvs, sizeof expected[j].uvs), 0) << "round " << round << " face " << j;
            (std::memcmp(before[j].uvs, z.corners[j].uvs, sizeof before[j].uvs) != 0 ? moved : kept)++;
        }
    }
    EXPECT_GT(moved, 5000);
    EXPECT_GT(kept, 2000);
}

TEST(Simplify, MappingReweld)
{
    // Two triangles meeting on an edge whose copies differ in mapping by 0.01.
    CObject3D* o = new CObject3D;
    o->Init(6, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 6);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const float P[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok = vmake(P[i][0], P[i][1], P[i][2]);
    o->Vertices[3].Map.Init(0.01f, 0);
    o->Vertices[4].Map.Init(0, 0.01f);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(3, 5, 4);
    o->SetFaces();
    o->CalculateNormals(-1);
    CObject3D* a = o->Duplicate2();
    TabKeys[329] = 0;
    LinearMappingApprox(a);
    EXPECT_EQ(a->nVertices, 6) << "0.0005: the seam stays";
    CObject3D* b = o->Duplicate2();
    TabKeys[329] = 1;
    LinearMappingApprox(b);
    TabKeys[329] = 0;
    EXPECT_EQ(b->nVertices, 4) << "left Shift: 0.04";
    EXPECT_EQ(b->Faces[0].p0, &b->Vertices[b->Faces[0].v0]);
    release(a);
    release(b);
    release(o);
}

TEST(Simplify, SelectionFrontEnds)
{
    CObject3D* o = sphere(1.0f, 16);
    o->Coo.Init(5, 0, 0);
    const int nf = o->nFaces;
    ClearEditorServiceLog();
    testing::internal::CaptureStdout();
    CObject3D* none = ReduceSimplyfierSelect(o, 30);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("You must select faces in this edition mode."), std::string::npos) << said;
    ASSERT_TRUE(none);
    EXPECT_EQ(none->nFaces, nf) << "unreduced";
    EXPECT_EQ(none->Coo.x, 5.0f);
    release(none);

    // Every face selected: the reduced selection alone.
    for (int j = 0; j < nf; j++) o->Faces[j].tag2 = 1;
    CObject3D* all = ReduceSimplyfierSelect(o, 30);
    EXPECT_LE(all->nFaces, (int)(0.3 * nf) + 1);
    closed(all);
    release(all);

    // Half selected: the other half unchanged, followed by the reduced half.
    for (int j = 0; j < nf; j++) o->Faces[j].tag2 = o->Faces[j].p0->Stok.z + o->Faces[j].p1->Stok.z > 0 ? 1 : 0;
    int selectedFaces = 0;
    for (int j = 0; j < nf; j++) selectedFaces += o->Faces[j].tag2;
    CObject3D* half = ReduceSimplyfierAggressiveSelect(o, 30);
    EXPECT_LT(half->nFaces, nf);
    EXPECT_GE(half->nFaces, nf - selectedFaces);
    EXPECT_EQ(half->Coo.x, 5.0f);
    valid(half);
    release(half);

    CObject3D* edgesSel = ReduceSimplyfierEdgesSelect(o, 30);
    EXPECT_LT(edgesSel->nFaces, nf);
    release(edgesSel);

    // Outside the face-selection mode the switches reduce the whole object.
    Scene.FaceSelectionMode = 0;
    CObject3D* w = ReduceSimplyfierAgressiveSelect(o, 30);
    EXPECT_LE(w->nFaces, (int)(0.3 * nf) + 1);
    release(w);
    release(o);

    CObject3D* empty = new CObject3D;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReduceSimplyfierSelect(empty, 50), nullptr);
    testing::internal::GetCapturedStdout();
    release(empty);
}

// Edges met from either side of their lower end: a sphere with a band of faces wound the other
// way (their edges to the rest held twice one way round) still reduces to a valid mesh; a mesh
// of one mapping keeps it exactly through the interpolation of its corners.
TEST(Simplify, FansWoundEitherWayAndOneMapping)
{
    struct Case {
        const char* what;
        bool flipBand;
        bool oneMapping;
    };
    const Case cases[] = {{"band wound the other way", true, false}, {"one mapping", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObject3D* o = sphere(1.0f, 24);
        placed(o);
        for (int j = 0; j < o->nFaces && c.flipBand; j++) {
            CFace& f = o->Faces[j];
            if (std::fabs(o->Vertices[f.v0].Stok.y) < 0.2f) std::swap(f.v1, f.v2);
        }
        for (int i = 0; i < o->nVertices && c.oneMapping; i++) o->Vertices[i].Map.Init(0.25f, 0.75f);
        o->SetFaces();
        o->CalculateNormals(-1);
        CObject3D* r = ReduceSimplyfier(o, 25);
        ASSERT_TRUE(r);
        EXPECT_LT(r->nFaces, o->nFaces / 2);
        valid(r);
        EXPECT_TRUE(finite(r));
        for (int i = 0; i < r->nVertices && c.oneMapping; i++) {
            ASSERT_EQ(r->Vertices[i].Map.x, 0.25f) << i;
            ASSERT_EQ(r->Vertices[i].Map.y, 0.75f) << i;
        }
        release(r);
        release(o);
    }
}

TEST(Simplify, ManyFacesAroundOneVertex)
{
    // 400 faces around each apex: references far beyond the sixteen per vertex reserved.
    CObject3D* o = new CObject3D;
    o->Init(402, 800);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 402);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 800);
    for (int i = 0; i < 400; i++) {
        const float a = 6.2831853f * (float)i / 400.0f;
        o->Vertices[i].Stok = vmake(std::cos(a), 0.05f * std::sin(7 * a), std::sin(a));
    }
    o->Vertices[400].Stok = vmake(0, -1, 0);
    o->Vertices[401].Stok = vmake(0, 1, 0);
    for (int i = 0; i < 400; i++) {
        o->Faces[2 * i].Init(400, (i + 1) % 400, i);
        o->Faces[2 * i + 1].Init(401, i, (i + 1) % 400);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    placed(o);
    for (int percent : {50, 10}) {
        CObject3D* r = ReduceSimplyfierAgressive(o, percent);
        valid(r);
        closed(r);
        EXPECT_TRUE(finite(r));
        release(r);
    }
    release(o);
}

namespace {

void realMeshStaysClosed(const char* name, int percent)
{
    CObject3D* o = cgalmesh::Load(name);
    ASSERT_TRUE(o);
    const double v0 = volume(o);
    CObject3D* r = ReduceSimplyfier(o, percent);
    ASSERT_TRUE(r);
    EXPECT_LE(r->nFaces, o->nFaces * percent / 100 + 2);
    valid(r);
    closed(r);
    EXPECT_TRUE(finite(r));
    EXPECT_NEAR(volume(r), v0, 0.05 * v0);
    release(r);
    release(o);
}

}  // namespace

// Dense smooth spheres reduced to 10 %: the target is met and no vertex leaves the surface (a
// single-precision quadric solve threw vertices a fifth of the radius off the sphere of 99,904
// faces, and stopped at 40 % of them; two smoothings of libcgal-demo's larger_sphere reduced
// spiked by a tenth of its radius).
TEST(Simplify, DenseSpheresMeetTheTargetWithoutSpikes)
{
    struct Case {
        const char* what;
        std::function<CObject3D*()> make;
        float radius;
    };
    const Case cases[] = {
        {"sphere of 224", [] { return sphere(1.0f, 224); }, 1.0f},
        {"larger_sphere smoothed twice", [] {
             CObject3D* o = cgalmesh::Load("larger_sphere");
             for (int k = 0; k < 2 && o; k++) {
                 CObject3D* s = nurbslow(o);
                 ReleaseObject(o);
                 o = s;
             }
             return o;
         }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObject3D* o = c.make();
        ASSERT_TRUE(o);
        // The radius of the smoothed sphere: its mean distance from the centre.
        float radius = c.radius;
        if (radius == 0) {
            double sum = 0;
            for (int i = 0; i < o->nVertices; i++) sum += std::sqrt(vdot(o->Vertices[i].Stok, o->Vertices[i].Stok));
            radius = (float)(sum / o->nVertices);
        }
        CObject3D* w = ConvertLinear(o, SMALLF, 100.0f, 1);
        const int target = w->nFaces / 10;
        CObject3D* r = ReduceSimplyfier(o, 10);
        ASSERT_TRUE(r);
        EXPECT_LE(std::abs(r->nFaces - target), target / 100) << r->nFaces << " for " << target;
        float off = 0;
        for (int i = 0; i < r->nVertices; i++) off = std::max(off, std::fabs(std::sqrt(vdot(r->Vertices[i].Stok, r->Vertices[i].Stok)) - radius));
        EXPECT_LT(off, 0.01f * radius);
        EXPECT_TRUE(cgalmesh::ClosedByPosition(r));
        release(r);
        release(w);
        release(o);
    }
}

TEST(Simplify, RealClosedMeshElephant)
{
    realMeshStaysClosed("elephant", 50);
    realMeshStaysClosed("elephant", 10);
}

TEST(Simplify, RealClosedMeshBunny)
{
    if (cgalmesh::SANITIZED) GTEST_SKIP() << "large mesh: release build only";
    realMeshStaysClosed("bunny00", 10);
}

TEST(Simplify, RealClosedMeshArmadillo)
{
    if (cgalmesh::SANITIZED) GTEST_SKIP() << "large mesh: release build only";
    realMeshStaysClosed("armadillo", 10);
}

namespace {

// The seeded generator's first draws, three a sample: every call of surfacePoints reads the same
// sequence from its start, drawn once for the program (each draw is two calls of the generator,
// unoptimised here).
const double* sampleDraws(int count)
{
    static std::vector<double> draws;
    static std::mt19937 rng(7);
    static std::uniform_real_distribution<double> u(0, 1);
    while (draws.size() < 3 * (size_t)count) draws.push_back(u(rng));
    return draws.data();
}

// Points on the surface of o: its vertices and `count` more spread over its faces by area (a
// seeded generator: the same points every run). Plain arrays and a hand-written search: this
// source is not optimised, and the containers' calls took most of the reference's time.
std::vector<double> surfacePoints(const CObject3D* o, int count)
{
    std::vector<double> area((size_t)o->nFaces);
    double* const sums = area.data();
    double total = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector n = vcross(vsub(o->Vertices[f.v1].Stok, o->Vertices[f.v0].Stok), vsub(o->Vertices[f.v2].Stok, o->Vertices[f.v0].Stok));
        total += 0.5 * std::sqrt((double)vdot(n, n));
        sums[j] = total;
    }
    const int samples = total > 0 ? count : 0;
    std::vector<double> pts(3 * ((size_t)o->nVertices + (size_t)std::max(samples, 0)));
    double* out = pts.data();
    for (int i = 0; i < o->nVertices; i++, out += 3) {
        out[0] = o->Vertices[i].Stok.x;
        out[1] = o->Vertices[i].Stok.y;
        out[2] = o->Vertices[i].Stok.z;
    }
    const double* draw = sampleDraws(samples);
    for (int k = 0; k < samples; k++, out += 3, draw += 3) {
        // The first face whose running sum is not below the drawn value.
        const double v = draw[0] * total;
        size_t lo = 0, hi = (size_t)o->nFaces;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (sums[mid] < v) lo = mid + 1;
            else hi = mid;
        }
        const CFace& f = o->Faces[std::min(lo, (size_t)o->nFaces - 1)];
        double a = draw[1], b = draw[2];
        if (a + b > 1) {
            a = 1 - a;
            b = 1 - b;
        }
        const CVector &p0 = o->Vertices[f.v0].Stok, &p1 = o->Vertices[f.v1].Stok, &p2 = o->Vertices[f.v2].Stok;
        out[0] = p0.x + a * (p1.x - p0.x) + b * (p2.x - p0.x);
        out[1] = p0.y + a * (p1.y - p0.y) + b * (p2.y - p0.y);
        out[2] = p0.z + a * (p1.z - p0.z) + b * (p2.z - p0.z);
    }
    return pts;
}

surfacedistance::Soup soupOf(const CObject3D* o)
{
    surfacedistance::Soup s;
    for (int i = 0; i < o->nVertices; i++) s.xyz.insert(s.xyz.end(), {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z});
    for (int j = 0; j < o->nFaces; j++) s.tri.insert(s.tri.end(), {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2});
    return s;
}

const int DISTANCE_SAMPLES = cgalmesh::SANITIZED ? 4000 : 10000;

// The largest distance between the surfaces of a and b (whose surface and samples are given, for
// many a against one b), sampled both ways.
double twoSided(const CObject3D* a, const surfacedistance::Surface& bSurface, const std::vector<double>& bSamples)
{
    return std::max(bSurface.Largest(surfacePoints(a, DISTANCE_SAMPLES)),
                    surfacedistance::Largest(bSamples, soupOf(a)));
}

// meshoptimizer's simplifier on w down to about `faces` faces (no error bound), as an object.
CObject3D* meshopt(const CObject3D* w, int faces)
{
    std::vector<float> xyz;
    for (int i = 0; i < w->nVertices; i++) xyz.insert(xyz.end(), {w->Vertices[i].Stok.x, w->Vertices[i].Stok.y, w->Vertices[i].Stok.z});
    std::vector<unsigned> idx, out((size_t)w->nFaces * 3);
    for (int j = 0; j < w->nFaces; j++) idx.insert(idx.end(), {(unsigned)w->Faces[j].v0, (unsigned)w->Faces[j].v1, (unsigned)w->Faces[j].v2});
    const size_t n = meshopt_simplify(out.data(), idx.data(), idx.size(), xyz.data(), (size_t)w->nVertices, 12, 3 * (size_t)faces, 1.0f);
    CObject3D* r = new CObject3D;
    r->Init(w->nVertices, (int)(n / 3));
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)w->nVertices);
    for (int i = 0; i < w->nVertices; i++) r->Vertices[i].Stok = w->Vertices[i].Stok;
    for (size_t j = 0; j < n / 3; j++) r->Faces[j].Init((int)out[3 * j], (int)out[3 * j + 1], (int)out[3 * j + 2]);
    r->SetFaces();
    return r;
}

// Around every position the faces form one fan: the corners next to it, face by face, close one
// cycle through them all. Positions and corners sorted by qsort rather than kept in maps: this
// source is not optimised, and the maps' calls took most of the check's time.
struct FanPosition {
    float x, y, z;
    int vertex;
};

struct FanCorner {
    int at, next, previous;
};

int byPosition(const void* a, const void* b)
{
    const FanPosition &p = *static_cast<const FanPosition*>(a), &q = *static_cast<const FanPosition*>(b);
    if (p.x < q.x) return -1;
    if (q.x < p.x) return 1;
    if (p.y < q.y) return -1;
    if (q.y < p.y) return 1;
    if (p.z < q.z) return -1;
    if (q.z < p.z) return 1;
    return 0;
}

int byCorner(const void* a, const void* b)
{
    const FanCorner &p = *static_cast<const FanCorner*>(a), &q = *static_cast<const FanCorner*>(b);
    if (p.at != q.at) return p.at < q.at ? -1 : 1;
    if (p.next != q.next) return p.next < q.next ? -1 : 1;
    return 0;
}

bool singleFans(const CObject3D* o)
{
    // One number a position (a position that is no number has no fan).
    const int nv = o->nVertices;
    for (int i = 0; i < nv; i++)
        if (!std::isfinite(o->Vertices[i].Stok.x) || !std::isfinite(o->Vertices[i].Stok.y) || !std::isfinite(o->Vertices[i].Stok.z))
            return false;
    std::vector<FanPosition> positions((size_t)nv);
    FanPosition* const pos = positions.data();
    for (int i = 0; i < nv; i++) pos[i] = {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z, i};
    std::qsort(pos, (size_t)nv, sizeof(FanPosition), byPosition);
    std::vector<int> ids((size_t)nv);
    int* const id = ids.data();
    for (int k = 0, n = -1; k < nv; k++) {
        if (k == 0 || byPosition(&pos[k - 1], &pos[k]) != 0) n++;
        id[pos[k].vertex] = n;
    }
    // Each corner's position with the positions after and before it in its face, by position and
    // then by the one after: a position's corners in a row, a corner twice over at once.
    const int nc = 3 * o->nFaces;
    std::vector<FanCorner> cornerList((size_t)nc);
    FanCorner* const corner = cornerList.data();
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int c[3] = {id[f.v0], id[f.v1], id[f.v2]};
        for (int k = 0; k < 3; k++) corner[3 * j + k] = {c[k], c[(k + 1) % 3], c[(k + 2) % 3]};
    }
    std::qsort(corner, (size_t)nc, sizeof(FanCorner), byCorner);
    for (int first = 0, last; first < nc; first = last) {
        for (last = first + 1; last < nc && corner[last].at == corner[first].at; last++)
            if (corner[last].next == corner[last - 1].next) return false;
        // From the smallest position after, along the positions before, once round.
        const int size = last - first;
        int x = corner[first].next, steps = 0;
        do {
            int lo = first, hi = last;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (corner[mid].next < x) lo = mid + 1;
                else hi = mid;
            }
            if (lo == last || corner[lo].next != x) return false;
            x = corner[lo].previous;
        } while (++steps <= size && x != corner[first].next);
        if (steps != size) return false;
    }
    return true;
}

// Under the sanitizers a sample of the closed meshes: CAD parts and scans of a few thousand faces.
const std::vector<std::vector<std::string>> REDUCED =
    KESTOMAR_SANITIZED ? std::vector<std::vector<std::string>>{{"fandisk", "blobby", "joint"}, {"anchor_dense", "femur", "pinion"}}
                       : cgalmesh::ClosedGroups(1 << 30, 8);

class ReduceRealMeshes : public testing::TestWithParam<int> {};

}  // namespace

// Closed meshes reduced to 50, 25 and 10 %: closed and manifold, the count within 1 % of the
// target unless the mesh allows no further collapse (a handful of faces), no NaN, and at most
// twice meshoptimizer's largest distance from the source at the same count.
TEST_P(ReduceRealMeshes, ClosedManifoldOnTargetAndNearTheSource)
{
    for (const std::string& name : REDUCED[(size_t)GetParam()]) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_TRUE(o);
        CObject3D* w = ConvertLinear(o, SMALLF, 100.0f, 1);
        ASSERT_TRUE(w);
        // A source pinched at a point (cow) keeps its pinch; the others keep one fan a point.
        const bool fans = singleFans(w);
        const surfacedistance::Surface wSurface(soupOf(w));
        const std::vector<double> wSamples = surfacePoints(w, DISTANCE_SAMPLES);
        for (int percent : {50, 25, 10}) {
            SCOPED_TRACE(name + " at " + std::to_string(percent) + " %");
            const int target = percent * w->nFaces / 100;
            CObject3D* r = ReduceSimplyfier(o, percent);
            ASSERT_TRUE(r);
            EXPECT_TRUE(finite(r));
            EXPECT_TRUE(cgalmesh::ClosedByPosition(r));
            if (fans) {
                EXPECT_TRUE(singleFans(r));
            }
            if (target >= 50) {
                EXPECT_LE(std::abs(r->nFaces - target), std::max(2, target / 100)) << r->nFaces << " for " << target;
            }
            CObject3D* m = meshopt(w, r->nFaces);
            const double ours = twoSided(r, wSurface, wSamples), theirs = twoSided(m, wSurface, wSamples);
            EXPECT_LE(ours, 2 * theirs) << "meshoptimizer " << theirs << " at " << m->nFaces << " faces";
            ReleaseObject(m);
            ReleaseObject(r);
        }
        ReleaseObject(w);
        ReleaseObject(o);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, ReduceRealMeshes, testing::Range(0, (int)REDUCED.size()));
