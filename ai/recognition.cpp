// Crossing histograms of drawings and the pattern table.
#include "ai/recognition.h"
#include "ai/sampletable.h"

#include "core/random.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Turns a drawing into a histogram of how often probe lines from a random table cross it, and
// keeps a table of such histograms to score against. The table calls check their arguments, then
// processrecg copies the segments into lines, normalises them there and counts crossings with
// segintersect. patternCompare scores the result through evalueAN and recgdistance. lines, NB and
// ptIntersection are shared, so read a result in them before the next calculation overwrites it.
// Histograms compare meaningfully only when both were made with the same probe count.
int16_t recgshapes[RECG_PATTERNS][8];
int16_t recgaffect[RECG_PATTERNS];
int NBRECG = 2000;
RecgLine lines[RECG_SEGMENTS];
int NB = 0;
CVector ptIntersection = {0, 0, 0};
uint8_t alphanumrecg = 0;

namespace {

constexpr float DUPLICATE = 0.00666667f;  // crossings closer than 1/150 of the frame count once
constexpr float EDGE = 0.001f;            // crossings this close to a segment's end do not count

bool patternIndex(int n) { return n >= 0 && n < RECG_PATTERNS; }

// An nb of 0 passes, but both arrays must be set even then.
bool drawingHolds(const RecgDrawing& d, int nb)
{
    return d.starts && d.ends && nb >= 0 && nb <= RECG_SEGMENTS && nb <= d.capacity;
}

// Probe table value through f(v) = (v mod 10000) x 0.0002 - 0.5.
float probeValue(int i) { return (float)(FILE_RAND[i % 65536] % 10000) * 0.0002f - 0.5f; }

}  // namespace

// n must already be at most RECG_SEGMENTS, since every segment is written to lines. With n = 0 the
// bounds come back inverted and an extent taken from them is -20000, which is why callers test for
// an extent above 0.
void RecgCopy(const CVector* starts, const CVector* ends, int n, float* minx, float* miny, float* maxx, float* maxy)
{
    *minx = *miny = 10000;
    *maxx = *maxy = -10000;
    for (int i = 0; i < n; i++) {
        lines[i] = {starts[i], ends[i]};
        for (const CVector& p : {starts[i], ends[i]}) {
            *minx = std::fmin(*minx, p.x), *maxx = std::fmax(*maxx, p.x);
            *miny = std::fmin(*miny, p.y), *maxy = std::fmax(*maxy, p.y);
        }
    }
}

// Puts C and D into the line equation of AB, then A and B into that of CD; opposite signs both
// times mean a crossing. For A (0, 0), B (2, 0), C (1, -1), D (1, 3) the first pair is -2 and 6,
// so t = 0.25, the second is 4 and -4, so u = 0.5, and the point is (1, 0). ptIntersection keeps
// its old value when the result is 0.
int segintersect(const CVector* A, const CVector* B, const CVector* C, const CVector* D)
{
    const float cdx = D->x - C->x, cdy = D->y - C->y;
    // Written as a negated comparison so that a NaN length is refused along with a zero one.
    if (!(cdx * cdx + cdy * cdy > 0.0f)) return 0;
    const float k1 = A->y * (B->x - A->x) + A->x * (A->y - B->y);
    auto L1 = [&](const CVector* P) { return P->x * (A->y - B->y) + P->y * (B->x - A->x) - k1; };
    const float l1c = L1(C), l1d = L1(D);
    // Parallel segments and a point-sized AB stop here too, and past this test the divisor below
    // cannot be 0.
    if (l1c * l1d >= 0.0f) return 0;
    const float t = l1c / (l1c - l1d);
    if (t < EDGE || t > 1.0f - EDGE) return 0;
    const float k2 = cdx * C->y - cdy * C->x;
    auto L2 = [&](const CVector* P) { return cdx * P->y - cdy * P->x - k2; };
    const float l2a = L2(A), l2b = L2(B);
    if (l2a * l2b >= 0.0f) return 0;
    const float u = l2a / (l2a - l2b);
    if (u < EDGE || u > 1.0f - EDGE) return 0;
    ptIntersection.x = A->x + u * (B->x - A->x);
    ptIntersection.y = A->y + u * (B->y - A->y);
    ptIntersection.z = 0.0f;
    return 1;
}

