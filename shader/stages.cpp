// Render-state compilation: effect-state lines for the effect-file dialects, and GLSL lines that
// reproduce the four fixed-function texture stages of a pass.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "shader/vertexprogram.h"

// Adds the text as one line of the list exactly as given, limited to the size of the line's
// buffer.
static void append_plain(CList<Code>* list, const char* text) {
    Code* c = list->InsertLast();
    vp_copy(c->str, sizeof(c->str), text);
}

// Writes a pass in a fixed order: textures, single states, stencil group, render target group and
// an empty closing line. Indices out of range add nothing.
void CVertexProgram::compile_render_state(int technique, int pass, CList<Code>* list) {
    if (technique < 0 || technique >= VP_TECHNIQUES || pass < 0 || pass >= VP_PASSES) return;
    // The copy is needed because str_get_ptr_to_var_name recognises a field by its address inside
    // RS. It happens before the d3d10_syntax test, so RS holds the pass even when no line is
    // written.
    RS = pass_states[technique][pass];
    if (d3d10_syntax) return;
    char line[256];
    if (!hlsl_flag)
        for (int i = 0; i < 16; i++)
            if (RS.textures[i]) {
                snprintf(line, sizeof(line), "Texture[%d] = <%s>;", i, RS.textures[i]);
                append_plain(list, line);
            }
    // Every state up to CULL, in record order.
    for (int i = 0; i < 121; i++) {
        // For ZBUFFER set to 508 the path is state 111, key "ZBUFFER", name "ZEnable", word
        // "TRUE", value "True", giving "ZEnable = True;". The loop stops before states 121 and
        // 122, which have no single name.
        int* field = RS.state(i);
        if (*field == RS_UNDEFINED) continue;
        const char* key = str_get_ptr_to_var_name(field);
        if (!key) continue;
        // The HLSL variant returns null for filters and coordinate indices, so those states are
        // left out there.
        const char* name = hlsl_flag ? str_d3d_translate_op3(key) : str_d3d_translate_op(key);
        if (!name) continue;
        const char* value = nullptr;
        // Numbers up to 255 were given as plain values in the section and have no word to look up.
        if (*field > 255) {
            const char* word = str_get_int_value_name(*field);
            if (word) value = str_d3d_translate_value(word);
        }
        // Values of no effect-file name (small numbers, variables, numbers no word carries) are
        // written as the two hexadecimal digits of their low byte.
        if (!value) value = str_convert_dec_to_hex((unsigned)*field);
        snprintf(line, sizeof(line), "%s = %s;", name, value);
        append_plain(list, line);
    }
    static const char* const REF_WRITE[] = {"StencilRef = 0x1;", "StencilMask = 0xffffffff;",
                                            "StencilWriteMask = 0xffffffff;"};
    // Shared by the kinds that compare: they differ in the reference value and the comparison, and
    // write Replace on a pass.
    auto three = [&](const char* ref, const char* func) {
        append_plain(list, ref);
        append_plain(list, func);
        append_plain(list, "StencilPass = Replace;");
    };
    // 535 to 537 are the words INCREMENT, DECREMENT and SET_ONE, which write the stencil; 538 to
    // 544 compare against a reference of 0 or 1. An undefined state matches no case and adds
    // nothing.
    switch (RS.STENCIL) {
    case 535:
    case 536:
    case 537:
        for (const char* l : REF_WRITE) append_plain(list, l);
        append_plain(list, RS.STENCIL == 535 ? "StencilPass = Incr;"
                           : RS.STENCIL == 536 ? "StencilPass = Decr;"
                                               : "StencilPass = Replace;");
        break;
    case 538: three("StencilRef = 0x0;", "StencilFunc = Equal;"); break;
    case 539: three("StencilRef = 0x1;", "StencilFunc = Equal;"); break;
    case 540: three("StencilRef = 0x1;", "StencilFunc = Always;"); break;
    case 541: three("StencilRef = 0x1;", "StencilFunc = NotEqual;"); break;
    case 542: three("StencilRef = 0x0;", "StencilFunc = NotEqual;"); break;
    case 543: three("StencilRef = 0x1;", "StencilFunc = LessEqual;"); break;
    case 544: three("StencilRef = 0x1;", "StencilFunc = GreaterEqual;"); break;
    default: break;
    }
    auto lines = [&](std::initializer_list<const char*> l) {
        for (const char* s : l) append_plain(list, s);
    };
    switch (RS.RENDERTARGET) {
    case 530:
    case 533:
        // Source factor Zero and destination factor One leave the colour already in the target
        // unchanged, since it becomes source * 0 + target * 1. STENCIL and STENCIL_NOZTEST differ
        // only in what a failed depth test does: Keep or Replace.
        lines({"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilFunc = Always;",
               RS.RENDERTARGET == 530 ? "StencilZFail = Keep;" : "StencilZFail = Replace;",
               "StencilFail = Keep;", "StencilEnable = True;", "ShadeMode = Flat;"});
        break;
    case 531: lines({"StencilEnable = False;", "ShadeMode = Gouraud;"}); break;
    case 532:
    case 573:
        lines({"StencilEnable = True;", "StencilZFail = Keep;", "StencilFail = Keep;", "ShadeMode = Gouraud;"});
        break;
    case 534: lines({"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "ZWriteEnable = True;"}); break;
    case 666:
        // Culling is off so that both facings reach the stencil in one pass: one side increments
        // and the counter-clockwise side decrements.
        lines({"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilEnable = True;",
               "ShadeMode = Flat;", "StencilRef = 0x1;", "StencilMask = 0xffffffff;",
               "StencilWriteMask = 0xffffffff;", "TwoSidedStencilMode = True;", "StencilPass = Incr;",
               "StencilZFail = Keep;", "StencilFunc = Always;", "StencilFail = Keep;",
               "Ccw_StencilPass = Decr;", "Ccw_StencilZFail = Keep;", "Ccw_StencilFunc = Always;",
               "Ccw_StencilFail = Keep;", "CullMode = None;\n"});
        break;
    default: break;
    }
    append_plain(list, "");
}

// Builds the pixel shader as a running result: r1 and r2 receive a stage's two arguments, r3 and
// r4 are scratch, and r0 carries the result to the next stage. It reads the stored pass directly
// and leaves RS alone. The result is true on every path; a missing texture is reported through
// fail_syntax.
bool CVertexProgram::compile_render_state_pixelshader(int technique, int pass, CList<Code>* list) {
    if (technique < 0 || technique >= VP_TECHNIQUES || pass < 0 || pass >= VP_PASSES) return true;
    const vpRenderState& st = pass_states[technique][pass];
    char line[256];
    auto emit = [&](const char* text) { AddInst(list, text); };
    // Without a colour operation in stage 0 the output is plain white, and later stages are not
    // looked at.
    if (st.ColorOp[0] == RS_UNDEFINED) {
        emit("r0 = vec4(1.0,1.0,1.0,1.0)");
        return true;
    }
    for (int s = 0; s < 4; s++) {
        if (s > 0 && st.ColorOp[s] == RS_UNDEFINED) continue;
        // A stage that samples while no texture is named for it samples the first texture the
        // effect declares, so that the line still names a declared sampler.
        const char* tex = st.textures[s] ? st.textures[s] : (texture_count > 0 ? texture_names[0] : nullptr);
        // Must come before the sampling lines, which would otherwise format a null name.
        if (!tex && (st.ColorArg1[s] == 510 || st.ColorArg2[s] == 510)) {
            snprintf(line, sizeof(line), "Texture[%d]", s);
            fail_syntax(line);  // the effect declares no texture to sample
            return true;
        }
        // 510 is TEXTURE. The coordinate set is the number of the stage itself.
        if (st.ColorArg1[s] == 510) {
            snprintf(line, sizeof(line), "r1 = texture2D(%s, gl_TexCoord[%d].xy)", tex, s);
            emit(line);
        }
        if (st.ColorArg2[s] == 510) {
            snprintf(line, sizeof(line), "r2 = texture2D(%s, gl_TexCoord[%d].xy)", tex, s);
            emit(line);
        }
        if (st.ColorArg1[s] == 511) emit("r1 = gl_Color");
        if (st.ColorArg2[s] == 511) emit("r2 = gl_Color");
        if (st.ColorArg1[s] == 512) emit("r1 = gl_SecondaryColor");
        if (st.ColorArg2[s] == 512) emit("r2 = gl_SecondaryColor");
        // 513 is CURRENT, the result of the stages before. In stage 0 nothing has been written to
        // r0 yet, so the copy starts at stage 1.
        if (s > 0) {
            if (st.ColorArg1[s] == 513) emit("r1 = r0");
            if (st.ColorArg2[s] == 513) emit("r2 = r0");
        }
        // The operations write only xyz, so the alpha left by an earlier stage survives until the
        // switch on AlphaOp below.
        switch (st.ColorOp[s]) {
        case 501: emit("r0.xyz = r1.xyz * r2.xyz"); break;
        case 502: emit("r0.xyz = r1.xyz + r2.xyz"); break;
        case 503:
            // The shifted copies go to r3 and r4, which keeps r1 and r2 intact for the alpha
            // operation of the same stage.
            emit("r3 = r1 - vec4(0.5,0.5,0.5,0.0)");
            emit("r4 = r2 - vec4(0.5,0.5,0.5,0.0)");
            emit("r0.x = 2.0 * dot(r3.xyz,r4.xyz)");
            emit("r0.xyz = r0.xxx");
            break;
        // Signed adds are a + b - 0.5 (doubled for 2X), as the fixed-function stage computes them;
        // taking 0.5 from both arguments would take away 1.
        case 505:
            // With 0.75 and 0.5 this gives 0.25 + 0.5 = 0.75; the doubled form in case 570 gives
            // 1.5.
            emit("r3 = r1 - vec4(0.5,0.5,0.5,0.0)");
            emit("r0.xyz = r3.xyz + r2.xyz");
            break;
        case 506: emit("r0.xyz = 2.0 * r1.xyz * r2.xyz"); break;
        case 507: emit("r0.xyz = r1.xyz - r2.xyz"); break;
        case 564: emit("r0.xyz = r1.xyz"); break;
        case 565: emit("r0.xyz = r2.xyz"); break;
        case 570:
            emit("r3 = r1 - vec4(0.5,0.5,0.5,0.0)");
            emit("r0.xyz = 2.0 * (r3.xyz + r2.xyz)");
            break;
        default: break;
        }
        // Alpha works on the w of the same r1 and r2 that the colour arguments loaded. An
        // operation without a case adds no line.
        switch (st.AlphaOp[s]) {
        case 501: emit("r0.w = r1.w * r2.w"); break;
        case 502: emit("r0.w = r1.w + r2.w"); break;
        case 504:
            // DISABLE makes the first stage opaque; in later stages it keeps the alpha already in
            // r0.
            if (s == 0) emit("r0.w = 1.0");
            break;
        case 507: emit("r0.w = r1.w - r2.w"); break;
        case 564: emit("r0.w = r1.w"); break;
        case 565: emit("r0.w = r2.w"); break;
        default: break;
        }
    }
    return true;
}
