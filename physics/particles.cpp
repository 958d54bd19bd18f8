// Fluid particles by smoothed-particle hydrodynamics: the pool, the grid that finds neighbours
// within the smoothing radius h, the density, pressure-gradient and viscosity passes on four
// particle threads (each owning a quarter of the pool), and the particle stage of a sub-step with
// its two collision passes against planes, meshes and bodies.
//
// Threads: the four threads live for one step (started when the grid is built, joined at the
// step's end); with PhysicMultithreadToggle off the quarters run on the stepping thread. A pass is
// stored in the job states and ParticlePhase raised to 1 under particleLock; each thread sleeps
// until its job holds a pass, runs it and clears its state, and the stepping thread sleeps until
// every state is clear. The passes write only the fields of their own particles and read the
// others' positions, velocities and densities, which no pass writes.
#include "physics/physic.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <system_error>

namespace {

// A grid coordinate from its float value: NaN gives -1, huge values are clamped to the int range.
int toCell(float v)
{
    if (!(v >= -1.0f)) return -1;
    if (v >= 1073741824.0f) return 1073741824;
    return (int)v;
}

// Calls f(j, d, r) for every neighbour j of particle i: listed in the cells within KernelCells
// of i's cell, j != i, |d| < h with d = Pos i - Pos j and r = |d|.
template <class F>
void forNeighbours(const CPhysic& w, int i, F f)
{
    const CPhysicParticle& P = w.Particles[i];
    int lo[3], hi[3];
    for (int k = 0; k < 3; k++) {
        lo[k] = std::max(P.Cell[k] - w.KernelCells[k], 0);
        hi[k] = (int)std::min<int64_t>((int64_t)P.Cell[k] + w.KernelCells[k] + 1, w.GridCount[k]);
    }
    for (int z = lo[2]; z < hi[2]; z++)
        for (int y = lo[1]; y < hi[1]; y++)
            for (int x = lo[0]; x < hi[0]; x++) {
                const int cell = x + (y + z * w.GridCount[1]) * w.GridCount[0];
                for (int q = w.GridStart[(size_t)cell], end = w.GridStart[(size_t)cell + 1]; q < end; q++) {
                    const int j = w.GridParticles[(size_t)q];
                    if (j == i) continue;
                    const CVector d = vsub(P.Pos, w.Particles[j].Pos);
                    const float r2 = d.Norme2();
                    if (!(r2 < w.SphRadius2)) continue;
                    f(j, d, r2 > 0.0f ? std::sqrt(r2) : 0.0f);
                }
            }
}

}  // namespace

// ---------------------------------------------------------------------------------- the pool

void CPhysic::ParticlesInit(int n)
{
    ParticlesFree();
    if (n <= 0 || n > MAX_PARTICLES) {
        PH_Log("ParticlesInit: particle count refused", n);
        return;
    }
    CPhysicParticle* p = new (std::nothrow) CPhysicParticle[(size_t)n];
    if (!p) {
        PH_Log("ParticlesInit: out of memory", n);
        return;
    }
    Particles = p;
    nParticles = n;
}

// The record ParticlesAdd takes and fills, or -1.
static int addParticle(CPhysic& w, const CVector& pos, const CVector& vel, float mass, bool recycle)
{
    // A particle without a positive mass would take infinite speed from any force.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        PH_Log("ParticlesAdd: mass refused", mass);
        return -1;
    }
    // A position or speed that is not a number (or beyond any world) would spread through the
    // neighbour sums of every particle near it.
    for (float v : {pos.x, pos.y, pos.z, vel.x, vel.y, vel.z})
        if (!(f_abs(v) <= PHYSIC_EXTENT_MAX)) {
            PH_Log("ParticlesAdd: position or velocity refused", v);
            return -1;
        }
    int k = -1;
    for (int i = 0; i < w.nParticles && k < 0; i++)
        if (!w.Particles[i].Alive) k = i;
    if (k < 0 && recycle) {
        float oldest = 0.0f;
        for (int i = 0; i < w.nParticles; i++)
            if (w.Particles[i].Age > oldest) {
                oldest = w.Particles[i].Age;
                k = i;
            }
    }
    if (k < 0) return -1;
    CPhysicParticle& P = w.Particles[k];
    P.Pos = P.PrevPos = P.FreePos = pos;
    P.Velocity = P.PrevVelocity = P.StartVelocity = vel;
    P.Mass = mass;
    P.Age = 0.0f;
    P.Alive = true;
    P.DtScale = w.ParticleDt;
    return k;
}

