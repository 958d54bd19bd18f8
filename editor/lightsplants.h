// Lights, plants and bone pivots by click in the 3D view. In light editing (TOGGLE_AMPOULES) a
// click selects the render light whose unit cube lies under the mouse, or places a new point
// light just off the face of the current object under the mouse; in plant placing
// (TOGGLE_POZGREEN) a click puts a copy of the template plant at the surface point; on a world
// object with a bone tree a click picks one of the tree's pivots before objects. The input
// dispatcher (editor/interactions.h) calls them on a pending click. Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;

// The lights a scene can hold: the smaller of the scene's per-light tables and the render
// device's light table.
int MaxSceneLights();

// From face f of object, a depth-first walk across the edges v0-v1, v1-v2, v2-v0 (in that order,
// each neighbour visited at most once) until a face whose world normal looks up (y below -0.2;
// up is -y): 1 then, 0 when none is reached. Tags the faces it visits with 1; other tags are
// left as they were. An explicit stack: the walk may cover every face of a large mesh.
int RecursPositionLight(CObject3D* object, int face);

// A point light above face FACE of the current world (added) object at Pointer, after a light
// pick (editor/facepicking.h) set them: 0.25 along the face's world normal (behind it on world
// objects of a kind above 0, whose faces look inward), colour LIGHTCOLOR, attenuation 0.4, range
// 12, falloff 0.042, shadows on; the face tags become those of RecursPositionLight; one
// "ADDLIGHT" macro line, one undo record, the scene's and the device's counts raised. Nothing
// when FACE is -1; a light past MaxSceneLights is refused with a message.
void AddLight();
void AddLightAdded();

// The first render light whose unit cube the mouse ray meets becomes SelectedLight (-1 when
// none: false); a double click opens its dialog; a newly selected light records "SELECTLIGHT i".
bool SelectLights();
// A light placed on the current object when the mouse is over it (tooltip "POSE LIGHT" or
// "POSE LIGHT ADDED"); nothing over another object or none.
void PoseLights();
// A copy of the template plant VEGETAL_SELECTED at the surface point under the mouse: its record
// copied, its meshes shared with the last plant of identical parameters (generated afresh when
// none is left), one undo record. Nothing without a template or a surface under the mouse.
void PoseGreenVegetals();
// A plant placement appended from a copy of a plant record at the position: its two variants
// clone an identical plant of the scene when share is set and one exists, else they are grown
// with the seed (the second variant's fourth argument 1); textures, when given, are the five
// texture and five bump settings.
void AppendPlant(const unsigned char* record, CVector position, int seed, const int* textures, bool share);
// The click on a world object with a bone tree: a pivot of the tree (SELECTED_PIVOT, its name as
// a tooltip when it changes), else the object under the mouse, carrying the keyframer's key
// number from one skinned object to the next.
void Trees();
