// Set-up of the scene's stencil frame for callers that draw it whole (the render command, the
// frame benchmark, the frame tests): the buffers its passes read and the device's view.
#pragma once

#include "core/vector.h"

class ZOR;

// What the frame's passes read that loading a scene does not build: a white 4 x 4 texture in slot
// 0 when that slot is free (untextured faces), the flat bump map, the shaders, smoothed vertex
// buffers of every world object (skinned ones for boned objects), and the radii, vertex buffers
// and edge buffers of every added object. Called once, after the shadow trees.
void PrepareFrameBuffers(ZOR& z);
// Its two halves: the scene's effects, a white texture 0 and flat bump 0 with the world objects'
// buffers; an added object's radii before its buffers (false when there is no object n).
void PrepareWorldFrameBuffers(ZOR& z);
bool PrepareAddedFrameBuffer(ZOR& z, int n);

// The device's camera and projection for a width x height view from eye to target (focal half the
// height, near 0.05, far 10,000) and the frame's tables, as ZOR::Draw expects them.
void SetFrameView(ZOR& z, CVector eye, CVector target, int width, int height);

// The view-projection of the ten effects a reflection surface is drawn with, from the device.
void RefreshSurfaceViewProj(ZOR& z);
