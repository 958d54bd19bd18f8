// The expression compiler: the text of one script expression into an encoded operation text, in
// which every name is resolved once and replaced by an item (a marker letter and index bytes).
// Operators, parentheses, numbers and string literals stay as written; precedence is left to the
// tree builder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/udstructure.h"

namespace {

// Shared by the size checks on a finished expression and on a finished argument list.
const char* const TOO_LONG_ENCODED = "expression too long (255 characters at most)...";

// Maths names in the order of the substring test, with their letters.
const struct {
    // A name that contains another stands before it. The substring scan at the end of compileLeaf
    // takes the first hit, so with cos ahead of acos the text acos(x) would get Z instead of z.
    const char* name;
    char letter;
} MATHS[] = {{"cosq", 'Q'}, {"sinq", 'R'}, {"cosp", 'q'}, {"sinp", 'r'}, {"acos", 'z'}, {"cos", 'Z'},
             {"atan", 's'}, {"tan", 'S'},  {"sqrt", 'Y'}, {"asin", 'w'}, {"sin", 'W'},  {"abs", 'U'}};

// Compares the whole name, unlike the prefix and substring tests in compileLeaf. A result of 0
// means no maths name, which works because no entry has 0 as its letter.
char mathsExact(const std::string& name) {
    for (auto& m : MATHS)
        if (name == m.name) return m.letter;
    return 0;
}

// Compile state of one top-level expression: an error anywhere empties the result.
thread_local int compileDepth = 0;
// An error at any depth sets this. The outermost RecursCompileSymbolicExpression clears it on
// entry and checks it before returning, while inner calls carry on with the text they have, so one
// compile can log several errors.
thread_local bool compileFailed = false;

// Logs the message and fails the compile. A bare AddDebug logs without failing it, which is the
// difference between an error and a warning here.
void reportError(const char* message, const char* detail) {
    AddDebug(message, detail);
    compileFailed = true;
}

// The bias of 128 keeps the index byte away from 0, which would end the C string, and from the
// ASCII operators and digits. Index 3 with letter V gives V and byte 131; 127 gives 255, the last
// usable value, and 128 would wrap to 0.
std::string item(char letter, int index) {
    std::string s(1, letter);
    s += (char)(unsigned char)((index + 128) & 255);
    return s;
}

// Index of the ')' balancing the '(' at open in s, or -1.
int closing(const std::string& s, size_t open) {
    // Becomes 1 at the opening parenthesis itself, so the match is the ')' that brings it back to
    // 0. In f("(",1) with open at 1, the quoted parenthesis is skipped and the result is 7.
    int d = 0;
    bool dq = false;
    for (size_t i = open; i < s.size(); i++) {
        if (s[i] == '"') dq = !dq;
        if (dq) continue;
        if (s[i] == '(') d++;
        else if (s[i] == ')' && --d == 0) return (int)i;
    }
    return -1;
}

// Same counting as closing but without regard to quotes. In a[b[1]] with open at 1 it returns 6,
// the outer bracket, not 5.
int closingBracket(const std::string& s, size_t open) {
    int d = 0;
    for (size_t i = open; i < s.size(); i++) {
        if (s[i] == '[') d++;
        else if (s[i] == ']' && --d == 0) return (int)i;
    }
    return -1;
}

// The encoded text in a temporary string; a text that does not fit is an error.
char* encoded(Fonction* f, const std::string& r, const char* source) {
    char* out = f->memstring();
    // The limit leaves one byte for the terminating zero that the copy below includes.
    if (r.size() > (size_t)RS_TAB_STRING_SIZE - 1) {
        reportError(TOO_LONG_ENCODED, source);
        return out;
    }
    memcpy(out, r.c_str(), r.size() + 1);
    return out;
}

}  // namespace

