// Strict reduction of a node skeleton to a node budget, in four phases of increasing
// aggressiveness, each removing the node whose loss changes the skeleton least; every skinned
// vertex stays bound to a node that survives.
#include "animation/skinning.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <vector>

namespace {

float Dist(const CNode* a, const CNode* b) { return vsub(a->Pivot, b->Pivot).Norme(); }

CVector Unit(const CVector& v) {
    CVector u = v;
    u.Normalise();
    return u;
}

void WalkFrom(CNode* root) {
    REC_NB_NODES = 0;
    nodingSkinNode(root);
}

// Searches the current walk list instead of trusting Father, so REC_NODES must be fresh. Null for
// the root or an unlisted node; if several nodes hold it as a child, the last one listed wins.
CNode* ParentIn(CNode* node) {
    CNode* found = nullptr;
    for (int i = 0; i < REC_NB_NODES; i++)
        if (REC_NODES[i]->IndexNode(node) >= 0) found = REC_NODES[i];
    return found;
}

int SubtreeSize(CNode* node) {
    // NEXTS works on global counters, so both are reset before each count.
    N_NODENEXTS = 0;
    NODENEXTS_DEPTH = 0;
    NEXTS(0, node);
    return N_NODENEXTS;
}

// Removes node r (not the root): its references go to `into`; `replacement` (one of r's children,
// or null) takes r's slot in its parent, else the parent's last child fills it; r's other
// children stay in the tree under the parent. False when the parent would get more than 128.
bool Remove(CObject3D* obj, CNode* r, CNode* into, CNode* replacement) {
    CNode* parent = ParentIn(r);
    if (!parent) return false;
    // Counts the children the parent would newly receive. The test comes before any change, so a
    // refusal leaves tree and vertices intact. A parent with 128 children can lose a leaf (127),
    // but not a node that hands over 3 children without a replacement (130).
    int others = 0;
    for (int k = 0; k < r->NbSons; k++)
        if (r->Sons[k] != replacement && parent->IndexNode(r->Sons[k]) < 0) others++;
    if (parent->NbSons - (replacement ? 0 : 1) + others > NODE_SONS) return false;
    // The references must move while r still exists, since its id is needed to find them.
    ReplaceIndexC(obj, r->Id, into->Id);
    int slot = parent->IndexNode(r);
    if (replacement) {
        parent->Sons[slot] = replacement;
        replacement->Father = parent;
    } else {
        parent->Del(r);
    }
    for (int k = 0; k < r->NbSons; k++) {
        CNode* c = r->Sons[k];
        // The replacement already has its slot, and a link back to the parent would make it its
        // own child.
        if (c == replacement || c == parent) continue;
        if (parent->Add(c)) c->Father = parent;
    }
    // REC_NODES still contains the freed pointer, so callers must walk again before they use the
    // list.
    delete r;
    return true;
}

}  // namespace

