// Subtrees of temporary nodes: their marking and removal, the separation of a subtree with the
// faces bound to it into a new world object, and the nodal trees linked from groups of props by
// contact and proximity.
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

// Marks parts of a temporary-node tree through Tag fields, carries the marks over to faces and
// vertices, and then either collapses the marked branch into one node or cuts it off with its mesh
// as a new world object. The other half links prop records into a tree by depth-first search, with
// OBJAdjacent or OBJNear deciding whether two props belong together. Results pass through globals:
// the ancestor list is reset by SeparateTree before it is filled, and a pair test leaves its
// contact point in OBJAdjacentCorres, which has to be read before the next test.
CNode* SeparateNodesAncestors[256];
int nbSeparateNodesAncestors = 0;
// Second result of OBJAdjacent and OBJNear. Both reset it to zero on entry, so a failed test also
// wipes the point found by an earlier one.
CVector OBJAdjacentCorres = {0, 0, 0};
// Set by RecursNodalTreeNearX when it links a record. The caller clears it before a pass and runs
// passes until one leaves it at 0.
unsigned char while_near_tree_nodal = 0;

namespace {

// Size of the old-to-new node tables in SeparateTree, which refuses an object with more nodes than
// this.
constexpr int RENUMBER = 256;

// The seen set makes a child shared by two parents, or a loop in the child lists, count once, so
// the recursion ends on damaged trees too.
void tagBelow(CNode* node, std::unordered_set<CNode*>& seen)
{
    if (!node || !seen.insert(node).second) return;
    node->Tag = 1;
    for (int c = 0; c < node->NbSons; c++) tagBelow(node->Sons[c], seen);
}

// The world positions of an object's vertices.
std::vector<CVector> worldPoints(CObject3D* o)
{
    o->Calculate();
    std::vector<CVector> p((size_t)o->nVertices);
    for (int v = 0; v < o->nVertices; v++) p[(size_t)v] = o->Vertices[v].Calc;
    return p;
}

// Builds the tree depth first: a record that passes the test gets its whole subtree before the
// next candidate is tried. With records 0, 1 and 2 all touching, a start at 0 gives 0 -> 1 -> 2,
// because 2 is already visited when the loop of 0 reaches it. The visited flags must be clear at
// the first call.
template <class Test>
void recursNodal(int n, objtmp* records, int count, Test test)
{
    ZOR& z = Scene;
    records[n].nchildren = 0;
    records[n].visited = 1;
    for (int j = 0; j < count; j++) {
        if (j == n || records[j].visited) continue;
        CObject3D* a = BoneWorldObject(records[n].object);
        CObject3D* b = BoneWorldObject(records[j].object);
        (void)z;
        if (!a || !b || !test(a, b)) continue;
        // The 33rd match ends this record's loop. Record j is still unvisited here, so a caller
        // further up can attach it.
        if (records[n].nchildren >= 32) return;  // a prop record holds 32 children
        // Stored before the recursion, whose own tests overwrite OBJAdjacentCorres. The root of
        // the walk is nobody's child and keeps the position it came with.
        records[j].position = OBJAdjacentCorres;
        records[n].children[records[n].nchildren++] = j;
        recursNodal(j, records, count, test);
    }
}

}  // namespace

// Sets Tag on the node and everything under it but clears nothing, so callers zero the Tag of the
// whole node list first.
void recursPivotsTag(CNode* node)
{
    std::unordered_set<CNode*> seen;
    tagBelow(node, seen);
}

// Leaves three sets of marks: the subtree's nodes, the faces with at least one corner bound to
// such a node through one of its four index slots, and all three corners of those faces. A face
// that straddles the border therefore counts as part of the subtree, along with its corners bound
// elsewhere.
void RecursNodingTag(int object, int k)
{
    ZOR& z = Scene;
    CObject3D* o = BoneWorldObject(object);
    const int n = TempNodeCount(object);
    if (!o || k < 0 || k >= n) return;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    for (int i = 0; i < n; i++) z.Nodes[object][i]->Tag = 0;
    recursPivotsTag(z.Nodes[object][k]);
    // One entry for each value an unsigned short can take, so an index slot that names no node can
    // still be looked up and reads 0.
    std::vector<char> bound(65536, 0);
    for (int i = 0; i < n; i++)
        if (z.Nodes[object][i]->Tag) bound[(unsigned short)z.Nodes[object][i]->Id] = 1;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        bool hit = false;
        for (int c : {F.v0, F.v1, F.v2})
            for (int j = 0; j < 4; j++) hit = hit || bound[o->Vertices[c].Index[j]];
        if (!hit) continue;
        F.tag = 1;
        o->Vertices[F.v0].tag = o->Vertices[F.v1].tag = o->Vertices[F.v2].tag = 1;
    }
}

