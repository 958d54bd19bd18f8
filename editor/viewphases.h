// The view frame's phases after the scene: icons of marker objects, the order and guards of the
// later phases with the tool previews, the selection axes and bounding cube, the clones posed
// while playing, the light markers, and the late scene effects (plants, fog layers, the script's
// after-draw function with the view restored, particles, thunderbolts). Main thread.
#pragma once

#include "scriptlib/fogvars.h"
#include "scriptlib/script_callbacks.h"  // the scene script's hooks before and after the scene

class CObject3D;
class Fonction;

// Scene settings the view frame reads (the scene tab record keeps a copy of each per tab); the
// fog's are scriptlib/script_vars.h's.
// (The glow and shadow settings are scriptlib/fogvars.h's too.)
extern int SHOW_DETAILS;                     // wireframe overlay
extern int TAG_ANIM_DRAWENV;  // shown while playing (TAG_ANIM_LIGHTS, TAG_ANIM_OBJINFOS: core/framestate.h)

// Marker objects stand for points of the game script: added objects named exactly "TAG" or
// "PLAYER", or "CAMERA" or "BOT" alone or followed by a space. The name is read no further than
// its field.
enum MarkerName { MARKER_NONE, MARKER_TAG, MARKER_PLAYER, MARKER_CAMERA, MARKER_BOT };
MarkerName MarkerObjectName(const CObject3D* o);

// Icons of the marker objects and the instance marker of the current added object (main view,
// not while playing, at least one added object: the caller's guards).
void DrawMarkerIcons();
// The fog layers from the farthest (t = 1) to the nearest (t = 1 / n) between FOG_zfar1 and
// FOG_zfar2, each DrawBrouillard(w, h, distance); none for n <= 0.
void DrawFogLayers(float w, float h);
// The states the fog layers are drawn with: depth test without depth writes, stage-0 texturing
// alone, alpha blending, clockwise front faces.
void FogLayerStates();
// Everything after the scene passes, in its order and with its guards. sceneDrawn is false for an
// empty scene or one skipped by the script: the previews and the selection axes are left out.
void LaterPhases(bool primary, bool sceneDrawn);
// The phases one by one (LaterPhases calls them with their guards).
// The face cursor of the UV mapping editor on the current object: its mapping selection drawn,
// then every selected face that looks towards the camera and lies under the mouse gets the hover
// mark (Tag3 = 1) and a red outline; the others get 0. With the mouse inside the mapping editor's
// window every hover mark is cleared and nothing is drawn.
void MapperManiaFaceCursor();
void ToolPreviews();
void SelectionAxes();
void ClonePoses();
void LightMarkers(bool primary);
void LateSceneEffects(bool primary);
