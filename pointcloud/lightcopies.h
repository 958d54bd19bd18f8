// Light copies of a mesh for the colour transfer from a reference (pointcloud/colorref.h), which
// works on many small pieces of two meshes at once, and the float images of its bump maps.
// The copies read their source only, so several threads may copy one source at once.
#pragma once

#include "core/maths.h"

class CObject3D;

// Whether the colour transfer also computes a height map per patch and a bump map for its
// atlas: 1 at start; SetBumpOption and the callers set it around a transfer.
extern int CalculateBumpMapColorRef;
// CalculateBumpMapColorRef = 1 when on is not 0 and the left Shift key (TabKeys[329]) is held,
// else 0: bump maps only when the user asks for them.
void SetBumpOption(int on);

// A compact copy holding the faces (texture number, tag, indices renumbered, vertex pointers into
// the copy, local and world normals) and only the vertices they use (local and world positions,
// mapping; group 0). The two boxes are not read.
CObject3D* QuickDup(CObject3D* source, CVector& boxMin, CVector& boxMax);
// The same asking `stop` every 65,536 records: null, with nothing kept, once it says so.
CObject3D* QuickDup(CObject3D* source, CVector& boxMin, CVector& boxMax, bool (*stop)());
// A copy of the faces (indices, vertex pointers, tag, texture number, local and world normals)
// that SHARES the source's vertex array: release it with ReleaseQuickDup2 only.
CObject3D* QuickDup2(CObject3D* source);
// The same for the listed faces of the source only, in list order, each copy carrying its source
// face's index in its lightmap number (nL).
CObject3D* QuickDup2(CObject3D* source, const int* faces, int count);
// The same asking `stop` every 65,536 faces: null, with nothing kept, once it says so.
CObject3D* QuickDup2(CObject3D* source, const int* faces, int count, bool (*stop)());
// Frees a QuickDup2 copy: its face array and the object, never the shared vertices.
void ReleaseQuickDup2(CObject3D* copy);
// A face-less object of the source vertices its grid (source->Grid, GridObject3D::GetList) lists
// in the box queryMin..queryMax, each transformed by m (row vector) into its world position;
// those strictly inside boxMin..boxMax come first with the source's first two 16-bit values (its
// packed colour), `kept` of them (the records after them are not set). The vertex count reads the listed count; the grid is asked for
// at most as many indices as the source has vertices. Without a grid: no vertex.
CObject3D* QuickDup3(CObject3D* source, CMatrix& m, CVector& boxMin, CVector& boxMax, CVector& queryMin,
                     CVector& queryMax, int& kept);
// The same asking `stop` every 65,536 vertices: null, with `kept` 0, once it says so.
CObject3D* QuickDup3(CObject3D* source, CMatrix& m, CVector& boxMin, CVector& boxMax, CVector& queryMin,
                     CVector& queryMax, int& kept, bool (*stop)());

// A new byte image (malloc): 0 where v < lo or v > hi, else trunc((v - lo) / (hi - lo) x 255).
unsigned char* CalcBump(float* values, int width, int height, float lo, float hi);
// A new newWidth x newHeight float image (malloc) of the source sampled at the lower source
// position of each output texel with its right and lower neighbours averaged (2 x 2; the last
// source row averages its two horizontal neighbours), each value truncated toward zero; frees the
// source. Null, the source kept, when a new size is under 2 or the source has no texel.
float* RescaleImageFloat(int width, int height, float* source, int newWidth, int newHeight);
