// Skinning transforms: baking an object's rotation into its mesh and skeleton, translating and
// scaling skeletons with their meshes, and the subtree binding test.
#include "animation/skinning.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <vector>

// Scratch list shared by the operations: each new walk overwrites it, and only the first
// REC_NB_NODES entries are current. Later entries may be left from a longer walk.
CNode* REC_NODES[WALK_NODES];
int REC_NB_NODES = 0;

namespace {

// False means only that the list is full, and it unwinds the whole recursion. A null node, or one
// that Enter turns down, is skipped and counts as success. The count is not reset here, so the
// caller must set it to zero.
bool Walk(CTree* tree, CNode* node, bool& overflow) {
    if (!node || !tree->Enter(node)) return true;
    if (REC_NB_NODES >= WALK_NODES) {
        overflow = true;
        return false;
    }
    REC_NODES[REC_NB_NODES++] = node;
    for (int i = 0; i < node->NbSons; i++)
        if (node->Sons[i] && node->Sons[i] != tree->Root && !Walk(tree, node->Sons[i], overflow)) return false;
    return true;
}

// The whole tree listed from its root; false for a tree of more than 1,024 nodes.
bool ListTree(CTree* tree) {
    REC_NB_NODES = 0;
    return tree && tree->Root && recursSkinNode(tree, tree->Root);
}

// The node list of world object n copied into REC_NODES.
bool ListNoding(int n) {
    ZOR& z = Scene;
    REC_NB_NODES = 0;
    if (n < 0 || n >= SCENE_OBJECTS) return false;
    int count = z.NbNodes[n];
    if (count < 0 || count > WALK_NODES) return false;
    // Null entries are skipped, so the list can be shorter than NbNodes. A count of 0 succeeds
    // with an empty list.
    for (int i = 0; i < count; i++)
        if (z.Nodes[n][i]) REC_NODES[REC_NB_NODES++] = z.Nodes[n][i];
    return true;
}

CMatrix EulerMatrix(const CVector& e) {
    CMatrix M;
    M.Id();
    M.RotationDegre(e.x, e.y, e.z);
    return M;
}

CMatrix QuatMatrix(const CQuaternion& q) {
    CMatrix M;
    M.Id();
    M.Mq(q);
    return M;
}

// Bakes the rotation M of obj into the listed nodes' keys and pivots and into the mesh.
void BakeListed(CObject3D* obj) {
    CMatrix M = EulerMatrix(obj->Rot);
    // M is a pure rotation, so its transpose is its inverse. T * R * M then expresses a key
    // rotation in the turned frame: a turn about x becomes a turn about the axis to which M takes
    // x.
    CMatrix T = M.Transpose();
    for (int k = 0; k < NODE_KEYS; k++) {
        for (int i = 0; i < REC_NB_NODES; i++) {
            CNode* n = REC_NODES[i];
            // The live fields serve as scratch space for key k, which is why the current key has
            // to be loaded again after the loop.
            n->Quaternion = n->KeyQuaternion[k];
            n->Euler = n->KeyEuler[k];
            n->Translation = n->KeyTranslation[k];
        }
        for (int i = 0; i < REC_NB_NODES; i++) {
            CNode* n = REC_NODES[i];
            CMatrix R = T * EulerMatrix(n->Euler) * QuatMatrix(n->Quaternion) * M;
            n->KeyQuaternion[k].From(R);
            // The Euler part is already contained in R and so in the quaternion; leaving it would
            // apply it twice.
            n->KeyEuler[k] = vmake(0, 0, 0);
            n->KeyTranslation[k] = vmulPoint(n->Translation, M);
        }
    }
    // A pivot is stored once per node, not per key. Inside the key loop it would be rotated
    // NODE_KEYS times.
    for (int i = 0; i < REC_NB_NODES; i++) REC_NODES[i]->Pivot = vmulPoint(REC_NODES[i]->Pivot, M);
    int key = KEYFRAMER_KEYNUM >= 0 && KEYFRAMER_KEYNUM < NODE_KEYS ? KEYFRAMER_KEYNUM : 0;
    for (int i = 0; i < REC_NB_NODES; i++) {
        CNode* n = REC_NODES[i];
        n->Quaternion = n->KeyQuaternion[key];
        n->Euler = n->KeyEuler[key];
        n->Translation = n->KeyTranslation[key];
    }
    for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].Stok = vmulPoint(obj->Vertices[v].Stok, M);
    obj->CalculateNormals(-1);
    // The vertices now contain the rotation, so the object's own must be cleared or it would act
    // twice.
    obj->Rot = vmake(0, 0, 0);
    obj->Modified = 1;
}

// Mirroring along one axis keeps the angle about that axis and reverses the other two. For mirror
// 2, (10, 20, 30) becomes (-10, 20, -30); mirror 0 changes nothing.
CVector Mirrored(const CVector& e, int mirror) {
    switch (mirror) {
        case 1: return vmake(e.x, -e.y, -e.z);
        case 2: return vmake(-e.x, e.y, -e.z);
        case 3: return vmake(-e.x, -e.y, e.z);
    }
    return e;
}

