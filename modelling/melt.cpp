/*
 * Merges two meshes by cutting away the faces where they meet and bridging the open borders with a
 * junction mesh. FusionMerge works on converted copies: tagBoolean sorts the faces, CloseMeltObj
 * turns those near the other object to 666, the faces still at -1 are copied out, MeltTopo evens
 * their border and JunctionEdgesClose builds the bridge. PrepareForFusionMerge is a separate route
 * that cuts one mesh with an enlarged copy of the other. The steps hand results on through the tag
 * and tag2 of faces and vertices, which later steps overwrite, so their order matters.
 */
#include "modelling/melt.h"

#include "collision/bspvolumic.h"
#include "collision/tribox.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/pointhash.h"
#include "mesh/vecops.h"
#include "modelling/booleans.h"
#include "modelling/boxes.h"
#include "modelling/degen.h"
#include "modelling/junction.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

float edge(const CObject3D* o, int a, int b) { return std::sqrt(vdist2(o->Vertices[a].Stok, o->Vertices[b].Stok)); }

// An edge shared by two faces is visited twice, once from each side. That leaves a minimum or
// maximum unchanged but gives shared edges double weight in a sum.
template <class F>
void eachEdge(const CObject3D* o, F f)
{
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& c = o->Faces[j];
        f(edge(o, c.v0, c.v1));
        f(edge(o, c.v1, c.v2));
        f(edge(o, c.v2, c.v0));
    }
}

// Edge k runs from corner k to corner k + 1, wrapping round; a negative result means that no face
// adjoins it.
int neighbour(const CFace& f, int k) { return k == 0 ? f.f01 : (k == 1 ? f.f12 : f.f20); }

// Half sizes of the oriented box round the faces of tag 1 of o.
void halfSizes(CObject3D* o, float h[3])
{
    CPOBGenerator gen;
    CPOB* b = gen.POBFrom2(o, 1, 0);
    for (int k = 0; k < 3; k++) h[k] = std::fabs(b->upper[k] - b->lower[k]) * 0.5f;
    delete b;
}

// Marks (selection value 1) both corners of every edge of a region-v face whose neighbour is not v.
void markBorder(CObject3D* A, int v)
{
    // Both vertex tags are cleared over the whole mesh, so marks from an earlier step are lost
    // here.
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag = A->Vertices[i].tag2 = 0;
    for (int j = 0; j < A->nFaces; j++) {
        const CFace& f = A->Faces[j];
        if (f.tag != v) continue;
        const int c[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            const int n = neighbour(f, k);
            // Open edges, with a negative neighbour, do not count as border.
            if (n >= 0 && A->Faces[n].tag != v) A->Vertices[c[k]].tag2 = A->Vertices[c[(k + 1) % 3]].tag2 = 1;
        }
    }
}

}  // namespace

// Releases o, so the caller must go on with the returned mesh, as in c2 = MeltTess(c2). The two
// functions below do the same.
CObject3D* MeltTess(CObject3D* o)
{
    CObject3D* r = o->Tesselate2();
    ReleaseObject(o);
    return r;
}

CObject3D* MeltTess(CObject3D* o, float l)
{
    CObject3D* r = o->TesselateLength2(l);
    ReleaseObject(o);
    return r;
}

CObject3D* MeltTessLength(CObject3D* o, float l)
{
    CObject3D* a = o->TesselateLength42(l);
    ReleaseObject(o);
    CObject3D* b = a->TesselateLength42(l);
    ReleaseObject(a);
    return b;
}

// True as soon as one edge is longer than x; false for a mesh without faces.
bool MeltShort(CObject3D* o, float x)
{
    bool longer = false;
    eachEdge(o, [&](float e) { longer = longer || e > x; });
    return longer;
}

float MeltShortSize(CObject3D* o)
{
    // This is also the result for a mesh without faces, and the upper limit of what is returned.
    float m = 10000.0f;
    eachEdge(o, [&](float e) { m = std::fmin(m, e); });
    return m;
}

float MeltAverageSize(CObject3D* o)
{
    if (o->nFaces <= 0) return 0;
    double s = 0;
    eachEdge(o, [&](float e) { s += e; });
    return (float)(s / (3.0 * o->nFaces));
}

