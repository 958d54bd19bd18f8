// Face groups and their random moves and stretches (repeatable from the random table), the
// 11 x 11 smoothing, and the finishing of marching meshes: relief from the smoothed image with
// its pass count, pieces turned rigidly.
#include "modelfixtures.h"

#include "core/random.h"
#include "modelling/facetags.h"
#include "modelling/groupalter.h"

#include <cmath>
#include <vector>

using namespace mfix;

namespace {

// Three unit cubes apart along x: three groups.
CObject3D* threeCubes()
{
    CObject3D* o = new CObject3D;
    CObject3D* c = cube();
    o->Init(3 * c->nVertices, 3 * c->nFaces);
    for (int k = 0; k < 3; k++) {
        for (int v = 0; v < c->nVertices; v++) {
            o->Vertices[k * c->nVertices + v] = c->Vertices[v];
            o->Vertices[k * c->nVertices + v].Stok.x += 3.0f * (float)k;
        }
        for (int f = 0; f < c->nFaces; f++) {
            const CFace& F = c->Faces[f];
            o->Faces[k * c->nFaces + f] = F;
            o->Faces[k * c->nFaces + f].Init(F.v0 + k * c->nVertices, F.v1 + k * c->nVertices, F.v2 + k * c->nVertices);
        }
    }
    release(c);
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

std::vector<CVector> positions(const CObject3D* o)
{
    std::vector<CVector> p;
    for (int v = 0; v < o->nVertices; v++) p.push_back(o->Vertices[v].Stok);
    return p;
}

}  // namespace

TEST(GroupAlter, MovesRepeatAndKeepPiecesWhole)
{
    CObject3D* a = threeCubes();
    CObject3D* b = threeCubes();
    const std::vector<CVector> before = positions(a);
    initrandom();
    AlterWorldObject(a, 0.5f, vmake(0, 1, 0));
    initrandom();
    AlterWorldObject(b, 0.5f, vmake(0, 1, 0));
    const int per = a->nVertices / 3;
    for (int v = 0; v < a->nVertices; v++) {
        EXPECT_EQ(vdist2(a->Vertices[v].Stok, b->Vertices[v].Stok), 0.0f) << v;
        // Each piece moved as a whole, along y only, by a step of 0.5 from -5 to 4.5.
        const float dy = a->Vertices[v].Stok.y - before[(size_t)v].y;
        EXPECT_FLOAT_EQ(dy, a->Vertices[(v / per) * per].Stok.y - before[(size_t)(v / per) * per].y);
        EXPECT_FLOAT_EQ(std::fmod(dy + 5.0f, 0.5f), 0.0f);
        EXPECT_EQ(a->Vertices[v].Stok.x, before[(size_t)v].x);
    }
    EXPECT_EQ(a->Faces[a->nFaces - 1].tag, 3);
    EXPECT_EQ(a->Modified, 1);
    release(a);
    release(b);
}

TEST(GroupAlter, StretchAlongADirection)
{
    CObject3D* o = cube(2);
    const std::vector<CVector> before = positions(o);
    initrandom();
    AlterScaleWorldObject(o, 0.05f, vmake(0, 1, 0));
    const float k = o->Vertices[0].Stok.y / before[0].y;
    for (int v = 0; v < o->nVertices; v++) {
        EXPECT_NEAR(o->Vertices[v].Stok.x, before[(size_t)v].x, 1e-5f);
        EXPECT_NEAR(o->Vertices[v].Stok.z, before[(size_t)v].z, 1e-5f);
        EXPECT_NEAR(o->Vertices[v].Stok.y, k * before[(size_t)v].y, 1e-5f);
    }
    // No direction: no frame, nothing moves.
    const std::vector<CVector> now = positions(o);
    AlterScaleWorldObject(o, 0.05f, vmake(0, 0, 0));
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(vdist2(o->Vertices[v].Stok, now[(size_t)v]), 0.0f);
    release(o);
}

TEST(GroupAlter, TagFloodFromEveryCarrier)
{
    CObject3D* o = threeCubes();
    o->SetF012Near();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    const int per = o->nFaces / 3;
    // Group 2 already marks the first face of the third cube: a flood of 2 from the first cube
    // fills both.
    o->Faces[2 * per].tag = 2;
    TagCloseToCloseFacesA(o, 0, 2);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag, f < per || f >= 2 * per ? 2 : 0) << f;
    TagCloseToCloseFacesX(o, per, 5);
    EXPECT_EQ(o->Faces[2 * per - 1].tag, 5);
    TagCloseToCloseFacesX(o, 0, 7);  // already tagged: nothing
    EXPECT_EQ(o->Faces[0].tag, 2);
    release(o);
}

