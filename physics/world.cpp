// The world's tables: construction, bodies, collision meshes, planes, pair sets and clearing.
#include "physics/physic.h"

#include "mesh/object3d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

// Keeps a physics world's tables of bodies, collision meshes, planes and joint chains, together
// with the pair sets that say which bodies are near or linked. Tables of fixed capacity are filled
// from slot 0 and a counter marks the used part, so an add either takes the next slot or is logged
// and refused. Bodies belong to the caller, except the anchors named by joint records, which are
// deleted with the joints. Changing the body table or adding a near pair clears candidatesValid,
// the shared sign that candidate data built earlier no longer holds. Clearing mostly sets counters
// back to zero, and the arrays themselves last until the destructor.
CPhysicObject FIXED;

float KD = 2.0f;
float KDa = 4.0f;
std::atomic<int> PhysicMultithreadToggle{1};
CVector DYNAMIC_WIND_FORCE = {0.0f, 0.0f, 0.0f};
float CONSTANT_STATIC_VELOCITY = 0.0f;
unsigned char PHYSIC_APPROXIMATION = 0;
float CONSTANT_STATIC_TORQUE = 0.0f;
float CONSTANT_STATIC_VELOCITY_SQUARE = 0.0f;
float CONSTANT_STATIC_TORQUE_SQUARE = 0.0f;
float COEF_ENVELOPPE = 0.0f;

void SetPhysicWindForce(CVector v) { DYNAMIC_WIND_FORCE = v; }


CPhysic::CPhysic()
{
    PhysicObjectRefused = [](const char* text, float value) { PH_Log(text, value); };
    // The tables are allocated once; the pair sets are emptied by each step.
    Joints = new CPhysicJoint*[MAX_JOINTS]();
    Meshes = new CCollisionMesh[MAX_MESHES];
    MeshHits = new MESH_HITS[MAX_MESHES];
    for (int i = 0; i < MAX_MESHES; i++) {
        MeshHits[i].Min.Init(0, 0, 0);
        MeshHits[i].Max.Init(0, 0, 0);
        MeshHits[i].Count = 0;
        MeshHits[i].Iter = 1;
        MeshHits[i].Hit = false;
    }
    Objects = new CPhysicObject*[MAX_OBJECTS]();
    Velocities = new CVector[MAX_OBJECTS]();
    HeightOrder = new HEIGHT_ORDER[MAX_OBJECTS]();
    for (int i = 0; i < MAX_PLANS; i++) {
        Plans[i].Init(0, 0, 0, 0);
        PlanResponse[i] = 0.0f;
        PlanFriction[i] = 0.0f;
    }
    for (int i = 0; i < SLOTS; i++) {
        CollideValue[i] = 0.0f;
        CollideAxis[i].Init(0, 0, 0);
    }
    for (float& t : ToiData) t = 0.0f;
    GridMin.Init(0, 0, 0);
    GridMax.Init(0, 0, 0);
}

// Joint records are released before the Joints array, because freeJoints walks the chains through
// it. Deleting Objects frees only the pointer table, not the bodies in it. After an earlier Free
// the mesh count is 0 and the chain heads are null, so nothing is released twice.
CPhysic::~CPhysic()
{
    KillTHs();
    for (int s = 0; s < SLOTS; s++) {
        emptyContacts(s);
        for (CElement<CContactPoint>* e = spareContacts[s]; e;) {
            CElement<CContactPoint>* next = e->next;
            delete e;
            e = next;
        }
    }
    freeJoints();
    for (int i = 0; i < nMeshes; i++) {
        Meshes[i].Bsp.clean();
        Meshes[i].Bsp.Free();
    }
    ParticlesFree();
    delete[] Joints;
    delete[] Meshes;
    delete[] MeshHits;
    delete[] Objects;
    delete[] Velocities;
    delete[] HeightOrder;
}

// ---------------------------------------------------------------------------------- settings

bool CPhysic::SetGravity(float g)
{
    // The negated comparison also refuses NaN, for which every ordered comparison is false; a
    // refused value leaves Gravity as it was.
    if (!(f_abs(g) <= 1.0e6f)) {
        PH_Log("SetGravity: gravity refused", g);
        return false;
    }
    Gravity = g;
    return true;
}

