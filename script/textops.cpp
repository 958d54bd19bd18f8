// Texts of scripts: text variables given storage, character storage named by an operand, the
// character statement of structure members, vector initialisation, and the eighteen inline
// string and memory operations with their formatter and scanner. Every write stays inside the
// storage it is given (a longer result is cut).
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/handlers.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/udstructure.h"

namespace {

// A fresh block of n bytes (zeroed), or null for n of 0 or less or a failed allocation.
char* newBlock(int64_t n) {
    if (n <= 0 || n > SCRIPT_MAX_ELEMENTS * 4) return nullptr;
    return (char*)calloc((size_t)n, 1);
}

void giveText(Fonction* f, const char* operand, char* block, int size) {
    if (!operand || !(operand[0] == 'V' || operand[0] == 'P' || operand[0] == 'G')) {
        free(block);
        return;
    }
    Variable* v = OperandVariable(f, operand);
    if (!v) {
        free(block);
        return;
    }
    if (operand[0] == 'P') {
        // A parameter keeps being bound to its callers' texts by reference: a block it is given
        // is its own for this call only (its earlier one goes; its caller's text stays as it was).
        if (v->type == VAR_STRING && v->text && v->text != block && v->length > 0 && (!v->textByReference || v->ownBlock))
            LetGoText(f, v->text);
        v->text = block;
        v->length = block ? size : 0;
        v->ownBlock = block && v->textByReference ? 1 : 0;
        v->borrowedText = 0;
        return;
    }
    // The block held before is left alone when another may still point to it: a global's. A
    // local's own block is reachable from nowhere else (assignments copy characters, the calls it
    // was given to have returned, a call of its function again holds it lent), so it goes.
    if (operand[0] == 'V' && v->type == VAR_STRING && v->text && v->text != block && v->length > 0 && !v->textByReference &&
        !v->borrowedText)
        LetGoText(f, v->text);
    v->text = block;
    v->length = block ? size : 0;
    v->textByReference = 0;
    v->borrowedText = 0;
}

}  // namespace

char* Fonction::CharPtrEvalueSymbolicExpression(const char* text, int start, int length, int& size) {
    if (length <= 5 || strncmp(text + start, "malloc", 6) != 0) return nullptr;
    int n = IntRecursEvalueSymbolicExpression(text, start + 6, length - 6);
    char* b = newBlock(n);
    size = b ? n : 0;
    return b;
}

void Fonction::AffectationCharPtr(const char* operand, char* block, int size) { giveText(this, operand, block, size); }

namespace {

// The characters a text assignment's value stands for: a whole string literal, or the text of a
// plain text variable (up to its terminator or its storage's end). False for any other value.
bool assignedText(Fonction* f, const char* value, std::string& out) {
    const size_t n = strlen(value);
    if (n >= 2 && value[0] == '"' && value[n - 1] == '"') {
        char own[RS_RESULT_SIZE];  // the program's work buffer is every function's
        const char* lit = RSScript::LiteralText(value, own, RS_RESULT_SIZE);
        if (!lit) return false;
        out = lit;
        return true;
    }
    if (n != 2 || !(value[0] == 'V' || value[0] == 'P' || value[0] == 'G')) return false;
    Variable* v = OperandVariable(f, value);
    if (!v || v->type != VAR_STRING) return false;
    out = v->text ? std::string(v->text, strnlen(v->text, (size_t)TextBound(v))) : std::string();
    return true;
}

// Puts a text into the variable an assignment names, as strcpy would: into its storage (a
// parameter's storage is its caller's), so no pointer to that storage goes stale; a variable
// without storage, or still holding the text its caller's frame lent it, gets a block of the
// text's size, and so does a char* or string whose storage is too small for the text (a pointer
// given a text holds all of it, as in C: a parameter's caller keeps its own text then). Only a
// char array's text is cut to its storage.
void assignText(Fonction* f, const char* operand, const std::string& text) {
    int64_t cap = 0;
    const Variable* whole = strlen(operand) == 2 ? OperandVariable(f, operand) : nullptr;
    char* d = whole && whole->borrowedText ? nullptr : CharStorage(f, operand, &cap);
    if (d && whole && whole->type == VAR_STRING && !whole->fixedText && (int64_t)text.size() >= cap) d = nullptr;
    if (d) {
        const size_t n = text.size() < (size_t)cap - 1 ? text.size() : (size_t)cap - 1;
        memmove(d, text.data(), n);
        d[n] = 0;
        return;
    }
    if (strlen(operand) != 2) return;
    char* b = newBlock((int64_t)text.size() + 1);
    if (!b) return;
    memcpy(b, text.data(), text.size());
    giveText(f, operand, b, (int)text.size() + 1);
}

}  // namespace

