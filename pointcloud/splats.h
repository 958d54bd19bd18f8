// Splat reconstruction from camera markers: every point of a cloud that a camera marker of the
// edited scene sees through its picture becomes a small quad (a centre and four corners, four
// faces) turned toward the camera and mapped into the marker's picture, or given a 32 x 32
// texture of its own cut out of it and packed into one atlas; the background wall around a
// cloud the same way. A camera marker is an added object with five vertices: vertex 0 the eye,
// vertices 1 to 4 the corners of the picture rectangle told apart by their mapping quadrant (u and
// v each below or above 0.5), faces 0 and 1 the picture's two triangles carrying its slot.
//
// The drivers run on the caller's thread and start the workers themselves (joined); the workers
// read the cloud, the neighbour grid, the scene's added objects and texture slots and the
// occupancy voxels (pointcloud/occupancy.h), which nothing may change meanwhile. Results do not
// depend on the worker count.
#pragma once

#include "core/matrix.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CObject3D;
class CFace;
class CVertex;

// The cells of the splat drivers: the strictly thinnest extent gets 110 cells and the others
// trunc(extent x 110 / thinnest), or, thinner than a sixteenth of both others, 4 cells and the
// others trunc(6.875 x extent). False (refused) for an extent that is not a positive number, a
// count below 1 or more than SPLAT_GRID_MAX_CELLS cells.
constexpr long long SPLAT_GRID_MAX_CELLS = 1LL << 28;
bool SplatGridCounts(float ex, float ey, float ez, long long& nx, long long& ny, long long& nz);

// The neighbour grid over a cloud's local positions: the points of each occupied cell, in index
// order; cell (x, y, z) at (z ny + y) nx + x. Only occupied cells are held.
struct SplatGrid {
    int nx = 0, ny = 0, nz = 0;
    CVector min, cellsPerUnit, extent;
    // The points of the occupied cells, cell after cell, and an open-addressing table of the
    // occupied cells: key (-1 empty), first point, one past the last.
    struct Slot {
        int64_t key;
        uint32_t first, last;
    };
    std::vector<int> points;
    std::vector<Slot> table;

    // Builds the grid of the box over the points of non-zero tag; false when the box is refused
    // or the command worker's cancel came (polled along its steps).
    bool Build(const CObject3D* cloud, const CVector& boxMin, const CVector& boxMax);
    // The cell of a local position on each axis (truncated, not clamped).
    void CellOf(const CVector& p, int& x, int& y, int& z) const;
    // The points of cell (x, y, z): null (count 0) for an empty cell or one outside the grid.
    const int* Cell(int x, int y, int z, int& count) const;
};

// The segment S-T against the plane of normal N through P0, and the crossing against the
// rectangle P0 P1 P2 P3: true with the crossing I, Nout = N and the segment parameter t when the
// segment crosses the plane strictly and every edge test ((I - Pk) x (Pk+1 - Pk)) . N is 0 or
// more; nothing written otherwise.
bool QuadTest(CVector S, CVector T, CVector P0, CVector P1, CVector P2, CVector P3, CVector N, CVector& I, CVector& Nout,
              float& t);
// The picture mapping where the segment A-B meets the object's faces: the last face hit (in
// index order) gives u and v; untouched when none is. The hit point is kept per call.
void QuadColorieXYM(CObject3D* object, CVector& A, CVector& B, float& u, float& v);
// The turn and stretch of a splat at P (point `self` of the cloud, half-size d, normal B to its
// plane) in its own plane that follows the spread of the world positions of the points in the 27
// cells around (ix, iy, iz), those at half a splat or more above the plane left out: of 21 turns
// about B (0, 4.5, ... 90 radians), the one whose smallest one-sided extent is least; the two
// in-plane axes scaled to 0.7 times the smaller one-sided extent along them over d.
CMatrix OrientationVoxel(CObject3D* cloud, int self, CVector& P, CVector& B, float d, const SplatGrid& grid, int ix, int iy,
                         int iz);

// A quad's own texture in the packed driver.
struct SPLAT_TEXTURE {
    int32_t width = 32, height = 32;
    std::vector<unsigned char> pixels;  // RGBA, row-major
};

// Worker progress in eighths of its slice, written by the reporting worker (release).
extern std::atomic<int> progress_splats;
// Worker count of the drivers; 0 (at start): the processor count, at most 16.
extern int SPLATS_THREADS;
// Quad textures the packed driver places at most: the rows of texcoo (524,288); tests lower it.
extern int SPLATS_TEXTURE_LIMIT;

// One worker's job.
struct SPLATS_PARAMS {
    std::atomic<uint8_t> done{0};  // set to 1 (release) as the worker's last act
    int32_t first = 0, last = 0;
    int32_t reportProgress = 0;
    const CObject3D* source = nullptr;
    float fadeDepth = 0;
    const SplatGrid* grid = nullptr;
    int32_t orient = 0;
    float defaultSize = 0;
    // Texture mode: the table of two per-quad textures a point (primary, secondary), written for
    // this worker's points only; null in plain mode.
    SPLAT_TEXTURE** textures = nullptr;
    // The worker's quads: five vertices and four faces each, vertex indices its own.
    std::vector<CVertex> vertices;
    std::vector<CFace> faces;
};

// Worker body over points [first, last) of the source.
void SPLATS_thread(SPLATS_PARAMS* params);

// A cloud of more than `count` points reordered in slices along its longest axis
// (CObject3D::ReorderY) and reduced to `count` of them, evenly spaced in that order (the point at
// floor(k n / count) for k below count); its changed flag set. Uses the vertex tags. Smaller
// clouds, and objects with faces (which would name points that go), are left as they are.
void ThinPointCloud(CObject3D* cloud, int count);

// The plain driver: every splat mapped into its marker's picture slot, vertex colours shaded by
// camera depth; mode 1 orients and stretches the splats along their neighbours. Returns the
// object named "SPLATS" of kind 99 at the origin and disposes of the cloud. A cloud without a
// valid point, or whose box or grid is refused (no extent, over 2^28 cells): null, the cloud left
// to the caller. So is a build that the command worker's cancel stopped (polled between the steps
// over the whole cloud and by the workers at every point; what they made is freed), the cloud's
// points then perhaps reordered in bands.
CObject3D* ModelizePointCloudSPLATS(CObject3D* cloud, int mode);
// The packed driver: every splat a 32 x 32 texture of its own, all packed into one atlas that
// becomes a new slot of the edited scene (posted in UploadTextureDeferred). Refused as above, and
// when no slot is free or more than SPLATS_TEXTURE_LIMIT quad textures are made: null, the cloud
// left to the caller (its points reordered in bands), no slot taken; likewise on a cancel.
CObject3D* ModelizePointCloudSPLATS_PAK(CObject3D* cloud);
// The background wall: 96 rings of 256 points around and above the cloud, each a splat from the
// marker that sees it best through its picture (the occupancy voxels tell whether the cloud
// hides it, unless the left Shift key is held), and a second from a marker that sees it from
// another direction. A new "SPLATS" object (empty without markers or when the wall's grid is
// refused; null only when the command worker's cancel stopped it, polled at every wall point);
// the cloud's tags become 1, nothing else of it changes.
CObject3D* ModelizePointCloudSPLATSBackground(CObject3D* cloud);
