// Node matrices of linked bone trees, and the scripts' built-ins that pose a world object's tree.
#include "scriptlib/deformables.h"

#include "animation/bones/inversecinematic.h"
#include "animation/bones/keys.h"
#include "animation/bones/tree.h"
#include "core/random.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"
#include "script/runtime_error.h"
#include "scene/deformabletrees.h"
#include "scene/zor.h"
#include "scriptlib/physics_deformables.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/physics_internal.h"

using namespace physicsbuiltins;

namespace {

// Turns bone trees into palette matrices, either from the physics bodies of a linked deformable or
// from the tree's own pose, and gives scripts calls that change that pose. MappingWOTree serves
// Scene and recursMappingTree the scene in ActualScene; body-driven mapping ends in mapNode, which
// combines pivot, deformable rotation and body matrix node by node. Calls that edit nodes share
// treeArg for the object check, with fromNode or oneNode handing the chosen nodes to a small
// function. Visited flags live in the tree itself, so a walk depends on their state at its start.
int treeCount(CTree* t) {
    if (!t || !t->Root) return 0;
    int count = 0;
    t->GetNbEntries(t->Root, &count);
    return count;
}

// The deformable whose table entry tree wo's link names, -1 none.
int deformableOf(const ZOR& z, int wo) {
    // The link must hold both ways: an index whose DeformableWO entry names another object is
    // treated as none, so an outdated link can't bring in that object's bodies.
    const int d = z.WODeformable[wo];
    if (d < 0 || d >= z.DeformableCount || z.DeformableWO[d] != wo) return -1;
    return d;
}

void mapNode(ZOR& z, int d, CTree* tree, CNode* node, const CMatrix& R, int count) {
    // The flag is set before the sons are visited, so a node reachable by two paths, or through a
    // loop, is mapped once.
    if (!node || node->Id < 0 || node->Id >= TREE_VISITED || tree->Visited[node->Id]) return;
    tree->Visited[node->Id] = 1;
    // BodyOffset counts from the deformable's first body: first 40 and offset 3 give body 43, used
    // only while 43 is below end.
    const int b = z.DeformableAdded[d].first + node->BodyOffset;
    const CPhysicObject* B = node->BodyOffset >= 0 && b >= 0 && b < z.DeformableAdded[d].end && b < SCENE_OBJECTS
                                 ? z.AddedPhysicBodies[b]
                                 : nullptr;
    // A node without a body keeps its old palette entry, yet the walk still goes on to its sons.
    if (B && node->Id < count) {
        CMatrix T;
        T.Id();
        // Moves the pivot to the origin first, so that R turns the node about its pivot before the
        // body's matrix places it; another order would swing it around the origin.
        T.Translation(-node->Pivot.x, -node->Pivot.y, -node->Pivot.z);
        tree->Palette[node->Id] = T * R * B->ActualMatrix();
    }
    for (int i = 0; i < node->NbSons && i < NODE_SONS; i++) {
        CNode* c = node->Sons[i];
        if (c && c->Id >= 0 && c->Id < TREE_VISITED && !tree->Visited[c->Id]) mapNode(z, d, tree, c, R, count);
    }
}

}  // namespace

void recursMappingTree(int wo, CTree* tree, CNode* node, CMatrix) {
    ZOR& z = *ActualScene;
    if (wo < 0 || wo >= z.NbWorldObjects || wo >= SCENE_OBJECTS || !tree || !tree->Palette || !node) return;
    // A tree with no deformable, or a deleted one, keeps the palette it has.
    if (tree->DeformableBase < 0 || tree->DeformableBase == DEFORMABLE_DELETED) return;
    const int d = deformableOf(z, wo);
    if (d < 0) return;
    // The bodies are read once no threaded step of their world writes them.
    WaitEnvPhysic(&z, z.DeformableEnv[d]);
    CMatrix R;
    R.Id();
    R.RotationDegre(z.DeformableEulers[d]);
    // The count first: its walk uses the visited flags the mapping walk then starts from.
    const int count = treeCount(tree);
    if (node == tree->Root) tree->ResetFlags();
    mapNode(z, d, tree, node, R, count);
}

