// The scene scripts' built-in table: its layout and counts, the names that stand on two rows, the
// variable section read and written from scripts, the entries built so far, the unbuilt entries'
// run-time error, and the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "animation/anim.h"
#include "core/framestate.h"
#include "media/script_media.h"
#include "mesh/generator.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/builtin_rows.h"
#include "scriptlib/entries.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_emission.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_vars.h"

namespace {

std::string nameOf(const char* prototype) {
    std::string p(prototype);
    size_t open = p.find('(');
    size_t start = p.find_last_of(" *=\t", open);
    return p.substr(start + 1, open - start - 1);
}

std::vector<std::string> parametersOf(const char* prototype) {
    std::string p(prototype);
    size_t open = p.find('(');
    std::string list = p.substr(open + 1, p.size() - open - 2);
    std::vector<std::string> out;
    std::stringstream s(list);
    std::string item;
    while (std::getline(s, item, ',')) out.push_back(item);
    return out;
}

// Compiles and runs a script against Translate; the compile messages (empty: it ran), the output
// and whether the run ended without a pending run-time error (which is then cleared).
struct ScriptRun {
    std::vector<std::string> messages;
    std::string output;
    bool clean = false;
    std::string error, errorFunction;
};

ScriptRun run(const std::string& source, int frames = 1) {
    ScriptRun r;
    Program p;
    r.messages = CompileSceneScript(&p, source);
    if (!r.messages.empty()) return r;
    testing::internal::CaptureStdout();
    r.clean = RunSceneScript(&p, frames);
    fflush(stdout);
    r.output = testing::internal::GetCapturedStdout();
    if (const char* e = SCRIPT_RUNTIME_ERROR.load()) r.error = e;
    if (const char* f = SCRIPT_RUNTIME_ERROR_FN.load()) r.errorFunction = f;
    ClearScriptRuntimeError();
    return r;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

}  // namespace

GTEST_TEST(Translate, LayoutAndCounts) {
    InitTranslate();
    EXPECT_EQ(Translate[0].kind, Entier);
    EXPECT_STREQ(Translate[0].text, "");
    EXPECT_EQ(Translate[0].intPtr, nullptr);
    int ints = 0, floats = 0;
    for (int i = 1; i < 200; i++) {
        ASSERT_NE(Translate[i].text, nullptr) << i;
        if (Translate[i].kind == Entier) {
            ints++;
            EXPECT_NE(Translate[i].intPtr, nullptr) << i;
        } else if (Translate[i].kind == Flottant) {
            floats++;
            EXPECT_NE(Translate[i].floatPtr, nullptr) << i;
        }
    }
    EXPECT_EQ(ints, 190);
    EXPECT_EQ(floats, 9);
    EXPECT_EQ(Translate[200].kind, -1);
    EXPECT_EQ(Translate[200].text, nullptr);
    EXPECT_EQ(Translate[3256].kind, -1);

    std::map<int, int> kinds, groups, perCount, variadicByGroup, unsettledByGroup;
    std::map<std::string, int> types;
    std::map<std::pair<int, int>, int> groupKinds;
    size_t longest = 0;
    std::string longestName;
    for (int i = 0; i < BUILTIN_ROW_COUNT; i++) {
        const BuiltinRow& r = BUILTIN_ROWS[i];
        const TranslationVars& t = Translate[BUILTIN_FIRST_ROW + i];
        ASSERT_EQ(r.position, BUILTIN_FIRST_ROW + i);
        ASSERT_EQ(t.kind, Proc);
        ASSERT_EQ(t.text, r.prototype);
        EXPECT_EQ(t.intPtr, nullptr);
        EXPECT_EQ(t.floatPtr, nullptr);
        EXPECT_EQ((t.intEntry != nullptr) + (t.floatEntry != nullptr) + (t.programEntry != nullptr), 1) << r.prototype;
        EXPECT_EQ(r.entryKind == BUILTIN_FN, t.intEntry != nullptr);
        EXPECT_EQ(r.entryKind == BUILTIN_FFN, t.floatEntry != nullptr);
        kinds[r.entryKind]++;
        groups[r.group]++;
        groupKinds[{r.group, r.entryKind}]++;
        // the prototype's form: value word of the entry kind, one "(", ")" last, its own characters
        std::string p(r.prototype);
        EXPECT_EQ(p.rfind(r.entryKind == BUILTIN_FFN ? "float " : "int ", 0), 0u) << p;
        EXPECT_EQ(std::count(p.begin(), p.end(), '('), 1) << p;
        EXPECT_EQ(p.back(), ')') << p;
        EXPECT_EQ(p.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ *,.()"),
                  std::string::npos)
            << p;
        if (p.size() > longest) longest = p.size(), longestName = nameOf(r.prototype);
        std::vector<std::string> params = parametersOf(r.prototype);
        if (!r.settled) {
            EXPECT_EQ(p.find("(...)"), p.size() - 5) << p;
            unsettledByGroup[r.group]++;
            continue;
        }
        if (params.size() == 1 && params[0] == "...") {
            variadicByGroup[r.group]++;
            continue;
        }
        perCount[(int)params.size()]++;
        for (const std::string& x : params) types[x.compare(0, 4, "char") == 0 ? "char" : x.substr(0, x.find(' '))]++;
    }
    EXPECT_EQ(kinds[BUILTIN_FN], 2768);
    EXPECT_EQ(kinds[BUILTIN_FFN], 220);
    EXPECT_EQ(kinds[BUILTIN_PFN], 67);
    EXPECT_EQ(groups, (std::map<int, int>{{38, 21}, {47, 54}, {48, 76}, {49, 115}, {50, 53}, {51, 340}, {52, 467},
                                          {53, 291}, {54, 771}, {55, 293}, {56, 574}}));
    EXPECT_EQ(groupKinds[std::make_pair(38, (int)BUILTIN_FFN)], 21);
    EXPECT_EQ(groupKinds[std::make_pair(48, (int)BUILTIN_FFN)], 1);
    EXPECT_EQ(groupKinds[std::make_pair(49, (int)BUILTIN_FFN)], 10);
    EXPECT_EQ(groupKinds[std::make_pair(50, (int)BUILTIN_FN)], 20);
    EXPECT_EQ(groupKinds[std::make_pair(50, (int)BUILTIN_PFN)], 32);
    EXPECT_EQ(groupKinds[std::make_pair(55, (int)BUILTIN_PFN)], 1);
    EXPECT_EQ(groupKinds[std::make_pair(56, (int)BUILTIN_PFN)], 34);
    EXPECT_EQ(variadicByGroup, (std::map<int, int>{{52, 8}, {54, 2}, {56, 23}}));
    // rows whose parameter list is not settled yet: most of 52 and the first share of 53
    EXPECT_EQ(unsettledByGroup, (std::map<int, int>{{52, 336}, {53, 131}}));
    // rows by number of parameters: never more than documented, and the rows without a list make
    // up exactly the shortfall
    const std::map<int, int> documented = {{0, 400}, {1, 888}, {2, 730}, {3, 454}, {4, 228}, {5, 112}, {6, 55}, {7, 48},
                                           {8, 29},  {9, 39},  {10, 14}, {11, 8},  {12, 9},  {13, 3},  {14, 2}, {16, 3}};
    int shortfall = 0;
    for (auto& d : documented) {
        EXPECT_LE(perCount[d.first], d.second) << d.first << " parameters";
        shortfall += d.second - perCount[d.first];
    }
    for (auto& c : perCount) EXPECT_TRUE(documented.count(c.first)) << c.first;
    EXPECT_EQ(shortfall, 467);
    const std::map<std::string, int> typeTotals = {{"int", 3651},  {"float", 1552}, {"vector", 948},
                                                   {"char", 642}, {"matrix", 73},   {"pixel", 16}};
    for (auto& t : types) {
        ASSERT_TRUE(typeTotals.count(t.first)) << t.first;
        EXPECT_LE(t.second, typeTotals.at(t.first)) << t.first;
    }
    EXPECT_EQ(types["pixel"], 16);
    EXPECT_EQ(longest, 162u);
    EXPECT_EQ(longestName, "registerAlphaBeta");
}

GTEST_TEST(Translate, RowsAtTheirPositions) {
    InitTranslate();
    const struct {
        int row;
        const char* prototype;
    } rows[] = {
        {201, "int resetTIMEDT()"},
        {207, "int isMacOSX()"},
        {452, "float sup(float f,float s)"},
        {815, "int interface(int n,int value,int do,char * s)"},
        {816, "int interface(int n,int value,int do)"},
        {824, "int netname(char * name)"},
        {863, "float bufferGetFloat(char *svar,int ofs)"},
        {1646, "float mulViewProjRHW(vector v)"},
        {1929, "int getAddedMatrix(int n,matrix m)"},
        {1931, "int getWorldMatrix(int n,matrix m)"},
        {2254, "int getWorldMatrix(int wo,matrix m)"},
        {2255, "int getAddedMatrix(int wo,matrix m)"},
        {2356, "int debug(char *_s)"},
        {3233, "float evalFloatString(char *_exp)"},
    };
    for (auto& r : rows) EXPECT_STREQ(Translate[r.row].text, r.prototype) << r.row;
    // the first rows are system queries, the last four belong to navigation and learning
    for (int i = 201; i <= 212; i++) EXPECT_EQ(BUILTIN_ROWS[i - BUILTIN_FIRST_ROW].group, 56) << i;
    for (int i = 3252; i <= 3255; i++) EXPECT_EQ(BUILTIN_ROWS[i - BUILTIN_FIRST_ROW].group, 47) << i;
    EXPECT_NE(Translate[824].programEntry, nullptr);
    EXPECT_NE(Translate[863].floatEntry, nullptr);
    // rows whose entries their subsystem has built
    EXPECT_EQ(Translate[207].intEntry, script_get_macosx);
    EXPECT_EQ(Translate[313].floatEntry, script_gold_synchro_osc);
    EXPECT_EQ(Translate[2595].intEntry, script_load_sound);
    EXPECT_STREQ(Translate[2595].text, "int loadSound(int n,char *fname)");
}

GTEST_TEST(Translate, NamesOnTwoRowsBindTheFirst) {
    InitTranslate();
    std::map<std::string, std::vector<int>> rowsOf;
    for (int i = BUILTIN_FIRST_ROW; i < 3256; i++) rowsOf[nameOf(Translate[i].text)].push_back(i);
    std::map<std::string, std::vector<int>> twice;
    for (auto& r : rowsOf)
        if (r.second.size() > 1) twice.insert(r);
    const std::map<std::string, std::vector<int>> expected = {
        {"resetMaterialShaderContext", {336, 369}},   {"setVertex", {692, 2413}},
        {"interface", {815, 816}},                    {"getSecondaryClonePosition", {1437, 1445}},
        {"getSecondaryCloneScale", {1438, 1446}},     {"getSecondaryCloneRotation", {1439, 1447}},
        {"getSecondaryCloneKey1", {1440, 1448}},      {"getSecondaryCloneKey2", {1441, 1449}},
        {"getSecondaryCloneInterpolate", {1442, 1450}}, {"distanceToAdded", {1682, 2914}},
        {"getAddedMatrix", {1929, 2255}},             {"getWorldMatrix", {1931, 2254}},
        {"secondarySceneSetMatrix", {2071, 2154}},    {"secondarySceneClassFromScript", {2096, 2102}},
        {"getWorldMaxY", {2244, 2246}},               {"getAddedMaxY", {2245, 2247}},
    };
    EXPECT_EQ(twice, expected);
    // names that differ only in case are two names
    ASSERT_EQ(rowsOf["quad"].size(), 1u);
    ASSERT_EQ(rowsOf["Quad"].size(), 1u);
    EXPECT_STREQ(strchr(Translate[rowsOf["quad"][0]].text, '('), strchr(Translate[rowsOf["Quad"][0]].text, '('));

    // a program binds every call to the first function of the name: its own, then the earlier row
    Program p;
    std::vector<std::string> m = CompileSceneScript(
        &p, "int n;\nint isMacOSX()\n{\nreturn 5;\n}\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nn = isMacOSX();\n}\nvoid CLOSE()\n{\n}\n");
    ASSERT_TRUE(m.empty()) << joined(m);
    Fonction* loop = p.loopFunction;
    auto bound = [&](const char* name) { return loop->FonctionAt(loop->QuelleFonction(name)); };
    EXPECT_EQ(bound("getWorldMatrix")->intEntry, Translate[1931].intEntry);
    EXPECT_EQ(Translate[2254].intEntry, Translate[1931].intEntry);  // the later row takes the first's entry
    EXPECT_EQ(bound("interface")->nbParams, 4);
    EXPECT_EQ(bound("getWorldMaxY")->floatEntry, Translate[2244].floatEntry);
    EXPECT_EQ(bound("isMacOSX")->builtinKind, 0);  // the program's own
    int n = p.FindGlobal("n");
    ASSERT_GE(n, 0);
    ASSERT_TRUE(RunSceneScript(&p, 1));
    EXPECT_EQ(p.globals[n].intValue, 5);

    // the row found for interface takes four arguments
    Program q;
    m = CompileSceneScript(&q, "void OPEN()\n{\n}\nvoid LOOP()\n{\ninterface(1, 2, 3);\n}\nvoid CLOSE()\n{\n}\n");
    ASSERT_FALSE(m.empty());
    EXPECT_NE(m[0].find("invalid call of function, invalid number of parameters..."), std::string::npos) << m[0];
}

GTEST_TEST(Translate, VariableRowsFromScripts) {
    InitTranslate();
    LEVELEDIT_TIME_DT = 2.5f;
    Scene.Glow = 3;
    Anim.key = 7;
    ScriptRun r = run(
        "void OPEN()\n{\n}\n"
        "void LOOP()\n{\n"
        "NURB = PI;\nX = TIME_DT * 2.0;\n"
        "WATERBUMP = 9;\nPARAMETER1 = MULTIPLE;\nPARAMETER2 = ALWAYS;\nPARAMETER3 = GLOW + KEY;\n"
        "KEY = 12;\nSPEED = SECONDARY21 - SECONDARY1;\nPARAMETER4 = OFF + LEFT + BLEND_OFF + BOX + LOWQUALITY + MODULE;\n"
        "HIGHLIGHT = ESCAPE;\nTEST_DOWN = TEST_DOWN + TEST_UP;\n}\n"
        "void CLOSE()\n{\n}\n");
    ASSERT_TRUE(r.messages.empty()) << joined(r.messages);
    EXPECT_TRUE(r.clean) << r.output;
    EXPECT_EQ(VAR_F, 3.1415925f);  // one unit in the last place below the float nearest to pi
    EXPECT_NE(VAR_F, 3.14159265358979f);
    EXPECT_EQ(VAR_X, 5.0f);
    EXPECT_EQ(VAR_MULTIPLE, 9);  // MULTIPLE and WATERBUMP are one global
    EXPECT_EQ(PARAMETER_1, 9);
    EXPECT_EQ(PARAMETER_2, 258);
    EXPECT_EQ(PARAMETER_3, 10);
    EXPECT_EQ(Anim.key, 12);
    EXPECT_EQ(Anim.speed, 20);
    EXPECT_EQ(PARAMETER_4, -666);
    EXPECT_EQ(LEVEL_HIGHLIGHT, 32);
    EXPECT_EQ(INTERSECT_DOWN, 101.0f);
    // restore what other tests read
    VAR_MULTIPLE = 2;
    PARAMETER_1 = PARAMETER_2 = PARAMETER_3 = PARAMETER_4 = LEVEL_HIGHLIGHT = 0;
    Anim.key = Anim.speed = 0;
    INTERSECT_DOWN = 100.0f;
    LEVELEDIT_TIME_DT = 1.0f;
    Scene.Glow = 0;
    VAR_F = VAR_X = 0.0f;

    // a script's own global may not take a table name; pi is not PI
    Program p;
    std::vector<std::string> m = CompileSceneScript(&p, "int LESS;\nfloat pi;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    ASSERT_EQ(m.size(), 1u) << joined(m);
    EXPECT_NE(m[0].find("redefinition of variable (conflict with constants)"), std::string::npos) << m[0];
    EXPECT_NE(m[0].find("LESS"), std::string::npos) << m[0];
}

GTEST_TEST(Translate, StartState) {
    InitTranslate();
    CMatrix id;
    id.Id();
    EXPECT_EQ(memcmp(&WORLD_VIEW_PROJ, &id, sizeof(id)), 0);
    for (const CMatrix& m : SceneStackMatrices) ASSERT_EQ(memcmp(&m, &id, sizeof(id)), 0);
    EXPECT_EQ(memcmp(&BAKMVIEW, &id, sizeof(id)), 0);
    // the fast sine gives 1 at pi/2
    float a = 1.5707964f;
    EXPECT_NEAR(qFASTTRIGO_B * a + qFASTTRIGO_C * a * std::fabs(a), 1.0f, 1e-6f);
    EXPECT_EQ(COLOR_PARTICLES.x + COLOR_PARTICLES.y + COLOR_PARTICLES.z, 3.0f);
    CGenerator* physic = PhysicGEN();
    ASSERT_NE(physic, nullptr);
    EXPECT_EQ(physic->nVerticesMax, 150000);
    EXPECT_EQ(physic->nFacesMax, 50000);
    EXPECT_EQ(physic->FirstFace, -1);
    EXPECT_EQ(PhysicGEN(), physic);
}

// A run starts and ends with the scene's shadow distance, forced map size and frozen shadows as
// a new scene has them.
GTEST_TEST(Translate, TheRunPutsTheShadowMapSettingsBack) {
    ZOR* z = ActualScene;
    ASSERT_NE(z, nullptr);
    z->ZFarShadows = 55.0f;
    z->ShadowForcedSize = 1000.0f;
    z->ShadowsFrozen = 1;
    Program p;
    ASSERT_TRUE(CompileSceneScript(&p, "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n").empty());
    ASSERT_TRUE(RunSceneScript(&p, 1));
    EXPECT_EQ(z->ZFarShadows, 10000.0f);
    EXPECT_EQ(z->ShadowForcedSize, -1.0f);
    EXPECT_EQ(z->ShadowsFrozen, 0);
}

GTEST_TEST(Translate, BuiltEntries) {
    InitTranslate();
    // the evaluators: the text loses its blanks in place; degrees for evalFloatString
    int before = cnt_debug.load();
    ScriptRun r = run(
        "char s[32];\nchar t[32];\nint i, b, c;\nfloat f;\n"
        "void OPEN()\n{\n}\nvoid LOOP()\n{\n"
        "strcpy(s, \" 1 + 2\");\ni = evalIntString(s);\ndebug(s);\n"
        "strcpy(t, \"cos( 60 )\");\nf = evalFloatString(t);\ndebug(t);\n"
        "b = evalBoolString(\"1<2 && 3>2\");\nc = evalBoolStringBasic(\"1<2&3<2\");\n"
        "debug(\"i=\");\n}\n"
        "void CLOSE()\n{\n}\n");
    ASSERT_TRUE(r.messages.empty()) << joined(r.messages);
    EXPECT_TRUE(r.clean) << r.output;
    char expected[128];
    snprintf(expected, sizeof(expected), "%d: 1+2\n%d: cos(60)\n%d: i=\n", before, before + 1, before + 2);
    EXPECT_EQ(r.output, expected);
    EXPECT_EQ(cnt_debug.load(), before + 3);
}

GTEST_TEST(Translate, BuiltEntryValues) {
    InitTranslate();
    Program p;
    std::vector<std::string> m = CompileSceneScript(
        &p,
        "int n[10];\nfloat f, g;\nvector v = {3,4,5};\nchar s[32];\n"
        "void OPEN()\n{\n}\nvoid LOOP()\n{\n"
        "n[0] = isMacOSX();\nn[1] = isWindows();\nn[2] = isGLES30();\nn[3] = hasRealKeyboard();\nn[4] = isVR();\n"
        "n[5] = fixMouse(3, 4);\nf = mulViewProjRHW(v);\n"
        "strcpy(s, \" 1 + 2 * 3\");\nn[6] = evalIntString(s);\nstrcpy(s, \"cos(60)\");\ng = evalFloatString(s);\n"
        "n[7] = evalBoolString(\"1<2&&3>2\");\nn[8] = evalBoolStringBasic(\"1<2&3<2\");\nn[9] = evalBoolString(\"\") + freeAllGIFs();\n}\n"
        "void CLOSE()\n{\n}\n");
    ASSERT_TRUE(m.empty()) << joined(m);
    ASSERT_TRUE(RunSceneScript(&p, 1));
    Variable& n = p.globals[p.FindGlobal("n")];
    const int expected[10] = {1, 0, 1, 1, 0, 0, 7, 1, 0, 0};
    for (int k = 0; k < 10; k++) EXPECT_EQ(n.intData[k], expected[k]) << k;
    EXPECT_EQ(p.globals[p.FindGlobal("f")].floatValue, 1.0f);
    EXPECT_NEAR(p.globals[p.FindGlobal("g")].floatValue, 0.5f, 1e-6f);
}

GTEST_TEST(Translate, UnbuiltEntriesStopTheRun) {
    InitTranslate();
    // a call statement, a value compiled to bytecode, a condition tree, a float row, a structure
    // argument and a variadic row: each stops the run in its first frame, and CLOSE does not run
    // (every program row is built)
    const struct {
        const char* statement;
        const char* name;
    } cases[] = {
        {"setNormal();", "setNormal"},
        {"n = setNormal() + 1;", "setNormal"},
        {"if (setNormal() > 2)\n{\nn = 1;\n}", "setNormal"},
        {"f = calcAllWorld3DQuad(1.0, 0.0, v, v, v, v, v, v) * 2.0;", "calcAllWorld3DQuad"},
        {"n = getSecondaryClonePosition(0, 1, v);", "getSecondaryClonePosition"},
        {"n = sceneGet(2.75, \"text\");", "sceneGet"},
    };
    for (auto& c : cases) {
        Program p;
        std::vector<std::string> m = CompileSceneScript(
            &p, std::string("int n, k;\nfloat f;\nvector v;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nk = k + 1;\n") + c.statement +
                    "\nn = 4;\n}\nvoid CLOSE()\n{\nn = 5;\n}\n");
        ASSERT_TRUE(m.empty()) << c.statement << "\n" << joined(m);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RunSceneScript(&p, 3)) << c.statement;
        std::string out = testing::internal::GetCapturedStdout();
        const char* e = SCRIPT_RUNTIME_ERROR.load();
        EXPECT_EQ(std::string(e ? e : ""), std::string("Not implemented: ") + c.name + ".") << c.statement;
        ClearScriptRuntimeError();
        EXPECT_EQ(p.globals[p.FindGlobal("k")].intValue, 1) << c.statement;
        EXPECT_NE(p.globals[p.FindGlobal("n")].intValue, 5) << c.statement;
        // the walker that meets the pending error at its next statement prints it
        if (!out.empty()) {
            EXPECT_NE(out.find(std::string("]: Not implemented: ") + c.name + ".\n"), std::string::npos) << out;
        }
    }
    // an entry called directly: the message, the built-in's name, and the failure value of its kind
    Variable args[FONCTION_PARAM_RECORDS];
    EXPECT_EQ(Translate[1075].floatEntry(args), 0.0f);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Not implemented: calcAllWorld3DQuad.");
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR_FN.load(), "calcAllWorld3DQuad");
    ClearScriptRuntimeError();
    EXPECT_EQ(Translate[2414].intEntry(args), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR_FN.load(), "setNormal");
    // a pending error is kept
    EXPECT_EQ(Translate[1075].floatEntry(args), 0.0f);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Not implemented: setNormal.");
    ClearScriptRuntimeError();
}

