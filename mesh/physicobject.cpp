#include "mesh/physicobject.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

CPhysicObject::CPhysicObject()
{
    for (CVector* v : {&Position, &Predicted, &PrevPosition, &Velocity, &PrevVelocity, &LastVelocity, &Force,
                       &AngularAcceleration, &Torque, &Push, &PushPoint, &LastOmega, &Omega, &PrevOmega,
                       &DampingAxis, &Displacement, &CylinderAxis, &PlacePosition})
        v->Init(0, 0, 0);
    Q.Id();
    LastQ.Id();
    PrevQ.Id();
    PlaceQ.Id();
    for (int k = 0; k < 3; k++) {
        Axis[k].Init(k == 0, k == 1, k == 2);
        Size[k] = 0.0f;
    }
    for (CMatrix* m : {&Inertia, &InertiaInv, &InertiaInvWorld, &InertiaWorld, &Local, &World, &Orientation,
                       &FixedMatrix, &FixedOrientation})
        m->Id();
}

CPhysicObject::~CPhysicObject()
{
    FreePob(Pob);
    Pob = nullptr;
    if (Tree) {
        Tree->Free();
        delete Tree;
        Tree = nullptr;
    }
    delete Partition;
    Partition = nullptr;
}

void CPhysicObject::Free()
{
    if (Tree) {
        Tree->Free();
        delete Tree;
        Tree = nullptr;
    }
    FreePob(Pob);
    Pob = nullptr;
}

void CPhysicObject::FreePob(CPOB* pob)
{
    // Deep trees of big meshes: walk with an explicit stack rather than one call per level.
    if (!pob) return;
    std::vector<CPOB*> stack;
    stack.push_back(pob);
    while (!stack.empty()) {
        CPOB* n = stack.back();
        stack.pop_back();
        if (n->child0) stack.push_back(n->child0);
        if (n->child1) stack.push_back(n->child1);
        if (n->child2) stack.push_back(n->child2);
        delete n;
    }
}

void CPhysicObject::IsACube()
{
    Type = PHYSIC_BOX;
    Local.Id();
    FullMesh = false;
    Mesh = nullptr;
}

void CPhysicObject::IsASphere()
{
    Type = PHYSIC_SPHERE;
    Local.Id();
    FullMesh = false;
    Mesh = nullptr;
}

void CPhysicObject::IsAPob()
{
    Type = PHYSIC_POB;
    Local.Id();
    FullMesh = false;
    Mesh = nullptr;
}

CSphereTree* CPhysicObject::IsASphereTree()
{
    Type = PHYSIC_SPHERETREE;
    // An old tree is released rather than lost.
    if (Tree) {
        Tree->Free();
        delete Tree;
    }
    Tree = new CSphereTree;
    FullMesh = false;
    Mesh = nullptr;
    return Tree;
}

void CPhysicObject::IsACylinder()
{
    Type = PHYSIC_CYLINDER;
    Mesh = nullptr;
    FullMesh = false;
}

void CPhysicObject::IsAMesh()
{
    Type = PHYSIC_MESH;
    Local.Id();
    FullMesh = false;
    MeshBall = false;
}

void CPhysicObject::IsAMeshBall()
{
    Type = PHYSIC_MESH;
    Local.Id();
    FullMesh = false;
    MeshBall = true;
}

void CPhysicObject::IsAFullMesh()
{
    Type = PHYSIC_MESH;
    Local.Id();
    FullMesh = true;
    MeshBall = false;
}

void CPhysicObject::InitCube_x(float half, CVector axis)
{
    Axis[0] = axis.Normalise();
    Size[0] = half;
}

void CPhysicObject::InitCube_y(float half, CVector axis)
{
    Axis[1] = axis.Normalise();
    Size[1] = half;
}

void CPhysicObject::InitCube_z(float half, CVector axis)
{
    Axis[2] = axis.Normalise();
    Size[2] = half;
}

void CPhysicObject::InitCylinder(float radius, float length, CVector axis)
{
    CylinderAxis = axis.Normalise();
    Length = length;
    Radius = radius;
}

void (*PhysicObjectRefused)(const char* text, float value) = nullptr;

namespace {

bool refuse(const char* text, float value)
{
    if (PhysicObjectRefused) PhysicObjectRefused(text, value);
    return false;
}

}  // namespace

bool CPhysicObject::SetMass(float m)
{
    // A body without positive mass is immovable (InvMass 0). A mass that is not a number, or so
    // small that its inverse overflows, or so large that its weight and impulses do, would carry
    // inf and NaN into every body this one touches.
    if (!(f_abs(m) <= PHYSIC_MASS_MAX) || (m > 0.0f && m < PHYSIC_MASS_MIN))
        return refuse("SetMass: a mass outside 1e-6 to 1e12 (or not a number) refused", m);
    Mass = m;
    InvMass = m > 0.0f ? 1.0f / m : 0.0f;
    return true;
}

bool CPhysicObject::InitRadius(float r)
{
    if (!(r >= 0.0f && r <= PHYSIC_EXTENT_MAX)) return refuse("InitRadius: a radius outside 0 to 1e6 refused", r);
    Radius = r;
    return true;
}

bool CPhysicObject::SetRestitution(float e)
{
    if (!std::isfinite(e)) return refuse("SetRestitution: a restitution that is not a number refused", e);
    // A body gives back at most the approach speed it meets another with: beyond 0 to 1 a
    // collision would make or take energy it does not have.
    Restitution = e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);
    if (Restitution != e) return refuse("SetRestitution: a restitution outside 0 to 1 clamped", e);
    return true;
}

