// The scripts' ray tests against objects: the segment-triangle routine against a double-precision
// cast, the stage and wall tests with their floor choice, the quarter tiles, the segment-box test,
// the reflection, clones and tagged objects; the object names and the clipping margins; the
// generator command lines and the scene clean-up; particles from faces and FBX files of the
// scene. A real mesh (libcgal-demo's fandisk) serves as a floor.
#include <gtest/gtest.h>

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "fx/particleengine.h"
#include "fx/particles.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/import.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "modelling/replicate.h"
#include "scene/scriptpaths.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "scriptlib/script_collide.h"
#include "scriptlib/script_emission.h"
#include "scriptlib/script_fbx.h"
#include "scriptlib/script_gencommands.h"
#include "scriptlib/script_names.h"
#include "scriptlib/script_queries.h"
#include "scriptlib/script_vars.h"
#include "scriptlib/tests/scriptruns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using fixtures::V;

// Each face's radius (the largest distance of its corners from their mean), which a script start
// computes for every object of the scene.
void faceRadii(CObject3D* o) {
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        const CVector m = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f);
        float r2 = 0;
        for (CVertex* v : f.vp) r2 = std::fmax(r2, vdist2(v->Stok, m));
        f.coef = std::sqrt(r2);
    }
}

// Horizontal squares [x0, x1] x [z0, z1], one per height in ys, two triangles each, facing up
// (-y) or down; texture number tex.
CObject3D* floors(const std::vector<float>& ys, float x0 = -1, float x1 = 1, float z0 = -1, float z1 = 1, bool up = true, short tex = 0) {
    CObject3D* o = new CObject3D;
    o->Init(4 * (int)ys.size(), 2 * (int)ys.size());
    for (size_t k = 0; k < ys.size(); k++) {
        const float y = ys[k];
        const CVector c[4] = {V(x0, y, z0), V(x1, y, z0), V(x1, y, z1), V(x0, y, z1)};
        for (int i = 0; i < 4; i++) o->Vertices[4 * k + i].Stok = c[i];
        const int b = 4 * (int)k;
        if (up) {
            o->Faces[2 * k].Init(b, b + 2, b + 1);
            o->Faces[2 * k + 1].Init(b, b + 3, b + 2);
        } else {
            o->Faces[2 * k].Init(b, b + 1, b + 2);
            o->Faces[2 * k + 1].Init(b, b + 2, b + 3);
        }
        o->Faces[2 * k].nT = o->Faces[2 * k + 1].nT = tex;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Calculate();
    faceRadii(o);
    return o;
}

// A flat square tile [0, size]^2 at y = 0 of cells x cells squares, facing up.
CObject3D* tileGrid(int cells, float size) {
    CObject3D* o = new CObject3D;
    const int n = cells + 1;
    o->Init(n * n, 2 * cells * cells);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < n; k++) o->Vertices[i * n + k].Stok = V(size * (float)k / (float)cells, 0, size * (float)i / (float)cells);
    int f = 0;
    for (int i = 0; i < cells; i++)
        for (int k = 0; k < cells; k++) {
            const int a = i * n + k, b = a + 1, c = a + n + 1, d = a + n;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(a, d, c);
        }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Calculate();
    faceRadii(o);
    return o;
}

// One triangle through (0, 0, 0), (1, 0, 0) and (0, 0, 1) bent so that its normal's y is ny (a
// wall for |ny| below 0.3): the triangle's third corner is raised.
CObject3D* slanted(float ny) {
    const float s = std::sqrt(1 - ny * ny) / std::fabs(ny);  // rise per unit along z
    CObject3D* o = fixtures::make({{-1, 0, -1}, {1, 0, -1}, {0, -2 * s, 1}}, {{0, 2, 1}});
    o->CalculateNormals(-1);
    o->Calculate();
    faceRadii(o);
    return o;
}

struct CollideScene : testing::Test {
    ZOR* kept = nullptr;
    std::unique_ptr<ZOR> owned{new ZOR};
    ScriptLoopRuns runs;
    void SetUp() override {
        kept = ActualScene;
        ActualScene = owned.get();
        INTERSECT_UP = 1.0f;
        INTERSECT_DOWN = 100.0f;
        clearResults();
        for (int& n : AddedNavigationLink) n = -1;
    }
    void TearDown() override {
        ZOR& z = *owned;
        for (int i = 0; i < z.NbWorldObjects; i++) fixtures::destroy(z.WorldObjects[i]), z.WorldObjects[i] = nullptr;
        for (int i = 0; i < z.NbAddedObjects; i++) fixtures::destroy(z.AddedObjects[i]), z.AddedObjects[i] = nullptr;
        z.NbWorldObjects = z.NbAddedObjects = 0;
        ActualScene = kept;
        clearResults();
        quarter_raw0 = quarter_raw1 = quarter_raw2 = quarter_raw3 = CVector4{0, 0, 0, 0};
        // The emission colour back to the library's start value, which later tests read.
        COLOR_PARTICLES.Init(1.0f, 1.0f, 1.0f);
        z.Clean();
    }
    static void clearResults() {
        script_vpointI = script_vnormalI = script_vresultI = V(0, 0, 0);
        script_vtI = 0;
        script_vfaceI = script_vaddedI = script_vworldI = -1;
    }
    // Shown, as the objects of a loaded scene are.
    int world(CObject3D* o) {
        owned->WorldVisible[owned->NbWorldObjects] = 1;
        owned->WorldObjects[owned->NbWorldObjects] = o;
        return owned->NbWorldObjects++;
    }
    int added(CObject3D* o) {
        owned->AddedVisible[owned->NbAddedObjects] = 1;
        owned->AddedObjects[owned->NbAddedObjects] = o;
        return owned->NbAddedObjects++;
    }
    // Runs `call` (a call whose result goes to r) with O, d, the zero vectors coo and rot and the
    // tile vectors dec, mini, maxi, bound set by `setup`.
    std::string run(const std::string& setup, const std::string& call) {
        return runs.run("int r;\nvector O;\nvector d;\nvector coo;\nvector rot;\nvector dec;\nvector mini;\nvector maxi;\n"
                        "vector bound;\nvector p;\nchar s[16];\nchar big[160];\n",
                        setup + "r = " + call + ";\n");
    }
    int r() { return runs.global("r").intValue; }
};

// ---------------------------------------------------------------- the segment-triangle routine

