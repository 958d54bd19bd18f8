// Group mapping from oriented boxes: a flat square spread over the unit square, a tube unrolled
// once around its axis, the seam lift of a face across u = 0, quarter turns, the upright turn,
// and finite mappings on the groups of real scans.
#include "modelfixtures.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "modelling/groupframes.h"

#include <cmath>
#include <vector>

using namespace mfix;

namespace {

// An n x n grid of the square [-1, 1]^2 in the plane y = 0, all faces of tag 1.
CObject3D* square(int n)
{
    CObject3D* o = new CObject3D;
    o->FlatGrid(2, 2, n);
    placed(o);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    o->Radius = o->CalculateRadius();
    return o;
}

// An open tube of radius 1 along y from -2 to 2, `seg` segments round, its rings sharing no seam
// vertex (the last segment closes on the first column), all faces of tag 1.
CObject3D* tube(int seg, int rings)
{
    CObject3D* o = new CObject3D;
    o->Init(seg * (rings + 1), 2 * seg * rings);
    for (int r = 0; r <= rings; r++)
        for (int s = 0; s < seg; s++) {
            const float a = 6.2831853f * (float)s / (float)seg;
            o->Vertices[r * seg + s].Stok = vmake(std::sin(a), -2 + 4.0f * (float)r / (float)rings, std::cos(a));
        }
    int f = 0;
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < seg; s++) {
            const int a = r * seg + s, b = r * seg + (s + 1) % seg, c = a + seg, d = b + seg;
            o->Faces[f++].Init(a, b, d);
            o->Faces[f++].Init(a, d, c);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    placed(o);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    o->Radius = o->CalculateRadius();
    return o;
}

std::vector<CVector2> cornersOf(const CFace& F) { return {F.mp0, F.mp1, F.mp2}; }

bool finiteIn01(const CVector2& m) { return std::isfinite(m.x) && std::isfinite(m.y) && m.x >= 0 && m.x <= 1 && m.y >= 0 && m.y <= 1; }

}  // namespace

TEST(GroupFrames, FlatSquareFillsTheUnitSquare)
{
    CObject3D* o = square(4);
    EXPECT_EQ(IsPlanarTag(o, 1), 1);
    float s1 = 0, s2 = 0;
    OrientedMappingTag(o, 1, 1, &s1, &s2);
    EXPECT_TRUE(std::isfinite(s1) && std::isfinite(s2) && s1 > 0 && s2 > 0);
    float lo[2] = {1, 1}, hi[2] = {0, 0};
    for (int j = 0; j < o->nFaces; j++)
        for (const CVector2& m : cornersOf(o->Faces[j])) {
            ASSERT_TRUE(finiteIn01(m)) << j;
            lo[0] = std::min(lo[0], m.x);
            lo[1] = std::min(lo[1], m.y);
            hi[0] = std::max(hi[0], m.x);
            hi[1] = std::max(hi[1], m.y);
        }
    // Up to the 0.001 margins on a side of 2.
    for (int k = 0; k < 2; k++) {
        EXPECT_NEAR(lo[k], 0.0f, 6e-4f);
        EXPECT_NEAR(hi[k], 1.0f, 6e-4f);
    }
    release(o);
}

TEST(GroupFrames, TubeUnrolledOnceAroundItsAxis)
{
    CObject3D* o = tube(16, 4);
    EXPECT_EQ(IsPlanarTag(o, 1), 0);
    float s1 = 0, s2 = 0;
    OrientedMappingTag(o, 1, 0, &s1, &s2);
    EXPECT_TRUE(std::isfinite(s1) && std::isfinite(s2));
    float ulo = 1, uhi = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& F = o->Faces[j];
        float flo = 1, fhi = 0;
        int k = 0;
        for (const CVector2& m : cornersOf(F)) {
            ASSERT_TRUE(finiteIn01(m)) << j;
            flo = std::min(flo, m.x);
            fhi = std::max(fhi, m.x);
            // v follows the height along the tube (either way round).
            const float y = o->Vertices[k == 0 ? F.v0 : k == 1 ? F.v1 : F.v2].Stok.y;
            const float t = (y + 2) / 4;
            EXPECT_NEAR(std::min(std::fabs(m.y - t), std::fabs(m.y - (1 - t))), 0.0f, 2e-3f) << j;
            k++;
        }
        // A face spans one segment of 16, the one across the seam included.
        EXPECT_LT(fhi - flo, 1.5f / 16) << j;
        ulo = std::min(ulo, flo);
        uhi = std::max(uhi, fhi);
    }
    EXPECT_NEAR(ulo, 0.0f, 1e-5f);
    EXPECT_NEAR(uhi, 1.0f, 1e-5f);
    release(o);
}

