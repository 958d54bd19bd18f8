// Ear clipping of reader polygons (io/polygon.h).
#include "io/polygon.h"

#include <cmath>

namespace {

struct P2 {
    double x, y;
};

double Cross(const P2& a, const P2& b, const P2& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

bool Inside(const P2& p, const P2& a, const P2& b, const P2& c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

}  // namespace

std::vector<std::array<int, 3>> TriangulatePolygon(const std::vector<CVector>& points) {
    std::vector<std::array<int, 3>> out;
    const int n = (int)points.size();
    if (n < 3) return out;
    if (n == 3) return {{0, 1, 2}};
    // The plane the polygon faces (Newell's normal), then its outline in that plane, turned so
    // that it runs counter-clockwise.
    double nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < n; i++) {
        const CVector &a = points[(size_t)i], &b = points[(size_t)((i + 1) % n)];
        nx += ((double)a.y - b.y) * ((double)a.z + b.z);
        ny += ((double)a.z - b.z) * ((double)a.x + b.x);
        nz += ((double)a.x - b.x) * ((double)a.y + b.y);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    std::vector<P2> p((size_t)n);
    for (int i = 0; i < n; i++) {
        const CVector& q = points[(size_t)i];
        if (az >= ax && az >= ay) p[(size_t)i] = {q.x, nz >= 0 ? q.y : -(double)q.y};
        else if (ax >= ay) p[(size_t)i] = {q.y, nx >= 0 ? q.z : -(double)q.z};
        else p[(size_t)i] = {q.z, ny >= 0 ? q.x : -(double)q.x};
    }
    std::vector<int> left((size_t)n);
    for (int i = 0; i < n; i++) left[(size_t)i] = i;
    int guard = 0;
    while (left.size() > 3 && guard < 2 * n * n) {
        const int m = (int)left.size();
        bool cut = false;
        for (int i = 0; i < m && !cut; i++, guard++) {
            const int ia = left[(size_t)((i + m - 1) % m)], ib = left[(size_t)i], ic = left[(size_t)((i + 1) % m)];
            const P2 &a = p[(size_t)ia], &b = p[(size_t)ib], &c = p[(size_t)ic];
            if (Cross(a, b, c) <= 0) continue;  // a reflex or flat corner is no ear
            bool empty = true;
            for (int j = 0; j < m && empty; j++) {
                const int k = left[(size_t)j];
                if (k == ia || k == ib || k == ic) continue;
                empty = !Inside(p[(size_t)k], a, b, c);
            }
            if (!empty) continue;
            out.push_back({ia, ib, ic});
            left.erase(left.begin() + i);
            cut = true;
        }
        if (!cut) break;
    }
    // What the ears left (an outline without ears: folded, or with repeated corners) as a fan.
    for (size_t i = 1; i + 1 < left.size(); i++) out.push_back({left[0], left[i], left[i + 1]});
    return out;
}
