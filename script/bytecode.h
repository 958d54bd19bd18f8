// Byte-code of script statements: straight-line three-address instructions whose operands are raw
// addresses fixed at generation (value cells of variables, array storage, constant cells of tree
// nodes, argument records of built-ins, the owning function's temporaries). A block is only
// meaningful with the function, variables and trees it was generated from.
#pragma once

#include <cstdint>

#include "script/translation.h"

class Fonction;
class OperationScaned;
struct ByteCodeKernel;
class Variable;
struct OpNode;

// Opcodes (the eight forms of an arithmetic operator are suffixed result, B, C types).
enum : int {
    BC_MOV_II = 0, BC_MOV_IF, BC_MOV_FI, BC_MOV_FF,
    BC_MUL_III = 4, BC_MUL_IIF, BC_MUL_IFI, BC_MUL_IFF, BC_MUL_FII, BC_MUL_FIF, BC_MUL_FFI, BC_MUL_FFF,
    BC_ADD_III = 12, BC_ADD_IIF, BC_ADD_IFI, BC_ADD_IFF, BC_ADD_FII, BC_ADD_FIF, BC_ADD_FFI, BC_ADD_FFF,
    BC_DIV_III = 20, BC_DIV_IIF, BC_DIV_IFI, BC_DIV_IFF, BC_DIV_FII, BC_DIV_FIF, BC_DIV_FFI, BC_DIV_FFF,
    BC_SUB_III = 28, BC_SUB_IIF, BC_SUB_IFI, BC_SUB_IFF, BC_SUB_FII, BC_SUB_FIF, BC_SUB_FFI, BC_SUB_FFF,
    BC_SHR_III = 36, BC_SHL_III,
    BC_SINFAST_FF = 38, BC_SIN_FF, BC_SINQUICK_FF, BC_COSFAST_FF, BC_COS_FF, BC_COSQUICK_FF,
    BC_TAN_FF = 44, BC_SQRT_FF, BC_ABS_FF, BC_MOD_III,
    BC_LDELEM_FB = 48, BC_LDELEM_FI, BC_LDELEM_FF, BC_LDELEM_IB, BC_LDELEM_II, BC_LDELEM_IF,
    BC_LDELEMP_FB = 54, BC_LDELEMP_FI, BC_LDELEMP_FF, BC_LDELEMP_IB, BC_LDELEMP_II, BC_LDELEMP_IF,
    BC_STELEM_II = 60, BC_STELEM_IF, BC_STELEM_FI, BC_STELEM_FF,
    BC_ADDELEM_II = 64, BC_ADDELEM_IF, BC_ADDELEM_FI, BC_ADDELEM_FF,
    BC_SUBELEM_II = 68, BC_SUBELEM_IF, BC_SUBELEM_FI, BC_SUBELEM_FF,
    BC_SETK_II = 72, BC_SETK_IF, BC_SETK_FI, BC_SETK_FF,
    BC_STBYTEP_I = 76, BC_STBYTEP_F,
    BC_STELEMP_II = 78, BC_STELEMP_IF, BC_STELEMP_FI, BC_STELEMP_FF,
    BC_ADDBYTEP_I = 82, BC_ADDBYTEP_F,
    BC_ADDELEMP_II = 84, BC_ADDELEMP_IF, BC_ADDELEMP_FI, BC_ADDELEMP_FF,
    BC_SUBBYTEP_I = 88, BC_SUBBYTEP_F,
    BC_SUBELEMP_II = 90, BC_SUBELEMP_IF, BC_SUBELEMP_FI, BC_SUBELEMP_FF,
    BC_CALL_II = 94, BC_CALL_IF, BC_CALL_FI, BC_CALL_FF, BC_CALL_VI, BC_CALL_VF,
    BC_COPYPTR = 100, BC_COPYWORD,
    BC_AND_B = 102, BC_OR_B,
    BC_EQ_FF = 104, BC_NE_FF, BC_GE_FF, BC_LE_FF, BC_GT_FF, BC_LT_FF,
    BC_EQ_II = 110, BC_NE_II, BC_GE_II, BC_LE_II, BC_GT_II, BC_LT_II,
    BC_EQK_II = 116, BC_NEK_II, BC_GEK_II, BC_LEK_II, BC_GTK_II, BC_LTK_II,
    BC_MULK_FF = 122, BC_DIVK_FF, BC_ADDK_FF, BC_SUBK_FF,
    BC_MULK_II = 126, BC_DIVK_II, BC_ADDK_II, BC_SUBK_II,
    BC_LDFIELD_FI = 130, BC_LDFIELD_FF, BC_LDFIELD_II, BC_LDFIELD_IF,
    BC_LDFIELDP_FI = 134, BC_LDFIELDP_FF, BC_LDFIELDP_II, BC_LDFIELDP_IF,
    BC_STREC_IF = 138, BC_STREC_FF, BC_ADDREC_IF, BC_ADDREC_FF, BC_SUBREC_IF, BC_SUBREC_FF,
    BC_LDREC_FI = 144, BC_LDREC_FF, BC_LDREC_II, BC_LDREC_IF,
    BC_LDRECP_FI = 148, BC_LDRECP_FF, BC_LDRECP_II, BC_LDRECP_IF,
    BC_STREC_IF_R0 = 152,  // 152-165 R0, 166-179 R1, 180-193 R2, 194-207 R3: the 14 record forms
    BC_SETREG_R0 = 208, BC_SETREG_R1, BC_SETREG_R2, BC_SETREG_R3,
    BC_FILLER = 212,
    // Flow code (flow.h): a jump goes `bound` instructions on from itself; slots are the
    // bounds of fixed loops, kept by the run of the sequence.
    BC_JUMP = 213, BC_JUMPFALSE, BC_JUMPTRUE,         // always, when byte A is 0, when it is not
    BC_UNLESS_EQ = 216, BC_UNLESS_GE, BC_UNLESS_LE,   // unless int B compares so with int C
    BC_UNLESS_GT, BC_UNLESS_LT, BC_UNLESS_NE,
    BC_UNLESS_LTSLOT = 222,  // unless int B is below slot o
    BC_SETSLOT,              // slot o = int B
    BC_NEXTFAST,             // int A plus K below int B: A takes it, else jump
    BC_NEXTSLOT,             // the same against slot o
    BC_MARK,                 // the statement K is the one a fault reports
    BC_EXIT,                 // the walk goes on at statement K
    BC_ERROREXIT,            // the same when an error is pending
    BC_PROGRESS,             // the progress hook (when set) for statement K
    BC_STATEMENT,            // statement K run by the walker's code
    BC_UNLESSTRUTH,          // unless condition tree B is true
    BC_UNLESSQUICKFLOAT,     // unless the quick float comparison B (while form when K) is true
    BC_INTVALUE,             // int A = the start value of for loop B (FlowForStart)
    BC_BACK,                 // the walk goes on at statement K when an error is pending, else jump
    BC_TURNFAST,             // int A plus K below int B: A takes it, then BC_BACK to statement s
    BC_TURNSLOT,             // the same against slot o
    BC_CALLSCRIPT,           // the script call of site B (FlowCall)
    BC_SAVEFRAME,            // the frame of site B saved before its arguments (FlowSaveFrame)
    BC_JUMPINTMODE,          // jump when the walk asks for an int value
    // Joined forms of frequent pairs (each computes what the pair computes)
    BC_ROUND_II,             // int A = int B through a float (truncated)
    BC_MODK_III,             // int A = int B remainder K
    BC_DIVF_III,             // int A = (float)B / (float)C, truncated
    BC_ADDK_IF,              // int A = float B + K, truncated
    BC_EQK_FF, BC_NEK_FF,    // byte A = float B truncated ==, != int K (the right side truncated before)
    BC_GEK_FF, BC_LEK_FF, BC_GTK_FF, BC_LTK_FF,  // byte A = float B against float K, as the float forms
    BC_INCK_I, BC_DECK_I,    // int A = int A +, - float K through a float, truncated; float cell C = K
    BC_INCK_F, BC_DECK_F,    // float A = float A +, - K; float cell C = K
    BC_MOVEXIT_II, BC_MOVEXIT_FF,  // int (float) A = int (float) B, then BC_EXIT K (a value and its return)
    BC_WHILE_EQ,             // while int B compares so with int C: BC_BACK to statement K, else on
    BC_WHILE_GE, BC_WHILE_LE, BC_WHILE_GT, BC_WHILE_LT, BC_WHILE_NE,
    BC_CALLSELF,  // site B's call of the running function itself, in place (BC_CALLSCRIPT's checks made once)
    BC_KERNELFAST, BC_KERNELSLOT,  // BC_TURNFAST, BC_TURNSLOT, then the loop's other turns by kernel C
    BC_END,      // after a block's last instruction (never in a list): the block ran
    BC_OPCODES,  // how many there are
};

