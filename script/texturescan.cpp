#include "script/texturescan.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "script/reader_script.h"
#include "script/virtualtextfile.h"

int32_t tab_textures_used_in_script[SCRIPT_TEXTURE_FLAGS];
FnInSearch fn_in_search[FN_IN_SEARCH_ROWS];
int n_fn_in_search = 0;

namespace {

// One scan at a time: the flags, the search table and the reader are process-wide.
std::mutex scanLock;

constexpr int LINE = 256;

const char* const FIRST_ARGUMENT_A[] = {
    "QuadNA", "QuadZ", "Quad", "QuadBlendZ", "QuadBlendZNoMapNoTex", "QuadBlendColor", "QuadBlendColorZ",
    "QuadRotBlendColorZ", "QuadRotBlendColor", "QuadRotBlendColorMZ", "QuadRotBlendColorM", "QuadBlend", "quadNA",
    "quadZ", "quad", "quadBlendColor", "quadBlendZNoMapNoTex", "quadBlendColorZ", "quadRotBlendColorZ",
    "quadRotBlendColor", "quadRotBlendColorMZ", "quadRotBlendColorM", "quadBlendZ", "quadBlend", "setBackground"};
const char* const LAST_ARGUMENT_A[] = {"setTexture", "setShaderTexture"};
const char* const FIRST_ARGUMENT_B[] = {"setEnviroPrecalc"};
const char* const LAST_ARGUMENT_B[] = {"setAddedEnvTexture", "thunderSet", "thunderNew", "petalsAddFireLapse",
                                       "petalsAddFireChaos", "petalsAddFireBlend", "petalsAddFire", "petalsAddFixed",
                                       "petalsAddParticuleBlend", "petalsAddParticule", "petalsAddGroove",
                                       "petalsAddClouds", "petalsAddImpostors"};
const char* const FIRST_ARGUMENT_C[] = {
    "setVolumetricFogNoErase", "setVolumetricFog", "quickballSetSprite", "quickballDraw", "quickballSmokeDraw",
    "quickballCloudDraw", "quickballOwnerDraw", "peekBump", "peekR", "peekG", "peekB", "peekA", "pokeBump", "pokeR",
    "pokeG", "pokeB", "pokeA", "pokeRGBA", "pokeRGB", "getTextureX", "getTextureY", "getBumpX", "getBumpY"};

// Cuts a line or statement at its comment: the first '#' outside quotes, then a "//".
void cutComments(char* s) {
    int h = RSS.rs_str_char_gui(s, '#');
    if (h >= 0) s[h] = 0;
    int slash = RSS.rs_str_char_gui(s, '/');
    if (slash >= 0 && s[slash + 1] == '/') s[slash] = 0;
}

}  // namespace

void init_fn_in_search() { n_fn_in_search = 0; }

int add_fn_in_search(const char* name, int position) {
    if (n_fn_in_search >= FN_IN_SEARCH_ROWS) return n_fn_in_search;
    FnInSearch& r = fn_in_search[n_fn_in_search++];
    snprintf(r.name, sizeof(r.name), "%s", name);
    r.position = position;
    return n_fn_in_search;
}

int CheckNumber(const char* s) {
    int64_t v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9') return -1;
        if (v < 1000000000) v = v * 10 + (*s - '0');
    }
    return (int)v;
}

int get_fn_in_search(const char* statement) {
    char buf[1024];
    snprintf(buf, sizeof(buf), "%s", statement);
    int open = RSS.rs_str_char_fn_left(buf);
    if (open < 0) return -1;
    int from = open;
    auto word = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    while (from > 0 && word(buf[from - 1])) from--;
    if (from == open) return -1;
    std::string run(buf + from, (size_t)(open - from));
    for (int r = 0; r < n_fn_in_search; r++)
        if (run == fn_in_search[r].name) return r;
    return -1;
}

void CheckParametres(int position, const char* arguments) {
    if (!arguments) return;
    char buf[1024];
    snprintf(buf, sizeof(buf), "%s", arguments);
    RSS.rs_str_clean_gui(buf);
    if (!buf[0]) return;
    std::string rest = buf, piece;
    int index = 0;
    for (;;) {
        int c = RSS.rs_str_char_prths_guil(rest.c_str(), ',');
        piece = c < 0 ? rest : rest.substr(0, (size_t)c);
        bool last = c < 0;
        if (index == position || (position == FN_IN_SEARCH_LAST && last)) break;
        if (last) return;  // fewer arguments than the position
        rest = rest.substr((size_t)c + 1);
        index++;
    }
    int n = CheckNumber(piece.c_str());
    if (n >= 0 && n < SCRIPT_TEXTURE_FLAGS) tab_textures_used_in_script[n] = 1;
}

bool CheckStructureFromFile(VirtualTextFile* file) {
    char line[LINE];
    line[0] = 0;
    while (!file->End()) {
        file->GetS(line, LINE);
        if (RSS.rs_str_is_begin(line)) break;
    }
    for (;;) {
        if (file->End() || RSS.rs_str_is_end(line)) return true;
        file->GetS(line, LINE);
        cutComments(line);
    }
}

