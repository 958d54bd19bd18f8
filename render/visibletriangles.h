// The triangles of a large GL-mode buffer that can reach a pixel of the viewport they are drawn
// into. A triangle whose bounding box holds no pixel centre of the viewport gives no fragment, so
// leaving it out of a draw changes no pixel; on the processor rasteriser every triangle handed to a
// draw costs its vertex fetch and set-up, whether it lands on a pixel or not, and a mesh of a
// million faces in view has most of its triangles smaller than a pixel. The draw path hands over
// the matrix its vertex program takes positions through and the index ranges it draws; the kept
// triangles, in their order, go into an index buffer of their own, kept for the next draws with the
// same matrix and viewport (the passes of one frame over the same object).
//
// The boxes are those of the corners as this code projects them, widened by a bound of the
// rounding between this projection and the vertex program's (relative to the terms summed and to
// the distance in front of the eye) plus the rasteriser's snapping; a triangle with a corner on or
// behind the eye plane, or not finite, is kept. The positions and indices are read back from the GL
// buffers when they were uploaded again since the last read: the triangles tested are those the
// draw would fetch.
//
// Threads: main thread only (it reads and makes GL buffers of the current context).
#pragma once

#include "core/matrix.h"

#include <cstdint>

class CVertexBuffer;

// False: every draw goes as it is (the tests and benchmarks compare the two).
extern bool VISIBLE_TRIANGLES;

// Buffers of fewer indices are drawn as they are: the test would cost about what it saves.
constexpr int VISIBLE_TRIANGLES_FROM = 3 * 65536;

// For the draw of the `n` index ranges [first[i], end[i]) of vb (GL mode, triangles) with positions
// taken through a, then b (row vectors: clip coordinates = ((x, y, z, 1) x a) x b, as the vertex
// program computes them; b the identity for a program of one matrix) into the current viewport: true when the compact ranges (outFirst[i], outCount[i], in indices) replace them, their
// index buffer then bound to GL_ELEMENT_ARRAY_BUFFER; false when the draw is to go as it is (a small
// buffer, no processor rasteriser, multisampling, a failed read-back).
bool BindVisibleTriangles(CVertexBuffer* vb, const CMatrix& a, const CMatrix& b, const int32_t* first,
                          const int32_t* end, int n, int32_t* outFirst, int32_t* outCount);

// Frees what the buffer kept for its draws (the GL index buffers too); called by its release.
void ReleaseVisibleTriangles(CVertexBuffer* vb);

// Counts for the tests and benchmarks: the computations made (a cached draw makes none) and the
// triangles they kept and left out.
struct VisibleTriangleCounts {
    int64_t computed = 0, kept = 0, left = 0;
};
extern VisibleTriangleCounts VISIBLE_TRIANGLE_COUNTS;