float MeltLargeSize(CObject3D* o)
{
    float m = 0;
    eachEdge(o, [&](float e) { m = std::fmax(m, e); });
    return m;
}

// Tells whether the segment from p to q passes through the triangle. It reads the Calc positions
// and NormCalc, so Calculate must have run on the mesh of f.
bool MeltIntersectFace(CVector& p, CVector& q, CFace* f)
{
    const CVector& n = f->NormCalc;
    const CVector &P0 = f->p0->Calc, &P1 = f->p1->Calc, &P2 = f->p2->Calc;
    const float dp = vdot(vsub(p, P0), n), dq = vdot(vsub(q, P0), n);
    // Ends on the same side, or an end lying in the plane, count as no crossing. Past this test
    // the signs differ, so dp - dq cannot be zero: dp = 1 and dq = -3 put X a quarter of the way
    // from p to q.
    if (dp * dq >= 0) return false;
    const CVector X = vadd(p, vscale(vsub(q, p), dp / (dp - dq)));
    const CVector* P[3] = {&P0, &P1, &P2};
    int pos = 0, neg = 0;
    for (int k = 0; k < 3; k++) {
        // The sign tells on which side of edge k the point X lies; zero, on the edge itself,
        // counts for both sides.
        const float t = vdot(vcross(vsub(*P[(k + 1) % 3], *P[k]), vsub(X, *P[k])), n);
        pos += t >= 0;
        neg += t <= 0;
    }
    // Inside or on the border for either winding of the corners.
    return pos == 3 || neg == 3;
}

void MeltBox(CFace* f, CVector* min, CVector* max)
{
    min->Init(10000, 10000, 10000);
    max->Init(-10000, -10000, -10000);
    for (CVertex* v : {f->p0, f->p1, f->p2}) {
        const CVector& p = v->Calc;
        min->Init(std::fmin(min->x, p.x), std::fmin(min->y, p.y), std::fmin(min->z, p.z));
        max->Init(std::fmax(max->x, p.x), std::fmax(max->y, p.y), std::fmax(max->z, p.z));
    }
}

// Welds o into a new mesh while keeping the vertex marks that the caller stored in Index[3]. o is
// not released, and null means that the conversion failed.
CObject3D* Optimize2(CObject3D* o)
{
    CObject3D* l = ConvertLinear(o, SMALLF, 0.001f);
    if (!l) return nullptr;
    for (int i = 0; i < l->nVertices; i++) l->Vertices[i].tag2 = l->Vertices[i].Index[3];
    for (int j = 0; j < l->nFaces; j++) l->Faces[j].tag = l->Faces[j].tag2 = 0;
    CObject3D* r = l->OptimizeMeshBooleanPreserveTag2();
    // When the optimiser yields nothing, a plain copy stands in, so the caller still gets a mesh
    // of its own.
    if (!r) r = l->Duplicate2();
    ReleaseObject(l);
    r->Group = o->Group;
    if (r->Rare.EitherMade(o->Rare)) r->Rare->SmoothingValue = o->Rare->SmoothingValue;
    return r;
}

int MeltTag(CObject3D* o, int a)
{
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) n += o->Faces[j].tag == a;
    return n;
}

// Volume of the oriented box round the faces whose tag is not v, that is, the part being removed.
// halfSizes measures tag 1, so a copy is retagged and the tags of o survive.
float MeltVolum(CObject3D* o, int v)
{
    CObject3D* c = o->Duplicate2();
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].tag = o->Faces[j].tag != v ? 1 : 0;
    float h[3];
    halfSizes(c, h);
    ReleaseObject(c);
    // Half sizes 1, 2 and 3 give 48, the product of the full sides 2, 4 and 6.
    return 8.0f * h[0] * h[1] * h[2];
}

