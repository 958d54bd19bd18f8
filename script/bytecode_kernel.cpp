// Loop kernels: a fast for loop of flow code whose body is straight arithmetic runs its turns in
// one routine (ByteCodeKernelRun) instead of the interpreter's dispatch, with the value its turns
// carry from one to the next in a register.
//
// The interpreter runs the first turn; the loop's end (BC_KERNELFAST, BC_KERNELSLOT) does what
// BC_TURNFAST and BC_TURNSLOT do and then hands the other turns to the kernel. Each of the body's
// instructions becomes a step that stores its result where the instruction does, so the cells
// always hold what the interpreter would have left there; the register only spares the steps of
// the carried chain the wait for a value they stored themselves. The chain: steps c0 < c1 < ...
// < cm where each reads what the one before stored (c0 what cm stored the turn before) and
// nothing else writes that cell in between. That wait is most of a turn's time: a float stored and
// read again costs about ten cycles, an int converted to a float and back (float arithmetic into
// an int) as much, where the same arithmetic in a register costs two to four per operation.
#include <immintrin.h>

#include <cstring>

#include "script/bytecode.h"
#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/runtime_error.h"

namespace {

using Reg = __m128;  // lane 0: the 32 bits of the chain's cell, the other lanes 0

// The float forms of the steps: name, operation, types of B and C, type of the result. Each has
// four handlers: plain, and as a link of the chain reading the register for B, for C, for both.
#define KERNEL_FLOAT_FORMS(X)                                                                          \
    X(MUL_IIF, MUL, INT, FLOAT, INT) X(MUL_IFI, MUL, FLOAT, INT, INT) X(MUL_IFF, MUL, FLOAT, FLOAT, INT) \
    X(MUL_FII, MUL, INT, INT, FLOAT) X(MUL_FIF, MUL, INT, FLOAT, FLOAT) X(MUL_FFI, MUL, FLOAT, INT, FLOAT) \
    X(MUL_FFF, MUL, FLOAT, FLOAT, FLOAT)                                                               \
    X(ADD_IIF, ADD, INT, FLOAT, INT) X(ADD_IFI, ADD, FLOAT, INT, INT) X(ADD_IFF, ADD, FLOAT, FLOAT, INT) \
    X(ADD_FII, ADD, INT, INT, FLOAT) X(ADD_FIF, ADD, INT, FLOAT, FLOAT) X(ADD_FFI, ADD, FLOAT, INT, FLOAT) \
    X(ADD_FFF, ADD, FLOAT, FLOAT, FLOAT)                                                               \
    X(DIV_IIF, DIV, INT, FLOAT, INT) X(DIV_IFI, DIV, FLOAT, INT, INT) X(DIV_IFF, DIV, FLOAT, FLOAT, INT) \
    X(DIV_FII, DIV, INT, INT, FLOAT) X(DIV_FIF, DIV, INT, FLOAT, FLOAT) X(DIV_FFI, DIV, FLOAT, INT, FLOAT) \
    X(DIV_FFF, DIV, FLOAT, FLOAT, FLOAT)                                                               \
    X(SUB_IIF, SUB, INT, FLOAT, INT) X(SUB_IFI, SUB, FLOAT, INT, INT) X(SUB_IFF, SUB, FLOAT, FLOAT, INT) \
    X(SUB_FII, SUB, INT, INT, FLOAT) X(SUB_FIF, SUB, INT, FLOAT, FLOAT) X(SUB_FFI, SUB, FLOAT, INT, FLOAT) \
    X(SUB_FFF, SUB, FLOAT, FLOAT, FLOAT)                                                               \
    X(DIVF_III, DIV, INT, INT, INT) X(MULK_FF, KMUL, FLOAT, IMM, FLOAT) X(ADDK_FF, KADD, FLOAT, IMM, FLOAT) \
    X(SUBK_FF, SUB, FLOAT, IMM, FLOAT) X(DIVK_FF, DIV, FLOAT, IMM, FLOAT) X(ADDK_IF, ADD, FLOAT, IMM, INT) \
    X(INCK_I, ADD, INT, IMM, INT) X(DECK_I, SUB, INT, IMM, INT) X(INCK_F, ADD, FLOAT, IMM, FLOAT)       \
    X(DECK_F, SUB, FLOAT, IMM, FLOAT) X(MOV_IF, MOV, FLOAT, NONE, INT) X(MOV_FI, MOV, INT, NONE, FLOAT) \
    X(ROUND_II, MOV, INT, NONE, INT) X(COPY, MOV, FLOAT, NONE, FLOAT)
// The steps in int arithmetic (never links: the register holds float work) and a constant's bits;
// the loop's turn (K_TURN) follows them.
#define KERNEL_INT_FORMS(X)                                                                            \
    X(ADD_III) X(SUB_III) X(MUL_III) X(DIV_III) X(MOD_III) X(SHR_III) X(SHL_III) X(MULK_II) X(DIVK_II)  \
    X(ADDK_II) X(SUBK_II) X(MODK_III) X(SETBITS)

enum KernelForm : int32_t {
#define KERNEL_FLOAT_ENUM(NAME, OP, TB, TC, TR) K_##NAME,
    KERNEL_FLOAT_FORMS(KERNEL_FLOAT_ENUM)
#undef KERNEL_FLOAT_ENUM
    K_FLOAT_FORMS
};
enum KernelIntForm : int32_t {
    K_INT_BASE = 4 * K_FLOAT_FORMS - 1,
#define KERNEL_INT_ENUM(NAME) K_##NAME,
    KERNEL_INT_FORMS(KERNEL_INT_ENUM)
#undef KERNEL_INT_ENUM
    K_TURN
};

// A step: the handler (a float form times 4 plus its link variant, or an int form), the cells
// a (result), b and c, the immediate k.
struct Step {
    int32_t handler = K_TURN;
    void* a = nullptr;
    const void* b = nullptr;
    const void* c = nullptr;
    ByteCodeImm k{0};
};

}  // namespace

