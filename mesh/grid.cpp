#include "mesh/grid.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <vector>

GridObject3D::GridObject3D()
{
    Min.Init(0, 0, 0);
    Max.Init(0, 0, 0);
    Size.Init(0, 0, 0);
}

void GridObject3D::FreeCells()
{
    std::vector<int>().swap(Start);
    std::vector<int>().swap(Items);
}

GridObject3D::Span GridObject3D::Cell(int entry) const
{
    Span s;
    if (Start.empty() || entry < 0 || entry >= Entries) return s;
    s.first = Items.data() + Start[(size_t)entry];
    s.last = Items.data() + Start[(size_t)entry + 1];
    return s;
}

void GridObject3D::SetCells(const std::vector<std::pair<int, int>> &listing)
{
    FreeCells();
    Start.assign((size_t)Entries + 1, 0);
    for (const auto &p : listing)
        if (p.first >= 0 && p.first < Entries) Start[(size_t)p.first + 1]++;
    for (int e = 0; e < Entries; e++) Start[(size_t)e + 1] += Start[(size_t)e];
    Items.resize((size_t)Start[Entries]);
    std::vector<int> at(Start.begin(), Start.end() - 1);
    for (const auto &p : listing)
        if (p.first >= 0 && p.first < Entries) Items[(size_t)at[(size_t)p.first]++] = p.second;
}

// Truncation toward zero of a cell coordinate, kept inside 0 .. n - 1 so that no listing or
// lookup leaves the 64^3 lists whatever the positions (a vertex exactly at a thin axis, a NaN).
static int clampCell(float f, int n)
{
    if (!(f >= 0.0f)) return 0;  // negative or not a number
    if (n <= 1) return 0;
    if (f >= (float)(n - 1)) return n - 1;
    return (int)f;
}

static float cellCoord(float c, float mn, int n, float size)
{
    return (c - mn) * (float)(n - 1) / size;
}

int GridObject3D::CellOf(const CVector &p) const
{
    int ix = clampCell(cellCoord(p.x, Min.x, nx, Size.x), nx);
    int iy = clampCell(cellCoord(p.y, Min.y, ny, Size.y), ny);
    int iz = clampCell(cellCoord(p.z, Min.z, nz, Size.z), nz);
    return (ny * iz + iy) * nx + ix;
}

void GridObject3D::Affect(CObject3D *obj, int mode) { Affect(obj, mode, nullptr); }

bool GridObject3D::Affect(CObject3D *obj, int mode, bool (*stop)())
{
    Min.Init(100000.0f, 100000.0f, 100000.0f);
    Max.Init(-100000.0f, -100000.0f, -100000.0f);
    for (int i = 0; i < obj->nVertices; i++) {
        const CVector &p = obj->Vertices[i].Stok;
        if (p.x > Max.x) Max.x = p.x;
        if (p.y > Max.y) Max.y = p.y;
        if (p.z > Max.z) Max.z = p.z;
        if (p.x < Min.x) Min.x = p.x;
        if (p.y < Min.y) Min.y = p.y;
        if (p.z < Min.z) Min.z = p.z;
    }
    Min.x -= SMALLF3;
    Min.y -= SMALLF3;
    Min.z -= SMALLF3;
    Max.x += SMALLF3;
    Max.y += SMALLF3;
    Max.z += SMALLF3;
    Size = vsub(Max, Min);

    int n = 64;
    if (mode != 666 && obj->nFaces > 0) {
        float L = 0.0f;
        for (int i = 0; i < obj->nFaces; i++) {
            const CFace &f = obj->Faces[i];
            if (f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= obj->nVertices || f.v1 >= obj->nVertices ||
                f.v2 >= obj->nVertices)
                continue;
            const CVector &a = obj->Vertices[f.v0].Stok;
            L += vsub(obj->Vertices[f.v1].Stok, a).Norme() + vsub(obj->Vertices[f.v2].Stok, a).Norme();
        }
        float m = ((float)(2 * obj->nFaces) * Size.Norme()) / L * 0.25f;
        // A zero or non-finite summed edge length keeps the full 64 cells.
        if (std::isfinite(m) && m >= 0.0f) n = m <= 64.0f ? (int)m : 64;
    }

    // Cell counts follow the longest axis. When two axes tie for the longest, the first of them
    // (x, then y, then z) leads, so a cube gets the same count on every axis.
    auto scaled = [&](float s, float longest) {
        float v = s * (float)n * (1.0f / longest);
        if (!(v >= 0.0f)) return 0;
        return v >= 64.0f ? 64 : (int)v;
    };
    if (Size.x >= Size.y && Size.x >= Size.z) {
        nx = n;
        ny = scaled(Size.y, Size.x);
        nz = scaled(Size.z, Size.x);
    } else if (Size.y >= Size.z) {
        ny = n;
        nx = scaled(Size.x, Size.y);
        nz = scaled(Size.z, Size.y);
    } else {
        nz = n;
        nx = scaled(Size.x, Size.z);
        ny = scaled(Size.y, Size.z);
    }

    // With a count of 0 on an axis the formula folds whole rows onto entry 0 rather than
    // leaving the lists; the clamped indices keep every entry below 64^3. Each vertex goes to
    // its own cell, then (mode 0) to the neighbours it lies near, in that order; the lists are
    // counted in a first pass and filled in a second, so each holds its vertices in index order.
    auto entry = [&](int ix, int iy, int iz) { return (ny * iz + iy) * nx + ix; };
    auto cells = [&](int i, auto &&list) {
        const CVector &p = obj->Vertices[i].Stok;
        float fx = cellCoord(p.x, Min.x, nx, Size.x);
        float fy = cellCoord(p.y, Min.y, ny, Size.y);
        float fz = cellCoord(p.z, Min.z, nz, Size.z);
        int ix = clampCell(fx, nx), iy = clampCell(fy, ny), iz = clampCell(fz, nz);
        list(entry(ix, iy, iz));
        if (mode != 0) return;
        if (ix > 0 && fx - ix < 0.05f) list(entry(ix - 1, iy, iz));
        if (iy > 0 && fy - iy < 0.05f) list(entry(ix, iy - 1, iz));
        if (iz > 0 && fz - iz < 0.05f) list(entry(ix, iy, iz - 1));
        if (fx - ix > 0.95f && ix < nx - 1) list(entry(ix + 1, iy, iz));
        if (fy - iy > 0.95f && iy < ny - 1) list(entry(ix, iy + 1, iz));
        if (fz - iz > 0.95f && iz < nz - 1) list(entry(ix, iy, iz + 1));
    };
    FreeCells();
    const int nv = obj->nVertices;
    auto asked = [&](int i) {
        if (!stop || i % 65536 != 0 || !stop()) return false;
        FreeCells();
        return true;
    };
    Start.assign((size_t)Entries + 1, 0);
    for (int i = 0; i < nv; i++) {
        if (asked(i)) return false;
        cells(i, [&](int e) { Start[(size_t)e + 1]++; });
    }
    for (int e = 0; e < Entries; e++) Start[(size_t)e + 1] += Start[(size_t)e];
    Items.resize((size_t)Start[Entries]);
    std::vector<int> at(Start.begin(), Start.end() - 1);
    for (int i = 0; i < nv; i++) {
        if (asked(i)) return false;
        cells(i, [&](int e) { Items[(size_t)at[(size_t)e]++] = i; });
    }
    return true;
}
