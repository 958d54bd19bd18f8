// The grid front triangulation: the cell vertices are joined by growing fronts from seed edges
// whose triangle has an empty circumscribed sphere; every open edge is closed by the
// neighbouring vertex giving the best triangle under an emptiness test, an angle limit and
// agreement with the point normals. The faces face away from the point normals.
#pragma once

#include "core/maths.h"
#include "pointcloud/edgeset.h"

#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class CGenerator;
class CObject3D;
struct CloudGrid;

// The open and closed directed edges of a growing front, as the directed edge list (EdgeListD,
// mesh/edges.h) keeps them, with the same answers and the same order of the open edges, but
// found through hash indices: the list's searches scan the open and closed arrays, which on a
// front of 100,000 faces costs more than the whole triangulation.
class FrontEdges {
public:
    int size() const { return (int)open.size(); }
    int a(int i) const { return open[(size_t)i].first; }
    int b(int i) const { return open[(size_t)i].second; }
    // The reverse b -> a open: closed (the last open edge takes its slot); else a -> b opened.
    void AddEdge22(int a, int b);
    // The same, but a -> b is opened only when the pair is closed in neither direction.
    void AddEdgeD2(int a, int b);
    void clear();

private:
    static uint64_t key(int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; }
    int firstOpen(int a, int b) const;  // lowest slot of the open edge a -> b, -1 none
    void closeSlot(int i);
    void append(int a, int b);
    std::vector<std::pair<int, int>> open;
    std::unordered_map<uint64_t, std::set<int>> slots;  // open edge -> its slots
    EdgeSet closed;                                      // closed edges, both directions
};

// Whether a cell vertex of the x-slices [x - w, x + w) (the band of the slice start table) other
// than i0, i1, i2 lies nearer the centre than factor x r2 (or cannot be compared: a NaN centre
// makes every vertex count as inside). The builder holds only cell vertices, each inside its
// cell.
bool BandVertexInside(const CGenerator& b, const CloudGrid& g, int x, int w, int i0, int i1, int i2, const CVector& centre,
                      float r2, float factor);
// Where the seed search of one triangulation stands: the cells holding a vertex that may start a
// seed (the grid's last slice, row and column cannot), in the search's order (by x, then y, then
// z), and the next one to test. A candidate once refused stays refused for the whole
// triangulation: its tests read the vertices, which stay put, and the cells' used marks, which are
// only ever set. So a search resuming at the last seed found answers as one from its slice x0.
struct CloudSeedCursor {
    std::vector<int> cells;
    size_t next = 0;
    bool pairs = false;   // two occupied neighbours along x were met
    bool alongY = false;  // none were: the pairs are taken along y
};
// The cursor at the start of the grid whose cells hold their vertex indices (CloudGridVertices).
CloudSeedCursor CloudSeedStart(const CloudGrid& g);
// The seed search of the fronts from slice x0: two occupied neighbouring cells along x and the
// first occupied of the six cells beside them (a grid with no such pair anywhere, a cloud in one
// x-slice, pairs neighbours along y with the first of the two cells beside them along z), none used, whose circumscribed sphere holds no
// vertex of the slices x - 2 to x + 1 within factor x r2; x0 moves to x - 1 at each candidate
// tested. True with the three cells. Resumes where `at` stands, and leaves it at the seed found.
bool CloudGridSeed(const CGenerator& b, CloudGrid& g, CloudSeedCursor& at, int& x0, float factor, int& c0, int& c1,
                   int& c2);

// Joins the builder's vertices (made by CloudGridVertices, whose cells hold their indices) and
// cleans the raw triangles (DelaunayDoublesCorrections, CompleteEdgesFaces four times). Null
// when no face survives. Stops adding faces when the builder is full.
CObject3D* GridFrontTriangulate(CGenerator& builder, CloudGrid& g);
