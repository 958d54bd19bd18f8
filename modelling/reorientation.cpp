/*
 * Moves an object's placement into its vertices, recentres them, and builds a frame from the axes
 * of their oriented box. The vertices go through the inverse of that frame while the rotation is
 * set from the frame itself, so the two cancel and the object stays where it was in the world.
 */
#include "modelling/reorientation.h"

#include "core/matrix.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"

#include <memory>

void OrientationHighVertical(CObject3D* object)
{
    CObject3D* o = object;
    o->Calculate();
    o->Modified = 1;
    // Calculate has to come first, as Calc must hold the old placement before it is cleared;
    // otherwise it would be lost.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = o->Vertices[i].Calc;
    o->Rot = vmake(0, 0, 0);
    o->Coo = vmake(0, 0, 0);
    if (o->nVertices <= 0) return;
    o->Coo = o->Center();
    o->Centered();
    if (o->nFaces <= 0) return;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    CPOBGenerator gen;
    std::unique_ptr<CPOB> box(gen.POBFrom2(o, 0, 0));
    if (!box) return;
    const CVector a[3] = {box->axis1, box->axis2, box->axis3};
    float e[3];
    // Extents 2, 5 and 3 give first = 1, so axis2, axis3 and axis1 become x, y and z.
    for (int k = 0; k < 3; k++) e[k] = box->upper[k] - box->lower[k];
    int first = 0;
    if (e[0] >= e[1] && e[0] >= e[2]) first = 0;
    if (e[1] >= e[0] && e[1] >= e[2]) first = 1;
    if (e[2] >= e[0] && e[2] >= e[1]) first = 2;
    CVector x = a[first], y = a[(first + 1) % 3], z = a[(first + 2) % 3];
    // A mirrored frame has no Euler angles: its third axis turned over makes it a rotation.
    if (vdot(vcross(x, y), z) < 0) z = vscale(z, -1.0f);
    CMatrix M;
    M.Id();
    M.m[0][0] = x.x, M.m[0][1] = x.y, M.m[0][2] = x.z;
    M.m[1][0] = y.x, M.m[1][1] = y.y, M.m[1][2] = y.z;
    M.m[2][0] = z.x, M.m[2][1] = z.y, M.m[2][2] = z.z;
    const CMatrix Mi = M.Inverse4x4();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vmulPoint(o->Vertices[i].Stok, Mi);
    float ax, ay, az;
    M.Eulers(&ax, &ay, &az);
    o->Rot = vmake(ax * 57.2957764f, ay * 57.2957764f, az * 57.2957764f);
    o->CalculateNormals(-1);
}
