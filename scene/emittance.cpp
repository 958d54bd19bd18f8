// Emittance for the lightmaps: the colour an emitting world object (a face with a light-emitting
// texture) gives a texel, sampled where the way from the texel towards the day light crosses the
// object; the scene's random occlusion grid, and the plant shadows traced through it.
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/vegetal.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

int modulo(int a, int b) {
    if (b <= 0) return 0;
    if (a >= 0) return a % b;
    const int r = b - ((-(long long)a) % b);
    return r == b ? 0 : r;
}

namespace {

// The segment a-b crosses triangle (p, q, r) at a point other than a: true with the crossing.
bool Crosses(const CVector& a, const CVector& b, const CVector& p, const CVector& q, const CVector& r, CVector* hit) {
    const CVector d = vsub(b, a), e1 = vsub(q, p), e2 = vsub(r, p);
    const CVector h = vcross(d, e2);
    const float det = vdot(e1, h);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const CVector s = vsub(a, p);
    const float u = vdot(s, h) * inv;
    if (u < 0 || u > 1) return false;
    const CVector k = vcross(s, e1);
    const float v = vdot(d, k) * inv;
    if (v < 0 || u + v > 1) return false;
    const float t = vdot(e2, k) * inv;
    if (!(t > 1e-5f) || t > 1) return false;
    *hit = vadd(a, vscale(d, t));
    return true;
}

// Solves h = x V0 + y V1 + z V2 for the three positions as the columns of a matrix; false when
// the matrix has no inverse.
bool Weights(const CVector& V0, const CVector& V1, const CVector& V2, const CVector& h, float w[3]) {
    const double m[3][3] = {{V0.x, V1.x, V2.x}, {V0.y, V1.y, V2.y}, {V0.z, V1.z, V2.z}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12) return false;
    const double H[3] = {h.x, h.y, h.z};
    for (int c = 0; c < 3; c++) {
        double n[3][3];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) n[i][j] = j == c ? H[i] : m[i][j];
        const double dc = n[0][0] * (n[1][1] * n[2][2] - n[1][2] * n[2][1]) - n[0][1] * (n[1][0] * n[2][2] - n[1][2] * n[2][0]) +
                          n[0][2] * (n[1][0] * n[2][1] - n[1][1] * n[2][0]);
        w[c] = (float)(dc / det);
    }
    return true;
}

// The segment a-b crosses the box lo..hi through one of its twelve triangles at a point other than a.
bool CrossesBox(const CVector& a, const CVector& b, const CVector& lo, const CVector& hi) {
    CVector c[8];
    for (int i = 0; i < 8; i++) c[i] = vmake(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    static const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    CVector hit;
    for (const auto& q : quads)
        if (Crosses(a, b, c[q[0]], c[q[1]], c[q[2]], &hit) || Crosses(a, b, c[q[0]], c[q[2]], c[q[3]], &hit)) return true;
    return false;
}

// trunc(0.777 x + 1000) wrapped into the grid's 128 cells; -1 for a coordinate too far out to
// convert.
int GridCell(float x) {
    const float g = 0.777f * x + 1000.0f;
    return std::isfinite(g) && std::fabs(g) < 1e9f ? modulo((int)g, 128) : -1;
}

}  // namespace

int ZOR::DetectFacesEmitances(CObject3D* object) {
    if (!object) return -1;
    for (int i = 0; i < object->nFaces; i++) {
        const int t = object->Faces[i].nT;
        if (t >= 0 && t < SCENE_TEXTURES && Textures[t].used == 1 && Textures[t].kind == 2) return t;
    }
    return -1;
}

