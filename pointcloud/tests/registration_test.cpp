// Rigid and frustum fits of objects and the greedy registration of scans, on small generated
// sheets and on real scans of libcgal-demo moved by known amounts.
#include "pointcloud/frustumfits.h"
#include "pointcloud/hooks.h"
#include "pointcloud/icp.h"
#include "pointcloud/kdtree.h"
#include "pointcloud/objectfits.h"
#include "pointcloud/scanregistration.h"
#include "pointcloud/siftfit.h"

#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/welding.h"
#include "pointcloud/facetagging.h"
#include "modelling/frustumtags.h"
#include "modelling/orientedboxes.h"
#include "modelling/pointcloudhooks.h"

#include "cloud_fixtures.h"
#include "sheet_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

CObject3D* bumpySheet(int n, float size) { return BumpySheet(n, size); }

void destroy(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

CObject3D* copyOf(CObject3D* o)
{
    CObject3D* c = o->Duplicate2();
    c->Coo = o->Coo;
    c->Rot = o->Rot;
    return c;
}

float diagonal(CObject3D* o)
{
    CVector mn, mx;
    o->Calculate();
    BoxCalc(o, mn, mx);
    return vsub(mx, mn).Norme();
}

// The angle in degrees of the rotation part of an object's placement.
float turnDegrees(const CObject3D* o)
{
    const CMatrix M = ObjectPlacement(o);
    float c = (M.m[0][0] + M.m[1][1] + M.m[2][2] - 1.0f) * 0.5f;
    c = std::fmax(-1.0f, std::fmin(1.0f, c));
    return std::acos(c) * 57.2957795f;
}

// The faces of a bumpy sheet of size 12 within [x0, x0 + sx] x [z0, z0 + sz], placed at offset:
// pieces of one surface, as scans of it are.
CObject3D* piece(float x0, float z0, float sx, float sz, CVector offset)
{
    CObject3D* big = bumpySheet(48, 12.0f);
    for (int f = 0; f < big->nFaces; f++) {
        const CFace& F = big->Faces[f];
        bool in = true;
        for (CVertex* v : {F.p0, F.p1, F.p2})
            in = in && v->Stok.x >= x0 && v->Stok.x <= x0 + sx && v->Stok.z >= z0 && v->Stok.z <= z0 + sz;
        big->Faces[f].tag = in ? 1 : 0;
    }
    CObject3D* p = big->DuplicateSelected2(1);
    destroy(big);
    p->CalculateNormals(-1);
    p->Coo = offset;
    p->Rot.Init(0, 0, 0);
    return p;
}
CObject3D* piece(float x0, float z0, float size, CVector offset) { return piece(x0, z0, size, size, offset); }

float area(CObject3D* o)
{
    o->Calculate();
    double a = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        a += 0.5 * vcross(vsub(F.p1->Calc, F.p0->Calc), vsub(F.p2->Calc, F.p0->Calc)).Norme();
    }
    return (float)a;
}

// The root mean square distance of a scan's world vertices to the nearest vertex of the true
// surface (a denser sheet), as a measure of how far the scan is from its place.
float offsetFromTruth(CObject3D* scan, CObject3D* truth)
{
    scan->Calculate();
    truth->Calculate();
    std::vector<float> t;
    for (int i = 0; i < truth->nVertices; i++) t.insert(t.end(), {truth->Vertices[i].Calc.x, truth->Vertices[i].Calc.y, truth->Vertices[i].Calc.z});
    kdtree::KDTreeArray array = {t.data(), truth->nVertices, 3};
    kdtree::KDTree tree(array, true, -1);
    kdtree::KDTreeResult item;
    kdtree::KDTreeResultVector res(&item, 1);
    double sum = 0;
    for (int i = 0; i < scan->nVertices; i++) {
        const float q[3] = {scan->Vertices[i].Calc.x, scan->Vertices[i].Calc.y, scan->Vertices[i].Calc.z};
        tree.n_nearest(q, 1, res);
        sum += item.dist2;
    }
    return (float)std::sqrt(sum / std::max(1, scan->nVertices));
}

