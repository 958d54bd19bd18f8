// Groups inside an object: the maximal sets of faces connected through shared edges, numbered
// 1..k in the face tags by CObject3D::TagSelectingFacesClose / TagSelectingFacesCloseNear (which
// return k + 1). Here: the box of a tagged part, the Jacobi eigen-solver and the oriented boxes of
// groups, the working copy of the selection that the group tools edit and merge back, and the
// tools of the groups (mapping, dispatch, scatter, per-group transforms, replacement).
#pragma once

#include "core/maths.h"
#include "mesh/pob.h"

#include <vector>

class CObject3D;

// ------------------------------------------------------------------ boxes of groups (groups.cpp)
// Box of the local positions of the vertices whose tag equals t; wakes the object. Returns how
// many matched (0: min stays at +10,000,000 and max at -10,000,000).
int BoxTag(CObject3D* o, int t, CVector& min, CVector& max);
// Eigenvectors of the symmetric upper-left 3x3 block of a, as rows 0..2 of the result: Jacobi
// rotations on the largest off-diagonal entry, at least one and at most 500.
CMatrix JacobiResolve(CMatrix a);
// Centre and principal axes of the corners of the faces tagged g (kind 2, extents unset). Every
// vertex's group value becomes 1 for the vertices of g, else 0. A group without faces gets the
// world axes and the origin as centre. New box, deleted by the caller.
CPOB* POBFromBaseRaw(CObject3D* o, int g);
// The same with the half extents along the axes; the centre moves to the middle of the extent.
CPOB* POBFromBase(CObject3D* o, int g);
// The vertices of the faces of each group 1..n-1 (face tags), each once, in face order; entry 0
// (the only one when n < 1) stays empty.
std::vector<std::vector<int>> GroupVertices(CObject3D* w, int n);
// Boxes of groups 1..n-1 in one pass (entry 0 holds only null pointers): new[] of n records,
// delete[] by the caller. Every vertex's group value becomes 0 and each used vertex's tag its
// group.
CPOB* POBsFromBase(CObject3D* o, int n);

// ------------------------------------------------------------------ working copy of the selection
// The faces to edit (the selected ones, or all when none or all are selected) copied apart from
// the rest; after the edit the object takes the rest followed by the edited part.
struct GroupCopy {
    CObject3D* work = nullptr;  // the part edited, groups labelled by the tool
    CObject3D* rest = nullptr;  // the unselected faces, null when the whole object is edited
};
enum {
    GROUPCOPY_DROP_BROKEN = 1,  // faces with a NaN corner are left out of the selection
    GROUPCOPY_PARTIAL = 2,      // all faces count as selected when none is; needs both parts
};
// Face tags become the (0/1) selection; returns false, with nothing made, when no copy can be
// made (GROUPCOPY_PARTIAL: when either part would be empty). The work copy has its face tags and
// selection marks cleared.
bool GroupCopyTake(CObject3D* o, int options, GroupCopy& c);
// Gives the object the rest followed by the work copy (arrays, counts and morph keys) and frees
// both copies. With clear, every vertex tag and selection value and every face tag and selection
// mark becomes 0; the changed flag is set.
void GroupCopyMerge(CObject3D* o, GroupCopy& c, bool clear);
// Replaces o's vertex and face arrays and morph keys by those of s, then frees and deletes s.
void TakeOverGeometry(CObject3D* o, CObject3D* s);

// ------------------------------------------------------------------ group mapping, dispatch and scatter (groupmapping.cpp)
// Planar mapping of every group in its own frame (v along the longest box axis, u across it, the
// group's normal as projection direction), 0..1 over each group. a < 0 labels by position, else
// by shared vertex index; a == 0 writes (u, v), else (u, v, 0) into the second position. Leaves
// the frame positions in the world positions. A group with no spread along u (v), or whose frame
// is singular, gets the low end 0 there. Returns the labelling result.
int MappingInsideGroups(CObject3D* o, int a);
// Turns each selected group halfway from its normal towards its stem (foot minus top, from the
// mapping v bands), about its top; topOnly moves only the top vertices.
CObject3D* HorizontalInsideGroups(CObject3D* o, int topOnly);
// Shrinks every group's mapping by 0.1 % about its mean.
void AdaptToClamp2(CObject3D* o);
// New object: random groups of the selected faces move by one texture tile in u and, apart,
// in v (a draw mod 1000 above share moves). A copy when nothing is selected.
CObject3D* DispatchMapCoord(CObject3D* o, int share);
// The same along one direction: u when the largest u is below 1.1, else v.
CObject3D* DispatchMapCoord1(CObject3D* o, int share);
// Selects exactly the faces of the groups of at most n faces.
void Isolated(CObject3D* o, int n);
// Moves every vertex along its normal by a random amount (x times a 1/600,000 share of the
// object's size per draw step), coincident vertices together; recomputes the normals.
int Randomize(CObject3D* o, float x);
// Moves by d * f every vertex with position key `key`, an unset tag and a position within SMALLF
// (squared) of p, and sets its tag.
CObject3D* Decalouze(CObject3D* o, CVector p, CVector d, float f, int key);

