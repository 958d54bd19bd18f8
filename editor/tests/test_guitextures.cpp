// The GUI textures at start-up on the headless context (their pixels, groups and the font row
// made once a run), the panel background by the dark mode and the window frame's colour, the
// panel fonts and their colourings, the panel scale.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/messages.h"
#include "modelling/randomtexture.h"
#include "platform/headless/gltest.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "render/textures.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct GuiTextures : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        // A user folder whose fonts folder holds the stand-in typeface.
        ASSERT_EQ(std::system("mkdir -p guiuser/Fonts && ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
                              "guiuser/Fonts/DejaVuSans.ttf"),
                  0);
        std::snprintf(parentdir, sizeof parentdir, "%s", "guiuser");
        Scene.RenderDevice = &Render;
    }
    void TearDown() override {
        parentdir[0] = 0;
        GLTest::TearDown();
    }
};

// The RGBA texels of texture n of the current container (its own size).
std::vector<unsigned char> texels(int n) {
    CTextureAPI* t = Render.Textures->get(n);
    if (!t) return {};
    std::vector<unsigned char> v((size_t)t->Width * t->Height * 4);
    glBindTexture(GL_TEXTURE_2D, t->name());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
    return v;
}

std::vector<int> texel(int n, int x, int y) {
    std::vector<unsigned char> v = texels(n);
    const int w = Render.Textures->get(n)->Width;
    const unsigned char* p = &v[4 * ((size_t)y * w + x)];
    return {p[0], p[1], p[2], p[3]};
}

std::vector<int> widths(const Fonte& f) {
    std::vector<int> w;
    for (int i = 0; f.set[i]; i++) w.push_back(f.glyphs[i].width);
    return w;
}

}  // namespace

