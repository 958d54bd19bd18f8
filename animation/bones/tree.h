// Bone trees: CNode, one joint of a skeleton, and CTree, the skeleton of one world object.
//
// Conventions: positions and angles are in the object's model space, Euler angles in degrees,
// y down; matrices are CMatrix (row vectors, translation in row 3). A node id is also the node's
// palette index and its index in the file's per-node arrays; the ids of a tree run from 0 to N - 1.
//
// Walks: every recursive walk clears the visited flags when it starts at the root (all 4096, or
// 0 to MaxId), skips a node already visited, does its work, then descends into the children,
// re-reading NbSons after each child and never descending into the root. A walk started at
// another node clears nothing and runs over the nodes left unmarked. Nodes whose id lies outside
// 0 to 4095 have no visited flag: walks skip them and their subtrees.
//
// Ownership: a node owns neither its parent nor its children; CTree::Free deletes every node it
// reaches by id. Palette and Reference belong to the tree's owner (new[]), as does the tree.
#pragma once

#include "core/maths.h"

#include <cstdio>

class CObject3D;
class CPhysicJoint;
class MyFILE;

constexpr int NODE_SONS = 128;        // children per node
constexpr int NODE_KEYS = 1024;       // key slots per node
constexpr int DEFORMABLE_DELETED = 16777215;  // CTree::DeformableBase of a dropped body link
constexpr int TREE_VISITED = 4096;    // visited flags per tree: node ids below this
constexpr int NODE_NAME = 32;         // name bytes, NUL included
constexpr int TREE_MAX_FILE_NODES = 1536;  // nodes of a tree that goes into a file

class CNode {
public:
    int Id;
    CVector Pivot;                    // rest position of the joint
    CQuaternion Quaternion;           // current rotation (w first)
    CVector Euler;                    // current rotation, degrees
    CVector Scale;
    CVector Translation;              // added after the rotation
    CVector AlterationAmplitude;      // swinging rotation set by scripts, degrees
    CVector Alteration;               // current swinging rotation, degrees
    CQuaternion BackupQuaternion;     // pose backup (CTree::BackupKey)
    CVector BackupEuler;
    CVector BackupScale;
    CVector BackupTranslation;
    char Name[NODE_NAME];             // NUL-terminated, at most 31 characters
    unsigned char Flag;               // cleared by the reductions when they renumber
    CQuaternion KeyQuaternion[NODE_KEYS];
    CVector KeyEuler[NODE_KEYS];
    CVector KeyTranslation[NODE_KEYS];
    CVector KeyScale[NODE_KEYS];
    CMatrix Matrices[4];              // kept for the FBX reader and writer
    CNode* Father;                    // null for the root
    CNode* Sons[NODE_SONS];           // the first NbSons are valid
    // Of the script's deformables: the physics joint made between each child's body and this
    // node's (parallel to Sons, null none; records of the environment's world, not owned), and
    // the node's body number within its deformable (-1 none).
    CPhysicJoint* ChildJoint[NODE_SONS];
    float BoxLength;                  // approximate skin box of the node
    float BoxRadius[4];
    CVector BoxAxis;
    CVector SmoothPoint;              // scratch of the weight smoothing
    int NbSons;
    int Tag;                          // walk mark of the editor, done mark of the reductions
    int BodyOffset;
    CVector DataAnimPosition;         // kept per node by the DATAANIM reader
    CVector DataAnimRotation;
    int Mark;                         // subtree mark of the reductions and importers
    int AlterationPeriod;             // period of the swinging rotation in keys

    // Named "node<id>", under parent (not told about its new child).
    CNode(CNode* parent, int id);
    // Id 0, no parent, empty name.
    CNode();

    // Appends child unless present or NbSons is 128 or more: 1 when added, else 0.
    int Add(CNode* child);
    // Slot of child in Sons, or -1.
    int IndexNode(CNode* child);
    // Removes the last slot holding child, moving the last child into it.
    void Del(CNode* child);
    void SetId(int id) { Id = id; }
    void SetEuler(float x, float y, float z) { Euler.Init(x, y, z); }
    void SetTranslate(float x, float y, float z) { Translation.Init(x, y, z); }
    void SetScale(float x, float y, float z) { Scale.Init(x, y, z); }
    void SetQuaternion(const CQuaternion& q) { Quaternion = q; }
    void SetPivot(float x, float y, float z) { Pivot.Init(x, y, z); }

private:
    void init(CNode* parent, int id);
};

// No constructor: whoever makes a tree with new calls MakeEmpty (or sets the same fields).
class CTree {
public:
    CNode* Root;
    CMatrix* Palette;                 // N matrices: entry i the world matrix of node id i
    CMatrix* Reference;               // N matrices kept with the tree in files
    // The placement: the frame the object stood in when the tree was made or placed, Position
    // then the turn Shift (Euler degrees); the editor's skinned drawing takes its bone boxes in it.
    // Skinned is its flag (1 once a tree is made, loaded or placed), the header's second word.
    CVector Position;
    CVector Shift;
    int Skinned;                      // 1: the mesh is skinned with the palette
    int PaletteLock;                  // -1: palette recomputed each frame; >= 0: left as set
    int LastA, LastB;                 // keys of the last interpolation
    float LastT;
    int LastC, LastD;                 // second animation's keys of the last blend
    float LastWeight;
    float LastT2;
    unsigned char LastTwoAnim;
    int Flags;                        // read by the model importer
    int Visited[TREE_VISITED];
    CVector KeyCentres[NODE_KEYS];    // per key slot, the longest node translation
    unsigned char AlterationOn;       // 1: CalcMatrix applies each node's Alteration
    int MaxId;                        // highest flag to clear; -1 all
    // Link of the nodes to physics bodies of a script: -1 none, the first body's number while the
    // nodes follow bodies, DEFORMABLE_DELETED once the link was dropped. Not kept in files.
    int DeformableBase = -1;
    // Seconds from one key slot to the next as the file the tree was read from timed them; 0 when
    // not known (a writer then uses its own step); and the slots that file's take filled, 0 when
    // not known (a last key back at the rest pose is still a key). Not kept in files.
    float KeySeconds = 0;
    int KeySlots = 0;

