// Ray casts of the views `kestomar render scene` draws, for checking its pictures against the
// scene's own geometry: the ray of a pixel (the camera of --eye and --target, a vertical field of
// 90 degrees, square pixels, row 0 at the top), triangle soups of stored records placed as the
// command places them, and nearest hits.
#pragma once

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/cli.h"

#include <cmath>
#include <string>
#include <vector>

namespace viewrays {

// The triangles of a record in world positions: its vertices as stored, plus `at` (an added
// object's place).
struct Soup {
    std::vector<CVector> corners;  // three a triangle
    bool ok = false;
};

inline Soup Load(const std::string& file, CVector at = vmake(0, 0, 0)) {
    Soup s;
    CObject3D* o = cli_read_record(file.c_str(), "viewrays");
    if (!o) return s;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        for (int v : {F.v0, F.v1, F.v2}) s.corners.push_back(vadd(o->Vertices[v].Stok, at));
    }
    o->Free();
    delete o;
    s.ok = true;
    return s;
}

// The distance along d (unit or not) from o to the triangle a b c, either side; -1 when missed.
inline float HitTriangle(CVector o, CVector d, CVector a, CVector b, CVector c) {
    const CVector e1 = vsub(b, a), e2 = vsub(c, a);
    const CVector p = vcross(d, e2);
    const float det = vdot(e1, p);
    if (std::fabs(det) < 1e-12f) return -1;
    const float inv = 1.0f / det;
    const CVector t = vsub(o, a);
    const float u = vdot(t, p) * inv;
    if (u < 0 || u > 1) return -1;
    const CVector q = vcross(t, e1);
    const float v = vdot(d, q) * inv;
    if (v < 0 || u + v > 1) return -1;
    return vdot(e2, q) * inv;
}

// The nearest hit beyond `from` (in units of d) of the soup, or -1.
inline float Hit(const Soup& s, CVector o, CVector d, float from = 1e-4f) {
    float best = -1;
    for (size_t k = 0; k + 2 < s.corners.size(); k += 3) {
        const float t = HitTriangle(o, d, s.corners[k], s.corners[k + 1], s.corners[k + 2]);
        if (t > from && (best < 0 || t < best)) best = t;
    }
    return best;
}

// Whether the segment from p to q meets the soup strictly between its ends (a shadow test).
inline bool Blocks(const Soup& s, CVector p, CVector q) {
    const float t = Hit(s, p, vsub(q, p), 1e-4f);
    return t > 0 && t < 1 - 1e-4f;
}

// The camera of a view: the eye and the world directions of the view's right, down and ahead,
// with the system's up along -y (as the view matrix builds it).
struct Camera {
    CVector eye, right, down, ahead;
    int w, h;
    Camera(CVector eye_, CVector target, int w_, int h_) : eye(eye_), w(w_), h(h_) {
        ahead = vsub(target, eye);
        ahead.Normalise();
        const CVector up = vmake(0, -1, 0);
        CVector r = vcross(ahead, up);
        if (vdot(r, r) < 1e-12f) r = vmake(1, 0, 0);
        r.Normalise();
        right = r;
        down = vcross(ahead, right);
        down.Normalise();
    }
    // The ray through the centre of pixel (x, y), row 0 at the top: a focal length of h / 2.
    CVector Ray(int x, int y) const {
        const float f = 0.5f * (float)h;
        const float u = ((float)x + 0.5f - 0.5f * (float)w) / f, v = ((float)y + 0.5f - 0.5f * (float)h) / f;
        return vadd(ahead, vadd(vscale(right, u), vscale(down, v)));
    }
};

}  // namespace viewrays
