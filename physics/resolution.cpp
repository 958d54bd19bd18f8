// Contact resolution, per body: the wake pass, the contact pass (impulses turned into forces for
// the next integration, events, fluid pull and buoyancy) and the time pass (resting re-placement
// and push-out). Each body writes only its own fields; other bodies are read through the
// copies the step took (Velocities, Omegas) and receive only the one-way flags.
#include "physics/physic.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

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

float length(const CVector& v)
{
    float l2 = v.Norme2();
    return l2 > 0.0f ? std::sqrt(l2) : 0.0f;
}

// The friction-turned impulse direction: n minus the scaled tangential velocity, normalised.
CVector frictionDirection(const CVector& v, float vn, const CVector& n, float mu)
{
    CVector t = vsub(v, vscale(n, vn));
    if (t.Norme2() > 1.0f) t = normalise1(t);
    t = vscale(t, mu);
    return normalise1(vsub(n, t));
}

// (Ii(r x n) x r) . d, the angular term of an impulse denominator.
float angularTerm(const CMatrix& Iinv, const CVector& r, const CVector& n, const CVector& d)
{
    return vdot(vcross(vmulPoint(vcross(r, n), Iinv), r), d);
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

void CPhysic::ProcessBodyCollisions(int body, int slot)
{
    ensureCandidates();
    CPhysicObject* B = Objects[body];
    CList<CContactPoint>& list = Contacts[slot];
    B->ContactBits = 0;
    list.Free();

    bool bodyContact = false;
    if (!B->Sleeping && B->NoCollide == 0) {
        // The bodies of the pair set, in height order.
        for (int o : nearByHeight[body]) {
            if (!Bits[o * MAX_STEPPED + body] || BitsC[o * MAX_STEPPED + body].load(std::memory_order_relaxed)) continue;
            const CPhysicObject* O = Objects[o];
            if (O->Jointed && O->Group == B->Group) continue;
            if (IsObj1CollidingObj2(body, o, 1, slot)) {
                bodyContact = true;
            } else {
                BitsC[body * MAX_STEPPED + o].store(1, std::memory_order_relaxed);
                BitsC[o * MAX_STEPPED + body].store(1, std::memory_order_relaxed);
            }
        }
        if (bodyContact) {
            B->nContacts++;
            B->ContactBits += 2;
        }
    }
    const int nb = list.count;

    bool staticContact = false;
    if (B->CollideStatic && !B->Sleeping) {
        for (int i = 0; i < nPlans; i++)
            if (PlanResponse[i] >= 0.0f && IsObjCollidingPlane(body, i, 1, slot)) staticContact = true;
        for (int i = 0; i < nMeshes; i++)
            if (Meshes[i].Response > 0.0f && IsObjCollidingMesh(body, &Meshes[i], 1, slot)) staticContact = true;
        if (staticContact) B->ContactBits += 1;
    }
    const int ns = list.count - nb;

    if (bodyContact || staticContact) {
        B->Support = nullptr;
        const CVector vB = B->Velocity;
        for (CElement<CContactPoint>* e = list.first; e; e = e->next) {
            const CContactPoint& c = e->data;
            const CVector& n = c.normal;
            const CVector r1 = vsub(c.point, B->Position);
            auto correctDisplacement = [&]() {
                float dn = vdot(B->Displacement, n);
                if (dn < 0.0f) B->Displacement = vsub(B->Displacement, vscale(n, dn));
            };
            auto applyImpulse = [&](const CVector& m, float j, int count) {
                CVector J = vscale(m, j / (Dt * (float)count));
                B->Force = vadd(B->Force, J);
                B->Torque = vadd(B->Torque, vcross(r1, J));
            };
            if (c.kind == 1 || c.kind == 3) {
                const bool plane = c.kind == 1;
                const int which = plane ? c.index : c.index / 16384;
                if (plane ? (which < 0 || which >= nPlans) : (which < 0 || which >= nMeshes)) continue;
                const float e_ = plane ? PlanResponse[which] : Meshes[which].Response;
                const float mu = plane ? PlanFriction[which] : Meshes[which].Friction;
                if (e_ < 0.0f) continue;
                correctDisplacement();
                CVector vP = vadd(vB, vcross(B->Omega, r1));
                float vn = vdot(vP, n);
                if (vn >= 0.0f || vn == -SMALLF) continue;
                const int evKind = plane ? 2 : 3;
                if (vn > -SMALLF) {
                    B->Force.Init(0, 0, 0);
                    B->Torque.Init(0, 0, 0);
                    recordEvent(slot, evKind, c.point, body, which, vn);
                    continue;
                }
                CVector m = frictionDirection(vP, vn, n, mu);
                float K = angularTerm(B->InertiaInvWorld, r1, n, n) + B->InvMass * vdot(m, n);
                // An immovable body (no inverse mass or inertia) takes no impulse.
                if (!(K > 0.0f)) continue;
                float j = -(1.0f + e_) * vn / K;
                recordEvent(slot, evKind, c.point, body, which, vn);
                applyImpulse(m, j, ns);
            } else if (c.kind == 2) {
                const int o = c.index;
                if (o < 0 || o >= nObjects) continue;
                CPhysicObject* O = Objects[o];
                correctDisplacement();
                if (O->Position.y > B->Position.y) B->Support = O;
                const float e_ = O->Restitution, mu = O->Friction;
                if (O->Moving) {
                    if (O->Jointed) O->Touched.store(1, std::memory_order_relaxed);
                    const CVector r2 = vsub(c.point, O->Position);
                    CVector v = vsub(vadd(vB, vcross(B->Omega, r1)), vadd(Velocities[o], vcross(Omegas[o], r2)));
                    float vn = vdot(v, n);
                    if (vn >= -SMALLF) continue;
                    CVector m = frictionDirection(v, vn, n, mu);
                    float K = angularTerm(B->InertiaInvWorld, r1, n, n) + angularTerm(O->InertiaInvWorld, r2, n, m) +
                              (B->InvMass + O->InvMass) * vdot(m, n);
                    if (!(K > 0.0f)) continue;
                    float j = -(1.0f + e_) * vn / K;
                    recordEvent(slot, 1, c.point, body, o, vn);
                    applyImpulse(m, j, nb);
                } else {
                    CVector vP = vadd(vB, vcross(B->Omega, r1));
                    float vn = vdot(vP, n);
                    if (vn >= 0.0f || vn == -SMALLF) continue;
                    if (vn > -SMALLF) {
                        B->Force.Init(0, 0, 0);
                        B->Torque.Init(0, 0, 0);
                        continue;
                    }
                    CVector m = frictionDirection(vP, vn, n, mu);
                    float K = angularTerm(B->InertiaInvWorld, r1, n, n) + B->InvMass * vdot(m, n);
                    if (!(K > 0.0f)) continue;
                    float j = -(1.0f + e_) * vn / K;
                    recordEvent(slot, 1, c.point, body, o, vn);
                    applyImpulse(m, j, nb);
                }
            }
        }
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
        if (!Bits[j * MAX_STEPPED + body]) continue;
        CPhysicObject* O = Objects[j];
        if (!O->Sleeping) continue;
        if (B->Jointed && O->Jointed && B->Group == O->Group) continue;
        if (IsObj1CollidingObj2(body, j, 0, slot)) O->WakeUp.store(true, std::memory_order_relaxed);
    }
}

void CPhysic::ProcessBodyTime(int body, int slot)
{
    CPhysicObject* B = Objects[body];
    if ((B->ContactBits & 2) && !B->Sleeping && B->Support) {
        float d = length(vsub(B->Predicted, B->PrevPosition));
        float f = d < SMALLF2 ? 0.3f : length(B->Displacement) / d;
        if (f > 1.0f) f = 1.0f;
        if (f < SMALLF) {
            B->Velocity.Init(0, 0, 0);
            B->Omega.Init(0, 0, 0);
        } else {
            f = f * 0.4285714f + 0.5714286f;
        }
        if (f < 0.2f) f = 0.2f;
        B->Position = vadd(B->PrevPosition, vscale(B->Displacement, f));
        B->Q.Slerp(&B->PrevQ, &B->LastQ, f);
    }
    if (Bits[body * (MAX_STEPPED + 1)] && (B->ContactBits & 1)) {
        CList<CContactPoint>& list = Contacts[slot];
        // Out of a plane or mesh by a twentieth of the summed depths of its contacts.
        auto pushOut = [&]() {
            float D = 0.0f;
            CVector N = vmake(0, 0, 0);
            for (CElement<CContactPoint>* e = list.first; e; e = e->next) {
                D += f_abs(e->data.depth);
                N = vadd(N, vscale(e->data.normal, e->data.depth));
            }
            if (D > SMALLF) B->Position = vadd(B->Position, vscale(normalise1(N), 0.05f * D));
        };
        for (int i = 0; i < nPlans; i++) {
            if (!(PlanResponse[i] > 0.0f)) continue;
            list.Free();
            if (IsObjCollidingPlane(body, i, 1, slot)) pushOut();
        }
        for (int i = 0; i < nMeshes; i++) {
            if (!(Meshes[i].Response > 0.0f)) continue;
            list.Free();
            if (IsObjCollidingMesh(body, &Meshes[i], 1, slot)) pushOut();
        }
        list.Free();
    }
}
