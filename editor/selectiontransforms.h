// The macro language's selection transforms: what "TPOSX", "ROT", "SCALE" and their kin do to the
// editor's selection, also called by the step commands. The edit state decides the target, in
// the order each function gives: the current plant (TOGGLE_GREEN), the selected light
// (TOGGLE_AMPOULES 1 with SelectedLight), the current world object's bone tree (TOGGLE_TREEEDIT),
// the selected vertices (the scene's vertex-selection mode), the selected objects
// (TOGGLE_SELECTION) or the current object of the active list (TOGGLE_ADDED).
//
// They take no undo snapshot, record no macro line and refresh no view (their callers do); they
// set the changed flag of every object they alter. A missing target (no current object, an empty
// slot, no selected light or vertex, no tree) leaves everything as it was, and so does an amount,
// a centre or an axis that is not a number (nothing for the common tail to repair). Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;
class ZOR;

// The principal axes CalculateAxisVertexCloud found last (unit vectors, not sorted).
extern CVector AxisX, AxisY, AxisZ;

// Adds (x, y, z) to the current plant's position, the selected light's, the current tree's
// translation or the current object's position (nothing with a negative current index).
void script_MoveSelectedWO(ZOR* scene, float x, float y, float z);
// Vertex mode: the selected vertices turned about their centroid by the angles (degrees, no
// normals recomputed). Tree editing: the angles added to the tree's rotation. Otherwise added to
// the current object's rotation.
void script_RotSelectedWO(ZOR* scene, int a, int b, int c);
// Every selected object turned about the centre of their common world box, each one's own
// rotation baked into its vertices (rotations end at 0).
void script_RotSelectedWOm(ZOR* scene, float a, float b, float c);
// Grows the selected light's first distance factor by x * y * z, the current tree by the size
// increments of its pivots' extents, or the current object by those of its vertices' (an axis
// whose largest coordinate is not above SMALLF2 keeps factor 1).
void script_ScaleSelectedWO(ZOR* scene, float x, float y, float z);
// Scales the current object by the factors (a world object with a tree is left alone) and,
// outside added and vertex modes, the pivots of its node list and the translations of their key
// slots 0 to 255.
void script_ScaleSelectedWOa(ZOR* scene, float x, float y, float z);
// Scales every selected object, or the current one (not in light or tree editing), by the
// factors: no winding change and no normals, also for a mirror.
void script_ScaleSelectedWOraw(ZOR* scene, float x, float y, float z);
// One member of a group about the group's centre: grown by the increments of the group's extents
// (dx, dy, dz), its position moved away from the centre by the same factors; with positionsOnly
// the vertices stay. A metaball object grows uniformly in place. The node pivots follow outside
// added mode.
void script_ScaleSelectedWOmulti(ZOR* scene, float x, float y, float z, float dx, float dy, float dz,
                                 CVector centre, int positionsOnly);
// The first case of every step move, turn and scale (action code 0 to 17): the shaping outline
// (SELECTSHAPE or TOGGLE_SELECTSHAPE 1) or the path keys (TOGGLE_SELECTPATHS 1) take the action;
// true when one of them did.
bool StepToolAction(int code);
// The fixed turns and scales of the commands ("Rotate 90 /x", "Scale x2" and their kin), which
// their recorded lines "ROT X 90" and "SCALE MUL 2.0" replay: in multi-selection the selection
// turned about its common centre, or every selected object scaled with its position moved from the
// origin by the factor (Shift held: positions kept); otherwise the current object (or its
// selected vertices).
void FixedTurnSelection(CVector angles);
// The command "Apply"'s baking of an object's placement: without morph keys the rotation and
// position go into the vertices and the position becomes their centre; with keys only the
// rotation; tags reset.
void ApplyPlacement(CObject3D* o);
// "Apply Rotation"'s baking: the rotation into the vertices, normals and morph keys, rotation 0,
// the position kept.
void BakeRotation(CObject3D* o);
void FixedScaleSelection(float f);
// The same with a factor per axis; in multi-selection the positions move by s.x when `positions`
// is set (and Shift is not held).
void FixedScaleSelection(CVector s, bool positions);
// The current object's tagged faces re-wound (every face when none is tagged), normals recomputed.
void InvSelectedWOaa(ZOR* scene);
// The principal axes of the object's selected vertices into AxisX, AxisY, AxisZ (unchanged when
// none is selected).
void CalculateAxisVertexCloud(CObject3D* object);
// The selected vertices moved by a quarter of d, each morph key following in its own surface
// frame; no changed flag, no normals.
void script_MoveVertices(CObject3D* object, CVector d);
// The selected vertices stretched along axis about their centroid by (delta + R) / R, R the
// object's radius (the current morph key's only while Shift is held, else every key's too);
// normals recomputed and the changed flag set. A centroid that is not a number is refused with
// "Nan found in vertices, can not proceed. Clean the mesh.".
void script_ScaleVertices(CObject3D* object, CVector axis, float delta);
