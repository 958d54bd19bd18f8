// The stand-in of the effect compiler's whole compile: the render layer's built-in effects, known
// by their exact text, get GLSL 1.10 bodies (no #version) written by hand; the reading phase
// (read_effect) gives their declarations, formats and render states as for any effect. Vertex
// inputs are the generic attributes VertexPosition, VertexNormal, VertexColor and MultiTexCoord0
// to 3; matrices are stored row-major for row vectors, so "p *4 M" is M * p here; colours and
// coordinates travel in gl_FrontColor, gl_FrontSecondaryColor and gl_TexCoord.
#include "shader/vertexprogram.h"

#include "shader/builtin_sources.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One table row, holding three pointers to constant text that it does not own. The source is only
// the key for the lookup: read_shader adds the two bodies to the program's line lists and never
// translates the source's statements itself. A changed effect text therefore needs its body
// changed by hand in the same row.
struct StandInEffect {
    // Compared with strcmp, so blanks, line ends and comments in the text all count. The caller
    // must pass the same characters as the shader_hll_ constant, though not the same pointer.
    const char* source;
    // Statements only: get_string_vsh adds the attribute lines, "void main(void)" and the braces.
    // In the lighting bodies the normal gets w = 0, so a translation in WORLD moves positions but
    // not normals. Each light's diffuse term is cut at zero before it is summed, so a light behind
    // the surface (dot of -0.5, positive colour) adds 0 instead of darkening the others. AMBIENT
    // is a floor and not a further term: with AMBIENT 0.2, a sum of 0.1 becomes 0.2 and a sum of
    // 0.5 stays 0.5.
    const char* vertex;  // body of the vertex main function
    // Null would make a vertex-only effect; every row of the table has a body here. The bodies
    // that compare with tmp.z get their limit from the vertex body, which puts ALPHA.x in the z of
    // gl_TexCoord[0]: with 0.5, an alpha of 0.4 is discarded and 0.5 stays. In the glow bodies
    // PARAM.y sets the number of rounds: 0.25 gives val.x 0, 0.25, 0.5 and 0.75, with weights of
    // 1, 0.75, 0.5 and 0.25 times PARAM.z. A step of 0.01 stops at the cap of 64 rounds, before
    // val.x reaches 1.
    const char* pixel;   // body of the pixel main function, null for none
};

