// Stencil shadow volumes, checked in stencil values: a box between a light and a wall marks the
// wall's shadow region and nothing outside it, through the processor silhouette
// (DrawShadowVolume) and through an edge buffer extruded by the built-in stencil effect; the
// silhouette's counts; the back-face walls of DrawShadowVolumeExotic; Quad_Flat.
#include "render/tests/rendertest.h"

#include "mesh/object3d.h"
#include "render/gl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Mesh {
    CObject3D* o = new CObject3D;
    ~Mesh() {
        o->Free();
        delete o;
    }
};

const CVector LIGHT{-3.0f, -2.0f, 0.0f};
const float WALL_Z = 10.0f;

// Camera at the origin looking along +z; the wall at z = 10 fills the view, drawn into depth.
void scene() {
    C3DAPI& R = Render;
    CMatrix view;
    view.Id();
    view.View(CVector{0, 0, 0}, CVector{0, 0, 1}, 0.0f);
    R.Focal = 128.0f;
    R.Near = 0.5f;
    R.Far = 100.0f;
    R.LoadViewMatrix(view);
    R.LoadWorldMatrixId();
    R.SetViewport(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    R.SetProjection();
    R.SetLightPoint(0, LIGHT, 1, 1, 1, 1, 1000);
    R.SetParams(9, 20);  // colour writes on, stencil test off
    R.SetParams(1, 1);
    R.SetParams(4, 0);
    R.ClearVideoAndZBuffer(0, 0, 0, 1);
    const float s = 30.0f;
    R.Quad_Flat(CVector{-s, -s, WALL_Z}, CVector{s, -s, WALL_Z}, CVector{s, s, WALL_Z}, CVector{-s, s, WALL_Z}, 0.5f,
                0.5f, 0.5f);
    R.ClearStencilBuffer();
}


bool shadowed(const CVector& p) { return SegmentMeetsBox(LIGHT, p); }

// The box at (0, 0, 5) drawn into the depth buffer (colour writes stay on, stencil untouched).
void drawBox(CObject3D* box) {
    CMatrix M, R;
    M.Id();
    R.Id();
    M.Translation(box->Coo.x, box->Coo.y, box->Coo.z);
    box->Calculate(&M, &R);
    Render.SetParams(4, 0);
    for (int j = 0; j < box->nFaces; j++) {
        const CFace& f = box->Faces[j];
        Render.Tri_Flat(f.p0->Calc, f.p1->Calc, f.p2->Calc, 0.8f, 0.2f, 0.2f);
    }
}

// Compares the stencil over the wall with the analytic shadow, away from its outline. Returns the
// numbers of shadowed and lit points checked; fails on any stencil value other than `inside` in
// the shadow or other than 0 outside it.
std::pair<int, int> checkShadow(int inside, int outside = 0) {
    glFinish();
    std::vector<unsigned char> st = gltest_read_stencil(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int in = 0, out = 0, wrong = 0;
    const float step = 0.1f, margin = 0.2f;
    for (float x = -9.5f; x <= 9.5f; x += step)
        for (float y = -9.5f; y <= 9.5f; y += step) {
            CVector p{x, y, WALL_Z};
            bool s = shadowed(p);
            bool edge = false;
            for (int k = 0; k < 4 && !edge; k++) {
                CVector q{x + (k == 0 ? margin : k == 1 ? -margin : 0), y + (k == 2 ? margin : k == 3 ? -margin : 0), WALL_Z};
                edge = shadowed(q) != s;
            }
            if (edge || SegmentMeetsBox(CVector{0, 0, 0}, CVector{x * 1.03f, y * 1.03f, WALL_Z}) ||
                SegmentMeetsBox(CVector{0, 0, 0}, CVector{x * 0.97f, y * 0.97f, WALL_Z}))
                continue;  // the box hides the wall there
            CVector4 sc = Render.Project(p);
            int px = (int)std::floor(sc.x), py = GLTest::HEIGHT - 1 - (int)std::floor(sc.y);
            if (px < 0 || py < 0 || px >= GLTest::WIDTH || py >= GLTest::HEIGHT) continue;
            int v = st[(size_t)py * GLTest::WIDTH + px];
            if (s) in++;
            else out++;
            if (v != (s ? inside : outside)) wrong++;
        }
    EXPECT_EQ(wrong, 0);
    if (getenv("KESTOMAR_DUMP_STENCIL")) {
        FILE* f = fopen(getenv("KESTOMAR_DUMP_STENCIL"), "wb");
        fprintf(f, "P6 %d %d 255\n", GLTest::WIDTH, GLTest::HEIGHT);
        for (int py = GLTest::HEIGHT - 1; py >= 0; py--)
            for (int px = 0; px < GLTest::WIDTH; px++) {
                unsigned char v = st[(size_t)py * GLTest::WIDTH + px];
                unsigned char rgb[3] = {(unsigned char)(v == 1 ? 255 : 0), (unsigned char)(v > 1 ? 255 : 0), 0};
                fwrite(rgb, 1, 3, f);
            }
        fclose(f);
    }
    return {in, out};
}

}  // namespace

TEST_F(RenderTest, ShadowVolumeOfABoxMarksTheStencil) {
    ASSERT_EQ(Render.StencilAvailable, 1);
    scene();
    Mesh box;
    box.o->Cube(2, 2, 2);
    box.o->Coo.Init(0, 0, 5);
    drawBox(box.o);
    Render.SetParams(4, 1);  // culling on: the two passes keep front, then back faces
    Render.SetEffect(nullptr);
    Render.DrawShadowVolume(0, box.o);
    Render.SetParams(9, 20);
    std::pair<int, int> n = checkShadow(1);
    EXPECT_GT(n.first, 500);
    EXPECT_GT(n.second, 5000);
    EXPECT_EQ(Render.WorkBuffers[0].nVerticesActif * 6, Render.WorkBuffers[0].nIndicesActif * 4);
    EXPECT_EQ(Render.World.m[3][2], 0.0f);  // the volume was drawn in world coordinates
}

// The same shadow through an edge buffer that the built-in stencil effect extrudes (rule 4 of
// the built-in choice): the compiled GLSL moves the vertices for real.
TEST_F(RenderTest, EdgeBufferShadowVolumeMarksTheStencil) {
    scene();
    Mesh box;
    box.o->Cube(2, 2, 2);
    box.o->Coo.Init(0, 0, 5);
    drawBox(box.o);
    CVertexBuffer edges;
    ASSERT_TRUE(edges.CreateDegeneratedEdgesDynamicMerged(box.o, 4109 | 0x200000));
    edges.StencilLight = 0;
    edges.LightParameter = 60.0f;
    CMatrix M;
    M.Id();
    M.Translation(0, 0, 5);
    Render.LoadWorldMatrix(M);
    Render.SetVertexBuffer(&edges);
    Render.SetEffect(nullptr);
    Render.DrawVertexBuffer();
    Render.SetParams(9, 20);
    Render.LoadWorldMatrixId();
    std::pair<int, int> n = checkShadow(1);
    EXPECT_GT(n.first, 500);
    EXPECT_GT(n.second, 5000);
}

TEST_F(RenderTest, ShadowVolumeExoticCountsBackFaceWalls) {
    scene();
    Mesh box;
    box.o->Cube(2, 2, 2);
    box.o->Coo.Init(0, 0, 5);
    drawBox(box.o);
    Render.SetParams(4, 1);
    Render.SetEffect(nullptr);
    CMatrix M, R;
    M.Id();
    R.Id();
    M.Translation(0, 0, 5);
    // The segment from the light to this point cuts no face: passes A draw nothing, the reset sets
    // 1 everywhere, passes B count the walls. A negative length extrudes by its absolute value.
    Render.DrawShadowVolumeExotic(0, box.o, M, R, CVector{100, 100, 100}, -60.0f);
    Render.SetParams(9, 20);
    for (int j = 0; j < box.o->nFaces; j++) EXPECT_EQ(box.o->Faces[j].tag, 0);
    // The walls of back faces run the other way round the volume from DrawShadowVolume's
    // silhouette quads (which follow the lit faces): the shadow counts one below the reset value.
    std::pair<int, int> n = checkShadow(0, 1);
    EXPECT_GT(n.first, 500);
    EXPECT_EQ(Render.World.m[3][2], 0.0f);
}

TEST_F(RenderTest, ShadowVolumeSilhouetteCounts) {
    Mesh cube;
    cube.o->Cube(2, 2, 2);
    Render.SetLightPoint(1, CVector{0, 0, -100}, 1, 1, 1, 1, 1000);
    Render.SetParams(9, 20);
    Render.DrawShadowVolume(1, cube.o);
    Render.SetParams(9, 20);
    CVertexBuffer& vb = Render.WorkBuffers[0];
    EXPECT_EQ(vb.nVerticesActif, 16);
    EXPECT_EQ(vb.nIndicesActif, 24);
    int lit = 0;
    for (int j = 0; j < cube.o->nFaces; j++) lit += cube.o->Faces[j].tag;
    EXPECT_TRUE(lit == 2 || lit == 10);  // the side facing the light, whichever way the normals turn
    // Each far end lies at six times its distance from the light.
    const float* A = &vb.Positions[0];
    const float* A2 = &vb.Positions[3 * 3];
    for (int c = 0; c < 3; c++) {
        const float L[3] = {0, 0, -100};
        EXPECT_NEAR(A2[c], A[c] + 5.0f * (A[c] - L[c]), 1e-3f);
    }
    EXPECT_EQ(vb.Indices[6], 4u);

    // Separate vertices for every side: no neighbours, no silhouette, nothing drawn or set.
    Mesh split;
    split.o->Cube2(2, 2, 2);
    Render.DrawShadowVolume(1, split.o);
    EXPECT_EQ(vb.nVerticesActif, 0);
    EXPECT_EQ(vb.nIndicesActif, 0);
    EXPECT_EQ(Render.States.getState(104), 20);

    // Drawing disabled, or no stencil: nothing at all.
    Mesh other;
    other.o->Cube(2, 2, 2);
    other.o->Faces[0].tag = 7;
    Render.DrawingEnabled = 0;
    Render.DrawShadowVolume(1, other.o);
    Render.DrawingEnabled = 1;
    Render.StencilAvailable = 0;
    Render.DrawShadowVolume(1, other.o);
    Render.StencilAvailable = 1;
    EXPECT_EQ(other.o->Faces[0].tag, 7);
}

TEST_F(RenderTest, QuadFlatDrawsPendingQuadsFirstAndKeepsTheCurrentBuffer) {
    scene();
    Render.SetParams(1, 0);
    Render.Quad(0, 0, 10, 10, 0, 0, 1, 1, 1, 1, 1);
    ASSERT_EQ(Render.QuadCount, 1);
    CVertexBuffer mine;
    Render.CurrentVB = &mine;
    Render.CurrentEffect = nullptr;
    // Every draw leaves face culling on with counter-clockwise front faces: this quad faces the
    // camera.
    Render.Quad_Flat(CVector{-1, -1, 5}, CVector{-1, 1, 5}, CVector{1, 1, 5}, CVector{1, -1, 5}, 0, 1, 0);
    EXPECT_EQ(Render.QuadCount, 0);
    EXPECT_EQ(Render.CurrentVB, &mine);
    EXPECT_EQ(Render.CurrentEffect, nullptr);
    EXPECT_EQ(Render.BatchDrawing, 0);
    glFinish();
    std::vector<unsigned char> p = pixel_at(GLTest::WIDTH / 2, GLTest::HEIGHT / 2);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    Render.CurrentVB = nullptr;
}

// Mend: silhouette edges beyond what the shadow-volume buffer holds are dropped whole.
TEST_F(RenderTest, ShadowVolumeSilhouetteBeyondTheBufferIsDroppedWhole) {
    CVertexBuffer& vb = Render.WorkBuffers[0];
    vb.Release();
    vb.Type = 3;
    vb.Init(8, 12);  // two edges
    Mesh cube;
    cube.o->Cube(2, 2, 2);
    Render.SetLightPoint(1, CVector{0, 0, -100}, 1, 1, 1, 1, 1000);
    Render.DrawShadowVolume(1, cube.o);
    Render.SetParams(9, 20);
    EXPECT_EQ(vb.nVerticesActif, 8);
    EXPECT_EQ(vb.nIndicesActif, 12);
    for (int i = 0; i < 12; i++) EXPECT_LT((int)vb.Indices[i], 8);
    vb.Release();
    vb.Type = 3;
    vb.Init(20000, 20000);
}
