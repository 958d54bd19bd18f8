// The right-hand panel column on llvmpipe (headless EGL) at 1280 x 800: one frame of the column
// with its four panels of rows open (Informations, Animation Script Options, Options Viewer,
// Keyboard shortcuts) and the other titles closed, against Dear ImGui 1.86 drawing the same
// panels as collapsing headers with the same rows (texts, buttons, check boxes, sliders,
// separators) and the same texts in a window of the column's width on the same context (goal
// within 1.5x). Both frames end with glFinish.
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/panels.h"
#include "gui/panel.h"
#include "gui/textpanel.h"
#include "peer_imgui.h"
#include "userfolder.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>


namespace {

constexpr int W = 1280, H = 800;
const char* const OPEN[] = {"Informations", "Animation Script Options", "Options Viewer", "Keyboard shortcuts"};

bool isOpen(const char* title) {
    for (const char* t : OPEN)
        if (title && std::strcmp(title, t) == 0) return true;
    return false;
}

// The context, the editor's GUI textures and fonts from the fonts folder's stand-in typeface, and
// the column's panels with the four open and at rest.
bool column() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        if (Render.InitVideoWindowed(W, H, 0) != 1) return false;
        benchfolder::UserFolder("panels");
        MAIN_INIT_SCENE_TEXTURES();
        InitRenderUserOptions(0);
        InitPanelFont();
        InitUserOptions();
        RESIZERMENU();
        for (CElement<WPanel>* e = Panels.first; e; e = e->next) {
            e->data.expanded = isOpen(e->data.title);
            e->data.anim = -666.0f;
        }
        TOGGLE_SHOWRIGHTWINDOW = 1;
        MANAGE_PANELS = 1;
        ANIM = 0;
        LEVELEDIT_TIME_DT = 1.0f;
        pos_right_window = 20.0f;
        RENDERX = W - (int)SIZE_RIGHT_WINDOW;
        RENDERY = H;
        xMouse = yMouse = 1;  // over the view: the column draws and takes no click
        Bouton[0] = Bouton[1] = 0;
        return true;
    }();
    return ok;
}

void BM_PanelColumnFourOpen(benchmark::State& state) {
    if (!column()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    int rows = 0;
    for (CElement<WPanel>* e = Panels.first; e; e = e->next)
        if (e->data.expanded) rows += e->data.item_count;
    for (auto _ : state) {
        Render.BEGIN();
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetProjection();
        RenderRightMenus();
        Render.Flush();
        Render.END();
        glFinish();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PanelColumnFourOpen)->Unit(benchmark::kMillisecond);

// The column's panels and rows in the peer's terms, their texts the column's own.
struct PeerColumn {
    std::vector<ImguiPanel> panels;
    std::vector<ImguiPanelRow> rows;
    PeerColumn() {
        for (CElement<WPanel>* e = Panels.first; e; e = e->next) {
            const WPanel& p = e->data;
            panels.push_back({p.title ? p.title : "", p.expanded, (int)rows.size(), p.item_count});
            for (int i = 0; i < p.item_count; i++) {
                const WItem& r = p.items[i];
                int kind = 0;
                switch (r.kind) {
                case PROP_BUTTON:
                case PROP_2BUTTONS:
                case PROP_3BUTTONS:
                case PROP_SWITCH: kind = 1; break;
                case PROP_BUTTON_CHECK:
                case PROP_2BUTTONS_CHECK:
                case PROP_3BUTTONS_CHECK: kind = 2; break;
                case PROP_SLIDER: kind = 3; break;
                case PROP_SEPARATOR: kind = 4; break;
                default: kind = 0; break;
                }
                rows.push_back({kind, r.label ? r.label : "", r.value, r.aux1, r.aux2});
            }
        }
    }
};

void BM_ImguiPanelColumnFourOpen(benchmark::State& state) {
    if (!column() || !ImguiPeerInit(W, H)) {
        state.SkipWithError("no headless GL context or ImGui back end");
        return;
    }
    static const PeerColumn peer;
    int vertices = 0;
    for (auto _ : state) {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        vertices = ImguiPeerPanelsFrame(peer.panels.data(), (int)peer.panels.size(), peer.rows.data(),
                                        (float)W - SIZE_RIGHT_WINDOW, SIZE_RIGHT_WINDOW, (float)H);
        glFinish();
    }
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_ImguiPanelColumnFourOpen)->Unit(benchmark::kMillisecond);

}  // namespace
