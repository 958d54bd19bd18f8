// Splitting objects into parts: connected elements, quadrants grown along coplanar regions,
// groups of touching faces, and one block of faces per texture inside an object.
#pragma once

#include <vector>

class CObject3D;

// The connected elements of o after a weld by position (mapping practically ignored), each a new
// object named "ELEMENTS" with its vertices split by face mapping and its normals recomputed, in
// the order of their numbering. o is left unchanged; nothing when the weld leaves no face.
std::vector<CObject3D*> SplitIntoElements(CObject3D* o);
// The first half of SplitIntoElements: the welded copy of o (each face's corner mappings taken
// from its vertices) with its faces numbered by element, tag 1..*elements in the order of each
// element's first face, nL each face's own index, tag2 0; null when the weld leaves no face.
CObject3D* NumberedElements(CObject3D* o, int* elements);
// The quadrant pieces of o (o unchanged): a copy centred on its box (the offset added to its
// position, rotation cleared), each face put in the x-z quadrant of its centre (x <= 0 and z <= 0
// first, a centre on an axis counting on the negative side) and each coplanar region grown into
// the first quadrant that reaches it; up to four pieces with o's first two state integers.
std::vector<CObject3D*> QuadrantsOf(CObject3D* o);
// Flood-fills face tag t from face f over the faces whose normal is within SMALLF2 of face ref's
// (or whose normal is almost zero), across the edges 0-1, 1-2 then 2-0, depth first.
void TagyCoplanarFaces(CObject3D* o, int f, int ref, int t);
// Index of the first pair (of two integers) whose first integer equals value, or -1.
int getnRT(int value, int* pairs, int count);
// The editor's split commands on the current object of the active kind (added objects when
// TOGGLE_ADDED is set): the pieces are appended after the existing objects and the source goes
// through the scene's delete operation. When the array could not hold every piece after the
// delete, nothing is deleted or added and a message says so.
// One object per connected element after the weld (SplitIntoElements); the selected objects of
// the active kind are deleted (DeleteWorld / DeleteAdded), the pieces become the selection
// (TOGGLE_SELECTION on) and keep the source's second state integer; their first is the weld's
// for a world object, 2 for an added one.
void DissociateElements();
// Object i of the given kind replaced by its quadrant pieces (QuadrantsOf); i becomes the
// current object and is deleted (DeleteWorldSelected / DeleteAddedSelected).
void DetachQuads(int i, int added);
// One object named "DETACH" per group of faces joined through edges that touch by position
// (within SMALLF2), each selected; the current object is deleted (DeleteWorldSelected /
// DeleteAddedSelected).
void DetachAllFacesGroupingSelected();
// Every face's f01, f12, f20 as FaceClose_01, FaceClose_12 and FaceClose_20 give them (the first
// other face, in index order, with an edge running back between positions within SMALLF2),
// found through a cell grid over the corners instead of a scan of every face per edge.
void SetFaceCloseNeighbours(CObject3D* o);
// Reorders the object's faces into one block per texture number in increasing order, each block
// with its own copies of the vertices it uses (morph keys follow their vertices).
void RemodelizeTex(CObject3D* o);
// The same on object i of the world (added when added is non-zero) objects.
void RemodelizeTex(int i, int added);
