// Collision and scene queries: the quarter heights across their bands, the result globals read
// back by scripts, the minimal collision radius, tags and texture tests.
#include <gtest/gtest.h>

#include "scene/zor.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_queries.h"
#include "scriptlib/script_run.h"
#include "scriptlib/tests/scriptruns.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the script-facing scene queries by calling the height interpolation directly and by
// running small scripts, then reading their globals and the engine's back. Height cases build a
// four by four grid from four rows and compare against values worked out in the test. Script cases
// point ActualScene at a scene of their own, run a body through RunLoopError, where an empty
// string means no error, and look up results by global name. The engine globals outlive each
// program, so each test puts back what it changed before its scene is freed.
CVector V(float x, float y, float z) {
    CVector v;
    v.Init(x, y, z);
    return v;
}

CVector4 Row(float a, float b, float c, float d) {
    CVector4 q;
    q.Init(a, b, c, d);
    return q;
}

}  // namespace

// Heights that grow by 10 a row and 1 a column lie on one plane: the interpolation gives it back
// at every point, across the bands at 0.333 and 0.666 and clamped beyond the box.
GTEST_TEST(QuarterHeights, AcrossTheBands) {
    const CVector4 q0 = Row(0, 1, 2, 3), q1 = Row(10, 11, 12, 13), q2 = Row(20, 21, 22, 23), q3 = Row(30, 31, 32, 33);
    const CVector mini = V(-2, 0, 4), bound = V(4, 1, 8);
    // The factor 3.003003 is 1 / 0.333, so each band runs from k to k + 1. For f = 0.5, k is 1 and
    // (0.5 - 0.333) * 3.003003 is about 0.5015, giving 1.5015. The clamp holds f = -0.5 at 0 and f
    // = 1.7 at 3.
    const auto level = [](float f) {  // the plane's value along one axis, per band
        const int k = f < 0.333f ? 0 : f < 0.666f ? 1 : 2;
        const float start = k == 0 ? 0.0f : k == 1 ? 0.333f : 0.666f;
        return (float)k + std::fmin(1.0f, std::fmax(0.0f, (f - start) * 3.003003f));
    };
    // Includes values just below and exactly on both band edges, where a wrong comparison would
    // pick the neighbouring band, and values outside the box on either side.
    const float fractions[] = {-0.5f, 0.0f, 0.1f, 0.3329f, 0.333f, 0.5f, 0.6659f, 0.666f, 0.8f, 0.999f, 1.0f, 1.7f};
    for (float fx : fractions)
        for (float fz : fractions) {
            const CVector p = V(mini.x + fx * bound.x, 55.0f, mini.z + fz * bound.z);
            const float h = height_translates(p, mini, V(1e9f, 1e9f, 1e9f), bound, q0, q1, q2, q3);
            // The fractions are taken again from the rounded coordinates, so that the expected
            // value chooses its band from the position actually passed and not from the ideal fx
            // and fz.
            const float fxr = (p.x - mini.x) / bound.x, fzr = (p.z - mini.z) / bound.z;
            EXPECT_NEAR(h, 10.0f * level(fzr) + level(fxr), 1e-4f) << fx << " " << fz;
            // With a bend of 0 the sine term vanishes, so the result must match the straight form
            // exactly. The differing third vector, 1e9 above and 0 here, must not change it
            // either.
            EXPECT_EQ(height_translates_sin(p, 0.0f, mini, V(0, 0, 0), bound, q0, q1, q2, q3), h) << fx << " " << fz;
        }
    // The bands meet without a step.
    const float below = height_translates(V(0, 0, mini.z + 0.33299f * bound.z), mini, V(0, 0, 0), bound, q0, q1, q2, q3);
    // The row term is 10 * 0.33299 * 3.003003, about 9.9997, on one side and 10 on the other, so
    // the gap of 0.0003 stays within the tolerance. The column term is the same in both.
    const float at = height_translates(V(0, 0, mini.z + 0.333f * bound.z), mini, V(0, 0, 0), bound, q0, q1, q2, q3);
    EXPECT_NEAR(below, at, 1e-3f);
}

