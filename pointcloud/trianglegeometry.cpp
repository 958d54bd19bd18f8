/*
 * Stateless vector helpers for single triangles and lines: a circumcentre solved from three
 * planes, a face's bounds and a projection onto a line.
 */
#include "pointcloud/trianglegeometry.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <limits>

void circumCenter(CVector& a, CVector& b, CVector& c, CVector& centre, float& radius2)
{
    // The two perpendicular bisector planes and the triangle's plane, solved by Cramer's rule.
    const CVector e1 = vdirection(vsub(b, a)), e2 = vdirection(vsub(c, a));
    const CVector n = vdirection(vcross(vsub(b, a), vsub(c, a)));
    // For a = (0, 0, 0), b = (2, 0, 0), c = (0, 2, 0) the plane offsets are 1, 1 and 0, det is 1,
    // the centre (1, 1, 0) and radius2 2.
    const float r1 = vdot(e1, vscale(vadd(a, b), 0.5f)), r2 = vdot(e2, vscale(vadd(a, c), 0.5f)), r3 = vdot(n, a);
    const float det = e1.x * (e2.y * n.z - e2.z * n.y) - e1.y * (e2.x * n.z - e2.z * n.x) + e1.z * (e2.x * n.y - e2.y * n.x);
    // The negated comparison catches a NaN det along with 0.
    if (!(std::fabs(det) > 0.0f) || !std::isfinite(det)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        centre.Init(nan, nan, nan);
        radius2 = nan;
        return;
    }
    const float x = r1 * (e2.y * n.z - e2.z * n.y) - e1.y * (r2 * n.z - e2.z * r3) + e1.z * (r2 * n.y - e2.y * r3);
    const float y = e1.x * (r2 * n.z - e2.z * r3) - r1 * (e2.x * n.z - e2.z * n.x) + e1.z * (e2.x * r3 - r2 * n.x);
    const float z = e1.x * (e2.y * r3 - r2 * n.y) - e1.y * (e2.x * r3 - r2 * n.x) + r1 * (e2.x * n.y - e2.y * n.x);
    centre.Init(x / det, y / det, z / det);
    radius2 = vdist2(a, centre);
}

// Reads Calc, not Stok, so the world positions must be up to date before the call.
void FaceBox(CFace* face, CVector* min, CVector* max)
{
    min->Init(10000, 10000, 10000);
    max->Init(-10000, -10000, -10000);
    for (CVertex* v : face->vp) {
        const CVector& p = v->Calc;
        min->Init(std::min(min->x, p.x), std::min(min->y, p.y), std::min(min->z, p.z));
        max->Init(std::max(max->x, p.x), std::max(max->y, p.y), std::max(max->z, p.z));
    }
}

// The length of d cancels in the ratio: with a at the origin, b = (4, 0, 0) and p = (1, 3, 0), t
// is 1 / 4 and the foot (1, 0, 0). a and b must differ, or the denominator is 0.
CVector Intersection(CVector& p, CVector& a, CVector& b)
{
    const CVector d = vdirection(vsub(b, a));
    const float t = vdot(vsub(p, a), d) / vdot(vsub(b, a), d);
    return vadd(a, vscale(vsub(b, a), t));
}
