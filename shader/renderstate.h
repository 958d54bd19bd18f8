// The render states of one effect pass, read from the pass's [RENDER_STATE] section, and the
// vocabulary of that section.
//
// Each state holds the number of its value word (508 "True", 509 "False", 514 "None", 515 "Cw",
// 516 "Ccw", 517 to 526 the blend factors, 530 to 534, 573 and 666 the render targets, 535 to 544
// the stencil kinds, 549 to 556 "OFFSET_0" to "OFFSET_7" ...), a number read from the text (0 to 255
// from "0X" and two hexadecimal digits, any integer from decimal digits), -666 for a value given as
// a variable ("VAR..."), or 500 (UNDEFINED) when the section did not set it. The render layer
// applies them before each pass; the effect compilers turn them into text.
#pragma once

#include <cstdint>

class CVertexProgram;

const int RS_STATE_COUNT = 123;  // int32 states before the texture references
const int RS_UNDEFINED = 500;
const int RS_VARIABLE = -666;

class vpRenderState {
public:
    // Texture stages 0 to 3.
    int32_t AlphaOp[4], AlphaArg1[4], AlphaArg2[4];
    int32_t ColorOp[4], ColorArg1[4], ColorArg2[4];
    int32_t TexCoordIndex[4];
    // Samplers 0 to 15.
    int32_t MipFilter[16], MagFilter[16], MinFilter[16], AddressU[16], AddressV[16];
    int32_t BLEND, SRCBLEND, DSTBLEND;  // blend switch and factors
    int32_t ZBUFFER, ZBUFFERWRITE, ZBIAS;
    int32_t SHADEMODE, ZFUNC;
    int32_t ALPHATEST, ALPHAREF, ALPHAFUNC;
    int32_t DITHER, CULL;
    int32_t RENDERTARGET, STENCIL;  // the two composite switches of stencil work
    // The texture named for each stage and vertex stage: pointers to the names held by the
    // compiler that read the section; they own nothing and are never written to a file.
    const char* textures[16];
    const char* vertex_textures[16];

    // State `index` (0 to 122) in record order: AlphaOp[0..3] first, STENCIL last.
    int32_t* state(int index);
};

// Every state 500 (UNDEFINED), every texture reference null.
void RS_Reset(vpRenderState* record);

// The working record of the thread's compile.
extern thread_local vpRenderState RS;
// The first word of a [RENDER_STATE] section that could not be read.
extern thread_local char s_tmp_error[256];
// Where the entry holding that word begins in the text read.
extern thread_local int s_tmp_error_at;

// Vocabulary (keys and value words compared exactly; the reader upper-cases the section first).
int* str_ptr_to_var(const char* key);           // the field of RS that the key sets, or null
const char* str_get_ptr_to_var_name(const int* field);  // the key of a field of RS, or null
const char* str_d3d_translate_op(const char* key);      // effect-state name, or null
const char* str_d3d_translate_op3(const char* key);     // the same for keys written for HLSL
const char* str_d3d_translate_value(const char* word);  // effect-file name of a value word
int str_int_value(const char* text);            // the number of a value text, -1 when unknown
const char* str_get_int_value_name(int value);  // value word (>= 256) or "0x%X%X" (static)

// Reads one [RENDER_STATE] section from `*position` into RS, leaving the position at the next
// header. False when a word could not be read (the first one is kept in s_tmp_error).
bool str_get_RS(const char* text, int* position, CVertexProgram* program);
