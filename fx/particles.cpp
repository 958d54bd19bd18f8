/*
 * Ages, moves and removes the records of a particle system, one step at a time on worker threads.
 * requestStep gives each step a ticket and a thread, and the threads run anim in ticket order.
 * anim holds the system from claim to release, so other code that claims it sees whole steps only.
 * waitSteps joins the threads and must be called without the claim held, since a pending step
 * needs it. The random values drawn here come from the system's own generator through rnd, apart
 * from other systems.
 */
#include "fx/particles.h"

#include "script/fonction.h"
#include "script/variable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

uint32_t ParticleSeed = 1;

// Bank and slot count from 1 in the products, so that bank 0 and slot 0 also change the seed; a
// plain 0 would cancel its constant.
uint32_t particleSeed(uint32_t engineSeed, int bank, int slot) {
    // splitmix32-style mixing: neighbouring slots get unrelated sequences.
    uint32_t z = engineSeed ^ (0x9E3779B9u * (uint32_t)(bank + 1)) ^ (0x85EBCA6Bu * (uint32_t)(slot + 1));
    z = (z ^ (z >> 16)) * 0x7FEB352Du;
    z = (z ^ (z >> 15)) * 0x846CA68Bu;
    return z ^ (z >> 16);
}

namespace {

const float PI = 3.14159265f;

// Life is 0 here, so a record of kind 0 is removed by its first step unless its life is set
// before.
particule freshRecord() {
    particule p;
    std::memset(&p, 0, sizeof(p));
    p.alpha = 0.3f;
    p.speed = 1.0f;
    return p;
}

void stepAlpha(particule& p) {
    p.alpha += p.alphaStep;
    if (p.alpha < 0.0f) p.alpha = 0.0f;
    if (p.alpha > 1.0f) p.alpha = 1.0f;
}

// Swings between radius * (low - amp) and radius * (low + amp): 0.8 and 0.2 give 0.6 to 1.0 of the
// radius. One swing takes 2 * divisor of phase, and i * shift keeps neighbouring records out of
// step.
float oscillation(float radius, float phase, float divisor, int i, float shift, float low, float amp) {
    return radius * (low + amp * std::sin(phase * PI / divisor + (float)i * shift));
}

}  // namespace

particules::particules(int n) {
    capacity = n > 0 ? n : 0;
    items = new particule[capacity > 0 ? capacity : 1];
    for (int i = 0; i < capacity; i++) items[i] = freshRecord();
}

particules::~particules() {
    // The workers use this object, so they are joined first. unsetStatic takes the claim itself
    // and must run before the claim below, which cannot be taken twice.
    waitSteps();
    unsetStatic();
    claim();
    delete[] items;
    items = nullptr;
    release();
}

// Returns 0 to 32767 from the upper bits of the state: a state of 1 becomes 2745024 and gives 41.
int particules::rnd() {
    rng = rng * 214013u + 2531011u;
    return (int)((rng >> 16) & 0x7FFF);
}

void particules::claim() {
    // A failed exchange writes the value it saw, true, into free. The reset to false matters:
    // without it the next exchange would expect true and succeed on a system that is still held.
    // The loop repeats because another thread may take the claim between the wait and the
    // exchange.
    for (bool free = false; !held.compare_exchange_strong(free, true, std::memory_order_acquire); free = false)
        held.waitUntil([](bool h) { return !h; });
}

void particules::requestStep(float dt, const CVector& camera, float range) {
    // Workers that are done are joined here, so a script stepping every frame keeps no more
    // than the steps still running.
    if (stepsDone.load(std::memory_order_acquire) == stepsRequested) waitSteps();
    // Three requests on a new system take tickets 0, 1 and 2, and the third worker waits until
    // stepsDone is 2. The camera is captured by value, so the caller may move its own at once.
    const uint64_t ticket = stepsRequested++;
    stepWorkers.emplace_back([this, ticket, dt, camera, range] {
        // Steps run in the order of their requests, whatever the order the workers start in.
        stepsDone.waitUntil([ticket](uint64_t done) { return done == ticket; });
        anim(dt, camera, range);
        stepsDone.store(ticket + 1, std::memory_order_release);
    });
}

void particules::waitSteps() {
    for (std::thread& t : stepWorkers) t.join();
    stepWorkers.clear();
}

static float runAnimFunction(Fonction* fn, CVector& p, CVector& v, CVector& c, CVector& cs, CVector& ce, float f,
                      float s) {
    // The vector parameters point at the caller's vectors for the call, so that the function's
    // changes land in them; the parameter records are put back afterwards.
    CVector* vectors[5] = {&p, &v, &c, &cs, &ce};
    const float floats[2] = {f, s};
    Variable saved[7];
    for (int k = 0; k < 7; k++) {
        Variable& P = fn->params[k];
        saved[k] = P;
        if (P.type == VAR_BLOCK && k < 5) {
            P.floatData = &vectors[k]->x;
            P.intData = (int32_t*)P.floatData;
            P.text = (char*)P.floatData;
            P.count = 1;
            P.length = (int32_t)sizeof(CVector);
        } else if (P.type == VAR_FLOAT && k >= 5) {
            P.floatValue = floats[k - 5];
        } else if (P.type == VAR_INT && k >= 5) {
            // The cast drops the fraction: an f of 0.6 reaches an integer parameter as 0.
            P.intValue = (int32_t)floats[k - 5];
        }
    }
    const float r = fn->floatExecute(nullptr, nullptr);
    for (int k = 0; k < 7; k++) fn->params[k] = saved[k];
    return r;
}

