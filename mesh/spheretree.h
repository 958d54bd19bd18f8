// Sphere trees: the volume of a body approximated by spheres grouped into a hierarchy of
// enclosing spheres. The leaves come first in the node array, parents after their children,
// the root last. Levels count from the leaves upward: a small level is a small, deep sphere.
//
// File "BALLSv1", little-endian, fields packed:
//   0   8      "BALLSv1" and a zero byte
//   8   4      int32 node count n
//   12  4      int32 level count
//   16  56*n   nodes: float32 x, y, z, radius; int16 child[3] (-1 none); int8 level; 33 zero bytes
#pragma once

#include "core/maths.h"

#include <cstdint>

// One sphere of a sphere tree (56 bytes in the tree file).
struct CSphereTreeNode {
    CVector pos;       // centre, body coordinates
    float radius;
    int16_t child[3];  // up to three children, -1 none
    int8_t level;      // 0: not yet grouped; n: grouped in pass n; -1: left out, or a lone sphere
    unsigned char reserved[33];
};

// The largest coordinate or radius a loaded tree may hold (after its scale).
constexpr float SPHERE_TREE_EXTENT = 1.0e6f;

class CSphereTree {
public:
    int nNodes = 0;
    CSphereTreeNode* nodes = nullptr;  // malloc; room for every parent Recurs appends
    int nLevels = 0;
    int nMax = 0;  // records the node array holds; Recurs never appends past it

    // Groups the free nodes from index first to the last node into parents appended after the
    // last node, and recurses on those parents; returns the final level value. The array must
    // hold 2L - 1 records for L leaves.
    int Recurs(int first, int depth);
    // Releases the node array; the caller then clears the body's pointer to the tree.
    void Free();
    // Reads a "BALLSv1" file and scales every centre and radius. A file that cannot be opened,
    // has another signature, no node or more than 32,767, a short read, a child index that is
    // not an earlier node, a node named by two parents, or a sphere that is not finite, positive
    // and within SPHERE_TREE_EXTENT (so is a scale that is not finite and positive) leaves the
    // tree unchanged and returns 0; 1 on success. nLevels keeps its value.
    int Load(const char* path, float scale);
    // Writes the tree; the result of closing the file (0 on success), or 0 when it cannot be
    // opened.
    int Save(const char* path);

private:
    int nearestParent(int from, const CVector& p, bool open, bool reach) const;
    void attach(int parent, int h, int depth);
};
