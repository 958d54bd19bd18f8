// The 2D world's step: free bodies, joint sets solved as two linear systems, springs, and the
// contacts of every pair solved together by sequential impulses (their impulses become the
// accelerations of the next substep, their depths a position correction), then islands at rest
// frozen; and the contact tests (segment crossings, balls), also used alone as overlap tests.
#include "physics/physic2d.h"

#include "physics/physiclog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <type_traits>

#include <xmmintrin.h>
#include <emmintrin.h>
#include <immintrin.h>

bool KEEP_SOLVE_LAYOUT_2D = true;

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

// A body's angular velocity: its angle moves by vw / mass per unit of time (see integrate).
float omega(const CPhysicObject2D* b) { return b->mass > 0.0f ? b->vw / b->mass : 0.0f; }

// The moment of inertia: a disc for a ball, the box of its bounds for an outline.
float inertia(const CPhysicObject2D* b)
{
    if (b->shape == 1) return 0.5f * b->mass * b->R * b->R;
    const float ex = b->xmax - b->xmin, ey = b->ymax - b->ymin;
    return b->mass * (ex * ex + ey * ey) / 12.0f;
}

void freeze(CPhysicObject2D* b)
{
    // Frozen, it is no longer tested: what it touched as it came to rest is what it touches.
    if (!b->resting) {
        b->restGround = b->collisionGround;
        b->restObject = b->collisionObject;
    }
    b->vx = b->vy = b->vw = 0.0f;
    b->ax = b->ay = b->aw = 0.0f;
    b->fx = b->fy = 0.0f;
    b->resting = 1;
}

// The largest square whose root rounds to at most level: as the rounded root never falls as its
// argument grows, sqrt(v) <= level exactly where v <= this (no square for a level below 0 or not
// a number, every one for an infinite level).
float squareBelow(float level)
{
    if (!(level >= 0.0f)) return std::isnan(level) ? level : -INFINITY;
    float t = level * level;
    while (t < INFINITY && std::sqrt(std::nextafter(t, INFINITY)) <= level) t = std::nextafter(t, INFINITY);
    while (!(std::sqrt(t) <= level)) t = std::nextafter(t, 0.0f);
    return t;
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
// the touch. In the step's pass (passA set) a contact goes straight to the pass's list instead,
// counted by the table as if it were there (gatherContacts fills the table at the end).
bool CPhysic2D::addContact(float x, float y, float nx, float ny, int other, float depth)
{
    if (nbContacts >= MAX_CONTACTS) {
        if (!contactFull) PH_Log("2D world: more contacts than the table holds, the rest dropped", nbContacts);
        contactFull = true;
        return false;
    }
    if (passA >= 0) {
        // Written in place: a record made aside and copied waits on its stores.
        found.emplace_back();
        Found& f = found.back();
        f.a = passA;
        f.other = passOther;
        f.x = x;
        f.y = y;
        f.nx = nx;
        f.ny = ny;
        f.depth = depth;
        nbContacts++;
        return true;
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

namespace {

// The slack of sidesApart for a box whose largest coordinate magnitude is far.
inline float boxSlack(float far) { return 1e-4f * (far + 1.0f); }

// a's sides (lx, ly, hx, hy) in four lanes against b's, apart by more than slack (in every lane).
template <class Box>
inline bool sidesApartBy(__m128 sidesA, __m128 slack, const Box& b)
{
    const __m128 sidesB = _mm_loadu_ps(&b.lx);
    const __m128 low = _mm_shuffle_ps(sidesA, sidesB, _MM_SHUFFLE(1, 0, 1, 0));   // a.lx, a.ly, b.lx, b.ly
    const __m128 high = _mm_shuffle_ps(sidesB, sidesA, _MM_SHUFFLE(3, 2, 3, 2));  // b.hx, b.hy, a.hx, a.hy
    return _mm_movemask_ps(_mm_cmpgt_ps(low, _mm_add_ps(high, slack))) != 0;
}

// boxesApart of a's box, its sides in four lanes, and b's: the four comparisons at once, with one
// branch where a chain of four, each hard to foretell, sends a pile's neighbours away (a caller
// passing many boxes by one keeps that one's sides in a register).
template <class Box>
inline bool sidesApart(__m128 sidesA, float farA, const Box& b)
{
    const float far = b.far > farA ? b.far : farA;
    return sidesApartBy(sidesA, _mm_set1_ps(boxSlack(far)), b);
}

// sidesApart with each box's slack made beforehand (slackA in the lowest lane): boxSlack rounds
// a larger far to no smaller a slack, so the larger of the two slacks is that of the larger far,
// and a far that is not a number gives way to the other as there. The branch that sends most of a
// pile's neighbours away waits on fewer operations after b's loads.
template <class Box>
inline bool sidesApart(__m128 sidesA, __m128 slackA, float slackB, const Box& b)
{
    const __m128 slack = _mm_max_ss(_mm_set_ss(slackB), slackA);
    return sidesApartBy(sidesA, _mm_shuffle_ps(slack, slack, 0), b);
}

}  // namespace

// Outlines whose bounds lie apart by more than the segment test's rounding slack have no
// crossing segments: that slack grows with the largest coordinate, and the bounds' largest is at
// least any two segments'. Stacked boxes are mostly such neighbours. A coordinate that is not a
// number is passed over: its segments cross nothing anyway.
bool CPhysic2D::boxesApart(const OutlineBox& a, const OutlineBox& b)
{
    return sidesApart(_mm_loadu_ps(&a.lx), a.far, b);
}

namespace {

// Appends the quad of four segments' world points (CPhysic2D::SegmentQuad), the first `count`
// lanes real segments.
template <class Quad>
void appendQuad(__m128 x1, __m128 y1, __m128 x2, __m128 y2, int count, std::vector<Quad>& out)
{
    // The box, magnitude, differences, length, start and normal of four segments at once, by the
    // operations of CSeg2D::intersection (lo, hi, fabs, len and the divisions lane by lane); the
    // padding lanes have no length and a box that every box lies apart from.
    // The quad is written whole, by four lanes at a time (copied from lanes written one by one,
    // it would wait on each of their stores).
    Quad q;
    const __m128 sign = _mm_set1_ps(-0.0f);
    _mm_store_ps(q.x1, x1);
    _mm_store_ps(q.y1, y1);
    _mm_store_ps(q.x2, x2);
    _mm_store_ps(q.y2, y2);
    _mm_store_ps(q.lx, _mm_min_ps(x1, x2));
    _mm_store_ps(q.hx, _mm_max_ps(x1, x2));
    _mm_store_ps(q.ly, _mm_min_ps(y1, y2));
    _mm_store_ps(q.hy, _mm_max_ps(y1, y2));
    _mm_store_ps(q.m, _mm_max_ps(_mm_max_ps(_mm_andnot_ps(sign, x1), _mm_andnot_ps(sign, x2)),
                                 _mm_max_ps(_mm_andnot_ps(sign, y1), _mm_andnot_ps(sign, y2))));
    const __m128 ex = _mm_sub_ps(y1, y2), ey = _mm_sub_ps(x1, x2);
    const __m128 l = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ey, ey), _mm_mul_ps(ex, ex)));
    _mm_store_ps(q.ex, ex);
    _mm_store_ps(q.ey, ey);
    _mm_store_ps(q.l, l);
    _mm_store_ps(q.s0, _mm_div_ps(_mm_sub_ps(_mm_mul_ps(ex, x1), _mm_mul_ps(ey, y1)), l));
    _mm_store_ps(q.nx, _mm_div_ps(ex, l));
    _mm_store_ps(q.ny, _mm_div_ps(_mm_sub_ps(x2, x1), l));
    if (count < 4) {
        const __m128 pad = _mm_cmpge_ps(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps((float)count));
        const __m128 inf = _mm_set1_ps(INFINITY), ninf = _mm_set1_ps(-INFINITY);
        for (float* lo : {q.lx, q.ly})
            _mm_store_ps(lo, _mm_or_ps(_mm_and_ps(pad, inf), _mm_andnot_ps(pad, _mm_load_ps(lo))));
        for (float* hi : {q.hx, q.hy})
            _mm_store_ps(hi, _mm_or_ps(_mm_and_ps(pad, ninf), _mm_andnot_ps(pad, _mm_load_ps(hi))));
    }
    out.push_back(q);
}

// The bounds of an outline's world points, taken segment by segment (x1 then x2, y1 then y2),
// and their largest magnitude.
class Bounds {
public:
    float lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
    void take(float x1, float y1, float x2, float y2)
    {
        for (const float x : {x1, x2}) {
            lx = x < lx ? x : lx;
            hx = x > hx ? x : hx;
        }
        for (const float y : {y1, y2}) {
            ly = y < ly ? y : ly;
            hy = y > hy ? y : hy;
        }
    }
    // The bounds the vectorised placements fold: the least x and y, then the least of the
    // negated x and y, which are the highest negated.
    static Bounds folded(const float* f)
    {
        Bounds b;
        b.lx = f[0];
        b.ly = f[1];
        b.hx = -f[2];
        b.hy = -f[3];
        return b;
    }
    float far() const
    {
        float f = 0.0f;
        for (const float c : {lx, ly, hx, hy}) {
            const float v = std::fabs(c);
            f = v > f ? v : f;
        }
        return f;
    }
};

}  // namespace

int CPhysic2D::appendSegments(const CPhysicObject2D* b, std::vector<SegmentQuad>& out, OutlineBox* box)
{
    const CSeg2D zero;
    const CSeg2D* g[4];
    auto finish = [&](int count) {
        for (int j = count; j < 4; j++) g[j] = &zero;
        appendQuad(_mm_setr_ps(g[0]->x1, g[1]->x1, g[2]->x1, g[3]->x1), _mm_setr_ps(g[0]->y1, g[1]->y1, g[2]->y1, g[3]->y1),
                   _mm_setr_ps(g[0]->x2, g[1]->x2, g[2]->x2, g[3]->x2), _mm_setr_ps(g[0]->y2, g[1]->y2, g[2]->y2, g[3]->y2),
                   count, out);
    };
    int n = 0, j = 0;
    Bounds bounds;
    for (const CElement<CSeg2D>* e = b->segments.first; e; e = e->next, n++) {
        const CSeg2D& s = e->data;
        bounds.take(s.x1, s.y1, s.x2, s.y2);
        g[j] = &s;
        if (++j == 4) {
            finish(4);
            j = 0;
        }
    }
    if (j > 0) finish(j);
    *box = {bounds.lx, bounds.ly, bounds.hx, bounds.hy, bounds.far()};
    return n;
}

// The placements read a segment's base points and write its world points four floats at a time.
static_assert(offsetof(CSeg2D, by2) == offsetof(CSeg2D, bx1) + 3 * sizeof(float) &&
                  offsetof(CSeg2D, y2) == offsetof(CSeg2D, x1) + 3 * sizeof(float),
              "a segment's base points and world points each lie side by side");

int CPhysic2D::placeSegments(CPhysicObject2D* b, std::vector<SegmentQuad>& out, OutlineBox* box)
{
    // CPhysicObject2D::place's operations in its order, four segments at once: their base points
    // read as four rows (bx1, by1, bx2, by2) turned into four values, their world points written
    // back the same way.
    const float c = std::cos(b->w), s = std::sin(b->w);
    const __m128 x = _mm_set1_ps(b->x), y = _mm_set1_ps(b->y), cw = _mm_set1_ps(c), sw = _mm_set1_ps(s);
    const __m128 inf = _mm_set1_ps(INFINITY), sign = _mm_set1_ps(-0.0f);
    // The bounds lx, ly, -hx, -hy as Bounds::take makes lx, ly, hx, hy: `x < lo ? x : lo`
    // (_mm_min_ps(x, lo)) over the points in their order keeps the first of the least; the
    // highest is the negated least of the negated points. Taken lane by lane, then the lanes in
    // order: the least of a run is that of its least parts, none of which is a NaN (each starts
    // from INFINITY and passes NaNs over).
    __m128 bounds = inf;
    int n = 0;
    for (CElement<CSeg2D>* e = b->segments.first; e;) {
        CSeg2D* g[4];
        __m128 r[4];
        int count = 0;
        for (; count < 4 && e; count++, e = e->next) {
            g[count] = &e->data;
            r[count] = _mm_loadu_ps(&e->data.bx1);
        }
        // The padding lanes are segments of no length at 0, as appendSegments pads.
        for (int j = count; j < 4; j++) r[j] = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
        const __m128 bx1 = r[0], by1 = r[1], bx2 = r[2], by2 = r[3];
        const __m128 real = _mm_cmplt_ps(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps((float)count));
        const __m128 x1 = _mm_and_ps(real, _mm_add_ps(_mm_add_ps(x, _mm_mul_ps(bx1, cw)), _mm_mul_ps(by1, sw)));
        const __m128 y1 = _mm_and_ps(real, _mm_add_ps(_mm_sub_ps(y, _mm_mul_ps(bx1, sw)), _mm_mul_ps(by1, cw)));
        const __m128 x2 = _mm_and_ps(real, _mm_add_ps(_mm_add_ps(x, _mm_mul_ps(bx2, cw)), _mm_mul_ps(by2, sw)));
        const __m128 y2 = _mm_and_ps(real, _mm_add_ps(_mm_sub_ps(y, _mm_mul_ps(bx2, sw)), _mm_mul_ps(by2, cw)));
        __m128 w[4] = {x1, y1, x2, y2};
        _MM_TRANSPOSE4_PS(w[0], w[1], w[2], w[3]);
        for (int j = 0; j < count; j++) _mm_storeu_ps(&g[j]->x1, w[j]);
        // Each lane's bounds (a padding lane's INFINITY, which changes none), then the lanes'.
        auto least = [&](__m128 u, __m128 v) { return _mm_or_ps(_mm_and_ps(real, _mm_min_ps(v, _mm_min_ps(u, inf))), _mm_andnot_ps(real, inf)); };
        __m128 t[4] = {least(x1, x2), least(y1, y2), least(_mm_xor_ps(x1, sign), _mm_xor_ps(x2, sign)),
                       least(_mm_xor_ps(y1, sign), _mm_xor_ps(y2, sign))};
        _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
        for (int j = 0; j < 4; j++) bounds = _mm_min_ps(t[j], bounds);
        appendQuad(x1, y1, x2, y2, count, out);
        n += count;
    }
    alignas(16) float f[4];
    _mm_store_ps(f, bounds);
    const Bounds made = Bounds::folded(f);
    *box = {made.lx, made.ly, made.hx, made.hy, made.far()};
    return n;
}

bool CPhysic2D::collision(CPhysicObject2D* a, CPhysicObject2D* b)
{
    std::vector<SegmentQuad> quads;
    OutlineBox boxA, boxB;
    const int na = appendSegments(a, quads, &boxA);
    const size_t qa = quads.size();
    const int nb = appendSegments(b, quads, &boxB);
    if (a->shape != 1 && b->shape != 1 && boxesApart(boxA, boxB)) return false;
    return collisionPrepared(a, quads.data(), na, b, boxB, quads.data() + qa, nb);
}

namespace {

// std::fmax(0, -std::fmin(u, v)) as the library computes it: a NaN of one gives the other, a
// NaN of both 0, and either zero +0.
__m128 behind(__m128 u, __m128 v)
{
    const __m128 takeU = _mm_or_ps(_mm_cmple_ps(u, v), _mm_cmpunord_ps(v, v));
    const __m128 m = _mm_xor_ps(_mm_set1_ps(-0.0f), _mm_or_ps(_mm_and_ps(takeU, u), _mm_andnot_ps(takeU, v)));
    return _mm_and_ps(_mm_cmpgt_ps(m, _mm_setzero_ps()), m);
}

// Whether the processor runs the 256-bit AVX instructions (set before main).
const bool WIDE_PROCESSOR = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

// The eight-lane pass's functions, made for AVX whatever the build's target (called only where
// WIDE_PROCESSOR holds).
#define KESTOMAR_WIDE __attribute__((target("avx"))) inline

// Whether the processor runs the 512-bit AVX-512 F and DQ instructions, and VL's (the narrower
// vectors in 32 registers) (set before main).
const bool WIDEST_PROCESSOR = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0;
}();

#define KESTOMAR_WIDEST __attribute__((target("avx,avx512f,avx512dq"))) inline

KESTOMAR_WIDEST __m512 pick16(__mmask16 m, __m512 u, __m512 v) { return _mm512_mask_blend_ps(m, v, u); }

KESTOMAR_WIDE __m256 halves(float lo, float hi) { return _mm256_set_m128(_mm_set1_ps(hi), _mm_set1_ps(lo)); }
KESTOMAR_WIDE __m256 halves(const float* lo, const float* hi) { return _mm256_set_m128(_mm_load_ps(hi), _mm_load_ps(lo)); }
KESTOMAR_WIDE __m256 halvesUnaligned(const float* lo, const float* hi)
{
    return _mm256_set_m128(_mm_loadu_ps(hi), _mm_loadu_ps(lo));
}
// Lane i of quad field a in the lower half, lane k in the upper (pick: i four times, k four times).
KESTOMAR_WIDE __m256 lanesOf(const float* a, __m256i pick)
{
    return _mm256_permutevar_ps(_mm256_broadcast_ps((const __m128*)a), pick);
}
KESTOMAR_WIDE __m256 gt8(__m256 u, __m256 v) { return _mm256_cmp_ps(u, v, _CMP_GT_OS); }
KESTOMAR_WIDE __m256 pick8(__m256 m, __m256 u, __m256 v) { return _mm256_or_ps(_mm256_and_ps(m, u), _mm256_andnot_ps(m, v)); }
// pick8 where each lane of m is all ones or all zeros, by one vblendvps: GCC makes the blend
// intrinsic a test of each lane's sign in turn where the processor lacks AVX2's integer compare.
KESTOMAR_WIDE __m256 blend8(__m256 m, __m256 u, __m256 v)
{
    __m256 r;
    asm("vblendvps %3, %1, %2, %0" : "=x"(r) : "x"(u), "x"(v), "x"(m));
    return r;
}

// behind(p - s, q - s), eight lanes at once, where crossLanes reads it: in a lane that crosses,
// p and s are finite and q is not a NaN (the quotients of p - s and of p - q lie in [0, 1]), so
// the differences from s keep p's and q's order (rounding keeps it) and s less the smaller of p
// and q is the smaller difference negated, but for the sign of a zero, which the larger with +0
// takes away.
KESTOMAR_WIDE __m256 behind8(__m256 s, __m256 p, __m256 q)
{
    return _mm256_max_ps(_mm256_sub_ps(s, _mm256_min_ps(p, q)), _mm256_setzero_ps());
}

// The crossings of eight segment pairs (crossEight).
class Crossings8 {
public:
    alignas(32) float px[8], py[8], nx[8], ny[8], depth[8];
};

// The boxes and differences (ex, ey) of eight segments.
class Sides8 {
public:
    __m256 lx, hx, ly, hy, ex, ey;
};

// Sides8 of eight segments from their points, by appendQuad's operations lane by lane (a real
// segment's are those of its quad).
KESTOMAR_WIDE Sides8 sidesOf(__m256 x1, __m256 y1, __m256 x2, __m256 y2)
{
    return {_mm256_min_ps(x1, x2),
            _mm256_max_ps(x1, x2),
            _mm256_min_ps(y1, y2),
            _mm256_max_ps(y1, y2),
            _mm256_sub_ps(y1, y2),
            _mm256_sub_ps(x1, x2)};
}

// The crossings of eight segment pairs of a and b, each lane's by the four-lane pass's operations:
// packed, a's lanes of A's quad fields in the lower half and of C's in the upper, b's of B's and
// D's, each half's as pickA and pickB pick them within it; otherwise a's of A's as pickA picks
// them and b's of B's and D's whole. The lanes that cross, as a mask; their crossings in `out`.
// It does not branch, so that the processor overlaps two calls' chains of divisions.
template <bool packed, class Quad>
__attribute__((target("avx"), always_inline)) inline int crossLanes(const Quad& A, const Quad& C, __m256i pickA,
                                                                     const Quad& B, const Quad& D, __m256i pickB,
                                                                     Crossings8& out)
{
    auto ofA = [&](const float* a, const float* c) __attribute__((target("avx"))) {
        if constexpr (packed) return _mm256_permutevar_ps(halves(a, c), pickA);
        return lanesOf(a, pickA);
    };
    auto ofB = [&](const float* b, const float* d) __attribute__((target("avx"))) {
        if constexpr (packed) return _mm256_permutevar_ps(halves(b, d), pickB);
        return halves(b, d);
    };
    const __m256 tiny = _mm256_set1_ps(1e-4f), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    const __m256 ax1 = ofA(A.x1, C.x1), ay1 = ofA(A.y1, C.y1);
    const __m256 ax2 = ofA(A.x2, C.x2), ay2 = ofA(A.y2, C.y2);
    const __m256 bx1 = ofB(B.x1, D.x1), by1 = ofB(B.y1, D.y1);
    const __m256 bx2 = ofB(B.x2, D.x2), by2 = ofB(B.y2, D.y2);
    // Packed, each segment's box and differences are made again from its points, in fewer
    // operations than picking them from two quads; its magnitude (seven operations) is picked.
    auto picked = [](const Quad& Q, const Quad& R, auto of) __attribute__((target("avx"))) {
        return Sides8{of(Q.lx, R.lx), of(Q.hx, R.hx), of(Q.ly, R.ly), of(Q.hy, R.hy), of(Q.ex, R.ex), of(Q.ey, R.ey)};
    };
    const Sides8 sa = packed ? sidesOf(ax1, ay1, ax2, ay2) : picked(A, C, ofA);
    const Sides8 sb = packed ? sidesOf(bx1, by1, bx2, by2) : picked(B, D, ofB);
    const __m256 aex = sa.ex, aey = sa.ey, bex = sb.ex, bey = sb.ey;
    const __m256 al = ofA(A.l, C.l), bl = ofB(B.l, D.l);
    // The divisions first: the test waits on their chains, and the box test is made meanwhile.
    const __m256 a1 = _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(aex, bx1), _mm256_mul_ps(aey, by1)), al);
    const __m256 a2 = _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(aex, bx2), _mm256_mul_ps(aey, by2)), al);
    const __m256 b1 = _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(bex, ax1), _mm256_mul_ps(bey, ay1)), bl);
    const __m256 b2 = _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(bex, ax2), _mm256_mul_ps(bey, ay2)), bl);
    // The four-lane pass's refusals of a segment of no length and of a difference of 0 are left
    // to the quotients' range tests: a quotient by 0 is infinite or not a number. A length that
    // is not above 0 is +0 or not a number (a root of a sum of squares), and then a1, a2 and a0
    // (the segment's start, divided by the same length) are each infinite or not a number, so
    // tb is not a number; b's alike for ta.
    const __m256 a0 = ofA(A.s0, C.s0), b0 = ofB(B.s0, D.s0);
    const __m256 da = _mm256_sub_ps(a1, a2);
    const __m256 tb = _mm256_div_ps(_mm256_sub_ps(a1, a0), da);
    const __m256 db = _mm256_sub_ps(b2, b1);
    const __m256 ta = _mm256_div_ps(_mm256_sub_ps(b0, b1), db);
    const __m256 slack = _mm256_mul_ps(tiny, _mm256_add_ps(_mm256_max_ps(ofA(A.m, C.m), ofB(B.m, D.m)), one));
    const __m256 apart = _mm256_or_ps(
        _mm256_or_ps(gt8(sa.lx, _mm256_add_ps(sb.hx, slack)), gt8(sb.lx, _mm256_add_ps(sa.hx, slack))),
        _mm256_or_ps(gt8(sa.ly, _mm256_add_ps(sb.hy, slack)), gt8(sb.ly, _mm256_add_ps(sa.hy, slack))));
    __m256 ok = _mm256_andnot_ps(apart, _mm256_and_ps(_mm256_cmp_ps(tb, zero, _CMP_GE_OS), _mm256_cmp_ps(tb, one, _CMP_LE_OS)));
    ok = _mm256_and_ps(ok, _mm256_and_ps(_mm256_cmp_ps(ta, zero, _CMP_GE_OS), _mm256_cmp_ps(ta, one, _CMP_LE_OS)));
    _mm256_store_ps(out.px, _mm256_add_ps(ax1, _mm256_mul_ps(ta, _mm256_sub_ps(ax2, ax1))));
    _mm256_store_ps(out.py, _mm256_add_ps(ay1, _mm256_mul_ps(ta, _mm256_sub_ps(ay2, ay1))));
    // The push as the four-lane pass chooses it, lane by lane: against a's own normal where a's
    // end behind b's line lies shallower than b's end behind a's.
    const __m256 depth = behind8(b0, b1, b2);
    const __m256 back = behind8(a0, a1, a2);
    const __m256 own = _mm256_cmp_ps(back, depth, _CMP_LT_OS), sign = _mm256_set1_ps(-0.0f);
    _mm256_store_ps(out.nx, blend8(own, _mm256_xor_ps(ofA(A.nx, C.nx), sign), ofB(B.nx, D.nx)));
    _mm256_store_ps(out.ny, blend8(own, _mm256_xor_ps(ofA(A.ny, C.ny), sign), ofB(B.ny, D.ny)));
    // The minimum takes back where back < depth and depth elsewhere: own's choice.
    _mm256_store_ps(out.depth, _mm256_min_ps(back, depth));
    return _mm256_movemask_ps(ok);
}

// Lanes i and k of a's quad A against b's quads B and D side by side, each pair in its half of
// eight lanes (crossLanes); `both` false leaves the upper half out.
template <class Quad>
__attribute__((target("avx"), always_inline)) inline int crossEight(const Quad& A, int i, int k, const Quad& B,
                                                                     const Quad& D, bool both, Crossings8& out)
{
    // Made in registers: the eight lanes built in memory by parts are read back by one wide load,
    // which waits until those stores are done (they cannot be forwarded to it).
    const __m256i pick = _mm256_set_m128i(_mm_set1_epi32(k), _mm_set1_epi32(i));
    return crossLanes<false>(A, A, pick, B, D, pick, out) & (both ? 0xff : 0xf);
}

// The crossings of crossEight's lanes in `hits` to add(px, py, nx, ny, depth).
template <class Add>
void addCrossings(int hits, const Crossings8& c, Add& add)
{
    for (; hits; hits &= hits - 1) {
        const int j = __builtin_ctz((unsigned)hits);
        add(c.px[j], c.py[j], c.nx[j], c.ny[j], c.depth[j]);
    }
}

// The segments of a's quad A (left: a's segments from A's first on) near b's whole box, a bit a
// lane in order: a segment apart from b's box by the slack of b's largest coordinate is apart from
// each of b's segments by that segment's smaller slack; the padding lanes past a's last segment
// are not a's.
// b's four sides are spread over the lanes from one load of them, which the box test before it
// has made already.
template <class Quad, class Box>
inline int nearSegments(const Box& boxB, const Quad& A, int left)
{
    static_assert(offsetof(Box, hy) == 3 * sizeof(float), "a box's four sides lie side by side");
    const __m128 sidesB = _mm_loadu_ps(&boxB.lx);
    const __m128 reach = _mm_mul_ps(_mm_set1_ps(1e-4f),
                                    _mm_add_ps(_mm_max_ps(_mm_load_ps(A.m), _mm_set1_ps(boxB.far)), _mm_set1_ps(1.0f)));
    const __m128 apart = _mm_or_ps(
        _mm_or_ps(_mm_cmpgt_ps(_mm_load_ps(A.lx), _mm_add_ps(_mm_shuffle_ps(sidesB, sidesB, 0xaa), reach)),
                  _mm_cmpgt_ps(_mm_shuffle_ps(sidesB, sidesB, 0x00), _mm_add_ps(_mm_load_ps(A.hx), reach))),
        _mm_or_ps(_mm_cmpgt_ps(_mm_load_ps(A.ly), _mm_add_ps(_mm_shuffle_ps(sidesB, sidesB, 0xff), reach)),
                  _mm_cmpgt_ps(_mm_shuffle_ps(sidesB, sidesB, 0x55), _mm_add_ps(_mm_load_ps(A.hy), reach))));
    int near = ~_mm_movemask_ps(apart) & 0xf;
    if (left < 4) near &= (1 << left) - 1;
    return near;
}

// The four-lane pass of collisionPrepared on eight lanes, in its order: against a single quad of
// b, a quad of a's near segments two at a time, both pairs at once; against more, each near
// segment against two of b's quads at once.
template <class Quad, class Box, class Add>
KESTOMAR_WIDE bool crossingsWide(const Box& boxB, const Quad* qa, int na, const Quad* qb, int nb, Add add)
{
    bool hit = false;
    const int quadsB = (nb + 3) / 4;
    Crossings8 c0, c1;
    for (int u = 0; u < (na + 3) / 4; u++) {
        const Quad& A = qa[u];
        int near = nearSegments(boxB, A, na - 4 * u);
        if (!near) continue;
        if (quadsB == 1) {
            // The near segments in order, the last repeated into the lanes left over.
            int s[4], count = 0;
            for (; near; near &= near - 1) s[count++] = __builtin_ctz((unsigned)near);
            for (int j = count; j < 4; j++) s[j] = s[count - 1];
            if (count <= 2) {
                const int h0 = crossEight(A, s[0], s[1], qb[0], qb[0], count == 2, c0);
                addCrossings(h0, c0, add);
                hit = hit || h0;
            } else {
                const int h0 = crossEight(A, s[0], s[1], qb[0], qb[0], true, c0);
                const int h1 = crossEight(A, s[2], s[3], qb[0], qb[0], count == 4, c1);
                addCrossings(h0, c0, add);
                addCrossings(h1, c1, add);
                hit = hit || h0 || h1;
            }
            continue;
        }
        for (; near; near &= near - 1) {
            const int i = __builtin_ctz((unsigned)near);
            for (int q = 0; q < quadsB; q += 2) {
                const int h = crossEight(A, i, i, qb[q], qb[q + 1 < quadsB ? q + 1 : q], q + 1 < quadsB, c0);
                addCrossings(h, c0, add);
                hit = hit || h;
            }
        }
    }
    return hit;
}

// Up to four segment pairs of two outlines of at most four segments each: each pair's lane of a
// and of b a byte (pair j's in byte j), the pairs taken a bit each in `keep`.
class FourPairs {
public:
    unsigned lanesA, lanesB;
    int keep;
};

// The segment pairs of two such outlines that are near both outlines' boxes, by a's near lanes (a
// bit each) and b's (four bits up): four at a time, a's in order and for each b's in order (the
// four-lane pass's order), in `halves` of eight lanes.
class NearPairs {
public:
    int halves;
    FourPairs pairs[4];
};

