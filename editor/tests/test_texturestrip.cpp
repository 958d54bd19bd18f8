// The texture strip and the gallery: thumbnail widths and checkers, the tiles drawn where their
// hit ranges say on the headless context, the hit test at tile edges, the kept selection, the
// scroll bound, the gallery's layout and captions, the size texts.
#include "editor/texturestrip.h"

#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "gui/panel.h"
#include "gui/textpanel.h"
#include "mesh/vecops.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(TextureStrip, ThumbnailsAndCheckers) {
    const struct {
        int w, h;
        float s;
        int width;
        float u, v;
    } cases[] = {
        {64, 64, 1, 96, 4, 4},     // square: 4 x 4 squares
        {128, 64, 1, 192, 8, 4},   // wider: 4 squares along its height
        {32, 64, 1, 48, 4, 8},     // taller: 4 across
        {100, 30, 1, 320, 13, 4},  // integer divisions: 400 / 30
        {64, 64, 1.5f, 144, 4, 4},
        {0, 0, 1, 0, 4, 0},        // a slot without a size takes no width
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripThumbnailWidth(c.w, c.h, c.s), c.width) << c.w << "x" << c.h;
        float u, v;
        StripCheckerRepeat(c.w, c.h, &u, &v);
        EXPECT_EQ(u, c.u) << c.w << "x" << c.h;
        EXPECT_EQ(v, c.v) << c.w << "x" << c.h;
    }
}

TEST(TextureStrip, SizeTexts) {
    const struct {
        int w, h;
        const char* text;
    } cases[] = {
        {0, 0, "0.00Ko (0.00Ko)"},
        {16, 16, "1.00Ko (1.33Ko)"},
        {256, 256, "0.25Mo (0.33Mo)"},  // 262,144 bytes: from 104,858 on in mega-octets
        {161, 162, "101.88Ko (0.13Mo)"},
        {8192, 8192, "0.25Go (0.33Go)"},
    };
    for (const auto& c : cases) EXPECT_STREQ(sizeoctets(c.w, c.h), c.text) << c.w << "x" << c.h;
    char out[64];
    sizestr(out, 104857.0);
    EXPECT_STREQ(out, "102.40Ko");
    sizestr(out, 104858.0);
    EXPECT_STREQ(out, "0.10Mo");
    char path[] = "a\\b\\c.png";
    EXPECT_EQ(*cnvsl(path), 0);
    EXPECT_STREQ(path, "a/b/c.png");
}

// Three tiles laid out at scale 1: hit ranges [8, 104], [120, 312], [328, 376] before scrolling.
void threeTiles() {
    FONT_SCALING_TEMP = 1.0f;
    NBRE_TEXTURES_TRENDER = 3;
    const int slots[3] = {2, 5, 9};
    const int ranges[3][2] = {{8, 104}, {120, 312}, {328, 376}};
    for (int i = 0; i < 3; i++) {
        CORRESPONDACE_TEXTURE[i] = slots[i];
        offsettextures[i][0] = ranges[i][0];
        offsettextures[i][1] = ranges[i][1];
    }
}

TEST(TextureStrip, HitTestAtTileEdges) {
    threeTiles();
    const struct {
        float scroll;
        int x, tile;
    } cases[] = {
        {0, 8, -1},  {0, 9, 0},      {0, 103, 0},   {0, 104, -1}, {0, 110, -1},
        {0, 121, 1}, {0, 375, 2},    {0, 376, -1},  {-100.5f, 8, -1}, {-100.5f, 20, 1},
        {-100.5f, 19, -1},  // 120 - 100.5 truncates to 19: on the edge
    };
    for (const auto& c : cases) {
        TRENDER_POSX = c.scroll;
        EXPECT_EQ(GetTextureNumPanel(c.x), c.tile) << c.scroll << " " << c.x;
    }
    TRENDER_POSX = 0;
}

TEST(TextureStrip, SelectionKeptScrolledAndBounded) {
    threeTiles();
    RENDERX = 300;
    SELECTED_TEXTURE = 1;
    SetTextureNumPanel(77);  // no tile holds slot 77
    EXPECT_EQ(SELECTED_TEXTURE, 1);
    SetTextureNumPanel(9);
    EXPECT_EQ(SELECTED_TEXTURE, 2);
    EXPECT_EQ(RENDER_SELECTED_TEXTURE, 9);
    EXPECT_EQ(TRENDER_POSX, (float)(300 / 3 - 328));
    SetTextureNumPanel(2);
    EXPECT_EQ(TRENDER_POSX, 0.0f);  // never scrolled right of the start
    // For scripts: the slot of the tile selected when the strip was last drawn.
    SELECTED_TEXTURE_MODULE = 1;
    EXPECT_EQ(TextureFromWindowTexture(), 5);
    SELECTED_TEXTURE_MODULE = 3;
    EXPECT_EQ(TextureFromWindowTexture(), 0);
    SELECTED_TEXTURE_MODULE = -1;
    EXPECT_EQ(TextureFromWindowTexture(), 0);
    SELECTED_TEXTURE = -1;
}

