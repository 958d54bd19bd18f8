// Tests of spheres and boxes against the view the render device holds (its view matrix V and
// projection P, row vectors): true means possibly visible, false certainly hidden, so a caller
// may skip whatever gets false. They keep no state; a shadow-map pass that loads a light's
// matrices gets answers for the light's view.
//
// A box is visible when the camera or its target lies strictly inside it; otherwise its eight
// corners are taken to the view (depth z > 0 in front) and projected: a corner behind the eye
// counts as the screen's centre, and the box is hidden only when all corners lie beyond the far
// distance, all behind the eye, or all beyond one side of the screen square. Spheres are tested
// as cubes, after a cheaper test of their centre and projected radius.
#include "scene/zor.h"

#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <cmath>

namespace {

struct Point4 {
    float x, y, z, w;
};

Point4 Transform(const CVector& p, const CMatrix& M) {
    return {p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + M.m[3][0],
            p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1],
            p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2],
            p.x * M.m[0][3] + p.y * M.m[1][3] + p.z * M.m[2][3] + M.m[3][3]};
}

bool Inside(const CVector& p, const CVector& lo, const CVector& hi) {
    return lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y && lo.z < p.z && p.z < hi.z;
}

// An orthographic projection gives every point the same w.
bool Orthographic(const CMatrix& P) { return P.m[0][3] == 0.0f && P.m[1][3] == 0.0f && P.m[2][3] == 0.0f; }

// The test of a volume, with its settings.
struct Volume {
    CVector lo, hi;                 // the box tested
    CVector posLo, posHi;           // the box that holds the camera for the shortcut
    CVector targetLo, targetHi;     // the one that holds the camera's target
    bool far;                       // a far limit applies
    float F;                        // the far limit
    float behind;                   // corners with z below this count as behind the eye
    float mx, my;                   // screen half-extents
};

Volume Box(const CVector& lo, const CVector& hi, bool far, float F, float m) {
    return {lo, hi, lo, hi, lo, hi, far, F, 0.0f, m, m};
}

Volume Cube(const CVector& c, float r, bool far, float F, float m) {
    const CVector lo = vmake(c.x - r, c.y - r, c.z - r), hi = vmake(c.x + r, c.y + r, c.z + r);
    return Box(lo, hi, far, F, m);
}

bool Shortcut(ZOR* z, const Volume& v) {
    return Inside(z->SceneCamera, v.posLo, v.posHi) || Inside(z->SceneTarget, v.targetLo, v.targetHi);
}

bool Corners(C3DAPIBASE* api, const Volume& v) {
    const CMatrix& V = api->View;
    const CMatrix& P = api->Projection;
    int far = 0, behind = 0, left = 0, right = 0, top = 0, bottom = 0;
    for (int k = 0; k < 8; k++) {
        const CVector q = vmake(k & 1 ? v.hi.x : v.lo.x, k & 2 ? v.hi.y : v.lo.y, k & 4 ? v.hi.z : v.lo.z);
        const Point4 e = Transform(q, V);
        if (v.far && e.z > v.F) far++;
        float sx = 0.0f, sy = 0.0f;
        if (e.z < v.behind) {
            behind++;
        } else {
            const Point4 s = Transform(vmake(e.x, e.y, e.z), P);
            // A corner on the eye plane has no projection: it counts as the centre too.
            if (s.w != 0.0f) {
                sx = s.x / s.w;
                sy = s.y / s.w;
            }
        }
        left += sx < -v.mx;
        right += sx > v.mx;
        top += sy < -v.my;
        bottom += sy > v.my;
    }
    if (far == 8 || behind == 8) return false;
    return left < 8 && right < 8 && top < 8 && bottom < 8;
}

// The centre and projected radius of a sphere against the screen square. `nearLimit` is the depth
// below which the whole sphere is behind the view.
bool CentreTest(ZOR* z, C3DAPIBASE* api, const CVector& c, float r, bool far, float F, float nearLimit) {
    const Point4 e = Transform(c, api->View);
    if (far && e.z - r > F) return false;
    if (e.z + r < nearLimit) return false;
    const CMatrix& P = api->Projection;
    const Point4 s = Transform(vmake(e.x, e.y, e.z), P);
    float rho;
    if (Orthographic(P)) {
        if (s.w == 0.0f) return true;
        rho = r * std::fmax(std::fabs(P.m[0][0]), std::fabs(P.m[1][1])) / std::fabs(s.w);
    } else {
        // A sphere that reaches the eye plane projects without bound: the corners decide.
        if (e.z <= 0.0f || s.w == 0.0f) return true;
        rho = r * api->Focal / e.z;
    }
    const float sx = s.x / s.w, sy = s.y / s.w, m = z->Clipping;
    return !(sx + rho < -m || sy - rho > m || sx - rho > m || sy + rho < -m);
}

}  // namespace

