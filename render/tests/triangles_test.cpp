// Immediate triangles and quads of the render object: faces drawn flat, Gouraud or mapped, the
// flip of v, the face colour, depth quads and their batching, Quad0, QuadXYZ, vertex colours from
// normals.
#include "render/tests/rendertest.h"

#include "mesh/object3d.h"
#include "render/gl.h"

namespace {

struct Mesh {
    CObject3D* o = new CObject3D;
    ~Mesh() {
        o->Free();
        delete o;
    }
};

// One face in world space in front of the camera of camera(), covering the window's centre.
void oneFace(CObject3D* o) {
    o->Init(3, 1);
    const float P[3][3] = {{-3, -3, 5}, {0, 4, 5}, {3, -3, 5}};
    for (int i = 0; i < 3; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok.Init(P[i][0], P[i][1], P[i][2]);
        v.Calc = v.Stok;
        v.Map.Init(0.1f * (float)i, 0.2f);
        v.Diffuse.Init(1, 0, 0, 0.5f);
    }
    o->Faces[0].Init(0, 1, 2);
    o->SetFaces();
    o->Faces[0].mp0.Init(0, 0.25f);
    o->Faces[0].mp1.Init(1, 0.25f);
    o->Faces[0].mp2.Init(1, 1);
    SetFaceColour(&o->Faces[0], CRGBA{0, 0, 1, 0.75f});
}

void camera() {
    CMatrix view;
    view.Id();
    view.View(CVector{0, 0, 0}, CVector{0, 0, 1}, 0.0f);
    Render.Focal = 128.0f;
    Render.Near = 0.5f;
    Render.Far = 100.0f;
    Render.LoadViewMatrix(view);
    Render.LoadWorldMatrixId();
    Render.SetViewport(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    Render.SetProjection();
    Render.SetParams(9, 20);
    Render.SetParams(1, 0);
    Render.SetParams(4, 0);
    Render.SetParams(6, 0);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
}

float depthOf(int quad) { return Render.QuadBatch.Positions[3 * 4 * quad + 2]; }

}  // namespace

TEST_F(RenderTest, TrianglesDrawFacesAndKeepTheCurrentBuffer) {
    camera();
    Mesh m;
    oneFace(m.o);
    EXPECT_EQ(GetFaceColour(&m.o->Faces[0]).a, 0.75f);
    CVertexBuffer* saved = Render.CurrentVB;
    Render.Tri_Gouraud(&m.o->Faces[0]);
    EXPECT_EQ(Render.CurrentVB, saved);
    EXPECT_EQ(Render.SingleQuadC.nIndicesActif, 3);
    EXPECT_EQ(Render.SingleQuadC.Colors[3], 0.5f);
    glFinish();
    std::vector<unsigned char> p = pixel_at(GLTest::WIDTH / 2, GLTest::HEIGHT / 2);
    if (p[0] == 0) {  // the face was culled: every draw leaves culling on, so turn it round
        m.o->Faces[0].Init(0, 2, 1);
        m.o->SetFaces();
        Render.Tri_Gouraud(&m.o->Faces[0]);
        glFinish();
        p = pixel_at(GLTest::WIDTH / 2, GLTest::HEIGHT / 2);
    }
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[2], 0);
    Render.Tri_Flat(&m.o->Faces[0]);
    glFinish();
    p = pixel_at(GLTest::WIDTH / 2, GLTest::HEIGHT / 2);
    EXPECT_EQ(p[2], 255);  // the face colour
    EXPECT_EQ(p[0], 0);

    // Mapped members: the face's pairs (v flipped only for a negative stage-0 texture).
    Render.StageTextures[0] = 0;
    Render.Tri_Mapping(&m.o->Faces[0]);
    EXPECT_EQ(Render.SingleQuadD.nIndicesActif, 6);
    float y0 = Render.SingleQuadD.Positions[1];
    EXPECT_EQ(Render.SingleQuadD.TexCoo[0][1], 0.25f);
    EXPECT_EQ(Render.SingleQuadD.Colors[3], 1.0f);
    Render.Tri_GouraudMapping(&m.o->Faces[0]);
    EXPECT_EQ(Render.SingleQuadD.Positions[1], -y0);
    Render.Triv_Mapping(&m.o->Faces[0]);
    EXPECT_EQ(Render.SingleQuadD.TexCoo[0][2], 0.1f);  // the vertices' own mapping
}

