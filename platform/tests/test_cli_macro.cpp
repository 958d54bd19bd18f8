// `kestomar macro run`'s directives that look at the scene without being the user's actions.
#include "platform/tests/cli_test_util.h"

#include "editor/commands.h"
#include "editor/options.h"
#include "platform/dialogs/dialogs.h"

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

// --size without --shot: the run's frames and its @shot pictures are of that size (a run whose
// frames nobody looks at draws them small).
TEST_F(CliMacro, SizeAloneSizesTheFramesAndShots)
{
    const std::string base = user + "/sized";
    cli_test::write_text((base + ".mac").c_str(), "ADD CUBE 1 1 1\n@frame 2\n@shot " + base + ".png\n");
    std::string out, err;
    ASSERT_EQ(run({"macro", "run", "-", base + ".mac", "--size", "160x100"}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("shot " + base + ".png 160 100\n"), std::string::npos) << out;
    const std::vector<unsigned char> png = cli_test::read_all<unsigned char>(base + ".png");
    ASSERT_GE(png.size(), 24u);
    // The header's width and height, big-endian.
    auto word = [&](size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    EXPECT_EQ(word(16), 160);
    EXPECT_EQ(word(20), 100);
}

// OUT without the scene extension is saved with it added: the line names the file written and
// gives its size, and the name asked for is not written.
TEST_F(CliMacro, SavedNamesTheFileWritten)
{
    const std::string base = user + "/named";
    cli_test::write_text((base + ".mac").c_str(), "ADD CUBE 1 1 1\n");
    const struct {
        const char* out;
        const char* written;
    } cases[] = {{".zor", ".zor"}, {".ZORVR", ".ZORVR"}, {".scn", ".scn.zor"}, {"", ".zor"}};
    for (const auto& c : cases) {
        const std::string out = base + "-out" + c.out, written = base + "-out" + c.written;
        std::filesystem::remove(written);
        std::string text, err;
        ASSERT_EQ(run({"macro", "run", "-", base + ".mac", out}, &text, &err), 0) << text << err;
        ASSERT_TRUE(std::filesystem::exists(written)) << c.out;
        const std::string line = "saved " + written + " bytes " + std::to_string(std::filesystem::file_size(written)) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << c.out << "\n" << text;
        if (written != out) {
            EXPECT_FALSE(std::filesystem::exists(out)) << c.out;
        }
    }
}

// A name longer than the 127 bytes an object keeps, of two- and three-byte characters, set
// through the names dialogs and the typed line: it is cut before the character the cut would
// split, and the saved scene gives that name back.
TEST_F(CliMacro, LongNamesAreCutBetweenCharacters)
{
    DialogHooks();  // the names dialogs take the macro's answers
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC";
    // 130 bytes each, the 127th byte inside a character: after the lead of a three-byte one,
    // inside it, after the lead of a two-byte one.
    const std::vector<std::string> names[] = {
        {std::vector<std::string>(63, e)},
        {std::vector<std::string>(62, e)},
        {std::vector<std::string>(42, euro)},
    };
    const std::vector<std::string> tails[] = {{euro, "a"}, {euro, "b", "b"}, {e, "a", "a"}};
    struct Place {
        const char* what;
        const char* before;
        const char* set;  // the line that sets NAME, or the @answer of the dialog command after it
        const char* prefix;  // what the setter puts before the name
    };
    const Place places[] = {
        {"world names dialog", "ADD CUBE 1 1 1\n@select world 0\n", "@answer NAME\n@command 301\n", ""},
        {"added names dialog", "ADD CUBE 1 1 1\n@command idm_converttoadded:\n@select added 0\n",
         "@answer NAME\n@command 644\n", ""},
        {"typed line", "ADD CUBE 1 1 1\n@select world 0\n", "SETNAMES NAME\n", " "},
    };
    for (const Place& p : places)
        for (size_t n = 0; n < 3; n++) {
            std::vector<std::string> characters = names[n];
            if (n == 1) characters.insert(characters.begin(), "a");
            // A typed line's word is shorter than 128 bytes: two words, the same bytes long.
            if (*p.prefix) characters[20] = " " + std::string(characters[20].size() - 1, 'a');
            characters.insert(characters.end(), tails[n].begin(), tails[n].end());
            std::string name, kept = p.prefix;
            bool cut = false;
            for (const std::string& c : characters) {
                name += c;
                if (kept.size() + c.size() > 127) cut = true;
                if (!cut) kept += c;
            }
            ASSERT_EQ(name.size(), 130u);
            SCOPED_TRACE(std::string(p.what) + " " + std::to_string(n));
            std::string set = p.set;
            set.replace(set.rfind("NAME"), 4, name);
            const std::string base = user + "/names";
            cli_test::write_text((base + ".mac").c_str(), std::string(p.before) + set);
            std::string out, err;
            ASSERT_EQ(run({"macro", "run", "-", base + ".mac", base + ".zor"}, &out, &err), 0) << out << err;
            // The saved scene read back: its object of the kept name, which the record keeps.
            ASSERT_EQ(run({"scene", "extract", base + ".zor", kept, base + ".rec"}, &out, &err), 0) << out << err;
            ASSERT_EQ(run({"mesh", "info", base + ".rec"}, &out, &err), 0) << err;
            EXPECT_NE(out.find(kept + "\n"), std::string::npos) << out;
        }
}

}  // namespace
