// Section bodies: conditionals, loops, jumps, scalar declarations, compound assignments.
#include <gtest/gtest.h>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::Translation;

namespace {

// The flag is true where the text uses vertex names such as a and oPos, false where it uses pixel
// names such as pa and Out. Loop variables take a letter and a number from their depth: four
// nested rep give a0, b1, c2 and d3, and a rep inside a while starts at b1 because the while holds
// level 0 as w0. A while becomes a for that stops after 65536 turns even if its condition stays
// true. Scalars declared before Out take register numbers: with x and y declared, Out lands in r2
// and scratch in r3.
const Translation TRANSLATIONS[] = {
    {"Out = pa; if (pb.x > 0.5) { Out = pc; } else { Out = pd; }", false,
     "r0 = pa\n"
     "if (pb.x>0.5)\n"
     "{\n"
     "r0 = pc\n"
     "}\n"
     "else\n"
     "{\n"
     "r0 = pd\n"
     "}\n"},
    {"Out = pa; if (pb.x > 0.5) Out = pc; else if (pb.y < 0.5) Out = pd; else Out = pe;", false,
     "r0 = pa\n"
     "if (pb.x>0.5)\n"
     "{\n"
     "r0 = pc\n"
     "}\n"
     "else\n"
     "{\n"
     "if (pb.y<0.5)\n"
     "{\n"
     "r0 = pd\n"
     "}\n"
     "else\n"
     "{\n"
     "r0 = pe\n"
     "}\n"
     "}\n"},
    {"Out = pa; if (pb.x >= 0.5) if (pb.y <= 0.5) Out = pc;", false,
     "r0 = pa\n"
     "if (pb.x>=0.5)\n"
     "{\n"
     "if (pb.y<=0.5)\n"
     "{\n"
     "r0 = pc\n"
     "}\n"
     "}\n"},
    {"Out = pa; if (pb.x > 0.5 && pb.y < pc.x) { Out = pc; }", false,
     "r0 = pa\n"
     "if (pb.x>0.5&&pb.y<pc.x)\n"
     "{\n"
     "r0 = pc\n"
     "}\n"},
    {"Out = pa; rep(12); Out = Out + pb; endrep;", false,
     "r0 = pa\n"
     "for (int a0=0;a0<12;a0++)\n"
     "{\n"
     "r0 = r0 + pb\n"
     "}\n"},
    {"Out = pa; rep(2); rep(2); rep(2); rep(2); Out = Out * pb; endrep; endrep; endrep; endrep;", false,
     "r0 = pa\n"
     "for (int a0=0;a0<2;a0++)\n"
     "{\n"
     "for (int b1=0;b1<2;b1++)\n"
     "{\n"
     "for (int c2=0;c2<2;c2++)\n"
     "{\n"
     "for (int d3=0;d3<2;d3++)\n"
     "{\n"
     "r0 = r0 * pb\n"
     "}\n"
     "}\n"
     "}\n"
     "}\n"},
    {"Out = pa; while (Out.x < 1.0); Out.x = Out.x + pb.x; endwhile;", false,
     "r0 = pa\n"
     "for (int w0=0;w0<65536 && (r0.x<1.0);w0++)\n"
     "{\n"
     "r1.x = r0.x + pb.x\n"
     "r0.x = r1.x\n"
     "}\n"},
    {"Out = pa; while (Out.x < 1.0); rep(2); Out.y = iter(1); endrep; Out.x = Out.x + pb.x; endwhile;", false,
     "r0 = pa\n"
     "for (int w0=0;w0<65536 && (r0.x<1.0);w0++)\n"
     "{\n"
     "for (int b1=0;b1<2;b1++)\n"
     "{\n"
     "r1.x = float(b1)\n"
     "r0.y = r1.x\n"
     "}\n"
     "r1.x = r0.x + pb.x\n"
     "r0.x = r1.x\n"
     "}\n"},
    {"Out = pa; rep(4); if (Out.x > 0.5) break; Out = Out * pb; endrep;", false,
     "r0 = pa\n"
     "for (int a0=0;a0<4;a0++)\n"
     "{\n"
     "if (r0.x>0.5)\n"
     "{\n"
     "break\n"
     "}\n"
     "r0 = r0 * pb\n"
     "}\n"},
    {"Out = Diffuse; if (Out.a < 0.1) discard;", false,
     "r0 = gl_Color\n"
     "if (r0.a<0.1)\n"
     "{\n"
     "discard\n"
     "}\n"},
    {"x = 1.0; Out = pa * x;", false,
     "float x\n"
     "x = 1.0\n"
     "r1 = pa * x\n"},
    {"x = 2; y = float(x * 3.0); Out = pa * y;", false,
     "float x\n"
     "x = 2.0\n"
     "float y\n"
     "r3.x = x * 3.0\n"
     "y = float( r3.x )\n"
     "r2 = pa * y\n"},
    {"f = float(pa.x); Out = pb * f;", false,
     "float f\n"
     "f = float( pa.x )\n"
     "r1 = pb * f\n"},
    {"Out = pa; Out += pb; Out -= pc + pd; Out *= pe - pf; Out /= pg + ph;", false,
     "r0 = pa\n"
     "r0 = r0 + pb\n"
     "r2 = r0\n"
     "r1 = pc + pd\n"
     "r0 = r2 - r1\n"
     "r1 = pe - pf\n"
     "r0 = r0 * r1\n"
     "r1 = pg + ph\n"
     "r0 = r0 / r1\n"},
    {"Out = -pa + 1-pb;", false,
     "r0 = -pa + 1.0-pb\n"},
    {"Out = (pa+pb)*(pc-pd);", false,
     "r1 = pa + pb\n"
     "r2 = pc - pd\n"
     "r0 = r1 * r2\n"},
    {"x = SCALAR_ONE * a + SCALAR_HALF * b; oPos = x;", true,
     "r0 = trigo_cst.z * a\n"
     "r1 = trigo_cst2.w * b\n"
     "r0 = r0 + r1\n"
     "gl_Position = r0\n"},
    {"Out = pa * ZSCALE;", false,
     "r0 = pa * 0.00002\n"},
    {"m = mat4(a.x,b.y,c.z,d.w); oPos = m * iPos;", true,
     "mat4 m = mat4( a.x, b.y, c.z, d.w, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 )\n"
     "gl_Position = m * VertexPosition\n"},
};

}  // namespace

// The count comes from the array's size, so a new row is run without another edit; this holds
// while TRANSLATIONS is an array and not a pointer. The expected texts fix order as well as
// wording. In Out -= pc + pd the old r0 is first saved in r2, then the sum goes to r1, and the
// result is r2 - r1, while Out *= pe - pf multiplies r0 by r1 with no saved copy. A masked write
// such as Out.x = Out.x + pb.x is computed in r1.x and then copied.
TEST_F(GLTest, ShaderStatementsTranslations) {
    shader_test::expect_translations(TRANSLATIONS, (int)(sizeof(TRANSLATIONS) / sizeof(TRANSLATIONS[0])));
}
