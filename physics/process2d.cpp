// The 2D world's step: free bodies, joint sets solved as two linear systems, springs, contacts
// turned into accelerations for the next substep, motion clipping and push-out; and the contact
// tests (segment crossings, balls), also used alone as overlap tests.
#include "physics/physic2d.h"

#include "physics/physiclog.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

void turn(float rx, float ry, float a, float* ox, float* oy)
{
    const float c = std::cos(a), s = std::sin(a);
    *ox = rx * c + ry * s;
    *oy = -rx * s + ry * c;
}

float len(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// Motion of the point at world offset (rx, ry) from a body's origin: its velocity plus the
// turning speed's part. With a positive angle turning clockwise, a turn dw moves the offset by
// dw (ry, -rx) (the same rows as the joints' Jacobian).
void pointMotion(const CPhysicObject2D* b, float rx, float ry, float* ux, float* uy)
{
    *ux = b->vx + b->vw * ry;
    *uy = b->vy - b->vw * rx;
}

void freeze(CPhysicObject2D* b)
{
    b->vx = b->vy = b->vw = 0.0f;
    b->ax = b->ay = b->aw = 0.0f;
    b->fx = b->fy = 0.0f;
    b->resting = 1;
}

void integrate(CPhysicObject2D* b, float h)
{
    b->vx += b->ax * h;
    b->vy += b->ay * h;
    b->x += b->vx * h;
    b->y += b->vy * h;
    b->vw += b->aw * h;
    if (b->mass > 0.0f) b->w += b->vw * h / b->mass;
}

}  // namespace

// ---------------------------------------------------------------------------------- tests

bool CSeg2D::intersection(CSeg2D* b, float* px, float* py, float* nx, float* ny, float* depth)
{
    // A crossing lies on both segments, so their boxes meet: segments whose boxes are apart by
    // more than a rounding slack cannot cross (this also drops the crossings that the ratios
    // below invent for disjoint, nearly parallel segments).
    auto lo = [](float u, float v) { return u < v ? u : v; };
    auto hi = [](float u, float v) { return u > v ? u : v; };
    const float m = hi(hi(hi(std::fabs(x1), std::fabs(x2)), hi(std::fabs(y1), std::fabs(y2))),
                       hi(hi(std::fabs(b->x1), std::fabs(b->x2)), hi(std::fabs(b->y1), std::fabs(b->y2))));
    const float slack = 1e-4f * (m + 1.0f);
    if (lo(x1, x2) > hi(b->x1, b->x2) + slack || lo(b->x1, b->x2) > hi(x1, x2) + slack ||
        lo(y1, y2) > hi(b->y1, b->y2) + slack || lo(b->y1, b->y2) > hi(y1, y2) + slack)
        return false;
    const float la = len(x1 - x2, y1 - y2), lb = len(b->x1 - b->x2, b->y1 - b->y2);
    if (!(la > 0.0f) || !(lb > 0.0f)) return false;
    auto fa = [&](float qx, float qy) { return ((y1 - y2) * qx - (x1 - x2) * qy) / la; };
    auto fb = [&](float qx, float qy) { return ((b->y1 - b->y2) * qx - (b->x1 - b->x2) * qy) / lb; };
    const float da = fa(b->x1, b->y1) - fa(b->x2, b->y2);
    if (da == 0.0f) return false;  // parallel
    const float tb = (fa(b->x1, b->y1) - fa(x1, y1)) / da;
    if (!(tb >= 0.0f && tb <= 1.0f)) return false;
    const float db = fb(x2, y2) - fb(x1, y1);
    if (db == 0.0f) return false;
    const float ta = (fb(b->x1, b->y1) - fb(x1, y1)) / db;
    if (!(ta >= 0.0f && ta <= 1.0f)) return false;
    *px = x1 + ta * (x2 - x1);
    *py = y1 + ta * (y2 - y1);
    *nx = (b->y1 - b->y2) / lb;
    *ny = (b->x2 - b->x1) / lb;
    const float f0 = fb(b->x1, b->y1);
    *depth = std::fmax(std::fabs(fb(x1, y1) - f0), std::fabs(fb(x2, y2) - f0));
    return true;
}