TEST_F(GuiTextures, TexturesGroupsAndTheFontRowOfTheRun) {
    RandomTexture();
    MAIN_INIT_SCENE_TEXTURES();
    struct Expected {
        int n;
        const char* group;
        int width, height;
    };
    const Expected table[] = {{1016, "CLIPART", 256, 256}, {1017, "CLIPART", 256, 256}, {1018, "CLIPART", 246, 242},
                              {1023, "USEFULL", 32, 32},   {999, "USEFULL", 256, 256},   {1024, "USEFULL", 32, 32},
                              {1022, "USEFULL", 128, 128}, {1029, "USEFULL", 64, 64},    {1026, "USEFULL", 256, 256},
                              {1027, "USEFULL", 256, 256}, {1025, "USEFULL", 128, 128},  {1021, "USEFULL", 8, 8},
                              {1020, "USEFULL", 8, 8},     {998, "USEFULL", 256, 256},   {1090, "USEFULL2", 16, 16},
                              {1095, "USEFULL2", 16, 16},  {1014, "RFONTS", 2048, 2048}};
    for (const Expected& e : table) {
        CTextureAPI* t = Render.Textures->get(e.n);
        ASSERT_NE(t, nullptr) << e.n;
        ASSERT_NE(t->Group, nullptr) << e.n;
        EXPECT_STREQ(t->Group, e.group) << e.n;
        if (e.width == e.height) {  // pictures may be raised to 2^k
            EXPECT_EQ(t->Width, e.width) << e.n;
        }
    }
    // The glow: white and opaque at its centre, nothing at its rim.
    EXPECT_EQ(texel(1022, 64, 64), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(texel(1022, 0, 64), (std::vector<int>{0, 0, 0, 0}));
    // The dome's top; textures without alpha keep three bytes (read back opaque).
    EXPECT_EQ(texel(998, 128, 128), (std::vector<int>{128, 128, 255, 255}));
    EXPECT_EQ(texel(999, 0, 0), (std::vector<int>{ptr_rand[0], ptr_rand[1], 0, 255}));
    EXPECT_EQ(texel(1025, 0, 0), (std::vector<int>{100, 100, 100, 255}));
    EXPECT_EQ(texel(1025, 32, 0), (std::vector<int>{170, 170, 170, 255}));
    EXPECT_EQ(texel(1029, 32, 32), (std::vector<int>{255, 255, 255, 178}));
    EXPECT_EQ(texel(1029, 32, 13)[3], 178);  // 19 pixels from the centre: within 19.2
    EXPECT_EQ(texel(1029, 32, 12)[3], 0);    // 20: outside
    EXPECT_EQ(texel(1026, 128, 128), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(texel(1026, 128, 200), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(texel(1027, 128, 200)[0], 0);
    EXPECT_GT(texel(1027, 128, 200)[3], 0);  // the alpha falls off beyond the colour's disc
    EXPECT_EQ(texel(1094, 3, 3), (std::vector<int>{255, 128, 255, 255}));
    EXPECT_EQ(Scene.DaylightColor[1], 0.85f);

    ASSERT_FALSE(Rfont.Empty());
    ASSERT_NE(font_ptr, nullptr);
    EXPECT_EQ(Rfont.height, font_h);
    EXPECT_EQ(Rfont.blank, 12.0f);
    EXPECT_EQ(Rfont.spacing, 5.0f);
    EXPECT_GT(Rfont.Glyph('A').width, 10);
    // A second call (a new scene tab) reads no font file: the fonts folder is gone, the font stays.
    const std::vector<int> first = widths(Rfont);
    std::snprintf(parentdir, sizeof parentdir, "%s", "nofolder");
    Render.FreeAllTextures();
    MAIN_INIT_SCENE_TEXTURES();
    EXPECT_EQ(widths(Rfont), first);
    EXPECT_NE(Render.Textures->get(1014), nullptr);
}

// Without "panels.png" the panel background is one colour by the dark mode; in dark mode it then
// follows the window frame's colour, and a colour that stays costs no texture work (a texel
// written since stays); out of dark mode the frame's colour is not followed.
TEST_F(GuiTextures, PanelBackgroundFollowsTheFrameColour) {
    ASSERT_NE(std::system("test -e panels.png"), 0) << "the test's folder holds a panels.png";
    const int dark = DARK_MODE;
    const float r = windowframe_r, g = windowframe_g, b = windowframe_b;
    DARK_MODE = 0;
    InitRenderUserOptions(0);
    EXPECT_EQ(texel(2012, 3, 3), (std::vector<int>{37, 37, 38, 255}));
    EXPECT_EQ(texel(2010, 31, 31), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(texel(2011, 0, 0), (std::vector<int>{245, 246, 247, 255}));
    windowframe_r = 0.2f, windowframe_g = 0.4f, windowframe_b = 0.6f;
    ReloadTextureColorRightMenus();
    EXPECT_EQ(texel(2012, 3, 3), (std::vector<int>{37, 37, 38, 255}));
    DARK_MODE = 1;
    InitRenderUserOptions(0);
    EXPECT_EQ(texel(2012, 3, 3), (std::vector<int>{61, 64, 65, 255}));
    ReloadTextureColorRightMenus();
    EXPECT_EQ(texel(2012, 3, 3), (std::vector<int>{51, 102, 153, 255}));
    const unsigned char mark[4] = {1, 2, 3, 255};
    glBindTexture(GL_TEXTURE_2D, Render.Textures->get(2012)->name());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, mark);
    ReloadTextureColorRightMenus();
    EXPECT_EQ(texel(2012, 0, 0), (std::vector<int>{1, 2, 3, 255}));
    windowframe_b = 1.0f;
    ReloadTextureColorRightMenus();
    EXPECT_EQ(texel(2012, 0, 0), (std::vector<int>{51, 102, 255, 255}));
    DARK_MODE = dark;
    windowframe_r = r, windowframe_g = g, windowframe_b = b;
}

TEST_F(GuiTextures, PanelFontsAndKillFonts) {
    MAIN_INIT_SCENE_TEXTURES();
    InitFonts();
    struct Expected {
        const Fonte& f;
        int first;
        float blank;
    };
    for (const Expected& e : {Expected{font, 2013, 5.0f}, Expected{fontz, 2023, 5.0f}, Expected{fontzg, 2003, 8.0f}}) {
        ASSERT_FALSE(e.f.Empty()) << e.first;
        EXPECT_EQ(e.f.firstTexture, e.first);
        EXPECT_EQ(e.f.blank, e.blank);
        EXPECT_EQ(e.f.spacing, 0.7f);
        ASSERT_NE(Render.Textures->get(e.first), nullptr);
        EXPECT_STREQ(Render.Textures->get(e.first)->Group, "MISCFONTS");
    }
    EXPECT_EQ(widths(font), widths(fontzg));
    // The grey font holds only greys 100 to 154 where its glyphs are.
    std::vector<unsigned char> v = texels(2003);
    int lit = 0;
    for (size_t i = 0; i < v.size(); i += 4)
        if (v[i + 3] > 0) {
            lit++;
            EXPECT_EQ(v[i], v[i + 1]);
            EXPECT_GE(v[i], 100);
            EXPECT_LE(v[i], 154);
            if (v[i] < 100 || v[i] > 154) break;
        }
    EXPECT_GT(lit, 1000);
    KillFonts();
    for (int n : {2013, 2023, 2003}) EXPECT_EQ(Render.Textures->get(n), nullptr) << n;
    EXPECT_NE(Render.Textures->get(1014), nullptr);  // other groups stay
    EXPECT_NE(Render.Textures->get(1023), nullptr);
    EXPECT_EQ(Render.GetTextureGroup(), nullptr);
}

// The panels' labels (0.45 of the font's row at a panel scale of 1, gui/textpanel.h) keep every
// stroke: eight "l" a blank apart show eight stems of one darkness wherever the text starts
// between pixels (drawn from the big row, a stem fell between the pixels' samples at some
// places: "Lights" read "Lig:ts").
TEST_F(GuiTextures, PanelLabelsKeepEveryStroke) {
    MAIN_INIT_SCENE_TEXTURES();
    const float kept = FONT_SCALING_TEMP;
    FONT_SCALING_TEMP = 1.0f;
    InitFonts();
    ASSERT_FALSE(font.Empty());
    font.SetAPI(&Render);
    const int W = WIDTH, H = 40;
    for (float x0 : {10.0f, 10.25f, 10.5f, 10.75f}) {
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, WIDTH, HEIGHT);
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0.45f, 0.45f, 0.45f, 1);
        Render.SetProjection();
        Render.SetParams(1, 0);
        Render.SetParams(6, 1);
        font.AffString2(x0, 4, "l l l l l l l l", 0.45f, 0.75f, 0.75f, 0.75f);
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(0, HEIGHT - H, W, H);
        Render.END();
        // Each column's darkest pixel under the ground (115), then each stem's darkest column.
        std::vector<int> ink(W, 0);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const unsigned char* p = &px[4 * ((size_t)y * W + x)];
                ink[x] = std::max(ink[x], std::max(0, 115 - (p[0] + p[1] + p[2]) / 3));
            }
        std::vector<int> stems;
        for (int x = 0; x < W; x++) {
            if (ink[x] == 0) continue;
            if (x == 0 || ink[x - 1] == 0) stems.push_back(0);
            stems.back() = std::max(stems.back(), ink[x]);
        }
        ASSERT_EQ(stems.size(), 8u) << "at x " << x0;
        const int darkest = *std::max_element(stems.begin(), stems.end());
        const int faintest = *std::min_element(stems.begin(), stems.end());
        EXPECT_GT(darkest, 40) << "at x " << x0;
        EXPECT_GE(faintest * 10, darkest * 7) << "at x " << x0 << ": stems " << faintest << " to " << darkest;
    }
    FONT_SCALING_TEMP = kept;
    InitFonts();
}

