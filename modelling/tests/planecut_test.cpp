// Faces cut by a plane.
#include "cmake/test_paths.h"
#include "modelfixtures.h"

#include "mesh/vecops.h"
#include "modelling/planecut.h"

#include "../../mesh/tests/cgalmeshes.h"

#include <cstring>
#include <functional>

#include <random>
#include <vector>

using namespace mfix;

TEST(PlaneCut, BothSidesMakeTheWhole)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1, 1);
    const int rounds = KESTOMAR_SANITIZED ? 10 : 60;
    for (int r = 0; r < rounds; r++) {
        CObject3D* o = r % 3 == 0 ? cube(1.5f) : sphere(1, 8 + r % 6);
        o->Coo.Init(u(rng), u(rng), u(rng));
        o->Rot.Init(90 * u(rng), 90 * u(rng), 0);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = (short)(j % 5);
        o->Calculate();
        double whole = 0;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            whole += 0.5 * vcross(vsub(f.p2->Calc, f.p0->Calc), vsub(f.p1->Calc, f.p0->Calc)).Norme();
        }
        CVector n = vmake(u(rng), u(rng), u(rng));
        n.Normalise();
        const float d = 0.5f * u(rng) - vdot(n, o->Coo);
        CObject3D* pos = CutByPlaneSelectedFaces(o, n.x, n.y, n.z, d);
        CObject3D* neg = CutByPlaneSelectedFaces(o, -n.x, -n.y, -n.z, -d);
        double sum = 0;
        for (CObject3D* part : {pos, neg}) {
            if (!part) continue;
            valid(part);
            const float sign = part == pos ? 1.0f : -1.0f;
            for (int i = 0; i < part->nVertices; i++)
                EXPECT_GT(sign * (vdot(n, part->Vertices[i].Stok) + d), -1e-4f);
            for (int j = 0; j < part->nFaces; j++) {
                EXPECT_GE(part->Faces[j].nT, 0);
                EXPECT_LT(part->Faces[j].nT, 5);
            }
            sum += area(part);
        }
        EXPECT_NEAR(sum, whole, 1e-3 * whole);
        release(pos);
        release(neg);
        release(o);
    }
    CObject3D* c = cube(1);
    EXPECT_EQ(CutByPlaneSelectedFaces(c, 0, 1, 0, -5), nullptr) << "the cube lies on the negative side";
    release(c);
}

namespace {

// A flat grid at y = 0, every face tagged `tag`.
CObject3D* quadGrid(int n, int m, float s, float x0, float z0, int tag = 1)
{
    return heightGrid(n, m, s, [](int, int) { return 0.0f; }, x0, z0, tag);
}

// The prisms over the tagged faces of a cutter (along each face's winding normal), their sides'
// outward normals worked out once: asked for each vertex of a 52,000-face mesh, working them out
// on every call was most of a test's time.
struct Prisms {
    struct Prism {
        CVector c[3], s[3];
    };
    std::vector<Prism> prisms;
    explicit Prisms(CObject3D* cutter)
    {
        for (int j = 0; j < cutter->nFaces; j++) {
            const CFace& f = cutter->Faces[j];
            if (f.tag != 1) continue;
            Prism q = {{f.p0->Calc, f.p1->Calc, f.p2->Calc}, {}};
            CVector N = vcross(vsub(q.c[2], q.c[0]), vsub(q.c[1], q.c[0]));
            N.Normalise();
            for (int k = 0; k < 3; k++) {
                q.s[k] = vcross(N, vsub(q.c[(k + 1) % 3], q.c[k]));
                q.s[k].Normalise();
            }
            prisms.push_back(q);
        }
    }
    // Whether p lies in some prism, within tol of its sides.
    bool contain(const CVector& p, float tol) const
    {
        for (const Prism& q : prisms) {
            bool in = true;
            for (int k = 0; k < 3 && in; k++) in = vdot(q.s[k], vsub(p, q.c[k])) <= tol;
            if (in) return true;
        }
        return false;
    }
};

}  // namespace

