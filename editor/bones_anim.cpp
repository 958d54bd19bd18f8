// The whole-animation commands of the bone panels: the root's path, the selected node's turn,
// scale and twist over the following keys or the miniplay range, the mirror of the skeleton,
// re-based rotations, the pose baked into the mesh and the conversions between Euler angles and
// quaternions; the virtual ground; the hair-like swing of a chain; the morph compilation of a
// skinned object; and the procedural poses and sinusoids of "Bones and Props".
#include "editor/bones.h"

#include "animation/bones/inversecinematic.h"
#include "animation/bones/tree.h"
#include "animation/skinning.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/panels.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Numeric command codes reach the stage functions at the end, which look up the current tree and
// object and pass them to the helpers in boneanim. A helper edits the live pose of a node
// (Translation, Euler, Quaternion), the matching per-key arrays, or both, and reads posed
// positions through the tree's palette, which has to be recomputed after a pose change. The ground
// commands share virtualground, y_virtual_ground and node_virtual_ground: one command captures the
// ground mesh, later ones measure against it. Morph compilation and pose baking instead write
// vertices, from the rest positions and the palette.
CObject3D* virtualground = nullptr;
// Holds the kind (0 to 4) that BonesProceduralObjectStage picks from its table just before it sets
// command_act.
int quadriped = 0;

namespace boneanim {
namespace {

constexpr int LAST = NODE_KEYS - 1;
constexpr int KEY_SPACE = 32, KEY_LSHIFT = 329, KEY_LOPTION = 335;
constexpr float PI_F = 3.14159274f;

void animPress() { Bouton[0] = 0; }
int currentObject() { return Scene.CurrentWorldObject; }
CObject3D* currentMesh() { return BoneWorldObject(currentObject()); }
void touched()
{
    if (CObject3D* o = currentMesh()) o->Modified = 1;
}

// T multiplies on the right, and the result is normalised so that repeated turns do not let the
// length drift.
CQuaternion turned(const CQuaternion& q, const CQuaternion& T)
{
    CQuaternion r = QuaternionProduct(q, T);
    r.Normalise();
    return r;
}

// Id . RotationDegre(E) . Mq(q): the rotation matrix of a pose.
CMatrix poseMatrix(const CQuaternion& q, const CVector& e)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(e.x, e.y, e.z);
    M.Mq(q);
    return M;
}

// The world matrix of a world object (W) and its rotation alone (R).
CMatrix objectMatrix(const CObject3D* o, bool translate)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    if (translate) M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    return M;
}

// The world position of a node under the tree's palette.
CVector posedPivot(CTree* t, const CNode* n) { return vmulPoint(n->Pivot, t->Palette[n->Id]); }

// ------------------------------------------------------------------ step sizes
// The modifier of the five pairs: 2 left Option, 1 Space, 0 none (left Option wins).
int modifier()
{
    if (TabKeys[KEY_LOPTION] == 1) return 2;
    if (TabKeys[KEY_SPACE]) return 1;
    return 0;
}

// Over the keys of the range rule (left Shift: the miniplay range and the pose only when K lies
// in it; otherwise the following keys and the pose), f applied to key k (k >= 0) or the pose (-1).
template <class F>
void overRange(F&& f)
{
    const int K = KEYFRAMER_KEYNUM;
    // The range test for the pose uses the raw bounds, while the loop clamps them to real slots: a
    // range of -3 to 5 edits keys 0 to 5. A reversed range changes nothing, not even the pose.
    if (TabKeys[KEY_LSHIFT]) {
        const int s = START_KEY_MINIPLAY, e = END_KEY_MINIPLAY;
        if (s > e) return;
        for (int k = std::max(s, 0); k <= std::min(e, LAST); k++) f(k);
        if (K >= s && K <= e) f(-1);
        return;
    }
    // A negative key number starts at key 0; one beyond LAST leaves only the pose to edit.
    for (int k = std::max(K, 0); k <= LAST; k++) f(k);
    f(-1);
}

// The low two bits of a code number the axis from 1: 29441 gives 0 (x), 29443 gives 2 (z). Low
// bits of 0 give -1, for which onAxis returns a zero vector.
int axisOf(unsigned code) { return (int)(code & 3) - 1; }
CVector onAxis(int axis, float d) { return vmake(axis == 0 ? d : 0, axis == 1 ? d : 0, axis == 2 ? d : 0); }

// Adds one offset to every key in the range, so the path is shifted but keeps its shape. Only the
// root (pivot 0) is accepted. The step is a share of the object's radius: for a radius of 10 it is
// 0.025 plain, 0.5 with Space and 2 with left Option.
void translatePair(CTree* t, unsigned code)
{
    animPress();
    if (SELECTED_PIVOT != 0) return;
    CNode* root = t->Node(0);
    CObject3D* o = currentMesh();
    if (!root || !o) return;
    static const float steps[3] = {0.0025f, 0.05f, 0.2f};
    const float d = steps[modifier()] * o->CalculateRadius() * (code >= 29697 ? -1.0f : 1.0f);
    const CVector v = onAxis(axisOf(code), d);
    overRange([&](int k) {
        CVector& x = k < 0 ? root->Translation : root->KeyTranslation[k];
        x = vadd(x, v);
    });
    ACT_SPACE = 1;
    touched();
}

