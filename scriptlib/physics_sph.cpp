// The fluid particles of an environment's world, as the scripts size, fill, read, push and draw
// them; the world's own step moves them. Every built-in needs the environment's world ("Parameters
// not initialized." under its name, -1, otherwise); a particle number outside the pool, or an empty
// pool, is passed over.
#include "scriptlib/physics_env.h"

#include "fx/quickballs.h"
#include "physics/physic.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/physics_internal.h"

#include <cmath>

using namespace physicsbuiltins;

namespace {

// The world of the environment in argument 0, waited for; null after raising the error.
CPhysic* worldArg(const char* fn, const Variable* a) {
    // The wait comes after the null test because it needs both a scene and a world. Since w can
    // only be non-null when z is, WaitEnvPhysic is not reached with a null scene. Callers touch
    // the particles only after this returns, so the wait covers their reads and writes.
    ZOR* z = ActualScene;
    CPhysic* w = z ? EnvWorld(z, a[0].intValue) : nullptr;
    if (!w) {
        ScriptRuntimeError(fn, NOT_INIT);
        return nullptr;
    }
    WaitEnvPhysic(z, a[0].intValue);
    return w;
}

// Particle n of the pool, or null when there is none.
CPhysicParticle* particle(CPhysic* w, int n) {
    // With a pool of 100, numbers 0 to 99 give a particle, while -1 and 100 give null. An inactive
    // particle is still returned, so callers that care must test Alive themselves.
    return w->Particles && n >= 0 && n < w->nParticles ? &w->Particles[n] : nullptr;
}

// Calls f on the particles that are active at this moment. Inactive slots are not visited, and
// nothing here hands them the setting later.
template <class F>
void eachActive(CPhysic* w, F f) {
    for (int i = 0; i < w->nParticles; i++)
        if (w->Particles[i].Alive) f(w->Particles[i]);
}

// Shared body of the two add built-ins. The viscosity variant takes one more float in a[4], which
// shifts the flag from a[4] to a[5]. The flag is true for exactly 1.
int add(const char* fn, Variable* a, bool withViscosity) {
    CPhysic* w = worldArg(fn, a);
    if (!w) return -1;
    CVector p = argVector(a[1]), v = argVector(a[2]);
    // The add's own result is not the built-in's: a full pool or a refused value adds nothing.
    if (withViscosity) w->ParticlesAdd(p, v, a[3].floatValue, a[4].floatValue, a[5].intValue == 1);
    else w->ParticlesAdd(p, v, a[3].floatValue, a[4].intValue == 1);
    return 0;
}

// Step must be at least 1, or the loop would not advance. It counts slots, not active particles:
// with 10 particles and a step of 3 it looks at 0, 3, 6 and 9, and an inactive slot among them is
// not replaced by its neighbour.
int quickBalls(const char* fn, Variable* a, int step) {
    CPhysic* w = worldArg(fn, a);
    if (!w) return -1;
    const float R = a[1].floatValue;
    for (int i = 0; i < w->nParticles; i += step) {
        const CPhysicParticle& P = w->Particles[i];
        if (P.Alive && quickballAdd(P.Pos.x, P.Pos.y, P.Pos.z, R) < 0) break;  // the store is full
    }
    return 0;
}

}  // namespace

int script_init_particles(Variable* a) {
    CPhysic* w = worldArg("initParticles", a);
    if (!w) return -1;
    // An existing pool is kept whatever size is asked for, so a script must free it before it can
    // choose another size.
    if (w->nParticles == 0) w->ParticlesInit(a[1].intValue);
    return 0;
}

int script_free_particles(Variable* a) {
    CPhysic* w = worldArg("freeParticles", a);
    if (!w) return -1;
    if (w->nParticles != 0) w->ParticlesFree();
    return 0;
}

int script_reset_particles(Variable* a) {
    CPhysic* w = worldArg("resetParticles", a);
    if (!w) return -1;
    // The pool keeps its size; only these four fields are reset. Age, Push, PushKeeps and
    // UseGravity keep their earlier values.
    for (int i = 0; i < w->nParticles; i++) {
        CPhysicParticle& P = w->Particles[i];
        P.Alive = false;
        P.YDep = true;
        P.Pos = vec(0, 0, 0);
        P.Velocity = vec(0, 0, 0);
    }
    return 0;
}

