// The geometry value types every subsystem uses: vectors, planes, quaternions and the 4x4 matrix.
#pragma once

#include "core/vector.h"
#include "core/matrix.h"
