// Hinge binding of a copy over the border edges of a face region.
#include "modelling/bendbinding.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/edgetable.h"
#include "modelling/planecut.h"
#include "modelling/replicate.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// As outward has unit length, value() is a signed distance in world units, positive beyond the
// edge; addPair turns it into a weight.
struct BorderEdge {
    CVector a, b;     // world end points
    CVector outward;  // unit normal of the plane through the edge, away from the region
    float value(const CVector& p) const { return vdot(vsub(p, a), outward); }
};

// The smaller index goes first, so an edge met as (7, 3) in one face and (3, 7) in its neighbour
// counts under one key.
uint64_t undirectedKey(int a, int b) { return a < b ? directedEdgeKey(a, b) : directedEdgeKey(b, a); }

// The square of DistancePtoAB, which the nearest-edge search compares (ties kept exact).
float segmentDistance2(const CVector& p, const CVector& a, const CVector& b)
{
    const CVector ab = vsub(b, a);
    const float l2 = vdot(ab, ab);
    // A zero-length segment takes t = 0, which measures to a and avoids dividing by zero.
    float t = l2 > 0 ? vdot(vsub(p, a), ab) / l2 : 0.0f;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return vdist2(p, vadd(a, vscale(ab, t)));
}

void resetBinding(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        for (int m = 0; m < 4; m++) {
            v.Index[m] = 0;
            v.Weights[m] = m == 0 ? 1.0f : 0.0f;
        }
        // The tag is also the next free slot: starting at 1 keeps pair 0, the unfolded position,
        // from being overwritten by addPair.
        v.tag = 1;
    }
}

// Adds the pair (m, min(value / EFCBOSF, 1)) while the vertex has a free one.
void addPair(CVertex& v, int m, float value)
{
    // Slots 1 to 3 can be filled; further hinges are dropped silently, so the order of the calls
    // decides which ones a vertex keeps.
    if (v.tag < 1 || v.tag >= 4) return;
    v.Index[v.tag] = (unsigned short)m;
    // The weight grows with the distance beyond the edge, which makes the fold gradual: with
    // EFCBOSF = 10, a value of 4 gives 0.4 and 25 gives 1. An EFCBOSF of zero or less gives full
    // weight at once, without a division.
    v.Weights[v.tag] = EFCBOSF > 0 ? std::fmin(std::fabs(value) / EFCBOSF, 1.0f) : 1.0f;
    v.tag++;
}

void normaliseWeights(CObject3D* o)
{
    // Pair 0 takes part in the sum, so one hinge at full weight gives 1/2 and 1/2, and two give a
    // third to each pair. The folded vertex is therefore a blend with its old position, not the
    // fully turned point.
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        float sum = 0;
        for (float w : v.Weights) sum += w;
        if (sum > 0)
            for (float& w : v.Weights) w /= sum;
    }
}

// The fold about the line through mid along axis: T(-mid) R(axis, -125 degrees) T(mid).
CMatrix hinge(const CVector& mid, const CVector& axis)
{
    CMatrix M;
    M.Id();
    // Moving mid to the origin first keeps the points of the edge line fixed under the turn, so
    // the copy stays attached along the edge.
    M.Translation(vscale(mid, -1));
    M.RotationAngleVecteurDegre(axis, -125.0f);
    M.Translation(mid);
    return M;
}

// Whether the region's vertices (group 1) straddle the side plane of e with margin 1.
bool straddles(CObject3D* region, const BorderEdge& e)
{
    // With this d the plane expression equals e.value(p). The vertex groups must already mark the
    // region when this is called.
    const float d = -vdot(e.outward, e.a);
    return !testinterieurplan(region, e.outward.x, e.outward.y, e.outward.z, d);
}

// EdgesFromTri and EdgesFromQuad: the hinges of the polygon's edges, in corner order.
void edgesFromPolygon(CObject3D* copy, const CVector& N, const std::vector<CVector>& c)
{
    resetBinding(copy);
    for (int k = 0; k <= 4; k++) EFQMs[k].Id();
    for (size_t k = 0; k < c.size(); k++) {
        const CVector& a = c[k];
        const CVector& b = c[(k + 1) % c.size()];
        CVector e = vsub(b, a), n = vcross(N, vsub(b, a));
        // A zero-length edge has no direction to turn about. Its entry stays the identity and the
        // later edges keep their numbers.
        if (!(vdot(e, e) > 0)) continue;
        e.Normalise();
        n.Normalise();
        EFQMs[k + 1] = hinge(vscale(vadd(a, b), 0.5f), e);
        for (int i = 0; i < copy->nVertices; i++) {
            const float v = vdot(vsub(copy->Vertices[i].Calc, a), n);
            if (v > 0) addPair(copy->Vertices[i], (int)k + 1, v);
        }
    }
    normaliseWeights(copy);
}

}  // namespace

