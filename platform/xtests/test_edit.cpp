// The editor in a window of its own X server (1440 x 900): start-up, window, copies, the hooks it
// sets, F12, the clipboard with xclip, a posted scene, and the end of the run.
#include "platform/xtests/harness.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "image/image.h"
#include "image/tga.h"
#include "mesh/object3d.h"
#include "modelling/creation.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/events.h"
#include "platform/shell/userfolder.h"
#include "platform/shell/window.h"
#include "scene/textureloader.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// One run of the editor (each start-up compiles every built-in effect: the test's main cost).
TEST(Edit, OneRunWindowFoldersHooksKeysClipboardSceneQuit) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    // The first-start window: 92 % by 85 % of the 1440 x 900 screen, even, centred; the view is
    // the window below the menu bar and the toolbar.
    int w, h2, x, y;
    GetWindowSizeC(&w, &h2);
    GetWindowPositionC(&x, &y);
    EXPECT_EQ(w, 1324);
    EXPECT_EQ(ViewTop, 48);
    EXPECT_EQ(h2 + ViewTop, 764);
    EXPECT_EQ(x, 58);
    EXPECT_EQ(y, 68);
    EXPECT_EQ(MainFrame, 1);
    // The user data folder with its copies and work folders.
    EXPECT_EQ(std::string(parentdir), h.userFolder);
    for (const char* name : BUNDLE_DATA_FOLDERS) EXPECT_TRUE(exists(h.userFolder + "/" + name)) << name;
    EXPECT_TRUE(exists(h.userFolder + "/Tutorials/index.html"));
    for (const char* name : {"temporary", "RAW", "bak", "captures"}) EXPECT_TRUE(exists(h.userFolder + "/" + name)) << name;
    EXPECT_EQ(std::string(ExecutablePath), h.userFolder);
    h.Turn(3);

    // A modelling tool's tooltip reaches the editor's text, not the service log.
    ClearEditorServiceLog();
    CreateObjectWorldFunction(40074, 0);
    EXPECT_STREQ(tooltipmsgstr, "CREATE SPHERE");
    for (const std::string& line : EditorServiceLog()) EXPECT_NE(line.rfind("tooltip", 0), 0u) << line;
    h.Turn();
    EXPECT_EQ(ToolTipShown, "CREATE SPHERE");  // shown by the next frame
    EXPECT_STREQ(tooltipmsgstr, "");

    // Raw texture caches and slept objects land in the user data folder.
    const unsigned char data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    char path[1024];
    unsigned int crc;
    ASSERT_TRUE(RawCachePath(path, data, 16, 0, &crc));
    EXPECT_EQ(std::string(path).rfind(h.userFolder + "/RAW/", 0), 0u) << path;
    unsigned char pixels[4 * 4 * 4] = {};
    RawCacheSave(path, 16, pixels, 4, 4, 1, true, crc);
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(std::string(TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK), h.userFolder + "/temporary/");
    InitTemporaryFilesProtocol();
    CObject3D* o = Scene.WorldObjects[Scene.NbWorldObjects - 1];
    ASSERT_NE(o, nullptr);
    size_t before = FilesIn(h.userFolder + "/temporary").size();
    o->sleep();
    EXPECT_EQ(FilesIn(h.userFolder + "/temporary").size(), before + 1);
    o->awake();
    FreeTemporaryFilesProtocol();
    h.Turn(2);

    // F12 writes the view.
    std::string captures = h.userFolder + "/captures";
    h.PressKey(SDLK_F12);
    ASSERT_TRUE(h.TurnUntil([&] { return !FilesIn(captures).empty(); }, 50));
    std::vector<std::string> shots = FilesIn(captures);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0], "screenshot0000.tga");
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_TGA((captures + "/" + shots[0]).c_str(), &image, 0);
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.X, 1324);
    EXPECT_EQ(image.Y, 764 - ViewTop);
    std::free(image.data);

    // The clipboard with xclip. Out: the text reaches the X clipboard at the end of the turn; xclip reads it while the
    // loop keeps answering the selection requests.
    SetClipBoard("copied caf\xe9");
    h.Turn();
    // A read that finds no owner (the X server still handling an earlier request) is read again.
    std::string out;
    for (int attempt = 0; attempt < 5 && out != "copied caf\xc3\xa9"; attempt++) {
        std::remove("out.txt");
        ASSERT_EQ(std::system("(xclip -o -selection clipboard > out.txt.part 2>/dev/null; mv out.txt.part out.txt) &"), 0);
        ASSERT_TRUE(h.TurnUntil([] { return exists("out.txt"); }));
        out = ShellOutput("cat out.txt");
    }
    EXPECT_EQ(out, "copied caf\xc3\xa9");  // Latin-1 out as UTF-8 text
    // In: a character beyond U+00FF comes back as the low byte of its UTF-16 unit. xclip takes
    // the selection from its own process: the editor learns it from an event. A read waits for
    // the owner's answer only so long (the window library's own limit), and one that comes later
    // gives an empty text and leaves the clipboard to the editor: then xclip offers it again.
    std::string in;
    bool offered = false;
    h.TurnUntil([&] {
        if (!offered) offered = std::system("printf 'a\\342\\202\\254b' | xclip -i -selection clipboard") == 0;
        char* text = GetClipBoard();
        in = text ? text : "";
        std::free(text);
        if (in.empty()) offered = false;
        return in == "a\xac" "b";
    });
    EXPECT_EQ(in, "a\xac" "b");

    // A file posted for the next frame that is no scene: the loader says why, the scene and the
    // scene folder stay as they were.
    std::string scene = h.scratch + "/scene.zor";  // the working folder is the user data folder now
    std::FILE* f = std::fopen(scene.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a scene yet", f);
    std::fclose(f);
    const std::string folderBefore = current_path;
    const int worldBefore = Scene.NbWorldObjects;
    command_act = 41;
    std::snprintf(command_str, sizeof command_str, "%s", scene.c_str());
    testing::internal::CaptureStderr();
    h.Turn();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(command_act, -1);
    EXPECT_NE(err.find("message: Error file " + scene), std::string::npos) << err;
    EXPECT_EQ(std::string(current_path), folderBefore);
    EXPECT_EQ(Scene.NbWorldObjects, worldBefore);

    // The system's quit ends the run; the kill function runs once.
    EXPECT_FALSE(Scene.OwnedEffects.empty());
    ClearStandInLog();
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    ASSERT_TRUE(h.TurnUntil([] { return ShellQuit.load() != 0; }, 50));
    h.Stop();
    h.Stop();  // a second end does nothing
    // The kill function released the scene's built-in effects.
    EXPECT_TRUE(Scene.OwnedEffects.empty());
    // The options file keeps the window's size for the next start.
    std::FILE* options = std::fopen((h.userFolder + "/3d_kestomar.cfg").c_str(), "rb");
    ASSERT_NE(options, nullptr);
    char line[1100];
    std::vector<std::string> lines;
    while (std::fgets(line, sizeof line, options)) lines.push_back(line);
    std::fclose(options);
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[22], "size_window_x = [1324]\n");
    EXPECT_EQ(lines[23], "size_window_y = [764]\n");
}

}  // namespace