bool CPhysic::SetIterations(int n)
{
    if (n > 10000) {
        PH_Log("SetIterations: sub-step count refused", n);
        return false;
    }
    Iterations = n;
    return true;
}

bool CPhysic::SetTimeInterval(float dt)
{
    // Written as a negated range so that NaN is refused too; both ends, 0 and 1000, are accepted.
    if (!(dt >= 0.0f && dt <= 1000.0f)) {
        PH_Log("SetTimeInterval: step time refused", dt);
        return false;
    }
    TimeInterval = dt;
    return true;
}

// ---------------------------------------------------------------------------------- bodies

int CPhysic::NewObject(CPhysicObject* b)
{
    if (nObjects >= MAX_OBJECTS) {
        PH_Log("NewObject: the body table is full, body refused", nObjects);
        return -1;
    }
    const int i = nObjects;
    candidatesValid = false;
    Objects[i] = b;
    // Index must equal the slot in Objects: TagCollisionLinks uses that match to tell whether a
    // body is in this world.
    b->Index = i;
    b->Static = false;
    b->Jointed = false;
    b->Support = nullptr;
    nObjects++;
    // The support: the largest body already present that touches the new one.
    for (int j = 0; j < i; j++) {
        CPhysicObject* o = Objects[j];
        if (o->Jointed || !(o->Radius > 0.0f)) continue;
        if (!IsObj1CollidingObj2(i, j, 0, 0)) continue;
        // The comparison is strict, so of equally large bodies the earlier slot wins: touching
        // radii 2, 5 and 5 in slots 0 to 2 give slot 1 as the support.
        if (!b->Support || o->Radius > b->Support->Radius) b->Support = o;
    }
    // FloorLevel only rises here: a body at y 3 lifts it to 13 unless it is already higher. Only
    // Reset lowers it again.
    if (b->Position.y + 10.0f > FloorLevel) FloorLevel = b->Position.y + 10.0f;
    return i;
}

int CPhysic::NewObject(CPhysicObject* b, bool jointed)
{
    int i = NewObject(b);
    // Set after the add, which clears the flag. The new body has therefore had its own support
    // search, but later bodies pass over it as a support.
    if (i >= 0) b->Jointed = jointed;
    return i;
}

int CPhysic::IndexProp(CPhysicObject* b) const
{
    for (int i = 0; i < nObjects; i++)
        if (Objects[i] == b) return i;
    return -1;
}

// Removes a body by moving the last one into its slot, so order is not kept and a slot number held
// elsewhere may now mean another body. With five bodies, removing slot 1 moves the body of slot 4
// there and rewrites its Index. The removed body is not deleted; supports that point to it are
// cleared so that none is left dangling.
void CPhysic::delTemporary(CPhysicObject* b)
{
    int i = IndexProp(b);
    if (i < 0) return;
    candidatesValid = false;
    Objects[i] = Objects[nObjects - 1];
    Objects[i]->Index = i;
    nObjects--;
    for (int k = 0; k < nObjects; k++)
        if (Objects[k]->Support == b) Objects[k]->Support = nullptr;
}

void CPhysic::Init()
{
    for (int i = 0; i < nObjects; i++) {
        Objects[i]->Reset();
        Objects[i]->InertiaTensor();
    }
}

void CPhysic::FixProps()
{
    for (int i = 0; i < nObjects; i++) Objects[i]->Fix();
}

// ---------------------------------------------------------------------------------- meshes, planes

CCollisionMesh* CPhysic::AddMesh(CObject3D* obj, float restitution, float friction, int depth)
{
    if (nMeshes >= MAX_MESHES) {
        PH_Log("AddMesh: the mesh table is full, mesh refused", nMeshes);
        return nullptr;
    }
    obj->Calculate();
    CCollisionMesh* m = &Meshes[nMeshes];
    // A negative restitution marks water; a solid mesh gives back at most the approach speed.
    if (restitution > 1.0f) {
        PH_Log("AddMesh: a restitution above 1 clamped", restitution);
        restitution = 1.0f;
    }
    m->Init(obj, restitution, friction, depth);
    // Each face carries its mesh's slot times 16384, which leaves the low 14 bits zero: faces of
    // the mesh in slot 3 get 49152.
    for (int i = 0; i < obj->nFaces; i++) obj->Faces[i].tag = nMeshes * 16384;
    obj->Modified = 0;
    for (int i = 0; i < obj->nVertices; i++)
        if (obj->Vertices[i].Calc.y + 10.0f > FloorLevel) FloorLevel = obj->Vertices[i].Calc.y + 10.0f;
    // The current and previous poses start equal, so a new mesh shows no movement between them.
    m->CurCoo = m->PrevCoo = obj->Coo;
    m->CurRot = m->PrevRot = obj->Rot;
    // Counted last, since the slot number is used above for the face tags. The returned pointer
    // refers into Meshes and stays the world's property.
    nMeshes++;
    return m;
}

