// Joint chains: appending records, numbering, the body table, the row layout and the assembly of
// the chain's Jacobian blocks into the dense system.
#include "physics/joint.h"

#include "mesh/vecops.h"
#include "physics/physic.h"

#include <initializer_list>
#include <vector>

// Builds and lays out a chain of joint records for the solver. The appending methods go through
// append, which refuses a record that would overfill the body table, and then fill in the record's
// geometry and mark its bodies through JointBody. Before assembly, Nbre numbers the records and
// NbreOp gives each body its table index; rows are then stacked record by record. Block builds one
// body's part of a record, and the assembly places it at the record's first row and at column 6
// times the body's index. The indices live in the shared body objects, so they hold only until
// another chain containing the same body is numbered.
int MOBIL_JOINT_DIM = 4;
int FIXED_JOINT_DIM = 4;
int PIVOT_JOINT_DIM = 6;
int BALL_JOINT_DIM = 3;
int SPRING_JOINT_DIM = 4;
int FIXED_PIVOT_DIM = 5;

CPhysicJoint::CPhysicJoint()
{
    // The entries stay null until NbreOp fills the table, and only the first nObjs of them are
    // meaningful.
    for (int i = 0; i < MAX_BODIES; i++) Objs[i] = nullptr;
    for (CVector* v : {&Point, &Axis1, &Axis2, &Anchor1, &Anchor2}) v->Init(0, 0, 0);
}

int CPhysicJoint::Rows(int type)
{
    switch (type) {
    case JOINT_MOBILE:
        return MOBIL_JOINT_DIM;
    case JOINT_FIXED:
        return FIXED_JOINT_DIM;
    case JOINT_PIVOT:
        return PIVOT_JOINT_DIM;
    case JOINT_BALL:
        return BALL_JOINT_DIM;
    case JOINT_SPRING:
    case JOINT_FIXED_SPRING:
        return SPRING_JOINT_DIM;
    case JOINT_FIXED_PIVOT:
        return FIXED_PIVOT_DIM;
    default:
        return 0;
    }
}

void JointBody(CPhysicObject* b, CVector anchor)
{
    if (!b) return;
    // Set before the capacity test, so a body whose direction table is full still counts as
    // jointed.
    b->Jointed = true;
    if (b->nAnchorDirs >= 32) return;  // the table is full: the direction is not kept
    b->AnchorDirs[b->nAnchorDirs++] = anchor.Normalise();
}

namespace {

// Body table entries of the chain from `from`, with one more record linking b1 and b2 (b2 null
// for a fixed record, which adds FIXED as an entry of its own).
int tableSize(const CPhysicJoint* from, const CPhysicObject* b1, const CPhysicObject* b2)
{
    std::vector<const CPhysicObject*> seen;
    int fixed = 0;
    auto add = [&](const CPhysicObject* o) {
        for (const CPhysicObject* s : seen)
            if (s == o) return;
        seen.push_back(o);
    };
    for (const CPhysicJoint* r = from; r; r = r->Next) {
        add(r->Obj1);
        if (r->TwoBodies()) add(r->Obj2);
        else fixed++;
    }
    add(b1);
    if (b2) add(b2);
    else fixed++;
    return (int)seen.size() + fixed;
}

CPhysicJoint* append(CPhysicJoint* self, int type, CPhysicObject* b1, CPhysicObject* b2)
{
    // Tested before anything is allocated or linked, so a refusal leaves the chain as it was. The
    // callers return at once on null, which leaves the bodies unmarked too.
    if (tableSize(self, b1, b2) > CPhysicJoint::MAX_BODIES) {
        PH_Log("joint refused: a chain links at most 32 bodies");
        return nullptr;
    }
    CPhysicJoint* last = self;
    while (last->Next) last = last->Next;
    CPhysicJoint* r = new CPhysicJoint;
    r->Type = type;
    r->Obj1 = b1;
    // A null second body becomes FIXED, so later code can read Obj2 of an appended record without
    // a null test.
    r->Obj2 = b2 ? b2 : &FIXED;
    last->Next = r;
    return r;
}

}  // namespace

CPhysicJoint* CPhysicJoint::AddJoint(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2)
{
    CPhysicJoint* r = append(this, JOINT_MOBILE, b1, b2);
    if (!r) return nullptr;
    r->Anchor1 = a1;
    r->Anchor2 = a2;
    JointBody(b1, a1);
    JointBody(b2, a2);
    return r;
}

CPhysicJoint* CPhysicJoint::Fixe(CVector point, CPhysicObject* b, CVector a)
{
    CPhysicJoint* r = append(this, JOINT_FIXED, b, nullptr);
    if (!r) return nullptr;
    r->Anchor1 = a;
    r->Point = point;
    JointBody(b, a);
    return r;
}

