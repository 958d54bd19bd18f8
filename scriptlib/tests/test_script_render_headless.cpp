// Every built-in of the rendering and shaders group called as `kestomar script run` calls it:
// compiled against the built-in table and run without a render device, with zeros and with ones
// for its arguments. Each one returns (none ends the process), and the effect built-ins, which
// have nothing to compile their effect on, stop the script with a message. (A process of its own:
// a test before it in a batch may have started a render device.)
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render/3d_api_base.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/builtin_rows.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

namespace {

constexpr int RENDER_GROUP = 54;

// The call of row i's built-in with arguments of its parameters' types: "0" or "1" for numbers,
// a variable of the type for the others.
std::string callOf(const BuiltinRow& r, const char* name, bool ones) {
    std::string call = std::string(name) + "(";
    const std::string p(r.prototype);
    const size_t open = p.find('(');
    const std::string list = p.substr(open + 1, p.size() - open - 2);
    if (!r.settled) return call + "1,2.5,v)";
    std::stringstream s(list);
    int k = 0;
    for (std::string t; std::getline(s, t, ',');) {
        while (!t.empty() && t[0] == ' ') t.erase(0, 1);
        if (t.empty() || t == "...") continue;
        std::string arg = ones ? "1" : "0";
        if (t.rfind("float", 0) == 0) arg = ones ? "1.0" : "0.0";
        else if (t.rfind("vector", 0) == 0) arg = "v";
        else if (t.rfind("matrix", 0) == 0) arg = "m";
        else if (t.rfind("pixel", 0) == 0) arg = "px";
        else if (t.rfind("char", 0) == 0) arg = "s";
        call += (k++ ? "," : "") + arg;
    }
    return call + ")";
}

}  // namespace

GTEST_TEST(RenderBuiltinsHeadless, EveryOneReturnsAndTheEffectsSayWhy) {
    ASSERT_EQ(TheClass3DAPI, nullptr) << "this test runs without a render device";
    InitTranslate();
    const std::set<std::string> effects = {
        "calculateExposition", "quadExposure",   "QuadExposure",    "quadFSR",      "QuadFSR",
        "quadFSRDim",          "QuadFSRDim",     "quadFSRExposure", "QuadFSRExposure",
        "heightmapSceneDraw",  "fxDrawBubble",   "fxDrawBubbleXYZ", "fxDrawSmoky",  "fxDrawChocWave"};
    int called = 0;
    std::map<std::string, std::string> effectErrors;
    for (bool ones : {false, true}) {
        std::string source = "int n;\nfloat f;\nvector v;\nmatrix m;\npixel px;\nchar s[256];\n";
        std::vector<std::pair<std::string, std::string>> calls;  // function, built-in
        for (int i = 0; i < BUILTIN_ROW_COUNT; i++) {
            const BuiltinRow& r = BUILTIN_ROWS[i];
            if (r.group != RENDER_GROUP || BuiltinFirstRowOf(i) != i) continue;
            const char* name = BuiltinRowName(i);
            const std::string function = "c" + std::to_string(calls.size());
            source += "void " + function + "()\n{\n" + (r.entryKind == BUILTIN_FFN ? "f = " : "n = ") +
                      callOf(r, name, ones) + ";\n}\n";
            calls.push_back({function, name});
        }
        source += "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n";
        std::unique_ptr<Program> p(new Program);
        const std::vector<std::string> m = CompileSceneScript(p.get(), source);
        ASSERT_TRUE(m.empty()) << m[0];
        std::map<std::string, Fonction*> functions;
        for (Fonction* g = p->functions; g; g = g->next)
            if (g->builtinKind == 0 && g->name) functions[g->name] = g;
        for (const auto& c : calls) {
            Fonction* f = functions[c.first];
            ASSERT_NE(f, nullptr) << c.first;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            f->intExecute(nullptr, nullptr);
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            const char* e = SCRIPT_RUNTIME_ERROR.load();
            if (effects.count(c.second)) {
                effectErrors[c.second + (ones ? " 1" : " 0")] = e ? e : "";
                // The message names the built-in the script called, whichever spelling it used.
                const char* fn = SCRIPT_RUNTIME_ERROR_FN.load();
                EXPECT_STREQ(fn ? fn : "", c.second.c_str()) << c.first;
            }
            ClearScriptRuntimeError();
            called++;
        }
    }
    EXPECT_GT(called, 1000);
    ASSERT_EQ(effectErrors.size(), 2 * effects.size());
    for (const auto& e : effectErrors) EXPECT_EQ(e.second, "No render device to draw with.") << e.first;
}
