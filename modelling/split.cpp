#include "modelling/split.h"

#include "collision/bspvolumic.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/caps.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"
#include "modelling/welding.h"

#include <cmath>
#include <cstring>

int SplitObjectDown = 0;

namespace {

CVector unit(CVector v)
{
    const float l = std::sqrt(vdot(v, v));
    if (l > 0) v.Init(v.x / l, v.y / l, v.z / l);
    return v;
}

// A copy of o in its unit box; c and s the box centre and size (flat axes of size 1).
CObject3D* unitBoxCopy(CObject3D* o, CVector& c, CVector& s)
{
    CObject3D* w = o->Duplicate2();
    OBJScale(w);
    c = w->BoxCenter;
    s = vsub(w->BoxMax, w->BoxMin);
    if (!(s.x > 0)) s.x = 1;
    if (!(s.y > 0)) s.y = 1;
    if (!(s.z > 0)) s.z = 1;
    return w;
}

// Clears the face tags and returns the highest group number (0 at least).
int highestGroup(CObject3D* o)
{
    int g = 0;
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        if (o->Faces[j].nL > g) g = o->Faces[j].nL;
    }
    return g;
}

// The cutting triangle of circumradius x, its normal along n, through point t of the unit box.
CObject3D* cuttingTriangle(float x, const CVector& n, const CVector& t, bool sameMatrixForNormals)
{
    CObject3D* tri = new CObject3D;
    tri->EquiTriangle(x);
    CVector origin;
    origin.Init(0, 0, 0);
    CMatrix R;
    R.Id();
    R.Orientation_y(origin, n);
    CMatrix M = R;
    M.Translation(t.x, t.y, t.z);
    if (sameMatrixForNormals)
        tri->Apply(M, M);
    else
        tri->Apply(M, R);
    return tri;
}

void clearMarks(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
}

// Brings a cleaned part from the unit box back to world units; centred on its mean when centre
// is set, else left at the origin.
void backToWorld(CObject3D* P, const CVector& c, const CVector& s, bool centre)
{
    P->Calculate();
    CVector sum;
    sum.Init(0, 0, 0);
    for (int i = 0; i < P->nVertices; i++) {
        CVertex& v = P->Vertices[i];
        v.Stok.Init(s.x * v.Calc.x + c.x, s.y * v.Calc.y + c.y, s.z * v.Calc.z + c.z);
        v.tag = 0;
        vaccum(sum, v.Stok);
    }
    P->Rot.Init(0, 0, 0);
    if (!centre || P->nVertices == 0) {
        P->Coo.Init(0, 0, 0);
        return;
    }
    const CVector m = vscale(sum, 1.0f / (float)P->nVertices);
    for (int i = 0; i < P->nVertices; i++) P->Vertices[i].Stok = vsub(P->Vertices[i].Stok, m);
    P->Coo = m;
}

// The shared second half of SplitObject and SplitObjectPN: caps, cleans and places both parts.
void closeParts(CObject3D* o, CObject3D* A, CObject3D* B, int nl, bool withCP, const CVector& c, const CVector& s,
                CObject3D** out1, CObject3D** out2)
{
    *out1 = *out2 = nullptr;
    if (!A || !B) {
        if (A) ReleaseObject(A);
        if (B) ReleaseObject(B);
        *out1 = o->Duplicate2();
        return;
    }
    CObject3D* cap = AddCloseObjectSelectedVertex(A, nl);
    if (!cap) {
        ReleaseObject(A);
        ReleaseObject(B);
        *out1 = o->Duplicate2();
        return;
    }
    CObject3D* parts[2] = {A, B};
    for (int k = 0; k < 2; k++) {
        CObject3D* P = parts[k];
        if (k == 1) cap->InverseOrientation();
        P->Add(cap);
        clearMarks(P);
        CObject3D* r = withCP ? OptimizeCP(P) : Optimize(P);
        if (r && r->nFaces > 0) {
            backToWorld(r, c, s, true);
            r->Env = o->Env;
            (k == 0 ? *out1 : *out2) = r;
        } else if (r) {
            ReleaseObject(r);
        }
        ReleaseObject(P);
    }
    ReleaseObject(cap);
}

