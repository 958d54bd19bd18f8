// The cell grid of the cloud triangulation: a cloud of any density is reduced to at most one
// representative vertex per cell (mean position, summed normal, colour of the cell's first
// point), written into the mesh builder that the triangulators join.
#pragma once

#include "core/maths.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

class CGenerator;
class CObject3D;

// Mean number of cloud points behind one builder vertex of the last triangulation.
extern int PROJECT_COLOREF_POINTCLOUD_NB;

struct CloudCell {
    int32_t count;             // -1 empty; points binned; after the cell vertices: vertex index or -1
    unsigned char red, green, blue;  // first point's colour
    signed char scan[3];       // interior filter along x, y, z: 1 surface, -1 interior, 0 none
    unsigned char used;        // corner of a seed or front face
    unsigned char spare;
};

// One vector a cell, all zero after assign: the block comes zeroed from calloc, so that the pages
// of the cells no point reaches (most of a fine grid) are never written (a vector's fill wrote
// 100 MB at 160 cells). Not copyable.
struct CloudCellVectors {
    CloudCellVectors() = default;
    CloudCellVectors(const CloudCellVectors&) = delete;
    CloudCellVectors& operator=(const CloudCellVectors&) = delete;
    ~CloudCellVectors() { std::free(data); }
    // n zero vectors; std::bad_alloc when they cannot be had, as a vector's fill throws.
    void assign(size_t n)
    {
        std::free(data);
        data = n ? (CVector*)std::calloc(n, sizeof(CVector)) : nullptr;
        if (n && !data) throw std::bad_alloc();
    }
    CVector& operator[](size_t i) { return data[i]; }
    const CVector& operator[](size_t i) const { return data[i]; }
    CVector* data = nullptr;
};

// Slices along x the slice start table can hold; wider grids are refused.
constexpr int CLOUD_GRID_SLICES = 4096;
// Cells a grid may have (the grid costs 36 bytes a cell).
constexpr long long CLOUD_GRID_MAX_CELLS = 1LL << 28;

struct CloudGrid {
    float R = 0;               // largest distance of a tagged vertex from the origin
    CVector min, max, d;       // widened frame and its size
    int nx = 0, ny = 0, nz = 0;
    float kx = 0, ky = 0, kz = 0;  // cells per unit along each axis
    int occupied = 0;          // cells that received a point
    std::vector<CloudCell> cells;
    CloudCellVectors pos;      // position sum, then mean, then the representative's position
    CloudCellVectors norm;     // normal sum (read for empty cells too, by the interior filter)
    std::vector<int> start;    // CLOUD_GRID_SLICES + 1 entries: first builder vertex of each x-slice

    int index(int ix, int iy, int iz) const { return (iz * ny + iy) * nx + ix; }
    // The squared distance under which two cell vertices stand on one spot: a tenth of the
    // smallest cell, so that a cloud in other units gives the same mesh in those units (a fixed
    // 1e-5 refused every neighbour of a cloud a tenth of the size).
    float sameSpot2() const
    {
        const float c = std::min(d.x / (float)nx, std::min(d.y / (float)ny, d.z / (float)nz));
        return 0.01f * c * c;
    }
    // The cell coordinates of a point, kept inside the grid.
    void cellOf(const CVector& p, int& ix, int& iy, int& iz) const;
    // Builder vertices [begin, end) of the x-slices [x - w, x + w).
    void band(int x, int w, int N, int& begin, int& end) const;
};

// The grid's arrays handed to the background frees (mesh/largearrays.h); g is left empty.
void FreeCloudGridLater(CloudGrid& g);

// Frame and grid size from the tagged vertices (tag 1) and the resolution; false (the cloud
// cannot be binned) for a frame of zero, negative or non-finite size, a count below 1 on an
// axis, more than CLOUD_GRID_SLICES slices along x or more than CLOUD_GRID_MAX_CELLS cells. Polls
// the command worker's cancel over the vertices: false once it came.
bool CloudGridFrame(CObject3D* source, int cells, CloudGrid& g);
// Bins the tagged vertices; normalCheck keeps only those whose local normal agrees with the
// estimate in their world normal. Polls the command worker's cancel: false once it came (the
// grid then half made).
bool CloudGridBin(CObject3D* source, CloudGrid& g, int normalCheck);
// Drops the cells between an outward and an inward facing surface (run when TabKeys[32] is set,
// which it clears).
void CloudGridInteriorFilter(CloudGrid& g);
// Drops occupied inner cells with fewer than three occupied face neighbours; a cancel (polled
// every x-slice) leaves it half done.
void CloudGridIsolatedFilter(CloudGrid& g);
// One builder vertex per kept cell, x-slice by x-slice, skipping a cell whose mean lies within
// 0.4 cell widths of a vertex already made; refine pulls means toward the cell centres. Polls
// the command worker's cancel: false once it came (the grid and the builder then part made).
bool CloudGridVertices(CloudGrid& g, CGenerator& builder, int refine);
// Whether a builder vertex made for one of the 27 cells around (x, y, z) (made[cell], -1 none)
// lies within (wx, wy, wz) of p on all three axes at once (strict). A cell's mean lies inside
// the cell, so this finds the same vertices as a scan of every vertex made.
bool CloudGridNearVertex(const CloudGrid& g, const std::vector<int>& made, const CGenerator& builder, int x, int y, int z,
                         const CVector& p, float wx, float wy, float wz);
// The layered resampling: per horizontal layer of faces, the vertex nearest each slot of a
// square grid over the layer.
void CloudLayeredResample(CObject3D* source, const CloudGrid& g, int cells, CGenerator& builder);