// Collapses the branch under node k into k: vertices bound to a descendant are rebound to k, then
// the descendants are deleted. Node k itself stays.
void DeleteWOPivotsAfter(int object, int k)
{
    ZOR& z = Scene;
    CObject3D* o = BoneWorldObject(object);
    if (!o || k < 0 || k >= TempNodeCount(object)) return;
    CNode* K = z.Nodes[object][k];
    for (int i = 0; i < TempNodeCount(object); i++) z.Nodes[object][i]->Tag = 0;
    recursPivotsTag(K);
    // The walk tagged k as well. It is cleared here so that the loops below treat only its
    // descendants as doomed.
    K->Tag = 0;
    for (int v = 0; v < o->nVertices; v++)
        for (int j = 0; j < 2; j++) {
            const int i = o->Vertices[v].Index[j];
            if (i < TempNodeCount(object) && z.Nodes[object][i]->Tag) o->Vertices[v].Index[j] = (unsigned short)k;
        }
    // The index advances only past a kept node. After a deletion slot i can hold a different node
    // that still has to be looked at, and the count is read anew on each turn.
    for (int i = 0; i < TempNodeCount(object);) {
        CNode* x = z.Nodes[object][i];
        if (x->Tag) {
            // The kept node may move into a freed slot: its vertices follow it there.
            deleteNode(object, x);
        } else {
            i++;
        }
    }
    BonesChanged(object);
}

// Lists the node itself first and then its fathers up to the root, so real ancestors start at
// entry 1. It appends to the list, and the caller resets the count beforehand.
void recSeparateAncestors(CNode* node)
{
    for (CNode* x = node; x && nbSeparateNodesAncestors < 256; x = x->Father) {
        bool again = false;
        for (int i = 0; i < nbSeparateNodesAncestors; i++) again = again || SeparateNodesAncestors[i] == x;
        if (again) return;  // a cycle of parent pointers
        SeparateNodesAncestors[nbSeparateNodesAncestors++] = x;
    }
}

// The table needs at least 255 entries, since each index from 0 to 254 is looked up. Values from
// 255 up are left as they are.
void ReplaceIndexObjectNoding(CObject3D* obj, const int* table)
{
    if (!obj) return;
    for (int v = 0; v < obj->nVertices; v++)
        for (int j = 0; j < 4; j++)
            if (obj->Vertices[v].Index[j] <= 254) obj->Vertices[v].Index[j] = (unsigned short)table[obj->Vertices[v].Index[j]];
    obj->Modified = 1;
}

