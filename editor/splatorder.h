// The order of Gaussian-splat clouds (added objects of kind 88, drawn splat by splat in their
// index buffer's order) kept sorted by distance from the camera, in the background: once per
// frame, after the window was presented, UpdateGaussianSplats starts one worker per idle cloud
// when the camera has moved more than 0.25 since the last batch, and installs every finished
// order into its cloud's index buffer on the main thread.
//
// Hand-over: the cloud's buffer's atomic sort state (0 idle, -1 sorting, 1 ready) is written -1
// by the main thread before the worker starts; the worker publishes the order and then 1
// (release), or back 0 for a cloud it cannot sort; the main thread reads the order only after it
// acquires 1. Workers are joined: a finished one when its cloud is next sorted or installed, all
// of them by JoinGaussianWorkers.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class CObject3D;
class CVertexBuffer;

// The camera position at which the last batch of sorts started ((0, 0, 0) at start).
extern CVector GaussianCamera;

// One sort's job, the worker's (it deletes it): the cloud's buffer, the object and its index, the
// camera, the look-at point and the cloud's placement.
struct GaussianJob {
    CVertexBuffer* vb;
    CObject3D* object;
    int index;
    CVector camera, target;
    CMatrix placement;
};

// Main thread; returns the added-object count.
int UpdateGaussianSplats();
// The worker's entry: sorts the job's cloud on the edited scene.
void GaussiansThread(GaussianJob* job);
// Waits for every worker started here and joins it (before a scene's buffers go).
void JoinGaussianWorkers();
// The buffer a cloud is sorted in: the rendered view's table in render mode 1, else the editing
// view's.
CVertexBuffer* GaussianBuffer(int n);
