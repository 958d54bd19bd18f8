// A closed planar outline: a cyclic list of vertex indices into a CVertex array. A
// CList<CFigure> holds the outer outlines and holes of one planar region. Positions are always
// read from the vertices' local position Stok; an outline never owns or changes vertices.
#pragma once

#include "core/list.h"
#include "core/vector.h"

class CVertex;

// Short-edge tolerance multiplier of the outline simplification, 1.0 at start. Its angle
// tolerance multiplier COEF_MUL_OPTIMIZEFROM is shared with the coplanar flood fill.
extern float COEF_MUL_OPTIMIZEFROM_LOCAL;

class CFigure {
public:
    CList<int> List;  // vertex indices in outline order; the last point connects to the first
    // Scratch of the hole joining of the triangulation: where the bridge joins the outer
    // outline (position in it) and this hole (position in the hole).
    int BridgeOuter = 0;
    int BridgeHole = 0;
    int Extra = 0;  // carried along by Copy and by the re-triangulation

    void Free() { List.Free(); }

    void Copy(CFigure* src);
    void InvCopy(CFigure* src);
    // Splices hole into this outline after the point at position pos, entering the hole at
    // position start; returns the last node inserted.
    CElement<int>* Add(int pos, CFigure* hole, int start);
    int Disjoint(CVertex* vertices, CVector normal, CFigure* other);
    bool Sens(int sign, CVertex* vertices, CVector normal);
    int ConvexHull(CVertex* vertices, CVector normal);

    // Drops points where the outline runs on or doubles back within the angle tolerance, except
    // those whose entry in keep (indexed by vertex; may be null) is not 0, and points closer to the
    // next than the short-edge tolerance, except those whose entry in keep is 2.
    void OptimizeFrom(CVertex* vertices, const unsigned char* keep = nullptr);
    void OptimizeFromPreserve(CVertex* vertices, const unsigned char* keep = nullptr);
    // True when OptimizeFrom (and so OptimizeFromPreserve) of the outline a, b, c drops none of
    // its points, whatever keep says.
    static bool KeepsEveryCorner(const CVector& a, const CVector& b, const CVector& c);
    void preOptimizeFrom(CVertex* vertices);
    void OptimizeHugeFrom(CVertex* vertices);

private:
    void optimizePass(CVertex* vertices, bool preserve, const unsigned char* keep);
};
