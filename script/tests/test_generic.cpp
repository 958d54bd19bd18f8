// Whole vector, matrix and pixel values: the operators and their kinds, generic trees and their
// compile-time kind check, the stores, and script matrices against CMatrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/matrix.h"
#include "script/fonction.h"
#include "script/generic.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {

// Checks whole-value arithmetic at two levels: directly on the ScGeneric operators, whose vector
// and matrix results take floats from a pool counted by pos_temp_sc_generic, and through short
// scripts that are compiled and run. Script tests hand RunLoop the globals and a LOOP body, then
// look in the returned text for the final value of a global. A failed compile comes back as text
// too, so it shows as a mismatch. Tests that call the operators directly rewind the pool
// themselves, because its position is global state.
const char* const ENTRIES = "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\n";

// Joins globals, functions, ENTRIES and LOOP in that order, so the functions and the loop body can
// use the globals. The values expected from it hold for one pass of LOOP: in the twice() case a
// second pass would turn {2,4,6} into {4,8,12}.
std::string RunLoop(const std::string& globals, const std::string& loop, const std::string& functions = "") {
    Program p;
    auto m = CompileScript(p, globals + functions + ENTRIES + "void LOOP()\n{\n" + loop + "}\n");
    if (!m.empty()) return "compile: " + Joined(m);
    return RunScript(p);
}

// Copies the float's bits into an integer, so comparing the texts is exact: 1.0 gives 3f800000,
// and -0.0 gives 80000000 where 0.0 gives 00000000.
std::string hex(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    char b[16];
    snprintf(b, sizeof(b), "%08x", u);
    return b;
}

// Gives the form in which a vector is printed, with a space before each float but the first:
// {1,2,3} becomes 3f800000 40000000 40400000.
std::string hexes(std::initializer_list<float> fs) {
    std::string r;
    for (float f : fs) r += (r.empty() ? "" : " ") + hex(f);
    return r;
}

}  // namespace

GTEST_TEST(Generic, OperatorsAndTheirKinds) {
    // Start from an empty pool, whatever position an earlier test left.
    pos_temp_sc_generic = 0;
    float u[3] = {1, 2, 3}, w[3] = {0, 1, 0}, p[2] = {4, 5};
    float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The script layout keeps the translation in the last column, at indices 3, 7 and 11.
    float tr[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};  // a41 a42 a43 = 10 20 30
    ScGeneric U = ScGeneric::Of(GENERIC_VECTOR, u), W = ScGeneric::Of(GENERIC_VECTOR, w), P = ScGeneric::Of(GENERIC_PIXEL, p);
    ScGeneric I = ScGeneric::Of(GENERIC_MATRIX, id), T = ScGeneric::Of(GENERIC_MATRIX, tr), two = ScGeneric::Scalar(2);
    // The kind decides how many floats lie behind data.p. Not for scalars, which keep their value
    // in data.f.
    auto floats = [](ScGeneric g) {
        std::vector<float> r(g.data.p, g.data.p + GenericFloats(g.kind));
        return r;
    };
    EXPECT_EQ(floats(U * I), (std::vector<float>{1, 2, 3}));
    // The vector is transformed as a point, so the translation is added: 1+10, 2+20, 3+30. The
    // next check requires the same result with the operands swapped.
    EXPECT_EQ(floats(U * T), (std::vector<float>{11, 22, 33}));
    EXPECT_EQ(floats(T * U), floats(U * T));
    EXPECT_EQ(floats(U / two), (std::vector<float>{0.5f, 1, 1.5f}));
    // A vector with a pixel gives a pixel: 1+4 and 2+5, and the vector's third component is
    // dropped.
    EXPECT_EQ(floats(U + P), (std::vector<float>{5, 7}));
    EXPECT_EQ((U + P).kind, GENERIC_PIXEL);
    EXPECT_EQ(floats(P - U), (std::vector<float>{3, 3}));
    EXPECT_EQ(floats(two * P), (std::vector<float>{8, 10}));
    EXPECT_EQ((U * W).kind, GENERIC_VECTOR);
    // pairs the tables leave out have no kind
    EXPECT_EQ((U + I).kind, GENERIC_NONE);
    EXPECT_EQ((two - U).kind, GENERIC_NONE);
    EXPECT_EQ((U / P).kind, GENERIC_NONE);
    // A number may scale a pixel or divide a vector, as above, but it has no product with a
    // matrix.
    EXPECT_EQ((I * two).kind, GENERIC_NONE);
    // a scalar result takes no pool floats
    int before = pos_temp_sc_generic;
    // 2*2+2 goes through two operators, so an intermediate scalar must not move the pool position
    // either.
    ScGeneric s = two * two + two;
    EXPECT_EQ(s.data.f, 6.f);
    EXPECT_EQ(pos_temp_sc_generic, before);
    pos_temp_sc_generic = 0;
}