// Adds 1, 4 or 8 degrees to a single Euler component without wrapping it. The quaternions of the
// node stay as they are, and both take part in its rotation, as poseMatrix shows.
void rotatePair(CTree* t, unsigned code)
{
    animPress();
    CNode* n = t->Node(SELECTED_PIVOT);
    if (!n) return;
    static const float steps[3] = {1, 4, 8};
    const CVector v = onAxis(axisOf(code), steps[modifier()] * (code >= 45313 ? -1.0f : 1.0f));
    overRange([&](int k) {
        CVector& x = k < 0 ? n->Euler : n->KeyEuler[k];
        x = vadd(x, v);
    });
    ACT_SPACE = 1;
    touched();
}

// Multiplies the node's translation, not its size, so a component of zero stays zero. Space
// selects the finest factor, 1.1, between the plain 1.5 and the 2 of left Option.
void scalePair(CTree* t, unsigned code)
{
    animPress();
    CNode* n = t->Node(SELECTED_PIVOT);
    if (!n) return;
    static const float factors[3] = {1.5f, 1.1f, 2.0f};
    float f = factors[modifier()];
    // The second group of codes uses the reciprocal, so a press of each undoes the other up to
    // rounding: 1.5, then 1/1.5.
    if (code >= 31489) f = 1.0f / f;
    const int axis = axisOf(code);
    const CVector s = vmake(axis == 0 ? f : 1, axis == 1 ? f : 1, axis == 2 ? f : 1);
    overRange([&](int k) {
        CVector& x = k < 0 ? n->Translation : n->KeyTranslation[k];
        x = vmake(x.x * s.x, x.y * s.y, x.z * s.z);
    });
    ACT_SPACE = 1;
    touched();
}

// Torsion of the selected node by +-10 degrees on one axis, its children and parent the other
// way: in the current pose only, or over the following keys and the pose (keys).
void torsion(CTree* t, unsigned code, bool keys)
{
    animPress();
    CNode* n = t->Node(SELECTED_PIVOT);
    if (!n) return;
    // The two variants have separate code groups, so the sign changes at a different code: 40961
    // for the pose alone, 41473 for the keys.
    const bool minus = keys ? code >= 41473 : code >= 40961;
    const CVector a = onAxis(axisOf(code), minus ? -10.0f : 10.0f);
    CQuaternion T, Tb;
    T.SetEuler(a.x, a.y, a.z);
    Tb.SetEuler(-a.x, -a.y, -a.z);
    // The neighbours are gathered once, without null sons, so that the pose and each key turn the
    // same set of nodes.
    std::vector<CNode*> others;
    for (int i = 0; i < n->NbSons; i++)
        if (n->Sons[i]) others.push_back(n->Sons[i]);
    if (n->Father) others.push_back(n->Father);
    n->Quaternion = turned(n->Quaternion, T);
    for (CNode* o : others) o->Quaternion = turned(o->Quaternion, Tb);
    // The pose has been turned by now in both variants; this adds the keys from the current one to
    // the last, with no regard to the miniplay range.
    if (keys)
        for (int k = std::max(KEYFRAMER_KEYNUM, 0); k <= LAST; k++) {
            n->KeyQuaternion[k] = turned(n->KeyQuaternion[k], T);
            for (CNode* o : others) o->KeyQuaternion[k] = turned(o->KeyQuaternion[k], Tb);
        }
    ACT_SPACE = 1;
    touched();
}

