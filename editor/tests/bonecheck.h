// Checks of the skeleton editing tests: the temporary nodes of a world object form one tree, its
// vertices are bound to existing nodes with weights in [0, 1], and the translation buttons move a
// tree node by inverse kinematics until its chain is stretched.
#pragma once

#include "animation/bones/tree.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Presses of the translation button code (257-259 X+ Y+ Z+, 513-515 X- Y- Z-, no modifier held) on
// node id of the current world object's tree, by the inverse kinematics of the node stage: at every
// press the node's posed pivot does not go back along the axis, every bone keeps its length within
// tol (relative, for bones longer than 1), and the nodes outside the subtree of the chain's highest
// turned joint stay; within presses presses the chain from that joint is stretched, the node as far
// from it as the chain's length to within 2 % (the solver skips turns of a thousandth of a radian
// or less, so a chain lying almost along the axis stops a little bent: up to 1.3 % short on the
// random trees). A node whose chain has no joint to turn moves nothing. The root's own transform and
// every node's scale and swing are reset first: the solver works in the root's frame without them,
// and the posed pivots are measured in that frame.
inline ::testing::AssertionResult PressesStretchTheChain(int id, unsigned code, int presses, float tol = 1e-4f)
{
    CTree* t = Scene.WorldTrees[Scene.CurrentWorldObject];
    const int N = t->NbNodes();
    for (int i = 0; i < N; i++)
        if (CNode* x = t->Node(i)) {
            x->Scale = vmake(1, 1, 1);
            x->Alteration = vmake(0, 0, 0);
        }
    t->Root->Quaternion.Id();
    t->Root->Euler = t->Root->Translation = vmake(0, 0, 0);
    auto posedAll = [&] {
        CMatrix I;
        I.Id();
        t->CalcMatrix(I, t->Root);
        std::vector<CVector> p((size_t)N, vmake(0, 0, 0));
        for (int i = 0; i < N; i++)
            if (CNode* x = t->Node(i)) p[(size_t)i] = vmulPoint(x->Pivot, t->Palette[i]);
        return p;
    };
    std::vector<CNode*> chain;
    for (CNode* x = t->Node(id); x; x = x->Father) chain.push_back(x);
    if (chain.empty() || chain.back() != t->Root) return ::testing::AssertionFailure() << "node " << id << " is not below the root";
    const int joints = (int)chain.size() - (t->Root->NbSons == 1 ? 3 : 2);
    // The subtree of the highest turned joint (the whole tree moves nothing without a joint).
    std::vector<char> moving((size_t)N, 0);
    if (joints >= 1) {
        std::vector<CNode*> stack{chain[(size_t)joints]};
        while (!stack.empty()) {
            CNode* x = stack.back();
            stack.pop_back();
            moving[(size_t)x->Id] = 1;
            for (int k = 0; k < x->NbSons; k++) stack.push_back(x->Sons[k]);
        }
    }
    const std::vector<CVector> start = posedAll();
    std::vector<float> lengths((size_t)N, 0);
    for (int i = 0; i < N; i++)
        if (CNode* x = t->Node(i); x && x->Father) lengths[(size_t)i] = vsub(start[(size_t)i], start[(size_t)x->Father->Id]).Norme();
    float reach = 0;
    for (int k = 0; k < joints; k++) reach += vsub(start[(size_t)chain[(size_t)k]->Id], start[(size_t)chain[(size_t)k + 1]->Id]).Norme();
    const int axis = (int)(code - (code >= 513 ? 513 : 257));
    const float sign = code >= 513 ? -1.0f : 1.0f;
    const CVector top = joints >= 1 ? start[(size_t)chain[(size_t)joints]->Id] : vmake(0, 0, 0);
    float last = (&start[(size_t)id].x)[axis] * sign;
    SELECTED_PIVOT = id;
    for (int press = 0; press < presses; press++) {
        command_wotree(code);
        const std::vector<CVector> now = posedAll();
        const float along = (&now[(size_t)id].x)[axis] * sign;
        if (along < last - tol * std::max(1.0f, reach)) return ::testing::AssertionFailure() << "press " << press << " went back " << last - along;
        last = along;
        for (int i = 0; i < N; i++) {
            CNode* x = t->Node(i);
            if (!x) continue;
            if (x->Father && std::fabs(vsub(now[(size_t)i], now[(size_t)x->Father->Id]).Norme() - lengths[(size_t)i]) >
                                 tol * std::max(1.0f, lengths[(size_t)i]))
                return ::testing::AssertionFailure() << "press " << press << " bone to node " << i << " changed its length from " << lengths[(size_t)i] << " by " << vsub(now[(size_t)i], now[(size_t)x->Father->Id]).Norme() - lengths[(size_t)i];
            if (!moving[(size_t)i] && vsub(now[(size_t)i], start[(size_t)i]).Norme() > 1e-6f * std::max(1.0f, start[(size_t)i].Norme()))
                return ::testing::AssertionFailure() << "press " << press << " moved node " << i << " outside the chain";
        }
        if (joints < 1) return ::testing::AssertionSuccess();
        if (vsub(now[(size_t)id], top).Norme() >= reach * 0.98f) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not stretched after " << presses << " presses: " << vsub(posedAll()[(size_t)id], top).Norme()
                                         << " of " << reach;
}

}  // namespace bonecheck
