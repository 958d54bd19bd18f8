// The texture-space face selection: the faces of a mapped grid drawn at their mapping over the
// middle of the view (magenta, the face set yellow), a rectangle held with Space and a lasso held
// with the left Shift key choosing the face set by the faces' mapping centroids, Escape, and the
// bounds of the lasso.
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "editor/tool_uvselect.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// A named namespace: the tests are compiled in unity batches.
namespace uvselect_test {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
constexpr int N = 8;  // grid squares a side

struct UVSelect : GLTest {
    CObject3D* o = nullptr;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(memoryscene::ViewAtRest(W, H));
        TOGGLE_SELCOOMAP = 0;
        nLASSO = 0;
        o = memoryscene::MappedGrid(N, N, 1023);
        memoryscene::World(o);
        Scene.CurrentWorldObject = 0;
        SELECT_FACES_MAPPING_COO = 1;
        SIZE_WINDOW_MAPPING = (float)(W / 2);  // as the view's frame sets it
        Scene.FaceSelectionMode = 0;
        memoryscene::Look(vmake(0, 0, 10), vmake(0, 0, 0));
    }
    void TearDown() override {
        if (vertexbuffer_edges_mapping_select) {
            vertexbuffer_edges_mapping_select->Release();
            delete vertexbuffer_edges_mapping_select;
            vertexbuffer_edges_mapping_select = nullptr;
        }
        SELECT_FACES_MAPPING_COO = TOGGLE_SELCOOMAP = 0;
        Scene.FaceSelectionMode = 0;
        memoryscene::Clear();
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = 0;
        nLASSO = 0;
        GLTest::TearDown();
    }
    // One frame of the view; its pixels (bottom row first) when asked.
    std::vector<unsigned char> Frame(bool read = false) {
        std::vector<unsigned char> px;
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer();
        Render.SetProjection();
        SelectFacesByMappingCoord();
        Render.Flush();
        if (read) px = gltest_read_rgba(0, 0, W, H);
        Render.END();
        return px;
    }
    // The screen point of mapping (u, v).
    static void At(float u, float v) {
        xMouse = (int)std::lround(MappingScreenX(u));
        yMouse = (int)std::lround(MappingScreenY(v));
    }
    int FaceSet() const {
        int n = 0;
        for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag2 == 1;
        return n;
    }
};

TEST_F(UVSelect, EdgesAtTheirMappingOverTheSquare) {
    o->Faces[0].tag2 = 1;
    const std::vector<unsigned char> px = Frame(true);
    EXPECT_FLOAT_EQ(SIZE_WINDOW_MAPPING, (float)(W / 2));
    for (int f = 0; f < o->nFaces; f++) ASSERT_EQ(o->Faces[f].Tag3, 1) << f;
    auto pixel = [&](float u, float v) {
        const int x = (int)std::lround(MappingScreenX(u)), y = (int)std::lround(MappingScreenY(v));
        return &px[4 * ((size_t)(H - 1 - y) * W + x)];
    };
    // A grid line of the mapping halfway between two corners: magenta.
    bool magenta = false;
    for (int d = -1; d <= 1 && !magenta; d++) {
        const unsigned char* p = pixel(0.5f, 0.5f + 0.5f / N) + 4 * d;
        magenta = p[0] > 200 && p[1] < 60 && p[2] > 200;
    }
    EXPECT_TRUE(magenta);
    // The middle of a square: the texture's grey under black, no edge colour.
    const unsigned char* c = pixel(0.5f + 0.5f / N, 0.5f + 0.25f / N);
    EXPECT_LT(std::abs(c[0] - c[2]), 30);
    // Outside the square: the clear colour only.
    const unsigned char* out = &px[4 * ((size_t)(H / 2) * W + 2)];
    EXPECT_EQ(out[0], px[4 * ((size_t)(H / 2) * W + 3)]);
}

TEST_F(UVSelect, RectangleWithSpaceFromTheDragStart) {
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f == 3 ? 1 : 0;
    // A drag without Space draws and selects nothing.
    At(0.0f, 0.0f);
    Bouton[0] = 1;
    Frame();
    EXPECT_EQ(TOGGLE_SELCOOMAP, 1);
    At(0.5f, 0.5f);
    Frame();
    EXPECT_EQ(FaceSet(), 1);
    EXPECT_EQ(o->Faces[3].tag2, 1);
    CVertexBuffer* built = vertexbuffer_edges_mapping_select;
    // Space pressed: the rectangle from the start corner (0, 0) to (0.5, 0.5) holds the faces of
    // the 4 x 4 squares there; centroids on its edges are outside.
    TabKeys[32] = 1;
    Frame();
    EXPECT_EQ(FaceSet(), 2 * 4 * 4);
    for (int f = 0; f < o->nFaces; f++) {
        const int i = (f / 2) % N, j = (f / 2) / N;
        EXPECT_EQ(o->Faces[f].tag2, i < 4 && j < 4 ? 1 : 0) << f;
    }
    // The edges keep the colours of the frame that built them.
    EXPECT_EQ(vertexbuffer_edges_mapping_select, built);
    // Released: the drag ends, the selection stays.
    Bouton[0] = 0;
    TabKeys[32] = 0;
    Frame();
    EXPECT_EQ(TOGGLE_SELCOOMAP, 0);
    EXPECT_EQ(FaceSet(), 2 * 4 * 4);
    // A press outside the selection square starts nothing.
    xMouse = 1;
    yMouse = 1;
    Bouton[0] = 1;
    Frame();
    EXPECT_EQ(TOGGLE_SELCOOMAP, 0);
    Bouton[0] = 0;
    // Escape ends the view in face mode.
    TabKeys[27] = 1;
    Scene.FaceSelectionMode = 0;
    Frame();
    EXPECT_EQ(SELECT_FACES_MAPPING_COO, 0);
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
}

TEST_F(UVSelect, LassoByVerticalSteps) {
    At(0.1f, 0.1f);
    Bouton[0] = 1;
    TabKeys[329] = 1;
    Frame();  // the drag starts
    // Along a row nothing is added after the first point.
    const float path[][2] = {{0.1f, 0.1f}, {0.3f, 0.1f}, {0.45f, 0.1f}};
    for (const auto& p : path) {
        At(p[0], p[1]);
        Frame();
    }
    EXPECT_EQ(nLASSO, 1);
    // Down the right side, back up the left: the lasso holds the squares between.
    const float loop[][2] = {{0.45f, 0.3f}, {0.45f, 0.45f}, {0.1f, 0.45f}, {0.1f, 0.3f}, {0.1f, 0.15f}};
    for (const auto& p : loop) {
        At(p[0], p[1]);
        Frame();
    }
    EXPECT_GT(nLASSO, 3);
    const int inside = FaceSet();
    EXPECT_GT(inside, 0);
    for (int f = 0; f < o->nFaces; f++) {
        if (!o->Faces[f].tag2) continue;
        const int i = (f / 2) % N, j = (f / 2) / N;
        EXPECT_TRUE(i >= 0 && i < 4 && j >= 0 && j < 4) << f;
    }
    // The lasso keeps its closing slot inside the buffer however long the stroke.
    nLASSO = LASSO_POINTS - 1;
    SelectMappingSelectingFacesLasso(0, 0, 5, 4000);
    EXPECT_EQ(nLASSO, LASSO_POINTS - 1);
    nLASSO = 0;
}

}  // namespace uvselect_test
