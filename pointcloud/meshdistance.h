// Distances from points to the nearest face of a mesh (local positions): how closely a
// reconstruction follows the cloud it came from.
#pragma once

#include "core/vector.h"

#include <vector>

class CObject3D;

// The distance from each point (3 floats a point) to the nearest face of the mesh; empty when
// the mesh has no face.
std::vector<float> PointsToMeshDistances(const std::vector<float>& points, const CObject3D* mesh);
// The nearest face of the mesh to each point, the nearest point on it and the distance; empty
// when the mesh has no face.
struct MeshNearest {
    int face;
    CVector point;
    float distance;
};
std::vector<MeshNearest> PointsToMeshNearest(const std::vector<float>& points, const CObject3D* mesh);
// Root mean square of those distances (0 for no point; -1 when the mesh has no face).
double PointsToMeshRMS(const std::vector<float>& points, const CObject3D* mesh);
