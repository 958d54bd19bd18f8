// Whole vector, matrix and pixel values: the value type and its operators, the pool, generic
// expression trees (building, kind at compile time, evaluation, evaluation from text), and the
// generic assignment (destination nodes, stores, handler 9).
#include "script/generic.h"

#include <cstdio>
#include <cstring>

#include "core/matrix.h"
#include "script/debuglog.h"
#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/opnode.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/udstructure.h"

// A bump allocator for the floats of intermediate values. GenericTake hands out floats from the
// front and nothing is given back singly: setting the position to 0 drops everything at once.
// Generic values point into this array, so a value computed before a reset must not be used after
// it.
thread_local float temp_sc_generic[GENERIC_POOL_FLOATS];
thread_local int pos_temp_sc_generic = 0;

namespace {

// Stands in for storage that a faulting read could not give: the statement stops anyway.
thread_local float scratch[16];

}  // namespace

// The result is the count of floats behind data.p. A scalar gives 0 because its value sits in
// data.f and needs no storage, and AffectationVecteur relies on that 0 to refuse kinds that have
// no floats to copy.
int GenericFloats(int kind) {
    switch (kind) {
        case GENERIC_VECTOR: return 3;
        case GENERIC_MATRIX: return 16;
        case GENERIC_PIXEL: return 2;
        default: return 0;
    }
}

// Set while kinds are determined at compile time: the pool is only counted then.
static thread_local bool typing = false;

// On overflow the caller still gets 16 writable floats, enough for a matrix, so the operators need
// no null test. Results that overflow share that one buffer and overwrite each other.
float* GenericTake(int n) {
    if (n < 0 || pos_temp_sc_generic + n > GENERIC_POOL_FLOATS) {
        // While typing, the position may run past the pool size so the total need is still
        // counted, and no error is raised. During evaluation the position stays where it was.
        if (typing) pos_temp_sc_generic += n < 0 ? 0 : n;
        else SetScriptRuntimeError("Vector expression too large.");
        // Zeroed on each overflow, so a caller that does not fill the floats reads zeros instead
        // of an earlier result.
        memset(scratch, 0, sizeof(scratch));
        return scratch;
    }
    float* p = temp_sc_generic + pos_temp_sc_generic;
    pos_temp_sc_generic += n;
    return p;
}

// Raised by structureValue when a parameter's structure type cannot be found. The function name is
// emptied and the error is flagged as a bounds error; if a called function is recorded, the
// previous line becomes the reported bounds line.
void CLASSFAULT() {
    SetScriptRuntimeError("Structure not defined in sub-method.");
    SCRIPT_RUNTIME_ERROR_FN = "";
    SCRIPT_RUNTIME_ERROR_BOUNDS = 1;
    const char* called = SCRIPT_RUNTIME_ERROR_FN_CALLED;
    if (called && called[0]) SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS = SCRIPT_RUNTIME_ERROR_LINE_PREV.load();
}

// Script matrices are 16 consecutive floats, and the two subscripts of m.m come out swapped
// against that order: f[7] goes to m.m[3][1], since 7 % 4 is 3 and 7 / 4 is 1.
void MatrixFromScript(const float* f, CMatrix& m) {
    for (int k = 0; k < 16; k++) m.m[k % 4][k / 4] = f[k];
}

// The exact inverse of MatrixFromScript, with the same index formula, so a round trip gives back
// the same 16 floats. Change both together.
void MatrixToScript(const CMatrix& m, float* f) {
    for (int k = 0; k < 16; k++) f[k] = m.m[k % 4][k / 4];
}

// Takes nothing from the pool, so a scalar stays valid after the pool position is reset.
ScGeneric ScGeneric::Scalar(float v) {
    ScGeneric g;
    g.kind = GENERIC_SCALAR;
    g.data.f = v;
    return g;
}

// Wraps the pointer without copying or owning the floats. They may lie in the pool, in a
// variable's block, in scratch or in zeros, and must outlive the value.
ScGeneric ScGeneric::Of(int kind, float* floats) {
    ScGeneric g;
    g.kind = (uint8_t)kind;
    g.data.p = floats;
    return g;
}

namespace {

// What the operators return for a pair of kinds they have no rule for. No script error is raised
// on that path.
ScGeneric none() { return ScGeneric(); }

// A new value of `kind` whose n-th float is op(n).
template <class Op>
ScGeneric made(int kind, Op op) {
    int n = GenericFloats(kind);
    // The result gets floats of its own while the pool has room, so op can read both operands
    // during the loop and a variable read in place is not changed by an expression that uses it.
    float* r = GenericTake(n);
    for (int i = 0; i < n; i++) r[i] = op(i);
    return ScGeneric::Of(kind, r);
}

bool isVec(const ScGeneric& g) { return g.kind == GENERIC_VECTOR; }
bool isPix(const ScGeneric& g) { return g.kind == GENERIC_PIXEL; }
bool isMat(const ScGeneric& g) { return g.kind == GENERIC_MATRIX; }
bool isSca(const ScGeneric& g) { return g.kind == GENERIC_SCALAR; }

// A vector by a matrix: the row vector (x, y, z, 1) times the matrix, first three components.
ScGeneric vectorTimesMatrix(const float* u, const float* m) {
    // Component j uses the four floats from 4 * j, the last being a translation. With an identity
    // matrix whose float 3 is 5, (1, 2, 3) becomes (6, 2, 3). Floats 12 to 15 are not read, so
    // there is no division by a fourth component.
    return made(GENERIC_VECTOR, [&](int j) { return m[4 * j] * u[0] + m[4 * j + 1] * u[1] + m[4 * j + 2] * u[2] + m[4 * j + 3]; });
}

}  // namespace

// Chooses the rule by the pair of kinds. Vector and matrix may come in either order with the same
// result, and so may a scalar with a vector or pixel. A matrix with a scalar or a pixel, and a
// vector with a pixel, have no rule.
ScGeneric ScGeneric::operator*(const ScGeneric& b) const {
    const ScGeneric& a = *this;
    if (isVec(a) && isMat(b)) return vectorTimesMatrix(a.data.p, b.data.p);
    if (isMat(a) && isVec(b)) return vectorTimesMatrix(b.data.p, a.data.p);
    // Component by component; the dot and cross products have tree nodes of their own.
    if (isVec(a) && isVec(b)) return made(GENERIC_VECTOR, [&](int i) { return a.data.p[i] * b.data.p[i]; });
    if ((isVec(a) || isPix(a)) && isSca(b)) return made(a.kind, [&](int i) { return a.data.p[i] * b.data.f; });
    if (isSca(a) && (isVec(b) || isPix(b))) return made(b.kind, [&](int i) { return b.data.p[i] * a.data.f; });
    if (isPix(a) && isPix(b)) return made(GENERIC_PIXEL, [&](int i) { return a.data.p[i] * b.data.p[i]; });
    if (isMat(a) && isMat(b)) {
        const float *A = a.data.p, *B = b.data.p;
        return made(GENERIC_MATRIX, [&](int k) {
            // Float k is row i of B times column j of A, so k = 6 gives i = 1, j = 2 and B[4]*A[2]
            // + B[5]*A[6] + B[6]*A[10] + B[7]*A[14]. With vectorTimesMatrix this makes v * (A * B)
            // apply A first and then B, as (v * A) * B does.
            int i = k / 4, j = k % 4;
            return B[4 * i] * A[j] + B[4 * i + 1] * A[4 + j] + B[4 * i + 2] * A[8 + j] + B[4 * i + 3] * A[12 + j];
        });
    }
    if (isSca(a) && isSca(b)) return Scalar(a.data.f * b.data.f);
    return none();
}

