// Staircases (straight or turning about the vertical axis) and tunnel blocks.
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>
#include <vector>

using namespace refine;

namespace {

// Boundary points of a staircase: boundary k on the outer or inner side at height y.
struct Stairs {
    // w and t are half the width and half the thickness, s is the rise from one step to the next
    // and alpha the turn per step in radians. Ro and Ri matter only when turning is set.
    float L, w, s, t, Ro, Ri, alpha;
    int n;
    bool turning;

    // k runs from 0 to n, the far end of the last step. Straight stairs advance L / n along x per
    // boundary: with n = 4 and L = 8, boundary 3 lies at x = 6. Turning stairs ignore L and start
    // on the z axis.
    CVector P(int k, bool outer, float y) const
    {
        if (!turning) return vmake(((float)k * L) / (float)n, y, outer ? w : -w);
        float r = outer ? Ro : Ri;
        float a = (float)k * alpha;
        return vmake(std::sin(a) * r, y, std::cos(a) * r);
    }
    // Step i is centred on height i * s. With H = 3, n = 4 and T = 1.5 the rise is 1 and t is
    // 0.75: step 2 has its tread at 2.75, and its underside climbs from 1.25 at boundary 2 to 2.25
    // at boundary 3.
    float yb(int i) const { return (float)i * s - t; }
    float yt(int i) const { return (float)i * s + t; }
};

Stairs stairs(float L, float T, float W, float H, int n, float R, float alpha)
{
    Stairs st;
    st.L = L;
    st.n = n;
    st.w = W / 2;
    st.t = T / 2;
    // Step n - 1 is centred on H, so n steps have n - 1 rises. n = 1 would divide by zero, which
    // is why staircase clamps n before calling.
    st.s = H / (float)(n - 1);
    st.Ro = R + st.w;
    st.Ri = R - st.w;
    st.turning = R > 0;
    st.alpha = alpha * 0.0174532924f;
    return st;
}

void put(CObject3D* o, int i, const CVector& p) { o->Vertices[i].Stok = p; }

// Step 0 of both staircases: vertices 0..19, faces 0..9.
void firstStep(CObject3D* o, const Stairs& S)
{
    const float t = S.t;
    // Five quads with four vertices each: corner points are written again for every quad they
    // touch, so quads meeting at an edge share no vertex. The section at boundary 1 gets no quad,
    // because step 1 continues the solid from there.
    put(o, 0, S.P(0, true, -t));
    put(o, 1, S.P(0, true, t));
    put(o, 2, S.P(0, false, -t));
    put(o, 3, S.P(0, false, t));
    o->Carre2(0, 1, 3, 2, 0);
    put(o, 4, S.P(0, false, -t));
    put(o, 5, S.P(0, false, t));
    put(o, 6, S.P(1, false, t));
    put(o, 7, S.P(1, false, S.yb(1)));
    o->Carre2(2, 4, 5, 6, 7);
    put(o, 8, S.P(0, true, -t));
    put(o, 9, S.P(0, true, t));
    put(o, 10, S.P(1, true, t));
    put(o, 11, S.P(1, true, S.yb(1)));
    o->Carre2(4, 11, 10, 9, 8);
    put(o, 12, S.P(0, true, -t));
    put(o, 13, S.P(0, false, -t));
    put(o, 14, S.P(1, false, S.yb(1)));
    put(o, 15, S.P(1, true, S.yb(1)));
    o->Carre2(6, 12, 13, 14, 15);
    put(o, 16, S.P(0, true, t));
    put(o, 17, S.P(1, true, t));
    put(o, 18, S.P(1, false, t));
    put(o, 19, S.P(0, false, t));
    o->Carre2(8, 16, 17, 18, 19);
}

// Vertices b..b+19 of step i >= 1 (b - 2, b - 1 too when own is set), and b+20..b+23 after the last.
void stepVertices(CObject3D* o, const Stairs& S, int i, int b, bool own)
{
    if (own) {
        put(o, b - 2, S.P(i, true, S.yb(i)));
        put(o, b - 1, S.P(i, false, S.yb(i)));
    }
    put(o, b, S.P(i + 1, false, S.yb(i + 1)));
    put(o, b + 1, S.P(i + 1, true, S.yb(i + 1)));
    put(o, b + 2, S.P(i, true, S.yt(i)));
    put(o, b + 3, S.P(i + 1, true, S.yt(i)));
    put(o, b + 4, S.P(i + 1, false, S.yt(i)));
    put(o, b + 5, S.P(i, false, S.yt(i)));
    // The inner side is a pentagon: its rear edge has an extra point at yt(i - 1), where the
    // previous tread meets the riser, so it matches the corners of the previous side wall. b + 11
    // to b + 15 repeat it on the outer side.
    put(o, b + 6, S.P(i, false, S.yb(i)));
    put(o, b + 7, S.P(i, false, S.yt(i - 1)));
    put(o, b + 8, S.P(i, false, S.yt(i)));
    put(o, b + 9, S.P(i + 1, false, S.yt(i)));
    put(o, b + 10, S.P(i + 1, false, S.yb(i + 1)));
    put(o, b + 11, S.P(i, true, S.yb(i)));
    put(o, b + 12, S.P(i, true, S.yt(i - 1)));
    put(o, b + 13, S.P(i, true, S.yt(i)));
    put(o, b + 14, S.P(i + 1, true, S.yt(i)));
    put(o, b + 15, S.P(i + 1, true, S.yb(i + 1)));
    put(o, b + 16, S.P(i, false, S.yt(i - 1)));
    put(o, b + 17, S.P(i, false, S.yt(i)));
    put(o, b + 18, S.P(i, true, S.yt(i)));
    put(o, b + 19, S.P(i, true, S.yt(i - 1)));
    if (i == S.n - 1) {
        int n = S.n;
        put(o, b + 20, S.P(n, true, S.yb(n)));
        put(o, b + 21, S.P(n, true, S.yt(n - 1)));
        put(o, b + 22, S.P(n, false, S.yt(n - 1)));
        put(o, b + 23, S.P(n, false, S.yb(n)));
    }
}

void mapCorners(CObject3D* o, int a, int b, int c, int d)
{
    o->Vertices[a].Map.Init(0, 0);
    o->Vertices[b].Map.Init(1, 0);
    o->Vertices[c].Map.Init(1, 1);
    o->Vertices[d].Map.Init(0, 1);
}

int staircase(CObject3D* o, float L, float T, float W, float H, int n, float R, float alpha, bool shared)
{
    // The rise divides by n - 1: at least two steps.
    if (n < 2) n = 2;
    Stairs S = stairs(L, T, W, H, n, R, alpha);
    // Separate steps take 20 vertices for step 0, 22 for each later one and 4 for the end wall;
    // shared steps take two fewer per later step. Faces are 10, then 12 per later step, then 2.
    // For n = 3 that is 68 or 64 vertices and 36 faces.
    beginShape(o, shared ? 20 * n + 4 : 22 * n + 2, 12 * n);
    firstStep(o, S);
    for (int i = 1; i < n; i++) {
        int b = shared ? 20 * i : 22 * i;
        int f = 10 + 12 * (i - 1);
        stepVertices(o, S, i, b, !shared);
        if (shared) {
            int p = 20 * (i - 1);
            // The faces take their corners at boundary i from the step before: A and B end its
            // underside, C and D its inner side, E and G its outer side. Step 0 is laid out
            // differently, so i = 1 needs literal indices; for i = 3, p is 40 and C is vertex 50.
            int A = i == 1 ? 15 : p + 1, B = i == 1 ? 14 : p;
            int C = i == 1 ? 7 : p + 10, D = i == 1 ? 6 : p + 9;
            int E = i == 1 ? 10 : p + 14, G = i == 1 ? 11 : p + 15;
            o->Carre2(f, A, B, b, b + 1);
            o->Carre2(f + 2, b + 2, b + 3, b + 4, b + 5);
            o->Triangle(f + 4, C, D, b + 9);
            o->Triangle(f + 5, C, b + 9, b + 10);
            o->Triangle(f + 6, D, b + 8, b + 9);
            mapCorners(o, C, D, b + 9, b + 10);
            // The outer side runs through its corners in the opposite sense to the inner side,
            // because the two walls look in opposite directions.
            o->Triangle(f + 7, b + 15, b + 14, E);
            o->Triangle(f + 8, b + 15, E, G);
            o->Triangle(f + 9, b + 14, b + 13, E);
            mapCorners(o, b + 15, b + 14, E, G);
        } else {
            o->Carre2(f, b - 2, b - 1, b, b + 1);
            o->Carre2(f + 2, b + 2, b + 3, b + 4, b + 5);
            o->Triangle(f + 4, b + 6, b + 7, b + 9);
            o->Triangle(f + 5, b + 6, b + 9, b + 10);
            o->Triangle(f + 6, b + 7, b + 8, b + 9);
            mapCorners(o, b + 6, b + 7, b + 9, b + 10);
            o->Triangle(f + 7, b + 15, b + 14, b + 12);
            o->Triangle(f + 8, b + 15, b + 12, b + 11);
            o->Triangle(f + 9, b + 14, b + 13, b + 12);
            mapCorners(o, b + 15, b + 14, b + 12, b + 11);
        }
        o->Carre2(f + 10, b + 19, b + 18, b + 17, b + 16);
        if (i == n - 1) o->Carre2(f + 12, b + 23, b + 22, b + 21, b + 20);
    }
    closeShape(o);
    return 1;
}

}  // namespace

