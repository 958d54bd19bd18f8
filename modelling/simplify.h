// Quadric mesh simplification: edge collapses chosen by quadric error (double precision), in
// passes that each take the cheapest collapses up to a limit set by the pass's goal and then weigh
// the errors again, carrying the mapping, colours, bone indices and texture numbers through. A
// collapse that folds or flattens a face, gives an edge more than two faces, sets two faces back
// to back or pinches an open border is refused, so a closed manifold stays one; the passes go on
// until the target is met or no edge may collapse.
//
// Every front function receives the object by pointer and never frees it; the new object it
// returns belongs to the caller, who puts it in the source's place. The source keeps its
// geometry, but its faces' mapping pairs are set from its vertices' mapping and the weld may
// reorder it. A null result (a source whose weld leaves no face) means nothing was done.
#pragma once

#include "core/vector.h"

#include <atomic>
#include <vector>

class CObject3D;

// Working records of the simplifier. What every collapse reads (positions, reference ranges,
// corners) lies apart from what only the start and the end read (quadrics, mapping,
// colours, bones, texture numbers), so that the collapses' walks over a vertex's faces touch as
// few cache lines as they can.
struct SimplifyierVertex {
    CVector p;
    int tstart;  // first reference; compact_mesh: the vertex's new index
    int tcount;  // reference count; compact_mesh: the used mark
    int border;  // 1 on an open border of the mesh
};

// Symmetric 4 x 4 error quadric: a11 a12 a13 a14 a22 a23 a24 a33 a34 a44.
struct SimplifyierQuadric {
    double q[10];
};

// A vertex's carried values.
struct SimplifyierAttributes {
    unsigned short bones[4];
    float colour[4];
};

struct SimplifyierTriangle {
    int v[3];
    unsigned char deleted;
    unsigned char locked;  // touches an open border (load mode 1): never a collapse candidate
};

// A triangle's carried values.
struct SimplifyierCorners {
    CVector2 uvs[3];  // corner mappings
    short texture;
    short texture2;
    unsigned char reflection;
};

// A vertex's reference to one of its triangles, with the triangle's two other corners and its lock
// as they stood when the references were made (the listing reads its fans from them alone; the
// collapses change the triangles and read those).
struct SimplifyierRef {
    int tid;
    int next, prev;  // the corners after and before the vertex's own; -1 for a deleted triangle
    unsigned char tvertex;
    unsigned char locked;
};

// An edge that may collapse, with the quadric error of its collapse and the point it goes to.
struct SimplifyierCandidate {
    int a, b;
    float error;
    CVector p;
};

// A live triangle around a vertex as a collapse sees it: its corner at the vertex, the two
// corners after it with their positions, and whether it holds the other end of the edge (it then
// goes with the collapse).
struct SimplifyierRingFace {
    SimplifyierRingFace() {}  // left unset: a ring is sized to its fan before it is filled
    int tid;
    int corner;
    int id1, id2;
    CVector p1, p2;
    bool gone;
};

class Simplifyier {
public:
    // Sized from the loaded object; the references are rebuilt, three per triangle, by every
    // update_mesh.
    std::vector<SimplifyierTriangle> triangles;
    std::vector<SimplifyierCorners> corners;  // one per triangle
    std::vector<SimplifyierVertex> vertices;
    std::vector<SimplifyierQuadric> quadrics;  // one per vertex, made by update_mesh(0)
    std::vector<SimplifyierAttributes> attributes;  // one per vertex
    std::vector<SimplifyierRef> refs;
    // Asked between the steps and every few thousand records within them (from the parts' threads
    // too); once it answers true, `stopped` is set and load, simplify_mesh and get end where they
    // stand (get with null), the arrays left as they are. Null: never asked.
    bool (*stop)() = nullptr;
    std::atomic<bool> stopped{false};

