// Declarations: global declarations at the top level of a program, local declarations inside a
// function body, and the parameter lists of function headers and built-in prototypes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/debuglog.h"
#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/readerutil.h"
#include "script/udstructure.h"
#include "script/virtualtextfile.h"

namespace {

// The bound is compared with the text gathered by regetaffectation, which holds neither line ends
// nor comments, so only the remaining characters, blanks included, count towards it.
constexpr int GATHER_MAX = 1024;  // longest declaration gathered over several lines

// Works on a null-terminated copy because rs_str_clean edits its buffer in place; the argument
// stays as it was, and the result ends at the first null that the cleaning leaves.
std::string cleaned(RSScript& rs, const std::string& s) {
    std::vector<char> b(s.begin(), s.end());
    b.push_back(0);
    rs.rs_str_clean(b.data());
    return b.data();
}

// Drops blanks and tabs wherever they stand, so "3 * 4" becomes "3*4". The bounds and initial
// values go through here before they are tested or evaluated, since validdefarray and
// constantExpression accept no blank.
std::string cleanedBlanks(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\t') r += c;
    return r;
}

// Reads the line at the mark again (512 characters), prepared as the declaration readers want it:
// line ends dropped, tabs as blanks, comments cut. Empty when nothing is to be declared.
std::string readMarkedLine(RSScript& rs, VirtualTextFile* file, std::string* raw) {
    // Going back to the mark lets a caller read the same line again after countValues or
    // seekFromMark has moved the cursor. On return the cursor is after what GetS read, not at the
    // mark.
    file->ToMark();
    char line[512] = {};
    file->GetS(line, sizeof(line));
    // The raw text is handed out before any cleaning, so that a string literal can later be taken
    // from it as written.
    if (raw) *raw = line;
    // The emptiness test runs on a cleaned copy; the line itself gets the lighter preparation
    // below, which the declaration readers search for blanks, brackets and quotes.
    if (cleaned(rs, line).empty()) return std::string();
    rs.rs_str_clean2(line);
    CutLineComments(line);
    return line;
}

// Moves the cursor from the mark to the character after the first c (or the end); false at the
// end.
bool seekFromMark(VirtualTextFile* file, const char* stops, char* found) {
    // The search restarts at the mark on each call and does not look at quotes or comments: the
    // first listed character counts wherever it stands. When nothing is found the cursor is at the
    // end of the file and `found` is not written.
    file->ToMark();
    while (!file->End()) {
        char c = file->ReadChar();
        if (strchr(stops, c)) {
            if (found) *found = c;
            return true;
        }
    }
    return false;
}

// From the cursor, the values separated by ',' up to '}' (each cleaned of blanks; line ends
// dropped); the cursor ends after the '}'.
std::vector<std::string> readValues(VirtualTextFile* file) {
    // Starting with one empty value makes "{}" return a single empty string, which the callers
    // test for. "{1, 2}" gives "1" and "2", and a comma just before the brace adds an empty last
    // value.
    std::vector<std::string> v(1);
    while (!file->End()) {
        char c = file->ReadChar();
        if (c == '}') break;
        if (c == ',') v.emplace_back();
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') v.back() += c;
    }
    return v;
}

// Number of values of an "auto" array: 1 plus the commas before the first '}' after the first
// '{' from the mark.
int countValues(VirtualTextFile* file) {
    // For = {4, 5, 6} the two commas give 3. Without any '{' the result is 0, which the callers'
    // test for a bound below 1 then refuses.
    int n = 1;
    if (!seekFromMark(file, "{", nullptr)) return 0;
    while (!file->End()) {
        char c = file->ReadChar();
        if (c == '}') break;
        if (c == ',') n++;
    }
    return n;
}

// The code is taken as a signed char, so 'A' gives 65 while a byte above 127 gives a negative
// number. A literal that yields no text gives 0.
int charCode(RSScript& rs, const std::string& v) {
    char* c = rs.rs_str_return_char(v.c_str());
    return c ? (signed char)c[0] : 0;
}

bool numeric(const std::string& v) { return !v.empty() && RSScript::isnumb(v.c_str()); }

// An initial value that is an expression of constants (int n = 3 * 4;, int n = (5);) is worked
// out as an array element's is, but with the whole quotient (float q = 1.0 / 2.5; is 0.4); a plain
// number is read as it stands, so that big ints stay exact.
bool constantExpression(const std::string& v) {
    // Both parts must hold: nothing but digits, points, operators and parentheses, and at least
    // one parenthesis or an operator after the first character. The search from index 1 keeps a
    // leading sign from counting, so "-5" is a plain number while "-5+2" and "(5)" are
    // expressions. Text with a letter in it fails the first part.
    return v.find_first_not_of("0123456789.+-*/()") == std::string::npos &&
           (v.find('(') != std::string::npos || v.find_first_of("+-*/", 1) != std::string::npos);
}
// An expression is evaluated in float and then cut to an int, so "7/2" is worked out as 3.5 before
// ScriptTrunc. Plain text goes through sscanf, which leaves 0 when it finds no number.
int initialInt(RSScript& rs, const std::string& v) {
    int x = 0;
    if (constantExpression(v)) return ScriptTrunc(rs.evalueexpressionsimplefloat(v.c_str(), 0, (int)v.size(), true));
    sscanf(v.c_str(), "%d", &x);
    return x;
}
float initialFloat(RSScript& rs, const std::string& v) {
    float x = 0;
    if (constantExpression(v)) return rs.evalueexpressionsimplefloat(v.c_str(), 0, (int)v.size(), true);
    sscanf(v.c_str(), "%f", &x);
    return x;
}

// Splits a declaration list at the commas outside literals, braces and parentheses; the last
// item ends at the first ';' outside literals.
std::vector<std::string> splitDeclarators(const std::string& line) {
    // The list starts with one item, so the result is never empty. "int a, b = f(1, 2), c;" gives
    // "int a", " b = f(1, 2)" and " c": the comma inside the parentheses does not split, the first
    // item still carries the type word, and the ';' is not kept.
    std::vector<std::string> items(1);
    bool dq = false, sq = false;
    int braces = 0, parens = 0;
    for (char c : line) {
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        else if (!dq && !sq) {
            if (c == '{') braces++;
            else if (c == '}') braces--;
            else if (c == '(') parens++;
            else if (c == ')') parens--;
            else if (c == ';') break;
            else if (c == ',' && braces == 0 && parens == 0) {
                items.emplace_back();
                continue;
            }
        }
        items.back() += c;
    }
    return items;
}

// The name of a declarator: the word before `end`, delimited by a blank or '*', cleaned; cut at
// '[' (a declarator keeps no brackets in its name).
std::string declaratorName(RSScript& rs, const std::string& text, size_t end) {
    // Trailing blanks go first, because otherwise the search for the last blank would find one
    // behind the name. "int *p " is trimmed to "int *p" and gives "p"; a later item such as " b"
    // gives "b".
    std::string t = text.substr(0, end);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.pop_back();
    size_t w = t.find_last_of(" *");
    std::string n = cleaned(rs, w == std::string::npos ? t : t.substr(w + 1));
    size_t br = n.find('[');
    if (br != std::string::npos) n.resize(br);
    return n;
}

// A plain substring test without word limits, so the callers put the blank or star into the
// pattern: "int " is found in "int a" but not in "int* a".
bool contains(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

// Array bounds of a declaration line (the first and the second bracket pair); false after a
// reported error. `second` tells whether a second pair exists.
struct Bounds {
    // Both sizes start at 1 so that a plain variable and a one-dimensional array pass the n * m
    // test. The caller sets `array` only after the sizes have passed that test.
    int n = 1, m = 1;
    bool array = false;
};

// The value kinds of a declaration.
enum ValueKind { VK_NONE, VK_NUMBER, VK_STRING, VK_VECTOR, VK_PIXEL };

}  // namespace

// Accepts digits, operators and parentheses, and wants a digit or parenthesis on both sides of an
// inner operator: "2*3" passes, "2*-3" fails at the '*'. An operator at either end is not checked
// for neighbours, so "-5" passes. Empty text passes too; atoi then turns it into 0, which the
// callers refuse as a size.
bool RSScript::validdefarray(const char* text) {
    int n = (int)strlen(text);
    for (int i = 0; i < n; i++) {
        char c = text[i];
        if (!strchr("0123456789-+/*()", c)) return false;
        if (strchr("-+/*", c) && i > 0 && i < n - 1) {
            auto ok = [](char x) { return (x >= '0' && x <= '9') || x == '(' || x == ')'; };
            if (!ok(text[i - 1]) || !ok(text[i + 1])) return false;
        }
    }
    return true;
}

// Gathers a declaration that runs over several lines, from the mark to the first ';' outside
// double quotes, leaving out line ends and comments. The result is a heap string that the caller
// must free; null means that a message was already given. On success the cursor is just after the
// ';', so the callers read away the rest of that line themselves.
char* RSScript::regetaffectation(VirtualTextFile* file, bool array) {
    file->ToMark();
    std::string text, before;
    bool dq = false, afterEqual = false, escaped = false;
    int braces = 0;
    bool terminated = false;
    while (!file->End()) {
        // The position before the character is remembered so that an error can put the cursor back
        // on it, leaving that character unread for whoever reads next.
        int at = file->position;
        char c = file->ReadChar();
        if (c == '\r' || c == '\n') continue;
        // Comments are recognised only outside double quotes, so "a//b" stays whole. The skip
        // stops in front of the carriage return, which the line-end test above then drops.
        if (!dq && (c == '#' || (c == '/' && file->position < file->size && file->data[file->position] == '/'))) {
            while (!file->End() && file->data[file->position] != '\r') file->ReadChar();
            continue;
        }
        // After the '=' only characters that can belong to the value are let through; anything
        // else is taken as the next statement, met because a ';' is missing. With int n = 5 and no
        // ';' on the line, the '5' is already refused, so a plain number must end on its own line.
        // Array values spread over lines can only be plain numbers.
        bool bad = false;
        if (afterEqual) {
            if (array) {
                if (braces > 0) bad = !(strchr("0123456789 \t,-.;{}", c));
                else bad = !(strchr(" \t{;", c));
            } else if (!dq && braces == 0) {
                bad = !(strchr(" \t\";{", c));
            }
        }
        // The message shows the text before the first '=', which names the variable. It is empty
        // when the length limit is reached before any '='.
        if (bad || (int)text.size() >= GATHER_MAX) {
            AddDebug(array ? "missing semi-colon or erronous array content definition"
                           : "missing semi-colon or erronous string content definition",
                     before.c_str());
            file->position = at;
            return nullptr;
        }
        // A quote after an unescaped backslash does not end the literal. The flag is worked out
        // again for each character, so in a pair of backslashes the second is itself escaped and a
        // quote after them does count.
        if (c == '"' && !escaped) dq = !dq;
        if (!dq) {
            if (c == '{') braces++;
            else if (c == '}') braces--;
            else if (c == '=' && !afterEqual) {
                afterEqual = true;
                before = text;
            }
        }
        escaped = c == '\\' && !escaped;
        if (c == ';' && !dq) {
            terminated = true;
            break;
        }
        text += c;
    }
    // The ';' is put back only if one was read. At the end of the file the text is returned
    // without it, and that is how the callers come to report a missing semicolon.
    if (terminated) text += ';';
    std::vector<char> b(text.begin(), text.end());
    b.push_back(0);
    rs_str_clean00(b.data());
    // adjacent literals join: a closing quote met by an opening one
    std::string r;
    const char* s = b.data();
    for (int i = 0; s[i]; i++) {
        // Both quotes of the meeting pair are dropped, so "ab""cd" becomes "abcd". A quote after a
        // backslash belongs to the text and is kept.
        if (s[i] == '"' && s[i + 1] == '"' && i > 0 && s[i - 1] != '\\') {
            i++;
            continue;
        }
        r += s[i];
    }
    return strdup(r.c_str());
}

// ---------------------------------------------------------------------------------------------
// Global declarations

namespace {

// Reads the bounds of a declaration line; false (reported with S) when nothing is declared.
bool readBounds(RSScript& rs, const std::string& line, const std::string& S, Bounds& b, bool* autoSize) {
    *autoSize = false;
    // Without a bracket outside literals the sizes keep their value of 1. A '[' inside a string's
    // text does not make an array.
    if (FirstOutsideLiterals(line.c_str(), '[') < 0) return true;
    char* first = rs.rs_str_return_crochets(line.c_str());
    std::string f = cleanedBlanks(first ? first : "");
    char* second = rs.rs_str_return_crochets_dim2(line.c_str());
    std::string s2 = cleanedBlanks(second ? second : "");
    // For "auto" the size is left at 1 here; the caller counts the values and sets it, because
    // that needs the file and moves its cursor.
    if (f == "auto") {
        *autoSize = true;
    } else {
        // Text that is not valid as a size gives 0, which the caller refuses along with other
        // sizes below 1. atoi reads only the leading digits, so for "2*3" it gives 2, and the next
        // test replaces that by the evaluated 6. This evaluation is done only when there is no
        // second bracket pair.
        b.n = RSScript::validdefarray(f.c_str()) ? atoi(f.c_str()) : 0;
        if (RSScript::validdefarray(f.c_str()) && f.find_first_of("+-*/") != std::string::npos && !second)
            b.n = rs.evalueexpressionsimple(f.c_str(), 0, (int)f.size());
    }
    if (second) b.m = RSScript::validdefarray(s2.c_str()) ? atoi(s2.c_str()) : 0;
    (void)S;
    return true;
}

}  // namespace

// Expects the file's mark at the start of the declaration. L is the prepared line that is taken
// apart, C the raw line that string values are read from, and S the text shown in messages. After
// the bounds, a line with several names is handled completely in its own block; a single name goes
// on to the part that can continue over several lines and take values in braces or quotes.
void RSScript::rs_program_get_def(VirtualTextFile* file, Program* program) {
    std::string C;
    std::string L = readMarkedLine(*this, file, &C);
    if (L.empty()) return;
    std::string S = L;

    Bounds b;
    bool autoSize = false;
    readBounds(*this, L, S, b, &autoSize);
    bool hasBrackets = FirstOutsideLiterals(L.c_str(), '[') >= 0;
    if (autoSize) {
        if (FirstOutsideLiterals(L.c_str(), '=') < 0) {
            AddDebug2("error defining array, 'auto' needs values...", S.c_str());
            return;
        }
        // Counting leaves the cursor after the '}', possibly lines further on. Reading the marked
        // line again puts it back behind the declaration's first line.
        b.n = countValues(file);
        L = readMarkedLine(*this, file, &C);
        S = L;
    }
    if (hasBrackets) {
        // The product is taken in 64 bits: 65536 times 65536 would not fit an int, and the limit
        // test would then work on a meaningless number. Sizes below 1 are refused first, so two
        // negative sizes cannot pass as a positive product.
        if (b.m < 1 || b.n < 1 || (int64_t)b.n * b.m > SCRIPT_MAX_ELEMENTS) {
            AddDebug2("error defining array...", S.c_str());
            return;
        }
        b.array = true;
    }

    if (rs_str_char_gui2(L.c_str(), ',') >= 0) {
        // several names: int a, b = 1, c;
        const std::string T = L;
        // The type words and the bounds are taken once from the whole line and used for each name.
        // A message that returns from this loop ends the line, but the names before it are already
        // declared and stay so.
        for (const std::string& item : splitDeclarators(L)) {
            int eq = FirstOutsideLiterals(item.c_str(), '=');
            std::string name = declaratorName(*this, item, eq >= 0 ? (size_t)eq : item.size());
            if (program->FindGlobal(name.c_str()) >= 0) {
                AddDebug2("redefinition of global variable", name.c_str());
                return;
            }
            // The pointer forms are refused before the type is chosen, because "float *" also
            // contains "float " and would otherwise be declared as a plain float.
            if (contains(T, "float *") || contains(T, "float* ")) {
                AddDebug2("'float' pointer unsupported", name.c_str());
                return;
            }
            if (contains(T, "int *") || contains(T, "int* ")) {
                AddDebug2("'int' pointer unsupported", name.c_str());
                return;
            }
            // Stays null when no type word matches or when no variable is made; the value code
            // below tests it before each store.
            Variable* v = nullptr;
            std::string tn;
            if (contains(T, "vector ")) tn = "vector";
            else if (contains(T, "pixel ")) tn = "pixel";
            else if (contains(T, "matrix ")) tn = "matrix";
            if (!tn.empty()) v = b.array ? program->NewStruct1(name.c_str(), tn.c_str(), b.n, b.m)
                                         : program->NewStruct(name.c_str(), tn.c_str(), b.n);
            else if (contains(T, "quaternion ")) v = b.array ? nullptr : program->NewStruct(name.c_str(), "quaternion", 1);
            else if (contains(T, "float ")) v = b.array ? program->NewVarGlobale1(strdup(name.c_str()), VAR_FLOAT_ARRAY, b.n, b.m)
                                                        : program->NewVarGlobale(strdup(name.c_str()), VAR_FLOAT);
            else if (contains(T, "int ")) v = b.array ? program->NewVarGlobale1(strdup(name.c_str()), VAR_INT_ARRAY, b.n, b.m)
                                                      : program->NewVarGlobale(strdup(name.c_str()), VAR_INT);
            else if (contains(T, "string ") || contains(T, "char* ") || contains(T, "char *"))
                v = program->NewVarGlobale(strdup(name.c_str()), VAR_STRING);
            else if (contains(L, "char ") && b.array) {
                // A char array is a string variable with its own zeroed buffer of n bytes, marked
                // by fixedText. The pointer spelling is tested earlier, since "char *" contains
                // "char " as well.
                v = program->NewVarGlobale(strdup(name.c_str()), VAR_STRING);
                if (v) {
                    v->text = (char*)calloc((size_t)b.n, 1);
                    v->length = b.n;
                    v->dim2 = 0;
                    v->fixedText = 1;
                }
            }
            // In a list a value can be a character literal or a constant for int and float. A
            // value is stored both as the initial and as the current one. Other types get the
            // message and end the line, so a string that needs a text must be declared alone.
            if (eq >= 0) {
                std::string value = cleanedBlanks(item.substr((size_t)eq + 1));
                bool isFloat = contains(T, "float "), isInt = contains(T, "int ");
                if (value.find('\'') != std::string::npos) {
                    int code = charCode(*this, value);
                    if (v && isFloat) v->initialFloat = v->floatValue = (float)code;
                    else if (v) v->initialInt = v->intValue = code;
                } else if (isFloat) {
                    if (v) v->initialFloat = v->floatValue = initialFloat(*this, value);
                } else if (isInt) {
                    if (v) v->initialInt = v->intValue = initialInt(*this, value);
                } else {
                    AddDebug("impossible initialisation of variable", name.c_str());
                    return;
                }
            }
        }
        // These checks come after the variables are made: a list is not continued on the next
        // line, so a missing ';' is reported while its names stay declared.
        int ob = 0, cb = 0;
        for (char c : S) ob += c == '[', cb += c == ']';
        if (ob != cb) AddDebug2("missing or failed hooks...", S.c_str());
        else if (S.find(';') == std::string::npos) AddDebug2("missing semicolon...", S.c_str());
        return;
    }

    // one name
    bool hasValue = L.find('=') != std::string::npos;
    // Without a ';' on the line the declaration goes on below, and regetaffectation reads it again
    // from the mark. Its failure has already been reported.
    if (FirstOutsideLiterals(L.c_str(), ';') < 0) {
        char* g = regetaffectation(file, b.array);
        if (!g) return;
        // The cursor stands just after the ';', so this takes the rest of that line away. C is
        // replaced together with L below because string values are read from C, which until now
        // held only the first line.
        char rest[512];
        file->GetS(rest, sizeof(rest));
        L = S = C = g;
        free(g);
        hasValue = L.find('=') != std::string::npos;
        if (L.empty()) return;
    }
    // An array's head is cut at its '[' so that blanks or stars inside the brackets cannot be
    // taken for the one before the name. For "int a[2 * 3];" the head is "int a", which gives the
    // name "a" and the type text "int ".
    size_t cut = b.array ? L.find('[') : hasValue ? L.find('=') : L.find(';');
    std::string head = L.substr(0, cut == std::string::npos ? L.size() : cut);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    size_t w = head.find_last_of(" *");
    std::string name = cleaned(*this, w == std::string::npos ? head : head.substr(w + 1));
    // The blank or star before the name is kept, since the type tests look for "int " or "char *"
    // with it. Only this text is searched, so a type word inside the value has no effect, unlike
    // in the list form.
    std::string typeText = w == std::string::npos ? std::string() : head.substr(0, w + 1);
    if (name.empty()) AddDebug("snew = \"\"", "");
    if (program->FindGlobal(name.c_str()) >= 0) {
        AddDebug2("redefinition of global variable", name.c_str());
        return;
    }
    const std::string& T = typeText;
    if (contains(T, "float *") || contains(T, "float* ")) {
        AddDebug2("'float' pointer unsupported", name.c_str());
        return;
    }
    if (contains(T, "int *") || contains(T, "int* ")) {
        AddDebug2("'int' pointer unsupported", name.c_str());
        return;
    }
    Variable* v = nullptr;
    // VK_NONE means that the variable is declared but the switch below stores no value for it. It
    // stays so for matrices, quaternions and numeric arrays whose second size is 2 or more.
    ValueKind kind = VK_NONE;
    bool isFloat = contains(T, "float ");
    if (contains(T, "vector ") || contains(T, "pixel ") || contains(T, "matrix ")) {
        const char* tn = contains(T, "vector ") ? "vector" : contains(T, "pixel ") ? "pixel" : "matrix";
        v = b.array ? program->NewStruct1(name.c_str(), tn, b.n, b.m) : program->NewStruct(name.c_str(), tn, b.n);
        kind = tn[0] == 'v' ? VK_VECTOR : tn[0] == 'p' ? VK_PIXEL : VK_NONE;
    } else if (contains(T, "quaternion ")) {
        if (!b.array) v = program->NewStruct(name.c_str(), "quaternion", 1);
    } else if (isFloat) {
        v = b.array ? program->NewVarGlobale1(strdup(name.c_str()), VAR_FLOAT_ARRAY, b.n, b.m)
                    : program->NewVarGlobale(strdup(name.c_str()), VAR_FLOAT);
        if (b.m < 2) kind = VK_NUMBER;
    } else if (contains(T, "int ")) {
        v = b.array ? program->NewVarGlobale1(strdup(name.c_str()), VAR_INT_ARRAY, b.n, b.m)
                    : program->NewVarGlobale(strdup(name.c_str()), VAR_INT);
        if (b.m < 2) kind = VK_NUMBER;
    } else if (contains(T, "string ") || contains(T, "char* ") || contains(T, "char *")) {
        v = program->NewVarGlobale(strdup(name.c_str()), VAR_STRING);
        kind = VK_STRING;
    } else if (contains(T, "char ") && b.array) {
        v = program->NewVarGlobale(strdup(name.c_str()), VAR_STRING);
        if (v) {
            v->text = (char*)calloc((size_t)b.n, 1);
            v->length = b.n;
            v->dim2 = 0;
            v->fixedText = 1;
        }
        // Char arrays share the kind of numbers; the switch tells them apart by the variable's
        // type, VAR_STRING.
        kind = VK_NUMBER;
    }
    if (!hasValue) {
        int ob = 0, cb = 0;
        for (char c : S) ob += c == '[', cb += c == ']';
        if (ob != cb) {
            AddDebug2("missing or failed hooks...", S.c_str());
            return;
        }
    }
    if (S.find(';') == std::string::npos) {
        AddDebug2("missing semicolon...", S.c_str());
        return;
    }
    // v is null when the type text matched nothing or no variable was made, and the cases below
    // write through it without a further test.
    if (!hasValue || !v) return;

    char rest[512];
    switch (kind) {
        case VK_STRING: {
            // The text comes from the raw line and not from the prepared one. The length stored
            // with it counts the terminator, so "abc" is stored with length 4.
            char* q = rs_str_return_guillemet(C.c_str());
            if (!q) {
                AddDebug2("problem in initialisation...", "");
                break;
            }
            size_t n = strlen(q);
            v->text = (char*)malloc(n + 1);
            memcpy(v->text, q, n + 1);
            v->length = (int32_t)n + 1;
            v->initialised = 1;
            break;
        }
        case VK_NUMBER:
            if (!b.array) {
                char found = 0;
                // The value is read from the file again, up to the first ';', so it may run over
                // several lines. For int n = 3 * 4; the text " 3 * 4" loses its blanks, is
                // recognised as an expression and stores 12.
                if (!seekFromMark(file, "=;", &found)) break;
                std::string value;
                if (found == '=')
                    while (!file->End()) {
                        char c = file->ReadChar();
                        if (c == ';') break;
                        if (c != '\r' && c != '\n') value += c;
                    }
                v->initialised = 1;
                value = cleanedBlanks(value);
                if (value.find('\'') != std::string::npos) {
                    int code = charCode(*this, value);
                    if (isFloat) v->initialFloat = v->floatValue = (float)code;
                    else v->initialInt = v->intValue = code;
                } else if (isFloat) {
                    v->initialFloat = v->floatValue = initialFloat(*this, value);
                } else {
                    v->initialInt = v->intValue = initialInt(*this, value);
                }
                // Takes the rest of the line after the ';', so that the cursor ends behind the
                // declaration.
                file->GetS(rest, sizeof(rest));
            } else if (v->type == VAR_STRING && FirstOutsideLiterals(C.c_str(), '{') < 0 && C.find('"') != std::string::npos) {
                // char s[n] = "text": the text, with room for its terminator
                char* q = rs_str_return_guillemet(C.c_str());
                if (!q) {
                    AddDebug2("problem in initialisation...", S.c_str());
                    break;
                }
                // Equal lengths are refused too, because the terminator needs a byte: with char
                // s[4], "abc" fits and "abcd" does not.
                if ((int64_t)strlen(q) >= b.n) {
                    AddDebug2("wrong sized array", name.c_str());
                    return;
                }
                memcpy(v->text, q, strlen(q) + 1);
                v->initialised = 1;
            } else {
                if (!seekFromMark(file, "{", nullptr)) break;
                std::vector<std::string> values = readValues(file);
                bool isChar = v->type == VAR_STRING;
                for (size_t i = 0; i < values.size(); i++) {
                    const std::string& x = values[i];
                    // "{}" arrives as one empty value: nothing is stored, but the array still
                    // counts as initialised.
                    if (x.empty() && values.size() == 1) break;
                    // The check comes before the store, which keeps the write inside the array.
                    // Values stored before the surplus one stay. Fewer values than elements are
                    // accepted here, whereas a local array must have exactly as many.
                    if ((int)i >= b.n) {
                        AddDebug2("wrong sized array", name.c_str());
                        return;
                    }
                    float fv = 0;
                    int iv = 0;
                    // The search starts at the first character, so a signed number such as "-5" is
                    // evaluated here as well. The evaluation is called without the whole-quotient
                    // argument that initialInt and initialFloat pass.
                    if (x.find_first_of("+-*/") != std::string::npos) {
                        fv = evalueexpressionsimplefloat(x.c_str(), 0, (int)x.size());
                        iv = (int)fv;
                    } else if (x.find('\'') != std::string::npos) {
                        iv = charCode(*this, x);
                        fv = (float)iv;
                    } else {
                        sscanf(x.c_str(), "%f", &fv);
                        sscanf(x.c_str(), "%d", &iv);
                    }
                    if (isChar) v->text[i] = (char)iv;
                    else if (v->type == VAR_FLOAT_ARRAY) v->floatData[i] = fv;
                    else v->intData[i] = iv;
                }
                v->initialised = 1;
                file->GetS(rest, sizeof(rest));
            }
            break;
        case VK_VECTOR:
        case VK_PIXEL: {
            if (b.array) {
                // Values given for an array of vectors or pixels are not stored; the cursor only
                // moves to the first ';'.
                seekFromMark(file, ";", nullptr);
                break;
            }
            char found = 0;
            // Whichever brace comes first ends the search. If it is a '}', the inner text stays
            // empty and is parsed like that.
            if (!seekFromMark(file, "{}", &found)) break;
            std::string inner;
            if (found == '{')
                while (!file->End()) {
                    char c = file->ReadChar();
                    if (c == '}') break;
                    inner += c;
                }
            float* xyz = kind == VK_VECTOR ? rs_str_get_vector(inner.c_str()) : rs_str_get_pixel(inner.c_str());
            int n = kind == VK_VECTOR ? 3 : 2;
            for (int i = 0; i < n; i++) v->floatData[i] = xyz[i];
            v->initialised = 1;
            file->GetS(rest, sizeof(rest));
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Local declarations

void RSScript::rs_function_get_def(VirtualTextFile* file, Fonction* f) {
    // Works as the global reader does, with one main difference: constants go into the new
    // variable, while a value that is not constant becomes an assignment added to the function
    // with AddOperation. The mark must be at the declaration, and parts of the value are read from
    // there again.
    std::string L = readMarkedLine(*this, file, nullptr);
    if (L.empty()) return;
    // the declaration ends at its ';': the statements after it on the line are the function
    // reader's ("int a; a = 5;")
    const int semiAt = FirstOutsideLiterals(L.c_str(), ';');
    if (semiAt >= 0) L.resize((size_t)semiAt + 1);
    std::string copy = L;

    int F = FirstOutsideLiterals(L.c_str(), '=');
    int G = FirstOutsideLiterals(L.c_str(), '[');
    // A bracket makes an array only when it stands before the '='. In "int x = a[2];" the '=' is
    // at 6 and the '[' at 9, so x is a plain int whose value uses an element.
    bool array = G >= 0 && (F < 0 || G < F);
    int n = 1, m = 1;
    if (array) {
        char* first = rs_str_return_crochets(L.c_str());
        std::string fs = cleanedBlanks(first ? first : "");
        char* second = rs_str_return_crochets_dim2(L.c_str());
        std::string ss = cleanedBlanks(second ? second : "");
        if (fs == "auto") {
            if (F < 0) {
                AddDebug2("error defining array, 'auto' needs values...", copy.c_str());
                return;
            }
            n = countValues(file);
            // Counting has moved the cursor to the '}', so it goes back to the mark and past the
            // line, where readMarkedLine had left it.
            file->ToMark();
            char skip[512];
            file->GetS(skip, sizeof(skip));
        } else {
            n = validdefarray(fs.c_str()) ? atoi(fs.c_str()) : 0;
        }
        // An invalid second size becomes -1, which the range test below refuses. As in the global
        // form, a size with operators is evaluated only for one dimension; "[2*3]" gives 6.
        if (second) m = validdefarray(ss.c_str()) ? atoi(ss.c_str()) : -1;
        else if (fs != "auto" && validdefarray(fs.c_str()) && fs.find_first_of("+-*/") != std::string::npos)
            n = evalueexpressionsimple(fs.c_str(), 0, (int)fs.size());
        if (n < 1 || m < 1 || (int64_t)n * m > SCRIPT_MAX_ELEMENTS) {
            AddDebug2("error defining array...", copy.c_str());
            return;
        }
    }

    // Declares one name by the type words of `typeText` (the first that matches); returns the
    // initialiser kind (1 number, 3 vector, 4 pixel, -1 none, -2 string), 0 when the type declares
    // nothing, or DECLARE_STOP after a message that ends the declaration. `v` is the new record
    // (null when none was made).
    const int DECLARE_STOP = -100;
    Variable* v = nullptr;
    auto declare = [&](const std::string& name, const std::string& T, bool isArray) -> int {
        // Cleared on each call so that in a list a name that makes no variable cannot have its
        // value stored in the variable before it.
        v = nullptr;
        // A local name must be new both in the function and among the globals, so a local cannot
        // hide a global; the two cases have their own messages.
        if (f->QuelleVariable(name.c_str()) >= 0) {
            AddDebug("redefinition of variable", name.c_str());
            return DECLARE_STOP;
        }
        if (f->QuelleVariableGlobale(name.c_str()) >= 0) {
            AddDebug("redefinition of variable (conflict)", name.c_str());
            return DECLARE_STOP;
        }
        if (contains(T, "float *") || contains(T, "float* ")) {
            AddDebug("'float' pointer unsupported", name.c_str());
            return DECLARE_STOP;
        }
        if (contains(T, "int *") || contains(T, "int* ")) {
            AddDebug("'int' pointer unsupported", name.c_str());
            return DECLARE_STOP;
        }
        // The results of the New calls are not used; a higher count afterwards shows that a local
        // was really added, and that local is the last one.
        int before = f->nbLocals;
        // This heap copy is handed to the New calls. The branches that call none of them free it,
        // and a new branch must do one or the other.
        char* nm = strdup(name.c_str());
        int kind = 0;
        if (contains(T, "int ")) {
            if (isArray) f->NewVar1(nm, VAR_INT_ARRAY, n, m);
            else f->NewVar(nm, VAR_INT);
            kind = m < 2 ? 1 : -1;
        } else if (contains(T, "float ")) {
            if (isArray) f->NewVar1(nm, VAR_FLOAT_ARRAY, n, m);
            else f->NewVar(nm, VAR_FLOAT);
            // With a second size of 2 or more the kind is -1, so the array is declared but a value
            // after it is not read.
            kind = m < 2 ? 1 : -1;
        } else if (contains(T, "string ") || contains(T, "char* ") || contains(T, "char *")) {
            f->NewVar(nm, VAR_STRING);
            kind = -2;
        } else if (contains(T, "char ")) {
            if (isArray) {
                f->NewVar(nm, VAR_STRING);
                if (f->nbLocals > before) {
                    Variable& c = f->locals[f->nbLocals - 1];
                    c.text = (char*)calloc((size_t)n, 1);
                    c.length = n;
                    c.dim2 = 0;
                    c.fixedText = 1;
                }
                kind = 1;
            } else free(nm);
        } else if (contains(T, "vector ") || contains(T, "pixel ") || contains(T, "matrix ")) {
            const char* tn = contains(T, "vector ") ? "vector" : contains(T, "pixel ") ? "pixel" : "matrix";
            if (isArray) f->NewStruct1(nm, tn, n, m);
            else f->NewStruct(nm, tn, 1);
            kind = tn[0] == 'v' ? 3 : tn[0] == 'p' ? 4 : -1;
        } else if (contains(T, "quaternion ")) {
            if (isArray) free(nm);
            else f->NewStruct(nm, "quaternion", 1);
            kind = -1;
        } else if (contains(T, "hash ")) {
            f->NewVar(nm, VAR_HASH);
            if (!isArray && f->nbLocals > before) f->locals[f->nbLocals - 1].initialInt = -1;
            kind = -1;
        } else {
            free(nm);
        }
        if (f->nbLocals > before) v = &f->locals[f->nbLocals - 1];
        return kind;
    };

    if (rs_str_char_gui2(L.c_str(), ',') >= 0) {
        // several declarators; the line's type words hold for each of them
        bool isFloat = contains(L, "float "), isInt = contains(L, "int ");
        // Names are declared from left to right, and each value is handled before the next name is
        // declared, so added assignments keep the order of the line. A message that returns leaves
        // the earlier names declared.
        for (const std::string& item : splitDeclarators(L)) {
            int eq = FirstOutsideLiterals(item.c_str(), '=');
            std::string name = declaratorName(*this, item, eq >= 0 ? (size_t)eq : item.size());
            if (declare(name, L, array) == DECLARE_STOP) return;
            if (eq < 0) continue;
            std::string value = cleanedBlanks(item.substr((size_t)eq + 1));
            // Character literals are tested before the numeric test, which would otherwise send
            // them to the function as an assignment instead of storing their code.
            if (value.find('\'') != std::string::npos) {
                int code = charCode(*this, value);
                if (v && isFloat) v->initialFloat = v->floatValue = (float)code;
                else if (v) v->initialInt = v->intValue = code;
            } else if ((isFloat || isInt) && !numeric(value)) {
                // as in the one-declarator form: int w = x + 1, n = (3); assigns w and n in turn
                if (v) f->AddOperation(TYPE_OPERATION, name.c_str(), "=", cleaned(*this, value).c_str());
            } else if (isFloat) {
                if (v) v->initialFloat = v->floatValue = initialFloat(*this, value);
            } else if (isInt) {
                if (v) v->initialInt = v->intValue = initialInt(*this, value);
            } else {
                AddDebug("impossible initialisation of variable", name.c_str());
                return;
            }
        }
        return;
    }

    // one declarator
    if (FirstOutsideLiterals(L.c_str(), ';') < 0) {
        char* g = regetaffectation(file, array);
        char rest[512];
        file->GetS(rest, sizeof(rest));
        // After a failed gathering the text becomes a lone ';'. It has no type word, so the code
        // below declares nothing, and freeing the null pointer has no effect.
        L = copy = g ? g : ";";
        free(g);
    }
    int semi = FirstOutsideLiterals(L.c_str(), ';');
    int eqAt = FirstOutsideLiterals(L.c_str(), '=');
    bool hasValue = eqAt >= 0 && (semi < 0 || eqAt < semi);
    size_t end = array ? L.find('[') : hasValue ? (size_t)FirstOutsideLiterals(L.c_str(), '=')
                                                : (semi >= 0 ? (size_t)semi : L.size());
    if (end == std::string::npos) end = L.size();
    std::string name = declaratorName(*this, L, end);
    std::string head = L.substr(0, end);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    size_t w = head.find_last_of(" *");
    std::string typeText = w == std::string::npos ? std::string() : head.substr(0, w + 1);
    int kind = declare(name, typeText, array);
    if (kind == DECLARE_STOP) return;

    // Without a value only the form is checked; the variable has already been made when these
    // messages are given.
    if (!hasValue) {
        int ob = 0, cb = 0;
        for (char c : copy) ob += c == '[', cb += c == ']';
        if (ob != cb) AddDebug2("missing or failed hooks...", copy.c_str());
        else if (copy.find(';') == std::string::npos) AddDebug2("missing semicolon...", copy.c_str());
        return;
    }
    if (copy.find(';') == std::string::npos) {
        AddDebug2("missing semicolon...", copy.c_str());
        return;
    }
    // Kind 0 means that the type declared nothing, and v can be null even with another kind when
    // no local was added. The code below relies on v.
    if (kind == 0 || !v) return;
    bool isFloat = v->type == VAR_FLOAT || v->type == VAR_FLOAT_ARRAY;
    char rest[512];
    if (kind == 1 && array && v->type == VAR_STRING && FirstOutsideLiterals(L.c_str(), '{') < 0) {
        // char s[n] = "text": the text is put in at every call, as an assignment; it must leave
        // room for its terminator
        char* q = rs_str_return_guillemet(L.c_str());
        if (!q) {
            AddDebug2("problem in initialisation...", copy.c_str());
            return;
        }
        if ((int64_t)strlen(q) >= n) {
            AddDebug2("wrong sized array", name.c_str());
            return;
        }
        // the literal as written, cleaned as statement texts are
        const size_t open = L.find('"', (size_t)eqAt);
        // A backslash moves on by two characters, so an escaped quote does not end the literal: in
        // "a\"b" the last quote is the one found. Both outer quotes are kept in the text taken
        // out.
        size_t close = open + 1;
        while (close < L.size() && L[close] != '"') close += L[close] == '\\' ? 2 : 1;
        std::string literal = L.substr(open, close + 1 - open);
        rs_str_clean(&literal[0]);
        f->AddOperation(TYPE_OPERATION, name.c_str(), "=", literal.c_str());
        return;
    }
    if (kind == 1 && array) {
        if (!seekFromMark(file, "{", nullptr)) return;
        std::vector<std::string> values = readValues(file);
        // Unlike the global form, empty braces count as no values at all, so they end in the
        // message about the number of data below.
        if (values.size() == 1 && values[0].empty()) values.clear();
        for (size_t i = 0; i < values.size(); i++) {
            const std::string& x = values[i];
            if ((int)i >= n) {
                AddDebug2("wrong sized array", name.c_str());
                return;
            }
            // Constants are stored at once and other values become assignments to their element.
            // For int a[3] = {1, x, 3}; the elements 0 and 2 are stored here, and "a[1]" = x is
            // added to the function.
            if (x.find('\'') != std::string::npos || numeric(x)) {
                float fv = 0;
                int iv = 0;
                if (x.find('\'') != std::string::npos) {
                    iv = charCode(*this, x);
                    fv = (float)iv;
                } else {
                    sscanf(x.c_str(), "%f", &fv);
                    sscanf(x.c_str(), "%d", &iv);
                }
                if (v->type == VAR_STRING) v->text[i] = (char)iv;
                else if (isFloat) v->floatData[i] = fv;
                else v->intData[i] = iv;
            } else {
                char target[300];
                snprintf(target, sizeof(target), "%s[%d]", name.c_str(), (int)i);
                f->AddOperation(TYPE_OPERATION, target, "=", x.c_str());
            }
        }
        // The number of values must equal the size. Only then is a copy of the constant contents
        // kept.
        if ((int)values.size() == n) {
            if (v->type == VAR_INT_ARRAY || v->type == VAR_FLOAT_ARRAY) {
                // The copy has its own memory, so later writes to the array do not change it.
                // Elements are 4 bytes, and `count` holds bytes, not elements: an int array of 3
                // gives 12. initialStorage tells that the function has at least one such copy.
                v->initialData = malloc((size_t)n * 4);
                memcpy(v->initialData, isFloat ? (void*)v->floatData : (void*)v->intData, (size_t)n * 4);
                v->count = n * 4;
                v->initialised = 1;
                f->initialStorage = 1;
            } else if (v->type == VAR_STRING && v->text) {
                v->initialData = malloc((size_t)n);
                memcpy(v->initialData, v->text, (size_t)n);
                v->count = n;
                v->initialised = 1;
                f->initialStorage = 1;
            }
        } else {
            AddDebug("number of data do not match definition...", copy.c_str());
        }
        return;
    }
    if (kind == 1) {
        char found = 0;
        // The value is read from the file up to the first ';' and not from L. An empty one, as in
        // int n = ;, is reported in place of storing 0.
        if (!seekFromMark(file, "=;", &found)) return;
        std::string value;
        if (found == '=')
            while (!file->End()) {
                char c = file->ReadChar();
                if (c == ';') break;
                if (c != '\r' && c != '\n') value += c;
            }
        std::string cv = cleaned(*this, value);
        if (cv.empty()) {
            AddDebug("error in definition...", copy.c_str());
        } else if (cv.find('\'') != std::string::npos) {
            int code = charCode(*this, cv);
            if (isFloat) v->initialFloat = v->floatValue = (float)code;
            else v->initialInt = v->intValue = code;
        } else if (numeric(cv)) {
            if (isFloat) sscanf(cv.c_str(), "%f", &v->initialFloat), v->floatValue = v->initialFloat;
            else sscanf(cv.c_str(), "%d", &v->initialInt), v->intValue = v->initialInt;
        } else {
            f->AddOperation(TYPE_OPERATION, name.c_str(), "=", cv.c_str());
        }
        return;
    }
    if (kind == 3 || kind == 4) {
        if (array) {
            // As for globals, values given for an array of vectors or pixels are passed over up to
            // the ';'.
            seekFromMark(file, ";", nullptr);
            return;
        }
        // A value without braces, as in vector a = b;, is an expression and becomes an assignment
        // without its ';'. A value in braces is parsed here and stored in the variable.
        if (L.find('{') == std::string::npos) {
            int eq = FirstOutsideLiterals(L.c_str(), '=');
            std::string value = L.substr((size_t)eq + 1);
            size_t s = value.find(';');
            if (s != std::string::npos) value.resize(s);
            f->AddOperation(TYPE_OPERATION, name.c_str(), "=", cleaned(*this, value).c_str());
        } else {
            if (!seekFromMark(file, "{", nullptr)) return;
            std::string inner;
            while (!file->End()) {
                char c = file->ReadChar();
                if (c == '}') break;
                inner += c;
            }
            float* xyz = kind == 3 ? rs_str_get_vector(inner.c_str()) : rs_str_get_pixel(inner.c_str());
            for (int i = 0; i < (kind == 3 ? 3 : 2); i++) v->floatData[i] = xyz[i];
            v->initialised = 1;
            // A second copy of the stored components is kept, `length` bytes long, apart from the
            // variable's own data, as is done for arrays.
            if (v->intData && v->length > 0) {
                v->initialData = malloc((size_t)v->length);
                memcpy(v->initialData, v->intData, (size_t)v->length);
                f->initialStorage = 1;
            }
            file->GetS(rest, sizeof(rest));
        }
        return;
    }
    if (kind == -2) {
        // The text is copied twice: `text` is the variable's current content and initialData a
        // separate heap copy, so a change to the first leaves the second as it was. The stored
        // length includes the terminator.
        char* q = rs_str_return_guillemet(L.c_str());
        if (!q) {
            AddDebug2("problem in initialisation...", "");
            return;
        }
        size_t len = strlen(q);
        v->text = (char*)malloc(len + 1);
        memcpy(v->text, q, len + 1);
        v->length = (int32_t)len + 1;
        v->initialised = 1;
        v->initialData = strdup(q);
        f->initialStorage = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Parameter lists

namespace {

// The parameter type of a segment; the keyword must begin a word ("struct point p" is no int).
bool hasWord(const std::string& seg, const char* w) {
    // The search goes on after a match in the middle of a word, since a later one may begin a
    // word. The patterns mostly end in a blank, which settles the end of the word too.
    for (size_t p = seg.find(w); p != std::string::npos; p = seg.find(w, p + 1))
        if (p == 0 || seg[p - 1] == ' ' || seg[p - 1] == '\t') return true;
    return false;
}

// Type, structure slot and length of a parameter segment; false when its type is unknown.
bool paramType(Fonction* f, const std::string& seg, Variable& v) {
    // The record is reset first because the caller passes the same one for several segments.
    // ownsData is 0: a parameter's record does not own the data that it refers to.
    v = Variable();
    v.ownsData = 0;
    if (hasWord(seg, "int ")) v.type = VAR_INT;
    else if (hasWord(seg, "string ") || hasWord(seg, "char* ") || hasWord(seg, "char * ") || hasWord(seg, "char *") ||
             hasWord(seg, "char*")) {
        v.type = VAR_STRING;
        v.textByReference = 1;
    } else if (hasWord(seg, "float ")) v.type = VAR_FLOAT;
    else if (hasWord(seg, "vector ")) v.type = VAR_BLOCK, v.structIndex = 0, v.length = 12;
    else if (hasWord(seg, "pixel ")) v.type = VAR_BLOCK, v.structIndex = 2, v.length = 8;
    else if (hasWord(seg, "matrix ")) v.type = VAR_BLOCK, v.structIndex = 1, v.length = 64;
    else {
        // Slots 0, 1 and 2 are the vector, matrix and pixel chosen above, so the search starts at
        // 3. The blank after the name in the pattern keeps a structure "ab" from matching "struct
        // abc p". Slots without a name are skipped.
        int nbs = f->nbStructures ? *f->nbStructures : 0;
        for (int s = 3; s < nbs && f->structures; s++) {
            if (!f->structures[s].name) continue;
            std::string pat = std::string("struct ") + f->structures[s].name + " ";
            if (seg.find(pat) != std::string::npos) {
                v.type = VAR_BLOCK;
                v.structIndex = s;
                v.length = f->structures[s].size;
                return true;
            }
        }
        return false;
    }
    return true;
}

// Text made only of blanks gives an empty string; that case is tested first because both positions
// are then npos.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

// Splits the list at its commas, then goes through the segments twice: once to size the pool for
// the names, once to fill the parameters. An empty list gives one empty segment, whose type is
// unknown, so the result is false with no parameters. When a later segment fails, the parameters
// before it stay in place.
bool RSScript::TraitementDefinitionDeParametres(Fonction* f, char* list) {
    std::vector<std::string> segs;
    {
        std::string l(list);
        size_t a = 0;
        for (;;) {
            size_t c = l.find(',', a);
            segs.push_back(trimmed(l.substr(a, c == std::string::npos ? std::string::npos : c - a)));
            if (c == std::string::npos) break;
            a = c + 1;
        }
    }
    auto nameOf = [&](const std::string& seg) { return seg.substr((size_t)rs_str_getpos_last_string(seg.c_str())); };
    // Each name needs its length plus 1 for the terminator: names "a" and "bc" need 2 + 3 = 5, and
    // 6 bytes are allocated. This pass stops at the first unknown type, just as the filling pass
    // does.
    int poolSize = 0;
    Variable probe;
    for (const std::string& seg : segs) {
        if (!paramType(f, seg, probe)) break;
        poolSize += (int)nameOf(seg).size() + 1;
    }
    // The old pool goes away here, so the parameter count is reset with it, and names from an
    // earlier parameter list must not be used after this. The pool is replaced even when the list
    // turns out to be wrong.
    free(f->stringPool);
    f->stringPool = (char*)calloc((size_t)poolSize + 1, 1);
    f->stringPoolSize = poolSize + 1;
    f->stringPoolUsed = 0;
    f->nbParams = 0;
    bool ok = true;
    for (const std::string& seg : segs) {
        Variable v;
        if (!paramType(f, seg, v)) {
            ok = false;
            break;
        }
        // Tested before the store, so that params is never written past its end.
        if (f->nbParams >= FONCTION_MAX_PARAMS) {
            AddDebug("too many parameters (16 at most)...", list);
            ok = false;
            break;
        }
        v.name = f->NewStringP(nameOf(seg).c_str());
        f->params[f->nbParams++] = v;
    }
    // A clash of names is only reported: the parameters stay and the result is not changed by it.
    // The check runs after the loop, when the parameters have their names.
    for (int i = 0; i < f->nbParams; i++)
        if (f->params[i].name && f->QuelleVariable(f->params[i].name) >= 0)
            AddDebug("redefinition of variable in parameters", f->params[i].name);
    return ok;
}
