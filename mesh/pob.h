// Oriented-box trees: one node of a tree of boxes aligned with the principal axes of the faces
// they enclose. Nodes are made with `new` by the tree builders and released recursively by
// CPhysicObject::FreePob.
#pragma once

#include "core/maths.h"

class CPOB {
public:
    unsigned char type;  // 1 tree node, 2 closing box (leaf), 3 chained box, 4 multi node
    CVector centre;
    CVector axis1, axis2, axis3;  // unit axes of the box
    float upper[3];               // extent from centre along each axis, positive side
    float lower[3];               // extent along each axis, negative side: the negated half sizes,
                                  // except in boxes of POBFromEvictNT (its own negative extents)
    CPOB* child0 = nullptr;       // third link; freed with the tree
    CPOB* child1 = nullptr;       // first child, or next node of a chain
    CPOB* child2 = nullptr;       // second child
    int number;

    // Makes the node an axis-aligned closing box of sizes a, b, c centred at the origin.
    // child0 is left as it is.
    void InitCube(float a, float b, float c);
};