void cut(CObject3D* copy, CObject3D* tri, float tolerance, float c, CObject3D** A, CObject3D** B)
{
    CBSPVolumic bsp;
    bsp.FullCut = false;
    bsp.Tolerance = tolerance;
    bsp.Boolean2Parts(copy, tri, 1, 1.0f, c, A, B);
    bsp.Tolerance = 1.0f;
    bsp.Free();
}

}  // namespace

float absf(float x) { return std::fabs(x); }

void SplitObject(CObject3D* o, int face, float sign, float rx, float ry, float rz, CObject3D** out1, CObject3D** out2)
{
    CVector c, s;
    CObject3D* copy = unitBoxCopy(o, c, s);
    CMatrix R;
    R.Id();
    R.RotationDegre(rx, ry, rz);
    const int g = highestGroup(copy);
    CVector n;
    n.Init(0, 0, 0);
    if (face >= 0 && face < copy->nFaces) {
        const CFace& f = copy->Faces[face];
        n = vscale(vadd(vadd(copy->Vertices[f.v0].Stok, copy->Vertices[f.v1].Stok), copy->Vertices[f.v2].Stok), 0.33333334f);
    }
    n = unit(vscale(vmulPoint(unit(n), R), -sign));
    CVector origin;
    origin.Init(0, 0, 0);
    CObject3D* tri = cuttingTriangle(1.732f, n, origin, true);
    if (SplitObjectDown)
        for (int i = 0; i < copy->nVertices; i++) copy->Vertices[i].Stok.y += 0.2f;
    *out1 = *out2 = nullptr;
    if (tri->nVertices == 0 || tri->nFaces == 0 || copy->nVertices == 0 || copy->nFaces == 0) {
        ReleaseObject(copy);
        ReleaseObject(tri);
        return;
    }
    CObject3D *A = nullptr, *B = nullptr;
    cut(copy, tri, -1.0f, 0.0f, &A, &B);
    ReleaseObject(copy);
    closeParts(o, A, B, g + 1, true, c, s, out1, out2);
    ReleaseObject(tri);
}

void SplitObjectPN(CObject3D* o, CVector p, CVector d, float sign, CObject3D** out1, CObject3D** out2)
{
    CVector c, s;
    CObject3D* copy = unitBoxCopy(o, c, s);
    const int g = highestGroup(copy);
    const CVector n = unit(vscale(d, sign));
    const CVector t = vmake((p.x - c.x) / s.x, (p.y - c.y) / s.y, (p.z - c.z) / s.z);
    // The triangle covers every section of the unit box only when centred near the box centre:
    // placed at a cut point off the centre it left part of the section uncut (open parts). It is
    // moved within its plane to the point nearest the centre.
    CObject3D* tri = cuttingTriangle(1.732f, n, vscale(n, vdot(t, n)), false);
    CObject3D *A = nullptr, *B = nullptr;
    if (copy->nFaces > 0) cut(copy, tri, -1.0f, 0.0f, &A, &B);
    ReleaseObject(copy);
    closeParts(o, A, B, g, false, c, s, out1, out2);
    ReleaseObject(tri);
}

