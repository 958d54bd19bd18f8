// The span of a skin's bones over its tree (io/skinspan.h).
#include "io/skinspan.h"

#include "animation/bones/tree.h"

std::vector<char> SkinSpan(const CNode* root, const std::vector<char>& followed) {
    const size_t B = followed.size();
    std::vector<char> below(B, 0), span(B, 0);
    auto id = [&](const CNode* n) { return n && n->Id >= 0 && (size_t)n->Id < B ? (size_t)n->Id : B; };
    if (id(root) >= B) return span;
    // Every node once, from the root down (at most B of them: a damaged tree that holds a node
    // twice ends there); then each node after the nodes below it: whether a vertex follows it or
    // one below it.
    std::vector<const CNode*> order, todo = {root};
    std::vector<char> seen(B, 0);
    while (!todo.empty()) {
        const CNode* n = todo.back();
        todo.pop_back();
        const size_t i = id(n);
        if (i >= B || seen[i]) continue;
        seen[i] = 1;
        order.push_back(n);
        for (int c = 0; c < n->NbSons; c++) todo.push_back(n->Sons[c]);
    }
    for (size_t k = order.size(); k-- > 0;) {
        const CNode* n = order[k];
        bool held = followed[id(n)] != 0;
        for (int c = 0; c < n->NbSons && !held; c++) {
            const size_t j = id(n->Sons[c]);
            held = j < B && below[j];
        }
        below[id(n)] = held;
    }
    // The topmost: down from the root while no vertex follows the node and one child alone leads
    // to those that vertices follow.
    const CNode* top = root;
    for (size_t steps = 0; steps < B; steps++) {
        const size_t i = id(top);
        if (!below[i] || followed[i]) break;
        const CNode* only = nullptr;
        int leading = 0;
        for (int c = 0; c < top->NbSons; c++) {
            const size_t j = id(top->Sons[c]);
            if (j < B && below[j]) {
                only = top->Sons[c];
                leading++;
            }
        }
        if (leading != 1) break;
        top = only;
    }
    if (!below[id(top)]) return span;
    todo = {top};
    while (!todo.empty()) {
        const CNode* n = todo.back();
        todo.pop_back();
        const size_t i = id(n);
        if (i >= B || !below[i] || span[i]) continue;
        span[i] = 1;
        for (int c = 0; c < n->NbSons; c++) todo.push_back(n->Sons[c]);
    }
    // The branching node above the chains, which no vertex follows, is no bone.
    if (!followed[id(top)]) span[id(top)] = 0;
    return span;
}
