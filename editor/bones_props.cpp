// The "Bones and Props" commands that move skeletons and geometry between objects: the previous
// object's tree eaten with its skinning, two trees merged under a node, the added objects and
// their tracks made one animated object, bone groups replaced by bank objects; the banks filled
// from a posed skin, props bound to a temporary node, stick puppets, objects replaced by a bank
// object that takes over their skinning.
#include "editor/bones.h"

#include "animation/anim.h"
#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "scene/banks.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace boneprops {

// Null covers three cases at once: no object at n, no tree table in the scene, and an object
// without a tree. Callers test the result instead of checking the index and the table themselves.
CTree* treeOf(int n) { return BoneWorldObject(n) && Scene.WorldTrees ? Scene.WorldTrees[n] : nullptr; }
// Stricter than treeOf: a tree that exists but has no root counts as no tree. Where a command
// needs the target to have no tree, it tests treeOf instead, so even a rootless one makes it
// refuse.
bool hasTree(int n) { return treeOf(n) && treeOf(n)->Root; }

// A linear search by pointer, giving -1 when the object is not in the scene. The pointer is only
// compared and never followed, so it may belong to an object already deleted.
int indexOf(const CObject3D* o)
{
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i] == o) return i;
    return -1;
}

// World object n deleted; the current object stays the object it was.
void deleteKeepingCurrent(int n)
{
    ZOR& z = Scene;
    // The object is remembered by pointer because a deletion can change its index. If the current
    // object is 5 and the list closes up over a deleted 2, the search finds it again at 4. If n
    // was itself the current object, the search finds nothing and the current index becomes -1.
    CObject3D* current = BoneWorldObject(z.CurrentWorldObject);
    DeleteWorldbyNum(n);
    z.CurrentWorldObject = indexOf(current);
}

// 44544: the previous object's tree, posed into the current object's frame, with the skinning
// of the posed skin's nearest vertices.
void hungryEat()
{
    ZOR& z = Scene;
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1) {
        POK_NOTHING();
        return;
    }
    Bouton[0] = 0;
    const int a = z.CurrentWorldObject, b = z.PreviousWorldObject;
    if (a == b || a < 0 || b < 0) {
        POK_NOTHING();
        return;
    }
    CObject3D* A = BoneWorldObject(a);
    CObject3D* B = BoneWorldObject(b);
    if (!A) return;
    // The current object must have no tree, not even an empty one, since its slot in WorldTrees is
    // overwritten below without being freed.
    if (!B || !hasTree(b) || treeOf(a)) {
        POK_NOTHING();
        return;
    }
    CTree* from = treeOf(b);
    // The tree is copied by storing it into a buffer and reading it back, which gives nodes
    // independent of the original. That matters because object b and its tree are deleted at the
    // end.
    std::vector<char> buffer((size_t)TreeStoredSize(from->NbNodes()));
    const int length = from->Store(buffer.data());
    CTree* t = new CTree;
    t->MakeEmpty();
    t->ResetFlags();
    t->Read(buffer.data(), length);  // true only for a skinned tree
    if (!t->Root) {
        DeleteSceneTree(t);
        POK_NOTHING();
        return;
    }
    z.WorldTrees[a] = t;
    CObject3D* D = B->Duplicate2();
    // The left factor applies first: the previous object's local coordinates go to the world, then
    // into the current object's local frame. Both meshes can then be compared through Stok.
    const CMatrix M = PlacementMatrix(D) * PlacementMatrix(A).Inverse4x4();
    // Posing happens on the duplicate D, so the vertices compared below are the posed ones while B
    // keeps its own mesh.
    PoseIntoMesh(t, D, M);
    const int nv = D->nVertices;
    // Brute force over vertex pairs on squared distance. The strict comparison makes the lowest
    // index win a tie. The cost is the product of both vertex counts: 2,000 against 3,000 vertices
    // is six million distances.
    for (int v = 0; v < A->nVertices; v++) {
        int best = -1;
        float d = 0;
        for (int w = 0; w < nv; w++) {
            const float e = vdist2(A->Vertices[v].Stok, D->Vertices[w].Stok);
            if (best < 0 || e < d) {
                d = e;
                best = w;
            }
        }
        // Reached only when the duplicate has no vertices; the current object's vertices then keep
        // the skinning they had.
        if (best < 0) continue;
        for (int j = 0; j < 4; j++) {
            A->Vertices[v].Index[j] = D->Vertices[best].Index[j];
            A->Vertices[v].Weights[j] = D->Vertices[best].Weights[j];
        }
    }
    DeleteSceneMesh(D);
    // Notified before the deletion, because a may no longer be the index of this object once b is
    // gone.
    BonesChanged(a);
    deleteKeepingCurrent(b);
}

