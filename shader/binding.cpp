// Binding of the effect language's input, output and pixel-input names to the names of the
// target dialect. The tables point to constant texts.
#include "shader/vertexprogram.h"

namespace {

// Fills a CVertexProgram's name tables so that names used in effect source resolve to the spelling
// of the chosen target. The selector's bits pick the target blocks in setIO, and flags on the
// object then pick between a high-level and a register-style spelling inside a block. The
// eight-entry tables are parallel: one index joins an effect name to its target text, so index 3
// turns oTexture3 into o.t3, oT3 or gl_TexCoord[3]. Vertex inputs go through new_input_register,
// while vertex outputs and the names a pixel program reads both go through new_output_register.
const char* const TEXTURE_OUT[8] = {"oTexture0", "oTexture1", "oTexture2", "oTexture3",
                                    "oTexture4", "oTexture5", "oTexture6", "oTexture7"};
const char* const TEX_IN[8] = {"Tex0", "Tex1", "Tex2", "Tex3", "Tex4", "Tex5", "Tex6", "Tex7"};
const char* const GL_TEXCOORD[8] = {"gl_TexCoord[0]", "gl_TexCoord[1]", "gl_TexCoord[2]",
                                    "gl_TexCoord[3]", "gl_TexCoord[4]", "gl_TexCoord[5]",
                                    "gl_TexCoord[6]", "gl_TexCoord[7]"};
const char* const O_T[8] = {"o.t0", "o.t1", "o.t2", "o.t3", "o.t4", "o.t5", "o.t6", "o.t7"};
const char* const I_T[8] = {"i.t0", "i.t1", "i.t2", "i.t3", "i.t4", "i.t5", "i.t6", "i.t7"};
const char* const IT[8] = {"it0", "it1", "it2", "it3", "it4", "it5", "it6", "it7"};
const char* const PIXEL_T[8] = {"pixel.t0", "pixel.t1", "pixel.t2", "pixel.t3",
                                "pixel.t4", "pixel.t5", "pixel.t6", "pixel.t7"};
const char* const OT[8] = {"oT0", "oT1", "oT2", "oT3", "oT4", "oT5", "oT6", "oT7"};
const char* const T_REG[8] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
// Holds five entries where its sibling tables hold eight, so a loop over it must stop at 5 or it
// reads past the end.
const char* const FRAGMENT_TEXCOORD[5] = {"fragment.texcoord[0]", "fragment.texcoord[1]",
                                          "fragment.texcoord[2]", "fragment.texcoord[3]",
                                          "fragment.texcoord[4]"};

// The vertex inputs of the register-based dialects.
void register_inputs(CVertexProgram* vp) {
    // Two effect names share a register here: iPos2 and iWeights both map to v1, so a program
    // using both reads the same input. The array is local, but its strings are literals and
    // outlive the call.
    const char* pairs[][2] = {{"iPos", "v0"},      {"iPos2", "v1"},     {"iWeights", "v1"},
                              {"iWIndices", "v2"}, {"iNorm", "v3"},     {"iNorm2", "v4"},
                              {"iDiffuse", "v5"},  {"iSpecular", "v6"}, {"iTexture0", "v7"},
                              {"iTexture1", "v8"}, {"iTexture2", "v9"}, {"Address", "a0.x"}};
    for (auto& p : pairs) vp->new_input_register(p[0], p[1]);
}

}  // namespace

