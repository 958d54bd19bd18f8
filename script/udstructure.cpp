/*
 * Reads the body of a script structure into a flat field table, with line helpers for cutting
 * comments, picking the declared word and splitting commas. ReadStructureFromFile pulls lines from
 * the text cursor and appends through NewData, which advances size, or NewDataStruct, which does
 * not. A structure used as a field type must already be in the program's table, because its fields
 * are copied on the spot. GetPtr and GetType then look fields up by name, dotted for nested
 * members. OptimizeStruct uses the same kind of cursor to find an indexed element assigned inside
 * a block.
 */
#include "script/udstructure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/debuglog.h"
#include "script/program.h"
#include "script/readerutil.h"
#include "script/virtualtextfile.h"

namespace {
// Longest character field; a longer one is refused.
constexpr int CHAR_FIELD_MAX = 1 << 20;
// Longest array field.
constexpr int ARRAY_FIELD_MAX = 1 << 20;
}  // namespace

// Each quote kind has its own flag, so a quote of one kind inside the other is plain text. In a
// "#" # the search for '#' gives 6. A quote character itself is never found.
int FirstOutsideLiterals(const char* s, char c) {
    bool dq = false, sq = false;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '"' && !sq) dq = !dq;
        else if (s[i] == '\'' && !dq) sq = !sq;
        else if (!dq && !sq && s[i] == c) return i;
    }
    return -1;
}

// Gives a zeroed block of 256 bytes that the caller frees. Text past 255 characters is cut, and a
// null source gives an empty text.
char* NewStatementText(const char* src) {
    char* t = (char*)calloc(256, 1);
    if (src) snprintf(t, 256, "%s", src);
    return t;
}

// Works in place. A mark inside a literal stays, and a lone '/' is kept as a division.
void CutLineComments(char* line) {
    int h = FirstOutsideLiterals(line, '#');
    if (h >= 0) line[h] = 0;
    int sl = FirstOutsideLiterals(line, '/');
    if (sl >= 0 && line[sl + 1] == '/') line[sl] = 0;
}

// Walks back from the last ';' to the nearest space, tab, '*' or '='. The line float x,y,z; gives
// x,y,z and int v[4]; gives v[4], brackets included, which the reader cuts off. Without a ';' the
// result is empty.
std::string LastWordBeforeSemicolon(const char* s) {
    const char* e = strrchr(s, ';');
    if (!e) return std::string();
    int end = (int)(e - s), i = end;
    while (i > 0 && !strchr(" *=\t", s[i - 1])) i--;
    std::string w(s + i);
    size_t semi = w.find(';');
    if (semi != std::string::npos) w.resize(semi);
    return w;
}

namespace {

// Empty pieces are kept: a,,b gives three and an empty text gives one, which lets the reader
// refuse a missing name.
std::vector<std::string> splitCommas(const std::string& w) {
    std::vector<std::string> r;
    size_t a = 0;
    for (;;) {
        size_t c = w.find(',', a);
        r.push_back(w.substr(a, c == std::string::npos ? std::string::npos : c - a));
        if (c == std::string::npos) break;
        a = c + 1;
    }
    return r;
}

char* dupName(const std::string& s) { return strdup(s.c_str()); }

}  // namespace

// Takes over fieldName and frees it when the table is full. The offset is the size before the
// field is added, so a character length must be a multiple of 4 to keep offsets in whole words. An
// int, 8 characters and a float get offsets 0, 1 and 3 and a size of 16.
void UDStructure::NewData(char* fieldName, int kind, int n) {
    if (nbFields >= STRUCT_FIELD_SLOTS) {
        free(fieldName);
        return;
    }
    int k = nbFields++;
    fieldNames[k] = fieldName;
    fieldKinds[k] = (unsigned char)kind;
    fieldOffsets[k] = size / 4;
    fieldExtents[k] = n;
    if (kind == FIELD_INT || kind == FIELD_FLOAT) size += 4;
    else if (kind == FIELD_CHAR) size += n;
    else if (kind == FIELD_INT_ARRAY || kind == FIELD_FLOAT_ARRAY) size += 4 * n;
}

// The size does not move, so a marker shares the offset of the first member appended after it. The
// kind is stored in one byte, which leaves room for slots 0 to 127.
void UDStructure::NewDataStruct(char* fieldName, int slot, int n) {
    if (nbFields >= STRUCT_FIELD_SLOTS) {
        free(fieldName);
        return;
    }
    int k = nbFields++;
    fieldNames[k] = fieldName;
    fieldKinds[k] = (unsigned char)(FIELD_NESTED + slot);
    fieldOffsets[k] = size / 4;
    fieldExtents[k] = n;
}