int script_init_particles_bounds(Variable* a) {
    CPhysic* w = worldArg("initParticlesBounds", a);
    if (!w) return -1;
    w->GridDim[0] = a[1].intValue;
    w->GridDim[1] = a[2].intValue;
    w->GridDim[2] = a[3].intValue;
    return 0;
}

int script_add_particle(Variable* a) { return add("addParticle", a, false); }
int script_add_particle_visc(Variable* a) { return add("addParticleVisc", a, true); }

int script_set_iter_particles(Variable* a) {
    CPhysic* w = worldArg("setIterParticles", a);
    if (!w) return -1;
    // Despite the built-in's name, this is a float stored in ParticleDt; the integer ParticleIter
    // is set by setInteractionParticles.
    w->ParticleDt = a[1].floatValue;
    return 0;
}

int script_set_interaction_particles(Variable* a) {
    CPhysic* w = worldArg("setInteractionParticles", a);
    if (!w) return -1;
    w->ParticleStep = a[1].floatValue;
    w->ParticleIter = a[2].intValue;
    return 0;
}

int script_set_interaction_mul_particles(Variable* a) {
    CPhysic* w = worldArg("setInteractionMulParticles", a);
    if (!w) return -1;
    w->InteractionMul = a[1].floatValue;
    // A negative value selects a very high limit: -1 stores 1000000, while 0 is kept as 0 and 5 as
    // 5.
    w->InteractionSat = a[2].floatValue >= 0.0f ? a[2].floatValue : 1000000.0f;
    return 0;
}

int script_set_viscosity_particles(Variable* a) {
    CPhysic* w = worldArg("setViscosityParticles", a);
    if (!w) return -1;
    w->ParticleViscosity = a[1].floatValue;
    w->ViscosityIn = a[2].floatValue;
    w->ViscosityOut = a[3].floatValue;
    return 0;
}

int script_set_sph_particles(Variable* a) {
    CPhysic* w = worldArg("setSPHParticles", a);
    if (!w) return -1;
    // The first value goes through a method, and the other two are plain stores made after it, so
    // they are what the world holds on return.
    w->SetConstantsSPH(a[1].floatValue);
    w->RestDensity = a[2].floatValue;
    w->Pressure = a[3].floatValue;
    return 0;
}

int script_set_wind_particles(Variable* a) {
    CPhysic* w = worldArg("setWindParticles", a);
    if (!w) return -1;
    const bool on = a[1].intValue == 1;
    const CVector wind = argVector(a[2]);
    eachActive(w, [&](CPhysicParticle& P) {
        // Switching off clears only the flag: the vector argument is ignored and Push keeps its
        // last value.
        P.PushKeeps = on;
        if (on) P.Push = wind;
    });
    return 0;
}

int script_set_gravity_particles(Variable* a) {
    CPhysic* w = worldArg("setGravityParticles", a);
    if (!w) return -1;
    const bool on = a[1].intValue == 1;
    eachActive(w, [&](CPhysicParticle& P) { P.UseGravity = on; });
    return 0;
}

int script_set_push_particles(Variable* a) {
    CPhysic* w = worldArg("setPushParticles", a);
    if (!w) return -1;
    const CVector push = argVector(a[3]);
    // The range includes its start but not its end, and is clipped to the pool. With 100
    // particles, -5 to 10 covers 0 to 9, 90 to 200 covers 90 to 99, and 20 to 10 covers none.
    const int from = a[1].intValue < 0 ? 0 : a[1].intValue;
    for (int i = from; i < a[2].intValue && i < w->nParticles; i++)
        if (w->Particles[i].Alive) w->Particles[i].Push = push;
    return 0;
}

int script_set_push_all_particles(Variable* a) {
    CPhysic* w = worldArg("setPushAllParticles", a);
    if (!w) return -1;
    const CVector push = argVector(a[1]);
    // Unlike setWindParticles, this leaves PushKeeps as it was.
    eachActive(w, [&](CPhysicParticle& P) { P.Push = push; });
    return 0;
}

