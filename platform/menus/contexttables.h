// The context menus of the editor's view as constant tables in the menu bar's form (menutables.h):
// one root table per group of kinds, whose entries carry the kinds that show them (MenuEntry::kinds),
// so that the variants of a menu share their common entries and every nested submenu is written
// once. The object kinds share one sequence (the head, the object entries, each kind taking its
// own); kinds 178 and 547 share one; the six menus of the script editor share one. Main thread.
#pragma once

#include "platform/menus/menutables.h"

// One bit per kind that has a table; 0 for any other kind.
enum ContextKind : unsigned {
    K105 = 1u << 0, K311 = 1u << 1, K312 = 1u << 2, K313 = 1u << 3, K328 = 1u << 4, K329 = 1u << 5,
    K330 = 1u << 6, K331 = 1u << 7, K335 = 1u << 8, K3999 = 1u << 9, K59007 = 1u << 10, K178 = 1u << 11,
    K326 = 1u << 12, K547 = 1u << 13, K551 = 1u << 14, K15750 = 1u << 15, K59000 = 1u << 16, K59001 = 1u << 17,
    K59002 = 1u << 18, K59003 = 1u << 19, K59004 = 1u << 20, K59005 = 1u << 21, K59006 = 1u << 22,
};
unsigned ContextKindBit(int kind);

// The root table of a kind (its entries filtered by the kind's bit), null for a kind without one.
const MenuTable* ContextMenuTable(int kind);

// Every kind that has a table, in increasing order.
constexpr int CONTEXT_KINDS = 23;
extern const int CONTEXT_KIND_LIST[CONTEXT_KINDS];
