// Skeleton editing: the command handlers of the "Bones Edit" and "Bones and Props" panels, the
// temporary nodes of world objects (Scene.Nodes[i][0 .. NbNodes[i] - 1], a node's id its index,
// at most 1,024) with their picking in the view, and the node, weight and separation operations
// behind the commands.
//
// A vertex is bound to nodes by its four bone indices (Index[0..3], node ids) and four weights
// (Weights[0..3]). Every operation here is bounded: more than 1,024 temporary nodes, invalid node
// indices, 256-entry renumbering tables and full world tables are refused with nothing changed.
//
// Main thread only (the panel pass of the frame).
#pragma once

#include "core/maths.h"
#include "core/matrix.h"
#include "io/skeletonxml.h"

#include <cstdint>

class CObject3D;
class CNode;
class CVertex;
class CTree;
class CPOB;

constexpr int TEMP_NODES_MAX = 1024;  // temporary nodes per world object
constexpr int LINKED_VERTICES = 96;   // entries of the linked-vertex table per vertex

// ---------------------------------------------------------------- frame state (bones_frame.cpp)
// The click modes armed by "Create Link", "Delete Link", "Reduce Link" and "Merge Son".
extern int TAG_ACTIVE_CREATELINK, TAG_ACTIVE_DELETELINK, TAG_ACTIVE_OPTIMIZE;
// The key range and the animation-only switch of the skeleton files: io/skeletonxml.h.
// The information texts of the panels (written by the panels' per-frame refresh).
extern char PANEL4_info[512], PANEL4_info2[512], PANEL4_info3[512], PANEL4_info4[512], PANEL4_info5[512],
    PANEL4_info5X[512], PANEL4_info6[512], PANEL4_info7[512], PANEL4_info8[512], PANEL4_info9[512],
    PANEL4_info10[512], PANEL4_info11[512];
// The state of the "MiniPlay;MiniStop" toggle of "Bones Edit" (0 or 1) while the panel column has
// not built that panel; once it has, the panel's row (item id 64) holds it.
extern int32_t BonesEditMiniPlayToggle;

// The panel hit of this frame (res_command_panel, command_panel): editor/panels.h.

// The two handlers: a press on an item of "Bones Edit" (command_wotree) or "Bones and Props"
// (command_wotree_misc) as the code item id x 256 + part.
void command_wotree(unsigned code);
void command_wotree_misc(unsigned code);
// The panel mode word of this frame (no object 1; world object 2, added 4, any 16, a second world
// object 32, a tree 256, temporary nodes 512, no tree 1024).
int BonesPanelMode();
// The mask of the item of that code in the panel of that title; 0 for a code no item gives.
int BonesItemMask(const char* title, unsigned code);
// A press on the item of that code (code base x 256 + part) of the panel of that title (a
// built-in panel, else a script panel), as a click gives it: the row's state changes as the
// column changes it (a switch flips, a latching part latches or releases, a slider is marked
// changed) and the code is routed to the panel's handler with the left button down, when the
// row's mask meets the panel mode. False for a title no panel bears; true otherwise (also when
// the row does not react). Before the column is built, the bone panels answer by their codes.
bool PressPanelItem(const char* title, unsigned code);

// ---------------------------------------------------------------- temporary nodes (bones_nodes.cpp)
// The left button on the current world object's temporary nodes (the node under the mouse is
// SELECTIONNODE_TEMP): true when one is under the mouse with the button down; an armed click
// mode acts on it. A selected index that names no node disarms the modes.
bool SelectionTempNode();
// Some world object has temporary nodes.
bool TemporaryNodesActive();
// A new temporary node of world object n at pivot (no parent, identity rotation, the count as
// id), appended; null with nothing changed when n has TEMP_NODES_MAX already.
CNode* NewTempNode(int n, CVector pivot);
// The temporary-node count of world object n (0 for an invalid index).
int TempNodeCount(int n);
// World object n when it is a valid index with an object, else null.
CObject3D* BoneWorldObject(int n);
// The vertex bound to node id alone: indices (id, 0, 0, 0), weights (1, 0, 0, 0).
void BindToNode(CVertex& x, int id);
// Object n changed: its modified byte set and its skinned buffers released.
void BonesChanged(int n);

