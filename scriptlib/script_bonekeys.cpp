/*
 * Script arguments are turned into a tree, key slots and sometimes a node, and the work then goes
 * to the key routines or is done on the node's own key arrays. onTree makes the tree lookup and
 * passes its result back on failure; onNode builds on it, adding the node search and the slot
 * clamp. The copy between two trees makes its two lookups itself. Tree-wide entries pass slot
 * numbers on as given, without that clamp.
 */
#include "scriptlib/script_bonekeys.h"

#include "animation/bones/keyslots.h"
#include "scriptlib/scriptargs.h"

CTree* ScriptBoneTree(const char* fn, int wo, int* result) {
    ZOR& z = ScriptRunScene();
    // The count and the table size are both tested, so a count above SCENE_OBJECTS still cannot
    // index past WorldTrees.
    if (wo < 0 || wo >= z.NbWorldObjects || wo >= SCENE_OBJECTS) {
        ScriptRuntimeError(fn, "Number of -World Objects- is overpassed.");
        *result = 0;
        return nullptr;
    }
    CTree* t = z.WorldTrees[wo];
    if (!t || !t->Root) {
        ScriptRuntimeError(fn, "Error not a bones tree.");
        *result = -1;
        return nullptr;
    }
    *result = 0;
    return t;
}

namespace {

int keyWhole(const Variable& v) { return ScriptWhole(v); }

CNode* nodeOf(CTree* t, int id) {
    // Starts null so that a search that finds nothing gives null, which the callers test for.
    CNode* n = nullptr;
    t->GetNodeById(t->Root, &n, id);
    return n;
}

// A built-in on one tree: the lookup of its first argument, then f(tree); the lookup's result on
// failure.
template <class F>
int onTree(const char* fn, Variable* a, F f) {
    int r = 0;
    CTree* t = ScriptBoneTree(fn, keyWhole(a[0]), &r);
    return t ? f(t) : r;
}

// The single-node built-ins: nothing when no node has the id.
template <class F>
int onNode(const char* fn, Variable* a, F f) {
    return onTree(fn, a, [&](CTree* t) {
        if (CNode* n = nodeOf(t, keyWhole(a[2]))) f(n, ClampKeySlot(keyWhole(a[1])));
        return 0;
    });
}

}  // namespace

int script_copy_keylist_tree(Variable* a) {
    const char* fn = "copyKeysBonesTree";
    int r = 0;
    CTree* dst = ScriptBoneTree(fn, keyWhole(a[0]), &r);
    if (!dst) return r;
    // Both trees are found before a key is copied, so a bad source number leaves the destination
    // as it was.
    CTree* src = ScriptBoneTree(fn, keyWhole(a[2]), &r);
    if (!src) return r;
    CopyKeysLen(dst, keyWhole(a[1]), src, keyWhole(a[3]), keyWhole(a[4]));
    return 0;
}

int script_reset_key_tree(Variable* a) {
    return onTree("resetKeyBonesTree", a, [&](CTree* t) { return ResetKey(t, keyWhole(a[1])), 0; });
}
int script_copy_key_tree(Variable* a) {
    return onTree("copyKeyBonesTree", a, [&](CTree* t) { return CopyKey(t, keyWhole(a[1]), keyWhole(a[2])), 0; });
}
int script_add_key_tree(Variable* a) {
    return onTree("addKeyBonesTree", a, [&](CTree* t) { return AddKey(t, keyWhole(a[1]), keyWhole(a[2])), 0; });
}
int script_quats_key_tree(Variable* a) {
    return onTree("quatsKeyBonesTree", a, [&](CTree* t) { return QuatsKey(t, keyWhole(a[1])), 0; });
}
int script_eulers_key_tree(Variable* a) {
    return onTree("eulersKeyBonesTree", a, [&](CTree* t) { return EulersKey(t, keyWhole(a[1])), 0; });
}

int script_get_nb_node_tree(Variable* a) {
    return onTree("getNbNodesBonesTree", a, [](CTree* t) {
        int n = 0;
        t->GetNbEntries(t->Root, &n);
        return n;
    });
}

int script_get_childs_node_tree(Variable* a) {
    return onTree("getChildsNodeBonesTree", a, [&](CTree* t) {
        CNode* n = nodeOf(t, keyWhole(a[1]));
        if (!n) return -1;
        Fonction* f = function_in_execution;
        // The array arrives as a variable's name in a text argument and is looked up in the
        // running function; an unknown name, another type or an array without data gives -1.
        Variable* v = f && a[2].type == VAR_STRING && a[2].text ? f->QuelleVar(a[2].text) : nullptr;
        if (!v || v->type != VAR_INT_ARRAY || !v->intData) return -1;
        // The array's own size is the limit: a longer child list fills it only.
        const long room = (long)v->length * (v->dim2 > 1 ? v->dim2 : 1);
        // A null child is stored as -1. The return is the full child count: with 5 children and
        // room for 3, three ids are written and 5 comes back.
        for (int c = 0; c < n->NbSons && c < room; c++) v->intData[c] = n->Sons[c] ? n->Sons[c]->Id : -1;
        return n->NbSons;
    });
}

int script_get_depth_node_tree(Variable* a) {
    return onTree("getDepthNodeBonesTree", a, [&](CTree* t) {
        CNode* n = nodeOf(t, keyWhole(a[1]));
        if (!n) return -1;
        // Counts the Father links above the node, so the root has depth 0 and its direct child 1.
        int depth = 0;
        // A parent chain longer than the node count would be a loop: stopped there.
        for (const CNode* p = n->Father; p && depth <= TREE_VISITED; p = p->Father) depth++;
        return depth;
    });
}

int script_reset_n_key_tree(Variable* a) {
    return onNode("resetNodeKeyBonesTree", a, [](CNode* n, int k) {
        n->KeyEuler[k].Init(0, 0, 0);
        n->KeyTranslation[k].Init(0, 0, 0);
        n->KeyQuaternion[k].Id();
    });
}
int script_set_n_key_tree(Variable* a) {
    // Just the Euler form changes here; the quaternion in the same slot keeps its value.
    return onNode("setEulersKeyBonesTree", a, [&](CNode* n, int k) { n->KeyEuler[k] = ScriptReadVector(a[3]); });
}
int script_get_n_key_tree(Variable* a) {
    // With no such node a[3] is left unwritten and the result is still 0.
    return onNode("getEulersKeyBonesTree", a, [&](CNode* n, int k) { ScriptWriteVector(a[3], n->KeyEuler[k]); });
}
int script_set_n_pos_key_tree(Variable* a) {
    return onNode("setPivotsKeyBonesTree", a, [&](CNode* n, int k) { n->KeyTranslation[k] = ScriptReadVector(a[3]); });
}
int script_get_n_pos_key_tree(Variable* a) {
    return onNode("getPivotsKeyBonesTree", a, [&](CNode* n, int k) { ScriptWriteVector(a[3], n->KeyTranslation[k]); });
}