ScGeneric ScGeneric::operator/(const ScGeneric& b) const {
    const ScGeneric& a = *this;
    if ((isVec(a) && isVec(b)) || (isPix(a) && isPix(b)))
        return made(a.kind, [&](int i) { return a.data.p[i] / b.data.p[i]; });
    if ((isVec(a) || isPix(a)) && isSca(b)) {
        // One division, then a product per component, so the last bit can differ from dividing
        // each component directly. A zero divisor raises no script error here; the result follows
        // float arithmetic.
        float k = 1.0f / b.data.f;
        return made(a.kind, [&](int i) { return a.data.p[i] * k; });
    }
    if (isSca(a) && (isVec(b) || isPix(b))) return made(b.kind, [&](int i) { return a.data.f / b.data.p[i]; });
    if (isSca(a) && isSca(b)) return Scalar(a.data.f / b.data.f);
    return none();
}

ScGeneric ScGeneric::operator+(const ScGeneric& b) const {
    const ScGeneric& a = *this;
    if (isVec(a) && isVec(b)) return made(GENERIC_VECTOR, [&](int i) { return a.data.p[i] + b.data.p[i]; });
    // The scalar is added to each component. It must be the right operand: a scalar on the left of
    // a vector or pixel falls through to none().
    if ((isVec(a) || isPix(a)) && isSca(b)) return made(a.kind, [&](int i) { return a.data.p[i] + b.data.f; });
    // Reached when at least one side is a pixel, since two vectors returned above. The result is a
    // pixel and a vector's third component is dropped: (1, 2, 3) + (10, 20) gives (11, 22).
    // Putting this test first would turn vector sums into pixels.
    if ((isVec(a) || isPix(a)) && (isVec(b) || isPix(b)))
        return made(GENERIC_PIXEL, [&](int i) { return a.data.p[i] + b.data.p[i]; });
    if (isSca(a) && isSca(b)) return Scalar(a.data.f + b.data.f);
    return none();
}

// The kind rules match those of operator+, including the scalar accepted on the right only and the
// pixel result for a mixed pair.
ScGeneric ScGeneric::operator-(const ScGeneric& b) const {
    const ScGeneric& a = *this;
    if (isVec(a) && isVec(b)) return made(GENERIC_VECTOR, [&](int i) { return a.data.p[i] - b.data.p[i]; });
    if ((isVec(a) || isPix(a)) && isSca(b)) return made(a.kind, [&](int i) { return a.data.p[i] - b.data.f; });
    if ((isVec(a) || isPix(a)) && (isVec(b) || isPix(b)))
        return made(GENERIC_PIXEL, [&](int i) { return a.data.p[i] - b.data.p[i]; });
    if (isSca(a) && isSca(b)) return Scalar(a.data.f - b.data.f);
    return none();
}

// ---------------------------------------------------------------------------------------------
// Generic trees

namespace {

// Node codes of generic trees; in a group of three the local, global and parameter forms.
enum : uint8_t {
    // The values matter: scopeOf and the base code formula in the evaluators rely on the groups of
    // three starting at 5. Row, class and float fill exactly one such group, which keeps the
    // groups from 11 on aligned. GN_SUM and GN_CHAIN also mark the links of a subtraction chain.
    GN_PRODUCT = 0, GN_SUM = 1, GN_CHAIN = 2, GN_DOT = 3, GN_CROSS = 4,
    GN_VARIABLE = 5,       // 5 6 7: any other type
    GN_ROW = 8, GN_CLASS = 9, GN_FLOAT = 10,
    GN_INT = 11,           // 11 12 13
    GN_FLOATVAR = 14,      // 14 15 16
    GN_INT_ELEM = 17,      // 17 18 19
    GN_FLOAT_ELEM = 20,    // 20 21 22
    GN_STRUCT = 23,        // 23 24 25: a whole structure variable, record 0
    GN_MEMBER_ELEM = 26,   // 26 27 28
    GN_RECORD = 29,        // 29 30 31
    // Whole vectors, matrices and pixels have a local and a global form only. For a parameter the
    // structure type is looked up at evaluation, so it keeps the GN_STRUCT form.
    GN_VECTOR = 32,        // 32 33
    GN_MATRIX = 34,        // 34 35
    GN_QUOTIENT = 36,
    GN_PIXEL = 37,         // 37 38
};

// The scope of a leaf code: 0 local, 1 global, 2 parameter.
int scopeOf(int code) {
    if (code >= GN_VECTOR) return (code == GN_VECTOR || code == GN_MATRIX || code == GN_PIXEL) ? 0 : 1;
    // Valid for variable leaves only, not for operators or the row, class and float codes. Code 19
    // gives (19 - 5) % 3 = 2, the parameter form of GN_INT_ELEM.
    return (code - GN_VARIABLE) % 3;
}

// The index is checked against the present counts at every evaluation, and a null result makes the
// evaluators give up on the leaf without touching memory.
Variable* leafVariable(Fonction* f, const OpNode* n) {
    int v = n->value;
    switch (scopeOf(n->kind)) {
        case 0: return v >= 0 && v < f->nbLocals ? &f->locals[v] : nullptr;
        case 1: return v >= 0 && v < f->nbGlobals ? &f->globals[v] : nullptr;
        default: return v >= 0 && v < FONCTION_MAX_PARAMS ? &f->params[v] : nullptr;
    }
}

// The structure count is read through a pointer at each call. A negative or too large structIndex
// means the type is unknown and gives null, which callers must test.
UDStructure* structureOf(Fonction* f, const Variable* v) {
    int nbs = f->nbStructures ? *f->nbStructures : 0;
    if (!f->structures || v->structIndex < 0 || v->structIndex >= nbs) return nullptr;
    return &f->structures[v->structIndex];
}

// n floats of a structure variable's block from float `at`, checked against its storage.
float* blockFloats(Fonction* f, Variable* v, int64_t at, int n) {
    // A block with no storage is a pointer fault, kept apart from the out of range fault below.
    if (!v->floatData) {
        PTRFAULT();
        return nullptr;
    }
    UDStructure* s = structureOf(f, v);
    // A non-negative length is the block's size in bytes; with a negative one the extent is the
    // record bound times the floats per record. A length of 48 is 12 floats: reading 3 at position
    // 9 passes, at position 10 it faults. If the structure is unknown too, nothing is available.
    int64_t avail = v->length >= 0 ? v->length / 4 : (s ? RecordBound(v) * (s->size / 4) : 0);
    if (at < 0 || at + n > avail) {
        SEGFAULT();
        return nullptr;
    }
    return v->floatData + at;
}

// Index subtrees are float expressions. A leaf without an index reads as index 0, the first record
// or element.
int32_t truncIndex(Fonction* f, OpNode* t) { return t ? ScriptTrunc(f->FloatNodeRecursEvalueSymbolicExpression(t)) : 0; }

// A value read in place, or zeros when the read faulted.
ScGeneric inPlace(int kind, float* p) {
    if (!p) {
        memset(scratch, 0, sizeof(scratch));
        p = scratch;
    }
    // No copy is made: the value shares the variable's storage and would show a later write to it.
    // That is why operators write to new pool floats and the stores use memmove.
    return ScGeneric::Of(kind, p);
}

// The kind a member type byte gives a structure value read (scalar for int and float members).
int memberKind(int t) {
    // Members nested from base types are coded as FIELD_NESTED plus the structure index, in the
    // same order baseKind uses: 0 vector, 1 matrix, 2 pixel. Anything else counts as scalar here
    // and is sorted out by the caller.
    if (t == FIELD_NESTED) return GENERIC_VECTOR;
    if (t == FIELD_NESTED + 1) return GENERIC_MATRIX;
    if (t == FIELD_NESTED + 2) return GENERIC_PIXEL;
    return GENERIC_SCALAR;
}

// Meaningful for indices 0 to 2 only, as any other index would come out as a pixel. Callers test
// structIndex <= 2 first.
int baseKind(int structIndex) {
    return structIndex == 0 ? GENERIC_VECTOR : structIndex == 1 ? GENERIC_MATRIX : GENERIC_PIXEL;
}

// Leaves of zeros for the kind determination: it reads no variable.
float zeros[16];

}  // namespace

