/*
 * Edits one key slot, or a run of slots, on the nodes of a bone tree, working on the stored keys
 * and leaving the current pose alone. Each edit clamps its slot numbers first and then visits the
 * nodes by id; edits within one tree share a visitor, while the copy between two trees looks up
 * the same id in both. The two rotation folds share one product of quaternion and Euler angles and
 * differ in which half they leave neutral.
 */
#include "animation/bones/keyslots.h"

#include <algorithm>

namespace {

template <class F>
void eachNode(CTree* t, F f) {
    if (!t || !t->Root) return;
    int n = 0;
    t->GetNbEntries(t->Root, &n);
    for (int i = 0; i < n; i++) {
        CNode* node = nullptr;
        t->GetNodeById(t->Root, &node, i);
        if (node) f(node);
    }
}

void copySlot(CNode* d, int a, const CNode* s, int b) {
    d->KeyQuaternion[a] = s->KeyQuaternion[b];
    d->KeyEuler[a] = s->KeyEuler[b];
    d->KeyTranslation[a] = s->KeyTranslation[b];
    d->KeyScale[a] = s->KeyScale[b];
}

void add(CVector& a, const CVector& b) { a.Init(a.x + b.x, a.y + b.y, a.z + b.z); }

// Computes without writing to the node, so a caller can overwrite both halves of the rotation
// afterwards.
CQuaternion withEuler(const CNode* n, int k) {
    CQuaternion e;
    e.Id();
    e.SetEuler(n->KeyEuler[k].x, n->KeyEuler[k].y, n->KeyEuler[k].z);
    CQuaternion q = QuaternionProduct(n->KeyQuaternion[k], e);
    q.Normalise();
    return q;
}

}  // namespace

int ClampKeySlot(int k) { return std::clamp(k, 0, NODE_KEYS - 1); }

void ResetKey(CTree* tree, int k) {
    k = ClampKeySlot(k);
    eachNode(tree, [k](CNode* n) {
        n->KeyQuaternion[k].Id();
        n->KeyEuler[k].Init(0, 0, 0);
        n->KeyTranslation[k].Init(0, 0, 0);
        n->KeyScale[k].Init(1, 1, 1);
    });
}

void CopyKey(CTree* tree, int a, int b) {
    a = ClampKeySlot(a);
    b = ClampKeySlot(b);
    eachNode(tree, [a, b](CNode* n) { copySlot(n, a, n, b); });
}

void CopyKeysLen(CTree* dst, int a, CTree* src, int b, int n) {
    if (!dst || !dst->Root || !src || !src->Root) return;
    a = ClampKeySlot(a);
    b = ClampKeySlot(b);
    // The range that ends first sets the limit: a = 1000 and b = 10 leave min(24, 1014) = 24, so n
    // = 50 copies 24 slots. An n of 0 copies nothing.
    const int fit = std::min(NODE_KEYS - a, NODE_KEYS - b);
    n = n < 0 ? fit : std::min(n, fit);
    int nd = 0, ns = 0;
    dst->GetNbEntries(dst->Root, &nd);
    src->GetNbEntries(src->Root, &ns);
    const int count = std::min(nd, ns);
    for (int i = 0; i < count; i++) {
        CNode *d = nullptr, *s = nullptr;
        dst->GetNodeById(dst->Root, &d, i);
        src->GetNodeById(src->Root, &s, i);
        if (!d || !s) continue;
        // Backwards when the ranges overlap inside one node with the destination after the source.
        if (d == s && a > b)
            for (int j = n - 1; j >= 0; j--) copySlot(d, a + j, s, b + j);
        else
            for (int j = 0; j < n; j++) copySlot(d, a + j, s, b + j);
    }
}

void AddKey(CTree* tree, int a, int b) {
    a = ClampKeySlot(a);
    b = ClampKeySlot(b);
    eachNode(tree, [a, b](CNode* n) {
        // The product is finished before slot a is written, so a == b works too: the rotation is
        // applied twice, and Euler angles and translation are doubled.
        CQuaternion q = QuaternionProduct(n->KeyQuaternion[a], n->KeyQuaternion[b]);
        q.Normalise();
        n->KeyQuaternion[a] = q;
        add(n->KeyEuler[a], n->KeyEuler[b]);
        add(n->KeyTranslation[a], n->KeyTranslation[b]);
    });
}

void QuatsKey(CTree* tree, int k) {
    k = ClampKeySlot(k);
    eachNode(tree, [k](CNode* n) {
        n->KeyQuaternion[k] = withEuler(n, k);
        n->KeyEuler[k].Init(0, 0, 0);
    });
}

void EulersKey(CTree* tree, int k) {
    k = ClampKeySlot(k);
    eachNode(tree, [k](CNode* n) {
        const CQuaternion q = withEuler(n, k);
        float x, y, z;
        q.GetEulersDeg(x, y, z);
        n->KeyEuler[k].Init(x, y, z);
        n->KeyQuaternion[k].Id();
    });
}
