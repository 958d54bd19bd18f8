// The render-state table, the SetParams groups and an effect pass's render states, checked by
// the GL calls they make (tests/glshim) and by GL's own state.
#include "render/tests/rendertest.h"

#include "render/gl.h"
#include "shader/renderstate.h"

#include <memory>

// These checks need no GL context: the table stands alone, and the C3DAPI below is only
// constructed, never started. A state that was never added reads as -666, so set on it stays
// without effect until add creates the row.
TEST(RenderStates, TableAndInitialValues) {
    CStatement s;
    EXPECT_EQ(s.getState(7), -666);
    s.add(7);
    EXPECT_EQ(s.getState(7), 0);
    s.set(8, 3);  // not set: nothing
    EXPECT_EQ(s.getState(8), -666);
    s.add(8, 3);
    s.set(8, 4);
    EXPECT_EQ(s.getState(8), 4);
    // save keeps the 4 and restore brings it back over the 9 set in between.
    s.save();
    s.set(8, 9);
    s.restore();
    EXPECT_EQ(s.getState(8), 4);

    // A new object is used because the global Render may already carry states set by SetUp or by
    // earlier tests.
    std::unique_ptr<C3DAPI> r(new C3DAPI);
    const struct {
        int state, value;
    } INITIAL[] = {{65, 0},  {66, 1},  {67, -666}, {68, 256}, {69, 1},  {70, 0},  {71, 0},   {72, 1},
                   {73, 0},  {74, 13}, {75, 1},    {76, 1},   {77, 1},  {78, 0},  {79, 0},   {80, 0},
                   {81, 1},  {82, 1},  {83, 0},    {84, 0},   {85, 0},  {86, 1},  {87, 0},   {88, 0},
                   {89, 0},  {90, 0},  {91, -666}, {97, 0},   {98, 0},  {99, 0},  {100, 1},  {101, 1},
                   {102, 1}, {103, 0}, {104, 20},  {105, 0},  {106, 0}, {64, -666}, {107, -666}};
    // The rows expecting -666 (64, 67, 91, 107) are states that have no value in a new object's
    // table, the same answer as for state 7 above before its add.
    for (const auto& c : INITIAL) EXPECT_EQ(r->States.getState(c.state), c.value) << c.state;
    EXPECT_EQ(r->EffectBlend, 500);
    EXPECT_EQ(r->EffectStencil, 500);
}

// The rows run in order on the one global Render with no reset between them. That is why opposite
// values stand side by side: 7 with 8 puts 1 in state 89, then 7 with 9 must bring it back to 0.
// In group 35 the values 0 and 16 both end as 1, while 15 is stored as given.
TEST_F(RenderTest, RecordingGroups) {
    const struct {
        int group, value, state, expected;
    } CASES[] = {
        {35, 0, 66, 1},    {35, 16, 66, 1},  {35, 15, 66, 15},  {7, 8, 89, 1},     {7, 9, 89, 0},
        {7, 15, 88, 1},    {7, 16, 88, 0},   {7, 11, 90, 1},    {7, 80, 87, 1},    {8, 37, 77, 0},
        {8, 36, 77, 1},    {16, 63, 75, 0},  {17, 66, 69, 0},   {18, 67, 100, 2},  {18, 66, 100, 0},
        {19, 68, 101, 1},  {19, 5, 101, 0},  {22, 0, 82, 0},    {24, 76, 70, 1},   {24, 77, 70, 2},
        {24, 94, 72, 1},   {28, 84, 76, 3},  {29, 87, 86, 0},   {30, 1, 103, 1},   {33, 92, 73, 1},
        {36, 265, 102, 0}, {6, 71, 78, 3},   {6, 18, 78, 2},    {6, 62, 78, 4},    {6, 104, 78, 5},
        {6, 0, 78, 0},
    };
    for (const auto& c : CASES) {
        Render.SetParams(c.group, c.value);
        EXPECT_EQ(Render.States.getState(c.state), c.expected) << c.group << " " << c.value;
    }
    // The table's rows for group 24 last expected 2 in state 70; value 105 must clear it as well
    // as raise the shadow volume flag. The flag is a global outside Render, and 88 lowers it
    // again.
    Render.SetParams(24, 105);
    EXPECT_EQ(G_VertexProgram_ShadowVolume, 1);
    EXPECT_EQ(Render.States.getState(70), 0);
    Render.SetParams(24, 88);
    EXPECT_EQ(G_VertexProgram_ShadowVolume, 0);
    Render.SetParams(20, 448);
    EXPECT_EQ(Render.BumpOffset, 448);
    // SpecularLighting is checked at 0 first, so the 1 read after value 67 must come from that one
    // call.
    Render.SetParams(15, 0);
    Render.SetParams(10, 0);
    EXPECT_EQ(Render.SpecularLighting, 0);
    Render.SetParams(15, 67);
    EXPECT_EQ(Render.SpecularLighting, 1);
    EXPECT_EQ(Render.VertexLighting, 1);
    // Group 21 takes both references and codes: 128 is a reference and is stored as 128 / 255,
    // about 0.502, while 257, 264 and 265 are codes. After 265 the test is off and the reference
    // is 0 again.
    Render.SetParams(21, 257);
    EXPECT_EQ(Render.AlphaRef, 0.0f);
    Render.SetParams(21, 128);
    EXPECT_FLOAT_EQ(Render.AlphaRef, 128.0f / 255.0f);
    Render.SetParams(21, 264);
    EXPECT_EQ(Render.AlphaTest, 1);
    Render.SetParams(21, 265);
    EXPECT_EQ(Render.AlphaTest, 0);
    EXPECT_EQ(Render.AlphaRef, 0.0f);
    // Groups and values without a row change nothing and call no GL.
    glshim_reset();
    Render.SetParams(2, 1);
    Render.SetParams(37, 1);
    Render.SetParams(0, 1);
    // Group 6 does have rows, as the table above shows; here it is the value 3 that has none.
    Render.SetParams(6, 3);
    EXPECT_TRUE(glshim_calls.empty());
}