// The two bodies of a row are a pair: each gl_TexCoord component or colour the pixel body reads
// has to be written by the vertex body beside it. Names such as WORLD, PARAM, pszero or Tex are
// not declared here and must come from the global lines, so they have to match the effect's own
// names. In the point cloud row the position is divided by w before the corner offset is added,
// and the offset is divided by the view depth: a corner at coordinate 1.0 moves by 0.05 times
// PSIZE.x at depth 10 and by 0.25 times at depth 2.
const StandInEffect EFFECTS[] = {
    {shader_hll_diffuse,
     "  vec4 pos = WORLD * VertexPosition;\n"
     "  gl_Position = VIEWPROJ * pos;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy);\n"
     "  Out = Out * gl_Color;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_diffuse_alphatest,
     "  vec4 pos = WORLD * VertexPosition;\n"
     "  gl_Position = VIEWPROJ * pos;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy);\n"
     "  if (Out.a < 0.0625) discard;\n"
     "  Out = Out * gl_Color;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_diffuse_model,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy);\n"
     "  Out = Out * gl_Color;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_diffuse_alphatest_model,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy);\n"
     "  if (Out.a < 0.0625) discard;\n"
     "  Out = Out * gl_Color;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_diffuse_nomap,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n",
     "  gl_FragColor = gl_Color;\n"},
    {shader_hll_quad,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy);\n"
     "  Out = Out * gl_Color;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_quad_blend,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy);\n"
     "  Out.rgb = Out.rgb * gl_Color.rgb;\n"
     "  Out.a = 1.0;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_quad_alphatest,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n",
     "  vec4 tmp = gl_TexCoord[0];\n"
     "  vec4 Out = texture2D(Tex, tmp.xy);\n"
     "  Out = Out * gl_Color;\n"
     "  if (Out.a < tmp.z) discard;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_quad2,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy) * texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  gl_FragColor = Out * gl_Color;\n"},
    {shader_hll_quadblur,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n"
     "  gl_TexCoord[2] = vec4(MultiTexCoord2, 0.0, 1.0);\n"
     "  gl_TexCoord[3] = vec4(MultiTexCoord3, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy) + texture2D(Tex, gl_TexCoord[1].xy)\n"
     "           + texture2D(Tex, gl_TexCoord[2].xy) + texture2D(Tex, gl_TexCoord[3].xy);\n"
     "  Out = Out * gl_Color;\n"
     "  Out.a = 1.0;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_quadbump,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n"
     "  gl_TexCoord[2] = vec4(MultiTexCoord2, 0.0, 1.0);\n"
     "  gl_TexCoord[3] = vec4(MultiTexCoord3, 0.0, 1.0);\n",
     "  vec4 colors = texture2D(Colors, gl_TexCoord[0].xy);\n"
     "  vec4 bump = texture2D(Bump, gl_TexCoord[1].xy);\n"
     "  vec4 vectors = texture2D(Vectors, gl_TexCoord[2].xy);\n"
     "  vec4 tex = texture2D(Tex, gl_TexCoord[3].xy);\n"
     "  float d = dot(bump.xyz * 2.0 - 1.0, vectors.xyz * 2.0 - 1.0);\n"
     "  gl_FragColor = vec4(2.0 * tex.rgb * d * colors.rgb * gl_Color.rgb, gl_Color.a);\n"},
    {shader_hll_quadspec,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 b = texture2D(Bump, gl_TexCoord[0].xy) * 2.0 - 1.0;\n"
     "  vec2 m = gl_TexCoord[1].xy + b.xy * psm.xy;\n"
     "  vec4 Out = texture2D(Vectors, m);\n"
     "  Out.a = gl_Color.a;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_quadglow,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n",
     "  vec4 map = gl_TexCoord[0];\n"
     "  vec4 coef = PARAM;\n"
     "  vec4 col = pszero;\n"
     "  vec4 val = pszero;\n"
     "  vec4 decal;\n"
     "  vec4 c;\n"
     "  float weight;\n"
     "  // At most 64 steps: a step PARAM.y of 0 or less would never reach 1.\n"
     "  for (int i = 0; i < 64; i++) {\n"
     "    if (val.x >= 1.0) break;\n"
     "    val.w = val.z * coef.w;\n"
     "    decal.xy = map.xy * (psone.xy - val.zw);\n"
     "    weight = coef.z * (1.0 - val.x);\n"
     "    c = texture2D(Tex, decal.xy + val.zw)\n"
     "      + texture2D(Tex, vec2(decal.x, decal.y + val.w))\n"
     "      + texture2D(Tex, vec2(decal.x + val.z, decal.y))\n"
     "      + texture2D(Tex, decal.xy);\n"
     "    col.rgb = col.rgb + c.rgb * weight;\n"
     "    val.x = val.x + coef.y;\n"
     "    val.z = val.z + coef.x;\n"
     "  }\n"
     "  gl_FragColor = vec4(col.rgb, 1.0);\n"},
    {shader_hll_quadglow2,
     "  gl_Position = PROJ * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n",
     "  vec4 map = gl_TexCoord[0];\n"
     "  vec4 coef = PARAM;\n"
     "  vec4 col = pszero;\n"
     "  vec4 val = pszero;\n"
     "  vec4 decal;\n"
     "  vec4 c;\n"
     "  float weight;\n"
     "  // At most 64 steps: a step PARAM.y of 0 or less would never reach 1.\n"
     "  for (int i = 0; i < 64; i++) {\n"
     "    if (val.x >= 1.0) break;\n"
     "    val.w = val.z * coef.w;\n"
     "    decal.xy = map.xy * (psone.xy - val.zw);\n"
     "    weight = coef.z * (1.0 - val.x);\n"
     "    c = texture2D(Tex, decal.xy + val.zw) * texture2D(Tex, decal.xy + val.zw)\n"
     "      + texture2D(Tex, vec2(decal.x, decal.y + val.w)) * texture2D(Tex, vec2(decal.x, decal.y + val.w))\n"
     "      + texture2D(Tex, vec2(decal.x + val.z, decal.y)) * texture2D(Tex, vec2(decal.x + val.z, decal.y))\n"
     "      + texture2D(Tex, decal.xy) * texture2D(Tex, decal.xy);\n"
     "    col.rgb = col.rgb + c.rgb * weight;\n"
     "    val.x = val.x + coef.y;\n"
     "    val.z = val.z + coef.x;\n"
     "  }\n"
     "  gl_FragColor = vec4(col.rgb, 1.0);\n"},
    {shader_hll_multitexture_mod_mod,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 c1 = texture2D(Tex1, gl_TexCoord[0].xy);\n"
     "  vec4 c2 = texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  vec4 Out = c1 * c2;\n"
     "  Out.rgb = Out.rgb * gl_Color.rgb;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_multitexture_mod_mod_at,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 tmp = gl_TexCoord[0];\n"
     "  vec4 c1 = texture2D(Tex1, gl_TexCoord[0].xy);\n"
     "  vec4 c2 = texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  vec4 Out = c1 * gl_Color;\n"
     "  Out = Out * c2;\n"
     "  if (Out.a < tmp.z) discard;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_multitexture_mod_add,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 c1 = texture2D(Tex1, gl_TexCoord[0].xy);\n"
     "  vec4 c2 = texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  vec4 Out = c1 * gl_Color;\n"
     "  Out = Out + c2;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_multitexture_mod_add_at,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 tmp = gl_TexCoord[0];\n"
     "  vec4 c1 = texture2D(Tex1, gl_TexCoord[0].xy);\n"
     "  vec4 c2 = texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  vec4 Out = c1 * gl_Color;\n"
     "  Out = Out + c2;\n"
     "  if (Out.a < tmp.z) discard;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_multitexture_add_mod,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 c1 = texture2D(Tex1, gl_TexCoord[0].xy);\n"
     "  vec4 c2 = texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  vec4 Out = c1 + gl_Color;\n"
     "  Out = Out * c2;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_multitexture_add_mod_at,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 tmp = gl_TexCoord[0];\n"
     "  vec4 c1 = texture2D(Tex1, gl_TexCoord[0].xy);\n"
     "  vec4 c2 = texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  vec4 Out = c1 + gl_Color;\n"
     "  Out = Out * c2;\n"
     "  if (Out.a < tmp.z) discard;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_multitexture_add_add,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 c1 = texture2D(Tex1, gl_TexCoord[0].xy);\n"
     "  vec4 c2 = texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  vec4 Out = c1 + gl_Color;\n"
     "  Out = Out + c2;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_multitexture_add_add_at,
     "  gl_Position = MODEL * VertexPosition;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n"
     "  gl_TexCoord[1] = vec4(MultiTexCoord1, 0.0, 1.0);\n",
     "  vec4 tmp = gl_TexCoord[0];\n"
     "  vec4 c1 = texture2D(Tex1, gl_TexCoord[0].xy);\n"
     "  vec4 c2 = texture2D(Tex2, gl_TexCoord[1].xy);\n"
     "  vec4 Out = c1 + gl_Color;\n"
     "  Out = Out + c2;\n"
     "  if (Out.a < tmp.z) discard;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_lighting_8,
     "  vec4 tPos = WORLD * VertexPosition;\n"
     "  vec4 tN = WORLD * vec4(VertexNormal, 0.0);\n"
     "  tN.w = 0.0;\n"
     "  vec4 v;\n"
     "  vec4 lit;\n"
     "  v = vec4(normalize(LIGHT1.xyz - tPos.xyz), 0.0);\n"
     "  lit = max(COUL1 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT2.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL2 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT3.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL3 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT4.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL4 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT5.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL5 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT6.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL6 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT7.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL7 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT8.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL8 * dot(v, tN), zero);\n"
     "  lit = max(lit, AMBIENT);\n"
     "  gl_Position = VIEWPROJ * tPos;\n"
     "  gl_FrontColor = lit;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy);\n"
     "  Out.rgb = Out.rgb * gl_Color.rgb;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_lighting_8_at,
     "  vec4 tPos = WORLD * VertexPosition;\n"
     "  vec4 tN = WORLD * vec4(VertexNormal, 0.0);\n"
     "  tN.w = 0.0;\n"
     "  vec4 v;\n"
     "  vec4 lit;\n"
     "  v = vec4(normalize(LIGHT1.xyz - tPos.xyz), 0.0);\n"
     "  lit = max(COUL1 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT2.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL2 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT3.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL3 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT4.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL4 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT5.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL5 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT6.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL6 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT7.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL7 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT8.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL8 * dot(v, tN), zero);\n"
     "  lit = max(lit, AMBIENT);\n"
     "  gl_Position = VIEWPROJ * tPos;\n"
     "  gl_FrontColor = lit;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n",
     "  vec4 tmp = gl_TexCoord[0];\n"
     "  vec4 Out = texture2D(Tex, tmp.xy);\n"
     "  Out.rgb = Out.rgb * gl_Color.rgb;\n"
     "  if (Out.a < tmp.z) discard;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_lighting_8_specular,
     "  vec4 tPos = WORLD * VertexPosition;\n"
     "  vec4 tN = WORLD * vec4(VertexNormal, 0.0);\n"
     "  tN.w = 0.0;\n"
     "  vec4 v;\n"
     "  vec4 lit;\n"
     "  v = vec4(normalize(LIGHT1.xyz - tPos.xyz), 0.0);\n"
     "  lit = max(COUL1 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT2.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL2 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT3.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL3 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT4.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL4 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT5.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL5 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT6.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL6 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT7.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL7 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT8.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL8 * dot(v, tN), zero);\n"
     "  lit = max(lit, AMBIENT);\n"
     "  gl_Position = VIEWPROJ * tPos;\n"
     "  gl_FrontColor = lit;\n"
     "  vec3 e = normalize(2.0 * tN.xyz + normalize(CAMERA.xyz - tPos.xyz));\n"
     "  vec4 spec = zero;\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT1.xyz - tPos.xyz)) * COUL1.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT2.xyz - tPos.xyz)) * COUL2.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT3.xyz - tPos.xyz)) * COUL3.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT4.xyz - tPos.xyz)) * COUL4.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT5.xyz - tPos.xyz)) * COUL5.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT6.xyz - tPos.xyz)) * COUL6.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT7.xyz - tPos.xyz)) * COUL7.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT8.xyz - tPos.xyz)) * COUL8.a, 0.0), POWER.x);\n"
     "  gl_FrontSecondaryColor = clamp(spec, 0.0, 1.0);\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 Out = texture2D(Tex, gl_TexCoord[0].xy);\n"
     "  Out.rgb = Out.rgb * gl_Color.rgb;\n"
     "  Out.rgb = Out.rgb + gl_SecondaryColor.rgb;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_lighting_8_specular_at,
     "  vec4 tPos = WORLD * VertexPosition;\n"
     "  vec4 tN = WORLD * vec4(VertexNormal, 0.0);\n"
     "  tN.w = 0.0;\n"
     "  vec4 v;\n"
     "  vec4 lit;\n"
     "  v = vec4(normalize(LIGHT1.xyz - tPos.xyz), 0.0);\n"
     "  lit = max(COUL1 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT2.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL2 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT3.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL3 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT4.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL4 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT5.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL5 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT6.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL6 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT7.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL7 * dot(v, tN), zero);\n"
     "  v = vec4(normalize(LIGHT8.xyz - tPos.xyz), 0.0);\n"
     "  lit = lit + max(COUL8 * dot(v, tN), zero);\n"
     "  lit = max(lit, AMBIENT);\n"
     "  gl_Position = VIEWPROJ * tPos;\n"
     "  gl_FrontColor = lit;\n"
     "  vec3 e = normalize(2.0 * tN.xyz + normalize(CAMERA.xyz - tPos.xyz));\n"
     "  vec4 spec = zero;\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT1.xyz - tPos.xyz)) * COUL1.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT2.xyz - tPos.xyz)) * COUL2.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT3.xyz - tPos.xyz)) * COUL3.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT4.xyz - tPos.xyz)) * COUL4.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT5.xyz - tPos.xyz)) * COUL5.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT6.xyz - tPos.xyz)) * COUL6.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT7.xyz - tPos.xyz)) * COUL7.a, 0.0), POWER.x);\n"
     "  spec = spec + pow(max(dot(e, normalize(LIGHT8.xyz - tPos.xyz)) * COUL8.a, 0.0), POWER.x);\n"
     "  gl_FrontSecondaryColor = clamp(spec, 0.0, 1.0);\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, ALPHA.x, 1.0);\n",
     "  vec4 tmp = gl_TexCoord[0];\n"
     "  vec4 Out = texture2D(Tex, tmp.xy);\n"
     "  Out.rgb = Out.rgb * gl_Color.rgb;\n"
     "  Out.rgb = Out.rgb + gl_SecondaryColor.rgb;\n"
     "  if (Out.a < tmp.z) discard;\n"
     "  gl_FragColor = Out;\n"},
    {shader_hll_point_cloud,
     "  vec4 p = MODEL * VertexPosition;\n"
     "  p.xyz = p.xyz / p.w;\n"
     "  p.w = 1.0;\n"
     "  vec4 v = WORLDVIEW * VertexPosition;\n"
     "  vec2 c = (MultiTexCoord0 - 0.5) / v.z;\n"
     "  p.x = p.x + PSIZE.x * c.x;\n"
     "  p.y = p.y + PSIZE.y * c.y;\n"
     "  gl_Position = p;\n"
     "  gl_FrontColor = VertexColor;\n"
     "  gl_TexCoord[0] = vec4(MultiTexCoord0, 0.0, 1.0);\n",
     "  vec4 m = gl_TexCoord[0];\n"
     "  if (m.x < 0.0 || m.x > 1.0 || m.y < 0.0 || m.y > 1.0) discard;\n"
     "  if (texture2D(Tex, m.xy).a < 0.5) discard;\n"
     "  gl_FragColor = gl_Color;\n"},
};

