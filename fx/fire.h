// Fire motion: one flame point advanced per call with a rising, flickering motion, its radius
// shrunk for the frame, so that a script runs a whole fire from its own arrays.
#pragma once

#include "core/vector.h"

// Approximates sin(pi x): a parabola over each half turn (a quick sine for the flicker).
float fastSinTurns(float x);

// Moves p by v over DT with the flicker of time t and radius R; returns the shrunk radius.
float fireCalculate(CVector& p, const CVector& v, float R, float t, float DT);
// The same after slowing v's rise by 0.005 x DT; shrinks twice as fast.
float fireCalculateBasic(CVector& p, CVector& v, float R, float t, float DT);
