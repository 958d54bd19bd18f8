// Leaf tests of the oriented-box trees: one box node of body a (half sizes enlarged by the contact
// envelope) against another node, a box body, a sphere body or a ball. Contacts: kind 2, index b,
// normals from b toward a. The least overlap of the axis pass is left per slot in CollideValue
// and CollideAxis.
#include "physics/boxtables.h"
#include "physics/physic.h"

namespace {

// The node of body `owner` as a solid box in the world: centre, unit axes, half axes (axis times
// upper + COEF_ENVELOPPE).
struct NodeBox {
    CVector c;
    CVector axis[3];
    CVector half[3];
    float h[3];
};

void nodeBox(const CPhysicObject* owner, const CPOB* P, NodeBox& x)
{
    x.c = vmulPoint(P->centre, owner->World);
    const CVector* local[3] = {&P->axis1, &P->axis2, &P->axis3};
    for (int k = 0; k < 3; k++) {
        x.h[k] = P->upper[k] + COEF_ENVELOPPE;
        x.axis[k] = vmulDir(*local[k], owner->Orientation);
        x.half[k] = vscale(x.axis[k], x.h[k]);
    }
}

// Corners and faces of the box-against-box test (its own numbering).
const float PP_CORNERS[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, 1, -1},  {-1, 1, -1},
                                {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}};
const int PP_FACES[6][4] = {{0, 1, 2, 3}, {2, 1, 5, 6}, {6, 5, 4, 7}, {7, 4, 0, 3}, {2, 6, 7, 3}, {5, 1, 0, 4}};
const int PP_NORMAL[6][2] = {{1, 1}, {0, 1}, {1, -1}, {0, -1}, {2, -1}, {2, 1}};  // axis, sign
const int PP_ARRETES[24][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
                               {4, 0}, {5, 1}, {6, 2}, {7, 3}, {0, 2}, {2, 5}, {6, 4}, {7, 0},
                               {2, 7}, {5, 0}, {1, 3}, {1, 6}, {5, 7}, {4, 3}, {6, 3}, {1, 4}};

struct ClipBox {
    CVector corner[8];
    CVector normal[6];
};

void clipBox(const CPhysicObject* owner, const CPOB* P, ClipBox& x)
{
    const CVector local[3] = {P->axis1, P->axis2, P->axis3};
    for (int j = 0; j < 8; j++) {
        CVector p = P->centre;
        for (int k = 0; k < 3; k++) p = vadd(p, vscale(local[k], PP_CORNERS[j][k] * (P->upper[k] + COEF_ENVELOPPE)));
        x.corner[j] = vmulPoint(p, owner->World);
    }
    for (int f = 0; f < 6; f++)
        x.normal[f] = vmulDir(vscale(local[PP_NORMAL[f][0]], (float)PP_NORMAL[f][1]), owner->Orientation);
}

// Distances of `pts` corners to the six face planes of `faces` (plane through its face corner 3);
// false when some face has all eight strictly outside.
bool distances(const ClipBox& faces, const ClipBox& pts, float D[6][8])
{
    bool apart = false;
    for (int f = 0; f < 6; f++) {
        const CVector& n = faces.normal[f];
        const float c = vdot(n, faces.corner[PP_FACES[f][3]]);
        int out = 0;
        for (int j = 0; j < 8; j++) {
            D[f][j] = vdot(n, pts.corner[j]) - c;
            if (D[f][j] > 0.0f) out++;
        }
        if (out == 8) apart = true;
    }
    return !apart;
}

}  // namespace

