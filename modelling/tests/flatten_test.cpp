// Edge flattening of grid meshes: the side the border goes to, the falloff, the variants' border
// moves, the free-border filter and its test, and the properties on a cube and a rough grid.
#include "modelfixtures.h"

#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/flatten.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace mfix;

namespace {

using Height = std::function<float(int i, int j)>;

CObject3D* grid(int n, int m, float s, const Height& h, float x0 = 0.0f) { return heightGrid(n, m, s, h, x0); }

// a and b in one object, b's vertices after a's; both released.
CObject3D* merged(CObject3D* a, CObject3D* b)
{
    CObject3D* o = new CObject3D;
    o->Init(a->nVertices + b->nVertices, a->nFaces + b->nFaces);
    std::memcpy(static_cast<void*>(o->Vertices), a->Vertices, sizeof(CVertex) * a->nVertices);
    std::memcpy(static_cast<void*>(o->Vertices + a->nVertices), b->Vertices, sizeof(CVertex) * b->nVertices);
    std::memcpy(static_cast<void*>(o->Faces), a->Faces, sizeof(CFace) * a->nFaces);
    for (int f = 0; f < b->nFaces; f++) {
        CFace& F = o->Faces[a->nFaces + f];
        F = b->Faces[f];
        F.Init(F.v0 + a->nVertices, F.v1 + a->nVertices, F.v2 + a->nVertices);
    }
    ReleaseObject(a);
    ReleaseObject(b);
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

// The height at (x, z) of the result's vertices there (every copy agrees), NaN when none.
float heightAt(CObject3D* o, float x, float z)
{
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        if (std::fabs(p.x - x) < 1e-4f && std::fabs(p.z - z) < 1e-4f) return p.y;
    }
    return NAN;
}

bool onRim(const CVector& p, float x1, float z1)
{
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-4f; };
    return near(p.x, 0) || near(p.z, 0) || near(p.x, x1) || near(p.z, z1);
}

}  // namespace

