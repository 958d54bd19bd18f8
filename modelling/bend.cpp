/*
 * Rolls a mesh by sampling 33 frames along the chosen axis and blending each vertex between the
 * two frames around it. The foot of the vertex on the lowest plane goes through the matrices, then
 * its height is applied along the blended direction P. The box is measured after the recentring
 * because the slices start at its minimum.
 */
#include "modelling/bend.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"

#include <cmath>

void ApplyCylindrical(CObject3D* o, float angle, int dir)
{
    o->Coo = vadd(o->Coo, o->BoundingCentered());
    if (o->nVertices <= 0) return;
    CVector mn, mx;
    Box(o, mn, mx);
    float Lx = mx.x - mn.x, Lz = mx.z - mn.z;
    bool alongX = Lx * dir > Lz * dir;
    float L = alongX ? Lx : Lz;
    float lo = alongX ? mn.x : mn.z;
    float R = L * 0.33333334f, step = L * 0.03125f;
    CMatrix M[33];
    CVector P[33];
    for (int i = 0; i <= 32; i++) {
        float th = (i * angle + angle) * 0.000545415387f;
        float c = std::cos(th), s = std::sin(th);
        M[i].Id();
        if (alongX) {
            M[i].Translation(-(i * step + lo), 0, 0);
            M[i].RotationDegre(0, 0, -(i * angle) * 0.03125f);
            M[i].Translation(c * R, s * R, 0);
            P[i] = vmake(c, s, 0);
        } else {
            M[i].Translation(0, 0, -(i * step + lo));
            M[i].RotationDegre((i * angle) * 0.03125f, 0, 0);
            M[i].Translation(0, s * R, c * R);
            P[i] = vmake(0, s, c);
        }
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        float along = alongX ? p.x : p.z;
        // No length along the axis: every vertex stays in the first slice.
        float t = L > 0.0f ? (along - lo) * 32.0f / L : 0.0f;
        if (!(t > 0.0f)) t = 0.0f;
        if (t > 32.0f) t = 32.0f;
        // For L = 8, a vertex 3.1 from lo gives t = 12.4, so frames 12 and 13 are mixed 0.6 to
        // 0.4.
        int m = (int)t;
        float h = t - (float)m;
        if (m >= 32) {
            m = 32;
            h = 0.0f;
        }
        int m1 = m < 32 ? m + 1 : 32;
        CVector b = vmake(p.x, mn.y, p.z);
        float dy = p.y - mn.y;
        CVector q = vadd(vscale(vmulPoint(b, M[m]), 1.0f - h), vscale(vmulPoint(b, M[m1]), h));
        CVector pr = vadd(vscale(P[m], 1.0f - h), vscale(P[m1], h));
        // Subtracting moves the vertex towards the arc's axis, so higher layers lie on smaller
        // radii while dy stays below R.
        p = vsub(q, vscale(pr, dy));
    }
    o->CalculateNormals(-1);
    o->Modified = 1;
}
