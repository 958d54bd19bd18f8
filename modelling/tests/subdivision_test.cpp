// Subdivision smoothing: the nine-way and four-way levels, the selection front ends, the edge
// numbering of the edge list and closed real meshes staying closed.
#include "../../mesh/tests/cgalmeshes.h"
#include "../../mesh/tests/recordbytes.h"
#include "modelfixtures.h"

#include "modelling/cleanup.h"
#include "modelling/highlight.h"
#include "modelling/subdivision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using namespace mfix;

namespace {

CObject3D* build(const std::vector<CVector>& pts, const std::vector<std::array<int, 3>>& tris)
{
    CObject3D* o = new CObject3D;
    o->Init((int)pts.size(), (int)tris.size());
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * pts.size());
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * tris.size());
    for (size_t i = 0; i < pts.size(); i++) o->Vertices[i].Stok = pts[i];
    for (size_t j = 0; j < tris.size(); j++) o->Faces[j].Init(tris[j][0], tris[j][1], tris[j][2]);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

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

std::set<std::tuple<float, float, float>> positions(CObject3D* o)
{
    std::set<std::tuple<float, float, float>> s;
    for (int i = 0; i < o->nVertices; i++) s.insert({o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z});
    return s;
}

// A double cone of n sides: each apex has n faces around it.
CObject3D* bipyramid(int n)
{
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> t;
    for (int i = 0; i < n; i++) {
        const float a = 6.2831853f * (float)i / (float)n;
        p.push_back(vmake(std::cos(a), 0, std::sin(a)));
    }
    p.push_back(vmake(0, -1, 0));
    p.push_back(vmake(0, 1, 0));
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        t.push_back({n, j, i});
        t.push_back({n + 1, i, j});
    }
    return build(p, t);
}

}  // namespace

TEST(Subdivision, SingleTriangle)
{
    CObject3D* t = build({vmake(0, 0, 0), vmake(3, 0, 0), vmake(0, 0, 3)}, {{0, 1, 2}});
    t->Coo.Init(1, 2, 3);
    t->Rot.Init(10, 20, 30);
    std::strcpy(t->Name, "TRI");
    t->Attribut[3] = 7;
    CObject3D* r = levelnurbs(t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nFaces, 9);
    EXPECT_EQ(r->nVertices, 10);
    valid(r);
    // Corners, thirds of the edges and the centre, none moved.
    std::set<std::tuple<float, float, float>> want;
    for (int i = 0; i <= 3; i++)
        for (int k = 0; k + i <= 3; k++) want.insert({(float)i, 0.0f, (float)k});
    const auto got = positions(r);
    EXPECT_EQ(got.size(), 10u);
    for (const auto& p : got) {
        bool near = false;
        for (const auto& w : want)
            near = near || (std::fabs(std::get<0>(p) - std::get<0>(w)) < 1e-5f && std::fabs(std::get<2>(p) - std::get<2>(w)) < 1e-5f);
        EXPECT_TRUE(near) << std::get<0>(p) << " " << std::get<2>(p);
    }
    int interior = 0;
    for (int i = 0; i < r->nVertices; i++) interior += r->Vertices[i].tag2;
    EXPECT_EQ(interior, 1) << "the centre alone is interior";
    EXPECT_STREQ(r->Name, "TRI");
    EXPECT_EQ(r->Coo.y, 2.0f);
    EXPECT_EQ(r->Rot.z, 30.0f);
    EXPECT_EQ(r->Attribut[3], 7);
    release(r);

    r = levelnurbslow(t);
    EXPECT_EQ(r->nFaces, 4);
    EXPECT_EQ(r->nVertices, 6);
    for (int i = 0; i < r->nVertices; i++) EXPECT_EQ(r->Vertices[i].tag2, 0);
    release(r);
    release(t);
}

