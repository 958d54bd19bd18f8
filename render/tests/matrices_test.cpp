// Projections, viewport and scissor, the derived matrices, screen projection, frustum and picking.
#include "render/tests/rendertest.h"

#include "render/gl.h"

#include <cmath>
#include <cstring>

namespace {

// Sets camera inputs on the shared Render object, calls the setter that reads them, then checks
// the stored matrices or the GL calls recorded by glshim. Near, Far, Focal, the window size and
// ViewportMargin have to be in place before SetProjection or SetViewport, which turn them into
// matrices. Projection and viewport results then feed Project, PickVecteur and GetFrustum, so the
// later checks depend on the earlier calls in the same test. Matrices act on row vectors:
// translation sits in row 3 and products read from left to right.
CMatrix identity() {
    CMatrix m;
    m.Id();
    return m;
}

}  // namespace

TEST_F(RenderTest, PerspectiveFromTheFocalLength) {
    Render.Near = 1.0f;
    Render.Far = 100.0f;
    Render.Focal = 128.0f;
    Render.SetProjection();
    const float n = 1.0f, f = 100.0f;
    // With near 1 and far 100 this is -101/99, about -1.0202, and the offset on the next line is
    // -200/99, about -2.0202.
    EXPECT_FLOAT_EQ(Render.GLProjection.m[2][2], (-n - f) / (f - n));
    EXPECT_FLOAT_EQ(Render.GLProjection.m[3][2], -2.0f * n * f / (f - n));
    EXPECT_EQ(Render.GLProjection.m[2][3], -1.0f);
    EXPECT_EQ(Render.Projection.m[2][3], -1.0f);
    // The engine and GL projections share the -1 in [2][3] but have opposite signs in x, so one
    // cannot stand in for the other.
    EXPECT_EQ(Render.Projection.m[0][0], -Render.GLProjection.m[0][0]);
    EXPECT_EQ(Render.Projection.m[2][2], -Render.FrustumProjection.m[2][2]);
    // A window of height 256 and focal 128: a 90 degree field of view, t = 1.
    EXPECT_NEAR(Render.GLProjection.m[1][1], 1.0f, 1e-5f);
    EXPECT_NEAR(Render.GLProjection.m[0][0], 1.0f, 1e-5f);  // 256 x 256
    // -1 marks a projection made without an explicit size; a sized call stores its width and
    // height here instead.
    EXPECT_EQ(Render.WindowProjWidth, -1);

    Render.SetProjectionFov(90.0f, 2.0f);
    // tan(45 degrees) is 1, so the x scale is 1 / (1 * aspect 2) = 0.5.
    EXPECT_NEAR(Render.GLProjection.m[0][0], 0.5f, 1e-5f);
    float m[16];
    glProjPerspective(m, 90.0f, 2.0f, n, f);
    // A bytewise comparison leaves no tolerance, so both routes have to produce exactly the same
    // floats.
    EXPECT_EQ(0, std::memcmp(m, &Render.GLProjection.m[0][0], sizeof(m)));
}