const std::array<NearPairs, 256> NEAR_PAIRS = [] {
    std::array<NearPairs, 256> t{};
    for (int near = 0; near < 256; near++) {
        NearPairs& p = t[(size_t)near];
        int n = 0;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                if ((near >> i & 1) && (near >> (4 + j) & 1)) {
                    FourPairs& f = p.pairs[n / 4];
                    f.lanesA |= (unsigned)i << 8 * (n % 4);
                    f.lanesB |= (unsigned)j << 8 * (n % 4);
                    f.keep |= 1 << n % 4;
                    n++;
                }
        p.halves = (n + 3) / 4;
    }
    return t;
}();

// A half of an eight-lane test (crossPairs): segment pairs of a's quad A and b's quad B.
template <class Quad>
class HalfTest {
public:
    const Quad *A, *B;
    const FourPairs* pairs;
};

// Four lanes a byte each in the lower half of eight, four in the upper, as 32-bit lanes.
KESTOMAR_WIDE __m256i byteLanes(unsigned lo, unsigned hi)
{
    return _mm256_set_m128i(_mm_cvtepu8_epi32(_mm_cvtsi32_si128((int)hi)), _mm_cvtepu8_epi32(_mm_cvtsi32_si128((int)lo)));
}

// The eight-lane tests of 2 n halves, halves 2 t and 2 t + 1 side by side in test t, one
// after the other without a branch between them: the lanes kept that cross in hits[t] (the lower
// half's in the low four bits), their crossings in out[t].
template <class Quad>
KESTOMAR_WIDE void crossPairs(const HalfTest<Quad>* halves, int n, Crossings8* out, int* hits)
{
    for (int t = 0; t < n; t++) {
        const HalfTest<Quad>&lo = halves[2 * t], &hi = halves[2 * t + 1];
        hits[t] = crossLanes<true>(*lo.A, *hi.A, byteLanes(lo.pairs->lanesA, hi.pairs->lanesA), *lo.B, *hi.B,
                                   byteLanes(lo.pairs->lanesB, hi.pairs->lanesB), out[t]) &
                  (lo.pairs->keep | hi.pairs->keep << 4);
    }
}

// Lane 4 i + j of a sixteen-lane pair test: lane i of a's quad field, lane j of b's. a's fields
// are read four at a time, as rows of sixteen floats, and field k of a row is spread by one
// permute (not a load and a permute a field). (The masked forms, all lanes taken, as in the
// sixteen-lane iterations below.)
KESTOMAR_WIDEST __m512 rowA16(const float* f) { return _mm512_maskz_loadu_ps(0xffff, f); }
template <int k>
KESTOMAR_WIDEST __m512 ofA16(__m512 row)
{
    const __m512i pick = _mm512_setr_epi32(4 * k, 4 * k, 4 * k, 4 * k, 4 * k + 1, 4 * k + 1, 4 * k + 1, 4 * k + 1,
                                           4 * k + 2, 4 * k + 2, 4 * k + 2, 4 * k + 2, 4 * k + 3, 4 * k + 3,
                                           4 * k + 3, 4 * k + 3);
    return _mm512_maskz_permutexvar_ps(0xffff, pick, row);
}
KESTOMAR_WIDEST __m512 ofB16(const float* f) { return _mm512_maskz_broadcast_f32x4(0xffff, _mm_load_ps(f)); }
KESTOMAR_WIDEST __mmask16 gt16(__m512 u, __m512 v) { return _mm512_cmp_ps_mask(u, v, _CMP_GT_OS); }

// behind, sixteen lanes at once, where neither u nor v is NaN (of two equal values or two zeros
// either gives the same result); a lane with a NaN gives a value of no use.
KESTOMAR_WIDEST __m512 behind16(__m512 u, __m512 v)
{
    const __m512 m = _mm512_xor_ps(_mm512_set1_ps(-0.0f), _mm512_maskz_min_ps(0xffff, u, v));
    return _mm512_maskz_max_ps(0xffff, m, _mm512_setzero_ps());
}

// a's fields in the lanes of a sixteen-lane pair test (lane 4 i + j: a's segment i), made once
// for all of a's tests.
class LanesA16 {
public:
    __m512 x1, y1, x2, y2, lx, hx, ly, hy, m, ex, ey, l, s0, nx, ny;
};

template <class Quad>
KESTOMAR_WIDEST LanesA16 lanesA16(const Quad& A)
{
    // The rows x1 y1 x2 y2, lx hx ly hy, m ex ey l and l s0 nx ny (the last ends with the quad).
    static_assert(offsetof(Quad, ny) == offsetof(Quad, x1) + 56 * sizeof(float) && sizeof(Quad) == 60 * sizeof(float),
                  "a quad's fields lie side by side in their order");
    const __m512 ends = rowA16(A.x1), boxes = rowA16(A.lx), lines = rowA16(A.m), normals = rowA16(A.l);
    return {ofA16<0>(ends),  ofA16<1>(ends),  ofA16<2>(ends),    ofA16<3>(ends),    ofA16<0>(boxes),
            ofA16<1>(boxes), ofA16<2>(boxes), ofA16<3>(boxes),   ofA16<0>(lines),   ofA16<1>(lines),
            ofA16<2>(lines), ofA16<3>(lines), ofA16<1>(normals), ofA16<2>(normals), ofA16<3>(normals)};
}

// The crossings of a sixteen-lane pair test.
class Crossings16 {
public:
    alignas(64) float px[16], py[16], nx[16], ny[16], depth[16];
};

// The sixteen segment pairs of two outlines of at most four segments each (a quad each), a's
// segment i against b's segment j in lane 4 i + j, by the eight-lane pass's operations. The pass
// refuses every pair of a segment that lies apart from b's whole box (nearSegments) by each
// pair's own box test, whose slack is no larger and whose box lies inside b's, and a padding
// lane has no length: the lanes that cross are those of the eight-lane pass, in its order.
// The lanes that cross, as a mask; their crossings in `out` (written only where some lane crosses
// unless `always`, which makes no branch, so that the processor overlaps the chains of divisions
// of tests made one after the other).
// Where a's outline is chained (chainedA: each segment's end bit for bit the next one's start, the
// last's the first's, as chained finds), lane 4 i + j of b2 is lane 4 (i + 1) + j of b1 (i + 1 taken
// modulo 4), whose operations are b2's on the same values, so the same quotient; where b's is
// (chainedB), a2 is a1's lane 4 i + j + 1 alike (j + 1 modulo 4).
template <bool always = false, bool chainedA = false, bool chainedB = false, class Quad>
KESTOMAR_WIDEST unsigned cross16(const LanesA16& a, const Quad& B, Crossings16& out)
{
    const __m512 tiny = _mm512_set1_ps(1e-4f), one = _mm512_set1_ps(1.0f), zero = _mm512_setzero_ps();
    const __m512 blx = ofB16(B.lx), bhx = ofB16(B.hx), bly = ofB16(B.ly), bhy = ofB16(B.hy);
    const __m512 slack = _mm512_mul_ps(tiny, _mm512_add_ps(_mm512_maskz_max_ps(0xffff, a.m, ofB16(B.m)), one));
    const __mmask16 apart = gt16(a.lx, _mm512_add_ps(bhx, slack)) | gt16(blx, _mm512_add_ps(a.hx, slack)) |
                            gt16(a.ly, _mm512_add_ps(bhy, slack)) | gt16(bly, _mm512_add_ps(a.hy, slack));
    const __m512 bx1 = ofB16(B.x1), by1 = ofB16(B.y1), bx2 = ofB16(B.x2), by2 = ofB16(B.y2);
    const __m512 bex = ofB16(B.ex), bey = ofB16(B.ey), bl = ofB16(B.l);
    const __m512 a1 = _mm512_div_ps(_mm512_sub_ps(_mm512_mul_ps(a.ex, bx1), _mm512_mul_ps(a.ey, by1)), a.l);
    const __m512 a2 = chainedB ? _mm512_maskz_permute_ps(0xffff, a1, _MM_SHUFFLE(0, 3, 2, 1))
                               : _mm512_div_ps(_mm512_sub_ps(_mm512_mul_ps(a.ex, bx2), _mm512_mul_ps(a.ey, by2)), a.l);
    // The eight-lane pass's refusals of a segment of no length (l is +0, or NaN) and of da or db
    // zero are left to the ratios: then a1 or b1 is infinite or NaN, or a ratio has a zero below
    // it, so tb or ta is not a number in [0, 1].
    __mmask16 ok = ~apart;
    const __m512 da = _mm512_sub_ps(a1, a2);
    const __m512 tb = _mm512_div_ps(_mm512_sub_ps(a1, a.s0), da);
    ok &= _mm512_cmp_ps_mask(tb, zero, _CMP_GE_OS) & _mm512_cmp_ps_mask(tb, one, _CMP_LE_OS);
    const __m512 b0 = ofB16(B.s0);
    const __m512 b1 = _mm512_div_ps(_mm512_sub_ps(_mm512_mul_ps(bex, a.x1), _mm512_mul_ps(bey, a.y1)), bl);
    const __m512 b2 = chainedA ? _mm512_maskz_shuffle_f32x4(0xffff, b1, b1, _MM_SHUFFLE(0, 3, 2, 1))
                               : _mm512_div_ps(_mm512_sub_ps(_mm512_mul_ps(bex, a.x2), _mm512_mul_ps(bey, a.y2)), bl);
    const __m512 db = _mm512_sub_ps(b2, b1);
    const __m512 ta = _mm512_div_ps(_mm512_sub_ps(b0, b1), db);
    ok &= _mm512_cmp_ps_mask(ta, zero, _CMP_GE_OS) & _mm512_cmp_ps_mask(ta, one, _CMP_LE_OS);
    if (!always && !ok) return 0;
    _mm512_store_ps(out.px, _mm512_add_ps(a.x1, _mm512_mul_ps(ta, _mm512_sub_ps(a.x2, a.x1))));
    _mm512_store_ps(out.py, _mm512_add_ps(a.y1, _mm512_mul_ps(ta, _mm512_sub_ps(a.y2, a.y1))));
    // In a lane that crosses, a1 - a0 and b0 - b1 are finite (tb and ta lie in [0, 1]), so a1,
    // a0, b1 and b0 are, and a2 and b2 are not NaN (da and db are not): no difference given to
    // behind is NaN.
    const __m512 down = behind16(_mm512_sub_ps(b1, b0), _mm512_sub_ps(b2, b0));
    const __m512 back = behind16(_mm512_sub_ps(a1, a.s0), _mm512_sub_ps(a2, a.s0));
    const __mmask16 own = _mm512_cmp_ps_mask(back, down, _CMP_LT_OS);
    const __m512 sign = _mm512_set1_ps(-0.0f);
    _mm512_store_ps(out.nx, _mm512_mask_xor_ps(ofB16(B.nx), own, a.nx, sign));
    _mm512_store_ps(out.ny, _mm512_mask_xor_ps(ofB16(B.ny), own, a.ny, sign));
    _mm512_store_ps(out.depth, pick16(own, back, down));
    return ok;
}

// The crossings of cross16's lanes in `hits` to add(px, py, nx, ny, depth).
template <class Add>
KESTOMAR_WIDEST void addCrossings16(unsigned hits, const Crossings16& c, Add add)
{
    for (; hits; hits &= hits - 1) {
        const int j = __builtin_ctz(hits);
        add(c.px[j], c.py[j], c.nx[j], c.ny[j], c.depth[j]);
    }
}

// cross16 of two outlines, the contacts to add(px, py, nx, ny, depth); whether any.
template <class Quad, class Add>
KESTOMAR_WIDEST bool crossSixteen(const Quad& A, const Quad& B, Add add)
{
    Crossings16 c;
    const unsigned hits = cross16(lanesA16(A), B, c);
    addCrossings16(hits, c, add);
    return hits != 0;
}

// cross16 of two outlines: the lanes that cross, their crossings in `out`.
template <class Quad>
KESTOMAR_WIDEST unsigned crossSixteenLanes(const Quad& A, const Quad& B, Crossings16& out)
{
    return cross16(lanesA16(A), B, out);
}

// cross16 of one outline with two others, made side by side (a's lanes once for both): the
// lanes of each that cross, their crossings in `outB` and `outC`.
template <class Quad>
KESTOMAR_WIDEST void crossSixteenTwice(const Quad& A, const Quad& B, const Quad& C, Crossings16& outB,
                                       Crossings16& outC, unsigned* hitsB, unsigned* hitsC)
{
    const LanesA16 a = lanesA16(A);
    *hitsB = cross16(a, B, outB);
    *hitsC = cross16(a, C, outC);
}

// Whether a quad's segments are chained: each lane's end bit for bit the next lane's start, the
// last's the first's, as a box's outline is (padding lanes are taken as they are: cross16 reads
// only the values). x1 and y1 lie side by side, as x2 and y2 (lanesA16's layout).
template <class Quad>
KESTOMAR_WIDEST bool chained(const Quad& q)
{
    const __m256i starts = _mm256_loadu_si256((const __m256i*)q.x1), ends = _mm256_loadu_si256((const __m256i*)q.x2);
    const __m256i same = _mm256_cmpeq_epi32(_mm256_shuffle_epi32(starts, _MM_SHUFFLE(0, 3, 2, 1)), ends);
    return _mm256_movemask_ps(_mm256_castsi256_ps(same)) == 0xff;
}

// cross16 of a's lanes (a chained or not: chainedA) with the quads other[t] of tests from to `to`.
template <bool chainedA, class Quad>
KESTOMAR_WIDEST void crossTests16(const LanesA16& a, int from, int to, const Quad* const* other, Crossings16* out,
                                  unsigned* hits)
{
    for (int t = from; t < to; t++) {
        const Quad& B = *other[t];
        if (chained(B)) hits[t] = cross16<true, chainedA, true>(a, B, out[t]);
        else hits[t] = cross16<true, chainedA, false>(a, B, out[t]);
    }
}

// The sixteen-lane tests of a run's outlines, one after the other without a branch between an
// outline's tests but by which outlines are chained: outline n's quad ownQuad[n] against the
// quads of tests start[n] to start[n + 1], its lanes made once for them; test t's lanes that
// cross in hits[t], their crossings in out[t].
template <class Quad>
KESTOMAR_WIDEST void crossRun16(const Quad* const* ownQuad, const int* start, int owners, const Quad* const* other,
                                Crossings16* out, unsigned* hits)
{
    for (int n = 0; n < owners; n++) {
        const Quad& A = *ownQuad[n];
        const LanesA16 a = lanesA16(A);
        if (chained(A)) crossTests16<true>(a, start[n], start[n + 1], other, out, hits);
        else crossTests16<false>(a, start[n], start[n + 1], other, out, hits);
    }
}

// The contact tests' first refusal: bodies out of each other's reach do not touch.
inline bool inReach(const CPhysicObject2D* a, const CPhysicObject2D* b)
{
    return len(a->x - b->x, a->y - b->y) < a->R + b->R;
}

// Whether two outlines of na and nb segments go to the sixteen-lane test.
inline bool sixteenLanes(int na, int nb) { return na >= 1 && na <= 4 && nb >= 1 && nb <= 4; }

}  // namespace

bool CPhysic2D::collisionPrepared(CPhysicObject2D* a, const SegmentQuad* qa, int na, CPhysicObject2D* b,
                                  const OutlineBox& boxB, const SegmentQuad* qb, int nb)
{
    if (!inReach(a, b)) return false;
    if (a->shape == 1 && b->shape == 1) return collisionballball(a, b);
    if (a->shape == 1) return collisionballa(a, b);
    if (b->shape == 1) return collisionballb(a, b);
    if (wideContactTest && WIDE_PROCESSOR) {
        auto add = [&](float px, float py, float nx, float ny, float depth) {
            addContact(px, py, nx, ny, b->tableIndex, depth);
        };
        if (widestContactTest && WIDEST_PROCESSOR && sixteenLanes(na, nb)) return crossSixteen(qa[0], qb[0], add);
        return crossingsWide(boxB, qa, na, qb, nb, add);
    }
    bool hit = false;
    const int quadsB = (nb + 3) / 4;
    const __m128 tiny = _mm_set1_ps(1e-4f), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    for (int u = 0; u < (na + 3) / 4; u++) {
        const SegmentQuad& A = qa[u];
        int near = nearSegments(boxB, A, na - 4 * u);
        for (; near; near &= near - 1) {
            const int i = __builtin_ctz((unsigned)near);
            const __m128 ax1 = _mm_set1_ps(A.x1[i]), ay1 = _mm_set1_ps(A.y1[i]);
            const __m128 ax2 = _mm_set1_ps(A.x2[i]), ay2 = _mm_set1_ps(A.y2[i]);
            const __m128 alx = _mm_set1_ps(A.lx[i]), ahx = _mm_set1_ps(A.hx[i]);
            const __m128 aly = _mm_set1_ps(A.ly[i]), ahy = _mm_set1_ps(A.hy[i]), am = _mm_set1_ps(A.m[i]);
            const __m128 aex = _mm_set1_ps(A.ex[i]), aey = _mm_set1_ps(A.ey[i]), al = _mm_set1_ps(A.l[i]);
            // a's own normal and start on its own line, as each crossing computes them.
            const float mx = A.nx[i], my = A.ny[i];
            const __m128 a0 = _mm_set1_ps(A.s0[i]);
            for (int q = 0; q < quadsB; q++) {
                const SegmentQuad& B = qb[q];
                // The crossing test's own first refusal, from the boxes made beforehand (every side
                // compared: the outcome is hard to foretell).
                const __m128 blx = _mm_load_ps(B.lx), bhx = _mm_load_ps(B.hx);
                const __m128 bly = _mm_load_ps(B.ly), bhy = _mm_load_ps(B.hy);
                const __m128 slack = _mm_mul_ps(tiny, _mm_add_ps(_mm_max_ps(am, _mm_load_ps(B.m)), one));
                const __m128 apart = _mm_or_ps(
                    _mm_or_ps(_mm_cmpgt_ps(alx, _mm_add_ps(bhx, slack)), _mm_cmpgt_ps(blx, _mm_add_ps(ahx, slack))),
                    _mm_or_ps(_mm_cmpgt_ps(aly, _mm_add_ps(bhy, slack)), _mm_cmpgt_ps(bly, _mm_add_ps(ahy, slack))));
                if (_mm_movemask_ps(apart) == 0xf) continue;
                // CSeg2D::intersection both ways, lane by lane; a lane that any step refuses keeps
                // nothing.
                const __m128 bx1 = _mm_load_ps(B.x1), by1 = _mm_load_ps(B.y1);
                const __m128 bx2 = _mm_load_ps(B.x2), by2 = _mm_load_ps(B.y2);
                const __m128 bex = _mm_load_ps(B.ex), bey = _mm_load_ps(B.ey), bl = _mm_load_ps(B.l);
                auto fa = [&](__m128 qx, __m128 qy) {
                    return _mm_div_ps(_mm_sub_ps(_mm_mul_ps(aex, qx), _mm_mul_ps(aey, qy)), al);
                };
                auto fb = [&](__m128 qx, __m128 qy) {
                    return _mm_div_ps(_mm_sub_ps(_mm_mul_ps(bex, qx), _mm_mul_ps(bey, qy)), bl);
                };
                auto within = [&](__m128 t) { return _mm_and_ps(_mm_cmpge_ps(t, zero), _mm_cmple_ps(t, one)); };
                __m128 ok = _mm_andnot_ps(apart, _mm_and_ps(_mm_cmpgt_ps(al, zero), _mm_cmpgt_ps(bl, zero)));
                const __m128 a1 = fa(bx1, by1), a2 = fa(bx2, by2);
                const __m128 da = _mm_sub_ps(a1, a2);
                ok = _mm_and_ps(ok, _mm_cmpneq_ps(da, zero));  // parallel
                ok = _mm_and_ps(ok, within(_mm_div_ps(_mm_sub_ps(a1, a0), da)));
                // Most segment pairs whose boxes meet do not cross a's line within b: the second
                // test is made only for those that do.
                if (!_mm_movemask_ps(ok)) continue;
                const __m128 b0 = _mm_load_ps(B.s0), b1 = fb(ax1, ay1), b2 = fb(ax2, ay2);
                const __m128 db = _mm_sub_ps(b2, b1);
                ok = _mm_and_ps(ok, _mm_cmpneq_ps(db, zero));
                const __m128 ta = _mm_div_ps(_mm_sub_ps(b0, b1), db);
                ok = _mm_and_ps(ok, within(ta));
                const int lanes = _mm_movemask_ps(ok);
                if (!lanes) continue;
                alignas(16) float px[4], py[4], nx[4], ny[4], depth[4], back[4];
                _mm_store_ps(px, _mm_add_ps(ax1, _mm_mul_ps(ta, _mm_sub_ps(ax2, ax1))));
                _mm_store_ps(py, _mm_add_ps(ay1, _mm_mul_ps(ta, _mm_sub_ps(ay2, ay1))));
                _mm_store_ps(nx, _mm_load_ps(B.nx));
                _mm_store_ps(ny, _mm_load_ps(B.ny));
                _mm_store_ps(depth, behind(_mm_sub_ps(b1, b0), _mm_sub_ps(b2, b0)));
                _mm_store_ps(back, behind(_mm_sub_ps(a1, a0), _mm_sub_ps(a2, a0)));
                for (int j = 0; j < 4; j++) {
                    if (!(lanes >> j & 1)) continue;
                    // Two segments crossing near a corner: the push that separates them least is the
                    // one along the other segment's normal when a's end behind it lies shallower
                    // than b's end behind a's line, otherwise against a's own normal (a box on a box
                    // is held up by the lower box's top, not pushed aside by its side).
                    if (back[j] < depth[j]) addContact(px[j], py[j], -mx, -my, b->tableIndex, back[j]);
                    else addContact(px[j], py[j], nx[j], ny[j], b->tableIndex, depth[j]);
                    hit = true;
                }
            }
        }
    }
    return hit;
}

// ---------------------------------------------------------------------------------- the step

bool CPhysic2D::skipPair(CPhysicObject2D* A, CPhysicObject2D* B) const
{
    // Two bodies of one group meet unless both refuse their group.
    return B == A || (A->noGroupCollision && B->noGroupCollision && B->group == A->group);
}

// Pairs whose boxes lie apart are left out: two outlines touch only where their segments cross,
// inside both segment boxes (the contact test itself refuses boxes apart by more than its
// rounding slack), and a ball touches a body only within its reach of its centre. The margin is
// never below any pair's slack and far above the rounding of a ball's reach. A body whose box is
// not finite (a place that is not a number, an outline without segments) is paired with every
// other. The pairs found do not depend on the sweep's order.
void CPhysic2D::sweepNear()
{
    const int n = nbDynamics;
    if (!sweepPairs) {
        nearPairs.clear();
        nearStart.assign((size_t)n + 1, 0);
        sweepWide.clear();
        return;
    }
    auto boxOf = [&](int i) -> SweepBody {
        const CPhysicObject2D* b = dynamics[i];
        if (b->shape == 1) return {b->x - b->R, b->x + b->R, b->y - b->R, b->y + b->R, i, 0};
        const OutlineBox& o = dynamicBoxes[(size_t)i];
        return {o.lx, o.hx, o.ly, o.hy, i, 0};
    };
    // The pairs are made of boxes widened by an eighth of their size and stretched the way their
    // bodies move by as far as 32 substeps like this one take them: while every body's box lies
    // inside its widened one, they hold every pair within reach (and some more, which the contact
    // test refuses), so they are kept. A box that is not finite lies inside none. (Not stretched,
    // they were made anew every third substep of a pile whose upper rows still fall; a sixteenth
    // and sixteen substeps made them anew in one substep of 20 there.)
    if (sweepWide.size() == 4 * (size_t)n) {
        // Each box against its widened one, both as (lx, ly, -hx, -hy) (the high sides' signs
        // turned): inside where none of its four is below the widened one's, four boxes at a time
        // with one branch for the four. An outline's box is its pass box, not read from the body;
        // a ball's pass box is not a number and goes to boxOf.
        static_assert(offsetof(OutlineBox, hy) == 3 * sizeof(float), "a box's four sides lie side by side");
        const OutlineBox* const pass = dynamicBoxes.data();
        const float* const wide = sweepWide.data();
        const __m128 flip = _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f);
        auto within = [&](int i) {
            return _mm_cmpge_ps(_mm_xor_ps(_mm_loadu_ps(&pass[i].lx), flip), _mm_loadu_ps(wide + 4 * (size_t)i));
        };
        auto inside = [&](int i) {
            if (_mm_movemask_ps(within(i)) == 15) return true;
            const SweepBody s = boxOf(i);
            const float* o = wide + 4 * (size_t)i;
            return s.lx >= o[0] && s.ly >= o[1] && -s.hx >= o[2] && -s.hy >= o[3];
        };
        bool all = true;
        int i = 0;
        for (; i + 4 <= n && all; i += 4)
            if (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(within(i), within(i + 1)), _mm_and_ps(within(i + 2), within(i + 3)))) != 15)
                for (int k = i; k < i + 4 && all; k++) all = inside(k);
        for (; i < n && all; i++) all = inside(i);
        if (all) return;
    }
    nearPairs.clear();
    sweepWide.resize(4 * (size_t)n);
    sweep.clear();
    wildSlots.clear();
    float far = 0.0f;
    for (int i = 0; i < n; i++) {
        SweepBody s = boxOf(i);
        if (!std::isfinite(s.lx) || !std::isfinite(s.hx) || !std::isfinite(s.ly) || !std::isfinite(s.hy)) {
            std::fill_n(&sweepWide[4 * (size_t)i], 4, NAN);
            wildSlots.push_back(i);
            continue;
        }
        const float wide = 0.125f * std::fmax(s.hx - s.lx, s.hy - s.ly);
        SweepBody w = {s.lx - wide, s.hx + wide, s.ly - wide, s.hy + wide, i, 0};
        const float mx = 32.0f * (dynamics[i]->x - dynamics[i]->ox), my = 32.0f * (dynamics[i]->y - dynamics[i]->oy);
        if (std::isfinite(mx) && std::isfinite(my)) {
            (mx < 0.0f ? w.lx : w.hx) += mx;
            (my < 0.0f ? w.ly : w.hy) += my;
        }
        // Widened past the largest float, the box is kept as it is.
        if (std::isfinite(w.lx) && std::isfinite(w.hx) && std::isfinite(w.ly) && std::isfinite(w.hy)) s = w;
        const float sides[4] = {s.lx, s.ly, -s.hx, -s.hy};
        std::copy_n(sides, 4, &sweepWide[4 * (size_t)i]);
        for (const float c : {s.lx, s.hx, s.ly, s.hy}) far = std::fabs(c) > far ? std::fabs(c) : far;
        sweep.push_back(s);
    }
    const float margin = 1e-4f * (far + 1.0f);
    // Bands of heights a little taller than the tallest box with the margins: a box meets only
    // boxes that start in its own band or in the next. Bands far beyond the positions' precision
    // are not made: one band holds every box then. The last sweep's bands are kept while they are
    // tall enough, not half as tall again as they need be, and start below every box: most boxes
    // keep their bands, so the last order needs few moves (made anew each time, the tallest
    // stretched box and the lowest box moved them, and three sweeps of four of a pile whose upper
    // rows still fall were sorted anew past the moves' budget).
    float tallest = 0.0f, lowest = INFINITY, highest = -INFINITY;
    for (const SweepBody& b : sweep) {
        tallest = b.hy - b.ly > tallest ? b.hy - b.ly : tallest;
        lowest = b.ly < lowest ? b.ly : lowest;
        highest = b.ly > highest ? b.ly : highest;
    }
    const double needed = (double)tallest + 4.0 * (double)margin;
    if (!(sweepBand >= needed && sweepBand <= 1.5 * needed && sweepLow <= (double)lowest)) {
        sweepBand = 1.25 * needed;
        sweepLow = std::isfinite(sweepBand) ? (double)lowest - 0.5 * sweepBand : (double)lowest;
    }
    const double band = sweepBand, low = sweepLow;
    const bool banded = !sweep.empty() && ((double)highest - low) / band < 1073741824.0;
    for (SweepBody& b : sweep) b.strip = banded ? (int64_t)(((double)b.ly - low) / band) : 0;
    // The last pass's order first: bodies move little between substeps, so an insertion sort
    // mostly finds them in place (past a budget of moves the whole is sorted anew). The order is
    // total (slots differ), so the result does not depend on the way it is sorted.
    auto before = [](const SweepBody& a, const SweepBody& b) {
        return a.strip < b.strip || (a.strip == b.strip && (a.lx < b.lx || (a.lx == b.lx && a.slot < b.slot)));
    };
    sweepAt.assign((size_t)n, -1);
    for (size_t k = 0; k < sweep.size(); k++) sweepAt[(size_t)sweep[k].slot] = (int)k;
    sweepOrdered.clear();
    for (const int slot : sweepOrder)
        if (slot < n && sweepAt[(size_t)slot] >= 0) {
            sweepOrdered.push_back(sweep[(size_t)sweepAt[(size_t)slot]]);
            sweepAt[(size_t)slot] = -1;
        }
    for (const SweepBody& b : sweep)
        if (sweepAt[(size_t)b.slot] >= 0) sweepOrdered.push_back(b);
    sweep.swap(sweepOrdered);
    size_t moves = 0;
    const size_t budget = 4 * sweep.size() + 64;
    for (size_t k = 1; k < sweep.size() && moves <= budget; k++) {
        const SweepBody x = sweep[k];
        size_t j = k;
        for (; j > 0 && moves <= budget && before(x, sweep[j - 1]); j--, moves++) sweep[j] = sweep[j - 1];
        sweep[j] = x;
    }
    if (moves > budget) std::sort(sweep.begin(), sweep.end(), before);
    sweepOrder.resize(sweep.size());
    for (size_t k = 0; k < sweep.size(); k++) sweepOrder[k] = sweep[k].slot;
    auto pair = [&](const SweepBody& A, const SweepBody& B) {
        if (!(B.ly <= A.hy + margin) || !(A.ly <= B.hy + margin)) return;
        nearPairs.push_back(A.slot);
        nearPairs.push_back(B.slot);
    };
    const size_t m = sweep.size();
    for (size_t r0 = 0, r1; r0 < m; r0 = r1) {
        r1 = r0;
        while (r1 < m && sweep[r1].strip == sweep[r0].strip) r1++;
        // Within the band: each box with those after it whose left side it reaches.
        for (size_t k = r0; k < r1; k++) {
            const SweepBody& A = sweep[k];
            const float right = A.hx + margin;
            for (size_t l = k + 1; l < r1 && sweep[l].lx <= right; l++) pair(A, sweep[l]);
        }
        // With the next band: the two runs merged by left side, each box with the other run's
        // boxes from the merge point on whose left side it reaches.
        size_t n1 = r1;
        while (n1 < m && sweep[n1].strip == sweep[r1].strip) n1++;
        if (r1 == m || sweep[r1].strip != sweep[r0].strip + 1) continue;
        for (size_t i = r0, j = r1; i < r1 && j < n1;) {
            const bool first = sweep[i].lx <= sweep[j].lx;
            const SweepBody& A = first ? sweep[i] : sweep[j];
            const float right = A.hx + margin;
            const size_t end = first ? n1 : r1;
            for (size_t l = first ? j : i; l < end && sweep[l].lx <= right; l++) pair(A, sweep[l]);
            (first ? i : j)++;
        }
    }
    for (size_t w = 0; w < wildSlots.size(); w++) {
        const int a = wildSlots[w];
        // Two wild bodies are paired once, by the first of them.
        for (const SweepBody& s : sweep) {
            nearPairs.push_back(a);
            nearPairs.push_back(s.slot);
        }
        for (size_t v = w + 1; v < wildSlots.size(); v++) {
            nearPairs.push_back(a);
            nearPairs.push_back(wildSlots[v]);
        }
    }
    // Each body's list ascending: the pairs' two ends counted out by the other end, then, keeping
    // that order, by the body.
    const size_t ends = nearPairs.size();
    nearByOther.resize(ends);
    nearSlots.resize(ends);
    nearCount.assign((size_t)n + 1, 0);
    for (size_t e = 0; e < ends; e++) nearCount[(size_t)nearPairs[e] + 1]++;
    for (int i = 0; i < n; i++) nearCount[(size_t)i + 1] += nearCount[(size_t)i];
    // A body has a slot in its run for each end that names it: the runs start where the ends do.
    nearStart.assign(nearCount.begin(), nearCount.end());
    for (size_t e = 0; e < ends; e += 2) {
        nearByOther[(size_t)nearCount[(size_t)nearPairs[e + 1]]++] = (int)e + 1;
        nearByOther[(size_t)nearCount[(size_t)nearPairs[e]]++] = (int)e;
    }
    nearCount.assign(nearStart.begin(), nearStart.end());
    for (size_t k = 0; k < ends; k++) {
        // nearByOther[k] is the end holding the other body; its partner (e ^ 1) the body.
        const size_t e = (size_t)nearByOther[k];
        nearSlots[(size_t)nearCount[(size_t)nearPairs[e ^ 1]]++] = nearPairs[e];
    }
    nearAbove.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        int p = nearStart[(size_t)i];
        while (p < nearStart[(size_t)i + 1] && nearSlots[(size_t)p] < i) p++;
        nearAbove[(size_t)i] = p;
    }
}

