// The store side of the interpreter: a value written into the place a destination node or an
// encoded operand names. Indices are checked against the real storage ("Indices are overpassing
// array boundary."), a missing text raises "Pointer is invalid.".
#include <cstring>

#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/translation.h"
#include "script/udstructure.h"

namespace {

// A destination cell: an int, a float or a character.
struct Place {
    int32_t* i = nullptr;
    float* f = nullptr;
    unsigned char* c = nullptr;
};

int64_t indexValue(Fonction* f, OpNode* n) {
    if (!n) return 0;
    if (n->intPtr) return *n->intPtr;
    return f->IntNodeRecursEvalueSymbolicExpression(n);
}

bool isFloatField(int k) {
    return k == NODE_GLOBAL_FIELD_FLOAT || k == NODE_LOCAL_FIELD_FLOAT || k == NODE_PARAM_FIELD_FLOAT ||
           k == NODE_GLOBAL_FIELD_FLOAT_ELEM || k == NODE_LOCAL_FIELD_FLOAT_ELEM || k == NODE_PARAM_FIELD_FLOAT_ELEM;
}

// The place a destination node names (codes of the store table); `withFieldChars` admits the
// character fields 58 to 60, which the adding forms leave alone.
Place placeAt(Fonction* f, OpNode* d, bool withFieldChars) {
    Place p;
    int k = d->kind;
    switch (k) {
        case NODE_CLASS_INT:
            if (f->classInts) p.i = &f->classInts[d->value];
            return p;
        case NODE_CLASS_FLOAT:
            if (f->classFloats) p.f = &f->classFloats[d->value];
            return p;
        case NODE_LOCAL_INT_ELEM: case NODE_GLOBAL_INT_ELEM: case NODE_PARAM_INT_ELEM: {
            Variable* v = NodeVariable(f, d);
            if (v) p.i = IntElement(v, indexValue(f, d->sub));
            return p;
        }
        case NODE_LOCAL_FLOAT_ELEM: case NODE_GLOBAL_FLOAT_ELEM: case NODE_PARAM_FLOAT_ELEM: {
            Variable* v = NodeVariable(f, d);
            if (v) p.f = FloatElement(v, indexValue(f, d->sub));
            return p;
        }
        case NODE_LOCAL_CHAR: case NODE_GLOBAL_CHAR: case NODE_PARAM_CHAR: {
            Variable* v = NodeVariable(f, d);
            if (v) p.c = TextElement(v, indexValue(f, d->sub));
            return p;
        }
        case NODE_GLOBAL_FIELD_CHAR: case NODE_LOCAL_FIELD_CHAR: case NODE_PARAM_FIELD_CHAR:
            if (!withFieldChars) return p;
            // fall through
        case NODE_GLOBAL_FIELD_INT: case NODE_LOCAL_FIELD_INT: case NODE_PARAM_FIELD_INT:
        case NODE_GLOBAL_FIELD_FLOAT: case NODE_LOCAL_FIELD_FLOAT: case NODE_PARAM_FIELD_FLOAT:
        case NODE_GLOBAL_FIELD_INT_ELEM: case NODE_LOCAL_FIELD_INT_ELEM: case NODE_PARAM_FIELD_INT_ELEM:
        case NODE_GLOBAL_FIELD_FLOAT_ELEM: case NODE_LOCAL_FIELD_FLOAT_ELEM: case NODE_PARAM_FIELD_FLOAT_ELEM: {
            Variable* v = NodeVariable(f, d);
            if (!v) return p;
            bool isChar = k == NODE_GLOBAL_FIELD_CHAR || k == NODE_LOCAL_FIELD_CHAR || k == NODE_PARAM_FIELD_CHAR;
            int64_t e = indexValue(f, d->sub);
            int64_t j = indexValue(f, d->sub2);
            void* a = FieldElement(f, v, d->field, e, j, isChar);
            if (!a) return p;
            if (isChar) p.c = (unsigned char*)a;
            else if (isFloatField(k)) p.f = (float*)a;
            else p.i = (int32_t*)a;
            return p;
        }
        default: return p;
    }
}

// The same, none when working out an index raised a run-time error: an index whose call failed
// names no place, as one outside the storage names none.
Place placeOf(Fonction* f, OpNode* d, bool withFieldChars) {
    const bool pending = SCRIPT_RUNTIME_ERROR.load(std::memory_order_relaxed) != nullptr;
    Place p = placeAt(f, d, withFieldChars);
    return !pending && SCRIPT_RUNTIME_ERROR.load(std::memory_order_relaxed) ? Place{} : p;
}

}  // namespace

void Fonction::AffectationIntN2(int value, OpNode* d) {
    if (!d) return;
    if (d->intPtr) {
        *d->intPtr = value;
        return;
    }
    if (d->floatPtr) {
        *d->floatPtr = (float)value;
        return;
    }
    Place p = placeOf(this, d, true);
    if (p.i) *p.i = value;
    else if (p.f) *p.f = (float)value;
    else if (p.c) *p.c = (unsigned char)value;
}