// Random triangles and segments: IntersectFaceMatrix agrees with a double-precision cast on hit or
// miss away from the edges, and on the point and fraction within 1e-5 relative.
GTEST_TEST(IntersectFaceMatrix, AgreesWithADoubleCast) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-4, 4);
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    int hits = 0, compared = 0;
    for (int n = 0; n < 4000; n++) {
        double P[3][3], a[3], b[3];
        for (int i = 0; i < 3; i++) {
            o->Vertices[i].Stok2 = V(u(rng), u(rng), u(rng));
            P[i][0] = o->Vertices[i].Stok2.x, P[i][1] = o->Vertices[i].Stok2.y, P[i][2] = o->Vertices[i].Stok2.z;
        }
        CVector A = V(u(rng), u(rng), u(rng)), B = V(u(rng), u(rng), u(rng)), N = V(0, -1, 0);
        a[0] = A.x, a[1] = A.y, a[2] = A.z, b[0] = B.x, b[1] = B.y, b[2] = B.z;
        // The reference: Moller-Trumbore in doubles on the unnormalised direction.
        double D[3], E1[3], E2[3], T[3], p[3], q[3];
        for (int k = 0; k < 3; k++) D[k] = b[k] - a[k], E1[k] = P[1][k] - P[0][k], E2[k] = P[2][k] - P[0][k], T[k] = a[k] - P[0][k];
        const auto cross = [](const double* x, const double* y, double* r) {
            r[0] = x[1] * y[2] - x[2] * y[1], r[1] = x[2] * y[0] - x[0] * y[2], r[2] = x[0] * y[1] - x[1] * y[0];
        };
        const auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        cross(D, E2, p);
        const double det = dot(E1, p);
        cross(T, E1, q);
        const double beta = dot(T, p) / det, gamma = dot(D, q) / det, t = dot(E2, q) / det;
        const double margin = 1e-3;
        const bool clear = std::fabs(det) > 1e-2 && beta > margin && gamma > margin && beta + gamma < 1 - margin && t > margin && t < 1 - margin;
        const bool clearMiss = std::fabs(det) > 1e-2 && (beta < -margin || gamma < -margin || beta + gamma > 1 + margin || t < -margin || t > 1 + margin);
        const bool hit = o->IntersectFaceMatrix(A, B, &o->Faces[0], N);
        if (clear) {
            ASSERT_TRUE(hit) << n;
            hits++;
            EXPECT_NEAR(o->Rare->HitFraction, t, 1e-5 * std::fmax(1.0, t)) << n;
            for (int k = 0; k < 3; k++) {
                const double x = a[k] + D[k] * t;
                const float got = k == 0 ? o->Rare->HitPoint.x : k == 1 ? o->Rare->HitPoint.y : o->Rare->HitPoint.z;
                EXPECT_NEAR(got, x, 1e-5 * std::fmax(1.0, std::fabs(x)) * 10) << n;
            }
            EXPECT_EQ(o->Rare->HitNorm.y, -1.0f);
            compared++;
        } else if (clearMiss) {
            EXPECT_FALSE(hit) << n;
        }
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(compared, 100);
    // A segment of no length and a face of no area never hit.
    for (int i = 0; i < 3; i++) o->Vertices[i].Stok2 = V((float)(i == 1), 0, (float)(i == 2));
    CVector A = V(0.2f, 0, 0.2f), N = V(0, -1, 0);
    EXPECT_FALSE(o->IntersectFaceMatrix(A, A, &o->Faces[0], N));
    o->Vertices[2].Stok2 = V(2, 0, 0);
    CVector B = V(0.2f, 1, 0.2f);
    A = V(0.2f, -1, 0.2f);
    EXPECT_FALSE(o->IntersectFaceMatrix(A, B, &o->Faces[0], N));
    fixtures::destroy(o);
}

// ---------------------------------------------------------------- stage and wall tests

// The floor a point stands on: between two floors (the upper one within TEST_UP), the lower one;
// above every floor, the hit of the highest face index; a zero direction, a point beside the
// object, faces of an untested texture and the index errors hit nothing.
TEST_F(CollideScene, StageFloorChoice) {
    const int w = world(floors({-0.5f, 3.0f}));  // faces 0, 1 at y = -0.5; 2, 3 at y = 3
    const int a = added(floors({3.0f, 6.0f}));
    owned->WorldObjects[w]->Radius = owned->WorldObjects[w]->CalculateRadius();
    ASSERT_EQ(run("O.x = 0.2;\nO.z = 0.3;\nd.y = 1.0;\n", "collideWorldStage(0, O, d, coo, rot)"), "");
    EXPECT_EQ(r(), 1);
    EXPECT_NEAR(script_vpointI.y, 3.0f, 1e-6f) << "the lower floor";
    EXPECT_NEAR(script_vnormalI.y, -1.0f, 1e-5f);
    EXPECT_EQ(script_vworldI, 0);
    EXPECT_EQ(script_vaddedI, -1);
    EXPECT_GE(script_vfaceI, 2) << "the face and fraction of the last hit in face order";
    EXPECT_NEAR(script_vtI, 4.0f / 101.0f, 1e-5f);
    // Above both floors of the added object: both below O, the last face hit gives the point.
    ASSERT_EQ(run("O.x = 0.2;\nO.z = 0.3;\nO.y = -2.0;\nd.y = 1.0;\n", "collideAddedStage(0, O, d, coo, rot)"), "");
    EXPECT_EQ(r(), 1);
    EXPECT_NEAR(script_vpointI.y, 6.0f, 1e-6f) << "the highest face index, not the highest hit";
    EXPECT_EQ(script_vaddedI, a);
    EXPECT_EQ(script_vworldI, -1);
    // A move by coo and a turn by rot place the object.
    ASSERT_EQ(run("O.x = 10.2;\nO.y = -2.0;\nd.y = 1.0;\ncoo.x = 10.0;\ncoo.y = 1.0;\n", "collideAddedStage(0, O, d, coo, rot)"), "");
    EXPECT_NEAR(script_vpointI.y, 7.0f, 1e-5f);
    ASSERT_EQ(run("O.x = 0.2;\nO.y = -9.0;\nd.y = 1.0;\nrot.x = 180.0;\n", "collideAddedStage(0, O, d, coo, rot)"), "");
    EXPECT_NEAR(script_vpointI.y, -6.0f, 1e-4f) << "turned over (y = -3 and -6, normals down): no floor, the last face hit";

    clearResults();
    script_vpointI = V(7, 7, 7);
    const struct {
        const char* setup;
        const char* call;
        const char* error;
    } misses[] = {
        {"O.x = 0.2;\nO.y = -2.0;\n", "collideAddedStage(0, O, d, coo, rot)", ""},             // zero direction
        {"O.x = 5.0;\nO.y = -2.0;\nd.y = 1.0;\n", "collideAddedStage(0, O, d, coo, rot)", ""},  // beside the square
        {"O.y = -2.0;\nd.y = 1.0;\n", "collideAddedStage(1, O, d, coo, rot)", "Number of -Additionnals- is overpassed."},
        {"O.y = -2.0;\nd.y = 1.0;\n", "collideWorldWallStage(-1, O, d, coo, rot)", "Number of -World Objects- is overpassed."},
        {"O.y = -2.0;\nd.y = 1.0;\n", "collideAddedQuarterStage(3, O, d, dec, mini, maxi, bound, coo, rot)",
         "Number of -Additionnals- is overpassed."},
        {"O.x = 0.2;\nO.y = -2.0;\nd.y = 1.0;\nsetTexturesTest(0, 0);\n", "collideAddedStage(0, O, d, coo, rot)", ""},
    };
    for (const auto& c : misses) {
        EXPECT_EQ(run(c.setup, c.call), c.error) << c.call;
        EXPECT_EQ(r(), 0) << c.setup << c.call;
        EXPECT_EQ(script_vpointI.x, 7.0f) << "no global changed: " << c.setup;
        EXPECT_EQ(script_vfaceI, -1);
    }
    owned->TextureCollision[0] = 1;
}

// The wall forms test only faces steeper than |N.y| = 0.3; beyond 128 hits the list keeps its
// first 128 while the face and fraction follow the last hit.
TEST_F(CollideScene, WallsAndManyHits) {
    const struct {
        float ny;
        int wall;
    } slopes[] = {{0.3f, 0}, {0.29f, 1}, {0.9f, 0}};
    for (const auto& s : slopes) {
        added(slanted(s.ny));
        const int n = owned->NbAddedObjects - 1;
        const std::string call = "collideAddedWallStage(" + std::to_string(n) + ", O, d, coo, rot)";
        ASSERT_EQ(run("O.z = -0.5;\nO.y = -30.0;\nd.y = 1.0;\n", call), "");
        EXPECT_EQ(r(), s.wall) << s.ny;
        ASSERT_EQ(run("O.z = -0.5;\nO.y = -30.0;\nd.y = 1.0;\n", "collideAddedStage(" + std::to_string(n) + ", O, d, coo, rot)"), "");
        EXPECT_EQ(r(), 1) << s.ny;
        EXPECT_NEAR(std::fabs(script_vnormalI.y), s.ny, 2e-3f);
    }
    std::vector<float> ys;
    for (int k = 0; k < 70; k++) ys.push_back(0.5f * (float)k);  // 140 faces under the point
    const int many = added(floors(ys));
    ASSERT_EQ(run("O.x = 0.2;\nO.z = 0.3;\nO.y = -1.0;\nd.y = 1.0;\n", "collideAddedStage(" + std::to_string(many) + ", O, d, coo, rot)"), "");
    EXPECT_EQ(r(), 1);
    EXPECT_GE(script_vfaceI, 138);
    EXPECT_NEAR(script_vpointI.y, 34.5f, 1e-4f) << "every floor below O: the last hit's point";
}

