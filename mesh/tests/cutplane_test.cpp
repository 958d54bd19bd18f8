#include "cmake/test_paths.h"
#include "mesh/cutplane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"

namespace {

// One triangle along x at x = -1, 1, 1 (plane x = 0) with colours and mapping to interpolate.
CObject3D* triangle(float x0, float x1, float x2)
{
    CObject3D* o = fixtures::make({{x0, 0, 0}, {x1, 2, 0}, {x2, 0, 2}}, {{0, 1, 2}});
    for (int i = 0; i < 3; i++) {
        o->Vertices[i].SetDiffuse((float)i, 0, 0, 1);
        o->Vertices[i].Norm.Init(0, 1, 0);
    }
    o->Faces[0].mp0.Init(0, 0);
    o->Faces[0].mp1.Init(1, 0);
    o->Faces[0].mp2.Init(0, 1);
    o->Faces[0].nT = 5;
    o->Faces[0].tag = 9;
    return o;
}

}  // namespace

TEST(CutPlane, LoneKeptCorner)
{
    CObject3D* src = triangle(-1, 1, 1);
    CObject3D r = CutPlane(*src, 1, 0, 0, 0);
    ASSERT_EQ(r.nVertices, 3);
    ASSERT_EQ(r.nFaces, 1);
    shapecheck::checkValid(&r);
    const CFace& f = r.Faces[0];
    EXPECT_EQ(r.Vertices[f.v0].Stok.x, -1.0f);
    EXPECT_FLOAT_EQ(r.Vertices[f.v1].Stok.y, 1.0f);  // middle of V0-V1
    EXPECT_FLOAT_EQ(r.Vertices[f.v2].Stok.z, 1.0f);  // middle of V0-V2
    EXPECT_FLOAT_EQ(r.Vertices[f.v1].Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(f.mp1.x, 0.5f);
    EXPECT_FLOAT_EQ(f.mp2.y, 0.5f);
    EXPECT_EQ(f.nT, 5);
    EXPECT_EQ(f.tag, 9);
    r.Free();
    fixtures::destroy(src);
}

TEST(CutPlane, LoneCutCornerGivesTwoFaces)
{
    CObject3D* src = triangle(1, -1, -1);
    CObject3D r = CutPlane(*src, 1, 0, 0, 0);
    ASSERT_EQ(r.nVertices, 4);
    ASSERT_EQ(r.nFaces, 2);
    shapecheck::checkValid(&r);
    // (V2, N2, V1) and (V1, N2, N1): kept vertices first in source order, then N1, N2.
    EXPECT_EQ(r.Faces[0].v0, 1);
    EXPECT_EQ(r.Faces[0].v1, 3);
    EXPECT_EQ(r.Faces[0].v2, 0);
    EXPECT_EQ(r.Faces[1].v0, 0);
    EXPECT_EQ(r.Faces[1].v1, 3);
    EXPECT_EQ(r.Faces[1].v2, 2);
    // Winding is kept: the normals point the same way as the source face's.
    CVector n0 = shapecheck::normalOf(src, src->Faces[0]);
    for (int j = 0; j < 2; j++) {
        CVector n = shapecheck::normalOf(&r, r.Faces[j]);
        EXPECT_GT(n.x * n0.x + n.y * n0.y + n.z * n0.z, 0.0f);
    }
    r.Free();
    fixtures::destroy(src);
}

TEST(CutPlane, WholeFacesKeptOrDropped)
{
    struct Case {
        float x0, x1, x2;
        int nv, nf;
    } cases[] = {
        {1, 2, 3, 0, 0},         // all on the positive side
        {-1, -2, -3, 3, 1},      // all kept
        {0, 0, 0, 3, 1},         // lying in the plane
        {0, 1, 1, 0, 0},         // one corner on the plane, the rest cut away
        {-1, 1e-6f, 1e-6f, 3, 1}, // the two cut corners within tolerance: kept whole
        {1, -1e-6f, 0, 0, 0},    // the two kept corners within tolerance: dropped
    };
    for (const Case& c : cases) {
        CObject3D* src = triangle(c.x0, c.x1, c.x2);
        CObject3D r = CutPlane(*src, 1, 0, 0, 0);
        EXPECT_EQ(r.nVertices, c.nv) << c.x0 << " " << c.x1 << " " << c.x2;
        EXPECT_EQ(r.nFaces, c.nf) << c.x0 << " " << c.x1 << " " << c.x2;
        shapecheck::checkValid(&r, false);
        r.Free();
        fixtures::destroy(src);
    }
}

TEST(CutPlane, CubeHalfKeepsArea)
{
    CObject3D* src = fixtures::cube();
    CObject3D r = CutPlane(*src, 1, 0, 0, -0.5f);
    shapecheck::checkValid(&r);
    for (int i = 0; i < r.nVertices; i++) EXPECT_LE(r.Vertices[i].Stok.x, 0.5f + 1e-6f);
    // Half the cube's surface without the cut side: 1 (x = 0 side) + 4 halves.
    EXPECT_NEAR(shapecheck::area(&r), 3.0f, 1e-5);
    r.Free();
    fixtures::destroy(src);
}

TEST(PortionCarree, UnitSquareOfLargePlane)
{
    CObject3D* src = fixtures::make({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, {{0, 1, 2}, {0, 2, 3}});
    src->Faces[0].mp0.Init(1, 1);
    src->Faces[0].mp1.Init(1, 1);
    src->Faces[0].mp2.Init(1, 1);
    src->Faces[1].mp0.Init(1, 1);
    src->Faces[1].mp1.Init(1, 1);
    src->Faces[1].mp2.Init(1, 1);
    CObject3D r = src->PortionCarree(0, 0, 1, 1, 3, 0.5f, 0.5f);
    // A corner exactly on a cutting plane leaves a face without area beside the kept ones.
    shapecheck::checkValid(&r, false);
    EXPECT_NEAR(shapecheck::area(&r), 1.0f, 1e-5);
    for (int i = 0; i < r.nVertices; i++) {
        EXPECT_GE(r.Vertices[i].Stok.x, -1e-6f);
        EXPECT_LE(r.Vertices[i].Stok.x, 1 + 1e-6f);
        EXPECT_GE(r.Vertices[i].Stok.y, -1e-6f);
        EXPECT_LE(r.Vertices[i].Stok.y, 1 + 1e-6f);
    }
    for (int j = 0; j < r.nFaces; j++) {
        EXPECT_EQ(r.Faces[j].nT, 3);
        EXPECT_FLOAT_EQ(r.Faces[j].mp0.x, 0.5f);
        EXPECT_FLOAT_EQ(r.Faces[j].mp2.y, 0.5f);
    }
    EXPECT_EQ(src->nFaces, 2);  // the source is not changed
    r.Free();
    fixtures::destroy(src);
}

namespace {

// Area of the part of triangle (p0, p1, p2) where a x + b y + c z + d <= 0, clipped in double
// precision: the exact value the cut should keep.
double clippedArea(const CVector& p0, const CVector& p1, const CVector& p2, float a, float b, float c, float d)
{
    struct P {
        double x, y, z;
    };
    std::vector<P> poly = {{p0.x, p0.y, p0.z}, {p1.x, p1.y, p1.z}, {p2.x, p2.y, p2.z}}, out;
    auto val = [&](const P& p) { return (double)a * p.x + (double)b * p.y + (double)c * p.z + (double)d; };
    for (size_t i = 0; i < poly.size(); i++) {
        const P &u = poly[i], &w = poly[(i + 1) % poly.size()];
        double su = val(u), sw = val(w);
        if (su <= 0) out.push_back(u);
        if ((su < 0 && sw > 0) || (su > 0 && sw < 0)) {
            double t = su / (su - sw);
            out.push_back({u.x + t * (w.x - u.x), u.y + t * (w.y - u.y), u.z + t * (w.z - u.z)});
        }
    }
    double nx = 0, ny = 0, nz = 0;
    for (size_t i = 1; i + 1 < out.size(); i++) {
        double ux = out[i].x - out[0].x, uy = out[i].y - out[0].y, uz = out[i].z - out[0].z;
        double wx = out[i + 1].x - out[0].x, wy = out[i + 1].y - out[0].y, wz = out[i + 1].z - out[0].z;
        nx += uy * wz - uz * wy;
        ny += uz * wx - ux * wz;
        nz += ux * wy - uy * wx;
    }
    return 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
}

double keptAreaExact(CObject3D* o, float a, float b, float c, float d)
{
    double s = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        s += clippedArea(o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok, o->Vertices[f.v2].Stok, a, b, c, d);
    }
    return s;
}

double areaD(const CObject3D& o)
{
    double s = 0;
    for (int j = 0; j < o.nFaces; j++) {
        const CFace& f = o.Faces[j];
        const CVector &p = o.Vertices[f.v0].Stok, &q = o.Vertices[f.v1].Stok, &r = o.Vertices[f.v2].Stok;
        double ux = (double)q.x - p.x, uy = (double)q.y - p.y, uz = (double)q.z - p.z;
        double wx = (double)r.x - p.x, wy = (double)r.y - p.y, wz = (double)r.z - p.z;
        double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        s += 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
    }
    return s;
}

double segmentDistance(const CVector& p, const CVector& a, const CVector& b)
{
    double ex = (double)b.x - a.x, ey = (double)b.y - a.y, ez = (double)b.z - a.z;
    double px = (double)p.x - a.x, py = (double)p.y - a.y, pz = (double)p.z - a.z;
    double l2 = ex * ex + ey * ey + ez * ez;
    double t = l2 > 0 ? (px * ex + py * ey + pz * ez) / l2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    double dx = px - t * ex, dy = py - t * ey, dz = pz - t * ez;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The largest distance from a vertex of the cut to the source: a kept vertex is a source vertex,
// a new one lies on a source edge.
double worstOffEdge(CObject3D* src, const CObject3D& r)
{
    double worst = 0;
    for (int i = 0; i < r.nVertices; i++) {
        const CVector& p = r.Vertices[i].Stok;
        double best = 1e300;
        for (int j = 0; j < src->nFaces && best > 0; j++) {
            const CFace& f = src->Faces[j];
            const int v[3] = {f.v0, f.v1, f.v2};
            for (int e = 0; e < 3; e++)
                best = std::min(best, segmentDistance(p, src->Vertices[v[e]].Stok, src->Vertices[v[(e + 1) % 3]].Stok));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

}  // namespace

// A plane along a mesh edge far from the origin leaves a corner just off the plane; the
// crossing must still fall on its edge and the cut keep the exact area.
TEST(CutPlane, ObliquePlaneAlongAnEdgeFarFromTheOrigin)
{
    CObject3D* tri = fixtures::make({{10001.2324f, 10001.8662f, 0}, {10001.7324f, 10001, 0}, {10000, 10000, 0}}, {{0, 1, 2}});
    const float a = 0.866024792f, b = 0.500001073f, d = -13662.2588f;
    CObject3D r = CutPlane(*tri, a, b, 0, d);
    shapecheck::checkValid(&r, false);
    EXPECT_LT(worstOffEdge(tri, r), 0.01);
    EXPECT_NEAR(areaD(r), keptAreaExact(tri, a, b, 0, d), 1e-3);
    r.Free();
    fixtures::destroy(tri);

    // A 20 x 20 grid of unit cells at (500, 350), turned by 30 degrees and cut along its middle.
    const int n = 20;
    const float ca = std::cos(0.5235988f), sa = std::sin(0.5235988f);
    CObject3D* g = new CObject3D;
    g->Init((n + 1) * (n + 1), 2 * n * n);
    std::memset(static_cast<void*>(g->Vertices), 0, sizeof(CVertex) * (n + 1) * (n + 1));
    std::memset(static_cast<void*>(g->Faces), 0, sizeof(CFace) * 2 * n * n);
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++)
            g->Vertices[i * (n + 1) + j].Stok.Init(500 + ca * j - sa * i, 350 + sa * j + ca * i, 0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            int e = i * (n + 1) + j;
            g->Faces[2 * (i * n + j)].Init(e, e + 1, e + n + 2);
            g->Faces[2 * (i * n + j) + 1].Init(e, e + n + 2, e + n + 1);
        }
    g->SetFaces();
    const CVector mid = g->Vertices[10].Stok;  // the middle line runs through j = 10
    r = CutPlane(*g, ca, sa, 0, -(ca * mid.x + sa * mid.y));
    EXPECT_NEAR(areaD(r), 200.0, 200.0 * 1e-4);
    EXPECT_LT(worstOffEdge(g, r), 1e-3);
    r.Free();
    fixtures::destroy(g);
}

// Random oblique cuts of grids, spheres and tori from 0.001 to 100000 in size, placed up to a
// hundred sizes from the origin (beyond that a float position no longer holds the shape), some
// through a mesh edge: every new vertex lies on its source edge and the kept area is the exact
// one within 1e-4.
TEST(CutPlane, RandomObliqueCutsKeepTheExactArea)
{
    const int perShape = KESTOMAR_ADDRESS_CHECKED ? 25 : 100;
    unsigned seed = 12345;
    auto rnd = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (double)((seed >> 8) & 0xFFFFFF) / 16777216.0;
    };
    for (int shape = 0; shape < 3; shape++)
        for (int iter = 0; iter < perShape; iter++) {
            CObject3D* o = new CObject3D;
            if (shape == 0) o->FlatGrid(1, 1, 12);
            else if (shape == 1) o->Sphere(0.5f, 14);
            else o->Tore(0.35f, 0.15f, 12);
            const double size = std::pow(10.0, -3.0 + 8.0 * rnd());
            double off[3];
            for (double& x : off) x = (rnd() * 2 - 1) * size * 100 * rnd();
            // A random rotation from three angles.
            double ax = rnd() * 6.28, ay = rnd() * 6.28, az = rnd() * 6.28;
            double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az), sz = std::sin(az);
            for (int i = 0; i < o->nVertices; i++) {
                CVector& p = o->Vertices[i].Stok;
                double x = p.x, y = p.y, z = p.z, t;
                t = cx * y - sx * z; z = sx * y + cx * z; y = t;
                t = cy * x + sy * z; z = -sy * x + cy * z; x = t;
                t = cz * x - sz * y; y = sz * x + cz * y; x = t;
                p.Init((float)(x * size + off[0]), (float)(y * size + off[1]), (float)(z * size + off[2]));
            }
            // The plane: through a mesh edge every third case, else through a point near the middle.
            double nx = rnd() * 2 - 1, ny = rnd() * 2 - 1, nz = rnd() * 2 - 1;
            CVector p0;
            if (iter % 3 == 0) {
                const CFace& f = o->Faces[(int)(rnd() * o->nFaces) % o->nFaces];
                const CVector &A = o->Vertices[f.v0].Stok, &B = o->Vertices[f.v1].Stok;
                double ex = (double)B.x - A.x, ey = (double)B.y - A.y, ez = (double)B.z - A.z;
                double qx = ey * nz - ez * ny, qy = ez * nx - ex * nz, qz = ex * ny - ey * nx;
                nx = qx, ny = qy, nz = qz;
                p0 = A;
            } else {
                const CVector& c = o->Vertices[(int)(rnd() * o->nVertices) % o->nVertices].Stok;
                p0.Init((float)((c.x - off[0]) * 0.5 + off[0]), (float)((c.y - off[1]) * 0.5 + off[1]),
                        (float)((c.z - off[2]) * 0.5 + off[2]));
            }
            double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (nl == 0) {
                o->Free();
                delete o;
                continue;
            }
            const float a = (float)(nx / nl), b = (float)(ny / nl), c = (float)(nz / nl);
            const float d = (float)(-((double)a * p0.x + (double)b * p0.y + (double)c * p0.z));
            SCOPED_TRACE("shape " + std::to_string(shape) + " case " + std::to_string(iter) + " size " + std::to_string(size));
            CObject3D r = CutPlane(*o, a, b, c, d);
            shapecheck::checkValid(&r, false);
            const double total = areaD(*o), exact = keptAreaExact(o, a, b, c, d);
            const double coord = std::max(std::fabs(off[0]), std::max(std::fabs(off[1]), std::fabs(off[2]))) + size;
            EXPECT_LT(worstOffEdge(o, r), 1e-5 * size + 4e-7 * coord);
            EXPECT_NEAR(areaD(r), exact, 1e-4 * std::max(exact, 0.01 * total));
            r.Free();
            o->Free();
            delete o;
        }
}