// Open edges of o (by vertex index: the pieces' vertices are their own) whose middle is not on
// the border of the square [lo, hi] in x and z.
int openEdgesOffSquare(CObject3D* o, float lo, float hi)
{
    o->SetF012();
    auto onBorder = [&](const CVector& m) {
        return std::fabs(m.x - lo) < 1e-4f || std::fabs(m.x - hi) < 1e-4f || std::fabs(m.z - lo) < 1e-4f ||
               std::fabs(m.z - hi) < 1e-4f;
    };
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int nb[3] = {f.f01, f.f12, f.f20};
        for (int k = 0; k < 3; k++)
            if (nb[k] < 0 && !onBorder(vscale(vadd(f.vp[k]->Stok, f.vp[(k + 1) % 3]->Stok), 0.5f))) n++;
    }
    return n;
}

// The cases of the cut by tagged faces, on a fine grid object (20 x 20 quads of 0.1 at y = 0)
// under cutters lifted to y = -1 (the prisms are infinite): the pieces, their areas, the seam.
TEST(CutByFaces, QuadPairsPiecesAndAreas)
{
    CObject3D* o = quadGrid(20, 20, 0.1f, 0, 0, 0);
    struct Case {
        const char* name;
        std::function<CObject3D*()> cutter;
        double area;  // of the result; NaN: not measured
        bool seam;    // open edges inside the square 0.55 .. 1.45
    };
    auto lifted = [](CObject3D* c) {
        for (int i = 0; i < c->nVertices; i++) c->Vertices[i].Stok.y = -1.0f;
        c->CalculateNormals(-1);
        return placed(c);
    };
    const std::vector<Case> cases = {
        // One quad 0.55 .. 1.45 across (two coplanar triangles): one piece without a diagonal seam.
        {"coplanar pair", [&] { return lifted(quadGrid(1, 1, 0.9f, 0.55f, 0.55f)); }, 0.81, false},
        // Its far corner raised: two prisms, two pieces, a seam along the diagonal.
        {"non-coplanar pair",
         [&] {
             CObject3D* c = lifted(quadGrid(1, 1, 0.9f, 0.55f, 0.55f));
             c->Vertices[3].Stok.y = -1.3f;
             c->CalculateNormals(-1);
             return placed(c);
         },
         NAN, true},
        // Three faces: the quad and a copy of its first triangle, whose part comes twice.
        {"three faces",
         [&] {
             CObject3D* c = lifted(quadGrid(2, 1, 0.45f, 0.55f, 0.55f, 0));
             c->Faces[2] = c->Faces[0];
             c->Faces[0].tag = c->Faces[1].tag = c->Faces[2].tag = 1;
             c->SetFaces();
             return placed(c);
         },
         3 * 0.45 * 0.45 / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* cutter = c.cutter();
        CObject3D* r = CutByObjSelectedFaces(o, cutter);
        ASSERT_NE(r, nullptr);
        valid(r);
        if (!std::isnan(c.area)) {
            EXPECT_NEAR(area(r), c.area, 1e-4);
        }
        const Prisms prisms(cutter);
        for (int i = 0; i < r->nVertices; i++) {
            EXPECT_TRUE(prisms.contain(r->Vertices[i].Calc, SMALLF)) << i;
            EXPECT_EQ(r->Vertices[i].Stok.y, 0.0f);
        }
        const float hi = c.name[0] == 't' ? 1.0f : 1.45f;
        EXPECT_EQ(openEdgesOffSquare(r, 0.55f, hi) > 0, c.seam);
        // The per-face form never pairs: the coplanar pair has its seam too.
        CObject3D* q = CutByObjSelectedFacesQuad(o, cutter);
        ASSERT_NE(q, nullptr);
        valid(q);
        if (!std::isnan(c.area)) {
            EXPECT_NEAR(area(q), c.area, 1e-4);
        }
        EXPECT_GT(openEdgesOffSquare(q, 0.55f, hi), 0);
        release(q);
        release(r);
        release(cutter);
    }
    // Nothing tagged, nothing under the cutter: null.
    CObject3D* none = quadGrid(1, 1, 1, 0, 0, 0);
    EXPECT_EQ(CutByObjSelectedFaces(o, none), nullptr);
    CObject3D* far = quadGrid(1, 1, 1, 5, 5);
    EXPECT_EQ(CutByObjSelectedFaces(o, far), nullptr);
    EXPECT_EQ(CutByObjSelectedFacesQuad(o, far), nullptr);
    release(none);
    release(far);
    release(o);
}

// A cutter of 300 tagged faces over the grid: the work grows with the cut (no fixed capacity);
// every part of the object under the cutter comes once.
TEST(CutByFaces, LargeCutterGrows)
{
    CObject3D* o = quadGrid(20, 20, 0.1f, 0, 0, 0);
    CObject3D* cutter = quadGrid(15, 10, 0.1f, 0.23f, 0.37f);  // 300 faces, every one tagged
    ASSERT_EQ(cutter->nFaces, 300);
    CObject3D* r = CutByObjSelectedFaces(o, cutter);
    ASSERT_NE(r, nullptr);
    valid(r);
    EXPECT_NEAR(area(r), 1.5 * 1.0, 1e-3);
    EXPECT_GT(r->nFaces, 300);
    release(r);
    release(cutter);
    release(o);
}

// The plane's cases: missing the object (the whole, or nothing), a face lying on the plane left
// out; MaxYObj.
TEST(PlaneCut, MissedPlaneFaceOnThePlaneAndMaxY)
{
    CObject3D* o = quadGrid(4, 4, 0.25f, 0, 0, 0);
    o->Coo.Init(0, 2, 0);
    o->Calculate();
    CObject3D* whole = CutByPlaneSelectedFaces(o, 0, 1, 0, 0);  // y = 2 > 0 everywhere
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->nFaces, o->nFaces);
    EXPECT_NEAR(area(whole), 1.0, 1e-5);
    for (int i = 0; i < whole->nVertices; i++) EXPECT_EQ(whole->Vertices[i].Stok.y, 2.0f);  // world positions
    EXPECT_EQ(CutByPlaneSelectedFaces(o, 0, -1, 0, 0), nullptr);
    EXPECT_EQ(CutByPlaneSelectedFaces(o, 0, 1, 0, -2), nullptr) << "every face lies on the plane";
    EXPECT_EQ(MaxYObj(o), 0.0f);
    release(whole);
    release(o);
    CObject3D empty;
    EXPECT_EQ(MaxYObj(&empty), -10000.0f);
    EXPECT_EQ(CutByPlaneSelectedFaces(&empty, 0, 1, 0, 0), nullptr);
}

