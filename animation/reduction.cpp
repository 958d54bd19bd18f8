// Node skeleton reduction: merging, deleting, trimming and splitting nodes of a world object's
// node list while its skinned vertices stay bound. Every operation ends by walking the list
// again from its root and renumbering it (ids equal positions) with the vertex references.
#include "animation/skinning.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Output of NEXTS, which appends and does not reset, so both counters must be 0 before a fresh
// walk.
CNode* NODENEXTS[WALK_NODES];
int N_NODENEXTS = 0, NODENEXTS_DEPTH = 0;

namespace {

// Set by Append and cleared by the functions here that start a walk. An overflowed list is
// incomplete, so they give up rather than renumber or free from it.
bool overflowed = false;  // the last walk had more than 1,024 nodes to list

// Linear search over the current walk. It is what ends the recursion on cycles and on nodes
// reachable by two paths.
bool Listed(CNode* node) {
    for (int i = 0; i < REC_NB_NODES; i++)
        if (REC_NODES[i] == node) return true;
    return false;
}

bool Append(CNode* node) {
    if (REC_NB_NODES >= WALK_NODES) {
        overflowed = true;
        return false;
    }
    REC_NODES[REC_NB_NODES++] = node;
    return true;
}

float Dist(const CNode* a, const CNode* b) { return vsub(a->Pivot, b->Pivot).Norme(); }

// Walks world object n's node list from its root; false for no list or one too big to walk.
bool WalkList(int n) {
    ZOR& z = Scene;
    // REC_NODES is shared scratch space: each walk replaces the previous list, so indices into it
    // do not outlive the next WalkList.
    REC_NB_NODES = 0;
    overflowed = false;
    if (n < 0 || n >= SCENE_OBJECTS || z.NbNodes[n] <= 0 || !z.Nodes[n][0]) return false;
    // The walk is depth first and lists a parent before its children, so the root lands at
    // position 0.
    nodingSkinNode(z.Nodes[n][0]);
    return !overflowed;
}

CObject3D* ObjectOf(int n) { return n >= 0 && n < SCENE_OBJECTS ? Scene.WorldObjects[n] : nullptr; }

// The walk renumbered (ids are positions, Flag cleared) with the vertex references.
void Renumber(CObject3D* obj) {
    // The table has one entry per unsigned short value, so any vertex reference can index it
    // without a range check.
    std::vector<int> map(65536, -1);
    // The old ids must all be read before the next loop overwrites them. If the walk lists ids 0,
    // 2 and 5, they become 0, 1 and 2, and a vertex reference of 5 becomes 2.
    for (int i = 0; i < REC_NB_NODES; i++) {
        CNode* node = REC_NODES[i];
        if (node->Id >= 0 && node->Id < 65536) map[node->Id] = i;
    }
    for (int i = 0; i < REC_NB_NODES; i++) {
        REC_NODES[i]->Id = i;
        REC_NODES[i]->Flag = 0;
    }
    if (!obj) return;
    // References that match no listed node's old id are left as they are.
    for (int v = 0; v < obj->nVertices; v++)
        for (unsigned short& r : obj->Vertices[v].Index)
            if (map[r] >= 0) r = (unsigned short)map[r];
}

void Commit(int n, bool modified) {
    ZOR& z = Scene;
    // On a failed walk, nothing is renumbered and the stored node list stays untouched.
    if (!WalkList(n)) return;
    CObject3D* obj = ObjectOf(n);
    Renumber(obj);
    // Slots beyond the new count may still point to nodes that AbsorbNode has deleted, so the
    // array is emptied before refilling.
    for (int i = 0; i < 1024; i++) z.Nodes[n][i] = nullptr;
    for (int i = 0; i < REC_NB_NODES; i++) z.Nodes[n][i] = REC_NODES[i];
    z.NbNodes[n] = (int16_t)REC_NB_NODES;
    if (modified && obj) obj->Modified = 1;
}

// The listed node whose children hold node (the last one), or null.
CNode* ParentOf(CNode* node) {
    CNode* found = nullptr;
    for (int i = 0; i < REC_NB_NODES; i++)
        if (REC_NODES[i]->IndexNode(node) >= 0) found = REC_NODES[i];
    return found;
}

bool IsLeaf(const CNode* n) { return n->NbSons == 0; }

// The root absorbs its first leaf child while it has one; without one, a root of exactly one
// child is absorbed into that child, which becomes the root.
void TrimRoot(int n) {
    ZOR& z = Scene;
    CObject3D* obj = ObjectOf(n);
    for (;;) {
        // Walk again on each pass, since the previous absorption changed the root's children.
        if (!WalkList(n)) return;
        CNode* root = REC_NODES[0];
        if (root->NbSons == 0) return;
        CNode* leaf = nullptr;
        for (int k = 0; k < root->NbSons && !leaf; k++)
            if (IsLeaf(root->Sons[k])) leaf = root->Sons[k];
        if (leaf) {
            if (!AbsorbNode(obj, root, leaf)) return;
            continue;
        }
        // A root with two or more branching children cannot be replaced by a single one and stays.
        if (root->NbSons != 1) return;
        CNode* child = root->Sons[0];
        // Vertex references move to the child while the root's id can still be read; the root is
        // freed below.
        if (obj) ReplaceIndexC(obj, root->Id, child->Id);
        child->Father = nullptr;
        // Walks start at slot 0, so the child must be placed there. It also still occupies its old
        // slot until the caller runs Commit, which rebuilds the array.
        z.Nodes[n][0] = child;
        delete root;
        return;
    }
}

}  // namespace