constexpr int KERNEL_STEPS = 32;

struct ByteCodeKernel {
    int32_t* variable = nullptr;  // the loop's variable
    int32_t step = 0;             // what a turn adds to it
    const void* carried = nullptr;  // the chain's cell at the start of a turn
    Step steps[KERNEL_STEPS + 1];   // the body's, then the turn
    ByteCodeKernel* next = nullptr;  // the function's other kernels
};

namespace {

inline Reg loadBits(const void* p) { return _mm_castsi128_ps(_mm_loadu_si32(p)); }
inline void storeBits(void* p, Reg v) { _mm_storeu_si32(p, _mm_castps_si128(v)); }

enum Type { INT, FLOAT, IMM, NONE };  // an operand's type (int operands are converted to floats)
enum Op { ADD, SUB, MUL, DIV, KADD, KMUL, MOV };  // KADD, KMUL: the immediate first

// Operand of type T as a float, from its cell or (R) from the register.
template <int T, bool R>
inline __attribute__((always_inline)) Reg operand(const void* p, ByteCodeImm k, Reg r) {
    if constexpr (T == INT) {
        if constexpr (R) return _mm_cvtepi32_ps(_mm_castps_si128(r));
        else return _mm_cvtsi32_ss(_mm_setzero_ps(), *(const int32_t*)p);
    } else if constexpr (T == FLOAT) {
        if constexpr (R) return r;
        else return loadBits(p);
    } else if constexpr (T == IMM) {
        return _mm_set_ss(k.f);
    } else {
        return _mm_setzero_ps();
    }
}

// The instruction's arithmetic as the interpreter does it (the same single-precision operations
// in the same order), its result stored as an int (truncated) or a float; a link of the chain
// (RB or RC) leaves it in the register.
template <int OP, int TB, int TC, int TR, bool RB, bool RC>
inline __attribute__((always_inline)) Reg floatStep(const Step* s, Reg r) {
    Reg b = operand<TB, RB>(s->b, s->k, r);
    Reg c = operand<TC, RC>(s->c, s->k, r);
    Reg y;
    if constexpr (OP == ADD) y = _mm_add_ss(b, c);
    else if constexpr (OP == SUB) y = _mm_sub_ss(b, c);
    else if constexpr (OP == MUL) y = _mm_mul_ss(b, c);
    else if constexpr (OP == DIV) y = _mm_div_ss(b, c);
    else if constexpr (OP == KADD) y = _mm_add_ss(c, b);
    else if constexpr (OP == KMUL) y = _mm_mul_ss(c, b);
    else y = b;
    if constexpr (TR == INT) y = _mm_castsi128_ps(_mm_cvttps_epi32(y));  // ScriptTrunc's conversion
    storeBits(s->a, y);
    if constexpr (RB || RC) return y;
    else return r;
}

template <int F>
inline __attribute__((always_inline)) void intStep(const Step* s) {
    // the forms with K read B alone, the constant neither
    int32_t b = F == K_SETBITS ? 0 : *(const int32_t*)s->b;
    int32_t c = F >= K_MULK_II ? 0 : *(const int32_t*)s->c;
    int32_t k = s->k.i;
    uint32_t ub = (uint32_t)b;
    int32_t v;
    switch (F) {
        case K_ADD_III: v = (int32_t)(ub + (uint32_t)c); break;
        case K_SUB_III: v = (int32_t)(ub - (uint32_t)c); break;
        case K_MUL_III: v = (int32_t)(ub * (uint32_t)c); break;
        case K_DIV_III: v = ScriptIntDiv(b, c, 999999); break;
        case K_MOD_III: v = ScriptIntMod(b, c); break;
        case K_SHR_III: v = b >> (c & 31); break;
        case K_SHL_III: v = (int32_t)(ub << (c & 31)); break;
        case K_MULK_II: v = (int32_t)((uint32_t)k * ub); break;
        case K_DIVK_II: v = ScriptIntDiv(b, k, 999999); break;
        case K_ADDK_II: v = (int32_t)((uint32_t)k + ub); break;
        case K_SUBK_II: v = (int32_t)(ub - (uint32_t)k); break;
        case K_MODK_III: v = ScriptIntMod(b, k); break;
        default: v = k; break;  // a constant's bits (the SETK forms, converted when made)
    }
    *(int32_t*)s->a = v;
}

// What the kernel needs of one instruction: its step, the cells it reads and writes, and its float
// form (-1 for int arithmetic and constants), whose steps may be links of the chain.
struct Decoded {
    Step step;
    const void* reads[2] = {};
    void* writes = nullptr;
    int form = -1;
};

// The float form of an opcode, or -1.
int floatForm(int op) {
    if (op >= BC_MUL_III && op <= BC_SUB_FFF) {
        int group = (op - BC_MUL_III) / 8, form = (op - BC_MUL_III) % 8;
        return form == 0 ? -1 : group * 7 + form - 1;  // MUL, ADD, DIV, SUB: 7 forms each, as listed
    }
    switch (op) {
        case BC_DIVF_III: return K_DIVF_III;
        case BC_MULK_FF: return K_MULK_FF;
        case BC_ADDK_FF: return K_ADDK_FF;
        case BC_SUBK_FF: return K_SUBK_FF;
        case BC_DIVK_FF: return K_DIVK_FF;
        case BC_ADDK_IF: return K_ADDK_IF;
        case BC_INCK_I: return K_INCK_I;
        case BC_DECK_I: return K_DECK_I;
        case BC_INCK_F: return K_INCK_F;
        case BC_DECK_F: return K_DECK_F;
        case BC_MOV_IF: return K_MOV_IF;
        case BC_MOV_FI: return K_MOV_FI;
        case BC_ROUND_II: return K_ROUND_II;
        case BC_MOV_II: case BC_MOV_FF: case BC_COPYWORD: return K_COPY;
        default: return -1;
    }
}

int intForm(int op) {
    switch (op) {
        case BC_ADD_III: return K_ADD_III;
        case BC_SUB_III: return K_SUB_III;
        case BC_MUL_III: return K_MUL_III;
        case BC_DIV_III: return K_DIV_III;
        case BC_MOD_III: return K_MOD_III;
        case BC_SHR_III: return K_SHR_III;
        case BC_SHL_III: return K_SHL_III;
        case BC_MULK_II: return K_MULK_II;
        case BC_DIVK_II: return K_DIVK_II;
        case BC_ADDK_II: return K_ADDK_II;
        case BC_SUBK_II: return K_SUBK_II;
        case BC_MODK_III: return K_MODK_III;
        default: return -1;
    }
}

// The steps of one instruction (at most two) appended to out, false when the kernel does not take it.
bool decode(const ByteCodeInstruction& in, Decoded* out, int* n) {
    int op = (int)in.opcode;
    // the first turn left the mark as each turn does; a jump to the next instruction goes nowhere
    if (op == BC_MARK || op == BC_FILLER || (op == BC_JUMP && in.entry.to == &in + 1)) return true;
    Decoded d;
    d.step.a = d.writes = in.dst;
    d.step.k = in.imm;
    auto constant = [&](int32_t bits) {
        d.step.handler = K_SETBITS;
        d.step.k.i = bits;
        out[(*n)++] = d;
        return true;
    };
    int form = floatForm(op);
    if (form >= 0) {
        // the K forms, the moves and the steps by a constant read B alone; INCK and DECK read A
        bool usesC = op >= BC_MUL_III && op <= BC_SUB_FFF;
        bool onA = op == BC_INCK_I || op == BC_DECK_I || op == BC_INCK_F || op == BC_DECK_F;
        d.form = form;
        d.step.handler = 4 * form;
        d.step.b = d.reads[0] = onA ? in.dst : in.src1;
        if (usesC || op == BC_DIVF_III) d.step.c = d.reads[1] = in.src2;
        if (!d.step.b || ((usesC || op == BC_DIVF_III) && !d.step.c)) return false;
        out[(*n)++] = d;
        if (!onA) return true;
        // then float cell C takes the constant
        d = Decoded();
        d.step.a = d.writes = in.src2;
        return constant(in.imm.i);
    }
    form = intForm(op);
    if (form >= 0) {
        bool usesC = op == BC_ADD_III || op == BC_SUB_III || op == BC_MUL_III || op == BC_DIV_III || op == BC_MOD_III ||
                     op == BC_SHR_III || op == BC_SHL_III;
        d.step.handler = form;
        d.step.b = d.reads[0] = in.src1;
        if (usesC) d.step.c = d.reads[1] = in.src2;
        if (!d.step.b || (usesC && !d.step.c)) return false;
        out[(*n)++] = d;
        return true;
    }
    switch (op) {
        case BC_SETK_II: case BC_SETK_FF: return constant(in.imm.i);
        case BC_SETK_IF: return constant(ScriptTrunc(in.imm.f));
        case BC_SETK_FI: {
            float v = (float)in.imm.i;
            int32_t bits;
            memcpy(&bits, &v, 4);
            return constant(bits);
        }
        default: return false;
    }
}

bool reads(const Decoded& d, const void* cell) { return d.reads[0] == cell || d.reads[1] == cell; }

// True when no step in [from, to) (indices taken around the body of n steps) writes cell.
bool untouched(const Decoded* d, int n, int from, int to, const void* cell) {
    for (int k = from; k != to; k = (k + 1) % n)
        if (d[k].writes == cell) return false;
    return true;
}

// The chain: links[0] < ... < links[m-1], each a float step reading the cell the one before wrote
// (the first the last one's, a turn before), none of those cells written by another step in
// between nor by the turn. Its length, 0 when there is none.
int findChain(const Decoded* d, int n, const void* variable, int* links) {
    int budget = 4096;  // paths tried: the bodies of scripts come nowhere near
    for (int c0 = 0; c0 < n; c0++) {
        if (d[c0].form < 0 || (!d[c0].reads[0] && !d[c0].reads[1])) continue;
        // depth-first over the forward links from c0
        int path[KERNEL_STEPS], next[KERNEL_STEPS];
        int depth = 0;
        path[0] = c0;
        next[0] = c0 + 1;
        while (depth >= 0 && budget-- > 0) {
            int k = path[depth];
            const void* w = d[k].writes;
            // closing: c0 reads what k wrote, across the loop's turn
            if (next[depth] == k + 1 && w != variable && reads(d[c0], w) && untouched(d, n, (k + 1) % n, c0, w)) {
                for (int j = 0; j <= depth; j++) links[j] = path[j];
                return depth + 1;
            }
            int m = next[depth];
            while (m < n && !(d[m].form >= 0 && reads(d[m], w) && untouched(d, n, k + 1, m, w))) m++;
            if (m >= n || depth + 1 >= KERNEL_STEPS) {
                depth--;
                continue;
            }
            next[depth] = m + 1;
            depth++;
            path[depth] = m;
            next[depth] = m + 1;
        }
    }
    return 0;
}

// True when two cells are the same or apart (none of the kernel's accesses overlaps another).
bool apart(const void* p, const void* q) {
    if (!p || !q || p == q) return true;
    const char *x = (const char*)p, *y = (const char*)q;
    return x - y >= 4 || y - x >= 4;
}

}  // namespace

