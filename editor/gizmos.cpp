/*
 * Draws the view's offset cross, rotation rings, arcs and segments, and tests the mouse against
 * the arcs and segments. shapePoints turns an arc or a segment into 33 window points; hitTest
 * measures the mouse against them and drawShape joins them with ribbons. Both read
 * Scene.ViewDistance, SizePrimitive3D and Render.World at the moment of the call, so a shape must
 * be tested under the same state it is drawn with, or the mouse misses what is shown. The Hit
 * functions return their result, and the Test functions also store it in the orientation globals.
 */
#include "editor/gizmos.h"

#include "ai/strokes.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/litarrows.h"
#include "editor/projection.h"
#include "editor/quickedit.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

CVertexBuffer* Cercle2 = nullptr;

void PatchVB_cercle2(float r1, float r2, float red1, float green1, float blue1, float alpha1, float red2,
                     float green2, float blue2, float alpha2) {
    if (!Cercle2) return;  // GenereCercles (editor/hoveroutline.h) builds it
    CVertexBuffer* vb = Cercle2;
    vb->LockVertices();
    for (int i = 0; i < 32; i++) {
        // The step is pi/16: i = 8 gives 1.5708, a quarter turn, so the point lies on +y. Point 32
        // would fall on point 0 again and is not stored, so faces have to wrap from 31 to 0.
        const float a = (float)(2 * i) * 0.09817477f;
        const double c = std::cos((double)a), s = std::sin((double)a);
        vb->SetVertex(i, (float)(c * r1), (float)(s * r1), 0);
        vb->SetColor(i, red1, green1, blue1, alpha1);
        // The second ring uses the same angle at index i + 32, so vertices i and i + 32 face each
        // other across the band.
        vb->SetVertex(i + 32, (float)(c * r2), (float)(s * r2), 0);
        vb->SetColor(i + 32, red2, green2, blue2, alpha2);
    }
    vb->UnlockVertices();
}

int AddNT(int n) {
    // Keeps the writes inside the mark arrays; n still comes back unchanged, so a call can stand
    // inside an expression.
    if (n < 0 || n >= SCENE_TEXTURES) return n;
    if (TAG_BUMP_TEXTURE == 1) Scene.BumpUpdate[n] = 1;
    else Scene.TextureUpdate[n] = 1;
    return n;
}

void DrawDecalage() {
    if (Decalage.Norme() <= 1.0f) return;
    CObject3D* o = CurrentObject();
    if (!o) return;
    const CVector B = vadd(o->Coo, Decalage);
    const int textures[3] = {1090, 1091, 1092};
    const CVector axes[3] = {vmake(0.2f, 0, 0), vmake(0, 0.2f, 0), vmake(0, 0, 0.2f)};
    // The arms have a fixed length of 0.2 in world units, unlike the rings, which grow with the
    // view distance. The positive arms are drawn at 1.0 and the negative ones at 0.5, with the
    // same texture per axis.
    for (int k = 0; k < 3; k++) DrawArrow2aa(B, vadd(B, axes[k]), 1.0f, textures[k]);
    for (int k = 0; k < 3; k++) DrawArrow2(B, vsub(B, axes[k]), 0.5f, textures[k]);
}

void DrawRotation() {
    CObject3D* o = CurrentObject();
    if (!o) return;
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    const CVector AX = vmulDir(vmake(-1, 0, 0), M), AY = vmulDir(vmake(0, -1, 0), M),
                  AZ = vmulDir(vmake(0, 0, -1), M);
    CVector C = o->Coo;
    ZOR& z = Scene;
    const int n = z.CurrentWorldObject;
    // Bone trees belong to world objects, so an added object or an index out of range gets no tree
    // and its rings stay on the object's position.
    CTree* tree = !TOGGLE_ADDED && n >= 0 && n < z.NbWorldObjects ? z.WorldTrees[n] : nullptr;
    if (tree && tree->Root && SELECTED_PIVOT >= 0) {
        CNode* node = nullptr;
        tree->GetNodeById(tree->Root, &node, SELECTED_PIVOT);
        // An id that is not in the tree leaves node null, and the centre stays at the object's
        // position.
        if (node) {
            // The palette as it stands (relative to the object: the view drawing leaves it so).
            const CVector p = tree->Palette && node->Id < tree->NbNodes() ? vmulPoint(node->Pivot, tree->Palette[node->Id])
                                                                           : node->Pivot;
            // p is relative to the object, so it takes the object's turn first and its position
            // second.
            C = vadd(vmulDir(p, M), o->Coo);
        }
    }
    // The axes already carry the object's turn, and shapePoints applies Render.World on top: a
    // world matrix holding that turn would apply it twice.
    DrawCircle3D(C, AX, 1, 0, 0, 1, 1);
    DrawCircle3D(C, AY, 0, 1, 0, 1, 1);
    DrawCircle3D(C, AZ, 0, 0, 1, 1, 1);
}

