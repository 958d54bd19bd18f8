// Silhouettes: three crossing cards that each trace an object's outline as eight horizontal
// bands, a very light stand-in for a mesh seen from afar.
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Turns the object about its vertical axis by 0, 120 and 240 degrees, and for each turn records
// the leftmost and rightmost x of every band its edges cross. Those extremes become a flat strip
// of triangles, which the inverse rotation carries back into object space, and a generator kept by
// the scene joins the strips into one mesh. The vertices' Stok2 serves as scratch space between
// the steps, so its earlier contents are lost.
constexpr int BANDS = 8;

// The limits start crossed over, so an untouched band fails the later minimum < maximum test and
// counts as empty.
void ResetBands(int* minimums, int* maximums) {
    for (int b = 0; b < BANDS; b++) {
        minimums[b] = 10000;
        maximums[b] = -10000;
    }
}

}  // namespace

// Stok2 must already hold whole band numbers in y. An edge from band 1 to band 5 takes n = 4 and
// five samples; if x runs from 0 to 40, bands 1 to 5 record 0, 10, 20, 30 and 40.
void ZOR::SilhouetteLine(CObject3D* o, int a, int b, int* minimums, int* maximums) {
    if (!o || a < 0 || b < 0 || a >= o->nVertices || b >= o->nVertices) return;
    const CVector A = o->Vertices[a].Stok2, B = o->Vertices[b].Stok2;
    const int n = std::abs((int)(B.y - A.y));
    for (int i = 0; i <= n; i++) {
        const float t = n > 0 ? (float)i / (float)n : 0.0f;
        const int band = (int)(A.y + (B.y - A.y) * t);
        // Needed for the highest vertices: with minY = 0, maxY = 16 and h = 2 they land in band 16
        // / 2 = 8, one past the arrays.
        if (band < 0 || band >= BANDS) continue;
        const int x = (int)(A.x + (B.x - A.x) * t);
        minimums[band] = std::min(minimums[band], x);
        maximums[band] = std::max(maximums[band], x);
    }
}

CObject3D* ZOR::Create3DSilhouettePartial(CObject3D* o, CMatrix m) {
    const CMatrix Minv = m.Inverse4x4();
    float minX = 10000, minY = 10000, maxX = -10000, maxY = -10000;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector p = vmulPoint(o->Vertices[i].Stok, m);
        o->Vertices[i].Stok2 = p;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // 0.125 is one eighth and must change together with BANDS.
    const float h = (maxY - minY) * 0.125f;
    for (int i = 0; i < o->nVertices; i++) {
        CVector& q = o->Vertices[i].Stok2;
        // A flat object (no height) puts every vertex in band 0.
        q.Init((float)(int)q.x, h > 0.0f ? (float)(int)((q.y - minY) / h) : 0.0f, q.z);
    }
    int minimums[BANDS], maximums[BANDS];
    ResetBands(minimums, maximums);
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        // Going round the face makes each corner the start of one edge. That matters for an edge
        // within a single band, where only the start point is recorded.
        SilhouetteLine(o, F.v0, F.v1, minimums, maximums);
        SilhouetteLine(o, F.v1, F.v2, minimums, maximums);
        SilhouetteLine(o, F.v2, F.v0, minimums, maximums);
    }
    // The non-empty bands stacked from minY one band height apart (empty ones leave no gap).
    int used[BANDS], c = 0;
    for (int b = 0; b < BANDS; b++)
        if (minimums[b] < maximums[b]) used[c++] = b;
    CObject3D* R = new CObject3D;
    auto put = [&](int i, float x, float y) {
        R->Vertices[i].Stok = vmulPoint(vmake(x, y, 0), Minv);
        R->Vertices[i].Map.Init(0, 0);
    };
    // A strip needs at least two rows; three give 6 vertices and 4 triangles. Since x was cut to
    // whole numbers, an object spanning 0.2 to 0.7 has only empty bands and gets the plain
    // rectangle of its exact limits instead.
    if (c >= 2) {
        R->Init(2 * c, 2 * c - 2);
        for (int k = 0; k < c; k++) {
            const float y = minY + (float)k * h;
            put(2 * k, (float)minimums[used[k]], y);
            put(2 * k + 1, (float)maximums[used[k]], y);
        }
        for (int k = 0; k + 1 < c; k++) {
            R->Faces[2 * k].Init(2 * k, 2 * k + 1, 2 * k + 2);
            R->Faces[2 * k + 1].Init(2 * k + 2, 2 * k + 1, 2 * k + 3);
        }
    } else {
        R->Init(4, 2);
        put(0, minX, minY);
        put(1, maxX, minY);
        put(2, minX, maxY);
        put(3, maxX, maxY);
        R->Faces[0].Init(0, 1, 2);
        R->Faces[1].Init(2, 1, 3);
    }
    for (int f = 0; f < R->nFaces; f++) R->Faces[f].nT = 0;
    R->SetFaces();
    R->SetRefTexture();
    R->CalculateNormals(-1);
    R->Status = 2;
    R->Coo = o->Coo;
    R->Rot = o->Rot;
    R->Rare->nPlanes = 0;  // not a mirror
    return R;
}

CObject3D* ZOR::Create3DSilhouette(CObject3D* o) {
    if (!o) return nullptr;
    if (!LightGenerator) LightGenerator = new CGenerator(150000, 50000);
    CGenerator& g = *LightGenerator;
    // The generator is reused from call to call, so its counts are reset or the previous
    // silhouette would be joined to this one.
    g.nVertices = g.nFaces = 0;
    for (float angle : {0.0f, 120.0f, 240.0f}) {
        CMatrix m;
        m.Id();
        m.RotationDegre(0, angle, 0);
        CObject3D* R = Create3DSilhouettePartial(o, m);
        g.Add(R);
        DeleteSceneMesh(R);
    }
    CObject3D* result = g.pResObjet();
    result->Coo = o->Coo;
    result->Rot = o->Rot;
    result->Status = o->Status;
    result->Rare->nPlanes = 0;
    return result;
}