// The pattern throughout is to set a state, empty the call log, then set the same state again: an
// empty log proves that the repeat was answered from the recorded state.
TEST_F(RenderTest, DepthCodesAndRepeatedStatesIssueNoCall) {
    Render.SetParams(1, 1);
    glshim_reset();
    Render.SetParams(1, 264);  // already on
    EXPECT_TRUE(glshim_calls.empty());
    // 265 and 0 both mean off, as 264 and 1 both mean on. The log spells enums in hexadecimal:
    // 0xb71 is GL_DEPTH_TEST.
    Render.SetParams(1, 265);
    EXPECT_EQ(glshim_count("glDisable(0xb71)"), 1);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glshim_reset();
    Render.SetParams(1, 0);
    EXPECT_TRUE(glshim_calls.empty());
    EXPECT_EQ(Render.States.getState(81), 0);

    // Indexed by code - 256: code 259 gives entry 3, GL_LEQUAL.
    const GLenum FUNCS[7] = {GL_LESS, GL_GREATER, GL_ALWAYS, GL_LEQUAL, GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL};
    for (int code = 256; code <= 262; code++) {
        Render.SetParams(1, code);
        GLint f = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &f);
        EXPECT_EQ((GLenum)f, FUNCS[code - 256]) << code;
    }
    // The loop ended on GL_NOTEQUAL, so GL_LEQUAL can only come from this call.
    Render.SetParams(1, 266);
    GLint f = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &f);
    EXPECT_EQ(f, GL_LEQUAL);
    Render.SetParams(1, 1);
    // Value 17 stops depth writes but must leave the depth test on, which is why the test is
    // switched on just before.
    Render.SetParams(1, 17);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    Render.SetParams(11, 3);
    glshim_reset();
    Render.SetParams(11, 3);
    EXPECT_TRUE(glshim_calls.empty());
    Render.SetParams(11, 0);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    Render.SetParams(11, 2);
    GLfloat factor = 0.0f;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    EXPECT_FLOAT_EQ(factor, -0.4f);

    Render.SetParams(6, 1);
    glshim_reset();
    Render.SetParams(6, 1);
    EXPECT_TRUE(glshim_calls.empty());
    // Value 106 is a toggle, so unlike the other repeats here an equal second call is not dropped:
    // two calls bring state 105 back to 0 and a third leaves it at 1.
    Render.SetParams(6, 106);
    Render.SetParams(6, 106);
    EXPECT_EQ(Render.States.getState(105), 0);
    Render.SetParams(6, 106);
    EXPECT_EQ(Render.States.getState(105), 1);
}

