// Light BSP trees: one binary partition of space per light, split by the planes of that light's
// shadow volumes, whose leaves are shadow or lit cells. A CBSPLight owns (or shares) a list of
// such trees and the working lists of the shadow baking that cuts meshes against them.
//
// Threads: one CBSPLight is used by one thread at a time (its queries move the cursor of its
// tree list and its baking uses its working lists). Workers get their own object with Duplicate,
// which shares the owner's nodes read-only; the owner outlives them.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/triangularisation.h"

class CDataContainer;
class CDataReader;

// A triangle given by its three corners.
class CTriangle {
public:
    CVector p0, p1, p2;
};

// One split plane with the fragments of it that matter (light tree builder input), or one group
// of coplanar triangles (solid tree builder input, which reads only Triangles and N).
class CTriangles {
public:
    CList<CTriangle> Triangles;
    CVector N;     // plane normal, any non-zero length
    CVector P;     // a point of the plane
    int flag = 0;  // 1 portal side plane, 0 ordinary shadow plane
};

// One node of a light tree.
class CBSPLightNode {
public:
    signed char kind = 0;        // -1 split node, 0 shadow leaf, 1 lit leaf
    unsigned char flag = 0;      // split nodes: 1 portal plane, 0 ordinary plane
    short index = 0;             // preorder number while saving and loading
    CBSPLightNode* left = nullptr;   // front child: the shadow side of the plane
    CBSPLightNode* right = nullptr;  // back child
    float a = 0, b = 0, c = 0, d = 0;  // unit normal (a, b, c), d = -(normal . P)
};

// The working vertices of a cut in progress, numbered in the order they were made. A record never
// moves once made (the working faces point at it): records live in blocks, and the first blocks
// are kept from one cut to the next (a bake cuts a few hundred vertices per tree, thousands of
// trees, and a node made and freed per vertex was a large part of it).
class CWorkVertices {
public:
    int count = 0;

    CWorkVertices() = default;
    CWorkVertices(const CWorkVertices&) = delete;
    CWorkVertices& operator=(const CWorkVertices&) = delete;

    // A new record, all zeros, numbered count - 1.
    CVertex* InsertLast()
    {
        const size_t b = (size_t)count / kBlock;
        if (b == blocks.size()) blocks.emplace_back(new CVertex[kBlock]);
        CVertex* v = &blocks[b][(size_t)count % kBlock];
        std::memset(static_cast<void*>(v), 0, sizeof *v);
        count++;
        return v;
    }
    CVertex& operator[](int i) { return blocks[(size_t)i / kBlock][(size_t)i % kBlock]; }
    // Every record given up; a few blocks are kept for the next cut.
    void Free()
    {
        count = 0;
        if (blocks.size() > kKept) blocks.resize(kKept);
    }

private:
    static constexpr size_t kBlock = 256;
    static constexpr size_t kKept = 4;
    std::vector<std::unique_ptr<CVertex[]>> blocks;
};

// The shadow baking's working faces are the triangulation's CShortFace (mesh/triangularisation.h):
// indices into WorkVertices, the same vertices as pointers (records that never move) and
// the low 16 bits of the face tag, holding the light bits. One class of that name in the program:
// a second definition would give its containers' shared instances two layouts.

// Result of LoadBsp.
enum BspLoadResult {
    BSP_LOAD_OK = 0,
    BSP_LOAD_TRUNCATED = 1,     // the input ends inside a record
    BSP_LOAD_MALFORMED = 2,     // a bad kind, a child index naming no later node, a node used twice
    BSP_LOAD_TOO_MANY = 3,      // a tree claims more nodes than the loader's table
};

// Result of SaveBsp.
enum BspSaveResult {
    BSP_SAVE_OK = 0,
    BSP_SAVE_TOO_MANY_TREES = 1,  // more trees than a 16-bit count holds: nothing written
    BSP_SAVE_TOO_MANY_NODES = 2,  // a tree with more nodes than a 16-bit index holds: nothing written
};

// Light tree globals of the shadow baking: OPTIMIZE keeps the cut of every tree (always true in
// practice); TRIANGULARISATION_ERROR is set when a re-triangulation failed and never cleared.
extern bool OPTIMIZE;
extern std::atomic<bool> TRIANGULARISATION_ERROR;
// The same failure seen by this thread alone (set with it, cleared by the caller that wants to
// know whether its own work failed).
extern thread_local bool TRIANGULARISATION_ERROR_HERE;

class CBSPLight {
public:
    int nNodes = 0;                   // counter of NodeIndice
    CBSPLightNode* Root = nullptr;    // the single tree kept by Build
    CList<CBSPLightNode*> Trees;      // one root per Add, in order; a root may be null
    CWorkVertices WorkVertices;       // working vertices of a cut in progress
    CList<CShortFace> LitFaces;
    CList<CShortFace> ShadowFaces;
    CList<CShortFace> Pieces;
    CList<CShortFace> ToCut;
    int nWork = 0;
    CList<CPlane> Planes;             // distinct split planes of the tree being applied
    float TesselateValue = 1.0f;
    int ShadowFound = 0;
    bool Shared = false;              // true when the roots in Trees belong to another object
    int Holder = -1;                  // set by the owner: the scene's world object holding the light