    // The made state of a new tree: root and arrays null, Skinned 0, PaletteLock -1, Flags 0,
    // MaxId -1, DeformableBase -1, flags cleared, LastTwoAnim 0, AlterationOn 0, Position and Shift zero,
    // KeySeconds and KeySlots 0.
    void MakeEmpty();

    // Recursive walks.
    int GetNbEntries(CNode* n, int* count);
    int GetNodeById(CNode* n, CNode** out, int id);
    int GetNodeByName(CNode* n, CNode** out, const char* name);
    int CalcMatrix(CMatrix& parent, CNode* n);
    int Scale(CNode* n, float x, float y, float z);
    int Translate(CNode* n, float x, float y, float z);
    int ScaleY(CNode* n, float a, float b, float c, float d, float e, float f);
    int GetScale_x(CNode* n, float* m);
    int GetScale_y(CNode* n, float* m);
    int GetScale_z(CNode* n, float* m);
    int GetMin_x(CNode* n, float* m);
    int GetMin_y(CNode* n, float* m);
    int GetMin_z(CNode* n, float* m);
    int GetMax_x(CNode* n, float* m);
    int GetMax_y(CNode* n, float* m);
    int GetMax_z(CNode* n, float* m);
    int Reset(CNode* n);
    int Fix(CNode* n);
    int Apply(CMatrix& m, CNode* n);

    // Whole-tree forms, from the root.
    void MatrixPalette();
    void Scale(float x, float y, float z);
    void Translate(float x, float y, float z);
    void ScaleY(float a, float b, float c, float d, float e, float f);
    void ResetFlags();

    // Node count of the tree (highest id + 1), 0 for an empty tree.
    int NbNodes();
    // Node of that id, or null.
    CNode* Node(int id);

    // Only when n has exactly one child: moves the child's subtree by length along the bone.
    void AddLengthBonesAfterNode(CNode* n, float length);
    // Deletes every node reachable by id and sets Root null; Palette and Reference stay.
    void Free();
    // Does nothing.
    void FitAndWeights(CObject3D* obj);

    // Walk step 1 and 2: clears the flags when n is the root; false when n is to be skipped
    // (visited already, or an id without a flag).
    bool Enter(CNode* n);

    // ---------------------------------------------------------------- bytes (treefile.cpp)
    // Writes the current layout (the tree must have a root).
    void Save(FILE* f);
    // Reads one tree of a layout version (0, 1001 to 1007) into this tree, made empty first;
    // Palette gets N identity matrices, Reference the file's. Returns 1 when Skinned is 1, else 0;
    // a tree the data does not describe leaves this tree empty (Root null) and returns 0.
    int Load(MyFILE* f, int version);
    // Writes the current layout into buffer (TreeStoredSize bytes) and returns the bytes written.
    int Store(char* buffer);
    // Rebuilds the tree from length bytes of the current layout, without the per-node
    // translations and scales (0 and 1 stay), with node 0 as the root. True when Skinned is 1;
    // malformed data leaves the tree empty and gives false.
    bool Read(char* buffer, int length);
    // ---------------------------------------------------------------- key poses (keys.cpp)
    // Over every node; keys outside 0 to 1023 change nothing.
    void CleanKey(int k);    // key k cleared; current Euler, translation, quaternion cleared
    void StoreKey(int k);    // key k := current pose
    void ReadKey(int k);     // current pose := key k
    void BackupKey();
    void RestoreKey();
    void ResetAlteration();
    void Fix2Eulers();       // quaternions folded into the Euler angles (pose and keys)
    void Fix2Quats();        // Euler angles folded into the quaternions (pose and keys)
    void Centers();          // KeyCentres: per key the longest node translation
    void FixThePose();       // the current pose (palette computed) becomes the rest pose
    // Poses every node from keys a and b at t (a single key when a equals b), with the swinging
    // rotation of key a and t, and records the keys; 0 for keys outside 0 to 1023.
    int InterpolateKeys(int a, int b, float t);
    // Blends keys a, b at t with keys c, d at t2 by weight w.
    int InterpolateKeysTwoAnim(int a, int b, float t, int c, int d, float t2, float w);
    // The node walks of the two (they clear no flags but at the root).
    int InterpolateKeys(CNode* n, int a, float t);
    int InterpolateKeys(CNode* n, int a, int b, float t);
    int InterpolateKeysTwoAnim(CNode* n, int a, int b, float t, int c, int d, float t2, float w);

    // ---------------------------------------------------------------- templates (templates.cpp)
    // The 17-node biped and quadruped skeletons, built into a made tree without nodes.
    void Biped();
    void Quadriped();

    // At most 1,536 nodes, none with more than 128 children.
    bool ValidZor();
    // Gap-free ids: map[old id] = new id for every id that has a node; false when nothing moved.
    bool Sanitize(int* map);
};