CPhysicJoint* CPhysicJoint::AddJointPivot(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2,
                                          CVector axis1, CVector axis2)
{
    CPhysicJoint* r = append(this, JOINT_PIVOT, b1, b2);
    if (!r) return nullptr;
    r->Anchor1 = a1;
    r->Anchor2 = a2;
    r->Axis1 = axis1;
    r->Axis2 = axis2;
    JointBody(b1, a1);
    JointBody(b2, a2);
    return r;
}

CPhysicJoint* CPhysicJoint::AddJointBall(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2)
{
    CPhysicJoint* r = append(this, JOINT_BALL, b1, b2);
    if (!r) return nullptr;
    r->Anchor1 = a1;
    r->Anchor2 = a2;
    JointBody(b1, a1);
    JointBody(b2, a2);
    return r;
}

CPhysicJoint* CPhysicJoint::AddJointSpring(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2,
                                           float stiffness)
{
    CPhysicJoint* r = append(this, JOINT_SPRING, b1, b2);
    if (!r) return nullptr;
    r->Anchor1 = a1;
    r->Anchor2 = a2;
    r->Stiffness = stiffness;
    r->Length1 = a1.Norme();
    r->Length2 = a2.Norme();
    // The rest length is the present distance between the two body positions, not between the
    // anchors, so both bodies must be placed before the spring is added. Both pointers are
    // dereferenced here and must not be null.
    r->RestLength = vsub(b1->Position, b2->Position).Norme();
    r->Stretch = 0.0f;
    JointBody(b1, a1);
    JointBody(b2, a2);
    return r;
}

CPhysicJoint* CPhysicJoint::FixePivot(CVector point, CPhysicObject* b, CVector a, CVector axis)
{
    CPhysicJoint* r = append(this, JOINT_FIXED_PIVOT, b, nullptr);
    if (!r) return nullptr;
    r->Anchor1 = a;
    r->Point = point;
    r->Axis1 = axis;
    FIXED.Anchored = true;
    JointBody(b, a);
    return r;
}

CPhysicJoint* CPhysicJoint::FixeSpring(CVector point, CPhysicObject* b, CVector a, float stiffness)
{
    CPhysicJoint* r = append(this, JOINT_FIXED_SPRING, b, nullptr);
    if (!r) return nullptr;
    r->Anchor1 = a;
    r->Point = point;
    r->Stiffness = stiffness;
    // Measured from the body's position to the world point, so the body must already be in place.
    r->Length1 = r->RestLength = vsub(b->Position, point).Norme();
    r->Stretch = 0.0f;
    JointBody(b, a);
    return r;
}

// Index is counted from the record this is called on. RowStart and RowCount are addressed by it,
// so the call belongs on the head.
int CPhysicJoint::Nbre()
{
    int n = 0;
    for (CPhysicJoint* r = this; r; r = r->Next) r->Index = n++;
    return n;
}

// The body table: every distinct body in order of first appearance, FIXED once per fixed record.
// FIXED's own index is not written: the fixed world is shared by every chain (and by chains solved
// at once on the workers) and no block is ever placed in its columns.
int CPhysicJoint::NbreOp()
{
    nObjs = 0;
    auto add = [&](CPhysicObject* o, bool search) {
        if (search)
            for (int k = 0; k < nObjs; k++)
                if (Objs[k] == o) {
                    o->JointIndex = k;
                    return;
                }
        if (nObjs >= MAX_BODIES) {
            // ProcessBaseJoints looks for this negative index after calling NbreOp and skips the
            // chain when it finds one.
            if (o != &FIXED) o->JointIndex = -1;  // not in the table: the chain cannot be solved
            return;
        }
        Objs[nObjs] = o;
        if (o != &FIXED) o->JointIndex = nObjs;
        nObjs++;
    };
    for (CPhysicJoint* r = this; r; r = r->Next) {
        add(r->Obj1, true);
        // FIXED is added without a search, so two fixed records take two entries, and each entry
        // widens the system by 6 columns.
        if (r->TwoBodies()) add(r->Obj2, true);
        else add(&FIXED, false);
    }
    return nObjs;
}

int CPhysicJoint::setupJacobian()
{
    // Numbering comes first because the count sizes the arrays and Index addresses them below.
    const int n = Nbre();
    SystemObjs = NbreOp();
    delete[] RowStart;
    delete[] RowCount;
    RowStart = new int[n];
    RowCount = new int[n];
    // Running sum of the rows: a pivot, a ball and a fixed record have 6, 3 and 4 rows, so they
    // start at 0, 6 and 9 and nRows ends at 13.
    int rows = 0;
    for (CPhysicJoint* r = this; r; r = r->Next) {
        RowCount[r->Index] = Rows(r->Type);
        RowStart[r->Index] = rows;
        rows += RowCount[r->Index];
    }
    nRows = rows;
    SystemJoints = n;
    return nRows;
}

