// Option panels: building rows and icons, the layout queries, the mouse (title bar, buttons,
// check buttons, switches, sliders with their double click and hold, masks, the click filter)
// and the drawing on the headless context (narrow and folded panels, labels over boxes).
#include "gui/panel.h"

#include "core/framestate.h"
#include "gui/font2d.h"
#include "gui/tests/guidraw.h"
#include "gui/textpanel.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/textures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float WIDTH = 290.0f;

Fonte* measuringFont(C3DAPIBASE* api) {
    static Fonte f[2];
    Fonte& font = f[api ? 1 : 0];
    if (font.Empty()) {
        CFont2DGenerator g;
        g.init();
        g.setParams(2, 25);
        g.setParams(5, 0);
        if (!g.load(DEJAVU)) return nullptr;
        font.SetAPI(api);
        unsigned char* row = g.generate();  // before its size is read
        if (!font.sMemLoad(row, g.bitmapWidth, g.bitmapHeight, nullptr, 3200)) return nullptr;
    }
    return &font;
}

void scale() {
    FONT_SCALING = FONT_SCALING_TEMP = 1.0f;
    HEIGHT_PANEL_TITLEBAR = 19.0f;
}

// The top of row i of a panel of plain rows at y_top 0, and a point inside it.
float rowY(int i) { return 1.3f * 19.0f + 2.0f + 19.0f * (float)i + 9.0f; }

struct Mouse {
    WPanel& p;
    int call(float x, float y, bool down, uint32_t mask = PANEL_ALL) {
        xMouse = (int)x;
        yMouse = (int)y;
        Bouton[0] = down ? 1 : 0;
        return p.manage(WIDTH, 0.0f, mask);
    }
    // A click after the filter's delay has run out.
    int click(float x, float y, uint32_t mask = PANEL_ALL) {
        for (int i = 0; i < 12; i++) call(x, y, false, mask);
        return call(x, y, true, mask);
    }
};

std::unique_ptr<WPanel> panel() {
    scale();
    auto p = std::make_unique<WPanel>();
    p->init("Panel", 1, 0, nullptr, measuringFont(nullptr), measuringFont(nullptr));
    p->anim = -666.0f;
    return p;
}

}  // namespace

TEST(Panel, RowsCodesIconsAndBounds) {
    auto p = panel();
    EXPECT_EQ(p->texture_bar, 2011);
    EXPECT_EQ(p->texture_back, 2010);
    EXPECT_EQ(p->height(WIDTH), 38.0f);
    p->expanded = true;
    EXPECT_EQ(p->height(WIDTH), 38.0f);  // no rows: 2H folded or not
    WItem* text = p->add("Label", PROP_TEXT);
    p->img(0, "cube");
    WItem* button = p->add("Go", PROP_BUTTON, 0x4u);
    p->add("A;B;C", PROP_3BUTTONS, 0, 0, -10, 0);
    p->img(0, nullptr);
    p->add("Size", PROP_SLIDER, 100, 0, 1000, 0, 0x2u);
    p->add("X", PROP_SEPARATOR, 0, 0x1u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->code, 512);
    EXPECT_EQ(button->code, 1);
    EXPECT_EQ(button->mask, 0x4u);
    EXPECT_STREQ(button->icon1, "cube");
    EXPECT_STREQ(p->items[2].icon1, "cube");
    EXPECT_EQ(p->items[2].aux2, -10);
    EXPECT_EQ(p->items[3].icon1, nullptr);
    EXPECT_EQ(p->items[3].value, 100);
    EXPECT_EQ(p->items[4].code, 4 + 512);
    EXPECT_STREQ(p->items[4].panel_title, "Panel");
    EXPECT_EQ(p->height(WIDTH), 38.0f + 5 * 19.0f);  // icons not loaded yet (no device)
    // The 1,025th row is refused.
    for (int i = p->item_count; i < PANEL_ITEMS; i++) ASSERT_NE(p->add("r", PROP_TEXT), nullptr);
    EXPECT_EQ(p->add("one too many", PROP_TEXT), nullptr);
    p->add("nor this", PROP_TEXT, 0, 0, 0, 0, 1u);
    EXPECT_EQ(p->item_count, PANEL_ITEMS);
    // Padding stops at 64 pixels, and at the buffer's end.
    char padded[64] = "ab";
    p->conform_string(padded, sizeof padded);
    EXPECT_GE(p->LenString(padded), 64.0f);
    EXPECT_EQ(padded[0], ' ');
    Fonte empty;
    p->font = &empty;
    char tight[8] = "ab";
    p->conform_string(tight, sizeof tight);
    EXPECT_EQ(std::string(tight), "  ab   ");
    // Plain text rows count their wrapped lines.
    auto q = panel();
    q->expanded = true;
    font_panels = q->font;
    q->add("one\ntwo\nthree", PROP_PLAINTEXT);
    EXPECT_EQ(q->height(WIDTH), 38.0f + 3 * 19.0f);
    font_panels = nullptr;
}

