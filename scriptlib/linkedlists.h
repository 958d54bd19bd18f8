// The scripts' linked-list arrays: 128 slots, each an array of lists of 32-bit integers that grow
// at their end, and the file of all 128 slots (int32 128, then per slot its list count and per
// list its value count and values). Slot numbers outside 0 to 127, lengths below 0 or past
// LINKED_LIST_MAX_LISTS and variable numbers past the tables answer -1 without effect; a file's
// counts are checked against what is left of it (reading stops, -1). Emptied at every script start
// and stop (FreeAllLinkedList). Main thread.
#pragma once

#include <cstdint>
#include <vector>

class Variable;

constexpr int LINKED_LIST_SLOTS = 128;
constexpr int LINKED_LIST_MAX_LISTS = 1 << 20;

// A slot: its lists (none while empty).
struct LinkedListSlot {
    std::vector<std::vector<int32_t>> lists;
};
extern LinkedListSlot LinkedLists[LINKED_LIST_SLOTS];

// Frees every list of the 128 slots.
void FreeAllLinkedList();

int script_alloc_linked_list_array(Variable* a);    // allocateLinkedListArray(slot, len): the old lists freed
int script_free_linked_list_array(Variable* a);
int script_clear_linked_list_array(Variable* a);
int script_add_linked_list_array(Variable* a);
int script_get_linked_list_array(Variable* a);      // past the end: the last value; empty: 0
int script_getpos_linked_list_array(Variable* a);
int script_del_linked_list_array(Variable* a);      // -1 always
int script_delndx_linked_list_array(Variable* a);   // -1 always
int script_len_linked_list_array(Variable* a);
int script_dump_linked_list_array(Variable* a);     // into an int array named by text
int script_dump_linked_list_array2(Variable* a);    // from an element
int script_dump_linked_list_array_p(Variable* a);   // the array by variable number
int script_dump_linked_list_array2_p(Variable* a);
int script_file_write_linked_list(Variable* a);     // bytes written, or -1
int script_file_read_linked_list(Variable* a);      // 0, or -1
