/*
 * Flattens the selected vertices of an object towards their mean plane, and builds a mesh over
 * selected points from such a flattened copy. The selection is read from tag2 and copied into tag,
 * which the plane steps then work on, so tag is overwritten. The two plane functions differ only
 * in where the normal comes from. The mesh builder flattens a copy, triangulates it, then lifts
 * the sheet's vertices back towards the original points.
 */
#include "pointcloud/averageplanes.h"

#include "pointcloud/triangulate.h"
#include "pointcloud/voxelnormals.h"

#include "collision/bspvolumic.h"
#include "core/matrix.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/cleanup.h"

#include <cmath>

namespace {

bool finite(const CVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Vertex tags by the selection rule: the selection marks when any is set, else 1 everywhere.
void tagBySelection(CObject3D* o)
{
    bool any = false;
    for (int i = 0; i < o->nVertices && !any; i++) any = o->Vertices[i].tag2 != 0;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = any ? o->Vertices[i].tag2 : 1;
}

// Flattening with strength t onto the plane of normal n through the centroid of the tagged
// finite vertices.
void flatten(CObject3D* o, CVector n, float t)
{
    double cx = 0, cy = 0, cz = 0;
    int k = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (!v.tag || !finite(v.Stok)) continue;
        cx += v.Stok.x;
        cy += v.Stok.y;
        cz += v.Stok.z;
        k++;
    }
    if (k > 0) {
        // The plane is kept as its offset along n, so d below is a signed distance when n has unit
        // length. A zero normal makes d zero and the vertices stay where they are.
        const float cn = (float)(cx / k) * n.x + (float)(cy / k) * n.y + (float)(cz / k) * n.z;
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (!v.tag || !finite(v.Stok)) continue;
            const CVector p = v.Stok;
            const float d = vdot(p, n) - cn;
            // t is the share of the old position that is kept. With n = (0, 0, 1), an offset of 2
            // and p.z = 6, t = 0 gives 2, t = 0.5 gives 4 and t = 1 leaves 6.
            v.Stok.Init((p.x - d * n.x) * (1 - t) + p.x * t, (p.y - d * n.y) * (1 - t) + p.y * t,
                        (p.z - d * n.z) * (1 - t) + p.z * t);
        }
    }
    o->Modified = 1;
}

}  // namespace

void AveragePlane(CObject3D* object, float t)
{
    CleanNaN(object);
    tagBySelection(object);
    CVector n;
    n.Init(0, 0, 0);
    for (int i = 0; i < object->nVertices; i++) {
        const CVertex& v = object->Vertices[i];
        // Normals are summed as they are, so a longer one weighs more, and opposed ones cancel.
        if (v.tag && finite(v.Stok) && finite(v.Norm)) n = vadd(n, v.Norm);
    }
    n.Normalise();
    flatten(object, n, t);
}

void AveragePlaneNoNormals(CObject3D* object, float t)
{
    CleanNaN(object);
    // NormalCloud() works on the tagged vertices, so the tags must be set before it is called.
    tagBySelection(object);
    // The fit of z = a x + b y + c over the tagged vertices, as unit (a, b, -1); zero when singular.
    flatten(object, NormalCloud(object), t);
}

CObject3D* PCPastaFigure(CObject3D* object, int cellCount)
{
    for (int i = 0; i < object->nVertices; i++) {
        CVertex& v = object->Vertices[i];
        // Unlike the plane functions, an empty selection does not stand for the whole object here.
        v.tag = std::isnan(v.Stok.x) || std::isnan(v.Stok.y) || std::isnan(v.Stok.z) ? 0 : v.tag2;
    }
    CObject3D* D = object->DuplicateVerticesSelected(1);
    if (!D) return nullptr;
    // t = 0 flattens the copy completely, so the triangulation sees points in one plane; the
    // original keeps its relief for the lifting below.
    if (object->Status == 88) AveragePlaneNoNormals(D, 0);
    else AveragePlane(D, 0);
    CObject3D* F = ReModelizeObjectTriangulateOnlyVertices(D, cellCount, -10000, 0, 0, 0, 0);
    // The copy is released before the result is checked, so a cancelled run does not leak it.
    ReleaseObject(D);
    if (!F) return nullptr;  // cancelled
    F->InverseOrientation();
    object->Calculate();
    F->Calculate();
    // These fields become accumulators: tag counts the points given to a vertex, coef sums their
    // heights and Stok2 sums their offsets along the face normals.
    for (int i = 0; i < F->nVertices; i++) {
        CVertex& v = F->Vertices[i];
        v.tag = 0;
        v.coef = 0;
        v.Stok2.Init(0, 0, 0);
    }
    for (int j = 0; j < F->nFaces; j++) {
        CFace& f = F->Faces[j];
        if (!f.p0 || !f.p1 || !f.p2) continue;
        const CVector n = f.NormCalc;
        // The mean of the three corners' projections is the face's offset along n, so h is the
        // point's signed height above it: 0.3 for a point at z = 1.3 over a face at z = 1 facing
        // up.
        const float d0 = vdot(n, vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc)) * 0.33333334f;
        CVertex* corners[3] = {f.p0, f.p1, f.p2};
        for (int i = 0; i < object->nVertices; i++) {
            CVertex& s = object->Vertices[i];
            if (!s.tag2 || !finite(s.Calc)) continue;
            CVector P = s.Calc;
            if (!F->FaceApprox(P, &f)) continue;
            const float h = vdot(P, n) - d0;
            // The strictly nearest corner; a tie for nearest moves none.
            float dist[3];
            for (int k = 0; k < 3; k++) dist[k] = vdist2(P, corners[k]->Calc);
            int best = 0;
            for (int k = 1; k < 3; k++)
                if (dist[k] < dist[best]) best = k;
            bool tie = false;
            // Only a tie for the smallest distance counts: 1, 1, 4 is skipped, while 1, 4, 4 goes
            // to the first corner.
            for (int k = 0; k < 3; k++) tie = tie || (k != best && dist[k] == dist[best]);
            if (tie) continue;
            CVertex& c = *corners[best];
            c.tag++;
            c.coef += h;
            c.Stok2 = vadd(c.Stok2, vscale(n, h));
        }
    }
    CMatrix placement;
    placement.Id();
    placement.RotationDegre(F->Rot);
    placement.Translation(F->Coo);
    // The lift is done in Calc, so the inverse placement is needed to carry it into Stok;
    // otherwise the next Calculate() would lose it.
    const CMatrix M = placement.Inverse4x4();
    for (int i = 0; i < F->nVertices; i++) {
        CVertex& v = F->Vertices[i];
        if (v.tag <= 0) continue;
        // A vertex moves by the mean of its offsets: heights 0.2 and 0.4 over level faces raise it
        // by 0.3. Vertices that received no point stay on the flat sheet.
        v.Calc = vadd(v.Calc, vscale(v.Stok2, 1.0f / (float)v.tag));
        v.Stok = vmulPoint(v.Calc, M);
    }
    F->Modified = 1;
    return F;
}
