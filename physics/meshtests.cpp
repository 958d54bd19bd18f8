// Bodies against the world's collision meshes: a bounding-box rejection, the candidate faces of
// the mesh's face tree (per slot), the face test of the body's shape on the faces in front of its
// centre, and the sweep of a fast body through the faces.
#include "physics/boxtables.h"
#include "physics/faces.h"
#include "physics/physic.h"
#include "physics/spherewalk.h"

#include "mesh/object3d.h"

#include <xmmintrin.h>

namespace {

// Gives a signed value: positive on the side the normal points to, zero on the plane, and a true
// distance only while NormCalc has unit length. With normal (0,1,0), a corner at height 2 and X at
// height 5 it gives 5 - 2 = 3.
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

// The comparisons are inclusive, so boxes that only touch overlap, and a face lying flat along an
// axis, whose box has no thickness there, can still meet another box.
bool boxesOverlap(const CVector& lo1, const CVector& hi1, const CVector& lo2, const CVector& hi2)
{
    return lo1.x <= hi2.x && hi1.x >= lo2.x && lo1.y <= hi2.y && hi1.y >= lo2.y && lo1.z <= hi2.z && hi1.z >= lo2.z;
}

}  // namespace

// Looks for an axis that separates the sphere from an oriented box whose axes are rows 0 to 2 of m
// and whose centre is row 3. A result of 0 comes from the radius test or a separating axis; 1 only
// means that none of the seven tried axes separates them, so it is a filter and not proof of
// contact.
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
        // Box reach plus sphere radius less centre distance, all along u. With a reach of 2, a
        // radius of 1 and a centre 3.5 away this is -0.5, a gap, while exactly 0 still counts as
        // meeting.
        if (f_abs(vdot(A, u)) + f_abs(vdot(B, u)) + f_abs(vdot(C, u)) + r - f_abs(vdot(d, u)) < 0.0f) return 0;
    }
    return 1;
}