    CBSPLight() = default;
    // Root belongs to this object alone (Build); the trees unless they are shared.
    ~CBSPLight()
    {
        Free();
        FreeNode(Root);
    }
    CBSPLight(const CBSPLight&) = delete;
    CBSPLight& operator=(const CBSPLight&) = delete;

    // ------------------------------------------------------------- trees (bsplight.cpp)
    void Add(CList<CTriangles>* planes, CVector light);
    CBSPLightNode* Build(CList<CTriangles>* planes, CVector light);
    CBSPLightNode* BuildNode(CList<CTriangles>* planes, CVector light);
    void FreeNode(CBSPLightNode* node);
    void Free();
    void Duplicate(CBSPLight* other);
    void SetTesselateValue(float value) { TesselateValue = value; }

    // ------------------------------------------------------------- queries and saved form (bsplight.cpp)
    bool Lighted(CVector p);
    bool RootLight(CBSPLightNode* root, CVector p);
    bool RootShadow(CBSPLightNode* root, CVector p);
    bool RootExtShadowVolume(CBSPLightNode* root, CVector p);
    bool RootShadowedQuad(CBSPLightNode* root, CVector a, CVector b, CVector c, CVector d);
    bool ObjectInShadow(CBSPLightNode* root, CObject3D* obj);
    bool RootShadowedFace(CBSPLightNode* root, CShortFace* face);
    // Appends the saved form of every tree; refuses (writing nothing) what 16-bit fields cannot hold.
    BspSaveResult SaveBsp(CDataContainer* out);
    // Appends the trees of a saved form; on malformed input appends nothing and frees what it read.
    BspLoadResult LoadBsp(CDataReader* in);
    void NodeIndice(CBSPLightNode* node);
    void getNode(CBSPLightNode* node, int i, CBSPLightNode** out);

    // ------------------------------------------------------------- face cutting (shadowcut.cpp)
    void PlaneList(CBSPLightNode* node);
    void CutFacesFast(int depth, CList<CShortFace>* faces, int n, float k);
    void ShadowTraitment(CBSPLightNode* node, CList<CShortFace>* faces, float f, int type);
    bool FaceShadowTraitment(CBSPLightNode* node, CShortFace* face, float f, int type);

    // ------------------------------------------------------------- shadow baking (shadowcut.cpp)
    CObject3D* BspApply(CObject3D* obj, int type, CVector light);
    CObject3D* BspDirectionnalApply(CObject3D* obj, int type, CVector dir);
    bool TestIfShadows(CObject3D* obj, CBSPLightNode* root, CVector v);
    bool TestIfShadowsExt(CObject3D* obj, CBSPLightNode* root, CVector v);
    void ApplyToFacesGruged(CBSPLightNode* node, CList<CShortFace>* faces);
    CObject3D* RootApply(CBSPLightNode* root, CObject3D* obj, int type, CVector light);
    CObject3D* RootApplyDirectionnal(CBSPLightNode* root, CObject3D* obj, int type, CVector dir);

    // ------------------------------------------------------------- tree-walking applier (shadowcut.cpp)
    CObject3D* Apply(CObject3D* obj, int type, CVector light);
    void ApplyToFaces(CBSPLightNode* node, CList<CShortFace>* faces);
    void CutFaces(int depth, CList<CShortFace>* faces);

private:
    CObject3D* rootApplyCommon(CBSPLightNode* root, CObject3D* obj, int type, CVector light,
                               bool directional);
    CObject3D* bspApplyCommon(CObject3D* obj, int type, CVector light, bool directional);
    // The mesh of the working vertices and the faces shadowed, then lit.
    CObject3D* assemble(CObject3D* obj, int type, bool lightBitsOnLit, const std::vector<CShortFace>& shadow,
                        const std::vector<CShortFace>& lit);
    // The faces of a tree's cut (RootApply): to cut, shadowed, lit; kept from one tree to the next.
    std::vector<CShortFace> treeCut, treeShadow, treeLit;
    static constexpr size_t kKeptFaces = 1 << 16;
};

// Splits t by the plane (a, b, c, d) into front and back; k scales the tolerance (-1 in the builder).
void DecoupeTRIANGLE3(float k, CTriangles* A, CTriangles* B, CTriangle* t, float a, float b, float c,
                      float d, CList<CTriangle>* front, CList<CTriangle>* back);
// Removes the pieces with two coinciding corners (a cut placed on a corner makes one): without
// area such a piece bounds no cell, yet it would carry its face's plane into a subtree where the
// face has no surface, and that plane's empty back side would be taken for the inside.
void DropFlatPieces(CList<CTriangle>* pieces);
bool CotePlusTriangle(CTriangle* t, float a, float b, float c, float d);
int TestSurface(CTriangles* A, CTriangles* B);
bool Valid(CShortFace* face);
// True when the segment a-b touches a shadow leaf of the tree (a missing node counts as shadow).
bool __RootShadow(CBSPLightNode* root, CVector a, CVector b);
