// The constant expression and condition evaluators, the texture usage scan and the grouped
// keyword reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "script/keywordreader.h"
#include "script/reader_script.h"
#include "script/texturescan.h"

namespace {

float value(const char* t) { return RSS.evalueexpressionsimplefloat(t, 0, (int)strlen(t)); }
bool condition(const char* t) { return RSS.evaluebooleanexpressionsimple(t, 0, (int)strlen(t)); }
bool basic(const char* t) { return RSS.evaluebooleanexpressionsimplebasic(t, 0, (int)strlen(t)); }

// Writes a text file with CR LF line ends (the line reader splits at carriage returns).
void write(const char* path, const std::string& text) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    FILE* f = fopen(path, "wb");
    fwrite(crlf.data(), 1, crlf.size(), f);
    fclose(f);
}

}  // namespace

GTEST_TEST(ConstantEvaluators, ExpressionsAndConditions) {
    EXPECT_EQ(value(""), 0.f);
    EXPECT_EQ(value("1/0.5"), 100000000.f);
    EXPECT_FLOAT_EQ(value("7/2.9"), 3.5f);
    EXPECT_EQ(value("8/2*2"), 2.f);
    EXPECT_EQ(value("2*3/4"), 1.5f);
    EXPECT_EQ(value("-2.5"), -2.5f);
    EXPECT_EQ(value("-(2+3)"), -5.f);
    EXPECT_EQ(value("-2*3"), -6.f);
    EXPECT_EQ(value("cos(0)"), 1.f);
    EXPECT_FLOAT_EQ(value("atn(1)"), 0.7853982f);
    EXPECT_EQ(value("cos(0)+cos(0)"), 2.f);
    EXPECT_EQ(value("2+x"), 0.f);
    EXPECT_EQ(value("2 +3"), 0.f);
    EXPECT_EQ(value("cos(x)"), 1.f);
    float keep = RSS.unitScale;
    RSS.unitScale = 0.017453292f;
    EXPECT_NEAR(value("sin(90)"), 1.f, 1e-6f);
    EXPECT_NEAR(value("atn(1)"), 45.f, 1e-4f);
    RSS.unitScale = keep;

    EXPECT_FALSE(condition(""));
    EXPECT_TRUE(condition("5"));
    EXPECT_TRUE(condition("0"));
    EXPECT_TRUE(condition("2+3"));
    EXPECT_TRUE(condition("0.5==0.7"));
    EXPECT_FALSE(condition("1.5!=1.2"));
    EXPECT_TRUE(condition("0.5<0.7"));
    EXPECT_FALSE(condition("1<2&&3>4"));
    EXPECT_TRUE(condition("1>2||3<4"));
    EXPECT_FALSE(condition("1>2&&3<4||1<2"));
    EXPECT_TRUE(condition("3<=3"));
    EXPECT_FALSE(condition("4>=5"));
    EXPECT_TRUE(basic("3<=3"));
    EXPECT_FALSE(basic("4>=5"));
    EXPECT_TRUE(basic("2=2&1<2"));
    EXPECT_FALSE(basic("2==2"));
    EXPECT_FALSE(condition("1<a"));

    int start = 0, length = 9;
    EXPECT_EQ(RSS.TraitementParenthesesOperations3("((1+2)<3)", &start, &length), 1u | 2u << 4);
    EXPECT_TRUE(isAtan("atn(1)"));
    EXPECT_FALSE(isCos("co"));
    EXPECT_EQ(_i_abs(-4), 4);
}

GTEST_TEST(TextureScan, LiteralTexturesOfKnownBuiltIns) {
    const char* script =
        "int t = 9;\n"
        "struct s\n{\nint a;\n}\n"
        "void LOOP()\n{\n"
        "    QuadNA(3, 0, 0, 1, 1);\n"
        "setTexture(0,12);\n"
        "quadZ( 7 ,1);\n"
        "Quad(t, 1);\n"
        "Quad(2+1, 1);\n"
        "Quad(-4, 1);\n"
        "n = getTextureX(5);\n"
        "QUADNA(20);\n"
        "Quad(448);\n"
        "setShaderTexture(0,);\n"
        "// QuadNA(30);\n"
        "quadZ(31) # comment\n"
        "/* QuadNA(32); */\n"
        "peekR(40, 1, 1)\n"
        "}\n";
    ParseScriptForTextureUsage(script);
    std::string marked;
    for (int i = 0; i < SCRIPT_TEXTURE_FLAGS; i++)
        if (tab_textures_used_in_script[i]) marked += std::to_string(i) + " ";
    EXPECT_EQ(marked, "0 3 7 12 ");
    EXPECT_EQ(n_fn_in_search, 64);
    EXPECT_EQ(CheckNumber("123"), 123);
    EXPECT_EQ(CheckNumber("1a"), -1);
    EXPECT_EQ(CheckNumber(""), 0);
    // the search table refuses rows past its room
    init_fn_in_search();
    for (int i = 0; i < FN_IN_SEARCH_ROWS + 5; i++) add_fn_in_search("x", 0);
    EXPECT_EQ(n_fn_in_search, FN_IN_SEARCH_ROWS);
    EXPECT_EQ(get_fn_in_search("x(1);"), 0);
    EXPECT_EQ(get_fn_in_search("x_y(1);"), -1);
}