TEST(Subdivision, ShortEdgesDropFacesAndNothingKeptGivesAnEmptyObject)
{
    // The second face has an edge shorter than three weld distances (a billionth of the box
    // diagonal each): it is neither split nor kept.
    CObject3D* o = build({vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1), vmake(1, 0, 2e-9f)}, {{0, 1, 2}, {1, 3, 2}});
    CObject3D* r = levelnurbslow(o);
    EXPECT_EQ(r->nFaces, 4);
    EXPECT_EQ(o->Faces[0].tag + o->Faces[1].tag, 1);
    release(r);
    release(o);

    // A face with two corners at one point keeps nothing.
    CObject3D* tiny = build({vmake(0, 0, 0), vmake(0.00002f, 0, 0), vmake(0.00002f, 0, 0)}, {{0, 1, 2}});
    tiny->Coo.Init(4, 5, 6);
    for (auto f : {levelnurbs, levelnurbslow, nurbs, nurbslow}) {
        CObject3D* e = f(tiny);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->nFaces, 0);
        EXPECT_EQ(e->nVertices, 0);
        EXPECT_EQ(e->Coo.x, 4.0f);
        EXPECT_EQ(CleanNaN(e), 0);
        release(e);
    }
    release(tiny);
}

TEST(Subdivision, ClosedPrimitivesStayClosedAndEveryVertexMoves)
{
    for (const Solid& s : solids()) {
        SCOPED_TRACE(s.name);
        for (bool nine : {true, false}) {
            CObject3D* o = s.make();
            const double v0 = volume(o);
            CObject3D* r = nine ? levelnurbs(o) : levelnurbslow(o);
            EXPECT_EQ(r->nFaces, (nine ? 9 : 4) * o->nFaces);
            valid(r);
            closed(r);
            EXPECT_TRUE(finite(r));
            for (int i = 0; i < r->nVertices; i++) EXPECT_EQ(r->Vertices[i].tag2, 1) << "closed: all interior";
            // Smoothing pulls the surface inwards, never inside out (the torus is wound inwards).
            EXPECT_LT(std::fabs(volume(r)), std::fabs(v0));
            EXPECT_GT(volume(r) * v0, 0.0);
            release(r);
            release(o);
        }
    }
}

TEST(Subdivision, SelectionFrontEnds)
{
    CObject3D* o = cube();
    o->Coo.Init(3, 0, 0);
    std::strcpy(o->Name, "BOX");
    o->Faces[0].tag2 = o->Faces[1].tag2 = 1;
    o->Faces[2].tag2 = 2;  // another mark: neither part
    CObject3D* r = nurbs(o);
    ASSERT_EQ(r->nFaces, 9 + 9 * 2);
    for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].tag, o->Faces[j].tag2);
    EXPECT_EQ(r->Coo.x, 3.0f) << "the result stays where the object was";
    EXPECT_STREQ(r->Name, "BOX");
    valid(r);
    EXPECT_TRUE(finite(r));
    release(r);

    // Every face selected: the whole object, as without selection.
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 1;
    r = nurbslow(o);
    EXPECT_EQ(r->nFaces, 4 * 12);
    closed(r);
    release(r);
    release(o);

    // A vertex no face uses leaves the front end's result.
    CObject3D* t = build({vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1), vmake(5, 5, 5)}, {{0, 1, 2}});
    r = nurbs(t);
    EXPECT_EQ(r->nVertices, 10);
    EXPECT_TRUE(finite(r));
    release(r);
    release(t);
}

TEST(Subdivision, VerticesWithManyFaces)
{
    // Each apex has 300 faces (600 neighbour references) around it.
    CObject3D* o = bipyramid(300);
    for (bool nine : {true, false}) {
        CObject3D* r = nine ? levelnurbs(o) : levelnurbslow(o);
        closed(r);
        EXPECT_TRUE(finite(r));
        for (int i = 0; i < r->nVertices; i++) {
            const CVector& p = r->Vertices[i].Stok;
            EXPECT_LE(p.x * p.x + p.z * p.z, 1.0001f);
            EXPECT_LE(std::fabs(p.y), 1.0001f);
        }
        release(r);
    }
    release(o);
}

