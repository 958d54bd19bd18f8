// Deformables: the joints of a bone tree, the conversion of world objects and clones into jointed
// sphere bodies, their settings, queries, pushes and deletion.
#include "scriptlib/physics_deformables.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "animation/bones/tree.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "script/runtime_error.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/physics_internal.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_objects.h"

using namespace physicsbuiltins;

// Above 0, JointsNode links the spheres with springs of this stiffness; at 0 or below it uses
// plain joints. convert and makeClone write it before each conversion, -1 meaning no springs.
float JointsNodeSpring = -1.0f;
// Non-zero pins the top of the body in place: JointsNode then ties the children of the highest
// spheres to fixed points.
unsigned char JointsNodeUpFixed = 0;
// Height that separates the top spheres from the rest. y grows downwards here (sphereBodies sets a
// weight of +9.81 per unit of mass), so "top" means a smaller y. Both converters put it back to
// 100000 before UploadAdded, which can only lower it.
float valuemaxJointsNodeUpFixed = 100000.0f;
// Non-zero lets JointsNode hang the joints of a proper tree on one chain; 0 makes it use separate
// base joints with an angle limit instead.
int REAL_LINK_DEFORM = 1;
int LINK_RELAX = 0;
// Result of the last tree check: 1 while no node was found with two different parents. JointsNode
// sets it to 1 before the check, and StoreNodes and TestNode only clear it.
unsigned char PLOUM = 1;
// Nodes of the last checked tree, indexed by node id; ids that the tree doesn't use stay null.
CNode* array_nodes_ploum[TREE_CHECK_NODES];
// The highest id stored, not a count, hence the <= in storedParent's loop.
int n_array_nodes_ploum = 0;
// Given by CloneDeformable to the last base joint of the world once the joints are made, replacing
// what LINK_RELAX set there.
int DEFORMABLE_RELAXATION = 0;

namespace {

CMatrix treeRotation(const CVector& e) {
    CMatrix m;
    m.Id();
    m.RotationDegre(e.x, e.y, e.z);
    return m;
}

// The highest node id reachable from the root plus one (0 for an empty tree).
int nodeCount(CTree* t) {
    if (!t || !t->Root) return 0;
    int count = 0;
    t->GetNbEntries(t->Root, &count);
    return count;
}

// Null when no node carries the id. Ids may have gaps, so callers that loop from 0 to nodeCount
// must test the result.
CNode* nodeById(CTree* t, int id) {
    if (!t || !t->Root || id < 0) return nullptr;
    CNode* n = nullptr;
    t->GetNodeById(t->Root, &n, id);
    return n;
}

// Whether every node reachable from the root has an id the tree check can store.
bool idsStorable(CTree* t, CNode* n, int depth) {
    // A null child fails the check as well, so JointsNode can read a child's BodyOffset without
    // testing the pointer first.
    if (!n || n->Id < 0 || n->Id >= TREE_CHECK_NODES) return false;
    if (depth > TREE_CHECK_NODES) return true;  // a cycle: the walks' visited flags end it
    for (int i = 0; i < n->NbSons && i < NODE_SONS; i++)
        if (n->Sons[i] != t->Root && !idsStorable(t, n->Sons[i], depth + 1)) return false;
    return true;
}

// The first stored node (ascending id) whose children include c.
CNode* storedParent(CNode* c) {
    for (int k = 0; k <= n_array_nodes_ploum && k < TREE_CHECK_NODES; k++) {
        CNode* p = array_nodes_ploum[k];
        if (!p) continue;
        for (int i = 0; i < p->NbSons && i < NODE_SONS; i++)
            if (p->Sons[i] == c) return p;
    }
    return nullptr;
}

// Sphere number = the deformable's first added object + the node's BodyOffset, which UploadAdded
// writes. With base 12 and offset 3 this reads slot 15; an index outside the table gives null.
CPhysicObject* bodyOf(ZOR* z, int base, const CNode* n) {
    const int a = base + n->BodyOffset;
    return a >= 0 && a < SCENE_OBJECTS ? z->AddedPhysicBodies[a] : nullptr;
}

CObject3D* objectOf(ZOR* z, int base, const CNode* n) {
    const int a = base + n->BodyOffset;
    return a >= 0 && a < SCENE_OBJECTS ? z->AddedObjects[a] : nullptr;
}

// Deformable numbers are dense, 0 to DeformableCount - 1, because a deletion moves the later ones
// down.
bool isDeformable(const ZOR* z, int n) { return n >= 0 && n < z->DeformableCount; }

// Added object a out of the scene: the object freed, its buffers released, its body out of the
// environment and freed; every per-object table from a + 1 on moves down one place.
void removeAdded(ZOR* z, int a, int env) {
    if (z->BuildBuffersNow) z->SRCleanWOAdded(a);
    z->CleanAdded(a);
    DeleteSceneMesh(z->AddedObjects[a]);
    if (CPhysicObject*& b = z->AddedPhysicBodies[a]) {
        // Where EnvWorld gives no world, the body is only released. Otherwise the world's step
        // must have finished before a body is taken out of it.
        if (CPhysic* w = EnvWorld(z, env)) {
            WaitEnvPhysic(z, env);
            if (w->IndexProp(b) >= 0) w->delTemporary(b);
        }
        ReleaseEnvBody(z, b);
    }
    const int n = z->NbAddedObjects;
    // Added objects must stay contiguous, since the deformables name their spheres by first and
    // end. With a = 2 and n = 5, slots 3 and 4 move to 2 and 3, and slot 4 is cleared below.
    for (int j = a; j + 1 < n; j++) {
        z->AddedObjects[j] = z->AddedObjects[j + 1];
        z->AddedVB[j] = z->AddedVB[j + 1];
        z->AddedEdgesVB[j] = z->AddedEdgesVB[j + 1];
        z->AddedEditVB[j] = z->AddedEditVB[j + 1];
        z->AddedVisible[j] = z->AddedVisible[j + 1];
        z->AddedAnimated[j] = z->AddedAnimated[j + 1];
        z->AddedCollisionShape[j] = z->AddedCollisionShape[j + 1];
        z->AddedPhysicBodies[j] = z->AddedPhysicBodies[j + 1];
        z->AddedPhysicSlot[j] = z->AddedPhysicSlot[j + 1];
        z->AddedJointChain[j] = z->AddedJointChain[j + 1];
    }
    if (n > 0) {
        // After the move the last slot still holds the same pointers as the one before it;
        // clearing it leaves each object and body with a single slot.
        const int last = n - 1;
        z->AddedObjects[last] = nullptr;
        z->AddedVB[last] = z->AddedEdgesVB[last] = z->AddedEditVB[last] = nullptr;
        // A free slot as an emptied scene holds it (DeformablesStop puts back the run's own).
        z->AddedVisible[last] = z->AddedAnimated[last] = 1;
        z->AddedCollisionShape[last] = 6;
        z->AddedPhysicBodies[last] = nullptr;
        z->AddedPhysicSlot[last] = PHYSIC_NO_ENV;
        z->AddedJointChain[last] = nullptr;
        z->NbAddedObjects = n - 1;
    }
}

// The joint made for one child, by the switches (see JointsNode).
struct JointChoice {
    // Stays null when parent and child both lie in the pinned top zone, or when the world hands
    // back no joint.
    CPhysicJoint* made = nullptr;
    bool threaded = false;
    bool limited = false;
};

}  // namespace

