// The render object: construction defaults, start-up, frame bracket, clears, capabilities,
// the registry of live buffers, time, log and utilities.
#include "render/tests/rendertest.h"

#include "render/gl.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

TEST(RenderObject, ConstructionDefaults) {
    std::unique_ptr<C3DAPI> r(new C3DAPI);
    EXPECT_EQ(r->WindowWidth, 1024);
    EXPECT_EQ(r->WindowHeight, 768);
    EXPECT_FLOAT_EQ(r->Focal, 768.0f);
    EXPECT_FLOAT_EQ(r->Near, 0.1f);
    EXPECT_FLOAT_EQ(r->Far, 3000.0f);
    EXPECT_EQ(r->WindowProjWidth, -1);
    EXPECT_EQ(r->SecondarySize[0], 128);
    EXPECT_EQ(r->SecondarySize[23], 256);
    EXPECT_EQ(r->TemporarySurface, 666);
    EXPECT_EQ(r->SecondaryActive, 0);
    EXPECT_EQ(r->StageTextures[0], -555);
    EXPECT_EQ(r->StageTextures[7], -555);
    EXPECT_EQ(r->PolygonOffset, -666);
    EXPECT_EQ(r->Stage0Lightmap, -666);
    EXPECT_EQ(r->TexEnvMode[0], GL_MODULATE);
    EXPECT_EQ(r->BumpOffset, 1);
    EXPECT_EQ(r->SpecularLighting, 1);
    EXPECT_EQ(r->GroupSelector, -1);
    EXPECT_EQ(r->DrawingEnabled, 1);
    EXPECT_EQ(r->Multitexture, 1);
    EXPECT_EQ(r->StencilAvailable, 0);
    EXPECT_EQ(r->Textures, r->OwnTextures);
    EXPECT_EQ(r->EffectTextures, r->OwnTextures);
    EXPECT_EQ(r->Lightmaps, r->OwnLightmaps);
    EXPECT_NE(r->OwnTextures, r->OwnLightmaps);
    EXPECT_EQ(r->Projection.m[1][1], 1.0f);
    EXPECT_EQ(r->Lights[1023].Enabled, 0);
    EXPECT_FALSE(r->CheckDevice(6));  // maximum texture size still 256 before start-up
}

TEST_F(RenderTest, StartUpCreatesTheDeviceObjectsOnce) {
    EXPECT_EQ(TheClass3DAPI, &Render);
    EXPECT_EQ(Render.SecondaryActive, -1);
    EXPECT_EQ(Render.States.getState(74), 13);
    EXPECT_EQ(Render.States.getState(68), 8192);
    EXPECT_TRUE(Render.CheckDevice(1));
    EXPECT_TRUE(Render.CheckDevice(6));
    EXPECT_FALSE(Render.CheckDevice(0));
    EXPECT_FALSE(Render.CheckDevice(7));
    EXPECT_NE(Render.WhiteTexture, 0u);
    EXPECT_EQ(Render.QuadBatch.nVertices, 4096);
    EXPECT_EQ(Render.QuadBatch.Indices[6 * 1023 + 5], 4u * 1023 + 3);
    EXPECT_EQ(Render.SingleQuadA.Layout, 10);
    EXPECT_EQ(Render.ProjectionBuffer, &Render.WorkBuffers[2]);
    EXPECT_EQ(Render.ProjectionBuffer->nVertices, 20000);
    // The window surface needs no frame buffer with no secondary surface configured.
    EXPECT_EQ(Render.SecondaryFBO[0], 0u);

    int buffers = VertexBufferContainer.count;
    uint32_t white = Render.WhiteTexture;
    // Culling left off, or on with counter-clockwise front faces, before the device starts again
    // (a resize; the next test of the process): the start's culling back, on and clockwise.
    for (int left : {0, 4}) {
        Render.SetParams(4, left == 0 ? 0 : 1);
        Render.SetParams(4, left);
        EXPECT_EQ(Render.InitVideoWindowed(320, 200, 0), 1);
        EXPECT_EQ(VertexBufferContainer.count, buffers);  // Misc did not run again
        EXPECT_EQ(Render.WhiteTexture, white);
        EXPECT_EQ(Render.WindowWidth, 320);
        GLint face = 0;
        glGetIntegerv(GL_FRONT_FACE, &face);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << left;
        EXPECT_EQ(face, GL_CW) << left;
        EXPECT_EQ(Render.States.getState(80), 1) << left;
    }
}

