// Statement translation core: operators, matrix transforms, macros and user-function calls.
#include <gtest/gtest.h>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::Translation;

namespace {

// A row pairs a statement body with the GLSL lines its translation gives, register numbers
// included, so a change in the order in which temporaries are taken shows up here. Rows marked
// true write oPos, which becomes gl_Position; rows marked false write Out, which ends in r0. In a
// - (b - c) + d the running sum stays in r0 while the bracket goes to r1: r0 = a, r1 = b - c, r0 =
// r0 - r1, r0 = r0 + d. Products split at the first operator, so a/b*c gives r1 = b * c, then r0 =
// a / r1.
const Translation TRANSLATIONS[] = {
    {"x = a-b+c; oPos = x;", true,
     "r0 = a\n"
     "r0 = r0 - b\n"
     "r0 = r0 + c\n"
     "gl_Position = r0\n"},
    {"x = a-b; oPos = x;", true,
     "r0 = a - b\n"
     "gl_Position = r0\n"},
    {"x = a.xyz+b.xyz; oPos.xyz = x.xyz;", true,
     "r0.xyz = a.xyz + b.xyz\n"
     "gl_Position.xyz = r0.xyz\n"},
    {"x = a - (b - c) + d; oPos = x;", true,
     "r0 = a\n"
     "r1 = b - c\n"
     "r0 = r0 - r1\n"
     "r0 = r0 + d\n"
     "gl_Position = r0\n"},
    {"x = a/b*c; oPos = x;", true,
     "r1 = b * c\n"
     "r0 = a / r1\n"
     "gl_Position = r0\n"},
    {"x = a*b/c; oPos = x;", true,
     "r1 = b / c\n"
     "r0 = a * r1\n"
     "gl_Position = r0\n"},
    {"x = a*b; oPos = x;", true,
     "r0 = a * b\n"
     "gl_Position = r0\n"},
    {"x = a.x*b.y; oPos = x;", true,
     "r0.x = a.x * b.y\n"
     "r0 = r0.xxxx\n"
     "gl_Position = r0\n"},
    {"x = a.x*b.xyz; oPos.xyz = x.xyz;", true,
     "r0.xyz = a.x * b.xyz\n"
     "gl_Position.xyz = r0.xyz\n"},
    {"x = a.xyz * 2.0; oPos.xyz = x.xyz;", true,
     "r0.xyz = a.xyz * 2.0\n"
     "gl_Position.xyz = r0.xyz\n"},
    {"x = a | b; oPos = x;", true,
     "r1.x = dot(a.xyz,b.xyz)\n"
     "r0 = r1.xxxx\n"
     "gl_Position = r0\n"},
    {"x.y = a | b; oPos = x;", true,
     "r2.x = dot(a.xyz,b.xyz)\n"
     "r1 = r2.xxxx\n"
     "r0.y = r1.x\n"
     "gl_Position = r0\n"},
    {"x = a ^ b; oPos = x;", true,
     "r0.xyz = cross( a.xyz , b.xyz )\n"
     "r0.w = 0.0\n"
     "gl_Position = r0\n"},
    {"oPos = iPos *4 M;", true,
     "gl_Position = M * VertexPosition\n"},
    {"x = iNorm *3 M; oPos = x;", true,
     "r0 = vec4(VertexNormal.xyz,0.0)\n"
     "r0 = M  * r0\n"
     "r0.w = 0.0\n"
     "gl_Position = r0\n"},
    {"x = iPos *2 M; oPos = x;", true,
     "r0.xy = VertexPosition.xy\n"
     "r0.zw = vec2(0.0,0.0)\n"
     "r0 = M  * r0\n"
     "gl_Position = r0\n"},
    {"x = (a+b)*c; oPos = x;", true,
     "r1 = a + b\n"
     "r0 = r1 * c\n"
     "gl_Position = r0\n"},
    {"x = -a; oPos = x;", true,
     "r0 = -a\n"
     "gl_Position = r0\n"},
    {"x = PALETTE[2] * iPos; oPos = x;", true,
     "r0 = PALETTE[2] * VertexPosition\n"
     "gl_Position = r0\n"},
    {"x = PALETTE[iWIndices.x] * iPos; oPos = x;", true,
     "r0 = PALETTE[int(WIndices.x)] * VertexPosition\n"
     "gl_Position = r0\n"},
    {"Out = twice(pa);", false,
     "r5 = pa\n"
     "r6 = r5 + r5\n"
     "r0 = r6\n"},
    {"Out = sum(pa,pb) + twice(pc);", false,
     "r5 = pa\n"
     "r6 = pb\n"
     "r7 = r5 + r6\n"
     "r0 = r7\n"
     "r5 = pc\n"
     "r6 = r5 + r5\n"
     "r0 = r0 + r6\n"},
    {"Out = shade(pa, pb.x);", false,
     "r0 = shade(pa,pb.x)\n"},
    {"Out = shade(pa*pb, pc.x);", false,
     "r1 = pa * pb\n"
     "r0 = shade(r1,pc.x)\n"},
};

}  // namespace

TEST_F(GLTest, ShaderTranslateCoreTranslations) {
    // The count comes from the array's own size, so a new row is run without a second edit. This
    // holds as long as TRANSLATIONS is an array in this scope and not a pointer.
    shader_test::expect_translations(TRANSLATIONS, (int)(sizeof(TRANSLATIONS) / sizeof(TRANSLATIONS[0])));
}