// The table emptied, the merge closed, the objects' chains and the trees' links dropped.
static void resetTable(ZOR& z);

// ---------------------------------------------------------------- the tree check and the joints

void StoreNodes(CTree* tree, CNode* root, CNode* node) {
    // The walk has to start at the root, because that call alone empties the table and the visited
    // flags. It then goes depth first, stores each node under its id and clears PLOUM when a child
    // already has another stored parent.
    if (node == root) {
        tree->ResetFlags();
        n_array_nodes_ploum = 0;
        std::memset(array_nodes_ploum, 0, sizeof array_nodes_ploum);
    }
    if (!node || node->Id < 0 || node->Id >= TREE_CHECK_NODES || tree->Visited[node->Id]) return;
    tree->Visited[node->Id] = 1;
    if (node->Id > n_array_nodes_ploum) n_array_nodes_ploum = node->Id;
    array_nodes_ploum[node->Id] = node;
    for (int i = 0; i < node->NbSons && i < NODE_SONS; i++) {
        CNode* c = node->Sons[i];
        CNode* p = storedParent(c);
        // storedParent returns the parent with the lowest id, so this pass can miss a case. If
        // node 5 and later node 2 both list node 7, the search at node 2 finds node 2 itself;
        // TestNode catches it at node 5, with the table complete.
        if (p && p->Id != node->Id) PLOUM = 0;
        // Going back into the root would count as a new start: table and flags would be emptied
        // and the recursion would never end.
        if (c != root) StoreNodes(tree, root, c);
    }
}

// Second pass of the check: it repeats the parent test against the full table and stores nothing,
// so StoreNodes must have run on the same tree just before.
void TestNode(CTree* tree, CNode* root, CNode* node) {
    if (node == root) tree->ResetFlags();
    if (!node || node->Id < 0 || node->Id >= TREE_CHECK_NODES || tree->Visited[node->Id]) return;
    tree->Visited[node->Id] = 1;
    for (int i = 0; i < node->NbSons && i < NODE_SONS; i++) {
        CNode* c = node->Sons[i];
        CNode* p = storedParent(c);
        if (p && p->Id != node->Id) PLOUM = 0;
        if (c != root) TestNode(tree, root, c);
    }
}

// Tree and root are ignored: the answer comes from the table of the last tree checked. Of several
// parents it gives the one with the lowest id, and null for a node that is nobody's child.
CNode* previousnode(CTree*, CNode*, CNode* node) { return storedParent(node); }

// Takes a point into the local frame of m by multiplying it with the inverse of m.
CVector GetRelativeVector2(int, CVector p, CMatrix m) { return vmulPoint(p, m.Inverse4x4()); }

// Joins each node's sphere to those of its children, depth first. The converters call it on the
// root with no chain; each recursion receives the joint just made for that child, so deeper joints
// can hang on it. Spheres, bodies and BodyOffset must exist already, and base is the number of the
// first sphere.
void JointsNode(int env, CTree* tree, CNode* root, CNode* node, CPhysicJoint* chain, int base) {
    ZOR* z = ActualScene;
    CPhysic* w = EnvWorld(z, env);
    if (!w || !tree || !root || !node) return;
    if (node == root) {
        // Ids index the check's table: a tree holding a larger one gets no joints.
        if (!idsStorable(tree, root, 0)) return;
        PLOUM = 1;
        // The table has to be complete before TestNode reads it.
        StoreNodes(tree, root, root);
        TestNode(tree, root, root);
        // TestNode leaves the nodes marked as visited; without this reset the root would be taken
        // as done just below and no joint would be made.
        tree->ResetFlags();
    }
    // Each node is handled once, which ends the walk on trees with shared children or cycles.
    if (node->Id < 0 || node->Id >= TREE_VISITED || tree->Visited[node->Id]) return;
    tree->Visited[node->Id] = 1;
    if (node->NbSons <= 0) return;
    const bool spring = JointsNodeSpring > 0.0f;
    const bool fixedUp = JointsNodeUpFixed != 0;
    const bool chainMode = PLOUM && REAL_LINK_DEFORM;
    const float k = JointsNodeSpring, t = valuemaxJointsNodeUpFixed;
    // Siblings share J: the first joint made here becomes the chain that the next children are
    // added to.
    CPhysicJoint* J = chain;
    for (int i = 0; i < node->NbSons && i < NODE_SONS; i++) {
        CNode* c = node->Sons[i];
        CObject3D *Op = objectOf(z, base, node), *Oc = objectOf(z, base, c);
        CPhysicObject *Bp = bodyOf(z, base, node), *Bc = bodyOf(z, base, c);
        // A missing sphere or body skips the child together with its whole subtree, as the
        // recursion comes at the end of the loop.
        if (!Op || !Oc || !Bp || !Bc) continue;
        // The point where the two spheres meet: halfway for a spring, otherwise 30% of the way
        // from parent to child. With the parent at y = 0 and the child at y = 10 that is 5 or 3.
        const CVector P = spring ? vscale(vadd(Op->Coo, Oc->Coo), 0.5f)
                                 : vadd(vscale(Op->Coo, 0.7f), vscale(Oc->Coo, 0.3f));
        // Anchors are kept in each body's own frame: world offset from its centre, then the
        // rotation undone. a1 belongs to the child and a2 to the parent, in the order link passes
        // the bodies.
        const CVector a1 = vmulPoint(vsub(P, Oc->Coo), treeRotation(Oc->Rot).Inverse4x4());
        const CVector a2 = vmulPoint(vsub(P, Op->Coo), treeRotation(Op->Rot).Inverse4x4());
        // From the child's centre to the parent's. A pin uses it as the child's anchor, so that
        // anchor starts exactly on the fixed point Op->Coo.
        const CVector d = vsub(Op->Coo, Oc->Coo);
        // With t = -2.9, a parent at -3.0 is top and a child at -2.0 is low, so the child gets
        // pinned. A child at -2.95 is neither low nor pinned, and no joint is made.
        const bool top = Op->Coo.y < t, low = Oc->Coo.y > t;
        // The parameter hides the outer base: here it asks for a new base joint in the world.
        // Passing false needs a non-null J.
        auto link = [&](bool base) -> CPhysicJoint* {
            if (base) return spring ? w->AddBaseJointSpring(Bc, Bp, a1, a2, k) : w->AddBaseJoint(Bc, Bp, a1, a2);
            return spring ? J->AddJointSpring(Bc, Bp, a1, a2, k) : J->AddJoint(Bc, Bp, a1, a2);
        };
        JointChoice r;
        // In chain mode only the first joint becomes a base joint and the rest hang on J. Without
        // pins, a root with children 1 and 2 adds one entry to the world's joint list, however
        // many bones follow.
        if (chainMode) {
            r.threaded = true;
            if (!fixedUp || !top) {
                r.made = link(J == nullptr);
                if (!J) J = r.made;
            } else if (low) {
                r.made = J ? J->Fixe(Op->Coo, Bc, d) : w->AddBaseJointFixed(Op->Coo, Bc, d);
                if (!J) J = r.made;
            }
        } else if (!fixedUp) {
            // Outside chain mode each link is a base joint of its own. The angle limit applies to
            // plain joints only, and only when REAL_LINK_DEFORM is 0, not when the tree check
            // alone ruled out the chain.
            r.made = link(true);
            r.limited = !spring && REAL_LINK_DEFORM == 0;
        } else if (!spring) {
            // A pin holds the child where it meets its top parent, as the chain's pins do: the
            // child's point at offset d is the parent's position, so nothing jumps at the first
            // step (the parent's own body, joined to nothing, stays where it is).
            if (!top) r.made = link(true);
            else if (low) r.made = w->AddBaseJointFixed(Op->Coo, Bc, d);
            r.limited = REAL_LINK_DEFORM == 0;
        } else {
            // Springs with a pinned top still hang on J here, but are not marked as Threaded. If
            // the first child yields no joint, J stays null and the next child starts the chain.
            if (!J) {
                if (!top) r.made = link(true);
                else if (low) r.made = w->AddBaseJointFixed(Op->Coo, Bc, d);
                J = r.made;
            } else {
                if (!top) r.made = link(false);
                else if (low) r.made = J->Fixe(Op->Coo, Bc, d);
            }
            r.limited = REAL_LINK_DEFORM == 0;
        }
        if (r.made) {
            if (r.threaded) r.made->Threaded = true;
            if (r.limited) r.made->AngleLimit = DEFORMABLE_ANGLE_LIMIT;
            if (LINK_RELAX) r.made->RelaxPositions = 1;
        }
        // Stored even when null, so that no joint pointer from an earlier conversion of the same
        // tree remains.
        node->ChildJoint[i] = r.made;
        // With a null joint the child starts a chain of its own. The root is left out because a
        // call on it would run the tree check and the flag reset again in mid-walk.
        if (c != root) JointsNode(env, tree, root, c, node->ChildJoint[i], base);
    }
}

