// Finishing of reconstructed objects: a fresh texture from the vertex colours carried back onto
// the object's own faces, and the removal of faces that cross faces met earlier.
#pragma once

class CObject3D;

// The object's vertices re-triangulated into a mesh textured from their colours (the
// re-triangulation at 20 cells, texture mode 3), that mesh's mapping projected onto the object's
// faces (20 probing cells), and every face given its texture. Nothing changes when the
// re-triangulation makes no face. Sets the changed flag.
void ReTexturageMappingDelaunay(CObject3D* object);
// A new object holding the faces that no earlier face (in face order) crosses with one of its
// edges; a face dropped so no longer drops others; faces in one plane, or sharing only an edge or
// a corner, never cross. The object's world positions are computed and its face tags overwritten.
// The caller owns the result.
CObject3D* SuppressRedondant(CObject3D* object);
