// The options file and the recent files.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/options.h"
#include "editor/tests/column.h"
#include "gui/panel.h"
#include "gui/textpanel.h"
#include "platform/shell/userfolder.h"
#include "platform/shell/window.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

void writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& l) {
    std::string text;
    for (const std::string& s : l) text += s + "\n";
    return text;
}

// A user data folder four levels below a home folder, as the shell makes it.
class Options : public testing::Test {
protected:
    std::string home, file;
    char savedParent[1024];

    void SetUp() override {
        // The options read the viewer panel's rows where the column exists.
        column::None();
        std::memcpy(savedParent, parentdir, sizeof savedParent);
        char dir[] = "/tmp/kestomar-options-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
        const std::string user = home + "/.local/share/QVX/Kestomar";
        ASSERT_EQ(std::system(("mkdir -p '" + user + "'").c_str()), 0);
        std::snprintf(parentdir, sizeof parentdir, "%s", user.c_str());
        file = user + "/3d_kestomar.cfg";
        std::snprintf(NameOfBackGroundImage, sizeof NameOfBackGroundImage, "/data/Edit/background.png");
        std::snprintf(DefaultNameOfBackGroundImage, sizeof DefaultNameOfBackGroundImage, "/data/Edit/background.png");
        WX = 1600;
        WY = 900;
    }
    void TearDown() override {
        std::memcpy(parentdir, savedParent, sizeof savedParent);
        std::system(("rm -rf '" + home + "'").c_str());
    }
    // The defaults' file as savecfginit writes it, with line k (from 1) replaced.
    std::vector<std::string> defaults() {
        savecfginit();
        return lines(readFile(file));
    }
};

TEST_F(Options, MissingFileWritesDefaultsAndUsesTheUserFolder) {
    FIRST_INIT = 0;
    LoadLEVELEDITConfig();
    EXPECT_EQ(FIRST_INIT, 1);
    EXPECT_EQ(SIZE_MAINWINDOW_X, -1);
    EXPECT_EQ(SIZE_MAINWINDOW_Y, -1);
    EXPECT_EQ(std::string(TEXTURES_DIRECTORY), std::string(parentdir) + "/textures");
    EXPECT_EQ(std::string(OBJECTS_DIRECTORY), std::string(parentdir) + "/modelisation");
    EXPECT_EQ(std::string(current_path), std::string(parentdir) + "/modelisation");
    EXPECT_EQ(std::string(current_path_textures), std::string(parentdir) + "/textures");
    const std::vector<std::string> l = lines(readFile(file));
    ASSERT_EQ(l.size(), 35u);
    EXPECT_EQ(l[0], "texture_directory = [" + home + "]");  // the home folder
    EXPECT_EQ(l[8], "recent_file_1 = []");
    EXPECT_EQ(l[24], "advises = [0]");
    EXPECT_EQ(l[27], "wallpaper = [default]");
    EXPECT_EQ(l[34], "delay = [0]");
    EXPECT_EQ(KESTOMAR_FULL_ON_RETINA, 0);
    EXPECT_EQ(Scene.shadowMethod, 1);
}

