// The scripts' linked-list arrays.
#include "scriptlib/linkedlists.h"

#include <cstdio>
#include <string>

#include "core/framestate.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_files.h"

// Holds a fixed table of slots, where a slot is an array of integer lists, and lets scripts grow,
// search, copy, save and reload them. Built-ins that work on one list go through listOf, which
// turns a[0] and a[1] into a pointer or reports the bad index. That pointer leads into the slot's
// own vector, so it must not be kept past a call that allocates, frees or reloads the slot. The
// save and load pair treats the whole table as one image in a script file.
LinkedListSlot LinkedLists[LINKED_LIST_SLOTS];

void FreeAllLinkedList()
{
    // Swapping with an empty temporary hands the old storage to the temporary, which releases it
    // at the end of the statement; clear() would keep the capacity.
    for (LinkedListSlot& s : LinkedLists) std::vector<std::vector<int32_t>>().swap(s.lists);
}

namespace {

LinkedListSlot* slotOf(int n) { return n >= 0 && n < LINKED_LIST_SLOTS ? &LinkedLists[n] : nullptr; }

// The list (slot, index), or null after the index check: in debug mode the index error is
// raised ("Error indices [N]").
std::vector<int32_t>* listOf(Variable* a, const char* fn)
{
    // A bad slot number ends in the same error as a bad index, and the message quotes a[1] in both
    // cases.
    LinkedListSlot* s = slotOf(a[0].intValue);
    const int index = a[1].intValue;
    if (s && index >= 0 && index < (int)s->lists.size()) return &s->lists[(size_t)index];
    if (SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG) {
        char grr[64];
        snprintf(grr, sizeof grr, "%s [%d]", "Error indices", index);
        ScriptRuntimeError(fn, grr);
        return nullptr;
    }
    return nullptr;
}

// Copies a list into an int array from element ofs, never past its end; the list's length.
int dump(Variable* a, const char* fn, Variable* v, int ofs)
{
    // Without a usable int array nothing is copied and no error is raised; the answer is still the
    // list's length, or 0 when the slot or index is out of range.
    if (!v || v->type != VAR_INT_ARRAY || !v->intData) {
        LinkedListSlot* s = slotOf(a[0].intValue);
        const int index = a[1].intValue;
        return s && index >= 0 && index < (int)s->lists.size() ? (int)s->lists[(size_t)index].size() : 0;
    }
    std::vector<int32_t>* l = listOf(a, fn);
    if (!l) return SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG ? -1 : 0;
    // A second dimension multiplies the room: length 4 and dim2 3 give 12 elements. With ofs 10
    // and a list of five values, two are copied and the result is still 5. The 64-bit sums keep a
    // large ofs from wrapping, and a negative ofs copies nothing.
    const int64_t room = (int64_t)v->length * (v->dim2 > 0 ? v->dim2 : 1);
    for (size_t i = 0; ofs >= 0 && (int64_t)ofs + (int64_t)i < room && i < l->size(); i++) v->intData[ofs + i] = (*l)[i];
    return (int)l->size();
}

// One number covers both tables: below 32768 it is a local of the running function, from there up
// a global, so 5 is local 5 and 32770 is global 2. Null when no function runs or the number lies
// past its table.
Variable* numbered(int var)
{
    Fonction* f = function_in_execution;
    if (!f || var < 0) return nullptr;
    if (var < 32768) return var < f->nbLocals && f->locals ? &f->locals[var] : nullptr;
    var -= 32768;
    return var < f->nbGlobals && f->globals ? &f->globals[var] : nullptr;
}

// The answer after a failed index check: -1 in debug mode (the error raised), else silent.
int failed(int silent) { return SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG ? -1 : silent; }

}  // namespace

int script_alloc_linked_list_array(Variable* a)
{
    LinkedListSlot* s = slotOf(a[0].intValue);
    const int len = a[1].intValue;
    // Refused before the swap, so the slot keeps its old lists; a length of 0 is accepted and
    // empties it.
    if (!s || len < 0 || len > LINKED_LIST_MAX_LISTS) return -1;
    std::vector<std::vector<int32_t>>(len).swap(s->lists);
    return 0;
}

int script_free_linked_list_array(Variable* a)
{
    LinkedListSlot* s = slotOf(a[0].intValue);
    if (!s) return -1;
    std::vector<std::vector<int32_t>>().swap(s->lists);
    return 0;
}

int script_clear_linked_list_array(Variable* a)
{
    std::vector<int32_t>* l = listOf(a, "clearLinkedListArray");
    if (!l) return failed(0);
    // The values go but the list stays, so the slot's list count and the other indices do not
    // change.
    std::vector<int32_t>().swap(*l);
    return 0;
}

int script_add_linked_list_array(Variable* a)
{
    std::vector<int32_t>* l = listOf(a, "addLinkedListArray");
    if (!l) return failed(0);
    l->push_back(a[2].intValue);
    return 0;
}

int script_get_linked_list_array(Variable* a)
{
    std::vector<int32_t>* l = listOf(a, "getLinkedListArray");
    if (!l) return failed(0);
    if (l->empty()) return 0;
    const int pos = a[2].intValue;
    // With the list 5, 7, 9, position 1 gives 7, position 8 gives 9 and position -2 gives 5.
    if (pos <= 0) return l->front();
    return (size_t)pos < l->size() ? (*l)[(size_t)pos] : l->back();
}

