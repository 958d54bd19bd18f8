// The render layer's record of one named parameter of a compiled GLSL effect: the value its
// setters store and the draw path uploads into each pass's program while that pass's changed mark
// is set. Each pass is a program of its own, with locations and values of its own. The records live in the
// compiled effect (CVertexProgram::parameters), so buffers that share an effect share its values,
// and they are freed with it.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

#include <cstdint>

class CProgramParameter {
public:
    CMatrix MatrixArray[256];
    CVector4 VectorArray[256];
    CMatrix Matrix;
    CVector4 Vector;
    int32_t Highest = 0;      // largest array index set; the draw path uploads Highest + 1
    char Name[24] = {0};      // at most 23 characters
    uint32_t Texture = 0;     // GL texture name of a sampler (kinds 4 and 5)
    int32_t Kind = 0;         // 0 vector, 1 matrix, 2 matrix array, 3 vector array, 4 sampler, 5 vertex sampler
    static constexpr int PASSES = 16;            // as many as an effect's pass programs
    static constexpr uint16_t EVERY_PASS = 0xFFFF;
    int32_t Location[PASSES];  // uniform location in each pass's program, looked up at its first use (-666: not yet)
    uint16_t Changed = 0;      // the passes whose program has yet to take the value (bit p: pass p)
    int32_t Reserved[2] = {-1, -1};

    CProgramParameter() {
        for (int32_t& l : Location) l = -666;
        for (CMatrix& m : MatrixArray) m.Id();
        for (CVector4& v : VectorArray) v = {0, 0, 0, 0};
        Matrix.Id();
        Vector = {0, 0, 0, 0};
    }
};
