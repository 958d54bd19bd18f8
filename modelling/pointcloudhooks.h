// Point-cloud services the modelling tools call, which the point-cloud library above sets when
// the program starts (PointCloudHooks, pointcloud/hooks.h). Until then each is null and the
// callers do without: no fit, no remeshing.
#pragma once

#include "core/matrix.h"

class CObject3D;

// The transform that best moves a's selected vertices (calculated positions, both objects
// calculated from their placement first) onto b's by iterative closest points; the identity when
// either has no selected vertex. Null: FitFromSelectedVertices fits with the identity (logged).
extern CMatrix (*ICP_FIT_VERTICESSEL)(CObject3D* a, CObject3D* b);
// A new remeshed copy of an object (the collision copies of objects of 5,001 faces or more).
// Null: the physics-guided moves collide with a plain copy.
extern CObject3D* (*ReModelizeObjectTriangulate)(CObject3D* obj, int a, int b, int c);
// A new mesh built from the object's vertices taken as a point cloud; the object is unchanged.
// Null: an object without faces cannot be boxed (UnsetFromOrientedBox with a tree, logged).
extern CObject3D* (*ModelizePointCloud)(CObject3D* obj, int a, int b);