// 37888: the previous object and its tree merged into the current one, its root under the
// selected node.
void mergeTrees()
{
    ZOR& z = Scene;
    const int a = z.CurrentWorldObject, b = z.PreviousWorldObject;
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1 || a < 0 || a == b || b < 0 || b >= z.NbWorldObjects ||
        a >= z.NbWorldObjects || !hasTree(a) || !hasTree(b)) {
        POK_INFO("This applies to two bones tree.");
        return;
    }
    CTree* TA = treeOf(a);
    CTree* TB = treeOf(b);
    CNode* pivot = SELECTED_PIVOT >= 0 ? TA->Node(SELECTED_PIVOT) : nullptr;
    if (!pivot) {
        POK_INFO("You must select a pivot to apply.");
        return;
    }
    const int nA = TA->NbNodes(), nB = TB->NbNodes();
    // The merged tree must fit the node limit, and the pivot needs one free son slot for the other
    // tree's root. Both are checked before anything is allocated or changed.
    if (nA + nB > TEMP_NODES_MAX || pivot->NbSons >= NODE_SONS) {
        POK_NOTHING();
        return;
    }
    std::vector<CNode*> made((size_t)(nA + nB), nullptr);
    // First pass: clone the nodes and renumber them. With 20 nodes in the current tree, node 3 of
    // the other becomes 23. An id without a node leaves a null entry in made. The clones still
    // hold the son and father pointers of the old nodes until relink replaces them.
    auto copy = [&](CTree* t, int base) {
        for (int i = 0; i < t->NbNodes(); i++)
            if (CNode* x = t->Node(i)) {
                made[(size_t)(base + i)] = new CNode(*x);
                made[(size_t)(base + i)]->Id = base + i;
            }
    };
    copy(TA, 0);
    copy(TB, nA);
    // Second pass, run once all clones exist, since a son or father can have any id. It turns each
    // old pointer into the clone with the same id plus base. Without it the merged tree would
    // point into nodes that are freed further down.
    auto relink = [&](CTree* t, int base) {
        for (int i = 0; i < t->NbNodes(); i++) {
            CNode* x = t->Node(i);
            if (!x) continue;
            CNode* c = made[(size_t)(base + i)];
            // Null sons are dropped and the rest closed up, so the clone can have fewer sons than
            // its source but keeps their order.
            int m = 0;
            for (int k = 0; k < x->NbSons; k++)
                if (x->Sons[k]) c->Sons[m++] = made[(size_t)(base + x->Sons[k]->Id)];
            c->NbSons = m;
            // A fatherless node of the current tree stays a root; one from the other tree, where
            // base is above zero, gets the selected pivot as father.
            c->Father = x->Father ? made[(size_t)(base + x->Father->Id)] : (base ? made[(size_t)SELECTED_PIVOT] : nullptr);
        }
    };
    relink(TA, 0);
    relink(TB, nA);
    CNode* top = made[(size_t)SELECTED_PIVOT];
    // The other half of the link: relink gave the root its father, and this enters it among the
    // pivot's sons. It must follow relink, which rewrites the pivot's sons and their count.
    top->Sons[top->NbSons++] = made[(size_t)(nA + TB->Root->Id)];
    CObject3D* A = z.WorldObjects[a];
    CObject3D* B = z.WorldObjects[b];
    // Takes the other object's vertices through the world into the current object's frame, so they
    // stay where they were seen when the meshes are joined.
    const CMatrix M = PlacementMatrix(B) * PlacementMatrix(A).Inverse4x4();
    for (int v = 0; v < B->nVertices; v++) {
        CVertex& x = B->Vertices[v];
        x.Stok = vmulPoint(x.Stok, M);
        // Bone indices get the same shift as the node ids, so a vertex bound to node 3 of a tree
        // merged behind 20 nodes now names node 23.
        x.Index[0] = (unsigned short)(x.Index[0] + nA);
        x.Index[1] = (unsigned short)(x.Index[1] + nA);
    }
    A->Add(B);
    A->CalculateNormals(-1);
    BonesChanged(a);
    // The other object's tree can go now: its nodes have been cloned, its root id read and its
    // mesh added to A.
    deleteKeepingCurrent(b);
    z.PreviousWorldObject = z.CurrentWorldObject;
    // The old nodes are released only after every clone has been relinked. TA itself survives as
    // the scene's tree for this object and receives the new root and larger tables.
    TA->Free();
    delete[] TA->Palette;
    delete[] TA->Reference;
    TA->Root = made[0];
    // One matrix per merged node in each table, sized from the counts taken before the trees were
    // freed. They start as identities.
    TA->Palette = new CMatrix[(size_t)(nA + nB)];
    TA->Reference = new CMatrix[(size_t)(nA + nB)];
    for (int i = 0; i < nA + nB; i++) {
        TA->Palette[i].Id();
        TA->Reference[i].Id();
    }
}

