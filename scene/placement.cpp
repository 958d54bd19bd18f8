// Group placement and object frames.
#include "scene/placement.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>

namespace {

// Rebuilds object frames by rewriting local vertices, and measures boxes and axes on single
// objects. The four group operations share one routine that differs only in its reference point: a
// first pass refreshes the world vertices and accumulates their sum and box, a second rewrites the
// local ones around the chosen point. The group comes from global state, namely the edited scene,
// the added/world toggle and the selection flags. The remaining functions work on the object or
// matrix they are given, mostly in local coordinates.
enum Reference { MEAN, BOX_CENTRE, GROUND, UPPER };

// Both passes must see the same selection, because the second reuses the Calc positions that the
// first computed.
void Place(Reference ref) {
    ZOR& z = Scene;
    const bool added = TOGGLE_ADDED != 0;
    CObject3D** objects = added ? z.AddedObjects : z.WorldObjects;
    const int count = added ? z.NbAddedObjects : z.NbWorldObjects;
    CVector sum = vmake(0, 0, 0), mn = vmake(1e7f, 1e7f, 1e7f), mx = vmake(-1e7f, -1e7f, -1e7f);
    double n = 0;
    for (int i = 0; i < count; i++) {
        CObject3D* o = objects[i];
        if (!o || !WorldObjectSelected[i]) continue;
        o->Calculate();
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Calc;
            vaccum(sum, p);
            mn.Init(fminf(mn.x, p.x), fminf(mn.y, p.y), fminf(mn.z, p.z));
            mx.Init(fmaxf(mx.x, p.x), fmaxf(mx.y, p.y), fmaxf(mx.z, p.z));
            n++;
        }
    }
    CVector c;
    if (ref == MEAN) {
        if (n == 0) return;
        c = vscale(sum, (float)(1.0 / n));
        CObject3D* selected = z.CurrentWorldObject >= 0 && z.CurrentWorldObject < count ? objects[z.CurrentWorldObject] : nullptr;
        if (TabKeys[329] && selected) c = selected->Coo;
    } else {
        // With objects but none selected, the box keeps its inverted start values and c comes out
        // as 0, but the second pass then changes nothing.
        if (count == 0) return;
        c = vmake((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, (mn.z + mx.z) / 2);
        if (ref == GROUND) c.y = mx.y;
        if (ref == UPPER) c.y = mn.y;
    }
    for (int i = 0; i < count; i++) {
        CObject3D* o = objects[i];
        if (!o || !WorldObjectSelected[i]) continue;
        // Centring world objects keeps their bone trees where they were.
        if (ref == MEAN && !added && z.WorldTrees[i]) {
            // The pivots take up the change of Coo: with Coo.x 10, c.x 4 and a pivot x of 2, the
            // pivot becomes 8 and the sum stays 12. This has to run before Coo is overwritten
            // below.
            CTree* t = z.WorldTrees[i];
            CVector shift = vsub(o->Coo, c);
            const int N = t->NbNodes();
            for (int id = 0; id < N; id++) {
                CNode* node = t->Node(id);
                if (node) vaccum(node->Pivot, shift);
            }
        }
        // Calc already contains the old rotation, so Rot must be cleared afterwards or it would be
        // applied twice.
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(o->Vertices[v].Calc, c);
        o->Coo = c;
        o->Rot.Init(0, 0, 0);
        o->Modified = 1;
    }
}

// Frees a whole box tree, children first because their pointers are read from the parent.
void DeleteBox(CPOB* b) {
    if (!b) return;
    DeleteBox(b->child0);
    DeleteBox(b->child1);
    DeleteBox(b->child2);
    delete b;
}

}  // namespace

void CenterGroupObjects() { Place(MEAN); }
void BoundCenterGroupObjects() { Place(BOX_CENTRE); }
void GroundGroupObjects() { Place(GROUND); }
void UpperGroupObjects() { Place(UPPER); }

// Without vertices the opposite start values cancel out and the result is the zero vector.
CVector BoundingCenterH(CObject3D* o) {
    float x0 = 1e7f, x1 = -1e7f, z0 = 1e7f, z1 = -1e7f;
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        x0 = fminf(x0, p.x);
        x1 = fmaxf(x1, p.x);
        z0 = fminf(z0, p.z);
        z1 = fmaxf(z1, p.z);
    }
    return vmake((x0 + x1) / 2, 0, (z0 + z1) / 2);
}

