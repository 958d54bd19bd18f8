/*
 * Dispatches the `shader` subcommands from cli_shader, which returns 0 on success, 1 when the work
 * fails and 2 when the command line does not fit the usage. The read and statement paths parse an
 * effect text into a CVertexProgram and print what it then holds. The compile path generates the
 * texts of one target in memory, optionally links them on a headless context, and only then
 * touches the output folder. The builtins path needs a window, then the render device, then a
 * scene, in that order, and dumps the texts of the effects that scene built. Results go to stdout
 * and messages to stderr.
 */
#include "platform/cli.h"

#include "shader/emulated.h"
#include "shader/vertexprogram.h"

#include "platform/shell/window.h"
#include "platform/headless/headless.h"

#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/effect.h"
#include "render/gl.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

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
    "       kestomar shader compile FILE OUT_DIR [--kind static|morph|skinned] [--strict] [--link]\n"
    "                               [--target glsl|arb|asm|hlsl|hlsl10|metal|cpu]\n"
    "       kestomar shader builtins METHOD OUT_DIR\n";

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
    // A folder opens, then fails its first read: it is no effect, not an empty one.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        std::fprintf(stderr, "kestomar shader: cannot read '%s'\n", path);
        return false;
    }
    // The readers get this text through c_str(), so a zero byte would silently end the effect at
    // that point; it is refused here instead.
    if (text->find('\0') != std::string::npos) {
        std::fprintf(stderr, "kestomar shader: '%s' holds a zero byte: not an effect text\n", path);
        return false;
    }
    return true;
}

// The compiler's message for a failed read, on stderr.
static int cli_shader_failed(CVertexProgram* vp, const std::string& source) {
    // The message is drawn from the state the failed call left in vp, so this must run before vp
    // is reset or destroyed. The constant 1 lets a caller return the result directly as its exit
    // status.
    char message[EFFECT_MESSAGE_SIZE];
    ErrorManagement(vp, source.c_str(), message);
    std::fprintf(stderr, "%s\n", message);
    return 1;
}

// The count is printed before the lines so that whoever parses the output knows where the block
// ends, whatever the lines themselves contain.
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
    // With no chosen technique the pass count is 0, so the loop below never runs and t is not used
    // as a negative index.
    int passes = t >= 0 ? vp->technique_pass_count[t] : 0;
    std::printf("techniques %d\npasses %d\nvertexformat 0x%X\nconstants %d\ntextures %d\n", vp->technique_count,
                passes, (unsigned)vp->vertex_format, vp->constant_slot_count, vp->texture_count);
    for (int p = 0; p < passes; p++) {
        std::printf("pass %d", p);
        // The same index s picks the section and its printed name, so VP_SECTION_NAMES has to stay
        // in the order of the section indices.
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
    // The effect is read first, with the same flag word as the glsl target, and the statement is
    // then compiled by the same object. A failure here is reported against the whole file, one in
    // compile_body against TEXT alone.
    if (!vp->read_effect(source.c_str(), 0x43801)) return cli_shader_failed(vp.get(), source);
    CList<Code> lines;
    if (!vp->compile_body(text, vertex, &lines)) return cli_shader_failed(vp.get(), text);
    for (CElement<Code>* e = lines.first; e; e = e->next) std::printf("%s\n", e->data.str);
    std::printf("registers");
    // Lists the registers marked as used once the body is compiled: with entries 0 and 2 set the
    // line reads "registers r0 r2", and with none set it is just "registers".
    for (int r = 0; r < VP_REGISTERS; r++)
        if (vp->used_registers[r]) std::printf(" r%d", r);
    std::printf("\nok\n");
    return 0;
}

// Writes a text to OUT_DIR/name, whole or not at all; false with a message on stderr.
static bool cli_shader_write(const std::string& dir, const char* name, const char* text) {
    const std::string path = dir + "/" + name;
    return cli_write_bytes(path.c_str(), text, std::strlen(text), "program text", "kestomar shader compile");
}

// Counts newline characters, so a last line without one is not included: "a\nb" gives 1 and an
// empty text gives 0.
static int cli_lines_of(const char* text) {
    int n = 0;
    for (const char* p = text; *p; p++) n += *p == '\n';
    return n;
}