// ---------------------------------------------------------------- conversion

void UploadAdded(int wo, int count, CMatrix world, CMatrix rotation) {
    // Makes one sphere per node id in the free slots from NbAddedObjects on, but doesn't raise
    // that count: the callers do so, and CloneDeformable still reads the old value after the call.
    // The tree's palette must be up to date.
    ZOR* z = ActualScene;
    CTree* tree = z->WorldTrees[wo];
    const int first = z->NbAddedObjects;
    CObject3D* ball = new CObject3D;
    ball->Sphere(SCALE_DEFORM * 0.7f, 4);
    // Longest and shortest distance between a node's pivot and a child's; the start values give
    // way to the first bone measured.
    float L = 0.0f, l = 10000.0f;
    int bones = 0;
    for (int i = 0; i < count; i++) {
        CNode* n = nodeById(tree, i);
        if (!n) continue;
        for (int s = 0; s < n->NbSons && s < NODE_SONS; s++) {
            const float e = vsub(n->Sons[s]->Pivot, n->Pivot).Norme();
            if (e > L) L = e;
            if (e < l) l = e;
            bones++;
        }
    }
    // Half of a mean that leans towards the shortest bone, so that spheres don't swallow short
    // bones. Lengths 4 and 2 give (1.2 + 1.4) * 0.5 = 1.3.
    float s = (0.3f * L + 0.7f * l) * 0.5f;
    // Bones that all have no length (joints at one point, as a glTF skin may place them) would
    // give spheres of no size, bodies without mass that never move: a quarter of the object's
    // own size stands in.
    if (bones > 0 && !(L > 0.0f)) {
        const float R = z->WorldObjects[wo] ? z->WorldObjects[wo]->CalculateRadius() : 0.0f;
        // A radius of 2 gives 0.5; a zero or infinite radius, or a missing object, falls back to
        // 1.
        s = R > 0.0f && std::isfinite(R) ? 0.25f * R : 1.0f;
    }
    CMatrix S;
    S.Id();
    S.Scaling(s, s, s);
    CMatrix none;
    none.Id();
    const CVector eulers = eulersDegrees(rotation);
    for (int i = 0; i < count; i++) {
        CNode* n = nodeById(tree, i);
        // An id without a node still gets a sphere, placed at the object's origin, so that sphere
        // number and node id keep the same offset.
        CObject3D* B = ball->Duplicate2();
        B->Apply(S, none);
        // The pivot goes through its bone's palette entry first, which puts it in the current
        // pose, and then through the world matrix.
        const CVector p = n ? vmulPoint(n->Pivot, tree->Palette[i]) : vec(0, 0, 0);
        B->Rot = eulers;
        B->Coo = vmulPoint(p, world);
        // Keeps the smallest y, the highest sphere, as the base of the pin threshold.
        if (JointsNodeUpFixed && B->Coo.y < valuemaxJointsNodeUpFixed) valuemaxJointsNodeUpFixed = B->Coo.y;
        // Links node and sphere; bodyOf, objectOf and cloneMapping all find the body through it.
        if (n) n->BodyOffset = i;
        B->CalculateNormals(-1);
        // The rotation is worked into the sphere's vertices and Rot is then cleared, so the object
        // starts unrotated. R has to be built before Rot is zeroed.
        CMatrix R = treeRotation(B->Rot);
        B->Apply(R, R);
        B->Rot = vec(0, 0, 0);
        z->AddedObjects[first + i] = B;
    }
    DeleteSceneMesh(ball);
}

namespace {

// The spheres' bodies, from added object first on: made in env and given the deformable's
// settings.
void sphereBodies(ZOR* z, int env, int first, int count, bool visible) {
    for (int i = 0; i < count; i++) {
        const int a = first + i;
        z->AddedVisible[a] = visible ? 1 : 0;
        z->AddedAnimated[a] = 0;
        z->AddedCollisionShape[a] = (unsigned char)(MESH_STYLE_DEFORMABLE & 0xff);
        z->AddedJointChain[a] = nullptr;
        if (z->BuildBuffersNow) z->CreateVertexBufferAdded(a);
        addaddedtoenv(z, env, a);
        CPhysicObject* b = z->AddedPhysicBodies[a];
        // Without a body the sphere stays a plain mesh, and JointsNode makes no joint to it.
        if (!b) continue;
        b->LinkFriction = JointsNodeUpFixed ? DEFORMABLE_FRICTION_FIXED : DEFORMABLE_FRICTION;
        // All spheres of one deformable share the number of their first sphere as group.
        b->Group = first;
        b->Jointed = true;
        b->LinkCollision = BOOLEAN_LINKED_COLLISION;
        // Dynamic from the start, under its weight, with a few sub-steps before it may rest.
        b->Sleeping = false;
        // Weight as a force along +y, which is down: a mass of 2 gives 19.62. It acts at the
        // body's own position.
        b->Force = vec(0, b->Mass * 9.81f, 0);
        b->PushPoint = b->Position;
        b->AwakeCount = STATIC_METHOD_VALUE + 10;
    }
}

// The checks before any change of a conversion: the world, the tree and room for count spheres.
bool roomFor(ZOR* z, int env, CTree* tree, int count) {
    // Reads only, so a refusal leaves scene and tree untouched. A count that exactly fills the
    // added-object table still passes.
    return EnvWorld(z, env) && tree && tree->Root && tree->Palette && z->DeformableCount < SCENE_DEFORMABLES &&
           count <= TREE_CHECK_NODES && z->NbAddedObjects + count <= SCENE_OBJECTS;
}

}  // namespace