// Past the table's capacity contacts are dropped (logged once a pass): the test still reports
// the touch.
bool CPhysic2D::addContact(float x, float y, float nx, float ny, int other, float depth)
{
    if (nbContacts >= MAX_CONTACTS) {
        if (!contactFull) PH_Log("2D world: more contacts than the table holds, the rest dropped", nbContacts);
        contactFull = true;
        return false;
    }
    contactX[nbContacts] = x;
    contactY[nbContacts] = y;
    contactNX[nbContacts] = nx;
    contactNY[nbContacts] = ny;
    contactOther[nbContacts] = other;
    contactDepth[nbContacts] = depth;
    nbContacts++;
    return true;
}

bool CPhysic2D::collisionballball(CPhysicObject2D* a, CPhysicObject2D* b)
{
    const float ddx = b->x - a->x, ddy = b->y - a->y;
    const float dist = len(ddx, ddy);
    if (!(dist < a->R + b->R)) return false;
    // Coincident centres give no direction: push along y.
    const float nx = dist > 0.0f ? ddx / dist : 0.0f, ny = dist > 0.0f ? ddy / dist : 1.0f;
    addContact(a->x + a->R * nx, a->y + a->R * ny, -nx, -ny, b->tableIndex, a->R + b->R - dist);
    return true;
}

// The crossings of the circle (C, R) with every segment of `outline`; sign +1 gives normals from
// the crossing to the centre, -1 from the centre to the crossing.
static bool ballOutline(CPhysic2D* w, CPhysicObject2D* ball, CPhysicObject2D* outline, float sign, int other,
                        bool (CPhysic2D::*add)(float, float, float, float, int, float))
{
    bool hit = false;
    const float cx = ball->x, cy = ball->y, R = ball->R;
    for (CElement<CSeg2D>* e = outline->segments.first; e; e = e->next) {
        const CSeg2D& s = e->data;
        const float dx = s.x2 - s.x1, dy = s.y2 - s.y1, fx = s.x1 - cx, fy = s.y1 - cy;
        const float a = dx * dx + dy * dy, b = 2.0f * (fx * dx + fy * dy), c = fx * fx + fy * fy - R * R;
        const float disc = b * b - 4.0f * a * c;
        if (!(a > 0.0f) || !(disc >= 0.0f)) continue;
        const float root = std::sqrt(disc);
        const float ts[2] = {(root - b) / (2.0f * a), (-b - root) / (2.0f * a)};
        for (float t : ts) {
            if (!(t >= 0.0f && t <= 1.0f)) continue;
            const float px = s.x1 + t * dx, py = s.y1 + t * dy;
            const float l = len(cx - px, cy - py);
            // A crossing at the centre (a zero radius) has no direction: no contact.
            if (!(l > 0.0f)) continue;
            (w->*add)(px, py, sign * (cx - px) / l, sign * (cy - py) / l, other, 0.0f);
            hit = true;
        }
    }
    return hit;
}

bool CPhysic2D::collisionballa(CPhysicObject2D* ball, CPhysicObject2D* outline)
{
    return ballOutline(this, ball, outline, 1.0f, outline->tableIndex, &CPhysic2D::addContact);
}

bool CPhysic2D::collisionballb(CPhysicObject2D* outline, CPhysicObject2D* ball)
{
    return ballOutline(this, ball, outline, -1.0f, ball->tableIndex, &CPhysic2D::addContact);
}

bool CPhysic2D::collision(CPhysicObject2D* a, CPhysicObject2D* b)
{
    if (!(len(a->x - b->x, a->y - b->y) < a->R + b->R)) return false;
    if (a->shape == 1 && b->shape == 1) return collisionballball(a, b);
    if (a->shape == 1) return collisionballa(a, b);
    if (b->shape == 1) return collisionballb(a, b);
    bool hit = false;
    for (CElement<CSeg2D>* ea = a->segments.first; ea; ea = ea->next)
        for (CElement<CSeg2D>* eb = b->segments.first; eb; eb = eb->next) {
            float px, py, nx, ny, depth;
            if (!ea->data.intersection(&eb->data, &px, &py, &nx, &ny, &depth)) continue;
            addContact(px, py, nx, ny, b->tableIndex, depth);
            hit = true;
        }
    return hit;
}

