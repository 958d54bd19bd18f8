// Thickness of scanned surfaces: the push direction, the ring falloff and level depths, refusal
// without border, and open scans (a half sphere, libcgal-demo's head) coming out closed.
#include "../../mesh/tests/cgalmeshes.h"
#include "modelfixtures.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "modelling/thickness.h"

#include <cmath>

using namespace mfix;

namespace {

// The half of a sphere with y <= 0 (normals pointing out, so mostly toward -y), open at y = 0.
CObject3D* bowl(int n = 16)
{
    CObject3D* s = sphere(1.0f, n);
    for (int j = 0; j < s->nFaces; j++) {
        const CFace& f = s->Faces[j];
        s->Faces[j].tag = s->Vertices[f.v0].Stok.y + s->Vertices[f.v1].Stok.y + s->Vertices[f.v2].Stok.y <= 0 ? 1 : 0;
    }
    CObject3D* b = s->DuplicateSelected2(1);
    release(s);
    b->CalculateNormals(-1);
    return placed(b);
}

}  // namespace

TEST(Thickness, PushDirectionFollowsTheNormals)
{
    // The bowl (normals mostly toward -y in its own frame, where the sphere's y points...) is
    // measured on its vertex normals: the back goes toward +axis when most point toward -axis.
    for (int axis = 0; axis < 3; axis++) {
        CObject3D* b = bowl();
        int negative = 0;
        for (int i = 0; i < b->nVertices; i++) {
            const CVector& n = b->Vertices[i].Norm;
            negative += (axis == 0 ? n.x : axis == 1 ? n.y : n.z) < 0;
        }
        const int nv = b->nVertices;
        ASSERT_EQ(MakeThicknessScanLessOld(b, axis), 1);
        // The back's inner vertices moved one way along the axis.
        float lo = 0, hi = 0;
        for (int i = nv; i < b->nVertices; i++) {
            const CVector& q = b->Vertices[i].Stok;
            const CVector& p = b->Vertices[i - nv].Stok;
            const float d = axis == 0 ? q.x - p.x : axis == 1 ? q.y - p.y : q.z - p.z;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        if (negative > nv / 2) {
            EXPECT_GT(hi, 0.0f) << axis;
            EXPECT_GE(lo, 0.0f) << axis;
        } else {
            EXPECT_LT(lo, 0.0f) << axis;
            EXPECT_LE(hi, 0.0f) << axis;
        }
        release(b);
    }
}

TEST(Thickness, SingleTriangleAndNoBorder)
{
    CObject3D* t = new CObject3D;
    t->Init(3, 1);
    std::memset(static_cast<void*>(t->Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(t->Faces), 0, sizeof(CFace));
    t->Vertices[1].Stok = vmake(1, 0, 0);
    t->Vertices[2].Stok = vmake(0, 0, 1);
    t->Faces[0].Init(0, 1, 2);
    t->SetFaces();
    t->CalculateNormals(-1);
    ASSERT_EQ(MakeThicknessScan(t, 1, 0), 1);
    EXPECT_EQ(t->nFaces, 2);
    EXPECT_EQ(t->nVertices, 6);
    for (int i = 0; i < 3; i++) EXPECT_EQ(vdist2(t->Vertices[i].Stok, t->Vertices[i + 3].Stok), 0.0f);
    EXPECT_EQ(t->Faces[0].tag2, 0);
    EXPECT_EQ(t->Faces[1].tag2, 1) << "the back is selected";
    release(t);

    // A closed object has no border: every form refuses and changes nothing.
    for (int form = 0; form < 5; form++) {
        CObject3D* c = sphere(1, 8);
        const int nv = c->nVertices, nf = c->nFaces;
        int r = form == 0   ? MakeThicknessScan(c, 1, 0)
                : form == 1 ? MakeThicknessScanLessOld(c, 1)
                : form == 2 ? MakeThicknessScanLess(c, 1)
                : form == 3 ? CompleteThickness(c, 1)
                            : CompleteThicknessDlg(c, 1);
        EXPECT_EQ(r, 0) << form;
        EXPECT_EQ(c->nVertices, nv);
        EXPECT_EQ(c->nFaces, nf);
        EXPECT_TRUE(allFinite(c));
        release(c);
    }
}

TEST(Thickness, RingFalloffMarksTheBack)
{
    CObject3D* b = bowl();
    const int nv = b->nVertices, nf = b->nFaces;
    ASSERT_EQ(MakeThicknessScan(b, 1, 0), 1);
    EXPECT_EQ(b->nFaces, 2 * nf);
    for (int j = 0; j < b->nFaces; j++) EXPECT_EQ(b->Faces[j].tag2, j >= nf ? 1 : 0);
    int inner = 0;
    for (int i = nv; i < b->nVertices; i++) inner += b->Vertices[i].tag2;
    EXPECT_GT(inner, 0);
    EXPECT_LT(inner, nv);
    EXPECT_TRUE(allFinite(b));
    release(b);
}

TEST(Thickness, CompleteClosesAnOpenShell)
{
    CObject3D* b = bowl();
    const int nf = b->nFaces;
    ASSERT_EQ(CompleteThickness(b, 1), 1);
    EXPECT_EQ(b->nFaces, 4 * 2 * nf);
    valid(b);
    closed(b);
    EXPECT_TRUE(allFinite(b));
    EXPECT_GT(std::fabs(volume(b)), 0.01);
    release(b);

    // The dialog form: without the left Shift key no subdivision; with it the same subdivided.
    CObject3D* plain = bowl();
    ClearEditorServiceLog();
    TabKeys[329] = 0;
    ASSERT_EQ(CompleteThicknessDlg(plain, 1), 1);
    EXPECT_EQ(plain->nFaces, 2 * nf);
    closed(plain);
    EXPECT_EQ(EditorServiceLog(), (std::vector<std::string>{"progress Thickness...", "progress end"}));
    CObject3D* fine = bowl();
    TabKeys[329] = 1;
    ASSERT_EQ(CompleteThicknessDlg(fine, 1), 1);
    TabKeys[329] = 0;
    EXPECT_EQ(fine->nFaces, 4 * 2 * nf);
    closed(fine);
    release(plain);
    release(fine);
    ClearEditorServiceLog();
}

TEST(Thickness, OpenScanHeadComesOutClosed)
{
    CObject3D* h = cgalmesh::Load("head");
    ASSERT_TRUE(h);
    int open = 0, closedEdges = 0;
    h->CountEdgesD(&open, &closedEdges);
    ASSERT_GT(open, 0);
    const int nf = h->nFaces;
    ASSERT_EQ(CompleteThickness(h, 2), 1);
    EXPECT_GT(h->nFaces, 2 * nf);
    valid(h);
    closed(h);
    EXPECT_TRUE(allFinite(h));
    release(h);
}

// A flat sheet square to the axis gets a back side pushed away from it: a solid of some volume,
// every edge shared by two faces (the back lay on the front: no volume, and the inner edges of
// both sides welded into edges of four faces).
TEST(Thickness, FlatSheetGetsAThickness)
{
    CObject3D* grid = new CObject3D;
    grid->FlatGrid(2, 2, 12);
    grid->CalculateNormals(-1);
    CObject3D* sheets[2] = {placed(grid), cgalmesh::Load("plane")};
    for (CObject3D* s : sheets) {
        ASSERT_TRUE(s);
        SCOPED_TRACE(s->Name);
        CVector lo, hi;
        StokBox(s, lo, hi);
        ASSERT_EQ(lo.y, hi.y) << "flat across y";
        const double area = (double)(hi.x - lo.x) * (hi.z - lo.z);
        ASSERT_EQ(CompleteThickness(s, 1), 1);
        closed(s);
        EXPECT_TRUE(allFinite(s));
        EXPECT_GT(std::fabs(volume(s)), 0.01 * area * std::sqrt(area));
        release(s);
    }
}
