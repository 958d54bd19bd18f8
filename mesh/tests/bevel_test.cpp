#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/vecops.h"

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"

TEST(Bevel, UnitCubeCounts)
{
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    CObject3D* r = o->ApplyBevel2(0.1f);
    // Six inset squares (24 vertices, 12 faces), twelve strips (48, 24), eight corner fans of
    // two triangles (48, 16), the second of each without area.
    EXPECT_EQ(r->nVertices, 120);
    EXPECT_EQ(r->nFaces, 52);
    shapecheck::checkValid(r, false);
    shapecheck::checkClosed(r);
    for (int i = 0; i < r->nVertices; i++) {
        EXPECT_EQ(r->Vertices[i].tag, 0);
        EXPECT_EQ(r->Vertices[i].Map.x, 0.0f);
    }
    // The inset square of a side stays within the side, 0.1 towards its centre along the diagonal.
    for (int i = 0; i < 24; i++) {
        const CVector& p = r->Vertices[i].Stok;
        EXPECT_GE(p.x, -1e-6f);
        EXPECT_LE(p.x, 1 + 1e-6f);
    }
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Bevel, SizeHalvedOnShortEdgesAndSingleRegion)
{
    // One flat square of side 1 (two triangles): no partner edges, the region inset by 0.5
    // (x = 1 halved once), no strips and no corners.
    CObject3D* o = fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    o->CalculateNormals(-1);
    CObject3D* r = o->ApplyBevel2(1.0f);
    EXPECT_EQ(r->nVertices, 4);
    EXPECT_EQ(r->nFaces, 2);
    shapecheck::checkValid(r, false);
    // Faces taken from regions have v1 and v2 exchanged.
    EXPECT_LT(shapecheck::normalOf(r, r->Faces[0]).z * shapecheck::normalOf(o, o->Faces[0]).z, 0.0f + 1e-9f);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Bevel, ByValueFormMatches)
{
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    CObject3D r = o->ApplyBevel(0.1f);
    EXPECT_EQ(r.nFaces, 52);
    r.Free();
    fixtures::destroy(o);
}

