/*
 * Holds a script text in memory behind a reading cursor and rewrites object names in it. Mem
 * normalises a text already in memory, while Open loads a plain or packed file through
 * ReadScriptFile and keeps its text as it is. Both set mode 2, where position runs from 0 to size
 * and two extra bytes, a newline and a zero, follow the text; mode 1 reads a stream and mode 0 is
 * empty. GetS and ReadChar advance the cursor, and Replace edits only what lies after it.
 */
#include "script/virtualtextfile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/stream/lzcompress.h"

// An empty object has size 0 and so is at its end. A stream reports its end only after a read has
// run into it.
bool VirtualTextFile::End() const {
    if (mode == 1) return !stream || feof(stream);
    return position >= size;
}

// Lines are counted at '\r' because Mem writes each newline as "\r\n", which must count once. The
// result is 0 at the end and outside mode 2.
char VirtualTextFile::ReadChar() {
    if (mode != 2 || position >= size) return 0;
    char c = data[position++];
    if (c == '\r') lineCount++;
    return c;
}

// The mode decides who owns what, so it is reset only after the release. lineCount keeps its
// value.
void VirtualTextFile::Free() {
    if (mode == 2) free(data);
    else if (mode == 1 && stream) fclose(stream);
    data = nullptr;
    stream = nullptr;
    mode = 0;
    size = position = markPosition = 0;
}

// Turns each '\n' into "\r\n", drops block comments and changes '$' to a double quote outside
// literals and comments. Line comments are copied through.
void VirtualTextFile::Mem(const char* s) {
    size_t n = strlen(s);
    // The worst case is a text of newlines only, which doubles; the two extra bytes are the final
    // newline and zero. For a\nb the size becomes 4.
    char* out = (char*)malloc(2 * n + 2);
    enum { NONE, LINE, BLOCK } comment = NONE;
    bool dq = false, sq = false;
    size_t blockOpen = 0;  // index of the '/' that opened the block comment
    int32_t line = 0, blockLine = 0;
    size_t k = 0;
    for (size_t j = 0; j < n; j++) {
        char c = s[j];
        // a "*/" closes a block comment only when it follows the comment's own "/*"
        bool closes = comment == BLOCK && j >= 2 && j >= blockOpen + 4 && s[j - 2] == '*' && s[j - 1] == '/';
        // Newlines are written even inside a block comment, so line numbers still match the
        // source.
        if (c == '\n') {
            line++;
            out[k++] = '\r';
            out[k++] = '\n';
            if (comment == LINE) comment = NONE;
            else if (closes) comment = NONE;
            continue;
        }
        if (comment == NONE && !dq && !sq) {
            if (c == '/' && j + 1 < n && s[j + 1] == '*') {
                comment = BLOCK;
                blockOpen = j;
                blockLine = line;
                closes = false;
            } else if (c == '#' || (c == '/' && j + 1 < n && s[j + 1] == '/')) {
                comment = LINE;
            }
        }
        if (comment == BLOCK) {
            if (!closes) continue;
            comment = NONE;
        }
        if (comment == NONE) {
            // Quotes in a line comment are not counted, so an apostrophe there cannot open a
            // literal. A quote after a backslash leaves the state alone too.
            bool escaped = j > 0 && s[j - 1] == '\\';
            if (c == '\'' && !dq && !escaped) sq = !sq;
            else if (c == '"' && !sq && !escaped) dq = !dq;
        }
        out[k++] = (comment == NONE && !dq && !sq && c == '$') ? '"' : c;
    }
    const bool closedAtEnd = n >= 2 && n >= blockOpen + 4 && s[n - 2] == '*' && s[n - 1] == '/';
    openCommentLine = comment == BLOCK && !closedAtEnd ? blockLine : -1;
    out[k] = '\n';
    out[k + 1] = 0;
    mode = 2;
    data = out;
    size = (int32_t)k;
    sourceLength = (int32_t)n;
    position = 0;
    markPosition = 0;
}

// In memory a line ends at '\r', and the part that does not fit in dst is dropped rather than
// returned next time. At the end dst is left untouched while lineCount still rises, so callers
// empty their buffer before the call.
int VirtualTextFile::GetS(char* dst, int len) {
    if (mode == 2) {
        if (position < size) {
            int i = position, j = 0;
            while (i < size && data[i] != '\r') {
                if (j < len - 1) dst[j++] = data[i];
                i++;
            }
            if (len > 0) dst[j] = 0;
            if (i < size) i++;  // the carriage return
            while (i < size && data[i] == '\n') i++;
            position = i;
        }
    } else if (mode == 1 && stream) {
        // Here a line longer than the buffer is spread over several calls.
        if (fgets(dst, len, stream)) {
            size_t l = strlen(dst);
            while (l > 0 && (dst[l - 1] == '\r' || dst[l - 1] == '\n')) dst[--l] = 0;
        }
    }
    lineCount++;
    return 0;
}