// One face with u 0.04, 0.95, 0.5 round the y axis: the low corner goes round once more (1.04),
// then the face is stretched over [0, 1]; at 0.06 (corners 0.89 apart) nothing is lifted.
TEST(GroupFrames, SeamLiftOfAFace)
{
    struct Case {
        float u0;
        float want[3];
    };
    const Case cases[] = {{0.04f, {1.0f, 0.45f / 0.54f, 0.0f}}, {0.06f, {0.0f, 1.0f, 0.44f / 0.89f}}};
    for (const Case& c : cases) {
        CObject3D* o = new CObject3D;
        o->Init(3, 1);
        const float u[3] = {c.u0, 0.95f, 0.5f};
        for (int k = 0; k < 3; k++) {
            const double a = 6.283185307179586 * u[k];
            o->Vertices[k].Stok = vmake((float)std::sin(a), (float)k, (float)std::cos(a));
        }
        o->Faces[0].Init(0, 1, 2);
        o->Faces[0].tag = 3;
        o->SetFaces();
        CMatrix M;
        M.Id();
        CylindricalMapping(o, 3, M);
        const std::vector<CVector2> m = cornersOf(o->Faces[0]);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(m[(size_t)k].x, c.want[k], 1e-4f) << c.u0 << " " << k;
        release(o);
    }
}

TEST(GroupFrames, QuarterTurns)
{
    struct Case {
        int a;
        float u, v;
    };
    const Case cases[] = {{-1, 0.2f, 0.3f}, {0, 0.7f, 0.2f}, {1, 0.8f, 0.7f}, {2, 0.3f, 0.8f}, {3, 0.2f, 0.3f}, {7, 0.2f, 0.3f}, {8, 0.7f, 0.2f}};
    for (const Case& c : cases) {
        CVector2 m;
        m.Init(0.2f, 0.3f);
        rotateMap(m, c.a);
        EXPECT_NEAR(m.x, c.u, 1e-6f) << c.a;
        EXPECT_NEAR(m.y, c.v, 1e-6f) << c.a;
    }
    EXPECT_EQ(Upie(vmake(1, 2, 3)).y, -2.0f);
    EXPECT_EQ(Upie(vmake(1, -2, 3)).x, 1.0f);
}

// A standing slab along y: mapped along its length and turned so that the corners at the top of
// the mapping lie above the centre (toward -y) after the chosen turn.
TEST(GroupFrames, UprightMapping)
{
    CObject3D* o = new CObject3D;
    o->Cube(1, 6, 0.2f);
    placed(o);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 2;
    o->Radius = o->CalculateRadius();
    OrientedMappingTagUp(o, 2, 1);
    float vlo = 1, vhi = 0;
    for (int j = 0; j < o->nFaces; j++)
        for (const CVector2& m : cornersOf(o->Faces[j])) {
            ASSERT_TRUE(finiteIn01(m)) << j;
            vlo = std::min(vlo, m.y);
            vhi = std::max(vhi, m.y);
        }
    EXPECT_GT(vhi - vlo, 0.9f);
    // With the flag off the mapping stays.
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].mp0.Init(0.25f, 0.25f);
    OrientedMappingTagUp(o, 2, 0);
    for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].mp0.x, 0.25f);
    release(o);
}

// Every group of a scan cut by the flood of shared edges into pieces: finite mappings in [0, 1]
// for every mode, and positive finite tile scales.
TEST(GroupFrames, GroupsOfScans)
{
    for (const char* name : {"elephant", "knot", "hand"}) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        o->Radius = o->CalculateRadius();
        // Pieces: faces grouped by a coarse grid over their centres.
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& F = o->Faces[j];
            const CVector c = vscale(vadd(vadd(o->Vertices[F.v0].Stok, o->Vertices[F.v1].Stok), o->Vertices[F.v2].Stok), 1.0f / 3);
            const int cell = (int)std::floor(c.x / o->Radius * 2) + 4 * (int)std::floor(c.y / o->Radius * 2);
            o->Faces[j].tag = 100 + cell;
        }
        for (int g = 100 - 20; g < 100 + 20; g++) {
            bool present = false;
            for (int j = 0; j < o->nFaces; j++) present |= o->Faces[j].tag == g;
            if (!present) continue;
            for (int mode = 0; mode < 3; mode++) {
                float s1 = 1, s2 = 1;
                if (mode == 2) {
                    OrientedMappingTagUp(o, g, 1);
                } else {
                    OrientedMappingTag(o, g, mode, &s1, &s2);
                }
                EXPECT_TRUE(std::isfinite(s1) && std::isfinite(s2) && s1 > 0 && s2 > 0) << name << " " << g;
                for (int j = 0; j < o->nFaces; j++) {
                    if (o->Faces[j].tag != g) continue;
                    for (const CVector2& m : cornersOf(o->Faces[j])) ASSERT_TRUE(finiteIn01(m)) << name << " " << g << " " << mode;
                }
            }
        }
        cgalmesh::Release(o);
    }
}
