// Shape descriptors of drawn symbols.
#include "ai/strokefeatures.h"

#include "ai/recognition.h"
#include "core/matrix.h"
#include "mesh/pobgenerator.h"

#include <cmath>
#include <vector>

namespace {

// Reduces a drawn symbol to four integer codes and, separately, finds its two principal axes.
// processpatternGrossomodo scales the segments so that the longer side is 1, then takes probe
// crossings, pen lifts, loops with steep crossings, and free ends; the free ends need the list of
// lifts made earlier. It overwrites the shared lines and ptIntersection but leaves NB alone.
// Orientation2D works on the raw coordinates and touches none of that shared state.
CVector P(float x, float y)
{
    CVector p;
    p.Init(x, y, 0.0f);
    return p;
}

// Unit direction of b - a in 2D ((0, 0) for a point).
CVector unit(const CVector& a, const CVector& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, l = std::sqrt(dx * dx + dy * dy);
    return l > 0.0f ? P(dx / l, dy / l) : P(0, 0);
}

// For two unit directions this is the cosine of the angle between them; a point-sized segment
// gives 0.
float dot2(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y; }

}  // namespace

// The codes are zeroed before the input is checked, so the four pointers must be valid even for a
// refused drawing.
void processpatternGrossomodo(const CVector* starts, const CVector* ends, int n, int* gross, int* probe, int* endFlags,
                              int* loops)
{
    *gross = *probe = *endFlags = *loops = 0;
    if (n < 1 || n > RECG_SEGMENTS || !starts || !ends) return;
    float minx, miny, maxx, maxy;
    RecgCopy(starts, ends, n, &minx, &miny, &maxx, &maxy);
    const float w = maxx - minx, h = maxy - miny, m = std::fmax(w, h);
    // One scale for both axes: a 20 by 40 drawing gets s = 0.025, W = 0.5 and H = 1.
    const float s = m > 0.0f ? 1.0f / m : 0.0f;
    const float W = w * s, H = h * s;
    std::vector<CVector> S((size_t)n), E((size_t)n);
    for (int i = 0; i < n; i++) {
        S[(size_t)i] = lines[i].start = P((starts[i].x - minx) * s, (starts[i].y - miny) * s);
        E[(size_t)i] = lines[i].end = P((ends[i].x - minx) * s, (ends[i].y - miny) * s);
    }

    const CVector h0 = P(0, 0.8f * H), h1 = P(W, 0.8f * H), v0 = P(0.4f * W, 0), v1 = P(0.4f * W, H);
    int A = 0, B = 0;
    // A segment that only touches a probe line with its end is not counted. Two crossings of the
    // horizontal line and three of the vertical one give 2 + 32 * 3 = 98.
    for (int i = 0; i < n; i++) {
        A += segintersect(&h0, &h1, &S[(size_t)i], &E[(size_t)i]);
        B += segintersect(&v0, &v1, &S[(size_t)i], &E[(size_t)i]);
    }
    *probe = A + 32 * B;

    std::vector<int> lifts;  // k of every pen lift between k and k + 1
    for (int k = 0; k + 1 < n; k++) {
        const float dx = E[(size_t)k].x - S[(size_t)k + 1].x, dy = E[(size_t)k].y - S[(size_t)k + 1].y;
        if (std::sqrt(dx * dx + dy * dy) > 0.05f) lifts.push_back(k);
    }

    std::vector<char> marked((size_t)n, 0);
    std::vector<CVector> crossings;
    int loopCount = 0;
    bool lowLoop = false, highLoop = false;
    // From each segment t, walks back along the chain for an earlier one running nearly the
    // opposite way (a cosine below -0.7 is a turn of more than about 134 degrees). It counts as a
    // loop if the box around the walked part is over 0.05 in one direction and under 0.75 in both.
    for (int t = 0; t < n; t++) {
        if (t >= 1) {
            float bx0 = 1000, by0 = 1000, bx1 = -1000, by1 = -1000;
            auto take = [&](const CVector& p) {
                bx0 = std::fmin(bx0, p.x), bx1 = std::fmax(bx1, p.x);
                by0 = std::fmin(by0, p.y), by1 = std::fmax(by1, p.y);
            };
            take(S[(size_t)t]);
            take(E[(size_t)t]);
            const CVector dt = unit(S[(size_t)t], E[(size_t)t]);
            for (int i = t - 1; i >= 0 && !marked[(size_t)i]; i--) {
                const float gx = E[(size_t)i].x - S[(size_t)i + 1].x, gy = E[(size_t)i].y - S[(size_t)i + 1].y;
                // A squared gap: 0.3 is a distance of about 0.55, so the walk passes over pen
                // lifts shorter than that.
                if (gx * gx + gy * gy >= 0.3f) break;  // the chain back from t is broken
                take(S[(size_t)i]);
                take(E[(size_t)i]);
                const float bw = bx1 - bx0, bh = by1 - by0;
                if ((bw > 0.05f || bh > 0.05f) && bw < 0.75f && bh < 0.75f &&
                    dot2(dt, unit(S[(size_t)i], E[(size_t)i])) < -0.7f) {
                    // Marks everything before t so that later walks stop here and do not count the
                    // same loop again. Segment t stays unmarked and can belong to the next loop.
                    for (int j = 0; j < t; j++) marked[(size_t)j] = 1;
                    for (int j = i; j < t; j++) {
                        if (S[(size_t)j].y > 0.7f * H || E[(size_t)j].y > 0.7f * H) lowLoop = true;
                        if (S[(size_t)j].y < 0.3f * H || E[(size_t)j].y < 0.3f * H) highLoop = true;
                    }
                    loopCount++;
                    break;
                }
            }
        }
        const CVector dt = unit(S[(size_t)t], E[(size_t)t]);
        for (int j = t + 1; j < n; j++) {
            if (!segintersect(&S[(size_t)t], &E[(size_t)t], &S[(size_t)j], &E[(size_t)j])) continue;
            // Drops crossings at less than about 46 degrees, where two strokes run nearly along
            // each other.
            if (std::fabs(dot2(dt, unit(S[(size_t)j], E[(size_t)j]))) >= 0.7f) continue;
            bool known = false;
            // Relies on ptIntersection still holding the point from the segintersect call above.
            // Points within 0.05 of a known one count as the same crossing.
            for (const CVector& c : crossings) {
                const float dx = c.x - ptIntersection.x, dy = c.y - ptIntersection.y;
                known = known || std::sqrt(dx * dx + dy * dy) < 0.05f;
            }
            if (!known) crossings.push_back(ptIntersection);
        }
    }
    *loops = 16 * loopCount + (int)crossings.size();
    *gross = 256 * (highLoop ? 1 : 0) + 16 * (lowLoop ? 1 : 0) + (int)lifts.size();

    // Takes the start after each lift, the first start and the last end, so two lifts give four
    // points.
    std::vector<CVector> free;
    for (int k : lifts) free.push_back(S[(size_t)k + 1]);
    free.push_back(S[0]);
    free.push_back(E[(size_t)n - 1]);
    int flags = 0;
    for (const CVector& p : free) {
        // Corners reach 17% in from each side. A start at top right and an end at bottom left give
        // 4 + 1 = 5.
        const bool left = p.x < 0.17f * W, right = p.x > 0.83f * W;
        if (left && p.y > 0.83f * H) flags |= 1;
        if (left && p.y < 0.17f * H) flags |= 2;
        if (right && p.y < 0.17f * H) flags |= 4;
        if (right && p.y > 0.83f * H) flags |= 8;
        if (right && p.y > 0.35f * H && p.y < 0.65f * H) flags |= 16;
    }
    if (w < 0.75f * h) flags |= 32;
    *endFlags = flags;
}

