// The keyframe animation's paths in the 3D view while nothing plays and the grid is shown: per
// frame the camera's eye (camera plus view offset) with a 0.75-unit arrow toward its target, the
// polylines joining the eyes and the targets from frame to frame, and for the current object and
// the previous one (world or added, as TOGGLE_ADDED says) its path with a short arrow for its up
// direction (the world's up is -y). In the path mode (TOGGLE_SELECTPATHS) the tagged keys
// (editor/pathkeys.h) stand out in white, the eyes and targets get crosses, and the object is
// drawn as wire edges at each of its tagged keys in a gently pulsing grey. Main thread.
#pragma once

// Advances the pulse clock by 0.07 a 1/60 s of frame time, in every call.
extern float PATH_TIME_DT;

void DrawPaths();
