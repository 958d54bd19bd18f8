// Solid voxel volumes of a mesh by ray casting: a regular grid of rays along each axis through
// the mesh's widened box, every crossing recorded with the crossed face's normal (and colour),
// the crossings of one ray sorted, runs facing the same way reduced to one, and the voxels
// between successive crossings marked 255. Open surfaces (a lone crossing becomes a thin slab
// behind the face), overlapping shells and either face orientation are coped with. The voxel
// remeshers (pointcloud/voxelremesh.h) build on it.
//
// Volumes are n x n x n bytes, voxel (x, y, z) at x + n (y + n z), 0 outside, 255 inside; the
// caller allocates and clears them. Rays of one sweep lie on the box's faces and between them at
// size / (n - 1); along a ray a coordinate c falls in voxel trunc((c - min) n / size), clamped to
// 0 .. n - 1.
#pragma once

#include "core/maths.h"
#include "pointcloud/cancel.h"

#include <functional>

class CObject3D;

// Crossings kept per ray; further crossings of the same ray are dropped.
constexpr int VOXEL_RAY_HITS = 8192;

struct RayHit {
    CVector point;
    CVector normal;  // the crossed face's world normal
    int colour;      // 0xRRGGBB of the face's texture at the point (white without one)
};

// The span of one z ray: its entry and exit records, the ray's x and y indices and the voxel
// range [z0, z1) along it.
using VoxelSpanCallback = std::function<void(const RayHit& entry, const RayHit& exit, int x, int y, int z0, int z1)>;

struct VoxelSweepOptions {
    bool loneCrossing = true;   // a ray of one crossing gets a second one a face perimeter behind
    bool negateNormals = false; // record the crossed faces' normals negated
    bool colours = false;       // record FaceColorie at each crossing
    bool* outward = nullptr;    // z sweep: set when a span's entry normal faces -z
    const VoxelSpanCallback* span = nullptr;  // z sweep: handed every span
    // A sweep given a progress stage reports its rows into it and stops between rows, and while
    // it sorts the faces into rows, once the command worker is cancelled (the volume then partly
    // marked: the caller polls and drops it).
    CloudProgress* progress = nullptr;
};

// World positions and normals of the vertices and faces set to the local ones, so that the
// sweeps see the object in its own frame. Face bounds come from PrecalcDistFaces.
void PrepareRaySource(CObject3D* object);
// One sweep along axis 0 (x), 1 (y) or 2 (z) into the volume. The face cull adds
// RAYON_MINIMAL_COLLIDE_REMODEL to each face's radius. n below 2 marks nothing.
void VoxelSweep(CObject3D* object, int axis, unsigned char* volume, int n, const CVector& min, const CVector& max,
                const VoxelSweepOptions& options);
// The three sweeps (z, x, y, in this order) with the ray spacing (sx, sy, sz); true when a z span
// begins with a crossing whose normal faces -z (the faces point outward). n below 2: false,
// nothing written. Preconditions: face bounds and world slots as for VoxelSweep. With a progress
// stage, each sweep fills a third of it and the sweeps stop at a cancel, as VoxelSweep's do.
bool CalculateMergedVoxel(CObject3D* obj, int n, unsigned char* volumeZ, unsigned char* volumeX,
                          unsigned char* volumeY, CVector& min, CVector& max, float sx, float sy, float sz,
                          CloudProgress* progress = nullptr);

// The majority of the sweeps that see the surface: volumeZ[k] becomes 255 when more than half
// of them marked voxel k, else 0. A sweep that marked fewer than an eighth of the voxels of the
// busiest one runs (nearly) within a flat surface and does not vote, so the three vote on a
// solid and the sweep across a flat mesh alone makes its slab.
void VoteVolumes(unsigned char* volumeZ, const unsigned char* volumeX, const unsigned char* volumeY, size_t count);
// 5 x 5 x 5 smoothing (weight 1 - min(|d| / 2, 1), 5 at the centre, divided by the whole
// kernel's sum also at the borders) from `in` into `out` (not the same volume), truncated. The
// window reaches index n - 2 at most, or n - 1 with `lastLayer`.
void SmoothVolume(const unsigned char* in, unsigned char* out, int n, bool lastLayer = false);
// Sum of the smoothing kernel's 125 weights (about 12.5865).
float SmoothKernelSum();
