// The context menu of a world object (kind 105) on llvmpipe (headless EGL) at 1280 x 800, once
// per right click as the view does it: the whole menu built anew from its tables, popped up and
// drawn with one of its eleven submenus open, each in turn; against Dear ImGui 1.86 opening the same
// tree with the same texts as a popup (OpenPopup, BeginPopup, BeginMenu, MenuItem) on the same
// context (goal within 1.5 times its time). Both frames end with glFinish.
#include "core/framestate.h"
#include "peer_imgui.h"
#include "userfolder.h"
#include "platform/headless/headless.h"
#include "platform/menus/chrome.h"
#include "platform/menus/contextmenu.h"
#include "platform/menus/mainmenu.h"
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

constexpr int W = 1280, H = 800, KIND = 105, AT_X = 300, AT_Y = 40;

bool context() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        if (Render.InitVideoWindowed(W, H, 0) != 1) return false;
        benchfolder::UserFolder("context");
        std::vector<unsigned char> white(32 * 32 * 4, 255);
        Render.CreateTexture(1023, 32, 32, white.data(), 32, 32, 0);
        Render.SetParams(9, SURFACE_WINDOW);
        return ChromeToolkit();
    }();
    return ok;
}

// The positions of the root's submenus in the built menu.
std::vector<int> submenus(const bwMenu& root) {
    std::vector<int> s;
    for (int i = 0; i < root.count; i++)
        if (root.items[i].submenu) s.push_back(i);
    return s;
}

void BM_ContextMenuRightClicks(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    AppView.buildMenu(KIND);
    const std::vector<int> subs = submenus(AppView.theMenu->bar);
    int commands = 0;
    PopupInput still;
    still.x = still.y = -1;
    for (auto _ : state) {
        for (int s : subs) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            AppView.buildMenu(KIND);
            ContextMenuOpenAt(AT_X, AT_Y);
            AppView.theMenu->bar.items[s].submenu->open = true;
            ContextMenuStep(still);
            glFinish();
        }
        commands = (int)AppView.theMenu->actions.size();
    }
    state.counters["submenus"] = (double)subs.size();
    state.counters["commands"] = commands;
}
BENCHMARK(BM_ContextMenuRightClicks)->Unit(benchmark::kMillisecond);

// The built menu's tree, depth first, with the same texts (captions disabled).
void tree(const bwMenu& m, int depth, std::vector<ImguiMenuEntry>* out) {
    for (int i = 0; i < m.count; i++) {
        const Item& it = m.items[i];
        out->push_back({depth, it.text, it.submenu ? 2 : it.enabled ? 0 : 1});
        if (it.submenu) tree(*it.submenu, depth + 1, out);
    }
}

void BM_ImguiContextMenu(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    if (!ImguiPeerInit(W, H)) {
        state.SkipWithError("Dear ImGui's OpenGL 3 back end did not start");
        return;
    }
    AppView.buildMenu(KIND);
    std::vector<ImguiMenuEntry> entries;
    tree(AppView.theMenu->bar, 0, &entries);
    std::vector<int> roots;
    for (int i = 0; i < (int)entries.size(); i++)
        if (entries[i].depth == 0 && entries[i].kind == 2) roots.push_back(i);
    int vertices = 0;
    for (auto _ : state) {
        for (int open : roots) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            vertices = ImguiPeerPopupFrame(entries.data(), (int)entries.size(), &open, 1, AT_X, AT_Y);
            glFinish();
        }
    }
    state.counters["entries"] = (double)entries.size();
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_ImguiContextMenu)->Unit(benchmark::kMillisecond);

}  // namespace