// The side and the falloff, by cases: a flat grid does not move; a rim at mixed heights goes to
// the box maximum in y (the bottom), interior vertices within R follow by 1 - d / R and those at R
// or more stay; the variants move the border by their rule.
TEST(FlattenEdges, SideFalloffAndVariants)
{
    // 10 x 10 cells of 1: diagonal over the rim heights 0..6 is sqrt(200 + 36), R = 0.075 of it.
    const Height rough = [](int i, int j) {
        if (i == 0 || j == 0 || i == 10 || j == 10) return (float)((i + j) % 7);  // rim 0..6
        return 3.0f;
    };
    struct Case {
        const char* name;
        std::function<void(CObject3D*)> run;
        std::function<float(float)> rim;  // where a rim vertex at height c goes
        float fraction;                  // of the diagonal: the falloff radius
    };
    const std::vector<Case> cases = {
        {"plain", [](CObject3D* o) { FlattenEdges(o, 0); }, [](float) { return 6.0f; }, 0.075f},
        {"short", [](CObject3D* o) { FlattenEdgesShort(o, 0); }, [](float) { return 6.0f; }, 0.015f},
        {"factor 2", [](CObject3D* o) { FlattenEdges(o, 2.0f, 0); }, [](float) { return 6.0f; }, 0.15f},
        {"half", [](CObject3D* o) { FlattenEdgesT(o, 1.0f, 0, 0.5f); }, [](float c) { return c + 0.5f * (6 - c); },
         0.075f},
        {"third", [](CObject3D* o) { FlattenEdgesAverage(o, 1, 0); }, [](float c) { return (2 * c + 3) / 3; }, 0.075f},
        {"average", [](CObject3D* o) { FlattenEdgesAverage(o, 0, 0); }, [](float) { return 3.0f; }, 0.075f},
        {"zero", [](CObject3D* o) { FlattenEdgesZero(o, 0); }, [](float) { return 6.0f; }, 0.075f},
        {"short zero", [](CObject3D* o) { FlattenEdgesShortZero(o, 0); }, [](float) { return 6.0f; }, 0.015f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = grid(10, 10, 1.0f, rough);
        ASSERT_LT(o->Faces[0].Norm.y, 0.0f);
        const float R = c.fraction * std::sqrt(236.0f);
        c.run(o);
        EXPECT_EQ(o->nVertices, 121);
        EXPECT_EQ(o->Modified, 1);
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            const int gi = (int)std::lround(v.Stok.x), gj = (int)std::lround(v.Stok.z);
            const float before = rough(gi, gj);
            if (onRim(v.Stok, 10, 10)) {
                EXPECT_NEAR(v.Stok.y, c.rim(before), 1e-4f) << gi << " " << gj;
                EXPECT_EQ(v.tag2, 1);
                continue;
            }
            EXPECT_EQ(v.tag2, 0);
            const float d = std::fmin(std::fmin(gi, 10 - gi), std::fmin(gj, 10 - gj));
            if (d >= R) {
                EXPECT_FLOAT_EQ(v.Stok.y, before) << gi << " " << gj;
            } else if (c.rim(0) == c.rim(6)) {  // one rim height: the target does not matter
                const float w = 1.0f - d / R;
                EXPECT_NEAR(v.Stok.y, before + w * (c.rim(0) - before), 1e-4f) << gi << " " << gj;
            }
        }
        ReleaseObject(o);
    }
    // A flat grid facing up: the border is already at its box maximum; nothing moves.
    CObject3D* flat = grid(6, 6, 1.0f, [](int, int) { return 2.0f; });
    FlattenEdges(flat, 1);
    for (int i = 0; i < flat->nVertices; i++) EXPECT_FLOAT_EQ(flat->Vertices[i].Stok.y, 2.0f);
    ReleaseObject(flat);
    // Facing down (winding reversed): the border goes to the box minimum instead.
    CObject3D* down = grid(10, 10, 1.0f, rough);
    down->InverseOrientation();
    down->CalculateNormals(-1);
    ASSERT_GT(down->Faces[0].Norm.y, 0.0f);
    FlattenEdges(down, 0);
    EXPECT_FLOAT_EQ(heightAt(down, 0, 3), 0.0f);
    EXPECT_FLOAT_EQ(heightAt(down, 10, 10), 0.0f);
    ReleaseObject(down);
}

// Meshes where nothing moves: closed (no open edge), without a thin axis, without red-marked
// faces for the Zero variants, without faces. Each but the empty one comes back welded.
TEST(FlattenEdges, NothingToMove)
{
    CObject3D* box = cube(2.0f);
    const int before = box->nVertices;
    FlattenEdges(box, 1);
    EXPECT_LE(box->nVertices, before);
    EXPECT_EQ(box->nVertices, 8);
    for (int i = 0; i < box->nVertices; i++) {
        const CVector& p = box->Vertices[i].Stok;
        EXPECT_FLOAT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(p.y), 1.0f);
        EXPECT_EQ(box->Vertices[i].tag2, 0);
    }
    ReleaseObject(box);

    // x and z extents 4, y extent 4: no strictly thinnest axis.
    const Height tall = [](int i, int j) { return (i == 2 && j == 2) ? -4.0f : 0.0f; };
    CObject3D* cube4 = grid(4, 4, 1.0f, tall);
    FlattenEdges(cube4, 0);
    EXPECT_FLOAT_EQ(heightAt(cube4, 2, 2), -4.0f);
    EXPECT_EQ(cube4->nVertices, 25);
    ReleaseObject(cube4);

    // No red marking: the Zero variants find no border.
    const Height rim = [](int i, int j) { return (i == 0 || j == 0) ? -1.0f : 0.0f; };
    CObject3D* grey = grid(5, 5, 1.0f, rim);
    for (int i = 0; i < grey->nVertices; i++) grey->Vertices[i].Diffuse.r = 0.5f;
    FlattenEdgesZero(grey, 1);
    EXPECT_FLOAT_EQ(heightAt(grey, 0, 3), -1.0f);
    FlattenEdgesShortZero(grey, 1);
    EXPECT_FLOAT_EQ(heightAt(grey, 0, 3), -1.0f);
    ReleaseObject(grey);

    CObject3D* empty = new CObject3D;
    FlattenEdges(empty, 0);
    FlattenEdgesPob(empty, 0);
    EXPECT_EQ(empty->nFaces, 0);
    delete empty;
}

