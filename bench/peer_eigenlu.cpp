/*
 * Maps the caller's arrays in place, factorises a copy of the matrix and writes the solution into
 * x.
 */
#include "peer_eigenlu.h"

#include <Eigen/Dense>

double EigenDenseSolve(int n, const float* A, const float* b, float* x) {
    const Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> M(A, n, n);
    const Eigen::Map<const Eigen::VectorXf> B(b, n);
    Eigen::Map<Eigen::VectorXf> X(x, n);
    // A must be invertible; this decomposition doesn't test for it.
    X = Eigen::PartialPivLU<Eigen::MatrixXf>(M).solve(B);
    return (double)X.sum();
}
