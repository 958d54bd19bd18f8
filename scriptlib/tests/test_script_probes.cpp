// The scripts' probes: the cross made and freed, the environment map's directions over a cross of
// six coloured tiles (each direction takes the colour of the face it points at, ties the first
// axis), its refusals, the float packings and the face of an orientation.
#include <gtest/gtest.h>

#include "render/3d_api_base.h"
#include "scriptlib/probecross.h"
#include "scriptlib/tests/scriptruns.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

const char* const GLOBALS = "int r[8];\nfloat f[8];\nchar buf[1024];\nchar small[16];\nvector v;\n";

struct ScriptProbes : ::testing::Test {
    ScriptLoopRuns runs;
    void SetUp() override { ClearScriptRuntimeError(); }
    void TearDown() override {
        std::free(probic.data);
        probic = {nullptr, 0, 0, 0, 0};
        size_probic = 0;
        ClearScriptRuntimeError();
    }
    int r(int i) { return runs.global("r").intData[i]; }
    float f(int i) { return runs.global("f").floatData[i]; }
    const unsigned char* buf() { return (const unsigned char*)runs.global("buf").text; }
};

// Tile (col, row) of the cross filled with red 10 col + 1 and green row + 1.
void fillTiles() {
    const int b = size_probic;
    for (int y = 0; y < probic.Y; y++)
        for (int x = 0; x < probic.X; x++) {
            unsigned char* p = probic.data + 4 * ((size_t)y * probic.X + x);
            p[0] = (unsigned char)(10 * (x / b) + 1);
            p[1] = (unsigned char)(y / b + 1);
        }
}

TEST_F(ScriptProbes, MapDirectionsTakeTheirTiles) {
    ASSERT_EQ(runs.run(GLOBALS, "r[0] = createEnvMapFromProbe(8, \"buf\");\ninitProbe(4);\n"), "");
    EXPECT_EQ(r(0), 0) << "no cross before initProbe";
    ASSERT_EQ(probic.X, 12);
    ASSERT_EQ(probic.Y, 16);
    fillTiles();
    const int size = 16;
    ASSERT_EQ(runs.run(GLOBALS, "r[0] = createEnvMapFromProbe(16, \"buf\");\nr[1] = createEnvMapFromProbe(1, \"buf\");\n"
                                "r[2] = createEnvMapFromProbe(16, \"small\");\nr[3] = createEnvMapFromProbe(16, \"nothing\");\n"),
              "");
    EXPECT_EQ(r(0), size);
    EXPECT_EQ(r(1), 0) << "below 2";
    EXPECT_EQ(r(2), 0) << "a buffer smaller than the map";
    EXPECT_EQ(r(3), 0);
    // Each pixel's direction, its largest component (the first on a tie) and the tile it names.
    const float pi = 3.14159265f;
    int wrong = 0;
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++) {
            const float th = pi / 2 - i * pi / size, ph = j * 2 * pi / (size - 1);
            const float a = std::cos(ph) * std::cos(th), s = std::sin(th), c = std::sin(ph) * std::cos(th);
            int col, row;
            if (std::fabs(a) >= std::fabs(s) && std::fabs(a) >= std::fabs(c)) col = 1, row = a >= 0 ? 1 : 3;
            else if (std::fabs(s) >= std::fabs(c)) row = 1, col = s >= 0 ? 0 : 2;
            else col = 1, row = c >= 0 ? 0 : 2;
            const unsigned char* p = buf() + 4 * (i * size + j);
            wrong += p[0] != 10 * col + 1 || p[1] != row + 1 || p[3] != 255;
        }
    EXPECT_EQ(wrong, 0);
    // The first row looks straight up (s largest): the tile (0, 1); the middle row's first
    // column along +a: (1, 1); a quarter turn on: +c, (1, 0).
    EXPECT_EQ(buf()[0], 1);
    EXPECT_EQ(buf()[4 * (size / 2 * size)], 11);
    EXPECT_EQ(buf()[4 * (size / 2 * size)+1], 2);
    // The transposed map.
    ASSERT_EQ(runs.run(GLOBALS, "r[0] = createEnvMapFromProbeFlip(16, \"buf\");\n"), "");
    EXPECT_EQ(r(0), size);
    EXPECT_EQ(buf()[4 * (size / 2)], 11);
    ASSERT_EQ(runs.run(GLOBALS, "freeProbe();\nr[0] = createEnvMapFromProbe(8, \"buf\");\n"), "");
    EXPECT_EQ(r(0), 0) << "after freeProbe";
    EXPECT_EQ(probic.data, nullptr);
}

TEST_F(ScriptProbes, RefusedCopiesAndPackings) {
    ASSERT_EQ(runs.run(GLOBALS, "initProbe(2);\nr[0] = setDataSecondaryToProbe(50037, 0, 0, 0, 0);\n"
                                "r[1] = setDataSecondaryToProbe(50040, 3, 0, 0, 0);\nr[2] = setDataSecondaryToProbe(50040, 0, 4, 0, 0);\n"
                                "r[3] = getDataSecondary(50037, \"buf\");\nf[0] = RGBToValue(0.0, 0.0, 0.0, 3.0);\n"
                                "f[1] = RGBToValue16(128.0, 2.0);\nValueToRGB(0.5, v);\nf[2] = v.x;\nf[3] = v.z;\n"
                                "ValueToRGB(0.0, v);\nf[4] = v.x;\nValue16ToRGB(0.75, v);\nf[5] = v.x;\nf[6] = v.y;\n"
                                "r[4] = isReflection();\n"),
              "");
    for (int k = 0; k < 4; k++) EXPECT_EQ(r(k), 0) << k;
    EXPECT_EQ(f(0), 3.0f);
    EXPECT_EQ(f(1), 2.5f);
    EXPECT_EQ(f(2), 0.0f);
    EXPECT_EQ(f(3), 0.0f);
    EXPECT_EQ(f(4), 1.0f) << "frc(0) is 1";
    EXPECT_EQ(f(5), 0.0f) << "frc(192)";
    EXPECT_EQ(f(6), 0.75f);
    EXPECT_EQ(r(4), 0);
    // Nothing written into the cross.
    int nonzero = 0;
    for (int k = 0; k < probic.X * probic.Y * 4; k++) nonzero += probic.data[k] != 0;
    EXPECT_EQ(nonzero, 0);
}

// A glow pass naming no function of the program draws nothing and answers 0; without the editor
// the fog layer and the editor's probe textures fail with their message.
TEST_F(ScriptProbes, GlowWithoutItsFunctionAndNoEditor) {
    const int surface = Render.States.getState(74);
    ASSERT_EQ(runs.run(GLOBALS, "r[0] = renderDrawGlow(2, 3, \"NOWHERE\");\nr[1] = renderDrawGlowPow2(2, 3, \"\");\n"), "");
    EXPECT_EQ(r(0), 0);
    EXPECT_EQ(r(1), 0);
    EXPECT_EQ(Render.States.getState(74), surface);
    EXPECT_EQ(runs.run(GLOBALS, "drawBrouillard(10.0, 1.0, 1.0, 1.0, 1.0, 3);\n"), "No editor to draw the scene.");
    EXPECT_EQ(runs.run(GLOBALS, "r[0] = createTextureWithProbe(v);\n"), "No editor to draw the scene.");
}

}  // namespace