int CObject3D::Escalier(float L, float T, float W, float H, int n, float R, float alpha)
{
    return staircase(this, L, T, W, H, n, R, alpha, false);
}

// Faces of a later step reuse six vertices of the step before, which saves 2n - 2 vertices against
// Escalier.
int CObject3D::Escalier2(float L, float T, float W, float H, int n, float R, float alpha)
{
    return staircase(this, L, T, W, H, n, R, alpha, true);
}

namespace {

// Profile of a tunnel: top right corner, round bottom of radius r about (0, yc), top left corner.
struct Tube {
    float r, yc, a, b;
    // phi = 0 is the right end of the arc, pi / 2 its lowest point and pi its left end.
    CVector2 round(float phi) const { return v2(r * std::cos(phi), yc - r * std::sin(phi)); }
    CVector2 mapOf(const CVector2& q) const { return v2((q.x + r) / a, ((b - r) * 0.45f + r + q.y) / b); }
};

void profileVertex(CObject3D* o, int i, const CVector2& q, float z, const Tube& T)
{
    CVector2 m = T.mapOf(q);
    setVertex(o->Vertices[i], q.x, q.y, z, m.x, m.y);
}

// Wall strip from q0 to q1 at vertex e; faces f and f + 1.
void wall(CObject3D* o, int e, int f, const CVector2& q0, const CVector2& q1, float c)
{
    setVertex(o->Vertices[e], q0.x, q0.y, -c / 2, 0, 1);
    setVertex(o->Vertices[e + 1], q1.x, q1.y, -c / 2, 1, 1);
    setVertex(o->Vertices[e + 2], q1.x, q1.y, c / 2, 1, 0);
    setVertex(o->Vertices[e + 3], q0.x, q0.y, c / 2, 0, 0);
    o->Triangle(f, e + 3, e + 2, e + 1);
    o->Triangle(f + 1, e + 3, e + 1, e);
}

Tube tube(float a, float b)
{
    Tube T;
    T.a = a;
    T.b = b;
    T.r = a / 2;
    // The straight sides take 0.9 of b - r: for a = 2 and b = 4, r is 1 and yc is -0.7, so they
    // run from 2 down to -0.7 and the arc bottoms out at -1.7.
    T.yc = -0.9f * (b - T.r) + b / 2;
    return T;
}

}  // namespace

