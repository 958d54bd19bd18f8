// Compiled programs run by the walkers: statement kinds and loops, calls and recursion, run-time
// errors and their chains, the arithmetic of the evaluators, class values and progress hooks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "script/bytecode.h"
#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/opnode.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"
#include "script/walk.h"

namespace {

const char* const ENTRIES = "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\n";

// Compiles `globals` and a LOOP body (plus any functions); the output and final globals of one run.
std::string RunLoop(const std::string& globals, const std::string& loop, const std::string& functions = "") {
    Program p;
    auto m = CompileScript(p, globals + functions + ENTRIES + "void LOOP()\n{\n" + loop + "}\n");
    if (!m.empty()) return "compile: " + Joined(m);
    return RunScript(p);
}

// The statement kinds of LOOP after compilation.
std::vector<int> Kinds(const std::string& globals, const std::string& loop) {
    Program p;
    auto m = CompileScript(p, globals + ENTRIES + "void LOOP()\n{\n" + loop + "}\n");
    EXPECT_TRUE(m.empty()) << Joined(m);
    std::vector<int> k;
    if (p.loopFunction)
        for (int i = 0; i < p.loopFunction->nbStatements; i++) k.push_back(p.loopFunction->statements[i].statementKind);
    return k;
}

}  // namespace

GTEST_TEST(Run, ForLoopForms) {
    // the fast forms keep the last value inside the range, the general form the first outside
    EXPECT_EQ(RunLoop("int i, n = 10;\n", "for (i=0;i<n;i++)\n{\n}\n"), "i = 9\nn = 10\n");
    EXPECT_EQ(RunLoop("int i, n = 10;\n", "for (i=1;i<n;i++)\n{\n}\n"), "i = 9\nn = 10\n");
    EXPECT_EQ(RunLoop("int i, n = 10;\n", "for (i=0;i<=n;i++)\n{\n}\n"), "i = 11\nn = 10\n");
    EXPECT_EQ(Kinds("int i, n = 10;\n", "for (i=0;i<n;i++)\n{\n}\n"), (std::vector<int>{TYPE_FORFASTFIXED, TYPE_NEXTFASTFIXED}));
    EXPECT_EQ(Kinds("int i, n = 10;\n", "for (i=n-9;i<n;i++)\n{\n}\n"), (std::vector<int>{TYPE_FORFAST, TYPE_NEXTFAST}));
    EXPECT_EQ(Kinds("int i, n = 10;\n", "for (i=0;i<=n;i++)\n{\n}\n"), (std::vector<int>{TYPE_FOR, TYPE_NEXT}));
    // a start not below the bound runs no body
    EXPECT_EQ(RunLoop("int i, n = 3, t;\n", "for (i=5;i<n;i++)\n{\nt++;\n}\n"), "i = 5\nn = 3\nt = 0\n");
    // the fixed form reads its bound once; the other fast form at every end
    EXPECT_EQ(RunLoop("int i, n = 4, t;\n", "for (i=0;i<n;i++)\n{\nn=10;\nt++;\n}\n"), "i = 3\nn = 10\nt = 4\n");
    EXPECT_EQ(RunLoop("int i, n = 4, t;\n", "for (i=n-4;i<n;i++)\n{\nn=10;\nt++;\n}\n"), "i = 9\nn = 10\nt = 10\n");
    // steps, down counting, a float loop variable
    EXPECT_EQ(RunLoop("int i, t;\n", "for (i=0;i<10;i+=3)\n{\nt++;\n}\n"), "i = 9\nt = 4\n");
    EXPECT_EQ(RunLoop("int i, t;\n", "for (i=10;i>0;i--)\n{\nt++;\n}\n"), "i = 0\nt = 10\n");
    EXPECT_EQ(RunLoop("float x;\nint t;\n", "for (x=0;x<3;x++)\n{\nt++;\n}\n"), "x = 3\nt = 3\n");
    // an element as the loop variable
    EXPECT_EQ(RunLoop("int a[3];\nint t;\n", "for (a[1]=0;a[1]<5;a[1]++)\n{\nt++;\n}\n"), "a = 0 5 0\nt = 5\n");
}

// A for loop steps by what its third clause writes (a whole step of any size, the variable's own
// assignment included), as bytecode and as native code; a third clause that is no constant step of
// the loop variable is refused with a compile message, never run as a loop that does not move.
GTEST_TEST(Run, ForStepsAsWritten) {
    // (the body counts its turns in t; the loop variable's last value follows the loop form)
    struct {
        const char* header;
        const char* turns;
    } cases[] = {{"for (j = 0; j < 3; j = j + 1)", "t = 3\n"},   {"for (j = 0; j < 30; j = 12 + j)", "t = 3\n"},
                 {"for (j = 0; j < 100; j += 10)", "t = 10\n"}, {"for (j = 20; j > 0; j = j - 7)", "t = 3\n"},
                 {"for (j = 0; j < 3; ++j)", "t = 3\n"},        {"for (j = 0; j <= 35; j += 12)", "t = 3\n"}};
    for (auto& c : cases)
        for (int native = 0; native < 2; native++) {
            SCRIPT_PROG_USE_BYTECODE = native ? 0 : 1;
            const std::string out = RunLoop("int j, t;\n", std::string(c.header) + "\n{\nt++;\n}\n");
            SCRIPT_PROG_USE_BYTECODE = 1;
            const size_t at = out.find("t = ");
            EXPECT_EQ(at == std::string::npos ? out : out.substr(at), c.turns) << c.header << (native ? " native" : "");
        }
    // An empty third clause leaves the stepping to the body, as in C.
    EXPECT_EQ(RunLoop("int j, t;\n", "for (j = 0; j < 3; )\n{\nj = j + 1;\nt++;\n}\n").substr(6), "t = 3\n");
    for (const char* header : {"for (j = 0; j < 3; j + 1)", "for (j = 0; j < 3; k++)", "for (x = 0; x < 1; x += 0.5)"}) {
        const std::string out = RunLoop("int j, k, t;\nfloat x;\n", std::string(header) + "\n{\nt++;\n}\n");
        EXPECT_NE(out.find("compile: "), std::string::npos) << header << out;
        EXPECT_NE(out.find("for step must be"), std::string::npos) << header << out;
    }
}

