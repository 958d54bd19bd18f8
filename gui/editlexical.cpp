// Lexical classes of the script editor: the word extractors, the keyword lists of the language,
// the built-in names of the table given to Init and the class of each character of a line.
#include "gui/edit.h"

#include "gui/editinternal.h"
#include "script/reader_script.h"
#include "script/translation.h"

#include <algorithm>
#include <emmintrin.h>

using namespace editdetail;

char s_keyword[EDIT_LINE_SIZE];
int offset_wordstr = 0;
unsigned char definewithpointaftername = 0;
char innerfn[32][33];

const float syntaxcolors[15][3] = {
    {1, 1, 1},       {0, 1, 1},       {0.8f, 0.3f, 0.8f}, {0, 0.8f, 0},       {0.9f, 0.8f, 0.4f},
    {1, 0.7f, 0},    {0.5f, 0.5f, 0.5f}, {0.6f, 0.7f, 0.7f}, {0.8f, 0.9f, 0.9f}, {1, 0.5f, 0},
    {0.8f, 0.3f, 0.8f}, {0.8f, 0.8f, 0.8f}, {0.4f, 0.6f, 0.9f}, {0.65f, 0.25f, 0.1f}, {0.75f, 1, 1},
};

const char* const innerfunctions[33] = {
    "float acos(float val)", "float asin(float val)", "float sinp(float ang)", "float cosp(float ang)",
    "float sinq(float ang)", "float cosq(float ang)", "float sin(float ang)", "float cos(float ang)",
    "float sqrt(float val)", "char* alloc(int size)", "char* malloc(int size)", "char* stralloc(int size)",
    "char* newstring(int size)", "void memset(char* ptr,int value,int nb)", "void memcpy(char* dest,char* src,int nb)",
    "void free(char* ptr)", "int strlen(char* s)", "void strcpy(char* dest,char* src)", "int strcmp(char* a,char* b)",
    "int strmatch(char* a,char* m)", "void strconcat(char* dest,char* src,int nb)",
    "void strncpy(char* dest,char* src1,int nb1,char* src2,int nb2)", "void sprintf(char *dest,char *format,...)",
    "void sprint(char *dest,char *format,...)", "void sscan(char *src,char *format,...)",
    "void sscanf(char *src,char *format,...)", "int strchar(char* s,int c)", "void strparentheses(char* dest,char* src)",
    "void strguillemets(char* dest,char* src)", "void strapostrophes(char* dest,char* src)",
    "void strcrochets(char* dest,char* src)", "void strcpyofs(char* dest,char* src,int ofs)", nullptr,
};

const char* const str_methods[26] = {
    " Init(float x,float y,float z)", " Id()", " Zero()", " Translation(float x,float y,float z)",
    " Rotation(float x,float y,float z)", " RotationDegrees(float x,float y,float z)",
    " MulTranslation(float x,float y,float z)", " MulRotation(float x,float y,float z)",
    " MulRotationDegrees(float x,float y,float z)", " MulScaling(float x,float y,float z)",
    " Scaling(float x,float y,float z)", " DirectionX(float x,float y,float z)", " DirectionY(float x,float y,float z)",
    " DirectionZ(float x,float y,float z)", " Transform(float rx,float ry,float rz,float x,float y,float z)",
    " TransformDegrees(float rx,float ry,float rz,float x,float y,float z)",
    " TransformDirectionX(float x,float y,float z,float dirx,float diry,float dirz)",
    " TransformDirectionY(float x,float y,float z,float dirx,float diry,float dirz)",
    " TransformDirectionZ(float x,float y,float z,float dirx,float diry,float dirz)",
    " Reflection(float a,float b,float c,float d)", " Projection(float x,float y,float z,float w,float a,float b,float c,float d)",
    " Load()", " Peek()", " Poke()", " Set()", " Blt()",
};

