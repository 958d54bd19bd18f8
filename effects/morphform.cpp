// Derived forms of the built-in texts: the morph form (two key positions and normals blended by
// "Interpolant") and the form with the normal reversed.
#include "effects/textparts.h"
#include "effects/texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Builds new effect texts by finding fixed markers in a source text and editing around them, so
// the markers' exact tabs and spaces matter. MorphForm and PlainForm edit a std::string copy, then
// hand it to KeepText, whose heap copy outlives that string. A text without its vertex format or
// normal line aborts the program.
static void ReplaceAll(std::string& s, const char* from, const char* to) {
    size_t n = strlen(from), m = strlen(to);
    // The search resumes after the inserted text, so a replacement containing the searched text is
    // not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + m)) s.replace(at, n, to);
}

const char* KeepText(const std::string& s) {
    char* p = static_cast<char*>(malloc(s.size() + 1));
    if (!p) {
        fprintf(stderr, "effects: out of memory while preparing the built-in effect texts\n");
        abort();
    }
    memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

std::string MorphFormText(const char* text) {
    std::string s = text;
    size_t format = s.find("[VERTEXFORMAT]\n");
    // 15 is the length of the header with its newline; only the line after it is replaced, keeping
    // its newline.
    size_t end = format == std::string::npos ? format : s.find('\n', format + 15);
    if (end == std::string::npos) {
        fprintf(stderr, "effects: a built-in text without its vertex format\n");
        abort();
    }
    s.replace(format + 15, end - (format + 15), "\tMORPH");
    size_t defines = s.find("[DEFINES]\n");
    if (defines != std::string::npos) s.insert(defines + 10, "\tVECTOR Interpolant;\n");
    ReplaceAll(s, "iPos *4 WORLD", "interpolate(iPos,iPos2,Interpolant,WORLD)");
    ReplaceAll(s, "iNorm *3 WORLD", "normal_interpolate(iNorm,iNorm2,Interpolant,WORLD)");
    return s;
}

const char* MorphForm(const char* text) { return KeepText(MorphFormText(text)); }

const char* PlainForm(const char* text) {
    std::string s = text;
    size_t at = s.find("\t\tN = ");
    size_t end = at == std::string::npos ? at : s.find('\n', at);
    if (end == std::string::npos) {
        fprintf(stderr, "effects: a built-in text without its normal\n");
        abort();
    }
    // Goes right after the first assignment of N, so later lines read the reversed normal.
    s.insert(end + 1, "\t\tN = -N;\n");
    return KeepText(s);
}
