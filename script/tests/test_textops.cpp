// Texts: storage given by allocation, the eighteen string and memory operations with their
// formatter and scanner (every write inside its storage), characters of structure members.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {

const char* const ENTRIES = "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\n";
const char* const TEXTS = "char a[16];\nchar b[16];\nchar small[4];\nint n, m;\nfloat f;\nvector v = {1,2,3};\n";

std::string RunLoop(const std::string& loop, const std::string& globals = TEXTS) {
    auto p = std::make_unique<Program>();  // a program is too large for a test's stack twice over
    auto m = CompileScript(*p, globals + ENTRIES + "void LOOP()\n{\n" + loop + "}\n");
    if (!m.empty()) return "compile: " + Joined(m);
    return RunScript(*p);
}

// One global's line of a run's output.
std::string Line(const std::string& out, const std::string& name) {
    size_t at = out.find("\n" + name + " = ");
    if (at == std::string::npos && out.compare(0, name.size() + 3, name + " = ") == 0) at = 0;
    else if (at != std::string::npos) at++;
    if (at == std::string::npos) return "missing in: " + out;
    return out.substr(at, out.find('\n', at) - at);
}

}  // namespace

GTEST_TEST(TextOps, Comparisons) {
    struct {
        const char* statement;
        const char* line;
    } cases[] = {
        {"strcpy(a, \"xyz\");\nn = strcmp(a, \"xyz\");", "n = 0"},
        {"strcpy(a, \"abc\");\nn = strcmp(a, \"abd\");", "n = 1"},
        {"strcpy(a, \"abd\");\nn = strcmp(a, \"abc\");", "n = 1"},
        {"strcpy(a, \"hello\");\nn = strmatch(a, \"\");", "n = 1"},
        {"strcpy(a, \"hello\");\nn = strmatch(a, \"ll\");", "n = 1"},
        {"strcpy(a, \"hello\");\nn = strmatch(a, \"lo!\");", "n = 0"},
        {"strcpy(a, \"hello\");\nn = strchar(a, 'l');", "n = 2"},
        {"strcpy(a, \"hello\");\nn = strchar(a, 'z');", "n = -1"},
        {"strcpy(a, \"hello\");\nn = strlen(a);", "n = 5"},
    };
    for (auto& c : cases) EXPECT_EQ(Line(RunLoop(std::string(c.statement) + "\n"), "n"), c.line) << c.statement;
}

GTEST_TEST(TextOps, CopiesAndTheirBounds) {
    struct {
        const char* statement;
        const char* line;
    } cases[] = {
        {"strcpy(a, \"abcdef\");\nstrcpyofs(b, a, 2);", "b = \"cdef\""},
        {"strcpy(b, \"keep\");\nstrcpy(a, \"abc\");\nstrcpyofs(b, a, 3);", "b = \"keep\""},
        {"strcpy(b, \"keep\");\nstrcpy(a, \"abc\");\nstrcpyofs(b, a, -1);", "b = \"keep\""},
        {"strconcat(b, \"abc\", 10);", "b = \"abc\""},
        {"strcpy(b, \"x\");\nstrconcat(b, \"abc\", 0);", "b = \"\""},
        {"strncpy(b, \"abcd\", 2, \"xyz\", 3);", "b = \"abxyz\""},
        {"memset(b, 65, 3);", "b = \"AAA\""},
        {"memcpy(b, \"hi there\", 2);", "b = \"hi\""},
        // every write stays inside the destination: a 4-byte text keeps 3 characters
        {"strcpy(small, \"abcdefghij\");", "small = \"abc\""},
        {"sprintf(small, \"%d\", 123456);", "small = \"123\""},
        {"memset(small, 66, 100);\nsmall[3] = 0;", "small = \"BBB\""},
        {"strncpy(small, \"abcd\", 4, \"xyz\", 3);", "small = \"abc\""},
    };
    for (auto& c : cases) {
        std::string out = RunLoop(std::string(c.statement) + "\n");
        std::string name = std::string(c.line).substr(0, std::string(c.line).find(' '));
        EXPECT_EQ(Line(out, name), c.line) << c.statement << "\n" << out;
    }
}

