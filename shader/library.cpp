// Library functions of the pixel built-ins (shadow mapping, texture space, colour polynomial),
// appended once per effect and texture stage to a pass's [PSFUNCTIONS] text, and the inline
// functions of the vertex position code (tangent frame and skinning sums), expanded in place.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "shader/vertexprogram.h"

namespace {

// The library texts, each with its tabs and line feeds; "%s" stands for the stage argument (and,
// in the bilinear text, before ".xx", ".yy" and ".y", for the fourth argument).
// The wobble of libmouss follows the position (pos.x, pos.z): the text once read an unset tmp.
// The comparisons give 1.0 and 0.0 themselves: no text needs constants the effect may not declare.
const char* const LIBRARY_E =
    "float libsoftcalcshadowX%s(vec4 pos,float zval)\n"
    "{\n"
    "\ttmp = sample(%s,pos.xy);\n"
    "\ttmp = RGBToValue(tmp);\n"
    "\ttmp.r = zval - tmp.x;\n"
    "\ttmp = cmp(tmp.r,1.0,0.0);\n"
    "\ttmp.x = BoundsViewAffect(pos);\n"
    "\ttmp.x;\n"
    "};\n"
    "\n"
    "float libsoftcalcshadowdistX%s(vec4 pos)\n"
    "{\n"
    "\ttmp = sample(%s,pos.xy);\n"
    "\ttmp = RGBToValue(tmp);\n"
    "\ttmp.x;\n"
    "};\n"
    "\n"
    "float libsoftcalcshadowpointX%s(vec4 pos,float zval,float dc,float zz)\n"
    "{\n"
    "\ttmp.zw = pos.zw;\n"
    "\ttmp.xy = pos.xy + vec2(dc,dc);\n"
    "\tarte.x = libsoftcalcshadowdistX%s(tmp);\n"
    "\tres.y = zval - arte.x;\n"
    "\tres.y = cmp(res.y,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(tmp);\n"
    "\tres.x = res.y;\n"
    "\ttmp.xy = pos.xy + vec2(dc,-dc);\n"
    "\tarte.y = libsoftcalcshadowdistX%s(tmp);\n"
    "\tarte.x += arte.y;\n"
    "\tres.y = zval - arte.y;\n"
    "\tres.y = cmp(res.y,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(tmp);\n"
    "\tres.x += res.y;\n"
    "\ttmp.xy = pos.xy + vec2(-dc,dc);\n"
    "\tarte.y = libsoftcalcshadowdistX%s(tmp);\n"
    "\tarte.x += arte.y;\n"
    "\tres.y = zval - arte.y;\n"
    "\tres.y = cmp(res.y,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(tmp);\n"
    "\tres.x += res.y;\n"
    "\ttmp.xy = pos.xy + vec2(-dc,-dc);\n"
    "\tarte.y = libsoftcalcshadowdistX%s(tmp);\n"
    "\tarte.x += arte.y;\n"
    "\tres.y = zval - arte.y;\n"
    "\tres.y = cmp(res.y,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(tmp);\n"
    "\tres.x += res.y;\n"
    "\tarte.x = arte.x * 0.25;\n"
    "\tarte.x = zval - arte.x;\n"
    "\tarte = cmp(arte.x,1.0,0.0);\n"
    "\tif (zz>0.5) arte.x=1.0;\n"
    "\tif (arte.x<0.1) res.x=0.0;\n"
    "\tif (pos.x<0.05) res.x=0.0;\n"
    "\tif (pos.y<0.05) res.x=0.0;\n"
    "\tif (pos.x>0.95) res.x=0.0;\n"
    "\tif (pos.y>0.95) res.x=0.0;\n"
    "\tres.x;\n"
    "};\n"
    "\n"
    "float libsoftcalcshadowpointXB%s(vec4 pos,float zval,float dc,float zz)\n"
    "{\n"
    "\ttmp.zw = pos.zw;\n"
    "\ttmp.xy = pos.xy + vec2(0,dc);\n"
    "\tarte.x = libsoftcalcshadowdistX%s(tmp);\n"
    "\tres.y = zval - arte.x;\n"
    "\tres.y = cmp(res.y,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(tmp);\n"
    "\tres.x = res.y;\n"
    "\ttmp.xy = pos.xy + vec2(0,-dc);\n"
    "\tarte.y = libsoftcalcshadowdistX%s(tmp);\n"
    "\tarte.x += arte.y;\n"
    "\tres.y = zval - arte.y;\n"
    "\tres.y = cmp(res.y,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(tmp);\n"
    "\tres.x += res.y;\n"
    "\ttmp.xy = pos.xy + vec2(dc,0);\n"
    "\tarte.y = libsoftcalcshadowdistX%s(tmp);\n"
    "\tarte.x += arte.y;\n"
    "\tres.y = zval - arte.y;\n"
    "\tres.y = cmp(res.y,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(tmp);\n"
    "\tres.x += res.y;\n"
    "\ttmp.xy = pos.xy + vec2(-dc,0);\n"
    "\tarte.y = libsoftcalcshadowdistX%s(tmp);\n"
    "\tarte.x += arte.y;\n"
    "\tres.y = zval - arte.y;\n"
    "\tres.y = cmp(res.y,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(tmp);\n"
    "\tres.x += res.y;\n"
    "\tarte.x = arte.x * 0.25;\n"
    "\tarte.x = zval - arte.x;\n"
    "\tarte = cmp(arte.x,1.0,0.0);\n"
    "\tarte.x = BoundsViewAffect(pos);\n"
    "\tif (zz>0.5) arte.x=1.0;\n"
    "\tif (arte.x<0.1) res.x=0.0;\n"
    "\tif (pos.x<0.05) res.x=0.0;\n"
    "\tif (pos.y<0.05) res.x=0.0;\n"
    "\tif (pos.x>0.95) res.x=0.0;\n"
    "\tif (pos.y>0.95) res.x=0.0;\n"
    "\tres.x;\n"
    "};\n"
    "\n"
    "float libcalcshadowsoftX%s(vec4 pos,float zval,float blur)\n"
    "{\n"
    "\tds.x = libsoftcalcshadowdistX%s(pos);\n"
    "\tds.x = zval - ds.x;\n"
    "\tres = cmp(ds.x,1.0,0.0);\n"
    "\tres.y = BoundsViewAffect(pos);\n"
    "\tds.w = res.y;\n"
    "\tres.x = 3.0 * res.y;\n"
    "\tds.y = 1.0;\n"
    "\tds.y = BoundsViewAffect(pos);\n"
    "\tds.x = 2000.0 * ds.x * ds.y;\n"
    "\tif (ds.x<0.0) ds.x=1.0;\n"
    "\tres.z = zval * zval * blur;\n"
    "\tres.z = res.z * ds.x;\n"
    "\tres.y =libsoftcalcshadowpointX%s(pos,zval,0.0005*res.z,ds.w);\n"
    "\tres.x += 2.0 * res.y;\n"
    "\tres.y =libsoftcalcshadowpointX%s(pos,zval,0.0005*res.z,ds.w);\n"
    "\tres.x += 2.0 * res.y;\n"
    "\tres.y =libsoftcalcshadowpointXB%s(pos,zval,0.0009*res.z,ds.w);\n"
    "\tres.x += res.y;\n"
    "\tres.y =libsoftcalcshadowpointX%s(pos,zval,0.0011*res.z,ds.w);\n"
    "\tres.x += res.y;\n"
    "\tres.y =libsoftcalcshadowpointX%s(pos,zval,0.0013*res.z,ds.w);\n"
    "\tres.x += res.y;\n"
    "\tres.y =libsoftcalcshadowpointXB%s(pos,zval,0.0017*res.z,ds.w);\n"
    "\tres.x += 1.5 * res.y;\n"
    "\tres.y =libsoftcalcshadowpointX%s(pos,zval,0.002*res.z,ds.w);\n"
    "\tres.x += 2.0 * res.y;\n"
    "\tres.x = 1.0 - 0.02222 * res.x;\n"
    "\tres.x;\n"
    "};\n";

// The weights give the final factor: one centre test, four corner tests of weight 1 and four of
// weight 2 add up to 13, and 0.0769231 is 1/13. If each test gives 1, the result is about 0; if
// each gives 0, it is 1. The extended text above works alike with a sum of 45 and the factor
// 0.02222. Its helper names carry an extra "X", so both texts can be present for the same stage
// without a clash.
const char* const LIBRARY_S =
    "float libsoftcalcshadow%s(vec4 pos,float zval)\n"
    "{\n"
    "\ttmp = sample(%s,pos.xy);\n"
    "\ttmp = RGBToValue(tmp);\n"
    "\ttmp.r = zval - tmp.x;\n"
    "\ttmp = cmp(tmp.r,1.0,0.0);\n"
    "\ttmp.x = BoundsViewAffect(pos);\n"
    "\ttmp.x;\n"
    "};\n"
    "\n"
    "float libsoftcalcshadowdist%s(vec4 pos)\n"
    "{\n"
    "\ttmp = sample(%s,pos.xy);\n"
    "\ttmp = RGBToValue(tmp);\n"
    "\ttmp.x;\n"
    "};\n"
    "\n"
    "float libsoftcalcshadowpoint%s(vec4 pos,float zval,float dc)\n"
    "{\n"
    "\ttmp.zw = pos.zw;\n"
    "\ttmp.xy = pos.xy + vec2(dc,dc);\n"
    "\tres.x = libsoftcalcshadow%s(tmp,zval);\n"
    "\ttmp.xy = pos.xy + vec2(dc,-dc);\n"
    "\tres.x += libsoftcalcshadow%s(tmp,zval);\n"
    "\ttmp.xy = pos.xy + vec2(-dc,dc);\n"
    "\tres.x += libsoftcalcshadow%s(tmp,zval);\n"
    "\ttmp.xy = pos.xy + vec2(-dc,-dc);\n"
    "\tres.x += libsoftcalcshadow%s(tmp,zval);\n"
    "\tres.x;\n"
    "};\n"
    "\n"
    "float libcalcshadowsoft%s(vec4 pos,float zval)\n"
    "{\n"
    "\tds.x = libsoftcalcshadowdist%s(pos);\n"
    "\tds.x = zval - ds.x;\n"
    "\tres = cmp(ds.x,1.0,0.0);\n"
    "\tres.x = BoundsViewAffect(pos);\n"
    "\tds.x = ds.x * 100.0;\n"
    "\tif (ds.x<0.0) ds.x=1.0;\n"
    "\tres.w = pos.w * ds.x;\n"
    "\tres.x += libsoftcalcshadowpoint%s(pos,zval,0.001*res.w);\n"
    "\tres.y = libsoftcalcshadowpoint%s(pos,zval,0.0045*res.w);\n"
    "\tres.x += 2.0 * res.y;\n"
    "\tres.x = 1.0 - 0.0769231 * res.x;\n"
    "\tres.x;\n"
    "};\n";

// The fourth argument's .x scales a coordinate to texels and its .y scales it back, so .y has to
// be the reciprocal of .x. With 4 and 0.25, a coordinate of 0.3 becomes 1.2: weight 0.2, texel 1,
// sampled at 0.25 and, for the neighbour, at 0.5. The four lookups walk round the texel square, so
// d.w is the diagonal corner and d.z the one below d.x in the second axis; the blends depend on
// that order. The last function averages four such results, two texels apart.
const char* const LIBRARY_B =
    "float libcalcshadow%s(vec3 pos,float zval)\n"
    "{\n"
    "\ttmp = sample(%s,pos.xy);\n"
    "\ttmp = RGBToValue(tmp);\n"
    "\ttmp.r = zval - tmp.x;\n"
    "\ttmp.x = cmp(tmp.r,0.0,1.0);\n"
    "\ttmp.x = BoundsViewIntegrate(pos);\n"
    "\ttmp.x;\n"
    "};\n"
    "\n"
    "float libsinglebilinear%s(vec3 poz,float zval)\n"
    "{\n"
    "\tmap.xyz=poz;\n"
    "\tpos.xy = poz.xy * %s.xx;\n"
    "\tinter.xy = frac(pos.xy);\n"
    "\tpos.xy = floor(pos.xy);\n"
    "\tmap.xy = pos.xy * %s.yy;\n"
    "\td.x = libcalcshadow%s(map.xyz,zval);\n"
    "\tpos.x+=1.0;\n"
    "\tmap.xy = pos.xy * %s.yy;\n"
    "\td.y = libcalcshadow%s(map.xyz,zval);\n"
    "\tpos.y+=1.0;\n"
    "\tmap.xy = pos.xy * %s.yy;\n"
    "\td.w = libcalcshadow%s(map.xyz,zval);\n"
    "\tpos.x-=1.0;\n"
    "\tmap.xy = pos.xy * %s.yy;\n"
    "\td.z = libcalcshadow%s(map.xyz,zval);\n"
    "\ta.x=d.x+inter.x*(d.y-d.x);\n"
    "\ta.y=d.z+inter.x*(d.w-d.z);\n"
    "\td.x=a.x+inter.y*(a.y-a.x);\n"
    "\td.x;\n"
    "};\n"
    "\n"
    "float libshadowbilinear%s(vec4 poz,float zval)\n"
    "{\n"
    "\tpos=poz;\n"
    "\td.x=libsinglebilinear%s(pos.xyz,zval);\n"
    "\tpos.x+=2.0*%s.y;\n"
    "\td.x+=libsinglebilinear%s(pos.xyz,zval);\n"
    "\tpos.y+=2.0*%s.y;\n"
    "\td.x+=libsinglebilinear%s(pos.xyz,zval);\n"
    "\tpos.x-=2.0*%s.y;\n"
    "\td.x+=libsinglebilinear%s(pos.xyz,zval);\n"
    "\td.x=d.x*0.25;\n"
    "\td.x;\n"
    "};\n";

// Offsets from -mouss.w to +mouss.w map to texture coordinates 0 to 1: with mouss.w 10 and an
// offset of 5, the coordinate is 0.5 + 2.5/10 = 0.75. The sample takes d.yx, so the z offset is
// the first coordinate. With mouss.w at 1 or less the block is skipped, which also keeps zero out
// of the division, and the result is black. The inner braces are a nested block that
// parse_functions leaves in the body.
const char* const LIBRARY_M =
    "vec3 libsimplemouss%s(vec3 pos,vec4 mouss)\n"
    "{\n"
    "\tcol = vec4(0,0,0,0);\n"
    "\tif (mouss.w>1)\n"
    "\t{\n"
    "\t\td.x = mouss.x-pos.x;\n"
    "\t\td.z = mouss.z-pos.z;\n"
    "\t\td.x = 0.5 + (0.5*d.x)/mouss.w;\n"
    "\t\td.y = 0.5 + (0.5*d.z)/mouss.w;\n"
    "\t\td.xy = clamp(d.xy,0,1);\n"
    "\t\th = sample(%s,d.yx);\n"
    "\t\tcol.rgb = h.rgb * h.aaa;\n"
    "\t}\n"
    "\tcol.rgb;\n"
    "};\n";

// The same mapping as in the simple text, with the coordinates shifted by deform and by two sines
// before the clamp, so that the shifted values still end up within 0 to 1. Its four parameters are
// as many as a Macro record can hold; another one would make CVP_CnvDef refuse the function.
const char* const LIBRARY_N =
    "vec3 libmouss%s(vec3 pos,vec2 deform,vec4 mouss,vec2 time)\n"
    "{\n"
    "\tcol = vec4(0,0,0,0);\n"
    "\tif (mouss.w>1)\n"
    "\t{\n"
    "\t\td.x = mouss.x-pos.x;\n"
    "\t\td.z = mouss.z-pos.z;\n"
    "\t\td.x = 0.5 + (0.5*d.x)/mouss.w;\n"
    "\t\td.y = 0.5 + (0.5*d.z)/mouss.w;\n"
    "\t\td.xy += 0.01*deform.xy;\n"
    "\t\td.x += 0.01*sin(pos.x+time.x);\n"
    "\t\td.y += 0.01*sin(pos.z+time.y);\n"
    "\t\td.xy = clamp(d.xy,0,1);\n"
    "\t\th = sample(%s,d.yx);\n"
    "\t\tcol.rgb = h.rgb * h.aaa;\n"
    "\t}\n"
    "\tcol.rgb;\n"
    "};\n";

// The body matches libcalcshadow of the bilinear text, but takes a vec4 position and has a name of
// its own, so one stage can have both.
const char* const LIBRARY_H =
    "float libcalcsimpleshadow%s(vec4 pos,float zval)\n"
    "{\n"
    "\ttmp = sample(%s,pos.xy);\n"
    "\ttmp = RGBToValue(tmp);\n"
    "\ttmp.r = zval - tmp.x;\n"
    "\ttmp.x = cmp(tmp.r,0.0,1.0);\n"
    "\ttmp.x = BoundsViewIntegrate(pos);\n"
    "\ttmp.x;\n"
    "};\n";

// Computes a fourth-degree polynomial for each colour channel, with the leading coefficient fixed
// at 1: x^4 + koef.x*x^3 + koef.y*x^2 + koef.z*x + koef.w. For x = 0.5 and koef (0,0,1,0) that is
// 0.0625 + 0.5 = 0.5625. There is no "%s" in it, so the text is the same whatever the call's
// arguments are, and one copy serves all stages.
const char* const LIBRARY_P =
    "vec3 libpolynomial(vec3 col,vec4 koef)\n"
    "{\n"
    "\ttmp.x = col.r;\n"
    "\ttmp.y = tmp.x * tmp.x;\n"
    "\ttmp.z = tmp.y * tmp.x;\n"
    "\ttmp.w = tmp.y * tmp.y;\n"
    "\tres.r = tmp.w + koef.x*tmp.z + koef.y*tmp.y + koef.z*tmp.x + koef.w;\n"
    "\ttmp.x = col.g;\n"
    "\ttmp.y = tmp.x * tmp.x;\n"
    "\ttmp.z = tmp.y * tmp.x;\n"
    "\ttmp.w = tmp.y * tmp.y;\n"
    "\tres.g = tmp.w + koef.x*tmp.z + koef.y*tmp.y + koef.z*tmp.x + koef.w;\n"
    "\ttmp.x = col.b;\n"
    "\ttmp.y = tmp.x * tmp.x;\n"
    "\ttmp.z = tmp.y * tmp.x;\n"
    "\ttmp.w = tmp.y * tmp.y;\n"
    "\tres.b = tmp.w + koef.x*tmp.z + koef.y*tmp.y + koef.z*tmp.x + koef.w;\n"
    "\tres.rgb;\n"
    "};\n";

// One pixel built-in: the name is looked for anywhere in a statement, and the call must have
// exactly the given number of arguments before the text is added. The row number in the table is
// also the first index of library_inserted.
struct LibraryFamily {
    const char* name;
    int arguments;
    const char* text;
    bool fourth;  // %s before ".xx", ".yy" or ".y" takes the fourth argument
};

// In test order: the longer names before the names they contain.
const LibraryFamily FAMILIES[7] = {
    {"ShadowMappingSoftExtended", 4, LIBRARY_E, false},
    {"ShadowMappingSoft", 3, LIBRARY_S, false},
    {"ShadowMappingBilinear", 4, LIBRARY_B, true},
    {"TextureSpaceSimple", 3, LIBRARY_M, false},
    {"TextureSpace", 5, LIBRARY_N, false},
    {"ShadowMappingSimple", 3, LIBRARY_H, false},
    {"Polynomial", 5, LIBRARY_P, false},
};
// Row of "Polynomial" in the table above; it has to follow if rows are added or moved, or the
// wrong family would be treated as having no stage.
const int POLYNOMIAL = 6;

// A vertex function that is replaced by its statements instead of being called. Both spellings
// select the same template, and a null second name is skipped. The form tells
// parse_inner_func_position which values to pass and in what order, so a template and its form
// must be changed together.
struct InlineFunction {
    const char* names[2];
    int form;  // 0 tangent frame, 1 partial sum, 2 full sum
    const char* text;
};

// The first match wins, so the partial names stand before the shorter names they contain. The full
// sums put their second half in tmp and then add it to the target, so a value the position code
// keeps in tmp is lost across such a call.
const InlineFunction INLINES[5] = {
    {{"VectorTangentSpace", nullptr}, 0,
     "\t\t%s = tgt(vec4(0,-1,0,0),%s);\n\t\t%s = normalise(%s);\n\t\t%s = %s ^ %s;\n"},
    {{"weighted_normal_calculate_partial", "WeightedNormalCalculatePartial"}, 1,
     "\t\t%s = iWeights.xxxx*%s*3%s[iWIndices.x]  + iWeights.yyyy*%s*3%s[iWIndices.y];\n"},
    {{"weighted_calculate_partial", "WeightedCalculatePartial"}, 1,
     "\t\t%s = iWeights.xxxx*%s*4%s[iWIndices.x] + iWeights.yyyy*%s*4%s[iWIndices.y];\n"},
    {{"weighted_normal_calculate", "WeightedNormalCalculate"}, 2,
     "\t\t%s = iWeights.xxxx*%s*3%s[iWIndices.x]  + iWeights.yyyy*%s*3%s[iWIndices.y];\n"
     "\t\t%s = iWeights.zzzz*%s*3%s[iWIndices.z]  + iWeights.wwww*%s*3%s[iWIndices.w];\n\t\t%s+ = %s;\n"},
    {{"weighted_calculate", "WeightedCalculate"}, 2,
     "\t\t%s = iWeights.xxxx*%s*4%s[iWIndices.x] + iWeights.yyyy*%s*4%s[iWIndices.y];\n"
     "\t\t%s = iWeights.zzzz*%s*4%s[iWIndices.z] + iWeights.wwww*%s*4%s[iWIndices.w];\n\t\t%s += %s;\n"},
};

// An expansion may be this much longer than the text it replaces.
const size_t EXPANSION_ROOM = 4096;

// The statements of a text: runs of characters other than blank, tab and line feed. A statement
// over 256 characters ends the text.
std::vector<std::string> statements(const char* text) {
    // Blanks separate statements too, so the text must be prepared with none inside a statement:
    // "x=f(a, b)" would come out as "x=f(a," and "b)", and call_arguments would find no closing
    // parenthesis and report 0.
    std::vector<std::string> r;
    for (const char* p = text; *p;) {
        while (*p == ' ' || *p == '\t' || *p == '\n') p++;
        if (!*p) break;
        const char* a = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n') p++;
        if (p - a > VP_TOKEN_MAX) break;
        r.emplace_back(a, p - a);
    }
    return r;
}

// The arguments of the call in a statement: the text between its first "(" and the ")" that
// closes it, split at top-level commas (0 arguments without one; -1 for an argument too long).
int call_arguments(const std::string& s, std::vector<std::string>* out) {
    // For "x=f(a,g(b,c))" the depth goes to 2 at the inner call and returns to 0 at the last
    // parenthesis, so the inner text is "a,g(b,c)" and the result 2. An unclosed call and an empty
    // pair of parentheses both give 0.
    out->clear();
    size_t open = s.find('(');
    if (open == std::string::npos) return 0;
    int depth = 0;
    size_t close = std::string::npos;
    for (size_t i = open; i < s.size() && close == std::string::npos; i++) {
        if (s[i] == '(') depth++;
        else if (s[i] == ')' && --depth == 0) close = i;
    }
    if (close == std::string::npos) return 0;
    std::string inner = s.substr(open + 1, close - open - 1);
    // The splitter stores its pieces through vp_string, so nstrings is set to 0 before and after,
    // and a count that a caller had there is lost. The pieces are copied into out before the
    // second reset.
    nstrings = 0;
    char* pieces[8];
    // Eight places are more than the longest list a built-in takes (5). A longer list gives -1,
    // which equals no expected count, and leaves out empty.
    int n = multiple_argument_parse_virg(inner.c_str(), pieces, 8);
    for (int i = 0; i < n; i++) out->push_back(pieces[i]);
    nstrings = 0;
    return n;
}

// Fills every "%s" of a template from a list of values, in order.
std::string fill(const char* text, const std::vector<std::string>& values) {
    // Inserted values are not scanned again, so a "%s" within an argument stays as it is. Values
    // must come in the order of the places in the template; a place beyond the end of the list is
    // filled with nothing, and surplus values are ignored.
    std::string r;
    size_t k = 0;
    for (const char* p = text; *p; p++) {
        if (p[0] == '%' && p[1] == 's') {
            r += k < values.size() ? values[k] : "";
            k++;
            p++;
        } else {
            r += *p;
        }
    }
    return r;
}

// Fills a library text: A0 everywhere, or A3 before ".xx", ".yy" and ".y" in the bilinear text.
std::string fill_library(const LibraryFamily& f, const std::string& a0, const std::string& a3) {
    std::string r;
    for (const char* p = f.text; *p; p++) {
        if (p[0] == '%' && p[1] == 's') {
            // The test for ".y" also covers ".yy". With A0 "1" and A3 "size", "%s.xx" becomes
            // "size.xx" while "libcalcshadow%s(" becomes "libcalcshadow1(". A0 thus ends up inside
            // function names and has to be text that can stand there.
            bool fourth = f.fourth && (strncmp(p + 2, ".xx", 3) == 0 || strncmp(p + 2, ".y", 2) == 0);
            r += fourth ? a3 : a0;
            p++;
        } else {
            r += *p;
        }
    }
    return r;
}

}  // namespace

