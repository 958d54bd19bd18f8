// The mesh validity checks under the name the boolean tests use; they live in shapecheck.h.
#pragma once

#include "mesh/tests/shapecheck.h"

namespace meshcheck = shapecheck;
