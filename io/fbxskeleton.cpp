// Skeleton operations of the FBX conversion: limb trees, vertex influences, bone trees and the
// generated body of a skeleton without mesh.
#include "io/fbxskeleton.h"

#include "animation/bones/tree.h"
#include "io/basic3d.h"
#include "io/fbxbinary.h"
#include "io/fbxtext.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/placement.h"

#include <cmath>
#include <vector>

// Edits limb trees, vertex influences and bone trees in place; most public functions are thin
// entries that check their arguments and start a recursive walk. Limbs are handled first by links
// and matrices: pivots decide which limbs merge, merging marks subtrees inactive, and activation
// then fills them from their parents. Vertex functions share one ranking of a vertex's influences,
// which turns limb numbers into node numbers, so anything matching bones by limb number belongs
// before that step. Bone tree walks write arrays indexed by node id, parents before children. The
// node list and its count below are shared state that the listing appends to and the lookup reads.
CNode* FBX_array_nodes[FBX_ARRAY_NODES];
// Count of filled entries. Nothing here sets it back to 0, so a caller wanting a fresh list resets
// it before FBXListRecursNodes; otherwise the new nodes follow the old ones.
int nb_FBX_array_nodes = 0;
int FBX_nbAnim = 0;

namespace {

constexpr int DEPTH = 512;          // walks stop this far down (cycles in damaged files)

// A copy of the pointers gives indices that nested loops can use, which the list's single
// GetFirst/GetNext position does not. The indices SearchDouble returns fit the copy in
// reaffectnodes because limbRefs does not change during the merging.
std::vector<BASIC3D_Limb*> Refs(BASIC3D_Mesh* mesh) {
    std::vector<BASIC3D_Limb*> out;
    for (BASIC3D_Limb** l = mesh->limbRefs.GetFirst(); l; l = mesh->limbRefs.GetNext()) out.push_back(*l);
    return out;
}

// The limb leaves its parent's children: the last child moves into its slot.
void LeaveParent(BASIC3D_Limb* limb) {
    // Sibling order is not kept: taking A out of (A, B, C) leaves (C, B). limb->parent still names
    // the old parent afterwards, so a caller that moves the limb sets it itself.
    BASIC3D_Limb* p = limb->parent;
    if (!p) return;
    for (int s = 0; s < p->childCount; s++)
        if (p->children[s] == limb) {
            p->children[s] = p->children[p->childCount - 1];
            p->children[--p->childCount] = nullptr;
            return;
        }
}

// Null child slots are passed over here, while ComplexLimb answers false on one, so the two are
// exact opposites only for limbs without null slots.
bool HasChildlessChildOrNone(const BASIC3D_Limb* l) {
    if (l->childCount == 0) return true;
    for (int s = 0; s < l->childCount; s++)
        if (l->children[s] && l->children[s]->childCount == 0) return true;
    return false;
}

void Active(BASIC3D_Limb* limb, int depth) {
    if (!limb || depth > DEPTH) return;
    limb->active = false;
    for (int s = 0; s < limb->childCount; s++) Active(limb->children[s], depth + 1);
}

// The limb's own matrices[4] is the M of its children, so each level builds on a finished parent.
// matrices[3] is only read, which lets the walk be repeated after a change.
void Pivots(BASIC3D_Limb* limb, const CMatrix& M, int depth) {
    if (!limb || depth > DEPTH) return;
    limb->matrices[4] = limb->matrices[3] * M;
    limb->pivot = limb->matrices[4].Translation();
    for (int s = 0; s < limb->childCount; s++) Pivots(limb->children[s], limb->matrices[4], depth + 1);
}

void PivotsDepth(BASIC3D_Limb* limb, int d) {
    if (!limb || d > DEPTH) return;
    limb->depth = d;
    for (int s = 0; s < limb->childCount; s++) PivotsDepth(limb->children[s], d + 1);
}

// Parents come before children, so a chain of inactive limbs hands down the values of the nearest
// active ancestor. Limbs already active keep their own values, but their subtrees are still
// walked. matrices[4] and the pivot are not borrowed; recPivots derives them from matrices[3].
void Activate(BASIC3D_Limb* limb, bool matrices, int depth) {
    if (!limb || depth > DEPTH) return;
    if (!limb->active) {
        limb->active = true;
        if (limb->parent) {
            limb->clusterIndex = limb->parent->clusterIndex;
            if (matrices)
                for (int k : {0, 1, 3}) limb->matrices[k] = limb->parent->matrices[k];
        }
    }
    for (int s = 0; s < limb->childCount; s++) Activate(limb->children[s], matrices, depth + 1);
}

// The model's list is rebuilt from the limb's and cut at FBX_LIMB_CHILDREN entries, though the
// walk still visits the children beyond. A child's modelIndex goes in unchecked; TagModel drops
// indices outside the store.
void Index(FBXBinary* store, BASIC3D_Limb* limb, int depth) {
    if (!limb || depth > DEPTH) return;
    if (limb->modelIndex >= 0 && limb->modelIndex < (int)store->models.size()) {
        FBXModel& m = store->models[(size_t)limb->modelIndex];
        m.children.clear();
        for (int s = 0; s < limb->childCount && s < FBX_LIMB_CHILDREN; s++)
            if (limb->children[s]) m.children.push_back(limb->children[s]->modelIndex);
    }
    for (int s = 0; s < limb->childCount; s++) Index(store, limb->children[s], depth + 1);
}

// Highest slot holding the bone (bone numbers compared as unsigned 16-bit values), -1 none.
int HighestSlot(const CVertex& v, int bone) {
    int slot = -1;
    // Weight plays no part in the match, and a later slot replaces an earlier one. The cast lets
    // bone -1 match a stored 65535.
    for (int s = 0; s < 4; s++)
        if (v.Bones[s] == (unsigned short)bone) slot = s;
    return slot;
}

// Marks are only set, never cleared, so several calls add up. Bones are compared with the model's
// limb number, the numbering in use before KeepInfluences changes it to node numbers.
void TagModel(FBXBinary* store, CObject3D* object, int model, int depth) {
    if (model < 0 || model >= (int)store->models.size() || depth > DEPTH) return;
    const FBXModel& m = store->models[(size_t)model];
    for (int k = 0; k < object->nVertices; k++) {
        CVertex& v = object->Vertices[k];
        if (HighestSlot(v, m.limb) >= 0) v.tag2 = 1;
    }
    for (int c : m.children) TagModel(store, object, c, depth + 1);
}

// Ids index matrix arrays of FBX_BIND_MATRICES entries. A node that fails ends the walk for its
// whole subtree, not just for itself.
bool NodeOk(const CNode* node) { return node && node->Id >= 0 && node->Id < FBX_BIND_MATRICES; }

// W[node->Id] is written first and then passed by reference as the children's P. Ids must
// therefore differ within a tree: a descendant with the same id would change the matrix its later
// relatives are multiplied by.
void SkinMatrix(int k, CMatrix* W, CNode* node, const CMatrix& P, int depth) {
    if (!NodeOk(node) || depth > DEPTH) return;
    CMatrix L;
    L.Id();
    L.Scaling(node->KeyScale[k]);
    L.RotationDegre(node->KeyEuler[k]);
    L.Translation(node->KeyTranslation[k]);
    W[node->Id] = L * node->Matrices[2] * P;
    for (int s = 0; s < node->NbSons; s++) SkinMatrix(k, W, node->Sons[s], W[node->Id], depth + 1);
}

void UnBind(CTree* tree, CNode* node, CMatrix* T, int depth) {
    if (!NodeOk(node) || depth > DEPTH) return;
    // Rebuilt at each node because the quaternions set higher up have changed since the last
    // build; an older palette would have this node correct its parent's turn a second time. The
    // cost is one full palette per node.
    tree->MatrixPalette();
    // R is what remains between the current palette matrix and the target; unScale takes the scale
    // out before the quaternion is made from it.
    const CMatrix R = T[node->Id] * tree->Palette[node->Id].Inverse4x4();
    node->Quaternion.From(R.Transform().unScale());
    for (int s = 0; s < node->NbSons; s++) UnBind(tree, node->Sons[s], T, depth + 1);
}

CQuaternion Turn(CVector axis, float angle) {
    CQuaternion q;
    q.AxisAngle(axis, angle);
    return q;
}

// Recombines the three angles in another axis order and writes them back over the same key. A
// second run on the same slot would convert angles already converted, so it is meant for one pass
// per slot.
void CalcMatrixPivots(int k, CNode* node, int depth) {
    if (!node || depth > DEPTH) return;
    // A copy, since KeyEuler[k] is overwritten below.
    const CVector e = node->KeyEuler[k];
    const CQuaternion q =
        FBXQuaternionProduct(FBXQuaternionProduct(Turn(vmake(1, 0, 0), e.z), Turn(vmake(0, 0, 1), e.y)), Turn(vmake(0, 1, 0), e.x));
    CMatrix m;
    m.Id();
    m.Mq(q);
    ConvertMatrixToEulersVector(m, &node->KeyEuler[k]);
    for (int s = 0; s < node->NbSons; s++) CalcMatrixPivots(k, node->Sons[s], depth + 1);
}

// The same M and V apply to every node, with nothing accumulated on the way down, so pivots are
// taken as absolute. With M the identity and V (1, 0, 0), pivot (1, 2, 3) becomes (0, 2, 3).
void Coordinates(CNode* node, const CMatrix& M, const CVector& V, int depth) {
    if (!node || depth > DEPTH) return;
    node->Pivot = vsub(vmulPoint(node->Pivot, M), V);
    for (int s = 0; s < node->NbSons; s++) Coordinates(node->Sons[s], M, V, depth + 1);
}

// Once the array is full the remaining nodes are left out without notice, and FBXListNodes returns
// -1 for them.
void ListNodes(CNode* node, int depth) {
    if (!node || depth > DEPTH || nb_FBX_array_nodes >= FBX_ARRAY_NODES) return;
    FBX_array_nodes[nb_FBX_array_nodes++] = node;
    for (int s = 0; s < node->NbSons; s++) ListNodes(node->Sons[s], depth + 1);
}

}  // namespace