namespace {

// Marks the textures of one statement's calls of the searched built-ins.
void checkCalls(const char* s) {
    if (RSS.rs_str_char_gui(s, '(') < 0 || RSS.rs_str_test_operateur(s) != -1) return;
    int row = get_fn_in_search(s);
    if (row < 0) return;
    char call[LINE];
    snprintf(call, sizeof(call), "%s", s);
    int open = RSS.rs_str_char_fn_left(call);
    CheckParametres(fn_in_search[row].position, open < 0 ? nullptr : RSS.rs_str_return_parentheses(call + open));
}

// The index in s of the brace that closes the function (depth counts the blocks open before s,
// and follows those s opens and closes), else -1.
int closingBrace(const char* s, int& depth) {
    bool dq = false, sq = false;
    for (int i = 0; s[i]; i++) {
        char c = s[i];
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        else if (!dq && !sq && c == '{') depth++;
        else if (!dq && !sq && c == '}' && depth-- == 0) return i;
    }
    return -1;
}

// The raw position of the function's closing brace in the text of the statement just read (from
// its mark to the cursor; line comments skipped as the statement's text skips them), else -1.
int rawClosingBrace(const VirtualTextFile* file, int depth) {
    bool dq = false, sq = false;
    for (int i = file->markPosition; i < file->position && i < file->size; i++) {
        char c = file->data[i];
        if (!dq && !sq && (c == '#' || (c == '/' && i + 1 < file->size && file->data[i + 1] == '/'))) {
            while (i + 1 < file->position && file->data[i + 1] != '\r' && file->data[i + 1] != '\n') i++;
            continue;
        }
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        else if (!dq && !sq && c == '{') depth++;
        else if (!dq && !sq && c == '}' && depth-- == 0) return i;
    }
    return -1;
}

}  // namespace

void CheckFonctionFromFile(VirtualTextFile* file) {
    // The body starts just after its opening brace, on the header's line or a later one: the
    // statements on the brace's line are the body's own ("void f() { Quad(1, 0); }").
    file->ToMark();
    char line[LINE];
    for (;;) {
        if (file->End()) return;
        file->SetMark();
        line[0] = 0;
        file->GetS(line, LINE);
        cutComments(line);
        int brace = RSS.rs_str_char_gui(line, '{');
        if (brace >= 0) {
            file->ToMark();
            file->position += brace + 1;
            break;
        }
    }
    int depth = 0;
    char s[LINE];
    while (!file->End()) {
        RSS.rs_next(file, ';', s, LINE);
        s[LINE - 1] = 0;
        cutComments(s);
        const int before = depth;
        const int close = closingBrace(s, depth);
        if (close >= 0) {
            // The function ends at its brace: what follows it on its line is the program's again.
            s[close] = 0;
            const int raw = rawClosingBrace(file, before);
            if (raw < 0) return;
            file->ToMark();
            while (file->position <= raw && !file->End()) file->ReadChar();
        }
        if ((s[0] && RSS.BadUseFunction(s) != 0) || RSScript::IsAFonctionDefined(s)) return;
        if (!RSScript::Definition(s)) {
            // the statements a block's braces part on one line ("if (a) { Quad(1, 0); }")
            std::string text = s;
            size_t from = 0;
            bool dq = false, sq = false;
            for (size_t i = 0; i <= text.size(); i++) {
                const char c = i < text.size() ? text[i] : 0;
                if (c == '"' && !sq) dq = !dq;
                else if (c == '\'' && !dq) sq = !sq;
                else if (!c || (!dq && !sq && (c == '{' || c == '}'))) {
                    checkCalls(text.substr(from, i - from).c_str());
                    from = i + 1;
                }
            }
        }
        if (close >= 0) return;
    }
}

void CheckScriptTextures(VirtualTextFile* file) {
    memset(tab_textures_used_in_script, 0, sizeof(tab_textures_used_in_script));
    char previous[LINE];
    previous[0] = 0;
    while (!file->End()) {
        file->GetS(previous, LINE);
        if (RSS.rs_str_is_begin(previous)) break;
    }
    char line[LINE];
    while (!file->End() && !RSS.rs_str_is_end(previous)) {
        file->SetMark();
        file->GetS(line, LINE);
        cutComments(line);
        memcpy(previous, line, sizeof(line));
        if (line[0] && RSS.BadUseFunction(line) != 0) return;
        // a line with a parenthesis is a function's header unless a declaration's '=' comes first
        // ("int n = (5);"): the declarations in a one-line body ("void f() { int i; }") are the body's
        const int paren = RSS.rs_str_char_gui(line, '('), eq = RSS.rs_str_char_gui(line, '=');
        const bool header = paren >= 0 && !(eq >= 0 && eq < paren);
        if (!header && RSScript::Definition(line)) {
            previous[0] = 0;
            continue;
        }
        if (RSS.rs_str_match(line, "struct")) {
            if (RSS.rs_str_char_gui(line, ';') < 0) CheckStructureFromFile(file);
            continue;
        }
        if (RSS.rs_str_char_gui(line, '(') >= 0 && RSS.rs_str_return_ptr_left_char(line, '(') >= 0) {
            CheckFonctionFromFile(file);
            // the function took its closing brace, on this line or a later one
            previous[0] = 0;
        }
    }
}

void ParseScriptForTextureUsage(const char* script) {
    std::lock_guard<std::mutex> hold(scanLock);
    init_fn_in_search();
    for (const char* n : FIRST_ARGUMENT_A) add_fn_in_search(n, 0);
    for (const char* n : LAST_ARGUMENT_A) add_fn_in_search(n, FN_IN_SEARCH_LAST);
    for (const char* n : FIRST_ARGUMENT_B) add_fn_in_search(n, 0);
    for (const char* n : LAST_ARGUMENT_B) add_fn_in_search(n, FN_IN_SEARCH_LAST);
    for (const char* n : FIRST_ARGUMENT_C) add_fn_in_search(n, 0);
    std::string text = "{\n" + std::string(script ? script : "") + "\n}\n";
    VirtualTextFile f;
    f.Mem(text.c_str());
    CheckScriptTextures(&f);
    f.Free();
}