// ---------------------------------------------------------------------------------- the step

bool CPhysic2D::skipPair(CPhysicObject2D* A, CPhysicObject2D* B) const
{
    return B == A || (B->noGroupCollision && B->group == A->group);
}

// Pairs whose reaches cannot meet along x or y are left out: collision refuses any pair whose
// origins are at least the sum of the reaches apart. The slack covers float rounding and the
// push-out's moves within the phase (at most 0.00025 of a depth, itself within twice the largest
// reach, per body).
void CPhysic2D::sweepNear()
{
    const int n = nbDynamics;
    if ((int)nearSlots.size() < n) nearSlots.resize((size_t)n);
    for (int i = 0; i < n; i++) nearSlots[i].clear();
    if (!sweepPairs) return;
    float maxR = 0.0f, maxAbs = 0.0f;
    for (int i = 0; i < n; i++) {
        maxR = std::fmax(maxR, dynamics[i]->R);
        maxAbs = std::fmax(maxAbs, std::fmax(std::fabs(dynamics[i]->x), std::fabs(dynamics[i]->y)));
    }
    const float slack = 0.002f * maxR + 1e-4f * (maxAbs + maxR) + 1e-6f;
    // A body whose place is not a number touches nothing: its key sorts last (and keeps the
    // sort's order strict).
    sweepKey.resize((size_t)n);
    sweepOrder.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        const float key = dynamics[i]->x - dynamics[i]->R;
        sweepKey[i] = key == key ? key : INFINITY;
        sweepOrder[i] = i;
    }
    std::sort(sweepOrder.begin(), sweepOrder.end(), [&](int a, int b) { return sweepKey[a] < sweepKey[b]; });
    for (int k = 0; k < n; k++) {
        const CPhysicObject2D* A = dynamics[sweepOrder[k]];
        const float reach = A->x + A->R + slack;
        for (int l = k + 1; l < n; l++) {
            const CPhysicObject2D* B = dynamics[sweepOrder[l]];
            if (!(sweepKey[sweepOrder[l]] <= reach)) break;
            if (std::fabs(A->y - B->y) > A->R + B->R + slack) continue;
            nearSlots[sweepOrder[k]].push_back(sweepOrder[l]);
            nearSlots[sweepOrder[l]].push_back(sweepOrder[k]);
        }
    }
    for (int i = 0; i < n; i++) std::sort(nearSlots[i].begin(), nearSlots[i].end());
}

const std::vector<int>& CPhysic2D::nearOf(int i)
{
    if (sweepPairs) return nearSlots[i];
    if ((int)allSlots.size() != nbDynamics) {
        allSlots.resize((size_t)nbDynamics);
        for (int k = 0; k < nbDynamics; k++) allSlots[k] = k;
    }
    return allSlots;
}