void charPtrOp(OperationScaned* s) {
    Fonction* f = s->owner;
    char* block = nullptr;
    int size = 0;
    std::string text;
    // s = "abc"; and s = t; copy the characters (C's strcpy, bounded); s = malloc(n); gives a
    // fresh block; any other value leaves the variable without storage.
    if (s->textC && s->textA && assignedText(f, s->textC, text)) {
        assignText(f, s->textA, text);
        return;
    }
    if (s->textC) block = f->CharPtrEvalueSymbolicExpression(s->textC, 0, (int)strlen(s->textC), size);
    giveText(f, s->textA, block, size);
}

char* CharStorage(Fonction* f, const char* operand, int64_t* capacity) {
    *capacity = 0;
    if (!operand || !(operand[0] == 'V' || operand[0] == 'P' || operand[0] == 'G')) return nullptr;
    Variable* v = OperandVariable(f, operand);
    if (!v) return nullptr;
    if (v->text) {
        *capacity = TextBound(v);
        return v->text;
    }
    int field = -1;
    int* p = StructureMemberAddress(f, operand, 0, (int)strlen(operand), &field);
    if (!p) return nullptr;
    UDStructure& s = f->structures[v->structIndex];
    int64_t toEnd = (int64_t)((char*)v->intData + (v->length > 0 ? v->length : 0) - (char*)p);
    int64_t cap = s.fieldKinds[field] == FIELD_CHAR ? s.fieldExtents[field] : toEnd;
    *capacity = cap < toEnd ? cap : toEnd;
    return *capacity > 0 ? (char*)p : nullptr;
}

char* Fonction::CharPtr(const char* operand) {
    int64_t cap;
    return CharStorage(this, operand, &cap);
}

void Fonction::AffectationFloatStructureChar(float value, const char* op, OpNode* d) {
    if (!d) return;
    if (d->intPtr) {
        *d->intPtr = ScriptTrunc(value);
        return;
    }
    if (d->floatPtr) {
        *d->floatPtr = value;
        return;
    }
    int k = d->kind;
    if (k != NODE_GLOBAL_FIELD_CHAR && k != NODE_LOCAL_FIELD_CHAR && k != NODE_PARAM_FIELD_CHAR) {
        AffectationFloatN2(value, d);
        return;
    }
    Variable* v = NodeVariable(this, d);
    if (!v) return;
    int64_t r = d->sub ? IntNodeRecursEvalueSymbolicExpression(d->sub) : 0;
    int64_t j = d->sub2 ? IntNodeRecursEvalueSymbolicExpression(d->sub2) : 0;
    unsigned char* c = (unsigned char*)FieldElement(this, v, d->field, r, j, true);
    if (!c) return;
    unsigned char b = (unsigned char)ScriptTrunc(value);
    switch (op ? op[0] : 0) {
        case '=': *c = b; break;
        case '+': *c = (unsigned char)(*c + b); break;
        case '-': *c = (unsigned char)(*c - b); break;
        default: break;
    }
}

// The reference of the first float of a vector or pixel named by an encoded object: its member
// selector moved on by one (a vector's members follow its marker), or member 0 of a variable.
std::string FirstFloatReference(const char* object) {
    std::string t = object;
    size_t tl = std::string::npos, at = std::string::npos;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == 'T') {
            i++;
            continue;
        }
        if (t[i] == '~' && tl == std::string::npos) tl = i;
        if (t[i] == '@' && at == std::string::npos) at = i;
    }
    if (tl != std::string::npos && tl + 1 < t.size()) {
        if ((unsigned char)t[tl + 1] == 255) {
            t[tl] = '@';
            t[tl + 1] = (char)128;
        } else {
            t[tl + 1] = (char)((unsigned char)t[tl + 1] + 1);
        }
    } else if (at != std::string::npos && at + 1 < t.size()) {
        t[at + 1] = (char)((unsigned char)t[at + 1] + 1);
    } else {
        t += '~';
        t += (char)128;
    }
    return t;
}