GTEST_TEST(Run, BreakLeavesItsOwnLoopOrSwitch) {
    // a break before a nested loop leaves the outer loop, not the nested one
    EXPECT_EQ(RunLoop("int i, j, n = 5, t;\n",
                  "for (i=0;i<n;i++)\n{\nif (i==2) break;\nfor (j=0;j<n;j++)\n{\nt++;\n}\n}\n"),
              "i = 2\nj = 4\nn = 5\nt = 10\n");
    // and a loop ending with a fixed fast end is found
    EXPECT_EQ(RunLoop("int i, n = 5, t;\n", "for (i=0;i<n;i++)\n{\nif (i==3) break;\nt++;\n}\nt=t+100;\n"),
              "i = 3\nn = 5\nt = 103\n");
    // a break in an inner loop leaves only that loop
    EXPECT_EQ(RunLoop("int i, j, t;\n", "for (i=0;i<=3;i++)\n{\nfor (j=0;j<=3;j++)\n{\nif (j==1) break;\nt++;\n}\n}\n"),
              "i = 4\nj = 1\nt = 4\n");
    // a break in a while loop leaves the while loop
    EXPECT_EQ(RunLoop("int k, t;\n", "while (k<3)\n{\nk++;\nbreak;\nt++;\n}\n"), "k = 1\nt = 0\n");
    // inside a while that is inside a for, it leaves the while only
    EXPECT_EQ(RunLoop("int i, k, t;\n", "for (i=0;i<=5;i++)\n{\nk=0;\nwhile (k<3)\n{\nk++;\nif (i==1) break;\n}\nt++;\n}\n"),
              "i = 6\nk = 3\nt = 6\n");
    // whiles left by a break many times keep no while entries open
    EXPECT_EQ(RunLoop("int i, j, k, t;\n",
                  "for (i=0;i<=40;i++)\n{\nfor (j=0;j<=1;j++)\n{\nk=0;\nwhile (k<2)\n{\nk++;\nbreak;\n}\n}\nt++;\n}\n"),
              "i = 41\nj = 2\nk = 1\nt = 41\n");
}

GTEST_TEST(Run, Switches) {
    const char* g = "int v, s, i;\n";
    const char* sw = "switch (v)\n{\ncase 1:\ns=s+1;\ncase 2:\ns=s+10;\nbreak;\ncase 3:\ns=s+100;\n}\ns=s+1000;\n";
    EXPECT_EQ(RunLoop(g, std::string("v=1;\n") + sw), "v = 1\ns = 1011\ni = 0\n");  // falls through to the break
    EXPECT_EQ(RunLoop(g, std::string("v=3;\n") + sw), "v = 3\ns = 1100\ni = 0\n");
    EXPECT_EQ(RunLoop(g, std::string("v=9;\n") + sw), "v = 9\ns = 1000\ni = 0\n");  // no case: after the end
    // a break in a case inside a for leaves the switch only; a break in a for inside a case the for only
    EXPECT_EQ(RunLoop(g, "for (i=0;i<=2;i++)\n{\nswitch (i)\n{\ncase 1:\ns=s+1;\nbreak;\ns=s+50;\n}\ns=s+10;\n}\n"),
              "v = 0\ns = 31\ni = 3\n");
    EXPECT_EQ(RunLoop(g, "v=2;\nswitch (v)\n{\ncase 2:\nfor (i=0;i<=5;i++)\n{\nif (i==2) break;\ns++;\n}\ns=s+10;\nbreak;\ncase 3:\ns=99;\n}\n"),
              "v = 2\ns = 12\ni = 2\n");
    // nested switches: the outer search passes over the inner cases, each break leaves its own
    EXPECT_EQ(RunLoop("int v, w, s;\n",
                  "v=2;\nw=1;\nswitch (v)\n{\ncase 1:\ns=1;\nbreak;\ncase 2:\nswitch (w)\n{\ncase 2:\ns=s+5;\nbreak;\n"
                  "case 1:\ns=s+10;\nbreak;\n}\ns=s+100;\nbreak;\ncase 3:\ns=999;\n}\n"),
              "v = 2\nw = 1\ns = 110\n");
    EXPECT_EQ(RunLoop("int v, w, s;\n",
                  "v=3;\nswitch (v)\n{\ncase 2:\nswitch (w)\n{\ncase 3:\ns=1;\nbreak;\n}\nbreak;\ncase 3:\ns=7;\n}\n"),
              "v = 3\nw = 0\ns = 7\n");
}

