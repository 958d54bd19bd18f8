// Bytecode against trees: every coded assignment and condition must give the same bits by its
// bytecode as by its trees. Random int, float, array and structure expressions are compiled; each
// coded statement (or merged run) is run from one state both ways and the states compared.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmake/test_paths.h"
#include "script/bytecode.h"
#include "script/fonction.h"
#include "script/handlers.h"
#include "script/native.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {

// The sanitized build runs fewer rounds. The minimum counts at the end of both tests are derived
// from this number, so they follow it.
const int ROUNDS = KESTOMAR_SANITIZED ? 40 : 300;

// The order of the fields of pt matters: randomise() takes every third word of a record as the int
// k and the other two as floats. hit is not among the generated targets, so only the generated if
// statements change it.
const char* const GLOBALS =
    "int a, b, c;\nfloat x, y, z;\nint ia[8];\nfloat fa[8];\nstruct pt\n{\nfloat u,v;\nint k;\n}\nstruct pt P;\n"
    "struct pt Q[3];\nint hit;\nchar cs[8];\n";

// Writes random script text from a seed. The depth argument falls with each nested call and bounds
// the recursion, and the generator's rng is used again by the tests to fill the globals.
struct Gen {
    std::mt19937 rng;
    explicit Gen(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1, so n must be above zero. The cast keeps the remainder unsigned.
    int pick(int n) { return (int)(rng() % (unsigned)n); }

    std::string index(int depth, int size) {
        // A plain constant is the form that ends the recursion, and it is below size by
        // construction.
        if (depth <= 0 || pick(3) == 0) return std::to_string(pick(size));
        // For a size of 8 this writes a%4+4: a remainder from -3 to 3 gives an index from 1 to 7,
        // so a negative variable still lands inside the array.
        if (pick(2) == 0) return std::string(1, "abc"[pick(3)]) + "%" + std::to_string(size / 2) + "+" + std::to_string(size / 2);
        // The expression may be negative, hence the second step: for a size of 8, a remainder from
        // -7 to 7 becomes 1 to 15 after the addition, and 0 to 7 after the last remainder.
        return "((" + expr(depth - 1) + ")%" + std::to_string(size) + "+" + std::to_string(size) + ")%" + std::to_string(size);
    }
    std::string leaf(int depth) {
        switch (pick(10)) {
            case 0: return std::string(1, "abc"[pick(3)]);
            case 1: return std::string(1, "xyz"[pick(3)]);
            // One constant in four is drawn from up to 99999, the others have a single digit.
            case 2: return std::to_string(pick(4) == 0 ? pick(100000) : pick(10));
            case 3: {
                const char* f[] = {"2.5", "0.5", "1.25", "3.0", "0.1", "100.75"};
                return f[pick(6)];
            }
            case 4: return "ia[" + index(depth, 8) + "]";
            case 5: return "fa[" + index(depth, 8) + "]";
            case 6: return pick(2) ? "P.u" : "P.k";
            case 7: return std::string("Q[") + index(depth, 3) + "]." + "uvk"[pick(3)];
            case 8: return pick(2) ? "cs[" + index(depth, 8) + "]" : std::string(1, "abcxyz"[pick(6)]);
            default: return std::string(1, "abcxyz"[pick(6)]);
        }
    }
    std::string expr(int depth) {
        // Besides the depth limit, one call in four stops early, so the expressions of one depth
        // differ in shape.
        if (depth <= 0 || pick(4) == 0) return leaf(depth);
        switch (pick(10)) {
            case 0: return "(" + expr(depth - 1) + ")";
            // Only a leaf is negated here, never a whole expression. The depth may reach -1 in
            // this call, which index() treats like 0.
            case 1: return "-" + leaf(depth - 1);
            case 2: {
                const char* fn[] = {"sin", "cos", "abs", "sqrt"};
                std::string f = fn[pick(4)];
                // The argument goes through abs first because the globals and the expressions are
                // often negative.
                if (f == "sqrt") return "sqrt(abs(" + expr(depth - 1) + "))";
                return f + "(" + expr(depth - 1) + ")";
            }
            default: {
                // Addition, subtraction and multiplication are listed twice, so each is drawn
                // twice as often as a division or a remainder.
                const char* ops[] = {"+", "-", "*", "/", "%", "+", "*", "-"};
                return expr(depth - 1) + ops[pick(8)] + expr(depth - 1);
            }
        }
    }
    std::string target() {
        switch (pick(8)) {
            case 0: return std::string(1, "abc"[pick(3)]);
            case 1: return std::string(1, "xyz"[pick(3)]);
            case 2: return "ia[" + index(1, 8) + "]";
            case 3: return "fa[" + index(1, 8) + "]";
            case 4: return pick(2) ? "P.v" : "P.k";
            case 5: return std::string("Q[") + index(1, 3) + "]." + "uvk"[pick(3)];
            case 6: return "cs[" + index(1, 8) + "]";
            default: return std::string(1, "abcxyz"[pick(6)]);
        }
    }
    std::string statement() {
        const char* ops[] = {"=", "=", "=", "+=", "-="};
        // One statement in five is an if, and one in three of those joins a second comparison with
        // && or ||.
        if (pick(5) == 0) {
            const char* cmp[] = {"==", "!=", "<", ">", "<=", ">="};
            std::string c = expr(2) + cmp[pick(6)] + expr(2);
            if (pick(3) == 0) c += std::string(pick(2) ? "&&" : "||") + expr(1) + cmp[pick(6)] + expr(1);
            return "if (" + c + ") hit = hit + 1;";
        }
        return apart(target() + ops[pick(5)] + expr(3) + ";");
    }
    // A minus before a negated operand keeps a blank: "--" is the decrement.
    static std::string apart(std::string s) {
        // The blank goes between the two signs, so a--b becomes a- -b. The search resumes at the
        // second sign, which has moved to i + 2.
        for (size_t i = s.find("--"); i != std::string::npos; i = s.find("--", i + 2)) s.insert(i + 1, " ");
        return s;
    }
};

// The result is null for a variable without storage, so callers test it before reading or writing.
void* data(Variable& v) { return v.type == VAR_STRING ? (void*)v.text : v.intData ? (void*)v.intData : (void*)v.floatData; }
size_t words(Variable& v) {
    // For these two types length counts bytes, so it is divided by 4. Bytes past the last whole
    // word would be neither saved nor compared, so a length should be a multiple of four.
    if (v.type == VAR_BLOCK || v.type == VAR_STRING) return (size_t)v.length / 4;
    return (size_t)v.length * (v.dim2 < 1 ? 1 : v.dim2);
}

// Every global's value as bytes (`text` false), or as lines of hex words with names.
std::vector<unsigned char> snapshot(Program& p) {
    std::vector<unsigned char> r;
    for (int g = 0; g < p.globalCount; g++) {
        Variable& v = p.globals[g];
        // Both scalar fields are saved for each global whatever its type, followed by its storage
        // if it has some. restore() reads with the same order and sizes, so the two must change
        // together.
        auto put = [&](const void* d, size_t n) { r.insert(r.end(), (const unsigned char*)d, (const unsigned char*)d + n); };
        put(&v.intValue, 4);
        put(&v.floatValue, 4);
        if (data(v) && v.length > 0) {
            put(data(v), words(v) * 4);
        }
    }
    return r;
}

std::string state(Program& p) {
    std::string r;
    char b[16];
    for (int g = 0; g < p.globalCount; g++) {
        Variable& v = p.globals[g];
        r += v.name;
        r += ":";
        std::vector<uint32_t> w;
        // The words hold raw bits, not rounded values: 0 and -0 count as different, and a NaN
        // equals another one with the same bits.
        if (v.type == VAR_INT) w.push_back((uint32_t)v.intValue);
        else if (v.type == VAR_FLOAT) memcpy(&w.emplace_back(), &v.floatValue, 4);
        else if (data(v) && v.length > 0) {
            w.assign((uint32_t*)data(v), (uint32_t*)data(v) + words(v));
        }
        for (uint32_t x : w) {
            snprintf(b, sizeof(b), " %08x", x);
            r += b;
        }
        r += "\n";
    }
    // The run-time error is part of the state, so two forms that leave the same values but a
    // different error do not compare equal.
    const char* e = SCRIPT_RUNTIME_ERROR.load();
    if (e) r += std::string("error: ") + e + "\n";
    return r;
}

void restore(Program& p, const std::vector<unsigned char>& s) {
    // The bytes carry no names or sizes, so s must come from snapshot() on this same program.
    size_t at = 0;
    for (int g = 0; g < p.globalCount; g++) {
        Variable& v = p.globals[g];
        auto get = [&](void* d, size_t n) {
            memcpy(d, s.data() + at, n);
            at += n;
        };
        get(&v.intValue, 4);
        get(&v.floatValue, 4);
        if (data(v) && v.length > 0) {
            get(data(v), words(v) * 4);
        }
    }
    // An error raised by the previous run would otherwise show up in the state of the next one.
    ClearScriptRuntimeError();
}

void randomise(Program& p, std::mt19937& rng) {
    // The values include zeros for divisors, and the largest and smallest ints, so that division
    // by zero and overflow are met by both forms.
    const float F[] = {0.f, 1.f, -1.f, 2.5f, -0.75f, 1e6f, 3.1415927f, 1e-3f, 7.f, -123.456f};
    const int32_t I[] = {0, 1, -1, 2, 7, -7, 100000, INT32_MAX, INT32_MIN, 13};
    for (int g = 0; g < p.globalCount; g++) {
        Variable& v = p.globals[g];
        // Both fields are drawn for each variable, so the number of draws depends only on the
        // globals. Two programs with the same globals and equal seeds get equal values.
        v.intValue = I[rng() % 10];
        v.floatValue = F[rng() % 10];
        if (v.type == VAR_INT_ARRAY)
            for (int i = 0; i < v.length; i++) v.intData[i] = I[rng() % 10];
        if (v.type == VAR_FLOAT_ARRAY)
            for (int i = 0; i < v.length; i++) v.floatData[i] = F[rng() % 10];
        if (v.type == VAR_STRING)
            for (int i = 0; i < v.length; i++) v.text[i] = (char)rng();
        if (v.type == VAR_BLOCK)  // u, v floats and k int per record
            for (int w = 0; w < v.length / 4; w++) {
                // Word 2 of each three is k. The remainder keeps it within -999 to 999, for
                // example 647 for INT32_MAX.
                if (w % 3 == 2) v.intData[w] = I[rng() % 10] % 1000;
                else v.floatData[w] = F[rng() % 10];
            }
    }
}

// The tree form of an assignment statement: its handler as chosen without code.
void runTrees(Fonction* f, OperationScaned& s) {
    OperationScaned copy = s;
    // SetCodePointer() chooses the handler from what the statement holds, so the code and the old
    // index are cleared first. This is done on a copy because the statement itself must keep its
    // code for the next trial.
    copy.actionCode = nullptr;
    copy.conditionCode = nullptr;
    copy.codeIndex = 0;
    f->SetCodePointer(&copy);
    array_fnops_bytecode[copy.codeIndex](&copy);
}

}  // namespace

