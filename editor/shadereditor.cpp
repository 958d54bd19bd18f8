/*
 * Keeps the shader text being edited in one flat zero-terminated buffer and sorts its characters
 * and words into small numeric classes through one word table. Insertions are checked by roomFor,
 * insertBytes and removeBytes keep len and newlines in step with the buffer, and formatText then
 * rebuilds the line table and the caret's row and column from postext. selection() turns row and
 * column ends into byte offsets through that line table, so the table must match the text when it
 * is called. Undo keeps whole copies of the text with the caret offset; Cut and Paste take one
 * themselves, while InsertCar and DeleteCar leave that to their caller.
 */
#include "editor/shadereditor.h"

#include "core/zerotable.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "platform/shell/events.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Both editors are built during static initialisation, so their tables are mapped then, and a
// failed mapping aborts the process at that point.
EditShd ShaderEditor;
EditShd DebugEditor;

// Rows in table order: lookups take the first matching row.
const ShdWord defvars[] = {
    {0, "", nullptr},
    // types
    {5, "float", nullptr}, {5, "float2", nullptr}, {5, "float3", nullptr}, {5, "float4", nullptr},
    {5, "vec2", nullptr}, {5, "vec3", nullptr}, {5, "vec4", nullptr}, {5, "vector2", nullptr},
    {5, "vector3", nullptr}, {5, "vector4", nullptr}, {5, "matrix", nullptr}, {5, "matrix4", nullptr},
    {5, "mat4", nullptr}, {5, "ZSCALE", nullptr},
    // functions
    {1, "sin", "ang"}, {1, "cos", "ang"}, {1, "tan", "ang"}, {1, "sinh", "ang"}, {1, "cosh", "ang"},
    {1, "tanh", "ang"}, {1, "asin", "value"}, {1, "acos", "value"}, {1, "atan2", "x,y"},
    {1, "atan", "value"}, {1, "max", "x,y"}, {1, "min", "x,y"}, {1, "mirror", "reg"},
    {1, "coord", "varying"}, {1, "floor", "value"}, {1, "clamp", "value,min,max"},
    {1, "saturate", "value"}, {1, "sat", "value"}, {1, "trunc", "value"}, {1, "round", "value"},
    {1, "dot", "u,v"}, {1, "dot4", "u,v"}, {1, "dotbx2", "u,v"}, {1, "dot_sat", "u,v"},
    {1, "borderize", "value"}, {1, "getImpostorPosition", nullptr}, {1, "getImpostorRadius", nullptr},
    {1, "RGBToTwoValue16", "reg"}, {1, "TwoValue16ToRGB", "reg"}, {1, "DecalMappingSecondary", "uv"},
    // sampling
    {2, "sampledepth", "tex, map"}, {2, "samplebasedepth", "tex, map"}, {2, "sample", "tex, map"},
    {2, "samplehalf", "tex, map"}, {2, "samplebump", "tex, map"}, {2, "samplebumpy", "tex, map"},
    {2, "samplesecondary", "tex, map"}, {2, "samplesecondaryhalf", "tex, map"}, {2, "sampleVS", "tex, map"},
    {2, "sampleLOD", "tex, map"}, {2, "sampleVShalf", "tex, map"}, {2, "sampleVSOffset", "tex, map"},
    {2, "sampleVSOffsetClamp", "tex, map"}, {2, "samplehalf16", "tex, map"}, {2, "sampleVShalf16", "tex, map"},
    {2, "samplesecondaryhalf16", "tex, map"}, {2, "samplesecondaryVS", "tex, map"},
    {2, "samplesecondaryVShalf", "tex, map"}, {2, "samplesecondaryVShalf16", "tex, map"},
    {2, "fsrRCAS", "val, map"}, {2, "fsrEASU", "val, map"}, {2, "FSRSample", "map"}, {2, "gatherRed", "t,map"},
    {2, "gatherGreen", "t,map"}, {2, "gatherBlue", "t,map"},
    // functions
    {1, "halfValue16ToRGB", "reg"}, {1, "EyePositionRelative", "Eye, Pos, N"},
    {1, "DisplacementOffset", "reg, xy"}, {1, "AddDisplacementOffset", "reg, xy"}, {1, "mul", "value"},
    {1, "mul_x4", "value"}, {1, "mul_x2", "value"}, {1, "mul_sat", "value"}, {1, "reciprocal", "value"},
    {1, "rcp", "value"}, {1, "fractionnal", "value"}, {1, "frac", "value"}, {1, "fract", "value"},
    {1, "frc", "value"}, {1, "RGBToIntensity", "rgb"}, {1, "FallOffRange", "reg"},
    {1, "FallOffRangeNorm", "reg"}, {1, "FallOffRangeValue", "reg"}, {1, "CompleteFallOffRange", "reg"},
    {1, "CompleteFallOffRangeValue", "reg"}, {1, "ProcessShadowCoord", "posi"},
    {1, "CalculateShadowMapping", "posi,zval,tex"}, {1, "CalculateShadowMappingIntegrate", "posi,zval,tex"},
    {1, "NormalReflection", "v,N"}, {1, "RelativeToNormal", "u,N"}, {1, "HalfScale", "reg"},
    {1, "HalfScaleNorm", "reg"}, {1, "HalfScaleNormalize", "reg"}, {1, "BoundsViewIntegrate", "reg"},
    {1, "cmp", "value,ifzero,ifone"}, {1, "compare", "value,ifzero,ifone"}, {1, "refract", "u,v,w"},
    {1, "reflect", "u,v"}, {1, "mix", "a,b, t"}, {1, "lerp", "a,b, t"}, {1, "mix_sat", "a,b, t"},
    {1, "lerp_sat", "a,b, t"}, {1, "smoothstep", "a,b, t"}, {1, "norm", "vector"}, {1, "norme", "vector"},
    {1, "normal", "vector"}, {1, "normalize", "vector"}, {1, "normalise", "vector"}, {1, "inv", nullptr},
    {1, "lit", nullptr}, {1, "bx2", nullptr}, {1, "log", "value"}, {1, "log2", "value"}, {1, "exp", "value"},
    {1, "exp2", "value"}, {1, "abs", "value"}, {1, "tgt", "u,N"}, {1, "tangent", "u,N"}, {1, "cross", "u,v"},
    {1, "mod", nullptr}, {1, "degrees", "value"}, {1, "radians", "value"}, {1, "rsq", "value"},
    {1, "rsqrt", "value"}, {1, "sqrt", "value"},
    // macro-like
    {4, "normal_interpolation", "pos1, pos2, t, matrix"}, {4, "interpolation", "pos1, pos2, t, matrix"},
    {4, "normal_interpolate", "pos1, pos2, t, matrix"}, {4, "interpolate", "pos1, pos2, t, matrix"},
    {4, "normal_interpolate_base", "pos1, pos2, t"}, {4, "interpolate_base", "pos1, pos2, t"},
    {4, "weighted_calculate_partial", "pos,PALETTE"}, {4, "weighted_normal_calculate_partial", "pos,PALETTE"},
    {4, "weighted_calculate", "pos,PALETTE"}, {4, "weighted_normal_calculate", "pos,PALETTE"},
    {4, "NormalInterpolation", "pos1, pos2, t, matrix"}, {4, "Interpolation", "pos1, pos2, t, matrix"},
    {4, "NormalInterpolate", "pos1, pos2, t, matrix"}, {4, "Interpolate", "pos1, pos2, t, matrix"},
    {4, "NormalInterpolateBase", "pos1, pos2, t"}, {4, "InterpolateBase", "pos1, pos2, t"},
    {4, "WeightedCalculatePartial", "pos,PALETTE"}, {4, "WeightedNormalCalculatePartial", "pos,PALETTE"},
    {4, "WeightedCalculate", "pos,PALETTE"}, {4, "WeightedNormalCalculate", "pos,PALETTE"},
    {4, "VectorTangentSpace", "T,B == N"},
    {1, "load", nullptr}, {1, "scale", nullptr},
    {4, "Quarter", "x,z,coef,raw 0,1,2,3"}, {4, "QuarterInterpolate", "x,z,coef,raw 0,1,2,3"},
    {4, "QuarterInterpolateSin", "x,z,coef,raw 0,1,2,3"}, {4, "GetPosition", nullptr}, {4, "GetNormal", nullptr},
    {4, "GetPositionMatrix", nullptr}, {4, "GetNormalMatrix", nullptr},
    {1, "SecondarySign", nullptr}, {1, "ScaleToSecondary", "map"}, {1, "BoundsView", "reg"},
    {1, "BoundsViewAffect", "reg"},
    {3, "RGBToValue", "reg"}, {3, "ValueToRGB", "reg"},
    {4, "Lighting", "pos, N, Light[xyz,att], [RGB,range]"}, {4, "InsideBall", "Ball[XYZ,d] == pos"},
    {4, "InsideCube", "Cube[XYZ,L] == pos"}, {4, "InsideBox", "Box[XYZ,0-1], Lxyz == pos"},
    {4, "ShadowMappingSimple", "tex, xyz, z"}, {4, "ShadowMappingSoftExtended", "tex, xyz, z, blur"},
    {4, "ShadowMappingSoft", "tex, xyz, z"}, {4, "ShadowMappingBilinear", "tex, xyz, z, SIZE"},
    {4, "TextureSpaceSimple", "tex, xyz, local(xyz,d)"}, {4, "TextureSpace", "tex, xyz, dudv, local(xyz,d), time.xy"},
    {4, "Polynomial", "rgb, a,b,c,d"}, {4, "RGBToValue16", "reg"}, {4, "Value16ToRGB", "reg"},
    {4, "RGBToSignedValue", "reg"}, {4, "SignedValueToRGB", "reg"}, {4, "RGBToSignedValue16", "reg"},
    {4, "SignedValue16ToRGB", "reg"},
    // functions, registers, render-state words and technique flags
    {1, "equation", "reg,plane"}, {1, "plane", "reg,plane"}, {1, "pow", "value, exp"}, {1, "sge", "a,b"},
    {1, "slt", "a,b"}, {1, "Out", nullptr}, {1, "Depth", nullptr}, {1, "Version300", nullptr},
    {1, "Model3", nullptr}, {1, "Model3NoFlow", nullptr}, {1, "Model2X", nullptr}, {1, "Model2x", nullptr},
    {1, "Shaders", nullptr}, {1, "FSR", nullptr}, {1, "Tiled", nullptr},
    {1, "oTexture0", nullptr}, {1, "oTexture1", nullptr}, {1, "oTexture2", nullptr}, {1, "oTexture3", nullptr},
    {1, "oTexture4", nullptr}, {1, "oTexture5", nullptr}, {1, "oTexture6", nullptr}, {1, "oTexture7", nullptr},
    {1, "oDiffuse", nullptr}, {1, "oSpecular", nullptr}, {1, "oPos", nullptr}, {1, "iPos", nullptr},
    {1, "iNorm", nullptr}, {1, "iPos2", nullptr}, {1, "iNorm2", nullptr},
    {1, "iTexture0", nullptr}, {1, "iTexture1", nullptr}, {1, "iTexture2", nullptr}, {1, "iTexture3", nullptr},
    {1, "iTexture4", nullptr}, {1, "iTexture5", nullptr}, {1, "iTexture6", nullptr}, {1, "iTexture7", nullptr},
    {1, "iDiffuse", nullptr}, {1, "iSpecular", nullptr}, {1, "iWeights", nullptr}, {1, "iWIndices", nullptr},
    {1, "Tex0", nullptr}, {1, "Tex1", nullptr}, {1, "Tex2", nullptr}, {1, "Tex3", nullptr},
    {1, "Tex4", nullptr}, {1, "Tex5", nullptr}, {1, "Tex6", nullptr}, {1, "Tex7", nullptr},
    {1, "Diffuse", nullptr}, {1, "Specular", nullptr}, {1, "InvDstColor", nullptr}, {1, "InvSrcColor", nullptr},
    {1, "InvDstAlpha", nullptr}, {1, "InvSrcAlpha", nullptr}, {1, "Current", nullptr}, {1, "Texture", nullptr},
    {1, "TextureVS", nullptr}, {1, "Smooth", nullptr}, {1, "DstColor", nullptr}, {1, "SrcColor", nullptr},
    {1, "DstAlpha", nullptr}, {1, "SrcAlpha", nullptr}, {1, "Render", nullptr}, {1, "Stencil", nullptr},
    {1, "TwoSided", nullptr}, {1, "ZBuffer", nullptr}, {1, "Stencil_NoZTest", nullptr}, {1, "Ccw", nullptr},
    {1, "Cw", nullptr}, {1, "Cull", nullptr}, {1, "BothZ", nullptr}, {1, "Both", nullptr},
    {1, "Increment", nullptr}, {1, "Decrement", nullptr}, {1, "Set_One", nullptr}, {1, "Equal_Zero", nullptr},
    {1, "Equal_One", nullptr}, {1, "Always", nullptr}, {1, "Not_One", nullptr}, {1, "Not_Zero", nullptr},
    {1, "LEqual_One", nullptr}, {1, "GEqual_One", nullptr}, {1, "Flat", nullptr},
    {1, "Offset_0", nullptr}, {1, "Offset_1", nullptr}, {1, "Offset_2", nullptr}, {1, "Offset_3", nullptr},
    {1, "Offset_4", nullptr}, {1, "Offset_5", nullptr}, {1, "Offset_6", nullptr}, {1, "Offset_7", nullptr},
    {1, "Never", nullptr}, {1, "Less", nullptr}, {1, "Equal", nullptr}, {1, "LEqual", nullptr},
    {1, "GEqual", nullptr}, {1, "NotEqual", nullptr}, {1, "Greater", nullptr}, {1, "SelectArg1", nullptr},
    {1, "SelectArg2", nullptr}, {1, "AddSigned", nullptr}, {1, "AddSigned2x", nullptr}, {1, "Modulate", nullptr},
    {1, "Modulate2x", nullptr}, {1, "Add", nullptr}, {1, "Blend", nullptr}, {1, "SrcBlend", nullptr},
    {1, "DstBlend", nullptr}, {1, "Stencil", nullptr}, {1, "RenderTarget", nullptr}, {1, "AlphaTest", nullptr},
    {1, "AlphaRef", nullptr}, {1, "AlphaFunc", nullptr}, {1, "Min", nullptr}, {1, "Mag", nullptr},
    {1, "Mip", nullptr}, {1, "ShadeMode", nullptr}, {1, "TextureCoordinate", nullptr}, {1, "ZBuffer", nullptr},
    {1, "ZBufferWrite", nullptr}, {1, "ZBias", nullptr}, {1, "ZFunc", nullptr}, {1, "ColorOp", nullptr},
    {1, "AlphaOp", nullptr}, {1, "ColorArg1", nullptr}, {1, "ColorArg2", nullptr}, {1, "AlphaArg1", nullptr},
    {1, "AlphaArg2", nullptr}, {1, "Zero", nullptr}, {1, "One", nullptr}, {1, "Dot3", nullptr},
    {1, "True", nullptr}, {1, "False", nullptr}, {1, "Linear", nullptr}, {1, "Point", nullptr},
    {1, "TexCoo0", nullptr}, {1, "TexCoo1", nullptr}, {1, "TexCoo2", nullptr}, {1, "TexCoo3", nullptr},
    {1, "Enable", nullptr}, {1, "Disable", nullptr},
    // declaration and section words, vertex format words
    {4, "TEXTURE", nullptr}, {4, "TEXTUREVS", nullptr}, {4, "FLOAT", nullptr}, {4, "VECTOR", nullptr},
    {4, "PSVECTOR", nullptr}, {4, "MATRIX", nullptr}, {4, "PSMATRIX", nullptr}, {4, "MATRIXPS", nullptr},
    {4, "PSCONST", nullptr}, {4, "CONST", nullptr}, {4, "SHADERVECTOR", nullptr}, {4, "SHADERMATRIX", nullptr},
    {4, "MAPPING0", nullptr}, {4, "MAPPING1", nullptr}, {4, "MAPPING2", nullptr}, {4, "MAPPING3", nullptr},
    {4, "MAPPING4", nullptr}, {4, "MAPPING5", nullptr}, {4, "MAPPING6", nullptr}, {4, "MAPPING7", nullptr},
    {4, "DIFFUSE", nullptr}, {4, "SPECULAR", nullptr}, {4, "SHADER", nullptr}, {4, "FUNCTIONS", nullptr},
    {4, "PSFUNCTIONS", nullptr}, {4, "POSITION", nullptr}, {4, "DEFINES", nullptr}, {4, "VERTEXFORMAT", nullptr},
    {4, "RENDER_STATE", nullptr}, {4, "PASS0", nullptr}, {4, "PASS1", nullptr}, {4, "PASS2", nullptr},
    {4, "PASS3", nullptr}, {4, "TECHNIQUE", nullptr}, {4, "XYZ", nullptr}, {4, "BLEND", nullptr},
    {4, "NORMAL", nullptr}, {4, "MORPH", nullptr}, {4, "TEX0", nullptr}, {4, "TEX1", nullptr},
    {4, "TEX2", nullptr}, {4, "TEX3", nullptr}, {4, "END", nullptr},
    {-1, nullptr, nullptr},
};
// Adding or dropping a row in defvars needs the same change to SHD_VOCABULARY, or the build stops
// here. A repeated word such as Stencil counts as a row too. The row with class -1 has to stay
// last: both table loops stop on a negative class, and its word is null, so comparing against it
// would crash.
static_assert(sizeof defvars / sizeof defvars[0] == SHD_VOCABULARY + 1, "368 words, row 0 and the end row");