GTEST_TEST(Generic, MatricesAgainstCMatrix) {
    // random matrices: the script product and the vector transform match CMatrix's, through the
    // transposing moves
    std::mt19937 rng(5);
    // The generator has a fixed seed, so a failing round comes back with the same numbers on the
    // next run.
    std::uniform_real_distribution<float> d(-2, 2);
    for (int round = 0; round < 50; round++) {
        float a[16], b[16], v[3] = {d(rng), d(rng), d(rng)};
        for (float& x : a) x = d(rng);
        for (float& x : b) x = d(rng);
        CMatrix A, B;
        MatrixFromScript(a, A);
        MatrixFromScript(b, B);
        float back[16];
        MatrixToScript(A, back);
        // The two moves only rearrange floats, so the round trip must be exact to the bit; the
        // products below are compared with a tolerance because their rounding may differ.
        EXPECT_EQ(0, memcmp(back, a, sizeof(a)));
        // Each round takes 16 floats for ab and 3 for va; rewinding here reuses the same space, as
        // the previous round's results are no longer read.
        pos_temp_sc_generic = 0;
        ScGeneric ab = ScGeneric::Of(GENERIC_MATRIX, a) * ScGeneric::Of(GENERIC_MATRIX, b);
        // The operands keep the script's order, a before b, although the two layouts are
        // transposes of each other.
        CMatrix R = A * B;
        float r[16];
        MatrixToScript(R, r);
        for (int k = 0; k < 16; k++) EXPECT_NEAR(ab.data.p[k], r[k], 1e-4f) << k;
        ScGeneric va = ScGeneric::Of(GENERIC_VECTOR, v) * ScGeneric::Of(GENERIC_MATRIX, a);
        for (int j = 0; j < 3; j++) {
            // CMatrix takes v as a row with an implied fourth component of 1, so row 3 is added as
            // the translation. The random m[i][3] play no part: there is no division by a fourth
            // component.
            float e = v[0] * A.m[0][j] + v[1] * A.m[1][j] + v[2] * A.m[2][j] + A.m[3][j];
            EXPECT_NEAR(va.data.p[j], e, 1e-4f);
        }
    }
    pos_temp_sc_generic = 0;
}

