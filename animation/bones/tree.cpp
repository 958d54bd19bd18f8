// CNode and the walks of CTree.
#include "animation/bones/tree.h"

#include "mesh/vecops.h"

#include <cstdio>
#include <cstring>

// Sets up bone nodes, edits their child lists, and runs the recursive walks that search, measure,
// move, pose and free a skeleton. Each walk passes through Enter and shares the one Visited array,
// so a walk from the root must finish before another begins, or the flags of the first are lost.
// CalcMatrix turns the pose into palette matrices from parent to child, and Fix reads those
// matrices back, so the palette must be computed for the current pose first. Lookups report
// through an out pointer that the caller clears beforehand.
void CNode::init(CNode* parent, int id) {
    Id = id;
    Pivot.Init(0, 0, 0);
    Quaternion.Id();
    Euler.Init(0, 0, 0);
    Scale.Init(1, 1, 1);
    Translation.Init(0, 0, 0);
    AlterationAmplitude.Init(0, 0, 0);
    Alteration.Init(0, 0, 0);
    BackupQuaternion.Id();
    BackupEuler.Init(0, 0, 0);
    BackupScale.Init(1, 1, 1);
    BackupTranslation.Init(0, 0, 0);
    memset(Name, 0, sizeof(Name));
    Flag = 0;
    for (int k = 0; k < NODE_KEYS; k++) {
        KeyQuaternion[k].Id();
        KeyEuler[k].Init(0, 0, 0);
        KeyTranslation[k].Init(0, 0, 0);
        KeyScale[k].Init(1, 1, 1);
    }
    for (int k = 0; k < 4; k++) Matrices[k].Id();
    Father = parent;
    memset(Sons, 0, sizeof(Sons));
    memset(ChildJoint, 0, sizeof(ChildJoint));
    BoxLength = 0.0f;
    for (float& r : BoxRadius) r = 0.0f;
    BoxAxis.Init(0, 0, 0);
    SmoothPoint.Init(0, 0, 0);
    NbSons = 0;
    Tag = 0;
    BodyOffset = -1;
    DataAnimPosition.Init(0, 0, 0);
    DataAnimRotation.Init(0, 0, 0);
    Mark = 0;
    AlterationPeriod = 1;
}

CNode::CNode(CNode* parent, int id) {
    init(parent, id);
    // The name goes in after init, which zeroes the whole buffer.
    snprintf(Name, sizeof(Name), "node%d", id);
}

CNode::CNode() { init(nullptr, 0); }

int CNode::Add(CNode* child) {
    if (NbSons >= NODE_SONS) return 0;
    // Refusing a child already listed keeps its subtree from hanging twice under this node. The
    // child's Father is left as it was.
    if (IndexNode(child) >= 0) return 0;
    Sons[NbSons++] = child;
    return 1;
}

int CNode::IndexNode(CNode* child) {
    for (int i = 0; i < NbSons; i++)
        if (Sons[i] == child) return i;
    return -1;
}

void CNode::Del(CNode* child) {
    int slot = -1;
    for (int i = 0; i < NbSons; i++)
        if (Sons[i] == child) slot = i;
    if (slot < 0) return;
    NbSons--;
    // The last child fills the gap, so order is not kept: deleting A from A, B, C leaves C, B.
    Sons[slot] = Sons[NbSons];
    Sons[NbSons] = nullptr;
}

// Pointers are dropped without deleting anything, so a tree that still owns nodes needs Free
// first.
void CTree::MakeEmpty() {
    Root = nullptr;
    Palette = nullptr;
    Reference = nullptr;
    Position.Init(0, 0, 0);
    Shift.Init(0, 0, 0);
    Skinned = 0;
    PaletteLock = -1;
    LastA = LastB = LastC = LastD = 0;
    LastT = LastWeight = LastT2 = 0.0f;
    LastTwoAnim = 0;
    Flags = 0;
    memset(Visited, 0, sizeof(Visited));
    for (CVector& c : KeyCentres) c.Init(0, 0, 0);
    AlterationOn = 0;
    MaxId = -1;
    KeySeconds = 0;
    KeySlots = 0;
    DeformableBase = -1;
}

void CTree::ResetFlags() {
    // With MaxId 20 only flags 0 to 20 are cleared. A node with a higher id would keep its old
    // mark and be skipped by the next walk, so MaxId must cover every id or be -1.
    if (MaxId < 0 || MaxId >= TREE_VISITED) {
        memset(Visited, 0, sizeof(Visited));
    } else {
        memset(Visited, 0, sizeof(int) * (MaxId + 1));
    }
}

