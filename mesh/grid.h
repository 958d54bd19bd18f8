// GridObject3D: a uniform grid over an object's local bounding box whose cells list the indices
// of the vertices falling into them, so that the vertices near a point are found without a scan
// of the whole mesh. The grid does not own the object it is built on.
//
// The lists are packed into one array (a cell's indices side by side, in listing order): a
// cloud of millions of points is listed, read and freed as two blocks, not a block a point.
// Its owner allocates it with new (every list empty), calls Affect once, reads the cells and
// deletes it.
#pragma once

#include "core/maths.h"

#include <utility>
#include <vector>

class CObject3D;

class GridObject3D {
public:
    static const int MaxCells = 64;
    static const int Entries = MaxCells * MaxCells * MaxCells;

    int nx = 0, ny = 0, nz = 0;  // cells along each axis, at most 64
    CVector Min;   // lower corner of the grid box
    CVector Max;   // upper corner
    CVector Size;  // Max - Min

    // The indices cell `entry` lists, in listing order.
    struct Span {
        const int *first = nullptr, *last = nullptr;
        const int *begin() const { return first; }
        const int *end() const { return last; }
        int size() const { return (int)(last - first); }
    };

    GridObject3D();

    // Sets the box and the cell counts from obj's local vertex positions and lists every vertex
    // index in its cell. Mode 0 also lists a vertex in each face-adjacent cell whose boundary it
    // lies within 0.05 cell of; mode 666 fixes 64 cells on the longest axis.
    void Affect(CObject3D *obj, int mode);
    // The same asking `stop` every 65,536 vertices: false once it says so, every cell then freed.
    bool Affect(CObject3D *obj, int mode, bool (*stop)());
    // Cell (ix, iy, iz) is entry (ny * iz + iy) * nx + ix, so the used cells are packed in front;
    // an entry outside 0 .. Entries - 1 lists nothing.
    Span Cell(int entry) const;
    // Indices listed over all cells.
    int Listed() const { return (int)Items.size(); }
    // Lists the pairs (entry, vertex index) in their order, replacing what was listed (a grid
    // made by hand; entries outside the grid are left out).
    void SetCells(const std::vector<std::pair<int, int>> &listing);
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

    // Cell e lists Items[Start[e]] .. Items[Start[e + 1] - 1]; both empty while nothing is listed
    // (Affect, SetCells and FreeCells keep them so).
    std::vector<int> Start, Items;
};