// In the first script a ^ b is {-3,0,1}, so its dot product with itself is 9+0+1 = 10. The last
// statement reverses the operands, which flips the signs to {3,0,-1}. The sum for c must end in
// +0.0, since the hex text tells the two zeros apart.
GTEST_TEST(Generic, StatementsOfWholeValues) {
    const char* g =
        "vector a = {1,2,3};\nvector b = {0,1,0};\nvector c;\npixel p = {4,5};\nmatrix m;\nfloat s;\nint i;\n"
        "struct body\n{\nvector pos;\nmatrix rot;\nfloat mass;\nint n;\n}\nstruct body bodies[2];\n";
    // sums, chains, signs, cross and dot products, scalars
    EXPECT_EQ(RunLoop("vector a = {1,2,3};\nvector b = {0,1,0};\nvector c;\nvector d;\nfloat s;\nint i;\n",
                      "c = a - b - a + b;\nd = -a;\ns = a | b;\ni = (a ^ b) | (a ^ b);\nb = b ^ a;\n"),
              "a = " + hexes({1, 2, 3}) + "\nb = " + hexes({3, 0, -1}) + "\nc = " + hexes({0, 0, 0}) +
                  "\nd = " + hexes({-1, -2, -3}) + "\ns = 2\ni = 10\n");
    // members of records, compound operators, pixels with vectors, a scalar from a member
    std::string out = RunLoop(g,
                              "bodies[1].pos = a * 2;\nbodies[1].pos += b;\nbodies[0].mass = 5;\ns = bodies[0].mass * 2;\n"
                              "c = bodies[1].pos;\np = p + a;\nm.Id();\nbodies[1].rot = m;\n");
    // {1,2,3} doubled is {2,4,6}, and += b raises the middle float to 5. The newline in the
    // searched text ends the value, so s = 100 would not pass for s = 10 below.
    EXPECT_NE(out.find("c = " + hexes({2, 5, 6}) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("p = " + hexes({5, 7}) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("s = 10\n"), std::string::npos) << out;
    // a parameter receives and gives vectors
    out = RunLoop("vector a = {1,2,3};\nvector c;\n", "twice(a);\n", "void twice(vector v)\n{\nv = v * 2;\n}\n");
    EXPECT_NE(out.find("a = " + hexes({2, 4, 6})), std::string::npos) << out;
}

GTEST_TEST(Generic, CompileTimeKindsAndErrors) {
    // q and r share one structure type, so the refusal of q = r below is about whole records as
    // such and not about differing types.
    const char* g = "vector v;\nvector w;\nmatrix m;\npixel p;\nfloat f;\nstruct q4\n{\nfloat a,b;\n}\nstruct q4 q;\nstruct q4 r;\n"
                    "quaternion k;\n";
    struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"v = m;", "[unmatching structure type (vector matrix float)]"},
        {"v = m * m;", "[unmatching structure type (vector matrix float)]"},
        {"f = v;", "[unmatching structure type (vector matrix float)]"},
        {"v = v + m;", "[unmatching structure type (vector matrix float)]"},  // a pair with no kind
        {"v++;", "[invalid operator...structure used as numerical]"},
        {"q = r;", "[vector matrix pixel structures allowed]"},
        {"v = k;", "[vector matrix pixel structures allowed]"},
        {"v = zz + w;", "[unknown operand or variable not defined..."},
    };
    for (auto& c : cases) {
        Program p;
        // Each statement gets a fresh Program and is the whole LOOP body, so a message can come
        // from no other case.
        auto m = CompileScript(p, std::string(g) + ENTRIES + "void LOOP()\n{\n" + c.statement + "\n}\n");
        EXPECT_TRUE(HasMessage(m, c.message)) << c.statement << "\n" << Joined(m);
    }
    // the kinds the compiler accepts
    for (const char* ok : {"v = m * v;", "f = v | w;", "p = p - v;", "v = -v;", "p = -p;", "m = m * m;", "v = v ^ w;",
                           "v += w;", "v *= 2;", "f = v.x + 1;"}) {
        Program p;
        auto m = CompileScript(p, std::string(g) + ENTRIES + "void LOOP()\n{\n" + ok + "\n}\n");
        EXPECT_TRUE(m.empty()) << ok << "\n" << Joined(m);
    }
    // more results than the pool: 65 matrix products need 1,040 floats
    std::string big = "m = m";
    // Each product leaves a matrix of 16 floats. 64 products would fill the 1024 exactly, so this
    // is the shortest chain that goes over.
    for (int k = 0; k < 65; k++) big += "*m";
    Program p;
    auto m = CompileScript(p, std::string(g) + ENTRIES + "void LOOP()\n{\n" + big + ";\n}\n");
    EXPECT_TRUE(HasMessage(m, "[vector expression too large (1024 floats of results at most)...]")) << Joined(m);
}

GTEST_TEST(Generic, IndexTextsUpToTheirMatchingParenthesis) {
    // With i = 1 the indices are 1 and 2, and the last line gives {1+4, 2+5, 3+6}. Each computed
    // index opens and closes with a parenthesis, but the two are not a pair: dropping the outer
    // ones of (i+1)-(1) would leave broken text.
    std::string out = RunLoop("vector a = {1,2,3};\nint i = 1;\nstruct body\n{\nvector pos;\nmatrix rot;\n}\nstruct body b[3];\n",
                              "b[(i+1)-(1)].pos = a;\nb[(i)*(2)].rot.Translation(4,5,6);\na = b[(i)].pos * b[(2)].rot;\n");
    EXPECT_NE(out.find("a = " + hexes({5, 7, 9}) + "\n"), std::string::npos) << out;
}

GTEST_TEST(Generic, FaultsInRecordsAndUndefinedStructures) {
    // The array has two records. Index 3 is tried on a store and, in the next script, -1 on a
    // read, so both ends of the range and both directions are covered.
    std::string out = RunLoop("vector a;\nint i = 3;\nstruct body\n{\nvector pos;\n}\nstruct body bodies[2];\n",
                              "bodies[i].pos = a;\nif (i < 0)\n{\n}\n");
    EXPECT_NE(out.find("error: Indices are overpassing array boundary."), std::string::npos) << out;
    out = RunLoop("vector a;\nint i = -1;\nstruct body\n{\nvector pos;\n}\nstruct body bodies[2];\n",
                  "a = bodies[i].pos;\nif (i < 0)\n{\n}\n");
    EXPECT_NE(out.find("error: Indices are overpassing array boundary."), std::string::npos) << out;
    // CLASSFAULT: the message once, the caller's line kept
    ClearScriptRuntimeError();
    SCRIPT_RUNTIME_ERROR_FN_CALLED = "f";
    SCRIPT_RUNTIME_ERROR_LINE_PREV = 12;
    CLASSFAULT();
    CLASSFAULT();
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Structure not defined in sub-method.");
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR_FN.load(), "");
    EXPECT_EQ(SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS.load(), 12);
    ClearScriptRuntimeError();
}
