// Transforms of what the editor works on: the current world or added object, the selected
// objects, the selected vertices, the current plant, the selected light or the current bone
// tree, chosen by the editor's mode switches (tested in the order each operation gives:
// TOGGLE_TREEEDIT, TOGGLE_GREEN, TOGGLE_AMPOULES == 1, TOGGLE_SELECTION, TOGGLE_ADDED and the
// scene's vertex-selection mode). The gizmo calls them every frame with that frame's deltas; the
// caller takes the undo snapshot. They change objects, trees, plants and lights in place, allocate
// nothing and set the changed flag of every object whose vertices, rotation or scale change (a
// pure move of the position does not). A metaball object (kind 666 or 667) that changes sets
// CALC_METABALLS where said.
//
// Grow factor of an extent e by a distance d: (e + d) / e when e > SMALLF2, else 1: a drag of d
// grows the largest coordinate on that axis by d.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class CObject3D;
class CTree;

// Moves (halved while the left Shift key is held) the current plant, the selected light, the
// current tree's pivots or the current object; in added-objects mode the added objects linked
// under it (ZOR::TagAddedLink) move along, each once.
void MoveSelectedWO(float dx, float dy, float dz);
// Tree mode: adds the angles to the current tree's rotation. Vertex-selection mode: turns the
// selected vertices about their centroid. Added objects: (a, b, c) is a rotation vector (length
// the angle in degrees, in the object's frame unless the key of code 18 is held) turning the
// object about its position, or about the pivot its parent's link record stores for it, with its
// linked children. World objects: adds the angles to the rotation.
void RotSelectedWO(float a, float b, float c);
// All selected objects (added, or world objects without tree) turned about the centre of their
// world box. RotSelectedWOs with Return held bakes the rotation into the vertices (rotation 0).
void RotSelectedWOs(float a, float b, float c);
void RotSelectedWOs2(float a, float b, float c);
// Light mode: the selected light's attenuation times dx dy dz. Otherwise the current object
// grown along x, y, z by the distances (a metaball object uniformly), with its attached object,
// its node pivots (twice, as the node table lists the tree's nodes) and its tree.
void ScaleSelectedWO(float dx, float dy, float dz);
// Grows a clearly elongated current object (longest principal half axis over 1.2 times the
// others) along its principal axes; a world object with a tree is refused.
void ScaleSelectedWOJacobi(float dx, float dy, float dz);
// One object of a selection whose extents and centre the caller gives: grown by the grow
// factors of the selection's extents and moved away from the centre (Return held: only moved).
// Tree mode: the tree's pivots grown by the factors of their own extents.
void ScaleSelectedWOmultiXYZ(float dx, float dy, float dz, float ex, float ey, float ez, CVector centre);
// The same measuring the object's own extents; a metaball object grows uniformly in place.
void ScaleSelectedWOmulti(float dx, float dy, float dz, CVector centre);
// A mirror (exactly one factor -1): the selected objects in selection mode, else the current
// object (with its tree), faces turned back outward; node pivots and keys follow.
void ScaleSelectedWOraw(float x, float y, float z);
// Scales the selected vertices about their centroid, or the current object with its attached
// object and (unless Shift is held) its node pivots and keys; a world object with a tree through
// ApplyScalingTree.
void ScaleSelectedWOa(float x, float y, float z);
// A mirror that keeps the object's look in the world: vertices and normals mirrored, the
// rotation mirrored, the position too when withPosition is non-zero.
void ScaleSelectedWOaC(float x, float y, float z, int withPosition);
// Adds to every vertex's local y the length of its own (x, 0, z): a flat shape becomes a cone.
// The arguments do not influence the result.
void RadialScaleSelectedWO(float x, float y, float z);
// Turns over the selected faces (all faces when none is selected).
void InvSelectedWO();

// Scales the local vertex positions and, unless the left Shift key is held, every node of the
// bone tree (pivot, translation and the 1,024 translation keys) by s; an odd number of negative
// factors reverses the faces' winding so that they keep facing out. Normals are recomputed and
// the rebuild flag set. A tree of more than 1,024 nodes is left as it is.
void ApplyScalingTree(CObject3D* object, CTree* tree, CVector s);
// The tree part of ApplyScalingTree, then the object's normals and changed flag.
void ApplyScalingOnlyTree(CObject3D* object, CTree* tree, CVector s);
// The object's placement with m applied about the pivot: RotationDegre(rotation), translation
// to the position, then T(-pivot) m T(pivot).
CMatrix CalcMatricePivot(CVector pivot, CObject3D* object, CMatrix m);
// The whole turns contained in x radians, truncated towards zero, and what is left of x.
float basemodulo(float x);
float modulo(float x);
