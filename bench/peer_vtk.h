// VTK's vtkMarchingCubes, the reference of the volume benchmark, behind plain arrays in
// peer_vtk.cpp (VTK's headers are slow to compile): one iso-surface of a byte volume.
#pragma once

struct VtkIsoResult {
    long long triangles;
    long long points;
};

// The iso-surface at level of n x n x n bytes (x fastest), with point normals as VTK computes them
// by default; the volume is read in place.
VtkIsoResult VtkMarchingCubes(const unsigned char* voxels, int n, double level);
