// Evaluation straight from encoded text (no tree): the int evaluator, its float twin, encoded
// conditions and the condition trees built from them. Every scan steps over the byte after a 'T'.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <xmmintrin.h>

#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/translation.h"
#include "script/udstructure.h"

namespace {

// The records a call from text passes its arguments in: a built-in's in `own`, a copy of its
// declared ones (calls on other threads write theirs), a script function's its parameters.
Variable* callRecords(Fonction* callee, Variable* own) {
    // A script function gets its own `params` array back, so `own` stays untouched and the values
    // are written straight into the callee's records.
    if (callee->builtinKind == 0) return callee->params;
    for (int k = 0; k < FONCTION_PARAM_RECORDS; k++) own[k] = callee->params[k];
    return own;
}

// An inline string operation in a range: its number byte and the text from its '(' on.
int xCall(Fonction* f, const char* t, int start, int length) {
    // The number byte sits at position 1, so anything shorter than two characters has no operation
    // to run and yields 0.
    if (length < 2) return 0;
    std::string r(t + start, (size_t)length);
    // The search starts at 2 because the number byte may itself equal '('. That character is 40,
    // which stands for operation (40 + 128) & 255 = 168.
    size_t open = r.find('(', 2);
    return f->DoXFunction(((unsigned char)r[1] + 128) & 255, open == std::string::npos ? "" : r.c_str() + open);
}

// The test on `c` is needed because strchr also finds the terminating zero of its string. These
// letters must match the cases of `mathsOf`: one missing there gives 0, one missing here is read
// as a number literal.
bool isMathsLetter(char c) { return c && strchr("QRSUWYZqrswz", c) != nullptr; }

// Position of the first of `ops` at depth 0 in [from, end), stepping over 'T' items; -1.
int firstAtDepth0(const char* t, int from, int end, const char* ops) {
    // Depth is counted from `from`, so the range should start outside any parenthesis it does not
    // contain. In "(1+2)+3" with ops "+-", the '+' at 2 lies at depth 1 and is passed over, and
    // the result is 5.
    int d = 0;
    for (int i = from; i < end; i++) {
        if (RSScript::TEST(t[i])) {
            i++;
            continue;
        }
        if (t[i] == '(') d++;
        else if (t[i] == ')') d--;
        else if (d == 0 && strchr(ops, t[i])) return i;
    }
    return -1;
}

// Element index, member and member element of an operand [start, end).
struct Operand {
    // `index` has a meaning only when `indexed` is set, and a `member` of -1 says that the operand
    // selects no field. Both evaluators read record 0 of a block when there is no index.
    bool indexed = false;
    int64_t index = 0;
    int member = -1;
    int64_t memberIndex = 0;
};

// Parses what follows the letter and number byte: an optional ':' index, then an optional '~' or
// '@' with a member byte, then an optional ':' member index. The evaluator is passed in as
// `indexValue`, so an index can be a whole expression.
template <class Eval>
Operand readOperand(Fonction* f, const char* t, int start, int end, Eval indexValue) {
    Operand o;
    int after = start + 2;
    if (end - start >= 3 && t[start + 2] == ':') {
        // `close` is the last character of the index and belongs to it. With start 0 and close 6
        // the index text is positions 3 to 6, four characters, and the member search begins at 7.
        // If no end is found, the index takes the rest of the operand.
        int close = f->poslenrs_str_char_prths(t, start + 2, end - start - 2);
        if (close < 0) close = end - 1;
        o.indexed = true;
        o.index = indexValue(start + 3, close - (start + 3) + 1);
        after = close + 1;
    }
    if (after < end) {
        int tl = f->poslenrs_str_char(t, after, end - after, '~');
        // '@' is looked for only when there is no '~'. The two differ in how the member byte is
        // stored: after '~' it is offset by 128, so byte 130 is member 2, while after '@' it is
        // the number itself.
        int at = tl < 0 ? f->poslenrs_str_char(t, after, end - after, '@') : -1;
        int sel = tl >= 0 ? tl : at;
        if (sel >= 0 && sel + 1 < end) {
            o.member = tl >= 0 ? ((unsigned char)t[sel + 1] + 128) & 255 : (unsigned char)t[sel + 1];
            // The member index is the last part of an operand, so it runs up to `end` with no
            // search for a closing character.
            if (sel + 2 < end && t[sel + 2] == ':') o.memberIndex = indexValue(sel + 3, end - sel - 3);
        }
    }
    return o;
}

// A structure field read as float or int by its kind; 0 after a fault or for another kind.
bool fieldValue(Fonction* f, Variable* v, const Operand& o, int64_t record, float* fv, int32_t* iv) {
    *fv = 0;
    *iv = 0;
    // Both outputs are already 0 here, so each early return leaves defined values. The checks go
    // from the operand to the structure table to the field list, because each one guards the array
    // access that follows it.
    if (o.member < 0 || v->structIndex < 0 || !f->structures) return false;
    int nbs = f->nbStructures ? *f->nbStructures : 0;
    if (v->structIndex >= nbs) return false;
    UDStructure& s = f->structures[v->structIndex];
    if (o.member >= s.nbFields) return false;
    int kind = s.fieldKinds[o.member];
    bool isChar = kind == FIELD_CHAR;
    if (!(kind == FIELD_INT || kind == FIELD_INT_ARRAY || kind == FIELD_FLOAT || kind == FIELD_FLOAT_ARRAY || isChar)) return false;
    void* p = FieldElement(f, v, o.member, record, o.memberIndex, isChar);
    if (!p) return false;
    // A char field is read unsigned, giving 0 to 255. Each branch fills both outputs, so the int
    // and float evaluators share this function and pick the one they need.
    if (isChar) *iv = *(unsigned char*)p, *fv = (float)*iv;
    else if (kind == FIELD_INT || kind == FIELD_INT_ARRAY) *iv = *(int32_t*)p, *fv = (float)*iv;
    else *fv = *(float*)p, *iv = ScriptTrunc(*fv);
    return true;
}

// The approximate square root of the int evaluator: the processor's reciprocal square root
// estimate refined once.
float approxSqrt(float x) {
    // The estimate for 0 is infinity, and 0 times infinity would make the result NaN.
    if (x == 0) return 0;
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    float y = x * r;
    // One Newton step, written for the root itself rather than its reciprocal. For x = 4 with r
    // near 0.5, y is near 2 and the result is 2 * (3 - 4 * 0.25) / 2 = 2.
    return y * (3.0f - x * r * r) / 2.0f;
}

// Angles are in radians for the C library functions. The int evaluator handles 'Y' and 'U' itself
// before calling this, so those two cases serve the float evaluator.
float mathsOf(char c, float x) {
    switch (c) {
        case 'q': return cosf(x);
        case 'r': return sinf(x);
        case 'S': return tanf(x);
        case 's': return atanf(x);
        case 'w': return asinf(x);
        case 'z': return acosf(x);
        case 'U': return f_absolute(x);
        case 'Y': return x == 0 ? 0 : sqrtf(x);
        case 'R': return sinquick(x);
        case 'Q': return cosquick(x);
        case 'W': return sinfast(x);
        case 'Z': return cosfast(x);
        default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number literals

int scanint(const char* text, int start, int length) {
    // The value is gathered unsigned, so a literal too large for 32 bits wraps instead of
    // overflowing a signed int: "4294967297" reads as 1. Characters other than digits and '-' are
    // skipped.
    uint32_t v = 0;
    bool neg = false;
    for (int i = start; i < start + length; i++) {
        char c = text[i];
        if (c >= '0' && c <= '9') v = v * 10u + (uint32_t)(c - '0');
        else if (c == '-') neg = true;
    }
    // Negating while still unsigned lets "-2147483648" come out right, although its positive value
    // does not fit an int32_t.
    return neg ? (int32_t)(0u - v) : (int32_t)v;
}

float scanfloat(const char* text, int start, int length) {
    // The last dot must be known before the digits are read, since only digits after it count as
    // decimals. "1.2.3" gathers 123 with one decimal and gives 12.3.
    int lastDot = -1;
    for (int i = start; i < start + length; i++)
        if (text[i] == '.') lastDot = i;
    double m = 0;
    int digits = 0, after = 0;
    bool neg = false;
    for (int i = start; i < start + length; i++) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            m = m * 10 + (c - '0');
            digits++;
            if (lastDot >= 0 && i > lastDot) after++;
        } else if (c == '-') neg = true;
    }
    float v;
    // Nine digits are at most 999999999, which fits the int32_t cast below. "12.5" gathers 125
    // with one decimal, and 125 / 10 gives 12.5. Leading zeros count as digits too.
    if (digits <= 9) {
        float div = 1;
        for (int k = 0; k < after; k++) div *= 10.0f;
        v = (float)(int32_t)m / div;
    } else {
        v = (float)(m / std::pow(10.0, after));  // a long literal reads without overflow
    }
    return neg ? -v : v;
}

// Chooses between the two literal readers. `scanint` skips the dot, so "3.7" sent there would read
// as 37.
bool isfloat(const char* text, int start, int length) {
    for (int i = start; i < start + length; i++)
        if (text[i] == '.') return true;
    return false;
}

// `length` is the number of characters left from `position`, not the length of the whole text. A
// pattern longer than that fails before any comparison.
bool Match2(const char* text, int position, int length, const char* pattern) {
    int n = (int)strlen(pattern);
    if (n > length) return false;
    return strncmp(text + position, pattern, (size_t)n) == 0;
}

// ---------------------------------------------------------------------------------------------
// The int evaluator

int Fonction::IntEvalueSymbolicExpression(const char* text) { return IntRecursEvalueSymbolicExpression(text, 0, (int)strlen(text)); }

float Fonction::FloatEvalueSymbolicExpression(const char* text) {
    return FloatRecursEvalueSymbolicExpression(text, 0, (int)strlen(text));
}

int Fonction::IntRecursEvalueSymbolicExpression(const char* t, int start, int length) {
    // An empty range is worth 0. This gives a missing left operand a value, so a leading '-' split
    // off as an operator computes 0 minus the rest.
    if (length <= 0) return 0;
    // The call may move `start` and shrink `length`, so `end` is computed after it and the length
    // is tested again. A mask below 2 goes straight to the single operand.
    unsigned mask = TraitementParenthesesOperations(t, &start, &length);
    int end = start + length;
    if (length <= 0) return 0;
    if (mask >= 2) {
        // Sums are split before products, so '*' and its group bind tighter: "2+3*4" splits at '+'
        // and the product is evaluated inside the right half.
        int p = firstAtDepth0(t, start, end, "+-");
        if (p >= 0) {
            if (t[p] == '+')
                return (int32_t)((uint32_t)IntRecursEvalueSymbolicExpression(t, start, p - start) +
                                 (uint32_t)IntRecursEvalueSymbolicExpression(t, p + 1, end - p - 1));
            // left to right over the operands between the signs
            uint32_t r = (uint32_t)IntRecursEvalueSymbolicExpression(t, start, p - start);
            char sign = '-';
            int from = p + 1;
            // Each pass applies the sign found before the operand. "10-3+2" starts at 10,
            // subtracts 3 to get 7, then adds 2 to get 9; recursing on all the text after the '-'
            // would give 10-(3+2) = 5. Unsigned arithmetic makes overflow wrap.
            for (;;) {
                int q = firstAtDepth0(t, from, end, "+-");
                int stop = q < 0 ? end : q;
                uint32_t v = (uint32_t)IntRecursEvalueSymbolicExpression(t, from, stop - from);
                r = sign == '-' ? r - v : r + v;
                if (q < 0) return (int32_t)r;
                sign = t[q];
                from = q + 1;
            }
        }
        // The split is at the first operator, and the whole remainder becomes the right operand.
        // "20/2*5" is therefore computed as 20/(2*5) = 2.
        p = firstAtDepth0(t, start, end, "*/#%");
        if (p >= 0) {
            if (t[p] == '/') {
                // The divisor is evaluated first. When it is 0 the dividend is not evaluated at
                // all, so a function call inside it does not run.
                int32_t b = IntRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
                if (b == 0) return 99999999;
                return ScriptIntDiv(IntRecursEvalueSymbolicExpression(t, start, p - start), b, 99999999);
            }
            // Here the left operand comes first, which matters when both contain calls. '#' and
            // '%' both end in the same modulo.
            int32_t a = IntRecursEvalueSymbolicExpression(t, start, p - start);
            int32_t b = IntRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
            if (t[p] == '*') return (int32_t)((uint32_t)a * (uint32_t)b);
            return ScriptIntMod(a, b);
        }
    }
    // one operand
    char c = t[start];
    auto idx = [&](int s, int l) -> int64_t { return IntRecursEvalueSymbolicExpression(t, s, l); };
    if ((c == 'V' || c == 'G' || c == 'P') && length >= 2) {
        Variable* v = OperandVariable(this, t + start);
        if (!v) return 0;
        Operand o = readOperand(this, t, start, end, idx);
        float fv;
        int32_t iv;
        // Without an index only int, float and block variables have a value; strings and arrays
        // used bare read as 0.
        if (!o.indexed) {
            if (v->type == VAR_INT) return v->intValue;
            if (v->type == VAR_FLOAT) return ScriptTrunc(v->floatValue);
            if (v->type == VAR_BLOCK) return fieldValue(this, v, o, 0, &fv, &iv) ? iv : 0;
            return 0;
        }
        // The element helpers return a null pointer when there is no element to read, and the
        // result is then 0. A string element is its byte value, 0 to 255.
        switch (v->type) {
            case VAR_STRING: {
                unsigned char* p = TextElement(v, o.index);
                return p ? *p : 0;
            }
            case VAR_INT_ARRAY: {
                int32_t* p = IntElement(v, o.index);
                return p ? *p : 0;
            }
            case VAR_FLOAT_ARRAY: {
                float* p = FloatElement(v, o.index);
                return p ? ScriptTrunc(*p) : 0;
            }
            case VAR_BLOCK: return fieldValue(this, v, o, o.index, &fv, &iv) ? iv : 0;
            default: return 0;
        }
    }
    if (c == 'T' && length >= 2) {
        if (!translation) return 0;
        // The row number is the raw byte after the 'T', with no offset of 128. It can equal '(' or
        // an operator character, which is why scans have to step over it.
        TranslationVars& row = translation[(unsigned char)t[start + 1]];
        Operand o = readOperand(this, t, start, end, idx);
        // Kind 1 reads the int pointer and every other kind the float pointer. With an index, kind
        // 4 plays that part for int arrays.
        if (!o.indexed) return row.kind == 1 ? (row.intPtr ? *row.intPtr : 0) : (row.floatPtr ? ScriptTrunc(*row.floatPtr) : 0);
        if (o.index < 0) {
            SEGFAULT();
            return 0;
        }
        if (row.kind == 4) return row.intPtr ? row.intPtr[o.index] : 0;
        return row.floatPtr ? ScriptTrunc(row.floatPtr[o.index]) : 0;
    }
    if (c == 'C' && length >= 2) {
        // The number byte is offset by 128, unlike that of 'T'. The same number selects the kind
        // in `translationClass` and the value in `classInts` or `classFloats`.
        int n = ((unsigned char)t[start + 1] + 128) & 255;
        if (!translationClass) return 0;
        return translationClass[n].kind == 1 ? (classInts ? classInts[n] : 0) : (classFloats ? ScriptTrunc(classFloats[n]) : 0);
    }
    if (c == 'F' && length >= 3) {
        // The function number is two digits in base 127, high one first, each offset by 128. Bytes
        // 130 and 133 give 2 * 127 + 5 = 259.
        int n = (((unsigned char)t[start + 1] + 128) & 255) * 127 + (((unsigned char)t[start + 2] + 128) & 255);
        Fonction* callee = CalleeOf(this, n);
        if (!callee) return 0;
        // The search begins after both number bytes, since either could equal '('.
        int open = poslenrs_str_char(t, start + 3, length - 3, '(');
        char args[1024];
        // The argument text lies between '(' and the operand's last character, its ')'. With '('
        // at 3 and end at 8, as in a call with "(5,6)", n0 is 8 - 1 - 4 = 3 and "5,6" is copied.
        int n0 = open < 0 ? 0 : end - 1 - (open + 1);
        if (n0 < 0) n0 = 0;
        if (n0 > 1023) n0 = 1023;
        memcpy(args, t + open + 1, (size_t)n0);
        args[n0] = 0;
        Variable own[FONCTION_PARAM_RECORDS];
        Variable* records = callRecords(callee, own);
        // The order matters: parameters are filled, the callee runs on those records, then the
        // return step gets the same text and records. `args` and `records` must stay unchanged
        // until that last step, and the result is kept in `r` meanwhile.
        AffecteValeursParametresFonction(this, callee, args, records);
        int r = callee->walk<int>(callArgs, records);
        AffecteValeursParametresFonctionReturn(this, callee, args, records);
        return r;
    }
    if (c == 'X') return xCall(this, t, start, length);
    if (c == 'H') return HashPeek(this, t + start, length);
    if (isMathsLetter(c)) {
        // The argument goes through the int evaluator, so its fraction is lost before the function
        // is applied: 'Y' on 2.5 takes the root of 2.
        float x = (float)IntRecursEvalueSymbolicExpression(t, start + 1, length - 1);
        if (c == 'Y') return ScriptTrunc(approxSqrt(x));
        if (c == 'U') return x < 0 ? ScriptTrunc(-x) : ScriptTrunc(x);
        return ScriptTrunc(mathsOf(c, x));
    }
    // A literal with a dot is read as a float and then cut to an int, so "3.7" gives 3.
    if (isfloat(t, start, length)) return ScriptTrunc(scanfloat(t, start, length));
    return scanint(t, start, length);
}

// ---------------------------------------------------------------------------------------------
// The float evaluator

float Fonction::FloatRecursEvalueSymbolicExpression(const char* t, int start, int length) {
    if (length <= 0) return 0;
    unsigned mask = TraitementParenthesesOperations(t, &start, &length);
    int end = start + length;
    if (length <= 0) return 0;
    if (mask & (2 | 4 | 8 | 16 | 32)) {
        int p = firstAtDepth0(t, start, end, "+-");
        if (p >= 0) {
            // The left side is evaluated once and carried through the loop. For "10-3+2" it
            // becomes 7 at the second sign, and the '+' then adds the value of everything after
            // it.
            float left = FloatRecursEvalueSymbolicExpression(t, start, p - start);
            if (t[p] == '+') return left + FloatRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
            int from = p + 1;
            for (;;) {
                int q = firstAtDepth0(t, from, end, "+-");
                if (q < 0) return left - FloatRecursEvalueSymbolicExpression(t, from, end - from);
                left -= FloatRecursEvalueSymbolicExpression(t, from, q - from);
                if (t[q] == '+') return left + FloatRecursEvalueSymbolicExpression(t, q + 1, end - q - 1);
                from = q + 1;
            }
        }
        p = firstAtDepth0(t, start, end, "*/#%");
        if (p >= 0) {
            if (t[p] == '*') {
                float a = FloatRecursEvalueSymbolicExpression(t, start, p - start);
                return a * FloatRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
            }
            if (t[p] == '/') {
                float a = FloatRecursEvalueSymbolicExpression(t, start, p - start);
                // There is no special value for a zero divisor here: 5/0 gives infinity, where the
                // int evaluator gives 99999999. The left operand is also evaluated first.
                return a / FloatRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
            }
            // Modulo is an integer operation even in a float expression. Both operands go through
            // the int evaluator, so "7.9%4" works on 7 and 4 and gives 3.
            int32_t a = IntRecursEvalueSymbolicExpression(t, start, p - start);
            int32_t b = IntRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
            return (float)ScriptIntMod(a, b);
        }
    }
    char c = t[start];
    // Indexes use the int evaluator here as well, so an element is chosen identically whichever
    // type of result is wanted.
    auto idx = [&](int s, int l) -> int64_t { return IntRecursEvalueSymbolicExpression(t, s, l); };
    if ((c == 'V' || c == 'G' || c == 'P') && length >= 2) {
        Variable* v = OperandVariable(this, t + start);
        if (!v) return 0;
        Operand o = readOperand(this, t, start, end, idx);
        float fv;
        int32_t iv;
        if (!o.indexed) {
            if (v->type == VAR_FLOAT) return v->floatValue;
            if (v->type == VAR_INT) return (float)v->intValue;
            if (v->type == VAR_BLOCK) return fieldValue(this, v, o, 0, &fv, &iv) ? fv : 0;
            return 0;
        }
        switch (v->type) {
            case VAR_BLOCK: return fieldValue(this, v, o, o.index, &fv, &iv) ? fv : 0;
            case VAR_FLOAT_ARRAY: {
                float* p = FloatElement(v, o.index);
                return p ? *p : 0;
            }
            case VAR_INT_ARRAY: {
                int32_t* p = IntElement(v, o.index);
                return p ? (float)*p : 0;
            }
            // Strings arrive here, and so does any type without its own case; the int evaluator
            // returns 0 for such other types.
            default: {
                unsigned char* p = TextElement(v, o.index);
                return p ? (float)*p : 0;
            }
        }
    }
    if (c == 'T' && length >= 2) {
        if (!translation) return 0;
        TranslationVars& row = translation[(unsigned char)t[start + 1]];
        Operand o = readOperand(this, t, start, end, idx);
        if (!o.indexed) return row.kind == 1 ? (row.intPtr ? (float)*row.intPtr : 0) : (row.floatPtr ? *row.floatPtr : 0);
        if (o.index < 0) {
            SEGFAULT();
            return 0;
        }
        if (row.kind == 4) return row.intPtr ? (float)row.intPtr[o.index] : 0;
        return row.floatPtr ? row.floatPtr[o.index] : 0;
    }
    if (c == 'C' && length >= 2) {
        int n = ((unsigned char)t[start + 1] + 128) & 255;
        if (!translationClass) return 0;
        return translationClass[n].kind == 1 ? (classInts ? (float)classInts[n] : 0) : (classFloats ? classFloats[n] : 0);
    }
    if (c == 'F' && length >= 3) {
        int n = (((unsigned char)t[start + 1] + 128) & 255) * 127 + (((unsigned char)t[start + 2] + 128) & 255);
        Fonction* callee = CalleeOf(this, n);
        if (!callee) return 0;
        int open = poslenrs_str_char(t, start + 3, length - 3, '(');
        char args[1024];
        int n0 = open < 0 ? 0 : end - 1 - (open + 1);
        if (n0 < 0) n0 = 0;
        if (n0 > 1023) n0 = 1023;
        memcpy(args, t + open + 1, (size_t)n0);
        args[n0] = 0;
        Variable own[FONCTION_PARAM_RECORDS];
        Variable* records = callRecords(callee, own);
        AffecteValeursParametresFonction(this, callee, args, records);
        // The callee is walked for a float result, so its fraction is kept. The call is otherwise
        // prepared and finished as in the int evaluator, and the two must stay in step.
        float r = callee->walk<float>(callArgs, records);
        AffecteValeursParametresFonctionReturn(this, callee, args, records);
        return r;
    }
    if (c == 'X') return (float)xCall(this, t, start, length);
    if (c == 'H') return (float)HashPeek(this, t + start, length);
    // The argument keeps its fraction, and 'Y' uses sqrtf instead of the estimate, so the two
    // evaluators can differ on the same text.
    if (isMathsLetter(c)) return mathsOf(c, FloatRecursEvalueSymbolicExpression(t, start + 1, length - 1));
    if (isfloat(t, start, length)) return scanfloat(t, start, length);
    // A literal without a dot is read as a 32-bit int first, so it wraps like one and may be
    // rounded when converted: 16777217 becomes 16777216.
    return (float)scanint(t, start, length);
}

// ---------------------------------------------------------------------------------------------
// Encoded conditions

unsigned RSScript::TraitementParenthesesOperationsBooleenes(const char* text, int* start, int* length) {
    // Bit 1 records that outer parentheses were removed, bit 2 a '|' and bit 4 an '&'. The scan
    // ignores depth, so a set bit does not prove that the operator is at the top level.
    unsigned mask = Evictprth(text, start, length) ? 1u : 0u;
    for (int i = *start; i < *start + *length; i++) {
        if (TEST(text[i])) {
            i++;
            continue;
        }
        if (text[i] == '|') mask |= 2;
        else if (text[i] == '&') mask |= 4;
    }
    return mask;
}

// Finds the comparison letter, 'a' to 'f', that splits a condition. Letters inside parentheses,
// brackets or double quotes belong to an operand and are passed over.
int RSScript::POSOPIF(const char* text, int start, int length) {
    int depth = 0, brackets = 0;
    bool dq = false;
    for (int i = start; i < start + length; i++) {
        char c = text[i];
        if (TEST(c)) {
            i++;
            continue;
        }
        if (c == '"') dq = !dq;
        if (dq) continue;
        if (c == '(') depth++;
        else if (c == ')') depth--;
        else if (c == '[') brackets++;
        else if (c == ']') brackets--;
        else if (depth <= 0 && brackets <= 0 && c >= 'a' && c <= 'f') return i;
    }
    return -1;
}

// The copy lives in scratch buffer 4, which `binary` also uses. The next call of either overwrites
// it, so a caller that needs the text longer must copy it.
char* RSScript::actual(const char* text, int position, int count) {
    if (count > RS_SCRATCH_SIZE - 1) count = RS_SCRATCH_SIZE - 1;
    if (count < 0) count = 0;
    memcpy(scratch[4], text + position, (size_t)count);
    scratch[4][count] = 0;
    return scratch[4];
}

char* RSScript::binary(uint32_t value) {
    // The lowest bit comes first, the reverse of the usual notation: 6 gives "011" followed by 29
    // zeros.
    for (int i = 0; i < 32; i++) scratch[4][i] = (value >> i) & 1 ? '1' : '0';
    scratch[4][32] = 0;
    return scratch[4];
}

bool Fonction::EvalueBooleanExpression(const char* text) { return EvalueBooleanExpressionPosLen(text, 0, (int)strlen(text)); }

bool Fonction::EvalueBooleanExpressionPosLen(const char* t, int start, int length) {
    unsigned mask = TraitementParenthesesOperationsBooleenes(t, &start, &length);
    int end = start + length;
    if (mask & 6) {
        // '&' and '|' have equal rank: the first one splits and the rest is its right side.
        // "A&B|C" means A and (B or C), so it is false whenever A is false.
        int p = firstAtDepth0(t, start, end, "&|");
        if (p < 0) return false;
        bool left = EvalueBooleanExpressionPosLen(t, start, p - start);
        // The right side is evaluated only when the left has not settled the answer, so function
        // calls in it may not run.
        if (t[p] == '|') return left || EvalueBooleanExpressionPosLen(t, p + 1, end - p - 1);
        return left && EvalueBooleanExpressionPosLen(t, p + 1, end - p - 1);
    }
    int p = POSOPIF(t, start, length);
    // A condition without a comparison letter is false, even if its value is not zero.
    if (p < 0) return false;
    char op = t[p];
    // Letters 'a' to 'd' compare as ints and 'e' and 'f' as floats. "2.5b2" is true because 2.5 is
    // cut to 2, and "2.5f2" is true because 2.5 is greater than 2.
    if (op <= 'd') {
        int32_t a = IntRecursEvalueSymbolicExpression(t, start, p - start);
        int32_t b = IntRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
        switch (op) {
            case 'a': return a != b;
            case 'b': return a == b;
            case 'c': return a <= b;
            default: return a >= b;
        }
    }
    float a = FloatRecursEvalueSymbolicExpression(t, start, p - start);
    float b = FloatRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
    return op == 'e' ? a < b : a > b;
}

// Builds a tree with the same splits as `EvalueBooleanExpressionPosLen`, so a change to the
// grouping in one must be made in the other. The nodes are allocated with new and handed to the
// caller.
OpNode* Fonction::NodeEvalueBooleanExpressionPosLen(const char* t, int start, int length) {
    OpNode* node = new OpNode();
    unsigned mask = TraitementParenthesesOperationsBooleenes(t, &start, &length);
    int end = start + length;
    if (mask & 6) {
        int p = firstAtDepth0(t, start, end, "&|");
        // The operator seen by the mask lies inside parentheses, so there is nothing to split at
        // this level. The node is freed before returning null, and a parent node can thus hold a
        // null child.
        if (p < 0) {
            delete node;
            return nullptr;
        }
        node->kind = t[p] == '|' ? NODE_OR : NODE_AND;
        node->left = NodeEvalueBooleanExpressionPosLen(t, start, p - start);
        node->right = NodeEvalueBooleanExpressionPosLen(t, p + 1, end - p - 1);
        return node;
    }
    int p = POSOPIF(t, start, length);
    // Without a comparison the node is returned as its constructor left it, with no kind or
    // operands assigned here.
    if (p < 0) return node;
    // The order must follow the letters, as the table is indexed by letter minus 'a': 'c' is entry
    // 2, NODE_LE. `POSOPIF` returns only positions holding 'a' to 'f', which keeps the index
    // within 0 to 5.
    static const uint8_t codes[6] = {NODE_NE, NODE_EQ, NODE_LE, NODE_GE, NODE_LT, NODE_GT};  // a to f
    node->kind = codes[t[p] - 'a'];
    node->left = NodeRecursEvalueSymbolicExpression(t, start, p - start);
    node->right = NodeRecursEvalueSymbolicExpression(t, p + 1, end - p - 1);
    return node;
}
