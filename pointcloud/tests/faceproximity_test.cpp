// Face bounds, closeness tests, face coordinates and texels, flood fills and spherical mapping.
#include "pointcloud/faceproximity.h"

#include "modelling/facedistances.h"
#include "remesh_fixtures.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <cstdlib>

namespace {

// Triangles given by their corners, each with its own three vertices; mapping (0,0), (1,0), (0,1).
ObjectPtr Triangles(const std::vector<std::array<CVector, 3>>& tris)
{
    ObjectPtr o(new CObject3D());
    o->Init(3 * (int)tris.size(), (int)tris.size());
    for (size_t i = 0; i < tris.size(); i++) {
        for (int k = 0; k < 3; k++) {
            CVertex& v = o->Vertices[3 * i + k];
            // Both positions get the same corner, so a function may read either one.
            v.Stok = v.Calc = tris[i][k];
            // With this mapping, u and v at a point are its barycentric weights for corners 1 and
            // 2.
            v.Map.Init(k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f);
        }
        o->Faces[i].Init(3 * (int)i, 3 * (int)i + 1, 3 * (int)i + 2);
    }
    o->SetFaces();
    return o;
}

}  // namespace

TEST(FaceProximity, BoundsAndClosenessTests)
{
    // The height of an equilateral triangle of side 1. Its centroid is also its circumcentre,
    // (0.5, 0.2887), and its circumradius is 1 / sqrt(3) = 0.5774.
    const float h = std::sqrt(3.0f) / 2;
    ObjectPtr o = Triangles({{vmake(0, 0, 1), vmake(1, 0, 1), vmake(0.5f, h, 1)}});
    PrecalcDistFaces(o.get());
    EXPECT_NEAR(o->Faces[0].Center.x, 0.5f, 1e-6);
    EXPECT_NEAR(o->Faces[0].Center.y, h / 3, 1e-6);
    EXPECT_NEAR(o->Faces[0].coef, 1 / std::sqrt(3.0f), 1e-6) << "the circumradius";
    ObjectPtr none(new CObject3D());
    // An object without faces must be accepted.
    PrecalcDistFaces(none.get());
    // Asking a stop: one that says so at once leaves the faces as they were, one that never does
    // makes the same values.
    ObjectPtr asked = Triangles({{vmake(0, 0, 1), vmake(1, 0, 1), vmake(0.5f, h, 1)}});
    // No radius is negative, so -1 still being there shows that nothing was written.
    asked->Faces[0].coef = -1;
    EXPECT_FALSE(PrecalcDistFaces(asked.get(), [] { return true; }));
    EXPECT_EQ(asked->Faces[0].coef, -1.0f);
    EXPECT_TRUE(PrecalcDistFaces(asked.get(), [] { return false; }));
    EXPECT_EQ(asked->Faces[0].coef, o->Faces[0].coef);
    // Compared byte by byte: asking for a stop must not change the result even by rounding.
    EXPECT_EQ(std::memcmp(&asked->Faces[0].Center, &o->Faces[0].Center, sizeof(CVector)), 0);

    // A global that other tests may read. Only EXPECT checks follow, so a failure cannot skip the
    // line that restores it.
    const float saved = RAYON_MINIMAL_COLLIDE_REMODEL;
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.25f;
    o->Faces[0].Center = vmake(0, 0, 0);
    // The limit is the sum of the global and coef, M = 0.25 + 0.75 = 1.
    o->Faces[0].coef = 0.75f;
    struct Case {
        CVector p;
        int xy, yz, xz, xyz;
    } cases[] = {
        {vmake(1, 1, 1), 1, 1, 1, 1},     // exactly M = 1 away on every axis: close
        {vmake(1, 1, 5), 1, 0, 0, 0},     // far along z only
        {vmake(5, 0, 0), 0, 1, 0, 0},     // far along x only
        {vmake(0, -1.01f, 0), 0, 0, 1, 0},
    };
    // ClosieFace and ClosieFaceZ ignore z, ClosieFaceX ignores x and ClosieFaceY ignores y. The
    // last point, 1.01 away along negative y, passes just the test that ignores y, so distances
    // count in both directions.
    for (Case& c : cases) {
        EXPECT_EQ(ClosieFace(o.get(), 0, c.p), c.xy);
        EXPECT_EQ(ClosieFaceZ(o.get(), 0, c.p), c.xy);
        EXPECT_EQ(ClosieFaceX(o.get(), 0, c.p), c.yz);
        EXPECT_EQ(ClosieFaceY(o.get(), 0, c.p), c.xz);
        EXPECT_EQ(ClosieFaceXYZ(o.get(), 0, c.p), c.xyz);
    }
    RAYON_MINIMAL_COLLIDE_REMODEL = saved;
}

