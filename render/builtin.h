// The table of the render layer's built-in base effects: each row names the global effect buffer,
// its source text, its log name and whether device start-up compiles it. Walks stop at the first
// row without an effect.
#pragma once

#include <cstdint>

class CVertexBuffer;

struct CBuiltinEffect {
    CVertexBuffer* effect;
    const char* source;
    const char* name;
    int32_t compile;  // 1: compiled when the device objects are created; 0: on first use
};

extern CBuiltinEffect BUILTIN[];
