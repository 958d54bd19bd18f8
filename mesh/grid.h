// GridObject3D: a uniform grid over an object's local bounding box whose cells list the indices
// of the vertices falling into them, so that the vertices near a point are found without a scan
// of the whole mesh. The grid does not own the object it is built on.
//
// The grid is large (64 x 64 x 64 lists): its owner allocates it with new (every list empty),
// calls Affect once, reads the cells and deletes it.
#pragma once

#include "core/list.h"
#include "core/maths.h"

class CObject3D;

class GridObject3D {
public:
    static const int MaxCells = 64;

    int nx = 0, ny = 0, nz = 0;  // cells along each axis, at most 64
    // Cell (ix, iy, iz) is entry (ny * iz + iy) * nx + ix, so the used cells are packed in front.
    CList<int> Cells[MaxCells * MaxCells * MaxCells];
    CVector Min;   // lower corner of the grid box
    CVector Max;   // upper corner
    CVector Size;  // Max - Min

    GridObject3D();

    // Sets the box and the cell counts from obj's local vertex positions and appends every
    // vertex index to its cell. Mode 0 also lists a vertex in each face-adjacent cell whose
    // boundary it lies within 0.05 cell of; mode 666 fixes 64 cells on the longest axis.
    void Affect(CObject3D *obj, int mode);
    // The same asking `stop` every 65,536 vertices: false once it says so, every cell then freed.
    bool Affect(CObject3D *obj, int mode, bool (*stop)());
    // Releases every cell list (the counts and the box stay).
    void FreeCells();
    // The entry of the cell holding position p, by the listing rule of Affect, clamped to the
    // grid (a coordinate that is not a number counts as cell 0).
    int CellOf(const CVector &p) const;

    // Lookups (gridlookup.cpp): candidate vertex indices, unsorted and possibly repeated (a
    // vertex listed in several visited cells comes once per cell). Each writes at most capacity
    // entries into out and returns how many it wrote.
    // The cells around p: its own and its neighbours on every axis (3 x 3 x 3 inside the grid).
    int GetList(int *out, CVector &p, int capacity);
    // The cells from the cell of the low corner a to that of the high corner b; 0 when a's cell
    // lies beyond b's on an axis.
    int GetList(int *out, CVector &a, CVector &b, int capacity);
    // The same asking `stop` every 65,536 entries: -1 once it says so.
    int GetList(int *out, CVector &a, CVector &b, int capacity, bool (*stop)());
};
