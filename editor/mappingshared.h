// What the mapping and tagging commands share with the keywords that replay their lines, so that
// a recorded line brings back the command's scene.
#pragma once

#include <vector>

class CObject3D;
class CFace;

// "Scale Y Mapping /2 plus Half": v halved on the mapped vertices, then 0.5 added to v of every
// vertex the mapping left with a working tag.
void MappingScaleHalfUp(CObject3D* o);
// The box projection of every selected object of list (its first count) in one box, the box of
// all their world positions, so that the objects get complementary coordinates.
void MappingBoundCommonBox(CObject3D* const* list, int count);
// The same on the active list of the edited scene.
void MappingBoundCommonBox();
// The faces with a corner past half the mapping range tagged: u, or v when `v`, below
// 0.5 - SMALLF, or above 0.5 + SMALLF when `above`; with `vertices`, the corners past it of the
// faces already tagged are selected instead.
void TagMappingHalf(CObject3D* o, bool v, bool above, bool vertices);
// A random order of 0 .. n - 1 drawn from the fixed random table at its position, then mixed by a
// swap of every ordered pair whose draw's low byte is 129 or more (n x n draws).
std::vector<int> RandomFaceOrder(int n);
// The texel test of one face over its texture under its corners' mapping: ratio < 0, some
// covered texel has an alpha below 16; else more than `ratio` of them do. A face whose slot holds
// no texture fails.
bool FaceAlphaTest(const CFace& face, float ratio);
// Every face's tag set to its test ("Set Tag Alpha", the SETTAGALPHA keyword: ratio -1).
void TagFacesByAlpha(CObject3D* o, float ratio);
// The random tagging of "Set Tag 1/10" (divisor 10) and "Set Tag 1/5" (5) from the table's
// position: every tag cleared, then the faces at the first n / divisor places of the order tagged
// when n reaches the divisor. Objects of more than 10,000 faces repeat the pattern of a
// 10,000-face order (`repeat`: the command's path); the keyword draws the whole order.
void RandomTagging(CObject3D* o, int divisor, bool repeat);
// Added object i of the edited scene replaced by r (already carrying the kept fields): the old
// one's attribute text moved over, the old object released whole, r marked changed.
void ReplaceAddedObject(int i, CObject3D* r);
// A tagging rule's end: its line recorded, face selection on and its button pressed.
void TagLineFaceMode(const char* line);