// A script function keeps its parameters and locals in one place: steps of systems sharing
// one (on workers of their own) take turns.
static std::mutex scriptStepMutex;

void particules::anim(float dt, const CVector& camera, float range) {
    claim();
    std::unique_lock<std::mutex> scriptTurn(scriptStepMutex, std::defer_lock);
    if (animFunction) scriptTurn.lock();
    const float s = 0.035f * dt, g = 0.34335002f * dt, b = 0.0035f * dt;
    int i = 0;
    while (i < count) {
        particule& p = items[i];
        // The range is a square in x and z. A record outside it neither moves nor ages, and goes
        // on from the same state once the camera is near.
        if (range > 0.0f && (std::fabs(p.pos.x - camera.x) > range || std::fabs(p.pos.z - camera.z) > range)) {
            i++;
            continue;
        }
        p.prevPos2 = p.prevPos;
        p.prevPos = p.pos;
        switch (p.kind) {
        case 3:
        case 12:
        case 4:  // grass and clouds are static puffs: they have no life to age by
        case 5:
            i++;
            continue;
        case 10:
            p.phase += 0.01f * dt;
            p.size = oscillation(p.radius, p.phase, 4.0f, i, 0.77f, 0.8f, 0.2f);
            stepAlpha(p);
            i++;
            continue;
        case 13:
            p.phase += 0.01f * dt;
            p.size = oscillation(p.radius, p.phase, 4.0f, i, 0.77f, 0.8f, 0.2f);
            p.life -= 0.25f * dt;
            if (p.life < 0.0f) {
                // Adding 200 keeps the overshoot: -0.5 becomes 199.5. As life falls by 0.25 * dt,
                // a new offset comes once per 800 units of dt.
                p.life += 200.0f;
                p.extra.x = (float)(rnd() % 100) * 0.01f;
                p.extra.y = (float)(rnd() % 100) * 0.01f;
                p.extra.z = (float)(rnd() % 100) * 0.01f;
            }
            stepAlpha(p);
            i++;
            continue;
        case 14:
            p.phase += p.speed * 0.05f * dt;
            p.size = p.wide ? oscillation(p.radius, p.phase, 4.0f, i, 0.77f, 0.3f, 0.7f)
                            : oscillation(p.radius, p.phase, 4.0f, i, 0.77f, 0.8f, 0.2f);
            p.life -= p.speed * dt;
            // The record's pos stays put; extra is the offset that falls away from it. Each cycle
            // starts again at no offset with the initial velocity.
            if (p.life < 0.0f) {
                p.life += 200.0f;
                p.extra = {0, 0, 0};
                p.vel = p.initVel;
            }
            p.extra.x += p.vel.x * s;
            p.extra.y += p.vel.y * s;
            p.extra.z += p.vel.z * s;
            p.vel.y += g;
            stepAlpha(p);
            i++;
            continue;
        case 15:
            p.phase += 0.01f * dt;
            p.size = p.extra.x = oscillation(p.radius, p.phase, 4.0f, i, 0.77f, 0.8f, 0.2f);
            p.extra.y = oscillation(p.radius, p.phase, 7.0f, i, 0.37f, 0.8f, 0.2f);
            p.extra.z = oscillation(p.radius, p.phase, 5.0f, i, 0.17f, 0.8f, 0.2f);
            stepAlpha(p);
            i++;
            continue;
        default:
            break;
        }

        stepAlpha(p);
        // With a script function, neither force nor the built-in motion is applied: the function
        // itself has to change the position.
        if (animFunction) {
            // Only the timed kinds carry a lapse; the others live 200 steps, as lapse 1 gives.
            const float lapse = (p.kind == 6 || p.kind == 7 || p.kind == 8) ? p.lapse : 1.0f;
            // Runs from 0 at birth to 1 at the end: with lapse 0.5 and life 25, f is 1 - 25 / 100
            // = 0.75.
            const float f = 1.0f - p.life / (200.0f * lapse);
            p.phase = f;
            // The function works on copies. Position, velocity and colour are written back below;
            // its changes to the start and end colours end with the call.
            CVector pos = p.pos, vel = p.vel, cs = p.colorStart, ce = p.colorEnd;
            CVector c = {cs.x + (ce.x - cs.x) * f, cs.y + (ce.y - cs.y) * f, cs.z + (ce.z - cs.z) * f};
            p.size = (1.0f - f) * 0.25f * p.radius;
            const float r = runAnimFunction(animFunction, pos, vel, c, cs, ce, f, s);
            if (r > 0.0f) p.size = r;
            p.pos = pos;
            p.vel = vel;
            p.color = c;
        } else {
            p.vel.x += force.x * s;
            p.vel.y += force.y * s;
            p.vel.z += force.z * s;
            float f = 0.0f;
            switch (p.kind) {
            case 0:
            case 9:
            case 11:
                p.vel.y += g;
                f = 1.0f - p.life * 0.005f;
                break;
            case 1:
                p.vel.y -= b;
                f = 1.0f - p.life * 0.005f;
                break;
            case 7: {
                // Replaces the whole velocity, so the force added above has no effect on kind 7.
                // This kind also moves itself below, by 0.5 * dt instead of s, and is left out of
                // the common move.
                derivate(p.pos.x, p.pos.y, p.pos.z, &p.vel.x, &p.vel.y, &p.vel.z);
                CVector d = {p.pos.x - p.origin.x, p.pos.y - p.origin.y, p.pos.z - p.origin.z};
                float n = d.Norme();
                if (n > 0.0f) {
                    p.vel.x += 0.1f * d.x / n;
                    p.vel.z += 0.1f * d.z / n;
                }
                f = 1.0f - p.life / (200.0f * p.lapse);
                p.vel.y -= 200.0f * p.lapse * b * f;
                p.pos.x += p.vel.x * 0.5f * dt;
                p.pos.y += p.vel.y * 0.5f * dt;
                p.pos.z += p.vel.z * 0.5f * dt;
                break;
            }
            default:  // 6 and 8
                p.vel.y -= b;
                f = 1.0f - p.life / (200.0f * p.lapse);
                break;
            }
            if (p.kind != 7) {
                p.pos.x += p.vel.x * s;
                p.pos.y += p.vel.y * s;
                p.pos.z += p.vel.z * s;
            }
            if (p.kind == 11) {
                // The remainder less 100 is -100 to 99, so each step shifts x and z by -1 to 0.99
                // times jitter, whatever dt is.
                p.pos.x += (float)(rnd() % 200 - 100) * p.jitter * 0.01f;
                p.pos.z += (float)(rnd() % 200 - 100) * p.jitter * 0.01f;
            }
            p.color.x = p.colorStart.x + (p.colorEnd.x - p.colorStart.x) * f;
            p.color.y = p.colorStart.y + (p.colorEnd.y - p.colorStart.y) * f;
            p.color.z = p.colorStart.z + (p.colorEnd.z - p.colorStart.z) * f;
            p.size = (1.0f - f) * 0.25f * p.radius;
            p.phase = f;
        }

        p.life -= dt;
        // The kinds that continue out of the first switch never get here, so neither life nor the
        // height limits remove them.
        if (p.life <= 0.0f || p.pos.y < minY || p.pos.y > maxY) {
            // The last record takes the freed slot and is stepped in this same pass.
            count--;
            items[i] = items[count];
            continue;
        }
        i++;
    }
    release();
}