GTEST_TEST(Translate, VariadicCallsOfMoreThanSixteenArguments) {
    InitTranslate();
    std::string args16 = "1", args17;
    for (int k = 2; k <= 16; k++) args16 += "," + std::to_string(k);
    args17 = args16 + ",17";
    // sceneGet has no settled list yet: it is variadic
    Program p;
    std::vector<std::string> m = CompileSceneScript(
        &p, "int n;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nn = sceneGet(" + args16 + ");\n}\nvoid CLOSE()\n{\n}\n");
    EXPECT_TRUE(m.empty()) << joined(m);
    for (const std::string& call : {"n = sceneGet(" + args17 + ");", "sceneGet(" + args17 + ");"}) {
        Program q;
        m = CompileSceneScript(&q, "int n;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n" + call + "\n}\nvoid CLOSE()\n{\n}\n");
        ASSERT_FALSE(m.empty()) << call;
        EXPECT_NE(m[0].find("invalid call of function, invalid number of parameters..."), std::string::npos) << m[0];
        EXPECT_NE(m[0].find("sceneGet"), std::string::npos) << m[0];
    }
}

GTEST_TEST(Translate, Listing) {
    InitTranslate();
    snprintf(parentdir, sizeof(parentdir), "%s", ".");
    LOGSCRIPTANIM("translate.txt");
    std::ifstream f("translate.txt");
    ASSERT_TRUE(f.good());
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 1u + 1 + 199 + 1 + 3055 + 1 + 2);
    EXPECT_EQ(lines[0], "struct TranslationVars Translate[]={");
    EXPECT_EQ(lines[1], "\t{EntryZero,\"\"},");
    EXPECT_EQ(lines[2], "\t{Flottant,\"PI\"},");
    EXPECT_EQ(lines[12], "\t{Entier,\"ALWAYS\"},");
    EXPECT_EQ(lines[201], "\t{ -1 },");
    EXPECT_EQ(lines[202], "\t{Proc,\"int resetTIMEDT()\"},");
    EXPECT_EQ(lines[3257], "\t{ -1 } };");
    EXPECT_EQ(lines[3258], "");
    EXPECT_EQ(lines[3259], "// 199 variables 3055 functions");
    // a path that does not fit is not written
    LOGSCRIPTANIM((std::string(1100, 'x')).c_str());
}

