// The script and shader editor panes on llvmpipe (headless EGL): one frame of the script pane
// (Edit::draw) over 60 rows of 120 coloured characters with section bands, brace-block guides,
// stripes, gutter numbers and bars, and one frame of the shader pane's editor (EditShd::draw)
// over 60 rows of 120 characters of the shader language, each against Dear ImGui 1.86 drawing the
// same rows (each character in its cell and colour, the same bands, guides and numbers) through
// its background draw list in the same DejaVu Sans Mono face at the same size on the same
// context (goal within 1.5x). Every frame ends with glFinish.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/scripttexts.h"
#include "editor/shadereditor.h"
#include "editor/shaderpane.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "image/image.h"
#include "image/png.h"
#include "peer_imgui.h"
#include "userfolder.h"
#include "platform/headless/headless.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>


namespace {

constexpr int ROWS = 60, COLUMNS = 120;
// Large enough for 60 rows of 120 cells of the editor font at scale 1.
constexpr int W = 1760, H = 1720;
const char* const MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A line padded or cut to exactly COLUMNS characters.
std::string cell(std::string s) {
    while ((int)s.size() < COLUMNS) s += " x = x + 1;";
    return s.substr(0, COLUMNS);
}

// 60 lines of the script language: sections (bands), brace blocks (guides), numbers, strings,
// keywords and calls.
std::string scriptText() {
    std::string t;
    for (int i = 0; i < ROWS + 4; i++) {
        std::string l;
        if (i % 12 == 0) l = "#section Part" + std::to_string(i / 12);
        else if (i % 12 == 11) l = "#end";
        else if (i % 12 == 1) l = "void step" + std::to_string(i) + "(int count, float scale) {";
        else if (i % 12 == 10) l = "}";
        else
            l = "  float value" + std::to_string(i) + " = sqrt(" + std::to_string(i) + ".5) * count + scale; print(\"row\");";
        t += cell(l) + "\n";
    }
    return t;
}

// 60 lines of the shader language.
std::string shaderText() {
    std::string t = cell("[VERTEXFORMAT]") + "\n" + cell("  XYZ NORMAL TEX0") + "\n" + cell("[PASS0]") + "\n";
    for (int i = 3; i < ROWS + 4; i++)
        t += cell("    pos" + std::to_string(i) + " = iPos *4 WORLD; N = normalize(iNorm *3 WORLD); u.w = dot(N, Light);") + "\n";
    return t;
}

bool setUp() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        if (Render.InitVideoWindowed(W, H, 0) != 1) return false;
        Render.WindowWidth = W;
        Render.WindowHeight = H;
        RENDERX = W;
        RENDERY = H;
        benchfolder::UserFolder("editor-panes", {benchfolder::DEJAVU_SANS, benchfolder::DEJAVU_MONO});
        MAIN_INIT_SCENE_TEXTURES();
        TextEditorInit();
        if (TextEditor.font.Empty()) return false;
        TextEditor.scale = 1.0f;
        TextEditor.helprebuild = 0;
        TextEditor.helpon = 0;  // the rows alone: no help rows under the caret line
        std::memset(TabKeys, 0, sizeof TabKeys);
        std::memset(timelapse, 0, sizeof timelapse);
        KeyDown = KeyDownPass = 0;
        Bouton[0] = Bouton[1] = 0;
        WHEEL = WHEEL_VALUE = 0;
        xMouse = yMouse = -100;
        return true;
    }();
    return ok;
}

