// Movie frames on scene textures: frames of a video slot copied, interpolated or mapped into the
// texture slots of ActualTextureScene, uploaded at the frame end (pending-update flag) or at once.
// Built-ins return 0, or -1 with no message when the render texture does not exist, the slot is
// empty or the texture has no size.
#pragma once

#include "core/vector.h"

#include <mutex>

// Guards the copies into texture slots' pixel buffers, which decoder workers and the main thread
// both make.
extern std::mutex VideoTextureMutex;
// 0: immediate uploads make textures without mipmaps; otherwise through the scene's upload.
extern int mipmappingupdatetexturedirect;

int frameVideo(int nv, int ntex, int n);
int frameVideoDirect(int nv, int ntex, int n);
int frameVideoDirectInterpolate(int nv, int ntex, float time);
int frameVideoDirectInterpolate8x16y(int nv, int ntex, float time);
int frameVideoMipMap(int prm);
int frameClear(int ntex);
int frameVideoMap(int nv, int ntex, int n, CVector2 p1, CVector2 p2, CVector2 p3, CVector2 p4);
int frameVideoMapFloats(int nv, int ntex, int n, CVector2 p1, CVector2 p2, CVector2 p3, CVector2 p4);
// Draws a quad over the current surface blending render textures nt and nt2, both in the 8x16y
// layout, by the fraction of t (2.75: three quarters of nt2). -1 when either texture is missing.
int quadMerge8x16y(int nt, int nt2, float t);
struct VideoJob;
// Worker: decodes a frame at the job's size into the cache and the texture slot, then sets the
// slot's pending-update flag.
void VIDEO_thread(VideoJob* job);
// Uploads texture slot ntex's pixels at once.
void UpdateTextureDirect(int ntex);