// Builds the message in seemBuffer, which the three Seeming methods share: the returned pointer
// holds until the next of them runs, so the caller must use it at once.
char* Fonction::FunctionSeeming(const char* message, const char* callName) {
    snprintf(seemBuffer, sizeof(seemBuffer), "%s", message);
    std::string n(callName);
    size_t p = n.find('(');
    if (p != std::string::npos) n.resize(p);
    int best = 10000;
    for (Fonction* f = firstFunction; f; f = f->next) {
        if (!f->name) continue;
        // Both lengths are cast to int so that a shorter candidate gives a negative difference
        // instead of a huge unsigned one. Names more than two characters longer or shorter are not
        // compared.
        int d = (int)strlen(f->name) - (int)n.size();
        if (d < -2 || d > 2) continue;
        int e = rs_str_match_approx_err(f->name, n.c_str());
        // On equal errors the function later in the list replaces the earlier one, since the test
        // accepts ties.
        if (e <= best) {
            best = e;
            snprintf(seemBuffer, sizeof(seemBuffer), "%s, did you mean '%s' ?", message, f->name);
        }
    }
    return seemBuffer;
}

// Searches the locals, then the globals, and each match rewrites the whole message. The last match
// therefore stays, and a similar global wins over a similar local.
char* Fonction::VariableSeeming(const char* message, const char* n) {
    snprintf(seemBuffer, sizeof(seemBuffer), "%s", message);
    for (int pass = 0; pass < 2; pass++) {
        Variable* t = pass == 0 ? locals : globals;
        int count = pass == 0 ? nbLocals : nbGlobals;
        for (int i = 0; i < count; i++)
            if (t[i].name && rs_str_match_approx(t[i].name, n))
                snprintf(seemBuffer, sizeof(seemBuffer), "%s, did you mean '%s' ?", message, t[i].name);
    }
    return seemBuffer;
}

// Works as VariableSeeming does, but offers structure variables alone and adds the structure's
// name. structIndex is tested before the text is formatted because it indexes the structures table
// there.
char* Fonction::VariableStructureSeeming(const char* message, const char* n) {
    snprintf(seemBuffer, sizeof(seemBuffer), "%s", message);
    for (int pass = 0; pass < 2; pass++) {
        Variable* t = pass == 0 ? locals : globals;
        int count = pass == 0 ? nbLocals : nbGlobals;
        for (int i = 0; i < count; i++)
            if (t[i].name && t[i].type == VAR_BLOCK && t[i].structIndex >= 0 && structures &&
                rs_str_match_approx(t[i].name, n))
                snprintf(seemBuffer, sizeof(seemBuffer), "%s, did you mean (%s)'%s' ?", message,
                         structures[t[i].structIndex].name, t[i].name);
    }
    return seemBuffer;
}

// Rewrites name[a][b] in the caller's buffer as a single index, (b)+dim2*(a). With dim2 equal to
// 4, grid[2][1] becomes (1)+4*(2), that is grid[9]. Text without two adjacent bracket pairs, or
// with a name that is neither global nor local, stays as written.
void Fonction::IndexageTableauDim2(char* text) {
    std::string s(text);
    size_t b1 = s.find('[');
    if (b1 == std::string::npos || b1 == 0) return;
    int e1 = closingBracket(s, b1);
    if (e1 < 0 || (size_t)e1 + 1 >= s.size() || s[(size_t)e1 + 1] != '[') return;
    int e2 = closingBracket(s, (size_t)e1 + 1);
    if (e2 < 0) return;
    std::string name = s.substr(0, b1);
    std::string first = s.substr(b1 + 1, (size_t)e1 - b1 - 1);
    std::string second = s.substr((size_t)e1 + 2, (size_t)e2 - e1 - 2);
    std::string rest = s.substr((size_t)e2 + 1);
    Variable* v = nullptr;
    bool global = false;
    int g = QuelleVariableGlobale(name.c_str());
    if (g >= 0) {
        v = &globals[g];
        global = true;
    } else {
        int l = QuelleVariable(name.c_str());
        if (l >= 0) v = &locals[l];
    }
    if (!v) return;
    // The parentheses keep each index whole: without them a first index of i+1 would have just its
    // i multiplied by dim2.
    std::string index = "(" + second + ")+" + std::to_string(v->dim2) + "*(" + first + ")";
    std::string out;
    // An index that simpleexpression accepts is computed now and written as one number; any other
    // stays an expression that compileLeaf compiles later.
    if (simpleexpression(index.c_str())) {
        int value = evalueexpressionsimple(index.c_str(), 0, (int)index.size());
        out = name + "[" + std::to_string(value) + "]" + (global ? rest : std::string());
    } else {
        out = name + "[" + index + "]" + (global ? rest : std::string());
    }
    // the caller's leaf buffer holds 1,024 characters
    snprintf(text, 1024, "%s", out.c_str());
}