// Write, read, write gives the same file; the values come back as they were.
TEST_F(Options, RoundTrip) {
    std::snprintf(TEXTURES_DIRECTORY, sizeof TEXTURES_DIRECTORY, "/my/textures");
    std::snprintf(OBJECTS_DIRECTORY, sizeof OBJECTS_DIRECTORY, "/my/models");
    for (int k = 0; k < RECENT_FILES; k++) std::snprintf(RecentFiles[k], OPTIONS_TEXT_SIZE, "/scenes/s%d.zor", k);
    CONGRUENCE_VERTICES_MODIF_COUNTER = 7;
    MODE_ECONOMIC = 1;
    COLOR_PANELS_R = 10, COLOR_PANELS_G = 20, COLOR_PANELS_B = 30;
    Scene.ShadowsInLightmap = 1;
    TREE_SHADOWS = 0;
    WX = 1234, WY = 567;
    LEVELEDIT_MORE_ADVISES = -1;
    params_icons_family = 2;
    VALUE_CENTERPIXEL_TEXTURE = 0;
    std::snprintf(NameOfBackGroundImage, sizeof NameOfBackGroundImage, "/pictures/wall.png");
    MAXIMIZED_KESTOMAR = 0;
    FONT_SCALING = 1.5f;
    TEXT_EDITOR_SCALE = 1.25f;
    DISABLE_WEBUPDATE_KESTOMAR = 1;
    KESTOMAR_FULL_ON_RETINA = 1;
    delay_www = 40;
    ASSERT_TRUE(SaveLEVELEDITConfig());
    const std::string first = readFile(file);
    const std::vector<std::string> l = lines(first);
    ASSERT_EQ(l.size(), 35u);
    EXPECT_EQ(l[3], "backups_frequency = [7]");
    EXPECT_EQ(l[17], "recent_file_10 = [/scenes/s9.zor]");
    EXPECT_EQ(l[22], "size_window_x = [1234]");
    EXPECT_EQ(l[24], "advises = [off]");
    EXPECT_EQ(l[27], "wallpaper = [/pictures/wall.png]");
    EXPECT_EQ(l[29], "rightmenu = [150]");
    EXPECT_EQ(l[34], "delay = [40]");

    for (char* e : RecentFiles) e[0] = 0;
    TEXTURES_DIRECTORY[0] = OBJECTS_DIRECTORY[0] = 0;
    CONGRUENCE_VERTICES_MODIF_COUNTER = MODE_ECONOMIC = COLOR_PANELS_R = 0;
    FONT_SCALING = TEXT_EDITOR_SCALE = 1.0f;
    LEVELEDIT_MORE_ADVISES = 0;
    NameOfBackGroundImage[0] = 0;
    delay_www = 0;
    WX = WY = 0;
    LoadLEVELEDITConfig();
    EXPECT_STREQ(recent_file_3, "/scenes/s2.zor");
    EXPECT_STREQ(current_path, "/my/models");
    EXPECT_EQ(CONGRUENCE_VERTICES_MODIF_COUNTER, 7);
    EXPECT_EQ(LEVELEDIT_MORE_ADVISES, -1);
    EXPECT_FLOAT_EQ(FONT_SCALING, 1.5f);
    EXPECT_EQ(delay_www, 40);
    WX = SIZE_MAINWINDOW_X, WY = SIZE_MAINWINDOW_Y;
    ASSERT_TRUE(SaveLEVELEDITConfig());
    EXPECT_EQ(readFile(file), first);
}