// 46080: the added objects and their tracks as one world object with a node per object.
void treeFromAdded()
{
    ZOR& z = Scene;
    Bouton[0] = 0;
    if (TOGGLE_ADDED != 1 || !Anim.active) {
        POK_NOTHING();
        return;
    }
    std::vector<int> S;
    // S holds indices into AddedObjects, not pointers, because the animation keys read later use
    // the same index. With the selection mode on, only selected objects enter.
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i] && (TOGGLE_SELECTION != 1 || WorldObjectSelected[i])) S.push_back(i);
    const int n = (int)S.size();
    // One node per object plus the root at node 0, so n objects need n + 1 nodes. A free world
    // slot is needed as well.
    if (n + 1 > TEMP_NODES_MAX || z.NbWorldObjects >= SCENE_OBJECTS) {
        POK_NOTHING();
        return;
    }
    int V = 0, F = 0;
    for (int i : S) V += z.AddedObjects[i]->nVertices, F += z.AddedObjects[i]->nFaces;
    CGenerator G(V + 1000, F + 1000);
    CVector mn = vmake(1e7f, 1e7f, 1e7f), mx = vmake(-1e7f, -1e7f, -1e7f);
    // Nodes count from 1 because node 0 is the root, which receives no vertices. Object k of the
    // selection is bound whole to node k, a rigid binding.
    for (int k = 1; k <= n; k++) {
        CObject3D* b = z.AddedObjects[S[(size_t)k - 1]];
        b->Calculate();
        CVector a, c;
        if (BoxCalc(b, a, c) > 0) {
            // The lowest y is not tracked, since only the highest one is used for the base point
            // below.
            mn.x = std::min(mn.x, a.x), mn.z = std::min(mn.z, a.z);
            mx = vmake(std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z));
        }
        for (int v = 0; v < b->nVertices; v++) BindToNode(b->Vertices[v], k);
        G.AddCalc(b);
    }
    const int w = z.NbWorldObjects;
    CObject3D* O = G.pResObjet();
    z.WorldObjects[w] = O;
    z.NbWorldObjects++;
    O->Modified = 1;
    O->Status = 1;
    O->InverseOrientation();
    std::snprintf(O->Name, sizeof O->Name, "ANIMATED");
    // The origin is the middle of the box in x and z, at its largest y. A box of x 0 to 10, y -20
    // to 5 and z 2 to 6 gives (5, 5, 4). With no objects the box would still hold its starting
    // extremes, so zero is used.
    const CVector Bp = n ? vmake((mn.x + mx.x) / 2, mx.y, (mn.z + mx.z) / 2) : vmake(0, 0, 0);
    // Taking Bp off the vertices and storing it in Coo leaves the object where it stood.
    for (int v = 0; v < O->nVertices; v++) O->Vertices[v].Stok = vsub(O->Vertices[v].Stok, Bp);
    O->Coo = Bp;
    SetTempNodes(w, n + 1);
    // The loops below include the last frame, hence the cap at NODE_KEYS - 1, the last valid key
    // index.
    const int frames = std::min(Anim.nbFrames, NODE_KEYS - 1);
    CNode* root = Scene.Nodes[w][0];
    for (int f = 0; f <= frames; f++) {
        root->KeyTranslation[f] = vmake(0, 0, 0);
        root->KeyQuaternion[f].Id();
        root->KeyEuler[f] = vmake(0, 0, 0);
    }
    for (int k = 1; k <= n; k++) {
        const int i = S[(size_t)k - 1];
        CObject3D* b = z.AddedObjects[i];
        CNode* x = Scene.Nodes[w][k];
        root->Add(x);
        x->Father = root;
        // Pivots are relative to the new origin, as the vertices are, so both shift by the same
        // Bp.
        x->Pivot = vsub(b->Coo, Bp);
        for (int f = 0; f <= frames; f++) {
            // Keys hold displacements from the object's rest position. An object at x 10 whose
            // track says 14 at a frame gets 4 there. An object without a position track stays
            // still, and one without a rotation track gets identities.
            x->KeyTranslation[f] = Anim.positionAddedKeys[i] ? vsub(Anim.positionAddedKeys[i][f], b->Coo) : vmake(0, 0, 0);
            if (Anim.quaternionAddedKeys[i])
                x->KeyQuaternion[f] = Anim.quaternionAddedKeys[i][f];
            else
                x->KeyQuaternion[f].Id();
            x->KeyEuler[f] = vmake(0, 0, 0);
        }
    }
    z.CurrentWorldObject = w;
    z.PreviousWorldObject = -1;
    // The scene leaves the added-objects mode with the new object current.
    TOGGLE_ADDED = 0;
    BonesChanged(w);
}

// The bank slots holding an object.
std::vector<int> filledBanks()
{
    // The slots come out in ascending order, which decides which candidate is considered first
    // when a bank object is chosen.
    std::vector<int> k;
    for (int s = 0; s < 4; s++)
        if (Bank_Object[s]) k.push_back(s);
    return k;
}

