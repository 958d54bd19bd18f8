// The dispatcher's manners, the same for every command: help, flags, missing arguments and
// failures no command foresees.
#include "cmake/test_paths.h"
#include "platform/app.h"
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "core/version.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using cli_test::run;

namespace {

// The forms of every command, as their words (the usage line without "kestomar").
std::vector<std::vector<std::string>> all_forms()
{
    std::vector<std::vector<std::string>> forms;
    for (const CliCommand* c = CLI_COMMANDS; c->name; ++c) {
        std::istringstream lines(c->usage);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line.substr(0, line.find('\t')));
            std::vector<std::string> form;
            std::string w;
            while (words >> w) form.push_back(w);
            form.erase(form.begin());  // "kestomar"
            forms.push_back(form);
        }
    }
    return forms;
}

// The leading words of a form (the command and subcommand), without its arguments.
std::vector<std::string> leading_words(const std::vector<std::string>& form)
{
    std::vector<std::string> words;
    for (const std::string& w : form) {
        if (std::isupper((unsigned char)w[0])) break;
        words.push_back(w.substr(0, w.find('|')));
    }
    return words;
}

}  // namespace

TEST(Cli, HelpDescribesEveryFormOnOneLine)
{
    std::string out;
    ASSERT_EQ(run({"help"}, &out), 0);
    std::string again;
    unsetenv("DISPLAY");  // with a display the bare program opens the editor
    EXPECT_EQ(run({}, &again), 0);
    EXPECT_EQ(again, out);
    EXPECT_EQ(out.rfind(std::string("Kestomar ") + kestomar_version() + ": 3D scene editor and game engine.\nCommands:\n", 0),
              0u);
    for (const CliCommand* c = CLI_COMMANDS; c->name; ++c) {
        std::istringstream lines(c->usage);
        std::string line;
        while (std::getline(lines, line)) {
            size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << "no description: " << line;
            const std::string usage = line.substr(0, tab), description = line.substr(tab + 1);
            EXPECT_NE(description.find("reads"), std::string::npos) << usage;
            EXPECT_NE(description.find("writ"), std::string::npos) << usage;  // writes, writing
            EXPECT_NE(out.find(usage + "\n    " + description + "\n"), std::string::npos) << usage;
        }
    }
}

// The command reference: one page a command family in docs/commands/ (help and version on its
// index), each row a form of the help. Every command the pages list has its forms in the help
// (mesh seams and mesh trim were missing from it), and every form the help lists has its row on
// its family's page with the help's form, so that neither drifts from the other.
TEST(Cli, EveryCommandHasItsPageAndEveryPageRowIsInTheHelp)
{
    // The words that name a command: up to its first argument or option.
    auto name = [](const std::vector<std::string>& form) {
        std::vector<std::string> words;
        for (const std::string& w : form) {
            if (!std::islower((unsigned char)w[0])) break;
            words.push_back(w.substr(0, w.find_first_of("\\|")));
        }
        return words;
    };
    auto joined = [](const std::vector<std::string>& words) {
        std::string s;
        for (const std::string& x : words) s += " " + x;
        return s;
    };
    const std::vector<std::vector<std::string>> forms = all_forms();
    std::vector<std::vector<std::string>> known;
    for (const auto& form : forms) known.push_back(name(form));
    const std::string folder = std::string(KESTOMAR_SOURCE_DIR) + "/docs/commands/";
    std::vector<std::vector<std::string>> documented;
    std::set<std::string> wrong;  // rows whose form is not the help's
    for (const auto& k : known) {
        ASSERT_FALSE(k.empty());
        const bool general = k[0] == "help" || k[0] == "version";
        const std::string page = folder + (general ? "README" : k[0]) + ".md";
        std::ifstream in(page);
        ASSERT_TRUE(in) << "kestomar" << joined(k) << " has no page " << page;
        std::string line;
        bool found = false;
        while (std::getline(in, line)) {
            if (general) {
                found = found || line.find("`kestomar " + k[0]) != std::string::npos;
                continue;
            }
            if (line.rfind("| `kestomar ", 0) != 0) continue;
            const size_t end = line.find('`', 3);
            ASSERT_NE(end, std::string::npos) << page << ": " << line;
            std::istringstream words(line.substr(3, end - 3));
            std::vector<std::string> form;
            std::string w;
            while (words >> w) form.push_back(w);
            form.erase(form.begin());  // "kestomar"
            const std::vector<std::string> lead = name(form);
            found = found || lead == k;
            // The row's form is the help's, word for word (a table's \| read as |).
            std::vector<std::string> plain;
            for (std::string x : form) {
                for (size_t at = x.find("\\|"); at != std::string::npos; at = x.find("\\|", at)) x.erase(at, 1);
                plain.push_back(x);
            }
            if (std::find(forms.begin(), forms.end(), plain) == forms.end()) wrong.insert(page + ": kestomar" + joined(plain));
            bool helped = false;
            for (const auto& h : known) helped = helped || h == lead;
            EXPECT_TRUE(helped) << "kestomar" << joined(lead) << " is on " << page << " but not in kestomar help";
            documented.push_back(lead);
        }
        EXPECT_TRUE(found) << "kestomar" << joined(k) << " is in kestomar help but not on " << page;
    }
    EXPECT_GT(documented.size(), 40u);
    for (const std::string& row : wrong) ADD_FAILURE() << row << ": not the form kestomar help gives";
}

