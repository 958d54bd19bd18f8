// The principal directions of a reference surface seen through a patch's view.
#pragma once

#include "core/maths.h"

#include <vector>

class CObject3D;

// The rotation in the view plane that turns a patch's texture rectangle (view-space box viewMin
// to viewMax) along the principal directions of the reference faces whose view-space boxes meet
// that box enlarged by 2.5 times its size on every side: the eigenvectors (JacobiNew,
// mesh/pobgenerator.h) of the covariance of their corners normalised to the patch box, inverted.
// The identity when no face is near. Leaves tags 0 or 1 on every reference face and vertex
// (1: near the patch), the view-space positions in Calc and the normalised ones in Stok2.
CMatrix JacobiRef(CObject3D* reference, CMatrix& view, CVector& viewMin, CVector& viewMax);

// JacobiRef over the many patches of one bake of the same reference (its positions and faces
// unchanged meanwhile): the faces listed once by grid cell of their centres, so that each patch
// tests only those whose bounding sphere can reach its enlarged box (a pass over every face for
// each patch cost the patches times the faces). Axes returns what JacobiRef returns, to the bit,
// and leaves the same Stok2 on the near vertices; the tags and view positions JacobiRef leaves on
// every face and vertex are written by Finish, as the last Axes call would have left them.
class JacobiRefIndex {
public:
    explicit JacobiRefIndex(CObject3D* reference);
    CMatrix Axes(CMatrix& view, CVector& viewMin, CVector& viewMax);
    void Finish();

private:
    CObject3D* reference;
    CVector lo, cell;                  // the grid of face centres: its lowest corner, a cell's sides
    int n[3] = {0, 0, 0};
    std::vector<int> start, faces;     // the finite faces by cell
    std::vector<int> always;           // faces whose centre or radius is no number: tested each time
    float radius = 0;                  // the largest face radius
    CVector centre;                    // the sphere round every vertex (finite ones)
    float extent = 0;
    bool finite = true;                // every vertex finite
    bool called = false;
    CMatrix last;                      // the view of the last call
    std::vector<int> tagged, taggedFaces, near;
};
