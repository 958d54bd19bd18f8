// The scripts' height map and environment pass on the stencil frame's scene (a box, added object
// `box`, 3 x 2 x 3 with its top at y -2.5, over a floor, world object 0): the height packed into
// each pixel decoded back, what is drawn and what not, and the device given back after the
// environment pass. KESTOMAR_TEST_SHOTS=DIR keeps the shots.
#include "effects/tests/textcheck.h"
#include "scene/tests/framescene.h"
#include "scriptlib/script_glow.h"
#include "scriptlib/tests/scriptruns.h"
#include "softrender/raytrace.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

struct ScriptHeightmap : StencilFrame {
    ZOR* kept = nullptr;
    ScriptLoopRuns runs;
    void SetUp() override {
        StencilFrame::SetUp();
        if (HasFatalFailure()) return;
        kept = ActualScene;
        ActualScene = z.get();
        // The box's matrix as a play's start builds it from its place.
        CObject3D* o = z->AddedObjects[box];
        o->MatrixObj.Id();
        o->MatrixObj.Translation(o->Coo);
    }
    void TearDown() override {
        ActualScene = kept;
        StencilFrame::TearDown();
    }
    // The window after heightmapSceneDraw(20, 20, (0, 0, 0), -3, 4, clones) on black.
    std::vector<unsigned char> heightmap(int clones, std::string* error) {
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        *error = runs.run("vector c;\nint r;\n", "r = heightmapSceneDraw(20.0, 20.0, c, -3.0, 4.0, " + std::to_string(clones) + ");\n");
        Render.Flush();
        glFinish();
        std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, W, H);
        Render.END();
        return rgba;
    }
};

// The packed height: t = 2 (blue + green / 255) / 255 - 1.
double PackedHeight(const unsigned char* px) { return 2.0 * (255.0 * px[2] + px[1]) / 65025.0 - 1.0; }

int HeightPixels(const std::vector<unsigned char>& rgba) {
    int n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) n += rgba[i + 1] || rgba[i + 2];
    return n;
}

}  // namespace

// The box's top, the nearest face from above, decodes to (-2.5 - -3) / 4 = 0.125 within 1/65,025;
// the floor (a world object) is not drawn; a clone of the box is drawn only with drawclones, and
// a clone of a world object never.
TEST_F(ScriptHeightmap, TheTopOfTheBoxDecodesToItsHeight) {
    EXPECT_EQ(CheckEffectText("height map", script_eff_relief), "");
    z->resetClone(0);
    z->resetClone(1);
    for (int k = 0; k < 2; k++) {
        InfoClone& c = z->Clones[k];
        c.Type = k == 0 ? 2 : 0;
        c.WO = (int16_t)(k == 0 ? box : 0);
        c.WorldMatrix.Id();
        c.WorldMatrix.Translation(k == 0 ? 6.0f : -6.0f, 0, 0);
    }
    z->NbClones = 2;
    std::string error;
    const std::vector<unsigned char> alone = heightmap(0, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(runs.global("r").intValue, 0);
    KeepShot(alone, "heightmap");
    const unsigned char* centre = &alone[4 * ((size_t)(H / 2) * W + W / 2)];
    EXPECT_EQ(centre[0], 0) << "the first value packed is -1";
    EXPECT_NEAR(PackedHeight(centre), 0.125, 1.0 / 65025.0 + 1e-9);
    // 3 x 3 of 20 x 20: about 9/400 of the window is the box; nothing else is drawn.
    const int box = HeightPixels(alone);
    EXPECT_NEAR(box, W * H * 9 / 400, W * H / 200);
    for (size_t i = 0; i < alone.size(); i += 4)
        if (alone[i + 1] || alone[i + 2]) {
            EXPECT_NEAR(PackedHeight(&alone[i]), 0.125, 0.01) << i / 4;
        }
    const std::vector<unsigned char> clones = heightmap(1, &error);
    ASSERT_EQ(error, "");
    KeepShot(clones, "heightmap_clones");
    EXPECT_NEAR(HeightPixels(clones), 2 * box, box / 20) << "the added object's clone, not the world object's";
    z->NbClones = 0;
}

// Heights hx and hx + hy are the ends of the packing, 0 and 1; a height between them falls
// between its neighbours (the value is monotonic).
TEST_F(ScriptHeightmap, TheEndsOfTheRange) {
    const struct {
        float hx, hy;
        double t;
    } cases[] = {{-2.5f, 1.0f, 0.0}, {-3.5f, 1.0f, 1.0}, {-10.0f, 16.0f, 7.5 / 16.0}, {-2.6f, 0.2f, 0.5}};
    for (const auto& c : cases) {
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        char body[160];
        std::snprintf(body, sizeof body, "heightmapSceneDraw(20.0, 20.0, c, %g, %g, 0);\n", c.hx, c.hy);
        const std::string error = runs.run("vector c;\n", body);
        Render.Flush();
        glFinish();
        const std::vector<unsigned char> px = gltest_read_rgba(W / 2, H / 2, 1, 1);
        Render.END();
        ASSERT_EQ(error, "") << body;
        EXPECT_NEAR(PackedHeight(px.data()), c.t, 1.0 / 65025.0 + 1e-9) << body;
    }
}

// drawEnviro draws into the environment surface and gives back the drawing surface, the three
// projections, the focal length and the view MVIEW, without a GL error.
TEST_F(ScriptHeightmap, TheEnvironmentPassGivesTheDeviceBack) {
    Render.BEGIN();
    Render.SetParams(9, 20);
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection(W, H);
    const int before = Render.States.getState(74);
    MVIEW.Id();
    MVIEW.View(EYE, vsub(TARGET, EYE), 0.0f);
    Render.LoadViewMatrix(MVIEW);
    const CMatrix projection = Render.Projection, gl = Render.GLProjection, frustum = Render.FrustumProjection;
    const float focal = Render.Focal;
    const std::string error = runs.run("vector p;\nint r;\n", "p.y = -3.0;\nr = drawEnviro(1, p);\n");
    const int surface = Render.States.getState(74);
    const CMatrix view = Render.View;
    Render.END();
    ASSERT_EQ(error, "");
    EXPECT_EQ(runs.global("r").intValue, z->EnvironmentTexture);
    EXPECT_EQ(surface, before);
    EXPECT_EQ(Render.Focal, focal);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(Render.Projection.m[i][j], projection.m[i][j]) << i << j;
            EXPECT_EQ(Render.GLProjection.m[i][j], gl.m[i][j]) << i << j;
            EXPECT_EQ(Render.FrustumProjection.m[i][j], frustum.m[i][j]) << i << j;
            EXPECT_EQ(view.m[i][j], MVIEW.m[i][j]) << i << j;
        }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