bool ZOR::Occlusion(CVector& c, float r) {
    if (!RenderDevice) return true;
    const Volume v = Cube(c, r, true, ZFar, Clipping);
    if (Shortcut(this, v)) return true;
    if (!CentreTest(this, RenderDevice, c, r, true, ZFar, 0.0f)) return false;
    return Corners(RenderDevice, v);
}

bool ZOR::OcclusionFr(CVector& c, float r) {
    if (!RenderDevice) return true;
    Volume v = Cube(c, r, true, ZFar, Clipping);
    v.behind = -ShadowOrthoSize;
    if (Shortcut(this, v)) return true;
    // An orthographic light view reaches ShadowOrthoSize behind its eye: so does the centre test.
    if (!CentreTest(this, RenderDevice, c, r, true, ZFar, -ShadowOrthoSize)) return false;
    return Corners(RenderDevice, v);
}

bool ZOR::OcclusionNoZFAR(CVector& c, float r) {
    if (!RenderDevice) return true;
    const Volume v = Cube(c, r, false, 0.0f, Clipping);
    if (Shortcut(this, v)) return true;
    if (!CentreTest(this, RenderDevice, c, r, false, 0.0f, 0.0f)) return false;
    return Corners(RenderDevice, v);
}

bool ZOR::OcclusionShd(CVector& c, float r) {
    if (!RenderDevice) return true;
    const Volume v = Cube(c, r, true, ZFarShadows, Clipping);
    return Shortcut(this, v) || Corners(RenderDevice, v);
}

bool ZOR::OcclusionSpe(CVector& c, float r, float rc) {
    if (!RenderDevice) return true;
    Volume v = Cube(c, r, true, ZFar, Clipping);
    v.posLo = vmake(c.x - rc, c.y - rc, c.z - rc);
    v.posHi = vmake(c.x + rc, c.y + rc, c.z + rc);
    return Shortcut(this, v) || Corners(RenderDevice, v);
}

bool ZOR::OcclusionSpeNoZFAR(CVector& c, float r, float rc) {
    if (!RenderDevice) return true;
    Volume v = Cube(c, r, false, 0.0f, Clipping);
    v.posLo = vmake(c.x - rc, c.y - rc, c.z - rc);
    v.posHi = vmake(c.x + rc, c.y + rc, c.z + rc);
    return Shortcut(this, v) || Corners(RenderDevice, v);
}

bool ZOR::Occlusion(CVector& lo, CVector& hi) {
    if (!RenderDevice) return true;
    const Volume v = Box(lo, hi, true, ZFar, Clipping);
    return Shortcut(this, v) || Corners(RenderDevice, v);
}

bool ZOR::OcclusionNoZFAR(CVector& lo, CVector& hi) {
    if (!RenderDevice) return true;
    const Volume v = Box(lo, hi, false, 0.0f, Clipping);
    return Shortcut(this, v) || Corners(RenderDevice, v);
}

bool ZOR::OcclusionWO(int n, int mode) {
    if (!RenderDevice || n < 0 || n >= NbWorldObjects || !WorldObjects[n]) return true;
    const float* b = WorldObjects[n]->Rare->BoxMinMax;
    const Volume v = Box(vmake(b[0], b[2], b[4]), vmake(b[1], b[3], b[5]), true, ZFar,
                         mode == 666 ? ExteriorReflectionOcclusion : Clipping);
    return Shortcut(this, v) || Corners(RenderDevice, v);
}

bool ZOR::OcclusionADDED(int n, int) {
    if (!RenderDevice || n < 0 || n >= NbAddedObjects || !AddedObjects[n]) return true;
    CObject3D* o = AddedObjects[n];
    const CVector base = o->Placed == 512 ? o->MatrixObj.getTranslation() : o->Coo;
    Volume v = Cube(vadd(base, o->BoxCenter), o->BoundingRadius, true, ZFar, 1.0f);
    const int w = RenderDevice->WindowProjWidth, h = RenderDevice->WindowProjHeight;
    if (w > 0 && h > 0) v.mx = std::fmax((float)w / (float)h, 1.0f);
    return Shortcut(this, v) || Corners(RenderDevice, v);
}

bool ZOR::OcclusionM(CObject3D* obj, int) {
    if (!RenderDevice || !obj) return true;
    const Volume v = Cube(vadd(obj->MatrixObj.getTranslation(), obj->BoxCenter), obj->BoundingRadius, true, ZFar, Clipping);
    return Shortcut(this, v) || Corners(RenderDevice, v);
}

bool ZOR::OcclusionShadows(CVector& p, CMatrix& M) {
    const float z = p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2];
    return z <= ZFarShadows;
}