// Two grids meeting along x = 4, one surface wound one way, 0.002 apart: the weld (1e-5) keeps them
// apart, the seam test (squared distance below 1e-5) sees them touch. With the filter (mode 1, and every non-zero mode of the Zero variants) the meeting line is a seam and
// stays; without it (modes 0 and 2 of FlattenEdges) it is flattened too.
TEST(FlattenEdges, TwoPartFilter)
{
    auto twoParts = [] {
        const Height a = [](int i, int) { return i == 4 ? -0.5f : 0.0f; };
        const Height b = [](int i, int) { return i == 0 ? -0.5f : 0.0f; };
        return merged(grid(4, 4, 1.0f, a), grid(4, 4, 1.0f, b, 4.002f));
    };
    struct Case {
        const char* name;
        std::function<void(CObject3D*)> run;
        bool seamFlattened;
    };
    const std::vector<Case> cases = {
        {"mode 1", [](CObject3D* o) { FlattenEdges(o, 1); }, false},
        {"mode 0", [](CObject3D* o) { FlattenEdges(o, 0); }, true},
        {"mode 2", [](CObject3D* o) { FlattenEdges(o, 2); }, true},
        {"zero mode 2", [](CObject3D* o) { FlattenEdgesZero(o, 2); }, false},
        {"zero mode 0", [](CObject3D* o) { FlattenEdgesZero(o, 0); }, true},
        {"average mode 2", [](CObject3D* o) { FlattenEdgesAverage(o, 0, 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = twoParts();
        c.run(o);
        EXPECT_EQ(o->nVertices, 50);  // the seam's two copies stay apart
        // Average: the border goes to the box centre along y, -0.25.
        const float side = std::string(c.name).find("average") == 0 ? -0.25f : 0.0f;
        for (int j = 1; j < 4; j++) {
            for (int i = 0; i < o->nVertices; i++) {
                const CVector& p = o->Vertices[i].Stok;
                if (std::fabs(p.x - 4) > 3e-3f || std::fabs(p.z - j) > 1e-4f) continue;
                EXPECT_FLOAT_EQ(p.y, c.seamFlattened ? side : -0.5f) << j;
            }
        }
        EXPECT_FLOAT_EQ(heightAt(o, 4, 0), side);  // the seam's ends are on the outer rim
        ReleaseObject(o);
    }
}

// The oriented variant measures the thin axis in the mesh's own frame: a rough grid turned 90
// degrees about z (thin along x) has its rim pulled flat along its own normal.
TEST(FlattenEdges, OrientedFrame)
{
    const Height rough = [](int i, int j) {
        if (i == 0 || j == 0 || i == 10 || j == 10) return (float)((i + j) % 3) * 0.3f;
        return 0.3f;
    };
    CObject3D* o = grid(10, 10, 1.0f, rough);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p = vmake(-p.y, p.x, p.z);  // y becomes x
    }
    o->CalculateNormals(-1);
    FlattenEdgesPob(o, 0);
    EXPECT_EQ(o->nVertices, 121);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        ASSERT_FALSE(std::isnan(v.Stok.x));
        if (!v.tag2) continue;
        lo = std::fmin(lo, v.Stok.x);
        hi = std::fmax(hi, v.Stok.x);
    }
    EXPECT_LT(hi - lo, 0.05f);  // the rim lies in one plane across the thin axis
    ReleaseObject(o);
}

// The free-border test: coincident ends, a neighbour at right angles, a reversed overlapping edge.
TEST(FlattenEdges, CheckFaceEdge)
{
    // Faces 0 and 1 share the edge (0,0,0)-(1,0,0) by position, wound opposite; face 2 meets the
    // end (1,0,0) with edges at right angles to it.
    CObject3D* o = new CObject3D;
    o->Init(9, 3);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 9);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 3);
    const CVector p[9] = {vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1), vmake(1, 0, 0), vmake(0, 0, 0),
                          vmake(0, 0, -1), vmake(1, 0, 0), vmake(1, 0, 2), vmake(1, 2, 0)};
    for (int i = 0; i < 9; i++) o->Vertices[i].Stok = p[i];
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(3, 4, 5);
    o->Faces[2].Init(6, 7, 8);
    o->SetFaces();
    CVector a = vmake(0, 0, 0), b = vmake(1, 0, 0), c = vmake(1, 0, 0), z = vmake(1, 0, 1);
    EXPECT_FALSE(CheckFaceEdge(o, a, b, 0));  // face 1 runs back along it
    EXPECT_TRUE(CheckFaceEdge(o, b, c, 0));   // coincident ends
    EXPECT_TRUE(CheckFaceEdge(o, c, z, 0));   // met at (1,0,0) square or the same way only
    o->Faces[1].Init(4, 3, 5);                // face 1 now runs the same way
    o->SetFaces();
    EXPECT_TRUE(CheckFaceEdge(o, a, b, 0));
    // A steep border edge (a terrain's, up 8.75 over 1 along z) and an inner edge from its end
    // running down as steeply half a unit beside its line: no seam.
    const CVector steep[3] = {vmake(64, -20.25f, -58), vmake(64, -11.5f, -59), vmake(63.5f, -25, -58.5f)};
    for (int i = 0; i < 3; i++) o->Vertices[6 + i].Stok = steep[i];
    o->Faces[2].Init(7, 8, 6);
    o->SetFaces();
    CVector s0 = steep[0], s1 = steep[1];
    EXPECT_TRUE(CheckFaceEdge(o, s0, s1, 0));
    ReleaseObject(o);
}