// 46337, 46338: each first-bone group of the current object replaced by a bank object of about
// its size.
void replaceNodesByBanks(bool scale)
{
    ZOR& z = Scene;
    Bouton[0] = 0;
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1) {
        POK_NOTHING();
        return;
    }
    const int c = z.CurrentWorldObject;
    CObject3D* O = BoneWorldObject(c);
    if (!O) return;
    int Imax = 0;
    // The highest first-bone index sets the number of groups. Only Index[0] decides a vertex's
    // group; its other influences are ignored.
    for (int v = 0; v < O->nVertices; v++) Imax = std::max(Imax, (int)O->Vertices[v].Index[0]);
    const std::vector<int> banks = filledBanks();
    if (banks.empty()) {
        POK_INFO("No bank objects are defined.");
        return;
    }
    int Vmax = 0, Fmax = 0;
    CVector size[4], low[4];
    for (int s : banks) {
        Vmax = std::max(Vmax, Bank_Object[s]->nVertices);
        Fmax = std::max(Fmax, Bank_Object[s]->nFaces);
        CVector a, b;
        Box(Bank_Object[s], a, b);
        size[s] = vsub(b, a);
        low[s] = a;
    }
    // Room for the worst case, where every group takes the largest bank object. A highest index of
    // 19 and a largest bank mesh of 200 vertices give 200 * 20 + 1000 = 5000 vertices.
    CGenerator* G = new CGenerator(Vmax * (Imax + 1) + 1000, Fmax * (Imax + 1) + 1000);
    for (int id = 0; id <= Imax; id++) {
        CVector m = vmake(1e6f, 1e6f, 1e6f), M = vmake(-1e6f, -1e6f, -1e6f);
        bool any = false;
        for (int v = 0; v < O->nVertices; v++) {
            if (O->Vertices[v].Index[0] != id) continue;
            const CVector p = O->Vertices[v].Stok;
            m = vmake(std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z));
            M = vmake(std::max(M.x, p.x), std::max(M.y, p.y), std::max(M.z, p.z));
            any = true;
        }
        // Indices may have gaps; a bone no vertex names as its first gets no replacement.
        if (!any) continue;
        const CVector S = vsub(M, m);
        int chosen = -1;
        for (int s : banks)
            if (std::fabs(S.Norme() - size[s].Norme()) < 0.05f * S.Norme()) {
                // The first match is taken, and each later one replaces it when rand() % 100 falls
                // in 71 to 99, 29 chances in 100. With two matches the lower slot wins about 71
                // percent of the time.
                if (chosen < 0 || rand() % 100 > 70) chosen = s;
            }
        // A group that matches no bank object adds nothing to the new mesh, so its geometry
        // disappears from the result.
        if (chosen < 0) continue;
        CObject3D* C = Bank_Object[chosen]->Duplicate2();
        if (scale) {
            const CVector k = size[chosen];
            CMatrix Ms, R;
            Ms.Id();
            // Each axis is scaled on its own to the group's box. An axis on which the bank object
            // is flat keeps factor 1, which avoids a division by zero.
            Ms.Scaling(k.x > 0 ? S.x / k.x : 1, k.y > 0 ? S.y / k.y : 1, k.z > 0 ? S.z / k.z : 1);
            R.Id();
            C->Apply(Ms, R);
        }
        for (int f = 0; f < C->nFaces; f++) C->Faces[f].tag = C->Faces[f].tag2 = 0;
        for (int v = 0; v < C->nVertices; v++) {
            CVertex& x = C->Vertices[v];
            x.Stok = vadd(vsub(x.Stok, low[chosen]), m);
            x.tag = 0;
            x.tag2 = 0;
            BindToNode(x, id);
        }
        G->Add(C);
        DeleteSceneMesh(C);
    }
    CObject3D* R = G->pResObjet();
    delete G;
    // Placement is read from the old object before it is deleted; the new mesh was built in its
    // local coordinates and needs the same frame.
    R->Coo = O->Coo;
    R->Rot = O->Rot;
    DeleteSceneMesh(z.WorldObjects[c]);
    z.WorldObjects[c] = R;
    BonesChanged(c);
}

// 22273, 22274, 22529, 22530: the skin posed at the current key into a bank slot.
void getBank(int slot)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    CTree* T = treeOf(c);
    if (!hasTree(c) || TOGGLE_ADDED) return;
    Bouton[0] = 0;
    BANK_OBJ_NUMBER = slot;
    // The key is read into the nodes first and the palette computed from them after; the loop
    // below poses the vertices with that palette.
    T->ReadKey(KEYFRAMER_KEYNUM);
    T->MatrixPalette();
    CObject3D* O = z.WorldObjects[c];
    CObject3D* D = O->Duplicate2();
    const int N = T->NbNodes();
    for (int v = 0; v < O->nVertices; v++) {
        const CVertex& x = O->Vertices[v];
        CVector p = vmake(0, 0, 0);
        // Two influences are blended, and an index beyond the node count is skipped. With weights
        // 0.75 and 0.25, posed x values of 4 and 8 give 5.
        for (int j = 0; j < 2; j++)
            if (x.Index[j] < N) p = vadd(p, vscale(vmulPoint(x.Stok, T->Palette[x.Index[j]]), x.Weights[j]));
        D->Vertices[v].Stok = p;
    }
    float ymax = -100000;
    for (int v = 0; v < D->nVertices; v++) ymax = std::max(ymax, D->Vertices[v].Stok.y);
    // Shifts the mesh so that its largest y lies at 0: heights from -20 to 5 become -25 to 0.
    for (int v = 0; v < D->nVertices; v++) D->Vertices[v].Stok.y -= ymax;
    D->InverseOrientation();
    D->Status = 0;
    std::snprintf(D->Name, sizeof D->Name, "Morph%d", KEYFRAMER_KEYNUM);
    // The slot's earlier object is released before the new one takes its place, so the slot owns
    // one mesh at a time.
    DeleteSceneMesh(Bank_Object[slot]);
    Bank_Object[slot] = D;
    D->Coo = D->Rot = vmake(0, 0, 0);
}