// The targets of `shader compile` and the flag word of each.
struct CliTarget {
    const char* name;
    unsigned flags;
};
// The first row is the default when --target is absent. The names also steer cli_shader_compile,
// which compares them to choose file names and text getters; a row whose name is not handled there
// falls into the branch that writes .vert and .frag pairs.
static const CliTarget CLI_TARGETS[] = {
    {"glsl", 0x43801},
    {"arb", 0x43801 | VP_FLAG_LOW_LEVEL},
    {"asm", 0x43802 | VP_FLAG_LOW_LEVEL},
    {"hlsl", 0x43802 | VP_FLAG_HIGH_LEVEL},
    {"hlsl10", 0x43802 | VP_FLAG_HIGH_LEVEL | 0x80000},
    {"metal", 0x1043800},
    {"cpu", 0x47800},
};

// The instructions of a CPU-emulated program, one a line: the opcode's name and the names of its
// registers.
static std::string cli_cpu_text(CEmulatedVertexProgram* e) {
    // A null program gives an empty string, because the loop tests e before it reads code_count.
    std::string t;
    for (int i = 0; e && i < e->code_count; i++) {
        CS_Code& c = e->code[i];
        t += std::string(op_str[c.opcode]) + " " + e->str_Get(c.dst) + " " + e->str_Get(c.src1);
        // These opcodes take one source, so src2 is left out of their line. The last test is a
        // range and relies on the enumerators from EVP_SIN_OP to EVP_ATAN_OP being contiguous and
        // all of one source.
        bool one = c.opcode == EVP_MOV || c.opcode == EVP_RCP || c.opcode == EVP_RSQ || c.opcode == EVP_EXP_OP ||
                   c.opcode == EVP_LOG_OP || c.opcode == EVP_FLOOR_OP || c.opcode == EVP_LIT_OP || c.opcode == EVP_ABS_OP ||
                   (c.opcode >= EVP_SIN_OP && c.opcode <= EVP_ATAN_OP);
        if (!one) t += std::string(" ") + e->str_Get(c.src2);
        t += "\n";
    }
    return t;
}

