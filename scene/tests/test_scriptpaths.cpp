// The folders a script may use: hostile paths refused, granted ones opened.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "scene/scriptpaths.h"
#include "scene/virtualobjects.h"
#include "script/runtime_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// root/scene (the scene's folder) with a file, a subfolder and links; root/user (the user data
// folder); root/extra (granted only by --allow-dir); root/outside.txt beside them.
struct ScriptPaths : ::testing::Test {
    std::string root, scene, user, extra, outside;
    std::string keptScene, keptUser, keptCwd;
    void SetUp() override {
        char tmpl[] = "/tmp/scriptpaths-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        scene = root + "/scene";
        user = root + "/user";
        extra = root + "/extra";
        outside = root + "/outside.txt";
        for (const std::string& d : {scene, scene + "/a", user, extra}) fs::create_directories(d);
        write(outside, "secret");
        write(scene + "/level.txt", "level");
        write(scene + "/a/inner.txt", "inner");
        write(user + "/saved.txt", "saved");
        write(extra + "/more.txt", "more");
        fs::create_symlink(outside, scene + "/out.txt");           // a link out of the folder
        fs::create_symlink(root, scene + "/up");                    // a folder link out
        fs::create_symlink(scene + "/level.txt", scene + "/in.txt");  // a link inside, still a link
        fs::create_symlink(scene + "/a", scene + "/sub");           // a folder link inside
        ASSERT_EQ(mkfifo((scene + "/pipe").c_str(), 0600), 0);
        keptScene = str_directory_zor;
        keptUser = parentdir;
        std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", scene.c_str());
        std::snprintf(parentdir, sizeof parentdir, "%s", user.c_str());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        keptCwd = cwd;
        ASSERT_EQ(chdir(scene.c_str()), 0);
        SCRIPT_ALLOWED_DIRS.clear();
        SCRIPT_RUN_FOLDER.clear();
        SCRIPT_DATA_FOLDER.clear();
        ClearScriptRuntimeError();
    }
    void TearDown() override {
        ASSERT_EQ(chdir(keptCwd.c_str()), 0);
        std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", keptScene.c_str());
        std::snprintf(parentdir, sizeof parentdir, "%s", keptUser.c_str());
        SCRIPT_ALLOWED_DIRS.clear();
        SCRIPT_RUN_FOLDER.clear();
        SCRIPT_DATA_FOLDER.clear();
        ClearScriptRuntimeError();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string read(const std::string& path) {
        std::ifstream f(path);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    std::string error() const {
        const char* e = SCRIPT_RUNTIME_ERROR.load();
        return e ? e : "";
    }
};

}  // namespace

TEST_F(ScriptPaths, HostilePathsAreRefused) {
    const std::string longName(300, 'n');
    const std::string longPath = scene + "/" + std::string(1100, 'p');
    const std::string hostile[] = {
        "/etc/passwd",
        outside,
        "../outside.txt",
        "a/../../outside.txt",
        scene + "/../outside.txt",
        "./a/./../../outside.txt",
        "out.txt",            // a link out of the scene folder
        "in.txt",             // a link as the last part, even one that stays inside
        "up/outside.txt",     // through a folder link out
        "up/scene/../outside.txt",
        "pipe",               // no regular file: it would hang a read
        "a",                  // a folder
        ".",
        "..",
        "a/",
        "",
        longName,             // a name over the file system's limit
        longPath,             // a path over 1,023 characters
        std::string("level.txt\0/../../outside.txt", 28),
        "/",
        "/proc/self/environ",
    };
    for (const std::string& p : hostile) {
        ClearScriptRuntimeError();
        EXPECT_EQ(ScriptOpen("fileOpenPath", p, O_RDONLY), -1) << p;
        EXPECT_EQ(errno, EACCES) << p;
        EXPECT_EQ(error(), ScriptAccessDenied(p)) << p;
        EXPECT_STREQ(SCRIPT_RUNTIME_ERROR_FN.load(), "fileOpenPath") << p;
        EXPECT_FALSE(ScriptFileExists(p)) << p;  // absent, whatever is there
        ClearScriptRuntimeError();
        EXPECT_EQ(ScriptFopen("fileOpenPath", p, "rb"), nullptr) << p;
        ClearScriptRuntimeError();
        EXPECT_FALSE(ScriptPathReadable(nullptr, p)) << p;
        EXPECT_EQ(error(), "") << p;  // without a built-in, nothing is raised
    }
    EXPECT_EQ(read(outside), "secret");
    EXPECT_EQ(ScriptAccessDenied("/etc/passwd"), "Access denied: /etc/passwd.");
}

TEST_F(ScriptPaths, WritesOutsideTheFoldersLeaveNoFile) {
    const std::string targets[] = {root + "/new.txt", "../new.txt", "a/../../new.txt", "up/new.txt", "out.txt",
                                   "/tmp/" + std::string("scriptpaths-escape.txt")};
    for (const std::string& p : targets) {
        ClearScriptRuntimeError();
        FILE* f = ScriptFopen("fileOpenPath", p, "wb");
        EXPECT_EQ(f, nullptr) << p;
        if (f) std::fclose(f);
        EXPECT_EQ(error(), ScriptAccessDenied(p)) << p;
    }
    EXPECT_FALSE(fs::exists(root + "/new.txt"));
    EXPECT_FALSE(fs::exists("/tmp/scriptpaths-escape.txt"));
    EXPECT_EQ(read(outside), "secret");  // the link's target was not truncated
}

TEST_F(ScriptPaths, GrantedFoldersOpen) {
    struct Case {
        std::string path, text;
    } cases[] = {
        {"level.txt", "level"},
        {scene + "/level.txt", "level"},
        {"a/inner.txt", "inner"},
        {"a/../level.txt", "level"},
        {"sub/inner.txt", "inner"},  // a folder link that stays inside
        {user + "/saved.txt", "saved"},
        {"../user/saved.txt", "saved"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_TRUE(ScriptReadFile("fileOpen", c.path, &bytes)) << c.path;
        EXPECT_EQ(bytes, c.text) << c.path;
        EXPECT_TRUE(ScriptFileExists(c.path)) << c.path;
        EXPECT_TRUE(ScriptPathReadable("fileOpen", c.path)) << c.path;
    }
    EXPECT_EQ(error(), "");

    // New files inside; missing ones are missing, not refused.
    FILE* f = ScriptFopen("fileOpen", "a/made.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("made", f);
    std::fclose(f);
    EXPECT_EQ(read(scene + "/a/made.txt"), "made");
    for (const std::string& p : {std::string("nothing.txt"), std::string("nofolder/nothing.txt")}) {
        EXPECT_EQ(ScriptOpen("fileOpen", p, O_RDONLY), -1) << p;
        EXPECT_EQ(errno, ENOENT) << p;
        EXPECT_FALSE(ScriptFileExists(p)) << p;
    }
    EXPECT_EQ(error(), "");
}

TEST_F(ScriptPaths, AllowedAndRunFolders) {
    const std::string more = extra + "/more.txt";
    EXPECT_EQ(ScriptOpen("fileOpenPath", more, O_RDONLY), -1);
    EXPECT_EQ(error(), ScriptAccessDenied(more));
    ClearScriptRuntimeError();
    SCRIPT_ALLOWED_DIRS.push_back(extra);
    std::string bytes;
    EXPECT_TRUE(ScriptReadFile("fileOpenPath", more, &bytes));
    EXPECT_EQ(bytes, "more");
    EXPECT_TRUE(ScriptFileExists("../extra/more.txt"));
    SCRIPT_ALLOWED_DIRS.clear();

    // `script run` grants the script's folder in place of the scene's.
    SCRIPT_RUN_FOLDER = extra;
    EXPECT_TRUE(ScriptFileExists(more));
    EXPECT_FALSE(ScriptFileExists("level.txt"));
    SCRIPT_RUN_FOLDER.clear();

    // Folders that are not set grant nothing: an empty one never stands for the working folder.
    str_directory_zor[0] = 0;
    parentdir[0] = 0;
    EXPECT_FALSE(ScriptFileExists("level.txt"));
    EXPECT_FALSE(ScriptFileExists(scene + "/level.txt"));
}

// The user data folder holds what the program runs (the Android kit's scripts, its switch): a
// script reads there and never writes, whichever grant would name it; a file a script may write
// keeps no execute bit; its own data folder is a folder of its own.
TEST_F(ScriptPaths, TheUserDataFolderIsReadOnly) {
    fs::create_directories(user + "/GenerateAPK");
    const std::string kit = user + "/GenerateAPK/get.sh";
    write(kit, "#!/bin/sh\n");
    ASSERT_EQ(chmod(kit.c_str(), 0755), 0);
    auto refusedWrite = [&](const std::string& p) {
        ClearScriptRuntimeError();
        FILE* f = ScriptFopen("fileOpenPath", p, "wb");
        if (f) std::fclose(f);
        return !f && error() == ScriptAccessDenied(p);
    };
    for (const std::string& p : {kit, user + "/android.cfg", std::string("../user/android.cfg"), user + "/GenerateAPK/new/x.sh"})
        EXPECT_TRUE(refusedWrite(p)) << p;
    ClearScriptRuntimeError();
    FILE* update = ScriptFopen("fileOpenPath", kit, "r+b");
    EXPECT_EQ(update, nullptr);
    if (update) std::fclose(update);
    EXPECT_EQ(ScriptPathCheck(user + "/made", nullptr, nullptr, SCRIPT_WRITES), SCRIPT_PATH_DENIED);     // mkdir
    EXPECT_EQ(ScriptPathCheck(user + "/no/made", nullptr, nullptr, SCRIPT_WRITES), SCRIPT_PATH_DENIED);  // not missing
    EXPECT_EQ(ScriptPathCheck(user + "/saved.txt", nullptr, nullptr), SCRIPT_PATH_GRANTED);              // read
    EXPECT_EQ(read(kit), "#!/bin/sh\n");
    EXPECT_FALSE(fs::exists(user + "/android.cfg"));

    // A scene whose folder is the user data folder (a new scene has it) reads there, writes nothing.
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", user.c_str());
    EXPECT_TRUE(refusedWrite(user + "/android.cfg"));
    EXPECT_TRUE(ScriptFileExists(user + "/saved.txt"));
    // Only a folder the user names for the run takes writes there.
    SCRIPT_ALLOWED_DIRS.push_back(user);
    FILE* f = ScriptFopen("fileOpenPath", user + "/allowed.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    SCRIPT_ALLOWED_DIRS.clear();
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", scene.c_str());

    // Writing a file that was executable leaves it not executable; a new file is not either.
    const std::string tool = scene + "/tool.sh";
    write(tool, "#!/bin/sh\n");
    ASSERT_EQ(chmod(tool.c_str(), 0775), 0);
    for (const char* mode : {"r+b", "wb", "ab"}) {
        ASSERT_EQ(chmod(tool.c_str(), 0775), 0);
        FILE* t = ScriptFopen("fileOpen", "tool.sh", mode);
        ASSERT_NE(t, nullptr) << mode;
        std::fclose(t);
        struct stat st;
        ASSERT_EQ(stat(tool.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0664u) << mode;
    }
    ASSERT_EQ(chmod(tool.c_str(), 0775), 0);
    EXPECT_TRUE(ScriptFileExists("tool.sh"));  // reading changes nothing
    struct stat st;
    ASSERT_EQ(stat(tool.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0775u);

    // The script's own data folder: granted for both; never the user data folder or a folder
    // holding it.
    EXPECT_TRUE(ScriptDataFolderAllowed(extra));
    EXPECT_FALSE(ScriptDataFolderAllowed(user));
    EXPECT_FALSE(ScriptDataFolderAllowed(user + "/GenerateAPK"));
    EXPECT_FALSE(ScriptDataFolderAllowed(root));
    EXPECT_FALSE(ScriptDataFolderAllowed("/"));
    EXPECT_FALSE(ScriptDataFolderAllowed(root + "/none"));
    SCRIPT_DATA_FOLDER = extra;
    f = ScriptFopen("fileOpenPath", extra + "/state.dat", "wb");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
    SCRIPT_DATA_FOLDER.clear();
    EXPECT_TRUE(refusedWrite(extra + "/state2.dat"));

    // Until the shell sets it, the user data folder is "." and grants nothing.
    std::snprintf(parentdir, sizeof parentdir, ".");
    ASSERT_EQ(chdir(extra.c_str()), 0);
    EXPECT_FALSE(ScriptFileExists("more.txt"));
    EXPECT_FALSE(ScriptFileExists(user + "/saved.txt"));
}
