// Modules, data folders and the ZIP folder: the module table from scene headers (".zor.bak"
// included, names from the information text, the room of the table), the starting rule by render
// mode, the copy-if-changed rules, the archives written by Python's zipfile unpacked (nested
// folders, an inner archive, names that would leave the folder or pass a link, names too long,
// too many folders) and the work folder removed without following a link out of it.
#include "editor/modules.h"

#include "cmake/test_paths.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "platform/shell/userfolder.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// A scene file's first bytes: the 360-byte header, the information flag at byte 336, the text.
std::string moduleFile(const char* info) {
    std::string header(360, '\0');
    if (info) header[336] = 1;
    return info ? header + info : header;
}

struct Folders : testing::Test {
    std::string root;
    char keptParent[1024], keptExe[1024], keptPath[1024], keptBundle[1024];
    void SetUp() override {
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        root = std::string(cwd) + "/user";
        ASSERT_EQ(std::system(("rm -rf " + root + " && mkdir -p " + root + "/Modules").c_str()), 0);
        std::memcpy(keptParent, parentdir, sizeof keptParent);
        std::memcpy(keptExe, ExecutablePath, sizeof keptExe);
        std::memcpy(keptPath, current_path, sizeof keptPath);
        std::memcpy(keptBundle, bundleurl, sizeof keptBundle);
        std::snprintf(parentdir, sizeof parentdir, "%s", root.c_str());
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", root.c_str());
        std::snprintf(current_path, sizeof current_path, "%s", "/somewhere/before");
        current_path_before_zip[0] = 0;
        ClearStandInLog();
    }
    void TearDown() override {
        CleanZIPtempDir();
        std::memcpy(parentdir, keptParent, sizeof keptParent);
        std::memcpy(ExecutablePath, keptExe, sizeof keptExe);
        std::memcpy(current_path, keptPath, sizeof keptPath);
        std::memcpy(bundleurl, keptBundle, sizeof keptBundle);
        nModulesApp = 0;
        Scene.RenderMode = 0;
    }
    // The archives, written once a process (beside the user folder, which each test empties).
    static std::string zips() {
        static std::string folder;
        if (folder.empty()) {
            char cwd[1024];
            EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
            folder = std::string(cwd) + "/zips";
            const std::string command = "mkdir -p " + folder + " && /usr/bin/python3 " + KESTOMAR_TEST_DATA + "/zipfixtures.py " + folder;
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        return folder;
    }
};

TEST_F(Folders, ModulesFromTheirHeaders) {
    const std::string m = root + "/Modules/";
    write(m + "bump.zor", moduleFile("\"Bump Mapping\" SHAREDTEXTURES"));
    write(m + "leaves.zor.bak", moduleFile("\"Leaves\" SUPERRENDU"));
    write(m + "plain.zorvr", moduleFile(nullptr));
    write(m + "notes.txt", "not a module");
    InitModules();
    ASSERT_EQ(nModulesApp, 3);
    const struct {
        const char* name;
        int superRendu, sharedTextures;
        const char* file;
    } cases[] = {{"Bump Mapping", 0, 1, "bump.zor"}, {"Leaves", 1, 0, "leaves.zor.bak"}, {"null", 0, 0, "plain.zorvr"}};
    for (const auto& c : cases) {
        MODULE* mod = GetModuleApp(c.name);
        ASSERT_NE(mod, nullptr) << c.name;
        EXPECT_EQ(mod->SUPERRENDU, c.superRendu) << c.name;
        EXPECT_EQ(mod->SHAREDTEXTURES, c.sharedTextures) << c.name;
        EXPECT_EQ(std::string(mod->path), m + c.file);
        EXPECT_STREQ(mod->name2, c.name);
    }
    EXPECT_EQ(GetModuleApp("Nothing"), nullptr);
    // Starting by render mode: the rendered view runs only the modules that allow it. These
    // headers are no whole scenes, so a module started reports its file as unloadable.
    const struct {
        int mode;
        const char* module;
        bool loads;
    } starts[] = {{0, "Bump Mapping", true}, {1, "Bump Mapping", false}, {1, "Leaves", true}};
    for (const auto& s : starts) {
        Scene.RenderMode = s.mode;
        str_Attention[0] = 0;
        ExecuteModule(GetModuleApp(s.module), nullptr);
        const std::string tried = std::string("The module \"") + s.module + "\" could not be loaded: ";
        if (s.loads)
            EXPECT_EQ(std::string(str_Attention).rfind(tried, 0), 0u) << s.mode << s.module << str_Attention;
        else
            EXPECT_STREQ(str_Attention, "This module can not be loaded in this rendering mode.");
        EXPECT_EQ(SCENEMODULE, nullptr);
    }
    // The bump module from the context menu: the same rule, the chosen texture left alone.
    SELECTED_TEXTURE = 5;
    Scene.RenderMode = 1;
    str_Attention[0] = 0;
    DoBumpMapContext();
    EXPECT_STREQ(str_Attention, "This module can not be loaded in this rendering mode.");
    Scene.RenderMode = 0;
    DoBumpMapContext();
    EXPECT_EQ(std::string(str_Attention).rfind("The module \"Bump Mapping\" could not be loaded: ", 0), 0u);
    EXPECT_EQ(SELECTED_TEXTURE, 5);
    SELECTED_TEXTURE = -1;
    Scene.RenderMode = 0;
    str_Attention[0] = 0;
    DoLeaves();
    EXPECT_EQ(std::string(str_Attention).rfind("The module \"Leaves\" could not be loaded: ", 0), 0u);
    EXPECT_EQ(RELOAD_TEXTUREWINDOW, -1);
    RELOAD_TEXTUREWINDOW = 0;
}

TEST_F(Folders, ModuleTableRoom) {
    for (int i = 0; i < MODULES_APP + 3; i++) write(root + "/Modules/m" + std::to_string(i) + ".zor", moduleFile("\"M\""));
    InitModules();
    EXPECT_EQ(nModulesApp, MODULES_APP);
}

TEST_F(Folders, ElementsAndMeshScripts) {
    std::snprintf(bundleurl, sizeof bundleurl, "%s/bundle", root.c_str());
    ASSERT_EQ(std::system(("mkdir -p " + root + "/bundle/data/Elements " + root + "/bundle/data/Scripts").c_str()), 0);
    for (const char* f : {"Elements/tree.3d", "Elements/rock.3d.old", "Elements/readme.txt", "Scripts/basic.mesh",
                          "Scripts/notes.txt"})
        write(root + "/bundle/data/" + f, "x");
    LoadElementsFolder();
    std::vector<std::string> elements(array_elements, array_elements + n_array_elements);
    std::sort(elements.begin(), elements.end());
    EXPECT_EQ(elements, (std::vector<std::string>{"rock.3d", "tree"}));
    LoadMeshScriptsFolder();
    ASSERT_EQ(n_array_mesh_scripts, 1);
    EXPECT_STREQ(array_mesh_scripts[0], "basic.mesh");
    // A missing folder leaves the table empty.
    std::snprintf(bundleurl, sizeof bundleurl, "%s/none", root.c_str());
    LoadElementsFolder();
    EXPECT_EQ(n_array_elements, 0);
}

// The copy rules of the data folders: a file of the same size that is not older is left alone; a
// file of another size is copied even when it is newer.
TEST_F(Folders, CopyIfChanged) {
    const std::string a = root + "/a", b = root + "/b";
    ASSERT_EQ(std::system(("mkdir -p " + a + "/sub " + b).c_str()), 0);
    write(a + "/same.txt", "12345");
    write(b + "/same.txt", "abcde");
    write(a + "/other.txt", "12345");
    write(b + "/other.txt", "abc");
    write(a + "/sub/deep.txt", "deep");
    // Sources an hour older than their targets.
    ASSERT_EQ(std::system(("touch -d '-1 hour' " + a + "/same.txt " + a + "/other.txt").c_str()), 0);
    const int before = FilesCopiedFromBundle;
    CopyFileIfChanged(a.c_str(), b.c_str(), "same.txt");
    EXPECT_EQ(read(b + "/same.txt"), "abcde");
    CopyFileIfChanged(a.c_str(), b.c_str(), "other.txt");
    EXPECT_EQ(read(b + "/other.txt"), "12345");
    EXPECT_EQ(FilesCopiedFromBundle, before + 1);
    ASSERT_EQ(mkdir((root + "/copy").c_str(), 0700), 0);
    CopyDirectoryIfChanged(root.c_str(), (root + "/copy").c_str(), "a");
    EXPECT_EQ(read(root + "/copy/a/sub/deep.txt"), "deep");
    EXPECT_EQ(isfile((root + "/copy/a/sub/deep.txt").c_str()), 1);
    EXPECT_EQ(isfile((root + "/copy/a/sub").c_str()), 0);
    EXPECT_GT(filetime((a + "/same.txt").c_str()), 0);
    EXPECT_EQ(filetime((root + "/missing").c_str()), 0);
}

TEST_F(Folders, NestedFoldersAreMadeOneAtATime) {
    const std::string z = zips();
    // No entry for a/: neither the folder a/b nor the file.
    EXPECT_EQ(std::string(SetupZIPTempDir((z + "/nested.zip").c_str())), root + "/ZIP");
    EXPECT_STREQ(current_path_before_zip, "/somewhere/before");
    EXPECT_FALSE(exists(root + "/ZIP/a/b"));
    CleanZIPtempDir();
    EXPECT_FALSE(exists(root + "/ZIP"));
    EXPECT_STREQ(current_path, "/somewhere/before");
    // With a/ there already, a/b is made and the file written.
    ASSERT_EQ(std::system(("mkdir -p " + root + "/ZIP/a").c_str()), 0);
    SetupZIPTempDir((z + "/nested.zip").c_str());
    EXPECT_EQ(read(root + "/ZIP/a/b/c.txt"), "deep");
    // Twice in a row: the second does nothing.
    CleanZIPtempDir();
    std::snprintf(current_path, sizeof current_path, "%s", "/elsewhere");
    CleanZIPtempDir();
    EXPECT_STREQ(current_path, "/elsewhere");
}

TEST_F(Folders, InnerArchiveReplacesTheOuterOne) {
    const std::string z = zips();
    SetupZIPTempDir((z + "/outer.zip").c_str());
    EXPECT_EQ(read(root + "/ZIP/inside.txt"), "from the inner archive");
    EXPECT_EQ(read(root + "/ZIP/sub/more.txt"), "more");
    EXPECT_FALSE(exists(root + "/ZIP/outside.txt"));
    EXPECT_FALSE(exists(root + "/tempzip.zip"));  // the inner archive's copy is deleted
    // An archive that cannot be opened: the folder exists, empty.
    CleanZIPtempDir();
    SetupZIPTempDir((z + "/missing.zip").c_str());
    EXPECT_TRUE(exists(root + "/ZIP"));
    EXPECT_STREQ(current_path, (root + "/ZIP").c_str());
}

TEST_F(Folders, EntriesThatWouldLeaveTheFolder) {
    const std::string z = zips();
    // A folder the archive names, left as a link to a folder outside (from an earlier run).
    const std::string outside = root + "/outside";
    ASSERT_EQ(std::system(("mkdir -p " + outside + " " + root + "/ZIP && ln -s " + outside + " " + root + "/ZIP/link").c_str()),
              0);
    SetupZIPTempDir((z + "/escapes.zip").c_str());
    EXPECT_EQ(read(root + "/ZIP/ok.txt"), "fine");
    EXPECT_EQ(read(root + "/ZIP/dots..txt"), "two dots in a name");
    for (const char* escaped : {"/abs.txt", "/up.txt", "/up2.txt", "/ZIP/abs.txt", "/outside/x.txt"})
        EXPECT_FALSE(exists(root + escaped)) << escaped;
    EXPECT_FALSE(exists("/abs.txt"));
    // Removing the folder deletes the link, not what it points to.
    write(outside + "/keep.txt", "kept");
    CleanZIPtempDir();
    EXPECT_FALSE(exists(root + "/ZIP"));
    EXPECT_EQ(read(outside + "/keep.txt"), "kept");
    // The work folder itself a link: nothing is unpacked through it.
    ASSERT_EQ(symlink(outside.c_str(), (root + "/ZIP").c_str()), 0);
    SetupZIPTempDir((z + "/outer.zip").c_str());
    EXPECT_FALSE(exists(outside + "/inside.txt"));
    CleanZIPtempDir();
    EXPECT_FALSE(exists(root + "/ZIP"));
    EXPECT_EQ(read(outside + "/keep.txt"), "kept");
}

TEST_F(Folders, NamesTooLongAndTooManyFolders) {
    const std::string z = zips();
    SetupZIPTempDir((z + "/long.zip").c_str());
    EXPECT_EQ(read(root + "/ZIP/short.txt"), "s");
    EXPECT_FALSE(exists(root + "/ZIP/" + std::string(600, 'f')));
    CleanZIPtempDir();
    SetupZIPTempDir((z + "/folders.zip").c_str());
    EXPECT_TRUE(exists(root + "/ZIP/d2047"));
    EXPECT_FALSE(exists(root + "/ZIP/d2048"));
    CleanZIPtempDir();
    EXPECT_FALSE(exists(root + "/ZIP"));
}

}  // namespace
