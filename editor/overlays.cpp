// The overlay primitives of the editor's 3D view.
#include "editor/overlays.h"

#include "core/framestate.h"
#include "editor/background.h"
#include "editor/guitextures.h"
#include "editor/projection.h"
#include "gui/fonte.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/viewpoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Lets the two global matrices below be initialised by an expression.
CMatrix identity() {
    CMatrix m;
    m.Id();
    return m;
}

}  // namespace

// Being identities at the start, both matrices pass a point through boneProjection unchanged until
// they are set.
CMatrix MATRIXWORLDVIEW = identity();
CMatrix MATRIXPROJVIEWPORT = identity();
// Counts the triangles that Tri_Flat turned away; nothing here sets it back to zero.
int TriFlatRefused = 0;

namespace {

constexpr float PI = 3.14159265358979f;

// The fourth component of 1 makes the translation part of a matrix apply.
CVector4 homogeneous(CVector p) { return CVector4{p.x, p.y, p.z, 1.0f}; }

// A point on the screen with its depth; front is false behind the camera.
struct Screen {
    float x, y, depth;
    bool front;
};

// The object projection: the device's world matrix, then the screen projection; bias as above.
Screen objectProjection(CVector p, float bias = 0) {
    const C3DAPIBASE& R = Render;
    const CVector4 w = ThroughMatrix(homogeneous(p), R.World);
    const WindowPoint s = ProjectToWindow(R, CVector{w.x, w.y, w.z}, -bias);
    return {s.x, s.y, s.depth, s.front};
}

// The window depth that the screen lines take for a projected depth (the depth quads' own).
float lineDepth(float depth) { return 0.5f - depth / 2.0f; }

// The bone projection, without a test for points behind the camera; bias as above.
Screen boneProjection(CVector p, float bias) {
    CVector4 v = ThroughMatrix(homogeneous(p), MATRIXWORLDVIEW);
    const CVector4 s = ThroughMatrix(v, MATRIXPROJVIEWPORT);
    float depth = s.z;
    if (bias != 0) {
        // The bias moves the depth alone: at view depth 5 with a bias of 0.2, x and y still come
        // from 5 and the depth from 4.8, so the line wins over nearby surfaces without shifting on
        // the screen.
        v.z -= bias;
        depth = ThroughMatrix(v, MATRIXPROJVIEWPORT).z;
    }
    return {s.x, s.y, depth, true};
}

// Takes a world position, with no object matrix applied. The square is centred on it: a side of 16
// at x = 100 covers 92 to 108.
void marker(CVector p, float side, float r, float g, float b) {
    const WindowPoint s = ProjectToWindow(Render, p, -0.2f);
    if (!s.front) return;
    Render.SetTexture(1022);
    Render.QuadZ(s.depth, 1, s.x - side / 2, s.y - side / 2, side, side, 0, 0, 1, 1, r, g, b, 1);
}

void cross(CVector p, float h, float r, float g, float b) {
    for (int k = 0; k < 3; k++) {
        // Indexing from x relies on CVector holding x, y and z as adjacent floats. Each arm is 2h
        // long in scene units.
        CVector a = p, c = p;
        (&a.x)[k] -= h;
        (&c.x)[k] += h;
        Render.Line(a, c, r, g, b);
    }
}

// Five lines stacked by y, with the white core last so it stays on top. The inset ends suit a line
// running left to right: from x 10 to 40 at y 50, blue runs 12 to 38 at 48 and 52, the given
// colour 11 to 39 at 49 and 51.
void bar(float x1, float y1, float x2, float y2, float ir, float ig, float ib) {
    C3DAPIBASE& R = Render;
    R.Line(x1 + 2, y1 - 2, x2 - 2, y2 - 2, 0, 0, 1);
    R.Line(x1 + 2, y1 + 2, x2 - 2, y2 + 2, 0, 0, 1);
    R.Line(x1 + 1, y1 - 1, x2 - 1, y2 - 1, ir, ig, ib);
    R.Line(x1 + 1, y1 + 1, x2 - 1, y2 + 1, ir, ig, ib);
    R.Line(x1, y1, x2, y2, 1, 1, 1);
}

}  // namespace

void Point(CVector p, float r, float g, float b) { marker(p, 16.0f, r, g, b); }

