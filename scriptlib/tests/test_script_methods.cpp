// The scripts' shadow, light and method switches: the stores they make, the visible lights read
// within their count only, and the wait for parallel functions, refused inside one of them.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "scene/zor.h"
#include "scriptlib/editorhooks.h"
#include "softrender/raytrace.h"
#include "scriptlib/tests/scriptruns.h"

#include <string>

namespace {

// The test works on the global Scene, which other tests share, and ActualScene must point at it
// before the first run so that its stores can be read back from z. Argument values differ from
// field to field, so a store landing in the wrong field shows up as a mismatch below.
GTEST_TEST(ScriptMethods, SwitchesAndStores) {
    ZOR& z = Scene;
    ActualScene = &z;
    const int keptEnvironment = z.EnvironmentTexture, keptEnviro = z.EnviroTexture;
    // 21 is a marker: setEnviroPrecalc(-1) must copy this field, so EnviroTexture ends at 21,
    // while setEnviroPrecalc(9) further down stores its own 9.
    z.EnvironmentTexture = 21;
    ScriptLoopRuns runs;
    ASSERT_EQ(runs.run("int a;\n", "shadowsLOD(2);\nshadowsInteriorLOD(1);\nsetFullDrawDynamicLight(5);\nsetNiterRecursDynamicLight(4);\n"
                                   "renderDrawChooseMethodStatic(2);\nrenderDrawChooseMethodDynamic(3);\nsetEnviroPrecalc(-1);\n"
                                   "a = isDrawingCloneShadows();\nmapDrawingCloneShadows(6);\nsetWaterEffectLOD(2);\n"
                                   "setWaterEffectScaling(5);\n"),
              "");
    EXPECT_EQ(z.DayShadowsLOD, 0) << "only 1 switches it on";
    EXPECT_EQ(z.InteriorShadowsLOD, 1);
    // The argument was 5 and the field holds 1, so this setter reduces a non-zero number to a
    // flag. The neighbouring setNiterRecursDynamicLight keeps its 4 as given.
    EXPECT_EQ(z.FullDrawDynamicLight, 1);
    EXPECT_EQ(z.NiterRecursDynamicLight, 4);
    EXPECT_EQ(z.ForcedShadowMethod, 2);
    EXPECT_EQ(z.DynamicLightsMethod, 3);
    EXPECT_EQ(z.CloneShadowObject, 6);
    EXPECT_EQ(z.ReflectionLOD, 0) << "only 1 switches it on";
    EXPECT_EQ(z.ForceScale, 5);
    EXPECT_EQ(z.EnviroTexture, 21) << "the scene's own environment for a negative slot";
    EXPECT_EQ(runs.global("a").intValue, z.DrawingCloneShadows);
    ASSERT_EQ(runs.run("", "setEnviroPrecalc(9);\nshadowsLOD(1);\nsetWaterEffectLOD(1);\n"), "");
    EXPECT_EQ(z.EnviroTexture, 9);
    EXPECT_EQ(z.DayShadowsLOD, 1);
    EXPECT_EQ(z.ReflectionLOD, 1);

    // Two lights fill slots 0 and 1, so index 2 is the first one past the count and index -1 lies
    // before it; both must read as -1.
    z.VisibleLightCount = 2;
    z.VisibleLights[0] = 7;
    z.VisibleLights[1] = 9;
    ASSERT_EQ(runs.run("int n;\nint a;\nint b;\nint c;\nint d;\n",
                       "n = visibleLightsGetNb();\na = visibleLightsGetIndex(1);\nb = visibleLightsGetIndex(2);\n"
                       "c = visibleLightsGetIndex(-1);\nvisibleLightsReset();\nd = visibleLightsGetIndex(0) * 10 + visibleLightsGetNb();\n"),
              "");
    EXPECT_EQ(runs.global("n").intValue, 2);
    EXPECT_EQ(runs.global("a").intValue, 9);
    EXPECT_EQ(runs.global("b").intValue, -1);
    EXPECT_EQ(runs.global("c").intValue, -1);
    // Two results packed in one number: after the reset index 0 answers -1 and the count is 0, so
    // -1 * 10 + 0 = -10.
    EXPECT_EQ(runs.global("d").intValue, -10);

    // These fields belong to the shared Scene, so they are put back for the tests that run later
    // in the same process.
    z.DayShadowsLOD = z.InteriorShadowsLOD = z.FullDrawDynamicLight = 0;
    z.NiterRecursDynamicLight = 2;
    z.ForcedShadowMethod = z.DynamicLightsMethod = z.CloneShadowObject = -1;
    z.ReflectionLOD = 0;
    z.ForceScale = 0;
    z.EnvironmentTexture = keptEnvironment;
    z.EnviroTexture = keptEnviro;
}

// The loop waits for its parallel function; the parallel function's own wait would never end.
GTEST_TEST(ScriptMethods, WaitParallels) {
    ScriptLoopRuns runs;
    EXPECT_EQ(runs.run("int n;\nint r;\nparallel job()\n{\nn = n + 1;\n}\n", "job();\nr = waitParallels();\n"), "");
    EXPECT_EQ(runs.global("n").intValue, 1) << "finished before the wait returned";
    EXPECT_EQ(runs.global("r").intValue, 0);
    EXPECT_EQ(runs.run("int r;\nparallel job()\n{\nr = waitParallels();\n}\n", "job();\nwaitParallels();\n"),
              "waitParallels inside a parallel function.");
    // The refused wait hands -1 to the script as well as raising the message, where the loop's own
    // wait above gave 0.
    EXPECT_EQ(runs.global("r").intValue, -1);
}

// Twice the same value: 1, then -1; on computes the lighting once, off computes nothing; without
// the editor the switch on fails and says so.
GTEST_TEST(ScriptMethods, ToggleSuperRendu) {
    ZOR& z = Scene;
    ActualScene = &z;
    const int keptMode = z.RenderMode, keptMethods[3] = {z.shadowMethod, z.shadowMethodInterior, z.shadowMethodDynamic};
    z.RenderMode = 0;
    z.shadowMethodInterior = 2;
    // A static local can be used in the lambda below without a capture. It keeps its value between
    // runs of the test, hence the separate reset to 0 on the next line.
    static int computed = 0;
    computed = 0;
    ScriptLoopRuns runs;
    const std::string globals = "int a;\nint b;\n";
    // This run depends on SCRIPT_COMPUTE_LIGHTING still being unset: the switch fails with -1 and
    // RenderMode stays 0.
    EXPECT_EQ(runs.run(globals, "a = ToggleSuperRendu(1);\n"), "No editor to compute the lighting.");
    EXPECT_EQ(runs.global("a").intValue, -1);
    EXPECT_EQ(z.RenderMode, 0);
    SCRIPT_COMPUTE_LIGHTING = [](ZOR*) {
        computed++;
        processing_world_illumination = -1;  // as the editor's computation leaves it: its result shown
        return true;
    };
    ASSERT_EQ(runs.run(globals, "a = ToggleSuperRendu(1);\nb = ToggleSuperRendu(1);\n"), "");
    // The first call gives 1 and the repeated one -1, so 1 * 10 - 1 = 9. The same sum checks the
    // switching off below.
    EXPECT_EQ(runs.global("a").intValue * 10 + runs.global("b").intValue, 9);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(processing_world_illumination, 0) << "no result window left open";
    EXPECT_EQ(z.RenderMode, 1);
    EXPECT_EQ(z.shadowMethodInterior, z.shadowMethod) << "the main scene's method";
    ASSERT_EQ(runs.run(globals, "a = ToggleSuperRendu(0);\nb = ToggleSuperRendu(0);\n"), "");
    EXPECT_EQ(runs.global("a").intValue * 10 + runs.global("b").intValue, 9);
    EXPECT_EQ(computed, 1) << "switching off computes nothing";
    EXPECT_EQ(z.RenderMode, 0);
    // The hook is global; left in place, it would give later tests an editor that they do not
    // expect.
    SCRIPT_COMPUTE_LIGHTING = nullptr;
    z.RenderMode = keptMode;
    z.shadowMethod = keptMethods[0];
    z.shadowMethodInterior = keptMethods[1];
    z.shadowMethodDynamic = keptMethods[2];
}

}  // namespace
