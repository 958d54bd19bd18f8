// The marching-tetrahedra polygoniser shared by the iso-surface generators (CMetaballs, CVolum and
// the formula surface): a grid of cubic cells anchored at the origin of the field's space, each
// cell split into five tetrahedra whose split alternates with the cell's parity so that
// neighbouring cells cut their common face along the same diagonal; one triangle or one quad per
// crossed tetrahedron; crossing points refined along the edge and shared between cells.
//
// The surface separates the points whose value is strictly above the level from the others; the
// faces' normals as the mesh computes them, (v2 - v0) x (v1 - v0), point away from the region
// above the level. A corner exactly on the level counts as just below it: its crossed edges are
// crossed a 1024th of their length away from it.
//
// The generators differ in how a corner gets its value (a sample grid filled beforehand, or the
// field itself), in the crossing search (false position or bisection), in the vertex sharing
// (slice stamps above a floor, or a window of the newest vertices), in the quad rule and in an
// optional filter by per-corner vectors; the members below select them.
#pragma once

#include "core/vector.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CTetraPolygoniser {
public:
    enum Search { FALSE_POSITION, BISECTION };

    // Corner c of a cell has offsets dx = bit 2 of c, dy = bit 1, dz = bit 0.
    static const int Template[3][8];
    // The five tetrahedra of a cell; the first one holds the four corners of odd bit count.
    static const int T[5][4];

    // The largest grid a generator samples: more points than this are refused.
    static constexpr long long MAX_SAMPLES = 1LL << 27;

    float level = 0.0f;
    float cell = 1.0f;  // edge of a grid cell; grid point (i, j, k) lies at (i, j, k) * cell
    int imin[3] = {0, 0, 0};
    int imax[3] = {0, 0, 0};  // cells run from imin to imax - 1 on each axis
    int parity = 0;
    int edges[8][8];       // crossing vertex of an edge of the current cell, -1 not searched yet
    int tab[3][8];         // offsets of the current cell's corners (mirrored by parity)
    CVector pos[8];        // corner positions
    float val[8];          // corner values
    CVector vec[8];        // corner vectors of the filter

    // Results: positions and triangles (three indices each); they grow as needed.
    std::vector<CVector> vertices;
    std::vector<int> faces;

    // Vertex sharing by stamps: a vertex made in the current or the previous k slice, above the
    // floor (the vertex count when the previous column of the same row began).
    std::vector<uint16_t> stamps;
    uint16_t stamp = 0;
    int floor = 0;
    // Vertex sharing by window (window > 0): the newest `window` vertices, oldest first, no stamps,
    // and never fewer than those from windowStart on.
    int window = 0;
    int windowStart = 0;

    Search search = FALSE_POSITION;
    int iterations = 4;        // steps of the crossing search
    float tolerance = 0.001f;  // the search stops when the field is this close to the level

    // The formula surface's rule: the four calls per tetrahedron are all CalcTetrahedron, and only
    // the first one (firstCall set) considers the two-and-two quad.
    bool firstCallQuads = false;
    bool firstCall = false;

    // With sample values (non-empty), the corner values are read from this grid of
    // (nx + 1) * (ny + 1) * (nz + 1) values, sample (a, b, c) at offsets from imin at index
    // (c * (ny + 1) + b) * (nx + 1) + a; otherwise the field is evaluated at each corner.
    std::vector<float> samples;
    // With the filter, the per-sample vectors in the same order; a polygon is kept when its
    // normal points at least partly along one of its cell's corner vectors.
    std::vector<CVector> sampleVectors;
    bool filter = false;

    virtual ~CTetraPolygoniser() = default;

    // The field at p, for the crossing search (and the corners without samples).
    virtual float Field(const CVector& p) = 0;
    // Whether the crossing search may refine the edge with the field (true) or takes the linear
    // interpolation of the two corner values. The metaballs' unmarked samples stand for no field
    // value at all: refining toward them with the real field drives the crossing points of all
    // the edges of such a corner onto the corner, where they merge and pinch the surface.
    virtual bool Refinable(float, float) { return true; }
    // Called before each x slab of cells (i from imin[0]); the formula surface reports progress.
    virtual void Slab(int) {}
    // Without a sample grid, the corner values of a plane of grid points x = i at once: values
    // (c * (ny + 1) + b) for the point (i, imin[1] + b, imin[2] + c), ny and nz the cell counts.
    // False (the default): the field is evaluated at each corner of each cell instead.
    virtual bool SamplePlane(int, float*) { return false; }

    // Runs over every cell from imin to imax - 1 and appends vertices and faces.
    void Polygonise();

    void chg(int a, int b);
    void CalcTetrahedron(int t, int u, int v, int w);
    void CalcTetrahedronTri(int a, int b, int c, int d);
    int CalculateIntersectionSegment(int a, int b);
    int EquiPotentielle(const CVector& p1, const CVector& p2, float value1, float value2);
    // The crossing point EquiPotentielle uploads.
    CVector CrossingPoint(const CVector& p1, const CVector& p2, float value1, float value2);
    int UploadVertices(const CVector& p);
    void UploadTriangle(int r, int i0, int i1, int i2);
    void UploadQuad(int r, int i0, int i1, int i2, int i3);
    // 1 keeps the polygon, 0 drops it (filter only; always 1 without it).
    int ValidateTriangle(int r, int i0, int i1, int i2);
    int ValidateQuad(int r, int i0, int i1, int i2, int i3);

    int VertexCount() const { return (int)vertices.size(); }
    int FaceCount() const { return (int)(faces.size() / 3); }
    // Frees the results and the sample grids.
    void ReleaseWork();

private:
    // The shared-vertex search by position, indexed: `slots` (open addressing, a power of two
    // long, -1 empty) holds the newest vertex of each position, and sameBefore[v] the next older
    // vertex of v's position (-1 none). Walking that chain down to the search's lower end visits
    // exactly the vertices of identical position that a scan from the newest vertex would, in
    // the same order, so the found vertex is the same. Rebuilt when the results were cleared.
    std::vector<int> slots;
    std::vector<int> sameBefore;
    size_t slotOf(const CVector& p) const;
    void reindex();

    bool crossed(int a, int b) const;
    bool flip(int r) const;
    void processCell(int i, int j, int k);
    // The two planes of sampled corner values of the current slab (SamplePlane), x = i and i + 1.
    const float* planes[2] = {nullptr, nullptr};
    int cellAt[3] = {0, 0, 0};  // the grid point of the cell being processed
    // Crossing points searched, by grid edge (its lower point and direction), kept by the parity
    // of the lower point's x: an edge's cells all lie in the two slabs beside that plane.
    std::unordered_map<uint64_t, CVector> crossings[2];
    int64_t sampleIndex(int a, int b, int c) const;
};
