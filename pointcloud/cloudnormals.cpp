/*
 * Copies a cloud's positions into a flat array, has the ICP class estimate the normals, and writes
 * them back before the face normals are derived from the vertices.
 */
#include "pointcloud/cloudnormals.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/icp.h"

#include <cstdlib>
#include <vector>

void ICP_COMPUTE_NORMALS(CObject3D* object, int mode)
{
    const int n = object->nVertices;
    std::vector<float> pts((size_t)n * 3);
    for (int i = 0; i < n; i++) {
        pts[3 * (size_t)i] = object->Vertices[i].Stok.x;
        pts[3 * (size_t)i + 1] = object->Vertices[i].Stok.y;
        pts[3 * (size_t)i + 2] = object->Vertices[i].Stok.z;
    }
    IcpPointToPlane icp(pts.data(), n, 3);
    float* normals = icp.computeNormals(5, 0.0f);
    // Without a result the vertex normals stay as they were, and the faces are still recomputed.
    if (normals) {
        for (int i = 0; i < n; i++) {
            CVertex& v = object->Vertices[i];
            CVector nv = vmake(normals[3 * (size_t)i], normals[3 * (size_t)i + 1], normals[3 * (size_t)i + 2]);
            nv.Normalise();
            if (mode == 1) v.NormCalc = nv;
            else v.Norm = nv;
        }
        std::free(normals);
    }
    // Reads Norm, not NormCalc, so after mode 1 the faces follow the vertices' former local
    // normals.
    for (int j = 0; j < object->nFaces; j++) {
        CFace& f = object->Faces[j];
        f.Norm = vdirection(vadd(vadd(object->Vertices[f.v0].Norm, object->Vertices[f.v1].Norm), object->Vertices[f.v2].Norm));
    }
}