// a takes over r's vertices and children, then r is deleted, so callers must drop their pointers
// to it. REC_NODES must hold a current walk, because r's parent is searched there. On false
// nothing has changed.
bool AbsorbNode(CObject3D* obj, CNode* a, CNode* r) {
    if (!a || !r || a == r) return false;
    int extra = 0;
    for (int k = 0; k < r->NbSons; k++)
        if (r->Sons[k] != a && a->IndexNode(r->Sons[k]) < 0) extra++;
    // The count a would reach: its own children, less r if r is one of them, plus r's children it
    // does not hold yet. With 127 children including r and 3 new ones, 127 - 1 + 3 = 129 is
    // refused.
    int after = a->NbSons - (a->IndexNode(r) >= 0 ? 1 : 0) + extra;
    if (after > NODE_SONS) return false;  // a node holds 128 children at most
    // Must come before the delete, while r's id is still available.
    if (obj) ReplaceIndexC(obj, r->Id, a->Id);
    for (int k = 0; k < r->NbSons; k++) {
        CNode* c = r->Sons[k];
        // Skipping a itself keeps it from becoming its own child when it hangs below r.
        if (c == a || !a->Add(c)) continue;
        c->Father = a;
    }
    CNode* parent = ParentOf(r);
    if (parent) parent->Del(r);
    // ParentOf returns one parent, so a may still hold r if another node was found above.
    if (a->IndexNode(r) >= 0) a->Del(r);
    for (int i = 0; i < REC_NB_NODES; i++)
        if (REC_NODES[i] == r) {
            // Closing the gap keeps the freed node out of the list, so a caller can absorb several
            // nodes after one walk, as ReduceTreeEndingFromSelectedLast does.
            for (int j = i; j + 1 < REC_NB_NODES; j++) REC_NODES[j] = REC_NODES[j + 1];
            REC_NB_NODES--;
            break;
        }
    delete r;
    return true;
}

// ---------------------------------------------------------------------------- walks and measures

void nodingSkinNode(CNode* node) {
    // Preorder walk that appends to REC_NODES without resetting the count; callers clear it first.
    if (!node || Listed(node) || !Append(node)) return;
    for (int k = 0; k < node->NbSons; k++) nodingSkinNode(node->Sons[k]);
}