GTEST_TEST(TextOps, FormatterAndScanner) {
    struct {
        const char* statement;
        const char* line;
    } cases[] = {
        {"strcpy(b, \"ab\");\nsprintf(a, \"%d-%s\", 12, b);", "a = \"12-ab\""},
        {"sprintf(a, \"%v\", v);", "a = \"(1.0000,2.0000,\""},  // 15 characters and the terminator
        {"sprintf(a, \"%.3f|%c|\", 2.5, 0);", "a = \"2.500||\""},
        {"sprintf(a, \"x%cy\", 65);", "a = \"xAy\""},
        {"sprintf(a, \"%8.2f\", 3.14159);", "a = \"    3.14\""},
        {"sprintf(a, \"a\\tb\");", "a = \"a\tb\""},
        {"sprintf(a, \"100%\");", "a = \"100%\""},
        {"strcpy(b, \"12 ab 3.5\");\nsscanf(b, \"%d %s %f\", n, a, f);", "a = \"ab\""},
        {"strcpy(b, \"12 ab 3.5\");\nsscanf(b, \"%d %s %f\", n, a, f);", "n = 12"},
        {"strcpy(b, \"12 ab 3.5\");\nsscanf(b, \"%d %s %f\", n, a, f);", "f = 3.5"},
        {"strcpy(b, \"7x9\");\nsscanf(b, \"%d?%d\", n, m);", "m = 9"},  // a literal skips any character
        {"n = 5;\nstrcpy(b, \"ab\");\nsscanf(b, \"%d\", n);", "n = 0"},  // no digit: 0
        {"strcpy(b, \"Q\");\nsscanf(b, \"%c\", n);", "n = 81"},
    };
    for (auto& c : cases) {
        std::string out = RunLoop(std::string(c.statement) + "\n");
        std::string name = std::string(c.line).substr(0, std::string(c.line).find(' '));
        EXPECT_EQ(Line(out, name), c.line) << c.statement << "\n" << out;
    }
}

GTEST_TEST(TextOps, ExtractionsAndDirectCalls) {
    Program p;
    ASSERT_TRUE(CompileScript(p, std::string(TEXTS) + ENTRIES + "void LOOP()\n{\n}\n").empty());
    Fonction* f = p.loopFunction;
    Variable& a = p.globals[p.FindGlobal("a")];
    std::string A = "G";
    A += (char)(p.FindGlobal("a") + 128);
    auto call = [&](int op, const std::string& args) { return f->DoXFunction(op, ("(" + args + ")").c_str()); };
    call(12, A + ",\"f(in)out\"");
    EXPECT_STREQ(a.text, "in");
    call(13, A + ",\"say \\\"hi\\\" now\"");
    call(15, A + ",\"x[7]\"");
    EXPECT_STREQ(a.text, "7");
    call(15, A + ",\"nothing\"");
    EXPECT_STREQ(a.text, "");  // no delimiters: emptied
    EXPECT_EQ(call(99, A), 0);
    EXPECT_EQ(f->DoXFunction(5, "(unclosed"), 0);
    // free clears the text and its size; later uses of the text give "Pointer is invalid."
    call(2, A);
    EXPECT_EQ(a.text, nullptr);
    EXPECT_EQ(a.length, 0);
    char d[8];
    EXPECT_STREQ(strptr(d, "\"ab\""), "ab");
    EXPECT_STREQ(strptr(d, "a"), "");
}

GTEST_TEST(TextOps, AllocationAndCharacterMembers) {
    const char* g = "char* t;\nchar* u;\nint n;\nstruct rec\n{\nchar label[8];\nint id;\n}\nstruct rec r;\nstruct rec rs[2];\n";
    std::string out = RunLoop("t = malloc(16);\nstrcpy(t, \"hello world, this is long\");\nn = strlen(t);\nu = malloc(0);\n", g);
    EXPECT_EQ(Line(out, "t"), "t = \"hello world, th\"");
    EXPECT_EQ(Line(out, "n"), "n = 15");
    EXPECT_EQ(Line(out, "u"), "u = \"\"");
    // a null text: its elements fault
    out = RunLoop("u = malloc(-5);\nu[1] = 3;\nn = 1;\nif (n < 0)\n{\n}\n", g);
    EXPECT_NE(out.find("error: Pointer is invalid."), std::string::npos) << out;
    // characters of structure members: "+=" of 300.7 adds 44, wrapping
    out = RunLoop("r.label[0] = 'Q';\nr.label[1] = 250;\nr.label[1] += 300.7;\nrs[1].label[2] -= 1;\n", g);
    EXPECT_EQ(Line(out, "r"), "r = 00002651 00000000 00000000");
    EXPECT_EQ(Line(out, "rs"), "rs = 00000000 00000000 00000000 00ff0000 00000000 00000000");
    // a text member written by a string operation
    out = RunLoop("strcpy(r.label, \"abcdefghijk\");\n", g);
    EXPECT_EQ(Line(out, "r"), "r = 64636261 00676665 00000000");
}

GTEST_TEST(TextOps, ArgumentLimitsAtCompile) {
    Program p;
    std::string args;
    for (int k = 0; k < 17; k++) args += ",1";
    auto m = CompileScript(p, std::string(TEXTS) + ENTRIES + "void LOOP()\n{\nsprintf(a, \"x\"" + args + ");\n}\n");
    EXPECT_TRUE(HasMessage(m, "too many arguments (16 at most)")) << Joined(m);
    Program q;
    std::string longArg = "\"" + std::string(130, 'x') + "\"";
    m = CompileScript(q, std::string(TEXTS) + ENTRIES + "void LOOP()\n{\nstrcpy(a, " + longArg + ");\n}\n");
    EXPECT_TRUE(HasMessage(m, "argument too long (127 characters at most)")) << Joined(m);
}

