// Triangles against triangles: edges crossing the other face's plane inside the face, for two
// mesh bodies and as primitives of the body-against-mesh test. s(X) = n . X - n . V0 is the signed
// distance from a face's plane (positive in front); a segment with an end on the plane does not
// cross it.
#include "physics/boxtables.h"
#include "physics/faces.h"
#include "physics/physic.h"

#include "mesh/object3d.h"

#include <cmath>

namespace {

float side(const CFace* f, const CVector& X)
{
    return vdot(f->NormCalc, X) - vdot(f->NormCalc, f->p0->Calc);
}

// The face's bounding-sphere centre in the world (kept in its corner mappings by the collision
// preparation) and radius.
CVector faceCentre(const CFace& f)
{
    return vmake(f.mp0.x, f.mp0.y, f.mp1.x);
}

}  // namespace

// Segment A, B against face f: when it crosses f's plane inside f, appends (with record 1) the
// contact and returns 1.
static int segmentFace(CPhysic* w, const CVector& A, const CVector& B, const CFace* f, float depthOverride,
                       bool useOverride, const CVector& normal, int kind, int index, int record, int slot)
{
    const float sA = side(f, A), sB = side(f, B);
    if (!(sA * sB < 0.0f)) return 0;
    const CVector P = vadd(A, vscale(vsub(B, A), sA / (sA - sB)));
    if (!InsideFace(f, P, FACE_CLOSED)) return 0;
    if (record == 1) {
        CContactPoint* c = w->NewContact(slot);
        c->depth = useOverride ? depthOverride : -(sA < sB ? sA : sB);
        c->normal = normal;
        c->point = P;
        c->kind = kind;
        c->index = index;
    }
    return 1;
}

// The owned edges of f1 against f2 (the first of the pair tests of two mesh bodies).
static int ownedEdgesFace(CPhysic* w, CFace* f1, CFace* f2, int other, float normalSign, int record, int slot)
{
    const CVector* V[3] = {&f1->p0->Calc, &f1->p1->Calc, &f1->p2->Calc};
    int above = 0, below = 0;
    for (const CVector* v : V) {
        float s = side(f2, *v);
        if (s > 0.0f) above++;
        if (s < 0.0f) below++;
    }
    if (above == 3 || below == 3) return 0;
    w->CollideValue[slot] = 0.0f;
    const int owned[3] = {f1->f01, f1->f12, f1->f20};
    const CVector n = vscale(f2->NormCalc, normalSign);
    int result = 0;
    for (int k = 0; k < 3; k++)
        if (owned[k] == 1 &&
            segmentFace(w, *V[k], *V[(k + 1) % 3], f2, w->CollideValue[slot], true, n, 2, other, record, slot))
            result = 1;
    return result;
}

int CPhysic::ObjectFacesCollisionIntermediate(CFace* f1, CFace* f2, int other, int record, int slot)
{
    return ownedEdgesFace(this, f1, f2, other, 1.0f, record, slot);
}

int CPhysic::ObjectFacesCollisionIntermediate2(CFace* f1, CFace* f2, int other, int record, int slot)
{
    return ownedEdgesFace(this, f1, f2, other, -1.0f, record, slot);
}

int CPhysic::FacesCollisionIntermediate(CFace* f1, CFace* f2, bool secondFace, int record, int slot)
{
    const CVector* V[3] = {&f1->p0->Calc, &f1->p1->Calc, &f1->p2->Calc};
    const CFace* named = secondFace ? f2 : f1;
    int result = 0;
    for (int k = 0; k < 3; k++)
        if (segmentFace(this, *V[k], *V[(k + 1) % 3], f2, 0.0f, false, named->NormCalc, 3, named->tag, record, slot))
            result = 1;
    return result;
}

int CPhysic::IsFaceCollidingFace(CFace* f1, CFace* f2, int record, int slot)
{
    return FacesCollisionIntermediate(f1, f2, true, record, slot);
}

int CPhysic::EdgeCollisionFace(CObject3D* obj, int va, int vb, CFace* f, int kind, int index, int record, int slot)
{
    if (va < 0 || va >= obj->nVertices || vb < 0 || vb >= obj->nVertices) return 0;
    return segmentFace(this, obj->Vertices[va].Calc, obj->Vertices[vb].Calc, f, 0.0f, false, f->NormCalc, kind, index,
                       record, slot);
}

int CPhysic::SegmentCollisionFace(CObject3D*, CVector& a, CVector& b, CFace* f, int kind, int index, int record, int slot)
{
    return segmentFace(this, a, b, f, 0.0f, false, f->NormCalc, kind, index, record, slot);
}

int CPhysic::PropGenEdgeCollisionFace(int i, CFace* f, int kind, int index, int record, int slot)
{
    CPhysicObject* B = Objects[i];
    const CVector u = unit(vsub(B->Predicted, B->PrevPosition));
    if (u.Norme2() == 0.0f) return 0;
    const float r = B->Radius;
    const CVector A = vsub(B->PrevPosition, vscale(u, r));
    const CVector E = vadd(B->Predicted, vscale(u, r));
    const float sA = side(f, A), sE = side(f, E);
    if (!(sA > 0.0f && sE < 0.0f)) return 0;
    const CVector P = vadd(A, vscale(vsub(E, A), sA / (sA - sE)));
    if (!InsideFace(f, P, FACE_CLOSED)) return 0;
    if (record == 1) {
        CContactPoint* c = NewContact(slot);
        c->depth = -sE;
        c->normal = f->NormCalc;
        c->point = P;
        c->kind = kind;
        c->index = index;
        // Back in front of the face. Within the contact pass other workers read this body's
        // position, so it moves with its position correction, in the time pass.
        const CVector back = vadd(P, vscale(f->NormCalc, r));
        if (inContactPass) sweptBack[(size_t)i] = {true, back};
        else B->Position = back;
    }
    return 1;
}

