// User functions of [FUNCTIONS] and [PSFUNCTIONS] sections: cutting a prepared section text into
// Macro records, with the type codes of parameters and results; argument lists.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/vertexprogram.h"

namespace {

// Turns the prepared text of a function section into table records that hold a name, type codes,
// parameter names and a body. A brace counter finds the end of each header and body; the header is
// split at its parenthesis, and both halves pass through the converters, which read the type words
// and cut them off in place. A type word is found by substring search, so the order of the word
// tables and tests decides between overlapping words. The vertex and pixel sections share one
// parser and append to their own table. Two helpers at the end split argument lists and shorten a
// call for display.
struct TypeWord {
    const char* word;
    int code;
};

// Return types: later matches win.
const TypeWord RETURN_WORDS[] = {{"float", 1}, {"vector2", 2}, {"vector3", 3}, {"float2", 2},
                                 {"float3", 3}, {"float4", 4}, {"vec2", 2},    {"vec3", 3}};

// Parameter types: later matches win, so "iovec4" (8) beats the "vec4" (4) it contains.
const TypeWord PARAMETER_WORDS[] = {
    {"float", 1},    {"vector2", 2},   {"vector3", 3},   {"vector4", 4},   {"float2", 2},
    {"float3", 3},   {"float4", 4},    {"vec2", 2},      {"vec3", 3},      {"vec4", 4},
    {"iofloat", 5},  {"iofloat2", 6},  {"iofloat3", 7},  {"iofloat4", 8},  {"iovector2", 6},
    {"iovector3", 7}, {"iovector4", 8}, {"iovec2", 6},    {"iovec3", 7},    {"iovec4", 8}};

bool has(const char* s, const char* w) { return strstr(s, w) != nullptr; }

}  // namespace

// Gives the length of the type word to cut from the front of a text, 0 without one. Later tests
// overwrite earlier ones, so longer words must come later: "iovec4pos" first gives 4 for "vec4",
// then 6 for "iovec4". The search covers the whole text, but the caller cuts from its start, so
// the type must stand first.
int startname(const char* text) {
    int n = 0;
    if (has(text, "float")) n = 5;
    if (has(text, "float2") || has(text, "float3") || has(text, "float4")) n = 6;
    if (has(text, "vector2") || has(text, "vector3") || has(text, "vector4")) n = 7;
    if (has(text, "vec2") || has(text, "vec3") || has(text, "vec4")) n = 4;
    if (has(text, "iofloat")) n = 7;
    if (has(text, "iofloat2") || has(text, "iofloat3") || has(text, "iofloat4")) n = 8;
    if (has(text, "iovector2") || has(text, "iovector3") || has(text, "iovector4")) n = 9;
    if (has(text, "iovec2") || has(text, "iovec3") || has(text, "iovec4")) n = 6;
    return n;
}

// Code 4 is the default, which is how "vec4", "vector4" and a header without a type word get it.
// "float3tint" matches "float" (1), then "float3" (3), and leaves "tint" in the caller's buffer.
void CVP_CnvRet(Macro* entry, char* header) {
    entry->return_type = 4;
    if (!header[0]) return;
    for (const TypeWord& t : RETURN_WORDS)
        if (has(header, t.word)) entry->return_type = t.code;
    int skip = startname(header);
    int len = (int)strlen(header);
    if (skip > len) skip = len;
    memmove(header, header + skip, len - skip + 1);
}

// Rewrites the list in place as bare names and stores one code per parameter: "float2uv,vec4pos"
// becomes "uv,pos" with codes 2 and 4. The result is at most as long as the input, so it fits the
// same buffer. A parameter without a type word gets code 0.
bool CVP_CnvDef(Macro* entry, char* list) {
    std::string names;
    int count = 0;
    const char* p = list;
    while (*p) {
        const char* comma = strchr(p, ',');
        size_t n = comma ? (size_t)(comma - p) : strlen(p);
        if (n > (size_t)VP_TOKEN_MAX) break;
        // The record has room for four parameters; a fifth would overwrite the result type.
        if (count == 4) return false;
        std::string param(p, n);
        int code = 0;
        for (const TypeWord& t : PARAMETER_WORDS)
            if (has(param.c_str(), t.word)) code = t.code;
        entry->parameter_types[count] = code;
        size_t skip = startname(param.c_str());
        if (skip > param.size()) skip = param.size();
        if (count) names += ",";
        names += param.substr(skip);
        count++;
        if (!comma) break;
        p = comma + 1;
    }
    if (names.size() > (size_t)VP_NAME_MAX) return false;
    memcpy(list, names.c_str(), names.size() + 1);
    return true;
}