// Drops the faces whose three corners all carry the border mark in tag2. o is released in every
// case, and the result is null if the welding fails.
CObject3D* MeltScies(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Index[3] = o->Vertices[i].tag2 != 0 ? 1 : 0;
    // The mapping is moved to the vertices before the welding and back to the faces after it,
    // because the faces are rebuilt in between.
    o->SetMappingVerticesFromFaces();
    CObject3D* r = Optimize2(o);
    ReleaseObject(o);
    if (!r) return nullptr;
    r->SetMappingFacesFromVertices();
    for (int j = 0; j < r->nFaces; j++) {
        const CFace& f = r->Faces[j];
        r->Faces[j].tag = r->Vertices[f.v0].tag2 && r->Vertices[f.v1].tag2 && r->Vertices[f.v2].tag2 ? 1 : 0;
    }
    CObject3D* d = r->DuplicateSelected2(0);
    ReleaseObject(r);
    return d;
}

// Smallest half size of the box round the faces of tag 0 and 1 together, a measure of how thin
// that region is.
float SizeFormMeltObj(CObject3D* o)
{
    CObject3D* c = o->Duplicate2();
    for (int j = 0; j < c->nFaces; j++)
        if (c->Faces[j].tag == 0) c->Faces[j].tag = 1;
    float h[3];
    halfSizes(c, h);
    ReleaseObject(c);
    return std::fmin(h[0], std::fmin(h[1], h[2]));
}

float FormMeltObj(CObject3D* o, float x)
{
    int best = -1;
    float bestS = 10000.0f;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        // Candidates are faces with a negative tag that touch the region of tag 0 along at least
        // one edge.
        if (f.tag >= 0 || MeltChiasseMolle(o, j, 0) == 0) continue;
        const int old = f.tag;
        // The face joins the region just for the measurement and gets its tag back afterwards.
        // Each trial copies the whole mesh, so the cost grows quickly with the number of
        // candidates.
        f.tag = 0;
        const float s = SizeFormMeltObj(o);
        f.tag = old;
        if (s < bestS) {
            bestS = s;
            best = j;
        }
    }
    // Only the face that keeps the region thinnest is added, and only if the size stays below x;
    // otherwise the tags are unchanged and -1 is returned.
    if (best >= 0 && bestS < x) {
        o->Faces[best].tag = 0;
        return bestS;
    }
    return -1;
}

// Counts the faces of tag a that share an edge with face f, from 0 to 3. The neighbour indices
// must be up to date.
int MeltChiasseMolle(CObject3D* o, int f, int a)
{
    int n = 0;
    for (int k = 0; k < 3; k++) {
        const int g = neighbour(o->Faces[f], k);
        if (g >= 0 && g < o->nFaces && o->Faces[g].tag == a) n++;
    }
    return n;
}