TEST_F(RenderTest, CullingWinding) {
    // The first call only brings the winding to a known value, so that the repeat after the reset
    // can be expected to issue nothing.
    Render.SetParams(4, 5);
    glshim_reset();
    Render.SetParams(4, 5);
    EXPECT_EQ(glshim_count("glFrontFace"), 0);
    Render.SetParams(4, 1);  // marks the winding undetermined
    Render.SetParams(4, 5);
    // 0x900 is GL_CW. The call has to be issued again although 5 was the last winding asked for,
    // because value 1 made the recorded one unusable.
    EXPECT_EQ(glshim_count("glFrontFace(0x900)"), 1);
    EXPECT_EQ(Render.States.getState(80), 1);
    Render.SetParams(4, 4);
    GLint face = 0;
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CCW);
    Render.SetParams(4, 0);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Render.States.getState(80), -1);
}

TEST_F(RenderTest, TextureStagesAndBlendModes) {
    Render.SetParams(6, 1);
    Render.SetParams(5, 6);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Render.States.getState(78), 1);  // GL blending off, the mode kept
    // The call leaves texture unit 1 active, and glGetTexEnviv reads the active unit, so the mode
    // read below is that of stage 1.
    Render.SetParams(14, 96);
    EXPECT_EQ(Render.TexEnvMode[1], GL_ADD);
    GLint mode = 0, active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_ADD);
    Render.SetColorBlend(0.5f, 0.25f, 1.0f, 0.0f);
    Render.SetParams(5, 7);
    GLfloat color[4];
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    EXPECT_FLOAT_EQ(color[1], 0.25f);
    // Stage 3 is enabled by hand, behind the object's back. With ExtraStages at 4, value 0 must
    // also switch off the stages above the first two and then forget them. GL_TEXTURE_2D is a
    // per-unit state, so the first glIsEnabled looks at the unit the call leaves active, and unit
    // 0 is selected for the second.
    Render.ExtraStages = 4;
    Render.SetParams(5, 1);
    glActiveTextureARB(GL_TEXTURE3);
    glEnable(GL_TEXTURE_2D);
    Render.SetParams(5, 0);
    EXPECT_EQ(Render.ExtraStages, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));  // stage 3
    glActiveTextureARB(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    Render.SetParams(6, 71);
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(RenderTest, StencilPassesAndFunctions) {
    Render.SetParams(12, 2000);
    // Code 2000 asks for GL_ALWAYS (0x207) with reference 1000. The log is read instead of GL's
    // state because a clamped reference would hide the number passed; SetUp emptied the log, so
    // the count covers this test only.
    EXPECT_EQ(glshim_count("glStencilFunc(0x207,1000,0xffffffff)"), 1);  // GL clamps what it reports
    GLint func = 0, ref = 0, zpass = 0, zfail = 0;
    Render.SetParams(12, 2001);
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    EXPECT_EQ(func, GL_EQUAL);
    EXPECT_EQ(ref, 1);
    // The order matters: 34 issues the choice for depth-fail, and 22 must combine it with its own
    // increment on depth-pass.
    Render.SetParams(9, 34);  // depth-fail replaces from now on
    Render.SetParams(12, 22);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &zpass);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &zfail);
    EXPECT_EQ(zpass, GL_INCR_WRAP);
    EXPECT_EQ(zfail, GL_REPLACE);
    Render.SetParams(9, 19);
    EXPECT_EQ(Render.States.getState(104), 19);
    EXPECT_EQ(Render.States.getState(85), 0);
    GLboolean colors[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, colors);
    EXPECT_EQ(colors[0], GL_FALSE);
    Render.SetParams(9, 20);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(Render.States.getState(78), 0);

    // Without a stencil buffer: 19 does nothing, 21 records and masks colour writes.
    Render.StencilAvailable = 0;
    // State 104 still holds the 20 set above, which shows that 19 was not even recorded.
    Render.SetParams(9, 19);
    EXPECT_EQ(Render.States.getState(104), 20);
    glshim_reset();
    Render.SetParams(12, 22);
    EXPECT_TRUE(glshim_calls.empty());
    Render.SetParams(9, 21);
    EXPECT_EQ(Render.States.getState(104), 21);
    glGetBooleanv(GL_COLOR_WRITEMASK, colors);
    EXPECT_EQ(colors[0], GL_FALSE);
    // Render outlives the test, so the flag is put back by hand, and 20 turns on the colour writes
    // that 21 masked.
    Render.StencilAvailable = 1;
    Render.SetParams(9, 20);
}

