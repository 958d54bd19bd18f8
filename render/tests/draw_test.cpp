// The draw path: counters and refusals, the built-in effect chosen for plain buffers (each drawn
// with known inputs and read back), grouped buffers by selector, layer and group texture, and
// the culling and blending restored after a draw.
#include "render/tests/rendertest.h"

#include "render/builtin.h"
#include "render/gl.h"
#include "shader/vertexprogram.h"

#include <memory>

namespace {

// A camera at the origin looking along +z with a 90 degree field of view on the test window.
void camera() {
    CMatrix id;
    id.Id();
    LookWithWideView(id, 100.0f);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
}

// A quad from (x0, y0) to (x1, y1) at depth z in both windings (culling keeps one of each pair),
// normals towards the camera, texture coordinates 0 to 1, white vertices.
std::unique_ptr<CVertexBuffer> quad(uint32_t flags, float x0, float y0, float x1, float y1, float z) {
    std::unique_ptr<CVertexBuffer> vb(new CVertexBuffer);
    vb->Type = flags;
    vb->Init(4, 12);
    const float X[4] = {x0, x1, x1, x0}, Y[4] = {y0, y0, y1, y1}, U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
    vb->LockVertices();
    for (int k = 0; k < 4; k++) {
        vb->SetVertex(k, X[k], Y[k], z);
        vb->SetNormal(k, 0, 0, -1);
        vb->SetTexCoo(k, U[k], V[k]);
        vb->SetTexCoo2(k, U[k], V[k]);
    }
    vb->UnlockVertices();
    vb->LockIndices();
    vb->SetIndices(0, 0, 1, 2);
    vb->SetIndices(1, 0, 2, 3);
    vb->SetIndices(2, 0, 2, 1);
    vb->SetIndices(3, 0, 3, 2);
    vb->UnlockIndices();
    return vb;
}

int plainTexture(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    unsigned char px[4 * 4 * 4];
    for (int i = 0; i < 16; i++) {
        px[4 * i] = r;
        px[4 * i + 1] = g;
        px[4 * i + 2] = b;
        px[4 * i + 3] = a;
    }
    return Render.AddTexture(4, 4, px, 4, 4, 1);
}

std::vector<unsigned char> centre() { return pixel_at(GLTest::WIDTH / 2, GLTest::HEIGHT / 2); }

void near(const std::vector<unsigned char>& got, int r, int g, int b, int tolerance = 2) {
    EXPECT_NEAR(got[0], r, tolerance);
    EXPECT_NEAR(got[1], g, tolerance);
    EXPECT_NEAR(got[2], b, tolerance);
}

void draw(CVertexBuffer* vb) {
    Render.SetVertexBuffer(vb);
    Render.SetEffect(nullptr);
    Render.DrawVertexBuffer();
}

}  // namespace

TEST_F(RenderTest, BuiltinsReadyAfterStartUp) {
    // The start-up's rows are compiled at their first use; realizing one compiles it.
    for (int row = 0; BUILTIN[row].effect; row++) {
        CVertexBuffer* e = BUILTIN[row].effect;
        const bool expected = row <= 14 || row == 44;
        EXPECT_EQ(e->Deferred() || (e->Type & VB_EFFECT) != 0, expected) << row << " " << BUILTIN[row].name;
        e->Realize();
        EXPECT_EQ((e->Type & VB_EFFECT) != 0, expected) << row << " " << BUILTIN[row].name;
        EXPECT_GT(e->nVertices, 0) << row;  // its cube
    }
    EXPECT_EQ(BUILTIN[45].effect, nullptr);
    SetBUILTINVertexBuffer(&effect_hll_multi01);
    EXPECT_TRUE(effect_hll_multi01.Type & VB_EFFECT);
    CVertexBuffer stranger;
    SetBUILTINVertexBuffer(&stranger);
    EXPECT_EQ(stranger.Program, nullptr);
}

