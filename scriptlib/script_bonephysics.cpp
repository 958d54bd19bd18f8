/*
 * A step reads node velocities from the state key, solves them together with the joint constraints
 * as one linear system, and integrates the result into rotations. stepNodes validates the tree and
 * collects its nodes by id, buildSystem fills the matrix, and CalculatePhysicBonesTree solves it,
 * stages the new keys and writes them once they have passed the finite checks. Script entries
 * differ mainly in the parameters they give to step. The root switch, attenuation, spheres and
 * their placement are globals that must be set before the step they are meant to affect.
 */
#include "scriptlib/script_bonephysics.h"

#include "animation/bones/tree.h"
#include "core/matrixmxn.h"
#include "mesh/vecops.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_bonekeys.h"
#include "scriptlib/scriptargs.h"

#include <cmath>
#include <memory>

bool CalculatePhysicBonesTreeRoot = true;
float AttenuationBonesTrees = 1.0f;
float SpheresPhyBonesTree[PHYSIC_TREE_SPHERES][4] = {};
int tagSpheresPhyBonesTree[PHYSIC_TREE_SPHERES] = {};

namespace {

bool finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const CQuaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// q' . D for the sphere correction (Hamilton product, then normalised).
CQuaternion turned(const CQuaternion& q, const CQuaternion& d) {
    CQuaternion r = QuaternionProduct(q, d);
    r.Normalise();
    return r;
}

// The collider corrections of a node at pivot `pivot` moving with v, in sphere order.
CQuaternion colliders(CQuaternion q, CVector pivot, CVector rootPivot, CVector v, int active) {
    const CMatrix& B = SpheresPhyBonesTreeBasePosition;
    // P is the node's pivot carried into the spheres' space by B, and T is B's translation,
    // removed again below where a direction is needed.
    const CVector P = vmulPoint(pivot, B);
    const CVector T = B.row(3);
    for (int k = 0; k < PHYSIC_TREE_SPHERES; k++) {
        if (!tagSpheresPhyBonesTree[k]) continue;
        const float* s = SpheresPhyBonesTree[k];
        // The test uses the pivot after it has moved by v, measured from the sphere's centre.
        CVector d = vmake(P.x + v.x - s[0], P.y + v.y - s[1], P.z + v.z - s[2]);
        const float len = std::sqrt(vdot(d, d));
        // Written as a negation so that a NaN distance is skipped too. The lower bound keeps the
        // division by len away from zero.
        if (!(len < s[3] && len > SMALLF2)) continue;
        const CVector n = vscale(d, 1.0f / len);
        // a is the arm from the root's pivot to this pivot; b is the same arm after its end is
        // pushed out along n by the penetration depth. With radius 5 and distance 3 the push is 2.
        // The rotation from a to b is the correction.
        CVector a = vsub(vsub(P, T), vmulDir(rootPivot, B));
        CVector b = vadd(a, vscale(n, s[3] - len));
        a.Normalise();
        b.Normalise();
        const float c = vdot(a, b);
        // Nearly parallel or opposite arms are skipped, since their cross product gives no usable
        // axis; the range also keeps acos within its domain.
        if (std::isnan(c) || c < SMALLF2 - 1.0f || c > 1.0f - SMALLF2) continue;
        const float angle = std::acos(c);
        if (std::isnan(angle)) continue;
        CQuaternion D;
        // The angle is shared among the active spheres: with two active, a 40 degree correction
        // from one of them turns the node by 20.
        D.AxisAngle(vcross(a, b), angle / (float)active);
        q = turned(q, D);
    }
    return q;
}

// One node's results, held until the whole tree has been checked. pose says whether the pose key
// is written, poseTranslation whether its translation is written too; stateQ, omega and v go to
// the state key.
struct NodeWrite {
    bool pose = false, poseTranslation = false;
    CQuaternion poseQ, stateQ;
    CVector poseT, omega, v;
};

}  // namespace