bool processrecg(int16_t h[8], const CVector* starts, const CVector* ends, int n, int probes, int mode)
{
    // Cleared before the checks, so a refusal leaves zeros and not an old histogram.
    std::memset(h, 0, 8 * sizeof(int16_t));
    if (n < 0 || n > RECG_SEGMENTS || probes < 1 || probes > RECG_MAX_PROBES || (n > 0 && (!starts || !ends)))
        return false;
    NB = n;
    float minx, miny, maxx, maxy;
    RecgCopy(starts, ends, n, &minx, &miny, &maxx, &maxy);
    const float w = maxx - minx, hgt = maxy - miny;
    float cx = 0.5f, cy = 0.5f, sx = 1.0f, sy = 1.0f;
    // Along an axis of no extent the drawing stands in the middle of the frame.
    auto norm = [](float v, float lo, float extent, float scale) { return extent > 0.0f ? (v - lo) * scale : 0.5f; };
    float scaleX = w > 0 ? 1.0f / w : 0.0f, scaleY = hgt > 0 ? 1.0f / hgt : 0.0f;
    // One scale for both axes keeps the proportions: a 4 by 2 drawing gets s = 0.25 and becomes 1
    // by 0.5, with its centre at (0.5, 0.25) and the probes shrunk by sx = 1 and sy = 0.5 to
    // match.
    if (mode != 0) {
        const float m = std::fmax(w, hgt);
        const float s = m > 0.0f ? 1.0f / m : 0.0f;
        scaleX = scaleY = s;
        cx = w * s / 2, cy = hgt * s / 2;
        sx = w * s, sy = hgt * s;
    }
    for (int i = 0; i < n; i++)
        for (CVector* p : {&lines[i].start, &lines[i].end}) {
            // With the shared scale the centre along a flat axis is 0, so the points go to 0 there
            // and not to the 0.5 of norm.
            p->x = mode != 0 && !(w > 0) ? 0.0f : norm(p->x, minx, w, scaleX);
            p->y = mode != 0 && !(hgt > 0) ? 0.0f : norm(p->y, miny, hgt, scaleY);
        }
    // Without segments every probe crosses nothing at all 11 rotations; the largest count, 11 *
    // 2978 = 32758, still fits int16_t.
    if (n < 1) {
        h[0] = (int16_t)(11 * probes);
        return true;
    }
    // Rotated copies of the end points, one set a rotation, also as coordinate rows for the
    // probes' first test.
    const size_t m = (size_t)11 * n;
    std::vector<CVector> rs(m), re(m);
    std::vector<float> sxs(m), sys(m), exs(m), eys(m);
    std::vector<uint8_t> sides(m);
    std::vector<int> across(m);
    for (int r = 0; r < 11; r++) {
        const float a = (float)(r - 5) * 0.0174533f, c = std::cos(a), s = std::sin(a);
        for (int i = 0; i < n; i++) {
            auto turn = [&](const CVector& p) {
                const float dx = p.x - cx, dy = p.y - cy;
                CVector q;
                q.Init(cx + dx * c - dy * s, cy + dy * c + dx * s, 0.0f);
                return q;
            };
            // Keeps a rotation's segments together and in order, which the walk through across
            // relies on: with n = 10, segment 3 of rotation 2 is at 23.
            const size_t j = (size_t)(r * n + i);
            rs[j] = turn(lines[i].start);
            re[j] = turn(lines[i].end);
            sxs[j] = rs[j].x, sys[j] = rs[j].y, exs[j] = re[j].x, eys[j] = re[j].y;
        }
    }
    CVector kept[8];
    for (int k = 0; k < probes; k++) {
        CVector ps, pe;
        // Probe k reads table entries 4k to 4k + 3, so probe 2 uses 8 to 11. The same k gives the
        // same line in every calculation, apart from the sx, sy stretch.
        ps.Init(probeValue(4 * k) * sx, probeValue(4 * k + 1) * sy, 0.0f);
        pe.Init(probeValue(4 * k + 2) * sx, probeValue(4 * k + 3) * sy, 0.0f);
        // The probe's line as segintersect computes it, over every rotated segment at once: one
        // whose ends lie on one side of it (the test's first refusal, the same products) is
        // passed over without the call.
        const float ay = ps.y - pe.y, bx = pe.x - ps.x, k1 = ps.y * bx + ps.x * ay;
        for (size_t j = 0; j < m; j++)
            sides[j] = (sxs[j] * ay + sys[j] * bx - k1) * (exs[j] * ay + eys[j] * bx - k1) < 0.0f;
        // The segments left, in order, without a branch per segment.
        size_t left = 0;
        for (size_t j = 0; j < m; j++) {
            // Writes each index but moves on only past a wanted one, so the next write replaces
            // the others: sides 0, 1, 1, 0 leaves 1, 2.
            across[left] = (int)j;
            left += sides[j];
        }
        // Runs on through all rotations without a restart, because across is in rising order.
        size_t at = 0;
        for (int r = 0; r < 11; r++) {
            int count = 0;
            const int end = (r + 1) * n;
            for (; at < left && across[at] < end; at++) {
                const int j = across[at];
                // After 8 distinct points the rest of the rotation is still stepped over, so that
                // at reaches the next rotation; the test also keeps kept within its 8 places.
                if (count >= 8 || !segintersect(&ps, &pe, &rs[j], &re[j])) continue;
                bool repeat = false;
                for (int j = 0; j < count && !repeat; j++) {
                    const float dx = kept[j].x - ptIntersection.x, dy = kept[j].y - ptIntersection.y;
                    repeat = dx * dx + dy * dy < DUPLICATE * DUPLICATE;
                }
                if (!repeat) kept[count++] = ptIntersection;
            }
            // A rotation with 8 points goes into no bucket, so the total can fall below 11 x
            // probes.
            if (count < 8) h[count]++;
        }
    }
    return true;
}