constexpr int32_t BC_NO_BOUND = 1073741824;  // 2^30: no limit on an index

struct ByteCodeInstruction;

union ByteCodeImm {
    int32_t i;
    float f;
};

// The entry point of a call, or, for the loads and stores of texts and parameter storage, the
// variable whose current length bounds the index (its storage may change after generation), or
// the instruction a jump of flow code goes to.
union ByteCodeEntry {
    BuiltinInt i;
    BuiltinFloat f;
    Variable* var;
    const ByteCodeInstruction* to;  // a jump of flow code: its target
};

struct ByteCodeInstruction {  // 48 bytes on x86-64
    uint32_t opcode = BC_FILLER;
    void* dst = nullptr;   // A
    void* src1 = nullptr;  // B
    void* src2 = nullptr;  // C
    int16_t fieldOffset = 0;  // o, in 32-bit words
    int16_t recordSize = 0;   // s, in 32-bit words
    int32_t bound = BC_NO_BOUND;  // n
    ByteCodeImm imm{0};           // K
    ByteCodeEntry entry{nullptr};
};

// An instruction while its block is built.
struct ByteCodeNode {
    ByteCodeInstruction ins;
    ByteCodeNode* next = nullptr;
    ByteCodeNode* prev = nullptr;
};

// Offset registers of repeated structure-array access.
extern int32_t bytecode_offset[4];
extern void* bytecode_offset_structndx[4];
extern int32_t bytecode_offset_structsize[4];
extern int32_t bytecode_addstructflag;  // 14: distance between the register groups of opcodes

