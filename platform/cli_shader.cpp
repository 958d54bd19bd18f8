#include "platform/cli.h"

#include "shader/vertexprogram.h"

#include "platform/headless/headless.h"

#include "render/effect.h"
#include "render/gl.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

static const char* const SHADER_USAGE =
    "usage: kestomar shader read FILE\n"
    "       kestomar shader statement FILE [--vertex] TEXT\n"
    "       kestomar shader compile FILE OUT_DIR [--kind static|morph|skinned] [--strict] [--link]\n";

// The whole text of a file, or a message on stderr and false.
static bool cli_shader_text(const char* path, std::string* text) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "kestomar shader: cannot open '%s'\n", path);
        return false;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text->append(buf, n);
    std::fclose(f);
    if (text->find('\0') != std::string::npos) {
        std::fprintf(stderr, "kestomar shader: '%s' holds a zero byte: not an effect text\n", path);
        return false;
    }
    return true;
}

// The compiler's message for a failed read, on stderr.
static int cli_shader_failed(CVertexProgram* vp, const std::string& source) {
    char message[EFFECT_MESSAGE_SIZE];
    ErrorManagement(vp, source.c_str(), message);
    std::fprintf(stderr, "%s\n", message);
    return 1;
}

static void cli_shader_lines(const char* title, CList<Code>& list) {
    std::printf("%s %d\n", title, list.count);
    for (CElement<Code>* e = list.first; e; e = e->next) std::printf("%s\n", e->data.str);
}

static int cli_shader_read(const char* path) {
    std::string source;
    if (!cli_shader_text(path, &source)) return 1;
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(-1);
    if (!vp->read_effect(source.c_str(), 0x43801)) return cli_shader_failed(vp.get(), source);
    int t = vp->chosen_technique;
    int passes = t >= 0 ? vp->technique_pass_count[t] : 0;
    std::printf("techniques %d\npasses %d\nvertexformat 0x%X\nconstants %d\ntextures %d\n", vp->technique_count,
                passes, (unsigned)vp->vertex_format, vp->constant_slot_count, vp->texture_count);
    for (int p = 0; p < passes; p++) {
        std::printf("pass %d", p);
        for (int s = 0; s < VP_SECTION_COUNT; s++)
            if (vp->sections[s][t][p]) std::printf(" %s", VP_SECTION_NAMES[s]);
        if (vp->pass_state_given[t][p]) std::printf(" RENDER_STATE");
        std::printf("\n");
    }
    cli_shader_lines("vertex declarations", vp->vertex_global_lines);
    cli_shader_lines("pixel declarations", vp->pixel_global_lines);
    return 0;
}

static int cli_shader_statement(const char* path, bool vertex, const char* text) {
    std::string source;
    if (!cli_shader_text(path, &source)) return 1;
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(-1);
    if (!vp->read_effect(source.c_str(), 0x43801)) return cli_shader_failed(vp.get(), source);
    CList<Code> lines;
    if (!vp->compile_body(text, vertex, &lines)) return cli_shader_failed(vp.get(), text);
    for (CElement<Code>* e = lines.first; e; e = e->next) std::printf("%s\n", e->data.str);
    std::printf("registers");
    for (int r = 0; r < VP_REGISTERS; r++)
        if (vp->used_registers[r]) std::printf(" r%d", r);
    std::printf("\nok\n");
    return 0;
}

// Writes a text to OUT_DIR/name; false with a message on stderr.
static bool cli_shader_write(const std::string& dir, const char* name, const char* text) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "kestomar shader: cannot write '%s'\n", path.c_str());
        return false;
    }
    size_t n = std::strlen(text);
    bool ok = std::fwrite(text, 1, n, f) == n;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "kestomar shader: cannot write '%s'\n", path.c_str());
    return ok;
}

static int cli_lines_of(const char* text) {
    int n = 0;
    for (const char* p = text; *p; p++) n += *p == '\n';
    return n;
}

