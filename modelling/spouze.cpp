// Spouze projection of an object onto a surface, and the replicate tools' shared state.
#include "modelling/spouze.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "mesh/rebuildsettings.h"
#include "modelling/replicate.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>
#include <algorithm>

CObject3D* ReplicateAdded = nullptr;
CObject3D* ReplicateAdded2 = nullptr;
CObject3D* ReplicateAdded3 = nullptr;
CObject3D* ReplicateAdded4 = nullptr;
CVector Pointer = {0, 0, 0};
int ROTATION_POZADDED = 0;
CVertexBuffer* vb_poseadded = nullptr;
CObject3D* replicate_used = nullptr;
int NFACESREP = -1;
int NTREP = -1;
float ANGLE_IMPOSTORS_PATCH = 0;
float RADIUS_IMPOSTORS_PATCH = 1.0f;
float ANGLE_IMPOSTORS_PATCH2 = 0;
float RADIUS_IMPOSTORS_PATCHSILLY = 1.0f;
float EFCBOSF = 1.0f;
CMatrix EFQMs[128];
int MODECUT = 0;
int CHECK_FLATTEN = 0;
int POZADDED_SINGLE = 0;
int POZADDED_SINGLE_START = -666;

int face_spouze_vertices = -1;

float SpouzeVertice(CVector& w, CVector s, CObject3D* target, CVector* hit)
{
    CVector su = s;
    su.Normalise();
    CVector A = vadd(w, vscale(s, 100)), B = vsub(w, vscale(s, 100));
    float best = 1000000.0f;
    for (int j = 0; j < target->nFaces; j++) {
        CFace& f = target->Faces[j];
        if (f.tag3 == 0 || vdot(f.NormCalc, su) >= 0) continue;
        if (!target->IntersectFace(A, B, &f)) continue;
        const float d = std::sqrt(vdist2(w, target->Rare->HitPoint));
        if (d < best) {
            best = d;
            *hit = target->Rare->HitPoint;
            face_spouze_vertices = j;
        }
    }
    return best;
}

