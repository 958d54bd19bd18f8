// The native back end against the bytecode: the shared corpus, random statements, faults; the
// templates' bytes; the code area's protection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "script/fonction.h"
#include "script/native.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"
#include "script/tests/testfiles.h"

namespace {

// Compiles with native code while it lives.
struct NativeMode {
    NativeMode() { SCRIPT_PROG_USE_BYTECODE = 0; }
    ~NativeMode() { SCRIPT_PROG_USE_BYTECODE = 1; }
};

}  // namespace

GTEST_TEST(Native, CorpusGivesTheBytecodeResults) {
    std::vector<std::string> names = CorpusScripts();
    ASSERT_GE(names.size(), 9u);
    NativeMode mode;
    for (const std::string& n : names) {
        std::string got = CorpusResult(ReadWholeFile(CorpusFolder() + "/" + n + ".kss"));
        EXPECT_EQ(got, ReadWholeFile(CorpusFolder() + "/" + n + ".out")) << n;
    }
}

namespace {
// The run of `source` (three frames) compiled with bytecode, and with native code.
std::string runBytecode(const std::string& source) { return CorpusResult(source); }
std::string runNative(const std::string& source) {
    NativeMode mode;
    return CorpusResult(source);
}
}  // namespace

// A program of the globals and functions `head` and the LOOP body `loop`.
std::string Program3(const std::string& head, const std::string& loop) {
    return head + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + loop + "}\nvoid CLOSE()\n{\n}\n";
}

