// Skeleton operations of the FBX conversion: limb trees (coincident bones merged, world pivots,
// unbound limbs borrowing their parent's binding), vertex influences (reduced to two and
// renumbered), bone trees (world matrices, rotations fitted to target matrices, pivots), the
// generated body of a skeleton without mesh, and the compile of limb key lists into bone keys.
//
// Vertex influences as the FBX import keeps them: four bone numbers in CVertex::Bones, their
// weights in CVertex::Weights, the influence count in tag and a mark in tag2.
//
// Walks over limbs, store models and nodes stop 512 levels down, so links that form a cycle
// end rather than recurse without end.
//
// FBX_array_nodes, nb_FBX_array_nodes and FBX_nbAnim are process-wide: one import at a time.
#pragma once

#include "core/maths.h"

#include <vector>

class BASIC3D;
class BASIC3D_Limb;
class BASIC3D_Mesh;
class CNode;
class CObject3D;
class CTree;
class CVertex;
class FBXBinary;
struct ANM;
template <class T> class CList;

constexpr int FBX_ARRAY_NODES = 256;
constexpr int FBX_BIND_MATRICES = 256;  // world and bind matrices of a tree, by node id
constexpr int FBX_SAMPLES = 24;         // key slots per take of the text-file compile
constexpr int FBX_FIRST_SLOT_MAX = 1000;

extern CNode* FBX_array_nodes[FBX_ARRAY_NODES];
extern int nb_FBX_array_nodes;
extern int FBX_nbAnim;  // key slots the binary bake used, slot 0 included

// ---- limb trees
void recursActive(BASIC3D_Limb* limb);             // active = 0 for the limb and its descendants
bool ComplexLimb(const BASIC3D_Limb* limb);        // has children, each of which has children
// The first pair (i < j in limbRefs order) of coincident mergeable limbs; false when none.
bool SearchDouble(BASIC3D_Mesh* mesh, int* i, int* j);
// Merges every mergeable pair: the first limb of a pair becomes an inactive child of the second
// with its matrices and rest pose, without translation keys. Returns 0 (the last search).
int reaffectnodes(BASIC3D* model, BASIC3D_Mesh* mesh);
// Removes the first limbRefs entry without cluster weight and without children from its parent
// and the list; the new entry count, -1 when none qualifies.
int cleanstuffs(BASIC3D_Mesh* mesh);
// matrices[4] = matrices[3] x M and pivot its translation, down the limb's subtree.
void recPivots(BASIC3D_Limb* limb, CMatrix M);
void recPivotsDepth(BASIC3D_Limb* limb, int depth);
// Inactive limbs become active and take their parent's cluster and matrices 0, 1 and 3 (the N
// form only the cluster), down the subtree.
void recActivate(BASIC3D_Limb* limb);
int recActivateN(int depth, BASIC3D_Limb* limb);
void recLimbPos(int depth, BASIC3D_Limb* limb);    // relative pivots made absolute, from the limb down
// The store model of the limb takes the limb's children as its own, down the subtree.
int recIndex(FBXBinary* store, BASIC3D_Limb* limb);

// ---- vertex influences
// The vertex keeps its influences (up to four), strongest first, each weight its share of their
// sum: two as (w, 1 - w) in slots 0 and 1, one as (1, 0) with its bone in both; with a store,
// bone numbers become node numbers (store models' nodeNumber by limb number). True when a bone
// number above 1024 is left.
bool KeepInfluences(CVertex& v, const FBXBinary* store);
// KeepInfluences on every vertex, with the store. True when a bone number above 1024 is left
// (such vertices get tag2 = 1).
bool ReaffectNodes(CObject3D* object, FBXBinary* store);
// Whether ReaffectNodes would leave such a bone number (the object unchanged).
bool FBXUnboundInfluences(const CObject3D* object, const FBXBinary* store);
// The influence of bone `from` moves to bone `to` in every vertex.
void ReplaceIndex(CObject3D* object, int from, int to);
// Sum over the vertices of the weight held for the bone (the highest slot holding it).
float WeightIndex(CObject3D* object, int bone);
// tag2 = 1 on vertices influenced by the model's limb or a descendant model's.
void recurstagFBX(FBXBinary* store, CObject3D* object, int model);

// ---- bone trees
// W[id] = (scale, Euler, translation keys of slot k) x the node's Matrices[2] x P, down the tree.
void FBXrecursSkinMatrix(int k, CMatrix* W, CMatrix* unused, CNode* node, CMatrix P);
// Each node's rotation is set so that its palette matrix equals T[id], parents first.
void FBXrecursSkinUnBindMatrix(CTree* tree, CNode* node, CMatrix* T);
void recCalcMatrixPivots(int k, CNode* node, CMatrix M);
void recursCoordinates(CNode* node, CMatrix M, CVector V);  // pivot = pivot.M - V, down the tree
// Appends the node and its descendants (depth first) to FBX_array_nodes, up to 256 entries.
void FBXListRecursNodes(CNode* node);
int FBXListNodes(int id);  // index in FBX_array_nodes of the first node of that id, -1 none

// Faces above texture t of every store mesh move down by one (t was dropped).
void FBXSuppressTextureInMeshes(int t);
// A box along every bone longer than 0.1 (at least size wide), bound to the bone's parent node;
// null for a tree without root.
CObject3D* GeneratePuppet(CTree* tree, float size);

// Hamilton product p x r of quaternions held w first.
CQuaternion FBXQuaternionProduct(const CQuaternion& p, const CQuaternion& r);

// ---- key lists into bone keys
// Value of a key list at time x (linear between keys, clamped at the ends), def when empty.
float valueInterpolateScaleKeys(CList<ANM>* keys, float a, float b, float def);
float valueNoInterpolateScaleKeys(CList<ANM>* keys, int n, float def);
// 24 samples of one take into slots first ... first + 23 of the nodes of the mesh's limbs (node by
// clusterIndex, or treeNode for the Binary form). Returns 24; a first slot above 1000 is refused
// (0).
int FBXCompileANMMesh(BASIC3D* model, BASIC3D_Mesh* mesh, int take, CNode** nodes, int first);
int FBXCompileBinaryANMMesh(BASIC3D* model, BASIC3D_Mesh* mesh, int take, CNode** nodes, int first);
int FBXCompileANM(BASIC3D* model, BASIC3D_Mesh* mesh, CNode** nodes);
int FBXCompileBinaryANM(BASIC3D* model, BASIC3D_Mesh* mesh, CNode** nodes);
// Moves the keys of source into destination (emptied first); source ends empty.
void FBXCopyANMList(CList<ANM>* destination, CList<ANM>* source);
void FBXCopyANMList(CList<ANM>* destination, std::vector<ANM>* source);