// Sizes that no halving brings below the edges: an infinite size bevels as far as the regions
// allow, one that is not a number not at all; both return.
TEST(Bevel, InfiniteOrNotANumberSize)
{
    const float sizes[] = {INFINITY, std::nanf(""), 1e30f};
    for (float x : sizes) {
        SCOPED_TRACE(x);
        CObject3D* o = fixtures::cube();
        o->CalculateNormals(-1);
        CObject3D* r = o->ApplyBevel2(x);
        ASSERT_NE(r, nullptr);
        if (x == x) {
            EXPECT_EQ(r->nFaces, 52);
        }
        for (int i = 0; i < r->nVertices; i++) {
            const CVector& p = r->Vertices[i].Stok;
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
        shapecheck::checkClosed(r);
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
}

namespace {

// The bevel's regions, strips and corners as their definition states them, by scans of the whole
// mesh and of the edge tables, on an object already welded and split into regions (with the
// tolerance relative to the smallest bevel size).
void bevelByScans(CObject3D* o, float x, std::vector<CVertex>& RV, std::vector<CFace>& RF)
{
    auto newVertex = [&](const CVector& p) {
        CVertex v;
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        v.Stok = p;
        RV.push_back(v);
        return (int)RV.size() - 1;
    };
    auto newFace = [&](int a, int b, int c, int nT, unsigned char ref) {
        CFace f;
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(a, b, c);
        f.nT = (short)nT;
        f.ref = ref;
        RF.push_back(f);
    };

    EdgeListD all;
    all.Init(3 * o->nFaces);
    const int nT0 = o->nFaces > 0 ? o->Faces[0].nT : 0;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = -1;
    float sMin = 0.0f;

    // Regions.
    for (int r = 1;; r++) {
        int seed = -1;
        for (int j = 0; j < o->nFaces && seed < 0; j++)
            if (o->Faces[j].tag == 0) seed = j;
        if (seed < 0) break;
        o->TagCoplanarFaces(seed, seed, r);
        o->Faces[seed].tag = r;  // a seed without a usable normal is a region of its own
        std::vector<int> region;
        for (int j = 0; j < o->nFaces; j++)
            if (o->Faces[j].tag == r) region.push_back(j);

        // An infinite size starts from the largest finite one, so the halving ends; a size that
        // is not a number bevels nothing.
        float s = x != x ? 0.0f : (x > FLT_MAX ? FLT_MAX : (x < -FLT_MAX ? -FLT_MAX : x));
        for (int j : region) {
            const CVector& A = o->Vertices[o->Faces[j].v0].Stok;
            const CVector& B = o->Vertices[o->Faces[j].v1].Stok;
            const CVector& C = o->Vertices[o->Faces[j].v2].Stok;
            for (;;) {
                float l0 = std::sqrt(vdist2(A, B)), l1 = std::sqrt(vdist2(B, C)), l2 = std::sqrt(vdist2(C, A));
                if (!(l0 < 2 * s || l1 < 2 * s || l2 < 2 * s) || s == 0.0f) break;
                s *= 0.5f;
            }
        }

        if (s > 0.0f && (sMin == 0.0f || s < sMin)) sMin = s;

        EdgeListD E;
        E.Init(3 * (int)region.size());
        for (int j : region) {
            E.AddEdge(o->Faces[j].v0, o->Faces[j].v1);
            E.AddEdge(o->Faces[j].v1, o->Faces[j].v2);
            E.AddEdge(o->Faces[j].v2, o->Faces[j].v0);
        }
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].group = 0;
        for (int j : region) o->Vertices[o->Faces[j].v0].group = o->Vertices[o->Faces[j].v1].group = o->Vertices[o->Faces[j].v2].group = 1;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int k = 0; k < E.nList; k++) {
            all.AddEdge0(E.List[k].a, E.List[k].b, 0);
            o->Vertices[E.List[k].a].tag = 1;
            o->Vertices[E.List[k].b].tag = 1;
        }
        E.Free();

        CVector centre = vmake(0, 0, 0);
        int nb = 0;
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag == 1) {
                vaccum(centre, o->Vertices[i].Stok);
                nb++;
            }
        if (nb > 0) centre = vscale(centre, 1.0f / (float)nb);

        for (int i = 0; i < o->nVertices; i++) {
            if (o->Vertices[i].group != 1) continue;
            CVector P = o->Vertices[i].Stok;
            if (o->Vertices[i].tag == 1 && nb > 0) {
                CVector u = vsub(P, centre);
                u.Normalise();
                P = vsub(P, vscale(u, s));
            }
            o->Vertices[i].tag2 = newVertex(P);
            RV.back().tag2 = i;
        }
        for (int j : region) {
            const CFace& f = o->Faces[j];
            newFace(o->Vertices[f.v0].tag2, o->Vertices[f.v2].tag2, o->Vertices[f.v1].tag2, f.nT, f.ref);
        }
    }

    const float sm = sMin > 0.0f ? std::min(SMALLF, (0.01f * sMin) * (0.01f * sMin)) : FLT_MIN;

    // Strips along the edges that two regions shared.
    EdgeListD ends;
    ends.Init(3 * all.nList);
    for (int k = 0; k < all.nList; k++) all.List[k].mark = 0;
    for (int k = 0; k < all.nList; k++) {
        EDGED& e = all.List[k];
        e.mark = 1;
        int partner = -1;
        for (int m = 0; m < all.nList; m++) {
            const EDGED& d = all.List[m];
            if (d.mark != 0) continue;
            if (vdist2(o->Vertices[d.b].Stok, o->Vertices[e.a].Stok) < sm && vdist2(o->Vertices[d.a].Stok, o->Vertices[e.b].Stok) < sm)
                partner = m;
        }
        if (partner < 0) continue;
        EDGED& d = all.List[partner];
        d.mark = 1;
        const int V = (int)RV.size();
        const CVector pa = RV[o->Vertices[e.a].tag2].Stok, pb = RV[o->Vertices[e.b].tag2].Stok;
        const CVector pc = RV[o->Vertices[d.a].tag2].Stok, pd = RV[o->Vertices[d.b].tag2].Stok;
        newVertex(pa);
        newVertex(pb);
        newVertex(pc);
        newVertex(pd);
        newFace(V, V + 1, V + 2, nT0, 0);
        newFace(V, V + 2, V + 3, nT0, 0);
        ends.AddEdge(V + 1, V + 2);
        ends.AddEdge(V + 3, V);
    }
    all.Free();

    // Corner fans closing the chains of strip ends.
    for (int k = 0; k < ends.nList; k++) ends.List[k].mark = 0;
    std::vector<int> chain;
    for (int k = 0; k < ends.nList; k++) {
        ends.List[k].mark = 1;
        chain.clear();
        chain.push_back(ends.List[k].a);
        const CVector start = RV[ends.List[k].a].Stok;
        CVector cur = RV[ends.List[k].b].Stok;
        for (;;) {
            int next = -1;
            for (int m = 0; m < ends.nList && next < 0; m++)
                if (ends.List[m].mark == 0 && vdist2(RV[ends.List[m].a].Stok, cur) < sm) next = m;
            if (next < 0) break;
            ends.List[next].mark = 1;
            chain.push_back(ends.List[next].a);
            cur = RV[ends.List[next].b].Stok;
            if (vdist2(cur, start) <= sm) {
                chain.push_back(ends.List[next].b);
                break;
            }
            // The b end is written only when no edge carries the chain on.
            bool more = false;
            for (int m = 0; m < ends.nList && !more; m++)
                if (ends.List[m].mark == 0 && vdist2(RV[ends.List[m].a].Stok, cur) < sm) more = true;
            if (!more) {
                chain.push_back(ends.List[next].b);
                break;
            }
        }
        int n = (int)chain.size();
        if (n < 4) continue;
        for (int i = 0; i <= n - 3; i++) {
            const int V = (int)RV.size();
            const CVector c0 = RV[chain[0]].Stok, c1 = RV[chain[i + 1]].Stok, c2 = RV[chain[i + 2]].Stok;
            newVertex(c0);
            newVertex(c1);
            newVertex(c2);
            newFace(V, V + 2, V + 1, nT0, 0);
        }
    }
    ends.Free();

}

