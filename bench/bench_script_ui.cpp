// The scripts' interface on llvmpipe (headless EGL, 1280 x 800): one frame of
// drawAndManageWindowing with a dialog of 128 controls and a menu bar of three menus, against Dear
// ImGui 1.86 building and drawing a window of the same 128 controls on the same context; and
// 10,000 glyphs a frame through drawString in a script font (DejaVu Sans, size 16) against ImGui's
// ImDrawList::AddText of the same text with its own atlas.
#include "core/framestate.h"
#include "gui/dialog.h"
#include "gui/textctrl.h"
#include "gui/toolkit.h"
#include "peer_imgui.h"
#include "userfolder.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "script/variable.h"
#include "scriptlib/script_fonts.h"
#include "scriptlib/windowing.h"
#include "softrender/raytrace.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>


namespace {

// Draws the same amount of interface and text through the script layer and through ImGui, one
// frame an iteration, on a GL context shared by all four benchmarks. The script benchmarks work on
// global state: they fill the windowing slots or font slot 0 before the loop and empty them after
// it, so that the function can be entered again. The ImGui ones go through the peer functions,
// which need the context first. Every iteration ends in glFinish, so the drawing is counted and
// not just its submission.
constexpr int W = 1280, H = 800;
// 100 lines of 100 characters make the 10,000 glyphs; spaces are counted among them.
constexpr int LINES = 100, GLYPHS_PER_LINE = 100;

bool context() {
    // Tried once for the process; a failure is kept as well, and every benchmark then skips.
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        return Render.InitVideoWindowed(W, H, 0) == 1;
    }();
    return ok;
}

// The user data folder: its Fonts the system's DejaVu fonts (copied: the path guard refuses links).
void userFolder() { benchfolder::UserFolder("script-ui"); }

// A text record the built-ins read (the text is not the record's own).
struct TextArg {
    Variable& v;
    // Borrows the text without copying it, so the buffer must outlive this object. The length
    // includes the closing zero: a text of 4 characters gives 5.
    TextArg(Variable& var, char* text) : v(var) {
        v.type = VAR_STRING;
        v.text = text;
        v.length = (int)std::strlen(text) + 1;
    }
    // Detaches the borrowed text, so the record no longer points at it when it is itself
    // destroyed. This needs the TextArg to go before its Variable, hence to be declared after it.
    ~TextArg() {
        v.text = nullptr;
        v.length = 0;
    }
};

void BM_ScriptWindowing128ControlsAndMenuBar(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    userFolder();
    RENDERX = W, RENDERY = H;
    // 4 x 4 texels of four bytes, all 255: a plain white texture that serves below as both the
    // dialog and the button skin.
    std::vector<unsigned char> white(64, 255);
    Render.CreateTexture(998, 4, 4, white.data(), 4, 4, 1);
    GI.Init("DejaVuSans.ttf", 1.0f, 96.0f, 1.0f);
    GI.dialogTextScale = GI.menuTextScale = 1.0f;
    GI.dialogSkin = GI.buttonSkin = 998;
    INIT_WINDOWING();
    auto* d = new ScriptDialog("Settings", 20, 40, W - 40, H - 80);
    windowing_dialogs[0] = d;
    for (int i = 0; i < DIALOG_MAX_CHILDREN; i++) {
        // Four columns 300 apart and rows 21 apart: control 6 is in column 2, row 1, at (610, 31).
        // The last, 127, starts at (910, 661) and still fits the 1240 x 720 dialog.
        const bwPoint at{10 + (i % 4) * 300, 10 + (i / 4) * 21};
        const bwSize size{280, 18};
        // Five kinds over four columns, so each column gets a mix. Of 128 controls, 26 each are
        // buttons, checks and sliders, 25 each static texts and text fields.
        switch (i % 5) {
        case 0: new bwControl(DIALOG_BUTTON, d->panel, 100 + i, "Apply", at, size); break;
        case 1: new bwControl(DIALOG_CHECK, d->panel, 100 + i, "Shadows", at, size); break;
        case 2: new bwSlider(d->panel, 100 + i, 0, 9, 4, at, size); break;
        case 3: new bwStaticText(d->panel, "Quality of the scene", at, size); break;
        default: new bwTextCtrl(d->panel, 100 + i, "name", at, size); break;
        }
    }
    auto* bar = new bwMenu();
    bar->bar = true;
    windowing_menubars[0] = bar;
    // Static, so the texts stay valid for as long as the menus refer to them.
    static char titles[3][8] = {"File", "Edit", "View"};
    static char entries[8][8] = {"Open", "Save", "Close", "Quit", "Copy", "Paste", "Zoom", "Grid"};
    for (int m = 0; m < 3; m++) {
        auto* menu = new bwMenu();
        windowing_menus[m] = menu;
        // Ids stay distinct because a menu has fewer than ten entries: entry 3 of menu 2 is 23.
        // All lie below the controls' ids, which start at 100.
        for (int k = 0; k < 8; k++) menu->Add(entries[k], 10 * m + k);
        bar->Add(titles[m], -1, menu);
    }
    // A fixed pointer and a released button give every frame the same input.
    xMouse = yMouse = 0;
    Bouton[0] = 0;
    Render.SetParams(9, SURFACE_WINDOW);
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection();
        script_managewindowing(nullptr);
        Render.END();
        glFinish();
    }
    // The bar's entries are the benchmark's own texts: the slots are emptied before the free.
    for (int m = 0; m < 3; m++) {
        // Each slot is cleared as its menu goes, so FREE_WINDOWING does not meet a deleted
        // pointer. The dialog is left in its slot for that call.
        delete windowing_menus[m];
        windowing_menus[m] = nullptr;
    }
    delete bar;
    windowing_menubars[0] = nullptr;
    FREE_WINDOWING();
    GI.Free();
}
BENCHMARK(BM_ScriptWindowing128ControlsAndMenuBar)->Unit(benchmark::kMillisecond);

