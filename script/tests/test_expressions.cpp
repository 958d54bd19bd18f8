/*
 * Checks how script expressions are turned first into a compact byte encoding and then into a tree
 * of OpNode. Fixture reads a small script and compiles source text in the scope of its function h,
 * while readable and treeText turn bytes and trees into plain text that tables of cases can
 * compare. The tree tests start from encoded bytes written by hand, so they do not depend on the
 * first stage. Messages go to a debug log outside the Program, which has to be emptied before a
 * step whose messages are checked. The remaining tests call RSScript directly on character
 * literals, constant expressions and enclosing parentheses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "script/fonction.h"
#include "script/opnode.h"
#include "script/program.h"
#include "script/tests/scripttest.h"

namespace {

int32_t SCREEN = 640;
float ZOOM = 1.5f;
int32_t KEYS[4];
// A row's position is the number that follows T in encoded text, so SCREEN is T{1} and ZOOM is
// T{2}. Moving a row changes the expected encodings. The table is handed over without a length,
// and the row of -1 and null pointers closes it.
TranslationVars table[] = {
    {1, "", nullptr, nullptr, nullptr, nullptr, nullptr},  // row 0: a raw byte 0 would end the text
    {1, "SCREEN", &SCREEN, nullptr, nullptr, nullptr, nullptr},
    {2, "ZOOM", nullptr, &ZOOM, nullptr, nullptr, nullptr},
    {4, "KEYS", KEYS, nullptr, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Declaration order fixes the indexes that the expectations use. Globals run from g = 0 to garr =
// 6, functions are fn = 0, rec = 1, h = 2, and in h the locals run from l = 0 to cb = 6 beside
// parameters p = 0 to s = 3. A declaration added in the middle shifts the ones after it.
const char* const SOURCE =
    "struct point\n{\nfloat x;\nint k[4];\n}\n"
    "int g;\nfloat gf;\nint ga[10];\nint gm[3][4];\nstruct point gs;\nvector gv;\nstruct point garr[5];\n"
    "void fn(int a)\n{\n}\n"
    "int rec(int n)\n{\nreturn rec(n);\n}\n"
    "void h(int p, float q, vector v, string s)\n{\nint l;\nfloat lf;\nfloat la[5];\nstring ls = \"x\";\nhash hh;\n"
    "vector lv;\nchar cb[8];\n}\n"
    "void LOOP()\n{\n}\n";

// Readable form of an encoded text: items as letter{index}.
std::string readable(const char* e) {
    // Most indexes are stored as one byte holding 128 plus the index, so index 0 is not the zero
    // byte that ends the text.
    std::string r;
    const unsigned char* s = (const unsigned char*)e;
    bool dq = false;
    for (int i = 0; s[i]; i++) {
        unsigned char c = s[i];
        // Inside a quoted literal the letters are plain characters: without this switch the V of a
        // string would swallow the character after it as an index.
        if (c == '"') dq = !dq;
        if (!dq && strchr("VGPCX~", c) && c && s[i + 1]) {
            r += (char)c;
            r += "{" + std::to_string(s[i + 1] - 128) + "}";
            i++;
        } else if (!dq && (c == 'T' || c == '@' || c == 'H') && s[i + 1]) {
            // T and @ carry their number as the byte itself, and H uses the base of 128.
            r += (char)c;
            r += "{" + std::to_string(c == 'H' ? s[i + 1] - 128 : s[i + 1]) + "}";
            i++;
        } else if (!dq && c == 'F' && s[i + 1] && s[i + 2]) {
            // A function number takes two bytes, each based at 128, as digits in base 127: bytes
            // 128 and 129 give 0 * 127 + 1 = 1, which is rec.
            r += "F{" + std::to_string((s[i + 1] - 128) * 127 + (s[i + 2] - 128)) + "}";
            i += 2;
        } else {
            r += (char)c;
        }
    }
    return r;
}

// Owns the program and switches the debug log on for the life of one test. h points into p's
// function list, so it is valid only until p is released.
struct Fixture {
    Program p;
    Fonction* h = nullptr;
    Fixture() {
        std::vector<std::string> m;
        // An EXPECT is used because the ASSERT macros return from the function they stand in,
        // which a constructor does not allow.
        EXPECT_TRUE(ReadProgramText(p, SOURCE, &m)) << Joined(m);
        for (Fonction* f = p.functions; f; f = f->next) {
            // The table and the count of globals are fields of each function, so they are set on
            // all of them and not on h alone.
            f->translation = table;
            f->nbGlobals = p.globalCount;
            if (strcmp(f->name, "h") == 0) h = f;
        }
        ActiveDebug(2);
        SetDebugFileName("");
        SetFnDebug(nullptr);
    }
    ~Fixture() {
        // The log is not part of the program, so it is emptied and switched off here to leave
        // nothing for the next test.
        CleanDebug();
        ActiveDebug(0);
        p.Release();
    }
    std::string compile(const char* text, std::vector<std::string>* m = nullptr) {
        // Emptied first, so that m receives the messages of this expression alone.
        CleanDebug();
        // The result is copied into a string before ResetTabStrings runs, so r does not depend on
        // what the reset does to the returned text. A refused expression gives an empty string, as
        // an empty source does, and only the messages tell the two apart.
        std::string r = readable(h->RecursCompileSymbolicExpression(text));
        if (m) *m = DebugEntries();
        h->ResetTabStrings();
        return r;
    }
    std::string condition(const char* text) {
        char* c = h->RecursCompileBooleanExpression(text);
        // Unlike compile, this accepts a null result and shows it as a word, so that a failed
        // condition appears as a mismatch.
        std::string r = c ? readable(c) : "(null)";
        h->ResetTabStrings();
        return r;
    }
};

std::string treeText(Fonction* f, OpNode* n);

// A tree written as kind(left,right){sub}[value].
std::string treeText(Fonction* f, OpNode* n) {
    // Leaves other than constants show their kind alone, so a wrong variable index is not noticed
    // here. The kinds are printed as numbers, and renumbering them changes the expected trees.
    if (!n) return "null";
    std::string r = std::to_string(n->kind);
    if (n->kind == NODE_INT_CONST) r += "=" + std::to_string(n->value);
    else if (n->kind == NODE_FLOAT_CONST) {
        char b[32];
        // %g keeps six significant digits, which is why 3.14159265358979 is expected as 3.14159.
        snprintf(b, sizeof(b), "=%g", n->fvalue);
        r += b;
    } else if (n->left || n->right) r += "(" + treeText(f, n->left) + "," + treeText(f, n->right) + ")";
    if (n->sub) r += "{" + treeText(f, n->sub) + "}";
    return r;
}

std::string tree(Fonction* f, const std::string& encoded) {
    // The tree belongs to the caller, so it is freed once its text has been taken.
    OpNode* n = f->NodeRecursEvalueSymbolicExpression(encoded.c_str(), 0, (int)encoded.size());
    std::string r = treeText(f, n);
    FreeOpNode(n);
    return r;
}

}  // namespace

// Each source text must give exactly the expected items and leave no message.
GTEST_TEST(Expressions, Encodings) {
    Fixture x;
    // An index follows a colon in parentheses. Two dimensions are flattened by row: in gm[3][4],
    // gm[1][2] is folded to 1 * 4 + 2 = 6, while gm[l][2] stays as (2)+4*(l). The remainder sign
    // becomes #.
    struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"l+lf", "V{0}+V{1}"},
        {"l-g+p", "V{0}-G{0}+P{0}"},
        {"10%3", "10#3"},
        {"(5)", "(5)"},
        {".5", ".5"},
        {"l*.25-.5", "V{0}*.25-.5"},
        {"-l", "-V{0}"},
        {"la[l+1]", "V{2}:(V{0}+1)"},
        {"gm[1][2]", "G{3}:(6)"},
        {"gm[l][2]", "G{3}:((2)+4*(V{0}))"},
        {"gs.x", "G{4}~{0}"},
        {"gs.k[2]", "G{4}~{1}:(2)"},
        {"garr[1].x", "G{6}:(1)~{0}"},
        {"fn(l)", "F{0}(V{0})"},
        {"rec(2)*2", "F{1}(2)*2"},
        {"strlen(ls)", "X{8}(V{3})"},
        {"acos(l)", "z(V{0})"},
        {"cos(l)", "Z(V{0})"},
        {"sqrt(2)+1", "Y(2)+1"},
        {"SCREEN*ZOOM", "T{1}*T{2}"},
        {"q/p", "P{1}/P{0}"},
        {"hh.Peek(1,l)", "H{1}:V{4}(1,V{0})"},
        {"\"a b\"", "\"a b\""},
        {"cb[1]", "V{6}:(1)"},
        {"s[0]", "P{3}:(0)"},
        {"lv.y", "V{5}~{1}"},
        {"", ""},
    };
    for (auto& c : cases) {
        std::vector<std::string> m;
        EXPECT_EQ(x.compile(c.text, &m), c.encoded) << c.text << "\n" << Joined(m);
        EXPECT_TRUE(m.empty()) << c.text << "\n" << Joined(m);
    }
    // a local of index 127 and a user function of number 200 take the byte layouts of the items
    std::string v = "V";
    // 255 is the largest byte, so 127 is the highest index this layout can hold.
    v += (char)255;
    EXPECT_EQ(readable(v.c_str()), "V{127}");
}

// Comparisons become single letters: a is !=, b is ==, c is <=, e is < and f is >. && and ||
// shrink to one character, and a bare value such as l is compared with 0 by !=.
GTEST_TEST(Expressions, Conditions) {
    Fixture x;
    EXPECT_EQ(x.condition("l"), "V{0}a0");
    EXPECT_EQ(x.condition("l<=2"), "V{0}c2");
    EXPECT_EQ(x.condition("(l>lf)"), "(V{0}fV{1})");
    EXPECT_EQ(x.condition("l==1&&lf>2||g!=0"), "V{0}b1&V{1}f2|G{0}a0");
    // The minus belongs to the constant: the right side stays -1 and is not taken as a
    // subtraction.
    EXPECT_EQ(x.condition("l<-1"), "V{0}e-1");
}

// A refused expression must give both an empty result and its message.
GTEST_TEST(Expressions, CompileMessages) {
    Fixture x;
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"zz+1", "[unknown operand or variable not defined..."},
        {"mysin(l)", "[unknown use of function..., did you mean"},
        {"gs.w", "[unknown field for structure...]"},
        {"g.x", "[variable misused as structure..."},
        {"ga[1].x", "[array misused as structure..."},
        {"la", "[invalid expression...array used as single]"},
        {"ga+1", "[invalid expression...array used as single]"},
        {"gs", "[invalid expression...structure used as single]"},
        {"l[1]", "[invalid expression...single used as an array]"},
        // a table row binds one value: no index on it
        {"KEYS[2]", "[invalid expression...single used as an array]"},
        {"gs[1]", "[invalid expression...single struct used as an array]"},
        {"fn(1,2)", "\"fn\" -> [invalid call of function, invalid number of parameters...]"},
    };
    for (auto& c : cases) {
        std::vector<std::string> m;
        EXPECT_EQ(x.compile(c.text, &m), "") << c.text;
        EXPECT_TRUE(HasMessage(m, c.message)) << c.text << "\n" << Joined(m);
    }
    // fn has one parameter, so the row fn(1,2) passes one too many and leaves this mark in h after
    // compile has returned.
    EXPECT_EQ(x.h->argCountError, 1);
    // the nearest function name is proposed
    std::vector<std::string> m;
    x.compile("fm(1)", &m);
    EXPECT_TRUE(HasMessage(m, "did you mean 'fn' ?")) << Joined(m);
    // nested argument lists past 16 levels, and results past the item buffers, are refused
    std::string deep = "l";
    for (int i = 0; i < 20; i++) deep = "fn(" + deep + ")";
    EXPECT_EQ(x.compile(deep.c_str(), &m), "");
    EXPECT_TRUE(HasMessage(m, "too many nested argument lists")) << Joined(m);
    std::string longSum = "l";
    // The limit applies to the encoded text: the source has only 201 characters, but each l takes
    // two bytes, so the result would need 2 + 100 * 3 = 302.
    for (int i = 0; i < 100; i++) longSum += "+l";
    EXPECT_EQ(x.compile(longSum.c_str(), &m), "");
    EXPECT_TRUE(HasMessage(m, "[expression too long (255 characters at most)...]")) << Joined(m);
}

// Kinds seen here are 1 to 5 for +, -, *, / and #, 6 for an int local, 15 for a float local, 7 for
// an int global, and 12 and 13 for int and float constants. Empty text and () give the constant 0,
// and -l becomes 0 - l. When more terms follow a minus, its right side is null and the rest hangs
// under sub, as in 2(6,null){1(15,7)}. A quotient takes the whole product after it: l/lf*g is
// l/(lf*g).
GTEST_TEST(Expressions, TreeShapes) {
    Fixture x;
    Fonction* f = x.h;
    std::string a = "V\x80", b = "V\x81", c = "G\x80";  // l (int), lf (float), g (int)
    struct {
        std::string text;
        std::string tree;
    } cases[] = {
        {"", "12=0"},
        {"()", "12=0"},
        {"((" + a + "))", "6"},
        {"-5", "12=-5"},
        {"-2.5", "13=-2.5"},
        {"1.25", "13=1.25"},
        {"5.", "13=5"},
        {".5", "13=0.5"},
        {"-" + a, "2(12=0,6)"},
        {a + "-" + b + "+" + c, "2(6,null){1(15,7)}"},
        {a + "-" + b + "-" + c, "2(6,null){2(15,7)}"},
        {a + "-" + b, "2(6,15)"},
        {a + "+" + b + "-" + c, "2(1(6,15),7)"},
        {a + "/" + b + "*" + c, "4(6,3(15,7))"},
        {a + "#" + b, "5(6,15)"},
        {a + "--" + b, "2(6,null){2(12=0,15)}"},
        {"2147483647", "12=2147483647"},
        {"-2147483648", "12=-2147483648"},
        {"3.14159265358979", "13=3.14159"},
    };
    for (auto& cs : cases) EXPECT_EQ(tree(f, cs.text), cs.tree) << readable(cs.text.c_str());
    // literals past the 32-bit range are refused
    CleanDebug();
    // The same digits with a minus in front are accepted above, so the sign is read together with
    // the number before the range is checked.
    EXPECT_EQ(tree(f, "2147483648"), "null");
    EXPECT_EQ(tree(f, "99999999999999999999"), "null");
    EXPECT_TRUE(HasMessage(DebugEntries(), "[integer constant out of range...]"));
    CleanDebug();
    EXPECT_EQ(tree(f, "k"), "null");
}

// The same call bytes give a different node depending on the function that reads them: rec calling
// itself is a recursive call, and the same text read in h is an ordinary one.
GTEST_TEST(Expressions, CallNodesAndArgumentLists) {
    Fixture x;
    // The list follows declaration order, so the function after fn is rec.
    Fonction* rec = x.p.functions->next;
    ASSERT_STREQ(rec->name, "rec");
    std::string call = "F\x80\x81(P\x80)";  // rec(n) inside rec
    OpNode* n = rec->NodeRecursEvalueSymbolicExpression(call.c_str(), 0, (int)call.size());
    EXPECT_EQ(n->kind, NODE_RECURSIVE_CALL);
    EXPECT_STREQ(n->text, "P\x80");
    ASSERT_NE(n->sub, nullptr);
    EXPECT_NE(n->sub->right, nullptr);
    FreeOpNode(n);
    n = x.h->NodeRecursEvalueSymbolicExpression(call.c_str(), 0, (int)call.size());
    EXPECT_EQ(n->kind, NODE_CALL);
    FreeOpNode(n);

    // argument checks against the callee's parameters
    Fonction* h = x.h;
    // h serves as both caller and callee. It takes an int, a float, a vector and a string, so
    // 1,2,gv,"t" is the list that passes, and the other rows each spoil one argument.
    struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"G\x84,1,G\x85,\"t\"", "[Parameter does not match]"},
        {"1,2,G\x85,\"t\"", ""},
        {"1,2,G\x85,5", "[Parameter error]"},
        {"1,2,G\x84,\"t\"", "\"gs must be a -vector- not a point\" -> [Parameter do not match]"},
        {"1,2,G\x80,\"t\"", "\"g must be a -vector- not an int\" -> [Parameter do not match]"},
        {"1,2,G\x81,\"t\"", "\"gf must be a -vector- not a float\" -> [Parameter do not match]"},
        {"1,2,G\x85+1,\"t\"", "\"a vector can not be volatile\" -> [Parameter invalid]"},
        {"1,2,T\x01,\"t\"", "\"SCREEN is a constant, you must set a -vector-\" -> [Parameter do not match]"},
        {"1,2,G\x85,G\x84~\x81", "\"Needs a string field.\" -> [Parameter error]"},
        {"1,2,G\x85,G\x80", "\"Needs a string or $name$ pointer.\" -> [Parameter error]"},
    };
    for (auto& c : cases) {
        std::string a(c.args);
        CleanDebug();
        // Cleared for each row, because the check below expects every list, even a rejected one,
        // to set it again.
        h->hasStringParams = 0;
        // The compiler takes a char pointer that is not const, so it gets a writable copy closed
        // by a zero.
        std::vector<char> buf(a.begin(), a.end());
        buf.push_back(0);
        OpNode* list = h->CompileNodeParamsFonctions(h, h, buf.data());
        ASSERT_NE(list, nullptr);
        auto m = DebugEntries();
        if (c.message[0]) EXPECT_TRUE(HasMessage(m, c.message)) << readable(c.args) << " " << c.message << "\n" << Joined(m);
        else EXPECT_TRUE(m.empty()) << Joined(m);
        EXPECT_EQ(h->hasStringParams, 1);
        if (!c.message[0]) {
            // Arguments are chained through sub: the list itself is the first, and three steps
            // reach the fourth, the literal, whose text no longer has its quotes.
            OpNode* last = list->sub->sub->sub;
            EXPECT_STREQ(last->text, "t");
            EXPECT_EQ(last->value, -666);
        }
        FreeOpNode(list);
    }

    // a variadic callee: its list is typed from the arguments themselves
    h->variadic = 1;
    char args[] = "2.5,\"lit\",G\x85,V\x83";
    OpNode* v = h->CompileNodeParamsFonctionsArgs(h, h, args);
    ASSERT_NE(v->args, nullptr);
    EXPECT_EQ(v->args[0].type, (uint32_t)VAR_FLOAT);
    EXPECT_EQ(v->args[1].type, (uint32_t)VAR_STRING);
    EXPECT_EQ(v->args[2].type, (uint32_t)VAR_BLOCK);
    EXPECT_EQ(v->args[3].type, (uint32_t)VAR_STRING);
    EXPECT_STREQ(v->sub->text, "lit");
    FreeOpNode(v);
    std::string many;
    // Twenty arguments pass the limit of 16. A list is still returned beside the message, and it
    // has to be freed.
    for (int i = 0; i < 20; i++) many += (i ? ",1" : "1");
    std::vector<char> mb(many.begin(), many.end());
    mb.push_back(0);
    CleanDebug();
    v = h->CompileNodeParamsFonctionsArgs(h, h, mb.data());
    EXPECT_TRUE(HasMessage(DebugEntries(), "too many arguments (16 at most)"));
    FreeOpNode(v);
    // calls of a variadic function build their list at the first run
    std::string vc = "F\x80\x82(1)";
    // Bytes 128 and 130 are function 2, which is h itself, marked variadic at this point.
    n = h->NodeRecursEvalueSymbolicExpression(vc.c_str(), 0, (int)vc.size());
    EXPECT_EQ(n->kind, NODE_CALL);
    EXPECT_EQ(n->sub, nullptr);
    FreeOpNode(n);
    h->variadic = 0;
}

// The conversion leaves apostrophes inside double quotes alone and reads an empty literal as 0.
// Characters count as signed, so byte 0xe9 gives 233 - 256 = -23.
GTEST_TEST(Expressions, CharacterLiterals) {
    RSScript rs(true);
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"x = 'A' + 1", "x = 65 + 1"}, {"s = \"it's\"", "s = \"it's\""}, {"c = '\\0'", "c = 0"},
                 {"c = ''", "c = 0"},          {"c = '\\''", "c = 39"},             {"c = '\\n'", "c = 10"},
                 {"c = '\xe9'", "c = -23"}};
    for (auto& c : cases) {
        // The text is rewritten in place, so each case is copied into a writable buffer first.
        char b[256];
        snprintf(b, sizeof(b), "%s", c.in);
        rs.ConvertApostrophesToNumber(b);
        EXPECT_STREQ(b, c.out) << c.in;
    }
}

// Products and quotients group from the right: 12/2*3 is 12/(2*3) = 2, and 7*3/2 is 7*(3/2) = 7*1
// = 7. Sums run from the left. Results wrap at 32 bits, so 99999999999 leaves 99999999999 - 23 *
// 4294967296 = 1215752191, where the tree refuses such a literal. Division by zero gives 99999999,
// and an unknown name makes 2*n zero.
GTEST_TEST(Expressions, ConstantIntegerExpressions) {
    RSScript rs(true);
    struct {
        const char* text;
        int value;
    } cases[] = {{"4*(2+1)", 12}, {"10-2-3+4", 9}, {"8/0", 99999999}, {"2*n", 0},     {"12/2*3", 2},
                 {"7*3/2", 7},    {"-5", -5},      {"", 0},           {"((7))", 7},   {"(0-2147483647-1)/(0-1)", -2147483648},
                 {"2147483647+1", -2147483648},   {"99999999999", 1215752191},      {"-(2+3)", -5}};
    for (auto& c : cases) EXPECT_EQ(rs.evalueexpressionsimple(c.text, 0, (int)strlen(c.text)), c.value) << c.text;
}

// A divisor is cut to an integer first: 7/2.9 is 7/2 = 3.5, and 1/0.5 divides by 0 and gives
// 100000000. An unreadable term, as in 2+x or 2 +3 with its space, makes the sum 0, while cos(x)
// is taken as cos(0) = 1.
GTEST_TEST(Expressions, ConstantFloatExpressions) {
    RSScript rs(true);
    struct {
        const char* text;
        float value;
    } cases[] = {{"", 0},        {"1/0.5", 100000000.f}, {"7/2.9", 3.5f},   {"8/2*2", 2},     {"2*3/4", 1.5f},
                 {"-2.5", -2.5f}, {"-(2+3)", -5},        {"-2*3", -6},       {"cos(0)", 1},   {"cos(0)+cos(0)", 2},
                 {"2+x", 0},      {"2 +3", 0},           {"cos(x)", 1},      {"8-2-1", 5},    {"8-2+1", 7},
                 {"-4+1", -3},    {"2.50", 2.5f},        {"1234567890.5", 1234567890.5f}};
    for (auto& c : cases) EXPECT_FLOAT_EQ(rs.evalueexpressionsimplefloat(c.text, 0, (int)strlen(c.text)), c.value) << c.text;
    EXPECT_FLOAT_EQ(rs.evalueexpressionsimplefloat("atn(1)", 0, 6), 0.7853982f);
    // This is pi / 180. The scale multiplies the argument of sin and divides the result of atn, so
    // 90 gives 1 and atn(1) becomes 0.785398 / 0.0174533 = 45.
    rs.unitScale = 0.017453292f;
    EXPECT_NEAR(rs.evalueexpressionsimplefloat("sin(90)", 0, 7), 1.0f, 1e-6);
    EXPECT_NEAR(rs.evalueexpressionsimplefloat("atn(1)", 0, 6), 45.0f, 1e-4);
}

// Start and length are changed in place to the part inside. For ((a)) they go from 0 and 5 to 2
// and 1. In (a)+(b) the first and last parentheses do not belong together, so nothing is removed.
GTEST_TEST(Expressions, EnclosingParentheses) {
    RSScript rs(true);
    struct {
        const char* text;
        bool removed;
        int start, length;
    } cases[] = {{"((a))", true, 2, 1}, {"(a)+(b)", false, 0, 7}, {"(a", true, 1, 0}, {"a", false, 0, 1}};
    for (auto& c : cases) {
        int s = 0, l = (int)strlen(c.text);
        EXPECT_EQ(rs.Evictprth(c.text, &s, &l), c.removed) << c.text;
        EXPECT_EQ(s, c.start) << c.text;
        EXPECT_EQ(l, c.length) << c.text;
    }
    // a row byte that is the code of '(' is no parenthesis
    const char t[] = {'(', 'T', '(', ')', 0};
    // Counted as a parenthesis, the row byte would leave two openings for one closing. Only the
    // outer pair goes, and T with its byte remains.
    int s = 0, l = 4;
    EXPECT_TRUE(rs.Evictprth(t, &s, &l));
    EXPECT_EQ(l, 2);
    s = 0, l = 7;
    EXPECT_EQ(rs.TraitementParenthesesOperations("(a)+(b)", &s, &l), 2u);
}

GTEST_TEST(Expressions, ItemByteLayouts) {
    // user function 200 (= 1 x 127 + 73) is "F" 129 201; member 5 is "~" 133, member 130 "@" 130
    std::string src = "struct wide\n{\n";
    // Member 130 has to exist, which takes 131 members.
    for (int i = 0; i < 131; i++) src += "float m" + std::to_string(i) + ";\n";
    src += "}\nstruct wide w;\n";
    for (int i = 0; i <= 200; i++) src += "void f" + std::to_string(i) + "()\n{\n}\n";
    src += "void LOOP()\n{\n}\n";
    Program p;
    std::vector<std::string> m;
    // Stops the test before the log is switched on, so there is nothing to undo on this path.
    ASSERT_TRUE(ReadProgramText(p, src, &m)) << Joined(m);
    Fonction* f = p.functions;
    f->nbGlobals = p.globalCount;
    ActiveDebug(2);
    SetDebugFileName("");
    // Kept as a string because the tree check further down reads it after other expressions have
    // been compiled.
    std::string call = f->RecursCompileSymbolicExpression("f200()");
    EXPECT_EQ(call, std::string("F\x81\xc9()"));
    EXPECT_EQ(std::string(f->RecursCompileSymbolicExpression("w.m5")), std::string("G\x80~\x85"));
    // 128 + 130 would not fit in one byte, so a high member number is written after @ as the plain
    // byte 0x82 = 130.
    EXPECT_EQ(std::string(f->RecursCompileSymbolicExpression("w.m130")), std::string("G\x80@\x82"));
    EXPECT_TRUE(DebugEntries().empty()) << Joined(DebugEntries());
    // and the trees read them back
    OpNode* n = f->NodeRecursEvalueSymbolicExpression(call.c_str(), 0, (int)call.size());
    EXPECT_EQ(n->kind, NODE_CALL);
    EXPECT_EQ(n->value, 200);
    FreeOpNode(n);
    std::string member = "G\x80@\x82";
    n = f->NodeRecursEvalueSymbolicExpression(member.c_str(), 0, (int)member.size());
    EXPECT_EQ(n->kind, NODE_GLOBAL_FIELD_FLOAT);
    EXPECT_EQ(n->field, 130);
    FreeOpNode(n);
    // Done by hand, since this test has no Fixture to do it.
    CleanDebug();
    ActiveDebug(0);
}
