// The emitters of particules: one record of a kind each, the slot chosen by the kind's family.
#include "core/random.h"
#include "fx/particles.h"

#include <cmath>

namespace {

// Holds the system for the length of one emission: a step on a worker never sees a half-written
// record or count.
class Held {
public:
    explicit Held(particules* s) : s(s) { s->claim(); }
    // Releasing in the destructor covers the early returns of emitters that found no slot.
    ~Held() { s->release(); }
    // A copy would release the same claim twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    particules* s;
};

// Sets a fade towards dark red: white (1, 1, 1) ends at (0.4, 0.1, 0.05).
void cooling(particule* p, float r, float g, float b) {
    p->colorStart = {r, g, b};
    p->colorEnd = {0.4f * r, 0.1f * g, 0.05f * b};
}

void steady(particule* p, float r, float g, float b) { p->colorStart = p->colorEnd = {r, g, b}; }

void sized(particule* p, float R) {
    p->radius = R;
    p->size = 0.4f * R;
}

}  // namespace

// Hands out unused slots first, then reuses the particle with the least life: among lives 120, 35
// and 80 the second is overwritten. Returns null when nothing qualifies, as with zero capacity or,
// under sameLapse, when no particle has a close enough lapse; the caller then drops the emission.
// Since count grows before the slot is filled, the caller must already hold the system.
particule* particules::slotShortest(bool sameLapse, float lapse) {
    if (count < capacity) return &items[count++];
    particule* best = nullptr;
    float shortest = 10000.0f;
    for (int i = 0; i < count; i++) {
        // Written as a negated test so that a NaN lapse is skipped as well.
        if (sameLapse && !(std::fabs(items[i].lapse - lapse) < 0.1f)) continue;
        if (items[i].life < shortest) {
            shortest = items[i].life;
            best = &items[i];
        }
    }
    return best;
}

// Like slotShortest, uses up the free slots first, but then overwrites a particle picked at
// random, whatever life it has left.
particule* particules::slotRandom() {
    if (count < capacity) return &items[count++];
    // Only a system of zero capacity gets here with no particles; the modulo below would divide by
    // zero.
    if (count == 0) return nullptr;
    return &items[rnd() % count];
}

// Resets what the emitters have in common. Life, radius, size, start and end colours, lapse,
// phase, origin and extra are left alone, so in a reused slot they hold the former particle's
// values until the emitter sets them. Call it before setting velocity or jitter, which it zeroes.
particule* particules::fill(particule* p, int kind, float x, float y, float z, float r, float g, float b, int nt) {
    p->kind = kind;
    // The two earlier positions are overwritten too, so nothing of the former particle's path
    // stays in a reused slot.
    p->pos = p->prevPos = p->prevPos2 = {x, y, z};
    p->color = {r, g, b};
    p->alpha = defaultAlpha;
    p->alphaStep = defaultAlphaStep;
    p->texture = nt;
    p->vel = {0, 0, 0};
    // Kinds 4 and 5 are the ones addGrass and addClouds emit.
    p->mapU = p->mapV = (kind == 4 || kind == 5) ? 0 : 1;
    p->jitter = 0.0f;
    return p;
}

void particules::addfire(float x, float y, float z, float r, float g, float b, int nt) {
    Held h(this);
    particule* p = slotShortest(false, 0.0f);
    if (!p) return;
    fill(p, 1, x, y, z, r, g, b, nt);
    p->life = 200.0f;
    p->radius = 4.0f;
    p->size = 1.6f;
    cooling(p, r, g, b);
}

namespace {

// Completes a particle whose life scales with lapse: 0.5 gives a life of 100. The stored lapse is
// what slotShortest later compares when it looks for a slot to reuse.
void timed(particules* s, particule* p, float r, float g, float b, float lapse) {
    p->life = 200.0f * lapse;
    sized(p, s->defaultRadius);
    cooling(p, r, g, b);
    p->lapse = lapse;
}

}  // namespace

