#include "modelling/facedistances.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>

float RAYON_MINIMAL_COLLIDE_REMODEL = 0.1f;

bool TriZ(CVector& a, CVector& b, CVector& c, float* buffer, int size, int mode, float sign)
{
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(sign) > SMALLF && area * sign > 0) return true;
    const CVector* p[3] = {&a, &b, &c};
    for (const CVector* q : p)
        if (!std::isfinite(q->x) || !std::isfinite(q->y) || !std::isfinite(q->z) || std::fabs(q->x) > 1e9f ||
            std::fabs(q->y) > 1e9f)
            return false;
    long long X[3], Y[3];
    for (int k = 0; k < 3; k++) {
        X[k] = (long long)p[k]->x;
        Y[k] = (long long)p[k]->y;
    }
    int covered = 0, behind = 0;
    auto pixel = [&](long long x, long long y, float z) {
        if (x < 0 || y < 0 || x >= size || y >= size) return;
        float& d = buffer[(size_t)y * (size_t)size + (size_t)x];
        covered++;
        if (mode == 0) {
            if (z < d) d = z;
        } else if (z > d) {
            behind++;
        }
    };
    const long long area2 = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area2 == 0) {
        // Smaller than a pixel (or flat along a row): its corners' pixels.
        for (int k = 0; k < 3; k++) {
            bool repeated = false;
            for (int m = 0; m < k; m++) repeated = repeated || (X[m] == X[k] && Y[m] == Y[k]);
            if (!repeated) pixel(X[k], Y[k], p[k]->z);
        }
    } else {
        const long long x0 = std::max(0LL, std::min({X[0], X[1], X[2]})), x1 = std::min((long long)size - 1, std::max({X[0], X[1], X[2]}));
        const long long y0 = std::max(0LL, std::min({Y[0], Y[1], Y[2]})), y1 = std::min((long long)size - 1, std::max({Y[0], Y[1], Y[2]}));
        const double inv = 1.0 / (double)area2;
        for (long long y = y0; y <= y1; y++)
            for (long long x = x0; x <= x1; x++) {
                // Barycentric weights of the pixel's corner point, edges included.
                const long long w0 = (X[1] - x) * (Y[2] - y) - (Y[1] - y) * (X[2] - x);
                const long long w1 = (X[2] - x) * (Y[0] - y) - (Y[2] - y) * (X[0] - x);
                const long long w2 = (X[0] - x) * (Y[1] - y) - (Y[0] - y) * (X[1] - x);
                const bool inside = area2 > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
                if (!inside) continue;
                const float z = (float)((w0 * (double)a.z + w1 * (double)b.z + w2 * (double)c.z) * inv);
                pixel(x, y, z);
            }
    }
    if (mode == 0) return false;
    return covered > 0 && (float)behind > 0.9f * (float)covered;
}

void PrecalcDistFaces(CObject3D* obj)
{
    for (int j = 0; j < obj->nFaces; j++) {
        CFace& f = obj->Faces[j];
        const CVector &a = obj->Vertices[f.v0].Stok, &b = obj->Vertices[f.v1].Stok, &c = obj->Vertices[f.v2].Stok;
        f.Center = vscale(vadd(vadd(a, b), c), 1.0f / 3.0f);
        f.coef = std::sqrt(std::max(vdist2(a, f.Center), std::max(vdist2(b, f.Center), vdist2(c, f.Center))));
    }
}
