// Partition boxes of world and added objects, kept in CObject3D::BoxMinMax as xmin, xmax, ymin,
// ymax, zmin, zmax (the world's up is -y: ymin is a box's top). "Inside" is strict everywhere: a
// point on a face is outside.
#pragma once

#include "mesh/object3d.h"

#include <cmath>
#include <utility>
#include <vector>

// The kind of a world object: 0 a room seen from inside, 1 a solid seen from outside, 2 exterior.
// It is the object's kind word, the one scene files, banks and the editor's commands keep.
inline int WorldKind(const CObject3D* o) { return o->Status; }

// An added object's kind (low two bits of its flag word; 2 exterior).
inline int AddedKind(const CObject3D* o) { return o->Status2 & 3; }

inline bool InsideBox(const CVector& p, const float* b, float w) {
    return b[0] - w < p.x && p.x < b[1] + w && b[2] - w < p.y && p.y < b[3] + w && b[4] - w < p.z &&
           p.z < b[5] + w;
}

// The same on x and z only.
inline bool InsideBoxFloor(const CVector& p, const float* b, float w) {
    return b[0] - w < p.x && p.x < b[1] + w && b[4] - w < p.z && p.z < b[5] + w;
}

// The distance from p to the box b: 0 inside it or on it.
inline float BoxDistance(const CVector& p, const float* b) {
    const float q[3] = {p.x, p.y, p.z};
    float s = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float d = q[k] < b[2 * k] ? b[2 * k] - q[k] : (q[k] > b[2 * k + 1] ? q[k] - b[2 * k + 1] : 0.0f);
        s += d * d;
    }
    return std::sqrt(s);
}

// Whether a light at p is shut in by the world object holding it: a room whose box holds p. A
// light in no room is in the open, where links say nothing of what it reaches (an object standing
// on a floor touches no vertex of it): it reaches every world object within its range.
inline bool LightInRoom(const CObject3D* holder, const CVector& p) {
    return holder && WorldKind(holder) == 0 && InsideBox(p, holder->Rare->BoxMinMax, 0.0f);
}

inline CVector BoxCentre(const float* b) {
    CVector c;
    c.Init(0.5f * (b[0] + b[1]), 0.5f * (b[2] + b[3]), 0.5f * (b[4] + b[5]));
    return c;
}

// Widens the box b (xmin, xmax, ymin, ymax, zmin, zmax) to hold p.
inline void GrowBox(float* b, const CVector& p) {
    if (p.x < b[0]) b[0] = p.x;
    if (p.x > b[1]) b[1] = p.x;
    if (p.y < b[2]) b[2] = p.y;
    if (p.y > b[3]) b[3] = p.y;
    if (p.z < b[4]) b[4] = p.z;
    if (p.z > b[5]) b[5] = p.z;
}

// The box of the vertices' world positions (world = true) or local positions; an object without
// vertices keeps (1e7, -1e7, ...), a box that holds nothing.
inline void BoxOfVertices(CObject3D* o, bool world) {
    float* b = o->Rare->BoxMinMax;
    b[0] = b[2] = b[4] = 10000000.0f;
    b[1] = b[3] = b[5] = -10000000.0f;
    for (int i = 0; i < o->nVertices; i++) GrowBox(b, world ? o->Vertices[i].Calc : o->Vertices[i].Stok);
}

// The pairs (i, j), i < j, of the n objects (null entries allowed) whose contact (Linked) or
// holding of a box centre can succeed, found by their boxes alone, ordered by i then j: every
// other pair fails both tests. The boxes are those of the objects' world vertices.
std::vector<std::pair<int, int>> WorldLinkCandidates(CObject3D* const* objects, int n);

// The sample points from which the PVS build casts its rays out of a source's box, for one of the
// seven directions (-x, +x, +y, -y, +z, -z, none) in that order: along the box's middle line on
// that axis, a quarter as many as the box is long (at least one), the last 0.5 short of the face
// the direction points to; the last direction gives the centre alone.
void PVSSamples(const float* box, int direction, std::vector<CVector>& out);
