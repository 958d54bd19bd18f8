// Stream interpolation, impostors, clamping and value packing.
#include <gtest/gtest.h>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::Translation;

namespace {

// Rows with the flag true write oPos from vertex inputs; those with false write Out. Interpolated
// positions get w = 1.0 before the multiply by M, so that a translation in M applies, and normals
// get w = 0.0, so that it does not. A weight of 0 in a gives the first input and 1 the second. The
// interpolation forms take two separate weights, a and b, which need not add up to 1.
// Normal_interpolation uses dot products with M[0] to M[2], which in GLSL are columns, so it is
// not the same product as M * r1.
const Translation TRANSLATIONS[] = {
    {"x = interpolate(iPos,iPos2,a,M); oPos = x;", true,
     "r1.xyz = VertexPosition2.xyz - VertexPosition.xyz\n"
     "r1.xyz = a.xyz * r1.xyz + VertexPosition.xyz\n"
     "r1.w = 1.0\n"
     "r0 = M * r1\n"
     "gl_Position = r0\n"},
    {"x = Interpolate(iPos,iPos2,a,M); oPos = x;", true,
     "r1.xyz = VertexPosition2.xyz - VertexPosition.xyz\n"
     "r1.xyz = a.xyz * r1.xyz + VertexPosition.xyz\n"
     "r1.w = 1.0\n"
     "r0 = M * r1\n"
     "gl_Position = r0\n"},
    {"x = interpolate_base(iPos,iPos2,a); oPos = x;", true,
     "r1.xyz = VertexPosition2.xyz - VertexPosition.xyz\n"
     "r0.xyz = a.xyz * r1.xyz + VertexPosition.xyz\n"
     "r0.w = 1.0\n"
     "gl_Position = r0\n"},
    {"x = normal_interpolate(iNorm,iNorm2,a,M); oPos = x;", true,
     "r1.xyz = VertexNormal2.xyz - VertexNormal.xyz\n"
     "r1.xyz = r1.xyz * a.xyz + VertexNormal.xyz\n"
     "r1.w = 0.0\n"
     "r0 = M * r1\n"
     "gl_Position = r0\n"},
    {"x = normal_interpolate_base(iNorm,iNorm2,a); oPos = x;", true,
     "r1.xyz = VertexNormal2.xyz - VertexNormal.xyz\n"
     "r0.xyz = r1.xyz * a.xyz + VertexNormal.xyz\n"
     "r0.w = 0.0\n"
     "gl_Position = r0\n"},
    {"x = interpolation(iPos,iPos2,a,b,M); oPos = x;", true,
     "r1.xyz = VertexPosition.xyz * a.xyz\n"
     "r1.xyz = VertexPosition2.xyz * b.xyz + r1.xyz\n"
     "r1.w = 1.0\n"
     "r0 = M * r1\n"
     "gl_Position = r0\n"},
    {"x = normal_interpolation(iNorm,iNorm2,a,b,M); oPos = x;", true,
     "r1.xyz = VertexNormal.xyz * a.xyz\n"
     "r1.xyz = VertexNormal2.xyz * b.xyz + r1.xyz\n"
     "r0.x = dot( M[0].xyz , r1.xyz )\n"
     "r0.y = dot( M[1].xyz , r1.xyz )\n"
     "r0.z = dot( M[2].xyz , r1.xyz )\n"
     "r0.w = 0.0\n"
     "gl_Position = r0\n"},
    {"x = getImpostorPosition(); oPos = x;", true,
     "r0.xy = MultiTexCoord1.xy\n"
     "r0.z = MultiTexCoord2.x\n"
     "r0.w = 1.0\n"
     "gl_Position = r0\n"},
    {"x = getImpostorRadius(); oPos = x;", true,
     "r0 = vec4(MultiTexCoord2.y,0.0,0.0,0.0)\n"
     "gl_Position = r0\n"},
    {"Out = clamp(pa,pb,pc);", false,
     "r0 = clamp( pa , pb , pc )\n"},
    {"Out = clamp(pa,0.0);", false,
     "r0 = clamp( pa , 0.0 , 0.0 )\n"},
    {"Out = pa; Out = borderize(x);", false,
     "r0 = pa\n"
     "r0 = clamp( r0 , 0.0001, 0.9999 )\n"},
    {"Out = sat(pa);", false,
     "r0 = clamp( pa, 0.0, 1.0 )\n"},
    {"Out.xyz = saturate(pa.xyz);", false,
     "r1.xyz = clamp( pa.xyz, 0.0, 1.0 )\n"
     "r0.xyz = r1.xyz\n"},
    {"Out.x = RGBToIntensity(pa);", false,
     "r1.x = 0.3 * pa.r + 0.6 * pa.g + 0.1 * pa.b\n"
     "r0.x = r1.x\n"},
    {"Out.y = RGBToIntensity(pa);", false,
     "r1.x = 0.3 * pa.r + 0.6 * pa.g + 0.1 * pa.b\n"
     "r0.y = r1.x\n"},
    {"Out = SignedValue16ToRGB(pa.x);", false,
     "r1.x =  0.5 * (1.0 + pa.x)\n"
     "r0.x = fract( 255.0 * r1.x )\n"
     "r0.y = floor( 255.0 * r1.x) / 255.0\n"
     "r0.zw = vec2(0.0,0.0)\n"},
    {"Out = RGBToSignedValue16(pa);", false,
     "r0.x = (255.0 * pa.g + pa.r)/255.0\n"
     "r0.x = 2.0 * r0.x - 1.0\n"
     "r0 = r0.xxxx\n"},
    {"Out = RGBToTwoValue16(pa);", false,
     "r0.x = (255.0 * pa.g + pa.r)/255.0\n"
     "r0.x = 2.0 * r0.x - 1.0\n"
     "r0.y = (255.0 * pa.a + pa.b)/255.0\n"
     "r0.y = 2.0 * r0.y - 1.0\n"
     "r0.zw = vec2(0.0,0.0)\n"},
    {"Out = TwoValue16ToRGB(pa.x,pb.y);", false,
     "r0.x = 0.5 + 0.5 * (pa.x)\n"
     "r0.w = 0.5 + 0.5 * (pb.y)\n"
     "r0.y = floor( 255.0 * r0.x ) / 255.0\n"
     "r0.x = fract( 255.0 * r0.x )\n"
     "r0.z = fract( 255.0 * r0.w )\n"
     "r0.w = floor( 255.0 * r0.w ) / 255.0\n"},
    {"Out = halfValue16ToRGB(-1.0,pb.y);", false,
     "r0.x = 0.5 + 0.5 * (-1.0)\n"
     "r0.w = 0.5 + 0.5 * (pb.y)\n"
     "r0.y = fract( 255.0 * r0.w )\n"
     "r0.z = floor( 255.0 * r0.w ) / 255.0\n"
     "r0.w = 1.0\n"},
    {"Out = pa; Out = Value16ToRGB.zw(pa.x);", false,
     "r0 = pa\n"
     "r0.z = fract( 255.0 * pa.x )\n"
     "r0.w = floor( 255.0 * pa.x) / 255.0\n"},
    {"Out = Value16ToRGB(pa);", false,
     "r0.x = fract( 255.0 * pa.x )\n"
     "r0.y = floor( 255.0 * pa.x) / 255.0\n"
     "r0.zw = vec2(0.0,0.0)\n"},
    {"Out = RGBToValue16.zw(pa);", false,
     "r0.x = (255.0 * pa.w + pa.z)/255.0\n"
     "r0 = r0.xxxx\n"},
    {"Out = RGBToValue16(pa);", false,
     "r0.x = (255.0 * pa.g + pa.r)/255.0\n"
     "r0 = r0.xxxx\n"},
    {"Out = SignedValueToRGB(pa.x);", false,
     "r1.x =  0.5 * (1.0 + pa.x)\n"
     "r0 = fract(r1.x * vec4(256.0*256.0*256.0, 256.0*256.0, 256.0, 1.0))\n"
     "r0.yzw -= r0.xyz * vec3(1.0/256.0, 1.0/256.0, 1.0/256.0)\n"},
    {"Out = RGBToSignedValue(pa);", false,
     "r0.x = dot(pa , vec4(1.0/(256.0*256.0*256.0), 1.0/(256.0*256.0), 1.0/256.0, 1.0))\n"
     "r0.x = 2.0 * r0.x - 1.0\n"
     "r0 = r0.xxxx\n"},
    {"Out = ValueToRGB(pa.x);", false,
     "r0 = fract(pa.x * vec4(256.0*256.0*256.0, 256.0*256.0, 256.0, 1.0))\n"
     "r0.yzw -= r0.xyz * vec3(1.0/256.0, 1.0/256.0, 1.0/256.0)\n"},
    {"Out = RGBToValue(pa);", false,
     "r0.x = dot(pa , vec4(1.0/(256.0*256.0*256.0), 1.0/(256.0*256.0), 1.0/256.0, 1.0))\n"
     "r0 = r0.xxxx\n"},
    {"Out = ConvertClipZ(pa);", false,
     "r0 = 0.5 - (0.5 * pa)\n"},
};

}  // namespace

// The 16-bit packing splits a value into a fraction and a whole step of 255: 0.3 gives 76.5,
// stored as x = 0.5 and y = 76/255, and decoding (255*y + x)/255 returns 0.3. Signed forms first
// map -1..1 to 0..1, so -0.4 is packed as 0.3. TwoValue16ToRGB parks its inputs in r0.x and r0.w,
// so the order of its lines matters: y must be taken before x is overwritten, and z before w. The
// .zw suffix moves the pair to those two components.
TEST_F(GLTest, ShaderBuiltinInterpTranslations) {
    // The four-component packing takes fractions at scales 256^3, 256^2, 256 and 1, then subtracts
    // from each coarser part the share its finer neighbour holds. For 0.5 + 1/512 the z part is
    // 0.5, so w drops by 0.5/256 to exactly 0.5, and the decoding dot product adds both back to
    // the input. ConvertClipZ reverses direction as it rescales: -1 becomes 1 and 1 becomes 0.
    shader_test::expect_translations(TRANSLATIONS, (int)(sizeof(TRANSLATIONS) / sizeof(TRANSLATIONS[0])));
}