// Not symmetric, because the total is taken from a alone. With a = 8, 2 and b = 6, 4 (the rest 0),
// S is 10, both differences are 0.2 and the result is 1000 * (3 * 0.04 + 2 * 0.04) = 200.
float recgdistance(const int16_t a[8], const int16_t b[8])
{
    static const float weight[8] = {3, 2, 1, 4, 8, 16, 32, 1};
    float S = 0;
    for (int k = 0; k < 8; k++) S += a[k];
    if (!(S > 0)) return 1e9f;
    float sum = 0;
    for (int k = 0; k < 8; k++) {
        const float d = std::fabs((float)a[k] - (float)b[k]) / S;
        sum += weight[k] * d * d;
    }
    return 1000.0f * sum;
}

float evalueAN(const int16_t h[8], int index) { return patternIndex(index) ? recgdistance(h, recgshapes[index]) : -1.0f; }

int patternCalculate(const RecgDrawing& d, int num, int nb)
{
    if (!patternIndex(num) || !drawingHolds(d, nb)) return -1;
    return processrecg(recgshapes[num], d.starts, d.ends, nb, NBRECG, 0) ? 0 : -1;
}

int patternCompare(const RecgDrawing& d, int num, int nb)
{
    if (!patternIndex(num) || !drawingHolds(d, nb)) return -1;
    // A local histogram leaves the stored pattern untouched, though lines and NB are overwritten.
    int16_t h[8];
    if (!processrecg(h, d.starts, d.ends, nb, NBRECG, 0)) return -1;
    return (int)evalueAN(h, num);
}

int patternHasIntersections(const RecgDrawing& d, int nb)
{
    if (!drawingHolds(d, nb)) return -1;
    int count = 0;
    // Segments that merely join end to end add nothing, since segintersect refuses crossings at an
    // end.
    for (int i = 0; i < nb; i++)
        for (int j = i + 1; j < nb; j++) count += segintersect(&d.starts[i], &d.ends[i], &d.starts[j], &d.ends[j]);
    return count;
}

int patternSetAffect(int n, int val)
{
    if (!patternIndex(n)) return -1;
    // 40000 is stored as -25536.
    recgaffect[n] = (int16_t)(uint16_t)(val & 0xFFFF);
    return 0;
}

int patternGetAffect(int n) { return patternIndex(n) ? (int)recgaffect[n] : -1; }

int patternSetting(int probes)
{
    if (probes < 1 || probes > RECG_MAX_PROBES) return -1;
    NBRECG = probes;
    // Stored rows are not recounted and keep the totals of the old probe count.
    alphanumrecg = 0;
    return 0;
}

int patternGet(int num, char* out, int room)
{
    if (!patternIndex(num) || !out || room < 1) return -1;
    const int16_t* h = recgshapes[num];
    // snprintf returns the full length without the terminator, so n equal to room already means
    // the text was cut.
    const int n = std::snprintf(out, (size_t)room, "%d %d %d %d %d", h[0], h[1], h[2], h[3], h[4]);
    return n >= 0 && n < room ? 0 : -1;
}

void RecgPutSample(RecgSample* keys, int n, int key, const int* basedata, const float (*vects)[4])
{
    if (key < 0 || key >= n) return;
    // The segments are kept by pointer, so vects must outlive the table.
    keys[key].affect = basedata[0];
    keys[key].count = basedata[1];
    keys[key].segments = vects;
}