bool SplitObjectPNTest(CObject3D* o, CVector p, CVector d, float sign, CObject3D** out1, CObject3D** out2)
{
    CVector c, s;
    CObject3D* copy = unitBoxCopy(o, c, s);
    const int g = highestGroup(copy);
    const CVector n = unit(vscale(d, sign));
    const CVector t = vmake((p.x - c.x) / s.x, (p.y - c.y) / s.y, (p.z - c.z) / s.z);
    CObject3D* tri = cuttingTriangle(3.464f, n, t, false);
    // The cap is cut from the triangle's face: it carries the source's texture and group.
    if (o->nFaces > 0) {
        CFace& tf = tri->Faces[0];
        const CFace& last = o->Faces[o->nFaces - 1];
        tf.nT = last.nT;
        tf.Flag = last.Flag;
        tf.nT2 = 0;
        for (int j = 0; j < o->nFaces; j++)
            if (o->Faces[j].nT2 >= 0 && o->Faces[j].nT2 < 448) tf.nT2 = o->Faces[j].nT2;
        tf.nL = g + 1;
    }
    for (int i = 0; i < tri->nVertices; i++) tri->Vertices[i].Map.Init(0, 0);
    *out1 = *out2 = nullptr;
    CObject3D* cap = nullptr;
    if (copy->nFaces > 0) {
        CBSPVolumic bsp;
        bsp.FullCut = false;
        cap = bsp.Boolean(tri, copy, 1, 1.0f, -SMALLF3, true);
        bsp.Free();
    }
    if (!cap) {
        ReleaseObject(copy);
        ReleaseObject(tri);
        *out1 = o->Duplicate2();
        return true;
    }
    bool result = true;
    for (int i = 0; i < cap->nVertices && result; i++)
        for (int k = 0; k < 3; k++)
            if (vdist2(cap->Vertices[i].Stok, tri->Vertices[k].Stok) < SMALLF * SMALLF * SMALLF * SMALLF) result = false;
    CObject3D *A = nullptr, *B = nullptr;
    cut(copy, tri, 1.0f, -SMALLF3, &A, &B);
    ReleaseObject(copy);
    CObject3D* halves[2] = {A, B};
    for (int k = 0; k < 2; k++) {
        CObject3D* part = halves[k] ? (k == 0 ? AddObjs(cap, halves[k]) : AddObjsI(cap, halves[k])) : cap->Duplicate2();
        CObject3D* rebuilt = OEF_Function(part, 2.0f);
        ReleaseObject(part);
        CObject3D* r = rebuilt ? OptimizeCPX(rebuilt) : nullptr;
        if (rebuilt) ReleaseObject(rebuilt);
        if (r && r->nFaces > 0) {
            backToWorld(r, c, s, false);
            r->Env = o->Env;
            r->Rot = o->Rot;
            std::memcpy(r->Name, o->Name, sizeof r->Name);
            (k == 0 ? *out1 : *out2) = r;
        } else if (r) {
            ReleaseObject(r);
        }
        if (halves[k]) ReleaseObject(halves[k]);
    }
    ReleaseObject(cap);
    ReleaseObject(tri);
    return result;
}

namespace {

CObject3D* joined(CObject3D* a, CObject3D* b, bool invertA)
{
    CObject3D* r = new CObject3D;
    const int nv = a->nVertices + b->nVertices, nf = a->nFaces + b->nFaces;
    r->Init(nv, nf);
    CObject3D* src[2] = {a, b};
    int vbase = 0, fbase = 0;
    for (int k = 0; k < 2; k++) {
        CObject3D* o = src[k];
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = r->Vertices[vbase + i];
            v.Stok = o->Vertices[i].Stok;
            v.Norm = o->Vertices[i].Norm;
            v.Map = o->Vertices[i].Map;
        }
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            CFace& d = r->Faces[fbase + j];
            const bool inv = invertA && k == 0;
            d.Init(f.v0 + vbase, (inv ? f.v2 : f.v1) + vbase, (inv ? f.v1 : f.v2) + vbase);
            d.Norm = inv ? vscale(f.Norm, -1.0f) : f.Norm;
            d.nT = f.nT;
            d.nT2 = f.nT2;
            d.Flag = f.Flag;
            d.nL = f.nL;
            d.tag = f.tag;
        }
        vbase += o->nVertices;
        fbase += o->nFaces;
    }
    r->SetFaces();
    return r;
}

}  // namespace