namespace {

// What the projection of a copy leaves for the repairs that follow.
struct Projection {
    CVector u;        // the unit direction
    CMatrix inverse;  // world to the copy's local positions
    float ymax = -1000000.0f, h = 0;
    int hits = 0, kept = 0;
    bool turned = false;  // the target's orientation was reversed for the call
};

// Steps shared by both projections: the target's candidate faces, then every vertex of the copy
// shot along the direction and put at its height below the top (ymax) from the hit. Work mark 1
// on the hit vertices near the copy's plane, the hit face in the scratch float (an integer slot,
// -1 none), the world position in Calc; with scratch, the hit in the second position and the
// local height in the colour's alpha too.
Projection project(CObject3D* copy, CObject3D* target, CVector direction, const CMatrix& placement, bool scratch)
{
    Projection P;
    P.u = direction;
    P.u.Normalise();
    const CVector s = direction.Norme() >= 1 ? direction : P.u;
    P.inverse = placement.Inverse4x4();
    const CVector o = copy->Coo;
    const float k = vdot(P.u, o);
    P.turned = TOGGLE_ADDED || target->Status == 0;
    if (P.turned) target->InverseOrientation();
    target->Calculate();

    if (TabKeys[329]) {
        for (int j = 0; j < target->nFaces; j++) target->Faces[j].tag3 = 1;
    } else {
        const float r = copy->CalculateRadius(), reach = 1.7f * r * r;
        for (int i = 0; i < target->nVertices; i++)
            target->Vertices[i].group = vdist2(o, target->Vertices[i].Calc) < reach ? 1 : 0;
        for (int j = 0; j < target->nFaces; j++) {
            const CFace& f = target->Faces[j];
            target->Faces[j].tag3 = (f.p0->group || f.p1->group || f.p2->group) ? 1 : 0;
        }
    }

    float ymin = 1000000.0f;
    for (int i = 0; i < copy->nVertices; i++) {
        ymin = std::fmin(ymin, copy->Vertices[i].Stok.y);
        P.ymax = std::fmax(P.ymax, copy->Vertices[i].Stok.y);
    }
    P.h = P.ymax - ymin;
    for (int i = 0; i < copy->nVertices; i++) {
        CVertex& v = copy->Vertices[i];
        v.tag = 0;
        int face = -1;
        CVector w = vmulPoint(v.Stok, placement), hit;
        v.Calc = w;
        const float dist = SpouzeVertice(w, s, target, &hit);
        if (dist < 10000) {
            face = face_spouze_vertices;
            if (scratch) {
                v.Diffuse.a = v.Stok.y;
                v.Stok2 = hit;
            }
            w = vadd(hit, vscale(P.u, P.ymax - v.Stok.y));
            v.Stok = vmulPoint(w, P.inverse);
            v.Calc = w;
            P.hits++;
            const float along = vdot(P.u, w) - k;
            v.tag = along > -12 * P.h && along < 12 * P.h ? 1 : 0;
            P.kept += v.tag;
        }
        std::memcpy(&v.coef, &face, sizeof face);
    }
    return P;
}

void restore(CObject3D* target, const Projection& P)
{
    if (P.turned) target->InverseOrientation();
    target->Calculate();
}

int hitFace(const CVertex& v)
{
    int face;
    std::memcpy(&face, &v.coef, sizeof face);
    return face;
}

// Keeps the faces of tag 1 and the vertices they use; none: the copy is left without faces.
void keepTagged(CObject3D* copy)
{
    CObject3D* K = copy->DuplicateSelected2(1);
    if (K) {
        TakeArraysOf(copy, K);
        return;
    }
    delete[] copy->Faces;
    copy->Faces = nullptr;
    copy->nFaces = 0;
}

// The obstacle's field over the box of the copy's marked vertices: the obstacle's faces sampled
// into a grid of at most 128 cells a side (12288 a sample), blurred five times by 3 x 3 x 3 means;
// a marked vertex takes its cell's value as its group, and work mark 2 above 16.
void obstacleField(CObject3D* copy, CObject3D* obstacle)
{
    CVector mn = vmake(100000, 100000, 100000), mx = vmake(-100000, -100000, -100000);
    for (int i = 0; i < copy->nVertices; i++) {
        const CVertex& v = copy->Vertices[i];
        if (!v.tag) continue;
        mn = vmake(std::fmin(mn.x, v.Calc.x), std::fmin(mn.y, v.Calc.y), std::fmin(mn.z, v.Calc.z));
        mx = vmake(std::fmax(mx.x, v.Calc.x), std::fmax(mx.y, v.Calc.y), std::fmax(mx.z, v.Calc.z));
    }
    const CVector grow = vscale(vsub(mx, mn), 1.0f / 12.0f);
    mn = vsub(mn, grow);
    mx = vadd(mx, grow);
    const CVector e = vsub(mx, mn);
    const float L = std::fmax(e.x, std::fmax(e.y, e.z));
    auto cells = [L](float x) { return L > 0 ? std::max(1, (int)(128.0f * x / L)) : 1; };
    const int n[3] = {cells(e.x), cells(e.y), cells(e.z)};
    const size_t count = (size_t)n[0] * n[1] * n[2];
    std::vector<int16_t> a(count, 0), b(count, 0);
    auto cellOf = [&](const CVector& p, int c[3]) {
        const float q[3] = {p.x - mn.x, p.y - mn.y, p.z - mn.z}, ext[3] = {e.x, e.y, e.z};
        for (int k = 0; k < 3; k++) {
            if (!(q[k] >= 0 && q[k] <= ext[k]) || !(ext[k] > 0)) return false;
            c[k] = std::min(n[k] - 1, (int)(q[k] / ext[k] * n[k]));
        }
        return true;
    };
    auto at = [&](int x, int y, int z) { return ((size_t)z * n[1] + y) * n[0] + x; };
    obstacle->Calculate();
    for (int j = 0; j < obstacle->nFaces; j++) {
        const CFace& f = obstacle->Faces[j];
        const CVector v0 = f.p0->Calc, d1 = vsub(f.p1->Calc, f.p0->Calc), d2 = vsub(f.p2->Calc, f.p1->Calc);
        for (int i = 0; i <= 12; i++)
            for (int k = 0; k <= 12; k++) {
                const CVector p = vadd(v0, vadd(vscale(d1, i / 12.0f), vscale(d2, (float)(i * k) / 144.0f)));
                if (!(p.x > mn.x && p.x < mx.x && p.y > mn.y && p.y < mx.y && p.z > mn.z && p.z < mx.z)) continue;
                int c[3];
                if (cellOf(p, c)) a[at(c[0], c[1], c[2])] = 12288;
            }
    }
    for (int pass = 0; pass < 5; pass++) {
        const std::vector<int16_t>& from = pass % 2 == 0 ? a : b;
        std::vector<int16_t>& to = pass % 2 == 0 ? b : a;
        for (int z = 0; z < n[2]; z++)
            for (int y = 0; y < n[1]; y++)
                for (int x = 0; x < n[0]; x++) {
                    int sum = 0;
                    for (int dz = -1; dz <= 1; dz++)
                        for (int dy = -1; dy <= 1; dy++)
                            for (int dx = -1; dx <= 1; dx++) {
                                const int X = x + dx, Y = y + dy, Z = z + dz;
                                if (X >= 0 && Y >= 0 && Z >= 0 && X < n[0] && Y < n[1] && Z < n[2]) sum += from[at(X, Y, Z)];
                            }
                    to[at(x, y, z)] = (int16_t)(sum / 27);
                }
    }
    for (int i = 0; i < copy->nVertices; i++) {
        CVertex& v = copy->Vertices[i];
        v.group = 0;
        int c[3];
        if (!v.tag || !cellOf(v.Calc, c)) continue;
        v.group = b[at(c[0], c[1], c[2])];
        if (v.group > 16) v.tag = 2;
    }
}

// Two passes: a vertex inside the field (mark 2) of a face whose corners are all marked is kept
// when a kept vertex lies within sqrt(18) H; farther than about 0.6 of that it is lifted towards
// the top of the copy.
void relax(CObject3D* copy, const Projection& P)
{
    const float reach = 18.0f * P.h * P.h;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < copy->nVertices; i++) copy->Vertices[i].group = 0;
        for (int j = 0; j < copy->nFaces; j++) {
            const CFace& f = copy->Faces[j];
            if (!f.p0->tag || !f.p1->tag || !f.p2->tag) continue;
            for (CVertex* c : f.vp) {
                if (c->tag != 2) continue;
                for (int i = 0; i < copy->nVertices; i++) {
                    const CVertex& k = copy->Vertices[i];
                    const float d2 = vdist2(k.Calc, c->Calc);
                    if (k.tag != 1 || !(d2 < reach)) continue;
                    c->group = (short)((int)(d2 * 64.0f / reach) + 1);
                    break;
                }
            }
        }
        for (int i = 0; i < copy->nVertices; i++) {
            CVertex& v = copy->Vertices[i];
            if (!v.group) continue;
            v.tag = 1;
            float t = (float)(v.group - 24) * 0.025f;
            if (!(t > 0)) continue;
            t = std::fmin(t, 1.0f);
            const CVector w = vadd(v.Stok2, vscale(P.u, (t - 1.0f) * v.Diffuse.a + P.ymax));
            v.Stok = vmulPoint(w, P.inverse);
            v.Calc = w;
        }
    }
}

