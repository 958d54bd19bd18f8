#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "script/reader_script.h"

namespace {

std::string cleaned(void (RSScript::*fn)(char*), const std::string& in) {
    RSScript rs(true);
    char buf[512];
    snprintf(buf, sizeof(buf), "%s", in.c_str());
    (rs.*fn)(buf);
    return buf;
}

}  // namespace

GTEST_TEST(Toolkit, Cleaning) {
    struct Case {
        void (RSScript::*fn)(char*);
        const char* in;
        const char* out;
    } cases[] = {
        {&RSScript::rs_str_clean, "a = \"x y\" ;", "a=\"x y\";"},
        {&RSScript::rs_str_clean, "a\\nb", "a\r\nb"},
        {&RSScript::rs_str_clean, "x\t=\r\n'a b'", "x='a b'"},
        {&RSScript::rs_str_clean, "s = \"a\\\"b c\"", "s=\"a\\\"b c\""},
        {&RSScript::rs_str_clean_gui, "f( \"a\tb\" , 1 )", "f(\"a\tb\",1)"},
        {&RSScript::rs_str_clean2, "a\tb c\r\n", "a b c"},
        {&RSScript::rs_str_clean21, "\t\tx\ty z", "x y z"},
        {&RSScript::rs_str_clean00, "int a = f ( 1 ) ;", "int a =f(1);"},
        {&RSScript::rs_str_cleat_char10, "a\r\nb", "a\rb"},
    };
    for (auto& c : cases) EXPECT_EQ(cleaned(c.fn, c.in), c.out) << c.in;
}

GTEST_TEST(Toolkit, MatchingAndApproximateErrors) {
    RSScript rs(true);
    EXPECT_TRUE(rs.rs_str_match("abc", ""));
    EXPECT_FALSE(rs.rs_str_match("ab", "abc"));
    EXPECT_EQ(rs.rs_i_str_match("xxabc", "abc"), 2);
    EXPECT_EQ(rs.rs_str_match_approx_err("abcd", "abxd"), 1);
    EXPECT_EQ(rs.rs_str_match_approx_err("abxcd", "abcd"), 0);
    EXPECT_EQ(rs.rs_str_match_approx_err("ab", "abc"), 10000);
    EXPECT_EQ(rs.rs_str_match_approx_err("abc", ""), 0);
    EXPECT_TRUE(rs.rs_str_match_approx("counter", "cuonter"));
    EXPECT_FALSE(rs.rs_str_match_gui("\"abc\"", "abc"));
    EXPECT_TRUE(rs.rs_str_match_gui("x\"abc\"abc", "abc"));
    EXPECT_TRUE(rs.rs_str_matching(" \tpr int x", "printx"));
    EXPECT_TRUE(rs.rs_str_matchtab("a b\tc", "b"));
}

GTEST_TEST(Toolkit, Operators) {
    RSScript rs(true);
    EXPECT_EQ(rs.rs_str_return_operator("a=b;"), 12);
    EXPECT_EQ(rs.rs_str_return_operator("a+=1;"), 8);
    EXPECT_EQ(rs.rs_str_return_operator("a++;"), 6);
    EXPECT_EQ(rs.rs_str_return_operator("a=b"), -1);
    EXPECT_EQ(rs.rs_str_test_operateur("f(\"a=b\");"), -1);
    EXPECT_EQ(rs.rs_str_return_operator_if("a!=b"), 0);
    EXPECT_EQ(rs.rs_str_return_operator_if("a<=b"), 2);
    struct {
        const char* in;
        const char* left;
        const char* right;
    } lr[] = {{"  x+=3;", "x", "3"}, {"t[i]=a*b;", "t[i]", "a*b"}, {"k++;", "k", "++;"}};
    for (auto& c : lr) {
        char* l = rs.rs_str_return_operator_left(c.in);
        EXPECT_STREQ(l, c.left);
        free(l);
    }
    char* r = rs.rs_str_return_operator_right("x+=3;");
    EXPECT_STREQ(r, "3");
    free(r);
    struct {
        const char* in;
        const char* left;
        const char* right;
    } cmp[] = {{"a<=b", "a", "b"}, {"a==-1", "a", "-1"}, {"a!=b", "a", "b"}, {"x>y", "x", "y"}};
    for (auto& c : cmp) {
        char* l = rs.rs_str_return_operator_left2(c.in);
        char* rr = rs.rs_str_return_operator_right2(c.in);
        EXPECT_STREQ(l, c.left) << c.in;
        EXPECT_STREQ(rr, c.right) << c.in;
        free(l);
        free(rr);
    }
}

