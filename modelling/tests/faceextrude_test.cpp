// Extrusion of selected faces: counts, the selected cap and band, the band's mapping, the
// combined mode, no selection and a closed selection.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "modelling/faceextrude.h"

#include <cmath>
#include <random>

using namespace mfix;

namespace {

CObject3D* grid()
{
    CObject3D* g = new CObject3D;
    g->FlatGrid(4, 4, 4);
    placed(g);
    g->SetMappingFacesFromVertices();
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].tag2 = 0;
    return g;
}

int selectedVertices(CObject3D* o)
{
    int n = 0;
    for (int i = 0; i < o->nVertices; i++) n += o->Vertices[i].tag2 != 0;
    return n;
}

}  // namespace

TEST(Extrude, OneTriangleRaisesAPrism)
{
    CObject3D* g = grid();
    g->Faces[10].tag2 = 1;
    g->Coo.Init(1, 2, 3);
    std::strcpy(g->Name, "GRID");
    CObject3D* r = Extrude(g);
    EXPECT_EQ(r->nFaces, g->nFaces + 6);
    EXPECT_GE(r->nVertices, g->nVertices + 3 + 12 - 12);  // the mapping split may merge nothing
    EXPECT_EQ(r->Coo.z, 3.0f);
    EXPECT_STREQ(r->Name, "GRID");
    // The cap and the band's upper corners are selected: 3 + 6 vertices, all at the triangle's
    // corners.
    EXPECT_EQ(selectedVertices(r), 9);
    // Pull them up: three walls of the prism stand on the triangle's edges.
    for (int i = 0; i < r->nVertices; i++)
        if (r->Vertices[i].tag2) r->Vertices[i].Stok.y -= 1;
    valid(r);
    int walls = 0;
    double wallArea = 0;
    const CFace& t = g->Faces[10];
    double perimeter = 0;
    const int c[3] = {t.v0, t.v1, t.v2};
    for (int k = 0; k < 3; k++) perimeter += std::sqrt(vdist2(g->Vertices[c[k]].Stok, g->Vertices[c[(k + 1) % 3]].Stok));
    for (int j = g->nFaces; j < r->nFaces; j++) {
        const CFace& f = r->Faces[j];
        const CVector n = shapecheck::normalOf(r, f);
        wallArea += 0.5 * std::sqrt(vdot(n, n));
        walls++;
    }
    EXPECT_EQ(walls, 6);
    EXPECT_NEAR(wallArea, perimeter * 1.0, 1e-4);
    // Every selected face (the cap) is one of the moved ones.
    int caps = 0;
    for (int j = 0; j < r->nFaces; j++) caps += r->Faces[j].tag2 != 0;
    EXPECT_EQ(caps, 1);
    release(r);
    release(g);
}

TEST(Extrude, AdjacentTrianglesShareNoBand)
{
    CObject3D* g = grid();
    g->Faces[10].tag2 = g->Faces[11].tag2 = 1;  // two triangles sharing the edge 6-12
    CObject3D* r = Extrude(g);
    EXPECT_EQ(r->nFaces, g->nFaces + 8);
    // The band's upper mapping continues the texture by the edge's own length, perpendicular.
    for (int j = g->nFaces; j < r->nFaces; j += 2) {
        const CFace& f = r->Faces[j];  // (p, q, r)
        const float eu = f.mp1.x - f.mp0.x, ev = f.mp1.y - f.mp0.y;
        const float su = f.mp2.x - f.mp1.x, sv = f.mp2.y - f.mp1.y;
        EXPECT_NEAR(su, -ev, 1e-6f);
        EXPECT_NEAR(sv, eu, 1e-6f);
    }
    release(r);

    // Left Control: the plain result, fully selected, then the source unselected.
    TabKeys[332] = 1;
    CObject3D* c = Extrude(g);
    TabKeys[332] = 0;
    EXPECT_EQ(c->nFaces, g->nFaces + 8 + g->nFaces);
    for (int j = 0; j < c->nFaces; j++) EXPECT_EQ(c->Faces[j].tag2 != 0, j < g->nFaces + 8) << j;
    for (int j = 0; j < g->nFaces; j++) EXPECT_EQ(g->Faces[j].tag2, 0);
    release(c);
    release(g);
}

TEST(Extrude, NoSelectionAndClosedSelection)
{
    CObject3D* g = grid();
    CObject3D* r = Extrude(g);
    EXPECT_EQ(r->nFaces, g->nFaces);
    EXPECT_EQ(selectedVertices(r), 0);
    release(r);
    release(g);

    CObject3D* s = sphere(1, 8);
    for (int j = 0; j < s->nFaces; j++) s->Faces[j].tag2 = 1;
    CObject3D* d = Extrude(s);
    EXPECT_EQ(d->nFaces, s->nFaces) << "no border: no band";
    closed(d);
    EXPECT_EQ(selectedVertices(d), d->nVertices - s->nVertices);
    release(d);
    release(s);
}

// The band follows the border in the order a directed edge table leaves its open edges.
TEST(Extrude, BorderInTheEdgeTableOrder)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 8; round++) {
        CObject3D* s = sphere(1, 10);
        for (int j = 0; j < s->nFaces; j++) s->Faces[j].tag2 = rng() % 3 == 0 ? 1 : 0;
        EdgeListD table;
        table.Init(3 * s->nFaces);
        for (int j = 0; j < s->nFaces; j++) {
            const CFace& f = s->Faces[j];
            if (!f.tag2) continue;
            table.AddEdge(f.v0, f.v1);
            table.AddEdge(f.v1, f.v2);
            table.AddEdge(f.v2, f.v0);
        }
        CObject3D* r = Extrude(s);
        ASSERT_EQ(r->nFaces, s->nFaces + 2 * table.nList);
        for (int e = 0; e < table.nList; e++) {
            const CFace& f = r->Faces[s->nFaces + 2 * e];
            EXPECT_EQ(vdist2(f.p0->Stok, s->Vertices[table.List[e].a].Stok), 0.0f) << e;
            EXPECT_EQ(vdist2(f.p1->Stok, s->Vertices[table.List[e].b].Stok), 0.0f) << e;
        }
        table.Free();
        release(r);
        release(s);
    }
}