// What a pane drew, in the peer's terms.
struct Peer {
    std::vector<float> rects, lines, glyphs;
    std::vector<char> chars;
    void rect(float x, float y, float w, float h, float r, float g, float b, float a) {
        rects.insert(rects.end(), {x, y, w, h, r, g, b, a});
    }
    void text(float x, float y, const char* s, float cw, const float* c) {
        for (; *s; s++, x += cw) {
            if (*s == ' ') continue;
            glyphs.insert(glyphs.end(), {x, y, c[0], c[1], c[2]});
            chars.push_back(*s);
        }
    }
    // Row L at y: its green number right-aligned in the gutter, then its characters from the
    // gutter's edge, one cell each, in the colours of their classes.
    template <class Classes>
    void row(int L, float y, float nw, float cw, const std::string& line, const float (*colours)[3], Classes cls) {
        char num[16];
        std::snprintf(num, sizeof num, "%d", L);
        static const float green[3] = {0, 1, 0};
        text(nw - 2 - cw * (float)std::strlen(num), y, num, cw, green);
        for (int k = 0; k < (int)line.size(); k++) {
            if (line[k] == ' ') continue;
            const float* c = colours[cls(line.c_str(), k)];
            glyphs.insert(glyphs.end(), {nw + 8 + (float)k * cw, y, c[0], c[1], c[2]});
            chars.push_back(line[k]);
        }
    }
};

// The last frame as NAME.png in the folder named by KESTOMAR_SHOTS, when set (for looking at both
// sides' rows).
void shot(const char* name) {
    const char* dir = std::getenv("KESTOMAR_SHOTS");
    if (!dir) return;
    std::vector<unsigned char> p((size_t)W * H * 4), flipped(p.size());
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    for (int y = 0; y < H; y++) std::memcpy(&flipped[(size_t)y * W * 4], &p[(size_t)(H - 1 - y) * W * 4], (size_t)W * 4);
    IMAGE_DATAS image = {flipped.data(), W, H, 0, 0};
    QUICKSAVE_PNG((std::string(dir) + "/" + name + ".png").c_str(), &image, 1);
}

void frameStart() {
    Render.BEGIN();
    Render.SetParams(9, 13);
    Render.SetViewport(0, 0, W, H);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    Render.SetProjection();
}

void frameEnd() {
    Render.Flush();
    Render.END();
    glFinish();
}

void BM_ScriptPaneFrame(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no headless GL context or editor font");
        return;
    }
    Edit& e = TextEditor;
    static const std::string text = scriptText();
    e.setText(text.c_str());
    e.postext = e.posline = 0;
    e.formatText();
    for (auto _ : state) {
        frameStart();
        e.draw(W, H, 1.0f, 1.0f);
        frameEnd();
    }
    shot("ScriptPaneFrame");
    state.counters["rows"] = e.nbvisible;
    state.counters["guides"] = e.nbblocks;
}
BENCHMARK(BM_ScriptPaneFrame)->Unit(benchmark::kMillisecond);

// The script pane's rows as the peer draws them: background, gutter, stripes, bars, the bands of
// the sections, the guides, the numbers and every character in its class colour.
const Peer& scriptPeer() {
    static const Peer p = [] {
        Peer q;
        Edit& e = TextEditor;
        e.setText(scriptText().c_str());
        e.postext = e.posline = 0;
        e.formatText();
        frameStart();
        e.draw(W, H, 1.0f, 1.0f);
        frameEnd();
        const float s = Render.DisplayScale * e.scale, lh = 0.5f * s * (float)e.font.height;
        const float cw = (float)(int)(0.75f * e.font.LenString("W") * 0.5f * s), t = (float)(H / 60);
        const float nw = (float)e.numwidth, wp = (float)W - t;
        q.rect(0, 0, (float)W, (float)H, 0, 0, 0, 0.7f);
        q.rect(0, 0, nw, (float)H, 1, 1, 1, 0.3f);
        q.rect(wp, 0, t, (float)H, 1, 1, 1, 0.3f);
        q.rect(nw, (float)H - t, wp - nw, t, 1, 1, 1, 0.3f);
        const int rows = std::min(ROWS, e.nbvisible);
        int depth = 0;
        for (int L = 0; L < rows; L++) {
            const float y = (float)L * lh;
            if ((L & 1) == 0) q.rect(nw, y, wp - nw, lh, 0, 0, 0, 0.05f);
            const char* l = e.getLine(L);
            const bool section = std::strstr(l, "#section") != nullptr;
            depth += section ? 1 : 0;
            if (depth > 0) q.rect(nw, y, wp - nw, lh, 1, 0.8f, 0, section ? 0.3f : 0.15f);
            if (std::strstr(l, "#end") && depth > 0) depth--;
            q.row(L, y, nw, cw, e.getLine(L), syntaxcolors, [&](const char* l, int k) { return e.def(l, k); });
        }
        for (int b = 0; b < e.nbblocks; b++) {
            const EditBlock k = e.blockAt(b);
            const float x = nw + ((float)k.col + 0.88f) * cw;
            q.lines.insert(q.lines.end(), {x, ((float)(k.first + 1) - 0.2f) * lh, x, ((float)(k.last + 1) - 0.2f) * lh, 0.6f,
                                           1, 1, 0.17f});
        }
        return q;
    }();
    return p;
}

