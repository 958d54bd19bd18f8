// CGAL's surface reconstructions from points (advancing front, and scale space with jet
// smoothing and the advancing-front mesher) and its normal estimation, behind plain arrays: their headers take minutes to
// compile, so they stay in peer_cgalrecon.cpp.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// A triangle mesh: 3 floats a vertex, 3 indices a face.
struct PeerReconMesh {
    std::vector<float> xyz;
    std::vector<int> tri;
};

// Times CGAL's advancing-front reconstruction of the points (3 floats each); the last result in
// out; counter "faces".
void CgalAdvancingFront(benchmark::State& state, const std::vector<float>& points, PeerReconMesh& out);
// Times CGAL's scale-space reconstruction (4 jet-smoothing iterations, advancing-front mesher);
// the last result in out; counter "faces".
void CgalScaleSpace(benchmark::State& state, const std::vector<float>& points, PeerReconMesh& out);
// Times CGAL's normal estimation (pca_estimate_normals) and orientation (mst_orient_normals),
// both over the k nearest points; the normals (3 floats a point, unit, oriented or, for the
// points the orientation leaves out, as estimated) in normals.
void CgalPcaMstNormals(benchmark::State& state, const std::vector<float>& points, int k, std::vector<float>& normals);
