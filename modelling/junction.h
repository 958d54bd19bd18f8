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
// threads never use JUNK at once. Two points coincide when their squared distance is below SMALLF,
// at the junction's own scale: the entries scale the operands for the run by the power of two
// that brings their mean edge length to about half a unit (and give them back bit for bit), so a
// shape gets the same junction at any size.
#pragma once

#include "core/vector.h"
#include "mesh/pointhash.h"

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
// The cells are a flat table (open addressing), each holding a chain of its items.
class JunctionCells {
public:
    struct Slot {
        uint64_t key;
        int head;  // first entry of the cell's chain; -1 for an empty slot
    };
    std::vector<Slot> slots;
    std::vector<int> item, next;  // the entries: their items and the next entry of their cell
    int used = 0;
    float size = 1.0f;

    void clear(float cellSize)
    {
        slots.assign(64, Slot{0, -1});
        item.clear();
        next.clear();
        used = 0;
        size = cellSize;
    }
    void add(const CVector& p, int value)
    {
        if (2 * (used + 1) > (int)slots.size()) grow();
        Slot& s = slots[find(key(cell(p.x), cell(p.y), cell(p.z)))];
        if (s.head < 0) {
            s.key = key(cell(p.x), cell(p.y), cell(p.z));
            used++;
        }
        item.push_back(value);
        next.push_back(s.head);
        s.head = (int)item.size() - 1;
    }
    // f(item) for every item of the cells within reach of p (an item may come more than once).
    template <class F>
    void near(const CVector& p, F f) const
    {
        if (slots.empty()) return;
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
                    const Slot& s = slots[find(key(x, y, z))];
                    for (int e = s.head; e >= 0; e = next[(size_t)e]) f(item[(size_t)e]);
                }
    }

private:
    long long cell(float v) const { return (long long)std::floor(v / size); }
    static uint64_t key(long long x, long long y, long long z)
    {
        return ((uint64_t)x * 73856093ULL) ^ ((uint64_t)y * 19349663ULL) ^ ((uint64_t)z * 83492791ULL);
    }
    // The slot of key k, or the empty slot where it would go. Distinct cells sharing a key share a
    // slot, which only adds candidates.
    size_t find(uint64_t k) const
    {
        uint64_t h = k ^ (k >> 29);
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        const size_t mask = slots.size() - 1;
        size_t s = (size_t)h & mask;
        while (slots[s].head >= 0 && slots[s].key != k) s = (s + 1) & mask;
        return s;
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(old.size() < 32 ? 64 : old.size() * 2, Slot{0, -1});
        for (const Slot& s : old)
            if (s.head >= 0) slots[find(s.key)] = s;
    }
};

// Items by the cells of a uniform grid that their boxes cover, so that a test against the items
// whose box meets a given box looks at those only (the tests answer the same). An item whose box
// covers too many cells is kept on a list that every query reads.
class JunctionBoxes {
public:
    static constexpr long long MAX_CELLS = 64;
    std::unordered_map<uint64_t, std::vector<int>> cells;
    std::vector<int> wide;
    std::vector<int> stamp;
    int mark = 0;
    float size = 0.0f;  // 0: not built

    void clear(float cellSize);
    void add(const float lo[3], const float hi[3], int item);
    // f(item) once for each item whose box may meet [lo, hi]; false, visiting nothing, when the
    // box covers more cells than the query reads (the caller then tests every item).
    template <class F>
    bool near(const float lo[3], const float hi[3], F f)
    {
        long long a[3], b[3];
        if (!range(lo, hi, a, b) || covered(a, b, 4 * MAX_CELLS) > 4 * MAX_CELLS) return false;
        const int m = ++mark;
        auto visit = [&](int item) {
            if ((size_t)item >= stamp.size()) stamp.resize((size_t)item + 1, 0);
            if (stamp[(size_t)item] == m) return;
            stamp[(size_t)item] = m;
            f(item);
        };
        for (int item : wide) visit(item);
        for (long long x = a[0]; x <= b[0]; x++)
            for (long long y = a[1]; y <= b[1]; y++)
                for (long long z = a[2]; z <= b[2]; z++) {
                    auto it = cells.find(key(x, y, z));
                    if (it == cells.end()) continue;
                    for (int item : it->second) visit(item);
                }
        return true;
    }

private:
    bool range(const float lo[3], const float hi[3], long long a[3], long long b[3]) const;
    // The cells from a to b, or limit + 1 when there are more than limit.
    static long long covered(const long long a[3], const long long b[3], long long limit)
    {
        long long n = 1;
        for (int k = 0; k < 3; k++) {
            n *= b[k] - a[k] + 1;
            if (b[k] - a[k] + 1 > limit || n > limit) return limit + 1;
        }
        return n;
    }
    static uint64_t key(long long x, long long y, long long z)
    {
        return ((uint64_t)x * 73856093ULL) ^ ((uint64_t)y * 19349663ULL) ^ ((uint64_t)z * 83492791ULL);
    }
};