// A node reached twice (a node with two parents) is listed once: the reductions free what they
// list, and a second entry would be freed twice.
void nodingSkinNodeSel(CNode* node, int id, int mark) {
    if (!node || Listed(node) || !Append(node)) return;
    node->Mark = mark;
    // The mark starts with the children of node id and is inherited from there. In a chain 0-1-2-3
    // with id 1 and mark 0, nodes 2 and 3 are marked, while 0 and 1 are not.
    for (int k = 0; k < node->NbSons; k++) nodingSkinNodeSel(node->Sons[k], id, node->Id == id ? 1 : mark);
}

void nodingSkinNodeSelP(CNode* node, CNode* parent, int id, int mark) {
    if (!node || Listed(node) || !Append(node)) return;
    node->Mark = mark;
    // Father is rewritten from the walk, so later steps can rely on it even if it was stale. A
    // node with two parents gets the one reached first.
    node->Father = parent;
    for (int k = 0; k < node->NbSons; k++) nodingSkinNodeSelP(node->Sons[k], node, id, node->Id == id ? 1 : mark);
}

// Collects a node and its descendants once each and keeps the greatest depth at which a node was
// added.
void NEXTS(int depth, CNode* node) {
    if (!node || N_NODENEXTS >= WALK_NODES) return;
    for (int i = 0; i < N_NODENEXTS; i++)
        if (NODENEXTS[i] == node) return;
    NODENEXTS[N_NODENEXTS++] = node;
    if (depth > NODENEXTS_DEPTH) NODENEXTS_DEPTH = depth;
    for (int k = 0; k < node->NbSons; k++) NEXTS(depth + 1, node->Sons[k]);
}

// Works on the most recent walk, so i is a position in that list. The result is null for an index
// out of range and for a node that no listed node holds.
CNode* PREV_RECNODES(int i) {
    if (i < 0 || i >= REC_NB_NODES) return nullptr;
    return ParentOf(REC_NODES[i]);
}

// Counts steps down an unbranched chain and stops at a leaf or a fork: A-B-C with C a leaf gives
// 2, and null gives 0. The step limit ends a cycle.
int CountNextNode(CNode* node) {
    int steps = 0;
    for (CNode* n = node; n && n->NbSons == 1 && steps < WALK_NODES; n = n->Sons[0]) steps++;
    return steps;
}

// Follows the same chain as CountNextNode and returns the y of its last node. node must not be
// null.
float HauteurNextNode(CNode* node) {
    CNode* n = node;
    for (int steps = 0; n->NbSons == 1 && steps < WALK_NODES; steps++) n = n->Sons[0];
    return n->Pivot.y;
}

void DistanceNextNodeP(CNode* node, float* best, const CVector& from, float acc) {
    // Depth bounded by the walk size (a cycle would never end otherwise).
    struct Item {
        CNode* node;
        CVector from;
        float acc;
        int depth;
    };
    std::vector<Item> stack{{node, from, acc, 0}};
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        if (it.depth >= WALK_NODES) continue;
        // Children are pushed from last to first so that the first child is popped first.
        for (int k = it.node->NbSons - 1; k >= 0; k--) {
            CNode* c = it.node->Sons[k];
            float d = vsub(it.from, c->Pivot).Norme() + it.acc;
            if (d > *best) *best = d;
            stack.push_back({c, c->Pivot, *best, it.depth + 1});
        }
    }
}

// Gives 0 for null and for a node without children.
float DistanceNextNode(CNode* node) {
    float best = 0;
    if (node) DistanceNextNodeP(node, &best, node->Pivot, 0);
    return best;
}

// Redirects references from id a to id b in each vertex's index slots; the vertex weights are not
// touched.
void ReplaceIndexC(CObject3D* obj, int a, int b) {
    if (!obj) return;
    for (int v = 0; v < obj->nVertices; v++)
        for (unsigned short& r : obj->Vertices[v].Index)
            if (r == a) r = (unsigned short)b;
}