// The quarter forms with a flat grid place the vertices as the plain forms do; raised heights
// move the floor by the height times dec.
TEST_F(CollideScene, QuarterStageAndTiles) {
    added(tileGrid(6, 4));
    const std::string tileVectors = "O.x = 1.1;\nO.z = 2.2;\nO.y = -5.0;\nd.y = 1.0;\ndec.y = -1.0;\nbound.x = 4.0;\nbound.z = 4.0;\n";
    ASSERT_EQ(run(tileVectors, "collideAddedQuarterStage(0, O, d, dec, mini, maxi, bound, coo, rot)"), "");
    EXPECT_EQ(r(), 1);
    EXPECT_NEAR(script_vpointI.y, 0.0f, 1e-6f);
    const char* members[] = {"collideAddedQuarter(0, O, d, dec, mini, maxi, bound, coo, rot)",
                             "collideAddedQuarterLOD(0, O, d, dec, mini, maxi, bound, coo, rot)",
                             "collideAddedQuarterPosition(0, O, d, dec, mini, maxi, bound, coo)",
                             "collideAddedQuarterLODPosition(0, O, d, dec, mini, maxi, bound, coo)",
                             "collideAddedQuarterPositionSin(0, O, d, dec, mini, maxi, bound, coo, 0.0)",
                             "collideAddedQuarterLODPositionSin(0, O, d, dec, mini, maxi, bound, coo, 0.0)",
                             "collideAddedQuarterPositionSinNoTest(0, O, d, dec, mini, maxi, bound, coo, 0.0)",
                             "collideAddedQuarterStage(0, O, d, dec, mini, maxi, bound, coo, rot)"};
    // Flat, then all sixteen heights 2 (the tile lifted by 2 dec = 2 up, to y = -2), then one
    // raised control point, which the Sin forms with keof 0 and the plain forms see alike.
    std::vector<float> got;
    for (int grid = 0; grid < 3; grid++) {
        if (grid == 1) run("", "setQuarterRaw(0, 2.0, 2.0, 2.0, 2.0) + setQuarterRaw(1, 2.0, 2.0, 2.0, 2.0) + "
                               "setQuarterRaw(2, 2.0, 2.0, 2.0, 2.0) + setQuarterRaw(3, 2.0, 2.0, 2.0, 2.0) + setQuarterRaw(4, 9.0, 9.0, 9.0, 9.0)");
        if (grid == 2) run("", "setQuarterRaw(1, 0.0, 3.0, 0.0, 0.0) + setQuarterRaw(0, 0.0, 0.0, 0.0, 0.0) + "
                               "setQuarterRaw(2, 0.0, 0.0, 0.0, 0.0) + setQuarterRaw(3, 0.0, 0.0, 0.0, 0.0)");
        for (const char* m : members) {
            clearResults();
            ASSERT_EQ(run(tileVectors, m), "") << m;
            EXPECT_EQ(r(), 1) << grid << " " << m;
            EXPECT_EQ(script_vaddedI, 0);
            EXPECT_EQ(script_vworldI, -1);
            if (grid < 2) {
                EXPECT_NEAR(script_vpointI.y, grid == 0 ? 0.0f : -2.0f, 1e-5f) << m;
            } else {
                got.push_back(script_vpointI.y);  // a raised corner lifts the hit
                EXPECT_LT(script_vpointI.y, -1e-3f) << m;
            }
        }
    }
    // The Sin forms with keof 0 find what their plain twins find.
    EXPECT_EQ(got[4], got[2]);
    EXPECT_EQ(got[5], got[3]);
    EXPECT_EQ(quarter_raw3.x, 0.0f) << "row 4 changed nothing";
    // The footprint's edge (r = |bound| / 2 about coo) lets the call through, which then places
    // every vertex; just beyond it nothing is written.
    run("", "setQuarterRaw(1, 0.0, 0.0, 0.0, 0.0)");
    CObject3D* o = owned->AddedObjects[0];
    const float edge = 2.5f;  // bound (3, 0, 4)
    const struct {
        float x;
        bool through;
    } edges[] = {{edge, true}, {edge * 1.001f, false}, {-edge, true}, {-edge * 1.001f, false}};
    for (const auto& e : edges) {
        o->Vertices[0].Stok2 = V(99, 99, 99);
        char at[160];
        std::snprintf(at, sizeof at, "O.x = %.7f;\nO.y = -5.0;\nd.y = 1.0;\nbound.x = 3.0;\nbound.z = 4.0;\n", e.x);
        ASSERT_EQ(run(at, "collideAddedQuarter(0, O, d, dec, mini, maxi, bound, coo, rot)"), "");
        if (!e.through) {
            EXPECT_EQ(r(), 0);
        }
        EXPECT_EQ(o->Vertices[0].Stok2.x == 99.0f, !e.through) << e.x;
    }
    // The NoTest form also hits faces that look along the direction; the others pass them over.
    ASSERT_EQ(run("O.x = 1.1;\nO.z = 2.2;\nO.y = 5.0;\nd.y = -1.0;\nbound.x = 4.0;\nbound.z = 4.0;\n",
                  "collideAddedQuarterPositionSinNoTest(0, O, d, dec, mini, maxi, bound, coo, 0.0) * 10 + "
                  "collideAddedQuarterPosition(0, O, d, dec, mini, maxi, bound, coo)"), "");
    EXPECT_EQ(r(), 10);
    // vertexQuarter beyond the tile's corner takes the clamped edge height.
    ASSERT_EQ(run("setQuarterRaw(3, 0.0, 0.0, 0.0, 5.0);\np.x = 9.0;\np.z = 9.0;\ndec.y = -1.0;\nbound.x = 4.0;\nbound.z = 4.0;\n",
                  "vertexQuarter(p, dec, mini, maxi, bound)"), "");
    EXPECT_NEAR(runs.global("p").floatData[1], -5.0f, 1e-5f);
    EXPECT_EQ(runs.global("p").floatData[0], 9.0f);
    // The index error of the tile forms names the member and the index; the result is 0.
    EXPECT_EQ(run("", "collideAddedQuarter(-1, O, d, dec, mini, maxi, bound, coo, rot)"),
              "Quarter collideAddedQuarter with Additionnal (-1) in error.");
    EXPECT_EQ(r(), 0);
    EXPECT_EQ(run("", "collideAddedQuarterPositionSinNoTest(1, O, d, dec, mini, maxi, bound, coo, 0.5)"),
              "Quarter collideAddedQuarterPositionSinNoTest with Additionnal (1) in error.");
}

// The quarter records from a global float array; a number that names none reads nothing.
TEST_F(CollideScene, QuartersFromAGlobal) {
    const std::string globals = "float q[16];\nfloat few[8];\nint g;\nint r;\nint bad;\nint none;\n";
    ASSERT_EQ(runs.run(globals, "for (g = 0; g < 16; g++) q[g] = g;\ng = getVariableGlobaleIndex(\"q\");\nr = setQuartersRaw(g);\n"
                                "bad = setQuartersRaw(getVariableGlobaleIndex(\"few\"));\nnone = setQuartersRaw(9999);\n"), "");
    EXPECT_EQ(runs.global("r").intValue, 0);
    EXPECT_EQ(runs.global("bad").intValue, -1);
    EXPECT_EQ(runs.global("none").intValue, -1);
    EXPECT_EQ(quarter_raw0.y, 1.0f);
    EXPECT_EQ(quarter_raw2.z, 10.0f);
    EXPECT_EQ(quarter_raw3.w, 15.0f);
    EXPECT_EQ(runs.run(globals, "r = setVectorQuartersRaw(64, 0);\n"), "Error not a shader.");
    EXPECT_EQ(runs.run(globals, "r = setVectorQuartersRaw(3, 0);\n"), "Error shader not loaded.");
}

