/*
 * Mesh repairs that mark faces and then rebuild the object from the faces holding the wanted mark.
 * The deleting repairs use the face tags for that verdict, so tags set by a caller do not survive
 * them. The crossing tests build on one another: a segment against a triangle, then two faces edge
 * by edge, then pairs picked by shared vertex or along the open border. Both in-place deleting
 * repairs call SetF012Near first, because open edges are counted from f01, f12 and f20. The repair
 * of repeated faces looks up directed edges by vertex index instead and returns a new object.
 */
#include "modelling/artefacts.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"
#include "scene/zor.h"

#include <cmath>
#include <vector>

namespace {

float vlen(const CVector& a) { return std::sqrt(vdot(a, a)); }

const CVector& pos(const CObject3D* o, int v) { return o->Vertices[v].Stok; }

// A negative neighbour index means an open edge, and each comparison adds 1: neighbours 4, -1, -1
// count as 2.
int openEdges(const CFace& f) { return (f.f01 < 0) + (f.f12 < 0) + (f.f20 < 0); }

// Keeps the faces of tag t in place of the object's arrays; false (nothing changed) when none.
bool keepTagged(CObject3D* o, int t)
{
    CObject3D* c = o->DuplicateSelected2(t);
    if (!c) return false;
    TakeArraysOf(o, c);
    return true;
}

bool neighbours(const CFace& a, int b) { return a.f01 == b || a.f12 == b || a.f20 == b; }

}  // namespace

// One pass only, with the counts taken before any face goes. A strip of triangles loses its two
// end faces per call, and the faces that then become ends stay until the next call.
void DeleteDoubleEdgesVoid(CObject3D* o)
{
    if (o->nFaces > 0) {
        o->SetF012Near();
        bool any = false;
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            f.tag = openEdges(f) >= 2 ? 1 : 0;
            any = any || f.tag == 1;
        }
        // With every face marked there is no tag 0 to keep, so keepTagged fails and the arrays
        // stay as they were.
        if (any) keepTagged(o, 0);
    }
    o->Modified = 1;
}

CVector NormNeightboor(CObject3D* o, int n)
{
    const CFace& f = o->Faces[n];
    CVector s = f.Norm;
    for (int k : {f.f01, f.f12, f.f20})
        if (k >= 0 && k < o->nFaces) s.Init(s.x + o->Faces[k].Norm.x, s.y + o->Faces[k].Norm.y, s.z + o->Faces[k].Norm.z);
    return vdirection(s);
}

bool StrangeFace(CObject3D* o, int n)
{
    const CFace& f = o->Faces[n];
    const CVector &p0 = pos(o, f.v0), &p1 = pos(o, f.v1), &p2 = pos(o, f.v2);
    CVector a = vsub(p0, p1), b = vsub(p1, p2), c = vsub(p2, p0);
    // The lengths are tested first so that no near-zero vector reaches vdirection below.
    if (vlen(a) < SMALLF || vlen(b) < SMALLF || vlen(c) < SMALLF) return true;
    CVector u = vdirection(a), v = vdirection(b), w = vdirection(c);
    const float lim = 1.0f - SMALLF2;
    // The sides run head to tail, so a corner angle near 0 gives a dot product near -1 and one
    // near 180 degrees gives nearly 1; fabs catches both.
    return std::fabs(vdot(u, v)) > lim || std::fabs(vdot(u, w)) > lim || std::fabs(vdot(v, w)) > lim;
}

bool IntersectMerge(CObject3D* o, CVector& p, CVector& q, CFace* f)
{
    const CVector &A = pos(o, f->v0), &B = pos(o, f->v1), &C = pos(o, f->v2);
    // Faces that share a vertex always touch there. Refusing a segment that starts or ends at a
    // corner keeps that contact from counting as a crossing.
    for (const CVector* c : {&A, &B, &C})
        if (vlen(vsub(p, *c)) < SMALLF || vlen(vsub(q, *c)) < SMALLF) return false;
    const float L = vlen(vsub(q, p));
    if (!(L > 0)) return false;
    const CVector d = vdirection(vsub(q, p));
    const CVector e1 = vsub(B, A), e2 = vsub(C, A);
    const CVector h = vcross(d, e2);
    const float det = vdot(e1, h);
    // The direction is of unit length, so det shrinks both when the segment runs parallel to the
    // plane and when the triangle itself is tiny.
    if (std::fabs(det) < SMALLF) return false;
    const CVector s = vsub(p, A);
    const float u = vdot(s, h) / det;
    if (u < 0 || u > 1) return false;
    const CVector qv = vcross(s, e1);
    const float v = vdot(d, qv) / det;
    if (v < 0 || u + v > 1) return false;
    const float t = vdot(e2, qv) / det;
    // Since d is a unit vector, t is a distance along the segment. For A (0,0,0), B (1,0,0), C
    // (0,0,1), p (0.25,1,0.25) and q (0.25,-1,0.25), L is 2, u and v are 0.25, t is 1 and the
    // stored fraction is 0.5.
    if (t < -SMALLF || t > L + SMALLF) return false;
    o->Rare->HitPoint.Init(p.x + d.x * t, p.y + d.y * t, p.z + d.z * t);
    o->Rare->HitFraction = t / L;
    o->Rare->HitNorm = f->NormCalc;
    return true;
}

