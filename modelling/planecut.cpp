// Faces cut by a plane.
#include "modelling/planecut.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cstring>
#include <vector>

namespace {

struct Corner {
    CVector p;
    CVector2 m;
};

Corner between(const Corner& u, const Corner& v, float su, float sv)
{
    const float t = su / (su - sv);
    Corner r;
    r.p = vadd(u.p, vscale(vsub(v.p, u.p), t));
    r.m.Init(u.m.x + (v.m.x - u.m.x) * t, u.m.y + (v.m.y - u.m.y) * t);
    return r;
}

}  // namespace

CObject3D* CutByPlaneSelectedFaces(CObject3D* o, float a, float b, float c, float d)
{
    o->Calculate();
    auto side = [&](const CVector& p) { return a * p.x + b * p.y + c * p.z + d; };
    std::vector<Corner> out;
    std::vector<short> tex;
    auto keep = [&](const Corner& u, const Corner& v, const Corner& w, short t) {
        const CVector centre = vscale(vadd(vadd(u.p, v.p), w.p), 1.0f / 3.0f);
        if (side(centre) <= 0) return;
        // Slivers left where the plane passes next to a corner carry no area: dropped.
        const CVector n = vcross(vsub(w.p, u.p), vsub(v.p, u.p));
        if (vdot(n, n) <= 1e-12f) return;
        out.push_back(u);
        out.push_back(v);
        out.push_back(w);
        tex.push_back(t);
    };
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const Corner k[3] = {{f.p0->Calc, f.p0->Map}, {f.p1->Calc, f.p1->Map}, {f.p2->Calc, f.p2->Map}};
        const float s[3] = {side(k[0].p), side(k[1].p), side(k[2].p)};
        int lone = -1;  // the corner alone on its side of the plane, if the plane crosses the face
        for (int i = 0; i < 3; i++) {
            const float s1 = s[(i + 1) % 3], s2 = s[(i + 2) % 3];
            if ((s[i] > 0 && s1 <= 0 && s2 <= 0) || (s[i] <= 0 && s1 > 0 && s2 > 0)) lone = i;
        }
        if (lone < 0 || (s[0] == 0 && s[1] == 0 && s[2] == 0)) {
            keep(k[0], k[1], k[2], f.nT);
            continue;
        }
        const Corner& A = k[lone];
        const Corner& B = k[(lone + 1) % 3];
        const Corner& C = k[(lone + 2) % 3];
        const float sa = s[lone], sb = s[(lone + 1) % 3], sc = s[(lone + 2) % 3];
        const Corner AB = sb == sa ? B : between(A, B, sa, sb), AC = sc == sa ? C : between(A, C, sa, sc);
        // Same winding as the face: (A, AB, AC) on the lone corner's side, (AB, B, C) and (AB, C, AC).
        keep(A, AB, AC, f.nT);
        keep(AB, B, C, f.nT);
        keep(AB, C, AC, f.nT);
    }
    if (tex.empty()) return nullptr;
    const int nf = (int)tex.size(), nv = 3 * nf;
    CObject3D* r = new CObject3D;
    r->Init(nv, nf);
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * (size_t)nf);
    for (int i = 0; i < nv; i++) {
        CVertex& v = r->Vertices[i];
        v.Stok = v.Calc = out[(size_t)i].p;
        v.Map = out[(size_t)i].m;
        v.Diffuse.Init(1, 1, 1, 1);
    }
    for (int j = 0; j < nf; j++) {
        r->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
        r->Faces[j].nT = tex[(size_t)j];
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    return r;
}