float SizeIndex(CObject3D* obj, int id) {
    CVector mn = vmake(1e7f, 1e7f, 1e7f), mx = vmake(-1e7f, -1e7f, -1e7f);
    bool any = false;
    for (int v = 0; obj && v < obj->nVertices; v++) {
        const CVertex& x = obj->Vertices[v];
        // A vertex counts if any of its four slots names the node, whatever its weight there.
        if (x.Index[0] != id && x.Index[1] != id && x.Index[2] != id && x.Index[3] != id) continue;
        any = true;
        mn.Init(fminf(mn.x, x.Stok.x), fminf(mn.y, x.Stok.y), fminf(mn.z, x.Stok.z));
        mx.Init(fmaxf(mx.x, x.Stok.x), fmaxf(mx.y, x.Stok.y), fmaxf(mx.z, x.Stok.z));
    }
    // The negative value tells "no vertex uses this node" apart from a node with a single vertex,
    // whose size is 0.
    if (!any) return -20000000.0f;
    float dx = mx.x - mn.x, dy = mx.y - mn.y, dz = mx.z - mn.z;
    if (dz > dx && dz > dy) return dz;
    if (dy > dx && dy > dz) return dy;
    return dx;
}

// ---------------------------------------------------------------------------- operations

void MergeNode(int n, CNode* a, CNode* b) {
    if (!WalkList(n)) return;
    // Merges only when b is a child of a and a belongs to this object's walked list. Otherwise the
    // call just renumbers the list.
    if (a && b && a->IndexNode(b) >= 0 && Listed(a)) AbsorbNode(ObjectOf(n), a, b);
    Commit(n, false);
}

void DeletePivotAndReplace(int n, int k) {
    ZOR& z = Scene;
    if (n < 0 || n >= SCENE_OBJECTS) return;
    const int count = z.NbNodes[n];
    // k is a position in the stored list. The root at 0 cannot be removed, as it has no parent to
    // take over its vertices.
    if (k <= 0 || k >= count || count > 1024) return;
    CNode* const* list = z.Nodes[n];
    CNode* removed = list[k];
    int parent = -1;
    for (int i = 0; i < count; i++)
        if (list[i] && list[i]->IndexNode(removed) >= 0) parent = i;
    // Nothing has been changed up to here, so a node without a usable parent leaves the list
    // intact.
    if (parent < 0 || parent > k) return;  // its parent precedes it
    std::vector<int> map(count);
    std::vector<CNode*> kept;
    for (int i = 0; i < count; i++) {
        if (i == k) continue;
        map[i] = (int)kept.size();
        kept.push_back(list[i]);
    }
    // Vertices of the removed node go to its parent. With five nodes, k 2 and parent 1, the table
    // is 0, 1, 1, 2, 3, so a reference to 4 becomes 3.
    map[k] = map[parent];
    for (CNode* node : kept)
        for (int c = 0; c < node->NbSons; c++)
            for (int i = 0; i < count; i++)
                if (node->Sons[c] == list[i]) {
                    node->Sons[c] = kept[map[i]];
                    break;
                }
    for (size_t i = 0; i < kept.size(); i++) kept[i]->Id = (int)i;
    delete removed;
    for (int i = 0; i < count; i++) z.Nodes[n][i] = nullptr;
    for (size_t i = 0; i < kept.size(); i++) z.Nodes[n][i] = kept[i];
    z.NbNodes[n] = (int16_t)kept.size();
    CObject3D* obj = ObjectOf(n);
    // References are treated as list positions, which needs a list whose ids equal positions.
    // Values at or above the old count stay unchanged.
    for (int v = 0; obj && v < obj->nVertices; v++)
        for (unsigned short& r : obj->Vertices[v].Index)
            if (r < count) r = (unsigned short)map[r];
}

void DeleteFirstNode(int n) {
    if (!WalkList(n)) return;
    TrimRoot(n);
    Commit(n, true);
}

