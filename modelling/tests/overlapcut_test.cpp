// Cutting overlapping faces: objects apart, the one-vertex cut that keeps the front triangle,
// two spheres trimmed to the area outside each other, a real scan cut by its shifted copy, and
// the small face queries.
#include "modelfixtures.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "modelling/overlapcut.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace mfix;

namespace {

double surface(const CObject3D* o)
{
    double a = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const CVector &A = o->Vertices[F.v0].Stok, &B = o->Vertices[F.v1].Stok, &C = o->Vertices[F.v2].Stok;
        const CVector n = vcross(vsub(B, A), vsub(C, A));
        a += 0.5 * std::sqrt((double)vdot(n, n));
    }
    return a;
}

// A cgal mesh scaled into a sphere of radius r about its centre, moved to c.
CObject3D* scaled(const char* name, float r, const CVector& c)
{
    CObject3D* o = cgalmesh::Load(name);
    if (!o) return nullptr;
    CVector lo = o->Vertices[0].Stok, hi = lo;
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        lo = vmake(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = vmake(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    const CVector m = vscale(vadd(lo, hi), 0.5f);
    const float k = 2 * r / std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vadd(vscale(vsub(o->Vertices[v].Stok, m), k), c);
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

}  // namespace

TEST(OverlapCut, ApartObjectsStayWhole)
{
    CObject3D* a = sphere(1, 8);
    CObject3D* b = cube(1);
    b->Coo.Init(5, 0, 0);
    a->Attribut[3] = 42;
    CObject3D* r = TreatmentFacesOverlap(a, b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nFaces, a->nFaces);
    EXPECT_NEAR(surface(r), surface(a), 1e-4);
    EXPECT_EQ(r->Attribut[3], 42);
    shapecheck::checkValid(r);
    release(r);
    release(a);
    release(b);
}

// A triangle poking one corner through the side x = 1 of a cube: only the triangle in front of
// that side is kept, from x = 1 to the corner at x = 1.5 (area 0.5 x 0.5 x 0.3).
TEST(OverlapCut, OneVertexCut)
{
    CObject3D* t = new CObject3D;
    t->Init(3, 1);
    t->Vertices[0].Stok = vmake(1.5f, 0, 0);
    t->Vertices[1].Stok = vmake(0.5f, 0.3f, 0.01f);
    t->Vertices[2].Stok = vmake(0.5f, -0.3f, -0.01f);
    t->Faces[0].Init(0, 1, 2);
    t->SetFaces();
    t->CalculateNormals(-1);
    placed(t);
    CObject3D* c = cube(2);
    CObject3D* r = TreatmentFacesOverlap(t, c);
    ASSERT_NE(r, nullptr);
    shapecheck::checkValid(r);
    EXPECT_NEAR(surface(r), 0.5 * 0.5 * 0.6 * 0.5 * std::sqrt(1 + 0.02 * 0.02 / 0.36), 2e-3);
    for (int v = 0; v < r->nVertices; v++) EXPECT_GE(r->Vertices[v].Stok.x, 1 - 1e-4f);
    release(r);
    release(t);
    release(c);
}

// Sphere A of radius 1 cut by sphere B of radius 1 one unit away: the faces of A crossing B's
// surface keep only their pieces outside B, the faces wholly inside or outside stay as they are.
TEST(OverlapCut, TwoSpheres)
{
    CObject3D* a = scaled("sphere966", 1, vmake(0, 0, 0));
    CObject3D* b = scaled("sphere966", 1, vmake(1, 0, 0));
    ASSERT_TRUE(a && b);
    std::set<std::vector<float>> whole;
    auto key = [](const CObject3D* o, const CFace& F) {
        std::vector<float> k;
        for (int v : {F.v0, F.v1, F.v2}) k.insert(k.end(), {o->Vertices[v].Stok.x, o->Vertices[v].Stok.y, o->Vertices[v].Stok.z});
        return k;
    };
    for (int f = 0; f < a->nFaces; f++) whole.insert(key(a, a->Faces[f]));
    CObject3D* r = TreatmentFacesOverlap(a, b);
    ASSERT_NE(r, nullptr);
    shapecheck::checkValid(r);
    EXPECT_FALSE(cgalmesh::HasNaN(r));
    EXPECT_LT(surface(r), surface(a));
    int pieces = 0;
    for (int f = 0; f < r->nFaces; f++) {
        const CFace& F = r->Faces[f];
        if (whole.count(key(r, F))) continue;
        pieces++;
        // A piece lies outside B or on its facets (inside the sphere by at most their sag).
        const CVector c = vscale(vadd(vadd(r->Vertices[F.v0].Stok, r->Vertices[F.v1].Stok), r->Vertices[F.v2].Stok), 1.0f / 3);
        EXPECT_GT(std::sqrt(vdist2(c, vmake(1, 0, 0))), 0.99f) << f;
    }
    EXPECT_GT(pieces, 20);
    cgalmesh::Release(a);
    cgalmesh::Release(b);
    release(r);
}

TEST(OverlapCut, ScanByItsShiftedCopy)
{
    for (const char* name : {"bunny00", "elephant"}) {
        if (cgalmesh::SANITIZED && std::string(name) == "bunny00") continue;
        CObject3D* a = scaled(name, 1, vmake(0, 0, 0));
        CObject3D* b = scaled(name, 1, vmake(0.3f, 0.2f, 0));
        ASSERT_TRUE(a && b);
        CObject3D* r = TreatmentFacesOverlap(a, b);
        ASSERT_NE(r, nullptr);
        shapecheck::checkValid(r);
        EXPECT_FALSE(cgalmesh::HasNaN(r)) << name;
        EXPECT_LT(surface(r), surface(a)) << name;
        EXPECT_GT(r->nFaces, a->nFaces / 4) << name;
        cgalmesh::Release(a);
        cgalmesh::Release(b);
        release(r);
    }
}

TEST(OverlapCut, FaceQueries)
{
    CObject3D* o = cube();
    const CFace& F = o->Faces[0];
    const CVector third = FaceCompletion(o, 0, F.v0, F.v1);
    EXPECT_EQ(vdist2(third, vmake(0, 0, 0)), 0.0f) << "the edge in the face's own direction";
    const CVector found = FaceCompletion(o, 0, F.v1, F.v0);
    EXPECT_EQ(vdist2(found, o->Vertices[F.v2].Stok), 0.0f);
    o->Vertices[F.v2].Map.Init(0.25f, 0.5f);
    EXPECT_EQ(FaceCompletionMap(o, 0, F.v1, F.v0).x, 0.25f);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f % 3 == 0;
    EXPECT_EQ(NbCountFacesTag(o, 1), 4);
    CVector a0 = vmake(0, 0, 0), a1 = vmake(1, 1, 1), b0 = vmake(1, 1, 1), b1 = vmake(2, 2, 2), c0 = vmake(1.1f, 0, 0), c1 = vmake(2, 1, 1);
    EXPECT_EQ(TBoxBox(a0, a1, b0, b1), 1) << "touching corners";
    EXPECT_EQ(TBoxBox(a0, a1, c0, c1), 0);
    release(o);
}
