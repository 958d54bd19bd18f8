// Border fit of grid meshes: a height field over XZ made tileable without new geometry, the
// profile of its high-x side copied onto its low-x side and that of its high-z side onto its low-z
// side, its four box corners levelled to one height.
#pragma once

class CObject3D;

// One pass, in place, on local positions. E is the longest face edge. The rim (both ends of open
// edges, all corners of a face with one open edge) within 0.25 E of a box side, and every vertex
// within 0.125 E of one, is marked; mode 0 snaps the marked vertices onto the side of their
// quadrant (split by the box's two diagonals). Then the vertices on the box sides (within SMALLF)
// are marked and listed per side, the vertices within 0.25 E of a box corner (in XZ) all move onto
// their corner at the mean height of those vertices, and every other low-x (low-z) vertex takes
// the height and z (x) of the nearest high-x (high-z) vertex, the later of two equally near. The
// side vertices stay selected (tag2); face second tags are cleared, the rebuild flag set. The
// float argument is not read.
void BordersDetectLow(CObject3D* obj, float unused, int mode);
// Eight passes.
void BordersDetect(CObject3D* obj, float unused, int mode);
