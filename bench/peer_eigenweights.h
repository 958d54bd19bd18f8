// The reference of the bone weights benchmark: Eigen's sparse adjacency over plain arrays, in
// peer_eigenweights.cpp (its headers are slow to compile and change never).
#pragma once

#include <vector>

// One smoothing pass of four weights a vertex over the mesh's edges: the vertex adjacency built
// from the faces (3 indices each) as a sparse matrix, its product with the n x 4 weights and the
// division by each vertex's degree; returns the sum of the result (kept live).
double EigenSmoothWeights(int vertices, const std::vector<int>& faces, const std::vector<float>& weights,
                          std::vector<float>* out);