// ------------------------------------------------------------------ on the headless context
struct StripPixels : Overlay {
    const int slots[3] = {2, 5, 9};
    // Slots the scene holds already (from start-up) are put aside for the test.
    std::vector<int> kept;
    void SetUp() override {
        Overlay::SetUp();
        // No panel column shown (a column test leaves it shown): the strip's clicks over it are the column's.
        TOGGLE_SHOWRIGHTWINDOW = FORCE_DRAW_RIGHT_WINDOW = 0;
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (Scene.Textures[s].used) {
                kept.push_back(s);
                Scene.Textures[s].used = 0;
            }
        InitTRenderTexturesStart();
        const int sizes[3][2] = {{64, 64}, {128, 64}, {32, 64}};
        const unsigned char colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int k = 0; k < 3; k++) {
            InfoTexture& t = Scene.Textures[slots[k]];
            const int w = sizes[k][0], h = sizes[k][1];
            std::vector<unsigned char> p((size_t)w * h * 4);
            for (int i = 0; i < w * h; i++) {
                std::memcpy(&p[4 * (size_t)i], colours[k], 3);
                p[4 * (size_t)i + 3] = 255;
            }
            t.used = 1;
            t.width = w;
            t.height = h;
            Render.CreateTexture(slots[k], w, h, p.data(), w, h, 0);
        }
        FONT_SCALING_TEMP = 1.0f;
        TRENDER_POSX = 0;
        H_SIZE_RRENDER_X = W;
        SIZE_SCRIPTEDIT_WINDOW = exitprog_edscript = 0;
        params_icons_family = 0;
    }
    void TearDown() override {
        for (int s : slots) {
            Scene.Textures[s] = InfoTexture();
            Render.FreeTexture(s);
        }
        for (int s : kept) Scene.Textures[s].used = 1;
        TOGGLE_SHOWTEXTURES = 0;
        SELECTED_TEXTURE = -1;
        RENDERY = H;
        Overlay::TearDown();
    }
};

TEST_F(StripPixels, ThumbnailsAtTheirTiles) {
    TOGGLE_SHOWTEXTURES = 1;
    SELECTED_TEXTURE = 1;
    frame([] { RenderTextureMenu(); });
    EXPECT_EQ(NBRE_TEXTURES_TRENDER, 3);
    EXPECT_EQ(RENDERY, H - 140);
    const int Y = H - 140;
    // Tiles at u = 0, 112, 320: thumbnails from u + 16, 96 pixels high from Y + 18.
    const struct {
        int x0, width;
        int r, g, b;
    } tiles[] = {{16, 96, 255, 0, 0}, {128, 192, 0, 255, 0}, {336, 48, 0, 0, 255}};
    for (int k = 0; k < 3; k++) {
        const auto& t = tiles[k];
        EXPECT_EQ(offsettextures[k][0], t.x0 - 8);
        EXPECT_EQ(offsettextures[k][1], t.x0 - 8 + t.width);
        EXPECT_EQ(count(t.x0 + 1, Y + 19, t.x0 + t.width - 1, Y + 113,
                        [&](std::array<int, 3> p) { return !Near(p, t.r, t.g, t.b, 2); }),
                  0)
            << k;
        // The white frame a pixel round it, the strip's grey beyond.
        EXPECT_TRUE(Near(at(t.x0 - 1, Y + 60), 255, 255, 255, 2)) << k;
        EXPECT_TRUE(Near(at(t.x0 + t.width, Y + 60), 255, 255, 255, 2)) << k;
    }
    // The selected tile in the accent colour, the others on the strip's background.
    EXPECT_TRUE(Near(at(130, Y + 12), 255, 102, 0, 2));
    EXPECT_FALSE(Near(at(18, Y + 12), 255, 102, 0, 40));
    EXPECT_TRUE(Near(at(300, Y + 1), 0, 0, 0, 2));  // the black line along the top
    // Clicks: the tile under the mouse, none between tiles.
    xMouse = 200;
    yMouse = Y + 50;
    mouseDown = 1;
    InteractTexturesWindow();
    EXPECT_EQ(SELECTED_TEXTURE, 1);
    EXPECT_EQ(mouseDown, 0);
    EXPECT_EQ(DROP_TEXTURE, 1);
    mouseUp = 1;
    InteractTexturesWindow();
    EXPECT_EQ(TEXTURE_SELECTED_PREVIOUS_CLIK, 2);
    EXPECT_EQ(DROP_TEXTURE, 0);
    // The second press on the same tile opens the texture list; a press between tiles after a
    // completed click opens nothing.
    ClearStandInLog();
    mouseDown = 1;
    InteractTexturesWindow();
    EXPECT_EQ(StandInLog(), std::vector<std::string>{"TEXModifierC 0"});
    EXPECT_EQ(TEXTURE_SELECTED_PREVIOUS_CLIK, 0);
    mouseUp = 1;
    InteractTexturesWindow();
    mouseDown = 1;
    InteractTexturesWindow();
    mouseUp = 1;
    InteractTexturesWindow();
    ClearStandInLog();
    xMouse = 115;
    mouseDown = 1;
    InteractTexturesWindow();
    EXPECT_EQ(SELECTED_TEXTURE, -1);
    EXPECT_TRUE(StandInLog().empty());
    TEXTURE_SELECTED_PREVIOUS_CLIK = DROP_TEXTURE = 0;
}

