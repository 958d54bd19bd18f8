/*
 * Moves a cubic grid of points through a flow built from metaballs. Stars or CIAInit sets the
 * field up and fills the grid, AddMeta adds metaballs, and Calc then steps each point, reading the
 * metaballs through potentiel and gradiant and wrapping the result into the box. The fill and Calc
 * share the box size and the grid side, so a change to either needs a new fill. The slots own
 * their fields: IblissReset deletes what they point to.
 */
#include "fx/ibliss.h"

#include "core/matrix.h"
#include "core/random.h"

#include <cmath>

WhiteMoon* Ibliss[IBLISS_SLOTS] = {nullptr};

// Room for all 2,097,152 points is taken once here, so Stars can change N up to 64 without a new
// allocation.
WhiteMoon::WhiteMoon() : grid((size_t)(2 * IBLISS_HALF_MAX) * (2 * IBLISS_HALF_MAX) * (2 * IBLISS_HALF_MAX)) {}

float WhiteMoon::potentiel(float x, float y, float z) const {
    float p = 0.0f;
    for (int i = 0; i < count; i++) {
        const float dx = x - centres[i].x, dy = y - centres[i].y, dz = z - centres[i].z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > 0.0f) p += weights[i] / d;
    }
    return p;
}

CVector WhiteMoon::gradiant(float x, float y, float z) const {
    CVector g = {0, 0, 0};
    for (int i = 0; i < count; i++) {
        const float dx = x - centres[i].x, dy = y - centres[i].y, dz = z - centres[i].z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (!(d2 > 0.0f)) continue;
        const float k = 2.0f * weights[i] / (d2 * d2);
        g = {g.x + k * dx, g.y + k * dy, g.z + k * dz};
    }
    const float n = g.Norme();
    // Very near a centre d2 * d2 underflows to 0 and k turns infinite; this test then gives the
    // zero vector rather than passing that on to Calc.
    if (!(n > 0.0f) || !std::isfinite(n)) return {0, 0, 0};
    return {g.x / n, g.y / n, g.z / n};
}

bool WhiteMoon::AddMeta(float x, float y, float z, float R) {
    if (count >= IBLISS_METABALLS) return false;
    centres[count] = {x, y, z};
    weights[count] = R;
    count++;
    return true;
}

void WhiteMoon::fill() {
    // Spreads remainders of 0 to 9999 over the box: with extent 300, s is 0.06, so 0 gives -300
    // and 9999 gives 299.94.
    const float s = extent * 0.0002f;
    const int S = side();
    for (int x = 0; x < S; x++)
        for (int y = 0; y < S; y++)
            for (int z = 0; z < S; z++) {
                const int r1 = staticrandom(), r2 = staticrandom(), r3 = staticrandom();
                at(x, y, z) = {(float)(r1 % 10000 - 5000) * s, (float)(r2 % 10000 - 5000) * s,
                               (float)(r3 % 10000 - 5000) * s};
            }
}

void WhiteMoon::Stars(int K, float D) {
    N = K;
    size = D;
    extent = 15.0f * D;
    fill();
}

void WhiteMoon::CIAInit() {
    count = 1;
    centres[0] = {extent * 0.5f, 0, 0};
    weights[0] = 500.0f;
    fill();
}

namespace {

// An axis of length 10 along z turned by Euler angles from three table values; k = 0 gives 0
// for the remainder angle as for the products.
CVector axis(int k, float length) {
    const int r0 = staticrandom(), r1 = staticrandom(), r2 = staticrandom();
    CMatrix m;
    m.Id();
    m.RotationDegre(k ? (float)(r0 % k) : 0.0f, (float)r1 * (float)k, (float)r2 * (float)k);
    return {length * m.m[2][0], length * m.m[2][1], length * m.m[2][2]};
}

// Makes one shift by the box width at most: with extent 300, 310 becomes -290.
float wrap(float v, float extent) {
    if (v > extent) return v - 2.0f * extent;
    if (v < -extent) return v + 2.0f * extent;
    return v;
}

}  // namespace

void WhiteMoon::Calc(int a, int b, float dt) {
    const CVector A1 = axis(a, 10.0f), A2 = axis(b, -10.0f);
    const int S = side();
    for (int zi = 0; zi < S; zi++)
        for (int yi = 0; yi < S; yi++)
            for (int xi = 0; xi < S; xi++) {
                CVector& P = at(xi, yi, zi);
                const float p = 10.0f * potentiel(P.x, P.y, P.z);
                const CVector g = gradiant(P.x, P.y, P.z);
                CVector c;
                c.cross(xi % 2 == 0 ? A2 : A1, g);
                const float len = P.Norme();
                const float k = len > 0.0f ? 100.0f / len : 0.0f;  // the origin turns no point
                // Each component reads the old P, which is replaced only afterwards. The rise of
                // 10 is added per call, outside dt.
                const CVector n = {P.x + (c.x * p - P.y * k) * dt, P.y + 10.0f + (c.y * p + P.x * k) * dt,
                                   P.z + (c.z * p - P.z * k) * dt};
                P = {wrap(n.x, extent), wrap(n.y, extent), wrap(n.z, extent)};
            }
}

void IblissReset() {
    for (WhiteMoon*& w : Ibliss) {
        delete w;
        w = nullptr;
    }
}

WhiteMoon* iblissAt(int i) { return i >= 0 && i < IBLISS_SLOTS ? Ibliss[i] : nullptr; }
