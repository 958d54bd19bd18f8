// Joint records of the 3D world: one constraint between two bodies, or between a body and the
// fixed world, linked into a chain whose first record (its head) carries the chain's body table
// and row layout. Records are made with new and freed by the world (CPhysic::Reset).
#pragma once

#include "core/maths.h"

class CPhysicObject;

// Kinds of CPhysicJoint::Type.
enum {
    JOINT_MOBILE = 1,
    JOINT_FIXED = 2,
    JOINT_PIVOT = 3,
    JOINT_BALL = 4,
    JOINT_SPRING = 5,
    JOINT_FIXED_PIVOT = 6,
    JOINT_FIXED_SPRING = 7,
};

class CPhysicJoint {
public:
    int Type = 0;
    int Index = 0;               // position in the chain, head 0
    int SystemObjs = 0;          // head: body table entries at the last setup
    int SystemJoints = 0;        // head: records at the last setup
    CPhysicObject* Objs[32];     // head: body table of the chain's system
    int nObjs = 0;
    CVector Point;               // world point of the fixed kinds
    CVector Axis1, Axis2;        // pivot axes in the frames of Obj1 and Obj2
    CPhysicObject* Obj1 = nullptr;
    CPhysicObject* Obj2 = nullptr;  // FIXED for the fixed kinds
    CVector Anchor1, Anchor2;    // anchor points in the bodies' frames
    CPhysicJoint* Next = nullptr;
    int* RowStart = nullptr;     // head: first row of each record (new[])
    int* RowCount = nullptr;     // head: rows of each record (new[])
    int nRows = 0;
    float Stiffness = 1.0f;
    float Length1 = 0.0f;
    float Length2 = 0.0f;
    float CurrentLength = 0.0f;
    float RestLength = 0.0f;
    float Stretch = 0.0f;
    float AngleLimit = -1.0f;
    bool FreeStep = false;
    bool Threaded = false;
    int RelaxPositions = 0;
    float RelaxLength = -1.0f;

    CPhysicJoint();
};
