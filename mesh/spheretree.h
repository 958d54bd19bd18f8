// Sphere trees: the volume of a body approximated by spheres grouped into a hierarchy of
// enclosing spheres. The leaves come first in the node array, parents after their children,
// the root last.
#pragma once

#include "core/maths.h"

#include <cstdint>

// One sphere of a sphere tree (56 bytes in the tree file).
struct CSphereTreeNode {
    CVector pos;       // centre, body coordinates
    float radius;
    int16_t child[3];  // up to three children, -1 none
    int8_t level;      // 0: not yet grouped
    unsigned char reserved[33];
};

class CSphereTree {
public:
    int nNodes = 0;
    CSphereTreeNode* nodes = nullptr;  // malloc
    int nLevels = 0;

    // Releases the node array; the caller then clears the body's pointer to the tree.
    void Free();
};