// The registry swap of a built-in effect through its two built-ins.
GTEST_TEST(Translate, ShaderReferenceFailures) {
    InitTranslate();
    ClearScriptRuntimeError();
    Variable args[FONCTION_PARAM_RECORDS];
    struct Case {
        int ref, shd;
        const char* message;
    } cases[] = {{14, 64, "Error not a shader."}, {14, -1, "Error not a shader."},
                 {14, 5, "Error shader not loaded."}};
    for (const Case& c : cases) {
        args[0].intValue = c.ref;
        args[1].intValue = c.shd;
        EXPECT_EQ(Translate[330].intEntry(args), -1);
        EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), c.message);
        EXPECT_STREQ(SCRIPT_RUNTIME_ERROR_FN.load(), "setShaderReference");
        ClearScriptRuntimeError();
    }
    args[0].intValue = 123;  // outside the registry: refused
    EXPECT_EQ(Translate[331].intEntry(args), -1);
    EXPECT_NE(SCRIPT_RUNTIME_ERROR.load(), nullptr);
    ClearScriptRuntimeError();
}

// Every row that names a built-in defined nowhere compiles with arguments of its parameters'
// types and stops the run with "Not implemented: NAME."; a later row of a name has its first
// row's entry, and the states add up. (One program holds a function per such row.)
GTEST_TEST(Translate, UnspecifiedRowsCompileAndStop) {
    InitTranslate();
    int states[3] = {0, 0, 0};
    std::string source = "int n;\nfloat f;\nvector v;\nmatrix m;\npixel px;\nchar s[64];\n";
    std::vector<std::pair<std::string, std::string>> calls;  // function, built-in
    for (int i = 0; i < BUILTIN_ROW_COUNT; i++) {
        const BuiltinRow& r = BUILTIN_ROWS[i];
        const BuiltinState state = BuiltinRowState(i);
        states[state]++;
        const int first = BuiltinFirstRowOf(i);
        ASSERT_LE(first, i);
        EXPECT_EQ(std::string(BuiltinRowName(first)), BuiltinRowName(i));
        EXPECT_EQ(state, BuiltinRowState(first)) << r.prototype;
        if (first != i && BUILTIN_ROWS[first].entryKind == r.entryKind) {
            const TranslationVars &a = Translate[r.position], &b = Translate[BUILTIN_ROWS[first].position];
            EXPECT_TRUE(a.intEntry == b.intEntry && a.floatEntry == b.floatEntry && a.programEntry == b.programEntry)
                << r.prototype;
        }
        // Only the two groups of secondary scenes, clones, objects and queries hold such rows.
        if (!r.specified) {
            EXPECT_TRUE(r.group == 52 || r.group == 53) << r.prototype;
        }
        if (state != BUILTIN_UNSPECIFIED || first != i) continue;
        EXPECT_EQ(r.specified, 0) << r.prototype;
        std::string call = std::string(BuiltinRowName(i)) + "(";
        if (r.settled) {
            const std::vector<std::string> params = parametersOf(r.prototype);
            for (size_t k = 0; k < params.size(); k++) {
                const std::string& t = params[k];
                std::string arg = "1";
                if (t.rfind("float", 0) == 0) arg = "1.5";
                else if (t.rfind("vector", 0) == 0) arg = "v";
                else if (t.rfind("matrix", 0) == 0) arg = "m";
                else if (t.rfind("pixel", 0) == 0) arg = "px";
                else if (t.rfind("char", 0) == 0) arg = "s";
                call += (k ? "," : "") + arg;
            }
        } else {
            call += "1,2.5,v";
        }
        call += ")";
        const std::string function = "c" + std::to_string(calls.size());
        source += "void " + function + "()\n{\n" + (r.entryKind == BUILTIN_FFN ? "f = " : "n = ") + call + ";\n}\n";
        calls.push_back({function, BuiltinRowName(i)});
    }
    EXPECT_EQ(states[0] + states[1] + states[2], BUILTIN_ROW_COUNT);
    ASSERT_GT(calls.size(), 0u);
    source += "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n";
    std::unique_ptr<Program> p(new Program);
    const std::vector<std::string> m = CompileSceneScript(p.get(), source);
    ASSERT_TRUE(m.empty()) << joined(m);
    for (const auto& c : calls) {
        Fonction* f = nullptr;
        for (Fonction* g = p->functions; g && !f; g = g->next)
            if (g->builtinKind == 0 && g->name && c.first == g->name) f = g;
        ASSERT_NE(f, nullptr) << c.first;
        testing::internal::CaptureStdout();
        f->intExecute(nullptr, nullptr);
        testing::internal::GetCapturedStdout();
        const char* e = SCRIPT_RUNTIME_ERROR.load();
        EXPECT_EQ(std::string(e ? e : ""), "Not implemented: " + c.second + ".") << c.second;
        ClearScriptRuntimeError();
    }
}

