#include "physics/joint.h"

#include <initializer_list>

CPhysicJoint::CPhysicJoint()
{
    for (int i = 0; i < 32; i++) Objs[i] = nullptr;
    for (CVector* v : {&Point, &Axis1, &Axis2, &Anchor1, &Anchor2}) v->Init(0, 0, 0);
}