// ------------------------------------------------------------------------------- limb trees

void recursActive(BASIC3D_Limb* limb) { Active(limb, 0); }

bool ComplexLimb(const BASIC3D_Limb* limb) {
    if (!limb || limb->childCount == 0) return false;
    for (int s = 0; s < limb->childCount; s++)
        if (!limb->children[s] || limb->children[s]->childCount == 0) return false;
    return true;
}

// Pivots must be up to date, as reaffectnodes makes them. A pair qualifies when both limbs are
// leaves or have a leaf child, at least one has cluster weight and neither has been merged yet.
// When false is returned, i and j are left untouched.
bool SearchDouble(BASIC3D_Mesh* mesh, int* i, int* j) {
    const std::vector<BASIC3D_Limb*> refs = Refs(mesh);
    for (size_t a = 0; a < refs.size(); a++)
        for (size_t b = a + 1; b < refs.size(); b++) {
            const BASIC3D_Limb* A = refs[a];
            const BASIC3D_Limb* B = refs[b];
            if (vsub(A->pivot, B->pivot).Norme() >= SMALLF2) continue;
            if (!HasChildlessChildOrNone(A) || !HasChildlessChildOrNone(B)) continue;
            if (A->clusterSize <= 0 && B->clusterSize <= 0) continue;
            if (!A->searchable || !B->searchable) continue;
            *i = (int)a;
            *j = (int)b;
            return true;
        }
    return false;
}