int CPhysic::IsBallCollidingFace(CVector& c, float r, CFace* f, int record, int slot)
{
    const CVector& n = f->NormCalc;
    // The segment runs 1000 normals to either side of the centre, so with a unit normal a plane
    // farther away than that is not found.
    const CVector A = vadd(c, vscale(n, 1000.0f)), B = vsub(c, vscale(n, 1000.0f));
    const float sA = side(f, A), sB = side(f, B);
    // Requires the ends on strictly opposite sides. This also keeps the division below from
    // meeting sA equal to sB, as with a zero normal, and the negated form turns NaN away.
    if (!(sA * sB < 0.0f)) return 0;
    // With the centre 2 in front of the plane, sA is 1002 and sB is -998, so the fraction is 1002
    // / 2000 = 0.501 and P lands 2 behind the centre along the normal, at its foot on the plane.
    const CVector P = vadd(A, vscale(vsub(B, A), sA / (sA - sB)));
    const float dist = length(vsub(P, c));
    if (!(dist < r) || !InsideFace(f, P, FACE_TOLERANT)) return 0;
    // The return value does not depend on record, so a caller can pass 0 to ask about contact
    // without adding a point to the slot.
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

// Does the work of the single-face test in four lanes, but returns the number of faces touched
// instead of 0 or 1. The count must be 1 to 4: lane 0 reads f[0] even when count is 0. Contacts
// are added in the order of the faces given.
int CPhysic::IsBallCollidingFaces(const CVector& c, float r, CFace* const* f, int count, int record, int slot)
{
    // Lanes past count repeat the first face; their outcome is dropped.
    CFace* F[4];
    for (int k = 0; k < 4; k++) F[k] = f[k < count ? k : 0];
    auto lanes = [&](auto get) { return _mm_setr_ps(get(F[0]), get(F[1]), get(F[2]), get(F[3])); };
    const __m128 nx = lanes([](const CFace* g) { return g->NormCalc.x; });
    const __m128 ny = lanes([](const CFace* g) { return g->NormCalc.y; });
    const __m128 nz = lanes([](const CFace* g) { return g->NormCalc.z; });
    __m128 vx[3], vy[3], vz[3];
    for (int k = 0; k < 3; k++) {
        vx[k] = lanes([k](const CFace* g) { return g->vp[k]->Calc.x; });
        vy[k] = lanes([k](const CFace* g) { return g->vp[k]->Calc.y; });
        vz[k] = lanes([k](const CFace* g) { return g->vp[k]->Calc.z; });
    }
    const __m128 cx = _mm_set1_ps(c.x), cy = _mm_set1_ps(c.y), cz = _mm_set1_ps(c.z);
    const __m128 thousand = _mm_set1_ps(1000.0f), zero = _mm_setzero_ps();
    auto dot = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
    };
    // side(f, X): the normal's product with X less its product with the first corner.
    const __m128 d0 = dot(nx, ny, nz, vx[0], vy[0], vz[0]);
    const __m128 ax = _mm_add_ps(cx, _mm_mul_ps(nx, thousand)), ay = _mm_add_ps(cy, _mm_mul_ps(ny, thousand));
    const __m128 az = _mm_add_ps(cz, _mm_mul_ps(nz, thousand));
    const __m128 bx = _mm_sub_ps(cx, _mm_mul_ps(nx, thousand)), by = _mm_sub_ps(cy, _mm_mul_ps(ny, thousand));
    const __m128 bz = _mm_sub_ps(cz, _mm_mul_ps(nz, thousand));
    const __m128 sA = _mm_sub_ps(dot(nx, ny, nz, ax, ay, az), d0), sB = _mm_sub_ps(dot(nx, ny, nz, bx, by, bz), d0);
    __m128 ok = _mm_cmplt_ps(_mm_mul_ps(sA, sB), zero);
    // No lane leaves early, so one with sA equal to sB divides by zero here. Its result cannot
    // count, because the sign test has already cleared that lane in ok and later tests are only
    // combined with AND.
    const __m128 t = _mm_div_ps(sA, _mm_sub_ps(sA, sB));
    const __m128 px = _mm_add_ps(ax, _mm_mul_ps(_mm_sub_ps(bx, ax), t));
    const __m128 py = _mm_add_ps(ay, _mm_mul_ps(_mm_sub_ps(by, ay), t));
    const __m128 pz = _mm_add_ps(az, _mm_mul_ps(_mm_sub_ps(bz, az), t));
    const __m128 ex = _mm_sub_ps(px, cx), ey = _mm_sub_ps(py, cy), ez = _mm_sub_ps(pz, cz);
    const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez));
    // length(): the root of a positive square, otherwise 0.
    const __m128 dist = _mm_and_ps(_mm_cmpgt_ps(l2, zero), _mm_sqrt_ps(l2));
    ok = _mm_and_ps(ok, _mm_cmplt_ps(dist, _mm_set1_ps(r)));
    // InsideFace(FACE_TOLERANT): ((P - u) x (v - u)) . n above -SMALLF over the three edges.
    const __m128 tolerance = _mm_set1_ps(-SMALLF);
    for (int k = 0; k < 3; k++) {
        // The third edge wraps from corner 2 back to corner 0. The corners must run in the order
        // that makes these cross products point along the normal; with the opposite order inner
        // points would fail.
        const int j = (k + 1) % 3;
        const __m128 qx = _mm_sub_ps(px, vx[k]), qy = _mm_sub_ps(py, vy[k]), qz = _mm_sub_ps(pz, vz[k]);
        const __m128 ux = _mm_sub_ps(vx[j], vx[k]), uy = _mm_sub_ps(vy[j], vy[k]), uz = _mm_sub_ps(vz[j], vz[k]);
        const __m128 wx = _mm_sub_ps(_mm_mul_ps(qy, uz), _mm_mul_ps(qz, uy));
        const __m128 wy = _mm_sub_ps(_mm_mul_ps(qz, ux), _mm_mul_ps(qx, uz));
        const __m128 wz = _mm_sub_ps(_mm_mul_ps(qx, uy), _mm_mul_ps(qy, ux));
        ok = _mm_and_ps(ok, _mm_cmpgt_ps(dot(wx, wy, wz, nx, ny, nz), tolerance));
    }
    // For count 3 the mask is binary 0111, which drops the fourth lane; otherwise a touched first
    // face would be counted and recorded twice.
    const int hits = _mm_movemask_ps(ok) & ((1 << count) - 1);
    if (!hits) return 0;
    alignas(16) float Px[4], Py[4], Pz[4], D[4];
    _mm_store_ps(Px, px);
    _mm_store_ps(Py, py);
    _mm_store_ps(Pz, pz);
    _mm_store_ps(D, dist);
    int touching = 0;
    for (int k = 0; k < count; k++) {
        if (!(hits >> k & 1)) continue;
        touching++;
        if (record != 1) continue;
        CContactPoint* q = NewContact(slot);
        q->depth = r - D[k];
        q->normal = F[k]->NormCalc;
        q->point = vmake(Px[k], Py[k], Pz[k]);
        q->kind = 3;
        q->index = F[k]->tag;
    }
    return touching;
}