// The object's world vertices (Calc) must be computed before: several workers may sample the same
// object, so nothing here writes into it.
void ZOR::CalcLightingEmitance(CObject3D* object, CVector point, float* r, float* g, float* b) {
    *r = *g = *b = 0;
    if (!object) return;
    const CVector Q = vsub(object->Coo, vscale(DaylightPosition, 100.0f));
    // The first face the segment crosses, in face order; the same for every emitting face.
    bool crossed = false;
    CVector H;
    for (int i = 0; i < object->nFaces && !crossed; i++) {
        const CFace& f = object->Faces[i];
        crossed = Crosses(point, Q, f.vp[0]->Calc, f.vp[1]->Calc, f.vp[2]->Calc, &H);
    }
    if (!crossed) return;
    for (int i = 0; i < object->nFaces; i++) {
        const CFace& f = object->Faces[i];
        const int t = f.nT;
        if (t < 0 || t >= SCENE_TEXTURES || Textures[t].used != 1 || Textures[t].kind != 2) continue;
        const InfoTexture& tex = Textures[t];
        float w[3];
        if (!tex.pixels || tex.width < 1 || tex.height < 1 || !Weights(f.vp[0]->Calc, f.vp[1]->Calc, f.vp[2]->Calc, H, w))
            continue;
        const float sum = w[0] + w[1] + w[2];
        if (!(std::fabs(sum) > 1e-12f)) continue;
        for (float& x : w) x /= sum;
        const float u = w[0] * f.vp[0]->Map.x + w[1] * f.vp[1]->Map.x + w[2] * f.vp[2]->Map.x;
        const float v = w[0] * f.vp[0]->Map.y + w[1] * f.vp[1]->Map.y + w[2] * f.vp[2]->Map.y;
        const float fu = tex.width * u, fv = tex.height * v;
        if (!std::isfinite(fu) || !std::isfinite(fv) || std::fabs(fu) > 1e9f || std::fabs(fv) > 1e9f) continue;
        const int K = modulo((int)fu, tex.width), L = modulo((int)fv, tex.height);
        const unsigned char* texel = tex.pixels + 4 * ((size_t)L * tex.width + K);
        *r = texel[0] / 255.0f;
        *g = texel[1] / 255.0f;
        *b = texel[2] / 255.0f;
    }
}

namespace {

// The minimal standard generator (x' = 48271 x mod 2^31 - 1, std::minstd_rand) seeded with `seed`:
// its state after `skipped` draws, the seed's state times 48271 to the power `skipped`, so that
// each row or column of the grid can be shuffled from its own point of the one sequence of draws.
uint32_t StateAfter(unsigned seed, uint64_t skipped) {
    const uint64_t m = 2147483647, a = 48271;
    uint64_t x = seed % m, power = 1, base = a;
    if (x == 0) x = 1;
    for (uint64_t d = skipped; d; d >>= 1) {
        if (d & 1) power = power * base % m;
        base = base * base % m;
    }
    return (uint32_t)(x * power % m);
}

// p mod 2^31 - 1 for p below 2^59 (a state times a multiplier below 2^28): 2^31 is 1 there.
inline uint32_t Fold(uint64_t p) {
    const uint32_t r = (uint32_t)(p & 0x7fffffffu) + (uint32_t)(p >> 31);
    return r >= 0x7fffffffu ? r - 0x7fffffffu : r;
}

// One line's shuffle (the S cells at start, step apart): for each cell j in turn, and each k,
// cells j and k swap when the next draw mod 1000 is 501 or more. The line is shuffled in a copy on
// the stack (a column's cells side by side; the race checker watches the copy in and out, not
// each of the S * S draws' swaps), cell j held in a register while its row of draws swaps it
// along, each swap made by a mask of its draw rather than a branch on it (a coin toss, which the
// processor guessed wrong half the time); the draws come two at a time from two interleaved
// sequences of every second draw (multiplier 48271^2 mod 2^31 - 1), whose steps overlap: the same
// draws and swaps as one draw and one std::swap at a time.
template <int S>
void ShuffleLine(int* start, int step, uint32_t state) {
    static_assert(S % 2 == 0, "the draws are taken two at a time");
    constexpr uint64_t A = 48271, A2 = 182605794;
    int cells[S];
    for (int j = 0; j < S; j++) cells[j] = start[step * j];
    uint32_t odd = Fold(state * A), even = state;  // the next draw and the one before it
    for (int j = 0; j < S; j++) {
        int held = cells[j];
        for (int k = 0; k < S; k += 2) {
            const uint32_t first = odd;
            even = Fold(even * A2);
            odd = Fold(odd * A2);
            // A cell swapped with itself stays: only its draw is taken.
            if (k != j) {
                const int flip = (held ^ cells[k]) & -(int)(first % 1000 >= 501);
                cells[k] ^= flip;
                held ^= flip;
            }
            if (k + 1 != j) {
                const int flip = (held ^ cells[k + 1]) & -(int)(even % 1000 >= 501);
                cells[k + 1] ^= flip;
                held ^= flip;
            }
        }
        cells[j] = held;
    }
    for (int j = 0; j < S; j++) start[step * j] = cells[j];
}

}  // namespace

