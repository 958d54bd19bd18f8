// Box bodies (shape kind 1) against boxes and spheres: a bounding-sphere and separating-axis
// rejection, then contacts where the segments of one solid cross the faces of the other. The
// first body owns the contacts: kind 2, index b, normals from b toward a.
#include "physics/boxtables.h"
#include "physics/physic.h"

namespace {

// A box body's world frame: unit axes U, V, W and half axes a_k = Size[k] U_k.
struct BodyBox {
    CVector axis[3];
    CVector half[3];
    CVector points[14];
};

void bodyBox(const CPhysicObject* b, BodyBox& x, bool points)
{
    for (int k = 0; k < 3; k++) {
        x.axis[k] = vmulDir(b->Axis[k], b->Orientation);
        x.half[k] = vscale(x.axis[k], b->Size[k]);
    }
    if (points) boxPoints(b->Position, x.half, x.points);
}

float reach(const CVector half[3], const CVector& L)
{
    return f_abs(vdot(L, half[0])) + f_abs(vdot(L, half[1])) + f_abs(vdot(L, half[2]));
}

// The face's outward world normal.
CVector faceNormal(const CVector axis[3], int f)
{
    return vscale(axis[Faces[f].axis], Faces[f].sign);
}

// ((c_{k+1} - c_k) x (P - c_k)) . n <= 0 on the four edges of face f.
bool insideFace(const CVector points[14], int f, const CVector& n, const CVector& P)
{
    for (int k = 0; k < 4; k++) {
        const CVector& a = points[Faces[f].corners[k]];
        const CVector& b = points[Faces[f].corners[(k + 1) % 4]];
        if (vdot(vcross(vsub(b, a), vsub(P, a)), n) > 0.0f) return false;
    }
    return true;
}

}  // namespace

int CPhysic::IsCube1CollidingCube2(int a, int b, int record, int slot)
{
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    const CVector d = vsub(B->Position, A->Position);
    const float rr = A->Radius + B->Radius;
    if (d.Norme2() >= rr * rr) return 0;
    BodyBox ba, bb;
    bodyBox(A, ba, record == 1);
    bodyBox(B, bb, record == 1);
    for (int k = 0; k < 6; k++) {
        // The unit axes of the boxes; a zero half size gives a zero axis, which never separates.
        const CPhysicObject* o = k < 3 ? A : B;
        if (o->Size[k % 3] == 0.0f) continue;
        const CVector& L = k < 3 ? ba.axis[k] : bb.axis[k - 3];
        if (f_abs(vdot(L, d)) > reach(ba.half, L) + reach(bb.half, L)) return 0;
    }
    if (record != 1) return 1;

    int result = 0;
    // Segments of `seg` against the faces of `face` (the box of body `owner`). A face's plane is
    // perpendicular to an axis of its box, so the distances come from three projections.
    auto clip = [&](const BodyBox& seg, const BodyBox& face, const CPhysicObject* owner, float normalSign) {
        float proj[3][14];
        for (int a = 0; a < 3; a++)
            for (int k = 0; k < 14; k++) proj[a][k] = vdot(face.axis[a], seg.points[k]);
        for (int f = 0; f < 6; f++) {
            const CVector n = faceNormal(face.axis, f);
            const float sign = Faces[f].sign;
            const float c = vdot(n, face.points[Faces[f].corners[0]]);
            float s[14];
            int above = 0, below = 0;
            for (int k = 0; k < 14; k++) {
                s[k] = sign * proj[Faces[f].axis][k] - c;
                above += s[k] > 0.0f;
                below += s[k] < 0.0f;
            }
            if (above == 0 || below == 0) continue;  // no segment crosses this face's plane
            const CVector& e1 = face.axis[Faces[f].dir1];
            const CVector& e2 = face.axis[Faces[f].dir2];
            const float g1 = owner->Size[Faces[f].dir1], g2 = owner->Size[Faces[f].dir2];
            bool first = true;
            for (int e = 0; e < 15; e++) {
                const int p = Arretes[e][0], q = Arretes[e][1];
                if (!(s[p] * s[q] < 0.0f)) continue;
                CVector X = vadd(seg.points[p], vscale(vsub(seg.points[q], seg.points[p]), s[p] / (s[p] - s[q])));
                CVector r = vsub(X, owner->Position);
                if (!(f_abs(vdot(r, e1)) < g1 && f_abs(vdot(r, e2)) < g2)) continue;
                CContactPoint* k = NewContact(slot);
                k->depth = first ? 1.0f : -1.0f;
                k->normal = vscale(n, normalSign);
                k->point = X;
                k->kind = 2;
                k->index = b;
                first = false;
                result = 1;
            }
        }
    };
    clip(ba, bb, B, 1.0f);
    clip(bb, ba, A, -1.0f);
    return result;
}