int CPhysic::AddPlan(float a, float b, float c, float d, float response, float friction)
{
    if (nPlans >= MAX_PLANS) {
        PH_Log("AddPlan: the plane table is full, plane refused", nPlans);
        return -1;
    }
    // A plane without a direction (or with values that are not numbers) would give every body
    // near it a NaN normal.
    const float n2 = a * a + b * b + c * c;
    // The first test catches zero, tiny and NaN normals, and the second those whose squared length
    // overflows: a normal of (1e-7, 0, 0) gives about 1e-14 and is refused, as is one with a
    // component of 1e20.
    if (!(n2 > 1e-12f) || !std::isfinite(n2) || !std::isfinite(d) || !std::isfinite(response) ||
        !std::isfinite(friction)) {
        PH_Log("AddPlan: a plane without a normal or with a value that is not a number refused", n2);
        return -1;
    }
    Plans[nPlans].Init(a, b, c, d);
    Plans[nPlans].Normalise();
    PlanResponse[nPlans] = response;
    if (!planeIsWater) {
        // A solid plane gives back at most the approach speed it was met with.
        if (response < 0.0f || response > 1.0f) PH_Log("AddPlan: a restitution outside 0 to 1 clamped", response);
        PlanResponse[nPlans] = response < 0.0f ? 0.0f : (response > 1.0f ? 1.0f : response);
    }
    PlanFriction[nPlans] = friction;
    return nPlans++;
}

// Water is stored as a negated response, so a value of 0.3 becomes -0.3. The member flag tells
// AddPlan to skip the clamp that would turn it into 0, and it is lowered again even when the plane
// is refused, so that the next solid plane is clamped.
int CPhysic::AddPlanWater(float a, float b, float c, float d, float value, float friction)
{
    planeIsWater = true;
    const int k = AddPlan(a, b, c, d, -value, friction);
    planeIsWater = false;
    return k;
}

// ---------------------------------------------------------------------------------- pair sets

void CPhysic::SetPair(int i, int j)
{
    if (i < 0 || j < 0 || i >= MAX_OBJECTS || j >= MAX_OBJECTS) return;
    // A body paired with itself is kept as a flag apart from the lists, and setting it leaves
    // candidatesValid alone.
    if (i == j) {
        if ((int)selfPair.size() <= i) selfPair.resize((size_t)i + 1, 0);
        selfPair[(size_t)i] = 1;
        return;
    }
    if ((int)nearBySlot.size() <= j) {
        nearBySlot.resize((size_t)j + 1);
        nearByHeight.resize((size_t)j + 1);
    }
    // The pair is filed under its second slot only, so order matters: SetPair(2, 5) puts 2 in the
    // list of slot 5, and TestPair(5, 2) does not find it.
    std::vector<int>& l = nearBySlot[(size_t)j];
    if (std::find(l.begin(), l.end(), i) == l.end()) l.push_back(i);
    candidatesValid = false;
}

bool CPhysic::TestPair(int i, int j) const
{
    if (i < 0 || j < 0) return false;
    if (i == j) return i < (int)selfPair.size() && selfPair[(size_t)i];
    // The lists grow only as far as the highest second slot set, so a slot beyond them simply has
    // no pairs.
    if (j >= (int)nearBySlot.size()) return false;
    const std::vector<int>& l = nearBySlot[(size_t)j];
    return std::find(l.begin(), l.end(), i) != l.end();
}