GTEST_TEST(Equivalence, BytecodeGivesTheBitsOfTheTrees) {
    int coded = 0, merged = 0, conditions = 0;
    for (int round = 0; round < ROUNDS; round++) {
        Gen gen(1000 + round);
        std::string body;
        for (int k = 0; k < 12; k++) body += gen.statement() + "\n";
        Program p;
        auto m = CompileScript(p, std::string(GLOBALS) + "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\nvoid LOOP()\n{\n" + body + "}\n");
        // texts past the statement limit, after encoding, are compile messages: skip those rounds
        if (!m.empty()) {
            ASSERT_TRUE(HasMessage(m, "statement too long")) << body << Joined(m);
            continue;
        }
        Fonction* f = p.loopFunction;
        for (int trial = 0; trial < 3; trial++) {
            // The draws go on from where the text generation stopped, so the three trials of a
            // round start from different values.
            randomise(p, gen.rng);
            std::vector<unsigned char> start = snapshot(p);
            for (int i = 0; i < f->nbStatements; i++) {
                OperationScaned& s = f->statements[i];
                // The statements are called one by one, not through RunScript, so the test sets
                // the running function itself. It is set back to null at the end of the round,
                // before p is destroyed.
                function_in_execution = f;
                if (s.statementKind == TYPE_CONDITIONCODE) {
                    restore(p, start);
                    bool byCode = s.actionCode->ExecBool() != 0;
                    std::string after = state(p);
                    restore(p, start);
                    bool byTree = f->EvalueOpTreeBoolean(s.tree1);
                    EXPECT_EQ(byCode, byTree) << "statement " << i << "\n" << body;
                    // On a mismatch the two sides of the condition are evaluated again by the
                    // trees and printed with the instructions. The state is restored first because
                    // evaluating may have changed it.
                    if (byCode != byTree) {
                        restore(p, start);
                        printf("L=%.9g R=%.9g kind %d\n", f->FloatNodeRecursEvalueSymbolicExpression(s.tree1->left), f->FloatNodeRecursEvalueSymbolicExpression(s.tree1->right), s.tree1->kind);
                        for (int q = 0; q < s.actionCode->codeCount; q++) { auto& in = s.actionCode->code[q]; printf("op %d dst %p s1 %p s2 %p off %d rs %d\n", in.opcode, in.dst, in.src1, in.src2, in.fieldOffset, in.recordSize); }
                    }
                    EXPECT_EQ(after, state(p)) << "statement " << i << "\n" << body;
                    conditions++;
                    continue;
                }
                bool run = s.statementKind == TYPE_OPGENERATED;
                // Statements merged into a run are skipped here, since the run's first statement
                // covers them. Block markers and assignments without code have nothing to compare.
                if (!(run || (s.statementKind == TYPE_OPERATION && s.actionCode))) continue;
                restore(p, start);
                if (run) s.actionCode->Exec();
                else s.codePointer(&s);
                std::string byCode = state(p);
                restore(p, start);
                // The code of a run does the work of several statements, so the trees run all of
                // them up to the jump. A run at 0 with a jump of 2 is compared with the trees of 0
                // and 1, and adds 1 to merged.
                int end = run ? s.jumpIndex : i + 1;
                for (int j = i; j < end; j++) runTrees(f, f->statements[j]);
                EXPECT_EQ(byCode, state(p)) << "statements " << i << " to " << end - 1 << "\n" << body;
                // Later statements and rounds would mostly repeat the same difference, so the test
                // stops at the first one.
                if (HasFailure()) return;
                coded++;
                merged += end - i - 1;
            }
        }
        function_in_execution = nullptr;
        ClearScriptRuntimeError();
    }
    // the generator reaches every form
    EXPECT_GT(coded, ROUNDS);
    // With 300 rounds at least 76 merged statements are needed. Without these minimums the test
    // could pass while comparing almost nothing.
    EXPECT_GT(merged, ROUNDS / 4);
    EXPECT_GT(conditions, ROUNDS / 4);
}

