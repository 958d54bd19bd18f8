/*
 * Compiles formula scripts against a small table of functions and runs the ones that give a texel
 * its colour and height. Procedural::Init wraps the user text in a frame, passes it to
 * CompileFormula and looks up the frame's globals; Eval fills in the inputs, runs LOOP and packs
 * the colour, and Bump reads the height that run left. The table routines receive their arguments
 * as a Variable array in prototype order. The samplers and setAlpha work through process-wide
 * pointers, so the images are set after Init and before Eval, and Free clears them.
 */
#include "procedural/formula.h"

#include "scene/zor.h"
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "script/virtualtextfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

float ePI = 3.14159274f;

unsigned char* textureraw = nullptr;
int texturew = -1, textureh = -1;
unsigned char* bumpraw = nullptr;
int bumpw = -1, bumph = -1;
int32_t* alphavar = nullptr;

// Adding 1 for x <= 0 makes negative coordinates run the same way as positive ones: -0.25 gives
// 0.75, as 1.75 does. Callers must cope with a result of exactly 1.0.
float modulo1(float x)
{
    const float f = x - std::trunc(x);
    return x <= 0.0f ? f + 1.0f : f;
}

// Each of the three blends drops its fraction. With a = 10, b = 13, c = 20, d = 25 and e = f =
// 0.5, the rows give 11 (from 11.5) and 22 (from 22.5), and the result is 16 (from 16.5).
int bilinear(int a, int b, int c, int d, float e, float f)
{
    const int top = (int)std::trunc((float)(b - a) * e + (float)a);
    const int bottom = (int)std::trunc((float)(d - c) * e + (float)c);
    return (int)std::trunc((float)(bottom - top) * f + (float)top);
}

namespace {

// Pixel (i, j) of an image of `stride` bytes a pixel.
struct Image {
    const unsigned char* pixels;
    int w, h, stride;
    // The index is built in size_t so that a large image cannot overflow an int product. Nothing
    // is range-checked here.
    int at(int i, int j, int c) const { return pixels[((size_t)j * (size_t)w + (size_t)i) * (size_t)stride + (size_t)c]; }
};

// The sample position along one axis: the cell index and the blend fraction; false for a
// coordinate that is not finite.
bool cellOf(float x, int w, int& i, float& frac)
{
    // Converting a NaN or an infinity to int is undefined, so such coordinates stop here.
    if (!std::isfinite(x)) return false;
    const float f = modulo1(x) * (float)w;
    // modulo1 can return 1.0, which makes f equal to w; the remainder folds that back to cell 0.
    // With w = 4, x = 0.6 gives f = 2.4, cell 2 and fraction 0.4, while x = 0 gives f = 4 and cell
    // 0.
    i = (int)std::trunc(f) % w;
    frac = f - std::trunc(f);
    return true;
}

// Bilinear sample of channel c; the right and bottom neighbours wrap to the first column and row.
int sample2D(const Image& im, int c, float x, float y, int slice = 0)
{
    int ix, iy;
    float fx, fy;
    // The size tests come before cellOf, which takes a remainder by the size. A missing image or a
    // coordinate that is not finite reads as 0.
    if (!im.pixels || im.w < 1 || im.h < 1 || !cellOf(x, im.w, ix, fx) || !cellOf(y, slice ? im.w : im.h, iy, fy)) return 0;
    const int rows = slice ? im.w : im.h, base = slice * im.w;
    const int jx = (ix + 1) % im.w, jy = (iy + 1) % rows;
    return bilinear(im.at(ix, base + iy, c), im.at(jx, base + iy, c), im.at(ix, base + jy, c), im.at(jx, base + jy, c), fx, fy);
}

// A scene slot as an image, or no pixels when nt is not a slot in use.
Image slotImage(InfoTexture* table, int nt, int stride)
{
    // The range test stands first because it guards the table access. Null pixels are the refusal
    // signal: sample2D turns them into 0, volume into 255.
    if (nt < 0 || nt >= SCENE_TEXTURES || !table[nt].used || !table[nt].pixels) return Image{nullptr, 0, 0, stride};
    return Image{table[nt].pixels, table[nt].width, table[nt].height, stride};
}

int current(int c, Variable* a) { return sample2D(Image{textureraw, texturew, textureh, 4}, c, a[0].floatValue, a[1].floatValue); }
int global(int c, Variable* a)
{
    return sample2D(slotImage(Scene.Textures, a[0].intValue, 4), c, a[1].floatValue, a[2].floatValue);
}

// Trilinear sample of slot nt read as w slices of w x w pixels one under the other; 255 when the
// slot is not so shaped.
int volume(int c, Variable* a)
{
    const Image im = slotImage(Scene.Textures, a[0].intValue, 4);
    // The square is taken in 64 bits so that a wide image cannot overflow it; a 16 x 256 image
    // passes.
    if (!im.pixels || im.w < 1 || (long long)im.h != (long long)im.w * im.w) return 255;
    int iz;
    float fz;
    // x and y are tested here as well, because sample2D would answer 0 for them and not this
    // routine's 255.
    if (!std::isfinite(a[1].floatValue) || !std::isfinite(a[2].floatValue) || !cellOf(a[3].floatValue, im.w, iz, fz)) return 255;
    const int s0 = sample2D(im, c, a[1].floatValue, a[2].floatValue, iz);
    const int s1 = sample2D(im, c, a[1].floatValue, a[2].floatValue, (iz + 1) % im.w);
    return (int)std::trunc((float)(s1 - s0) * fz + (float)s0);
}

// Distance from f to the whole number next to it towards zero, so it mirrors about 0: 1.25 and
// -1.25 both give 0.25.
float wave(float f)
{
    return f > 0.0f ? f - std::trunc(f) : std::trunc(f) - f;
}

}  // namespace