// Takes the covariance of the end points about their mean and uses the first two rows of what
// Jacobi returns as the axes. Without input V stays the identity, which yields the x and y axes.
void Orientation2D(const CVector* starts, const CVector* ends, int n, CVector* first, CVector* second)
{
    CMatrix V;
    V.Id();
    if (n > 0 && starts && ends) {
        CVector c = P(0, 0);
        for (int i = 0; i < n; i++) {
            c.x += starts[i].x + ends[i].x;
            c.y += starts[i].y + ends[i].y;
            c.z += starts[i].z + ends[i].z;
        }
        const float k = 1.0f / (2.0f * (float)n);
        c.x *= k, c.y *= k, c.z *= k;
        CMatrix C;
        C.Id();
        // For one segment from (0, 0) to (2, 0) the mean is (1, 0), k is 0.5 and the only nonzero
        // entry of C's 3 by 3 part is C.m[0][0] = 1.
        float acc[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        for (int i = 0; i < n; i++)
            for (const CVector& p : {starts[i], ends[i]}) {
                const float d[3] = {p.x - c.x, p.y - c.y, p.z - c.z};
                for (int a = 0; a < 3; a++)
                    for (int b = 0; b < 3; b++) acc[a][b] += d[a] * d[b];
            }
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) C.m[a][b] = acc[a][b] * k;
        V = Jacobi(C);
    }
    *first = P(V.m[0][0], V.m[0][1]);
    // P sets z to 0, so z has to be filled in after it and before Normalise.
    first->z = V.m[0][2];
    *second = P(V.m[1][0], V.m[1][1]);
    second->z = V.m[1][2];
    first->Normalise();
    second->Normalise();
}