namespace {

// The nodes of ids below N that the tree's walks enter, by id: what CTree::Node finds for each id,
// whose walk enters each id once.
void gather(CTree* T, CNode* n, CNode** nodes, int N) {
    if (!n || !T->Enter(n)) return;
    if (n->Id < N) nodes[n->Id] = n;
    for (int i = 0; i < n->NbSons; i++) {
        CNode* s = n->Sons[i];
        // A link back to the root is not followed, so a cycle through it cannot restart the walk.
        if (s && s != T->Root) gather(T, s, nodes, N);
    }
}

// The tree's nodes of ids 0 to N - 1 and its link count; false for a tree the step refuses.
bool stepNodes(CTree* T, CNode** nodes, int* count, int* links) {
    if (!T || !T->Root) return false;
    int N = 0;
    T->GetNbEntries(T->Root, &N);
    // The upper limit matches the callers' fixed node arrays, which are indexed by id.
    if (N <= 0 || N > PHYSIC_TREE_NODES) return false;
    // A walk from the root clears every visited flag when MaxId is -1, as the trees keep it: each
    // id's search is then the one walk up to that id's node, made once here for all of them.
    // Otherwise the flags above MaxId stay from one search to the next, and each id has its search.
    const bool oneWalk = T->MaxId < 0 || T->MaxId >= TREE_VISITED;
    if (oneWalk) {
        for (int i = 0; i < N; i++) nodes[i] = nullptr;
        gather(T, T->Root, nodes, N);
    }
    // The flags, which a walk begun below the root reads, are left as the search of the last id
    // looked at leaves them.
    int E = 0;
    for (int i = 0; i < N; i++) {
        if (!oneWalk) nodes[i] = T->Node(i);
        // Ids serve as matrix row numbers, so 0 to N - 1 must each have a node, and a child must
        // be non-null with an id in that range.
        bool whole = nodes[i] != nullptr;  // ids not contiguous from 0
        for (int c = 0; whole && c < nodes[i]->NbSons; c++)
            whole = nodes[i]->Sons[c] && nodes[i]->Sons[c]->Id >= 0 && nodes[i]->Sons[c]->Id < N;
        if (!whole || i == N - 1) {
            if (oneWalk) T->Node(i);
            if (!whole) return false;
        }
        E += nodes[i]->NbSons;
    }
    // The root must have id 0, because buildSystem gives the first six rows to the root's own
    // right-hand side.
    if (nodes[0] != T->Root) return false;
    *count = N;
    *links = E;
    return true;
}

// Unknowns are laid out as six per node (angular then linear velocity at 6 * id), followed by four
// multipliers per link from 6N on. Three nodes and two links give S = 26, with the link rows
// starting at 18 and 22.
void buildSystem(CTree* T, CNode** nodes, int N, int E, int vit, CVector rootVelocity, int base, float momentum,
                 float velocity, CVector gravity, CMatrix_MxN* Ap, CMatrix_MxN* bp) {
    CMatrix_MxN& A = *Ap;
    CMatrix_MxN& b = *bp;
    const int S = 6 * N + 4 * E;
    A.Init(S, S);
    b.Init(S, 1);
    for (int i = 0; i < N; i++)
        for (int k = 0; k < 6; k++) A(6 * i + k, 6 * i + k) = k < 3 ? momentum : velocity;
    // The root is driven by the caller: rootVelocity is its angular target and gravity its linear
    // one, in place of the velocities in its state key.
    b(0, 0) = rootVelocity.x, b(1, 0) = rootVelocity.y, b(2, 0) = rootVelocity.z;
    b(3, 0) = gravity.x, b(4, 0) = gravity.y, b(5, 0) = gravity.z;
    for (int i = 1; i < N; i++) {
        // In the state slot KeyEuler holds angular velocity and KeyTranslation linear velocity, as
        // the previous step stored them, not a pose.
        const CVector& w = nodes[i]->KeyEuler[vit];
        const CVector& t = nodes[i]->KeyTranslation[vit];
        b(6 * i, 0) = w.x, b(6 * i + 1, 0) = w.y, b(6 * i + 2, 0) = w.z;
        // Gravity is added as a plain velocity increment per step; it is not multiplied by dt.
        b(6 * i + 3, 0) = t.x + gravity.x, b(6 * i + 4, 0) = t.y + gravity.y, b(6 * i + 5, 0) = t.z + gravity.z;
    }
    int e = 0;
    for (int p = 0; p < N; p++) {
        CNode* P = nodes[p];
        CMatrix M;
        M.Id();
        M.Mq(P->KeyQuaternion[vit]);
        for (int c = 0; c < P->NbSons; c++, e++) {
            CNode* C = P->Sons[c];
            const CVector d = vsub(C->Pivot, P->Pivot);
            // r is the rest offset from parent to child, turned by the parent's state rotation.
            // With base non-zero, the root's links are first stood upright at the same length: (3,
            // 0, 4) becomes (0, 5, 0).
            const CVector r = vmulDir(base != 0 && P == T->Root ? vmake(0, std::sqrt(vdot(d, d)), 0) : d, M);
            const int R = 6 * N + 4 * e, cp = 6 * P->Id, cc = 6 * C->Id;
            // The first three rows, with the -1 entries below, state v_parent + omega x r =
            // v_child. The fourth states omega . r = 0, which forbids twist about the bone. Each
            // entry is mirrored across the diagonal to keep A symmetric.
            const float block[4][6] = {{0, r.z, -r.y, 1, 0, 0}, {-r.z, 0, r.x, 0, 1, 0}, {r.y, -r.x, 0, 0, 0, 1}, {r.x, r.y, r.z, 0, 0, 0}};
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 6; j++) A(R + i, cp + j) = A(cp + j, R + i) = block[i][j];
            for (int i = 0; i < 3; i++) A(R + i, cc + 3 + i) = A(cc + 3 + i, R + i) = -1.0f;
        }
    }
}

}  // namespace