int script_getpos_linked_list_array(Variable* a)
{
    std::vector<int32_t>* l = listOf(a, "getposLinkedListArray");
    if (!l) return -1;
    // The first match wins when a value is repeated.
    for (size_t i = 0; i < l->size(); i++)
        if ((*l)[i] == a[2].intValue) return (int)i;
    return -1;
}

int script_del_linked_list_array(Variable* a)
{
    std::vector<int32_t>* l = listOf(a, "delLinkedListArray");
    if (!l) return -1;
    for (size_t i = 0; i < l->size(); i++)
        if ((*l)[i] == a[2].intValue) {
            // One occurrence goes, the first; the values after it move down by one index.
            l->erase(l->begin() + (long)i);
            break;
        }
    return -1;
}

int script_delndx_linked_list_array(Variable* a)
{
    std::vector<int32_t>* l = listOf(a, "delindexLinkedListArray");
    if (!l || l->empty()) return -1;
    const int pos = a[2].intValue;
    // Position 0 or below removes the first value. Unlike getLinkedListArray, a position past the
    // end does not fall back on the last value but removes nothing.
    if (pos <= 0) l->erase(l->begin());
    else if ((size_t)pos < l->size()) l->erase(l->begin() + pos);
    return -1;
}

int script_len_linked_list_array(Variable* a)
{
    std::vector<int32_t>* l = listOf(a, "lengthLinkedListArray");
    if (!l) return failed(0);
    return (int)l->size();
}

int script_dump_linked_list_array(Variable* a)
{
    Fonction* f = function_in_execution;
    return dump(a, "dumpLinkedListArray", f && a[2].text ? f->QuelleVar(a[2].text) : nullptr, 0);
}

int script_dump_linked_list_array2(Variable* a)
{
    Fonction* f = function_in_execution;
    return dump(a, "dumpOffsetLinkedListArray", f && a[2].text ? f->QuelleVar(a[2].text) : nullptr, a[3].intValue);
}

int script_dump_linked_list_array_p(Variable* a)
{
    // A negative number answers 0 before the list is looked up, so it raises no index error.
    if (a[2].intValue < 0) return 0;
    Variable* v = numbered(a[2].intValue);
    if (!v) return -1;
    return dump(a, "dumpLinkedListArrayPtr", v, 0);
}

int script_dump_linked_list_array2_p(Variable* a)
{
    if (a[2].intValue < 0) return 0;
    Variable* v = numbered(a[2].intValue);
    if (!v) return -1;
    return dump(a, "dumpOffsetLinkedListArrayPtr", v, a[3].intValue);
}

int script_file_write_linked_list(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return ScriptRuntimeError("fileWriteLinkedLists", "Problem accessing file.");
    std::string s;
    auto put = [&s](int32_t v) { s.append((const char*)&v, 4); };
    // The image is built in memory and written in one call, with integers in the machine's own
    // byte order. With all slots empty it is 4 + 128 * 4 = 516 bytes; one list of three values
    // adds 4 + 12, making 532.
    put(LINKED_LIST_SLOTS);
    for (const LinkedListSlot& slot : LinkedLists) {
        put((int32_t)slot.lists.size());
        for (const std::vector<int32_t>& l : slot.lists) {
            put((int32_t)l.size());
            if (!l.empty()) s.append((const char*)l.data(), l.size() * 4);
        }
    }
    if (s.size() > 0x7fffffff || !WARPfwrite(s.data(), (long)s.size(), f)) return -1;
    return (int)s.size();
}

int script_file_read_linked_list(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return ScriptRuntimeError("fileReadLinkedLists", "Problem accessing file.");
    // Counts are checked against the bytes left: a list or value count past them stops the read.
    long left = f->size - WARPftell(f);
    auto get = [&](int32_t* v) {
        if (left < 4) return false;
        WARPfread(v, 1, 4, f);
        left -= 4;
        return true;
    };
    int32_t slots;
    if (!get(&slots) || slots < 0) return -1;
    if (slots > LINKED_LIST_SLOTS) slots = LINKED_LIST_SLOTS;  // the rest cannot be held: read what fits
    for (int32_t k = 0; k < slots; k++) {
        int32_t count;
        // A list takes at least 4 bytes for its own count, so with 20 bytes left a count above 5
        // cannot be true. Testing before the vector is built keeps a damaged count from asking for
        // a huge allocation. On this exit the slot keeps its old lists, while the slots before it
        // already hold the new ones.
        if (!get(&count) || count < 0 || (long)count > left / 4) return -1;
        std::vector<std::vector<int32_t>> lists((size_t)count);
        for (std::vector<int32_t>& l : lists) {
            int32_t n;
            if (!get(&n) || n < 0 || (long)n > left / 4) {
                // The lists read so far are kept; this one and those after it exist but are empty.
                LinkedLists[k].lists.swap(lists);
                return -1;
            }
            l.resize((size_t)n);
            if (n) WARPfread(l.data(), 4, n, f);
            left -= 4L * n;
        }
        // Slots past the file's count are not reached and keep the lists they had.
        LinkedLists[k].lists.swap(lists);
    }
    return 0;
}
