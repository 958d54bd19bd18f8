// Entry points of the point-cloud library, which sits above the texture tools: pointcloud/'s
// PointCloudHooks() sets them when the program starts. While null, the bone star impostors are
// left untextured and the oriented point-cloud boxes have no mesh to fit.
#pragma once

class CObject3D;

// Gives `object` a new texture atlas in a free scene slot, rendered per face group from the
// colours of `reference`, and sets its mapping and texture numbers; `size` scales the group
// images. Returns the slot, or -1 when no texture was made.
extern int (*GenerateTextureFromVerticesColorRefTotal)(CObject3D* object, CObject3D* reference, int size);
// Gives a sprite stack (`stack`, ai/pobnav.h) a texture of `size` pixels in a free scene slot,
// one image of `slice` pixels a quad, painted from `reference` (with its normals when `normals`).
// Returns the slot of the normal atlas with `normals`, else the colour atlas's; -1 when none.
extern int (*GenerateTextureFromStackColorRefTotal)(CObject3D* stack, CObject3D* reference, int size, int slice,
                                                     int normals);
// A new mesh over the cloud's tagged points (rows of points joined by quads); the caller frees it.
extern CObject3D* (*ModelizePointCloudSLAMBasic)(CObject3D* cloud);