// collideBounds: a start inside the box answers at once; otherwise the first plane crossed decides
// alone. reflexion mirrors the point about the last hit with the plus sign.
TEST_F(CollideScene, BoundsAndReflexion) {
    const struct {
        CVector O, d;
        int inside;
    } cases[] = {
        {V(0.5f, 0.5f, 0.5f), V(0, 1, 0), 1},   // A inside
        {V(0.5f, -3, 0.5f), V(0, 1, 0), 1},     // down through the top, y = 0
        {V(0.5f, -3, 5), V(0, 1, 0), 0},        // beside the box
        // crosses z = 1 beside the box (x = -2.5) first, then enters through x = 0: refused
        {V(-3, 0.5f, 1.5f), V(1, 0, -0.25f), 0},
    };
    for (const auto& c : cases) {
        char setup[256];
        std::snprintf(setup, sizeof setup, "O.x = %g;\nO.y = %g;\nO.z = %g;\nd.x = %g;\nd.y = %g;\nd.z = %g;\nmaxi.x = 1.0;\nmaxi.y = 1.0;\nmaxi.z = 1.0;\n",
                      c.O.x, c.O.y, c.O.z, c.d.x, c.d.y, c.d.z);
        ASSERT_EQ(run(setup, "collideBounds(O, d, mini, maxi)"), "");
        EXPECT_EQ(r(), c.inside) << setup;
    }
    EXPECT_FALSE(insideCube(V(0, 0, 0), V(1, 1, 1), V(-3, 0.5f, 1.5f), V(2, 0.5f, 0.25f)));
    EXPECT_TRUE(insideCube(V(0, 0, 0), V(1, 1, 1), V(-3, 0.5f, 0.5f), V(2, 0.5f, 0.5f)));
    EXPECT_TRUE(insideCube(V(0, 0, 0), V(1, 1, 1), V(1, 0.5f, 3), V(1, 0.5f, -3))) << "a crossing on the face's edge counts";
    ASSERT_EQ(run("maxi.x = 1.0;\nmaxi.y = 1.0;\nmaxi.z = 1.0;\nO.x = 0.5;\nO.y = -2.0;\nd.x = 0.5;\nd.y = 2.0;\n", "insideCube(mini, maxi, O, d)"), "");
    EXPECT_EQ(r(), 1);
    EXPECT_EQ(run("", "insideCube(mini, 1.0)"), "Invalid parameter.");
    script_vpointI = V(1, 2, 3);
    script_vnormalI = V(0, -1, 0);
    ASSERT_EQ(run("p.x = 2.0;\np.y = 4.0;\np.z = 3.0;\n", "reflexion(p)"), "");
    // 2P - v = (0, 0, 3); (P - v).N = 2; + 2 * 2 * N = (0, -4, 0).
    EXPECT_EQ(script_vresultI.x, 0.0f);
    EXPECT_EQ(script_vresultI.y, -4.0f);
    EXPECT_EQ(script_vresultI.z, 3.0f);
}

// Clones: placed by their matrix (a morph clone between its keys, keys beyond the mesh's used
// without keys), tested only within the mesh's radius of the clone's place; indices refused.
TEST_F(CollideScene, Clones) {
    const int a = added(floors({0.0f}));
    CObject3D* o = owned->AddedObjects[a];
    o->Radius = o->CalculateRadius();
    owned->NbClones = 4;
    InfoClone* c = owned->Clones;
    c[0].Type = 0;
    c[0].WO = 0;
    c[1].Type = 2;
    c[1].WO = (int16_t)a;
    c[1].WorldMatrix.Id();
    c[1].WorldMatrix.Translation(V(10, 2, 0));
    c[2] = c[1];
    c[2].Type = 3;
    c[2].Key1 = 0;
    c[2].Key2 = 7;  // the mesh has no key 7: placed without keys
    c[3] = c[1];
    c[3].WO = 5;
    ASSERT_EQ(run("O.x = 10.2;\nO.y = -5.0;\nd.y = 1.0;\n", "collideClone(1, O, d)"), "");
    EXPECT_EQ(r(), 1);
    EXPECT_NEAR(script_vpointI.y, 2.0f, 1e-5f);
    EXPECT_EQ(script_vaddedI, a);
    EXPECT_EQ(script_vworldI, -1);
    ASSERT_EQ(run("O.x = 10.2;\nO.y = -5.0;\nd.y = 1.0;\n", "collideClone(2, O, d)"), "");
    EXPECT_EQ(r(), 1);
    clearResults();
    // Beside the clone: 0, but the mesh's second positions are those of this clone.
    ASSERT_EQ(run("O.x = 30.0;\nO.y = -5.0;\nd.y = 1.0;\n", "collideClone(1, O, d)"), "");
    EXPECT_EQ(r(), 0);
    EXPECT_EQ(script_vfaceI, -1);
    EXPECT_NEAR(o->Vertices[0].Stok2.x, 9.0f, 1e-6f);
    const struct {
        const char* call;
        const char* error;
    } refused[] = {
        {"collideClone(0, O, d)", ""},
        {"collideClone(3, O, d)", "Number of -Additionnals- is overpassed."},
        {"collideClone(16384, O, d)", "Overbounds (clone in collideClone) 16384 of [0..16383]"},
        {"collideClone(-1, O, d)", "Overbounds (clone in collideClone) -1 of [0..16383]"},
    };
    for (const auto& f : refused) {
        EXPECT_EQ(run("O.x = 10.2;\nO.y = -5.0;\nd.y = 1.0;\n", f.call), f.error) << f.call;
        EXPECT_EQ(r(), 0) << f.call;
    }
    owned->NbClones = 0;
}

// Tagged objects: the highest hit (smallest y) wins whatever the order, the world object first at
// equal heights; untagged and NOCOLLIDE objects are passed over; a navigation mesh's faces report
// the tagged object; a world object of another orientation shows its faces the other way round.
TEST_F(CollideScene, TaggedObjects) {
    const int w = world(floors({4.0f}));
    const int a0 = added(floors({2.0f}));
    const int a1 = added(floors({2.0f}));
    const int a2 = added(floors({1.0f}));
    for (int i = 0; i < owned->NbAddedObjects; i++) {
        CObject3D* o = owned->AddedObjects[i];
        o->Bounds();
        o->MatrixObj.Id();
    }
    const std::string O = "O.x = 0.2;\nO.z = 0.3;\nO.y = 0.5;\nd.y = 1.0;\n";
    ASSERT_EQ(run(O + "setTagWorld(0, 1);\nsetTagAdded(1, 1);\nsetTagAdded(0, 1);\n", "collideTagged(O, d)"), "");
    EXPECT_EQ(r(), 1);
    EXPECT_NEAR(script_vpointI.y, 2.0f, 1e-6f);
    EXPECT_EQ(script_vaddedI, a0) << "the first of two equal hits";
    EXPECT_EQ(script_vworldI, -1);
    // The added floor at y = 1 is not tagged; the world floor alone when the added tags go.
    ASSERT_EQ(run(O + "resetTagAdded();\n", "collideTagged(O, d)"), "");
    EXPECT_EQ(script_vworldI, w);
    EXPECT_NEAR(script_vpointI.y, 4.0f, 1e-6f);
    // A world floor level with an added one: the world object's hit stays.
    owned->WorldObjects[w]->Vertices[0].Stok.y = 2.0f;
    for (int i = 0; i < 4; i++) owned->WorldObjects[w]->Vertices[i].Calc.y = 2.0f;
    ASSERT_EQ(run(O + "setTagAdded(1, 1);\n", "collideTagged(O, d)"), "");
    EXPECT_EQ(script_vworldI, w);
    EXPECT_EQ(script_vaddedI, -1);
    // NOCOLLIDE on the nearest: passed over.
    owned->AddedObjects[a2]->Rare->NoCollide = 1;
    ASSERT_EQ(run(O + "resetTagWorld();\nsetTagAdded(2, 1);\n", "collideTagged(O, d)"), "");
    EXPECT_EQ(script_vaddedI, a1);
    // The navigation mesh of added object 1 is added object 2 (y = 1): its faces answer for 1.
    owned->AddedObjects[a2]->Rare->NoCollide = 0;
    AddedNavigationLink[a1] = a2;
    ASSERT_EQ(run(O + "resetTagAdded();\nsetTagAdded(1, 1);\n", "collideTagged(O, d)"), "");
    EXPECT_EQ(script_vaddedI, a1);
    EXPECT_NEAR(script_vpointI.y, 1.0f, 1e-6f);
    AddedNavigationLink[a1] = -1;
    // Faces looking along d are hit only on a world object of the other orientation.
    ASSERT_EQ(run("O.x = 0.2;\nO.z = 0.3;\nO.y = 3.0;\nd.y = -1.0;\nresetTagAdded();\nsetTagWorld(0, 1);\n", "collideTagged(O, d)"), "");
    EXPECT_EQ(r(), 0);
    owned->WorldObjects[w]->Status = 1;
    ASSERT_EQ(run("O.x = 0.2;\nO.z = 0.3;\nO.y = 3.0;\nd.y = -1.0;\n", "collideTagged(O, d)"), "");
    EXPECT_EQ(r(), 1);
    EXPECT_NEAR(script_vpointI.y, 2.0f, 1e-6f);
    // A hit at y 100000 or lower is never kept.
    for (int i = 0; i < 4; i++) owned->WorldObjects[w]->Vertices[i].Calc.y = 100000.0f;
    clearResults();
    ASSERT_EQ(run("O.x = 0.2;\nO.z = 0.3;\nO.y = 99999.0;\nd.y = 1.0;\n", "collideTagged(O, d)"), "");
    owned->WorldObjects[w]->Status = 0;
    ASSERT_EQ(run("O.x = 0.2;\nO.z = 0.3;\nO.y = 99999.0;\nd.y = 1.0;\n", "collideTagged(O, d)"), "");
    EXPECT_EQ(r(), 0);
}

