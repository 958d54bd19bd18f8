// Population of objects over surfaces: copies standing on the highest surface under a jittered
// grid, their repeatability from the fixed random table, the vertex tools' counts and modes, and
// the refusals that leave the scene unchanged.
#include "core/framestate.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "procedural/population.h"
#include "procedural/tests/heightgrid.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// An open n x n grid over [0, 4]^2 in XZ at height y = slope z, every vertex selected (tag2 1).
CObject3D* slopeGrid(int n, float slope)
{
    CObject3D* o = heightGrid(n, 4.0f, [slope](float, float z) { return slope * z; });
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 1;
    return o;
}

// A tetrahedron of size s whose vertex 0 (its base) is the origin and vertex 1 lies along +y.
CObject3D* spike(float s)
{
    CObject3D* o = new CObject3D;
    o->Init(4, 4);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 4);
    o->Vertices[0].Stok.Init(0, 0, 0);
    o->Vertices[1].Stok.Init(0, s, 0);
    o->Vertices[2].Stok.Init(s, 0, 0);
    o->Vertices[3].Stok.Init(0, 0, s);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    o->Faces[2].Init(0, 3, 1);
    o->Faces[3].Init(1, 3, 2);
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// The edited scene holding target as world object 0, the current object, world mode.
struct SceneWith {
    explicit SceneWith(CObject3D* target)
    {
        Scene.Clean();
        Scene.WorldObjects[0] = target;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = 0;
        TOGGLE_SELECTION = 0;
    }
    ~SceneWith() { Scene.Clean(); }
};

GTEST_TEST(Population, CopiesStandOnTheHighestSurfaceAlongItsNormal)
{
    CObject3D* target = slopeGrid(8, 0.5f);
    SceneWith scene(target);
    CObject3D* s = spike(0.2f);
    initrandom();
    ASSERT_EQ(GeneratePopulated(0, 0, s), 1);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    const CObject3D* r = Scene.AddedObjects[0];
    EXPECT_STREQ(r->Name, "POPULATED");
    EXPECT_EQ(r->Status, 2);
    // A grid step of 0.08 over 4 units: 50 x 50 points, nearly all over the surface.
    ASSERT_EQ(r->nVertices % 4, 0);
    const int copies = r->nVertices / 4;
    EXPECT_GT(copies, 2000);
    EXPECT_LE(copies, 2500);
    // Status word 0: copies stand along the negated face normal.
    CVector n = target->Faces[0].Norm;
    n.Init(-n.x, -n.y, -n.z);
    for (int c = 0; c < copies; c++) {
        const CVector& base = r->Vertices[4 * c].Stok;
        const CVector& top = r->Vertices[4 * c + 1].Stok;
        ASSERT_NEAR(base.y, 0.5f * base.z, 0.001f * 0.2f) << "copy " << c;
        CVector d;
        d.Init(top.x - base.x, top.y - base.y, top.z - base.z);
        d.Normalise();
        ASSERT_GE(d.x * n.x + d.y * n.y + d.z * n.z, 0.99f) << "copy " << c;
    }
    // The same table position gives the same population, byte for byte.
    std::vector<CVector> first(r->nVertices);
    for (int i = 0; i < r->nVertices; i++) first[i] = r->Vertices[i].Stok;
    initrandom();
    ASSERT_EQ(GeneratePopulated(0, 0, s), 1);
    const CObject3D* again = Scene.AddedObjects[1];
    ASSERT_EQ(again->nVertices, r->nVertices);
    std::vector<CVector> second(again->nVertices);
    for (int i = 0; i < again->nVertices; i++) second[i] = again->Vertices[i].Stok;
    EXPECT_EQ(std::memcmp(first.data(), second.data(), sizeof(CVector) * first.size()), 0);
    s->Free();
    delete s;
}

GTEST_TEST(Population, CopiesStandOnTheTopLayerAsAScanOfEveryFaceFindsIt)
{
    // Two layers: the slope, and half of a second one 1 higher up (up is -y) over x < 2.
    CObject3D* target = slopeGrid(12, 0.5f);
    CObject3D* upper = slopeGrid(6, 0.25f);
    for (int i = 0; i < upper->nVertices; i++) {
        CVector& p = upper->Vertices[i].Stok;
        p.Init(0.5f * p.x, p.y - 1.0f, p.z);
    }
    target->Add(upper);
    target->SetFaces();
    target->CalculateNormals(-1);
    upper->Free();
    delete upper;
    SceneWith scene(target);
    CObject3D* s = spike(0.1f);
    initrandom();
    ASSERT_EQ(GeneratePopulated(0, 0, s), 1);
    const CObject3D* r = Scene.AddedObjects[0];
    target->Calculate();
    int upperCopies = 0;
    for (int c = 0; c < r->nVertices / 4; c++) {
        CVector base = r->Vertices[4 * c].Stok;
        CVector A = base, B = base;
        A.y = -100;
        B.y = 100;
        float best = 1e9f;
        for (int f = 0; f < target->nFaces; f++)
            if (target->IntersectFace(A, B, &target->Faces[f]) && target->Rare->HitPoint.y < best) best = target->Rare->HitPoint.y;
        ASSERT_NEAR(base.y, best, 1e-4f) << "copy " << c;  // 0.1 % of the copy
        upperCopies += best < 0.25f * base.z - 0.5f;
    }
    EXPECT_GT(upperCopies, 100);
    s->Free();
    delete s;
}

