// The reference of the morph compilation benchmark: four-weight linear blend skinning of every
// vertex for a series of keys with Eigen's fixed-size matrix products over plain arrays, in
// peer_eigenskin.cpp (its headers are slow to compile and change never).
#pragma once

#include <vector>

// For each key k (palettes[k]: `bones` row-major 4 x 4 matrices, row vectors, translation in
// row 3), every position (3 floats a vertex) skinned by its four bone indices and weights into
// out[k] (3 floats a vertex); returns the sum of the results (kept live).
double EigenSkinKeys(const std::vector<float>& positions, const std::vector<int>& indices, const std::vector<float>& weights,
                     const std::vector<std::vector<float>>& palettes, int bones, std::vector<std::vector<float>>* out);
