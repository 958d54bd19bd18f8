// Texture coordinates carried from a source (reference) mesh onto a new mesh that lies close to
// it: the remap workers probe the source along the new mesh's vertex normals through a coarse
// face grid, each worker on a contiguous range of the new mesh's faces with its own copy of the
// source and its own grid. The voxel surface remesher and the mapping projection between
// objects run them.
#pragma once

#include "core/maths.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class CObject3D;

// The second pass of the workers, set by the caller while no worker runs (1 at start): 1 gives
// the faces the first pass left unmapped the mapping of the nearest source vertices; 0 marks
// those that lie far from the source as settled (remap mark 1) without mapping them; any other
// value: no second pass.
extern int REMAP_CLOSE_TO_CLOSE;
// Worker count of the remeshers and projections; 0 (at start): the processor count, at most 32.
extern int REMAP_THREADS;

constexpr int GRID3D_SIDE = 12;
constexpr int GRID3D_CELLS = GRID3D_SIDE * GRID3D_SIDE * GRID3D_SIDE;
// Below this many faces every face is listed in every cell (small sources are searched whole).
constexpr int GRID3D_ALL_FACES = 1024;

// 12 x 12 x 12 lists of source face indices over the box of the face centres widened by 1; cell
// (i, j, k) at i + 12 j + 144 k, i = trunc((p.x - min.x) 11 / size.x). Beside each list, the
// centres and radii of its faces (x, y, z, r a face), read by the workers' segment tests.
struct Grid3D {
    struct Cell {
        std::vector<int> faces;
        std::vector<float> spheres;
        // A finer index over a long list, made on the first segment query by the grid's own
        // worker: sub-cells of list positions whose spheres' boxes they meet.
        bool indexed = false;
        int n[3] = {0, 0, 0};
        CVector lo, step;
        std::vector<uint32_t> start, positions;
        // One bit a list position, all clear between queries: the met sub-cells' positions are
        // marked and read back in increasing order, each once.
        std::vector<uint64_t> marks;
    };
    Cell cells[GRID3D_CELLS];
    // Below GRID3D_ALL_FACES faces every cell lists every face: one list stands for all of them.
    bool everyCell = false;
    Cell all;
    CVector min, max, size;

    // Fills the (empty) grid with the object's faces by their centres (PrecalcDistFaces): with
    // 1024 faces or more, each face in its cell and in the neighbour across every wall its centre
    // lies within a quarter cell of; with fewer, every face in every cell.
    void Affect(CObject3D* object);
    // The cell of p, or -1 outside the grid (p beyond the box, or not a number).
    int CellOf(const CVector& p) const;
    // The list of a cell (0 to 1727).
    const Cell& List(int cell) const { return everyCell ? all : cells[cell]; }
    // The positions in the list of a cell whose faces the segment A-B may meet (a face lies in
    // the sphere of its centre and radius), in increasing order: every position of a short list.
    void Candidates(int cell, const CVector& A, const CVector& B, std::vector<uint32_t>& out);
};

// One worker's job: faces [first, end) of the shared target.
struct RemapJob {
    int first = 0, end = 0;
    float radius = 0;         // S: the search segments reach 0.2 S along each vertex normal
    float voxelDiagonal = 0;  // D: the second pass gathers source faces within 2 D
    CObject3D* source = nullptr;  // the worker's own copy: its hit point and face tags are written
    CObject3D* target = nullptr;
    std::atomic<int> done{0};     // set to 1 (release) as the worker's last act
    Grid3D* grid = nullptr;       // the worker's own grid over the source
    bool stopOnCancel = false;    // leave between faces once the command worker is cancelled
};

// Worker body. Preconditions: source world positions and normals equal to the local ones, target
// positions in the source's frame with local normals, face bounds (PrecalcDistFaces) of both,
// the source's edge neighbours (SetF012Near) for the second pass; faces to map with remap mark
// (`visited`) 0. Writes only the mapping pairs and remap marks of the faces of its range.
void ThreadRemap(RemapJob* job);

// Ranges of `faces` faces over `workers` jobs: per = faces / workers + 1, job k from k per to
// k per + per clipped to the face count (empty ranges kept). With `single`, one job takes every
// face when per is below 32.
std::vector<std::pair<int, int>> RemapRanges(int faces, int workers, bool single);
// The worker count: REMAP_THREADS, or the processor count; at most 32, at least 1.
int RemapWorkerCount();
// Runs ThreadRemap on every job (one thread each, joined), the jobs' done fields cleared first.
void RunRemapJobs(std::vector<RemapJob>& jobs);
// One source copy and grid per job, and their release.
void PrepareRemapSources(std::vector<RemapJob>& jobs, CObject3D* source);
void ReleaseRemapSources(std::vector<RemapJob>& jobs);

// Gives every face of the target the mapping of the reference surface it lies on, then merges
// the face mapping into the target's vertices (SetMappingVerticesFromFaces). cellsMax caps the
// probing cells along the reference's shortest side. A reference or target without faces, or a
// cell count of 0 (faces of no size, a flat box): nothing changes. Texture numbers are kept;
// RAYON_MINIMAL_COLLIDE_REMODEL is the same afterwards. One call at a time (RemeshLock).
void ProjectMappingFrom(CObject3D* target, CObject3D* reference, int cellsMax);
// The same in two passes with the faces the first left unmapped split between them. Disposes of
// `target` and returns a new object in its place (the target itself, unchanged, when the
// projection is refused as above). Leaves REMAP_CLOSE_TO_CLOSE at 1.
CObject3D* ProjectMappingFromSplit(CObject3D* target, CObject3D* reference, int cellsMax);
