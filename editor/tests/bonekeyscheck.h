// The fixture of the key and animation tests of the bone panels: one world object (a strip of
// vertices bound to the nodes) with a bone tree of given parents, names and pivots, random keys
// from a seed, and snapshots of every key slot to compare byte for byte or within a tolerance.
#pragma once

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/tests/column.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace bonekeyscheck {

inline std::vector<std::string>& Messages()
{
    static std::vector<std::string> m;
    return m;
}
inline void Keep(const char* text) { Messages().push_back(text); }

// A tree of parents[i] (-1 the root, node 0), node i at pivots[i] (default (i, 0, 0)) and named
// names[i] (default "node<i>").
inline CTree* MakeTree(const std::vector<int>& parents, const std::vector<std::string>& names = {},
                       const std::vector<CVector>& pivots = {})
{
    CTree* t = new CTree;
    t->MakeEmpty();
    const int N = (int)parents.size();
    std::vector<CNode*> nodes;
    for (int i = 0; i < N; i++) {
        CNode* p = parents[(size_t)i] >= 0 ? nodes[(size_t)parents[(size_t)i]] : nullptr;
        nodes.push_back(new CNode(p, i));
        if (p) p->Add(nodes.back());
        nodes.back()->Pivot = i < (int)pivots.size() ? pivots[(size_t)i] : vmake((float)i, 0, 0);
        if (i < (int)names.size()) std::snprintf(nodes.back()->Name, NODE_NAME, "%s", names[(size_t)i].c_str());
    }
    t->Root = nodes[0];
    t->Palette = new CMatrix[(size_t)N];
    t->Reference = new CMatrix[(size_t)N];
    for (int i = 0; i < N; i++) t->Palette[i].Id(), t->Reference[i].Id();
    return t;
}

// A chain of n nodes along x.
inline CTree* Chain(int n)
{
    std::vector<int> parents;
    for (int i = 0; i < n; i++) parents.push_back(i - 1);
    return MakeTree(parents);
}

// Random parents for n nodes (node i under one of 0 .. i - 1).
inline std::vector<int> RandomParents(std::mt19937& rng, int n)
{
    std::vector<int> p{-1};
    for (int i = 1; i < n; i++) p.push_back((int)(rng() % (unsigned)i));
    return p;
}

// Every key slot and the current pose of every node random: unit quaternions, Euler angles within
// 60 degrees, translations within 1, scales within 0.5 .. 1.5.
inline void RandomKeys(CTree* t, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1, 1);
    auto q = [&] {
        CQuaternion r;
        r.Init(u(rng), u(rng), u(rng), u(rng));
        if (r.Norme() < 1e-3f) r.Id();
        r.Normalise();
        return r;
    };
    for (int i = 0; i < t->NbNodes(); i++) {
        CNode* n = t->Node(i);
        if (!n) continue;
        for (int k = 0; k < NODE_KEYS; k++) {
            n->KeyQuaternion[k] = q();
            n->KeyEuler[k] = vmake(60 * u(rng), 60 * u(rng), 60 * u(rng));
            n->KeyTranslation[k] = vmake(u(rng), u(rng), u(rng));
            n->KeyScale[k] = vmake(1 + 0.5f * u(rng), 1 + 0.5f * u(rng), 1 + 0.5f * u(rng));
        }
        n->Quaternion = q();
        n->Euler = vmake(60 * u(rng), 60 * u(rng), 60 * u(rng));
        n->Translation = vmake(u(rng), u(rng), u(rng));
    }
}

// The key slots of every node, by node id.
struct Slots {
    std::vector<CQuaternion> q;
    std::vector<CVector> e, t, s;
    int N = 0;
};
inline Slots Snapshot(CTree* t)
{
    Slots s;
    s.N = t->NbNodes();
    for (int i = 0; i < s.N; i++) {
        CNode* n = t->Node(i);
        for (int k = 0; k < NODE_KEYS; k++) {
            s.q.push_back(n->KeyQuaternion[k]);
            s.e.push_back(n->KeyEuler[k]);
            s.t.push_back(n->KeyTranslation[k]);
            s.s.push_back(n->KeyScale[k]);
        }
    }
    return s;
}
inline size_t At(int node, int key) { return (size_t)node * NODE_KEYS + (size_t)key; }

