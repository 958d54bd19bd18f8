// An engine object as CGAL's side of the benchmarks takes it (bench/peer_cgal.h): its vertices'
// positions, local (Stok) or in the world (Calc, as Calculate left them), and its faces' corners.
#pragma once

#include "mesh/object3d.h"
#include "peer_cgal.h"

inline PeerSoup SoupOf(const CObject3D* o, CVector CVertex::*position = &CVertex::Stok)
{
    PeerSoup s;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].*position;
        s.xyz.insert(s.xyz.end(), {p.x, p.y, p.z});
    }
    for (int j = 0; j < o->nFaces; j++) s.tri.insert(s.tri.end(), {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2});
    return s;
}