GTEST_TEST(Run, WhileAndQuickConditions) {
    EXPECT_EQ(RunLoop("int k, n = 4, t;\n", "while (k<n)\n{\nk++;\n}\n"), "k = 4\nn = 4\nt = 0\n");
    EXPECT_EQ(Kinds("int k, n = 4;\n", "while (k<n)\n{\nk++;\n}\n"), (std::vector<int>{TYPE_WHILEQ, TYPE_OPERATION, TYPE_ENDWHILEQ}));
    // float "==" compares with the right value truncated; the if form's "!=" compares the floats
    const char* g = "float x, y;\nint t, u;\n";
    EXPECT_EQ(RunLoop(g, "x=2.5;\ny=2.5;\nif (x==y)\n{\nt=1;\n}\nelse\n{\nt=2;\n}\n"), "x = 2.5\ny = 2.5\nt = 2\nu = 0\n");
    EXPECT_EQ(RunLoop(g, "x=2.0;\ny=2.5;\nif (x==y)\n{\nt=1;\n}\n"), "x = 2\ny = 2.5\nt = 1\nu = 0\n");
    EXPECT_EQ(RunLoop(g, "x=2.0;\ny=2.5;\nif (x!=y)\n{\nt=1;\n}\nwhile (x!=y)\n{\nu++;\nx=y;\n}\n"), "x = 2\ny = 2.5\nt = 1\nu = 0\n");
    // the general condition compares truncated values for "==" too, and short-circuits
    EXPECT_EQ(RunLoop(g, "x=2.5;\ny=2.5;\nif (x+0==y)\n{\nt=1;\n}\n"), "x = 2.5\ny = 2.5\nt = 1\nu = 0\n");
    EXPECT_EQ(RunLoop(g, "if (u==0||fail()==0)\n{\nt=5;\n}\n"), "x = 0\ny = 0\nt = 5\nu = 0\n");
    // nested ifs and else
    EXPECT_EQ(RunLoop("int a, b, t;\n", "a=1;\nif (a==1)\n{\nif (b==1)\n{\nt=1;\n}\nelse\n{\nt=2;\n}\n}\nelse\n{\nt=3;\n}\n"),
              "a = 1\nb = 0\nt = 2\n");
}

GTEST_TEST(Run, CallsReturnsAndRecursion) {
    const char* fns =
        "int fib(int n)\n{\nif (n<2) return n;\nreturn fib(n-1)+fib(n-2);\n}\n"
        "float mid(float a, float b)\n{\nreturn (a+b)/2;\n}\n"
        "int first(int n)\n{\nint i;\nfor (i=0;i<n;i++)\n{\nif (i*i>n) return i;\n}\nreturn -1;\n}\n"
        "void count(int n)\n{\nint i;\nfor (i=0;i<n;i++)\n{\ncounted++;\n}\ncount2(n);\n}\n"
        "void count2(int n)\n{\ncounted=counted+n*100;\n}\n"
        "void down(int n)\n{\nif (n>0)\n{\ndowns++;\ndown(n-1);\n}\n}\n"
        "int none()\n{\n}\n";
    EXPECT_EQ(RunLoop("int f, first5, none0, counted, downs;\nfloat m;\n",
                  "f=fib(15);\nm=mid(1,2);\nfirst5=first(5);\nnone0=none()+1;\ncount(3);\ndown(200);\nprint(fib(10));\n", fns),
              "55\nf = 610\nfirst5 = 3\nnone0 = 1\ncounted = 303\ndowns = 200\nm = 1.5\n");
    // more than 256 nested self-calls, and deep mutual recursion, stop with a run-time error
    std::string out = RunLoop("int r;\n", "r=deep(300);\n", "int deep(int n)\n{\nif (n<=0) return 0;\nreturn deep(n-1)+1;\n}\n");
    EXPECT_NE(out.find("error: Recursion too deep."), std::string::npos) << out.substr(0, 300);
    out = RunLoop("int r;\n", "r=ping(100000);\n",
              "int ping(int n)\n{\nif (n<=0) return 0;\nreturn pong(n-1)+1;\n}\nint pong(int n)\n{\nreturn ping(n);\n}\n");
    EXPECT_NE(out.find("error: Recursion too deep."), std::string::npos) << out.substr(0, 300);
    out = RunLoop("int r;\n", "self(5000);\n", "void self(int n)\n{\nif (n>0) self(n-1);\n}\n");
    EXPECT_NE(out.find("error: Recursion too deep."), std::string::npos) << out.substr(0, 300);
}