namespace {

const char* const TYPE_WORDS[] = {"void", "parallel", "int", "float", "char", "string", "vector", "pixel",
                                  "quaternion", "matrix", "auto"};
const char* const CONTROL_WORDS[] = {"for", "while", "switch", "sizeof", "break", "if", "else", "return", "struct"};

// The byte classes of the extractors, for one byte and for 16 at once (a lane all ones where the
// class takes the byte). None takes a terminator or a line end.
__m128i inRange(__m128i v, char first, int count) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(first));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8((char)(count - 1))), d);
}
__m128i letters16(__m128i v) { return inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26); }
__m128i digits16(__m128i v) { return inRange(v, '0', 10); }

struct Letter {
    bool operator()(unsigned char c) const { return isLetter(c); }
    __m128i operator()(__m128i v) const { return letters16(v); }
};
struct Lower {
    bool operator()(unsigned char c) const { return isLower(c); }
    __m128i operator()(__m128i v) const { return inRange(v, 'a', 26); }
};
struct LowerOrParen {
    bool operator()(unsigned char c) const { return isLower(c) || c == '('; }
    __m128i operator()(__m128i v) const { return _mm_or_si128(inRange(v, 'a', 26), _mm_cmpeq_epi8(v, _mm_set1_epi8('('))); }
};
struct Ident {
    bool operator()(unsigned char c) const { return isIdent(c); }
    __m128i operator()(__m128i v) const {
        return _mm_or_si128(_mm_or_si128(letters16(v), digits16(v)), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    }
};
struct LetterOrDigit {
    bool operator()(unsigned char c) const { return isLetter(c) || isDigit(c); }
    __m128i operator()(__m128i v) const { return _mm_or_si128(letters16(v), digits16(v)); }
};
struct Fragment {  // an identifier with its dots
    bool operator()(unsigned char c) const { return isIdent(c) || c == '.'; }
    __m128i operator()(__m128i v) const { return _mm_or_si128(Ident()(v), _mm_cmpeq_epi8(v, _mm_set1_epi8('.'))); }
};

// The lanes of the 16 bytes at p that `in` takes, a bit each.
template <class Class>
unsigned taken(const char* p, Class in) {
    return (unsigned)_mm_movemask_epi8(in(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// The start of the run of bytes `in` takes that ends before a (a itself when t[a - 1] is not
// taken). The pane colours each byte of a line by the words around it, so a long run is walked
// from each of its bytes: past the first 16 bytes, 16 at a time.
template <class Class>
int runStart(const char* t, int a, Class in) {
    for (int k = 0; k < 16; k++, a--)
        if (a == 0 || !in((unsigned char)t[a - 1])) return a;
    for (; a >= 16; a -= 16)
        if (const unsigned out = ~taken(t + a - 16, in) & 0xFFFF) return a - 16 + (31 - __builtin_clz(out)) + 1;
    while (a > 0 && in((unsigned char)t[a - 1])) a--;
    return a;
}

// The end (exclusive) of the run of bytes `in` takes from b on, at most cap: past the first 16
// bytes, 16 at a time up to the string's terminator, which no class takes.
template <class Class>
int runEnd(const char* t, int b, Class in, int cap = EDIT_TEXT_SIZE) {
    for (int k = 0; k < 16; k++, b++)
        if (b >= cap || !in((unsigned char)t[b])) return b;
    const int end = b + (int)strnlen(t + b, (size_t)(cap - b));
    for (; end - b >= 16; b += 16)
        if (const unsigned out = ~taken(t + b, in) & 0xFFFF) return b + __builtin_ctz(out);
    while (b < end && in((unsigned char)t[b])) b++;
    return b;
}

constexpr Letter letter;
constexpr Lower lower;
constexpr Ident ident;
constexpr LetterOrDigit letterOrDigit;

// The run of bytes accepted by `left` (leftwards) and `right` (rightwards) around pos, copied into
// dst; the bounds of the run in *from and *to (to exclusive). Empty when `at` refuses pos.
template <class At, class Left, class Right>
int runAround(const char* t, int pos, char* dst, At at, Left left, Right right, int* from = nullptr, int* to = nullptr) {
    dst[0] = 0;
    if (pos < 0 || !at((unsigned char)t[pos])) return 0;
    const int a = runStart(t, pos, left), b = runEnd(t, pos + 1, right);
    copyCut(dst, EDIT_LINE_SIZE, t + a, b - a);
    if (from) *from = a;
    if (to) *to = b;
    return b - a;
}

int letters(const char* t, int pos, char* dst, int* from = nullptr) {
    return runAround(t, pos, dst, letter, letter, letter, from);
}

// The word of letters to the left of `from`, across blanks and tabs: "struct"?
bool structBefore(const char* t, int from) {
    int k = from;
    while (k > 0 && (t[k - 1] == ' ' || t[k - 1] == '\t')) k--;
    if (k == 0 || !isLetter((unsigned char)t[k - 1])) return false;
    int a = k;
    while (a > 0 && isLetter((unsigned char)t[a - 1])) a--;
    return k - a == 6 && std::strncmp(t + a, "struct", 6) == 0;
}

}  // namespace

char* wordstr(const char* t, int pos) {
    offset_wordstr = 0;
    letters(t, pos, s_keyword);
    return s_keyword;
}

char* wordstr2(const char* t, int pos) {
    letters(t, pos, s_keyword);
    return s_keyword;
}

char* wordstr00(const char* t, int pos) {
    runAround(t, pos, s_keyword, lower, lower, LowerOrParen());
    return s_keyword;
}

char* wordstr2b(const char* t, int pos) {
    runAround(t, pos, s_keyword, ident, ident, ident);
    return s_keyword;
}

char* wordstrmethod(const char* t, int pos) {
    if (pos < 0 || !letterOrDigit((unsigned char)t[pos])) return nullptr;
    runAround(t, pos, s_keyword, letterOrDigit, letterOrDigit, letterOrDigit);
    return s_keyword;
}

char* wordstr3(const char* t, int pos) {
    offset_wordstr = 0;
    definewithpointaftername = 0;
    int a = 0, b = 0;
    if (runAround(t, pos, s_keyword, ident, ident, ident, &a, &b)) {
        offset_wordstr = a > 0 && t[a - 1] == '&';
        definewithpointaftername = t[b] == '.';
    }
    return s_keyword;
}

char* wordstrstrc(const char* t, int pos) {
    int a = 0;
    if (letters(t, pos, s_keyword, &a) && !(a == 0 || std::strstr(t, "sizeof") || structBefore(t, a))) s_keyword[0] = 0;
    return s_keyword;
}

int structure(const char* t, int pos) {
    int k = pos;
    while (k > 0 && (t[k] == ' ' || t[k] == '\t')) k--;
    char w[EDIT_LINE_SIZE];
    letters(t, k, w);
    return std::strcmp(w, "struct") == 0 ? 1 : 0;
}

namespace {
// The text of the line that wordstrX considers: up to `limit`, ended by a '#' or "//" outside
// quotes. Returns its length. The caret can stand far along a line: only the quotes, '#', '/' and
// the line end change anything, and they are found 16 bytes at a time.
int considered(const char* l, int limit) {
    const int n = (int)strnlen(l, (size_t)std::max(limit, 0));
    bool dq = false, sq = false;
    for (int base = 0; base < n; base += 16) {
        // The chunk's double quotes, single quotes, '#' and '/', line ends, a bit each.
        unsigned dquotes = 0, squotes = 0, ends = 0, breaks = 0;
        if (n - base >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + base));
            const auto bytes = [v](char c) { return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))); };
            dquotes = bytes('"'), squotes = bytes('\''), ends = bytes('#') | bytes('/'), breaks = bytes('\n');
        } else {
            for (int k = base; k < n; k++) {
                const unsigned bit = 1u << (k - base);
                const char c = l[k];
                if (c == '"') dquotes |= bit;
                else if (c == '\'') squotes |= bit;
                else if (c == '#' || c == '/') ends |= bit;
                else if (c == '\n') breaks |= bit;
            }
        }
        // Sixteen quotes of one kind leave the state as it was, but for the first double quote
        // when a backslash stands before it.
        if (squotes == 0xFFFF) continue;
        if (dquotes == 0xFFFF) {
            if (!sq && base > 0 && l[base - 1] == '\\') dq = !dq;
            continue;
        }
        // Inside quotes only their closing quote and a line end count.
        for (unsigned past = 0;;) {
            const unsigned marks = ((dq ? dquotes : sq ? squotes : dquotes | squotes | ends) | breaks) & ~past;
            if (!marks) break;
            const int bit = __builtin_ctz(marks), i = base + bit;
            past = (2u << bit) - 1;
            const char c = l[i];
            if (c == '\n') return i;
            if (c == '"' && !sq && !(i > 0 && l[i - 1] == '\\')) dq = !dq;
            else if (c == '\'' && !dq) sq = !sq;
            else if (!dq && !sq && (c == '#' || (c == '/' && l[i + 1] == '/'))) return i;
        }
    }
    return n;
}
constexpr Fragment fragment;
}  // namespace