const float shdcolors[10][3] = {
    {1, 1, 1}, {0, 0.75f, 0.75f}, {1, 1, 0.6f}, {1, 0.75f, 0.4f}, {1, 0.5f, 1},
    {1, 0.5f, 0}, {1, 0.25f, 0.25f}, {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f},
};

namespace {

// ASCII ranges instead of isalpha keep the result independent of the locale. Underscores, digits
// and bytes from 128 up are not letters, so a run of letters ends at them.
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Matched whole and case-sensitively by defshd, before the word table is consulted.
const char* const shdKeywords[] = {"iter", "rep", "endrep", "break", "continue", "discard", "if", "else", "return"};

// The start of the letters run that holds pos, and whether a '.' directly precedes it.
bool afterDot(const char* l, int pos, int* start) {
    // The cast keeps bytes above 127 from turning negative. When pos is not on a letter, start is
    // left unwritten.
    if (pos < 0 || !isLetter((unsigned char)l[pos])) return false;
    int a = pos;
    while (a > 0 && isLetter((unsigned char)l[a - 1])) a--;
    // start is written even when the answer is false, so the return value has to be checked before
    // it is used.
    if (start) *start = a;
    // In "pos.xyz" with pos 5 the run starts at 4 and l[3] is the dot, giving true. A run that
    // starts the line has a == 0, and the a > 0 test avoids reading l[-1].
    return a > 0 && l[a - 1] == '.';
}

}  // namespace