// The commands the README and the pages of docs/ quote (`kestomar ...` in their text, the
// README's `./scripts/run ...` lines): each names a command or command family of the help, each
// alternative of a command word (`nav build|path`) too, and uses only options its forms take.
TEST(Cli, TheDocsQuoteOnlyCommandsAndOptionsOfTheHelp)
{
    const std::vector<std::vector<std::string>> forms = all_forms();
    std::vector<std::pair<std::string, std::string>> quotes;  // (file, the words after the program)
    std::vector<std::string> files = {"README.md", "docs/features.md", "docs/building.md", "docs/not-built.md"};
    for (const auto& page : std::filesystem::directory_iterator(std::string(KESTOMAR_SOURCE_DIR) + "/docs/commands"))
        files.push_back("docs/commands/" + page.path().filename().string());
    for (const std::string& file : files) {
        std::ifstream in(std::string(KESTOMAR_SOURCE_DIR) + "/" + file);
        ASSERT_TRUE(in) << file;
        std::string line;
        while (std::getline(in, line)) {
            for (const char* lead : {"`kestomar ", "./scripts/run "}) {
                for (size_t at = line.find(lead); at != std::string::npos; at = line.find(lead, at + 1)) {
                    const size_t from = at + std::strlen(lead);
                    quotes.push_back({file, line.substr(from, line.find('`', from) - from)});
                }
            }
        }
    }
    EXPECT_GT(quotes.size(), 80u);
    auto starts = [](const std::vector<std::string>& a, const std::vector<std::string>& prefix) {
        return prefix.size() <= a.size() && std::equal(prefix.begin(), prefix.end(), a.begin());
    };
    // A form's command words: up to its first argument, option or choice of words (a|b).
    auto command_of = [](const std::vector<std::string>& form) {
        std::vector<std::string> words;
        for (const std::string& w : form) {
            if (w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) break;
            words.push_back(w);
        }
        return words;
    };
    for (const auto& q : quotes) {
        std::istringstream in(q.second);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty() || !std::islower((unsigned char)words[0][0])) continue;  // `kestomar COMMAND --help`
        // The command words, each alternative of a word in turn (a|b|c).
        size_t named = 0;
        while (named < words.size() && std::islower((unsigned char)words[named][0])) named++;
        bool message = false;  // `kestomar edit: cannot read SCENE`: what a command says
        for (size_t k = 0; k < named; k++) message = message || words[k].back() == ':';
        if (message) continue;
        std::vector<std::vector<std::string>> commands{{}};
        for (size_t k = 0; k < named; k++) {
            std::vector<std::vector<std::string>> longer;
            std::istringstream alternatives(words[k]);
            for (std::string a; std::getline(alternatives, a, '|');)
                for (auto c : commands) {
                    c.push_back(a);
                    longer.push_back(c);
                }
            commands = longer;
        }
        for (const std::vector<std::string>& command : commands) {
            std::string text;  // every form of the command, joined
            bool family = false;
            for (const auto& form : forms) {
                const std::vector<std::string> lead = command_of(form);
                if (starts(command, lead)) {
                    for (const std::string& w : form) text += w + " ";
                } else if (starts(lead, command)) {
                    family = true;
                }
            }
            EXPECT_TRUE(!text.empty() || family) << q.first << ": `kestomar " << q.second << "` names no command of the help";
            if (text.empty()) continue;
            for (const std::string& w : words)
                for (size_t at = w.find("--"); at != std::string::npos; at = w.find("--", at + 2)) {
                    const std::string option = w.substr(at, w.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2) - at);
                    if (option == "--help" || option == "--version") continue;  // every command's
                    bool taken = false;  // as a whole word of a form: --texture is not --textures
                    for (size_t f = text.find(option); f != std::string::npos && !taken; f = text.find(option, f + 1))
                        taken = std::string("abcdefghijklmnopqrstuvwxyz-").find(text[f + option.size()]) == std::string::npos;
                    EXPECT_TRUE(taken)
                        << q.first << ": `kestomar " << q.second << "`: " << option << " is no option of its forms";
                }
        }
    }
}

