/*
 * Gives each vertex of a mesh its texture coordinates, either from its place in the object's box
 * or from its direction seen from the local origin, and splits vertices where faces cross the wrap
 * of the second kind. MapAplatir runs the whole chain: spherical coordinates, passes of seam
 * copies until none is made, an optional relaxation, removal of unused vertices and a final fit.
 * Both copying passes redirect face corners while they collect the new vertices, and enlarge the
 * vertex array once at the end.
 */
#include "modelling/mapping.h"
#include "modelling/mappingsteps.h"

#include "mesh/object3d.h"
#include "modelling/boxes.h"
#include "modelling/mp.h"

#include <cmath>
#include <vector>

namespace {

// Grows the vertex array by the copies listed in `origin` (old index per new vertex, in order)
// and rebuilds the morph keys so that every copy carries its source's records.
void appendCopies(CObject3D* o, std::vector<int>& origin, std::vector<CVertex>& copies)
{
    // Copy k lands at index n + k, the number the callers have already written into the face
    // corners, so the copies must keep their order. The old array is freed below, so pointers into
    // it do not survive the call.
    int n = o->nVertices, m = n + (int)copies.size();
    CVertex* nv = new CVertex[m];
    for (int i = 0; i < m; i++) nv[i].group = 0;
    if (n > 0) std::copy(o->Vertices, o->Vertices + n, nv);
    std::copy(copies.begin(), copies.end(), nv + n);
    if (o->Vertices && n > 0) delete[] o->Vertices;
    o->Vertices = nv;
    o->nVertices = m;
    if (o->nKeys > 0) {
        std::vector<int> all(m);
        for (int i = 0; i < n; i++) all[i] = i;
        for (int i = n; i < m; i++) all[i] = origin[i - n];
        RemapKeys(o, all.data());
    }
    o->SetFaces();
    o->CalculateNormals(-1);
}

// Returns the latitude u: p = -len gives 0, p = 0 gives 0.5 and p = len gives 1. The longitude
// goes to v as the angle divided by two pi.
float latitudeLongitude(float p, float a, float c, float len, float* v)
{
    *v = MappingAngle(c, a) * 0.15915494f;
    float s = p / len;
    s = std::fmax(-1.0f, std::fmin(1.0f, s));  // rounding can leave |p| a hair above |P|
    return (std::asin(s) + 1.5707964f) * 0.31830987f;
}

}  // namespace

// The axis picks the pole: 1 is z, 2 is x, any other value is y. Map.x takes the latitude and
// Map.y the longitude.
void MappingBdCyl(CObject3D* o, int axis)
{
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& x = o->Vertices[i];
        const CVector& P = x.Stok;
        float p, a, c;
        if (axis == 1) p = P.z, a = P.y, c = P.x;
        else if (axis == 2) p = P.x, a = P.z, c = P.y;
        else p = P.y, a = P.x, c = P.z;
        float len = P.Norme();
        // The origin has no direction: the equator at longitude 0.
        if (!(len > 0.0f)) {
            x.Map.Init(0.5f, 0.0f);
            continue;
        }
        float v;
        float u = latitudeLongitude(p, a, c, len, &v);
        x.Map.Init(u, v);
    }
}

// A pass moves at most one corner per direction in each face, so the caller repeats it until it
// returns false. With v at 0.95, 0.9 and 0.05, the first pass turns 0.95 into -0.05 and the second
// turns 0.9 into -0.1.
bool DoubleVerticesTagDegen(CObject3D* o)
{
    std::vector<int> origin;
    std::vector<CVertex> copies;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        int* idx[3] = {&f.v0, &f.v1, &f.v2};
        // Corners already copied this pass are read from the copies.
        auto map = [&](int k) -> const CVector2& {
            int v = *idx[k];
            return v < o->nVertices ? o->Vertices[v].Map : copies[v - o->nVertices].Map;
        };
        int corner[2] = {-1, -1};  // u corner, v corner
        for (int d = 0; d < 2; d++) {
            float w[3];
            for (int k = 0; k < 3; k++) w[k] = d == 0 ? map(k).x : map(k).y;
            bool seam = std::fabs(w[0] - w[1]) > 0.75f || std::fabs(w[1] - w[2]) > 0.75f ||
                        std::fabs(w[2] - w[0]) > 0.75f;
            if (!seam) continue;
            for (int k = 0; k < 3; k++)
                if (w[k] > 0.75f) {
                    // A value of at most 1 drops to 0 or below once shifted and is not picked
                    // again, which lets the repeated passes end.
                    corner[d] = k;
                    break;
                }
        }
        for (int k = 0; k < 3; k++) {
            if (k != corner[0] && k != corner[1]) continue;
            int src = *idx[k];
            CVertex c = src < o->nVertices ? o->Vertices[src] : copies[src - o->nVertices];
            int root = src < o->nVertices ? src : origin[src - o->nVertices];
            if (k == corner[0]) c.Map.x -= 1.0f;
            if (k == corner[1]) c.Map.y -= 1.0f;
            copies.push_back(c);
            origin.push_back(root);
            *idx[k] = o->nVertices + (int)copies.size() - 1;
        }
    }
    bool moved = !copies.empty();
    appendCopies(o, origin, copies);
    return moved;
}

void DoubleVerticesTag(CObject3D* o)
{
    std::vector<int> origin;
    std::vector<CVertex> copies;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        int* idx[3] = {&f.v0, &f.v1, &f.v2};
        for (int k = 0; k < 3; k++) {
            int src = *idx[k];
            if (src >= o->nVertices || o->Vertices[src].tag < 2) continue;
            // Lowered before the copy is taken, so both carry 1: only the first corner met moves
            // to the copy, and later ones keep the original.
            o->Vertices[src].tag = 1;
            CVertex c = o->Vertices[src];
            copies.push_back(c);
            origin.push_back(src);
            *idx[k] = o->nVertices + (int)copies.size() - 1;
        }
    }
    appendCopies(o, origin, copies);
}

// Flat projection along one axis of the local box: type 0 drops x, 1 drops y, 2 drops z. Other
// types leave the mapping untouched.
void MappingBd(CObject3D* o, int type)
{
    if (type < 0 || type > 2) return;
    CVector mn, mx;
    StokBox(o, mn, mx);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        float a, b, a0, a1, b0, b1;
        if (type == 0) a = p.y, a0 = mn.y, a1 = mx.y, b = p.z, b0 = mn.z, b1 = mx.z;
        else if (type == 1) a = p.x, a0 = mn.x, a1 = mx.x, b = p.z, b0 = mn.z, b1 = mx.z;
        else a = p.x, a0 = mn.x, a1 = mx.x, b = p.y, b0 = mn.y, b1 = mx.y;
        o->Vertices[i].Map.Init(RangeFraction(a, a0, a1), RangeFraction(b, b0, b1));
    }
}

void MapAplatir(CObject3D* o, int axis, int relax)
{
    CVector mn, mx;
    Box(o, mn, mx);  // wakes the object
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    o->Modified = 1;
    MappingBdCyl(o, axis);
    while (DoubleVerticesTagDegen(o)) {
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 = 0;
    if (relax) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        MP mp;
        mp.init(o);
        mp.act(32, 4, 0, 0, 0, 1, 1);
        mp.storeCentred(o, false);
    }
    // The vertices left unused by the seam copies go before the bounds are taken, so that the
    // kept mapping spans 0..1 exactly.
    o->Minimal();
    MappingCooOfs(o, 0, 0, 1, 1);
    o->Modified = 1;
}