// The result lies in 0 to n - 1; the test also keeps a zero n away from the remainder.
int script_randx(Variable* a) { return a[0].intValue <= 0 ? 0 : std::rand() % a[0].intValue; }
float script_sup(Variable* a) { return a[1].floatValue < a[0].floatValue ? 1.0f : 0.0f; }
float script_inf(Variable* a) { return a[0].floatValue < a[1].floatValue ? 1.0f : 0.0f; }
// Both bounds are excluded: a value equal to either one gives 0.
float script_int(Variable* a) { return a[1].floatValue < a[0].floatValue && a[0].floatValue < a[2].floatValue ? 1.0f : 0.0f; }
float script_th(Variable* a) { return std::tanh(a[0].floatValue); }
float script_sh(Variable* a) { return std::sinh(a[0].floatValue); }
float script_ch(Variable* a) { return std::cosh(a[0].floatValue); }
int script_bump(Variable* a) { return sample2D(Image{bumpraw, bumpw, bumph, 1}, 0, a[0].floatValue, a[1].floatValue); }
int script_bump_global(Variable* a)
{
    return sample2D(slotImage(Scene.Bumps, a[0].intValue, 1), 0, a[1].floatValue, a[2].floatValue);
}
int script_texR(Variable* a) { return current(0, a); }
int script_texG(Variable* a) { return current(1, a); }
int script_texB(Variable* a) { return current(2, a); }
int script_texA(Variable* a) { return current(3, a); }
int script_tex_globalR(Variable* a) { return global(0, a); }
int script_tex_globalG(Variable* a) { return global(1, a); }
int script_tex_globalB(Variable* a) { return global(2, a); }
int script_tex_globalA(Variable* a) { return global(3, a); }
int script_tex3D_globalR(Variable* a) { return volume(0, a); }
int script_tex3D_globalG(Variable* a) { return volume(1, a); }
int script_tex3D_globalB(Variable* a) { return volume(2, a); }
int script_tex3D_globalA(Variable* a) { return volume(3, a); }
// The parts are added without masking, so one above 255 carries into its neighbour. rgb(1, 2, 3)
// is 65536 + 512 + 3 = 66051.
int script_rgb(Variable* a)
{
    return (int)(((uint32_t)a[0].intValue << 16) + ((uint32_t)a[1].intValue << 8) + (uint32_t)a[2].intValue);
}
// LOOP sets alpha to 255 before it calls Color, so a value written from Color survives until Eval
// reads it. Without a procedural program alphavar is null and the call does nothing.
int script_alpha(Variable* a)
{
    if (alphavar) *alphavar = a[0].intValue;
    return 0;
}
// The upper bound is applied last and wins when the bounds are crossed: clamp(5, 8, 3) gives 3.
float script_clamp(Variable* a) { return std::fmin(std::fmax(a[1].floatValue, a[0].floatValue), a[2].floatValue); }
// For f = 7 and m = 3 the quotient truncates to 2 and 7 - 6 leaves 1; -7 gives -1, keeping the
// sign of f. A zero m gives NaN.
float script_mod(Variable* a)
{
    const float f = a[0].floatValue, m = a[1].floatValue;
    return f - std::trunc(std::trunc(f / m) * m);
}
float script_fact(Variable* a)
{
    const float f = std::trunc(a[0].floatValue);
    // Written as a negated comparison so that NaN also returns 1, like everything below 2.
    if (!(f >= 2.0f)) return 1.0f;
    // Exact as a 32-bit product up to 12!; beyond, the float product (infinite past 34!).
    if (f > 40.0f) return INFINITY;
    double r = 1.0;
    for (int k = 2; k <= (int)f; k++) r *= k;
    return (float)r;
}
float script_exp(Variable* a) { return std::exp(a[0].floatValue); }
float script_log(Variable* a) { return std::log(a[0].floatValue); }
float script_abs(Variable* a) { return std::fabs(a[0].floatValue); }
float script_floor(Variable* a) { return std::trunc(a[0].floatValue); }
float script_round(Variable* a) { return std::round(a[0].floatValue); }
float script_fract(Variable* a) { return modulo1(a[0].floatValue); }
// Computed through the logarithm, so a negative base gives NaN whatever the exponent.
float script_pow(Variable* a) { return (float)std::exp((double)a[1].floatValue * std::log((double)a[0].floatValue)); }
float script_inv(Variable* a) { return 1.0f / a[0].floatValue; }
float script_sat(Variable* a) { return std::fmin(a[1].floatValue, a[0].floatValue); }
float script_square(Variable* a)
{
    const float f = a[0].floatValue;
    if (f > 0.0f) return f - std::trunc(f) < 0.5f ? 1.0f : 0.0f;
    return std::trunc(f) - f >= 0.5f ? 1.0f : 0.0f;
}
// Rises from 0 at whole numbers to 1 at the halves and falls back: 0.25 and 0.75 both give 0.5.
float script_scie(Variable* a)
{
    const float t = wave(a[0].floatValue);
    return t < 0.5f ? 2.0f * t : (0.5f - t) * 2.0f + 1.0f;
}
// The pulse is centred on the offset and len wide in all: with offset 1 and len 0.5, 1.2 gives 1
// and 1.3 gives 0.
float script_dirac(Variable* a) { return std::fabs(a[0].floatValue - a[1].floatValue) < a[2].floatValue * 0.5f ? 1.0f : 0.0f; }