class ByteCodeBlock {
public:
    ByteCodeNode* first = nullptr;
    ByteCodeNode* last = nullptr;
    ByteCodeNode* cursor = nullptr;
    uint32_t count = 0;
    int32_t cachedIndex = -1;
    ByteCodeInstruction* code = nullptr;  // owned, made by Set: codeCount instructions and BC_END
    int32_t codeCount = 0;
    Fonction* owner = nullptr;

    // Set by a generator that met a node it cannot code or ran out of cells: the statement then
    // stays on its trees.
    bool failed = false;
    // Calls of script functions are coded (flow code).
    bool scriptCalls = false;

    ByteCodeBlock() = default;
    explicit ByteCodeBlock(Fonction* f) : owner(f) {}
    ~ByteCodeBlock();
    ByteCodeBlock(const ByteCodeBlock&) = delete;
    ByteCodeBlock& operator=(const ByteCodeBlock&) = delete;

    // Appends copies of other's instructions.
    void Add(ByteCodeBlock* other);
    // Flattens the list into `code` (once) and discards the list.
    void Set();
    void Log() {}

    // Appends (each returns the new instruction).
    ByteCodeInstruction* CodeAddInstruction(int op, void* dst, void* src1, float v);
    ByteCodeInstruction* CodeAddInstruction(int op, void* dst, void* src1, int v);
    ByteCodeInstruction* CodeAddInstruction2(int op, void* dst, void* src1, float v, Variable* var);
    ByteCodeInstruction* CodeAddInstruction2(int op, void* dst, void* src1, int v, Variable* var);
    ByteCodeInstruction* CodeAddInstruction(int op, void* dst, void* src1, void* src2);
    ByteCodeInstruction* CodeAddInstruction2(int op, void* dst, void* src1, void* src2, Variable* var);
    ByteCodeInstruction* CodeAddInstruction(int op, void* dst, void* src1);
    ByteCodeInstruction* CodeAddInstructionPtr(int op, void* dst, void* src1, int* src2, Variable* var);
    ByteCodeInstruction* CodeAddInstructionFunction(int op, void* dst, void* entry, Variable* args);
    ByteCodeInstruction* CodeAddInstructionStruct(int op, void* dst, void* src1, unsigned fieldOffset);
    ByteCodeInstruction* CodeAddInstructionStruct(int op, void* dst, void* src1, unsigned fieldOffset, int* index,
                                                  int recordSize, Variable* var);
    ByteCodeInstruction* CodeAddInstructionStruct(int op, void* dst, void* src1, int* index, int recordSize,
                                                  Variable* var);
    ByteCodeInstruction* CodeAddInstructionOffset(int op, void* index, int recordSize);