// The structure value rule: record r of a structure variable, whole (a vector, matrix or pixel
// variable) or its member `member`.
static ScGeneric structureValue(Fonction* f, Variable* X, int member, int64_t r, bool isParam) {
    UDStructure* S = structureOf(f, X);
    if (!S) {
        // A parameter without a known structure type is reported as a fault of the call, a local
        // or global one as an access fault.
        if (isParam) CLASSFAULT();
        else SEGFAULT();
        return ScGeneric::Scalar(0);
    }
    int W = S->size / 4;
    // The record is checked before its offset is computed, so a negative index cannot be made
    // valid by a member offset.
    if (r < 0 || r >= RecordBound(X)) {
        SEGFAULT();
        return ScGeneric::Scalar(0);
    }
    // The three base types have no selectable members here: the record is returned whole and
    // `member` is ignored. structureOf has already ruled out a negative index.
    if (X->structIndex <= 2) {
        int kind = baseKind(X->structIndex);
        return inPlace(kind, blockFloats(f, X, r * W, GenericFloats(kind)));
    }
    if (member < 0 || member >= S->nbFields) return ScGeneric::Scalar(0);
    int t = S->fieldKinds[member];
    // Positions count floats, not bytes. With a size of 32 bytes, record 2 and member offset 3
    // give 2 * 8 + 3 = 19.
    int64_t at = r * W + S->fieldOffsets[member];
    int kind = memberKind(t);
    if (kind != GENERIC_SCALAR) return inPlace(kind, blockFloats(f, X, at, GenericFloats(kind)));
    if (t != FIELD_INT && t != FIELD_FLOAT) return ScGeneric::Scalar(0);
    float* p = blockFloats(f, X, at, 1);
    if (!p) return ScGeneric::Scalar(0);
    // Integer members occupy the same four-byte cells as floats, so the bits are read as an int32
    // and then converted. Beyond 2 to the 24th power the float may not hold the integer exactly.
    return ScGeneric::Scalar(t == FIELD_INT ? (float)*(int32_t*)p : *p);
}

// The member element rule: element j of member `member` of record r.
static ScGeneric memberElement(Fonction* f, Variable* X, int member, int64_t r, int64_t j) {
    UDStructure* S = structureOf(f, X);
    if (!S || member < 0 || member >= S->nbFields) return ScGeneric::Scalar(0);
    int t = S->fieldKinds[member];
    // Plain int and float members are accepted as well as arrays; with an extent of 1 they have
    // element 0 only.
    bool isInt = t == FIELD_INT || t == FIELD_INT_ARRAY;
    if (!isInt && t != FIELD_FLOAT && t != FIELD_FLOAT_ARRAY) return ScGeneric::Scalar(0);
    int extent = S->fieldExtents[member] < 1 ? 1 : S->fieldExtents[member];
    // The element must be checked against the member's own extent. blockFloats only checks the
    // whole block, so an index past the member would otherwise reach the next member or record.
    if (r < 0 || r >= RecordBound(X) || j < 0 || j >= extent) {
        SEGFAULT();
        return ScGeneric::Scalar(0);
    }
    float* p = blockFloats(f, X, r * (S->size / 4) + S->fieldOffsets[member] + j, 1);
    if (!p) return ScGeneric::Scalar(0);
    return ScGeneric::Scalar(isInt ? (float)*(int32_t*)p : *p);
}

