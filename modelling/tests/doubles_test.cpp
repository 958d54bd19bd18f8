// Duplicate and hidden-face selection, the position weld and the rebuild.
#include "cmake/test_checkers.h"
#include "modelfixtures.h"

#include "modelling/doubles.h"

#include <cmath>
#include <random>

using namespace mfix;

namespace {

// A closed cube of 8 shared vertices and 12 outward triangles, plus (with twins) a reversed copy
// of each triangle on the same vertices.
CObject3D* cubeWithTwins(bool twins)
{
    CObject3D* c = cube(2);
    if (!twins) return c;
    const int nf = c->nFaces;
    CObject3D* d = new CObject3D;
    d->Init(c->nVertices, 2 * nf);
    std::memcpy(static_cast<void*>(d->Vertices), c->Vertices, sizeof(CVertex) * (size_t)c->nVertices);
    for (int j = 0; j < nf; j++) {
        d->Faces[j] = c->Faces[j];
        d->Faces[nf + j] = c->Faces[j];
        d->Faces[nf + j].Init(c->Faces[j].v0, c->Faces[j].v2, c->Faces[j].v1);
    }
    d->SetFaces();
    d->CalculateNormals(-1);
    release(c);
    return placed(d);
}

int selected(CObject3D* o)
{
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) n += o->Faces[j].tag2 != 0;
    return n;
}

}  // namespace

TEST(Doubles, OutsideFacesOfACube)
{
    SINGLE_THREADED_TEST();
    // A cube inside a larger one: the inner one is hidden from every view except that its sides
    // stand edge-on in the level views, where they cover no pixel and so are not counted hidden.
    // The views lie within 72 degrees of the y axis, looking towards +y: the outer side facing +y
    // is never seen.
    CObject3D* c = cubeWithTwins(false);
    CObject3D* inner = cube(1);
    const int nOuter = c->nFaces;
    c->Add(inner);
    release(inner);
    placed(c);
    SelectDoublonsDiscrim(c, 1.0f);
    for (int j = 0; j < c->nFaces; j++) {
        const float ny = c->Faces[j].Norm.y;
        const bool expected = j < nOuter ? ny < 0.5f : std::fabs(ny) < 0.5f;
        EXPECT_EQ(c->Faces[j].tag2 != 0, expected) << j;
    }
    release(c);
}

TEST(Doubles, ReversedTwins)
{
    SINGLE_THREADED_TEST();
    CObject3D* c = cubeWithTwins(true);
    ASSERT_EQ(FaceGroupWithDouble(c, c->Faces[0].v0, c->Faces[0].v1, c->Faces[0].v2), 12);
    EXPECT_EQ(FaceGroupWithDouble(c, c->Faces[0].v0, c->Faces[0].v2, c->Faces[0].v1), 0);
    EXPECT_EQ(FaceGroupWithDouble(c, 0, 1, 7), -1);
    SelectDoublonsDiscrim(c, 1.0f);
    // The outward faces seen stay selected; an inward twin (the later member of its pair)
    // never stays without its outward face. The inward twins of the ±y sides are hidden; those
    // of the sides standing edge-on in the level views count as seen there, and tie with their
    // outward twins on their neighbours' marks, so both members stay.
    for (int j = 0; j < 12; j++) {
        EXPECT_EQ(c->Faces[j].tag2 != 0, c->Faces[j].Norm.y < 0.5f) << j;
        if (c->Faces[12 + j].tag2) {
            EXPECT_NE(c->Faces[j].tag2, 0) << j;
        }
        EXPECT_EQ(c->Faces[12 + j].tag2 != 0, std::fabs(c->Faces[j].Norm.y) < 0.5f) << j;
    }
    release(c);
}

