// Ogre binary meshes and skeletons: the reader of the import front end's "MESH" row (with the
// skeleton its animated meshes name) and the writer of export format 23.
//
// Both files are chunks: a u16 id and a u32 length counting the 6 header bytes and everything
// inside, little-endian numbers, texts ended by a line feed. The header chunk 0x1000 has no length.
#pragma once

#include "core/maths.h"

class BASIC3D;
class BASIC3D_Mesh;
class CTree;
class CNode;

// Limits of one mesh: more vertices or faces (over all its submeshes), or vertices wider than 64
// bytes, make the mesh invalid.
constexpr int OGRE_MESH_LIMIT = 100000;
constexpr int OGRE_VERTEX_BYTES = 64;
// Limits of one skeleton: bones past the 63rd, track handles of 64 or more and keys past the
// 1,024th of a track are ignored.
constexpr int OGRE_BONES = 63;
constexpr int OGRE_TRACKS = 64;
constexpr int OGRE_KEYS = 1024;

// Reads the file into the model, one mesh per mesh chunk with the keys 0, 1, 2... A mesh found
// invalid (no vertex, no face, an index past its vertices, past the limits) is removed and so is
// every later mesh of the file; the result is then 1. A file that does not open gives 1.
int LOAD_OGRE(const char* path, BASIC3D* model);
// Writes every mesh with an object, in map order, as a one-submesh mesh named "object<k>" with
// positions and normals as Calculate leaves them; false with a message when it cannot be saved.
bool SAVE_OGRE(const char* path, BASIC3D* model);

// Reads the skeleton folder + name into a new tree for the mesh: node 0 an extra node, bones
// 1, 2... in file order, world pivots, rotation keys of the tracks, and the mesh's vertex bone
// numbers turned into node numbers (x 4, the palette stride). Null when the file cannot be read.
CTree* LOAD_SKELETON_OGRE(const char* folder, const char* name, BASIC3D_Mesh* mesh);
// Bind pose to world pivots below node; rpM[id] receives the accumulated rotation of its parents.
void RecursPivots(CNode* node, CMatrix parent);
extern CMatrix rpM[OGRE_TRACKS];
