// Solid BSP tree of a mesh (CBSPVolumic): inner nodes split space by the planes of groups of
// coplanar faces, leaves are outside or inside cells. It answers point and face inside tests,
// cuts the faces of another mesh (cutting lists below) and carries the boolean operations.
//
// Ownership and threads: a tree is a local value of its user, owns its nodes, its plane list and
// its cutting lists, and is used by one thread at a time (FaceInside keeps the last face centre).
// The boolean worker threads of the editor each make their own tree.
#pragma once

#include "collision/bsplight.h"
#include "core/list.h"
#include "core/maths.h"
#include "mesh/figure.h"
#include "mesh/object3d.h"

#include <string>
#include <vector>

// One node of a solid tree.
class CBSPNode {
public:
    CBSPNode* front = nullptr;  // positive side of the plane
    CBSPNode* back = nullptr;   // negative side
    float a = 0, b = 0, c = 0, d = 0;
    int kind = 1;  // 1 split node, 2 outside leaf, 3 inside leaf
};

// One vertex of the cutting: the first eight floats (Stok, Calc, Map) are interpolated.
class CCutVertex {
public:
    CVector Stok;
    CVector Calc;  // every plane test of the cutting reads this one
    CVector2 Map;
    int done = 0;    // node stamp of dist (InOut), 0 = not measured
    float dist = 0;  // signed distance to the current plane
    int source = 0;  // vertex of object 1 whose bone weights and indices the vertex takes
};

// One face being cut.
class CShortFaceMap {
public:
    int v0, v1, v2;
    CCutVertex* vp[3];
    short nT, nT2;
    int nL;
    short state;  // InOut: 2 depth + side of its node; -1 inside leaf, -2 other leaf
    unsigned char Cut;  // 1 on the pieces the older tree's InOut passes made or rewrote
    unsigned char flag;
};

// One triangle of the array builder of BuildGroupVolume.
class CTriangle2 {
public:
    CVector p0, p1, p2;
    CVector N;
    int label;  // -1 used as a splitter, else 2 depth + side of its node subset
};

// The group argument of BuildGroupVolume: its figure list is the only field read.
class CFigureGroup {
public:
    int Tag = 0;
    CList<CFigure>* Figures = nullptr;
};

class CBSPVolumic {
public:
    CBSPNode* root = nullptr;
    float Tolerance = 1.0f;  // splitting tolerance factor the booleans pass to Build
    int nCutFaces = 0;
    int nCutVertices = 0;
    CList<CCutVertex> CutVertices;
    CList<CShortFaceMap> ShortFaces;
    CList<CPlane> Plans;      // distinct planes of the tree (ListePlans)
    bool FullCut = false;     // booleans cut by every distinct plane instead of the tree's path
    bool Coplanar = false;    // Build groups connected coplanar faces
    CVector FaceCentre;       // centre of the face last classified by FaceInside

    CBSPVolumic() { FaceCentre.Init(0, 0, 0); }
    ~CBSPVolumic() { Free(); }
    CBSPVolumic(const CBSPVolumic&) = delete;
    CBSPVolumic& operator=(const CBSPVolumic&) = delete;

    // ------------------------------------------------------------- tree (bspvolumic.cpp)
    void Build(CObject3D* obj, float a, float b);
    CBSPNode* BuildNode(CList<CTriangles>* groups, float x);
    bool Inside(CVector& p);
    bool Outside(CVector& p);
    bool FaceInside(CBSPNode* node, CFace* f, float x);
    // FaceInside's answer from root for each of n pieces, given by their corners (3 n indices into
    // vertices, whose Calc positions are taken, a piece's three in turn), into inside (1 inside):
    // the pieces walk the tree together, each node's plane measured over all that reach it.
    void PiecesInside(const CVertex* vertices, const int* corners, int n, float x, std::vector<char>& inside) const;
    void ListePlans(CBSPNode* node);
    void Free();
    void FreeNode(CBSPNode* node);