// Builds the system without solving it; the tree's keys are read but not changed.
bool PhysicBonesTreeSystem(CTree* T, int vit, CVector rootVelocity, int base, float momentum, float velocity,
                           CVector gravity, CMatrix_MxN* A, CMatrix_MxN* b) {
    CNode* nodes[PHYSIC_TREE_NODES];
    int N = 0, E = 0;
    if (vit < 0 || vit >= NODE_KEYS || !stepNodes(T, nodes, &N, &E)) return false;
    buildSystem(T, nodes, N, E, vit, rootVelocity, base, momentum, velocity, gravity, A, b);
    return true;
}

int CalculatePhysicBonesTree(ZOR& z, int wo, int key, int vit, CVector rootVelocity, float dt, int base, float momentum,
                             float velocity, CVector gravity, int rootMode, float ymax) {
    // An object number out of range gives a null tree, which stepNodes refuses, so the result is
    // -1.
    CTree* T = wo >= 0 && wo < SCENE_OBJECTS ? z.WorldTrees[wo] : nullptr;
    if (key < 0 || key >= NODE_KEYS || vit < 0 || vit >= NODE_KEYS) return -1;
    CNode* nodes[PHYSIC_TREE_NODES];
    int N = 0, E = 0;
    if (!stepNodes(T, nodes, &N, &E)) return -1;
    // Both ends are the same slot with factor 0, so the tree is evaluated at key alone.
    T->InterpolateKeys(key, key, 0.0f);
    int active = 0;
    for (int t : tagSpheresPhyBonesTree) active += t != 0;
    if (active > 0 && T->Palette) T->MatrixPalette();
    CMatrix_MxN A, b;
    buildSystem(T, nodes, N, E, vit, rootVelocity, base, momentum, velocity, gravity, &A, &b);
    bool inconsistent = false;
    // The solution is owned here and freed on every return path.
    std::unique_ptr<CMatrix_MxN> x(A.ResolveAXB(&b, &inconsistent));
    if (!x || inconsistent) return -1;
    // The multipliers after the first 6N values are not used below, so they are not tested.
    for (int i = 0; i < 6 * N; i++)
        if (!std::isfinite(x->data[i])) return -1;  // a singular system: the step is dropped

    // The writes, checked whole before any key changes.
    NodeWrite writes[PHYSIC_TREE_NODES];
    const float h = dt * 0.5f;
    CQuaternion id;
    id.Id();
    for (int j = 0; j < N; j++) {
        CNode* J = nodes[j];
        const bool root = J->Father == nullptr;
        // A node with two or more children keeps its keys, except a root in root mode. The write
        // loop must skip the same nodes, or it would store an unfilled NodeWrite.
        if (J->NbSons >= 2 && !(root && rootMode)) continue;
        NodeWrite& w = writes[j];
        w.omega = vmake(x->data[6 * j], x->data[6 * j + 1], x->data[6 * j + 2]);
        w.v = vmake(x->data[6 * j + 3], x->data[6 * j + 4], x->data[6 * j + 5]);
        const CQuaternion q = J->KeyQuaternion[key];
        const CVector& o = w.omega;
        CQuaternion qi;
        // A first-order step, q + dt/2 * (0, omega) * q, starting from the pose key's rotation.
        // With dt 0.1, omega (0, 0, 2) and q the identity, it gives (1, 0, 0, 0.1) before
        // normalising.
        qi.Init(q.w - h * (o.x * q.x + o.y * q.y + o.z * q.z), q.x + h * (q.w * o.x - q.y * o.z + q.z * o.y),
                q.y + h * (q.w * o.y + q.x * o.z - q.z * o.x), q.z + h * (q.w * o.z - q.x * o.y + q.y * o.x));
        qi.Normalise();
        CQuaternion qa;
        // Attenuation 1 keeps qi as it is; 0.9 moves it a tenth of the way to the identity.
        qa.Slerp(&qi, &id, 1.0f - AttenuationBonesTrees);
        if (root && rootMode) {
            w.pose = w.poseTranslation = true;
            w.poseQ = qa;
            CVector t = J->KeyTranslation[key];
            t = vadd(t, vscale(w.v, 0.3f));
            // Caps the root's height: t.y 1 with v.y 2 becomes 1.6, and a ymax of 1.5 brings it to
            // 1.5. A NaN ymax ends up in t.y and is refused by the finite check.
            if (!(ymax >= t.y)) t.y = ymax;
            w.poseT = t;
            w.stateQ = qa;
        } else if (!root || CalculatePhysicBonesTreeRoot) {
            w.pose = true;
            // With base 2 or more the root's pose is held at the identity while its state rotation
            // goes on changing.
            w.poseQ = root && base >= 2 ? id : qa;
            // The sphere correction enters the state rotation, which turns the link offsets of the
            // next step; the pose gets the uncorrected qa.
            w.stateQ = active > 0 ? colliders(qa, J->Pivot, T->Root->Pivot, w.v, active) : qa;
        } else {
            // With the root's swing switched off, its pose key is left alone but its state still
            // advances.
            w.stateQ = qa;
        }
        if (!finite(w.poseQ) && w.pose) return -1;
        if (!finite(w.stateQ) || !finite(w.omega) || !finite(w.v) || (w.poseTranslation && !finite(w.poseT))) return -1;
    }
    for (int j = 0; j < N; j++) {
        CNode* J = nodes[j];
        if (J->NbSons >= 2 && !(J->Father == nullptr && rootMode)) continue;
        const NodeWrite& w = writes[j];
        if (w.pose) {
            J->KeyQuaternion[key] = w.poseQ;
            if (w.poseTranslation) J->KeyTranslation[key] = w.poseT;
            else J->KeyEuler[key].Init(0, 0, 0);
        }
        // State is written after the pose, so if key and vit are the same slot the state values
        // remain.
        J->KeyQuaternion[vit] = w.stateQ;
        J->KeyEuler[vit] = w.omega;
        J->KeyTranslation[vit] = w.v;
    }
    return 0;
}

