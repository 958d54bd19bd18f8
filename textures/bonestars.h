// Bone star impostors: a light stand-in for a skinned world object, two crossed double-sided
// quads per bone sized to the part of the mesh that bone carries, bound to that bone and textured
// from the object's own look, with a copy of the object's bone tree. Main thread.
#pragma once

class CObject3D;

// A new 16-vertex, 8-face object (the caller frees it): two crossed quads, each present with
// both windings, spanning the oriented box of `part`'s faces of non-zero tag (the axis-aligned
// box of their corners when axisAligned). Null when no face of part has a non-zero tag.
CObject3D* CreateNavMeshPOBPartial(bool axisAligned, CObject3D* part);
// Builds "IMP" + the name of world object worldIndex from `mesh` (that object or a merged
// selection): for every bone with vertices, the quads of the faces that touch it (bone 0's box
// axis-aligned, the others oriented), textured at textureSize from the mesh's colours when the
// point-cloud texture hook is set (else untextured), given a copy of the object's bone tree and
// appended to the world objects. Returns its index, or -1: nothing built (no vertex, no bone with
// faces), no tree, or the world table full (told with a message).
int StarImpostorBonesTexture(int worldIndex, CObject3D* mesh, int textureSize);