// Returns the class of the character at pos, from 0 to 6, with the first matching test deciding. 0
// is plain text or a position outside the line, 1 a number, 2 a quote mark, 4 a suffix after a
// dot, 5 punctuation and 6 a keyword; words from the table give their own class plus one, which
// shares the values 2 to 6.
int defshd(const char* l, int pos) {
    if (!l || pos < 0 || pos >= (int)std::strlen(l)) return 0;
    const unsigned char c = (unsigned char)l[pos];
    // Tested first so that a suffix wins over a table word of the same spelling: "norm" alone is
    // table class 1 and gives 2, but in "v.norm" it gives 4.
    if (afterDot(l, pos, nullptr)) return 4;
    if (isLetter(c)) {
        const char* w = wordstr(l, pos);
        for (const char* k : shdKeywords)
            if (std::strcmp(w, k) == 0) return 6;
    }
    // strchr also finds the terminating zero of the set, so the test on c keeps a zero byte from
    // counting as punctuation.
    if (std::strchr("!$%&()*+,-./;<=>[]^{|}", c) && c) return 5;
    if (c == '"' || c == '\'') return 2;
    const int cls = ColorPredef(wordstr3(l, pos));
    // The shift by one leaves 1 free for numbers: a class 1 word such as "sin" gives 2 and a class
    // 5 word such as "float" gives 6. A failed lookup returns -1 and falls through.
    if (cls > 0) return cls + 1;
    if (isDigit(c)) {
        if (pos == 0) return 1;
        // Walks back to the start of the digits to see what precedes them. In "r12" a letter does,
        // so the digits belong to a name and give 0; in "x = 12" a space does, so they give 1.
        int a = pos;
        while (a > 0 && isDigit((unsigned char)l[a - 1])) a--;
        return a > 0 && isLetter((unsigned char)l[a - 1]) ? 0 : 1;
    }
    return 0;
}