// The connected part from one face: through shared vertex indices a cube whose sides have
// vertices of their own falls apart into its sides, through coinciding positions it is whole; a
// face with another tag is a barrier; a face outside the object changes nothing.
TEST(GroupAlter, TagCloseFloodsTheConnectedPart)
{
    CObject3D* o = cube();
    ASSERT_EQ(o->nFaces, 12);
    auto tagged = [o]() {
        int n = 0;
        for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag == 1;
        return n;
    };
    // Sides of their own: the first side's two triangles through the indices, all twelve through
    // the positions.
    const bool split = o->nVertices == 24;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    ASSERT_TRUE(TAGCLOSE(o, 0, 1));
    EXPECT_EQ(tagged(), split ? 2 : 12);
    EXPECT_EQ(o->Faces[0].Tag3, 1);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    ASSERT_TRUE(TAGCLOSE(o, 0, 0));
    EXPECT_EQ(tagged(), 12);
    // Through the positions the earlier tags are cleared; through the indices they seed the flood.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f == 11 ? 1 : 0;
    ASSERT_TRUE(TAGCLOSE(o, 0, 1));
    EXPECT_EQ(o->Faces[11].tag, 1);
    // A barrier face of tag 2 is neither entered nor crossed.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f == 5 ? 2 : 0;
    ASSERT_TRUE(TAGCLOSE(o, 0, 1));
    EXPECT_EQ(o->Faces[5].tag, 2);
    EXPECT_FALSE(TAGCLOSE(o, 12, 1));
    EXPECT_FALSE(TAGCLOSE(o, -1, 0));
    release(o);

    // Two separate pieces: with a face of the other piece tagged 1, the indices form tags both,
    // the positions form only the piece of the start face.
    CObject3D* t = threeCubes();
    const int per = t->nFaces / 3;
    for (int f = 0; f < t->nFaces; f++) t->Faces[f].tag = f == per ? 1 : 0;
    t->SetF012Near();  // whole pieces: the cubes' sides joined by position
    for (int f = 0; f < t->nFaces; f++) t->Faces[f].tag = f == per ? 1 : 0;
    TagCloseToCloseFacesA(t, 0, 1);
    int both = 0;
    for (int f = 0; f < t->nFaces; f++) both += t->Faces[f].tag == 1;
    EXPECT_EQ(both, 2 * per);
    for (int f = 0; f < t->nFaces; f++) t->Faces[f].tag = f == per ? 1 : 0;
    ASSERT_TRUE(TAGCLOSE(t, 0, 0));
    int one = 0;
    for (int f = 0; f < t->nFaces; f++) one += t->Faces[f].tag == 1;
    EXPECT_EQ(one, per);
    EXPECT_EQ(t->Faces[per].tag, 0);
    release(t);
}

TEST(GroupAlter, DiscreteSmooth)
{
    std::vector<char> flat(30 * 20, (char)77);
    DiscreteSmooth(flat.data(), 30, 20);
    for (char c : flat) EXPECT_EQ((unsigned char)c, 77);
    // 3 x 3: every window holds all nine pixels.
    std::vector<char> small = {0, 10, 20, 30, 40, 50, 60, 70, 81};
    DiscreteSmooth(small.data(), 3, 3);
    for (char c : small) EXPECT_EQ((unsigned char)c, 40);
}

// The relief lifts each vertex by the smoothed red byte under its mapping: 8 passes on a 100 x 50
// image, none on 12 x 12.
TEST(GroupAlter, MarchingRelief)
{
    struct Case {
        int w, h, passes;
    };
    for (const Case& c : {Case{100, 50, 8}, Case{12, 12, 0}}) {
        std::vector<char> rgba((size_t)c.w * c.h * 4, 0);
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) rgba[((size_t)y * c.w + x) * 4] = (char)((x * 7 + y * 13) % 256);
        std::vector<char> grey((size_t)c.w * c.h);
        for (size_t k = 0; k < grey.size(); k++) grey[k] = rgba[k * 4];
        for (int p = 0; p < c.passes; p++) DiscreteSmooth(grey.data(), c.w, c.h);
        CObject3D* o = new CObject3D;
        o->FlatGrid(1, 1, 4);
        placed(o);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.Init(o->Vertices[v].Stok.x + 0.5f, o->Vertices[v].Stok.z + 0.5f);
        const std::vector<CVector> before = positions(o);
        PostProcessMarching(o, rgba.data(), c.w, c.h, 1);
        for (int v = 0; v < o->nVertices; v++) {
            const CVector2& m = o->Vertices[v].Map;
            const int x = (int)(m.x * (float)(c.w - 1)), y = (int)(m.y * (float)(c.h - 1));
            const float lift = (float)(unsigned char)grey[(size_t)y * c.w + x] * 0.00392157f;
            EXPECT_NEAR(o->Vertices[v].Stok.y - before[(size_t)v].y, lift, 1e-6f) << c.w << " " << v;
        }
        release(o);
    }
}

// Pieces turned by types 2 and 3 keep their shapes.
TEST(GroupAlter, MarchingPiecesTurnRigidly)
{
    for (int type : {2, 3, 4}) {
        CObject3D* o = threeCubes();
        const std::vector<CVector> before = positions(o);
        srand(7);
        PostProcessMarching(o, nullptr, 0, 0, type);
        const int per = o->nVertices / 3;
        for (int v = 0; v < o->nVertices; v++) {
            const int a = (v / per) * per;
            EXPECT_NEAR(vdist2(o->Vertices[v].Stok, o->Vertices[a].Stok), vdist2(before[(size_t)v], before[(size_t)a]), 1e-4f) << type;
        }
        if (type == 4) {
            EXPECT_EQ(vdist2(o->Vertices[5].Stok, before[5]), 0.0f) << "other types only number the groups";
        }
        EXPECT_EQ(o->Faces[o->nFaces - 1].tag, 3);
        shapecheck::checkValid(o);
        release(o);
    }
}