GTEST_TEST(Population, RefusalsLeaveTheSceneUnchanged)
{
    CObject3D* target = slopeGrid(4, 0.0f);
    SceneWith scene(target);
    CObject3D* flat = spike(0.2f);
    for (int i = 0; i < 4; i++) flat->Vertices[i].Stok.z = 0.0f;  // no extent along z
    CObject3D* s = spike(0.2f);
    struct Case {
        const char* what;
        CObject3D* object;
        int added;
        int addedCount;
        int reference;
    } cases[] = {
        {"template without depth", flat, 0, 0, -1},
        {"full array of added objects", s, 0, SCENE_OBJECTS, -1},
        {"added target referring to another", s, 1, 1, 0},
    };
    for (const Case& c : cases) {
        Scene.NbAddedObjects = c.addedCount;
        CObject3D* addedTarget = nullptr;
        if (c.added) {
            addedTarget = slopeGrid(2, 0.0f);
            addedTarget->AddedReference = c.reference;
            Scene.AddedObjects[0] = addedTarget;
        }
        EXPECT_EQ(GeneratePopulated(c.added, 0, c.object), 0) << c.what;
        EXPECT_EQ(Scene.NbAddedObjects, c.addedCount) << c.what;
        if (addedTarget) {
            Scene.AddedObjects[0] = nullptr;
            addedTarget->Free();
            delete addedTarget;
        }
        Scene.NbAddedObjects = 0;
    }
    for (CObject3D* o : {flat, s}) {
        o->Free();
        delete o;
    }
}

GTEST_TEST(Population, VertexCopiesCountsAndModes)
{
    // 64 x 64 = 4096 selected vertices; a replicate far smaller than the target: ratio 10.
    CObject3D* target = slopeGrid(63, 0.25f);
    SceneWith scene(target);
    CObject3D* s = spike(0.01f);
    std::srand(7);
    // 80 %: k = 3276, 10 x 0.0025 x 3276 = 81 copies, each an object of its own on a vertex.
    ASSERT_EQ(PopulateVertices(s, 80, 0, 0, -1.0f), 0);
    ASSERT_EQ(Scene.NbAddedObjects, 81);
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        const CObject3D* c = Scene.AddedObjects[i];
        ASSERT_STREQ(c->Name, "IMPOSTOR");
        EXPECT_EQ(c->Status2, 10);
        EXPECT_EQ(WorldObjectSelected[i], 1);
        // Every copy stands on a vertex of the target.
        bool onVertex = false;
        for (int v = 0; v < target->nVertices && !onVertex; v++) {
            const CVector& p = target->Vertices[v].Stok;
            onVertex = std::fabs(p.x - c->Coo.x) < 1e-5f && std::fabs(p.y - c->Coo.y) < 1e-5f && std::fabs(p.z - c->Coo.z) < 1e-5f;
        }
        EXPECT_TRUE(onVertex) << i;
    }
    // Shift divides k by 7 (4096 vertices): 10 x 0.0025 x 468 = 11 copies.
    const int before = Scene.NbAddedObjects;
    ASSERT_EQ(PopulateVertices(s, 80, 1, 0, -1.0f), 0);
    EXPECT_EQ(Scene.NbAddedObjects - before, 11);
    // A count of 0 makes nothing in the separate mode.
    const int kept = Scene.NbAddedObjects;
    ASSERT_EQ(PopulateVertices(s, 1, 0, 0, -1.0f), 0);
    EXPECT_EQ(Scene.NbAddedObjects, kept);
    // With more than 4096 added objects even a count of 0 gathers into one (empty) object.
    Scene.NbAddedObjects = 4100;
    ASSERT_EQ(PopulateVertices(s, 1, 0, 0, -1.0f), 0);
    ASSERT_EQ(Scene.NbAddedObjects, 4101);
    EXPECT_STREQ(Scene.AddedObjects[4100]->Name, "IMPOSTOR");
    EXPECT_EQ(Scene.AddedObjects[4100]->nFaces, 0);
    // A full array: refused, nothing stored past the end.
    Scene.NbAddedObjects = SCENE_OBJECTS;
    EXPECT_EQ(PopulateVertices(s, 80, 0, 0, -1.0f), 0);
    EXPECT_EQ(Scene.NbAddedObjects, SCENE_OBJECTS);
    // Release what the test stored past the first copies and give the count back.
    Scene.AddedObjects[4100]->Free();
    delete Scene.AddedObjects[4100];
    Scene.AddedObjects[4100] = nullptr;
    Scene.NbAddedObjects = kept;
    s->Free();
    delete s;
}

GTEST_TEST(Population, DensityOfAFlatSelectionPlacesNothing)
{
    CObject3D* target = slopeGrid(8, 0.0f);  // every selected vertex at y = 0
    SceneWith scene(target);
    CObject3D* s = spike(0.01f);
    EXPECT_EQ(PopulateVerticesDensity(s, 80, 0, 1, -1.0f), 0);
    EXPECT_EQ(PopulateVerticesDensityHorizontal(s, 80, 0, 1, -1.0f), 0);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    s->Free();
    delete s;
}

GTEST_TEST(Population, DensitySpreadOfASlopedSelection)
{
    // A sloped, selected grid: cells of the density grid hold one to a few vertices each.
    CObject3D* target = slopeGrid(40, 0.5f);
    SceneWith scene(target);
    CObject3D* s = spike(0.01f);
    std::srand(3);
    ASSERT_EQ(PopulateVerticesDensity(s, 80, 0, 1, -1.0f), 0);
    ASSERT_GT(Scene.NbAddedObjects, 0);
    for (int i = 0; i < Scene.NbAddedObjects; i++) EXPECT_STREQ(Scene.AddedObjects[i]->Name, "IMPOSTOR");
    s->Free();
    delete s;
}

}  // namespace
