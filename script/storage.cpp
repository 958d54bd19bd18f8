/*
 * Turns a variable plus an index into a raw address, or into null after a fault is raised. A
 * variable is found first, from a node or an operand text, and that step fails silently with null.
 * The element functions then test storage before range, taking their limits from the bound
 * functions here, so callers must test the result before using it.
 */
#include "script/storage.h"

#include <cstring>

#include "script/fonction.h"
#include "script/opnode.h"
#include "script/runtime_error.h"
#include "script/udstructure.h"

Variable* NodeVariable(Fonction* f, const OpNode* node) {
    int n = node->value;
    switch (node->kind) {
        case NODE_LOCAL_INT: case NODE_LOCAL_FLOAT: case NODE_LOCAL_INT_ELEM: case NODE_LOCAL_CHAR:
        case NODE_LOCAL_FLOAT_ELEM: case NODE_LOCAL_FIELD_INT: case NODE_LOCAL_FIELD_FLOAT: case NODE_LOCAL_FIELD_INT_ELEM:
        case NODE_LOCAL_FIELD_FLOAT_ELEM: case NODE_LOCAL_FIELD_CHAR:
            return n >= 0 && n < f->nbLocals ? &f->locals[n] : nullptr;
        case NODE_GLOBAL_INT: case NODE_GLOBAL_FLOAT: case NODE_GLOBAL_INT_ELEM: case NODE_GLOBAL_CHAR:
        case NODE_GLOBAL_FLOAT_ELEM: case NODE_GLOBAL_FIELD_INT: case NODE_GLOBAL_FIELD_FLOAT: case NODE_GLOBAL_FIELD_INT_ELEM:
        case NODE_GLOBAL_FIELD_FLOAT_ELEM: case NODE_GLOBAL_FIELD_CHAR:
            return n >= 0 && n < f->nbGlobals ? &f->globals[n] : nullptr;
        case NODE_PARAM_INT: case NODE_PARAM_FLOAT: case NODE_PARAM_INT_ELEM: case NODE_PARAM_CHAR:
        case NODE_PARAM_FLOAT_ELEM: case NODE_PARAM_FIELD_INT: case NODE_PARAM_FIELD_FLOAT: case NODE_PARAM_FIELD_INT_ELEM:
        case NODE_PARAM_FIELD_FLOAT_ELEM: case NODE_PARAM_FIELD_CHAR:
            return n >= 0 && n < FONCTION_MAX_PARAMS ? &f->params[n] : nullptr;
        default: return nullptr;
    }
}

// Adding 128 modulo 256 decodes the index: byte 0x83 gives 3. The mask keeps n from 0 to 255, so
// only the upper limit needs a test.
Variable* OperandVariable(Fonction* f, const char* operand) {
    if (!operand[0] || !operand[1]) return nullptr;
    int n = ((unsigned char)operand[1] + 128) & 255;
    switch (operand[0]) {
        case 'V': return n < f->nbLocals ? &f->locals[n] : nullptr;
        case 'G': return n < f->nbGlobals ? &f->globals[n] : nullptr;
        case 'P': return n < FONCTION_MAX_PARAMS ? &f->params[n] : nullptr;
        default: return nullptr;
    }
}

// Widening before the multiplication keeps large dimensions from overflowing 32 bits; length 2
// with dim2 3 gives 6.
int64_t ArrayBound(const Variable* v) { return v->length < 0 ? 0 : (int64_t)v->length * (v->dim2 < 1 ? 1 : v->dim2); }

// Without a positive length, "abc" gives 4, so its terminator can be addressed too.
int64_t TextBound(const Variable* v) {
    if (v->length > 0) return v->length;
    return v->text ? (int64_t)strlen(v->text) + 1 : 0;
}

int64_t RecordBound(const Variable* v) { return v->count > 0 ? v->count : (v->intData ? 1 : 0); }

int32_t* IntElement(Variable* v, int64_t i) {
    if (!v->intData) {
        PTRFAULT();
        return nullptr;
    }
    if (i < 0 || i >= ArrayBound(v)) {
        SEGFAULT();
        return nullptr;
    }
    return v->intData + i;
}

float* FloatElement(Variable* v, int64_t i) {
    if (!v->floatData) {
        PTRFAULT();
        return nullptr;
    }
    if (i < 0 || i >= ArrayBound(v)) {
        SEGFAULT();
        return nullptr;
    }
    return v->floatData + i;
}

unsigned char* TextElement(Variable* v, int64_t i) {
    if (!v->text) {
        PTRFAULT();
        return nullptr;
    }
    if (i < 0 || i >= TextBound(v)) {
        SEGFAULT();
        return nullptr;
    }
    return (unsigned char*)v->text + i;
}

void* FieldElement(Fonction* f, Variable* v, int field, int64_t e, int64_t k, bool bytes) {
    if (!v->intData) {
        PTRFAULT();
        return nullptr;
    }
    // The structure index must be checked before the table is read below.
    int nbs = f->nbStructures ? *f->nbStructures : 0;
    if (v->structIndex < 0 || v->structIndex >= nbs || !f->structures) {
        SEGFAULT();
        return nullptr;
    }
    UDStructure& s = f->structures[v->structIndex];
    if (field < 0 || field >= s.nbFields || e < 0 || e >= RecordBound(v) || k < 0) {
        SEGFAULT();
        return nullptr;
    }
    // Kinds from FIELD_NESTED upwards accept only k = 0, whatever extent is recorded.
    int extent = s.fieldKinds[field] >= FIELD_NESTED ? 1 : s.fieldExtents[field];
    if (k >= (extent < 1 ? 1 : extent)) {
        SEGFAULT();
        return nullptr;
    }
    // Offsets count 32-bit words. With size 32, record 1, offset 2 and k = 3, word is 10: the
    // result is word 13, or byte 43 when bytes is set.
    int64_t word = e * (s.size / 4) + s.fieldOffsets[field];
    if (bytes) return (unsigned char*)v->intData + word * 4 + k;
    return v->intData + word + k;
}