// Turns a world object into a deformable: a sphere per bone, bodies in environment env, then
// joints. Gives the deformable's number, -1 when refused, and 0 when the tree already carries one.
// The mode is only stored.
int GenerateDeformableFrom(int env, int wo, int mode) {
    ZOR* z = ActualScene;
    if (!isWorld(z, wo)) return -1;
    CTree* tree = z->WorldTrees[wo];
    if (tree && tree->DeformableBase >= 0) return 0;
    const int count = nodeCount(tree);
    if (!roomFor(z, env, tree, count)) return -1;
    WaitEnvPhysic(z, env);
    CObject3D* O = z->WorldObjects[wo];
    CMatrix world = treeRotation(O->Rot);
    // Copied before the position goes in: UploadAdded takes the spheres' angles from this pure
    // rotation.
    const CMatrix rotation = world;
    world.m[3][0] += O->Coo.x;
    world.m[3][1] += O->Coo.y;
    world.m[3][2] += O->Coo.z;
    // UploadAdded places the spheres through this palette, so it must be computed first.
    tree->MatrixPalette();
    const int first = z->NbAddedObjects;
    tree->DeformableBase = first;
    if (count > 0) {
        CPhysic* w = EnvWorld(z, env);
        valuemaxJointsNodeUpFixed = 100000.0f;
        UploadAdded(wo, count, world, rotation);
        // The small margin makes the highest sphere itself pass the strict "y < threshold" test: a
        // smallest y of -3.0 gives -2.9.
        valuemaxJointsNodeUpFixed += 0.1f;
        const int d = z->DeformableCount;
        // The spheres count as added objects while their bodies and joints are made.
        z->NbAddedObjects = first + count;
        sphereBodies(z, env, first, count, false);
        z->DeformableAdded[d] = {first, first + count};
        z->WODeformable[wo] = d;
        z->DeformableEnv[d] = env;
        z->DeformableWO[d] = wo;
        // first and end bracket the base joints that JointsNode adds, end being one past the last.
        // Joints hanging on a chain are reached through its head and aren't counted.
        z->DeformableJoints[d].first = w->nJoints;
        JointsNode(env, tree, tree->Root, tree->Root, nullptr, first);
        z->DeformableJoints[d].end = w->nJoints;
        z->DeformableEulers[d] = O->Rot;
        z->DeformableMode[d] = mode;
        z->DeformableCount = d + 1;
    }
    ScriptBoxRefresh(-1);
    return z->DeformableCount - 1;
}

// Like GenerateDeformableFrom, but for a clone: the spheres follow the clone's position, rotation
// and scale, start visible, and drive a bone palette owned by the clone. It refuses a clone whose
// PivotMode isn't 0, an object with keys and a tree without nodes.
int CloneDeformable(int clone, int wo, int env, int mode) {
    ZOR* z = ActualScene;
    if (clone < 0 || clone >= SCENE_CLONES || !isWorld(z, wo)) return -1;
    InfoClone& c = z->Clones[clone];
    CTree* tree = z->WorldTrees[wo];
    if (z->WorldObjects[wo]->nKeys != 0 || c.PivotMode != 0) return -1;
    const int n = nodeCount(tree);
    // Refused before any change: no world, no tree, no node, or no room for the bones.
    if (n <= 0 || !roomFor(z, env, tree, n)) return -1;
    WaitEnvPhysic(z, env);
    c.PivotMode = 1;
    c.ShaderNumber = -1;
    CMatrix R;
    R.Id();
    R.Scaling(c.Scale);
    R.RotationDegre(c.Rotation);
    // P is R plus the clone's position. UploadAdded needs both: P to place the spheres, R for
    // their angles.
    CMatrix P = R;
    P.Translation(c.Position);
    if (isWorld(z, c.WO) && z->WorldTrees[c.WO]) {
        CTree* own = z->WorldTrees[c.WO];
        // The clone's pose between its two keys is worked out first, so that the palette holds it
        // when the spheres are placed.
        own->InterpolateKeys(c.Key1, c.Key2, c.T1);
        own->MatrixPalette();
    }
    delete[] c.Pivots;
    // One matrix per node id, owned by the clone; the previous array is freed just above.
    c.Pivots = new CMatrix[(size_t)n];
    for (int k = 0; k < n; k++) c.Pivots[k] = tree->Palette[k];
    valuemaxJointsNodeUpFixed = 100000.0f;
    UploadAdded(wo, n, P, R);
    valuemaxJointsNodeUpFixed += 0.1f;
    const int first = z->NbAddedObjects;
    const int d = z->DeformableCount;
    // Entry 0 holds the clone's first sphere and entry 1, set below, its deformable number. The
    // mapping, the queries and the deletion rely on both.
    c.DeformableData[0] = (int16_t)first;
    z->NbAddedObjects = first + n;
    sphereBodies(z, env, first, n, true);
    CPhysic* w = EnvWorld(z, env);
    z->DeformableAdded[d] = {first, first + n};
    z->WODeformable[wo] = d;
    z->DeformableEnv[d] = env;
    z->DeformableWO[d] = wo;
    z->DeformableJoints[d].first = w->nJoints;
    JointsNode(env, tree, tree->Root, tree->Root, nullptr, first);
    if (w->nJoints > 0 && w->Joints[w->nJoints - 1]) w->Joints[w->nJoints - 1]->RelaxPositions = DEFORMABLE_RELAXATION;
    z->DeformableJoints[d].end = w->nJoints;
    z->DeformableMode[d] = mode;
    z->DeformableEulers[d] = vec(0, 0, 0);
    c.DeformableData[1] = (int16_t)d;
    z->DeformableCount = d + 1;
    ScriptBoxRefresh(-1);
    CMatrix id;
    id.Id();
    // Fills the clone's matrices from the new bodies at once. It needs entry 0 of DeformableData
    // and the bodies in place.
    recursCloneMappingTree(clone, tree, tree->Root, id, mode);
    return d;
}

namespace {

// Writes the matrix of one node and then goes down to its children; the visited flags stop it at a
// node already done. The caller resets them.
void cloneMapping(InfoClone& c, CTree* tree, CNode* node, int count) {
    ZOR* z = ActualScene;
    if (node->Id < 0 || node->Id >= TREE_VISITED || tree->Visited[node->Id]) return;
    tree->Visited[node->Id] = 1;
    const int b = c.DeformableData[0] + node->BodyOffset;
    CPhysicObject* B = node->BodyOffset >= 0 && b >= 0 && b < SCENE_OBJECTS ? z->AddedPhysicBodies[b] : nullptr;
    if (B && node->Id < count) {
        // Applied left to right: the pivot moves to the origin, the clone's rotation is applied,
        // then the body's own matrix. The rotation is needed here because the spheres' bodies
        // start unrotated.
        CMatrix T;
        T.Id();
        T.Translation(-node->Pivot.x, -node->Pivot.y, -node->Pivot.z);
        c.Pivots[node->Id] = T * treeRotation(c.Rotation) * B->ActualMatrix();
    }
    for (int i = 0; i < node->NbSons && i < NODE_SONS; i++)
        if (node->Sons[i]) cloneMapping(c, tree, node->Sons[i], count);
}

}  // namespace

