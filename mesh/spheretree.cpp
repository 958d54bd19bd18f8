#include "mesh/spheretree.h"

#include <cstdlib>

void CSphereTree::Free() {
    nNodes = 0;
    std::free(nodes);
    nodes = nullptr;
}
