// The alpha paint selection in a headless view: a lasso of nine frames of Shift and the button
// over a textured grid makes the texels under it transparent and nothing else; shorter or
// dropped lassos change nothing; Command-Z restores what the last lasso touched; culling.
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "editor/tool_alphalasso.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace alphalasso_test {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT, SLOT = 320, SECOND = 321;

struct AlphaLasso : GLTest {
    CObject3D* object = nullptr;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(memoryscene::ViewAtRest(W, H));
        Render.Focal = 768.0f;
        TOGGLE_ADDED = 0;
        FILTER_CULLING = 0;
        edscript = 0;
        Fill(SLOT, 64);
        Fill(SECOND, 64);
        // A 2 x 2 grid over (-1, -1)-(1, 1) facing the camera; its left half on SLOT, its right
        // half on SECOND.
        object = memoryscene::MappedGrid(2, 2, SLOT);
        object->Coo = vmake(-1, -1, 0);
        for (int k = 0; k < object->nFaces; k++) {
            const CFace& f = object->Faces[k];
            if (f.p0->Stok.x + f.p1->Stok.x + f.p2->Stok.x >= 3) object->Faces[k].nT = SECOND;
        }
        object->Calculate();
        Scene.CurrentWorldObject = memoryscene::World(object);
        memoryscene::Look(vmake(0, 0, 10), vmake(0, 0, 0));
        SELECTION_ALPHA_QUADSELECT = 0;
    }
    void TearDown() override {
        FreeAlphaLassoCopies();
        for (int s : {SLOT, SECOND}) Release(Scene.Textures[s]);
        memoryscene::Clear();
        Scene.CurrentWorldObject = -1;
        SELECTION_ALPHA_QUADSELECT = -1;
        nLASSO = 0;
        FILTER_CULLING = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = 0;
        GLTest::TearDown();
    }
    // The slot's blocks (the reloads give it an encoded copy) freed, the slot emptied.
    static void Release(InfoTexture& t) {
        for (unsigned char* p : {t.pixels, t.pixels512, t.png, t.jp2}) std::free(p);
        t = InfoTexture();
    }
    static void Fill(int s, int n) {
        InfoTexture& t = Scene.Textures[s];
        Release(t);
        t.used = 1;
        t.width = t.height = n;
        t.pixels = static_cast<unsigned char*>(std::malloc((size_t)n * n * 4));
        for (size_t k = 0; k < (size_t)n * n; k++) {
            t.pixels[4 * k] = (unsigned char)k;
            t.pixels[4 * k + 1] = 100;
            t.pixels[4 * k + 2] = 200;
            t.pixels[4 * k + 3] = 255;
        }
    }
    static std::vector<unsigned char> Pixels(int s) {
        const InfoTexture& t = Scene.Textures[s];
        return std::vector<unsigned char>(t.pixels, t.pixels + (size_t)t.width * t.height * 4);
    }
    static void Frame() {
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        Render.LoadWorldMatrixId();
        ASSERT_TRUE(Render.BEGIN());
        SelectingForAlphaLasso();
        Render.END();
    }
    // A lasso around the square of world corners (x0, y0)-(x1, y1): `frames` frames of Shift and
    // the button walking its corners, then `release` (1 the button with Shift held, 2 both).
    void Lasso(float x0, float y0, float x1, float y1, int frames, int release) {
        const CVector corners[4] = {vmake(x0, y0, 0), vmake(x1, y0, 0), vmake(x1, y1, 0), vmake(x0, y1, 0)};
        TabKeys[329] = 1;
        Bouton[0] = 1;
        for (int f = 0; f < frames; f++) {
            const CVector2 s = Render.Project2D(corners[std::min(f, 3)]);
            xMouse = (int)std::lround(s.x);
            yMouse = (int)std::lround(s.y);
            Frame();
        }
        Bouton[0] = 0;
        if (release == 2) TabKeys[329] = 0;
        Frame();
        TabKeys[329] = 0;
        Frame();
    }
};