// Euler (degrees) of E x Q, mirrored; the quaternion becomes the identity.
void Fold(CVector& euler, CQuaternion& q, int mirror) {
    CMatrix R = EulerMatrix(euler) * QuatMatrix(q);
    CVector e;
    R.EulersDegrees(&e.x, &e.y, &e.z);
    euler = Mirrored(e, mirror);
    q.Id();
}

CVector Mul(const CVector& a, const CVector& s) { return vmake(a.x * s.x, a.y * s.y, a.z * s.z); }

void Mark(CNode* node, int* marks, std::vector<CNode*>& seen) {
    // The subtree depth is the data's: an explicit stack, each node once.
    std::vector<CNode*> stack{node};
    while (!stack.empty()) {
        CNode* n = stack.back();
        stack.pop_back();
        bool done = false;
        // A node reached twice, through a shared child or a cycle, is dropped here, so the loop
        // ends on any finite graph.
        for (CNode* s : seen) done = done || s == n;
        if (done) continue;
        seen.push_back(n);
        if (n->Id >= 0 && n->Id < 256) marks[n->Id] = 1;
        for (int k = 0; k < n->NbSons; k++)
            if (n->Sons[k]) stack.push_back(n->Sons[k]);
    }
}

}  // namespace

bool recursSkinNode(CTree* tree, CNode* node) {
    bool overflow = false;
    Walk(tree, node, overflow);
    return !overflow;
}

int ApplyTranslationTree(CObject3D*, CTree* tree, CVector v) {
    if (!ListTree(tree)) return 0;
    // Only pivots move: the mesh and the translation keys are left as they are.
    for (int i = 0; i < REC_NB_NODES; i++) vaccum(REC_NODES[i]->Pivot, v);
    return REC_NB_NODES;
}

void ApplyTranslationNoding(int, CVector v) {
    // The first argument is ignored; the list is that of the scene's current world object.
    if (!ListNoding(Scene.CurrentWorldObject)) return;
    for (int i = 0; i < REC_NB_NODES; i++) vaccum(REC_NODES[i]->Pivot, v);
}

void ApplyTransformTree(CObject3D* obj, CTree* tree) {
    if (!obj || !ListTree(tree)) return;
    BakeListed(obj);
}

void ApplyTransformNoding(int n) {
    ZOR& z = Scene;
    if (n < 0 || n >= SCENE_OBJECTS || !z.WorldObjects[n] || !ListNoding(n)) return;
    BakeListed(z.WorldObjects[n]);
}

void ApplyScalingTreeMulM(CObject3D* obj, CTree* tree, CVector s) {
    if (!obj) return;
    // When TabKeys[329] is set, or the tree cannot be listed, the skeleton is left alone but the
    // mesh below is still scaled.
    if (!TabKeys[329] && ListTree(tree)) {
        int mirror = s.z < 0 ? 3 : (s.y < 0 ? 2 : (s.x < 0 ? 1 : 0));
        for (int i = 0; i < REC_NB_NODES; i++) {
            CNode* n = REC_NODES[i];
            n->Pivot = Mul(n->Pivot, s);
            n->Translation = Mul(n->Translation, s);
            for (int k = 0; k < NODE_KEYS; k++) {
                n->KeyTranslation[k] = Mul(n->KeyTranslation[k], s);
                Fold(n->KeyEuler[k], n->KeyQuaternion[k], mirror);
            }
            Fold(n->Euler, n->Quaternion, mirror);
        }
    }
    for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].Stok = Mul(obj->Vertices[v].Stok, s);
    int negatives = (s.x < 0) + (s.y < 0) + (s.z < 0);
    // An odd number of negative factors turns the faces inside out, while two cancel: (-1, 1, 1)
    // flips, (-1, -1, 1) does not. The flip precedes the normals, which are recalculated
    // afterwards.
    if (negatives % 2 == 1) obj->InverseOrientation();
    obj->CalculateNormals(-1);
    obj->Modified = 1;
}

void recursTreeObject(CObject3D*, CNode* node, int* marks) {
    if (!node) return;
    std::vector<CNode*> seen;
    Mark(node, marks, seen);
}

bool Shared(CObject3D* obj, CNode* node, int group) {
    int marks[256] = {0};
    recursTreeObject(obj, node, marks);
    int count = 0;
    for (int v = 0; v < obj->nVertices; v++) {
        CVertex& x = obj->Vertices[v];
        if (x.group != group) continue;
        // Larger references are clamped to 255 so that the lookup stays inside the table.
        int a = x.Index[0] >= 255 ? 255 : x.Index[0], b = x.Index[1] >= 255 ? 255 : x.Index[1];
        if (marks[a] && marks[b]) {
            // The loop goes on after the first hit because every matching vertex needs its tag.
            // Tags already set on other vertices are not cleared.
            x.tag = 1;
            count++;
        }
    }
    return count > 0;
}
