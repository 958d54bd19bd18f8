// Routines the 3D view and the scripts' scene render call around the scene's own passes: the
// wireframe of every world object's render copy, the plants (near or far by distance) with the
// shadow maps and lightmaps of a processed scene, the pyramid of an object's frustum of interest,
// black object edges, and the stencil shadow volume of a skinned world object. Main thread,
// between the render device's begin and end.
#pragma once

#include "core/vector.h"

class CObject3D;
class ZOR;

// Plants nearer than this to the camera are drawn with their near version.
constexpr float PLANT_NEAR_DISTANCE = 40.0f;

// Every world object's render copy (WorldParts) as lines, its three edges a face, with the plain
// built-in effect; the caller selects the texture and the polygon offset.
void show_details();
// The edited scene's plants (clockwise front faces first) and, once it is processed, its shadow
// maps (while the stencil shadows are on) and lightmaps.
void DrawVegetauxShadowMapsandLightmaps();
// The same on a given scene, without touching the winding.
void DrawVegetauxShadowMapsandLightmaps(ZOR* scene);
// The apex-to-corner and base lines of the object's frustum of interest, in (0, 0.5, 0.8).
void ShowFrustumOfInterest(CObject3D* object);
// The object's wire edges over its faces, with the world matrix the caller loaded (its own
// placement, or the identity for a mesh in world positions), in opaque black whatever the colour:
// the edge effect writes black. The segments are built on the first call into the object's
// `Buffer2` and drawn unchanged until the mesh's owner releases it. The viewport, projection and
// view are the 3D view's afterwards, blending off. The last float is not read.
void DrawEdgesObj(CObject3D* object, float r, float g, float b, float a = 0);
// The object's edges in black; f is not read.
void DrawEdgesObj(CObject3D* object, float f);
// World object n's skinned shadow volume for a light point, its palette times the device's world
// matrix, flattened on the plane just past the near plane facing the light.
void DrawObjTreeShadowVolume(int n, CVector light, float range);
