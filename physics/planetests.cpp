// Bodies of every kind against the world's infinite planes, and the box-tree measures (volume,
// inertia, submerged share). Plane contacts have kind 1, index the plane and the plane's normal;
// D(p) is the signed distance, negative under the plane.
#include "physics/physic.h"
#include "physics/spherewalk.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>

namespace {

// Corner signs on the first, second and third axis, in the order contacts are appended.
const float CORNER_SIGNS[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                  {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};

// The plane's coefficients as they stand, not scaled to length 1; the cylinder test normalises its
// own copy.
CVector planeNormal(const CPlane& p)
{
    return vmake(p.a, p.b, p.c);
}

}  // namespace

// Picks the test by the body's type. With record 0 it only answers; otherwise the contacts found
// are appended to the slot's list. An unknown type, or a body without its mesh, tree or box tree,
// gives 0.
int CPhysic::IsObjCollidingPlane(int body, int plane, int record, int slot)
{
    CPhysicObject* B = Objects[body];
    const CPlane& P = Plans[plane];
    const CVector n = planeNormal(P);
    const float D = P.Distance(B->Position);
    // The envelope counts only when recording, so a sphere gets a contact slightly before it meets
    // the plane, with a negative depth.
    const float E = (float)record * COEF_ENVELOPPE;
    int result = 0;
    switch (B->Type) {
    case PHYSIC_CYLINDER:
        return IsCylinderCollidingPlane(body, plane, record, slot);
    case PHYSIC_SPHERE:
        if (D < E + B->Radius) {
            result = 1;
            if (record) {
                CContactPoint* c = NewContact(slot);
                // A sphere of radius 1 whose centre is 0.9 above the plane is 0.1 deep, and its
                // contact point is its lowest point, 0.1 under the plane.
                c->depth = B->Radius - D;
                c->normal = n;
                c->point = vsub(B->Position, vscale(n, B->Radius));
                c->kind = 1;
                c->index = plane;
            }
        }
        return result;
    case PHYSIC_MESH: {
        const CObject3D* m = B->Mesh;
        // Written as a negation so that a distance that is not a number is refused too. Past this
        // reach test the mesh is tested edge by edge.
        if (!(D < E + B->Radius) || !m || !m->EdgesD || m->EdgesD->nList <= 0) return 0;
        const EdgeListD* edges = m->EdgesD;
        for (int k = 0; k < edges->nList; k++) {
            const int ia = edges->List[k].a, ib = edges->List[k].b;
            // An edge naming a vertex outside the mesh is passed over rather than read.
            if (ia < 0 || ia >= m->nVertices || ib < 0 || ib >= m->nVertices) continue;
            const CVector& p0 = m->Vertices[ia].Calc;
            const CVector& p1 = m->Vertices[ib].Calc;
            float s0 = P.Distance(p0), s1 = P.Distance(p1);
            // Only ends strictly on opposite sides give a negative product: an edge that merely
            // touches the plane, or lies wholly under it, makes no contact. This also keeps s0 -
            // s1 below from being zero.
            if (!(s0 * s1 < 0.0f)) continue;
            result = 1;
            if (!record) continue;
            CContactPoint* c = NewContact(slot);
            // The crossing by linear interpolation: distances 3 and -1 give 3 / 4, three quarters
            // of the way from p0 to p1. The depth is that of the end under the plane, here 1.
            c->point = vadd(p0, vscale(vsub(p1, p0), s0 / (s0 - s1)));
            c->depth = f_abs(s0 < s1 ? s0 : s1);
            c->normal = n;
            c->kind = 1;
            c->index = plane;
        }
        return result;
    }
    case PHYSIC_SPHERETREE:
        // The walk starts from the last node of the tree's array.
        if (D < E + B->Radius && B->Tree && B->Tree->nNodes > 0)
            return IsSphereTreeCollidingPlane(body, B->Tree->nNodes - 1, plane, record, slot);
        return 0;
    case PHYSIC_BOX:
        // A cheap refusal by the radius. No envelope is used for a plain box, so each of its
        // contacts has a positive depth.
        if (!(D < B->Radius)) return 0;
        for (int k = 0; k < 8; k++) {
            CVector l = vmake(0, 0, 0);
            // Size holds half sizes along the body's own axes, so the signs reach the eight
            // corners; World then places them.
            for (int a = 0; a < 3; a++) l = vadd(l, vscale(B->Axis[a], B->Size[a] * CORNER_SIGNS[k][a]));
            CVector w = vmulPoint(l, B->World);
            float d = P.Distance(w);
            if (!(d < 0.0f)) continue;
            result = 1;
            // One corner under the plane answers the question; recording goes on, so a box lying
            // flat gets all four of its lower corners.
            if (!record) break;
            CContactPoint* c = NewContact(slot);
            c->depth = -d;
            c->normal = n;
            c->point = w;
            c->kind = 1;
            c->index = plane;
        }
        return result;
    case PHYSIC_POB:
        if (D < B->Radius && B->Pob) return IsPOBCollidingPlane(body, B->Pob, plane, record, slot);
        return 0;
    default:
        return 0;
    }
}

int CPhysic::IsPOBClosingCollidingPlane(int body, CPOB* node, int plane, int record, int slot)
{
    CPhysicObject* B = Objects[body];
    const CPlane& P = Plans[plane];
    const CVector n = planeNormal(P);
    const CVector* axes[3] = {&node->axis1, &node->axis2, &node->axis3};
    int touched = 0;
    for (int k = 0; k < 8; k++) {
        if (!record && touched) return 1;
        CVector l = node->centre;
        for (int a = 0; a < 3; a++) l = vadd(l, vscale(*axes[a], node->upper[a] * CORNER_SIGNS[k][a]));
        CVector w = vmulPoint(l, B->World);
        float d = P.Distance(w);
        if (!(d < COEF_ENVELOPPE * (float)record)) continue;
        touched = 1;
        if (record) {
            CContactPoint* c = NewContact(slot);
            c->depth = -d;
            c->normal = n;
            c->point = vsub(w, vscale(n, d));
            c->kind = 1;
            c->index = plane;
        }
    }
    return touched;
}

// Types 4 and 1 are only enclosing boxes here: they are tested without recording, and a miss skips
// what hangs below them. Types 2 and 3 are solid and give contacts. result gathers the hits along
// the way, so a later miss still returns what the chained boxes before it found.
int CPhysic::IsPOBCollidingPlane(int body, CPOB* node, int plane, int record, int slot)
{
    // Chains (kind 3) and multi nodes (kind 4) are followed in a loop; tree nodes (kind 1)
    // recurse on their first child, whose depth the tree builder bounds.
    int result = 0;
    while (node) {
        switch (node->type) {
        case 4:
            if (!IsPOBClosingCollidingPlane(body, node, plane, 0, slot)) return result;
            node = node->child1;
            break;
        case 2:
            return IsPOBClosingCollidingPlane(body, node, plane, record, slot) | result;
        case 3:
            result |= IsPOBClosingCollidingPlane(body, node, plane, record, slot);
            node = node->child1;
            break;
        case 1:
            if (!IsPOBClosingCollidingPlane(body, node, plane, 0, slot)) return result;
            // The first child's answer never skips the second, whose contacts are needed as well.
            result |= IsPOBCollidingPlane(body, node->child1, plane, record, slot);
            node = node->child2;
            break;
        default:
            return result;
        }
    }
    return result;
}

int CPhysic::IsBallCollidingPlane(CVector& c, float r, int plane, int record, int slot)
{
    const CPlane& P = Plans[plane];
    float d = P.Distance(c);
    if (record && d < r) {
        CVector n = planeNormal(P);
        CContactPoint* k = NewContact(slot);
        // No envelope here: a ball of radius 0.5 with its centre 0.4 above the plane is 0.1 deep.
        k->depth = r - d;
        k->normal = n;
        k->point = vsub(c, vscale(n, r));
        k->kind = 1;
        k->index = plane;
    }
    return 1;
}

// Node centres are stored in the body's space and placed by World one at a time, the ball test
// doing the recording. The last function accepts every node, so it refuses no branch.
int CPhysic::IsSphereTreeCollidingPlane(int body, int n, int plane, int record, int slot)
{
    CPhysicObject* B = Objects[body];
    return WalkSphereTree(
        B->Tree, n, [](const CSphereTreeNode& s) { return s.level <= 1; },
        [&](int, const CSphereTreeNode& s) {
            CVector c = vmulPoint(s.pos, B->World);
            IsBallCollidingPlane(c, s.radius, plane, record, slot);
            return 1;
        },
        [](int, const CSphereTreeNode&) { return true; });
}

int CPhysic::IsCylinderCollidingPlane(int body, int plane, int record, int slot)
{
    CPhysicObject* B = Objects[body];
    const CPlane& P = Plans[plane];
    // Both directions are made unit length, since their dot product is compared with 1 below.
    CVector a = vmulPoint(B->CylinderAxis, B->Orientation);
    a.Normalise();
    CVector n = planeNormal(P);
    n.Normalise();
    // v: the direction across the axis that points most along the normal; none (any direction
    // across) for an upright cylinder.
    CVector v = vcross(vcross(a, n), a);
    // The double product above is the part of n across a: a = (1,0,0) and n = (0,1,0) give
    // (0,1,0). The negated comparison also catches a length that is not a number.
    if (f_abs(vdot(n, a)) > 1.0f - SMALLF || !(v.Norme2() > 0.0f)) v.Base(a, 0);
    v.Normalise();
    // a, v and w are at right angles and of length 1, so the cosine and sine of one angle trace
    // the rim's circle.
    const CVector w = vcross(a, v);
    const float h = B->Length / 2.0f;
    // Points of both rims, the lowest (E -/+ h a - R v) first: each under the plane is a contact
    // as deep as it lies under it. A lying cylinder rests on both ends of its lowest line, a
    // tilted one on the end that is lower, an upright one on a ring of its lower rim (one contact
    // where its axis crosses would leave it balancing on a point).
    int result = 0;
    for (float side : {1.0f, -1.0f})
        for (int k = 0; k < 8; k++) {
            // Steps of an eighth of a turn. At k = 0 the rim point is -R v, the lowest; at k = 4
            // it is +R v, the highest.
            const float angle = 0.785398163f * (float)k;
            const CVector rim = vadd(vscale(v, -std::cos(angle) * B->Radius), vscale(w, std::sin(angle) * B->Radius));
            const CVector p = vadd(vadd(B->Position, vscale(a, side * h)), rim);
            const float d = P.Distance(p);
            if (!(d < COEF_ENVELOPPE * (float)record)) continue;
            result = 1;
            if (!record) return 1;
            CContactPoint* c = NewContact(slot);
            c->depth = -d;
            c->normal = n;
            c->point = p;
            c->kind = 1;
            c->index = plane;
        }
    return result;
}

// Adds up the solid boxes: types 2 and 3 count, types 1 and 4 only lead to their children. upper
// holds half sizes, so halves 1, 2 and 3 make 8 * 6 = 48, the volume of a 2 by 4 by 6 box. Boxes
// that overlap are counted twice, and a null node gives 0.
float CPhysic::CalculateVolumePOB(CPOB* node)
{
    float v = 0.0f;
    while (node) {
        switch (node->type) {
        case 2:
            return v + 8.0f * node->upper[0] * node->upper[1] * node->upper[2];
        case 3:
            v += 8.0f * node->upper[0] * node->upper[1] * node->upper[2];
            node = node->child1;
            break;
        case 4:
            node = node->child1;
            break;
        case 1:
            v += CalculateVolumePOB(node->child1);
            node = node->child2;
            break;
        default:
            return v;
        }
    }
    return v;
}

// Adds the moments of the solid boxes to M's diagonal, by summing a grid of 64 points a side in
// each box. It only adds, so whatever M holds on entry stays in the sum, and the entries off the
// diagonal are left alone.
void CPhysic::CalculateMatriceInertiePOB(CPOB* node, CMatrix* M, float density)
{
    auto box = [&](const CPOB* b) {
        // The mass of one grid point: the box's volume times density, shared among 64 * 64 * 64
        // points. Half sizes of 1 give density * 8 / 262144.
        const float w = b->upper[0] * b->upper[1] * b->upper[2] * 8.0f / (64.0f * 64.0f * 64.0f) * density;
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (int i = 0; i < 64; i++) {
            // Runs from minus the half size at i = 0 through 0 at i = 32 to 31/32 of it at i = 63.
            float s1 = (float)i * b->upper[0] / 32.0f - b->upper[0];
            for (int j = 0; j < 64; j++) {
                float s2 = (float)j * b->upper[1] / 32.0f - b->upper[1];
                for (int k = 0; k < 64; k++) {
                    float s3 = (float)k * b->upper[2] / 32.0f - b->upper[2];
                    CVector p = vadd(vadd(vadd(b->centre, vscale(b->axis1, s1)), vscale(b->axis2, s2)), vscale(b->axis3, s3));
                    // Distances are taken from the axes through the origin, not through the box's
                    // own centre, so a box set off from it counts its offset.
                    sx += w * (p.y * p.y + p.z * p.z);
                    sy += w * (p.z * p.z + p.x * p.x);
                    sz += w * (p.x * p.x + p.y * p.y);
                }
            }
        }
        M->m[0][0] += sx;
        M->m[1][1] += sy;
        M->m[2][2] += sz;
    };
    while (node) {
        switch (node->type) {
        case 2:
            box(node);
            return;
        case 3:
            box(node);
            node = node->child1;
            break;
        case 1:
        case 4:
            CalculateMatriceInertiePOB(node->child1, M, density);
            node = node->child2;
            break;
        default:
            return;
        }
    }
}

// Gives a ratio rather than a volume: the height spanned by the corners under the plane over the
// mean edge of the body's top box node. Only that node is read, not the boxes below it.
float CPhysic::VolumObjUnderPlane(int body, int plane)
{
    CPhysicObject* B = Objects[body];
    const CPOB* r = B->Pob;
    if (!r) return 0.0f;
    const CPlane& P = Plans[plane];
    const CVector* axes[3] = {&r->axis1, &r->axis2, &r->axis3};
    // Start values that the first corner under the plane replaces, as long as heights stay within
    // 100000 of zero.
    float lo = 100000.0f, hi = -100000.0f;
    bool under = false;
    for (int k = 0; k < 8; k++) {
        CVector w = B->Position;
        for (int a = 0; a < 3; a++)
            w = vadd(w, vscale(vmulDir(*axes[a], B->Orientation), r->upper[a] * CORNER_SIGNS[k][a]));
        if (!(P.Distance(w) < 0.0f)) continue;
        under = true;
        // Heights are world y, whatever way the plane faces.
        if (w.y < lo) lo = w.y;
        if (w.y > hi) hi = w.y;
    }
    // No corner under the plane: nothing is submerged. A box without size has no share either.
    const float size = (r->upper[0] + r->upper[1] + r->upper[2]) * 0.6666667f;
    // size is two thirds of the summed half sizes, the mean full edge: halves 1, 2 and 3 give 4,
    // the mean of 2, 4 and 6.
    if (!under || !(size > 0.0f)) return 0.0f;
    return (hi - lo) / size;
}