namespace {

// Assembles the value byte by byte, independent of the host's byte order. The cast keeps the top
// byte from being shifted into a sign bit.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

// The whole file, or false when it cannot be read.
bool readFile(const char* path, std::vector<char>& out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    long n = ok ? ftell(f) : -1;
    if (n < 0 || n > (long)SCRIPT_PACKED_MAX * 4 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return false;
    }
    out.resize((size_t)n);
    // An empty file skips the read, since an empty vector may have no storage to point to.
    ok = n == 0 || fread(out.data(), 1, (size_t)n, f) == (size_t)n;
    fclose(f);
    return ok;
}

// Unpacks a packed script file; false when its header does not match its contents.
bool unpack(const std::vector<char>& file, std::string& text) {
    // The header takes 12 bytes: four of signature, the unpacked length and the packed length.
    // Both lengths are checked before anything is allocated from them; 10 packed bytes may claim
    // at most 11344.
    if (file.size() < 12) return false;
    const unsigned char* h = (const unsigned char*)file.data();
    uint32_t raw = le32(h + 4), packed = le32(h + 8);
    if (raw > SCRIPT_PACKED_MAX || packed != file.size() - 12) return false;
    // DEFLATE cannot expand a byte into more than about 1032 (258 bytes per 2 bits).
    if ((uint64_t)raw > (uint64_t)packed * 1032 + 1024) return false;
    // A decoder of our own: a script may be opened on a worker thread while the shared instance
    // packs elsewhere. The stream must produce the whole text.
    LZCOMPRESS* lz = new LZCOMPRESS;
    std::vector<char> out((size_t)raw * 2 + 1);
    lz->expectedLength = raw;
    lz->inputLength = packed;
    unsigned got = lz->DEFLATE_block(file.data() + 12, out.data(), 0);
    lz->LZ_Free_tree();
    delete lz;
    if (got != raw) return false;
    if (file[2] == 'z') {
        text.assign(out.data(), raw);
        return true;
    }
    // For the 'w' kind the first decoding serves as a length check: DeflateDatas starts again from
    // the packed bytes, and its result is freed here after copying.
    Inflate rec{1, (int32_t)packed, raw, const_cast<char*>(file.data() + 12)};
    char* unfiltered = DeflateDatas(&rec);
    if (!unfiltered) return false;
    text.assign(unfiltered, raw);
    free(unfiltered);
    return true;
}

}  // namespace

// Returns 0 on success, 1 when the file cannot be read and 2 when a packed one does not unpack;
// text is empty after either failure. A file without the four-byte signature is taken as plain
// text.
int ReadScriptFile(const char* path, std::string& text) {
    text.clear();
    std::vector<char> file;
    if (!readFile(path, file)) return 1;
    bool packed = file.size() >= 4 && file[0] == 'z' && file[1] == 'z' && (file[2] == 'z' || file[2] == 'w') && file[3] == 0;
    if (!packed) text.assign(file.data(), file.size());
    else if (!unpack(file, text)) return 2;
    return 0;
}

void VirtualTextFile::Open(const char* path, const char*) {
    lineCount = 0;
    std::string text;
    // The result code is not passed on: a file that cannot be read leaves an empty text, and End
    // is true at once.
    ReadScriptFile(path, text);
    free(data);
    data = (char*)malloc(text.size() + 2);
    memcpy(data, text.data(), text.size());
    data[text.size()] = '\n';
    data[text.size() + 1] = 0;
    size = (int32_t)text.size();
    mode = 2;
    position = 0;
    markPosition = 0;
}

namespace {

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Keeps the searches for brackets, dots and parentheses within one statement.
bool statementEnd(char c) { return c == ';' || c == '\r' || c == '\n' || c == 0; }

const char* F = "secondarySceneExecuteMethod";

// Writes the head of a call form: F + suffix + "(" + text + index part + ",method" + ",".
// argsAt is the index of the character after the call's "(".
void writeCall(std::string& out, const char* suffix, const std::string& method, const char* text,
               const std::string* index, char afterParen) {
    // With text 5, obj.move(1) becomes secondarySceneExecuteMethod(5,"move",1). A method written
    // &m selects the Ptr form and is passed unquoted as m.
    bool ptr = !method.empty() && method[0] == '&';
    out += F;
    out += suffix;
    if (ptr) out += "Ptr";
    out += '(';
    out += text;
    if (index) {
        // The parentheses keep an index expression whole when it is added to the text: i becomes
        // 5+(i).
        out += "+(";
        out += *index;
        out += ')';
    }
    out += ',';
    if (ptr) out += method.substr(1);
    else {
        out += '"';
        out += method;
        out += '"';
    }
    // A call without arguments gets no comma, as its ')' follows directly from the source.
    if (afterParen != ')') out += ',';
}

}  // namespace

