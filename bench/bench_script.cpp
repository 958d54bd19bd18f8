// Reading a large script: a generated program of 20,000 lines with 1,000 #define directives
// (each rewrites the text after it), globals and a few hundred functions of statements.
#include <benchmark/benchmark.h>

#include <string>

#include "script/debuglog.h"
#include "script/program.h"
#include "script/virtualtextfile.h"

namespace {

// Wraps the whole program in one pair of braces and puts the defines, then the globals, ahead of
// the functions, so each C and g name comes before its first use.
std::string generated() {
    std::string s = "{\n";
    int lines = 1;
    for (int i = 0; i < 1000; i++, lines++) s += "#define C" + std::to_string(i) + " " + std::to_string(i) + "\n";
    for (int i = 0; i < 100; i++, lines++) s += "int g" + std::to_string(i) + " = C" + std::to_string(i) + ";\n";
    s += "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\nvoid LOOP()\n{\n}\n";
    lines += 9;
    for (int f = 0; lines < 19990; f++) {
        s += "int f" + std::to_string(f) + "(int a, float b)\n{\nint x;\nfloat y[4];\n";
        lines += 4;
        for (int k = 0; k < 40; k++, lines++) {
            switch (k % 4) {
                // The modulus keeps the name within C0 to C999: f = 150, k = 4 gives 1054 % 1000,
                // so C54.
                case 0: s += "x = x + C" + std::to_string((f * 7 + k) % 1000) + " * a;\n"; break;
                case 1: s += "if (x > C" + std::to_string(k) + ") y[1] += b;\n"; lines++; break;
                case 2: s += "for (x = 0; x < 3; x++) y[x] = b * 2;\n"; lines++; break;
                // k is at most 39 here, below the 100 globals declared.
                default: s += "g" + std::to_string(k) + " += x;\n"; break;
            }
        }
        s += "return x;\n}\n";
        lines += 2;
    }
    s += "}\n";
    return s;
}

void BM_ReadGeneratedScript(benchmark::State& st) {
    // Built once, ahead of the timed loop, and static so that it outlives each reader f.
    static const std::string text = generated();
    Program p;
    for (auto _ : st) {
        ActiveDebug(2);
        SetDebugFileName("");
        VirtualTextFile f;
        f.Mem(text.c_str());
        bool ok = p.ReadProgramFromFile(&f);
        f.Free();
        // This only records the failure; control goes on, so the cleanup below still runs.
        if (!ok) st.SkipWithError("the generated script did not read");
        CleanDebug();
        ActiveDebug(0);
        // The iterations share p, so it is released before the next read, and the cost counts in
        // the timing.
        p.Release();
    }
    st.counters["lines"] = 20000;
}
BENCHMARK(BM_ReadGeneratedScript)->Unit(benchmark::kMillisecond);

}  // namespace