namespace {

int step(Variable* a, const char* fn, CVector rootVelocity, float dt, int base, float momentum, float velocity,
         CVector gravity, int rootMode, float ymax) {
    int r = 0;
    const int wo = ScriptWhole(a[0]);
    // The lookup raises the script error and supplies the failure result; the tree itself is
    // fetched again from wo by the step.
    if (!ScriptBoneTree(fn, wo, &r)) return r;
    return CalculatePhysicBonesTree(ScriptRunScene(), wo, ScriptWhole(a[1]), ScriptWhole(a[2]), rootVelocity, dt, base,
                                    momentum, velocity, gravity, rootMode, ymax);
}

}  // namespace

int script_anim_physic_tree(Variable* a) {
    // Fixed settings: base 1 stands the root's links upright, both weights are 1 and gravity is
    // 0.1 along y. The next entry differs in base 0, which keeps the real offsets.
    return step(a, "calcPhysicBonesTree", ScriptReadVector(a[3]), ScriptNumber(a[4]), 1, 1.0f, 1.0f, vmake(0, 0.1f, 0), 0, 0.0f);
}
int script_anim_physic_tree2(Variable* a) {
    return step(a, "calcPhysicBaseBonesTree", ScriptReadVector(a[3]), ScriptNumber(a[4]), 0, 1.0f, 1.0f, vmake(0, 0.1f, 0), 0,
                0.0f);
}
int script_anim_physic_treeX(Variable* a) {
    return step(a, "calcPhysicFullBonesTree", ScriptReadVector(a[3]), ScriptNumber(a[4]), ScriptWhole(a[5]),
                ScriptNumber(a[6]), ScriptNumber(a[7]), ScriptReadVector(a[8]), 0, 0.0f);
}
int script_anim_physic_treeX_root(Variable* a) {
    // Root mode: the root's translation moves as well, with a[10] as its ceiling.
    return step(a, "calcPhysicRootFullBonesTree", ScriptReadVector(a[4]), ScriptNumber(a[5]), ScriptWhole(a[6]),
                ScriptNumber(a[7]), ScriptNumber(a[8]), ScriptReadVector(a[9]), 1, ScriptNumber(a[10]));
}