// Tries 12 directions around the point, four angles from a random start at three elevations, and
// scores the field 0.1 away along each. The best score belongs to the smallest A * A + B * B + C *
// C; on a tie the first one stays. The velocity returned has length 0.15 and points away from the
// winner.
void particules::derivate(float x, float y, float z, float* vx, float* vy, float* vz) {
    const float a0 = (float)(rnd() & 511) * 2.0f * PI / 512.0f;
    float ca[4], sa[4];
    for (int k = 0; k < 4; k++) {
        float a = a0 + (float)k * PI / 2.0f;
        ca[k] = std::cos(a);
        sa[k] = std::sin(a);
    }
    const float elevations[3] = {-PI / 2.0f, 0.0f, PI / 2.0f};
    float best = 0.0f;
    CVector win = {0, 0, 0};
    for (float e : elevations) {
        const float ce = std::cos(e), se = std::sin(e);
        for (int k = 0; k < 4; k++) {
            const CVector D = {ce * ca[k], ce * sa[k], se};
            const float px = x + 0.1f * D.x, py = y + 0.1f * D.y, pz = z + 0.1f * D.z;
            const float hx = px / 2.0f, hy = py / 2.0f, hz = pz / 2.0f, q = hx * hy * hz;
            const float A = 0.05f * std::cos(std::cos(px * 3.0f * PI / 4.0f) + hy * hy + hz * hz + q);
            const float B = 0.05f * std::cos(std::cos(py * 3.0f * PI / 4.0f) + hx * hx + hz * hz + q);
            const float C = 0.05f * std::cos(hx * hx + hy * hy + q + std::cos(pz * 3.0f * PI / 4.0f));
            const float score = std::exp(-0.2f * (A * A + B * B + C * C));
            if (score > best) {
                best = score;
                win = D;
            }
        }
    }
    *vx = -0.15f * win.x;
    *vy = -0.15f * win.y;
    *vz = -0.15f * win.z;
}
