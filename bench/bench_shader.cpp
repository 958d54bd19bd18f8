// The effect compiler: reading effects written in the effect language.
#include "shader/vertexprogram.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// 1,500 vector declarations and four passes of 200 statements each (vertex and pixel sections,
// conditionals and compound assignments among them).
const std::string& generated_effect() {
    static const std::string text = [] {
        std::string s = "[VERTEXFORMAT]\n  XYZ NORMAL DIFFUSE TEX0\n[DEFINES]\n  TEXTURE Tex;\n  MATRIX PROJ;\n";
        for (int i = 0; i < 1500; i++) s += "  VECTOR v" + std::to_string(i) + ";\n";
        s += "[TECHNIQUE]\n";
        for (int p = 0; p < 4; p++) {
            s += "[PASS" + std::to_string(p) + "]\n  [POSITION]\n    oPos = iPos *4 PROJ;\n  [MAPPING0]\n";
            for (int i = 0; i < 100; i++) s += "    a" + std::to_string(i) + " = v" + std::to_string(i) + " * iNorm.x + v1;\n";
            s += "    oTexture0 = a99;\n  [SHADER]\n";
            for (int i = 0; i < 99; i++) {
                if (i % 10 == 0) s += "    if (Diffuse.x > 0.5) { c += Tex0; } else c = Diffuse;\n";
                else s += "    c = c * Diffuse + sample(0,Tex0);\n";
            }
            s += "    Out = c;\n  [RENDER_STATE]\n    Texture[0] Tex\n    Blend True\n    ZBuffer True\n";
        }
        return s + "[END]\n";
    }();
    return text;
}

void BM_ShaderReadEffect(benchmark::State& state) {
    const std::string& text = generated_effect();
    for (auto _ : state) {
        std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
        vp->reset(-1);
        bool ok = vp->read_effect(text.c_str(), 0x43801);
        if (!ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(vp->vertex_global_lines.count);
    }
    state.counters["bytes"] = (double)text.size();
}
BENCHMARK(BM_ShaderReadEffect)->Unit(benchmark::kMicrosecond);

}  // namespace
