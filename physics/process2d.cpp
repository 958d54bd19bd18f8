// The 2D world's step: free bodies, joint sets solved as two linear systems, springs, and the
// contacts of every pair solved together by sequential impulses (their impulses become the
// accelerations of the next substep, their depths a position correction), then islands at rest
// frozen; and the contact tests (segment crossings, balls), also used alone as overlap tests.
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
    // How far this segment's end behind other's line lies (0 when neither end is behind it).
    const float f0 = fb(b->x1, b->y1);
    *depth = std::fmax(0.0f, -std::fmin(fb(x1, y1) - f0, fb(x2, y2) - f0));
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

// The circle (C, R) against every segment of `outline`: a segment nearer the centre than R
// touches it at its point nearest the centre, as deep as R exceeds that distance; sign +1 gives
// normals from that point toward the centre, -1 the other way.
static bool ballOutline(CPhysic2D* w, CPhysicObject2D* ball, CPhysicObject2D* outline, float sign, int other,
                        bool (CPhysic2D::*add)(float, float, float, float, int, float))
{
    bool hit = false;
    const float cx = ball->x, cy = ball->y, R = ball->R;
    for (CElement<CSeg2D>* e = outline->segments.first; e; e = e->next) {
        const CSeg2D& s = e->data;
        const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
        const float a = dx * dx + dy * dy;
        if (!(a > 0.0f)) continue;
        float t = ((cx - s.x1) * dx + (cy - s.y1) * dy) / a;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float px = s.x1 + t * dx, py = s.y1 + t * dy;
        const float l = len(cx - px, cy - py);
        // A segment through the centre gives no direction: no contact.
        if (!(l < R) || !(l > 0.0f)) continue;
        (w->*add)(px, py, sign * (cx - px) / l, sign * (cy - py) / l, other, R - l);
        hit = true;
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

// Outlines whose bounds lie apart by more than the segment test's rounding slack have no
// crossing segments: that slack grows with the largest coordinate, and the bounds' largest is at
// least any two segments'. Stacked boxes are mostly such neighbours. A coordinate that is not a
// number is passed over: its segments cross nothing anyway.
static bool outlinesApart(const CPhysicObject2D* a, const CPhysicObject2D* b)
{
    float box[2][4];
    for (int k = 0; k < 2; k++) {
        float lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
        for (const CElement<CSeg2D>* e = (k ? b : a)->segments.first; e; e = e->next) {
            const CSeg2D& g = e->data;
            for (const float x : {g.x1, g.x2}) {
                lx = x < lx ? x : lx;
                hx = x > hx ? x : hx;
            }
            for (const float y : {g.y1, g.y2}) {
                ly = y < ly ? y : ly;
                hy = y > hy ? y : hy;
            }
        }
        box[k][0] = lx;
        box[k][1] = ly;
        box[k][2] = hx;
        box[k][3] = hy;
    }
    float far = 0.0f;
    for (const float* m : box)
        for (int c = 0; c < 4; c++) {
            const float v = std::fabs(m[c]);
            far = v > far ? v : far;
        }
    const float slack = 1e-4f * (far + 1.0f);
    return box[0][0] > box[1][2] + slack || box[1][0] > box[0][2] + slack || box[0][1] > box[1][3] + slack ||
           box[1][1] > box[0][3] + slack;
}

bool CPhysic2D::collision(CPhysicObject2D* a, CPhysicObject2D* b)
{
    if (!(len(a->x - b->x, a->y - b->y) < a->R + b->R)) return false;
    if (a->shape == 1 && b->shape == 1) return collisionballball(a, b);
    if (a->shape == 1) return collisionballa(a, b);
    if (b->shape == 1) return collisionballb(a, b);
    if (outlinesApart(a, b)) return false;
    bool hit = false;
    for (CElement<CSeg2D>* ea = a->segments.first; ea; ea = ea->next)
        for (CElement<CSeg2D>* eb = b->segments.first; eb; eb = eb->next) {
            float px, py, nx, ny, depth;
            if (!ea->data.intersection(&eb->data, &px, &py, &nx, &ny, &depth)) continue;
            // Two segments crossing near a corner: the push that separates them least is the
            // one along the other segment's normal when a's end behind it lies shallower than
            // b's end behind a's line, otherwise against a's own normal (a box on a box is held
            // up by the lower box's top, not pushed aside by its side).
            float qx, qy, mx, my, back;
            if (eb->data.intersection(&ea->data, &qx, &qy, &mx, &my, &back) && back < depth) {
                nx = -mx;
                ny = -my;
                depth = back;
            }
            addContact(px, py, nx, ny, b->tableIndex, depth);
            hit = true;
        }
    return hit;
}

// ---------------------------------------------------------------------------------- the step

bool CPhysic2D::skipPair(CPhysicObject2D* A, CPhysicObject2D* B) const
{
    // Two bodies of one group meet unless both refuse their group.
    return B == A || (A->noGroupCollision && B->noGroupCollision && B->group == A->group);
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
    // sort's order strict). Equal keys go by slot; the pairs found do not depend on their order.
    sweep.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        const CPhysicObject2D* b = dynamics[i];
        const float key = b->x - b->R;
        sweep[i] = {key == key ? key : INFINITY, b->x + b->R + slack, b->y, b->R, i};
    }
    std::sort(sweep.begin(), sweep.end(),
              [](const SweepBody& a, const SweepBody& b) { return a.key < b.key || (a.key == b.key && a.slot < b.slot); });
    for (int k = 0; k < n; k++) {
        const SweepBody& A = sweep[k];
        for (int l = k + 1; l < n; l++) {
            const SweepBody& B = sweep[l];
            if (!(B.key <= A.right)) break;
            if (std::fabs(A.y - B.y) > A.R + B.R + slack) continue;
            nearSlots[A.slot].push_back(B.slot);
            nearSlots[B.slot].push_back(A.slot);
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

// ---------------------------------------------------------------------------------- contacts

namespace {

// A body's angular velocity: its angle moves by vw / mass per unit of time (see integrate).
float omega(const CPhysicObject2D* b) { return b->mass > 0.0f ? b->vw / b->mass : 0.0f; }

// The moment of inertia: a disc for a ball, the box of its bounds for an outline.
float inertia(const CPhysicObject2D* b)
{
    if (b->shape == 1) return 0.5f * b->mass * b->R * b->R;
    const float ex = b->xmax - b->xmin, ey = b->ymax - b->ymin;
    return b->mass * (ex * ex + ey * ey) / 12.0f;
}

// The moment of an impulse (px, py) at offset (rx, ry), turning the way a positive angle does
// (clockwise, y up): the point at r moves at w (ry, -rx).
float moment(float rx, float ry, float px, float py) { return px * ry - py * rx; }

}  // namespace

void CPhysic2D::gatherContacts()
{
    found.clear();
    sweepNear();
    for (int i = 0; i < nbDynamics; i++) {
        CPhysicObject2D* A = dynamics[i];
        if (A->resting) continue;
        nbContacts = 0;
        contactFull = false;
        bool any = false;
        auto keep = [&](int from, int other) {
            for (int c = from; c < nbContacts; c++)
                found.push_back({i, other, contactX[c], contactY[c], contactNX[c], contactNY[c], contactDepth[c]});
        };
        for (int k = 0; k < nbStatics; k++) {
            const int from = nbContacts;
            if (collision(A, statics[k])) {
                A->collisionGround = 1;
                any = true;
                keep(from, ~k);
            }
        }
        // Each pair of dynamic bodies once: by the lower slot, or by the one awake.
        for (int k : nearOf(i)) {
            CPhysicObject2D* B = dynamics[k];
            if (k == i || skipPair(A, B)) continue;
            if (k < i && !B->resting) continue;
            const int from = nbContacts;
            if (collision(A, B)) {
                A->collisionObject = 1;
                B->collisionObject = 1;
                any = true;
                keep(from, k);
                // A fast body wakes a resting one, with the bodies that came to rest with it.
                if (B->resting && len(A->vx, A->vy) > 4.0f * levelMove) wake(B);
            }
        }
        if (any) A->touched = 1;
    }
}

void CPhysic2D::wake(CPhysicObject2D* b)
{
    const int group = b->restGroup;
    b->resting = 0;
    b->restCount = 1;
    if (group == 0) return;
    for (int i = 0; i < nbDynamics; i++)
        if (dynamics[i]->resting && dynamics[i]->restGroup == group) {
            dynamics[i]->resting = 0;
            dynamics[i]->restCount = 1;
        }
}

void CPhysic2D::solveContacts(float h)
{
    const int n = nbDynamics;
    bodies.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        CPhysicObject2D* b = dynamics[i];
        SolverBody2D& s = bodies[(size_t)i];
        const float I = inertia(b);
        s.moves = !b->resting && b->mass > 0.0f;
        s.im = s.moves ? 1.0f / b->mass : 0.0f;
        s.ii = s.moves && I > 0.0f ? 1.0f / I : 0.0f;
        // The velocities the next integration gives without contacts.
        s.vx = b->vx + b->ax * h;
        s.vy = b->vy + b->ay * h;
        s.w = omega(b) + (b->mass > 0.0f ? b->aw * h / b->mass : 0.0f);
        s.px = s.py = s.pw = 0.0f;
        s.pulled = b->ax != 0.0f || b->ay != 0.0f || b->aw != 0.0f;
    }
    // Constraints, with the impulses of the matching contacts of the last substep.
    contacts.clear();
    for (const Found& f : found) {
        Contact2D c;
        c.a = f.a;
        c.b = f.other;
        const CPhysicObject2D* A = dynamics[f.a];
        const CPhysicObject2D* B = f.other >= 0 ? dynamics[f.other] : statics[~f.other];
        const SolverBody2D& sa = bodies[(size_t)f.a];
        const SolverBody2D* sb = f.other >= 0 ? &bodies[(size_t)f.other] : nullptr;
        c.bMoves = sb && sb->moves;
        c.nx = f.nx;
        c.ny = f.ny;
        c.depth = f.depth;
        c.rax = f.x - A->x;
        c.ray = f.y - A->y;
        c.rbx = f.x - B->x;
        c.rby = f.y - B->y;
        const float imB = c.bMoves ? sb->im : 0.0f, iiB = c.bMoves ? sb->ii : 0.0f;
        auto mass = [&](float dx, float dy) {
            const float ma = moment(c.rax, c.ray, dx, dy), mb = moment(c.rbx, c.rby, dx, dy);
            const float k = sa.im + imB + sa.ii * ma * ma + iiB * mb * mb;
            return k > 0.0f ? 1.0f / k : 0.0f;
        };
        c.mn = mass(c.nx, c.ny);
        if (!(c.mn > 0.0f)) continue;
        c.mt = mass(-c.ny, c.nx);
        // Restitution: the other body's plus each body's own bounce term, as a pair value (the
        // larger restitution of two dynamic bodies), at most 1: a collision adds no energy.
        float e = (sb ? std::fmax(A->restitution, B->restitution) : B->restitution) + A->elasticity;
        if (sb) e += B->elasticity;
        e = e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);
        c.mu = std::sqrt(std::fmax(A->friction, 0.0f) * std::fmax(B->friction, 0.0f));
        float vx = sa.vx + sa.w * c.ray, vy = sa.vy - sa.w * c.rax;
        if (sb) {
            vx -= sb->vx + sb->w * c.rby;
            vy -= sb->vy - sb->w * c.rbx;
        }
        const float vn = vx * c.nx + vy * c.ny;
        c.bias = vn < -RESTITUTION_SPEED ? -e * vn : 0.0f;
        c.Pn = c.Pt = c.Pp = 0.0f;
        // The last substep's contacts of the same body, in a run of their own.
        if (f.a < (int)previousFirst.size())
            for (int p = previousFirst[(size_t)f.a], end = p + previousCount[(size_t)f.a]; p < end; p++) {
                const Contact2D& o = previous[(size_t)p];
                if (o.b == c.b && std::fabs(o.rax - c.rax) + std::fabs(o.ray - c.ray) < 0.02f * (1.0f + A->R) &&
                    o.nx * c.nx + o.ny * c.ny > 0.95f) {
                    c.Pn = o.Pn;
                    c.Pt = o.Pt;
                    break;
                }
            }
        contacts.push_back(c);
    }

    auto apply = [&](const Contact2D& c, float px, float py, bool pseudo) {
        SolverBody2D& a = bodies[(size_t)c.a];
        (pseudo ? a.px : a.vx) += px * a.im;
        (pseudo ? a.py : a.vy) += py * a.im;
        (pseudo ? a.pw : a.w) += moment(c.rax, c.ray, px, py) * a.ii;
        if (c.bMoves) {
            SolverBody2D& b = bodies[(size_t)c.b];
            (pseudo ? b.px : b.vx) -= px * b.im;
            (pseudo ? b.py : b.vy) -= py * b.im;
            (pseudo ? b.pw : b.w) -= moment(c.rbx, c.rby, px, py) * b.ii;
        }
    };
    auto relative = [&](const Contact2D& c, bool pseudo, float* vx, float* vy) {
        const SolverBody2D& a = bodies[(size_t)c.a];
        const float w = pseudo ? a.pw : a.w;
        *vx = (pseudo ? a.px : a.vx) + w * c.ray;
        *vy = (pseudo ? a.py : a.vy) - w * c.rax;
        if (c.b >= 0) {
            const SolverBody2D& b = bodies[(size_t)c.b];
            const float wb = pseudo ? b.pw : b.w;
            *vx -= (pseudo ? b.px : b.vx) + wb * c.rby;
            *vy -= (pseudo ? b.py : b.vy) - wb * c.rbx;
        }
    };
    for (const Contact2D& c : contacts) apply(c, c.Pn * c.nx - c.Pt * c.ny, c.Pn * c.ny + c.Pt * c.nx, false);
    for (int it = 0; it < CONTACT_ITERATIONS; it++)
        for (Contact2D& c : contacts) {
            float vx, vy;
            relative(c, false, &vx, &vy);
            const float tx = -c.ny, ty = c.nx;
            float Pt = c.Pt - c.mt * (vx * tx + vy * ty);
            const float limit = c.mu * c.Pn;
            Pt = Pt < -limit ? -limit : (Pt > limit ? limit : Pt);
            apply(c, (Pt - c.Pt) * tx, (Pt - c.Pt) * ty, false);
            c.Pt = Pt;
            relative(c, false, &vx, &vy);
            const float Pn = std::fmax(c.Pn - c.mn * (vx * c.nx + vy * c.ny - c.bias), 0.0f);
            apply(c, (Pn - c.Pn) * c.nx, (Pn - c.Pn) * c.ny, false);
            c.Pn = Pn;
        }
    // Position correction on separate velocities: a fifth of the depth beyond the slop.
    for (int it = 0; it < POSITION_ITERATIONS; it++)
        for (Contact2D& c : contacts) {
            if (!(c.depth > SLOP)) continue;
            float vx, vy;
            relative(c, true, &vx, &vy);
            const float target = 0.2f * (c.depth - SLOP) / h;
            const float Pp = std::fmax(c.Pp + c.mn * (target - (vx * c.nx + vy * c.ny)), 0.0f);
            apply(c, (Pp - c.Pp) * c.nx, (Pp - c.Pp) * c.ny, true);
            c.Pp = Pp;
        }
    previous.swap(contacts);
    // Contacts are made body by body: each body's form one run.
    previousFirst.assign((size_t)n, 0);
    previousCount.assign((size_t)n, 0);
    for (size_t p = 0; p < previous.size(); p++) {
        const int a = previous[p].a;
        if (previousCount[(size_t)a]++ == 0) previousFirst[(size_t)a] = (int)p;
    }

    // The impulses become the accelerations of the next integration; the correction moves the
    // bodies now.
    for (int i = 0; i < n; i++) {
        CPhysicObject2D* b = dynamics[i];
        const SolverBody2D& s = bodies[(size_t)i];
        if (!s.moves) continue;
        b->ax += (s.vx - (b->vx + b->ax * h)) / h;
        b->ay += (s.vy - (b->vy + b->ay * h)) / h;
        b->aw += (s.w - (omega(b) + b->aw * h / b->mass)) * b->mass / h;
        b->x += s.px * h;
        b->y += s.py * h;
        b->w += s.pw * h;
    }
}

void CPhysic2D::restIslands(float h)
{
    const int n = nbDynamics;
    auto member = [&](int i) { return bodies[(size_t)i].moves && !dynamics[i]->jointed; };
    islandParent.resize((size_t)n);
    for (int i = 0; i < n; i++) islandParent[(size_t)i] = i;
    auto root = [&](int i) {
        while (islandParent[(size_t)i] != i) i = islandParent[(size_t)i] = islandParent[(size_t)islandParent[(size_t)i]];
        return i;
    };
    islandHeld.assign((size_t)n, 0);
    for (const Contact2D& c : previous) {
        const bool ma = member(c.a), mb = c.b >= 0 && member(c.b);
        if (ma && mb) {
            const int ra = root(c.a), rb = root(c.b);
            if (ra != rb) islandParent[(size_t)std::max(ra, rb)] = std::min(ra, rb);
        } else if (ma) {
            islandHeld[(size_t)c.a] = 1;
        } else if (mb) {
            islandHeld[(size_t)c.b] = 1;
        }
    }
    // Bit 0 every body still, bit 1 held, bit 2 pulled.
    islandFlags.assign((size_t)n, 1);
    for (int i = 0; i < n; i++) {
        if (!member(i)) continue;
        CPhysicObject2D* b = dynamics[i];
        const SolverBody2D& s = bodies[(size_t)i];
        // The rest test on the speeds the body leaves with, at a point 0.1 R (ball) or 0.03 R
        // (outline) from its origin; a body whose speed still changes (speeding up) is not still.
        const float k = (b->shape == 1 ? 0.1f : 0.03f) * b->R;
        const float ux = s.vx, uy = s.vy - s.w * k;
        const float change = std::fabs(s.vx - b->vx) + std::fabs(s.vy - b->vy);
        const bool still = len(ux, uy) <= levelMove && std::fabs(s.w * b->mass) <= levelTurn &&
                           change <= 0.01f * std::fabs(gravity) * h + 1e-6f;
        bool ready = false;
        if (!still) b->restCount = 1;
        else if (b->restCount > 0) b->restCount--;
        else ready = true;
        unsigned char& f = islandFlags[(size_t)root(i)];
        if (!ready) f &= (unsigned char)~1;
        if (islandHeld[(size_t)i]) f |= 2;
        if (s.pulled) f |= 4;
    }
    int group = 0;
    for (int i = 0; i < n; i++) {
        if (!member(i)) continue;
        const int r = root(i);
        const unsigned char f = islandFlags[(size_t)r];
        if (!(f & 1) || ((f & 4) && !(f & 2))) continue;
        if (r == i) group = ++restGroups;
        CPhysicObject2D* b = dynamics[i];
        b->restGroup = r == i ? group : dynamics[r]->restGroup;
        freeze(b);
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

        // Free bodies: a resting body stays frozen until something wakes it.
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* b = dynamics[i];
            b->touched = 0;
            b->ow = b->w;
            b->ox = b->x;
            b->oy = b->y;
            b->stepMark = 0;
            if (b->jointed) continue;
            if (b->resting) freeze(b);
            else integrate(b, h);
        }

        // Joint sets.
        for (int s = 0; s < nbJointSets && s < MAX_SETS; s++)
            if (nbJoints[s] > 0) solveJointSet(s, h);

        // Forces.
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* b = dynamics[i];
            b->aw = 0.0f;
            if (b->resting) {
                b->ax = b->ay = 0.0f;
            } else {
                b->ax = b->fx * perCall;
                b->ay = b->fy * perCall - gravity;
            }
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

        // Contacts: every pair once, solved together (impulses equal and opposite), then the
        // islands at rest are frozen.
        gatherContacts();
        solveContacts(h);
        restIslands(h);
    }
}
