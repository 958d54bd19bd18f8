// Contact resolution, per body: the wake pass, the contact pass (the body's contacts kept for the
// contact solve, fluid pull and buoyancy on its own force) and the time pass (the position
// correction the solve found). Each body writes only its own fields and its own list of found
// contacts; other bodies receive only the one-way flags.
#include "physics/physic.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "physics/boxtables.h"

#include <cmath>
#include <cstring>

namespace {

// Fast reciprocal square root refined by one Newton step.
float invSqrt1(float x)
{
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    i = 0x5F3759DF - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    return y * (1.5f - 0.5f * x * y * y);
}

CVector normalise1(const CVector& v)
{
    float l2 = v.Norme2();
    return l2 > 0.0f ? vscale(v, invSqrt1(l2)) : v;
}

}  // namespace

void CPhysic::recordEvent(int slot, int kind, const CVector& p, int body, int other, float speed)
{
    if (!EventsEnabled) return;
    CCollisionEvent* e = SlotEvents[slot].InsertLast();
    e->kind = (unsigned char)kind;
    e->flags = (unsigned char)(1 | (f_abs(speed) < 0.1f ? 4 : 0));
    e->point = p;
    e->body = body;
    e->other = other;
    e->speed = speed;
}

namespace {

// Moves the contacts the last test appended to the slot's list (after `mark`, the list's last node
// before the test; null: from its first) into `out`, merged where two lie together and at most
// `keep` of them, spread over their area.
void keepContacts(const CList<CContactPoint>& list, const CElement<CContactPoint>* mark, int keep, float merge,
                  std::vector<CContactPoint>& out)
{
    const size_t from = out.size();
    for (const CElement<CContactPoint>* e = mark ? mark->next : list.first; e; e = e->next) {
        const CContactPoint& c = e->data;
        bool merged = false;
        // Two contacts at one place along one normal (a point on a border found by two faces or
        // two tree leaves) are one: the deeper is kept. Long lists are only spread.
        if (out.size() - from < 64)
            for (size_t k = from; k < out.size() && !merged; k++)
                if (vdist2(out[k].point, c.point) < merge * merge && vdot(out[k].normal, c.normal) > 0.99f) {
                    if (c.depth > out[k].depth) out[k] = c;
                    merged = true;
                }
        if (!merged) out.push_back(c);
    }
    const int n = (int)(out.size() - from);
    if (n <= keep) return;
    std::vector<CVector> p((size_t)n);
    std::vector<float> d((size_t)n);
    CVector normal = vmake(0, 0, 0);
    for (int k = 0; k < n; k++) {
        p[(size_t)k] = out[from + (size_t)k].point;
        d[(size_t)k] = out[from + (size_t)k].depth;
        normal = vadd(normal, out[from + (size_t)k].normal);
    }
    std::vector<int> chosen((size_t)keep);
    const int m = SpreadPoints(p.data(), d.data(), n, unit(normal), keep, chosen.data());
    std::vector<CContactPoint> kept((size_t)m);
    for (int k = 0; k < m; k++) kept[(size_t)k] = out[from + (size_t)chosen[(size_t)k]];
    out.resize(from);
    out.insert(out.end(), kept.begin(), kept.end());
}

}  // namespace