int script_push_particles(Variable* a) {
    CPhysic* w = worldArg("pushParticles", a);
    if (!w) return -1;
    const CVector p = argVector(a[1]);
    // The test avoids a division by zero. A radius of zero or less pushes nothing, as r is never
    // below it. With R = 2 and force 4, k is 2, and a particle 0.5 away along x gets 0.5 x 2 x 1.5
    // = 1.5. The push is zero at the centre, peaks at half the radius and fades to zero at the
    // edge; a negative force pulls inwards.
    const float R = a[2].floatValue, k = R != 0.0f ? a[3].floatValue / R : 0.0f;
    // Every particle, active or not: d x (force / R) x (R - r) inside the sphere of radius R.
    for (int i = 0; i < w->nParticles; i++) {
        CPhysicParticle& P = w->Particles[i];
        const CVector d = vec(P.Pos.x - p.x, P.Pos.y - p.y, P.Pos.z - p.z);
        const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The push replaces the old one instead of adding to it, so where two calls overlap the
        // later one wins. Particles outside the sphere keep theirs.
        if (r < R) P.Push = vec(d.x * k * (R - r), d.y * k * (R - r), d.z * k * (R - r));
    }
    return 0;
}

int script_quickball_env_physic_add(Variable* a) { return quickBalls("quickballEnvPhysicAdd", a, 1); }

int script_quickball_env_physic_step_add(Variable* a) {
    // Zero and negative steps become 1, which keeps the loop in quickBalls moving forward.
    return quickBalls("quickballEnvPhysicStepAdd", a, a[2].intValue > 0 ? a[2].intValue : 1);
}

int script_get_particles_xyz(Variable* a) {
    CPhysic* w = worldArg("getParticlesXYZ", a);
    if (!w) return -1;
    // For a number outside the pool a[2] is left as it was and the result is still 0, so the
    // script cannot tell from the return value.
    if (CPhysicParticle* P = particle(w, a[1].intValue)) putVector(a[2], P->Pos);
    return 0;
}

int script_set_particles_xyz(Variable* a) {
    CPhysic* w = worldArg("setParticlesXYZ", a);
    if (!w) return -1;
    // Only the position changes; the velocity is kept, and an inactive particle is moved without
    // being activated.
    if (CPhysicParticle* P = particle(w, a[1].intValue)) P->Pos = argVector(a[2]);
    return 0;
}

int script_get_particles_vit_xyz(Variable* a) {
    CPhysic* w = worldArg("getParticlesVitXYZ", a);
    if (!w) return -1;
    if (CPhysicParticle* P = particle(w, a[1].intValue)) putVector(a[2], P->Velocity);
    return 0;
}

int script_set_particles_vit_xyz(Variable* a) {
    CPhysic* w = worldArg("setParticlesVitXYZ", a);
    if (!w) return -1;
    if (CPhysicParticle* P = particle(w, a[1].intValue)) P->Velocity = argVector(a[2]);
    return 0;
}

int script_get_particles_active(Variable* a) {
    CPhysic* w = worldArg("getParticlesActive", a);
    if (!w) return -1;
    const CPhysicParticle* P = particle(w, a[1].intValue);
    // A 0 means either an inactive particle or a number outside the pool.
    return P && P->Alive ? 1 : 0;
}

int script_set_particles_active(Variable* a) {
    CPhysic* w = worldArg("setParticlesActive", a);
    if (!w) return -1;
    // Exactly 1 activates; other values deactivate. Position, velocity and age are left as they
    // stand, so a reactivated slot resumes with its old ones unless the script sets them.
    if (CPhysicParticle* P = particle(w, a[1].intValue)) P->Alive = a[2].intValue == 1;
    return 0;
}

int script_set_particles_dependency(Variable* a) {
    CPhysic* w = worldArg("setParticlesDependency", a);
    if (!w) return -1;
    if (CPhysicParticle* P = particle(w, a[1].intValue)) P->YDep = a[2].intValue == 1;
    return 0;
}

float script_get_particles_time(Variable* a) {
    CPhysic* w = worldArg("getParticlesTime", a);
    if (!w) return -1.0f;
    const CPhysicParticle* P = particle(w, a[1].intValue);
    // A number outside the pool reads as 0, the same as a particle whose age is zero; only a
    // missing world gives -1.
    return P ? P->Age : 0.0f;
}

int script_set_particles_time(Variable* a) {
    CPhysic* w = worldArg("setParticlesTime", a);
    if (!w) return -1;
    if (CPhysicParticle* P = particle(w, a[1].intValue)) P->Age = a[2].floatValue;
    return 0;
}