int script_tree_root(Variable* a) {
    // An argument of 1 stops the root's swing; other values enable it.
    CalculatePhysicBonesTreeRoot = ScriptWhole(a[0]) != 1;
    return 0;
}

int script_tree_calc_att(Variable* a) {
    AttenuationBonesTrees = ScriptNumber(a[0]);
    return 0;
}

int script_tree_calc_set_sphere_pos(Variable* a) {
    CMatrix& B = SpheresPhyBonesTreeBasePosition;
    // Rebuilt from the identity on each call, so successive placements do not add up.
    B.Id();
    B.RotationDegre(ScriptReadVector(a[1]));
    B.Translation(ScriptReadVector(a[0]));
    return 0;
}

int script_tree_calc_set_sphere(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (n < 0 || n >= PHYSIC_TREE_SPHERES) return -1;
    for (int k = 0; k < 4; k++) SpheresPhyBonesTree[n][k] = ScriptNumber(a[1 + k]);
    // Setting a sphere also activates it; unsetting clears this tag but keeps the position and
    // radius.
    tagSpheresPhyBonesTree[n] = 1;
    return 0;
}

int script_tree_calc_unset_sphere(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (n < 0 || n >= PHYSIC_TREE_SPHERES) return -1;
    tagSpheresPhyBonesTree[n] = 0;
    return 0;
}