namespace {

constexpr int SHAPE_POINTS = 33;
constexpr double PI = 3.14159265358979323846;

// The 33 screen points of an arc (radius factor given) or a segment; false for a zero axis.
bool shapePoints(bool arc, float radiusFactor, CVector centre, CVector axis, WindowPoint* out) {
    // Written as a negated comparison so that a not-a-number length fails too; such an axis would
    // spoil all the points.
    if (!(axis.Norme2() > 0.0f) || !std::isfinite(axis.Norme2())) return false;
    const float D = Scene.ViewDistance;
    CVector u, v;
    u.Base(axis, 0);
    v.Base(axis, 1);
    const float radius = radiusFactor * SizePrimitive3D * D, L = 1.5f * SizePrimitive3D * D;
    const CMatrix& W = Render.World;
    for (int k = 0; k < SHAPE_POINTS; k++) {
        CVector o;
        if (arc) {
            const double a = k * PI / 32 - PI / 3;
            o = vscale(vadd(vscale(u, (float)std::cos(a)), vscale(v, (float)std::sin(a))), radius);
        } else {
            // With an axis of length 1, SizePrimitive3D = 1 and D = 8, L is 12 and the points run
            // from -1.5 (k = 0) to +1.5 (k = 32).
            o = vscale(axis, (float)k * L / 128 - L / 8);
        }
        // The points are row vectors, so w comes from the fourth column; it is 1 for a plain turn
        // or move. The centre is added after the matrix, so the world matrix turns the shape about
        // its centre without transforming the centre itself.
        const float w = o.x * W.m[0][3] + o.y * W.m[1][3] + o.z * W.m[2][3] + W.m[3][3];
        const CVector p = vadd(vscale(vmulPoint(o, W), 1.0f / w), centre);
        out[k] = ProjectToWindow(Render, p);
    }
    return true;
}

float distanceToMouse(float x, float y) { return std::hypot(x - (float)xMouse, y - (float)yMouse); }

// The distance from the mouse to the piece A-B of the screen polyline.
float distanceToPiece(const WindowPoint& A, const WindowPoint& B) {
    const float dx = B.x - A.x, dy = B.y - A.y, l2 = dx * dx + dy * dy;
    // t is the mouse's projection along the piece, clamped to its ends; a piece of no length uses
    // A. For A (0, 0), B (10, 0) and the mouse at (14, 3), t = 1.4 becomes 1 and the distance is
    // 5.
    float t = l2 > 0 ? (((float)xMouse - A.x) * dx + ((float)yMouse - A.y) * dy) / l2 : 0.0f;
    t = std::min(1.0f, std::max(0.0f, t));
    return distanceToMouse(A.x + t * dx, A.y + t * dy);
}

GizmoHit hitTest(bool arc, CVector centre, CVector axis) {
    GizmoHit g;
    WindowPoint P[SHAPE_POINTS], S[SHAPE_POINTS];
    if (!shapePoints(arc, 0.15625f, centre, axis, P)) return g;
    // The distance is to the shape as drawn (the drawn arc is the larger): what the user points at.
    shapePoints(arc, 0.1875f, centre, axis, S);
    // Starts from the stored sign, so an arc or a missed segment reports the value already in
    // force.
    g.sign = CircleOrientationSign;
    float minx = 10000, maxx = -10000, miny = 10000, maxy = -10000;
    for (int k = 0; k < SHAPE_POINTS - 1; k++) {
        const WindowPoint &A = P[k], &B = P[k + 1];
        // With SDD = 8 and SizePrimitive3D = 1 the tolerance grows from 24 to 32 pixels along an
        // arc and from 0 to 8 along a segment. A segment's first piece therefore cannot hit, as
        // the comparison is strict.
        const float t = arc ? SDD * (3.0f + (float)k / 31.0f) * SizePrimitive3D : SDD * ((float)k / 31.0f) * SizePrimitive3D;
        if (distanceToMouse(B.x, B.y) < t || distanceToMouse(A.x, A.y) < t ||
            distanceToMouse((A.x + B.x) / 2, (A.y + B.y) / 2) < t)
            g.hit = true;
        // The loop does not stop at a hit, so later pieces overwrite the sign and the last one
        // decides it.
        if (!arc && g.hit) g.sign = A.x >= B.x ? 1 : -1;
        g.distance = std::min(g.distance, distanceToPiece(S[k], S[k + 1]));
        minx = std::min(minx, A.x), maxx = std::max(maxx, A.x);
        miny = std::min(miny, A.y), maxy = std::max(maxy, A.y);
    }
    g.orientation = std::fabs(maxx - minx) <= std::fabs(maxy - miny) ? 1 : 0;
    return g;
}

// A hit sets the orientation globals of the shape.
bool applyHit(bool arc, const GizmoHit& g) {
    if (!g.hit) return false;
    CircleOrientation = g.orientation;
    if (!arc) CircleOrientationSign = g.sign;
    return true;
}

void drawShape(bool arc, CVector centre, CVector axis, float r, float g, float b, float width, float dim) {
    WindowPoint P[SHAPE_POINTS];
    if (!shapePoints(arc, 0.1875f, centre, axis, P)) return;
    for (int k = 0; k <= 30; k++) {
        // Brightness runs from 0.5 at k = 0 to about 0.97 at k = 30. dim is a divisor: 2 halves
        // the colour, and it must not be 0.
        const float shade = (0.5f + (float)k / 64.0f) / dim;
        // Each piece starts at the width where the previous one ended: piece 5 goes from 4/31 to
        // 5/31 of the full width. The loop stops at k = 30 because the last piece, 31 to 32, is
        // kept for the arrowhead.
        Drawlinestuff(P[k].x, P[k].y, P[k + 1].x, P[k + 1].y, 8 * width * (float)std::max(k - 1, 0) / 31.0f,
                      8 * width * (float)k / 31.0f, r * shade, g * shade, b * shade, 1);
    }
    if (!(width > 0.9f)) return;
    const float R = 4 * width, cr = r / dim, cg = g / dim, cb = b / dim;
    const float ax = P[31].x, ay = P[31].y, bx = P[32].x, by = P[32].y;
    // A perpendicular as long as the last piece. For a = (0, 0) and b = (10, 0) the head has its
    // base corners at (0, -10) and (0, 10) and its tip at b.
    const float nx = by - ay, ny = -(bx - ax);
    auto line = [&](float x1, float y1, float x2, float y2) { Drawlinestuff(x1, y1, x2, y2, R, R, cr, cg, cb, 1); };
    line(ax, ay, ax + nx, ay + ny);
    line(ax, ay, ax - nx, ay - ny);
    line(bx, by, ax + nx, ay + ny);
    line(bx, by, ax - nx, ay - ny);
    const float mx = (ax + bx) / 2, my = (ay + by) / 2;
    // Three cross strokes at a quarter, half and three quarters of the head fill it; their half
    // widths of 0.6, 0.36 and 0.18 stay inside the outline's 0.75, 0.5 and 0.25.
    const float q1x = (mx + ax) / 2, q1y = (my + ay) / 2, q2x = (mx + bx) / 2, q2y = (my + by) / 2;
    line(q1x + 0.6f * nx, q1y + 0.6f * ny, q1x - 0.6f * nx, q1y - 0.6f * ny);
    line(mx + 0.36f * nx, my + 0.36f * ny, mx - 0.36f * nx, my - 0.36f * ny);
    line(q2x + 0.18f * nx, q2y + 0.18f * ny, q2x - 0.18f * nx, q2y - 0.18f * ny);
}

}  // namespace

void DrawCircle3D(CVector centre, CVector axis, float r, float g, float b, float width, float dim) {
    drawShape(true, centre, axis, r, g, b, width, dim);
}
void DrawSegment3D(CVector origin, CVector direction, float r, float g, float b, float width, float dim) {
    drawShape(false, origin, direction, r, g, b, width, dim);
}
GizmoHit HitCircle3D(CVector centre, CVector axis) { return hitTest(true, centre, axis); }
GizmoHit HitSegment3D(CVector origin, CVector direction) { return hitTest(false, origin, direction); }
bool TestDrawCircle3D(CVector centre, CVector axis) { return applyHit(true, HitCircle3D(centre, axis)); }
bool TestDrawSegment3D(CVector origin, CVector direction) { return applyHit(false, HitSegment3D(origin, direction)); }
