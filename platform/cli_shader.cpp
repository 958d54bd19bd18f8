#include "platform/cli.h"

#include "shader/vertexprogram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

static const char* const SHADER_USAGE =
    "usage: kestomar shader read FILE\n"
    "       kestomar shader statement FILE [--vertex] TEXT\n";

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

int cli_shader(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "read")) return cli_shader_read(argv[2]);
    if (argc == 4 && !std::strcmp(argv[1], "statement") && std::strcmp(argv[3], "--vertex"))
        return cli_shader_statement(argv[2], false, argv[3]);
    if (argc == 5 && !std::strcmp(argv[1], "statement") && !std::strcmp(argv[3], "--vertex"))
        return cli_shader_statement(argv[2], true, argv[4]);
    std::fprintf(stderr, "kestomar shader: wrong arguments\n%s", SHADER_USAGE);
    return 2;
}
