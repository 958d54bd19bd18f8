/*
 * Feeds small script sources to ReadProgramText or CompileScript and checks what comes back: the
 * messages, and the globals, functions, statements, defines and structures left in the Program.
 * Tables of cases run in loops, while single larger sources check field values in detail. The
 * helpers wrap a body into a LOOP and flatten a statement list into strings, so that a whole list
 * compares in one step. Where one Program reads several sources in turn, Release comes between the
 * reads. Lines named in the expected messages count from 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {

const char* const ENTRIES = "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\n";

// The statements of a function as "KIND:textA|textB|textC|textD" (empty fields for null texts).
std::vector<std::string> statements(Fonction* f) {
    std::vector<std::string> r;
    for (int i = 0; i < f->nbStatements; i++) {
        OperationScaned& s = f->statements[i];
        std::string k = types_op[s.statementKind];
        k = k.substr(5);  // without TYPE_
        char* texts[4] = {s.textA, s.textB, s.textC, s.textD};
        // A null text still adds its separator, so the number of fields stays fixed and a missing
        // text shows up in a comparison. A return without a value gives RETOUR:||| and y = "a++"
        // gives OPERATION:y|=|"a++"| with its fourth field empty.
        for (int t = 0; t < 4; t++) k += std::string(t == 0 ? ":" : "|") + (texts[t] ? texts[t] : "");
        r.push_back(k);
    }
    return r;
}

// Gives the statement kinds alone, in list order, for tests where nesting and order matter and the
// texts do not. Cutting 5 characters drops the TYPE_ prefix, so TYPE_CONDITION becomes CONDITION.
std::vector<std::string> kinds(Fonction* f) {
    std::vector<std::string> r;
    for (int i = 0; i < f->nbStatements; i++) r.push_back(std::string(types_op[f->statements[i].statementKind]).substr(5));
    return r;
}

// Reads a LOOP with the given body; returns the messages.
std::vector<std::string> loopBody(Program& p, const std::string& body, bool* ok = nullptr) {
    std::vector<std::string> m;
    // Line breaks go around the body, so its last statement need not end with one and the closing
    // brace stands on its own line. Nothing is released here: p keeps the read LOOP for the caller
    // to inspect, and callers that use p again release it first.
    bool r = ReadProgramText(p, std::string(ENTRIES) + "void LOOP()\n{\n" + body + "\n}\n", &m);
    if (ok) *ok = r;
    return m;
}

}  // namespace

// One source per message, grouped by the part of the reader that reports it. A source needs only
// enough text to reach its message, so many have no LOOP at all. The same fault often appears
// twice, once at the top level and once inside a function, because the two places can word it
// differently: int a[0]; is quoted in the global message and not in the local one.
GTEST_TEST(Reader, EveryMessageOfTheReaders) {
    struct {
        const char* source;
        // Holds the message without its "In line" part, and is looked up in the list with
        // HasMessage. Other messages may therefore stand beside it without failing the case.
        const char* message;
    } cases[] = {
        // the program reader
        {"x = (1;", "[bracket missing ???]"},
        {"f((1);", "[bracket missing ???]"},
        {"char c = 'a;", "[apostrophe missing ???]"},
        {"s(\"a);", "[quote missing ???]"},
        {"int t[2;", "[hooks missing ???]"},
        {"#include \"no such file\"", "\"no such file\" -> [Error include file]"},
        {"#ifdef 0\n#ifdef 1\n#endif", "[Only one level of condition allowed.]"},
        {"#define", "[error in define]"},
        {"#class", "[error in class define]"},
        {"#class Obj 3\nvoid LOOP()\n{\ny = Obj[a.b].m();\n}", "\"Class Obj is not translated\" -> [error in class use]"},
        {"struct point\n{\nfloat x;\n}\nstruct point p[0];", "[error defining struct array...]"},
        {"struct point\n{\nfloat x;\n}\nstruct point p;\nstruct point p;", "\"p\" -> [redefinition of global variable]"},
        {"int n = sizeof;", "[you can not use 'sizeof' here...]"},
        {"junk;", "\"junk;\" -> [definition syntax error...]"},
        {"f(int a)\n{\n}", "[error definition function...]"},
        {"void f(int a; int b)\n{\n}", "[error function definition...]"},
        {"void f()\n{\n}\nvoid f()\n{\n}", "\"f\" -> [function already defined...]"},
        {"parallel job(int a)\n{\n}", "[parallels can not have parameters...]"},
        // global declarations
        {"int a[auto];", "[error defining array, 'auto' needs values...]"},
        {"int a[0];", "\"int a[0];\" -> [error defining array...]"},
        {"int * = 3;", "[snew = \"\"]"},
        {"int a;\nint a;", "\"a\" -> [redefinition of global variable]"},
        {"float *p;", "\"p\" -> ['float' pointer unsupported]"},
        {"int *p;", "\"p\" -> ['int' pointer unsupported]"},
        {"int x", "[missing semicolon...]"},
        {"string s = abc;", "[problem in initialisation...]"},
        {"int a[2] = {1, 2, 3};", "\"a\" -> [wrong sized array]"},
        {"vector p, q = 1;", "\"q\" -> [impossible initialisation of variable]"},
        // the function reader and local declarations
        {"void f(hash h)\n{\n}", "\"f\" -> [error defining function...]"},
        {"void LOOP()\n{\nx = (1;\n}", "[bracket missing ???]"},
        {"void LOOP()\n{\nint a;\nvoid g()\n}", "[brace missing ???]"},
        {"void LOOP()\n{\nif x\n}", "[syntax error...]"},
        {"void LOOP()\n{\nint a;\nelse a = 1;\n}", "[no if matching else...]"},
        {"parallel job()\n{\nreturn 1;\n}", "[parallels can not return a value]"},
        {"struct pos\n{\nfloat x;\n}\nvoid LOOP()\n{\nstruct pos p\n}", "[structure definition inside function...]"},
        {"struct pos\n{\nfloat x;\n}\nvoid LOOP()\n{\nint p;\nstruct pos p;\n}", "\"p\" -> [redefinition of variable]"},
        {"int p;\nstruct pos\n{\nfloat x;\n}\nvoid LOOP()\n{\nstruct pos p;\n}", "[redefinition of variable (conflict)]"},
        {"void LOOP()\n{\nf(1)\n}", "[missing semicolon...]"},
        {"void LOOP()\n{\n#ifdef 0\n#ifndef 1\n#endif\n}", "[Only one level of condition allowed.]"},
        {"void LOOP()\n{\nswitch x\n}", "[bad argument...]"},
        {"void LOOP()\n{\ncase 1;\n}", "[syntax error...]"},
        {"void LOOP()\n{\nint s = sizeof(a);\n}", "[you can not use 'sizeof' here...]"},
        {"void LOOP()\n{\nfoo;\n}", "[definition syntax error...]"},
        {"void LOOP()\n{\nint a[auto];\n}", "[error defining array, 'auto' needs values...]"},
        {"void LOOP()\n{\nint a[0];\n}", "[error defining array...]"},
        {"int g;\nvoid LOOP()\n{\nint g;\n}", "\"g\" -> [redefinition of variable (conflict)]"},
        {"void LOOP()\n{\nint a;\nfloat a;\n}", "\"a\" -> [redefinition of variable]"},
        {"void LOOP()\n{\nfloat *p;\n}", "['float' pointer unsupported]"},
        {"void LOOP()\n{\nint *p;\n}", "['int' pointer unsupported]"},
        {"void LOOP()\n{\nvector a, b = 2;\n}", "\"b\" -> [impossible initialisation of variable]"},
        {"void LOOP()\n{\nint a[2]\n];\n}", "[missing or failed hooks...]"},
        // the statement after a declaration on its line is read as its own
        {"void LOOP()\n{\nint a[2]; b[1;\n}", "[hooks missing ???]"},
        {"void LOOP()\n{\nint t[2] = {1, 2, 3};\n}", "\"t\" -> [wrong sized array]"},
        {"void LOOP()\n{\nint t[4] = {1, 2};\n}", "[number of data do not match definition...]"},
        {"void LOOP()\n{\nint a = ;\n}", "[error in definition...]"},
        {"void LOOP()\n{\nstring s = abc;\n}", "[problem in initialisation...]"},
        {"void LOOP()\n{\nint t[2] = {1,\nx};\n}", "\"int t[2] \" -> [missing semi-colon or erronous array content definition]"},
        {"void LOOP()\n{\nstring s = \"a\"\nb;\n}", "[missing semi-colon or erronous string content definition]"},
        {"void LOOP()\n{\nx = meanwhile + 1;\n}", "[syntax error...]"},
        {"void LOOP()\n{\nfor (i) x = 1;\n}", "[syntax error...]"},
        {"int x, y;\nvoid LOOP()\n{\ny = x++;\n}", "\"y=x++;\" -> [increment or decrement inside an expression...]"},
        {"int x, y;\nvoid LOOP()\n{\ny = --x;\n}", "[increment or decrement inside an expression...]"},
        {"int x, y;\nvoid LOOP()\n{\ny += x++;\n}", "[increment or decrement inside an expression...]"},
        {"int i, t[4];\nvoid LOOP()\n{\nt[i++] = 1;\n}", "[increment or decrement inside an expression...]"},
        {"int x;\nvoid LOOP()\n{\n++x++;\n}", "[increment or decrement inside an expression...]"},
    };
    for (auto& c : cases) {
        // A new Program per case keeps the sources apart. Many of them declare the same names,
        // such as a, p, f or LOOP, and a leftover from one case would raise a redefinition message
        // in the next.
        Program p;
        std::vector<std::string> m;
        // EXPECT rather than ASSERT lets the loop go on after a failed case, so one run shows all
        // the sources that fail, with the source printed beside the result.
        EXPECT_FALSE(ReadProgramText(p, c.source, &m)) << c.source;
        EXPECT_TRUE(HasMessage(m, c.message)) << c.source << "\n" << Joined(m);
        p.Release();
    }
}

// A block comment left open takes the closing braces with it: the message names the line where
// it opens, not the end of the text.
GTEST_TEST(Reader, AnOpenCommentIsNamedAtItsLine) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"int a;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{/* never closed\na = 1;\n}\nvoid CLOSE()\n{\n}", "In line 5, \"/*\" -> [comment not closed...]"},
        {"int a;\nvoid LOOP()\n{\n}\n/* at the end", "In line 4, \"/*\" -> [comment not closed...]"},
    };
    for (auto& c : cases) {
        Program p;
        std::vector<std::string> m;
        EXPECT_FALSE(ReadProgramText(p, c.source, &m)) << c.source;
        // Compares the whole joined list, so the comment must be the only thing reported. A
        // follow-up message about a missing brace, caused by the swallowed closing braces, would
        // fail the case.
        EXPECT_EQ(Joined(m), std::string(c.message) + "\n") << c.source;
        p.Release();
    }
}

// Each compile names the function of its messages afresh: a global line's message is the same
// after another compile in the process as in the first (the editor compiles the scene's script
// again after an edit): no function before the first function, "main code" after one.
GTEST_TEST(Reader, GlobalLinesAreNamedAlikeInEveryCompile) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"vector a, b = 2;\nvoid LOOP()\n{\n}", "In line 0, \"b\" -> [impossible initialisation of variable]"},
        {"void LOOP()\n{\n}\nvector a, b = 2;", "In line 3, In function main code, \"b\" -> [impossible initialisation of variable]"},
    };
    // Crosses the two sources with two earlier programs: one that assigns in all three entry
    // functions, and one whose LOOP holds a statement the reader rejects. The function name kept
    // for messages must be reset after a normal end as well as after an error.
    for (auto& c : cases)
        for (const char* before : {"int g;\nvoid OPEN()\n{\ng = 1;\n}\nvoid LOOP()\n{\ng = 2;\n}\nvoid CLOSE()\n{\ng = 3;\n}",
                                   "void OPEN()\n{\n}\nvoid LOOP()\n{\nx = meanwhile + 1;\n}"}) {
            Program earlier;
            CompileScript(earlier, before);
            // The earlier program is released before the next one is created, so whatever could
            // still change the next message is state held outside a Program.
            earlier.Release();
            Program p;
            std::vector<std::string> m;
            EXPECT_FALSE(ReadProgramText(p, c.source, &m)) << c.source;
            EXPECT_EQ(Joined(m), std::string(c.message) + "\n") << c.source << "\nafter\n" << before;
            p.Release();
        }
}

// Goes just past, or far past, the fixed sizes of the reader. The parameter case lists 17 names, a
// to q, against a limit of 16; the long statements hold 300 digits against 255 characters; 100000
// times 100000 elements is 10000000000, more than a 32-bit int can count. A read must end with
// false and the message for its limit.
GTEST_TEST(Reader, LimitsAreReportedNotOverrun) {
    struct {
        std::string source;
        const char* message;
    } cases[] = {
        {"void LOOP()\n{\n" + std::string(40, ' ') + [] {
             std::string s;
             // Opens 32 blocks, one more than the 31 the message names. Only two closing braces
             // follow the headers, so the braces do not balance either, and the limit message must
             // still be in the list.
             for (int i = 0; i < 32; i++) s += "if (1)\n{\n";
             return s;
         }() + "}\n}", "[too many nested blocks (31 at most)...]"},
        {"void f(int a,int b,int c,int d,int e,int f,int g,int h,int i,int j,int k,int l,int m,int n,int o,int p,int q)\n{\n}",
         "[too many parameters (16 at most)...]"},
        {"void LOOP()\n{\nx = " + std::string(300, '1') + ";\n}", "[statement too long (255 characters at most)...]"},
        // a call over the limit, its parentheses closed, is long; one never closed runs on
        {"void LOOP()\n{\nx = f(" + std::string(300, '1') + ");\n}", "[statement too long (255 characters at most)...]"},
        {"void LOOP()\n{\nx = f(" + std::string(300, '1') + ";\nx = 2;\n}", "[bracket missing ???]"},
        {"struct nothing p;", "[unknown structure type...]"},
        {"void LOOP()\n{\nstruct nothing p;\n}", "[unknown structure type...]"},
        {"float big[100000][100000];", "[error defining array...]"},
        {"void LOOP()\n{\nint big[2147483647];\n}", "[error defining array...]"},
    };
    for (auto& c : cases) {
        Program p;
        std::vector<std::string> m;
        EXPECT_FALSE(ReadProgramText(p, c.source, &m)) << c.source;
        EXPECT_TRUE(HasMessage(m, c.message)) << c.source << "\n" << Joined(m);
        p.Release();
    }
    // 8192 statements at most; the rest is reported and dropped
    Program p;
    std::string body;
    // 8200 assignments are 8 more than a function holds. The int a; put before them has no value
    // and adds no statement, so the expected count of 8192 comes from the assignments alone.
    for (int i = 0; i < 8200; i++) body += "a = 1;\n";
    bool ok;
    std::vector<std::string> m = loopBody(p, "int a;\n" + body, &ok);
    EXPECT_FALSE(ok);
    // The read has failed, yet loopFunction must exist and hold the statements up to the limit:
    // the function is cut short, not thrown away.
    EXPECT_EQ(p.loopFunction->nbStatements, 8192);
    EXPECT_TRUE(HasMessage(m, "[Maximum number of lines in a function reached.]"));
}

GTEST_TEST(Reader, ProgramDirectivesAndStructures) {
    struct {
        const char* source;
        // Tells whether the global named guarded must exist after the read. The conditions cover a
        // defined and an undefined name, the constants 0 and 1, and #elseif from both sides. The
        // indented #ifdef 1 expects the line under it to be left out.
        bool guardedRead;
    } cases[] = {
        {"#define DEBUG\n#ifdef DEBUG\nint guarded;\n#endif", true},
        {"#ifdef DEBUG\nint guarded;\n#endif", false},
        {"  #ifdef 1\nint guarded;\n#endif", false},
        {"#ifndef 0\nint guarded;\n#endif", true},
        {"#ifdef 0\nint other;\n#elseif\nint guarded;\n#endif", true},
        {"#ifdef 1\nint guarded;\n#elseif\nint other;\n#endif", true},
    };
    for (auto& c : cases) {
        Program p;
        // Leaving lines out under a condition is no error, so the read must succeed in the false
        // cases too. The LOOP is added after the directives so that a function always follows the
        // condition.
        EXPECT_TRUE(ReadProgramText(p, std::string(c.source) + "\nvoid LOOP()\n{\n}", nullptr)) << c.source;
        EXPECT_EQ(p.FindGlobal("guarded") >= 0, c.guardedRead) << c.source;
        // FindGlobal gives a negative index for an unknown name. Where a case declares other, it
        // stands in the branch not taken, so finding it would mean that both branches were read.
        EXPECT_LT(p.FindGlobal("other"), 0) << c.source;
    }
    Program p;
    std::vector<std::string> m;
    EXPECT_FALSE(ReadProgramText(p, "#ifdef 0\n#ifdef 1\n#endif\nint after;\n#endif\nvoid LOOP()\n{\n}", &m));
    // With one level only, the first #endif closes the outer #ifdef 0. The line after it is read
    // as ordinary text, which is why after exists although the source places it between the two
    // #endif lines.
    EXPECT_GE(p.FindGlobal("after"), 0);
    p.Release();
    ASSERT_TRUE(ReadProgramText(p, "#define NAME hello\n#define SIZE 2*8\nint a = NAME;\nint t[SIZE];\nvoid LOOP()\n{\n}", &m))
        << Joined(m);
    EXPECT_EQ(p.globals[p.FindGlobal("a")].initialInt, 1);
    // The define keeps its text 2*8 and the product is worked out where the name is used as an
    // array size, giving 16 elements.
    EXPECT_EQ(p.globals[p.FindGlobal("t")].length, 16);
    EXPECT_EQ(p.defineCount, 2);
    EXPECT_STREQ(p.defines[1], "SIZE");
    // An entry of defines holds two texts in one buffer: the name at its start and the value 256
    // characters further on. Code that changes the size of either part must keep this offset in
    // step.
    EXPECT_STREQ(p.defines[1] + 256, "2*8");
    p.Release();
    // structure variables, the class form, a parallel function, a program without OPEN
    ASSERT_TRUE(ReadProgramText(p, "struct point\n{\nfloat x,y;\n}\nstruct point p;\nstruct point q[3];\nstruct point r[2][4];\n"
                              "#class Obj 3\nparallel job()\n{\nObj.run(1);\n}\nvoid LOOP()\n{\n}", &m))
        << Joined(m);
    EXPECT_EQ(p.globals[p.FindGlobal("q")].count, 3);
    EXPECT_EQ(p.globals[p.FindGlobal("r")].count, 8);
    // For structure variables count is the number of elements and length the size in bytes.
    // r[2][4] has 2*4 = 8 elements of two floats, 8 bytes apiece, hence 64. Plain arrays use
    // length for the elements instead, as the tests of int and float arrays show.
    EXPECT_EQ(p.globals[p.FindGlobal("r")].length, 64);
    EXPECT_EQ(p.globals[p.FindGlobal("r")].dim2, 4);
    EXPECT_TRUE(p.functions->parallel);
    // The method call is rewritten during reading into a call of a built-in: the 3 comes from the
    // #class line, the method name becomes a quoted text, and the original argument follows.
    EXPECT_STREQ(p.functions->statements[0].textB, "secondarySceneExecuteMethod(3,\"run\",1);");
    // A program without OPEN reads without error and leaves the pointer null, so code that runs
    // the entry functions has to test it first.
    EXPECT_EQ(p.openFunction, nullptr);
}

GTEST_TEST(Reader, GlobalDeclarations) {
    Program p;
    std::vector<std::string> m;
    ASSERT_TRUE(ReadProgramText(p,
                           "int a[auto] = {1, 2, 3};\nfloat t[2*4];\nint g[3][4];\nint k = 'A';\nfloat f = 2.5;\n"
                           "string s = \"hi\";\nvector v = {1,2,3};\nint x, y = 4, z;\nchar name[16];\n"
                           "float w[3] = {1.5, -2, 6/4};\npixel px = {4, 5};\nstring multi = \"a\"\n\"b\";\nvoid LOOP()\n{\n}",
                           &m))
        << Joined(m);
    // Looks a global up by name so that the checks do not depend on the order of declaration. The
    // result of FindGlobal is used as an index directly, so the name must be one declared in the
    // source above.
    auto g = [&](const char* n) -> Variable& { return p.globals[p.FindGlobal(n)]; };
    EXPECT_EQ(g("a").type, (uint32_t)VAR_INT_ARRAY);
    // With auto the size comes from the number of values in the braces, here three. Without values
    // there is nothing to count, and the reader reports an error.
    EXPECT_EQ(g("a").length, 3);
    EXPECT_EQ(g("a").intData[2], 3);
    EXPECT_EQ(g("t").length, 8);
    // For a plain two-dimensional array length is the first dimension alone and dim2 the second,
    // so g[3][4] gives 3 and 4, not 12.
    EXPECT_EQ(g("g").length, 3);
    EXPECT_EQ(g("g").dim2, 4);
    EXPECT_EQ(g("k").initialInt, 65);
    EXPECT_FLOAT_EQ(g("f").initialFloat, 2.5f);
    EXPECT_EQ(g("f").initialised, 1);
    EXPECT_STREQ(g("s").text, "hi");
    // The length of a text includes its terminating zero: "hi" takes 3 characters.
    EXPECT_EQ(g("s").length, 3);
    EXPECT_FLOAT_EQ(g("v").floatData[2], 3.f);
    EXPECT_EQ(g("v").structIndex, 0);
    EXPECT_EQ(g("y").initialInt, 4);
    EXPECT_EQ(g("z").type, (uint32_t)VAR_INT);
    EXPECT_EQ(g("name").length, 16);
    EXPECT_FLOAT_EQ(g("w").floatData[0], 1.5f);
    EXPECT_FLOAT_EQ(g("w").floatData[1], -2.f);
    // 6/4 must give 1.5 and not 1, so constant expressions among float values are divided as
    // floats.
    EXPECT_FLOAT_EQ(g("w").floatData[2], 1.5f);
    EXPECT_FLOAT_EQ(g("px").floatData[1], 5.f);
    EXPECT_STREQ(g("multi").text, "ab");
}

GTEST_TEST(Reader, LocalDeclarations) {
    Program p;
    bool ok;
    std::vector<std::string> m = loopBody(p,
                                          "int a, b = 3, c;\nfloat t[auto] = {1, 2, 3.5};\nint u[4] = {1, 2, n, 4};\n"
                                          "float x = 2 * y;\nfloat e = 1e3;\nvector v = {1, 2, 3};\npixel q = {4, 5};\n"
                                          "int w[2+3];\nchar buf[64];\nstring s = \"a\"\n\"b\";\nhash h;\nint n, y;",
                                          &ok);
    // n and y are declared after their use: the assignments compile later, reading is clean
    ASSERT_TRUE(ok) << Joined(m);
    Fonction* f = p.loopFunction;
    auto l = [&](const char* n) -> Variable& { return f->locals[f->QuelleVariable(n)]; };
    EXPECT_EQ(l("b").initialInt, 3);
    EXPECT_EQ(l("t").length, 3);
    EXPECT_FLOAT_EQ(l("t").floatData[2], 3.5f);
    // For a float array count is the size in bytes, 3 values of 4 bytes, while length stays the
    // number of elements.
    EXPECT_EQ(l("t").count, 12);
    EXPECT_FLOAT_EQ(((float*)l("t").initialData)[2], 3.5f);
    EXPECT_EQ(l("u").intData[3], 4);
    EXPECT_FLOAT_EQ(l("v").floatData[1], 2.f);
    EXPECT_FLOAT_EQ(l("q").floatData[0], 4.f);
    EXPECT_EQ(l("w").length, 5);
    EXPECT_EQ(l("buf").length, 64);
    EXPECT_STREQ(l("s").text, "ab");
    EXPECT_EQ(l("h").type, (uint32_t)VAR_HASH);
    EXPECT_EQ(l("h").initialInt, -1);
    // Values known while reading go into the variable and leave no statement, as with b = 3. The
    // others become assignments in source order: only element 2 of u, because n is a variable,
    // then 2*y, and 1e3, which stays as written instead of being stored as a number.
    EXPECT_EQ(statements(f), (std::vector<std::string>{"OPERATION:u[2]|=|n|", "OPERATION:x|=|2*y|", "OPERATION:e|=|1e3|"}));
    p.Release();
    // a declaration, with a value or without, ends at its ';': the statements after it on its
    // line are read
    loopBody(p, "int a; a = 5;\nint b = 1; b = 2;");
    // Neither a nor b leaves a statement for its declaration; the initial 1 of b is kept in the
    // variable, and only the later b = 2 is listed.
    EXPECT_EQ(statements(p.loopFunction), (std::vector<std::string>{"OPERATION:a|=|5|", "OPERATION:b|=|2|"}));
    p.Release();
    // parameters
    ASSERT_TRUE(ReadProgramText(p, "struct point\n{\nfloat x;\n}\nvoid f(int a, float b, vector v, string s, struct point pt)\n{\n}\n"
                              "void LOOP()\n{\n}"));
    Fonction* fn = p.functions;
    ASSERT_EQ(fn->nbParams, 5);
    uint32_t types[] = {VAR_INT, VAR_FLOAT, VAR_BLOCK, VAR_STRING, VAR_BLOCK};
    for (int i = 0; i < 5; i++) EXPECT_EQ(fn->params[i].type, types[i]);
    EXPECT_STREQ(fn->params[4].name, "pt");
    // Built-in structures take the first places in the table, with vector at 0, so the first
    // structure a script declares gets index 4. Adding a built-in structure moves this number.
    EXPECT_EQ(fn->params[4].structIndex, 4);
    EXPECT_EQ(fn->params[3].textByReference, 1);
    EXPECT_EQ(fn->params[2].length, 12);
}

GTEST_TEST(Reader, StatementLists) {
    struct {
        const char* body;
        // The expected list is flat, so nesting shows only in the order of the end statements. In
        // if (a) if (b) x = 1; else y = 2; the else belongs to the inner if, and two FINCONDITION
        // close the inner and then the outer one.
        std::vector<std::string> kinds;
    } cases[] = {
        {"if (x) break; y = 1;", {"CONDITION", "BREAK", "FINCONDITION", "OPERATION"}},
        {"if (a) if (b) x = 1; else y = 2;",
         {"CONDITION", "CONDITION", "OPERATION", "ELSE", "OPERATION", "FINCONDITION", "FINCONDITION"}},
        {"if (a) {\nx = 1;\n} else {\ny = 2;\n}", {"CONDITION", "OPERATION", "ELSE", "OPERATION", "FINCONDITION"}},
        {"if (a) {\nx = 1;\n} else if (c) {\ny = 2;\n}",
         {"CONDITION", "OPERATION", "ELSE", "CONDITION", "OPERATION", "FINCONDITION", "FINCONDITION"}},
        {"while (a) {\nif (b) {\nx = 1;\n}}", {"WHILE", "CONDITION", "OPERATION", "FINCONDITION", "ENDWHILE"}},
        // an else after an else-if binds to the else-if's own if
        {"if (a) {\nx = 1;\n} else if (c) {\ny = 2;\n} else {\nz = 3;\n}",
         {"CONDITION", "OPERATION", "ELSE", "CONDITION", "OPERATION", "ELSE", "OPERATION", "FINCONDITION",
          "FINCONDITION"}},
        {"if (a) {\nx = 1;\n}\nelse\nif (c) {\ny = 2;\n}",
         {"CONDITION", "OPERATION", "ELSE", "CONDITION", "OPERATION", "FINCONDITION", "FINCONDITION"}},
        // a header whose single statement is a header with a braced body
        {"if (a) if (b) {\nx = 1;\n}", {"CONDITION", "CONDITION", "OPERATION", "FINCONDITION", "FINCONDITION"}},
        {"for (i = 0; i < 3; i++) if (b) x = 1; else y = 2;",
         {"FOR", "CONDITION", "OPERATION", "ELSE", "OPERATION", "FINCONDITION", "NEXT"}},
        // a braced body on the header's line
        {"while (a) {\nif (b) { }\n}", {"WHILE", "CONDITION", "FINCONDITION", "ENDWHILE"}},
        {"for (i = 0; i < 10; i++) {\nx += i;\n}", {"FOR", "OPERATION", "NEXT"}},
        {"switch (k) {\ncase 2: a = 1;\nbreak;\n}", {"SWITCH", "CASE", "BREAK", "ENDSWITCH"}},
        {"return(x);", {"ACTION"}},
        {"x ~ y;", {}},
        {";\n   \n", {}},
        {"#ifdef 0\na = 1;\n#elseif\nb = 2;\n#endif", {"OPERATION"}},
        {"  #ifdef 1\na = 1;\n#endif", {}},
        {"x++;\ny -= 2;\nf(a, b);\nreturn x + 1;", {"OPERATION", "OPERATION", "ACTION", "RETOUR"}},
    };
    for (auto& c : cases) {
        Program p;
        loopBody(p, c.body);
        // ASSERT stops the test here because kinds reads through the pointer. The result and
        // messages of the read are not looked at; only the statement list decides the case.
        ASSERT_NE(p.loopFunction, nullptr) << c.body;
        EXPECT_EQ(kinds(p.loopFunction), c.kinds) << c.body;
    }
    Program p;
    loopBody(p, "for (i = 0; i < 100; i += 10) x = i;\ny = \"a++\";\nf(a, b);\nif (k == 2) return;");
    // A for header is split into step, variable, start and condition, in that order, so i += 10
    // from 0 to 100 gives +=10|i|0|i<100, and NEXT repeats the variable in its second text. The
    // quoted "a++" must pass as text, although an increment inside an expression is an error
    // elsewhere.
    EXPECT_EQ(statements(p.loopFunction),
              (std::vector<std::string>{"FOR:+=10|i|0|i<100", "OPERATION:x|=|i|", "NEXT:|i||", "OPERATION:y|=|\"a++\"|",
                                        "ACTION:|f(a, b);||", "CONDITION:|k==2||", "RETOUR:|||", "FINCONDITION:|||"}));
    // a function written on one line reads whole
    p.Release();
    ASSERT_TRUE(ReadProgramText(p, std::string(ENTRIES) + "void LOOP() { a = 1; }\n"));
    EXPECT_EQ(kinds(p.loopFunction), std::vector<std::string>{"OPERATION"});
    // the end statement of an if records its depth and whether its body was one statement
    p.Release();
    loopBody(p, "if (a) {\nif (b) x = 1;\n}");
    auto& st = p.loopFunction->statements;
    // The list is two CONDITION, one OPERATION and two FINCONDITION. Index 3 therefore ends the
    // inner if, at depth 2 with an unbraced body, and index 4 ends the outer one, at depth 1 with
    // braces.
    EXPECT_EQ(st[3].blockDepth, 2);
    EXPECT_EQ(st[3].singleStatement, 1);
    EXPECT_EQ(st[4].blockDepth, 1);
    EXPECT_EQ(st[4].singleStatement, 0);
}

// A function body reads whole wherever its braces stand: statements after the opening brace on
// the header's line, a closing brace on the last statement's line, several functions on a line.
GTEST_TEST(Reader, OneLineFunctionsReadWhole) {
    const struct {
        const char* source;
        std::vector<std::string> loop, f;  // the statement kinds of LOOP and of the user function f
    } cases[] = {
        {"void OPEN() { }\nvoid LOOP() { a = 1; b = 2; }\nvoid CLOSE() { }", {"OPERATION", "OPERATION"}, {}},
        {"void OPEN() { } void LOOP() { a = f(); } void CLOSE() { } int f() { return 3; }", {"OPERATION"}, {"RETOUR"}},
        {"int f() { a = 1;\nreturn a; }\nvoid OPEN()\n{ }\nvoid LOOP()\n{ a = f();\n}\nvoid CLOSE() {\n}",
         {"OPERATION"},
         {"OPERATION", "RETOUR"}},
        {"int f() { if (a) { return 1; } else { return 2; } } void LOOP() { while (a) { a--; } f(); }\n"
         "void OPEN() { a = 2; }\nvoid CLOSE() { }",
         {"WHILE", "OPERATION", "ENDWHILE", "ACTION"},
         {"CONDITION", "RETOUR", "ELSE", "RETOUR", "FINCONDITION"}},
        {"void OPEN() { }  // an entry\nvoid LOOP() { a = 1; # set\n} void CLOSE() { } void f() { }", {"OPERATION"}, {}},
        // declarations with statements after them on their line
        {"int f() { int a; a = 3; return a; }\nvoid OPEN() { }\nvoid LOOP() { int i, j; i = f(); j = 2; }\nvoid CLOSE() { }",
         {"OPERATION", "OPERATION"},
         {"OPERATION", "RETOUR"}},
    };
    for (auto& c : cases) {
        Program p;
        std::vector<std::string> m;
        EXPECT_TRUE(ReadProgramText(p, c.source, &m)) << c.source << "\n" << Joined(m);
        ASSERT_TRUE(p.openFunction && p.loopFunction && p.closeFunction) << c.source;
        EXPECT_EQ(kinds(p.loopFunction), c.loop) << c.source;
        // The entry functions are reached through their own pointers, while f is searched for by
        // name because other functions may share the list.
        Fonction* f = p.functions;
        while (f && strcmp(f->name, "f") != 0) f = f->next;
        // An empty expected list has two meanings: the source has no f, or f has an empty body.
        // The text search tells them apart, so void f() { } must still produce a function, with no
        // statements in it.
        if (!c.f.empty() || strstr(c.source, " f() {")) {
            ASSERT_NE(f, nullptr) << c.source;
            EXPECT_EQ(kinds(f), c.f) << c.source;
        }
    }
}

// A message about a statement of a function written on one line names the user's line.
GTEST_TEST(Reader, MessagesInOneLineFunctionsNameTheirLines) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"int a;\nvoid OPEN() { }\nvoid LOOP() { a = 1; b = 2; }\nvoid CLOSE() { }",
         "In line 2, In function LOOP, \"b\" -> [unknown operand or variable not defined..., did you mean 'a' ?]"},
        {"int a;\nvoid OPEN() { } void LOOP() { a = 1;\nb = 2; } void CLOSE() { }",
         "In line 2, In function LOOP, \"b\" -> [unknown operand or variable not defined..., did you mean 'a' ?]"},
        {"int a;\nvoid OPEN() { }\nvoid LOOP() { a = 1; }\nvoid CLOSE() { } void g() { c = 3; }",
         "In line 3, In function g, \"c\" -> [unknown operand or variable not defined..., did you mean 'a' ?]"},
        {"int a;\nvoid OPEN() { }\nvoid LOOP() {\na = 1; f(a) }\nvoid CLOSE() { }", "In line 3, \" f(a) }\" -> [missing semicolon...]"},
    };
    for (auto& c : cases) {
        Program p;
        // Uses CompileScript because an unknown operand is found only when the statements are
        // compiled, after reading. The equality also requires that this one message is all that is
        // reported.
        EXPECT_EQ(Joined(CompileScript(p, c.source)), std::string(c.message) + "\n") << c.source;
    }
}

GTEST_TEST(Reader, SelfCallsMakeRecursionFrames) {
    struct {
        const char* body;
        // A call counts when the function's own name is called anywhere in a statement: in a
        // return, an expression, a condition or alone. gf(1) must not count, although its name
        // ends in f.
        bool recursive;
    } cases[] = {{"return f(n-1)+1;", true}, {"x = 2*f(1);", true}, {"x = gf(1);", false},
                 {"if (f(1) > 0) x = 1;", true}, {"f(2);", true}, {"x = 1;", false}};
    for (auto& c : cases) {
        Program p;
        std::string src = std::string(ENTRIES) + "void LOOP()\n{\n}\nint gf(int n)\n{\n}\nint f(int n)\n{\nint x;\n" + c.body + "\n}";
        ReadProgramText(p, src);
        // The three entry functions are not in this list, so gf comes first and f second, in
        // source order.
        Fonction* f = p.functions->next;
        ASSERT_STREQ(f->name, "f");
        EXPECT_EQ((bool)f->recursive, c.recursive) << c.body;
        if (c.recursive) {
            EXPECT_EQ(f->recursionLocalCount, 1) << c.body;
            EXPECT_EQ(f->recursionParamCount, 1) << c.body;
            const ThreadRun& r = f->frames();
            ASSERT_NE(r.locals, nullptr);
            ASSERT_NE(r.params, nullptr);
            // With one local per frame, index 255 is the last of 256 frames. EXPECT_EQ on the
            // names compares the pointers and not the texts, so the frame's copy must share the
            // name of the function's own local.
            EXPECT_EQ(r.locals[255].name, f->locals[0].name);
        }
    }
}

GTEST_TEST(Reader, ParametersNamedLikeLocals) {
    Program p;
    ASSERT_TRUE(ReadProgramText(p, "void f()\n{\nint a;\n}\nvoid LOOP()\n{\n}\n"));
    Fonction* f = p.functions;
    ActiveDebug(2);
    SetDebugFileName("");
    char list[] = "int a, float b";
    // Calls the parameter reader directly on a function that already has a local a. The clash is
    // reported, yet the result is true and both parameters are kept, so a caller cannot rely on
    // the result alone to know that nothing was reported.
    EXPECT_TRUE(f->TraitementDefinitionDeParametres(f, list));
    EXPECT_TRUE(HasMessage(DebugEntries(), "\"a\" -> [redefinition of variable in parameters]"));
    EXPECT_EQ(f->nbParams, 2);
    char bad[] = "int a, hash h";
    EXPECT_FALSE(f->TraitementDefinitionDeParametres(f, bad));
    // The count starts again with every call: it is 1 here, not 3, because a is taken and reading
    // stops at the hash parameter.
    EXPECT_EQ(f->nbParams, 1);
    // Messages were switched on by hand for the direct calls, so the collected entries are cleared
    // and the level put back to 0, or they would reach the tests that follow.
    CleanDebug();
    ActiveDebug(0);
}

GTEST_TEST(Reader, DirectiveAndStructureTablesAreBounded) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "single-threaded and slow under ThreadSanitizer; the other builds run it";
#endif
    std::string defines;
    // 4097 defines are one more than the table holds. The last one must be refused with a message
    // while the count stays at the limit.
    for (int i = 0; i < 4097; i++) defines += "#define D" + std::to_string(i) + " 1\n";
    Program p;
    std::vector<std::string> m;
    EXPECT_FALSE(ReadProgramText(p, defines + "void LOOP()\n{\n}", &m));
    EXPECT_EQ(p.defineCount, PROGRAM_MAX_DEFINES);
    EXPECT_TRUE(HasMessage(m, "too many #define and #class directives (4096 at most)"));
    p.Release();
    std::string structs;
    // Four structures are in the table before the script's own, so 124 more fill its 128 places
    // and the 125th is the one refused.
    for (int i = 0; i < 125; i++) structs += "struct s" + std::to_string(i) + "\n{\nint a;\n}\n";
    EXPECT_FALSE(ReadProgramText(p, structs + "int after;\nvoid LOOP()\n{\n}", &m));
    EXPECT_EQ(p.structureCount, PROGRAM_MAX_STRUCTURES);
    EXPECT_TRUE(HasMessage(m, "too many structure types (128 at most)"));
    EXPECT_GE(p.FindGlobal("after"), 0);  // the refused body did not spill into the top level
}