    // Fills the arrays from the object; mode 1 locks the faces with an open edge.
    void load(CObject3D* object, int mode);
    // The rest of load, once the caller filled the triangles, corners, vertices and attributes as
    // load fills them (reference ranges, border and triangle marks at 0): the mapping check, and
    // with mode 1 the references, open corners and locks.
    void loaded(int mode);
    // Collapses edges, cheapest first in each pass, until at most target triangles are left or
    // no edge may collapse any more, then compacts the arrays. Aggressiveness (7 or 10) is how far
    // beyond the cheapest collapses a pass reaches before the errors are weighed again. A pass
    // of 1,024 triangles or more takes its collapses first by sections of the vertex numbers on
    // the shared pool's threads; the sections are cut by the mesh's size alone, so the faces are
    // the same on any number of processors.
    void simplify_mesh(int target, float aggressiveness);
    // A new object of the arrays; a vertex used with different mappings (farther than SMALLF2)
    // is split into copies.
    CObject3D* get();
    // Whether the stop said so (now or before).
    bool halted();

    // Pass 0: quadrics, normals and border marks; every pass: the deleted triangles dropped and
    // the references rebuilt.
    void update_mesh(int pass);
    // The error of collapsing a and b into one vertex, which point receives.
    double calculate_error(int a, int b, CVector& point);
    // The errors and points of two candidates, as calculate_error gives them (two at once).
    void pair_errors(SimplifyierCandidate& c0, SimplifyierCandidate& c1);
    // The same for the four candidates from c on, four at once where the processor has AVX (two
    // pairs elsewhere).
    void four_errors(SimplifyierCandidate* c);
    void compact_mesh();
    // Whether the collapse takes the surface away from where an end stood: no face around the
    // two ends, once both are at p, comes within `enough` (a squared distance) of it, by
    // vclosest. The planes of the error miss that at a thin tip (they nearly hold the tip's axis).
    // The rings as gather makes them: the gone faces last.
    static bool deviates(const CVector& end0, const CVector& end1, const CVector& p, double enough,
                         const std::vector<SimplifyierRingFace>& r0, const std::vector<SimplifyierRingFace>& r1);
    // Whether moving both ends (standing at end0 and end1, their rings as gather makes them) to p
    // folds, flattens or degenerates one of the triangles that stay.
    static bool flipped(const CVector& p, const CVector& end0, const CVector& end1, const std::vector<SimplifyierRingFace>& r0,
                        const std::vector<SimplifyierRingFace>& r1);