// Walks the table from the top and returns the first row whose text is equal, so a second row with
// the same source would never be reached. The result points into the constant table: it stays
// valid for the whole run and must not be freed. The source must not be null, because strcmp reads
// it at once; read_shader tests for that before calling.
const StandInEffect* standin_effect(const char* source) {
    // The row is taken by reference, since its address is returned: a copy made for the loop would
    // be gone after the return.
    for (const StandInEffect& e : EFFECTS)
        if (std::strcmp(e.source, source) == 0) return &e;
    // Null means the text is not a built-in effect, and read_shader turns that into a syntax
    // failure.
    return nullptr;
}

// Appends the lines of a body to a list.
void add_lines(CVertexProgram* vp, CList<Code>* list, const char* body) {
    // The test on the current character ends the loop after a final line feed without adding an
    // empty line: "a;\nb;\n" gives "a;" and "b;". An empty body adds nothing, while an empty line
    // in the middle is passed on as an empty string. The body itself must not be null.
    for (const char* p = body; *p;) {
        const char* e = std::strchr(p, '\n');
        // The piece is copied because the body is constant text and cannot be cut in place, while
        // AddInst2 is given a string that ends at its zero byte. The line feed is left out here
        // and put back by text_of.
        std::string line(p, e ? (size_t)(e - p) : std::strlen(p));
        // The pointer passed here is good only until the end of this round, when the string is
        // destroyed. The line goes in with its own semicolon, as written in the table.
        vp->AddInst2(list, line.c_str());
        // A last line without a line feed has already been added whole. Going on would compute the
        // next start from a null pointer.
        if (!e) break;
        // Steps over the line feed, so the next round starts on the first character of the
        // following line.
        p = e + 1;
    }
}

