// Joint records of the 3D world: one constraint between two bodies, or between a body and the
// fixed world, linked into a chain whose first record (its head) carries the chain's body table
// and row layout. Records are made with new and freed by the world (CPhysic::Reset).
#pragma once

#include "core/maths.h"
#include "core/matrixmxn.h"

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

// Rows of the constraint system of each kind.
extern int MOBIL_JOINT_DIM;   // 4
extern int FIXED_JOINT_DIM;   // 4
extern int PIVOT_JOINT_DIM;   // 6
extern int BALL_JOINT_DIM;    // 3
extern int SPRING_JOINT_DIM;  // 4
extern int FIXED_PIVOT_DIM;   // 5

class CPhysicJoint {
public:
    static constexpr int MAX_BODIES = 32;  // body table entries of a chain

    int Type = 0;
    int Index = 0;               // position in the chain, head 0
    int SystemObjs = 0;          // head: body table entries at the last setup
    int SystemJoints = 0;        // head: records at the last setup
    CPhysicObject* Objs[MAX_BODIES];  // head: body table of the chain's system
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

    // Appends (on any record of a chain): each links a new record after the last one and returns
    // it, or returns null (logged) when the chain's body table would exceed 32 entries.
    CPhysicJoint* AddJoint(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2);
    CPhysicJoint* Fixe(CVector point, CPhysicObject* b, CVector a);
    CPhysicJoint* AddJointPivot(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2, CVector axis1,
                                CVector axis2);
    CPhysicJoint* AddJointBall(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2);
    CPhysicJoint* AddJointSpring(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2, float stiffness);
    CPhysicJoint* FixePivot(CVector point, CPhysicObject* b, CVector a, CVector axis);
    CPhysicJoint* FixeSpring(CVector point, CPhysicObject* b, CVector a, float stiffness);

    // Numbering and layout (on the head).
    int Nbre();
    int NbreOp();
    int setupJacobian();
    CPhysicJoint* del(CPhysicObject* b);

    // Assembly (on the head).
    void BigJacobianPatch(CMatrix_MxN* A, int rowOffset, int flag);
    CMatrix_MxN* BigJacobian();
    CMatrix_MxN* BigJacobian(int unused);

    // Rows of a record of this kind.
    static int Rows(int type);
    // The record's block of its first (second) body, from the bodies' current orientations.
    void Block(CMatrix_MxN* J, bool second) const;
    bool TwoBodies() const { return Type == JOINT_MOBILE || Type == JOINT_PIVOT || Type == JOINT_BALL || Type == JOINT_SPRING; }
};

// Writes S into M at row a + b, column c, and its negated transpose at row c, column a + b.
void PatchMatandtMat(CMatrix_MxN* M, int a, int b, int c, CMatrix_MxN* S);
// Sets `Jointed` on the body and records the unit direction of its anchor (at most 32, further
// directions are not kept).
void JointBody(CPhysicObject* b, CVector anchor);
