// Whole vector, matrix and pixel values of scripts: the value type of their expressions, its four
// operators, the pool of scratch floats computed values live in until the end of their statement,
// and the run-time error of an undefined structure.
//
// A script matrix holds a11, a21, a31, a41, a12, ... a44, column after column: float 4c + r is
// row r, column c. Points are row vectors multiplied on the left, so a41, a42, a43 (floats 3, 7,
// 11) are the translation. A CMatrix keeps rows one after the other: moving a matrix between the
// two transposes its floats (MatrixFromScript, MatrixToScript).
#pragma once

#include <cstdint>

class CMatrix;

// Generic kinds.
enum : uint8_t {
    GENERIC_VECTOR = 0,  // 3 floats
    GENERIC_MATRIX = 1,  // 16 floats
    GENERIC_SCALAR = 2,  // the float itself
    GENERIC_PIXEL = 3,   // 2 floats
    GENERIC_NONE = 255,  // no kind: an operand or an operator pair with no meaning
};

// Floats of a value of each kind (0 for a scalar).
int GenericFloats(int kind);

// One value: the scalar itself, or a pointer to its floats (in a variable's storage, read in
// place, or in the pool). Never owns its floats.
struct ScGeneric {
    uint8_t kind = GENERIC_NONE;
    union {
        float f;
        float* p;
    } data{};

    static ScGeneric Scalar(float v);
    static ScGeneric Of(int kind, float* floats);

    // The products, quotients, sums and differences of the kinds' tables; a pair the tables leave
    // out gives GENERIC_NONE (the compiler refuses such an assignment).
    ScGeneric operator*(const ScGeneric& b) const;
    ScGeneric operator/(const ScGeneric& b) const;
    ScGeneric operator+(const ScGeneric& b) const;
    ScGeneric operator-(const ScGeneric& b) const;
};

// The pool: 1,024 floats per thread (parallel functions never share one). A statement starts it
// empty (`pos_temp_sc_generic` = 0); every computed value takes its floats from it.
constexpr int GENERIC_POOL_FLOATS = 1024;
extern thread_local float temp_sc_generic[GENERIC_POOL_FLOATS];
extern thread_local int pos_temp_sc_generic;

// n floats of the pool. The compiler refuses statements that would need more than the pool; past
// it (text evaluation alone) this raises a run-time error and hands out a scratch block.
float* GenericTake(int n);

// "Structure not defined in sub-method.": a structure value read through a parameter whose
// structure type is unknown.
void CLASSFAULT();

// The 16 floats of a script matrix as a CMatrix, and back.
void MatrixFromScript(const float* floats, CMatrix& m);
void MatrixToScript(const CMatrix& m, float* floats);