// Coo is not adjusted, so the caller needs the returned vector to keep the object in place in the
// world.
CVector BoundingCenteredH(CObject3D* o) {
    CVector c = BoundingCenterH(o);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(o->Vertices[v].Stok, c);
    // Morph-key records: position then normal, six floats per vertex.
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        float* key = o->Keys[k];
        if (!key) continue;
        for (int v = 0; v < o->nVertices; v++) {
            // Only the position floats move; a translation leaves the normals unchanged.
            key[6 * v] -= c.x;
            key[6 * v + 1] -= c.y;
            key[6 * v + 2] -= c.z;
        }
    }
    o->Modified = 1;
    return c;
}

// Overwrites the vertex tags as scratch marks. If no vertex gets marked, the stored bounds stay
// inverted, at 1e7 and -1e7.
void BoundsDown(CObject3D* o, int t) {
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        if (face.nT == t) continue;
        // A vertex shared with a face of another texture still counts, even if it also belongs to
        // a face with texture t.
        o->Vertices[face.v0].tag = o->Vertices[face.v1].tag = o->Vertices[face.v2].tag = 1;
    }
    float ymax = -1e7f;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag) ymax = fmaxf(ymax, o->Vertices[v].Stok.y);
    o->Rare->BoundsMin = vmake(1e7f, 1e7f, 1e7f);
    o->Rare->BoundsMax = vmake(-1e7f, -1e7f, -1e7f);
    for (int v = 0; v < o->nVertices; v++) {
        if (!o->Vertices[v].tag) continue;
        const CVector& p = o->Vertices[v].Stok;
        o->Rare->BoundsMin.y = fminf(o->Rare->BoundsMin.y, p.y);
        o->Rare->BoundsMax.y = fmaxf(o->Rare->BoundsMax.y, p.y);
        // With ymax 10, only vertices with y above 8.5 widen x and z, which is why ymax needs its
        // own earlier pass.
        if (p.y > ymax - 1.5f) {
            o->Rare->BoundsMin.x = fminf(o->Rare->BoundsMin.x, p.x);
            o->Rare->BoundsMax.x = fmaxf(o->Rare->BoundsMax.x, p.x);
            o->Rare->BoundsMin.z = fminf(o->Rare->BoundsMin.z, p.z);
            o->Rare->BoundsMax.z = fmaxf(o->Rare->BoundsMax.z, p.z);
        }
    }
}

void ConvertMatrixToEulersVector(CMatrix m, CVector* v) {
    float x, y, z;
    m.Eulers(&x, &y, &z);
    // The factor is 180 / pi, so 1.5708 radians become about 90 degrees.
    v->Init(x * 57.295776f, y * 57.295776f, z * 57.295776f);
}

void ConvertMatrixToEulers(CMatrix m, CObject3D* o) { ConvertMatrixToEulersVector(m, &o->Rot); }

void CalcJacobiAxes(CObject3D* o, CVector& a, CVector& b, CVector& c) {
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    CPOBGenerator g;
    CPOB* box = g.POBFrom2(o, 0, 0);
    // On this return a, b and c keep the caller's values.
    if (!box) return;
    const CVector u[3] = {box->axis1, box->axis2, box->axis3};
    const float h[3] = {box->upper[0], box->upper[1], box->upper[2]};
    // Half extents 2, 5, 1 give b the second axis, c the third and a the first. The tests overlap
    // on ties and the last match wins: 3, 3, 1 also ends with b on the second axis.
    if (h[0] >= h[1] && h[0] >= h[2]) {
        b = vscale(u[0], h[0]);
        c = vscale(u[1], h[1]);
        a = vscale(u[2], h[2]);
    }
    if (h[0] <= h[1] && h[1] >= h[2]) {
        b = vscale(u[1], h[1]);
        c = vscale(u[2], h[2]);
        a = vscale(u[0], h[0]);
    }
    if (h[0] <= h[2] && h[2] >= h[1]) {
        b = vscale(u[2], h[2]);
        c = vscale(u[0], h[0]);
        a = vscale(u[1], h[1]);
    }
    DeleteBox(box);
}