void CPhysic::SetPairC(int i, int j)
{
    if (i < 0 || j < 0) return;
    // The first slot fills the high 32 bits and the second the low ones, so (1, 2) becomes
    // 4294967298 and differs from (2, 1). Inserting at the lower bound keeps the keys sorted and
    // unique, which the binary search in TestPairC depends on.
    const uint64_t key = (uint64_t)(uint32_t)i << 32 | (uint32_t)j;
    auto at = std::lower_bound(jointPairs.begin(), jointPairs.end(), key);
    if (at == jointPairs.end() || *at != key) jointPairs.insert(at, key);
}

bool CPhysic::TestPairC(int i, int j) const
{
    if (jointPairs.empty() || i < 0 || j < 0) return false;
    const uint64_t key = (uint64_t)(uint32_t)i << 32 | (uint32_t)j;
    return std::binary_search(jointPairs.begin(), jointPairs.end(), key);
}

// Adds both directions of each joint whose two bodies are in this world, keeping the pairs already
// present. Keys are appended unsorted and then sorted and deduplicated once, so TestPairC must not
// be called in between.
void CPhysic::TagCollisionLinks()
{
    // A body's slot is its Index when this world holds it there (FIXED and the bodies of other
    // worlds are in none of its slots).
    auto slotOf = [&](const CPhysicObject* b) {
        return b && b->Index >= 0 && b->Index < nObjects && Objects[b->Index] == b ? b->Index : -1;
    };
    const size_t before = jointPairs.size();
    for (int j = 0; j < nJoints; j++) {
        for (CPhysicJoint* n = Joints[j]; n; n = n->Next) {
            const int a = slotOf(n->Obj1), c = slotOf(n->Obj2);
            if (a < 0 || c < 0) continue;
            jointPairs.push_back((uint64_t)(uint32_t)a << 32 | (uint32_t)c);
            jointPairs.push_back((uint64_t)(uint32_t)c << 32 | (uint32_t)a);
        }
    }
    // Nothing was appended, so the keys are still in order and the sort can be skipped.
    if (jointPairs.size() == before) return;
    std::sort(jointPairs.begin(), jointPairs.end());
    jointPairs.erase(std::unique(jointPairs.begin(), jointPairs.end()), jointPairs.end());
}

// ---------------------------------------------------------------------------------- clearing

void CPhysic::freeJoints()
{
    // An anchor body made for a chain belongs to the chains that name it; several records, of
    // one chain or of several, may name the same one, so each is deleted once, after every
    // record is gone.
    std::vector<CPhysicObject*> anchors;
    for (int j = 0; j < nJoints; j++) {
        CPhysicJoint* n = Joints[j];
        while (n) {
            CPhysicJoint* next = n->Next;
            CPhysicObject* o = n->Obj2;
            // This reads the second body of every record, so those bodies must still be alive when
            // the joints are freed. FIXED is a global and must never reach the delete below.
            if (o && o != &FIXED && o->Anchored) anchors.push_back(o);
            delete[] n->RowStart;
            delete[] n->RowCount;
            delete n;
            n = next;
        }
        Joints[j] = nullptr;
    }
    nJoints = 0;
    // Sorting by address brings repeated anchors together, which unique needs in order to drop
    // them.
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
    for (CPhysicObject* o : anchors) delete o;  // its destructor releases its trees and partition
}

// Forgets the bodies without deleting them, while mesh trees and joints are really released. The
// mesh loop needs the old nMeshes, so the count is zeroed after it.
void CPhysic::Reset()
{
    FloorLevel = -100000.0f;
    for (int i = 0; i < nMeshes; i++) {
        Meshes[i].Bsp.clean();
        Meshes[i].Bsp.Free();
    }
    nMeshes = 0;
    nObjects = 0;
    candidatesValid = false;
    nPlans = 0;
    freeJoints();
}

// Drops bodies and joints only; meshes, planes and FloorLevel stay as they are.
void CPhysic::ResetObjsArray()
{
    nObjects = 0;
    candidatesValid = false;
    freeJoints();
}

void CPhysic::ParticlesFree()
{
    delete[] Particles;
    // Cleared so that a second call, such as the destructor's after Free, deletes a null pointer
    // and does nothing.
    Particles = nullptr;
    nParticles = 0;
}

void CPhysic::Free()
{
    Reset();
    ParticlesFree();
}