// Mode 0 requires exactly as many arguments as the callee has parameters. A function of -1, as the
// Peek call passes, has no callee to compare with and skips that check.
char* Fonction::CompileParametres(int function, const char* args) { return compileList(function, args, 0); }

char* Fonction::CompileParametresX(int function, const char* args) { return compileList(function, args, 1); }

// Mode 2 does not compare the count with the callee's parameters; it refuses the call just when
// there are more than VARIADIC_ARGS arguments.
char* Fonction::CompileParametresArgs(int function, const char* args) { return compileList(function, args, 2); }

// mode 0 checked list, 1 string function, 2 variadic.
char* Fonction::compileList(int function, const char* args, int mode) {
    // Null comes back before level is raised, so nothing needs undoing. Callers take null as an
    // empty list, and the logged error has already failed the compile.
    if (level >= RS_LEVELS) {
        reportError("too many nested argument lists (16 at most)...", args);
        return nullptr;
    }
    // Each nesting depth writes its own buffer, so a call inside an argument cannot overwrite the
    // list around it. The next list at the same depth does reuse this one, so a caller has to copy
    // the result straight away.
    char* out = levelTexts[level];
    level++;
    if (mode == 1) usesXFunction = 1;
    std::string list(args);
    // The cleaning works on a writable, zero-terminated buffer, hence the copy into a vector.
    std::vector<char> clean(list.begin(), list.end());
    clean.push_back(0);
    rs_str_clean_gui(clean.data());
    // the arguments, split at the commas at depth 0 outside double quotes
    std::vector<std::string> items;
    std::string rest(clean.data());
    while (!rest.empty()) {
        int c = rs_str_char_prths_guil(rest.c_str(), ',');
        if (c < 0) {
            items.push_back(rest);
            break;
        }
        items.push_back(rest.substr(0, (size_t)c));
        rest = rest.substr((size_t)c + 1);
        // A trailing comma stands for one more, empty argument: "a," counts as two. An empty list
        // never enters the loop and counts as zero.
        if (rest.empty()) items.emplace_back();
    }
    std::string result;
    size_t longest = 0;  // of the encoded arguments
    for (size_t k = 0; k < items.size(); k++) {
        const std::string& arg = items[k];
        if (k > 0) result += ',';
        // Taken after the comma, so the measured length is that of the encoded argument alone.
        size_t before = result.size();
        if (!arg.empty() && arg[0] == '"') {
            result += arg;
        } else {
            // As an argument a whole global structure may be named without an index, which
            // compileLeaf refuses while structMode is 0. The old value is put back because lists
            // nest and the surrounding text may need the stricter rule.
            uint8_t keep = structMode;
            structMode = 1;
            char* r = RecursCompileSymbolicExpression(arg.c_str());
            structMode = keep;
            result += r ? r : "";
            // The string operations that write their first argument need text storage there.
            static const bool writesFirst[18] = {true, true, false, true, false, true, false, true, false,
                                                 true, true, false, true, true, true, true, false, true};
            // Logged as a warning: compileFailed is not set, so the compile goes on. The range
            // test on function protects the lookup in the 18-entry table.
            if (mode == 1 && k == 0 && function >= 0 && function < 18 && writesFirst[function] && r &&
                TypeNumberParam(this, r))
                AddDebug("Parameter error", "Needs a string or $name$ pointer.");
        }
        if (result.size() - before > longest) longest = result.size() - before;
    }
    int count = (int)items.size();
    level--;
    // the string operations run on 16 work strings of 128 bytes
    if (mode == 1) {
        if (count > 16) reportError("too many arguments (16 at most)...", args);
        if (longest >= 128) reportError("argument too long (127 characters at most)...", args);
    }
    // a variadic call notes the kinds of at most 16 arguments: a longer one is refused here
    if ((mode == 0 || (mode == 2 && count > VARIADIC_ARGS)) && function >= 0) {
        Fonction* callee = FonctionAt(function);
        // Mode 2 gets here just when it has too many arguments, so that alone is an error; mode 0
        // fails on any difference in the count.
        if (callee && (mode == 2 || count != callee->nbParams)) {
            argCountError = 1;
            AddDebug2("invalid call of function, invalid number of parameters...", callee->name);
            // Set by hand because the message goes through AddDebug2, with the callee's name, and
            // not through reportError.
            compileFailed = true;
        }
    }
    if (result.size() > (size_t)RS_SCRATCH_SIZE - 1) {
        reportError(TOO_LONG_ENCODED, args);
        result.clear();
    }
    memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

// For callers that accept a whole structure as the value. The previous mode is restored, so the
// setting lasts for this one compile.
char* Fonction::RecursCompileSymbolicExpressionStruct(const char* text) {
    uint8_t keep = structMode;
    structMode = 1;
    char* r = RecursCompileSymbolicExpression(text);
    structMode = keep;
    return r;
}

// Tries in turn a Peek call, an empty text, enclosing parentheses, a string literal, an operator
// split and last a leaf. Each part is compiled by recursion and the pieces are joined in their
// written order. The result is a temporary string, never null, and empty when the outermost
// compile has failed.
char* Fonction::RecursCompileSymbolicExpression(const char* text) {
    if (compileDepth == 0) compileFailed = false;
    compileDepth++;
    std::string s(text), r;
    size_t peek = s.find("Peek");
    if (peek != std::string::npos && peek > 0 && s[peek - 1] == '.') {
        // a hash method call: target.Peek(arguments), the whole expression
        size_t dot = peek - 1;
        size_t t = dot;
        while (t > 0 && !strchr("&)*+,-/=^|", s[t - 1])) t--;
        std::string target = s.substr(t, dot - t);
        size_t o = s.find('(', peek);
        // Without a closing parenthesis the argument list is taken as empty.
        int e = o == std::string::npos ? -1 : closing(s, o);
        std::string args = e < 0 ? std::string() : s.substr(o + 1, (size_t)e - o - 1);
        r = "H";
        r += (char)129;
        r += ':';
        uint8_t keep = structMode;
        structMode = 1;  // the target is a whole pixel variable
        char* ct = RecursCompileSymbolicExpression(target.c_str());
        structMode = keep;
        r += ct ? ct : "";
        r += '(';
        char* ca = CompileParametres(-1, args.c_str());
        r += ca ? ca : "";
        r += ')';
    } else if (s.empty()) {
    } else if (rs_str_is_parentheses_englobant(s.c_str())) {
        // The parentheses are removed for the recursion and put back around the result, since the
        // tree builder needs them for the grouping.
        std::string inner = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
        char* c = RecursCompileSymbolicExpression(inner.c_str());
        r = "(" + std::string(c ? c : "") + ")";
    } else if (s[0] == '"') {
        std::vector<char> b(s.begin(), s.end());
        b.push_back(0);
        rs_str_clean_gui(b.data());
        r = b.data();
    } else {
        // operators at parenthesis depth 0 (brackets not counted here)
        bool hasOp = false;
        // Operators inside parentheses belong to a call or a group and are left to a deeper
        // recursion. An operator inside brackets does count, so tab[i+1] sets hasOp although the
        // whole text is one operand.
        int depth = 0;
        for (char c : s) {
            if (c == '(') depth++;
            else if (c == ')') depth--;
            else if (depth == 0 && strchr("^|+-*/%", c)) hasOp = true;
        }
        bool split = false;
        if (hasOp) {
            // Looks for + and - first and for the other operators if no such split is valid. The
            // cut does not settle the grouping: a-b-c is cut into a and b-c, yet the encoded text
            // still reads a-b-c in order.
            for (int pass = 0; pass < 2 && !split; pass++) {
                const char* ops = pass == 0 ? "+-" : "%*/^|";
                for (size_t i = 0; i < s.size(); i++) {
                    if (!strchr(ops, s[i])) continue;
                    std::string left = s.substr(0, i), right = s.substr(i + 1);
                    // Both sides must be valid texts by themselves, so an operator at which either
                    // side is not is passed over and the scan goes on to the next.
                    if (!rs_str_test_if_valid(left.c_str()) || !rs_str_test_if_valid(right.c_str())) continue;
                    // An empty left side means a leading sign, as in -x, and contributes nothing
                    // before the operator.
                    char* cl = left.empty() ? nullptr : RecursCompileSymbolicExpression(left.c_str());
                    std::string l = cl ? cl : "";
                    char* cr = RecursCompileSymbolicExpression(right.c_str());
                    // % is written as # in the encoded text; the other operators keep their
                    // character.
                    r = l + (s[i] == '%' ? '#' : s[i]) + std::string(cr ? cr : "");
                    split = true;
                    break;
                }
            }
        }
        if (!split) {
            // hasOp is still true here when an operator was seen but no cut was valid, and
            // compileLeaf then treats the text a little differently.
            r = compileLeaf(s.c_str(), hasOp);
        }
    }
    compileDepth--;
    if (r.size() > (size_t)RS_TAB_STRING_SIZE - 1) {
        reportError(TOO_LONG_ENCODED, text);
        r.clear();
    }
    // Inner levels return partial text even after an error. Emptying it here, once the depth is
    // back to 0, covers an error raised anywhere below.
    if (compileDepth == 0 && compileFailed) r.clear();
    char* out = memstring();
    memcpy(out, r.c_str(), r.size() + 1);
    return out;
}

// Encodes one operand: a call, a variable with optional index and field, a translation row, a
// class value or a number. fromOperators says that the text holds an operator outside parentheses
// at which it could not be cut, as an index may.
std::string Fonction::compileLeaf(const char* text, bool fromOperators) {
    char buf[1024];
    snprintf(buf, sizeof(buf), "%s", text);
    std::string s(buf);

    if (fromOperators) {
        // a maths call that begins the leaf
        for (auto& m : MATHS) {
            // The parenthesis right after the name makes the match exact, so cosq( is not taken
            // for cos. It must also close at the last character; otherwise the text goes on to the
            // general parsing below.
            size_t n = strlen(m.name);
            if (s.compare(0, n, m.name) == 0 && s.size() > n && s[n] == '(') {
                int e = closing(s, n);
                if (e == (int)s.size() - 1) {
                    char* c = RecursCompileSymbolicExpression(s.substr(n + 1, (size_t)e - n - 1).c_str());
                    return (std::string(1, m.letter) + "(") + (std::string(c ? c : "") + ")");
                }
            }
        }
    }

    // a number written from its point (.5) is no field access
    if (s.size() > 1 && s[0] == '.' && s.find_first_not_of("0123456789", 1) == std::string::npos) return s;

    // Has to run before the brackets are located, because the code below reads one index per name.
    IndexageTableauDim2(buf);
    s = buf;

    // name, index, field and field index
    int bracket = -1, dot = -1;
    rs_str_interval_get(s.c_str(), &bracket, &dot);
    std::string name, index, field, fieldIndex;
    bool indexed = false, fieldIndexed = false;
    if (bracket >= 0) {
        name = s.substr(0, (size_t)bracket);
        int e = closingBracket(s, (size_t)bracket);
        if (e < 0) {
            reportError("unknown operand or variable not defined...", text);
            return std::string();
        }
        index = s.substr((size_t)bracket + 1, (size_t)e - bracket - 1);
        indexed = true;
    } else {
        name = dot >= 0 ? s.substr(0, (size_t)dot) : s;
    }
    if (dot >= 0) {
        // For ship[2].pos[i+1] the parts are the name ship, the index 2, the field pos and the
        // field index i+1.
        field = s.substr((size_t)dot + 1);
        size_t fb = field.find('[');
        if (fb != std::string::npos) {
            int fe = closingBracket(field, fb);
            fieldIndex = field.substr(fb + 1, fe < 0 ? std::string::npos : (size_t)fe - fb - 1);
            field.resize(fb);
            fieldIndexed = true;
        }
    }

    // calls
    size_t paren = name.find('(');
    // Called names are looked up as script functions first, then as string functions, then as
    // maths names, so a script function named cos hides the built-in one.
    if (paren != std::string::npos) {
        std::string fname = name.substr(0, paren);
        // name is the beginning of s, so the position found in it is also valid in the full text,
        // where the closing parenthesis is searched.
        int e = closing(s, paren);
        std::string args = e < 0 ? s.substr(paren + 1) : s.substr(paren + 1, (size_t)e - paren - 1);
        int fn = QuelleFonction(fname.c_str());
        if (fn >= 0) {
            Fonction* callee = FonctionAt(fn);
            std::string r = "F";
            // Two digits in base 127, each raised by 128 so that neither byte is 0. Function 300
            // gives 2 and 46, written as bytes 130 and 174.
            r += (char)(unsigned char)(fn / 127 + 128);
            r += (char)(unsigned char)(fn % 127 + 128);
            r += '(';
            char* a = callee && callee->variadic ? CompileParametresArgs(fn, args.c_str()) : CompileParametres(fn, args.c_str());
            r += a ? a : "";
            r += ')';
            return std::string(r.c_str());
        }
        int x = QuelleCharPtrFonction(fname.c_str());
        if (x >= 0) {
            std::string r = item('X', x) + "(";
            char* a = CompileParametresX(x, args.c_str());
            r += a ? a : "";
            r += ')';
            return std::string(r.c_str());
        }
        char letter = mathsExact(fname);
        if (letter) {
            char* c = RecursCompileSymbolicExpression(args.c_str());
            return (std::string(1, letter) + "(") + (std::string(c ? c : "") + ")");
        }
        if (fromOperators) return std::string(s.c_str());
        reportError(FunctionSeeming("unknown use of function...", fname.c_str()), text);
        return std::string();
    }

    // Every table is searched before anything is decided, and the tests below set the priority: a
    // translation row, then a class value, then a variable, then a function.
    int row = QuelleTranslation(name.c_str());
    int cls = QuelleTranslationClass(name.c_str());
    int loc = QuelleVariable(name.c_str());
    int par = QuelParametre(name.c_str());
    int glo = QuelleVariableGlobale(name.c_str());
    int fun = QuelleFonction(name.c_str());

    if (fromOperators && !indexed && dot < 0 && !numberscan(name.c_str(), 0, (int)name.size()) && row < 0 &&
        cls < 0 && loc < 0 && par < 0 && glo < 0) {
        reportError(VariableSeeming("unknown operand or variable not defined...", name.c_str()), text);
        return std::string();
    }

    std::string compiledIndex;
    if (indexed) {
        // The index is encoded after the item as :( ... ). If tab is local 0, i is local 2 and no
        // global is called tab, tab[i+1] becomes V, byte 128, :(, V, byte 130, +1 and the closing
        // parenthesis.
        char* c = RecursCompileSymbolicExpression(index.c_str());
        compiledIndex = ":(" + std::string(c ? c : "") + ")";
    }

    if (row < 0 && cls < 0 && fun < 0) {
        Variable* v = loc >= 0 ? &locals[loc] : par >= 0 ? &params[par] : glo >= 0 ? &globals[glo] : nullptr;
        // These checks of shape apply to a name without a field. Parameters are exempt from the
        // tests for a missing index, so an array or structure received as a parameter can be named
        // whole.
        if (v && dot < 0) {
            bool arrayType = v->type == VAR_INT_ARRAY || v->type == VAR_FLOAT_ARRAY;
            bool structArray = v->type == VAR_BLOCK && v->count > 1;
            if (!indexed && loc >= 0 && (arrayType || structArray)) {
                reportError("invalid expression...array used as single", text);
                return std::string();
            }
            if (!indexed && loc < 0 && par < 0 && v->type == VAR_BLOCK && !structMode) {
                reportError("invalid expression...structure used as single", text);
                return std::string();
            }
            if (indexed && (v->type == VAR_INT || v->type == VAR_FLOAT)) {
                reportError("invalid expression...single used as an array", text);
                return std::string();
            }
            if (indexed && v->type == VAR_BLOCK && v->count == 1) {
                reportError("invalid expression...single struct used as an array", text);
                return std::string();
            }
            if (!indexed && loc < 0 && par < 0 && (arrayType || structArray)) {
                reportError("invalid expression...array used as single", text);
                return std::string();
            }
        }
        std::string suffix;
        if (v && dot >= 0) {
            if (v->type != VAR_BLOCK || v->structIndex < 0 || !structures) {
                reportError(VariableStructureSeeming(indexed ? "array misused as structure..." : "variable misused as structure...",
                                                     name.c_str()),
                            text);
                return std::string();
            }
            int fi = structures[v->structIndex].GetPtr(field.c_str());
            // The field number has to fit in the one byte written for it.
            if (fi < 0 || fi > 255) {
                reportError("unknown field for structure...", text);
                return std::string();
            }
            // The marker tells which half of the range the byte belongs to: field 5 is written as
            // ~ and byte 133, field 200 as @ and byte 200. Either way the byte is 128 or more.
            suffix = fi < 128 ? item('~', fi) : std::string("@") + (char)(unsigned char)fi;
            if (fieldIndexed) {
                char* c = RecursCompileSymbolicExpression(fieldIndex.c_str());
                suffix += ":(" + std::string(c ? c : "") + ")";
            }
        }
        if (v) {
            int idx = loc >= 0 ? loc : par >= 0 ? par : glo;
            // The item has one byte for the index, and 128 would wrap to 0 and cut the encoded
            // text short.
            if (idx > 127) {
                reportError("too many variables to address (128 at most)...", text);
                return std::string();
            }
            // indexed names compiled from an operator split look in the globals first
            char letter = loc >= 0 ? 'V' : par >= 0 ? 'P' : 'G';
            if (fromOperators && indexed) {
                letter = glo >= 0 ? 'G' : loc >= 0 ? 'V' : 'P';
                idx = glo >= 0 ? glo : loc >= 0 ? loc : par;
            }
            return std::string((item(letter, idx) + compiledIndex + suffix).c_str());
        }
    }

    if (row >= 0) {
        // the row byte is raw: row 0 (the table's placeholder) would end the text
        if (row == 0 || row > 255) {
            reportError("unknown operand or variable not defined...", text);
            return std::string();
        }
        // a row binds one value, whose storage has no length to check an index against
        if (!compiledIndex.empty()) {
            reportError("invalid expression...single used as an array", text);
            return std::string();
        }
        std::string r = "T";
        r += (char)(unsigned char)row;
        return std::string((r + compiledIndex).c_str());
    }
    if (cls >= 0) return std::string(item('C', cls).c_str());
    // Reached when a function shares the local's name, because the variable block above is skipped
    // then. The local wins over the call.
    if (loc >= 0) return std::string((item('V', loc) + compiledIndex).c_str());
    // A function named without parentheses is a call with no arguments. The empty list still goes
    // through the count check, so a function that expects parameters is reported.
    if (fun >= 0) {
        std::string r = "F";
        r += (char)(unsigned char)(fun / 127 + 128);
        r += (char)(unsigned char)(fun % 127 + 128);
        char* a = CompileParametres(fun, "");
        r += "(" + std::string(a ? a : "") + ")";
        return std::string(r.c_str());
    }

    // maths names anywhere in the text, numbers, or an unknown operand
    size_t open = s.find('(');
    if (open != std::string::npos)
        for (auto& m : MATHS)
            if (s.find(m.name) != std::string::npos) {
                int e = closing(s, open);
                std::string arg = s.substr(open + 1, e < 0 ? std::string::npos : (size_t)e - open - 1);
                char* c = RecursCompileSymbolicExpression(arg.c_str());
                return (std::string(1, m.letter) + "(") + (std::string(c ? c : "") + ")");
            }
    // A number stays as text for the tree builder to read.
    if (numberscan(s.c_str(), 0, (int)s.size())) return std::string(s.c_str());
    reportError(VariableSeeming("unknown operand or variable not defined...", s.c_str()), text);
    return std::string();
}

// Encodes a condition: connectives first, then a comparison, with the operands given to the
// symbolic compiler. Null means that no valid cut was found, and it passes up through the
// enclosing calls.
char* Fonction::RecursCompileBooleanExpression(const char* text) {
    std::string s(text);
    if (rs_str_is_parentheses_englobant(s.c_str()) && s.size() >= 2) {
        char* c = RecursCompileBooleanExpression(s.substr(1, s.size() - 2).c_str());
        if (!c) return nullptr;
        return encoded(this, "(" + std::string(c) + ")", text);
    }
    if (rs_str_char_gui(s.c_str(), '&') < 0 && rs_str_char_gui(s.c_str(), '|') < 0) {
        static const char letters[6] = {'a', 'b', 'c', 'd', 'e', 'f'};  // != == <= >= < >
        // The position in letters is the operator number returned here, so the two orders must
        // agree: <= is number 2 and becomes c.
        int op = rs_str_return_operator_if(s.c_str());
        if (op < 0) {
            // A condition without a comparison is encoded as "value != 0", so a bare x is true
            // when it is not zero.
            std::string l = RecursCompileSymbolicExpression(s.c_str());
            std::string z = RecursCompileSymbolicExpression("0");
            return encoded(this, l + "a" + z, text);
        }
        char* left = rs_str_return_operator_left2(s.c_str());
        char* right = rs_str_return_operator_right2(s.c_str());
        std::string l = RecursCompileSymbolicExpression(left);
        std::string r = RecursCompileSymbolicExpression(right);
        // The operand texts are heap copies owned by this method. They can go now because l and r
        // hold the encoded results in storage of their own.
        free(left);
        free(right);
        return encoded(this, l + letters[op] + r, text);
    }
    for (size_t i = 0; i + 1 < s.size(); i++) {
        bool andOp = s[i] == '&' && s[i + 1] == '&', orOp = s[i] == '|' && s[i + 1] == '|';
        if (!andOp && !orOp) continue;
        std::string left = s.substr(0, i), right = s.substr(i + 2);
        // Rejects a connective inside a group or a call, whose halves are not valid texts, and
        // moves on to the next.
        if (!rs_str_test_if_valid(left.c_str()) || !rs_str_test_if_valid(right.c_str())) continue;
        char* cl = RecursCompileBooleanExpression(left.c_str());
        std::string l = cl ? cl : "";
        char* cr = RecursCompileBooleanExpression(right.c_str());
        // Tested after both sides are compiled, so errors on the right are logged even when the
        // left side failed.
        if (!cl || !cr) return nullptr;
        // Each doubled connective is stored as one character, in written order: a||b&&c keeps the
        // sequence a, |, b, &, c with the operands encoded.
        return encoded(this, l + (andOp ? "&" : "|") + cr, text);
    }
    // Reached when the text holds & or | but no doubled connective with valid sides, for example a
    // single & between two names.
    return nullptr;
}
