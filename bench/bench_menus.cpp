// The menu bar on llvmpipe (headless EGL) at 1280 x 800: UpdateMainMenuC (the title tables and a
// whole new bar of 151 menus) and the bar drawn with "More Metry" and its deepest submenu,
// "Remodelize by Reduce" > "ReModelize Reduce", open; against Dear ImGui 1.86 building and drawing
// the same tree with the same texts through BeginMainMenuBar, BeginMenu and MenuItem on the same
// context (goal within 1.5 times its time). Both frames end with glFinish.
#include "core/framestate.h"
#include "editor/menuhooks.h"
#include "peer_imgui.h"
#include "userfolder.h"
#include "platform/headless/headless.h"
#include "platform/menus/chrome.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/menus.h"
#include "platform/menus/menutables.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>


namespace {

constexpr int W = 1280, H = 800;
const std::vector<std::string> OPEN = {"More Metry", "Remodelize by Reduce", "ReModelize Reduce"};

bool context() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        if (Render.InitVideoWindowed(W, H - CHROME_HEIGHT, 0) != 1) return false;
        // The chrome's font from the fonts folder's stand-in typeface.
        benchfolder::UserFolder("menus");
        std::vector<unsigned char> white(32 * 32 * 4, 255);
        Render.CreateTexture(1023, 32, 32, white.data(), 32, 32, 0);
        MenusHooks();
        ChromeOpen();
        Render.SetParams(9, SURFACE_WINDOW);
        ChromeDraw();  // the chrome's fonts
        return true;
    }();
    return ok;
}

void BM_MenusUpdateAndDraw(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    int items = 0;
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        UpdateMainMenuC();
        MenuOpenPath(OPEN);
        Render.WindowHeight = H;
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection();
        Render.SetParams(1, 0);
        Render.SetParams(6, 1);
        ChromeGI.screenWidth = W;
        ChromeGI.screenHeight = H;
        xMouse = yMouse = -1;
        Bouton[0] = 0;
        ChromeGI.DrawMenu(0, 0, &theMenu->bar);
        Render.Flush();
        glFinish();
        items = (int)theMenu->actions.size();
    }
    Render.WindowHeight = H - CHROME_HEIGHT;
    state.counters["commands"] = items;
}
BENCHMARK(BM_MenusUpdateAndDraw)->Unit(benchmark::kMillisecond);

// The same tree with the same texts (captions disabled), the same path open.
void tree(const MenuTable& t, int depth, std::vector<ImguiMenuEntry>* out) {
    for (int i = 0; i < t.count; i++) {
        const MenuEntry& e = t.entries[i];
        if (e.submenu) {
            out->push_back({depth, e.title, 2});
            tree(*e.submenu, depth + 1, out);
        } else if (!e.title) {
            continue;  // a free recent-file slot
        } else {
            out->push_back({depth, e.title, e.selector ? 0 : 1});
        }
    }
}

void BM_ImguiMenuFrame(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    if (!ImguiPeerInit(W, H)) {
        state.SkipWithError("Dear ImGui's OpenGL 3 back end did not start");
        return;
    }
    std::vector<ImguiMenuEntry> entries;
    for (const MenuTable* t : MAIN_MENUS) {
        entries.push_back({0, t->title, 2});
        tree(*t, 1, &entries);
    }
    // The indexes of the open path's menus, level by level.
    std::vector<int> open;
    int depth = 0;
    for (int i = 0; i < (int)entries.size() && depth < (int)OPEN.size(); i++)
        if (entries[i].depth == depth && entries[i].kind == 2 && OPEN[depth] == entries[i].title) {
            open.push_back(i);
            depth++;
        }
    if (open.size() != OPEN.size()) {
        state.SkipWithError("the open path is not in the tree");
        return;
    }
    int vertices = 0;
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vertices = ImguiPeerMenuFrame(entries.data(), (int)entries.size(), open.data(), (int)open.size());
        glFinish();
    }
    state.counters["entries"] = (double)entries.size();
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_ImguiMenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