CObject3D* AddObjs(CObject3D* a, CObject3D* b) { return joined(a, b, false); }
CObject3D* AddObjsI(CObject3D* a, CObject3D* b) { return joined(a, b, true); }

CObject3D* OptimizeCPX(CObject3D* o)
{
    CObject3D* cur = o->Duplicate2();
    int prev = cur->nFaces;
    CObject3D* r = nullptr;
    for (;;) {
        for (int j = 0; j < cur->nFaces; j++) cur->Faces[j].tag = cur->Faces[j].tag2 = 0;
        CObject3D* w = ConvertLinear(cur, COEF_MUL_OPTIMIZEFROM_LOCAL * SMALLF, SMALLF2, 1);
        ReleaseObject(cur);
        if (!w) return nullptr;
        for (int j = 0; j < w->nFaces; j++) w->Faces[j].tag = w->Faces[j].tag2 = 0;
        r = w->OptimizeMeshBooleanTag(1, false);
        int count;
        if (!r) {
            r = w->Duplicate2();
            count = r->nFaces;
        } else if (r->nFaces > prev) {
            count = r->nFaces;  // the rejected count ends the loop
            ReleaseObject(r);
            r = w->Duplicate2();
        } else {
            count = r->nFaces;
        }
        ReleaseObject(w);
        if (prev <= count) break;
        prev = count;
        cur = r;
    }
    r->Group = o->Group;
    return r;
}

CObject3D* DEGEN(CObject3D* o)
{
    CObject3D* a = ConvertLinear(o, SMALLF, SMALLF2, 1);
    if (!a) return nullptr;
    CObject3D* b = a->OptimizeMeshBoolean();
    ReleaseObject(a);
    if (!b) return nullptr;
    CleanObj(b);
    DirectedEdgeFaces edges(b, positionIds(b));
    const float lim = 1.0f - SMALLF2;
    for (int j = 0; j < b->nFaces; j++) {
        CFace& f = b->Faces[j];
        const int nv = b->nVertices;
        bool bad = f.v0 == f.v1 || f.v1 == f.v2 || f.v0 == f.v2 || f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= nv ||
                   f.v1 >= nv || f.v2 >= nv;
        if (!bad) {
            const CVector &A = b->Vertices[f.v0].Stok, &B = b->Vertices[f.v1].Stok, &C = b->Vertices[f.v2].Stok;
            CVector e01 = vsub(B, A), e02 = vsub(C, A), e12 = vsub(C, B);
            const float l01 = std::sqrt(vdot(e01, e01)), l02 = std::sqrt(vdot(e02, e02)), l12 = std::sqrt(vdot(e12, e12));
            if (l01 < SMALLF3 && l02 < SMALLF3 && l12 < SMALLF3)
                bad = true;
            else if (l01 <= SMALLF || l02 <= SMALLF || l12 <= SMALLF)
                bad = true;
            else
                bad = vdot(unit(e01), unit(e02)) > lim && vdot(unit(e02), unit(e12)) > lim;
            if (!bad) bad = std::sqrt(vdot(f.Norm, f.Norm)) < 0.5f;
            for (int k = 0; k < 3 && !bad; k++) {
                const int n = edges.across(b, j, k);
                if (n >= 0 && vdot(b->Faces[n].Norm, f.Norm) < 0) bad = true;
            }
        }
        f.tag = bad ? 1 : 0;
    }
    CObject3D* c = b->DuplicateSelected2(0);
    if (c) {
        ReleaseObject(b);
        b = ConvertLinear(c, SMALLF, SMALLF2, 1);
        ReleaseObject(c);
        if (!b) return nullptr;
    }
    CObject3D* d = b->OptimizeMeshBoolean();
    ReleaseObject(b);
    if (!d) return nullptr;
    CleanObj(d);
    d->Status = o->Status;
    d->Group = o->Group;
    return d;
}
