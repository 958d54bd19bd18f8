#include "modelling/degen.h"

#include "animation/bones/tree.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "modelling/edgetable.h"
#include "modelling/welding.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

CVector vsub(const CVector& a, const CVector& b)
{
    CVector r;
    r.Init(a.x - b.x, a.y - b.y, a.z - b.z);
    return r;
}

float vdot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

CVector unit(CVector v)
{
    v.Normalise();
    return v;
}

void clearMarks(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        o->Faces[j].tag2 = 0;
    }
}

// The degenerate test of Degen (face tag 1 on a degenerate face).
void markDegenerate(CObject3D* o)
{
    // Regions re-triangulated apart keep their own vertex copies: faces meet by position.
    DirectedEdgeFaces edges(o, positionIds(o));
    const float lim = 1.0f - SMALLF;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        const int nv = o->nVertices;
        bool bad = f.v0 == f.v1 || f.v1 == f.v2 || f.v0 == f.v2 || f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= nv ||
                   f.v1 >= nv || f.v2 >= nv;
        if (!bad) {
            const CVector &p0 = o->Vertices[f.v0].Stok, &p1 = o->Vertices[f.v1].Stok, &p2 = o->Vertices[f.v2].Stok;
            CVector e01 = vsub(p1, p0), e02 = vsub(p2, p0), e12 = vsub(p2, p1);
            bad = e01.Norme() <= SMALLF || e02.Norme() <= SMALLF || e12.Norme() <= SMALLF;
            if (!bad) {
                CVector u02 = unit(e02);
                bad = vdot(u02, unit(e01)) > lim && vdot(u02, unit(e12)) > lim;
            }
            if (!bad) bad = f.Norm.Norme() < 0.5f;
            for (int k = 0; k < 3 && !bad; k++) {
                int n = edges.across(o, j, k);
                if (n >= 0 && vdot(o->Faces[n].Norm, f.Norm) < 0) bad = true;
            }
        }
        f.tag = bad ? 1 : 0;
    }
}

}  // namespace

CObject3D* Degen(CObject3D* o)
{
    CObject3D* w = ConvertLinear(o, SMALLF, SMALLF2, 1);
    if (!w) return nullptr;
    CObject3D* b = w->OptimizeMeshBoolean();
    ReleaseObject(w);
    if (!b) return nullptr;
    clearMarks(b);
    markDegenerate(b);
    CObject3D* r = b;
    CObject3D* k = b->DuplicateSelected2(0);
    if (k) {
        ReleaseObject(b);
        r = ConvertLinear(k, SMALLF, SMALLF2, 1);
        ReleaseObject(k);
        if (!r) return nullptr;
    }
    CObject3D* result = r->OptimizeMeshBoolean();
    ReleaseObject(r);
    if (!result) return nullptr;
    clearMarks(result);
    return result;
}

void TakeArraysOf(CObject3D* o, CObject3D* c)
{
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = c->Vertices;
    o->nVertices = c->nVertices;
    o->Faces = c->Faces;
    o->nFaces = c->nFaces;
    c->Vertices = nullptr;
    c->Faces = nullptr;
    c->nVertices = c->nFaces = 0;
    // The copy's key records follow its vertices: the kept vertices keep theirs.
    const int nk = o->nKeys < 1024 ? o->nKeys : 1024;
    for (int k = 0; k < nk; k++) {
        delete[] o->Keys[k];
        o->Keys[k] = k < c->nKeys ? c->Keys[k] : nullptr;
        if (k < c->nKeys) c->Keys[k] = nullptr;
    }
    o->NeighboursValid = 0;
    o->FreeMCV();
    o->SetFaces();
    ReleaseObject(c);
}

void CleanFacesDegen(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        o->Faces[j].tag = f.v0 < 0 || f.v1 < 0 || f.v2 < 0 ? 1 : 0;
    }
    CObject3D* c = o->DuplicateSelected2(0);
    if (c) TakeArraysOf(o, c);
}

void CleanObj(CObject3D* o)
{
    if (o) clearMarks(o);
}

void CleanObj(int i)
{
    const bool added = TOGGLE_ADDED != 0;
    const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= n) return;
    CObject3D* o = added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
    CleanObj(o);
}