void ReduceTreeStrictClose(int n) {
    if (!WalkList(n)) return;
    CObject3D* obj = ObjectOf(n);
    const float eps = SMALLF2;
    // 1. A child at the position of its parent goes into it.
    for (bool again = true; again;) {
        again = false;
        if (!WalkList(n)) return;
        // Starting at 1 keeps the root from absorbing its children here. After a successful merge
        // the search restarts with a new walk, because the list and the child arrays have changed.
        for (int i = 1; i < REC_NB_NODES && !again; i++) {
            CNode* x = REC_NODES[i];
            for (int k = 0; k < x->NbSons; k++)
                if (Dist(x->Sons[k], x) < eps) {
                    // A refusal for too many children leaves again false, so the search moves on
                    // to the next node instead of retrying forever.
                    again = AbsorbNode(obj, x, x->Sons[k]);
                    break;
                }
        }
    }
    // 2 and 3. Two children at one position: one goes into the other (3: a leaf into its sibling).
    for (int phase = 2; phase <= 3; phase++)
        for (bool again = true; again;) {
            again = false;
            if (!WalkList(n)) return;
            for (int p = 1; p < REC_NB_NODES && !again; p++) {
                CNode* x = REC_NODES[p];
                int bi = -1, bj = -1;
                for (int i = 0; i < x->NbSons; i++) {
                    if (phase == 3 && !IsLeaf(x->Sons[i])) continue;
                    // The break leaves just the inner loop, so the last matching i wins. If
                    // children 0 and 2 coincide, the pair ends as bi 2 and bj 0, and in phase 2
                    // child 2 absorbs child 0.
                    for (int j = 0; j < x->NbSons; j++)
                        if (j != i && x->Sons[i] != x->Sons[j] && Dist(x->Sons[i], x->Sons[j]) < eps) {
                            bi = i;
                            bj = j;
                            break;
                        }
                }
                if (bi < 0) continue;
                CNode* ci = x->Sons[bi];
                CNode* cj = x->Sons[bj];
                again = phase == 2 ? AbsorbNode(obj, ci, cj) : AbsorbNode(obj, cj, ci);
            }
        }
    // 4. A root below the mesh is trimmed.
    if (obj && WalkList(n)) {
        CVector mn, mx;
        StokBox(obj, mn, mx);
        // Larger y counts as lower. For a mesh spanning y 0 to 100, the root is trimmed once its
        // pivot lies beyond 102.
        if (REC_NODES[0]->Pivot.y > mn.y + (mx.y - mn.y) * 1.02f) TrimRoot(n);
    }
    Commit(n, true);
}

namespace {

// Shortens chain ends: selected restricts the absorbing nodes to those marked below node id.
void Ending(int n, bool copyKeys, int count, bool selected, int id) {
    CObject3D* obj = ObjectOf(n);
    bool first = true;
    for (;;) {
        ZOR& z = Scene;
        REC_NB_NODES = 0;
        overflowed = false;
        if (n < 0 || n >= SCENE_OBJECTS || z.NbNodes[n] <= 0 || !z.Nodes[n][0]) return;
        if (selected) nodingSkinNodeSel(z.Nodes[n][0], id, 0);
        else nodingSkinNode(z.Nodes[n][0]);
        if (overflowed) return;
        // count is the target size of the whole list, even when the absorbing nodes are restricted
        // to a selection.
        if (REC_NB_NODES <= count) break;
        if (first) {
            // Tags are cleared on the first pass only, since they must survive the later walks to
            // record which nodes have already absorbed a leaf.
            for (int i = 0; i < REC_NB_NODES; i++) REC_NODES[i]->Tag = 0;
            first = false;
        }
        CNode *leaf = nullptr, *parent = nullptr;
        float best = 10000;
        // The search stops at the first node after the root that has a usable leaf, and takes that
        // node's nearest one. Leaves 10000 or more away are not taken.
        for (int i = 1; i < REC_NB_NODES && !leaf; i++) {
            CNode* x = REC_NODES[i];
            if (selected && !x->Mark) continue;
            for (int k = 0; k < x->NbSons; k++) {
                CNode* c = x->Sons[k];
                // A tagged node that has become a leaf is not absorbed in turn. In a chain
                // 0-1-2-3, node 3 goes into 2 and the chain stops shrinking, even if the list is
                // still longer than count.
                if (!IsLeaf(c) || c->Tag != 0) continue;
                float d = Dist(c, x);
                if (d < best) {
                    best = d;
                    leaf = c;
                    parent = x;
                }
            }
        }
        if (!leaf) break;
        // The keys must be copied before the absorption, which frees the leaf.
        if (copyKeys) {
            memcpy(parent->KeyQuaternion, leaf->KeyQuaternion, sizeof(leaf->KeyQuaternion));
            memcpy(parent->KeyEuler, leaf->KeyEuler, sizeof(leaf->KeyEuler));
            memcpy(parent->KeyTranslation, leaf->KeyTranslation, sizeof(leaf->KeyTranslation));
            memcpy(parent->KeyScale, leaf->KeyScale, sizeof(leaf->KeyScale));
        }
        // Without this exit, a refused merge would be chosen again on each pass.
        if (!AbsorbNode(obj, parent, leaf)) break;
        parent->Tag = 1;
    }
    Commit(n, true);
}

}  // namespace

