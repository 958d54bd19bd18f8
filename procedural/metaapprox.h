// Metaballs as editor objects and the approximation of objects by them. A metaball is a world
// object: a small sphere named "BALL +" (kind word Status 666) or "BALL -" (667); a tube is two
// positive balls joined by a scene link. The approximation takes one ball or tube per selected
// object from its oriented box, or balls and tubes for the current object from a tree of
// oriented boxes around its faces; it raises CALC_METABALLS. Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;

// An undo step, then a positive (AddMetaBall) or negative (SubMetaBall) ball appended to the
// world objects; null, with a message, when the world objects are full.
CObject3D* AddMetaBall(CVector centre, float radius);
CObject3D* SubMetaBall(CVector centre, float radius);
// Two positive balls of the radius at a and b (each after its own undo step), linked from the
// first to the second; nothing when the two do not fit.
void AddMetaBallTube(CVector a, CVector b, float radius);
// The object's oriented bounding box in world space: centre and three half axes.
void OrientedVectors(CObject3D* obj, CVector* centre, CVector* axis1, CVector* axis2, CVector* axis3);
// Balls and tubes over the object's faces (those of second tag 1 when there are any).
void ApproximateForMetaballs(CObject3D* obj, int, bool);
// The editor's command: the selected objects in selection mode, else the current object.
void MegaFunction();
// Every local vertex position times k; returns obj.
CObject3D* ScaleObj(CObject3D* obj, float k);
// Clears every vertex's tag and tag2 and every face's tag, tag2 and flag byte.
void ResetRefTagA(CObject3D* obj);