// Properties on a rough grid, for the plain and short radii and both filters: border vertices end
// exactly on the side, no vertex moves farther than R from the border, no coordinate but y moves.
TEST(FlattenEdges, BorderOnSideAndNothingMovedBeyondR)
{
    const Height bumpy = [](int i, int j) { return std::sin(i * 0.7f) * std::cos(j * 0.45f) * 1.5f; };
    for (int mode = 0; mode < 2; mode++)
        for (float fraction : {FLATTEN_FALLOFF, FLATTEN_FALLOFF_SHORT}) {
            CObject3D* o = grid(30, 24, 0.5f, bumpy);
            CVector mn, mx;
            Box(o, mn, mx);
            const float R = fraction * vsub(mx, mn).Norme();
            if (fraction == FLATTEN_FALLOFF) FlattenEdges(o, mode);
            else FlattenEdgesShort(o, mode);
            for (int i = 0; i < o->nVertices; i++) {
                const CVertex& v = o->Vertices[i];
                const int gi = (int)std::lround(v.Stok.x * 2), gj = (int)std::lround(v.Stok.z * 2);
                ASSERT_NEAR(v.Stok.x * 2, gi, 1e-4f);
                ASSERT_NEAR(v.Stok.z * 2, gj, 1e-4f);
                const bool border = gi == 0 || gj == 0 || gi == 30 || gj == 24;
                EXPECT_EQ(v.tag2, border ? 1 : 0);
                if (border) {
                    EXPECT_EQ(v.Stok.y, mx.y) << std::hexfloat << v.Stok.y << " " << mx.y;
                    continue;
                }
                const float d = 0.5f * std::fmin(std::fmin(gi, 30 - gi), std::fmin(gj, 24 - gj));
                if (d >= R) {
                    EXPECT_EQ(v.Stok.y, bumpy(gi, gj));
                }
            }
            ReleaseObject(o);
        }
}