// Walks the tree depth first. Results are scalars by value, pool floats, or variables read in
// place, so the caller must use them before the pool is reset or the variable is written.
ScGeneric Fonction::GenericNodeRecursEvalueSymbolicExpression(OpNode* n) {
    // A child that failed to build is null and evaluates as scalar 0.
    if (!n) return ScGeneric::Scalar(0);
    int code = n->kind;
    switch (code) {
        case GN_PRODUCT: {
            // The left side is put in a local first because C++ does not fix the order in which an
            // overloaded operator's operands are evaluated. This keeps pool use and faults in left
            // to right order.
            ScGeneric a = GenericNodeRecursEvalueSymbolicExpression(n->left);
            return a * GenericNodeRecursEvalueSymbolicExpression(n->right);
        }
        case GN_SUM: {
            ScGeneric a = GenericNodeRecursEvalueSymbolicExpression(n->left);
            return a + GenericNodeRecursEvalueSymbolicExpression(n->right);
        }
        case GN_QUOTIENT: {
            ScGeneric a = GenericNodeRecursEvalueSymbolicExpression(n->left);
            return a / GenericNodeRecursEvalueSymbolicExpression(n->right);
        }
        case GN_CHAIN: {
            // A chain without a left side starts from a zero vector, so it yields the negated
            // terms.
            ScGeneric v = n->left ? GenericNodeRecursEvalueSymbolicExpression(n->left)
                                  : made(GENERIC_VECTOR, [](int) { return 0.0f; });
            // Each link reached through sub holds one term to subtract in left; the last one also
            // holds the final term in right, subtracted or added according to its kind. For
            // a-b-c+d the head holds a, the next link b, and the last link, a GN_SUM, holds c and
            // d.
            OpNode* cur = n;
            while (cur->sub) {
                cur = cur->sub;
                v = v - GenericNodeRecursEvalueSymbolicExpression(cur->left);
            }
            if (cur->kind == GN_CHAIN) v = v - GenericNodeRecursEvalueSymbolicExpression(cur->right);
            else if (cur->kind == GN_SUM) v = v + GenericNodeRecursEvalueSymbolicExpression(cur->right);
            return v;
        }
        case GN_DOT: {
            ScGeneric a = GenericNodeRecursEvalueSymbolicExpression(n->left);
            ScGeneric b = GenericNodeRecursEvalueSymbolicExpression(n->right);
            // Both operands must be of the same kind, two vectors or two pixels. Any other pair
            // gives 0 without a script error.
            if (isVec(a) && isVec(b))
                return ScGeneric::Scalar(a.data.p[0] * b.data.p[0] + a.data.p[1] * b.data.p[1] + a.data.p[2] * b.data.p[2]);
            if (isPix(a) && isPix(b)) return ScGeneric::Scalar(a.data.p[0] * b.data.p[0] + a.data.p[1] * b.data.p[1]);
            return ScGeneric::Scalar(0);
        }
        case GN_CROSS: {
            ScGeneric a = GenericNodeRecursEvalueSymbolicExpression(n->left);
            ScGeneric b = GenericNodeRecursEvalueSymbolicExpression(n->right);
            float* r = GenericTake(3);
            if (isVec(a) && isVec(b)) {
                const float *u = a.data.p, *w = b.data.p;
                // All three components are computed before the first is stored, because with a
                // full pool r and the operands can all be the same scratch buffer.
                float x = u[1] * w[2] - u[2] * w[1], y = u[2] * w[0] - u[0] * w[2], z = u[0] * w[1] - u[1] * w[0];
                r[0] = x, r[1] = y, r[2] = z;
            } else {
                r[0] = r[1] = r[2] = 0;
            }
            return ScGeneric::Of(GENERIC_VECTOR, r);
        }
        case GN_ROW: {
            // Translation rows hold pointers to live variables. A missing table or a null pointer
            // reads as 0 instead of faulting, and kind 1 marks an integer row.
            if (!translation) return ScGeneric::Scalar(0);
            TranslationVars& row = translation[n->value];
            if (row.kind == 1) return ScGeneric::Scalar(row.intPtr ? (float)*row.intPtr : 0);
            return ScGeneric::Scalar(row.floatPtr ? *row.floatPtr : 0);
        }
        case GN_CLASS: {
            // The type comes from translationClass and the value from one of two parallel arrays
            // at the same index. Without a type table the float array is used.
            bool isInt = translationClass && translationClass[n->value].kind == 1;
            if (isInt) return ScGeneric::Scalar(classInts ? (float)classInts[n->value] : 0);
            return ScGeneric::Scalar(classFloats ? classFloats[n->value] : 0);
        }
        case GN_FLOAT: return ScGeneric::Scalar(FloatNodeRecursEvalueSymbolicExpression(n->right));
        default: break;
    }
    if (code > GN_PIXEL + 1) return ScGeneric::Scalar(0);
    Variable* X = leafVariable(this, n);
    if (!X) return ScGeneric::Scalar(0);
    bool isParam = code < GN_VECTOR && scopeOf(code) == 2;
    // The kind was fixed when the tree was built, so no structure is consulted to choose it;
    // blockFloats still checks that the variable's storage holds that many floats.
    if (code >= GN_VECTOR) {
        int kind = code <= GN_VECTOR + 1 ? GENERIC_VECTOR : code <= GN_MATRIX + 1 ? GENERIC_MATRIX : GENERIC_PIXEL;
        return inPlace(kind, blockFloats(this, X, 0, GenericFloats(kind)));
    }
    // Rounds the code down to the local form of its group, so one switch serves the three scopes:
    // code 19 gives 5 + 14 / 3 * 3 = 17, GN_INT_ELEM.
    int base = GN_VARIABLE + (code - GN_VARIABLE) / 3 * 3;
    switch (base) {
        case GN_INT: return ScGeneric::Scalar((float)X->intValue);
        case GN_FLOATVAR: return ScGeneric::Scalar(X->floatValue);
        case GN_INT_ELEM: {
            int32_t* p = IntElement(X, truncIndex(this, n->sub));
            return ScGeneric::Scalar(p ? (float)*p : 0);
        }
        case GN_FLOAT_ELEM: {
            float* p = FloatElement(X, truncIndex(this, n->sub));
            return ScGeneric::Scalar(p ? *p : 0);
        }
        case GN_STRUCT: return structureValue(this, X, n->field, 0, isParam);
        case GN_RECORD: return structureValue(this, X, n->field, truncIndex(this, n->sub), isParam);
        case GN_MEMBER_ELEM: return memberElement(this, X, n->field, truncIndex(this, n->sub), truncIndex(this, n->sub2));
        default: break;  // GN_VARIABLE: by the variable's type
    }
    // GN_VARIABLE leaves had none of the listed types at build time, so the present type decides.
    // A block with a second index is left for the member element branch below; otherwise that
    // index would be ignored.
    if (n->sub && !(X->type == VAR_BLOCK && n->sub2)) {
        int32_t i = truncIndex(this, n->sub);
        if (X->type == VAR_INT_ARRAY) {
            int32_t* p = IntElement(X, i);
            return ScGeneric::Scalar(p ? (float)*p : 0);
        }
        if (X->type == VAR_FLOAT_ARRAY) {
            float* p = FloatElement(X, i);
            return ScGeneric::Scalar(p ? *p : 0);
        }
        if (X->type == VAR_BLOCK) return structureValue(this, X, n->field, i, isParam);
        return ScGeneric::Scalar(0);
    }
    if (X->type == VAR_INT) return ScGeneric::Scalar((float)X->intValue);
    if (X->type == VAR_FLOAT) return ScGeneric::Scalar(X->floatValue);
    if (X->type == VAR_BLOCK) {
        if (n->sub2) return memberElement(this, X, n->field, truncIndex(this, n->sub), truncIndex(this, n->sub2));
        return structureValue(this, X, n->field, 0, isParam);
    }
    return ScGeneric::Scalar(0);
}