TEST(ObjectFits, IdenticalObjectsStay)
{
    CObject3D* a = bumpySheet(16, 2.0f);
    CObject3D* b = copyOf(a);
    a->Coo.Init(0.5f, -0.25f, 1.0f);
    b->Coo = a->Coo;
    ICP_FIT(a, b);
    EXPECT_LT(vsub(a->Coo, vmake(0.5f, -0.25f, 1.0f)).Norme(), 1e-3f);
    EXPECT_LT(turnDegrees(a), 0.05f);
    ICP_FIT2(a, b, 0.0f, 0.000001f, 0.0f);
    EXPECT_LT(vsub(a->Coo, vmake(0.5f, -0.25f, 1.0f)).Norme(), 1e-3f);
    destroy(a);
    destroy(b);
}

TEST(ObjectFits, ShiftedSheetComesBack)
{
    // Each fit moves the first object onto the second one.
    struct Case {
        const char* name;
        int kind;  // 0 ICP_FIT, 1 ICP_FIT2, 2 ICP_FIT_TRANSLATE (the position it would take)
    };
    const Case cases[] = {{"ICP_FIT", 0}, {"ICP_FIT2", 1}, {"ICP_FIT_TRANSLATE", 2}};
    for (const Case& c : cases) {
        CObject3D* ref = bumpySheet(20, 2.0f);
        CObject3D* a = copyOf(ref);
        a->Coo.Init(0.03f, -0.02f, 0.025f);
        CVector p = a->Coo;
        if (c.kind == 0) ICP_FIT(a, ref);
        if (c.kind == 1) ICP_FIT2(a, ref, 0, 0, 0);
        p = c.kind == 2 ? ICP_FIT_TRANSLATE(a, ref) : a->Coo;
        EXPECT_LT(p.Norme(), 0.004f) << c.name << " " << p.x << " " << p.y << " " << p.z;
        if (c.kind == 2) {
            EXPECT_EQ(a->Coo.x, 0.03f) << c.name;
        }
        destroy(a);
        destroy(ref);
    }
}

TEST(ObjectFits, TooFewModelPointsChangeNothing)
{
    // One face: three model points, no search tree.
    CObject3D* tiny = bumpySheet(1, 1.0f);
    tiny->nFaces = 1;
    CObject3D* big = bumpySheet(8, 1.0f);
    tiny->Coo.Init(0.1f, 0.2f, 0.3f);
    tiny->Rot.Init(0, 0, 0);
    // Tessellation of the small copy is avoided by fitting plain copies of equal size.
    ICP_FIT_SEL(tiny, big);  // no selected face: no point at all
    EXPECT_EQ(tiny->Coo.x, 0.1f);
    EXPECT_EQ(tiny->Coo.z, 0.3f);
    CMatrix I = IcpFitVerticesSel(tiny, big);  // no selected vertex
    EXPECT_EQ(I.m[3][0], 0.0f);
    EXPECT_EQ(I.m[0][0], 1.0f);
    tiny->nFaces = 2;
    destroy(tiny);
    destroy(big);
}

TEST(ObjectFits, VectorsAndViews)
{
    CObject3D* s = bumpySheet(12, 1.0f);
    s->Calculate();
    std::vector<CVector> M, T;
    for (int i = 0; i < s->nVertices; i++) {
        M.push_back(s->Vertices[i].Calc);
        T.push_back(vadd(s->Vertices[i].Calc, vmake(0.02f, 0.01f, -0.015f)));
    }
    // The transform carries the model onto the template: a model point lands on its twin.
    CMatrix D = ICP_FIT_VECTORS(M.data(), (int)M.size(), T.data(), (int)T.size(), -1.0f);
    EXPECT_LT(vsub(vmulPoint(M[5], D), T[5]).Norme(), 2e-3f);
    CMatrix E = ICP_FIT_VECTORS(M.data(), 0, T.data(), (int)T.size(), -1.0f);
    EXPECT_EQ(E.m[3][0], 0.0f);
    // Seen from the origin down +z: the in-view shift, -x times it back in world directions.
    CMatrix V;
    V.Id();
    V.View(vmake(0, 0, 0), vmake(0, 0, 1), 0);
    CMatrix W = ICP_FIT_VECTORS_VIEW(M.data(), (int)M.size(), T.data(), (int)T.size(), 1.0f, V);
    const CVector shift = vmake(W.m[3][0], W.m[3][1], W.m[3][2]);
    EXPECT_LT(std::fabs(shift.z), 1e-4f);
    EXPECT_GT(shift.Norme(), 0.01f);
    destroy(s);
}

