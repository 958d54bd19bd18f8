// Points the modelling tools' point-cloud hooks (modelling/pointcloudhooks.h) at this library:
// ModelizePointCloud at the grid front end, ReModelizeObjectTriangulate at the re-triangulation
// of a mesh, ICP_FIT_VERTICESSEL at the fit of selected vertices; and the texture lookup of the
// scan fits (POINTCLOUD_TEXTURE_LOOKUP) at the texture slots of the current scene. The program
// calls it at start, after ModellingSceneHooks. The texture tools' two hooks into this library
// (textures/cloudhooks.h) are set here by the work that builds those functions.
#pragma once

void PointCloudHooks();
