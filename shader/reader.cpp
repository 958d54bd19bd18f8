// Reading an effect: from the source text to the sections, declarations, render states,
// predefined names and declaration lines, before the passes are compiled.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/str.h"
#include "core/vector.h"
#include "core/matrix.h"
#include "shader/vertexprogram.h"

// Turns the text of an effect into the state of a CVertexProgram that later compilation starts
// from. read_effect prepares the text, runs over it once for technique keywords and again section
// by section, filing code and render states by technique and pass, while read_declaration enters
// the names from [DEFINES]. Predefined names follow, then the first technique that the caller's
// flags satisfy is chosen. Declaration lines come last because they are printed from the finished
// name tables, as GLSL in read_effect or as ARB text in arb_declarations. The two library texts
// are shared by the whole process, so they are written and copied under one lock.
std::atomic<bool> STRICTSHADER{false};

// ---------------------------------------------------------------------------------------------
// Library texts: settings of the whole program, read by every compile.

namespace {

std::mutex library_lock;
char valueFSRRCASSample[32] = "0.0025";
char value_bumpy_str[32] = "0.05";

// Both setters come through here, so one lock covers both texts. `text` must have room for 32
// characters. The number is kept as text with eight decimals, so 0.3f is stored as "0.30000001".
void format_setting(char* text, float amount, const char* fallback) {
    std::lock_guard<std::mutex> hold(library_lock);
    // NaN fails the comparison and takes the default, as any value over 555 does.
    if (amount <= 555.0f) snprintf(text, 32, "%3.8f", amount);
    else vp_copy(text, 32, fallback);
}

}  // namespace

void FSRCASSampleSharp(float amount) { format_setting(valueFSRRCASSample, amount, "0.0025"); }

void SampleBumpy(float amount) { format_setting(value_bumpy_str, amount, "0.05"); }

// Copies both texts under a single hold of the lock, so a compile cannot pick up a half-written
// number while another thread changes a setting. Each destination needs room for 32 characters.
void GetLibraryTexts(char* fsr_sharpness, char* bumpy) {
    std::lock_guard<std::mutex> hold(library_lock);
    if (!valueFSRRCASSample[0]) snprintf(valueFSRRCASSample, 32, "0.0025");
    if (!value_bumpy_str[0]) snprintf(value_bumpy_str, 32, "0.05");
    vp_copy(fsr_sharpness, 32, valueFSRRCASSample);
    vp_copy(bumpy, 32, value_bumpy_str);
}

// ---------------------------------------------------------------------------------------------
// Tokens

