// The built-in texts: every one compiles and both judges accept its programs; drawn on Mesa, the
// pieces whose results the draw passes rely on give the right pixels.
#include "effects/builtins.h"
#include "effects/tests/drawfx.h"
#include "effects/tests/textcheck.h"
#include "effects/texts.h"
#include "platform/headless/gltest.h"
#include "render/gl.h"
#include "shader/vertexprogram.h"

#include <cmath>
#include <set>
#include <string>

TEST_F(GLTest, EveryTextCompilesToValidGLSL) {
    std::set<const char*> seen;
    for (const BuiltinEffect& e : BUILTIN_EFFECTS) {
        ASSERT_NE(*e.text, nullptr);
        seen.insert(*e.text);
        char name[96];
        BuiltinEffectLogName(e, name, sizeof(name));
        std::string r = CheckEffectText(name, *e.text);
        EXPECT_TRUE(r.empty()) << r;
    }
    EXPECT_EQ(seen.size(), 128u);  // 128 distinct texts
    // The plant texts, which the plant generator builds outside the slot table.
    const struct {
        const char* name;
        const char* text;
    } plants[] = {{"tronc", script_tronc},
                  {"feuilles", script_feuilles},
                  {"tronc_blend", script_tronc_blend},
                  {"feuilles_blend", script_feuilles_blend}};
    for (const auto& p : plants) {
        const std::string r = CheckEffectText(p.name, p.text);
        EXPECT_TRUE(r.empty()) << p.name << ": " << r;
    }
}

namespace {

struct Fx : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    static int Near(int v, double expected) { return std::abs(v - (int)std::lround(expected)) <= 2; }
};

}  // namespace

// The ambient texts: black where "Ambient" is zero, and the texture's alpha kept, so the alpha
// test cuts what script_flat cuts.
TEST_F(Fx, AmbientZeroIsBlackAndKeepsTheAlphaCut) {
    for (const char* text : {script_ambient, script_flat}) {
        FxDraw d(text);
        ASSERT_TRUE(d.ok()) << d.error;
        for (const char* m : {"WORLD", "REFLEC", "VIEWPROJ"}) d.Identity(m);
        d.Vector("Ambient", 0, 0, 0, 0);
        d.Texture("Tex", 0, 200, 100, 50, 255);
        d.Quad();
        auto p = Pixel(128, 128);
        if (text == script_ambient) EXPECT_EQ(p, (std::vector<unsigned char>{0, 0, 0, 255}));
        else EXPECT_EQ(p, (std::vector<unsigned char>{200, 100, 50, 255}));
        glClear(GL_COLOR_BUFFER_BIT);
        d.Texture("Tex", 0, 200, 100, 50, 10);  // alpha 10 is not above 0x0F: cut
        d.Quad();
        EXPECT_EQ(Pixel(128, 128), (std::vector<unsigned char>{51, 102, 153, 255}));
    }
}

// The lightmap pass blends source x destination + destination x source: a texel of one half
// leaves the frame, a texel of one doubles it.
TEST_F(Fx, LightmapHalfKeepsTheFrameOneDoublesIt) {
    FxDraw d(script_light_maps);
    ASSERT_TRUE(d.ok()) << d.error;
    d.Identity("WORLD");
    d.Identity("VIEWPROJ");
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    d.Texture("LightTex", 0, 128, 128, 128, 255);
    d.Quad();
    auto p = Pixel(100, 100);
    EXPECT_TRUE(Near(p[0], 51) && Near(p[1], 102) && Near(p[2], 153)) << (int)p[0] << " " << (int)p[1];
    glClear(GL_COLOR_BUFFER_BIT);
    d.Texture("LightTex", 0, 255, 255, 255, 255);
    d.Quad();
    p = Pixel(100, 100);
    EXPECT_TRUE(Near(p[0], 102) && Near(p[1], 204) && Near(p[2], 255)) << (int)p[0] << " " << (int)p[1];
    glDisable(GL_BLEND);
}