int reaffectnodes(BASIC3D*, BASIC3D_Mesh* mesh) {
    const std::vector<BASIC3D_Limb*> refs = Refs(mesh);
    for (BASIC3D_Limb* l : refs) {
        l->pivot = l->matrices[1].Translation();
        l->searchable = true;
        l->active = true;
    }
    int i = 0, j = 0;
    // Ends because each merge takes two limbs out of the search. Of three coincident limbs 0, 1
    // and 2 that all qualify, 0 goes under 1 and 2 finds no partner.
    while (SearchDouble(mesh, &i, &j)) {
        BASIC3D_Limb* Q = refs[(size_t)i];
        BASIC3D_Limb* P = refs[(size_t)j];
        recursActive(Q);
        Q->searchable = P->searchable = false;
        Q->merged = true;
        // Has to precede the change of Q->parent, through which LeaveParent finds the slot to
        // empty.
        LeaveParent(Q);
        Q->parent = P;
        // LeaveParent empties a single slot, so Q could still be listed under P if it was there
        // twice; the test avoids adding it again.
        bool present = false;
        for (int s = 0; s < P->childCount; s++) present = present || P->children[s] == Q;
        if (!present) P->AddChild(Q);
        for (int k : {3, 1, 0, 4}) Q->matrices[k] = P->matrices[k];
        Q->translation = P->translation;
        Q->rotation = P->rotation;
        Q->restPosition = P->restPosition;
        for (int c = 0; c < 3; c++)
            for (auto& take : Q->channels[c]) take.Free();
    }
    return 0;
}

