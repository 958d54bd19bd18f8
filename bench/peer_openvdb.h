// OpenVDB's Gaussian filter, the reference of the volume smoothing benchmark, behind plain arrays in
// peer_openvdb.cpp (OpenVDB's headers are slow to compile).
#pragma once

struct VdbDense;

// An n x n x n float grid of the bytes (x fastest) with every voxel active, so that the filter
// reaches the empty voxels beside the solid ones as the ball smoothing does.
VdbDense* VdbMakeDense(const unsigned char* voxels, int n);
// The grid filtered in place by tools::Filter::gaussian of half-width width, once, on one thread.
void VdbGaussian(VdbDense* grid, int width);
// The value at (x, y, z).
float VdbValue(const VdbDense* grid, int x, int y, int z);
void VdbFree(VdbDense* grid);