// Mirrors the evaluator branch by branch but reads no variable values, so it can run before any
// storage exists. The two must agree, since the destination code chosen from this kind fixes how
// many floats the store copies.
ScGeneric Fonction::GenericNodeRecursEvalueSymbolicExpressionType(OpNode* n) {
    // The destructor restores the earlier flag on every return path. Nested calls save and restore
    // true, so only the outermost one turns typing off.
    struct Typing {
        bool was = typing;
        Typing() { typing = true; }
        ~Typing() { typing = was; }
    } scope;
    if (!n || n->kind > GN_PIXEL + 1) return ScGeneric();
    int code = n->kind;
    auto operands = [&](ScGeneric& a, ScGeneric& b) {
        a = GenericNodeRecursEvalueSymbolicExpressionType(n->left);
        b = GenericNodeRecursEvalueSymbolicExpressionType(n->right);
    };
    ScGeneric a, b;
    switch (code) {
        // The real operators run on placeholder floats, which keeps the kind rules in one place
        // and advances the pool position as they go. The numbers mean nothing, and 0 / 0 is
        // harmless here.
        case GN_PRODUCT: operands(a, b); return a * b;
        case GN_SUM: operands(a, b); return a + b;
        case GN_QUOTIENT: operands(a, b); return a / b;
        case GN_CHAIN: {
            if (!n->left) return made(GENERIC_VECTOR, [](int) { return 0.0f; });
            ScGeneric v = GenericNodeRecursEvalueSymbolicExpressionType(n->left);
            OpNode* cur = n;
            while (cur->sub) {
                cur = cur->sub;
                v = v - GenericNodeRecursEvalueSymbolicExpressionType(cur->left);
            }
            if (cur->kind == GN_CHAIN) v = v - GenericNodeRecursEvalueSymbolicExpressionType(cur->right);
            else if (cur->kind == GN_SUM) v = v + GenericNodeRecursEvalueSymbolicExpressionType(cur->right);
            return v;
        }
        // The kind is scalar whatever the operands are, so they are not visited.
        case GN_DOT: return ScGeneric::Scalar(0);
        case GN_CROSS: return ScGeneric::Of(GENERIC_VECTOR, GenericTake(3));
        case GN_ROW: case GN_CLASS: case GN_FLOAT: return ScGeneric::Scalar(0);
        default: break;
    }
    if (code >= GN_VECTOR) {
        int kind = code <= GN_VECTOR + 1 ? GENERIC_VECTOR : code <= GN_MATRIX + 1 ? GENERIC_MATRIX : GENERIC_PIXEL;
        return ScGeneric::Of(kind, zeros);
    }
    int base = GN_VARIABLE + (code - GN_VARIABLE) / 3 * 3;
    // These leaves are scalar by their code alone, so the variable need not be looked up.
    if (base == GN_INT || base == GN_FLOATVAR || base == GN_INT_ELEM || base == GN_FLOAT_ELEM || base == GN_MEMBER_ELEM)
        return ScGeneric::Scalar(0);
    Variable* X = leafVariable(this, n);
    if (!X) return ScGeneric();
    // Same choices as structureValue, but an unknown structure gives an empty value instead of a
    // runtime fault, since nothing is running yet.
    auto structureKind = [&]() -> ScGeneric {
        UDStructure* S = structureOf(this, X);
        if (!S) return ScGeneric();
        if (X->structIndex <= 2) return ScGeneric::Of(baseKind(X->structIndex), zeros);
        if (n->field < 0 || n->field >= S->nbFields) return ScGeneric::Scalar(0);
        int kind = memberKind(S->fieldKinds[n->field]);
        return kind == GENERIC_SCALAR ? ScGeneric::Scalar(0) : ScGeneric::Of(kind, zeros);
    };
    if (base == GN_STRUCT || base == GN_RECORD) return structureKind();
    // GN_VARIABLE
    if ((X->type == VAR_INT || X->type == VAR_FLOAT) && !n->sub) return ScGeneric::Scalar(0);
    // An array is a value only when indexed; a bare array name falls through to the empty value,
    // as does an indexed int or float variable.
    if ((X->type == VAR_INT_ARRAY || X->type == VAR_FLOAT_ARRAY) && n->sub) return ScGeneric::Scalar(0);
    if (X->type == VAR_BLOCK) return n->sub2 ? ScGeneric::Scalar(0) : structureKind();
    return ScGeneric();
}

// ---------------------------------------------------------------------------------------------
// Building generic trees

