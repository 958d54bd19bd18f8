// What the mapping and tagging commands share with the keywords that replay their lines, so that
// a recorded line brings back the command's scene.
#pragma once

#include <vector>

class CObject3D;

// "Scale Y Mapping /2 plus Half": v halved on the mapped vertices, then 0.5 added to v of every
// vertex the mapping left with a working tag.
void MappingScaleHalfUp(CObject3D* o);
// The box projection of every selected object of list (its first count) in one box, the box of
// all their world positions, so that the objects get complementary coordinates.
void MappingBoundCommonBox(CObject3D* const* list, int count);
// The same on the active list of the edited scene.
void MappingBoundCommonBox();
// A random order of 0 .. n - 1 drawn from the fixed random table at its position, then mixed by a
// swap of every ordered pair whose draw's low byte is 129 or more (n x n draws).
std::vector<int> RandomFaceOrder(int n);
// Added object i of the edited scene replaced by r (already carrying the kept fields): the old
// one's attribute text moved over, the old object released whole, r marked changed.
void ReplaceAddedObject(int i, CObject3D* r);
