// `kestomar macro run`'s directives that look at the scene without being the user's actions.
#include "platform/tests/cli_test_util.h"

#include "editor/commands.h"
#include "editor/options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using cli_test::run;

namespace {

// Each test with a user folder of its own, removed after it, and no sound.
struct CliMacro : ::testing::Test {
    std::string user;
    void SetUp() override
    {
        char name[] = "/tmp/kestomar-macro-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        user = name;
        setenv("XDG_DATA_HOME", name, 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        if (!user.empty()) std::filesystem::remove_all(user);
    }
};

// @digest hashes the bytes of a save to a scratch file: the recent files and the options file
// never list that file (the scene's file name and folder are put back with them).
TEST_F(CliMacro, DigestLeavesTheRecentFilesAndOptions)
{
    // The user folder is the test's own: the options file starts without recent files.
    const std::string base = user + "/digest";
    cli_test::write_text((base + ".mac").c_str(), "ADD SPHERE 4 8\n@digest a\n@digest b\n");
    std::string out, err;
    ASSERT_EQ(run({"macro", "run", "-", base + ".mac", base + ".zor"}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("digest a "), std::string::npos) << out;
    EXPECT_NE(out.find("digest b "), std::string::npos) << out;
    for (int k = 0; k < RECENT_FILES; k++) EXPECT_EQ(std::strstr(RecentFiles[k], "kestomar-digest"), nullptr) << RecentFiles[k];
    char options[OPTIONS_TEXT_SIZE + 64];
    ASSERT_TRUE(OptionsFilePath(options, sizeof options));
    const std::vector<char> text = cli_test::read_all<char>(options);
    EXPECT_EQ(std::string(text.begin(), text.end()).find("kestomar-digest"), std::string::npos);
}

// SIGTERM while a worker command runs: the command is cancelled or ends, the run stops after its
// line (the lines after it are not run) and writes no OUT, exit status 1.
TEST_F(CliMacro, AQuitSignalEndsTheRun)
{
    const std::string base = user + "/quit";
    cli_test::write_text((base + ".mac").c_str(), "ADD SPHERE 4 8\n@select world 0\n@command 16641\nADD CUBE 1 1 1\n");
    // The signal comes as the command's worker starts.
    auto* start = StartCommandWorker;
    static std::thread (*real)(void (*)(void*), void*);
    real = start;
    StartCommandWorker = [](void (*entry)(void*), void* record) {
        std::raise(SIGTERM);
        return real(entry, record);
    };
    std::string out, err;
    const int status = run({"macro", "run", "-", base + ".mac", base + ".zor"}, &out, &err);
    StartCommandWorker = start;
    EXPECT_EQ(status, 1) << out << err;
    EXPECT_NE(out.find("line 3: stopped: a quit ended the run\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nlines 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nworld 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("saved "), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(base + ".zor"));
}

// Relative paths are the caller's folder's, as the paths of the command line are: a macro's @shot
// and script play's --save (a sub-folder of it too) land beside the caller, never in the user data
// folder the start-up enters.
TEST_F(CliMacro, RelativePathsAreTheCallersFolders)
{
    char here[1024];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string caller = user + "/caller";
    ASSERT_TRUE(std::filesystem::create_directories(caller + "/sub"));
    ASSERT_EQ(chdir(caller.c_str()), 0);
    cli_test::write_text("shot.mac", "ADD CUBE 1 1 1\n@shot rel.png\n");
    std::string out, err;
    EXPECT_EQ(run({"macro", "run", "-", "shot.mac"}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("shot " + caller + "/rel.png 1280 800"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(caller + "/rel.png"));
    for (const char* save : {"rel.zor", "sub/x.zor"}) {
        EXPECT_EQ(run({"script", "play", "-", "--frames", "1", "--save", save}, &out, &err), 0) << out << err;
        EXPECT_NE(out.find("saved " + caller + "/" + save + " bytes "), std::string::npos) << out;
        EXPECT_TRUE(std::filesystem::exists(caller + "/" + save)) << save;
    }
    const std::string data = user + "/QVX/Kestomar";
    EXPECT_FALSE(std::filesystem::exists(data + "/rel.png"));
    EXPECT_FALSE(std::filesystem::exists(data + "/rel.zor"));
    ASSERT_EQ(chdir(here), 0);
}

}  // namespace
