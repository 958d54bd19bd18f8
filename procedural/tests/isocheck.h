// Properties every iso-surface mesh must have: finite positions, closed and oriented by index
// (each directed edge once and its reverse once; faces that a merged crossing point collapsed are
// left out) and an even Euler characteristic; the sign of the signed volume (mesh/tests) says where
// the normals point.
#pragma once

#include "mesh/object3d.h"
#include "mesh/tests/shapecheck.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace isocheck {

inline bool degenerate(const CFace& f)
{
    return f.v0 == f.v1 || f.v1 == f.v2 || f.v2 == f.v0;
}

// Empty when the mesh is sound; otherwise what is wrong.
inline std::string closedOriented(const CObject3D& o)
{
    std::map<std::pair<int, int>, int> count;
    std::set<int> used;
    int faces = 0;
    for (int i = 0; i < o.nFaces; i++) {
        const CFace& f = o.Faces[i];
        if (f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= o.nVertices || f.v1 >= o.nVertices || f.v2 >= o.nVertices)
            return "face " + std::to_string(i) + " out of range";
        if (degenerate(f)) continue;
        faces++;
        count[{f.v0, f.v1}]++;
        count[{f.v1, f.v2}]++;
        count[{f.v2, f.v0}]++;
        used.insert({f.v0, f.v1, f.v2});
    }
    for (int i = 0; i < o.nVertices; i++) {
        const CVector& p = o.Vertices[i].Stok;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "vertex not finite";
        const CVector& n = o.Vertices[i].Norm;
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return "normal not finite";
    }
    for (auto& e : count) {
        if (e.second != 1) return "directed edge used " + std::to_string(e.second) + " times";
        if (!count.count({e.first.second, e.first.first})) return "open edge";
    }
    const long euler = (long)used.size() - (long)(count.size() / 2) + faces;
    if (euler % 2 != 0) return "odd Euler characteristic " + std::to_string(euler);
    return "";
}

// The signed volume, positive when the normals point out.
inline double signedVolume(const CObject3D& o)
{
    return shapecheck::volume(&o);
}

}  // namespace isocheck
