// Node editing and vertex moves: the gizmo's direct editing of the current world object's bone
// node pivots (left Shift held) and of the selected vertices of an object, the morph keys
// following so that an animated object keeps its shape in every key. The caller takes the undo
// snapshot; the vertex selection (tag2) is the same after every move.
#pragma once

#include "core/vector.h"

class CObject3D;

// 1 when node editing applies: not in added-objects mode, left Shift held, a valid current world
// object with at least one node.
int NodingSelected();
// Adds the displacement to every node pivot of the current world object (keys untouched).
void MoveNoding(float dx, float dy, float dz);
// Turns every pivot about the object's origin: the vector's direction is the axis, its length
// the angle in degrees (a rotation of minus that angle of RotationAngleVecteurDegre).
void RotateNoding(float x, float y, float z);
// Grows the pivots' box by the distances (an axis whose extent is not above SMALLF2 keeps factor
// 1), scaling every pivot and translation key about the origin.
void ScaleNoding(float dx, float dy, float dz);
// Moves the selected vertices by a quarter of d (local frame); each morph key follows in its own
// surface frame (the current key only while Shift is held). With Shift and no keys the ring of
// unselected vertices around the selection follows at half that distance.
void MoveVerticesN(CObject3D* object, CVector d);
void MoveVertices(CObject3D* object, CVector d);
// The mean local normal of the vertices whose group is 777 and whose second position lies within
// SMALLF2 of vertex v's (of all such vertices when none is marked); (0, 0, 0) when none.
CVector NormalTemp777(CObject3D* object, int vertex);
// The same over the marked vertices only, from the normals of morph key `key`.
CVector NormalTemp777K(CObject3D* object, int key, int vertex);
