// Pair tests between spheres, balls (one sphere of a larger shape) and sphere trees. Contacts
// have kind 2, index b and the overlap of the two spheres as depth; the normal points from b toward a; the point lies on the
// surface of the first sphere toward the second. Two spheres with coincident centres touch with a
// zero normal (no direction separates them).
#include "physics/physic.h"
#include "physics/spherewalk.h"

#include "mesh/vecops.h"

#include <cmath>
#include <vector>

namespace {

// d / |d|, or zero for a zero vector.
CVector unitOrZero(const CVector& d, float len)
{
    return len > 0.0f ? vscale(d, 1.0f / len) : vmake(0, 0, 0);
}

float length(const CVector& d)
{
    float s = d.Norme2();
    return s > 0.0f ? std::sqrt(s) : 0.0f;
}

}  // namespace

int CPhysic::IsSphere1CollidingSphere2(int a, int b, int record, int slot)
{
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    CVector d = vsub(B->Position, A->Position);
    float d2 = d.Norme2();
    float s = A->Radius + B->Radius;
    if (!(d2 < s * s)) return 0;
    if (record) {
        float k = d2 > 0.0f ? _M_invsqrtf(d2) : 0.0f;
        CContactPoint* c = NewContact(slot);
        c->depth = s - length(d);
        c->normal = vscale(d, -k);
        c->point = vadd(A->Position, vscale(d, k * A->Radius));
        c->kind = 2;
        c->index = b;
    }
    return 1;
}

int CPhysic::IsBall1CollidingSphere2(int a, int b, CVector& c, float r, int record, int slot)
{
    (void)a;
    CPhysicObject* B = Objects[b];
    CVector d = vsub(B->Position, c);
    float L = length(d);
    if (!(L < B->Radius + r)) return 0;
    if (record) {
        CVector u = unitOrZero(d, L);
        CContactPoint* k = NewContact(slot);
        k->depth = B->Radius + r - L;
        k->normal = vscale(u, -1.0f);
        k->point = vadd(c, vscale(u, r));
        k->kind = 2;
        k->index = b;
    }
    return 1;
}

int CPhysic::IsSphere1CollidingBall2(int a, int b, CVector& c, float r, int record, int slot)
{
    CPhysicObject* A = Objects[a];
    CVector d = vsub(c, A->Position);
    float L = length(d);
    if (!(L < A->Radius + r)) return 0;
    if (record) {
        CVector u = unitOrZero(d, L);
        CContactPoint* k = NewContact(slot);
        k->depth = A->Radius + r - L;
        k->normal = vscale(u, -1.0f);
        k->point = vadd(A->Position, vscale(u, A->Radius));
        k->kind = 2;
        k->index = b;
    }
    return 1;
}

int CPhysic::IsBall1CollidingBall2(int a, int b, CVector& c1, float r1, CVector& c2, float r2, int record, int slot)
{
    (void)a;
    CVector d = vsub(c2, c1);
    float s = r1 + r2;
    if (!(d.Norme2() < s * s)) return 0;
    if (record) {
        CVector u = unitOrZero(d, length(d));
        CContactPoint* k = NewContact(slot);
        k->depth = s - length(d);
        k->normal = vscale(u, -1.0f);
        k->point = vadd(c1, vscale(u, r1));
        k->kind = 2;
        k->index = b;
    }
    return 1;
}

// Tree walks (explicit stacks): a child index outside the tree is no contact.
int CPhysic::IsSphereTree1CollidingSphere2(int a, int b, int n, int record, int slot)
{
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    return WalkSphereTree(
        A->Tree, n, [&](const CSphereTreeNode& s) { return s.level < Lod; },
        [&](int, const CSphereTreeNode& s) {
            CVector c = vmulPoint(s.pos, A->World);
            return IsBall1CollidingSphere2(a, b, c, s.radius, record, slot);
        },
        [&](int, const CSphereTreeNode& s) { return length(vsub(B->Position, vmulPoint(s.pos, A->World))) < s.radius + B->Radius; });
}

int CPhysic::IsSphere1CollidingSphereTree2(int a, int b, int n, int record, int slot)
{
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    return WalkSphereTree(
        B->Tree, n, [&](const CSphereTreeNode& s) { return s.level < Lod; },
        [&](int, const CSphereTreeNode& s) {
            CVector c = vmulPoint(s.pos, B->World);
            return IsSphere1CollidingBall2(a, b, c, s.radius, record, slot);
        },
        [&](int, const CSphereTreeNode& s) { return length(vsub(vmulPoint(s.pos, B->World), A->Position)) < s.radius + A->Radius; });
}