// Shrinks region v of A until it keeps clear of B and has an even border; faces taken out get tag
// 666.
void CloseMeltObj(CObject3D* A, CObject3D* B, int v, bool flag)
{
    // SetF012 fills in the neighbours used below, and Calculate the positions and normals that the
    // box and edge tests read.
    A->SetF012();
    A->Calculate();
    B->Calculate();
    for (int j = 0; j < A->nFaces; j++) {
        CFace& F = A->Faces[j];
        if (F.tag != v) continue;
        CVector mn, mx;
        MeltBox(&F, &mn, &mx);
        // The margin of 0.1 also takes out faces that come close to B without touching it, which
        // leaves room for the junction.
        mn = vsub(mn, vmake(0.1f, 0.1f, 0.1f));
        mx = vadd(mx, vmake(0.1f, 0.1f, 0.1f));
        for (int g = 0; g < B->nFaces && F.tag == v; g++) {
            CFace& G = B->Faces[g];
            CVector gmn, gmx;
            MeltBox(&G, &gmn, &gmx);
            if (_BoxBox(mn, mx, gmn, gmx)) F.tag = 666;
            CVertex* c[3] = {G.p0, G.p1, G.p2};
            for (int k = 0; k < 3 && F.tag == v; k++)
                if (MeltIntersectFace(c[k]->Calc, c[(k + 1) % 3]->Calc, &F)) F.tag = 666;
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag = A->Vertices[i].tag2 = 0;
        for (int j = 0; j < A->nFaces; j++) {
            CFace& f = A->Faces[j];
            if (f.tag != v) continue;
            for (int k = 0; k < 3; k++) {
                const int n = neighbour(f, k);
                // A face of v next to any other region becomes 666, so a removed band separates
                // the two. Neighbours already at 666 do not spread the tag, or the whole region
                // would be eaten away.
                if (n >= 0 && A->Faces[n].tag != v && A->Faces[n].tag != 666) f.tag = 666;
            }
        }
        markBorder(A, v);
        for (int j = 0; j < A->nFaces; j++) {
            CFace& f = A->Faces[j];
            // A face with all three corners on the border hangs on as a tip or bridge. Removing it
            // moves the border, hence another pass; the loop ends because each repeat has taken at
            // least one face from v.
            if (f.tag == v && A->Vertices[f.v0].tag2 && A->Vertices[f.v1].tag2 && A->Vertices[f.v2].tag2) {
                f.tag = 666;
                changed = true;
            }
        }
    }
    if (flag) {
        for (int j = 0; j < A->nFaces; j++) A->Faces[j].visited = 0;
        // The faces to give back are collected in visited first, so that restoring one does not
        // alter the neighbour counts of the next.
        for (int j = 0; j < A->nFaces; j++)
            if (A->Faces[j].tag == 666 && MeltChiasseMolle(A, j, -1) == 2) A->Faces[j].visited = 1;
        for (int j = 0; j < A->nFaces; j++)
            if (A->Faces[j].visited) A->Faces[j].tag = v;
    }
    // The marks left in tag2 describe the final border, which MeltScies relies on.
    markBorder(A, v);
}

int MeltOpen(CObject3D* o, int f)
{
    const CFace& c = o->Faces[f];
    return (c.f01 < 0) + (c.f12 < 0) + (c.f20 < 0);
}

// Returns the corner of face f opposite the edge a-b, in either direction: for the face (4, 7, 9)
// and the edge 7-9 it is 4.
int MeltOther(CObject3D* o, int f, int a, int b)
{
    const CFace& c = o->Faces[f];
    const int v[3] = {c.v0, c.v1, c.v2};
    for (int k = 0; k < 3; k++) {
        const int x = v[k], y = v[(k + 1) % 3];
        if ((x == a && y == b) || (x == b && y == a)) return v[(k + 2) % 3];
    }
    // Faces can be neighbours by position alone, with separate vertices at the same place, so a
    // second search compares distances instead of indices.
    auto near = [&](int p, int q) { return std::sqrt(vdist2(o->Vertices[p].Stok, o->Vertices[q].Stok)) < SMALLF; };
    for (int k = 0; k < 3; k++) {
        const int x = v[k], y = v[(k + 1) % 3];
        if ((near(x, a) && near(y, b)) || (near(x, b) && near(y, a))) return v[(k + 2) % 3];
    }
    return -1;
}

// Evens a jagged border by replacing two adjoining faces, each with one open edge, by a single
// one. With f = (1, 2, 3) open at 2-3 and l = (2, 1, 4) across 1-2, the shared corner 2 is
// replaced by 4: f becomes (1, 4, 3) and l is dropped.
void MeltTopo(CObject3D* o)
{
    if (o->nFaces <= 0) return;
    o->SetF012Near();
    o->Calculate();
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag != 0 || MeltOpen(o, j) != 1) continue;
        int l = -1, ls = -1;
        for (int k = 0; k < 3; k++) {
            const int n = neighbour(f, k);
            if (n >= 0 && MeltOpen(o, n) == 1) {
                l = n;
                ls = k;
            }
        }
        // Both faces must still be at tag 0, since a face takes part in one replacement at most.
        // With unit normals, 0.9 allows about 26 degrees between them, so the surface hardly
        // changes shape.
        if (l < 0 || o->Faces[l].tag != 0 || !(vdot(f.NormCalc, o->Faces[l].NormCalc) > 0.9f)) continue;
        int open = 0;
        while (open < 3 && neighbour(f, open) >= 0) open++;
        int* c[3] = {&f.v0, &f.v1, &f.v2};
        const int a = *c[ls], b = *c[(ls + 1) % 3];
        const int oa = *c[open], ob = *c[(open + 1) % 3];
        // The corner to remove is the one where the open edge meets the edge shared with l;
        // without such a corner the pair is left alone.
        const int shared = (a == oa || a == ob) ? a : ((b == oa || b == ob) ? b : -1);
        if (shared < 0) continue;
        const int target = MeltOther(o, l, a, b);
        if (target < 0 || target == shared) continue;
        for (int k = 0; k < 3; k++)
            if (*c[k] == shared) *c[k] = target;
        o->Vertices[shared].tag2 = 0;
        o->Faces[l].tag = 1;
        f.tag = 666;
    }
    o->SetFaces();
    // Changed faces return to 0 and are kept, while the absorbed ones stay at 1 and are left out
    // of the copy.
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].tag == 666) o->Faces[j].tag = 0;
    // Only the arrays of o are replaced, so the caller's pointer to o stays valid.
    if (CObject3D* c = o->DuplicateSelected2(0)) TakeArraysOf(o, c);
}