// The colour coordinate wraps before sampling: u from 3 to 4 reads what 0 to 1 reads.
TEST_F(Fx, TextureCoordinatesWrap) {
    FxDraw d(script_flat);
    ASSERT_TRUE(d.ok()) << d.error;
    for (const char* m : {"WORLD", "REFLEC", "VIEWPROJ"}) d.Identity(m);
    // A 2 x 2 texture with a red left column and a green right one.
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);  // only the text wraps
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    d.Quad(0, 3, 0, 4, 1);
    EXPECT_EQ(Pixel(64, 128), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(192, 128), (std::vector<unsigned char>{0, 255, 0, 255}));
    glDeleteTextures(1, &t);
}

// A caster texel with alpha below 0.1 writes nothing; above, the packed depth.
TEST_F(Fx, CasterCutOutsCastNoShadow) {
    FxDraw d(script_shadowzbuffer);
    ASSERT_TRUE(d.ok()) << d.error;
    d.Identity("WORLD");
    d.Identity("VIEWPROJ");
    d.Vector("LIGHTPOS", 0, 0, -10, 1);
    d.Vector("MULTI", 0.01f, 0, 0, 0);
    d.Texture("Tex", 0, 255, 255, 255, 20);
    d.Quad();
    EXPECT_EQ(Pixel(128, 128), (std::vector<unsigned char>{51, 102, 153, 255}));
    d.Texture("Tex", 0, 255, 255, 255, 40);
    d.Quad();
    EXPECT_NE(Pixel(128, 128), (std::vector<unsigned char>{51, 102, 153, 255}));
}

// The reflection overlay's alpha is 0.63 whatever its textures hold.
TEST_F(Fx, ReflectionOverlayAlpha) {
    FxDraw d(script_ref);
    ASSERT_TRUE(d.ok()) << d.error;
    d.Identity("WORLD");
    d.Identity("VIEWPROJ");
    d.Identity("LIGHT");
    d.Vector("Camera", 0, 0, -5, 1);
    d.Texture("Tex", 0, 255, 255, 255, 0);
    d.Texture("Phong", 1, 255, 255, 255, 255);
    d.Quad();
    EXPECT_TRUE(Near(Pixel(128, 128)[3], 0.63 * 255));
}

// The water receiver of one map: outside every map it is lit (Out = Color); with every tap of the
// filtered map behind its occluder, the lit fraction bottoms out at 1 - 17 x 0.04762.
TEST_F(Fx, WaterReceiverOutsideTheMapIsLitAndTheSoftFilterFloor) {
    const float far[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};  // the map coordinate x is about 3
    for (int soft = 0; soft < 2; soft++) {
        FxDraw d(soft ? script_water_sm1_soft : script_water_sm1);
        ASSERT_TRUE(d.ok()) << d.error;
        d.Identity("WORLD");
        d.Identity("VIEWPROJ");
        d.Vector("SCALE", 0, 0, 0, 0);
        d.Vector("PARAMS", 0, 0, 0, 0);
        d.Vector("PARAMS2", 0, 0, 0, 0);
        d.Vector("PARAMS3", 0, 0, 0, 0);
        d.Vector("Color", 1, 1, 1, 1);
        d.Vector("Ambient", 0, 0, 0, 0);
        d.Vector("LIGHTPOS", 0, 0, -10, 1);
        d.Vector("MULTI", 0.01f, 0.5f, 0, 0);
        d.Texture("Tex", 0, 255, 255, 255, 255);
        d.Texture("Env", 1, 0, 0, 0, 255);
        d.Texture("Shd", 2, 0, 0, 0, 0);  // stored depth 0: every receiver lies behind it
        d.Texture("Bump", 3, 128, 128, 255, 255);
        d.Matrix("REF", far);
        d.Quad(0.5f);  // map depth 0.5: a map point at z 0 counts as outside
        EXPECT_EQ(Pixel(128, 128)[0], 255) << "soft " << soft;
        if (!soft) continue;
        d.Identity("REF");
        d.Quad(0.5f);
        EXPECT_TRUE(Near(Pixel(128, 128)[0], 255 * (1 - 17 * 0.04762))) << (int)Pixel(128, 128)[0];
    }
}

