#include "effects/tests/textcheck.h"

#include "render/effect.h"
#include "render/gl.h"
#include "shader/vertexprogram.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

static bool GlslangAccepts(const std::string& text, const char* stage, std::string* log) {
    static int serial = 0;
    std::string path = "fx_" + std::to_string(serial++) + "." + stage;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::string cmd = "glslangValidator -d " + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) log->append(buf, n);
    return pclose(p) == 0;
}

std::string CheckEffectText(const char* name, const char* text) {
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(-1);
    if (!vp->read_shader(text, 0x43801)) return std::string(name) + ": compile: " + vp->error_text;
    std::string out;
    for (int pass = 0; pass < vp->get_pass_count(); pass++) {
        char* vs = vp->get_string_vsh(pass);
        char* ps = vp->get_string_psh(pass);
        std::string log;
        if (!GlslangAccepts(vs, "vert", &log)) out += std::string(name) + ": glslang vertex:\n" + vs + log;
        log.clear();
        if (ps && !GlslangAccepts(ps, "frag", &log)) out += std::string(name) + ": glslang fragment:\n" + ps + log;
        uint32_t program = 0, v = 0, f = 0;
        char* message = CompileGLSLPass(vs, ps, &program, &v, &f);
        if (message) {
            out += std::string(name) + ": Mesa: " + message;
            free(message);
        }
        if (program) glDeleteObjectARB(program);
        if (v) glDeleteObjectARB(v);
        if (f) glDeleteObjectARB(f);
        free(vs);
        free(ps);
    }
    return out;
}