// Compacts the table in place and keeps the order of the other bodies. The records and the
// JointIndex values are left alone, so the next NbreOp rebuilds the table from the records and
// lists b again if one still names it.
CPhysicJoint* CPhysicJoint::del(CPhysicObject* b)
{
    int k = 0;
    for (int i = 0; i < nObjs; i++)
        if (Objs[i] != b) Objs[k++] = Objs[i];
    nObjs = k;
    return this;
}

void CPhysicJoint::Block(CMatrix_MxN* J, bool second) const
{
    const CPhysicObject* b = second ? Obj2 : Obj1;
    // The anchor is turned by the body's orientation but not moved by its position, which gives
    // the lever arm from the body's position in world axes.
    const CVector r = vmulPoint(second ? Anchor2 : Anchor1, b->Orientation);
    // The two bodies of a record enter with opposite signs, so the rows express the difference of
    // their motions.
    const float k = second ? -1.0f : 1.0f;
    switch (Type) {
    case JOINT_MOBILE:
    case JOINT_FIXED:
        J->Jacobian(r, k);
        break;
    case JOINT_PIVOT:
        J->JacobianPivot(r, vmulPoint(second ? Axis2 : Axis1, b->Orientation), k);
        break;
    case JOINT_BALL:
        J->Jacobian3(r, k);
        break;
    case JOINT_SPRING:
    case JOINT_FIXED_SPRING:
        J->JacobianSpring(r, k, Stiffness);
        break;
    case JOINT_FIXED_PIVOT:
        J->JacobianPivotFixe(r, vmulPoint(Axis1, b->Orientation), k);
        break;
    default:
        J->Free();
        break;
    }
}

// With a = 12, b = 4 and c = 6, S goes to row 16, column 6, and the transposed block to row 6,
// column 16. The transposed matrix is a separate allocation, released here.
void PatchMatandtMat(CMatrix_MxN* M, int a, int b, int c, CMatrix_MxN* S)
{
    M->Patch(a + b, c, S);
    CMatrix_MxN* T = S->TransposeSign();
    M->Patch(c, a + b, T);
    delete T;
}

// Reads RowStart, Index and JointIndex as they stand, so setupJacobian or BigJacobian must have
// run on this head since the chain last changed.
void CPhysicJoint::BigJacobianPatch(CMatrix_MxN* A, int rowOffset, int)
{
    CMatrix_MxN J;
    for (CPhysicJoint* r = this; r; r = r->Next) {
        // FIXED is passed over because it is shared by chains that may be solved on several
        // threads at once.
        if (r->Obj1 != &FIXED) r->Obj1->nContacts = 0;
        if (r->Obj2 != &FIXED) r->Obj2->nContacts = 0;
        const int row = RowStart[r->Index];
        r->Block(&J, false);
        PatchMatandtMat(A, rowOffset, row, 6 * r->Obj1->JointIndex, &J);
        // A fixed record gets only its first body's block; its FIXED entry receives none.
        if (r->TwoBodies()) {
            r->Block(&J, true);
            PatchMatandtMat(A, rowOffset, row, 6 * r->Obj2->JointIndex, &J);
        }
    }
}

// Lays the chain out again and returns a new matrix holding only the joint blocks, without the
// transposed ones. The caller owns it and must delete it.
CMatrix_MxN* CPhysicJoint::BigJacobian()
{
    const int n = Nbre();
    SystemObjs = NbreOp();
    // The arrays are reused only when they have one entry per record of the chain as it is now.
    if (!RowStart || SystemJoints != n) {
        delete[] RowStart;
        delete[] RowCount;
        RowStart = new int[n];
        RowCount = new int[n];
    }
    int rows = 0;
    for (CPhysicJoint* r = this; r; r = r->Next) {
        RowCount[r->Index] = Rows(r->Type);
        RowStart[r->Index] = rows;
        rows += RowCount[r->Index];
    }
    nRows = rows;
    SystemJoints = n;
    CMatrix_MxN* M = new CMatrix_MxN;
    // Six columns per table entry: two records joining three distinct bodies give 18 columns.
    M->Init(nRows, 6 * SystemObjs);
    CMatrix_MxN J;
    for (CPhysicJoint* r = this; r; r = r->Next) {
        if (r->Obj1 != &FIXED) r->Obj1->nContacts = 0;
        if (r->Obj2 != &FIXED) r->Obj2->nContacts = 0;
        r->Block(&J, false);
        M->Patch(RowStart[r->Index], 6 * r->Obj1->JointIndex, &J);
        if (r->TwoBodies()) {
            r->Block(&J, true);
            M->Patch(RowStart[r->Index], 6 * r->Obj2->JointIndex, &J);
        }
    }
    return M;
}

CMatrix_MxN* CPhysicJoint::BigJacobian(int) { return BigJacobian(); }
