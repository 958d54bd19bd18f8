// Faces of an object cut by a plane, or by the prisms standing on a cutter's tagged faces: the
// pieces inside kept, as a new object in world coordinates (the caller frees it).
//
// Both read world positions (Calc) and the vertices' mapping. The result's vertices are the
// corners its faces use, each once per piece (the cut points of an edge shared by two faces are
// one vertex), local and world positions both at the world position, white, mapping interpolated
// along the cut edges; faces keep their texture numbers, marks cleared, normals computed. Pieces
// whose corners fall together (no area) are dropped. The work grows with the cut: there is no
// fixed capacity.
#pragma once

#include <vector>

class CObject3D;

// Every face of o cut by the plane a x + b y + c z + d = 0 (o's world positions made first with
// Calculate), the pieces whose centre lies where the plane expression is positive kept (a face
// lying on the plane is left out). Null when nothing is kept (o without faces included).
CObject3D* CutByPlaneSelectedFaces(CObject3D* o, float a, float b, float c, float d);
// The part of o inside the union of the infinite prisms standing on the cutter's faces of tag 1:
// one prism per face, its sides through the face's edges along the face's normal (the normal of
// its winding, (p2 - p0) x (p1 - p0)), a point on a side inside. When exactly two faces are
// tagged, coplanar (normals' dot above 1 - SMALLF), sharing an edge run the opposite ways and
// making a convex quad, they stand one quad prism, so that the piece has no seam along the
// diagonal. Each prism cuts the whole of o, and its piece is appended: parts inside two prisms
// come twice. Neither input is changed. Null when no face is tagged or nothing is inside.
CObject3D* CutByObjSelectedFaces(CObject3D* o, CObject3D* cutter);
// The same with one prism per tagged face, never a quad.
CObject3D* CutByObjSelectedFacesQuad(CObject3D* o, CObject3D* cutter);
// The largest local y of o's vertices; -10000 without vertices.
float MaxYObj(CObject3D* o);
// The face of tag 1 of `faces` other than f, not marked in `done`, whose winding normal's dot with
// f's is above 1 - SMALLF and which holds one of f's edges (tried v0-v1, v1-v2, v2-v0) run the
// opposite way, by vertex index: its index, with the edge (0, 1, 2) and its third corner (a vertex
// of `faces`); -1 when there is none.
int QuadPartner(CObject3D* faces, int f, const std::vector<char>& done, int& edge, int& corner);