bool CTree::Enter(CNode* n) {
    // The reset has to come before the visited test, otherwise the root's mark from the previous
    // walk would end this one at once.
    if (n == Root) ResetFlags();
    if (n->Id < 0 || n->Id >= TREE_VISITED) return false;
    if (Visited[n->Id]) return false;
    Visited[n->Id] = 1;
    return true;
}

// The walk pattern shared by the simple walks: work on the node, then each child not the root.
#define TREE_DESCEND(call)                                  \
    for (int i = 0; i < n->NbSons; i++) {                   \
        CNode* s = n->Sons[i];                              \
        if (s && s != Root) call;                           \
    }

int CTree::GetNbEntries(CNode* n, int* count) {
    if (!n || !Enter(n)) return 0;
    // This tracks the highest id, not a tally: ids 0, 1 and 5 give 6. The caller starts the count
    // at 0.
    if (n->Id >= *count) *count = n->Id + 1;
    TREE_DESCEND(GetNbEntries(s, count));
    return 1;
}

int CTree::GetNodeById(CNode* n, CNode** out, int id) {
    if (!n || !Enter(n)) return 0;
    if (n->Id == id) {
        *out = n;
        return 1;
    }
    // Results of the recursive calls are dropped, so a hit below the starting node still returns 0
    // here; callers test *out instead.
    TREE_DESCEND(GetNodeById(s, out, id));
    return 0;
}

int CTree::GetNodeByName(CNode* n, CNode** out, const char* name) {
    if (!n || !Enter(n)) return 0;
    if (strcmp(n->Name, name) == 0) {
        *out = n;
        return 1;
    }
    // The search goes on through siblings after a hit, so when names repeat, a later match
    // overwrites an earlier one.
    TREE_DESCEND(GetNodeByName(s, out, name));
    return 0;
}

int CTree::CalcMatrix(CMatrix& parent, CNode* n) {
    if (!n || !Enter(n)) return 0;
    const CVector& P = n->Pivot;
    const CVector& s = n->Scale;
    CMatrix M;
    M.Id();
    M.BaseRotationDegre(n->Euler.x, n->Euler.y, n->Euler.z);
    // t = -(P x R(e)), scaled per axis where the scale is not 1.
    float t[3];
    // Moves the pivot to the origin so that the rotation turns about the joint.
    for (int j = 0; j < 3; j++) t[j] = -(P.x * M.m[0][j] + P.y * M.m[1][j] + P.z * M.m[2][j]);
    const float sk[3] = {s.x, s.y, s.z};
    for (int k = 0; k < 3; k++) {
        if (sk[k] != 1.0f) {
            for (int j = 0; j < 3; j++) M.m[k][j] *= sk[k];
            t[k] = t[k] * sk[k];
        }
    }
    M.m[3][0] = t[0];
    M.m[3][1] = t[1];
    M.m[3][2] = t[2];
    if (AlterationOn) M.RotationDegre(n->Alteration.x, n->Alteration.y, n->Alteration.z);
    M.Mq(n->Quaternion);
    // Adding the pivot back last keeps the joint in place: with pivot y 10, scale y 2 and no
    // rotation, t is -20, the final offset -10, and y 10 maps to 20 - 10 = 10. Translation is
    // added after the node's own rotation and so is not turned by it.
    M.m[3][0] += P.x + n->Translation.x;
    M.m[3][1] += P.y + n->Translation.y;
    M.m[3][2] += P.z + n->Translation.z;
    // With row vectors the left matrix acts first: the node's own motion, then its parent's.
    CMatrix W = M * parent;
    if (Palette) Palette[n->Id] = W;
    // Inside the macro s is the child node, hiding the scale reference of the same name.
    TREE_DESCEND(CalcMatrix(W, s));
    return 1;
}

int CTree::Scale(CNode* n, float x, float y, float z) {
    if (!n || !Enter(n)) return 0;
    n->Pivot.x *= x;
    n->Pivot.y *= y;
    n->Pivot.z *= z;
    TREE_DESCEND(Scale(s, x, y, z));
    return 1;
}

int CTree::Translate(CNode* n, float x, float y, float z) {
    if (!n || !Enter(n)) return 0;
    n->Pivot.x += x;
    n->Pivot.y += y;
    n->Pivot.z += z;
    TREE_DESCEND(Translate(s, x, y, z));
    return 1;
}