void CPhysic2D::solveJointSet(int s, float h)
{
    int n = 0;
    for (int i = 0; i < nbDynamics; i++)
        if (dynamics[i]->jointed) dynamics[i]->row = n++;
    const int m = nbJoints[s];
    const int N = 3 * n + 2 * m;
    // [M -J^T; J 0]: the mass blocks (turn, x, y) of the velocity system, or the unit blocks
    // (1 / momentum, 1, 1) of the position system.
    auto build = [&](CMatrix_MxN& A, bool masses) {
        A.Init(N, N);
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* b = dynamics[i];
            if (!b->jointed) continue;
            const int k = 3 * b->row;
            A(k, k) = masses ? b->mass / b->momentum : 1.0f / b->momentum;
            A(k + 1, k + 1) = masses ? b->mass : 1.0f;
            A(k + 2, k + 2) = masses ? b->mass : 1.0f;
        }
        for (int j = 0; j < m; j++) {
            CPhysicJoint2D& J = joints[s][j];
            std::unique_ptr<CMatrix_MxN> Jm(J.BigJacobian(0));
            std::unique_ptr<CMatrix_MxN> T(Jm->TransposeSign());
            const int r = 3 * n + 2 * j;
            const int c1 = 3 * J.obj1->row;
            A.Patch(r, c1, Jm.get(), 0, 0, 2, 3);
            A.Patch(c1, r, T.get(), 0, 0, 3, 2);
            if (!J.fixe && J.obj2) {
                const int c2 = 3 * J.obj2->row;
                A.Patch(r, c2, Jm.get(), 0, 3, 2, 3);
                A.Patch(c2, r, T.get(), 3, 0, 3, 2);
            }
        }
    };
    // A singular system (redundant joints) or a solution that is not finite is left out for
    // the substep rather than thrown at the bodies.
    auto solve = [&](const CMatrix_MxN& A, const CMatrix_MxN& b) -> CMatrix_MxN* {
        bool singular = false;
        CMatrix_MxN* x = A.ResolveAXB(&b, &singular);
        bool finite = x && x->data;
        for (int i = 0; finite && i < N; i++) finite = std::isfinite(x->data[i]);
        if (singular || !finite) {
            PH_Log("2D joints: singular or unsolvable joint set skipped", s);
            delete x;
            return nullptr;
        }
        return x;
    };

    // Velocities.
    CMatrix_MxN A, b;
    build(A, true);
    b.Init(N, 1);
    for (int i = 0; i < nbDynamics; i++) {
        CPhysicObject2D* o = dynamics[i];
        if (!o->jointed) continue;
        const int k = 3 * o->row;
        b(k, 0) = o->aw * h;
        b(k + 1, 0) = o->ax * h;
        b(k + 2, 0) = o->ay * h;
    }
    std::unique_ptr<CMatrix_MxN> x(solve(A, b));
    for (int i = 0; i < nbDynamics; i++) {
        CPhysicObject2D* o = dynamics[i];
        if (!o->jointed) continue;
        o->x += o->vx * h;
        o->y += o->vy * h;
        o->w += o->vw * h;
        if (!x) continue;
        const int k = 3 * o->row;
        o->vw += o->mass * x->data[k];
        o->vx += o->mass * x->data[k + 1];
        o->vy += o->mass * x->data[k + 2];
    }

    // Positions.
    CMatrix_MxN P, e;
    build(P, false);
    e.Init(N, 1);
    for (int j = 0; j < m; j++) {
        const CPhysicJoint2D& J = joints[s][j];
        float r1x, r1y;
        turn(J.x1, J.y1, J.obj1->w, &r1x, &r1y);
        float ex = J.obj1->x + r1x, ey = J.obj1->y + r1y;
        if (J.fixe || !J.obj2) {
            ex -= J.x;
            ey -= J.y;
        } else {
            float r2x, r2y;
            turn(J.x2, J.y2, J.obj2->w, &r2x, &r2y);
            ex -= J.obj2->x + r2x;
            ey -= J.obj2->y + r2y;
        }
        float k = -1.0f;
        if (J.spring) k *= J.K * 0.049999997f / (float)iter;
        e(3 * n + 2 * j, 0) = k * ex;
        e(3 * n + 2 * j + 1, 0) = k * ey;
    }
    std::unique_ptr<CMatrix_MxN> y(solve(P, e));
    if (y)
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* o = dynamics[i];
            if (!o->jointed) continue;
            const int k = 3 * o->row;
            o->w += y->data[k];
            o->x += y->data[k + 1];
            o->y += y->data[k + 2];
        }

    // Bend limits.
    for (int j = 0; j < m; j++) {
        const CPhysicJoint2D& J = joints[s][j];
        if (!(J.lim > 0.0f) || !J.obj2) continue;
        float ax, ay, bx, by;
        turn(J.x1, J.y1, J.obj1->w, &ax, &ay);
        turn(J.x2, J.y2, J.obj2->w, &bx, &by);
        const float la = len(ax, ay), lb = len(bx, by);
        // An anchor at a body's origin has no bend.
        if (!(la > 0.0f) || !(lb > 0.0f)) continue;
        const float c = (ax / la) * (-bx / lb) + (ay / la) * (-by / lb);
        if (c < std::cos(J.lim * 0.00174532935f)) {
            J.obj1->vw *= 0.5f;
            J.obj2->vw *= 0.5f;
        }
    }
}

