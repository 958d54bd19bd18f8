// Shadow maps of one light: the constants of the passes, the test that skips casters whose
// shadow cannot reach what the camera sees, and the sphere tests against the camera's and the
// light's views.
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

float DIST_MIN_SHADOWMAPPING_DAYLIGHT = 16.0f;
float MAX_DIST_SHADOWMAPPING = 768.0f;
float ANGLE_FOURTY = 135.0f;
float PROBE_VALUE_FOV = 120.0f;
float PROBE_VALUE_ASPECT = 0.8f;
float MUL_ZFAR_REFL = 1.5f;

void ZOR::ShadowMapScriptDefaults() {
    ZFarShadows = 10000.0f;
    ShadowForcedSize = -1.0f;
    ShadowsFrozen = 0;
}

bool ZOR::BallShadowVisible(CVector& axis, CVector& centre, float radius) {
    if (vdot(ShadowLightDir, vsub(centre, ViewEye)) < 0.0f) return true;
    const CVector pyramid[5] = {ViewEye, ViewCorners[0], ViewCorners[1], ViewCorners[2], ViewCorners[3]};
    CVector u, w;
    u.Base(axis, 0);
    w.Base(axis, 1);
    // The shadow column is unbounded along the axis: only planes containing the axis can part it
    // from the pyramid, and the four tangent planes on u and w are the ones tried.
    for (const CVector& d : {u, vscale(u, -1.0f), w, vscale(w, -1.0f)}) {
        const float t = vdot(d, vadd(centre, vscale(d, radius)));
        bool beyond = true;
        for (const CVector& p : pyramid) beyond = beyond && vdot(d, p) > t;
        if (beyond) return false;
    }
    return true;
}

float ZOR::DistanceFromView(CVector& v, float r) {
    if (!RenderDevice) return r;
    const CMatrix& V = RenderDevice->View;
    const float X = v.x * V.m[0][0] + v.y * V.m[1][0] + v.z * V.m[2][0] + V.m[3][0];
    const float Y = v.x * V.m[0][1] + v.y * V.m[1][1] + v.z * V.m[2][1] + V.m[3][1];
    const float Z = v.x * V.m[0][2] + v.y * V.m[1][2] + v.z * V.m[2][2] + V.m[3][2];
    const float k = RenderDevice->Focal * r;
    if ((X + k) / Z < -1 || (Y - k) / Z > 1 || (X - k) / Z > 1 || (Y + k) / Z < -1) return 0.0f;
    const float p = k / Z;
    // The part of the projected radius left on screen along one axis.
    auto visible = [&](float C) {
        const float c = C / Z;
        if ((C + k) / Z > 1) return 1 - c;
        if ((C - k) / Z < -1) return c + 1;
        return p;
    };
    return r * std::fmax(visible(X), visible(Y)) / p;
}

bool ZOR::OcclusionShadowMap(CVector& c, float r) {
    if (vdot(ShadowLightDir, vsub(c, ShadowLightEye)) < -r) return false;
    if (!RenderDevice) return true;
    const CMatrix& V = RenderDevice->View;
    const float Z = c.x * V.m[0][2] + c.y * V.m[1][2] + c.z * V.m[2][2] + V.m[3][2];
    if (Z < -r) return false;
    if (Z <= 0) return true;  // the sphere reaches the light's eye plane
    const float X = c.x * V.m[0][0] + c.y * V.m[1][0] + c.z * V.m[2][0] + V.m[3][0];
    const float Y = c.x * V.m[0][1] + c.y * V.m[1][1] + c.z * V.m[2][1] + V.m[3][1];
    // A margin of 1.2 on the ratios of the view's sides. A perspective map reaches as far as its
    // own field: the four maps of a point light are 135 degrees wide (ratios of 2.4), and the ratio
    // of 1.2 left out casters whose shadows the maps' edges receive (a cube's far tip was lost).
    const CMatrix& P = RenderDevice->FrustumProjection;
    float kx = 1.2f, ky = 1.2f;
    if (P.m[2][3] != 0.0f && P.m[0][0] != 0.0f && P.m[1][1] != 0.0f) {
        kx = std::max(kx, 1.2f / std::fabs(P.m[0][0]));
        ky = std::max(ky, 1.2f / std::fabs(P.m[1][1]));
    }
    // The sphere against each side plane (X = k Z leans by the factor sqrt(1 + k^2)).
    const float rx = r * std::sqrt(1.0f + kx * kx), ry = r * std::sqrt(1.0f + ky * ky);
    return X + rx >= -kx * Z && X - rx <= kx * Z && Y + ry >= -ky * Z && Y - ry <= ky * Z;
}