// The code picks the axis whose sign m flips: 123137 is x, 123138 y and 123139 z. With left Shift
// the nodes are matched by name, otherwise by the position of their pivots. A node without a
// partner is left alone.
void mirror(CTree* t, unsigned code)
{
    const CVector m = code == 123137 ? vmake(-1, 1, 1) : code == 123138 ? vmake(1, -1, 1) : vmake(1, 1, -1);
    // Runs before any node is mirrored, so that symNode and xchgNode work on a skeleton already
    // converted to quaternions.
    t->Fix2Quats();
    const int N = t->NbNodes();
    if (TabKeys[KEY_LSHIFT]) {
        static const char* middle[] = {"basin", "abdomen", "torso", "neck", "head"};
        static const char* left[] = {"L_shoulder", "L_hip", "L_elbow", "L_knee", "L_foot", "L_hand"};
        static const char* right[] = {"R_shoulder", "R_hip", "R_elbow", "R_knee", "R_foot", "R_hand"};
        for (int i = 0; i < N; i++) {
            CNode* n = t->Node(i);
            if (!n) continue;
            for (const char* name : middle)
                if (std::strcmp(n->Name, name) == 0) symNode(n, m);
            // Only the left name starts an exchange, so a pair is not swapped back when the loop
            // reaches its right node.
            for (int s = 0; s < 6; s++) {
                if (std::strcmp(n->Name, left[s]) != 0) continue;
                // Index 5 is the hand, which is exchanged only when the left one has at least two
                // sons.
                if (s == 5 && n->NbSons < 2) continue;
                for (int j = 0; j < N; j++)
                    if (CNode* o = t->Node(j); o && std::strcmp(o->Name, right[s]) == 0) xchgNode(n, o, m);
            }
        }
    } else {
        for (int i = 0; i < N; i++) {
            CNode* n = t->Node(i);
            if (!n) continue;
            const CVector p = n->Pivot;
            // A pivot this close to x = 0 lies on the middle plane and is mirrored in place. This
            // test and the partner search use x whichever axis m flips.
            if (std::fabs(p.x) < SMALLF3) {
                symNode(n, m);
                continue;
            }
            // Searching only higher ids exchanges a pair once, from its lower id; a search from 0
            // would find it again from the other side. A pivot at (0.3, 1, 0) pairs with one at
            // (-0.3, 1, 0), within SMALLF2.
            for (int j = i + 1; j < N; j++) {
                CNode* o = t->Node(j);
                if (!o) continue;
                if (vmake(-o->Pivot.x - p.x, o->Pivot.y - p.y, o->Pivot.z - p.z).Norme() < SMALLF2) {
                    xchgNode(n, o, m);
                    break;
                }
            }
        }
    }
    touched();
}

// "Node Pose Differences" (reference key K, keys K to 1023) or "Differences Start-End"
// (reference key Start, keys Start to End - 1).
void poseDifferences(CTree* t, bool range)
{
    animPress();
    CNode* n = t->Node(SELECTED_PIVOT);
    if (!n) return;
    const int ref = range ? START_KEY_MINIPLAY : KEYFRAMER_KEYNUM;
    const int end = range ? END_KEY_MINIPLAY : NODE_KEYS;
    // The reference must be a real key slot and lie before the end, otherwise no key is touched.
    if (ref < 0 || ref > LAST || ref >= end) return;
    // Both matrices are taken before the loop, because its first pass overwrites the reference
    // key.
    const CMatrix P = poseMatrix(n->Quaternion, n->Euler);
    const CMatrix Kr = poseMatrix(n->KeyQuaternion[ref], n->KeyEuler[ref]);
    // D is the turn from the reference key to the pose. In the loop the reference key becomes Kr *
    // Kr^-1 * P = P, exactly the pose, and the other keys receive the same correction after their
    // own rotation.
    const CMatrix D = Kr.Inverse4x4() * P;
    const CVector d = vsub(n->Translation, n->KeyTranslation[ref]);
    for (int k = ref; k < std::min(end, NODE_KEYS); k++) {
        const CMatrix R = poseMatrix(n->KeyQuaternion[k], n->KeyEuler[k]) * D;
        float ex, ey, ez;
        R.EulersDegrees(&ex, &ey, &ez);
        // The new quaternion carries the whole rotation, Euler part included. Leaving the old
        // angles in place would apply them a second time.
        n->KeyEuler[k] = vmake(0, 0, 0);
        n->KeyQuaternion[k].SetEuler(ex, ey, ez);
        n->KeyQuaternion[k].Normalise();
        // Translations follow the pose only while left Shift is held; by default the command
        // changes rotations alone.
        if (TabKeys[KEY_LSHIFT]) n->KeyTranslation[k] = vadd(n->KeyTranslation[k], d);
    }
}

void fixThePose(CTree* t, CObject3D* o)
{
    CMatrix M;
    M.Id();
    // With the identity as start matrix, the object's own position and rotation stay out of the
    // baked vertices.
    PoseIntoMesh(t, o, M);
    o->Modified = 1;
}

// ------------------------------------------------------------------ virtual ground
// The skinned position of a vertex bound to node id (first two bones).
bool boundTo(const CVertex& x, int id) { return x.Index[0] == id || x.Index[1] == id; }
// The result is in the object's space and needs the object matrix to reach the world. An index at
// or above the node count adds nothing, and bones three and four are ignored.
CVector skinned(CTree* t, const CVertex& x)
{
    const int N = t->NbNodes();
    CVector p = vmake(0, 0, 0);
    for (int j = 0; j < 2; j++)
        if (x.Index[j] < N) p = vadd(p, vscale(vmulPoint(x.Stok, t->Palette[x.Index[j]]), x.Weights[j]));
    return p;
}