// 19457, 19458: the previous object merged into the current one, bound to the selected
// temporary node.
void addAtPivot(bool local)
{
    ZOR& z = Scene;
    Bouton[0] = 0;
    const int a = z.CurrentWorldObject, b = z.PreviousWorldObject;
    // The selected node is checked against this object's own count, because the selection may have
    // been made on an object with more nodes.
    if (TempNodeCount(a) == 0 || SELECTED_TEMP_NODE < 0 || SELECTED_TEMP_NODE >= TempNodeCount(a)) {
        POK_INFO("You must select a pivot.");
        return;
    }
    if (a == b || !BoneWorldObject(b)) {
        POK_INFO("You must select two objects.");
        return;
    }
    // The undo hook is optional, and runs before the object is changed.
    if (backup_undo) backup_undo(40119, 0);
    CObject3D* A = z.WorldObjects[a];
    // Works on a duplicate, so the previous object remains in the scene unchanged.
    CObject3D* C = z.WorldObjects[b]->Duplicate2();
    C->Calculate();
    CMatrix M;
    // In local mode the raw vertices are moved by the node's pivot, placing the added object's own
    // origin on that node. Otherwise its world coordinates are brought into A's frame, so it stays
    // where it stands.
    if (local) {
        M.Id();
        M.Translation(z.Nodes[a][SELECTED_TEMP_NODE]->Pivot);
    } else {
        M = PlacementMatrix(A).Inverse4x4();
    }
    for (int v = 0; v < C->nVertices; v++) {
        CVertex& x = C->Vertices[v];
        x.Stok = vmulPoint(local ? x.Stok : x.Calc, M);
        x.Index[0] = x.Index[1] = (unsigned short)SELECTED_TEMP_NODE;
        x.Weights[0] = 1;
        x.Weights[1] = 0;
    }
    CGenerator* G = new CGenerator(A->nVertices + C->nVertices + 10000, A->nFaces + C->nFaces + 1000);
    G->Add(A);
    G->Add(C);
    DeleteSceneMesh(C);
    CObject3D* R = G->pResObjet();
    delete G;
    R->Coo = A->Coo;
    R->Rot = A->Rot;
    // The generator returns a new mesh, so name, placement and status are carried over by hand
    // before A is deleted.
    std::memcpy(R->Name, A->Name, sizeof R->Name);
    R->Status = A->Status;
    for (int v = 0; v < R->nVertices; v++) R->Vertices[v].tag = R->Vertices[v].tag2 = 0;
    for (int f = 0; f < R->nFaces; f++) R->Faces[f].tag = R->Faces[f].tag2 = 0;
    DeleteSceneMesh(z.WorldObjects[a]);
    z.WorldObjects[a] = R;
    BonesChanged(a);
}

// The bones (node, child) of the current object's temporary nodes, in node then child order.
struct Bone {
    CVector from, to;
};
// Positions are copied out by value, so the list stays valid after the object and its temporary
// nodes are deleted. stickPuppet relies on this.
std::vector<Bone> bones(int object)
{
    std::vector<Bone> out;
    for (int k = 0; k < TempNodeCount(object); k++) {
        CNode* x = Scene.Nodes[object][k];
        for (int c = 0; c < x->NbSons; c++)
            if (x->Sons[c]) out.push_back({x->Pivot, x->Sons[c]->Pivot});
    }
    return out;
}