// Returns true only when a new world object was made. False covers the refusals and also the case
// where the marked region takes in the whole mesh: the object then keeps its mesh but holds only
// the subtree's nodes.
bool SeparateTree(int object, int n)
{
    ZOR& z = Scene;
    CObject3D* o = BoneWorldObject(object);
    const int N = TempNodeCount(object);
    if (!o || N <= 0) {
        POK_INFO("Root node can not be separated.");
        return false;
    }
    // Bounds: a valid node, ids the 256-entry renumbering table holds, room for one more object.
    if (n < 0 || n >= N || N > RENUMBER || z.NbWorldObjects >= SCENE_OBJECTS) {
        POK_NOTHING();
        return false;
    }
    // Ids must equal slot numbers, because the renumbering tables and copyOf below are indexed by
    // Id.
    for (int i = 0; i < N; i++)
        if (!z.Nodes[object][i] || z.Nodes[object][i]->Id != i) {
            POK_NOTHING();
            return false;
        }
    CNode* S0 = z.Nodes[object][n];
    bool listed = false;
    // A node found in no child list is a root. The lists are asked rather than Father, which can
    // be stale at this point.
    for (int i = 0; i < N; i++) listed = listed || z.Nodes[object][i]->IndexNode(S0) >= 0;
    if (!listed) {
        POK_INFO("Root node can not be separated.");
        return false;
    }
    o->SetF012();
    // The parents as the child lists give them (a parent pointer a reduction left behind is not
    // followed).
    for (int i = 0; i < N; i++) z.Nodes[object][i]->Father = nullptr;
    for (int i = 0; i < N; i++)
        for (int c = 0; c < z.Nodes[object][i]->NbSons; c++)
            if (z.Nodes[object][i]->Sons[c]) z.Nodes[object][i]->Sons[c]->Father = z.Nodes[object][i];
    nbSeparateNodesAncestors = 0;
    recSeparateAncestors(S0);
    // The node is about to become a root, so it takes over its ancestors' key translations. With
    // (0,0,3) of its own, (1,0,0) in the father and (0,2,0) in the grandfather, the key becomes
    // (1,2,3). Entry 0 is the node itself and is skipped.
    if (nbSeparateNodesAncestors > 1)
        for (int key = 0; key < NODE_KEYS; key++)
            for (int a = 1; a < nbSeparateNodesAncestors; a++)
                S0->KeyTranslation[key] = vadd(S0->KeyTranslation[key], SeparateNodesAncestors[a]->KeyTranslation[key]);
    RecursNodingTag(object, n);
    // Grows the face region over shared edges. A tag set earlier in a pass is seen later in the
    // same pass, so with face 5 tagged a chain 5-6-7 is taken in one pass, while a chain 7-6-5
    // starting at 7 gains one face per pass.
    for (int pass = 0; pass < 8; pass++)
        for (int f = 0; f < o->nFaces; f++) {
            if (!o->Faces[f].tag) continue;
            for (int e : {o->Faces[f].f01, o->Faces[f].f12, o->Faces[f].f20})
                if (e >= 0 && e < o->nFaces) o->Faces[e].tag = 1;
        }
    int T = 0;
    for (int f = 0; f < o->nFaces; f++) T += o->Faces[f].tag != 0;
    if (T == 0) {
        // A subtree bound to no face: no mesh for a new object.
        POK_NOTHING();
        return false;
    }
    // Done before the nodes are copied, so that no copied child list still names the separated
    // node. The inner loop handles a node listed more than once.
    for (int i = 0; i < N; i++)
        while (z.Nodes[object][i]->IndexNode(S0) >= 0) z.Nodes[object][i]->Del(S0);
    CObject3D* A = nullptr;
    CObject3D* B = o;
    // Tag 0 gives the remaining mesh A and tag 1 the separated mesh B. If every face is tagged
    // there is nothing to cut: A stays null and B is the object itself.
    if (T < o->nFaces) {
        A = o->DuplicateSelected2(0);
        B = o->DuplicateSelected2(1);
        if (!A || !B) {
            // Not expected (both tags occur); nothing is cut then.
            DeleteSceneMesh(A);
            DeleteSceneMesh(B);
            A = nullptr;
            B = o;
        }
    }
    std::vector<CNode*> R, S;
    // Each mesh's table: its own list's nodes by their new index, the other list's nodes to 0
    // (the grown region carries vertices of remaining nodes into the separated mesh, which would
    // otherwise name nodes it does not have).
    int tableA[RENUMBER] = {}, tableB[RENUMBER] = {};
    std::vector<CNode*> copyOf((size_t)N, nullptr);
    auto copy = [&](CNode* x, std::vector<CNode*>& to) {
        // The copy still carries child and father pointers to old nodes. The new index is the list
        // size before the push, and copyOf lets relink translate those pointers afterwards.
        CNode* c = new CNode(*x);
        (&to == &R ? tableA : tableB)[x->Id] = (int)to.size();
        copyOf[(size_t)x->Id] = c;
        to.push_back(c);
    };
    for (int i = 0; i < N; i++)
        if (!z.Nodes[object][i]->Tag) copy(z.Nodes[object][i], R);
    // Copied first so that the separated node gets index 0 and becomes the root of its list. With
    // five nodes, n = 2 and nodes 2 and 4 tagged, R holds 0, 1, 3 and S holds 2, 4; tableA is then
    // {0,1,0,2,0} and tableB {0,0,0,0,1}.
    copy(S0, S);
    for (int i = 0; i < N; i++)
        if (i != n && z.Nodes[object][i]->Tag) copy(z.Nodes[object][i], S);
    if (A) ReplaceIndexObjectNoding(A, tableA);
    ReplaceIndexObjectNoding(B, tableB);
    auto relink = [&](std::vector<CNode*>& to, bool separated) {
        for (size_t k = 0; k < to.size(); k++) {
            CNode* c = to[k];
            c->Id = (int)k;
            int m = 0;
            for (int j = 0; j < c->NbSons; j++) {
                CNode* old = c->Sons[j];
                CNode* cc = old && old->Id >= 0 && old->Id < N ? copyOf[(size_t)old->Id] : nullptr;
                // A link across the cut (only the separated node's) is dropped.
                if (cc && std::find(to.begin(), to.end(), cc) != to.end()) c->Sons[m++] = cc;
            }
            c->NbSons = m;
            CNode* f = c->Father;
            c->Father = f && f->Id >= 0 && f->Id < N ? copyOf[(size_t)f->Id] : nullptr;
            if (c->Father && std::find(to.begin(), to.end(), c->Father) == to.end()) c->Father = nullptr;
        }
        if (separated && !to.empty()) to[0]->Father = nullptr;
    };
    // Children and parents still point at the old nodes, whose ids are still their old indices.
    relink(R, false);
    relink(S, true);
    // The old nodes can go only now, since relink reads their ids while it translates the pointers
    // of both lists.
    for (int i = 0; i < N; i++) {
        delete z.Nodes[object][i];
        z.Nodes[object][i] = nullptr;
    }
    z.NbNodes[object] = 0;
    if (A) {
        for (size_t k = 0; k < R.size(); k++) z.Nodes[object][k] = R[k];
        z.NbNodes[object] = (int16_t)R.size();
        DeleteSceneMesh(z.WorldObjects[object]);
        z.WorldObjects[object] = A;
        BonesChanged(object);
        std::snprintf(B->Name, sizeof B->Name, "SEPARATE");
        B->Group = z.SceneId;
        const int m = z.NbWorldObjects++;
        z.WorldObjects[m] = B;
        for (size_t k = 0; k < S.size(); k++) z.Nodes[m][k] = S[k];
        z.NbNodes[m] = (int16_t)S.size();
        BonesChanged(m);
        return true;
    }
    // No second mesh exists, so the copies of the remaining nodes have no object to belong to and
    // are freed, while the subtree replaces the object's node list.
    for (CNode* c : R) delete c;
    for (size_t k = 0; k < S.size(); k++) z.Nodes[object][k] = S[k];
    z.NbNodes[object] = (int16_t)S.size();
    BonesChanged(object);
    return false;
}