bool StrangeIntersect(CObject3D* o, int a, int b)
{
    CFace* fa = &o->Faces[a];
    CFace* fb = &o->Faces[b];
    // The second pass swaps the roles, because the edges of one triangle can all miss while an
    // edge of the other goes through it.
    for (int pass = 0; pass < 2; pass++) {
        CFace* e = pass == 0 ? fa : fb;
        CFace* t = pass == 0 ? fb : fa;
        const int v[3] = {e->v0, e->v1, e->v2};
        for (int k = 0; k < 3; k++) {
            CVector p = pos(o, v[k]), q = pos(o, v[(k + 1) % 3]);
            if (IntersectMerge(o, p, q, t)) return true;
        }
    }
    return false;
}

void DeleteDegenNormals(CObject3D* o)
{
    const int nf = o->nFaces;
    if (nf <= 0) return;
    o->SetF012Near();
    // Small faces go (tag 0), the others stay (tag 1).
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        const CVector &p0 = pos(o, f.v0), &p1 = pos(o, f.v1), &p2 = pos(o, f.v2);
        f.tag = vlen(vsub(p1, p0)) < SMALLF || vlen(vsub(p2, p1)) < SMALLF || vlen(vsub(p0, p2)) < SMALLF ? 0 : 1;
    }
    // This mark only keeps needle-shaped faces out of the crossing tests, where their normals mean
    // little; it does not delete them.
    for (int j = 0; j < nf; j++) o->Faces[j].tag3 = StrangeFace(o, j) ? 1 : 0;
    // Folds: of two faces back to back, the one against the averaged normal goes.
    const float t = SMALLF2 - 1.0f;
    for (int i = 0; i < nf; i++) {
        // Tags change while the loop runs, so a face already dropped no longer condemns others.
        // The result depends on face order.
        if (o->Faces[i].tag != 1) continue;
        const CVector n = o->Faces[i].Norm;
        const int slots[3] = {o->Faces[i].f01, o->Faces[i].f12, o->Faces[i].f20};
        for (int k : slots) {
            if (k < 0 || k >= nf) continue;
            if (vdot(o->Faces[k].Norm, n) < t) {
                // The averaged normal includes face i itself. If it still agrees with n, the
                // neighbour is the odd one out; otherwise face i is.
                if (vdot(NormNeightboor(o, i), n) >= 0)
                    o->Faces[k].tag = 0;
                else
                    o->Faces[i].tag = 0;
            }
            // The ring beyond the neighbour is searched too, since a fold can lie one face further
            // on; there the opposite face goes without a vote.
            const CFace& fk = o->Faces[k];
            for (int j : {fk.f01, fk.f12, fk.f20})
                if (j >= 0 && j < nf && j != i && vdot(o->Faces[j].Norm, n) < t) o->Faces[j].tag = 0;
        }
    }
    // Crossings at shared vertices.
    std::vector<std::vector<int>> users((size_t)o->nVertices);
    for (int j = 0; j < nf; j++) {
        const CFace& f = o->Faces[j];
        for (int v : {f.v0, f.v1, f.v2}) users[(size_t)v].push_back(j);
    }
    for (const std::vector<int>& list : users)
        for (int a : list)
            for (int b : list) {
                if (a == b) continue;
                CFace &fa = o->Faces[a], &fb = o->Faces[b];
                // Edge neighbours are left out because they meet along their common edge anyway,
                // and only faces turned away from each other are tried.
                if (!(vdot(fa.Norm, fb.Norm) < 0) || fa.tag3 != 0 || fb.tag3 != 0 || neighbours(fa, b) || neighbours(fb, a)) continue;
                if (StrangeIntersect(o, a, b)) {
                    // Faces closed on all three sides stay even when they cross, so this step
                    // opens no hole inside the surface.
                    if (openEdges(fa) > 0) fa.tag = 0;
                    if (openEdges(fb) > 0) fb.tag = 0;
                }
            }
    // Centres and radii, then crossings along the open border.
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        const CVector &p0 = pos(o, f.v0), &p1 = pos(o, f.v1), &p2 = pos(o, f.v2);
        f.Center.Init((p0.x + p1.x + p2.x) * 0.333333343f, (p0.y + p1.y + p2.y) * 0.333333343f,
                      (p0.z + p1.z + p2.z) * 0.333333343f);
        float r = 0;
        for (const CVector* p : {&p0, &p1, &p2}) r = std::fmax(r, vlen(vsub(*p, f.Center)));
        f.coef = r;
    }
    std::vector<int> border;
    for (int j = 0; j < nf; j++)
        if (o->Faces[j].tag3 == 0 && openEdges(o->Faces[j]) > 0) border.push_back(j);
    for (size_t x = 0; x < border.size(); x++)
        for (size_t y = x + 1; y < border.size(); y++) {
            CFace &fi = o->Faces[border[x]], &fj = o->Faces[border[y]];
            // The distance test is cheap and spares most pairs the edge tests: with radii 1 and 2
            // the centres must be closer than 2.
            if (vlen(vsub(fi.Center, fj.Center)) < std::fmax(fi.coef, fj.coef) && StrangeIntersect(o, border[x], border[y])) {
                fi.tag = 0;
                fj.tag = 0;
            }
        }
    if (keepTagged(o, 1)) o->Modified = 1;
}