int CTree::ScaleY(CNode* n, float a, float b, float c, float d, float e, float f) {
    if (!n || !Enter(n)) return 0;
    // The sign is tested before any change, so a pivot takes exactly one set of factors: y -2 with
    // b 3 becomes -6, y 2 with e 0.5 becomes 1.
    if (n->Pivot.y <= 0.0f) {
        n->Pivot.x *= a;
        n->Pivot.y *= b;
        n->Pivot.z *= c;
    } else {
        n->Pivot.x *= d;
        n->Pivot.y *= e;
        n->Pivot.z *= f;
    }
    TREE_DESCEND(ScaleY(s, a, b, c, d, e, f));
    return 1;
}

// Raises or lowers *m to one pivot component over the walk.
#define TREE_MEASURE(NAME, EXPR, TEST)                      \
    int CTree::NAME(CNode* n, float* m) {                   \
        if (!n || !Enter(n)) return 0;                      \
        float v = EXPR;                                     \
        if (TEST) *m = v;                                   \
        TREE_DESCEND(NAME(s, m));                           \
        return 1;                                           \
    }

// The caller seeds *m, and only a value beyond it replaces it. Zero suits the f_abs forms, but
// pivots at y 3 and 5 with a seed of 0 leave GetMin_y at 0.
TREE_MEASURE(GetScale_x, f_abs(n->Pivot.x), v > *m)
TREE_MEASURE(GetScale_y, f_abs(n->Pivot.y), v > *m)
TREE_MEASURE(GetScale_z, f_abs(n->Pivot.z), v > *m)
TREE_MEASURE(GetMin_x, n->Pivot.x, v < *m)
TREE_MEASURE(GetMin_y, n->Pivot.y, v < *m)
TREE_MEASURE(GetMin_z, n->Pivot.z, v < *m)
TREE_MEASURE(GetMax_x, n->Pivot.x, v > *m)
TREE_MEASURE(GetMax_y, n->Pivot.y, v > *m)
TREE_MEASURE(GetMax_z, n->Pivot.z, v > *m)

int CTree::Reset(CNode* n) {
    if (!n || !Enter(n)) return 0;
    // Only the rotation is cleared; translation, scale and stored keys stay.
    n->Euler.Init(0, 0, 0);
    n->Quaternion.Id();
    TREE_DESCEND(Reset(s));
    return 1;
}

int CTree::Fix(CNode* n) {
    if (!n || !Enter(n)) return 0;
    // Each pivot uses its own node's stored matrix, so moving a parent first does not disturb its
    // children. A second call without a new palette would move the pivots again.
    if (Palette) n->Pivot = vmulPoint(n->Pivot, Palette[n->Id]);
    n->Euler.Init(0, 0, 0);
    n->Quaternion.Id();
    TREE_DESCEND(Fix(s));
    return 1;
}

int CTree::Apply(CMatrix& m, CNode* n) {
    if (!n || !Enter(n)) return 0;
    n->Pivot = vmulPoint(n->Pivot, m);
    TREE_DESCEND(Apply(m, s));
    return 1;
}

void CTree::MatrixPalette() {
    CMatrix id;
    id.Id();
    CalcMatrix(id, Root);
}

void CTree::Scale(float x, float y, float z) { Scale(Root, x, y, z); }
void CTree::Translate(float x, float y, float z) { Translate(Root, x, y, z); }
void CTree::ScaleY(float a, float b, float c, float d, float e, float f) { ScaleY(Root, a, b, c, d, e, f); }

int CTree::NbNodes() {
    int n = 0;
    GetNbEntries(Root, &n);
    return n;
}

CNode* CTree::Node(int id) {
    // Must start null, because the lookup writes only on a hit.
    CNode* n = nullptr;
    GetNodeById(Root, &n, id);
    return n;
}

void CTree::AddLengthBonesAfterNode(CNode* n, float length) {
    // A single child gives the bone one clear direction. For pivots at y 0 and y 4 and a length of
    // 2, the child's pivot moves to y 6.
    if (!n || n->NbSons != 1 || !n->Sons[0]) return;
    CNode* child = n->Sons[0];
    CVector d = vsub(child->Pivot, n->Pivot);
    d.Normalise();
    Translate(child, d.x * length, d.y * length, d.z * length);
}

void CTree::Free() {
    int N = NbNodes();
    if (N > 0) {
        CNode** nodes = new CNode*[N];
        for (int id = 0; id < N; id++) {
            nodes[id] = nullptr;
            // All pointers are collected before the first delete, since each lookup walks through
            // the child lists of live nodes. Ids without a node stay null, which delete accepts.
            GetNodeById(Root, &nodes[id], id);
        }
        for (int id = 0; id < N; id++) delete nodes[id];
        delete[] nodes;
    }
    Root = nullptr;
}

void CTree::FitAndWeights(CObject3D*) {}
