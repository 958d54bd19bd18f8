// Metaballs and tubes: a smooth blob mesh from balls and tubes (segments with a radius at each
// end), each adding to or subtracting from the field sum of radius / squared distance. The field
// is sampled on a grid around the primitives, only in blocks marked around ball centres and
// points along the tubes, and its level set is polygonised (procedural/polygoniser.h) into the
// object's own mesh named "Metaballs" and, in vertex-buffer mode, into its own vertex buffer.
//
// Calling order: add primitives (clear the lists by setting nBalls and nTubes to 0), set the
// level (SetEquipotentielle), the cell size, the iteration count and the three flags, Calculate,
// use the mesh (and buffer), Free.
#pragma once

#include "mesh/object3d.h"
#include "procedural/polygoniser.h"
#include "render/vertexbuffer.h"

#include <vector>

class CMetaball {
public:
    CVector Centre;
    float Radius;
    int Subtract;  // 0 adds, 1 subtracts
};

class CMetaballTube {
public:
    CVector A, B;
    float RadiusA, RadiusB;
    int Subtract;
};

class CMetaballs : public CTetraPolygoniser {
public:
    static constexpr int MAX_PRIMITIVES = 4096;  // per list; further adds are refused

    float precision = 0.0f;  // kept; the polygoniser does not use it
    std::vector<CMetaball> Balls;
    int nBalls = 0;
    std::vector<CMetaballTube> Tubes;
    int nTubes = 0;
    int nCells = -1;                 // grid cells of the last Calculate
    unsigned char Centered = 1;      // mesh relative to its vertices' centroid, placed there
    unsigned char VertexBuffer = 1;  // Calculate also fills VB
    unsigned char BufferNormals = 1; // VB carries normals; the mapping takes the second formula
    CObject3D Object;
    CVertexBuffer VB;
    CVector Centroid = {0, 0, 0};
    CVector BoundMin = {0, 0, 0}, BoundMax = {0, 0, 0};
    int Built = 0;
    float BoundSeed = 100000.0f;

    CMetaballs();
    ~CMetaballs() override;
    CMetaballs(const CMetaballs&) = delete;
    CMetaballs& operator=(const CMetaballs&) = delete;

    // False (and nothing added) when the list is full or a value is not finite.
    bool AddMetaball(CVector centre, float radius);
    bool SubMetaball(CVector centre, float radius);
    bool AddMetaballTube(CVector a, CVector b, float ra, float rb);
    bool SubMetaballTube(CVector a, CVector b, float ra, float rb);
    void SetEquipotentielle(float level, float precision);

    float Potentiel(CVector& p);
    // Unit normal of the field at p, toward decreasing field; (0, 0, 0) where the gradient
    // vanishes.
    CVector Gradiant(CVector& p);
    // The bounds and grid index range from the primitives; resets the results.
    void Init();
    // Builds the mesh (and buffer); the number of grid cells, or -1 without primitives. A level
    // or cell of 0 or below, or a grid over MAX_SAMPLES samples, gives an empty mesh (0 cells).
    int Calculate();
    void Free();

    float Field(const CVector& p) override;
    bool Refinable(float value1, float value2) override { return value1 != UNMARKED && value2 != UNMARKED; }

    // The value of the samples outside the marked blocks, below any positive level.
    static constexpr float UNMARKED = -1.0f;

private:
    bool add(const CVector& c, float r, int subtract);
    bool addTube(const CVector& a, const CVector& b, float ra, float rb, int subtract);
    void emptyMesh();
};

// Squared distance between a and b.
float dist(CVector& a, CVector& b);
// Squared distance from p to the segment ab.
float DistancePointSegment(CVector& p, CVector& a, CVector& b);
// The tube's radius at the projection of p on ab (ra before a, rb past b).
float PotentielPointSegment(CVector& p, CVector& a, CVector& b, float ra, float rb);
