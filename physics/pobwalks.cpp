// Walks of whole oriented-box trees over the leaf tests: inner boxes are culls (the leaf test
// without recording), closing and chained boxes the solid. Node types: 1 tree node, 2 closing box,
// 3 chained box, 4 multi node (its child1 chain holds the boxes, ending with a closing box).
// A missing child link counts as no contact.
#include "physics/physic.h"
#include "physics/spherewalk.h"

#include "mesh/vecops.h"

// Turns over the contacts appended since position `from` of the slot's list: normal negated and
// index naming `other`, so that they belong to the other body of a swapped test.
void CPhysic::TurnOverContacts(int slot, int from, int other)
{
    CList<CContactPoint>& list = Contacts[slot];
    // k is the position in the list, which is walked from its head: with from = 2 and five
    // contacts, those at 2, 3 and 4 are turned. This holds only while new contacts go to the
    // list's end.
    int k = 0;
    for (CElement<CContactPoint>* e = list.first; e; e = e->next, k++) {
        if (k < from) continue;
        e->data.normal.Init(-e->data.normal.x, -e->data.normal.y, -e->data.normal.z);
        e->data.index = other;
    }
}

// Chooses the walk by the types of the two root nodes. Tree nodes and closing boxes share one
// walk, multi nodes have their own, and a root that is a chained box (3) gives no contact. The
// bodies keep their order in every branch, so no contact needs turning over.
int CPhysic::IsPob1CollidingPob2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int depth)
{
    if (!P || !Q) return 0;
    const int p = P->type, q = Q->type;
    if (p == 2 && q == 2) return IsPobClosing1CollidingPobClosing2(a, b, P, Q, record, slot);
    if ((p == 1 || p == 2) && (q == 1 || q == 2)) return IsPobTree1CollidingPobTree2(a, b, P, Q, record, slot, depth);
    if ((p == 1 || p == 2) && q == 4) return IsPobTree1CollidingPobMulti2(a, b, P, Q, record, slot, depth);
    if (p == 4 && (q == 1 || q == 2)) return IsPobMulti1CollidingPobTree2(a, b, P, Q, record, slot, depth);
    if (p == 4 && q == 4) return IsPobMulti1CollidingPobMulti2(a, b, P, Q, record, slot, depth);
    return 0;
}

// Descends both trees together. Two closing boxes are the real test; any other pair is first
// tested without recording, and a miss drops everything under both nodes.
int CPhysic::IsPobTree1CollidingPobTree2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int depth)
{
    if (!P || !Q) return 0;
    if (P->type == 2 && Q->type == 2) return IsPobClosing1CollidingPobClosing2(a, b, P, Q, record, slot);
    if (!IsPobClosing1CollidingPobClosing2(a, b, P, Q, 0, slot)) return 0;
    // The depth's parity takes turns between the trees, but a closing box is never split. At depth
    // 0 a tree node P is split; at depth 1 Q is, unless Q is a closing box, and then P, which
    // cannot be one too since that pair has returned above.
    bool splitP = (depth % 2 == 0) ? P->type != 2 : Q->type == 2;
    int r1, r2;
    if (splitP) {
        // Both halves are walked before the answers are joined: a short-circuit would lose the
        // second one's contacts.
        r1 = IsPobTree1CollidingPobTree2(a, b, P->child1, Q, record, slot, depth + 1);
        r2 = IsPobTree1CollidingPobTree2(a, b, P->child2, Q, record, slot, depth + 1);
    } else {
        r1 = IsPobTree1CollidingPobTree2(a, b, P, Q->child1, record, slot, depth + 1);
        r2 = IsPobTree1CollidingPobTree2(a, b, P, Q->child2, record, slot, depth + 1);
    }
    return (r1 || r2) ? 1 : 0;
}

// Only the tree Q is descended, with P's enclosing box as the cull, until Q is a closing box; then
// the boxes of P's chain are tried. The last parameter is passed on but decides nothing.
int CPhysic::IsPobMulti1CollidingPobTree2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int unused)
{
    if (!P || !Q || P->type != 4) return 0;
    if (Q->type == 1) {
        if (!IsPobClosing1CollidingPobClosing2(a, b, P, Q, 0, slot)) return 0;
        int r1 = IsPobMulti1CollidingPobTree2(a, b, P, Q->child1, record, slot, unused);
        int r2 = IsPobMulti1CollidingPobTree2(a, b, P, Q->child2, record, slot, unused);
        return (r1 || r2) ? 1 : 0;
    }
    // The closing box is tested before it ends the chain. The first box that touches ends the
    // search, so one leaf of Q records contacts with at most one box of the chain.
    if (Q->type == 2)
        for (CPOB* N = P->child1; N; N = N->type == 2 ? nullptr : N->child1) {
            int r = IsPobClosing1CollidingPobClosing2(a, b, N, Q, record, slot);
            if (r) return r;
        }
    return 0;
}

