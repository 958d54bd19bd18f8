// Small levels for the visibility and light tests: rooms (faces turned inwards) with openings,
// solid boxes (faces turned outwards) and flat ground, built from quads whose shared corners are
// one vertex, placed at their box centre (world coordinates, y down).
#pragma once

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace levels {

struct Tri {
    CVector a, b, c;
};

// The triangles of quad a b c d (in order around it), wound so that their normals point along n.
inline void Quad(std::vector<Tri>& out, CVector a, CVector b, CVector c, CVector d, CVector n) {
    auto add = [&](CVector p, CVector q, CVector r) {
        // Face normals are (r - p) x (q - p).
        if (vdot(vcross(vsub(r, p), vsub(q, p)), n) < 0) std::swap(q, r);
        out.push_back({p, q, r});
    };
    add(a, b, c);
    add(a, c, d);
}

// A mesh of the triangles, its vertices relative to `centre`, which becomes its position; equal
// corners share one vertex.
inline CObject3D* Mesh(const std::vector<Tri>& tris, CVector centre, int kind) {
    std::vector<CVector> points;
    std::vector<int> index;
    std::map<std::tuple<float, float, float>, int> known;
    auto vertex = [&](const CVector& p) {
        auto it = known.emplace(std::make_tuple(p.x, p.y, p.z), (int)points.size());
        if (it.second) points.push_back(p);
        return it.first->second;
    };
    for (const Tri& t : tris) {
        index.push_back(vertex(t.a));
        index.push_back(vertex(t.b));
        index.push_back(vertex(t.c));
    }
    CObject3D* o = new CObject3D;
    o->Init((int)points.size(), (int)tris.size());
    for (size_t i = 0; i < points.size(); i++) {
        o->Vertices[i].Stok = vsub(points[i], centre);
        o->Vertices[i].Map.Init(0, 0);
    }
    for (size_t f = 0; f < tris.size(); f++) {
        o->Faces[f].Init(index[3 * f], index[3 * f + 1], index[3 * f + 2]);
        o->Faces[f].nT = 0;
        o->Faces[f].tag = 0;
        o->Faces[f].nL = o->Faces[f].nLV = 0;
        o->Faces[f].mp0.Init(0, 0);
        o->Faces[f].mp1.Init(0, 0);
        o->Faces[f].mp2.Init(0, 0);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = centre;
    o->Rot.Init(0, 0, 0);
    o->Status = kind;
    return o;
}

// A rectangular opening in one wall of a room: the wall (axis 0 x, 2 z; side -1 low, +1 high) and
// the opening's extent along the wall's two other axes, as offsets from the wall's low corner.
struct Opening {
    int axis, side;
    float u0, u1, v0, v1;  // along the wall's first and second free axes (y then the other)
};

// One wall of the box lo..hi on axis `axis` at side `side`, facing `n`, with an optional opening.
inline void Wall(std::vector<Tri>& out, CVector lo, CVector hi, int axis, int side, CVector n, const Opening* hole) {
    const float fixed = side < 0 ? (axis == 0 ? lo.x : lo.z) : (axis == 0 ? hi.x : hi.z);
    // Free axes: y (u) and the other horizontal axis (v).
    const float u0 = lo.y, u1 = hi.y, v0 = axis == 0 ? lo.z : lo.x, v1 = axis == 0 ? hi.z : hi.x;
    auto P = [&](float u, float v) { return axis == 0 ? vmake(fixed, u, v) : vmake(v, u, fixed); };
    auto rect = [&](float a0, float a1, float b0, float b1) {
        if (a1 - a0 > 1e-6f && b1 - b0 > 1e-6f) Quad(out, P(a0, b0), P(a1, b0), P(a1, b1), P(a0, b1), n);
    };
    if (!hole) {
        rect(u0, u1, v0, v1);
        return;
    }
    const float hu0 = u0 + hole->u0, hu1 = u0 + hole->u1, hv0 = v0 + hole->v0, hv1 = v0 + hole->v1;
    rect(u0, hu0, v0, v1);
    rect(hu1, u1, v0, v1);
    rect(hu0, hu1, v0, hv0);
    rect(hu0, hu1, hv1, v1);
}

// A room: the six faces of lo..hi turned inwards, with openings.
inline CObject3D* Room(CVector lo, CVector hi, const std::vector<Opening>& holes = {}) {
    std::vector<Tri> t;
    Quad(t, vmake(lo.x, lo.y, lo.z), vmake(hi.x, lo.y, lo.z), vmake(hi.x, lo.y, hi.z), vmake(lo.x, lo.y, hi.z), vmake(0, 1, 0));
    Quad(t, vmake(lo.x, hi.y, lo.z), vmake(hi.x, hi.y, lo.z), vmake(hi.x, hi.y, hi.z), vmake(lo.x, hi.y, hi.z), vmake(0, -1, 0));
    for (int axis : {0, 2})
        for (int side : {-1, 1}) {
            const Opening* h = nullptr;
            for (const Opening& o : holes)
                if (o.axis == axis && o.side == side) h = &o;
            const CVector n = axis == 0 ? vmake((float)-side, 0, 0) : vmake(0, 0, (float)-side);
            Wall(t, lo, hi, axis, side, n, h);
        }
    return Mesh(t, vscale(vadd(lo, hi), 0.5f), 0);
}

// A solid box lo..hi, faces turned outwards (kind 1 unless given).
inline CObject3D* Solid(CVector lo, CVector hi, int kind = 1) {
    std::vector<Tri> t;
    Quad(t, vmake(lo.x, lo.y, lo.z), vmake(hi.x, lo.y, lo.z), vmake(hi.x, lo.y, hi.z), vmake(lo.x, lo.y, hi.z), vmake(0, -1, 0));
    Quad(t, vmake(lo.x, hi.y, lo.z), vmake(hi.x, hi.y, lo.z), vmake(hi.x, hi.y, hi.z), vmake(lo.x, hi.y, hi.z), vmake(0, 1, 0));
    for (int axis : {0, 2})
        for (int side : {-1, 1}) Wall(t, lo, hi, axis, side, axis == 0 ? vmake((float)side, 0, 0) : vmake(0, 0, (float)side), nullptr);
    return Mesh(t, vscale(vadd(lo, hi), 0.5f), kind);
}

// Flat ground at height y over x0..x1, z0..z1, cut into n x n cells, facing up (-y).
inline CObject3D* Ground(float x0, float x1, float z0, float z1, float y, int n = 1, int kind = 2) {
    std::vector<Tri> t;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const float a0 = x0 + (x1 - x0) * i / n, a1 = x0 + (x1 - x0) * (i + 1) / n;
            const float b0 = z0 + (z1 - z0) * j / n, b1 = z0 + (z1 - z0) * (j + 1) / n;
            Quad(t, vmake(a0, y, b0), vmake(a1, y, b0), vmake(a1, y, b1), vmake(a0, y, b1), vmake(0, -1, 0));
        }
    return Mesh(t, vmake(0.5f * (x0 + x1), y, 0.5f * (z0 + z1)), kind);
}

// Appends o as the next world object of z.
// The segment p-q passes through the box lo..hi (slab test, strictly inside).
inline bool SegmentHitsBox(CVector p, CVector q, CVector lo, CVector hi) {
    float t0 = 0, t1 = 1;
    const float P[3] = {p.x, p.y, p.z}, D[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    const float L[3] = {lo.x, lo.y, lo.z}, H[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; a++) {
        if (std::fabs(D[a]) < 1e-9f) {
            if (P[a] <= L[a] || P[a] >= H[a]) return false;
            continue;
        }
        float u = (L[a] - P[a]) / D[a], v = (H[a] - P[a]) / D[a];
        if (u > v) std::swap(u, v);
        t0 = std::fmax(t0, u);
        t1 = std::fmin(t1, v);
        if (t0 >= t1) return false;
    }
    return true;
}

inline int AddWorld(ZOR& z, CObject3D* o) {
    z.WorldObjects[z.NbWorldObjects] = o;
    return z.NbWorldObjects++;
}

inline int AddAdded(ZOR& z, CObject3D* o) {
    z.AddedObjects[z.NbAddedObjects] = o;
    return z.NbAddedObjects++;
}

// World positions of every world object, then links and boxes.
inline void Prepare(ZOR& z) {
    for (int i = 0; i < z.NbWorldObjects; i++) z.WorldObjects[i]->Calculate();
    z.CalcLinks();
}

// The shadow tests' scene: a floor of 4 x 4 cells of 6 units at y = 0, as scene files hold an
// exterior one (wound facing down, turned over by the buffer builder), and an added day-lit box
// lo..hi over it; returns the box's index.
inline int FloorAndBox(ZOR& z, CVector lo, CVector hi) {
    std::vector<Tri> t;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            const float a0 = -12 + 6.0f * i, a1 = a0 + 6, b0 = -12 + 6.0f * j, b1 = b0 + 6;
            Quad(t, vmake(a0, 0, b0), vmake(a1, 0, b0), vmake(a1, 0, b1), vmake(a0, 0, b1), vmake(0, 1, 0));
        }
    AddWorld(z, Mesh(t, vmake(0, 0, 0), 2));
    CObject3D* o = new CObject3D;
    o->Cube(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
    o->Coo = vscale(vadd(lo, hi), 0.5f);
    const int box = AddAdded(z, o);
    o->Radius = o->CalculateRadius();
    o->Status2 = 2;  // day-lit
    return box;
}

}  // namespace levels
