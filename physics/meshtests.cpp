// Bodies against the world's collision meshes: a bounding-box rejection, the candidate faces of
// the mesh's face tree (per slot), the face test of the body's shape on the faces in front of its
// centre, and the sweep of a fast body through the faces.
#include "physics/boxtables.h"
#include "physics/faces.h"
#include "physics/physic.h"
#include "physics/spherewalk.h"

#include "mesh/object3d.h"

namespace {

float side(const CFace* f, const CVector& X)
{
    return vdot(f->NormCalc, X) - vdot(f->NormCalc, f->p0->Calc);
}

// The face's world box as the collision preparation keeps it in the corner mappings: centre
// (mp0.x, mp0.y, mp1.x), half sizes (mp1.y, mp2.x, mp2.y).
void faceBox(const CFace& f, CVector& lo, CVector& hi)
{
    const CVector c = vmake(f.mp0.x, f.mp0.y, f.mp1.x), h = vmake(f.mp1.y, f.mp2.x, f.mp2.y);
    lo = vsub(c, h);
    hi = vadd(c, h);
}

bool boxesOverlap(const CVector& lo1, const CVector& hi1, const CVector& lo2, const CVector& hi2)
{
    return lo1.x <= hi2.x && hi1.x >= lo2.x && lo1.y <= hi2.y && hi1.y >= lo2.y && lo1.z <= hi2.z && hi1.z >= lo2.z;
}

}  // namespace

int CPhysic::IsPobSphere(CVector& c, float r, CVector& half, CMatrix& m, float boxRadius)
{
    const CVector d = vsub(c, vmake(m.m[3][0], m.m[3][1], m.m[3][2]));
    if (length(d) >= boxRadius + r) return 0;
    const CVector A = vscale(vmake(m.m[0][0], m.m[0][1], m.m[0][2]), half.x);
    const CVector B = vscale(vmake(m.m[1][0], m.m[1][1], m.m[1][2]), half.y);
    const CVector C = vscale(vmake(m.m[2][0], m.m[2][1], m.m[2][2]), half.z);
    const CVector axes[7] = {A, B, C, vadd(A, B), vadd(A, C), vadd(B, C), vadd(vadd(A, B), C)};
    for (const CVector& axis : axes) {
        const CVector u = unit(axis);
        if (f_abs(vdot(A, u)) + f_abs(vdot(B, u)) + f_abs(vdot(C, u)) + r - f_abs(vdot(d, u)) < 0.0f) return 0;
    }
    return 1;
}

int CPhysic::IsBallCollidingFace(CVector& c, float r, CFace* f, int record, int slot)
{
    const CVector& n = f->NormCalc;
    const CVector A = vadd(c, vscale(n, 1000.0f)), B = vsub(c, vscale(n, 1000.0f));
    const float sA = side(f, A), sB = side(f, B);
    if (!(sA * sB < 0.0f)) return 0;
    const CVector P = vadd(A, vscale(vsub(B, A), sA / (sA - sB)));
    const float dist = length(vsub(P, c));
    if (!(dist < r) || !InsideFace(f, P, FACE_TOLERANT)) return 0;
    if (record == 1) {
        CContactPoint* k = NewContact(slot);
        k->depth = r - dist;
        k->normal = n;
        k->point = P;
        k->kind = 3;
        k->index = f->tag;
    }
    return 1;
}

int CPhysic::IsBallCollidingFace(CVector& c, float r, CFace* f, int record, int slot, float a, float b, float cc, float d)
{
    const CVector& n = f->NormCalc;
    const CVector A = vadd(c, vscale(n, 1000.0f)), B = vsub(c, vscale(n, 1000.0f));
    auto L = [&](const CVector& X) { return a * X.x + b * X.y + cc * X.z + d; };
    const float lA = L(A), lB = L(B);
    // A plane parallel to the segment gives no foot.
    if (lA == lB) return 0;
    const CVector P = vadd(A, vscale(vsub(B, A), lA / (lA - lB)));
    if (!(vsub(P, c).Norme2() < r * r) || !InsideFace(f, P, FACE_OPEN)) return 0;
    if (record == 1) {
        CContactPoint* k = NewContact(slot);
        k->depth = r - length(vsub(P, c));
        k->normal = n;
        k->point = P;
        k->kind = 3;
        k->index = f->tag;
    }
    return 1;
}

