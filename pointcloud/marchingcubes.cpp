#include "pointcloud/marchingcubes.h"

#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/facedistances.h"
#include "modelling/welding.h"
#include "pointcloud/colourtextures.h"
#include "pointcloud/remeshlock.h"
#include "pointcloud/triangulate.h"
#include "procedural/volum.h"

#include <algorithm>
#include <cmath>
#include <vector>

const int MARCHING_CUBES_RESOLUTION[6] = {30, 60, 80, 110, 150, 200};

CObject3D* MarchingCubesPointCloud(CObject3D* cloud, int quality, int textureMode)
{
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    if (quality < 0 || quality > 5) return cloud->Duplicate2();
    const float R = cloud->CalculateRadius();
    CVector lo, hi;
    Box(cloud, lo, hi);
    const float m = 0.1f * R;
    const CVector min = vsub(lo, vmake(m, m, m)), max = vadd(hi, vmake(m, m, m));
    const CVector size = vsub(max, min);
    // A box without size cannot be gridded (the voxel index divides by it).
    if (cloud->nVertices == 0 || !(size.x > 0 && size.y > 0 && size.z > 0) || !std::isfinite(size.x) ||
        !std::isfinite(size.y) || !std::isfinite(size.z)) {
        POK_INFO("The Point Cloud is not enough defined.");
        return cloud->Duplicate2();
    }
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * R;
    PrecalcDistFaces(cloud);
    const int n = MARCHING_CUBES_RESOLUTION[quality];
    CMatrix M;
    M.Id();
    M.Scaling(size.x / n, size.y / n, size.z / n);
    M.Translation(min.x, min.y, min.z);

    const size_t n3 = (size_t)n * n * n;
    std::vector<unsigned char> occupancy(n3, 0);
    std::vector<CVector> normals(n3, vmake(0, 0, 0));
    for (int i = 0; i < cloud->nVertices; i++) {
        cloud->Vertices[i].Calc = cloud->Vertices[i].Stok;
        cloud->Vertices[i].NormCalc = cloud->Vertices[i].Norm;
    }
    auto axis = [n](float v, float lo, float s) {
        const float f = (v - lo) * (float)(n - 1) / s;
        return f >= 0 && f < (float)n ? (int)f : (f >= (float)n ? n - 1 : 0);
    };
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVertex& v = cloud->Vertices[i];
        const size_t c = ((size_t)axis(v.Calc.z, min.z, size.z) * n + axis(v.Calc.y, min.y, size.y)) * n +
                         axis(v.Calc.x, min.x, size.x);
        vaccum(normals[c], v.NormCalc);
        occupancy[c] = 255;
    }
    for (CVector& v : normals) v.Normalise();

    CVolum volume;
    volume.SetVolum(occupancy.data(), normals.data(), n);
    volume.SetEquipotentielle(100.0f, 0.0001f);
    volume.step = 1.0f;
    volume.Init();
    VOLUM_K_ITERATIONS = 16;
    volume.Calculate();
    VOLUM_K_ITERATIONS = 3;
    CObject3D* O = volume.Object.nFaces > 0 ? ConvertLinear(&volume.Object, 10 * SMALLF, 10000.0f, 1) : nullptr;
    // No surface: an object without faces is still the result.
    if (!O) O = new CObject3D();
    for (int i = 0; i < O->nVertices; i++) {
        CVertex& v = O->Vertices[i];
        v.Stok = vmulPoint(v.Stok, M);
        v.tag = 0;
        v.tag2 = 0;
    }
    ClearResultFaces(O, 0);
    O->CalculateNormals(-1);
    volume.Free();
    O->Modified = 1;
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.1f * R;

    if (textureMode != 0 && O->nFaces > 0) {
        CalculateBumpMapColorRef = 0;
        PrecalcDistFaces(O);
        if (textureMode == 666) {
            POINTCLOUD_PROJECT_ADDITIONNALS = 111;
            O->Coo = cloud->Coo;
            O->Rot = cloud->Rot;
            QUADSPosition(O);
        }
        if (!GenerateTextureFromVerticesColorRef(O, cloud, 1, 0)) POK_INFO("Object is obsolete with this triangulation");
        if (textureMode == 666) {
            POINTCLOUD_PROJECT_ADDITIONNALS = 0;
            O->InverseOrientation();
            QUADSPositionRestore(O);
        }
    }
    RemeshHeaderTransfer(O, cloud);
    return O;
}
