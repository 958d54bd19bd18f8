// Temporary nodes: their picking in the view and the node surgery on them (deletion, chain
// reduction, subdivision, nearest-node attribution, the mirrors of a node's animation).
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "animation/skinning.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/closefaces.h"
#include "editor/messages.h"
#include "editor/objectdrawing.h"
#include "editor/vertexbuffers.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// The object number is not checked here. Callers go through TempNodeCount first, which gives 0 for
// a bad number and so keeps their loops from reading the table.
CNode** list(int object) { return Scene.Nodes[object]; }

// Searches by pointer because an Id can be -1 while a deletion is under way. Gives -1 when the
// node is not in the list.
int indexOf(int object, const CNode* node)
{
    int k = -1;
    for (int i = 0; i < TempNodeCount(object); i++)
        if (list(object)[i] == node) k = i;
    return k;
}

// The temporary node whose index is the child's id, as the chain walks read children.
CNode* byId(int object, int id) { return id >= 0 && id < TempNodeCount(object) ? list(object)[id] : nullptr; }

// Depth-first walk that writes Father on the way down; the seen set ends cycles and gives a shared
// child its first visitor as parent. If a has children b and c, and b also has c, then c gets b.
// Nodes out of reach keep their old Father.
void setPrev(CNode* node, std::unordered_set<CNode*>& seen)
{
    if (!seen.insert(node).second) return;
    for (int c = 0; c < node->NbSons; c++) {
        CNode* s = node->Sons[c];
        if (!s || seen.count(s)) continue;
        s->Father = node;
        setPrev(s, seen);
    }
}

// Rebinds the first two influences of the vertices of node and of its whole subtree to index, and
// marks the descendants for deletion with Id -1.
void replaceNoding(int object, int index, CNode* node, std::unordered_set<CNode*>& seen)
{
    if (!seen.insert(node).second) return;
    CObject3D* o = BoneWorldObject(object);
    if (!o) return;
    const unsigned short id = (unsigned short)node->Id;
    for (int v = 0; v < o->nVertices; v++) {
        if (o->Vertices[v].Index[0] == id) o->Vertices[v].Index[0] = (unsigned short)index;
        if (o->Vertices[v].Index[1] == id) o->Vertices[v].Index[1] = (unsigned short)index;
    }
    for (int c = 0; c < node->NbSons; c++) {
        CNode* s = node->Sons[c];
        if (!s || seen.count(s)) continue;
        replaceNoding(object, index, s, seen);
        // Marked after the recursive call, which still needs the real Id to find the child's
        // vertices.
        s->Id = -1;
    }
}

void optimizeBones(int object, float f)
{
    CObject3D* o = BoneWorldObject(object);
    const int n = TempNodeCount(object);
    if (!o || n <= 0) return;
    const float T = f * o->CalculateRadius();
    SetPrev(list(object)[0]);
    CNode* winner = nullptr;
    float best = -1000;
    for (int k = 0; k < n; k++) {
        CNode* N = list(object)[k];
        if (!N || !N->Father || N->NbSons != 1) continue;
        CNode* C = byId(object, N->Sons[0]->Id);
        if (!C) continue;
        // The bone into N is the short one: N goes and its parent takes over its child (a node
        // whose outgoing bone is short would take the long bone's node with it instead).
        const CVector in = vsub(N->Pivot, N->Father->Pivot);
        CVector d1 = in;
        d1.Normalise();
        CVector d2 = vsub(C->Pivot, N->Pivot);
        d2.Normalise();
        const float d = vdot(d1, d2);
        // The product of the unit directions is the cosine of the bend: above 0.8 means less than
        // about 37 degrees. Among the candidates the straightest wins.
        if (in.Norme() < T && d > 0.8f && d > best) {
            best = d;
            winner = N;
        }
    }
    if (!winner) return;
    OptimizeNode(object, winner->Father, winner->Sons[0]);
    // The deletion can move the last node to another index, so the selection goes back to node 0.
    SELECTED_TEMP_NODE = 0;
}

}  // namespace