    // ------------------------------------------------------------- cutting (bspcut.cpp)
    void FillLists(CObject3D* obj1);
    void InOut(int side, int depth, CBSPNode* node, float x);
    int CutFacesMap(int depth, CList<CShortFaceMap>& faces, int n, float x);
    void InOutNoMap(int side, int depth, CBSPNode* node, float x);
    int CutFaces(int depth, CList<CShortFaceMap>& faces, int n, float x);
    bool ShortFaceInside(CBSPNode* node, CShortFaceMap* f);
    // Vertices of a result object from the cut records (Stok, Calc, Map; weights and bone
    // indices from the source vertex of obj1).
    void RecordsToVertices(CObject3D* result, CObject3D* obj1);
    void EmptyLists();

    // ------------------------------------------------------------- booleans (boolean.cpp)
    CObject3D* Boolean(CObject3D* obj1, CObject3D* obj2, int op, float b, float c, bool exact);
    void Boolean2Parts(CObject3D* obj1, CObject3D* obj2, int op, float b, float c, CObject3D** out,
                       CObject3D** out2);
    bool tagBoolean(CObject3D* obj1, CObject3D* obj2, float x);
    int NumberOfPlanes(CObject3D* obj1, CObject3D* obj2, int unused, float b, float unused2);

    // ------------------------------------------------------------- volumes (volumes.cpp)
    void BuildVolumeFaceNormal(CObject3D* obj, int face, float, float);
    void BuildVolumeQuadNormal(CVector& n, CVector& p0, CVector& p1, CVector& p2, CVector& p3, float, float);
    void BuildVolumeFace(CObject3D* obj, int face, float, float, CVector c);
    void BuildVolume(CObject3D* obj, int unused, float a, float b, CVector c, int tag);
    // False (and root null) when the outlines hold more edges than the triangle table allows.
    bool BuildGroupVolume(CObject3D* obj, CFigureGroup* group, float a, float x, CVector c);
    void BuildObjectVolume(CObject3D* obj, float a, float b);
    // arr is a triangle table of 512 entries (BuildGroupVolume's), filled up to count; splits
    // append to it. Null when the pieces would not fit.
    CBSPNode* BuildNode2(CTriangle2* arr, int count, float x, int depth, int side);

private:
    // Replaces the tree by the tree of all of W2's faces (the booleans classify by it).
    void classifyWithWhole(CObject3D* W2, float b);
    // Whether each face a boolean may keep is inside the tree (the faces of R the cut records and
    // W1's untouched faces will make, in that order), with tolerance factor c.
    void classifyAll(const CObject3D* R, const CObject3D* W1, float c, std::vector<char>& inside);
    CBSPNode* chain(const CVector* pts, int n, const CVector& normal, bool pyramid, const CVector& c);
};

// Signed distance of p to a split node's plane, in double precision (the stored plane is float).
double planeDistance(const CBSPNode* n, const CVector& p);
void DecoupeTRIANGLE(float x, CTriangle* t, float a, float b, float c, float d, CList<CTriangle>* front,
                     CList<CTriangle>* back);
// Splits or labels t against the plane; may append two triangles at arr[*count]. The array must
// hold *count + 2 entries.
void DecoupeTRIANGLE_array(float x, CTriangle2* t, float a, float b, float c, float d, CTriangle2* arr,
                           int* count, int depth, int* back, int* front);
bool maskequiv(int side, int depth, int label);
void _Box(CShortFaceMap* f, CVector* min, CVector* max);
// The optimised copy of obj2 with the faces near obj1 marked (tag2 1); the caller owns it.
CObject3D* tagosBoolean(CObject3D* obj1, CObject3D* obj2, int, float, float);
// Releases a working copy: its arrays, then the object with its physics trees.
void ReleaseObject(CObject3D* o);

// Whole-mesh booleans of two closed meshes, in world positions (meshboolean.cpp).
enum { MESH_UNION = 0, MESH_SUBTRACT = 1, MESH_INTERSECT = 2 };
// A new closed mesh (the caller owns it) in world positions holding only the vertices its faces
// use, or null when the result is empty. Coplanar and coincident faces are resolved here.
// An operand whose faces cross each other (closed, but bounding no solid) is refused when the
// seams cannot be closed: null, with the reason in *refused (left empty otherwise).
CObject3D* MeshBoolean(CObject3D* a, CObject3D* b, int kind, std::string* refused = nullptr);
