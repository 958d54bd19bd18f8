// Ray casting onto projector objects: in projection mode the colour transfer (pointcloud/colorref.h)
// colours the texels of a target from the edited scene's added objects. Each added object is a
// projector: its first vertex (world position) is the projection centre and its textured faces
// hold the picture. The segment from each projector's centre to a surface point is intersected
// with the projector's faces; the five nearest hits, weighted by where they fall in the picture,
// are blended, and projectors whose view of the point the mesh blocks (pointcloud/occupancy.h)
// are skipped. Run on the patch workers, several at once; they read the scene's added objects and
// texture slots, which nothing changes while they run.
#pragma once

#include "core/maths.h"

class CObject3D;
class CFace;

// 1 at start: XYMRay skips projectors whose view of the point is blocked, and RayTriangle starts
// every projector's blocking walk at a fifth of the segment.
extern int IntersectVolumQuadsXYMRays;

constexpr int PROJECTOR_OBJECTS = 8192;  // added objects a walk table covers
// The step at which the blocking walk from each added object starts. One table per thread: every
// worker resets and lowers its own, so no worker sees another's.
extern thread_local int START_VOXEL[PROJECTOR_OBJECTS];

// One hit of a query: colour, picture weight s, distance, centred picture coordinates and radius.
struct ProjectorHit {
    int r, g, b;
    float s;
    float distance;  // 100000: empty
    float u, v, rho;
};

// Segment a-b against the face's world positions (Calc): on a hit, t the fraction along a-b, hit
// the point, normal the face's world normal. A face seen edge-on never hits. The object is not read.
bool ObjIntersectFace(CObject3D* object, CVector& a, CVector& b, CFace* face, float& t, CVector& hit, CVector& normal);
// The colour 0xRRGGBB of the face's texture (scene slot of its texture number) at the point (on
// the face's world positions), and the mapping there in u, v; -1 where the slot has no picture
// (u and v untouched), the face has no area, or the texel falls outside. Faces whose plane passes
// through the origin take the point's weights in their plane.
int FaceColorieXYMRays(CObject3D* object, int face, CVector point, float& u, float& v);
// The same with white (0xFFFFFF) where the other answers -1.
int FaceColorieXYM(CObject3D* object, int face, CVector point, float& u, float& v);
// The blended colour of the projectors that see the point facing `direction` (faces turned to it):
// true with r, g, b set, false when no projector sees it (r, g, b untouched).
bool XYMRay(CVector& point, CVector& direction, int& r, int& g, int& b);
// Colours the texels of one triangle (world corners p0-p2, texel corners t0-t2) of a w x h RGBA
// buffer, four texels beyond its edges: every texel a projector sees, and its four neighbours,
// take the projectors' colour with alpha 255.
void RayTriangle(char* pixels, int w, int h, CVector& direction, CVector& p0, CVector& p1, CVector& p2, CVector2& t0,
                 CVector2& t1, CVector2& t2);
// Writes (r, g, b, 255) at texel (x, y) when it lies inside the buffer.
void Pset(char* pixels, int& w, int& h, int x, int y, int& r, int& g, int& b);
// Lowers each added object's walk start to the first blocked step of its walk to the point.
void UpdateStartVoxel(CVector& point);
