// Products, discard tests, lighting, polynomial, shadow and texture-space calls.
#include <gtest/gtest.h>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::Translation;

namespace {

// The Inside rows treat Out as the point to test, so they load it first, and skip the test when
// pa.w is 0.001 or less. Around a centre at the origin with pa.w = 2, the point (1.5, 1.5, 1.5) is
// about 2.6 away, so InsideBall keeps it, yet InsideCube discards it because each axis is below 2.
// InsideBox compares with pb.xyz and uses pa.w just as the on switch. Rcp of a whole vector takes
// the reciprocal of its w.
const Translation TRANSLATIONS[] = {
    {"Out = mul(pa,pb);", false,
     "r0 = pa * pb\n"},
    {"Out = mul_x2(pa,pb+pc);", false,
     "r1 = pb + pc\n"
     "r0 = 2.0 * pa * r1\n"},
    {"Out = mul_x4(pa,pb);", false,
     "r0 = 4.0 * pa * pb\n"},
    {"Out = mul_sat(pa,pb);", false,
     "r0 = clamp( pa * pb , 0.0, 1.0)\n"},
    {"Out.x = rcp(pa);", false,
     "r1.x = 1.0 / pa.w\n"
     "r0.x = r1.x\n"},
    {"Out = Diffuse; Out = InsideBall(pa);", false,
     "r0 = gl_Color\n"
     "if (pa.w>0.001)\n"
     "{\n"
     "r1.xyz = pa.xyz - r0.xyz\n"
     "r1.w = length(r1.xyz)\n"
     "if (r1.w<pa.w) discard;\n"
     "}\n"},
    {"Out = Diffuse; Out = InsideCube(pa+pb);", false,
     "r0 = gl_Color\n"
     "r1 = pa + pb\n"
     "if (r1.w>0.001)\n"
     "{\n"
     "r2.xyz = r1.xyz - r0.xyz\n"
     "if ((abs(r2.x)<r1.w)&&(abs(r2.y)<r1.w)&&(abs(r2.z)<r1.w)) discard;\n"
     "}\n"},
    {"Out = Diffuse; Out = InsideBox(pa,pb);", false,
     "r0 = gl_Color\n"
     "if (pa.w>0.001)\n"
     "{\n"
     "r1.xyz = pa.xyz - r0.xyz\n"
     "if ((abs(r1.x)<pb.x)&&(abs(r1.y)<pb.y)&&(abs(r1.z)<pb.z)) discard;\n"
     "}\n"},
    {"Out = Lighting(pa,pb,pc,pd);", false,
     "r2.xyz = pa.xyz - pc.xyz\n"
     "r3.w = length(r2.xyz)\n"
     "r3.y = dot(r2.xyz,pb.xyz)\n"
     "r3.y = clamp(-r3.y,0.0,1.0)\n"
     "r3.x = pc.w/r3.w\n"
     "r0 = vec4(0.0,0.0,0.0,0.0)\n"
     "if (r3.x<pd.w)\n"
     "{\n"
     "r0.rgb=pd.rgb*r3.x*r3.y\n"
     "}\n"},
    {"Out = Polynomial(pa,1,0,0,0);", false,
     "r0.rgb = libpolynomial(pa.rgb,vec4(1,0,0,0))\n"},
    {"Out.rgb = Polynomial(pa.rgb,1,2,3,4);", false,
     "r1.rgb = libpolynomial(pa.rgb,vec4(1,2,3,4))\n"
     "r0.rgb = r1.xyz\n"},
    {"Out.x = ShadowMappingSimple(0,pa,pb.x);", false,
     "r1 = vec4(libcalcsimpleshadow0(pa,pb.x))\n"
     "r0.x = r1.x\n"},
    {"Out.x = ShadowMappingSoft(0,pa,pb.x);", false,
     "r1 = vec4(libcalcshadowsoft0(pa,pb.x))\n"
     "r0.x = r1.x\n"},
    {"Out.x = ShadowMappingSoftExtended(0,pa,pb.x,pc.x);", false,
     "r1 = vec4(libcalcshadowsoftX0(pa,pb.x,pc.x))\n"
     "r0.x = r1.x\n"},
    {"Out.x = ShadowMappingBilinear(0,pa,pb.x,pc);", false,
     "r1 = vec4(libshadowbilinear0(pa,pb.x))\n"
     "r0.x = r1.x\n"},
    {"Out = TextureSpaceSimple(0,pa,pb);", false,
     "r0.rgb = libsimplemouss0(pa.xyz,pb)\n"},
    {"Out = TextureSpaceSimple(0,pa.xyz,pb);", false,
     "r0.rgb = libsimplemouss0(pa.xyz,pb)\n"},
    {"Out = TextureSpace(0,pa,pb.xy,pc,pd.zw);", false,
     "r0.rgb = libmouss0(pa.xyz,pb.xy,pc,pd.zw)\n"},
};

}  // namespace

// The leading number of the shadow and texture-space calls is not passed on as an argument: it
// becomes the end of the helper's name, so ShadowMappingSoft(0,...) calls libcalcshadowsoft0. The
// shadow results are widened to vec4 before the masked copy into Out.x.
TEST_F(GLTest, ShaderBuiltinLightingTranslations) {
    // The cast turns the size_t quotient into an int explicitly.
    shader_test::expect_translations(TRANSLATIONS, (int)(sizeof(TRANSLATIONS) / sizeof(TRANSLATIONS[0])));
}
