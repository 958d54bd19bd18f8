// Lengths, bias, logarithms, arithmetic of the second group, trigonometry.
#include <gtest/gtest.h>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::Translation;

namespace {

// Each row pairs a source snippet with the GLSL lines expected from it, and the flag between them
// is false in all rows here, which write to Out. Register numbers are part of the expected text:
// log(pa) goes straight into r0, while a masked target such as Out.xy = log2(pa.xy) is built in
// r1.xy and then copied, so the unmasked components of r0 keep their values. Operands that are
// expressions get a register first, as pa*pb does before floor. Aliases such as normalize and
// normalise, or tgt and tangent, have rows of their own so that either spelling can be checked.
const Translation TRANSLATIONS[] = {
    {"Out = normalize(pa);", false,
     "r0.xyz = normalize( pa.xyz )\n"
     "r0.w = 0.0\n"},
    {"Out = normalise(pa+pb);", false,
     "r1 = pa + pb\n"
     "r0.xyz = normalize( r1.xyz )\n"
     "r0.w = 0.0\n"},
    {"Out.x = norm(pa);", false,
     "r1 = vec4(length( pa ))\n"
     "r0.x = r1.x\n"},
    {"Out.x = norme(pa.xyz);", false,
     "r1 = vec4(length( pa.xyz ))\n"
     "r0.x = r1.x\n"},
    {"Out.x = normecarree(pa);", false,
     "r1 = vec4(pa.x*pa.x + pa.y*pa.y + pa.z*pa.z)\n"
     "r0.x = r1.x\n"},
    {"Out.x = inv(pa);", false,
     "r1 = vec4(1.0 / length(pa.xyz))\n"
     "r0.x = r1.x\n"},
    {"Out = lit(pa);", false,
     "r0 = pa;\n"},
    {"Out = bx2(pa);", false,
     "r0 = 2.0 * (pa - vec4(0.5,0.5,0.5,0.5))\n"},
    {"Out.xyz = bx2(pa.xyz);", false,
     "r1.xyz = 2.0 * (pa.xyz - vec3(0.5,0.5,0.5))\n"
     "r0.xyz = r1.xyz\n"},
    {"Out.x = bx2(pa.x);", false,
     "r1.x = 2.0 * (pa.x - 0.5)\n"
     "r0.x = r1.x\n"},
    {"Out.xy = log2(pa.xy);", false,
     "r1.xy = log2( pa.xy )\n"
     "r0.xy = r1.xy\n"},
    {"Out = log(pa);", false,
     "r0 = log( pa )\n"},
    {"Out = exp2(pa);", false,
     "r0 = exp2( pa )\n"},
    {"Out = exp(pa);", false,
     "r0 = exp( pa )\n"},
    {"Out = abs(pa);", false,
     "r0 = abs( pa )\n"},
    {"Out.x = abs(pa.x*pb.y);", false,
     "r2.x = pa.x * pb.y\n"
     "r2 = r2.xxxx\n"
     "r1 = abs( r2 )\n"
     "r0.x = r1.x\n"},
    {"Out = floor(pa*pb);", false,
     "r1 = pa * pb\n"
     "r0 = floor( r1 )\n"},
    {"Out.x = trunc(pa.x);", false,
     "r1.x = sign( pa.x )*floor(abs( pa.x ))\n"
     "r0.x = r1.x\n"},
    {"Out = round(pa);", false,
     "r0 = floor( pa + 0.5 )\n"},
    {"Out = degrees(pa);", false,
     "r0 = degrees( pa )\n"},
    {"Out = radians(pa);", false,
     "r0 = radians( pa )\n"},
    {"Out = sqrt(pa);", false,
     "r0 = sqrt( pa )\n"},
    {"Out = rsqrt(pa);", false,
     "r0 = 1.0 / sqrt( pa )\n"},
    {"Out = rsq(pa);", false,
     "r2 = 1.0 / sqrt( pa )\n"
     "r0 = r2\n"},
    {"Out.xyz = mirror(pa.xyz);", false,
     "r1.xyz = fract( pa.xyz * 0.5 )*2.0\n"
     "r1.xyz = vec3(1.0,1.0,1.0) - abs( r1.xyz - vec3(1.0,1.0,1.0) )\n"
     "r0.xyz = r1.xyz\n"},
    {"Out = mirror(pa);", false,
     "r0 = fract( pa * 0.5 )*2.0\n"
     "r0 = vec4(1.0,1.0,1.0,1.0) - abs( r0 - vec4(1.0,1.0,1.0,1.0) )\n"},
    {"Out = reflect(pa,pb);", false,
     "r0 = reflect( pa , pb )\n"},
    {"Out = reflect(pa*pb,pc*pd);", false,
     "r1 = pa * pb\n"
     "r2 = pc * pd\n"
     "r0 = reflect( r1 , r2 )\n"},
    {"Out = mod(pa,pb);", false,
     "r0 = mod( pa , pb )\n"},
    {"Out = tgt(pa,pb);", false,
     "r0.xyz = cross( -pa.xyz, pb.xyz )\n"
     "r1.xyz = cross( vec3(0.0,pa.z,pa.y), pb.xyz )\n"
     "if ( length(r0.xyz) < length(r1.xyz) )\n"
     "{\n"
     "r0.xyz=r1.xyz\n"
     "}\n"
     "r0.w = 0.0\n"},
    {"Out = tangent(pa,pb);", false,
     "r0.xyz = cross( -pa.xyz, pb.xyz )\n"
     "r1.xyz = cross( vec3(0.0,pa.z,pa.y), pb.xyz )\n"
     "if ( length(r0.xyz) < length(r1.xyz) )\n"
     "{\n"
     "r0.xyz=r1.xyz\n"
     "}\n"
     "r0.w = 0.0\n"},
    {"Out = pa; rep(2); Out.x = iter(0); endrep;", false,
     "r0 = pa\n"
     "for (int a0=0;a0<2;a0++)\n"
     "{\n"
     "r1.x = float(a0)\n"
     "r0.x = r1.x\n"
     "}\n"},
    {"Out = pa; rep(2); rep(3); Out.y = iter(1); endrep; endrep;", false,
     "r0 = pa\n"
     "for (int a0=0;a0<2;a0++)\n"
     "{\n"
     "for (int b1=0;b1<3;b1++)\n"
     "{\n"
     "r1.x = float(b1)\n"
     "r0.y = r1.x\n"
     "}\n"
     "}\n"},
    {"Out = atan2(pa,pb);", false,
     "r0 = atan( pa , pb )\n"},
    {"Out = atan(pa);", false,
     "r0 = atan( pa , vec4(1.0) )\n"},
    {"Out.x = atan(pa.x);", false,
     "r1.x = atan( pa.x , 1.0 )\n"
     "r0.x = r1.x\n"},
    {"Out = tanh(pa);", false,
     "r0 = (exp( pa ) - exp(-pa))/(exp( pa ) + exp(-pa))\n"},
    {"Out = tan(pa);", false,
     "r0 = tan( pa )\n"},
    {"Out = asin(pa);", false,
     "r0 = asin( pa )\n"},
    {"Out.x = sinh(pa.x);", false,
     "r1.x = (exp( pa.x ) - exp(-pa.x))/2.0\n"
     "r0.x = r1.x\n"},
    {"Out = sin(pa*pb);", false,
     "r1 = pa * pb\n"
     "r0 = sin( r1 )\n"},
    {"Out = acos(pa);", false,
     "r0 = acos( pa )\n"},
    {"Out = cosh(pa);", false,
     "r0 = (exp( pa ) + exp(-pa))/2.0\n"},
    {"Out = cos(pa);", false,
     "r0 = cos( pa )\n"},
};

}  // namespace

// Some expansions are easier to check with numbers. Mirror folds a coordinate back at whole
// numbers: 1.25 gives fract(0.625)*2 = 1.25, then 1 - abs(0.25) = 0.75. Trunc works on the
// magnitude and puts the sign back, so -2.7 becomes -2, where floor alone would give -3. Round is
// floor(x + 0.5), so 2.5 becomes 3 and -2.5 becomes -2. Nested rep blocks need distinct counters,
// here a0 and b1, and iter(1) reads the inner one. The hyperbolic functions are spelled out with
// exp.
TEST_F(GLTest, ShaderBuiltinArithTranslations) {
    // The row count comes from the array's own size, so a row added between the braces is counted
    // with no edit here. This works because TRANSLATIONS is a real array in this scope; through a
    // pointer the division would give a wrong count.
    shader_test::expect_translations(TRANSLATIONS, (int)(sizeof(TRANSLATIONS) / sizeof(TRANSLATIONS[0])));
}
