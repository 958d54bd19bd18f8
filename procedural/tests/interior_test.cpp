// Interior tests: crossings of the axis lines, merging of entry and exit runs, the pass limit,
// and the Scene, World and Added built-ins over the global scene.
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "procedural/formula.h"
#include "procedural/interior.h"
#include "procedural/surfaces.h"
#include "procedural/tests/isocheck.h"
#include "scene/zor.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A box from lo to hi with outward faces, its normals and world positions computed; placed at
// `at` (its Coo), so the world positions differ from the local ones.
CObject3D* box(CVector lo, CVector hi, CVector at = {0, 0, 0})
{
    CObject3D* o = fixtures::cube();
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.Init(lo.x + p.x * (hi.x - lo.x), lo.y + p.y * (hi.y - lo.y), lo.z + p.z * (hi.z - lo.z));
    }
    if (shapecheck::volume(o) < 0)
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].Init(o->Faces[f].v0, o->Faces[f].v2, o->Faces[f].v1);
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = at;
    o->Calculate();
    return o;
}

// Two closed shells in one object, the second a copy of the first moved by d on all axes.
CObject3D* shells(float d)
{
    CObject3D* a = box({0, 0, 0}, {1, 1, 1});
    CObject3D* o = new CObject3D;
    o->Init(16, 24);
    for (int i = 0; i < 16; i++) {
        o->Vertices[i] = a->Vertices[i % 8];
        if (i >= 8) o->Vertices[i].Stok.Init(o->Vertices[i].Stok.x + d, o->Vertices[i].Stok.y + d, o->Vertices[i].Stok.z + d);
    }
    for (int f = 0; f < 24; f++) {
        o->Faces[f] = a->Faces[f % 12];
        const int s = f >= 12 ? 8 : 0;
        o->Faces[f].Init(a->Faces[f % 12].v0 + s, a->Faces[f % 12].v1 + s, a->Faces[f % 12].v2 + s);
    }
    fixtures::destroy(a);
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

// n triangles in the planes x = 0, 1, 2, ..., facing -x and +x by turns (an entry and an exit each
// pair), all crossed by the x line through (., 0.5, 0.5).
CObject3D* slabs(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(3 * n, n);
    for (int i = 0; i < n; i++) {
        o->Vertices[3 * i].Stok.Init((float)i, -1, -1);
        o->Vertices[3 * i + 1].Stok.Init((float)i, 3, -1);
        o->Vertices[3 * i + 2].Stok.Init((float)i, -1, 3);
        if (i % 2) o->Faces[i].Init(3 * i, 3 * i + 1, 3 * i + 2);
        else o->Faces[i].Init(3 * i, 3 * i + 2, 3 * i + 1);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

GTEST_TEST(Interior, CrossingsOfTheLineThroughTheCubeCentre)
{
    CObject3D* o = box({0, 0, 0}, {1, 1, 1});
    ASSERT_GT(shapecheck::volume(o), 0.0);
    // The x line through the centre meets the diagonals of the sides x = 0 and x = 1: each side
    // gives two crossings of one sign at one coordinate.
    float values[INTERIOR_CROSSINGS];
    int signs[INTERIOR_CROSSINGS];
    for (int flag : {0, 1}) {
        int count = 0;
        for (int f = 0; f < o->nFaces; f++) count = RaycastHorizontalx(o, f, {-1e6f, 0.5f, 0.5f}, {1e6f, 0.5f, 0.5f}, values, signs, count, flag);
        ASSERT_EQ(count, 4);
        for (int k = 0; k < 4; k++) {
            const bool entry = values[k] < 0.5f;
            EXPECT_FLOAT_EQ(values[k], entry ? 0.0f : 1.0f);
            EXPECT_EQ(signs[k], (entry == (flag == 0)) ? 1 : -1) << flag << " " << k;
        }
        EXPECT_FLOAT_EQ(o->Rare->HitNorm.x * o->Rare->HitNorm.x, 1.0f);
    }
    // A hit along y or z records its own coordinate; an axis outside 0 to 2 records nothing.
    int count = 0;
    for (int f = 0; f < o->nFaces; f++) count = RaycastHorizontalz(o, f, {0.3f, 0.6f, -9}, {0.3f, 0.6f, 9}, values, signs, count, 0);
    ASSERT_EQ(count, 2);
    EXPECT_FLOAT_EQ(values[0] + values[1], 1.0f);
    count = 0;
    for (int f = 0; f < o->nFaces; f++) count = RaycastHorizontal(o, f, {0.3f, 0.6f, -9}, {0.3f, 0.6f, 9}, values, signs, count, 0, 3);
    EXPECT_EQ(count, 0);
    EXPECT_FLOAT_EQ(o->Rare->HitPoint.x, 0.3f);
    fixtures::destroy(o);
}

GTEST_TEST(Interior, CubeShellsAndOpenMeshes)
{
    CObject3D* cube = box({0, 0, 0}, {1, 1, 1}, {10, 20, 30});
    CObject3D* two = shells(0.5f);
    // A lone square of two triangles at x = 0: one crossing on the x line, none on the others.
    CObject3D* square = fixtures::make({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}, {{0, 1, 3}, {0, 3, 2}});
    square->CalculateNormals(-1);
    square->Calculate();
    CObject3D* empty = new CObject3D;
    empty->Init(0, 0);
    const struct {
        CObject3D* o;
        CVector p;
        bool inside;
    } cases[] = {
        {cube, {10.5f, 20.5f, 30.5f}, true},
        {cube, {10.2f, 20.9f, 30.1f}, true},
        {cube, {10.5f, 20.5f, 31.5f}, false},
        {cube, {9.5f, 20.5f, 30.5f}, false},
        {cube, {0.5f, 0.5f, 0.5f}, false},   // the local position: the world one counts
        {cube, {10.0f, 20.5f, 30.3f}, true},  // on the side x = 0: the y and z lines find it
        {cube, {10.0f, 20.0f, 30.0f}, false}, // a corner: strictly inside no line
        {two, {0.75f, 0.75f, 0.75f}, true},   // entry, entry, exit, exit on every line
        {two, {0.25f, 0.25f, 0.25f}, true},
        {two, {1.25f, 1.3f, 1.2f}, true},
        {two, {1.25f, 0.25f, 0.25f}, false},
        {square, {0.5f, 0.3f, 0.6f}, false},  // an odd crossing pairs with nothing
        {square, {-0.5f, 0.3f, 0.6f}, false},
        {empty, {0, 0, 0}, false},
    };
    for (const auto& c : cases)
        for (int flag : {0, 1})
            EXPECT_EQ(Interior(c.o, c.p.x, c.p.y, c.p.z, flag), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z << " flag " << flag;
    for (CObject3D* o : {cube, two, square, empty}) fixtures::destroy(o);
}

GTEST_TEST(Interior, NothingPastTheCrossingLimit)
{
    // 9,000 crossings on the x line: those past 8,192 (the slabs from x = 8192 on) are dropped.
    CObject3D* o = slabs(9000);
    EXPECT_TRUE(Interior(o, 0.5f, 0.5f, 0.5f, 0));
    EXPECT_TRUE(Interior(o, 8190.5f, 0.5f, 0.5f, 0));
    EXPECT_FALSE(Interior(o, 1.5f, 0.5f, 0.5f, 0));
    EXPECT_FALSE(Interior(o, 8500.5f, 0.5f, 0.5f, 0));
    fixtures::destroy(o);
}

float builtin(float (*fn)(Variable*), float x, float y, float z, int n)
{
    Variable a[4];
    a[0].floatValue = x;
    a[1].floatValue = y;
    a[2].floatValue = z;
    a[3].intValue = n;
    return fn(a);
}

// The scene's tables hold the given objects while the test runs.
struct SceneObjects {
    SceneObjects(std::vector<CObject3D*> world, std::vector<CObject3D*> added)
    {
        for (size_t i = 0; i < world.size(); i++) Scene.WorldObjects[i] = world[i];
        for (size_t i = 0; i < added.size(); i++) Scene.AddedObjects[i] = added[i];
        Scene.NbWorldObjects = (int)world.size();
        Scene.NbAddedObjects = (int)added.size();
    }
    ~SceneObjects()
    {
        for (int i = 0; i < Scene.NbWorldObjects; i++) fixtures::destroy(Scene.WorldObjects[i]), Scene.WorldObjects[i] = nullptr;
        for (int i = 0; i < Scene.NbAddedObjects; i++) fixtures::destroy(Scene.AddedObjects[i]), Scene.AddedObjects[i] = nullptr;
        Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
    }
};

GTEST_TEST(Interior, SceneWorldAndAddedBuiltins)
{
    EXPECT_EQ(builtin(InteriorWorld, 0, 0, 0, -1), 0.0f);
    EXPECT_EQ(builtin(InteriorAdded, 0, 0, 0, -1), 0.0f);
    EXPECT_EQ(builtin(InteriorScene, 0, 0, 0, 0), 0.0f);
    SceneObjects objects({box({0, 0, 0}, {1, 1, 1}), box({0, 0, 0}, {1, 1, 1})}, {box({0, 0, 0}, {1, 1, 1})});
    // Moved after their last calculation: InitSalesCommunautes brings the world positions along.
    Scene.WorldObjects[1]->Coo.Init(5, 0, 0);
    Scene.WorldObjects[1]->Status = 2;  // a kind other than 0 is tested with outward faces
    Scene.AddedObjects[0]->Coo.Init(0, 5, 0);
    InitSalesCommunautes();
    const struct {
        float (*fn)(Variable*);
        float x, y;
        int n;
        float expected;
    } cases[] = {
        {InteriorWorld, 0.5f, 0.5f, -1, 1}, {InteriorWorld, 5.5f, 0.5f, -1, 1}, {InteriorWorld, 0.5f, 5.5f, -1, 0},
        {InteriorWorld, 0.5f, 0.5f, 0, 1},  {InteriorWorld, 0.5f, 0.5f, 1, 0},  {InteriorWorld, 5.5f, 0.5f, 1, 1},
        {InteriorWorld, 0.5f, 0.5f, 2, 0},  {InteriorWorld, 0.5f, 0.5f, -2, 0}, {InteriorWorld, 0.5f, 0.5f, 8192, 0},
        {InteriorAdded, 0.5f, 5.5f, -1, 1}, {InteriorAdded, 0.5f, 5.5f, 0, 1},  {InteriorAdded, 0.5f, 0.5f, 0, 0},
        {InteriorAdded, 0.5f, 5.5f, 1, 0},  {InteriorAdded, 0.5f, 5.5f, -7, 0},
        {InteriorScene, 0.5f, 0.5f, 0, 1},  {InteriorScene, 5.5f, 0.5f, 0, 1},  {InteriorScene, 0.5f, 5.5f, 0, 1},
        {InteriorScene, 5.5f, 5.5f, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(builtin(c.fn, c.x, c.y, 0.5f, c.n), c.expected) << c.x << " " << c.y << " " << c.n;
}

GTEST_TEST(Interior, FormulaSurfaceOfASceneObject)
{
    SceneObjects objects({box({-3.7f, -2.6f, -4.4f}, {4.3f, 5.2f, 3.55f})}, {});
    CSurfaces s;
    s.SetEquipotentielle(0.5f, 0.01f);
    s.cell = 1.0f;
    ASSERT_TRUE(s.Init("World(x,y,z,0)", ""));
    s.VertexBuffer = 0;
    s.Calculate();
    CObject3D& o = s.Object;
    ASSERT_GT(o.nFaces, 100);
    EXPECT_EQ(isocheck::closedOriented(o), "");
    EXPECT_GT(isocheck::signedVolume(o), 0.0);
    for (int i = 0; i < o.nVertices; i++) {
        const CVector p = {o.Vertices[i].Stok.x + o.Coo.x, o.Vertices[i].Stok.y + o.Coo.y, o.Vertices[i].Stok.z + o.Coo.z};
        ASSERT_TRUE(p.x > -3.72f && p.x < 4.32f && p.y > -2.62f && p.y < 5.22f && p.z > -4.42f && p.z < 3.57f) << i;
    }
    s.Free();
}

}  // namespace