namespace {

// The elliptic cylinder filling the world box of B (12 sides, axis along y), placed at B's
// position with B's kind and the winding that goes with the kind's sign s.
CObject3D* cylinderProxy(CObject3D* B, float s)
{
    CVector min, max;
    BoxCalc(B, min, max);
    const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
    // For a box 6 wide and 8 deep r is 5, and the scales 0.6 and 0.8 bring the radii to 3 and 4,
    // half of each side.
    const float r = 0.5f * std::sqrt(dx * dx + dz * dz);
    CObject3D* p = new CObject3D;
    p->Cylindre2(dy, r, 12);
    p->Coo = B->Coo;
    p->Rot.Init(0, 0, 0);
    p->Status = B->Status;
    // Centred on the box, whose middle need not be B's origin.
    CVector c;
    // B's position is subtracted because p gets the same Coo, which would otherwise be counted
    // twice.
    c.Init((min.x + max.x) * 0.5f - B->Coo.x, (min.y + max.y) * 0.5f - B->Coo.y, (min.z + max.z) * 0.5f - B->Coo.z);
    const float sx = r > 0 ? dx * 0.5f / r : 1.0f, sz = r > 0 ? dz * 0.5f / r : 1.0f;
    for (int i = 0; i < p->nVertices; i++) {
        CVector& v = p->Vertices[i].Stok;
        v.Init(v.x * sx + c.x, v.y + c.y, v.z * sz + c.z);
    }
    // The cylinder's faces look inwards, the winding the tree reads as a solid with sign -1.
    if (s > 0) p->InverseOrientation();
    p->CalculateNormals(-1);
    p->Calculate();
    return p;
}

// A cut by the cutter (op 2: the part outside, 1: inside), welded and re-triangulated, placed.
CObject3D* cutPart(CObject3D* A, CObject3D* cutter, int op, float s, bool exact)
{
    CBSPVolumic tree;
    CObject3D* b = tree.Boolean(A, cutter, op, s, 1.0f, exact);
    tree.Free();
    if (!b) return nullptr;
    CObject3D* r = Optimize(b);
    ReleaseObject(b);
    // PrepareForFusionMerge compares the Calc positions of the two parts, so they must be current.
    if (r) r->Calculate();
    return r;
}

// Vertices that no face uses stay at tag 0 and are passed over when the two parts are compared.
void tagUsedVertices(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
    }
}

bool insufficient()
{
    POK_INFO("The association is insufficient. Maybe you must tesselate relative meshes.");
    return false;
}

bool tooNear()
{
    POK_INFO("The objects are too near. Fusion Merge is not managed as this.");
    return false;
}

}  // namespace

