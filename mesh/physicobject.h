// Rigid bodies. Every mesh embeds one CPhysicObject that is never added to a world: it carries
// the oriented-box tree, the sphere tree and the sphere partition built for the mesh, and the
// mesh releases them when it is destroyed.
#pragma once

#include "core/maths.h"
#include "mesh/pob.h"
#include "mesh/spheretree.h"

#include <cstdint>

class CObject3D;

// Sphere partition of a body's mesh: the mesh box cut into at most 4 x 4 x 4 cells, each
// covered by a sphere; cell (i, j, k) at index i + 4j + 16k. Allocated with new, freed with delete.
struct SPHERE_PARTITION_CELL {
    CVector centre;
    float radius;
    unsigned char used;  // 1 for cells within the counts
};

struct SPHERE_PARTITION {
    int nx, ny, nz;  // cell counts, 1 to 4 each
    SPHERE_PARTITION_CELL cells[64];
};

class CPhysicObject {
public:
    short Type = 0;  // 1 box, 2 sphere, 3 box tree, 4 sphere tree, 5 cylinder, 6 mesh
    float Restitution = 0.3f;
    float Friction = 0.3f;
    CMatrix Local;
    CMatrix World;
    CMatrix Orientation;
    CPOB* Pob = nullptr;                     // owned
    CSphereTree* Tree = nullptr;             // owned
    SPHERE_PARTITION* Partition = nullptr;   // owned
    CObject3D* Mesh = nullptr;               // collision mesh, set by the environment builders

    CPhysicObject();

    // Releases the given oriented-box tree: its three child links, then the node. The caller
    // then clears its pointer to it.
    void FreePob(CPOB* pob);
};