char* wordstrX(const char* l, int, int caret) {
    if (caret <= 0) return nullptr;
    const int n = considered(l, std::min(caret, EDIT_LINE_SIZE - 1));
    if (n == 0 || !fragment((unsigned char)l[n - 1])) return nullptr;
    const int a = runStart(l, n - 1, ident);
    copyCut(s_keyword, EDIT_LINE_SIZE, l + a, n - a);
    return s_keyword;
}

char* wordstrXpos(const char* l, int, int caret, int& start, int& end) {
    start = end = -1;
    if (caret <= 0) return nullptr;
    if (caret == 1) {
        s_keyword[0] = l[0];
        s_keyword[1] = 0;
        return s_keyword;
    }
    // The considered text read up to the caret only: where the whole line's considered text ends
    // past it (a '#', "//", the line's end) lies a byte no fragment holds, so the fragment stops
    // there all the same.
    const int n = considered(l, std::min(caret, EDIT_LINE_SIZE - 1));
    if (n == 0) {
        s_keyword[0] = 0;
        return s_keyword;
    }
    const int last = caret - 1;
    if (last >= n || !fragment((unsigned char)l[last])) return nullptr;
    const int a = runStart(l, last, ident), b = runEnd(l, last + 1, fragment, EDIT_LINE_SIZE - 1);
    copyCut(s_keyword, EDIT_LINE_SIZE, l + a, b - a);
    start = a;
    end = b;
    return s_keyword;
}