int ReduceTreeStrict(CObject3D* obj, CNode* root, int count) {
    WalkFrom(root);
    // A full list may have been cut short, so it counts as too large and nothing is removed. A
    // single node is only renumbered.
    if (REC_NB_NODES >= WALK_NODES || REC_NB_NODES <= 1) {
        if (REC_NB_NODES > 0 && REC_NB_NODES < WALK_NODES) {
            for (int i = 0; i < REC_NB_NODES; i++) {
                REC_NODES[i]->Id = i;
                REC_NODES[i]->Flag = 0;
            }
        }
        return REC_NB_NODES;
    }
    // The later phases stop once fewer than count nodes remain, so a negative count asks for at
    // least one removal, and a count of 20 ends at 19 if candidates suffice.
    if (count < 0) count = REC_NB_NODES;
    float Lmax = 0;
    CVector mn = vmake(1e7f, 1e7f, 1e7f), mx = vmake(-1e7f, -1e7f, -1e7f);
    for (int i = 0; i < REC_NB_NODES; i++) {
        CNode* n = REC_NODES[i];
        for (int k = 0; k < n->NbSons; k++) Lmax = fmaxf(Lmax, Dist(n, n->Sons[k]));
        mn.Init(fminf(mn.x, n->Pivot.x), fminf(mn.y, n->Pivot.y), fminf(mn.z, n->Pivot.z));
        mx.Init(fmaxf(mx.x, n->Pivot.x), fmaxf(mx.y, n->Pivot.y), fmaxf(mx.z, n->Pivot.z));
    }
    // Half the largest extent of the pivots. Like Lmax it is measured once, before any removal, so
    // the thresholds do not drift as the skeleton shrinks.
    const float h = fmaxf(fmaxf(mx.x - mn.x, mx.y - mn.y), mx.z - mn.z) / 2;

    // 1. Stubs beside a chain.
    for (bool again = true; again;) {
        again = false;
        WalkFrom(root);
        // Entry 0 is the root, which is never removed. This phase does not look at count.
        for (int i = 1; i < REC_NB_NODES && !again; i++) {
            if (REC_NODES[i]->NbSons != 0) continue;
            CNode* p = ParentIn(REC_NODES[i]);
            if (!p || p->NbSons < 2) continue;
            int single = 0, more = 0;
            for (int k = 0; k < p->NbSons; k++) {
                if (p->Sons[k]->NbSons == 1) single++;
                if (p->Sons[k]->NbSons > 1) more++;
            }
            // Exactly one child must lead on through a single son and all others must be leaves. A
            // parent with one chain and two leaves keeps the chain and takes over the vertices of
            // both leaves.
            if (single != 1 || more != 0) continue;
            // Collected first because Remove changes the parent's child array.
            std::vector<CNode*> leaves;
            for (int k = 0; k < p->NbSons; k++)
                if (p->Sons[k]->NbSons == 0) leaves.push_back(p->Sons[k]);
            // Each removal frees a node the walk listed: walk again before the next one.
            for (CNode* leaf : leaves) {
                again = Remove(obj, leaf, p, nullptr) || again;
                WalkFrom(root);
            }
            // Ends the phase when all removals were refused; after a success the search restarts
            // on the new list.
            if (!again) break;
        }
    }

    // 2. A short bone in a straight chain.
    for (;;) {
        WalkFrom(root);
        if (REC_NB_NODES < count) break;
        CNode *best = nullptr, *bestParent = nullptr;
        float bestD = 0;
        for (int i = 1; i < REC_NB_NODES; i++) {
            CNode* s = REC_NODES[i];
            CNode* p = ParentIn(s);
            // Parent, node and child must form an unbranched run, so the child can take the node's
            // slot without other links changing.
            if (!p || p->NbSons != 1 || s->NbSons != 1) continue;
            CNode* c = s->Sons[0];
            if (c->NbSons > 1) continue;
            float d = Dist(s, p);
            // The limit is a seventh of h: with a largest extent of 14, h is 7 and only bones
            // shorter than 1 qualify. Written as negated tests, the conditions also reject a NaN
            // distance.
            if (!(d < h * 0.14285715f) || !(d < 10000)) continue;
            // The dot product of unit vectors is the cosine of the bend, so more than about 37
            // degrees disqualifies the node.
            if (Unit(vsub(s->Pivot, p->Pivot)).dot(Unit(vsub(c->Pivot, s->Pivot))) <= 0.8f) continue;
            // If the child is the tip of the chain, the bone must also be shorter than the two
            // SizeIndex values together.
            if (c->NbSons == 0 && !(d < SizeIndex(obj, s->Id) + SizeIndex(obj, c->Id))) continue;
            if (!best || d < bestD) {
                best = s;
                bestParent = p;
                bestD = d;
            }
        }
        // A refused removal has to end the loop, since the next round would choose the same node
        // again.
        if (!best || !Remove(obj, best, bestParent, best->Sons[0])) break;
    }

    // 3. A node at almost the place of its parent.
    for (;;) {
        WalkFrom(root);
        if (REC_NB_NODES < count) break;
        CNode *best = nullptr, *bestParent = nullptr;
        float bestD = 0;
        for (int i = 1; i < REC_NB_NODES; i++) {
            CNode* r = REC_NODES[i];
            CNode* p = ParentIn(r);
            if (!p || r->NbSons < 1) continue;
            float d = Dist(r, p);
            // With a longest bone of 50 the limit is 0.05. If all bones have length zero the limit
            // is 0 and nothing qualifies.
            if (!(d < 0.001f * Lmax) || !(d < 10000)) continue;
            if (!best || d < bestD) {
                best = r;
                bestParent = p;
                bestD = d;
            }
        }
        // The first child takes the slot and Remove hands any others to the parent, so branching
        // nodes can go here too.
        if (!best || !Remove(obj, best, bestParent, best->Sons[0])) break;
    }

    // 4. The cheapest removal by length or by skin size.
    for (;;) {
        WalkFrom(root);
        if (REC_NB_NODES < count) break;
        float m = 1000000;
        for (int i = 0; i < REC_NB_NODES; i++)
            for (int k = 0; k < REC_NODES[i]->NbSons; k++) m = fminf(m, Dist(REC_NODES[i], REC_NODES[i]->Sons[k]));
        float bestScore = 1000000;
        CNode *victim = nullptr, *into = nullptr, *replacement = nullptr;
        // A bone of length zero makes m 0; no victim is then chosen and the phase ends.
        if (m > 0) {
            for (int i = 1; i < REC_NB_NODES; i++) {
                CNode* l = REC_NODES[i];
                CNode* s = ParentIn(l);
                if (!s) continue;
                if (l->NbSons == 1) {
                    CNode* c = l->Sons[0];
                    // Halving favours nodes inside a chain: one with a child bone of length 4
                    // scores 2 and goes before a leaf 3 away from its parent.
                    float f = (s->NbSons == 1 && c->NbSons == 1) ? 0.5f : 1.0f;
                    float score = Dist(c, l) * f;
                    if (score < bestScore &&
                        Unit(vsub(l->Pivot, s->Pivot)).dot(Unit(vsub(c->Pivot, l->Pivot))) > 0.9f) {
                        bestScore = score;
                        victim = l;
                        into = s;
                        replacement = c;
                    } else if (SubtreeSize(c) < 3 && Dist(l, s) < bestScore) {
                        bestScore = Dist(l, s);
                        victim = l;
                        into = s;
                        replacement = c;
                    }
                } else if (l->NbSons == 0 && Dist(l, s) < bestScore) {
                    bestScore = Dist(l, s);
                    victim = l;
                    into = s;
                    replacement = nullptr;
                }
            }
            // Leaves below a single-child node compete a second time with twice their SizeIndex,
            // so a long bone can still go. Starting at 0 is right here, as the victim is the child
            // and never the root.
            for (int i = 0; i < REC_NB_NODES; i++) {
                CNode* y = REC_NODES[i];
                if (y->NbSons != 1 || y->Sons[0]->NbSons != 0) continue;
                float score = 2 * SizeIndex(obj, y->Sons[0]->Id);
                if (score < bestScore) {
                    bestScore = score;
                    victim = y->Sons[0];
                    into = y;
                    replacement = nullptr;
                }
            }
        }
        if (!victim || !Remove(obj, victim, into, replacement)) break;
    }

    // 5. Renumbering with the vertex references.
    WalkFrom(root);
    // Maps old ids to list positions and must be complete before the ids are overwritten. It
    // covers every unsigned short; -1 leaves an unknown reference unchanged. Ids 0, 5, 9 become 0,
    // 1, 2, so a vertex reference 9 becomes 2.
    std::vector<int> map(65536, -1);
    for (int i = 0; i < REC_NB_NODES; i++)
        if (REC_NODES[i]->Id >= 0 && REC_NODES[i]->Id < 65536) map[REC_NODES[i]->Id] = i;
    for (int i = 0; i < REC_NB_NODES; i++) {
        REC_NODES[i]->Id = i;
        REC_NODES[i]->Flag = 0;
    }
    for (int v = 0; obj && v < obj->nVertices; v++)
        for (unsigned short& r : obj->Vertices[v].Index)
            if (map[r] >= 0) r = (unsigned short)map[r];
    return REC_NB_NODES;
}