TEST_F(RenderTest, VertexLitBufferCompilesTNLOnFirstDraw) {
    camera();
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    auto vb = quad(VB_POSITIONS | VB_NORMALS | VB_TEXCOO0 | VB_GL, -10, -10, 10, 10, 5);
    Render.SetTexture(plainTexture(255, 255, 255, 255));
    Render.SetParams(15, 0);
    Render.SetAmbient(0.1f, 0.1f, 0.1f);
    Render.NumberOfLights = 1;
    Render.SetLightPoint(0, CVector{0, 0, 0}, 0.5f, 0.25f, 1.0f, 1.0f, 1000.0f);
    Render.EnableLight(0);

    // Without vertex lighting the buffer is refused: counted, nothing drawn, no state changed.
    Render.SetParams(10, 0);
    glshim_reset();
    draw(vb.get());
    EXPECT_EQ(Render.Counters[3], 1);
    EXPECT_EQ(glshim_count("glEnable"), 0);
    near(centre(), 0, 0, 0);
    EXPECT_FALSE(effect_hll_TNL.Type & VB_EFFECT);

    Render.SetParams(10, 1);
    draw(vb.get());
    EXPECT_TRUE(effect_hll_TNL.Type & VB_EFFECT);
    EXPECT_EQ(Render.BoundEffect, &effect_hll_TNL);
    // Gouraud: the corners see the light at a cosine of 5/15; green stays at the ambient.
    near(centre(), 43, 26, 85);
    EXPECT_EQ(Render.Counters[1], 4 + 4);
    EXPECT_EQ(Render.Counters[0], 8);
    Render.DisableLight(0);
    Render.NumberOfLights = 0;
    Render.SetParams(15, 1);
}

TEST_F(RenderTest, PlainLayoutsDrawWithTheirBuiltins) {
    camera();
    // Layout 2: vertex colours only.
    auto coloured = quad(VB_POSITIONS | VB_COLORS, -10, -10, 10, 10, 5);
    coloured->LockVertices();
    for (int k = 0; k < 4; k++) coloured->SetColor(k, 0.0f, 1.0f, 0.0f, 1.0f);
    coloured->UnlockVertices();
    draw(coloured.get());
    near(centre(), 0, 255, 0);
    EXPECT_EQ(Render.BoundEffect, &effect_hll_diffuse_nomap);

    // Layout 3: the stage-0 texture times the vertex colour.
    auto textured = quad(VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_GL, -10, -10, 10, 10, 4);
    textured->LockVertices();
    for (int k = 0; k < 4; k++) textured->SetColor(k, 1.0f, 0.5f, 1.0f, 1.0f);
    textured->UnlockVertices();
    Render.SetTexture(plainTexture(200, 200, 100, 255));
    draw(textured.get());
    near(centre(), 200, 100, 100);
    EXPECT_EQ(Render.BoundEffect, &effect_hll_diffuse);

    // With alpha testing a texel below 1/16 opacity is discarded.
    Render.SetTexture(plainTexture(255, 0, 0, 8));
    Render.SetParams(21, 264);
    auto front = quad(VB_POSITIONS | VB_COLORS | VB_TEXCOO0, -10, -10, 10, 10, 3);
    draw(front.get());
    EXPECT_EQ(Render.BoundEffect, &effect_hll_diffuse_alphatest);
    near(centre(), 200, 100, 100);
    Render.SetParams(21, 265);
}

