// The references of the point-cloud benchmark (nanoflann's k-d tree, Eigen's algebra) behind plain
// arrays, in peer_pointcloud.cpp: their headers are slow to compile and change never.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Points are packed 3 floats a point.
void NanoflannBuild(benchmark::State& state, const std::vector<float>& points);
void NanoflannQuery(benchmark::State& state, const std::vector<float>& points, const std::vector<float>& queries, int k);

// Rigid ICP of tmpl onto model for `steps` steps (no early stop): nanoflann for the nearest points,
// Eigen's SVD (point to point) or its 6 x 6 solve (point to plane, the model's normals).
void IcpReference(benchmark::State& state, const std::vector<float>& model, const std::vector<float>& tmpl,
                  const std::vector<float>& normals, int steps, bool plane);

// The vertices with a neighbour of opposed normal (dot below -0.9) within radius, found by
// nanoflann's radius search over all points (the tree built inside): 1 selected, 0 not.
void NanoflannOpposedNormals(const std::vector<float>& points, const std::vector<float>& normals, float radius,
                             std::vector<char>& selected);
