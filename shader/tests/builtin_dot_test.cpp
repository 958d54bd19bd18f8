// Dot products, scaling and fall-off; copies, fractions, comparison and interpolation.
#include <gtest/gtest.h>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::Translation;

namespace {

// Where the snippet itself uses r0, as in the first two rows, that register is taken and Out moves
// to r1. A dot product is scalar, so it is computed into an x component and then spread with
// .xxxx. In dotbx2 the two doublings of 2*(v - 0.5) are pulled out as one factor of 4: with both
// inputs at (1.0, 0.5, 0.5) the dot is 0.25 and the result 1.0. HalfScaleNorm needs no doubling at
// all, since normalize cancels any positive scale.
const Translation TRANSLATIONS[] = {
    {"r0 = dot(pa,pb); Out = r0;", false,
     "r0.x = dot( pa.xyz , pb.xyz )\n"
     "r0 = r0.xxxx\n"
     "r1 = r0\n"},
    {"r0.x = dot(pa.xy,pb.xy); Out = r0;", false,
     "r2.x = dot( pa.xy , pb.xy )\n"
     "r2 = r2.xxxx\n"
     "r0.x = r2.x\n"
     "r1 = r0\n"},
    {"Out = dot4(pa,pb);", false,
     "r0.x = dot( pa , pb )\n"
     "r0 = r0.xxxx\n"},
    {"Out = dot_sat(pa,pb);", false,
     "r0.x = clamp( dot( pa.xyz , pb.xyz ) , 0.0, 1.0 )\n"
     "r0 = r0.xxxx\n"},
    {"Out = dotbx2(pa,pb);", false,
     "r1.xyz = pa.xyz - vec3( 0.5, 0.5, 0.5)\n"
     "r2.xyz = pb.xyz - vec3( 0.5, 0.5, 0.5)\n"
     "r0.x = dot( r1.xyz , r2.xyz )\n"
     "r0 = 4.0 * r0.xxxx\n"},
    {"Out = dotofbx2(pa,pb);", false,
     "r1.xyz = pa.xyz - vec3( 0.5, 0.5, 0.5)\n"
     "r2.xyz = pb.xyz - vec3( 0.5, 0.5, 0.5)\n"
     "r0.x = dot( r1.xyz , r2.xyz )\n"
     "r0 = 4.0 * r0.xxxx\n"},
    {"Out = scale(pa,2.0);", false,
     "r0.xyz = pa.xyz * 2.0\n"
     "r0.w = 1.0\n"},
    {"Out = scale(pa,pb.x+pc.x);", false,
     "r1.x = pb.x + pc.x\n"
     "r0.xyz = pa.xyz * r1.x\n"
     "r0.w = 1.0\n"},
    {"Out = HalfScale(pa);", false,
     "r0.xyz = pa.xyz * 2.0 - vec3(1.0,1.0,1.0)\n"
     "r0.w = 0.0\n"},
    {"Out = HalfScaleNorm(pa);", false,
     "r0.xyz = pa.xyz - vec3(0.5,0.5,0.5)\n"
     "r0.xyz = normalize( r0.xyz )\n"
     "r0.w = 0.0\n"},
    {"Out = HalfScaleNormalize(pa+pb);", false,
     "r1 = pa + pb\n"
     "r0.xyz = r1.xyz - vec3(0.5,0.5,0.5)\n"
     "r0.xyz = normalize( r0.xyz )\n"
     "r0.w = 0.0\n"},
    {"Out = pa; Out = FallOffRange(pb);", false,
     "r0 = pa\n"
     "if (r0.w < pb.y)\n"
     "{\n"
     "r0.z = 1.0\n"
     "}\n"
     "else\n"
     "{\n"
     "if (r0.w > pb.x)\n"
     "{\n"
     "r0.z = 0.0\n"
     "}\n"
     "else\n"
     "{\n"
     "r0.z = ( pb.x - r0.w ) * pb.z\n"
     "}\n"
     "}\n"},
    {"Out = pa; Out = FallOffRangeNorm(pb);", false,
     "r0 = pa\n"
     "r0.w = length(r0.xyz)\n"
     "if (r0.w < pb.y)\n"
     "{\n"
     "r0.z = 1.0\n"
     "}\n"
     "else\n"
     "{\n"
     "if (r0.w > pb.x)\n"
     "{\n"
     "r0.z = 0.0\n"
     "}\n"
     "else\n"
     "{\n"
     "r0.z = ( pb.x - r0.w ) * pb.z\n"
     "}\n"
     "}\n"},
    {"Out = pa; Out = FallOffRangeValue(pc.x,pb);", false,
     "r0 = pa\n"
     "if (pc.x < pb.y)\n"
     "{\n"
     "r0.z = 1.0\n"
     "}\n"
     "else\n"
     "{\n"
     "if (pc.x > pb.x)\n"
     "{\n"
     "r0.z = 0.0\n"
     "}\n"
     "else\n"
     "{\n"
     "r0.z = ( pb.x - pc.x ) * pb.z\n"
     "}\n"
     "}\n"},
    {"Out = pa; Out = CompleteFallOffRangeValue(pc.x,pb,Out.rgb);", false,
     "r0 = pa\n"
     "if (pc.x > pb.y)\n"
     "{\n"
     "if (pc.x > pb.x)\n"
     "{\n"
     "r0.rgb = vec3(0.0)\n"
     "}\n"
     "else\n"
     "{\n"
     "r0.rgb *= ( pb.x - pc.x ) * pb.z\n"
     "}\n"
     "}\n"},
    {"Out = pa; Out = CompleteFallOffRange(pb,Out.a);", false,
     "r0 = pa\n"
     "if (r0.w > pb.y)\n"
     "{\n"
     "if (r0.w > pb.x)\n"
     "{\n"
     "r0.a = 0.0\n"
     "}\n"
     "else\n"
     "{\n"
     "r0.a *= ( pb.x - r0.w ) * pb.z\n"
     "}\n"
     "}\n"},
    {"Out = load(pa);", false,
     "r0.xyz = pa.xyz\n"
     "r0.w = 1.0\n"},
    {"Out = frc(pa);", false,
     "r0 = pa\n"},
    {"Out.xy = fract(pa.xy);", false,
     "r1.xy = fract( pa.xy )\n"
     "r0.xy = r1.xy\n"},
    {"Out = frac(pa);", false,
     "r0 = fract( pa )\n"},
    {"Out = compare(pa,pb,pc);", false,
     "r0.x = ( pa.x >= 0.0 ) ? pb.x : pc.x\n"
     "r0.y = ( pa.y >= 0.0 ) ? pb.y : pc.y\n"
     "r0.z = ( pa.z >= 0.0 ) ? pb.z : pc.z\n"
     "r0.w = ( pa.w >= 0.0 ) ? pb.w : pc.w\n"},
    {"Out.x = compare(pa.x,pb.x,pc.x);", false,
     "r1.x = ( pa.x >= 0.0 ) ? pb.x : pc.x\n"
     "r0.x = r1.x\n"},
    {"Out.xyz = cmp(pa.xyz,pb.xyz,pc.xyz);", false,
     "r1.xyz = mix( pc.xyz , pb.xyz , vec3(greaterThanEqual( pa.xyz , vec3(0.0) )) )\n"
     "r0.xyz = r1.xyz\n"},
    {"Out = refract(pa,pb,pc.x);", false,
     "r0 = refract( pa , pb , pc.x)\n"},
    {"Out = mix(pa,pb,pc);", false,
     "r0 =  mix( pa , pb , pc  )\n"},
    {"Out = lerp(pa,pb+pc,pd);", false,
     "r1 = pb + pc\n"
     "r0 =  mix( pa , r1 , pd  )\n"},
    {"Out = lerp_sat(pa,pb,pc.x);", false,
     "r0 =  mix( pa , pb , pc.x  )\n"
     "r0 = clamp( r0, 0.0, 1.0 )\n"},
    {"Out = mix_sat(pa,pb,pc);", false,
     "r0 =  mix( pa , pb , pc  )\n"
     "r0 = clamp( r0, 0.0, 1.0 )\n"},
    {"Out = smoothstep(pa,pb,pc);", false,
     "r0 = smoothstep( pa , pb , pc )\n"},
    {"Out = coord(Tex0);", false,
     "r0 = gl_TexCoord[0]\n"},
};

}  // namespace

// The fall-off rows read pb as outer limit x, inner limit y and slope z. With pb = (10, 6, 0.25),
// a distance of 6 gives 1.0, 8 gives 0.5 and 10 gives 0.0, so the ramp joins both ends when z is
// 1/(x - y). FallOffRange takes the distance from r0.w, which is why those rows assign Out first;
// the Norm form fills r0.w with the length of r0.xyz beforehand. The Complete forms scale the
// colour or alpha already in Out and leave it alone up to the inner limit.
TEST_F(GLTest, ShaderBuiltinDotTranslations) {
    // Compare picks its second argument when the first is zero or more, so an input of exactly 0.0
    // selects pb. The three-component cmp row gets the same choice from mix, whose weight is the
    // boolean vector turned into 0.0 or 1.0; that is why pc comes before pb there. The _sat
    // interpolation rows clamp the blended result, not the inputs.
    shader_test::expect_translations(TRANSLATIONS, (int)(sizeof(TRANSLATIONS) / sizeof(TRANSLATIONS[0])));
}
