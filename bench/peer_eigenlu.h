// The reference of the bone-tree physics benchmark: Eigen's dense PartialPivLU over plain arrays,
// in peer_eigenlu.cpp (its headers are slow to compile and change never).
#pragma once

// Solves the n x n row-major system A x = b by Eigen's partial-pivot LU in floats; returns the
// sum of x (kept live).
double EigenDenseSolve(int n, const float* A, const float* b, float* x);