int CObject3D::Tunnel(float a, float b, float c, int n)
{
    if (n < 1) n = 1;
    Tube T = tube(a, b);
    const int np = 2 * n + 2;
    std::vector<CVector2> Q((size_t)np);
    Q[0] = v2(T.r, b / 2);
    Q[(size_t)np - 1] = v2(-T.r, b / 2);
    for (int i = 1; i <= 2 * n; i++) Q[(size_t)i] = T.round((float)(i - 1) * 3.1415927f / (float)(2 * n - 1));
    // Two caps of 2n + 2 points and 2n + 2 wall strips of four vertices make 12n + 12 vertices; n
    // quads per cap and one per strip, at two triangles each, make 8n + 4 faces.
    beginShape(this, 12 * n + 12, 8 * n + 4);
    for (int i = 0; i < np; i++) {
        profileVertex(this, i, Q[(size_t)i], -c / 2, T);
        profileVertex(this, 2 * n + 2 + i, Q[(size_t)i], c / 2, T);
    }
    // The modulo closes the ring: the last strip joins the top left corner back to the top right
    // one.
    for (int k = 0; k < np; k++) wall(this, 4 * n + 4 + 4 * k, 4 * n + 2 * k, Q[(size_t)k], Q[(size_t)((k + 1) % np)], c);
    for (int j = 0; j < n; j++) {
        // Point j pairs with point 2n + 1 - j across the profile; for n = 2 the quads are 0, 1, 4,
        // 5 and 1, 2, 3, 4. The other cap lists its corners backwards to face the other way.
        Carre(4 * j, j, j + 1, 2 * n - j, 2 * n + 1 - j);
        Carre(4 * j + 2, 4 * n + 3 - j, 4 * n + 2 - j, 2 * n + 3 + j, 2 * n + 2 + j);
    }
    closeShape(this);
    return 1;
}

int CObject3D::Tunnel2(float a, float b, float c, int n)
{
    // The angle step divides by n - 2.
    if (n < 3) n = 3;
    char name[128];
    // Saved here and restored after beginShape, so Name keeps its value whatever that call writes
    // there.
    std::memcpy(name, Name, sizeof name);
    Tube T = tube(a, b);
    const int np = n + 1;
    std::vector<CVector2> Q((size_t)np);
    Q[0] = v2(T.r, b / 2);
    Q[(size_t)n] = v2(-T.r, b / 2);
    for (int p = 1; p <= n - 1; p++) Q[(size_t)p] = T.round((float)(p - 1) * 3.1415927f / (float)(n - 2));
    beginShape(this, 6 * n + 6, 4 * n);
    std::memcpy(Name, name, sizeof name);
    for (int p = 0; p < np; p++) {
        profileVertex(this, p, Q[(size_t)p], -c / 2, T);
        profileVertex(this, n + 1 + p, Q[(size_t)p], c / 2, T);
    }
    for (int p = 0; p <= n; p++) wall(this, 2 * n + 2 + 4 * p, 2 * (n - 1) + 2 * p, Q[(size_t)p], Q[(size_t)((p + 1) % np)], c);
    for (int j = 1; j <= n - 1; j++) {
        // A fan from vertex 0 covers the n + 1 profile points with n - 1 triangles; it relies on
        // the profile being convex.
        Triangle(2 * (j - 1), 0, j, j + 1);
        Triangle(2 * (j - 1) + 1, n + 1, n + j + 2, n + 1 + j);
    }
    closeShape(this);
    return 1;
}