// Rebuilds the position code statement by statement and swaps it in at the very end, so a failure
// on the way leaves the caller's text untouched. The text must be a heap string, since it is
// released with free; a null one is accepted and left alone.
void CVertexProgram::parse_inner_func_position(char** position) {
    if (!*position) return;
    std::string out;
    bool expanded = false;
    // Both keep a statement for the error message: the first with a wrong argument count, and the
    // first that was expanded.
    std::string dropped, first;
    std::vector<std::string> args;
    for (const std::string& s : statements(*position)) {
        const InlineFunction* match = nullptr;
        for (const InlineFunction& f : INLINES) {
            for (const char* name : f.names)
                if (name && s.find(name) != std::string::npos) match = &f;
            if (match) break;
        }
        if (!match) {
            out += s + "\n";
            continue;
        }
        // The statement is left out of the new text here, and whether that is an error is decided
        // after the loop, when it is known if the new text will be used.
        if (call_arguments(s, &args) != 2) {
            if (dropped.empty()) dropped = s;
            continue;
        }
        // Everything left of the first "=" is the target, and it goes into the template unchanged.
        size_t eq = s.find('=');
        std::string d = eq == std::string::npos ? s : s.substr(0, eq);
        const std::string &a0 = args[0], &a1 = args[1];
        std::string text;
        // For "N=VectorTangentSpace(T,B)" the values give T = tgt(...,N), T = normalise(T) and B =
        // N ^ T. N is read here, not written, and T must be finished before B is formed from it.
        if (match->form == 0) text = fill(match->text, {a0, d, a0, a0, a1, d, a0});
        else if (match->form == 1) text = fill(match->text, {d, a0, a1, a0, a1});
        else text = fill(match->text, {d, a0, a1, a0, a1, "tmp", a0, a1, a0, a1, d, "tmp"});
        // The filled template still has tabs and blanks, while the other statements come from
        // prepared text, so it goes through str_get_scriptfns before it is joined. The returned
        // string belongs to this method and is freed after the copy.
        int at = 0;
        char* prepared = str_get_scriptfns(text.c_str(), &at);
        if (!prepared) {
            fail_at(s.c_str());
            return;
        }
        out += prepared;
        free(prepared);
        if (!expanded) first = s;
        expanded = true;
    }
    // Without an expansion the original stays exactly as it was, including its blanks and line
    // feeds. That also holds when the sole inline call had the wrong number of arguments: it is
    // still in the text, so nothing is reported here.
    if (!expanded) return;
    // A statement whose call had the wrong number of arguments would vanish from the expanded
    // text, and an expansion may not grow the text without bound: both fail the effect.
    if (!dropped.empty()) {
        fail_at(dropped.c_str());
        return;
    }
    // The limit is for the sum of all expansions, measured against the original: a text of 500
    // characters may grow to 4596.
    if (out.size() > strlen(*position) + EXPANSION_ROOM) {
        fail_at(first.c_str());
        return;
    }
    // Nothing may still point into the old text after this; the statements were copied out of it,
    // so the loop's data does not depend on it.
    free(*position);
    *position = strdup(out.c_str());
}

