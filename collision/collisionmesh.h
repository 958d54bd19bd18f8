// The collision form of a static mesh: the object (not owned), its axis-aligned face tree, its
// world matrix, and on demand its world positions, per-axis extent, radius and per-face world
// boxes, which the physics collision tests read.
#pragma once

#include "collision/bsportho.h"
#include "core/maths.h"

class CObject3D;

class CCollisionMesh {
public:
    CObject3D* Object = nullptr;  // not owned
    CBSPOrtho Bsp;
    CMatrix Mat;                  // rotation (degrees) then position, or the owner's matrix
    float Response = 0.0f;
    float Friction = 0.0f;
    unsigned char Built = 0;      // 1 once an Init ran
    unsigned char OwnerSet = 0;   // 1 once OwnerMatrix ran
    CVector Extent;               // per axis the largest |Stok| coordinate, at least SMALLF2
    float Radius = 0.0f;          // length of the extent before the SMALLF2 floor
    unsigned char Actual = 0;     // 1 once Actualise ran
    CVector BoxMin, BoxMax;       // box of all the faces' world boxes (Actualise)
    // Placement kept by the physics world: the object's position and rotation at the previous
    // step and now. A mesh that is not Static moves between the two during a step's sub-steps.
    unsigned char Static = 0;
    CVector PrevCoo, PrevRot;
    CVector CurCoo, CurRot;

    CCollisionMesh();

    void Init(CObject3D* obj, float response, float friction, int depth);
    void Init2(CObject3D* obj, float response, float friction, int depth);
    void Init3(CObject3D* obj, float response, float friction, int depth);
    void OwnerMatrix(CMatrix m);
    // World data of Object; each face's corner mappings receive its world box (mp0 u, mp0 v,
    // mp1 u: centre; mp1 v, mp2 u, mp2 v: half sizes).
    void Actualise(int t);

private:
    void initCommon(CObject3D* obj, float response, float friction);
};
