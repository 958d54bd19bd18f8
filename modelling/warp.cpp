// Warp along the shaping outline (see warp.h).
#include "modelling/warp.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "scene/zor.h"

#include <algorithm>
#include <vector>

namespace {

// The outline's points and running length sums (sum[i + 1] = length of segments 0 to i), summed
// in segment order as the per-call walks do.
struct Outline {
    std::vector<CVector> p;
    std::vector<float> sum;

    Outline()
    {
        for (const CElement<CVector>* e = SHAPING.first; e; e = e->next) p.push_back(e->data);
        // One entry more than the points, so that an empty outline still has a last sum, 0. A
        // square of side 2 gives 0, 2, 4, 6, 8.
        sum.assign(p.size() + 1, 0.0f);
        for (size_t i = 0; i < p.size(); i++) sum[i + 1] = sum[i] + std::sqrt(vdist2(p[i], p[(i + 1) % p.size()]));
    }
    float length() const { return sum.back(); }
    // The segment for fraction x, or -1.
    int segment(float x) const
    {
        const float L = length();
        const float at = x * L;
        // In that square x = 0.25 asks for length 2; the first sum above 2 is sum[2] = 4, so
        // segment 1 is taken, a boundary belonging to the segment that starts there. For x from 0
        // on, a segment of no length is passed over, its sum being no greater than the one before.
        const auto it = std::upper_bound(sum.begin() + 1, sum.end(), at);
        return it == sum.end() ? -1 : (int)(it - sum.begin()) - 1;
    }
    const CVector& start(int i) const { return p[(size_t)i]; }
    const CVector& end(int i) const { return p[((size_t)i + 1) % p.size()]; }
};

void warp(ZOR* scene, int axis)
{
    const int i = scene->CurrentWorldObject;
    if (i < 0 || i >= scene->NbWorldObjects || !scene->WorldObjects[i]) return;
    CObject3D* O = scene->WorldObjects[i];
    // Built once for all vertices, as each Outline walks the whole of SHAPING; the getMiddle
    // functions build one a call.
    const Outline out;
    const float L = out.length();
    int last = -1;  // the last segment of some length
    for (int s = 0; s < (int)out.p.size(); s++)
        if (out.sum[(size_t)s + 1] > out.sum[(size_t)s]) last = s;
    if (!(L > 0) || last < 0) return;
    float lo = 1e7f, hi = -1e7f;
    auto along = [axis](const CVector& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    for (int v = 0; v < O->nVertices; v++) {
        lo = std::min(lo, along(O->Vertices[v].Stok));
        hi = std::max(hi, along(O->Vertices[v].Stok));
    }
    // The margin keeps the fractions off 0 and 1 and gives an object flat along the axis an extent
    // to divide by.
    lo -= SMALLF3;
    hi += SMALLF3;
    // The mean of the points, each counting once whatever the length of its segments.
    CVector C = vmake(0, 0, 0);
    for (const CVector& q : out.p) vaccum(C, q);
    C = vscale(C, 1.0f / (float)out.p.size());
    for (int v = 0; v < O->nVertices; v++) {
        CVertex& V = O->Vertices[v];
        const CVector q = V.Stok;
        const float t = (along(q) - lo) / (hi - lo);
        V.coef = t;
        int s = out.segment(t);
        if (s < 0) s = last;
        const CVector P0 = out.start(s);
        const CVector d = vdirection(vsub(out.end(s), P0));
        CVector B0, B1;
        B0.Base(d, 0);
        B1.Base(d, 1);
        const float w = out.sum[(size_t)s] / L;
        const float sy = q.y - lo - w * (hi - lo);
        const CVector rows[3][3] = {{B0, B1, d}, {B1, d, B0}, {d, B0, B1}};
        const CVector* R = rows[axis];
        V.Stok = vadd(vadd(vsub(P0, C), vscale(R[0], q.x)), vadd(vscale(R[1], sy), vscale(R[2], q.z)));
    }
    // Normals depend on the moved positions, so they come after the loop.
    O->CalculateNormals(-1);
    O->Modified = 1;
}

}  // namespace

float getShapinglen() { return Outline().length(); }

CVector getMiddle(float x)
{
    const Outline out;
    const int s = out.segment(x);
    return s < 0 || !(out.length() > 0) ? vmake(0, 0, 0) : out.start(s);
}

CVector getMiddleNext(float x)
{
    const Outline out;
    const int s = out.segment(x);
    return s < 0 || !(out.length() > 0) ? vmake(0, 0, 0) : out.end(s);
}

float getMiddleWeight(float x)
{
    const Outline out;
    const int s = out.segment(x);
    return s < 0 || !(out.length() > 0) ? 0.0f : out.sum[(size_t)s] / out.length();
}

void TransformWarpObjectX(ZOR* scene) { warp(scene, 0); }
void TransformWarpObjectY(ZOR* scene) { warp(scene, 1); }
void TransformWarpObjectZ(ZOR* scene) { warp(scene, 2); }