void Fonction::vecInit(OperationScaned* s) {
    // The three arguments as the floats of three float parameters would take them.
    float xyz[3] = {0, 0, 0};
    int k = 0;
    for (OpNode* a = s->tree1; a && k < 3; a = a->sub, k++) xyz[k] = FloatNodeRecursEvalueSymbolicExpression(a->right);
    if (!s->textB) return;
    AffectationFloats(FirstFloatReference(s->textB).c_str(), xyz, 3);
}

char* strptr(char* destination, const char* source) {
    size_t n = strlen(source);
    if (n < 2) {
        destination[0] = 0;
        return destination;
    }
    memmove(destination, source + 1, n - 2);
    destination[n - 2] = 0;
    return destination;
}

// ---------------------------------------------------------------------------------------------
// The inline string and memory operations

namespace {

constexpr int X_ARGUMENTS = 16;
constexpr int X_ARGUMENT_SIZE = 128;
constexpr int X_LIST_SIZE = 1024;
constexpr int X_TEXT_SIZE = 256;

}  // namespace

// An encoded argument list split into its arguments (the texts between the commas at depth 0
// outside double quotes, inside the parentheses; a 'T' item's row byte is neither). A list split once for its statement or tree also keeps
// what its arguments' texts always give: the variable a plain variable token names, the value of
// a number.
struct TextCall {
    char args[X_ARGUMENTS][X_ARGUMENT_SIZE];
    int count = 0;
    Variable* variable[X_ARGUMENTS] = {};
    bool number[X_ARGUMENTS] = {};
    int32_t intValue[X_ARGUMENTS] = {};
    float floatValue[X_ARGUMENTS] = {};
};

