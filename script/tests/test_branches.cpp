// Every if / else-if / else shape a C programmer writes, braced or not, nested, with dangling
// elses and single-statement loops around ifs, takes the branch C takes, as bytecode and as
// native code. The expected run comes from reading the same text by C's grammar, where an else
// belongs to the innermost if that has none.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cmake/test_paths.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {

const char* const GLOBALS = "float a = 2.7;\nint b = 1, c = 5, r, j1, j2, j3, j4, j5, j6, j7, j8, j9;\n";
const char* const ENTRIES = "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\n";

// Conditions over the globals and their value.
const std::map<std::string, bool> CONDITIONS = {
    {"a > 100", false}, {"a > 2", true},  {"a < 1", false},          {"b == 1", true},
    {"b == 0", false},  {"c < 3", false}, {"c >= 5", true},          {"b != 0 && c > 4", true},
    {"a > 3 || b == 2", false},          {"a > 2.5", true},  {"a > 50", false}, {"a > 20", false}};

// ---------------------------------------------------------------------- C's reading of the text

struct CReader {
    const std::string& s;
    size_t p = 0;
    long r = 0;

    void blanks() {
        while (p < s.size() && isspace((unsigned char)s[p])) p++;
    }
    bool word(const char* w) {
        blanks();
        const size_t n = strlen(w);
        if (s.compare(p, n, w) != 0) return false;
        if (p + n < s.size() && (isalnum((unsigned char)s[p + n]) || s[p + n] == '_')) return false;
        p += n;
        return true;
    }
    bool punct(char c) {
        blanks();
        if (p < s.size() && s[p] == c) {
            p++;
            return true;
        }
        return false;
    }
    // The text inside the parentheses that follow.
    std::string parenthesised() {
        EXPECT_TRUE(punct('('));
        const size_t start = p;
        int depth = 1;
        while (p < s.size() && depth > 0) {
            if (s[p] == '(') depth++;
            if (s[p] == ')') depth--;
            p++;
        }
        return s.substr(start, p - 1 - start);
    }
    void statement(bool run) {
        if (word("if")) {
            const auto c = CONDITIONS.find(parenthesised());
            EXPECT_NE(c, CONDITIONS.end()) << s.substr(0, p);
            const bool v = c != CONDITIONS.end() && c->second;
            statement(run && v);
            if (word("else")) statement(run && !v);
        } else if (word("for")) {
            parenthesised();  // for (jN = 0; jN < 1; jN++): the body runs once
            statement(run);
        } else if (punct('{')) {
            while (!punct('}') && p < s.size()) statement(run);
        } else {
            // r = r * 10 + K;
            const size_t semi = s.find(';', p);
            const std::string leaf = s.substr(p, semi - p);
            p = semi + 1;
            const int k = leaf.back() - '0';
            if (run) r = r * 10 + k;
        }
    }
    long Run() {
        while (blanks(), p < s.size()) statement(true);
        return r;
    }
};

// ---------------------------------------------------------------------- random shapes

struct Shapes {
    std::mt19937 rng;
    int leaves = 0, loops = 0;

    explicit Shapes(unsigned seed) : rng(seed) {}
    std::string gap() { return rng() % 2 ? "\n" : " "; }
    std::string condition() {
        auto it = CONDITIONS.begin();
        std::advance(it, rng() % CONDITIONS.size());
        return it->first;
    }
    std::string leaf() { return "r = r * 10 + " + std::to_string(++leaves) + ";"; }
    // The body of a header: braced (none, one or two statements) or one statement.
    std::string body(int depth) {
        if (leaves >= 9 || rng() % 3 == 0) {
            std::string b = gap() + "{" + gap();
            for (int k = 0, n = leaves >= 9 ? 0 : (int)(rng() % 3); k < n; k++) b += statement(depth) + gap();
            return b + "}";
        }
        return gap() + statement(depth);
    }
    std::string statement(int depth) {
        if (leaves >= 9) return "if (" + condition() + ") { }";  // r keeps its nine digits
        const int kind = depth >= 4 ? 0 : (int)(rng() % 10);
        if (kind <= 2) return leaf();
        if (kind == 9 && loops < 9) {
            const std::string j = "j" + std::to_string(++loops);
            return "for (" + j + " = 0; " + j + " < 1; " + j + "++)" + body(depth + 1);
        }
        std::string t = "if (" + condition() + ")" + body(depth + 1);
        if (rng() % 3) t += gap() + "else" + body(depth + 1);
        return t;
    }
    std::string program() {
        leaves = loops = 0;
        std::string loop;
        for (int k = 0, n = 1 + (int)(rng() % 2); k < n && leaves < 8; k++) loop += statement(0) + "\n";
        return loop;
    }
};

