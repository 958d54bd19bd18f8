// Walk, run and jump cycles written into the key slots of a bone tree from four named nodes (the
// elbows and the knees); the other roles are found from the tree's structure.
#include "animation/bones/gaits.h"

#include "mesh/vecops.h"

#include <cmath>
#include <vector>

namespace {

// Indices into the node table, -1 where the tree has no such node. Writer::set drops writes to -1,
// but code that indexes nodes directly must test first.
struct Roles {
    int shoulderL = -1, shoulderR = -1, hipL = -1, hipR = -1, footL = -1, footR = -1;
    int handL = -1, handR = -1, root = -1, pelvis = -1, spine = -1;
};

bool HasChild(const CNode* n, int id) {
    for (int k = 0; k < n->NbSons; k++)
        if (n->Sons[k] && n->Sons[k]->Id == id) return true;
    return false;
}

// The four ids must index existing nodes, as they are dereferenced without a test. A shoulder or
// hip is the father of the given joint, a hand or foot its son. The scan runs upwards and
// overwrites, so where a knee has several sons the one with the highest index becomes the foot.
Roles FindRoles(const std::vector<CNode*>& nodes, int elbowL, int elbowR, int kneeL, int kneeR) {
    Roles r;
    const int N = (int)nodes.size();
    for (int i = 0; i < N; i++) {
        const CNode* n = nodes[i];
        if (!n) continue;
        if (HasChild(n, elbowL)) r.shoulderL = i;
        if (HasChild(n, elbowR)) r.shoulderR = i;
        if (HasChild(n, kneeL)) r.hipL = i;
        if (HasChild(n, kneeR)) r.hipR = i;
        if (HasChild(nodes[kneeL], i)) r.footL = i;
        if (HasChild(nodes[kneeR], i)) r.footR = i;
        if (HasChild(nodes[elbowL], i)) r.handL = i;
        if (HasChild(nodes[elbowR], i)) r.handR = i;
        if (!n->Father) r.root = i;
    }
    for (int i = 0; i < N; i++)
        if (nodes[i] && r.hipL >= 0 && r.hipR >= 0 && HasChild(nodes[i], r.hipL) && HasChild(nodes[i], r.hipR))
            r.pelvis = i;
    if (r.pelvis >= 0)
        for (int i = 0; i < N; i++) {
            if (!nodes[i] || i == r.hipL || i == r.hipR) continue;
            if (HasChild(nodes[i], r.pelvis) || HasChild(nodes[r.pelvis], i)) r.spine = i;
        }
    return r;
}

// One pose's writes: component c of the Euler key of node id at key slot k.
struct Writer {
    std::vector<CNode*>& nodes;
    // c is 0, 1 or 2 for x, y or z and relies on the three floats lying in a row. k is not tested
    // here; the caller's range test covers it.
    void set(int id, int k, int c, float v) {
        if (id < 0 || !nodes[id]) return;
        (&nodes[id]->KeyEuler[k].x)[c] = v;
    }
    void pair(int id, int k, int k2, int c, float a, float b) {
        set(id, k, c, a);
        set(id, k2, c, b);
    }
};

float WorldY(CTree* tree, int id) {
    CMatrix idm;
    idm.Id();
    tree->ResetFlags();
    tree->CalcMatrix(idm, tree->Root);
    CNode* n = tree->Node(id);
    return n ? vmulPoint(n->Pivot, tree->Palette[id]).y : 0.0f;
}

}  // namespace

void cycletree(CTree* tree, int a, int count) {
    if (!tree || a < 0 || count < 0 || a + count > NODE_KEYS) return;
    const int N = tree->NbNodes();
    for (int id = 0; id < N; id++) {
        CNode* n = tree->Node(id);
        if (!n) continue;
        // A count of 0 with a above 0 writes slot a - 1; with a at 0 there is no such slot and the
        // node is skipped. A count of 1 copies the slot onto itself.
        if (count < 2) {
            int last = a + count - 1;
            if (last < 0) continue;
            n->KeyEuler[last] = n->KeyEuler[a];
            n->KeyQuaternion[last] = n->KeyQuaternion[a];
            n->KeyTranslation[last] = n->KeyTranslation[a];
            continue;
        }
        // Slot a is held aside because the first move overwrites it: with a = 10 and count = 4,
        // poses P Q R S in slots 10 to 13 become Q R S P.
        CVector e = n->KeyEuler[a], t = n->KeyTranslation[a];
        CQuaternion q = n->KeyQuaternion[a];
        for (int i = a; i < a + count - 1; i++) {
            n->KeyEuler[i] = n->KeyEuler[i + 1];
            n->KeyQuaternion[i] = n->KeyQuaternion[i + 1];
            n->KeyTranslation[i] = n->KeyTranslation[i + 1];
        }
        n->KeyEuler[a + count - 1] = e;
        n->KeyQuaternion[a + count - 1] = q;
        n->KeyTranslation[a + count - 1] = t;
    }
}

