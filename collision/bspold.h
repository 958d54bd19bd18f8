// The older solid BSP tree (CBSPVolumicOld): the same nodes as CBSPVolumic (collision/bspvolumic.h),
// built the same way from a closed mesh, but its face cutting works in plain arrays lent by the
// caller (FaceMaps, Vertices) rather than in lists, so that the render object and the modelling
// tools can run a cut on a tree they linked themselves (a plane, a prism, a shadow cone) and read
// the pieces back by index.
//
// Capacities: the lent arrays carry their sizes (MaxFaceMaps, MaxVertices). A pass that would
// write past either stops cutting, leaves every piece made so far well formed and sets Overflow;
// the boolean operations then give no result rather than a wrong one.
//
// Threads: a tree is a local value of one thread (FaceInside keeps the last centroid in Centre).
#pragma once

#include "collision/bspvolumic.h"
#include "core/list.h"
#include "core/maths.h"
#include "mesh/object3d.h"

class CBSPVolumicOld {
public:
    CBSPNode* root = nullptr;
    float Tolerance = 1.0f;  // splitting tolerance the booleans pass to Build
    CShortFaceMap* FaceMaps = nullptr;  // lent: the faces being cut
    int NbFaces = 0;
    int NbVertices = 0;
    CCutVertex* Vertices = nullptr;  // lent: the vertices of the cut
    int MaxFaceMaps = 0;   // capacity of FaceMaps, set by the lender
    int MaxVertices = 0;   // capacity of Vertices, set by the lender
    bool Overflow = false; // set by a pass that ran out of room (cleared by the lender)
    CList<CPlane> Plans;   // distinct planes of ListePlans, normalised
    unsigned char AllPlanes = 0;      // booleans cut by every distinct plane instead of the tree
    unsigned char GroupCoplanar = 0;  // Build makes one node per connected coplanar region
    CVector Centre;  // centroid kept by FaceInside between walks

    CBSPVolumicOld() { Centre.Init(0, 0, 0); }
    ~CBSPVolumicOld() { Free(); }
    CBSPVolumicOld(const CBSPVolumicOld&) = delete;
    CBSPVolumicOld& operator=(const CBSPVolumicOld&) = delete;

    // ------------------------------------------------------------- tree (bspold.cpp)
    void Build(CObject3D* obj, float scale, float tolerance);
    CBSPNode* BuildNode(CList<CTriangles>* groups, float tolerance);
    bool Inside(CVector& p);
    bool Outside(CVector& p);
    bool FaceInside(CBSPNode* start, CFace* face, float tolerance);
    bool ShortFaceInside(CBSPNode* start, CShortFaceMap* face);
    void ListePlans(CBSPNode* node);
    void Free();
    void FreeNode(CBSPNode* node);

    // ------------------------------------------------------------- cutting and booleans (booleanold.cpp)
    CObject3D* Boolean(CObject3D* first, CObject3D* second, int op, float scale, float tolerance, bool exact);
    void Boolean2Parts(CObject3D* first, CObject3D* second, int op, float scale, float tolerance, CObject3D** part,
                       CObject3D** rest);
    bool tagBoolean(CObject3D* first, CObject3D* second, float scale);
    int NumberOfPlanes(CObject3D* first, CObject3D* second, int op, float scale, float tolerance);
    int CutFacesMap(int depth, CShortFaceMap* faces, int count, float tolerance);
    int CutFaces(int depth, CShortFaceMap* faces, int count, float tolerance);
    void InOut(int side, int depth, CBSPNode* node, float tolerance);
    void InOutNoMap(int side, int depth, CBSPNode* node, float tolerance);

    // ------------------------------------------------------------- extruded volumes (extrude.cpp)
    void BuildVolumeFace(CObject3D* obj, int face, float scale, float tolerance, CVector P);
    void BuildVolumeFaceNormal(CObject3D* obj, int face, float scale, float tolerance);
    void BuildVolumeQuadNormal(CVector& N, CVector& P0, CVector& P1, CVector& P2, CVector& P3, float scale,
                               float tolerance);
    void BuildVolume(CObject3D* obj, int n, float scale, float tolerance, CVector P, int tag);
    // group points to a CFaceGROUP (collision/bsportho.h). Outlines of more than 512 edges, or
    // splits beyond 512 triangles, leave root null with a message on stderr. The table is made
    // per call, so several threads may build at once.
    void BuildGroupVolume(CObject3D* obj, void* group, float scale, float tolerance, CVector P);
    // The table is taken to hold exactly count triangles: a build whose splits need more room
    // gives null rather than write past it.
    CBSPNode* BuildNode2(CTriangle2* triangles, int count, float tolerance, int depth, int side);
    void BuildObjectVolume(CObject3D* obj, float scale, float tolerance);
};