// The count is forced into 0 to TEMP_NODES_MAX, and a bad object number gives 0, so the result can
// serve directly as a loop bound.
int TempNodeCount(int object)
{
    ZOR& z = Scene;
    if (object < 0 || object >= z.NbWorldObjects || !z.NbNodes) return 0;
    const int n = z.NbNodes[object];
    return n < 0 ? 0 : (n > TEMP_NODES_MAX ? TEMP_NODES_MAX : n);
}

CObject3D* BoneWorldObject(int n)
{
    ZOR& z = Scene;
    return n >= 0 && n < z.NbWorldObjects ? z.WorldObjects[n] : nullptr;
}

// To be called after a change to the nodes: flags the object and drops its cached bone and edge
// buffers.
void BonesChanged(int n)
{
    ZOR& z = Scene;
    CObject3D* o = BoneWorldObject(n);
    if (!o) return;
    o->Modified = 1;
    // Both entries may hold the same buffer; clearing one first keeps it from being released
    // twice.
    if (z.WorldEdgesVB[n] == z.WorldBonesVB[n]) z.WorldEdgesVB[n] = nullptr;
    DELETEVERTEXBUFFER(z.WorldBonesVB[n]);
    z.WorldBonesVB[n] = nullptr;
    DELETEVERTEXBUFFER(z.WorldEdgesVB[n]);
    z.WorldEdgesVB[n] = nullptr;
}

// Gives the vertex entirely to one node. The unused slots name node 0 with zero weight.
void BindToNode(CVertex& x, int id)
{
    x.Index[0] = (unsigned short)id;
    x.Index[1] = x.Index[2] = x.Index[3] = 0;
    x.Weights[0] = 1;
    x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
}

// Appends a node whose Id equals its index, a match the rest of the code relies on. It comes
// without a parent, so linking it is up to the caller. The table owns it until deleteNode frees
// it. Returns null for a missing object or a full list.
CNode* NewTempNode(int n, CVector pivot)
{
    ZOR& z = Scene;
    if (!BoneWorldObject(n) || TempNodeCount(n) >= TEMP_NODES_MAX) return nullptr;
    const int k = TempNodeCount(n);
    CNode* x = new CNode(nullptr, k);
    x->Pivot = pivot;
    x->Quaternion.Id();
    x->Euler.Init(0, 0, 0);
    z.Nodes[n][k] = x;
    z.NbNodes[n] = (int16_t)(k + 1);
    return x;
}

bool TemporaryNodesActive()
{
    ZOR& z = Scene;
    if (!z.NbNodes) return false;
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.NbNodes[i] > 0) return true;
    return false;
}

