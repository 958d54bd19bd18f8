#include "modelling/degen.h"
#include "modelling/welding.h"

#include "modelling/tests/modelfixtures.h"

#include "animation/bones/tree.h"
#include "animation/objecttags.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/maths.h"
#include "core/random.h"
#include "scene/tagnl.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using mfix::release;

// A mesh from positions and corner triples (uv from x and z).
CObject3D* mesh(const std::vector<CVector>& p, const std::vector<std::vector<int>>& f)
{
    CObject3D* o = new CObject3D;
    o->Init((int)p.size(), (int)f.size());
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * p.size());
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * f.size());
    for (size_t i = 0; i < p.size(); i++) {
        o->Vertices[i].Stok = p[i];
        o->Vertices[i].Map.Init(p[i].x, p[i].z);
    }
    for (size_t j = 0; j < f.size(); j++) o->Faces[j].Init(f[j][0], f[j][1], f[j][2]);
    o->SetFaces();
    o->CalculateNormals(-1);
    return mfix::placed(o);
}

}  // namespace

TEST(Degen, RemovesDegenerateFaces)
{
    // A quad in two triangles plus an extra triangle: collinear corners, coinciding corners, or a
    // fin folded back onto the quad's first triangle. The quad stays, the extra face goes.
    struct Case {
        const char* name;
        std::vector<CVector> extra;
    };
    const Case cases[] = {
        {"collinear", {{3, 0, 0}, {4, 0, 0}, {5, 0, 0}}},
        {"coinciding", {{3, 0, 0}, {3, 0, 0.000001f}, {4, 0, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<CVector> p = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        p.insert(p.end(), c.extra.begin(), c.extra.end());
        CObject3D* o = mesh(p, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}});
        CObject3D* r = Degen(o);
        ASSERT_NE(r, nullptr) << c.name;
        mfix::valid(r);
        EXPECT_EQ(r->nFaces, 2) << c.name;
        EXPECT_NEAR(mfix::area(r), 1.0, 1e-5) << c.name;
        release(r);
        release(o);
    }
    // A fin of two faces folded back onto each other beside the quad: both go.
    CObject3D* o = mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {5, 0, 5}, {6, 0, 5}, {6, 1, 6}, {6, 1.1f, 6}},
                        {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {5, 4, 7}});
    CObject3D* r = Degen(o);
    ASSERT_NE(r, nullptr);
    mfix::valid(r);
    EXPECT_EQ(r->nFaces, 2);
    EXPECT_NEAR(mfix::area(r), 1.0, 1e-5);
    release(r);
    release(o);
    // Only degenerate faces: nothing survives the first weld.
    CObject3D* d = mesh({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}});
    EXPECT_EQ(Degen(d), nullptr);
    release(d);
}

namespace {

std::atomic<int> degenStops{0}, degenStopAt{-1};

// Answers true at its degenStopAt-th call alone (the welds ask it from their threads).
bool countedDegenStop() { return ++degenStops == degenStopAt; }

}  // namespace

TEST(Degen, CleanUpAskingItsStop)
{
    // Each solid as a soup, and a quad with a cap beside it: the same faces with a stop that never
    // says so; null, nothing leaked, at each of its calls.
    std::vector<CObject3D*> sources;
    for (const mfix::Solid& s : mfix::solids()) {
        CObject3D* o = s.make();
        sources.push_back(mfix::soup(o));
        release(o);
    }
    sources.push_back(mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}},
                           {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}}));
    for (CObject3D* o : sources) {
        CObject3D* plain = Degen(o);
        degenStops = 0;
        degenStopAt = -1;
        CObject3D* asked = Degen(o, countedDegenStop);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(asked, nullptr);
        const int calls = degenStops;
        EXPECT_GE(calls, 8);
        ASSERT_EQ(asked->nVertices, plain->nVertices);
        ASSERT_EQ(asked->nFaces, plain->nFaces);
        for (int i = 0; i < plain->nVertices; i++)
            ASSERT_EQ(std::memcmp(&asked->Vertices[i].Stok, &plain->Vertices[i].Stok, sizeof(CVector)), 0) << i;
        for (int j = 0; j < plain->nFaces; j++) {
            const CFace &a = asked->Faces[j], &b = plain->Faces[j];
            ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.v2 == b.v2) << j;
        }
        for (int at : mfix::stopCalls(calls)) {
            degenStops = 0;
            degenStopAt = at;
            EXPECT_EQ(Degen(o, countedDegenStop), nullptr) << "stopped at call " << at << " of " << calls;
        }
        release(asked);
        release(plain);
        release(o);
    }
}

