// Points the modelling tools' point-cloud hooks (modelling/pointcloudhooks.h) at this library:
// ModelizePointCloud at the grid front end, ReModelizeObjectTriangulate at the re-triangulation
// of a mesh. The program calls it at start, after
// ModellingSceneHooks.
#pragma once

void PointCloudHooks();
