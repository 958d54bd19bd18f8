#include "render/builtin.h"

#include "render/vertexbuffer.h"

CBuiltinEffect BUILTIN[] = {
    {nullptr, nullptr, nullptr, 0},
};
