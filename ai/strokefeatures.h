// Coarse shape descriptors of one drawn symbol (a run of segments, x and y used), which the
// symbol recogniser demands agree before it scores a candidate: pen lifts, closed loops and where
// they reach, crossings of two fixed probe lines, where the free ends lie, steep self-crossings,
// and the principal axes of the end points. Main thread: they use the recogniser's scratch copy
// (`lines`, `ptIntersection`).
#pragma once

#include "core/vector.h"

// The four codes of the first n segments (1 to 256; other counts leave every code 0):
// gross = 256 x (a closed loop reaches y < 0.3 H) + 16 x (one reaches y > 0.7 H) + pen lifts;
// probe = A + 32 B, the segments crossing the lines y = 0.8 H and x = 0.4 W; ends = flags of
// where the free ends lie (1 bottom-left ... 16 middle right) + 32 when narrower than 3/4 of the
// height; loops = 16 x closed loops + distinct steep crossings. W and H: the normalised extents
// (the longer one 1). A drawing of zero size is taken at the origin.
void processpatternGrossomodo(const CVector* starts, const CVector* ends, int n, int* gross, int* probe, int* endFlags,
                              int* loops);
// First and second principal axes (unit) of the 2n end points; n = 0: (1, 0, 0) and (0, 1, 0).
void Orientation2D(const CVector* starts, const CVector* ends, int n, CVector* first, CVector* second);