// The mirror of the walk above: P is descended and Q's chain tried at its leaves. a and b keep
// their places in the leaf test, so normals still point from b toward a.
int CPhysic::IsPobTree1CollidingPobMulti2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int unused)
{
    if (!P || !Q || Q->type != 4) return 0;
    if (P->type == 1) {
        if (!IsPobClosing1CollidingPobClosing2(a, b, P, Q, 0, slot)) return 0;
        int r1 = IsPobTree1CollidingPobMulti2(a, b, P->child1, Q, record, slot, unused);
        int r2 = IsPobTree1CollidingPobMulti2(a, b, P->child2, Q, record, slot, unused);
        return (r1 || r2) ? 1 : 0;
    }
    if (P->type == 2)
        for (CPOB* N = Q->child1; N; N = N->type == 2 ? nullptr : N->child1) {
            int r = IsPobClosing1CollidingPobClosing2(a, b, P, N, record, slot);
            if (r) return r;
        }
    return 0;
}

int CPhysic::IsPobMulti1CollidingPobMulti2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int)
{
    if (!P || !Q || P->type != 4 || Q->type != 4) return 0;
    if (!IsPobClosing1CollidingPobClosing2(a, b, P, Q, 0, slot)) return 0;
    // The boxes of one chain against those of the other, up to the first pair that touches; only
    // that pair's contacts are recorded.
    for (CPOB* Np = P->child1; Np; Np = Np->type == 2 ? nullptr : Np->child1)
        for (CPOB* Nq = Q->child1; Nq; Nq = Nq->type == 2 ? nullptr : Nq->child1) {
            int r = IsPobClosing1CollidingPobClosing2(a, b, Np, Nq, record, slot);
            if (r) return r;
        }
    return 0;
}

// The walk against one thing: `leaf(N, record)` is the leaf test of node N. With `turnOver` set
// (a swapped walk), the contacts of every recording leaf test are given to body `other`.
template <class Leaf>
int CPhysic::walkPob(CPOB* N, int record, int slot, Leaf leaf, bool turnOver, int other)
{
    // Multi nodes are peeled off in a loop; each one's box is a cull, and a miss leaves out all
    // that hangs below it.
    while (N && N->type == 4) {
        if (!leaf(N, 0)) return 0;
        N = N->child1;
    }
    if (!N) return 0;
    auto recorded = [&](CPOB* node) {
        // Counted before the leaf test, so that only the contacts it appends are turned over and
        // those already in the slot keep their normals.
        const int from = Contacts[slot].count;
        int r = leaf(node, record);
        if (turnOver && record == 1) TurnOverContacts(slot, from, other);
        return r;
    };
    if (N->type == 2) return recorded(N);
    if (N->type == 3) {
        // The chain goes on whether or not this box touches, so each box of it can add contacts,
        // unlike in the walks of two box trees, which stop a chain at the first hit.
        int e = recorded(N);
        int r = walkPob(N->child1, record, slot, leaf, turnOver, other);
        return (e || r) ? 1 : 0;
    }
    if (!leaf(N, 0)) return 0;
    int r1 = walkPob(N->child1, record, slot, leaf, turnOver, other);
    int r2 = walkPob(N->child2, record, slot, leaf, turnOver, other);
    return (r1 || r2) ? 1 : 0;
}

int CPhysic::IsPob1CollidingCube2(int a, int b, CPOB* P, int record, int slot)
{
    return walkPob(P, record, slot, [&](CPOB* N, int r) { return IsPobClosing1CollidingCube2(a, b, N, r, slot); }, false, 0);
}

int CPhysic::IsPob1CollidingSphere2(int a, int b, CPOB* P, int record, int slot)
{
    return walkPob(P, record, slot, [&](CPOB* N, int r) { return IsPobClosing1CollidingSphere2(a, b, N, r, slot); },
                   false, 0);
}

int CPhysic::IsPOBCollidingFace(int a, CPOB* P, CFace* face, int record, int slot)
{
    return walkPob(P, record, slot, [&](CPOB* N, int r) { return IsPobClosingCollidingFace(a, N, face, r, slot); },
                   false, 0);
}

