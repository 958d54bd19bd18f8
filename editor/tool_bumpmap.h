// The shape of an object as a height map: seen from below along its y axis, its local box fitted
// to width x height pixels, each pixel the height of the lowest surface there as one byte (255
// at the bottom of the box, 0 at its top). The texture list's action CreateBumpFromObject
// (editor/texturelist.h) makes it a bump slot's heights. Any thread (a renderer of its own).
#pragma once

class CObject3D;

// A new width x height buffer (malloc, the caller's), row 0 first; null for a missing object or
// a size the processor rasteriser cannot hold. Pixels no face covers are 0; an object without
// extent along x or z gives a flat map of 0, one without extent along y puts every face at the
// bottom (255). The faces' winding does not matter.
unsigned char* CreateBumpMapFromObject(CObject3D* object, int width, int height);