GTEST_TEST(Native, StatementsGiveTheBytecodeResults) {
    const std::string G =
        "int a = 7, b = -3, z, n1 = -1, m = -2147483647, i = 2, k = 9, r, q, s1, s2;\nint t[4];\nfloat u[4];\n"
        "float x = 2.5, y = -0.75, w, h, nan;\nchar c[6];\nchar* d;\nvector v = {1,2,3};\n"
        "struct pt\n{\nfloat e,f;\nint g;\n}\nstruct pt P;\nstruct pt Q[3];\n";
    const std::string FN =
        "float scale(float s, int j)\n{\nreturn s * j + t[j % 4];\n}\n"
        "int chars(string s, int j)\n{\nq = s[j] + s[j + 1] * 2;\ns[j] = s[j] + 1;\nreturn q;\n}\n"
        "float member(struct pt p)\n{\nw = p.e + p.g * 0.5;\np.f = p.e * 3;\nreturn w;\n}\n";
    const char* const cases[] = {
        // int division and remainder by zero, INT_MIN / -1, in int, float and register code
        "m = m - 1;\nt[(a / z) % 4] = 1;\nt[(m / n1) % 4 + 3] += 2;\nt[m % n1] -= 5;\nr = (a % z) + (m / n1) / 2;\n"
        "x = a % z;\nw = (x + 1) % z;\nh = (m + 0) % n1 + a % -2;\nq = (a + b) / z;\ns1 = m / n1 * 1;\n",
        // maths functions, int and float arguments, register and memory forms
        "x = sin(a) + cos(y) + sinq(x) + cosq(2) + tan(y) + sqrt(a) + abs(b) + abs(y);\n"
        "w = sin(x * 2 + y) - cos(half(y)) * sinq(-x) + cosq(x - y);\nh = sqrt(abs(x - 100)) + tan(a);\n"
        "u[1] = sin(u[0] + 1.5) + abs(-0.0);\nnan = sqrt(-1);\nr = nan;\nw = abs(nan) + sqrt(nan);\n",
        // calls of built-ins inside expressions, nested, with converted arguments
        "x = half(y) + half(half(x) * 2);\nr = print(3) + 1;\nq = half(7.9) + print(x * 2);\nw = vsum(v) * half(a);\n"
        "t[print(1) % 4] = half(5) * 3;\nh = scale(x, 2) + 1;\nprintf(half(y) - x);\n",
        // parameters: text characters and structure members inside the callee
        "c[0] = 65;\nc[1] = 66;\nr = chars(c, 0);\nP.e = 1.5;\nP.g = 3;\nx = member(P);\n",
        // element and member stores, every operator, int, float and computed values and indices
        "t[i] = a;\nt[i + 1] = x;\nt[x] += y;\nt[i % 2] -= 2.5;\nu[i] = b;\nu[x] += a * y;\nu[3] -= x;\n"
        "c[i] = 65.9;\nc[1] += 300;\nc[k - 5] -= 2.5;\nc[0] = 'A' + a;\nQ[1].e = x * 2;\nQ[i].g += y;\nQ[x].f -= 0.5;\n"
        "Q[i - 1].g = a + 1;\nQ[k % 3].f += b;\n",
        // plain targets with += and -= (value code and handlers), class-free leaves, merged runs
        "r = 5;\nr += 0.5;\nr -= y;\nx += a;\nx -= b * y;\nP.g += 2;\nP.e -= y;\nq = a * b;\ns1 = a + b;\ns2 = a * x;\n"
        "COUNTER = a + 1;\nSPEED = x * 2;\nw = LIMIT + COUNTER * SPEED;\n",
        // conditions: ints, floats truncated for == and !=, NaN, texts, && and ||
        "nan = sqrt(-1);\nc[0] = 'a';\nif (x * 2 == 5.9 && c[0] > 96)\n{\nr = 1;\n}\nif (y + 1 != 0.9 || a > b * 3)\n{\nq = 1;\n}\n"
        "if (nan > 0 || nan >= 0)\n{\ns1 = 1;\n}\nif (nan < 0 && nan <= 0)\n{\ns2 = 1;\n}\n"
        "if ((a + 1) % 3 == 2 && t[1] <= 0 || c[0] != 97)\n{\nw = 1;\n}\nif (a - b >= 10 && y < x)\n{\nh = 2;\n}\n",
        // loops: a coded body in the fast loop, a condition code in a while
        "for (i = 0; i < 4; i++)\n{\nt[i] = i * a;\nu[i] = t[i] + x;\n}\nwhile (k * 2 > a + 3)\n{\nk = k - 1;\nw = w + k * y;\n}\n",
        // a built-in raising an error amid coded statements: the statements after it do not run
        "r = 1;\nq = fail();\ns1 = 3;\nprint(s1);\nz = 4;\n",
        // whole loops as native code: a fixed and a moving bound, steps, nested, changed in the body
        "for (i = 0; i < k; i++)\n{\nk = k - 1;\nw = w + k * y;\n}\nfor (i = a - 9; i < k; i++)\n{\nk = k - 1;\nh = h + i;\n}\n"
        "for (i = 1; i < 30; i+=3)\n{\nr = r + i;\n}\nfor (q = 0; q < 3; q++)\n{\nfor (i = q; i < 5; i++)\n{\ns1 = s1 * 2 + i - q;\n}\n"
        "}\nfor (i = 0; i < 0; i++)\n{\ns2 = 1;\n}\nfor (i = 2147483646; i < m + 2147483646; i++)\n{\nz = z + 1;\n}\n",
        // trees deeper than the eight registers, and long chains of templates
        "w = x * (y - (x * (y + (x * (y - (x * (y + (x * (y - (x * (y + x)))))))))));\n"
        "r = a * (b - (a * (b + (a * (b - (a * (b + (a * (b - (a * (b + a)))))))))));\n"
        "h = sin(cos(sinq(cosq(sin(cos(sinq(cosq(sin(cos(sinq(cosq(sin(cos(x + y))))))))))))));\n"
        "q = (a % (b + 11)) % ((a + 1) % (b - 4)) + a / (b / (a / (b + 1) + 1) + 1);\n",
        // a built-in raising an error inside a native loop: the loop stops after that turn
        "for (i = 0; i < 9; i++)\n{\nr = r + i;\nq = q + fail() + i;\n}\n",
    };
    for (const char* c : cases) {
        std::string src = Program3(G + FN, c);
        std::string byBytecode = runBytecode(src), byNative = runNative(src);
        EXPECT_EQ(byBytecode, byNative) << c;
        EXPECT_EQ(byBytecode.find("compile:"), std::string::npos) << c << byBytecode;
    }
}