bool CPhysic::ParticlesAdd(CVector& pos, CVector& vel, float mass, bool recycle)
{
    return addParticle(*this, pos, vel, mass, recycle) >= 0;
}

bool CPhysic::ParticlesAdd(CVector& pos, CVector& vel, float mass, float viscosity, bool recycle)
{
    if (!std::isfinite(viscosity)) {
        PH_Log("ParticlesAdd: viscosity refused", viscosity);
        return false;
    }
    const int k = addParticle(*this, pos, vel, mass, recycle);
    if (k < 0) return false;
    Particles[k].Viscosity = viscosity;
    return true;
}

void CPhysic::SetConstantsSPH(float h)
{
    // Below 1e-3 the kernel factor 7.64 / h^4 and the sums built on it overflow.
    if (!(h >= SPH_RADIUS_MIN && h <= SPH_RADIUS_MAX)) {
        PH_Log("SetConstantsSPH: smoothing radius outside 1e-3 to 1e5 refused", h);
        return;
    }
    SphRadius = h;
    SphRadius2 = h * h;
    SphKernel = SphKernel2 = 7.6394372f / (h * h * h * h);
}

// ---------------------------------------------------------------------------------- the passes

void CPhysic::CalculateDensityParticle(int i)
{
    CPhysicParticle& P = Particles[i];
    if (!P.Alive) return;
    const float h = SphRadius;
    float density = 0.0f;
    forNeighbours(*this, i, [&](int, const CVector&, float r) { density += SphKernel * (h - r) * P.Mass; });
    P.Density = density;
}

void CPhysic::CalculateGradientParticle(int i)
{
    CPhysicParticle& P = Particles[i];
    if (!P.Alive) return;
    const float h = SphRadius;
    CVector g = vmake(0, 0, 0);
    forNeighbours(*this, i, [&](int j, const CVector& d, float r) {
        const float dj = Particles[j].Density;
        // A neighbour at the same place gives no direction: it adds no gradient.
        if (!(dj > 0.0f) || !(r > 0.0f)) return;
        g = vadd(g, vscale(d, (1.0f / dj) * P.Mass * (h - r) * SphKernel2 / r));
    });
    P.Gradient = g;
}

void CPhysic::CalculateViscosityParticle(int i)
{
    CPhysicParticle& P = Particles[i];
    if (!P.Alive) return;
    const float h = SphRadius;
    CVector v = vmake(0, 0, 0);
    forNeighbours(*this, i, [&](int j, const CVector&, float r) {
        v = vadd(v, vscale(vsub(Particles[j].Velocity, P.Velocity), (h - r) * SphKernel2));
    });
    P.ViscosityForce = vscale(v, P.Viscosity);
}

// ---------------------------------------------------------------------------------- the threads

static void runParticlePass(PARTICLE_JOB* job, int pass)
{
    CPhysic* w = job->world;
    for (int i = job->first; i < job->end; i++) {
        if (pass == 1) w->CalculateDensityParticle(i);
        else if (pass == 2) w->CalculateGradientParticle(i);
        else w->CalculateViscosityParticle(i);
    }
}

void ThreadParticlesPhysic(void* arg)
{
    PARTICLE_JOB* job = static_cast<PARTICLE_JOB*>(arg);
    CPhysic* w = job->world;
    for (;;) {
        int pass;
        {
            std::unique_lock<std::mutex> g(w->particleLock);
            w->particleWake.wait(g, [&] {
                const int phase = w->ParticlePhase.load(std::memory_order_acquire);
                const int state = job->state.load(std::memory_order_acquire);
                return phase < 0 || (phase == 1 && state >= 1 && state <= 3);
            });
            if (w->ParticlePhase.load(std::memory_order_acquire) < 0) return;
            pass = job->state.load(std::memory_order_acquire);
        }
        runParticlePass(job, pass);
        {
            std::lock_guard<std::mutex> g(w->particleLock);
            job->state.store(0, std::memory_order_release);
        }
        w->particleDone.notify_one();
    }
}