TEST_F(RenderTest, TwoStageCombiners) {
    camera();
    int t1 = plainTexture(128, 64, 32, 255), t2 = plainTexture(64, 128, 255, 255);
    Render.SetTexture(t1);
    Render.SetTexture2(t2);
    const struct {
        int mode0, mode1;
        CVertexBuffer* effect;
        int r, g, b;  // with vertex colour (0.5, 0.5, 0.5)
    } CASES[] = {
        {6, 6, &effect_hll_multi00, 16, 16, 16},   // c1 x c2 x D
        {6, 96, &effect_hll_multi01, 128, 160, 255},  // c1 x D + c2
        {96, 6, &effect_hll_multi10, 64, 96, 159},   // (c1 + D) x c2
        {96, 96, &effect_hll_multi11, 255, 255, 255},  // c1 + D + c2
    };
    auto vb = quad(VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_TEXCOO1, -10, -10, 10, 10, 5);
    vb->LockVertices();
    for (int k = 0; k < 4; k++) vb->SetColor(k, 0.5f, 0.5f, 0.5f, 1.0f);
    vb->UnlockVertices();
    for (const auto& c : CASES) {
        Render.SetParams(5, c.mode0);
        Render.SetParams(14, c.mode1);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw(vb.get());
        EXPECT_EQ(Render.BoundEffect, c.effect);
        near(centre(), c.r, c.g, c.b, 3);
    }
    Render.SetParams(5, 6);
    Render.SetParams(14, 6);
}

TEST_F(RenderTest, DrawRefusalsAndCounters) {
    camera();
    auto vb = quad(VB_POSITIONS | VB_COLORS, -1, -1, 1, 1, 5);
    Render.DrawingEnabled = 0;
    draw(vb.get());
    EXPECT_EQ(Render.Counters[3], 0);
    Render.DrawingEnabled = 1;
    Render.SetVertexBuffer(nullptr);
    Render.DrawVertexBuffer();
    EXPECT_EQ(Render.Counters[3], 0);
    vb->nIndicesActif = 6;
    draw(vb.get());
    EXPECT_EQ(Render.Counters[0], 4);
    EXPECT_EQ(Render.Counters[1], 2);
    EXPECT_EQ(Render.Counters[2], 4);
    EXPECT_EQ(Render.Counters[3], 1);

    // The LOD flag draws a buffer's low-detail buffer instead.
    auto low = quad(VB_POSITIONS | VB_COLORS, -1, -1, 1, 1, 5);
    vb->LowDetail = low.get();
    Render.SetLOD(true);
    EXPECT_EQ(Render.SetVertexBuffer(vb.get()), vb.get());
    EXPECT_EQ(Render.CurrentVB, low.get());
    Render.SetLOD(false);
    vb->LowDetail = nullptr;
}

TEST_F(RenderTest, CullingAndBlendingRestoredAfterADraw) {
    camera();
    auto vb = quad(VB_POSITIONS | VB_COLORS, -1, -1, 1, 1, 5);
    Render.SetParams(4, 0);  // the caller disabled culling
    Render.SetParams(6, 18);
    draw(vb.get());
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Render.States.getState(80), 0);  // winding was undetermined: counter-clockwise
    GLint face = 0;
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CCW);
    EXPECT_EQ(Render.States.getState(78), 2);
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(dst, GL_ONE);
    Render.SetParams(4, 5);
    draw(vb.get());
    EXPECT_EQ(Render.States.getState(80), 1);
    Render.SetParams(6, 0);
}