namespace {

// Only TOKEN_OK promises a whole token. Callers that test for TOKEN_END alone would go on to
// compare a cut token as if it were complete.
enum TokenResult { TOKEN_END = 0, TOKEN_OK = 1, TOKEN_LONG = -1 };

// The next token: blank, tab and line feed separate (a carriage return belongs to the token).
// `start` receives the token's position. A token over 256 characters is kept cut in `out`.
TokenResult read_token(const char* s, int* pos, char* out, int* start) {
    int p = *pos;
    while (s[p] == ' ' || s[p] == '\t' || s[p] == '\n') p++;
    *start = p;
    // At the end of the text the position stays on the terminating zero, so further calls return
    // TOKEN_END again instead of running past it.
    if (!s[p]) {
        *pos = p;
        out[0] = 0;
        return TOKEN_END;
    }
    int a = p;
    while (s[p] && s[p] != ' ' && s[p] != '\t' && s[p] != '\n') p++;
    int n = p - a;
    // `out` needs VP_TOKEN_MAX + 1 characters. Only the copy is cut: the position still moves
    // behind the entire token and the one separator after it, so the rest of a long token is not
    // read as a new one.
    int keep = n > VP_TOKEN_MAX ? VP_TOKEN_MAX : n;
    memcpy(out, s + a, keep);
    out[keep] = 0;
    *pos = s[p] ? p + 1 : p;
    return n > VP_TOKEN_MAX ? TOKEN_LONG : TOKEN_OK;
}

// A keyword token: whitespace removed, a to z upper-cased.
void keyword(char* t) {
    str_clean(t);
    str_upcase(t);
}

const char* const FORMAT_WORDS[] = {"XYZ", "NORMAL", "DIFFUSE", "SPECULAR", "TEX0", "TEX1",
                                    "TEX2", "IMPOSTOR", "TEX3", "BLEND", "MORPH"};
// Runs parallel to FORMAT_WORDS, so a word and its bits must keep the same index. IMPOSTOR is not
// a bit of its own: 0x180 is TEX1 (0x80) together with TEX2 (0x100).
const int FORMAT_BITS[] = {0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x180, 0x200, 0x8000, 0x20000};

// The index of a header here is also the first index into `sections`, so reordering the list would
// file code under another kind. [POSITION] is 0 and [SHADER] is 11.
const char* const CODE_HEADERS[] = {"[POSITION]", "[DIFFUSE]",  "[SPECULAR]", "[MAPPING0]",
                                    "[MAPPING1]", "[MAPPING2]", "[MAPPING3]", "[MAPPING4]",
                                    "[MAPPING5]", "[MAPPING6]", "[MAPPING7]", "[SHADER]"};

std::string format4(const float* v) {
    char b[256];
    // The buffer holds even the largest floats: a sign, 39 digits, the point and eight decimals
    // make 49 characters, and four of those with three commas make 199.
    snprintf(b, sizeof(b), "%3.8f,%3.8f,%3.8f,%3.8f", v[0], v[1], v[2], v[3]);
    return b;
}

// The copy comes from malloc through strdup, which is what allows entries of `sections` to be
// released with free. Memory from new must not be mixed in.
char* heap(const std::string& s) { return strdup(s.c_str()); }

// An empty string passes, so a missing name is not caught by this test.
bool name_chars(const std::string& s) {
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Accepts characters, not well-formed numbers. "1,-0.5" passes, while "1e3" and "+1" are refused
// because neither an exponent nor a plus sign is allowed. An empty value passes.
bool value_chars(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.')) return false;
    return true;
}

// These texts are in effect syntax, not in a target dialect. They have to go through
// str_get_scriptfns, like a [PSFUNCTIONS] section, before they are joined to the program.
const char* const TILED_SAMPLE0 = "TiledSample0(vec2 m)\n{\n c=sample(0,m.xy);\n c;\n};\n";
const char* const FSR_SAMPLE0 = "FSRSample0(vec2 m)\n{\n c=sample(0,m.xy);\n c;\n};\n";
const char* const FSR_SAMPLE1 = "FSRSample1(vec2 m)\n{\n c=sample(1,m.xy);\n c;\n};\n";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Declarations of [DEFINES]

// One declaration after its keyword; false (flag set) on an error.
static bool read_declaration(CVertexProgram* vp, const std::string& k, const char* body_text) {
    // The caller passes the keyword already upper-cased and the body without whitespace or
    // semicolon, so the comparisons and searches below need not allow for either.
    std::string body = body_text;
    if (k == "CONST" || k == "PSCONST" || k == "PSMATRIX") {
        size_t eq = body.find('=');
        if (body.find('[') == std::string::npos && eq != std::string::npos &&
            (!value_chars(body.substr(eq + 1)) || !name_chars(body.substr(0, eq)))) {
            vp->fail_syntax(body.c_str());
            return false;
        }
    }
    if (k == "MATRIX" || k == "VECTOR") {
        // The kind codes used with new_constant are 1 for a matrix, 2 for a vector and 3 for a
        // DWORD. The declaration lines are chosen from the same codes later.
        int kind = k == "MATRIX" ? 1 : 2;
        size_t open = body.find('[');
        if (open == std::string::npos) return vp->new_constant(heap(body), kind);
        // Looks for the bracket that matches the first one, not simply the next "]". For "a[[3]]"
        // the count becomes "[3]", which the digit test then refuses.
        int depth = 0;
        size_t close = std::string::npos;
        for (size_t i = open; i < body.size() && close == std::string::npos; i++) {
            if (body[i] == '[') depth++;
            else if (body[i] == ']' && --depth == 0) close = i;
        }
        std::string count = close == std::string::npos ? "" : body.substr(open + 1, close - open - 1);
        // An array needs a count of at least one, written in decimal digits.
        if (close == std::string::npos || count.empty() || count.size() > 9 ||
            count.find_first_not_of("0123456789") != std::string::npos || atoi(count.c_str()) < 1) {
            vp->fail_syntax(body.c_str());
            return false;
        }
        // The limit of nine digits above keeps atoi inside the range of int, as the largest
        // possible count is 999999999.
        int n = atoi(count.c_str());
        // A matrix array over the limit is shortened without an error, whereas a vector array that
        // does not fit is refused.
        if (kind == 1 && n > VP_MATRIX_ARRAY_MAX) n = VP_MATRIX_ARRAY_MAX;
        if (n > VP_CONSTANT_SLOTS) n = VP_CONSTANT_SLOTS + 1;  // refused by the slot check
        // Only the text before the bracket becomes the name, so later lookups use "a" and not
        // "a[3]".
        return vp->new_constant(heap(body.substr(0, open)), kind, n);
    }
    if (k == "PSVECTOR" || k == "SHADERVECTOR") {
        if (body.find('[') != std::string::npos) return true;
        return vp->new_psvector(heap(body));
    }
    if (k == "MATRIXPS" || k == "SHADERMATRIX") {
        if (body.find('[') != std::string::npos) return true;
        return vp->new_psmatrix(heap(body));
    }
    if (k == "DWORD") return vp->new_constant(heap(body), 3);
    size_t eq = body.find('=');
    // Without "=", find returns npos and substr(0, npos) yields the entire body, so the name is
    // still complete and the value is empty.
    std::string name = body.substr(0, eq), value = eq == std::string::npos ? "" : body.substr(eq + 1);
    if (k == "CONST") {
        if (!vp->new_constant(heap(name), 2)) return false;
        CVector4& v = str_get_vector(value.c_str());
        float f[4] = {v.x, v.y, v.z, v.w};
        // The value is looked up by name, so new_constant has to enter the name first. "1,0.5,0,1"
        // is stored as "1.00000000,0.50000000,0.00000000,1.00000000", ready to be placed in a
        // declaration line.
        vp->set_translate_constant(name.c_str(), heap(format4(f)));
        return true;
    }
    if (k == "PSCONST") {
        if (!vp->new_ps_constant(heap(name))) return false;
        CVector4& v = str_get_vector(value.c_str());
        float f[4] = {v.x, v.y, v.z, v.w};
        int slot = vp->set_translate_ps_constant(name.c_str(), heap(format4(f)));
        // A pixel constant is kept twice under the same slot: as text for the declaration line and
        // as numbers. Both must change together.
        memcpy(vp->pixel_constant_numbers[slot], f, sizeof(f));
        return true;
    }
    if (k == "PSMATRIX") {
        if (!vp->new_ps_matrix(heap(name))) return false;
        CMatrix& m = str_get_matrix(value.c_str());
        std::string text;
        // Writes the sixteen elements row by row, with a comma before each one but the first.
        // Element 6, for example, is row 1, column 2. The numeric copy below uses the same order.
        for (int i = 0; i < 16; i++) {
            char b[32];
            snprintf(b, sizeof(b), i ? ",%3.8f" : "%3.8f", m.m[i / 4][i % 4]);
            text += b;
        }
        int slot = vp->set_translate_ps_matrix(name.c_str(), heap(text));
        for (int i = 0; i < 16; i++) vp->pixel_constant_numbers[slot][i] = m.m[i / 4][i % 4];
        return true;
    }
    if (k == "TEXTURE" || k == "TEXTUREVS") {
        bool vs = k == "TEXTUREVS";
        // Vertex and pixel textures have separate lists and counts, each limited to VP_TEXTURES.
        // The order of declaration gives the index, so moving a TEXTURE line in an effect
        // renumbers the textures after it.
        char** names = vs ? vp->vertex_texture_names : vp->texture_names;
        int32_t* count = vs ? &vp->vertex_texture_count : &vp->texture_count;
        if (*count >= VP_TEXTURES) {
            vp->fail_syntax(body.c_str());
            return false;
        }
        names[(*count)++] = heap(body);
        return true;
    }
    // Here the keyword itself becomes the error text, since it is the part that was not
    // recognised.
    vp->fail_syntax(k.c_str());
    return false;
}

// ---------------------------------------------------------------------------------------------
// read_effect

bool CVertexProgram::read_effect(const char* source, unsigned flags) {
    // 1. Preparation.
    release_sections();
    bool too_long = false;
    error_source_line = -1;
    // The prepared text belongs to this function and is freed on each way out of the section scan.
    // text_added_lines records the line feeds that preparation put in, which `mark` needs to get
    // back to source lines.
    char* text = DeleteCommentsAndWarps(source, animation_kind, &too_long, &text_added_lines);
    if (!text) {
        fail_syntax(too_long ? "effect text longer than 131072 characters" : "Illegal call of function.");
        return false;
    }
    // The program takes its own copy of the settings here, so a change made during the compile
    // affects only later ones.
    GetLibraryTexts(fsr_sharpness_text, bumpy_text);
    snprintf(discard_text, sizeof(discard_text), "discard");
    high_level_flag = hlsl_flag = 0;
    flow_control = 1;
    snprintf(RIF, 8, "r11");
    snprintf(RIFTMP, 8, "r10");
    snprintf(RIFTMP2, 8, "r9");
    metal_target = 0;
    // The tests run in order and a later one wins: 0x1 overrides 0x2, and 0x4000 overrides the
    // family set by 0x1000000. With none of these bits the family keeps the value it had before
    // the call.
    if (flags & 0x2) target_family = 0;
    if (flags & 0x1) target_family = 1;
    if (flags & 0x1000000) {
        target_family = 0;
        metal_target = 1;
        d3d10_syntax = 1;
    }
    if (flags & 0x4000) target_family = 2;
    if (flags & (0x80000 | 0x800000)) d3d10_syntax = 1;
    pixel_constant_count = 0;
    if (metal_target) snprintf(discard_text, sizeof(discard_text), "discard_fragment()");
    // GLSL: family 1 without the low-level bit; every technique is then a model-3 technique.
    const bool glsl = target_family == 1 && !(flags & VP_FLAG_LOW_LEVEL);
    // These replace r11, r10 and r9 with higher register names for the high-level forms. The
    // choice is provisional until a technique has been chosen.
    auto set_high_names = [] {
        snprintf(RIF, 8, "r31");
        snprintf(RIFTMP, 8, "r30");
        snprintf(RIFTMP2, 8, "r29");
    };
    char tok[VP_TOKEN_MAX + 1];
    int start;

    // 2. Technique pre-scan (exact spelling of the header).
    for (int pos = 0;;) {
        // An overlong token merely ends this pre-scan. The section scan meets the same token again
        // and reports it there.
        if (read_token(text, &pos, tok, &start) != TOKEN_OK) break;
        if (strcmp(tok, "[TECHNIQUE]") != 0) continue;
        for (;;) {
            int r = read_token(text, &pos, tok, &start);
            if (r != TOKEN_OK) break;
            keyword(tok);
            if (tok[0] == '[') {
                // Puts the header back by returning to its start, so the outer loop sees it.
                // Otherwise a [TECHNIQUE] directly after another would lose its keywords.
                pos = start;
                break;
            }
            if (!strcmp(tok, "POINTS")) points = 1;
            else if (!strcmp(tok, "TILED")) tiled_technique = 1;
            else if (!strcmp(tok, "MODEL3")) {
                hlsl_flag = 1;
                set_high_names();
            } else if (!strcmp(tok, "MODEL2X")) hlsl_flag = 1;
            else if (!strcmp(tok, "MODEL3NOFLOW")) {
                // Clearing flow_control happens only in this pre-scan, as does reading DEPTH and
                // VERSION300. The section scan does not look at those again.
                hlsl_flag = 1;
                flow_control = 0;
                set_high_names();
            } else if (!strcmp(tok, "DEPTH")) depth_technique = 1;
            else if (!strcmp(tok, "VERSION300")) version300 = 1;
        }
    }
    if (glsl) {
        high_level_flag = hlsl_flag = 1;
        set_high_names();
    }

    // 3. Section scan.
    int pos = 0;
    int pass = 0;
    bool format_given = false;
    int gathered = 0;
    auto fail = [&](const char* t) {
        fail_syntax(t);
        free(text);
        return false;
    };
    // The source line of an offset of the read text (the first error's is kept).
    auto mark = [&](int offset) {
        if (error_source_line >= 0) return;
        // Counts line feeds before the offset, then takes off those added by preparation ahead of
        // it. With 12 before the offset, 3 of them added, the result is 9. The count starts at
        // zero for the first line.
        int line = (int)std::count(text, text + offset, '\n');
        for (const auto& added : text_added_lines)
            if (added.first < offset) line -= added.second;
        error_source_line = line;
    };
    auto fail_here = [&](int offset, const char* t) {
        mark(offset);
        return fail(t);
    };
    for (;;) {
        // Sections that come before any [TECHNIQUE] are filed under technique 0. The pass count is
        // one more than the highest pass seen, so a [PASS2] header raises it to 3 on the next turn
        // of the loop.
        int tech = technique_count > 0 ? technique_count - 1 : 0;
        if (technique_pass_count[tech] < pass + 1) technique_pass_count[tech] = pass + 1;
        int r = read_token(text, &pos, tok, &start);
        if (r == TOKEN_END) break;
        if (r == TOKEN_LONG) return fail(tok);
        keyword(tok);
        // Words that stand outside a section are skipped without an error; only an unknown header
        // in brackets is refused.
        if (tok[0] != '[') continue;
        if (!strcmp(tok, "[TECHNIQUE]")) {
            int t = technique_count;
            if (t >= VP_TECHNIQUES) return fail_here(start, "[TECHNIQUE] (a fifth technique)");
            // The bits say what the technique demands: 1 for DOT3, 2 for MULTITEXTURE, 4 for
            // SHADERS and 0x18 for the model keywords and FSR. The technique choice compares them
            // with the caller's flags.
            technique_caps[t] = 0;
            for (;;) {
                int kr = read_token(text, &pos, tok, &start);
                if (kr == TOKEN_END) break;
                if (kr == TOKEN_LONG) return fail(tok);
                keyword(tok);
                if (tok[0] == '[') {
                    pos = start;
                    break;
                }
                if (!strcmp(tok, "POINTS")) points = 1;
                else if (!strcmp(tok, "TILED")) tiled_technique = 1;
                else if (!strcmp(tok, "FSR")) {
                    fsr_technique = 1;
                    hlsl_flag = 1;
                    technique_caps[t] |= 0x18;
                } else if (!strcmp(tok, "MULTITEXTURE")) technique_caps[t] |= 2;
                else if (!strcmp(tok, "DOT3")) technique_caps[t] |= 1;
                else if (!strcmp(tok, "SHADERS")) technique_caps[t] |= 4;
                else if (!strcmp(tok, "MODEL2X") || !strcmp(tok, "MODEL3") || !strcmp(tok, "MODEL3NOFLOW")) {
                    if (!(technique_caps[t] & 8)) technique_caps[t] |= 0x18;
                }
            }
            // GLSL: every technique is a model-3 technique.
            if (glsl) {
                // Assigns instead of adding, so demands gathered from the keywords are dropped and
                // only the model-3 demand remains for GLSL.
                technique_caps[t] = 0x18;
                high_level_flag = hlsl_flag = 1;
                set_high_names();
            }
            technique_count = t + 1;
        } else if (!strncmp(tok, "[PASS", 5) && tok[5] >= '0' && tok[5] <= '3' && !strcmp(tok + 6, "]")) {
            pass = tok[5] - '0';
        } else if (!strcmp(tok, "[VERTEXFORMAT]")) {
            // A new [VERTEXFORMAT] replaces the earlier format. XYZ NORMAL TEX0 gives 0x4 | 0x8 |
            // 0x40 = 0x4C, and words that are not in the table are ignored.
            gathered = 0;
            for (;;) {
                int kr = read_token(text, &pos, tok, &start);
                if (kr == TOKEN_END) break;
                if (kr == TOKEN_LONG) return fail(tok);
                keyword(tok);
                if (tok[0] == '[') {
                    pos = start;
                    break;
                }
                for (int i = 0; i < 11; i++)
                    if (!strcmp(tok, FORMAT_WORDS[i])) {
                        gathered |= FORMAT_BITS[i];
                        if (FORMAT_BITS[i] == 0x8000) skinned_format = 1;
                        if (FORMAT_BITS[i] == 0x20000) morph_format = 1;
                    }
            }
            vertex_format = gathered;
            format_given = true;
        } else if (!strcmp(tok, "[DEFINES]")) {
            // Declarations without a preceding format get 0x4C, the same as XYZ NORMAL TEX0.
            if (!format_given) vertex_format = gathered = 0x4C;
            for (;;) {
                int kr = read_token(text, &pos, tok, &start);
                if (kr == TOKEN_END) break;
                if (kr == TOKEN_LONG) return fail(tok);
                keyword(tok);
                // A token of carriage returns alone (lines ended by CR LF) is no keyword.
                if (!tok[0]) continue;
                if (tok[0] == '[') {
                    pos = start;
                    break;
                }
                // A declaration runs to its semicolon, not to the end of a line, and may be split
                // over several lines. The length limit is measured before whitespace is removed,
                // so spaces count towards it.
                const char* semi = strchr(text + pos, ';');
                if (!semi || semi - (text + pos) > VP_TOKEN_MAX) return fail_here(start, tok);
                std::string body;
                // Removing all whitespace lets "a [ 3 ]" and "a[3]" reach read_declaration as the
                // same text.
                for (const char* c = text + pos; c < semi; c++)
                    if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') body += *c;
                pos = (int)(semi - text) + 1;
                if (!read_declaration(this, tok, body.c_str())) {
                    mark(start);
                    free(text);
                    return false;
                }
            }
        } else if (!strcmp(tok, "[FUNCTIONS]") || !strcmp(tok, "[PSFUNCTIONS]")) {
            int kind = tok[1] == 'F' ? VP_SECTION_FUNCTIONS : VP_SECTION_PSFUNCTIONS;
            char* fns = str_get_scriptfns(text, &pos);
            // The flags are tested before the null result, so an error already recorded keeps its
            // own kind and only an unexplained null is reported as a braces error.
            if (condition_error || syntax_error) {
                free(fns);
                free(text);
                return false;
            }
            if (!fns) {
                braces_error = 1;
                free(text);
                return false;
            }
            // A repeated section for the same technique and pass replaces the earlier one, whose
            // text must be freed first.
            free(sections[kind][tech][pass]);
            sections[kind][tech][pass] = fns;
        } else if (!strcmp(tok, "[MACROS]")) {
            char* m = str_get_scriptm(text, &pos);
            if (!m) {
                free(text);
                return false;
            }
            bool ok = Translate_Macros(m);
            free(m);
            if (!ok) {
                free(text);
                return false;
            }
        } else if (!strcmp(tok, "[RENDER_STATE]")) {
            // RS is a working copy shared by all passes. Without the reset, states set for one
            // pass would carry over into the next [RENDER_STATE].
            RS_Reset(&RS);
            if (!str_get_RS(text, &pos, this)) {
                vp_copy(render_state_error_text, sizeof(render_state_error_text), s_tmp_error);
                // The error position is an offset into the prepared text, so it has to be turned
                // into a source line before that text is freed.
                mark(s_tmp_error_at);
                render_state_error = 1;
                free(text);
                return false;
            }
            pass_states[tech][pass] = RS;
            pass_state_given[tech][pass] = 1;
        } else if (!strcmp(tok, "[END]")) {
        } else {
            int kind = -1;
            for (int i = 0; i < 12; i++)
                if (!strcmp(tok, CODE_HEADERS[i])) kind = i;
            if (kind < 0) return fail_here(start, tok);
            char* code = str_get_script(text, &pos);
            if (condition_error || syntax_error || !code) {
                free(code);
                free(text);
                return false;
            }
            free(sections[kind][tech][pass]);
            sections[kind][tech][pass] = code;
        }
    }
    free(text);

    // 5. Predefined names (the first pass is pass 0 of technique 0).
    const vpRenderState& first = pass_states[0][0];
    // Appends a library function behind the pixel functions of technique 0, pass 0. The joined
    // string is built before the old section is freed, because it copies from it; a section that
    // does not exist counts as empty text.
    auto add_library_function = [&](const char* fn) {
        int p = 0;
        char* prepared = str_get_scriptfns(fn, &p);
        if (!prepared) return false;
        std::string joined = std::string(sections[VP_SECTION_PSFUNCTIONS][0][0] ? sections[VP_SECTION_PSFUNCTIONS][0][0] : "") + prepared;
        free(prepared);
        free(sections[VP_SECTION_PSFUNCTIONS][0][0]);
        sections[VP_SECTION_PSFUNCTIONS][0][0] = heap(joined);
        return true;
    };
    // A variable alpha reference has no value in the effect, so a pixel vector is declared through
    // which it can be supplied.
    if (first.ALPHAREF == RS_VARIABLE && !new_psvector(heap("REFALPHA"))) return false;
    if (tiled_technique && first.textures[0]) {
        if (!new_psvector(heap("SIZEDESTZ"))) return false;
        // With sharpening enabled for slot 0, TiledSample0 is left out and FSRSample0 is added
        // below instead.
        if (!sharpen_slot_enabled[0] && !add_library_function(TILED_SAMPLE0)) return false;
    }
    if (sharpen_slot_enabled[0] && first.textures[0]) {
        if (!new_psvector(heap("SIZEDEST0")) || !add_library_function(FSR_SAMPLE0)) return false;
    }
    if (sharpen_slot_enabled[1] && first.textures[1]) {
        if (!new_psvector(heap("SIZEDEST1")) || !add_library_function(FSR_SAMPLE1)) return false;
    }
    const float pi = 3.14159265358979f;
    // The last three rows hold series coefficients: 1/3!, 1/5! and 1/7! as for sine, 1/3, 2/15 and
    // 17/315 as for tangent, and -1/3, 1/5 and -1/7 as for arctangent.
    const float trigo[5][4] = {{pi, 1.0f / (2.0f * pi), 2.0f * pi, 1.5f * pi},
                               {0.0f, pi / 2.0f, 1.0f, pi},
                               {1.0f / 6.0f, 1.0f / 120.0f, 1.0f / 5040.0f, 0.5f},
                               {1.0f / 3.0f, 2.0f / 15.0f, 17.0f / 315.0f, 0.1f},
                               {-1.0f / 3.0f, 0.2f, -1.0f / 7.0f, 0.25f}};
    const char* trigo_names[5] = {"trigo_mod", "trigo_cst", "trigo_cst2", "trigo_cst3", "trigo_cst4"};
    for (int i = 0; i < 5; i++) {
        // These constants are entered for every effect that gets this far, whether or not its code
        // uses them, and reading fails if one is refused.
        if (!new_constant(heap(trigo_names[i]), 2)) return false;
        set_translate_constant(trigo_names[i], heap(format4(trigo[i])));
    }

    // 6. Technique choice.
    chosen_technique = -1;
    for (int t = 0; t < technique_count && chosen_technique < 0; t++) {
        int caps = technique_caps[t];
        // The first technique whose demands are all met wins, so effects should list the most
        // demanding first. Caps of 0x1C need both 0x40000 and 0x2000; with 0x2000 alone the
        // technique is passed over. One without demands always fits and hides those after it.
        bool ok = (!(caps & 8) || (flags & 0x40000)) && (!(caps & 4) || (flags & 0x2000)) &&
                  (!(caps & 2) || (flags & 0x800)) && (!(caps & 1) || (flags & 0x1000));
        if (ok) chosen_technique = t;
    }
    // Finding no usable technique is not a syntax error: the call can return true with
    // chosen_technique at -1 and no declaration lines written. The caller has to check for that.
    if (chosen_technique < 0) return !syntax_error;
    int caps = technique_caps[chosen_technique];
    has_pixel_program = (caps & 4) ? 1 : 0;
    if (glsl) {
        high_level_flag = 1;
        if (caps & 0x10) hlsl_flag = 1;
    } else {
        // The other dialects: the technique's model keyword, or the caller's bits, choose the
        // high-level forms (documented with VP_FLAG_HIGH_LEVEL and VP_FLAG_LOW_LEVEL).
        bool high = (caps & 0x10) || (flags & VP_FLAG_HIGH_LEVEL) || metal_target;
        // The low-level bit is applied last, so it overrides the technique's keyword, the caller's
        // high-level bit and the Metal target alike.
        if (flags & VP_FLAG_LOW_LEVEL) high = false;
        hlsl_flag = target_family == 0 && high ? 1 : 0;
        high_level_flag = target_family == 0 && (high || ((caps & 8) && !(flags & VP_FLAG_LOW_LEVEL))) ? 1 : 0;
        // The names are set again because the pre-scan looked at every technique and may have
        // switched to r31 for one that was not chosen.
        if (hlsl_flag || high_level_flag) set_high_names();
        else {
            snprintf(RIF, 8, "r11");
            snprintf(RIFTMP, 8, "r10");
            snprintf(RIFTMP2, 8, "r9");
        }
        if (target_family == 1) arb_declarations();
        // Every dialect but GLSL leaves here, so the lines below can be written in GLSL without
        // further tests.
        return !syntax_error;
    }

    // 7. Declaration lines.
    char line[1200];
    for (int i = 0; i < VP_TEXTURES; i++)
        if (vertex_texture_names[i]) {
            snprintf(line, sizeof(line), "uniform sampler2D %s;", vertex_texture_names[i]);
            AddInst2(&vertex_global_lines, line);
        }
    for (int i = 0; i < constant_slot_count; i++) {
        if (!constant_names[i]) continue;
        // The low 16 bits hold the kind and the high bits the array length, zero for a single
        // value. A vector array of 3 is 0x30002.
        int kind = constant_kinds[i] & 0xFFFF, count = constant_kinds[i] >> 16;
        // A constant with a value is tested first and becomes a GLSL const, so it is fixed in the
        // shader text and cannot be set as a uniform.
        if (constant_values[i]) snprintf(line, sizeof(line), "const vec4 %s = vec4( %s );", constant_names[i], constant_values[i]);
        // GLSL without a version line has no unsigned integers: a DWORD is an int uniform.
        else if (kind == 3) snprintf(line, sizeof(line), "uniform int %s;", constant_names[i]);
        else if (kind == 2 && count) snprintf(line, sizeof(line), "uniform vec4 %s[%d];", constant_names[i], count);
        else if (kind == 2) snprintf(line, sizeof(line), "uniform vec4 %s;", constant_names[i]);
        else if (kind == 1 && count) snprintf(line, sizeof(line), "uniform mat4 %s[%d];", constant_names[i], count);
        else if (kind == 1) snprintf(line, sizeof(line), "uniform mat4 %s;", constant_names[i]);
        else continue;
        AddInst2(&vertex_global_lines, line);
    }
    for (int i = 0; i < VP_TEXTURES; i++)
        if (texture_names[i]) {
            snprintf(line, sizeof(line), "uniform sampler2D %s;", texture_names[i]);
            AddInst2(&pixel_global_lines, line);
        }
    for (int i = 0; i < pixel_constant_count; i++) {
        // Kind 1 is written as a vec4 and any other kind as a mat4. The stored text already holds
        // comma-separated numbers and goes between the parentheses unchanged.
        snprintf(line, sizeof(line), pixel_constant_kinds[i] == 1 ? "vec4 %s = vec4 ( %s );" : "mat4 %s = mat4 ( %s );",
                 pixel_constant_names[i], pixel_constant_values[i] ? pixel_constant_values[i] : "");
        AddInst2(&pixel_global_lines, line);
    }
    for (int i = 0; i < ps_vector_count; i++) {
        snprintf(line, sizeof(line), "uniform vec4 %s;", ps_vector_names[i]);
        AddInst2(&pixel_global_lines, line);
    }
    for (int i = 0; i < ps_matrix_count; i++) {
        snprintf(line, sizeof(line), "uniform mat4 %s;", ps_matrix_names[i]);
        AddInst2(&pixel_global_lines, line);
    }
    return !syntax_error;
}

// ---------------------------------------------------------------------------------------------
// ARB program declarations

void CVertexProgram::arb_declarations() {
    char line[1200];
    for (int i = 0; i < constant_slot_count; i++) {
        if (!constant_names[i]) continue;
        int kind = constant_kinds[i] & 0xFFFF, count = constant_kinds[i] >> 16;
        // Counts registers of four floats: a matrix takes 4, so a matrix array of 3 takes 12. A
        // vector array of 1 gives 1 and is declared like a plain vector.
        int rows = (kind == 1 ? 4 : 1) * (count ? count : 1);
        if (constant_values[i]) snprintf(line, sizeof(line), "PARAM %s = { %s };", constant_names[i], constant_values[i]);
        else if (rows > 1) snprintf(line, sizeof(line), "PARAM %s[%d] = { program.env[%d..%d] };", constant_names[i], rows, i, i + rows - 1);
        else snprintf(line, sizeof(line), "PARAM %s = program.env[%d];", constant_names[i], i);
        AddInst2(&vertex_global_lines, line);
    }
    // Pixel constants with values, then the vectors and matrices the application sets, each on
    // the next local parameters of the fragment program.
    int env = 0;
    for (int i = 0; i < pixel_constant_count; i++) {
        if (!pixel_constant_names[i] || !pixel_constant_values[i]) continue;
        snprintf(line, sizeof(line), "PARAM %s = { %s };", pixel_constant_names[i], pixel_constant_values[i]);
        AddInst2(&pixel_global_lines, line);
    }
    for (int i = 0; i < ps_vector_count; i++) {
        snprintf(line, sizeof(line), "PARAM %s = program.env[%d];", ps_vector_names[i], env++);
        AddInst2(&pixel_global_lines, line);
    }
    for (int i = 0; i < ps_matrix_count; i++) {
        snprintf(line, sizeof(line), "PARAM %s[4] = { program.env[%d..%d] };", ps_matrix_names[i], env, env + 3);
        env += 4;
        AddInst2(&pixel_global_lines, line);
    }
}