void CPhysic::ParticlesThreads()
{
    ParticlePhase.store(0, std::memory_order_release);
    const int n = nParticles;
    for (int k = 0; k < 4; k++) {
        PARTICLE_JOB& job = ParticleJobs[k];
        job.world = this;
        job.first = (int)((int64_t)n * k / 4);
        job.end = (int)((int64_t)n * (k + 1) / 4);
        job.state.store(666, std::memory_order_release);
        particleThreadOn[k] = false;
        // With threading switched off the quarters run on the stepping thread, in order.
        if (!PhysicMultithreadToggle) continue;
        try {
            particleThreads[k] = std::thread(ThreadParticlesPhysic, static_cast<void*>(&job));
            particleThreadOn[k] = true;
        } catch (const std::system_error&) {
            // Its quarter runs on the stepping thread.
            PH_Log("ParticlesThreads: a particle thread could not start", k);
        }
    }
}

void CPhysic::ParticlesDO(int pass)
{
    {
        std::lock_guard<std::mutex> g(particleLock);
        for (int k = 0; k < 4; k++)
            if (particleThreadOn[k]) ParticleJobs[k].state.store(pass, std::memory_order_release);
        ParticlePhase.store(1, std::memory_order_release);
    }
    particleWake.notify_all();
    for (int k = 0; k < 4; k++)
        if (!particleThreadOn[k]) runParticlePass(&ParticleJobs[k], pass);
    std::unique_lock<std::mutex> g(particleLock);
    particleDone.wait(g, [&] {
        for (int k = 0; k < 4; k++)
            if (particleThreadOn[k] && ParticleJobs[k].state.load(std::memory_order_acquire) != 0) return false;
        return true;
    });
    ParticlePhase.store(0, std::memory_order_release);
}

void CPhysic::ParticlesThreadsEnd()
{
    {
        std::lock_guard<std::mutex> g(particleLock);
        ParticlePhase.store(-1, std::memory_order_release);
        ParticleExit.store(-1, std::memory_order_release);
    }
    particleWake.notify_all();
    for (int k = 0; k < 4; k++)
        if (particleThreadOn[k]) {
            particleThreads[k].join();
            particleThreadOn[k] = false;
        }
}

// ---------------------------------------------------------------------------------- the step