TEST(FaceProximity, MappingAndTexels)
{
    // With the right angle at the origin and legs of length 1, the mapping at a point equals its x
    // and y.
    ObjectPtr o = Triangles({{vmake(0, 0, 2), vmake(1, 0, 2), vmake(0, 1, 2)}});
    CVector corner = vmake(1, 0, 2), centroid = vmake(1 / 3.0f, 1 / 3.0f, 2);
    CVector2 m = FaceMapCoord(o.get(), 0, corner);
    EXPECT_NEAR(m.x, 1, 1e-5);
    EXPECT_NEAR(m.y, 0, 1e-5);
    float w;
    m = FaceMapCoordRemap(o.get(), 0, centroid, &w);
    EXPECT_NEAR(m.x, 1 / 3.0f, 1e-5);
    // At the centroid all three weights are 1/3, so this holds whichever corner w belongs to.
    EXPECT_NEAR(w, 1 / 3.0f, 1e-5);

    // A 100 x 1 texture whose red byte is the column number.
    const int s = Scene.GetIndexTextureNotUsed();
    ASSERT_GE(s, 0);
    InfoTexture& t = Scene.Textures[s];
    t.used = 1;
    t.width = 100;
    t.height = 1;
    // 100 x 1 texels of 4 bytes. Allocated with malloc to match the free below.
    t.pixels = static_cast<unsigned char*>(std::malloc(400));
    for (int x = 0; x < 100; x++) {
        t.pixels[4 * x] = (unsigned char)x;
        t.pixels[4 * x + 1] = t.pixels[4 * x + 2] = 7;
    }
    o->Faces[0].nT = (short)s;
    struct Case {
        float u;
        int column;
    } cases[] = {{1.0f, 0}, {-0.25f, 74}, {0.5f, 50}};
    // u = 1 wraps round to column 0. u = -0.25 reads column 74, not the 75 that (u + 1) * 100
    // would give.
    for (const Case& c : cases) {
        // The mapping at a point is its x here: corner 1 carries u = 1.
        o->Vertices[1].Map.Init(c.u, 0);
        CVector p = vmake(1, 0, 2);
        // Red sits in the top byte of the 24-bit colour: column 50 gives 0x320707.
        EXPECT_EQ(FaceColorie(o.get(), 0, p), (c.column << 16) | (7 << 8) | 7) << c.u;
        int r, g, b;
        FaceColorieStok(o.get(), 0, p, r, g, b);
        EXPECT_EQ(r, c.column);
    }
    std::free(t.pixels);
    // The face keeps naming this slot, so clearing the pointer sets up the empty slot check below.
    t.pixels = nullptr;
    t.used = 0;
    CVector p = vmake(1, 0, 2);
    EXPECT_EQ(FaceColorie(o.get(), 0, p), 0xFFFFFF) << "an empty slot gives white";
}

TEST(FaceProximity, FloodFillsAndGroups)
{
    // A strip of four triangles in a row sharing edges, and a separate one.
    ObjectPtr o(new CObject3D());
    o->Init(9, 5);
    // Vertex i stands at (i / 2, i % 2), so vertex 5 is at (2, 1). Faces 0 to 3 form a chain in
    // which each shares an edge with the next.
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok.Init((float)(i / 2), (float)(i % 2), 0);
    for (int i = 6; i < 9; i++) o->Vertices[i].Stok.Init(10.0f + (i == 7), (float)(i == 8), 0);
    const int f[5][3] = {{0, 2, 1}, {1, 2, 3}, {2, 4, 3}, {3, 4, 5}, {6, 7, 8}};
    for (int j = 0; j < 5; j++) o->Faces[j].Init(f[j][0], f[j][1], f[j][2]);
    o->SetFaces();
    o->SetF012();
    PrecalcDistFaces(o.get());
    for (int j = 0; j < 5; j++) o->Faces[j].tag = 0;
    CObject3D* po = o.get();
    int start = 1;
    CVector p = o->Faces[1].Center;
    // With radius 0 around its own centre only the seed is close enough. Its neighbours are
    // reached and rejected with -1; face 3, beyond them, is not reached and keeps 0.
    float r2 = 0;
    TagCloseFaceDistance(0, po, start, p, r2);
    EXPECT_EQ(o->Faces[1].tag, 1);
    EXPECT_EQ(o->Faces[0].tag, -1);
    EXPECT_EQ(o->Faces[2].tag, -1);
    EXPECT_EQ(o->Faces[3].tag, 0);

    for (int j = 0; j < 5; j++) o->Faces[j].tag = 0;
    o->Faces[3].visited = 1;  // carried over already
    nbMapCoordFaces = 0;
    // The fill runs from face 0 through faces 1 and 2, which are not visited, and lists the
    // visited face it meets.
    TagCloseFaceMapCoord(o.get(), 0);
    ASSERT_EQ(nbMapCoordFaces, 1);
    EXPECT_EQ(MapCoordFaces[0], 3);
    // The list stops at its 8192 entries.
    nbMapCoordFaces = MAP_COORD_FACES;
    for (int j = 0; j < 5; j++) o->Faces[j].tag = 0;
    TagCloseFaceMapCoord(o.get(), 0);
    EXPECT_EQ(nbMapCoordFaces, MAP_COORD_FACES);
    nbMapCoordFaces = 0;

    // Returns the next unused group number, one more than the number of groups: 3 for two groups,
    // 1 for an object without faces.
    EXPECT_EQ(TagSelectingFacesCloseNear(o.get()), 3);
    EXPECT_EQ(o->Faces[0].tag, 1);
    EXPECT_EQ(o->Faces[3].tag, 1);
    EXPECT_EQ(o->Faces[4].tag, 2);
    ObjectPtr none(new CObject3D());
    EXPECT_EQ(TagSelectingFacesCloseNear(none.get()), 1);
}

TEST(FaceProximity, SphericalMapping)
{
    // u is the turn about the y axis from +z towards +x, v the height from 0.5 at the equator to 1
    // at the top. At the pole x and z are 0 and give no angle; u = 0.75 is the value expected
    // there.
    struct Case {
        float x, y, z, u, v;
    } cases[] = {{0, 0, 1, 0, 0.5f}, {1, 0, 0, 0.25f, 0.5f}, {0, 0, -1, 0.5f, 0.5f}, {0, 1, 0, 0.75f, 1}, {-1, 0, 0, 0.75f, 0.5f}};
    for (const Case& c : cases) {
        const CVector2 m = MapSpherie(c.x, c.y, c.z);
        EXPECT_NEAR(m.x, c.u, 1e-6) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(m.y, c.v, 1e-6);
    }
}
