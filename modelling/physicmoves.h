// Physics-guided moves of added objects: a push through the scene that slides along and settles
// against the geometry near the object instead of passing through it. Each call builds a
// temporary physics world from the world and added objects whose boxes meet a cube of 1.5 radii
// around the object, pushes the object's rigid body and writes its position and orientation
// back. The body of the last object pushed is kept, so small pushes of one object in a row reuse
// it (with the velocity the previous push left).
#pragma once

#include "core/vector.h"

class CObject3D;
class CPhysic;
class CPhysicObject;
class ZOR;

// The added object whose body is cached (-1 none) and that body.
extern int selected_temp_fastworld;
extern CPhysicObject* op_temp_fastworld;

// Pushes the editor's current added object (nothing unless it designates one).
void MoveSelectedADDPhi(float dx, float dy, float dz);
// Moves added object `added` of the scene by at most d, with collision.
void PhysicCollisionFastWorld(ZOR* scene, int added, CVector& d);
// A full-mesh body of mass 1 and restitution 0 for the object (a private copy of its mesh, a
// remeshed one from 5,001 faces when the point-cloud remeshing is there, and a box of it), at its
// placement, added to the world's dynamic bodies. Stores the object's radius and volume.
CPhysicObject* AddProp(CPhysic* world, CObject3D* object);
// Releases a body made by AddProp with everything it owns.
void DelProp(CPhysicObject* body);
// Brings the body's mesh copy to its world matrix (world positions and face centres).
void Calc(CPhysicObject* body);
// 1 when the partition boxes of the two objects overlap (touching counts).
int inter(CObject3D* a, CObject3D* b);
// Releases the cached body.
void FreePhysicCollisionFastWorld();