float hauteur_y(CTree* tree, int id, int key) {
    if (!tree || !tree->Root || !tree->Palette || key < 0 || key >= NODE_KEYS) return 0.0f;
    const int N = tree->NbNodes();
    if (id < 0 || id >= N) return 0.0f;
    std::vector<CNode*> nodes(N);
    std::vector<CQuaternion> q(N);
    std::vector<CVector> e(N), t(N);
    for (int i = 0; i < N; i++) {
        nodes[i] = tree->Node(i);
        if (!nodes[i]) continue;
        q[i] = nodes[i]->Quaternion;
        e[i] = nodes[i]->Euler;
        t[i] = nodes[i]->Translation;
    }
    tree->ReadKey(key);
    float y = WorldY(tree, id);
    for (int i = 0; i < N; i++) {
        if (!nodes[i]) continue;
        nodes[i]->Quaternion = q[i];
        nodes[i]->Euler = e[i];
        nodes[i]->Translation = t[i];
    }
    // Called for its side effect: it computes the palette again from the restored pose, which
    // would otherwise stay at the key's.
    WorldY(tree, id);
    return y;
}

int DoFrameWalkRunJump(CTree* tree, int mode, int key, int nbposes, float steplen, float bassin, float gap,
                       int elbowL, int elbowR, int kneeL, int kneeR) {
    if (steplen < 0) return 0;
    const int N = tree && tree->Root ? tree->NbNodes() : 0;
    for (int id : {elbowL, elbowR, kneeL, kneeR})
        if (id < 0 || id >= N || !tree->Node(id)) return -1;
    // Two halves of n slots each must fit, even for the jump, which fills only one: from key 1000
    // of 1,024 slots, n may be at most 12.
    const int n = nbposes;
    // The written keys must lie within the slots (said without 2 n, which a typed count of
    // 2147483647 overflowed past the test, writing keys past the slots).
    if (n < 1 || key < 0 || key > NODE_KEYS || n > (NODE_KEYS - key) / 2) return 0;
    if (mode < 0 || mode > 4) return 1;

    std::vector<CNode*> nodes(N);
    for (int i = 0; i < N; i++) nodes[i] = tree->Node(i);
    Roles R = FindRoles(nodes, elbowL, elbowR, kneeL, kneeR);

    CVector pl = R.shoulderL >= 0 ? nodes[R.shoulderL]->Pivot : vmake(0, 0, 0);
    CVector pr = R.shoulderR >= 0 ? nodes[R.shoulderR]->Pivot : vmake(0, 0, 0);
    // The larger horizontal part of the line between the shoulders gives lat, the axis the limbs
    // swing about; fwd is the other one. S reverses the angles when the left shoulder lies on the
    // negative side: left at x = -2 and right at x = 2 give d.x = -4, lat = x and S = -1. Without
    // shoulders d is zero, so lat is z and both signs are 1.
    CVector d = vsub(pl, pr);
    const bool xLateral = f_abs(d.x) > f_abs(d.z);
    const int lat = xLateral ? 0 : 2, fwd = xLateral ? 2 : 0;
    const float S = (xLateral ? d.x : d.z) < 0 ? -1.0f : 1.0f;
    const float m = (xLateral ? d.z : d.x) < 0 ? -1.0f : 1.0f;
    float ymin = 1e7f, ymax = -1e7f;
    for (CNode* node : nodes)
        if (node) {
            ymin = fminf(ymin, node->Pivot.y);
            ymax = fmaxf(ymax, node->Pivot.y);
        }
    const float H = ymax - ymin;
    // A flat tree has no height to scale the stride by: no swing.
    const float alpha = H > 0 ? atanf(steplen / H) : 0.0f;
    // The stride angle in degrees: a step as long as the tree is high gives A = 45.
    const float A = 57.295776f * alpha;
    const float b = bassin, g = gap;
    Writer w{nodes};

    if (mode == 4) {
        static const float ROWS[8][6] = {
            {0.4f, 0.3f, 0, 0, 0.6f, 0},         {0.4f, 0, 0, -0.05f, 0.6f, 0},
            {-0.5f, -0.4f, 0.1f, 0, -0.65f, 0},  {-0.5f, 0, 0.1f, 0, -0.65f, 0},
            {-0.45f, 0, 0.5f, 0.9f, 0.3f, 0},    {-0.45f, 0.3f, 0.5f, 0.9f, 0.3f, 0},
            {-0.2f, -0.13f, 0, 0, -0.25f, 0},    {0.4f, 0, -0.4f, -0.4f, 0.4f, 0}};
        const int rowNode[7] = {R.hipL, R.hipR, kneeL, kneeR, R.shoulderL, R.shoulderR, R.root};
        const float foot0 = R.footL >= 0 ? hauteur_y(tree, R.footL, key) : 0.0f;
        const float W = H > 0 ? steplen / H * -260.0f * S : 0.0f;
        for (int j = 0; j < n; j++) {
            float r = (float)j / (float)n;
            int k = key + j;
            float x = 5 * r;
            // r stays below 1, so i is at most 4 and i + 1 stays inside the row. With n = 10 and j
            // = 3, x is 1.5 and row 0 gives the value halfway between 0.3 and 0, that is 0.15 W.
            int i = (int)floorf(x);
            float t = x - (float)i;
            for (int row = 0; row < 8; row++) {
                float v = (ROWS[row][i] + (ROWS[row][i + 1] - ROWS[row][i]) * t) * W;
                if (row < 7) {
                    w.set(rowNode[row], k, lat, v);
                } else {
                    w.set(R.footL, k, lat, v);
                    w.set(R.footR, k, lat, v);
                }
            }
            w.set(elbowL, k, lat, 0.2f * W);
            w.set(elbowR, k, lat, 0.2f * W);
            // The arc takes the first two thirds of the slots: the offset is -steplen at r = 1/3
            // and 0 from r = 2/3 on.
            float u = fminf(1.5f * r, 1.0f);
            float rise = sinf(-3.1415927f * u) * steplen;
            // Must follow the angle writes: hauteur_y reads slot k with its new bends, and the
            // difference cancels their effect on the left foot's height. foot0 was read before the
            // loop because j = 0 already overwrites slot key.
            if (R.footL >= 0) rise += foot0 - hauteur_y(tree, R.footL, k);
            if (R.root >= 0) nodes[R.root]->KeyTranslation[k].y += rise;
        }
        return 1;
    }

    // Per mode: bob (c, e), hips h, knees, feet f, shoulders u, elbows e and w.
    struct Mode {
        float bobC, bobE, hip, knee, foot, shoulder, elbow, elbowW;
    };
    static const Mode MODES[4] = {
        {0.125f, 1.0f, 1.0f, 1.6f, 0.6f, 0.6f, 1.2f, -1.7f},    // 0 biped walk
        {0.075f, 0.3f, 0.3f, 0.48f, 0.3f, 0.18f, 0.36f, 1.7f},  // 1 quadruped walk
        {0.35f, 0.7f, 0.5f, 0.0f, 0.9f, 0.0f, 0.48f, 1.7f},     // 2 quadruped run
        {0.225f, 2.0f, 2.0f, 4.4f, 2.2f, 2.2f, 4.4f, -0.7f},    // 3 biped run
    };
    const Mode& M = MODES[mode];
    const float B = H * M.bobC * sinf(M.bobE * alpha);
    for (int j = 0; j < n; j++) {
        const float r = (float)j / (float)n;
        const float s = sinf((float)j * 3.1415927f / (float)n);
        // k runs through the first half of the cycle and k2 through the second. Ramps in 1 - 2r
        // join up between the halves: with n = 4 the left hip takes h times 1, 0.5, 0, -0.5, then
        // -1, -0.5, 0, 0.5, and the next cycle starts at 1 again.
        const int k = key + j, k2 = key + n + j;
        if (R.root >= 0) {
            // Subtracted from the translation the slots already hold, whereas the angles are
            // replaced. s is 0 at the start of each half and 1 at its middle, so the offset is
            // full at the ends of the hips' swing and gone at mid swing.
            nodes[R.root]->KeyTranslation[k].y -= (1 - s) * B;
            nodes[R.root]->KeyTranslation[k2].y -= (1 - s) * B;
        }
        if (mode == 2) {
            w.pair(R.root, k, k2, lat, -0.35f * A * r, 0.35f * A * r);
            w.pair(R.pelvis, k, k2, fwd, (r - 0.5f) * b * S, (0.5f - r) * b * S);
        } else {
            w.pair(R.pelvis, k, k2, fwd, (2 * r - 1) * b * S, (1 - 2 * r) * b * S);
        }
        w.pair(R.spine, k, k2, fwd, (1.05f - 2.1f * r) * b * S, (2.1f * r - 1.05f) * b * S);
        const float h = M.hip * A;
        w.pair(R.hipL, k, k2, lat, (1 - 2 * r) * h * S, (2 * r - 1) * h * S);
        if (mode == 2) w.pair(R.hipR, k, k2, lat, (1 - 2 * r) * 0.9f * A * S, (2 * r - 1) * 0.9f * A * S);
        else w.pair(R.hipR, k, k2, lat, (2 * r - 1) * h * S, (1 - 2 * r) * h * S);
        const float sway = (s - 1) * m * g * S;
        w.pair(R.hipL, k, k2, fwd, sway, sway);
        w.pair(R.hipR, k, k2, fwd, mode == 2 ? sway : -sway, mode == 2 ? sway : -sway);
        if (mode != 2) {
            // Each knee bends in one half only, from 0 to its peak and back; its slots in the
            // other half keep what they held. In mode 0 with A = 45 the peak is 1.6 x 45 = 72
            // degrees.
            w.set(kneeL, k, lat, s * M.knee * A * S);
            w.set(kneeR, k2, lat, s * M.knee * A * S);
        }
        const float f = M.foot * A;
        for (int foot : {R.footL, R.footR}) {
            if (mode == 0 || mode == 3) w.pair(foot, k, k2, lat, f * r * S, f * (1 - r) * S);
            else w.pair(foot, k, k2, lat, -f * r * S, f * (r - 1) * S);
        }
        if (mode == 2) {
            w.pair(R.shoulderR, k, k2, lat, (2 * r - 1) * 0.24f * A * S, (1 - 2 * r) * 0.24f * A * S);
            w.pair(R.shoulderL, k, k2, lat, (2 * r - 1) * 0.35f * A * S, (1 - 2 * r) * 0.35f * A * S);
        } else {
            // Each arm swings with the opposite leg: the right shoulder takes the left hip's
            // signs.
            const float u = M.shoulder * A;
            w.pair(R.shoulderR, k, k2, lat, (1 - 2 * r) * u * S, (2 * r - 1) * u * S);
            w.pair(R.shoulderL, k, k2, lat, (2 * r - 1) * u * S, (1 - 2 * r) * u * S);
        }
        const float e = M.elbow * A, ew = M.elbowW * S;
        if (mode == 1) {
            w.pair(elbowR, k, k2, lat, e * (1 - r) * ew, e * r * ew);
            w.pair(elbowL, k, k2, lat, e * r * ew, e * (1 - r) * ew);
        } else {
            w.pair(elbowR, k, k2, lat, e * r * ew, e * (1 - r) * ew);
            if (mode == 2) w.pair(elbowL, k, k2, lat, 0.7f * A * r * ew, 0.7f * A * (1 - r) * ew);
            else w.pair(elbowL, k, k2, lat, e * (1 - r) * ew, e * r * ew);
        }
        if (mode == 1) {
            for (int hand : {R.handL, R.handR}) w.pair(hand, k, k2, lat, 0.3f * A * r * S, 0.3f * A * (1 - r) * S);
        } else if (mode == 2) {
            w.pair(R.handR, k, k2, lat, 0.4f * A * r * S, 0.4f * A * (1 - r) * S);
            w.pair(R.handL, k, k2, lat, 0.5f * A * r * S, 0.5f * A * (1 - r) * S);
        }
        if (mode == 3 && xLateral) {
            // Uses the x angle written just above, so it must stay after the elbow writes. It
            // applies when lat is x, since only then does x hold the bend.
            for (int kk : {k, k2}) {
                CVector& er = nodes[elbowR]->KeyEuler[kk];
                er.y -= er.x;
                CVector& el = nodes[elbowL]->KeyEuler[kk];
                el.y += el.x;
            }
        }
    }
    // Shifts the start of the cycle without changing its poses: after three turns slot key holds
    // what was computed for key + 3. cycletree moves the keys of every node, including those that
    // got none here.
    const int cycles = mode == 0 || mode == 2 ? 1 : (mode == 3 ? 3 : 0);
    for (int c = 0; c < cycles; c++) cycletree(tree, key, 2 * n);
    return 1;
}
