// What the plant decals and the projector lightmap meshes share: the standard tolerances for the
// duration of a build, the fake bump maps rebuilt before it, and per receiving world object a
// welded world-space copy with its collision mesh, onto which the render device projects a
// texture into the object's own vertex buffer.
#pragma once

#include "collision/collisionmesh.h"

class C3DAPI;
class CGenerator;
class CObject3D;
class CVertexBuffer;
class ZOR;

// Room of a projection buffer: what does not fit is dropped whole by the render device.
constexpr int PROJECTION_VERTICES = 12000;
constexpr int PROJECTION_INDICES = 27000;

// Standard tolerances (and HighPrecision 0) while alive; the scene's mode comes back after.
class StandardTolerances {
public:
    explicit StandardTolerances(ZOR* z);
    ~StandardTolerances();
    StandardTolerances(const StandardTolerances&) = delete;
    StandardTolerances& operator=(const StandardTolerances&) = delete;

private:
    ZOR* z;
    int high;
};

// The raw texture pixels read back from the scene's swap file (In) and written out again (Out),
// when it has one and they are not already where asked.
void SwapRawPixelsIn(ZOR* z);
void SwapRawPixelsOut(ZOR* z);

// The render device made ready for projections: the scene's ambient colour, immediate drawing on.
C3DAPI* ProjectionDevice(ZOR* z);

// Frees render texture 2944 + i of every texture slot in use and rebuilds its fake bump map.
void RebuildFakeBumpTextures(ZOR* z);

// A new, empty projection buffer of format `type` with the room above.
CVertexBuffer* NewProjectionBuffer(unsigned type);

// The world-space receiver of world object o: `copy` (a copy of o's faces the caller made, freed
// here) placed by o's own position and rotation, welded, normals recomputed, at the origin, with
// a collision mesh of the given tree depth. The render device's projection target is `target`
// while the receiver lives. Mesh is null when copy is (nothing receives).
class ProjectionReceiver {
public:
    ProjectionReceiver(CGenerator& g, CObject3D* o, CObject3D* copy, int depth, ZOR* z, CVertexBuffer* target);
    ~ProjectionReceiver();
    ProjectionReceiver(const ProjectionReceiver&) = delete;
    ProjectionReceiver& operator=(const ProjectionReceiver&) = delete;
    CCollisionMesh Collision;
    CObject3D* Mesh = nullptr;
};

// Sets point light `light` of the device for one projection from `position` (colour 1, no
// attenuation, range 50) and restores the device's light count after: the light is not kept.
void ProjectionLight(ZOR* z, int light, CVector position);