TEST_F(RenderTest, EffectPassRenderStates) {
    vpRenderState rs;
    // The reset comes first so that the fields not assigned below hold its defaults and not
    // leftovers from the stack.
    RS_Reset(&rs);
    rs.BLEND = 508;
    rs.SRCBLEND = 518;
    rs.DSTBLEND = 518;
    rs.ZBUFFER = 508;
    rs.ZBUFFERWRITE = 509;
    rs.ZBIAS = 551;
    rs.CULL = 514;
    glSetRenderState(&rs, &Render);
    // The signature is the plain sum of the three codes, here 1544.
    EXPECT_EQ(Render.BlendSignature, 508 + 518 + 518);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    EXPECT_EQ(Render.PolygonOffset, 2);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    glshim_reset();
    glSetRenderState(&rs, &Render);  // the same pass again: cached
    EXPECT_TRUE(glshim_calls.empty());

    // Every blend factor code, and a factor not given.
    const GLenum FACTORS[10] = {GL_ZERO,      GL_ONE,           GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
    for (int code = 517; code <= 526; code++) {
        // 500 is the value a new C3DAPI starts with; putting it back before each pass keeps the
        // result independent of what the previous pass recorded.
        Render.EffectBlend = 500;
        rs.SRCBLEND = code;
        rs.DSTBLEND = 500;
        glSetRenderState(&rs, &Render);
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        // Code 517 is entry 0, GL_ZERO, and 520 is entry 3, GL_ONE_MINUS_SRC_ALPHA. The
        // destination code 500 stands for a factor not given and falls back to
        // GL_ONE_MINUS_SRC_ALPHA.
        EXPECT_EQ((GLenum)src, FACTORS[code - 517]) << code;
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    }
    rs.BLEND = 509;
    glSetRenderState(&rs, &Render);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Culling codes.
    rs.CULL = 515;
    glSetRenderState(&rs, &Render);
    GLint face = 0;
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CCW);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    rs.CULL = 516;
    glSetRenderState(&rs, &Render);
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CW);

    // Render targets map to the stencil passes of group 9.
    const int TARGETS[5][2] = {{530, 19}, {531, 20}, {532, 21}, {534, 35}, {573, 70}};
    for (const auto& t : TARGETS) {
        rs.RENDERTARGET = t[0];
        glSetRenderState(&rs, &Render);
        EXPECT_EQ(Render.States.getState(104), t[1]) << t[0];
    }
    rs.RENDERTARGET = 666;
    // Value 76 puts 1 in state 70, and the pass then counts front faces up and back faces down in
    // one draw. Culling must be off for that, although rs.CULL still asks for 516: a culled face
    // never reaches the stencil operations.
    Render.SetParams(24, 76);
    glSetRenderState(&rs, &Render);
    GLint backZFail = 0, frontZFail = 0;
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &frontZFail);
    glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_FAIL, &backZFail);
    EXPECT_EQ(frontZFail, GL_INCR_WRAP);
    EXPECT_EQ(backZFail, GL_DECR_WRAP);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    Render.SetParams(24, 88);
    // Without this the passes below would still carry target 666.
    rs.RENDERTARGET = 500;

    // Stencil kinds map to group 12.
    const struct {
        int code;
        GLenum func;
        int ref;
    } STENCILS[] = {{538, GL_EQUAL, 0}, {539, GL_EQUAL, 1}, {541, GL_NOTEQUAL, 1}, {542, GL_NOTEQUAL, 0},
                    {543, GL_LEQUAL, 1}, {544, GL_GEQUAL, 1}, {535, GL_ALWAYS, 1}};
    for (const auto& s : STENCILS) {
        rs.STENCIL = s.code;
        glSetRenderState(&rs, &Render);
        // The reference starts at -1, a value none of the rows expects, so a query that wrote
        // nothing could not pass for a reference of 0.
        GLint func = 0, ref = -1;
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        EXPECT_EQ((GLenum)func, s.func) << s.code;
        EXPECT_EQ(ref, s.ref) << s.code;
        EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    }
    rs.STENCIL = 540;
    glSetRenderState(&rs, &Render);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    Render.SetParams(9, 20);
    glSetRenderState(nullptr, &Render);  // no pass: nothing
    // Culling back on, as the device leaves it after every draw: a test after this one whose first
    // draw found it off drew its first frame unculled and its next ones culled.
    rs.CULL = 515;
    // rs still holds BLEND 509 and STENCIL 540, so this pass turns culling on without bringing
    // back blending or the stencil test.
    glSetRenderState(&rs, &Render);
}
