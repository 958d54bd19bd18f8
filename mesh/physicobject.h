// Rigid bodies of the 3D physics world (physics/physic.h). A body is made and owned by its caller
// (the script library, a tool, a test) and only referenced by the worlds it is added to. Every
// mesh also carries one CPhysicObject, made on its first use, that is never added to a world: it
// holds the oriented-box tree, the sphere tree and the sphere partition built for the mesh,
// released with the mesh. The record lives here, below the physics, because the mesh carries it;
// nothing of it needs a world.
//
// Conventions: gravity along +y (up is -y); quaternions w first; a local point p goes to the
// world as p x World (row vectors), a direction d as d x Orientation.
#pragma once

#include "mesh/pob.h"
#include "core/maths.h"
#include "mesh/spheretree.h"

#include <atomic>
#include <cstdint>

class CObject3D;

// Sphere partition of a body's mesh: the mesh box cut into at most 4 x 4 x 4 cells, each
// covered by a sphere; cell (i, j, k) at index i + 4j + 16k. Allocated with new, freed with delete.
struct SPHERE_PARTITION_CELL {
    CVector centre;       // in the mesh's own frame
    float radius;
    unsigned char used;   // 1 for cells within the counts
    unsigned char marks[32];  // one visit mark per worker slot
    CVector centreWorld;  // centre x World of the body, kept current by the step
};

struct SPHERE_PARTITION {
    int nx, ny, nz;  // cell counts, 1 to 4 each
    SPHERE_PARTITION_CELL cells[64];
};

// Shape kinds of CPhysicObject::Type.
enum {
    PHYSIC_BOX = 1,
    PHYSIC_SPHERE = 2,
    PHYSIC_POB = 3,
    PHYSIC_SPHERETREE = 4,
    PHYSIC_CYLINDER = 5,
    PHYSIC_MESH = 6,
};

// Bounds of what a body accepts: masses (above 0; 0 or less makes a body immovable) and radii.
constexpr float PHYSIC_MASS_MIN = 1.0e-6f;
constexpr float PHYSIC_MASS_MAX = 1.0e12f;
constexpr float PHYSIC_EXTENT_MAX = 1.0e6f;

// Where a body reports a refused setting (text, value): the physics library points it at its
// log when a world is made; null, a refusal is only the setter's false result.
extern void (*PhysicObjectRefused)(const char* text, float value);

class CPhysicObject {
public:
    int Index = 0;             // slot in its world's Objects
    int JointIndex = 0;        // entry in the body table of the joint chain being assembled
    int Group = 0;             // jointed bodies of one group do not collide
    bool Jointed = false;      // moved by the joint solver, skipped by the step's integration
    bool LinkCollision = false;
    float LinkFriction = 0.0f; // spin damping (per second) the joint solver applies to a jointed body
    bool Anchored = false;     // immovable for the joint solver
    CVector AnchorDirs[32];
    int nAnchorDirs = 0;
    bool Static = false;       // the broad phase pairs it with every later body
    CVector Position;          // centre of mass, world
    CVector Predicted;
    CVector PrevPosition;
    CVector Velocity;
    CVector PrevVelocity;
    CVector LastVelocity;
    bool Sleeping = false;
    CVector Force;
    CVector AngularAcceleration;
    CQuaternion Q;
    CQuaternion LastQ;
    CQuaternion PrevQ;
    float AxisDamping = 0.0f;
    CVector Torque;
    CVector Push;              // one-shot push, turned into force by the next step
    CVector PushPoint;
    CVector LastOmega;
    CVector Omega;             // angular velocity, world axes
    CVector PrevOmega;
    CVector DampingAxis;
    CMatrix Inertia;           // body axes, diagonal
    CMatrix InertiaInv;
    CMatrix InertiaInvWorld;
    CMatrix InertiaWorld;
    CMatrix Local;
    CMatrix World;             // rotation of Q, then translation to Position
    CMatrix Orientation;       // rotation of Q
    CVector Displacement;      // position change of the last integration
    float Margin = 0.0f;
    float Restitution = 0.3f;
    float Friction = 0.3f;
    int ContactBits = 0;       // bit 0 touched a plane or mesh, bit 1 a body, bit 2 floated in water
    CPhysicObject* Support = nullptr;
    float Mass = 0.0f;
    float InvMass = 0.0f;      // 0 for a mass of 0 or less: the body is immovable
    short Type = 0;            // PHYSIC_BOX .. PHYSIC_MESH
    short NoCollide = 0;
    CVector Axis[3];           // box axes, body frame, unit
    float Size[3];             // box half sizes
    float Radius = 0.0f;       // bounding radius; the radius of a sphere or cylinder
    CVector CylinderAxis;
    float Length = 0.0f;
    CPOB* Pob = nullptr;                     // owned
    CSphereTree* Tree = nullptr;             // owned
    SPHERE_PARTITION* Partition = nullptr;   // owned
    CObject3D* Mesh = nullptr;               // mesh of a kind-6 body, not owned
    int AwakeCount = 0;        // sub-steps left before a resting body sleeps
    int SleepGroup = 0;        // the bodies that fell asleep together (0: none); they wake together
    float RestTime = 0.0f;     // seconds the body has been still
    // Where the body has stayed, touching, for PlaceTime seconds (the world's in-place rest).
    CVector PlacePosition;
    CQuaternion PlaceQ;
    float PlaceTime = 0.0f;
    // One-way flags that other bodies' workers set (relaxed atomics).
    std::atomic<bool> WakeUp{false};
    unsigned char nContacts = 0;
    bool FullMesh = false;
    bool CollideStatic = true;
    bool PushAdds = false;
    bool Fluid = false;
    bool MeshBall = false;
    int Moving = 0;
    float Viscosity = 0.0f;
    float Temperature = 0.0f;
    std::atomic<int> Touched{0};
    CMatrix FixedMatrix;
    CMatrix FixedOrientation;

