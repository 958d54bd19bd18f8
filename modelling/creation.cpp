// Primitives of the creation commands.
#include "modelling/creation.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/genparams.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <cstdio>

char ObjectBaseName[128] = "OBJ";

void ResetRefTag(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        o->Faces[j].tag2 = 0;
        o->Faces[j].flag = 0;
    }
}

CObject3D* VerifTextures(CObject3D* o)
{
    auto unused = [](int t) { return t >= 0 && t < 448 && !Scene.Textures[t].used; };
    for (int j = 0; j < o->nFaces; j++) {
        if (unused(o->Faces[j].nT)) o->Faces[j].nT = 0;
        if (unused(o->Faces[j].nT2)) o->Faces[j].nT2 = 0;
    }
    return o;
}

namespace {

// Replaces o by the given copy of it, releasing o.
CObject3D* replaced(CObject3D* o, CObject3D* copy)
{
    ReleaseObject(o);
    return copy;
}

// Drops the faces two of whose corners share a position (the collapsed quads of some builders'
// pole and centre rings): their other two edges run both ways between the same positions, so the
// mesh stays closed where it was.
void dropCollapsedFaces(CObject3D* o)
{
    int k = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        auto same = [](const CVector& p, const CVector& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
        if (same(a, b) || same(b, c) || same(c, a)) continue;
        o->Faces[k++] = f;
    }
    if (k == o->nFaces) return;
    o->nFaces = k;
    o->SetFaces();
}

}  // namespace

CObject3D* CreatePrimitiveObject(int id)
{
    const ParamGen& g = PGActif;
    const float dx = (float)g.dx, dy = (float)g.dy, dz = (float)g.dz, p = (float)g.p;
    const int num = g.num;
    int kind = 0, bevelKind = -1;  // -1: the primitive is never bevelled
    bool invert = false, invertAfterPlacing = false;
    CObject3D* o = new CObject3D;
    switch (id) {
    case 40069: o->Cube2i(dx, dy, dz); bevelKind = 0; break;
    case 40070: o->Cylindre2pair(dy, dx, 2 * num); bevelKind = 0; break;
    case 40071:
        if (g.style) o->Tunnel2(0.5f * dx, dy, dz, num);
        else o->Tunnel(0.5f * dx, dy, dz, num / 2);
        break;
    case 40072: o->Escalier(2 * dx, dy, dz, 0.5f * p, num, -1, 0); bevelKind = 0; break;
    case 40073: o->Escalier(2 * dx, dy, dz, 0.5f * p, num, 0.75f * dz, 45.0f * (float)g.dq / (float)num); bevelKind = 0; break;
    case 40074: o->OpenSphere(dx, num); kind = 1; bevelKind = 0; break;
    case 40170: {
        o->Prism(dx, dy);
        o = replaced(o, o->OptimizeMeshBoolean());
        bevelKind = 0;
        break;
    }
    case 40203: o->FlatGrid(dx * (float)num, dz * (float)num, num); kind = 2; bevelKind = 0; break;
    case 40212: {
        o->Arc(dx, dx / p, num);
        CObject3D* c = o->Duplicate2();
        ReleaseObject(o);
        o = c->OptimizeMeshBoolean();
        ReleaseObject(c);
        o->SetRefTexture();
        kind = 1;
        bevelKind = 0;
        invertAfterPlacing = true;
        break;
    }
    case 342: o->OpenSphereTri(dx, num); kind = 1; bevelKind = 0; break;
    case 592: o->Tore(dx, 0.5f * dz, (3 * num) / 2); kind = 1; bevelKind = 1; break;
    case 593: {
        o->Arc1(0.8f * dx, dx, 2 * dx, num);
        CMatrix M;
        M.Id();
        M.Scaling(1, -1, 1);
        o->Apply(M, M);
        o->Centered();
        CObject3D* i = o->Inverse2();
        ReleaseObject(o);
        o = i->OptimizeMeshBoolean();
        ReleaseObject(i);
        o->SetRefTexture();
        kind = 1;
        bevelKind = 0;
        invertAfterPlacing = true;
        break;
    }
    case 626: o->Cone(dy, dx, 2 * num); kind = 1; bevelKind = 0; invert = true; break;
    case 15110: o->OpenSphere3(dx, 32); kind = 1; invert = true; break;
    case 16616: o->Disk(2 * dx, g.dx * num, num); kind = 2; bevelKind = 0; invert = true; break;
    case 16708: o->Dome(2 * dx, num); kind = 2; bevelKind = 0; invert = true; break;
    default: ReleaseObject(o); return nullptr;
    }
    if (!o) return nullptr;
    dropCollapsedFaces(o);
    if (invert) o->InverseOrientation();
    o->SetRefTexture();
    o->Rot.Init(0, 0, 0);
    o->Status = kind;
    if (invertAfterPlacing) o->InverseOrientation();
    if (PGEdit.style == 1 && bevelKind >= 0) {
        CObject3D* b = o->ApplyBevel2(0.4f);
        ReleaseObject(o);
        CObject3D* w = b ? ConvertLinear(b) : nullptr;
        if (w) {
            o = w->OptimizeMeshBoolean();
            ReleaseObject(w);
            ReleaseObject(b);
        } else {
            o = b;  // the weld left no face: the bevelled copy stays as it is
        }
        if (!o) return nullptr;
        o->Rot.Init(0, 0, 0);
        o->Status = bevelKind;
    }
    std::snprintf(o->Name, sizeof o->Name, "%s", ObjectBaseName);
    ResetRefTag(o);
    return o;
}