// True if some vertex of a lies within the SMALLF2 squared distance of a vertex of b. The contact
// point is the mean of a's vertices over the matching pairs, so a vertex that matches two of b's
// weighs twice.
bool OBJAdjacent(CObject3D* a, CObject3D* b)
{
    OBJAdjacentCorres = vmake(0, 0, 0);
    if (!a || !b || a->nVertices <= 0 || b->nVertices <= 0) return false;
    const std::vector<CVector> pa = worldPoints(a), pb = worldPoints(b);
    CVector sum = vmake(0, 0, 0);
    int n = 0;
    for (const CVector& p : pa)
        for (const CVector& q : pb)
            if (vdist2(p, q) < SMALLF2) {
                sum = vadd(sum, p);
                n++;
            }
    if (n > 0) OBJAdjacentCorres = vscale(sum, 1.0f / (float)n);
    return n > 0;
}

// Near means that the smallest vertex distance d is below the smaller of the two radii. The
// contact point averages b's vertices over the pairs closer than 2d: with radii 5 and 8 and d = 2
// the props are near and pairs under 4 count, while d = 5 is refused.
bool OBJNear(CObject3D* a, CObject3D* b)
{
    OBJAdjacentCorres = vmake(0, 0, 0);
    if (!a || !b || a->nVertices <= 0 || b->nVertices <= 0) return false;
    const float r = std::min(a->CalculateRadius(), b->CalculateRadius());
    const std::vector<CVector> pa = worldPoints(a), pb = worldPoints(b);
    float d = 100000;
    for (const CVector& p : pa)
        for (const CVector& q : pb) d = std::min(d, vsub(p, q).Norme());
    if (r <= d) return false;
    CVector sum = vmake(0, 0, 0);
    int n = 0;
    for (const CVector& p : pa)
        for (const CVector& q : pb)
            // Touching objects (d 0): the coinciding points are the contact.
            if (vsub(p, q).Norme() < 2 * d || (d == 0 && vsub(p, q).Norme() == 0)) {
                sum = vadd(sum, q);
                n++;
            }
    if (n > 0) OBJAdjacentCorres = vscale(sum, 1.0f / (float)n);
    return true;
}

void RecursNodalTreeVoid(int n, objtmp* records, int count) { recursNodal(n, records, count, OBJAdjacent); }

void RecursNodalTreeNear(int n, objtmp* records, int count) { recursNodal(n, records, count, OBJNear); }

// Walks down to the leaves, and only a leaf looks for unvisited props by proximity. Each prop it
// gains then collects its own contact group through RecursNodalTreeVoid. Every link uses up one
// unvisited record, so repeated passes come to an end.
void RecursNodalTreeNearX(int n, objtmp* records, int count)
{
    if (records[n].nchildren > 0) {
        for (int c = 0; c < records[n].nchildren; c++) RecursNodalTreeNearX(records[n].children[c], records, count);
        return;
    }
    records[n].visited = 1;
    for (int j = 0; j < count; j++) {
        if (j == n || records[j].visited) continue;
        CObject3D* a = BoneWorldObject(records[n].object);
        CObject3D* b = BoneWorldObject(records[j].object);
        if (!a || !b || !OBJNear(a, b)) continue;
        if (records[n].nchildren >= 32) return;
        records[j].position = OBJAdjacentCorres;
        records[n].children[records[n].nchildren++] = j;
        while_near_tree_nodal = 1;
        RecursNodalTreeVoid(j, records, count);
    }
}
