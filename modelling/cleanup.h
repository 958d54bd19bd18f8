// Mesh repairs after operations that can leave invalid coordinates.
#pragma once

class CObject3D;

// Zeroes NaN mapping coordinates and removes the faces that use a vertex with a NaN position
// (vertices no kept face uses go with them; morph keys follow the kept vertices); NaN position
// and rotation components of the object become 0. When no face would be left the object keeps
// its arrays. Afterwards every vertex tag is 1 (0 for a NaN position) and every face tag 1 (0
// for a face with such a corner). Returns 1 when it found anything to repair, else 0.
int CleanNaN(CObject3D* object);
// The same asking stop (when not null) as it scans the records: once it answered true, returns -1
// with the arrays, the position and the rotation as they were (the tags and the mapping
// coordinates it had already come to set or zeroed).
int CleanNaN(CObject3D* object, bool (*stop)());

// Removes the vertices that no face uses, in place, keeping the others in order (morph keys
// follow them): every kept vertex ends with group 1 and its new index in its tag. Sets the
// changed flag and returns the object. An object without faces (a point cloud) is left as it is.
CObject3D* CleanVertices(CObject3D* object);