TEST(Panel, TitleBarFoldsAndAnimationBlocksClicks) {
    auto p = panel();
    p->add("Go", PROP_BUTTON);
    Mouse m{*p};
    EXPECT_EQ(m.click(100, 10), -1);
    EXPECT_TRUE(p->expanded);
    EXPECT_EQ(p->anim, 0.0f);
    m.click(100, 10);  // during the unfold: nothing
    EXPECT_TRUE(p->expanded);
    p->anim = -666.0f;
    m.click(100, 10);
    EXPECT_FALSE(p->expanded);
    EXPECT_EQ(p->anim, 1.0f);
    // Folded: rows report nothing.
    p->anim = -666.0f;
    EXPECT_EQ(m.click(WIDTH / 2, rowY(0)), -1);
}

TEST(Panel, ButtonsCheckButtonsSwitchesAndMasks) {
    auto p = panel();
    p->expanded = true;
    p->add("Plain", PROP_BUTTON);
    p->add("Check", PROP_BUTTON_CHECK);
    p->add("Left;Middle;Right", PROP_3BUTTONS);
    p->add("Off;On", PROP_SWITCH);
    p->add("Masked", PROP_BUTTON, 0x2u);
    p->add("Yes;No", PROP_2BUTTONS_CHECK);
    Mouse m{*p};
    // A plain button: pressed shows -10 and counts back to 0 in ten calls.
    EXPECT_EQ(m.click(WIDTH / 2, rowY(0)), 0 << 8);
    EXPECT_EQ(p->items[0].value, -10);
    for (int i = 1; i <= 10; i++) {
        m.call(0, 0, false);
        EXPECT_EQ(p->items[0].value, -10 + i);
    }
    // Hovering shows 1 for that call only.
    m.call(WIDTH / 2, rowY(0), false);
    EXPECT_EQ(p->items[0].value, 1);
    m.call(0, 0, false);
    EXPECT_EQ(p->items[0].value, 0);
    // A check button stays checked until clicked again.
    EXPECT_EQ(m.click(WIDTH / 2, rowY(1)), 1 << 8);
    EXPECT_EQ(p->items[1].value, -10);
    for (int i = 0; i < 20; i++) m.call(0, 0, false);
    EXPECT_EQ(p->items[1].value, -10);
    m.click(WIDTH / 2, rowY(1));
    EXPECT_EQ(p->items[1].value, 0);
    // Three buttons report their part.
    float x0[3], x1[3];
    char labels[3][256];
    ASSERT_EQ(p->buttonSpans(p->items[2], WIDTH, false, x0, x1, labels), 3);
    EXPECT_LT(x1[0], x0[1]);
    EXPECT_LT(x1[1], x0[2]);
    EXPECT_LE(x1[2], WIDTH);
    for (int k = 0; k < 3; k++) EXPECT_EQ(m.click((x0[k] + x1[k]) / 2, rowY(2)), (2 << 8) + k + 1) << k;
    // The switch toggles its value.
    EXPECT_EQ(m.click(WIDTH / 2, rowY(3)), 3 << 8);
    EXPECT_EQ(p->items[3].value, 1);
    m.click(WIDTH / 2, rowY(3));
    EXPECT_EQ(p->items[3].value, 0);
    // A row outside the context mask never reports and keeps its state.
    p->items[4].value = 1;
    EXPECT_EQ(m.click(WIDTH / 2, rowY(4), 0x1u), -1);
    EXPECT_EQ(p->items[4].value, 1);
    EXPECT_EQ(m.click(WIDTH / 2, rowY(4), 0x3u), 4 << 8);
    // Between the buttons of a row: nothing.
    ASSERT_EQ(p->buttonSpans(p->items[5], WIDTH, false, x0, x1, labels), 2);
    EXPECT_EQ(m.click((x1[0] + x0[1]) / 2, rowY(5)), -1);
    EXPECT_EQ(m.click((x0[1] + x1[1]) / 2, rowY(5)), (5 << 8) + 2);
    EXPECT_EQ(p->items[5].aux2, -10);
}

