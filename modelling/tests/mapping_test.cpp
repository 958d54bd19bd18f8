/*
 * Checks the texture mapping functions on small built meshes and on random spheres. The random
 * tests share one pattern: build an object from a fixed seed, map it, then check that the mesh is
 * still valid, that every number is finite, and which range the coordinates cover. Seam handling
 * and vertex splitting are traced on hand-made triangles whose results can be worked out by hand.
 * One test goes through the global Scene, and it must empty the slot and the count before the
 * objects are destroyed.
 */
#include "cmake/test_paths.h"
#include "modelling/mapping.h"

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// Six rounds are the least that still meet every pair of n % 3 and n % 2 used below; the world
// mapper test halves the count to 3 or 20.
static const int CASES = KESTOMAR_SANITIZED ? 6 : 40;

namespace {

using fixtures::destroy;
using fixtures::make;

// Looks at stored positions and map coordinates only, not at normals. An object with no vertices
// passes.
bool finite(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        const float x[5] = {v.Stok.x, v.Stok.y, v.Stok.z, v.Map.x, v.Map.y};
        for (float f : x)
            if (!std::isfinite(f)) return false;
    }
    return true;
}

// Bounds of the map coordinates. fmin and fmax pass over a NaN, so callers assert finite() first;
// without vertices the low bounds stay above the high ones.
void span(CObject3D* o, float& u0, float& u1, float& v0, float& v1)
{
    u0 = v0 = 1e9f;
    u1 = v1 = -1e9f;
    for (int i = 0; i < o->nVertices; i++) {
        u0 = std::fmin(u0, o->Vertices[i].Map.x);
        u1 = std::fmax(u1, o->Vertices[i].Map.x);
        v0 = std::fmin(v0, o->Vertices[i].Map.y);
        v1 = std::fmax(v1, o->Vertices[i].Map.y);
    }
}

// A closed sphere of random size and resolution, moved off its centre a little, with one
// morph key holding its own positions.
CObject3D* sphere(std::mt19937& rng, bool key)
{
    std::uniform_real_distribution<float> r(0.5f, 5.0f), d(-0.2f, 0.2f);
    std::uniform_int_distribution<int> n(4, 14);
    CObject3D* o = new CObject3D;
    o->Sphere(r(rng), n(rng));
    // The shift is at most 0.2 on each axis, about 0.35 in length, which stays below the smallest
    // radius of 0.5.
    CVector off = vmake(d(rng), d(rng), d(rng));
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, off);
    o->CalculateNormals(-1);
    if (key) {
        o->nKeys = 1;
        // Six floats per vertex: the position, then three zeros. It is filled after the shift, so
        // the key equals Stok exactly, and the flattening test relies on that.
        o->Keys[0] = new float[(size_t)o->nVertices * 6];
        for (int i = 0; i < o->nVertices; i++) {
            float* k = &o->Keys[0][i * 6];
            k[0] = o->Vertices[i].Stok.x;
            k[1] = o->Vertices[i].Stok.y;
            k[2] = o->Vertices[i].Stok.z;
            k[3] = k[4] = k[5] = 0;
        }
    }
    return o;
}

}  // namespace

TEST(SphericalFlattening, SpheresStayClosedAndFillTheSquare)
{
    std::mt19937 rng(17);
    for (int n = 0; n < CASES; n++) {
        CObject3D* o = sphere(rng, true);
        int nv = o->nVertices;
        // The last argument turns the relaxation on in odd rounds, which is why the seam check
        // below runs in even rounds only.
        MapAplatir(o, n % 3, n % 2);
        shapecheck::checkValid(o);
        shapecheck::checkClosed(o);
        ASSERT_TRUE(finite(o));
        EXPECT_GT(o->nVertices, nv);  // the seam split
        float u0, u1, v0, v1;
        span(o, u0, u1, v0, v1);
        EXPECT_EQ(u0, 0.0f);
        EXPECT_EQ(v0, 0.0f);
        EXPECT_NEAR(u1, 1.0f, 1e-6f);
        EXPECT_NEAR(v1, 1.0f, 1e-6f);
        // Without relaxation no face spans the seam any more (but at the poles, whose longitude
        // is 0.75 exactly and never chosen).
        if (n % 2 == 0) {
            int wide = 0;
            for (int j = 0; j < o->nFaces; j++) {
                const CFace& f = o->Faces[j];
                float a = f.p0->Map.y, b = f.p1->Map.y, c = f.p2->Map.y;
                // Map.y runs around the sphere, so a face left across the seam would have corners
                // near both 0 and 1 and a spread close to 1.
                if (std::fmax(a, std::fmax(b, c)) - std::fmin(a, std::fmin(b, c)) > 0.76f) wide++;
            }
            // Integer division: with 200 faces, at most 21 may be wide.
            EXPECT_LT(wide, o->nFaces / 10 + 2);
        }
        // One key record per vertex, its own source's.
        ASSERT_EQ(o->nKeys, 1);
        // Vertices added at the seam need a key record too. An exact match of x shows that the
        // record was copied from the right source and that the array grew with the vertices.
        for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Keys[0][i * 6], o->Vertices[i].Stok.x);
        destroy(o);
    }
}