// A -1 row closes the variables and another closes the functions, so a new row belongs before the
// terminator of its group. An int routine goes in the fifth column, a float one in the sixth,
// matching the prototype text. The size is repeated in the header.
TranslationVars TranslateZ[43] = {
    {Flottant, "PI", nullptr, &ePI, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Proc, "int rand(int n)", nullptr, nullptr, script_randx, nullptr, nullptr},
    {Proc, "float sup(float f,float s)", nullptr, nullptr, nullptr, script_sup, nullptr},
    {Proc, "float inf(float f,float s)", nullptr, nullptr, nullptr, script_inf, nullptr},
    {Proc, "float interval(float f,float a,float b)", nullptr, nullptr, nullptr, script_int, nullptr},
    {Proc, "float tanh(float f)", nullptr, nullptr, nullptr, script_th, nullptr},
    {Proc, "float sinh(float f)", nullptr, nullptr, nullptr, script_sh, nullptr},
    {Proc, "float cosh(float f)", nullptr, nullptr, nullptr, script_ch, nullptr},
    {Proc, "int bump(float x,float y)", nullptr, nullptr, script_bump, nullptr, nullptr},
    {Proc, "int bumpnt(int nt,float x,float y)", nullptr, nullptr, script_bump_global, nullptr, nullptr},
    {Proc, "int textureR(float x,float y)", nullptr, nullptr, script_texR, nullptr, nullptr},
    {Proc, "int textureG(float x,float y)", nullptr, nullptr, script_texG, nullptr, nullptr},
    {Proc, "int textureB(float x,float y)", nullptr, nullptr, script_texB, nullptr, nullptr},
    {Proc, "int textureA(float x,float y)", nullptr, nullptr, script_texA, nullptr, nullptr},
    {Proc, "int textureRnt(int nt,float x,float y)", nullptr, nullptr, script_tex_globalR, nullptr, nullptr},
    {Proc, "int textureGnt(int nt,float x,float y)", nullptr, nullptr, script_tex_globalG, nullptr, nullptr},
    {Proc, "int textureBnt(int nt,float x,float y)", nullptr, nullptr, script_tex_globalB, nullptr, nullptr},
    {Proc, "int textureAnt(int nt,float x,float y)", nullptr, nullptr, script_tex_globalA, nullptr, nullptr},
    {Proc, "int texture3DR(int nt,float x,float y,float z)", nullptr, nullptr, script_tex3D_globalR, nullptr, nullptr},
    {Proc, "int texture3DG(int nt,float x,float y,float z)", nullptr, nullptr, script_tex3D_globalG, nullptr, nullptr},
    {Proc, "int texture3DB(int nt,float x,float y,float z)", nullptr, nullptr, script_tex3D_globalB, nullptr, nullptr},
    {Proc, "int texture3DA(int nt,float x,float y,float z)", nullptr, nullptr, script_tex3D_globalA, nullptr, nullptr},
    {Proc, "int rgb(int r,int g,int b)", nullptr, nullptr, script_rgb, nullptr, nullptr},
    {Proc, "int setAlpha(int a)", nullptr, nullptr, script_alpha, nullptr, nullptr},
    {Proc, "float clamp(float f,float a,float b)", nullptr, nullptr, nullptr, script_clamp, nullptr},
    {Proc, "float mod(float f,float m)", nullptr, nullptr, nullptr, script_mod, nullptr},
    {Proc, "float fact(float f)", nullptr, nullptr, nullptr, script_fact, nullptr},
    {Proc, "float exp(float f)", nullptr, nullptr, nullptr, script_exp, nullptr},
    {Proc, "float log(float f)", nullptr, nullptr, nullptr, script_log, nullptr},
    {Proc, "float abs(float f)", nullptr, nullptr, nullptr, script_abs, nullptr},
    {Proc, "float floor(float f)", nullptr, nullptr, nullptr, script_floor, nullptr},
    {Proc, "float fract(float f)", nullptr, nullptr, nullptr, script_fract, nullptr},
    {Proc, "float pow(float f,float e)", nullptr, nullptr, nullptr, script_pow, nullptr},
    {Proc, "float inv(float f)", nullptr, nullptr, nullptr, script_inv, nullptr},
    {Proc, "float sat(float f,float s)", nullptr, nullptr, nullptr, script_sat, nullptr},
    {Proc, "float square(float f)", nullptr, nullptr, nullptr, script_square, nullptr},
    {Proc, "float triangular(float f)", nullptr, nullptr, nullptr, script_scie, nullptr},
    {Proc, "float Added(float x,float y,float z,int n)", nullptr, nullptr, nullptr, InteriorAdded, nullptr},
    {Proc, "float Scene(float x,float y,float z)", nullptr, nullptr, nullptr, InteriorScene, nullptr},
    {Proc, "float World(float x,float y,float z,int n)", nullptr, nullptr, nullptr, InteriorWorld, nullptr},
    {Proc, "float dirac(float f,float offset,float len)", nullptr, nullptr, nullptr, script_dirac, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

TranslationClass ClassZ[1] = {{-1, nullptr}};

bool CompileFormula(Program& program, const std::string& text, std::vector<std::string>* messages)
{
    if (text.size() + 1 > (size_t)FORMULA_TEXT_SIZE) {
        if (messages) messages->push_back("the formula text does not fit in 65,536 bytes");
        return false;
    }
    // The message list is shared by all compilations, so the lock is held until the messages are
    // copied and the list is cleaned.
    std::lock_guard<std::recursive_mutex> compiling(ScriptCompileLock());
    ActiveDebug(2);
    SetDebugFileName("");
    VirtualTextFile f;
    f.Mem(text.c_str());
    program.ReadProgramFromFile(&f);
    f.Free();
    bool linked = false;
    // Linking is tried only after a parse without messages; success needs Prepare to return true
    // and the list to be still empty.
    if (!list_debug_strings.first) linked = program.Prepare(TranslateZ, ClassZ);
    bool ok = !list_debug_strings.first && linked;
    if (messages) {
        for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) messages->push_back(e->data);
        // Prepare can fail without leaving a message; the caller then gets this one.
        if (!list_debug_strings.first && !linked) messages->push_back("the formula program has no LOOP function");
    }
    CleanDebug();
    ActiveDebug(0);
    if (!ok) program.Release();
    return ok;
}

bool Procedural::Init(const char* text, std::vector<std::string>* messages)
{
    static const char* const FRAME_START =
        "{\nint col;\nint alpha;\nint height;\nfloat x,y,z;\nfloat u,v;\n\nvoid OPEN()\n{\n}\n\nvoid CLOSE()\n{\n}\n\n"
        "void LOOP()\n{\nalpha=255;\ncol=Color();\nheight=Bump();\n}\n\n";
    // Free also clears the texture, bump and alpha pointers, so after a repeated Init the images
    // have to be set again.
    if (compiled) Free();
    if (!CompileFormula(program, std::string(FRAME_START) + text + "}\n", messages)) return false;
    Fonction* loop = program.loopFunction;
    u = loop->QuelleVariableGlobale("u");
    v = loop->QuelleVariableGlobale("v");
    x = loop->QuelleVariableGlobale("x");
    y = loop->QuelleVariableGlobale("y");
    z = loop->QuelleVariableGlobale("z");
    col = loop->QuelleVariableGlobale("col");
    alpha = loop->QuelleVariableGlobale("alpha");
    height = loop->QuelleVariableGlobale("height");
    // Points into the program's own globals and is valid until the program is released; Free
    // resets it for that reason.
    alphavar = &loop->globals[alpha].intValue;
    compiled = true;
    return true;
}

// Keeps the pointer without copying, so the pixels must outlive the evaluations that sample them.
void Procedural::SetTexture(char* pixels, int w, int h)
{
    textureraw = (unsigned char*)pixels;
    texturew = w;
    textureh = h;
}

void Procedural::SetBump(char* pixels, int w, int h)
{
    bumpraw = (unsigned char*)pixels;
    bumpw = w;
    bumph = h;
}

int Procedural::Eval(CVector& p, CVector2& uv)
{
    if (!compiled) return 0;
    Variable* g = program.loopFunction->globals;
    g[x].floatValue = p.x;
    g[y].floatValue = p.y;
    g[z].floatValue = p.z;
    g[u].floatValue = uv.x;
    g[v].floatValue = uv.y;
    program.loopFunction->floatExecute(nullptr, nullptr);
    // Packed in unsigned arithmetic because alpha 255 reaches the sign bit: with colour 0x010203
    // the result is 0xFF010203, negative as an int.
    return (int)(((uint32_t)g[alpha].intValue << 24) + (uint32_t)g[col].intValue);
}

// Needs an earlier Eval, which runs the script's Bump. The mask keeps the low byte, so 256 reads
// as 0.
int Procedural::Bump()
{
    return compiled ? program.loopFunction->globals[height].intValue & 255 : 0;
}

// The image sizes stay as they were; null pixels are enough to make the samplers return 0.
void Procedural::Free()
{
    if (compiled) program.Release();
    compiled = false;
    textureraw = nullptr;
    bumpraw = nullptr;
    alphavar = nullptr;
}
