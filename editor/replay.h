// The keyframe animation's pieces of the frame: the replay from the first frame (Shift+Tab), the
// "Update Animation >" button that makes the scene's placement the animation's start state after
// objects were added or moved, and the movie capture that turns the frames of a playing
// animation into a movie container or numbered PNG pictures. Main thread, inside the frame.
#pragma once

// The button's pulse phase.
extern float SIN_FLAG_NEWOBJECT;

// Restarts the playing animation from frame 0 with a fresh frame timer (the script run stopped
// and started again when it plays with the animation).
void Replay();
// The play begun: every object shown (added objects named "TAG" hidden) and animated, the
// frame clock at its start, the scene script started when it plays with the animation.
void StartAnimationPlay();
// The start position and rotation of every added, then world object from its present placement
// (when the animation has frames).
void TakeAnimationStartState();
// Step 60 of the frame: the button drawn and clicked, or a whole update applied at once.
void AnimationUpdateButton();
// Step 76: while an export runs, the 3D view captured after the frame was presented.
void MovieCapture();
// The window's 3D view (RENDERX x RENDERY at the top left) reduced to width x height RGBA pixels,
// the caller's (free); null when the window cannot be read or a size is outside 1 to 16384.
unsigned char* makeRenderingCapture(int width, int height);
