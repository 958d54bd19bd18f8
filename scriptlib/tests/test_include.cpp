#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/virtualtextfile.h"
#include "scriptlib/include.h"
#include "scriptlib/script_run.h"

#include <sys/stat.h>

namespace {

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
