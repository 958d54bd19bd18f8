// Binding of unbound vertices to bones by proximity: the bound faces of an object are drawn into a
// voxel grid, each cell remembering the node of the face that covers it, and every unbound region
// (island) of the mesh takes the node found at its own place or next to it. Also the node table
// that the automatic skeleton builds fill.
//
// Bone binding: the first of a vertex's four bone references (Index[0]) is its node id; 6666
// marks a vertex not bound yet, 65535 one that no pass could bind.
#pragma once

#include <vector>

class CObject3D;
class CNode;

constexpr int RNT_NODES = 1024;     // capacity of the node table
constexpr int BONE_UNBOUND = 6666;  // first bone reference of a vertex not bound yet

// The node table of a build: entry i has the id i; nRNT_Nodes is the number of valid node ids.
extern CNode* RNT_Nodes[RNT_NODES];
extern int nRNT_Nodes;
// Progress window of AffectCloseVoxel (0.6 and 0.2 at start), set by its caller.
extern float start_percent;
extern float length_percent;
// Per vertex, the faces that use it in face order; filled only while AffectCloseVoxel runs.
extern std::vector<std::vector<int>> closiecorres;

// Binds the vertices of the faces whose tag is 0 on entry (the caller sets 1 on faces whose three
// vertices are bound, 0 on the others). On return every selection flag is 0, face tags hold 1 or
// island numbers (2, 3, ...), face coef holds the face area and Center the face centre.
// A flat object (zero extent on an axis) gets one cell on that axis; an axis gets at most
// VOXEL_AXIS_MAX cells, and a face at most VOXEL_FACE_STEPS sample steps per side.
void AffectCloseVoxel(CObject3D* object);
constexpr int VOXEL_AXIS_MAX = 512;
constexpr int VOXEL_FACE_STEPS = 4096;
// Island flood: when face's tag is 0 it becomes `tag`, the flood runs from its three edge
// neighbours in order, each finished before the next, then FillIt for its v0, v1 and v2.
void TagClosieToClosie(CObject3D* object, int face, int tag);
// Every face that shares a vertex with a face using `vertex` gets `tag` (vertex face lists of
// closiecorres; nothing outside AffectCloseVoxel).
void FillIt(CObject3D* object, int vertex, int tag);
// The majority vote of an island: the reference below both N and 128 that the most of refs
// carry, the lowest on ties; 65535 when none is counted.
int BoneVote(const std::vector<int>& refs, int N);
// The value a face's three first bone references b0, b1, b2 take in the clean-ups, N being the
// node count: -1 when all three are below N and equal (nothing changes); when all are below N,
// the one two of them share, else b0; otherwise b2, b1, b0 (the first below N in that order) or 0.
int BoneCleanValue(int b0, int b1, int b2, int N);