// With duplicate names the first field wins.
int UDStructure::GetPtr(const char* fieldName) const {
    for (int i = 0; i < nbFields; i++)
        if (fieldNames[i] && strcmp(fieldNames[i], fieldName) == 0) return i;
    return -1;
}

int UDStructure::GetType(const char* fieldName) const {
    int i = GetPtr(fieldName);
    return i < 0 ? -1 : fieldKinds[i];
}

// Kinds, offsets and extents keep their old values; resetting nbFields is what retires them.
// Nulling the pointers makes a second call harmless.
void UDStructure::Free() {
    free(name);
    name = nullptr;
    for (auto& f : fieldNames) {
        free(f);
        f = nullptr;
    }
    nbFields = 0;
    size = 0;
    program = nullptr;
}

// Fields are read from the line after the opening brace. When an error is reported, the fields
// appended so far stay in the slot until Free.
bool UDStructure::ReadStructureFromFile(const char* typeName, VirtualTextFile* file, Program* prog) {
    program = prog;
    free(name);
    name = strdup(typeName);
    RSScript& rs = *prog;
    char line[256];
    while (!file->End()) {
        line[0] = 0;
        file->GetS(line, sizeof(line));
        if (rs.rs_str_is_begin(line)) break;
    }
    auto fail = [&](const char* message, const char* detail) {
        AddDebug2(message, detail);
        return false;
    };
    bool closed = false;
    while (!file->End() && !closed) {
        line[0] = 0;
        file->GetS(line, sizeof(line));
        position_in_script_debug = file->lineCount - 1;
        CutLineComments(line);
        // Noted before the fields are parsed, so a declaration on the same line as the closing
        // brace is still read.
        closed = rs.rs_str_is_end(line);
        std::string detail(line);

        // nested structure fields
        for (int s = 0; s < prog->structureCount; s++) {
            UDStructure& t = prog->structures[s];
            // The slot being filled is passed over: copying its own fields would lengthen the list
            // while the loop walks it.
            if (!t.name || &t == this) continue;
            std::string pat = std::string(t.name) + " ";
            if (!strstr(line, pat.c_str())) continue;
            if (!strchr(line, ';')) return fail("field syntax error...", line);
            if (strchr(line, '[')) return fail("structure arrays not allowed...", line);
            for (std::string& n : splitCommas(LastWordBeforeSemicolon(line))) {
                std::vector<char> nb(n.begin(), n.end());
                nb.push_back(0);
                rs.rs_str_clean(nb.data());
                if (!nb[0]) return fail("field syntax error...", line);
                // Tested before each append, because NewData and NewDataStruct drop a field
                // silently when the table is full.
                if (nbFields >= STRUCT_FIELD_LIMIT) return fail("structures are limited to 256 fields and derivates...", line);
                NewDataStruct(strdup(nb.data()), s, t.nbFields);
                // The source is already flat, so one pass covers deeper nesting: if it holds v,
                // v.x, v.y and v.z, a field p gets p.v, p.v.x, p.v.y and p.v.z.
                for (int k = 0; k < t.nbFields; k++) {
                    int kind = t.fieldKinds[k];
                    if (kind == FIELD_CHAR) return fail("char Strings can not be subclassed...", line);
                    if (kind == FIELD_INT_ARRAY || kind == FIELD_FLOAT_ARRAY) return fail("arrays can not be subclassed...", line);
                    // Only the markers of slots 0 and 1 (vector and matrix) are carried over.
                    // Members behind a dropped marker are entries of their own and are still
                    // copied.
                    bool keep = kind == FIELD_INT || kind == FIELD_FLOAT || kind == FIELD_NESTED || kind == FIELD_NESTED + 1;
                    if (!keep) continue;
                    if (nbFields >= STRUCT_FIELD_LIMIT) return fail("structures are limited to 256 fields and derivates...", line);
                    std::string fn = std::string(nb.data()) + "." + t.fieldNames[k];
                    if (kind >= FIELD_NESTED) NewDataStruct(dupName(fn), kind - FIELD_NESTED, kind == FIELD_NESTED ? 3 : 16);
                    else NewData(dupName(fn), kind, t.fieldExtents[k]);
                }
            }
        }

        // character field
        if (strstr(line, "char ")) {
            if (!strchr(line, ';')) return fail("field syntax error...", line);
            const char* b = strchr(line, '[');
            if (!b) return fail("field syntax error only static chars allowed...", line);
            std::string w = LastWordBeforeSemicolon(line);
            size_t cut = w.find('[');
            if (cut != std::string::npos) w.resize(cut);
            int n = 0;
            // The length must be a literal number right after the bracket; a name there is
            // refused.
            if (sscanf(b + 1, "%d", &n) != 1 || n < 1 || n > CHAR_FIELD_MAX || w.empty())
                return fail("field syntax error only static chars allowed...", line);
            // Rounds up to whole words: 10 becomes 12, and 12 stays.
            n = (n + 3) & ~3;
            if (nbFields >= STRUCT_FIELD_LIMIT) return fail("structures are limited to 256 fields and derivates...", line);
            NewData(dupName(w), FIELD_CHAR, n);
        }

        // float and int fields
        for (int pass = 0; pass < 2; pass++) {
            const char* word = pass == 0 ? "float " : "int ";
            int scalar = pass == 0 ? FIELD_FLOAT : FIELD_INT;
            int array = pass == 0 ? FIELD_FLOAT_ARRAY : FIELD_INT_ARRAY;
            if (!strstr(line, word)) continue;
            if (!strchr(line, ';')) return fail("field syntax error...", line);
            std::string w = LastWordBeforeSemicolon(line);
            const char* b = strchr(line, '[');
            // A bracket makes the line a single array declaration; only scalar lines are split at
            // commas.
            if (b) {
                size_t cut = w.find('[');
                if (cut != std::string::npos) w.resize(cut);
                int n = 0;
                // The bound holds one array to 4 MB, so even 256 of them add up to 1 GB and fit
                // the signed 32-bit size.
                if (w.empty() || sscanf(b + 1, "%d", &n) != 1 || n < 1 || n > ARRAY_FIELD_MAX)
                    return fail("field syntax error...", line);
                if (nbFields >= STRUCT_FIELD_LIMIT) return fail("structures are limited to 256 fields and derivates...", line);
                NewData(dupName(w), array, n);
            } else {
                for (std::string& n : splitCommas(w)) {
                    if (n.empty()) return fail("field syntax error...", line);
                    if (nbFields >= STRUCT_FIELD_LIMIT) return fail("structures are limited to 256 fields and derivates...", line);
                    NewData(dupName(n), scalar, 1);
                }
            }
        }

        if (nbFields >= STRUCT_FIELD_LIMIT) return fail("structures are limited to 256 fields and derivates...", line);
    }
    return true;
}

