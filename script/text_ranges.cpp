// Ranges of plain or encoded text: enclosing parentheses, operator masks, and the evaluators of
// constant expressions written in plain text (array sizes, initial values, evalFloatString).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/debuglog.h"
#include "script/reader_script.h"

namespace {

// Index after the two-byte item at i (a 'T' and its raw byte) or after the character.
inline int stepItem(const char* t, int i, bool items) { return items && RSScript::TEST(t[i]) ? i + 2 : i + 1; }

// Strips one enclosing pair by moving start and length, which stay untouched when it returns
// false. "(a+b)" becomes "a+b", while "(a)+(b)" is refused because depth is back at 0 at its third
// character. The last character is not tested itself but taken as the match of the first, so the
// text should be balanced.
bool parenth(const char* text, int* start, int* length, bool items) {
    if (*length < 1 || text[*start] != '(') return false;
    int end = *start + *length;
    int depth = 0;
    for (int i = *start; i < end - 1; i = stepItem(text, i, items)) {
        // The raw byte of a 'T' item may happen to equal a parenthesis, so items must not reach
        // the depth count.
        if (items && RSScript::TEST(text[i])) continue;
        if (text[i] == '(') depth++;
        else if (text[i] == ')') depth--;
        if (depth == 0) return false;  // the first '(' closes before the last character
    }
    // A lone "(" turns into an empty range; taking 2 off its length would make it negative.
    if (*length == 1) {
        *start += 1;
        *length = 0;
        return true;
    }
    *start += 1;
    *length -= 2;
    return true;
}

}  // namespace

bool RSScript::Parenth(const char* text, int* start, int* length) { return parenth(text, start, length, true); }

// For plain text, where a 'T' is an ordinary character and the one after it counts.
bool RSScript::ParenthQ(const char* text, int* start, int* length) { return parenth(text, start, length, false); }

// Removes all the enclosing pairs, "((a))" giving "a", and tells whether there was at least one.
// Each round shortens the range, so the loop ends.
bool RSScript::Evictprth(const char* text, int* start, int* length) {
    bool first = parenth(text, start, length, true);
    if (first)
        while (parenth(text, start, length, true)) {
        }
    return first;
}

// Skips 'T' items like Evictprth. The constant evaluators below check their characters first and
// let no 'T' through, so for them this makes no difference.
bool RSScript::EvictprthQ(const char* text, int* start, int* length) { return Evictprth(text, start, length); }

// Bit 0 says that enclosing parentheses were removed, the other bits which operators stand outside
// the remaining ones. "(a+b)" gives 1 + 2 = 3, but "(a+b)*c" gives 8, since its '+' lies at depth
// 1. The caller's start and length are moved to the stripped range.
unsigned RSScript::TraitementParenthesesOperations(const char* text, int* start, int* length) {
    unsigned mask = Evictprth(text, start, length) ? 1u : 0u;
    int depth = 0, end = *start + *length;
    for (int i = *start; i < end; i++) {
        char c = text[i];
        if (TEST(c)) {
            i++;
            continue;
        }
        if (c == '(') depth++;
        else if (c == ')') depth--;
        else if (depth == 0) {
            switch (c) {
                case '+': mask |= 2; break;
                case '-': mask |= 4; break;
                case '*': mask |= 8; break;
                case '/': mask |= 16; break;
                case '#': mask |= 32; break;
                case '^': mask |= 64; break;
                case '|': mask |= 128; break;
                default: break;
            }
        }
    }
    return mask;
}

// Plain-text form with the same bit values, limited to the four arithmetic operators.
unsigned RSScript::TraitementParenthesesOperations2(const char* text, int* start, int* length) {
    unsigned mask = EvictprthQ(text, start, length) ? 1u : 0u;
    int depth = 0, end = *start + *length;
    for (int i = *start; i < end; i++) {
        char c = text[i];
        if (c == '(') depth++;
        else if (c == ')') depth--;
        else if (depth == 0) {
            if (c == '+') mask |= 2;
            else if (c == '-') mask |= 4;
            else if (c == '*') mask |= 8;
            else if (c == '/') mask |= 16;
        }
    }
    return mask;
}

// Compares the number of opening and closing parentheses, not their order; an empty range passes.
bool RSScript::rs_str_test_if_validPosLen(const char* text, int start, int length) {
    int d = 0;
    for (int i = start; i < start + length; i++) {
        if (TEST(text[i])) {
            i++;
            continue;
        }
        if (text[i] == '(') d++;
        else if (text[i] == ')') d--;
    }
    return d == 0;
}

