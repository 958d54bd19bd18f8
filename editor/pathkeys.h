// The keys of the scene's keyframe animation shown as paths in the 3D view, tagged by a rectangle
// dragged with Space in the path mode (TOGGLE_SELECTPATHS) and moved step by step by the move
// commands: the camera's eye keys (with the view offset), its target keys and the current
// object's keys. Main thread.
#pragma once

// One tag a key: 1 tagged, 0 not. Keys beyond the arrays (a longer animation) are never tagged,
// so never moved.
constexpr int PATH_TAG_SLOTS = 4096;
extern int tag_anim_camera[PATH_TAG_SLOTS];
extern int tag_anim_target[PATH_TAG_SLOTS];
extern int tag_anim_world[PATH_TAG_SLOTS];  // keys of the current world object
extern int tag_anim_added[PATH_TAG_SLOTS];  // keys of the current added object

// Draws the rectangle from the press point (x1, y1) to the mouse (x2, y2) and tags the keys whose
// points project strictly inside it: the camera's eye plus offset, the target, and the current
// object's point a quarter unit along its up direction. Without animation tracks it does nothing.
void SelectVerticesPaths(int x1, int y1, int x2, int y2);
// Moves the tagged keys: actions 0 to 5 the positions (camera, target and the current object's)
// by 0.05 (0.5 with Space), 6 to 11 the current object's angles by 1 degree (10 with Space); the
// axis is x, y, z in pairs of actions, even actions subtract, odd ones add. The second argument
// is not read; other actions do nothing.
void DoACTPaths(int action, int unused);
