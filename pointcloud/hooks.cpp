#include "pointcloud/hooks.h"

#include "modelling/pointcloudhooks.h"
#include "pointcloud/meshingfrontends.h"
#include "pointcloud/retriangulate.h"

void PointCloudHooks()
{
    ModelizePointCloud = ModelizePointCloudGrid;
    ReModelizeObjectTriangulate = ReModelizeObjectTriangulateMesh;
}