GTEST_TEST(Native, FaultsGiveTheBytecodeErrors) {
    const std::string G = "int t[4];\nfloat u[4];\nint i = 4, r, n = -1;\nfloat f = 5.5;\nchar c[3];\nchar* d;\n"
                          "struct pt\n{\nfloat e,f;\nint g;\n}\nstruct pt Q[3];\n"
                          "int get(string s, int j)\n{\nreturn s[j];\n}\n";
    const char* const cases[] = {
        "t[i] = 1;\n", "r = t[i];\n", "r = t[i] + t[0] * 2;\n", "t[i] += 2;\n", "u[n] = 1;\n", "f = u[f];\n",
        "r = c[i];\n", "c[i] = 65;\n", "c[n] += 1;\n", "r = d[0];\n", "d[1] = 2;\n", "r = get(c, 7);\n",
        "if (t[i] == 0)\n{\nr = 1;\n}\n", "if (c[i] > 0 && i > 0)\n{\nr = 1;\n}\n", "Q[i].e = 1;\n", "Q[n].g += 2;\n",
        "r = Q[i].g;\n", "f = Q[f].e * 2;\n", "print(t[i]);\n", "r = half(u[i]);\n",
        // the fault ends its run: what follows in the run does not happen
        "r = 1;\nt[i] = 2;\nr = 3;\n", "for (r = 0; r < 9; r++)\n{\nt[r] = r + 1;\n}\n",
    };
    for (const char* c : cases) {
        std::string src = Program3(G, std::string(c) + "if (r < 0)\n{\n}\n");
        std::string byBytecode = runBytecode(src), byNative = runNative(src);
        EXPECT_EQ(byBytecode, byNative) << c;
        EXPECT_NE(byNative.find("LOOP["), std::string::npos) << c << byNative;
    }
}
namespace {

// The placeholders of a template in the order they appear: 'A' address, 'C' call, 'K' value.
std::vector<std::pair<int, char>> placeholders(const NativeTemplate& t) {
    std::vector<std::pair<int, char>> r;
    for (int p = 0; p < t.length;) {
        uint64_t w = 0;
        uint32_t k = 0;
        if (p + 8 <= t.length) memcpy(&w, t.bytes + p, 8);
        if (p + 4 <= t.length) memcpy(&k, t.bytes + p, 4);
        if (p + 8 <= t.length && (w == NATIVE_PH_ADDRESS || w == NATIVE_PH_CALL)) {
            r.push_back({p, w == NATIVE_PH_ADDRESS ? 'A' : 'C'});
            p += 8;
        } else if (p + 4 <= t.length && k == NATIVE_PH_VALUE) {
            r.push_back({p, 'K'});
            p += 4;
        } else {
            p++;
        }
    }
    return r;
}

std::string hex(const unsigned char* b, int n) {
    std::string r;
    char x[4];
    for (int i = 0; i < n; i++) {
        snprintf(x, sizeof x, "%02x", b[i]);
        r += x;
    }
    return r;
}

// The mappings of this process that are both writable and executable, and the permissions of
// the mapping holding `at` ("" when none holds it).
std::vector<std::string> writableExecutable(const void* at, std::string* holding) {
    std::vector<std::string> r;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    if (holding) holding->clear();
    while (std::getline(maps, line)) {
        unsigned long lo = 0, hi = 0;
        char perms[8] = {0};
        if (sscanf(line.c_str(), "%lx-%lx %7s", &lo, &hi, perms) != 3) continue;
        if (perms[1] == 'w' && perms[2] == 'x') r.push_back(line);
        if (holding && (uintptr_t)at >= lo && (uintptr_t)at < hi) *holding = perms;
    }
    return r;
}

}  // namespace

