// The compiled form of a function: statement kinds, jumps, assignment handlers and coded runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/bytecode.h"
#include "script/fonction.h"
#include "script/handlers.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

GTEST_TEST(Compile, KindsJumpsHandlersAndRuns) {
    Program p;
    auto m = CompileScript(p,
                           "int a, b;\nfloat x;\nint t[4];\nvoid OPEN()\n{\n}\nvoid CLOSE()\n{\n}\nvoid LOOP()\n{\n"
                           "a = 1;\nb = a * 2;\n"                                     // 0, 1: one run
                           "if (a < b)\n{\nx = x + 1;\n}\nelse\n{\nx -= 2;\nt[a] += 3;\n}\n"  // 2 to 7
                           "while (x > a + 1)\n{\nx--;\n}\n"                          // 8 to 10
                           "switch (a)\n{\ncase 1:\nb = 5;\nbreak;\n}\n"              // 11 to 15
                           "a++;\nx += sin(x);\n"                                     // 16, 17
                           "if (x > 0 && a != b)\n{\nprint(a);\n}\n"                  // 18 to 20
                           "t[a] = x;\n}\n");                                         // 21
    ASSERT_TRUE(m.empty()) << Joined(m);
    // A jump of 0 means that the jump is not compared, and handler counts only for TYPE_OPERATION.
    // coded tells whether the statement holds an actionCode with at least one instruction.
    struct Expected {
        int kind, jump, handler;
        bool coded;
    } expected[] = {
        {TYPE_OPGENERATED, 2, 0, true},     {TYPE_MERGED, 2, 0, false},     {TYPE_CONDITIONQ, 5, 0, false},
        {TYPE_OPGENERATED, 4, 0, true},     {TYPE_ELSE, 8, 0, false},       {TYPE_OPERATION, 6, 24, true},
        {TYPE_OPGENERATED, 7, 0, true},     {TYPE_FINCONDITION, 0, 0, false}, {TYPE_WHILE, 11, 0, false},
        {TYPE_OPERATION, 10, 24, true},     {TYPE_ENDWHILE, 0, 0, false},   {TYPE_SWITCH, 0, 0, false},
        {TYPE_CASE, 0, 0, false},           {TYPE_OPGENERATED, 14, 0, true}, {TYPE_BREAK, 0, 0, false},
        {TYPE_ENDSWITCH, 0, 0, false},      {TYPE_OPERATION, 17, 20, true}, {TYPE_OPERATION, 18, 21, true},
        {TYPE_CONDITIONCODE, 21, 0, true},  {TYPE_OPGENERATED, 20, 0, true}, {TYPE_FINCONDITION, 0, 0, false},
        {TYPE_OPGENERATED, 22, 0, true},
    };
    // Statement 0 holds the code of the run and jumps to 2, past the merged statement 1. The if at
    // 2 jumps to 5, the first statement of the else part, and the else at 4 jumps to 8, past the
    // end of the block at 7. The while at 8 jumps to 11, past its own end.
    Fonction* f = p.loopFunction;
    // The loop below indexes expected by the function's own count, so a different count has to
    // stop the test here.
    ASSERT_EQ(f->nbStatements, (int)(sizeof(expected) / sizeof(expected[0])));
    for (int i = 0; i < f->nbStatements; i++) {
        OperationScaned& s = f->statements[i];
        EXPECT_EQ(s.statementKind, expected[i].kind) << i << " " << types_op[s.statementKind];
        if (expected[i].jump) {
            EXPECT_EQ(s.jumpIndex, expected[i].jump) << i;
        }
        if (s.statementKind == TYPE_OPERATION) {
            // The index and the pointer are stored separately, so both are checked: the pointer
            // must be the table's entry for that index.
            EXPECT_EQ(s.codeIndex, expected[i].handler) << i;
            EXPECT_EQ(s.codePointer, array_fnops_bytecode[expected[i].handler]) << i;
        }
        EXPECT_EQ(s.actionCode != nullptr && s.actionCode->codeCount > 0, expected[i].coded) << i;
    }
    // a is 1 and b is 2, so the if makes x 1, and the while is not entered as 1 > 2 is false. The
    // case sets b to 5, a becomes 2 and x gains the sine of 1. Then 2 is printed and t[2] receives
    // x cut to 1.
    EXPECT_EQ(RunScript(p), "2\na = 2\nb = 5\nx = 1.84216762\nt = 0 0 1 0\n");  // sin is the fast sine
}

// A line comment runs to the end of its line: the ';', brackets and quotes in it end or open
// nothing, before a statement, after one and after a block header.
GTEST_TEST(Compile, LineCommentsHoldNoStatement) {
    Program p;
    auto m = CompileScript(p,
                           "int a, b;\nvoid OPEN()\n{\n}\nvoid CLOSE()\n{\n}\nvoid LOOP()\n{\n"
                           "// set a; then b\n"
                           "a = 1; // a; b = 7; (\n"
                           "b = a + 1; // \"quoted; text'\n"
                           "if (a < b) // the test; (\n// { here\n{ // then\nb = b * 3; // ;;\n} // else {\n"
                           "if (a > b) // no\n{\nb = 0;\n}\nelse // yes; (\n{\nb = b + 1; // else\n}\n"
                           "while (a < 3) // (a; b\n{\na++;\n}\n"
                           "print(a); // print(b);\n"
                           "}\n");
    ASSERT_TRUE(m.empty()) << Joined(m);
    // b goes from 2 to 6 in the first if, then to 7 in the else part since 3 > 2 fails for a > b
    // with a at 1. The while raises a to 3, which is printed once because the second print is in a
    // comment.
    EXPECT_EQ(RunScript(p), "3\na = 3\nb = 7\n");
}

GTEST_TEST(Compile, StatementsThatStayOnTrees) {
    // calls of user functions, a maths index in an int context, and conditions between two plain
    // variables are not coded
    Program p;
    auto m = CompileScript(p,
                           "int a, r;\nint t[4];\nfloat x;\nint f(int n)\n{\nreturn n + 1;\n}\nvoid OPEN()\n{\n}\n"
                           "void CLOSE()\n{\n}\nvoid LOOP()\n{\nr = f(a) * 2;\nr = t[cos(x) * 2];\nif (a == r)\n{\n}\n}\n");
    ASSERT_TRUE(m.empty()) << Joined(m);
    Fonction* f = p.loopFunction;
    // The four statements are the two assignments, the if and the end of its block.
    ASSERT_EQ(f->nbStatements, 4);
    EXPECT_EQ(f->statements[0].statementKind, TYPE_OPERATION);
    EXPECT_EQ(f->statements[0].actionCode, nullptr);
    EXPECT_EQ(f->statements[1].actionCode, nullptr);
    EXPECT_EQ(f->statements[2].statementKind, TYPE_CONDITIONQ);
    // r is first f(0) * 2 = 2, then takes an element of t. All of t is zero, so r ends at 0.
    EXPECT_EQ(RunScript(p), "a = 0\nr = 0\nt = 0 0 0 0\nx = 0\n");
}
