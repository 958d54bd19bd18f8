// Close-vertex merging, ring selection and level moves: small vertex operations on local
// positions that use the vertex tag as their work mark (0 unmarked). Two positions coincide when
// their squared distance is below SMALLF.
//
// The ring step: for a marked vertex P and a face (a, b, c), the face's "others" are (b, c) when
// P coincides with a, (a, c) when it coincides with b, (a, b) when it coincides with c (tested in
// this order, a later one replacing an earlier one). Faces are visited in index order; only the
// faces with a corner at P's position are looked at (found through a hash of the positions).
#pragma once

class CObject3D;
class CVector;

// Snaps the mesh to a grid from its own edges (no snap when that step is 0 or not finite), pulls
// every border vertex and its nearest vertex (within 100, in a window of the sorted vertices)
// onto their snapped midpoint (group -1 on the border vertex), and leaves face selection mark 1
// on the faces the moves turned over or collapsed, that repeat a neighbour (same winding, a
// window of the sorted faces) or that join coinciding vertices; 0 on the others. Vertices and
// faces are reordered along the longest axis; nothing is deleted. Sets the changed flag.
void MergeClose(CObject3D* obj);
// Each component c becomes step x trunc(c / step); a zero or non-finite step changes nothing.
void magnet(CVector& v, float step);
// Every vertex tag t becomes 1 - t.
void SelectInvert(CObject3D* obj);
// Clears the vertex tags, then marks both ends of every open edge (edge neighbour -1) with their
// own index + 1 (SelectEdges) or 1 (SelectEdgesOne).
void SelectEdges(CObject3D* obj);
void SelectEdgesOne(CObject3D* obj);
// Grows the marked vertices by one ring: the others of every marked vertex take its tag (the
// tags at the start of the call, kept in the vertex selection marks; the last marked vertex in
// index order wins).
void SelectClose(CObject3D* obj);
// The unmarked others of the vertices of tag level get level + 1; returns how many it marked.
int SelectCloseTag(CObject3D* obj, int level);
// Adds amount to coordinate axis (0 x, 1 y, 2 z; another axis changes nothing) of the marked
// vertices.
void MoveSelected(CObject3D* obj, int axis, float amount);
// Moves the unmarked others of the marked vertices along axis by amount times their distance
// from the border vertex their ring grew from (the vertex of index tag - 1): the whole distance
// (mode bit 0 clear) or along the axis (set); mode 2 or more limits the distances to 0.8 x the
// largest. The distances stay in the vertices' scratch value. Returns 1 when it found such a
// vertex, else 0.
int MoveLevel(CObject3D* obj, int axis, float amount, int mode);