// Looks through a pixel shader for built-in names and appends the library functions they need to
// the function text. The flags in library_inserted outlast the call, so shaders handled one after
// another share them. The function text may be null at first; otherwise it must be a heap string,
// because it is replaced on each append.
void CVertexProgram::parse_inner_func(const char* shader, char** psfunctions) {
    if (!shader) return;
    std::vector<std::string> args;
    for (const std::string& s : statements(shader)) {
        int family = -1;
        // The search stops at the first row that matches, which is why the longer names come
        // first; a statement brings in at most one family.
        for (int i = 0; i < 7 && family < 0; i++)
            if (s.find(FAMILIES[i].name) != std::string::npos) family = i;
        if (family < 0) continue;
        const LibraryFamily& f = FAMILIES[family];
        // The arguments counted are those of the statement's first parenthesis, so the built-in's
        // own has to be the first one. A different count adds nothing and reports nothing here.
        if (call_arguments(s, &args) != f.arguments) continue;
        int stage = 0;
        if (family != POLYNOMIAL) {
            // The stage is the integer the first argument begins with; the flags cover 0 to 15.
            const char* a0 = args[0].c_str();
            char* end = nullptr;
            long n = strtol(a0, &end, 10);
            // strtol would also accept leading blanks or a plus sign, so the first character is
            // checked as well. "2" gives stage 2, "-1" and "16" fail, and an argument that does
            // not begin with a number uses slot 0. A number too large for long comes back as the
            // largest long and fails like 16.
            bool number = end != a0 && (a0[0] == '-' || (a0[0] >= '0' && a0[0] <= '9'));
            if (number && (n < 0 || n > 15)) {
                fail_at(s.c_str());
                // Goes on with the next statement, so one bad call does not keep the functions of
                // the others from being added.
                continue;
            }
            stage = number ? (int)n : 0;
        }
        // The first call for a family and stage fixes the text. In the bilinear family this
        // includes the fourth argument, which is written into the functions, so later calls with
        // that stage use the one given first.
        if (library_inserted[family][stage]) continue;
        // Families with three arguments have no fourth, hence the size check before the access.
        std::string text = fill_library(f, args[0], args.size() > 3 ? args[3] : "");
        int at = 0;
        char* prepared = str_get_scriptfns(text.c_str(), &at);
        if (!prepared) {
            fail_at(s.c_str());
            continue;
        }
        // The library text goes after what is already there, so functions from the section keep
        // their place before it.
        std::string joined = std::string(*psfunctions ? *psfunctions : "") + prepared;
        free(prepared);
        free(*psfunctions);
        *psfunctions = strdup(joined.c_str());
        // Set once the text has really been added; after a failed preparation the flag stays
        // clear, and a later statement can try again.
        library_inserted[family][stage] = 1;
    }
}
