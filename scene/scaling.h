// Scaling the whole edited scene Scene by three axis factors (keyframes and camera, world objects
// with their bone trees and node lists, added objects with their level-of-detail meshes and
// transform records, plants, lights), spreading or gathering the selected objects about their
// centre, and the repair of NaN transforms. Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;
class CTree;
class ZOR;
class CVegetal;

// Mesh operations of the modelling library, which sits above the scene; it sets these when the
// program starts (ModellingSceneHooks). A scene operation that needs one while it is null stops
// with a message.
// Scales the object's local positions and its bone tree by s (winding kept), normals, rebuild flag.
extern void (*SCENE_APPLY_SCALING_TREE)(CObject3D* object, CTree* tree, CVector s);
// Repairs NaN vertex data so that the mesh can be drawn again; 1 when it repaired something.
extern int (*SCENE_CLEAN_NAN)(CObject3D* object);

// Plant operations of the plant generator (above the scene), set by its library when it lands. A
// placement record (VegetalRecords) holds at least VEGETAL_RECORD_BYTES bytes, its two size values
// at bytes 16 and 20 and the plant size at byte 36 (floats).
constexpr int VEGETAL_RECORD_BYTES = 72;
// The plant's position (CVegetal's own field).
extern CVector* (*VEGETAL_POSITION)(CVegetal* plant);
// Regenerates placement p of the scene from its record (sizes already scaled) at the record's plant
// size times sizeFactor: frees the old plants and the attached mesh, builds the two new ones as
// clones of the last earlier placement they can share geometry with, or generated (seed 3 times
// the number of earlier placements that are no clones), and puts them at their old position × s.
extern void (*VEGETAL_REGENERATE)(ZOR* scene, int p, float sizeFactor, CVector s);

// The rules of the macro keyword's scaling beside the scaling dialog's (bits of `rules`):
// SCALING_SCENE_AXES: a world object without a bone tree or a node list is scaled in the scene's
// axes: its placement baked into its vertices and normals, the vertices scaled, its position then
// the average vertex and its rotation 0 (a turned object keeps its look under unequal factors);
// SCALING_ANIMATED_ONLY: the keyframes are left alone unless the animation has frames (above 0).
constexpr unsigned SCALING_SCENE_AXES = 1, SCALING_ANIMATED_ONLY = 2;
// Scales Scene by s = (sx, sy, sz); m, their mean, scales distances and plant sizes, sizeFactor the
// regenerated plants once more. keepAddedMeshes: added objects only move; keepPlants: plants only
// move. Repairs NaN transforms of the changed objects and says so once. A factor of 0 or one
// that is not finite is refused ("You cannot apply those parameters."), nothing changed.
void FullSceneScaling(float sizeFactor, float sx, float sy, float sz, int keepAddedMeshes, int keepPlants,
                      unsigned rules = 0);
// Moves the positions of the selected world (added) objects away from or towards their centre by f.
void ScaleWorldCoo(ZOR* scene, float f);
void ScaleAddedCoo(ZOR* scene, float f);
// NaN components of the object's position and rotation become 0 and its mesh is repaired; 1 when
// something was repaired.
int CleanNaNCoo(CObject3D* o);
// True for a NaN (infinities are not).
bool _is_nan(float x);