// Handles a click on a temporary node, which completes an armed mode between the selected node S
// and the clicked node N. Returns true when a node was hit, whether or not a mode was armed.
bool SelectionTempNode()
{
    ZOR& z = Scene;
    if (Bouton[0] != 1) return false;
    const int obj = z.CurrentWorldObject;
    const int c = SELECTIONNODE_TEMP;
    const int n = TempNodeCount(obj);
    if (c < 0 || c >= n) return false;
    CNode* N = list(obj)[c];
    const int s = SELECTED_TEMP_NODE;
    // An armed mode needs the selected node: an index that names none (the current object
    // changed since) disarms it.
    if ((TAG_ACTIVE_CREATELINK || TAG_ACTIVE_DELETELINK) && (s < 0 || s >= n || !list(obj)[s])) {
        TAG_ACTIVE_CREATELINK = TAG_ACTIVE_DELETELINK = TAG_ACTIVE_OPTIMIZE = 0;
    }
    // S can be null only when no mode is armed, since the test above disarms them; the branches
    // below use it unchecked for that reason.
    CNode* S = s >= 0 && s < n ? list(obj)[s] : nullptr;
    bool keep = false;  // a consumed mode on the selected node itself: the selection stays
    if (TAG_ACTIVE_CREATELINK) {
        TAG_ACTIVE_CREATELINK = 0;
        if (c != s) {
            if (!S->Add(N)) POK_CANNOTLINK();
            BonesChanged(obj);
        }
    }
    // TAG_ACTIVE_OPTIMIZE tells the kinds of deletion apart: 0 unlinks N from S, 1 removes the
    // chain between them and 2 merges them. Each branch clears its flags, so one click runs one
    // operation.
    if (TAG_ACTIVE_DELETELINK && TAG_ACTIVE_OPTIMIZE == 0) {
        TAG_ACTIVE_DELETELINK = 0;
        if (c == s)
            keep = true;
        else {
            S->Del(N);
            BonesChanged(obj);
        }
    }
    if (!keep && TAG_ACTIVE_DELETELINK && TAG_ACTIVE_OPTIMIZE == 1) {
        TAG_ACTIVE_DELETELINK = TAG_ACTIVE_OPTIMIZE = 0;
        if (c == s)
            keep = true;
        else {
            OptimizeNode(obj, S, N);
            BonesChanged(obj);
        }
    }
    if (!keep && TAG_ACTIVE_DELETELINK && TAG_ACTIVE_OPTIMIZE == 2) {
        TAG_ACTIVE_DELETELINK = TAG_ACTIVE_OPTIMIZE = 0;
        if (c != s) {
            MergeNode(obj, S, N);
            BonesChanged(obj);
        }
    }
    // A deletion or merge may have moved nodes: the clicked index is selected only while it
    // still names a node.
    if (!DONOTAFFECTTEMPNODE && !TOGGLE_PAINTWEIGHTS && c < TempNodeCount(obj)) SELECTED_TEMP_NODE = c;
    return true;
}

// Callers that read a null Father as "not reachable" must clear the Father of all nodes first, as
// DeleteNode does.
void SetPrev(CNode* node)
{
    if (!node) return;
    std::unordered_set<CNode*> seen;
    setPrev(node, seen);
}

// Lowest step of a removal: unlinks the node everywhere, frees it and fills the gap with the last
// node. Deleting 2 out of six nodes turns node 5 into node 2, Id and vertices included. Vertices
// of the removed node are not rebound here, and indexes held by callers may name another node
// afterwards.
bool deleteNode(int object, CNode* node)
{
    ZOR& z = Scene;
    const int n = TempNodeCount(object);
    if (n <= 0) return false;
    const int k = indexOf(object, node);
    if (k < 0) return false;
    for (int i = 0; i < n; i++)
        if (list(object)[i]) list(object)[i]->Del(node);
    const int L = n - 1;
    CObject3D* o = BoneWorldObject(object);
    if (k != L) {
        for (int v = 0; o && v < o->nVertices; v++) {
            if (o->Vertices[v].Index[0] == L) o->Vertices[v].Index[0] = (unsigned short)k;
            if (o->Vertices[v].Index[1] == L) o->Vertices[v].Index[1] = (unsigned short)k;
        }
        delete node;
        z.Nodes[object][k] = z.Nodes[object][L];
        if (z.Nodes[object][k]) z.Nodes[object][k]->Id = k;
    } else {
        delete node;
    }
    // The last node now sits in slot k, so its old slot is emptied to keep it from being listed
    // twice.
    z.Nodes[object][L] = nullptr;
    z.NbNodes[object] = (int16_t)L;
    // No node keeps a pointer to the freed one as its parent.
    for (int i = 0; i < L; i++)
        if (z.Nodes[object][i] && z.Nodes[object][i]->Father == node) z.Nodes[object][i]->Father = nullptr;
    return true;
}

// The starting node keeps its own Id, unlike its descendants, so its removal is left to the
// caller.
void RecursReplaceNodingNode(int object, int index, CNode* node)
{
    if (!node) return;
    std::unordered_set<CNode*> seen;
    replaceNoding(object, index, node, seen);
}

