// The script particle engine: 16 banks of 128 particle system slots, one bank current, and the
// engine-side globals that the script library's built-ins write and the particle code reads.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"
#include "fx/particles.h"

constexpr int PARTICLE_BANKS = 16;
constexpr int PARTICLE_SLOTS = 128;

class BaseParticles {
public:
    particules* slots[PARTICLE_SLOTS] = {nullptr};
    // Destroys every system of the bank once its requested steps have ended.
    void free();
};

extern BaseParticles ParticlesBanks[PARTICLE_BANKS];
extern BaseParticles* pParticules;        // the current bank
extern int particles_bank;                // its index
extern int toggle_draw_particle[PARTICLE_SLOTS];  // the frame draws slot i only when non-zero

// The camera position given to step requests and draws (kept by the camera code) and the range
// of particle steps (<= 0 steps every record).
extern CVector TMP_Camera;
extern float ZFARPARTICLECALC;

// The two effects that draw static systems (the second at half brightness), null until made.
extern CVertexBuffer *vb_effect_particules, *vb_effect_particules2;
// Their effect texts.
extern const char PARTICLE_STATIC_EFFECT[];
extern const char PARTICLE_STATIC_EFFECT_HALF[];
// Compiles each effect not made yet (needs the render device's context).
void SetEffectForParticules();
// Releases the effects (the systems stay).
void FreeEffectForParticules();
void killParticulesEngine();
// vb_effect_particules2 for 1, vb_effect_particules otherwise.
CVertexBuffer* getNPEffect(int k);
// The frame's particles: the systems of the current bank whose slot is enabled, those without
// secondPass first, then the cloud systems (added light, depth writes on), as seen from camera.
void drawParticleBank(const CVector& camera, float far);
// Bakes the system's records into its static buffer drawn by the engine's effects.
void makeParticleSystemStatic(particules* s);

// Empties the current bank's slots (what they held is not freed: the editor's scene tabs own
// copies), shows every slot and makes the static effects.
void setParticulesEngine();
void freeParticlesBank(int k);
// Script stop: every system of every bank.
void freeAllParticleBanks();

// The system in slot cnt of the current bank; null for an empty slot or one outside 0..127.
particules* particleSystem(int cnt);
// Makes the bank current; false outside 0..15.
bool switchParticleBank(int bank);
// A new system of capacity nb in slot cnt (an older one destroyed first), seeded from
// ParticleSeed with the bank and slot; false for a slot outside 0..127 or a negative capacity.
bool initParticleSystem(int cnt, int nb);
// Destroys the system of slot cnt once its steps have ended; false for an empty slot.
bool killParticleSystem(int cnt);
// Back to the defaults of a new system but for maxY, the opacities, the placement and the draw
// settings (once idle).
void resetParticleSystem(particules* s);
// Removes every record whose alpha is below 0.00001.
void deleteTransparentParticles(particules* s);
// Draws slot n of the current bank with the script's draw states (nothing for an empty slot).
void drawParticles(int n, const CMatrix& view);