TEST(SphericalFlattening, ThreePassSeamAndSiblings)
{
    CObject3D* o = make({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}});
    // The corners at 0.9 and 0.95 lie across the seam from the one at 0.05. The first call takes
    // 0.9 to -0.1, the second takes 0.95 to -0.05, and the third finds a spread of only 0.15 and
    // returns false. Each successful call adds one vertex, so 3 become 5.
    const float v[3] = {0.9f, 0.95f, 0.05f};
    for (int i = 0; i < 3; i++) o->Vertices[i].Map.Init(0.5f, v[i]);
    EXPECT_TRUE(DoubleVerticesTagDegen(o));
    EXPECT_NEAR(o->Faces[0].p0->Map.y, -0.1f, 1e-6f);
    EXPECT_TRUE(DoubleVerticesTagDegen(o));
    EXPECT_NEAR(o->Faces[0].p1->Map.y, -0.05f, 1e-6f);
    EXPECT_FALSE(DoubleVerticesTagDegen(o));
    EXPECT_EQ(o->nVertices, 5);
    // Box mapping: type 3 changes nothing; type 2 maps x and y.
    MappingBd(o, 3);
    EXPECT_NEAR(o->Faces[0].p0->Map.y, -0.1f, 1e-6f);
    // The box spans 0 to 1 in x and y, so the results equal the positions: vertex 1 has x = 1,
    // vertex 2 has y = 1 and vertex 0 has y = 0.
    MappingBd(o, 2);
    EXPECT_EQ(o->Vertices[1].Map.x, 1.0f);
    EXPECT_EQ(o->Vertices[2].Map.y, 1.0f);
    EXPECT_EQ(o->Vertices[0].Map.y, 0.0f);
    destroy(o);
    // Vertex copies for tags 2 and more: the first face keeps the vertex.
    o = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
    o->Vertices[1].tag = 2;
    o->Vertices[2].tag = 0;
    o->Vertices[0].tag = o->Vertices[3].tag = 0;
    DoubleVerticesTag(o);
    EXPECT_EQ(o->nVertices, 5);
    // Face 0 is met first and moves to the copy, index 4. That lowers the tag of vertex 1 from 2
    // to 1, so face 1 stays on the original.
    EXPECT_EQ(o->Faces[0].v1, 4);
    EXPECT_EQ(o->Faces[1].v0, 1);  // tag now 1: no second copy
    destroy(o);
    // A vertex at the origin gets the equator.
    o = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    MappingBdCyl(o, 0);
    EXPECT_EQ(o->Vertices[0].Map.x, 0.5f);
    EXPECT_TRUE(finite(o));
    destroy(o);
}

TEST(WorldMapper, EveryFaceFacesADirection)
{
    std::mt19937 rng(23);
    for (int n = 0; n < CASES / 2; n++) {
        CObject3D* a = sphere(rng, false);
        CObject3D* b = a->Duplicate2();
        b->Coo = vmake(100, 5, -7);  // the position plays no part
        // A marker no mapping should yield: a vertex still at -99 was missed. Only a gets it, so
        // equal results in b also show that the old coordinates have no influence.
        for (int i = 0; i < a->nVertices; i++) a->Vertices[i].Map.Init(-99, -99);
        WorldMapperSingle(a, 0.5f);
        WorldMapperSingle(b, 0.5f);
        ASSERT_TRUE(finite(a));
        for (int j = 0; j < a->nFaces; j++) {
            EXPECT_GT(a->Faces[j].coef, 0.7f) << j;
            EXPECT_EQ(a->Faces[j].tag2, 0);
        }
        for (int i = 0; i < a->nVertices; i++) {
            EXPECT_NE(a->Vertices[i].Map.x, -99.0f);
            EXPECT_EQ(a->Vertices[i].Map.x, b->Vertices[i].Map.x);
        }
        destroy(a);
        destroy(b);
    }
}

