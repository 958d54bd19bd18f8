// Shadow maps of one light: the constants of the passes and the test that skips casters whose
// shadow cannot reach what the camera sees.
#include "mesh/vecops.h"
#include "scene/zor.h"

float DIST_MIN_SHADOWMAPPING_DAYLIGHT = 16.0f;
float MAX_DIST_SHADOWMAPPING = 768.0f;
float ANGLE_FOURTY = 135.0f;
float PROBE_VALUE_FOV = 120.0f;
float PROBE_VALUE_ASPECT = 0.8f;
float MUL_ZFAR_REFL = 1.5f;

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