// Refreshes a clone's bone matrices from its bodies. The last two arguments are not used, and a
// clone without a palette is left alone.
void recursCloneMappingTree(int clone, CTree* tree, CNode* node, CMatrix, int) {
    ZOR* z = ActualScene;
    if (!tree || !node || clone < 0 || clone >= SCENE_CLONES) return;
    InfoClone& c = z->Clones[clone];
    if (!c.Pivots) return;
    // The palette holds the entries CloneDeformable made: one per id of the tree then.
    const int count = nodeCount(tree);
    // Only a call on the root clears the flags; one on an inner node goes by the marks already
    // set.
    if (node == tree->Root) tree->ResetFlags();
    cloneMapping(c, tree, node, count);
}

// ---------------------------------------------------------------- chains

void FreePhysicJoint(CPhysicJoint* j) {
    // Frees one record and its two row arrays and does not follow Next, so callers must read Next
    // first.
    if (!j) return;
    delete[] j->RowStart;
    delete[] j->RowCount;
    delete j;
}

// Takes an entry out of the world's joint list without freeing it. Later base joints drop by one
// number, so callers must also correct the deformables' joint ranges.
void RemoveBaseJoint(CPhysic* w, int i) {
    if (!w || i < 0 || i >= w->nJoints) return;
    for (int k = i; k + 1 < w->nJoints; k++) w->Joints[k] = w->Joints[k + 1];
    w->nJoints--;
    w->Joints[w->nJoints] = nullptr;
}

// Clears the object slots that name j or a joint behind it. It walks through Next, so it must run
// before those records are freed.
void ForgetJointChain(ZOR* z, CPhysicJoint* j) {
    for (CPhysicJoint* r = j; r; r = r->Next)
        for (int a = 0; a < SCENE_OBJECTS; a++)
            if (z->AddedJointChain[a] == r) z->AddedJointChain[a] = nullptr;
}

// Copies a chain into a new base joint at the end of the world's list and gives its head. The old
// records are only read and remain the caller's to free. Null comes back when the head can't be
// made; a later record of another type is skipped.
CPhysicJoint* AddPhysicLinkedToBaseJoints(CPhysic* w, CPhysicJoint* chain) {
    if (!w || !chain) return nullptr;
    ResetOpJointLinked(chain);
    auto copySettings = [](CPhysicJoint* to, const CPhysicJoint* from) {
        if (!to) return;
        to->Threaded = from->Threaded;
        to->AngleLimit = from->AngleLimit;
        to->RelaxPositions = from->RelaxPositions;
        // Not copied from the old record: it starts again at -1.
        to->RelaxLength = -1.0f;
    };
    const CPhysicJoint* r = chain;
    CPhysicJoint* head = nullptr;
    switch (r->Type) {
    case JOINT_MOBILE: head = w->AddBaseJoint(r->Obj1, r->Obj2, r->Anchor1, r->Anchor2); break;
    // The fixed types tie one body to a point in space, so Point takes the place of the second
    // body.
    case JOINT_FIXED: head = w->AddBaseJointFixed(r->Point, r->Obj1, r->Anchor1); break;
    case JOINT_PIVOT: head = w->AddBaseJointPivot(r->Obj1, r->Obj2, r->Anchor1, r->Anchor2, r->Axis1, r->Axis2); break;
    case JOINT_BALL: head = w->AddBaseJointBall(r->Obj1, r->Obj2, r->Anchor1, r->Anchor2); break;
    case JOINT_SPRING: head = w->AddBaseJointSpring(r->Obj1, r->Obj2, r->Anchor1, r->Anchor2, r->Stiffness); break;
    case JOINT_FIXED_PIVOT: head = w->AddBasePivotFixed(r->Point, r->Obj1, r->Anchor1, r->Axis1); break;
    case JOINT_FIXED_SPRING: head = w->AddBaseSpringFixed(r->Point, r->Obj1, r->Anchor1, r->Stiffness); break;
    default: break;
    }
    if (!head) return nullptr;
    copySettings(head, r);
    for (r = r->Next; r; r = r->Next) {
        CPhysicJoint* j = nullptr;
        switch (r->Type) {
        case JOINT_MOBILE: j = head->AddJoint(r->Obj1, r->Obj2, r->Anchor1, r->Anchor2); break;
        case JOINT_FIXED: j = head->Fixe(r->Point, r->Obj1, r->Anchor1); break;
        case JOINT_PIVOT: j = head->AddJointPivot(r->Obj1, r->Obj2, r->Anchor1, r->Anchor2, r->Axis1, r->Axis2); break;
        case JOINT_BALL: j = head->AddJointBall(r->Obj1, r->Obj2, r->Anchor1, r->Anchor2); break;
        case JOINT_SPRING: j = head->AddJointSpring(r->Obj1, r->Obj2, r->Anchor1, r->Anchor2, r->Stiffness); break;
        case JOINT_FIXED_PIVOT: j = head->FixePivot(r->Point, r->Obj1, r->Anchor1, r->Axis1); break;
        case JOINT_FIXED_SPRING: j = head->FixeSpring(r->Point, r->Obj1, r->Anchor1, r->Stiffness); break;
        default: break;
        }
        copySettings(j, r);
    }
    return head;
}

// Only Obj1, the child side in JointsNode's joints, is compared. A body that appears solely as a
// parent is not found.
CPhysicJoint* IsTherePhysicObjectInJointLinked(CPhysicJoint* chain, CPhysicObject* body) {
    for (CPhysicJoint* r = chain; r; r = r->Next)
        if (r->Obj1 == body) return r;
    return nullptr;
}

// Sets the direction count of each body in the chain to 0, skipping the shared FIXED body.
void ResetOpJointLinked(CPhysicJoint* chain) {
    for (CPhysicJoint* r = chain; r; r = r->Next)
        for (CPhysicObject* o : {r->Obj1, r->Obj2})
            if (o && o != &FIXED) o->nAnchorDirs = 0;
}

// Null when the joint heads the chain or isn't in it.
CPhysicJoint* GetJointPrev(CPhysicJoint* chain, CPhysicJoint* joint) {
    for (CPhysicJoint* r = chain; r; r = r->Next)
        if (r->Next == joint) return r;
    return nullptr;
}

// Searches the whole table and gives the added object's number, or -1 for null or an unknown body.
int getProp(CPhysicObject* body) {
    ZOR* z = ActualScene;
    if (!body) return -1;
    for (int a = 0; a < SCENE_OBJECTS; a++)
        if (z->AddedPhysicBodies[a] == body) return a;
    return -1;
}

namespace {

// Joint j, behind chain head H of world w, cut out: the joints after it rebuilt as a new chain.
void cutOut(ZOR* z, CPhysic* w, CPhysicJoint* H, CPhysicJoint* j) {
    // From H, A, j, B, C this leaves H, A in place and makes B, C a new base joint at the end of
    // the world's list. j must not be the head: callers replace heads themselves.
    CPhysicJoint* N = j->Next;
    if (CPhysicJoint* p = GetJointPrev(H, j)) p->Next = nullptr;
    // Object chains naming the cut joint or the joints rebuilt elsewhere name nothing now.
    ForgetJointChain(z, j);
    FreePhysicJoint(j);
    if (N) AddPhysicLinkedToBaseJoints(w, N);
    // The old records behind the cut were copied into the new chain.
    for (CPhysicJoint* r = N; r;) {
        CPhysicJoint* next = r->Next;
        FreePhysicJoint(r);
        r = next;
    }
}

// The joint ranges of every deformable after base joint n went (n = -1: only the later ones by
// the predicate).
void shiftRangesAfterRemoval(ZOR* z, int n) {
    // Ranges {2,5} and {5,6} with joint 3 removed become {2,4} and {4,5}: a range behind the joint
    // moves down whole, one that contains it loses its end.
    for (int m = 0; m < z->DeformableCount; m++) {
        ZOR::DeformableRange& r = z->DeformableJoints[m];
        if (r.first > n) {
            r.first--;
            r.end--;
        } else if (r.end > n) {
            r.end--;
        }
    }
}

}  // namespace

