// The axis-aligned face BSP (CBSPOrtho): the spatial index of a collision mesh. Split planes are
// perpendicular to x, y or z and pass through the mean corner of the faces being split; leaves
// list face indices, or groups of coplanar faces with their outlines (the figure builds). The
// tree lies in the mesh's local coordinates; queries take world positions and the mesh's matrix.
//
// Ownership: the tree owns its nodes, the master groups (Groups), the group copies of its leaves
// and every result list (a query replaces its own previous list; Free releases them all).
//
// Threads: one thread builds. The slotted GetFaceList and GetSlotFaces write only their slot's
// result and read the leaves without moving their cursors, so workers with different slots may
// query one tree at once; the other queries share FaceList or GroupList and serve one thread at a
// time.
#pragma once

#include "collision/bspold.h"
#include "core/list.h"
#include "core/maths.h"
#include "mesh/figure.h"
#include "mesh/object3d.h"

#include <vector>

// Smallest extent along an axis for a set to be split on it; 0.5 at start (setOrthoLimit).
extern float DIM_ORTHOBSP;
// When set, Build and BuildWithFigures make the horizontal (x, z) variants; 0 at start.
extern unsigned char BUILD_ORHOBSP_2D;

// One group of coplanar faces of equal texture, lightmap and saved tag, with its outlines.
class CFaceGROUP {
public:
    CList<int>* faces = nullptr;
    CList<CFigure>* figures = nullptr;
    short number = 0;            // from 1, unique within a tree
    short texture = 0;           // nT of its first face
    short faceValue = 0;         // the first face's nLV minus 1
    unsigned short savedTag = 0; // the first face's tag before the build
    CMap<int, CBSPVolumicOld>* volumes = nullptr;  // per-light trees cached by the render object

    CFaceGROUP() = default;
    ~CFaceGROUP();
    // Groups hold owned lists: copies are made with CBSPOrtho::CopyGroup only.
    CFaceGROUP(const CFaceGROUP&) = delete;
    CFaceGROUP& operator=(const CFaceGROUP&) = delete;

    // Frees every cached tree and the map.
    void clean();
};

// One outline segment of EdgesGroup: its ends, 1 when met once or 2 when shared, and the
// outline and position of each side.
class EdgeG {
public:
    int a = 0, b = 0;
    int state = 0;
    CFigure* figure1 = nullptr;
    int position1 = 0;
    CFigure* figure2 = nullptr;
    int position2 = 0;
};

class CBSPOrthoNode {
public:
    unsigned char kind = 2;  // 1 split node, 2 leaf
    CVector normal;          // the unit axis of the plane
    float d = 0.0f;          // normal . p + d is the signed distance
    CBSPOrthoNode* left = nullptr;   // positive side
    CBSPOrthoNode* right = nullptr;  // other side
    CList<int>* faces = nullptr;     // face indices of a leaf
    CList<CFaceGROUP>* groups = nullptr;  // group copies of a figure leaf

    CBSPOrthoNode() { normal.Init(0, 0, 0); }
    // Frees the cached trees of this node's groups.
    void clean();
};

class CBSPOrtho {
public:
    static const int Slots = 64;

    CBSPOrthoNode* root = nullptr;
    CList<int>* FaceList = nullptr;      // result of the queries without slot
    CList<int>* SlotLists[Slots] = {};   // result of the slotted sphere query, per slot
    std::vector<int> SlotFaces[Slots];   // result of GetSlotFaces, per slot (its storage kept)
    CList<CFaceGROUP>* Groups = nullptr; // master groups of the figure builds
    CList<CFaceGROUP*>* GroupList = nullptr;  // result of the group queries

    CBSPOrtho() = default;
    ~CBSPOrtho() { Free(); }
    CBSPOrtho(const CBSPOrtho&) = delete;
    CBSPOrtho& operator=(const CBSPOrtho&) = delete;

    // ------------------------------------------------------------- builds (bsportho.cpp)
    void Build(int depth, CObject3D* obj);
    CBSPOrthoNode* BuildNode(int depth, CList<int>* faces, CObject3D* obj, int axis);
    CBSPOrthoNode* BuildNode2D(int depth, CList<int>* faces, CObject3D* obj, int axis);
    void BuildWithFigures(int depth, CObject3D* obj);
    void BuildWithFigures2(int unused, CObject3D* obj);
    CBSPOrthoNode* BuildNodeWithFigures(int depth, CList<CFaceGROUP>* groups, CObject3D* obj, int axis);
    CBSPOrthoNode* BuildNodeWithFigures2D(int depth, CList<CFaceGROUP>* groups, CObject3D* obj, int axis);
    void CopyGroup(CFaceGROUP* to, CFaceGROUP* from);
    void EdgesGroup(CFaceGROUP* group, CList<EdgeG>* edges, CVertex* vertices);
    void Free();
    void FreeNode(CBSPOrthoNode* node);
    void clean();
    void cleanNode(CBSPOrthoNode* node);

    // ------------------------------------------------------------- queries (bsporthoqueries.cpp)
    CList<int>* GetFaceList(CVector& centre, float radius, CMatrix& matrix);
    // Null (and a message) for a slot outside 0 .. 63.
    CList<int>* GetFaceList(CVector& centre, float radius, CMatrix& matrix, int slot);
    // The slotted sphere query into the slot's vector, which keeps its storage from one query to
    // the next: the same faces in the same order as GetFaceList with that slot, without an
    // allocation per face (the physics steps' queries). Null (and a message) for a bad slot.
    const std::vector<int>* GetSlotFaces(CVector& centre, float radius, CMatrix& matrix, int slot);
    CList<int>* FrustumGetFaceList(CVector* points, CMatrix& matrix);
    CList<CFaceGROUP*>* FrustumGetGroupList(CVector* points, CMatrix& matrix);
    CList<CFaceGROUP*>* GetGroupList();
    // The walks from a node, with local positions; results appended to FaceList, a slot list or
    // GroupList.
    void RecursGetFaceList(CBSPOrthoNode* node, CVector& centre, float radius);
    void RecursGetFaceList(CBSPOrthoNode* node, CVector& centre, float radius, int slot);
    void RecursFrustumGetFaceList(CBSPOrthoNode* node, CVector* points);
    void RecursFrustumGetGroupList(CBSPOrthoNode* node, CVector* points);

private:
    void buildFigures(CObject3D* obj, int maxSteps);
};