static int cli_shader_compile(int argc, char** argv) {
    const char* path = argv[2];
    std::string dir = argv[3];
    // Without --kind the program is reset with -1, the same value the read and statement commands
    // use.
    int kind = -1;
    bool strict = false, link = false;
    const CliTarget* target = &CLI_TARGETS[0];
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
        } else if (!std::strcmp(argv[i], "--target") && i + 1 < argc) {
            const char* name = argv[++i];
            // Cleared before the search so that an unknown name is noticed and not taken for the
            // default. When the option is repeated, the last one wins.
            target = nullptr;
            for (const CliTarget& t : CLI_TARGETS)
                if (!std::strcmp(t.name, name)) target = &t;
            if (!target) {
                std::fprintf(stderr, "kestomar shader: unknown target '%s' (glsl, arb, asm, hlsl, hlsl10, metal, cpu)\n%s",
                             name, SHADER_USAGE);
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--kind") || !std::strcmp(argv[i], "--target")) {
            // Reached only when the option is the last argument, since the branches above take it
            // whenever a value follows.
            std::fprintf(stderr, "kestomar shader: %s needs a value\n%s", argv[i], SHADER_USAGE);
            return 2;
        } else {
            std::fprintf(stderr, "kestomar shader: unknown option '%s'\n%s", argv[i], SHADER_USAGE);
            return 2;
        }
    }
    const std::string tname = target->name;
    // Only these two targets store a vertex and a fragment text for each pass, which is the layout
    // the link step below indexes.
    if (link && tname != "glsl" && tname != "arb") {
        std::fprintf(stderr, "kestomar shader: --link is for the glsl and arb targets\n%s", SHADER_USAGE);
        return 2;
    }
    std::string source;
    if (!cli_shader_text(path, &source)) return 1;
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(kind);
    // The switch stays set while the message is made: it decides what the message reports.
    STRICTSHADER = strict;
    bool ok = vp->read_shader(source.c_str(), target->flags);
    int failed = ok ? 0 : cli_shader_failed(vp.get(), source);
    // STRICTSHADER is a global, so it is cleared on the failing path too, before the return.
    STRICTSHADER = false;
    if (failed) return failed;
    int passes = vp->get_pass_count();
    // The files of the target, in the order they are written: name and text (a pixel text that
    // does not exist is written as "none").
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<bool> present;
    // Takes ownership of text, which must come from malloc or be null, and frees it after copying.
    // A null text still gets an entry, empty and marked absent, so files and present stay parallel
    // and the positions of later entries do not shift.
    auto add = [&](const std::string& name, char* text) {
        files.emplace_back(name, text ? text : "");
        present.push_back(text != nullptr);
        std::free(text);
    };
    if (tname == "asm" || tname == "hlsl" || tname == "hlsl10" || tname == "metal") {
        // These targets put the whole effect in one text, fetched once with index 0 whatever the
        // number of passes; hlsl10 adds a vertex and a pixel text for each pass after it.
        add(tname == "asm" ? "effect.fx" : tname == "metal" ? "effect.metal" : "effect.hlsl", vp->get_string_vsh(0));
        if (tname == "hlsl10")
            for (int p = 0; p < passes; p++) {
                add("pass" + std::to_string(p) + ".vs.hlsl", vp->get_string_mega_vs(p));
                add("pass" + std::to_string(p) + ".ps.hlsl", vp->get_string_mega_ps(p));
            }
    } else if (tname == "cpu") {
        for (int p = 0; p < passes; p++) {
            // The bound keeps p inside emulated_programs when there are more passes than slots. A
            // pass without a program still yields a file, an empty one, because the text handed on
            // is a copy and not null; the copy is made with strdup because add frees what it gets.
            std::string t = cli_cpu_text(p < VP_PASS_SLOTS ? vp->emulated_programs[p] : nullptr);
            add("pass" + std::to_string(p) + ".cpu", strdup(t.c_str()));
        }
    } else {
        const char* vext = tname == "arb" ? ".vp" : ".vert";
        const char* fext = tname == "arb" ? ".fp" : ".frag";
        // The vertex text goes in before the fragment text, so pass p sits at entries 2p and 2p +
        // 1: pass 1 is entries 2 and 3. The link step and the final listing both depend on this
        // order.
        for (int p = 0; p < passes; p++) {
            add("pass" + std::to_string(p) + vext, vp->get_string_vsh(p));
            add("pass" + std::to_string(p) + fext, vp->get_string_psh(p));
        }
    }
    if (link && passes > 0) {
        // GLSL: the render layer's compile and link of a pass; ARB: each program loaded.
        if (!CreateHeadlessContext(64, 64, false)) return 1;
        for (int p = 0; p < passes; p++) {
            const std::string& vtext = files[2 * p].second;
            const std::string& ftext = files[2 * p + 1].second;
            bool fragment = present[2 * p + 1];
            if (tname == "arb") {
                std::string log;
                // A pass without a fragment text is checked by its vertex program alone. The log
                // belongs to whichever load failed, since the second is not tried after the first
                // fails.
                if (!ArbProgramLoads(GL_VERTEX_PROGRAM_ARB, vtext, &log) ||
                    (fragment && !ArbProgramLoads(GL_FRAGMENT_PROGRAM_ARB, ftext, &log))) {
                    std::fprintf(stderr, "kestomar shader: pass %d does not load\n%s\n", p, log.c_str());
                    return 1;
                }
                continue;
            }
            uint32_t program = 0, vs = 0, fs = 0;
            // A non-null log means failure and is ours to free. The GL objects are deleted before
            // the log is looked at, so both outcomes release them; only the verdict of the link is
            // wanted here.
            char* log = CompileGLSLPass(vtext.c_str(), fragment ? ftext.c_str() : nullptr, &program, &vs, &fs);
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
    // Made only after every text was generated and, if asked, linked, so a failure up to here
    // leaves no folder behind. An existing folder is accepted, but missing parent folders are not
    // created.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "kestomar shader: cannot make '%s': %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("passes %d\n", passes);
    for (size_t i = 0; i < files.size(); i++) {
        const std::string& name = files[i].first;
        if (!present[i]) {
            std::printf("%s none\n", name.c_str());
        } else {
            if (!cli_shader_write(dir, name.c_str(), files[i].second.c_str())) return 1;
            std::printf("%s %d\n", name.c_str(), cli_lines_of(files[i].second.c_str()));
        }
        // An odd entry is the fragment half of a pass, so the verdict follows both files of the
        // pair: entry 3 prints the verdict of pass 1, as 3 / 2 is 1.
        bool pass_end = (tname == "glsl" || tname == "arb") && i % 2 == 1;
        if (link && pass_end) std::printf("pass%d %s\n", (int)(i / 2), tname == "arb" ? "loaded" : "linked");
    }
    return 0;
}

// A new scene with the shadow method builds its built-in effects on a headless context; one line
// per effect built, its programs written to OUT_DIR.
static int cli_shader_builtins(const char* methodText, const char* outDir) {
    char* end = nullptr;
    long method = std::strtol(methodText, &end, 10);
    // An empty argument has to be tested separately, because strtol then stops at the terminating
    // zero just as it does after a full number. Trailing characters, as in "2x", leave *end
    // non-zero and are refused.
    if (!*methodText || *end || method < 0 || method > 3) {
        std::fprintf(stderr, "kestomar shader: the shadow method must be 0, 1, 2 or 3, not '%s'\n", methodText);
        return 1;
    }
    std::string dir = outDir;
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "kestomar shader: cannot make '%s': %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    if (!OpenHeadlessWindow(64, 64)) {
        std::fprintf(stderr, "kestomar shader: no OpenGL context (EGL surfaceless Mesa)\n");
        return 1;
    }
    if (Render.InitVideoWindowed(64, 64, 0) != 1) {
        std::fprintf(stderr, "kestomar shader: the render device could not start\n");
        return 1;
    }
    std::unique_ptr<ZOR> scene(new ZOR);
    // Has to be set before shaders_init, which creates the effects for the chosen method.
    scene->shadowMethod = (int)method;
    scene->shaders_init();
    // The table's order is the creation order; a new scene built every row whose slot is filled.
    int built = 0, failed = 0;
    for (const BuiltinEffect& e : BUILTIN_EFFECTS) {
        CVertexBuffer* vb = scene->EffectSlots[e.slot];
        if (!vb) continue;
        // Realize must come before the Type test below: the VB_EFFECT bit is read as the sign that
        // the effect was built. A failed effect is still listed and counted in built.
        vb->Realize();
        char name[96];
        BuiltinEffectLogName(e, name, sizeof(name));
        bool ok = (vb->Type & VB_EFFECT) != 0;
        built++;
        if (!ok) failed++;
        // An effect with a negative number prints "-" in that column, so each row keeps three
        // fields.
        if (e.number >= 0) std::printf("%s %d %s\n", name, e.number, ok ? "ok" : "failed");
        else std::printf("%s - %s\n", name, ok ? "ok" : "failed");
        // A buffer sharing an identical text compiled earlier reads the texts of that one.
        const CVertexBuffer* src = vb->ProgramSource ? vb->ProgramSource : vb;
        // Stops at the first pass without a vertex text, or after 16. The bound is tested first,
        // so the entry at index 16 is never read.
        for (int p = 0; p < 16 && src->PassVertexText[p]; p++) {
            std::string pass = std::string(name) + ".pass" + std::to_string(p);
            if (!cli_shader_write(dir, (pass + ".vert").c_str(), src->PassVertexText[p])) return 1;
            if (src->PassFragmentText[p] && !cli_shader_write(dir, (pass + ".frag").c_str(), src->PassFragmentText[p]))
                return 1;
        }
    }
    scene.reset();
    std::printf("built %d failed %d\n", built, failed);
    // One failed effect is enough for status 1, though the others have been listed and written by
    // then.
    return failed > 0 ? 1 : 0;
}

int cli_shader(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "builtins")) return cli_shader_builtins(argv[2], argv[3]);
    if (argc >= 4 && !std::strcmp(argv[1], "compile")) return cli_shader_compile(argc, argv);
    if (argc == 3 && !std::strcmp(argv[1], "read")) return cli_shader_read(argv[2]);
    // A lone "--vertex" in the place of TEXT is not compiled as a statement; it falls through to
    // the usage message.
    if (argc == 4 && !std::strcmp(argv[1], "statement") && std::strcmp(argv[3], "--vertex"))
        return cli_shader_statement(argv[2], false, argv[3]);
    if (argc == 5 && !std::strcmp(argv[1], "statement") && !std::strcmp(argv[3], "--vertex"))
        return cli_shader_statement(argv[2], true, argv[4]);
    std::fprintf(stderr, "kestomar shader: wrong arguments\n%s", SHADER_USAGE);
    return 2;
}
