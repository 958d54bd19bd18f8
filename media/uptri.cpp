// UpTri: one mesh face to at most two flat-shaded screen triangles under the render device's
// current matrices, cut at the near plane of view depth 2.
#include "media/animexport.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <algorithm>


namespace {

// (x, y, z, 1) x M, divided by the resulting w.
CVector through(const CVector& p, const CMatrix& M) {
    const float x = p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + M.m[3][0];
    const float y = p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1];
    const float z = p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2];
    const float w = p.x * M.m[0][3] + p.y * M.m[1][3] + p.z * M.m[2][3] + M.m[3][3];
    return vmake(x / w, y / w, z / w);
}

// A view-space point to pixels: projection, divide, screen mapping, divide.
void toScreen(const CVector& view, float out[2]) {
    const CVector s = through(through(view, Render.Projection), Render.Viewport);
    out[0] = s.x;
    out[1] = s.y;
}

// Dropped when wholly left of, right of or below the device's surface (not the viewport).
bool onScreen(const triangle& t) {
    const float minx = std::min({t.corners[0][0], t.corners[1][0], t.corners[2][0]});
    const float maxx = std::max({t.corners[0][0], t.corners[1][0], t.corners[2][0]});
    const float miny = std::min({t.corners[0][1], t.corners[1][1], t.corners[2][1]});
    return !(minx >= (float)Render.GetWidth() || maxx < 0.0f || miny >= (float)Render.GetHeight());
}

bool facing(const triangle& t, float side) {
    const float (*c)[2] = t.corners;
    return side * ((c[1][0] - c[0][0]) * (c[2][1] - c[0][1]) - (c[2][0] - c[0][0]) * (c[1][1] - c[0][1])) > 0.0f;
}

bool kept(const triangle& t, float side) { return onScreen(t) && facing(t, side); }

// The point of the segment a-b at view depth 2.
CVector cut(const CVector& a, const CVector& b) {
    const float t = (a.z - TRI_NEAR) / (a.z - b.z);
    return vadd(a, vscale(vsub(b, a), t));
}

void setTriangle(triangle& t, const CVector& a, const CVector& b, const CVector& c) {
    toScreen(a, t.corners[0]);
    toScreen(b, t.corners[1]);
    toScreen(c, t.corners[2]);
    t.depth = std::max({a.z, b.z, c.z});
}

}  // namespace

int UpTri(triangle* first, triangle* second, const CFace* face, const CRGBA* colours, float side, CVector light,
          CVector2 m0, CVector2 m1, CVector2 m2, int texture) {
    triangle& T = *first;
    const CVector2 maps[3] = {m0, m1, m2};
    for (int k = 0; k < 3; k++) {
        T.mapping[k][0] = maps[k].x;
        T.mapping[k][1] = maps[k].y;
    }
    T.texture = texture;

    CVector view[3];
    for (int k = 0; k < 3; k++) view[k] = through(through(face->vp[k]->Stok, Render.World), Render.View);
    for (int k = 0; k < 3; k++) toScreen(view[k], T.corners[k]);
    T.depth = std::max({view[0].z, view[1].z, view[2].z});

    // The normal through the world matrix's 3 x 3 part, not normalised.
    const CMatrix& W = Render.World;
    const CVector& n = face->Norm;
    const CVector wn = vmake(n.x * W.m[0][0] + n.y * W.m[1][0] + n.z * W.m[2][0],
                             n.x * W.m[0][1] + n.y * W.m[1][1] + n.z * W.m[2][1],
                             n.x * W.m[0][2] + n.y * W.m[1][2] + n.z * W.m[2][2]);
    const float intensity = std::max(side * (wn.x * light.x + wn.y * light.y + wn.z * light.z), TRI_SHADING_FLOOR);
    CRGBA base;
    if (texture >= 0 && texture < TRI_COLOUR_SLOTS) base = colours[texture];
    else base.Init(0.5f, 0.5f, 0.5f);
    T.colour.r = base.r * intensity;
    T.colour.g = base.g * intensity;
    T.colour.b = base.b * intensity;

    int behind = 0, front = 0;
    for (int k = 0; k < 3; k++) {
        if (view[k].z < TRI_NEAR) behind++;
        if (view[k].z > TRI_NEAR) front++;
    }
    if (front == 0) return 0;
    if (front == 3) return kept(T, side) ? 1 : 0;
    if (behind == 0) return 0;  // a corner exactly on the plane, none behind it

    // Rotate so that the odd corner (the one behind, or the one in front) comes first.
    int p = 0;
    for (int k = 0; k < 3; k++)
        if ((behind == 1) == (view[k].z < TRI_NEAR)) p = k;
    const CVector P = view[p], Q = view[(p + 1) % 3], R = view[(p + 2) % 3];
    const CVector PQ = cut(P, Q), PR = cut(P, R);
    if (behind == 2) {
        setTriangle(T, P, PQ, PR);
        return kept(T, side) ? 1 : 0;
    }
    triangle& S = *second;
    S.colour = T.colour;
    std::copy(&T.mapping[0][0], &T.mapping[0][0] + 6, &S.mapping[0][0]);
    S.texture = T.texture;
    setTriangle(T, PQ, Q, R);
    setTriangle(S, PQ, R, PR);
    const bool a = kept(T, side), b = kept(S, side);
    if (!a && b) T = S;
    return (a ? 1 : 0) + (b ? 1 : 0);
}

int UpTri(triangle* first, triangle* second, const CFace* face, const CRGBA* colours, float side, CVector2 m0,
          CVector2 m1, CVector2 m2, int texture) {
    return UpTri(first, second, face, colours, side, vmake(0, 0, 1), m0, m1, m2, texture);
}