void CPhysic2D::respond(CPhysicObject2D* A, int nS, int nD, float h)
{
    for (int c = 0; c < nbContacts; c++) {
        const float Px = contactX[c], Py = contactY[c], nx = contactNX[c], ny = contactNY[c];
        const int other = contactOther[c];
        CPhysicObject2D* O = other >= 0 ? (other < nbStatics ? statics[other] : nullptr)
                                        : (~other < nbDynamics ? dynamics[~other] : nullptr);
        if (!O) continue;
        const float rx = Px - A->x, ry = Py - A->y;
        float qx, qy;
        pointMotion(A, rx, ry, &qx, &qy);
        int kase;
        float rOx = 0, rOy = 0;
        if (O->role == 1) {
            kase = 1;
        } else if (len(O->vx, O->vy) >= 4.0f * levelMove && !O->resting) {
            kase = 2;
            O->resting = 0;
            O->restCount = 1;
            rOx = Px - O->x;
            rOy = Py - O->y;
            float ux, uy;
            pointMotion(O, rOx, rOy, &ux, &uy);
            qx -= ux;
            qy -= uy;
        } else {
            kase = 3;
        }
        const float vn = nx * qx + ny * qy;
        // Two-sided and barely approaching: A rests on O.
        if (kase == 2 && vn > -epsilon && vn < 0.0f) {
            A->ax = A->ay = A->aw = 0.0f;
            continue;
        }
        if (vn >= -epsilon) continue;
        if (kase == 3 && len(A->vx, A->vy) > 4.0f * levelMove) {
            O->resting = 0;
            O->restCount = 1;
        }
        const float dn = nx * A->dx + ny * A->dy;
        if (dn < 0.0f) {
            A->dx -= nx * dn;
            A->dy -= ny * dn;
        }
        float tx = qx - nx * vn, ty = qy - ny * vn;
        const float tl = len(tx, ty);
        if (tl > 1.0f) {
            tx /= tl;
            ty /= tl;
        }
        float Dx = nx - O->friction * tx, Dy = ny - O->friction * ty;
        const float Dl = len(Dx, Dy);
        if (!(Dl > 0.0f)) continue;
        Dx /= Dl;
        Dy /= Dl;
        const float Dn = Dx * nx + Dy * ny;
        const float cross = ny * rx - nx * ry;
        float j;
        if (kase == 2) {
            const float den = -(A->invMass + O->invMass) * Dn - A->invInertia[0] * cross * cross +
                              O->invInertia[0] * (ny * rOx - nx * rOy) * (rOy * Dx - rOx * Dy);
            if (!(den != 0.0f) || nD <= 0) continue;
            j = vn * (1.0f + O->restitution + A->elasticity + O->elasticity) / ((float)nD * h * den);
        } else {
            const float den = Dn * A->invMass + cross * cross * A->invInertia[0];
            const int count = kase == 1 ? nS : nD;
            if (!(den != 0.0f) || count <= 0) continue;
            float e = -1.0f - O->restitution - A->elasticity;
            if (kase == 3) e -= O->elasticity;
            j = vn * e / ((float)count * h * den);
        }
        if (!std::isfinite(j)) continue;
        A->ax += j * Dx;
        A->ay += j * Dy;
        A->aw += j * (Dx * ry - Dy * rx);
    }
}

