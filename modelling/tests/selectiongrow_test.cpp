// Growing face selections: rings, notches, smooth regions across seams, and floods of large
// regions.
#include "../../mesh/tests/cgalmeshes.h"
#include "modelfixtures.h"

#include "modelling/selectiongrow.h"

using namespace mfix;

namespace {

// An n x n grid in y = 0 with shared vertices, or with the right half's vertices copied (a seam
// along x = 0 met by position only).
CObject3D* grid(int n, bool seam = false)
{
    CObject3D* g = new CObject3D;
    g->FlatGrid((float)n, (float)n, n);
    placed(g);
    if (seam) {
        const int nv = g->nVertices;
        CObject3D* s = new CObject3D;
        s->Init(2 * nv, g->nFaces);
        std::memcpy(static_cast<void*>(s->Vertices), g->Vertices, sizeof(CVertex) * (size_t)nv);
        std::memcpy(static_cast<void*>(s->Vertices + nv), g->Vertices, sizeof(CVertex) * (size_t)nv);
        std::memcpy(static_cast<void*>(s->Faces), g->Faces, sizeof(CFace) * (size_t)g->nFaces);
        for (int j = 0; j < s->nFaces; j++) {
            CFace& f = s->Faces[j];
            const float cx = (g->Vertices[f.v0].Stok.x + g->Vertices[f.v1].Stok.x + g->Vertices[f.v2].Stok.x) / 3;
            if (cx > 0) f.Init(f.v0 + nv, f.v1 + nv, f.v2 + nv);
        }
        s->SetFaces();
        s->CalculateNormals(-1);
        release(g);
        g = placed(s);
    }
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].tag2 = 0;
    return g;
}

int selectedFaces(CObject3D* o)
{
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) n += o->Faces[j].tag2 != 0;
    return n;
}

}  // namespace

TEST(SelectionGrow, RingsByEdges)
{
    CObject3D* g = grid(8);
    g->Faces[2 * (4 * 8 + 4)].tag2 = 1;  // one triangle inside
    CloseSelectionWithSelectedFaces(g);
    EXPECT_EQ(selectedFaces(g), 4);
    CloseSelectionWithSelectedFaces(g);
    EXPECT_GT(selectedFaces(g), 4);
    int tagged = 0;
    for (int j = 0; j < g->nFaces; j++) tagged += g->Faces[j].tag != 0;
    EXPECT_EQ(tagged, 4) << "the tags keep the old selection";
    release(g);
}

TEST(SelectionGrow, NotchesAndHoles)
{
    CObject3D* g = grid(6);
    g->SetF012();
    // Select everything around face h, but not h.
    const int h = 2 * (3 * 6 + 2);
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].tag2 = 0;
    const CFace& fh = g->Faces[h];
    for (int n : {fh.f01, fh.f12, fh.f20}) g->Faces[n].tag2 = 1;
    CloseSelectionWithSelectedFacesMinimalEdges(g);
    EXPECT_EQ(g->Faces[h].tag2, 0) << "all three neighbours selected: not a notch";
    release(g);

    // A strip of two cells: the faces with exactly two selected neighbours fill in.
    CObject3D* s = grid(4);
    s->SetF012();
    int a = 2 * (1 * 4 + 1), b = s->Faces[a].f01 >= 0 ? s->Faces[a].f01 : s->Faces[a].f12;
    s->Faces[a].tag2 = 1;
    s->Faces[b].tag2 = 1;
    std::vector<int> expect;
    for (int j = 0; j < s->nFaces; j++) {
        if (s->Faces[j].tag2) continue;
        int n = 0;
        for (int k : {s->Faces[j].f01, s->Faces[j].f12, s->Faces[j].f20}) n += k >= 0 && s->Faces[k].tag2;
        if (n == 2) expect.push_back(j);
    }
    CloseSelectionWithSelectedFacesMinimalEdges(s);
    for (int j : expect) EXPECT_EQ(s->Faces[j].tag2, 1);
    EXPECT_EQ(selectedFaces(s), 2 + (int)expect.size());
    release(s);
}