TEST(ObjectFits, OrientationWalkNeedsThirtyTwoUntagged)
{
    CObject3D* s = bumpySheet(5, 1.0f);  // 36 vertices
    std::vector<float> p;
    for (int i = 0; i < s->nVertices; i++) p.insert(p.end(), {s->Vertices[i].Stok.x, s->Vertices[i].Stok.y, s->Vertices[i].Stok.z});
    IcpPointToPlane icp(p.data(), s->nVertices, 3);
    for (int i = 0; i < s->nVertices; i++) {
        s->Vertices[i].tag = i < 5 ? 1 : 0;  // 31 untagged
        s->Vertices[i].Norm = vmake(0, i % 2 ? 1.0f : -1.0f, 0);
    }
    recursOrientationNormalsICP(icp, s, vmake(0, -1, 0), 0);
    for (int i = 5; i < s->nVertices; i++) EXPECT_EQ(s->Vertices[i].tag, 0);
    // With all untagged, the walk reaches vertices and turns every reached normal up.
    for (int i = 0; i < s->nVertices; i++) s->Vertices[i].tag = 0;
    recursOrientationNormalsICP(icp, s, vmake(0, -1, 0), 0);
    int reached = 0;
    for (int i = 0; i < s->nVertices; i++)
        if (s->Vertices[i].tag) {
            reached++;
            EXPECT_LT(s->Vertices[i].Norm.y, 0.0f) << i;
        }
    EXPECT_GE(reached, 32);
    destroy(s);
}

TEST(ObjectFits, SelectedVerticesHookMovesTheObject)
{
    PointCloudHooks();
    ASSERT_EQ(ICP_FIT_VERTICESSEL, &IcpFitVerticesSel);
    CObject3D* b = bumpySheet(12, 1.0f);
    CObject3D* a = copyOf(b);
    a->Coo.Init(0.02f, 0.0f, 0.01f);
    for (CObject3D* o : {a, b})
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 1;
    FitFromSelectedVertices(a, b);
    // The selected vertices now sit on B's.
    b->Calculate();
    for (int i = 0; i < a->nVertices; i += 17) EXPECT_LT(vsub(a->Vertices[i].Calc, b->Vertices[i].Calc).Norme(), 1e-3f) << i;
    destroy(a);
    destroy(b);
}

TEST(ObjectFits, WorkingCopyMatchesTheOtherDensity)
{
    // Against an object of 1,000 vertices: below 125 the copy is tessellated twice, below 250
    // once, else duplicated.
    struct Case {
        int n;            // sheet cells per side: (n + 1)^2 vertices
        int tessellations;
    };
    const Case cases[] = {{9, 2}, {14, 1}, {15, 0}};  // 100, 225 and 256 vertices
    for (const Case& c : cases) {
        CObject3D* a = bumpySheet(c.n, 1.0f);
        CObject3D* expected = a->Duplicate2();
        for (int k = 0; k < c.tessellations; k++) {
            CObject3D* finer = expected->Tesselate2();
            destroy(expected);
            expected = finer;
        }
        CObject3D* copy = IcpWorkingCopy(a, 1000);
        EXPECT_EQ(copy->nVertices, expected->nVertices) << a->nVertices;
        EXPECT_EQ(copy->nFaces, expected->nFaces) << a->nVertices;
        EXPECT_EQ(copy->nFaces, a->nFaces << (2 * c.tessellations)) << a->nVertices;
        for (CObject3D* o : {a, expected, copy}) destroy(o);
    }
}