int ReduceTreeStrict(int n, int count) {
    ZOR& z = Scene;
    if (n < 0 || n >= SCENE_OBJECTS || z.NbNodes[n] <= 0 || !z.Nodes[n][0]) return 0;
    CObject3D* obj = z.WorldObjects[n];
    int nodes = ReduceTreeStrict(obj, z.Nodes[n][0], count);
    // With an empty or full list the reduction removed nothing, so the object's node list is left
    // as it was.
    if (nodes <= 0 || nodes >= WALK_NODES) return nodes;
    // All slots are cleared first, because those past the new count would otherwise point to
    // deleted nodes.
    for (int i = 0; i < 1024; i++) z.Nodes[n][i] = nullptr;
    for (int i = 0; i < REC_NB_NODES; i++) z.Nodes[n][i] = REC_NODES[i];
    z.NbNodes[n] = (int16_t)REC_NB_NODES;
    if (obj) obj->Modified = 1;
    return nodes;
}

int ReduceTreeStrict(CObject3D* obj, CTree* tree, int count) {
    if (!tree || !tree->Root) return 0;
    int nodes = ReduceTreeStrict(obj, tree->Root, count);
    // The same refusal as for the node list: the tree is written to only after a complete walk.
    if (nodes <= 0 || nodes >= WALK_NODES) return nodes;
    tree->Root = REC_NODES[0];
    tree->MaxId = -1;
    if (obj) obj->Modified = 1;
    return nodes;
}