TEST(Doubles, BackToBackGroupsBySize)
{
    // Two sheets back to back: a small square on top of a larger one, sharing no vertex but
    // twin faces where they overlap... made as one grid and its reversed copy (equal sizes),
    // then a lone extra sheet without twin.
    CObject3D* a = new CObject3D;
    a->FlatGrid(2, 2, 2);
    CObject3D* back = a->Inverse2();
    const int nfa = a->nFaces;
    a->Add(back);
    release(back);
    CObject3D* far = new CObject3D;
    far->FlatGrid(1, 1, 1);
    for (int i = 0; i < far->nVertices; i++) far->Vertices[i].Stok.y = 5;
    a->Add(far);
    release(far);
    placed(a);
    SelectDoublonsDiscrimGroups(a, 0);
    int front = 0, rear = 0, lone = 0;
    for (int j = 0; j < a->nFaces; j++) {
        if (!a->Faces[j].tag2) continue;
        (j < nfa ? front : j < 2 * nfa ? rear : lone)++;
    }
    EXPECT_EQ(front + rear, nfa) << "one of two equal sheets";
    EXPECT_TRUE(front == 0 || rear == 0);
    EXPECT_EQ(lone, 2) << "a sheet without twin is selected whole";
    // Radius of no face: the length of (-2e7, -2e7, -2e7).
    for (int j = 0; j < a->nFaces; j++) a->Faces[j].tag = 0;
    EXPECT_NEAR(RadiusGroup(a, 7, 0), std::sqrt(3.0f) * 2e7f, 1e3f);
    release(a);
}

TEST(Doubles, GrowSelectionOverTheWeldedCopy)
{
    CObject3D* s = sphere(1, 12);
    EXPECT_FALSE(SelectDoublonsSel(s, 0)) << "nothing selected";
    s->Faces[4].tag2 = 1;
    EXPECT_TRUE(SelectDoublonsSel(s, 0));
    EXPECT_EQ(selected(s), s->nFaces) << "a smooth sphere is one region";
    release(s);
}

TEST(Doubles, FullWeldAndRebuild)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    // A soup: every triangle on its own vertices; the weld shares them again.
    CObject3D* s = sphere(1, 10);
    CObject3D* soup = new CObject3D;
    soup->Init(3 * s->nFaces, s->nFaces);
    for (int j = 0; j < s->nFaces; j++) {
        const CFace& f = s->Faces[j];
        soup->Vertices[3 * j] = *f.p0;
        soup->Vertices[3 * j + 1] = *f.p1;
        soup->Vertices[3 * j + 2] = *f.p2;
        soup->Faces[j] = f;
        soup->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
    }
    soup->SetFaces();
    placed(soup);
    std::strcpy(soup->Name, "SOUP");
    soup->Coo.Init(1, 2, 3);
    CObject3D* w = FullConvertLinear(soup, SMALLF);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->nVertices, s->nVertices);
    EXPECT_EQ(w->nFaces, s->nFaces);
    closed(w);
    EXPECT_STREQ(w->Name, "SOUP");
    EXPECT_EQ(w->Coo.z, 3.0f);
    release(w);
    // x = 0 merges nothing and drops only faces that already repeat an index.
    soup->Faces[0].v1 = soup->Faces[0].v0;
    CObject3D* z = FullConvertLinear(soup, 0);
    EXPECT_EQ(z->nVertices, soup->nVertices);
    EXPECT_EQ(z->nFaces, soup->nFaces - 1);
    release(z);
    // Everything within a huge distance: no face survives.
    EXPECT_EQ(FullConvertLinear(soup, 100), nullptr);
    release(soup);
    release(s);

    CObject3D* o = cube(2);
    CObject3D* extra = new CObject3D;
    extra->Init(o->nVertices + 2, o->nFaces);
    std::memcpy(static_cast<void*>(extra->Vertices), o->Vertices, sizeof(CVertex) * (size_t)o->nVertices);
    std::memcpy(static_cast<void*>(extra->Faces), o->Faces, sizeof(CFace) * (size_t)o->nFaces);
    extra->Vertices[o->nVertices] = o->Vertices[0];
    extra->Vertices[o->nVertices + 1] = o->Vertices[1];
    extra->SetFaces();
    extra->Coo.Init(4, 0, 0);
    CObject3D* r = Rebuild(extra);
    EXPECT_EQ(r->nVertices, o->nVertices);
    EXPECT_EQ(r->nFaces, o->nFaces);
    EXPECT_EQ(r->Coo.x, 4.0f);
    release(r);
    release(extra);
    release(o);
}