namespace {

// The first of `ops` at depth 0 of [from, end), stepping over the byte after a 'T'; -1. With
// `sign`, an operator at `from` itself is a sign and passed over.
int firstAtDepth0(const char* t, int from, int end, const char* ops, bool sign = false) {
    int depth = 0;
    for (int i = from; i < end; i++) {
        char c = t[i];
        // The byte after 'T' is a raw row number and may equal an operator or a parenthesis: row
        // 43 is the byte '+'. Without the skip it would split the expression or upset the depth.
        if (c == 'T') {
            i++;
            continue;
        }
        if (c == '(') depth++;
        else if (c == ')') depth--;
        else if (depth == 0 && strchr(ops, c) && !(sign && i == from)) return i;
    }
    return -1;
}

// The test on c is needed because strchr also finds the terminating zero, which would make '\0'
// count as a letter.
bool isMathLetter(char c) { return c && strchr("QRSUWYZqrswz", c); }

// Accepts an optional '-' followed by digits and dots, with no exponent. An empty range or a lone
// '-' is refused.
bool isNumber(const char* t, int start, int length) {
    int i = start, end = start + length;
    if (i < end && t[i] == '-') i++;
    if (i >= end) return false;
    for (; i < end; i++)
        if (!((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) return false;
    return true;
}

}  // namespace

// Embeds a plain float expression, such as an index or a function call, in a generic tree. The
// result is built and optimised by the float compiler and must be evaluated by the float
// evaluator, not the generic one.
OpNode* Fonction::floatSubtree(const char* text, int start, int length) {
    OpNode* t = NodeRecursEvalueSymbolicExpression(text, start, length);
    OptimiseNodeRecursEvalueSymbolicExpression(0, t);
    return t;
}

// Takes over the node, which may be null, and frees it. The null result lets callers report and
// leave in one return statement.
OpNode* Fonction::genericError(const char* text, int start, int length, OpNode* node) {
    FreeOpNode(node);
    std::string s(text + start, (size_t)(length > 0 ? length : 0));
    AddDebug(VariableSeeming("unknown operand or variable not defined...", s.c_str()), s.c_str());
    return nullptr;
}

// Builds by precedence, loosest first: sums and differences, then the four product-like operators,
// then a sign, then operands. The caller owns the tree. A part that fails leaves a null child, and
// the rest is still built.
OpNode* Fonction::NodeGenericRecursEvalueSymbolicExpression(const char* text, int start, int length) {
    if (length <= 0) return genericError(text, start, 0, nullptr);
    OpNode* node = new OpNode();
    unsigned mask = TraitementParenthesesOperations(text, &start, &length);
    // Must follow the parenthesis call, which receives start and length by address and can narrow
    // the range.
    int end = start + length;
    if (length <= 0) return genericError(text, start, 0, node);
    if ((mask & ~1u) == 0) return genericOperand(text, start, length, node);
    // sums and subtraction chains: the first '+' or '-' at depth 0, a leading '-' being a sign
    int k = firstAtDepth0(text, start, end, "+-", true);
    if (k >= 0) {
        node->left = NodeGenericRecursEvalueSymbolicExpression(text, start, k - start);
        // For '+', everything to the right becomes one subtree, so a+b-c is a+(b-c), which has the
        // same meaning.
        if (text[k] == '+') {
            node->kind = GN_SUM;
            node->right = NodeGenericRecursEvalueSymbolicExpression(text, k + 1, end - k - 1);
            return node;
        }
        // Subtraction cannot recurse on the right like that: 10-3-2 would become 10-(3-2) = 9
        // instead of 5. The terms are linked through sub and subtracted from left to right.
        node->kind = GN_CHAIN;
        OpNode* cur = node;
        int r = k + 1;
        for (;;) {
            // With the sign flag, a '-' right after the previous operator belongs to the term, so
            // a--b subtracts -b.
            int sep = firstAtDepth0(text, r, end, "+-", true);
            if (sep < 0) {
                cur->right = NodeGenericRecursEvalueSymbolicExpression(text, r, end - r);
                return node;
            }
            OpNode* link = new OpNode();
            link->kind = GN_CHAIN;
            link->left = NodeGenericRecursEvalueSymbolicExpression(text, r, sep - r);
            cur->sub = link;
            cur = link;
            // A '+' ends the chain: what follows is built as one expression of its own and added
            // after the subtractions.
            if (text[sep] == '+') {
                link->kind = GN_SUM;
                link->right = NodeGenericRecursEvalueSymbolicExpression(text, sep + 1, end - sep - 1);
                return node;
            }
            r = sep + 1;
        }
    }
    // These four share one level and the first one found splits the text, so everything after it
    // is the right operand: a*b^c is built as a*(b^c).
    k = firstAtDepth0(text, start, end, "*/^|");
    if (k >= 0) {
        node->kind = text[k] == '*' ? GN_PRODUCT : text[k] == '/' ? GN_QUOTIENT : text[k] == '^' ? GN_CROSS : GN_DOT;
        node->left = NodeGenericRecursEvalueSymbolicExpression(text, start, k - start);
        node->right = NodeGenericRecursEvalueSymbolicExpression(text, k + 1, end - k - 1);
        return node;
    }
    if (text[start] == '-') {
        // A leading '-' with no operator left at depth 0 becomes a product by -1, so the scalar
        // rules of operator* negate a vector, a pixel or a scalar.
        node->kind = GN_PRODUCT;
        OpNode* minusOne = new OpNode();
        minusOne->kind = GN_FLOAT;
        minusOne->right = floatSubtree("-1", 0, 2);
        node->left = minusOne;
        node->right = NodeGenericRecursEvalueSymbolicExpression(text, start + 1, length - 1);
        return node;
    }
    // a remainder ('#'): a float expression, unless it is an indexed operand
    if (poslenrs_str_char(text, start, length, ':') >= 0 && strchr("GPV", text[start]))
        return genericOperand(text, start, length, node);
    node->kind = GN_FLOAT;
    node->right = floatSubtree(text, start, length);
    return node;
}

// Takes over the node: it comes back filled in, or is freed and null is returned. Subtrees
// attached before a failure are freed with it.
OpNode* Fonction::genericOperand(const char* text, int start, int length, OpNode* node) {
    int end = start + length;
    char c = text[start];
    if (c == 'F' || isMathLetter(c)) {
        node->kind = GN_FLOAT;
        node->right = floatSubtree(text, start, length);
        return node;
    }
    if (c == 'T' || c == 'C') {
        if (length < 2) return genericError(text, start, length, node);
        node->kind = c == 'T' ? GN_ROW : GN_CLASS;
        // A row number is stored as the raw byte, a class number shifted by 128: byte 130 means
        // 130 after 'T' but 2 after 'C'.
        node->value = c == 'T' ? (unsigned char)text[start + 1] : ((unsigned char)text[start + 1] + 128) & 255;
        return node;
    }
    if (!(c == 'V' || c == 'G' || c == 'P') || length < 2) {
        if (isNumber(text, start, length)) {
            node->kind = GN_FLOAT;
            node->right = floatSubtree(text, start, length);
            return node;
        }
        return genericError(text, start, length, node);
    }
    // Variable numbers are shifted by 128, so byte 128 is variable 0 and byte 133 is variable 5.
    // Low numbers thus use bytes outside ASCII and cannot be mistaken for operators.
    node->value = ((unsigned char)text[start + 1] + 128) & 255;
    int after = start + 2;
    if (length >= 3 && text[start + 2] == ':') {
        int close = poslenrs_str_char_prths(text, start + 3, end - start - 3);
        if (close < 0) return genericError(text, start, length, node);
        // The length includes the closing parenthesis: with start 0 and close 5, characters 3 to 5
        // are taken, three in all.
        node->sub = floatSubtree(text, start + 3, close - start - 2);
        after = close + 1;
    }
    node->field = 0;
    bool hasMember = false;
    // The search begins after the index, so a selector inside the index expression is not taken
    // for this operand's own. The byte after '~' is shifted by 128, the one after '@' is raw.
    int sel = poslenrs_str_char(text, after, end - after, '~');
    if (sel >= 0 && sel + 1 < end) {
        node->field = ((unsigned char)text[sel + 1] + 128) & 255;
        hasMember = true;
    } else if ((sel = poslenrs_str_char(text, after, end - after, '@')) >= 0 && sel + 1 < end) {
        node->field = (unsigned char)text[sel + 1];
        hasMember = true;
    }
    // A ':' after the member number starts a second index, the element within the member, which
    // runs to the end of the operand.
    if (hasMember && sel + 2 < end && text[sel + 2] == ':') node->sub2 = floatSubtree(text, sel + 3, end - sel - 3);
    int scope = c == 'V' ? 0 : c == 'G' ? 1 : 2;
    Variable* X = scope == 0 ? (node->value < nbLocals ? &locals[node->value] : nullptr)
                : scope == 1 ? (node->value < nbGlobals ? &globals[node->value] : nullptr)
                             : (node->value < FONCTION_MAX_PARAMS ? &params[node->value] : nullptr);
    // Also frees the index subtrees already attached to the node.
    if (!X) return genericError(text, start, length, node);
    switch (X->type) {
        case VAR_INT: node->kind = GN_INT + scope; break;
        case VAR_FLOAT: node->kind = GN_FLOATVAR + scope; break;
        case VAR_INT_ARRAY: node->kind = GN_INT_ELEM + scope; break;
        case VAR_FLOAT_ARRAY: node->kind = GN_FLOAT_ELEM + scope; break;
        case VAR_BLOCK: {
            int nbs = nbStructures ? *nbStructures : 0;
            // a structure variable whose type was never found (not a parameter: those are
            // checked when bound) has no storage layout to read
            if (scope != 2 && (X->structIndex < 0 || X->structIndex >= nbs)) {
                std::string s(text + start, (size_t)length);
                AddDebug("unknown structure type...", s.c_str());
                FreeOpNode(node);
                return nullptr;
            }
            // The order matters: an element access may carry a record index too, so sub2 is tested
            // first. Whole base types get their direct codes only without a member; parameters
            // stay GN_STRUCT because their structure type is settled when they are bound.
            if (node->sub2) node->kind = GN_MEMBER_ELEM + scope;
            else if (node->sub) node->kind = GN_RECORD + scope;
            else if (scope == 2) node->kind = GN_STRUCT + 2;
            else if (X->structIndex == 0 && !hasMember) node->kind = GN_VECTOR + scope;
            else if (X->structIndex == 1 && !hasMember) node->kind = GN_MATRIX + scope;
            else if (X->structIndex == 2 && !hasMember) node->kind = GN_PIXEL + scope;
            else node->kind = GN_STRUCT + scope;
            break;
        }
        default: node->kind = GN_VARIABLE + scope; break;
    }
    return node;
}

ScGeneric Fonction::GenericRecursEvalueSymbolicExpression(const char* text, int start, int length) {
    // Evaluated through a tree built for the occasion (the compiler never calls this; the tree
    // rules are the text rules, '/' and the sign included).
    if (length <= 0) return ScGeneric::Scalar(0);
    OpNode* t = NodeGenericRecursEvalueSymbolicExpression(text, start, length);
    ScGeneric v = t ? GenericNodeRecursEvalueSymbolicExpression(t) : ScGeneric::Scalar(0);
    // The tree can go before the value is returned: the value's floats are in the pool, in scratch
    // or in a variable, not in the nodes.
    FreeOpNode(t);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Generic assignment

namespace {

// Destination codes.
enum : uint8_t {
    // The RECORD forms are for destinations with an index or member selector; those without an
    // index are later turned into the whole forms. The last code, GD_GLOBAL_RECORD_MATRIX, is the
    // upper bound tested by NodeAffectationVecteur.
    GD_LOCAL_SCALAR = 0, GD_LOCAL_VECTOR = 1, GD_LOCAL_MATRIX = 2, GD_LOCAL_RECORD_VECTOR = 3,
    GD_GLOBAL_SCALAR = 4, GD_GLOBAL_VECTOR = 5, GD_GLOBAL_MATRIX = 6, GD_GLOBAL_RECORD_VECTOR = 7,
    GD_PARAM_SCALAR = 8, GD_PARAM_BLOCK = 9, GD_LOCAL_RECORD_PIXEL = 10, GD_GLOBAL_RECORD_PIXEL = 11,
    GD_LOCAL_PIXEL = 12, GD_GLOBAL_PIXEL = 13, GD_PARAM_PIXEL = 14, GD_LOCAL_RECORD_MATRIX = 15,
    GD_GLOBAL_RECORD_MATRIX = 16,
};

}  // namespace

// Prepares the store at compile time: the value's kind picks how much to write, and the
// destination text gives the variable, the record index and the offset. It reads the value tree
// but does not attach it to the returned node.
OpNode* Fonction::NodeGenericAffectationVecteur(const char* T, OpNode* value) {
    OpNode* node = new OpNode();
    // Typing takes pool floats through the operators, so the count starts from zero for this
    // expression.
    pos_temp_sc_generic = 0;
    int k = GenericNodeRecursEvalueSymbolicExpressionType(value).kind;
    int L = (int)strlen(T);
    if (L < 2) return node;
    node->value = ((unsigned char)T[1] + 128) & 255;
    node->field = 0;
    bool whole = L <= 2;
    switch (T[0]) {
        case 'V':
            node->kind = k == GENERIC_SCALAR ? GD_LOCAL_SCALAR : k == GENERIC_VECTOR ? (whole ? GD_LOCAL_VECTOR : GD_LOCAL_RECORD_VECTOR)
                       : k == GENERIC_MATRIX ? (whole ? GD_LOCAL_MATRIX : GD_LOCAL_RECORD_MATRIX)
                                             : (whole ? GD_LOCAL_PIXEL : GD_LOCAL_RECORD_PIXEL);
            break;
        case 'G':
            node->kind = k == GENERIC_SCALAR ? GD_GLOBAL_SCALAR : k == GENERIC_VECTOR ? (whole ? GD_GLOBAL_VECTOR : GD_GLOBAL_RECORD_VECTOR)
                       : k == GENERIC_MATRIX ? (whole ? GD_GLOBAL_MATRIX : GD_GLOBAL_RECORD_MATRIX)
                                             : (whole ? GD_GLOBAL_PIXEL : GD_GLOBAL_RECORD_PIXEL);
            break;
        case 'P':
            // Vector and matrix share one code for a parameter, and the store tells them apart
            // from the value's kind. The return skips selectors, so a parameter is written from
            // its first float.
            node->kind = k == GENERIC_SCALAR ? GD_PARAM_SCALAR : k == GENERIC_PIXEL ? GD_PARAM_PIXEL : GD_PARAM_BLOCK;
            return node;
        default: return node;
    }
    int code = node->kind;
    bool record = code == GD_LOCAL_RECORD_VECTOR || code == GD_GLOBAL_RECORD_VECTOR || code == GD_LOCAL_RECORD_PIXEL ||
                  code == GD_GLOBAL_RECORD_PIXEL || code == GD_LOCAL_RECORD_MATRIX || code == GD_GLOBAL_RECORD_MATRIX;
    if (!record) return node;
    int after = 2;
    if (T[2] == ':') {
        // the index up to the parenthesis that closes it
        int close = poslenrs_str_char_prths(T, 3, L - 3);
        // Without a closing parenthesis the index runs to the last character.
        if (close < 0) close = L - 1;
        node->sub = floatSubtree(T, 3, close - 2);
        after = close + 1;
    }
    int member = 0;
    int sel = poslenrs_str_char(T, after, L - after, '~');
    if (sel >= 0 && sel + 1 < L) member = ((unsigned char)T[sel + 1] + 128) & 255;
    else if ((sel = poslenrs_str_char(T, after, L - after, '@')) >= 0 && sel + 1 < L) member = (unsigned char)T[sel + 1];
    // A member without an index lies in record 0, so the whole form serves: it writes the same
    // number of floats, starting from the offset kept in field.
    if (!node->sub) {
        switch (code) {
            case GD_LOCAL_RECORD_VECTOR: node->kind = GD_LOCAL_VECTOR; break;
            case GD_LOCAL_RECORD_MATRIX: node->kind = GD_LOCAL_MATRIX; break;
            case GD_LOCAL_RECORD_PIXEL: node->kind = GD_LOCAL_PIXEL; break;
            case GD_GLOBAL_RECORD_VECTOR: node->kind = GD_GLOBAL_VECTOR; break;
            case GD_GLOBAL_RECORD_MATRIX: node->kind = GD_GLOBAL_MATRIX; break;
            default: node->kind = GD_GLOBAL_PIXEL; break;
        }
    }
    Variable* X = T[0] == 'V' ? (node->value < nbLocals ? &locals[node->value] : nullptr)
                              : (node->value < nbGlobals ? &globals[node->value] : nullptr);
    int nbs = nbStructures ? *nbStructures : 0;
    // In a destination node, field holds the member's offset in floats, whereas in a value leaf it
    // holds the member number. The store can then add it directly.
    if (X && structures && X->structIndex >= 0 && X->structIndex < nbs && member < structures[X->structIndex].nbFields)
        node->field = structures[X->structIndex].fieldOffsets[member];
    return node;
}

void Fonction::NodeAffectationVecteur(OpNode* d, ScGeneric value) {
    if (!d || d->kind > GD_GLOBAL_RECORD_MATRIX) return;
    int code = d->kind;
    Variable* X = nullptr;
    int v = d->value;
    switch (code) {
        case GD_LOCAL_SCALAR: case GD_LOCAL_VECTOR: case GD_LOCAL_MATRIX: case GD_LOCAL_RECORD_VECTOR:
        case GD_LOCAL_RECORD_PIXEL: case GD_LOCAL_PIXEL: case GD_LOCAL_RECORD_MATRIX:
            X = v < nbLocals ? &locals[v] : nullptr;
            break;
        case GD_PARAM_SCALAR: case GD_PARAM_BLOCK: case GD_PARAM_PIXEL:
            X = v < FONCTION_MAX_PARAMS ? &params[v] : nullptr;
            break;
        default: X = v < nbGlobals ? &globals[v] : nullptr; break;
    }
    if (!X) return;
    // Both representations are written, so the variable reads correctly whether it is used as an
    // int or a float.
    if (code == GD_LOCAL_SCALAR || code == GD_GLOBAL_SCALAR || code == GD_PARAM_SCALAR) {
        X->floatValue = value.data.f;
        X->intValue = ScriptTrunc(value.data.f);
        return;
    }
    if (!value.data.p) return;
    int n;
    switch (code) {
        // The count comes from the destination code chosen at compile time, not from the value at
        // hand, except for a parameter block.
        case GD_LOCAL_VECTOR: case GD_GLOBAL_VECTOR: case GD_LOCAL_RECORD_VECTOR: case GD_GLOBAL_RECORD_VECTOR: n = 3; break;
        case GD_LOCAL_PIXEL: case GD_GLOBAL_PIXEL: case GD_LOCAL_RECORD_PIXEL: case GD_GLOBAL_RECORD_PIXEL:
        case GD_PARAM_PIXEL: n = 2; break;
        case GD_PARAM_BLOCK: n = value.kind == GENERIC_MATRIX ? 16 : 3; break;
        default: n = 16; break;
    }
    int64_t at = d->field;
    // The record index is evaluated here, after the value has been computed, and checked before it
    // is scaled. With 40-byte records, record 2 and offset 1 give 1 + 2 * 10 = 21.
    if (d->sub) {
        UDStructure* S = structureOf(this, X);
        int64_t r = IntNodeRecursEvalueSymbolicExpression(d->sub);
        if (!S || r < 0 || r >= RecordBound(X)) {
            SEGFAULT();
            return;
        }
        at += r * (S->size / 4);
    }
    // The source may be the same variable read in place, or overlap it, so memmove is required;
    // memcpy would be undefined there. A failed bounds check writes nothing.
    if (float* p = blockFloats(this, X, at, n)) memmove(p, value.data.p, sizeof(float) * (size_t)n);
}

// The same store driven directly by the destination text, with no node. Its parsing of index and
// member must stay in step with NodeGenericAffectationVecteur.
void Fonction::AffectationVecteur(const char* T, ScGeneric value) {
    int L = (int)strlen(T);
    if (L < 2 || !(T[0] == 'V' || T[0] == 'G' || T[0] == 'P')) return;
    Variable* X = OperandVariable(this, T);
    if (!X) return;
    if (value.kind == GENERIC_SCALAR) {
        X->floatValue = value.data.f;
        X->intValue = ScriptTrunc(value.data.f);
        return;
    }
    int n = GenericFloats(value.kind);
    if (!n || !value.data.p) return;
    int64_t base = 0;
    // Parameters and bare variables are written from float 0. Otherwise a missing index means
    // record 0 and a missing selector means member 0.
    if (T[0] != 'P' && L > 2) {
        int after = 2;
        int64_t r = 0;
        if (T[2] == ':') {
            int close = poslenrs_str_char_prths(T, 3, L - 3);
            if (close < 0) close = L - 1;
            r = IntRecursEvalueSymbolicExpression(T, 3, close - 2);
            after = close + 1;
        }
        int member = 0;
        int sel = poslenrs_str_char(T, after, L - after, '~');
        if (sel >= 0 && sel + 1 < L) member = ((unsigned char)T[sel + 1] + 128) & 255;
        else if ((sel = poslenrs_str_char(T, after, L - after, '@')) >= 0 && sel + 1 < L) member = (unsigned char)T[sel + 1];
        UDStructure* S = structureOf(this, X);
        // Stricter than the node form: the structure, member and record must all be valid before
        // the offset is formed.
        if (!S || member >= S->nbFields || r < 0 || r >= RecordBound(X)) {
            SEGFAULT();
            return;
        }
        base = r * (S->size / 4) + S->fieldOffsets[member];
    }
    if (float* p = blockFloats(this, X, base, n)) memmove(p, value.data.p, sizeof(float) * (size_t)n);
}

void nonePtrGenericOp(OperationScaned* s) {
    // Each statement starts with an empty pool, which limits its size to a single expression. The
    // reset must come before the evaluation, because the value handed to the store may still point
    // into the pool.
    pos_temp_sc_generic = 0;
    Fonction* f = s->owner;
    f->NodeAffectationVecteur(s->tree3, f->GenericNodeRecursEvalueSymbolicExpression(s->tree1));
}