CPhysic2D::Slots CPhysic2D::nearOf(int i)
{
    if (sweepPairs) return {nearSlots.data() + nearStart[(size_t)i], nearSlots.data() + nearStart[(size_t)i + 1]};
    if ((int)allSlots.size() != nbDynamics) {
        allSlots.resize((size_t)nbDynamics);
        for (int k = 0; k < nbDynamics; k++) allSlots[k] = k;
    }
    return {allSlots.data(), allSlots.data() + allSlots.size()};
}

// Inline: the contact pass asks it for every body; called out of line, it cost the pass about 2 %.
inline CPhysic2D::Slots CPhysic2D::nearAfter(int i)
{
    if (sweepPairs) return {nearSlots.data() + nearAbove[(size_t)i], nearSlots.data() + nearStart[(size_t)i + 1]};
    const Slots all = nearOf(i);
    return {all.first + i + 1, all.last};
}

void CPhysic2D::solveJointSet(int s, float h)
{
    int n = 0;
    for (int i = 0; i < nbDynamics; i++)
        if (dynamics[i]->jointed) dynamics[i]->row = n++;
    const int m = nbJoints[s];
    const int N = 3 * n + 2 * m;
    // [M -J^T; J 0] with M the bodies' moments of inertia about their centres and their masses
    // (turn, x, y): the velocity system solves for the new velocities, the position system for
    // the smallest moves, weighted alike, that put the anchors back together.
    auto build = [&](CMatrix_MxN& A) {
        A.Init(N, N);
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* b = dynamics[i];
            if (!b->jointed) continue;
            const int k = 3 * b->row;
            const float mass = b->mass > 0.0f ? b->mass : 1.0f, I = inertia(b);
            A(k, k) = I > 0.0f ? I : mass;
            A(k + 1, k + 1) = mass;
            A(k + 2, k + 2) = mass;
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
    // A joint that holds its anchors together (a pin or a rigid joint), as against a spring or a
    // pivot, whose rows constrain only the change of the bodies' motion.
    auto rigid = [&](const CPhysicJoint2D& J) { return !J.spring && !J.pivot; };
    // The anchors' separation of joint j (for a pin, from its point).
    auto error = [&](const CPhysicJoint2D& J, float* ex, float* ey) {
        float r1x, r1y;
        turn(J.x1, J.y1, J.obj1->w, &r1x, &r1y);
        *ex = J.obj1->x + r1x;
        *ey = J.obj1->y + r1y;
        if (J.fixe || !J.obj2) {
            *ex -= J.x;
            *ey -= J.y;
        } else {
            float r2x, r2y;
            turn(J.x2, J.y2, J.obj2->w, &r2x, &r2y);
            *ex -= J.obj2->x + r2x;
            *ey -= J.obj2->y + r2y;
        }
    };
    std::vector<float>& before = jointError;
    before.assign((size_t)(2 * m), 0.0f);
    for (int j = 0; j < m; j++) error(joints[s][j], &before[(size_t)(2 * j)], &before[(size_t)(2 * j + 1)]);

    // Velocities: momentum and the substep's accelerations in the body rows; a rigid joint's
    // rows hold its anchors' relative speed at 0, the other joints' hold the relative speed the
    // anchors have now (they constrain only what the substep changes).
    CMatrix_MxN A, b;
    build(A);
    b.Init(N, 1);
    for (int i = 0; i < nbDynamics; i++) {
        CPhysicObject2D* o = dynamics[i];
        if (!o->jointed) continue;
        const int k = 3 * o->row;
        const float mass = o->mass > 0.0f ? o->mass : 1.0f;
        b(k, 0) = A(k, k) * (omega(o) + o->aw * h / mass);
        b(k + 1, 0) = mass * (o->vx + o->ax * h);
        b(k + 2, 0) = mass * (o->vy + o->ay * h);
    }
    for (int j = 0; j < m; j++) {
        const CPhysicJoint2D& J = joints[s][j];
        if (rigid(J)) continue;
        const int r = 3 * n + 2 * j;
        for (int q = 0; q < 2; q++) {
            float c = 0.0f;
            for (int i = 0; i < nbDynamics; i++) {
                const CPhysicObject2D* o = dynamics[i];
                if (!o->jointed) continue;
                const int k = 3 * o->row;
                c += A(r + q, k) * omega(o) + A(r + q, k + 1) * o->vx + A(r + q, k + 2) * o->vy;
            }
            b(r + q, 0) = c;
        }
    }
    std::unique_ptr<CMatrix_MxN> x(solve(A, b));
    // Moved with the solved velocities: moving with those of before the solve (explicit Euler)
    // fed energy into a swing, and moments of mass / 8 for every body made a pendulum's period
    // depend on that figure rather than on its shape.
    for (int i = 0; i < nbDynamics; i++) {
        CPhysicObject2D* o = dynamics[i];
        if (!o->jointed) continue;
        const int k = 3 * o->row;
        const float mass = o->mass > 0.0f ? o->mass : 1.0f;
        if (x) {
            o->vw = mass * x->data[k];
            o->vx = x->data[k + 1];
            o->vy = x->data[k + 2];
        } else {
            o->vw += o->aw * h;
            o->vx += o->ax * h;
            o->vy += o->ay * h;
        }
        o->x += o->vx * h;
        o->y += o->vy * h;
        o->w += omega(o) * h;
    }

    // Positions: the anchors back together, moving the bodies along the joints' directions of
    // the substep's start. The part of the correction that undoes the drift this substep's
    // motion made (along a circle about a pin, say) also turns the velocities with it, so a
    // swing keeps its speed instead of losing what the straight step took off it.
    CMatrix_MxN P, e, ev;
    build(P);
    for (int r = 0; r < 3 * n; r++)
        for (int c = 3 * n; c < N; c++) P(r, c) = A(r, c);
    e.Init(N, 1);
    ev.Init(N, 1);
    for (int j = 0; j < m; j++) {
        const CPhysicJoint2D& J = joints[s][j];
        float ex, ey;
        error(J, &ex, &ey);
        float k = -1.0f;
        if (J.spring) k *= J.K * 0.049999997f / (float)iter;
        e(3 * n + 2 * j, 0) = k * ex;
        e(3 * n + 2 * j + 1, 0) = k * ey;
        if (rigid(J)) {
            ev(3 * n + 2 * j, 0) = before[(size_t)(2 * j)] - ex;
            ev(3 * n + 2 * j + 1, 0) = before[(size_t)(2 * j + 1)] - ey;
        }
    }
    std::unique_ptr<CMatrix_MxN> y(solve(P, e));
    std::unique_ptr<CMatrix_MxN> yv(x && y ? solve(P, ev) : nullptr);
    if (y)
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* o = dynamics[i];
            if (!o->jointed) continue;
            const int k = 3 * o->row;
            o->w += y->data[k];
            o->x += y->data[k + 1];
            o->y += y->data[k + 2];
            if (!yv || !(h > 0.0f)) continue;
            const float mass = o->mass > 0.0f ? o->mass : 1.0f;
            o->vw += mass * yv->data[k] / h;
            o->vx += yv->data[k + 1] / h;
            o->vy += yv->data[k + 2] / h;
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


// The moment of an impulse (px, py) at offset (rx, ry), turning the way a positive angle does
// (clockwise, y up): the point at r moves at w (ry, -rx).
float moment(float rx, float ry, float px, float py) { return px * ry - py * rx; }

// x when above 0, otherwise 0 (a NaN gives 0): std::fmax(x, 0.0f) without the call.
float positive(float x) { return x > 0.0f ? x : 0.0f; }

// Four pairs of records side by side turned into their first four values, eight lanes at once
// (r0 the first value of each, ...): the records of the lower half's lanes in r0..r3's lower
// halves, the upper half's in their upper halves.
KESTOMAR_WIDE void transpose8(__m256& r0, __m256& r1, __m256& r2, __m256& r3)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// CPhysic2D::solveGroup on eight lanes at once: its lanes of four taken two by two, `P` pairs of
// them a step (`Oct`, CPhysic2D::ContactOct), a pair's two quads in the lower and upper halves,
// each lane by the same operations in the same order. The bodies' records are read and written
// four values at once, as solveGroup does. The steps one by one (`step`), between `begin` and
// `end`, so that solveFours can take a small group's steps beside its own.
#define KESTOMAR_STEPS __attribute__((target("avx"), always_inline)) inline
template <int P, bool Warm, class Oct, class Body>
struct PairSteps {
    const int* lanes;
    Oct* rows;
    int stride, steps;
    Body* bodies;
    __m256 avx[P], avy[P], aw[P], apad[P], aim[P], aii[P];

    PairSteps() = default;
    PairSteps(const int* lanes, Oct* rows, int stride, int steps, Body* bodies)
        : lanes(lanes), rows(rows), stride(stride), steps(steps), bodies(bodies)
    {
    }

    KESTOMAR_STEPS void begin()
    {
        for (int p = 0; p < P; p++) {
            const int* a = lanes + 8 * p;
            __m256 r[4];
            for (int j = 0; j < 4; j++) r[j] = halvesUnaligned(&bodies[a[j]].vx, &bodies[a[j + 4]].vx);
            transpose8(r[0], r[1], r[2], r[3]);
            avx[p] = r[0];
            avy[p] = r[1];
            aw[p] = r[2];
            apad[p] = r[3];
            static_assert(offsetof(Body, im) == offsetof(Body, py) + 2 * sizeof(float) &&
                              offsetof(Body, ii) == offsetof(Body, py) + 3 * sizeof(float),
                          "a record's py, pw, im and ii lie side by side");
            // (py, pw, im, ii) of each record, turned as the velocities are.
            for (int j = 0; j < 4; j++) r[j] = halvesUnaligned(&bodies[a[j]].py, &bodies[a[j + 4]].py);
            transpose8(r[0], r[1], r[2], r[3]);
            aim[p] = r[2];
            aii[p] = r[3];
        }
    }

    // A field of a pair's two quads.
#define KESTOMAR_PAIR(p, field) _mm256_load_ps((const float*)row[p].field)
    KESTOMAR_STEPS void step(int t)
    {
        const __m256 sign = _mm256_set1_ps(-0.0f), zero = _mm256_setzero_ps();
        Oct* row = rows + t * stride;
        __m256 bvx[P], bvy[P], bw[P], bpad[P], Avx[P], Avy[P], Aw[P], nbvx[P], nbvy[P], nbw[P];
        auto relative = [&](int p, __m256* vx, __m256* vy) __attribute__((target("avx"))) {
            const __m256 rax = KESTOMAR_PAIR(p, rax), ray = KESTOMAR_PAIR(p, ray);
            const __m256 rbx = KESTOMAR_PAIR(p, rbx), rby = KESTOMAR_PAIR(p, rby);
            *vx = _mm256_sub_ps(_mm256_add_ps(Avx[p], _mm256_mul_ps(Aw[p], ray)),
                                _mm256_add_ps(bvx[p], _mm256_mul_ps(bw[p], rby)));
            *vy = _mm256_sub_ps(_mm256_sub_ps(Avy[p], _mm256_mul_ps(Aw[p], rax)),
                                _mm256_sub_ps(bvy[p], _mm256_mul_ps(bw[p], rbx)));
        };
        auto push = [&](int p, __m256 px, __m256 py) __attribute__((target("avx"))) {
            const __m256 rax = KESTOMAR_PAIR(p, rax), ray = KESTOMAR_PAIR(p, ray);
            const __m256 rbx = KESTOMAR_PAIR(p, rbx), rby = KESTOMAR_PAIR(p, rby);
            const __m256 bim = KESTOMAR_PAIR(p, bim), bii = KESTOMAR_PAIR(p, bii);
            Avx[p] = _mm256_add_ps(Avx[p], _mm256_mul_ps(px, aim[p]));
            Avy[p] = _mm256_add_ps(Avy[p], _mm256_mul_ps(py, aim[p]));
            Aw[p] = _mm256_add_ps(Aw[p], _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(px, ray), _mm256_mul_ps(py, rax)), aii[p]));
            nbvx[p] = _mm256_sub_ps(bvx[p], _mm256_mul_ps(px, bim));
            nbvy[p] = _mm256_sub_ps(bvy[p], _mm256_mul_ps(py, bim));
            nbw[p] = _mm256_sub_ps(bw[p], _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(px, rby), _mm256_mul_ps(py, rbx)), bii));
        };
        auto keepAndStore = [&](int p) __attribute__((target("avx"))) {
            const __m256 keep = gt8(KESTOMAR_PAIR(p, mn), zero);
            avx[p] = pick8(keep, Avx[p], avx[p]);
            avy[p] = pick8(keep, Avy[p], avy[p]);
            aw[p] = pick8(keep, Aw[p], aw[p]);
            __m256 w0 = nbvx[p], w1 = nbvy[p], w2 = nbw[p], w3 = bpad[p];
            transpose8(w0, w1, w2, w3);
            const __m256 w[4] = {w0, w1, w2, w3};
            for (int j = 0; j < 4; j++) _mm_storeu_ps(&bodies[row[p].wb[j]].vx, _mm256_castps256_ps128(w[j]));
            for (int j = 0; j < 4; j++) _mm_storeu_ps(&bodies[row[p].wb[j + 4]].vx, _mm256_extractf128_ps(w[j], 1));
        };
        for (int p = 0; p < P; p++) {
            __m256 r[4];
            for (int j = 0; j < 4; j++) r[j] = halvesUnaligned(&bodies[row[p].rb[j]].vx, &bodies[row[p].rb[j + 4]].vx);
            transpose8(r[0], r[1], r[2], r[3]);
            bvx[p] = r[0];
            bvy[p] = r[1];
            bw[p] = r[2];
            bpad[p] = r[3];
            Avx[p] = avx[p];
            Avy[p] = avy[p];
            Aw[p] = aw[p];
        }
        if (Warm) {
            for (int p = 0; p < P; p++) {
                const __m256 nx = KESTOMAR_PAIR(p, nx), ny = KESTOMAR_PAIR(p, ny);
                const __m256 Pn = KESTOMAR_PAIR(p, Pn), Pt = KESTOMAR_PAIR(p, Pt);
                push(p, _mm256_sub_ps(_mm256_mul_ps(Pn, nx), _mm256_mul_ps(Pt, ny)),
                     _mm256_add_ps(_mm256_mul_ps(Pn, ny), _mm256_mul_ps(Pt, nx)));
                keepAndStore(p);
            }
            return;
        }
        __m256 step[P];
        for (int p = 0; p < P; p++) {
            const __m256 nx = KESTOMAR_PAIR(p, nx), ny = KESTOMAR_PAIR(p, ny);
            __m256 vx, vy;
            relative(p, &vx, &vy);
            const __m256 tx = _mm256_xor_ps(ny, sign), ty = nx;
            const __m256 Pt0 = KESTOMAR_PAIR(p, Pt), Pn0 = KESTOMAR_PAIR(p, Pn);
            __m256 Pt = _mm256_sub_ps(
                Pt0, _mm256_mul_ps(KESTOMAR_PAIR(p, mt), _mm256_add_ps(_mm256_mul_ps(vx, tx), _mm256_mul_ps(vy, ty))));
            const __m256 limit = _mm256_mul_ps(KESTOMAR_PAIR(p, mu), Pn0), low = _mm256_xor_ps(limit, sign);
            // Pt held within low and limit by a max where a compare and a pick took three steps
            // more: the limit is never below zero (a root of frictions times Pn, itself never
            // below zero), so low is never above it, and the max keeps what the min gives (a NaN
            // too) but for a Pt below low.
            Pt = _mm256_max_ps(low, _mm256_min_ps(limit, Pt));
            step[p] = _mm256_sub_ps(Pt, Pt0);
            _mm256_store_ps(row[p].Pt, Pt);
        }
        // The pair's values read anew in each stage that follows (from the first-level cache): the
        // compiler kept them from stage to stage, which put the bodies' velocities on the stack.
        asm("" : "+r"(row));
        for (int p = 0; p < P; p++) {
            const __m256 nx = KESTOMAR_PAIR(p, nx), ny = KESTOMAR_PAIR(p, ny);
            const __m256 tx = _mm256_xor_ps(ny, sign), ty = nx;
            push(p, _mm256_mul_ps(step[p], tx), _mm256_mul_ps(step[p], ty));
            const __m256 same = KESTOMAR_PAIR(p, same);
            // Nearly always the pair's every lane (only a static body or one that does not move
            // is read where it is not written).
            if (_mm256_movemask_ps(same) == 0xff) {
                bvx[p] = nbvx[p];
                bvy[p] = nbvy[p];
                bw[p] = nbw[p];
            } else {
                bvx[p] = pick8(same, nbvx[p], bvx[p]);
                bvy[p] = pick8(same, nbvy[p], bvy[p]);
                bw[p] = pick8(same, nbw[p], bw[p]);
            }
        }
        asm("" : "+r"(row));
        for (int p = 0; p < P; p++) {
            const __m256 nx = KESTOMAR_PAIR(p, nx), ny = KESTOMAR_PAIR(p, ny);
            __m256 vx, vy;
            relative(p, &vx, &vy);
            const __m256 Pn0 = KESTOMAR_PAIR(p, Pn);
            __m256 Pn = _mm256_sub_ps(Pn0, _mm256_mul_ps(KESTOMAR_PAIR(p, mn),
                                                         _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(vx, nx), _mm256_mul_ps(vy, ny)),
                                                                       KESTOMAR_PAIR(p, bias))));
            Pn = _mm256_max_ps(Pn, zero);
            step[p] = _mm256_sub_ps(Pn, Pn0);
            _mm256_store_ps(row[p].Pn, Pn);
        }
        asm("" : "+r"(row));
        for (int p = 0; p < P; p++) {
            const __m256 nx = KESTOMAR_PAIR(p, nx), ny = KESTOMAR_PAIR(p, ny);
            push(p, _mm256_mul_ps(step[p], nx), _mm256_mul_ps(step[p], ny));
            keepAndStore(p);
        }
    }
#undef KESTOMAR_PAIR

    KESTOMAR_STEPS void end()
    {
        for (int p = 0; p < P; p++) {
            const int* a = lanes + 8 * p;
            __m256 r0 = avx[p], r1 = avy[p], r2 = aw[p], r3 = apad[p];
            transpose8(r0, r1, r2, r3);
            const __m256 r[4] = {r0, r1, r2, r3};
            for (int j = 0; j < 4; j++) _mm_storeu_ps(&bodies[a[j]].vx, _mm256_castps256_ps128(r[j]));
            for (int j = 0; j < 4; j++) _mm_storeu_ps(&bodies[a[j + 4]].vx, _mm256_extractf128_ps(r[j], 1));
        }
    }
};
#undef KESTOMAR_STEPS

template <int P, bool Warm, class Oct, class Body>
KESTOMAR_WIDE void solvePairs(const int* lanes, Oct* rows, int stride, int steps, Body* bodies)
{
    PairSteps<P, Warm, Oct, Body> s{lanes, rows, stride, steps, bodies};
    s.begin();
    for (int t = 0; t < steps; t++) s.step(t);
    s.end();
}


// The records of eight contacts f[0] to f[7] made at once, each lane by the operations of one
// contact taken alone as CPhysic2D::solveContacts makes four at once (four values of each
// record read at once, records 0 to 3 in the lower halves, 4 to 7 in the upper), and written
// from `to` on as recordSixteen writes them. Returns the count kept.
template <class Found, class Terms, class Contact>
KESTOMAR_WIDE int recordEight(const Found* f, const Terms* terms, int n, float bounce, Contact* to)
{
    static_assert(offsetof(Found, x) == offsetof(Found, a) + 2 * sizeof(int) &&
                      offsetof(Found, depth) == offsetof(Found, y) + 3 * sizeof(float) &&
                      offsetof(Terms, friction) == offsetof(Terms, x) + 3 * sizeof(float) &&
                      offsetof(Terms, vy) == offsetof(Terms, restitution) + 3 * sizeof(float) &&
                      offsetof(Terms, ii) == offsetof(Terms, w) + 3 * sizeof(float) &&
                      offsetof(Contact, wb) == offsetof(Contact, a) + 3 * sizeof(int) &&
                      offsetof(Contact, Pp) == offsetof(Contact, nx) + 3 * sizeof(float) &&
                      offsetof(Contact, rby) == offsetof(Contact, rax) + 3 * sizeof(float) &&
                      offsetof(Contact, bias) == offsetof(Contact, mn) + 3 * sizeof(float) &&
                      offsetof(Contact, Pt) == offsetof(Contact, Pn) + sizeof(float),
                  "the values read and written four at a time lie side by side");
    const float *pf[8], *pa[8], *pb[8];
    for (int l = 0; l < 8; l++) {
        const int other = f[l].other;
        pf[l] = (const float*)&f[l].a;
        pa[l] = &terms[f[l].a].x;
        pb[l] = &terms[other >= 0 ? other : n + ~other].x;
    }
    // Four values of each record from p[l] + at on.
    auto read = [](const float* const* p, int at, __m256* r) __attribute__((target("avx"))) {
        for (int j = 0; j < 4; j++) r[j] = halvesUnaligned(p[j] + at, p[j + 4] + at);
        transpose8(r[0], r[1], r[2], r[3]);
    };
    constexpr int Y = (int)(offsetof(Found, y) / sizeof(float));
    constexpr int RE = (int)(offsetof(Terms, restitution) / sizeof(float)), W = (int)(offsetof(Terms, w) / sizeof(float));
    __m256 r[4];
    read(pf, 0, r);
    __m256 ab = r[0];
    const __m256 other = r[1], x = r[2], y = r[3];
    read(pf, Y, r);
    __m256 nx = r[1], ny = r[2], depth = r[3];
    read(pa, 0, r);
    const __m256 ax = r[0], ay = r[1], afr = r[3];
    read(pa, RE, r);
    const __m256 are = r[0], ael = r[1], avx = r[2], avy = r[3];
    read(pa, W, r);
    const __m256 aw = r[0], aim = r[2], aii = r[3];
    read(pb, 0, r);
    const __m256 bx = r[0], by = r[1], bfr = r[3];
    read(pb, RE, r);
    const __m256 bre = r[0], bel = r[1], bvx = r[2], bvy = r[3];
    read(pb, W, r);
    // A static body's terms have no velocities nor inverse masses, and it does not move (as the
    // still body); the other body takes the pushes where it moves.
    const __m256 bw = r[0], bMoves = r[1], bim = r[2], bii = r[3];
    const __m128i lower = _mm_castps_si128(_mm256_castps256_ps128(other)),
                  upper = _mm_castps_si128(_mm256_extractf128_ps(other, 1)), none = _mm_set1_epi32(-1);
    const __m256 isDynamic =
        _mm256_set_m128(_mm_castsi128_ps(_mm_cmpgt_epi32(upper, none)), _mm_castsi128_ps(_mm_cmpgt_epi32(lower, none)));
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), sign = _mm256_set1_ps(-0.0f);
    __m256 rax = _mm256_sub_ps(x, ax), ray = _mm256_sub_ps(y, ay);
    __m256 rbx = _mm256_sub_ps(x, bx), rby = _mm256_sub_ps(y, by);
    auto mass = [&](__m256 dx, __m256 dy) __attribute__((target("avx"))) {
        const __m256 ma = _mm256_sub_ps(_mm256_mul_ps(dx, ray), _mm256_mul_ps(dy, rax));
        const __m256 mb = _mm256_sub_ps(_mm256_mul_ps(dx, rby), _mm256_mul_ps(dy, rbx));
        const __m256 k = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(aim, bim), _mm256_mul_ps(_mm256_mul_ps(aii, ma), ma)),
                                       _mm256_mul_ps(_mm256_mul_ps(bii, mb), mb));
        return _mm256_and_ps(gt8(k, zero), _mm256_div_ps(one, k));
    };
    __m256 mn = mass(nx, ny), mt = mass(_mm256_xor_ps(ny, sign), nx);
    // The restitution and friction as the four-lane records take them, in fewer steps: the max
    // of are and bre is the larger, or bre where either is a NaN, so are is picked only where bre
    // alone is one; the clamp's min and max and the frictions' max with zero give what the
    // compares and picks gave, for a NaN and the zeros' signs too.
    const __m256 larger = blend8(_mm256_andnot_ps(_mm256_cmp_ps(are, are, _CMP_UNORD_Q), _mm256_cmp_ps(bre, bre, _CMP_UNORD_Q)),
                              are, _mm256_max_ps(are, bre));
    __m256 e = _mm256_add_ps(blend8(isDynamic, larger, bre), ael);
    e = blend8(isDynamic, _mm256_add_ps(e, bel), e);
    e = _mm256_max_ps(zero, _mm256_min_ps(one, e));
    __m256 mu = _mm256_sqrt_ps(_mm256_mul_ps(_mm256_max_ps(afr, zero), _mm256_max_ps(bfr, zero)));
    __m256 vx = _mm256_add_ps(avx, _mm256_mul_ps(aw, ray)), vy = _mm256_sub_ps(avy, _mm256_mul_ps(aw, rax));
    vx = blend8(isDynamic, _mm256_sub_ps(vx, _mm256_add_ps(bvx, _mm256_mul_ps(bw, rby))), vx);
    vy = blend8(isDynamic, _mm256_sub_ps(vy, _mm256_sub_ps(bvy, _mm256_mul_ps(bw, rbx))), vy);
    const __m256 vn = _mm256_add_ps(_mm256_mul_ps(vx, nx), _mm256_mul_ps(vy, ny));
    __m256 bias = _mm256_and_ps(_mm256_cmp_ps(vn, _mm256_set1_ps(-bounce), _CMP_LT_OS), _mm256_mul_ps(_mm256_xor_ps(e, sign), vn));
    // A static body's offsets meet only the still body's zero velocities.
    rbx = _mm256_and_ps(isDynamic, rbx);
    rby = _mm256_and_ps(isDynamic, rby);
    const int kept = _mm256_movemask_ps(gt8(mn, zero));
    __m256 b8 = other;
    __m256 rb = blend8(isDynamic, other, _mm256_castsi256_ps(_mm256_set1_epi32(n)));
    __m256 wb = blend8(bMoves, other, _mm256_castsi256_ps(_mm256_set1_epi32(n + 1)));
    __m256 Pp = zero;
    transpose8(ab, b8, rb, wb);
    transpose8(nx, ny, depth, Pp);
    transpose8(rax, ray, rbx, rby);
    transpose8(mn, mt, mu, bias);
    const __m256 rows[4][4] = {{ab, nx, rax, mn}, {b8, ny, ray, mt}, {rb, depth, rbx, mu}, {wb, Pp, rby, bias}};
    // Record l from lane l of the rows (j = l % 4 of the rows, its half l / 4).
    auto put = [&](int l, Contact* c) __attribute__((target("avx"))) {
        const int j = l & 3;
        auto half = [&](__m256 u) __attribute__((target("avx"))) {
            return l >= 4 ? _mm256_extractf128_ps(u, 1) : _mm256_castps256_ps128(u);
        };
        _mm_storeu_ps((float*)&c->a, half(rows[j][0]));
        _mm_storeu_ps(&c->nx, half(rows[j][1]));
        _mm_storeu_ps(&c->rax, half(rows[j][2]));
        _mm_storeu_ps(&c->mn, half(rows[j][3]));
        _mm_storel_pi((__m64*)&c->Pn, _mm_setzero_ps());
    };
    // Nearly always all eight are kept: their places then known without the count.
    if (kept == 0xff) {
        for (int l = 0; l < 8; l++) put(l, to + l);
        return 8;
    }
    Contact sink;
    for (int l = 0, k = 0; l < 8; l++) {
        const bool keep = (kept >> l) & 1;
        put(l, keep ? to + k : &sink);
        k += keep;
    }
    return __builtin_popcount((unsigned)kept);
}

