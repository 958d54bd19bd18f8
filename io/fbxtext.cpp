// Text FBX scanning: value getters, extractors and the matrix reader (io/fbxtext.h).
#include "io/fbxtext.h"

#include "io/add2basic3d.h"

#include <cctype>
#include <cstring>

// Scans text FBX files one token, word or line at a time and hands back numbers, names, vectors
// and matrices. The number getters share Token and differ in what they skip and which characters
// count as numeric. Quoted text goes into one static buffer, fbx_str_sname, so a result must be
// copied before the next call that fills it. version2013 is set once a "*count" array has been
// met, and nothing here clears it.
bool version2013 = false;
char fbx_str_sname[FBX_SNAME] = {0};

namespace {

enum class Skip { Values, Keys };

bool Skipped(int c, Skip s) {
    if (s == Skip::Keys)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\t' || c == ' ' || c == ',';
    // The letter 'a' and the colon count as separators so that the "a:" in front of an array is
    // passed over.
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ':' || c == 'a';
}

bool Ends(int c) { return c == EOF || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ','; }

int SkipFrom(FILE* f, int c, Skip s) {
    while (c != EOF && Skipped(c, s)) c = std::fgetc(f);
    return c;
}

// One token; numeric lists the characters that make it a number.
bool Token(FILE* f, char* buf, size_t size, Skip s, const char* numeric) {
    if (size == 0) return false;
    int c = SkipFrom(f, std::fgetc(f), s);
    if (c == '*') {
        // "*count {" then "a:": the count is not used, the star marks the newer array syntax.
        version2013 = true;
        while (c != EOF && c != ':') c = std::fgetc(f);
        // The separators after the colon are skipped as usual (for key lists only tab, space
        // and comma: a line end there ends the token).
        c = std::fgetc(f);
        if (s == Skip::Keys)
            while (c == '\t' || c == ' ' || c == ',') c = std::fgetc(f);
        else
            c = SkipFrom(f, c, s);
    }
    size_t n = 0;
    bool number = false;
    while (!Ends(c)) {
        // Characters beyond the buffer are read but dropped, so the next call starts at the
        // following token and not in the middle of this one.
        if (n + 1 < size) {
            buf[n++] = (char)c;
            if (std::strchr(numeric, c)) number = true;
        }
        c = std::fgetc(f);
    }
    buf[n] = 0;
    return number;
}

// Keeps the part before the first comma, without quotes, tabs and line ends. "Model::Arm L" in
// quotes becomes Model::ArmL, or Model::Arm L with spaces kept. The result is never longer than
// the input, so it fits back in place.
void CleanConnection(char* text, bool keepSpaces) {
    char work[FBX_CNX];
    size_t n = 0;
    for (const char* p = text; *p && *p != ',' && n + 1 < sizeof work; ++p) {
        const char c = *p;
        if (c == '\t' || c == '\n' || c == '\r' || c == '"' || (c == ' ' && !keepSpaces)) continue;
        work[n++] = c;
    }
    work[n] = 0;
    std::memcpy(text, work, n + 1);
}

}  // namespace

bool float_get(FILE* f, char* buf, size_t size) { return Token(f, buf, size, Skip::Values, "0123456789-."); }
bool int_get(FILE* f, char* buf, size_t size) { return Token(f, buf, size, Skip::Values, "0123456789-"); }
bool float_get_AZ(FILE* f, char* buf, size_t size) { return Token(f, buf, size, Skip::Keys, "0123456789-."); }

bool FBXWord(FILE* f, char* buf, size_t size) {
    if (size == 0) return false;
    int c = std::fgetc(f);
    while (c != EOF && std::isspace(c)) c = std::fgetc(f);
    size_t n = 0;
    while (c != EOF && !std::isspace(c)) {
        if (n + 1 < size) buf[n++] = (char)c;
        c = std::fgetc(f);
    }
    // The white space that ended the word is put back, so the caller can still see a line end.
    if (c != EOF) std::ungetc(c, f);
    buf[n] = 0;
    return n > 0;
}

bool FBXReadMatrix(FILE* f, CMatrix& M) {
    char buf[1024];
    for (int i = 0; i < 16; ++i) {
        // Stops at the first token that is not a number, leaving the elements read so far in M.
        if (!float_get(f, buf, sizeof buf)) return false;
        std::sscanf(buf, "%f", &M.m[i / 4][i % 4]);
    }
    return true;
}

CVector FBXExtractVector(const char* line) {
    CVector v;
    v.Init(0, 0, 0);
    const char* comma = nullptr;
    const char* end = line + std::strlen(line);
    // Steps back over three commas from the end of the line, so earlier fields do not matter: for
    // "A+",1,2,3 it stops at the comma before 1. Fewer commas or unreadable numbers give a zero
    // vector.
    for (int found = 0; found < 3; ++found) {
        const char* p = end;
        while (p > line && p[-1] != ',') --p;
        if (p == line) return v;  // fewer than three commas
        comma = p - 1;
        end = comma;
    }
    float x = 0, y = 0, z = 0;
    if (std::sscanf(comma + 1, "%f,%f,%f", &x, &y, &z) == 3) v.Init(x, y, z);
    return v;
}

// Returns null when there is no complete pair of quotes, but an empty string for an empty pair.
char* str_return_guillemet(const char* text) {
    const char* open = std::strchr(text, '"');
    if (!open || !open[1]) return nullptr;
    const char* close = std::strchr(open + 1, '"');
    if (!close) return nullptr;
    size_t n = (size_t)(close - open - 1);
    if (n > FBX_SNAME - 1) n = FBX_SNAME - 1;
    std::memcpy(fbx_str_sname, open + 1, n);
    fbx_str_sname[n] = 0;
    return fbx_str_sname;
}

// Unlike str_return_guillemet this never returns null; a line without a quote gives an empty
// string. Neither search goes past a line end.
char* getfilename(FILE* f) {
    fbx_str_sname[0] = 0;
    int c = std::fgetc(f);
    while (c != EOF && c != '"' && c != '\n') c = std::fgetc(f);
    if (c != '"') return fbx_str_sname;
    size_t n = 0;
    for (c = std::fgetc(f); c != EOF && c != '"' && c != '\n'; c = std::fgetc(f))
        if (n + 1 < FBX_SNAME) fbx_str_sname[n++] = (char)c;
    fbx_str_sname[n] = 0;
    return fbx_str_sname;
}

void str_cleancnx(char* text) { CleanConnection(text, false); }
void str_cleancnx_cl(char* text) { CleanConnection(text, true); }

// Gives the offset just past the key, where its value begins: "Vertices:" at the start of the text
// returns 9. A missing key gives -1.
int str_cmp_match_ofs(const char* text, const char* key) {
    const char* at = std::strstr(text, key);
    return at ? (int)(at - text + std::strlen(key)) : -1;
}

BASIC3D_Mesh* ADDTOBASIC3D(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix M) {
    return ADD2BASIC3D(model, key, name, object, M);
}