// Node surgery on the temporary nodes of world object `object`.
void SetPrev(CNode* node);
bool deleteNode(int object, CNode* node);
void RecursReplaceNodingNode(int object, int index, CNode* node);
int DeleteNode(int object, int k);
bool IsNode(int object, int k);
void SanitizerAndCleaning(int object);
void OptimizeNode(int object, CNode* upper, CNode* lower);
void OPTIMIZEBONES(int object);
void OPTIMIZEBONESMORE(int object);
// False, with "There is nothing to do with your selection." and nothing changed, when the
// inserted nodes would pass TEMP_NODES_MAX.
bool SUBDIVISEBONES(int object);
void APPROXBONES(int object);
void symNode(CNode* node, CVector s);
void xchgNode(CNode* a, CNode* b, CVector s);

// ---------------------------------------------------------------- weights (bones_weights.cpp)
// The linked-vertex table while a smoothing runs: vertex v's entries (at most LINKED_VERTICES)
// are arraylinkedvertices[arraylinkedvertices_start[v] ...], arraylinkedvertices_nb[v] of them.
extern int* arraylinkedvertices;
extern int* arraylinkedvertices_nb;
extern int* arraylinkedvertices_start;
void InitLinkedVertices(CObject3D* obj);
void FreeLinkedVertices();
void SmoothWeights(CObject3D* obj);
void SmoothWeightsFromSelected(CObject3D* obj);
float simpleadapt(float x);
void CalcWeights(CObject3D* obj, CNode* node, CNode* other);
void SmoothWeightsBones(CObject3D* obj, CTree* tree, int all);
void SmoothWeightsNoding(CObject3D* obj, int all);
CObject3D* SmoothWeightsBonesCalc(CObject3D* obj, CTree* tree, int all);
void CalcWeightsMore(CObject3D* obj, CNode* node, CNode* parent, CNode* child);
void SmoothWeightsBonesMore(CObject3D* obj, CTree* tree, int all);
void MappingCoordAffectWeights(CObject3D* obj, int node);
void ReplaceNodingIndex(int object, int from, int to);

// ---------------------------------------------------------------- subtrees (bones_separate.cpp)
extern CNode* SeparateNodesAncestors[256];
extern int nbSeparateNodesAncestors;
extern CVector OBJAdjacentCorres;
extern unsigned char while_near_tree_nodal;
// A prop record of the nodal trees made from groups of objects.
struct objtmp {
    float key;
    CVector position;
    int object;
    int visited;
    int children[32];
    int nchildren;
};
void recursPivotsTag(CNode* node);
void RecursNodingTag(int object, int k);
void DeleteWOPivotsAfter(int object, int k);
void recSeparateAncestors(CNode* node);
void ReplaceIndexObjectNoding(CObject3D* obj, const int* table);
bool SeparateTree(int object, int n);
bool OBJAdjacent(CObject3D* a, CObject3D* b);
bool OBJNear(CObject3D* a, CObject3D* b);
void RecursNodalTreeVoid(int n, objtmp* records, int count);
void RecursNodalTreeNear(int n, objtmp* records, int count);
void RecursNodalTreeNearX(int n, objtmp* records, int count);

// ---------------------------------------------------------------- command bodies (bones_commands.cpp)
// The bodies of the handlers' stages, each for the codes it knows (other codes do nothing). The
// object stage's result is false when the rest of the object stage and the temporary-node stage
// are skipped for this press.
void BonesEarlyStage(unsigned code);
bool BonesObjectStage(unsigned code);
void BonesTempNodeStage(unsigned code);
void BonesNodeStage(unsigned code);

