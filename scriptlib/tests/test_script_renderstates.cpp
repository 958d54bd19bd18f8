// The scripts' draw-list orderings (the paired sorts, the shake through the fixed random table),
// kept within the arrays they name, the switches that store (clone culling, machine state, tree
// shadows), the texture code the reflection surface leaves selected and the device numbers of the
// quads' textures.
#include <gtest/gtest.h>

#include "core/random.h"
#include "scene/zor.h"
#include "scriptlib/script_quads.h"
#include "scriptlib/script_renderstates.h"
#include "scriptlib/script_services.h"
#include "scriptlib/tests/scriptruns.h"

#include <string>

namespace {

std::string ints(Variable& v, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += (i ? " " : "") + std::to_string(v.intData[i]);
    return s;
}

std::string floats(Variable& v, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += (i ? " " : "") + std::to_string((int)v.floatData[i]);
    return s;
}

const char* const SORT_GLOBALS = "int r;\nint inds[3];\nfloat vals[3];\nfloat wrong[3];\n";
const char* const SORT_FILL = "inds[0] = 0;\ninds[1] = 1;\ninds[2] = 2;\nvals[0] = 1.0;\nvals[1] = 3.0;\nvals[2] = 2.0;\n";

GTEST_TEST(ScriptRenderStates, PairedSorts) {
    const struct {
        const char* call;
        int answer;
        const char* inds;
        const char* vals;
    } cases[] = {
        {"r = arrayMaxSort(\"inds\", \"vals\", 3);\n", 0, "1 2 0", "3 2 1"},
        {"r = arrayMinSort(\"inds\", \"vals\", 3);\n", 0, "0 2 1", "1 2 3"},
        {"r = arrayMaxSort(\"inds\", \"vals\", 1);\n", 0, "0 1 2", "1 3 2"},
        // Past the arrays' length: only their own elements are sorted.
        {"r = arrayMaxSort(\"inds\", \"vals\", 1000);\n", 0, "1 2 0", "3 2 1"},
        {"r = arrayMaxSort(\"wrong\", \"vals\", 3);\n", -1, "0 1 2", "1 3 2"},
        {"r = arrayMinSort(\"inds\", \"inds\", 3);\n", -1, "0 1 2", "1 3 2"},
        {"r = arrayMinSort(\"inds\", \"nothing\", 3);\n", -1, "0 1 2", "1 3 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ScriptLoopRuns runs;
        ASSERT_EQ(runs.run(SORT_GLOBALS, std::string(SORT_FILL) + c.call), "");
        EXPECT_EQ(runs.global("r").intValue, c.answer);
        EXPECT_EQ(ints(runs.global("inds"), 3), c.inds);
        EXPECT_EQ(floats(runs.global("vals"), 3), c.vals);
    }
}

// A longer list in both orders: the values come out ordered and each index still names its value.
GTEST_TEST(ScriptRenderStates, PairedSortsKeepThePairs) {
    ScriptLoopRuns runs;
    ASSERT_EQ(runs.run("int inds[200];\nfloat vals[200];\nint i;\n",
                       "for (i = 0; i < 200; i++)\n{\ninds[i] = i;\nvals[i] = (i * 37) % 101;\n}\n"
                       "arrayMaxSort(\"inds\", \"vals\", 200);\n"),
              "");
    Variable &inds = runs.global("inds"), &vals = runs.global("vals");
    for (int i = 0; i < 200; i++) {
        EXPECT_EQ(vals.floatData[i], (float)((inds.intData[i] * 37) % 101)) << i;
        if (i > 0) {
            EXPECT_GE(vals.floatData[i - 1], vals.floatData[i]) << i;
        }
    }
}

// pc 99 never exchanges and draws nb x nb table values; pc -1 exchanges on every draw, whole
// structures at a time; a count past the array stops at its end; a missing name answers -1.
GTEST_TEST(ScriptRenderStates, ArrayShake) {
    ScriptLoopRuns runs;
    const std::string globals = "struct pt\n{\nfloat u;\nint k;\n}\nstruct pt Q[3];\nint a[4];\nint r;\nint s;\nint i;\n";
    const std::string fill = "for (i = 0; i < 4; i++)\n{\na[i] = i;\n}\nfor (i = 0; i < 3; i++)\n{\nQ[i].u = i;\nQ[i].k = 10 * i;\n}\n";
    initrandom();
    ASSERT_EQ(runs.run(globals, fill + "r = arrayShake(\"a\", 4, 99);\ns = arrayShake(\"missing\", 4, 0);\n"), "");
    EXPECT_EQ(runs.global("r").intValue, 0);
    EXPECT_EQ(runs.global("s").intValue, -1);
    EXPECT_EQ(ints(runs.global("a"), 4), "0 1 2 3");
    EXPECT_EQ(pos_RAND.load(), 16);
    // Every draw exchanges: each i swaps with every j in turn.
    initrandom();
    ASSERT_EQ(runs.run(globals, fill + "arrayShake(\"a\", 4, -1);\narrayShake(\"Q\", 3, -1);\n"), "");
    int expected[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) std::swap(expected[i], expected[j]);
    EXPECT_EQ(ints(runs.global("a"), 4),
              std::to_string(expected[0]) + " " + std::to_string(expected[1]) + " " + std::to_string(expected[2]) + " " +
                  std::to_string(expected[3]));
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) std::swap(order[i], order[j]);
    Variable& q = runs.global("Q");
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(q.floatData[2 * i], (float)order[i]) << i;
        EXPECT_EQ(reinterpret_cast<int*>(q.floatData)[2 * i + 1], 10 * order[i]) << i;
    }
    EXPECT_EQ(pos_RAND.load(), 16 + 9);
    // Past the end: 4 elements shaken, 16 draws.
    initrandom();
    ASSERT_EQ(runs.run(globals, fill + "arrayShake(\"a\", 1000, 99);\n"), "");
    EXPECT_EQ(pos_RAND.load(), 16);
    initrandom();
}