// Looks for an assignment to an array element indexed by exactly the given text. With index i, the
// statement tab[i].x = 3; gives tab[i]. On a match the cursor stays after that line; otherwise it
// is put back and the result is null.
char* RSScript::OptimizeStruct(VirtualTextFile* file, const char* index) {
    int savedPos = file->position, savedLine = file->lineCount;
    char line[256];
    while (!file->End()) {
        line[0] = 0;
        file->GetS(line, sizeof(line));
        if (strchr(line, '{')) break;
    }
    while (!file->End()) {
        line[0] = 0;
        file->GetS(line, sizeof(line));
        CutLineComments(line);
        // The first '}' ends the search, but its own line is tested before the loop stops.
        bool last = strchr(line, '}') != nullptr;
        if (rs_str_test_operateur(line) >= 0) {
            char clean[256];
            snprintf(clean, sizeof(clean), "%s", line);
            rs_str_clean(clean);
            char* left = rs_str_return_operator_left(clean);
            char* dot = strchr(left, '.');
            if (dot) *dot = 0;
            bool ok = left[0] && strchr(left, '[') && !strpbrk(left, "=;()/+%-&|*");
            if (ok) {
                char* in = rs_str_return_crochets(left);
                ok = in && !isentier(in) && strcmp(in, index) == 0;
            }
            if (ok) {
                // The caller gets the shared result buffer, which a later match overwrites, so it
                // must not be freed.
                snprintf(resultText, RS_RESULT_SIZE, "%s", left);
                free(left);
                return resultText;
            }
            free(left);
        }
        if (last) break;
    }
    file->position = savedPos;
    file->lineCount = savedLine;
    return nullptr;
}