void ReduceTreeEnding(int n, bool copyKeys, int count) { Ending(n, copyKeys, count, false, -1); }

void ReduceTreeEndingFromSelected(int n, bool copyKeys, int count, int id) { Ending(n, copyKeys, count, true, id); }

void ReduceTreeEndingFromSelectedLast(int n, bool, int, int id) {
    ZOR& z = Scene;
    CObject3D* obj = ObjectOf(n);
    REC_NB_NODES = 0;
    overflowed = false;
    if (n < 0 || n >= SCENE_OBJECTS || z.NbNodes[n] <= 0 || !z.Nodes[n][0]) return;
    nodingSkinNodeSelP(z.Nodes[n][0], nullptr, id, 0);
    if (overflowed) return;
    std::vector<CNode*> ends;
    // The ends are gathered before any is absorbed, so a parent that becomes a leaf is not
    // absorbed in the same call. Each chain loses one node.
    for (int i = 0; i < REC_NB_NODES; i++) {
        CNode* x = REC_NODES[i];
        if (x->Mark && IsLeaf(x) && x->Father && x->Father->NbSons == 1) ends.push_back(x);
    }
    for (CNode* x : ends) AbsorbNode(obj, x->Father, x);
    Commit(n, true);
}

void ReduceTreeSons(int n) {
    for (;;) {
        if (!WalkList(n)) return;
        CNode* p = nullptr;
        for (int i = 0; i < REC_NB_NODES && !p; i++)
            if (REC_NODES[i]->NbSons > 16) p = REC_NODES[i];
        if (!p) break;
        std::vector<CNode*> groups;
        // Groups count too, since they become children of p. With 40 children, two groups of 16
        // leave 8, and p ends with 8 + 2 = 10.
        while (p->NbSons + (int)groups.size() > 16) {
            if (REC_NB_NODES >= WALK_NODES) {
                // No room in the list for another group node: the list stays as it is.
                for (CNode* g : groups) p->Add(g);
                Commit(n, true);
                return;
            }
            CNode* g = new CNode(p, REC_NB_NODES);  // named after the list count
            g->Id = -1;  // no vertex names it; the commit numbers it
            // Sharing the parent's pivot puts the new node at zero distance from it, so the
            // skeleton keeps its shape.
            g->Pivot = p->Pivot;
            for (int k = 0; k < 16 && p->NbSons > 0; k++) {
                // Children are taken from the front and the rest shift down, which keeps their
                // order within and across groups.
                CNode* c = p->Sons[0];
                for (int j = 0; j + 1 < p->NbSons; j++) p->Sons[j] = p->Sons[j + 1];
                p->NbSons--;
                p->Sons[p->NbSons] = nullptr;
                g->Add(c);
                c->Father = g;
            }
            // Listing the group at once keeps the capacity check and the next group's number
            // correct.
            REC_NODES[REC_NB_NODES++] = g;
            groups.push_back(g);
        }
        // Groups are attached after the loop, or a later group could swallow an earlier one.
        for (CNode* g : groups) p->Add(g);
        // Numbers the new nodes before the next walk looks for another crowded parent; the final
        // commit marks the object as modified.
        Commit(n, false);
    }
    Commit(n, true);
}