// Returns -1 when done or when there is nothing to do, otherwise the offset in data where the scan
// gave up. The new text is built aside and installed at the end, so a failure leaves data
// unchanged.
int VirtualTextFile::Replace(const char* name, const char* text) {
    if (mode != 2 || position >= size) return -1;
    const char* s = data;
    int n = size;
    int nl = (int)strlen(name);
    if (nl == 0) return -1;
    // Text before the cursor is copied as it is, which keeps position valid afterwards. The cursor
    // must stand outside a literal, as the scan starts in that state.
    std::string out(s, (size_t)position);
    bool literal = false;
    int i = position;
    out.reserve((size_t)n + 64);
    const char first = name[0];
    while (i < n) {
        // copy up to the next quote or the next possible start of the name in one piece
        int j = i;
        if (literal) {
            while (j < n && s[j] != '"') j++;
        } else {
            while (j < n && s[j] != '"' && s[j] != first) j++;
        }
        out.append(s + i, (size_t)(j - i));
        i = j;
        if (i >= n) break;
        char c = s[i];
        if (c == '"') {
            literal = !literal;
            out += c;
            i++;
            continue;
        }
        if (i + nl > n || strncmp(s + i, name, (size_t)nl) != 0) {
            out += c;
            i++;
            continue;
        }
        // p can equal n when the name ends the text; s[p] is still readable because of the newline
        // stored after it.
        int p = i + nl;
        // Indexed forms: name[index].method( and namef[index].method(
        bool fl = s[p] == 'f' && p + 1 < n && s[p + 1] == '[';
        if (s[p] == '[' || fl) {
            int ob = fl ? p + 1 : p;
            int cb = -1;
            for (int k = ob + 1; k < n && !statementEnd(s[k]); k++) {
                if (s[k] == '.') return k;  // a "." inside the brackets
                if (s[k] == ']') {
                    cb = k;
                    break;
                }
            }
            int dot = -1;
            if (cb >= 0)
                for (int k = cb + 1; k < n && !statementEnd(s[k]); k++) {
                    // A parenthesis between the ']' and the '.' stops the whole replacement, so
                    // f(obj[2]) returns the offset of its ')'.
                    if (s[k] == '(' || s[k] == ')') return k;
                    if (s[k] == '.') {
                        dot = k;
                        break;
                    }
                }
            int paren = -1;
            if (dot >= 0) {
                // Only a '(' outside the method's own brackets opens the argument list.
                int depth = 0;
                for (int k = dot + 1; k < n && !statementEnd(s[k]); k++) {
                    if (s[k] == '[') depth++;
                    else if (s[k] == ']') depth--;
                    else if (s[k] == '(' && depth == 0) {
                        paren = k;
                        break;
                    }
                }
            }
            if (paren >= 0) {
                std::string index(s + ob + 1, (size_t)(cb - ob - 1));
                std::string method(s + dot + 1, (size_t)(paren - dot - 1));
                writeCall(out, fl ? "Float" : "", method, text, &index, s[paren + 1]);
                // Scanning resumes inside the arguments, so a name used there is replaced as well.
                i = paren + 1;
                continue;
            }
        }
        // Call forms: namef.method( and name.method(
        bool fd = s[p] == 'f' && p + 1 < n && s[p + 1] == '.';
        if (s[p] == '.' || fd) {
            int dot = fd ? p + 1 : p;
            int paren = -1;
            for (int k = dot + 1; k < n && !statementEnd(s[k]); k++)
                if (s[k] == '(') {
                    paren = k;
                    break;
                }
            if (paren >= 0) {
                std::string method(s + dot + 1, (size_t)(paren - dot - 1));
                writeCall(out, fd ? "Float" : "", method, text, nullptr, s[paren + 1]);
                i = paren + 1;
                continue;
            }
        }
        // Reached when no call form matched. A letter or digit after the name means a longer word:
        // replacing id leaves id2 alone.
        if (p >= n || !alnum(s[p])) {
            out += text;
            i = p;
            continue;
        }
        out += c;
        i++;
    }
    // A literal still open at the end is reported as an error at offset n.
    if (literal) return n;
    char* d = (char*)malloc(out.size() + 2);
    memcpy(d, out.data(), out.size());
    d[out.size()] = '\n';
    d[out.size() + 1] = 0;
    free(data);
    data = d;
    size = (int32_t)out.size();
    return -1;
}