TEST(Degen, KeepsSharpCreases)
{
    // Prisms over a triangle with a corner of the given angle (degrees), a unit side each way:
    // their faces meet at creases sharper than a right angle, down to a knife edge of 10 degrees
    // where the normals are nearly opposite. Every face stays and the solid stays whole.
    for (float angle : {90.0f, 60.0f, 30.0f, 10.0f}) {
        SCOPED_TRACE(angle);
        const float a = angle * 3.14159265f / 180.0f;
        const float x[3] = {0, 1, std::cos(a)}, z[3] = {0, 0, std::sin(a)};
        std::vector<CVector> p;
        for (float y : {0.0f, 2.0f})
            for (int k = 0; k < 3; k++) p.push_back({x[k], y, z[k]});
        std::vector<std::vector<int>> f = {{0, 1, 2}, {3, 5, 4}};
        for (int k = 0; k < 3; k++) {
            const int k1 = (k + 1) % 3;
            f.push_back({k, k + 3, k1 + 3});
            f.push_back({k, k1 + 3, k1});
        }
        CObject3D* o = mesh(p, f);
        if (mfix::volume(o) < 0) {
            for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(o->Faces[j].v0, o->Faces[j].v2, o->Faces[j].v1);
            o->SetFaces();
            o->CalculateNormals(-1);
        }
        const double v = mfix::volume(o);
        ASSERT_GT(v, 0);
        CObject3D* r = Degen(o);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nFaces, 8);
        mfix::closed(r);
        EXPECT_NEAR(mfix::volume(r), v, 1e-5 * v);
        release(r);
        release(o);
    }
}

TEST(Degen, SolidsStayClosed)
{
    for (const mfix::Solid& s : mfix::solids()) {
        SCOPED_TRACE(s.name);
        CObject3D* o = s.make();
        const double v = mfix::volume(o);
        CObject3D* sp = mfix::soup(o);
        CObject3D* r = Degen(sp);
        ASSERT_NE(r, nullptr);
        mfix::valid(r);
        // The re-triangulation leaves a zero-area ear at a straight corner of the L's inner edge:
        // it goes, and the face across its long edge is split at its corner (no T-junction).
        mfix::closed(r);
        EXPECT_NEAR(mfix::volume(r), v, 1e-3 * std::fabs(v));
        for (int j = 0; j < r->nFaces; j++) EXPECT_EQ(r->Faces[j].tag + r->Faces[j].tag2, 0);
        release(r);
        release(sp);
        release(o);
    }
}

TEST(Degen, CleanFacesAndMarks)
{
    CObject3D* o = mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
    o->Faces[1].v2 = -1;
    o->Faces[0].tag2 = 3;
    o->Faces[0].Flag = 4;
    CleanFacesDegen(o);
    ASSERT_EQ(o->nFaces, 1);
    mfix::valid(o);
    CleanObj(o);
    EXPECT_EQ(o->Faces[0].tag2, 0);
    o->Faces[0].tag2 = 3;
    resetobjecttags(o);
    EXPECT_EQ(o->Faces[0].tag2, 0);
    EXPECT_EQ(o->Faces[0].Flag, 0);
    release(o);
}

// Consecutive empty objects, one at the end, an added object with vertices but no face: every
// empty one goes in one call, the others keep their order.
TEST(Degen, CleanAllRemovesEveryEmptyObject)
{
    Scene.Clean();
    TOGGLE_ADDED = 0;
    auto named = [](CObject3D* o, const char* n) {
        std::strcpy(o->Name, n);
        return o;
    };
    CObject3D* faceless = new CObject3D;
    faceless->Init(3, 0);
    const std::vector<CObject3D*> world = {named(new CObject3D, "e0"), named(mfix::cube(), "A"),
                                           named(new CObject3D, "e1"), named(new CObject3D, "e2"),
                                           named(mfix::cube(), "B"),   named(faceless, "verts"),
                                           named(new CObject3D, "e3")};
    CObject3D* addedFaceless = new CObject3D;
    addedFaceless->Init(3, 0);
    const std::vector<CObject3D*> added = {named(addedFaceless, "a0"), named(mfix::cube(), "C"),
                                           named(new CObject3D, "a1"), named(new CObject3D, "a2")};
    for (size_t i = 0; i < world.size(); i++) Scene.WorldObjects[i] = world[i];
    Scene.NbWorldObjects = (int)world.size();
    for (size_t i = 0; i < added.size(); i++) Scene.AddedObjects[i] = added[i];
    Scene.NbAddedObjects = (int)added.size();

    CleanAll();

    ASSERT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "A");
    EXPECT_STREQ(Scene.WorldObjects[1]->Name, "B");
    EXPECT_STREQ(Scene.WorldObjects[2]->Name, "verts");
    EXPECT_EQ(Scene.WorldObjects[3], nullptr);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_STREQ(Scene.AddedObjects[0]->Name, "C");
    EXPECT_EQ(Scene.AddedObjects[1], nullptr);

    CleanAll();  // nothing left to remove
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_EQ(Scene.NbAddedObjects, 1);
    Scene.Clean();
    TOGGLE_ADDED = 0;
}

