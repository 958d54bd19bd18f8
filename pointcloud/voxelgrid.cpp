#include "pointcloud/voxelgrid.h"

#include "pointcloud/cloudselect.h"

#include "mesh/object3d.h"

#include <algorithm>

// Radius from the cloud's finite vertices, bounds widened over them and over the extra surface's
// vertices, then the margin; false for a cloud without extent.
bool BuildVoxelGrid(const CObject3D* cloud, const CObject3D* extra, int N, VoxelGrid& g)
{
    float r2 = 0.0f;
    CVector mn, mx;
    mn.Init(10000000.0f, 10000000.0f, 10000000.0f);
    mx.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    auto widen = [&](const CVector& p) {
        mn.Init(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx.Init(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    };
    bool any = false;
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVector& p = cloud->Vertices[i].Stok;
        if (!VoxelFinite(p)) continue;
        any = true;
        r2 = std::max(r2, p.x * p.x + p.y * p.y + p.z * p.z);
        widen(p);
    }
    if (!any || !(r2 > 0.0f)) return false;
    if (extra)
        for (int i = 0; i < extra->nVertices; i++)
            if (VoxelFinite(extra->Vertices[i].Stok)) widen(extra->Vertices[i].Stok);
    const float m = 0.1f * std::sqrt(r2);
    g.min.Init(mn.x - m, mn.y - m, mn.z - m);
    g.max.Init(mx.x + m, mx.y + m, mx.z + m);
    const float e[3] = {g.max.x - g.min.x, g.max.y - g.min.y, g.max.z - g.min.z};
    if (!(e[0] > 0.0f && e[1] > 0.0f && e[2] > 0.0f) || !std::isfinite(e[0] + e[1] + e[2])) return false;
    // Strict tests: with x and y tied for the smallest extent, z gets the N cells.
    int s = 2;
    if (e[0] < e[1] && e[0] < e[2]) s = 0;
    else if (e[1] < e[0] && e[1] < e[2]) s = 1;
    const float inv = 1.0f / e[s];
    double n[3];
    for (int k = 0; k < 3; k++) {
        n[k] = k == s ? (double)N : (double)(long long)std::min(e[k] * (float)N * inv, 1e9f);
        if (n[k] < 1.0) n[k] = 1.0;
    }
    const double total = n[0] * n[1] * n[2];
    if (total > (double)CLOUDSELECT_MAX_CELLS) {
        const double f = std::cbrt((double)CLOUDSELECT_MAX_CELLS / total);
        for (double& c : n) c = std::max(1.0, std::floor(c * f));
    }
    g.nx = (long long)n[0];
    g.ny = (long long)n[1];
    g.nz = (long long)n[2];
    return true;
}

