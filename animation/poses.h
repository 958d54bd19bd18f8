// Procedural poses and key inversion: morph keys made from transformation matrices (a sway pose
// per matrix), their removal, a mesh moved within its frame to its lowest or highest point, and
// bone keys reversed in time.
#pragma once

#include "core/maths.h"

class CObject3D;

// Moves the local vertices (and the morph-key positions) so that the largest (ground) or
// smallest (top) local y is 0, the object's position taking the difference; returns obj.
CObject3D* ApplyToGround(CObject3D* obj);
CObject3D* ApplyToTop(CObject3D* obj);
// Vertices take their key-0 positions and the morph keys go; returns the former key count.
int Unkeying(CObject3D* obj);
// One morph key per matrix: each flat face group bent about its own base / the mesh bent by
// height (Wind2: also varying along x and z). Nothing is made for an object that has morph keys
// or refers to an added object; its three morph state words are cleared in every case.
void CalculatePosesHazard(CObject3D* obj, const CMatrix* m, int count);
void CalculatePosesWind(CObject3D* obj, const CMatrix* m, int count);
void CalculatePosesWind2(CObject3D* obj, const CMatrix* m, int count);
// Reverses keys first to end - 1 of every node of world object n's tree (0 <= first <= end <= 1024).
void InvertAnimBones(int n, int first, int end);
// The editor's new-skeleton commands on the current world object: a 17-node template fitted to
// the object's box (nothing when there is no current object or it has a tree).
void NewBiped();
void NewQuadriped();
