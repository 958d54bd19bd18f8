/*
 * Wraps the caller's bytes as a VTK image without copying, runs marching cubes at one level and
 * returns the size of the surface.
 */
#include "peer_vtk.h"

#include <vtkImageData.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkUnsignedCharArray.h>

VtkIsoResult VtkMarchingCubes(const unsigned char* voxels, int n, double level)
{
    vtkNew<vtkUnsignedCharArray> scalars;
    // Save flag 1: VTK does not free the caller's voxels.
    scalars->SetArray(const_cast<unsigned char*>(voxels), (vtkIdType)n * n * n, 1);
    vtkNew<vtkImageData> image;
    image->SetDimensions(n, n, n);
    image->GetPointData()->SetScalars(scalars);
    vtkNew<vtkMarchingCubes> mc;
    mc->SetInputData(image);
    mc->SetValue(0, level);
    // Every point's scalar would just be the level, so none are stored.
    mc->ComputeScalarsOff();
    mc->Update();
    vtkPolyData* out = mc->GetOutput();
    return {(long long)out->GetNumberOfPolys(), (long long)out->GetNumberOfPoints()};
}