float DistancePtoAB(CVector& P, CVector& A, CVector& B)
{
    CVector u = vsub(B, A);
    if (!(vdot(u, u) > 0)) return std::sqrt(vdist2(P, A));
    u.Normalise();
    const float uA = vdot(u, A), uB = vdot(u, B), uP = vdot(u, P);
    if ((uB - uP) * (uA - uP) >= 0) return std::sqrt(vdist2(P, uA > uP ? A : B));
    // Only a projection strictly between the ends gets here, so t lies between 0 and 1: for uA =
    // 0, uB = 10 and uP = 4 it is 0.4.
    const float t = (uA - uP) / (uA - uB);
    return std::sqrt(vdist2(vadd(A, vscale(vsub(B, A), t)), P));
}

void VerticesObjectFarAway(CObject3D* o, int i, float a, float b, float c, float d, int m)
{
    if (!o || i < 0 || i >= o->nVertices) return;
    CVertex& v = o->Vertices[i];
    // This is a distance only if (a, b, c) has unit length; otherwise the weight is scaled by that
    // length too.
    const float s = a * v.Calc.x + b * v.Calc.y + c * v.Calc.z + d;
    if (s > 0) addPair(v, m, s);
}

int NbVerticesObjectFarAway(CObject3D* o, float a, float b, float c, float d, int m, CVector&, CVector&)
{
    if (!o) return 0;
    int n = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Calc;
        // Vertices whose four pairs are taken are counted as well, so the result can exceed the
        // number of pairs added.
        if (a * p.x + b * p.y + c * p.z + d > 0) n++;
        VerticesObjectFarAway(o, i, a, b, c, d, m);
    }
    return n;
}

bool testinterieurplan(CObject3D* o, float a, float b, float c, float d)
{
    // Values 0.5 and 0.9 both count as below and give true, while 0.5 and 1.2 fall on both sides
    // and give false. A null object gives true.
    int above = 0, below = 0;
    for (int i = 0; o && i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (v.group == 0) continue;
        if (a * v.Calc.x + b * v.Calc.y + c * v.Calc.z + d > 1.0f) above++;
        else below++;
    }
    return above == 0 || below == 0;
}

// Works in passes that depend on each other: count how often each edge is used, find the region's
// plane and the copy's side of it, collect the border edges, build their hinges, then bind each
// vertex. The world positions of both objects and the target's face normals must be current
// beforehand.
int EdgesForCutByObjSelectedFacesTag(CObject3D* copy, CObject3D* target, int tag)
{
    for (CMatrix& m : EFQMs) m.Id();
    if (!copy || !target) return 0;
    resetBinding(copy);

    // Border edges: edges of the region's faces met once among them (vertices named by position,
    // so faces keeping their own vertex copies still meet).
    const std::vector<int> id = positionIds(target);
    // Two triangles forming a quad give their diagonal a count of 2 and the four outer edges a
    // count of 1.
    std::unordered_map<uint64_t, int> uses;
    CVector N = vmake(0, 0, 0), centre = vmake(0, 0, 0);
    int nRegion = 0;
    for (int i = 0; i < target->nVertices; i++) target->Vertices[i].group = 0;
    for (int j = 0; j < target->nFaces; j++) {
        const CFace& f = target->Faces[j];
        if (f.tag != tag) continue;
        const int v[3] = {id[(size_t)f.v0], id[(size_t)f.v1], id[(size_t)f.v2]};
        for (int k = 0; k < 3; k++) uses[undirectedKey(v[k], v[(k + 1) % 3])]++;
        f.p0->group = f.p1->group = f.p2->group = 1;
        vaccum(N, f.NormCalc);
        vaccum(centre, vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f));
        nRegion++;
    }
    // Without tagged faces N and centre stay zero, no edge is collected, and each vertex keeps
    // pair 0 alone.
    if (nRegion > 0) {
        N.Normalise();
        centre = vscale(centre, 1.0f / (float)nRegion);
    }

    // The side of the region plane the copy stands on: the fold goes to the other side.
    CVector mean = vmake(0, 0, 0);
    for (int i = 0; i < copy->nVertices; i++) vaccum(mean, copy->Vertices[i].Calc);
    if (copy->nVertices > 0) mean = vscale(mean, 1.0f / (float)copy->nVertices);
    // The average position decides the side, so a few vertices reaching through the plane do not
    // reverse the fold.
    const CVector up = vdot(vsub(mean, centre), N) < 0 ? vscale(N, -1) : N;

    // A second pass is needed because a count of 1 is final only after all the tagged faces have
    // been seen.
    std::vector<BorderEdge> edges;
    for (int j = 0; j < target->nFaces; j++) {
        const CFace& f = target->Faces[j];
        if (f.tag != tag) continue;
        const int v[3] = {id[(size_t)f.v0], id[(size_t)f.v1], id[(size_t)f.v2]};
        const CVertex* p[3] = {f.p0, f.p1, f.p2};
        for (int k = 0; k < 3; k++) {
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
            if (e.value(p[(k + 2) % 3]->Calc) > 0) e.outward = vscale(e.outward, -1);
            edges.push_back(e);
        }
    }
    // Edge k uses entry k + 1, entry 0 being the identity of pair 0, so this has to be tested
    // before the table is filled.
    if ((int)edges.size() > BEND_EDGES_MAX) {
        std::fprintf(stderr,
                     "EdgesForCutByObjSelectedFacesTag: the region's border has %d edges, more than the %d the hinge "
                     "table holds; nothing bound\n",
                     (int)edges.size(), BEND_EDGES_MAX);
        normaliseWeights(copy);
        return 0;
    }
    for (size_t k = 0; k < edges.size(); k++) {
        // About the edge line through its middle, by -125 degrees about outward x up, so that
        // points beyond the edge turn away from the copy's side.
        const BorderEdge& e = edges[k];
        CVector axis = vcross(e.outward, up);
        axis.Normalise();
        EFQMs[k + 1] = hinge(vscale(vadd(e.a, e.b), 0.5f), axis);
    }

    for (int i = 0; i < copy->nVertices; i++) {
        CVertex& v = copy->Vertices[i];
        // Squared distances: below 100000, and "less than 1.5 times as far" is d2 < 2.25 d1.
        int best = -1, second = -1;
        float d1 = 1e10f, d2 = 1e10f;
        for (int k = 0; k < (int)edges.size(); k++) {
            const BorderEdge& e = edges[(size_t)k];
            const float d = segmentDistance2(v.Calc, e.a, e.b);
            if (d < d1) {
                // The old nearest edge moves down to second. On a tie the lower-numbered edge
                // stays best and the other can become second, as happens near a shared corner.
                second = best;
                d2 = d1;
                best = k;
                d1 = d;
            } else if (d < d2) {
                second = k;
                d2 = d;
            }
        }
        if (best < 0) continue;
        const BorderEdge& b = edges[(size_t)best];
        // A vertex above the inside of the region has a nearest edge too, but its value is not
        // positive and it stays unbound.
        if (b.value(v.Calc) > 0) addPair(v, best + 1, b.value(v.Calc));
        // With d1 = 4, a d2 of 8 passes (8 < 9) and one of 9.5 does not.
        if (second < 0 || !(d2 < 2.25f * d1)) continue;
        const BorderEdge& s = edges[(size_t)second];
        // On a convex region neither plane is straddled, so a vertex beyond a corner can take both
        // hinges.
        if (straddles(target, b) && straddles(target, s)) continue;
        if (s.value(v.Calc) > 0) addPair(v, second + 1, s.value(v.Calc));
    }
    normaliseWeights(copy);
    return (int)edges.size();
}

