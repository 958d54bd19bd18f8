// The pair test of two bodies, chosen by their two shape kinds.
#include "physics/physic.h"

CContactPoint* CPhysic::NewContact(int slot)
{
    CContactPoint* c = Contacts[slot].InsertLast();
    c->depth = 0.0f;
    c->normal.Init(0, 0, 0);
    c->point.Init(0, 0, 0);
    c->kind = 0;
    c->index = 0;
    return c;
}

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
        if (tb == PHYSIC_BOX) return PhysicNotBuilt("IsCube1CollidingCube2");
        if (tb == PHYSIC_SPHERE) return PhysicNotBuilt("IsCube1CollidingSphere2");
        if (tb == PHYSIC_POB) return PhysicNotBuilt("IsCube1CollidingPob2");
        return 0;
    case PHYSIC_SPHERE:
        if (tb == PHYSIC_BOX) return PhysicNotBuilt("IsSphere1CollidingCube2");
        if (tb == PHYSIC_SPHERE) return IsSphere1CollidingSphere2(a, b, record, slot);
        if (tb == PHYSIC_POB || tb == PHYSIC_MESH) return PhysicNotBuilt("IsSphere1CollidingPob2");
        if (tb == PHYSIC_SPHERETREE) return rootB ? IsSphere1CollidingSphereTree2(a, b, rB, record, slot) : 0;
        if (tb == PHYSIC_CYLINDER) return PhysicNotBuilt("IsCylinder1CollidingBall2");
        return 0;
    case PHYSIC_POB:
        if (tb == PHYSIC_BOX) return PhysicNotBuilt("IsPob1CollidingCube2");
        if (tb == PHYSIC_SPHERE) return PhysicNotBuilt("IsPob1CollidingSphere2");
        if (tb == PHYSIC_POB || tb == PHYSIC_MESH) return PhysicNotBuilt("IsPob1CollidingPob2");
        if (tb == PHYSIC_SPHERETREE) return PhysicNotBuilt("IsPob1CollidingSphereTree2");
        if (tb == PHYSIC_CYLINDER) return PhysicNotBuilt("IsPob1CollidingCylinder2");
        return 0;
    case PHYSIC_SPHERETREE:
        if (tb == PHYSIC_SPHERE) return rootA ? IsSphereTree1CollidingSphere2(a, b, rA, record, slot) : 0;
        if (tb == PHYSIC_POB) return PhysicNotBuilt("IsSphereTree1CollidingPob2");
        if (tb == PHYSIC_SPHERETREE) {
            if (!rootA || !rootB) return 0;
            return PhysicNotBuilt("IsPobClosing1CollidingPobClosing2 (sphere-tree prefilter)");
        }
        if (tb == PHYSIC_CYLINDER) return PhysicNotBuilt("IsSphereTree1CollidingCylinder2");
        return 0;
    case PHYSIC_CYLINDER:
        if (tb == PHYSIC_SPHERE) return PhysicNotBuilt("IsCylinder1CollidingBall2");
        if (tb == PHYSIC_POB) return PhysicNotBuilt("IsCylinder1CollidingPob2");
        if (tb == PHYSIC_SPHERETREE) return PhysicNotBuilt("IsCylinder1CollidingSphereTree2");
        if (tb == PHYSIC_CYLINDER) return PhysicNotBuilt("IsCylinder1CollidingCylinder2");
        return 0;
    case PHYSIC_MESH:
        if (tb == PHYSIC_SPHERE) return PhysicNotBuilt("IsPob1CollidingSphere2");
        if (tb == PHYSIC_POB) return PhysicNotBuilt("IsPob1CollidingPob2");
        if (tb == PHYSIC_MESH) return PhysicNotBuilt("IsPobClosing1CollidingPobClosing2");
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