int CPhysic::IsObject1CollidingObject2(int a, int b, int record, int slot)
{
    CollideAxis[slot].Init(0, 0, 0);
    CollideValue[slot] = 0.0f;
    CPhysicObject* A = Objects[a];
    CPhysicObject* B = Objects[b];
    if (!A->Mesh || !B->Mesh) return 0;
    SPHERE_PARTITION* pa = A->Partition;
    SPHERE_PARTITION* pb = B->Partition;
    auto cellCount = [](const SPHERE_PARTITION* p) { return p->nx * p->ny * p->nz; };
    // Cells of a grid of nx x ny x nz cells numbered x + 4y + 16z.
    auto cellIndex = [](const SPHERE_PARTITION* p, int k) {
        return (k % p->nx) + 4 * ((k / p->nx) % p->ny) + 16 * (k / (p->nx * p->ny));
    };
    // Marks of this slot on the partition cells near the other body (or the other's cells).
    if (pa && pb) {
        for (int c = 0; c < 64; c++) pa->cells[c].marks[slot] = pb->cells[c].marks[slot] = 0;
        for (int i = 0; i < cellCount(pa); i++)
            for (int j = 0; j < cellCount(pb); j++) {
                SPHERE_PARTITION_CELL& ca = pa->cells[cellIndex(pa, i)];
                SPHERE_PARTITION_CELL& cb = pb->cells[cellIndex(pb, j)];
                if (length(vsub(cb.centreWorld, ca.centreWorld)) < 2.0f * cb.radius) ca.marks[slot] = cb.marks[slot] = 1;
            }
    } else if (pa) {
        for (int c = 0; c < 64; c++) pa->cells[c].marks[slot] = 0;
        for (int i = 0; i < cellCount(pa); i++) {
            SPHERE_PARTITION_CELL& ca = pa->cells[cellIndex(pa, i)];
            ca.marks[slot] = length(vsub(B->Position, ca.centreWorld)) < 2.0f * B->Radius;
        }
    } else if (pb) {
        for (int c = 0; c < 64; c++) pb->cells[c].marks[slot] = 0;
        for (int i = 0; i < cellCount(pb); i++) {
            SPHERE_PARTITION_CELL& cb = pb->cells[cellIndex(pb, i)];
            cb.marks[slot] = length(vsub(A->Position, cb.centreWorld)) < 2.0f * A->Radius;
        }
    }
    // The faces near the other body, kept per slot (in place of per-face mark bytes, so every
    // slot of the pool has its own marks).
    auto markFaces = [&](const CObject3D* m, const SPHERE_PARTITION* p, const CVector& other, float r,
                         std::vector<int>& out) {
        out.clear();
        for (int f = 0; f < m->nFaces; f++) {
            const CFace& F = m->Faces[f];
            if (p && !FaceInMarkedCell(m, F, p, slot)) continue;
            if (length(vsub(faceCentre(F), other)) < F.coef + r) out.push_back(f);
        }
    };
    std::vector<int>& fa = SlotFaces[slot][0];
    std::vector<int>& fb = SlotFaces[slot][1];
    markFaces(A->Mesh, pa, B->Position, B->Radius, fa);
    markFaces(B->Mesh, pb, A->Position, A->Radius, fb);
    CElement<CContactPoint>* before = Contacts[slot].last;
    int result = 0;
    for (int i : fa)
        for (int j : fb) {
            CFace* Fa = &A->Mesh->Faces[i];
            CFace* Fb = &B->Mesh->Faces[j];
            if (ObjectFacesCollisionIntermediate(Fa, Fb, b, record, slot)) result = 1;
            if (ObjectFacesCollisionIntermediate2(Fb, Fa, b, record, slot)) result = 1;
        }
    CElement<CContactPoint>* first = before ? before->next : Contacts[slot].first;
    if (record == 1 && first) {
        // The crossings lie where the surfaces meet, but their faces' normals are no way apart: a
        // box resting on another crosses the planes of the other's side faces too, where that
        // face's normal points across the box. The pair's contacts take one normal and depth:
        // those of the face normal of either mesh along which the two meshes' faces near each
        // other overlap the least (the separating axis of two convex meshes), turned toward a.
        auto span = [](const CObject3D* m, const std::vector<int>& faces, const CVector& n, float* lo, float* hi) {
            *lo = 1e30f;
            *hi = -1e30f;
            for (int f : faces)
                for (const CVertex* v : {m->Faces[f].p0, m->Faces[f].p1, m->Faces[f].p2}) {
                    const float x = vdot(n, v->Calc);
                    if (x < *lo) *lo = x;
                    if (x > *hi) *hi = x;
                }
        };
        CVector axis = first->data.normal;
        float least = 1e30f;
        for (int k = 0; k < 2; k++)
            for (int f : k ? fb : fa) {
                const CVector n = (k ? B->Mesh : A->Mesh)->Faces[f].NormCalc;
                float loA, hiA, loB, hiB;
                span(A->Mesh, fa, n, &loA, &hiA);
                span(B->Mesh, fb, n, &loB, &hiB);
                const float overlap = std::fmin(hiA, hiB) - std::fmax(loA, loB);
                if (overlap < least) {
                    least = overlap;
                    axis = n;
                }
            }
        if (vdot(axis, vsub(A->Position, B->Position)) < 0.0f) axis = vscale(axis, -1.0f);
        for (CElement<CContactPoint>* e = first; e; e = e->next) {
            e->data.normal = axis;
            e->data.depth = least > 0.0f ? least : 0.0f;
        }
    }
    return result;
}
