// Bend binding of a copy over the border edges of a face region.
#include "modelling/bendbinding.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/edgetable.h"
#include "modelling/replicate.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

struct BorderEdge {
    CVector a, b;     // world end points
    CVector outward;  // unit normal of the plane through the edge, away from the region
};

uint64_t undirectedKey(int a, int b) { return a < b ? directedEdgeKey(a, b) : directedEdgeKey(b, a); }

float segmentDistance2(const CVector& p, const CVector& a, const CVector& b)
{
    const CVector ab = vsub(b, a);
    const float l2 = vdot(ab, ab);
    float t = l2 > 0 ? vdot(vsub(p, a), ab) / l2 : 0.0f;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return vdist2(p, vadd(a, vscale(ab, t)));
}

}  // namespace

int EdgesForCutByObjSelectedFacesTag(CObject3D* copy, CObject3D* target, int tag)
{
    for (CMatrix& m : EFQMs) m.Id();
    if (!copy || !target) return 0;

    // Border edges: edges of the region's faces met once among them (vertices named by position,
    // so faces keeping their own vertex copies still meet).
    const std::vector<int> id = positionIds(target);
    std::unordered_map<uint64_t, int> uses;
    CVector N = vmake(0, 0, 0), centre = vmake(0, 0, 0);
    int nRegion = 0;
    for (int j = 0; j < target->nFaces; j++) {
        const CFace& f = target->Faces[j];
        if (f.tag != tag) continue;
        const int v[3] = {id[(size_t)f.v0], id[(size_t)f.v1], id[(size_t)f.v2]};
        for (int k = 0; k < 3; k++) uses[undirectedKey(v[k], v[(k + 1) % 3])]++;
        vaccum(N, f.NormCalc);
        vaccum(centre, vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f));
        nRegion++;
    }
    if (nRegion > 0) {
        N.Normalise();
        centre = vscale(centre, 1.0f / (float)nRegion);
    }

    // The side of the region plane the copy stands on: the fold goes to the other side.
    CVector mean = vmake(0, 0, 0);
    for (int i = 0; i < copy->nVertices; i++) vaccum(mean, copy->Vertices[i].Calc);
    if (copy->nVertices > 0) mean = vscale(mean, 1.0f / (float)copy->nVertices);
    const CVector up = vdot(vsub(mean, centre), N) < 0 ? vscale(N, -1) : N;

    std::vector<BorderEdge> edges;
    for (int j = 0; j < target->nFaces && (int)edges.size() < BEND_EDGES_MAX; j++) {
        const CFace& f = target->Faces[j];
        if (f.tag != tag) continue;
        const int v[3] = {id[(size_t)f.v0], id[(size_t)f.v1], id[(size_t)f.v2]};
        const CVertex* p[3] = {f.p0, f.p1, f.p2};
        for (int k = 0; k < 3 && (int)edges.size() < BEND_EDGES_MAX; k++) {
            if (uses[undirectedKey(v[k], v[(k + 1) % 3])] != 1) continue;
            BorderEdge e;
            e.a = p[k]->Calc;
            e.b = p[(k + 1) % 3]->Calc;
            CVector dir = vsub(e.b, e.a);
            if (vdot(dir, dir) <= 0) continue;
            dir.Normalise();
            e.outward = vcross(dir, N);
            e.outward.Normalise();
            // Outward: the face's third corner lies on the negative side.
            if (vdot(vsub(p[(k + 2) % 3]->Calc, e.a), e.outward) > 0) e.outward = vscale(e.outward, -1);
            edges.push_back(e);
            // The fold: about the edge line through its midpoint, by -125 degrees about
            // outward x up, so that points beyond the edge turn away from the copy's side.
            const CVector mid = vscale(vadd(e.a, e.b), 0.5f);
            CVector axis = vcross(e.outward, up);
            axis.Normalise();
            CMatrix& M = EFQMs[edges.size()];
            M.Id();
            M.Translation(vscale(mid, -1));
            M.RotationAngleVecteurDegre(axis, -125.0f);
            M.Translation(mid);
        }
    }

    const float falloff = EFCBOSF;
    for (int i = 0; i < copy->nVertices; i++) {
        CVertex& v = copy->Vertices[i];
        int index[4] = {0, 0, 0, 0};
        float weight[4] = {1, 0, 0, 0};
        int n = 1;
        int best = -1, second = -1;
        float d1 = 0, d2 = 0;
        for (int k = 0; k < (int)edges.size(); k++) {
            const float d = segmentDistance2(v.Calc, edges[(size_t)k].a, edges[(size_t)k].b);
            if (best < 0 || d < d1) {
                second = best;
                d2 = d1;
                best = k;
                d1 = d;
            } else if (second < 0 || d < d2) {
                second = k;
                d2 = d;
            }
        }
        // Squared distances: "less than 1.5 times as far" is d2 < 2.25 d1.
        const int chosen[2] = {best, second >= 0 && d2 < 2.25f * d1 ? second : -1};
        for (int c : chosen) {
            if (c < 0) continue;
            const BorderEdge& e = edges[(size_t)c];
            const float beyond = vdot(vsub(v.Calc, e.a), e.outward);
            if (beyond <= 0 || n >= 4) continue;
            index[n] = c + 1;
            weight[n] = falloff > 0 ? std::fmin(std::fabs(beyond) / falloff, 1.0f) : 1.0f;
            n++;
        }
        float sum = 0;
        for (float w : weight) sum += w;
        for (int m = 0; m < 4; m++) {
            v.Weights[m] = weight[m] / sum;
            v.Index[m] = (unsigned short)index[m];
        }
        v.tag = n;
    }
    return (int)edges.size();
}
