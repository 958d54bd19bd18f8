// Bone trees as text (skeleton XML: bones, parents, one animation of keyframes per bone) and as
// binary keyframes (DATAANIM: node names and rest offsets, then every key slot of every node).
//
// The XML readers do not parse XML: each line is read (1,023 characters at most), stripped of
// blanks, tested for an element by a substring and its numbers taken with fixed patterns, so
// every element stands on its own line with its attributes in the writers' order.
#pragma once

#include "core/maths.h"

#include <vector>

class BASIC3D_Mesh;
class CTree;
class CNode;

constexpr int SKELETON_XML_BONES = 128;      // bones LOADSKELETON_XML keeps
constexpr int SKELETON_XML_MESH_BONES = 64;  // bones of a mesh's linked skeleton
constexpr int DATAANIM_RECORDS = 128;        // node records a DATAANIM file may hold

// The key range of the skeleton file functions: the writers write the key slots
// START_XML_SKELETION_ANIM to END_XML_SKELETION_ANIM - 1 (held to 0 .. 1024; initially all 1,024);
// for the animation readers a start of -8, -16 or -24 resamples the file's whole animation into
// that many keys from the first slot on (any other start reads the keys as they stand). The
// DATAANIM reader sets the start back to 0 when it ends. LoadTreeOnlyAnim: the editor's next load
// reads the animation only (XML) or fits it to the skeleton (DATAANIM).
extern int START_XML_SKELETION_ANIM, END_XML_SKELETION_ANIM;
extern unsigned char LoadTreeOnlyAnim;
// The resampling code's key count (8, 16 or 24), 0 for any other start.
int SkeletonResampleCount();
// The writers' range: first and end (end - first keys, none when end is not above first).
void SkeletonWriteRange(int* first, int* end);
// F keys (translations t, rotations q) resampled into m keys spread evenly from the first to the
// last (translations linear, rotations by Slerp); one key gives m copies of itself.
void ResampleKeys(std::vector<CVector>& t, std::vector<CQuaternion>& q, int m);

// A new tree from the file, or null when it does not open, holds no bone or its first bone has
// no child. Bones are numbered by file order (the file's ids are not read); names are matched
// with their blanks removed.
CTree* LOADSKELETON_XML(const char* path);
// The skeleton folder + name + ".xml" of a mesh: a new tree, stored in mesh->tree before reading
// and returned in every case (64 bones, last name match, rotation keys only).
CTree* LOAD_SKELETON_XML(const char* folder, const char* name, BASIC3D_Mesh* mesh);
// The file's keys into the tree's nodes of the same names from slot `first` on, translations
// scaled from the file's bone height to the tree's (unscaled when either has no height). False,
// with the tree as it was, when the file does not open or holds no animation.
bool LOADSKELETON_XML_ANIMONLY(const char* path, CTree* tree, int first);
// Writes the tree (nodes by id; a missing id as a plain node) with the key slots of the range;
// false when it cannot be saved.
bool WRITESKELETON_XML(const char* path, CTree* tree);
// Writes the mesh's tree to folder + name + ".skeleton.xml", its bones named node<id>.
bool WriteSkeleton_XML(const char* folder, const char* name, BASIC3D_Mesh* mesh);
// Parent-relative pivots below node made absolute; world[id] receives each bone's rotation.
void RecursMatrices(CNode* node, CMatrix parent, CMatrix* rotations, CMatrix* world);

// Writes every node's name, rest offset and the key slots of the range; false when it cannot be
// saved.
bool WRITESKELETON_DATAANIM(const char* path, CTree* tree);
// Reads a DATAANIM file into the tree's nodes of the same names, key slots from `first` on,
// translations fitted to the tree's size between its feet and head; with `retarget` the
// shoulders and hips turn toward the file's rest pose. The tree then poses at slot `first`.
// A file that does not read, of more than 128 records, or whose counts do not fit its size,
// changes nothing and gives false.
bool LOADSKELETON_DATAANIM_ANIMONLY(const char* path, CTree* tree, int first, bool retarget);
// Turns node toward the file's direction of its first child's bone (factor 1 or -1).
void TreeFromDataAnim(CNode* node, float factor);

// The nodes of a tree by id, 0 to its node count - 1 (null for an id it lacks).
std::vector<CNode*> NodesById(CTree* tree);
// Deletes the nodes of the list that the tree's root does not reach; the list keeps the others.
void ReleaseUnreached(CTree* tree, std::vector<CNode*>& nodes);