// Returns the letters after a dot around pos, or an empty string when there is no such suffix. The
// result sits in the shared s_keyword buffer, so the next call overwrites it and a caller that
// needs it longer has to copy it.
char* wordstrmodifiers(const char* l, int pos) {
    s_keyword[0] = 0;
    int a = 0;
    if (!afterDot(l, pos, &a)) return s_keyword;
    // afterDot has found the left end a, and this walk finds the right end b, stopping at the
    // terminator at the latest. For "pos.xyz" with pos 5, a is 4 and b is 7, so "xyz" is copied.
    int b = pos;
    while (isLetter((unsigned char)l[b])) b++;
    // A longer run is cut so that its terminator still fits in EDIT_LINE_SIZE bytes.
    const int n = std::min(b - a, EDIT_LINE_SIZE - 1);
    std::memcpy(s_keyword, l + a, n);
    s_keyword[n] = 0;
    return s_keyword;
}

// Exact, case-sensitive lookup that returns the table class of the word, or -1 when word is null,
// empty or unknown.
int ColorPredef(const char* word) {
    if (!word || !*word) return -1;
    // Starts at 1 to pass over the placeholder in row 0, whose class 0 is not a word class.
    for (int i = 1; defvars[i].cls >= 0; i++)
        if (std::strcmp(defvars[i].word, word) == 0) return defvars[i].cls;
    return -1;
}