bool str_match_start(const char* s, const char* t) { return std::strncmp(t, s, std::strlen(s)) == 0; }

bool str_match_secondz(const char* s, const char* t) { return std::strstr(t, s) != nullptr; }

bool str_match_second(const char* s, const char* t) {
    char p[512];
    copyCut(p, sizeof p, s, (int)std::strlen(s));
    const int L = (int)std::strlen(p);
    for (int n = L; n >= std::min(L, 5); n--) {
        p[n] = 0;
        if (std::strstr(t, p)) return true;
    }
    return false;
}

void Edit::ConvertInner() {
    for (int i = 0; i < 32; i++) {
        const char* proto = innerfunctions[i];
        const char* open = std::strchr(proto, '(');
        int a = (int)(open - proto);
        while (a > 0 && isIdent((unsigned char)proto[a - 1])) a--;
        copyCut(innerfn[i], 33, proto + a, (int)(open - proto) - a);
    }
}

int Edit::numinnerfn(const char* name) {
    for (int i = 0; i < 32; i++)
        if (innerfn[i][0] == name[0] && std::strcmp(innerfn[i], name) == 0) return i;
    return -1;
}

void Edit::buildBuiltinNames() {
    if (!vars) return;
    int r = 0;
    for (; vars[r].kind != -1; r++) {
        if (nbbiv >= EDIT_MAX_NAMES || !vars[r].text) continue;
        copyCut(bivnames[nbbiv], EDIT_NAME_SIZE, vars[r].text, (int)std::strlen(vars[r].text));
        bivnamelen[nbbiv] = (int16_t)std::strlen(bivnames[nbbiv]);
        nbbiv++;
    }
    for (r++; vars[r].kind != -1; r++) {
        const char* proto = vars[r].text;
        if (nbbif >= EDIT_MAX_NAMES || !proto) continue;
        const int a = RSS.rs_str_return_ptr_left_char(proto, '(');
        if (a < 0) continue;
        const char* open = std::strchr(proto + a, '(');
        copyCut(bifnames[nbbif], EDIT_NAME_SIZE, proto + a, (int)(open - (proto + a)));
        bifnamelen[nbbif] = (int16_t)std::strlen(bifnames[nbbif]);
        nbbif++;
    }
}

