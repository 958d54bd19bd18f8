// The bone trees of the scripts' physics tests, shapes the editor's tools do not make: a tree of
// nodes at the given pivots, parent[i] node i's parent (-1 for the root, node 0), ids[i] its id
// (i when empty). The palette holds one entry per id up to the highest.
#pragma once

#include "animation/bones/tree.h"

#include <algorithm>
#include <vector>

inline CTree* BoneTree(const std::vector<CVector>& pivots, const std::vector<int>& parent, std::vector<int> ids = {}) {
    if (ids.empty())
        for (size_t i = 0; i < pivots.size(); i++) ids.push_back((int)i);
    CTree* t = new CTree;
    t->MakeEmpty();
    std::vector<CNode*> nodes;
    int top = 0;
    for (size_t i = 0; i < pivots.size(); i++) {
        CNode* n = new CNode(parent[i] >= 0 ? nodes[(size_t)parent[i]] : nullptr, ids[i]);
        n->Pivot = pivots[i];
        if (parent[i] >= 0) nodes[(size_t)parent[i]]->Add(n);
        else t->Root = n;
        nodes.push_back(n);
        top = std::max(top, ids[i]);
    }
    t->Palette = new CMatrix[(size_t)top + 1];
    t->Reference = new CMatrix[(size_t)top + 1];
    for (int i = 0; i <= top; i++) {
        t->Palette[i].Id();
        t->Reference[i].Id();
    }
    return t;
}