// ------------------------------------------------------------------ per-group transforms (grouptransforms.cpp)
// They act on the scene's current object (added when TOGGLE_ADDED is set, else world; nothing
// when the index is outside the array or the slot is empty). With TOGGLE_SELECTION the scale,
// vertical and rotation forms act on every selected object of the active kind as a whole.
// Random factors (1 + (r mod 1000) * 0.001) * x * 0.5 come from staticrandom in order.
//
// Each group scaled by x: type 0 about the average of its vertices, 1 about the average of its
// top-band vertices (mapping v), 2 the same with the groups and v of MappingInsideGroups, 3 about
// the centre of its oriented box.
void BasicScaleInsideObjects(float x, int type);
void BasicScaleInsideObjectsRandom(float x, int type);
// x and z about the group's average, y about its largest y (up 0) or smallest y (up 1).
void BasicScaleInsideObjectsVertical(float x, int up);
void BasicScaleInsideObjectsRandomVertical(float x, int up);
// Sine-wave offsets in each group's oriented frame, of amplitude x times the mean group extent;
// mapcoord 1 moves only the top-band vertices. A direction in which the groups have no extent
// adds nothing to the wave's phase.
void BasicAlterInsideObjects(float x, int mapcoord);
// Mode 0: each group of the welded object turns about the vertical through its average by a
// random angle (one draw per group); mode 1: each vertex turns about its group's average by the
// tilt of its own normal (a vertical normal: no turn).
void BasicRotationInsideObjectsRandom(float x, int mode);
// Each selected group (all when none) moves by the displacement of its average (of its vertices
// with mapping v below 0.05 when bottom is set) under the object's growth by a, b, c, keeping its
// size. Needs both selected and unselected faces.
void ScaleKeepingInsideObjectsBasic(CObject3D* o, float a, float b, float c, int bottom);
void ScaleKeepingInsideObjects(float a, float b, float c, int bottom);
// The per-object forms of the face-mode tools above (used by the scene forms).
void ScaleInsideObject(CObject3D* o, float x, int type, bool random);
void ScaleInsideObjectVertical(CObject3D* o, float x, int up, bool random);
void AlterInsideObject(CObject3D* o, float x, int mapcoord);
void RotateInsideObject(CObject3D* o, float x, int mode);

// ------------------------------------------------------------------ replacement of groups (replacegroups.cpp)
// Every group of the selected faces (all when none) becomes a copy of rep (never changed) sized
// to the group's box diagonal (random: times 0.5 to 0.9995 from staticrandom, one draw per
// group), its y axis along the group's thinnest box axis; bottom: turned in 30-degree steps so
// that rep's low-v vertices lie nearest the group's; flat: its third axis horizontal. Groups
// without vertices (or, with bottom, without low-v vertices) are dropped without a copy.
void ReplaceInsideReplicate(CObject3D* o, CObject3D* rep, int random, int bottom, int flat);
// The same with a two-triangle square of side 2 (v = 0 along its edge at z = -1).
void ReplaceInsideQuads(CObject3D* o, int random, int flat);
// Each selected group (a partial selection is needed) becomes an unscaled copy of rep at its
// oriented box (mapcoord 0) or standing on its low-v stem towards its high-v tip (mapcoord 1:
// a group without either leaves the object unchanged). The copies are selected.
void ReplaceLeavesByReplicate(CObject3D* o, CObject3D* rep, int mapcoord);
// The whole (partial) selection becomes one copy of rep at the centre of its oriented box, its y
// axis along the box's longest axis (shortest when rep is flattest along y; the first axis on
// ties), pointing away from the object's origin side. Returns 1 when it replaced, else 0.
int ReplaceGroupByReplicate(CObject3D* o, CObject3D* rep);