// Shift on a tile shows its slot's figures (the bump map's and "USED" when they apply) and leaves
// the click state; Control makes the object using its texture current.
TEST_F(StripPixels, ShiftAndControlClicks) {
    TOGGLE_SHOWTEXTURES = 1;
    frame([] { RenderTextureMenu(); });
    const int Y = H - 140;
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    CObject3D* user = memoryscene::Box(vmake(4, 0, 0));
    for (int f = 0; f < user->nFaces; f++) user->Faces[f].nT = 5;
    memoryscene::World(user);
    Scene.CurrentWorldObject = 0;
    Scene.Bumps[5].used = 1;
    Scene.Bumps[5].width = 32;
    Scene.Bumps[5].height = 16;
    const struct {
        int x, key;
        const char* tip;
        int current;
    } clicks[] = {
        {200, 329, "TEXTURE 5:(128,64)\nBUMP:(32,16)\nUSED", 0},
        {40, 329, "TEXTURE 2:(64,64)", 0},
        {200, 332, "", 1},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.x);
        tooltipmsgstr2[0] = 0;
        TEXTURE_SELECTED_PREVIOUS_CLIK = 2;
        DROP_TEXTURE = 0;
        TabKeys[c.key] = 1;
        xMouse = c.x;
        yMouse = Y + 50;
        mouseDown = 1;
        InteractTexturesWindow();
        TabKeys[c.key] = 0;
        EXPECT_EQ(std::string(tooltipmsgstr2), c.tip);
        EXPECT_EQ(TEXTURE_SELECTED_PREVIOUS_CLIK, 2);
        EXPECT_EQ(DROP_TEXTURE, 0);
        EXPECT_EQ(Scene.CurrentWorldObject, c.current);
        EXPECT_EQ(TOGGLE_ADDED, 0);
    }
    Scene.Bumps[5] = InfoTexture();
    TEXTURE_SELECTED_PREVIOUS_CLIK = 0;
    memoryscene::Clear();
}

TEST_F(StripPixels, EmptySceneGivesBackgroundAndLineOnly) {
    for (int s : slots) Scene.Textures[s].used = 0;
    TOGGLE_SHOWTEXTURES = 1;
    frame([] { RenderTextureMenu(); });
    EXPECT_EQ(NBRE_TEXTURES_TRENDER, 0);
    const int Y = H - 140;
    const std::array<int, 3> ground = at(5, Y + 70);
    EXPECT_EQ(count(0, Y + 2, W, H, [&](std::array<int, 3> p) { return !Near(p, ground[0], ground[1], ground[2], 1); }),
              0);
    EXPECT_EQ(count(0, Y, W, Y + 2, [](std::array<int, 3> p) { return !Near(p, 0, 0, 0, 1); }), 0);
    EXPECT_EQ(count(0, 0, W, Y, [](std::array<int, 3> p) { return !Near(p, 0, 0, 0, 0); }), 0);
    // Not shown: the list is rebuilt, nothing drawn.
    TOGGLE_SHOWTEXTURES = 0;
    frame([] { RenderTextureMenu(); });
    EXPECT_EQ(count(0, 0, W, H, [](std::array<int, 3> p) { return !Near(p, 0, 0, 0, 0); }), 0);
}