// Finds where the expression left of the last c begins. For "a = pos.x" and '.', the dot is at 7
// and the nearest separator to its left is the space at 3, so the result is 4, the start of "pos".
// Returns 0 both when c is absent and when no space, '*' or '=' comes before it. s must not be
// null.
int ed_str_return_ptr_left_char(const char* s, char c) {
    const char* p = std::strrchr(s, c);
    if (!p) return 0;
    for (int k = (int)(p - s) - 1; k >= 0; k--)
        if (s[k] == ' ' || s[k] == '*' || s[k] == '=') return k + 1;
    return 0;
}

// ------------------------------------------------------------------ the object
namespace {
// The text, the clip and the hit table are zeroed mappings (core/zerotable.h): most processes
// never open a shader editor, and neither their start nor the sanitizer build's exit scan then
// touches the 3 MB of the two editors.
constexpr size_t SHD_CELLS_BYTES = sizeof(float) * EditShd::SHD_HIT_ROWS * (EditShd::SHD_HIT_CELLS + 1);

// Does not return on failure, which is why the constructor uses the pointers unchecked.
void* zeroed(size_t bytes) {
    void* p = MapZeroedTable(bytes, false);
    if (!p) {
        std::fprintf(stderr, "kestomar: the shader editor cannot allocate its tables\n");
        std::abort();
    }
    return p;
}
}  // namespace

EditShd::EditShd() {
    // A zeroed buffer already reads as an empty string, so the text is valid before setText is
    // called.
    text = static_cast<char*>(zeroed(SHD_TEXT_SIZE));
    clip = static_cast<char*>(zeroed(SHD_TEXT_SIZE));
    cellx = static_cast<float(*)[SHD_HIT_CELLS + 1]>(zeroed(SHD_CELLS_BYTES));
    std::memset(timelapse, 0, sizeof timelapse);
}

EditShd::~EditShd() {
    clearUndo();
    // The sizes have to equal those passed to zeroed() in the constructor.
    UnmapZeroedTable(text, SHD_TEXT_SIZE, false);
    UnmapZeroedTable(clip, SHD_TEXT_SIZE, false);
    UnmapZeroedTable(cellx, SHD_CELLS_BYTES, false);
}