GTEST_TEST(Toolkit, RangeSearchesStepOverBuiltinRows) {
    RSScript rs(true);
    // 'T' followed by the row byte '+' (43): that byte is no operator
    char t[] = {'T', '+', '-', 'a', 0};
    EXPECT_EQ(rs.poslenrs_str_char(t, 0, 4, '+'), -1);
    EXPECT_EQ(rs.poslenrs_str_char(t, 0, 4, '-'), 2);
    EXPECT_EQ(rs.poslenrs_str_char2("a-b+c", 0, 5, '+', '-'), -9999);
    EXPECT_EQ(rs.poslenrs_str_char_prths("f(a(b))c", 0, 8), 6);
    EXPECT_EQ(rs.poslenrs_str_chartutu("a(b)", 0, 4, '('), 1);
    EXPECT_EQ(rs.poslenrs_str_charX("a(b)", 0, 4, '('), -1);
    EXPECT_EQ(rs.rs_str_char_prths_guil("f(a,b),c", ','), 6);
    EXPECT_EQ(rs.rs_str_char_prths_guil("\"(\",x", ','), 3);
    EXPECT_EQ(rs.rs_str_char_gui("'a;' ;", ';'), 5);
    EXPECT_EQ(rs.rs_str_char_gui2("{a,b},c", ','), 5);
    EXPECT_EQ(rs.rs_str_char_fn_left("x = f(a(1), b);"), 5);
    EXPECT_EQ(rs.rs_str_char_fn_left("x"), -1);
}

GTEST_TEST(Toolkit, PairExtraction) {
    RSScript rs(true);
    EXPECT_STREQ(rs.rs_str_return_parentheses("if (a(b) && \")\")"), "a(b) && \")\"");
    EXPECT_EQ(rs.rs_str_return_parentheses("f(a"), nullptr);
    EXPECT_STREQ(rs.rs_str_parentheses_return_str("f(a(b)c)"), "a(b");
    EXPECT_EQ(rs.rs_str_parentheses_return_str3("f(a;b)"), nullptr);
    EXPECT_STREQ(rs.rs_str_return_guillemet("x = \"a\\nb\\t\\\"c\";"), "a\r\nb\t\\\"c");
    EXPECT_STREQ(rs.rs_str_apostrophes_return_str("\"a\\\"b\\'c\""), "a\"b'c");
    EXPECT_STREQ(rs.rs_str_return_crochets("a[b[1]+2]"), "b[1]+2");
    EXPECT_STREQ(rs.rs_str_return_crochets_dim2("g[3][4];"), "4");
    EXPECT_EQ(rs.rs_str_return_crochets_dim2("g[3];"), nullptr);
    int b, d;
    rs.rs_str_interval_get("v.x", &b, &d);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(d, 1);
    rs.rs_str_interval_get("t[a.b].c", &b, &d);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(d, 6);
    rs.rs_str_interval_get("t[2]", &b, &d);
    EXPECT_EQ(d, -1);
    float* v = rs.rs_str_get_vector("1.5,2");
    EXPECT_FLOAT_EQ(v[0], 1.5f);
    EXPECT_FLOAT_EQ(v[1], 2.f);
    EXPECT_FLOAT_EQ(v[2], 0.f);
    int pos = 0;
    EXPECT_STREQ(rs.rs_str_parse_char("a,b", &pos, ','), "a");
    EXPECT_STREQ(rs.rs_str_parse_char("a,b", &pos, ','), "b");
    EXPECT_EQ(rs.rs_str_parse_char("a,b", &pos, ','), nullptr);
}

GTEST_TEST(Toolkit, ValidityTests) {
    RSScript rs(true);
    struct {
        const char* s;
        int expected;
    } cases[] = {{"x = f(1);", 0}, {"a[1;", -1}, {"f(\"ab);", -2}, {"f('a);", -3}, {"f((1);", -4},
                 {"x = (1;", -4}, {"s = \"a\\\"b\";", 0}};
    for (auto& c : cases) EXPECT_EQ(rs.BadUseFunction(c.s), c.expected) << c.s;
    EXPECT_TRUE(rs.rs_str_parentheses("(a+b)"));
    EXPECT_FALSE(rs.rs_str_parentheses("(a)+(b)"));
    EXPECT_TRUE(rs.rs_str_is_parentheses_englobant("("));
    EXPECT_TRUE(rs.rs_str_text_void(" \t\n"));
    EXPECT_FALSE(rs.rs_str_text_void("\r"));
    EXPECT_TRUE(rs.rs_str_is_end("x}"));
    EXPECT_FALSE(rs.rs_str_is_end("\"}\""));
}