TEST(WorldMapper, SceneObjectsAndSelection)
{
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    for (int i = 0; i < 8; i++) o->Vertices[i].Map.Init(-5, -5);
    o->Faces[0].tag2 = o->Faces[1].tag2 = 1;  // one side selected
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    // Here the first argument is an index into Scene.WorldObjects, not an object pointer.
    WorldMapperSingle(0, 0.5f);
    WorldMapperSingle(5, 0.5f);  // outside the array: nothing
    // Faces 2 to 11 must keep a coef that is not positive, which shows that a selection limits the
    // mapping to its own faces.
    for (int j = 0; j < 12; j++) EXPECT_EQ(o->Faces[j].coef > 0, j < 2) << j;
    EXPECT_EQ(o->Vertices[7].Map.x, -5.0f);  // not on the selected side
    // The whole-scene form takes back faces too: every face of a turned-over cube.
    CObject3D* inv = o->Inverse2();
    Scene.WorldObjects[0] = inv;
    WorldMapper(0.5f);
    for (int j = 0; j < 12; j++) EXPECT_GT(inv->Faces[j].coef, 0.7f);
    // The scene lets go of the object before it is destroyed, so later tests find no dangling
    // pointer. The cube and its turned-over copy are separate objects, and both are freed here.
    Scene.NbWorldObjects = 0;
    Scene.WorldObjects[0] = nullptr;
    destroy(inv);
    destroy(o);
}

TEST(OrientedMapping, CylindersWrapOnceAndStayClosed)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> h(1, 8), r(0.3f, 3);
    for (int n = 0; n < CASES; n++) {
        CObject3D* o = new CObject3D;
        // An elongated closed sphere.
        o->Sphere(r(rng), 5 + n % 8);
        float len = h(rng);
        // Stretching along z gives the body a clear long axis; the rotation then takes it off the
        // coordinate axes, except in round 0 where all angles are zero. Normals are computed last
        // because both steps change them.
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.z *= len;
        CMatrix R;
        R.Id();
        R.RotationDegre(37.0f * n, 11.0f * n, 5.0f * n);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vmulDir(o->Vertices[i].Stok, R);
        o->CalculateNormals(-1);
        int mode = n % 3;
        if (mode == 0) OrientedCyl(o, false);
        else if (mode == 1) OrientedCyl(o, true);
        else OrientedBox(o);
        shapecheck::checkValid(o, false);
        shapecheck::checkClosed(o);
        ASSERT_TRUE(finite(o));
        float u0, u1, v0, v1;
        span(o, u0, u1, v0, v1);
        // The u range only has to lie within 0 to 1, while v must fill it from end to end.
        EXPECT_GE(u0, -1e-6f);
        EXPECT_LE(u1, 1 + 1e-6f);
        EXPECT_NEAR(v0, 0, 1e-6f);
        EXPECT_NEAR(v1, 1, 1e-6f);
        destroy(o);
    }
    // A flat sheet: no height along the axis or no spread: still finite.
    CObject3D* o = make({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
    OrientedCyl(o, false);
    EXPECT_TRUE(finite(o));
    OrientedBox(o);
    EXPECT_TRUE(finite(o));
    destroy(o);
}

TEST(OrientedMapping, SameFormGroups)
{
    // Three separate spheres of equal face count; the faces of one are selected.
    CObject3D* o = new CObject3D;
    o->Sphere(1, 6);
    int nf = o->nFaces;
    for (int g = 1; g < 3; g++) {
        CObject3D* s = new CObject3D;
        // Radii 1, 2 and 3 at x = 0, 10 and 20: equal face counts at different sizes, with no two
        // spheres touching.
        s->Sphere(1 + g, 6);
        for (int i = 0; i < s->nVertices; i++) s->Vertices[i].Stok.x += 10.0f * g;
        o->Add(s);
        destroy(s);
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j < nf ? 1 : 0;
    SelectGroupSameForms(o);
    for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].tag2, 1) << j;
    // The call above selected everything, so the selection is set back to the first sphere before
    // mapping.
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j < nf ? 1 : 0;
    MappingGroupSameForms(o, 1);
    shapecheck::checkValid(o);
    EXPECT_TRUE(finite(o));
    // Faces lie sphere after sphere, nf each, so j / nf is the sphere's number and the tags come
    // out as 1, 2 and 3.
    for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].tag, 1 + j / nf);
    // Fewer than 20 selected faces: nothing matches.
    CObject3D* c = fixtures::cube();
    c->Faces[0].tag2 = 1;
    SelectGroupSameForms(c);
    EXPECT_EQ(c->Faces[5].tag2, 0);
    destroy(c);
    destroy(o);
}
