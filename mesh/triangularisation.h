// Triangulation of planar outlines (CFigure) with holes, by ear cutting.
//
// Orientation: an outline runs clockwise seen from the tip of the normal N; the interior of an
// edge A->B lies on the side where unit(N x (B - A)).(X - A) <= 0. Faces are written in outline
// order, so their normal (C - A) x (B - A) points along N. Holes run the other way.
//
// The output arrays belong to the caller, who gives enough room: one vertex per distinct index
// of the outlines and (merged outline length - 2) faces. The multi-outline entry points consume
// their list (it is left empty whatever the outcome).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/list.h"
#include "core/vector.h"
#include "mesh/figure.h"

class CVertex;

// One working face: indices into an output vertex array and the attributes of a mesh face.
class CShortFace {
public:
    int v0, v1, v2;
    short nT;
    short nT2;
    int nL;
    int nLV;
    short tag;
    unsigned char flag;
    CVertex* vp[3];
};

// Tolerances of the triangulation, copies of SMALLF, SMALLF2, SMALLF2 refreshed at every call.
// They are written by every call from whatever thread runs it, hence atomic.
extern std::atomic<float> SMALLF_TRIANGULARISATION;
extern std::atomic<float> SMALLF_TRIANGULARISATION2;
extern std::atomic<float> SMALLF_TRIANGULARISATION3;
extern std::atomic<int> SENS;                                // side convention, always 1
extern std::atomic<int> OPTIMIZE_FORDEGEN;                   // final fan searches a good apex
extern std::atomic<int> count_number_of_triangularisation;  // statistics only
// Outlines of at least this many points (and hole joins over at least this many) find their
// ear and bridge candidates through a spatial index; shorter ones are scanned, which is faster
// there. Both give the same triangles in the same order.
extern std::atomic<int> TRIANGULARISATION_INDEXED_FROM;

// The check of a triangulation's output before it is used. Points are compared by position (the
// output holds copies of the outlines' vertices). The triangles pass when they close exactly on
// the expected directed edges (every expected edge once; every other edge met from both sides;
// edges between two copies of one point ignored), when the outline encloses a positive area along
// N and no triangle turns against it (within rounding), and, when a surface was
// given, when they keep the volume under it within a part in 10^4 of its size (a surface that is
// only nearly flat is not flattened).
class CObject3D;
class TriangulationCheck {
public:
    void Clear(const CVector& N);
    // The directed edge a -> b of V the triangles must close on.
    void Expect(CVertex* V, int a, int b);
    // The edges of the outlines, each point to the next and the last to the first.
    void ExpectOutlines(CVertex* V, CList<CFigure>& list);
    // The faces of o the triangles replace. Points may sit off their plane by `rounding` (the
    // rounding of computed points): the volume between the faces and the triangles may then reach
    // twice that height over the area, on top of the bound for a flat surface (a tiny region far
    // from the origin is otherwise refused for its rounding alone).
    void Surface(CObject3D* o, const std::vector<int>& faces, float rounding = 0.0f);
    bool Passes(const CVertex* V, const CShortFace* F, int from, int to);
    // Passes for triangles that already passed a check of the same outlines without a surface
    // (the triangulation of a single outline checks its own): only the volume is left to test.
    bool KeepsVolume(const CVertex* V, const CShortFace* F, int from, int to);

private:
    struct PointKey {
        size_t operator()(const std::array<uint32_t, 3>& k) const;
    };
    // Point ids by position: a few points (most regions) are looked up among keys, more through ids.
    std::unordered_map<std::array<uint32_t, 3>, int, PointKey> ids;
    std::vector<std::array<uint32_t, 3>> keys;
    std::vector<CVector> points;
    // Scratch of Passes: directed edge keys, and edge counts sorted by key.
    std::vector<uint64_t> edgeKeys;
    std::vector<std::pair<uint64_t, int>> edgeCounts, wantCounts;
    std::vector<double> areas;
    std::vector<std::pair<int, int>> expected;
    double n[3] = {0, 0, 1};
    double volume = 0;
    double height = 0;
    bool surface = false;
    CVector origin;
    int id(const CVector& p);
    double signedArea(const CVector& a, const CVector& b, const CVector& c) const;
    double signedVolume(const CVector& a, const CVector& b, const CVector& c) const;
    double enclosedArea() const;
    double volumeBound(double enclosed) const;
    // Whether the triangles' edges (edgeKeys) close on the expected ones: by a scan for few
    // edges, by sorted counts for more (the same answer).
    static constexpr size_t kFewEdges = 48;
    bool sameNetEdges() const;
    bool sameEdgesSorted();
};