// The side follows the window height: 16 pixels at 500, 32 at 1000.
void Point2x(CVector p, float r, float g, float b) { marker(p, 0.032f * (float)Render.GetHeight(), r, g, b); }

// Prints the coordinates as passed in, not the screen position.
void TextPoint(CVector p) {
    const WindowPoint s = ProjectToWindow(Render, p);
    if (!s.front) return;
    char text[128];
    std::snprintf(text, sizeof text, "%3.3f %3.3f %3.3f", p.x, p.y, p.z);
    Rfont.AffString2(s.x, s.y, text, 0.75f, 1, 1, 1);
}

// Neighbouring copies in the same colour thicken the line to about three pixels.
void DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b) {
    C3DAPIBASE& R = Render;
    R.Line(x1 + 1, y1, x2 - 1, y2, r, g, b);
    R.Line(x1, y1 - 1, x2, y2 - 1, r, g, b);
    R.Line(x1, y1 + 1, x2, y2 + 1, r, g, b);
    R.Line(x1, y1, x2, y2, r, g, b);
}

void Line(CVector a, CVector b, float r, float g, float bl) {
    const Screen A = objectProjection(a), B = objectProjection(b);
    // Nothing is clipped at the camera, so a line with just one end behind it is dropped whole.
    if (!A.front || !B.front) return;
    DrawLine(A.x, A.y, B.x, B.y, r, g, bl);
}

void DrawLine(float x1, float y1, float x2, float y2) { bar(x1, y1, x2, y2, 0, 1, 1); }

void DrawLineSel(float x1, float y1, float x2, float y2) { bar(x1, y1, x2, y2, 1, 0, 1); }

// These crosses differ only in the half length of their arms, in scene units, so their size on the
// screen changes with the view.
void DrawPoint(CVector p, float r, float g, float b) { cross(p, 0.02f, r, g, b); }
void DrawPoint2(CVector p, float r, float g, float b) { cross(p, 0.1f, r, g, b); }
void Point3D(CVector p, float r, float g, float b) { cross(p, 0.2f, r, g, b); }
void DrawPoint3(CVector p, float r, float g, float b) { cross(p, 0.2f, r, g, b); }
void DrawPoint22(CVector p, float r, float g, float b) { cross(p, 0.5f, r, g, b); }

// Relies on MATRIXWORLDVIEW and MATRIXPROJVIEWPORT being set for the bone's object beforehand, and
// leaves out ends behind the camera to the caller.
void DrawLine2(CVector a, CVector b, float r, float g, float bl, float bias) {
    const Screen A = boneProjection(a, bias), B = boneProjection(b, bias);
    Render.Line(A.x, A.y, lineDepth(A.depth), 1, B.x, B.y, lineDepth(B.depth), 1, r, g, bl);
}

void DrawStrongLine(CVector a, CVector b, float r, float g, float bl) {
    const Screen A = objectProjection(a), B = objectProjection(b);
    if (!A.front || !B.front) return;
    C3DAPIBASE& R = Render;
    const float a0 = lineDepth(A.depth), b0 = lineDepth(B.depth);
    const float offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // The halo a little behind the line.
    for (const auto& o : offsets)
        R.Line(A.x + o[0], A.y + o[1], a0 + SMALLF, 1, B.x + o[0], B.y + o[1], b0 + SMALLF, 1, 0.5f * r, 0.5f * g,
               0.5f * bl);
    // Drawn after the half-bright halo and at a slightly nearer depth, so the full colour stays on
    // top.
    R.Line(A.x, A.y, a0, 1, B.x, B.y, b0, 1, r, g, bl);
}

