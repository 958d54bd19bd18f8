// Particle systems: a fixed array of records that emitters fill, a step that moves, ages and
// removes them by kind, and the draw that turns them into camera-facing quads.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"
#include "core/waitable.h"

#include <cstdint>
#include <thread>
#include <vector>

class CVertexBuffer;
class Fonction;

// The engine seed every system's random generator starts from, mixed with the system's bank and
// slot (particleSeed): the same seed and calls give the same records whatever other threads do.
extern uint32_t ParticleSeed;
uint32_t particleSeed(uint32_t engineSeed, int bank, int slot);

// One particle record: plain data, copied byte-wise when records move.
struct particule {
    CVector color;       // current colour, 0..1
    float alpha;         // opacity, kept in [0, 1] by the step
    float alphaStep;     // added to alpha at every step
    CVector colorEnd;    // colour at life fraction 1
    CVector colorStart;  // colour at life fraction 0
    CVector pos, vel;
    CVector origin;      // kind 7 drifts away from it
    CVector extra;       // added to the drawn position (kinds 13, 14; three sizes of kind 15)
    CVector initVel;     // kind 14: velocity at each respawn
    CVector prevPos, prevPos2;
    float size;          // drawn radius
    float radius;        // base radius that size derives from
    float life;          // the record dies when it reaches 0
    int mapU, mapV;      // texture corner of the quad's second corner (first gets 1 - it)
    int texture;
    int kind;
    float lapse;         // timed kinds live 200 x lapse
    float phase;         // life fraction, or oscillation phase of the groove kinds
    int wide;            // kind 14: wide size oscillation
    float jitter;        // kind 11: strength of the horizontal shake
    float speed;         // kind 14: ageing and phase speed
};

class particules {
public:
    int secondPass = 0;          // drawn after the others (cloud systems)
    int capacity = 0;
    int count = 0;               // live records, packed at the front of items
    particule* items = nullptr;
    float minY = -100.0f;        // records with pos.y below minY or above maxY die
    float maxY = 100.0f;
    CVector boundsMin = {0, 0, 0};  // box of the records drawn by the last dynamic draw
    CVector boundsMax = {0, 0, 0};
    CVector start = {0, 0, 0};   // copied into origin by kinds 7 and 8
    CVector force = {0, 0, 0};   // acceleration of the stepped kinds
    float defaultRadius = 4.0f;
    bool visible = true;
    float alphaScale = 1.0f;
    float defaultAlpha = 0.3f;
    float defaultAlphaStep = 0.0f;
    CVector translation = {0, 0, 0};
    CVector rotation = {0, 0, 0};  // degrees
    // A static system: every record baked once into camera-facing quads (setVBoptim) that
    // `effect` draws in one call; effectHalf is its half-bright twin. The system owns staticVB
    // and borrows the effects.
    CVertexBuffer* staticVB = nullptr;
    CVertexBuffer* effect = nullptr;
    CVertexBuffer* effectHalf = nullptr;
    int hasGrass = 0;
    // Script hooks (borrowed from the running program): animFunction replaces the built-in motion
    // of the moving kinds; shader draws the dynamic quads instead of the built-in quad effect, and
    // a non-zero shaderFunction result makes them 3D quads (position and size handed over).
    Fonction* animFunction = nullptr;
    Fonction* shaderFunction = nullptr;
    CVertexBuffer* shader = nullptr;
    // Cull grid of the groove draw path (activateOrtho): the records of each of 160 x 160 cells
    // over the records' box when it was built, cell (a, b) at index a * 160 + b.
    std::vector<std::vector<int>> cells;
    std::vector<CVector> cellCentres;
    CVector gridMin = {0, 0, 0}, gridMax = {0, 0, 0};
    bool gridActive = false;
    float cellDiagonal = 0.0f;
    // Set for the whole of a step, an emission or a draw, so the main thread never reads or
    // writes records that a step worker is writing. Not a mutex held across the draw: the GL
    // driver's own locks are taken inside it.
    Waitable<bool> held{false};
    // Step requests (requestStep): each runs on a worker of its own, in the order requested; the
    // workers are joined by waitSteps, by later requests once done, and before destruction.
    std::vector<std::thread> stepWorkers;
    uint64_t stepsRequested = 0;
    Waitable<uint64_t> stepsDone{0};

    explicit particules(int capacity);
    ~particules();
    particules(const particules&) = delete;
    particules& operator=(const particules&) = delete;

    // The generator behind every random choice of this system (0 to 32767).
    void seed(uint32_t s) { rng = s; }
    int rnd();