namespace {

// Splits `arguments` ("(a,b,...)" and what follows the closing parenthesis) into t; false when
// the parenthesis does not close.
bool splitArguments(const char* arguments, TextCall& t) {
    t.count = 0;
    if (!arguments[0]) return true;
    char list[X_LIST_SIZE];
    size_t n = strnlen(arguments, X_LIST_SIZE - 1);
    memcpy(list, arguments, n);
    list[n] = 0;
    // the ')' that closes the list's '(' (outside double quotes)
    int depth = 0, close = -1;
    bool dq = false;
    for (int i = 0; list[i]; i++) {
        char c = list[i];
        if (c == '"') dq = !dq;
        if (dq) continue;
        if (RSScript::TEST(c) && list[i + 1]) {
            i++;  // a 'T' item's row byte is no parenthesis
            continue;
        }
        if (c == '(') depth++;
        else if (c == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close < 0) return false;
    list[close] = 0;
    const char* p = strchr(list, '(');
    p = p ? p + 1 : list;
    if (!*p) return true;
    depth = 0;
    dq = false;
    const char* from = p;
    for (const char* c = p;; c++) {
        if (!dq && RSScript::TEST(*c) && c[1]) {
            c++;  // nor a comma
            continue;
        }
        if (!*c || (*c == ',' && depth == 0 && !dq)) {
            if (t.count < X_ARGUMENTS) {
                size_t k = (size_t)(c - from) < X_ARGUMENT_SIZE - 1 ? (size_t)(c - from) : X_ARGUMENT_SIZE - 1;
                memcpy(t.args[t.count], from, k);
                t.args[t.count++][k] = 0;
            }
            if (!*c) break;
            from = c + 1;
            continue;
        }
        if (*c == '"') dq = !dq;
        else if (!dq && *c == '(') depth++;
        else if (!dq && *c == ')') depth--;
    }
    return true;
}

bool plainToken(const char* a) { return (a[0] == 'V' || a[0] == 'G' || a[0] == 'P') && a[1] && !a[2]; }

bool digits(const char* a) {
    if (!a[0]) return false;
    for (const char* c = a; *c; c++)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// Work texts of the operations, one set per nesting of operations on a thread (an argument may
// call a function that runs operations of its own): reused, so an operation allocates nothing
// once they have grown.
constexpr int X_NESTINGS = 8;
constexpr int X_TEXTS = 3;
thread_local int xNesting = 0;
thread_local std::string xTexts[X_NESTINGS][X_TEXTS];

struct XCall {
    Fonction* f;
    const TextCall& list;
    const char* const* args;  // the first `count` are set
    int count;
    std::string own[X_TEXTS];  // the work texts past the nestings kept
    std::string* texts;

    XCall(Fonction* fn, const TextCall& t) : f(fn), list(t), args(nullptr), count(t.count) {
        args = argPointers;
        for (int k = 0; k < t.count; k++) argPointers[k] = t.args[k];
        texts = xNesting < X_NESTINGS ? xTexts[xNesting] : own;
        xNesting++;
    }
    ~XCall() { xNesting--; }
    XCall(const XCall&) = delete;
    XCall& operator=(const XCall&) = delete;

    int integer(int i) {
        if (i >= count || !args[i][0]) return 0;
        if (list.number[i]) return list.intValue[i];
        if (Variable* v = list.variable[i]) {
            if (v->type == VAR_INT) return v->intValue;
            if (v->type == VAR_FLOAT) return ScriptTrunc(v->floatValue);
        }
        return f->IntRecursEvalueSymbolicExpression(args[i], 0, (int)strlen(args[i]));
    }
    float real(int i) {
        if (i >= count || !args[i][0]) return 0;
        if (list.number[i]) return list.floatValue[i];
        if (Variable* v = list.variable[i]) {
            if (v->type == VAR_FLOAT) return v->floatValue;
            if (v->type == VAR_INT) return (float)v->intValue;
        }
        return f->FloatRecursEvalueSymbolicExpression(args[i], 0, (int)strlen(args[i]));
    }
    // The storage an argument names, with its capacity in bytes.
    char* destination(int i, int64_t* cap) {
        *cap = 0;
        if (i < 0 || i >= count) return nullptr;
        if (Variable* v = list.variable[i])
            if (v->text) {
                *cap = TextBound(v);
                return v->text;
            }
        return CharStorage(f, args[i], cap);
    }
    // Work text k, emptied.
    std::string& work(int k) {
        texts[k].clear();
        return texts[k];
    }
    // The text of an argument: the storage it names (up to its terminator or capacity), or its
    // own characters without the first and the last; into work text k.
    std::string& text(int i, int k = 0) {
        std::string& t = work(k);
        if (i < 0 || i >= count) return t;
        int64_t cap;
        if (char* p = destination(i, &cap)) {
            t.assign(p, strnlen(p, (size_t)cap));
            return t;
        }
        size_t n = strlen(args[i]);
        if (n < 2) return t;
        t.assign(args[i] + 1, n - 2 < X_TEXT_SIZE - 1 ? n - 2 : X_TEXT_SIZE - 1);
        return t;
    }

private:
    const char* argPointers[X_ARGUMENTS];
};

// Writes `s` into storage of `cap` bytes with its terminator, cut to fit.
void put(char* dst, int64_t cap, const std::string& s) {
    if (!dst || cap <= 0) return;
    size_t n = s.size() < (size_t)cap - 1 ? s.size() : (size_t)cap - 1;
    memmove(dst, s.data(), n);
    dst[n] = 0;
}

std::string fromBuffer(const char* p) { return p ? std::string(p) : std::string(); }

// A printf float conversion ("%8.3f"): flags, width and precision only.
bool floatConversion(const std::string& c) {
    if (c.size() < 2 || c[0] != '%' || c.back() != 'f') return false;
    for (size_t i = 1; i + 1 < c.size(); i++)
        if (!strchr("0123456789.+- #", c[i])) return false;
    return c.size() <= 16;
}

// The formatted text of a sprintf into `out`.
void format(XCall& x, std::string& out) {
    const std::string& fmt = x.text(1, 2);
    out.clear();
    int next = 2;
    char piece[X_TEXT_SIZE];
    for (size_t i = 0; i < fmt.size(); i++) {
        char c = fmt[i];
        if (c == '\\' && i + 1 < fmt.size()) {
            char e = fmt[i + 1];
            if (e == 't') out += '\t', i++;
            else if (e == 'n') out += "\r\n", i++;
            else if (e == '"' || e == '\'') out += e, i++;
            else out += c;
            continue;
        }
        if (c != '%' || i + 1 >= fmt.size()) {
            out += c;
            continue;
        }
        char d = fmt[++i];
        piece[0] = 0;
        switch (d) {
            case 'c': {
                int v = x.integer(next++) & 255;
                if (v) piece[0] = (char)v, piece[1] = 0;
                break;
            }
            case 'd': case 'l': {
                std::to_chars_result r = std::to_chars(piece, piece + sizeof(piece) - 1, x.integer(next++));
                *r.ptr = 0;
                break;
            }
            case 's': snprintf(piece, sizeof(piece), "%s", x.text(next++).c_str()); break;
            case 'v': {
                float v[3] = {0, 0, 0};
                if (next < x.count) x.f->VariableFloatsRead(FirstFloatReference(x.args[next]).c_str(), v, 3);
                next++;
                snprintf(piece, sizeof(piece), "(%.4f,%.4f,%.4f)", v[0], v[1], v[2]);
                break;
            }
            case 'f': snprintf(piece, sizeof(piece), "%f", x.real(next++)); break;
            default: {
                size_t e = fmt.find('f', i);
                std::string conv = e == std::string::npos ? std::string() : fmt.substr(i - 1, e - i + 2);
                if (!floatConversion(conv)) {
                    // no float conversion follows: the characters stand for themselves
                    out += '%';
                    out += d;
                    continue;
                }
                snprintf(piece, sizeof(piece), conv.c_str(), x.real(next++));
                i = e;
                break;
            }
        }
        out += piece;
    }
}

void scan(XCall& x) {
    int64_t cap;
    char* src = x.destination(0, &cap);
    if (!src) return;
    std::string s(src, strnlen(src, (size_t)cap)), fmt = x.text(1);
    size_t sp = 0;
    int next = 2;
    for (size_t i = 0; i < fmt.size(); i++) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            sp++;
            continue;
        }
        char d = fmt[i + 1];
        const char* var = next < x.count ? x.args[next] : "";
        switch (d) {
            case 'c':
                x.f->AffectationInt(var, sp < s.size() ? (unsigned char)s[sp] : 0);
                sp++;
                next++;
                i++;
                break;
            case 'd': case 'l': {
                size_t e = sp;
                int64_t v = 0;
                while (e < s.size() && s[e] >= '0' && s[e] <= '9') {
                    if (v < 1000000000000LL) v = v * 10 + (s[e] - '0');
                    e++;
                }
                // no digit: 0
                x.f->AffectationInt(var, (int32_t)(uint32_t)(uint64_t)v);
                sp = e;
                next++;
                i++;
                break;
            }
            case 's': {
                size_t e = sp;
                while (e < s.size() && s[e] != ' ' && s[e] != '\t' && s[e] != '\n') e++;
                int64_t dcap;
                if (char* dst = CharStorage(x.f, var, &dcap)) put(dst, dcap, s.substr(sp < s.size() ? sp : s.size(), e - (sp < e ? sp : e)));
                sp = e;
                next++;
                i++;
                break;
            }
            case 'f': {
                size_t e = sp;
                while (e < s.size() && ((s[e] >= '0' && s[e] <= '9') || s[e] == '.')) e++;
                std::string run = sp < e ? s.substr(sp, e - sp) : std::string();
                float v = 0;
                if (!run.empty()) sscanf(run.c_str(), "%f", &v);
                x.f->AffectationFloat(var, v);
                sp = e;
                next++;
                i++;
                break;
            }
            default: sp++; break;  // the '%' passes; the letter is read as a plain character next
        }
    }
}

}  // namespace