// The highest ground point (smallest y) under (x, z), from ymax of the ground object; false
// without a ground object.
bool groundUnder(float x, float z)
{
    // y_virtual_ground then keeps its previous value.
    if (!virtualground) return false;
    CObject3D* g = virtualground;
    g->Calculate();
    float ymin = 100000, ymax = -100000;
    for (int v = 0; v < g->nVertices; v++) ymin = std::min(ymin, g->Vertices[v].Calc.y), ymax = std::max(ymax, g->Vertices[v].Calc.y);
    // The largest y is the fallback when the vertical line meets no face, for example beside the
    // ground mesh.
    y_virtual_ground = ymax;
    // One unit of margin at both ends keeps the segment from having zero length over a perfectly
    // flat ground, where ymin equals ymax.
    CVector A = vmake(x, ymin - 1, z), B = vmake(x, ymax + 1, z);
    for (int f = 0; f < g->nFaces; f++)
        if (g->IntersectFace(A, B, &g->Faces[f]) && g->Rare->HitPoint.y < y_virtual_ground) y_virtual_ground = g->Rare->HitPoint.y;
    return true;
}

// Works in face selection mode only, on the current added or world object. The selected faces
// become the ground mesh, and their smallest y is the first ground height; with no face selected
// it stays at 100000.
void virtualGround()
{
    animPress();
    ZOR& z = Scene;
    if (!z.FaceSelectionMode) return;
    const int c = z.CurrentWorldObject;
    CObject3D* o = nullptr;
    if (TOGGLE_ADDED)
        o = c >= 0 && c < z.NbAddedObjects ? z.AddedObjects[c] : nullptr;
    else
        o = BoneWorldObject(c);
    if (!o) return;
    o->Calculate();
    y_virtual_ground = 100000;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& x = o->Faces[f];
        x.tag = x.tag2;
        if (x.tag2)
            for (int v : {x.v0, x.v1, x.v2}) y_virtual_ground = std::min(y_virtual_ground, o->Vertices[v].Calc.y);
    }
    // The previous ground mesh is released here, so only one is kept at a time.
    if (virtualground) DeleteSceneMesh(virtualground);
    virtualground = o->DuplicateSelected2(1);
}

// The mean world position of the vertices bound to the selected node; false when none is.
bool boundCentre(CTree* t, CObject3D* o, CVector* centre)
{
    // Recomputed on each call, because the solver changes the pose between two measurements.
    t->MatrixPalette();
    const CMatrix W = objectMatrix(o, true);
    CVector a = vmake(0, 0, 0);
    int n = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (boundTo(o->Vertices[v], SELECTED_PIVOT)) a = vadd(a, skinned(t, o->Vertices[v])), n++;
    if (n == 0) return false;
    *centre = vmulPoint(vscale(a, 1.0f / (float)n), W);
    return true;
}

// The selected node's chain bent by inverse kinematics toward the ground, one step s down a
// call, the node's height measured again after each: it stops within one step of the ground, or
// when a call no longer brings it down (out of reach).
void setToVirtualGround(CTree* t, CObject3D* o)
{
    animPress();
    // The root is excluded along with an empty selection: it has no parent chain to bend.
    if (SELECTED_PIVOT <= 0) return;
    if (!boundCentre(t, o, &node_virtual_ground)) return;
    // The ground height is sampled once, under the starting position, and stays the target even if
    // the node drifts sideways.
    groundUnder(node_virtual_ground.x, node_virtual_ground.z);
    // The step is 0.5% of the radius, or 4% with Space: 0.05 or 0.4 for a radius of 10.
    const float s = o->CalculateRadius() * 0.01f / (TabKeys[KEY_SPACE] ? 0.25f : 2.0f);
    // Written as a negation so that a NaN step is refused as well as zero; the division below
    // needs s above 0.
    if (!(s > 0)) return;
    float d = y_virtual_ground - node_virtual_ground.y;
    // The quotient is capped before the cast so that a tiny step cannot overflow the int. With d =
    // 1 and s = 0.25, k is 4 and the loop makes at most 32 calls. A node below the ground gives no
    // positive k and is not lifted.
    const int k = (int)std::min(d / s, 1e6f);
    // A world step straight down (y grows downward), turned into the object's space because the
    // solver works on the unrotated skeleton.
    const CVector v = vmulDir(vmake(0, s, 0), objectMatrix(o, false).Inverse4x4());
    for (int i = 0; i < 4 * k + 16 && k > 0 && d >= s; i++) {
        // The solver draws the node toward 8 times its argument.
        DoInverseCinematic(t, SELECTED_PIVOT, v.x * 0.125f, v.y * 0.125f, v.z * 0.125f);
        CVector now;
        if (!boundCentre(t, o, &now)) break;
        const float left = y_virtual_ground - now.y;
        node_virtual_ground = now;
        // A call must close at least a thousandth of a step, or the chain counts as fully
        // stretched and the loop ends.
        if (left > d - s * 1e-3f) break;
        d = left;
    }
    o->Modified = 1;
}