// Keeps the font pointer without taking ownership; the destructor does not free it, so the font
// has to outlive its use here. numwidth is the drawn width of four digits and becomes 0 without a
// font.
void EditShd::Init(Fonte* f) {
    font = f;
    numwidth = f ? (int)f->LenString("9999") : 0;
}

void EditShd::updateShaderList(const Edit* script) {
    // Cleared first so that a null script, or one without a shader array, leaves an empty list
    // instead of the previous one.
    nbshaders = 0;
    if (!script || !script->shaders) return;
    const int n = std::min(script->nbshaders, SHD_MAX_SHADERS);
    for (int i = 0; i < n; i++) {
        // snprintf cuts names that are too long and still terminates them.
        std::snprintf(shaders[i].name, sizeof shaders[i].name, "%s", script->shaders[i].name);
        shaders[i].owner = script->shaders[i].owner;
    }
    // A negative count in the script skips the loop and is stored as 0.
    nbshaders = std::max(n, 0);
}

// Replaces the whole text, dropping carriage returns; null counts as empty text. The first pass
// only measures, so a refusal returns false with the current text untouched.
bool EditShd::setText(const char* t) {
    if (!t) t = "";
    int n = 0, breaks = 0;
    for (const char* p = t; *p; p++) {
        if (*p == '\r') continue;
        n++;
        breaks += *p == '\n';
    }
    // One byte is kept for the terminator. The line limit allows for the last line, which needs no
    // break, and for the extra row that formatText writes after it: SHD_MAX_LINES - 2 breaks make
    // at most SHD_MAX_LINES - 1 lines, and the extra row takes the last slot.
    if (n > SHD_TEXT_SIZE - 1 || breaks > SHD_MAX_LINES - 2) return false;
    scrollx = 0;
    int k = 0;
    for (const char* p = t; *p; p++)
        if (*p != '\r') text[k++] = *p;
    text[k] = 0;
    len = k;
    newlines = breaks;
    // With an empty history the loaded text becomes the first snapshot, the one undo() can return
    // to but does not remove. It has to come after text and len are set, because backupundo reads
    // both.
    if (undopos.empty()) backupundo();
    // formatText sets these only when postext lies within the text, so they need a valid value
    // beforehand in case the new text is shorter than the old caret offset.
    line = col = 0;
    formatText();
    return true;
}

// Copies row n into the member buffer line_str, so the pointer holds its contents only until the
// next call. A row outside the table gives an empty string, and a long line is cut to
// EDIT_LINE_SIZE - 1 bytes.
char* EditShd::getLine(int n) {
    line_str[0] = 0;
    if (n < 0 || n >= nblines) return line_str;
    const int m = std::min(linelen[n], EDIT_LINE_SIZE - 1);
    std::memcpy(line_str, text + linestart[n], m);
    line_str[m] = 0;
    return line_str;
}

void EditShd::zero() {
    // selection() takes a negative coordinate to mean that nothing is selected.
    selline1 = selcol1 = selline2 = selcol2 = -1;
    postext = posline = line = col = 0;
}

// Rebuilds everything derived from the text. postext is the input that decides the caret's place;
// line and col are results. For "ab\ncd" the rows start at 0 and 3 with length 2 each, newlines is
// 1, and a caret offset of 4 becomes row 1, column 1.
void EditShd::formatText() {
    len = (int)std::strlen(text);
    maxwidth = 0;
    nblines = 0;
    newlines = 0;
    int b = 0;
    // Stops one slot early so that the extra row written after the loop still fits in the table.
    while (b < len && nblines < SHD_MAX_LINES - 1) {
        const char* nl = (const char*)std::memchr(text + b, '\n', len - b);
        const int e = nl ? (int)(nl - text) : len;
        linestart[nblines] = b;
        linelen[nblines] = e - b;
        maxwidth = std::max(maxwidth, e - b);
        // Both ends are inclusive because a caret may stand just before the line break. The next
        // row starts at e + 1, so no offset matches two rows.
        if (b <= postext && postext <= e) {
            line = nblines;
            col = postext - b;
        }
        nblines++;
        newlines += nl != nullptr;
        b = e + 1;
    }
    // A caret after a final line break stands on the empty row below the last line, where the
    // next typed character goes.
    if (postext == len && (len == 0 || text[len - 1] == '\n')) {
        line = nblines;
        col = 0;
    }
    maxwidth += 16;
    // Fills one row past the last line, because selection() may look up the row index nblines when
    // a selection reaches below the text.
    linestart[nblines] = std::max(len - 1, 0);
    linelen[nblines] = 0;
    // The caret line becomes the last line drawn (the first while nothing was drawn yet).
    if (line >= posline + nbvisible) posline = nbvisible > 0 ? std::max(0, line - nbvisible + 1) : line;
}

