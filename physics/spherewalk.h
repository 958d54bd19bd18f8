// Walks of sphere trees on explicit stacks: a tree read from a file may be a chain tens of
// thousands of nodes deep, which a recursive walk would follow onto the end of the thread's stack.
#pragma once

#include "mesh/spheretree.h"

#include <vector>

// A stack whose first 64 entries need no allocation.
template <class T>
class WalkStack {
public:
    void push(const T& v)
    {
        if (n < SMALL) small[n] = v;
        else big.push_back(v);
        n++;
    }
    bool pop(T& v)
    {
        if (n == 0) return false;
        n--;
        if (n < SMALL) {
            v = small[n];
        } else {
            v = big.back();
            big.pop_back();
        }
        return true;
    }

private:
    static constexpr int SMALL = 64;
    T small[SMALL];
    std::vector<T> big;
    int n = 0;
};

// Depth first from node `root`, children in their order (the order a recursive walk takes):
// a node for which isFinal(node) holds is tested with leaf(k, node), whose non-zero answers make
// the result 1; any other node is descended when bound(k, node) holds. Child numbers outside the
// tree are skipped; a root outside it gives 0.
template <class Final, class Leaf, class Bound>
int WalkSphereTree(const CSphereTree* t, int root, Final isFinal, Leaf leaf, Bound bound)
{
    if (!t || root < 0 || root >= t->nNodes) return 0;
    WalkStack<int> stack;
    stack.push(root);
    int hit = 0;
    for (int k; stack.pop(k);) {
        const CSphereTreeNode& node = t->nodes[k];
        if (isFinal(node)) {
            if (leaf(k, node)) hit = 1;
            continue;
        }
        if (!bound(k, node)) continue;
        for (int c = 2; c >= 0; c--)
            if (node.child[c] >= 0 && node.child[c] < t->nNodes) stack.push(node.child[c]);
    }
    return hit;
}