int CPhysic::IsPobClosing1CollidingPobClosing2(int a, int b, CPOB* P, CPOB* Q, int record, int slot)
{
    CollideValue[slot] = 0.0f;
    if (!P || !Q) return 0;
    ClipBox p, q;
    clipBox(Objects[a], P, p);
    clipBox(Objects[b], Q, q);
    int result = 0;
    // Segments of `seg` (distances D to the faces of `face`) clipped on those faces.
    auto clip = [&](const ClipBox& face, const ClipBox& seg, float D[6][8], float sign) {
        for (int f = 0; f < 6; f++) {
            const CVector Qk[4] = {face.corner[PP_FACES[f][3]], face.corner[PP_FACES[f][2]],
                                   face.corner[PP_FACES[f][1]], face.corner[PP_FACES[f][0]]};
            const CVector& n = face.normal[f];
            for (int e = 0; e < 24; e++) {
                const int i = PP_ARRETES[e][0], j = PP_ARRETES[e][1];
                if (!(D[f][i] * D[f][j] < 0.0f)) continue;
                const float t = D[f][i] / (D[f][i] - D[f][j]);
                const CVector pt = vadd(seg.corner[i], vscale(vsub(seg.corner[j], seg.corner[i]), t));
                bool inside = true;
                for (int k = 0; k < 4 && inside; k++)
                    inside = vdot(vcross(vsub(pt, Qk[k]), vsub(Qk[(k + 1) % 4], Qk[k])), n) >= 0.0f;
                if (!inside) continue;
                result = 1;
                if (record == 1) {
                    CContactPoint* c = NewContact(slot);
                    c->normal = vscale(n, sign);
                    c->point = pt;
                    c->kind = 2;
                    c->index = b;
                }
            }
        }
    };
    float D1[6][8], D2[6][8];
    const bool phaseA = distances(q, p, D1);
    if (phaseA) clip(q, p, D1, 1.0f);
    if (!distances(p, q, D2)) return 0;
    if (phaseA) clip(p, q, D2, -1.0f);
    return phaseA ? result : 0;
}

// The axis pass of the tests against one thing: the least overlap m along the axes (starting
// from |d|) and its axis w; false when an axis separates. `otherHalf` is the box body's half
// axes (null for a sphere or ball, whose reach is `radius`).
static bool axisPass(const NodeBox& x, const CVector& d, const CVector* otherHalf, float radius, float* m, CVector* w)
{
    CVector axes[7];
    int n;
    if (otherHalf) {
        for (int k = 0; k < 3; k++) {
            axes[k] = x.half[k];
            axes[3 + k] = otherHalf[k];
        }
        n = 6;
    } else {
        axes[0] = x.half[0];
        axes[1] = x.half[1];
        axes[2] = x.half[2];
        axes[3] = vadd(x.half[0], x.half[1]);
        axes[4] = vadd(x.half[0], x.half[2]);
        axes[5] = vadd(x.half[1], x.half[2]);
        axes[6] = vadd(axes[3], x.half[2]);
        n = 7;
    }
    *m = length(d);
    w->Init(0, 0, 0);
    for (int k = 0; k < n; k++) {
        // A zero half size gives a zero axis, which never separates.
        const CVector u = unit(axes[k]);
        float reach = otherHalf ? f_abs(vdot(otherHalf[0], u)) + f_abs(vdot(otherHalf[1], u)) + f_abs(vdot(otherHalf[2], u))
                                : radius;
        float s = f_abs(vdot(x.half[0], u)) + f_abs(vdot(x.half[1], u)) + f_abs(vdot(x.half[2], u)) + reach - f_abs(vdot(d, u));
        if (s < 0.0f) return false;
        if (s < *m) {
            *m = s;
            *w = (otherHalf && k >= 2) ? vscale(u, -1.0f) : u;
        }
    }
    return true;
}

int CPhysic::IsPobClosing1CollidingCube2(int a, int b, CPOB* P, int record, int slot)
{
    if (!P) return 0;
    const CPhysicObject* B = Objects[b];
    NodeBox x;
    nodeBox(Objects[a], P, x);
    CVector bAxis[3], bHalf[3];
    for (int k = 0; k < 3; k++) {
        bAxis[k] = vmulDir(B->Axis[k], B->Orientation);
        bHalf[k] = vscale(bAxis[k], B->Size[k] + COEF_ENVELOPPE);
    }
    float m;
    CVector w;
    if (!axisPass(x, vsub(B->Position, x.c), bHalf, 0.0f, &m, &w)) return 0;
    if (P->type == 2 || P->type == 3) {
        CollideValue[slot] = m;
        CollideAxis[slot] = w;
    }
    if (record != 1) return 1;

    CVector Pp[14], Pc[14];
    boxPoints(x.c, x.half, Pp);
    boxPoints(B->Position, bHalf, Pc);
    int result = 0;
    // Segments of `seg` against the faces of the box (`pts`, unit axes `axis`, face half sizes
    // `size`, centre `centre`); normals times `sign`.
    auto clip = [&](const CVector seg[14], const CVector pts[14], const CVector axis[3], const float size[3],
                    const CVector& centre, float sign) {
        for (int f = 0; f < 6; f++) {
            const CVector n = unit(vscale(axis[Faces[f].axis], Faces[f].sign));
            const float c = vdot(n, pts[Faces[f].corners[0]]);
            float D[14];
            for (int k = 0; k < 14; k++) D[k] = vdot(n, seg[k]) - c;
            const CVector e1 = unit(axis[Faces[f].dir1]), e2 = unit(axis[Faces[f].dir2]);
            const float g1 = size[Faces[f].dir1], g2 = size[Faces[f].dir2];
            bool first = true;
            for (int e = 0; e < 15; e++) {
                const int i = Arretes[e][0], j = Arretes[e][1];
                if (!(D[i] * D[j] < 0.0f)) continue;
                const CVector p = vadd(seg[i], vscale(vsub(seg[j], seg[i]), D[i] / (D[i] - D[j])));
                const CVector r = vsub(p, centre);
                if (!(f_abs(vdot(r, e1)) < g1 && f_abs(vdot(r, e2)) < g2)) continue;
                CContactPoint* k = NewContact(slot);
                k->depth = first ? 1.0f : -1.0f;
                k->normal = vscale(n, sign);
                k->point = p;
                k->kind = 2;
                k->index = b;
                first = false;
                result = 1;
            }
        }
    };
    clip(Pp, Pc, bAxis, B->Size, B->Position, 1.0f);
    clip(Pc, Pp, x.axis, P->upper, x.c, -1.0f);
    return result;
}