void fitToVirtualGround(CTree* t, CObject3D* o)
{
    animPress();
    if (SELECTED_PIVOT <= 0) return;
    t->MatrixPalette();
    const CMatrix W = objectMatrix(o, true);
    float ylow = -100000, cx = 0, cz = 0;
    int n = 0;
    for (int v = 0; v < o->nVertices; v++) {
        if (!boundTo(o->Vertices[v], SELECTED_PIVOT)) continue;
        const CVector p = vmulPoint(skinned(t, o->Vertices[v]), W);
        ylow = std::max(ylow, p.y);
        cx += p.x, cz += p.z, n++;
    }
    // Without a bound vertex there is nothing to rest on the ground.
    if (n == 0) return;
    // The ground is looked up under the mean x and z of the bound vertices, not under the lowest
    // one.
    groundUnder(cx / (float)n, cz / (float)n);
    const float d = y_virtual_ground - ylow;
    t->Root->Translation = vadd(t->Root->Translation, vmulDir(vmake(0, d, 0), objectMatrix(o, false).Inverse4x4()));
    o->Modified = 1;
}

// ------------------------------------------------------------------ hair-like chains
float clampedAcos(float d) { return std::acos(std::max(-1.0f, std::min(1.0f, d))); }
// Too short a vector becomes zero instead of being divided by almost nothing; callers test the
// length of the result to skip directions that do not exist.
CVector unitOrZero(CVector v)
{
    const float l = v.Norme();
    return l > 1e-12f ? vscale(v, 1.0f / l) : vmake(0, 0, 0);
}

// Working state of the swing: the chain from its base to its tip, the parent that holds it, the
// positions at rest, and in W the turn being built for each node. W must be reset by the caller
// between keys.
struct Hair {
    CTree* t;
    std::vector<CNode*> chain;
    CNode* anchor;
    std::vector<CVector> rest;
    std::vector<CQuaternion> W;

    // Steps 1 to 5 of the evaluation at key k against key j.
    void evaluate(int k, int j)
    {
        const int c = (int)chain.size();
        // The base pivot is read at both keys, and the difference D is the movement that the chain
        // trails behind.
        t->ReadKey(j);
        t->MatrixPalette();
        const CVector Bj = posedPivot(t, chain[0]);
        t->ReadKey(k);
        t->MatrixPalette();
        const CVector D = vsub(posedPivot(t, chain[0]), Bj);
        // Set after ReadKey, so that the body has the pose of key k while the chain has the turns
        // in W.
        for (int i = 0; i < c; i++) chain[(size_t)i]->Quaternion = W[(size_t)i];
        t->MatrixPalette();
        // All positions are captured before any turn changes, so the result for a node does not
        // depend on the updates of those before it.
        std::vector<CVector> C((size_t)c);
        for (int i = 0; i < c; i++) C[(size_t)i] = posedPivot(t, chain[(size_t)i]);
        const CVector anchorPos = posedPivot(t, anchor);
        const CVector d = unitOrZero(D);
        const float move = D.Norme();
        for (int i = 0; i < c; i++) {
            const CVector b = unitOrZero(vsub(C[(size_t)i], i ? C[(size_t)i - 1] : anchorPos));
            CVector A = vmake(0, 0, 0);
            if (d.Norme() > 0 && b.Norme() > 0) {
                CVector axis;
                axis.cross(b, d);
                const float alpha = clampedAcos(d.dot(b));
                // The bend grows with the distance moved and fades toward the tip: in a chain of
                // four the shares are 1, 0.75, 0.5 and 0.25. A base that did not move gives a zero
                // d and skips this part.
                A = vscale(unitOrZero(axis), alpha * -0.3f * move * (float)(c - i) / (float)c);
            }
            // Second contribution, from the displacement u away from the rest position; it is
            // added to the first with a fixed weight of half the angle.
            const CVector u = unitOrZero(vsub(C[(size_t)i], rest[(size_t)i]));
            if (u.Norme() > 0 && b.Norme() > 0) {
                CVector axis;
                axis.cross(b, u);
                A = vadd(A, vscale(unitOrZero(axis), clampedAcos(b.dot(u)) * -0.5f));
            }
            CQuaternion a;
            // A is used as a pure quaternion: adding a quarter of its product with W is a
            // first-order rotation step, which holds only after the normalisation below. The slerp
            // then takes half of that step.
            a.Init(0, A.x, A.y, A.z);
            const CQuaternion aw = QuaternionProduct(a, W[(size_t)i]);
            CQuaternion q;
            q.Init(W[(size_t)i].w + 0.25f * aw.w, W[(size_t)i].x + 0.25f * aw.x, W[(size_t)i].y + 0.25f * aw.y,
                   W[(size_t)i].z + 0.25f * aw.z);
            q.Normalise();
            CQuaternion h;
            h.Slerp(&W[(size_t)i], &q, 0.5f);
            W[(size_t)i] = h;
        }
    }
};

