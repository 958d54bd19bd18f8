// The scripts' lights and render settings: the device lights and their refusals, the passes'
// borrowed light given back black with the count unchanged, the four-map directions, the object
// toggles and their errors, the settings that store, the segment crossing, mod and frc, and the
// scene-switch function.
#include <gtest/gtest.h>

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/script_callbacks.h"
#include "scriptlib/script_lights.h"
#include "scriptlib/tests/scriptruns.h"

#include <string>

namespace {

// Every script in these tests is compiled with these declarations, and the fixture's accessors
// look the variables up by the same names, so a rename here has to be made there too. Results go
// into r and f, at most 16 of each.
const char* const GLOBALS = "int r[16];\nfloat f[16];\nvector v;\nvector w;\n";

// Each test gets its own scene, put in place of ActualScene for its duration. Render and the fog
// and glow variables are not part of that scene, so a test that changes them has to put them back
// itself.
struct ScriptLights : ::testing::Test {
    ZOR scene;
    ZOR* previous = nullptr;
    ScriptLoopRuns runs;
    void SetUp() override {
        previous = ActualScene;
        ActualScene = &scene;
        ClearScriptRuntimeError();
    }
    // The scene's objects are deleted through its lists and both counts go to zero, so no count
    // still covers a deleted pointer. ActualScene must be put back because the scene it points to
    // ends with the fixture.
    void TearDown() override {
        for (int k = 0; k < scene.NbAddedObjects; k++) delete scene.AddedObjects[k];
        for (int k = 0; k < scene.NbWorldObjects; k++) delete scene.WorldObjects[k];
        scene.NbAddedObjects = scene.NbWorldObjects = 0;
        ActualScene = previous;
        ClearScriptRuntimeError();
    }
    // The new object takes the next free slot, so the first call makes the object scripts address
    // as 0 and the second makes 1. The fixture deletes it; a test must not.
    CObject3D* added() {
        CObject3D* o = new CObject3D;
        scene.AddedObjects[scene.NbAddedObjects++] = o;
        return o;
    }
    // The accessors read the program held in runs, so they show the latest run and must be called
    // before another run replaces it. The index is not checked.
    int r(int i) { return runs.global("r").intData[i]; }
    float f(int i) { return runs.global("f").floatData[i]; }
    float v(int i) { return runs.global("v").floatData[i]; }
    float w(int i) { return runs.global("w").floatData[i]; }
};

TEST_F(ScriptLights, DeviceLightsAndTheirRefusals) {
    C3DAPIBASE& R = Render;
    const int saved = R.NumberOfLights;
    scene.DaylightColor[0] = 0.25f;
    scene.DaylightColor[1] = 0.5f;
    scene.DaylightColor[2] = 0.75f;
    // The refused calls raise no script error, so the run still returns an empty text.
    // setLightColor(-1, v) would put 1, 2, 3 into the daylight if it were accepted; reading light
    // -1 back afterwards gives 0.25 and 0.75, and also overwrites the 0.5 that w.x held.
    ASSERT_EQ(runs.run(GLOBALS, "v.x = 1.0; v.y = 2.0; v.z = 3.0;\nw.x = 0.5; w.y = 0.25; w.z = 1.0;\n"
                                "setLight(5, v, w, 2.0);\nf[0] = getLightRange(5);\nf[1] = getLightAttenuation(5);\n"
                                "setLightRange(1024, 3.0);\nsetLightColor(-1, v);\nf[2] = getLightRange(-3);\n"
                                "getLightColor(-1, w);\n"),
              "");
    EXPECT_EQ(f(0), 100.0f) << "setLight always gives range 100";
    EXPECT_EQ(f(1), 2.0f);
    EXPECT_EQ(f(2), 0.0f);
    EXPECT_EQ(R.Lights[5].Position.y, 2.0f);
    EXPECT_EQ(w(0), 0.25f) << "light -1 is the daylight";
    EXPECT_EQ(w(2), 0.75f);
    EXPECT_EQ(R.NumberOfLights, saved);
}

// Each pass borrows the light after those in use and leaves it black with its place, attenuation
// and range; with every light in use it is skipped.
TEST_F(ScriptLights, PassesGiveTheBorrowedLightBackBlack) {
    C3DAPIBASE& R = Render;
    const int saved = R.NumberOfLights;
    // With three lights in use, 0 to 2, the one a pass borrows is index 3.
    R.NumberOfLights = 3;
    // The place, attenuation 4 and range 30 differ from all that the passes below are given (x 1,
    // attenuation 2, ranges 20 and 5), so a value left behind by a pass would show.
    R.SetLightPoint(3, vmake(7, 8, 9), 1, 1, 1, 4.0f, 30.0f);
    const char* passes[] = {"drawLight(v, w, 2.0, 0);\n", "drawLightWithRange(v, w, 2.0, 20.0, 1);\n",
                            "drawSpotLight(v, w, 2.0, v, 0);\n", "drawSpotMapWithRange(v, w, 2.0, 5.0, v, 3, 0);\n"};
    for (const char* p : passes) {
        ASSERT_EQ(runs.run(GLOBALS, std::string("v.x = 1.0;\nw.x = 1.0; w.y = 1.0; w.z = 1.0;\n") + p), "") << p;
        EXPECT_EQ(R.NumberOfLights, 3) << p;
        const CLightAPI& l = R.Lights[3];
        EXPECT_EQ(l.Color[0], 0.0f) << p;
        EXPECT_EQ(l.Color[1], 0.0f) << p;
        EXPECT_EQ(l.Position.x, 7.0f) << p;
        EXPECT_EQ(l.Attenuation, 4.0f) << p;
        EXPECT_EQ(l.Range, 30.0f) << p;
    }
    // With the count at its maximum there is no light after those in use, so the draw returns 0
    // and must leave the count alone.
    R.NumberOfLights = NUMBER_OF_LIGHTS;
    ASSERT_EQ(runs.run(GLOBALS, "r[0] = drawLight(v, w, 2.0, 0);\n"), "");
    EXPECT_EQ(r(0), 0);
    EXPECT_EQ(R.NumberOfLights, NUMBER_OF_LIGHTS);
    R.NumberOfLights = saved;
}

TEST_F(ScriptLights, FourMapDirections) {
    // The identity keeps the directions unturned, which the fixed values expected for centre 2
    // rely on.
    MATRIXROTATIONLIGHTFOURTY.Id();
    // w.x is set to 5 first, so the zero read back proves that index 4 wrote the vector and did
    // not just leave it.
    ASSERT_EQ(runs.run(GLOBALS, "getRenderTargetFourtyCenter(2, v);\nw.x = 5.0;\ngetRenderTargetFourty(4, w);\n"), "");
    EXPECT_NEAR(v(0), 0.0f, 1e-6f);
    EXPECT_NEAR(v(1), 0.125f, 1e-6f);
    EXPECT_NEAR(v(2), 0.0f, 1e-6f);
    EXPECT_EQ(w(0), 0.0f) << "an index outside 0 to 3 writes a zero vector";
    // The four directions are unit and sum to nothing (a regular-enough tetrahedron's faces).
    float sum[3] = {0, 0, 0};
    for (int k = 0; k < 4; k++) {
        ASSERT_EQ(runs.run(GLOBALS, "getRenderTargetFourty(" + std::to_string(k) + ", v);\n"), "");
        EXPECT_NEAR(v(0) * v(0) + v(1) * v(1) + v(2) * v(2), 1.0f, 1e-5f) << k;
        for (int j = 0; j < 3; j++) sum[j] += v(j);
    }
    // The bound is loose: the absolute components of the sum must stay under 1.5, while four equal
    // directions along one axis would give 4.
    EXPECT_LT(std::fabs(sum[0]) + std::fabs(sum[1]) + std::fabs(sum[2]), 1.5f);
}

TEST_F(ScriptLights, CarriedLightsAndTheirErrors) {
    CObject3D* o = added();
    o->Coo = vmake(10, 0, 0);
    o->Rot = vmake(0, 90, 0);
    // Each pair is an attenuation and the expected answer. 0, -1 and -2 count as no light, while
    // -2.5 and 0.1 do.
    const float atts[][2] = {{0.0f, 0}, {-1.0f, 0}, {-2.0f, 0}, {-2.5f, 1}, {0.1f, 1}};
    for (const auto& c : atts) {
        o->ObjectLights[0].Attenuation = c[0];
        ASSERT_EQ(runs.run(GLOBALS, "r[0] = isDynamicLight(0);\n"), "");
        EXPECT_EQ(r(0), (int)c[1]) << c[0];
    }
    // The same -2.5 that makes the first light count gives 0 for the second one.
    o->ObjectLights[1].Attenuation = -2.5f;
    // The light sits at (1, 0, 0) in the object's own space, so its world place is Coo plus the
    // first row of MatrixObj: x is 10 + m[0][0] and z is m[0][2]. The quarter turn brings z to 1
    // or -1, and the test accepts either sign.
    ASSERT_EQ(runs.run(GLOBALS, "r[0] = isSecondDynamicLight(0);\nv.x = 1.0;\nw.x = 1.0;\nsetDynamicLight(0, v, w, 3.0);\n"
                                "getDynamicLightWorldPosition(0, v);\n"),
              "");
    EXPECT_EQ(r(0), 0);
    EXPECT_NEAR(v(0), 10.0f + o->MatrixObj.m[0][0], 1e-5f);
    EXPECT_NEAR(v(2), o->MatrixObj.m[0][2], 1e-5f);
    EXPECT_NEAR(std::fabs(v(2)), 1.0f, 1e-5f) << "turned a quarter about y";
    // Only object 0 exists, so index 1 is the first one refused, and the run returns the error's
    // text.
    EXPECT_EQ(runs.run(GLOBALS, "r[0] = isDynamicLight(1);\nr[1] = 7;\n"), "Number of -Additionnals- is overpassed.");
}

TEST_F(ScriptLights, ObjectToggles) {
    added();
    CObject3D* b = added();
    // isAddedImpostor returns the index and not a yes or no: 0 is a valid impostor, and the object
    // without one gives -1.
    b->ImpostorIndex = 0;
    b->SceneGroup = 3;
    // The numeric cases fix the conventions: mod keeps the sign of the dividend (-7 by 3 gives -1)
    // and gives 0 for a zero divisor, while frc gives 1, not 0, for 0.0 and -2.0.
    ASSERT_EQ(runs.run(GLOBALS, "toggleAddedVisible(0, 256);\nr[0] = isAddedImpostor(0);\nr[1] = isAddedImpostor(1);\n"
                                "toggleAddedAnim(0, 0);\ntoggleAddedAnimRotation(0, 0);\ntoggleAddedAnim(1, 1);\n"
                                "toggleAddedAnimRotation(1, 0);\ngroupAddedVisible(3, 0);\ngroupWorldVisible(9, 0);\n"
                                "r[2] = mod(-7, 3);\nr[3] = mod(7, 0);\nf[0] = frc(0.0);\nf[1] = frc(-2.0);\nf[2] = frc(-2.5);\n"
                                "f[3] = frc(2.25);\n"),
              "");
    EXPECT_EQ(scene.AddedVisible[0], 0) << "256 keeps the low byte, 0";
    EXPECT_EQ(scene.AddedVisible[1], 0) << "its group hidden";
    EXPECT_EQ(r(0), -1);
    EXPECT_EQ(r(1), 0);
    EXPECT_EQ(scene.AddedAnimated[0], 0);
    EXPECT_EQ(scene.AddedAnimated[1], 111);
    EXPECT_EQ(r(2), -1);
    EXPECT_EQ(r(3), 0);
    EXPECT_EQ(f(0), 1.0f);
    EXPECT_EQ(f(1), 1.0f);
    EXPECT_EQ(f(2), 0.5f);
    EXPECT_EQ(f(3), 0.25f);
    // The first error stays when a second call fails.
    EXPECT_EQ(runs.run(GLOBALS, "toggleAddedVisible(2, 1);\ntoggleWorldVisible(0, 1);\n"),
              "Number of -Additionnals- is overpassed.");
}

TEST_F(ScriptLights, SettingsThatStore) {
    scene.ShadowMapPrecision = 2;
    // Two lights make 0 and 1 the valid indices, so the penumbra for light 1 is stored and the one
    // for light 2 is refused.
    scene.NbLights = 2;
    const int fogSet = FOG_set;
    // The order matters. The second setVarsLights leaves LightVarsOn at 0 without storing its 5.0,
    // so x keeps the 3.0 of the first call. unsetFog comes after the volumetric call and clears
    // FOG_set, but FOG_nt and FOG_zfar2 keep their values.
    ASSERT_EQ(runs.run(GLOBALS, "drawExteriorReflections(2);\nsetOcclusionAgressive(2);\nsetShadowMappingPrecision(5);\n"
                                "setShadowsInteriorPenumbra(1, 0.5);\nsetShadowsInteriorPenumbra(2, 0.7);\n"
                                "setGlowTextureShift(2);\nsetVarsLights(1, 3.0, 4.0);\nsetVarsLights(2, 5.0, 6.0);\n"
                                "setVolumetricFogNoErase(7, 1.0, 30.0);\nunsetFog();\nsetColorFog(50, 50, 50);\n"
                                "setGlow(5, 3);\ntoggleDrawClonesInShadows(0);\ntoggleDrawClonesInShadowsFourty(2);\n"),
              "");
    // The clone switches the shadow-map passes read.
    EXPECT_EQ(scene.ClonesCastShadows, 0);
    EXPECT_EQ(scene.ClonesCastShadowsFour, 1);
    EXPECT_EQ(scene.ExteriorReflectionsOff, 0);
    EXPECT_EQ(scene.AggressiveOcclusion, 0);
    EXPECT_EQ(scene.ShadowMapPrecision, 2);
    EXPECT_EQ(scene.SoftPenumbra[1], 0.5f);
    EXPECT_NE(scene.SoftPenumbra[2], 0.7f) << "outside the scene's lights";
    EXPECT_EQ(TEXTURESHIFT, 0);
    EXPECT_EQ(scene.LightVarsOn, 0);
    EXPECT_EQ(scene.LightVars.x, 3.0f);
    EXPECT_EQ(FOG_set, 0);
    EXPECT_EQ(FOG_nt, 7);
    EXPECT_EQ(FOG_zfar2, 30.0f);
    EXPECT_EQ(R_FOG, 50);
    EXPECT_EQ(MEGA_GLOW, 5);
    ASSERT_EQ(runs.run(GLOBALS, "resetSettings();\n"), "");
    EXPECT_EQ(MEGA_GLOW, -1);
    EXPECT_EQ(MEGA_GLOW_FOCUS, -1);
    // The fog colour and FOG_set are globals that outlast the fixture's scene, so they are set
    // back by hand.
    R_FOG = G_FOG = B_FOG = 100;
    FOG_set = fogSet;
}

TEST_F(ScriptLights, SegmentCrossings) {
    // The diagonals of a 2 x 2 square meet at (1, 1), and the point is read before the next
    // crossing is computed. In the third case the line x = 2 meets the first segment's line at (2,
    // 0), past its end at x = 1. In the fourth the point lies on the other segment's start and
    // still does not count.
    ASSERT_EQ(runs.run(GLOBALS, "r[0] = intersectionSegment(0.0, 0.0, 2.0, 2.0, 0.0, 2.0, 2.0, 0.0);\n"
                                "f[0] = intersectionSegmentGetPointX();\nf[1] = intersectionSegmentGetPointY();\n"
                                "r[1] = intersectionSegment(0.0, 0.0, 2.0, 0.0, 0.0, 1.0, 2.0, 1.0);\n"
                                "r[2] = intersectionSegment(0.0, 0.0, 1.0, 0.0, 2.0, -1.0, 2.0, 1.0);\n"
                                "r[3] = intersectionSegment(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0);\n"
                                "r[4] = getSurfaceSize(50037);\nr[5] = getSurfaceSize(50055);\n"),
              "");
    EXPECT_EQ(r(0), 1);
    EXPECT_NEAR(f(0), 1.0f, 1e-5f);
    EXPECT_NEAR(f(1), 1.0f, 1e-5f);
    EXPECT_EQ(r(1), 0) << "parallel";
    EXPECT_EQ(r(2), 0) << "apart";
    EXPECT_EQ(r(3), 0) << "a point";
    EXPECT_EQ(r(4), 0);
    EXPECT_EQ(r(5), 0);
}

TEST_F(ScriptLights, SceneSwitchFunction) {
    // The source is written out whole because SWITCH has to stand beside LOOP. The executeZOR call
    // before setExecuteZOR counts nothing; the two after it each run SWITCH, whatever their
    // argument, which gives r[0] = 2.
    const std::string source = std::string(GLOBALS) +
                               "void SWITCH()\n{\nr[0] = r[0] + 1;\n}\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n"
                               "executeZOR(\"x\");\nsetExecuteZOR(\"SWITCH\");\nexecuteZOR(\"ignored\");\n"
                               "executeZOR(\"\");\n}\nvoid CLOSE()\n{\n}\n";
    InitTranslate();
    // The program is kept in runs so that r(0) can read its globals after the run.
    runs.program = std::make_unique<Program>();
    ASSERT_TRUE(CompileSceneScript(runs.program.get(), source).empty());
    testing::internal::CaptureStdout();
    RunSceneScript(runs.program.get(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TakeScriptError(), "");
    EXPECT_EQ(r(0), 2);
    // A name the script does not define is an error and leaves the function pointer null, so the
    // SWITCH set by the earlier run does not stay behind.
    EXPECT_EQ(runs.run(GLOBALS, "setExecuteZOR(\"NOWHERE\");\n"), "Function not referenced.");
    EXPECT_EQ(executezorfunc, nullptr);
}

}  // namespace
