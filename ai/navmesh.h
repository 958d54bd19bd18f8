// Navigation meshes: simplified proxy meshes of the edited scene's objects, kept as added objects
// named after the object they stand for ("NAV<k>" for world object k, "NAVADD<k>" for added
// object k). Collision and scene-query built-ins use an object's navigation mesh instead of the
// object when it has one; the scene links them by name only, so the names are kept in step when
// objects are deleted.
//
// Every builder appends to Scene's added array (the box and oriented-box builders) or world array
// (the voxel builders outside added mode); a full array refuses the build with a message through
// POK_INFO and appends nothing. Main thread (or the editor's command worker).
#pragma once

#include "core/vector.h"

class CObject3D;

// Box navigation mesh of world object a (added = 0) or added object a. b >= 0: the oriented box
// round the faces whose texture number is not b, 10 % off each side; -777: the oriented box of
// the walkable faces (second tag non-zero; every face when none has one), 10 % off; -666: the
// axis-aligned box of the vertices in the object's frame; other negatives: that box with 10 %
// off each side. The mesh faces inwards and follows the object's position and y angle. Returns
// the new added slot, -1 when nothing was built (index out of range, or the array full).
int NavMesh(int added, int a, int b);
// NavMesh for the selection: the current object, or every selected one in multiple-selection
// mode; nothing selected: "There is nothing to do with your selection.".
void NavigationMeshes(int b);
// The object whose position is nearest to p: among the added objects but n in added mode
// (TOGGLE_ADDED), else among the world objects; -1 when none is nearer than 1e7.
int WorldObjectNearest(int n, CVector p);

// Keep the names in step before world (added) object n is deleted and the later ones move down:
// its own navigation mesh becomes "TRASH<n>", those of later objects take their new numbers.
void WorldNavMeshDeleted(int n);
void AddedNavMeshDeleted(int n);
// Points the scene's deletion hooks at the two above. The program calls it at start.
void NavigationSceneHooks();

// Whether the added array can take one more object; the message names the builder otherwise.
bool NavRoomForAdded(const char* what);
// The name "NAV<i>" or "NAVADD<i>" into o.
void NavName(CObject3D* o, int added, int i);