// ---------------------------------------------------------------- names and clipping

TEST_F(CollideScene, NamesAndClipping) {
    const char* names[] = {"door", "door", "wall"};
    for (const char* n : names) {
        const int k = world(floors({0.0f}));
        std::snprintf(owned->WorldObjects[k]->Name, sizeof owned->WorldObjects[k]->Name, "%s", n);
    }
    added(floors({0.0f}));
    std::snprintf(owned->AddedObjects[0]->Name, 128, "%s", "100%d load");
    TAGWOBYNAME = TAGADDBYNAME = -1;
    ASSERT_EQ(runs.run("int r[12];\nchar s[32];\nchar t[32];\nchar tiny[4];\n",
                       "r[0] = getWOByName(\"door\");\nr[1] = getWOByNameNext(\"door\");\nr[2] = getWOByNameNext(\"door\");\n"
                       "r[3] = getWOByNameNext(\"door\");\nr[4] = checkMatchWOName(0, \"oo\");\nr[5] = checkWOName(0, \"oo\");\n"
                       "strcpy(s, \"kept\");\nr[6] = getWOName(5, s);\ngetWOAddedName(0, t);\nr[7] = checkWOName(3, \"wall\");\n"
                       "r[8] = getWOAddedByName(\"100%d load\");\nr[9] = getWOByName(\"none\");\nr[10] = getWOByNameNext(\"wall\");\n"
                       "nameWorld(2, tiny);\nr[11] = checkWOAddedName(0, \"100%d load\");\n"),
              "");
    const int* r = runs.global("r").intData;
    const int want[12] = {0, 1, -1, 0, 1, 0, 0, -1, 0, -1, 2, 1};
    for (int i = 0; i < 12; i++) EXPECT_EQ(r[i], want[i]) << i;
    EXPECT_STREQ(runs.global("s").text, "kept");
    EXPECT_STREQ(runs.global("t").text, "100%d load");
    EXPECT_STREQ(runs.global("tiny").text, "wal") << "cut to its storage";
    EXPECT_EQ(TAGWOBYNAME, 2);
    EXPECT_EQ(TAGADDBYNAME, 0);
    const struct {
        const char* call;
        const char* error;
    } refused[] = {
        {"nameAdded(-1, s);\n", "Number of -Additionnals- is overpassed."},
        {"nameWorld(3, s);\n", "Number of -World Objects- is overpassed."},
        {"secondarySceneClipping(-1, 2.0);\n", "Parameters not initialized, negative value."},
        {"secondarySceneClipping(7, 2.0);\n", "Parameters not initialized."},
        {"secondarySceneClipping(8192, 2.0);\n", "Overbounds (secondarySceneClipping in LOOP) 8192 of [0..8191]"},
    };
    for (const auto& c : refused) EXPECT_EQ(runs.run("char s[32];\n", c.call), c.error) << c.call;
    ASSERT_EQ(runs.run("", "setClipping(2.5);\n"), "");
    EXPECT_EQ(owned->Clipping, 2.5f);
    // Without added objects: the refusals of the added lookups.
    fixtures::destroy(owned->AddedObjects[0]);
    owned->AddedObjects[0] = nullptr;
    owned->NbAddedObjects = 0;
    TAGADDBYNAME = 5;
    EXPECT_EQ(runs.run("int r;\n", "r = getWOAddedByNameNext(\"x\");\n"), "No Added matching [x]");
    EXPECT_EQ(TAGADDBYNAME, 5);
    EXPECT_EQ(runs.run("int r;\n", "r = checkMatchWOAddedName(0, \"x\");\n"), "No Added matching [x]");
    EXPECT_EQ(runs.run("char s[8];\n", "getWOAddedName(0, s);\n"), "No Added matching.");
    TAGWOBYNAME = TAGADDBYNAME = -1;
}

// A real mesh as the floor: the stage test over fandisk, placed and turned, finds the floor a
// double-precision cast of the same placed faces finds under each point.
TEST_F(CollideScene, StageOverFandisk) {
    CObject3D* m = cgalmesh::Load("fandisk");
    if (!m) GTEST_SKIP() << "no libcgal-demo archive";
    for (int i = 0; i < m->nVertices; i++) m->Vertices[i].Stok = vscale(m->Vertices[i].Stok, 10);
    faceRadii(m);
    m->Radius = m->CalculateRadius();
    added(m);
    const CVector coo = V(3, -1, 2), rot = V(15, 30, 0);
    CMatrix M;
    M.Id();
    M.RotationDegre(rot);
    M.Translation(coo);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-4, 4);
    int agreed = 0, hits = 0;
    for (int n = 0; n < (cgalmesh::SANITIZED ? 20 : 120); n++) {
        const CVector O = V(coo.x + u(rng), coo.y - 20, coo.z + u(rng));
        char setup[200];
        std::snprintf(setup, sizeof setup, "O.x = %.7f;\nO.y = %.7f;\nO.z = %.7f;\nd.y = 1.0;\ncoo.x = 3.0;\ncoo.y = -1.0;\ncoo.z = 2.0;\nrot.x = 15.0;\nrot.y = 30.0;\n",
                      O.x, O.y, O.z);
        INTERSECT_DOWN = 100.0f;
        ASSERT_EQ(run(setup, "collideAddedStage(0, O, d, coo, rot)"), "");
        // The reference: every face the vertical line crosses, in doubles (a line near an edge is
        // left out: either face may answer), ordered by height, and the same floor rule.
        struct Hit {
            double y, ny;
        };
        std::vector<Hit> crossed;
        bool nearEdge = false;
        for (int j = 0; j < m->nFaces; j++) {
            const CFace& f = m->Faces[j];
            double P[3][3];
            for (int k = 0; k < 3; k++) {
                const CVector p = vmulPoint(f.vp[k]->Stok, M);
                P[k][0] = p.x, P[k][1] = p.y, P[k][2] = p.z;
            }
            const double ux = P[1][0] - P[0][0], uy = P[1][1] - P[0][1], uz = P[1][2] - P[0][2];
            const double vx = P[2][0] - P[0][0], vy = P[2][1] - P[0][1], vz = P[2][2] - P[0][2];
            // (V2 - V0) x (V1 - V0)
            const double nx = vy * uz - vz * uy, ny = vz * ux - vx * uz, nz = vx * uy - vy * ux;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len < 1e-9 || std::fabs(ny) < 1e-6 * len) continue;
            double e[3];
            for (int k = 0; k < 3; k++) {
                const double* a = P[k];
                const double* b = P[(k + 1) % 3];
                e[k] = (b[0] - a[0]) * (O.z - a[2]) - (b[2] - a[2]) * (O.x - a[0]);
            }
            const double lo = std::fmin(e[0], std::fmin(e[1], e[2])), hi = std::fmax(e[0], std::fmax(e[1], e[2]));
            const double tol = 1e-4 * std::fabs(ny);
            if (lo > tol || hi < -tol) {
                const double y = P[0][1] - (nx * (O.x - P[0][0]) + nz * (O.z - P[0][2])) / ny;
                crossed.push_back({y, ny / len});
            } else if (lo > -tol || hi < tol) {
                nearEdge = true;
            }
        }
        if (nearEdge) continue;
        if (crossed.empty()) {
            EXPECT_EQ(r(), 0) << n;
            agreed++;
            continue;
        }
        double want = crossed.back().y;
        std::vector<Hit> sorted = crossed;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Hit& x, const Hit& y) { return x.y < y.y; });
        const auto side = [&](const Hit& h) { return h.ny * (O.y - h.y) > 0; };
        for (size_t k = 0; k + 1 < sorted.size(); k++)
            if (!side(sorted[k]) && side(sorted[k + 1])) want = sorted[k + 1].y;
        EXPECT_EQ(r(), 1) << n;
        EXPECT_NEAR(script_vpointI.y, want, 1e-4 * std::fmax(1.0, std::fabs(want))) << n;
        hits++;
        agreed++;
    }
    EXPECT_GT(hits, 5);
    EXPECT_GT(agreed, 10);
}

}  // namespace

