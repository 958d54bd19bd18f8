// The 3D view's mouse dispatcher and camera focus. Once per frame, while the mouse is over the
// view, onInteractions gives the mouse to the overlays first, sets the view's matrices, keeps the
// gesture counters (editor/editmodes.h), places the orbit camera and runs the handlers of the
// edit mode: orbit and zoom, clicks told from drags, picks that select objects. Main thread.
#pragma once

// One frame's dispatch; true when a handler used the mouse (activated).
bool onInteractions();
// Ends the camera's placing for the frame: the wheel's smooth zoom of the view distance, then the
// target on the current object (or plant) plus Decalage, Camera moved by it. SetFocusAS works on
// ActualScene: no extra damping, no clamp, an added object measured itself.
void SetFocus();
void SetFocusAS();
// The camera placed round the target as the dispatcher places it each frame (from the view angles
// and distance, or the fixed camera position), before SetFocus adds the target.
void PlaceOrbitCamera();
