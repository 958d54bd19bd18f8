// Texture sampling, upscaling and gathers, tiled bump reads.
#include <gtest/gtest.h>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::Translation;

namespace {

// The sampler number picks the texture: in the pixel rows 0 is Tex and 1 is Tex1, while in the
// vertex rows 0 is Height. The half forms expand 0..1 to -1..1, so 0.75 becomes 0.5, and a suffix
// such as .xy limits this to the named components. The half16 forms rebuild y from two channels as
// (255*z + y)/255 before expanding it, then clear z and w, whose contents are used up. The
// secondary forms flip the vertical coordinate, so 0.25 reads at 0.75; this needs a copy in r1,
// because inputs are not written to.
const Translation TRANSLATIONS[] = {
    {"Out = sample(0,Tex0);", false,
     "r0 = texture2D(Tex, vec2(gl_TexCoord[0]))\n"},
    {"Out = sample(1,Tex1.xy);", false,
     "r0 = texture2D(Tex1, vec2(gl_TexCoord[1].xy))\n"},
    {"Out = sampleLOD(0,Tex0.xy);", false,
     "r0 = texture2D(Tex, vec2(gl_TexCoord[0].xy))\n"},
    {"Out = samplehalf(1,Tex1.xy);", false,
     "r0 = texture2D(Tex1, vec2(gl_TexCoord[1].xy))\n"
     "r0.xyz = 2.0 * r0.xyz - vec3(1.0,1.0,1.0)\n"},
    {"Out.xyz = sample.xyz(0,Tex0.xy);", false,
     "r2 = texture2D(Tex, vec2(gl_TexCoord[0].xy))\n"
     "r0.xyz = r2.xyz\n"},
    {"Out = samplehalf.xy(0,Tex0.xy);", false,
     "r0 = texture2D(Tex, vec2(gl_TexCoord[0].xy))\n"
     "r0.xy = 2.0 * r0.xy - vec2(1.0,1.0)\n"},
    {"Out = samplehalf.xyzw(0,Tex0.xy);", false,
     "r0 = texture2D(Tex, vec2(gl_TexCoord[0].xy))\n"
     "r0.xyzw = 2.0 * r0.xyzw - vec4(1.0,1.0,1.0,1.0)\n"},
    {"Out = samplehalf16(0,Tex0.xy);", false,
     "r0 = texture2D(Tex, vec2(gl_TexCoord[0].xy))\n"
     "r0.x = 2.0 * r0.x - 1.0\n"
     "r0.y = 2.0*(255.0 * r0.z + r0.y)/255.0 - 1.0\n"
     "r0.zw = vec2(0.0,0.0)\n"},
    {"Out = samplesecondary(0,Tex0);", false,
     "r1.xy = gl_TexCoord[0].xy\n"
     "r1.y = 1.0 - r1.y\n"
     "r0 = texture2D(Tex, r1.xy)\n"},
    {"Out = samplesecondaryhalf(0,Tex0.xy);", false,
     "r1.xy = gl_TexCoord[0].xy\n"
     "r1.y = 1.0 - r1.y\n"
     "r0 = texture2D(Tex, r1.xy)\n"
     "r0 = 2.0 * r0.xyzw - vec4(1.0,1.0,1.0,1.0)\n"},
    {"Out = samplesecondaryhalf16(1,Tex0.xy);", false,
     "r1.xy = gl_TexCoord[0].xy\n"
     "r1.y = 1.0 - r1.y\n"
     "r0 = texture2D(Tex1, r1.xy)\n"
     "r0.x = 2.0 * r0.x - 1.0\n"
     "r0.y = 2.0*(255.0 * r0.z + r0.y)/255.0 - 1.0\n"
     "r0.zw = vec2(0.0,0.0)\n"},
    {"Out = samplebasedepth(0,Tex0);", false,
     "r0 = texture2D(Tex, gl_TexCoord[0].xy)\n"},
    {"Out = sampledepth(0,Tex0.zw);", false,
     "r0 = texture2D(Tex, gl_TexCoord[0].zw)\n"
     "r0.x = 1.0 - 2.0 * r0.x\n"},
    {"x = sampleVS(0,iTexture0.xy); oPos = x;", true,
     "r0 = texture2D(Height, vec2(MultiTexCoord0.xy))\n"
     "gl_Position = r0\n"},
    {"x = sampleVShalf(0,iTexture0.xy); oPos = x;", true,
     "r0 = texture2D(Height, vec2(MultiTexCoord0.xy))\n"
     "r0 = 2.0 * r0.xyzw - vec4(1.0,1.0,1.0,1.0)\n"
     "gl_Position = r0\n"},
    {"x = sampleVShalf16(0,iTexture0.xy); oPos = x;", true,
     "r0 = texture2D(Height, vec2(MultiTexCoord0.xy))\n"
     "r0.x = 2.0 * r0.x - 1.0\n"
     "r0.y = 2.0*(255.0 * r0.z + r0.y)/255.0 - 1.0\n"
     "r0.zw = vec2(0.0,0.0)\n"
     "gl_Position = r0\n"},
    {"x = samplesecondaryVS(0,iTexture0.xy); oPos = x;", true,
     "r1.xy = MultiTexCoord0.xy\n"
     "r1.y = 1.0 - r1.y\n"
     "r0 = texture2D(Height, vec2(r1.xy))\n"
     "gl_Position = r0\n"},
    {"x = samplesecondaryVShalf(0,iTexture0.xy); oPos = x;", true,
     "r1.xy = MultiTexCoord0.xy\n"
     "r1.y = 1.0 - r1.y\n"
     "r0 = texture2D(Height, vec2(r1.xy))\n"
     "r0 = 2.0 * r0.xyzw - vec4(1.0,1.0,1.0,1.0)\n"
     "gl_Position = r0\n"},
    {"x = samplesecondaryVShalf16(0,iTexture0.xy); oPos = x;", true,
     "r1.xy = MultiTexCoord0.xy\n"
     "r1.y = 1.0 - r1.y\n"
     "r0 = texture2D(Height, vec2(r1.xy))\n"
     "r0.x = 2.0 * r0.x - 1.0\n"
     "r0.y = 2.0*(255.0 * r0.z + r0.y)/255.0 - 1.0\n"
     "r0.zw = vec2(0.0,0.0)\n"
     "gl_Position = r0\n"},
    {"x = sampleVSOffset(0,iTexture0.xy,a.zw); oPos = x;", true,
     "r1.xy = (MultiTexCoord0.xy+vec2(0.5,0.5)) * a.zw\n"
     "r0 = texture2D(Height, r1.xy)\n"
     "gl_Position = r0\n"},
    {"x = sampleVSOffsetClamp(0,iTexture0.xy); oPos = x;", true,
     "r1.xy = (MultiTexCoord0.xy+vec2(0.5,0.5)) * MultiTexCoord0.xy\n"
     "r1.x = clamp(r1.x, 0.0, 1.0)\n"
     "r1.y = clamp(r1.y, 0.0, 1.0)\n"
     "r0 = texture2D(Height, r1.xy)\n"
     "gl_Position = r0\n"},
    {"x = sampleVShalf.xyz(0,iTexture0.xy); oPos = x;", true,
     "r0 = texture2D(Height, vec2(MultiTexCoord0.xy))\n"
     "r0.xyz = 2.0 * r0.xyz - vec3(1.0,1.0,1.0)\n"
     "gl_Position = r0\n"},
    {"Out = gatherRed(0,Tex0.xy);", false,
     "vec4 gth\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(-0.5,0.5)\n"
     "r0.x = texture2D(Tex, gth.xy * SIZETEX.zw).r\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(0.5,0.5)\n"
     "r0.y = texture2D(Tex, gth.xy * SIZETEX.zw).r\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(0.5,-0.5)\n"
     "r0.z = texture2D(Tex, gth.xy * SIZETEX.zw).r\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(-0.5,-0.5)\n"
     "r0.w = texture2D(Tex, gth.xy * SIZETEX.zw).r\n"},
    {"Out = gatherGreen(0,Tex0.xy); Out = Out + gatherBlue(1,Tex0.xy);", false,
     "vec4 gth\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(-0.5,0.5)\n"
     "r0.x = texture2D(Tex, gth.xy * SIZETEX.zw).g\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(0.5,0.5)\n"
     "r0.y = texture2D(Tex, gth.xy * SIZETEX.zw).g\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(0.5,-0.5)\n"
     "r0.z = texture2D(Tex, gth.xy * SIZETEX.zw).g\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(-0.5,-0.5)\n"
     "r0.w = texture2D(Tex, gth.xy * SIZETEX.zw).g\n"
     "r2 = r0\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(-0.5,0.5)\n"
     "r1.x = texture2D(Tex1, gth.xy * SIZETEX.zw).b\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(0.5,0.5)\n"
     "r1.y = texture2D(Tex1, gth.xy * SIZETEX.zw).b\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(0.5,-0.5)\n"
     "r1.z = texture2D(Tex1, gth.xy * SIZETEX.zw).b\n"
     "gth.xy = floor(gl_TexCoord[0].xy.xy * SIZETEX.xy) + vec2(-0.5,-0.5)\n"
     "r1.w = texture2D(Tex1, gth.xy * SIZETEX.zw).b\n"
     "r0 = r2 + r1\n"},
    {"Out = fsrEASU(Tex0);", false,
     "AU2 gxy\n"
     "AF3 col\n"
     "FsrEasuCon(SIZETEX.x,SIZETEX.y,SIZETEX.x,SIZETEX.y,SIZEDEST.x,SIZEDEST.y)\n"
     "gxy = AU2(gl_TexCoord[0].xy * SIZEDEST.xy)\n"
     "col = FsrEasuF(gxy)\n"
     "r0 = vec4(col.xyz,1.0)\n"},
    {"Out = fsrRCAS(0.2,Tex0.xy);", false,
     "AU2 gxy\n"
     "AF3 col\n"
     "FsrRcasCon(0.2)\n"
     "gxy = AU2(gl_TexCoord[0].xy.xy * SIZEDEST.xy)\n"
     "col = FsrRcasF(gxy)\n"
     "r0 = vec4(col.xyz,1.0)\n"},
    {"Out = samplebumpy(0,Tex0.xy,pa);", false,
     "r0.x = 0.3 * pa.r + 0.6 * pa.g + 0.1 * pa.b\n"
     "r1.xy = gl_TexCoord[0].xy.xy + vec2(SIZEDESTZ.z,0.0)\n"
     "r1 = TiledSample0(r1.xy)\n"
     "r0.y = 0.3 * r1.r + 0.6 * r1.g + 0.1 * r1.b\n"
     "r1.xy = gl_TexCoord[0].xy.xy + vec2(0.0,SIZEDESTZ.w)\n"
     "r1 = TiledSample0(r1.xy)\n"
     "r0.z = 0.3 * r1.r + 0.6 * r1.g + 0.1 * r1.b\n"
     "r1.xy = r0.yz - r0.xx\n"
     "r1.z = 0.05\n"
     "r0.xyz = normalize( r1.xyz )\n"},
    {"Out = samplebumpy(1,Tex0.xy,pa);", false,
     ""},
    {"Out = samplebump(Tex0.xy); Out = Out + samplebump(Tex1.xy);", false,
     "vec3 a00,a10,a11,a01\n"
     "r2.xy = ( floor(gl_TexCoord[0].xy.xy * SIZEDESTZ.xy ) )* SIZEDESTZ.zw\n"
     "r3.xy = r2.xy+vec2(-SIZEDESTZ.z,-SIZEDESTZ.w)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.x = r3.a\n"
     "r3.xy = r2.xy+vec2(0.0,-SIZEDESTZ.w)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.y = r3.a\n"
     "r3.xy = r2.xy+vec2(-SIZEDESTZ.z,0.0)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.z = r3.a\n"
     "r3.xy = r1.yz - r1.xx\n"
     "r3.z = 0.05\n"
     "a00.xyz = normalize( r3.xyz )\n"
     "r3.xy = r2.xy+vec2(0.0,-SIZEDESTZ.w)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.x = r3.a\n"
     "r3.xy = r2.xy+vec2(SIZEDESTZ.z,-SIZEDESTZ.w)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.y = r3.a\n"
     "r3.xy = r2.xy+vec2(0.0,0.0)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.z = r3.a\n"
     "r3.xy = r1.yz - r1.xx\n"
     "r3.z = 0.05\n"
     "a10.xyz = normalize( r3.xyz )\n"
     "r3.xy = r2.xy+vec2(-SIZEDESTZ.z,0.0)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.x = r3.a\n"
     "r3.xy = r2.xy+vec2(0.0,0.0)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.y = r3.a\n"
     "r3.xy = r2.xy+vec2(-SIZEDESTZ.z,SIZEDESTZ.w)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.z = r3.a\n"
     "r3.xy = r1.yz - r1.xx\n"
     "r3.z = 0.05\n"
     "a01.xyz = normalize( r3.xyz )\n"
     "r3.xy = r2.xy+vec2(0.0,0.0)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.x = r3.a\n"
     "r3.xy = r2.xy+vec2(SIZEDESTZ.z,0.0)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.y = r3.a\n"
     "r3.xy = r2.xy+vec2(0.0,SIZEDESTZ.w)\n"
     "r3 = TiledSample0(r3.xy)\n"
     "r1.z = r3.a\n"
     "r3.xy = r1.yz - r1.xx\n"
     "r3.z = 0.05\n"
     "a11.xyz = normalize( r3.xyz )\n"
     "r2.xy = floor(gl_TexCoord[0].xy.xy * SIZEDESTZ.xy )\n"
     "r3.xy = gl_TexCoord[0].xy.xy * SIZEDESTZ.xy - r2.xy\n"
     "r1.xyz = a00.xyz + r3.x*(a10.xyz - a00.xyz)\n"
     "r2.xyz = a01.xyz + r3.x*(a11.xyz - a01.xyz)\n"
     "r0.xyz = r1.xyz + r3.y*(r2.xyz - r1.xyz)\n"
     "r0.xyz *= vec3(-1.0,-1.0,0.6)\n"
     "r0.xyz = normalize( r0.xyz )\n"
     "r2 = r0\n"
     "r4.xy = ( floor(gl_TexCoord[1].xy.xy * SIZEDESTZ.xy ) )* SIZEDESTZ.zw\n"
     "r5.xy = r4.xy+vec2(-SIZEDESTZ.z,-SIZEDESTZ.w)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.x = r5.a\n"
     "r5.xy = r4.xy+vec2(0.0,-SIZEDESTZ.w)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.y = r5.a\n"
     "r5.xy = r4.xy+vec2(-SIZEDESTZ.z,0.0)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.z = r5.a\n"
     "r5.xy = r3.yz - r3.xx\n"
     "r5.z = 0.05\n"
     "a00.xyz = normalize( r5.xyz )\n"
     "r5.xy = r4.xy+vec2(0.0,-SIZEDESTZ.w)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.x = r5.a\n"
     "r5.xy = r4.xy+vec2(SIZEDESTZ.z,-SIZEDESTZ.w)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.y = r5.a\n"
     "r5.xy = r4.xy+vec2(0.0,0.0)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.z = r5.a\n"
     "r5.xy = r3.yz - r3.xx\n"
     "r5.z = 0.05\n"
     "a10.xyz = normalize( r5.xyz )\n"
     "r5.xy = r4.xy+vec2(-SIZEDESTZ.z,0.0)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.x = r5.a\n"
     "r5.xy = r4.xy+vec2(0.0,0.0)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.y = r5.a\n"
     "r5.xy = r4.xy+vec2(-SIZEDESTZ.z,SIZEDESTZ.w)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.z = r5.a\n"
     "r5.xy = r3.yz - r3.xx\n"
     "r5.z = 0.05\n"
     "a01.xyz = normalize( r5.xyz )\n"
     "r5.xy = r4.xy+vec2(0.0,0.0)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.x = r5.a\n"
     "r5.xy = r4.xy+vec2(SIZEDESTZ.z,0.0)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.y = r5.a\n"
     "r5.xy = r4.xy+vec2(0.0,SIZEDESTZ.w)\n"
     "r5 = TiledSample0(r5.xy)\n"
     "r3.z = r5.a\n"
     "r5.xy = r3.yz - r3.xx\n"
     "r5.z = 0.05\n"
     "a11.xyz = normalize( r5.xyz )\n"
     "r4.xy = floor(gl_TexCoord[1].xy.xy * SIZEDESTZ.xy )\n"
     "r5.xy = gl_TexCoord[1].xy.xy * SIZEDESTZ.xy - r4.xy\n"
     "r3.xyz = a00.xyz + r5.x*(a10.xyz - a00.xyz)\n"
     "r4.xyz = a01.xyz + r5.x*(a11.xyz - a01.xyz)\n"
     "r1.xyz = r3.xyz + r5.y*(r4.xyz - r3.xyz)\n"
     "r1.xyz *= vec3(-1.0,-1.0,0.6)\n"
     "r1.xyz = normalize( r1.xyz )\n"
     "r0 = r2 + r1\n"},
};

}  // namespace

// A gather is emulated by four single reads stored in the order of GLSL's textureGather: upper y
// left, upper y right, lower y right, lower y left. SIZETEX.xy scales to texels and .zw scales
// back; with 8 texels across, a coordinate of 0.5 gives floor(4.0) = 4, so the reads fall on texel
// centres 3.5 and 4.5, or 0.4375 and 0.5625. The gth variable is declared once though two gathers
// use it, since GLSL rejects a second declaration in the same scope. In the fsr rows the Con call
// comes before the filter call that follows it.
TEST_F(GLTest, ShaderBuiltinSamplingTranslations) {
    // The last row is the longest because samplebump builds four normals, each from three alpha
    // reads: a texel, its neighbour in x and its neighbour in y. Their differences form the slope.
    // The normals are blended by the position inside the texel, first in x, then in y; at
    // fractions (0.25, 0.5) a00 and a01 weigh 0.375 each, a10 and a11 0.125 each. The second call
    // reuses a00 to a11 without declaring them again, but works in r3 to r5, because r2 holds the
    // first result until the final sum.
    shader_test::expect_translations(TRANSLATIONS, (int)(sizeof(TRANSLATIONS) / sizeof(TRANSLATIONS[0])));
}