TEST_F(RenderTest, GroupedBuffersBySelectorLayerAndTexture) {
    camera();
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    int red = plainTexture(255, 0, 0, 255), green = plainTexture(0, 255, 0, 255);
    // Two groups: the left half with one texture, the right half with the other.
    std::unique_ptr<CVertexBuffer> vb(new CVertexBuffer);
    vb->Type = VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_GL;
    vb->Init(8, 24);
    const float X[8] = {-10, 0, 0, -10, 0, 10, 10, 0}, Y[8] = {-10, -10, 10, 10, -10, -10, 10, 10};
    vb->LockVertices();
    for (int k = 0; k < 8; k++) {
        vb->SetVertex(k, X[k], Y[k], 5);
        vb->SetTexCoo(k, 0.5f, 0.5f);
    }
    vb->UnlockVertices();
    vb->LockIndices();
    for (int q = 0; q < 2; q++) {
        int b = 4 * q;
        vb->SetIndices(4 * q, b, b + 1, b + 2);
        vb->SetIndices(4 * q + 1, b, b + 2, b + 3);
        vb->SetIndices(4 * q + 2, b, b + 2, b + 1);
        vb->SetIndices(4 * q + 3, b, b + 3, b + 2);
    }
    vb->UnlockIndices();
    vb->Grouped = 1;
    for (int q = 0; q < 2; q++) {
        CIndicesSE* g = vb->Groups.InsertLast();
        g->First = 12 * q;
        g->End = 12 * q + 12;
        g->LowVertex = 4 * q;
        g->HighVertex = 4 * q + 4;
        g->Texture = (int16_t)(q == 0 ? red : green);
    }
    draw(vb.get());
    near(pixel_at(WIDTH / 4, HEIGHT / 2), 255, 0, 0);
    near(pixel_at(3 * WIDTH / 4, HEIGHT / 2), 0, 255, 0);

    // The texture translate moves every group's number.
    Render.SetTextureTranslate(green - red);
    vb->Groups.first->next->data.Texture = (int16_t)red;
    draw(vb.get());
    near(pixel_at(WIDTH / 4, HEIGHT / 2), 0, 255, 0);
    Render.SetTextureTranslate(0);
    vb->Groups.first->next->data.Texture = (int16_t)green;

    // A group selector that no group carries draws nothing; a negative group texture neither.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    int draws = Render.Counters[3];
    Render.SetFlag(3);
    draw(vb.get());
    EXPECT_EQ(Render.Counters[3], draws);
    Render.SetFlag(-1);
    vb->Groups.first->data.Texture = -1;
    draw(vb.get());
    EXPECT_EQ(Render.Counters[3], draws);
    vb->Groups.first->data.Texture = (int16_t)red;

    // Layers: state 100 at 2 draws layers 1 and 2 only; a group on layer 0 is left out.
    vb->Groups.first->next->data.Layer = 1;
    Render.SetParams(18, 67);
    Render.SetParams(6, 0);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    glshim_reset();
    draw(vb.get());
    near(pixel_at(WIDTH / 4, HEIGHT / 2), 0, 0, 0);
    near(pixel_at(3 * WIDTH / 4, HEIGHT / 2), 0, 255, 0);
    EXPECT_EQ(glshim_count("glBlendFunc(0x302,0x303)"), 1);  // layer 1: alpha blending
    EXPECT_EQ(glshim_count("glBlendFunc(0x1,0x1)"), 1);      // layer 2: additive
    Render.SetParams(18, 65);
    // With the all-layers flag clear only layer 0 is drawn.
    vb->AllLayers = 0;
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    draw(vb.get());
    near(pixel_at(3 * WIDTH / 4, HEIGHT / 2), 0, 0, 0);
    near(pixel_at(WIDTH / 4, HEIGHT / 2), 255, 0, 0);
}

