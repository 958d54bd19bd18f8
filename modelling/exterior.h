// Selection of the faces seen from outside an object (the shell of a model whose inside holds
// hidden or doubled geometry), by segment casts against the object's own faces.
#pragma once

class CObject3D;

// Selection mark (tag2) 1 on the exterior faces, 0 on the others. Rewrites the faces' centres
// (mean world position) and neighbour indices and the world positions; no geometry changes.
void SelectExterior(CObject3D* o);
// At depth 0 tags face f (tag 1) and tells whether a neighbour of f is selected; on a face
// already tagged, or at a depth above 0, tells whether f itself is selected.
bool RecursTagExt(int depth, CObject3D* o, int f);