GTEST_TEST(Run, BuiltInsAndTableRows) {
    TEST_COUNTER = 5;
    TEST_SPEED = 1.5f;
    EXPECT_EQ(RunLoop("int a, b;\nfloat h;\n",
                  "a=LIMIT+COUNTER;\nCOUNTER=COUNTER*2;\nSPEED=SPEED+1;\nh=half(a);\nb=prog(7)+addAll(1,2.5,3);\nprintf(h);\n"),
              "7.5\na = 15\nb = 13\nh = 7.5\n");
    EXPECT_EQ(TEST_COUNTER, 10);
    EXPECT_EQ(TEST_SPEED, 2.5f);
    // a structure argument passes its storage pointer whole, by code and by trees
    EXPECT_EQ(RunLoop("vector v = {1,2,3.5};\nfloat r, q;\n", "r=vsum(v);\nq=vsum(v)+1;\nprintf(vsum(v));\n"),
              "6.5\nv = 3f800000 40000000 40600000\nr = 6.5\nq = 7.5\n");
    // a call of a built-in in an argument of a call of the same built-in has records of its own
    EXPECT_EQ(RunLoop("int a, b;\n", "a=addAll(1,addAll(20,300),4000);\nb=same(same(5)+1)+1;\n"), "a = 4321\nb = 7\n");
    // and so has the same call reached again inside its own arguments, through a self-call
    EXPECT_EQ(RunLoop("int a;\n", "a=rsum(4);\n", "int rsum(int n)\n{\nif (n<=0) return 0;\nreturn addAll(n,rsum(n-1));\n}\n"),
              "a = 10\n");
    // a built-in call with coded arguments joins the run of coded statements before it and ends
    // it (an error it raises stops the function before the next statement)
    Program p;
    auto m = CompileScript(p, std::string("int a, b;\n") + ENTRIES +
                                  "void LOOP()\n{\na=1;\nprint(a+2);\nprint(3);\nb=same(4);\nb=b+1;\n}\n");
    ASSERT_TRUE(m.empty()) << Joined(m);
    std::vector<int> kinds;
    for (int i = 0; i < p.loopFunction->nbStatements; i++) kinds.push_back(p.loopFunction->statements[i].statementKind);
    EXPECT_EQ(kinds, (std::vector<int>{TYPE_OPGENERATED, TYPE_MERGED, TYPE_OPGENERATED, TYPE_OPGENERATED, TYPE_OPGENERATED}));
    EXPECT_EQ(RunScript(p), "3\n3\na = 1\nb = 5\n");
}

GTEST_TEST(Run, VariadicArguments) {
    // every argument that is no text and no structure arrives as a float record with both
    // members set; records after the last argument keep no kind
    for (const char* call : {"a=keep(2.75,a+3,s,v,-1.5);\n", "keep(2.75,a+3,s,v,-1.5);\n"}) {
        for (Variable& v : TEST_KEPT) v = Variable();
        RunLoop("int a;\nchar s[8];\nvector v;\n", call);
        EXPECT_EQ(TEST_KEPT[0].type, VAR_FLOAT) << call;
        EXPECT_EQ(TEST_KEPT[0].floatValue, 2.75f);
        EXPECT_EQ(TEST_KEPT[0].intValue, 2);
        EXPECT_EQ(TEST_KEPT[1].type, VAR_FLOAT);
        EXPECT_EQ(TEST_KEPT[1].intValue, 3);
        EXPECT_EQ(TEST_KEPT[2].type, VAR_STRING);
        EXPECT_EQ(TEST_KEPT[3].type, VAR_BLOCK);
        EXPECT_EQ(TEST_KEPT[3].structIndex, 0);
        EXPECT_EQ(TEST_KEPT[4].intValue, -1);
        EXPECT_EQ(TEST_KEPT[5].type, VAR_EMPTY);
    }
    // the kinds of at most 16 arguments are noted: a call with more does not compile
    std::string sixteen = "1";
    for (int k = 2; k <= 16; k++) sixteen += "," + std::to_string(k);
    for (const std::string& body : {"keep(" + sixteen + ");\n", "a=keep(" + sixteen + ");\n"}) {
        Program p;
        EXPECT_TRUE(CompileScript(p, "int a;\n" + std::string(ENTRIES) + "void LOOP()\n{\n" + body + "}\n").empty());
        Program q;
        std::string more = body;
        more.insert(more.find(')'), ",17");
        auto m = CompileScript(q, "int a;\n" + std::string(ENTRIES) + "void LOOP()\n{\n" + more + "}\n");
        ASSERT_EQ(m.size(), 1u) << Joined(m);
        EXPECT_NE(m[0].find("invalid call of function, invalid number of parameters..."), std::string::npos) << m[0];
    }
}

GTEST_TEST(Run, Arithmetic) {
    // int contexts (switch values, indices, int arguments of calls bound by code) against the
    // float ones of assignments
    EXPECT_EQ(RunLoop("int a = 7, b, r, s;\nfloat f;\n",
                  "switch (a/b)\n{\ncase 999999:\nr=1;\n}\nswitch (a%b)\n{\ncase 7:\ns=1;\n}\nf=a/b;\n"),
              "a = 7\nb = 0\nr = 1\ns = 1\nf = inf\n");
    // -2147483648 / -1 and its remainder wrap, folded or not
    EXPECT_EQ(RunLoop("int a, b = -1, q, r;\nint t[3];\n",
                  "a=-2147483647-1;\nswitch (a/b)\n{\ncase -2147483647-1:\nq=1;\n}\nt[a%b+1]=5;\nr=(-2147483647-1)%(-1);\n"),
              "a = -2147483648\nb = -1\nq = 1\nr = 0\nt = 0 5 0\n");
    // the text evaluator divides by 0 into 99999999
    Program p;
    ASSERT_TRUE(CompileScript(p, std::string(ENTRIES) + "void LOOP()\n{\n}\n").empty());
    EXPECT_EQ(p.loopFunction->IntEvalueSymbolicExpression("7/0"), 99999999);
    EXPECT_EQ(p.loopFunction->IntEvalueSymbolicExpression("7#0"), 7);  // "#" is the encoded remainder
    // fast sine and cosine
    EXPECT_EQ(sinquick(3.14159265f / 6), 0.5555555f);
    EXPECT_EQ(sinfast(3.14159265f / 6), 0.49999997f);
    EXPECT_EQ(RunLoop("float s, c, q;\n", "s=sin(0.52359879);\nq=sinq(0.52359879);\nc=cos(0);\n"),
              "s = 0.49999997\nc = 1\nq = 0.555555522\n");
    EXPECT_EQ(ScriptTrunc(1e10f), INT_MIN);
    EXPECT_EQ(ScriptTrunc(-3.9f), -3);
}

