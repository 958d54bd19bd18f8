// Midpoint splits of chosen edges: the object rebuilt as SplitEdges2 rebuilds it, with the edges
// a predicate names split in place of those between two tagged vertices.
#pragma once

class CObject3D;

// A new object: o with every edge for which split(a, b, context) is true (a and b its two vertex
// indices, in the face's order) split at its midpoint, each face cut in two, three or four as
// SplitEdges2 cuts it (the same midpoint vertices and faces). The predicate must answer an edge
// alike from both of its faces (either order of its ends).
CObject3D* SplitEdgesWhere(CObject3D* o, bool (*split)(int a, int b, void* context), void* context);