namespace {

// The debug texts of a run's output, without their line numbers.
std::string debugTexts(const std::string& output) {
    std::string texts;
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(": ");
        texts += (colon == std::string::npos ? line : line.substr(colon + 2)) + "\n";
    }
    return texts;
}

}  // namespace

// Every int variable of the table read where a call's argument stands (each position, alone, in
// an expression, through a nested call and a variadic built-in), and the same with the float
// variables: the raw row byte of a variable's item is any character, a comma or a parenthesis
// among them, and splits nothing. Bytecode and machine code read the same values.
GTEST_TEST(Translate, VariablesAsCallArguments) {
    InitTranslate();
    std::string body, expected;
    std::set<std::string> seen;
    char line[256];
    for (int r = 1; r < TRANSLATE_VARIABLES_END; r++) {
        const TranslationVars& row = Translate[r];
        // a name on two rows reads the first
        if (!seen.insert(row.text).second) continue;
        const std::string n = row.text;
        if (row.kind == Entier) {
            const int v = *row.intPtr;
            body += "    three(" + n + ", 7, " + n + " + 1);\n    three(7, " + n + ", (" + n + "));\n";
            body += "    a = three(0, 0, " + n + ") + " + n + " * 2;\n    sprintf(s, \"%d %d\", " + n + ", a);\n    debug(s);\n";
            body += "    three(three(1, " + n + ", " + n + "), 0, 0);\n";
            snprintf(line, sizeof(line), "%d 7 %d\n7 %d %d\n0 0 %d\n%d %d\n1 %d %d\n%d 0 0\n", v, v + 1, v, v, v, v, v + 2 * v,
                     v, v, v);
            expected += line;
        } else {
            const float v = *row.floatPtr;
            body += "    f = twice(" + n + ");\n    sprintf(s, \"%.3f %.3f\", f, " + n + ");\n    debug(s);\n";
            snprintf(line, sizeof(line), "%.3f %.3f\n", 2 * v, v);
            expected += line;
        }
    }
    const std::string source =
        "int three(int a, int b, int c)\n{\n    char s[64];\n    sprintf(s, \"%d %d %d\", a, b, c);\n    debug(s);\n"
        "    return c;\n}\nfloat twice(float x)\n{\n    return x * 2;\n}\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n"
        "    char s[64];\n    int a;\n    float f;\n" +
        body + "}\nvoid CLOSE()\n{\n}\n";
    for (int native = 0; native < 2; native++) {
        SCRIPT_PROG_USE_BYTECODE = native ? 0 : 1;
        const ScriptRun r = run(source);
        SCRIPT_PROG_USE_BYTECODE = 1;
        ASSERT_TRUE(r.messages.empty()) << joined(r.messages);
        EXPECT_TRUE(r.clean) << r.error;
        EXPECT_EQ(debugTexts(r.output), expected) << (native ? "machine code" : "bytecode");
    }
}