// Returns 1 and sets selstart and selend, a half-open byte range, when something is selected. On 0
// they keep old values, so callers read them only after a 1. The ends may come in either order, as
// when a selection runs upwards.
int EditShd::selection() {
    if (selline1 < 0 || selcol1 < 0 || selline2 < 0 || selcol2 < 0) return 0;
    if (selline1 == selline2 && selcol1 == selcol2) return 0;
    auto offset = [&](int l, int c) {
        // Limits the row to the extra one formatText fills, and the offset to the end of the text,
        // so stale coordinates cannot reach past either.
        l = std::min(l, nblines);
        return std::min(linestart[l] + c, len);
    };
    if (selline1 == selline2) {
        selstart = offset(selline1, std::min(selcol1, selcol2));
        selend = offset(selline1, std::max(selcol1, selcol2));
    } else if (selline1 < selline2) {
        selstart = offset(selline1, selcol1);
        selend = offset(selline2, selcol2);
    } else {
        selstart = offset(selline2, selcol2);
        selend = offset(selline1, selcol1);
    }
    // The limits in offset can reverse two ends that were ordered by row: two rows below the text
    // both map to the extra row, and their columns then decide.
    if (selend < selstart) std::swap(selstart, selend);
    return 1;
}

// Tells whether n more bytes fit, by size and by number of lines. It trusts newlines, so code that
// changes the text without formatText has to keep that count right itself.
bool EditShd::roomFor(const char* bytes, int n) const {
    if (len + n > SHD_TEXT_SIZE - 1) return false;
    int breaks = 0;
    for (int i = 0; i < n; i++) breaks += bytes[i] == '\n';
    return newlines + breaks <= SHD_MAX_LINES - 2;
}

// Needs roomFor to have agreed and at to lie between 0 and len. It leaves the line table and the
// caret as they were, so the caller moves postext and runs formatText.
void EditShd::insertBytes(int at, const char* bytes, int n) {
    // The extra byte carries the terminator along.
    std::memmove(text + at + n, text + at, len - at + 1);
    std::memcpy(text + at, bytes, n);
    len += n;
    for (int i = 0; i < n; i++) newlines += bytes[i] == '\n';
}

void EditShd::removeBytes(int at, int n) {
    if (at < 0 || n <= 0 || at >= len) return;
    n = std::min(n, len - at);
    // Counted before the move, which overwrites these bytes.
    for (int i = 0; i < n; i++) newlines -= text[at + i] == '\n';
    std::memmove(text + at, text + at + n, len - at - n + 1);
    len -= n;
}

// Types one character into the find field when that is active, otherwise into the text. In the
// text, modes 1, -1 and 2 insert, 2 always a line break, and other modes replace the byte at the
// caret. Mode -1 skips formatText, so a run of insertions can be formatted once at the end.
// Returns false, with the contents unchanged, when there is no room.
bool EditShd::InsertCar(int c, int mode) {
    if (fieldactive) {
        const int l = (int)std::strlen(field);
        fieldpos = std::clamp(fieldpos, 0, l);
        if (mode == 1 || fieldpos == l) {
            // Overwriting past the field's end appends, as typing there would.
            if (l + 1 > SHD_FIELD_SIZE - 1) return false;
            std::memmove(field + fieldpos + 1, field + fieldpos, l - fieldpos + 1);
            field[fieldpos] = (char)c;
            // Only mode 1 moves the field's caret.
            if (mode == 1) fieldpos++;
        } else {
            field[fieldpos] = (char)c;
        }
        return true;
    }
    if (postext < 0) postext = 0;
    postext = std::min(postext, len);
    if (mode == 2) c = '\n';
    const char ch = (char)c;
    const bool inserting = mode == 1 || mode == -1 || mode == 2 || postext >= len;
    if (inserting) {
        // Overwrite mode at the end of the text inserts: there is no byte to replace.
        if (!roomFor(&ch, 1)) return false;
        insertBytes(postext, &ch, 1);
        // An insertion moves the caret past the new byte; a replacement leaves postext where it
        // is.
        postext++;
    } else {
        const char old = text[postext];
        // Replacing a letter with a line break adds a line, so the line limit has to be checked
        // although the length stays the same.
        if (ch == '\n' && old != '\n' && !roomFor(&ch, 1)) return false;
        // Adds 1 when a break replaces a letter, subtracts 1 when a letter replaces a break, and
        // otherwise adds 0.
        newlines += (ch == '\n') - (old == '\n');
        text[postext] = ch;
    }
    if (mode >= 0) formatText();
    return true;
}