// Returns 1 when node k stays because it has children, and 0 otherwise. SanitizerAndCleaning adds
// this result to its index, so the meaning of both values must hold.
int DeleteNode(int object, int k)
{
    if (k < 0 || TempNodeCount(object) <= 0 || k >= TempNodeCount(object)) return 0;
    for (int i = 0; i < TempNodeCount(object); i++) list(object)[i]->Father = nullptr;
    SetPrev(list(object)[0]);
    CNode* N = list(object)[k];
    CNode* P = N->Father;
    // Not reachable from node 0: the node is dropped at once, with no parent to inherit its
    // vertices.
    if (k > 0 && !P) {
        deleteNode(object, N);
        return 0;
    }
    if (N->NbSons > 0) return 1;
    // The parent takes over the vertices while the node's Id is still valid.
    if (P) RecursReplaceNodingNode(object, P->Id, N);
    bool gone = false;
    for (int i = 0; i < TempNodeCount(object);) {
        CNode* x = list(object)[i];
        if (x->Id < 0) {
            gone = gone || x == N;
            // No step forward after a deletion: another node may have moved into slot i and has
            // yet to be tested.
            deleteNode(object, x);
        } else {
            i++;
        }
    }
    // Cleared again so that, after SetPrev, a null Father marks a node cut off from node 0. The
    // sweep starts at 1 because the root has no parent.
    for (int i = 0; i < TempNodeCount(object); i++) list(object)[i]->Father = nullptr;
    if (TempNodeCount(object) >= 2) {
        SetPrev(list(object)[0]);
        for (int i = 1; i < TempNodeCount(object);) {
            CNode* x = list(object)[i];
            if (!x->Father) {
                gone = gone || x == N;
                deleteNode(object, x);
            } else {
                i++;
            }
        }
    }
    // gone records that one of the sweeps already freed N. A leaf under a parent is still linked
    // at this point, so it is deleted here.
    if (!gone) deleteNode(object, N);
    return 0;
}

// Tells whether a vertex names k in its first two slots, whatever the weight. A vertex set by
// BindToNode has 0 in its second slot and thus also counts for node 0.
bool IsNode(int object, int k)
{
    CObject3D* o = BoneWorldObject(object);
    if (!o) return false;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].Index[0] == k || o->Vertices[v].Index[1] == k) return true;
    return false;
}

// Removes the nodes that no vertex names. Each round either moves on or shortens the list: a
// removal adds 0 to k, so the node moved into that slot is tested next, while a node kept for its
// children adds 1.
void SanitizerAndCleaning(int object)
{
    for (int k = 0; k < TempNodeCount(object);) {
        if (IsNode(object, k))
            k++;
        else
            k += DeleteNode(object, k);
    }
    if (CObject3D* o = BoneWorldObject(object)) o->Modified = 1;
}