// The edge list answers as a search from its first record: numbers in order of first insertion.
TEST(Subdivision, EdgeNumberingByFirstInsertion)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; round++) {
        const int nv = 5 + (int)(rng() % 60), nf = 1 + (int)(rng() % 200);
        std::vector<std::pair<int, int>> naive;
        std::vector<int> expected, got;
        CObject3D dummy;
        EDGELIST_Init(&dummy, 3 * nf);
        for (int j = 0; j < nf; j++) {
            int c[3] = {(int)(rng() % nv), (int)(rng() % nv), (int)(rng() % nv)};
            for (int e = 0; e < 3; e++) {
                const std::pair<int, int> ab{c[e], c[(e + 1) % 3]};
                auto it = std::find(naive.begin(), naive.end(), ab);
                if (it == naive.end()) {
                    naive.push_back(ab);
                    it = naive.end() - 1;
                }
                expected.push_back((int)(it - naive.begin()));
                EDGELIST_AddEdge(ab.first, ab.second);
                got.push_back(EDGELIST_WitchEdge(ab.first, ab.second));
            }
        }
        EXPECT_EQ(EDGELIST_nList, (int)naive.size());
        EXPECT_EQ(got, expected);
        for (int k = 0; k < EDGELIST_nList; k++) {
            EXPECT_EQ(EDGELIST_List[k].a, naive[(size_t)k].first);
            EXPECT_EQ(EDGELIST_List[k].b, naive[(size_t)k].second);
        }
        EDGELIST_Free();
    }
}

namespace {

// nurbslow (and nurbs on the small mesh: nine times the faces) keep a closed mesh closed.
void realMeshStaysClosed(const char* name, bool nine)
{
    CObject3D* o = cgalmesh::Load(name);
    ASSERT_TRUE(o);
    const double v0 = volume(o);
    CObject3D* r = nine ? nurbs(o) : nurbslow(o);
    EXPECT_EQ(r->nFaces, (nine ? 9 : 4) * o->nFaces);
    valid(r);
    closed(r);
    EXPECT_TRUE(finite(r));
    EXPECT_GT(volume(r), 0.8 * v0);
    EXPECT_LT(volume(r), v0 * 1.0001);
    release(r);
    release(o);
}

}  // namespace

TEST(Subdivision, RealClosedMeshElephant)
{
    realMeshStaysClosed("elephant", false);
    realMeshStaysClosed("elephant", true);
}

// The large meshes in the release build only.
TEST(Subdivision, RealClosedMeshBunny)
{
    if (cgalmesh::SANITIZED) GTEST_SKIP() << "large mesh: release build only";
    realMeshStaysClosed("bunny00", false);
}

TEST(Subdivision, RealClosedMeshArmadillo)
{
    if (cgalmesh::SANITIZED) GTEST_SKIP() << "large mesh: release build only";
    realMeshStaysClosed("armadillo", false);
}

// Closed manifold meshes stay closed and manifold with exactly four (nine) times their faces at
// any scale: the weld distance and the shortest edge kept follow the mesh's size. (libcgal-demo's
// man lost two faces with an edge under the fixed bound and opened; bunny00 a centimetre across
// lost thousands; man and triceratops, at any size, kept their faces but welded points of
// neighbouring faces onto one another, leaving edges of three and four faces.)
TEST(Subdivision, ClosedMeshesStayClosedAtAnyScale)
{
    struct Case {
        const char* name;
        float scale;
        bool nine;
    };
    std::vector<Case> cases = {{"elephant", 0.01f, false}, {"elephant", 100.0f, true}, {"femur", 0.001f, true},
                               {"triceratops", 1.0f, false}, {"triceratops", 0.01f, true}};
    if (!cgalmesh::SANITIZED)
        cases.insert(cases.end(), {{"man", 1.0f, false}, {"bunny00", 0.01f, false}, {"man", 0.01f, false}, {"man", 0.01f, true}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.scale) + (c.nine ? " nine" : " four"));
        CObject3D* o = cgalmesh::Load(c.name);
        ASSERT_TRUE(o);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, c.scale);
        CObject3D* r = c.nine ? nurbs(o) : nurbslow(o);
        EXPECT_EQ(r->nFaces, (c.nine ? 9 : 4) * o->nFaces);
        closed(r);
        EXPECT_TRUE(finite(r));
        int open = -1, shared = 0;
        r->CountEdgesD(&open, &shared);
        EXPECT_EQ(open, 0);
        EXPECT_EQ(cgalmesh::EdgesOfMoreThanTwoFaces(o), 0) << "the source";
        EXPECT_EQ(cgalmesh::EdgesOfMoreThanTwoFaces(r), 0);
        release(r);
        release(o);
    }
}

