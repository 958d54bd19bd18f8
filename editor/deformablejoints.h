// Markers of the script's deformables in the editing view.
#pragma once

// A 5 x 5 blue square on the window point of every joint anchor of every deformable of the
// edited scene (each record of the base joints of its range, at its first body's anchor placed
// by that body's current matrix); nothing for a point behind the camera. The threaded step of a
// deformable's environment is waited for first.
void DrawDeformableJoints();