// The box of body `box` against the sphere of body `ball`; contact normals are multiplied by
// `sign` (1 when the box is the first body, -1 when the sphere is) and name `index`.
static int boxSphere(CPhysic* w, CPhysicObject* box, CPhysicObject* ball, int index, float sign, int record, int slot)
{
    const CVector C = ball->Position;
    const float R = ball->Radius;
    const CVector d = vsub(C, box->Position);
    if (length(d) >= box->Radius + R) return 0;
    BodyBox bx;
    bodyBox(box, bx, record == 1);
    const CVector axes[7] = {bx.half[0],
                             bx.half[1],
                             bx.half[2],
                             vadd(bx.half[0], bx.half[1]),
                             vadd(bx.half[0], bx.half[2]),
                             vadd(bx.half[1], bx.half[2]),
                             vadd(vadd(bx.half[0], bx.half[1]), bx.half[2])};
    for (const CVector& axis : axes) {
        CVector L = unit(axis);
        if (f_abs(vdot(L, d)) > reach(bx.half, L) + R) return 0;
    }
    if (record != 1) return 1;

    int result = 0;
    auto append = [&](const CVector& normal, const CVector& point) {
        CContactPoint* k = w->NewContact(slot);
        k->normal = vscale(normal, sign);
        k->point = point;
        k->kind = 2;
        k->index = index;
        result = 1;
    };
    for (int f = 0; f < 6; f++) {
        const CVector n = faceNormal(bx.axis, f);
        const float s = vdot(n, vsub(C, bx.points[Faces[f].corners[0]]));
        if (!(s > 0.0f && s < R)) continue;
        const CVector P = vsub(C, vscale(n, R));
        if (insideFace(bx.points, f, n, P)) append(vscale(n, -1.0f), P);
    }
    for (int e = 0; e < 15; e++) {
        const CVector& P0 = bx.points[Arretes[e][0]];
        const CVector E = vsub(bx.points[Arretes[e][1]], P0);
        const CVector g = vsub(P0, C);
        const float beta = vdot(E, g), alpha = vdot(E, E);
        const float disc = beta * beta - alpha * (vdot(g, g) - R * R);
        if (!(disc >= 0.0f) || !(alpha > 0.0f)) continue;
        const float root = std::sqrt(disc);
        for (float t : {(-beta + root) / alpha, (-beta - root) / alpha}) {
            if (t < 0.0f || t > 1.0f) continue;
            const CVector X = vadd(P0, vscale(E, t));
            append(unit(vsub(X, C)), X);
        }
    }
    return result;
}

int CPhysic::IsCube1CollidingSphere2(int a, int b, int record, int slot)
{
    return boxSphere(this, Objects[a], Objects[b], b, 1.0f, record, slot);
}

int CPhysic::IsSphere1CollidingCube2(int a, int b, int record, int slot)
{
    // The mirror test: B's faces give +n and its segments (C - X) / |C - X|, the box-first
    // normals turned over.
    return boxSphere(this, Objects[b], Objects[a], b, -1.0f, record, slot);
}