// ---------------------------------------------------------------- generator lines and clean-up


// The store: a text without line feed whole (leading blanks and an empty text kept), a text of
// lines without its tabs and blank lines; lines too long or past the store refused. Without an
// editor GenScriptDo logs each line and skips it; the lines stay.
namespace {

// A text handed to GenScriptAdd as a script's string holds it (script literals write a line
// feed as CR LF; files read by scripts hold plain line feeds).
int genAdd(const std::string& text) {
    std::string buffer = text;
    Variable v;
    v.type = VAR_STRING;
    v.text = &buffer[0];
    v.length = (int32_t)buffer.size() + 1;
    const int r = script_panel_genscriptaddop(&v);
    v.text = nullptr;
    return r;
}

}  // namespace

TEST_F(CollideScene, GeneratorLines) {
    ASSERT_EQ(runs.run("", "GenScriptClean();\nGenScriptAdd(\"  ADD CUBE\");\nGenScriptAdd(\"\");\n"), "");
    EXPECT_EQ(genAdd("\n\t\tADD CYLINDER\n\n\t MOVE 1 2 3\r\n"), 0);
    ASSERT_EQ(nscript_panel_commands, 4);
    EXPECT_STREQ(script_panel_command[0], "  ADD CUBE");
    EXPECT_STREQ(script_panel_command[1], "");
    EXPECT_STREQ(script_panel_command[2], "ADD CYLINDER");
    EXPECT_STREQ(script_panel_command[3], "MOVE 1 2 3\r") << "a carriage return stays part of its line";
    PGActif.style = PGActif.application = 1;
    ClearEditorServiceLog();
    ASSERT_EQ(runs.run("", "GenScriptDo();\n"), "");
    const std::vector<std::string> log = EditorServiceLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "GenScriptDo ADD CYLINDER");
    EXPECT_EQ(PGActif.style + PGActif.application, 0);
    EXPECT_EQ(nscript_panel_commands, 4);
    const std::string long128(128, 'x'), long127(127, 'x'), long1024(1024, 'y');
    EXPECT_EQ(runs.run("", "GenScriptAdd(\"" + long127 + "\");\n"), "");
    EXPECT_EQ(runs.run("", "GenScriptAdd(\"" + long128 + "\");\n"), "Generator line too long.");
    EXPECT_EQ(genAdd("A\n" + long1024 + "\nB"), -1);
    EXPECT_EQ(TakeScriptError(), "Generator line too long.");
    EXPECT_EQ(nscript_panel_commands, 6) << "the line before the long one stays";
    ASSERT_EQ(runs.run("", "GenScriptClean();\n"), "");
    EXPECT_EQ(nscript_panel_commands, 0);
    int at = 0;
    bool overlong = false;
    EXPECT_EQ(sc_str_parse("", &at, &overlong), nullptr);
    const char* two = " \t\nfirst\n\n second";
    EXPECT_STREQ(sc_str_parse(two, &at, &overlong), "first");
    EXPECT_STREQ(sc_str_parse(two, &at, &overlong), "second");
    EXPECT_EQ(sc_str_parse(two, &at, &overlong), nullptr);
}

// SceneClean keeping everything still resets the lightmap mode, frees the replicate object and
// whitens texture slot 0; an argument of 0 empties its category.
TEST_F(CollideScene, SceneCleanKeepsWhatItIsAsked) {
    world(floors({0.0f}));
    added(floors({1.0f}));
    ReplicateAdded = floors({2.0f});
    owned->ShadowsInLightmap = 1;
    ClearEditorServiceLog();
    ASSERT_EQ(runs.run("", "SceneClean(1, 1, 1, 1, 1);\n"), "");
    EXPECT_EQ(owned->NbWorldObjects, 1);
    EXPECT_EQ(owned->NbAddedObjects, 1);
    EXPECT_EQ(ReplicateAdded, nullptr);
    EXPECT_EQ(owned->ShadowsInLightmap, 0);
    EXPECT_EQ(owned->CleanWorldObjects + owned->CleanAddedObjects + owned->CleanLights + owned->CleanVegetals + owned->CleanTextures, 5);
    EXPECT_EQ(EditorServiceLog().size(), 1u) << "no editor: said once";
    ASSERT_EQ(runs.run("", "SceneClean(1, 0, 1, 1, 1);\n"), "");
    EXPECT_EQ(owned->NbWorldObjects, 1);
    EXPECT_EQ(owned->NbAddedObjects, 0);
    // The edited scene's slot 0, the white square (its stored image given back here).
    InfoTexture& zero = Scene.Textures[0];
    EXPECT_EQ(zero.width, 128);
    EXPECT_EQ(zero.generated, 1);
    std::free(zero.png);
    zero.png = nullptr;
    zero.pngSize = 0;
}

// ---------------------------------------------------------------- particles from faces

namespace {

// One face V0 = (0, 0, 0), V1 = (a, 0, 0), V2 = (0, 0, b) facing up, as a world object.
CObject3D* oneFace(float a, float b) {
    CObject3D* o = fixtures::make({{0, 0, 0}, {a, 0, 0}, {0, 0, b}}, {{0, 2, 1}});
    o->Calculate();
    return o;
}

// Runs `before`, then petalsGenerate into a new system 7 and reads its particles back (a run's
// stop frees the systems it made); `functions` are the program's own.
struct Emission {
    std::string error;
    std::vector<CVector> at;
};
Emission emitted(ScriptLoopRuns& runs, const std::string& functions, const std::string& before, int option = 0) {
    Emission e;
    e.error = runs.run(functions + "int n;\nint i;\nfloat px[64];\nfloat py[64];\nfloat pz[64];\nvector v;\n",
                       "petalsInit(7, 4096);\n" + before + "petalsGenerate(7, 0.5, 0.25, 1.0, 1.0, " + std::to_string(option) +
                           ", 1000);\nn = petalsGetNbParticles(7);\nfor (i = 0; i < n; i++)\n{\npetalsGetXYZParticle(7, i, v);\n"
                           "px[i] = v.x;\npy[i] = v.y;\npz[i] = v.z;\n}\n");
    const int n = runs.global("n").intValue;
    for (int i = 0; i < n && i < 64; i++)
        e.at.push_back(V(runs.global("px").floatData[i], runs.global("py").floatData[i], runs.global("pz").floatData[i]));
    return e;
}

}  // namespace

