// Rigid fits of point arrays turned into the engine's 4 x 4 transforms.
#pragma once

#include "core/maths.h"

class Matrix;

// The engine transforms of a fitter's result x -> R x + t (R 3 x 3, t 3 x 1): Rout with element
// (i, j) = R(i, j) and Tout with translation row -R't, so that p x Rout x Tout = R'(p - t), the
// inverse of the fit (it carries the model's frame onto the template's).
void FitterMatrices(const Matrix& R, const Matrix& t, CMatrix& Rout, CMatrix& Tout);

// Fits the nT template points T (3 floats each) onto the nM model points M with the
// point-to-point fitter (identity start, every point in every step) and returns the motion
// carrying the model points onto the template points, in the row-vector convention, as a
// rotation Rout (element (i, j) = R(i, j), which applies the transpose of the fitter's R) and a
// translation Tout (translation row -R't): p x Rout x Tout = R'(p - t), the inverse of the
// fitted x -> R x + t. Identity results when the fit is refused (fewer than 5 points).
void ICP_FIT_ARRAY(float* M, int nM, float* T, int nT, CMatrix& Rout, CMatrix& Tout);
