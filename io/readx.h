// The DirectX .x text reader's frame-matrix parse (the reader itself is X_Load, io/readers.h).
#pragma once

#include "core/maths.h"

// The matrix whose sixteen elements, row by row, the text gives as "a,b,...,p;;"; elements the
// text does not reach keep the identity's values.
CMatrix GetTransform(const char* text);
