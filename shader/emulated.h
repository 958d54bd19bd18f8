// The CPU interpreter of compiled vertex programs (the effect compiler's third target family): one
// register machine per pass, its instructions bound to register addresses when appended, run over
// a batch of vertices by Exec.
//
// Bounds (the machine's own limits, checked): 128 instructions, temporaries r0 to r11, constant
// and matrix registers 0 to 2047 (also through a0.x), 20,000 vertices a call. An instruction
// naming no register, or a register past its file, is refused by Add (false); an index through
// a0.x that leaves the file skips the instruction at Exec.
#pragma once

#include <cstdint>

#include "core/matrix.h"
#include "core/vector.h"

class CS_Code;
typedef void (*EVP_Handler)(CS_Code* code);

// One instruction.
class CS_Code {
public:
    int32_t opcode = 0;            // 0 to 27
    EVP_Handler handler = nullptr; // the operation bound by Add
    CVector4* dst = nullptr;
    CVector4* src1 = nullptr;
    CVector4* src2 = nullptr;      // null when the second operand is a matrix
    CMatrix* matrix = nullptr;     // matrix operand of M4X4 and M3X3
    int32_t write_mask = 15;       // 1 x, 2 y, 4 z, 8 w
    int32_t src1_select = 15, src2_select = 15;
    uint8_t index_mode = 0;        // 1: src1 moved by a0.x; 2: src2 (or the matrix)
};

// Opcodes.
enum {
    EVP_MOV, EVP_ADD, EVP_SUB, EVP_MUL, EVP_RCP, EVP_RSQ, EVP_SGE, EVP_SLT, EVP_M4X4, EVP_M3X3,
    EVP_CROSS, EVP_MAX, EVP_MIN, EVP_DP3, EVP_SIN_OP, EVP_COS_OP, EVP_TAN_OP, EVP_ASIN_OP, EVP_ACOS_OP,
    EVP_ATAN_OP, EVP_EXP_OP, EVP_LOG_OP, EVP_TGT_OP, EVP_FLOOR_OP, EVP_LIT_OP, EVP_PLANE_OP,
    EVP_EQPLANE_OP, EVP_ABS_OP, EVP_OPCODES
};

// Names of the opcodes (the first 24 as the interpreter's own table, then LIT to ABS).
extern const char* const op_str[EVP_OPCODES];
// RCP, RSQ, EXP and LOG read the w of their source, or the one component its selection names;
// the other operations apply a one-letter selection as a spread and read any other as the whole
// register (MOV, ADD, SUB, MUL, MAX, MIN and the trigonometry) or ignore it.
// Handlers, unmasked at 2k and masked at 2k + 1.
extern const EVP_Handler EVP_func[2 * EVP_OPCODES];

const int EVP_CODES = 128;
const int EVP_TEMPORARIES = 12;
const int EVP_REGISTERS = 2048;
const int EVP_VERTICES = 20000;

class CEmulatedVertexProgram {
public:
    CS_Code code[EVP_CODES];
    int32_t code_count = 0;
    // Inputs v0, v3, v5, v6, v7, v8, v9, v1, v2, v4 (in this order), outputs and the address register.
    CVector4 v0{}, v3{}, v5{}, v6{}, v7{}, v8{}, v9{}, v1{}, v2{}, v4{};
    CVector4 oPos{}, oNorm{}, oD0{}, oD1{}, oT0{}, oT1{}, oT2{};
    CVector4 address_register{};
    CMatrix matrices[EVP_REGISTERS];
    CVector4 constants[EVP_REGISTERS];
    CVector4 temporaries[EVP_TEMPORARIES];
    uint8_t constant_set[EVP_REGISTERS];
    float* output_positions = nullptr;  // 3 floats a vertex
    float* output_diffuse = nullptr;    // 4
    float* output_specular = nullptr;   // 4
    float* output_texcoord0 = nullptr;  // 2
    float* output_texcoord1 = nullptr;  // 2

    // All matrix registers the identity, registers 0, no instruction, no output arrays.
    CEmulatedVertexProgram();
    ~CEmulatedVertexProgram();
    CEmulatedVertexProgram(const CEmulatedVertexProgram&) = delete;
    CEmulatedVertexProgram& operator=(const CEmulatedVertexProgram&) = delete;

    void Init();  // allocates the output arrays, clears constant_set
    void Free();  // frees the output arrays, code_count 0

    // Appends one instruction; false (nothing appended) past 128 instructions or when an operand
    // names no register or a register past its file.
    bool Add(int opcode, const char* dst, const char* src1, const char* src2);

    void Set(int n, float x, float y, float z, float w);
    void Set(int n, CVector4 v);
    void Set(int n, CVector v);   // w = 0
    void Set(int n, CMatrix m);   // matrix register n; constant_set untouched

    // Runs the program over `count` vertices (at most 20,000; a larger count runs none and
    // returns false). Any input may be null.
    bool Exec(int count, float* positions, float* normals, float* positions2, float* normals2, float* diffuse,
              float* specular, float* texcoords0, float* texcoords1, int colour_components, int unused,
              unsigned char* blend_indices, float* blend_weights, unsigned int format);

    const char* str_Get(CVector4* reg);
    CVector4* GetPrm(int id, int number);
    CMatrix* mGetPrm(int id, int number);

private:
    CVector4* register_of(int id, int number, bool second, CMatrix** matrix);
    bool in_file(CVector4* r, int move) const;
};

// The operand parser: register id, number and component mask of an operand text.
void CSVP_GetIdentifier(const char* text);
extern thread_local int CSVP_id, CSVP_number, CSVP_modifier;

float ff_abs(float x);