void ZOR::RandomShadows(int workers) {
    if (RandomShadowTable) return;
    constexpr int S = 128;
    constexpr uint64_t LINE = (uint64_t)S * S;  // the draws of one row's or one column's shuffle
    int* grid = new int[S * S];
    std::minstd_rand draw(RandomShadowSeed);
    for (int i = 0; i < S; i++)
        for (int j = 0; j < S; j++) grid[S * i + j] = draw() % 1000 >= 381 ? 700 : ((i + j) % 2 ? 700 : 0);
    // Each shuffle of a row swaps within that row and each shuffle of a column within that column:
    // the lines of one pass are shared out among the threads, each line drawing from its own point
    // of the sequence, which gives the grid the serial draw gives.
    const unsigned seed = RandomShadowSeed;
    auto pass = [grid, seed](uint64_t first, bool rows, int from, int to) {
        for (int r = from; r < to; r++)
            ShuffleLine<S>(grid + (rows ? S * r : r), rows ? 1 : S, StateAfter(seed, first + LINE * (uint64_t)r));
    };
    const int threads = std::max(1, std::min(workers, S));
    uint64_t used = LINE;
    for (int round = 0; round < 8; round++)
        for (bool rows : {true, false}) {
            if (threads == 1) {
                pass(used, rows, 0, S);
            } else {
                std::vector<std::thread> team;
                for (int t = 0; t < threads; t++) team.emplace_back(pass, used, rows, S * t / threads, S * (t + 1) / threads);
                for (std::thread& t : team) t.join();
            }
            used += LINE * S;
        }
    RandomShadowTable = grid;
}

void ZOR::TraceVegetalShadows(const CObject3D* o, CVector P0, CVector e1, CVector e2, const CMatrix& M, int n, int* mask) const {
    const int N = 2 * n;
    std::fill(mask, mask + (size_t)N * N, 255);
    if (!o || !RandomShadowTable || !Vegetals || N < 2) return;
    // The plants near the object (x and z within 20 of its box), in table order, with a box.
    std::vector<const CVegetal*> near;
    for (int k = 0; k < std::min(NbVegetals, SCENE_OBJECTS); k++) {
        const CVegetal* v = Vegetals[k][0];
        if (v && v->box_done && InsideBoxFloor(v->position, o->Rare->BoxMinMax, 20.0f)) near.push_back(v);
    }
    for (int q = 0; q < N; q++)
        for (int m = 0; m < N; m++) {
            const CVector Q = vadd(P0, vadd(vscale(e1, (float)m / (N - 1)), vscale(e2, (float)q / (N - 1))));
            const CVector W = vmulPoint(Q, M);
            const CVector F = vsub(W, vscale(DaylightPosition, 100.0f));
            const int gx = GridCell(W.x), gz = GridCell(W.z);
            // Open cells let the light through every plant's leaves.
            if (gx < 0 || gz < 0 || RandomShadowTable[128 * gz + gx] < 351) continue;
            int& sample = mask[(size_t)N * q + m];
            for (const CVegetal* v : near) {
                if (!CrossesBox(W, F, v->box_min, v->box_max)) continue;
                const int last = v->lastLevel();
                const CObject3D* leaves = last >= 0 ? v->Levels[last] : nullptr;
                if (!leaves) continue;
                // One face of each leaf's two pairs: faces 4k and 4k + 1, placed at the plant's
                // position here rather than in the shared mesh, which workers read together.
                CVector hit;
                for (int f = 0; f < leaves->nFaces && sample; f++) {
                    if (f % 4 > 1) continue;
                    const CFace& face = leaves->Faces[f];
                    if (Crosses(W, F, vadd(face.vp[0]->Stok, v->position), vadd(face.vp[1]->Stok, v->position),
                                vadd(face.vp[2]->Stok, v->position), &hit))
                        sample = 0;
                }
                if (!sample) break;
            }
        }
}