TEST_F(RenderTest, SizedProjectionAndTheViewportMargin) {
    Render.WindowWidth = 1024;
    Render.WindowHeight = 768;
    Render.Focal = 768.0f;
    Render.ViewportMargin = 10.7f;
    Render.SetProjection(640, 480);
    EXPECT_EQ(Render.WindowProjWidth, 640);
    EXPECT_EQ(Render.WindowProjHeight, 480);
    float t = 1.0f / Render.GLProjection.m[1][1];
    // The margin widens only the width, and the sum is truncated after doubling: 640 + 2 * 10.7 =
    // 661.4 gives 661.
    EXPECT_NEAR(1.0f / (Render.GLProjection.m[0][0] * t), 661.0f / 480.0f, 1e-5f);
    // This variant leaves the margin out of the aspect ratio but still records the size.
    Render.SetProjection2(640, 480);
    EXPECT_NEAR(1.0f / (Render.GLProjection.m[0][0] * t), 640.0f / 480.0f, 1e-5f);
    EXPECT_EQ(Render.WindowProjWidth, 640);
    Render.SetProjection();
    EXPECT_EQ(Render.WindowProjWidth, -1);
    EXPECT_EQ(Render.WindowProjHeight, -1);

    glshim_reset();
    Render.SetViewport(0, 0, 640, 480);
    // Here the margin is truncated before doubling, so the width is 640 + 2 * 10 = 660, not the
    // projection's 661. GL counts y from the bottom: 768 - 480 = 288.
    EXPECT_EQ(glshim_count("glViewport(-10,288,660,480)"), 1);
    EXPECT_EQ(glshim_count("glScissor(0,288,670,480)"), 1);
    EXPECT_EQ(Render.Viewport.m[0][0], 330.0f);
    // Half of 660 is 330, and -10 + 330 keeps the centre at 320, the same as without a margin.
    EXPECT_EQ(Render.Viewport.m[3][0], 320.0f);
    EXPECT_EQ(Render.ViewportLeft, -10);
    EXPECT_EQ(Render.ViewportRight, 650);

    Render.ViewportMargin = 0.0f;
    glshim_reset();
    Render.SetViewport(0, 0, 640, 480);
    EXPECT_EQ(glshim_count("glViewport(0,288,640,480)"), 1);
    EXPECT_EQ(glshim_count("glScissor(0,288,640,480)"), 1);
    EXPECT_EQ(Render.Viewport.m[0][0], 320.0f);
    EXPECT_EQ(Render.Viewport.m[3][0], 320.0f);
    EXPECT_EQ(Render.Viewport.m[1][1], 240.0f);
    EXPECT_EQ(Render.Viewport.m[3][1], 240.0f);
    EXPECT_EQ(Render.Screen2D.m[1][1], -2.0f / 480.0f);

    Render.SetViewport(0, 0, 101, 100);
    // The half width is an integer division: 101 / 2 gives 50, not 50.5.
    EXPECT_EQ(Render.Viewport.m[0][0], 50.0f);
    glshim_reset();
    // The last two arguments are the right and bottom edges, not a size. Top and bottom are both
    // 7, so the empty height is raised to 1, at y = 768 - 7 = 761.
    Render.SetViewport(0, 7, 10, 7);
    EXPECT_EQ(glshim_count("glViewport(0,761,10,1)"), 1);

    // The four-argument picking uses the margin whatever the surface.
    Render.ViewportMargin = 8.0f;
    Render.LoadViewMatrix(identity());
    // With a margin of 8, x = -8 is the left edge of the widened view, clip x = -1, which
    // unprojects to -1 / m[0][0] at unit depth.
    CVector p = Render.PickVecteur(-8.0f, 0.0f, 640, 480);
    EXPECT_NEAR(p.x, -1.0f / Render.GLProjection.m[0][0], 1e-5f);
    Render.ViewportMargin = 0.0f;
}

TEST_F(RenderTest, WorldViewReflectionAndModelView) {
    CMatrix world = identity(), view = identity(), refl = identity();
    world.Translation(1, 2, 3);
    view.Translation(0, 0, 5);
    refl.Scaling(1, -1, 1);
    Render.LoadWorldMatrix(world);
    Render.LoadViewMatrix(view);
    // Going from engine view space to GL flips y and z, so a z translation of 5 becomes -5.
    EXPECT_EQ(Render.GLView.m[3][2], -5.0f);
    EXPECT_EQ(Render.GLView.m[1][1], -1.0f);
    Render.LoadReflectionMatrix(refl);
    EXPECT_EQ(Render.EffectiveWorld.m[3][1], 2.0f);  // not applied before the next world load
    Render.LoadWorldMatrix(world);
    // The reflection is folded in while the world matrix loads: y = 2 is mirrored to -2.
    EXPECT_EQ(Render.EffectiveWorld.m[3][1], -2.0f);
    CMatrix mv = Render.EffectiveWorld * Render.GLView;
    EXPECT_EQ(0, std::memcmp(&mv, &Render.ModelView, sizeof(mv)));
    Render.LoadReflectionMatrix(identity());
    Render.LoadWorldMatrixId();
    CMatrix gl = Render.GetViewProj();
    CMatrix expect = Render.GLView * Render.GLProjection;
    EXPECT_EQ(0, std::memcmp(&gl, &expect, sizeof(gl)));
    float out[16];
    Render.LoadModelMatrixGL(world, out);
    EXPECT_EQ(out[12], 1.0f);
}

