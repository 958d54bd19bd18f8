// Normals of a cloud estimated from its points.
#pragma once

class CObject3D;

// A normal for every vertex from its 5 nearest vertices (least-squares plane over a k-d tree of
// the local positions), normalised, into the local normal (mode 1: the world normal, the local
// one kept); then every face's local normal becomes the normalised sum of its corners' local
// normals. Its side is left to the orientations (pointcloud/voxelnormals.h): negating the x
// component beyond x = 0 and the z component beyond z = 0 turned the normals off their planes
// (30.9 degrees off on kitten.xyz against 1.9 without).
void ICP_COMPUTE_NORMALS(CObject3D* object, int mode);