void CPhysic::ProcessBodyCollisions(int body, int slot)
{
    ensureCandidates();
    CPhysicObject* B = Objects[body];
    CList<CContactPoint>& list = Contacts[slot];
    std::vector<CContactPoint>& out = found[(size_t)body];
    out.clear();
    B->ContactBits = 0;
    emptyContacts(slot);
    const float merge = 1e-3f * (1.0f + B->Radius);

    // Bodies: each candidate pair once, by the body that owns it (ownsPair), in height order.
    bool bodyContact = false;
    if (!B->Sleeping && B->NoCollide == 0) {
        for (int o : nearByHeight[(size_t)body]) {
            if (TestPairC(o, body)) continue;
            const CPhysicObject* O = Objects[o];
            if (O->Jointed && O->Group == B->Group) continue;
            if (!ownsPair(body, o)) continue;
            const CElement<CContactPoint>* mark = list.last;
            if (IsObj1CollidingObj2(body, o, 1, slot)) {
                bodyContact = true;
                keepContacts(list, mark, 4, merge, out);
            }
        }
        if (bodyContact) {
            B->nContacts++;
            B->ContactBits += 2;
        }
    }

    // Planes and meshes; only water (a negative restitution) holds nothing.
    bool staticContact = false;
    if (B->CollideStatic && !B->Sleeping) {
        for (int i = 0; i < nPlans; i++) {
            if (!(PlanResponse[i] >= 0.0f)) continue;
            const CElement<CContactPoint>* mark = list.last;
            if (IsObjCollidingPlane(body, i, 1, slot)) {
                staticContact = true;
                keepContacts(list, mark, 4, merge, out);
            }
        }
        for (int i = 0; i < nMeshes; i++) {
            if (!(Meshes[i].Response >= 0.0f)) continue;
            const CElement<CContactPoint>* mark = list.last;
            if (IsObjCollidingMesh(body, &Meshes[i], 1, slot)) {
                staticContact = true;
                keepContacts(list, mark, 6, merge, out);
            }
        }
        if (staticContact) B->ContactBits += 1;
    }

    // Fluid bodies: cohesion, drag and thermal lift.
    if (B->Fluid && !B->Sleeping) {
        for (int k = 0; k < nObjects; k++) {
            const int o = HeightOrder[k].index;
            if (o == body || !Objects[o]->Fluid) continue;
            const CPhysicObject* O = Objects[o];
            CVector d = vsub(O->Position, B->Position);
            float L = d.Norme2() > 0.0f ? std::sqrt(d.Norme2()) : 0.0f;
            if (L < FluidRange * B->Radius && L > B->Radius + O->Radius)
                B->Force = vadd(B->Force, vscale(d, 0.035f * B->Viscosity / (Dt * L) / L));
        }
        B->Force = vsub(B->Force, vscale(B->Velocity, FluidDrag / Dt));
        B->Force.y += 0.1f * (AmbientTemperature - B->Temperature) / Dt;
    }

    // Buoyancy under water planes and water meshes.
    if (!B->Sleeping) {
        // The floating face: the box axis nearest the vertical. A body without a box tree floats
        // on its bounding sphere's cross-section and does not rock.
        float A = B->Radius * B->Radius;
        CVector g = vmake(0, 0, 0);
        if (const CPOB* r = B->Pob) {
            CVector ax[3] = {vmulPoint(r->axis1, B->Orientation), vmulPoint(r->axis2, B->Orientation),
                             vmulPoint(r->axis3, B->Orientation)};
            for (int k = 0; k < 3; k++) {
                const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
                if (f_abs(ax[k].y) > f_abs(ax[k1].y) && f_abs(ax[k].y) > f_abs(ax[k2].y)) {
                    const int lo = k1 < k2 ? k1 : k2, hi = k1 < k2 ? k2 : k1;
                    A = r->upper[lo] * r->upper[hi];
                    g = vadd(ax[lo], ax[hi]);
                    break;
                }
            }
        }
        const float speed = length(B->Velocity);
        auto rocking = [&](float depth) {
            float s = speed < 2.0f ? depth * 0.05f * speed : depth * 0.1f;
            s = B->Radius > 0.0f ? s / B->Radius : 0.0f;
            return vscale(normalise1(g), s);
        };
        auto damp = [&](float e) {
            float k = -0.1f * e;
            if (k > 1.0f) k = 1.0f;
            float f = 0.999f - 0.0075f * k;
            B->Velocity = vscale(B->Velocity, f);
            B->Omega = vscale(B->Omega, f);
        };
        for (int i = 0; i < nPlans; i++) {
            if (!(PlanResponse[i] < 0.0f)) continue;
            float h = Plans[i].Distance(B->Position);
            if (h <= 0.0f) continue;
            float depth = h < B->Radius ? h : B->Radius;
            float F = depth * -4.0f * A / Dt;
            CVector gp = rocking(depth);
            B->ContactBits |= 4;
            B->Force.y += F;
            B->Torque.x -= gp.z * F;
            B->Torque.z += gp.x * F;
            damp(PlanResponse[i]);
        }
        for (int i = 0; i < nMeshes; i++) {
            const CCollisionMesh& mesh = Meshes[i];
            if (!(mesh.Response < 0.0f) || !mesh.Object) continue;
            const CObject3D* obj = mesh.Object;
            const CVector& P = B->Position;
            CVector top = vmake(P.x, P.y - 100.0f, P.z), bottom = vmake(P.x, P.y + 100.0f, P.z);
            for (int f = 0; f < obj->nFaces; f++) {
                const CFace& F = obj->Faces[f];
                // The face's world box as the collision mesh keeps it: centre (mp0.x, mp0.y,
                // mp1.x), half sizes (mp1.y, mp2.x, mp2.y).
                if (!(f_abs(F.mp0.x - P.x) < F.mp1.y && f_abs(F.mp1.x - P.z) < F.mp2.y)) continue;
                CVector hit;
                if (!SegmentCrossesFace(top, bottom, &F, &hit)) continue;
                if (hit.x == top.x && hit.y == top.y && hit.z == top.z) continue;
                if (P.y - hit.y > 0.0f) {
                    float depth = (P.y - hit.y) * f_abs(F.NormCalc.y);
                    if (depth > B->Radius) depth = B->Radius;
                    CVector lift = vscale(F.NormCalc, A * depth / Dt);
                    B->ContactBits |= 4;
                    B->Force = vadd(B->Force, lift);
                    B->Torque = vadd(B->Torque, vcross(rocking(depth), lift));
                    damp(mesh.Response);
                }
                break;
            }
        }
    }
}