    // Running (the interpreter).
    float Exec();
    uint8_t ExecBool();

    // Generators.
    int CodeFloatNodeRecursEvalueSymbolicExpression(OperationScaned* s, OpNode* n);
    int CodeIntNodeRecursEvalueSymbolicExpression(OperationScaned* s, OpNode* n);
    int CodeOpTreeBoolean(OpNode* n);
    int BasicFloatCompileNodeParamsFonctions(Fonction* caller, Fonction* callee, OpNode* args);
    int CodeFloatCompileNodeParamsFonctions(float* r, Fonction* caller, Fonction* callee, OpNode* args);
    int CodeIntCompileNodeParamsFonctions(int* r, Fonction* caller, Fonction* callee, OpNode* args);
    int CodeVoidCompileNodeParamsFonctions(Fonction* caller, Fonction* callee, OpNode* args);
    void FGenCode(int index, OperationScaned* s, int destinationClass, bool registerFloat);
    int AccessStore(Fonction* f, OperationScaned* s, int op, Variable* var);
    int CodeOpGenFloatNodeRecursEvalueSymbolicExpression(OperationScaned* s, OpNode* value);
    // Empties the instruction list (the instructions moved into a run or were discarded).
    void Clear();
    // The value of tree n as a float or an int (the cell holding it).
    float* FloatValue(OpNode* n) { return genFloat(nullptr, n, nullptr); }
    int32_t* IntValue(OpNode* n) { return genInt(n); }

private:
    ByteCodeInstruction* append(int op);
    float* genFloat(OperationScaned* s, OpNode* n, bool* stored);
    int32_t* genInt(OpNode* n);
    float* pushFloat();
    int32_t* pushInt();
    uint8_t* pushByte();
    void genArguments(Fonction* callee, OpNode* args);
    void genScriptCall(OpNode* n, Fonction* callee, void* R, bool asFloat);
};

// Runs the flow sequence of f from instruction `entry` (flow.h): the statement where the walk goes
// on, or FLOW_FAULT plus the statement that faulted.
int ByteCodeRunFlow(Fonction* f, int32_t entry, bool intValue);
// After f's flow sequence is made: its calls of itself that the interpreter can make in place with
// no check of what compiling fixed (the function's code, its frames, its cells) become BC_CALLSELF.
void ByteCodeMarkSelfCalls(Fonction* f);
// The thread's table of run records moved from address `from` to `to` (it grew): the records
// that its runs of flow sequences hold point into the new one.
void ByteCodeRecordsMoved(uintptr_t from, uintptr_t to);

// After f's flow sequence is made: its fast for loops whose body is straight arithmetic carrying a
// float value from turn to turn run their turns after the first by a kernel (bytecode_kernel.cpp).
void ByteCodeMarkKernels(Fonction* f);
// The turns of a loop after one that went on: true when the look or a pending error stops it at a
// turn, false when the variable reached the bound.
bool ByteCodeKernelRun(const ByteCodeKernel* kernel, const int32_t* bound);
void ByteCodeFreeKernels(ByteCodeKernel* kernels);

// Elements an index of var may reach: length x dim2 (dim2 below 1 counts 1), 2^30 when length
// is negative.
int32_t ByteCodeBound(const Variable* var);