// Reads hlsl_flag, high_level_flag and depth_technique as they stand, so they must be set before
// the call. A selector with none of the tested bits registers nothing.
void CVertexProgram::setIO(unsigned selector) {
    // The three selector tests are independent, not alternatives. With 0x4001 and both language
    // flags set, oPos is registered first as o.p0 and then as gl_Position.
    if (selector & 0x1000000) {
        new_output_register("oPos", "o.p0");
        // Only this block registers oSize; the other two give it no binding.
        new_output_register("oSize", "o.PSize");
        new_output_register("oDiffuse", "o.v0");
        new_output_register("oSpecular", "o.v1");
        for (int i = 0; i < 8; i++) new_output_register(TEXTURE_OUT[i], O_T[i]);
        new_output_register("Position", "pixel.p0");
        new_output_register("Diffuse", "pixel.v0");
        new_output_register("Specular", "pixel.v1");
        for (int i = 0; i < 8; i++) new_output_register(TEX_IN[i], PIXEL_T[i]);
        // The second output table receives the same spellings as the first here, whereas the
        // hlsl_flag branch below gives it different ones.
        new_output2_register("Position", "pixel.p0");
        new_output2_register("Diffuse", "pixel.v0");
        new_output2_register("Specular", "pixel.v1");
        for (int i = 0; i < 8; i++) new_output2_register(TEX_IN[i], PIXEL_T[i]);
        register_inputs(this);
    }
    if (selector & (0x2 | 0x4000)) {
        if (hlsl_flag) {
            new_output_register("oPos", "o.p0");
            new_output_register("oDiffuse", "o.v0");
            new_output_register("oSpecular", "o.v1");
            for (int i = 0; i < 8; i++) new_output_register(TEXTURE_OUT[i], O_T[i]);
            new_output_register("Position", "i.p0");
            new_output_register("Diffuse", "i.v0");
            new_output_register("Specular", "i.v1");
            for (int i = 0; i < 8; i++) new_output_register(TEX_IN[i], I_T[i]);
            // The two tables differ in this branch: Tex2 is i.t2 in the first and it2 in the
            // second.
            new_output2_register("Position", "ip0");
            new_output2_register("Diffuse", "iv0");
            new_output2_register("Specular", "iv1");
            for (int i = 0; i < 8; i++) new_output2_register(TEX_IN[i], IT[i]);
        } else {
            // The register-style branch leaves the second table untouched and binds no Position.
            new_output_register("oPos", "oPos");
            new_output_register("oDiffuse", "oD0");
            new_output_register("oSpecular", "oD1");
            for (int i = 0; i < 8; i++) new_output_register(TEXTURE_OUT[i], OT[i]);
            new_output_register("Diffuse", "v0");
            new_output_register("Specular", "v1");
            for (int i = 0; i < 8; i++) new_output_register(TEX_IN[i], T_REG[i]);
        }
        // Inputs depend on high_level_flag, not on the hlsl_flag that chose the outputs above.
        // When it is set, only Address is bound here and iPos, iNorm and the rest get no entry.
        if (high_level_flag) new_input_register("Address", "a0.x");
        else register_inputs(this);
    }
    if (selector & 0x1) {
        if (high_level_flag) {
            // Unlike the register list, this one has an iTexture3 and gives iPos2 and iWeights
            // separate targets.
            const char* inputs[][2] = {
                {"iPos", "VertexPosition"},           {"iNorm", "VertexNormal"},
                {"iPos2", "VertexPosition2"},         {"iNorm2", "VertexNormal2"},
                {"iDiffuse", "VertexColor"},          {"iSpecular", "VertexSecondaryColor"},
                {"iTexture0", "MultiTexCoord0"},      {"iTexture1", "MultiTexCoord1"},
                {"iTexture2", "MultiTexCoord2"},      {"iTexture3", "MultiTexCoord3"},
                {"iWeights", "Weights"},              {"iWIndices", "WIndices"},
                {"Address", "A0.x"}};
            for (auto& p : inputs) new_input_register(p[0], p[1]);
            new_output_register("oPos", "gl_Position");
            new_output_register("oDiffuse", "gl_FrontColor");
            new_output_register("oSpecular", "gl_FrontSecondaryColor");
            for (int i = 0; i < 8; i++) new_output_register(TEXTURE_OUT[i], GL_TEXCOORD[i]);
            // Both oTexture and Tex names map to gl_TexCoord, since GLSL uses that one name for
            // writing in the vertex stage and reading in the fragment stage. Colours need two
            // names: gl_FrontColor is written, gl_Color is read.
            for (int i = 0; i < 8; i++) new_output_register(TEX_IN[i], GL_TEXCOORD[i]);
            new_output_register("Diffuse", "gl_Color");
            new_output_register("Specular", "gl_SecondaryColor");
            new_output_register("Position", "gl_FragCoord");
            if (depth_technique) new_output_register("Depth", "gl_FragDepth");
        } else {
            const char* inputs[] = {"iPos",     "iNorm",     "iPos2",     "iNorm2",
                                    "iDiffuse", "iSpecular", "iTexture0", "iTexture1",
                                    "iTexture2", "iWeights", "iWIndices"};
            // Each input is bound to its own name, so it passes into the output text unchanged.
            for (const char* n : inputs) new_input_register(n, n);
            new_input_register("Address", "A0.x");
            new_output_register("oPos", "oPos");
            new_output_register("oDiffuse", "oDiffuse");
            new_output_register("oSpecular", "oSpecular");
            // Texture names 5 to 7 get no binding in this branch, matching the five entries of
            // FRAGMENT_TEXCOORD.
            for (int i = 0; i < 5; i++) new_output_register(TEXTURE_OUT[i], TEXTURE_OUT[i]);
            for (int i = 0; i < 5; i++) new_output_register(TEX_IN[i], FRAGMENT_TEXCOORD[i]);
            new_output_register("Diffuse", "fragment.color");
            new_output_register("Specular", "fragment.color.secondary");
        }
    }
}