    // The mapping of the rings' staying corners at their vertex (ring0's standing at from0,
    // ring1's at from1) interpolated at p in their triangles, by barycentric; a face of one mapping
    // or of no area keeps its corners'. The rings as gather makes them.
    void update_uvs(const CVector& from0, const CVector& from1, const CVector& p, const std::vector<SimplifyierRingFace>& ring0,
                    const std::vector<SimplifyierRingFace>& ring1);

private:
    // The references of every vertex to its triangles, in triangle order, and each vertex's range
    // of them; with `starts`, the ranges are left to the caller: each vertex's first reference goes
    // into (*starts)[i] (one more entry at the end) for set_ranges.
    void build_refs(std::vector<int>* starts = nullptr);
    void set_ranges(const std::vector<int>& first);
    // Per corner of every triangle, 1 when the edge from that corner to the next is held by no
    // other triangle (from the references).
    void find_open_corners();
    // Vertex i's live triangles into ring, `gone` on those that also hold `other`, which come last.
    void gather(int i, int other, std::vector<SimplifyierRingFace>& ring);
    // Whether the collapse of a and b (rings ra and rb) keeps the surface a manifold: the edge
    // borders one or two triangles, the vertices both ends see are only the corners facing the
    // edge, no two triangles end up back to back, an inner edge does not join two border
    // vertices and the collapse leaves faces around the merged vertex.
    // `now` is the stamp of this check: above every one before it on the vertices it marks.
    bool keeps_manifold(int a, int b, const std::vector<SimplifyierRingFace>& ra, const std::vector<SimplifyierRingFace>& rb, int now);
    // Whether i1 may collapse into i0 at p: gathers both ends' rings (into r0, r1), then the
    // manifold check (stamped `now`), the fold check and, when `measured`, the deviation against
    // `limit`.
    bool may_collapse(int i0, int i1, const CVector& p, std::vector<SimplifyierRingFace>& r0,
                      std::vector<SimplifyierRingFace>& r1, int now, bool measured, float limit);
    // The ring's triangles that go deleted (counted), the others given corner i0.
    void update_triangles(int i0, const std::vector<SimplifyierRingFace>& ring, int& deleted_triangles);
    // i1 collapsed into i0 at p (their rings gathered): mapping, position, quadric and triangles.
    // The ends' references are left as they were: both ends are passed over for the rest of the
    // pass, and the next pass makes every reference again from the triangles.
    void collapse(int i0, int i1, const CVector& p, const std::vector<SimplifyierRingFace>& ring0,
                  const std::vector<SimplifyierRingFace>& ring1, int& deleted_triangles);
    // Every corner of the loaded mesh has one mapping (a scan has none): no face needs it
    // interpolated, as a face of one mapping keeps it.
    bool one_mapping = false;
    std::vector<unsigned char> open;  // find_open_corners's marks, made by load for update_mesh(0)
    bool loadedRefs = false;          // load built the references (mode 1) for update_mesh(0)
    bool loadedSums = false;          // and the first pass's quadrics beside them (plane_sums)
    // Whether the first pass sums its quadrics on one thread (plane_sums), beside the references.
    bool sumsAlone() const;
    // Triangle i's unit plane; false (and zeros) when it has no area.
    bool plane_of(size_t i, double* plane) const;
    // Every quadric from 0, each triangle's plane added to its corners' in triangle order.
    void plane_sums();
    std::vector<int> mark;            // per vertex, stamps of keeps_manifold's neighbour walks
    int stamp = 0;                    // the last stamp given
};

// Barycentric coordinates (u, v, w) of p in the triangle a, b, c (u = 1 - v - w).
CVector barycentric(const CVector& p, const CVector& a, const CVector& b, const CVector& c);

// About percent % of the faces (of the position-welded copy) are kept. ReduceSimplyfier:
// faces with an open edge never collapse, aggressiveness 7; Agressive: the same at 10; Edges:
// open borders may collapse, aggressiveness 10. Percent is taken in 0..100.
CObject3D* ReduceSimplyfier(CObject3D* object, int percent);
CObject3D* ReduceSimplyfierAgressive(CObject3D* object, int percent);
CObject3D* ReduceSimplyfierEdges(CObject3D* object, int percent);
// The same asking `stop` between the steps and within the welds and the simplifier's passes
// (from their threads too; once it said so it keeps saying so, as the worker's cancel does): null
// then, everything built freed (the source keeps what the plain form leaves it).
CObject3D* ReduceSimplyfier(CObject3D* object, int percent, bool (*stop)());
CObject3D* ReduceSimplyfierEdges(CObject3D* object, int percent, bool (*stop)());
// The selected faces (tag2) reduced, the others kept. Without faces, or without selected face,
// the message "You must select faces in this edition mode." and: null (no face), the unselected
// faces (no selection).
CObject3D* ReduceSimplyfierSelect(CObject3D* object, int percent);
CObject3D* ReduceSimplyfierAggressiveSelect(CObject3D* object, int percent);
// The same with open borders collapsing; without selection the unreduced copy re-welded.
CObject3D* ReduceSimplyfierEdgesSelect(CObject3D* object, int percent);
// In the scene's face-selection mode the selection variants, otherwise the whole object.
CObject3D* ReduceSimplyfierAgressiveEdgesSelect(CObject3D* object, int percent);
CObject3D* ReduceSimplyfierAgressiveSelect(CObject3D* object, int percent);
// Welds the object in place at SMALLF, merging only vertices whose mapping lies within 0.0005
// (0.04 while the left Shift key is held): texture seams survive, everything else is shared.
// An object whose weld would leave no face is left as it is.
void LinearMappingApprox(CObject3D* object);