// Every template patched with distinct values: each placeholder, in order, takes its value, no
// placeholder is left, and nothing else changes; a few templates against their golden bytes.
GTEST_TEST(Native, TemplatesArePatchedInOrder) {
    Fonction f;
    unsigned char out[NATIVE_TEMPLATE_MAX];
    for (int t = 0; t < NATIVE_TEMPLATE_COUNT; t++) {
        const NativeTemplate& tpl = *NATIVE_TEMPLATES[t];
        ASSERT_LE(tpl.length, NATIVE_TEMPLATE_MAX);
        std::vector<std::pair<int, char>> ph = placeholders(tpl);
        std::vector<NativePatch> ops;
        for (size_t k = 0; k < ph.size(); k++) {
            uint64_t v = 0x0102030405060700ull + k;
            if (ph[k].second == 'A') ops.push_back(NativeAddress((const void*)(uintptr_t)v));
            else if (ph[k].second == 'C') ops.push_back(NativeCallTarget((const void*)(uintptr_t)v));
            else ops.push_back(NativeValue32((uint32_t)(0x11223300 + k)));
        }
        int n = 0;
        switch (ops.size()) {
            case 0: n = code_template(&f, out, tpl, {}); break;
            case 1: n = code_template(&f, out, tpl, {ops[0]}); break;
            case 2: n = code_template(&f, out, tpl, {ops[0], ops[1]}); break;
            case 3: n = code_template(&f, out, tpl, {ops[0], ops[1], ops[2]}); break;
            case 4: n = code_template(&f, out, tpl, {ops[0], ops[1], ops[2], ops[3]}); break;
            case 5: n = code_template(&f, out, tpl, {ops[0], ops[1], ops[2], ops[3], ops[4]}); break;
            case 6: n = code_template(&f, out, tpl, {ops[0], ops[1], ops[2], ops[3], ops[4], ops[5]}); break;
            case 7: n = code_template(&f, out, tpl, {ops[0], ops[1], ops[2], ops[3], ops[4], ops[5], ops[6]}); break;
            default: FAIL() << "template " << t << " has " << ops.size() << " operands";
        }
        ASSERT_EQ(n, tpl.length);
        NativeTemplate patched = tpl;
        patched.bytes = out;
        EXPECT_TRUE(placeholders(patched).empty()) << "template " << t;
        std::vector<unsigned char> expect(tpl.bytes, tpl.bytes + tpl.length);
        for (size_t k = 0; k < ph.size(); k++) {
            if (ph[k].second == 'K') memcpy(&expect[ph[k].first], &ops[k].value, 4);
            else memcpy(&expect[ph[k].first], &ops[k].value, 8);
        }
        EXPECT_EQ(hex(expect.data(), tpl.length), hex(out, n)) << "template " << t;
    }

    // golden bytes: an int sum, an array element's address with its bound, a register-stack add
    // into xmm3, a condition of xmm2 against xmm5
    int32_t a = 0, b = 0, d = 0;
    int n = code_binary(&f, out, TPL_intintadd, &d, &a, &b);
    auto le = [](const void* p) {
        unsigned char x[8];
        uint64_t v = (uint64_t)(uintptr_t)p;
        memcpy(x, &v, 8);
        return hex(x, 8);
    };
    EXPECT_EQ(hex(out, n), "48b8" + le(&a) + "8b0848b8" + le(&b) + "030848b8" + le(&d) + "8908");
    float cell = 0;
    n = code_registercell(&f, out, TPL_fadd, 3, &cell);
    EXPECT_EQ(hex(out, n), "48b8" + le(&cell) + "f30f5818");  // addss xmm3,[rax]
    n = code_register(&f, out, TPL_faddp, 2, 5);
    EXPECT_EQ(hex(out, n), "f30f58d5");  // addss xmm2,xmm5
    int32_t data[4];
    n = code_tabaddress(&f, out, data, &a, 4);
    std::string g = hex(out, n);
    EXPECT_EQ(g.substr(0, 34), "48b8" + le(&a) + "8b003d04000000");  // cmp eax,4
    EXPECT_EQ(g.substr(g.size() - 28), "48b9" + le(data) + "488d0c81");
}

// After compiling native code no mapping of the process is writable and executable; the code
// lies in a read-and-execute mapping of its own, per function; release unmaps it.
GTEST_TEST(Native, CodeIsNeverWritableAndExecutable) {
    Program p;
    NativeMode mode;
    std::vector<std::string> m = CompileScript(p, Program3("int a, i;\nint b[4];\nfloat x;\n", "a = a + 1;\nb[a % 4] = a * 2;\nx = x * 0.5 + a;\nfor (i = 0; i < 4; i++)\n{\nb[i] = i;\n}\n"));
    ASSERT_TRUE(m.empty()) << Joined(m);
    Fonction* f = p.loopFunction;
    ASSERT_NE(f->codeArea, nullptr);
    std::string perms;
    EXPECT_TRUE(writableExecutable(f->codeArea, &perms).empty());
    EXPECT_EQ(perms.substr(0, 3), "r-x");
    for (int i = 0; i < f->nbStatements; i++) {
        const unsigned char* c = f->statements[i].valueCode;
        if (c) {
            EXPECT_TRUE(c >= f->codeArea && c < f->codeArea + f->codeAreaSize) << i;
        }
    }
    // the flow code of the whole function lies there too
    ASSERT_NE(f->flowCode, nullptr);
    EXPECT_TRUE(f->flowCode >= f->codeArea && f->flowCode + f->flowCodeSize <= f->codeArea + f->codeAreaSize);
    NativeRun(f->statements[0].valueCode);
    EXPECT_EQ(f->statements[0].statementKind, TYPE_OPGENERATED);

    // another program, its own mapping
    Program q;
    m = CompileScript(q, Program3("int a;\n", "a = a * 3 + 1;\n"));
    ASSERT_TRUE(m.empty()) << Joined(m);
    ASSERT_NE(q.loopFunction->codeArea, nullptr);
    EXPECT_NE(q.loopFunction->codeArea, f->codeArea);
    EXPECT_TRUE(writableExecutable(q.loopFunction->codeArea, &perms).empty());
    unsigned char* second = f->codeArea;
    p.Release();
    writableExecutable(second, &perms);
    EXPECT_TRUE(perms.empty() || perms[2] != 'x') << perms;
}
