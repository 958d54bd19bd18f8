// Face regions grown through the edge neighbours: the connected part (TagCloseToCloseFaces,
// TAGCLOSE) and the coplanar region in the work marks (TagCoplanarFaces4), on a cube whose sides
// share their corners, a flat grid far larger than a recursion could walk, and a strip with a
// barrier face.
#include "modelfixtures.h"

#include "mesh/tests/mesh_fixtures.h"

#include "modelling/facetags.h"

#include <vector>

using namespace mfix;

namespace {

// A flat n x n grid of unit squares (two triangles each) in z = 0, corners shared.
CObject3D* grid(int n)
{
    CObject3D* o = fixtures::squares(n, n);
    o->CalculateNormals(-1);
    return placed(o);
}

int marked(const CObject3D* o)
{
    int n = 0;
    for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].Tag3 != 0;
    return n;
}

int tagged(const CObject3D* o)
{
    int n = 0;
    for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag == 1;
    return n;
}

}  // namespace

// From a top triangle of a closed box the coplanar region is the two top triangles; faces already
// marked are barriers; a face or reference outside the object changes nothing.
TEST(FaceTags, CoplanarRegionOfABoxSide)
{
    CObject3D* o = cube();
    o->SetF012Near();
    int top = -1;
    for (int f = 0; f < o->nFaces && top < 0; f++)
        if (o->Faces[f].Norm.y > 0.9f) top = f;
    ASSERT_GE(top, 0);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].Tag3 = 0;
    TagCoplanarFaces4(o, top, top);
    EXPECT_EQ(marked(o), 2);
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].Tag3) {
            EXPECT_GT(o->Faces[f].Norm.y, 0.9f) << f;
        }
    }
    // A marked face stops the walk at once.
    const int before = marked(o);
    TagCoplanarFaces4(o, top, top);
    EXPECT_EQ(marked(o), before);
    for (const int bad : {-1, o->nFaces}) {
        TagCoplanarFaces4(o, bad, top);
        TagCoplanarFaces4(o, top, bad);
    }
    EXPECT_EQ(marked(o), before);
    release(o);
}

// A flat region of 180,000 faces is walked on the heap; a half marked beforehand is a barrier for
// the other half.
TEST(FaceTags, FlatGridOnAnExplicitStack)
{
    const int n = 300;
    CObject3D* o = grid(n);
    o->SetF012();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].Tag3 = 0;
    TagCoplanarFaces4(o, 0, 0);
    EXPECT_EQ(marked(o), o->nFaces);
    // The middle column of squares marked: the walk from the left stays left of it.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].Tag3 = (f / 2) % n == n / 2 ? 1 : 0;
    const int wall = marked(o);
    TagCoplanarFaces4(o, 0, 0);
    EXPECT_EQ(marked(o), wall + 2 * n * (n / 2));
    release(o);
}

// The connected part: a cube whose faces share vertices is whole through the indices; a face of
// tag 2 in a strip keeps the spread to its side; TAGCLOSE refuses a face outside the object.
TEST(FaceTags, ConnectedPartAndBarriers)
{
    CObject3D* o = grid(4);
    o->SetF012();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    TagCloseToCloseFaces(o, 5);
    EXPECT_EQ(tagged(o), o->nFaces);
    // The squares of the third column tagged 2: from the first column the spread reaches the
    // first two only.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = (f / 2) % 4 == 2 ? 2 : 0;
    TagCloseToCloseFaces(o, 0);
    EXPECT_EQ(tagged(o), 2 * 4 * 2);
    for (int f = 0; f < o->nFaces; f++) {
        if ((f / 2) % 4 == 3) {
            EXPECT_EQ(o->Faces[f].tag, 0) << f;
        }
    }
    TagCloseToCloseFaces(o, -1);
    TagCloseToCloseFaces(o, o->nFaces);
    EXPECT_EQ(tagged(o), 2 * 4 * 2);
    EXPECT_FALSE(TAGCLOSE(o, o->nFaces, 1));
    EXPECT_FALSE(TAGCLOSE(nullptr, 0, 1));
    CObject3D empty;
    EXPECT_FALSE(TAGCLOSE(&empty, 0, 0));
    release(o);
}
