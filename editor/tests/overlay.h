// Fixture of the tests that draw the frame's 2D overlays on the headless context: a window of
// W x H, the render device started on it with the GUI textures and the editor font made from the
// fonts folder's stand-in typeface, and one frame drawn and read back with its rows from the top.
#pragma once

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/tests/testfonts.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>

struct Overlay : GLTest {
    static constexpr int W = 480, H = 360;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(W, H));
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        const std::error_code made = LinkTestFonts("overlayuser");
        ASSERT_FALSE(made) << made.message();
        Scene.RenderDevice = &Render;
        MAIN_INIT_SCENE_TEXTURES();
        ASSERT_GT(Rfont.height, 0);
        RENDERX = W;
        RENDERY = H;
        xMouse = yMouse = 1;
        Bouton[0] = Bouton[1] = 0;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(parentdir, ec);
        parentdir[0] = 0;
        GLTest::TearDown();
    }
    // One frame cleared to black, the window's 2D projection set, draw run, the pixels read back.
    std::vector<unsigned char> frame(const std::function<void()>& draw) {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetProjection();
        draw();
        Render.Flush();
        std::vector<unsigned char> p = gltest_read_rgba(0, 0, W, H);
        Render.END();
        pixels = p;
        shot();
        return p;
    }
    // With KESTOMAR_TEST_SHOTS set to a folder, each frame is kept there as TEST-N.png to be
    // looked at.
    void shot() {
        const char* folder = std::getenv("KESTOMAR_TEST_SHOTS");
        if (!folder) return;
        std::vector<unsigned char> rows(pixels.size());
        for (int y = 0; y < H; y++)
            std::copy(&pixels[4 * (size_t)(H - 1 - y) * W], &pixels[4 * (size_t)(H - y) * W], &rows[4 * (size_t)y * W]);
        IMAGE_DATAS image = {rows.data(), W, H, 1, 0};
        char path[2048];
        std::snprintf(path, sizeof path, "%s/%s-%d.png", folder,
                      ::testing::UnitTest::GetInstance()->current_test_info()->name(), shots++);
        QUICKSAVE_PNG(path, &image, 0);
    }
    int shots = 0;
    std::vector<unsigned char> pixels;
    // The pixel at (x, y) of the last frame, y from the top.
    std::array<int, 3> at(int x, int y) const {
        const unsigned char* q = &pixels[4 * ((size_t)(H - 1 - y) * W + x)];
        return {q[0], q[1], q[2]};
    }
    // Pixels of the last frame inside [x0, x1) x [y0, y1) that satisfy the test.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(std::array<int, 3>)>& test) const {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (x >= 0 && y >= 0 && x < W && y < H && test(at(x, y))) n++;
        return n;
    }
};

// Near a colour, each channel within tolerance.
inline bool Near(std::array<int, 3> p, int r, int g, int b, int tolerance = 12) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}