bool FusionMerge()
{
    if (TOGGLE_ADDED) return false;
    POK_WAIT();
    TooltipMessage("FUSION MERGE");
    backup_undo(111777, 0);
    POK_WAIT();
    const int i1 = Scene.CurrentWorldObject, i2 = Scene.SecondSelectedObject;
    CObject3D* o1 = Scene.WorldObjects[i1];
    CObject3D* o2 = Scene.WorldObjects[i2];
    // A non-zero Status gives the sign -1, which the tree uses to tell which side of the surface
    // is solid.
    const float s1 = o1->Status != 0 ? -1.0f : 1.0f, s2 = o2->Status != 0 ? -1.0f : 1.0f;
    const float r1 = o1->CalculateRadius(), r2 = o2->CalculateRadius();
    CVector mn, mx;
    Box(o1, mn, mx);
    const CVector size1 = vsub(mx, mn);
    Box(o2, mn, mx);
    const CVector size2 = vsub(mx, mn);
    const float e1 = MeltShortSize(o1), e2 = MeltShortSize(o2);
    o1->SetMappingFacesFromVertices();
    CObject3D* c1 = ConvertLinear(o1, SMALLF, 100.0f);
    o2->SetMappingFacesFromVertices();
    CObject3D* c2 = ConvertLinear(o2, SMALLF, 100.0f);
    if (!c1 || !c2) {
        if (c1) ReleaseObject(c1);
        if (c2) ReleaseObject(c2);
        return false;
    }
    // Whole faces are removed, so coarse ones would leave a rough hole. Object 2 is refined when
    // it is over twice as large with edges over three times as long, and again when its longest
    // edge exceeds twice the shortest of object 1: 5 against 2 does, 4 does not.
    if (r2 > 2 * r1 && e2 > 3 * e1) c2 = MeltTess(c2);
    const float L = MeltLargeSize(c2), S = MeltShortSize(c1);
    if (L > 2 * S) c2 = MeltTess(c2, S);
    bool result = false;
    // Works on whatever the two slots hold at the time: the original objects after a failure, the
    // cut ones after success.
    auto roundTrip = [&]() {
        if (Scene.WorldObjects[i2]) Scene.WorldObjects[i2]->SetMappingVerticesFromFaces();
        if (Scene.WorldObjects[i1]) Scene.WorldObjects[i1]->SetMappingVerticesFromFaces();
    };
    {
        CBSPVolumic tree;
        tree.tagBoolean(c2, c1, s1);
    }
    CloseMeltObj(c2, c1, -1, false);
    // A removed part whose box exceeds twice the volume of the object's own box is refused: for
    // sizes 2, 3 and 4 the limit is 48.
    if (MeltTag(c2, -1) == 0 || MeltVolum(c2, -1) > size2.x * (2 * size2.y) * size2.z) {
        result = MeltTag(c2, -1) == 0 ? insufficient() : tooNear();
        ReleaseObject(c1);
        ReleaseObject(c2);
        roundTrip();
        return result;
    }
    CObject3D* d2 = c2->DuplicateSelected2(-1);
    if (d2 && FUSIONMERGE_OPTION) d2 = MeltScies(d2);
    if (!d2) {
        ReleaseObject(c1);
        ReleaseObject(c2);
        roundTrip();
        return false;
    }
    {
        CBSPVolumic tree;
        // c2 is still whole here, since d2 is a separate copy, so each object is tagged against
        // its uncut partner.
        tree.tagBoolean(c1, c2, s2);
    }
    CloseMeltObj(c1, c2, -1, false);
    if (MeltTag(c1, -1) == 0 || MeltVolum(c1, -1) > size1.x * (2 * size1.y) * size1.z) {
        result = MeltTag(c1, -1) == 0 ? insufficient() : tooNear();
        ReleaseObject(d2);
        ReleaseObject(c1);
        ReleaseObject(c2);
        roundTrip();
        return result;
    }
    CObject3D* d1 = c1->DuplicateSelected2(-1);
    if (d1 && FUSIONMERGE_OPTION) d1 = MeltScies(d1);
    ReleaseObject(c1);
    ReleaseObject(c2);
    if (!d1) {
        // Nothing of object 1 is left: both objects stay as they were.
        ReleaseObject(d2);
        roundTrip();
        return false;
    }
    MeltTopo(d2);
    MeltTopo(d1);
    // JunctionEdgesClose takes no arguments, so the cut meshes must be in the world slots before
    // the call. o1 and o2 are kept until it succeeds, so that they can be put back.
    Scene.WorldObjects[i2] = d2;
    Scene.WorldObjects[i1] = d1;
    CObject3D* j = JunctionEdgesClose();
    if (!j || Scene.NbWorldObjects >= 8192) {
        if (j) ReleaseObject(j);
        ReleaseObject(d1);
        ReleaseObject(d2);
        Scene.WorldObjects[i1] = o1;
        Scene.WorldObjects[i2] = o2;
        POK_INFO(j ? "The world holds 8192 objects: there is no room for the junction."
                   : "Junction function failed. Object can not fit this way.");
        roundTrip();
        return false;
    }
    backup_undo(3666777, 0);
    // The centre has to be read before BoundingCentered moves the mesh onto its origin; adding it
    // to Coo keeps the junction in place in the world.
    j->Coo = vadd(j->Coo, j->BoundingCenter());
    j->BoundingCentered();
    Scene.WorldObjects[Scene.NbWorldObjects++] = j;
    ReleaseObject(o1);
    ReleaseObject(o2);
    roundTrip();
    return true;
}

