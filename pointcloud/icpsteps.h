// Pieces shared by the fitters of icp.cpp and icpconstrained.cpp (not part of the fitters'
// interface).
#pragma once

#include "pointcloud/icp.h"

// True when every element is finite.
bool IcpFinite(const Matrix& M);
// Solves the normal equations AtA x = Atb (x holds Atb on entry); false, x undefined, when the
// system is singular or its solution not finite.
bool IcpSolveNormal(const Matrix& AtA, Matrix& x);
// R <- Rd R, t <- Rd t + td; returns max(|Rd - I|, |td|), or 0 (nothing applied) when the
// increment is not finite.
float IcpApplyIncrement(const Matrix& Rd, const Matrix& td, Matrix& R, Matrix& t);
// The nearest model point of q (the fitter's dimension of floats).
bool IcpNearest(const Icp& icp, const float* q, int& index, float& dist2);
// One point-to-plane step over the inliers; template point i at T + i * stride; normals of dim
// floats per model point. 0 (R and t unchanged) when the system has no solution.
float IcpPlaneStep(Icp& icp, const float* normals, const float* T, int stride, int dim, Matrix& R,
                   Matrix& t);
// Inliers within plane distance indist; mean plane distance of the inliers.
void IcpPlaneInliers(Icp& icp, const float* normals, const float* T, int N, int stride, int dim,
                     const Matrix& R, const Matrix& t, float indist);
float IcpPlaneResidual(Icp& icp, const float* normals, const float* T, int stride, int dim,
                       const Matrix& R, const Matrix& t);
// Normals of dim floats per model point from k neighbours (calloc; zeros when k < 1); null
// without a tree. One normal: the direction of least spread of the neighbourhood.
float* IcpComputeNormals(const Icp& icp, int k, int dim);
void IcpComputeNormal(const Icp& icp, const kdtree::KDTreeResultVector& neighbours, float* out, int dim);
