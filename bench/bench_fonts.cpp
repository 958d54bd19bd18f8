// Fonts: the 223-glyph row of DejaVu Sans at 48 pixels by the font atlas generator (the editor
// font's parameters) against rendering the same glyphs with FreeType alone (FT_Load_Char with
// FT_LOAD_RENDER; the ratio of the two is the figure), and drawing 10,000 characters a frame with
// a bitmap font on llvmpipe (headless EGL).
#include "gui/font2d.h"
#include "gui/fonte.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void editorParameters(CFont2DGenerator& g) {
    g.setParams(1, 0xffffff);
    g.setParams(8, 0x000000);
    g.setParams(2, 48);
    g.setParams(11, 12);
    g.setParams(5, 0);
    g.setParams(6, 10 | 10 << 16);
    g.setParams(13, 150);
}

void BM_GeneratorRow48(benchmark::State& state) {
    CFont2DGenerator g;
    g.init();
    editorParameters(g);
    if (!g.load(DEJAVU)) {
        state.SkipWithError("DejaVuSans.ttf does not open");
        return;
    }
    for (auto _ : state) {
        unsigned char* row = g.generate();
        benchmark::DoNotOptimize(row);
        std::free(row);
    }
    state.counters["width"] = g.bitmapWidth;
}
BENCHMARK(BM_GeneratorRow48)->Unit(benchmark::kMillisecond);

// The peer: the same 223 codes rendered by FreeType at the same size, nothing else.
void BM_FreeTypeAlone48(benchmark::State& state) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, DEJAVU, 0, &face)) {
        state.SkipWithError("FreeType cannot open DejaVuSans.ttf");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 48);
    for (auto _ : state) {
        long pixels = 0;
        for (unsigned code = 33; code <= 255; code++)
            if (!FT_Load_Char(face, code, FT_LOAD_RENDER)) pixels += face->glyph->bitmap.width;
        benchmark::DoNotOptimize(pixels);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeAlone48)->Unit(benchmark::kMillisecond);

bool started() {
    static bool ok = [] {
        if (!CreateHeadlessContext(1024, 768, false)) return false;
        return Render.InitVideoWindowed(1024, 768, 0) == 1;
    }();
    return ok;
}

// One frame of 100 lines of 100 characters (the editor font at 48, drawn at half size).
void BM_Draw10000Characters(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CFont2DGenerator g;
    g.init();
    editorParameters(g);
    if (!g.load(DEJAVU)) {
        state.SkipWithError("DejaVuSans.ttf does not open");
        return;
    }
    unsigned char* row = g.generate();
    Fonte f;
    f.SetAPI(&Render);
    if (!f.sMemLoad(row, g.bitmapWidth, g.bitmapHeight, nullptr, 3000)) {
        state.SkipWithError("the row does not load");
        return;
    }
    std::string line;
    for (int i = 0; i < 100; i++) line += (char)('!' + (i * 7) % 90);
    Render.SetParams(9, SURFACE_WINDOW);
    Render.SetViewport(0, 0, 1024, 768);
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        for (int k = 0; k < 100; k++) f.AffString2(0.0f, 7.0f * (float)k, line.c_str(), 0.5f, 1, 1, 1);
        Render.Flush();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    f.Free();
}
BENCHMARK(BM_Draw10000Characters)->Unit(benchmark::kMillisecond);

}  // namespace
