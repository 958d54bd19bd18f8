// Points the modelling tools' point-cloud hooks (modelling/pointcloudhooks.h) at this library:
// ModelizePointCloud at the grid front end. The program calls it at start, after
// ModellingSceneHooks.
#pragma once

void PointCloudHooks();
