// The edge-flattening family: one core routine and the ways its variants change the side, the
// falloff radius, the faces taking part and the frame.
#include "modelling/flatten.h"

#include "core/matrix.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/degen.h"
#include "modelling/welding.h"

#include <cmath>
#include <vector>

namespace {

enum class Side { Normal, Centre, ThirdToCentre };

struct FlattenWay {
    float fraction = FLATTEN_FALLOFF;  // of the diagonal, times the factor
    float factor = 1.0f;
    float t = 1.0f;  // fraction of the way to the side value
    Side side = Side::Normal;
    bool filter = false;
    bool redOnly = false;
};

float& axisOf(CVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// z, y or x when strictly thinnest, in that order of test; -1 when two extents share the least.
int thinAxis(const CVector& e)
{
    if (e.z < e.x && e.z < e.y) return 2;
    if (e.y < e.x && e.y < e.z) return 1;
    if (e.x < e.y && e.x < e.z) return 0;
    return -1;
}

bool redMarked(const CFace& F)
{
    return F.p0->Diffuse.r > 0.9f && F.p1->Diffuse.r > 0.9f && F.p2->Diffuse.r > 0.9f;
}

// Squared distance in the plane of the two axes other than `axis` (all three without an axis).
float planeDist2(const CVector& a, const CVector& b, int axis)
{
    const float dx = axis == 0 ? 0.0f : a.x - b.x;
    const float dy = axis == 1 ? 0.0f : a.y - b.y;
    const float dz = axis == 2 ? 0.0f : a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void flatten(CObject3D* o, const FlattenWay& way)
{
    if (!o || o->nFaces <= 0 || o->nVertices <= 0) return;
    CVector mn, mx;
    Box(o, mn, mx);
    const CVector extent = vsub(mx, mn);
    const float diagonal = extent.Norme();
    const int axis = thinAxis(extent);

    CObject3D* W = ConvertLinearVertexMapping(o, SMALLF, 100.0f);
    if (!W) return;
    W->SetF012();
    for (int i = 0; i < W->nVertices; i++) W->Vertices[i].tag = 0;

    float sum = 0.0f;
    for (int f = 0; f < W->nFaces; f++) {
        CFace& F = W->Faces[f];
        if (way.redOnly && !redMarked(F)) continue;
        const int n[3] = {F.f01, F.f12, F.f20};
        for (int k = 0; k < 3; k++) {
            if (n[k] != -1) continue;
            CVertex* a = F.vp[k];
            CVertex* b = F.vp[(k + 1) % 3];
            if (way.filter && !CheckFaceEdge(W, a->Stok, b->Stok, f)) continue;
            a->tag = b->tag = 1;
        }
        if (axis >= 0 && way.side == Side::Normal) sum += axisOf(F.Norm, axis);
    }
    std::vector<int> border;
    for (int i = 0; i < W->nVertices; i++) {
        W->Vertices[i].tag2 = W->Vertices[i].tag;
        if (W->Vertices[i].tag != 0) border.push_back(i);
    }

    if (axis >= 0 && !border.empty()) {
        const float lo = axisOf(mn, axis), hi = axisOf(mx, axis);
        const float mean = sum / (float)W->nFaces;
        const float side = mean > 0.0f ? lo : hi;
        const float mid = 0.5f * (lo + hi);
        for (int i : border) {
            float& c = axisOf(W->Vertices[i].Stok, axis);
            switch (way.side) {
            // (1 - t) c + t side, not c + t (side - c): t = 1 puts the border exactly on the side.
            case Side::Normal: c = (1.0f - way.t) * c + way.t * side; break;
            case Side::Centre: c = mid; break;
            case Side::ThirdToCentre: c = (2.0f * c + mid) * 0.3333333f; break;
            }
        }
        const float R = way.factor * way.fraction * diagonal;
        for (int i = 0; i < W->nVertices; i++) {
            CVertex& v = W->Vertices[i];
            if (v.tag != 0) continue;
            float best = 1e7f;
            int target = -1;
            for (int j : border) {
                const float d2 = planeDist2(v.Stok, W->Vertices[j].Stok, axis);
                if (d2 >= R * R) continue;
                if (d2 < best) best = d2;
                target = j;
            }
            if (target < 0) continue;
            float w = std::sqrt(best) / R;
            w = 1.0f - (w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w);
            float& c = axisOf(v.Stok, axis);
            c += w * (axisOf(W->Vertices[target].Stok, axis) - c);
        }
    }

    W->SetMappingVerticesFromFaces();
    TakeArraysOf(o, W);
    o->Modified = 1;
}

}  // namespace

bool CheckFaceEdge(CObject3D* o, CVector& a, CVector& b, int face)
{
    CVector d = vsub(b, a);
    const float L = d.Norme();
    if (L > 0.0f) d = vscale(d, 1.0f / L);
    if (L <= SMALLF) return true;
    auto touches = [&](const CVector& p, const CVector& q) {
        return vdist2(q, b) < SMALLF || vdist2(q, a) < SMALLF || vdist2(p, a) < SMALLF || vdist2(p, b) < SMALLF;
    };
    // Running back along the edge and lying on its line: the rim of another surface against it.
    // Only the direction was asked, and on a steep height field an inner edge from one of its ends
    // runs down as steeply as the border edge runs up: the border there was taken for a seam and
    // left out of a tile's side, its strip bridging the vertex it skipped (open edges inside).
    const float off2 = SMALLF;
    auto offLine = [&](const CVector& p) {
        const CVector w = vsub(p, a);
        const CVector r = vsub(w, vscale(d, vdot(w, d)));
        return vdot(r, r) >= off2;
    };
    auto runsBack = [&](const CVector& u, const CVector& v) {
        const CVector e = vsub(v, u);
        const float l = e.Norme();
        if (!(l > SMALLF)) return false;
        const float c = vdot(vscale(e, 1.0f / l), d);
        if (std::isnan(c)) return true;
        return c < -0.99f && !offLine(u) && !offLine(v);
    };
    for (int f = 0; f < o->nFaces; f++) {
        if (f == face) continue;
        const CFace& F = o->Faces[f];
        const CVector& P0 = F.p0->Stok;
        const CVector& P1 = F.p1->Stok;
        const CVector& P2 = F.p2->Stok;
        if (touches(P0, P1) && runsBack(P0, P1)) return false;
        if (touches(P1, P2) && runsBack(P1, P2)) return false;
        if (touches(P2, P0) && runsBack(P2, P0)) return false;
    }
    return true;
}

void FlattenEdges(CObject3D* o, float factor, int mode)
{
    FlattenWay way;
    way.factor = factor;
    way.filter = mode == 1;
    flatten(o, way);
}

void FlattenEdges(CObject3D* o, int mode) { FlattenEdges(o, 1.0f, mode); }

void FlattenEdgesShort(CObject3D* o, float factor, int mode)
{
    FlattenWay way;
    way.fraction = FLATTEN_FALLOFF_SHORT;
    way.factor = factor;
    way.filter = mode == 1;
    flatten(o, way);
}

void FlattenEdgesShort(CObject3D* o, int mode) { FlattenEdgesShort(o, 1.0f, mode); }

void FlattenEdgesT(CObject3D* o, float factor, int mode, float t)
{
    FlattenWay way;
    way.factor = factor;
    way.t = t;
    way.filter = mode == 1;
    flatten(o, way);
}

void FlattenEdgesZero(CObject3D* o, int mode)
{
    FlattenWay way;
    way.filter = mode != 0;
    way.redOnly = true;
    flatten(o, way);
}

void FlattenEdgesShortZero(CObject3D* o, int mode)
{
    FlattenWay way;
    way.fraction = FLATTEN_FALLOFF_SHORT;
    way.filter = mode != 0;
    way.redOnly = true;
    flatten(o, way);
}

void FlattenEdgesAverage(CObject3D* o, int third, int mode)
{
    FlattenWay way;
    way.side = third == 0 ? Side::Centre : Side::ThirdToCentre;
    way.filter = mode != 0;
    flatten(o, way);
}

void FlattenEdgesPob(CObject3D* o, int mode)
{
    if (!o) return;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    CPOBGenerator gen;
    CPOB* box = gen.POBFrom2(o, 1, 0);
    const CVector c = box->centre;
    CMatrix M;
    M.Id();
    const CVector* axes[3] = {&box->axis1, &box->axis2, &box->axis3};
    for (int r = 0; r < 3; r++) {
        M.m[r][0] = axes[r]->x;
        M.m[r][1] = axes[r]->y;
        M.m[r][2] = axes[r]->z;
    }
    const CMatrix Minv = M.Inverse4x4();
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p = vadd(c, vmulDir(vsub(p, c), Minv));
    }
    FlattenEdges(o, 1.0f, mode);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p = vadd(c, vmulDir(vsub(p, c), M));
    }
    o->Modified = 1;
    delete box;  // one node at depth 0
}
