// Scripts calling the text built-ins (string arrays, scanning, brackets, tokens, formatting,
// dictionaries), each case a script whose debug lines are compared whole; short destinations,
// slots, positions and counts past the storage are cut or refused (the address sanitizer run
// checks that nothing is touched outside).
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

void write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

const char* const GLOBALS =
    "char arr[64];\nchar s[64];\nchar d[96];\nchar tok[200];\nchar small[4];\nchar t1[16];\nchar t2[16];\n"
    "int n;\nint x;\nint y;\nfloat f;\nint ia[4];\nfloat fa[3];\n";

struct Case {
    const char* name;
    const char* loop;      // the body of LOOP
    const char* expected;  // the debug lines it prints
};

// Runs each case's body as a script's LOOP (bytecode, then native code) and compares its output.
void runCases(const char* file, const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const Case& c = cases[i];
        write(file, std::string(GLOBALS) + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + c.loop + "}\nvoid CLOSE()\n{\n}\n");
        for (const char* mode : {"", "--native"}) {
            std::vector<std::string> args = {"script", "run", file};
            if (*mode) args.push_back(mode);
            std::string out, err;
            EXPECT_EQ(cli_test::run(args, &out, &err), 0) << c.name << " " << mode << "\n" << out << err;
            // the debug counter goes on across runs: compare the texts after the numbers
            std::string texts;
            for (size_t at = 0; at < out.size();) {
                size_t e = out.find('\n', at);
                if (e == std::string::npos) e = out.size();
                const std::string line = out.substr(at, e - at);
                const size_t colon = line.find(": ");
                texts += (colon == std::string::npos ? line : line.substr(colon + 2)) + "\n";
                at = e + 1;
            }
            EXPECT_EQ(texts, c.expected) << c.name << " " << mode;
        }
    }
}