bool TreeFollowsBodies(int wo) { return TreeFollowsBodies(Scene, wo); }

void MappingWOTree(int wo) {
    ZOR& z = Scene;
    if (wo < 0 || wo >= z.NbWorldObjects || wo >= SCENE_OBJECTS || !z.WorldTrees) return;
    CTree* t = z.WorldTrees[wo];
    if (!t || !t->Root || !t->Palette || t->DeformableBase == DEFORMABLE_DELETED) return;
    if (t->DeformableBase < 0) return;
    // recursMappingTree reads ActualScene, so it is pointed at Scene for the call and put back at
    // the end; a return added in between would leave the wrong scene active.
    ZOR* was = ActualScene;
    ActualScene = &z;
    if (deformableOf(z, wo) >= 0) {
        CMatrix id;
        id.Id();
        recursMappingTree(wo, t, t->Root, id);
    } else {
        // Linked, but to no body of a deformable the table holds: the pose gives the palette.
        t->MatrixPalette();
    }
    ActualScene = was;
}

// ---------------------------------------------------------------- tree built-ins

namespace {

// The tree of world object wo for built-in fn: null with the world-count error raised (*result
// 0), or null without a tree (*result -1).
CTree* treeArg(const char* fn, int wo, int* result) {
    // *result is written on failure only, which is why callers start it at 0 and return it when
    // the tree is null.
    ZOR* z = ActualScene;
    if (wo < 0 || wo >= z->NbWorldObjects || wo >= SCENE_OBJECTS) {
        ScriptRuntimeError(fn, WORLD_OVER);
        *result = 0;
        return nullptr;
    }
    CTree* t = z->WorldTrees ? z->WorldTrees[wo] : nullptr;
    if (!t || !t->Root) {
        *result = -1;
        return nullptr;
    }
    return t;
}

CNode* node(CTree* t, int id) {
    CNode* n = nullptr;
    if (id >= 0) t->GetNodeById(t->Root, &n, id);
    return n;
}

// Every node from id on (ids without a node skipped) given to f; 0, -1 for a missing node.
template <class F>
int fromNode(const char* fn, Variable* a, F f) {
    int r = 0;
    CTree* t = treeArg(fn, a[0].intValue, &r);
    if (!t) return r;
    // A negative id means nothing to do and gives 0, before the lookup that would give -1. With 10
    // nodes and id 4, f gets nodes 4 to 9, each looked up from the root.
    const int id = a[1].intValue;
    if (id < 0) return 0;
    if (!node(t, id)) return -1;
    const int count = treeCount(t);
    for (int k = id; k < count; k++)
        if (CNode* n = node(t, k)) f(n);
    return 0;
}

// One node of the tree given to f; 0, -1 for a missing tree or node.
template <class F>
int oneNode(const char* fn, Variable* a, F f) {
    int r = 0;
    CTree* t = treeArg(fn, a[0].intValue, &r);
    if (!t) return r;
    const int id = a[1].intValue;
    if (id < 0) return 0;
    CNode* n = node(t, id);
    if (!n) return -1;
    f(t, n);
    return 0;
}

}  // namespace

int script_set_wo_tree_random(Variable* a) {
    const int ang = a[2].intValue;
    // No angle range: the pose stays.
    if (ang <= 0) {
        // The lookup is made for the error it raises on a bad object number; the result is 0 even
        // without a tree.
        int r = 0;
        treeArg("setWOTreeRandom", a[0].intValue, &r);
        return 0;
    }
    return fromNode("setWOTreeRandom", a, [ang](CNode* n) {
        float e[3];
        // A draw of 75 with a range of 30 gives 75 % 60 - 30 = -15, and the highest angle is ang -
        // 1. A range of 0 would divide by zero, hence the early return above.
        for (float& v : e) v = (float)(staticrandom() % (2 * ang) - ang);
        n->Euler.Init(e[0], e[1], e[2]);
    });
}

