/*
 * Checks how instruction blocks are built and flattened, without compiling a script. Instructions
 * are first appended to a block's list, then Set() turns that list into the code array, and the
 * tests look at both stages. Appending can also read an operand at once, take a bound from a
 * variable or swap in an offset register found in global tables. Those tables are shared state, so
 * the last test fills them itself and clears the index pointers before it ends.
 */
#include <gtest/gtest.h>

#include "script/bytecode.h"
#include "script/variable.h"

GTEST_TEST(ByteCodeBlock, ListsFlattenOnce) {
    ByteCodeBlock empty(nullptr);
    empty.Set();
    EXPECT_EQ(empty.codeCount, 0);

    float a = 1, b = 2;
    ByteCodeBlock blk(nullptr);
    ByteCodeInstruction* i = blk.CodeAddInstruction(BC_ADD_FFF, &a, &a, (void*)&b);
    EXPECT_EQ(i->bound, BC_NO_BOUND);
    EXPECT_EQ(blk.count, 1u);
    EXPECT_EQ(blk.cachedIndex, -1);
    blk.Set();
    EXPECT_EQ(blk.codeCount, 1);
    EXPECT_EQ(blk.code[0].opcode, (uint32_t)BC_ADD_FFF);
    EXPECT_EQ(blk.first, nullptr);
    blk.CodeAddInstruction(BC_MOV_FF, &a, &b);
    blk.Set();  // the flattened code stays; the new list is dropped
    EXPECT_EQ(blk.codeCount, 1);
    EXPECT_EQ(blk.count, 0u);

    ByteCodeBlock two(nullptr), none(nullptr);
    two.CodeAddInstruction(BC_MOV_FF, &a, &b);
    two.CodeAddInstruction(BC_MOV_II, &a, &b);
    ByteCodeBlock run(nullptr);
    // Adding an empty block changes nothing. Adding the same block twice copies its two
    // instructions twice and leaves the source at 2, so code[3] is the second instruction of the
    // second copy.
    run.Add(&none);
    EXPECT_EQ(run.count, 0u);
    run.Add(&two);
    run.Add(&two);
    EXPECT_EQ(run.count, 4u);
    EXPECT_EQ(two.count, 2u);
    run.Set();
    EXPECT_EQ(run.code[3].opcode, (uint32_t)BC_MOV_II);
}

GTEST_TEST(ByteCodeBlock, AppendsReadWhatTheyMust) {
    int storage[4];
    int* ptr = storage;
    int k = 7, index = 0;
    float fk = 2.5f;
    ByteCodeBlock blk(nullptr);
    // element stores address the storage read now; constant compares and sets take the value now
    ByteCodeInstruction* st = blk.CodeAddInstruction(BC_STELEM_II, &ptr, &index, (void*)&k);
    EXPECT_EQ(st->dst, (void*)storage);
    ByteCodeInstruction* cmp = blk.CodeAddInstruction(BC_GTK_II, &k, &k, (void*)&k);
    EXPECT_EQ(cmp->imm.i, 7);
    ByteCodeInstruction* set = blk.CodeAddInstruction(BC_SETK_FF, &fk, &fk);
    EXPECT_EQ(set->imm.f, 2.5f);
    k = 9;
    EXPECT_EQ(cmp->imm.i, 7);

    Variable v;
    struct {
        // The last column is the expected bound: 4 with a dim2 of 3 gives 12, a dim2 of 0 or 1
        // leaves the length of 10 as it is, and a length of -1 gives no bound.
        int length, dim2, bound;
    } bounds[] = {{-1, 0, BC_NO_BOUND}, {10, 0, 10}, {10, 1, 10}, {4, 3, 12}};
    for (auto& b : bounds) {
        v.length = b.length;
        v.dim2 = b.dim2;
        EXPECT_EQ(ByteCodeBound(&v), b.bound);
        EXPECT_EQ(blk.CodeAddInstruction2(BC_LDELEM_II, &k, storage, (void*)&index, &v)->bound, b.bound);
    }
}

GTEST_TEST(ByteCodeBlock, OffsetRegistersPickTheHighestMatch) {
    int index = 0, other = 0;
    for (int r = 0; r < 4; r++) {
        bytecode_offset_structndx[r] = nullptr;
        bytecode_offset_structsize[r] = 0;
    }
    // Registers 1 and 3 hold the same index and record size, so both match and the test can tell
    // which one is preferred.
    bytecode_offset_structndx[1] = &index;
    bytecode_offset_structsize[1] = 5;
    bytecode_offset_structndx[3] = &index;
    bytecode_offset_structsize[3] = 5;
    float dst, src;
    Variable v;
    v.count = 6;
    ByteCodeBlock blk(nullptr);
    ByteCodeInstruction* i = blk.CodeAddInstructionStruct(BC_LDREC_FF, &dst, &src, 2u, &index, 5, &v);
    EXPECT_EQ(i->opcode, (uint32_t)(BC_LDREC_FF + 56));
    EXPECT_EQ(i->src2, (void*)&bytecode_offset[3]);
    EXPECT_EQ(i->bound, 6);
    EXPECT_EQ(i->fieldOffset, 2);
    i = blk.CodeAddInstructionStruct(BC_LDREC_FF, &dst, &src, 2u, &other, 5, &v);
    EXPECT_EQ(i->opcode, (uint32_t)BC_LDREC_FF);
    i = blk.CodeAddInstructionStruct(BC_LDFIELD_FF, &dst, &src, 2u, &index, 5, nullptr);
    EXPECT_EQ(i->opcode, (uint32_t)BC_LDFIELD_FF);  // below 138: no register
    // index is a local variable, so its address must not stay in the global table after the test.
    for (int r = 0; r < 4; r++) bytecode_offset_structndx[r] = nullptr;
}
