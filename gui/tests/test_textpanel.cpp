// The panel text queues and the wrapping of plain texts: line counts, the character that ends a
// line by width, the break after it, the bounds; the queued labels drawn last with the blank
// width they were queued with.
#include "gui/textpanel.h"

#include "gui/font2d.h"
#include "gui/tests/guidraw.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// DejaVu Sans at 24 pixels, on the render device or for measures only.
bool loadFont(Fonte& f, C3DAPIBASE* api) {
    CFont2DGenerator g;
    g.init();
    g.setParams(2, 24);
    g.setParams(5, 0);
    if (!g.load(DEJAVU)) return false;
    unsigned char* row = g.generate();
    f.SetAPI(api);
    return row && f.sMemLoad(row, g.bitmapWidth, g.bitmapHeight, nullptr, 3100);
}

std::vector<std::string> stored() {
    std::vector<std::string> v;
    for (int i = 0; i < nbplaintext_array_str; i++) v.push_back(plaintext_array_str[i]);
    return v;
}

}  // namespace

TEST(PanelText, Wrapping) {
    Fonte f;
    ASSERT_TRUE(loadFont(f, nullptr));
    font_panels = &f;
    FONT_SCALING_TEMP = 1.0f;
    const float w = f.LenStrings("W", 0.5f);  // one W at the wrapping scale
    // Room for three Ws and a bit: the fourth W ends the line and stays on it.
    const float width = f.height + 3.5f * w;
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        int counted;  // DrawPlainTextNbLines
    };
    const Case cases[] = {
        {"", {}, 0},
        {"\n", {""}, 1},
        {"a\n", {"a"}, 1},
        {"WW", {"WW"}, 1},
        {"WWWWWW", {"WWWW", "WW"}, 2},
        {"WWWW\nW", {"WWWW", "W"}, 3},  // the break after a full line is skipped when storing only
        {"W\n\nW", {"W", "", "W"}, 3},
        {"WWWWWWWW", {"WWWW", "WWWW"}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawPlainTextGet(c.text, width), (int)c.lines.size()) << c.text;
        EXPECT_EQ(stored(), c.lines) << c.text;
        EXPECT_EQ(DrawPlainTextNbLines(c.text, width), c.counted) << c.text;
    }
    // A line longer than its buffer ends there; a very wide panel wraps nothing else.
    const std::string longText(3000, 'i');
    EXPECT_EQ(DrawPlainTextGet(longText.c_str(), 1e9f), 3);
    EXPECT_EQ(std::string(plaintext_array_str[0]).size(), (size_t)PLAINTEXT_LINE);
    EXPECT_EQ(std::string(plaintext_array_str[2]).size(), (size_t)(3000 - 2 * PLAINTEXT_LINE));
    FreePlainTextNbLines();
    EXPECT_EQ(nbplaintext_array_str, 0);
    font_panels = nullptr;
}

TEST(PanelText, QueuesAreBounded) {
    Fonte f;
    font_panels = &f;
    for (int i = 0; i < TEXTPANELC_ENTRIES + 5; i++) DrawStringC(0, 0, "c", 1, 1, 1, 1);
    EXPECT_EQ(ntextpanelC, TEXTPANELC_ENTRIES);
    DrawString(10, 20, "label", 1, 1, 1, 1);
    ASSERT_EQ(ntextpanel, 1);
    EXPECT_EQ(textpanel[0].x, 11.0f);
    EXPECT_EQ(textpanel[0].y, 21.0f);
    EXPECT_EQ(textpanelC[0].x, 2.0f);
    DrawTextPanel();  // an empty font draws nothing and the queues are emptied
    EXPECT_EQ(ntextpanel, 0);
    EXPECT_EQ(ntextpanelC, 0);
    font_panels = nullptr;
}

namespace {

using PanelTextDraw = GuiDraw;

// Left and right ends of the lit columns of the window (right exclusive; -1 when none).
std::pair<int, int> litColumns() {
    std::vector<unsigned char> p = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int x0 = -1, x1 = -1;
    for (int x = 0; x < GLTest::WIDTH; x++)
        for (int y = 0; y < GLTest::HEIGHT; y++) {
            const unsigned char* q = &p[4 * ((size_t)y * GLTest::WIDTH + x)];
            if (q[0] + q[1] + q[2] > 30) {
                if (x0 < 0) x0 = x;
                x1 = x + 1;
                break;
            }
        }
    return {x0, x1};
}

}  // namespace

TEST_F(PanelTextDraw, LabelsKeepTheBlankTheyWereQueuedWith) {
    Fonte f;
    ASSERT_TRUE(loadFont(f, &Render));
    font_panels = &f;
    FONT_SCALING_TEMP = 1.0f;
    // Nothing queued: nothing drawn.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    DrawTextPanel();
    Render.Flush();
    EXPECT_EQ(litColumns().first, -1);
    // Queued with a blank of 120, drawn after the blank went back to 4: the wide gap shows.
    f.SetEspace(120.0f);
    DrawString(10, 40, "i i", 1, 1, 1, 1);
    f.SetEspace(4.0f);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    DrawTextPanel();
    Render.Flush();
    const std::pair<int, int> wide = litColumns();
    EXPECT_GE(wide.first, 10);
    EXPECT_GE(wide.second - wide.first, (int)(120.0f * 0.45f));
    EXPECT_EQ(f.blank, 4.0f);
    // A centred label stands around its x.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    DrawStringC(126, 40, "WWW", 1, 1, 1, 1);
    DrawTextPanel();
    Render.Flush();
    const std::pair<int, int> centred = litColumns();
    EXPECT_NEAR((centred.first + centred.second) / 2.0, 128.0, 4.0);
    f.Free();
    font_panels = nullptr;
}