// transpose8 in each 128-bit quarter of four sixteen-lane values: four records in the quarters of
// each turned into their four values, and back. (Here and below the masked forms of the unpacks,
// broadcasts and extracts, all lanes taken: this compiler's plain ones warn of the unset lanes
// they pass through.)
KESTOMAR_WIDEST void transpose16(__m512& r0, __m512& r1, __m512& r2, __m512& r3)
{
    const __m512 t0 = _mm512_maskz_unpacklo_ps(0xffff, r0, r1), t1 = _mm512_maskz_unpacklo_ps(0xffff, r2, r3);
    const __m512 t2 = _mm512_maskz_unpackhi_ps(0xffff, r0, r1), t3 = _mm512_maskz_unpackhi_ps(0xffff, r2, r3);
    r0 = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Sixteen bodies' records (vx, vy, w and the fourth value, or the four values from `from` on),
// lanes 0 to 15 of `at`, as four values.
template <class Body>
KESTOMAR_WIDEST void readBodies16(const Body* bodies, const int32_t* at, __m512* r, float Body::*from = &Body::vx)
{
    for (int k = 0; k < 4; k++) {
        __m512 z = _mm512_maskz_broadcast_f32x4(0x000f, _mm_loadu_ps(&(bodies[at[k]].*from)));
        z = _mm512_mask_broadcast_f32x4(z, 0x00f0, _mm_loadu_ps(&(bodies[at[k + 4]].*from)));
        z = _mm512_mask_broadcast_f32x4(z, 0x0f00, _mm_loadu_ps(&(bodies[at[k + 8]].*from)));
        r[k] = _mm512_mask_broadcast_f32x4(z, 0xf000, _mm_loadu_ps(&(bodies[at[k + 12]].*from)));
    }
    transpose16(r[0], r[1], r[2], r[3]);
}

// The four values of readBodies16 written back to the records of `at`, four values at once.
template <class Body>
KESTOMAR_WIDEST void writeBodies16(Body* bodies, const int32_t* at, const __m512* values)
{
    __m512 r[4] = {values[0], values[1], values[2], values[3]};
    transpose16(r[0], r[1], r[2], r[3]);
    for (int k = 0; k < 4; k++) {
        _mm_storeu_ps(&bodies[at[k]].vx, _mm512_maskz_extractf32x4_ps(0xf, r[k], 0));
        _mm_storeu_ps(&bodies[at[k + 4]].vx, _mm512_maskz_extractf32x4_ps(0xf, r[k], 1));
        _mm_storeu_ps(&bodies[at[k + 8]].vx, _mm512_maskz_extractf32x4_ps(0xf, r[k], 2));
        _mm_storeu_ps(&bodies[at[k + 12]].vx, _mm512_maskz_extractf32x4_ps(0xf, r[k], 3));
    }
}

// Four values of sixteen records (from p[0] to p[15], lanes 0 to 15), as readBodies16 reads them.
KESTOMAR_WIDEST void readRecords16(const float* const* p, __m512* r)
{
    for (int k = 0; k < 4; k++) {
        __m512 z = _mm512_maskz_broadcast_f32x4(0x000f, _mm_loadu_ps(p[k]));
        z = _mm512_mask_broadcast_f32x4(z, 0x00f0, _mm_loadu_ps(p[k + 4]));
        z = _mm512_mask_broadcast_f32x4(z, 0x0f00, _mm_loadu_ps(p[k + 8]));
        r[k] = _mm512_mask_broadcast_f32x4(z, 0xf000, _mm_loadu_ps(p[k + 12]));
    }
    transpose16(r[0], r[1], r[2], r[3]);
}

// readRecords16 from the places at(0) to at(15), made as they are read.
template <class At>
KESTOMAR_WIDEST void readRecords16(At at, __m512* r)
{
    for (int k = 0; k < 4; k++) {
        __m512 z = _mm512_maskz_broadcast_f32x4(0x000f, _mm_loadu_ps(at(k)));
        z = _mm512_mask_broadcast_f32x4(z, 0x00f0, _mm_loadu_ps(at(k + 4)));
        z = _mm512_mask_broadcast_f32x4(z, 0x0f00, _mm_loadu_ps(at(k + 8)));
        r[k] = _mm512_mask_broadcast_f32x4(z, 0xf000, _mm_loadu_ps(at(k + 12)));
    }
    transpose16(r[0], r[1], r[2], r[3]);
}

// Eight values of sixteen records (from at(0) to at(15), lanes 0 to 15), each record's eight read at
// once (readRecords16 reads four): the records of lanes l and l + 4 (l in 0 to 3, and in 8 to 11)
// in the halves of one sixteen-lane value, each half's eight records turned into their eight
// values, so that the quarters' last exchange puts every lane in its place. With `short15`,
// at(15)'s record has seven values (its eighth is not read). The places made as they are read,
// where a table of them was written and read back.
template <bool short15 = false, class At>
KESTOMAR_WIDEST void readWide16(At at, __m512* r)
{
    __m512 z[8];
    for (int j = 0; j < 8; j++) {
        const int l = j < 4 ? j : j + 4;
        const __m256 high = short15 && l + 4 == 15
                                ? _mm256_maskload_ps(at(15), _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0))
                                : _mm256_loadu_ps(at(l + 4));
        z[j] = _mm512_maskz_insertf32x8(0xffff, _mm512_maskz_loadu_ps(0x00ff, at(l)), high, 1);
    }
    __m512 s[8];
    for (int h = 0; h < 8; h += 4) {
        const __m512 t0 = _mm512_maskz_unpacklo_ps(0xffff, z[h], z[h + 1]), t1 = _mm512_maskz_unpacklo_ps(0xffff, z[h + 2], z[h + 3]);
        const __m512 t2 = _mm512_maskz_unpackhi_ps(0xffff, z[h], z[h + 1]), t3 = _mm512_maskz_unpackhi_ps(0xffff, z[h + 2], z[h + 3]);
        s[h] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        s[h + 1] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        s[h + 2] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        s[h + 3] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
    // s[k]'s quarters: value k of lanes 0-3 and value k + 4 of lanes 0-3, then the same of lanes
    // 4-7; s[k + 4]'s those of lanes 8-11 and 12-15.
    for (int k = 0; k < 4; k++) {
        r[k] = _mm512_maskz_shuffle_f32x4(0xffff, s[k], s[k + 4], _MM_SHUFFLE(2, 0, 2, 0));
        r[k + 4] = _mm512_maskz_shuffle_f32x4(0xffff, s[k], s[k + 4], _MM_SHUFFLE(3, 1, 3, 1));
    }
}

// readWide16 turned back: eight values of sixteen lanes written to their records (at(0) to
// at(15), each record's eight at once).
template <class At>
KESTOMAR_WIDEST void writeWide16(const __m512* r, At at)
{
    // The quarters of readWide16's last exchange put back, lanes 0-7 then 8-15 (a's quarters
    // are indices 0 to 15, b's 16 to 31).
    const __m512i low = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
    const __m512i high = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
    __m512 s[8];
    for (int k = 0; k < 4; k++) {
        s[k] = _mm512_permutex2var_ps(r[k], low, r[k + 4]);
        s[k + 4] = _mm512_permutex2var_ps(r[k], high, r[k + 4]);
    }
    // Each quarter's four by four turned as readWide16 turns them (its own inverse).
    __m512 z[8];
    for (int h = 0; h < 8; h += 4) {
        const __m512 t0 = _mm512_maskz_unpacklo_ps(0xffff, s[h], s[h + 1]), t1 = _mm512_maskz_unpacklo_ps(0xffff, s[h + 2], s[h + 3]);
        const __m512 t2 = _mm512_maskz_unpackhi_ps(0xffff, s[h], s[h + 1]), t3 = _mm512_maskz_unpackhi_ps(0xffff, s[h + 2], s[h + 3]);
        z[h] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        z[h + 1] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        z[h + 2] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        z[h + 3] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int j = 0; j < 8; j++) {
        const int l = j < 4 ? j : j + 4;
        _mm256_storeu_ps(at(l), _mm512_maskz_extractf32x8_ps(0xff, z[j], 0));
        _mm256_storeu_ps(at(l + 4), _mm512_maskz_extractf32x8_ps(0xff, z[j], 1));
    }
}

// The records of sixteen contacts f[0] to f[15] made at once, each lane by the operations of one
// contact taken alone as CPhysic2D::solveContacts makes four at once, and written from `to` on:
// each kept one after the kept ones before it (a refused one goes to a record of its own here).
// A bounce is taken from the speed `bounce` on. Returns the count kept.
template <class Found, class Terms, class Contact>
KESTOMAR_WIDEST int recordSixteen(const Found* f, const Terms* terms, int n, float bounce, Contact* to)
{
    static_assert(offsetof(Found, other) == offsetof(Found, a) + sizeof(int) &&
                      offsetof(Found, x) == offsetof(Found, other) + sizeof(int) &&
                      offsetof(Found, y) == offsetof(Found, x) + sizeof(float) &&
                      offsetof(Found, depth) == offsetof(Found, y) + 3 * sizeof(float) &&
                      offsetof(Terms, restitution) == offsetof(Terms, R) + 2 * sizeof(float) &&
                      offsetof(Terms, elasticity) == offsetof(Terms, R) + 3 * sizeof(float) &&
                      offsetof(Terms, moves) == offsetof(Terms, w) + sizeof(float) &&
                      offsetof(Terms, ii) == offsetof(Terms, w) + 3 * sizeof(float),
                  "the values read four at a time lie side by side");
    // A contact's seven values in one read (the eighth, the next contact's first, unused and
    // not read past the last), and a body's terms from x to vy in one read, from w to ii in
    // another: its solver values with them (a static body's zero, as the still body's).
    static_assert(sizeof(Found) == offsetof(Found, depth) + sizeof(float) &&
                      offsetof(Terms, elasticity) == offsetof(Terms, x) + 5 * sizeof(float) &&
                      offsetof(Terms, vy) == offsetof(Terms, x) + 7 * sizeof(float),
                  "the values read eight at a time lie side by side");
    __m512 wide[8];
    readWide16<true>([&](int l) { return (const float*)&f[l].a; }, wide);
    const __m512i ai = _mm512_castps_si512(wide[0]), other = _mm512_castps_si512(wide[1]);
    const __m512 x = wide[2], y = wide[3], nx = wide[4], ny = wide[5], depth = wide[6];
    const __mmask16 dynamic = _mm512_cmpgt_epi32_mask(other, _mm512_set1_epi32(-1));
    // The other body's terms (a static body's after the dynamic ones'), sixteen at once.
    alignas(64) int32_t tb[16];
    _mm512_store_si512(tb, _mm512_mask_blend_epi32(dynamic, _mm512_add_epi32(_mm512_set1_epi32(n), _mm512_xor_si512(other, _mm512_set1_epi32(-1))), other));
    __m512 r[4];
    readWide16([&](int l) { return &terms[f[l].a].x; }, wide);
    const __m512 ax = wide[0], ay = wide[1], afr = wide[3], are = wide[4], ael = wide[5], avx = wide[6], avy = wide[7];
    readRecords16([&](int l) { return &terms[f[l].a].w; }, r);
    const __m512 aw = r[0], aim = r[2], aii = r[3];
    readWide16([&](int l) { return &terms[tb[l]].x; }, wide);
    const __m512 bx = wide[0], by = wide[1], bfr = wide[3], bre = wide[4], bel = wide[5], bvx = wide[6], bvy = wide[7];
    readRecords16([&](int l) { return &terms[tb[l]].w; }, r);
    // A body that does not move has no inverse mass terms (a static body neither); `moves` is -1
    // where it moves, else 0.
    const __m512 bw = r[0], bim = r[2], bii = r[3];
    const __mmask16 moves = _mm512_test_epi32_mask(_mm512_castps_si512(r[1]), _mm512_castps_si512(r[1]));
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f), sign = _mm512_set1_ps(-0.0f);
    const __m512 rax = _mm512_sub_ps(x, ax), ray = _mm512_sub_ps(y, ay);
    const __m512 rbx = _mm512_sub_ps(x, bx), rby = _mm512_sub_ps(y, by);
    auto mass = [&](__m512 dx, __m512 dy) __attribute__((target("avx,avx512f,avx512dq"))) {
        const __m512 ma = _mm512_sub_ps(_mm512_mul_ps(dx, ray), _mm512_mul_ps(dy, rax));
        const __m512 mb = _mm512_sub_ps(_mm512_mul_ps(dx, rby), _mm512_mul_ps(dy, rbx));
        const __m512 k = _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(aim, bim), _mm512_mul_ps(_mm512_mul_ps(aii, ma), ma)),
                                       _mm512_mul_ps(_mm512_mul_ps(bii, mb), mb));
        return _mm512_maskz_div_ps(_mm512_cmp_ps_mask(k, zero, _CMP_GT_OS), one, k);
    };
    const __m512 mn = mass(nx, ny), mt = mass(_mm512_xor_ps(ny, sign), nx);
    // The restitution and friction as the four-lane records take them.
    const __m512 larger = pick16(_mm512_cmp_ps_mask(are, are, _CMP_UNORD_Q), bre,
                                 pick16(_mm512_cmp_ps_mask(bre, bre, _CMP_UNORD_Q), are,
                                        pick16(_mm512_cmp_ps_mask(are, bre, _CMP_GT_OS), are, bre)));
    __m512 e = _mm512_add_ps(pick16(dynamic, larger, bre), ael);
    e = pick16(dynamic, _mm512_add_ps(e, bel), e);
    e = pick16(_mm512_cmp_ps_mask(e, zero, _CMP_LT_OS), zero, pick16(_mm512_cmp_ps_mask(e, one, _CMP_GT_OS), one, e));
    const __m512 mu = _mm512_maskz_sqrt_ps(0xffff, _mm512_mul_ps(_mm512_maskz_mov_ps(_mm512_cmp_ps_mask(afr, zero, _CMP_GT_OS), afr),
                                                                 _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(bfr, zero, _CMP_GT_OS), bfr)));
    __m512 vx = _mm512_add_ps(avx, _mm512_mul_ps(aw, ray)), vy = _mm512_sub_ps(avy, _mm512_mul_ps(aw, rax));
    vx = pick16(dynamic, _mm512_sub_ps(vx, _mm512_add_ps(bvx, _mm512_mul_ps(bw, rby))), vx);
    vy = pick16(dynamic, _mm512_sub_ps(vy, _mm512_sub_ps(bvy, _mm512_mul_ps(bw, rbx))), vy);
    const __m512 vn = _mm512_add_ps(_mm512_mul_ps(vx, nx), _mm512_mul_ps(vy, ny));
    const __m512 bias = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(vn, _mm512_set1_ps(-bounce), _CMP_LT_OS),
                                            _mm512_mul_ps(_mm512_xor_ps(e, sign), vn));
    const int kept = _mm512_cmp_ps_mask(mn, zero, _CMP_GT_OS);
    // The other body takes the pushes where it is dynamic and moves.
    const __m512i rb = _mm512_mask_blend_epi32(dynamic, _mm512_set1_epi32(n), other);
    const __m512i wb = _mm512_mask_blend_epi32(dynamic & moves, _mm512_set1_epi32(n + 1), other);
    static_assert(offsetof(Contact, nx) == offsetof(Contact, a) + 4 * sizeof(float) &&
                      offsetof(Contact, Pp) == offsetof(Contact, a) + 7 * sizeof(float) &&
                      offsetof(Contact, mn) == offsetof(Contact, rax) + 4 * sizeof(float) &&
                      offsetof(Contact, bias) == offsetof(Contact, rax) + 7 * sizeof(float) &&
                      offsetof(Contact, Pt) == offsetof(Contact, Pn) + sizeof(float),
                  "a record's eights lie side by side");
    const __m512 front[8] = {_mm512_castsi512_ps(ai), _mm512_castsi512_ps(other), _mm512_castsi512_ps(rb),
                             _mm512_castsi512_ps(wb), nx, ny, depth, zero};
    // A static body's offsets meet only the still body's zero velocities.
    const __m512 back[8] = {rax, ray, _mm512_maskz_mov_ps(dynamic, rbx), _mm512_maskz_mov_ps(dynamic, rby), mn, mt, mu, bias};
    if (kept == 0xffff) {
        // Every contact kept, as nearly always: each lane's record in its place.
        writeWide16(front, [&](int l) { return (float*)&to[l].a; });
        writeWide16(back, [&](int l) { return &to[l].rax; });
        for (int l = 0; l < 16; l++) _mm_storel_pi((__m64*)&to[l].Pn, _mm_setzero_ps());
    } else {
        Contact sink;
        Contact* at[16];
        for (int l = 0, k = 0; l < 16; l++) {
            at[l] = (kept >> l) & 1 ? to + k : &sink;
            k += (kept >> l) & 1;
            _mm_storel_pi((__m64*)&at[l]->Pn, _mm_setzero_ps());
        }
        writeWide16(front, [&](int l) { return (float*)&at[l]->a; });
        writeWide16(back, [&](int l) { return &at[l]->rax; });
    }
    return __builtin_popcount((unsigned)kept);
}

// No steps beside solveFours' own.
struct NoSteps {
    static constexpr int steps = 0;
    void begin() {}
    void step(int) {}
    void end() {}
};

// The steps of two groups that share no body, each through its own count of steps (beside
// solveFours' own).
template <class First, class Second>
struct BothSteps {
    First first;
    Second second;
    int steps;
    KESTOMAR_WIDEST __attribute__((always_inline)) void begin()
    {
        first.begin();
        second.begin();
    }
    KESTOMAR_WIDEST __attribute__((always_inline)) void step(int t)
    {
        if (t < first.steps) first.step(t);
        if (t < second.steps) second.step(t);
    }
    KESTOMAR_WIDEST __attribute__((always_inline)) void end()
    {
        first.end();
        second.end();
    }
};

// Steps beside each other on a processor with the 512-bit vectors, whose 32 vector registers hold
// the chains of two small groups' lanes (with sixteen they spill).
template <class Steps>
__attribute__((target("avx,avx512f,avx512dq,avx512vl"))) void solveSide(Steps s)
{
    s.begin();
    for (int t = 0; t < s.steps; t++) s.step(t);
    s.end();
}

// solvePairs on sixteen lanes at once: a group's four lanes of four (`Hex`, CPhysic2D::ContactHex,
// a step a record), each lane by the same operations in the same order, from step `from` of its
// longest run to step `to` (a lane past its run's end keeps nothing). N groups that share no body
// go side by side, each its own chain of operations, through the same steps; so do the steps of a
// small group (`beside`, sharing no body with them, its step t taken with their step from + t).
template <int N, bool Warm, class Hex, class Body, class Beside = NoSteps>
KESTOMAR_WIDEST void solveFours(const int* const* lanes, Hex* const* rows, int from, int to, Body* bodies,
                                Beside beside = {})
{
    beside.begin();
    const __m512 sign = _mm512_set1_ps(-0.0f), zero = _mm512_setzero_ps();
    __m512 avx[N], avy[N], aw[N], apad[N], aim[N], aii[N];
    for (int g = 0; g < N; g++) {
        __m512 a[4];
        readBodies16(bodies, lanes[g], a);
        avx[g] = a[0];
        avy[g] = a[1];
        aw[g] = a[2];
        apad[g] = a[3];
        // (py, pw, im, ii) of each, read as records: sixteen lanes written one by one and read at
        // once would wait for their stores.
        readBodies16(bodies, lanes[g], a, &Body::py);
        aim[g] = a[2];
        aii[g] = a[3];
    }
    for (int t = from; t < to; t++) {
        if (t - from < beside.steps) beside.step(t - from);
        __m512 bvx[N], bvy[N], bw[N], bpad[N], nbvx[N], nbvy[N], nbw[N];
        // A lane past its run's end keeps nothing: its first body's velocities are pushed only
        // where it keeps (its other body is the still body, and the sink takes its pushes).
        __mmask16 keep[N];
        auto relative = [&](int g, __m512* vx, __m512* vy) __attribute__((target("avx,avx512f,avx512dq"))) {
            const Hex& row = rows[g][t];
            const __m512 rax = _mm512_load_ps(row.rax), ray = _mm512_load_ps(row.ray);
            const __m512 rbx = _mm512_load_ps(row.rbx), rby = _mm512_load_ps(row.rby);
            *vx = _mm512_sub_ps(_mm512_add_ps(avx[g], _mm512_mul_ps(aw[g], ray)),
                                _mm512_add_ps(bvx[g], _mm512_mul_ps(bw[g], rby)));
            *vy = _mm512_sub_ps(_mm512_sub_ps(avy[g], _mm512_mul_ps(aw[g], rax)),
                                _mm512_sub_ps(bvy[g], _mm512_mul_ps(bw[g], rbx)));
        };
        auto push = [&](int g, __m512 px, __m512 py) __attribute__((target("avx,avx512f,avx512dq"))) {
            const Hex& row = rows[g][t];
            const __m512 rax = _mm512_load_ps(row.rax), ray = _mm512_load_ps(row.ray);
            const __m512 rbx = _mm512_load_ps(row.rbx), rby = _mm512_load_ps(row.rby);
            const __m512 bim = _mm512_load_ps(row.bim), bii = _mm512_load_ps(row.bii);
            avx[g] = _mm512_mask_add_ps(avx[g], keep[g], avx[g], _mm512_mul_ps(px, aim[g]));
            avy[g] = _mm512_mask_add_ps(avy[g], keep[g], avy[g], _mm512_mul_ps(py, aim[g]));
            aw[g] = _mm512_mask_add_ps(aw[g], keep[g], aw[g],
                                       _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(px, ray), _mm512_mul_ps(py, rax)), aii[g]));
            nbvx[g] = _mm512_sub_ps(bvx[g], _mm512_mul_ps(px, bim));
            nbvy[g] = _mm512_sub_ps(bvy[g], _mm512_mul_ps(py, bim));
            nbw[g] = _mm512_sub_ps(bw[g], _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(px, rby), _mm512_mul_ps(py, rbx)), bii));
        };
        // The other body's pushes written to its record.
        auto store = [&](int g) __attribute__((target("avx,avx512f,avx512dq"))) {
            const Hex& row = rows[g][t];
            const __m512 w[4] = {nbvx[g], nbvy[g], nbw[g], bpad[g]};
            writeBodies16(bodies, row.wb, w);
        };
        for (int g = 0; g < N; g++) {
            __m512 b[4];
            readBodies16(bodies, rows[g][t].rb, b);
            bvx[g] = b[0];
            bvy[g] = b[1];
            bw[g] = b[2];
            bpad[g] = b[3];
            keep[g] = _mm512_movepi32_mask(_mm512_load_si512((const void*)rows[g][t].keep));
        }
        if (Warm) {
            for (int g = 0; g < N; g++) {
                const Hex& row = rows[g][t];
                const __m512 nx = _mm512_load_ps(row.nx), ny = _mm512_load_ps(row.ny);
                const __m512 Pn = _mm512_load_ps(row.Pn), Pt = _mm512_load_ps(row.Pt);
                push(g, _mm512_sub_ps(_mm512_mul_ps(Pn, nx), _mm512_mul_ps(Pt, ny)),
                     _mm512_add_ps(_mm512_mul_ps(Pn, ny), _mm512_mul_ps(Pt, nx)));
                store(g);
            }
            continue;
        }
        __m512 step[N];
        for (int g = 0; g < N; g++) {
            Hex& row = rows[g][t];
            const __m512 nx = _mm512_load_ps(row.nx), ny = _mm512_load_ps(row.ny);
            const __m512 tx = _mm512_xor_ps(ny, sign), ty = nx;
            __m512 vx, vy;
            relative(g, &vx, &vy);
            const __m512 Pt0 = _mm512_load_ps(row.Pt), Pn0 = _mm512_load_ps(row.Pn);
            __m512 Pt = _mm512_sub_ps(
                Pt0, _mm512_mul_ps(_mm512_load_ps(row.mt), _mm512_add_ps(_mm512_mul_ps(vx, tx), _mm512_mul_ps(vy, ty))));
            const __m512 limit = _mm512_mul_ps(_mm512_load_ps(row.mu), Pn0), low = _mm512_xor_ps(limit, sign);
            // min(limit, Pt) and below max(Pn, 0) pick what a compare and a blend would for every
            // input (a NaN or two equal values give the second operand), one step shorter on the
            // lane's chain, where the compare's mask waited; so in the eight- and four-lane code.
            Pt = pick16(_mm512_cmp_ps_mask(Pt, low, _CMP_LT_OS), low, _mm512_maskz_min_ps(0xffff, limit, Pt));
            step[g] = _mm512_sub_ps(Pt, Pt0);
            _mm512_store_ps(row.Pt, Pt);
        }
        for (int g = 0; g < N; g++) {
            const Hex& row = rows[g][t];
            const __m512 nx = _mm512_load_ps(row.nx), ny = _mm512_load_ps(row.ny);
            const __m512 tx = _mm512_xor_ps(ny, sign), ty = nx;
            push(g, _mm512_mul_ps(step[g], tx), _mm512_mul_ps(step[g], ty));
            const __mmask16 same = _mm512_movepi32_mask(_mm512_load_si512((const void*)row.same));
            bvx[g] = pick16(same, nbvx[g], bvx[g]);
            bvy[g] = pick16(same, nbvy[g], bvy[g]);
            bw[g] = pick16(same, nbw[g], bw[g]);
        }
        for (int g = 0; g < N; g++) {
            Hex& row = rows[g][t];
            const __m512 nx = _mm512_load_ps(row.nx), ny = _mm512_load_ps(row.ny);
            __m512 vx, vy;
            relative(g, &vx, &vy);
            const __m512 Pn0 = _mm512_load_ps(row.Pn);
            __m512 Pn = _mm512_sub_ps(Pn0, _mm512_mul_ps(_mm512_load_ps(row.mn),
                                                         _mm512_sub_ps(_mm512_add_ps(_mm512_mul_ps(vx, nx), _mm512_mul_ps(vy, ny)),
                                                                       _mm512_load_ps(row.bias))));
            Pn = _mm512_maskz_max_ps(0xffff, Pn, zero);
            step[g] = _mm512_sub_ps(Pn, Pn0);
            _mm512_store_ps(row.Pn, Pn);
        }
        for (int g = 0; g < N; g++) {
            const Hex& row = rows[g][t];
            const __m512 nx = _mm512_load_ps(row.nx), ny = _mm512_load_ps(row.ny);
            push(g, _mm512_mul_ps(step[g], nx), _mm512_mul_ps(step[g], ny));
            store(g);
        }
    }
    for (int g = 0; g < N; g++) {
        const __m512 r[4] = {avx[g], avy[g], aw[g], apad[g]};
        writeBodies16(bodies, lanes[g], r);
    }
    for (int t = to - from; t < beside.steps; t++) beside.step(t);
    beside.end();
}

// v's two halves to field of quads q[0] and q[1].
template <class Quad>
KESTOMAR_WIDE void putHalves(Quad* q, float (Quad::*field)[4], __m256 v)
{
    _mm_store_ps(q[0].*field, _mm256_castps256_ps128(v));
    _mm_store_ps(q[1].*field, _mm256_extractf128_ps(v, 1));
}

// u's and v's two halves to quads q[0] and q[1], u's to field and v's to the field after it, one
// store a quad: a store waits to be written until every instruction before it is done, so the
// stores of a placement that waits on its divisions fill the processor's room for them first.
template <class Quad>
KESTOMAR_WIDE void putHalfPairs(Quad* q, float (Quad::*field)[4], __m256 u, __m256 v)
{
    _mm256_storeu_ps(q[0].*field, _mm256_permute2f128_ps(u, v, 0x20));
    _mm256_storeu_ps(q[1].*field, _mm256_permute2f128_ps(u, v, 0x31));
}

// placeSegments of two outlines of four segments each at once (outline h's segments g[4 h] to
// g[4 h + 3] in half h of eight lanes), by its operations lane by lane: their world outlines,
// their quads (appendQuad's, appended in order) and their boxes; turns: the cosine and sine of
// each outline's angle.
template <class Quad, class Box>
KESTOMAR_WIDE void placeTwos(CPhysicObject2D* const* b, CSeg2D* const* g, const float* turns, std::vector<Quad>& out, Box* boxes)
{
    const float c0 = turns[0], s0 = turns[1], c1 = turns[2], s1 = turns[3];
    const __m256 x = halves(b[0]->x, b[1]->x), y = halves(b[0]->y, b[1]->y), cw = halves(c0, c1), sw = halves(s0, s1);
    // Row k: segment k's base points of each outline, turned into the four values.
    __m256 r[4];
    for (int k = 0; k < 4; k++) r[k] = halvesUnaligned(&g[k]->bx1, &g[4 + k]->bx1);
    transpose8(r[0], r[1], r[2], r[3]);
    const __m256 bx1 = r[0], by1 = r[1], bx2 = r[2], by2 = r[3];
    const __m256 x1 = _mm256_add_ps(_mm256_add_ps(x, _mm256_mul_ps(bx1, cw)), _mm256_mul_ps(by1, sw));
    const __m256 y1 = _mm256_add_ps(_mm256_sub_ps(y, _mm256_mul_ps(bx1, sw)), _mm256_mul_ps(by1, cw));
    const __m256 x2 = _mm256_add_ps(_mm256_add_ps(x, _mm256_mul_ps(bx2, cw)), _mm256_mul_ps(by2, sw));
    const __m256 y2 = _mm256_add_ps(_mm256_sub_ps(y, _mm256_mul_ps(bx2, sw)), _mm256_mul_ps(by2, cw));
    __m256 w[4] = {x1, y1, x2, y2};
    transpose8(w[0], w[1], w[2], w[3]);
    for (int k = 0; k < 4; k++) {
        _mm_storeu_ps(&g[k]->x1, _mm256_castps256_ps128(w[k]));
        _mm_storeu_ps(&g[4 + k]->x1, _mm256_extractf128_ps(w[k], 1));
    }
    // The bounds as placeSegments folds them: each lane's, then the lanes' in order.
    const __m256 inf = _mm256_set1_ps(INFINITY), sign = _mm256_set1_ps(-0.0f);
    __m256 t[4] = {_mm256_min_ps(x2, _mm256_min_ps(x1, inf)), _mm256_min_ps(y2, _mm256_min_ps(y1, inf)),
                   _mm256_min_ps(_mm256_xor_ps(x2, sign), _mm256_min_ps(_mm256_xor_ps(x1, sign), inf)),
                   _mm256_min_ps(_mm256_xor_ps(y2, sign), _mm256_min_ps(_mm256_xor_ps(y1, sign), inf))};
    transpose8(t[0], t[1], t[2], t[3]);
    __m256 bounds = inf;
    for (int k = 0; k < 4; k++) bounds = _mm256_min_ps(t[k], bounds);
    alignas(32) float f[8];
    _mm256_store_ps(f, bounds);
    // Appended in place (resize would call out of line each time).
    out.emplace_back();
    out.emplace_back();
    Quad* q = out.data() + out.size() - 2;
    static_assert(sizeof(Quad) == 15 * sizeof(q->x1) && offsetof(Quad, ny) == 14 * sizeof(q->x1),
                  "a quad's fields lie side by side in their order");
    putHalfPairs(q, &Quad::x1, x1, y1);
    putHalfPairs(q, &Quad::x2, x2, y2);
    putHalfPairs(q, &Quad::lx, _mm256_min_ps(x1, x2), _mm256_max_ps(x1, x2));
    putHalfPairs(q, &Quad::ly, _mm256_min_ps(y1, y2), _mm256_max_ps(y1, y2));
    const __m256 ax1 = _mm256_andnot_ps(sign, x1), ax2 = _mm256_andnot_ps(sign, x2);
    const __m256 ay1 = _mm256_andnot_ps(sign, y1), ay2 = _mm256_andnot_ps(sign, y2);
    const __m256 ex = _mm256_sub_ps(y1, y2), ey = _mm256_sub_ps(x1, x2);
    putHalfPairs(q, &Quad::m, _mm256_max_ps(_mm256_max_ps(ax1, ax2), _mm256_max_ps(ay1, ay2)), ex);
    const __m256 l = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ey, ey), _mm256_mul_ps(ex, ex)));
    putHalfPairs(q, &Quad::ey, ey, l);
    putHalfPairs(q, &Quad::s0, _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(ex, x1), _mm256_mul_ps(ey, y1)), l),
                 _mm256_div_ps(ex, l));
    putHalves(q, &Quad::ny, _mm256_div_ps(_mm256_sub_ps(x2, x1), l));
    for (int h = 0; h < 2; h++) {
        const Bounds made = Bounds::folded(f + 4 * h);
        boxes[h] = {made.lx, made.ly, made.hx, made.hy, made.far()};
    }
}

