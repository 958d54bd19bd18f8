#include "scriptlib/hashmap.h"

int HashMap(Variable*, int, int, int, int, int, int, int, int) { return -1; }