// The box against a sphere of centre s and radius r whose reach is R (r plus the envelope for a
// sphere body, r for a ball).
static int pobBall(CPhysic* w, int a, int b, CPOB* P, const CVector& s, float r, float R, int record, int slot)
{
    if (!P) return 0;
    NodeBox x;
    nodeBox(w->Objects[a], P, x);
    float m;
    CVector axis;
    if (!axisPass(x, vsub(s, x.c), nullptr, R, &m, &axis)) return 0;
    if (P->type == 2 || P->type == 3) {
        w->CollideValue[slot] = m;
        w->CollideAxis[slot] = axis;
    }
    if (record != 1) return record == 0 ? 1 : 0;

    CVector Pp[14];
    boxPoints(x.c, x.half, Pp);
    int result = 0;
    auto append = [&](const CVector& normal, const CVector& point) {
        CContactPoint* k = w->NewContact(slot);
        k->normal = normal;
        k->point = point;
        k->kind = 2;
        k->index = b;
        result = 1;
    };
    for (int f = 0; f < 6; f++) {
        const CVector n = unit(vscale(x.axis[Faces[f].axis], Faces[f].sign));
        const float delta = vdot(n, vsub(s, Pp[Faces[f].corners[0]]));
        if (delta <= 0.0f || delta >= R) continue;
        const CVector q = vsub(s, vscale(n, r));
        bool inside = true;
        for (int k = 0; k < 4 && inside; k++) {
            const CVector& c0 = Pp[Faces[f].corners[k]];
            const CVector& c1 = Pp[Faces[f].corners[(k + 1) % 4]];
            inside = vdot(vcross(vsub(c1, c0), vsub(q, c0)), n) <= 0.0f;
        }
        if (inside) append(vscale(n, -1.0f), vsub(s, vscale(n, delta)));
    }
    if (result) return 1;
    for (int e = 0; e < 15; e++) {
        const CVector& Pi = Pp[Arretes[e][0]];
        const CVector E = vsub(Pp[Arretes[e][1]], Pi);
        const CVector W = vsub(Pi, s);
        const float alpha = vdot(E, E), beta = vdot(W, E), gamma = vdot(W, W) - R * R;
        const float delta = beta * beta - alpha * gamma;
        if (delta < 0.0f || !(alpha > 0.0f)) continue;
        const float sigma = std::sqrt(delta);
        for (float t : {(sigma - beta) / alpha, (-beta - sigma) / alpha}) {
            if (t < 0.0f || t > 1.0f) continue;
            const CVector p = vadd(Pi, vscale(E, t));
            append(unit(vsub(p, s)), p);
        }
    }
    return result;
}

int CPhysic::IsPobClosing1CollidingSphere2(int a, int b, CPOB* P, int record, int slot)
{
    const CPhysicObject* B = Objects[b];
    return pobBall(this, a, b, P, B->Position, B->Radius, B->Radius + COEF_ENVELOPPE, record, slot);
}

int CPhysic::IsPobClosing1CollidingBall2(int a, int b, CPOB* P, CVector& c, float r, int record, int slot)
{
    return pobBall(this, a, b, P, c, r, r, record, slot);
}