    CPhysicObject();
    ~CPhysicObject();
    // A body is referenced by its worlds and joints by address: it is never copied.
    CPhysicObject(const CPhysicObject&) = delete;
    CPhysicObject& operator=(const CPhysicObject&) = delete;

    // Releases the sphere tree and the oriented-box tree; harmless when there are none.
    void Free();
    // Releases the given oriented-box tree: its three child links, then the node. The caller
    // then clears its pointer to it.
    void FreePob(CPOB* pob);

    // Shape setters.
    void IsACube();
    void IsASphere();
    void IsAPob();
    CSphereTree* IsASphereTree();
    void IsACylinder();
    void IsAMesh();
    void IsAMeshBall();
    void IsAFullMesh();

    void InitCube_x(float half, CVector axis);
    void InitCube_y(float half, CVector axis);
    void InitCube_z(float half, CVector axis);
    void InitCylinder(float radius, float length, CVector axis);
    // The setters below keep the old value and answer false (reported through
    // PhysicObjectRefused) for a value they refuse.
    // A radius outside 0 to PHYSIC_EXTENT_MAX, or not a number, is refused.
    bool InitRadius(float r);
    // A mass of 0 or less makes the body immovable (InvMass 0); one that is not a number, of
    // magnitude above PHYSIC_MASS_MAX, or above 0 and below PHYSIC_MASS_MIN is refused.
    bool SetMass(float m);
    // A restitution that is not a number is refused; one outside 0 to 1 is clamped into it
    // (and answers false).
    bool SetRestitution(float e);
    void SetEulerOrientation(float x, float y, float z);  // degrees

    // Inertia in body axes from the kind and Mass; a zero moment gives a zero inverse.
    void InertiaTensor();

    void Reset();
    void ResetWoQ() { Reset(); }
    void Fix();
    CMatrix ActualMatrix() const;
    CMatrix ActualOrientationMatrix() const;
};

// The body a mesh carries (CObject3D::Physic), made on its first use through a non-const slot:
// most meshes never need one. Threads that reach it together make one. Reads through a const slot
// see a default body until then. A copy of a slot copies the body's values but not its trees and
// partition, which stay with the slot that made them; an assigned slot keeps its own.
class CPhysicBodySlot {
public:
    CPhysicBodySlot() = default;
    CPhysicBodySlot(const CPhysicBodySlot& o);
    CPhysicBodySlot& operator=(const CPhysicBodySlot& o);
    ~CPhysicBodySlot();  // releases the body with its trees and partition

    CPhysicObject* operator->() { return body(); }
    CPhysicObject& operator*() { return *body(); }
    const CPhysicObject* operator->() const;
    bool Made() const { return p.load(std::memory_order_acquire) != nullptr; }

private:
    CPhysicObject* body();
    std::atomic<CPhysicObject*> p{nullptr};
};
