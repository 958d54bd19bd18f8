/*
 * Replaces each vertex's four weights by an average over its neighbours, written as a sparse
 * product: A holds the edges, and A * W sums the neighbours' rows.
 */
#include "peer_eigenweights.h"

#include <Eigen/Sparse>

double EigenSmoothWeights(int vertices, const std::vector<int>& faces, const std::vector<float>& weights,
                          std::vector<float>* out)
{
    std::vector<Eigen::Triplet<float>> t;
    // Three indices make six triplets, each edge in both directions.
    t.reserve(faces.size() * 2);
    for (size_t f = 0; f + 2 < faces.size(); f += 3)
        for (int k = 0; k < 3; k++) {
            t.emplace_back(faces[f + (size_t)k], faces[f + (size_t)(k + 1) % 3], 1.0f);
            t.emplace_back(faces[f + (size_t)(k + 1) % 3], faces[f + (size_t)k], 1.0f);
        }
    Eigen::SparseMatrix<float, Eigen::RowMajor> A(vertices, vertices);
    // Repeated entries are summed, so a neighbour across an edge shared by two faces counts twice.
    // The degree below sums the same entries, which keeps the average consistent.
    A.setFromTriplets(t.begin(), t.end());
    Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, 4, Eigen::RowMajor>> W(weights.data(), vertices, 4);
    Eigen::Matrix<float, Eigen::Dynamic, 4, Eigen::RowMajor> S = A * W;
    Eigen::VectorXf degree = A * Eigen::VectorXf::Ones(vertices);
    for (int v = 0; v < vertices; v++)
        if (degree[v] > 0) S.row(v) /= degree[v];
    out->assign(S.data(), S.data() + (size_t)vertices * 4);
    return (double)S.sum();
}