// The grids of the faces: n = m = 2 gives V0, V0 + E2/2, V0 + E1/2 and V0 + E1/2 + E2/4; n = 3,
// m = 1 the three points along E1; hidden objects, navigation meshes and kind-0 clones emit
// nothing; a clone's generation function of 0 and a per-vertex function of 0 leave it out.
TEST_F(CollideScene, ParticlesFromFaces) {
    const int w = world(oneFace(2, 2));  // E1 along z (the face's second corner), E2 along x
    Emission e = emitted(runs, "", "");
    ASSERT_EQ(e.error, "");
    ASSERT_EQ(e.at.size(), 4u);
    const CVector want[4] = {V(0, 0, 0), V(1, 0, 0), V(0, 0, 1), V(0.5f, 0, 1)};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(e.at[i].x, want[i].x, 1e-6f) << i;
        EXPECT_NEAR(e.at[i].z, want[i].z, 1e-6f) << i;
    }
    EXPECT_EQ(COLOR_PARTICLES.y, 0.25f);
    fixtures::destroy(owned->WorldObjects[w]);
    owned->WorldObjects[w] = oneFace(1, 3);
    e = emitted(runs, "", "");
    ASSERT_EQ(e.at.size(), 3u);
    EXPECT_NEAR(e.at[1].z, 1.0f, 1e-6f);
    EXPECT_NEAR(e.at[2].z, 2.0f, 1e-6f);
    EXPECT_EQ(e.at[2].x, 0.0f);
    // Kinds 4 and -4 emit nothing.
    EXPECT_EQ(emitted(runs, "", "", 4).at.size(), 0u);
    EXPECT_EQ(emitted(runs, "", "", -4).at.size(), 0u);
    // Hidden, and named from NAV.
    owned->WorldVisible[w] = 0;
    const int nav = world(oneFace(1, 3));
    std::snprintf(owned->WorldObjects[nav]->Name, 128, "%s", "NAVFLOOR");
    EXPECT_EQ(emitted(runs, "", "").at.size(), 0u);
    // Clones of an added face (not shown itself): kind 0 never, kind 2 placed at its position.
    const int a = added(oneFace(1, 3));
    owned->AddedVisible[a] = 0;
    owned->NbClones = owned->ClonesPrepared = 2;
    owned->Clones[0].Type = 0;
    owned->Clones[0].WO = (int16_t)a;
    owned->Clones[1].Type = 2;
    owned->Clones[1].WO = (int16_t)a;
    owned->Clones[1].Position = V(10, 0, 0);
    owned->Clones[1].Rotation = V(0, 0, 0);
    owned->Clones[1].GenerateFunction = nullptr;
    e = emitted(runs, "", "");
    ASSERT_EQ(e.at.size(), 3u);
    EXPECT_NEAR(e.at[0].x, 10.0f, 1e-6f);
    const std::string functions = "int none(int c)\n{\nreturn 0;\n}\nint some(int c)\n{\nreturn c;\n}\n"
                                  "int low(int k, vector p, vector w)\n{\np.y = -5.0;\nif (k == 0) return 1;\nreturn 0;\n}\n"
                                  "int nothing(int k, vector p, vector w)\n{\nreturn 0;\n}\n";
    EXPECT_EQ(emitted(runs, functions, "setCloneGenerate(1, \"none\");\n").at.size(), 0u) << "the generation function answered 0";
    e = emitted(runs, functions, "setCloneGenerate(1, \"some\");\nsetVerticesFunctionGenerate(\"low\");\n");
    ASSERT_EQ(e.at.size(), 3u) << "vertex 0 tagged keeps the face";
    EXPECT_NEAR(e.at[0].y, -5.0f, 1e-6f) << "the function moved the vertices";
    EXPECT_EQ(emitted(runs, functions, "setCloneGenerate(1, \"some\");\nsetVerticesFunctionGenerate(\"nothing\");\n").at.size(), 0u);
    e = emitted(runs, functions, "setCloneGenerate(1, \"some\");\nsetVerticesFunctionGenerateFBX(\"NULL\");\n");
    EXPECT_EQ(processs_vertices_function, nullptr);
    EXPECT_EQ(e.at.size(), 3u);
    EXPECT_EQ(runs.run("", "petalsGenerate(128, 1.0, 1.0, 1.0, 1.0, 0, 0);\n"), "Parameters not initialized.");
    EXPECT_EQ(runs.run("", "petalsGenerate(3, 1.0, 1.0, 1.0, 1.0, 0, 0);\n"), "Parameters not initialized.");
    owned->NbClones = owned->ClonesPrepared = 0;
    owned->Clones[1].GenerateFunction = nullptr;
}

// The texture's colour under each particle, tinted: white gives the tint times 255 x 0.003921569,
// black gives black.
TEST_F(CollideScene, ParticlesTakeTheTexture) {
    ASSERT_TRUE(initParticleSystem(8, 64));
    const int w = world(oneFace(2, 2));
    InfoTexture& t = owned->Textures[5];
    std::vector<unsigned char> pixels(2 * 2 * 4, 0);
    for (int i = 0; i < 4; i++) pixels[(size_t)i] = 255;  // texel (0, 0) white
    t.pixels = pixels.data();
    t.width = t.height = 2;
    CObject3D* o = owned->WorldObjects[w];
    o->Faces[0].nT = 5;
    o->Faces[0].p1->Map = CVector2{1.0f, 0.0f};  // half along E1: texel (1, 0), black
    Variable a[7];
    const float values[7] = {8, 0.5f, 0.25f, 1.0f, 1.0f, 1, 9};
    for (int i = 0; i < 7; i++) {
        const bool whole = i == 0 || i >= 5;
        a[i].type = whole ? VAR_INT : VAR_FLOAT;
        a[i].intValue = (int)values[i];
        a[i].floatValue = values[i];
    }
    ASSERT_EQ(script_petals_generate(a), 0);
    particules* s = particleSystem(8);
    ASSERT_EQ(s->count, 4);
    // Particle 0 sits at mapping (0, 0): white, the tint; particle 2 (halfway along E1) black.
    EXPECT_NEAR(s->items[0].color.x, 0.5f * 255 * 0.003921569f, 1e-6f);
    EXPECT_NEAR(s->items[0].color.y, 0.25f * 255 * 0.003921569f, 1e-6f);
    EXPECT_EQ(s->items[2].color.x + s->items[2].color.y + s->items[2].color.z, 0.0f);
    EXPECT_EQ(s->items[0].texture, 9);
    t.pixels = nullptr;
    t.width = t.height = 0;
    killParticleSystem(8);
}

// ---------------------------------------------------------------- FBX from the scene

namespace {

// The meshes of an FBX file as the import front end reads them: name and face count each.
std::vector<std::pair<std::string, int>> fbxMeshes(const std::string& path) {
    std::vector<std::pair<std::string, int>> found;
    IMPORT_TEXTURES = 0;
    if (!PreLoadImport(path.c_str())) return found;
    for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext())
        if (m->object && !(m->flags & 16)) found.emplace_back(m->object->Name, m->object->nFaces);
    Import.Free();
    RemoveImportScratch();
    return found;
}

}  // namespace