TEST_F(RenderTest, ProjectFrustumAndPick) {
    Render.WindowWidth = WIDTH;
    Render.WindowHeight = HEIGHT;
    Render.LoadReflectionMatrix(identity());
    Render.LoadWorldMatrixId();
    Render.LoadViewMatrix(identity());
    Render.Near = 0.1f;
    Render.Far = 3000.0f;
    Render.SetProjection();
    Render.SetViewport(0, 0, WIDTH, HEIGHT);
    // A point on the view axis has to land on the centre at every depth, since the perspective
    // divide cannot move it.
    for (float z : {1.0f, 10.0f, 500.0f}) {
        CVector4 s = Render.Project(CVector{0, 0, z});
        EXPECT_NEAR(s.x, WIDTH / 2, 1e-3f);
        EXPECT_NEAR(s.y, HEIGHT / 2, 1e-3f);
    }
    // y down in engine view space: a point below the axis lands below the centre.
    CVector4 below = Render.Project(CVector{0, 1, 10});
    EXPECT_GT(below.y, HEIGHT / 2);

    CMatrix view;
    // The second argument acts as a direction, not a target point: the centre pick below returns
    // the eye plus one unit along it, (1, 2, 3) + (0, 0, 1) = (1, 2, 4).
    view.View(CVector{1, 2, 3}, CVector{0, 0, 1}, 0.0f);
    Render.LoadViewMatrix(view);
    CVector p = Render.PickVecteur(WIDTH / 2.0f, HEIGHT / 2.0f);
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 4.0f, 1e-4f);

    // The array holds five xyz points, the eye first and then four corners one unit ahead at z = 3
    // + 1. The caller owns it and releases it with delete[].
    float* f = Render.GetFrustum();
    EXPECT_NEAR(f[0], 1.0f, 1e-4f);
    EXPECT_NEAR(f[2], 3.0f, 1e-4f);
    for (int k = 1; k < 5; k++) EXPECT_NEAR(f[3 * k + 2], 4.0f, 1e-4f);
    EXPECT_NEAR(f[3] + f[6], 2.0f, 1e-4f);  // (-a, -b) and (a, -b) around the eye's x
    delete[] f;
}

TEST_F(RenderTest, OrthographicAnd2DSetUps) {
    Render.Near = 1.0f;
    Render.Far = 11.0f;
    Render.SetOrthoProjection(200.0f, 100.0f);
    EXPECT_FLOAT_EQ(Render.Projection.m[0][0], 0.01f);
    // Depth spans one unit, not two: the scale is 1 / (11 - 1) = 0.1, and the offset below is
    // -near / 10 = -0.1.
    EXPECT_FLOAT_EQ(Render.GLProjection.m[2][2], -0.1f);
    EXPECT_FLOAT_EQ(Render.FrustumProjection.m[3][2], -0.1f);
    float m[16];
    myglOrtho(m, 200.0f, 100.0f, 1.0f, 11.0f);
    EXPECT_FLOAT_EQ(m[10], 0.1f);
    // Pixel (0, 0) maps to (-1, 1) and pixel (100, 50) to (100 * 0.02 - 1, 50 * -0.04 + 1) = (1,
    // -1), so y runs down the screen.
    Render.SetProjection2D(0, 0, 100, 50, 0, 1, 1);
    EXPECT_FLOAT_EQ(Render.Projection.m[0][0], 0.02f);
    EXPECT_FLOAT_EQ(Render.Projection.m[1][1], -0.04f);
    EXPECT_FLOAT_EQ(Render.Projection.m[3][0], -1.0f);
    EXPECT_FLOAT_EQ(Render.Projection.m[3][1], 1.0f);
    EXPECT_EQ(Render.View.m[3][0], 0.0f);
    CMatrix o;
    OrthoMatrix(&o, 0, 100, 50, 0, 0, 1, 1);
    EXPECT_FLOAT_EQ(o.m[1][1], -0.04f);
    EXPECT_EQ(o.m[2][3], 1.0f);
}
