// Bend binding of a copy laid on a region of faces: every vertex of the copy is tied to the
// region's border edges it lies beyond, so that the copy can be folded over them.
#pragma once

class CObject3D;

// Border edges the bend table holds (EFQMs entries 1 to 127); later border edges are not bound.
constexpr int BEND_EDGES_MAX = 127;

// Binds the vertices of copy (world positions) to the border edges of target's faces whose tag
// equals tag (edges of those faces not shared with another of them). EFQMs entries 0..127 are
// reset to the identity; entry k (from 1) turns points by -125 degrees about the k-th border edge
// line, folding them away from the side of the region the copy stands on. Every copy vertex gets
// pair 0 = (0, 1) and, for its nearest border edge and the second nearest when that one is less
// than 1.5 times as far, a pair (entry, min(distance beyond the edge / EFCBOSF, 1)) when it lies
// beyond that edge; the weights are then divided by their sum. Weights go into the vertex's four
// colour floats, entries into its four 16-bit values, the pair count into its tag. Returns the
// number of border edges bound.
int EdgesForCutByObjSelectedFacesTag(CObject3D* copy, CObject3D* target, int tag);