int script_set_wo_tree_get_node_position(Variable* a) {
    int r = 0;
    CTree* t = treeArg("setWOTreeGetNodePosition", a[0].intValue, &r);
    if (!t) return r;
    CNode* n = node(t, a[1].intValue);
    if (!n || !t->Palette) return 0;
    // Recomputed first so that the position follows the pose set by earlier calls and not an older
    // palette.
    t->MatrixPalette();
    const CVector p = vmulPoint(n->Pivot, t->Palette[n->Id]);
    putVector(a[2], p);
    return 0;
}

int script_set_wo_tree_inverse_cinematic(Variable* a) {
    int r = 0;
    CTree* t = treeArg("setWOTreeInverseCinematic", a[0].intValue, &r);
    if (!t) return r;
    if (!node(t, a[1].intValue)) return 0;
    DoInverseCinematic(t, a[1].intValue, a[2].floatValue, a[3].floatValue, a[4].floatValue);
    return 0;
}

int script_set_wo_tree_convert_to_eulers(Variable* a) {
    int r = 0;
    CTree* t = treeArg("setWOTreeConvertToEulers", a[0].intValue, &r);
    if (!t) return 0;
    const int count = treeCount(t);
    for (int k = 0; k < count; k++)
        if (CNode* n = node(t, k)) {
            // The separate result keeps CNVEulers from writing into the Euler it is reading. The
            // quaternion is folded into the new angles, so it must then become identity or its
            // turn would count twice.
            CVector e;
            CNVEulers(n->Euler, n->Quaternion, &e);
            n->Euler = e;
            n->Quaternion.Id();
        }
    return 0;
}

int script_set_wo_tree_reset(Variable* a) {
    return fromNode("setWOTreeReset", a, [](CNode* n) {
        n->Euler.Init(0, 0, 0);
        n->Quaternion.Id();
    });
}

int script_set_wo_tree_reset_eulers_only(Variable* a) {
    // Leaves the quaternion alone, so a rotation held there remains in the pose.
    return fromNode("setWOTreeResetEulersOnly", a, [](CNode* n) { n->Euler.Init(0, 0, 0); });
}

int script_set_wo_tree_node_eulers(Variable* a) {
    const CVector e = vec(a[2].floatValue, a[3].floatValue, a[4].floatValue);
    return oneNode("setWOTreeNodeEulers", a, [&](CTree*, CNode* n) { n->Euler = e; });
}

int script_set_wo_tree_node_eulers_v(Variable* a) {
    const CVector e = argVector(a[2]);
    return oneNode("setWOTreeNodeEulersV", a, [&](CTree*, CNode* n) { n->Euler = e; });
}

int script_get_wo_tree_node_eulers_v(Variable* a) {
    return oneNode("getWOTreeNodeEulersV", a, [&](CTree*, CNode* n) { putVector(a[2], n->Euler); });
}

namespace {
// A pose slot outside the keys changes nothing (and is no failure).
int keyPose(const char* fn, Variable* a, bool store) {
    int r = 0;
    // Checked before the pose slot, so a bad object is reported even when the slot is out of
    // range.
    CTree* t = treeArg(fn, a[0].intValue, &r);
    if (!t) return r;
    const int pose = a[1].intValue;
    if (pose < 0 || pose >= NODE_KEYS) return 0;
    if (store) t->StoreKey(pose);
    else t->ReadKey(pose);
    return 0;
}
}  // namespace

int script_set_wo_tree_store_key(Variable* a) { return keyPose("setWOTreeStoreKey", a, true); }
int script_set_wo_tree_read_key(Variable* a) { return keyPose("setWOTreeReadKey", a, false); }

int script_mappage_woaddtree(Variable* a) {
    ZOR* z = ActualScene;
    const int wo = a[0].intValue;
    // Raises no error, unlike the calls that use treeArg: a bad object number just gives 0. There
    // is no fallback to the tree's pose either, so a tree whose deformable isn't found keeps its
    // palette.
    if (wo < 0 || wo >= z->NbWorldObjects || wo >= SCENE_OBJECTS || !z->WorldTrees) return 0;
    CTree* t = z->WorldTrees[wo];
    if (!t || !t->Root || t->DeformableBase == DEFORMABLE_DELETED) return 0;
    CMatrix id;
    id.Id();
    recursMappingTree(wo, t, t->Root, id);
    return 0;
}