    // Waits, asleep, until no step, emission or draw holds the system, then holds it.
    void claim();
    void release() { held.store(false, std::memory_order_release); }

    // One step of dt for every live record; with range > 0 only records within range of camera
    // on x and z are stepped.
    void anim(float dt, const CVector& camera, float range);
    // Starts one step on a worker and returns at once (the camera is copied).
    void requestStep(float dt, const CVector& camera, float range);
    // Waits for every requested step to end and joins its worker.
    void waitSteps();
    // Noise steering of kind 7: the new velocity at (x, y, z).
    void derivate(float x, float y, float z, float* vx, float* vy, float* vz);

    // Emitters: each writes one record, into the next free slot or, when full, over a record its
    // family chooses (the shortest-lived, the shortest-lived of the same lapse, a random one) or
    // nowhere (clouds, grass).
    void addfire(float x, float y, float z, float r, float g, float b, int nt);
    void addfiredt(float x, float y, float z, float r, float g, float b, float lapse, int nt);
    void addfiredt2(float x, float y, float z, float r, float g, float b, float lapse, int nt);
    void addfiredtblend(float x, float y, float z, float r, float g, float b, float lapse, int nt);
    void addfixed(float x, float y, float z, float r, float g, float b, float R, int nt);
    void addfixed2(float x, float y, float z, float r, float g, float b, float R, int nt);
    void addgroovy(float x, float y, float z, float r, float g, float b, float R, int nt);
    void addgroovylapse(float x, float y, float z, float r, float g, float b, float R, int nt);
    void addgroovy2(float x, float y, float z, float r, float g, float b, float R, int nt);
    void addgroovyG(float x, float y, float z, float vx, float vy, float vz, float r, float g, float b, float R,
                    int nt, int wide);
    // R is accepted and not used: these records take defaultRadius.
    void addpart(float x, float y, float z, float r, float g, float b, float vx, float vy, float vz, float R, int nt);
    void addpart2(float x, float y, float z, float r, float g, float b, float vx, float vy, float vz, float R, int nt);
    void addpartrand(float x, float y, float z, float r, float g, float b, float vx, float vy, float vz, float jitter,
                     float R, int nt);
    void addClouds(float x, float y, float z, float r, float g, float b, float R, int nt);
    void addGrass(float x, float y, float z, float r, float g, float b, int nt);
    // Scatters fixed (or groove) records over an RGBA image of w x h: each pixel emits as many
    // records as its alpha x density, the fractions carried from pixel to pixel; the offsets come
    // from the fixed random table (staticrandom). Returns the records emitted.
    int addFromPixels(const unsigned char* rgba, int w, int h, float R, float R2, float density, float high,
                      int tex, bool groove);

    // Bakes the records into staticVB (an older one released first), sorted by class (grass
    // last) and descending texture, one draw group per run of one texture and class.
    void setVBoptim();
    // Releases staticVB: the records are drawn one by one again.
    void unsetStatic();
    // Files every record in the cull grid and makes the groove draw path cull through it; the grid
    // is a snapshot, records added, moved or removed later are not filed again.
    void activateOrtho();
    // Drops the grid.
    void deactivateOrtho();
    // Draws the records as camera-facing quads in the render device's quad batch (fxdraw.cpp):
    // width and height of the target in pixels, camera position, far distance, a matrix applied
    // after the system's own transform.
    void draw(float width, float height, const CVector& camera, float far, const CMatrix& view);

private:
    uint32_t rng = 1;
    particule* slotShortest(bool sameLapse, float lapse);
    particule* slotRandom();
    particule* fill(particule* p, int kind, float x, float y, float z, float r, float g, float b, int nt);
    // The fixed (shortest-lived slot) and groove (random slot) emitters: steady colours, life 200.
    void emitSteady(int kind, bool randomSlot, float x, float y, float z, float r, float g, float b, float R, int nt);
    void drawRecords(float width, float height, const CVector& camera, float far);
    void drawStatic(const CMatrix& world);
    template <class Draw>
    void visitGrid(const CVector& camera, float far, Draw draw);
};

// Draws one system with the render states of a script's explicit draw: blending 1, depth test on
// and writes off, clockwise culling; cloud systems (secondPass) add their light with depth
// writes on. Flushes the quad batch.
void drawParticleSystem(particules* s, const CVector& camera, float far, const CMatrix& view);

// On-screen size factor of the dynamically drawn records, and the scale of positions and sizes
// about the screen centre.
extern float VALUE_PARTICULES_SCALE;
extern float SCALING_PARTICLES_OFFSCREEN;
