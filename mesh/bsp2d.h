// A 2D BSP of a closed outline lying in a plane of 3D space: tells whether a point of that
// plane lies inside the outline. Splitting lines are stored as planes that contain the normal.
#pragma once

#include "core/list.h"
#include "core/vector.h"

#include <vector>

class CVertex;
class CFigure;

class CBSP2DNode {
public:
    unsigned char kind;  // 1 split node, 2 inside leaf, 3 outside leaf
    float a, b, c, d;    // positive side: a.x + b.y + c.z + d > 0
    CBSP2DNode* pos;
    CBSP2DNode* neg;
};

class CSegment {
public:
    CVector a, b;
};

// A segment between two points of the point table, with the value it carries.
class CSegmenti {
public:
    int a, b;
    int value;
};

class CBSP2D {
public:
    CBSP2DNode* Root = nullptr;
    // Filled by Apply: the pieces of segments that end in outside and inside leaves.
    CList<CSegmenti> OutsideSegments, InsideSegments;
    // The points Apply's segments index; the crossings it makes are appended (the table grows).
    std::vector<CVector> Points;
    CVector N{0.0f, 0.0f, 0.0f};

    ~CBSP2D() { Free(); }

    void Build(CFigure* figure, CVertex* vertices, CVector& normal);
    bool Inside(CBSP2DNode* node, CVector& p);
    // Clips the segments against the subtree and appends their pieces to InsideSegments or
    // OutsideSegments; a split piece carries its segment's value. Segments whose indices are not
    // in Points are left out.
    void Apply(CBSP2DNode* node, CList<CSegmenti>* segments);
    CBSP2DNode* BuildNode(CList<CSegment>* segments);
    void FreeNode(CBSP2DNode* node);
    void Free();
};
