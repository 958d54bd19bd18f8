// The welding tests' reference: the weld by its rules (modelling/tests/optimisedloops.cpp).
#pragma once

#include "mesh/object3d.h"

// A welded copy of o by the rules (o itself is sorted along y, as the weld sorts it): vertices
// within a of an earlier one in the sorted window (window times the sort's band) and, unless
// snap, with mappings within b (a negative b: 1000) take that vertex's place; faces left with
// two equal corners are dropped. mode 0 numbers each face's nL by its source face. Null when no
// face is left.
CObject3D* weldByRules(CObject3D* o, float a, float b, int mode, int window, bool snap);
