// Formula surfaces: the level set of a user formula f(x, y, z) inside the cube from -16 to 16,
// polygonised (procedural/polygoniser.h) into the object's own mesh named "Surfaces" and, in
// vertex-buffer mode, into its own vertex buffer. The formula is a script expression compiled
// against the formula table (procedural/formula.h) and run at every corner of every cell; the
// crossing search bisects, and vertices are shared within a window of the newest ones.
//
// Calling order: SetEquipotentielle and cell, Init (compiles), then only when it succeeded the two
// flags, Calculate, use of the mesh, Free. The object is allocated with new (it is large) and
// deleted after Free.
#pragma once

#include "mesh/object3d.h"
#include "procedural/polygoniser.h"
#include "render/vertexbuffer.h"
#include "script/program.h"

#include <string>
#include <vector>

// Called with the fraction done once per x slab of a Calculate when set (the equation dialog's
// progress); null otherwise.
extern void (*surface_fonction_progress_calculate)(float fraction);

// The mesh of a polygoniser's results, as every formula surface makes it: positions about the
// vertices' mean (which becomes the object's position; an empty result stands at the origin),
// computed normals, the mapping (0.5 nx + 0.5, 0.5 ny), the name "Surfaces"; with vb, the same
// into the buffer (with normals when asked). Returns the mean.
CVector SurfaceMeshFromResults(const CTetraPolygoniser& p, CObject3D& object, CVertexBuffer* vb, bool normals);

class CSurfaces : public CTetraPolygoniser {
public:
    Program program;         // the compiled formula; released last
    float precision = 0.0f;  // tolerance of the crossing search (SetEquipotentielle's second value x 0.01)
    int x = -1, y = -1, z = -1, f = -1;  // the globals x, y, z and f of the program
    unsigned char VertexBuffer = 1;
    unsigned char BufferNormals = 1;
    CObject3D Object;
    CVertexBuffer VB;
    CVector Centroid = {0, 0, 0};
    int Built = 0;

    // Grid points along each axis for a cell (from -16 to 16); a grid of more than MAX_SAMPLES
    // points is refused.
    static long long SamplesPerAxis(float cell);

    CSurfaces();
    ~CSurfaces() override;
    CSurfaces(const CSurfaces&) = delete;
    CSurfaces& operator=(const CSurfaces&) = delete;

    // Compiles formula with declarations (globals and functions it calls); false on any compiler
    // message (kept in messages when given) or a text that does not fit.
    bool Init(const char* formula, const char* declarations, std::vector<std::string>* messages = nullptr);
    void SetEquipotentielle(float level, float precision);
    float Potentiel(CVector* p);
    // Never reports a face as existing.
    int ExistFace(int, int, int) { return 0; }
    // Builds the mesh; the number of grid cells n^3. Without a compiled formula, with a cell of 0
    // or below or a grid of more than MAX_SAMPLES points, or when the formula raises a run-time
    // error (left pending for the caller), the mesh is empty and the result 0. The formula runs
    // once per grid point, plane by plane, the rows of a plane shared out among worker threads
    // that each run a copy of the program (one thread for a formula that draws random numbers,
    // whose values would then depend on the threads' order), then along the crossed edges.
    int Calculate();
    void Free();

    float Field(const CVector& p) override;
    void Slab(int i) override;
    bool SamplePlane(int i, float* values) override;

private:
    bool compiled = false;
    int slabStart = 0;  // vertex count when the current x slab began
    std::string source;  // the program text, compiled again by each sampling thread
    struct Sampler;
    Sampler* sampler = nullptr;  // the threads of one Calculate
    void emptyMesh();
};