void hair(CTree* t)
{
    animPress();
    CNode* n = t->Node(SELECTED_PIVOT);
    if (!n || !n->Father) return;
    Hair h{t, {}, n->Father, {}, {}};
    // The chain follows the first son only; side branches are not animated. Its length is capped
    // at NODE_SONS.
    for (CNode* x = n; x && h.chain.size() < NODE_SONS; x = x->NbSons > 0 ? x->Sons[0] : nullptr) h.chain.push_back(x);
    // Rest positions come from the pose on screen, so they must be taken before evaluate reads any
    // key into the tree.
    t->MatrixPalette();
    for (CNode* x : h.chain) h.rest.push_back(posedPivot(t, x));
    CQuaternion id;
    id.Id();
    h.W.assign(h.chain.size(), id);
    int s = 0, e = 0;
    BonesMiniplayRange(&s, &e);
    if (e - s <= 0) {
        POK_NOTHING();
        return;
    }
    // Forward pass over keys s to e - 1, each compared with the one before. The first is compared
    // with e - 1, which treats the range as a loop.
    for (int k = s; k < e; k++) {
        h.evaluate(k, k == s ? e - 1 : k - 1);
        for (size_t i = 0; i < h.chain.size(); i++) {
            h.chain[i]->KeyQuaternion[k] = h.W[i];
            // Starting again from the identity makes the turn of a key depend on its two poses,
            // not on the keys already computed.
            h.W[i] = id;
        }
    }
    for (CNode* x : h.chain) x->Quaternion = id;
    // Backward pass against the following key, wrapping from e - 1 to s. Each stored key becomes
    // the midpoint of the two passes, so the swing does not favour one direction of time.
    for (int k = e - 1; k >= s; k--) {
        h.evaluate(k, k == e - 1 ? s : k + 1);
        for (size_t i = 0; i < h.chain.size(); i++) {
            CQuaternion avg;
            avg.Slerp(&h.chain[i]->KeyQuaternion[k], &h.W[i], 0.5f);
            h.chain[i]->KeyQuaternion[k] = avg;
            h.W[i] = id;
        }
    }
}

// ------------------------------------------------------------------ morph compilation
void compileMorphs(CTree* t, bool ground)
{
    animPress();
    ZOR& z = Scene;
    if (TOGGLE_ADDED) return;
    CObject3D* obj = BoneWorldObject(z.CurrentWorldObject);
    if (!obj) return;
    // The whole world table is refilled from slot 0 at the end, so another object there would be
    // lost.
    if (z.NbWorldObjects >= 2) {
        POK_INFO("Generating poses must be single.");
        return;
    }
    // Keys 0 to K, at most 1,024 copies: the world table always holds them.
    static_assert(NODE_KEYS <= SCENE_OBJECTS, "a copy per key slot fits the world objects");
    const int K = std::min(KEYFRAMER_KEYNUM, LAST);
    if (K < 0) return;
    const float r = obj->CalculateRadius();
    const int N = t->NbNodes();
    std::vector<CObject3D*> made;
    for (int k = 0; k <= K; k++) {
        t->ReadKey(k);
        t->MatrixPalette();
        CObject3D* m = obj->Duplicate2();
        for (int v = 0; v < obj->nVertices; v++) {
            const CVertex& x = obj->Vertices[v];
            const float w0 = x.Weights[0];
            // An index naming no node leaves its share of the vertex where it rests.
            const CVector a = x.Index[0] < N ? vmulPoint(x.Stok, t->Palette[x.Index[0]]) : x.Stok;
            const CVector b = x.Index[1] < N ? vmulPoint(x.Stok, t->Palette[x.Index[1]]) : x.Stok;
            // The second weight is taken as 1 - w0, so the two shares sum to one whatever
            // Weights[1] holds. Reading from obj and writing to m keeps the rest shape intact for
            // the next key.
            m->Vertices[v].Stok = vadd(vscale(a, w0), vscale(b, 1.0f - w0));
        }
        // The largest y is the lowest point. Subtracting it puts the feet at y = 0: heights from
        // -1.8 to 0.1 become -1.9 to 0.
        if (ground) {
            float g = -100000;
            for (int v = 0; v < m->nVertices; v++) g = std::max(g, m->Vertices[v].Stok.y);
            for (int v = 0; v < m->nVertices; v++) m->Vertices[v].Stok.y -= g;
        }
        m->InverseOrientation();
        m->Status = 0;
        std::snprintf(m->Name, sizeof m->Name, "Morph%d", k);
        // The copies stand in a row along x, one radius apart, with key 0 at the place of the
        // original.
        m->Coo = vmake((float)k * r + obj->Coo.x, obj->Coo.y, obj->Coo.z);
        m->Group = z.SceneId;
        made.push_back(m);
    }
    const int c = z.CurrentWorldObject;
    // The tree and the source mesh may go only now, since every copy above was computed from them.
    DeleteSceneTree(z.WorldTrees[c]);
    BonesChanged(c);
    DeleteSceneMesh(z.WorldObjects[c]);
    z.NbWorldObjects = 0;
    for (CObject3D* m : made) {
        const int i = z.NbWorldObjects++;
        z.WorldObjects[i] = m;
        BonesChanged(i);
    }
    z.CurrentWorldObject = 0;
}