TEST(PanelFonts, Colourings) {
    struct Case {
        unsigned char in[4];
        unsigned char dark[4], light[4], grey[4];
    };
    const Case cases[] = {
        {{255, 255, 255, 200}, {0, 0, 0, 200}, {255, 255, 255, 200}, {154, 154, 154, 200}},
        {{10, 20, 30, 0}, {225, 235, 245, 0}, {30, 20, 10, 0}, {100, 100, 100, 0}},
        // g = 2543: (254^2 * 55) >> 16 = 54, the brightest below the cut.
        {{254, 254, 255, 7}, {0, 1, 1, 7}, {255, 254, 254, 7}, {154, 154, 154, 7}},
        {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {100, 100, 100, 255}},
        {{100, 100, 100, 90}, {155, 155, 155, 90}, {100, 100, 100, 90}, {108, 108, 108, 90}},
    };
    for (const Case& c : cases) {
        unsigned char d[4], l[4], g[4];
        std::memcpy(d, c.in, 4);
        std::memcpy(l, c.in, 4);
        std::memcpy(g, c.in, 4);
        FontColoursDark(d, 1);
        FontColoursLight(l, 1);
        FontColoursGrey(g, 1);
        EXPECT_EQ(std::memcmp(d, c.dark, 4), 0) << (int)c.in[0];
        EXPECT_EQ(std::memcmp(l, c.light, 4), 0) << (int)c.in[0];
        EXPECT_EQ(std::memcmp(g, c.grey, 4), 0) << (int)c.in[0] << " grey " << (int)g[0];
    }
    // A row colours each of its pixels as that pixel alone (every byte value in every channel, an
    // odd count of pixels).
    const int n = 1031;
    std::vector<unsigned char> row((size_t)n * 4);
    for (size_t i = 0; i < row.size(); i++) row[i] = (unsigned char)(i * 7 + i / 1024);
    for (void (*colour)(unsigned char*, int) : {FontColoursDark, FontColoursLight, FontColoursGrey}) {
        std::vector<unsigned char> whole = row, each = row;
        colour(whole.data(), n);
        for (int i = 0; i < n; i++) colour(&each[4 * (size_t)i], 1);
        EXPECT_EQ(whole, each);
    }
}

