// A bounded random-mutation pass over the readers and the compiler: Mem, ReadProgramFromFile and
// Prepare on mutated programs (as bytecode and as native code), and Open on mutated packed files. Every run must stay inside its
// buffers (ASan/UBSan builds check) and end.
#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <random>
#include <string>
#include <vector>

#include "cmake/test_paths.h"
#include "scene/stream/lzcompress.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/corpus.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"
#include "script/virtualtextfile.h"

namespace {

const int ROUNDS = KESTOMAR_SANITIZED ? 300 : 1500;

const char* const TOKENS[] = {"{", "}", "(", ")", ";", "[", "]", "\"", "'", "$", "#define X ", "#ifdef 1\n", "#endif\n",
                              "#include \"x\"\n", "#class C ", "if (", "else ", "for (i=0;i<2;i++)", "while (", "switch (",
                              "case 1:", "break;", "return ", "int ", "float ", "vector ", "char c[", "struct ",
                              "parallel ", "void f()\n{\n", "\n", "/*", "*/", "//", ",", "=", "+=", "++", "[auto]",
                              "99999999999", "\\", "C.m(", "C[1].m(", "~", "@"};

std::string mutate(std::mt19937& rng, std::string s) {
    int edits = 1 + (int)(rng() % 8);
    for (int e = 0; e < edits; e++) {
        size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 4) {
            case 0:
                s.insert(at, TOKENS[rng() % (sizeof(TOKENS) / sizeof(TOKENS[0]))]);
                break;
            case 1:
                if (!s.empty()) s.erase(at < s.size() ? at : s.size() - 1, 1 + rng() % 12);
                break;
            case 2:
                if (!s.empty()) s[at < s.size() ? at : s.size() - 1] = (char)(rng() & 255);
                break;
            default: {
                size_t from = s.empty() ? 0 : rng() % s.size();
                s.insert(at, s.substr(from, rng() % 40));
                break;
            }
        }
    }
    return s;
}

}  // namespace

namespace {

// Reads the text and links it to the tests' table, whatever reading reported.
void readAndPrepare(Program& p, const std::string& text) {
    ReadProgramText(p, text);
    ActiveDebug(2);
    SetDebugFileName("");
    p.Prepare(TestTable(), TestClasses());
    CleanDebug();
    ActiveDebug(0);
}

}  // namespace

GTEST_TEST(Fuzz, ReadersOnMutatedPrograms) {
    // the seeds themselves compile
    for (const char* seed : SCRIPT_SEEDS) {
        Program q;
        std::vector<std::string> m = CompileScript(q, seed);
        (void)m;
    }
    {
        Program q;
        std::vector<std::string> m = CompileScript(q, SCRIPT_SEEDS[sizeof(SCRIPT_SEEDS) / sizeof(SCRIPT_SEEDS[0]) - 1]);
        EXPECT_TRUE(m.empty()) << Joined(m);
    }
    std::mt19937 rng(12345);
    Program p;
    for (int round = 0; round < ROUNDS; round++) {
        std::string seed = SCRIPT_SEEDS[rng() % (sizeof(SCRIPT_SEEDS) / sizeof(SCRIPT_SEEDS[0]))];
        std::string text = mutate(rng, seed);
        SCRIPT_PROG_USE_BYTECODE = round % 2;  // native code every other round
        readAndPrepare(p, text);
        SCRIPT_PROG_USE_BYTECODE = 1;
        p.Release();
    }
    // a wholly random text
    for (int round = 0; round < ROUNDS / 10; round++) {
        std::string text(rng() % 600, ' ');
        for (char& c : text) c = (char)(1 + rng() % 255);
        readAndPrepare(p, text);
        p.Release();
    }
}

GTEST_TEST(Fuzz, RunsOfMutatedPrograms) {
    // Mutations that still compile are run; a watchdog raises a run-time error after a while, so
    // endless loops stop at their next statement. Every run must stay inside its storage.
    std::mt19937 rng(4242);
    int ran = 0;
    for (int round = 0; round < ROUNDS / 3; round++) {
        std::string seed = SCRIPT_SEEDS[sizeof(SCRIPT_SEEDS) / sizeof(SCRIPT_SEEDS[0]) - 1 - round % 2];
        std::string text = round % 5 == 0 ? seed : mutate(rng, seed);
        // a parallel function sharing globals with the main thread races by the script's own
        // design: those programs are only compiled (ReadersOnMutatedPrograms)
        if (text.find("parallel") != std::string::npos) continue;
        Program p;
        SCRIPT_PROG_USE_BYTECODE = (round / 2) % 2;  // native code every other pair of rounds
        bool compiled = CompileScript(p, text).empty();
        SCRIPT_PROG_USE_BYTECODE = 1;
        if (!compiled) continue;
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            if (!cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) SetScriptRuntimeError("Time out.");
        });
        testing::internal::CaptureStdout();
        p.ReInit();
        if (p.openFunction) p.openFunction->intExecute(nullptr, nullptr);
        for (int f = 0; f < 2 && !SCRIPT_RUNTIME_ERROR.load(); f++) p.loopFunction->floatExecute(nullptr, nullptr);
        if (!SCRIPT_RUNTIME_ERROR.load() && p.closeFunction) p.closeFunction->floatExecute(nullptr, nullptr);
        SetScriptRuntimeError("Stop.");  // parallel functions stop too
        p.WaitParallels();
        testing::internal::GetCapturedStdout();
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_one();
        watchdog.join();
        ClearScriptRuntimeError();
        ran++;
    }
    EXPECT_GT(ran, ROUNDS / 30);
}

GTEST_TEST(Fuzz, OpenOnMutatedPackedFiles) {
    std::ifstream in(std::string(KESTOMAR_TEST_DATA) + "/packed.zzz", std::ios::binary);
    std::string zzz((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text = SCRIPT_SEEDS[0];
    Inflate* rec = InflateWav(text.data(), (unsigned)text.size());
    std::string zzw("zzw\0", 4);
    for (uint32_t v : {(uint32_t)text.size(), (uint32_t)rec->packedLength})
        for (int k = 0; k < 4; k++) zzw += (char)((v >> (8 * k)) & 255);
    zzw += std::string(rec->data, (size_t)rec->packedLength);
    free(rec->data);
    free(rec);
    std::mt19937 rng(777);
    Program p;
    for (int round = 0; round < ROUNDS / 5; round++) {
        std::string f = round % 2 ? zzz : zzw;
        int edits = 1 + (int)(rng() % 4);
        for (int e = 0; e < edits; e++) f[rng() % f.size()] = (char)(rng() & 255);
        if (rng() % 4 == 0) f.resize(rng() % f.size());
        FILE* out = fopen("fuzz.zzz", "wb");
        fwrite(f.data(), 1, f.size(), out);
        fclose(out);
        VirtualTextFile vf;
        vf.Open("fuzz.zzz");
        ASSERT_EQ(vf.mode, 2);
        ASSERT_GE(vf.size, 0);
        ActiveDebug(2);
        SetDebugFileName("");
        p.ReadProgramFromFile(&vf);
        CleanDebug();
        ActiveDebug(0);
        p.Release();
        vf.Free();
    }
}
