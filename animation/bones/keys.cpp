// Key poses: moving poses between the current pose, the key slots and the backup; interpolation
// and blending of keys with the swinging rotation; Euler and quaternion folds; key centres; the
// current pose made the rest pose.
#include "animation/bones/keys.h"

#include "mesh/vecops.h"

#include <cmath>
#include <vector>

namespace {

bool ValidKey(int k) { return k >= 0 && k < NODE_KEYS; }

CVector Lerp(const CVector& a, const CVector& b, float t) {
    return vmake(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Every node of the tree by id (null for an id without a node).
std::vector<CNode*> NodesById(CTree* tree) {
    // The index in the vector is the node id, so gaps in the ids stay null and callers have to
    // skip them.
    std::vector<CNode*> nodes(tree->NbNodes(), nullptr);
    for (size_t i = 0; i < nodes.size(); i++) tree->GetNodeById(tree->Root, &nodes[i], (int)i);
    return nodes;
}

// The swinging rotation for key a and factor t; a period of 0 counts as 1 (no division by zero).
void Alter(CNode* n, int a, float t) {
    float period = n->AlterationPeriod == 0 ? 1.0f : (float)n->AlterationPeriod;
    // The swing rises from 0 to the amplitude and falls back to 0 within each period. With a = 3,
    // t = 0.5 and a period of 2: 3.5 / 2 = 1.75, phase 0.75, and the sine of 0.75 pi gives about
    // 0.71 of the amplitude.
    float phase = mod1(((float)a + t) / period);
    float s = sinf(phase * 3.1415927f);
    n->Alteration = vscale(n->AlterationAmplitude, s);
}

// M = R(e) x Q(q) on an identity matrix.
CMatrix Rotation(const CVector& e, const CQuaternion& q) {
    CMatrix M;
    M.Id();
    M.RotationDegre(e.x, e.y, e.z);
    M.Mq(q);
    return M;
}

CVector DegreesOf(const CMatrix& M) {
    float x, y, z;
    M.Eulers(&x, &y, &z);
    return vmake(x * 57.295776f, y * 57.295776f, z * 57.295776f);
}

}  // namespace

float mod1(float x) {
    float i = truncf(x);
    return x > 0 ? x - i : x + 1.0f - i;
}

void CNVEulers(const CVector& e, const CQuaternion& q, CVector* out) { *out = DegreesOf(Rotation(e, q)); }

void CNVEulers2(const CMatrix& a, const CMatrix& b, CVector* out) {
    CMatrix inv;
    inv.Inverse4x4(b);
    *out = DegreesOf(inv * a);
}

// One key is held: its values are copied, and t moves nothing but the swing. A node that Enter
// refuses returns 0, and the walk does not go on to its sons.
int CTree::InterpolateKeys(CNode* n, int a, float t) {
    if (!n || !Enter(n)) return 0;
    n->Euler = n->KeyEuler[a];
    n->Translation = n->KeyTranslation[a];
    n->Scale = n->KeyScale[a];
    n->Quaternion = n->KeyQuaternion[a];
    Alter(n, a, t);
    for (int i = 0; i < n->NbSons; i++)
        if (n->Sons[i] && n->Sons[i] != Root) InterpolateKeys(n->Sons[i], a, t);
    return 1;
}

// Euler angles are mixed per component, without taking the shorter way round: 350 to 10 degrees at
// t = 0.5 gives 180. The quaternion goes by Slerp instead.
int CTree::InterpolateKeys(CNode* n, int a, int b, float t) {
    if (!n || !Enter(n)) return 0;
    n->Euler = Lerp(n->KeyEuler[a], n->KeyEuler[b], t);
    n->Translation = Lerp(n->KeyTranslation[a], n->KeyTranslation[b], t);
    n->Scale = Lerp(n->KeyScale[a], n->KeyScale[b], t);
    n->Quaternion.Slerp(&n->KeyQuaternion[a], &n->KeyQuaternion[b], t);
    Alter(n, a, t);
    for (int i = 0; i < n->NbSons; i++)
        if (n->Sons[i] && n->Sons[i] != Root) InterpolateKeys(n->Sons[i], a, b, t);
    return 1;
}

int CTree::InterpolateKeysTwoAnim(CNode* n, int a, int b, float t, int c, int d, float t2, float w) {
    if (!n || !Enter(n)) return 0;
    CVector eA = Lerp(n->KeyEuler[a], n->KeyEuler[b], t), eB = Lerp(n->KeyEuler[c], n->KeyEuler[d], t2);
    CVector tA = Lerp(n->KeyTranslation[a], n->KeyTranslation[b], t);
    CVector tB = Lerp(n->KeyTranslation[c], n->KeyTranslation[d], t2);
    CVector sA = Lerp(n->KeyScale[a], n->KeyScale[b], t), sB = Lerp(n->KeyScale[c], n->KeyScale[d], t2);
    CQuaternion qA, qB;
    qA.Slerp(&n->KeyQuaternion[a], &n->KeyQuaternion[b], t);
    qB.Slerp(&n->KeyQuaternion[c], &n->KeyQuaternion[d], t2);
    n->Euler = Lerp(eA, eB, w);
    n->Translation = Lerp(tA, tB, w);
    n->Scale = Lerp(sA, sB, w);
    n->Quaternion.Slerp(&qA, &qB, w);
    Alter(n, a, t);
    for (int i = 0; i < n->NbSons; i++)
        if (n->Sons[i] && n->Sons[i] != Root) InterpolateKeysTwoAnim(n->Sons[i], a, b, t, c, d, t2, w);
    return 1;
}

int CTree::InterpolateKeys(int a, int b, float t) {
    // Key numbers come from scripts too: a key outside the slots poses nothing.
    if (!ValidKey(a) || !ValidKey(b)) return 0;
    ResetFlags();
    int r = a == b ? InterpolateKeys(Root, a, t) : InterpolateKeys(Root, a, b, t);
    // The request is recorded even when the walk returned 0, while a refused key number leaves the
    // earlier record as it was. LastTwoAnim tells which form ran; LastC, LastD, LastT2 and
    // LastWeight keep their old values here.
    LastA = a;
    LastB = b;
    LastT = t;
    LastTwoAnim = 0;
    return r;
}

int CTree::InterpolateKeysTwoAnim(int a, int b, float t, int c, int d, float t2, float w) {
    // The four keys are checked before anything changes, so one bad number leaves both the pose
    // and the record untouched.
    if (!ValidKey(a) || !ValidKey(b) || !ValidKey(c) || !ValidKey(d)) return 0;
    ResetFlags();
    int r = InterpolateKeysTwoAnim(Root, a, b, t, c, d, t2, w);
    LastA = a;
    LastB = b;
    LastT = t;
    LastC = c;
    LastD = d;
    LastT2 = t2;
    LastWeight = w;
    LastTwoAnim = 1;
    return r;
}

// Besides slot k this clears the current rotation and translation of each node; the current scale
// is left as it is.
void CTree::CleanKey(int k) {
    if (!ValidKey(k)) return;
    for (CNode* n : NodesById(this)) {
        if (!n) continue;
        n->KeyEuler[k] = vmake(0, 0, 0);
        n->KeyTranslation[k] = vmake(0, 0, 0);
        n->KeyScale[k] = vmake(1, 1, 1);
        n->KeyQuaternion[k].Id();
        n->Euler = vmake(0, 0, 0);
        n->Translation = vmake(0, 0, 0);
        n->Quaternion.Id();
    }
}

void CTree::StoreKey(int k) {
    if (!ValidKey(k)) return;
    for (CNode* n : NodesById(this)) {
        if (!n) continue;
        n->KeyEuler[k] = n->Euler;
        n->KeyTranslation[k] = n->Translation;
        n->KeyScale[k] = n->Scale;
        n->KeyQuaternion[k] = n->Quaternion;
    }
}

void CTree::ReadKey(int k) {
    if (!ValidKey(k)) return;
    for (CNode* n : NodesById(this)) {
        if (!n) continue;
        n->Euler = n->KeyEuler[k];
        n->Translation = n->KeyTranslation[k];
        n->Scale = n->KeyScale[k];
        n->Quaternion = n->KeyQuaternion[k];
    }
}

// There is one backup per node, so a second call overwrites the first. The swing is not part of
// it.
void CTree::BackupKey() {
    for (CNode* n : NodesById(this)) {
        if (!n) continue;
        n->BackupEuler = n->Euler;
        n->BackupTranslation = n->Translation;
        n->BackupScale = n->Scale;
        n->BackupQuaternion = n->Quaternion;
    }
}

void CTree::RestoreKey() {
    for (CNode* n : NodesById(this)) {
        if (!n) continue;
        n->Euler = n->BackupEuler;
        n->Translation = n->BackupTranslation;
        n->Scale = n->BackupScale;
        n->Quaternion = n->BackupQuaternion;
    }
}

void CTree::ResetAlteration() {
    for (CNode* n : NodesById(this)) {
        if (!n) continue;
        n->Alteration = vmake(0, 0, 0);
        // Clearing Alteration alone would last until the next interpolation, since Alter computes
        // it again from the amplitude.
        n->AlterationAmplitude = vmake(0, 0, 0);
        n->AlterationPeriod = 1;
    }
}

// The combined rotation moves wholly into the Euler angles, for the current pose and for each
// slot. A quaternion may become the identity only after its fold has read it.
void CTree::Fix2Eulers() {
    for (CNode* n : NodesById(this)) {
        if (!n) continue;
        n->Euler = DegreesOf(Rotation(n->Euler, n->Quaternion));
        n->Quaternion.Id();
        for (int k = 0; k < NODE_KEYS; k++) {
            n->KeyEuler[k] = DegreesOf(Rotation(n->KeyEuler[k], n->KeyQuaternion[k]));
            n->KeyQuaternion[k].Id();
        }
    }
}

// q := q x E (Hamilton, w first) with E the quaternion of the Euler angles, normalised.
static CQuaternion FoldEuler(const CQuaternion& p, const CVector& e) {
    CQuaternion r;
    r.Id();
    r.SetEuler(e.x, e.y, e.z);
    CQuaternion q;
    q.w = p.w * r.w - (p.x * r.x + p.y * r.y + p.z * r.z);
    q.x = p.w * r.x + r.w * p.x + (p.y * r.z - p.z * r.y);
    q.y = p.w * r.y + r.w * p.y + (p.z * r.x - p.x * r.z);
    q.z = p.w * r.z + r.w * p.z + (p.x * r.y - p.y * r.x);
    q.Normalise();
    return q;
}

// The Euler angles are cleared after each fold; left in place, they would turn the node a second
// time on top of the quaternion that now contains them.
void CTree::Fix2Quats() {
    for (CNode* n : NodesById(this)) {
        if (!n) continue;
        n->Quaternion = FoldEuler(n->Quaternion, n->Euler);
        n->Euler = vmake(0, 0, 0);
        for (int k = 0; k < NODE_KEYS; k++) {
            n->KeyQuaternion[k] = FoldEuler(n->KeyQuaternion[k], n->KeyEuler[k]);
            n->KeyEuler[k] = vmake(0, 0, 0);
        }
    }
}

void CTree::Centers() {
    std::vector<CNode*> nodes = NodesById(this);
    for (int k = 0; k < NODE_KEYS; k++) {
        CVector best = vmake(0, 0, 0);
        float bestLen = 0;
        bool any = false;
        for (CNode* n : nodes) {
            if (!n) continue;
            float len = n->KeyTranslation[k].Norme2();
            // The flag any lets the first node in even with a zero translation. After that a
            // strictly greater value is needed, so on a tie the lowest id wins. A tree without
            // nodes gives (0, 0, 0).
            if (!any || len > bestLen) {
                best = n->KeyTranslation[k];
                bestLen = len;
                any = true;
            }
        }
        KeyCentres[k] = best;
    }
}

void CTree::FixThePose() {
    std::vector<CNode*> nodes = NodesById(this);
    const size_t N = nodes.size();
    if (!Palette || N == 0) return;
    // The palette and the current rotations are copied before the loop, because ReadKey overwrites
    // Euler and Quaternion with those of each slot. Palette must hold a matrix for each of the N
    // ids.
    std::vector<CMatrix> palette(Palette, Palette + N);
    std::vector<CVector> euler(N);
    std::vector<CQuaternion> quat(N);
    for (size_t i = 0; i < N; i++)
        if (nodes[i]) {
            euler[i] = nodes[i]->Euler;
            quat[i] = nodes[i]->Quaternion;
        }
    CMatrix id;
    id.Id();
    for (int k = 0; k < NODE_KEYS; k++) {
        ReadKey(k);
        ResetFlags();
        CalcMatrix(id, Root);
        for (size_t i = 0; i < N; i++) {
            CNode* n = nodes[i];
            if (!n) continue;
            CMatrix K = Rotation(n->KeyEuler[k], n->KeyQuaternion[k]);
            CMatrix C = Rotation(euler[i], quat[i]);
            CVector e;
            // The key becomes its rotation relative to the pose: with both about the same single
            // axis, a key of 50 degrees and a pose of 30 leave 20.
            CNVEulers2(K, C, &e);
            n->KeyEuler[k] = e;
            n->KeyQuaternion[k].Id();
        }
    }
    // The pivots move once, by the palette copied at the start, and the current rotation is then
    // zeroed so that it does not act again on pivots that already contain it.
    for (size_t i = 0; i < N; i++) {
        CNode* n = nodes[i];
        if (!n) continue;
        n->Pivot = vmulPoint(n->Pivot, palette[i]);
        n->Euler = vmake(0, 0, 0);
        n->Quaternion.Id();
    }
}