// Joins a list in its own order, which is the order add_lines used for the bodies. An empty list
// gives an empty string, so callers can join the result to other text without a test.
std::string text_of(const CList<Code>& list) {
    std::string t;
    // The line feed after every element is needed for more than looks: the glow bodies contain a
    // "//" comment line, and without a line end it would swallow the loop that follows it.
    for (CElement<Code>* e = list.first; e; e = e->next) t += std::string(e->data.str) + "\n";
    return t;
}

// Gives a text to a caller that takes plain C strings. The block comes from malloc, so whoever
// receives it must release it with free and not with delete.
char* duplicate(const std::string& s) {
    char* r = (char*)std::malloc(s.size() + 1);
    // The extra byte is the closing zero, which c_str guarantees after the last character: "abc"
    // takes and copies 4 bytes.
    std::memcpy(r, s.c_str(), s.size() + 1);
    return r;
}

}  // namespace

// Looks the text up first, then reads the effect, then fills pass 0, and each step depends on the
// one before. A true result means no syntax error was recorded, not that there is a pass to draw
// with: an effect with no chosen technique can return true with pass_count at 0. Callers get the
// finished GLSL afterwards from get_string_vsh and get_string_psh.
bool CVertexProgram::read_shader(const char* source, unsigned flags) {
    // A null source is treated like an unknown text, which keeps it away from strcmp.
    const StandInEffect* known = source ? standin_effect(source) : nullptr;
    if (!known) {
        // This path leaves before read_effect and before pass_count is set, so the false result is
        // what tells the caller that nothing was compiled.
        fail_syntax("the effect compiler is not built yet: only the built-in effects compile");
        return false;
    }
    // Has to run before the lines below, which rely on chosen_technique, and before the getters,
    // which need the global lines and vertex_format to declare what the bodies use.
    if (!read_effect(source, flags)) return false;
    // Set to 0 before the technique test, so that the early return leaves no pass and both getters
    // answer null for every number.
    pass_count = 0;
    // A negative index means no technique was chosen. That alone is no failure here; only a
    // recorded syntax error makes the result false.
    if (chosen_technique < 0) return !syntax_error;
    pass_count = 1;  // every built-in effect is single-pass
    // Slot 0 is the only one filled, which agrees with the pass count of 1: the getters accept
    // pass 0 and refuse pass 1.
    add_lines(this, &pass_vertex_lines[0], known->vertex);
    // Written on each successful run through here, for an effect without a pixel body too, so that
    // a 1 from an earlier effect cannot remain. get_string_psh tests this flag before it looks at
    // the lines.
    has_pixel_program = known->pixel ? 1 : 0;
    if (known->pixel) add_lines(this, &pass_pixel_lines[0], known->pixel);
    // The error flag is read again at the end, so an error recorded while the lines were being
    // added also fails the compile.
    return !syntax_error;
}