TEST_F(StripPixels, GalleryLayoutAndCaptions) {
    // 480 x 360: gap 0.1 x (256 x 480 / 2600) = 4, scale 360 / 6000 = 0.06.
    CList<TexView> list;
    int y = 20;
    const int used = RegisterTexView(-1, &Scene, list, y);
    ASSERT_EQ(list.count, 3);
    std::vector<TexView> v;
    for (CElement<TexView>* n = list.first; n; n = n->next) v.push_back(n->data);
    EXPECT_EQ(v[0].draw_width, 3);
    EXPECT_EQ(v[1].draw_width, 7);
    EXPECT_EQ(v[1].x, 7);
    EXPECT_EQ(v[2].x, 18);
    EXPECT_EQ(v[2].section_y, 20);
    EXPECT_EQ(used, 4 + 3);
    EXPECT_EQ(y, 27);
    // A narrow view wraps the rows.
    RENDERX = 10;
    list.Free();
    y = 0;
    RegisterTexView(-1, &Scene, list, y);
    std::vector<TexView> w;
    for (CElement<TexView>* n = list.first; n; n = n->next) w.push_back(n->data);
    EXPECT_EQ(w[1].x, 0);
    EXPECT_EQ(w[1].y, 3 + 4);
    EXPECT_EQ(w[2].x, 0);
    EXPECT_EQ(w[2].y, 14);
    RENDERX = W;
    // Shift over a tile without a bump map: the bump caption "(0,0)" with its memory size.
    char texture[256], bump[256];
    GalleryCaptions(w[0], true, texture, bump, 256);
    EXPECT_STREQ(texture, "(64,64)");
    EXPECT_STREQ(bump, "(0,0) 0.00Ko (0.00Ko)");
    GalleryCaptions(w[0], false, texture, bump, 256);
    EXPECT_STREQ(texture, "(64,64) 16.00Ko (21.33Ko)");
    EXPECT_STREQ(bump, "(0,0)");
    list.Free();
    // A scene without textures: no tile and no height.
    for (int s : slots) Scene.Textures[s].used = 0;
    y = 5;
    EXPECT_EQ(RegisterTexView(-1, &Scene, list, y), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(y, 5);
}

TEST_F(StripPixels, GalleryDrawsItsTilesAndCloses) {
    TEXTURES_GALLERY = 2;
    frame([] { RenduGallery(); });
    EXPECT_EQ(TEXTURES_GALLERY, 1);
    ASSERT_EQ(textures_gallery.count, 3);
    // The tiles in grey 0.8 of their colour at their places; the veil elsewhere.
    const TexView& t = textures_gallery.first->next->data;
    EXPECT_TRUE(Near(at(t.x + t.draw_width / 2, t.y + t.section_y + t.draw_height / 2), 0, 204, 0, 3));
    // Escape closes it; a script editor pane closes it before it draws.
    TabKeys[27] = 1;
    frame([] { RenduGallery(); });
    EXPECT_EQ(TEXTURES_GALLERY, 0);
    EXPECT_EQ(TabKeys[27], 0);
    TEXTURES_GALLERY = 1;
    edscript = 1;
    frame([] { RenduGallery(); });
    EXPECT_EQ(TEXTURES_GALLERY, 0);
    edscript = 0;
    textures_gallery.Free();
}

constexpr int KEY_LEFT_SHIFT = 329;  // the key table's left shift

TEST_F(StripPixels, GalleryHoverShowsTheTileWholeAndShiftItsAlpha) {
    // The bump slot of the second texture: alpha 32 of 255, shown as grey pow(32 / 255, 0.2) = 0.66.
    const int bumpSlot = slots[1] + SCENE_TEXTURES;
    std::vector<unsigned char> p(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; i++) {
        p[4 * (size_t)i] = 255;
        p[4 * (size_t)i + 3] = 32;
    }
    Render.CreateTexture(bumpSlot, 64, 64, p.data(), 64, 64, 1);  // with its alpha
    TEXTURES_GALLERY = 2;
    frame([] { RenduGallery(); });
    ASSERT_EQ(textures_gallery.count, 3);
    const TexView t = textures_gallery.first->next->data;
    const int cx = t.x + t.draw_width / 2, cy = t.y + t.section_y + t.draw_height / 2;
    const struct {
        bool shift;
        int r, g, b;
    } cases[] = {{false, 0, 255, 0}, {true, 168, 168, 168}};
    for (const auto& c : cases) {
        xMouse = cx;
        yMouse = cy;
        TabKeys[KEY_LEFT_SHIFT] = c.shift ? 1 : 0;
        frame([] { RenduGallery(); });
        EXPECT_TRUE(Near(at(cx, cy), c.r, c.g, c.b, 4)) << c.shift;
        EXPECT_EQ(SELECTED_TEXTURE, 1) << c.shift;
    }
    // The mouse in the view off every tile: none selected, the tile back to 0.8 of its colour.
    TabKeys[KEY_LEFT_SHIFT] = 0;
    xMouse = 3;
    yMouse = H - 3;
    frame([] { RenduGallery(); });
    EXPECT_EQ(SELECTED_TEXTURE, -1);
    EXPECT_TRUE(Near(at(cx, cy), 0, 204, 0, 3));
    Render.FreeTexture(bumpSlot);
    TEXTURES_GALLERY = 0;
    textures_gallery.Free();
}

}  // namespace
