// Cylinder bodies (shape kind 5) against balls and sphere trees, oriented boxes and box trees,
// other cylinders and mesh faces. A cylinder: centre C, unit world axis u, radius R, length L,
// cap centres E+ = C + (L/2) u and E- = C - (L/2) u. Contacts have depth 0 and kind 2 unless said
// otherwise. Where two centres coincide and no direction joins them, the cylinder's axis (or a
// unit vector across it) stands in, so no contact carries a NaN.
#include "physics/boxtables.h"
#include "physics/faces.h"
#include "physics/physic.h"
#include "physics/spherewalk.h"

namespace {

// Turns a cylinder body into world-space values and intersects it with the other shapes, appending
// contacts to the list of the given worker slot. With record 1 the tests append contacts; with 0
// they only answer whether the bodies meet, which the tree walks use to prune. Contact normals
// point toward the body named first, so the tests with the cylinder second run the cylinder-first
// test and turn its contacts over. Box trees and sphere trees descend to the single-box and
// single-ball tests. The bodies' Position, Orientation and World are read as they stand, so they
// must be current before a call.
struct Cyl {
    CVector C, u;
    float R, L;
    CVector Ep, Em;
};

Cyl cylinder(const CPhysicObject* b)
{
    Cyl c;
    c.C = b->Position;
    // The axis is made unit after rotation because the tests read dot products with u as lengths
    // along the axis.
    c.u = unit(vmulDir(b->CylinderAxis, b->Orientation));
    c.R = b->Radius;
    c.L = b->Length;
    c.Ep = vadd(c.C, vscale(c.u, c.L / 2.0f));
    c.Em = vsub(c.C, vscale(c.u, c.L / 2.0f));
    return c;
}

// The part of d across the axis u.
CVector across(const CVector& d, const CVector& u)
{
    // Needs u of unit length, otherwise too much or too little is taken away. A d parallel to u
    // gives zero, so callers that normalise the result have to handle that case.
    return vsub(d, vscale(u, vdot(d, u)));
}

// Segment A, B against the side surface (procedure 2): `inside` when both ends are within R of
// the axis (one contact at the midpoint); otherwise the accepted roots, up to two points.
struct SideHits {
    bool inside = false;
    int n = 0;
    CVector X[2];
};

// Works in the plane across the axis, where the surface is a circle of radius R: the point A + s(B
// - A) lies on it when |F + sD| = R, a quadratic in s. With R = 1, F = (2,0,0) and D = (-4,0,0), a
// = 16, b = -16, cc = 3, so s = 0.75 and 0.25. When `inside` is set, n stays 0.
SideHits sideSurface(const Cyl& c, const CVector& A, const CVector& B)
{
    SideHits h;
    const CVector F = across(vsub(c.C, A), c.u);
    const CVector G = across(vsub(c.C, B), c.u);
    if (length(F) < c.R && length(G) < c.R) {
        h.inside = true;
        return h;
    }
    const CVector D = across(vsub(A, B), c.u);
    const float a = vdot(D, D), b = 2.0f * vdot(D, F), cc = vdot(F, F) - c.R * c.R;
    const float disc = b * b - 4.0f * a * cc;
    // A segment along the axis (a = 0) outside the surface never meets it.
    if (disc < 0.0f || !(a > 0.0f)) return h;
    const float root = std::sqrt(disc);
    for (float s : {(root - b) / (2.0f * a), (-b - root) / (2.0f * a)}) {
        // The circle test covers the endless line, so roots beyond the segment's ends are dropped
        // here, with SMALLF of slack.
        if (!(-SMALLF < s && s < 1.0f + SMALLF)) continue;
        const CVector X = vadd(A, vscale(vsub(B, A), s));
        // The quadratic ignores the cylinder's length; this keeps only points strictly between the
        // two cap planes. Two roots at most means X[2] cannot overflow.
        if (f_abs(vdot(vsub(X, c.C), c.u)) < c.L / 2.0f) h.X[h.n++] = X;
    }
    return h;
}

// Segment A, B against the cap of centre E (procedure 3, radius R, axis u): the crossing point
// inside the disc.
bool capCrossing(const CVector& u, float R, const CVector& E, const CVector& A, const CVector& B, CVector* X)
{
    const float hA = vdot(u, A) - vdot(u, E), hB = vdot(u, B) - vdot(u, E);
    // An end lying exactly on the plane makes the product 0 and counts as no crossing; it also
    // keeps hA - hB from being 0 in the division.
    if (hA * hB >= 0.0f) return false;
    const float t = hA / (hA - hB);
    if (t <= -SMALLF || t >= 1.0f + SMALLF) return false;
    *X = vadd(A, vscale(vsub(B, A), t));
    return length(vsub(*X, E)) < R;
}

// A unit vector across the axis u, for directions that coincident centres leave undefined.
CVector acrossAxis(const CVector& u)
{
    CVector b;
    b.Base(u, 0);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------- balls, sphere trees

int CPhysic::IsCylinder1CollidingBall2(int cyl, int ball, CVector& P, float r, int record, int slot)
{
    const Cyl c = cylinder(Objects[cyl]);
    // The ball against the solid cylinder: its centre's nearest point Q of the cylinder (on the
    // side, a cap or a rim), or, for a centre inside, the nearer of the side and the caps.
    const float a = vdot(vsub(P, c.C), c.u);
    const CVector radial = across(vsub(P, c.C), c.u);
    const float rho = length(radial);
    const float h = c.L / 2.0f;
    CVector n, point;  // n from the ball toward the cylinder
    float depth;
    if (f_abs(a) <= h && rho <= c.R) {
        // For a centre inside, the way out is the shorter of the two distances, a tie going to the
        // cap. The depth adds r because the whole ball has to leave: R = 1, rho = 0.8, r = 0.5 and
        // a distant cap give 0.5 + 0.2 = 0.7.
        const float side = c.R - rho, cap = h - f_abs(a);
        if (side < cap) {
            const CVector out = rho > 0.0f ? vscale(radial, 1.0f / rho) : acrossAxis(c.u);
            n = vscale(out, -1.0f);
            depth = r + side;
        } else {
            // The ball leaves through the nearer cap, so the normal, which points back toward the
            // cylinder, is +u at the lower cap and -u at the upper one.
            n = a < 0.0f ? c.u : vscale(c.u, -1.0f);
            depth = r + cap;
        }
        point = vsub(P, vscale(n, r));
    } else {
        // Clamping a to the caps and rho to R separately yields the nearest point on the side, a
        // cap or, when both are clamped, the rim.
        const float ac = a < -h ? -h : (a > h ? h : a);
        const CVector Q = vadd(vadd(c.C, vscale(c.u, ac)), rho > c.R ? vscale(radial, c.R / rho) : radial);
        const CVector g = vsub(P, Q);
        const float dist = length(g);
        // A ball that only touches (dist equal to r) does not collide. Written as a negation, the
        // test also rejects a NaN distance.
        if (!(dist < r)) return 0;
        n = dist > 0.0f ? vscale(g, -1.0f / dist) : unit(vsub(c.C, P));
        depth = r - dist;
        point = Q;
    }
    if (record == 1) {
        CContactPoint* k = NewContact(slot);
        k->depth = depth;
        k->normal = n;
        k->point = point;
        k->kind = 2;
        k->index = ball;
    }
    return 1;
}

int CPhysic::IsBall1CollidingCylinder2(int ball, int cyl, CVector& P, float r, int record, int slot)
{
    // The count is read before the test so that only the contacts this call appends are turned
    // over; those already in the slot's list keep their direction.
    const int from = Contacts[slot].count;
    int result = IsCylinder1CollidingBall2(cyl, ball, P, r, record, slot);
    if (record == 1) TurnOverContacts(slot, from, cyl);
    return result;
}

int CPhysic::IsCylinder1CollidingSphereTree2(int cyl, int tree, int j, int record, int slot)
{
    const CPhysicObject* T = Objects[tree];
    return WalkSphereTree(
        T->Tree, j, [&](const CSphereTreeNode& s) { return s.level < Lod; },
        [&](int, const CSphereTreeNode& s) {
            CVector P = vmulPoint(s.pos, T->World);
            return IsCylinder1CollidingBall2(cyl, tree, P, s.radius, record, slot);
        },
        [&](int, const CSphereTreeNode& s) {
            CVector P = vmulPoint(s.pos, T->World);
            return IsCylinder1CollidingBall2(cyl, tree, P, s.radius, 0, slot) != 0;
        });
}

int CPhysic::IsSphereTree1CollidingCylinder2(int tree, int cyl, int j, int record, int slot)
{
    const CPhysicObject* T = Objects[tree];
    return WalkSphereTree(
        T->Tree, j, [&](const CSphereTreeNode& s) { return s.level < Lod; },
        [&](int, const CSphereTreeNode& s) {
            CVector P = vmulPoint(s.pos, T->World);
            return IsBall1CollidingCylinder2(tree, cyl, P, s.radius, record, slot);
        },
        [&](int, const CSphereTreeNode& s) {
            CVector P = vmulPoint(s.pos, T->World);
            // The cylinder-first test serves here without turning over, since record 0 leaves no
            // contact whose direction would matter.
            return IsCylinder1CollidingBall2(cyl, tree, P, s.radius, 0, slot) != 0;
        });
}

// ---------------------------------------------------------------------------- boxes and box trees

int CPhysic::IsCylinder1CollidingPobClosing2(int cyl, int owner, CPOB* node, int record, int slot)
{
    const CPhysicObject* Cb = Objects[cyl];
    const CPhysicObject* O = Objects[owner];
    if (Cb->Pob) return IsPobClosing1CollidingPobClosing2(cyl, owner, Cb->Pob, O->Pob, record, slot);
    if (!node) return 0;
    const Cyl c = cylinder(Cb);

    // Separating axes between the box enclosing the cylinder and the node's box.
    CVector b0, b1;
    b0.Base(Cb->CylinderAxis, 0);
    b1.Base(Cb->CylinderAxis, 1);
    b0 = unit(vmulDir(unit(b0), Cb->Orientation));
    b1 = unit(vmulDir(unit(b1), Cb->Orientation));
    // Half extents of the box around the cylinder: R along both cross directions and L/2 along the
    // axis, each widened by COEF_ENVELOPPE.
    const CVector ca[3] = {vscale(b0, c.R + COEF_ENVELOPPE), vscale(b1, c.R + COEF_ENVELOPPE),
                           vscale(c.u, c.L / 2.0f + COEF_ENVELOPPE)};
    const CVector Cn = vmulPoint(node->centre, O->World);
    const CVector local[3] = {node->axis1, node->axis2, node->axis3};
    CVector e[3], bh[3];
    for (int k = 0; k < 3; k++) {
        e[k] = vmulDir(local[k], O->Orientation);
        // Only `upper` is read, so the node's box is taken as symmetric about its centre.
        bh[k] = vscale(e[k], node->upper[k] + COEF_ENVELOPPE);
    }
    const CVector D = vsub(Cn, c.C);
    const CVector axes[13] = {ca[0],
                              ca[1],
                              ca[2],
                              bh[0],
                              bh[1],
                              bh[2],
                              vadd(bh[0], bh[1]),
                              vadd(bh[1], bh[2]),
                              vadd(bh[2], bh[0]),
                              vadd(vadd(bh[0], bh[1]), bh[2]),
                              vadd(ca[0], ca[1]),
                              vadd(ca[2], ca[1]),
                              vadd(ca[0], ca[2])};
    // On each axis, s is the sum of both boxes' half widths less the distance between centres.
    // Half widths 1 and 2 with centres 4 apart give s = -1, a gap, and one gap is enough to rule
    // out a meeting. Finding none proves nothing yet, so the searches below decide the result.
    for (const CVector& axis : axes) {
        const CVector A = unit(axis);
        float s = -f_abs(vdot(A, D));
        for (int k = 0; k < 3; k++) s += f_abs(vdot(A, ca[k])) + f_abs(vdot(A, bh[k]));
        if (s < 0.0f) return 0;
    }

    // Contact searches with the true cylinder.
    const CVector Dh = unit(D);
    CVector w = unit(across(Dh, c.u));
    // When the box lies within about 26 degrees of the axis direction, w is zero and Sm and Sp
    // become the cap centres.
    if (f_abs(vdot(c.u, Dh)) > 0.9f) w.Init(0, 0, 0);
    const CVector Sm = vadd(vsub(c.C, vscale(c.u, c.L / 2.0f)), vscale(w, c.R));
    const CVector Sp = vadd(vadd(c.C, vscale(c.u, c.L / 2.0f)), vscale(w, c.R));
    CVector Q[14];
    // The corners come from bh, which includes COEF_ENVELOPPE, so the true cylinder is searched
    // against a slightly enlarged box.
    boxPoints(Cn, bh, Q);
    int result = 0;
    // The result is set before the record check, so a query without recording still reports the
    // hit. The depth stays at the 0 that NewContact sets.
    auto append = [&](const CVector& normal, const CVector& point) {
        result = 1;
        if (record != 1) return;
        CContactPoint* k = NewContact(slot);
        k->normal = normal;
        k->point = point;
        k->kind = 2;
        k->index = owner;
    };
    for (int f = 0; f < 6; f++) {
        const CVector nf = vscale(e[Faces[f].axis], Faces[f].sign);
        const float pf = vdot(nf, Q[Faces[f].corners[0]]);
        const float den = vdot(nf, Sp) - vdot(nf, Sm);
        if (den == 0.0f) continue;  // the side line parallel to the face's plane
        // t runs from Sp (0) to Sm (1): face heights 3 and 1 with the plane at 2 give den = 2 and
        // t = 0.5.
        const float t = (vdot(nf, Sp) - pf) / den;
        if (t <= 0.0f || t >= 1.0f) continue;
        const float mid = vdot(nf, Cn);
        // Both ends must lie on this face's side of the box centre, so a line reaching past the
        // centre is not counted for the face.
        if (vdot(nf, Sp) <= mid || vdot(nf, Sm) <= mid) continue;
        append(vscale(w, -1.0f), vadd(c.C, vscale(w, c.R)));
    }
    for (int s = 0; s < 15; s++) {
        const CVector& A = Q[Arretes[s][0]];
        const CVector& B = Q[Arretes[s][1]];
        SideHits h = sideSurface(c, A, B);
        if (h.inside) {
            CVector n = unit(vsub(c.C, Cn));
            if (n.Norme2() == 0.0f) n = c.u;
            append(n, vscale(vadd(A, B), 0.5f));
        }
        for (int k = 0; k < h.n; k++) append(unit(vsub(c.C, h.X[k])), h.X[k]);
        CVector X;
        // The box pushes the cylinder away from the cap it crosses, hence -u at the upper cap and
        // +u at the lower.
        if (capCrossing(c.u, c.R, c.Ep, A, B, &X)) append(vscale(c.u, -1.0f), X);
        if (capCrossing(c.u, c.R, c.Em, A, B, &X)) append(c.u, X);
    }
    return result;
}

int CPhysic::IsPobClosing1CollidingCylinder2(int owner, int cyl, CPOB* node, int record, int slot)
{
    const int from = Contacts[slot].count;
    int result = IsCylinder1CollidingPobClosing2(cyl, owner, node, record, slot);
    if (record == 1) TurnOverContacts(slot, from, cyl);
    return result;
}

int CPhysic::IsCylinder1CollidingPob2(int cyl, int owner, CPOB* node, int record, int slot)
{
    // Nodes of type 4 only gate the descent: their box is tested with record 0, and a miss
    // discards everything below.
    while (node && node->type == 4) {
        if (IsCylinder1CollidingPobClosing2(cyl, owner, node, 0, slot) != 1) return 0;
        node = node->child1;
    }
    if (!node) return 0;
    if (node->type == 2) return IsCylinder1CollidingPobClosing2(cyl, owner, node, record, slot);
    // A type 3 node counts with its own box and also with its child. The bitwise | is needed
    // because || would skip the second test after a hit and lose its contacts.
    if (node->type == 3)
        return IsCylinder1CollidingPobClosing2(cyl, owner, node, record, slot) |
               IsCylinder1CollidingPob2(cyl, owner, node->child1, record, slot);
    if (IsCylinder1CollidingPobClosing2(cyl, owner, node, 0, slot) != 1) return 0;
    return IsCylinder1CollidingPob2(cyl, owner, node->child1, record, slot) |
           IsCylinder1CollidingPob2(cyl, owner, node->child2, record, slot);
}

int CPhysic::IsPob1CollidingCylinder2(int owner, int cyl, CPOB* node, int record, int slot)
{
    while (node && node->type == 4) {
        if (IsCylinder1CollidingPobClosing2(cyl, owner, node, 0, slot) != 1) return 0;
        node = node->child1;
    }
    if (!node) return 0;
    // Contacts are turned over in this single-box call, once each; turning them over again at this
    // level would flip them back. The gating tests record nothing, so they use the cylinder-first
    // form.
    if (node->type == 2) return IsPobClosing1CollidingCylinder2(owner, cyl, node, record, slot);
    if (node->type == 3)
        return IsPobClosing1CollidingCylinder2(owner, cyl, node, record, slot) |
               IsPob1CollidingCylinder2(owner, cyl, node->child1, record, slot);
    if (IsCylinder1CollidingPobClosing2(cyl, owner, node, 0, slot) != 1) return 0;
    return IsPob1CollidingCylinder2(owner, cyl, node->child1, record, slot) |
           IsPob1CollidingCylinder2(owner, cyl, node->child2, record, slot);
}

// ---------------------------------------------------------------------------- two cylinders

int CPhysic::IsCylinder1CollidingCylinder2(int a, int b, int record, int slot)
{
    const Cyl c1 = cylinder(Objects[a]);
    const Cyl c2 = cylinder(Objects[b]);
    // Radii of the spheres around each cylinder, reaching from the centre to the rim: R = 3 and L
    // = 8 give 5. Comparing squares spares a root in this cheap early rejection.
    const float r1 = std::sqrt(c1.R * c1.R + c1.L * c1.L / 4.0f), r2 = std::sqrt(c2.R * c2.R + c2.L * c2.L / 4.0f);
    if (vdist2(c1.C, c2.C) > (r1 + r2) * (r1 + r2)) return 0;
    // CylinderShape is given the half length, not L.
    const CylinderShape s1{c1.C, c1.u, c1.R, c1.L / 2.0f}, s2{c2.C, c2.u, c2.R, c2.L / 2.0f};
    ContactManifold m;
    if (!CylinderCylinderContacts(s1, s2, m)) return 0;
    if (record == 1) appendManifold(m, b, slot);
    return 1;
}

// ---------------------------------------------------------------------------- mesh face

int CPhysic::IsCylinderCollidingFace(int cyl, CFace* face, int record, int slot)
{
    const Cyl c = cylinder(Objects[cyl]);
    const CVector& N = face->NormCalc;
    const CVector Nh = unit(N);
    const float dN = vdot(N, face->p0->Calc);
    // The sign tells the side of the face's plane. The value is a true distance only when NormCalc
    // has unit length, and the depths below use it as one.
    auto height = [&](const CVector& X) { return vdot(N, X) - dN; };
    // Faces are one-sided here: a cylinder whose centre is on or behind the plane gets no contact.
    if (height(c.C) <= 0.0f) return 0;
    auto append = [&](const CVector& point, float depth) {
        if (record != 1) return;
        CContactPoint* k = NewContact(slot);
        k->depth = depth;
        k->normal = N;
        k->point = point;
        k->kind = 3;
        // Mesh contacts carry the face's tag as index and kind 3, where the body tests store the
        // other body's entry and kind 2.
        k->index = face->tag;
    };

    // m points from the axis toward the face's front, so subtracting R m gives the side line
    // nearest the plane. With the axis along the normal no such direction exists; m is zero and
    // the axis itself is used.
    CVector m = unit(across(Nh, c.u));
    if (f_abs(vdot(c.u, Nh)) > 1.0f - SMALLF) m.Init(0, 0, 0);
    const CVector Pp = vsub(c.Ep, vscale(m, c.R)), Pm = vsub(c.Em, vscale(m, c.R));
    const float hp = height(Pp), hm = height(Pm);
    // One end in front and one behind: the contact is where the line passes through the plane, so
    // heights 0.3 and -0.1 give t = 0.75.
    if (hp * hm < 0.0f) {
        const float t = hp / (hp - hm);
        if (-SMALLF < t && t < 1.0f + SMALLF) {
            const float tc = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const CVector X = vadd(Pp, vscale(vsub(Pm, Pp), tc));
            if (InsideFace(face, X, FACE_TOLERANT)) {
                append(X, 2.0f * f_abs(hp < hm ? hp : hm));
                return 1;
            }
        }
    } else if (hp < 0.0f) {
        const CVector M = vscale(vadd(Pp, Pm), 0.5f);
        const float delta = height(M);
        const CVector Mp = vsub(M, vscale(Nh, delta));
        // A point outside the triangle does not end the test; control falls through to the second
        // side line and then to the edges.
        if (InsideFace(face, Mp, FACE_TOLERANT)) {
            append(Mp, -delta);
            return 1;
        }
    }
    // The side line on the far side of the cylinder from the face's centroid.
    const CVector G = vscale(vadd(vadd(face->p0->Calc, face->p1->Calc), face->p2->Calc), 0.333333343f);
    const CVector g = unit(vsub(G, c.C));
    const CVector Pp2 = vsub(c.Ep, vscale(g, c.R)), Pm2 = vsub(c.Em, vscale(g, c.R));
    const float hp2 = height(Pp2), hm2 = height(Pm2);
    if (hp2 * hm2 < 0.0f) {
        const float t = hp2 / (hp2 - hm2);
        if (!(t <= -SMALLF || t >= 1.0f + SMALLF)) {
            const float tc = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const CVector X = vadd(Pp2, vscale(vsub(Pm2, Pp2), tc));
            if (InsideFace(face, X, FACE_TOLERANT)) {
                append(X, f_abs(hp2 < hm2 ? hp2 : hm2));
                return 1;
            }
        }
    }
    // The triangle's edges against the two caps.
    int result = 0;
    const CVector* V[3] = {&face->p0->Calc, &face->p1->Calc, &face->p2->Calc};
    // Unlike the side lines above, which return after one contact, this loop goes on, so several
    // edges can each add a contact on either cap.
    for (const CVector* E : {&c.Ep, &c.Em})
        for (int k = 0; k < 3; k++) {
            CVector X;
            if (!capCrossing(c.u, c.R, *E, *V[k], *V[(k + 1) % 3], &X)) continue;
            result = 1;
            append(X, 0.0f);
        }
    return result;
}