namespace {

// The free added-object slots' switches at the run's start: the spheres write them, and the
// scene (whose file keeps every slot's body style) gets them back at the stop.
struct FreeSlots {
    // Only compared with the scene being stopped, never followed.
    const ZOR* scene = nullptr;
    std::vector<unsigned char> visible, animated, shape;
};
FreeSlots& freeSlots() {
    static FreeSlots f;
    return f;
}

}  // namespace

// The switches must be saved before the first conversion writes to the slots.
void DeformablesStart(ZOR& z) {
    FreeSlots& f = freeSlots();
    f.scene = &z;
    f.visible.assign(z.AddedVisible, z.AddedVisible + SCENE_OBJECTS);
    f.animated.assign(z.AddedAnimated, z.AddedAnimated + SCENE_OBJECTS);
    f.shape.assign(z.AddedCollisionShape, z.AddedCollisionShape + SCENE_OBJECTS);
    resetTable(z);
}

static void resetTable(ZOR& z) {
    z.DeformableCount = 0;
    // A merge left open by the last run names joints of worlds that are gone.
    ACTIVE_SKELET_JOINTS = 0;
    SKELET_JOINTS = nullptr;
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.AddedJointChain[i] = nullptr;
        // Marks the tree as not converted, which GenerateDeformableFrom requires.
        if (z.WorldTrees && z.WorldTrees[i]) z.WorldTrees[i]->DeformableBase = -1;
    }
}

void DeformablesStop(ZOR& z) {
    // The scene being stopped is made the current one while its spheres go, and the previous one
    // is put back afterwards.
    ZOR* was = ActualScene;
    ActualScene = &z;
    // The spheres of the last deformables first: the earlier ones keep their numbers meanwhile.
    for (int d = z.DeformableCount - 1; d >= 0; d--) {
        const ZOR::DeformableRange r = z.DeformableAdded[d];
        // Going down from the end, each removal shifts only slots that are already dealt with.
        for (int a = r.end - 1; a >= r.first; a--)
            if (a >= 0 && a < z.NbAddedObjects) removeAdded(&z, a, -1);
    }
    ActualScene = was;
    FreeSlots& f = freeSlots();
    // Only a snapshot of this very scene is put back, and only into slots that hold no object now.
    if (f.scene == &z && f.shape.size() == (size_t)SCENE_OBJECTS)
        for (int i = std::max(z.NbAddedObjects, 0); i < SCENE_OBJECTS; i++) {
            z.AddedVisible[i] = f.visible[(size_t)i];
            z.AddedAnimated[i] = f.animated[(size_t)i];
            z.AddedCollisionShape[i] = f.shape[(size_t)i];
        }
    f.scene = nullptr;
    resetTable(z);
}

// ---------------------------------------------------------------- built-ins: conversion, settings

namespace {

// The settings travel in globals, so they must be written before each conversion. Argument 0 is
// the environment, argument 1 the world object.
int convert(Variable* a, float spring, unsigned char fixedUp, int mode) {
    JointsNodeSpring = spring;
    JointsNodeUpFixed = fixedUp;
    return GenerateDeformableFrom(a[0].intValue, a[1].intValue, mode);
}

// Whether deformable n is at rest by threshold h.
int atRest(ZOR* z, int n, float h) {
    // An unknown number counts as not at rest. Sleeping or missing bodies are passed over, so a
    // deformable without any moving body gives 1.
    if (!isDeformable(z, n)) return 0;
    WaitEnvPhysic(z, z->DeformableEnv[n]);
    for (int a = z->DeformableAdded[n].first; a < z->DeformableAdded[n].end; a++) {
        const CPhysicObject* b = a >= 0 && a < SCENE_OBJECTS ? z->AddedPhysicBodies[a] : nullptr;
        if (!b || b->Sleeping) continue;
        if (b->Velocity.Norme() > h || b->Omega.Norme() > h) return 0;
    }
    return 1;
}

// Shared range check of the queries below: -1 for a number that is no deformable.
int getter(Variable* a, int (*f)(const ZOR*, int)) {
    const ZOR* z = ActualScene;
    const int n = a[0].intValue;
    return isDeformable(z, n) ? f(z, n) : -1;
}

}  // namespace

int script_set_wo_to_deformable(Variable* a) { return convert(a, -1.0f, 0, 1); }
// Argument 2 is the stiffness; a value of 0 or less makes plain joints.
int script_set_wo_to_deformable_spring(Variable* a) { return convert(a, a[2].floatValue, 0, 0); }
int script_set_wo_to_deformable_fixed_up(Variable* a) { return convert(a, -1.0f, 1, 0); }
int script_set_wo_to_deformable_spring_fixed_up(Variable* a) { return convert(a, a[2].floatValue, 1, 0); }

// Read when spheres are made, so existing deformables keep their size.
int script_set_size_deformable(Variable* a) {
    SCALE_DEFORM = a[0].floatValue;
    return 0;
}
// Only the low byte reaches the spheres, as their collision shape, and only at the next
// conversion.
int script_set_deformables_prop(Variable* a) {
    MESH_STYLE_DEFORMABLE = a[0].intValue;
    return 0;
}
// Both switches are read while joints are made; joints that already exist don't change.
int script_set_deformables_params(Variable* a) {
    REAL_LINK_DEFORM = a[0].intValue;
    LINK_RELAX = a[1].intValue;
    return 0;
}
int script_set_deformable_relaxation(Variable* a) {
    DEFORMABLE_RELAXATION = a[0].intValue;
    return 0;
}
int script_number_deformable(Variable*) { return ActualScene->DeformableCount; }
int script_is_static_deformable(Variable* a) { return atRest(ActualScene, a[0].intValue, 0.25f); }
// The factor scales the usual limit of 0.25: a factor of 2 accepts speeds up to 0.5.
int script_is_static_deformable_param(Variable* a) {
    return atRest(ActualScene, a[0].intValue, a[1].floatValue * 0.25f);
}
int script_get_added_deformable(Variable* a) {
    return getter(a, [](const ZOR* z, int n) { return z->DeformableAdded[n].first; });
}
int script_get_nb_added_deformable(Variable* a) {
    return getter(a, [](const ZOR* z, int n) { return z->DeformableAdded[n].end - z->DeformableAdded[n].first; });
}
int script_get_start_joint_deformable(Variable* a) {
    return getter(a, [](const ZOR* z, int n) { return z->DeformableJoints[n].first; });
}
int script_get_end_joint_deformable(Variable* a) {
    return getter(a, [](const ZOR* z, int n) { return z->DeformableJoints[n].end; });
}
// Gives an added object number, the same value as script_get_added_deformable, not a joint number.
int script_get_start_joint_added_deformable(Variable* a) {
    return getter(a, [](const ZOR* z, int n) { return z->DeformableAdded[n].first; });
}
// One past the last sphere, so a script's loop must stop before it.
int script_get_end_joint_added_deformable(Variable* a) {
    return getter(a, [](const ZOR* z, int n) { return z->DeformableAdded[n].end; });
}

