#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/framestate.h"
#include "scene/scriptpaths.h"
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/virtualtextfile.h"
#include "scriptlib/include.h"
#include "scriptlib/script_run.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The test's scratch folder (or `sub` in it) as the script's folder, as `script run` and `script
// check` grant it, for the test's length.
struct ScriptFolder {
    std::string keptFolder;
    char keptPath[sizeof current_path];
    explicit ScriptFolder(const char* sub = nullptr) {
        char here[4096];
        keptFolder = SCRIPT_RUN_FOLDER;
        std::memcpy(keptPath, current_path, sizeof keptPath);
        SCRIPT_RUN_FOLDER = std::string(getcwd(here, sizeof here) ? here : ".") + (sub ? std::string("/") + sub : "");
        std::snprintf(current_path, sizeof current_path, "%s", SCRIPT_RUN_FOLDER.c_str());
    }
    ~ScriptFolder() {
        SCRIPT_RUN_FOLDER = keptFolder;
        std::memcpy(current_path, keptPath, sizeof keptPath);
    }
};

void writeFile(const char* path, const std::string& text) {
    FILE* f = fopen(path, "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

bool readProgram(Program& p, const std::string& source, std::vector<std::string>& messages) {
    ScriptIncludeReader = methodGetDataInclude;
    ActiveDebug(2);
    SetDebugFileName("");
    std::string text = "{\n" + source + "\n}\n";
    VirtualTextFile f;
    f.Mem(text.c_str());
    bool ok = p.ReadProgramFromFile(&f);
    f.Free();
    messages.clear();
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) messages.push_back(e->data);
    CleanDebug();
    ActiveDebug(0);
    return ok;
}

}  // namespace

GTEST_TEST(Include, FetchesTheFileWithDollarsAsQuotes) {
    const ScriptFolder here;
    writeFile("lib.txt", "s = $a$; t = \"$\"; c = '$';");
    char buffer[PROGRAM_INCLUDE_BUFFER];
    ASSERT_TRUE(methodGetDataInclude("lib.txt", buffer));
    EXPECT_STREQ(buffer, "\r\ns = \"a\"; t = \"$\"; c = '$';");
    EXPECT_FALSE(methodGetDataInclude("missing.txt", buffer));
    // a text that does not fit the buffer is refused, not cut
    writeFile("big.txt", std::string(PROGRAM_INCLUDE_BUFFER - 2, 'x'));
    EXPECT_FALSE(methodGetDataInclude("big.txt", buffer));
    writeFile("fits.txt", std::string(PROGRAM_INCLUDE_BUFFER - 3, 'x'));
    EXPECT_TRUE(methodGetDataInclude("fits.txt", buffer));
}

GTEST_TEST(Include, ProgramsReadIncludedText) {
    const ScriptFolder here;
    writeFile("defs.txt", "int fromfile = 7;\r\nvoid helper()\r\n{\r\n}\r\n");
    Program p;
    std::vector<std::string> m;
    ASSERT_TRUE(readProgram(p, "#include \"defs.txt\"\nvoid LOOP()\n{\n}", m)) << (m.empty() ? "" : m[0]);
    int g = p.FindGlobal("fromfile");
    ASSERT_GE(g, 0);
    EXPECT_EQ(p.globals[g].initialInt, 7);
    EXPECT_STREQ(p.functions->name, "helper");
    p.Release();
    // a file that includes itself stops at the bound with a message
    writeFile("self.txt", "#include \"self.txt\"\r\nint x;\r\n");
    EXPECT_FALSE(readProgram(p, "#include \"self.txt\"\nvoid LOOP()\n{\n}", m));
    // (the directive that fails is a line of the included file: the message names the file)
    bool found = false;
    for (auto& s : m) found |= s.find("\"included file self.txt, its line 1\" -> [Error include file]") != std::string::npos;
    EXPECT_TRUE(found) << (m.empty() ? "" : m.back());
    ScriptIncludeReader = nullptr;
}

// An include name stays in the script's folder: absolute names and ".." parts are refused with a
// message that names the directive's line, and nothing of the file they name is read or shown.
GTEST_TEST(Include, NamesOutsideTheFolderAreRefused) {
    const ScriptFolder here;
    writeFile("secret.txt", "TOPSECRET = 1;\n");
    mkdir("inner", 0700);
    writeFile("inner/lib.txt", "int fromlib = 3;\n");
    struct {
        const char* name;
        bool allowed;
    } names[] = {{"/etc/passwd", false},       {"inner/../secret.txt", false}, {"../secret.txt", false},
                 {"..", false},                {"inner/..", false},            {"..\\secret.txt", false},
                 {"\\etc\\passwd", false}, {"C:/secret.txt", false},       {"inner/lib.txt", true},
                 {"inner\\lib.txt", true},   {"..secret.txt", true},         {"secret.txt", true}};
    char buffer[PROGRAM_INCLUDE_BUFFER];
    for (auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(IncludeNameAllowed(n.name), n.allowed);
        if (!n.allowed) {
            EXPECT_FALSE(methodGetDataInclude(n.name, buffer));
        }
    }
    for (const char* name : {"/etc/passwd", "inner/../secret.txt", "../secret.txt"}) {
        SCOPED_TRACE(name);
        Program p;
        std::vector<std::string> m;
        EXPECT_FALSE(readProgram(p, std::string("int a;\n#include \"") + name + "\"\nvoid LOOP()\n{\n}", m));
        ASSERT_EQ(m.size(), 1u);
        // the directive's own line, numbered as every message numbers the script's lines
        EXPECT_NE(m[0].find("In line 1,"), std::string::npos) << m[0];
        EXPECT_NE(m[0].find("must be in the script's folder"), std::string::npos) << m[0];
        EXPECT_EQ(m[0].find("root:"), std::string::npos) << m[0];
        EXPECT_EQ(m[0].find("TOPSECRET"), std::string::npos) << m[0];
        p.Release();
    }
    Program p;
    std::vector<std::string> m;
    EXPECT_TRUE(readProgram(p, "#include \"inner/lib.txt\"\nvoid LOOP()\n{\n}", m)) << (m.empty() ? "" : m[0]);
    EXPECT_GE(p.FindGlobal("fromlib"), 0);
    p.Release();
    ScriptIncludeReader = nullptr;
}