GTEST_TEST(QuarterHeights, OneRaisedControlPoint) {
    // Row 1, column 1 (the point at 0.333, 0.333) raised to 5.
    const CVector4 zero = Row(0, 0, 0, 0), raised = Row(0, 5, 0, 0);
    // A unit box at the origin makes x and z the fractions themselves.
    const CVector mini = V(0, 0, 0), bound = V(1, 1, 1);
    const struct {
        float x, z, h;
    } cases[] = {
        {0.333f, 0.333f, 5.0f},
        {0.0f, 0.333f, 0.0f},
        {0.1665f, 0.333f, 0.1665f * 3.003003f * 5.0f},  // halfway along the column band (0, 1)
        {0.333f, 0.4995f, (1.0f - (0.4995f - 0.333f) * 3.003003f) * 5.0f},
        {0.666f, 0.666f, 0.0f},
        {0.9f, 0.9f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(height_translates(V(c.x, 0, c.z), mini, V(0, 0, 0), bound, zero, raised, zero, zero), c.h, 1e-4f)
            << c.x << " " << c.z;
    // The bent form: t - keof sin(2 pi t) at a quarter of the band.
    const float t = 0.25f, bent = t - 0.1f * std::sin(6.2831855f * t);
    const float x = t / 3.003003f;
    // At t = 0.25 the sine is 1, so bent is 0.25 - 0.1 = 0.15 and the height 0.75, where the
    // straight form would give 1.25. z = 0.333 puts the full weight on the raised row.
    EXPECT_NEAR(height_translates_sin(V(x, 0, 0.333f), 0.1f, mini, V(0, 0, 0), bound, zero, raised, zero, zero),
                bent * 5.0f, 1e-4f);
}

GTEST_TEST(SceneQueries, ResultsRadiusTagsAndTextureTests) {
    std::unique_ptr<ZOR> owned(new ZOR);
    ZOR& scene = *owned;
    ZOR* kept = ActualScene;
    ActualScene = &scene;
    EXPECT_EQ(script_vfaceI, -1);
    EXPECT_EQ(script_vworldI, -1);
    EXPECT_EQ(script_vaddedI, -1);
    EXPECT_EQ(RAYON_MINIMAL_COLLIDE, 3.0f);
    // Distinct values per global reveal a built-in that reads the wrong one. script_vaddedI is
    // left at -1, which d must return.
    script_vpointI = V(1, 2, 3);
    script_vnormalI = V(0, -1, 0);
    script_vresultI = V(7, 8, 9);
    script_vfaceI = 12;
    script_vworldI = 4;
    {
        std::unique_ptr<Program> owner(new Program);
        Program& p = *owner;
        EXPECT_EQ(RunLoopError(p, "vector a, b, c;\nint f, w, d;\n",
                      "pointI(a);\nnormalI(b);\nresultI(c);\nf = faceI();\nw = worldI();\nd = addedI();\nminimalCollide(2.5);\n"),
                  "");
        const float* a = p.globals[p.FindGlobal("a")].floatData;
        EXPECT_EQ(a[0], 1.0f);
        EXPECT_EQ(a[2], 3.0f);
        EXPECT_EQ(p.globals[p.FindGlobal("b")].floatData[1], -1.0f);
        EXPECT_EQ(p.globals[p.FindGlobal("c")].floatData[0], 7.0f);
        EXPECT_EQ(p.globals[p.FindGlobal("f")].intValue, 12);
        EXPECT_EQ(p.globals[p.FindGlobal("w")].intValue, 4);
        EXPECT_EQ(p.globals[p.FindGlobal("d")].intValue, -1);
        EXPECT_EQ(RAYON_MINIMAL_COLLIDE, 2.5f);
    }
    {
        std::unique_ptr<Program> owner(new Program);
        Program& p = *owner;
        EXPECT_EQ(RunLoopError(p, "", "minimalCollide(-4.0);\n"), "");
        // The previous script left 2.5 here, so reading 3 proves that the negative argument
        // restored the default and was not merely ignored.
        EXPECT_EQ(RAYON_MINIMAL_COLLIDE, 3.0f);
    }
    // Tags within the objects; outside them the error of each kind.
    scene.NbWorldObjects = 3;
    // Only the counts are raised, no objects are made: valid world indices become 0 to 2 and added
    // ones 0 to 1.
    scene.NbAddedObjects = 2;
    {
        std::unique_ptr<Program> owner(new Program);
        Program& p = *owner;
        // Texture numbers -1 and 8192 must pass without an error, unlike tag indices out of range.
        // Slot 16 is checked below to show that the neighbour of 17 keeps its 1.
        EXPECT_EQ(RunLoopError(p, "", "setTagWorld(2, 9);\nsetTagAdded(1, 4);\nsetTexturesTest(17, 0);\nsetTexturesTest(-1, 0);\n"
                             "setTexturesTest(8192, 0);\n"),
                  "");
        EXPECT_EQ(scene.WorldTags[2], 9);
        EXPECT_EQ(scene.AddedTags[1], 4);
        EXPECT_EQ(scene.TextureCollision[17], 0);
        EXPECT_EQ(scene.TextureCollision[16], 1);
    }
    // An index equal to the count is the first one refused, hence 3 for world objects and 2 for
    // added ones.
    const struct {
        const char* call;
        const char* error;
    } refused[] = {
        {"setTagWorld(3, 1);\n", "Number of -World Objects- is overpassed."},
        {"setTagWorld(-1, 1);\n", "Number of -World Objects- is overpassed."},
        {"setTagAdded(2, 1);\n", "Number of -Additionnals- is overpassed."},
    };
    for (const auto& c : refused) {
        std::unique_ptr<Program> owner(new Program);
        Program& p = *owner;
        EXPECT_EQ(RunLoopError(p, "", c.call), c.error) << c.call;
    }
    // The counts return to 0 before Clean, since no objects were created behind them.
    scene.NbWorldObjects = scene.NbAddedObjects = 0;
    script_vpointI = script_vnormalI = script_vresultI = V(0, 0, 0);
    script_vfaceI = script_vworldI = -1;
    RAYON_MINIMAL_COLLIDE = 3.0f;
    ActualScene = kept;
    scene.Clean();
}

// executeFunction calls the running script's function by name with its arguments; the day-light
// distance and the bone swinging built-ins set what they name or refuse.
GTEST_TEST(ScriptCalls, ExecuteFunctionDaylightAndAlterations) {
    std::unique_ptr<ZOR> owned(new ZOR);
    ZOR* kept = ActualScene;
    ActualScene = owned.get();
    {
        std::unique_ptr<Program> p(new Program);
        // twice returns int: 20 * 2 + 2.0 gives 42, while 1 * 2 + 0.5 = 2.5 is cut to 2.
        EXPECT_EQ(RunLoopError(*p, "int n;\nint m;\nint twice(int x, float y)\n{\nreturn x * 2 + y;\n}\n",
                      "n = executeFunction(\"twice\", 20, 2.0);\nm = executeFunction(\"twice\", 1, 0.5);\n"
                      "setDaylightMinDistance(12.5);\n"),
                  "");
        EXPECT_EQ(p->globals[p->FindGlobal("n")].intValue, 42);
        EXPECT_EQ(p->globals[p->FindGlobal("m")].intValue, 2);
        EXPECT_EQ(DIST_MIN_SHADOWMAPPING_DAYLIGHT, 12.5f);
        DIST_MIN_SHADOWMAPPING_DAYLIGHT = 16.0f;
    }
    const struct {
        const char* body;
        const char* error;
    } refused[] = {
        {"n = executeFunction(\"none\");\n", "Function not referenced."},
        {"n = executeFunction(\"twice\", 1);\n", "Invalid parameter."},
        {"n = executeFunction(\"twice\", 1, \"text\");\n", "Invalid parameter."},
        {"setAlterationBones(0, 0, 1.0, 2.0, 3.0, 4);\n", "Number of -World Objects- is overpassed."},
    };
    // The scene still has no world objects here, so index 0 fails the range check in the bones
    // case. Once the count is 1, the same call gets past it and reports the missing bone tree.
    for (const auto& c : refused) {
        std::unique_ptr<Program> p(new Program);
        EXPECT_EQ(RunLoopError(*p, "int n;\nint twice(int x, float y)\n{\nreturn x * 2 + y;\n}\n", c.body), c.error) << c.body;
    }
    // An object without a bone tree.
    owned->NbWorldObjects = 1;
    {
        std::unique_ptr<Program> p(new Program);
        EXPECT_EQ(RunLoopError(*p, "", "setAlterationBones(0, 0, 1.0, 2.0, 3.0, 4);\n"), "Error not a bones tree.");
    }
    owned->NbWorldObjects = 0;
    ActualScene = kept;
    owned->Clean();
}
