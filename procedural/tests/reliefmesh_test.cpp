// Procedural relief mesh: the limits, the pinned base corners and borders, the lift by the
// relief tiled over the mapping, and the editor's action on the current object through the hook.
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "modelling/spray.h"
#include "procedural/reliefmesh.h"
#include "procedural/tests/heightgrid.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

float bumps(float x, float z) { return 0.5f + 0.5f * std::sin(6.28f * x) * std::sin(6.28f * z); }

// A tilted square of 2 x 2 quads (8 faces), 4 wide, mapped u = x / 4, v = z / 4; its box has
// volume.
CObject3D* tiltedSquare()
{
    CObject3D* o = heightGrid(2, 1.0f, [](float, float z) { return 0.5f * z; });
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Map.Init(v.Stok.x, v.Stok.z);
        v.Stok.Init(4 * v.Stok.x, 2 * v.Stok.y, 4 * v.Stok.z);
    }
    o->CalculateNormals(-1);
    return o;
}

// The settings of the procedural mesh while a test runs.
struct Settings {
    int saved[4];
    Settings(int scale, int grid, int decal, int keep)
        : saved{pmesh_var_scale, pmesh_var_grid, pmesh_var_decal, pmesh_var_keepmapping}
    {
        pmesh_var_scale = scale;
        pmesh_var_grid = grid;
        pmesh_var_decal = decal;
        pmesh_var_keepmapping = keep;
    }
    ~Settings()
    {
        pmesh_var_scale = saved[0];
        pmesh_var_grid = saved[1];
        pmesh_var_decal = saved[2];
        pmesh_var_keepmapping = saved[3];
    }
};

// Signed distance of p from the plane of the tilted square (its normal as the mesh computes it).
float fromPlane(const CObject3D* base, const CVector& p)
{
    const CVector n = base->Faces[0].Norm, q = base->Vertices[0].Stok;
    return (p.x - q.x) * n.x + (p.y - q.y) * n.y + (p.z - q.z) * n.z;
}

GTEST_TEST(ReliefMesh, LimitsGiveNull)
{
    Settings s(1000, 10, 100, 1);
    CObject3D* relief = heightGrid(4, 1.0f, bumps);
    // 2001 faces: null, the base untouched.
    CObject3D* big = heightGrid(32, 1.0f, bumps);
    big->nFaces = 2001;
    std::vector<CFace> before(big->Faces, big->Faces + 2001);
    EXPECT_EQ(ProceduralReliefMesh(big, relief), nullptr);
    EXPECT_EQ(std::memcmp(before.data(), big->Faces, sizeof(CFace) * 2001), 0);
    big->nFaces = 2 * 32 * 32;
    fixtures::destroy(big);
    // No grid, or a mapping spanning more than 1000 grid lines.
    CObject3D* base = tiltedSquare();
    pmesh_var_grid = 0;
    EXPECT_EQ(ProceduralReliefMesh(base, relief), nullptr);
    pmesh_var_grid = 10;
    for (int i = 0; i < base->nVertices; i++) base->Vertices[i].Map.y *= 300.0f;
    EXPECT_EQ(ProceduralReliefMesh(base, relief), nullptr);
    fixtures::destroy(base);
    fixtures::destroy(relief);
}

GTEST_TEST(ReliefMesh, CornersAndBordersStayLiftedInside)
{
    const struct {
        int scale, decal;
        bool relief;  // the lift varies with the relief, else it is the offset alone
    } cases[] = {{1000, 100, true}, {500, 100, false}, {1000, 0, true}};
    for (const auto& c : cases) {
        Settings s(c.scale, 10, c.decal, 1);
        CObject3D* relief = heightGrid(8, 1.0f, bumps);
        CObject3D* base = tiltedSquare();
        CObject3D* o = ProceduralReliefMesh(base, relief);
        ASSERT_NE(o, nullptr);
        EXPECT_GT(o->nFaces, 100);
        const float e = c.decal * 0.002f;
        // The base vertices come first, where they were.
        for (int i = 0; i < base->nVertices; i++) {
            EXPECT_FLOAT_EQ(o->Vertices[i].Stok.x, base->Vertices[i].Stok.x);
            EXPECT_FLOAT_EQ(o->Vertices[i].Stok.y, base->Vertices[i].Stok.y);
            EXPECT_FLOAT_EQ(o->Vertices[i].Stok.z, base->Vertices[i].Stok.z);
        }
        std::set<int> lifts;
        int onBorder = 0;
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            const float d = fromPlane(base, p);
            const float u = o->Vertices[i].Map.x, v = o->Vertices[i].Map.y;
            const bool border = u < 1e-4f || u > 1 - 1e-4f || v < 1e-4f || v > 1 - 1e-4f;
            if (border && std::fabs(d) < 1e-4f) onBorder++;
            const bool tileEdge = u - std::floor(u) < 0.025f || u - std::floor(u) > 0.975f || v - std::floor(v) < 0.025f || v - std::floor(v) > 0.975f;
            if (border || i < base->nVertices || std::fabs(d) < 1e-4f) continue;  // fallback split points stay
            // Rows and crossings move by the lift; the middle rows start from their lifted split
            // point, so theirs can reach twice the offset.
            EXPECT_GE(std::fabs(d), e - 1e-3f) << i;
            if (!c.relief || tileEdge) {
                EXPECT_LE(std::fabs(d), 2 * e + 1e-3f) << i;
            } else {
                lifts.insert((int)std::lround(std::fabs(d) * 100));
            }
        }
        EXPECT_GT(onBorder, 8);  // crossings on the open border stay on the base
        if (c.relief) {
            EXPECT_GT(lifts.size(), 10u);
        }
        std::map<std::pair<int, int>, int> directed;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            directed[{F.v0, F.v1}]++;
            directed[{F.v1, F.v2}]++;
            directed[{F.v2, F.v0}]++;
            ASSERT_TRUE(F.v0 >= 0 && F.v0 < o->nVertices && F.v1 >= 0 && F.v1 < o->nVertices && F.v2 >= 0 && F.v2 < o->nVertices);
            ASSERT_TRUE(F.v0 != F.v1 && F.v1 != F.v2 && F.v0 != F.v2);
        }
        // One orientation throughout, nothing folded over: no directed edge twice.
        for (const auto& d : directed) ASSERT_EQ(d.second, 1);
        fixtures::destroy(o);
        fixtures::destroy(base);
        fixtures::destroy(relief);
    }
}

GTEST_TEST(ReliefMesh, AppliedToTheCurrentObjectThroughTheHook)
{
    Settings s(1000, 10, 100, 1);
    ProceduralHooks();
    ASSERT_EQ(ProceduralMeshHook, ProceduralReliefMesh);
    TOGGLE_ADDED = 0;
    CObject3D* o = tiltedSquare();
    std::strcpy(o->Name, "GROUND");
    o->Coo.Init(1, 2, 3);
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    Bank_Object[0] = heightGrid(8, 1.0f, bumps);
    ApplyProceduralMesh(0);
    CObject3D* r = Scene.WorldObjects[0];
    ASSERT_NE(r, o);
    EXPECT_STREQ(r->Name, "GROUND");
    EXPECT_FLOAT_EQ(r->Coo.z, 3.0f);
    EXPECT_GT(r->nFaces, 100);
    fixtures::destroy(r);
    fixtures::destroy(Bank_Object[0]);
    Bank_Object[0] = nullptr;
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.CurrentWorldObject = -1;
    ProceduralMeshHook = nullptr;
}

}  // namespace
