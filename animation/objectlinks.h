// The hierarchical links of objects as the skeleton editing tools read them: parents, children and
// the pivots stored for each child in the scene's link records.
#pragma once

#include "core/vector.h"

// The parent of object n: the parent of the last link record that lists n as a child; -1 when
// none does.
int Ancestor(int n);
// The last link record whose parent is n; -1 when n has no children.
int HasChilds(int n);
// The pivot stored for child under parent (the last one of the records of that parent that list
// it); (0, 0, 0) when there is none.
CVector Pivotfc(int parent, int child);
