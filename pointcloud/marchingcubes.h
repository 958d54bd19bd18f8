// Marching cubes over a point cloud: the points dropped into an n x n x n voxel grid over the
// cloud's widened box, each occupied voxel carrying the mean direction of its normals, and the
// iso-surface around the occupied voxels kept where the directions face it. The quick,
// watertight remesher of the point-cloud menu: at quality 0 the inside of a closed shell of
// voxels is filled and the directions choose whole pieces of the surface, so the result is
// closed (every edge in two faces); the finer qualities filter triangle by triangle.
#pragma once

class CObject3D;

// Voxels per side for the qualities 0 to 5.
extern const int MARCHING_CUBES_RESOLUTION[6];

// quality 0 to 5 (30, 60, 80, 110, 150, 200 voxels a side). textureMode 0: none; 666: colours
// projected with the result placed like the cloud and its winding reversed; other: colours
// projected in the cloud's frame. Returns a new object (null only when the editor's command is
// cancelled, pointcloud/cancel.h); a quality outside 0 to 5 or
// a cloud whose box has no size ("The Point Cloud is not enough defined.") gives a copy of the
// cloud. The cloud's world positions and normals become its local ones. One call at a time
// (RemeshLock).
CObject3D* MarchingCubesPointCloud(CObject3D* cloud, int quality, int textureMode);