// ---------------------------------------------------------------- built-ins: deletion

int script_delete_joint_deformable(Variable* a) {
    // Frees an added object, argument 1, from the joints of deformable argument 0. It goes through
    // the base joints of that deformable and takes at most one record out of each chain.
    ZOR* z = ActualScene;
    const int n = a[0].intValue, add = a[1].intValue;
    if (!isDeformable(z, n)) return -1;
    const int e = z->DeformableEnv[n];
    CPhysic* w = EnvWorld(z, e);
    if (!w) return 0;
    WaitEnvPhysic(z, e);
    CPhysicObject* B = add >= 0 && add < SCENE_OBJECTS ? z->AddedPhysicBodies[add] : nullptr;
    if (!B) return 0;
    int i = z->DeformableJoints[n].first;
    while (i < z->DeformableJoints[n].end && i < w->nJoints) {
        CPhysicJoint* H = w->Joints[i];
        if (!H) {
            i++;
            continue;
        }
        CPhysicJoint* j = IsTherePhysicObjectInJointLinked(H, B);
        // The search above compares Obj1 only, so the head's second body is tested separately.
        if (!j && (H->Obj1 == B || H->Obj2 == B)) j = H;
        B->Jointed = false;
        if (j == H) {
            CPhysicJoint* N = H->Next;
            ForgetJointChain(z, H);
            FreePhysicJoint(H);
            // The head was the whole chain, so the base joint goes too and the ranges behind it
            // move down. i stays as it is, because the next joint has slid into its place.
            if (!N) {
                RemoveBaseJoint(w, i);
                z->DeformableJoints[n].end--;
                for (int m = n + 1; m < z->DeformableCount; m++) {
                    z->DeformableJoints[m].first--;
                    z->DeformableJoints[m].end--;
                }
                continue;
            }
            // The next record heads the chain now (the step lays its system out again).
            w->Joints[i] = N;
            i++;
        } else if (j) {
            cutOut(z, w, H, j);
            i++;
        } else {
            i++;
        }
    }
    return 0;
}

// Argument 2 picks the record in the chain of base joint n: 0 or less is the head, 2 the third
// record. A position past the end changes nothing.
int script_delete_link(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue, n = a[1].intValue, k = a[2].intValue;
    CPhysic* w = EnvWorld(z, env);
    if (!w) return 0;
    WaitEnvPhysic(z, env);
    if (n < 0 || n >= w->nJoints || !w->Joints[n]) return 0;
    CPhysicJoint* H = w->Joints[n];
    if (k > 0) {
        CPhysicJoint* j = H;
        for (int s = 0; s < k && j; s++) j = j->Next;
        if (!j) return 0;
        cutOut(z, w, H, j);
        return 0;
    }
    // Read before the head is freed; it decides whether the base joint lives on with a new head.
    CPhysicJoint* N = H->Next;
    ForgetJointChain(z, H);
    FreePhysicJoint(H);
    if (!N) {
        RemoveBaseJoint(w, n);
        shiftRangesAfterRemoval(z, n);
        return 0;
    }
    w->Joints[n] = N;
    return 0;
}