// ---------------------------------------------------------------------- the runs

// The value of r after one run of LOOP (r = 0 first, then `loop`), or the compile messages.
std::string RunR(const std::string& loop, bool native) {
    Program p;
    auto m = CompileScriptAs(p, std::string(GLOBALS) + ENTRIES + "void LOOP()\n{\nr = 0;\n" + loop + "}\n", native);
    if (!m.empty()) return "compile: " + Joined(m);
    const std::string out = RunScript(p);
    const size_t at = out.find("\nr = ");
    if (at == std::string::npos) return "no r in: " + out;
    return out.substr(at + 5, out.find('\n', at + 5) - at - 5);
}

void ExpectCBranches(const std::string& loop) {
    CReader c{loop};
    const std::string want = std::to_string(c.Run());
    EXPECT_EQ(RunR(loop, false), want) << "bytecode:\n" << loop;
    EXPECT_EQ(RunR(loop, true), want) << "native:\n" << loop;
}

}  // namespace

GTEST_TEST(Branches, WrittenShapes) {
    const char* const shapes[] = {
        // else-if chains, braced, unbraced and mixed; a = 2.7 takes the middle branch
        "if (a > 100) {\nr = 1;\n} else if (a > 2) {\nr = 2;\n} else {\nr = 3;\n}\n",
        "if (a > 100)\n{\nr = 1;\n}\nelse if (a > 2)\n{\nr = 2;\n}\nelse\n{\nr = 3;\n}\n",
        "if (a > 100) {\nr = 1;\n} else if (a > 2) {\nr = 2;\n}\n",
        "if (a > 100) r = 1; else if (a > 2) r = 2; else r = 3;\n",
        "if (a > 100) r = 1; else if (a > 2) { r = 2; } else r = 3;\n",
        "if (a > 100) { r = 1; } else if (a > 2) r = 2; else { r = 3; }\n",
        "if (a > 100) { r = 1; } else if (a > 50) { r = 2; } else if (a > 2) { r = 3; } else { r = 4; }\n",
        "if (a > 100) { r = 1; } else if (a > 50) { r = 2; } else if (a > 20) { r = 3; } else { r = 4; }\n",
        "if (a > 100) {\nr = 1;\n}\nelse\nif (a > 2) {\nr = 2;\n}\nelse {\nr = 3;\n}\n",
        // nested inside the branches
        "if (a > 2) {\nif (b == 0) { r = 1; } else if (c >= 5) { r = 2; } else { r = 3; }\n} else {\nr = 4;\n}\n",
        "if (a > 100) { r = 1; } else if (a > 2) {\nif (b == 1) r = 2; else r = 3;\n} else { r = 4; }\nr = r * 10;\n",
        // dangling elses: the innermost if without an else takes it
        "if (b == 1) if (c < 3) r = 1; else r = 2;\n",
        "if (b == 0) if (c < 3) r = 1; else r = 2;\n",
        "if (b == 1) if (c < 3) r = 1; else r = 2; else r = 3;\n",
        "if (b == 0) if (c < 3) r = 1; else r = 2; else r = 3;\n",
        "if (b == 1) { if (c < 3) r = 1; } else r = 2;\n",
        "if (b == 0) { if (c < 3) r = 1; } else r = 2;\n",
        // a loop whose single statement is an if takes no else of its own
        "if (b == 1) for (j1 = 0; j1 < 1; j1++) if (c < 3) r = 1; else r = 2;\n",
        "if (b == 0) for (j1 = 0; j1 < 1; j1++) if (c < 3) r = 1; else r = 2;\n",
        "if (b == 1) for (j1 = 0; j1 < 1; j1++) r = 1; else r = 2;\n",
        "for (j1 = 0; j1 < 1; j1++) if (a > 100) r = 1; else if (a > 2) r = 2; else r = 3;\n",
    };
    for (const char* s : shapes) ExpectCBranches(s);
    // An else after a whole if-else has no if to take it.
    const std::string bad = RunR("if (b == 1) r = 1; else r = 2; else r = 3;\n", false);
    EXPECT_NE(bad.find("no if matching else"), std::string::npos) << bad;
}

GTEST_TEST(Branches, RandomShapesTakeCsBranches) {
    const int programs = KESTOMAR_SANITIZED ? 60 : 400;
    Shapes g(451);
    for (int k = 0; k < programs; k++) {
        ExpectCBranches(g.program());
        if (HasFailure()) return;  // one shape tells the story
    }
}