bool Triangularisation(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                       CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                       unsigned char flag);
bool Triangularisation2(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                        CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL, int nLV,
                        unsigned char flag, int tag);
bool Triangularisation0(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV,
                        CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                        unsigned char flag, int tag);

// The triangle that Triangularisation2 writes for the single outline a, b, c, when the check of
// that outline (TriangulationCheck, edges and sides) passes it: copies of the three points and
// one face a, b, c. False, nothing written, when the check would refuse it or the call is not one
// it answers for (a repeated or negative index, a point not finite): the caller then runs
// Triangularisation2.
bool TriangularisationOfTriangle(CVertex* V, int a, int b, int c, CVector N, CVertex* outV, CShortFace* outF,
                                 int* nv, int* nf, int nT, int nT2, int nL, unsigned char flag, int tag);

// Triangularisation0 for callers that need every outline honoured (caps that must close a mesh):
// the outer outline first, then its holes. Where the ear cutting drops a hole (too small, or no
// bridge it accepts) or its triangles fail the check, the checked fallback triangulates the
// outlines again; false when that fails too. Consumes the list.
bool TriangularisationChecked(CVertex* V, CList<CFigure>* figures, CVector N, CVertex* outV, CShortFace* outF, int* nv,
                              int* nf, int nT, int nT2, int nL, unsigned char flag, int tag);

// The checked fallback alone: ear clipping in double precision that keeps every point of the
// outlines (outlines[0] the outer one, the others its holes), appended to the output arrays
// (room for the points and for points + 2 x outlines faces); false when it finds none.
bool TriangularisationEars(CVertex* V, const std::vector<std::vector<int>>& outlines, CVector N, CVertex* outV,
                           CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL, unsigned char flag, int tag);

// The checked fallback alone: ear clipping in double precision that keeps every point of the
// outlines (outlines[0] the outer one, the others its holes), appended to the output arrays
// (room for the points and for points + 2 x outlines faces); false when it finds none.
bool TriangularisationEars(CVertex* V, const std::vector<std::vector<int>>& outlines, CVector N, CVertex* outV,
                           CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL, unsigned char flag, int tag);

// One outline. With the plain ear rule (every variant but the Tag one), the triangles are checked
// against the outline (TriangulationCheck) and, when they fail, triangulated again by the checked
// fallback (ear clipping in double precision that keeps every point); false when that fails too.
bool TriangularisationSimple(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF,
                             int* nv, int* nf, int nT, int nT2, int nL, unsigned char flag,
                             int tag);
bool TriangularisationSimple(CVertex* V, CFigure* F, CVector N, CVertex* outV, CShortFace* outF,
                             int* nv, int* nf, int nT, int nT2, int nL, int nLV,
                             unsigned char flag);
bool TriangularisationSimple2(CVertex* V, CFigure* F, CVector N, CVertex* outV,
                              CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                              int nLV, unsigned char flag, int tag);
bool TriangularisationSimpleTag(CVertex* V, CFigure* F, CVector N, CVertex* outV,
                                CShortFace* outF, int* nv, int* nf, int nT, int nT2, int nL,
                                unsigned char flag, int tag);
CFigure* TriangularisationSimplePreserve(CVertex* V, CFigure* F, CVector N, CShortFace* outF,
                                         int* nv, int* nf);

bool TRIANGULARISATION_NouveauSegmentIntersectionnant(CVertex* V, CFigure* F, CVector N, int a,
                                                      int b, bool inclusive);
bool TRIANGULARISATION_PointsInsideTriangle(CVertex* V, CFigure* F, CVector N, int a, int b,
                                            int c);
bool TRIANGULARISATION_PlanSecant2(CVertex* V, CFigure* F, CVector N, int a, int b);
bool TRIANGULARISATION_PlanSecant(CVertex* V, CFigure* F, float a, float b, float c, float d,
                                  int e, int f);
int FIGURE_Recurence(CFigure* F, CVertex* V, int i);
bool FIGURE_Recurence(CFigure* F, CVertex* V, int i, int j, int k);