// ------------------------------------------------------------------ procedural poses
std::vector<CNode*> chainOf(CNode* n)
{
    std::vector<CNode*> out;
    // The size limit also ends the walk if the first-son links ever form a loop.
    for (CNode* x = n; x && out.size() < (size_t)NODE_KEYS; x = x->NbSons > 0 ? x->Sons[0] : nullptr) out.push_back(x);
    return out;
}

// Replaces one component of the keys from the current one on; the other two components keep their
// values. Codes from 27649 write the translation of the selected node alone, the others the Euler
// angles of its whole first-son chain.
void sinusoid(CTree* t, unsigned code)
{
    animPress();
    CNode* n = t->Node(SELECTED_PIVOT);
    if (!n) {
        POK_INFO("You must select a base pivot.");
        return;
    }
    const int axis = (int)(code & 3) - 1;
    const int F = BonesPropsValue(BONES_PROPS_FRMS), K = KEYFRAMER_KEYNUM;
    if (F <= 0) return;
    auto write = [&](CVector& v, float value) {
        if (axis == 0) v.x = value;
        if (axis == 1) v.y = value;
        if (axis == 2) v.z = value;
    };
    if (code >= 27649) {
        // The panel value is in tenths: 25 gives an amplitude of 2.5. The wave makes one full
        // period in F keys and leaves out the closing zero, so a repeat joins without a doubled
        // key.
        const float D = (float)BonesPropsValue(BONES_PROPS_X10) * 0.1f;
        for (int i = 0; i < F; i++)
            if (K + i >= 0 && K + i <= LAST) write(n->KeyTranslation[K + i], D * std::sin(2 * PI_F * (float)i / (float)F));
        return;
    }
    const std::vector<CNode*> L = chainOf(n);
    const float A = (float)BonesPropsValue(BONES_PROPS_ANG);
    const int len = (int)L.size();
    const int kind = (int)(code >> 8);  // 102 Sinusoid, 103 Wing, 105 Delay, 106 Second
    // The travelling kinds need F keys per node: a chain of four with F = 20 fills 80 keys. Keys
    // outside the slots are skipped, not wrapped.
    const int frames = kind == 105 || kind == 106 ? len * F : F;
    // A chain of one node has no half: its share is taken whole.
    const int h = std::max(len / 2, 1);
    for (int i = 0; i < frames; i++) {
        if (K + i < 0 || K + i > LAST) continue;
        for (int j = 0; j < len; j++) {
            float v = 0;
            const float fi = (float)i, fj = (float)j, fn = (float)len, fF = (float)F;
            // The swing grows toward the tip: with A = 40 and four nodes the peaks are 10, 20, 30
            // and 40.
            if (kind == 102) v = A * std::sin(2 * PI_F * fi / fF) * (fj + 1) / fn;
            // Here it is strongest at the base: the same chain has h = 2 and peaks of 80, 60, 40
            // and 20.
            if (kind == 103) v = A * std::sin(2 * PI_F * fi / fF) * (fn - fj) / (float)h;
            // Over the full length node j makes j half waves, so the base stays still and nodes
            // further out swing faster.
            if (kind == 105) v = A * std::sin(PI_F * fi * fj / (fn * fF)) * (fj + 1) / fn;
            // The frequencies run the other way: the base makes as many half waves as there are
            // nodes, the tip a single one.
            if (kind == 106) v = A * std::sin(PI_F * fi * (fn - fj) / (fn * fF)) * (fj + 1) / fn;
            write(L[(size_t)j]->KeyEuler[K + i], v);
        }
    }
}

// Draws each angle from -R to R - 1, so -25 to 24 for R = 25; R must be positive for the modulo.
// It covers all nodes whose id is at least that of the selected one, whether or not they descend
// from it, and changes only the pose.
void randomPose(CTree* t, int R)
{
    animPress();
    if (SELECTED_PIVOT < 0) return;
    CNode* b = t->Node(SELECTED_PIVOT);
    if (!b) return;
    for (int id = b->Id; id < t->NbNodes(); id++) {
        CNode* n = t->Node(id);
        if (!n) continue;
        const float x = (float)(std::rand() % (2 * R) - R);
        const float y = (float)(std::rand() % (2 * R) - R);
        const float z = (float)(std::rand() % (2 * R) - R);
        n->Euler = vmake(x, y, z);
    }
}

}  // namespace
}  // namespace boneanim

void BonesAnimEarlyStage(unsigned code)
{
    // Needs no tree, only the faces selected on an object.
    if (code == 29185) boneanim::virtualGround();
}

