/*
 * Gives vertices planar texture coordinates by viewing objects from a grid of directions and
 * projecting a face along the one it meets most squarely. The entry points check their input, then
 * reach the shared sweep, directly for the scene's objects or through single for one object. The
 * sweep keeps a face's best score in coef and uses the vertices' Calc as work space. Map belongs
 * to the vertex, so where faces share one, the last write stays.
 */
#include "modelling/mapping.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>

namespace {

// The shared sweep: elevations c0..c1-1 and azimuths 0..ne-1 of step s. `single` takes only
// selected faces facing the viewer; otherwise both sides of every face count.
void sweep(CObject3D** objects, int count, bool single, int c0, int c1, int ne, double s, float scale)
{
    for (int k = 0; k < count; k++) {
        CObject3D* o = objects[k];
        if (!o) continue;
        o->Modified = 1;
        for (int j = 0; j < o->nFaces; j++) {
            o->Faces[j].tag = 0;
            o->Faces[j].coef = 0.0f;
        }
    }
    for (int c = c0; c < c1; c++)
        for (int e = 0; e < ne; e++) {
            // Angles advance by 2 * s: the coarse 0.3927 gives steps of 45 degrees, elevations -90
            // to 45 and azimuths 0 to 315.
            double phi = 2 * c * s, theta = 2 * e * s;
            CVector D = vmake((float)(std::sin(theta) * std::cos(phi)), (float)std::sin(phi),
                              (float)(std::cos(theta) * std::cos(phi)));
            CMatrix V;
            V.Id();
            V.View(D, vscale(D, -1.0f), 0.0f);
            // With no translation row, M only turns: Map depends on the object's rotation and
            // local positions, not on its place in the scene.
            V.m[3][0] = V.m[3][1] = V.m[3][2] = 0.0f;
            CVector N = vscale(D, -1.0f);
            N.Normalise();
            for (int k = 0; k < count; k++) {
                CObject3D* o = objects[k];
                if (!o) continue;
                CMatrix R;
                R.Id();
                R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
                CMatrix M = R * V;
                for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Calc = vmulDir(o->Vertices[i].Stok, M);
                for (int j = 0; j < o->nFaces; j++) {
                    CFace& f = o->Faces[j];
                    f.NormCalc = vmulDir(f.Norm, R);
                    if (f.tag != 0) continue;
                    float d = vdot(N, f.NormCalc), score;
                    if (single) {
                        // A face turned along D has d near -1. The negated test also rejects a NaN
                        // normal, whose face then writes no mapping.
                        if (f.tag2 == 0 || !(d < -0.7f)) continue;
                        score = -d;
                    } else {
                        score = std::fabs(d);
                        if (!(score > 0.7f)) continue;
                    }
                    // Strictly greater, so between equal scores the earlier direction stays.
                    if (!(score > f.coef)) continue;
                    f.coef = score;
                    for (int q = 0; q < 3; q++) {
                        CVertex& v = o->Vertices[q == 0 ? f.v0 : q == 1 ? f.v1 : f.v2];
                        v.Map.Init(v.Calc.x * scale, v.Calc.y * scale);
                    }
                }
            }
        }
}

void single(CObject3D* o, float scale, bool coarse)
{
    if (!o) return;
    bool any = false;
    for (int j = 0; j < o->nFaces; j++) any = any || o->Faces[j].tag2 != 0;
    // With nothing selected the whole object is mapped. The marks are cleared at the end either
    // way, so a caller's selection does not survive the call.
    if (!any)
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 1;
    if (coarse) sweep(&o, 1, true, -2, 2, 8, 0.392699093, scale);
    else sweep(&o, 1, true, -16, 16, 64, 0.0490873866, scale);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
    Init_WorldUp(0.0f, -1.0f, 0.0f);
}

}  // namespace

void WorldMapper(float scale)
{
    Init_WorldUp(0.0f, -1.0f, 0.0f);
    if (Scene.WorldObjects && Scene.NbWorldObjects > 0)
        sweep(Scene.WorldObjects, Scene.NbWorldObjects, false, -16, 16, 64, 0.0490873866, scale);
    Init_WorldUp(0.0f, -1.0f, 0.0f);
}

void WorldMapperSingle(int n, float scale)
{
    if (!Scene.WorldObjects || n < 0 || n >= Scene.NbWorldObjects) return;
    single(Scene.WorldObjects[n], scale, false);
}

void WorldMapperSingleA(int n, float scale)
{
    if (!Scene.AddedObjects || n < 0 || n >= Scene.NbAddedObjects) return;
    single(Scene.AddedObjects[n], scale, false);
}

void WorldMapperSingle(CObject3D* o, float scale) { single(o, scale, true); }