// Locals named like a table variable or a type word: a near name is a variable of its own, the
// table's own name is refused.
GTEST_TEST(Translate, LocalsNamedNearVariables) {
    InitTranslate();
    struct Case {
        const char* declaration;
        const char* name;
        const char* expected;  // the texts printed, or the first compile message
    } cases[] = {
        {"int set;", "set", "5 1\n"},
        {"int cint;", "cint", "5 1\n"},
        {"int pint;", "pint", "5 1\n"},
        {"float afloat;", "afloat", "5 1\n"},
        {"int achar;", "achar", "5 1\n"},
        {"int LEN;", "LEN", "5 1\n"},
        {"int LENGTHS;", "LENGTHS", "5 1\n"},
        {"int SE;", "SE", "5 1\n"},
        {"int T;", "T", "5 1\n"},
        {"int TSET;", "TSET", "5 1\n"},
        {"int LENGTH;", "LENGTH", "redefinition of variable (conflict with constants)"},
        {"int SET;", "SET", "redefinition of variable (conflict with constants)"},
    };
    for (const Case& c : cases) {
        const std::string n = c.name;
        const std::string source = "int show(int v, int w)\n{\n    char s[64];\n    sprintf(s, \"%d %d\", v, w);\n    debug(s);\n"
                                   "    return v;\n}\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n    " +
                                   std::string(c.declaration) + "\n    " + n + " = 5;\n    show(" + n + ", SET);\n}\nvoid CLOSE()\n{\n}\n";
        const ScriptRun r = run(source);
        if (!r.messages.empty()) {
            EXPECT_NE(r.messages[0].find(c.expected), std::string::npos) << c.name << ": " << joined(r.messages);
            continue;
        }
        EXPECT_TRUE(r.clean) << c.name << ": " << r.error;
        EXPECT_EQ(debugTexts(r.output), c.expected) << c.name;
    }
}