void ClampObjectToZeroOne(CObject3D* o)
{
    auto wrap = [](float x) {
        if (std::isnan(x)) return 0.0f;
        // Converting such a value to int is undefined in C++, and a float that large has no
        // fraction to keep.
        if (!(std::fabs(x) < 2147483648.0f)) return x;  // beyond the truncation's range
        const float i = (float)(int)x;
        // The integer part was taken before the 1 is added: -1.25 gives i = -1, becomes -0.25 and
        // ends at 0.75. A positive whole number such as 1 ends at 0.
        if (x <= 0) x += 1;
        return x - i;
    };
    for (int k = 0; k < o->nVertices; k++) {
        CVertex& v = o->Vertices[k];
        v.Map.Init(wrap(v.Map.x), wrap(v.Map.y));
    }
    o->Modified = 1;
}

CObject3D* EraseBuggyFacesObject(CObject3D* o)
{
    // A face goes when one of its directed edges already ran in an earlier face (a face repeating
    // an earlier one in the same winding shares all three). The table keeps each edge's first face.
    DirectedEdgeFaces edges(o);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        bool later = false;
        for (int k = 0; k < 3 && !later; k++) {
            // After a face (0,1,2), a later face (0,1,3) runs 0 to 1 again and goes, while (1,0,3)
            // runs it backwards and stays. The table is built once, so a face that is itself
            // dropped still counts against later ones.
            const DirectedEdgeFaces::Run list = edges.faces(v[k], v[(k + 1) % 3]);
            later = !list.empty() && list.front() < j;
        }
        o->Faces[j].tag = later ? 0 : 1;
    }
    CObject3D* r = o->DuplicateSelected2(1);
    // Face 0 has no earlier face and is always kept, so null is expected only for an object
    // without faces.
    if (!r) return o->Duplicate2();
    for (int j = 0; j < r->nFaces; j++) {
        r->Faces[j].tag = 0;
        r->Faces[j].tag2 = 0;
    }
    return r;
}

void EraseBuggyFaces()
{
    const bool added = TOGGLE_ADDED != 0;
    CObject3D** array = added ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    auto replace = [&](int i) {
        CObject3D* old = array[i];
        if (!old) return;
        CObject3D* r = EraseBuggyFacesObject(old);
        r->Modified = 1;
        // The slot takes the new object before the old one is released, so it never points at a
        // released object.
        array[i] = r;
        ReleaseObject(old);
    };
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < count && i < 8192; i++)
            if (WorldObjectSelected[i]) replace(i);
        return;
    }
    const int i = Scene.CurrentWorldObject;
    if (i >= 0 && i < count) replace(i);
}

bool connected(CObject3D* o, int f, int g)
{
    const int v = o->Faces[g].v0;
    for (int j = 0; j < o->nFaces; j++)
        if (j != f && (o->Faces[j].v0 == v || o->Faces[j].v1 == v || o->Faces[j].v2 == v)) return true;
    return false;
}