// The peer's frames of a pane's rows.
void imguiRows(benchmark::State& state, const Peer& (*rows)(), const char* name) {
    if (!setUp() || !ImguiPeerInit(W, H)) {
        state.SkipWithError("no headless GL context or ImGui back end");
        return;
    }
    const Peer& p = rows();
    static const bool font = ImguiPeerFont(MONO, 0.5f * Render.DisplayScale * (float)TextEditor.font.height);
    if (!font) {
        state.SkipWithError("DejaVu Sans Mono not read");
        return;
    }
    int vertices = 0;
    for (auto _ : state) {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vertices = ImguiPeerTextRowsFrame(p.rects.data(), (int)p.rects.size() / 8, p.lines.data(), (int)p.lines.size() / 8,
                                          p.glyphs.data(), p.chars.data(), (int)p.chars.size());
        glFinish();
    }
    shot(name);
    state.counters["glyphs"] = (double)p.chars.size();
    state.counters["vertices"] = vertices;
}

void BM_ImguiScriptRowsFrame(benchmark::State& state) { imguiRows(state, scriptPeer, "ImguiScriptRowsFrame"); }
BENCHMARK(BM_ImguiScriptRowsFrame)->Unit(benchmark::kMillisecond);

void BM_ShaderPaneFrame(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no headless GL context or editor font");
        return;
    }
    static const std::string text = shaderText();
    InitEditShd(text.c_str());
    EditShd& e = ShaderEditor;
    e.postext = e.posline = 0;
    e.formatText();
    for (auto _ : state) {
        frameStart();
        e.draw(0, 0, (float)W, (float)H, 1.0f, 1.0f);
        frameEnd();
    }
    shot("ShaderPaneFrame");
    state.counters["rows"] = e.nbvisible;
}
BENCHMARK(BM_ShaderPaneFrame)->Unit(benchmark::kMillisecond);

// The shader editor's rows as the peer draws them: background, gutter, bars, the odd rows'
// stripes, the numbers and every character in its class colour.
const Peer& shaderPeer() {
    static const Peer p = [] {
        Peer q;
        InitEditShd(shaderText().c_str());
        EditShd& e = ShaderEditor;
        e.postext = e.posline = 0;
        e.formatText();
        frameStart();
        e.draw(0, 0, (float)W, (float)H, 1.0f, 1.0f);
        frameEnd();
        Fonte& F = TextEditor.font;
        const float s = Render.DisplayScale * e.scale, lh = 0.5f * s * (float)F.height;
        const float cw = 0.375f * s * F.LenString("W"), u = 20 * s, nw = (float)e.numwidth;
        q.rect(0, 0, (float)W, (float)H, 0, 0, 0, 0.7f);
        q.rect(0, 0, nw, (float)H, 1, 1, 1, 0.3f);
        q.rect((float)W - u, 0, u, (float)H - u, 1, 1, 1, 0.3f);
        q.rect(nw, (float)H - u, (float)W - nw, u, 1, 1, 1, 0.3f);
        const int rows = std::min(ROWS, e.nbvisible);
        for (int L = 0; L < rows; L++) {
            const float y = (float)L * lh;
            if (L & 1) q.rect(0, y, (float)W, lh, 1, 1, 1, 0.02f);
            q.row(L, y, nw, cw, e.getLine(L), shdcolors, defshd);
        }
        return q;
    }();
    return p;
}

void BM_ImguiShaderRowsFrame(benchmark::State& state) { imguiRows(state, shaderPeer, "ImguiShaderRowsFrame"); }
BENCHMARK(BM_ImguiShaderRowsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