// 8961, 8962, 9217, 9218, 9473, 9474: the skin replaced by one stick per bone (boxes, or copies
// of a bank object), each a world object of its own from slot 0 on.
void stickPuppet(float thickness, int slot)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    if (TempNodeCount(c) == 0) return;
    CObject3D* K = slot >= 0 ? Bank_Object[slot] : nullptr;
    if (slot >= 0 && !K) return;
    const std::vector<Bone> list = bones(c);
    // One world object per stick, after the scene's other objects.
    if (z.NbWorldObjects - 1 + (int)list.size() > SCENE_OBJECTS) {
        POK_NOTHING();
        return;
    }
    Bouton[0] = 0;
    float L = 0;
    // The thickness follows the longest bone, so all sticks of one puppet are equally thick. With
    // a longest bone of 40, a thickness of 0.075 gives 3, 0.02 gives 0.8, and a bank object uses
    // 0.1, giving 4.
    for (const Bone& b : list) L = std::max(L, std::sqrt(vdist2(b.from, b.to)));
    CVector kmin = vmake(10000, 10000, 10000), kmax = vmake(-10000, -10000, -10000);
    if (K) {
        // Renames the object in the bank itself, not just the copies made from it.
        std::snprintf(K->Name, sizeof K->Name, "PUPPET");
        for (int v = 0; v < K->nVertices; v++) {
            const CVector p = K->Vertices[v].Stok;
            kmin = vmake(std::min(kmin.x, p.x), std::min(kmin.y, p.y), std::min(kmin.z, p.z));
            kmax = vmake(std::max(kmax.x, p.x), std::max(kmax.y, p.y), std::max(kmax.z, p.z));
        }
    }
    // Meaningful only with a bank object; the box branch never reads it.
    const CVector ks = vsub(kmax, kmin);
    const float t = (K ? 0.1f : thickness) * L;
    // The skinned object goes (its temporary nodes with it); the other objects stay.
    SELECTED_TEMP_NODE = -1;
    DeleteWorldbyNum(c);
    int s = z.NbWorldObjects;
    const int first = s;
    for (const Bone& b : list) {
        const CVector d = vsub(b.to, b.from);
        const float len = std::sqrt(vdot(d, d));
        // A bone whose ends coincide has no direction to normalise, so it gets no stick.
        if (len <= 0) continue;
        const CVector u = vscale(d, 1.0f / len);
        CObject3D* S = nullptr;
        CMatrix M, N, F;
        if (!K) {
            M.Id();
            // The half-length shift along z is applied before the turn, so the box extends from
            // the bone's start towards its end instead of straddling the start.
            M.Translation(0, 0, len / 2);
            F.Id();
            F.Orientation_z(b.from, u);
            M = M * F;
            N.Id();
            N.Translation(0, 0, len / 2);
            F.Id();
            F.Orientation_z(vmake(0, 0, 0), u);
            N = N * F;
            S = new CObject3D;
            S->Cube(t, t, len);
        } else {
            M.Id();
            // The bank object's z axis becomes the bone's direction. An object measuring 2 by 2 by
            // 10, with thickness 4 and bone length 30, is scaled by 2, 2 and 3. It is then placed
            // at the bone's midpoint, so no half-length shift is needed.
            M.Scaling(ks.x > 0 ? t / ks.x : 1, ks.y > 0 ? t / ks.y : 1, ks.z > 0 ? len / ks.z : 1);
            F.Id();
            F.Orientation_z(vscale(vadd(b.from, b.to), 0.5f), u);
            M = M * F;
            N.Id();
            N.Orientation_z(vmake(0, 0, 0), u);
            S = K->Duplicate2();
        }
        S->Apply(M, N);
        S->Coo = S->Center();
        S->Rot = vmake(0, 0, 0);
        S->Centered();
        S->Status = K ? 2 : 0;
        if (K) S->CalculateNormals(-1);
        z.WorldObjects[s++] = S;
        // The count grows with each stick, so that the object is inside the scene's range when
        // BonesChanged is told about it.
        z.NbWorldObjects = s;
        BonesChanged(s - 1);
    }
    // The first stick becomes current, or nothing does if every bone had zero length.
    z.CurrentWorldObject = s > first ? first : -1;
}

// 11009, 11010, 11265, 11266: the object replaced by a copy of a bank object skinned like it.
void replaceObject(int slot)
{
    ZOR& z = Scene;
    Bouton[0] = 0;
    const int c = z.CurrentWorldObject;
    CObject3D* O = z.WorldObjects[c];
    O->Modified = 1;
    if (TempNodeCount(c) == 0 || !Bank_Object[slot]) return;
    CObject3D* C = Bank_Object[slot]->Duplicate2();
    std::snprintf(C->Name, sizeof C->Name, "PUPPET");
    // The copy takes the old object's placement before Calculate, so that the distances below
    // compare both meshes in the same place.
    C->Coo = O->Coo;
    C->Rot = O->Rot;
    O->Calculate();
    C->Calculate();
    // The second condition guards the read of vertex 0 in an empty mesh; the copy then keeps the
    // skinning it was duplicated with.
    for (int v = 0; v < C->nVertices && O->nVertices > 0; v++) {
        int best = 0;
        float d = vdist2(C->Vertices[v].Calc, O->Vertices[0].Calc);
        for (int w = 1; w < O->nVertices; w++) {
            const float e = vdist2(C->Vertices[v].Calc, O->Vertices[w].Calc);
            if (e < d) {
                d = e;
                best = w;
            }
        }
        for (int j = 0; j < 4; j++) {
            C->Vertices[v].Index[j] = O->Vertices[best].Index[j];
            C->Vertices[v].Weights[j] = O->Vertices[best].Weights[j];
        }
    }
    DeleteSceneMesh(z.WorldObjects[c]);
    z.WorldObjects[c] = C;
    C->Status = 0;
    BonesChanged(c);
}

// ---------------------------------------------------------------- tree props

constexpr int COPIED_TREE_NODES = 1024;  // the node table of a copied skeleton
// Being squared, it corresponds to a distance of about 316. A vertex 300 away (90000) can match,
// one 320 away (102400) cannot.
constexpr float FAR_MATCH = 100000.0f;   // initial best squared distance of the nearest search

// The indices are compared after both objects are known to exist, so an object can never be its
// own prop.
bool twoObjects(int a, int b) { return BoneWorldObject(a) && BoneWorldObject(b) && a != b; }

