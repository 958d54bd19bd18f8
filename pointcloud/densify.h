// Densifying a selection of cloud points.
#pragma once

class CObject3D;

// At most this many vertices are added by one call; larger selections are refused unchanged.
constexpr long long DENSIFY_MAX_NEW_VERTICES = 16777216;

// The new-vertex count for K selected vertices: pairs (i, j) with i = 0, step, 2 step, ... and
// j = i + 1, i + 1 + step, ... below K. Computed in 64 bits; 0 for step below 1.
long long DensifyNewVertexCount(long long K, int step);
// Appends, for each such pair of selected vertices (index order), a copy of the first with the
// midpoint position, the mean colour and the normalised normal sum (zero stays zero), and to each
// morph key the same midpoint and normal sum of the two keyed vertices; the faces keep their
// corners (their pointers follow the new array). Sets Modified. Returns false (object unchanged) for a step below 1 or more than
// DENSIFY_MAX_NEW_VERTICES new vertices.
bool PopulateAddVerticesPC(CObject3D* object, int step);