// Texts given as a C programmer writes them: a literal or another text assigned with "=", char
// arrays declared with a literal, literals holding ';', '=' or an escaped quote as the argument of
// a call inside an assignment or a return; in byte-code and in native code.
GTEST_TEST(TextOps, AssignmentsAndInitialValuesOfTexts) {
    const std::string globals = std::string(TEXTS) + "string e;\nchar g[8] = \"init\";\nchar w[8] = \"a;b\";\n"
                                "void put(char *p)\n{\np = \"from callee\";\n}\n"
                                "void use(char* p, int mode)\n{\nif (mode == 1) p = \"a longer text\";\n"
                                "if (mode == 2) sprintf(p, \"%s\", \"xyz\");\n}\n"
                                "int len()\n{\nreturn strlen(\"r;e=t\");\n}\n"
                                "int fresh()\n{\nchar l[8] = \"ab\";\nn = strlen(l);\nl[0] = 'X';\nl[3] = 'Y';\nreturn n;\n}\n";
    struct {
        const char* statement;
        const char* line;
    } cases[] = {
        {"a = \"abc\";", "a = \"abc\""},
        {"a = \"abc\";\nn = strlen(a);", "n = 3"},
        {"a = \"abc\";\nstrcpy(b, a);", "b = \"abc\""},
        {"strcpy(b, \"xyz\");\na = b;", "a = \"xyz\""},
        {"small = \"abcdef\";", "small = \"abc\""},  // cut to its storage
        {"a = \"x;y=z\";", "a = \"x;y=z\""},
        {"a = \"q\\\"r\";\nn = strlen(a);", "n = 3"},
        {"a = \"\";\nn = strlen(a);", "n = 0"},
        {"n = 1;\nif (n == 1) a = \"then\";", "a = \"then\""},
        {"e = \"made\";", "e = \"made\""},  // a text without storage gets its own
        {"e = \"made\";\ne = \"re\";", "e = \"re\""},
        {"put(a);", "a = \"from callee\""},  // a text parameter is its caller's storage
        {"use(e, 1);", "e = \"a longer text\""},    // a caller's variable without a text takes the block
        {"use(small, 1);", "small = \"\""},        // a caller's storage too small for the text is left alone
        // a parameter given a block of its own is its later callers' storage still
        {"use(e, 1);\nuse(a, 2);", "a = \"xyz\""},
        {"use(small, 1);\nuse(b, 2);", "b = \"xyz\""},
        {"n = strlen(\"a;b\");", "n = 3"},
        {"n = strcmp(\"a;b=c\", \"a;b=c\") + strlen(\"k;\");", "n = 2"},
        {"n = len();", "n = 5"},
        {"n = strlen(g) * 10 + strlen(w);", "n = 43"},
        {"n = fresh();\nm = fresh();", "m = 2"},  // a local's initial text is put in at every call
    };
    for (bool native : {false, true}) {
        SCRIPT_PROG_USE_BYTECODE = native ? 0 : 1;
        for (auto& c : cases) {
            std::string out = RunLoop(std::string(c.statement) + "\n", globals);
            std::string name = std::string(c.line).substr(0, std::string(c.line).find(' '));
            EXPECT_EQ(Line(out, name), c.line) << c.statement << (native ? " (native)" : "") << "\n" << out;
        }
    }
    SCRIPT_PROG_USE_BYTECODE = 1;
    // A literal with no room for its terminator is refused; the functions after it are still read.
    auto p = std::make_unique<Program>();
    auto m = CompileScript(*p, "char g[4] = \"abcd\";\n" + std::string(ENTRIES) + "void LOOP()\n{\n}\n");
    EXPECT_TRUE(HasMessage(m, "wrong sized array")) << Joined(m);
    EXPECT_FALSE(HasMessage(m, "Missing")) << Joined(m);
    auto q = std::make_unique<Program>();
    m = CompileScript(*q, std::string(ENTRIES) + "void LOOP()\n{\nchar l[2] = \"ab\";\n}\n");
    EXPECT_TRUE(HasMessage(m, "wrong sized array")) << Joined(m);
    // An assigned value over the statement limit is refused, never cut.
    auto r = std::make_unique<Program>();
    m = CompileScript(*r, std::string(TEXTS) + ENTRIES + "void LOOP()\n{\nn = strlen(\"" + std::string(260, 'x') + "\");\n}\n");
    EXPECT_TRUE(HasMessage(m, "statement too long")) << Joined(m);
}
