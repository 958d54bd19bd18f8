// Mixed linear complementarity problems on CMatrix_MxN.
//
// CMatrix_MxN::ResolveLCP(A, B, C, D, b, c, x, z, w, flag) solves
//     A x + B z + b = 0,   w = C x + D z + c,   z >= 0, w >= 0, z_i w_i = 0
// for the free variables x (A square and invertible) and the complementary pairs (z, w). The free
// part is eliminated with a Schur complement, M = D - C A^-1 B and q = c - C A^-1 b, and the
// standard problem w = M z + q is solved by complementary pivoting with an artificial variable,
// at most 50 pivots, the basis inverse kept by rank-one updates (InvExchangeColumn). x, z and w
// are resized to nx x 1, nz x 1 and nz x 1. When the pivoting stops early they hold the values of
// the last basis. The object called on and the flag are not used.
#pragma once

#include "core/matrixmxn.h"
