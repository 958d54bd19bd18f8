// The scene-script runs the script library's tests share: a script compiled against the built-in
// table and run for some frames; what it printed and the run-time error it left.
#pragma once

#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The pending run-time error's text ("" none), cleared.
inline std::string TakeScriptError() {
    const char* e = SCRIPT_RUNTIME_ERROR.load();
    const std::string s = e ? e : "";
    ClearScriptRuntimeError();
    return s;
}

// A script of the given globals whose LOOP runs `body`.
inline std::string ScriptWithLoop(const std::string& globals, const std::string& body) {
    return globals + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + body + "}\nvoid CLOSE()\n{\n}\n";
}

// Runs the LOOP body once; the run-time error it left ("" none), or "compile: " and the first
// compile message.
inline std::string RunLoopError(Program& p, const std::string& globals, const std::string& body) {
    InitTranslate();
    const std::vector<std::string> m = CompileSceneScript(&p, ScriptWithLoop(globals, body));
    if (!m.empty()) return "compile: " + m[0];
    testing::internal::CaptureStdout();
    RunSceneScript(&p, 1);
    testing::internal::GetCapturedStdout();
    return TakeScriptError();
}

// The texts of the debug lines a script printed in `frames` frames (without their numbers), a
// pending error first; or "compile: " and the first compile message.
inline std::string RunDebugTexts(const std::string& source, int frames = 1) {
    InitTranslate();
    auto p = std::make_unique<Program>();
    const std::vector<std::string> m = CompileSceneScript(p.get(), source);
    if (!m.empty()) return "compile: " + m[0];
    testing::internal::CaptureStdout();
    RunSceneScript(p.get(), frames);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string error = TakeScriptError();
    std::string texts = error.empty() ? "" : "error: " + error + "\n";
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && line.substr(0, colon).find('[') == std::string::npos) texts += line.substr(colon + 2) + "\n";
        at = end + 1;
    }
    return texts;
}

// Loop bodies run once each in a program of their own; the globals of the last one.
struct ScriptLoopRuns {
    std::unique_ptr<Program> program;
    std::string run(const std::string& globals, const std::string& body) {
        program = std::make_unique<Program>();
        return RunLoopError(*program, globals, body);
    }
    Variable& global(const char* name) { return program->globals[program->FindGlobal(name)]; }
};
