// Structural checks shared by the refinement and primitive tests: index ranges, finite data,
// unit normals, and watertightness and orientation by position.
#pragma once

#include "mesh/object3d.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace refinecheck {

// Empty when every face index is in range and every position, normal and mapping is finite.
inline std::string invalid(const CObject3D& o)
{
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& f = o.Faces[i];
        if (f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= o.nVertices || f.v1 >= o.nVertices || f.v2 >= o.nVertices)
            return "face " + std::to_string(i) + " index out of range";
    }
    for (int i = 0; i < o.nVertices; i++) {
        const CVertex& v = o.Vertices[i];
        const float x[8] = {v.Stok.x, v.Stok.y, v.Stok.z, v.Norm.x, v.Norm.y, v.Norm.z, v.Map.x, v.Map.y};
        for (float f : x)
            if (!std::isfinite(f)) return "vertex " + std::to_string(i) + " not finite";
    }
    return "";
}

// Canonical id of each vertex position (positions within 1e-4 share an id).
inline std::vector<int> positionIds(const CObject3D& o)
{
    std::map<std::tuple<long, long, long>, int> ids;
    std::vector<int> id((size_t)o.nVertices);
    for (int i = 0; i < o.nVertices; i++) {
        const CVector& p = o.Vertices[i].Stok;
        auto key = std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
        auto it = ids.find(key);
        if (it == ids.end()) it = ids.emplace(key, (int)ids.size()).first;
        id[(size_t)i] = it->second;
    }
    return id;
}

inline double area2(const CObject3D& o, const CFace& f)
{
    const CVector &a = o.Vertices[f.v0].Stok, &b = o.Vertices[f.v1].Stok, &c = o.Vertices[f.v2].Stok;
    double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return std::sqrt(nx * nx + ny * ny + nz * nz);
}

// Every directed edge between distinct positions has its reverse as often (faces with a
// repeated position are left out).
inline bool closed(const CObject3D& o)
{
    std::vector<int> id = positionIds(o);
    std::map<std::pair<int, int>, int> count;
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& f = o.Faces[i];
        int a = id[(size_t)f.v0], b = id[(size_t)f.v1], c = id[(size_t)f.v2];
        if (a == b || b == c || c == a) continue;
        count[{a, b}]++;
        count[{b, c}]++;
        count[{c, a}]++;
    }
    for (auto& e : count) {
        auto r = count.find({e.first.second, e.first.first});
        if (r == count.end() || r->second != e.second) return false;
    }
    return true;
}

// Sum of P0 . (P1 x P2) / 6: negative when the faces' normals (v2 - v0) x (v1 - v0) point out.
inline double signedVolume(const CObject3D& o)
{
    double s = 0;
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& f = o.Faces[i];
        const CVector &a = o.Vertices[f.v0].Stok, &b = o.Vertices[f.v1].Stok, &c = o.Vertices[f.v2].Stok;
        s += (double)a.x * ((double)b.y * c.z - (double)b.z * c.y) + (double)a.y * ((double)b.z * c.x - (double)b.x * c.z) +
             (double)a.z * ((double)b.x * c.y - (double)b.y * c.x);
    }
    return s / 6.0;
}

// Vertices of faces with area have unit normals.
inline bool unitNormals(const CObject3D& o)
{
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& f = o.Faces[i];
        if (area2(o, f) < 1e-6) continue;
        for (int v : {f.v0, f.v1, f.v2})
            if (std::fabs(o.Vertices[v].Norm.Norme() - 1.0f) > 1e-3f) return false;
    }
    return true;
}

}  // namespace refinecheck
