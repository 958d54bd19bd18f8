// The grid front triangulation: the cell vertices are joined by growing fronts from seed edges
// whose triangle has an empty circumscribed sphere; every open edge is closed by the
// neighbouring vertex giving the best triangle under an emptiness test, an angle limit and
// agreement with the point normals. The faces face away from the point normals.
#pragma once

class CGenerator;
class CObject3D;
struct CloudGrid;
class EdgeListD;

// Joins the builder's vertices (made by CloudGridVertices, whose cells hold their indices) and
// cleans the raw triangles (DelaunayDoublesCorrections, CompleteEdgesFaces four times). Null
// when no face survives. Stops adding faces when the builder is full.
CObject3D* GridFrontTriangulate(CGenerator& builder, CloudGrid& g, EdgeListD& edges);