// Boxes in a tree (each node's box holds its items' boxes), so that the items whose box meets a
// given box are found without looking at every item. Built once over a fixed set.
class JunctionTree {
public:
    struct Node {
        float b[6];         // min x, max x, min y, max y, min z, max z
        int first, count;   // items [first, first + count) of the order below
        int left;           // the two children at left and left + 1; -1 for a leaf
    };
    std::vector<Node> nodes;
    std::vector<int> order;

    // Six bounds per item, as above.
    void build(const float* bounds, int n);
    // f(item) for every item whose box meets [lo, hi].
    template <class F>
    void near(const float lo[3], const float hi[3], const float* bounds, F f) const
    {
        if (nodes.empty()) return;
        int stack[128];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes[(size_t)stack[--top]];
            if (n.b[1] < lo[0] || n.b[0] > hi[0] || n.b[3] < lo[1] || n.b[2] > hi[1] || n.b[5] < lo[2] ||
                n.b[4] > hi[2])
                continue;
            if (n.left < 0 || top + 2 > 128) {
                for (int k = n.first; k < n.first + n.count; k++) {
                    const int item = order[(size_t)k];
                    const float* b = bounds + (size_t)item * 6;
                    if (!(b[1] < lo[0] || b[0] > hi[0] || b[3] < lo[1] || b[2] > hi[1] || b[5] < lo[2] || b[4] > hi[2]))
                        f(item);
                }
                continue;
            }
            stack[top++] = n.left;
            stack[top++] = n.left + 1;
        }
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
    // While a stitch runs: the faces of First (0) and Second (1) by their boxes (for the piercing
    // test), the triangles of the list IndexedList by theirs, and each prepared loop's points by
    // position, twice: within the coincidence distance (Joined), and within NearRadius for the
    // nearest-point searches (the searches fall back on every point when none lies that near).
    JunctionTree FaceBoxes[2];
    std::vector<float> FaceBounds[2];  // six per face: the bounds along x, y and z
    const CObject3D* FaceBoxesOf[2] = {nullptr, nullptr};
    JunctionBoxes TriangleBoxes;
    std::vector<float> TriangleBounds;  // six per triangle of IndexedList: its grown box
    PointHash Joined[2][2];
    JunctionCells Near[2][2];
    float NearRadius[2][2] = {{0, 0}, {0, 0}};
    int HashedCount[2][2] = {{-1, -1}, {-1, -1}};  // the loop's count while its hashes stand
    float LoopBox[2][2][6] = {};  // the loop's box grown by the coincidence distance, while hashed
    std::vector<int> Found;  // the scratch list of one hash query at a time
    // The last answer of the sweeps' candidate lookup: the points of loop (a, l) that may share an
    // edge of the list (its first n triangles) with x or y, in increasing order.
    struct JoinedPoints {
        const void* list = nullptr;
        int n = -1, a = -1, l = -1;
        CVector x, y;
        std::vector<int> items;
    } Joins;
    // For each triangle of the list IndexedList and each corner, the points of each hashed loop
    // at that corner (up to two, -1 for none), or many set when a corner has more or a loop was
    // not hashed when the triangle was kept.
    struct CornerPoints {
        int at[3][2][2][2];
        bool many;
    };
    std::vector<CornerPoints> Corners;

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
// The junction of the facing border loops of two (three: a fork) whole objects, one loop of each
// chosen among all their closed loops (the others stay open); the order of the stitching follows
// their common principal axis. Leaves each object with its chosen loop selected. Null when an
// object has no closed border loop, a loop passes 1,024 points, the stitching refuses or the
// junction has no triangle.
CObject3D* JunctionEdgesClose2(CObject3D* a, CObject3D* b);
CObject3D* JunctionEdgesClose3(CObject3D* a, CObject3D* b, CObject3D* c);
// Smallest (largest) dot product of a vertex's world position with U; 1000000 (-1000000) without
// vertices.
float distminiU(CObject3D* object, CVector U);
float distmaxiU(CObject3D* object, CVector U);