// Adds the entries of a prepared function section to a table.
static bool parse_functions(CVertexProgram* vp, const char* text, Macro* table, int32_t* count) {
    if (!text) return true;
    int depth = 0, entry_start = 0, body_start = 0;
    Macro* entry = nullptr;
    int n = (int)strlen(text);
    for (int i = 0; i < n; i++) {
        char c = text[i];
        if (c == '{') {
            if (depth == 0) {
                std::string header(text + entry_start, i - entry_start);
                if (*count >= VP_FUNCTIONS || header.size() > (size_t)VP_NAME_MAX ||
                    header.find('(') == std::string::npos) {
                    vp->fail_at(*count >= VP_FUNCTIONS ? "more than 24 functions" : header.substr(0, 200).c_str());
                    return false;
                }
                entry = &table[(*count)++];
                // CVP_CnvDef writes codes just for the parameters it finds, so the rest must
                // already be 0.
                memset(entry->parameter_types, 0, sizeof(entry->parameter_types));
                memset(entry->parameter_registers, 0, sizeof(entry->parameter_registers));
                entry->body[0] = 0;
                vp_copy(entry->declaration, sizeof(entry->declaration), header.c_str());
                size_t open = header.find('(');
                char part[1024];
                vp_copy(part, sizeof(part), header.substr(0, open).c_str());
                CVP_CnvRet(entry, part);
                vp_copy(entry->name, sizeof(entry->name), part);
                std::string params = header.substr(open + 1);
                size_t close = params.find(')');
                if (close != std::string::npos) params = params.substr(0, close);
                vp_copy(part, sizeof(part), params.c_str());
                // The buffer held the name until now; the name had to be copied to the entry
                // before this reuse.
                if (!CVP_CnvDef(entry, part)) {
                    vp->fail_at(entry->declaration);
                    return false;
                }
                vp_copy(entry->parameters, sizeof(entry->parameters), part);
                body_start = i + 1;
            }
            depth++;
        } else if (c == '}' && depth > 0) {
            if (depth == 1) {
                if (i - body_start > VP_BODY_MAX) {
                    vp->fail_at(entry->declaration);
                    return false;
                }
                memcpy(entry->body, text + body_start, i - body_start);
                entry->body[i - body_start] = 0;
                for (char* b = entry->body; *b; b++)
                    if (*b == ';') *b = '\n';
                entry = nullptr;
                i++;  // the character after the closing brace belongs to no entry
                // With "}" at 40 and ";" at 41, the next header starts at 42.
                entry_start = i + 1;
            }
            depth--;
        }
    }
    if (entry) {  // a function whose closing brace never came
        vp->fail_at(entry->declaration);
        return false;
    }
    return true;
}

// The count is not reset here, so a further call appends after the entries already present. Null
// text adds nothing and succeeds.
bool CVertexProgram::parse_script_vs_functions(const char* text) {
    return parse_functions(this, text, vs_functions, &vs_function_count);
}

bool CVertexProgram::parse_script_ps_functions(const char* text) {
    return parse_functions(this, text, ps_functions, &ps_function_count);
}

// Commas inside parentheses do not split: "f(a,b),c" gives "f(a,b)" and "c". An empty piece before
// a comma is kept. More than max pieces, or a piece of 64 characters up to VP_TOKEN_MAX, gives -1;
// a longer one ends the list with the pieces found so far.
int multiple_argument_parse_virg(const char* text, char** out, int max) {
    int count = 0, depth = 0;
    const char* start = text;
    for (const char* p = text;; p++) {
        if (*p == 0 || (*p == ',' && depth <= 0)) {
            size_t n = p - start;
            if (*p == 0 && n == 0) break;  // a final comma adds no empty piece
            if (n > (size_t)VP_TOKEN_MAX) break;
            if (n > 63 || count >= max) return -1;
            out[count++] = vp_string(std::string(start, n).c_str());
            if (*p == 0) break;
            start = p + 1;
            continue;
        }
        if (*p == '(') depth++;
        else if (*p == ')') depth--;
    }
    return count;
}

// Turns "name(a,b)" into "name(...)". The result lives in a buffer of the calling thread and lasts
// until that thread's next call. The margin of 5 covers "...)" and its terminator; with a
// parenthesis nearer the end, or none, the copy is returned as it is.
char* suppressparameters(const char* text) {
    static thread_local char shortened[1024];
    vp_copy(shortened, sizeof(shortened), text);
    char* open = strchr(shortened, '(');
    if (open && open - shortened < (long)sizeof(shortened) - 5) strcpy(open + 1, "...)");
    return shortened;
}