TEST(FrustumFits, ShiftLimitAndSign)
{
    // A shift above a sixth of the box diagonal is dropped for type >= 0 (a copy lifted off the
    // sheet, which every pair sees); a sheet without walls gives type 2 no point to fit.
    struct Case {
        int type;
        CVector shift;
        bool moves;
    };
    const Case cases[] = {{0, vmake(0.05f, 0, 0), true},
                          {1, vmake(0.05f, 0, 0), true},
                          {2, vmake(0.05f, 0, 0), false},
                          {-1, vmake(0.05f, 0, 0), true},
                          {0, vmake(0, 0.6f, 0), false}};
    for (const Case& c : cases) {
        CObject3D* ref = bumpySheet(20, 2.0f);  // diagonal about 2.9
        CObject3D* a = copyOf(ref);
        a->Coo = c.shift;
        ICP_FIT_FRUSTUM(a, ref, c.type);
        if (c.moves) EXPECT_LT(a->Coo.Norme(), 0.01f) << c.type << " " << c.shift.Norme();
        else EXPECT_EQ(vsub(a->Coo, c.shift).Norme(), 0.0f) << c.type;
        destroy(a);
        destroy(ref);
    }
}

TEST(FrustumFits, SmallerResidualChoosesAndATieTakesTheSecondFit)
{
    const CVector t1 = vmake(1, 0, 0), t2 = vmake(0, 2, 0);
    struct Case {
        float r1, r2;
        CVector move;
    };
    // Residuals compare by magnitude; fit 1 moved B, so A takes its opposite.
    const Case cases[] = {{0.1f, 0.2f, vmake(-1, 0, 0)}, {0.2f, 0.1f, t2}, {0.1f, 0.1f, t2},
                          {-0.1f, 0.2f, vmake(-1, 0, 0)}, {0.3f, -0.2f, t2}, {0.0f, 0.0f, t2}};
    for (const Case& c : cases) {
        const CVector v = FrustumFitMove(c.r1, t1, c.r2, t2);
        EXPECT_EQ(vsub(v, c.move).Norme(), 0.0f) << c.r1 << " " << c.r2;
    }
}

TEST(FrustumFits, FourTrials)
{
    CObject3D* ref = bumpySheet(20, 2.0f);
    CObject3D* a = copyOf(ref);
    a->Coo.Init(0.04f, 0.03f, -0.02f);
    ICP_FIT2_FRUSTUM(a, ref, true, false);
    EXPECT_LT(a->Coo.Norme(), 0.01f);
    destroy(a);
    destroy(ref);
}

TEST(Registration, ThreeScansAndImmediatePasses)
{
    // Sheet A of size 8 at the origin, B of size 4 and C of size 2 cut from the same surface
    // inside it (a partial scan hanging past its reference's edge biases a translation fit).
    for (int immediate = -1; immediate <= 1; immediate++) {
        CObject3D* s[3] = {piece(0, 0, 8, vmake(0, 0, 0)), piece(2, 2, 4, vmake(0.05f, 0.02f, 0)),
                           piece(3, 3, 2, vmake(-0.04f, 0, 0.05f))};
        const int selected[3] = {1, 1, 1};
        // Frustum regions: each fit sees only the part the other scan covers.
        if (immediate < 0) ApplyFitPointCloudTranslate(s, 3, selected, 1);
        else ApplyFitPointCloudTranslateFull(s, 3, selected, 1, immediate);
        EXPECT_EQ(s[0]->Coo.Norme(), 0.0f);  // the largest stays
        for (int k = 1; k < 3; k++) EXPECT_LT(s[k]->Coo.Norme(), 0.02f) << immediate << " scan " << k;
        for (CObject3D* o : s) destroy(o);
    }
}