TEST(CliScriptTexts, StringArraysAndScanning)
{
    const Case cases[] = {
        {"slot search", "n = strGetNum(\"arr\", \"s\", 8, 0);\nx = strGetNum(\"arr\", \"nothing\", 8, 3);\n"
                        "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "-1 -666\n"},
        {"slots", "setString(arr, \"a\", 4, 0);\nsetString(arr, \"b\", 4, 1);\nsetString(arr, \"c\", 4, 2);\n"
                  "strLastString(\"arr\", \"s\", 4, 1, 3);\ndebug(s);\nn = getNum(arr, \"c\", 4, 3);\n"
                  "x = cmpString(arr, \"b\", 4, 1);\ny = strCmpString(\"arr\", \"b\", 4, 2);\n"
                  "get3Strings(arr, t1, t2, s, 4, 0);\nsprintf(d, \"%d %d %d %s%s%s\", n, x, y, t1, t2, s);\ndebug(d);\n",
         "b c \n2 0 -1 abc\n"},
        {"lines", "strcpy(s, \"\");\nstradd(s, 10);\nsprintfs(s, \"ab\");\nstradd(s, 13);\nstradd(s, 10);\n"
                  "stradd(s, 10);\nstradd(s, 10);\nsprintfs(s, \"cd\");\nn = strSetFormattedString(\"arr\", \"s\", 8);\n"
                  "getString(arr, t1, 8, 0);\ngetString(arr, t2, 8, 1);\ngetString(arr, small, 8, 2);\n"
                  "sprintf(d, \"%d [%s] [%s] [%s]\", n, t1, t2, small);\ndebug(d);\n",
         "3 [] [ab] [cd]\n"},
        {"fields", "strcpy(s, \"a,,b\");\nn = strSetFormattedStringChar(\"arr\", \"s\", 8, ',');\n"
                   "strcpy(s, \"a,\");\nx = strSetFormattedStringChar(\"arr\", \"s\", 8, ',');\n"
                   "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "3 1\n"},
        // more lines than slots: the 64-byte array takes 8 slots of 8 bytes, no more
        {"lines past the slots", "strcpy(s, \"\");\nfor (n = 0; n < 20; n++)\n{\nsprintfs(s, \"x\");\nstradd(s, 10);\n}\n"
                                 "n = strSetFormattedString(\"arr\", \"s\", 8);\nsprintf(d, \"%d\", n);\ndebug(d);\n",
         "8\n"},
        {"scan with a literal percent", "strscan(\"12 % 34\", \"%d %% %d\", \"x\", \"y\");\nsprintf(d, \"%d %d\", x, y);\ndebug(d);\n",
         "12 34\n"},
        {"scan into every kind", "strscan(\"7 2.5 word\", \"%d %f %s\", \"x\", \"f\", \"small\");\n"
                                 "sprintf(d, \"%d %.2f %s\", x, f, small);\ndebug(d);\n",
         "7 2.50 wor\n"},
        {"characters", "n = downChar(200);\nx = downChar(65);\ny = upChar(97);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                       "n = strChar(\"hello\", 'l');\nx = charString(\"hello\", 'z');\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "-56 97 65\n2 -1\n"},
        {"copy from an offset", "strcpy(t1, \"keep\");\nstrCopyOffset(t1, \"abc\", 3);\ndebug(t1);\n"
                                "strCopyOffset(t1, \"abcdef\", 2);\ndebug(t1);\n",
         "keep\ncdef\n"},
        {"word boundaries", "strcpy(s, \"abc def\");\nn = leftspacechar(\"s\", 5);\nx = rightspacechar(\"s\", 0);\n"
                            "y = leftspacechar(\"s\", 1000);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "4 3 4\n"},
        {"numbers back", "strcpy(s, \"  42 rest\");\nn = retrieveint(\"s\");\nf = strretrievefloat(\"0.25\");\n"
                         "sprintf(d, \"%d %.2f\", n, f);\ndebug(d);\n",
         "42 0.25\n"},
        {"clean and evaluate", "strcpy(s, \" 1 + 2 \");\nn = evalIntString(s);\nsprintf(d, \"%d [%s]\", n, s);\ndebug(d);\n"
                               "strcpy(s, \"a b\tc\");\nstrCleanString(\"s\");\ndebug(s);\n",
         "3 [1+2]\nabc\n"},
        {"array searches", "ia[0] = 5;\nia[1] = 7;\nfa[2] = 1.5;\nn = inIntArray(7, \"ia\", 4);\nx = inIntArray(7, \"ia\", 1);\n"
                           "y = inIntArray(7, \"ia\", 100000);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                           "n = inFloatApproxArray(1.5004, \"fa\", 3);\nx = inFloatArray(1.5, \"nothing\", 3);\n"
                           "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "1 -1 1\n2 -1\n"},
        {"next code line", "setString(arr, \"a\", 8, 0);\nsetString(arr, \"\", 8, 1);\nsetString(arr, \"c\", 8, 2);\n"
                           "setString(arr, \"\", 8, 3);\nn = nextcodeline(arr, 0, 8, 4);\nx = nextcodeline(arr, 2, 8, 4);\n"
                           "y = nextcodeline(arr, 2, 8, 100000);\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "2 -1\n"},
        // hostile slots: huge and negative slot numbers and sizes write nothing
        {"slots outside", "strcpy(small, \"ab\");\nsetString(small, \"zzzz\", 2, 1000000);\nsetString(small, \"zz\", -4, 0);\n"
                          "setString(small, \"zz\", 100000, -1);\ngetString(small, t1, 8, 3);\n"
                          "n = getNum(small, \"ab\", 2000000000, 2000000000);\nsprintf(d, \"%s %d\", small, n);\ndebug(d);\n",
         "ab 0\n"},
    };
    runCases("texts.kss", cases, sizeof cases / sizeof cases[0]);
}

TEST(CliScriptTexts, BracketsQuotesAndTokens)
{
    const Case cases[] = {
        {"parentheses", "n = strparentheses(\"a(b(c)d)e\", s);\ndebug(s);\nx = strparentheses(\"none\", s);\n"
                        "sprintf(d, \"%d [%s] %d\", n, s, x);\ndebug(d);\n",
         "b(c)d\n1 [] 1\n"},
        {"condition", "strparenthesesbool(\"if (a==b)&&(c) then\", s);\ndebug(s);\nstrparenthesesbool(\"x ( y\", s);\ndebug(s);\n",
         "(a==b)&&(c)\n(\n"},
        {"brackets", "strcpy(s, \"keep\");\nn = strbrackets(\"none\", s);\nx = strbrackets(\"x[1][2]\", t1);\n"
                     "sprintf(d, \"%d [%s] %d %s\", n, s, x, t1);\ndebug(d);\n"
                     "n = strbracketsoffset(\"x[ab]y[cd]\", 0, s);\nx = strbracketsoffset(\"x[ab]y[cd]\", 5, t1);\n"
                     "y = strbracketsoffset(\"x[ab]y[cd]\", 5000, t2);\nsprintf(d, \"%d %s %d %s %d\", n, s, x, t1, y);\ndebug(d);\n",
         "0 [] 1 1\n5 ab 10 cd 0\n"},
        {"quotes and intervals", "strcpy(t1, \"one \");\nstradd(t1, 34);\nsprintfs(t1, \"only\");\nn = strguillemets(t1, s);\nsprintf(d, \"%d [%s]\", n, s);\ndebug(d);\n"
                                 "strmatchingntervals(\"x<a>hello</a>\", s, \"<a>\", \"</a>\");\ndebug(s);\n"
                                 "n = strmatchingntervals(\"x<a>hello\", s, \"<a>\", \"</a>\");\nsprintf(d, \"%d [%s]\", n, s);\ndebug(d);\n",
         "1 []\nhello\n1 []\n"},
        {"tokens", "strcpy(s, \"say \\\"hello world\\\" f(1, 2)\");\nn = strdissociate(s, tok, 20);\n"
                   "getString(tok, t2, 20, 2);\nx = dissociatenostring(\"s\", \"tok\", 20);\ny = dissociatenoprth(\"s\", \"tok\", 20);\n"
                   "sprintf(d, \"%d %s %d %d\", n, t2, x, y);\ndebug(d);\n",
         "3 f(1, 2) 5 4\n"},
        {"comma tokens", "n = strdissociatecomma(\"a, b,,c\", 0, tok, 20);\ngetString(tok, t1, 20, 1);\n"
                         "sprintf(d, \"%d [%s]\", n, t1);\ndebug(d);\nn = strdissociate(\"   \", tok, 20);\n"
                         "x = strdissociatecomma(\"a,b\", 99999, tok, 20);\nsprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "3 [ b]\n0 0\n"},
        // tokens longer than their slot are cut; more tokens than the destination holds stop
        {"tokens past the destination", "n = strdissociate(\"abcdefgh ij kl mn\", small, 2);\nsprintf(d, \"%d %s\", n, small);\n"
                                        "debug(d);\nn = strdissociate(\"abcdefgh\", small, 100000);\nsprintf(d, \"%d %s\", n, small);\ndebug(d);\n",
         "2 a\n1 abc\n"},
        {"a name that finds nothing", "n = parentheses(\"nothing\", \"s\");\n", ""},
    };
    runCases("tokens.kss", cases, sizeof cases / sizeof cases[0] - 1);
    // The missing name raises its message and stops the run.
    write("tokens.kss", std::string(GLOBALS) + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + cases[7].loop + "}\nvoid CLOSE()\n{\n}\n");
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "run", "tokens.kss"}, &out, &err), 1);
    EXPECT_NE(err.find("Error in scan format variables."), std::string::npos) << out << err;
}

TEST(CliScriptTexts, FormattingComparisonsAndDictionaries)
{
    const Case cases[] = {
        {"numbers", "strcpy(s, \"\");\nn = addStrInt(s, 0, -12);\nsprintf(d, \"%d %s\", n, s);\ndebug(d);\n"
                    "strcpy(s, \"ab\");\nn = addStrEngInt(s, 2, 5);\nsprintf(d, \"%d %s\", n, s);\ndebug(d);\n"
                    "setStrFloat(s, 1.5);\ndebug(s);\nsetStrEngFloat(s, 1.5);\ndebug(s);\nstrcpy(s, \"v=\");\nsprintff(s, 1.5);\n"
                    "sprintfd(s, 7);\ndebug(s);\nsetStrInt(s, 42);\nsetStrEngInt(t1, -3);\nsprintf(d, \"%s %s\", s, t1);\ndebug(d);\n",
         "3 -12\n5 ab(5)\n1.50000\n(1.50000)\nv=1.5007\n42 (-3)\n"},
        {"percent copied as it stands", "strset(s, \"%d\");\ndebug(s);\n", "%d\n"},
        {"short destinations", "strset(small, \"abcdefghij\");\ndebug(small);\nsprintfs(small, \"zzz\");\ndebug(small);\n"
                               "setStrFloat(small, 123.25);\ndebug(small);\nn = addStrInt(small, 2, 12345);\n"
                               "x = addStrInt(small, 400, 1);\ny = addStrInt(small, -1, 1);\nsprintf(d, \"%s %d %d %d\", small, n, x, y);\ndebug(d);\n",
         "abc\nabc\n123\n121 3 400 -1\n"},
        {"comparisons", "n = strcompareofs(\"abcdef\", 2, \"cd\");\nx = strcompareofs(\"abcdef\", 2, \"cdx\");\n"
                        "y = strcompareofs(\"abc\", 50, \"c\");\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                        "n = strcompare(\"abc\", \"abc\");\nx = strcompare(\"abc\", \"abd\");\nif (x < 0)\n{\nx = -1;\n}\n"
                        "sprintf(d, \"%d %d\", n, x);\ndebug(d);\n",
         "1 0 0\n0 -1\n"},
        {"longest word", "setString(arr, \"let\", 8, 0);\nsetString(arr, \"lett\", 8, 1);\nsetString(arr, \"letter\", 8, 2);\n"
                         "n = strarraycompare(\"letter\", 0, arr, 3, 8);\nsetString(arr, \"a\", 8, 0);\nsetString(arr, \"b\", 8, 1);\n"
                         "x = strarraycompare(\"letter\", 0, arr, 2, 8);\ny = strarraycompare(\"letter\", 0, arr, 1000000, 8);\n"
                         "sprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "2 -1 2\n"},
        {"dictionaries", "initDico(3);\nsetMotDico(3, \"key\", 7);\nn = getMotDico(3, \"key\");\nx = getMotDico(3, \"ke\");\n"
                         "sprintf(d, \"%d %d\", n, x);\ndebug(d);\nn = getTruncMotDicoOfs(3, \"keys\", 0);\n"
                         "x = getTruncMotDicoOfs(3, \"kex\", 0);\ny = getMotDicoOfs(3, \"a key\", 2);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n"
                         "n = getMotDico(9, \"key\");\nx = getMotDico(64, \"key\");\ny = getMotDico(-1, \"key\");\n"
                         "setMotDico(-5, \"key\", 1);\ninitDico(100);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "7 -1\n7 -1 7\n-1 -1 -1\n"},
        {"word lists", "setString(arr, \"a\", 8, 0);\nsetString(arr, \"b\", 8, 1);\nsetString(arr, \"a\", 8, 2);\n"
                       "initArrayDico(5, arr, 3, 8);\nn = getMotDico(5, \"a\");\nx = getStringDico(5, arr, 8, 1);\n"
                       "y = getStringDico(5, arr, 8, 99);\nsprintf(d, \"%d %d %d\", n, x, y);\ndebug(d);\n",
         "2 1 -1\n"},
    };
    runCases("format.kss", cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