// Runs the walk with the bodies swapped, as the tree belongs to b. The leaf test then writes index
// a and normals from a toward b; turned over, they carry index b and point from b toward a, as in
// the tests that are not swapped.
int CPhysic::IsCube1CollidingPob2(int a, int b, CPOB* P, int record, int slot)
{
    return walkPob(P, record, slot, [&](CPOB* N, int r) { return IsPobClosing1CollidingCube2(b, a, N, r, slot); }, true,
                   b);
}

int CPhysic::IsSphere1CollidingPob2(int a, int b, CPOB* P, int record, int slot)
{
    return walkPob(P, record, slot, [&](CPOB* N, int r) { return IsPobClosing1CollidingSphere2(b, a, N, r, slot); },
                   true, b);
}

// One box P against the sphere tree of b from node s on. Each sphere's centre is brought from b's
// space into the world before the ball test. Inner spheres are tested with record 0, so they add
// no contact whatever the caller asked.
int CPhysic::IsPobClosing1CollidingSphereTree2(int a, int b, CPOB* P, int s, int record, int slot)
{
    const CPhysicObject* B = Objects[b];
    if (!P) return 0;
    // A lone sphere (level -1) or an ungrouped one (0) is a ball as a leaf of the first pass is.
    return WalkSphereTree(
        B->Tree, s, [&](const CSphereTreeNode& n) { return n.level <= 1; },
        [&](int, const CSphereTreeNode& n) {
            CVector c = vmulPoint(n.pos, B->World);
            return IsPobClosing1CollidingBall2(a, b, P, c, n.radius, record, slot);
        },
        [&](int, const CSphereTreeNode& n) {
            CVector c = vmulPoint(n.pos, B->World);
            return IsPobClosing1CollidingBall2(a, b, P, c, n.radius, 0, slot) != 0;
        });
}

// The enclosing box is tried against the sphere tree first. Then each box of the chain walks the
// spheres again from s, without stopping at a hit, so several boxes may record contacts; the sum
// only tells whether any touched.
int CPhysic::IsPobMulti1CollidingSphereTree2(int a, int b, CPOB* P, int s, int record, int slot)
{
    if (!P || P->type != 4) return 0;
    if (IsPobClosing1CollidingSphereTree2(a, b, P, s, 0, slot) != 1) return 0;
    int sum = 0;
    for (CPOB* N = P->child1; N; N = N->type == 2 ? nullptr : N->child1)
        sum += IsPobClosing1CollidingSphereTree2(a, b, N, s, record, slot);
    return sum > 0 ? 1 : 0;
}

// Only the box tree is descended here; s stays the same, and each box node met walks the spheres
// from there. At a tree node that walk is a cull without recording, at a closing box it is the
// real test.
int CPhysic::IsPobTree1CollidingSphereTree2(int a, int b, CPOB* P, int s, int record, int slot)
{
    if (!P) return 0;
    if (P->type == 2) return IsPobClosing1CollidingSphereTree2(a, b, P, s, record, slot);
    if (IsPobClosing1CollidingSphereTree2(a, b, P, s, 0, slot) != 1) return 0;
    int r1 = IsPobTree1CollidingSphereTree2(a, b, P->child1, s, record, slot);
    int r2 = IsPobTree1CollidingSphereTree2(a, b, P->child2, s, record, slot);
    return (r1 || r2) ? 1 : 0;
}

int CPhysic::IsPob1CollidingSphereTree2(int a, int b, CPOB* P, int s, int record, int slot)
{
    if (!P) return 0;
    switch (P->type) {
    case 2:
        return IsPobClosing1CollidingSphereTree2(a, b, P, s, record, slot);
    case 4:
        return IsPobMulti1CollidingSphereTree2(a, b, P, s, record, slot);
    case 1:
        return IsPobTree1CollidingSphereTree2(a, b, P, s, record, slot);
    default:
        return 0;
    }
}

// The spheres belong to a and the box tree to b, so the walk is called with the bodies swapped and
// its contacts are turned over afterwards, all at once rather than leaf by leaf. The count has to
// be read before the walk.
int CPhysic::IsSphereTree1CollidingPob2(int a, int b, int s, CPOB* P, int record, int slot)
{
    const int from = Contacts[slot].count;
    int r = IsPob1CollidingSphereTree2(b, a, P, s, record, slot);
    if (record == 1 && r == 1) TurnOverContacts(slot, from, b);
    return r;
}