TEST(Registration, StitchWeldsBorderVerticesWithinOnePointFivePercent)
{
    struct Case {
        float fraction;  // of the scan's face-box diagonal
        bool welded;
    };
    const Case cases[] = {{0.014f, true}, {0.016f, false}};
    for (const Case& c : cases) {
        CObject3D* S = bumpySheet(4, 1.0f);
        S->Coo.Init(1, 2, 3);
        S->Calculate();
        CVector mn, mx;
        BoxCalcFace(S, mn, mx);
        const float d = vsub(mx, mn).Norme();
        // The predecessor: one face, a corner just outside S's corner vertex 0, the others far.
        const CVector corner = S->Vertices[0].Calc, near = vadd(corner, vmake(-c.fraction * d, 0, 0));
        CObject3D* C = new CObject3D();
        C->Init(3, 1);
        std::memset(static_cast<void*>(C->Vertices), 0, sizeof(CVertex) * 3);
        std::memset(static_cast<void*>(C->Faces), 0, sizeof(CFace));
        C->Vertices[0].Stok = near;
        C->Vertices[1].Stok = vadd(near, vmake(-5, 0, 0));
        C->Vertices[2].Stok = vadd(near, vmake(0, 0, -5));
        C->Faces[0].Init(0, 1, 2);
        C->SetFaces();
        C->Coo.Init(0, 0, 0);
        C->Rot.Init(0, 0, 0);
        WeldBorderOnto(S, C);
        const CVertex& v = S->Vertices[0];
        const CVector expected = c.welded ? near : corner;
        EXPECT_LT(vsub(v.Calc, expected).Norme(), 1e-6f) << c.fraction;
        EXPECT_LT(vsub(vadd(v.Stok, S->Coo), expected).Norme(), 1e-5f) << c.fraction;
        // Its neighbours on the border are a quarter of the side away: left alone.
        EXPECT_EQ(S->Vertices[1].Calc.x, 1.25f) << c.fraction;
        destroy(S);
        destroy(C);
    }
}

TEST(Registration, LargestFirstThenEachOntoTheScanItOverlapsMost)
{
    // Pieces of one surface: A (the largest, listed second) [0, 7]^2, B [4, 9]^2 overlapping it,
    // C [6.5, 11.5]^2 reaching into A's margin but overlapping B's far more. Each frustum fit
    // leaves its two scans marked with the part each sees of the other, so the marks tell which
    // fits ran: B onto A marks all of B; C onto B then re-marks B with the part C sees, and A keeps
    // the marks of B's fit (C is never fitted onto A).
    auto marks = [](CObject3D* o) {
        std::vector<char> m;
        for (int i = 0; i < o->nVertices; i++) m.push_back(o->Vertices[i].tag2 ? 1 : 0);
        return m;
    };
    std::vector<char> marksA, marksB;
    for (int withC = 0; withC <= 1; withC++) {
        CObject3D* s[3] = {piece(4, 4, 5, vmake(0, 0, 0)), piece(0, 0, 7, vmake(0, 0, 0)), piece(6.5f, 6.5f, 5, vmake(0, 0, 0))};
        ASSERT_GT(diagonal(s[1]), diagonal(s[0]));
        ASSERT_GT(diagonal(s[1]), diagonal(s[2]));
        const int selected[3] = {1, 1, withC};
        ApplyFitPointCloudTranslate(s, 3, selected, 1);
        EXPECT_EQ(s[1]->Coo.Norme(), 0.0f) << withC;  // A placed first, never moved
        if (!withC) {
            marksA = marks(s[1]);
            marksB = marks(s[0]);
            EXPECT_EQ(std::count(marksB.begin(), marksB.end(), 1), s[0]->nVertices);
        } else {
            EXPECT_EQ(marks(s[1]), marksA);
            const std::vector<char> b = marks(s[0]);
            const long marked = std::count(b.begin(), b.end(), 1);
            EXPECT_GT(marked, 0);
            EXPECT_LT(marked, s[0]->nVertices);
            // What stays marked of B lies toward C.
            double x = 0;
            for (int i = 0; i < s[0]->nVertices; i++)
                if (b[(size_t)i]) x += s[0]->Vertices[i].Stok.x;
            EXPECT_GT(x / (double)marked, 6.5);
        }
        for (CObject3D* o : s) destroy(o);
    }
}