// Returns the part of A outside B enlarged by x, with tag2 set to 1 on the vertices along the cut,
// or null if that cut gives nothing. A and B are only copied, and the caller owns the result.
CObject3D* PrepareForFusionMerge(CObject3D* A, CObject3D* B, float x)
{
    CObject3D* dA = A->Duplicate2();
    dA->ReorderY();
    CObject3D* dB = B->Duplicate2();
    dB->ReorderY();
    for (int i = 0; i < dB->nVertices; i++) {
        CVertex& v = dB->Vertices[i];
        // Each vertex moves along its normal, so x is a true distance only for unit normals, and a
        // negative x shrinks the copy.
        v.Stok.Init(v.Stok.x + x * v.Norm.x, v.Stok.y + x * v.Norm.y, v.Stok.z + x * v.Norm.z);
    }
    dB->Calculate();
    // The sign of B's kind, as every boolean takes it: with a fixed -1 a cutter of kind 0 would
    // give the part inside, and the inward proxy the part outside, of the same B.
    const float s = B->Status != 0 ? -1.0f : 1.0f;
    CObject3D* cutter = dB;
    {
        CBSPVolumic tree;
        // From 13 planes on, the cutter is replaced by the 12-sided cylinder; with 12 or fewer the
        // copy of B itself cuts.
        if (tree.NumberOfPlanes(dA, dB, 2, s, 1.0f) >= 13) cutter = cylinderProxy(dB, s);
        tree.Free();
    }
    const bool exact = TabKeys[329] == 1;
    CObject3D* outside = cutPart(dA, cutter, 2, s, exact);
    // The inside part serves only to find the cut, because vertices present in both parts lie on
    // it.
    CObject3D* inside = outside ? cutPart(dA, cutter, 1, s, exact) : nullptr;
    if (outside) {
        for (int j = 0; j < outside->nFaces; j++) outside->Faces[j].tag = outside->Faces[j].tag2 = 0;
        tagUsedVertices(outside);
        if (inside) {
            tagUsedVertices(inside);
            // vdist2 is a squared distance, so a squared limit of SMALLF needs its square root as
            // the search radius.
            const float radius = std::sqrt(SMALLF);
            PointHash near;
            near.Build(&inside->Vertices[0].Calc, sizeof(CVertex), inside->nVertices, radius);
            std::vector<int> found;
            for (int i = 0; i < outside->nVertices; i++) {
                CVertex& v = outside->Vertices[i];
                if (v.tag == 0) continue;
                found.clear();
                near.Query(v.Calc, 0, inside->nVertices, found);
                for (int k : found) {
                    // A match moves the vertex from tag to tag2, which leaves the two marks
                    // exclusive: used away from the cut, or on it.
                    if (inside->Vertices[k].tag != 0 && vdist2(inside->Vertices[k].Calc, v.Calc) < SMALLF) {
                        v.tag = 0;
                        v.tag2 = 1;
                        break;
                    }
                }
            }
        }
    }
    if (inside) ReleaseObject(inside);
    // The cutter may be dB itself, which must not be released twice.
    if (cutter != dB) ReleaseObject(cutter);
    ReleaseObject(dB);
    ReleaseObject(dA);
    return outside;
}
