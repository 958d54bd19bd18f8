// Gaussian-splat objects (status 88) thinned, cut in four by x-z quadrant or by splat size, and
// turned into plain point clouds, on the slots of the edited scene.
//
// A splat object is read in units of nine consecutive vertices (unit u: vertices 9u to 9u + 8,
// only when the object has more than 8 vertices): the unit's reference point is its vertex 0,
// its size terms the local normals of its vertices 0, 3 and 6, and all nine vertices take the
// same tag. Vertices after the last whole unit are not read and keep their tags.
//
// The splits need three free slots of the array they fill (8192 each); without them they change
// nothing and give a = b = c = -1.
#pragma once

class CObject3D;

// Added object n keeps its units with the largest keys (opacity x largest normal component of
// vertex 0): trunc((1 - percent / 100) x units) of them; the rest goes. The new object takes slot
// n; with nothing kept it is empty.
void DecimateSplats(int n, int percent);
// Added object n cut by the x-z quadrant of each unit's reference point about the box's centre
// (1: x and z below, 2: x above, 3: z above, 4: both at or above); quarter 1 takes slot n,
// quarters 2 to 4 the three next added slots a, b, c.
void SplitQuarter(int n, int& a, int& b, int& c);
// The same by size class: m, the mean of the largest normal components of a unit's vertices 0, 3
// and 6; class 1 above 2 t2, 2 above t2, 3 above t1, 4 up to t1.
void SplitScale(int n, int& a, int& b, int& c, float t1, float t2);
// World object n, a point cloud, cut by the x-z quadrant of each vertex into four vertex-only
// objects (DupSelVertices) in slot n and the three next world slots.
void SplitQuarterPointCloud(int n, int& a, int& b, int& c);
// A copy without faces, each unit's nine vertices spread along its three axes (scaled by 0.65)
// and three midpoints, named "POINT CLOUD", status 0, appended to the world objects (nothing when
// no world slot is free). object is unchanged.
void ConvertSplatsToPointCloud(CObject3D* object);
// A new object of the vertices whose tag is t, in order, whole, and no faces; placed like the
// source, named its name followed by t (cut to the field), with its status and group.
CObject3D* DupSelVertices(CObject3D* object, int t);
