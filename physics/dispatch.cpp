// The pair test of two bodies, chosen by their two shape kinds.
#include "physics/physic.h"

void CPhysic::emptyContacts(int slot)
{
    CList<CContactPoint>& l = Contacts[slot];
    if (l.first) {
        l.last->next = spareContacts[slot];
        spareContacts[slot] = l.first;
    }
    l.first = l.last = l.current = nullptr;
    l.count = 0;
    l.cached_index = -1;
    l.cached_node = nullptr;
}

void CPhysic::keepContactNodes(int slot, int room)
{
    int have = 0;
    for (const CElement<CContactPoint>* e = Contacts[slot].first; e && have < room; e = e->next) have++;
    for (const CElement<CContactPoint>* e = spareContacts[slot]; e && have < room; e = e->next) have++;
    for (; have < room; have++) {
        CElement<CContactPoint>* e = new CElement<CContactPoint>();
        e->next = spareContacts[slot];
        spareContacts[slot] = e;
    }
}

CContactPoint* CPhysic::NewContact(int slot)
{
    CList<CContactPoint>& l = Contacts[slot];
    // A node of an emptied list when there is one, linked last as the list's own insertion does.
    CElement<CContactPoint>* e = spareContacts[slot];
    if (e) spareContacts[slot] = e->next;
    else e = new CElement<CContactPoint>();
    e->next = nullptr;
    e->prev = l.last;
    if (l.last) l.last->next = e;
    else l.first = e;
    l.last = e;
    l.count++;
    l.cached_index = -1;
    CContactPoint* c = &e->data;
    c->depth = 0.0f;
    c->normal.Init(0, 0, 0);
    c->point.Init(0, 0, 0);
    c->kind = 0;
    c->index = 0;
    return c;
}

CPOB BoxBodyNode(const CPhysicObject* b)
{
    CPOB node;
    node.type = 2;
    node.centre.Init(0, 0, 0);
    node.axis1 = b->Axis[0];
    node.axis2 = b->Axis[1];
    node.axis3 = b->Axis[2];
    for (int k = 0; k < 3; k++) {
        node.upper[k] = b->Size[k];
        node.lower[k] = -b->Size[k];
    }
    node.number = 0;
    return node;
}

