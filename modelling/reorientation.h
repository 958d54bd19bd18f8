// Re-orientation of an object along the principal axes of its mesh: the mesh baked into world
// coordinates, centred on its mean, and turned so that its oriented box's longest axis becomes
// local x, the placement taking over the rest.
#pragma once

class CObject3D;

// The object's world positions (its placement folded in) become its mesh, centred on the mean of
// its vertices, which becomes its position; the axes of the oriented box round its faces
// (CPOBGenerator::POBFrom2, tag 0, depth 0), longest first in their cyclic order (a later axis
// wins a tie, so three equal extents give (a2, a0, a1)), become local x, y and z, the third
// turned over when the three would make a mirrored frame; the rotation is that frame's Euler
// angles in degrees. Every vertex keeps its world position. Face tags are cleared, normals
// recomputed, the rebuild flag set. An object without faces is only baked and centred.
void OrientationHighVertical(CObject3D* object);