// Removes a deformable and closes the gaps it leaves in the clones, the tables, the added objects
// and the joint list. The numbers of later deformables drop by one.
int script_delete_deformable(Variable* a) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    if (!isDeformable(z, n)) return 0;
    // Copied first, since the loops below overwrite entry n with its successor.
    const ZOR::DeformableRange added = z->DeformableAdded[n], joints = z->DeformableJoints[n];
    const int e = z->DeformableEnv[n], wo = z->DeformableWO[n];
    const int spheres = added.end - added.first, cut = joints.end - joints.first;
    if (isWorld(z, wo) && z->WorldTrees[wo]) z->WorldTrees[wo]->DeformableBase = DEFORMABLE_DELETED;
    for (int i = 0; i < SCENE_CLONES && i < z->ClonesPrepared; i++) {
        InfoClone& c = z->Clones[i];
        if (c.WO < 0 || c.WO >= z->NbWorldObjects || c.Type != 0 || c.PivotMode != 1) continue;
        // The clone loses its deformable, and cloneDeformable answers -1 for it from now on.
        if (c.DeformableData[1] == n) {
            c.DeformableData[1] = -1;
        } else if (c.DeformableData[1] > n) {
            c.DeformableData[1]--;
            c.DeformableData[0] = (int16_t)(c.DeformableData[0] - spheres);
        }
    }
    for (int m = n; m + 1 < z->DeformableCount; m++) {
        // Later spheres and joints move down by what is removed: with 5 spheres gone, a range
        // {12,17} becomes {7,12}.
        z->DeformableAdded[m] = {z->DeformableAdded[m + 1].first - spheres, z->DeformableAdded[m + 1].end - spheres};
        z->DeformableJoints[m] = {z->DeformableJoints[m + 1].first - cut, z->DeformableJoints[m + 1].end - cut};
        z->DeformableEnv[m] = z->DeformableEnv[m + 1];
        z->DeformableWO[m] = z->DeformableWO[m + 1];
        z->DeformableEulers[m] = z->DeformableEulers[m + 1];
        z->DeformableMode[m] = z->DeformableMode[m + 1];
    }
    for (int i = 0; i < SCENE_OBJECTS; i++)
        if (z->WODeformable[i] > n) z->WODeformable[i]--;
    z->DeformableCount--;
    for (int k = 0; k < spheres; k++) {
        // The index stays at added.first, because removeAdded moves the next sphere into that slot
        // each time.
        if (added.first >= z->NbAddedObjects || !z->AddedObjects[added.first])
            return ScriptRuntimeError("deleteDeformable", NOT_INIT);
        removeAdded(z, added.first, e);
    }
    if (CPhysic* w = EnvWorld(z, e)) {
        WaitEnvPhysic(z, e);
        for (int k = 0; k < cut && joints.first < w->nJoints; k++) {
            CPhysicJoint* H = w->Joints[joints.first];
            // Taken out of the list before its records are freed, so the world never holds a dead
            // head. The next joint to go then sits at the same index.
            RemoveBaseJoint(w, joints.first);
            // The records chained behind the head go with it: nothing names them afterwards.
            for (CPhysicJoint* r = H; r;) {
                CPhysicJoint* next = r->Next;
                ForgetJointChain(z, r);
                FreePhysicJoint(r);
                r = next;
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------- built-ins: clone deformables

namespace {

// Reports a clone number outside 0 to SCENE_CLONES - 1 under the built-in's script name, and tells
// the caller to give up.
bool cloneCheck(const char* fn, int clone) {
    if (clone >= 0 && clone < SCENE_CLONES) return true;
    ScriptOverbounds(fn, clone, SCENE_CLONES);
    return false;
}

// Arguments 0, 1 and 2 are the clone, the world object and the environment. As in convert, the
// globals must be set before the conversion runs.
int makeClone(Variable* a, const char* fn, float spring, unsigned char fixedUp, int mode) {
    const int clone = a[0].intValue;
    if (!cloneCheck(fn, clone)) return -1;
    JointsNodeSpring = spring;
    JointsNodeUpFixed = fixedUp;
    return CloneDeformable(clone, a[1].intValue, a[2].intValue, mode);
}

// The deformable of a clone number, -1 none.
int cloneDeformable(const ZOR* z, int clone) {
    if (clone < 0 || clone >= SCENE_CLONES || clone >= z->ClonesPrepared) return -1;
    const InfoClone& c = z->Clones[clone];
    if (c.PivotMode != 1 || !isDeformable(z, c.DeformableData[1])) return -1;
    return c.DeformableData[1];
}

// Where the force acts: on each body's own position, at one given point for all of them, or at the
// first sphere's position.
enum PushPoint { AT_BODY, AT_POINT, AT_FIRST_BONE };

void push(ZOR* z, int d, const CVector& acc, PushPoint where, const CVector& point) {
    if (!isDeformable(z, d)) return;
    WaitEnvPhysic(z, z->DeformableEnv[d]);
    const ZOR::DeformableRange r = z->DeformableAdded[d];
    const CPhysicObject* firstBone = r.first >= 0 && r.first < SCENE_OBJECTS ? z->AddedPhysicBodies[r.first] : nullptr;
    for (int i = r.first; i < r.end; i++) {
        CPhysicObject* b = i >= 0 && i < SCENE_OBJECTS ? z->AddedPhysicBodies[i] : nullptr;
        if (!b) continue;
        b->Sleeping = false;
        // Scaled by mass, so that light and heavy spheres get the same acceleration. The force is
        // replaced, not added to, and the weight set at creation goes with it.
        b->Force = vscale(acc, b->Mass);
        b->PushPoint = where == AT_BODY ? b->Position : where == AT_POINT ? point : (firstBone ? firstBone->Position : b->Position);
        b->AwakeCount = STATIC_METHOD_VALUE;
    }
}

CVector accel(const Variable* a) { return vec(a[1].floatValue, a[2].floatValue, a[3].floatValue); }

}  // namespace

int script_set_wo_clone_deformable(Variable* a) { return makeClone(a, "setCloneDeformable", -1.0f, 0, 1); }
int script_set_wo_clone_deformable_spring(Variable* a) {
    return makeClone(a, "setCloneDeformableSpring", a[3].floatValue, 0, 1);
}
int script_set_wo_clone_deformable_fixup(Variable* a) { return makeClone(a, "setCloneDeformableFixedUp", -1.0f, 1, 1); }
int script_set_wo_clone_deformable_fixup_spring(Variable* a) {
    return makeClone(a, "setCloneDeformableSpringFixedUp", a[3].floatValue, 1, 1);
}
int script_set_wo_clone_deformable_s(Variable* a) { return makeClone(a, "setCloneDeformableSmooth", -1.0f, 0, 0); }
int script_set_wo_clone_deformable_s_up(Variable* a) {
    return makeClone(a, "setCloneDeformableSmoothFixedUp", -1.0f, 1, 0);
}

// Brings the clone's bone matrices in line with its bodies; a clone without a deformable is left
// as it is.
int script_set_matrix_clone_deformable(Variable* a) {
    ZOR* z = ActualScene;
    const int clone = a[0].intValue;
    const int d = cloneDeformable(z, clone);
    if (d < 0) return 0;
    const int wo = z->Clones[clone].WO;
    if (!isWorld(z, wo) || !z->WorldTrees[wo]) return 0;
    // The bodies' matrices are read next, so the environment's step has to be over.
    WaitEnvPhysic(z, z->DeformableEnv[d]);
    CMatrix id;
    id.Id();
    recursCloneMappingTree(clone, z->WorldTrees[wo], z->WorldTrees[wo]->Root, id, z->DeformableMode[d]);
    return 0;
}

// Added object that carries a bone: a first sphere of 12 and bone 3 give 15, as spheres follow the
// node ids.
int script_get_clone_deformable_pivot(Variable* a) {
    const int clone = a[0].intValue;
    if (!cloneCheck("getCloneDeformablePivot", clone)) return -1;
    return ActualScene->Clones[clone].DeformableData[0] + a[1].intValue;
}

int script_set_force_clone_deformable(Variable* a) {
    ZOR* z = ActualScene;
    // The -1 for a clone without a deformable passes through here and is ignored by push.
    push(z, cloneDeformable(z, a[0].intValue), accel(a), AT_BODY, vec(0, 0, 0));
    return 0;
}
int script_set_couple_clone_deformable(Variable* a) {
    ZOR* z = ActualScene;
    const int d = cloneDeformable(z, a[0].intValue);
    // Tested before the call because the clone's position is read here, and a number outside the
    // table must not reach Clones.
    if (d >= 0) push(z, d, accel(a), AT_POINT, z->Clones[a[0].intValue].Position);
    return 0;
}
int script_set_forcelocal_clone_deformable(Variable* a) {
    ZOR* z = ActualScene;
    push(z, cloneDeformable(z, a[0].intValue), accel(a), AT_POINT, argVector(a[4]));
    return 0;
}
int script_set_force_deformable(Variable* a) {
    push(ActualScene, a[0].intValue, accel(a), AT_BODY, vec(0, 0, 0));
    return 0;
}
// All spheres are pushed at the first one's position, so those away from it can also be turned.
int script_set_couple_deformable(Variable* a) {
    push(ActualScene, a[0].intValue, accel(a), AT_FIRST_BONE, vec(0, 0, 0));
    return 0;
}

namespace {
void drawBones(ZOR* z, int d, int onoff) {
    if (!isDeformable(z, d)) return;
    for (int i = z->DeformableAdded[d].first; i < z->DeformableAdded[d].end; i++)
        if (i >= 0 && i < SCENE_OBJECTS) z->AddedVisible[i] = (unsigned char)(onoff & 0xff);
}
}  // namespace

int script_draw_bones_deformable(Variable* a) {
    drawBones(ActualScene, a[0].intValue, a[1].intValue);
    return 0;
}
// A clone number outside the table is reported and gives -1; a clone without a deformable is
// passed over and gives 0.
int script_draw_clone_bones_deformable(Variable* a) {
    ZOR* z = ActualScene;
    const int clone = a[0].intValue;
    if (!cloneCheck("setDrawCloneBonesDeformable", clone)) return -1;
    drawBones(z, cloneDeformable(z, clone), a[1].intValue);
    return 0;
}

// A wrong object number raises a script error and gives 0, the same value as an object without a
// tree.
int script_get_tree_bone_nb(Variable* a) {
    ZOR* z = ActualScene;
    const int wo = a[0].intValue;
    if (wo < 0 || wo >= z->NbWorldObjects || wo >= SCENE_OBJECTS) {
        ScriptRuntimeError("getNbTreeBones", WORLD_OVER);
        return 0;
    }
    return nodeCount(z->WorldTrees[wo]);
}

// A negative argument leaves that friction as it was, so a script can change just one of the two.
// Spheres copy the value when they are made.
int script_deform_friction(Variable* a) {
    if (!(a[0].floatValue < 0.0f)) DEFORMABLE_FRICTION = a[0].floatValue;
    if (!(a[1].floatValue < 0.0f)) DEFORMABLE_FRICTION_FIXED = a[1].floatValue;
    return 0;
}
int script_deform_coll(Variable* a) {
    // Only the value 1 switches it on; 2, for example, switches it off. Spheres made earlier keep
    // what they had.
    BOOLEAN_LINKED_COLLISION = a[0].intValue == 1;
    return 0;
}