TEST(Cli, HelpAndVersionFlagsAtEveryLevel)
{
    std::string top;
    run({"help"}, &top);
    for (const char* flag : {"--help", "-h"}) {
        std::string out;
        EXPECT_EQ(run({flag}, &out), 0);
        EXPECT_EQ(out, top);
    }
    std::string version;
    EXPECT_EQ(run({"--version"}, &version), 0);
    EXPECT_EQ(version, std::string("kestomar ") + kestomar_version() + "\n");
    for (const auto& form : all_forms()) {
        std::vector<std::string> words = leading_words(form);
        for (size_t depth = 1; depth <= words.size(); depth++) {
            std::vector<std::string> args(words.begin(), words.begin() + depth);
            std::string said = "kestomar";  // the form's own words, alternatives and all
            for (size_t k = 0; k < depth; k++) said += " " + form[k];
            for (const char* flag : {"--help", "-h"}) {
                std::vector<std::string> a = args;
                a.push_back(flag);
                std::string out, err;
                EXPECT_EQ(run(a, &out, &err), 0) << said << flag;
                EXPECT_NE(out.find(said), std::string::npos) << said << flag << "\n" << out;
                EXPECT_TRUE(err.empty()) << err;
            }
            std::vector<std::string> a = args;
            a.push_back("--version");
            std::string out;
            EXPECT_EQ(run(a, &out), 0) << said;
            EXPECT_EQ(out, version) << said;
        }
    }
    // The help of a subcommand holds its forms only; help COMMAND equals COMMAND --help.
    std::string info, mesh, help_mesh;
    run({"mesh", "info", "--help"}, &info);
    EXPECT_EQ(info.find("mesh boolean"), std::string::npos) << info;
    run({"mesh", "--help"}, &mesh);
    run({"help", "mesh"}, &help_mesh);
    EXPECT_EQ(mesh, help_mesh);
    EXPECT_NE(mesh.find("mesh boolean"), std::string::npos);
    std::string err;
    EXPECT_EQ(run({"teapot", "--help"}, nullptr, &err), 2);
    EXPECT_NE(err.find("unknown command 'teapot'"), std::string::npos) << err;
}

// Each form given its words but too few arguments names the missing ones (OUT above all).
TEST(Cli, MissingArgumentsAreNamed)
{
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"mesh", "info"}, "kestomar mesh info: FILE is missing"},
        {{"mesh", "boolean", "union", "a.rec", "b.rec"}, "kestomar mesh boolean union: OUT is missing"},
        {{"mesh", "boolean", "subtract", "a.rec"}, "kestomar mesh boolean subtract: B and OUT are missing"},
        {{"mesh", "primitive", "Sphere", "1", "10"}, "OUT is missing"},
        {{"mesh", "primitive", "CubeWorld", "0", "0", "0", "1", "2", "3"}, "OUT is missing"},
        {{"image", "convert", "in.png"}, "kestomar image convert: OUT is missing"},
        {{"image", "info"}, "kestomar image info: FILE is missing"},
        {{"sound", "render", "song.mod", "out.wav"}, "kestomar sound render: SECONDS is missing"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.args, nullptr, &err), 2) << c.said;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

// A family without its subcommand, an unknown subcommand, a form given one argument too many or
// too few: wrong usage, exit status 2 with words on stderr, before any file is read (the
// families whose dispatch fell through to status 1, and forms that ignored an extra argument).
TEST(Cli, WrongUsageExitsTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"movie"},
        {"movie", "play", "m.movie"},
        {"movie", "info", "m.movie", "extra"},
        {"movie", "frame", "m.movie", "0", "f.png", "8"},
        {"sound"},
        {"sound", "play", "song.mod"},
        {"sound", "info", "song.mod", "extra"},
        {"sound", "render", "song.mod", "out.wav", "1", "extra"},
        {"physics"},
        {"physics", "throw", "sphere", "10"},
        {"physics", "drop", "sphere", "10", "extra"},
        {"cloud", "normals", "in.xyz", "out.xyz", "voxel", "extra"},
        {"cloud", "align"},
        {"cloud", "align", "greedy"},
        {"model", "info", "model.obj", "extra"},
        {"skeleton", "info", "tree.bin", "extra"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& a : args) joined += " " + a;
        std::string out, err;
        EXPECT_EQ(run(args, &out, &err), 2) << "kestomar" << joined;
        EXPECT_FALSE(err.empty()) << "kestomar" << joined;
        EXPECT_TRUE(out.empty()) << "kestomar" << joined << ": " << out;
    }
}