TextCall* PrepareTextCall(Fonction* f, const char* arguments) {
    TextCall* t = new TextCall();
    if (!arguments || !splitArguments(arguments, *t)) {
        delete t;
        return nullptr;
    }
    for (int k = 0; k < t->count; k++) {
        const char* a = t->args[k];
        if (plainToken(a)) t->variable[k] = OperandVariable(f, a);
        if (digits(a)) {
            // a number's value does not depend on the run: the evaluation's own once
            t->number[k] = true;
            t->intValue[k] = f->IntRecursEvalueSymbolicExpression(a, 0, (int)strlen(a));
            t->floatValue[k] = f->FloatRecursEvalueSymbolicExpression(a, 0, (int)strlen(a));
        }
    }
    return t;
}

void FreeTextCall(TextCall* t) { delete t; }

int Fonction::DoXFunction(int op, const char* arguments, const TextCall* prepared) {
    if (op < 0 || op > 17 || (!arguments && !prepared)) return 0;
    if (prepared) return textOperation(op, *prepared);
    TextCall split;
    if (!splitArguments(arguments, split)) return 0;
    return textOperation(op, split);
}

int Fonction::textOperation(int op, const TextCall& arguments) {
    XCall x(this, arguments);
    int64_t cap = 0;
    switch (op) {
        case 0: {
            char* d = x.destination(0, &cap);
            int64_t n = x.integer(2);
            if (d && n > 0) memset(d, x.integer(1) & 255, (size_t)(n < cap ? n : cap));
            return 0;
        }
        case 1: {
            char* d = x.destination(0, &cap);
            if (!d) return 0;
            int64_t n = x.integer(2);
            int64_t scap = 0;
            std::string t;
            const char* src = x.destination(1, &scap);
            if (!src) {
                t = x.text(1);
                t.resize(X_TEXT_SIZE, 0);
                src = t.data();
                scap = X_TEXT_SIZE;
            }
            if (n > cap) n = cap;
            if (n > scap) n = scap;
            if (n > 0) memmove(d, src, (size_t)n);
            return 0;
        }
        case 2: {
            if (x.count < 1) return 0;
            Variable* v = OperandVariable(this, x.args[0]);
            // only a text block of the variable's own is released (never a structure member, nor
            // a parameter's reference to its caller's text)
            if (v && v->text && v->length > 0 && (!v->textByReference || v->ownBlock) && !v->borrowedText &&
                v->type == VAR_STRING)
                LetGoText(this, v->text);
            if (v) {
                v->text = nullptr;
                v->length = 0;
                v->borrowedText = 0;
                v->ownBlock = 0;
            }
            return 0;
        }
        case 3: {
            if (!x.destination(0, &cap)) return 0;  // only a variable that names storage is given more
            int n = x.integer(1);
            char* b = newBlock(n);
            giveText(this, x.args[0], b, b ? n : 0);
            return 0;
        }
        case 4: return x.text(0) == x.text(1, 1) ? 0 : 1;
        case 5: {
            char* d = x.destination(0, &cap);
            put(d, cap, x.text(1));
            return 0;
        }
        case 6: return rs_str_match(x.text(0).c_str(), x.text(1, 1).c_str()) ? 1 : 0;
        case 7: {
            char* d = x.destination(0, &cap);
            if (d) {
                std::string& out = x.work(1);
                format(x, out);
                put(d, cap, out);
            }
            return 0;
        }
        case 8: return (int)x.text(0).size();
        case 9: {
            char* d = x.destination(0, &cap);
            if (!d) return 0;
            std::string &a = x.text(1, 0), &b = x.text(3, 1);
            int64_t n1 = x.integer(2), n2 = x.integer(4);
            a.resize((size_t)(n1 < 0 ? 0 : n1 < (int64_t)a.size() ? n1 : a.size()));
            a.append(b, 0, (size_t)(n2 < 0 ? 0 : n2 < (int64_t)b.size() ? n2 : b.size()));
            put(d, cap, a);
            return 0;
        }
        case 10: {
            char* d = x.destination(0, &cap);
            if (!d) return 0;
            std::string& a = x.text(1);
            int64_t n = x.integer(2);
            a.resize((size_t)(n < 0 ? 0 : n < (int64_t)a.size() ? n : a.size()));
            put(d, cap, a);
            return 0;
        }
        case 11: {
            std::string& t = x.text(0);
            size_t at = t.find((char)(x.integer(1) & 255));
            return at == std::string::npos ? -1 : (int)at;
        }
        case 12: case 13: case 14: case 15: {
            char* d = x.destination(0, &cap);
            if (!d) return 0;
            std::string& t = x.text(1);
            // the thread's own buffer, of the size of the work buffer the readers use (the
            // program's is every function's); used only until the text is put
            thread_local char out[RS_BIG_SIZE];
            const int size = op == 12 ? RS_RESULT_SIZE : RS_BIG_SIZE;
            char* r = op == 12 ? ParenthesesText(t.c_str(), out, size)
                    : op == 13 ? QuotedText(t.c_str(), out, size)
                    : op == 14 ? ApostrophesText(t.c_str(), out, size)
                               : BracketsText(t.c_str(), out, size);
            put(d, cap, fromBuffer(r));
            return 0;
        }
        case 16: scan(x); return 0;
        default: {  // 17
            char* d = x.destination(0, &cap);
            std::string& t = x.text(1);
            int off = x.integer(2);
            if (d && off >= 0 && off < (int)t.size()) put(d, cap, t.erase(0, (size_t)off));
            return 0;
        }
    }
}