void BonesAnimObjectStage(unsigned code)
{
    using namespace boneanim;
    // The tree may be null here; each case tests it, and some answer with a message instead of
    // acting.
    CTree* t = BonesTree();
    switch (code) {
    case 123137: case 123138: case 123139:
        if (!t)
            POK_INFO("You must select a *Tree* to render the transformation pose.");
        else
            mirror(t, code);
        return;
    case 20737:
        if (!t)
            POK_INFO("You must select a *Tree* to render the animation pose.");
        else
            fixThePose(t, currentMesh());
        return;
    case 20738:
        if (!t) {
            POK_INFO("You must select a *Tree* to render the transformation pose.");
        } else {
            ApplyTransformTree(currentMesh(), t);
            touched();
        }
        return;
    case 37633:
        animPress();
        if (t) {
            t->Fix2Eulers();
            POK_INFO("Bones are reseted to Eulers only animation.");
        }
        return;
    case 37634:
        animPress();
        if (t) {
            t->Fix2Quats();
            POK_INFO("Bones are reseted to Quaternions only animation.");
        }
        return;
    default:
        return;
    }
}

void BonesAnimTreeStage(unsigned code)
{
    CTree* t = BonesTree();
    // 8705 also rests each copy on y = 0, while 8706 keeps the heights of the animation.
    if (t && (code == 8705 || code == 8706)) boneanim::compileMorphs(t, code == 8705);
}

void BonesAnimNodeStage(unsigned code)
{
    using namespace boneanim;
    CTree* t = BonesTree();
    CObject3D* o = currentMesh();
    // The helpers below rely on this test for a valid tree, and most of them for the object too.
    if (!t || !o) return;
    if (code == 30720) hair(t);
    if (code == 40193 || code == 40194) poseDifferences(t, code == 40194);
    if (code == 29186) setToVirtualGround(t, o);
    if (code == 29187) fitToVirtualGround(t, o);
    // The paired commands come as three codes, one per axis, with the opposite direction 256
    // higher: 29441 to 29443 add, 29697 to 29699 subtract.
    if ((code >= 29441 && code <= 29443) || (code >= 29697 && code <= 29699)) translatePair(t, code);
    if ((code >= 45057 && code <= 45059) || (code >= 45313 && code <= 45315)) rotatePair(t, code);
    if ((code >= 31233 && code <= 31235) || (code >= 31489 && code <= 31491)) scalePair(t, code);
    if ((code >= 40705 && code <= 40707) || (code >= 40961 && code <= 40963)) torsion(t, code, false);
    if ((code >= 41217 && code <= 41219) || (code >= 41473 && code <= 41475)) torsion(t, code, true);
}

void BonesProceduralObjectStage(unsigned code)
{
    using namespace boneanim;
    CTree* t = BonesTree();
    static const struct {
        unsigned code;
        int kind;
    } cycles[] = {{19969, 0}, {19970, 3}, {19971, 4}, {20225, 1}, {20226, 2}};
    for (const auto& c : cycles) {
        if (c.code != code) continue;
        animPress();
        if (!t) {
            POK_INFO("You must select a *Tree* to render the animation pose.");
            return;
        }
        // The cycle is not generated here: the choice is stored first, then command_act is set for
        // the code that acts on it.
        quadriped = c.kind;
        command_act = 49;
        return;
    }
    if (code >= 35329 && code <= 35331) {
        animPress();
        if (!t) {
            POK_INFO("You must select a *Tree* to render the pose.");
            return;
        }
        // The three codes differ only in the spread of the random angles, in degrees.
        static const int R[3] = {25, 35, 50};
        randomPose(t, R[code - 35329]);
    }
}

void BonesProceduralTreeStage(unsigned code)
{
    CTree* t = BonesTree();
    if (!t) return;
    const unsigned kind = code >> 8, part = code & 255;
    // The high byte selects the wave and the low byte the axis; a low byte outside 1 to 3 is
    // refused because sinusoid would derive no valid axis or a misleading one from it.
    if ((kind == 102 || kind == 103 || kind == 105 || kind == 106 || kind == 108) && part >= 1 && part <= 3)
        boneanim::sinusoid(t, code);
}

// Overwrites the rest positions with the posed ones, blending all four bones, unlike the two used
// by the ground commands. An index beyond the nodes adds nothing. M places the root and so enters
// every baked vertex.
void PoseIntoMesh(CTree* t, CObject3D* o, CMatrix M)
{
    t->CalcMatrix(M, t->Root);
    const int N = t->NbNodes();
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        CVector p = vmake(0, 0, 0);
        for (int j = 0; j < 4; j++)
            if (x.Index[j] < N) p = vadd(p, vscale(vmulPoint(x.Stok, t->Palette[x.Index[j]]), x.Weights[j]));
        x.Stok = p;
    }
    // The normals follow the moved vertices, and the tree's own pose is fixed last, once no vertex
    // needs the palette any more.
    o->CalculateNormals(-1);
    t->FixThePose();
}