TEST_F(AlphaLasso, NineFramesMakeTheTexelsUnderTheLassoTransparentOnly) {
    const std::vector<unsigned char> before = Pixels(SLOT), second = Pixels(SECOND);
    // The lasso around world (-0.8, -0.8)-(-0.2, -0.2): texels 6 to 25 of SLOT's 64 (u = x + 1).
    Lasso(-0.8f, -0.8f, -0.2f, -0.2f, 9, 1);
    EXPECT_EQ(SELECTION_ALPHA_QUADSELECT, 0);
    const std::vector<unsigned char> after = Pixels(SLOT);
    int cleared = 0;
    for (int row = 0; row < 64; row++)
        for (int col = 0; col < 64; col++) {
            const size_t k = ((size_t)row * 64 + col) * 4;
            EXPECT_EQ(std::memcmp(&after[k], &before[k], 3), 0);  // colours kept
            if (after[k + 3] == before[k + 3]) continue;
            EXPECT_EQ(after[k + 3], 0);
            cleared++;
            // Inside the lasso's square, a texel of margin.
            EXPECT_GE(col, 5);
            EXPECT_LE(col, 26);
            EXPECT_GE(row, 5);
            EXPECT_LE(row, 26);
        }
    EXPECT_GT(cleared, 250);
    EXPECT_EQ(Pixels(SECOND), second);
    // Command-Z puts it back.
    TabKeys[338] = TabKeys['z'] = 1;
    Frame();
    EXPECT_EQ(TabKeys['z'], 0);
    TabKeys[338] = 0;
    EXPECT_EQ(Pixels(SLOT), before);
    EXPECT_EQ(raw_texture_alpha_lasso[SLOT], nullptr);
}

TEST_F(AlphaLasso, ShortOrDroppedLassosChangeNothing) {
    const std::vector<unsigned char> before = Pixels(SLOT);
    Lasso(-0.8f, -0.8f, -0.2f, -0.2f, 8, 1);  // one frame short
    EXPECT_EQ(Pixels(SLOT), before);
    Lasso(-0.8f, -0.8f, -0.2f, -0.2f, 12, 2);  // Shift let go with the button
    EXPECT_EQ(Pixels(SLOT), before);
    EXPECT_EQ(SELECTION_ALPHA_QUADSELECT, 0);
    EXPECT_EQ(nLASSO, 0);
}

TEST_F(AlphaLasso, UndoRestoresOnlyWhatTheLastLassoTouched) {
    const std::vector<unsigned char> first = Pixels(SLOT);
    Lasso(-0.8f, -0.8f, -0.2f, -0.2f, 9, 1);
    const std::vector<unsigned char> afterFirst = Pixels(SLOT);
    const std::vector<unsigned char> second = Pixels(SECOND);
    Lasso(0.2f, 0.2f, 0.8f, 0.8f, 9, 1);  // on SECOND's half
    EXPECT_NE(Pixels(SECOND), second);
    TabKeys[338] = TabKeys['Z'] = 1;
    Frame();
    TabKeys[338] = 0;
    EXPECT_EQ(Pixels(SECOND), second);
    EXPECT_EQ(Pixels(SLOT), afterFirst);  // the first lasso's copies are gone
    EXPECT_NE(Pixels(SLOT), first);
}

TEST_F(AlphaLasso, CullingLeavesTheBackUntouched) {
    memoryscene::Look(vmake(0, 0, -10), vmake(0, 0, 0));  // the grid seen from behind
    const std::vector<unsigned char> before = Pixels(SLOT);
    FILTER_CULLING = 1;
    Lasso(-0.8f, -0.8f, -0.2f, -0.2f, 9, 1);
    EXPECT_EQ(Pixels(SLOT), before);
    FILTER_CULLING = 0;
    Lasso(-0.8f, -0.8f, -0.2f, -0.2f, 9, 1);
    EXPECT_NE(Pixels(SLOT), before);
}

}  // namespace alphalasso_test
