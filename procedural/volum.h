// Voxel volume iso-surface: the level set of the trilinearly interpolated values of n x n x n
// byte voxels (x fastest, then y, then z), polygonised (procedural/polygoniser.h) into the
// object's own mesh named "Volum", in voxel coordinates. With a vector per voxel, polygons whose
// normal disagrees with all eight corner vectors of their cell are dropped.
//
// Calling order: SetVolum, SetEquipotentielle, set step (and VOLUM_K_ITERATIONS), Init,
// Calculate, use the mesh, Free. The voxels (and vectors) belong to the caller and must outlive
// Calculate.
#pragma once

#include "mesh/object3d.h"
#include "procedural/polygoniser.h"

// Steps of the crossing search of every CVolum; 3 at start. Callers raise it around one
// Calculate and set it back.
extern int VOLUM_K_ITERATIONS;

// A face triple of vertex indices.
class CShortF2 {
public:
    int a, b, c;
    int Init(int A, int B, int C)
    {
        a = A;
        b = B;
        c = C;
        return c;
    }
};

class CVolum : public CTetraPolygoniser {
public:
    float precision = 0.0f;  // kept; the polygoniser does not use it
    unsigned char* data = nullptr;
    CVector* vectors = nullptr;
    int n = 0;
    int n2 = 0;
    int nCells = 0;
    CObject3D Object;
    float step = 1.0f;  // grid cell size in voxels
    int Built = 0;

    CVolum();
    ~CVolum() override;
    CVolum(const CVolum&) = delete;
    CVolum& operator=(const CVolum&) = delete;

    int SetVolum(unsigned char* data, int n);
    int SetVolum(unsigned char* data, CVector* vectors, int n);
    void SetEquipotentielle(float level, float precision);
    void Init();
    // Trilinear value at p (voxel coordinates; clamped into the volume).
    float Potentiel(CVector& p);
    // The vector of the voxel holding p, without interpolation.
    CVector Normale(CVector& p);
    // Builds the mesh; the number of grid cells. A step of 0 or below, n below 3, no voxels or a
    // grid of more than MAX_SAMPLES samples give an empty mesh and 0. A cancel of the editor's
    // command worker (COMMAND_CANCEL) ends it early with the part made so far.
    int Calculate();
    void Free();

    float Field(const CVector& p) override;
};