bool CPhysic::particleGridBuild()
{
    int64_t least = 1;
    for (int k = 0; k < 3; k++) {
        if (GridDim[k] <= 0 || GridDim[k] > MAX_GRID_CELLS) least = 0;
        else least *= GridDim[k];
        if (least > MAX_GRID_CELLS) least = 0;
    }
    if (least <= 0) {
        PH_Log("CalculateScene: particle grid size refused, particles not stepped", GridDim[0]);
        return false;
    }
    GridMin.Init(10000, 10000, 10000);
    GridMax.Init(-10000, -10000, -10000);
    for (int i = 0; i < nParticles; i++) {
        const CPhysicParticle& P = Particles[i];
        if (!P.Alive) continue;
        if (P.Pos.x > GridMax.x) GridMax.x = P.Pos.x;
        if (P.Pos.y > GridMax.y) GridMax.y = P.Pos.y;
        if (P.Pos.z > GridMax.z) GridMax.z = P.Pos.z;
        if (P.Pos.x < GridMin.x) GridMin.x = P.Pos.x;
        if (P.Pos.y < GridMin.y) GridMin.y = P.Pos.y;
        if (P.Pos.z < GridMin.z) GridMin.z = P.Pos.z;
    }
    GridMax = vadd(GridMax, vmake(4, 4, 4));
    GridMin = vsub(GridMin, vmake(4, 4, 4));
    const float lo[3] = {GridMin.x, GridMin.y, GridMin.z}, hi[3] = {GridMax.x, GridMax.y, GridMax.z};
    // Cells no smaller than the kernel radius where the fluid's extent allows (GridDim at least):
    // with a fixed count, a growing fluid put ever more particles in each searched cell and the
    // neighbour search grew with the square of the particle count. The cell total stays bounded.
    int64_t n[3];
    for (int k = 0; k < 3; k++) {
        n[k] = GridDim[k];
        const float fit = SphRadius > 0.0f ? std::floor((hi[k] - lo[k]) / SphRadius) : 0.0f;
        if (fit > (float)n[k]) n[k] = fit < (float)(MAX_GRID_CELLS / 2) ? (int64_t)fit : MAX_GRID_CELLS / 2;
    }
    while (n[0] * n[1] * n[2] > MAX_GRID_CELLS)
        for (int k = 0; k < 3; k++) n[k] = std::max<int64_t>(GridDim[k], n[k] * 3 / 4);
    for (int k = 0; k < 3; k++) GridCount[k] = (int)n[k];
    const int64_t cells = n[0] * n[1] * n[2];
    for (int k = 0; k < 3; k++) {
        CellSize[k] = (hi[k] - lo[k]) / (float)GridCount[k];
        // Rounded up: with a truncated count a radius below one cell searched the particle's own
        // cell only, and missed neighbours within h across the cell's border.
        const float kc = std::ceil(SphRadius / CellSize[k]);
        KernelCells[k] = kc >= (float)GridCount[k] ? GridCount[k] : toCell(kc);
    }
    // Numbers sorted by cell (counting sort, ascending within a cell).
    GridStart.assign((size_t)cells + 1, 0);
    GridParticles.clear();
    for (int i = 0; i < nParticles; i++) {
        CPhysicParticle& P = Particles[i];
        if (!P.Alive) {
            P.CellIndex = -1;
            continue;
        }
        const float p[3] = {P.Pos.x, P.Pos.y, P.Pos.z};
        for (int k = 0; k < 3; k++) P.Cell[k] = toCell((p[k] - lo[k]) * (float)GridCount[k] / (hi[k] - lo[k]));
        const int64_t index = (int64_t)P.Cell[0] + ((int64_t)P.Cell[1] + (int64_t)P.Cell[2] * GridCount[1]) * GridCount[0];
        P.CellIndex = (int)std::max<int64_t>(std::min<int64_t>(index, INT_MAX), INT_MIN);
        const bool inside = P.Cell[0] >= 0 && P.Cell[0] < GridCount[0] && P.Cell[1] >= 0 && P.Cell[1] < GridCount[1] &&
                            P.Cell[2] >= 0 && P.Cell[2] < GridCount[2];
        if (inside) GridStart[(size_t)index + 1]++;
        else P.CellIndex = -1;
    }
    for (int64_t c = 0; c < cells; c++) GridStart[(size_t)c + 1] += GridStart[(size_t)c];
    GridParticles.resize((size_t)GridStart[(size_t)cells]);
    std::vector<int> fill(GridStart.begin(), GridStart.end() - 1);
    for (int i = 0; i < nParticles; i++) {
        const CPhysicParticle& P = Particles[i];
        if (P.Alive && P.CellIndex >= 0) GridParticles[(size_t)fill[(size_t)P.CellIndex]++] = i;
    }
    return true;
}

void CPhysic::particleGridClear()
{
    GridParticles.clear();
    GridStart.clear();
}

void CPhysic::particlePushes()
{
    if (!(Dt > 0.0f)) return;
    for (int i = 0; i < nParticles; i++) {
        CPhysicParticle& P = Particles[i];
        if (!P.Alive) continue;
        const CVector f = vscale(P.Push, 1.0f / Dt);
        if (P.PushKeeps) {
            P.Force = vadd(P.Force, f);
        } else {
            P.Force = f;
            P.Push.Init(0, 0, 0);
        }
    }
}