// Quarter k of u, v, w and z to quad q[k], as four fields side by side from `field` on (the first
// three where `all` is false): one store a quad where each field's quarter took one, the quarters
// turned by a transpose of 128-bit blocks.
template <class Quad>
KESTOMAR_WIDEST void putQuarterRows(Quad* q, float (Quad::*field)[4], __m512 u, __m512 v, __m512 w, __m512 z, bool all)
{
    const __m512 t0 = _mm512_maskz_shuffle_f32x4(0xffff, u, v, 0x44);
    const __m512 t1 = _mm512_maskz_shuffle_f32x4(0xffff, w, z, 0x44);
    const __m512 t2 = _mm512_maskz_shuffle_f32x4(0xffff, u, v, 0xee);
    const __m512 t3 = _mm512_maskz_shuffle_f32x4(0xffff, w, z, 0xee);
    const __m512 r[4] = {
        _mm512_maskz_shuffle_f32x4(0xffff, t0, t1, 0x88), _mm512_maskz_shuffle_f32x4(0xffff, t0, t1, 0xdd),
        _mm512_maskz_shuffle_f32x4(0xffff, t2, t3, 0x88), _mm512_maskz_shuffle_f32x4(0xffff, t2, t3, 0xdd)};
    for (int k = 0; k < 4; k++) {
        if (all) _mm512_storeu_ps(q[k].*field, r[k]);
        else _mm512_mask_storeu_ps(q[k].*field, 0x0fff, r[k]);
    }
}

// placeSegments of four outlines of four segments each at once (outline q's segments g[4 q] to
// g[4 q + 3] in quarter q of sixteen lanes), by its operations lane by lane: their world outlines,
// their quads (appendQuad's, appended in order) and their boxes.
template <class Quad, class Box>
KESTOMAR_WIDEST void placeFours(CPhysicObject2D* const* b, CSeg2D* const* g, std::vector<Quad>& out, Box* boxes)
{
    float bc[4], bs[4];
    for (int q = 0; q < 4; q++) {
        bc[q] = std::cos(b[q]->w);
        bs[q] = std::sin(b[q]->w);
    }
    // Each outline's values in its quarter, put together value by value: a 16-byte load of four
    // values just stored one by one waits until the stores are written.
    const __m512i quarter = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m512 x = _mm512_maskz_permutexvar_ps(
        0xffff, quarter, _mm512_maskz_broadcast_f32x4(0xffff, _mm_setr_ps(b[0]->x, b[1]->x, b[2]->x, b[3]->x)));
    const __m512 y = _mm512_maskz_permutexvar_ps(
        0xffff, quarter, _mm512_maskz_broadcast_f32x4(0xffff, _mm_setr_ps(b[0]->y, b[1]->y, b[2]->y, b[3]->y)));
    const __m512 cw = _mm512_maskz_permutexvar_ps(
        0xffff, quarter, _mm512_maskz_broadcast_f32x4(0xffff, _mm_setr_ps(bc[0], bc[1], bc[2], bc[3])));
    const __m512 sw = _mm512_maskz_permutexvar_ps(
        0xffff, quarter, _mm512_maskz_broadcast_f32x4(0xffff, _mm_setr_ps(bs[0], bs[1], bs[2], bs[3])));
    // Row k: segment k's base points of each outline, turned into the four values.
    __m512 r[4];
    for (int k = 0; k < 4; k++) {
        r[k] = _mm512_maskz_broadcast_f32x4(0x000f, _mm_loadu_ps(&g[k]->bx1));
        r[k] = _mm512_mask_broadcast_f32x4(r[k], 0x00f0, _mm_loadu_ps(&g[4 + k]->bx1));
        r[k] = _mm512_mask_broadcast_f32x4(r[k], 0x0f00, _mm_loadu_ps(&g[8 + k]->bx1));
        r[k] = _mm512_mask_broadcast_f32x4(r[k], 0xf000, _mm_loadu_ps(&g[12 + k]->bx1));
    }
    transpose16(r[0], r[1], r[2], r[3]);
    const __m512 bx1 = r[0], by1 = r[1], bx2 = r[2], by2 = r[3];
    const __m512 x1 = _mm512_add_ps(_mm512_add_ps(x, _mm512_mul_ps(bx1, cw)), _mm512_mul_ps(by1, sw));
    const __m512 y1 = _mm512_add_ps(_mm512_sub_ps(y, _mm512_mul_ps(bx1, sw)), _mm512_mul_ps(by1, cw));
    const __m512 x2 = _mm512_add_ps(_mm512_add_ps(x, _mm512_mul_ps(bx2, cw)), _mm512_mul_ps(by2, sw));
    const __m512 y2 = _mm512_add_ps(_mm512_sub_ps(y, _mm512_mul_ps(bx2, sw)), _mm512_mul_ps(by2, cw));
    __m512 w[4] = {x1, y1, x2, y2};
    transpose16(w[0], w[1], w[2], w[3]);
    for (int k = 0; k < 4; k++) {
        _mm_storeu_ps(&g[k]->x1, _mm512_maskz_extractf32x4_ps(0xf, w[k], 0));
        _mm_storeu_ps(&g[4 + k]->x1, _mm512_maskz_extractf32x4_ps(0xf, w[k], 1));
        _mm_storeu_ps(&g[8 + k]->x1, _mm512_maskz_extractf32x4_ps(0xf, w[k], 2));
        _mm_storeu_ps(&g[12 + k]->x1, _mm512_maskz_extractf32x4_ps(0xf, w[k], 3));
    }
    // The bounds as placeSegments folds them: each lane's, then the lanes' in order.
    const __m512 inf = _mm512_set1_ps(INFINITY), sign = _mm512_set1_ps(-0.0f);
    __m512 t[4] = {_mm512_maskz_min_ps(0xffff, x2, _mm512_maskz_min_ps(0xffff, x1, inf)),
                   _mm512_maskz_min_ps(0xffff, y2, _mm512_maskz_min_ps(0xffff, y1, inf)),
                   _mm512_maskz_min_ps(0xffff, _mm512_xor_ps(x2, sign), _mm512_maskz_min_ps(0xffff, _mm512_xor_ps(x1, sign), inf)),
                   _mm512_maskz_min_ps(0xffff, _mm512_xor_ps(y2, sign), _mm512_maskz_min_ps(0xffff, _mm512_xor_ps(y1, sign), inf))};
    transpose16(t[0], t[1], t[2], t[3]);
    __m512 bounds = inf;
    for (int k = 0; k < 4; k++) bounds = _mm512_maskz_min_ps(0xffff, t[k], bounds);
    alignas(64) float f[16];
    _mm512_store_ps(f, bounds);
    // Appended in place (resize would call out of line each time).
    for (int k = 0; k < 4; k++) out.emplace_back();
    Quad* q = out.data() + out.size() - 4;
    static_assert(sizeof(Quad) == 15 * sizeof(q->x1) && offsetof(Quad, lx) == 4 * sizeof(q->x1) &&
                      offsetof(Quad, m) == 8 * sizeof(q->x1) && offsetof(Quad, s0) == 12 * sizeof(q->x1),
                  "a quad's fields lie side by side in their order");
    putQuarterRows(q, &Quad::x1, x1, y1, x2, y2, true);
    putQuarterRows(q, &Quad::lx, _mm512_maskz_min_ps(0xffff, x1, x2), _mm512_maskz_max_ps(0xffff, x1, x2),
                   _mm512_maskz_min_ps(0xffff, y1, y2), _mm512_maskz_max_ps(0xffff, y1, y2), true);
    const __m512 ax1 = _mm512_andnot_ps(sign, x1), ax2 = _mm512_andnot_ps(sign, x2);
    const __m512 ay1 = _mm512_andnot_ps(sign, y1), ay2 = _mm512_andnot_ps(sign, y2);
    const __m512 m =
        _mm512_maskz_max_ps(0xffff, _mm512_maskz_max_ps(0xffff, ax1, ax2), _mm512_maskz_max_ps(0xffff, ay1, ay2));
    const __m512 ex = _mm512_sub_ps(y1, y2), ey = _mm512_sub_ps(x1, x2);
    const __m512 l = _mm512_maskz_sqrt_ps(0xffff, _mm512_add_ps(_mm512_mul_ps(ey, ey), _mm512_mul_ps(ex, ex)));
    putQuarterRows(q, &Quad::m, m, ex, ey, l, true);
    putQuarterRows(q, &Quad::s0, _mm512_div_ps(_mm512_sub_ps(_mm512_mul_ps(ex, x1), _mm512_mul_ps(ey, y1)), l),
                   _mm512_div_ps(ex, l), _mm512_div_ps(_mm512_sub_ps(x2, x1), l), l, false);
    for (int k = 0; k < 4; k++) {
        const Bounds made = Bounds::folded(f + 4 * k);
        boxes[k] = {made.lx, made.ly, made.hx, made.hy, made.far()};
    }
}

// The contact groups' forming of one oct (CPhysic2D::solveContacts): the records c[0] to c[3] in
// its first quad's lanes and c[4] to c[7] in its second's, as the forming writes each quad (four
// values of each record read at once, records 0 to 3 in the lower halves, 4 to 7 in the upper,
// each value of the eight stored at once); the other body's (im, ii) from its solver body (rb);
// `first` and `second` each quad's contacts.
template <class Oct, class Contact, class Body>
KESTOMAR_WIDE void writeOct(Oct& d, const Contact* const* c, const Body* bodies, __m128i first, __m128i second)
{
    static_assert(offsetof(Contact, wb) == offsetof(Contact, rb) + sizeof(int) &&
                      offsetof(Contact, ny) == offsetof(Contact, nx) + sizeof(float) &&
                      offsetof(Contact, rby) == offsetof(Contact, rax) + 3 * sizeof(float) &&
                      offsetof(Contact, bias) == offsetof(Contact, mn) + 3 * sizeof(float) &&
                      offsetof(Contact, Pt) == offsetof(Contact, Pn) + sizeof(float) &&
                      offsetof(Body, ii) == offsetof(Body, im) + sizeof(float),
                  "the values read two or four at a time lie side by side");
    __m256 r[4];
    // Four values of each record from its byte `at` on.
    auto read = [&](size_t at) __attribute__((target("avx"))) {
        auto values = [&](int l) { return (const float*)((const char*)c[l] + at); };
        for (int j = 0; j < 4; j++) r[j] = halvesUnaligned(values(j), values(j + 4));
        transpose8(r[0], r[1], r[2], r[3]);
    };
    // Two values of each of eight records (p[l]), the first's eight in *x and the second's in *y:
    // two shuffles where four values' turn takes eight (a contact record's pairs, 8 bytes at
    // multiples of 8, never cross a line).
    auto two = [](const void* const* p, __m256* x, __m256* y) __attribute__((target("avx"))) {
        auto half = [&](int l) {
            return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64*)p[l]), (const __m64*)p[l + 1]);
        };
        const __m256 lo = _mm256_set_m128(half(4), half(0)), hi = _mm256_set_m128(half(6), half(2));
        *x = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        *y = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    };
    const void* p[8];
    auto field = [&](size_t at) {
        for (int l = 0; l < 8; l++) p[l] = (const char*)c[l] + at;
        return p;
    };
    __m256 rb, wb;
    two(field(offsetof(Contact, rb)), &rb, &wb);
    _mm256_store_ps((float*)d.rb, rb);
    _mm256_store_ps((float*)d.wb, wb);
    two(field(offsetof(Contact, nx)), &r[0], &r[1]);
    _mm256_store_ps(d.nx, r[0]);
    _mm256_store_ps(d.ny, r[1]);
    read(offsetof(Contact, rax));
    _mm256_store_ps(d.rax, r[0]);
    _mm256_store_ps(d.ray, r[1]);
    _mm256_store_ps(d.rbx, r[2]);
    _mm256_store_ps(d.rby, r[3]);
    read(offsetof(Contact, mn));
    _mm256_store_ps(d.mn, r[0]);
    _mm256_store_ps(d.mt, r[1]);
    _mm256_store_ps(d.mu, r[2]);
    _mm256_store_ps(d.bias, r[3]);
    two(field(offsetof(Contact, Pn)), &r[0], &r[1]);
    _mm256_store_ps(d.Pn, r[0]);
    _mm256_store_ps(d.Pt, r[1]);
    for (int l = 0; l < 8; l++) p[l] = &bodies[c[l]->rb].im;
    two(p, &r[0], &r[1]);
    _mm256_store_ps(d.bim, r[0]);
    _mm256_store_ps(d.bii, r[1]);
    // A lane that keeps nothing changes only the sink, whatever it reads: `same` there.
    auto same = [](__m128 b, __m128 w, __m128i contact) __attribute__((target("avx"))) {
        const __m128i keep = _mm_cmpgt_epi32(contact, _mm_set1_epi32(-1));
        return _mm_or_si128(_mm_cmpeq_epi32(_mm_castps_si128(b), _mm_castps_si128(w)), _mm_cmpeq_epi32(keep, _mm_setzero_si128()));
    };
    _mm_store_si128((__m128i*)d.same, same(_mm256_castps256_ps128(rb), _mm256_castps256_ps128(wb), first));
    _mm_store_si128((__m128i*)(d.same + 4), same(_mm256_extractf128_ps(rb, 1), _mm256_extractf128_ps(wb, 1), second));
    _mm_store_si128((__m128i*)d.contact, first);
    _mm_store_si128((__m128i*)(d.contact + 4), second);
}

// A pair group's octs formed (from `octs` on, `lanes` lanes of four a step, two an oct): lane l's
// contacts from from[l] to to[l], the record past them (`past`) beyond its run.
template <class Oct, class Contact, class Body>
KESTOMAR_WIDE void formPairs(Oct* octs, int steps, int lanes, const int32_t* from, const int32_t* to, const Contact* records,
                             int past, const Body* bodies)
{
    const __m128i none = _mm_set1_epi32(-1), beyond = _mm_set1_epi32(past);
    // Lane of four v's contacts at step t (-1 past its run), and the records they read.
    auto place = [&](int t, int v, const Contact** c) __attribute__((target("avx"))) {
        const __m128i at = _mm_add_epi32(_mm_load_si128((const __m128i*)(from + 4 * v)), _mm_set1_epi32(t));
        const __m128i live = _mm_cmpgt_epi32(_mm_load_si128((const __m128i*)(to + 4 * v)), at);
        const __m128i slot = _mm_or_si128(_mm_and_si128(live, at), _mm_andnot_si128(live, beyond));
        c[0] = records + _mm_cvtsi128_si32(slot);
        c[1] = records + _mm_extract_epi32(slot, 1);
        c[2] = records + _mm_extract_epi32(slot, 2);
        c[3] = records + _mm_extract_epi32(slot, 3);
        return _mm_or_si128(at, _mm_andnot_si128(live, none));
    };
    for (int t = 0; t < steps; t++)
        for (int v = 0; v < lanes; v += 2) {
            const Contact* c[8];
            const __m128i first = place(t, v, c), second = place(t, v + 1, c + 4);
            writeOct(octs[(t * lanes + v) / 2], c, bodies, first, second);
        }
}

// Two values of each of sixteen records (p[l]), the first's sixteen in *x and the second's in *y,
// as writeOct's pairs: two records' pairs to a 16-byte quarter, set apart by two shuffles.
KESTOMAR_WIDEST void twoOfSixteen(const void* const* p, __m512* x, __m512* y)
{
    __m128 half[8];
    for (int k = 0; k < 8; k++)
        half[k] = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64*)p[2 * k]), (const __m64*)p[2 * k + 1]);
    // Records 4 v and 4 v + 1 in quarter v of lo, 4 v + 2 and 4 v + 3 in quarter v of hi.
    __m512 lo = _mm512_castps128_ps512(half[0]), hi = _mm512_castps128_ps512(half[1]);
    lo = _mm512_insertf32x4(lo, half[2], 1);
    hi = _mm512_insertf32x4(hi, half[3], 1);
    lo = _mm512_insertf32x4(lo, half[4], 2);
    hi = _mm512_insertf32x4(hi, half[5], 2);
    lo = _mm512_insertf32x4(lo, half[6], 3);
    hi = _mm512_insertf32x4(hi, half[7], 3);
    *x = _mm512_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    *y = _mm512_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}

// A group of four lanes of four formed (from `hexes` on, a hex a step): lane l's contacts from
// from[l] to to[l], the record past them (`past`) beyond its run, each value of the step's sixteen
// lanes stored at once where the forming of a quad wrote each lane of four's; the other body's
// (im, ii) from its solver body (rb).
template <class Hex, class Contact, class Body>
KESTOMAR_WIDEST void formHexes(Hex* hexes, int steps, const int32_t* from, const int32_t* to, const Contact* records,
                               int past, const Body* bodies)
{
    static_assert(offsetof(Contact, wb) == offsetof(Contact, rb) + sizeof(int) &&
                      offsetof(Contact, ny) == offsetof(Contact, nx) + sizeof(float) &&
                      offsetof(Contact, rby) == offsetof(Contact, rax) + 3 * sizeof(float) &&
                      offsetof(Contact, bias) == offsetof(Contact, mn) + 3 * sizeof(float) &&
                      offsetof(Contact, Pt) == offsetof(Contact, Pn) + sizeof(float) &&
                      offsetof(Body, ii) == offsetof(Body, im) + sizeof(float),
                  "the values read two or four at a time lie side by side");
    const __m512i first = _mm512_loadu_si512(from), last = _mm512_loadu_si512(to);
    const __m512i none = _mm512_set1_epi32(-1), beyond = _mm512_set1_epi32(past);
    for (int t = 0; t < steps; t++) {
        Hex& d = hexes[t];
        // Each lane's contact (-1 past its run) and the record it reads (`past` beyond its run).
        const __m512i at = _mm512_add_epi32(first, _mm512_set1_epi32(t));
        const __mmask16 live = _mm512_cmpgt_epi32_mask(last, at);
        const __m512i contact = _mm512_mask_blend_epi32(live, none, at);
        alignas(64) int32_t slot[16];
        _mm512_store_si512(slot, _mm512_mask_blend_epi32(live, beyond, at));
        const Contact* c[16];
        for (int l = 0; l < 16; l++) c[l] = records + slot[l];
        const void* p[16];
        auto field = [&](size_t offset) {
            for (int l = 0; l < 16; l++) p[l] = (const char*)c[l] + offset;
            return p;
        };
        __m512 r[4];
        readRecords16((const float* const*)field(offsetof(Contact, rax)), r);
        _mm512_store_ps(d.rax, r[0]);
        _mm512_store_ps(d.ray, r[1]);
        _mm512_store_ps(d.rbx, r[2]);
        _mm512_store_ps(d.rby, r[3]);
        readRecords16((const float* const*)field(offsetof(Contact, mn)), r);
        _mm512_store_ps(d.mn, r[0]);
        _mm512_store_ps(d.mt, r[1]);
        _mm512_store_ps(d.mu, r[2]);
        _mm512_store_ps(d.bias, r[3]);
        twoOfSixteen(field(offsetof(Contact, nx)), &r[0], &r[1]);
        _mm512_store_ps(d.nx, r[0]);
        _mm512_store_ps(d.ny, r[1]);
        twoOfSixteen(field(offsetof(Contact, Pn)), &r[0], &r[1]);
        _mm512_store_ps(d.Pn, r[0]);
        _mm512_store_ps(d.Pt, r[1]);
        for (int l = 0; l < 16; l++) p[l] = &bodies[c[l]->rb].im;
        twoOfSixteen(p, &r[0], &r[1]);
        _mm512_store_ps(d.bim, r[0]);
        _mm512_store_ps(d.bii, r[1]);
        twoOfSixteen(field(offsetof(Contact, rb)), &r[0], &r[1]);
        const __m512i rb = _mm512_castps_si512(r[0]), wb = _mm512_castps_si512(r[1]);
        _mm512_store_si512(d.rb, rb);
        _mm512_store_si512(d.wb, wb);
        // The iterations read where mn is above zero from `keep`; a lane that keeps nothing
        // changes only the sink, whatever it reads: `same` there.
        const __mmask16 keep = _mm512_cmpgt_epi32_mask(contact, none);
        _mm512_store_si512(d.keep, _mm512_movm_epi32(keep));
        _mm512_store_si512(d.same, _mm512_movm_epi32(_mm512_cmpeq_epi32_mask(rb, wb) | (__mmask16)~keep));
        _mm512_store_si512(d.contact, contact);
    }
}

// solvedSixteen's pairs of the bodies of quarter q written, those of the bodies that move.
template <int q, class Solved>
KESTOMAR_WIDEST void solvedQuarter(CPhysicObject2D* const* b, const Solved* s, const __m512* xy, const __m512* a, const __m512* t)
{
    for (int k = 0; k < 2; k++) {
        const __m128 xy2 = _mm512_maskz_extractf32x4_ps(0xf, xy[k], q), a2 = _mm512_maskz_extractf32x4_ps(0xf, a[k], q),
                     t2 = _mm512_maskz_extractf32x4_ps(0xf, t[k], q), t3 = _mm_movehl_ps(t2, t2);
        if (s[4 * q + 2 * k].moves) {
            CPhysicObject2D* o = b[4 * q + 2 * k];
            _mm_storel_pi((__m64*)&o->x, xy2);
            _mm_storel_pi((__m64*)&o->ax, a2);
            _mm_store_ss(&o->w, t2);
            _mm_store_ss(&o->aw, _mm_movehdup_ps(t2));
        }
        if (s[4 * q + 2 * k + 1].moves) {
            CPhysicObject2D* o = b[4 * q + 2 * k + 1];
            _mm_storeh_pi((__m64*)&o->x, xy2);
            _mm_storeh_pi((__m64*)&o->ax, a2);
            _mm_store_ss(&o->w, t3);
            _mm_store_ss(&o->aw, _mm_movehdup_ps(t3));
        }
    }
}

// solvedBodies' values of sixteen bodies at once, by the same operations as four at once, on a
// processor with the 512-bit vectors: their divisions take as long as four bodies' there.
template <class Solved>
KESTOMAR_WIDEST void solvedSixteen(CPhysicObject2D* const* b, const Solved* s, float h)
{
    __m512 x[4], v[4], w[4], m[4], sv[4], sp[4];
    readRecords16([&](int j) { return &b[j]->x; }, x);
    readRecords16([&](int j) { return &b[j]->vx; }, v);
    readRecords16([&](int j) { return &b[j]->w; }, w);
    readRecords16([&](int j) { return &b[j]->mass; }, m);
    readRecords16([&](int j) { return &s[j].vx; }, sv);
    readRecords16([&](int j) { return &s[j].py; }, sp);
    const __m512 hh = _mm512_set1_ps(h), mass = m[0];
    // A moving body has a mass: omega(b) is vw / mass.
    const __m512 w0 = _mm512_add_ps(_mm512_div_ps(w[1], mass), _mm512_div_ps(_mm512_mul_ps(w[3], hh), mass));
    const __m512 ax = _mm512_add_ps(v[2], _mm512_div_ps(_mm512_sub_ps(sv[0], _mm512_add_ps(v[0], _mm512_mul_ps(v[2], hh))), hh));
    const __m512 ay = _mm512_add_ps(v[3], _mm512_div_ps(_mm512_sub_ps(sv[1], _mm512_add_ps(v[1], _mm512_mul_ps(v[3], hh))), hh));
    const __m512 aw = _mm512_add_ps(w[3], _mm512_div_ps(_mm512_mul_ps(_mm512_sub_ps(sv[2], w0), mass), hh));
    const __m512 px = _mm512_add_ps(x[0], _mm512_mul_ps(sv[3], hh));
    const __m512 py = _mm512_add_ps(x[1], _mm512_mul_ps(sp[0], hh));
    const __m512 pw = _mm512_add_ps(w[0], _mm512_mul_ps(sp[1], hh));
    // Each body's (x, y), (ax, ay) and (w, aw) side by side, lanes 0 and 1 of each 128-bit quarter
    // for its first, third... body and lanes 2 and 3 for the others: the pairs written at once.
    const __m512 xy[2] = {_mm512_maskz_unpacklo_ps(0xffff, px, py), _mm512_maskz_unpackhi_ps(0xffff, px, py)};
    const __m512 a[2] = {_mm512_maskz_unpacklo_ps(0xffff, ax, ay), _mm512_maskz_unpackhi_ps(0xffff, ax, ay)};
    const __m512 t[2] = {_mm512_maskz_unpacklo_ps(0xffff, pw, aw), _mm512_maskz_unpackhi_ps(0xffff, pw, aw)};
    solvedQuarter<0>(b, s, xy, a, t);
    solvedQuarter<1>(b, s, xy, a, t);
    solvedQuarter<2>(b, s, xy, a, t);
    solvedQuarter<3>(b, s, xy, a, t);
}

// CPhysic2D::solveGroup's steps one by one (`step`), between `begin` and `end`, as PairSteps.
template <int V, bool Warm, class Quad, class Body>
struct QuadSteps {
    const int* lanes;
    Quad* rows;
    int stride, steps;
    Body* bodies;
    __m128 avx[V], avy[V], aw[V], apad[V], aim[V], aii[V];

    QuadSteps() = default;
    QuadSteps(const int* lanes, Quad* rows, int stride, int steps, Body* bodies)
        : lanes(lanes), rows(rows), stride(stride), steps(steps), bodies(bodies)
    {
    }

    __attribute__((always_inline)) inline void begin()
    {
        for (int v = 0; v < V; v++) {
            const int* a = lanes + 4 * v;
            __m128 r0 = _mm_loadu_ps(&bodies[a[0]].vx), r1 = _mm_loadu_ps(&bodies[a[1]].vx);
            __m128 r2 = _mm_loadu_ps(&bodies[a[2]].vx), r3 = _mm_loadu_ps(&bodies[a[3]].vx);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            avx[v] = r0;
            avy[v] = r1;
            aw[v] = r2;
            apad[v] = r3;
            aim[v] = _mm_setr_ps(bodies[a[0]].im, bodies[a[1]].im, bodies[a[2]].im, bodies[a[3]].im);
            aii[v] = _mm_setr_ps(bodies[a[0]].ii, bodies[a[1]].ii, bodies[a[2]].ii, bodies[a[3]].ii);
        }
    }