// Removes one limb per call, so callers repeat it until -1: with a weightless chain A > B > C, C
// goes first, which makes B a leaf, then B, then A. A result of 0 is a success that emptied the
// list.
int cleanstuffs(BASIC3D_Mesh* mesh) {
    for (BASIC3D_Limb** l = mesh->limbRefs.GetFirst(); l; l = mesh->limbRefs.GetNext()) {
        if ((*l)->clusterSize != 0 || (*l)->childCount != 0) continue;
        LeaveParent(*l);
        mesh->limbRefs.DeleteAndGetNext();
        return mesh->limbRefs.count;
    }
    return -1;
}

void recPivots(BASIC3D_Limb* limb, CMatrix M) { Pivots(limb, M, 0); }
void recPivotsDepth(BASIC3D_Limb* limb, int depth) { PivotsDepth(limb, depth); }
void recActivate(BASIC3D_Limb* limb) { Activate(limb, true, 0); }

int recActivateN(int depth, BASIC3D_Limb* limb) {
    Activate(limb, false, depth > 0 ? depth : 0);
    return 0;
}

// The child's pivot is made absolute before the descent, so its own children add to the finished
// value: heights 10, 5, 2 down a chain become 10, 15, 17. The starting limb is not changed, and a
// second call would add the offsets again.
void recLimbPos(int depth, BASIC3D_Limb* limb) {
    if (!limb || depth > DEPTH) return;
    for (int s = 0; s < limb->childCount; s++) {
        BASIC3D_Limb* c = limb->children[s];
        if (!c) continue;
        c->pivot = vadd(c->pivot, limb->pivot);
        recLimbPos(depth + 1, c);
    }
}

int recIndex(FBXBinary* store, BASIC3D_Limb* limb) {
    Index(store, limb, 0);
    return 0;
}

// ------------------------------------------------------------------------ vertex influences

namespace {

// The vertex's influences, strongest first, renumbered to node numbers (bone numbers kept
// without a store, a missing first one 0), with their weights made shares of their sum.
struct Influences {
    int count = 0;
    int bone[4] = {0, 0, 0, 0};
    float weight[4] = {0, 0, 0, 0};
};

Influences Ranked(const CVertex& v, const FBXBinary* store) {
    // The first model with that limb number wins. A number without a model stays as it is, and
    // when it is large this is what Unbound reports.
    auto node = [&](int bone) {
        if (!store) return bone < 0 ? 0 : bone;
        for (const FBXModel& m : store->models)
            if (m.limb == bone) return m.nodeNumber;
        return bone;
    };
    Influences r;
    bool used[4] = {false, false, false, false};
    double sum = 0;
    for (int k = 0; k < 4; k++) {
        int best = -1;
        // Ties go to the lower slot, and weights of zero or less are never chosen. Weights (0.2,
        // 0.6, 0, 0.4) sum to 1.2 and come out as 0.5, 0.333, 0.167 for the bones of slots 1, 3
        // and 0.
        for (int s = 0; s < 4; s++)
            if (!used[s] && v.Weights[s] > 0 && (best < 0 || v.Weights[s] > v.Weights[best])) best = s;
        if (best < 0) break;
        used[best] = true;
        r.bone[r.count] = node((int)v.Bones[best]);
        r.weight[r.count] = v.Weights[best];
        // Adds positive weights only, so the division below never meets a zero sum.
        sum += v.Weights[best];
        r.count++;
    }
    // The file's weights need not sum to 1 (0.94 to 1.38 in a five-bone skin).
    for (int k = 0; k < r.count; k++) r.weight[k] = (float)(r.weight[k] / sum);
    if (r.count == 0) r.bone[0] = node(-1);
    return r;
}

bool Unbound(const Influences& r) {
    // Looks at bone[0] even without influences, since KeepInfluences still writes that bone.
    // MESH_NODES itself passes; the next number up does not.
    for (int k = 0; k < (r.count > 0 ? r.count : 1); k++)
        if (r.bone[k] > MESH_NODES) return true;
    return false;
}

}  // namespace