GTEST_TEST(Run, IndexFaultsEveryWay) {
    // trees, bytecode, conditions, calls' arguments and the text evaluator all check indices
    const char* g = "int t[4];\nint i = 4, r;\nfloat f[2];\nchar c[3];\n";
    const char* cases[] = {
        "t[i]=1;\n", "r=t[i];\n", "r=t[i]+t[0]*2;\n", "t[i]+=2;\n", "f[i-6]=1;\n", "if (t[i]==0)\n{\nr=1;\n}\n",
        "print(t[i]);\n", "c[i]=65;\n", "r=c[i];\n", "r=t[cos(0)*10];\n", "for (t[i]=0;t[i]<2;t[i]++)\n{\n}\n",
    };
    for (const char* c : cases) {
        std::string out = RunLoop(g, std::string(c) + "if (r<0)\n{\n}\n");  // reported at the next statement
        EXPECT_NE(out.find("error: Indices are overpassing array boundary."), std::string::npos) << c << out;
        EXPECT_NE(out.find("LOOP["), std::string::npos) << c << out;
    }
}

GTEST_TEST(Run, FaultInALoopBodyStopsAtTheLoopEnd) {
    // the body (one coded run) faults at i = 4: reported at the loop's end statement
    EXPECT_EQ(RunLoop("int t[4];\nint i, n = 10;\n", "for (i=0;i<n;i++)\n{\nt[i]=i+1;\n}\nn=0;\n"),
              "LOOP[2]: Indices are overpassing array boundary.\nerror: Indices are overpassing array boundary.\n"
              "t = 1 2 3 4\ni = 4\nn = 10\n");
}

GTEST_TEST(Run, ErrorChainsAndPendingErrors) {
    // each level prints its own line as the calls unwind; the message stays pending
    std::string out = RunLoop("int r;\n", "r=1;\nouter();\nr=2;\n",
                          "void inner()\n{\nr=5;\nfail();\nr=6;\n}\nvoid outer()\n{\ninner();\nr=7;\n}\n");
    EXPECT_EQ(out, "inner[2]: Test failure.\nouter[1]: Test failure.\nLOOP[2]: Test failure.\nerror: Test failure.\nr = 5\n");
    // with an error pending, a user function runs nothing; a built-in is still called
    Program p;
    ASSERT_TRUE(CompileScript(p, std::string("int r;\n") + ENTRIES + "void LOOP()\n{\nr=1;\n}\n").empty());
    SetScriptRuntimeError("Earlier.");
    testing::internal::CaptureStdout();
    EXPECT_EQ(p.loopFunction->floatExecute(nullptr, nullptr), 0.f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LOOP[0]: Earlier.\n");
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR_FN.load(), "LOOP");
    Fonction* printer = nullptr;
    for (Fonction* f = p.functions; f; f = f->next)
        if (strcmp(f->name, "print") == 0) printer = f;
    ASSERT_NE(printer, nullptr);
    printer->params[0].intValue = 42;
    testing::internal::CaptureStdout();
    printer->intExecute(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "42\n");
    ClearScriptRuntimeError();
    EXPECT_EQ(p.globals[0].intValue, 0);
}

namespace {
std::vector<float> progressSeen;
void recordProgress(float v) { progressSeen.push_back(v); }
}  // namespace

GTEST_TEST(Run, ClassValuesAndProgressHooks) {
    TranslationClass cls[] = {{1, "hp"}, {2, "speed"}, {-1, nullptr}};
    Program p;
    std::vector<std::string> m;
    ReadProgramText(p, std::string("int r;\n") + ENTRIES + "void LOOP()\n{\nr=hp;\nhp=hp+1;\nspeed=speed*2;\n}\n", &m);
    ASSERT_TRUE(m.empty()) << Joined(m);
    ActiveDebug(2);
    p.Prepare(TestTable(), cls);
    m = DebugEntries();
    CleanDebug();
    ActiveDebug(0);
    ASSERT_TRUE(m.empty()) << Joined(m);
    int32_t block[2] = {41, 0};
    float s = 1.25f;
    memcpy(&block[1], &s, 4);
    p.loopFunction->floatExecute(block, nullptr);
    EXPECT_EQ(block[0], 42);
    memcpy(&s, &block[1], 4);
    EXPECT_EQ(s, 2.5f);
    EXPECT_EQ(p.globals[0].intValue, 41);
    // the class values go back to the host on an error exit too
    block[0] = 1;
    SetScriptRuntimeError("Stop.");
    testing::internal::CaptureStdout();
    p.loopFunction->floatExecute(block, nullptr);
    testing::internal::GetCapturedStdout();
    ClearScriptRuntimeError();
    EXPECT_EQ(block[0], 1);

    // a hook set during a run is called after each statement (a merged run counting as one) and is
    // null again after it; a loop whose body is one coded run calls it as the walk would
    auto progress = [](const std::string& body, int frames = 1) {
        Program q;
        EXPECT_TRUE(CompileScript(q, std::string("int a, i, n = 4;\n") + ENTRIES + "void LOOP()\n{\n" + body + "}\n").empty());
        progressSeen.clear();
        HOOK = recordProgress;
        RunScript(q, frames);
        HOOK = nullptr;
        EXPECT_EQ(q.loopFunction->progressCallback, nullptr);
        return progressSeen;
    };
    auto fractions = [](std::vector<int> k) {  // k / the last k
        std::vector<float> r;
        for (int v : k) r.push_back((float)v / (float)k.back());
        return r;
    };
    EXPECT_EQ(progress("a=1;\nhook(0);\nif (a>0)\n{\na=2;\n}\na=3;\n"), fractions({2, 3, 4, 5, 6}));
    EXPECT_EQ(progress("for (i=0;i<n;i++)\n{\nhook(i-2);\n}\n"), fractions({2, 1, 2, 3}));
}

