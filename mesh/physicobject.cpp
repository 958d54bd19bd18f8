#include "mesh/physicobject.h"

#include <vector>

CPhysicObject::CPhysicObject() {
    Local.Id();
    World.Id();
    Orientation.Id();
}

void CPhysicObject::FreePob(CPOB* pob) {
    // Deep trees of big meshes: walk with an explicit stack rather than one call per level.
    if (!pob) return;
    std::vector<CPOB*> stack;
    stack.push_back(pob);
    while (!stack.empty()) {
        CPOB* n = stack.back();
        stack.pop_back();
        if (n->child0) stack.push_back(n->child0);
        if (n->child1) stack.push_back(n->child1);
        if (n->child2) stack.push_back(n->child2);
        delete n;
    }
}
