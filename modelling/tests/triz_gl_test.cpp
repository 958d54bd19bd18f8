// The depth raster's triangle drawing against OpenGL's depth-only drawing of the same triangles
// on the headless context: equal depths inside, differences only within a pixel of an edge.
#include "modelling/facedistances.h"

#include "platform/headless/gltest.h"
#include "render/gl.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

TEST_F(GLTest, TriZMatchesAGLDepthRender)
{
    const int W = GLTest::WIDTH;
    // Overlapping triangles of constant depths (distinct per triangle) with corners on and off
    // the window, both windings, and one sloped triangle.
    std::mt19937 rng(44);
    std::uniform_real_distribution<float> pos(-40.0f, (float)W + 40.0f), depth(0.05f, 0.95f);
    struct Tri {
        CVector a, b, c;
    };
    std::vector<Tri> tris;
    for (int i = 0; i < 24; i++) {
        const float z = depth(rng);
        Tri t;
        t.a.Init(std::floor(pos(rng)), std::floor(pos(rng)), z);
        t.b.Init(std::floor(pos(rng)), std::floor(pos(rng)), z);
        t.c.Init(std::floor(pos(rng)), std::floor(pos(rng)), z);
        tris.push_back(t);
    }
    Tri slope;
    slope.a.Init(10, 20, 0.1f);
    slope.b.Init(200, 40, 0.3f);
    slope.c.Init(60, 230, 0.02f);
    tris.push_back(slope);

    std::vector<float> raster((size_t)W * W, 1.0f);
    for (Tri& t : tris) TriZ(t.a, t.b, t.c, raster.data(), W, 0, 0.0f);

    // Window depth = z: an orthographic view over pixel units, z from 0 (near) to 1 (far).
    glUseProgram(0);
    glViewport(0, 0, W, W);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(1);
    glColorMask(0, 0, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, W, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (const Tri& t : tris)
        for (const CVector* p : {&t.a, &t.b, &t.c}) glVertex3f(p->x, p->y, p->z);
    glEnd();
    std::vector<float> gl((size_t)W * W);
    glReadPixels(0, 0, W, W, GL_DEPTH_COMPONENT, GL_FLOAT, gl.data());
    glColorMask(1, 1, 1, 1);

    // A pixel whose depths differ must find the other's depth within one pixel (an edge moved by
    // at most a pixel); the sloped triangle's depths step by about 0.002 a pixel.
    auto near = [](float a, float b) { return std::fabs(a - b) < 0.004f; };
    int differ = 0, unexplained = 0, covered = 0;
    for (int y = 0; y < W; y++)
        for (int x = 0; x < W; x++) {
            const float r = raster[(size_t)y * W + x], g = gl[(size_t)y * W + x];
            covered += r < 1.0f;
            if (near(r, g)) continue;
            differ++;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; dy++)
                for (int dx = -1; dx <= 1 && !found; dx++) {
                    const int X = x + dx, Y = y + dy;
                    if (X < 0 || Y < 0 || X >= W || Y >= W) continue;
                    found = near(r, gl[(size_t)Y * W + X]) || near(g, raster[(size_t)Y * W + X]);
                }
            unexplained += !found;
        }
    EXPECT_GT(covered, W * W / 2);
    EXPECT_EQ(unexplained, 0) << differ << " pixels differ";
    EXPECT_LT(differ, W * W / 10);
    std::printf("[ figures ] TriZ vs GL depth: %d of %d pixels differ, all within a pixel of an edge\n", differ, W * W);
}