// Clears all four influences, so no bone index from an earlier skinning remains beyond the first.
void bindToRoot(CVertex& v)
{
    for (int j = 0; j < 4; j++) v.Index[j] = 0;
    v.Weights[0] = 1;
    v.Weights[1] = v.Weights[2] = v.Weights[3] = 0;
}

// The tree's placement: the frame its object stood in when the tree was made.
void place(CTree* t, CVector position, CVector rotation)
{
    t->Skinned = 1;
    t->Position = position;
    t->Shift = rotation;
}

// Replaces both tables, which must have one entry per node; count is therefore the tree's node
// count. The old arrays are deleted first, so the pointers must be null or owned by this tree.
void identities(CTree* t, int count)
{
    delete[] t->Palette;
    delete[] t->Reference;
    t->Palette = new CMatrix[(size_t)count];
    t->Reference = new CMatrix[(size_t)count];
    for (int i = 0; i < count; i++) t->Palette[i].Id(), t->Reference[i].Id();
}

// The node count of a tree whose ids 0 to N - 1 all name a node, within the copy's table; 0
// for any other tree.
int copiableNodes(CTree* t)
{
    const int N = t && t->Root ? t->NbNodes() : 0;
    if (N < 1 || N > COPIED_TREE_NODES) return 0;
    // copyTree uses ids directly as positions in its table, so a gap is refused: with a count of 3
    // and ids 0, 1 and 3, Node(2) is null and the result is 0.
    for (int i = 0; i < N; i++)
        if (!t->Node(i)) return 0;
    return N;
}

// A copy of every node (ids, links in order, rest pose, keys and names), the root first.
CTree* copyTree(CTree* from, int N)
{
    // Two passes: all nodes are made first, then linked by id, since a son may have a higher id
    // than its father. N must come from copiableNodes, which guarantees that each id up to N - 1
    // exists.
    std::vector<CNode*> made((size_t)N);
    for (int i = 0; i < N; i++) {
        const CNode* x = from->Node(i);
        made[(size_t)i] = new CNode(nullptr, i);
        CopyDataNode(made[(size_t)i], x);
        std::memcpy(made[(size_t)i]->Name, x->Name, sizeof x->Name);
    }
    for (int i = 0; i < N; i++) {
        const CNode* x = from->Node(i);
        for (int k = 0; k < x->NbSons && k < NODE_SONS; k++)
            if (CNode* s = x->Sons[k]) {
                made[(size_t)i]->Add(made[(size_t)s->Id]);
                made[(size_t)s->Id]->Father = made[(size_t)i];
            }
    }
    CTree* t = new CTree;
    t->MakeEmpty();
    t->ResetFlags();
    t->Root = made[(size_t)from->Root->Id];
    t->Root->Father = nullptr;
    identities(t, N);
    return t;
}

// 38913: the current object hangs from the previous object's selected node.
void createTreeProp()
{
    ZOR& z = Scene;
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1) {
        POK_INFO("This applies to bones tree.");
        return;
    }
    const int c = z.CurrentWorldObject, p = z.PreviousWorldObject;
    if (!twoObjects(c, p)) {
        POK_INFO("This affect a world object with a bones tree.");
        return;
    }
    if (!hasTree(p)) {
        POK_INFO("This applies to bones tree with world object.");
        return;
    }
    if (PREV_SELECTED_PIVOT < 0) {
        POK_INFO("No node in selection with bones tree.");
        return;
    }
    CNode* at = treeOf(p)->Node(PREV_SELECTED_PIVOT);
    if (!at) return;
    CObject3D* O = z.WorldObjects[c];
    CTree* own = treeOf(c);
    // A tree without a root is handled like no tree, and is deleted and replaced below.
    if (own && !own->Root) own = nullptr;
    // The node's pivot in world coordinates. The node serves only to give this point; no link to
    // the previous object's tree is stored here.
    const CVector P = vmulPoint(at->Pivot, PlacementMatrix(z.WorldObjects[p]));
    // The vertices (and an own tree's pivots with them) re-expressed about P.
    CMatrix M = PlacementMatrix(O);
    M.Translation(-P.x, -P.y, -P.z);
    // The object's rotation is baked into its vertices, which is why Rot can be zeroed and Coo set
    // to P afterwards.
    O->Apply(M, M);
    O->Coo = P;
    O->Rot.Init(0, 0, 0);
    O->Modified = 1;
    if (own) {
        for (int i = 0; i < own->NbNodes(); i++)
            if (CNode* x = own->Node(i)) {
                x->Pivot = vmulPoint(x->Pivot, M);
                // Translations are offsets, so they take only the directional part of M, while
                // pivots are points and take the shift too. Every key is converted, or the
                // animation would still move along the old axes.
                x->Translation = vmulDir(x->Translation, M);
                for (int k = 0; k < NODE_KEYS; k++) x->KeyTranslation[k] = vmulDir(x->KeyTranslation[k], M);
            }
        place(own, P, vmake(0, 0, 0));
    } else {
        // Without a tree of its own, the object becomes rigid on a new single-node tree standing
        // at P.
        for (int v = 0; v < O->nVertices; v++) bindToRoot(O->Vertices[v]);
        DeleteSceneTree(z.WorldTrees[c]);
        CTree* t = new CTree;
        t->MakeEmpty();
        t->ResetFlags();
        t->Root = new CNode(nullptr, 0);
        identities(t, 1);
        place(t, P, vmake(0, 0, 0));
        z.WorldTrees[c] = t;
    }
    BonesChanged(c);
}