// Ranked works on the vertex before any slot is overwritten. With a store this is a one-time step:
// a second call would take node numbers for limb numbers and translate them again.
bool KeepInfluences(CVertex& v, const FBXBinary* store) {
    const Influences r = Ranked(v, store);
    // All of them, as the file weighs them: keeping the two strongest of up to four (a bar's skin
    // holds six a vertex) left vertices off the bones that move them, by the bar's whole width
    // where a bone of a fifth of a vertex's weight turned.
    for (int k = 0; k < 4; k++) {
        v.Weights[k] = k < r.count ? r.weight[k] : 0.0f;
        v.Bones[k] = (unsigned short)(k < r.count ? r.bone[k] : 0);
    }
    // One influence or none: (w, 1 - w) as two, the bone repeated at weight 0 naming no other
    // (the armature's node took such slots, and writers gave it a cluster).
    if (r.count <= 1) {
        // Without influences the weights are (0, 1) rather than all zero; both slots name the same
        // bone, so the vertex still has a full weight of 1.
        v.Weights[0] = r.count == 1 ? 1.0f : 0.0f;
        v.Weights[1] = r.count == 1 ? 0.0f : 1.0f;
        v.Bones[1] = v.Bones[0] = (unsigned short)r.bone[0];
    } else if (r.count == 2) {
        // Taken from the first weight so that rounding in the two divisions cannot leave the pair
        // off 1.
        v.Weights[1] = 1 - v.Weights[0];
    }
    return Unbound(r);
}

bool FBXUnboundInfluences(const CObject3D* object, const FBXBinary* store) {
    for (int k = 0; k < object->nVertices; k++) {
        if (Unbound(Ranked(object->Vertices[k], store))) return true;
    }
    return false;
}

bool ReaffectNodes(CObject3D* object, FBXBinary* store) {
    bool unbound = false;
    for (int k = 0; k < object->nVertices; k++) {
        CVertex& v = object->Vertices[k];
        // Every vertex gets a new tag2, 0 included, so marks from recurstagFBX do not survive this
        // call.
        v.tag2 = KeepInfluences(v, store) ? 1 : 0;
        unbound = unbound || v.tag2;
    }
    return unbound;
}

void ReplaceIndex(CObject3D* object, int from, int to) {
    for (int k = 0; k < object->nVertices; k++) {
        CVertex& v = object->Vertices[k];
        const int e = HighestSlot(v, from);
        const int a = HighestSlot(v, to);
        // The vertex holds both bones, so their weights join in the lower slot: bones (5, 7) at
        // (0.6, 0.4) with 5 replaced by 7 give bone 7 at 1.0 and an empty slot 1. Renaming alone
        // would list bone 7 twice. The slots are not sorted by weight again.
        if (e >= 0 && a >= 0 && e != a) {
            const int hi = e > a ? e : a, lo = e > a ? a : e;
            v.Weights[lo] += v.Weights[hi];
            v.Weights[hi] = 0;
            v.Bones[hi] = 0;
            v.Bones[lo] = (unsigned short)to;
        } else if (e >= 0) {
            v.Bones[e] = (unsigned short)to;
        }
    }
}

float WeightIndex(CObject3D* object, int bone) {
    float sum = 0;
    for (int k = 0; k < object->nVertices; k++) {
        const int s = HighestSlot(object->Vertices[k], bone);
        if (s >= 0) sum += object->Vertices[k].Weights[s];
    }
    return sum;
}

void recurstagFBX(FBXBinary* store, CObject3D* object, int model) { TagModel(store, object, model, 0); }

// ------------------------------------------------------------------------------- bone trees

void FBXrecursSkinMatrix(int k, CMatrix* W, CMatrix*, CNode* node, CMatrix P) {
    // A key slot out of range leaves W as it was, so the caller cannot tell from a result that
    // nothing was computed.
    if (k < 0 || k >= NODE_KEYS) return;
    SkinMatrix(k, W, node, P, 0);
}

void FBXrecursSkinUnBindMatrix(CTree* tree, CNode* node, CMatrix* T) {
    if (tree && tree->Palette) UnBind(tree, node, T, 0);
}

