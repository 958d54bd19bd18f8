// The voxel grid of a cloud's local positions shared by the normal orientation and the clean-up
// selections (see voxelnormals.h for its layout).
#pragma once

#include "core/vector.h"

#include <algorithm>
#include <cmath>

class CObject3D;

inline bool VoxelFinite(const CVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

struct VoxelGrid {
    CVector min, max;
    long long nx = 0, ny = 0, nz = 0;
    long long cells() const { return nx * ny * nz; }
};

inline long long VoxelAxis(float v, float lo, float hi, long long n)
{
    const long long i = (long long)((v - lo) * (float)(n - 1) / (hi - lo));
    return std::min(std::max(i, 0LL), n - 1);
}

inline void VoxelCellOf(const VoxelGrid& g, const CVector& p, long long& ix, long long& iy, long long& iz)
{
    ix = VoxelAxis(p.x, g.min.x, g.max.x, g.nx);
    iy = VoxelAxis(p.y, g.min.y, g.max.y, g.ny);
    iz = VoxelAxis(p.z, g.min.z, g.max.z, g.nz);
}

inline long long VoxelLinear(const VoxelGrid& g, long long ix, long long iy, long long iz) { return (ix * g.ny + iy) * g.nz + iz; }


// Radius from the cloud's finite vertices, bounds widened over them and over the extra surface's
// vertices, then the margin; false for a cloud without extent.
bool BuildVoxelGrid(const CObject3D* cloud, const CObject3D* extra, int N, VoxelGrid& g);