// 38914, 38915: the current object takes a copy of the previous object's skeleton, each vertex
// skinned like the previous object's nearest vertex (with the normal test: only those on the side
// its normal points to).
void placedTreeProp(bool normals)
{
    ZOR& z = Scene;
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1) {
        POK_INFO("This applies to bones tree.");
        return;
    }
    const int c = z.CurrentWorldObject, p = z.PreviousWorldObject;
    if (!twoObjects(c, p)) return;
    if (!hasTree(p) || treeOf(c)) {
        POK_INFO("This applies to bones tree with basic world object.");
        return;
    }
    CTree* from = treeOf(p);
    const int N = copiableNodes(from);
    if (N == 0) {
        POK_NOTHING();
        return;
    }
    CObject3D *O = z.WorldObjects[c], *S = z.WorldObjects[p];
    // Brings the current object's vertices into the skeleton object's local frame. The nearest
    // search then compares like with like, and the object can take over that frame's Coo and Rot
    // without moving.
    CMatrix M = PlacementMatrix(O) * PlacementMatrix(S).Inverse4x4();
    O->Apply(M, M);
    CTree* t = copyTree(from, N);
    // Status 0 flips the side the normal test accepts.
    const float sign = O->Status == 0 ? -1.0f : 1.0f;
    // While this entry is nonzero the whole matching loop is skipped and the vertices keep their
    // present bone indices and weights.
    const bool keep = TabKeys[329] != 0;
    for (int v = 0; v < O->nVertices && !keep; v++) {
        CVertex& x = O->Vertices[v];
        float best = FAR_MATCH;
        int found = -1;
        for (int w = 0; w < S->nVertices; w++) {
            const CVector d = vsub(x.Stok, S->Vertices[w].Stok);
            // d runs from the candidate to the vertex, so with sign 1 a negative product means the
            // candidate lies on the side the normal points to. A normal of (0, 1, 0) and a
            // candidate 2 above give d.y = -2, which passes. Candidates exactly sideways give 0
            // and are skipped.
            if (normals && !(vdot(d, x.Norm) * sign < 0)) continue;
            const float e = vdot(d, d);
            if (e < best) best = e, found = w;
        }
        // No candidate was near enough or on the accepted side; the root then holds the vertex.
        if (found < 0) {
            bindToRoot(x);
            continue;
        }
        for (int j = 0; j < 4; j++) {
            x.Index[j] = S->Vertices[found].Index[j];
            x.Weights[j] = S->Vertices[found].Weights[j];
        }
    }
    // The placement is the frame the copy now stands in: the skeleton object's.
    place(t, S->Coo, S->Rot);
    z.WorldTrees[c] = t;
    O->Coo = S->Coo;
    O->Rot = S->Rot;
    O->Modified = 1;
    BonesChanged(c);
}

}  // namespace boneprops

// Each command checks its own preconditions, so this only maps codes to calls. Codes that differ
// only by an option share a case and pass it as a bool; unknown codes do nothing.
void BonesPropsGeneratorStage(unsigned code)
{
    using namespace boneprops;
    switch (code) {
    case 44544: hungryEat(); return;
    case 37888: mergeTrees(); return;
    case 46080: treeFromAdded(); return;
    case 46337: case 46338: replaceNodesByBanks(code == 46338); return;
    case 38913: createTreeProp(); return;
    case 44289: case 44290: FitBuiltinBody(code == 44290); return;
    case 38914: case 38915: placedTreeProp(code == 38914); return;
    default: return;
    }
}

void BonesPropsObjectStage(unsigned code)
{
    using namespace boneprops;
    switch (code) {
    case 19457: case 19458: addAtPivot(code == 19458); return;
    // Slot -1 selects plain boxes. The bank variants below pass thickness 0, because stickPuppet
    // uses its own fixed factor for them.
    case 8961: case 8962: stickPuppet(code == 8961 ? 0.075f : 0.02f, -1); return;
    // "With Bank 4" takes slot 3 as its neighbours take slots 0 to 2.
    case 9217: case 9218: case 9473: case 9474: stickPuppet(0, code == 9217 ? 0 : code == 9218 ? 1 : code == 9473 ? 2 : 3); return;
    case 11009: case 11010: case 11265: case 11266: replaceObject(code == 11009 ? 0 : code == 11010 ? 1 : code == 11265 ? 2 : 3); return;
    default: return;
    }
}

void BonesPropsTreeStage(unsigned code)
{
    if (code == 22273 || code == 22274 || code == 22529 || code == 22530)
        boneprops::getBank(code == 22273 ? 0 : code == 22274 ? 1 : code == 22529 ? 2 : 3);
}