    __attribute__((always_inline)) inline void step(int t)
    {
        const __m128 sign = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps();
        auto pick = [](__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); };
        // Each step's lanes go stage by stage (every lane's friction impulse, then every lane's push
        // of it, then the same for the normal impulse), so that the processor has the lanes'
        // independent chains side by side.
        Quad* row = rows + t * stride;
        __m128 bvx[V], bvy[V], bw[V], bpad[V], Avx[V], Avy[V], Aw[V], nbvx[V], nbvy[V], nbw[V];
        auto relative = [&](int v, __m128* vx, __m128* vy) {
            const Quad& d = row[v];
            const __m128 rax = _mm_load_ps(d.rax), ray = _mm_load_ps(d.ray);
            const __m128 rbx = _mm_load_ps(d.rbx), rby = _mm_load_ps(d.rby);
            *vx = _mm_sub_ps(_mm_add_ps(Avx[v], _mm_mul_ps(Aw[v], ray)), _mm_add_ps(bvx[v], _mm_mul_ps(bw[v], rby)));
            *vy = _mm_sub_ps(_mm_sub_ps(Avy[v], _mm_mul_ps(Aw[v], rax)), _mm_sub_ps(bvy[v], _mm_mul_ps(bw[v], rbx)));
        };
        // The pushes on the other body as written to its record; read back where it is the
        // record the lane reads.
        auto push = [&](int v, __m128 px, __m128 py) {
            const Quad& d = row[v];
            const __m128 rax = _mm_load_ps(d.rax), ray = _mm_load_ps(d.ray);
            const __m128 rbx = _mm_load_ps(d.rbx), rby = _mm_load_ps(d.rby);
            const __m128 bim = _mm_load_ps(d.bim), bii = _mm_load_ps(d.bii);
            Avx[v] = _mm_add_ps(Avx[v], _mm_mul_ps(px, aim[v]));
            Avy[v] = _mm_add_ps(Avy[v], _mm_mul_ps(py, aim[v]));
            Aw[v] = _mm_add_ps(Aw[v], _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(px, ray), _mm_mul_ps(py, rax)), aii[v]));
            nbvx[v] = _mm_sub_ps(bvx[v], _mm_mul_ps(px, bim));
            nbvy[v] = _mm_sub_ps(bvy[v], _mm_mul_ps(py, bim));
            nbw[v] = _mm_sub_ps(bw[v], _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(px, rby), _mm_mul_ps(py, rbx)), bii));
        };
        // A step's pushes taken in a lane: its first body's velocities kept (a lane past its run's
        // end keeps nothing), the other body's written to its record.
        auto keepAndStore = [&](int v) {
            const Quad& d = row[v];
            const __m128 keep = _mm_cmpgt_ps(_mm_load_ps(d.mn), zero);
            avx[v] = pick(keep, Avx[v], avx[v]);
            avy[v] = pick(keep, Avy[v], avy[v]);
            aw[v] = pick(keep, Aw[v], aw[v]);
            __m128 w0 = nbvx[v], w1 = nbvy[v], w2 = nbw[v], w3 = bpad[v];
            _MM_TRANSPOSE4_PS(w0, w1, w2, w3);
            _mm_storeu_ps(&bodies[d.wb[0]].vx, w0);
            _mm_storeu_ps(&bodies[d.wb[1]].vx, w1);
            _mm_storeu_ps(&bodies[d.wb[2]].vx, w2);
            _mm_storeu_ps(&bodies[d.wb[3]].vx, w3);
        };
        for (int v = 0; v < V; v++) {
            Quad& d = row[v];
            __m128 b0 = _mm_loadu_ps(&bodies[d.rb[0]].vx), b1 = _mm_loadu_ps(&bodies[d.rb[1]].vx);
            __m128 b2 = _mm_loadu_ps(&bodies[d.rb[2]].vx), b3 = _mm_loadu_ps(&bodies[d.rb[3]].vx);
            _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
            bvx[v] = b0;
            bvy[v] = b1;
            bw[v] = b2;
            bpad[v] = b3;
            Avx[v] = avx[v];
            Avy[v] = avy[v];
            Aw[v] = aw[v];
        }
        if (Warm) {
            for (int v = 0; v < V; v++) {
                Quad& d = row[v];
                const __m128 nx = _mm_load_ps(d.nx), ny = _mm_load_ps(d.ny);
                const __m128 Pn = _mm_load_ps(d.Pn), Pt = _mm_load_ps(d.Pt);
                push(v, _mm_sub_ps(_mm_mul_ps(Pn, nx), _mm_mul_ps(Pt, ny)), _mm_add_ps(_mm_mul_ps(Pn, ny), _mm_mul_ps(Pt, nx)));
                keepAndStore(v);
            }
            return;
        }
        __m128 step[V];
        for (int v = 0; v < V; v++) {
            Quad& d = row[v];
            const __m128 nx = _mm_load_ps(d.nx), ny = _mm_load_ps(d.ny);
            __m128 vx, vy;
            relative(v, &vx, &vy);
            const __m128 tx = _mm_xor_ps(ny, sign), ty = nx;
            const __m128 Pt0 = _mm_load_ps(d.Pt), Pn0 = _mm_load_ps(d.Pn);
            __m128 Pt = _mm_sub_ps(Pt0, _mm_mul_ps(_mm_load_ps(d.mt), _mm_add_ps(_mm_mul_ps(vx, tx), _mm_mul_ps(vy, ty))));
            const __m128 limit = _mm_mul_ps(_mm_load_ps(d.mu), Pn0), low = _mm_xor_ps(limit, sign);
            // Within low and limit as solvePairs holds it.
            Pt = _mm_max_ps(low, _mm_min_ps(limit, Pt));
            step[v] = _mm_sub_ps(Pt, Pt0);
            _mm_store_ps(d.Pt, Pt);
        }
        for (int v = 0; v < V; v++) {
            Quad& d = row[v];
            const __m128 nx = _mm_load_ps(d.nx), ny = _mm_load_ps(d.ny);
            const __m128 tx = _mm_xor_ps(ny, sign), ty = nx;
            push(v, _mm_mul_ps(step[v], tx), _mm_mul_ps(step[v], ty));
            const __m128 same = _mm_castsi128_ps(_mm_load_si128((const __m128i*)d.same));
            bvx[v] = pick(same, nbvx[v], bvx[v]);
            bvy[v] = pick(same, nbvy[v], bvy[v]);
            bw[v] = pick(same, nbw[v], bw[v]);
        }
        for (int v = 0; v < V; v++) {
            Quad& d = row[v];
            const __m128 nx = _mm_load_ps(d.nx), ny = _mm_load_ps(d.ny);
            __m128 vx, vy;
            relative(v, &vx, &vy);
            const __m128 Pn0 = _mm_load_ps(d.Pn);
            __m128 Pn = _mm_sub_ps(Pn0, _mm_mul_ps(_mm_load_ps(d.mn), _mm_sub_ps(_mm_add_ps(_mm_mul_ps(vx, nx), _mm_mul_ps(vy, ny)), _mm_load_ps(d.bias))));
            Pn = _mm_max_ps(Pn, zero);
            step[v] = _mm_sub_ps(Pn, Pn0);
            _mm_store_ps(d.Pn, Pn);
        }
        for (int v = 0; v < V; v++) {
            Quad& d = row[v];
            const __m128 nx = _mm_load_ps(d.nx), ny = _mm_load_ps(d.ny);
            push(v, _mm_mul_ps(step[v], nx), _mm_mul_ps(step[v], ny));
            keepAndStore(v);
        }
    }

    __attribute__((always_inline)) inline void end()
    {
        for (int v = 0; v < V; v++) {
            const int* a = lanes + 4 * v;
            __m128 r0 = avx[v], r1 = avy[v], r2 = aw[v], r3 = apad[v];
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(&bodies[a[0]].vx, r0);
            _mm_storeu_ps(&bodies[a[1]].vx, r1);
            _mm_storeu_ps(&bodies[a[2]].vx, r2);
            _mm_storeu_ps(&bodies[a[3]].vx, r3);
        }
    }
};

#undef KESTOMAR_WIDEST
#undef KESTOMAR_WIDE

}  // namespace

// One group of the contact iterations: 4 V lanes, each a run of contacts of its own body (A) taken
// in order, with the other body read from `rb` and written to `wb`. The operations and their
// order are those of one contact taken alone (friction, then the normal impulse), on four lanes at
// once; a lane's A is taken back where its run has ended (mn 0), and its other body changes in
// the lane only where it is written where it is read (same). Here the group's first V lanes of
// four go through `steps` of its steps, from `rows` on (`stride` quads a step). With Warm, each
// step applies the contacts' kept impulses as one push (the warm start) and solves nothing.
template <int V, bool Warm>
void CPhysic2D::solveGroup(const int* lanes, ContactQuad* rows, int stride, int steps, SolverBody2D* bodies)
{
    QuadSteps<V, Warm, ContactQuad, SolverBody2D> s{lanes, rows, stride, steps, bodies};
    s.begin();
    for (int t = 0; t < steps; t++) s.step(t);
    s.end();
}

template <bool Warm>
void CPhysic2D::runGroup(const ContactGroup& G)
{
    if (G.fours) {
        const int* lanes = G.a;
        ContactHex* rows = hexes.data() + G.first;
        solveFours<1, Warm>(&lanes, &rows, 0, G.steps, bodies.data());
        return;
    }
    if (G.pairs) {
        // Two lanes of four at once (a group has an even number of them), in stages as below.
        for (int P = G.lanes / 2, t = 0; P >= 1; P--) {
            const int end = G.until[2 * P - 2];
            if (end <= t) continue;
            ContactOct* rows = octs.data() + (G.first + t * G.lanes) / 2;
            if (P == 1) solvePairs<1, Warm>(G.a, rows, G.lanes / 2, end - t, bodies.data());
            else solvePairs<2, Warm>(G.a, rows, G.lanes / 2, end - t, bodies.data());
            t = end;
        }
        return;
    }
    // The lanes of four whose runs have all ended are left out of the steps that follow (they
    // would change nothing): the group goes in stages of fewer and fewer lanes.
    for (int V = G.lanes, t = 0; V >= 1; V--) {
        const int end = G.until[V - 1];
        if (end <= t) continue;
        ContactQuad* rows = quads.data() + G.first + t * G.lanes;
        switch (V) {
        case 1: solveGroup<1, Warm>(G.a, rows, G.lanes, end - t, bodies.data()); break;
        case 2: solveGroup<2, Warm>(G.a, rows, G.lanes, end - t, bodies.data()); break;
        case 3: solveGroup<3, Warm>(G.a, rows, G.lanes, end - t, bodies.data()); break;
        default: solveGroup<4, Warm>(G.a, rows, G.lanes, end - t, bodies.data()); break;
        }
        t = end;
    }
}

template <bool Warm>
void CPhysic2D::solveGroups()
{
    for (const ContactGroup& G : groups) runGroup<Warm>(G);
}

void CPhysic2D::solveIterations()
{
    const int waves = (int)waveReach.size();
    // waveSlot[it * waves + k]: the slot of iteration it's wave k. An iteration's waves keep their
    // order; a body's first wave of an iteration waits for its last wave of the iteration before,
    // whose slot is no later than that of the latest such wave (waveReach).
    // (Those of the last substep where its layout is kept.)
    if (!layoutKept) {
        waveSlot.resize((size_t)(CONTACT_ITERATIONS * waves));
        slotCount = 0;
        for (int it = 0; it < CONTACT_ITERATIONS; it++)
            for (int k = 0; k < waves; k++) {
                int s = k > 0 ? waveSlot[(size_t)(it * waves + k - 1)] : -1;
                if (it > 0 && waveReach[(size_t)k] >= 0)
                    s = std::max(s, waveSlot[(size_t)((it - 1) * waves + waveReach[(size_t)k])]);
                waveSlot[(size_t)(it * waves + k)] = s + 1;
                slotCount = std::max(slotCount, s + 2);
            }
    }
    const int slots = slotCount;
    // Each iteration's next wave: an iteration's waves come in the order of their slots.
    int next[CONTACT_ITERATIONS] = {};
    // A slot's groups of four lanes of four go two by two, each its own chain of operations; one
    // left alone takes beside its own the steps of two of the slot's small groups (of two lanes of
    // four or of one), whose chains it would otherwise wait on, and the other small groups go up
    // to three side by side.
    using Two = PairSteps<1, false, ContactOct, SolverBody2D>;
    using One = QuadSteps<1, false, ContactQuad, SolverBody2D>;
    const bool widest = wideContactSolve && WIDE_PROCESSOR && widestContactSolve && WIDEST_PROCESSOR;
    // Small groups as steps beside another's: one or two of them by `two`, three by `three`, the
    // groups of two lanes of four first.
    auto pairSteps = [&](const ContactGroup* G) {
        return Two{G->a, octs.data() + G->first / 2, 1, G->until[0], bodies.data()};
    };
    auto quadSteps = [&](const ContactGroup* G) {
        return One{G->a, quads.data() + G->first, 1, G->until[0], bodies.data()};
    };
    auto two = [&](const ContactGroup* const* g, int count, auto run) {
        const int steps = count > 1 ? std::max(g[0]->until[0], g[1]->until[0]) : g[0]->until[0];
        if (count == 1) {
            if (g[0]->pairs) run(pairSteps(g[0]));
            else run(quadSteps(g[0]));
        } else if (g[1]->pairs) run(BothSteps<Two, Two>{pairSteps(g[0]), pairSteps(g[1]), steps});
        else if (g[0]->pairs) run(BothSteps<Two, One>{pairSteps(g[0]), quadSteps(g[1]), steps});
        else run(BothSteps<One, One>{quadSteps(g[0]), quadSteps(g[1]), steps});
    };
    auto three = [&](const ContactGroup* const* g) {
        const int first = std::max(g[0]->until[0], g[1]->until[0]), steps = std::max(first, g[2]->until[0]);
        using TT = BothSteps<Two, Two>;
        using TO = BothSteps<Two, One>;
        using OO = BothSteps<One, One>;
        if (g[2]->pairs)
            solveSide(BothSteps<TT, Two>{{pairSteps(g[0]), pairSteps(g[1]), first}, pairSteps(g[2]), steps});
        else if (g[1]->pairs)
            solveSide(BothSteps<TT, One>{{pairSteps(g[0]), pairSteps(g[1]), first}, quadSteps(g[2]), steps});
        else if (g[0]->pairs)
            solveSide(BothSteps<TO, One>{{pairSteps(g[0]), quadSteps(g[1]), first}, quadSteps(g[2]), steps});
        else solveSide(BothSteps<OO, One>{{quadSteps(g[0]), quadSteps(g[1]), first}, quadSteps(g[2]), steps});
    };
    for (int s = 0; s < slots; s++) {
        const ContactGroup* wide = nullptr;
        // The slot's small groups, the groups of two lanes of four first (a wave has at most one: it
        // shares its runs out evenly, so only its last group can have eight or fewer).
        const ContactGroup* small[CONTACT_ITERATIONS] = {};
        int smalls = 0, pairs = 0;
        for (int it = 0; it < CONTACT_ITERATIONS; it++)
            for (; next[it] < waves && waveSlot[(size_t)(it * waves + next[it])] == s; next[it]++)
                for (int g = waveGroups[(size_t)next[it]]; g < waveGroups[(size_t)next[it] + 1]; g++) {
                    const ContactGroup& G = groups[(size_t)g];
                    if (!G.fours) {
                        if (!widest || G.lanes != (G.pairs ? 2 : 1)) runGroup<false>(G);
                        else if (G.pairs) {
                            small[smalls++] = small[pairs];
                            small[pairs++] = &G;
                        } else small[smalls++] = &G;
                        continue;
                    }
                    if (!wide) {
                        wide = &G;
                        continue;
                    }
                    const ContactGroup& L = G.steps > wide->steps ? G : *wide;
                    const int common = std::min(G.steps, wide->steps);
                    const int* lanes[2] = {wide->a, G.a};
                    ContactHex* rows[2] = {hexes.data() + wide->first, hexes.data() + G.first};
                    solveFours<2, false>(lanes, rows, 0, common, bodies.data());
                    const int* longer = L.a;
                    ContactHex* longerRows = hexes.data() + L.first;
                    if (L.steps > common) solveFours<1, false>(&longer, &longerRows, common, L.steps, bodies.data());
                    wide = nullptr;
                }
        const ContactGroup* const* rest = small;
        if (wide) {
            const int* lanes = wide->a;
            ContactHex* rows = hexes.data() + wide->first;
            const int beside = std::min(smalls, 2);
            if (beside == 0) runGroup<false>(*wide);
            else
                two(small, beside,
                    [&](auto steps) { solveFours<1, false>(&lanes, &rows, 0, wide->steps, bodies.data(), steps); });
            rest += beside;
            smalls -= beside;
        }
        if (smalls == 1) runGroup<false>(*rest[0]);
        else if (smalls == 2) two(rest, 2, [&](auto steps) { solveSide(steps); });
        else if (smalls >= 3) {
            three(rest);
            if (smalls == 4) runGroup<false>(*rest[3]);
        }
    }
}

void CPhysic2D::gatherContacts(int awake)
{
    found.clear();
    // Only awake bodies look for contacts: with none, there is nothing to prepare. awake: their
    // count as the placement's first loop made it, or below 0 to count them here.
    if (awake < 0) {
        awake = 0;
        for (int i = 0; i < nbDynamics; i++) awake += dynamics[i]->resting ? 0 : 1;
    }
    if (awake == 0) return;
    // With none at rest, a body's pairs with the lower slots are those bodies' own: only the
    // slots above are looked at (none comes to rest in the pass).
    const bool someRest = awake < nbDynamics;
    // Every outline's box and segments once for the pass: the dynamic ones' are made (process),
    // the static ones' follow them.
    staticBoxes.resize((size_t)nbStatics);
    staticFirst.resize((size_t)nbStatics);
    staticSegments.resize((size_t)nbStatics);
    for (int k = 0; k < nbStatics; k++) {
        staticFirst[(size_t)k] = (int)passQuads.size();
        staticSegments[(size_t)k] =
            statics[k]->shape == 1 ? 0 : appendSegments(statics[k], passQuads, &staticBoxes[(size_t)k]);
        if (statics[k]->shape == 1) staticBoxes[(size_t)k] = {NAN, NAN, NAN, NAN, NAN};
    }
    const SegmentQuad* quad = passQuads.data();
    // Outlines whose boxes lie apart are refused before their bodies are read for the test of
    // reach: half the pairs of a pile's pass are such, the ground's with every box above the
    // first row among them.
    // Two outlines of at most four segments each, most of a pile's pairs, go straight to the
    // sixteen-lane test as collisionPrepared would send them, its flags asked once a pass.
    const bool sixteen = wideContactTest && WIDE_PROCESSOR && widestContactTest && WIDEST_PROCESSOR;
    const bool eight = wideContactTest && WIDE_PROCESSOR && !sixteen;
    // The crossings in `hits` to `found` as addContact puts them there (o: the other body as
    // `found` names it), with the body's count of contacts kept in a register: addContact reads
    // it again after each record's stores, which it cannot tell from its own.
    auto addFound = [&](unsigned hits, const auto& c, int o, int other) {
        const int a = passA;
        int n = nbContacts;
        for (; hits; hits &= hits - 1) {
            const int j = __builtin_ctz(hits);
            if (n >= MAX_CONTACTS) {
                nbContacts = n;
                addContact(c.px[j], c.py[j], c.nx[j], c.ny[j], other, c.depth[j]);
                continue;
            }
            Found& f = found.emplace_back();
            f.a = a;
            f.other = o;
            f.x = c.px[j];
            f.y = c.py[j];
            f.nx = c.nx[j];
            f.ny = c.ny[j];
            f.depth = c.depth[j];
            n++;
        }
        nbContacts = n;
    };
    // A ball's count of segments in the pass is 0, so sixteenLanes refuses it.
    auto touch = [&](int i, bool isStatic, int k) {
        const OutlineBox& boxB = (isStatic ? staticBoxes : dynamicBoxes)[(size_t)k];
        if (boxesApart(dynamicBoxes[(size_t)i], boxB)) return false;
        passOther = isStatic ? ~k : k;
        CPhysicObject2D* a = dynamics[i];
        CPhysicObject2D* b = isStatic ? statics[k] : dynamics[k];
        const SegmentQuad* qa = quad + dynamicFirst[(size_t)i];
        const SegmentQuad* qb = quad + (isStatic ? staticFirst : dynamicFirst)[(size_t)k];
        const int na = dynamicSegments[(size_t)i], nb = (isStatic ? staticSegments : dynamicSegments)[(size_t)k];
        if (sixteen && sixteenLanes(na, nb)) {
            if (!inReach(a, b)) return false;
            Crossings16 c;
            const unsigned hits = crossSixteenLanes(qa[0], qb[0], c);
            addFound(hits, c, passOther, b->tableIndex);
            return hits != 0;
        }
        return collisionPrepared(a, qa, na, b, boxB, qb, nb);
    };
    sweepNear();
    // Each body's contacts go to `found` as they are made (addContact); the last body's are the
    // table's at the end, as if each body's had been made there in turn.
    size_t lastFrom = 0;
    // Body i's pass: its contacts with the static bodies, then with the dynamic ones.
    auto passBody = [&](int i) {
        CPhysicObject2D* A = dynamics[i];
        if (A->resting) return;
        nbContacts = 0;
        contactFull = false;
        lastFrom = found.size();
        passA = i;
        bool any = false;
        for (int k = 0; k < nbStatics; k++) {
            if (touch(i, true, k)) {
                A->collisionGround = 1;
                any = true;
            }
        }
        // With every body awake none wakes and every pair is A's with a higher slot, so the loop
        // below keeps no state between pairs but the contacts: two pairs of outlines of four
        // segments whose boxes meet and that are within reach are tested side by side, A's lanes
        // made once for both, and their contacts added in the pairs' order.
        if (sixteen && !someRest) {
            const int na = dynamicSegments[(size_t)i];
            const SegmentQuad* qa = quad + dynamicFirst[(size_t)i];
            int held = -1;  // a pair waiting for a second
            auto touches = [&](int k) {
                A->collisionObject = 1;
                dynamics[k]->collisionObject = 1;
                any = true;
            };
            auto alone = [&](int k) {
                Crossings16 c;
                const unsigned hits = crossSixteenLanes(*qa, quad[dynamicFirst[(size_t)k]], c);
                addFound(hits, c, k, dynamics[k]->tableIndex);
                if (hits) touches(k);
            };
            for (const int k : nearAfter(i)) {
                CPhysicObject2D* B = dynamics[k];
                if (k == i || skipPair(A, B)) continue;
                if (boxesApart(dynamicBoxes[(size_t)i], dynamicBoxes[(size_t)k])) continue;
                const int nb = dynamicSegments[(size_t)k];
                if (!sixteenLanes(na, nb)) {
                    if (held >= 0) alone(held);
                    held = -1;
                    passOther = k;
                    if (collisionPrepared(A, qa, na, B, dynamicBoxes[(size_t)k], quad + dynamicFirst[(size_t)k], nb))
                        touches(k);
                    continue;
                }
                if (!inReach(A, B)) continue;
                if (held < 0) {
                    held = k;
                    continue;
                }
                Crossings16 cb, cc;
                unsigned hb, hc;
                crossSixteenTwice(*qa, quad[dynamicFirst[(size_t)held]], quad[dynamicFirst[(size_t)k]], cb, cc, &hb, &hc);
                addFound(hb, cb, held, dynamics[held]->tableIndex);
                if (hb) touches(held);
                addFound(hc, cc, k, B->tableIndex);
                if (hc) touches(k);
                held = -1;
            }
            if (held >= 0) alone(held);
            if (any) A->touched = 1;
            return;
        }
        // Each pair of dynamic bodies once: by the lower slot, or by the one awake.
        for (int k : someRest ? nearOf(i) : nearAfter(i)) {
            CPhysicObject2D* B = dynamics[k];
            if (k == i || skipPair(A, B)) continue;
            if (k < i && !B->resting) continue;
            if (touch(i, false, k)) {
                A->collisionObject = 1;
                B->collisionObject = 1;
                any = true;
                // A fast body wakes a resting one, with the bodies that came to rest with it.
                if (B->resting && len(A->vx, A->vy) > 4.0f * levelMove) wake(B);
            }
        }
        if (any) A->touched = 1;
    };
    // With the eight-lane test, the tests of a run of bodies' pairs of outlines of at most four
    // segments each, with the static bodies, then with the dynamic ones, are made first and run
    // together, then each body's contacts follow in order, in its pairs' order: the tests follow each
    // other with no branch between them, so that the processor overlaps their chains of divisions. A
    // pair's test takes only its segment pairs near both boxes (the others' boxes lie apart by more
    // than their slack, as a's segments apart from b's box are passed over by crossingsWide), four a
    // half of eight lanes, two halves of any pairs a test: most pairs of a pile's boxes have four
    // such, where crossingsWide's test of them holds eight lanes. Making the tests changes nothing: a
    // body at rest has no pass, and one whose pairs hold a body at rest passes alone (it may wake that
    // body), so none in a run wakes one, and every pair in a run is the body's with a static body or
    // one of a higher slot. A body with another pair, or with more tests than a run holds, passes
    // alone. With the sixteen-lane test alike, a pair's test whole (sixteen lanes) in place of its
    // halves, each body's tests after each other with its lanes made once.
    // whole: the sixteen-lane tests (true) or the eight-lane ones' halves.
    auto runs = [&](auto whole) __attribute__((always_inline)) {
        constexpr bool sixteenLane = decltype(whole)::value;
        constexpr int most = sixteenLane ? 64 : 128;  // sixteen-lane tests, or halves
        HalfTest<SegmentQuad> halves[sixteenLane ? 1 : most + 1];
        int of[most], hits[sixteenLane ? 1 : most / 2], count = 0;
        Crossings8 made[sixteenLane ? 1 : most / 2];
        // The sixteen-lane tests' other quads and their crossings; the quad of each body of the
        // run that has tests, its tests from ownStart[n] to ownStart[n + 1].
        const SegmentQuad* otherQuad[sixteenLane ? most : 1];
        unsigned hits16[sixteenLane ? most : 1];
        Crossings16 made16[sixteenLane ? most : 1];
        const SegmentQuad* ownQuad[sixteenLane ? most : 1];
        int ownStart[sixteenLane ? most + 1 : 1], owners = 0;
        int held[most], start[most + 1], bodies = 0;  // body h's tests from start[h] to start[h + 1]
        boxSlacks.resize((size_t)(nbDynamics + nbStatics));
        float* const slacks = boxSlacks.data();
        for (int k = 0; k < nbDynamics; k++) slacks[k] = boxSlack(dynamicBoxes[(size_t)k].far);
        for (int k = 0; k < nbStatics; k++) slacks[nbDynamics + k] = boxSlack(staticBoxes[(size_t)k].far);
        auto run = [&]() __attribute__((always_inline)) {
            if constexpr (sixteenLane) {
                if (count > 0) crossRun16(ownQuad, ownStart, owners, otherQuad, made16, hits16);
            } else if (count > 0) {
                // An odd half out is tested beside a copy of itself that keeps nothing.
                halves[count] = {halves[count - 1].A, halves[count - 1].B, &NEAR_PAIRS[0].pairs[0]};
                crossPairs(halves, (count + 1) / 2, made, hits);
            }
            // A body of the run finds fewer contacts than the table holds (at most four a half,
            // sixteen a test), so the run's contacts go to `found` as addFound adds them, in room
            // made at once for as many (what is left over given back after) and with no test of
            // the table's count: addFound's tests of the room and the count at each contact cost
            // more than its writes.
            constexpr int each = sixteenLane ? 16 : 4;
            static_assert(each * most <= MAX_CONTACTS, "a run's contacts fit in the table");
            const size_t at = found.size();
            found.resize(at + each * (size_t)count);
            Found* const list = found.data();
            Found* put = list + at;
            for (int h = 0; h < bodies; h++) {
                const int i = held[h];
                CPhysicObject2D* A = dynamics[i];
                Found* const from = put;
                bool any = false;
                for (int t = start[h]; t < start[h + 1]; t++) {
                    unsigned lanes;
                    if constexpr (sixteenLane) {
                        lanes = hits16[t];
                    } else {
                        const unsigned half = (unsigned)t;
                        lanes = (unsigned)hits[half / 2] & (0xfu << 4 * (half % 2));
                    }
                    if (!lanes) continue;
                    const int o = of[t];
                    const auto& c = [&]() -> const auto& {
                        if constexpr (sixteenLane) return made16[t];
                        else return made[(unsigned)t / 2];
                    }();
                    for (; lanes; lanes &= lanes - 1) {
                        const int j = __builtin_ctz(lanes);
                        Found& f = *put++;
                        f.a = i;
                        f.other = o;
                        f.x = c.px[j];
                        f.y = c.py[j];
                        f.nx = c.nx[j];
                        f.ny = c.ny[j];
                        f.depth = c.depth[j];
                    }
                    CPhysicObject2D* B = o < 0 ? statics[~o] : dynamics[o];
                    if (o < 0) {
                        A->collisionGround = 1;
                    } else {
                        A->collisionObject = 1;
                        B->collisionObject = 1;
                    }
                    any = true;
                }
                if (any) A->touched = 1;
                // The pass's state after the body, as addFound leaves it.
                nbContacts = (int)(put - from);
                contactFull = false;
                lastFrom = (size_t)(from - list);
            }
            found.resize((size_t)(put - list));
            count = 0;
            bodies = 0;
            owners = 0;
        };
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* A = dynamics[i];
            if (someRest) {
                if (A->resting) continue;
                bool beside = false;  // a body at rest among A's pairs
                for (const int k : nearOf(i)) beside = beside || dynamics[k]->resting;
                if (beside) {
                    run();
                    passBody(i);
                    continue;
                }
            }
            const int na = dynamicSegments[(size_t)i];
            const SegmentQuad* qa = quad + dynamicFirst[(size_t)i];
            const int first = count;
            bool alone = false, full = false;
            // A's tests with the other body o (as `found` names it): false where A cannot go on
            // in the run.
            const OutlineBox& boxA = dynamicBoxes[(size_t)i];
            const __m128 sidesA = _mm_loadu_ps(&boxA.lx), slackA = _mm_set_ss(slacks[i]);
            auto take = [&](int o, const OutlineBox& boxB, float slackB, const SegmentQuad* qb, int nb,
                            const CPhysicObject2D* B) {
                if (sidesApart(sidesA, slackA, slackB, boxB)) return true;
                if (!sixteenLanes(na, nb)) {
                    alone = true;
                    return false;
                }
                if (!inReach(A, B)) return true;
                if constexpr (sixteenLane) {
                    if (count == most) {
                        full = true;
                        return false;
                    }
                    otherQuad[count] = qb;
                    of[count++] = o;
                } else {
                    const NearPairs& near =
                        NEAR_PAIRS[(size_t)(nearSegments(boxB, *qa, na) | nearSegments(boxA, *qb, nb) << 4)];
                    if (near.halves == 0) return true;
                    if (count + near.halves > most) {
                        full = true;
                        return false;
                    }
                    for (int h = 0; h < near.halves; h++) {
                        halves[count] = {qa, qb, &near.pairs[h]};
                        of[count++] = o;
                    }
                }
                return true;
            };
            // The static bodies first, then the dynamic ones above A, as the pass takes them.
            for (int k = 0; k < nbStatics; k++)
                if (!take(~k, staticBoxes[(size_t)k], slacks[nbDynamics + k], quad + staticFirst[(size_t)k],
                          staticSegments[(size_t)k], statics[k]))
                    break;
            if (!alone && !full)
                for (const int k : nearAfter(i)) {
                    CPhysicObject2D* B = dynamics[k];
                    if (k == i || skipPair(A, B)) continue;
                    if (!take(k, dynamicBoxes[(size_t)k], slacks[k], quad + dynamicFirst[(size_t)k], dynamicSegments[(size_t)k], B))
                        break;
                }
            if (alone || full) {
                // Its tests are dropped; the run's bodies pass first, then it: again in a run of
                // its own when the run was full, alone when it holds more.
                count = first;
                run();
                if (full && first > 0) i--;
                else passBody(i);
                continue;
            }
            held[bodies] = i;
            if constexpr (sixteenLane) {
                ownQuad[owners] = qa;
                ownStart[owners] = first;
                owners += count > first ? 1 : 0;
                ownStart[owners] = count;
            }
            start[bodies++] = first;
            start[bodies] = count;
            if (bodies == most) run();
        }
        run();
    };
    if (sixteen) {
        runs(std::true_type{});
    } else if (eight) {
        runs(std::false_type{});
    } else {
        for (int i = 0; i < nbDynamics; i++) passBody(i);
    }
    passA = -1;
    for (size_t c = lastFrom; c < found.size(); c++) {
        const Found& f = found[c];
        const int t = (int)(c - lastFrom);
        contactX[t] = f.x;
        contactY[t] = f.y;
        contactNX[t] = f.nx;
        contactNY[t] = f.ny;
        contactOther[t] = (f.other >= 0 ? dynamics[f.other] : statics[~f.other])->tableIndex;
        contactDepth[t] = f.depth;
    }
}

void CPhysic2D::wake(CPhysicObject2D* b)
{
    const int group = b->restGroup;
    b->resting = 0;
    b->restCount = 1;
    b->restTime = 0.0f;
    if (group == 0) return;
    for (int i = 0; i < nbDynamics; i++)
        if (dynamics[i]->resting && dynamics[i]->restGroup == group) {
            dynamics[i]->resting = 0;
            dynamics[i]->restCount = 1;
            dynamics[i]->restTime = 0.0f;
        }
}