// What generateFBX writes: the visible objects within RadiusFBX (one exactly at it), not the
// navigation meshes nor the hidden, the clones at their places, a clone kept by its generation
// function (which sees generatingFBX() 1) and one filtered by the per-vertex function to its
// tagged faces; one left out by its generation function. Paths outside the granted folders and
// over 1,023 characters are refused.
TEST_F(CollideScene, FbxFromTheScene) {
    char scratch[] = "/tmp/kestomar-fbx-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string root = scratch;
    const std::vector<std::string> allowed = SCRIPT_ALLOWED_DIRS;
    SCRIPT_ALLOWED_DIRS = {root};
    char keptPath[1024];
    std::snprintf(keptPath, sizeof keptPath, "%s", current_path);
    std::snprintf(current_path, sizeof current_path, "%s", root.c_str());
    const struct {
        const char* name;
        bool world, visible;
        CVector at;
    } objects[] = {
        {"FLOOR", true, true, V(0, 0, 0)},   {"NAVWAY", true, true, V(0, 0, 0)}, {"NEAR", false, true, V(3, 0, 4)},
        {"FAR", false, true, V(6, 0, 8.01f)}, {"HIDDEN", false, false, V(0, 0, 0)},
    };
    for (const auto& o : objects) {
        CObject3D* m = floors({0.0f});
        std::snprintf(m->Name, 128, "%s", o.name);
        m->Coo = o.at;
        const int k = o.world ? world(m) : added(m);
        (o.world ? owned->WorldVisible : owned->AddedVisible)[k] = o.visible ? 1 : 0;
    }
    owned->NbClones = 4;
    owned->ClonesPrepared = 4;
    for (int c = 0; c < 4; c++) {
        InfoClone& k = owned->Clones[c];
        k.Type = c == 0 ? 0 : 2;
        k.WO = (int16_t)(c == 0 ? 0 : 0);  // world FLOOR; added NEAR
        k.Position = V(1, 0, (float)c);
        k.Rotation = V(0, 0, 0);
        k.GenerateFunction = k.PreShader = nullptr;
    }
    Camera = V(0, 0, 0);
    const std::string functions =
        "int r;\nint none(int c)\n{\nreturn 0;\n}\nint asked(int c)\n{\nreturn generatingFBX();\n}\n"
        "int pre(int c)\n{\nreturn 0;\n}\nint one(int k, vector p, vector w)\n{\nif (k == 1) return 1;\nreturn 0;\n}\n";
    ASSERT_EQ(runs.run(functions, "radiusFBX(5.0);\nsetClonePreShader(2, \"pre\");\nsetClonePreShader(3, \"pre\");\n"
                                  "functionClonePreGenerateFBX(\"pre\", \"asked\");\nsetCloneGenerateFBX(3, \"none\");\n"
                                  "r = generatingFBX();\n"),
              "");
    EXPECT_EQ(runs.global("r").intValue, 0);
    EXPECT_EQ(owned->Clones[2].GenerateFunction != nullptr, true);
    // Clone 1 is filtered by the per-vertex function: only the face holding vertex 1 stays.
    owned->Clones[1].GenerateFunction = nullptr;
    ASSERT_EQ(runs.run(functions, "functionCloneFBX(\"one\");\nsetClonePreShader(2, \"pre\");\n"
                                  "functionClonePreGenerateFBX(\"pre\", \"asked\");\nsetCloneGenerateFBX(3, \"none\");\n"
                                  "r = generateFBX(\"out\", \"scene\", 0);\n"),
              "");
    EXPECT_EQ(GEN_FBX, 0);
    const std::vector<std::pair<std::string, int>> meshes = fbxMeshes(root + "/out/scene.fbx");
    std::vector<std::string> names;
    int faces = 0;
    for (const auto& m : meshes) names.push_back(m.first), faces += m.second;
    // FLOOR, NEAR, the FLOOR clone, and the two NEAR clones kept (one by its generation function),
    // each filtered to the face holding its vertex 1.
    EXPECT_EQ(meshes.size(), 5u);
    EXPECT_EQ(faces, 2 + 2 + 2 + 1 + 1);
    for (const std::string& n : names) {
        EXPECT_EQ(n.find("NAV"), std::string::npos) << n;
        EXPECT_EQ(n.find("FAR"), std::string::npos) << n;
        EXPECT_EQ(n.find("HIDDEN"), std::string::npos) << n;
    }
    EXPECT_EQ(runs.run("int r;\nint i;\nchar big[1200];\n", "for (i = 0; i < 1100; i++) big[i] = 'n';\nbig[1100] = 0;\n"
                                                        "r = generateFBX(\"out\", big, 0);\n"),
              "Path too long.");
    EXPECT_EQ(runs.run("int r;\n", "r = generateFBX(\"../../..\", \"x\", 0);\n").rfind("Access denied: ", 0), 0u);
    processs_vertices_function = nullptr;
    RadiusFBX = -1.0f;
    owned->NbClones = 0;
    for (int c = 0; c < 4; c++) owned->Clones[c].GenerateFunction = owned->Clones[c].PreShader = nullptr;
    std::snprintf(current_path, sizeof current_path, "%s", keptPath);
    SCRIPT_ALLOWED_DIRS = allowed;
    std::filesystem::remove_all(root);
}

namespace {

// The navigation mesh faces under a ground point: world object 0 and added object 0 share one
// navigation mesh (added object 1, set 5 along x): a floor at y = 0 over [4, 6] x [-1, 1] and a
// platform at y = -2 (higher: up is -y) over its half x > 5. Over both the platform's face answers,
// over the floor alone the floor's, elsewhere -1; an object without a navigation mesh -1; an index
// past the objects the count message, other records "Invalid parameter.".
TEST_F(CollideScene, NavigationMeshFacesUnderAPoint) {
    const int w = world(floors({0}));
    const int a = added(floors({3}));
    CObject3D* nav = floors({0, -2}, -1, 1, -1, 1);
    // the second square only over x > 0 (before the move of 5)
    for (int i = 4; i < 8; i++)
        if (nav->Vertices[i].Stok.x < 0) nav->Vertices[i].Stok.x = 0;
    nav->Coo = V(5, 0, 0);
    const int g = added(nav);
    WorldNavigationLink[w] = g;
    AddedNavigationLink[a] = g;
    const auto face = [&](const std::string& call) {
        EXPECT_EQ(run("", call), "") << call;
        return r();
    };
    for (const char* fn : {"getWorldNavMeshFace", "getAddedNavMeshFace"}) {
        SCOPED_TRACE(fn);
        const std::string o = std::string(fn) + "(" + (fn[3] == 'W' ? std::to_string(w) : std::to_string(a)) + ", ";
        const int high = face(o + "5.5, 0.2)"), low = face(o + "4.5, 0.2)");
        EXPECT_GE(high, 2);  // a face of the platform, the mesh's second square
        EXPECT_LE(high, 3);
        EXPECT_GE(low, 0);
        EXPECT_LE(low, 1);
        const int edge = face(o + "5.5, -0.9)");  // near the platform's border, still over it
        EXPECT_GE(edge, 2);
        EXPECT_LE(edge, 3);
        EXPECT_EQ(face(o + "5.5, -0.95)"), edge);
        EXPECT_EQ(face(o + "0.5, 0.2)"), -1) << "the mesh is placed by its object";
        EXPECT_EQ(face(o + "7, 0)"), -1);
        const int corner = face(o + "5.0, 0.5)");
        EXPECT_GE(corner, 0);
        EXPECT_EQ(face(o + "5, 0.5)"), corner) << "whole numbers as numbers";
    }
    WorldNavigationLink[w] = -1;
    EXPECT_EQ(face("getWorldNavMeshFace(0, 5.5, 0.2)"), -1);
    EXPECT_EQ(runs.run("int r;\n", "r = getWorldNavMeshFace(9, 0.0, 0.0);\n"), "Number of -World Objects- is overpassed.");
    EXPECT_EQ(runs.run("int r;\n", "r = getAddedNavMeshFace(-1, 0.0, 0.0);\n"), "Number of -Additionnals- is overpassed.");
    EXPECT_EQ(runs.run("int r;\nvector v;\n", "r = getAddedNavMeshFace(0, v);\n"), "Invalid parameter.");
    AddedNavigationLink[a] = -1;
}

// Between two calls in one run the mesh moves, its platform is lowered below the floor in place,
// a face turns into a wall and the object's link goes to another mesh: each answer is the mesh's
// as it is then.
TEST_F(CollideScene, NavigationMeshFacesFollowTheMeshBetweenCalls) {
    const int a = added(floors({3}));
    CObject3D* nav = floors({0, -2}, -1, 1, -1, 1);
    for (int i = 4; i < 8; i++)
        if (nav->Vertices[i].Stok.x < 0) nav->Vertices[i].Stok.x = 0;
    const int g = added(nav), other = added(floors({1}, 9, 11, -1, 1));
    AddedNavigationLink[a] = g;
    const std::string at = "getAddedNavMeshFace(" + std::to_string(a) + ", ";
    const auto face = [&](const std::string& point) {
        EXPECT_EQ(run("", at + point), "") << point;
        return r();
    };
    EXPECT_GE(face("0.5, 0.2)"), 2);
    nav->Coo = V(5, 0, 0);
    EXPECT_EQ(face("0.5, 0.2)"), -1);
    const int high = face("5.5, 0.2)");
    EXPECT_GE(high, 2);
    for (int i = 4; i < 8; i++) nav->Vertices[i].Stok.y = 2;
    const int under = face("5.5, 0.2)");
    EXPECT_GE(under, 0);
    EXPECT_LE(under, 1);
    // The floor's face under the point stood on its edge: the other one, or the platform, answers.
    for (int v : {nav->Faces[under].v0, nav->Faces[under].v1, nav->Faces[under].v2}) nav->Vertices[v].Stok.z = 0.2f;
    const int after = face("5.5, 0.2)");
    EXPECT_NE(after, under);
    EXPECT_GE(after, 0);
    AddedNavigationLink[a] = other;
    EXPECT_EQ(face("5.5, 0.2)"), -1);
    const int there = face("10, 0)");
    EXPECT_GE(there, 0);
    EXPECT_LE(there, 1);
    AddedNavigationLink[a] = -1;
}

}  // namespace