void CleanAll()
{
    for (int i = 0; i < Scene.NbWorldObjects;) {
        const CObject3D* o = Scene.WorldObjects[i];
        if (!o || (o->nVertices <= 0 && o->nFaces <= 0)) DeleteWorldbyNum(i);
        else i++;
    }
    for (int i = 0; i < Scene.NbAddedObjects;) {
        const CObject3D* o = Scene.AddedObjects[i];
        if (!o || o->nFaces <= 0) DeleteAddedbyNum(i);
        else i++;
    }
}

void Sanitizer(CObject3D* o, CTree* tree)
{
    int w = o->ReorderY();
    int n = 0;
    if (tree) tree->GetNbEntries(tree->Root, &n);
    const int nv = o->nVertices;
    if (nv <= 0) return;
    // The node pivots by id (the squared distances are taken when a vertex needs them).
    std::vector<CNode*> nodes((size_t)n, nullptr);
    for (int j = 0; j < n; j++) tree->GetNodeById(tree->Root, &nodes[(size_t)j], j);
    const unsigned N = (unsigned)n;
    for (bool again = true; again;) {
        again = false;
        for (int v = 0; v < nv; v++) {
            CVertex& x = o->Vertices[v];
            if (x.Index[0] >= N) {
                int choice = -1;
                float best = 10000000.0f;
                for (int j = 0; j < n; j++) {
                    if (!nodes[(size_t)j]) continue;
                    CVector d = vsub(nodes[(size_t)j]->Pivot, x.Stok);
                    if (vdot(d, d) < best) {
                        best = vdot(d, d);
                        choice = j;
                    }
                }
                const int lo = v - 2 * w > 0 ? v - 2 * w : 0;
                const int hi = v + 2 * w < nv ? v + 2 * w : nv;
                for (int u = lo; u < hi; u++) {
                    const CVertex& y = o->Vertices[u];
                    if (u == v || y.Index[0] >= N) continue;
                    CVector d = vsub(y.Stok, x.Stok);
                    float dd = vdot(d, d);
                    if (dd < best) {
                        best = dd;
                        choice = y.Index[0];
                    }
                }
                if (choice >= 0) {
                    x.Index[0] = (unsigned short)choice;
                    again = true;
                }
            }
            for (int k = 1; k < 4; k++)
                if (x.Index[k] >= N) x.Index[k] = x.Index[0];
        }
    }
}

int OBJScale(CObject3D* o)
{
    CMatrix R, M;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    M = R;
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    o->Apply(M, R);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    CVector mn, mx;
    mn.Init(10000000.0f, 10000000.0f, 10000000.0f);
    mx.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        if (p.x < mn.x) mn.x = p.x;
        if (p.y < mn.y) mn.y = p.y;
        if (p.z < mn.z) mn.z = p.z;
        if (p.x > mx.x) mx.x = p.x;
        if (p.y > mx.y) mx.y = p.y;
        if (p.z > mx.z) mx.z = p.z;
    }
    o->BoxMin = mn;
    o->BoxMax = mx;
    o->BoxCenter.Init((mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, (mn.z + mx.z) * 0.5f);
    // A flat axis has no extent to divide by: it keeps scale 1 there.
    auto size = [](float a, float b) { return b - a > 0.0f ? b - a : 1.0f; };
    const float sx = size(mn.x, mx.x), sy = size(mn.y, mx.y), sz = size(mn.z, mx.z);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.Init((p.x - o->BoxCenter.x) / sx, (p.y - o->BoxCenter.y) / sy, (p.z - o->BoxCenter.z) / sz);
    }
    return o->nVertices;
}

void OBJRestore(CObject3D* o, CObject3D* ref)
{
    o->Calculate();
    auto size = [](float a, float b) { return b - a > 0.0f ? b - a : 1.0f; };
    const float sx = size(ref->BoxMin.x, ref->BoxMax.x), sy = size(ref->BoxMin.y, ref->BoxMax.y),
                sz = size(ref->BoxMin.z, ref->BoxMax.z);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& w = o->Vertices[i].Calc;
        o->Vertices[i].Stok.Init(w.x * sx + ref->BoxCenter.x, w.y * sy + ref->BoxCenter.y, w.z * sz + ref->BoxCenter.z);
    }
    o->Coo = o->Centered();
}
