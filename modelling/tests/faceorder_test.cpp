// Face ordering by rings and by distance from the selection, selection by the volume of a
// primitive (up to 512 faces), flattening onto a volume's middle plane, and selected faces given
// vertices of their own.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "modelling/faceorder.h"

#include <vector>

using namespace mfix;

namespace {

// Five triangles in a row in z = 0, each sharing an edge with the next; face i spans x from
// i / 2 to i / 2 + 1.
CObject3D* strip5()
{
    CObject3D* o = new CObject3D;
    o->Init(7, 5);
    for (int v = 0; v < 7; v++) o->Vertices[v].Stok = vmake(0.5f * (float)v, (float)(v % 2), 0);
    for (int f = 0; f < 5; f++) {
        if (f % 2 == 0)
            o->Faces[f].Init(f, f + 2, f + 1);
        else
            o->Faces[f].Init(f, f + 1, f + 2);
        o->Faces[f].tag2 = 0;
        o->Faces[f].nT = (short)f;  // the face's original place, carried by the record
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

std::vector<int> order(const CObject3D* o)
{
    std::vector<int> r;
    for (int f = 0; f < o->nFaces; f++) r.push_back(o->Faces[f].nT);
    return r;
}

// A closed double cone of 2 n faces around y (radius 1, apexes at y = +-1).
CObject3D* bicone(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(n + 2, 2 * n);
    for (int k = 0; k < n; k++) {
        const float a = 6.2831853f * (float)k / (float)n;
        o->Vertices[k].Stok = vmake(std::cos(a), 0, std::sin(a));
    }
    o->Vertices[n].Stok = vmake(0, 1, 0);
    o->Vertices[n + 1].Stok = vmake(0, -1, 0);
    for (int k = 0; k < n; k++) {
        o->Faces[2 * k].Init(k, (k + 1) % n, n);
        o->Faces[2 * k + 1].Init((k + 1) % n, k, n + 1);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    // Turned outward when the winding came out inward.
    if (shapecheck::volume(o) < 0) o->InverseOrientation();
    return placed(o);
}

}  // namespace

TEST(FaceOrder, QuickSortOrder)
{
    struct Case {
        std::vector<float> keys;
        std::vector<int> want;  // indices after the sort
    };
    const Case cases[] = {
        {{3, 1, 2}, {0, 2, 1}},
        {{1, 1, 1}, {1, 2, 0}},  // the partition scheme's place for equal keys
        {{0, 5, 5, 2}, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        std::vector<sort_value_hi> e;
        for (size_t k = 0; k < c.keys.size(); k++) e.push_back({c.keys[k], (int)k});
        QuickSort(e.data(), 0, (int)e.size() - 1);
        std::vector<int> got;
        for (const auto& x : e) got.push_back(x.index);
        EXPECT_EQ(got, c.want);
    }
}

TEST(FaceOrder, RingsFromTheMiddle)
{
    CObject3D* o = strip5();
    o->Faces[2].tag2 = 1;
    SortByCloseClose(o);
    const std::vector<int> got = order(o);
    ASSERT_EQ(got.size(), 5u);
    // The two ends (ring 3), the two neighbours (ring 2), then the middle.
    EXPECT_TRUE((got[0] == 0 || got[0] == 4) && (got[1] == 0 || got[1] == 4)) << got[0] << got[1];
    EXPECT_TRUE((got[2] == 1 || got[2] == 3) && (got[3] == 1 || got[3] == 3));
    EXPECT_EQ(got[4], 2);
    EXPECT_EQ(o->Faces[4].tag, 1);
    EXPECT_EQ(o->Faces[0].tag, 3);
    shapecheck::checkValid(o);
    release(o);
    // Nothing selected: nothing moves.
    CObject3D* p = strip5();
    SortByCloseClose(p);
    EXPECT_EQ(order(p), (std::vector<int>{0, 1, 2, 3, 4}));
    release(p);
}

TEST(FaceOrder, DepthFromTheSelection)
{
    for (bool wave : {false, true}) {
        CObject3D* o = strip5();
        o->Faces[4].tag2 = 1;
        (wave ? SortByDepthAlea : SortByDepth)(o);
        const std::vector<int> got = order(o);
        if (!wave) {
            EXPECT_EQ(got, (std::vector<int>{4, 3, 2, 1, 0}));
        } else {
            EXPECT_EQ(got.size(), 5u);
        }
        shapecheck::checkValid(o);
        release(o);
    }
    // A flat strip (no extent in z) still sorts with the wave.
    CObject3D* p = strip5();
    p->Faces[0].tag2 = 1;
    SortByDepthAlea(p);
    EXPECT_EQ(order(p)[0], 0);
    release(p);
}

// A volume of 512 faces selects; 513 faces give the message and change nothing.
TEST(FaceOrder, VolumeSelectionUpTo512Faces)
{
    for (int extra : {0, 1}) {
        CObject3D* volume = bicone(256);
        if (extra) {
            // One loose triangle more: only the count matters for the refusal.
            CObject3D* t = new CObject3D;
            t->Init(3, 1);
            t->Vertices[0].Stok = vmake(5, 5, 5);
            t->Vertices[1].Stok = vmake(6, 5, 5);
            t->Vertices[2].Stok = vmake(5, 6, 5);
            t->Faces[0].Init(0, 1, 2);
            t->SetFaces();
            CObject3D* both = new CObject3D;
            both->Init(volume->nVertices + 3, volume->nFaces + 1);
            for (int v = 0; v < volume->nVertices; v++) both->Vertices[v] = volume->Vertices[v];
            for (int v = 0; v < 3; v++) both->Vertices[volume->nVertices + v] = t->Vertices[v];
            for (int f = 0; f < volume->nFaces; f++) both->Faces[f] = volume->Faces[f];
            both->Faces[volume->nFaces].Init(volume->nVertices, volume->nVertices + 1, volume->nVertices + 2);
            both->SetFaces();
            both->CalculateNormals(-1);
            placed(both);
            release(t);
            release(volume);
            volume = both;
        }
        ASSERT_EQ(volume->nFaces, 512 + extra);
        CObject3D* o = cube(0.4f);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
        SelectFacesVolum(o, volume, 0, 0);
        int selected = 0;
        for (int f = 0; f < o->nFaces; f++) selected += o->Faces[f].tag2 != 0;
        EXPECT_EQ(selected, extra ? 0 : o->nFaces) << extra;
        release(o);
        release(volume);
    }
}

TEST(FaceOrder, VertexVolumeSelectionKeepsMarks)
{
    CObject3D* volume = cube(2);
    CObject3D* o = cube(4);  // its corners lie outside the volume
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    o->Vertices[0].tag2 = 2;
    SelectVerticesVolum(o, volume, 0, 0);
    EXPECT_EQ(o->Vertices[0].tag2, 2);
    EXPECT_EQ(o->Vertices[0].group, 2);
    for (int v = 1; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].tag2, 0) << v;
    SelectVerticesVolum(o, volume, 0, 1);
    for (int v = 1; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].tag2, 1) << v;
    release(o);
    release(volume);
}

// A slab 4 x 0.5 x 3 about the origin: its middle plane lies near y = 0 (the box of its
// triangulated faces leans a little). The small box inside it moves onto one plane (mode 1), half
// way there (mode 0) or a third of the way with Shift; nothing moves for the outside.
TEST(FaceOrder, FlattenOntoTheMiddlePlane)
{
    auto make = [](CObject3D*& volume, CObject3D*& o) {
        volume = new CObject3D;
        volume->Cube(4, 0.5f, 3);
        placed(volume);
        o = new CObject3D;
        o->Cube(1, 0.2f, 1);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.y += 0.1f;
        placed(o);
    };
    CObject3D *volume, *flat;
    make(volume, flat);
    std::vector<CVector> before;
    for (int v = 0; v < flat->nVertices; v++) before.push_back(flat->Vertices[v].Stok);
    ReplaceVolum(flat, volume, 1, 0);
    for (int v = 0; v < flat->nVertices; v++) EXPECT_EQ(vdist2(flat->Vertices[v].Stok, before[(size_t)v]), 0.0f);
    ReplaceVolum(flat, volume, 1, 1);
    // One plane through them all, near y = 0.
    const CVector a = flat->Vertices[0].Stok;
    CVector n = vmake(0, 0, 0);
    for (int v = 1; v < flat->nVertices && vdot(n, n) < 1e-6f; v++)
        for (int w = v + 1; w < flat->nVertices && vdot(n, n) < 1e-6f; w++)
            n = vcross(vsub(flat->Vertices[v].Stok, a), vsub(flat->Vertices[w].Stok, a));
    n = vdirection(n);
    for (int v = 0; v < flat->nVertices; v++) {
        EXPECT_NEAR(vdot(n, vsub(flat->Vertices[v].Stok, a)), 0.0f, 1e-5f) << v;
        EXPECT_NEAR(flat->Vertices[v].Stok.y, 0.0f, 0.01f) << v;
        EXPECT_EQ(flat->Vertices[v].tag, 0);
    }
    EXPECT_EQ(flat->Modified, 1);
    release(volume);
    for (bool shift : {false, true}) {
        CObject3D* o;
        make(volume, o);
        TabKeys[329] = shift ? 1 : 0;
        ReplaceVolum(o, volume, 0, 1);
        TabKeys[329] = 0;
        const float k = shift ? 1.0f / 3 : 0.5f;  // share of the way to the plane
        for (int v = 0; v < o->nVertices; v++) {
            const CVector want = vadd(before[(size_t)v], vscale(vsub(flat->Vertices[v].Stok, before[(size_t)v]), k));
            EXPECT_LT(vdist2(o->Vertices[v].Stok, want), 1e-10f) << shift << " " << v;
        }
        release(o);
        release(volume);
    }
    release(flat);
}

TEST(FaceOrder, SelectedFacesGetTheirOwnVertices)
{
    CObject3D* o = strip5();
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].tag2 = v <= 2 ? 1 : 0;  // face 0's corners; faces 1 and 2 share some
        o->Vertices[v].Map.Init(0.1f * (float)v, 0.2f);
    }
    o->Coo.Init(1, 2, 3);
    CObject3D* r = DoubleVerticesSelected(o);
    ASSERT_EQ(r->nFaces, 5);
    EXPECT_EQ(r->nVertices, 6 + 3) << "vertex 0 goes with face 0 alone";
    // The separated face comes last, selected, on vertices no other face uses.
    const CFace& F = r->Faces[4];
    EXPECT_EQ(F.tag2, 1);
    for (int f = 0; f < 4; f++) {
        EXPECT_EQ(r->Faces[f].tag2, 0);
        for (int a : {r->Faces[f].v0, r->Faces[f].v1, r->Faces[f].v2})
            for (int b : {F.v0, F.v1, F.v2}) EXPECT_NE(a, b);
    }
    for (int v : {F.v0, F.v1, F.v2}) {
        EXPECT_EQ(r->Vertices[v].tag2, 1);
        EXPECT_EQ(r->Vertices[v].Stok2.x, r->Vertices[v].Map.x);
    }
    EXPECT_EQ(r->Coo.y, 2.0f);
    shapecheck::checkValid(r);
    release(r);
    // Nothing qualifies: a plain copy.
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    CObject3D* c = DoubleVerticesSelected(o);
    EXPECT_EQ(c->nVertices, 7);
    release(c);
    release(o);
}