// Builds the vertex shader text in the order GLSL needs, with names declared before their use:
// global lines, attributes, then main around the lines of the pass. Every call builds a new text
// and returns a new block, which the caller must free. Null means there is no such pass.
char* CVertexProgram::get_string_vsh(int pass) {
    // The first two tests keep to the passes that were compiled; the last keeps the index inside
    // the per-pass array even if pass_count were larger than the number of slots.
    if (pass < 0 || pass >= pass_count || pass >= VP_PASS_SLOTS) return nullptr;
    std::string t = text_of(vertex_global_lines);
    // Declared whatever the format says, since every vertex body reads it. As a vec4 it also
    // accepts positions sent with three components: OpenGL fills the missing w with 1, which lets
    // the matrices translate the point.
    t += "\nattribute vec4 VertexPosition;\n";
    // From here on an attribute is declared only when its bit is set, and a body that reads an
    // undeclared one would not compile as GLSL. A format of 0x58, for example, is 0x40 + 0x10 +
    // 0x8 and declares MultiTexCoord0, VertexColor and VertexNormal beside the position.
    if (vertex_format & 0x8) t += "attribute vec3 VertexNormal;\n";
    // One bit brings both names, so the second position and the second normal are declared
    // together or not at all.
    if (vertex_format & 0x20000) t += "attribute vec4 VertexPosition2;\nattribute vec3 VertexNormal2;\n";
    if (vertex_format & 0x10) t += "attribute vec4 VertexColor;\n";
    if (vertex_format & 0x20) t += "attribute vec4 VertexSecondaryColor;\n";
    // Sets 0 to 3 are tested with 0x40, 0x80, 0x100 and 0x200, so 0xC0 declares MultiTexCoord0 and
    // MultiTexCoord1. They are vec2, which is why the bodies widen them to four components and
    // have z free to carry ALPHA.x.
    for (int k = 0; k < 4; k++)
        if (vertex_format & (k < 3 ? 0x40 << k : 0x200)) t += "attribute vec2 MultiTexCoord" + std::to_string(k) + ";\n";
    if (vertex_format & 0x8000) t += "attribute vec4 IWeights;\n";
    // The bodies carry no braces of their own for main, so both are added here. The closing one
    // starts on a fresh line because text_of ends each line with a line feed.
    t += "\nvoid main(void)\n{\n" + text_of(pass_vertex_lines[pass]) + "}\n";
    return duplicate(t);
}

// The pixel counterpart of get_string_vsh, with the same ownership of the result. It declares no
// attributes, because GLSL allows them only in vertex shaders: the values arrive through gl_Color,
// gl_SecondaryColor and gl_TexCoord.
char* CVertexProgram::get_string_psh(int pass) {
    // Null has two meanings here: no such pass, or an effect without a pixel body. In the second
    // case get_string_vsh still gives a text for the same pass.
    if (!has_pixel_program || pass < 0 || pass >= pass_count || pass >= VP_PASS_SLOTS) return nullptr;
    std::string t = text_of(pixel_global_lines) + "\nvoid main(void)\n{\n" + text_of(pass_pixel_lines[pass]) + "}\n";
    return duplicate(t);
}