static int cli_shader_compile(int argc, char** argv) {
    const char* path = argv[2];
    std::string dir = argv[3];
    int kind = -1;
    bool strict = false, link = false;
    for (int i = 4; i < argc; i++) {
        if (!std::strcmp(argv[i], "--strict")) {
            strict = true;
        } else if (!std::strcmp(argv[i], "--link")) {
            link = true;
        } else if (!std::strcmp(argv[i], "--kind") && i + 1 < argc) {
            const char* k = argv[++i];
            if (!std::strcmp(k, "static")) kind = 0;
            else if (!std::strcmp(k, "morph")) kind = 1;
            else if (!std::strcmp(k, "skinned")) kind = 2;
            else {
                std::fprintf(stderr, "kestomar shader: unknown kind '%s' (static, morph or skinned)\n%s", k, SHADER_USAGE);
                return 2;
            }
        } else {
            std::fprintf(stderr, "kestomar shader: unknown option '%s'\n%s", argv[i], SHADER_USAGE);
            return 2;
        }
    }
    std::string source;
    if (!cli_shader_text(path, &source)) return 1;
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(kind);
    // The switch stays set while the message is made: it decides what the message reports.
    STRICTSHADER = strict;
    bool ok = vp->read_shader(source.c_str(), 0x43801);
    int failed = ok ? 0 : cli_shader_failed(vp.get(), source);
    STRICTSHADER = false;
    if (failed) return failed;
    int passes = vp->get_pass_count();
    std::vector<std::string> vertex(passes), pixel(passes);
    std::vector<bool> has_pixel(passes);
    for (int p = 0; p < passes; p++) {
        char* v = vp->get_string_vsh(p);
        char* f = vp->get_string_psh(p);
        vertex[p] = v;
        has_pixel[p] = f != nullptr;
        if (f) pixel[p] = f;
        std::free(v);
        std::free(f);
    }
    std::vector<std::string> linked;
    if (link && passes > 0) {
        // The render layer's compile and link of a pass, on a headless context.
        if (!CreateHeadlessContext(64, 64, false)) return 1;
        for (int p = 0; p < passes; p++) {
            uint32_t program = 0, vs = 0, fs = 0;
            char* log = CompileGLSLPass(vertex[p].c_str(), has_pixel[p] ? pixel[p].c_str() : nullptr, &program, &vs, &fs);
            if (vs) glDeleteObjectARB(vs);
            if (fs) glDeleteObjectARB(fs);
            if (program) glDeleteObjectARB(program);
            if (log) {
                std::fprintf(stderr, "kestomar shader: pass %d does not compile and link\n%s\n", p, log);
                std::free(log);
                return 1;
            }
        }
    }
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "kestomar shader: cannot make '%s': %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("passes %d\n", passes);
    for (int p = 0; p < passes; p++) {
        std::string name = "pass" + std::to_string(p);
        if (!cli_shader_write(dir, (name + ".vert").c_str(), vertex[p].c_str())) return 1;
        std::printf("%s.vert %d\n", name.c_str(), cli_lines_of(vertex[p].c_str()));
        if (has_pixel[p]) {
            if (!cli_shader_write(dir, (name + ".frag").c_str(), pixel[p].c_str())) return 1;
            std::printf("%s.frag %d\n", name.c_str(), cli_lines_of(pixel[p].c_str()));
        } else {
            std::printf("%s.frag none\n", name.c_str());
        }
        if (link) std::printf("%s linked\n", name.c_str());
    }
    return 0;
}

int cli_shader(int argc, char** argv) {
    if (argc >= 4 && !std::strcmp(argv[1], "compile")) return cli_shader_compile(argc, argv);
    if (argc == 3 && !std::strcmp(argv[1], "read")) return cli_shader_read(argv[2]);
    if (argc == 4 && !std::strcmp(argv[1], "statement") && std::strcmp(argv[3], "--vertex"))
        return cli_shader_statement(argv[2], false, argv[3]);
    if (argc == 5 && !std::strcmp(argv[1], "statement") && !std::strcmp(argv[3], "--vertex"))
        return cli_shader_statement(argv[2], true, argv[4]);
    std::fprintf(stderr, "kestomar shader: wrong arguments\n%s", SHADER_USAGE);
    return 2;
}
