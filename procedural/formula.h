// The formula language's own built-in table: formulas of implicit surfaces (CSurfaces) and of
// procedural textures (Procedural) are script programs compiled against `TranslateZ`, a short
// table of mathematical functions, texture samplers and interior tests, with no classes
// (`ClassZ`). The same routines back rows of the full script table (scriptlib).
//
// The samplers read process-wide globals: one formula program is evaluated at a time.
#pragma once

#include "core/vector.h"
#include "script/program.h"
#include "script/translation.h"

#include <cstdint>
#include <string>
#include <vector>

class Variable;

extern float ePI;  // pi in single precision, the formulas' PI
extern TranslationVars TranslateZ[43];
extern TranslationClass ClassZ[1];

// The current source texture (RGBA, 4 bytes a pixel, rows top to bottom) and height image (one
// byte a pixel, as the scene's bump slots hold them); null when none.
extern unsigned char* textureraw;
extern int texturew, textureh;
extern unsigned char* bumpraw;
extern int bumpw, bumph;
// The int value of the alpha global of the procedural program being evaluated, or null.
extern int32_t* alphavar;

// x - trunc(x), plus 1 when x <= 0: in [0, 1], 1.0 for zero and the negative integers.
float modulo1(float x);
// Two blends along e (truncated) and one along f (truncated).
int bilinear(int a, int b, int c, int d, float e, float f);

// The routines of the table.
int script_randx(Variable* a);
float script_sup(Variable* a);
float script_inf(Variable* a);
float script_int(Variable* a);
float script_th(Variable* a);
float script_sh(Variable* a);
float script_ch(Variable* a);
int script_bump(Variable* a);
int script_bump_global(Variable* a);
int script_texR(Variable* a);
int script_texG(Variable* a);
int script_texB(Variable* a);
int script_texA(Variable* a);
int script_tex_globalR(Variable* a);
int script_tex_globalG(Variable* a);
int script_tex_globalB(Variable* a);
int script_tex_globalA(Variable* a);
int script_tex3D_globalR(Variable* a);
int script_tex3D_globalG(Variable* a);
int script_tex3D_globalB(Variable* a);
int script_tex3D_globalA(Variable* a);
int script_rgb(Variable* a);
int script_alpha(Variable* a);
float script_clamp(Variable* a);
float script_mod(Variable* a);
float script_fact(Variable* a);
float script_exp(Variable* a);
float script_log(Variable* a);
float script_abs(Variable* a);
float script_floor(Variable* a);
float script_round(Variable* a);
float script_fract(Variable* a);
float script_pow(Variable* a);
float script_inv(Variable* a);
float script_sat(Variable* a);
float script_square(Variable* a);
float script_scie(Variable* a);
float script_dirac(Variable* a);
// Interior tests against the scene's objects (interior.h): 1.0 inside, else 0.0. World and Added
// test object n of their table, every one for n = -1; another index outside the table gives 0.0.
float InteriorAdded(Variable* a);
float InteriorScene(Variable* a);
float InteriorWorld(Variable* a);

// The assembled text of a formula program must fit in this many bytes with its final zero.
constexpr int FORMULA_TEXT_SIZE = 65536;

// Compiles text (a whole program in braces) against TranslateZ; true without message. On failure
// the program is released and the messages go into messages (when given).
bool CompileFormula(Program& program, const std::string& text, std::vector<std::string>* messages);

// A procedural texture program: the user text defines `int Color()` and `int Bump()`, reading x,
// y, z, u, v; Eval gives alpha << 24 | colour, Bump the height of the last Eval.
class Procedural {
public:
    Program program;
    int x = -1, y = -1, z = -1, col = -1, height = -1, alpha = -1, u = -1, v = -1;

    // Compiles; false (and nothing kept) when the text does not compile or does not fit.
    bool Init(const char* text, std::vector<std::string>* messages = nullptr);
    void SetTexture(char* pixels, int w, int h);
    void SetBump(char* pixels, int w, int h);
    int Eval(CVector& p, CVector2& uv);
    int Bump();
    void Free();

private:
    bool compiled = false;
};
