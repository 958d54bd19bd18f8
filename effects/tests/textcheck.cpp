/*
 * Compiles an effect text, then puts each pass's GLSL before glslang and Mesa and gathers their
 * complaints in one string, going on after a failure so that one run reports them together.
 */
#include "effects/tests/textcheck.h"

#include "platform/headless/glslcheck.h"
#include "render/effect.h"
#include "render/gl.h"
#include "shader/vertexprogram.h"

#include <memory>

std::string CheckEffectText(const char* name, const char* text) {
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(-1);
    if (!vp->read_shader(text, 0x43801)) return std::string(name) + ": compile: " + vp->error_text;
    std::string out;
    for (int pass = 0; pass < vp->get_pass_count(); pass++) {
        char* vs = vp->get_string_vsh(pass);
        char* ps = vp->get_string_psh(pass);
        std::string log;
        if (!GlslAccepts(vs, false, &log)) out += std::string(name) + ": glslang vertex:\n" + vs + log;
        log.clear();
        // A null ps skips this check alone; Mesa's build still runs.
        if (ps && !GlslAccepts(ps, true, &log)) out += std::string(name) + ": glslang fragment:\n" + ps + log;
        uint32_t program = 0, v = 0, f = 0;
        char* message = CompileGLSLPass(vs, ps, &program, &v, &f);
        if (message) {
            out += std::string(name) + ": Mesa: " + message;
            free(message);
        }
        // Handles start at 0, so only objects the build handed back are deleted.
        if (program) glDeleteObjectARB(program);
        if (v) glDeleteObjectARB(v);
        if (f) glDeleteObjectARB(f);
        free(vs);
        free(ps);
    }
    return out;
}