// Mode 1 deletes the character before the caret, other modes the one at it. In the text, a
// selection is removed whole in either case.
void EditShd::DeleteCar(int mode) {
    if (fieldactive) {
        const int l = (int)std::strlen(field);
        fieldpos = std::clamp(fieldpos, 0, l);
        if (mode == 1) {
            if (fieldpos == 0) return;
            fieldpos--;
        }
        // Moves the terminator too. With "abc", caret 2 and mode 1, the caret becomes 1, two bytes
        // move left and the field reads "ac".
        if (fieldpos < l) std::memmove(field + fieldpos, field + fieldpos + 1, l - fieldpos);
        return;
    }
    // Must run before the bytes go, because it reads the line table of the unchanged text.
    if (selection()) {
        removeBytes(selstart, selend - selstart);
        postext = selstart;
        // The stored rows and columns describe the old text, so they are dropped together with it.
        selline1 = selcol1 = selline2 = selcol2 = -1;
    } else if (mode == 1) {
        if (postext > 0 && postext <= len) {
            removeBytes(postext - 1, 1);
            postext--;
        }
    } else if (postext >= 0 && postext < len) {
        removeBytes(postext, 1);
    }
    formatText();
}

// Stores the current text and caret, so it has to be called before the change it should protect.
void EditShd::backupundo() {
    // undobytes covers the snapshots after the first. The first is exempt because trimming does
    // not remove it, and the subtractions here and in undo() follow the same rule.
    if (!undotext.empty()) undobytes += (size_t)len + 1;
    undotext.emplace_back(text, (size_t)len);
    undopos.push_back(postext);
    // Past the budget the oldest snapshots after the first go, so a long session stays bounded.
    while (undobytes > SHD_UNDO_BUDGET && undotext.size() > 2) {
        // With snapshots A, B, C and D over budget, B goes first, then C. A and the newest remain
        // even if the newest alone exceeds the budget.
        auto t = std::next(undotext.begin());
        auto p = std::next(undopos.begin());
        undobytes -= t->size() + 1;
        undotext.erase(t);
        undopos.erase(p);
    }
}

// Restores the newest snapshot and drops it unless it is the last one left, so repeated calls end
// at the first and stay there. The line table still describes the previous text afterwards;
// formatText has to run before rows or selections are used.
void EditShd::undo() {
    if (undopos.empty()) return;
    const std::string& t = undotext.back();
    std::memcpy(text, t.data(), t.size());
    text[t.size()] = 0;
    len = (int)t.size();
    postext = undopos.back();
    if (undotext.size() > 1) {
        // t refers to the snapshot itself, so its size is read before pop_back destroys it.
        undobytes -= t.size() + 1;
        undotext.pop_back();
        undopos.pop_back();
    }
    // Recounted because roomFor may be asked before the next formatText.
    newlines = (int)std::count(text, text + len, '\n');
}

// Also makes the next setText record a new first snapshot, since that depends on an empty history.
void EditShd::clearUndo() {
    undotext.clear();
    undopos.clear();
    undobytes = 0;
}

// Without a selection the previous clip contents are handed to SetClip again.
void EditShd::Copy() {
    if (selection()) {
        cliplen = selend - selstart;
        // clip is as large as text and a selection is no longer than len, so the bytes and the
        // terminator fit.
        std::memcpy(clip, text + selstart, cliplen);
        clip[cliplen] = 0;
    }
    SetClip(clip, cliplen);
}

void EditShd::Cut() {
    if (selection()) {
        // Taken before the deletion so that undo brings the cut text back.
        backupundo();
        cliplen = selend - selstart;
        std::memcpy(clip, text + selstart, cliplen);
        clip[cliplen] = 0;
        DeleteCar(1);
        formatText();
    }
    SetClip(clip, cliplen);
}

// Returns false when the clip does not fit. An empty clip counts as success, though a selection
// has already been removed by then; the snapshot taken first can restore it.
bool EditShd::Paste() {
    const bool had = selection();
    backupundo();
    if (had) DeleteCar(1);
    // Read after the selection is gone, so the room it freed counts in the check below.
    const int n = GetClip(clip, SHD_TEXT_SIZE);
    if (n < 1) return true;
    if (fieldactive) {
        // Into the find field at its caret, up to the first line break or the field's end.
        cliplen = n;
        for (int i = 0; i < n && clip[i] != '\n'; i++)
            if (!InsertCar((unsigned char)clip[i], 1)) return false;
        return true;
    }
    // Checked for the whole clip at once, so text is pasted completely or not at all. In the find
    // field, by contrast, the characters inserted before it fills up stay.
    if (!roomFor(clip, n)) {
        formatText();
        return false;
    }
    cliplen = n;
    postext = std::clamp(postext, 0, len);
    insertBytes(postext, clip, n);
    postext += n;
    formatText();
    return true;
}

// Offers the first table word that str_match_start accepts for prefix, so the order of rows
// decides between several candidates. The word and its hint go into member buffers that the next
// match overwrites. Without a match it returns null and leaves both buffers as they were.
char* EditShd::ReturnVars(const char* prefix) {
    for (int i = 0; defvars[i].cls >= 0; i++) {
        if (!str_match_start(prefix, defvars[i].word)) continue;
        std::snprintf(compword, sizeof compword, "%s", defvars[i].word);
        // Many rows have no hint, and passing null to "%s" is undefined, so an empty string takes
        // its place.
        std::snprintf(comphint, sizeof comphint, "%s", defvars[i].hint ? defvars[i].hint : "");
        return compword;
    }
    return nullptr;
}