GTEST_TEST(Toolkit, CnvReadableForm) {
    char out[256];
    const char in[] = {'F', (char)129, (char)130, '(', 'V', (char)128, ')', '+', 'Y', '(', 'T', 5, ')', 0};
    RSScript::cnv(in, out);
    EXPECT_STREQ(out, "F129(V0)+Sqrt(T133)");
    const char lit[] = {'"', 'V', 'W', '"', 'W', 0};
    RSScript::cnv(lit, out);
    EXPECT_STREQ(out, "\"VW\"Sin");
}

GTEST_TEST(Toolkit, TemporaryStringsAreFreedTogether) {
    RSScript rs(true);
    for (int i = 0; i < 20000; i++) rs.memstring();  // past the table: it grows
    EXPECT_EQ(rs.nbTabStrings, 20000);
    rs.ResetTabStrings();
    EXPECT_EQ(rs.nbTabStrings, 0);
    EXPECT_STREQ(rs.rs_str_add("ab", "cd"), "abcd");
}

GTEST_TEST(Toolkit, ForHeaderAndDefinitionScans) {
    RSScript rs(true);
    struct {
        const char* header;
        const char* var;
        const char* start;
        const char* cond;
        const char* step;
    } cases[] = {{"i = 0; i < 10; i--", "i", "0", "i<10", "--"},
                 {"i=0;i<100;i += 10", "i", "0", "i<100", "+=10"},
                 {"k=n;k>0;k-=2", "k", "n", "k>0", "-=2"},
                 {"j=0;j<3;j=j+1", "j", "0", "j<3", "+=1"},
                 {"j=0;j<30;j = 12 + j", "j", "0", "j<30", "+=12"},
                 {"j=9;j>0;j=j-3", "j", "9", "j>0", "-=3"},
                 {"j=0;j<3;++j", "j", "0", "j<3", "++"},
                 {"a[1]=0;a[1]<5;a[1]++", "a[1]", "0", "a[1]<5", "++"},
                 {"j=0;j<3;", "j", "0", "j<3", ""}};
    for (auto& c : cases) {
        char h[256];
        snprintf(h, sizeof(h), "%s", c.header);
        char *v, *s, *cd, *st;
        ASSERT_TRUE(rs.rs_scan_fornext(h, &v, &s, &cd, &st)) << c.header;
        EXPECT_STREQ(v, c.var);
        EXPECT_STREQ(s, c.start);
        EXPECT_STREQ(cd, c.cond);
        EXPECT_STREQ(st, c.step);
        free(v), free(s), free(cd), free(st);
    }
    char bad[] = "i<10";
    char *v, *s, *cd, *st;
    EXPECT_FALSE(rs.rs_scan_fornext(bad, &v, &s, &cd, &st));
    EXPECT_FALSE(rs.forStepRefused);
    // Third clauses that are no constant step of the loop variable are refused, never taken as a
    // loop that does not move.
    for (const char* header : {"j=0;j<3;j+1", "j=0;j<3;k++", "j=0;j<3;j=k+1", "x=0;x<1;x+=0.5", "j=0;j<9;j*=2",
                               "j=0;j<9;j=j*2", "j=0;j<9;j+=n", "j=0;j<9;j+=1234567890", "j=0;j<9;j=j+1+1"}) {
        char h[256];
        snprintf(h, sizeof(h), "%s", header);
        EXPECT_FALSE(rs.rs_scan_fornext(h, &v, &s, &cd, &st)) << header;
        EXPECT_TRUE(rs.forStepRefused) << header;
    }
    // a type word starts a word: an identifier ending in one is a variable
    for (const char* assignment : {"y = paint (b);", "cint = 7;", "afloat = 2;", "x = achar + 1;", "Zhash = 0;"})
        EXPECT_FALSE(RSScript::Definition(assignment)) << assignment;
    for (const char* declaration : {"int cint;", "unsigned int x;", "int\tn;", "x=1;int y;", "\tchar c;"})
        EXPECT_TRUE(RSScript::Definition(declaration)) << declaration;
    EXPECT_TRUE(RSScript::Definition("float\tx;"));
    EXPECT_FALSE(RSScript::Definition("s = \"int \";"));
    EXPECT_FALSE(RSScript::IsAFonctionDefined("int f(int a)"));
    EXPECT_FALSE(RSScript::IsAFonctionDefined("int x = g();"));
    EXPECT_TRUE(RSScript::IsAFonctionDefined("void f()"));
    char lit[] = "x = 'A'; s = \"'B'\";";
    cnv_char_from_apostrophes(lit);
    EXPECT_STREQ(lit, "x = 65; s = \"'B'\";");
}
