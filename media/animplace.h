// What the animation exports share (media/animexport.cpp): the clock of the keyframe tracks, the
// placement of the camera and the objects of the edited scene, and the conversion of its faces
// into the one drawing list of the process.
#pragma once

#include "media/animexport.h"

// Keys i0 and i1 = i0 + 1 (both modulo the frame count) and the factor t between them.
struct AnimClock {
    int i0 = 0, i1 = 0;
    float t = 0.0f;
};
AnimClock AnimClockAt(float dt);
// The record has its tracks (a scene without them exports its current view).
bool AnimHasTracks();
// Camera, target, offset and zoom sampled, when TAG_ANIM_CAMERA is set.
void AnimPlaceCamera(const AnimClock& c);
// Viewport (0, 0, width, height), projection and MVIEW from Camera and Target into the device.
void AnimSetView(int width, int height);
// Viewport back to the whole surface, projection again.
void AnimRestoreView();
// World object i: position and Euler angles sampled.
void AnimPlaceWorld(int i, const AnimClock& c);
// Added object i: position, Euler angles and orientation sampled; matrix mode 512 with
// MatrixObj = R(Euler) x R(quaternion) x T(position) and MatrixObj2 its rotation.
void AnimPlaceAdded(int i, const AnimClock& c);
bool AnimAddedSwitch(int i);
bool AnimWorldSwitch(int i);
// Every face of the world objects, then of the added objects not named "TAG" (their stored
// matrix when `stored` and in matrix mode 512), into list; returns the count. Faces past the
// list's room are left out and counted in dropped.
int AnimConvertFaces(triangle* list, const CRGBA* colours, bool stored, int* dropped);
// The drawing list: TRI_LIST_SIZE records, made once.
triangle* AnimTriangleList();
// 1 to 16384 pixels each way; otherwise a message and false.
bool AnimCheckSize(int width, int height);
// "A frame holds more than 524288 triangles: N faces left out." in the message window.
void AnimReportDropped(int dropped);
