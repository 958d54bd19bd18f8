// Point-in-triangle tests on the world positions of a face: the triple product
// ((p - u) x (v - u)) . n over the edges (V0, V1), (V1, V2), (V2, V0), with the face's world normal,
// compared with a bound; and whether a face or edge lies in the marked cells of a body's sphere
// partition.
#pragma once

#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"

enum FaceBound {
    FACE_TOLERANT,  // > -SMALLF: the triangle and, within the tolerance, its edges
    FACE_CLOSED,    // >= 0
    FACE_OPEN,      // > 0
};

inline bool InsideFace(const CFace* face, const CVector& p, FaceBound bound)
{
    const CVector* V[3] = {&face->p0->Calc, &face->p1->Calc, &face->p2->Calc};
    for (int k = 0; k < 3; k++) {
        const CVector& u = *V[k];
        const CVector& v = *V[(k + 1) % 3];
        const float t = vdot(vcross(vsub(p, u), vsub(v, u)), face->NormCalc);
        if (bound == FACE_TOLERANT ? !(t > -SMALLF) : bound == FACE_CLOSED ? !(t >= 0.0f) : !(t > 0.0f)) return false;
    }
    return true;
}

// Whether cell c of a sphere partition (a vertex's group value; none outside 0..63) is marked for
// the worker slot.
inline bool CellMarked(const SPHERE_PARTITION* p, int c, int slot) { return c >= 0 && c < 64 && p->cells[c].marks[slot]; }

// Whether a corner of face F of m lies in a cell of p marked for the worker slot.
inline bool FaceInMarkedCell(const CObject3D* m, const CFace& F, const SPHERE_PARTITION* p, int slot)
{
    return CellMarked(p, m->Vertices[F.v0].group, slot) || CellMarked(p, m->Vertices[F.v1].group, slot) ||
           CellMarked(p, m->Vertices[F.v2].group, slot);
}