namespace {
// The host's look of the tests: taken `again` more times (the flag set anew at each look, so that
// every loop turn takes one), then StopScript when `stop` is set.
int looksLeft = 0;
bool stopAtLast = false;
void testLook() {
    // as any call may: the registers a call need not keep, overwritten
    __asm__ volatile(
        "mov $0x5a5a5a5a, %%eax\n\tmovd %%eax, %%xmm0\n\tpshufd $0, %%xmm0, %%xmm0\n\t"
        "movdqa %%xmm0, %%xmm1\n\tmovdqa %%xmm0, %%xmm2\n\tmovdqa %%xmm0, %%xmm3\n\tmovdqa %%xmm0, %%xmm4\n\t"
        "movdqa %%xmm0, %%xmm5\n\tmovdqa %%xmm0, %%xmm6\n\tmovdqa %%xmm0, %%xmm7\n\tmovdqa %%xmm0, %%xmm8\n\t"
        "movdqa %%xmm0, %%xmm9\n\tmovdqa %%xmm0, %%xmm10\n\tmovdqa %%xmm0, %%xmm11\n\tmovdqa %%xmm0, %%xmm12\n\t"
        "movdqa %%xmm0, %%xmm13\n\tmovdqa %%xmm0, %%xmm14\n\tmovdqa %%xmm0, %%xmm15\n\t"
        "mov %%rax, %%rcx\n\tmov %%rax, %%rdx\n\tmov %%rax, %%rsi\n\tmov %%rax, %%rdi\n\t"
        "mov %%rax, %%r8\n\tmov %%rax, %%r9\n\tmov %%rax, %%r10\n\tmov %%rax, %%r11"
        ::: "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4",
        "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "cc");
    if (--looksLeft > 0) *ScriptLookFlag() = 1;
    else if (stopAtLast) StopScript();
}
std::string RunLooking(const std::string& globals, const std::string& loop, int looks, bool stop, bool native) {
    looksLeft = looks;
    stopAtLast = stop;
    ScriptLookHook = testLook;
    *ScriptLookFlag() = looks > 0 ? 1 : 0;
    SCRIPT_PROG_USE_BYTECODE = native ? 0 : 1;
    std::string out = RunLoop(globals, loop, "int twice(int v)\n{\nreturn v * 2;\n}\n");
    SCRIPT_PROG_USE_BYTECODE = 1;
    ScriptLookHook = nullptr;
    *ScriptLookFlag() = 0;
    return out;
}
}  // namespace

// The host's look at loop turns: a loop that never ends is stopped by StopScript from the look,
// as bytecode and as native code and by the walk, with "Script stopped."; looks that do not stop
// leave every loop form's results as without them (the fast for loops whose values stay in
// registers among them, as native code and as a kernel of the bytecode), the turns that took them
// counted.
GTEST_TEST(Run, HostLooksAtLoopTurnsAndStopScriptStops) {
    const char* const globals = "int i, j, k, n = 300, t;\nfloat a, b = 1;\nchar s[16];\n";
    const char* const forever[] = {"while (1)\n{\nt = t + 1;\n}\n", "while (t >= 0)\n{\nt = t + 1;\n}\n",
                                   "for (i = 0; i < 10; i++)\n{\ni = 0;\n}\n", "while (1)\n{\nt = twice(1);\n}\n",
                                   "for (i = 0; i < 10; i++)\n{\na = a + 1.5;\ni = 0;\n}\n",
                                   "while (1)\n{\nstrcpy(s, \"ab\");\n}\n"};
    for (int native = 0; native < 2; native++)
        for (const char* loop : forever) {
            const int before = SCRIPT_LOOKS.load();
            const std::string out = RunLooking(globals, loop, 40, true, native);
            EXPECT_NE(out.find("error: Script stopped.\n"), std::string::npos) << loop << (native ? " native" : "") << out;
            EXPECT_EQ(SCRIPT_LOOKS.load() - before, 40) << loop;
        }
    const char* const finite[] = {
        "for (i = 0; i < n; i++)\n{\na = a + 1.5;\nb = b * 0.5 + 1;\n}\n",
        "for (i = 0; i < n; i++)\n{\nt = t + i * 3;\n}\n",
        "for (i = 0; i < n; i++)\n{\nfor (j = n - 9; j < n; j++)\n{\nt = t + j;\n}\n}\n",
        "while (k < n)\n{\nk = k + 1;\nt = t + k;\n}\n",
        "for (i = 0; i <= n; i += 7)\n{\nt = t + twice(i);\nif (t > 900) a = a + 1;\n}\n",
        "while (t < n * 10)\n{\nt = t + 3;\nstrcpy(s, \"x\");\n}\n"};
    for (int native = 0; native < 2; native++)
        for (const char* loop : finite) {
            const std::string plain = RunLooking(globals, loop, 0, false, native);
            EXPECT_EQ(plain.find("error"), std::string::npos) << plain;
            EXPECT_EQ(RunLooking(globals, loop, 100000, false, native), plain) << loop << (native ? " native" : "");
        }
}

// A progress hook that throws, as run-time code under a statement whose allocation fails.
namespace {
void throwingHook(float) { throw std::bad_alloc(); }
}  // namespace

// An exception thrown out of a walk (the progress hook's, as a failed allocation's), through a
// call of a function, is the run's error at the thread's outermost run, and leaves the thread's
// nesting and the program's count of walking threads as they were before the walk: a block the
// next run frees goes at once, none is kept for a walker that has gone. In the walk, bytecode and
// native code (whose functions' flow code is left out there, so that the walker runs their
// statements).
GTEST_TEST(Run, AnExceptionOutOfAWalkLeavesNoWalkerCounted) {
    const std::string src = std::string("int n;\nint m;\nvoid thrower()\n{\nhook(0);\nn = 2;\n}\n") + ENTRIES +
                            "void LOOP()\n{\nchar* s;\nif (COUNTER == 1)\n{\nthrower();\n}\n"
                            "s = malloc(8);\nfree(s);\nn = kept();\nm = 1;\n}\n";
    for (int mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        Program p;
        auto m = CompileScriptAs(p, src, mode == 2);
        ASSERT_TRUE(m.empty()) << Joined(m);
        if (mode != 1) {
            for (Fonction* f = p.functions; f; f = f->next) f->FlowRelease();
            p.loopFunction->FlowRelease();
        }
        p.ReInit();
        const int32_t nesting = WalkNesting;
        TEST_COUNTER = 1;
        HOOK = throwingHook;
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(p.loopFunction->floatExecute(nullptr, nullptr));
        testing::internal::GetCapturedStdout();
        HOOK = nullptr;
        TEST_COUNTER = 0;
        EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Not enough memory.");
        ClearScriptRuntimeError();
        EXPECT_EQ(WalkNesting, nesting);
        EXPECT_EQ(p.walkers.load(), 0);
        EXPECT_EQ(RunScript(p), "n = 0\nm = 1\n");
        EXPECT_EQ(p.keptCount.load(), 0);
    }
}

namespace {

// What runs leave counted on this thread: its nesting, the program's walking threads, and each
// function's open runs, frames in use and refused frames.
std::string LeftCounted(Program& p) {
    std::string r = "nesting " + std::to_string(WalkNesting) + " walkers " + std::to_string(p.walkers.load());
    for (Fonction* f = p.functions; f; f = f->next)
        if (const ThreadRun* t = f->runIfAny())
            if (t->calls || t->depth || t->refused)
                r += std::string(" ") + (f->name ? f->name : "?") + " " + std::to_string(t->calls) + "/" +
                     std::to_string(t->depth) + "/" + std::to_string(t->refused);
    return r;
}

std::string DownSource(const std::string& thrower) {
    return std::string("int d;\nint r;\nint down(int n)\n{\nd = n;\nif (COUNTER == n)\n{\n") + thrower +
           "\n}\nr = down(n + 1);\nreturn r;\n}\n" + ENTRIES + "void LOOP()\n{\nr = down(1);\n}\n";
}

// A run's output from its error on (the error and the final globals).
std::string FromError(const std::string& out) {
    size_t at = out.find("error: ");
    return at == std::string::npos ? out : out.substr(at);
}

// Compiled for mode 0 (the walk: the flow code left out), 1 (bytecode) or 2 (native code).
std::vector<std::string> CompileForMode(Program& p, const std::string& src, int mode) {
    auto m = CompileScriptAs(p, src, mode == 2);
    if (mode == 0) {
        for (Fonction* f = p.functions; f; f = f->next) f->FlowRelease();
        for (Fonction* f : {p.openFunction, p.loopFunction, p.closeFunction})
            if (f) f->FlowRelease();
    }
    return m;
}

// src compiled for `mode` and run with a throw 40 calls deep (a built-in's, or `hook`'s when
// given): the run stops with "Not enough memory.", nothing is left counted, and the next run of
// the same program gives a fresh program's output (the recursion limit at the same depth).
void ExpectAThrowLeavesAFreshProgram(const std::string& src, int mode, void (*hook)(float)) {
    std::string fresh;
    {
        auto p = std::make_unique<Program>();
        auto m = CompileForMode(*p, src, mode);
        ASSERT_TRUE(m.empty()) << Joined(m);
        TEST_COUNTER = 0;
        fresh = RunScript(*p);
    }
    ASSERT_NE(fresh.find("error: Recursion too deep.\n"), std::string::npos) << fresh;
    auto p = std::make_unique<Program>();
    auto m = CompileForMode(*p, src, mode);
    ASSERT_TRUE(m.empty()) << Joined(m);
    const std::string before = LeftCounted(*p);
    TEST_COUNTER = 40;
    HOOK = hook;
    const std::string out = RunScript(*p);
    HOOK = nullptr;
    TEST_COUNTER = 0;
    EXPECT_EQ(FromError(out).rfind("error: Not enough memory.\nd = 40\n", 0), 0u) << FromError(out);
    EXPECT_EQ(LeftCounted(*p), before);
    EXPECT_EQ(FromError(RunScript(*p)), FromError(fresh));
    EXPECT_EQ(LeftCounted(*p), before);
}

}  // namespace

// A built-in that throws (as a failed allocation does), called 40 calls deep in a recursion: the
// run stops with "Not enough memory." as after the built-in's own error, the program goes on, and
// its next run is a fresh program's (the recursion limit at the same depth, nothing left counted).
// Program, int and float entries, in call statements, values and conditions; in the walk,
// bytecode and native code, the flow code kept.
GTEST_TEST(Run, AThrowingBuiltinStopsTheRunAsItsError) {
    const char* const throwers[] = {"boom();", "boomInt(1);", "r = boomInt(1);", "r = boomFloat(1) * 2;",
                                    "if (boomInt(1) == 0)\n{\nr = 5;\n}", "r = down(boomInt(1));"};
    for (int mode = 0; mode < 3; mode++)
        for (const char* thrower : throwers) {
            SCOPED_TRACE(std::to_string(mode) + " " + thrower);
            ExpectAThrowLeavesAFreshProgram(DownSource(thrower), mode, nullptr);
        }
}

// An exception out of the run-time code under a statement (a progress hook that throws, as a
// failed allocation does) 40 calls deep in a recursion: the run stops with "Not enough memory.",
// and every frame, count of running calls and nesting its open calls took is given back, so the
// next run reaches the recursion limit at the depth a fresh program reaches. In the walk,
// bytecode and native code, the flow code kept.
GTEST_TEST(Run, AnExceptionUnderARecursionLeavesNoFrameBehind) {
    const char* const throwers[] = {"hook(0);\nr = 0;", "hook(0);\nr = down(0);"};
    for (int mode = 0; mode < 3; mode++)
        for (const char* thrower : throwers) {
            SCOPED_TRACE(std::to_string(mode) + " " + thrower);
            ExpectAThrowLeavesAFreshProgram(DownSource(thrower), mode, throwingHook);
        }
}

// Each allocation of a run failing in turn (the first, the second, ... until the run makes no
// more): the run ends, with "Not enough memory." when one failed, the program goes on, and its
// next run is a fresh program's, nothing left counted. Recursions whose frames the thread makes
// during the run (a call statement, calls in a return's value, which the bytecode makes in place,
// and two functions calling each other), and the start of a parallel function; in the walk,
// bytecode and native code, the flow code kept.
GTEST_TEST(Run, EachAllocationOfARunFailingLeavesNothingBehind) {
    const std::string sources[] = {
        DownSource("r = 0;"),
        std::string("int r;\nint fib(int n)\n{\nif (n < 2)\n{\nreturn n;\n}\nreturn fib(n - 1) + fib(n - 2);\n}\n") + ENTRIES +
            "void LOOP()\n{\nr = fib(12);\n}\n",
        std::string("int r;\nint a(int n)\n{\nint k;\nk = n;\nif (n > 0)\n{\nr = b(n - 1);\n}\nreturn k;\n}\nint b(int n)\n{\nint j;\nj = a(n);\nreturn j + 1;\n}\n") + ENTRIES +
            "void LOOP()\n{\nr = a(20);\n}\n",
        std::string("int r;\nint t;\nparallel job()\n{\nt = 5;\n}\n") + ENTRIES + "void LOOP()\n{\njob();\nwaitIdle();\nr = t;\n}\n"};
    for (const std::string& src : sources)
        for (int mode = 0; mode < 3; mode++) {
            std::string fresh;
            {
                auto p = std::make_unique<Program>();
                auto m = CompileForMode(*p, src, mode);
                ASSERT_TRUE(m.empty()) << Joined(m);
                fresh = FromError(RunScript(*p));
            }
            for (int k = 1; k < 10000; k++) {
                SCOPED_TRACE(std::to_string(mode) + " allocation " + std::to_string(k));
                auto p = std::make_unique<Program>();
                auto m = CompileForMode(*p, src, mode);
                ASSERT_TRUE(m.empty()) << Joined(m);
                const std::string before = LeftCounted(*p);
                p->ReInit();
                TEST_FAILING_NEW = k;
                if (p->loopFunction) p->loopFunction->floatExecute(nullptr, nullptr);
                const bool failed = TEST_FAILING_NEW == 0;
                TEST_FAILING_NEW = 0;
                const char* e = SCRIPT_RUNTIME_ERROR.load();
                const std::string error = e ? e : "";
                ClearScriptRuntimeError();
                if (failed) {
                    EXPECT_EQ(error, "Not enough memory.");
                }
                EXPECT_EQ(LeftCounted(*p), before);
                EXPECT_EQ(FromError(RunScript(*p)), fresh);
                if (!failed || testing::Test::HasFailure()) break;
            }
        }
}
