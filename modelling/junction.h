// The junction: a new mesh of triangles that bridges the open borders (border loops) of two
// meshes, so that the two and the junction form one surface. Its working state is one global
// object, JUNK: the open edges of both objects, up to two border loops per object (points in
// chaining order with one normal each, a closed loop's last point repeating its first) and the
// two objects of the running junction. The stitcher grows a list of world-space triangles between
// the loops, each candidate judged by the tests below (it must not pierce either object nor an
// earlier triangle), and turns the list into an object named "JUNCTION".
//
// Capacities: 4,096 border edges in all, 4,096 points per loop (closing and repeated points
// included), 4,096 triangles per list and 1,024 points per loop where loops are copied out. A
// selection that would pass any of them gets no junction (null); nothing is written past them.
//
// The public entries (JunctionEdgesClose*, Junction::Do, the loop extraction) take one lock, so two
// threads never use JUNK at once. Two points coincide when their squared distance is below SMALLF.
#pragma once

#include "core/vector.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CObject3D;

// One open edge of a face: world positions of its ends (in the order the extraction chose), the
// owning face's world normal, 1 once chained into a loop (or used by a filling walk), the loop it
// was chained into (-1 before) and the object it belongs to (0 or 1).
struct JunctionEdge {
    CVector start;
    CVector end;
    CVector normal;
    int taken;
    int loop;
    int object;
};

// Points hashed into cells twice the coincidence distance across: whatever coincides with a point
// lies in one of the (at most) 8 cells its neighbourhood touches. Items are the callers' numbers.
class JunctionCells {
public:
    std::unordered_map<uint64_t, std::vector<int>> cells;
    float size = 1.0f;

    void clear(float cellSize)
    {
        cells.clear();
        size = cellSize;
    }
    void add(const CVector& p, int item) { cells[key(cell(p.x), cell(p.y), cell(p.z))].push_back(item); }
    // f(item) for every item of the cells within reach of p (an item may come more than once).
    template <class F>
    void near(const CVector& p, F f) const
    {
        const float c[3] = {p.x / size, p.y / size, p.z / size};
        long long lo[3], hi[3];
        for (int k = 0; k < 3; k++) {
            const long long base = (long long)std::floor(c[k]);
            const bool upper = c[k] - (float)base >= 0.5f;
            lo[k] = upper ? base : base - 1;
            hi[k] = upper ? base + 1 : base;
        }
        for (long long x = lo[0]; x <= hi[0]; x++)
            for (long long y = lo[1]; y <= hi[1]; y++)
                for (long long z = lo[2]; z <= hi[2]; z++) {
                    auto it = cells.find(key(x, y, z));
                    if (it == cells.end()) continue;
                    for (int item : it->second) f(item);
                }
    }

private:
    long long cell(float v) const { return (long long)std::floor(v / size); }
    static uint64_t key(long long x, long long y, long long z)
    {
        return ((uint64_t)x * 73856093ULL) ^ ((uint64_t)y * 19349663ULL) ^ ((uint64_t)z * 83492791ULL);
    }
};

class Junction {
public:
    static constexpr int MAX_EDGES = 4096;
    static constexpr int MAX_POINTS = 4096;
    static constexpr int MAX_TRIANGLES = 4096;
    static constexpr int MAX_COPY = 1024;
    typedef CVector Triangle[3];