// ---------------------------------------------------------------------------------------------
// Constant integer expressions (array sizes). 32-bit arithmetic wraps; a zero divisor gives
// 99999999.

namespace {

// Keeps the low 32 bits: 2147483647 + 1 gives -2147483648. Callers compute in 64 bits first, where
// the sum or product of two 32-bit values cannot overflow.
int32_t wrap(int64_t v) { return (int32_t)(uint32_t)(uint64_t)v; }

int32_t idiv(int32_t a, int32_t b) {
    if (b == 0) return 99999999;
    // This quotient does not fit in 32 bits and the plain division would be undefined, so the
    // wrapped value is returned directly.
    if (a == INT32_MIN && b == -1) return INT32_MIN;
    return a / b;
}

// Position of the first of `ops` at depth 0 in [from, end), or -1.
int firstAtDepth0(const char* t, int from, int end, const char* ops) {
    int d = 0;
    for (int i = from; i < end; i++) {
        if (t[i] == '(') d++;
        else if (t[i] == ')') d--;
        else if (d == 0 && strchr(ops, t[i])) return i;
    }
    return -1;
}

// Digits of [start, end) in base 10, negated when a '-' occurs; other characters are skipped.
int32_t plainInt(const char* t, int start, int end) {
    // Unsigned, so that a literal with too many digits wraps instead of overflowing: 4294967297
    // reads as 1.
    uint32_t v = 0;
    bool neg = false;
    for (int i = start; i < end; i++) {
        if (t[i] >= '0' && t[i] <= '9') v = v * 10u + (uint32_t)(t[i] - '0');
        else if (t[i] == '-') neg = true;
    }
    return neg ? (int32_t)(0u - v) : (int32_t)v;
}

}  // namespace

// Splits the range at its weakest operator outside parentheses and evaluates both sides
// recursively: 2+3*4 splits at '+', giving 2 + 12 = 14. Start and length are copies, so stripping
// parentheses here does not affect the caller.
int RSScript::evalueexpressionsimple(const char* text, int start, int length) {
    int end = start + length;
    // A minus sign followed by no further operator or parenthesis is a negative literal and is
    // read directly, before the character check below.
    if (length > 0 && text[start] == '-') {
        bool ops = false;
        for (int i = start + 1; i < end; i++)
            if (strchr("-+/*()", text[i])) ops = true;
        if (!ops) return plainInt(text, start, end);
    }
    // An empty operand is 0, which also makes a leading minus work: "-5+3" is taken as 0 - 5 + 3 =
    // -2.
    if (length <= 0) return 0;
    // Anything but digits, operators and parentheses, such as a name, makes the whole expression
    // 0.
    for (int i = start; i < end; i++)
        if (!((text[i] >= '0' && text[i] <= '9') || strchr("-+/*()", text[i]))) return 0;
    EvictprthQ(text, &start, &length);
    end = start + length;
    if (length <= 0) return 0;
    int p = firstAtDepth0(text, start, end, "+-");
    if (p >= 0) {
        int32_t v = evalueexpressionsimple(text, start, p - start);
        if (text[p] == '+') return wrap((int64_t)v + evalueexpressionsimple(text, p + 1, end - p - 1));
        // a chain: minus each following term; at a '+' plus all the rest
        int from = p + 1;
        // Terms are subtracted from left to right: 10-2-3 goes 10, 8, 5. Giving the whole rest to
        // one recursive call would compute 10-(2-3) = 11.
        for (;;) {
            int q = firstAtDepth0(text, from, end, "+-");
            if (q < 0) return wrap((int64_t)v - evalueexpressionsimple(text, from, end - from));
            v = wrap((int64_t)v - evalueexpressionsimple(text, from, q - from));
            if (text[q] == '+') return wrap((int64_t)v + evalueexpressionsimple(text, q + 1, end - q - 1));
            from = q + 1;
        }
    }
    // Splits at the first '*' or '/' and takes all the rest as the right operand, so 100/10/5 is
    // 100/(10/5) = 50.
    p = firstAtDepth0(text, start, end, "*/");
    if (p >= 0) {
        int32_t a = evalueexpressionsimple(text, start, p - start);
        int32_t b = evalueexpressionsimple(text, p + 1, end - p - 1);
        return text[p] == '*' ? wrap((int64_t)a * b) : idiv(a, b);
    }
    return plainInt(text, start, end);
}

