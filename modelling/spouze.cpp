// Spouze projection of an object onto a surface, and the replicate tools' shared state.
#include "modelling/spouze.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/replicate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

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
void (*SpouzeFormObjectAvoidHook)(CObject3D*, CObject3D*, CVector, CVector, CMatrix) = nullptr;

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

void SpouzeFormObjectNormal(CObject3D* copy, CObject3D* target, CVector, CVector direction, CMatrix placement)
{
    CVector u = direction;
    u.Normalise();
    const CVector s = direction.Norme() >= 1 ? direction : u;
    const CMatrix Q = placement.Inverse4x4();
    const CVector o = copy->Coo;
    const float k = vdot(u, o);
    const bool turned = TOGGLE_ADDED || target->Status == 0;
    if (turned) target->InverseOrientation();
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

    float ymin = 1000000.0f, ymax = -1000000.0f;
    for (int i = 0; i < copy->nVertices; i++) {
        ymin = std::fmin(ymin, copy->Vertices[i].Stok.y);
        ymax = std::fmax(ymax, copy->Vertices[i].Stok.y);
    }
    const float h = ymax - ymin;
    int c = 0;
    for (int i = 0; i < copy->nVertices; i++) {
        CVertex& v = copy->Vertices[i];
        v.tag = 0;
        int scratch = -1;
        CVector w = vmulPoint(v.Stok, placement), hit;
        const float dist = SpouzeVertice(w, s, target, &hit);
        if (dist < 10000) {
            scratch = face_spouze_vertices;
            w = vadd(hit, vscale(u, ymax - v.Stok.y));
            v.Stok = vmulPoint(w, Q);
            v.Calc = w;
            c++;
            const float along = vdot(u, w) - k;
            v.tag = along > -12 * h && along < 12 * h ? 1 : 0;
        }
        std::memcpy(&v.coef, &scratch, sizeof scratch);  // the scratch value is an integer slot
    }
    if (c < copy->nVertices) {
        for (int j = 0; j < copy->nFaces; j++) {
            CFace& f = copy->Faces[j];
            f.tag = copy->Vertices[f.v0].tag + copy->Vertices[f.v1].tag + copy->Vertices[f.v2].tag == 3 ? 1 : 0;
        }
        CObject3D* K = copy->DuplicateSelected2(1);
        if (K) TakeArraysOf(copy, K);
    }
    if (turned) target->InverseOrientation();
    target->Calculate();
}

void SpouzeFormObjectAvoid(CObject3D* copy, CObject3D* target, CVector point, CVector direction, CMatrix placement)
{
    if (SpouzeFormObjectAvoidHook) {
        SpouzeFormObjectAvoidHook(copy, target, point, direction, placement);
        return;
    }
    std::fprintf(stderr, "SpouzeFormObjectAvoid: the avoiding projection is not available; nothing changed\n");
}

void SpouzeFormObject(CObject3D* copy, CObject3D* target, CVector point, CVector direction, CMatrix placement)
{
    if ((TabKeys[88] || TabKeys[120]) && POZADDED_SINGLE && POZADDED_SINGLE_START >= 0)
        SpouzeFormObjectAvoid(copy, target, point, direction, placement);
    else
        SpouzeFormObjectNormal(copy, target, point, direction, placement);
}