// In a full system this replaces only particles of a similar lapse, so short-lived and long-lived
// flames do not take each other's slots.
void particules::addfiredt(float x, float y, float z, float r, float g, float b, float lapse, int nt) {
    Held h(this);
    particule* p = slotShortest(true, lapse);
    if (!p) return;
    timed(this, fill(p, 6, x, y, z, r, g, b, nt), r, g, b, lapse);
}

void particules::addfiredt2(float x, float y, float z, float r, float g, float b, float lapse, int nt) {
    Held h(this);
    particule* p = slotShortest(true, lapse);
    if (!p) return;
    timed(this, fill(p, 7, x, y, z, r, g, b, nt), r, g, b, lapse);
    // Records the system's start at the moment of emission; a later change of start does not alter
    // this copy.
    p->origin = start;
}

void particules::addfiredtblend(float x, float y, float z, float r, float g, float b, float lapse, int nt) {
    Held h(this);
    particule* p = slotShortest(true, lapse);
    if (!p) return;
    timed(this, fill(p, 8, x, y, z, r, g, b, nt), r, g, b, lapse);
    p->origin = start;
}

// Shared body of the emitters whose colour stays constant. The randomSlot flag selects both the
// reuse policy and whether phase is reset.
void particules::emitSteady(int kind, bool randomSlot, float x, float y, float z, float r, float g, float b, float R,
                            int nt) {
    Held h(this);
    particule* p = randomSlot ? slotRandom() : slotShortest(false, 0.0f);
    if (!p) return;
    fill(p, kind, x, y, z, r, g, b, nt);
    p->life = 200.0f;
    sized(p, R);
    steady(p, r, g, b);
    if (randomSlot) p->phase = 0.0f;
}

void particules::addfixed(float x, float y, float z, float r, float g, float b, float R, int nt) {
    emitSteady(3, false, x, y, z, r, g, b, R, nt);
}

void particules::addfixed2(float x, float y, float z, float r, float g, float b, float R, int nt) {
    emitSteady(12, false, x, y, z, r, g, b, R, nt);
}

void particules::addgroovy(float x, float y, float z, float r, float g, float b, float R, int nt) {
    emitSteady(10, true, x, y, z, r, g, b, R, nt);
}

void particules::addgroovylapse(float x, float y, float z, float r, float g, float b, float R, int nt) {
    emitSteady(15, true, x, y, z, r, g, b, R, nt);
}

void particules::addgroovy2(float x, float y, float z, float r, float g, float b, float R, int nt) {
    Held h(this);
    particule* p = slotRandom();
    if (!p) return;
    fill(p, 13, x, y, z, r, g, b, nt);
    // A starting life of 0 to 199 instead of a fixed 200 keeps particles emitted together from
    // sharing one life value.
    p->life = (float)(rnd() % 200);
    sized(p, R);
    steady(p, r, g, b);
    p->phase = 0.0f;
    p->extra = {0, 0, 0};
}

void particules::addgroovyG(float x, float y, float z, float vx, float vy, float vz, float r, float g, float b,
                            float R, int nt, int wide) {
    Held h(this);
    particule* p = slotRandom();
    if (!p) return;
    fill(p, 14, x, y, z, r, g, b, nt);
    p->life = (float)(rnd() % 200);
    sized(p, R);
    steady(p, r, g, b);
    // Must follow fill, which zeroes vel; initVel keeps the launch velocity apart from the current
    // one.
    p->vel = p->initVel = {vx, vy, vz};
    p->speed = p->initVel.Norme();
    p->wide = wide;
    p->phase = 0.0f;
    p->extra = {0, 0, 0};
}

namespace {

// Completes a moving particle after fill: the radius comes from the system's default, and the
// velocity replaces the zero that fill wrote.
void moving(particules* s, particule* p, float r, float g, float b, float vx, float vy, float vz) {
    p->life = 200.0f;
    sized(p, s->defaultRadius);
    cooling(p, r, g, b);
    p->vel = {vx, vy, vz};
}

}  // namespace