void recCalcMatrixPivots(int k, CNode* node, CMatrix) {
    if (k >= 0 && k < NODE_KEYS) CalcMatrixPivots(k, node, 0);
}

void recursCoordinates(CNode* node, CMatrix M, CVector V) { Coordinates(node, M, V, 0); }

void FBXListRecursNodes(CNode* node) { ListNodes(node, 0); }

int FBXListNodes(int id) {
    for (int i = 0; i < nb_FBX_array_nodes; i++)
        if (FBX_array_nodes[i] && FBX_array_nodes[i]->Id == id) return i;
    return -1;
}

// -------------------------------------------------------------------------------- other

void FBXSuppressTextureInMeshes(int t) {
    for (const FBXModel& m : FBX.models) {
        if (m.mesh < 0 || m.mesh >= (int)FBX.geometries.size()) continue;
        CObject3D* o = FBX.geometries[(size_t)m.mesh].object;
        // With t = 2, a face on texture 3 moves to 2, while faces on 2 or below keep their number.
        for (int k = 0; o && k < o->nFaces; k++)
            if (o->Faces[k].nT > t) o->Faces[k].nT--;
    }
}

CObject3D* GeneratePuppet(CTree* tree, float size) {
    if (!tree || !tree->Root) return nullptr;
    CGenerator generator(150000, 50000);
    int n = 0;
    tree->GetNbEntries(tree->Root, &n);
    int boxes = 0;
    // 50000 / 12 gives 4166 boxes, or 49992 faces, which stays within the 50000 given to the
    // generator. Bones past that number get no box.
    const int capacity = 50000 / 12;  // a box is 8 vertices and 12 faces
    for (int id = 0; id < n && boxes < capacity; id++) {
        CNode* node = nullptr;
        tree->GetNodeById(tree->Root, &node, id);
        if (!node || node->Id != id) continue;  // ids with gaps
        for (int s = 0; s < node->NbSons && boxes < capacity; s++) {
            const CNode* child = node->Sons[s];
            if (!child) continue;
            const CVector mid = vscale(vadd(node->Pivot, child->Pivot), 0.5f);
            const CVector dir = vsub(child->Pivot, node->Pivot);
            const float len = dir.Norme();
            if (len <= 0.1f) continue;
            // Short bones are drawn at least size long, and the width is a fifth of the length but
            // no less than size. With size 1, a bone of 10 gives 10 by 2, one of 3 gives 3 by 1,
            // and one of 0.5 gives 1 by 1.
            const float e = len > size ? len : size;
            const float width = 0.2f * e >= size ? 0.2f * e : size;
            CObject3D* box = new CObject3D;
            box->Cube(width, e, width);
            for (int k = 0; k < box->nVertices; k++) {
                CVertex& v = box->Vertices[k];
                // The whole box follows one node, the parent end of the bone, so it moves rigidly
                // with that node.
                v.Bones[0] = (unsigned short)id;
                v.Bones[1] = v.Bones[2] = v.Bones[3] = 0;
                v.Weights[0] = 1;
                v.Weights[1] = v.Weights[2] = v.Weights[3] = 0;
            }
            CMatrix M;
            M.Id();
            // The cube was made with its length along y, so y is the axis to turn along the bone,
            // with the box placed at the midpoint.
            M.Orientation_y(mid, dir);
            CMatrix R = M.Transform();
            box->Calculate(&M, &R);
            generator.AddCalc(box);
            box->Free();
            delete box;
            boxes++;
        }
    }
    return generator.pResObjet();
}

// The order of the arguments matters: the unit x quaternion times the unit y one gives z = p.x *
// r.y = 1, and swapping them gives z = -1.
CQuaternion FBXQuaternionProduct(const CQuaternion& p, const CQuaternion& r) {
    CQuaternion q;
    q.w = p.w * r.w - (p.x * r.x + p.y * r.y + p.z * r.z);
    q.x = p.w * r.x + r.w * p.x + (p.y * r.z - p.z * r.y);
    q.y = p.w * r.y + r.w * p.y + (p.z * r.x - p.x * r.z);
    q.z = p.w * r.z + r.w * p.z + (p.x * r.y - p.y * r.x);
    return q;
}