TEST(PanelScale, RightWindowAndTitleBar) {
    struct Case {
        float display, user;
        float width, titlebar;
    };
    const Case cases[] = {{1.0f, 1.0f, 290.0f, 19.0f},
                          {2.0f, 1.0f, 600.0f, 38.0f},
                          {1.0f, 2.0f, 600.0f, 38.0f},
                          {1.0f, 1.5f, 424.5f, 28.5f},
                          {0.5f, 1.0f, 290.0f, 9.5f}};  // below 1: no root of a negative number
    // What the resize sets is put back too: the bar and panels of later tests of the process
    // size themselves by it.
    const float display = Render.DisplayScale, user = FONT_SCALING, scale = FONT_SCALING_TEMP;
    const float width = SIZE_RIGHT_WINDOW, saved = saveSIZE_RIGHT_WINDOW, titlebar = HEIGHT_PANEL_TITLEBAR;
    for (const Case& c : cases) {
        Render.DisplayScale = c.display;
        FONT_SCALING = c.user;
        RESIZERMENU();
        EXPECT_EQ(FONT_SCALING_TEMP, c.display * c.user);
        EXPECT_NEAR(SIZE_RIGHT_WINDOW, c.width, 0.1f) << c.display << " " << c.user;
        EXPECT_EQ(saveSIZE_RIGHT_WINDOW, SIZE_RIGHT_WINDOW);
        EXPECT_FLOAT_EQ(HEIGHT_PANEL_TITLEBAR, c.titlebar);
    }
    Render.DisplayScale = display;
    FONT_SCALING = user;
    FONT_SCALING_TEMP = scale;
    SIZE_RIGHT_WINDOW = width;
    saveSIZE_RIGHT_WINDOW = saved;
    HEIGHT_PANEL_TITLEBAR = titlebar;
}