void particules::addpart(float x, float y, float z, float r, float g, float b, float vx, float vy, float vz, float,
                         int nt) {
    Held h(this);
    particule* p = slotShortest(false, 0.0f);
    if (!p) return;
    moving(this, fill(p, 0, x, y, z, r, g, b, nt), r, g, b, vx, vy, vz);
}

void particules::addpart2(float x, float y, float z, float r, float g, float b, float vx, float vy, float vz, float,
                          int nt) {
    Held h(this);
    particule* p = slotShortest(false, 0.0f);
    if (!p) return;
    moving(this, fill(p, 9, x, y, z, r, g, b, nt), r, g, b, vx, vy, vz);
}

void particules::addpartrand(float x, float y, float z, float r, float g, float b, float vx, float vy, float vz,
                             float jitter, float, int nt) {
    Held h(this);
    particule* p = slotShortest(false, 0.0f);
    if (!p) return;
    moving(this, fill(p, 11, x, y, z, r, g, b, nt), r, g, b, vx, vy, vz);
    // Set last because fill clears jitter.
    p->jitter = jitter;
}

void particules::addClouds(float x, float y, float z, float r, float g, float b, float R, int nt) {
    Held h(this);
    // A full system drops the puff instead of reusing a slot, so puffs already placed stay.
    if (count >= capacity) return;
    particule* p = fill(&items[count++], 5, x, y, z, r, g, b, nt);
    sized(p, R);
    // The grey passed in goes to color through fill, while the start and end colours stay white.
    steady(p, 1.0f, 1.0f, 1.0f);
}

void particules::addGrass(float x, float y, float z, float r, float g, float b, int nt) {
    Held h(this);
    // As with clouds, blades beyond the capacity are dropped and none is replaced.
    if (count >= capacity) return;
    particule* p = fill(&items[count++], 4, x, y, z, r, g, b, nt);
    p->radius = 1.7f;
    // Keeps the ratio of 0.4 to the radius that sized uses.
    p->size = 0.68f;
    steady(p, 1.0f, 1.0f, 1.0f);
}

// Turns an RGBA image into particles on the x-z plane, columns along x and rows along z, with more
// particles where alpha is higher. It takes no claim itself: each emitter call claims the system
// on its own. The result counts those calls, not the particles that remain, since a full system
// reuses slots.
int particules::addFromPixels(const unsigned char* rgba, int w, int h, float R, float R2, float density, float high,
                              int tex, bool groove) {
    if (!rgba || w <= 0 || h <= 0) return 0;
    int emitted = 0;
    float a = 0.0f;
    for (int j = 0; j < h; j++)
        for (int k = 0; k < w; k++) {
            const unsigned char* px = rgba + 4 * ((long)j * w + k);
            // Alpha adds up across pixels and the fraction is carried over, so faint pixels still
            // yield particles now and then. With alpha 255 and density 0.01, the first pixel
            // reaches 2.55 and emits 2; the next reaches 3.10 and emits 3.
            a += (float)px[3] * density;
            const int n = (int)a;
            for (int e = 0; e < n; e++) {
                const float u1 = (float)staticrandom() / 32768.0f - 0.5f;
                const float u2 = (float)staticrandom() / 32768.0f - 0.5f;
                const float u3 = (float)staticrandom() / 32768.0f - 0.5f;
                // Centres the image on the origin: for w = 4 the columns sit at -2R, -R, 0 and R
                // before the random offset.
                const float x = u1 * 2.0f * R + (float)(k - w / 2) * R;
                // The vertical spread grows with n, so denser pixels form taller columns.
                const float y = u2 * 2.0f * high * R2 * (float)n;
                const float z = u3 * 2.0f * R + (float)(j - h / 2) * R;
                const float r = px[0] / 255.0f, g = px[1] / 255.0f, b = px[2] / 255.0f;
                if (groove) addgroovy(x, y, z, r, g, b, R2, tex);
                else addfixed(x, y, z, r, g, b, R2, tex);
                emitted++;
            }
            a -= (float)n;
        }
    return emitted;
}