TEST(Registration, FarApartScansStay)
{
    CObject3D* s[2] = {bumpySheet(8, 2.0f), bumpySheet(8, 1.0f)};
    s[1]->Coo.Init(10, 0, 0);
    const int selected[2] = {1, 1};
    ApplyFitPointCloudTranslate(s, 2, selected, 0);
    ApplyFitPointCloudFull(s, 2, selected);
    EXPECT_EQ(s[1]->Coo.x, 10.0f);
    EXPECT_EQ(s[0]->Coo.x, 0.0f);
    for (CObject3D* o : s) destroy(o);
}

TEST(Registration, ModeZeroOfTheMiscChainRunsTheObjectFits)
{
    CObject3D* objs[2] = {bumpySheet(16, 2.0f), nullptr};
    objs[1] = copyOf(objs[0]);
    const int selected[2] = {1, 1};
    for (int variant = 0; variant < 2; variant++) {
        objs[1]->Coo.Init(0.03f, -0.02f, 0.02f);
        EXPECT_EQ(ApplyFitPointCloudMisc(objs, 2, selected, 0, variant), 1);
        EXPECT_LT(objs[1]->Coo.Norme(), 0.004f) << variant;
    }
    for (CObject3D* o : objs) destroy(o);
}

// Whole copies of real scans shifted by up to 1 % of their diagonal (and for the rigid fit
// turned by up to 3 degrees) come back within 0.2 % of it (and 0.2 degrees).
struct RealCase {
    const char* mesh;
    const char* method;
    CVector shift;  // in diagonals
    CVector turn;   // degrees
};

void realScansComeBack(const std::vector<RealCase>& cases)
{
    for (const RealCase& c : cases) {
        CObject3D* ref = cgalmesh::Load(c.mesh);
        ASSERT_NE(ref, nullptr);
        const float d = diagonal(ref);
        CObject3D* moved = copyOf(ref);
        moved->Coo = vscale(c.shift, d);
        moved->Rot = c.turn;
        CObject3D* scans[2] = {ref, moved};
        const int selected[2] = {1, 1};
        const std::string m = c.method;
        if (m == "greedy") ApplyFitPointCloudTranslate(scans, 2, selected, 0);
        if (m == "frustum") ApplyFitPointCloudTranslate(scans, 2, selected, 1);
        if (m == "full") ApplyFitPointCloudFull(scans, 2, selected);
        EXPECT_EQ(ref->Coo.Norme(), 0.0f);
        EXPECT_LT(moved->Coo.Norme() / d, 0.002f) << c.mesh << " " << c.method;
        EXPECT_LT(turnDegrees(moved), 0.2f) << c.mesh << " " << c.method;
        cgalmesh::Release(ref);
        cgalmesh::Release(moved);
    }
}

TEST(Registration, RealScansComeBackElephant)
{
    SKIP_HEAVY_UNDER_TSAN();
    realScansComeBack({
        {"elephant", "greedy", vmake(0.006f, -0.005f, 0.004f), vmake(0, 0, 0)},
        {"elephant", "frustum", vmake(-0.004f, 0.006f, 0.005f), vmake(0, 0, 0)},
        {"elephant", "full", vmake(0.005f, 0.004f, -0.006f), vmake(2.0f, -1.5f, 1.0f)},
    });
}

TEST(Registration, RealScansComeBackBunny)
{
    // 37,000 vertices: release only.
    if (cgalmesh::SANITIZED) GTEST_SKIP() << "run by the release build";
    realScansComeBack({
        {"bunny00", "greedy", vmake(0.005f, 0.006f, -0.004f), vmake(0, 0, 0)},
        {"bunny00", "frustum", vmake(-0.006f, -0.004f, 0.005f), vmake(0, 0, 0)},
    });
}

}  // namespace