    JunctionEdge Edges[MAX_EDGES];
    int nEdges = 0;
    CVector ChainPoint;
    CVector ChainNormal;
    CVector Points[2][2][MAX_POINTS];
    CVector Normals[2][2][MAX_POINTS];
    int Flags[2][2][MAX_POINTS];
    int nPoints[2][2] = {{0, 0}, {0, 0}};
    CObject3D* Second = nullptr;
    CObject3D* First = nullptr;
    // The lookups of the running stitch, so that a test looks at what lies near its points instead
    // of every record or triangle (the answers are the same): the border edge records by their
    // ends (while EdgeCellsFor is nEdges), and the triangles of the list IndexedList by their
    // corners (while IndexedCount is the list's count).
    JunctionCells EdgeCells;
    int EdgeCellsFor = -1;
    JunctionCells TriangleCells;
    const void* IndexedList = nullptr;
    int IndexedCount = 0;
    std::vector<int> Stamp;
    int StampMark = 0;
    // The answers of getArr while the edge cells stand (the stitching asks the same pairs again and
    // again): a table by the bits of the two points, each entry of the cells' generation.
    struct ArrAnswer {
        float key[6];
        int value;
        int generation;
    };
    std::vector<ArrAnswer> ArrAnswers;
    int ArrGeneration = 0;

    // The bridge of the selected border vertices of first and second (only open edges by position
    // whose two ends are selected count): a new object (the caller frees it with Free and delete)
    // holding the triangles, empty when none survived, or null when the loop counts in the order
    // (first, second) are not (1, 1), (1, 2) or (2, 2), a loop does not close, a capacity would be
    // passed or the stitching refuses. Overwrites both objects' face tags (1 on faces with a
    // selected vertex), neighbour tables and world data, and in the two-loops-each case their
    // selection values.
    CObject3D* Do(CObject3D* first, CObject3D* second);
    // Appends the object's open edges between selected vertices (world positions; in the faces'
    // winding when orientation is negative, reversed otherwise) as object index, and chains loops
    // (index, 0) and (index, 1): 0 when there is no border, a loop does not close or a capacity
    // would be passed; 1 for one closed loop using every border edge; 2 for two closed loops.
    int ARRupload(CObject3D* object, int index, float orientation);
    int ARRuploadVoid(CObject3D* object, int index, float orientation);
    // Replaces the normals of loop (index, loop) by the normalised sums of the world normals of the
    // object's selected vertices at each point (negated for a kind other than 0).
    void CalcNormals(CObject3D* object, int index, int loop);

    // The triangle tests (world positions).
    bool Tri2Tri(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q);
    bool Tri2TriOR(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q);
    bool edgeexistnext(Triangle* list, int n, const CVector& P, const CVector& Q);
    int getArr(const CVector& P, const CVector& Q);
    bool getOcc(Triangle* list, int n, const CVector& P, int a, int l);
    bool Intersect3(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q);
    bool TriArr(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q);
    bool TriTri(const CVector& A, const CVector& B, const CVector& C, const CVector& P, const CVector& Q,
                const CVector& R);
    bool Intersect(CObject3D* object, const CVector& A, const CVector& B, const CVector& C);
    bool triexist(Triangle* list, int n);
    bool incorrect(Triangle* list, int n, const CVector& A, const CVector& B, const CVector& C);
    bool complet(Triangle* list, int n, const CVector& A, const CVector& B, const CVector& C);
    int ARRgetCloserNADX(int a, int l, const CVector& P, const CVector& N, const CVector& Q, Triangle* list, int n);
};

extern Junction JUNK;

// The junction of the selected border vertices of the scene's current object and its second
// selected object (world objects, or added objects when TOGGLE_ADDED is 1), from welded copies
// that keep the selection; tried in the other order when the first gives null. Overwrites the two
// objects' groups (with their selection values) and clears the second tag of their faces. Null
// when no junction could be built.
CObject3D* JunctionEdgesClose();
// The junction of the facing border loops of two (three: a fork) whole objects, chosen among all
// their open edges; the order of the stitching follows their common principal axis. Leaves each
// object with its chosen loop selected. Null when an object has no closed border loop, a loop
// passes 1,024 points or the stitching refuses.
CObject3D* JunctionEdgesClose2(CObject3D* a, CObject3D* b);
CObject3D* JunctionEdgesClose3(CObject3D* a, CObject3D* b, CObject3D* c);
// Smallest (largest) dot product of a vertex's world position with U; 1000000 (-1000000) without
// vertices.
float distminiU(CObject3D* object, CVector U);
float distmaxiU(CObject3D* object, CVector U);