TEST(Panel, SlidersStepJumpAndHold) {
    auto p = panel();
    p->expanded = true;
    p->add("Size", PROP_SLIDER, 100, 0, 1000, 0);
    p->add("Broken", PROP_SLIDER, 5, 10, 10, 0);
    Mouse m{*p};
    // Knob at 40 + 100 * 230 / 1000 = 63: a click right of its middle steps up by one.
    EXPECT_EQ(m.click(70, rowY(0)), 0);
    EXPECT_EQ(p->items[0].value, 101);
    EXPECT_EQ(p->items[0].changed, 1);
    m.click(60, rowY(0));
    EXPECT_EQ(p->items[0].value, 100);
    // Holding the button over the knob steps once every 11 calls.
    for (int i = 0; i < 12; i++) m.call(0, 0, false);
    for (int i = 0; i < 23; i++) m.call(70, rowY(0), true);
    EXPECT_EQ(p->items[0].value, 103);
    // A click on the rail sets the value under the mouse.
    m.click(40 + 3 + 115, rowY(0));
    EXPECT_EQ(p->items[0].value, 500);
    // Double clicks jump to an end: below the minimum to the maximum, at the maximum to the minimum.
    // (The first press of a double click is a click of its own: the value is set before the second.)
    auto doubleClick = [&](float x, int before) {
        for (int i = 0; i < 30; i++) m.call(0, 0, false);
        m.call(x, rowY(0), true);
        m.call(x, rowY(0), false);
        p->items[0].value = before;
        return m.call(x, rowY(0), true);
    };
    EXPECT_EQ(doubleClick(200, -5), 0);
    EXPECT_EQ(p->items[0].value, 1000);
    doubleClick(200, 1000);
    EXPECT_EQ(p->items[0].value, 0);
    doubleClick(60, 500);  // otherwise the end nearer the mouse
    EXPECT_EQ(p->items[0].value, 0);
    doubleClick(250, 500);
    EXPECT_EQ(p->items[0].value, 1000);
    EXPECT_EQ(p->double_click, -10);
    // An empty range is never moved.
    m.click(150, rowY(1));
    EXPECT_EQ(p->items[1].value, 5);
}

// ---------------------------------------------------------------------------------------------
// Drawing.

namespace {

class PanelDraw : public GuiDraw {
protected:
    void SetUp() override {
        GuiDraw::SetUp();
        std::vector<unsigned char> white(16 * 16 * 4, 255);
        Render.CreateTexture(2010, 16, white.data(), 16, 1);
        Render.CreateTexture(2011, 16, white.data(), 16, 1);
        scale();
    }
};

// The rows (from the top) holding a lit pixel: first and last, -1 when none.
std::pair<int, int> litRows() {
    std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int first = -1, last = -1;
    for (int y = 0; y < GLTest::HEIGHT; y++)
        for (int x = 0; x < GLTest::WIDTH; x++) {
            const unsigned char* q = &px[4 * ((size_t)y * GLTest::WIDTH + x)];
            if (q[0] + q[1] + q[2] > 30) {
                const int top = GLTest::HEIGHT - 1 - y;
                if (first < 0 || top < first) first = top;
                if (top > last) last = top;
            }
        }
    return {first, last};
}

}  // namespace