// The compile messages of calls whose arguments do not fit: a vector or matrix parameter given an
// int, a number or an expression names the kind it wants; a string operation that writes its first
// argument refuses a number there. Right calls compile.
GTEST_TEST(Translate, ArgumentMessagesNameWhatTheCallWants) {
    InitTranslate();
    const struct {
        const char* call;
        const char* message;  // "" compiles
    } cases[] = {
        {"normalize(i);", "\"i must be a -vector- not an int\" -> [Parameter do not match]"},
        {"inverseMatrix(f);", "\"f must be a -matrix- not a float\" -> [Parameter do not match]"},
        {"pointI(3);", "\"3 is a number, you must set a -vector-\" -> [Parameter do not match]"},
        {"pointI(i + 1);", "\"a vector can not be volatile\" -> [Parameter invalid]"},
        {"strcpy(i, \"abc\");", "\"Needs a string or $name$ pointer.\" -> [Parameter error]"},
        {"sprintf(f, \"%d\", 3);", "\"Needs a string or $name$ pointer.\" -> [Parameter error]"},
        {"strcpy(s, \"abc\");", ""},
        {"strcpy(s, i);", ""},
        {"pointI(v);", ""},
        {"inverseMatrix(m);", ""},
    };
    for (const auto& c : cases) {
        Program p;
        const std::vector<std::string> m = CompileSceneScript(
            &p, std::string("int i;\nfloat f;\nchar s[8];\nvector v;\nmatrix m;\nvoid OPEN()\n{\n") + c.call +
                    "\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
        if (!c.message[0]) {
            EXPECT_TRUE(m.empty()) << c.call << "\n" << joined(m);
        } else {
            ASSERT_EQ(m.size(), 1u) << c.call << "\n" << joined(m);
            EXPECT_NE(m[0].find(c.message), std::string::npos) << c.call << "\n" << m[0];
        }
        p.Release();
    }
}