// Draws the ring and also tests the mouse against it: the result is the centre's view depth when
// the mouse is inside, which lets overlapping circles be compared by distance.
float DrawCircle(CVector p, float radius, float r, float g, float b, float bias) {
    if (radius < 0) return CIRCLE_MISSED;
    C3DAPIBASE& R = Render;
    const Screen S = boneProjection(p, 0);
    const CVector4 v = ThroughMatrix(homogeneous(p), MATRIXWORLDVIEW);
    // Written as a negation so that a NaN depth is refused as well.
    if (!(v.z > 0)) return CIRCLE_MISSED;
    const float dx = S.x - (float)xMouse, dy = S.y - (float)yMouse;
    const float dm = std::sqrt(dx * dx + dy * dy);
    const float d = lineDepth(boneProjection(p, bias).depth);
    // Perspective size in pixels: a radius of 0.5 with a focal of 800 at depth 4 gives 100.
    const float Rs = radius * R.Focal / v.z;
    const float W = (float)R.GetWidth();
    // A huge radius (a centre at the camera's plane) gives no int: the cap holds it.
    const float grow = W > 0 ? 32.0f * std::sqrt(Rs / W) : 32.0f;
    // Larger circles get more segments: 100 pixels in a width of 1600 gives 32 * 0.25 = 8, so 16
    // in all. The limit of 24 keeps the n + 1 points within the arrays of 25.
    const int n = std::min(8 + (grow < 32.0f ? (int)grow : 32), 24);
    float px[25], py[25];
    for (int k = 0; k <= n; k++) {
        // The remainder brings the last point back to angle 0, so the ring closes exactly.
        const float a = 2.0f * PI * (float)(k % n) / (float)n;
        px[k] = S.x + Rs * std::cos(a);
        py[k] = S.y + Rs * std::sin(a);
    }
    const float offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int k = 1; k <= n; k++)
        for (const auto& o : offsets)
            R.Line(px[k - 1] + o[0], py[k - 1] + o[1], d + SMALLF, 1, px[k] + o[0], py[k] + o[1], d, 1, 0, 0, 0);
    for (int k = 1; k <= n; k++) R.Line(px[k - 1], py[k - 1], d, 1, px[k], py[k], d, 1, r, g, b);
    // The comparison is strict, so a radius of zero is never hit.
    return dm < Rs ? v.z : CIRCLE_MISSED;
}

void Tri_Flat(CVector a, CVector b, CVector c, float r, float g, float bl) {
    CVertexBuffer& vb = triflatvb;
    const int n = vb.nVerticesActif;
    // The last triangle accepted starts at vertex 3 * TRIFLAT_TRIANGLES - 3; past that, or before
    // the buffer is set up, it is counted and dropped.
    if (!inittriflat || n < 0 || n + 3 > 3 * TRIFLAT_TRIANGLES) {
        TriFlatRefused++;
        return;
    }
    const CVector p[3] = {a, b, c};
    for (int k = 0; k < 3; k++) {
        vb.SetVertex(n + k, p[k]);
        vb.SetColor(n + k, r, g, bl, 1.0f);
    }
    vb.nVerticesActif += 3;
    // Only the count of indices moves here, so the index buffer must already hold the matching
    // order.
    vb.nIndicesActif += 3;
}

void DrawBlank(CObject3D* o) {
    C3DAPI& R = Render;
    // Refreshes the Calc positions that the loop below projects.
    o->Calculate();
    R.SetParams(4, 4);
    const CMatrix M = R.View * R.Projection * R.Viewport;
    // There is no division by w, so the result holds only for a projection that leaves w at 1, as
    // an orthographic one does.
    auto affine = [&](const CVector& p, float* x, float* y) {
        *x = p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + M.m[3][0];
        *y = p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1];
    };
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        if (!f.Flag) continue;
        float x[3], y[3];
        const int corners[3] = {f.v0, f.v1, f.v2};
        bool inside = true;
        // A face with a corner outside the vertex array is skipped, not read.
        for (int k = 0; k < 3; k++) inside = inside && corners[k] >= 0 && corners[k] < o->nVertices;
        if (!inside) continue;
        for (int k = 0; k < 3; k++) affine(o->Vertices[corners[k]].Calc, &x[k], &y[k]);
        R.Tri_Flat0(x[0], y[0], x[1], y[1], x[2], y[2]);
    }
}

// Tells whether a's box lies within b's, with a margin of 0.1 on each side: against a span of 0 to
// 10, -0.05 to 10.05 still passes. Two equal boxes therefore include each other.
bool Inclusion(CObject3D* a, CObject3D* b) {
    if (!a || !b || a == b) return false;
    // The boxes are stored as minimum and maximum pairs per axis and are read as they stand, so
    // they must be up to date.
    const float* p = a->Rare->BoxMinMax;
    const float* q = b->Rare->BoxMinMax;
    for (int k = 0; k < 3; k++)
        if (!(p[2 * k] > q[2 * k] - 0.1f && p[2 * k + 1] < q[2 * k + 1] + 0.1f)) return false;
    return true;
}