TEST(Degen, UnitBoxRoundTrip)
{
    // Placed and turned objects, and one flat along y (no division by zero there).
    struct Case {
        const char* name;
        bool flat;
    };
    for (const Case& c : {Case{"cube", false}, Case{"flat", true}}) {
        CObject3D* o = c.flat ? mesh({{0, 0, 0}, {2, 0, 0}, {2, 0, 3}, {0, 0, 3}}, {{0, 1, 2}, {0, 2, 3}}) : mfix::torus();
        o->Coo.Init(3, -2, 7);
        o->Rot.Init(20, 45, 10);
        o->Calculate();
        std::vector<CVector> world;
        for (int i = 0; i < o->nVertices; i++) world.push_back(o->Vertices[i].Calc);
        EXPECT_EQ(OBJScale(o), o->nVertices);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
            EXPECT_LE(std::fabs(p.x), 0.5f + 1e-5f);
            EXPECT_LE(std::fabs(p.y), 0.5f + 1e-5f);
            EXPECT_LE(std::fabs(p.z), 0.5f + 1e-5f);
        }
        OBJRestore(o, o);
        o->Calculate();
        for (int i = 0; i < o->nVertices; i++) {
            EXPECT_NEAR(o->Vertices[i].Calc.x, world[i].x, 1e-4f) << c.name;
            EXPECT_NEAR(o->Vertices[i].Calc.y, world[i].y, 1e-4f) << c.name;
            EXPECT_NEAR(o->Vertices[i].Calc.z, world[i].z, 1e-4f) << c.name;
        }
        release(o);
    }
}

TEST(Degen, SanitizerBones)
{
    // Nodes 0 and 3 (ids 1 and 2 absent) far from the mesh: the vertex with an invalid first
    // index takes the first index of its nearer neighbour (node 3), not the nearest pivot.
    CTree tree;
    tree.MakeEmpty();
    CNode* root = new CNode(nullptr, 0);
    CNode* three = new CNode(root, 3);
    root->Add(three);
    root->SetPivot(100, 0, 0);
    three->SetPivot(0, 100, 0);
    tree.Root = root;
    CObject3D* o = mesh({{0, 0, 0}, {0.1f, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 4; k++) o->Vertices[i].Index[k] = 3;
    o->Vertices[0].Index[0] = 0xFFFF;
    o->Vertices[2].Index[1] = 0xFFFF;
    Sanitizer(o, &tree);
    for (int i = 0; i < 3; i++) EXPECT_EQ(o->Vertices[i].Index[0], 3);
    EXPECT_EQ(o->Vertices[2].Index[1], 3);
    tree.Root = nullptr;
    delete three;
    delete root;
    release(o);
}

TEST(Services, RandomTableGroupsAndHooks)
{
    initrandom();
    EXPECT_EQ(staticrandom(), 41);
    EXPECT_EQ(staticrandom(), 18467);
    pos_RAND = 65535;
    staticrandom();
    EXPECT_EQ(pos_RAND, 0);

    // Two cubes apart in one object: groups 1 and 2, faces tags cleared.
    CObject3D* a = mfix::cube();
    CObject3D* b = mfix::cube();
    for (int i = 0; i < b->nVertices; i++) b->Vertices[i].Stok.x += 5;
    a->Add(b);
    release(b);
    tagNL(a);
    for (int j = 0; j < a->nFaces; j++) {
        EXPECT_EQ(a->Faces[j].nL, j < a->nFaces / 2 ? 1 : 2);
        EXPECT_EQ(a->Faces[j].tag, 0);
    }
    release(a);

    ClearEditorServiceLog();
    backup_undo(111666, 0);
    ADDSCRIPT("BROKE", 3, 1);
    TooltipMessage("done");
    const std::vector<std::string> log = EditorServiceLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "undo 111666 0");
    EXPECT_EQ(log[1], "macro BROKE 3 1");
    EXPECT_EQ(log[2], "tooltip done");
}