void ByteCodeMarkKernels(Fonction* f) {
    for (int t = 0; t < f->flowProgramCount; t++) {
        ByteCodeInstruction& turn = f->flowProgram[t];
        if (turn.opcode != BC_TURNFAST && turn.opcode != BC_TURNSLOT) continue;
        int b = t + turn.bound;
        if (b < 0 || b >= t) continue;
        Decoded d[KERNEL_STEPS];
        int n = 0;
        bool ok = true;
        for (int k = b; k < t && ok; k++) {
            if (n + 2 > KERNEL_STEPS) ok = false;
            else ok = decode(f->flowProgram[k], d, &n);
        }
        if (!ok || n == 0) continue;
        int32_t* variable = (int32_t*)turn.dst;
        const void* bound = turn.opcode == BC_TURNFAST ? turn.src1 : nullptr;
        // every cell apart from every other
        const void* cells[3 * KERNEL_STEPS + 2];
        int cellCount = 0;
        cells[cellCount++] = variable;
        cells[cellCount++] = bound;
        for (int k = 0; k < n; k++) {
            cells[cellCount++] = d[k].writes;
            cells[cellCount++] = d[k].reads[0];
            cells[cellCount++] = d[k].reads[1];
        }
        for (int x = 0; x < cellCount && ok; x++)
            for (int y = x + 1; y < cellCount && ok; y++) ok = apart(cells[x], cells[y]);
        for (int k = 0; k < n && ok; k++) ok = d[k].writes != nullptr;
        if (!ok) continue;
        int links[KERNEL_STEPS];
        int m = findChain(d, n, variable, links);
        if (m == 0) continue;  // nothing carried: the interpreter's turns cost as much
        ByteCodeKernel* kernel = new ByteCodeKernel();
        kernel->variable = variable;
        kernel->step = turn.imm.i;
        kernel->carried = d[links[m - 1]].writes;
        for (int k = 0, link = 0; k < n; k++) {
            Step& s = kernel->steps[k];
            s = d[k].step;
            if (link < m && links[link] == k) {
                // the link reads from the register what the link before it wrote
                const void* from = d[links[(link + m - 1) % m]].writes;
                s.handler += (s.b == from ? 1 : 0) + (s.c == from ? 2 : 0);
                link++;
            }
        }
        kernel->steps[n].handler = K_TURN;
        kernel->next = f->flowKernels;
        f->flowKernels = kernel;
        turn.opcode = turn.opcode == BC_TURNFAST ? BC_KERNELFAST : BC_KERNELSLOT;
        turn.src2 = kernel;
    }
}

