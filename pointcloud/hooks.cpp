#include "pointcloud/hooks.h"

#include "modelling/pointcloudhooks.h"
#include "pointcloud/meshingfrontends.h"

void PointCloudHooks() { ModelizePointCloud = ModelizePointCloudGrid; }