namespace {

// Piece k of n of a mesh cut across its longest axis, the pieces overlapping by a quarter of a
// piece's width (faces by their centre), placed at offset.
CObject3D* cutPiece(CObject3D* mesh, int k, int n, CVector offset)
{
    CVector mn, mx;
    mesh->Calculate();
    BoxCalc(mesh, mn, mx);
    const CVector e = vsub(mx, mn);
    const int axis = e.x >= e.y && e.x >= e.z ? 0 : e.y >= e.z ? 1 : 2;
    const float lo = (&mn.x)[axis], w = ((&mx.x)[axis] - lo) / (float)n;
    for (int f = 0; f < mesh->nFaces; f++) {
        const CFace& F = mesh->Faces[f];
        const float c = ((&F.p0->Stok.x)[axis] + (&F.p1->Stok.x)[axis] + (&F.p2->Stok.x)[axis]) / 3.0f;
        mesh->Faces[f].tag = c >= lo + k * w - 0.125f * w && c <= lo + (k + 1) * w + 0.125f * w ? 1 : 0;
    }
    CObject3D* p = mesh->DuplicateSelected2(1);
    p->CalculateNormals(-1);
    p->Coo = offset;
    p->Rot.Init(0, 0, 0);
    return p;
}

TEST(Registration, ChainOfCoveredTwinsKeepsThem)
{
    // Each twin covers the other wholly: the trimming would keep nothing, so both stay whole,
    // and the fits of identical scans move nothing.
    CObject3D* s[2] = {bumpySheet(24, 4.0f), bumpySheet(24, 4.0f)};
    const float before = area(s[0]);
    const int selected[2] = {1, 1};
    ApplyFitPointCloud(s, 2, selected);
    for (CObject3D* o : s) {
        EXPECT_EQ(o->nFaces, 2 * 24 * 24);
        EXPECT_NEAR(area(o), before, 1e-3f * before);
        EXPECT_EQ(o->Rot.Norme(), 0.0f);
    }
    CObject3D* truth = bumpySheet(24, 4.0f);
    EXPECT_LT(offsetFromTruth(s[1], truth), 1e-3f);
    for (CObject3D* o : s) destroy(o);
    destroy(truth);
}

TEST(Registration, ChainOfRealPieces)
{
    // The twins and the scans without faces cover the ring under the sanitizers.
    if (cgalmesh::SANITIZED) GTEST_SKIP() << "run by the release build";
    // Four overlapping pieces of a real scan, shifted: the ring trims the overlaps away.
    CObject3D* elephant = cgalmesh::Load("elephant");
    ASSERT_NE(elephant, nullptr);
    const float uncut = area(elephant), d = diagonal(elephant);
    CObject3D* s[4];
    int before = 0;
    for (int k = 0; k < 4; k++) {
        s[k] = cutPiece(elephant, k, 4, vscale(vmake(0.003f * (k % 2), 0.002f * (k / 2), -0.002f * k), d));
        before += s[k]->nFaces;
    }
    const int selected[4] = {1, 1, 1, 1};
    ApplyFitPointCloud(s, 4, selected);
    int after = 0;
    float total = 0;
    for (CObject3D* o : s) {
        after += o->nFaces;
        total += area(o);
        for (int i = 0; i < o->nVertices; i++) ASSERT_FALSE(o->Vertices[i].Stok.isNan());
    }
    EXPECT_LT(after, before);
    EXPECT_LT(total, 1.3f * uncut);
    for (CObject3D* o : s) destroy(o);
    cgalmesh::Release(elephant);
}

TEST(Registration, ChainLeavesScansWithoutFacesOut)
{
    CObject3D* s[3] = {bumpySheet(10, 2.0f), new CObject3D(), bumpySheet(10, 2.0f)};
    s[2]->Coo.Init(0.05f, 0, 0);
    s[1]->Init(4, 0);
    std::memset(static_cast<void*>(s[1]->Vertices), 0, sizeof(CVertex) * 4);
    s[1]->Coo.Init(1, 2, 3);
    const int selected[3] = {1, 1, 1};
    ApplyFitPointCloud(s, 3, selected);
    ApplyFitPointCloudTranslateAverage(s, 3, selected);
    EXPECT_EQ(s[1]->Coo.x, 1.0f);
    for (CObject3D* o : s) destroy(o);
}

TEST(Registration, AverageIsTheSameOnOneSlotAndOnEight)
{
    CObject3D* elephant = cgalmesh::Load("elephant");
    ASSERT_NE(elephant, nullptr);
    const float d = diagonal(elephant);
    std::vector<CVector> result[2];
    // Three pieces under the sanitizers.
    const int n = cgalmesh::SANITIZED ? 3 : 4;
    for (int run = 0; run < 2; run++) {
        std::vector<CObject3D*> s;
        for (int k = 0; k < n; k++) s.push_back(cutPiece(elephant, k, n, vscale(vmake(0.004f * k, -0.003f * (k % 2), 0.002f), d)));
        const int selected[4] = {1, 1, 1, 1};
        ApplyFitPointCloudTranslateAverage(s.data(), n, selected, run == 0 ? 1 : 8);
        for (CObject3D* o : s) {
            EXPECT_EQ(o->Coo.Norme(), 0.0f);
            EXPECT_EQ(o->Child, nullptr);
            for (int i = 0; i < o->nVertices; i += 7) result[run].push_back(o->Vertices[i].Stok);
        }
        for (CObject3D* o : s) destroy(o);
    }
    ASSERT_EQ(result[0].size(), result[1].size());
    for (size_t i = 0; i < result[0].size(); i++) {
        ASSERT_EQ(result[0][i].x, result[1][i].x) << i;
        ASSERT_EQ(result[0][i].y, result[1][i].y) << i;
        ASSERT_EQ(result[0][i].z, result[1][i].z) << i;
    }
    cgalmesh::Release(elephant);
}

}  // namespace