void CPhysic::particleStage()
{
    if (!gridReady || nParticles <= 0 || !(ParticleStep > 0.0f) || ParticleIter <= 0) return;
    const float dtp = Dt / (float)ParticleIter;
    for (int it = 0; it < ParticleIter; it++) {
        // Free move.
        for (int i = 0; i < nParticles; i++) {
            CPhysicParticle& P = Particles[i];
            if (!P.Alive) continue;
            P.Age += Dt;
            P.Force = vadd(P.Force, P.Push);
            P.Push.Init(0, 0, 0);
            P.PrevPos = P.Pos;
            P.PrevVelocity = P.Velocity;
            P.Pos = vadd(P.Pos, vscale(P.Velocity, dtp));
            P.Velocity = vadd(P.Velocity, vscale(P.Force, dtp / P.Mass));
            P.FreePos = P.Pos;
            P.Move = vsub(P.Pos, P.PrevPos);
            if (P.Velocity.Norme2() >= CONSTANT_STATIC_VELOCITY_SQUARE) {
                // Moving again: it takes the collision response again (a particle left at rest
                // for good would pass through the floor once pressure or gravity moves it).
                P.AtRest = false;
                if (P.UseGravity) P.Force.Init(0, Gravity * P.Mass, 0);
                else P.Force.Init(0, 0, 0);
            } else {
                P.Velocity.Init(0, 0, 0);
                P.AtRest = true;
            }
        }
        ParticlesDO(1);
        ParticlesDO(2);
        ParticlesDO(3);
        // Pressure move.
        for (int i = 0; i < nParticles; i++) {
            CPhysicParticle& P = Particles[i];
            if (!P.Alive) continue;
            const float p = (P.Density - RestDensity) * Pressure;
            P.Velocity = vadd(P.Velocity, vscale(vadd(vscale(P.Gradient, p), P.ViscosityForce), dtp));
            P.Pos = vadd(P.Pos, vscale(P.Velocity, dtp));
        }
        particleCollisions(false);
        particleCollisions(true);
    }
}

// The contacts of the second pass are found on the pressure-moved segment, but the particle ends
// on its corrected free move, which may cross a plane or face that the other did not (the
// pressure pushed back where the free move went through); and a particle at rest, which skips
// that pass, keeps its free move unchecked. Either escaped the box for good. The segment from
// PrevPos to Pos is tested again and the move loses its part into every plane or face it
// crosses (at most four rounds); returns the move kept.
CVector CPhysic::keepOutside(CPhysicParticle& P)
{
    CList<CContactPoint>& contacts = Contacts[0];
    CVector move = vsub(P.Pos, P.PrevPos);
    for (int round = 0; round < 4; round++) {
        CVector s = P.PrevPos, t = P.Pos;
        for (int k = 0; k < nPlans; k++)
            if (PlanResponse[k] >= 0.0f) ParticleCollisionPlane(s, t, k, 1, 0);
        for (int m = 0; m < nMeshes; m++)
            if (Meshes[m].Response > 0.0f) ParticleCollisionMesh(s, t, m, &Meshes[m], 1, 0);
        bool moved = false;
        for (const CElement<CContactPoint>* e = contacts.first; e; e = e->next) {
            const float mn = vdot(move, e->data.normal);
            if (mn < 0.0f) {
                move = vsub(move, vscale(e->data.normal, mn));
                moved = true;
            }
        }
        contacts.Free();
        if (!moved) break;
        P.Pos = vadd(P.PrevPos, move);
    }
    return move;
}