// One line changed in the defaults' file, and what the reader makes of it.
TEST_F(Options, ValuesReadBack) {
    struct Case {
        int line;  // from 1
        const char* text;
        std::function<void()> check;
    };
    const Case cases[] = {
        {9, "recent_file_1 = [C:\\scenes\\a.zor]", [] { EXPECT_STREQ(recent_file_1, "C:/scenes/a.zor"); }},
        {4, "backups_frequency = [0]", [] { EXPECT_EQ(CONGRUENCE_VERTICES_MODIF_COUNTER, 16); }},
        {4, "backups_frequency = [-3]", [] { EXPECT_EQ(CONGRUENCE_VERTICES_MODIF_COUNTER, 16); }},
        {25, "advises = [5]", [] { EXPECT_EQ(LEVELEDIT_MORE_ADVISES, 0); }},
        {25, "advises = [off]", [] { EXPECT_EQ(LEVELEDIT_MORE_ADVISES, -1); }},
        {30, "rightmenu = [50]", [] { EXPECT_FLOAT_EQ(FONT_SCALING, 1.0f); }},
        {30, "rightmenu = [250]", [] { EXPECT_FLOAT_EQ(FONT_SCALING, 2.0f); }},
        {30, "rightmenu = [x]", [] { EXPECT_FLOAT_EQ(FONT_SCALING, 1.0f); }},
        {31, "editor = [175]", [] { EXPECT_FLOAT_EQ(TEXT_EDITOR_SCALE, 1.75f); }},
        {28, "wallpaper = [default]", [] { EXPECT_STREQ(NameOfBackGroundImage, "/data/Edit/background.png"); }},
        {28, "wallpaper = [/w.png]", [] { EXPECT_STREQ(NameOfBackGroundImage, "/w.png"); }},
        {5, "economic_mode = [On]", [] { EXPECT_EQ(MODE_ECONOMIC, 0); }},  // exactly "on"
        {5, "economic_mode = [on]", [] { EXPECT_EQ(MODE_ECONOMIC, 1); }},
        // The keys are not compared: lines are taken by position.
        {6, "whatever [77]", [] { EXPECT_EQ(COLOR_PANELS_R, 77); }},
        {27, "alternate_pixel_center = [1]", [] {
             EXPECT_EQ(VALUE_CENTERPIXEL_TEXTURE, 0);
             EXPECT_EQ(Scene.shadowMethod, 1);
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> l = defaults();
        l[(size_t)c.line - 1] = c.text;
        writeFile(file, joined(l));
        std::snprintf(NameOfBackGroundImage, sizeof NameOfBackGroundImage, "%s", DefaultNameOfBackGroundImage);
        Scene.shadowMethod = 0;
        LoadLEVELEDITConfig();
        SCOPED_TRACE(c.text);
        c.check();
    }
    // "off" is written again as "off".
    std::vector<std::string> l = defaults();
    l[24] = "advises = [off]";
    writeFile(file, joined(l));
    LoadLEVELEDITConfig();
    ASSERT_TRUE(SaveLEVELEDITConfig());
    EXPECT_EQ(lines(readFile(file))[24], "advises = [off]");
}

TEST_F(Options, RecentFiles) {
    for (int k = 0; k < RECENT_FILES; k++) std::snprintf(RecentFiles[k], OPTIONS_TEXT_SIZE, "/s/%d.zor", k + 1);
    // The third to the top, the first two one down, the rest where they were.
    AddRecentFiles("/s/3.zor");
    const char* third[] = {"/s/3.zor", "/s/1.zor", "/s/2.zor", "/s/4.zor", "/s/5.zor",
                           "/s/6.zor", "/s/7.zor", "/s/8.zor", "/s/9.zor", "/s/10.zor"};
    for (int k = 0; k < RECENT_FILES; k++) EXPECT_STREQ(RecentFiles[k], third[k]) << k;
    // The first stays first.
    AddRecentFiles("/s/3.zor");
    EXPECT_STREQ(recent_file_1, "/s/3.zor");
    EXPECT_STREQ(recent_file_2, "/s/1.zor");
    // A new path drops the tenth.
    AddRecentFiles("/s/new.zor");
    EXPECT_STREQ(recent_file_1, "/s/new.zor");
    EXPECT_STREQ(recent_file_2, "/s/3.zor");
    EXPECT_STREQ(recent_file_10, "/s/9.zor");
    // A backslashed path is the same file as its slashed entry.
    AddRecentFiles("\\s\\5.zor");
    EXPECT_STREQ(recent_file_1, "/s/5.zor");
    EXPECT_STREQ(recent_file_2, "/s/new.zor");
    EXPECT_STREQ(recent_file_10, "/s/9.zor");
    // Saved at once.
    EXPECT_EQ(lines(readFile(file))[8], "recent_file_1 = [/s/5.zor]");
    char path[] = "a\\b\\c";
    cnvpathfile(path);
    EXPECT_STREQ(path, "a/b/c");
}

// A damaged or short file is the user's: what was read is kept, defaults are taken for the rest
// (a line without its bracketed value costs that line alone), and the file is left as it is.
TEST_F(Options, DamagedFilesAreKept) {
    for (size_t cut : {11u, 20u, 33u, 0u}) {
        std::vector<std::string> l = defaults();
        l[8] = "recent_file_1 = [/kept/one.zor]";
        l[9] = "recent_file_2 = [/kept/two.zor]";
        l[5] = "panels_color_r = [42]";
        std::string text;
        if (cut == 0) {
            // Line 5 without its brackets: the lines after it are read all the same.
            l[4] = "economic_mode = off";
            l[15] = "recent_file_8 = [/after/the/bad/line.zor]";
            l[22] = "size_window_x = [1324]";
            text = joined(l);
        } else {
            l.resize(cut);
            text = joined(l);
        }
        writeFile(file, text);
        COLOR_PANELS_G = 5;
        MODE_ECONOMIC = 1;
        testing::internal::CaptureStderr();
        LoadLEVELEDITConfig();
        const std::string err = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(cut);
        EXPECT_NE(err.find(cut == 0 ? "has no [value] at line 5: its default taken" : "defaults taken from there"),
                  std::string::npos)
            << err;
        EXPECT_EQ(readFile(file), text);  // untouched
        EXPECT_STREQ(recent_file_1, "/kept/one.zor");
        EXPECT_STREQ(recent_file_2, "/kept/two.zor");
        EXPECT_EQ(COLOR_PANELS_R, 42);
        EXPECT_EQ(COLOR_PANELS_G, 100);  // read again from the file
        if (cut == 0) {
            EXPECT_EQ(MODE_ECONOMIC, 0);  // the bad line's default
            EXPECT_STREQ(recent_file_8, "/after/the/bad/line.zor");
            EXPECT_EQ(SIZE_MAINWINDOW_X, 1324);
        } else {
            EXPECT_STREQ(recent_file_8, "");
            EXPECT_EQ(SIZE_MAINWINDOW_X, 1600);
        }
        // The next normal save writes what is held, the recent files with it.
        WX = 1600, WY = 900;
        ASSERT_TRUE(SaveLEVELEDITConfig());
        EXPECT_EQ(lines(readFile(file))[9], "recent_file_2 = [/kept/two.zor]");
        if (cut == 0) {
            EXPECT_EQ(lines(readFile(file))[15], "recent_file_8 = [/after/the/bad/line.zor]");
        }
    }
    // Only the delay line missing: read normally, without a word.
    std::vector<std::string> l = defaults();
    l.pop_back();
    l[8] = "recent_file_1 = [/x.zor]";
    writeFile(file, joined(l));
    delay_www = 9;
    testing::internal::CaptureStderr();
    LoadLEVELEDITConfig();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(delay_www, 0);
    EXPECT_STREQ(recent_file_1, "/x.zor");
}

TEST_F(Options, LongValuesAreCutAndFailedSavesKeepTheOldFile) {
    std::vector<std::string> l = defaults();
    const std::string longPath = "/" + std::string(3000, 'p');
    l[8] = "recent_file_1 = [" + longPath + "]";
    writeFile(file, joined(l));
    LoadLEVELEDITConfig();
    EXPECT_EQ(std::strlen(recent_file_1), (size_t)OPTIONS_TEXT_SIZE - 1);
    EXPECT_EQ(std::string(recent_file_1), longPath.substr(0, OPTIONS_TEXT_SIZE - 1));
    EXPECT_STREQ(recent_file_2, "");  // the long line did not spill into the next ones
    EXPECT_EQ(SIZE_MAINWINDOW_X, 1600);

    // A save that cannot replace the file (a folder stands in its place) leaves it and no
    // temporary behind.
    std::remove(file.c_str());
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveLEVELEDITConfig());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be written"), std::string::npos);
    struct stat st;
    EXPECT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    const std::string listing = std::string("ls -A '") + parentdir + "' | grep -c tmp > /dev/null";
    EXPECT_NE(std::system(listing.c_str()), 0);  // no temporary left
}

}  // namespace