namespace {

// A bumpy sheet coloured by position (red along x, green along z), every vertex selected.
CObject3D* colouredSheet()
{
    CObject3D* o = bumpySheet(24, 2.0f);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Diffuse.Init(0.5f + 0.5f * std::sin(3.0f * v.Stok.x), 0.5f + 0.5f * std::cos(2.5f * v.Stok.z), 0.3f, 1.0f);
        v.tag2 = 1;
    }
    return o;
}

TEST(ColourFits, OneSideFindsTheShift)
{
    CObject3D* B = colouredSheet();
    CObject3D* A = colouredSheet();
    A->Coo.Init(0.04f, 0.0f, -0.03f);
    CVector out;
    ICP_FIT_COLOR_SIDE(A, B, out);
    EXPECT_LT(vsub(out, vmake(-0.04f, 0.0f, 0.03f)).Norme(), 0.02f) << out.x << " " << out.y << " " << out.z;
    // Nothing selected: no model point, no fit, a zero shift.
    for (int i = 0; i < B->nVertices; i++) B->Vertices[i].tag2 = 0;
    EXPECT_EQ(ICP_FIT_COLOR_SIDE(A, B, out), 0.0f);
    EXPECT_EQ(out.Norme(), 0.0f);
    // A shift of an eighth of the diagonal or more is dropped.
    for (int i = 0; i < B->nVertices; i++) B->Vertices[i].tag2 = 1;
    A->Coo.Init(0.6f, 0, 0);
    ICP_FIT_COLOR_SIDE(A, B, out);
    EXPECT_EQ(out.Norme(), 0.0f);
    destroy(A);
    destroy(B);
}

TEST(ColourFits, TiesKeepTheSecondMove)
{
    // Identical objects: both ways fit alike, and ICP_FIT2_COLOR keeps B's move (returns 1) with A
    // on B's former place.
    CObject3D* A = colouredSheet();
    CObject3D* B = colouredSheet();
    B->Coo.Init(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(ICP_FIT2_COLOR(A, B, 0, 0, 0), 1);
    EXPECT_LT(vsub(A->Coo, vmake(0.1f, 0.2f, 0.3f)).Norme(), 1e-5f);
    EXPECT_LT(vsub(B->Coo, vmake(0.1f, 0.2f, 0.3f)).Norme(), 1e-3f);
    destroy(A);
    destroy(B);
}

}  // namespace
