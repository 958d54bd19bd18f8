/*
 * Projects a world point through the device's matrices in turn. A point behind the camera keeps
 * its window position but returns early, with depth 0 and front false.
 */
#include "editor/projection.h"

#include "render/3d_api_base.h"
#include "scene/viewpoints.h"

#include <cmath>

WindowPoint ProjectToWindow(const C3DAPIBASE& device, const CVector& p, float viewShift) {
    WindowPoint out{0, 0, 0, 0, false};
    const CVector4 v = ThroughMatrix(CVector4{p.x, p.y, p.z, 1.0f}, device.View);
    out.viewZ = v.z;
    const CVector4 s = ThroughMatrix(ThroughMatrix(v, device.Projection), device.Viewport);
    out.x = s.x;
    out.y = s.y;
    if (!(v.z > 0.0f)) return out;  // behind the camera, or not a number
    CVector4 shifted = v;
    shifted.z += viewShift;
    const float depth =
        viewShift != 0.0f ? ThroughMatrix(ThroughMatrix(shifted, device.Projection), device.Viewport).z : s.z;
    out.depth = depth;
    // A fourth coordinate of zero can give infinities, which must not reach the markers.
    out.front = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(depth);
    return out;
}
