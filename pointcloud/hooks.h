// Points the modelling tools' point-cloud hooks (modelling/pointcloudhooks.h) at this library:
// ModelizePointCloud at the grid front end, ReModelizeObjectTriangulate at the re-triangulation
// of a mesh, ICP_FIT_VERTICESSEL at the fit of selected vertices; and the texture lookup of the
// scan fits (POINTCLOUD_TEXTURE_LOOKUP) at the texture slots of the current scene. The program
// calls it at start, after ModellingSceneHooks. Of the texture tools' hooks into this library
// (textures/cloudhooks.h), GenerateTextureFromVerticesColorRefTotal and
// GenerateTextureFromStackColorRefTotal are the bakes by face groups and for layered objects
// (pointcloud/facegroupbake.h); ModelizePointCloudSLAMBasic the point squares
// (pointcloud/pointsquares.h).
#pragma once

void PointCloudHooks();