// An option given without its value is named as such, with exit status 2 (it was called unknown
// or unexpected, as if the command did not take it).
TEST(Cli, AnOptionWithoutItsValueIsNamed)
{
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"shader", "compile", "a.fx", "out", "--kind"}, "kestomar shader: --kind needs a value"},
        {{"shader", "compile", "a.fx", "out", "--target"}, "kestomar shader: --target needs a value"},
        {{"edit", "--shot"}, "kestomar edit: --shot needs a value"},
        {{"edit", "scene.zor", "--module"}, "kestomar edit: --module needs a value"},
        {{"macro", "run", "-", "m.txt", "--shot"}, "kestomar macro run: --shot needs a value"},
        {{"macro", "run", "-", "m.txt", "--shot", "s.png", "--size"}, "kestomar macro run: --size needs a value"},
        {{"render", "probe", "a.zor", "0", "0", "0", "o.png", "--reflection", "1"},
         "kestomar render probe: --reflection takes three numbers DX DY DZ"},
        {{"render", "probe", "a.zor", "0", "0", "0", "o.png", "--cross"}, "kestomar render probe: --cross needs a value"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), 2) << c.said;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

// A family given no subcommand that answers with a usage list lists every form of the help's for
// that family (the mesh family's left out remesh and bake).
TEST(Cli, AFamilysUsageListsAllItsForms)
{
    for (const auto& form : all_forms()) {
        const std::vector<std::string> lead = leading_words(form);
        if (lead.size() < 2) continue;  // help, version, edit
        std::string out, err;
        run({lead[0]}, &out, &err);
        if (err.rfind("usage: ", 0) != 0) continue;  // a pointer to --help instead of a list
        std::string said = "kestomar";  // the form's command words, alternatives and all
        for (size_t k = 0; k < lead.size() && std::islower((unsigned char)form[k][0]); k++) said += " " + form[k];
        bool listed = false;
        for (size_t at = err.find(said); at != std::string::npos && !listed; at = err.find(said, at + 1))
            listed = at + said.size() < err.size() && (err[at + said.size()] == ' ' || err[at + said.size()] == '\n');
        EXPECT_TRUE(listed) << said << " is not in the usage of kestomar " << lead[0];
    }
}

// Running out of memory inside a command is reported with exit status 1, never an abort: a
// child process with a small address space builds a primitive that fits the size limit but not
// the memory.
TEST(Cli, OutOfMemoryIsAFailureNotAnAbort)
{
    if (KESTOMAR_SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        long vm_kb = 0;
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key)
            if (key == "VmSize:" && status >> vm_kb) break;
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = (rlim_t)(vm_kb + 64 * 1024) * 1024;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(99);
        if (!std::freopen("oom_err.txt", "w", stderr)) _exit(98);
        char* argv[] = {(char*)"kestomar", (char*)"mesh", (char*)"primitive", (char*)"Grid", (char*)"1",
                        (char*)"1", (char*)"700", (char*)"oom.rec", nullptr};
        int code = cli_dispatch(8, argv);
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream err("oom_err.txt");
    std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("kestomar mesh: out of memory"), std::string::npos) << said;
    std::remove("oom_err.txt");
    std::remove("oom.rec");
}

// A process that started the editor and exits without ending it (a benchmark, a caller's early
// return) exits with its own status: the main loop's watch thread is stopped on the way out.
TEST(Cli, AnEditorStartedAndNotEndedExitsWithoutAnAbort)
{
    char folder[] = "/tmp/kestomar-exit-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("XDG_DATA_HOME", folder, 1);
        if (!std::freopen("/dev/null", "w", stderr)) _exit(98);
        EditRun run;
        run.headless = true;
        run.shot = "unused.png";
        AppStart(run);  // started or not, its watch of the main loop runs
        std::exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// `edit` takes a scene only when it is a regular file it can read, told before any window opens:
// a folder opened and went to the editor, and a pipe (here with a writer, which the check kept
// waiting for before) was taken too.
TEST(Cli, EditRefusesWhatIsNoSceneFile)
{
    unsetenv("DISPLAY");  // taken for a scene, the run would end on the missing display instead
    mkdir("a_folder.zor", 0755);
    unlink("a_pipe.zor");
    ASSERT_EQ(mkfifo("a_pipe.zor", 0644), 0);
    const int writer = open("a_pipe.zor", O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (const char* path : {"a_folder.zor", "a_pipe.zor", "missing.zor"}) {
        std::string out, err;
        EXPECT_EQ(run({"edit", path}, &out, &err), 1) << path;
        EXPECT_EQ(err, std::string("kestomar edit: cannot read ") + path + "\n");
    }
    close(writer);
    unlink("a_pipe.zor");
    rmdir("a_folder.zor");
}
