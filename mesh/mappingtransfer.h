// The vertex split that moves the face corners' mappings into the vertices
// (CObject3D::SetMappingVerticesFromFaces), on arrays of the caller's.
#pragma once

#include "mesh/object3d.h"

#include <vector>

// One vertex of the split: its latest mapping, the corners using it, the vertex it copies.
struct MappingSlot {
    CVector2 map;
    int uses;
    int origin;
};

// The split of nv vertices under the faces F[0..nf): slots[i] for i < nv are the vertices
// themselves; a corner whose mapping is farther than SMALLF from its vertex's latest one gets a
// slot of its own, appended (earlier copies are not searched). Each face is rebuilt in place on
// the slots: cleared, then its corners, mappings, neighbour links, marks, texture numbers, group
// and coef. slots is the caller's (its old contents replaced).
void SplitCornersByMapping(CFace* F, int nf, int nv, std::vector<MappingSlot>& slots);

// The vertex record of slot s copying src: every byte zero but the position, the bones and
// weights and the second mark of src, then the slot's mapping and use count (in tag).
void SlotVertex(CVertex& n, const CVertex& src, const MappingSlot& s);