// A stream the next buffer lacks is not read from the buffer drawn before it: with the same effect
// bound, the second buffer's missing colours come out as the attribute's constant value, not as the
// first buffer's colours (memory that may be freed or shorter by then).
TEST_F(RenderTest, GroupedDrawDoesNotReadTheStreamsOfTheBufferBefore) {
    camera();
    std::unique_ptr<CVertexBuffer> effect(new CVertexBuffer);
    effect->BasicEffect();
    char* message = effect->SetVertexProgram(
        "[VERTEXFORMAT]\n\tXYZ DIFFUSE\n[DEFINES]\n\tMATRIX VIEWPROJ;\n[TECHNIQUE]\n[PASS0]\n"
        "\t[POSITION]\n\t\toPos = iPos *4 VIEWPROJ;\n\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n"
        "\t[SHADER]\n\t\tOut = Diffuse;\n[END]\n");
    ASSERT_EQ(message, nullptr) << message;
    const int white = plainTexture(255, 255, 255, 255);
    auto grouped = [&](uint32_t flags) {
        auto vb = quad(flags, -10, -10, 10, 10, 5);
        vb->LockVertices();
        if (flags & VB_COLORS)
            for (int k = 0; k < 4; k++) vb->SetColor(k, 1.0f, 0.0f, 0.0f, 1.0f);
        vb->UnlockVertices();
        vb->Grouped = 1;
        CIndicesSE* g = vb->Groups.InsertLast();
        g->First = 0;
        g->End = 12;
        g->LowVertex = 0;
        g->HighVertex = 3;
        g->Texture = (int16_t)white;
        return vb;
    };
    auto coloured = grouped(VB_POSITIONS | VB_COLORS | VB_TEXCOO0);
    auto plain = grouped(VB_POSITIONS | VB_TEXCOO0);
    for (CVertexBuffer* vb : {coloured.get(), plain.get()}) {
        Render.ClearVideoAndZBuffer(0, 0, 1, 1);
        effect->setMatrixViewProj("VIEWPROJ");
        Render.SetVertexBuffer(vb);
        Render.SetEffect(effect.get());
        Render.DrawVertexBuffer();
        if (vb == coloured.get()) near(centre(), 255, 0, 0);
        else near(centre(), 0, 0, 0);
    }
    Render.SetEffect(nullptr);
}

TEST_F(RenderTest, PointCloudEffect) {
    camera();
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    auto vb = quad(VB_POSITIONS | VB_COLORS | VB_TEXCOO0, -2, -2, 2, 2, 5);
    vb->LockVertices();
    for (int k = 0; k < 4; k++) vb->SetColor(k, 1.0f, 1.0f, 0.0f, 1.0f);
    vb->UnlockVertices();
    Render.SetVertexBuffer(vb.get());
    Render.SetPointCloud(plainTexture(255, 255, 255, 255), CVector{0, 0, 0});
    Render.DrawVertexBuffer();
    EXPECT_EQ(Render.BoundEffect, &effect_hll_point_cloud);
    near(centre(), 255, 255, 0);
    Render.SetEffect(nullptr);
}

// An effect of two passes, each its own program: the first samples the texture alone (the
// sampler's only uniform), the second places the quad by its matrix too. Each pass's program
// takes every value set, at the sampler's location in that program (the first pass's location is
// the second's matrix).
TEST_F(RenderTest, EveryPassOfAnEffectTakesTheParameters) {
    const char* text = R"EFFECT([VERTEXFORMAT]
	XYZ TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX MODEL;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[PASS1]
	[POSITION]
		oPos = iPos *4 MODEL;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";
    std::unique_ptr<CVertexBuffer> effect(new CVertexBuffer);
    effect->BasicEffect();
    ASSERT_EQ(effect->SetVertexProgram(text), nullptr);
    ASSERT_EQ(effect->Program->get_pass_count(), 2);
    ASSERT_NE(effect->PassProgram[0], effect->PassProgram[1]);
    camera();
    // The quad lies at depth 5, beyond the first pass's clip volume; the matrix brings it to 0.5.
    auto vb = quad(VB_POSITIONS | VB_TEXCOO0 | VB_GL, -0.5f, -0.5f, 0.5f, 0.5f, 5);
    CMatrix model;
    model.Id();
    model.m[2][2] = 0.1f;
    for (int draw = 0; draw < 2; draw++) {  // the second draw with the program of the last pass bound
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        effect->setMatrix("MODEL", model);
        effect->setTexture("Tex", plainTexture(40, 200, 90, 255));
        Render.SetVertexBuffer(vb.get());
        Render.SetEffect(effect.get());
        Render.DrawVertexBuffer();
        near(centre(), 40, 200, 90);
    }
    Render.SetEffect(nullptr);
    Render.SetVertexBuffer(nullptr);
}