TEST_F(RenderTest, ClearsReadBackExactly) {
    Render.ClearVideoAndZBuffer(0.25f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(pixel_at(3, 3), (std::vector<unsigned char>{64, 128, 255, 255}));
    Render.ClearVideoAndZBuffer(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(pixel_at(100, 200), (std::vector<unsigned char>{255, 0, 0, 0}));
    Render.ClearVideoAndZBuffer();
    EXPECT_EQ(pixel_at(0, 0), (std::vector<unsigned char>{0, 0, 0, 0}));

    glClearStencil(5);
    glClear(GL_STENCIL_BUFFER_BIT);
    Render.ClearStencilBuffer();
    EXPECT_EQ(gltest_read_stencil(7, 7, 1, 1)[0], 0);
    float depth = 0.0f;
    glDepthMask(GL_TRUE);
    Render.ClearZBuffer();
    glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
}

TEST_F(RenderTest, FrameBracketAndPresentation) {
    static int swaps = 0;
    SwapBufferC = [] { swaps++; };
    Render.SetParams(1, 0);
    EXPECT_TRUE(Render.BEGIN());
    EXPECT_EQ(Render.States.getState(81), 259);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // After BEGIN the cached depth state follows GL: switching depth off is not skipped.
    Render.SetParams(1, 0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    Render.END();
    Render.FlipDoubleBuffer();
    EXPECT_EQ(swaps, 1);
    EXPECT_GT(Render.FPS, 0.0f);
    SwapBufferC = nullptr;
}

TEST(RenderUtilities, PowersOfTwoAndExtensions) {
    const int in[] = {0, 1, 5, 8, 9, 1 << 30, 0x7FFFFFFF};
    const int out[] = {1, 1, 8, 8, 16, 1 << 30, 1 << 30};
    for (int i = 0; i < 7; i++) EXPECT_EQ(Exposantde2(in[i]), out[i]) << in[i];
    const char* list = "GL_ARB_multitexture GL_EXT_fbo GL_ARB_vertex_buffer_object";
    EXPECT_TRUE(CheckExtension("GL_EXT_fbo", list));
    EXPECT_TRUE(CheckExtension("GL_ARB_vertex_buffer_object", list));
    EXPECT_TRUE(CheckExtension("GL_ARB_multitexture", list));
    EXPECT_FALSE(CheckExtension("GL_ARB_vertex_buffer", list));
    EXPECT_FALSE(CheckExtension("GL_EXT", list));
    EXPECT_FALSE(CheckExtension("GL_EXT_fbo", ""));
    EXPECT_EQ(FichierExistant("no-such-file"), 0);
    EXPECT_GT(getNumCores(), 0);
}

// The previous stamp is placed 20 ms before the clock's present reading, and each result is held
// between the clock's readings just before and just after the call: no wait, and the bounds come
// from the clock itself, so only a wrong unit or a stamp not renewed breaks them, never a slow
// machine.
TEST(RenderUtilities, TimeGetFPSGivesMillisecondsAndRestarts) {
    TimeInitFPS();
    EXPECT_LE(lib3d_prevdt, getLIB3DTime());
    const double stamp = getLIB3DTime() - 0.020;
    lib3d_prevdt = stamp;
    double before = getLIB3DTime();
    float ms = TimeGetFPS();
    double after = getLIB3DTime();
    EXPECT_GE(ms, (float)((before - stamp) * 1000.0) - 1e-3f);  // at least the 20 ms
    EXPECT_LE(ms, (float)((after - stamp) * 1000.0) + 1e-3f);
    // Renewed to the call's own reading: the next call measures from there.
    EXPECT_GE(lib3d_prevdt, before);
    EXPECT_LE(lib3d_prevdt, after);
    const double renewed = lib3d_prevdt;
    before = getLIB3DTime();
    ms = TimeGetFPS();
    after = getLIB3DTime();
    EXPECT_GE(ms, (float)((before - renewed) * 1000.0) - 1e-3f);
    EXPECT_LE(ms, (float)((after - renewed) * 1000.0) + 1e-3f);
}

TEST(RenderUtilities, LogTruncatesOnceAndCutsLongLines) {
    LIB3Dfirst = 1;
    LIB3DLog("first");
    LIB3DLog("second");
    CVector v;
    v.Init(1, 2, 3);
    LIB3DLog("vec", v);
    LIB3DLog("count", 7);
    std::string longText(3000, 'x');
    LIB3DLog(longText.c_str(), 5);
    std::ifstream f("lib3d_log.txt");
    std::string a, b, c, d, e;
    std::getline(f, a);
    std::getline(f, b);
    std::getline(f, c);
    std::getline(f, d);
    std::getline(f, e);
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, "second");
    EXPECT_EQ(c, "vec:1.000000,2.000000,3.000000");
    EXPECT_EQ(d, "count:7");
    EXPECT_EQ(e.size(), 1023u);
    LIB3Dfirst = 1;
    LIB3DLog("again");
    std::ifstream g("lib3d_log.txt");
    std::getline(g, a);
    EXPECT_EQ(a, "again");
    EXPECT_FALSE(std::getline(g, b));
}

TEST(VBContainer, NewDelFree) {
    VBContainer c;
    CVertexBuffer a, b;
    c.New(&a);
    c.New(&b);
    c.New(&a);
    c.Del(&a);
    ASSERT_EQ(c.count, 2);
    EXPECT_EQ(c.first->data.vb, &b);
    c.Del(&b);
    c.Del(&b);  // not listed: nothing
    EXPECT_EQ(c.count, 1);
    c.Free();
    EXPECT_EQ(c.count, 0);
}