// Takes out the nodes between upper and lower and hands their vertices to upper. For 1 - 4 - 5 - 7
// with upper 1 and lower 7, the chain is {5, 4}, D is 4, and 7 becomes a child of 1. The checks
// come before the first change to the links, so a refusal leaves them as they were.
void OptimizeNode(int object, CNode* upper, CNode* lower)
{
    if (!upper || !lower || TempNodeCount(object) <= 0) return;
    int parents = 0;
    for (int i = 0; i < TempNodeCount(object); i++)
        for (int c = 0; c < list(object)[i]->NbSons; c++)
            if (list(object)[i]->Sons[c] == lower) {
                // Counts parents, not links: the break makes a node that lists lower twice count
                // once.
                parents++;
                break;
            }
    if (parents > 1) {
        POK_NOTHING();
        return;
    }
    for (int i = 0; i < TempNodeCount(object); i++) list(object)[i]->Father = nullptr;
    SetPrev(list(object)[0]);
    if (!lower->Father) return;
    CNode* D = lower;
    std::vector<CNode*> chain;  // the nodes between, bottom-up
    for (CNode* x = lower->Father; x != upper; x = x->Father) {
        // A null x means that upper is not above lower, and more than one child means that a
        // branch would be lost. The size test bounds the climb.
        if (!x || x->NbSons != 1 || (int)chain.size() > TEMP_NODES_MAX) return;
        chain.push_back(x);
        D = x;
    }
    int slot = -1;
    for (int c = 0; c < upper->NbSons; c++)
        if (upper->Sons[c] == D) slot = c;
    if (slot < 0) return;
    // Replacing the entry in place keeps the order and number of upper's children.
    upper->Sons[slot] = lower;
    if (upper->Id > 0 && D != lower)
        for (int key = 0; key < NODE_KEYS; key++) {
            // D's keys are folded into upper, rotation by product and translation by sum: (1, 0,
            // 0) and (0, 2, 0) give (1, 2, 0). The root, Id 0, keeps its keys.
            upper->KeyQuaternion[key] = QuaternionProduct(upper->KeyQuaternion[key], D->KeyQuaternion[key]);
            upper->KeyTranslation[key] = vadd(upper->KeyTranslation[key], D->KeyTranslation[key]);
        }
    CObject3D* o = BoneWorldObject(object);
    for (int v = 0; o && v < o->nVertices; v++) {
        // The rebinding below covers slots 0 and 1, so the other two are emptied to leave no index
        // to a removed node.
        o->Vertices[v].Index[2] = o->Vertices[v].Index[3] = 0;
        o->Vertices[v].Weights[2] = o->Vertices[v].Weights[3] = 0;
    }
    for (CNode* X : chain) {
        // deleteNode moves the last node into the freed slot: ids are read at each step.
        const unsigned short id = (unsigned short)X->Id;
        for (int v = 0; o && v < o->nVertices; v++)
            for (int j = 0; j < 2; j++)
                if (o->Vertices[v].Index[j] == id) o->Vertices[v].Index[j] = (unsigned short)upper->Id;
        X->NbSons = 0;
        deleteNode(object, X);
    }
    // Must follow the deletions: deleteNode clears the Father of lower when it frees the node just
    // above it.
    lower->Father = upper;
}

void OPTIMIZEBONES(int object) { optimizeBones(object, 0.1f); }
void OPTIMIZEBONESMORE(int object) { optimizeBones(object, 0.25f); }

// Works on each node N with a single child C that itself has a single child G. A node X goes in
// between N and C, and C slides towards G. The additions are counted first, so a list that would
// overflow is refused before anything changes.
bool SUBDIVISEBONES(int object)
{
    const int n = TempNodeCount(object);
    if (!BoneWorldObject(object)) return false;
    auto eligible = [&](int k, CNode** C, CNode** G) {
        CNode* N = list(object)[k];
        if (!N || N->NbSons != 1) return false;
        *C = byId(object, N->Sons[0]->Id);
        if (!*C || (*C)->NbSons != 1) return false;
        *G = byId(object, (*C)->Sons[0]->Id);
        return *G != nullptr;
    };
    int added = 0;
    for (int k = 0; k < n; k++) {
        CNode *C, *G;
        if (eligible(k, &C, &G)) added++;
    }
    if (n + added > TEMP_NODES_MAX) {
        POK_NOTHING();
        return false;
    }
    // The bound is the old count, so the nodes added here are not subdivided in turn.
    for (int k = 0; k < n; k++) {
        CNode *C, *G;
        if (!eligible(k, &C, &G)) continue;
        CNode* N = list(object)[k];
        // Copies, because C's pivot is overwritten below. With N, C and G at 0, 3 and 6 on a line,
        // X lands at 2 and C moves to 4.
        const CVector pn = N->Pivot, pc = C->Pivot, pg = G->Pivot;
        CNode* X = NewTempNode(object, vscale(vadd(pn, vscale(pc, 2)), 1.0f / 3));
        X->Add(C);
        C->Pivot = vscale(vadd(pg, vscale(pc, 2)), 1.0f / 3);
        N->Sons[0] = X;
    }
    BonesChanged(object);
    return true;
}

