// Type constructors, comparisons and planes.
#include <gtest/gtest.h>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::Translation;

namespace {

// All rows set the flag to true and finish by writing oPos, which becomes gl_Position. Vector
// constructors with too few arguments repeat the last one, so vec4(a.x,b.y) becomes a.x, b.y, b.y,
// b.y, while matrix constructors pad with 0.0 up to sixteen values. A vector x lives in r0, but a
// matrix or a float is declared under its own name. An argument that is an expression, such as
// b.y+c.z, is computed into a register before the constructor reads it.
const Translation TRANSLATIONS[] = {
    {"x = vec3(a.x,b.y); oPos = x;", true,
     "r0.xyz = vec3( a.x, b.y, b.y )\n"
     "gl_Position = r0\n"},
    {"x = vector3(a.x,b.y,c.z); oPos = x;", true,
     "r0.xyz = vec3( a.x, b.y, c.z )\n"
     "gl_Position = r0\n"},
    {"x = vec2(a.x,b.y+c.z); oPos = x;", true,
     "r1.x = b.y + c.z\n"
     "r0.xy = vec2( a.x, r1.x )\n"
     "gl_Position = r0\n"},
    {"x.zw = vec2(a.x,b.y); oPos = x;", true,
     "r1.xy = vec2( a.x, b.y )\n"
     "r0.zw = r1.xy\n"
     "gl_Position = r0\n"},
    {"x = vec4(a.x+b.x,c.y,d.z,e.w); oPos = x;", true,
     "r1.x = a.x + b.x\n"
     "r0 = vec4( r1.x, c.y, d.z,e.w )\n"
     "gl_Position = r0\n"},
    // Numbers fill one component each, whatever their decimals.
    {"x = vec4(0.0,0.004,0.0,0.0); oPos = x;", true,
     "r0 = vec4( 0.0, 0.004, 0.0,0.0 )\n"
     "gl_Position = r0\n"},
    {"x = vec4(a.x,b.y); oPos = x;", true,
     "r0 = vec4( a.x, b.y, b.y,b.y )\n"
     "gl_Position = r0\n"},
    {"x = mat4(a.x,b.y); oPos = x * iPos;", true,
     "mat4 x = mat4( a.x, b.y, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 )\n"
     "gl_Position = x * VertexPosition\n"},
    {"x = matrix(); oPos = x * iPos;", true,
     "mat4 x = mat4( 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 )\n"
     "gl_Position = x * VertexPosition\n"},
    {"f = float(a.x); x = a * f; oPos = x;", true,
     "float f\n"
     "f = float( a.x )\n"
     "r0 = a * f\n"
     "gl_Position = r0\n"},
    {"x = max(a,b); oPos = x;", true,
     "r0 = max( a , b )\n"
     "gl_Position = r0\n"},
    {"x = min(a.xyz, 0.5); oPos = x;", true,
     "r0.xyz = min( a.xyz , 0.5 )\n"
     "gl_Position = r0\n"},
    {"x = max(a+b,c); oPos = x;", true,
     "r1 = a + b\n"
     "r0 = max( r1 , c )\n"
     "gl_Position = r0\n"},
    {"x = pow(a.xy, 2.0); oPos = x;", true,
     "r0.x = pow( a.x , 2.0 )\n"
     "r0.y = pow( a.y , 2.0 )\n"
     "gl_Position = r0\n"},
    {"x = pow(a, b); oPos = x;", true,
     "r0 = pow( abs(a) , b )\n"
     "gl_Position = r0\n"},
    {"x.xyz = pow(a.xyz, b.x); oPos = x;", true,
     "r1.xyz = pow( abs(a.xyz) , vec3(b.x) )\n"
     "r0.xyz = r1.xyz\n"
     "gl_Position = r0\n"},
    {"x = sge(a,b); oPos = x;", true,
     "r0.x = ( a.x >= b.x ) ? 1.0 : 0.0\n"
     "r0.y = ( a.y >= b.y ) ? 1.0 : 0.0\n"
     "r0.z = ( a.z >= b.z ) ? 1.0 : 0.0\n"
     "r0.w = ( a.w >= b.w ) ? 1.0 : 0.0\n"
     "gl_Position = r0\n"},
    {"x.y = slt(a.x,b.y); oPos = x;", true,
     "r1.x = ( a.x < b.y ) ? 1.0 : 0.0\n"
     "r0.y = r1.x\n"
     "gl_Position = r0\n"},
    {"x.xy = sge(a.xy,b.xy); oPos = x;", true,
     "r1.xy = vec2(greaterThanEqual( a.xy , b.xy ))\n"
     "r0.xy = r1.xy\n"
     "gl_Position = r0\n"},
    {"x = sge(a+b,c+d); oPos = x;", true,
     "r1 = a + b\n"
     "r0 = c + d\n"
     "r0.x = ( r1.x >= r0.x ) ? 1.0 : 0.0\n"
     "r0.y = ( r1.y >= r0.y ) ? 1.0 : 0.0\n"
     "r0.z = ( r1.z >= r0.z ) ? 1.0 : 0.0\n"
     "r0.w = ( r1.w >= r0.w ) ? 1.0 : 0.0\n"
     "gl_Position = r0\n"},
    {"x.x = equation(a,b); oPos = x;", true,
     "r1.x = -dot( a , b )\n"
     "r0.x = r1.x\n"
     "gl_Position = r0\n"},
    {"x.x = plane(a+b,c+d); oPos = x;", true,
     "r2 = a + b\n"
     "r3 = c + d\n"
     "r2.x = dot( r2 , r3 )\n"
     "r0.x = r2.x\n"
     "gl_Position = r0\n"},
};

}  // namespace

// For pow, a variable exponent brings abs() around the base, because GLSL leaves pow undefined for
// a negative base, and a scalar exponent is widened to vec3 because both arguments must have the
// same type. In sge(a+b,c+d) the second sum sits in r0, which is also the target; this works
// because each line reads its own component of r0 before overwriting it. Equal inputs tell the
// comparisons apart: 2 against 2 gives 1.0 from sge and 0.0 from slt.
TEST_F(GLTest, ShaderBuiltinConstructorsTranslations) {
    // The unnamed namespace around the table gives it internal linkage, so other test sources can
    // use the name TRANSLATIONS too without clashing at link time.
    shader_test::expect_translations(TRANSLATIONS, (int)(sizeof(TRANSLATIONS) / sizeof(TRANSLATIONS[0])));
}
