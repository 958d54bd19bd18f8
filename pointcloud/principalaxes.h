// The principal directions of a reference surface seen through a patch's view.
#pragma once

#include "core/maths.h"

class CObject3D;

// The rotation in the view plane that turns a patch's texture rectangle (view-space box viewMin
// to viewMax) along the principal directions of the reference faces whose view-space boxes meet
// that box enlarged by 2.5 times its size on every side: the eigenvectors (JacobiNew,
// mesh/pobgenerator.h) of the covariance of their corners normalised to the patch box, inverted.
// The identity when no face is near. Leaves tags 0 or 1 on every reference face and vertex
// (1: near the patch), the view-space positions in Calc and the normalised ones in Stok2.
CMatrix JacobiRef(CObject3D* reference, CMatrix& view, CVector& viewMin, CVector& viewMax);