int Edit::TypeVars(const char* word) {
    if (nbbif == 0 && nbbiv == 0) buildBuiltinNames();
    const int16_t n = (int16_t)std::min<size_t>(std::strlen(word), 32767);
    for (int i = 0; i < nbbif; i++)
        if (bifnamelen[i] == n && std::strcmp(bifnames[i], word) == 0) return 2;
    for (int i = 0; i < nbbiv; i++)
        if (bivnamelen[i] == n && std::strcmp(bivnames[i], word) == 0) return 1;
    return 0;
}

int Edit::def(const char* l, int pos) {
    const unsigned char c = (unsigned char)l[pos];
    static const unsigned char PLAIN[17] = {0xE9, 0xE8, 0xE7, 0xE0, 0xF9, 0xE2, 0xEA, 0xFB, 0xEE,
                                            0xF4, 0xE4, 0xEB, 0xFC, 0xEF, 0xF6, 0x3F, 0xF1};
    if (std::find(PLAIN, PLAIN + 17, c) != PLAIN + 17) return 0;
    if (const char* s = wordstrstrc(l, pos); s[0])
        for (int i = 0; i < nbstructs; i++)
            if (std::strcmp(structnames[i], s) == 0) return 1;
    char w[EDIT_LINE_SIZE];
    letters(l, pos, w);
    if (w[0]) {
        for (const char* k : TYPE_WORDS)
            if (std::strcmp(w, k) == 0) return 1;
        for (const char* k : CONTROL_WORDS)
            if (std::strcmp(w, k) == 0) return 2;
        if (std::strcmp(w, "abs") == 0 || numinnerfn(w) >= 0) return 11;
    }
    if (std::strcmp(wordstr00(l, pos), "case") == 0) return 2;
    if (std::strchr("(),.;[]{}", c) && c) return 3;
    if (std::strchr("%*+-/!<=>&|", c) && c) return 5;
    if (c == '"' || c == '\'') return 9;
    if (c == '$') return 12;
    char id[EDIT_LINE_SIZE];
    std::strcpy(id, wordstr3(l, pos));
    const bool dotAfter = definewithpointaftername != 0;
    if (id[0]) {
        if (offset_wordstr) return 2;
        const int k = TypeVars(id);
        if (k == 1) return 10;
        if (k == 2) return 11;
        for (int i = 0; i < nbdefines; i++) {
            if (std::strcmp(defines[i].name, id) == 0) return dotAfter ? 12 : 6;
            if (std::strcmp(defines[i].namef, id) == 0 && dotAfter) return 12;
        }
        for (int i = 0; i < nbclasses; i++)
            if (std::strcmp(classes[i].name, id) == 0 || std::strcmp(classes[i].namef, id) == 0) return 12;
        for (int i = 0; i < nbfn; i++)
            if (std::strcmp(fnname[i], id) == 0) return 11;
    }
    if (isDigit(c)) {
        if (pos == 0) return 4;
        int a = pos;
        while (a > 0 && isDigit((unsigned char)l[a - 1])) a--;
        return a > 0 && isLetter((unsigned char)l[a - 1]) ? 0 : 4;
    }
    if (!isLetter(c)) return 0;
    runAround(l, pos, w, letterOrDigit, letterOrDigit, letterOrDigit);
    for (const char* m : str_methods) {
        const char* open = std::strchr(m, '(');
        if ((int)std::strlen(w) == (int)(open - m - 1) && std::strncmp(m + 1, w, (size_t)(open - m - 1)) == 0) return 11;
    }
    return 0;
}