// ---------------------------------------------------------------- keys (bones_keys.cpp)
// The copy list of "Copy Recurs Node": the Euler angles and quaternions of at most 16 nodes of a
// first-child chain.
extern CVector ListSaveEulers[16];
extern CQuaternion ListSaveQ[16];
extern int nListSave;
// The values "Ang" (104), "Frms" (107) and "x10" (109) of "Bones and Props" while the panel column
// has not built that panel (initially 90, 24, 10); once it has, the panel's rows hold them.
enum { BONES_PROPS_ANG, BONES_PROPS_FRMS, BONES_PROPS_X10 };
extern int32_t BonesPropsValues[3];
int BonesPropsValue(int which);
// The value of the row of item id `id` of the panel titled `title`, or fallback without one.
int BonesPanelValue(const char* title, int id, int fallback);
// "Start" (62) and "End" (63) of "Bones Edit" (START_KEY_MINIPLAY and END_KEY_MINIPLAY without
// the panel), each held to 0 .. 1023.
void BonesMiniplayRange(int* s, int* e);
// The current world object's tree (with a root) outside added mode, else null.
CTree* BonesTree();
// The rotation of a pose of quaternion q and Euler angles e (degrees) as the tree poses it (the
// palette's RotationDegre(e) then Mq(q), and CTree::Fix2Quats): normalised(q Q(e)).
CQuaternion BonesRotation(const CQuaternion& q, const CVector& e);
// The key commands by stage: the early stage's (a world object with a tree), the object stage's
// repeats and reversal, the tree stage's "Delete Frame", the key stage and the node stage.
void BonesKeysEarlyStage(unsigned code);
void BonesKeysObjectStage(unsigned code);
void BonesKeysTreeStage(unsigned code);
void BonesKeysKeyStage(unsigned code);
void BonesKeysNodeStage(unsigned code);

// ---------------------------------------------------------------- walks and ground (bones_navigate.cpp)
// The node walks of both panels and, for "Bones Edit" (bonesEdit), the weight selections: true
// when the code is one of them.
bool BonesNavigation(unsigned code, bool bonesEdit);
// "Apply to lower;Miniplay" (early stage) and "Fix and Adapt Ground;Apply Ground;Recenter".
void BonesGroundEarlyStage(unsigned code);
void BonesGroundNodeStage(unsigned code);

// ---------------------------------------------------------------- files (bones_files.cpp)
// The in-memory copy of "Backup" (null before the first), not tied to an object.
extern CTree* BackupAnim;
// BackupAnim made a deep copy of t (through its stored form), the previous copy freed.
void BackupTree(CTree* t);
// "Modify Animation" (object stage) and the file commands of the key stage.
void BonesFilesObjectStage(unsigned code);
void BonesFilesKeyStage(unsigned code);
// The frame's action codes of the skeleton files: 8 and 50 save the current world object's tree
// as skeleton XML or DATAANIM through the save browser, 9 and 51 load one through the load
// browser, 6 copies BackupAnim back into the current tree (same node count, else "There is
// nothing to do with your selection."). False for other codes.
bool BonesFileAction(int code);

// ---------------------------------------------------------------- animation (bones_anim.cpp)
// The virtual ground: a copy of the faces selected by "Virtual Ground" (null before); the height
// of the last fitting and the bound vertices' centre of the last "Set To Virtual Ground" are
// y_virtual_ground and node_virtual_ground (editor/panels.h, shown by the panel's information).
extern CObject3D* virtualground;
// The cycle kind the walk dialog generates: 0 biped walk, 1 quadruped walk, 2 quadruped run,
// 3 biped run, 4 biped jump.
extern int quadriped;
// "Virtual Ground" (early stage); the mirror, the pose fixing, the transform and the conversions
// (object stage); the morph compilation (tree stage); the range transforms, torsions, pose
// differences, virtual ground fitting and hair-like chains (node stage).
void BonesAnimEarlyStage(unsigned code);
void BonesAnimObjectStage(unsigned code);
void BonesAnimTreeStage(unsigned code);
void BonesAnimNodeStage(unsigned code);
// "Bones and Props": the cycles handed to the walk dialog and the random poses (object stage),
// the sinusoids (tree stage).
void BonesProceduralObjectStage(unsigned code);
void BonesProceduralTreeStage(unsigned code);