// ---------------------------------------------------------------------------------------------
// Constant float expressions (initial values of global arrays, evalFloatString). Single precision;
// a divisor whose integer part is 0 gives 100000000.

namespace {

// Number literal: digits over 10 to the digits after the last '.', negative when a '-' occurs.
float plainFloat(const char* t, int start, int end) {
    // Only digits after the last dot count as decimals: "12.50" collects 1250 with 2 decimals and
    // gives 12.5.
    int lastDot = -1;
    for (int i = start; i < end; i++)
        if (t[i] == '.') lastDot = i;
    // digits accumulate in double: a long literal reads without overflow
    double m = 0;
    int digits = 0, after = 0;
    bool neg = false;
    for (int i = start; i < end; i++) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            m = m * 10 + (c - '0');
            digits++;
            if (lastDot >= 0 && i > lastDot) after++;
        } else if (c == '-') neg = true;
    }
    float v;
    // Up to nine digits fit in an int32_t, so the quotient can be formed in single precision;
    // longer literals are scaled in double first.
    if (digits <= 9) {
        float div = 1;
        for (int k = 0; k < after; k++) div *= 10.0f;
        v = (float)(int32_t)m / div;
    } else {
        v = (float)(m / std::pow(10.0, after));
    }
    return neg ? -v : v;
}

// The letters are exactly those needed to spell cos, sin, tan, atn and abs.
const char* const FLOAT_SET = "0123456789-+/*().cosinbat";

// Truncation toward zero of a constant (values outside the int range give -2147483648).
int32_t ScriptTruncConst(float v) { return (v > -2147483904.0f && v < 2147483648.0f) ? (int32_t)v : INT32_MIN; }

}  // namespace

// Follows the same splitting as evalueexpressionsimple, with decimals and five functions added.
// exactDivision is handed down through the recursion and decides whether a divisor keeps its
// fraction. unitScale multiplies the angle given to cos, sin and tan, and divides the one atn
// returns.
float RSScript::evalueexpressionsimplefloat(const char* text, int start, int length, bool exactDivision) {
    int end = start + length;
    if (length > 0 && text[start] == '-') {
        bool ops = false;
        for (int i = start + 1; i < end; i++)
            if (strchr("-+/*", text[i])) ops = true;
        if (!ops) return plainFloat(text, start, end);
    }
    if (length <= 0) return 0;
    if (length >= 5 && text[start + 3] == '(' && text[end - 1] == ')') {
        // The parenthesis after the name must close at the very end: "cos(0)+sin(0)" also starts
        // and ends like a call, but its first parenthesis closes early, so it is left to the
        // operator split.
        int d = 0, close = -1;
        for (int i = start + 3; i < end; i++) {
            if (text[i] == '(') d++;
            else if (text[i] == ')' && --d == 0) {
                close = i;
                break;
            }
        }
        if (close == end - 1) {
            const char* n = text + start;
            // Skips three letters and '(' in front and ')' behind. The name is compared
            // afterwards, and a range such as "10*(2+3)", which has the same shape, matches none
            // and goes on below.
            float x = evalueexpressionsimplefloat(text, start + 4, length - 5, exactDivision);
            if (strncmp(n, "cos", 3) == 0) return cosf(unitScale * x);
            if (strncmp(n, "sin", 3) == 0) return sinf(unitScale * x);
            if (strncmp(n, "tan", 3) == 0) return tanf(unitScale * x);
            if (strncmp(n, "atn", 3) == 0) return atanf(x) / unitScale;
            if (strncmp(n, "abs", 3) == 0) return fabsf(x);
        }
    }
    // The separate test for a zero character is needed because strchr also finds the terminator of
    // the set.
    for (int i = start; i < end; i++)
        if (!strchr(FLOAT_SET, text[i]) || !text[i]) return 0;
    EvictprthQ(text, &start, &length);
    end = start + length;
    if (length <= 0) return 0;
    int p = firstAtDepth0(text, start, end, "+-");
    if (p >= 0) {
        float v = evalueexpressionsimplefloat(text, start, p - start, exactDivision);
        if (text[p] == '+') return v + evalueexpressionsimplefloat(text, p + 1, end - p - 1, exactDivision);
        int from = p + 1;
        // Subtracts from left to right as in the integer form: 5-1.5-1 goes 5, 3.5, 2.5.
        for (;;) {
            int q = firstAtDepth0(text, from, end, "+-");
            if (q < 0) return v - evalueexpressionsimplefloat(text, from, end - from, exactDivision);
            v = v - evalueexpressionsimplefloat(text, from, q - from, exactDivision);
            if (text[q] == '+') return v + evalueexpressionsimplefloat(text, q + 1, end - q - 1, exactDivision);
            from = q + 1;
        }
    }
    p = firstAtDepth0(text, start, end, "*/");
    if (p >= 0) {
        if (text[p] == '*') {
            float a = evalueexpressionsimplefloat(text, start, p - start, exactDivision);
            return a * evalueexpressionsimplefloat(text, p + 1, end - p - 1, exactDivision);
        }
        float r = evalueexpressionsimplefloat(text, p + 1, end - p - 1, exactDivision);
        // The divisor keeps its fraction here, so 5/2.5 is 2; without exactDivision it is cut to 2
        // and the result is 2.5.
        if (exactDivision) return evalueexpressionsimplefloat(text, start, p - start, true) / r;
        // truncation of a float outside the int range is undefined: such a divisor is not 0
        int32_t d = std::fabs(r) < 2147483648.0f ? (int32_t)r : 1;
        // Reached by any divisor between -1 and 1, both excluded: 1/0.5 gives 100000000.
        if (d == 0) return 100000000.0f;
        float a = evalueexpressionsimplefloat(text, start, p - start, exactDivision);
        return std::fabs(r) < 2147483648.0f ? a / (float)d : a / r;
    }
    return plainFloat(text, start, end);
}

