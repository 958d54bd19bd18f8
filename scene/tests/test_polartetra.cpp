// Polar-mapping tetrahedra: polar coordinates of directions, the four face buffers drawn with four
// constant-colour maps over a whole target (read back), building once, and lending the set to
// another scene.
#include "render/gl.h"
#include "render/vertexbuffer.h"
#include "scene/tests/scenedevice.h"

#include <cmath>
#include <vector>

namespace {

TEST(PolarCoordinates, LongitudeAndLatitudeOverOne) {
    struct Case {
        CVector p;
        float offset, u, v;
    } cases[] = {
        {{0, 1, 0}, 0, 0.5f, 1},      {{0, -1, 0}, 0, 0.5f, 0},     {{1, 0, 0}, 0, 0, 0.5f},
        {{0, 0, 1}, 0, 0.25f, 0.5f},  {{0, 0, -1}, 0, 0.75f, 0.5f}, {{0, 0, 3}, 0, 0.25f, 0.5f},
        {{-1, 0, 0}, 0, 0.5f, 0.5f},  {{1, 1, 0}, 0, 0, 0.75f},
        // The turn of the fourth face: -2 pi / 3 brought back into 0..2 pi.
        {{1, 0, 0}, -2.0943952f, 0.6666667f, 0.5f}, {{0, 0, 1}, -2.0943952f, 0.9166667f, 0.5f},
    };
    for (const Case& c : cases) {
        const CVector2 r = ConvertCoo(c.p, c.offset);
        EXPECT_NEAR(r.x, c.u, 1e-5f) << c.p.x << " " << c.p.y << " " << c.p.z << " turned " << c.offset;
        EXPECT_NEAR(r.y, c.v, 1e-5f) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

struct PolarTetra : SceneOnDevice {};

TEST_F(PolarTetra, FourFacesDrawnWithTheirMapsCoverTheTarget) {
    z->CreatePolarMappingTetra();
    ASSERT_NE(z->PolarTetraEffect, nullptr);
    CVertexBuffer* before[4];
    for (int t = 0; t < 4; t++) {
        ASSERT_NE(z->PolarTetraVB[t], nullptr) << t;
        before[t] = z->PolarTetraVB[t];
    }
    z->CreatePolarMappingTetra();  // built once
    for (int t = 0; t < 4; t++) EXPECT_EQ(z->PolarTetraVB[t], before[t]);
    // Every vertex lies on the target or, for faces across the seam, one turn beside it; the faces
    // at the poles reach the pole's rows.
    float vTop = 0, vLow = 1;
    for (int t = 0; t < 4; t++) {
        const CObject3D* m = z->PolarTetraMesh[t];
        for (int i = 0; i < m->nVertices; i++) {
            const CVector& p = m->Vertices[i].Stok;
            ASSERT_TRUE(p.x >= -1.0f && p.x <= 2.0f && p.y >= 0 && p.y <= 1 && p.z == 0.5f) << p.x << " " << p.y;
            vTop = std::fmax(vTop, p.y);
            vLow = std::fmin(vLow, p.y);
        }
    }
    EXPECT_EQ(vTop, 1.0f);
    EXPECT_EQ(vLow, 0.0f);
    // All turn the same way, the caps too: a culled draw keeps every one or none.
    int turns[2] = {};
    for (int t = 0; t < 4; t++) {
        const CObject3D* m = z->PolarTetraMesh[t];
        for (int i = 0; i < m->nFaces; i++) {
            const CVector a = m->Faces[i].vp[0]->Stok, b = m->Faces[i].vp[1]->Stok, c = m->Faces[i].vp[2]->Stok;
            const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (std::fabs(area) > 1e-9f) turns[area > 0]++;
        }
    }
    EXPECT_TRUE(turns[0] == 0 || turns[1] == 0) << turns[0] << " one way, " << turns[1] << " the other";

    const int W = GLTest::WIDTH, H = GLTest::HEIGHT;
    static const unsigned char COLOURS[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    Render.SetTextureContainer(Render.OwnTextures);
    int maps[4];
    for (int t = 0; t < 4; t++) {
        unsigned char px[4 * 4 * 4];
        for (int i = 0; i < 16; i++) {
            for (int c = 0; c < 3; c++) px[4 * i + c] = COLOURS[t][c];
            px[4 * i + 3] = 255;
        }
        maps[t] = Render.AddTexture(4, 4, px, 4, 4, 1);
    }
    Render.DrawingEnabled = 1;
    Render.SetParams(9, 20);
    Render.SetViewport(0, 0, W, H);
    Render.BEGIN();
    Render.ClearVideoAndZBuffer(0.5f, 0.5f, 0.5f, 1);
    Render.SetParams(1, 0);  // no depth test
    Render.SetParams(4, 0);  // no culling
    CVertexBuffer* e = z->PolarTetraEffect;
    CMatrix proj;  // the target's pixels onto the clip square
    proj.Id();
    proj.m[0][0] = 2.0f / W;
    proj.m[1][1] = 2.0f / H;
    e->setMatrix("PROJ", proj);
    e->setVector("SCALE", vmake((float)W, (float)H, 0));
    e->setVector("DECAL", vmake((float)(-(W / 2)), (float)(-(H / 2)), 0));
    e->setVector("MAP", vmake(1, 1, 0));
    e->setVector("MAPBASE", vmake(0, 0, 0));
    for (int t = 0; t < 4; t++) {
        Render.SetParams(4, 0);  // the effect's render states turn culling back on after a draw
        e->setTexture("Tex", maps[t]);
        Render.SetVertexBuffer(z->PolarTetraVB[t]);
        Render.SetEffect(e);
        Render.DrawVertexBuffer();
        Render.SetEffect(nullptr);
    }
    Render.SetEffect(nullptr);
    Render.SetParams(1, 1);
    Render.SetParams(4, 1);
    glFinish();
    const std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
    Render.END();
    // Rows are v from 0 (first row read) to 1; every pixel is drawn.
    int uncovered = 0, seen[4] = {};
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* p = &px[4 * ((size_t)y * W + x)];
            const bool clear = p[0] >= 126 && p[0] <= 129 && p[1] >= 126 && p[1] <= 129;
            uncovered += clear;
            for (int t = 0; t < 4; t++)
                seen[t] += p[0] == COLOURS[t][0] && p[1] == COLOURS[t][1] && p[2] == COLOURS[t][2];
        }
    EXPECT_EQ(uncovered, 0);
    // Each face sees about a quarter of the sphere.
    for (int t = 0; t < 4; t++) EXPECT_GT(seen[t], W * H / 8) << t;
}

TEST_F(PolarTetra, ABorrowerForgetsTheSetItWasLent) {
    z->CreatePolarMappingTetra();
    std::unique_ptr<ZOR> other(new ZOR);
    other->RenderDevice = &Render;
    EXPECT_EQ(other->DuplicatePolarMappingTetra(z.get()), other.get());
    EXPECT_EQ(other->PolarTetraBorrowed, 1);
    for (int t = 0; t < 4; t++) EXPECT_EQ(other->PolarTetraVB[t], z->PolarTetraVB[t]);
    other->FreeTetra();
    EXPECT_EQ(other->PolarTetraEffect, nullptr);
    for (int t = 0; t < 4; t++) {
        EXPECT_EQ(other->PolarTetraVB[t], nullptr);
        ASSERT_NE(z->PolarTetraVB[t], nullptr);
        EXPECT_GT(z->PolarTetraMesh[t]->nFaces, 0);  // the lender's meshes are untouched
    }
    other->RenderDevice = nullptr;
    other->Clean();
    // The owner releases its set and forgets it.
    z->FreeTetra();
    EXPECT_EQ(z->PolarTetraEffect, nullptr);
    for (int t = 0; t < 4; t++) {
        EXPECT_EQ(z->PolarTetraVB[t], nullptr);
        EXPECT_EQ(z->PolarTetraMesh[t], nullptr);
    }
}

}  // namespace