// Binds each vertex to the two nearest pivots with fixed weights of 0.9 and 0.1, whatever the
// actual distances.
void APPROXBONES(int object)
{
    CObject3D* o = BoneWorldObject(object);
    if (!o || o->nVertices <= 0) return;
    // The temporary nodes, or the tree's nodes when there are none: an object with a tree keeps
    // vertices that name its nodes.
    std::vector<const CNode*> nodes;
    for (int k = 0; k < TempNodeCount(object); k++) nodes.push_back(list(object)[k]);
    CTree* tree = Scene.WorldTrees ? Scene.WorldTrees[object] : nullptr;
    if (nodes.empty() && tree)
        for (int id = 0; id < tree->NbNodes(); id++)
            if (CNode* x = tree->Node(id)) nodes.push_back(x);
    const int n = (int)nodes.size();
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        int a = -1, b = -1;
        if (n > 0) {
            float da = 10000, db = 10000;
            for (int k = 0; k < n; k++) {
                const float d = vsub(nodes[(size_t)k]->Pivot, x.Stok).Norme();
                // Keeps the two smallest distances in one pass. For 5, 2, 3 the nearest is first
                // node 0, then node 1 with 0 pushed to second, and finally 2 replaces 0 as second.
                // On a tie the earlier node stays ahead.
                if (d < da) {
                    db = da;
                    b = a;
                    da = d;
                    a = k;
                } else if (d < db) {
                    db = d;
                    b = k;
                }
            }
        }
        // The node's Id is stored and not its place in the vector, since empty tree entries were
        // skipped when it was filled.
        x.Index[0] = (unsigned short)(a >= 0 ? nodes[(size_t)a]->Id : -1);
        x.Index[1] = (unsigned short)(b >= 0 ? nodes[(size_t)b]->Id : -1);
        x.Index[2] = x.Index[3] = 0;
        x.Weights[0] = 0.9f;
        x.Weights[1] = 0.1f;
        x.Weights[2] = x.Weights[3] = 0;
    }
    BonesChanged(object);
}

// Mirrors the node's rotations, current and keyed; Euler angles and translations stay as they are.
// The components of s are expected to be 1 or -1.
void symNode(CNode* node, CVector s)
{
    if (!node) return;
    CMatrix S;
    S.Id();
    S.m[0][0] = s.x;
    S.m[1][1] = s.y;
    S.m[2][2] = s.z;
    auto mirror = [&](CQuaternion& q) {
        CMatrix R;
        R.Id();
        R.Mq(q);
        // Applying S on both sides keeps the result a rotation even when S alone is a reflection.
        // With s = (-1, 1, 1), 30 degrees about y becomes -30, while a turn about x is unchanged.
        const CMatrix M = S * R * S;
        q.From(M);
    };
    mirror(node->Quaternion);
    for (int k = 0; k < NODE_KEYS; k++) mirror(node->KeyQuaternion[k]);
}

// Trades the animation of two nodes, then mirrors both, as for a left and a right limb. Pivots,
// Ids and links stay with their nodes.
void xchgNode(CNode* a, CNode* b, CVector s)
{
    if (!a || !b) return;
    std::swap(a->Quaternion, b->Quaternion);
    std::swap(a->Euler, b->Euler);
    std::swap(a->Scale, b->Scale);
    std::swap(a->Translation, b->Translation);
    for (int k = 0; k < NODE_KEYS; k++) {
        std::swap(a->KeyQuaternion[k], b->KeyQuaternion[k]);
        std::swap(a->KeyEuler[k], b->KeyEuler[k]);
        std::swap(a->KeyTranslation[k], b->KeyTranslation[k]);
        std::swap(a->KeyScale[k], b->KeyScale[k]);
    }
    symNode(a, s);
    symNode(b, s);
}
