// The bytecode interpreter: runs a block's flattened instructions from first to last. Exec
// returns float cell 0 of the owning function (-1.0 on a pending or raised error), ExecBool its
// truth byte 0 (255 on an error, which the walker takes as true).
#include <cmath>
#include <cstring>

#include "script/bytecode.h"
#include "script/fastmath.h"
#include "script/flow.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/variable.h"

namespace {

inline int32_t& I(void* p) { return *(int32_t*)p; }
inline float& F(void* p) { return *(float*)p; }
inline uint8_t& B(void* p) { return *(uint8_t*)p; }
inline void* P(void* p) { return *(void**)p; }

// The index of an element instruction, checked against its bound, or against the current
// storage of its variable (texts and parameter arrays); false after the fault.
inline bool checkIndex(const ByteCodeInstruction& in, int32_t k, bool text) {
    int64_t bound = in.bound;
    if (in.entry.var) bound = text ? TextBound(in.entry.var) : ArrayBound(in.entry.var);
    if (k < 0 || k >= bound) {
        SEGFAULT();
        return false;
    }
    return true;
}

inline bool checkRecord(const ByteCodeInstruction& in, int32_t k) {
    int64_t bound = in.entry.var ? RecordBound(in.entry.var) : in.bound;
    if (k < 0 || k >= bound) {
        SEGFAULT();
        return false;
    }
    return true;
}

inline int32_t add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t sub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t mul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

// What a flow sequence's run keeps: its function, the statement marked for a fault, the slots.
struct FlowState {
    Fonction* f;
    int32_t marked;
    bool intValue;
    int32_t slots[FLOW_MAX_FIXED];
};

constexpr int RAN = -1;     // the code ran to its end
constexpr int FAULTED = -2; // an instruction raised a fault

// Runs code from instruction `start`: RAN, FAULTED, or the answer of a flow sequence's exit.
int run(const ByteCodeInstruction* code, int count, int start, bool conditions, FlowState* flow) {
    for (int n = start; n < count; n++) {
        const ByteCodeInstruction& in = code[n];
        void *A = in.dst, *Bp = in.src1, *C = in.src2;
        switch (in.opcode) {
            case BC_MOV_II: I(A) = I(Bp); break;
            case BC_MOV_IF: I(A) = ScriptTrunc(F(Bp)); break;
            case BC_MOV_FI: F(A) = (float)I(Bp); break;
            case BC_MOV_FF: F(A) = F(Bp); break;

#define ARITH(BASE, OPI, OPF)                                                     \
    case BASE + 0: I(A) = OPI(I(Bp), I(C)); break;                                \
    case BASE + 1: I(A) = ScriptTrunc((float)I(Bp) OPF F(C)); break;              \
    case BASE + 2: I(A) = ScriptTrunc(F(Bp) OPF(float) I(C)); break;              \
    case BASE + 3: I(A) = ScriptTrunc(F(Bp) OPF F(C)); break;                     \
    case BASE + 4: F(A) = (float)I(Bp) OPF(float) I(C); break;                    \
    case BASE + 5: F(A) = (float)I(Bp) OPF F(C); break;                           \
    case BASE + 6: F(A) = F(Bp) OPF(float) I(C); break;                           \
    case BASE + 7: F(A) = F(Bp) OPF F(C); break;
            ARITH(BC_MUL_III, mul, *)
            ARITH(BC_ADD_III, add, +)
            ARITH(BC_SUB_III, sub, -)
#undef ARITH
            case BC_DIV_III: I(A) = ScriptIntDiv(I(Bp), I(C), 999999); break;
            case BC_DIV_IIF: I(A) = ScriptTrunc((float)I(Bp) / F(C)); break;
            case BC_DIV_IFI: I(A) = ScriptTrunc(F(Bp) / (float)I(C)); break;
            case BC_DIV_IFF: I(A) = ScriptTrunc(F(Bp) / F(C)); break;
            case BC_DIV_FII: F(A) = (float)I(Bp) / (float)I(C); break;
            case BC_DIV_FIF: F(A) = (float)I(Bp) / F(C); break;
            case BC_DIV_FFI: F(A) = F(Bp) / (float)I(C); break;
            case BC_DIV_FFF: F(A) = F(Bp) / F(C); break;
            case BC_SHR_III: I(A) = I(Bp) >> (I(C) & 31); break;
            case BC_SHL_III: I(A) = (int32_t)((uint32_t)I(Bp) << (I(C) & 31)); break;
            case BC_SINFAST_FF: F(A) = sinfast(F(Bp)); break;
            case BC_SIN_FF: F(A) = sinf(F(Bp)); break;
            case BC_SINQUICK_FF: F(A) = sinquick(F(Bp)); break;
            case BC_COSFAST_FF: F(A) = cosfast(F(Bp)); break;
            case BC_COS_FF: F(A) = cosf(F(Bp)); break;
            case BC_COSQUICK_FF: F(A) = cosquick(F(Bp)); break;
            case BC_TAN_FF: F(A) = tanf(F(Bp)); break;
            case BC_SQRT_FF: F(A) = sqrtf(F(Bp)); break;
            case BC_ABS_FF: F(A) = f_absolute(F(Bp)); break;  // the trees' abs, -0 included
            case BC_MOD_III: I(A) = ScriptIntMod(I(Bp), I(C)); break;

            // element loads: storage B, index C
            case BC_LDELEM_FB: case BC_LDELEM_FI: case BC_LDELEM_FF: case BC_LDELEM_IB: case BC_LDELEM_II:
            case BC_LDELEM_IF: case BC_LDELEMP_FB: case BC_LDELEMP_FI: case BC_LDELEMP_FF: case BC_LDELEMP_IB:
            case BC_LDELEMP_II: case BC_LDELEMP_IF: {
                int op = (int)in.opcode;
                bool viaPtr = op >= BC_LDELEMP_FB;
                int form = op - (viaPtr ? BC_LDELEMP_FB : BC_LDELEM_FB);  // FB FI FF IB II IF
                bool byte = form == 0 || form == 3;
                void* base = viaPtr ? P(Bp) : Bp;
                if (!base) {
                    PTRFAULT();
                    return FAULTED;
                }
                int32_t k = I(C);
                if (!checkIndex(in, k, byte)) return FAULTED;
                switch (form) {
                    case 0: F(A) = (float)((uint8_t*)base)[k]; break;
                    case 1: F(A) = (float)((int32_t*)base)[k]; break;
                    case 2: F(A) = ((float*)base)[k]; break;
                    case 3: I(A) = ((uint8_t*)base)[k]; break;
                    case 4: I(A) = ((int32_t*)base)[k]; break;
                    default: I(A) = ScriptTrunc(((float*)base)[k]); break;
                }
                break;
            }
            // element stores: storage A (or ptr(A)), index B, value C
            case BC_STELEM_II: case BC_STELEM_IF: case BC_STELEM_FI: case BC_STELEM_FF:
            case BC_ADDELEM_II: case BC_ADDELEM_IF: case BC_ADDELEM_FI: case BC_ADDELEM_FF:
            case BC_SUBELEM_II: case BC_SUBELEM_IF: case BC_SUBELEM_FI: case BC_SUBELEM_FF:
            case BC_STELEMP_II: case BC_STELEMP_IF: case BC_STELEMP_FI: case BC_STELEMP_FF:
            case BC_ADDELEMP_II: case BC_ADDELEMP_IF: case BC_ADDELEMP_FI: case BC_ADDELEMP_FF:
            case BC_SUBELEMP_II: case BC_SUBELEMP_IF: case BC_SUBELEMP_FI: case BC_SUBELEMP_FF: {
                int op = (int)in.opcode;
                int group, form;  // group 0 store, 1 add, 2 sub; form II IF FI FF
                bool viaPtr = op >= BC_STELEMP_II;
                if (!viaPtr) {
                    group = (op - BC_STELEM_II) / 4;
                    form = (op - BC_STELEM_II) % 4;
                } else if (op <= BC_STELEMP_FF) group = 0, form = op - BC_STELEMP_II;
                else if (op <= BC_ADDELEMP_FF) group = 1, form = op - BC_ADDELEMP_II;
                else group = 2, form = op - BC_SUBELEMP_II;
                void* base = viaPtr ? P(A) : A;
                if (!base) {
                    PTRFAULT();
                    return FAULTED;
                }
                int32_t k = I(Bp);
                if (!checkIndex(in, k, false)) return FAULTED;
                if (form <= 1) {
                    int32_t& e = ((int32_t*)base)[k];
                    if (form == 0) e = group == 0 ? I(C) : group == 1 ? add(e, I(C)) : sub(e, I(C));
                    else e = group == 0 ? ScriptTrunc(F(C)) : ScriptTrunc((float)e + (group == 1 ? F(C) : -F(C)));
                } else {
                    float& e = ((float*)base)[k];
                    float v = form == 2 ? (float)I(C) : F(C);
                    e = group == 0 ? v : e + (group == 1 ? v : -v);  // a subtraction adds the negated value
                }
                break;
            }
            case BC_SETK_II: I(A) = in.imm.i; break;
            case BC_SETK_IF: I(A) = ScriptTrunc(in.imm.f); break;
            case BC_SETK_FI: F(A) = (float)in.imm.i; break;
            case BC_SETK_FF: F(A) = in.imm.f; break;
            case BC_STBYTEP_I: case BC_STBYTEP_F: case BC_ADDBYTEP_I: case BC_ADDBYTEP_F: case BC_SUBBYTEP_I:
            case BC_SUBBYTEP_F: {
                uint8_t* base = (uint8_t*)P(A);
                if (!base) {
                    PTRFAULT();
                    return FAULTED;
                }
                int32_t k = I(Bp);
                if (!checkIndex(in, k, true)) return FAULTED;
                uint8_t& c = base[k];
                switch (in.opcode) {
                    case BC_STBYTEP_I: c = (uint8_t)I(C); break;
                    case BC_STBYTEP_F: c = (uint8_t)ScriptTrunc(F(C)); break;
                    case BC_ADDBYTEP_I: c = (uint8_t)(c + I(C)); break;
                    // the float forms add the truncated value, as the trees do
                    case BC_ADDBYTEP_F: c = (uint8_t)(c + ScriptTrunc(F(C))); break;
                    case BC_SUBBYTEP_I: c = (uint8_t)(c - I(C)); break;
                    default: c = (uint8_t)(c + ScriptTrunc(-F(C))); break;
                }
                break;
            }
            case BC_CALL_II: I(A) = in.entry.i((Variable*)C); break;
            case BC_CALL_IF: I(A) = ScriptTrunc(in.entry.f((Variable*)C)); break;
            case BC_CALL_FI: F(A) = (float)in.entry.i((Variable*)C); break;
            case BC_CALL_FF: F(A) = in.entry.f((Variable*)C); break;
            case BC_CALL_VI: in.entry.i((Variable*)C); break;
            case BC_CALL_VF: in.entry.f((Variable*)C); break;
            case BC_COPYPTR: memcpy(A, Bp, sizeof(void*)); break;  // the whole pointer
            case BC_COPYWORD: memcpy(A, Bp, 4); break;
            case BC_AND_B: if (conditions) B(A) = B(Bp) & B(C); break;
            case BC_OR_B: if (conditions) B(A) = B(Bp) | B(C); break;
            case BC_EQ_FF: if (conditions) B(A) = ScriptTrunc(F(Bp)) == ScriptTrunc(F(C)); break;
            case BC_NE_FF: if (conditions) B(A) = ScriptTrunc(F(Bp)) != ScriptTrunc(F(C)); break;
            case BC_GE_FF: if (conditions) B(A) = F(Bp) >= F(C); break;
            case BC_LE_FF: if (conditions) B(A) = !(F(Bp) > F(C)); break;
            case BC_GT_FF: if (conditions) B(A) = F(Bp) > F(C); break;
            case BC_LT_FF: if (conditions) B(A) = !(F(Bp) >= F(C)); break;
            case BC_EQ_II: if (conditions) B(A) = I(Bp) == I(C); break;
            case BC_NE_II: if (conditions) B(A) = I(Bp) != I(C); break;
            case BC_GE_II: if (conditions) B(A) = I(Bp) >= I(C); break;
            case BC_LE_II: if (conditions) B(A) = I(Bp) <= I(C); break;
            case BC_GT_II: if (conditions) B(A) = I(Bp) > I(C); break;
            case BC_LT_II: if (conditions) B(A) = I(Bp) < I(C); break;
            case BC_EQK_II: if (conditions) B(A) = I(Bp) == in.imm.i; break;
            case BC_NEK_II: if (conditions) B(A) = I(Bp) != in.imm.i; break;
            case BC_GEK_II: if (conditions) B(A) = I(Bp) >= in.imm.i; break;
            case BC_LEK_II: if (conditions) B(A) = I(Bp) <= in.imm.i; break;
            case BC_GTK_II: if (conditions) B(A) = I(Bp) > in.imm.i; break;
            case BC_LTK_II: if (conditions) B(A) = I(Bp) < in.imm.i; break;
            case BC_MULK_FF: F(A) = in.imm.f * F(Bp); break;
            case BC_DIVK_FF: F(A) = F(Bp) / in.imm.f; break;
            case BC_ADDK_FF: F(A) = in.imm.f + F(Bp); break;
            case BC_SUBK_FF: F(A) = F(Bp) - in.imm.f; break;
            case BC_MULK_II: I(A) = mul(in.imm.i, I(Bp)); break;
            case BC_DIVK_II: I(A) = ScriptIntDiv(I(Bp), in.imm.i, 999999); break;
            case BC_ADDK_II: I(A) = add(in.imm.i, I(Bp)); break;
            case BC_SUBK_II: I(A) = sub(I(Bp), in.imm.i); break;
            case BC_LDFIELD_FI: case BC_LDFIELD_FF: case BC_LDFIELD_II: case BC_LDFIELD_IF:
            case BC_LDFIELDP_FI: case BC_LDFIELDP_FF: case BC_LDFIELDP_II: case BC_LDFIELDP_IF: {
                bool viaPtr = in.opcode >= BC_LDFIELDP_FI;
                int32_t* rec = (int32_t*)(viaPtr ? P(Bp) : Bp);
                if (!rec) {
                    PTRFAULT();
                    return FAULTED;
                }
                int32_t* cell = rec + in.fieldOffset;
                switch ((in.opcode - BC_LDFIELD_FI) % 4) {
                    case 0: F(A) = (float)*cell; break;
                    case 1: F(A) = *(float*)cell; break;
                    case 2: I(A) = *cell; break;
                    default: I(A) = ScriptTrunc(*(float*)cell); break;
                }
                break;
            }
            case BC_STREC_IF: case BC_STREC_FF: case BC_ADDREC_IF: case BC_ADDREC_FF: case BC_SUBREC_IF:
            case BC_SUBREC_FF: {
                int32_t k = I(C);
                if (!checkRecord(in, k)) return FAULTED;
                int32_t* cell = (int32_t*)A + (int64_t)in.recordSize * k;
                float v = F(Bp);
                switch (in.opcode) {
                    case BC_STREC_IF: *cell = ScriptTrunc(v); break;
                    case BC_STREC_FF: *(float*)cell = v; break;
                    case BC_ADDREC_IF: *cell = ScriptTrunc((float)*cell + v); break;
                    case BC_ADDREC_FF: *(float*)cell += v; break;
                    case BC_SUBREC_IF: *cell = ScriptTrunc((float)*cell + -v); break;
                    default: *(float*)cell += -v; break;  // a subtraction adds the negated value
                }
                break;
            }
            case BC_LDREC_FI: case BC_LDREC_FF: case BC_LDREC_II: case BC_LDREC_IF:
            case BC_LDRECP_FI: case BC_LDRECP_FF: case BC_LDRECP_II: case BC_LDRECP_IF: {
                bool viaPtr = in.opcode >= BC_LDRECP_FI;
                int32_t* base = (int32_t*)(viaPtr ? P(Bp) : Bp);
                if (!base) {
                    PTRFAULT();
                    return FAULTED;
                }
                int32_t k = I(C);
                if (!checkRecord(in, k)) return FAULTED;
                int32_t* cell = base + in.fieldOffset + (int64_t)in.recordSize * k;
                switch ((in.opcode - BC_LDREC_FI) % 4) {
                    case 0: F(A) = (float)*cell; break;
                    case 1: F(A) = *(float*)cell; break;
                    case 2: I(A) = *cell; break;
                    default: I(A) = ScriptTrunc(*(float*)cell); break;
                }
                break;
            }
            case BC_JUMP: n = in.bound - 1; break;
            case BC_JUMPFALSE: if (!B(A)) n = in.bound - 1; break;
            case BC_JUMPTRUE: if (B(A)) n = in.bound - 1; break;
            case BC_UNLESS_EQ: if (!(I(Bp) == I(C))) n = in.bound - 1; break;
            case BC_UNLESS_GE: if (!(I(Bp) >= I(C))) n = in.bound - 1; break;
            case BC_UNLESS_LE: if (!(I(Bp) <= I(C))) n = in.bound - 1; break;
            case BC_UNLESS_GT: if (!(I(Bp) > I(C))) n = in.bound - 1; break;
            case BC_UNLESS_LT: if (!(I(Bp) < I(C))) n = in.bound - 1; break;
            case BC_UNLESS_NE: if (!(I(Bp) != I(C))) n = in.bound - 1; break;
            case BC_UNLESS_LTSLOT: if (!(I(Bp) < flow->slots[in.fieldOffset])) n = in.bound - 1; break;
            case BC_SETSLOT: flow->slots[in.fieldOffset] = I(Bp); break;
            case BC_NEXTFAST: case BC_NEXTSLOT: {
                int32_t v = add(I(A), in.imm.i);
                if (v < (in.opcode == BC_NEXTFAST ? I(Bp) : flow->slots[in.fieldOffset])) I(A) = v;
                else n = in.bound - 1;
                break;
            }
            case BC_MARK: flow->marked = in.imm.i; break;
            case BC_EXIT: return in.imm.i;
            case BC_ERROREXIT:
                if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) return in.imm.i;
                break;
            case BC_PROGRESS:
                if (flow->f->progressCallback) FlowProgress(flow->f, in.imm.i);
                break;
            case BC_STATEMENT: FlowStatement(flow->f, in.imm.i); break;
            case BC_UNLESSTRUTH: if (!FlowTruth(flow->f, (OpNode*)Bp)) n = in.bound - 1; break;
            case BC_UNLESSQUICKFLOAT: if (!FlowQuickFloat((OpNode*)Bp, in.imm.i)) n = in.bound - 1; break;
            case BC_INTVALUE: I(A) = FlowIntValue(flow->f, (OpNode*)Bp); break;
            case BC_CALLSCRIPT: FlowCall((FlowCallSite*)Bp); break;
            case BC_JUMPINTMODE: if (flow->intValue) n = in.bound - 1; break;
            case BC_BACK:
                if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) return in.imm.i;
                n = in.bound - 1;
                break;
            case BC_TURNFAST: case BC_TURNSLOT: {
                int32_t v = add(I(A), in.imm.i);
                if (!(v < (in.opcode == BC_TURNFAST ? I(Bp) : flow->slots[in.fieldOffset]))) break;
                I(A) = v;
                if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) return in.recordSize;
                n = in.bound - 1;
                break;
            }
            default: break;  // the filler, and the register forms this system never generates
        }
    }
    return RAN;
}

}  // namespace

float ByteCodeBlock::Exec() {
    if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_relaxed)) return -1.0f;
    if (run(code, codeCount, 0, false, nullptr) == FAULTED) return -1.0f;
    return owner && owner->codeFloatCells ? owner->codeFloatCells[0] : 0.0f;
}

uint8_t ByteCodeBlock::ExecBool() {
    if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_relaxed)) return 255;
    if (run(code, codeCount, 0, true, nullptr) == FAULTED) return 255;
    return owner && owner->codeByteCells ? owner->codeByteCells[0] : 0;
}

int ByteCodeRunFlow(Fonction* f, int32_t entry, bool intValue) {
    FlowState state;
    state.f = f;
    state.marked = 0;
    state.intValue = intValue;
    int r = run(f->flowProgram, f->flowProgramCount, entry, true, &state);
    return r == FAULTED ? FLOW_FAULT + state.marked : r;
}