int CPhysic::IsSphereTree1CollidingSphereTree2(int a, int b, int na, int nb, int record, int slot, int depth)
{
    if (depth == 0) CollideValue[slot] = 0.0f;
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    const CSphereTree* ta = A->Tree;
    const CSphereTree* tb = B->Tree;
    if (!ta || !tb) return 0;
    // The world centres of both trees' nodes, once per call rather than once per visited pair.
    std::vector<CVector>& wa = TreeCentres[slot][0];
    std::vector<CVector>& wb = TreeCentres[slot][1];
    wa.resize((size_t)ta->nNodes);
    wb.resize((size_t)tb->nNodes);
    for (int k = 0; k < ta->nNodes; k++) wa[(size_t)k] = vmulPoint(ta->nodes[k].pos, A->World);
    for (int k = 0; k < tb->nNodes; k++) wb[(size_t)k] = vmulPoint(tb->nodes[k].pos, B->World);
    // Two overlapping trees touch through a great many ball pairs: each pair's contact goes to
    // a region of the first body (a grid of half its radius), which keeps its deepest one.
    struct Region {
        bool used;
        CContactPoint c;
    };
    Region regions[64];
    for (Region& r : regions) r.used = false;
    const float cell = A->Radius > 0.0f ? 0.5f * A->Radius : 1.0f;
    // Sixteen bytes: the address sanitizer checks a copy of that size inline, and one of twelve
    // through a call (a fifth of a pile of sphere trees' time in the sanitizer build).
    struct alignas(16) Pair {
        int na, nb, depth;
    };
    WalkStack<Pair> stack;
    stack.push({na, nb, depth});
    int hit = 0;
    for (Pair p; stack.pop(p);) {
        if (p.na < 0 || p.na >= ta->nNodes || p.nb < 0 || p.nb >= tb->nNodes) continue;
        const CSphereTreeNode& NA = ta->nodes[p.na];
        const CSphereTreeNode& NB = tb->nodes[p.nb];
        const CVector& cA = wa[(size_t)p.na];
        const CVector& cB = wb[(size_t)p.nb];
        const float rA = NA.radius, rB = NB.radius;
        const bool fineA = NA.level < Lod, fineB = NB.level < Lod;
        const CVector d = vsub(cB, cA);
        const float s = rA + rB, d2 = d.Norme2();
        if (fineA && fineB) {
            if (!(d2 < s * s)) continue;
            hit = 1;
            if (record != 1) break;
            const float L = std::sqrt(d2);
            const CVector u = unitOrZero(d, L);
            CContactPoint c;
            c.depth = s - L;
            c.normal = vscale(u, -1.0f);
            c.point = vadd(cA, vscale(u, rA));
            c.kind = 2;
            c.index = b;
            const CVector q = vsub(c.point, A->Position);
            const int ix = (int)std::floor(q.x / cell), iy = (int)std::floor(q.y / cell), iz = (int)std::floor(q.z / cell);
            Region& r = regions[(unsigned)(ix * 73856093 ^ iy * 19349663 ^ iz * 83492791) & 63u];
            if (!r.used || c.depth > r.c.depth) r = {true, c};
            continue;
        }
        if (d2 >= s * s) continue;
        // Split the coarse node, alternating between the trees; children pushed last first so
        // that they are visited in order.
        const bool splitA = (p.depth % 2 == 0) ? !fineA : fineB;
        const CSphereTreeNode& split = splitA ? NA : NB;
        for (int k = 2; k >= 0; k--) {
            if (split.child[k] == -1) continue;
            if (splitA) stack.push({split.child[k], p.nb, p.depth + 1});
            else stack.push({p.na, split.child[k], p.depth + 1});
        }
    }
    if (record == 1)
        for (const Region& r : regions)
            if (r.used) *NewContact(slot) = r.c;
    return hit;
}

CVector ProjectionPointSurAxe(CVector& p, CVector& a, CVector& u)
{
    CVector b = vadd(a, vscale(u, 5.0f));
    float t = vdot(vsub(a, p), u) / vdot(vsub(a, b), u);
    return vadd(a, vscale(vsub(b, a), t));
}

void ResoudAttBtC(float a, float b, float c, float* x1, float* x2, float* disc)
{
    *disc = b * b - 4.0f * a * c;
    if (*disc >= 0.0f) {
        float s = std::sqrt(*disc);
        *x1 = (s - b) / (2.0f * a);
        *x2 = (-b - s) / (2.0f * a);
    }
}
