// Lighting colour presets: the 20-line file written when a preset is saved without one, any
// keywords read by position, four decimals, the daylight vector only with left Shift, the
// remembered states, a file that ends early, and a token longer than the reader keeps.
#include "editor/presets.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/onglet.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Presets : testing::Test {
    char kept[1024];
    void SetUp() override {
        std::memcpy(kept, ExecutablePath, sizeof kept);
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", cwd);
        std::remove(path().c_str());
        set(0.1f, 0.2f, 0.3f, vmake(0, -1, 0));
        InitPresets();
        TabKeys[329] = 0;
    }
    void TearDown() override {
        std::memcpy(ExecutablePath, kept, sizeof kept);
        TabKeys[329] = 0;
    }
    static std::string path() {
        char p[1024];
        PresetsPath(p, sizeof p);
        return p;
    }
    static std::string file() {
        std::stringstream s;
        s << std::ifstream(path()).rdbuf();
        return s.str();
    }
    static void set(float a, float i, float d, CVector v) {
        Scene.Ambient.Init(a, a, a, 1);
        Scene.AmbientSecond.Init(i, i, i, 1);
        for (float& c : Scene.DaylightColor) c = d;
        Scene.DaylightPosition = v;
    }
};

TEST_F(Presets, SavingPresetThreeWithoutAFile) {
    set(0.123456f, 1.0f, 0.5f, vmake(0.25f, -0.5f, 1));
    SavePreset(2);
    const std::string f = file();
    EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 20);
    // Presets 1, 2 and 4 hold the values from the start, preset 3 the current ones (4 decimals).
    EXPECT_NE(f.find("PRESET1\nAMBIENT 0.1000 0.1000 0.1000\nINTERIOR 0.2000 0.2000 0.2000\n"), std::string::npos);
    EXPECT_NE(f.find("PRESET3\nAMBIENT 0.1235 0.1235 0.1235\nINTERIOR 1.0000 1.0000 1.0000\n"
                     "DAYLIGHT 0.5000 0.5000 0.5000\nDAYLIGHTVECTOR 0.2500 -0.5000 1.0000\n"),
              std::string::npos);
    EXPECT_NE(f.find("PRESET4\nAMBIENT 0.1000"), std::string::npos);
}

TEST_F(Presets, AnyKeywordsReadByPositionAndShiftForTheVector) {
    std::ofstream(path()) << "one\nA 0.9 0.8 0.7\nB 0.6 0.5 0.4\nC 0.3 0.2 0.1\nD 1 2 3\n"
                             "two\nx 0 0 0\nx 0 0 0\nx 0 0 0\nx 0 0 1\n"
                             "three\nx 0 0 0\nx 0 0 0\nx 0 0 0\nx 0 0 1\n"
                             "four\nx 0 0 0\nx 0 0 0\nx 0 0 0\nx 0 0 1\n";
    LoadPreset(0);
    EXPECT_FLOAT_EQ(Scene.Ambient.r, 0.9f);
    EXPECT_FLOAT_EQ(Scene.Ambient.b, 0.7f);
    EXPECT_FLOAT_EQ(Scene.AmbientSecond.g, 0.5f);
    EXPECT_FLOAT_EQ(Scene.DaylightColor[2], 0.1f);
    EXPECT_FLOAT_EQ(Scene.DaylightPosition.y, -1.0f);  // without Shift the vector stays
    TabKeys[329] = 1;
    LoadPreset(0);
    EXPECT_FLOAT_EQ(Scene.DaylightPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(Scene.DaylightPosition.z, 3.0f);
}

TEST_F(Presets, RememberedStates) {
    set(0.7f, 0.7f, 0.7f, vmake(1, 0, 0));
    SavePreset(-1);
    SavePreset(-666);
    set(0.2f, 0.2f, 0.2f, vmake(0, 1, 0));
    LoadPreset(-666);
    EXPECT_FLOAT_EQ(Scene.Ambient.g, 0.7f);
    EXPECT_FLOAT_EQ(Scene.DaylightPosition.y, 1.0f);  // no Shift: the vector stays
    EXPECT_FALSE(std::ifstream(path()).good());       // the file is not touched
    // Loading a preset without a file writes the file from memory.
    LoadPreset(1);
    EXPECT_TRUE(std::ifstream(path()).good());
    EXPECT_FLOAT_EQ(Scene.Ambient.r, 0.1f);
}

TEST_F(Presets, ShortFilesAndLongTokens) {
    // Ends after preset 1's ambient line: its last token, a number, fills every value left.
    std::ofstream(path()) << "PRESET1\nAMBIENT 0.1 0.2 0.3\nINTERIOR 0.4";
    ASSERT_TRUE(LoadPresets());
    EXPECT_FLOAT_EQ(PRESET[0].values[2], 0.3f);
    EXPECT_FLOAT_EQ(PRESET[0].values[4], 0.4f);
    EXPECT_FLOAT_EQ(PRESET[3].values[14], 0.4f);
    // A token of 5,000 characters is read whole (positions kept) and cut to the buffer's room.
    std::ofstream(path()) << "P " << std::string(5000, 'K') << " 0.5 0.5 0.5 I 0.6 0.6 0.6 D 0.7 0.7 0.7 V 1 1 1\n";
    ASSERT_TRUE(LoadPresets());
    EXPECT_FLOAT_EQ(PRESET[0].values[0], 0.5f);
    EXPECT_FLOAT_EQ(PRESET[0].values[8], 0.7f);
    EXPECT_FLOAT_EQ(PRESET[0].values[12], 1.0f);
}

}  // namespace
