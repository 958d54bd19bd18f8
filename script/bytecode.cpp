#include "script/bytecode.h"

#include <cstring>

#include "script/variable.h"

int32_t bytecode_offset[4];
void* bytecode_offset_structndx[4];
int32_t bytecode_offset_structsize[4];
int32_t bytecode_addstructflag = 14;

ByteCodeBlock::~ByteCodeBlock() {
    for (ByteCodeNode* n = first; n;) {
        ByteCodeNode* next = n->next;
        delete n;
        n = next;
    }
    delete[] code;
}

ByteCodeInstruction* ByteCodeBlock::append(int op) {
    ByteCodeNode* n = new ByteCodeNode();
    n->prev = last;
    if (last) last->next = n;
    else first = n;
    last = n;
    count++;
    cachedIndex = -1;
    n->ins.opcode = (uint32_t)op;
    return &n->ins;
}

void ByteCodeBlock::Add(ByteCodeBlock* other) {
    for (other->cursor = other->first; other->cursor; other->cursor = other->cursor->next)
        *append(0) = other->cursor->ins;
}

void ByteCodeBlock::Set() {
    if (!code) {
        code = new ByteCodeInstruction[count + 1];
        int k = 0;
        for (ByteCodeNode* n = first; n; n = n->next) code[k++] = n->ins;
        codeCount = k;
        code[k].opcode = BC_END;
    }
    for (ByteCodeNode* n = first; n;) {
        ByteCodeNode* next = n->next;
        delete n;
        n = next;
    }
    first = last = cursor = nullptr;
    count = 0;
    cachedIndex = -1;
}

int32_t ByteCodeBound(const Variable* var) {
    if (!var) return BC_NO_BOUND;
    if (var->length < 0) return BC_NO_BOUND;
    int64_t b = (int64_t)var->length * (var->dim2 < 1 ? 1 : var->dim2);
    return b > BC_NO_BOUND ? BC_NO_BOUND : (int32_t)b;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstruction(int op, void* dst, void* src1, float v) {
    ByteCodeInstruction* i = append(op);
    i->dst = dst;
    i->src1 = src1;
    i->imm.f = v;
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstruction(int op, void* dst, void* src1, int v) {
    ByteCodeInstruction* i = append(op);
    i->dst = dst;
    i->src1 = src1;
    i->imm.i = v;
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstruction2(int op, void* dst, void* src1, float v, Variable* var) {
    ByteCodeInstruction* i = CodeAddInstruction(op, dst, src1, v);
    if (var) i->bound = ByteCodeBound(var);
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstruction2(int op, void* dst, void* src1, int v, Variable* var) {
    ByteCodeInstruction* i = CodeAddInstruction(op, dst, src1, v);
    if (var) i->bound = ByteCodeBound(var);
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstruction(int op, void* dst, void* src1, void* src2) {
    ByteCodeInstruction* i = append(op);
    i->dst = dst;
    i->src1 = src1;
    i->src2 = src2;
    // element stores address the storage itself, read now
    if (op >= BC_STELEM_II && op <= BC_SUBELEM_FF && dst) i->dst = *(void**)dst;
    if (op >= BC_EQK_II && op <= BC_LTK_II && src2) memcpy(&i->imm.i, src2, sizeof(int32_t));
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstruction2(int op, void* dst, void* src1, void* src2, Variable* var) {
    ByteCodeInstruction* i = CodeAddInstruction(op, dst, src1, src2);
    if (var) i->bound = ByteCodeBound(var);
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstruction(int op, void* dst, void* src1) {
    ByteCodeInstruction* i = append(op);
    i->dst = dst;
    i->src1 = src1;
    if (op >= BC_SETK_II && op <= BC_SETK_FF && src1) memcpy(&i->imm.i, src1, sizeof(int32_t));
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstructionPtr(int op, void* dst, void* src1, int* src2, Variable* var) {
    ByteCodeInstruction* i = append(op);
    i->dst = dst;
    i->src1 = src1;
    i->src2 = src2;
    if (var) i->bound = ByteCodeBound(var);
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstructionFunction(int op, void* dst, void* entry, Variable* args) {
    ByteCodeInstruction* i = append(op);
    i->dst = dst;
    i->src2 = args;
    i->entry.i = (BuiltinInt)entry;
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstructionStruct(int op, void* dst, void* src1, unsigned fieldOffset) {
    ByteCodeInstruction* i = append(op);
    i->dst = dst;
    i->src1 = src1;
    i->fieldOffset = (int16_t)fieldOffset;
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstructionStruct(int op, void* dst, void* src1, unsigned fieldOffset,
                                                             int* index, int recordSize, Variable* var) {
    void* src2 = index;
    if (op >= BC_STREC_IF) {
        // a register set from the same index cell with the same record size; the highest wins
        for (int k = 3; k >= 0; k--)
            if (bytecode_offset_structndx[k] == (void*)index && bytecode_offset_structsize[k] == recordSize) {
                op += (k + 1) * bytecode_addstructflag;
                src2 = &bytecode_offset[k];
                break;
            }
    }
    ByteCodeInstruction* i = append(op);
    i->dst = dst;
    i->src1 = src1;
    i->fieldOffset = (int16_t)fieldOffset;
    i->src2 = src2;
    i->recordSize = (int16_t)recordSize;
    if (var) i->bound = var->count;
    return i;
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstructionStruct(int op, void* dst, void* src1, int* index, int recordSize,
                                                             Variable* var) {
    return CodeAddInstructionStruct(op, dst, src1, 0u, index, recordSize, var);
}

ByteCodeInstruction* ByteCodeBlock::CodeAddInstructionOffset(int op, void* index, int recordSize) {
    ByteCodeInstruction* i = append(op);
    i->src2 = index;
    i->recordSize = (int16_t)recordSize;
    return i;
}
