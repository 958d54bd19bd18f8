// The wall of the stencil shadow volume tests and the check of its marks: the camera at the
// origin looking along +z at a wall at z = 10 that fills the GL test window, the caster box
// [-1, 1] x [-1, 1] x [4, 6] drawn into depth, and the stencil over the wall against the box's
// analytic shadow from the light.
#pragma once

#include "mesh/object3d.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "render/tests/renderdevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace shadowwall {

const CVector LIGHT{-3.0f, -2.0f, 0.0f};
const float WALL_Z = 10.0f;

// Camera at the origin looking along +z; the wall at z = 10 fills the view, drawn into depth;
// render light 0 at `light`.
inline void Wall(CVector light = LIGHT) {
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
    R.SetLightPoint(0, light, 1, 1, 1, 1, 1000);
    if (R.NumberOfLights < 1) R.NumberOfLights = 1;
    R.SetParams(9, 20);
    R.SetParams(1, 1);
    R.SetParams(4, 0);
    R.ClearVideoAndZBuffer(0, 0, 0, 1);
    const float s = 30.0f;
    R.Quad_Flat(CVector{-s, -s, WALL_Z}, CVector{s, -s, WALL_Z}, CVector{s, s, WALL_Z}, CVector{-s, s, WALL_Z}, 0.5f,
                0.5f, 0.5f);
    R.ClearStencilBuffer();
}

// The box drawn into the depth buffer, as the scene pass draws the casters before their volumes.
inline void DrawBox(CObject3D* box) {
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


// The stencil over the wall against the analytic shadow, away from its outline and from where
// the box hides the wall: every shadowed point non-zero, every lit one 0.
inline void ExpectShadowMarks(CVector light = LIGHT) {
    Render.LoadWorldMatrixId();  // the projection of the checked points
    glFinish();
    std::vector<unsigned char> st = gltest_read_stencil(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int in = 0, out = 0, wrong = 0, wrongIn = 0;
    const float step = 0.1f, margin = 0.2f;
    for (float x = -9.5f; x <= 9.5f; x += step)
        for (float y = -9.5f; y <= 9.5f; y += step) {
            CVector p{x, y, WALL_Z};
            const bool s = SegmentMeetsBox(light, p);
            bool edge = false;
            for (int k = 0; k < 4 && !edge; k++) {
                CVector q{x + (k == 0 ? margin : k == 1 ? -margin : 0), y + (k == 2 ? margin : k == 3 ? -margin : 0), WALL_Z};
                edge = SegmentMeetsBox(light, q) != s;
            }
            if (edge || SegmentMeetsBox(CVector{0, 0, 0}, CVector{x * 1.03f, y * 1.03f, WALL_Z}) ||
                SegmentMeetsBox(CVector{0, 0, 0}, CVector{x * 0.97f, y * 0.97f, WALL_Z}))
                continue;
            CVector4 sc = Render.Project(p);
            const int px = (int)std::floor(sc.x), py = GLTest::HEIGHT - 1 - (int)std::floor(sc.y);
            if (px < 0 || py < 0 || px >= GLTest::WIDTH || py >= GLTest::HEIGHT) continue;
            const int v = st[(size_t)py * GLTest::WIDTH + px];
            (s ? in : out)++;
            if ((v != 0) != s) wrong++;
            if ((v != 0) != s && s) wrongIn++;
        }
    EXPECT_EQ(wrong, 0) << wrongIn << " of " << in << " shadowed, " << out << " lit";
    EXPECT_GT(in, 500);
    EXPECT_GT(out, 5000);
}

}  // namespace shadowwall