// ---------------------------------------------------------------- generators (bones_generate.cpp)
// The temporary nodes of world object `object` replaced by n new ones (ids 0 to n - 1, no links,
// pivots at the origin), the old ones freed; false, with "There is nothing to do with your
// selection." and nothing changed, for n above TEMP_NODES_MAX or no such object.
bool SetTempNodes(int object, int n);
// Every vertex of o (world object `object`) bound to its nearest temporary node, searched from a
// distance of 10,000, strictly nearer only (the lowest id on ties; node 0 when none is nearer).
void BindNearestTempNode(CObject3D* o, int object);
// Letters 'A' to 'Z' of text lower-cased in place; the length.
int downcase2(char* text);
// Every node name of t lower-cased, and the names of the biped vocabulary ("basin", "torso",
// "abdomen", "neck", "head", "L_"/"R_" with "hip", "knee", "foot", "shoulder", "elbow", "hand")
// given by the words the names hold and the nodes' child counts.
void ConvertBoneNames(CTree* t);
// "Bones and Props": the early stage's group weights, shared indices, renaming and animation
// copies; the generator stage's layouts over the box; the object stage's skeleton generators and
// automatic weights.
void BonesMiscEarlyStage(unsigned code);
void BonesLayoutStage(unsigned code);
void BonesGeneratorObjectStage(unsigned code);
// The generator stage's nodes from the mesh structure (pieces, selected vertices, the replicate
// object) and the nodal trees of a selection of props (bones_structure.cpp).
void BonesStructureStage(unsigned code);
// The pose of t (its palette from parent matrix M) made o's rest shape through its four bone
// weights, normals recomputed, and t's current pose made its rest pose (CTree::FixThePose).
void PoseIntoMesh(CTree* t, CObject3D* o, CMatrix M);
// Skeletons and geometry between objects (bones_props.cpp): the generator stage's tree eating,
// merging, trees from added objects, bank replacements and tree props; the object stage's props
// at a pivot, stick puppets and object replacements; the tree stage's bank captures.
void BonesPropsGeneratorStage(unsigned code);
void BonesPropsObjectStage(unsigned code);
void BonesPropsTreeStage(unsigned code);
// "Upload Male Fit" and "Upload Female Fit" (bones_body.cpp): the built-in male (0.9) or female
// (0.75) rigged body appended as a world object and fitted onto the current one; refused with
// POK_NOTHING and nothing changed when the object has no extent on an axis the fit divides by.
void FitBuiltinBody(bool female);
// The object stage's cloth animations (bones_cloth.cpp): the previous object's cloth simulated
// around the current object's body into the keys 0 to KEYFRAMER_KEYNUM - 1, kept as the morph
// keys of a new object "MORPH"; the collision spheres in BallsTree (a tree needing more than
// BALLS_MAX, or a full world table, refused with nothing changed).
void BonesClothObjectStage(unsigned code);

// ---------------------------------------------------------------- spare operations (bones_spare.cpp)
// The ball table of the cloth and the nodal-tree operations: centre (in the body's unposed local
// space), posed centre, radius and two integers (the cloth's node id first).
constexpr int BALLS_MAX = 256;
struct BallTree {
    CVector centre, posed;
    float radius;
    int a, b;
};
extern BallTree BallsTree[BALLS_MAX];
extern int nBallsTree;
// World point under the mouse: 1 when it lies in front of the camera and the mouse is within
// radius (scaled to pixels at its depth by the render device's focal length) of its projection.
int closeNode(CVector point, float radius);
// The temporary node of the current world object under the mouse (the nearest to the viewer,
// the first on equal depths), or -1: also while left Control, left Shift, left Option or Space is
// held, in added mode, for an object with a tree or without temporary nodes.
int TestSelectionTempNode();
// A new world object "POB": a box of the oriented box's half sizes at its centre, turned by its
// axes, made current (the former current object the previous one); its index, or -1 with a
// message when the world table is full.
int AddCube(const CPOB* box);
// A new world object "BONES" (kind 1): an open sphere of 8 segments at centre; the current
// object stays; its index, or -1 with a message when the world table is full.
int AddSphereWO(CVector centre, float radius);
// One record appended to BallsTree; false, with nothing changed, when the table is full.
bool AddSphere(CVector centre, float radius, int a, int b);
// Pivot, pose and all key slots of from into to (not the id, name, parent or children).
void CopyDataNode(CNode* to, const CNode* from);
// The chain above node turned over: from node up through parent and its parents, each parent
// becomes a child of the node below it, so that node ends as the top of the chain.
void RecursReaffectPrev(CNode* node, CNode* parent);
// The first two bone indices and weights of every vertex of world object i set to 0.
void FormatIndicesAndWeights(int i);
// Prints "Node: a -> b id:ID", the children's ids, then "father ID" (or an empty line).
void log(int a, int b, const CNode* node);