bool ByteCodeKernelRun(const ByteCodeKernel* kernel, const int32_t* bound) {
    // The handlers in the order of the forms (threaded: each handler's end dispatches the next step).
#define KERNEL_FLOAT_LABELS(NAME, OP, TB, TC, TR) &&L_##NAME##0, &&L_##NAME##1, &&L_##NAME##2, &&L_##NAME##3,
#define KERNEL_INT_LABELS(NAME) &&L_##NAME,
    static const void* const handlers[] = {KERNEL_FLOAT_FORMS(KERNEL_FLOAT_LABELS) KERNEL_INT_FORMS(KERNEL_INT_LABELS) &&L_TURN};
#undef KERNEL_FLOAT_LABELS
#undef KERNEL_INT_LABELS
    const Step* const first = kernel->steps;
    int32_t* const v = kernel->variable;
    const int32_t step = kernel->step;
    const Step* s = first;
    Reg r = loadBits(kernel->carried);
#define KERNEL_NEXT() \
    ++s;              \
    goto* handlers[s->handler]
#define KERNEL_FLOAT_HANDLERS(NAME, OP, TB, TC, TR)            \
    L_##NAME##0 : r = floatStep<OP, TB, TC, TR, false, false>(s, r); \
    KERNEL_NEXT();                                             \
    L_##NAME##1 : r = floatStep<OP, TB, TC, TR, true, false>(s, r);  \
    KERNEL_NEXT();                                             \
    L_##NAME##2 : r = floatStep<OP, TB, TC, TR, false, true>(s, r);  \
    KERNEL_NEXT();                                             \
    L_##NAME##3 : r = floatStep<OP, TB, TC, TR, true, true>(s, r);   \
    KERNEL_NEXT();
#define KERNEL_INT_HANDLERS(NAME) \
    L_##NAME : intStep<K_##NAME>(s);    \
    KERNEL_NEXT();
    goto* handlers[s->handler];
    KERNEL_FLOAT_FORMS(KERNEL_FLOAT_HANDLERS)
    KERNEL_INT_FORMS(KERNEL_INT_HANDLERS)
#undef KERNEL_FLOAT_HANDLERS
#undef KERNEL_INT_HANDLERS
#undef KERNEL_NEXT
L_TURN : {
    // the loop's turn as BC_TURNFAST makes it, the look and a pending error included
    int32_t next = (int32_t)((uint32_t)*v + (uint32_t)step);
    if (!(next < *bound)) return false;
    *v = next;
    if (__builtin_expect(ScriptLookDue() || SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire), 0)) {
        if (ScriptLookDue()) {
            ScriptLook();
            r = loadBits(kernel->carried);  // the look may have changed it
        }
        if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) return true;
    }
    s = first;
    goto* handlers[s->handler];
}
}

void ByteCodeFreeKernels(ByteCodeKernel* k) {
    while (k) {
        ByteCodeKernel* next = k->next;
        delete k;
        k = next;
    }
}
