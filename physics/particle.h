// Fluid particles of the 3D world: one record per particle in the world's pool (allocated at once
// by CPhysic::ParticlesInit, never one by one), and the job records of the four particle threads.
#pragma once

#include "core/maths.h"

#include <atomic>

class CPhysic;

class CPhysicParticle {
public:
    CVector Pos{};
    CVector FreePos{};        // after the free move of the current sub-step
    CVector PrevPos{};        // at the start of the current sub-step
    CVector Velocity{};
    CVector PrevVelocity{};
    CVector StartVelocity{};  // as given when added
    CVector Force{};          // applied at the next sub-step
    CVector Move{};           // displacement of the sub-step, corrected by the collisions
    CVector Push{};           // external force set by callers
    int Hit = 0;            // 1 when the last collision pass hit something
    float Mass = 1.0f;
    float Age = 0.0f;
    bool Alive = false;
    bool PushKeeps = false;
    bool UseGravity = true;
    bool AtRest = false;    // fell below the rest speed; skips the second collision pass
    int Cell[3] = {0, 0, 0};
    int CellIndex = -1;     // -1 for a dead particle
    float DtScale = 1.0f;   // factor of the step time in the collision response
    bool YDep = true;       // kept for the script built-ins
    float Density = 1.0f;
    CVector Gradient{};
    CVector ViscosityForce{};
    float Viscosity = 0.2f;
};

// The particles [first, end) of one particle thread and the pass it is to run: 1 density,
// 2 gradient, 3 viscosity; 0 done; any other value names no pass.
struct PARTICLE_JOB {
    CPhysic* world = nullptr;
    int first = 0;
    int end = 0;
    std::atomic<int> state{0};
};

// The loop of one particle thread (its argument a PARTICLE_JOB).
void ThreadParticlesPhysic(void* job);