// The text of an included file that does not compile as a script is never shown: messages about
// its lines, from reading or from compiling, name the file and its line instead (line feeds alone
// end its lines as in the script), and the lines of the script around it keep their own texts.
GTEST_TEST(Include, TheTextOfAFileThatDoesNotCompileIsNeverShown) {
    const ScriptFolder here;
    writeFile("notes.txt", "TOPSECRET alpha beta;\nroot:x:0:0:root:/root:/bin/bash\nplain words here\n");
    writeFile("code.txt", "void helper()\n{\nsecretvar = 1;\nTOPSECRET(2);\n}\n");
    writeFile("outer.txt", "int fine;\n#include \"notes.txt\"\n");
    for (const char* name : {"notes.txt", "code.txt", "outer.txt"}) {
        SCOPED_TRACE(name);
        Program p;
        std::vector<std::string> m = CompileSceneScript(&p, std::string("int a;\n#include \"") + name +
                                                                "\"\nvoid LOOP()\n{\nmissing = 2;\n}\n");
        ASSERT_FALSE(m.empty());
        bool named = false, own = false;
        for (const std::string& s : m) {
            EXPECT_EQ(s.find("TOPSECRET"), std::string::npos) << s;
            EXPECT_EQ(s.find("root:"), std::string::npos) << s;
            EXPECT_EQ(s.find("secretvar"), std::string::npos) << s;
            EXPECT_EQ(s.find("plain words"), std::string::npos) << s;
            named |= s.find("included file notes.txt, its line ") != std::string::npos ||
                     s.find("included file code.txt, its line ") != std::string::npos;
            own |= s.find("missing") != std::string::npos;
        }
        EXPECT_TRUE(named) << m[0];
        if (std::string(name) == "code.txt") {
            EXPECT_TRUE(own) << m[0];
        }
        p.Release();
    }
}

// An include is opened through the file built-ins' guard: a link, or a linked folder, that leads
// out of the script's folder is refused (and so is a link inside it, as the built-ins refuse it),
// nothing of the outside file read; a named pipe is refused at once, never waited on.
GTEST_TEST(Include, LinksOutAndPipesAreRefused) {
    std::filesystem::remove_all("game");
    std::filesystem::remove_all("outside");
    mkdir("game", 0700);
    mkdir("outside", 0700);
    writeFile("outside/evil.h", "int evil = 666;\n");
    writeFile("game/ok.h", "int fine = 1;\n");
    ASSERT_EQ(symlink("../outside/evil.h", "game/linkinc.h"), 0);
    ASSERT_EQ(symlink("../outside", "game/dirlink"), 0);
    ASSERT_EQ(symlink("ok.h", "game/samefolder.h"), 0);
    ASSERT_EQ(mkfifo("game/fifo.kss", 0600), 0);
    const ScriptFolder game("game");
    char buffer[PROGRAM_INCLUDE_BUFFER];
    EXPECT_TRUE(methodGetDataInclude("ok.h", buffer));
    for (const char* name : {"linkinc.h", "dirlink/evil.h", "samefolder.h"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(methodGetDataInclude(name, buffer));
        Program p;
        std::vector<std::string> m;
        EXPECT_FALSE(readProgram(p, std::string("#include \"") + name + "\"\nvoid LOOP()\n{\n}", m));
        EXPECT_LT(p.FindGlobal("evil"), 0);
        p.Release();
    }
    // A reader that waited on the pipe is let go by a writer after ten seconds: the test fails
    // instead of hanging.
    std::atomic<bool> done{false}, waited{false};
    std::thread writer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done.load()) return;
        // (a non-blocking open for writing succeeds only while a reader has the pipe open)
        const int fd = open("game/fifo.kss", O_WRONLY | O_NONBLOCK);
        waited.store(fd >= 0);
        if (fd >= 0) close(fd);
    });
    EXPECT_FALSE(methodGetDataInclude("fifo.kss", buffer));
    done.store(true);
    writer.join();
    EXPECT_FALSE(waited.load()) << "the include waited on the pipe";
    ScriptIncludeReader = nullptr;
}