TEST_F(PanelDraw, NarrowFoldedAndOpenPanels) {
    Fonte* f = measuringFont(&Render);
    ASSERT_NE(f, nullptr);
    auto p = std::make_unique<WPanel>();
    p->init("Panel", 1, 0, &Render, f, f);
    p->anim = -666.0f;
    p->add("Go", PROP_BUTTON);
    p->add("Label", PROP_TEXT);
    p->add("Size", PROP_SLIDER, 100, 0, 1000, 0);
    const float w = 250.0f;
    // Narrower than 21 pixels: nothing drawn, the top returned.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    EXPECT_EQ(p->draw(20.0f, 10.0f, 1.0f), 10.0f);
    Render.Flush();
    EXPECT_EQ(litRows().first, -1);
    // Folded at rest: only the title bar (with its shadow), the next panel 2H lower.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    EXPECT_EQ(p->draw(w, 10.0f, 1.0f), 10.0f + 38.0f);
    Render.Flush();
    std::pair<int, int> rows = litRows();
    EXPECT_GE(rows.first, 10);
    EXPECT_LE(rows.second, (int)(10.0f + 1.3f * 19.0f + 2.0f + 3.0f) + 1);
    // Unfolded at rest: the rows below the bar.
    p->expanded = true;
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    const float next = p->draw(w, 10.0f, 1.0f);
    EXPECT_EQ(next, 10.0f + 2.0f + 38.0f + 3 * 19.0f);
    Render.Flush();
    rows = litRows();
    EXPECT_GT(rows.second, (int)(10.0f + 1.3f * 19.0f + 2.0f + 2 * 19.0f));
    EXPECT_EQ(ntextpanel, 0);  // the labels were drawn and the queue emptied
    // Unfolding from rest: rows appear as the animation runs, then the panel rests.
    p->anim = 0.0f;
    for (int i = 0; i < 40 && p->anim != -666.0f; i++) p->draw(w, 10.0f, 1.0f);
    EXPECT_EQ(p->anim, -666.0f);
    Render.Flush();
}

// A plain-text row is grey 0.75, and from an opening double quote on grey 0.6 until the closing
// one: the brightest glyph pixel of its line tells which.
TEST_F(PanelDraw, PlainTextQuotesAreDarker) {
    Fonte* f = measuringFont(&Render);
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* text;
        int grey;  // 255 x the grey of the brightest glyphs
    } cases[] = {{"HHHHHH", 191}, {"\"HHHHHH", 153}, {"\"H\"HHHHHH", 191}};
    for (const Case& c : cases) {
        auto p = std::make_unique<WPanel>();
        p->init("Panel", 1, 0, &Render, f, f);
        p->anim = -666.0f;
        p->expanded = true;
        p->add(c.text, PROP_PLAINTEXT);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        p->draw(250.0f, 10.0f, 1.0f);
        Render.Flush();
        std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        int brightest = 0;
        const int first = (int)(10.0f + 1.3f * 19.0f + 2.0f) + 1, last = first + 2 * 19;
        for (int top = first; top < last; top++)
            for (int x = 0; x < 250; x++) {
                const unsigned char* q = &px[4 * ((size_t)(GLTest::HEIGHT - 1 - top) * GLTest::WIDTH + x)];
                if (q[0] == q[1] && q[1] == q[2]) brightest = std::max(brightest, (int)q[0]);
            }
        EXPECT_NEAR(brightest, c.grey, 2) << c.text;
    }
}
