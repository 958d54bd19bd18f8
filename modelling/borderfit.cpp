#include "modelling/borderfit.h"

#include "core/vector.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

float longestEdge(const CObject3D* o)
{
    float e = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector& a = o->Vertices[f.v0].Stok;
        const CVector& b = o->Vertices[f.v1].Stok;
        const CVector& c = o->Vertices[f.v2].Stok;
        e = std::max({e, vsub(a, b).Norme(), vsub(b, c).Norme(), vsub(c, a).Norme()});
    }
    return e;
}

bool nearSide(const CVector& p, const CVector& mn, const CVector& mx, float band)
{
    return p.x < mn.x + band || p.x > mx.x - band || p.z < mn.z + band || p.z > mx.z - band;
}

// The entry of the sorted list nearest to v by key (the first of the smallest difference, then the
// next one when it is no farther); null when none is nearer than 1000.
const CVector* nearest(const std::vector<CVector>& list, float v, float CVector::*key)
{
    float best = 1000.0f;
    int k = -1;
    for (int i = 0; i < (int)list.size(); i++) {
        const float d = std::fabs(v - list[i].*key);
        if (d < best) {
            best = d;
            k = i;
        }
    }
    if (k < 0) return nullptr;
    if (k + 1 < (int)list.size() && std::fabs(v - list[k + 1].*key) <= best) k++;
    return &list[k];
}

}  // namespace

void BordersDetectLow(CObject3D* obj, float, int mode)
{
    CObject3D* o = obj;
    const float E = longestEdge(o);
    CVector mn, mx;
    Box(o, mn, mx);
    const float cx = 0.5f * (mn.x + mx.x), cz = 0.5f * (mn.z + mx.z);
    // The two vertical planes along the box's diagonals through its centre.
    CVector n1 = vmake(mx.x - mn.x, 0, mx.z - mn.z), n2 = vmake(mx.x - mn.x, 0, mn.z - mx.z);
    n1.Normalise();
    n2.Normalise();
    const float d1 = -(n1.x * cx + n1.z * cz), d2 = -(n2.x * cx + n2.z * cz);
    // 3. The rim.
    o->SetF012Near();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2}, nb[3] = {f.f01, f.f12, f.f20};
        int open = 0;
        for (int k = 0; k < 3; k++)
            if (nb[k] < 0) {
                open++;
                o->Vertices[c[k]].tag2 = o->Vertices[c[(k + 1) % 3]].tag2 = 1;
            }
        if (open == 1)
            for (int k = 0; k < 3; k++) o->Vertices[c[k]].tag2 = 1;
    }
    // 4. The rim band, then the side band.
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (v.tag2) v.tag2 = nearSide(v.Stok, mn, mx, 0.25f * E) ? 1 : 0;
        if (nearSide(v.Stok, mn, mx, 0.125f * E)) v.tag2 = 1;
    }
    // 5. The quadrants; mode 0 snaps onto the quadrant's side.
    if (mode == 0)
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (!v.tag2) continue;
            const float D1 = n1.x * v.Stok.x + n1.z * v.Stok.z + d1, D2 = n2.x * v.Stok.x + n2.z * v.Stok.z + d2;
            if (D1 > 0 && D2 > 0) v.Stok.x = mx.x;
            else if (D1 <= 0 && D2 <= 0) v.Stok.x = mn.x;
            else if (D1 > 0) v.Stok.z = mx.z;
            else v.Stok.z = mn.z;
        }
    // 6. The side lists.
    Box(o, mn, mx);
    std::vector<CVector> lowX, highX, lowZ, highZ;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        const CVector& p = v.Stok;
        v.tag2 = 0;
        const bool sides[4] = {p.x < mn.x + SMALLF, p.x > mx.x - SMALLF, p.z < mn.z + SMALLF, p.z > mx.z - SMALLF};
        std::vector<CVector>* lists[4] = {&lowX, &highX, &lowZ, &highZ};
        for (int k = 0; k < 4; k++)
            if (sides[k]) {
                v.tag2 = 1;
                lists[k]->push_back(p);
            }
    }
    auto byZ = [](const CVector& a, const CVector& b) { return a.z < b.z; };
    auto byX = [](const CVector& a, const CVector& b) { return a.x < b.x; };
    std::stable_sort(lowX.begin(), lowX.end(), byZ);
    std::stable_sort(highX.begin(), highX.end(), byZ);
    std::stable_sort(lowZ.begin(), lowZ.end(), byX);
    std::stable_sort(highZ.begin(), highZ.end(), byX);
    // 7. The corners at one height.
    const float r = 0.25f * E;
    const CVector corners[4] = {vmake(mn.x, 0, mn.z), vmake(mx.x, 0, mn.z), vmake(mn.x, 0, mx.z), vmake(mx.x, 0, mx.z)};
    auto inCorner = [&](const CVector& p, const CVector& c) {
        const float dx = p.x - c.x, dz = p.z - c.z;
        return std::sqrt(dx * dx + dz * dz) < r;
    };
    double sum = 0;
    int count = 0;
    for (int i = 0; i < o->nVertices; i++)
        for (const CVector& c : corners)
            if (inCorner(o->Vertices[i].Stok, c)) {
                sum += o->Vertices[i].Stok.y;
                count++;
            }
    if (count > 0) {
        const float h = (float)(sum / count);
        for (const CVector& c : corners)
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                if (!inCorner(v.Stok, c)) continue;
                v.Stok = vmake(c.x, h, c.z);
                v.tag2 = 0;
            }
    }
    // 8. The profiles copied from the high sides onto the low ones.
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (!v.tag2) continue;
        const CVector p = v.Stok;
        if (p.x < mn.x + SMALLF)
            if (const CVector* e = nearest(highX, p.z, &CVector::z)) {
                v.Stok.y = e->y;
                v.Stok.z = e->z;
            }
        if (p.z < mn.z + SMALLF)
            if (const CVector* e = nearest(highZ, p.x, &CVector::x)) {
                v.Stok.y = e->y;
                v.Stok.x = e->x;
            }
    }
    // 9.
    o->Modified = 1;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
}

void BordersDetect(CObject3D* obj, float unused, int mode)
{
    for (int k = 0; k < 8; k++) BordersDetectLow(obj, unused, mode);
}
