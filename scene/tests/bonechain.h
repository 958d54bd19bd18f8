// A bone tree for the scene tests that skin: one chain of nodes, identity palette and references.
#pragma once

#include "animation/bones/tree.h"

// A bone tree of `entries` nodes in one chain (ids 0 to entries - 1), identity palette.
inline CTree* BoneChain(int entries) {
    CTree* t = new CTree;
    t->MakeEmpty();
    CNode* parent = nullptr;
    for (int i = 0; i < entries; i++) {
        CNode* n = new CNode(parent, i);
        if (parent) parent->Add(n);
        else t->Root = n;
        parent = n;
    }
    t->Palette = new CMatrix[entries];
    t->Reference = new CMatrix[entries];
    for (int i = 0; i < entries; i++) {
        t->Palette[i].Id();
        t->Reference[i].Id();
    }
    return t;
}