// A face is kept when its corners are all kept and hit one face, or faces next to one another.
void filterFaces(CObject3D* copy, CObject3D* target)
{
    target->SetF012();
    auto neighbours = [target](int f, int g) {
        if (f < 0 || f >= target->nFaces) return false;
        const CFace& F = target->Faces[f];
        return F.f01 == g || F.f12 == g || F.f20 == g;
    };
    for (int j = 0; j < copy->nFaces; j++) {
        CFace& f = copy->Faces[j];
        f.tag = 0;
        if (f.p0->tag != 1 || f.p1->tag != 1 || f.p2->tag != 1) continue;
        const int h[3] = {hitFace(*f.p0), hitFace(*f.p1), hitFace(*f.p2)};
        bool keep = h[0] == h[1] || h[1] == h[2] || h[0] == h[2];
        for (int k = 0; k < 3 && !keep; k++)
            keep = h[k] != -1 && neighbours(h[k], h[(k + 1) % 3]) && neighbours(h[k], h[(k + 2) % 3]);
        f.tag = keep ? 1 : 0;
    }
}

}  // namespace

void SpouzeFormObjectNormal(CObject3D* copy, CObject3D* target, CVector, CVector direction, CMatrix placement)
{
    const Projection P = project(copy, target, direction, placement, false);
    if (P.hits < copy->nVertices) {
        for (int j = 0; j < copy->nFaces; j++) {
            CFace& f = copy->Faces[j];
            f.tag = copy->Vertices[f.v0].tag + copy->Vertices[f.v1].tag + copy->Vertices[f.v2].tag == 3 ? 1 : 0;
        }
        CObject3D* K = copy->DuplicateSelected2(1);
        if (K) TakeArraysOf(copy, K);
    }
    restore(target, P);
}