void CPhysic2D::solveContacts(float h)
{
    const int n = nbDynamics;
    bodies.resize((size_t)n + 2);
    bodies[(size_t)n] = bodies[(size_t)n + 1] = SolverBody2D{0, 0, 0, 0, 0, 0, 0, 0, false, false};
    contactTerms.resize((size_t)(n + nbStatics));
    solverBodies(h);
    for (int k = 0; k < nbStatics; k++) {
        const CPhysicObject2D* b = statics[k];
        contactTerms[(size_t)(n + k)] = {b->x, b->y, b->R, b->friction, b->restitution, b->elasticity,
                                         0, 0, 0, 0, 0, 0};
    }
    // Constraints, with the impulses of the matching contacts of the last substep.
    // Written in place, the contacts refused taken back.
    // (A slot more: the last four's refused ones are written past the kept ones.)
    contacts.resize(found.size() + 1);
    size_t made = 0;
    // Beside the records: each body's run of contacts (they are made body by body) and each
    // contact's other body, which the waves, the next substep and the rest islands read.
    runStart.resize(found.size() + 1);
    contactB.resize(found.size());
    int runCount = 0;
    // Four contacts at once, lane by lane by the operations of one contact taken alone; then
    // each kept one written out in order (a contact that no impulse moves is refused).
    const size_t nf = found.size();
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    auto pick = [](__m128 m, __m128 x, __m128 y) { return _mm_or_ps(_mm_and_ps(m, x), _mm_andnot_ps(m, y)); };
    // Two values of four records side by side.
    auto pairs = [](const float* p0, const float* p1, const float* p2, const float* p3, __m128* x, __m128* y) {
        const __m128 lo = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64*)p0), (const __m64*)p1);
        const __m128 hi = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64*)p2), (const __m64*)p3);
        *x = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        *y = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    };
    const bool wide = wideContactSolve && WIDE_PROCESSOR;
    const bool widest = wide && widestContactSolve && WIDEST_PROCESSOR;
    size_t f0 = 0;
    // Sixteen at once on a processor with 512-bit vectors, eight at once on one with 256-bit
    // vectors, the last ones four at once.
    if (widest)
        for (; f0 + 16 <= nf; f0 += 16)
            made += (size_t)recordSixteen(&found[f0], contactTerms.data(), n, RESTITUTION_SPEED, &contacts[made]);
    if (wide)
        for (; f0 + 8 <= nf; f0 += 8)
            made += (size_t)recordEight(&found[f0], contactTerms.data(), n, RESTITUTION_SPEED, &contacts[made]);
    for (; f0 < nf; f0 += 4) {
        const int count = nf - f0 < 4 ? (int)(nf - f0) : 4;
        const Found* f[4];
        const ContactTerms *TA[4], *TB[4];
        const SolverBody2D *SA[4], *SB[4];
        int other[4];
        for (int j = 0; j < 4; j++) {
            f[j] = &found[f0 + (size_t)(j < count ? j : 0)];
            other[j] = f[j]->other;
            TA[j] = &contactTerms[(size_t)f[j]->a];
            TB[j] = &contactTerms[(size_t)(other[j] >= 0 ? other[j] : n + ~other[j])];
            SA[j] = &bodies[(size_t)f[j]->a];
            // A static body reads as the still body.
            SB[j] = &bodies[(size_t)(other[j] >= 0 ? other[j] : n)];
        }
        const __m128 dynamic = _mm_castsi128_ps(
            _mm_cmpgt_epi32(_mm_setr_epi32(other[0], other[1], other[2], other[3]), _mm_set1_epi32(-1)));
        __m128 x = _mm_loadu_ps(&f[0]->x), y = _mm_loadu_ps(&f[1]->x);
        __m128 nx = _mm_loadu_ps(&f[2]->x), ny = _mm_loadu_ps(&f[3]->x);
        _MM_TRANSPOSE4_PS(x, y, nx, ny);
        __m128 ax = _mm_loadu_ps(&TA[0]->x), ay = _mm_loadu_ps(&TA[1]->x);
        __m128 aR = _mm_loadu_ps(&TA[2]->x), afr = _mm_loadu_ps(&TA[3]->x);
        _MM_TRANSPOSE4_PS(ax, ay, aR, afr);
        __m128 bx = _mm_loadu_ps(&TB[0]->x), by = _mm_loadu_ps(&TB[1]->x);
        __m128 bR = _mm_loadu_ps(&TB[2]->x), bfr = _mm_loadu_ps(&TB[3]->x);
        _MM_TRANSPOSE4_PS(bx, by, bR, bfr);
        __m128 are, ael, bre, bel;
        pairs(&TA[0]->restitution, &TA[1]->restitution, &TA[2]->restitution, &TA[3]->restitution, &are, &ael);
        pairs(&TB[0]->restitution, &TB[1]->restitution, &TB[2]->restitution, &TB[3]->restitution, &bre, &bel);
        __m128 avx = _mm_loadu_ps(&SA[0]->vx), avy = _mm_loadu_ps(&SA[1]->vx);
        __m128 aw = _mm_loadu_ps(&SA[2]->vx), apad = _mm_loadu_ps(&SA[3]->vx);
        _MM_TRANSPOSE4_PS(avx, avy, aw, apad);
        __m128 bvx = _mm_loadu_ps(&SB[0]->vx), bvy = _mm_loadu_ps(&SB[1]->vx);
        __m128 bw = _mm_loadu_ps(&SB[2]->vx), bpad = _mm_loadu_ps(&SB[3]->vx);
        _MM_TRANSPOSE4_PS(bvx, bvy, bw, bpad);
        __m128 aim, aii, bim, bii;
        pairs(&SA[0]->im, &SA[1]->im, &SA[2]->im, &SA[3]->im, &aim, &aii);
        // A body that does not move has no inverse mass terms (the still body neither).
        pairs(&SB[0]->im, &SB[1]->im, &SB[2]->im, &SB[3]->im, &bim, &bii);
        const __m128 rax = _mm_sub_ps(x, ax), ray = _mm_sub_ps(y, ay);
        __m128 rbx = _mm_sub_ps(x, bx), rby = _mm_sub_ps(y, by);
        auto mass = [&](__m128 dx, __m128 dy) {
            const __m128 ma = _mm_sub_ps(_mm_mul_ps(dx, ray), _mm_mul_ps(dy, rax));
            const __m128 mb = _mm_sub_ps(_mm_mul_ps(dx, rby), _mm_mul_ps(dy, rbx));
            const __m128 k = _mm_add_ps(_mm_add_ps(_mm_add_ps(aim, bim), _mm_mul_ps(_mm_mul_ps(aii, ma), ma)),
                                        _mm_mul_ps(_mm_mul_ps(bii, mb), mb));
            return _mm_and_ps(_mm_cmpgt_ps(k, zero), _mm_div_ps(one, k));
        };
        const __m128 mn = mass(nx, ny), mt = mass(_mm_xor_ps(ny, _mm_set1_ps(-0.0f)), nx);
        // Restitution: the other body's plus each body's own bounce term, as a pair value (the
        // larger restitution of two dynamic bodies), at most 1: a collision adds no energy.
        // std::fmax as the library computes it: a NaN gives the other.
        const __m128 larger = pick(_mm_cmpunord_ps(are, are), bre,
                                   pick(_mm_cmpunord_ps(bre, bre), are, pick(_mm_cmpgt_ps(are, bre), are, bre)));
        __m128 e = _mm_add_ps(pick(dynamic, larger, bre), ael);
        e = pick(dynamic, _mm_add_ps(e, bel), e);
        e = pick(_mm_cmplt_ps(e, zero), zero, pick(_mm_cmpgt_ps(e, one), one, e));
        const __m128 mu = _mm_sqrt_ps(_mm_mul_ps(_mm_and_ps(_mm_cmpgt_ps(afr, zero), afr),
                                                 _mm_and_ps(_mm_cmpgt_ps(bfr, zero), bfr)));
        __m128 vx = _mm_add_ps(avx, _mm_mul_ps(aw, ray)), vy = _mm_sub_ps(avy, _mm_mul_ps(aw, rax));
        vx = pick(dynamic, _mm_sub_ps(vx, _mm_add_ps(bvx, _mm_mul_ps(bw, rby))), vx);
        vy = pick(dynamic, _mm_sub_ps(vy, _mm_sub_ps(bvy, _mm_mul_ps(bw, rbx))), vy);
        const __m128 vn = _mm_add_ps(_mm_mul_ps(vx, nx), _mm_mul_ps(vy, ny));
        const __m128 bias = _mm_and_ps(_mm_cmplt_ps(vn, _mm_set1_ps(-RESTITUTION_SPEED)),
                                       _mm_mul_ps(_mm_xor_ps(e, _mm_set1_ps(-0.0f)), vn));
        // A static body's offsets meet only the still body's zero velocities.
        rbx = _mm_and_ps(dynamic, rbx);
        rby = _mm_and_ps(dynamic, rby);
        // The four records written four values at a time, each after the kept ones before it:
        // a refused one (or a lane past the last contact) is written over by the next kept one,
        // or lies past them all, where the next four go.
        static_assert(offsetof(Contact2D, wb) == offsetof(Contact2D, a) + 3 * sizeof(float) &&
                          offsetof(Contact2D, Pp) == offsetof(Contact2D, nx) + 3 * sizeof(float) &&
                          offsetof(Contact2D, rby) == offsetof(Contact2D, rax) + 3 * sizeof(float) &&
                          offsetof(Contact2D, bias) == offsetof(Contact2D, mn) + 3 * sizeof(float) &&
                          offsetof(Contact2D, Pt) == offsetof(Contact2D, Pn) + sizeof(float),
                      "a record's fours lie side by side");
        const int kept = _mm_movemask_ps(_mm_cmpgt_ps(mn, zero)) & ((1 << count) - 1);
        Contact2D* to[4];
        int k = 0;
        if (kept == (1 << count) - 1) {
            // Every contact kept, as nearly always: the places known before the mass terms.
            for (int j = 0; j < 4; j++) to[j] = &contacts[made + (size_t)std::min(j, count)];
            k = count;
        } else {
            for (int j = 0; j < 4; j++) {
                to[j] = &contacts[made + (size_t)k];
                k += (kept >> j) & 1;
            }
        }
        __m128 ab, other4;
        pairs((const float*)&f[0]->a, (const float*)&f[1]->a, (const float*)&f[2]->a, (const float*)&f[3]->a, &ab,
              &other4);
        // The other body takes the pushes where it is dynamic and moves.
        const __m128i moves = _mm_setr_epi32(-(int)SB[0]->moves, -(int)SB[1]->moves, -(int)SB[2]->moves, -(int)SB[3]->moves);
        const __m128i bMoves = _mm_and_si128(moves, _mm_castps_si128(dynamic));
        __m128 rb = pick(dynamic, other4, _mm_castsi128_ps(_mm_set1_epi32(n)));
        __m128 wb = pick(_mm_castsi128_ps(bMoves), other4, _mm_castsi128_ps(_mm_set1_epi32(n + 1)));
        __m128 b4 = other4;
        _MM_TRANSPOSE4_PS(ab, b4, rb, wb);
        __m128 depth = _mm_setr_ps(f[0]->depth, f[1]->depth, f[2]->depth, f[3]->depth), Pp = zero;
        __m128 nx4 = nx, ny4 = ny;
        _MM_TRANSPOSE4_PS(nx4, ny4, depth, Pp);
        __m128 rax4 = rax, ray4 = ray;
        _MM_TRANSPOSE4_PS(rax4, ray4, rbx, rby);
        __m128 mn4 = mn, mt4 = mt, mu4 = mu, bias4 = bias;
        _MM_TRANSPOSE4_PS(mn4, mt4, mu4, bias4);
        const __m128 rows[4][4] = {{ab, nx4, rax4, mn4}, {b4, ny4, ray4, mt4}, {rb, depth, rbx, mu4}, {wb, Pp, rby, bias4}};
        for (int j = 0; j < 4; j++) {
            _mm_storeu_ps((float*)&to[j]->a, rows[j][0]);
            _mm_storeu_ps(&to[j]->nx, rows[j][1]);
            _mm_storeu_ps(&to[j]->rax, rows[j][2]);
            _mm_storeu_ps(&to[j]->mn, rows[j][3]);
            _mm_storel_pi((__m64*)&to[j]->Pn, zero);
        }
        made += (size_t)k;
    }
    // Each contact given the impulses of the first of the last substep's contacts of the same
    // body (in a run of their own) that has the same other body, a near offset and a like normal:
    // in a pass of its own, since the processor often guesses its ends wrong, and within the
    // records' pass each such guess threw away the next records' work begun beside it.
    // Run by run: the run's body's reach and its last run are the same for each of its contacts,
    // and the tables are read through locals, which the stores below would make the processor
    // read again for every contact.
    // Each run's wave (see below) made in the same walk, once its contacts' other bodies are
    // known: its chain of loads and stores of the bodies' waves goes beside the matching's work.
    Contact2D* const cs = contacts.data();
    const Contact2D* const old = previous.data();
    int* const starts = runStart.data();
    int* const others = contactB.data();
    const int known = (int)previousFirst.size();
    const int* const oldFirst = previousFirst.data();
    const int* const oldCount = previousCount.data();
    bodyWaves.assign((size_t)n, 0);
    lateFirst.resize((size_t)n);
    lateLast.assign((size_t)n, -1);
    runWave.resize(made);
    runBody.resize(made);
    uint64_t* const wavesOf = bodyWaves.data();
    int* const firstOf = lateFirst.data();
    int* const lastOf = lateLast.data();
    int* const waveOf = runWave.data();
    int* const bodyOf = runBody.data();
    // The contacts that the position correction moves (deeper than the slop), in order: the walk
    // reads each record's line of the depth in any case.
    deepContacts.resize(made);
    int* const deepAt = deepContacts.data();
    int deeps = 0;
    int waves = 0;
    // The slot past the kept records (made room for above) ends the last run: no body is -1.
    cs[made].a = -1;
    // Each contact's bodies against the last substep's, as the walk reads them.
    const bool sameCount = contactBodies.size() == made;
    contactBodies.resize(made);
    uint64_t* const pairOf = contactBodies.data();
    uint64_t changed = sameCount ? 0 : 1;
    for (size_t p = 0; p < made;) {
        const int a = cs[p].a;
        starts[runCount] = (int)p;
        const float reach = 0.02f * (1.0f + contactTerms[(size_t)a].R);
        const int first = a < known ? oldFirst[a] : 0;
        const int end = a < known ? first + oldCount[a] : 0;
        // The run's wave: the first that none of its bodies is in yet, the waves its bodies are in
        // gathered as the run is walked (and past the 64 a body's bits hold, the one after the
        // latest such wave of its bodies).
        const int run = runCount;
        const size_t p0 = p;
        uint64_t taken = wavesOf[a];
        int late = lastOf[a];
        for (; cs[p].a == a; p++) {
            Contact2D& c = cs[p];
            // The contact's keys in locals, read once for all the old ones.
            const int b = c.b;
            const float rax = c.rax, ray = c.ray, nx = c.nx, ny = c.ny;
            for (int q = first; q < end; q++) {
                const Contact2D& o = old[q];
                if (o.b == b && std::fabs(o.rax - rax) + std::fabs(o.ray - ray) < reach && o.nx * nx + o.ny * ny > 0.95f) {
                    c.Pn = o.Pn;
                    c.Pt = o.Pt;
                    break;
                }
            }
            others[p] = b;
            const uint64_t pair = (uint64_t)(uint32_t)a << 32 | (uint32_t)b;
            changed |= pairOf[p] ^ pair;
            pairOf[p] = pair;
            if (b >= 0) {
                taken |= wavesOf[b];
                late = std::max(late, lastOf[b]);
            }
            // Written at each contact and kept where it is deeper than the slop: no guess to miss.
            deepAt[deeps] = (int)p;
            deeps += c.depth > SLOP;
        }
        const int wave = ~taken ? __builtin_ctzll(~taken) : std::max(late, 63) + 1;
        // The run's bodies are in its wave now (a body met again in the run is put there again).
        auto join = [&](int x) {
            if (wave < 64) {
                wavesOf[x] |= (uint64_t)1 << wave;
                return;
            }
            if (lastOf[x] < 0) firstOf[x] = wave;
            lastOf[x] = wave;
        };
        join(a);
        for (size_t q = p0; q < p; q++)
            if (cs[q].b >= 0) join(cs[q].b);
        bodyOf[run] = a;
        waveOf[run] = wave;
        runCount++;
        waves = wave + 1 > waves ? wave + 1 : waves;
    }
    contacts.resize(made);
    const int64_t layout = (int64_t)n << 3 | (contactWaves ? 4 : 0) | (wide ? 2 : 0) | (widest ? 1 : 0);
    layoutKept = KEEP_SOLVE_LAYOUT_2D && changed == 0 && layout == solveLayout;
    solveLayout = layout;

    // The iterations go over the contacts run by run; the contacts of one body come in one run,
    // none of them naming it as its other body, so the run's own body is kept in locals through
    // its run (the same values in the same order as through its record). Runs that share no body
    // change nothing the other reads, so they may go in any order or side by side: each run is
    // given the first wave that holds no run sharing a body with it (the runs taken in the order
    // of the list), the waves go in order, and the runs of a wave side by side (below), so that
    // the processor overlaps their chains of dependent operations. A pile's runs fill a few waves
    // (a box's run meets about six boxes, and a row's boxes take turns), where the wave after the
    // latest earlier run sharing a body made as many waves as a row has boxes and a pile rows,
    // each of a few runs. Every body meets its contacts in the order of the waves, so the impulses
    // are those of the waves' runs taken one at a time in that order (contactWaves false).
    const size_t nc = contacts.size();
    const int runs = runCount;
    runStart.resize((size_t)runs);
    runStart.push_back((int)nc);
    contactB.resize(nc);
    runWave.resize((size_t)runs);
    // With the last substep's layout kept, its reaches, waves' orders and groups stand.
    if (!layoutKept) {
        // Each wave's latest last wave of the bodies it is the first to meet (a body's first wave
        // and its last, for the iterations' overlap).
        waveReach.assign((size_t)waves, -1);
        for (int x = 0; x < n; x++) {
            const uint64_t m = bodyWaves[(size_t)x];
            if (!m && lateLast[(size_t)x] < 0) continue;
            const int first = m ? __builtin_ctzll(m) : lateFirst[(size_t)x];
            const int latest = lateLast[(size_t)x] >= 0 ? lateLast[(size_t)x] : 63 - __builtin_clzll(m);
            waveReach[(size_t)first] = std::max(waveReach[(size_t)first], latest);
        }
        // The runs of a wave go side by side in lanes of four, up to sixteen runs a group (the
        // longest runs first, so that the lanes of a group end close together): a group's lanes take
        // their runs' contacts in step, one contact of each at a time, each step's contacts side by
        // side (ContactQuad), and a lane whose run has ended changes nothing.
        // Each wave's runs the longest first, the runs of one length in order, and where each wave's
        // begin (waveStart).
        waveRuns.resize((size_t)runs);
        const int* const runAt = runStart.data();
        int longest = 0;
        for (int r = 0; r < runs; r++) longest = std::max(longest, runAt[r + 1] - runAt[r]);
        if ((size_t)waves * (size_t)longest <= 4 * (size_t)runs + 64) {
            // Runs are a few contacts long: the runs counted by wave and length at once (each wave's
            // lengths from the longest down), then each put in its count's next place in order.
            runPlace.resize((size_t)runs);
            placeStart.assign((size_t)waves * (size_t)longest + 1, 0);
            int* const place = runPlace.data();
            int* const start = placeStart.data();
            const int* const waveOfRun = runWave.data();
            for (int r = 0; r < runs; r++) {
                const int c = waveOfRun[r] * longest + longest - (runAt[r + 1] - runAt[r]);
                place[r] = c;
                start[c + 1]++;
            }
            for (int c = 0; c < waves * longest; c++) start[c + 1] += start[c];
            // A wave begins at the count of its longest runs.
            waveStart.resize((size_t)waves + 1);
            for (int k = 0; k <= waves; k++) waveStart[(size_t)k] = start[k * longest];
            int* const inWave = waveRuns.data();
            for (int r = 0; r < runs; r++) inWave[start[place[r]]++] = r;
        } else {
            // Sorted by one number each, its length's complement then its slot.
            waveStart.assign((size_t)waves + 1, 0);
            for (int r = 0; r < runs; r++) waveStart[(size_t)runWave[(size_t)r] + 1]++;
            for (int k = 0; k < waves; k++) waveStart[(size_t)k + 1] += waveStart[(size_t)k];
            waveKeys.resize((size_t)runs);
            waveFill.assign(waveStart.begin(), waveStart.end() - 1);
            for (int r = 0; r < runs; r++)
                waveKeys[(size_t)waveFill[(size_t)runWave[(size_t)r]]++] =
                    (uint64_t)(uint32_t)(runStart[(size_t)r] - runStart[(size_t)r + 1]) << 32 | (uint32_t)r;
            for (int k = 0; k < waves; k++)
                std::sort(waveKeys.begin() + waveStart[(size_t)k], waveKeys.begin() + waveStart[(size_t)k + 1]);
            for (int r = 0; r < runs; r++) waveRuns[(size_t)r] = (int)(uint32_t)waveKeys[(size_t)r];
        }
    }
    if (!layoutKept) groups.clear();
    // A record past the contacts, `pad`, whose values are those of a lane that keeps nothing:
    // a lane past its run's end (or without one) reads it, and writes its impulses there.
    contacts.resize(nc + 1);
    Contact2D& pad = contacts[nc];
    pad = Contact2D{};
    pad.rb = n;
    pad.wb = n + 1;
    const Contact2D* const records = contacts.data();
    // Quads in use in `quads` and in `octs` (counted in quads): the tables only grow, their records
    // are written before they are read.
    size_t used = 0, usedPairs = 0, usedHexes = 0;
    if (!layoutKept) waveGroups.resize((size_t)waves + 1);
    size_t nextGroup = 0;
    for (int k = 0; k < waves; k++) {
        if (!layoutKept) waveGroups[(size_t)k] = (int)groups.size();
        const int w0 = waveStart[(size_t)k], w1 = waveStart[(size_t)k + 1];
        // Without contactWaves each run is a group of its own, the groups taken one by one.
        const int count = layoutKept ? waveGroups[(size_t)k + 1] - waveGroups[(size_t)k]
                                     : contactWaves ? (w1 - w0 + 15) / 16 : w1 - w0;
        for (int g = 0, q = w0; g < count; g++) {
            // A group's lanes made once for a layout (kept, they are read back); its rows are
            // written each substep.
            if (!layoutKept) {
                const int take = (w1 - q + (count - g) - 1) / (count - g);
                ContactGroup G;
                G.lanes = (take + 3) / 4;
                // The eight-lane iterations take a group of more than one lane of four two by two
                // (one without runs makes them even); one alone goes four lanes at once. The
                // sixteen-lane ones take three or four lanes of four (one without runs makes four).
                G.fours = widest && G.lanes > 2;
                G.pairs = !G.fours && wide && G.lanes > 1;
                G.lanes = G.fours ? 4 : G.lanes + (G.pairs ? G.lanes & 1 : 0);
                G.first = (int)(G.fours ? usedHexes : G.pairs ? usedPairs : used);
                G.steps = runStart[(size_t)waveRuns[(size_t)q] + 1] - runStart[(size_t)waveRuns[(size_t)q]];
                // Each lane's run, its first contact and its end, and its body (none and the sink
                // without a run); each lane of four's steps: those of its first run, its longest.
                for (int l = 0; l < 4 * G.lanes; l++) {
                    const int r = l < take ? waveRuns[(size_t)(q + l)] : -1;
                    G.from[l] = r >= 0 ? runStart[(size_t)r] : 0;
                    G.to[l] = r >= 0 ? runStart[(size_t)r + 1] : 0;
                    G.a[l] = r >= 0 ? runBody[(size_t)r] : n + 1;
                }
                for (int v = 0; v < G.lanes; v++) G.until[v] = G.to[4 * v] - G.from[4 * v];
                if (G.fours) usedHexes += (size_t)G.steps;
                else (G.pairs ? usedPairs : used) += (size_t)(G.steps * G.lanes);
                if (hexes.size() < usedHexes) hexes.resize(std::max(usedHexes, 2 * hexes.size()));
                if (octs.size() < usedPairs / 2) octs.resize(std::max(usedPairs / 2, 2 * octs.size()));
                if (quads.size() < used) quads.resize(std::max(used, 2 * quads.size()));
                groups.push_back(G);
                q += take;
            }
            const ContactGroup& G = groups[nextGroup++];
            const int32_t* const from = G.from;
            const int32_t* const to = G.to;
            // Each quad written whole, four contacts' records turned into its lanes (a pair group's
            // octs are formed by formPairs, a group of four lanes of four's hexes by formHexes).
            auto write = [&](ContactQuad& d, const Contact2D* const* c, __m128i contact) {
                __m128 r0 = _mm_loadu_ps(&c[0]->rax), r1 = _mm_loadu_ps(&c[1]->rax);
                __m128 r2 = _mm_loadu_ps(&c[2]->rax), r3 = _mm_loadu_ps(&c[3]->rax);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_store_ps(d.rax, r0);
                _mm_store_ps(d.ray, r1);
                _mm_store_ps(d.rbx, r2);
                _mm_store_ps(d.rby, r3);
                r0 = _mm_loadu_ps(&c[0]->mn), r1 = _mm_loadu_ps(&c[1]->mn);
                r2 = _mm_loadu_ps(&c[2]->mn), r3 = _mm_loadu_ps(&c[3]->mn);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_store_ps(d.mn, r0);
                _mm_store_ps(d.mt, r1);
                _mm_store_ps(d.mu, r2);
                _mm_store_ps(d.bias, r3);
                // Two values of each record side by side: (nx, ny), (Pn, Pt), (im, ii).
                auto pairs = [](const float* p0, const float* p1, const float* p2, const float* p3, float* x,
                                float* y) {
                    const __m128 lo = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64*)p0), (const __m64*)p1);
                    const __m128 hi = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64*)p2), (const __m64*)p3);
                    _mm_store_ps(x, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
                    _mm_store_ps(y, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
                };
                pairs(&c[0]->nx, &c[1]->nx, &c[2]->nx, &c[3]->nx, d.nx, d.ny);
                pairs(&c[0]->Pn, &c[1]->Pn, &c[2]->Pn, &c[3]->Pn, d.Pn, d.Pt);
                pairs(&bodies[(size_t)c[0]->rb].im, &bodies[(size_t)c[1]->rb].im, &bodies[(size_t)c[2]->rb].im,
                      &bodies[(size_t)c[3]->rb].im, d.bim, d.bii);
                // (rb, wb) of the four records side by side, from their first four values (a, b,
                // rb, wb), where each was put in its lane.
                static_assert(offsetof(Contact2D, rb) == offsetof(Contact2D, a) + 2 * sizeof(int) &&
                                  offsetof(Contact2D, wb) == offsetof(Contact2D, a) + 3 * sizeof(int),
                              "a record's a, b, rb and wb lie side by side");
                auto front = [&](int j) { return _mm_loadu_ps((const float*)&c[j]->a); };
                const __m128 s01 = _mm_unpackhi_ps(front(0), front(1)), s23 = _mm_unpackhi_ps(front(2), front(3));
                const __m128i rb = _mm_castps_si128(_mm_movelh_ps(s01, s23));
                const __m128i wb = _mm_castps_si128(_mm_movehl_ps(s23, s01));
                _mm_store_si128((__m128i*)d.rb, rb);
                _mm_store_si128((__m128i*)d.wb, wb);
                // The quads keep where mn is above zero, read as the iterations need it rather
                // than streamed beside it.
                const __m128i keep = _mm_cmpgt_epi32(contact, _mm_set1_epi32(-1));
                // A lane that keeps nothing changes only the sink, whatever it reads: `same` there.
                _mm_store_si128((__m128i*)d.same, _mm_or_si128(_mm_cmpeq_epi32(rb, wb), _mm_cmpeq_epi32(keep, _mm_setzero_si128())));
                _mm_store_si128((__m128i*)d.contact, contact);
            };
            // Each step's lanes of four as four lanes at once: a lane's contact (-1 past its
            // run) and the record it reads (`pad` past its run).
            const __m128i none = _mm_set1_epi32(-1), past = _mm_set1_epi32((int)nc);
            auto lanes = [&](ContactQuad& d, int t, int v) {
                const __m128i at = _mm_add_epi32(_mm_load_si128((const __m128i*)(from + 4 * v)), _mm_set1_epi32(t));
                const __m128i live = _mm_cmpgt_epi32(_mm_load_si128((const __m128i*)(to + 4 * v)), at);
                const __m128i contact = _mm_or_si128(at, _mm_andnot_si128(live, none));
                alignas(16) int32_t slot[4];
                _mm_store_si128((__m128i*)slot, _mm_or_si128(_mm_and_si128(live, at), _mm_andnot_si128(live, past)));
                const Contact2D* const c[4] = {records + slot[0], records + slot[1], records + slot[2], records + slot[3]};
                write(d, c, contact);
            };
            // A loop for each kind of group, where the kind was tested at each lane of four; a
            // pair group's two lanes of four of a step fill one oct, written at once.
            if (G.fours)
                formHexes(&hexes[(size_t)G.first], G.steps, from, to, records, (int)nc, bodies.data());
            else if (G.pairs)
                formPairs(&octs[(size_t)G.first / 2], G.steps, G.lanes, from, to, records, (int)nc, bodies.data());
            else
                for (int t = 0; t < G.steps; t++)
                    for (int v = 0; v < G.lanes; v++) lanes(quads[(size_t)(G.first + t * G.lanes + v)], t, v);
            // The impulses kept from the last substep applied at once, in the same lanes (each
            // body takes its contacts' pushes in the order of the list): the group's quads are
            // still in the cache, and the groups after it read no velocities.
            runGroup<true>(G);
        }
    }
    if (layoutKept) {
        used = groupQuads;
        usedPairs = groupPairs;
        usedHexes = groupHexes;
    } else {
        waveGroups[(size_t)waves] = (int)groups.size();
        groupQuads = used;
        groupPairs = usedPairs;
        groupHexes = usedHexes;
    }
    if (contactWaves) solveIterations();
    else
        for (int it = 0; it < CONTACT_ITERATIONS; it++) solveGroups<false>();
    // A lane without a contact (-1) writes to `pad`, past the contacts: its place made without
    // a branch, which the processor guessed wrong at each run's end.
    Contact2D* const kept = contacts.data();
    auto keepImpulses = [&](const auto& lanes) {
        for (int j = 0; j < (int)(sizeof lanes.contact / sizeof lanes.contact[0]); j++) {
            const int contact = lanes.contact[j];
            Contact2D& c = kept[contact + ((contact >> 31) & ((int)nc + 1))];
            c.Pn = lanes.Pn[j];
            c.Pt = lanes.Pt[j];
        }
    };
    for (size_t u = 0; u < usedHexes; u++) keepImpulses(hexes[u]);
    for (size_t u = 0; u < usedPairs / 2; u++) keepImpulses(octs[u]);
    for (size_t u = 0; u < used; u++) keepImpulses(quads[u]);
    contacts.resize(nc);
    // Position correction on separate velocities: a fifth of the depth beyond the slop, so only
    // the contacts deeper than it change anything (few: those listed in the walk above, in order).
    // Run by run (a body's contacts are its run), the run's body kept in locals.
    Contact2D* const moved = contacts.data();
    for (int it = 0; it < POSITION_ITERATIONS; it++)
        for (int k = 0; k < deeps;) {
            const int body = moved[deepAt[k]].a;
            SolverBody2D& a = bodies[(size_t)body];
            float apx = a.px, apy = a.py, apw = a.pw;
            const float aim = a.im, aii = a.ii;
            for (; k < deeps && moved[deepAt[k]].a == body; k++) {
                Contact2D& c = moved[deepAt[k]];
                SolverBody2D* b = c.b >= 0 ? &bodies[(size_t)c.b] : nullptr;
                float vx = apx + apw * c.ray, vy = apy - apw * c.rax;
                if (b) {
                    vx -= b->px + b->pw * c.rby;
                    vy -= b->py - b->pw * c.rbx;
                }
                const float target = 0.2f * (c.depth - SLOP) / h;
                const float Pp = positive(c.Pp + c.mn * (target - (vx * c.nx + vy * c.ny)));
                const float px = (Pp - c.Pp) * c.nx, py = (Pp - c.Pp) * c.ny;
                apx += px * aim;
                apy += py * aim;
                apw += moment(c.rax, c.ray, px, py) * aii;
                if (c.wb == c.b) {
                    b->px -= px * b->im;
                    b->py -= py * b->im;
                    b->pw -= moment(c.rbx, c.rby, px, py) * b->ii;
                }
                c.Pp = Pp;
            }
            a.px = apx;
            a.py = apy;
            a.pw = apw;
        }
    previous.swap(contacts);
    // Contacts are made body by body: each body's form one run.
    previousFirst.assign((size_t)n, 0);
    previousCount.assign((size_t)n, 0);
    for (int r = 0; r < runs; r++) {
        const int a = runBody[(size_t)r];
        previousFirst[(size_t)a] = runStart[(size_t)r];
        previousCount[(size_t)a] = runStart[(size_t)r + 1] - runStart[(size_t)r];
    }

    // The solved velocities go back to the bodies in the walk of the rest tests (restIslands),
    // which reads the same bodies.
}