namespace {

// The cancel polls of a run, and the poll (from 1) from which on they answer a cancel (as the
// command's cancel stands once raised), 0 for none.
int polls = 0, cancelAtPoll = 0;
bool cancelAtChosenPoll() { return ++polls >= cancelAtPoll && cancelAtPoll > 0; }

}  // namespace

// Cancelled at any of its polls (its stages, every 4,096 faces), each subdivision gives null and
// leaves the archive's elephant (reordered and tagged by a run) byte for byte as it was, with
// some of its faces selected or none; a run after the cancelled ones gives what the first gave.
TEST(Subdivision, CancelledAtEachPollLeavesTheSourceAsItWas)
{
    struct Case {
        const char* name;
        CObject3D* (*run)(CObject3D*);
        bool selected;
    } cases[] = {
        {"nurbs", nurbs, false},
        {"nurbslow", nurbslow, false},
        {"nurbs, a selection", nurbs, true},
        {"nurbslow, a selection", nurbslow, true},
        {"levelnurbs", levelnurbs, false},
        {"levelnurbslow", levelnurbslow, false},
    };
    auto source = [](bool selected) {
        CObject3D* o = cgalmesh::Load("elephant");
        if (o && selected)
            for (int f = 0; f < o->nFaces; f += 3) o->Faces[f].tag2 = 1;
        return o;
    };
    struct Hooked {
        bool (*saved)() = SubdivisionCancelled;
        Hooked() { SubdivisionCancelled = cancelAtChosenPoll; }
        ~Hooked() { SubdivisionCancelled = saved; }
    } hooked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        polls = cancelAtPoll = 0;
        CObject3D* o = source(c.selected);
        ASSERT_TRUE(o);
        CObject3D* whole = c.run(o);
        ASSERT_TRUE(whole);
        const std::vector<char> plain = testsupport::RecordBytes(whole);
        release(whole);
        release(o);
        const int steps = polls;
        EXPECT_GE(steps, 4);
        for (int at = 1; at <= steps; at++) {
            o = source(c.selected);
            const std::vector<char> before = testsupport::RecordBytes(o);
            polls = 0;
            cancelAtPoll = at;
            EXPECT_EQ(c.run(o), nullptr) << "cancelled at poll " << at << " of " << steps;
            EXPECT_TRUE(testsupport::RecordBytes(o) == before) << "cancelled at poll " << at << " of " << steps;
            valid(o, false);
            release(o);
        }
        polls = cancelAtPoll = 0;
        o = source(c.selected);
        CObject3D* again = c.run(o);
        ASSERT_TRUE(again);
        EXPECT_TRUE(testsupport::RecordBytes(again) == plain);
        release(again);
        release(o);
    }
}

// The copy a view draws for an object shown smoothed leaves the archive's elephant byte for byte
// as it was, however often it is made, and is what the level gives on the object itself; no
// other level has one.
TEST(Subdivision, SmoothedCopyLeavesTheSourceAsItWas)
{
    struct Case {
        int shown;
        CObject3D* (*level)(CObject3D*);
    } cases[] = {{1, levelnurbs}, {2, levelnurbslow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        CObject3D* o = cgalmesh::Load("elephant");
        ASSERT_TRUE(o);
        o->Coo.Init(1, 2, 3);
        const std::vector<char> before = testsupport::RecordBytes(o);
        CObject3D* first = SmoothedCopy(o, c.shown);
        ASSERT_TRUE(first);
        EXPECT_TRUE(testsupport::RecordBytes(o) == before);
        CObject3D* second = SmoothedCopy(o, c.shown);
        ASSERT_TRUE(second);
        EXPECT_TRUE(testsupport::RecordBytes(o) == before);
        CObject3D* own = c.level(o);
        ASSERT_TRUE(own);
        EXPECT_TRUE(testsupport::RecordBytes(first) == testsupport::RecordBytes(own));
        EXPECT_TRUE(testsupport::RecordBytes(second) == testsupport::RecordBytes(own));
        EXPECT_EQ(first->Coo.y, 2.0f);
        release(own);
        release(second);
        release(first);
        release(o);
    }
    CObject3D* o = cube();
    for (int shown : {0, 3}) EXPECT_EQ(SmoothedCopy(o, shown), nullptr);
    release(o);
}