void Fonction::AffectationFloatN2(float value, OpNode* d) {
    if (!d) return;
    if (d->intPtr) {
        *d->intPtr = ScriptTrunc(value);
        return;
    }
    if (d->floatPtr) {
        *d->floatPtr = value;
        return;
    }
    Place p = placeOf(this, d, true);
    if (p.i) *p.i = ScriptTrunc(value);
    else if (p.f) *p.f = value;
    else if (p.c) *p.c = (unsigned char)ScriptTrunc(value);
}

void Fonction::AffectationAddFloatN2(float value, OpNode* d) {
    if (!d) return;
    if (d->intPtr) {
        *d->intPtr = ScriptTrunc((float)*d->intPtr + value);
        return;
    }
    if (d->floatPtr) {
        *d->floatPtr += value;
        return;
    }
    if (d->kind < 10 || d->kind > 55) return;
    Place p = placeOf(this, d, false);
    if (p.i) *p.i = ScriptTrunc((float)*p.i + value);
    else if (p.f) *p.f += value;
    else if (p.c) *p.c = (unsigned char)(*p.c + ScriptTrunc(value));
}

void Fonction::AffectationAddIntN2(float value, OpNode* d) { AffectationAddFloatN2(value, d); }

// ---------------------------------------------------------------------------------------------
// Text forms