namespace {

// Four values side by side in each of four bodies (from the field `first` on), turned into lanes.
static_assert(offsetof(CPhysicObject2D, y) == offsetof(CPhysicObject2D, x) + 4 &&
                  offsetof(CPhysicObject2D, oy) == offsetof(CPhysicObject2D, x) + 12 &&
                  offsetof(CPhysicObject2D, ay) == offsetof(CPhysicObject2D, vx) + 12 &&
                  offsetof(CPhysicObject2D, aw) == offsetof(CPhysicObject2D, w) + 12 &&
                  offsetof(CPhysicObject2D, friction) == offsetof(CPhysicObject2D, mass) + 12 &&
                  offsetof(CPhysicObject2D, ymax) == offsetof(CPhysicObject2D, xmin) + 12,
              "a body's fours lie side by side");
void fours(CPhysicObject2D* const* b, float CPhysicObject2D::*first, __m128* r0, __m128* r1, __m128* r2, __m128* r3)
{
    *r0 = _mm_loadu_ps(&(b[0]->*first));
    *r1 = _mm_loadu_ps(&(b[1]->*first));
    *r2 = _mm_loadu_ps(&(b[2]->*first));
    *r3 = _mm_loadu_ps(&(b[3]->*first));
    _MM_TRANSPOSE4_PS(*r0, *r1, *r2, *r3);
}

}  // namespace

// Four bodies at once, each lane by the operations of one body taken alone, their values read
// four at a time and their five divisions made four at once; the last ones one by one.
void CPhysic2D::solverBodies(float h)
{
    const int n = nbDynamics;
    SolverBody2D* const out = bodies.data();
    ContactTerms* const terms = contactTerms.data();
    auto one = [&](int i) {
        CPhysicObject2D* b = dynamics[i];
        SolverBody2D& s = out[i];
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
        terms[i] = {b->x, b->y, b->R, b->friction, b->restitution, b->elasticity,
                    s.vx, s.vy, s.w, s.moves ? -1 : 0, s.im, s.ii};
    };
    static_assert(offsetof(SolverBody2D, px) == 3 * sizeof(float) && offsetof(SolverBody2D, ii) == 7 * sizeof(float) &&
                      offsetof(ContactTerms, moves) == offsetof(ContactTerms, vx) + 3 * sizeof(float) &&
                      offsetof(ContactTerms, ii) == offsetof(ContactTerms, im) + sizeof(float),
                  "a solver body's first eight values lie side by side, and its terms' velocities and masses");
    const __m128 zero = _mm_setzero_ps(), hh = _mm_set1_ps(h);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        CPhysicObject2D* const* b = dynamics + i;
        // The objects lie apart (an allocation each) where no fetch of the processor's finds
        // them: the two lines of their values read here (bytes 0 to 124 of an object aligned to
        // 64) asked for eight bodies ahead, where four bodies' reads at a time overlapped few of
        // their misses.
        if (i + 12 <= n)
            for (int j = 8; j < 12; j++) {
                const char* o = (const char*)b[j];
                _mm_prefetch(o, _MM_HINT_T0);
                _mm_prefetch(o + 64, _MM_HINT_T0);
            }
        __m128 vx, vy, ax, ay, w, vw, ow, aw, mass, invMass, R, friction, xmin, ymin, xmax, ymax;
        fours(b, &CPhysicObject2D::vx, &vx, &vy, &ax, &ay);
        fours(b, &CPhysicObject2D::w, &w, &vw, &ow, &aw);
        fours(b, &CPhysicObject2D::mass, &mass, &invMass, &R, &friction);
        fours(b, &CPhysicObject2D::xmin, &xmin, &ymin, &xmax, &ymax);
        const __m128 ex = _mm_sub_ps(xmax, xmin), ey = _mm_sub_ps(ymax, ymin);
        const __m128 ball = _mm_castsi128_ps(
            _mm_cmpeq_epi32(_mm_setr_epi32(b[0]->shape, b[1]->shape, b[2]->shape, b[3]->shape), _mm_set1_epi32(1)));
        const __m128 awake = _mm_castsi128_ps(_mm_cmpeq_epi32(
            _mm_setr_epi32(b[0]->resting, b[1]->resting, b[2]->resting, b[3]->resting), _mm_setzero_si128()));
        // inertia's two forms, the ball's where the body is one.
        const __m128 discI = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), mass), R), R);
        const __m128 boxI =
            _mm_div_ps(_mm_mul_ps(mass, _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey))), _mm_set1_ps(12.0f));
        const __m128 I = _mm_or_ps(_mm_and_ps(ball, discI), _mm_andnot_ps(ball, boxI));
        const __m128 heavy = _mm_cmpgt_ps(mass, zero);
        const __m128 moves = _mm_and_ps(awake, heavy);
        __m128 im = _mm_and_ps(moves, _mm_div_ps(_mm_set1_ps(1.0f), mass));
        __m128 ii = _mm_and_ps(_mm_and_ps(moves, _mm_cmpgt_ps(I, zero)), _mm_div_ps(_mm_set1_ps(1.0f), I));
        vx = _mm_add_ps(vx, _mm_mul_ps(ax, hh));
        vy = _mm_add_ps(vy, _mm_mul_ps(ay, hh));
        w = _mm_add_ps(_mm_and_ps(heavy, _mm_div_ps(vw, mass)), _mm_and_ps(heavy, _mm_div_ps(_mm_mul_ps(aw, hh), mass)));
        const int pulled = _mm_movemask_ps(_mm_or_ps(_mm_or_ps(_mm_cmpneq_ps(ax, zero), _mm_cmpneq_ps(ay, zero)),
                                                     _mm_cmpneq_ps(aw, zero)));
        const int moving = _mm_movemask_ps(moves);
        __m128 pad = zero, p0 = zero, p1 = zero;
        _MM_TRANSPOSE4_PS(vx, vy, w, pad);
        _MM_TRANSPOSE4_PS(p0, p1, im, ii);
        const __m128 first[4] = {vx, vy, w, pad}, second[4] = {p0, p1, im, ii};
        for (int j = 0; j < 4; j++) {
            SolverBody2D& s = out[i + j];
            _mm_storeu_ps(&s.vx, first[j]);
            _mm_storeu_ps(&s.py, second[j]);
            s.moves = (moving >> j) & 1;
            s.pulled = (pulled >> j) & 1;
            ContactTerms& t = terms[i + j];
            t.x = b[j]->x;
            t.y = b[j]->y;
            t.R = b[j]->R;
            t.friction = b[j]->friction;
            t.restitution = b[j]->restitution;
            t.elasticity = b[j]->elasticity;
            // vx, vy and w (the fourth value, a zero, is where moves goes next).
            _mm_storeu_ps(&t.vx, first[j]);
            t.moves = -((moving >> j) & 1);
            _mm_storeh_pi((__m64*)&t.im, second[j]);
        }
    }
    for (; i < n; i++) one(i);
}

// The impulses become the accelerations of the next integration; the correction moves the bodies
// now. Four bodies at once as solverBodies, or sixteen (solvedSixteen) on a processor with the
// 512-bit vectors, a moving body's values written.
void CPhysic2D::solvedBodies(int from, int to, float h)
{
    const SolverBody2D* const in = bodies.data();
    auto one = [&](int i) {
        CPhysicObject2D* b = dynamics[i];
        const SolverBody2D& s = in[i];
        if (!s.moves) return;
        b->ax += (s.vx - (b->vx + b->ax * h)) / h;
        b->ay += (s.vy - (b->vy + b->ay * h)) / h;
        b->aw += (s.w - (omega(b) + b->aw * h / b->mass)) * b->mass / h;
        b->x += s.px * h;
        b->y += s.py * h;
        b->w += s.pw * h;
    };
    const __m128 hh = _mm_set1_ps(h);
    int i = from;
    if (wideContactSolve && widestContactSolve && WIDEST_PROCESSOR)
        for (; i + 16 <= to; i += 16) {
            CPhysicObject2D* const* b = dynamics + i;
            // The next sixteen objects' first lines asked for, as below, past the run too: the
            // next run's first ones are asked for while this run's tests are made.
            if (i + 32 <= nbDynamics)
                for (int j = 16; j < 32; j++) _mm_prefetch((const char*)b[j], _MM_HINT_T0);
            bool any = false;
            for (int j = 0; j < 16; j++) any |= in[i + j].moves;
            if (any) solvedSixteen(b, in + i, h);
        }
    for (; i + 4 <= to; i += 4) {
        const SolverBody2D* s = in + i;
        CPhysicObject2D* const* b = dynamics + i;
        // The objects' first lines, whose values are read and written here (bytes 0 to 51),
        // asked for eight bodies ahead, as solverBodies does.
        if (i + 12 <= to)
            for (int j = 8; j < 12; j++) _mm_prefetch((const char*)b[j], _MM_HINT_T0);
        if (!(s[0].moves | s[1].moves | s[2].moves | s[3].moves)) continue;
        __m128 x, y, ox, oy, vx, vy, ax, ay, w, vw, ow, aw;
        fours(b, &CPhysicObject2D::x, &x, &y, &ox, &oy);
        fours(b, &CPhysicObject2D::vx, &vx, &vy, &ax, &ay);
        fours(b, &CPhysicObject2D::w, &w, &vw, &ow, &aw);
        __m128 svx = _mm_loadu_ps(&s[0].vx), svy = _mm_loadu_ps(&s[1].vx), sw = _mm_loadu_ps(&s[2].vx),
               spx = _mm_loadu_ps(&s[3].vx);
        _MM_TRANSPOSE4_PS(svx, svy, sw, spx);
        __m128 spy = _mm_loadu_ps(&s[0].py), spw = _mm_loadu_ps(&s[1].py), r2 = _mm_loadu_ps(&s[2].py),
               r3 = _mm_loadu_ps(&s[3].py);
        _MM_TRANSPOSE4_PS(spy, spw, r2, r3);
        const __m128 mass = _mm_setr_ps(b[0]->mass, b[1]->mass, b[2]->mass, b[3]->mass);
        // A moving body has a mass: omega(b) is vw / mass.
        const __m128 w0 = _mm_add_ps(_mm_div_ps(vw, mass), _mm_div_ps(_mm_mul_ps(aw, hh), mass));
        float v[6][4];
        _mm_storeu_ps(v[0], _mm_add_ps(ax, _mm_div_ps(_mm_sub_ps(svx, _mm_add_ps(vx, _mm_mul_ps(ax, hh))), hh)));
        _mm_storeu_ps(v[1], _mm_add_ps(ay, _mm_div_ps(_mm_sub_ps(svy, _mm_add_ps(vy, _mm_mul_ps(ay, hh))), hh)));
        _mm_storeu_ps(v[2], _mm_add_ps(aw, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(sw, w0), mass), hh)));
        _mm_storeu_ps(v[3], _mm_add_ps(x, _mm_mul_ps(spx, hh)));
        _mm_storeu_ps(v[4], _mm_add_ps(y, _mm_mul_ps(spy, hh)));
        _mm_storeu_ps(v[5], _mm_add_ps(w, _mm_mul_ps(spw, hh)));
        for (int j = 0; j < 4; j++) {
            if (!s[j].moves) continue;
            b[j]->ax = v[0][j];
            b[j]->ay = v[1][j];
            b[j]->aw = v[2][j];
            b[j]->x = v[3][j];
            b[j]->y = v[4][j];
            b[j]->w = v[5][j];
        }
    }
    for (; i < to; i++) one(i);
}

void CPhysic2D::restIslands(float h)
{
    const int n = nbDynamics;
    // Read once a body: the contacts name the same bodies many times. Made in the walk of the
    // rest tests, which reads the same bodies.
    islandMember.resize((size_t)n);
    // Each member's own flags: bit 0 not ready to rest, bit 1 held, bit 2 pulled.
    islandFlags.resize((size_t)n);
    // Through locals: a store of a byte might change any memory, the vectors' own fields and the
    // world's levels too, so through them these would be read again after each.
    unsigned char* const members = islandMember.data();
    unsigned char* const flags = islandFlags.data();
    const SolverBody2D* const solved = bodies.data();
    const float moveLevel = levelMove, turnLevel = levelTurn, speedLevel = restSpeed,
                spinLevel = restTurn, delay = restDelay;
    const float steady = 0.01f * std::fabs(gravity) * h + 1e-6f;
    int ready = 0;
    auto one = [&](int i) {
        CPhysicObject2D* b = dynamics[i];
        const SolverBody2D& s = solved[i];
        const bool m = s.moves && !b->jointed;
        members[i] = m;
        if (!m) {
            flags[i] = 0;
            return;
        }
        // The rest test on the speeds the body leaves with, at a point 0.1 R (ball) or 0.03 R
        // (outline) from its origin; a body whose speed still changes (speeding up) is not still.
        const float k = (b->shape == 1 ? 0.1f : 0.03f) * b->R;
        const float ux = s.vx, uy = s.vy - s.w * k;
        const float change = std::fabs(s.vx - b->vx) + std::fabs(s.vy - b->vy);
        const bool still =
            len(ux, uy) <= moveLevel && std::fabs(s.w * b->mass) <= turnLevel && change <= steady;
        bool at = false;
        if (!still) b->restCount = 1;
        else if (b->restCount > 0) b->restCount--;
        else at = true;
        if (len(s.vx, s.vy) <= speedLevel && std::fabs(s.w) <= spinLevel) b->restTime += h;
        else b->restTime = 0.0f;
        at = at || b->restTime >= delay;
        ready += at ? 1 : 0;
        flags[i] = (unsigned char)((at ? 0 : 1) | (s.pulled ? 4 : 0));
    };
    // Four bodies at once by the same operations, without the branches on each body's speeds,
    // which the processor guesses wrong in a pile whose bodies settle one by one.
    const __m128 sign = _mm_set1_ps(-0.0f);
    // The speeds' tests on their squares, by the squares' levels: the same tests without the roots.
    const __m128 moveL = _mm_set1_ps(squareBelow(moveLevel)), turnL = _mm_set1_ps(turnLevel), steadyL = _mm_set1_ps(steady),
                 speedL = _mm_set1_ps(squareBelow(speedLevel)), spinL = _mm_set1_ps(spinLevel), delayL = _mm_set1_ps(delay),
                 hh = _mm_set1_ps(h);
    static_assert(offsetof(CPhysicObject2D, vy) == offsetof(CPhysicObject2D, vx) + 4 &&
                      offsetof(CPhysicObject2D, restTime) == offsetof(CPhysicObject2D, restCount) + 4,
                  "a body's speeds and its rest count and time lie side by side");
    // The bodies in runs that stay in the first cache level: each run's velocities returned
    // (solvedBodies), then its tests.
    for (int from = 0; from < n; from += 32) {
        const int to = std::min(from + 32, n);
        solvedBodies(from, to, h);
        int i = from;
        for (; i + 4 <= to; i += 4) {
            CPhysicObject2D* const* b = dynamics + i;
            const SolverBody2D* s = solved + i;
            __m128 svx = _mm_loadu_ps(&s[0].vx), svy = _mm_loadu_ps(&s[1].vx), sw = _mm_loadu_ps(&s[2].vx),
                   spad = _mm_loadu_ps(&s[3].vx);
            _MM_TRANSPOSE4_PS(svx, svy, sw, spad);
            // (vx, vy, restCount, restTime) of each body, turned into lanes.
            auto two = [](const float* p0, const float* p1, const float* p2, const float* p3, __m128* x, __m128* y) {
                const __m128 lo = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64*)p0), (const __m64*)p1);
                const __m128 hi = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64*)p2), (const __m64*)p3);
                *x = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
                *y = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
            };
            __m128 bvx, bvy, countF, time;
            two(&b[0]->vx, &b[1]->vx, &b[2]->vx, &b[3]->vx, &bvx, &bvy);
            two((const float*)&b[0]->restCount, (const float*)&b[1]->restCount, (const float*)&b[2]->restCount,
                (const float*)&b[3]->restCount, &countF, &time);
            const __m128i count = _mm_castps_si128(countF);
            const __m128 R = _mm_setr_ps(b[0]->R, b[1]->R, b[2]->R, b[3]->R);
            const __m128 mass = _mm_setr_ps(b[0]->mass, b[1]->mass, b[2]->mass, b[3]->mass);
            const __m128 ball = _mm_castsi128_ps(
                _mm_cmpeq_epi32(_mm_setr_epi32(b[0]->shape, b[1]->shape, b[2]->shape, b[3]->shape), _mm_set1_epi32(1)));
            const int m = (s[0].moves && !b[0]->jointed) | (s[1].moves && !b[1]->jointed) << 1 |
                          (s[2].moves && !b[2]->jointed) << 2 | (s[3].moves && !b[3]->jointed) << 3;
            const __m128 k = _mm_mul_ps(_mm_or_ps(_mm_and_ps(ball, _mm_set1_ps(0.1f)), _mm_andnot_ps(ball, _mm_set1_ps(0.03f))), R);
            const __m128 uy = _mm_sub_ps(svy, _mm_mul_ps(sw, k));
            const __m128 change = _mm_add_ps(_mm_andnot_ps(sign, _mm_sub_ps(svx, bvx)), _mm_andnot_ps(sign, _mm_sub_ps(svy, bvy)));
            const __m128 still = _mm_and_ps(
                _mm_and_ps(_mm_cmple_ps(_mm_add_ps(_mm_mul_ps(svx, svx), _mm_mul_ps(uy, uy)), moveL),
                           _mm_cmple_ps(_mm_andnot_ps(sign, _mm_mul_ps(sw, mass)), turnL)),
                _mm_cmple_ps(change, steadyL));
            const __m128i counting = _mm_cmpgt_epi32(count, _mm_setzero_si128());
            // Not still: 1; still and counting: one less; still at 0: at rest by the count.
            const __m128i stillI = _mm_castps_si128(still);
            const __m128i newCount =
                _mm_or_si128(_mm_and_si128(stillI, _mm_add_epi32(count, counting)), _mm_andnot_si128(stillI, _mm_set1_epi32(1)));
            __m128 at = _mm_castsi128_ps(_mm_andnot_si128(counting, stillI));
            const __m128 slow = _mm_and_ps(
                _mm_cmple_ps(_mm_add_ps(_mm_mul_ps(svx, svx), _mm_mul_ps(svy, svy)), speedL),
                _mm_cmple_ps(_mm_andnot_ps(sign, sw), spinL));
            const __m128 newTime = _mm_and_ps(slow, _mm_add_ps(time, hh));
            at = _mm_or_ps(at, _mm_cmpge_ps(newTime, delayL));
            const int atBits = _mm_movemask_ps(at) & m;
            int32_t counts[4];
            float times[4];
            _mm_storeu_si128((__m128i*)counts, newCount);
            _mm_storeu_ps(times, newTime);
            for (int j = 0; j < 4; j++) {
                const bool in = (m >> j) & 1, a = (atBits >> j) & 1;
                members[i + j] = in;
                flags[i + j] = in ? (unsigned char)((a ? 0 : 1) | (s[j].pulled ? 4 : 0)) : 0;
                if (in) {
                    b[j]->restCount = counts[j];
                    b[j]->restTime = times[j];
                }
            }
            ready += (0x4332322132212110ull >> (4 * atBits)) & 7;  // atBits' count of ones
        }
        for (; i < to; i++) one(i);
    }
    // An island rests when every body of it is ready: with none ready, none rests.
    if (ready == 0) return;
    islandParent.resize((size_t)n);
    int* const parent = islandParent.data();
    const int* const start = runStart.data();
    const int* const other = contactB.data();
    const int* const runBodies = runBody.data();
    for (int i = 0; i < n; i++) parent[i] = i;
    auto root = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    // The islands that may rest are those of ready bodies joined by their contacts with each
    // other: a ready body touching one not ready takes its flag, as joining the two would give
    // it to the island, and one touching a body that does not move with the islands (a static
    // outline, a still or jointed body) is held. Contacts between bodies neither of which is
    // ready change no island that rests, and are passed over. Each island's root is its lowest
    // slot.
    // What a ready body touching each body takes (0: it is ready too), mark[-1] standing for every
    // static body: made before the walk, in which the flags change.
    islandMark.resize((size_t)n + 1);
    unsigned char* const mark = islandMark.data() + 1;
    mark[-1] = 2;
    // Sixteen at a time: byte by byte, the compiler's loop reads each body's member and flag
    // bytes again after each store of a mark, which might be either.
    int j = 0;
    for (; j + 16 <= n; j += 16) {
        const __m128i out = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(members + j)), _mm_setzero_si128());
        const __m128i waits = _mm_and_si128(_mm_loadu_si128((const __m128i*)(flags + j)), _mm_set1_epi8(1));
        _mm_storeu_si128((__m128i*)(mark + j), _mm_or_si128(_mm_and_si128(out, _mm_set1_epi8(2)), _mm_andnot_si128(out, waits)));
    }
    for (; j < n; j++) mark[j] = members[j] ? flags[j] & 1 : 2;
    const size_t ends = runStart.size();
    for (size_t r = 0; r + 1 < ends; r++) {
        const int a = runBodies[r];
        const unsigned char ka = mark[a];
        // A run's body that is not ready joins nothing: it only marks the ready bodies it touches.
        if (ka != 0) {
            for (int p = start[r]; p < start[r + 1]; p++) {
                const int b = other[p];
                if (b >= 0 && mark[b] == 0) flags[b] |= ka;
            }
            continue;
        }
        // The root of a's island, found once a run: only the run's own joins change it, each to
        // the lower of the two roots. A contact with the body of the one before it changes
        // nothing (a pair's contacts come together).
        int ra = -1;
        unsigned char fa = 0;
        for (int p = start[r]; p < start[r + 1]; p++) {
            const int b = other[p];
            const unsigned char kb = mark[std::max(b, -1)];
            fa |= kb;
            if (kb != 0 || (p > start[r] && b == other[p - 1])) continue;
            if (ra < 0) ra = root(a);
            const int rb = root(b);
            if (ra != rb) {
                parent[std::max(ra, rb)] = std::min(ra, rb);
                ra = std::min(ra, rb);
            }
        }
        flags[a] |= fa;
    }
    // Each body's flags gathered in its island's root (the root's own are there already).
    for (int i = 0; i < n; i++) {
        if (!members[i] || parent[i] == i) continue;
        flags[root(i)] |= flags[i];
    }
    int group = 0;
    for (int i = 0; i < n; i++) {
        // A body not ready (or the root of an island that holds one) rests with none.
        if (!members[i] || (flags[i] & 1)) continue;
        const int r = root(i);
        const unsigned char f = flags[r];
        if ((f & 1) || ((f & 4) && !(f & 2))) continue;
        if (r == i) group = ++restGroups;
        CPhysicObject2D* b = dynamics[i];
        b->restGroup = r == i ? group : dynamics[r]->restGroup;
        freeze(b);
    }
}

void CPhysic2D::process(float dt)
{
    for (int i = 0; i < nbDynamics; i++) {
        CPhysicObject2D* b = dynamics[i];
        b->collisionGround = b->resting ? b->restGround : 0;
        b->collisionObject = b->resting ? b->restObject : 0;
    }
    if (iter <= 0) return;
    const float h = dt / (float)iter;
    // The user force becomes an acceleration over the call's time (none without a time).
    const float perCall = dt > 0.0f ? 1.0f / dt : 0.0f;
    bool quiet = false;  // the last substep began with every body at rest and no joint
    for (int step = 0; step < iter; step++) {
        bool rests = true;
        for (int i = 0; i < nbDynamics && rests; i++) rests = dynamics[i]->resting != 0;
        bool still = rests;
        for (int s = 0; s < nbJointSets && s < MAX_SETS && still; s++) still = nbJoints[s] == 0;
        if (skipQuiet && still && quiet) break;
        quiet = still;

        // Forces: the accelerations of the next integration, the substep's displacement.
        auto forces = [&](CPhysicObject2D* b) {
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
        };

        // The world outlines (the mass terms, which the step does not read, are made once the
        // substeps are done), and free bodies: a resting body stays frozen until
        // something wakes it. Each body's own state only, so body by body, in one walk; the
        // forces of a jointed body come after its joint set's solve, which reads its
        // accelerations.
        // With a body awake the contact pass follows: each dynamic outline's segments are made
        // into its quads as its world outline is made, while they are at hand (gatherContacts).
        for (int i = 0; i < nbStatics; i++) statics[i]->place();
        if (!rests) {
            passQuads.clear();
            dynamicBoxes.resize((size_t)nbDynamics);
            dynamicFirst.resize((size_t)nbDynamics);
            dynamicSegments.resize((size_t)nbDynamics);
        }
        bool jointed = false;
        // Four outlines of four segments each in a row are placed at once (placeFours) on a
        // processor with 512-bit vectors, two (placeTwos) on one with 256-bit vectors; placed is
        // the first body not placed yet.
        const bool fours = wideContactTest && widestContactTest && WIDEST_PROCESSOR;
        const int together = fours ? 4 : wideContactTest && WIDE_PROCESSOR ? 2 : 1;
        // The turns of the outlines placed two at a time are made first, all in one loop: there
        // the calls of one body do not wait on another's, where in the placement each pair's
        // world outlines waited on them. A body's angle does not change before it is placed.
        // The loop also counts the bodies awake for the contact pass: none wakes or comes to rest
        // before the pass, which would read every body again for the count.
        int awake = -1;
        if (!rests && together == 2) {
            dynamicTurns.resize(2 * (size_t)nbDynamics);
            awake = 0;
            for (int i = 0; i < nbDynamics; i++) {
                awake += dynamics[i]->resting ? 0 : 1;
                const float w = dynamics[i]->w;
                dynamicTurns[2 * (size_t)i] = std::cos(w);
                dynamicTurns[2 * (size_t)i + 1] = std::sin(w);
            }
        }
        int placed = 0;
        for (int i = 0; i < nbDynamics; i++) {
            CPhysicObject2D* b = dynamics[i];
            if (rests) {
                b->place();
            } else if (i >= placed) {
                dynamicFirst[(size_t)i] = (int)passQuads.size();
                CSeg2D* g[16];
                int four = 0;
                for (; together > 1 && four < together && i + four < nbDynamics; four++) {
                    // An outline of four segments by its list's count, its nodes taken from both ends
                    // (two links deep at most, where a walk would chase five).
                    const CPhysicObject2D* o = dynamics[i + four];
                    if (o->shape == 1 || o->segments.count != 4) break;
                    const CList<CSeg2D>& l = o->segments;
                    g[4 * four] = &l.first->data;
                    g[4 * four + 1] = &l.first->next->data;
                    g[4 * four + 2] = &l.last->prev->data;
                    g[4 * four + 3] = &l.last->data;
                }
                if (four == together && four > 1) {
                    if (fours) placeFours(dynamics + i, g, passQuads, &dynamicBoxes[(size_t)i]);
                    else placeTwos(dynamics + i, g, &dynamicTurns[2 * (size_t)i], passQuads, &dynamicBoxes[(size_t)i]);
                    for (int q = 0; q < four; q++) {
                        dynamicFirst[(size_t)(i + q)] = dynamicFirst[(size_t)i] + q;
                        dynamicSegments[(size_t)(i + q)] = 4;
                    }
                    placed = i + four;
                } else if (b->shape == 1) {
                    b->place();
                    dynamicSegments[(size_t)i] = 0;
                    dynamicBoxes[(size_t)i] = {NAN, NAN, NAN, NAN, NAN};
                } else {
                    dynamicSegments[(size_t)i] = placeSegments(b, passQuads, &dynamicBoxes[(size_t)i]);
                }
            }
            b->touched = 0;
            b->ow = b->w;
            b->ox = b->x;
            b->oy = b->y;
            b->stepMark = 0;
            if (b->jointed) {
                jointed = true;
                continue;
            }
            if (b->resting) freeze(b);
            else integrate(b, h);
            forces(b);
        }

        // Joint sets.
        for (int s = 0; s < nbJointSets && s < MAX_SETS; s++)
            if (nbJoints[s] > 0) solveJointSet(s, h);
        for (int i = 0; i < nbDynamics && jointed; i++)
            if (dynamics[i]->jointed) forces(dynamics[i]);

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
        gatherContacts(awake);
        solveContacts(h);
        restIslands(h);
    }
    // The mass terms as the last substep's calculate left them: a dynamic body's at the angle
    // it started that substep with.
    for (int i = 0; i < nbStatics; i++) statics[i]->massTerms(statics[i]->w);
    for (int i = 0; i < nbDynamics; i++) dynamics[i]->massTerms(dynamics[i]->ow);
}
