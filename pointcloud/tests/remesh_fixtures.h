// Clouds as objects, object disposal and the measures of a reconstruction for the remesher tests.
#pragma once

#include "cloud_fixtures.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/kdtree.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

struct ObjectDeleter {
    void operator()(CObject3D* o) const
    {
        if (o) o->Free();
        delete o;
    }
};
using ObjectPtr = std::unique_ptr<CObject3D, ObjectDeleter>;

// A cloud object: white vertices with the given normals (zero when none).
inline ObjectPtr CloudObject(const std::vector<float>& points, const std::vector<float>& normals)
{
    ObjectPtr o(new CObject3D());
    const int n = (int)(points.size() / 3);
    o->Init(n, 0);
    for (int i = 0; i < n; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok.Init(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
        if (normals.empty()) v.Norm.Init(0, 0, 0);
        else v.Norm.Init(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        v.Diffuse.Init(1, 1, 1, 1);
    }
    return o;
}

// Mean distance from each point to its nearest other point.
inline double MeanSpacing(std::vector<float> points)
{
    kdtree::KDTreeArray a{points.data(), (int32_t)(points.size() / 3), 3};
    kdtree::KDTree tree(a, false, -1);
    kdtree::KDTreeResultVector res(2);
    double s = 0;
    for (int i = 0; i < a.count; i++) {
        // The point itself and its nearest other point.
        tree.n_nearest(&points[3 * (size_t)i], 2, res);
        if (res.len == 2) s += std::sqrt(std::max(res.items[0].dist2, res.items[1].dist2));
    }
    return s / a.count;
}

// Share of the mesh's faces whose normal points the way of the normal of the input point
// nearest their centre.
inline double NormalAgreement(const CObject3D* mesh, std::vector<float> points, const std::vector<float>& normals)
{
    kdtree::KDTreeArray a{points.data(), (int32_t)(points.size() / 3), 3};
    kdtree::KDTree tree(a, false, -1);
    kdtree::KDTreeResultVector res(1);
    int agree = 0;
    for (int j = 0; j < mesh->nFaces; j++) {
        const CFace& f = mesh->Faces[j];
        const CVector& p0 = mesh->Vertices[f.v0].Stok;
        const CVector& p1 = mesh->Vertices[f.v1].Stok;
        const CVector& p2 = mesh->Vertices[f.v2].Stok;
        const float c[3] = {(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3};
        tree.n_nearest(c, 1, res);
        if (!res.len) continue;
        const float* n = &normals[3 * (size_t)res.items[0].idx];
        // The system's face normal: (p2 - p0) x (p1 - p0).
        const CVector fn = vcross(vsub(p2, p0), vsub(p1, p0));
        agree += fn.x * n[0] + fn.y * n[1] + fn.z * n[2] > 0;
    }
    return mesh->nFaces ? (double)agree / mesh->nFaces : 0.0;
}

// Every directed edge in exactly one face and its reverse in one other: closed and consistent.
inline bool ClosedConsistent(const CObject3D* o)
{
    std::vector<std::pair<int, int>> e;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        e.push_back({f.v0, f.v1});
        e.push_back({f.v1, f.v2});
        e.push_back({f.v2, f.v0});
    }
    std::sort(e.begin(), e.end());
    if (std::adjacent_find(e.begin(), e.end()) != e.end()) return false;
    for (const auto& d : e)
        if (!std::binary_search(e.begin(), e.end(), std::make_pair(d.second, d.first))) return false;
    return true;
}