// The armadillo (52,000 faces) cut by a tagged cutter of 64 faces across its middle: every
// vertex of the result lies in a prism (within SMALLF of the unit-sized copy's sides), the
// result is sound, and its area is the part of the surface the prisms cover.
TEST(CutByFaces, ArmadilloUnderACutter)
{
    CObject3D* a = cgalmesh::Load("armadillo");
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < a->nVertices; i++) a->Vertices[i].Stok = vscale(a->Vertices[i].Stok, 1.0f / 64.0f);
    placed(a);
    CObject3D* cutter = quadGrid(8, 4, 0.2f, -0.8f, -0.4f);  // 64 faces over x -0.8 .. 0.8, z -0.4 .. 0.4
    cutter->Coo.Init(0, -3, 0);
    cutter->Calculate();
    CObject3D* r = CutByObjSelectedFaces(a, cutter);
    ASSERT_NE(r, nullptr);
    valid(r);
    EXPECT_FALSE(cgalmesh::HasNaN(r));
    const Prisms prisms(cutter);
    for (int i = 0; i < r->nVertices; i++) {
        const CVector& p = r->Vertices[i].Calc;
        ASSERT_TRUE(prisms.contain(p, SMALLF)) << i;
    }
    // The pieces' area equals that of the faces wholly inside plus less than the crossing ones.
    double inside = 0, crossing = 0;
    for (int j = 0; j < a->nFaces; j++) {
        const CFace& f = a->Faces[j];
        const bool in0 = prisms.contain(f.p0->Calc, 0), in1 = prisms.contain(f.p1->Calc, 0), in2 = prisms.contain(f.p2->Calc, 0);
        const double ar = 0.5 * vcross(vsub(f.p2->Calc, f.p0->Calc), vsub(f.p1->Calc, f.p0->Calc)).Norme();
        if (in0 && in1 && in2) inside += ar;
        else if (in0 || in1 || in2) crossing += ar;
    }
    EXPECT_GE(area(r), inside * 0.999);
    EXPECT_LE(area(r), (inside + crossing) * 1.001);
    release(r);
    release(cutter);
    cgalmesh::Release(a);
}
