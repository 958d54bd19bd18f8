// Recast's navigation-mesh build and Detour's path query, the references of the navigation
// benchmark, behind plain arrays in peer_recast.cpp. Coordinates have y up.
#pragma once

struct PeerNavMesh;

// The whole build of a triangle mesh (xyz per vertex, three indices per triangle): voxels of
// `cell` across and `cell / 2` high, walkable up to 45 degrees, regions, contours, polygons of
// up to 6 sides, the detail mesh and Detour's mesh and query. Null when a stage fails; polygons
// gets the polygon count.
PeerNavMesh* PeerNavMeshBuild(const float* vertices, int nv, const int* triangles, int nt, float cell, int* polygons);
void PeerNavMeshFree(PeerNavMesh* m);
// One whole query: the polygons nearest to start and goal, the polygon path between them and the
// straight path through it. The straight path's point count (0: no way), its length in length.
int PeerNavMeshPath(PeerNavMesh* m, const float* start, const float* goal, float* length);
