// The 3D view's mouse dispatcher and camera focus. Once per frame, while the mouse is over the
// view, onInteractions gives the mouse to the overlays first, sets the view's matrices, keeps the
// gesture counters (editor/editmodes.h), places the orbit camera and runs the handlers of the
// edit mode: orbit and zoom, clicks told from drags, picks that select objects. Main thread.
#pragma once

// One frame's dispatch; true when a handler used the mouse (activated).
bool onInteractions();
// Ends the camera's placing for the frame: the wheel's smooth zoom of the view distance (steps in
// proportion to it, at most a tenth of it a frame in SetFocus), then the
// target on the current object (or plant) plus Decalage, Camera moved by it. SetFocusAS works on
// ActualScene: no extra damping, no clamp, an added object measured itself.
void SetFocus();
void SetFocusAS();
// The camera placed round the target as the dispatcher places it each frame (from the view angles
// and distance, or the fixed camera position), before SetFocus adds the target.
void PlaceOrbitCamera();
// The target alone, as SetFocus places it (the camera left as it is).
void PlaceTarget();
// Viewing > Fit Scene: the view distance from the target to the nearer corner of the box that
// holds every object's sphere (its radius about its position), SceneFitDistance; nothing (-1) for
// an empty scene.
float SceneFitDistance();
void FitSceneView();
// After a load: the target placed (PlaceTarget) and the scene framed so when the view it came
// with leaves it out, more than 4 times that distance away (a speck in the middle) or less than
// half of it (the view inside the model); a view that shows it is kept.
void FrameSceneIfOutOfView();
// Set by the import commands when they start on an empty scene: the first frame after the
// browser closed frames what came in (PlaceTarget, FitSceneView), and clears it.
extern bool FitSceneAfterImport;
