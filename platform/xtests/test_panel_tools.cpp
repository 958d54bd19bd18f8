// The panels' buttons clicked in the window: "Create Objects" opened by its title and its cube
// button clicked adds a cube; the shipped panel script "Quick Primitives" opened and its
// "Cylinder" clicked runs its LOOP, which adds a cylinder through its macro lines. The frames are
// written to the scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/panels.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The panel so titled, script panels too.
WPanel* panelTitled(const char* title) {
    WPanel* found = nullptr;
    for (CElement<WPanel>* e = Panels.first; e; e = e->next)
        if (e->data.title && std::strcmp(e->data.title, title) == 0) found = &e->data;
    return found;
}

float width() { return 0.994f * SIZE_RIGHT_WINDOW; }

// The panel takes the next click: its debounce after the last one has run out.
bool settled(EditorHarness& h, WPanel* p) {
    return h.TurnUntil([p] { return p->click_delay == 0 && p->press_state == 0 && p->double_click == 0; });
}

// The panel opened (or folded) by a click on its title bar, the movement run to rest.
bool toggle(EditorHarness& h, WPanel* p, bool opened) {
    if (!settled(h, p)) return false;
    const int x = Render.GetWidth() - (int)(0.5f * SIZE_RIGHT_WINDOW);
    if (!Xdotool(MoveTo(x, (int)(p->y + 30.0f) + 6) + " click 1")) return false;
    return h.TurnUntil([p, opened] { return p->expanded == opened && p->anim == -666.0f; });
}

// Clicks part `part` (0 for one-part rows) of row `row` of an open panel.
bool clickPart(EditorHarness& h, WPanel* p, int row, int part) {
    if (!settled(h, p)) return false;
    static float offsets[PANEL_ITEMS], heights[PANEL_ITEMS];
    p->layout(width(), true, offsets, heights);
    float x0[3], x1[3];
    char labels[3][256];
    const int n = p->buttonSpans(p->items[row], width(), false, x0, x1, labels);
    if (part >= n) return false;
    const float origin = (float)Render.GetWidth() - width();
    const int x = (int)(origin + 0.5f * (x0[part] + x1[part]));
    const int y = (int)(p->rowTop(p->y + 30.0f, offsets[row]) + heights[row] / 2.0f);
    return Xdotool(MoveTo(x, y) + " click 1");
}

TEST(PanelToolsWindow, CreateObjectsCubeAndAScriptPanelsButton) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_EQ(Scene.NbWorldObjects, 0);
    WPanel* create = GetPanelByName("Create Objects");
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(toggle(h, create, true));
    ASSERT_TRUE(clickPart(h, create, 1, 0));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 1; }));
    h.Turn(5);
    const Shot cube = CaptureFrame(h, "panel-create-objects-cube");
    EXPECT_GT(cube.w, 0);
    // Folded again, so that the script panel's title comes up the column.
    ASSERT_TRUE(toggle(h, create, false));
    WPanel* quick = panelTitled("Quick Primitives");
    ASSERT_NE(quick, nullptr) << "the shipped panel script is loaded from the data folder";
    EXPECT_EQ(quick->excluded, 1);
    ASSERT_TRUE(toggle(h, quick, true));
    ASSERT_TRUE(clickPart(h, quick, 1, 1));
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 2; }));
    h.Turn(5);
    const Shot cylinder = CaptureFrame(h, "panel-script-quick-primitives");
    EXPECT_GT(cylinder.w, 0);
}

}  // namespace