// Every pair of shape kinds has a test, in both orders: a box body meets cylinders, sphere trees
// and mesh bodies as a box node of its own axes and half sizes, and mesh bodies meet boxes,
// cylinders and sphere trees through their box trees (otherwise these pairs pass through each
// other).
int CPhysic::IsObj1CollidingObj2(int a, int b, int record, int slot)
{
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    const int ta = A->Type, tb = B->Type;
    // A sphere tree without spheres has no root to walk.
    const bool rootA = A->Tree && A->Tree->nNodes > 0, rootB = B->Tree && B->Tree->nNodes > 0;
    const int rA = rootA ? A->Tree->nNodes - 1 : -1, rB = rootB ? B->Tree->nNodes - 1 : -1;
    switch (ta) {
    case PHYSIC_BOX:
        if (tb == PHYSIC_BOX) return IsCube1CollidingCube2(a, b, record, slot);
        if (tb == PHYSIC_SPHERE) return IsCube1CollidingSphere2(a, b, record, slot);
        if (tb == PHYSIC_POB || tb == PHYSIC_MESH) return B->Pob ? IsCube1CollidingPob2(a, b, B->Pob, record, slot) : 0;
        if (tb == PHYSIC_CYLINDER) {
            CPOB node = BoxBodyNode(A);
            return IsPob1CollidingCylinder2(a, b, &node, record, slot);
        }
        if (tb == PHYSIC_SPHERETREE) {
            CPOB node = BoxBodyNode(A);
            return rootB ? IsPob1CollidingSphereTree2(a, b, &node, rB, record, slot) : 0;
        }
        return 0;
    case PHYSIC_SPHERE:
        if (tb == PHYSIC_BOX) return IsSphere1CollidingCube2(a, b, record, slot);
        if (tb == PHYSIC_SPHERE) return IsSphere1CollidingSphere2(a, b, record, slot);
        if (tb == PHYSIC_POB || tb == PHYSIC_MESH) return IsSphere1CollidingPob2(a, b, B->Pob, record, slot);
        if (tb == PHYSIC_SPHERETREE) return rootB ? IsSphere1CollidingSphereTree2(a, b, rB, record, slot) : 0;
        if (tb == PHYSIC_CYLINDER) {
            // The cylinder-first test with the bodies swapped, its contacts turned over to A.
            const int from = Contacts[slot].count;
            int r = IsCylinder1CollidingBall2(b, a, A->Position, A->Radius, record, slot);
            if (record == 1) TurnOverContacts(slot, from, b);
            return r;
        }
        return 0;
    case PHYSIC_POB:
        if (tb == PHYSIC_BOX) return IsPob1CollidingCube2(a, b, A->Pob, record, slot);
        if (tb == PHYSIC_SPHERE) return IsPob1CollidingSphere2(a, b, A->Pob, record, slot);
        if (tb == PHYSIC_POB || tb == PHYSIC_MESH) return IsPob1CollidingPob2(a, b, A->Pob, B->Pob, record, slot, 0);
        if (tb == PHYSIC_SPHERETREE) return rootB ? IsPob1CollidingSphereTree2(a, b, A->Pob, rB, record, slot) : 0;
        if (tb == PHYSIC_CYLINDER) return IsPob1CollidingCylinder2(a, b, A->Pob, record, slot);
        return 0;
    case PHYSIC_SPHERETREE:
        if (!rootA) return 0;
        if (tb == PHYSIC_SPHERE) return IsSphereTree1CollidingSphere2(a, b, rA, record, slot);
        if (tb == PHYSIC_POB || tb == PHYSIC_MESH) return B->Pob ? IsSphereTree1CollidingPob2(a, b, rA, B->Pob, record, slot) : 0;
        if (tb == PHYSIC_BOX) {
            CPOB node = BoxBodyNode(B);
            return IsSphereTree1CollidingPob2(a, b, rA, &node, record, slot);
        }
        // The trees' own root spheres bound them; their bodies' boxes do not (the balls reach
        // past the faces of the mesh they fill, so flush boxes met only once sunk into each other).
        if (tb == PHYSIC_SPHERETREE) return rootB ? IsSphereTree1CollidingSphereTree2(a, b, rA, rB, record, slot, 0) : 0;
        if (tb == PHYSIC_CYLINDER) return IsSphereTree1CollidingCylinder2(a, b, rA, record, slot);
        return 0;
    case PHYSIC_CYLINDER:
        if (tb == PHYSIC_SPHERE) return IsCylinder1CollidingBall2(a, b, B->Position, B->Radius, record, slot);
        if (tb == PHYSIC_POB || tb == PHYSIC_MESH) return B->Pob ? IsCylinder1CollidingPob2(a, b, B->Pob, record, slot) : 0;
        if (tb == PHYSIC_BOX) {
            CPOB node = BoxBodyNode(B);
            return IsCylinder1CollidingPob2(a, b, &node, record, slot);
        }
        if (tb == PHYSIC_SPHERETREE) return rootB ? IsCylinder1CollidingSphereTree2(a, b, rB, record, slot) : 0;
        if (tb == PHYSIC_CYLINDER) return IsCylinder1CollidingCylinder2(a, b, record, slot);
        return 0;
    case PHYSIC_MESH:
        if (!A->Pob) return 0;
        if (tb == PHYSIC_BOX) return IsPob1CollidingCube2(a, b, A->Pob, record, slot);
        if (tb == PHYSIC_CYLINDER) return IsPob1CollidingCylinder2(a, b, A->Pob, record, slot);
        if (tb == PHYSIC_SPHERETREE) return rootB ? IsPob1CollidingSphereTree2(a, b, A->Pob, rB, record, slot) : 0;
        if (tb == PHYSIC_SPHERE) return IsPob1CollidingSphere2(a, b, A->Pob, record, slot);
        if (tb == PHYSIC_POB) return IsPob1CollidingPob2(a, b, A->Pob, B->Pob, record, slot, 0);
        if (tb == PHYSIC_MESH) {
            if (A->FullMesh && B->FullMesh)
                return IsPobClosing1CollidingPobClosing2(a, b, A->Pob, B->Pob, 0, slot)
                           ? IsObject1CollidingObject2(a, b, record, slot)
                           : 0;
            return IsPobClosing1CollidingPobClosing2(a, b, A->Pob, B->Pob, record, slot);
        }
        return 0;
    default:
        return 0;
    }
}

int CPhysic::IsThereCollision(CPhysicObject* p, CPhysicObject* q)
{
    int i = IndexProp(p), j = IndexProp(q);
    if (i < 0 || j < 0) return 0;
    for (CPhysicObject* b : {p, q}) {
        b->World = b->ActualMatrix();
        b->Orientation = b->ActualOrientationMatrix();
    }
    return IsObj1CollidingObj2(i, j, 0, 0);
}