// ---------------------------------------------------------------------------------------------
// Character literals of statement texts

void RSScript::ConvertApostrophesToNumber(char* text) {
    // Rewrites the statement in place, each closed character literal becoming its code: x='A';
    // turns into x=65;. The result is built apart because it can be longer than the input, and the
    // caller's buffer must have room for 255 characters and a terminator.
    std::string out;
    bool dq = false;
    for (int i = 0; text[i];) {
        char c = text[i];
        if (c == '"') {
            dq = !dq;
            out += c;
            i++;
            continue;
        }
        // An escaped quote is copied as a pair, so it neither toggles the string state nor opens a
        // literal.
        if (c == '\\' && (text[i + 1] == '"' || text[i + 1] == '\'' || text[i + 1] == 'n')) {
            out += c;
            out += text[i + 1];
            i += 2;
            continue;
        }
        if (!dq && c == '\'') {
            // a character literal up to the next apostrophe; backslash escapes read as in C
            int j = i + 1;
            int code = 0;
            bool first = true;
            while (text[j] && text[j] != '\'') {
                int ch;
                if (text[j] == '\\' && text[j + 1]) {
                    char e = text[j + 1];
                    // An escape not listed stands for its own character, so an escaped apostrophe
                    // gives 39. Codes are signed: byte 233 gives -23.
                    ch = e == '0' ? 0 : e == 'n' ? 10 : e == 't' ? 9 : e == 'r' ? 13 : (signed char)e;
                    j += 2;
                } else {
                    ch = (signed char)text[j];
                    j++;
                }
                // Only the first character counts: 'ab' gives 97, and an empty literal gives 0.
                if (first) code = ch;
                first = false;
            }
            if (!text[j]) {  // not closed: the rest stays as written
                out += text + i;
                break;
            }
            out += std::to_string(code);
            i = j + 1;
            continue;
        }
        out += c;
        i++;
    }
    // a literal of 3 characters may give 4 ("-128"): the statement buffer holds 255
    size_t n = out.size();
    if (n > 255) {
        AddDebug("statement too long (255 characters at most)...", text);
        n = 255;
    }
    memcpy(text, out.c_str(), n);
    text[n] = 0;
}

// An operator's bit is 2 shifted by its position in ops, so '<' is 32 and '=' is 128, and "1<=2"
// gives 160. The bits of '+', '-', '*' and '/' agree with the other two mask functions; that of
// '|' does not.
unsigned RSScript::TraitementParenthesesOperations3(const char* text, int* start, int* length) {
    unsigned mask = EvictprthQ(text, start, length) ? 1u : 0u;
    int depth = 0, end = *start + *length;
    for (int i = *start; i < end; i++) {
        char c = text[i];
        if (c == '(') depth++;
        else if (c == ')') depth--;
        else if (depth == 0) {
            const char* ops = "+-*/<>=!&|";
            if (const char* o = strchr(ops, c)) mask |= 2u << (o - ops);
        }
    }
    return mask;
}