// Here the foot is taken on the plane a, b, cc, d supplied by the caller, still moving along the
// face's own normal. There is no sign test, so a crossing beyond the segment is left to the
// distance test, and the inside test uses FACE_OPEN instead of FACE_TOLERANT.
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
            // The node centre goes from the body's frame to the world, but the radius is used as
            // stored, so World must not scale.
            CVector c = vmulPoint(s.pos, B->World);
            return IsBallCollidingFace(c, s.radius, f, record, slot);
        },
        [&](int, const CSphereTreeNode& s) {
            CVector c = vmulPoint(s.pos, B->World);
            // Record is fixed at 0 here, so testing a node through this function never leaves a
            // contact; only the function above can record one.
            return IsBallCollidingFace(c, s.radius, f, 0, slot) != 0;
        });
}

// Runs from cheap to costly: bounding test, candidate faces, shape test on each face, and the
// sweep only if nothing touched. The result is 0 or 1; the count only decides whether the sweep is
// needed.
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
    // A sphere meets the faces in front of its centre four at a time.
    CFace* batch[4];
    int batched = 0;
    for (const int fi : *faces) {
        if (fi < 0 || fi >= obj->nFaces) continue;
        CFace* f = &obj->Faces[fi];
        // A centre on the plane or behind it skips the face, so a body is pushed out only towards
        // the front.
        if (!(side(f, p) > 0.0f)) continue;
        if (B->Type == PHYSIC_SPHERE) {
            batch[batched++] = f;
            if (batched == 4) {
                count += IsBallCollidingFaces(p, r, batch, 4, record, slot);
                batched = 0;
            }
            continue;
        }
        switch (B->Type) {
        case PHYSIC_POB:
            count += IsPOBCollidingFace(i, B->Pob, f, record, slot);
            break;
        case PHYSIC_SPHERETREE:
            // The walk starts at the last node of the array, so an empty tree has to be skipped or
            // the index would be -1.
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
    // Tests the one to three faces left from the last group: of six faces, four were tested in the
    // loop and two are tested here. The guard also keeps an empty batch from being read.
    if (batched) count += IsBallCollidingFaces(p, r, batch, batched, record, slot);
    if (count > 0) return 1;
    // Sweeps only if the body covers more than its radius in one interval. At speed 30 and
    // interval 0.02 it covers 0.6, so a radius of 0.5 is swept and a radius of 1 is not.
    if (!(length(B->Velocity) * TimeInterval > r)) return 0;
    int result = 0;
    // Unlike the loop above, this one does not ask for the centre in front, since a fast body may
    // already have its centre behind the face it crossed. It does not stop at the first hit, so
    // later faces are tested too.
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
        // Marks the cells whose sphere reaches the face's plane: a centre 3 from the plane with
        // radius 2 stays unmarked. The marks hold for this face and slot only and must be set
        // again before the edges are filtered for another face.
        for (int c = 0; c < 64; c++)
            part->cells[c].marks[slot] = f_abs(vdot(n, part->cells[c].centreWorld) - d0) < part->cells[c].radius;
    }
    int count = 0;
    const EdgeListD* edges = m->EdgesD;
    for (int k = 0; k < edges->nList; k++) {
        const int a = edges->List[k].a, b = edges->List[k].b;
        if (a < 0 || a >= m->nVertices || b < 0 || b >= m->nVertices) continue;
        // An edge is dropped only when the cells of both its ends are unmarked; one marked end is
        // enough to keep it. Without a partition this filter is off and the box test alone thins
        // out the edges.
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