void CPhysic2D::process(float dt)
{
    for (int i = 0; i < nbDynamics; i++) {
        dynamics[i]->collisionGround = 0;
        dynamics[i]->collisionObject = 0;
    }
    if (iter <= 0) return;
    const float h = dt / (float)iter;
    // The user force becomes an acceleration over the call's time (none without a time).
    const float perCall = dt > 0.0f ? 1.0f / dt : 0.0f;
    for (int step = 0; step < iter; step++) {
        calculate();

        // Free bodies.
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* b = dynamics[i];
            // A body that touched nothing in the last substep while a force acts on it is in
            // free flight (the top of a bounce), not at rest: it must not freeze in the air.
            const bool flying = !b->touched && (b->ax != 0.0f || b->ay != 0.0f || b->aw != 0.0f);
            b->touched = 0;
            b->ow = b->w;
            b->ox = b->x;
            b->oy = b->y;
            b->stepMark = 0;
            if (b->jointed) continue;
            const float k = (b->shape == 1 ? 0.1f : 0.03f) * b->R;
            float ux, uy;
            pointMotion(b, k, 0.0f, &ux, &uy);
            const bool still = !flying && len(ux, uy) <= levelMove && std::fabs(b->vw) <= levelTurn;
            if (still) {
                if (b->restCount <= 0) {
                    freeze(b);
                } else {
                    integrate(b, h);
                    b->restCount--;
                }
            } else if (b->resting) {
                freeze(b);
            } else {
                integrate(b, h);
            }
        }

        // Joint sets.
        for (int s = 0; s < nbJointSets && s < MAX_SETS; s++)
            if (nbJoints[s] > 0) solveJointSet(s, h);

        // Forces.
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* b = dynamics[i];
            b->aw = 0.0f;
            b->ax = b->fx * perCall;
            b->ay = b->fy * perCall - gravity;
            b->dx = b->x - b->ox;
            b->dy = b->y - b->oy;
            b->fx = b->fy = 0.0f;
        }

        // Springs, between the bodies' origins; coincident origins give no direction.
        for (int s = 0; s < nbJointSets && s < MAX_SETS; s++)
            for (int j = 0; j < nbJoints[s]; j++) {
                CPhysicJoint2D& J = joints[s][j];
                if (!J.spring || !J.obj2) continue;
                const float ddx = J.obj1->x - J.obj2->x, ddy = J.obj1->y - J.obj2->y;
                const float l = len(ddx, ddy);
                J.dL = l - J.L;
                if (!(l > 0.0f)) continue;
                const float fx = J.K * J.dL * ddx / l, fy = J.K * J.dL * ddy / l;
                J.obj1->ax -= fx;
                J.obj1->ay -= fy;
                J.obj2->ax += fx;
                J.obj2->ay += fy;
            }

        // Contacts.
        sweepNear();
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* A = dynamics[i];
            if (A->resting) continue;
            nbContacts = 0;
            contactFull = false;
            bool any = false;
            for (int k = 0; k < nbStatics; k++)
                if (collision(A, statics[k])) {
                    A->collisionGround = 1;
                    any = true;
                }
            const int nS = nbContacts;
            for (int k : nearOf(i)) {
                CPhysicObject2D* B = dynamics[k];
                if (skipPair(A, B)) continue;
                if (collision(A, B)) {
                    A->collisionObject = 1;
                    any = true;
                }
            }
            const int nD = nbContacts - nS;
            if (!any) continue;
            A->touched = 1;
            respond(A, nS, nD, h);
        }

        // Motion clipping.
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* b = dynamics[i];
            if (!b->touched) continue;
            const float move = len(b->x - b->ox, b->y - b->oy);
            float ratio = move >= epsilon ? len(b->dx, b->dy) / move : 0.0f;
            if (ratio > 1.0f) ratio = 1.0f;
            if (ratio < 0.09f) {
                b->vx = b->vy = b->vw = 0.0f;
                ratio = 0.0f;
            }
            b->x = b->ox + ratio * b->dx;
            b->y = b->oy + ratio * b->dy;
            b->w = b->ow + ratio * (b->w - b->ow);
        }

        // Push-out.
        sweepNear();
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* A = dynamics[i];
            nbContacts = 0;
            contactFull = false;
            bool any = false;
            for (int k = 0; k < nbStatics; k++) any = collision(A, statics[k]) || any;
            for (int k : nearOf(i)) {
                CPhysicObject2D* B = dynamics[k];
                if (!skipPair(A, B)) any = collision(A, B) || any;
            }
            if (!any || nbContacts <= 0) continue;
            float depth = 0.0f, sx = 0.0f, sy = 0.0f;
            for (int c = 0; c < nbContacts; c++) {
                depth += contactDepth[c];
                sx += contactNX[c];
                sy += contactNY[c];
            }
            const float l = len(sx, sy);
            if (!(depth > epsilon) || !(l > 0.0f)) continue;
            const float k = depth / (float)nbContacts * 0.00025f / l;
            A->x += sx * k;
            A->y += sy * k;
        }
    }
}