int EdgesForCutByObjSelectedFaces(CObject3D* copy, CObject3D* target)
{
    return EdgesForCutByObjSelectedFacesTag(copy, target, 1);
}

void EdgesFromQuad(CObject3D* copy, CObject3D*, CVector& N, CVector& c0, CVector& c1, CVector& c2, CVector& c3)
{
    if (copy) edgesFromPolygon(copy, N, {c0, c1, c2, c3});
}

void EdgesFromTri(CObject3D* copy, CObject3D*, CVector& N, CVector& c0, CVector& c1, CVector& c2)
{
    if (copy) edgesFromPolygon(copy, N, {c0, c1, c2});
}

void oldEdgesForCutByObjSelectedFaces(CObject3D* copy, CObject3D* target)
{
    if (!copy || !target) return;
    std::vector<char> done((size_t)target->nFaces, 0);
    for (int j = 0; j < target->nFaces; j++) {
        const CFace& f = target->Faces[j];
        // The partner of an earlier quad is already marked done and must not be bound again as a
        // triangle.
        if (f.tag != 1 || done[(size_t)j]) continue;
        done[(size_t)j] = 1;
        CVector N = f.NormCalc;
        std::vector<CVector> c = {f.p0->Calc, f.p1->Calc, f.p2->Calc};
        int edge = -1, corner = -1;
        const int partner = QuadPartner(target, j, done, edge, corner);
        if (partner >= 0) {
            done[(size_t)partner] = 1;
            // The partner's far corner goes between the ends of the shared edge, which keeps the
            // corners in winding order: edge 1 gives c0, c1, new, c2.
            c.insert(c.begin() + edge + 1, target->Vertices[corner].Calc);
            EdgesFromQuad(copy, target, N, c[0], c[1], c[2], c[3]);
        } else {
            EdgesFromTri(copy, target, N, c[0], c[1], c[2]);
        }
    }
}

// EFQMs is one shared table that each binding overwrites, so a copy has to be folded before the
// next one is bound. A second call would fold the already moved positions again.
void FoldOverHinges(CObject3D* copy)
{
    for (int i = 0; i < copy->nVertices; i++) {
        CVertex& v = copy->Vertices[i];
        CVector p = vmake(0, 0, 0);
        for (int m = 0; m < 4; m++) {
            const int k = v.Index[m] < 128 ? v.Index[m] : 0;
            vaccum(p, vscale(vmulPoint(v.Calc, EFQMs[k]), v.Weights[m]));
        }
        // Written only after the loop, since all four pairs must transform the same unfolded
        // position.
        v.Stok = v.Calc = p;
    }
}