// Native code against bytecode: the same random programs compiled both ways give statements of
// the same kinds, and every coded statement, run or condition gives the same bits and errors.
GTEST_TEST(Equivalence, NativeGivesTheBitsOfTheBytecode) {
    int coded = 0, conditions = 0;
    for (int round = 0; round < ROUNDS; round++) {
        Gen gen(5000 + round);
        std::string body;
        for (int k = 0; k < 12; k++) body += gen.statement() + "\n";
        std::string text = std::string(GLOBALS) + "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\nvoid LOOP()\n{\n" + body + "}\n";
        Program pb, pn;
        auto mb = CompileScript(pb, text);
        // The switch is global and is read while compiling, so it is put back to 1 before the
        // first ASSERT, which could leave the test.
        SCRIPT_PROG_USE_BYTECODE = 0;
        auto mn = CompileScript(pn, text);
        SCRIPT_PROG_USE_BYTECODE = 1;
        ASSERT_EQ(Joined(mb), Joined(mn)) << body;
        if (!mb.empty()) continue;
        Fonction* fb = pb.loopFunction;
        Fonction* fn = pn.loopFunction;
        ASSERT_EQ(fb->nbStatements, fn->nbStatements);
        for (int i = 0; i < fb->nbStatements; i++) {
            // Equal kinds and jumps let the loop below choose by the bytecode statement alone and
            // run the native one at the same index.
            ASSERT_EQ(fb->statements[i].statementKind, fn->statements[i].statementKind) << "statement " << i << "\n" << body;
            ASSERT_EQ(fb->statements[i].jumpIndex, fn->statements[i].jumpIndex) << "statement " << i << "\n" << body;
            // The two builds keep their code in different fields: actionCode for bytecode and
            // valueCode for native code. Neither may code a statement that the other leaves on
            // trees.
            ASSERT_EQ(fb->statements[i].actionCode != nullptr, fn->statements[i].valueCode != nullptr) << "statement " << i << "\n" << body;
        }
        for (int trial = 0; trial < 3; trial++) {
            unsigned seed = gen.rng();
            // Two generators with one seed give both programs the same starting values, while each
            // draws for its own variables.
            std::mt19937 rb(seed), rn(seed);
            randomise(pb, rb);
            randomise(pn, rn);
            // Each program has its own storage, so each is restored from its own snapshot.
            std::vector<unsigned char> sb = snapshot(pb), sn = snapshot(pn);
            for (int i = 0; i < fb->nbStatements; i++) {
                OperationScaned& b = fb->statements[i];
                OperationScaned& n = fn->statements[i];
                restore(pb, sb);
                function_in_execution = fb;
                std::string byBytecode, byNative;
                if (b.statementKind == TYPE_CONDITIONCODE) {
                    // The returned number itself is compared, not just whether it is zero, so both
                    // forms must give the same value for true.
                    byBytecode = std::to_string(b.actionCode->ExecBool()) + "\n" + state(pb);
                    restore(pn, sn);
                    function_in_execution = fn;
                    byNative = std::to_string(NativeRunCondition(n.valueCode)) + "\n" + state(pn);
                    conditions++;
                } else if (b.statementKind == TYPE_OPGENERATED) {
                    b.actionCode->Exec();
                    byBytecode = state(pb);
                    restore(pn, sn);
                    function_in_execution = fn;
                    NativeRun(n.valueCode);
                    byNative = state(pn);
                    coded++;
                } else if (b.statementKind == TYPE_OPERATION && b.actionCode) {
                    // A single assignment runs through the handler chosen for it in each program,
                    // so the storing of the result is compared as well as its value.
                    b.codePointer(&b);
                    byBytecode = state(pb);
                    restore(pn, sn);
                    function_in_execution = fn;
                    n.codePointer(&n);
                    byNative = state(pn);
                    coded++;
                } else {
                    continue;
                }
                EXPECT_EQ(byBytecode, byNative) << "statement " << i << "\n" << body;
                if (HasFailure()) return;
            }
        }
        function_in_execution = nullptr;
        ClearScriptRuntimeError();
    }
    EXPECT_GT(coded, ROUNDS);
    EXPECT_GT(conditions, ROUNDS / 4);
}