GTEST_TEST(ScriptRenderStates, SwitchesThatStore) {
    ZOR& z = Scene;
    ActualScene = &z;
    ScriptLoopRuns runs;
    const struct {
        const char* call;
        int cull;
    } culls[] = {{"actualCloneCullOFF();\n", 3}, {"actualCloneCullCCW();\n", 2}, {"actualCloneCullCW();\n", 1}};
    for (const auto& c : culls) {
        ASSERT_EQ(runs.run("", c.call), "");
        EXPECT_EQ(z.ActualCloneCull, c.cull) << c.call;
    }
    ASSERT_EQ(runs.run("", "setMachineState(2);\nforceTreeStencilShadows(1);\n"), "");
    EXPECT_EQ(MACHINE_STATE, 0) << "only 1 keeps it on";
    EXPECT_EQ(NO_FULL_GPU_SHADOWS, 1);
    ASSERT_EQ(runs.run("", "setMachineState(1);\nforceTreeStencilShadows(0);\n"), "");
    EXPECT_EQ(MACHINE_STATE, 1);
    EXPECT_EQ(NO_FULL_GPU_SHADOWS, 0);
    z.ActualCloneCull = 0;
}

GTEST_TEST(ScriptRenderStates, ReflectionSurfaceTextureCodes) {
    const int cases[][2] = {{50038, -1}, {50039, -2}, {50058, -21}, {50059, -666}, {50060, -666}, {50037, -666}, {13, -666}};
    for (const auto& c : cases) EXPECT_EQ(ReflectionSurfaceTexture(c[0]), c[1]) << c[0];
}

// 50038 to 50058 select the secondary surfaces' pictures; every other number goes on as it is.
GTEST_TEST(ScriptRenderStates, QuadTextureNumbers) {
    const int cases[][2] = {{50038, -1}, {50040, -3}, {50058, -21}, {50059, 50059}, {50061, 50061}, {-3, -3}, {5, 5}, {50037, 50037}};
    for (const auto& c : cases) EXPECT_EQ(ScriptQuadTexture(c[0]), c[1]) << c[0];
}

}  // namespace