inline bool Same(const CVector& a, const CVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool Same(const CQuaternion& a, const CQuaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The slots of node `node` (every node for -1) whose keys lie outside [first, last], and every slot
// of the other nodes, are byte for byte those of before; with `only` the other nodes are not read.
inline ::testing::AssertionResult UnchangedOutside(const Slots& before, const Slots& now, int first, int last, int node = -1,
                                                   bool only = false)
{
    for (int i = 0; i < before.N; i++)
        for (int k = 0; k < NODE_KEYS; k++) {
            if (only && i != node) continue;
            const bool inside = k >= first && k <= last && (node < 0 || node == i);
            if (inside) continue;
            const size_t a = At(i, k);
            if (!Same(before.q[a], now.q[a]) || !Same(before.e[a], now.e[a]) || !Same(before.t[a], now.t[a]) ||
                !Same(before.s[a], now.s[a]))
                return ::testing::AssertionFailure() << "node " << i << " key " << k << " changed";
        }
    return ::testing::AssertionSuccess();
}

// The same against the tree's slots now.
inline ::testing::AssertionResult UnchangedOutside(const Slots& before, CTree* t, int first, int last, int node = -1,
                                                   bool only = false)
{
    return UnchangedOutside(before, Snapshot(t), first, last, node, only);
}

// Every slot (rotation, Euler angles and translation; scales too with `scales`) within tol.
inline ::testing::AssertionResult Near(const Slots& a, const Slots& b, float tol, bool scales = true, int lastKey = NODE_KEYS - 1)
{
    auto v = [&](const CVector& x, const CVector& y) {
        return std::fabs(x.x - y.x) <= tol && std::fabs(x.y - y.y) <= tol && std::fabs(x.z - y.z) <= tol;
    };
    for (int i = 0; i < a.N; i++)
        for (int k = 0; k <= lastKey; k++) {
            const size_t at = At(i, k);
            const CQuaternion &p = a.q[at], &q = b.q[at];
            if (std::fabs(p.w - q.w) > tol || std::fabs(p.x - q.x) > tol || std::fabs(p.y - q.y) > tol || std::fabs(p.z - q.z) > tol)
                return ::testing::AssertionFailure() << "node " << i << " key " << k << " rotation";
            if (!v(a.e[at], b.e[at])) return ::testing::AssertionFailure() << "node " << i << " key " << k << " Euler angles";
            if (!v(a.t[at], b.t[at])) return ::testing::AssertionFailure() << "node " << i << " key " << k << " translation";
            if (scales && !v(a.s[at], b.s[at])) return ::testing::AssertionFailure() << "node " << i << " key " << k << " scale";
        }
    return ::testing::AssertionSuccess();
}

// The scene emptied, the bone state and the keys of the frame reset, and no panel column (the key
// commands read the key range and the values of "Bones Edit" from the column where it exists).
inline void ClearBones()
{
    column::None();
    ZOR& z = Scene;
    for (int i = 0; i < SCENE_OBJECTS && i < z.NbWorldObjects + 2; i++) {
        for (int k = 0; k < TEMP_NODES_MAX; k++) {
            delete z.Nodes[i][k];
            z.Nodes[i][k] = nullptr;
        }
        z.NbNodes[i] = 0;
        DeleteSceneTree(z.WorldTrees[i]);
        if (z.WorldObjects[i]) DeleteSceneMesh(z.WorldObjects[i]);
    }
    z.NbWorldObjects = 0;
    z.CurrentWorldObject = z.PreviousWorldObject = -1;
    z.FaceSelectionMode = z.VertexSelection = 0;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    SELECTED_TEMP_NODE = SELECTED_PIVOT = PREV_SELECTED_PIVOT = -1;
    KEYFRAMER_KEYNUM = START_KEY_MINIPLAY = END_KEY_MINIPLAY = 0;
    MINIPLAY = 0;
    BonesEditMiniPlayToggle = 0;
    BonesPropsValues[0] = 90, BonesPropsValues[1] = 24, BonesPropsValues[2] = 10;
    command_act = -1;
    std::memset(TabKeys, 0, sizeof TabKeys);
    Bouton[0] = 0;
    Messages().clear();
}

// A world object of one vertex per node (vertex i at node i's pivot, bound to it with weight 1)
// holding the tree, made current.
inline int WorldWithTree(CTree* t)
{
    const int N = t->NbNodes();
    CObject3D* o = new CObject3D;
    o->Init(N, 0);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)N);
    for (int i = 0; i < N; i++) {
        o->Vertices[i].Stok = t->Node(i) ? t->Node(i)->Pivot : vmake(0, 0, 0);
        o->Vertices[i].Index[0] = (unsigned short)i;
        o->Vertices[i].Weights[0] = 1;
    }
    o->Coo = o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "skin");
    ZOR& z = Scene;
    const int n = z.NbWorldObjects++;
    z.WorldObjects[n] = o;
    z.WorldTrees[n] = t;
    z.CurrentWorldObject = n;
    return n;
}

class BoneKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = POK_INFO;
        ClearBones();
        POK_INFO = Keep;
    }
    void TearDown() override
    {
        ClearBones();
        POK_INFO = saved;
    }
    std::vector<std::string>& messages() { return Messages(); }
    void (*saved)(const char*) = nullptr;
};

}  // namespace bonekeyscheck
