// Ball pivoting: a ball of a given radius rolls over a cloud with normals and keeps every
// triangle whose three corners it touches while no other point lies inside it. The points are
// bucketed in a grid of cells twice the radius wide, so that every query scans 27 cells.
#pragma once

#include "core/maths.h"

#include <cstdlib>
#include <new>
#include <vector>

struct BPAInputPoint {
    CVector pos;
    CVector normal;  // may be zero
    CRGBA color;
};

struct BPAListPoint {
    BPAInputPoint* points = nullptr;  // owned by the caller
    int count = 0;                    // at least 1
};

struct BPATriangle {
    CVector p0, p1, p2;
    CRGBA c0, c1, c2;
};

struct BPAListTriangle {
    BPATriangle* items = nullptr;  // allocated by the caller
    int capacity = 0;
    int count = 0;                 // records written; the caller starts it at 0
};

// The room for a pivoting's triangles: n zero records from calloc, so that the pages no triangle
// reaches are never written (a vector's fill wrote all of them, 36 records a point of a large
// cloud, before the pivoting could see a cancel). std::bad_alloc when they cannot be had.
struct BPATriangleRoom {
    explicit BPATriangleRoom(size_t n) : items(n ? static_cast<BPATriangle*>(std::calloc(n, sizeof(BPATriangle))) : nullptr), size(n)
    {
        if (n && !items) throw std::bad_alloc();
    }
    ~BPATriangleRoom() { std::free(items); }
    BPATriangleRoom(const BPATriangleRoom&) = delete;
    BPATriangleRoom& operator=(const BPATriangleRoom&) = delete;
    BPATriangle* items;
    size_t size;
};

struct MeshEdge;

struct MeshPoint {
    CVector pos;
    CVector normal;
    CRGBA color;
    unsigned char used = 0;        // corner of an output triangle
    std::vector<MeshEdge*> edges;  // front edges starting or ending here, in creation order
};

struct MeshEdge {
    MeshPoint* a;
    MeshPoint* b;
    MeshPoint* opposite;  // third corner of the triangle that made the edge
    CVector center;       // centre of the ball that touched that triangle
    CVector normal;       // reference normal
    MeshEdge* prev;
    MeshEdge* next;
    int status;           // 0 active, 1 disabled, 2 boundary
};

struct MeshFace {
    MeshPoint* p[3];
};

struct SeedResult {
    MeshPoint *p0, *p1, *p2;
    CVector center;
};

struct PivotResult {
    MeshPoint* point;
    CVector center;
};

// A cell's points are a run of the grid's store, in the cloud's order: a deque a cell cost an
// allocation for each of the millions of empty cells of a fine grid.
struct BPACell {
    MeshPoint* first = nullptr;
    int count = 0;
    int i, j, k;
    int visited = 0;               // a seed or pivot point lies here
    MeshPoint* begin() const { return first; }
    MeshPoint* end() const { return first + count; }
    bool empty() const { return count == 0; }
};

// The flags of the running reconstruction, 1 when the flag is false: point normals, edge
// normals, ball side, skipping disabled edges.
extern int bpa_param0, bpa_param1, bpa_param2, bpa_param3;

// Cells a grid may hold; a smaller radius over a larger cloud leaves the grid empty.
constexpr int BPA_MAX_CELLS = 1 << 25;

class BPAGrid {
public:
    float radius;
    CVector min, max;
    float cellSize;  // twice the radius
    // The squared distance under which two points are one (2 % of the radius). The tolerances
    // follow the radius, so that a cloud in other units gives the same triangles in those units:
    // fixed squared distances of 0.001 refused every seed of a cloud a tenth of the size.
    float same2;
    int nx, ny, nz;
    std::vector<BPACell> cells;
    std::vector<MeshPoint> store;  // every point, cell by cell; never resized once made
    int cellCount;  // 0 when the cloud would need more than BPA_MAX_CELLS

    BPAGrid(BPAListPoint& points, float radius);
    BPAGrid(const BPAGrid&) = delete;  // the cells point into the store
    BPAGrid& operator=(const BPAGrid&) = delete;
    void cellOf(const CVector& p, int& i, int& j, int& k) const;
    // The points of the 27 cells around center closer than cellSize to it and not on the spot
    // (same2) of an excluded position, cell by cell (i outermost), each cell in list order.
    void sphericalNeighborhood(CVector center, const std::vector<CVector>& excluded, std::vector<MeshPoint*>& result);
};

// The centre of the ball of the radius touching the three corners, on the side of
// (p1 - p0) x (p2 - p0); false when there is none (degenerate face, radius too small).
bool computeBallCenter(MeshFace& face, float radius, CVector* center);
// A point on a ball's sphere (to rounding) is not inside it: the empty-ball tests of the seed
// and of the array form compare squared distances with radius^2 times this.
constexpr float BPA_SPHERE_SLACK = 0.9999f;
// Empty-ball tests: the list form with the factor of bpa_param0 (0.3, or 0.75 when 1), the
// array form with radius^2 x BPA_SPHERE_SLACK. A NaN comparison counts as inside.
bool ballIsEmpty(CVector& center, std::vector<MeshPoint*>& points, float radius);
bool ballIsEmpty(CVector& center, MeshPoint** points, int count, float radius);
float BPAArea(BPATriangle& t);

// Appends the triangles found to `triangles` from its count; stops when the list is full, or
// early when the editor's command is cancelled (pointcloud/cancel.h). Reports its progress.
void reconstructBPA(BPAListPoint& points, float radius, BPAListTriangle& triangles, bool pointNormals, bool edgeNormals,
                    bool ballSide, bool skipDisabled, float minDot);