CObject3D* scaled(CObject3D* o, float k)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, k);
    o->CalculateNormals(-1);
    return o;
}

CObject3D* shape(int kind, float k)
{
    CObject3D* o = new CObject3D;
    switch (kind) {
    case 0: o->Cone(1, 1, 64); break;
    case 1: o->Sphere(1, 10); break;
    case 2: o->Cube(1, 1, 1); break;
    case 3: o->Tore(1, 0.4f, 8); break;
    default: o->Cylindre(1, 0.5f, 24); break;
    }
    return scaled(o, k);
}

}  // namespace

// The keyed bevel gives the vertices and faces of the scans, in the same order.
TEST(Bevel, MatchesTheScansOfTheWholeMesh)
{
    const float xs[] = {0.05f, 0.2f, 1.0f};
    for (int kind = 0; kind < 5; kind++)
        for (float x : xs) {
            SCOPED_TRACE("shape " + std::to_string(kind) + " x " + std::to_string(x));
            CObject3D* o = shape(kind, 1.0f);
            CObject3D* r = o->ApplyBevel2(x);  // leaves o welded and split into regions
            std::vector<CVertex> RV;
            std::vector<CFace> RF;
            bevelByScans(o, x, RV, RF);
            ASSERT_EQ(r->nVertices, (int)RV.size());
            ASSERT_EQ(r->nFaces, (int)RF.size());
            int diff = 0;
            for (int i = 0; i < r->nVertices; i++)
                diff += !(r->Vertices[i].Stok.x == RV[i].Stok.x && r->Vertices[i].Stok.y == RV[i].Stok.y &&
                          r->Vertices[i].Stok.z == RV[i].Stok.z);
            for (int j = 0; j < r->nFaces; j++)
                diff += !(r->Faces[j].v0 == RF[j].v0 && r->Faces[j].v1 == RF[j].v1 && r->Faces[j].v2 == RF[j].v2);
            EXPECT_EQ(diff, 0);
            fixtures::destroy(r);
            fixtures::destroy(o);
        }
}

// A closed input stays closed at every scale: the points of different regions near one corner
// lie a bevel width apart, and the matching tolerance follows that width.
TEST(Bevel, ClosedMeshesStayClosedAtEveryScale)
{
    const float scales[] = {0.01f, 0.1f, 1.0f, 10.0f, 100.0f};
    for (int kind = 0; kind < 5; kind++)
        for (float k : scales)
            for (float x : {0.05f, 0.05f * k}) {
                SCOPED_TRACE("shape " + std::to_string(kind) + " scale " + std::to_string(k) + " x " + std::to_string(x));
                CObject3D* o = shape(kind, k);
                CObject3D* r = o->ApplyBevel2(x);
                shapecheck::checkValid(r, false);
                shapecheck::checkClosed(r);
                fixtures::destroy(r);
                fixtures::destroy(o);
            }
}
