// Checks of the skeleton editing tests: the temporary nodes of a world object form one tree, and
// its vertices are bound to existing nodes with weights in [0, 1].
#pragma once

#include "animation/bones/tree.h"
#include "editor/bones.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace bonecheck {

// Every node but node 0 has exactly one parent among the temporary nodes, node 0 none, and all
// are reached from node 0 without a cycle; ids are indices.
inline ::testing::AssertionResult OneTree(int n)
{
    const int N = TempNodeCount(n);
    if (N == 0) return ::testing::AssertionSuccess();
    std::vector<int> parents((size_t)N, 0);
    for (int i = 0; i < N; i++) {
        CNode* x = Scene.Nodes[n][i];
        if (!x || x->Id != i) return ::testing::AssertionFailure() << "node " << i << " id";
        std::set<CNode*> seen;
        for (int c = 0; c < x->NbSons; c++) {
            CNode* s = x->Sons[c];
            if (!s || s->Id < 0 || s->Id >= N || Scene.Nodes[n][s->Id] != s)
                return ::testing::AssertionFailure() << "node " << i << " has a child outside the list";
            if (!seen.insert(s).second) return ::testing::AssertionFailure() << "node " << i << " lists a child twice";
            parents[(size_t)s->Id]++;
        }
    }
    if (parents[0] != 0) return ::testing::AssertionFailure() << "node 0 has a parent";
    for (int i = 1; i < N; i++)
        if (parents[(size_t)i] != 1) return ::testing::AssertionFailure() << "node " << i << " has " << parents[(size_t)i] << " parents";
    std::vector<char> reached((size_t)N, 0);
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (reached[(size_t)i]) return ::testing::AssertionFailure() << "cycle at " << i;
        reached[(size_t)i] = 1;
        for (int c = 0; c < Scene.Nodes[n][i]->NbSons; c++) stack.push_back(Scene.Nodes[n][i]->Sons[c]->Id);
    }
    for (int i = 0; i < N; i++)
        if (!reached[(size_t)i]) return ::testing::AssertionFailure() << "node " << i << " not reached";
    return ::testing::AssertionSuccess();
}

// Every vertex's first two indices name a node; weights in [0, 1].
inline ::testing::AssertionResult Bound(int n, int nodes, bool sumToOne)
{
    CObject3D* o = Scene.WorldObjects[n];
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        // A single node leaves the second index naming none (-1).
        for (int j = 0; j < (nodes > 1 ? 2 : 1); j++)
            if (x.Index[j] >= nodes) return ::testing::AssertionFailure() << "vertex " << v << " index " << j << " = " << x.Index[j];
        float sum = 0;
        for (int j = 0; j < 4; j++) {
            if (!(x.Weights[j] >= -1e-6f && x.Weights[j] <= 1 + 1e-6f))
                return ::testing::AssertionFailure() << "vertex " << v << " weight " << x.Weights[j];
            sum += x.Weights[j];
        }
        if (sumToOne && std::fabs(sum - 1) > 1e-5f) return ::testing::AssertionFailure() << "vertex " << v << " sum " << sum;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace bonecheck