void BM_Imgui128ControlsWindow(benchmark::State& state) {
    // The order matters: the ImGui back end is started only once there is a context.
    if (!context() || !ImguiPeerInit(W, H)) {
        state.SkipWithError("no headless GL context or ImGui back end");
        return;
    }
    // Made on the first entry and kept for the process, so later entries reuse the same texture
    // name.
    static const unsigned picture = [] {
        std::vector<unsigned char> rgb((size_t)16 * 16 * 3, 0);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter reads mipmaps; with only level 0 supplied, the texture
        // would be incomplete without this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return (unsigned)name;
    }();
    for (auto _ : state) {
        glViewport(0, 0, W, H);
        ImguiPeerDialog(picture, W, H, DIALOG_MAX_CHILDREN);
        glFinish();
    }
}
BENCHMARK(BM_Imgui128ControlsWindow)->Unit(benchmark::kMillisecond);

std::vector<std::string> lines() {
    std::vector<std::string> out;
    const char* words = "The quick brown fox jumps over the lazy dog 0123456789 ";
    for (int l = 0; l < LINES; l++) {
        std::string s;
        while ((int)s.size() < GLYPHS_PER_LINE) s += words[(s.size() + (size_t)l) % std::strlen(words)];
        out.push_back(s);
    }
    return out;
}

void BM_DrawString10000Glyphs(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    userFolder();
    Variable a[12];
    char name[] = "DejaVuSans.ttf";
    {
        TextArg file(a[1], name);
        // Entry 1 is only a placeholder, skipped by the copy below because that record carries the
        // file name.
        const int values[12] = {0, 0, 255, 255, 255, 0, 0, 0, 16, 0, 0, 0};
        for (int i = 0; i < 12; i++)
            if (i != 1) a[i].intValue = values[i];
        script_loadfonte(a);
    }
    FONT = 0;
    // A font that did not load shows only as an empty slot, so this is checked before anything is
    // drawn.
    if (fonts[0].Empty()) {
        state.SkipWithError("no script font");
        return;
    }
    std::vector<std::string> text = lines();
    Render.SetParams(9, SURFACE_WINDOW);
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection();
        for (int l = 0; l < LINES; l++) {
            Variable d[7];
            // Record 2 is left out because the TextArg below gives it its type and text.
            d[0].type = d[1].type = d[3].type = d[4].type = d[5].type = d[6].type = VAR_FLOAT;
            // Lines are 8 pixels apart, so the last starts at 792, inside the 800-pixel view.
            d[0].floatValue = 4, d[1].floatValue = (float)(l * 8);
            d[3].floatValue = 0.5f, d[4].floatValue = d[5].floatValue = d[6].floatValue = 1.0f;
            TextArg s(d[2], text[(size_t)l].data());
            script_draw_text(d);
        }
        Render.Flush();
        Render.END();
        glFinish();
    }
    // Empties the slot and deselects the font, so a further entry loads it afresh.
    fonts[0].Free();
    FONT = -1;
}
BENCHMARK(BM_DrawString10000Glyphs)->Unit(benchmark::kMillisecond);

void BM_ImguiAddText10000Glyphs(benchmark::State& state) {
    if (!context() || !ImguiPeerInit(W, H)) {
        state.SkipWithError("no headless GL context or ImGui back end");
        return;
    }
    std::vector<std::string> text = lines();
    // These point into the strings of text, which must not change or go away while the loop runs.
    std::vector<const char*> texts;
    std::vector<float> at;
    for (int l = 0; l < LINES; l++) {
        texts.push_back(text[(size_t)l].c_str());
        at.push_back(4);
        at.push_back((float)(l * 8));
    }
    for (auto _ : state) {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The other element lists are passed as null with a count of zero, so the frame holds the
        // text lines alone.
        ImguiPeerFrame(nullptr, 0, nullptr, 0, nullptr, 0, at.data(), texts.data(), LINES);
        glFinish();
    }
}
BENCHMARK(BM_ImguiAddText10000Glyphs)->Unit(benchmark::kMillisecond);

}  // namespace
