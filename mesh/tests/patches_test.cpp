/*
 * Checks the edge lookup and the refinement that splits a triangle into four, with and without
 * pushing the new midpoints outwards. The tests refine small meshes and compare face counts,
 * distances from the origin and the mesh checks of refinecheck. Each refined mesh is a separate
 * heap object, so source and result are freed apart.
 */
#include "mesh/object3d.h"
#include "mesh/patches.h"
#include "mesh_fixtures.h"
#include "refinecheck.h"

#include <gtest/gtest.h>

namespace {

// For heap meshes only; the ones on the stack get Free() alone.
void release(CObject3D* o)
{
    o->Free();
    delete o;
}

float maxRadius(const CObject3D& o)
{
    float r = 0;
    for (int i = 0; i < o.nVertices; i++) r = std::fmax(r, o.Vertices[i].Stok.Norme());
    return r;
}

}  // namespace

// EDGEN takes the end corner first and the start corner second, so swapping them finds the face on
// the other side of the edge.
TEST(Patches, EdgeLookup)
{
    CObject3D* o = fixtures::tetrahedron();
    EXPECT_EQ(EDGEN(*o, 1, 0), 0);  // face 0 holds 0 -> 1
    EXPECT_EQ(EDGEN(*o, 0, 1), 1);  // face 1 holds 1 -> 0 (0, 3, 1)
    EXPECT_EQ(EDGEN(*o, 0, 0), -1);
    release(o);
}

TEST(Patches, NoPushAtZeroAndRoundingOutwards)
{
    CObject3D c;
    c.Cube2(2, 2, 2);
    CObject3D* flat = c.RTPatch2(0.0f);
    // Welded first: the 24 corners become 8 shared ones, so every edge is split once.
    EXPECT_EQ(flat->nFaces, 48);
    // A cube of side 2 has corners at (1, 1, 1), sqrt(3) from the centre; unpushed midpoints lie
    // nearer.
    EXPECT_NEAR(maxRadius(*flat), std::sqrt(3.0f), 1e-5);
    EXPECT_EQ(refinecheck::invalid(*flat), "");
    EXPECT_TRUE(refinecheck::closed(*flat));
    release(flat);

    CObject3D s;
    s.Sphere(1, 6);
    CObject3D* round = s.RTPatch2(-1.0f);
    CObject3D* plain = s.Tesselate2();
    // The midpoints of a convex shape move outwards: on average further from the centre.
    auto mean = [](const CObject3D& o) {
        double m = 0;
        for (int i = 0; i < o.nVertices; i++) m += o.Vertices[i].Stok.Norme();
        return m / o.nVertices;
    };
    EXPECT_GT(mean(*round), mean(*plain));
    EXPECT_TRUE(refinecheck::closed(*round));
    EXPECT_EQ(refinecheck::invalid(*round), "");
    // The source's corner mappings now equal its vertices' mapping.
    for (int i = 0; i < s.nFaces; i++) {
        EXPECT_EQ(s.Faces[i].mp0.x, s.Faces[i].vp[0]->Map.x);
        EXPECT_EQ(s.Faces[i].mp2.y, s.Faces[i].vp[2]->Map.y);
    }
    release(round);
    release(plain);
    s.Free();
    c.Free();
}

TEST(Patches, SelectedFacesAndDegenerateRadius)
{
    CObject3D g;
    g.FlatGrid(2, 2, 2);
    g.Faces[0].tag = 1;
    CObject3D* r = g.RTPatchSelected2(1, -1.0f);
    // The one tagged face of eight gives way to four, leaving 11.
    EXPECT_EQ(r->nFaces, 8 - 1 + 4);
    release(r);
    g.Free();

    // All corners coincide, so every edge has length zero.
    CObject3D* z = fixtures::make({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
    r = z->RTPatchSelected2Basic(-1, -1.0f);
    EXPECT_EQ(refinecheck::invalid(*r), "");
    release(r);
    release(z);

    CObject3D* e = fixtures::make({{0, 0, 0}}, {});
    r = e->RTPatch2(-1.0f);
    EXPECT_EQ(r->nFaces, 0);
    EXPECT_EQ(r->nVertices, 1);
    release(r);
    release(e);
}