// The depth-of-field loop: PARAMS.z <= 0 runs no round (centre x PARAMS.w / 8); PARAMS.w <= 0 with
// a budget left still ends (the text's own count, and the compiler's cap).
TEST_F(Fx, DepthOfFieldLoopAlwaysEnds) {
    FxDraw d(script_dof);
    ASSERT_TRUE(d.ok()) << d.error;
    d.Identity("PROJ");
    d.Texture("Tex", 0, 160, 80, 40, 255);
    d.Vector("PARAMS", 0, 0.01f, -1, 4);
    d.Quad();
    auto p = Pixel(128, 128);
    EXPECT_TRUE(Near(p[0], 80) && Near(p[1], 40) && Near(p[2], 20)) << (int)p[0];
    d.Vector("PARAMS", 0, 0.01f, 1, 0);
    d.Quad();
    glFinish();
    EXPECT_EQ(Pixel(128, 128)[0], 0);
    d.Vector("PARAMS", 0, 0.01f, 1, 0.5f);  // two rounds: (1 + 16) samples x 0.5 / 8
    d.Quad();
    EXPECT_TRUE(Near(Pixel(128, 128)[0], 17 * 160 * 0.0625)) << (int)Pixel(128, 128)[0];
}

// The shadow markers keep the colour buffer (source factor Zero, destination One) and write no
// depth; the casters write depth; the opaque lighting pass writes it too.
TEST(Texts, MarkersChangeNeitherColourNorDepth) {
    for (const char* text : {script_shadowmapping, script_shadowmapping_morph, script_shadowmapping_tree,
                             script_shadowmapping4, script_shadowmapping4_morph, script_shadowmapping4_tree,
                             script_shadowmappingspot, script_shadowmappingspot_morph, script_shadowmappingspot_tree}) {
        std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
        vp->reset(-1);
        ASSERT_TRUE(vp->read_effect(text, 0x43801)) << vp->error_text;
        const vpRenderState& rs = vp->pass_states[0][0];
        EXPECT_EQ(rs.BLEND, 508);
        EXPECT_EQ(rs.SRCBLEND, 517);
        EXPECT_EQ(rs.DSTBLEND, 518);
        EXPECT_EQ(rs.ZBUFFERWRITE, 509);
    }
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(-1);
    ASSERT_TRUE(vp->read_effect(script_shadowzbuffer, 0x43801));
    EXPECT_EQ(vp->pass_states[0][0].ZBUFFERWRITE, 508);
}

// A volume vertex moves away from the light by VAR.x only when its texture x is not 0 and u . N is
// below VAR.y: at the threshold it stays.
TEST_F(Fx, VolumeVerticesMoveOnlyWhenAsked) {
    FxDraw d(script_shadow_volum);
    ASSERT_TRUE(d.ok()) << d.error;
    for (const char* m : {"WORLD", "VIEWPROJ", "VIEW", "PROJNEARPLANE"}) d.Identity(m);
    d.Vector("Light", 0, 0, -10, 1);
    const std::vector<unsigned char> clear = {51, 102, 153, 255};
    struct Case {
        float u, ny, vary;  // texture x, normal y (z is -1 or 0), VAR.y
        bool moves;
    } cases[] = {{0, 0, 0, false}, {1, 0, 0, true}, {1, 0, -2, false}};
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        d.Vector("VAR", 0.5f, c.vary, -100, 0);
        d.Point(0.504f, 0.504f, 0, c.u, 0, c.ny, -1);
        EXPECT_EQ(Pixel(192, 192) != clear, !c.moves) << c.u << " " << c.vary;
        EXPECT_EQ(Pixel(195, 195) != clear, c.moves) << c.u << " " << c.vary;
    }
    // u . N exactly VAR.y (a zero normal, VAR.y 0): it stays; just above the threshold it moves.
    for (float vary : {0.0f, 0.001f}) {
        glClear(GL_COLOR_BUFFER_BIT);
        d.Vector("VAR", 0.5f, vary, -100, 0);
        d.Point(0.504f, 0.504f, 0, 1, 0, 0, 0);
        EXPECT_EQ(Pixel(192, 192) != clear, vary == 0.0f) << vary;
    }
}