void CPhysic::ProcessBodyStateUpdate(int body, int slot)
{
    ensureCandidates();
    CPhysicObject* B = Objects[body];
    if (B->Sleeping) {
        for (int i = 0; i < nMeshes; i++)
            if (Meshes[i].Object && Meshes[i].Object->Modified && IsObjCollidingMesh(body, &Meshes[i], 0, slot))
                B->WakeUp.store(true, std::memory_order_relaxed);
        return;
    }
    if (!(B->Velocity.Norme2() > CONSTANT_STATIC_VELOCITY_SQUARE || B->Omega.Norme2() > CONSTANT_STATIC_TORQUE_SQUARE ||
          B->Push.Norme2() > SMALLF))
        return;
    for (int j : nearBySlot[body]) {
        CPhysicObject* O = Objects[j];
        if (!O->Sleeping) continue;
        if (B->Jointed && O->Jointed && B->Group == O->Group) continue;
        if (IsObj1CollidingObj2(body, j, 0, slot)) O->WakeUp.store(true, std::memory_order_relaxed);
    }
}

void CPhysic::ProcessBodyTime(int body, int slot)
{
    (void)slot;
    // The position correction the contact solve found: it moves the body out of what it sank
    // into without giving it speed.
    CPhysicObject* B = Objects[body];
    if (body < (int)sweptBack.size() && sweptBack[(size_t)body].set) {
        B->Position = sweptBack[(size_t)body].to;
        sweptBack[(size_t)body].set = false;
    }
    if (B->Sleeping || body >= (int)bodies.size()) return;
    const SolverBody& s = bodies[(size_t)body];
    const CVector pv = vmake(s.pv.x, s.pv.y, s.pv.z), pw = vmake(s.pw.x, s.pw.y, s.pw.z);
    if (pv.Norme2() == 0.0f && pw.Norme2() == 0.0f) return;
    B->Position = vadd(B->Position, vscale(pv, Dt));
    IntegrateOrientation(B->Q, pw, Dt);
}