namespace {

// Holds no letters, so a condition containing a name or a function call is not taken as constant
// and gives false.
const char* const CONDITION_SET = "0123456789-+/*().<>=!&|";

// A constant condition; `basic` takes '&', '|' and '=' for "&&", "||" and "==".
bool constantCondition(RSScript* r, const char* text, int start, int length, bool basic) {
    if (length <= 0) return false;
    int end = start + length;
    for (int i = start; i < end; i++)
        if (!text[i] || !strchr(CONDITION_SET, text[i])) return false;
    unsigned flags = r->TraitementParenthesesOperations3(text, &start, &length);
    end = start + length;
    // With no operator outside parentheses there is nothing to compare, and a bare number counts
    // as true whatever its value.
    if (flags <= 1) return true;
    // logic: the first "||" or "&&" (basic: '|' or '&') at depth 0; both bind alike, to the right
    int depth = 0;
    for (int i = start; i < end; i++) {
        char c = text[i];
        if (c == '(') depth++;
        else if (c == ')') depth--;
        if (depth != 0 || (c != '|' && c != '&')) continue;
        int width = basic ? 1 : 2;
        // In the full form a single '&' or '|' is no logical operator and is passed over.
        if (!basic && (i + 1 >= end || text[i + 1] != c)) continue;
        bool left = constantCondition(r, text, start, i - start, basic);
        // The left side alone may settle the result. As everything after the operator is its right
        // side, "1>2&&1>2||3>2" is false at the first "&&" and the last comparison is not
        // evaluated.
        if (c == '|' && left) return true;
        if (c == '&' && !left) return false;
        return constantCondition(r, text, i + width, end - i - width, basic);
    }
    // comparison: the first operator at depth 0 ('=' alone is equality in the basic form)
    depth = 0;
    for (int i = start; i < end; i++) {
        char c = text[i];
        if (c == '(') depth++;
        else if (c == ')') depth--;
        if (depth != 0 && i != start) continue;
        char n = i + 1 < end ? text[i + 1] : 0;
        int code = 0, width = 1;
        // Two-character operators are tried before '<' and '>'. Otherwise "3<=5" would split at
        // '<' and leave "=5", which evaluates to 0.
        if (c == '!' && n == '=') code = 6, width = 2;
        else if (c == '<' && n == '=') code = 5, width = 2;
        else if (c == '>' && n == '=') code = 4, width = 2;
        else if (c == '=' && n == '=' && !basic) code = 3, width = 2;
        else if (c == '=' && basic) code = 3;
        else if (c == '<') code = 2;
        else if (c == '>') code = 1;
        if (!code) continue;
        float a = r->evalueexpressionsimplefloat(text, start, i - start);
        float b = r->evalueexpressionsimplefloat(text, i + width, end - i - width);
        switch (code) {
            case 1: return a > b;
            case 2: return a < b;
            // Equality and inequality compare integer parts, so 2.3==2.9 holds, while the ordering
            // operators compare the floats as they are.
            case 3: return ScriptTruncConst(a) == ScriptTruncConst(b);
            case 4: return a >= b;
            case 5: return a <= b;
            default: return ScriptTruncConst(a) != ScriptTruncConst(b);
        }
    }
    return true;
}

}  // namespace

bool RSScript::evaluebooleanexpressionsimple(const char* text, int start, int length) {
    return constantCondition(this, text, start, length, false);
}

// Accepts the one-character forms: "2=2&3>1" is true.
bool RSScript::evaluebooleanexpressionsimplebasic(const char* text, int start, int length) {
    return constantCondition(this, text, start, length, true);
}

// This test and the four after it look at the first three characters only, so a longer word with
// the same beginning matches too.
bool isCos(const char* t) { return strncmp(t, "cos", 3) == 0; }
bool isSin(const char* t) { return strncmp(t, "sin", 3) == 0; }
bool isTan(const char* t) { return strncmp(t, "tan", 3) == 0; }
bool isAbs(const char* t) { return strncmp(t, "abs", 3) == 0; }
bool isAtan(const char* t) { return strncmp(t, "atn", 3) == 0; }
// Negates in unsigned arithmetic, because -v would overflow for the smallest int; that value comes
// back unchanged.
int _i_abs(int v) { return v < 0 ? (int)(0u - (uint32_t)v) : v; }