void CPhysicObject::SetEulerOrientation(float x, float y, float z)
{
    const float k = 3.14159265f / 180.0f;
    CVector ax, ay, az;
    ax.Init(1, 0, 0);
    ay.Init(0, 1, 0);
    az.Init(0, 0, 1);
    CQuaternion qx, qy, qz;
    qx.AxisAngle(ax, -x * k);
    qy.AxisAngle(ay, -y * k);
    qz.AxisAngle(az, -z * k);
    // qz * qy * qx (Hamilton).
    Q = QuaternionProduct(QuaternionProduct(qz, qy), qx);
}

void CPhysicObject::InertiaTensor()
{
    const float m = Mass;
    auto box = [&](float a, float b, float c) {
        const float k = m * 0.0833333358f;
        Inertia.Id();
        Inertia.m[0][0] = k * (b * b + c * c);
        Inertia.m[1][1] = k * (c * c + a * a);
        Inertia.m[2][2] = k * (a * a + b * b);
    };
    auto ball = [&]() {
        Inertia.Id();
        Inertia.m[0][0] = Inertia.m[1][1] = Inertia.m[2][2] = 0.4f * m * Radius * Radius;
    };
    switch (Type) {
    case PHYSIC_BOX:
        box(2.0f * Size[0], 2.0f * Size[1], 2.0f * Size[2]);
        break;
    case PHYSIC_SPHERE:
        ball();
        break;
    case PHYSIC_POB:
    case PHYSIC_SPHERETREE:
    case PHYSIC_MESH:
        // A body whose tree is missing takes the inertia of its bounding sphere.
        if ((Type == PHYSIC_MESH && MeshBall) || !Pob) ball();
        else box(2.0f * Pob->upper[0], 2.0f * Pob->upper[1], 2.0f * Pob->upper[2]);
        break;
    case PHYSIC_CYLINDER: {
        Inertia.Id();
        float r2 = Radius * Radius, L = Length;
        Inertia.m[0][0] = Inertia.m[1][1] = 0.25f * m * (r2 + L * L / 3.0f);
        Inertia.m[2][2] = 0.5f * m * r2;
        break;
    }
    default:
        break;
    }
    InertiaInv.Id();
    for (int k = 0; k < 3; k++) {
        float v = Inertia.m[k][k];
        // A zero moment (no mass, a flat box) turns nothing rather than without limit.
        InertiaInv.m[k][k] = (v != 0.0f && std::isfinite(1.0f / v)) ? 1.0f / v : 0.0f;
    }
}

void CPhysicObject::Reset()
{
    Omega.Init(0, 0, 0);
    Force.Init(0, 0, 0);
    Velocity.Init(0, 0, 0);
    Torque.Init(0, 0, 0);
    DampingAxis.Init(0, 0, 0);
    LastQ = Q;
    PrevQ = Q;
}

CMatrix CPhysicObject::ActualOrientationMatrix() const
{
    // The rotation of Q applied to an identity is the rotation matrix itself.
    return Q.Transform();
}

CMatrix CPhysicObject::ActualMatrix() const
{
    CMatrix M = ActualOrientationMatrix();
    M.Translation(Position.x, Position.y, Position.z);
    return M;
}

void CPhysicObject::Fix()
{
    FixedMatrix = ActualMatrix();
    FixedOrientation = ActualOrientationMatrix();
}

namespace {

// The body's values as they lie in memory (the body is plain data apart from its trees), the
// trees and partition of d kept.
void copyValuesKeepingTrees(CPhysicObject* d, const CPhysicObject* s)
{
    CPOB* pob = d->Pob;
    CSphereTree* tree = d->Tree;
    SPHERE_PARTITION* part = d->Partition;
    std::memcpy(static_cast<void*>(d), static_cast<const void*>(s), sizeof(CPhysicObject));
    d->Pob = pob;
    d->Tree = tree;
    d->Partition = part;
}

}  // namespace

CPhysicBodySlot::CPhysicBodySlot(const CPhysicBodySlot& o)
{
    const CPhysicObject* s = o.p.load(std::memory_order_acquire);
    if (!s) return;
    CPhysicObject* b = new CPhysicObject;
    copyValuesKeepingTrees(b, s);
    p.store(b, std::memory_order_relaxed);
}

CPhysicBodySlot& CPhysicBodySlot::operator=(const CPhysicBodySlot& o)
{
    if (this == &o) return *this;
    const CPhysicObject* s = o.p.load(std::memory_order_acquire);
    CPhysicObject* b = p.load(std::memory_order_relaxed);
    if (!s && !b) return *this;
    if (!b) {
        b = new CPhysicObject;
        p.store(b, std::memory_order_relaxed);
    }
    if (s) {
        copyValuesKeepingTrees(b, s);
    } else {
        const CPhysicObject fresh;  // o's body was never made: its values are the defaults
        copyValuesKeepingTrees(b, &fresh);
    }
    return *this;
}

CPhysicBodySlot::~CPhysicBodySlot() { delete p.load(std::memory_order_relaxed); }

CPhysicObject* CPhysicBodySlot::body()
{
    CPhysicObject* b = p.load(std::memory_order_acquire);
    if (b) return b;
    CPhysicObject* fresh = new CPhysicObject;
    if (p.compare_exchange_strong(b, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return b;
}

const CPhysicObject* CPhysicBodySlot::operator->() const
{
    static const CPhysicObject fresh;
    const CPhysicObject* b = p.load(std::memory_order_acquire);
    return b ? b : &fresh;
}