int CPhysic::IsSphereTreeCollidingFace(int i, int node, CFace* f, int record, int slot)
{
    const CPhysicObject* B = Objects[i];
    return WalkSphereTree(
        B->Tree, node, [](const CSphereTreeNode& s) { return s.level <= 1; },
        [&](int, const CSphereTreeNode& s) {
            CVector c = vmulPoint(s.pos, B->World);
            return IsBallCollidingFace(c, s.radius, f, record, slot);
        },
        [&](int, const CSphereTreeNode& s) {
            CVector c = vmulPoint(s.pos, B->World);
            return IsBallCollidingFace(c, s.radius, f, 0, slot) != 0;
        });
}

int CPhysic::IsObjCollidingMesh(int i, CCollisionMesh* mesh, int record, int slot)
{
    CPhysicObject* B = Objects[i];
    CVector p = B->Position;
    const float r = B->Radius;
    CObject3D* obj = mesh->Object;
    if (!obj || !IsPobSphere(p, r, mesh->Extent, mesh->Mat, mesh->Radius)) return 0;
    const std::vector<int>* faces = mesh->Bsp.GetSlotFaces(p, r, mesh->Mat, slot);
    if (!faces) return 0;
    int count = 0;
    for (const int fi : *faces) {
        if (fi < 0 || fi >= obj->nFaces) continue;
        CFace* f = &obj->Faces[fi];
        if (!(side(f, p) > 0.0f)) continue;
        switch (B->Type) {
        case PHYSIC_SPHERE:
            count += IsBallCollidingFace(p, r, f, record, slot);
            break;
        case PHYSIC_POB:
            count += IsPOBCollidingFace(i, B->Pob, f, record, slot);
            break;
        case PHYSIC_SPHERETREE:
            if (B->Tree && B->Tree->nNodes > 0) count += IsSphereTreeCollidingFace(i, B->Tree->nNodes - 1, f, record, slot);
            break;
        case PHYSIC_CYLINDER:
            count += IsCylinderCollidingFace(i, f, record, slot);
            break;
        case PHYSIC_MESH:
            count += meshEdgesFace(i, f, record, slot);
            break;
        case PHYSIC_BOX: {
            // A box body meets the faces as a box node of its own axes and half sizes.
            CPOB box = BoxBodyNode(B);
            count += IsPobClosingCollidingFace(i, &box, f, record, slot);
            break;
        }
        default:
            break;
        }
    }
    if (count > 0) return 1;
    if (!(length(B->Velocity) * TimeInterval > r)) return 0;
    int result = 0;
    for (const int fi : *faces) {
        if (fi < 0 || fi >= obj->nFaces) continue;
        CFace* f = &obj->Faces[fi];
        if (PropGenEdgeCollisionFace(i, f, 3, f->tag, record, slot)) result = 1;
    }
    return result;
}

// The edges of a mesh body near face f against it.
int CPhysic::meshEdgesFace(int i, CFace* f, int record, int slot)
{
    CPhysicObject* B = Objects[i];
    CObject3D* m = B->Mesh;
    if (!m || !B->Pob || !m->EdgesD) return 0;
    CVector flo, fhi;
    faceBox(*f, flo, fhi);
    const CVector r = vmake(B->Radius, B->Radius, B->Radius);
    if (!boxesOverlap(flo, fhi, vsub(B->Position, r), vadd(B->Position, r))) return 0;
    if (!TrivialTestPobFace(i, B->Pob, f)) return 0;
    SPHERE_PARTITION* part = B->Partition;
    if (part) {
        const CVector& n = f->NormCalc;
        const float d0 = vdot(n, f->p0->Calc);
        for (int c = 0; c < 64; c++)
            part->cells[c].marks[slot] = f_abs(vdot(n, part->cells[c].centreWorld) - d0) < part->cells[c].radius;
    }
    int count = 0;
    const EdgeListD* edges = m->EdgesD;
    for (int k = 0; k < edges->nList; k++) {
        const int a = edges->List[k].a, b = edges->List[k].b;
        if (a < 0 || a >= m->nVertices || b < 0 || b >= m->nVertices) continue;
        if (part && !CellMarked(part, m->Vertices[a].group, slot) && !CellMarked(part, m->Vertices[b].group, slot)) continue;
        const CVector& pa = m->Vertices[a].Calc;
        const CVector& pb = m->Vertices[b].Calc;
        const CVector lo = vmake(std::fmin(pa.x, pb.x), std::fmin(pa.y, pb.y), std::fmin(pa.z, pb.z));
        const CVector hi = vmake(std::fmax(pa.x, pb.x), std::fmax(pa.y, pb.y), std::fmax(pa.z, pb.z));
        if (!boxesOverlap(lo, hi, flo, fhi)) continue;
        count += EdgeCollisionFace(m, a, b, f, 3, f->tag, record, slot);
    }
    return count;
}