TEST_F(RenderTest, TrianglesFlipVForNegativeStage0AndTriMCDoesNot) {
    camera();
    Mesh m;
    oneFace(m.o);
    ASSERT_TRUE(Render.setupRenderTexture(1, 64, 64) || Render.SecondaryFBO[1] != 0);
    Render.SetTexture(-2);
    ASSERT_EQ(Render.StageTextures[0], -2);
    Render.Tri_Mapping(&m.o->Faces[0]);
    EXPECT_FLOAT_EQ(Render.SingleQuadD.TexCoo[0][1], 0.75f);
    Render.TriMC(10, 10, 50, 10, 10, 50, 0, 0.25f, 1, 0.25f, 0, 1, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(Render.SingleQuadD.TexCoo[0][1], 0.25f);
    EXPECT_EQ(Render.SingleQuadD.nIndicesActif, 6);
    Render.SetTexture(NO_TEXTURE);
    // Tri_Gouraud2D ignores the alpha of its colours.
    Render.Tri_Gouraud2D(10, 10, 50, 10, 10, 50, CRGBA{1, 0, 0, 0.1f}, CRGBA{0, 1, 0, 0.2f}, CRGBA{0, 0, 1, 0.3f});
    EXPECT_EQ(Render.SingleQuadC.Colors[3], 1.0f);
    EXPECT_EQ(Render.SingleQuadC.Colors[4 + 1], 1.0f);
    EXPECT_EQ(Render.SingleQuadC.Positions[2], 0.5f);
    // Tri_Flat0 does nothing.
    int draws = Render.Counters[3];
    Render.Tri_Flat0(0, 0, 1, 1, 2, 2);
    EXPECT_EQ(Render.Counters[3], draws);
}

TEST_F(RenderTest, DepthQuadsAndTheirBatching) {
    camera();
    Render.Flush();
    Render.SetTexture(NO_TEXTURE);
    Render.StageTextures[0] = 0;
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1);
    ASSERT_EQ(Render.QuadCount, 1);
    int draws = Render.Counters[3];
    Render.QuadZ(1, 0, 20, 20, 10, 10, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.Counters[3], draws + 1);  // the plain quad went first
    EXPECT_EQ(Render.QuadCount, 1);
    EXPECT_EQ(Render.DepthQuads, 1);
    EXPECT_EQ(depthOf(0), 0.0f);
    Render.QuadZ(-1, 0, 20, 20, 10, 10, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(depthOf(1), 1.0f);
    EXPECT_EQ(Render.QuadBatch.Colors[4 * 4 + 3], 1.0f);
    // Two depth quads go in one draw; the plain quad then starts an empty batch.
    draws = Render.Counters[3];
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.Counters[3], draws + 1);
    EXPECT_EQ(Render.QuadCount, 1);
    EXPECT_EQ(Render.DepthQuads, 0);
    Render.Flush();
    // h = 0.5: the 13-argument form queues it, the 14-argument form skips it.
    Render.QuadZ(0, 0, 20, 20, 10, 0.5f, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.QuadCount, 1);
    Render.QuadZ(0, 0, 20, 20, 10, 0.5f, 0, 0, 1, 1, 1, 1, 1, 0.5f);
    EXPECT_EQ(Render.QuadCount, 1);
    // Mend: a size beyond int was converted to int (undefined); it is queued like any other.
    Render.QuadZ(0, 0, 20, 20, 3e10f, 3e10f, 0, 0, 1, 1, 1, 1, 1, 0.5f);
    EXPECT_EQ(Render.QuadCount, 2);
    Render.Flush();
    Render.QuadZ(0, 0, 20, 20, 10, 0.5f, 0, 0, 1, 1, 1, 1, 1);
    Render.QuadRotZ(0.5f, 0, 50, 50, 10, 5, 90, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.QuadCount, 2);
    EXPECT_FLOAT_EQ(depthOf(1), 0.25f);
    Render.Flush();

    // Quad0 draws at once on the primary surface, at depth 0.9.
    draws = Render.Counters[3];
    Render.Quad0(5, 5, 10, 10, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.Counters[3], draws + 1);
    EXPECT_FLOAT_EQ(depthOf(0), 0.9f);
    EXPECT_EQ(Render.QuadCount, 0);
    // ... and nothing on a secondary surface while render-to-texture surfaces are off.
    unsigned char rt = Render.RenderTextures;
    int active = Render.SecondaryActive;
    Render.RenderTextures = 0;
    Render.SecondaryActive = 2;
    Render.Quad0(5, 5, 10, 10, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.Counters[3], draws + 1);
    Render.SecondaryActive = active;
    Render.RenderTextures = rt;

    // QuadXYZ: the second batch, p.x, p.y in texture set 1 and p.z, s in set 2.
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1);
    Render.QuadXYZ(CVector{1, 2, 3}, 4, 0, 0, 30, 30, 10, 10, 0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Render.QuadCount, 0);
    EXPECT_EQ(Render.SecondQuadCount, 1);
    EXPECT_EQ(Render.SecondQuadBatch.TexCoo[1][2 * 3 + 1], 2.0f);
    EXPECT_EQ(Render.SecondQuadBatch.TexCoo[2][2 * 3], 3.0f);
    EXPECT_EQ(Render.SecondQuadBatch.TexCoo[2][2 * 3 + 1], 4.0f);
    Render.Flush();  // without an override quad effect the second batch is dropped
    EXPECT_EQ(Render.SecondQuadCount, 0);
}

TEST_F(RenderTest, VertexColoursFromNormals) {
    Mesh m;
    m.o->Init(3, 1);
    m.o->Vertices[0].Norm.Init(0, 0, 1);
    m.o->Vertices[1].Norm.Init(0, 0, -1);
    m.o->Vertices[2].Norm.Init(0, 0, 0.7f);
    m.o->Faces[0].Init(0, 1, 2);
    m.o->SetFaces();
    CVertexBuffer vb;
    vb.Type = VB_POSITIONS | VB_COLORS;
    vb.Init(4, 3);
    Render.SetVertexBuffer(&vb);
    const float fourth = vb.Colors[12];
    CMatrix M;
    M.Id();
    M.Translation(0, 0, 0.5f);  // the translation row is added: normals move as points
    Render.SetVertexBufferAlpha(0.25f, m.o, M);
    EXPECT_EQ(vb.Colors[0], 1.0f);      // 1.5 clamped
    EXPECT_EQ(vb.Colors[4], 0.4f);      // -0.5 clamped
    EXPECT_FLOAT_EQ(vb.Colors[8], 1.0f);
    EXPECT_EQ(vb.Colors[3], 0.25f);
    EXPECT_EQ(vb.Colors[12], fourth);   // beyond the object's vertices: untouched
    EXPECT_FLOAT_EQ(m.o->Vertices[1].NormCalc.z, -0.5f);
    Render.SetVertexBuffer(nullptr);
    vb.Release();
}