TEST(SelectionGrow, SmoothRegions)
{
    CObject3D* c = cube(2);
    c->CalculateNormals(-1);
    const CVector n = c->Faces[0].Norm;
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].tag2 = vdot(c->Faces[j].Norm, n) > 0.99f ? 1 : 0;
    ASSERT_EQ(selectedFaces(c), 2);
    SelectContinuousSameNormals(c);
    EXPECT_EQ(selectedFaces(c), 2);
    release(c);

    CObject3D* s = sphere(1, 48);
    s->Faces[5].tag2 = 1;
    SelectContinuousSameNormals(s);
    EXPECT_EQ(selectedFaces(s), s->nFaces);
    release(s);
}

TEST(SelectionGrow, SeamsStopOnlyTheRing)
{
    auto centre = [](const CFace& f) {
        return vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f);
    };
    // Ring and smooth growth from the cell just left of the seam (x = 0).
    for (int kind : {0, 2}) {
        CObject3D* g = grid(4, true);
        for (int j = 0; j < g->nFaces; j++) {
            const CVector c = centre(g->Faces[j]);
            g->Faces[j].tag2 = c.x > -1 && c.x < 0 && c.z > 0 && c.z < 1 ? 1 : 0;
        }
        if (kind == 0) CloseSelectionWithSelectedFaces(g);
        else SelectContinuousSameNormals(g);
        bool across = false;
        for (int j = 0; j < g->nFaces; j++) across = across || (g->Faces[j].tag2 && centre(g->Faces[j]).x > 0);
        EXPECT_EQ(across, kind == 2) << kind;
        release(g);
    }
    // Notches: the upper triangle of the cell right of the seam at z in (0, 1) has its left
    // neighbour (across the seam) and its upper neighbour selected.
    CObject3D* g = grid(4, true);
    int target = -1;
    for (int j = 0; j < g->nFaces; j++) {
        const CVector c = centre(g->Faces[j]);
        g->Faces[j].tag2 = c.x < 0 || c.z > 1 ? 1 : 0;
        if (c.x > 0 && c.x < 1 && c.z > 0 && c.z < 1 && c.x < 0.5f) target = j;
    }
    ASSERT_GE(target, 0);
    CloseSelectionWithSelectedFacesMinimalEdges(g);
    EXPECT_EQ(g->Faces[target].tag2, 1);
    release(g);
}

TEST(SelectionGrow, LargeRegionsFlood)
{
    // A flat grid of a million faces (a tenth under the sanitizers) is one smooth region: the
    // floods go through it on their work lists.
    const int n = cgalmesh::SANITIZED ? 224 : 708;
    CObject3D* g = new CObject3D;
    g->FlatGrid(1, 1, n);
    g->CalculateNormals(-1);
    g->SetF012();
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].tag = 0;
    TagCloseFacesZ(g, g->Faces[g->nFaces / 2].Norm, g->nFaces / 2);
    int tagged = 0;
    for (int j = 0; j < g->nFaces; j++) tagged += g->Faces[j].tag;
    EXPECT_EQ(tagged, g->nFaces);
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].tag = 0;
    TagCloseFaces(g, 0);
    tagged = 0;
    for (int j = 0; j < g->nFaces; j++) tagged += g->Faces[j].tag;
    EXPECT_EQ(tagged, g->nFaces);
    release(g);

    // The whole command on a smaller grid (its links by position weld a copy).
    CObject3D* h = new CObject3D;
    h->FlatGrid(1, 1, 120);
    h->CalculateNormals(-1);
    for (int j = 0; j < h->nFaces; j++) h->Faces[j].tag2 = 0;
    h->Faces[7].tag2 = 1;
    SelectContinuousSameNormals(h);
    EXPECT_EQ(selectedFaces(h), h->nFaces);
    release(h);
}