namespace {

// Element index of an operand text: the parenthesised expression after ':' at position 2, closed
// by its matching parenthesis (a nested call or access in the index stays whole).
bool operandIndex(Fonction* f, const char* s, int len, int64_t* index, int* after) {
    *after = 2;
    if (len < 3 || s[2] != ':') return false;
    int close = f->poslenrs_str_char_prths(s, 2, len - 2);
    if (close < 0) close = len - 1;
    *index = f->IntRecursEvalueSymbolicExpression(s, 3, close - 3 + 1);
    *after = close + 1;
    return true;
}

// Member selector from `after`: the first '~' (or, at depth 0 only, the first of '~' and '@'),
// else the first '@'; the member element index after a ':' two places on.
bool operandMember(Fonction* f, const char* s, int len, int after, bool depth0, int* member, int64_t* j) {
    *member = -1;
    *j = 0;
    int sel = -1;
    bool tilde = false;
    if (depth0) {
        int p = f->poslenrs_str_char2(s, after, len - after, '~', '@');
        if (p >= 0) sel = p, tilde = true;
        else if (p < -1) sel = p + 10000;
    } else {
        int tl = f->poslenrs_str_char(s, after, len - after, '~');
        if (tl >= 0) sel = tl, tilde = true;
        else sel = f->poslenrs_str_char(s, after, len - after, '@');
    }
    if (sel < 0 || sel + 1 >= len) return false;
    *member = tilde ? ((unsigned char)s[sel + 1] + 128) & 255 : (unsigned char)s[sel + 1];
    if (sel + 2 < len && s[sel + 2] == ':') *j = f->IntRecursEvalueSymbolicExpression(s, sel + 3, len - sel - 3);
    return true;
}

// A member of record r of a structure variable, as an int, a float or a character place.
Place memberPlace(Fonction* f, Variable* v, int member, int64_t r, int64_t j) {
    Place p;
    int nbs = f->nbStructures ? *f->nbStructures : 0;
    if (member < 0 || v->structIndex < 0 || v->structIndex >= nbs || !f->structures) return p;
    UDStructure& s = f->structures[v->structIndex];
    if (member >= s.nbFields) return p;
    int kind = s.fieldKinds[member];
    bool isChar = kind == FIELD_CHAR;
    if (!(kind == FIELD_INT || kind == FIELD_INT_ARRAY || kind == FIELD_FLOAT || kind == FIELD_FLOAT_ARRAY || isChar)) return p;
    void* a = FieldElement(f, v, member, r, j, isChar);
    if (!a) return p;
    if (isChar) p.c = (unsigned char*)a;
    else if (kind == FIELD_INT || kind == FIELD_INT_ARRAY) p.i = (int32_t*)a;
    else p.f = (float*)a;
    return p;
}

// The place an encoded operand names for a store; `treeIndex` replaces the text index (the
// hybrid forms).
Place operandPlace(Fonction* f, const char* s, OpNode* treeIndex, bool hybrid) {
    Place p;
    int len = (int)strlen(s);
    if (len < 2) return p;
    char c = s[0];
    if (c == 'C') {
        int n = ((unsigned char)s[1] + 128) & 255;
        if (!f->translationClass) return p;
        if (f->translationClass[n].kind == 1) {
            if (f->classInts) p.i = &f->classInts[n];
        } else if (f->classFloats) p.f = &f->classFloats[n];
        return p;
    }
    if (c == 'T') {
        if (!f->translation) return p;
        TranslationVars& row = f->translation[(unsigned char)s[1]];
        int64_t i = 0;
        bool indexed = len > 2;
        if (indexed) i = hybrid ? indexValue(f, treeIndex) : f->IntRecursEvalueSymbolicExpression(s, 3, len - 3);
        // a row binds one value unless it is an array row: any other index is outside it
        if (i < 0 || (row.kind != 4 && i != 0)) {
            SEGFAULT();
            return p;
        }
        if (row.kind == 1 || row.kind == 4) {
            if (row.intPtr) p.i = row.intPtr + i;
        } else if (row.floatPtr) p.f = row.floatPtr + i;
        return p;
    }
    if (!(c == 'G' || c == 'V' || (c == 'P' && !hybrid))) return p;
    Variable* v = OperandVariable(f, s);
    if (!v) return p;
    int64_t i = 0;
    int after = 2;
    bool indexed;
    if (hybrid) {
        indexed = len > 2;
        if (indexed) i = indexValue(f, treeIndex);
    } else {
        indexed = operandIndex(f, s, len, &i, &after);
    }
    if (hybrid) {
        if (!indexed) {
            if (v->type == VAR_INT) p.i = &v->intValue;
            else p.f = &v->floatValue;
        } else if (v->type == VAR_FLOAT_ARRAY) p.f = FloatElement(v, i);
        else if (v->type == VAR_INT_ARRAY) p.i = IntElement(v, i);
        else p.c = TextElement(v, i);
        return p;
    }
    if (v->type == VAR_BLOCK) {
        int member;
        int64_t j;
        if (!operandMember(f, s, len, after, false, &member, &j)) return p;
        return memberPlace(f, v, member, indexed ? i : 0, j);
    }
    if (!indexed) {
        if (v->type == VAR_INT) p.i = &v->intValue;
        else if (v->type == VAR_FLOAT) p.f = &v->floatValue;
        return p;
    }
    if (v->type == VAR_FLOAT_ARRAY) p.f = FloatElement(v, i);
    else if (v->type == VAR_INT_ARRAY) p.i = IntElement(v, i);
    else p.c = TextElement(v, i);
    return p;
}

void storeInt(Place p, int value) {
    if (p.i) *p.i = value;
    else if (p.f) *p.f = (float)value;
    else if (p.c) *p.c = (unsigned char)value;
}

void storeFloat(Place p, float value) {
    if (p.i) *p.i = ScriptTrunc(value);
    else if (p.f) *p.f = value;
    else if (p.c) *p.c = (unsigned char)ScriptTrunc(value);
}

// The n floats of a vector, pixel or matrix member named by an operand, within the record block.
float* floatsOf(Fonction* f, const char* s, int n, bool depth0) {
    Variable* v = OperandVariable(f, s);
    if (!v || v->type != VAR_BLOCK) return nullptr;
    int len = (int)strlen(s);
    int64_t r = 0;
    int after = 2;
    operandIndex(f, s, len, &r, &after);
    int member;
    int64_t j;
    if (!operandMember(f, s, len, after, depth0, &member, &j)) return nullptr;
    if (!v->floatData) {
        PTRFAULT();
        return nullptr;
    }
    int nbs = f->nbStructures ? *f->nbStructures : 0;
    if (v->structIndex < 0 || v->structIndex >= nbs || member >= f->structures[v->structIndex].nbFields) return nullptr;
    UDStructure& st = f->structures[v->structIndex];
    int64_t words = st.size / 4;
    int64_t at = r * words + st.fieldOffsets[member] + j;
    if (r < 0 || r >= RecordBound(v) || j < 0 || at < 0 || at + n > RecordBound(v) * words) {
        SEGFAULT();
        return nullptr;
    }
    return v->floatData + at;
}

}  // namespace

void Fonction::AffectationInt(const char* operand, int value) { storeInt(operandPlace(this, operand, nullptr, false), value); }

void Fonction::AffectationFloat(const char* operand, float value) {
    storeFloat(operandPlace(this, operand, nullptr, false), value);
}

void Fonction::AffectationIntN(const char* operand, int value, OpNode* index) {
    storeInt(operandPlace(this, operand, index, true), value);
}

void Fonction::AffectationFloatN(const char* operand, float value, OpNode* index) {
    storeFloat(operandPlace(this, operand, index, true), value);
}

void Fonction::AffectationFloats(const char* operand, const float* values, int n) {
    if (float* p = floatsOf(this, operand, n, true)) memcpy(p, values, sizeof(float) * (size_t)n);
}

void Fonction::VariableFloatsRead(const char* operand, float* values, int n) {
    if (float* p = floatsOf(this, operand, n, false)) memcpy(values, p, sizeof(float) * (size_t)n);
}

Variable* Fonction::Translate(const char* operand) {
    if (!operand || !(operand[0] == 'G' || operand[0] == 'P' || operand[0] == 'V')) return nullptr;
    return OperandVariable(this, operand);
}