void CPhysic::particleCollisions(bool second)
{
    CList<CContactPoint>& contacts = Contacts[0];
    for (int i = 0; i < nParticles; i++) {
        CPhysicParticle& P = Particles[i];
        if (!P.Alive || (second && P.AtRest)) continue;
        CVector a = P.PrevPos, b = P.Pos;
        int hits = 0;
        if (second) P.Hit = 0;
        for (int k = 0; k < nPlans; k++)
            if (PlanResponse[k] >= 0.0f) hits += ParticleCollisionPlane(a, b, k, 1, 0);
        for (int m = 0; m < nMeshes; m++) {
            if (!(Meshes[m].Response > 0.0f) || !ParticleCollisionMesh(a, b, m, &Meshes[m], 1, 0)) continue;
            hits++;
            if (second) continue;
            MESH_HITS& h = MeshHits[m];
            h.Count++;
            h.Hit = true;
            const CVector mid = vscale(vadd(P.PrevPos, P.Pos), 0.5f);
            h.Min.Init(std::fmin(h.Min.x, mid.x), std::fmin(h.Min.y, mid.y), std::fmin(h.Min.z, mid.z));
            h.Max.Init(std::fmax(h.Max.x, mid.x), std::fmax(h.Max.y, mid.y), std::fmax(h.Max.z, mid.z));
        }
        if (second)
            for (int k = 0; k < nObjects; k++) {
                CPhysicObject* O = Objects[k];
                CVector c = O->Position;
                if (!ParticleCollisionBall(a, b, c, O->Radius) || !ParticleCollisionProp(a, b, k, 1, 0)) continue;
                O->Sleeping = false;
                O->AwakeCount = StaticDetermination;
                hits++;
            }
        if (hits == 0) {
            contacts.Free();
            continue;
        }
        if (!second) {
            CVector d = vsub(P.Pos, P.FreePos);
            for (const CElement<CContactPoint>* e = contacts.first; e; e = e->next) {
                const CVector& n = e->data.normal;
                const float dn = vdot(d, n);
                if (dn < 0.0f) d = vsub(d, vscale(n, dn));
            }
            contacts.Free();
            P.Pos = vadd(P.FreePos, d);
            // A particle at rest skips the second pass, yet its free move may have crossed.
            if (P.AtRest) keepOutside(P);
            continue;
        }
        P.Hit = 1;
        const CVector v = P.Velocity;
        const float T = P.DtScale * Dt;
        // The direction of the impulse: the normal turned against the tangential speed.
        auto impulseDirection = [](const CVector& u, float un, const CVector& n, float mu) {
            CVector t = vsub(u, vscale(n, un));
            if (t.Norme2() > 1.0f) t.Normalise();
            t = vscale(t, mu);
            CVector m = vsub(n, t);
            m.Normalise();
            return m;
        };
        for (const CElement<CContactPoint>* e = contacts.first; e; e = e->next) {
            const CContactPoint& c = e->data;
            const CVector& n = c.normal;
            const float mn = vdot(P.Move, n);
            if (mn < 0.0f) P.Move = vsub(P.Move, vscale(n, mn));
            if (!(T > 0.0f)) continue;
            if (c.kind == 2) {
                if (c.index < 0 || c.index >= nObjects) continue;
                CPhysicObject* O = Objects[c.index];
                const CVector r = vsub(c.point, O->Position);
                const CVector u = vsub(v, vadd(O->Velocity, vcross(O->Omega, r)));
                const float un = vdot(u, n);
                if (!(un < -SMALLF)) continue;
                const CVector m = impulseDirection(u, un, n, O->Friction);
                const float K = vdot(vcross(vmulDir(vcross(r, n), O->InertiaInvWorld), r), m) +
                                (1.0f / P.Mass + O->InvMass) * vdot(m, n);
                if (!(K > 0.0f)) continue;
                const float j = -(1.0f + O->Restitution) * un / K;
                const CVector J = vscale(m, j / T);
                P.Force = vadd(P.Force, J);
                particleForce[c.index] = vsub(particleForce[c.index], J);
                particleTorque[c.index] = vadd(particleTorque[c.index], vcross(J, r));
            } else {
                float e_ = 0.0f, mu = 0.0f;
                if (c.kind == 1 && c.index >= 0 && c.index < nPlans) {
                    e_ = PlanResponse[c.index];
                    mu = PlanFriction[c.index];
                } else if (c.kind == 3 && c.index / 16384 < nMeshes) {
                    e_ = Meshes[c.index / 16384].Response;
                    mu = Meshes[c.index / 16384].Friction;
                }
                const float un = vdot(v, n);
                if (un < -SMALLF) {
                    const CVector m = impulseDirection(v, un, n, mu);
                    const float j = -(1.0f + e_) * un / (vdot(m, n) / P.Mass) / T;
                    P.Force = vadd(P.Force, vscale(m, j));
                } else if (un < 0.0f) {
                    P.Force.Init(0, 0, 0);
                }
            }
        }
        P.Pos = vadd(P.PrevPos, P.Move);
        contacts.Free();
        P.Move = keepOutside(P);
    }
}