void SpouzeFormObjectAvoid(CObject3D* copy, CObject3D* target, CVector, CVector direction, CMatrix placement)
{
    if (!copy || !target) return;
    const Projection P = project(copy, target, direction, placement, true);
    if (P.hits < copy->nVertices) {
        if (P.kept > 0) {
            // No collecting object at POZADDED_SINGLE_START: no obstacle.
            CObject3D* obstacle = POZADDED_SINGLE_START >= 0 && POZADDED_SINGLE_START < Scene.NbAddedObjects &&
                                          Scene.AddedObjects
                                      ? Scene.AddedObjects[POZADDED_SINGLE_START]
                                      : nullptr;
            if (obstacle && obstacle != copy && obstacle->nFaces > 0) obstacleField(copy, obstacle);
            else
                for (int i = 0; i < copy->nVertices; i++) copy->Vertices[i].group = 0;
            relax(copy, P);
        }
        filterFaces(copy, target);
        keepTagged(copy);
    }
    restore(target, P);
}

CObject3D* FacesVertices(CObject3D* o)
{
    if (!o) return nullptr;
    CObject3D* r = new CObject3D;
    const int nf = o->nFaces > 0 ? o->nFaces : 0;
    r->Init(3 * nf, nf);
    for (int j = 0; j < nf; j++) {
        const CFace& f = o->Faces[j];
        for (int k = 0; k < 3; k++) r->Vertices[3 * j + k] = *f.vp[k];
        CFace& g = r->Faces[j];
        g = f;
        g.Init(3 * j, 3 * j + 1, 3 * j + 2);
        g.tag = 0;
        g.tag2 = 0;
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    CarryRebuildSettings(r, o, CARRY_GROUP);
    return r;
}

void SpouzeFormObject(CObject3D* copy, CObject3D* target, CVector point, CVector direction, CMatrix placement)
{
    if ((TabKeys[88] || TabKeys[120]) && POZADDED_SINGLE && POZADDED_SINGLE_START >= 0)
        SpouzeFormObjectAvoid(copy, target, point, direction, placement);
    else
        SpouzeFormObjectNormal(copy, target, point, direction, placement);
}
