// The single face collapse and the case rules (editor/mergesingle.h).
#include "editor/mergesingle.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

bool validFace(const CObject3D* o, int f)
{
    if (f < 0 || f >= o->nFaces) return false;
    const CFace& face = o->Faces[f];
    const int v[3] = {face.v0, face.v1, face.v2};
    for (int c : v)
        if (c < 0 || c >= o->nVertices) return false;
    return v[0] != v[1] && v[1] != v[2] && v[0] != v[2];
}

bool interior(CObject3D* o, int f) { return o->Face_01(f) >= 0 && o->Face_12(f) >= 0 && o->Face_20(f) >= 0; }

float length(const CObject3D* o, int a, int b) { return std::sqrt(vdist2(o->Vertices[a].Stok, o->Vertices[b].Stok)); }

}  // namespace

bool insideobject(CObject3D* o, int f)
{
    if (!o || !validFace(o, f) || !interior(o, f)) return false;
    for (int n : {o->Face_01(f), o->Face_12(f), o->Face_20(f)})
        if (!interior(o, n)) return false;
    const CFace& face = o->Faces[f];
    for (int g = 0; g < o->nFaces; g++) {
        const CFace& other = o->Faces[g];
        bool shares = false;
        for (int a : {other.v0, other.v1, other.v2})
            shares = shares || a == face.v0 || a == face.v1 || a == face.v2;
        if (shares && !interior(o, g)) return false;
    }
    return true;
}

int MergeSingle(CObject3D* object, float distance)
{
    if (!object || object->nFaces <= 0) return -1;
    CObject3D* L = ConvertLinear(object);
    if (!L) return -1;
    for (int v = 0; v < L->nVertices; v++) L->Vertices[v].tag2 = 0;
    int found = -1;
    for (int i = 0; i < L->nFaces && found < 0; i++) {
        if (!validFace(L, i) || !insideobject(L, i)) continue;
        const CFace& f = L->Faces[i];
        const int shorter = (length(L, f.v0, f.v1) < distance) + (length(L, f.v1, f.v2) < distance) +
                            (length(L, f.v2, f.v0) < distance);
        if (shorter >= 2) found = i;
    }
    if (found < 0) {
        ReleaseObject(L);
        return -1;
    }
    const CFace& f = L->Faces[found];
    const int corners[3] = {f.v0, f.v1, f.v2};
    CVector c = vmake(0, 0, 0);
    for (int k : corners) c = vadd(c, L->Vertices[k].Stok);
    c = vscale(c, 1.0f / 3.0f);
    for (int k : corners) {
        L->Vertices[k].tag2 = 1;
        L->Vertices[k].Stok = c;
    }
    CObject3D* R = L->Regroupe2();
    ReleaseObject(L);
    if (!R) return -1;
    // The collapsed face and the neighbours that shared its edges now repeat a corner: they go,
    // so that no face of the result is degenerate.
    int kept = 0;
    for (int g = 0; g < R->nFaces; g++) {
        const CFace& face = R->Faces[g];
        if (face.v0 != face.v1 && face.v1 != face.v2 && face.v0 != face.v2) R->Faces[kept++] = face;
    }
    R->nFaces = kept;
    R->SetFaces();
    R->NeighboursValid = 0;
    // The object keeps its address and what the user set on it; its mesh becomes R's.
    char name[sizeof object->Name];
    std::memcpy(name, object->Name, sizeof name);
    const CVector coo = object->Coo, rot = object->Rot;
    const int status = object->Status, status2 = object->Status2, group = object->SceneGroup;
    // The old mesh and physics trees released as a release of the object would; the object then
    // takes R's fields, and R's arrays with them (R itself made no trees).
    object->Free();
    object->~CObject3D();
    new (object) CObject3D(*R);
    delete R;
    std::memcpy(object->Name, name, sizeof name);
    object->Coo = coo;
    object->Rot = rot;
    object->Status = status;
    object->Status2 = status2;
    object->SceneGroup = group;
    object->Modified = 1;
    return found;
}

void MAJ(char* text)
{
    for (char* p = text; p && *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
}

void FORM(char* text)
{
    if (!text || !text[0]) return;
    const bool raise = text[1] == '_';
    text[0] = (char)(raise ? std::toupper((unsigned char)text[0]) : std::tolower((unsigned char)text[0]));
    for (char* p = text + 1; *p; p++) *p = (char)std::tolower((unsigned char)*p);
}