// The textures named in functions written on one line, several to a line or with their braces on
// their statements' lines, are all found: none after the first such function is taken as unused.
GTEST_TEST(TextureScan, OneLineFunctionsAreScannedWhole) {
    const struct {
        const char* script;
        const char* marked;
    } cases[] = {
        {"void OPEN() { Quad(1, 0); }\nvoid LOOP() { Quad(2, 0); } void f() { setTexture(0, 3); }\n"
         "void CLOSE() { quadZ(4, 1); }",
         "1 2 3 4 "},
        {"void LOOP() {\n    Quad(5, 1);\n}\nvoid CLOSE()\n{\nQuad(6, 1);\n}", "5 6 "},
        {"void LOOP() { if (a) { Quad(7, 1); } else { Quad(8, 1); } } void f() { Quad(9, 1); }", "7 8 9 "},
        {"void f() { int i;\n    Quad(10, 1); }\nvoid LOOP() { Quad(11, 1); }", "10 11 "},
        {"struct s\n{\nint a;\n}\nvoid f() { Quad(12, 1); } void LOOP() { Quad(13, 1); }", "12 13 "},
        {"void LOOP() { Quad(14, 1); // }\n    Quad(15, 1); }\nvoid f() { Quad(16, 1); }", "14 15 16 "},
        {"void LOOP() { print(\"}\"); Quad(17, 1); } void f() { int t[2] = {1, 2}; Quad(18, 1); }", "17 18 "},
    };
    for (auto& c : cases) {
        ParseScriptForTextureUsage(c.script);
        std::string marked;
        for (int i = 0; i < SCRIPT_TEXTURE_FLAGS; i++)
            if (tab_textures_used_in_script[i]) marked += std::to_string(i) + " ";
        EXPECT_EQ(marked, c.marked) << c.script;
    }
}

GTEST_TEST(KeywordReader, GroupsSubGroupsAndColumns) {
    int32_t shadow = -1, shadowX = -1, size = -1, sub[4] = {-1, -1, -1, -1}, list[3 * 32];
    for (int32_t& x : list) x = 99;
    char* name = nullptr;
    ElsQuad quad[1] = {{{0, 0, 0, 0}}};
    ElsQuad loose[1] = {{{0, 0, 0, 0}}};
    ElsArea area[4] = {};
    els table[] = {
        {ELS_GROUP, "FONT", nullptr, nullptr, nullptr, nullptr},
        {ELS_INT, "SHADOW", nullptr, &shadow, nullptr, nullptr},
        {ELS_INT, "SHADOW_X", nullptr, &shadowX, nullptr, nullptr},
        {ELS_INT, "SIZE", nullptr, &size, nullptr, nullptr},
        {ELS_TEXT, "NAME", &name, nullptr, nullptr, nullptr},
        {ELS_QUAD, "QUAD", nullptr, nullptr, nullptr, quad},
        {ELS_QUAD, "LOOSE", nullptr, nullptr, nullptr, loose},
        {ELS_SUBGROUP, "GLYPH", nullptr, nullptr, nullptr, nullptr},
        {ELS_INT, "CODE", nullptr, sub, nullptr, nullptr},
        {ELS_INT_LIST, "KERN", nullptr, list, nullptr, nullptr},
        {ELS_PAGE_BOX, "PAGE", nullptr, nullptr, area, nullptr},
        {ELS_SUBGROUP_END, nullptr, nullptr, nullptr, nullptr, nullptr},
        {ELS_GROUP_END, nullptr, nullptr, nullptr, nullptr, nullptr},
        {ELS_END, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    write("font.txt",
          "# a description\n"
          "junk FONT\n{\n"
          "SHADOW_X=3\n"
          "SHADOW = 5\n"
          "SIZEX=7\n"
          "NAME = \"Sans Serif\" # trailing\n"
          "QUAD=(1,2,3,4)\n"
          "LOOSE= (5,6,7,8)\n"
          "GLYPH:2\n{\n"
          "CODE = 65\n"
          "KERN = 4,5,6\n"
          "PAGE=(10,20),(30,40)\n"
          "}\n"
          "GLYPH:1\n{\nKERN = 4\n}\n"
          "GLYPH:100000\n{\nCODE = 1\n}\n"
          "SIZE=3 }\n"
          "SIZE=100\n");
    REMAPPAGEX = 10;
    REMAPPAGEY = 0;
    SIZE_TEXTURE = 2.0f;
    ReadScript(table, "font.txt");
    EXPECT_EQ(shadowX, 3);
    EXPECT_EQ(shadow, 5);
    EXPECT_EQ(size, 3);  // SIZEX=7 is a SIZE line; the closing brace on "SIZE=3 }" ends the group
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Sans Serif");
    EXPECT_EQ(quad[0].v[3], 4.f);
    EXPECT_EQ(loose[0].v[0], 0.f);  // a blank before '(' stores nothing
    EXPECT_EQ(sub[2], 65);
    EXPECT_EQ(list[64], 4);
    EXPECT_EQ(list[66], 6);
    EXPECT_EQ(list[67], -1);
    EXPECT_EQ(list[32], 99);  // "4" alone stores nothing
    EXPECT_EQ(area[2].page_box_set, 1);
    EXPECT_EQ(area[2].page_box[2], 10.f);  // (30 - 10) / 2
    EXPECT_EQ(nlist_chaine_readscript, 1);
    FreeScript();
    EXPECT_EQ(nlist_chaine_readscript, 0);
    // a missing file reads nothing
    shadow = -1;
    ReadScript(table, "missing.txt");
    EXPECT_EQ(shadow, -1);
    REMAPPAGEX = 0;
    SIZE_TEXTURE = 1.0f;
}
